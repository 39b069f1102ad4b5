/*
 * Builds a pseudo-terminal pair in order: the master first, made non-blocking, then the slave
 * opened by its path, set raw at the baud rate and kept open. If any step fails, Open closes
 * whatever was opened and reports that step's text with the system's reason.
 */
#include "sim/PtyPair.h"

#include "platform/SystemErrorText.h"
#include "platform/TermiosSpeed.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace zembra::sim {

namespace {

// A rate TermiosSpeed returns as B0 is taken as unsupported and becomes 9600.
speed_t SpeedFor(int baud) {
  const speed_t speed = TermiosSpeed(baud);
  return speed == B0 ? B9600 : speed;
}

}  // namespace

PtyPair::~PtyPair() { Close(); }

bool PtyPair::Open(int baud, std::string* error) {
  // Releases descriptors from an earlier pair before a reopen.
  Close();
  const char* failed = OpenMaster();
  if (failed == nullptr) failed = OpenSlave(baud);
  if (failed == nullptr) return true;
  // errno is read here, before Close, whose calls may change it.
  if (error) *error = std::string(failed) + "：" + SystemErrorText(errno);
  Close();
  return false;
}

const char* PtyPair::OpenMaster() {
  masterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (masterFd_ < 0) return "无法建立伪终端";
  // Both calls must succeed before the slave path can be opened.
  if (grantpt(masterFd_) != 0 || unlockpt(masterFd_) != 0) return "无法开放伪终端";
  // The drive thread polls and must never block on a full slave queue.
  const int flags = fcntl(masterFd_, F_GETFL);
  if (flags < 0 || fcntl(masterFd_, F_SETFL, flags | O_NONBLOCK) != 0) return "无法把伪终端设为非阻塞";
  return nullptr;
}

const char* PtyPair::OpenSlave(int baud) {
  char name[256];
  if (ptsname_r(masterFd_, name, sizeof name) != 0) return "无法取得伪终端的路径";
  slavePath_ = name;
  keptSlaveFd_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (keptSlaveFd_ < 0) return "无法打开伪终端的从端";
  termios tio{};
  if (tcgetattr(keptSlaveFd_, &tio) != 0) return "无法读取伪终端的设置";
  cfmakeraw(&tio);
  // CLOCAL ignores modem control lines; CREAD turns the receiver on.
  tio.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&tio, SpeedFor(baud));
  cfsetospeed(&tio, SpeedFor(baud));
  if (tcsetattr(keptSlaveFd_, TCSANOW, &tio) != 0) return "无法设置伪终端";
  return nullptr;
}

void PtyPair::Close() {
  if (keptSlaveFd_ >= 0) {
    ::close(keptSlaveFd_);
    // Each descriptor goes back to -1, so a repeated Close or the destructor does nothing more.
    keptSlaveFd_ = -1;
  }
  if (masterFd_ >= 0) {
    ::close(masterFd_);
    masterFd_ = -1;
  }
}

}  // namespace zembra::sim
