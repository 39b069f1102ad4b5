/*
 * Opens a serial device raw at 8 data bits, no parity and one stop bit, with the baud taken from a
 * settings string, and then writes and reads it without blocking. Every public method takes
 * m_mutex, so Open or Close on one thread and Write or ReadAll on another always see the same
 * descriptor. Open and Close both go through CloseLocked. Failures are not thrown: they return
 * false or Lost and leave a message for the user in m_lastError.
 */
#include "link/MSComm.h"

#include "platform/SystemErrorText.h"
#include "platform/TermiosSpeed.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace zembra {
namespace {

QString Reason(int error) { return QString::fromStdString(SystemErrorText(error)); }

// The message for a failed open: the system's reason first, then advice picked by errno for
// permission, missing-device and busy errors; any other code gets the reason alone.
QString OpenFailure(const QString& path, int err) {
  QString text = QStringLiteral("无法打开串口 %1：%2。").arg(path, Reason(err));
  switch (err) {
    case EACCES:
    case EPERM:
      text += QStringLiteral("当前用户没有访问该串口设备的权限：请把用户加入 dialout 组"
                             "（sudo usermod -aG dialout 用户名），重新登录后再试。");
      break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      text += QStringLiteral("该设备不存在：请检查串口线或USB转串口适配器是否已插好，"
                             "或在“通讯参数设置”中选择其他串口。");
      break;
    case EBUSY:
      text += QStringLiteral("该串口正被其他程序使用，请先关闭那个程序。");
      break;
    default:
      break;
  }
  return text;
}

}  // namespace

CMSComm::~CMSComm() { Close(); }

// Example: "9600,n,8,1" reads 9600, ',', 'n', ',', 8, ',', 1 and returns 9600. "9600,e,8,1",
// "9600,n,7,1" or a missing field return 0.
int CMSComm::BaudFromSettings(const std::string& settings) {
  std::istringstream in(settings);
  int baud = 0;
  char comma1 = 0, parity = 0, comma2 = 0, comma3 = 0;
  int data = 0, stop = 0;
  if (!(in >> baud >> comma1 >> parity >> comma2 >> data >> comma3 >> stop)) return 0;
  if (comma1 != ',' || comma2 != ',' || comma3 != ',' || (parity != 'n' && parity != 'N') || data != 8 ||
      stop != 1)
    return 0;
  // A baud with no termios constant maps to B0, so 0 also stands for a well-formed but unsupported
  // rate.
  return TermiosSpeed(baud) == B0 ? 0 : baud;
}

// The inverse of BaudFromSettings: 19200 gives "19200,n,8,1", which parses back to 19200 when that
// rate is supported.
std::string CMSComm::SettingsFor(int baud) { return std::to_string(baud) + ",n,8,1"; }

bool CMSComm::Open(const QString& devicePath, const std::string& settings) {
  std::lock_guard lock(m_mutex);
  // Any open port is closed first, even when the settings then prove invalid, so a failed Open
  // always leaves the port closed.
  CloseLocked();
  m_path = devicePath;
  const int baud = BaudFromSettings(settings);
  if (baud == 0) {
    m_lastError = QStringLiteral("串口参数“%1”无效。").arg(QString::fromStdString(settings));
    return false;
  }
  QByteArray path = devicePath.toLocal8Bit();
  // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK makes read and
  // write return EAGAIN instead of waiting, and Write and ReadAll rely on that.
  int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    m_lastError = OpenFailure(devicePath, errno);
    return false;
  }
  termios tio{};
  if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
    m_lastError = QStringLiteral("%1 不是串口设备。").arg(devicePath);
    ::close(fd);
    return false;
  }
  ::cfmakeraw(&tio);
  // Clears the size, parity, two-stop-bit and hardware flow control bits, then sets 8 bits,
  // ignores the modem lines and enables the receiver.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  // Turns off software flow control so XON and XOFF bytes pass through as data.
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // VMIN 1 with O_NONBLOCK makes an empty read fail with EAGAIN; with
  // VMIN 0 it would return 0, which cannot be told from a hang-up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, TermiosSpeed(baud));
  ::cfsetospeed(&tio, TermiosSpeed(baud));
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    m_lastError = QStringLiteral("无法设置串口 %1：%2。").arg(devicePath, Reason(errno));
    ::close(fd);
    return false;
  }
  // Whatever arrived before the port was ours belongs to nobody.
  ::tcflush(fd, TCIFLUSH);
  // Bytes that arrive between the flush and here are read and dropped until the empty port fails
  // with EAGAIN.
  char discard[1024];
  while (::read(fd, discard, sizeof discard) > 0) {
  }
  // The descriptor is stored only after every step has succeeded; each earlier failure closes fd
  // itself.
  m_fd = fd;
  m_lastError.clear();
  return true;
}

void CMSComm::Close() {
  std::lock_guard lock(m_mutex);
  CloseLocked();
}

void CMSComm::CloseLocked() {
  // Calling it on a closed port only stores -1 again.
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool CMSComm::PortOpen() const {
  std::lock_guard lock(m_mutex);
  return m_fd >= 0;
}

QString CMSComm::DevicePath() const {
  std::lock_guard lock(m_mutex);
  return m_path;
}

QString CMSComm::LastError() const {
  std::lock_guard lock(m_mutex);
  return m_lastError;
}

int CMSComm::PollDescriptor() const {
  std::lock_guard lock(m_mutex);
  return m_fd;
}

bool CMSComm::Write(std::string_view bytes) {
  std::lock_guard lock(m_mutex);
  if (m_fd < 0) return false;
  // write may take fewer bytes than it was given, so the view advances past each partial write
  // until it is empty.
  while (!bytes.empty()) {
    ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The driver's buffer is full; a command is short, so waiting a
      // little is enough. A port that stays full is reported as failed
      // rather than hanging the caller.
      pollfd p{m_fd, POLLOUT, 0};
      // Waits up to 500 ms for room. On a time-out or a poll error the bytes already written have
      // gone out and the rest have not.
      if (::poll(&p, 1, 500) <= 0) {
        m_lastError = QStringLiteral("串口发送超时。");
        return false;
      }
      continue;
    }
    m_lastError = QStringLiteral("串口发送失败：%1。").arg(Reason(errno));
    return false;
  }
  return true;
}

CMSComm::ReadStatus CMSComm::ReadAll(std::string& out) {
  std::lock_guard lock(m_mutex);
  out.clear();
  if (m_fd < 0) return ReadStatus::Nothing;
  char buffer[4096];
  // Keeps reading until the driver has nothing left (EAGAIN), so one call collects every buffered
  // byte.
  for (;;) {
    ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // 0 (hang-up) or a device error such as EIO: the adapter was pulled or
    // the far end went away.
    if (out.empty()) {
      m_lastError = n == 0 ? QStringLiteral("串口已断开。")
                           : QStringLiteral("串口已断开：%1。").arg(Reason(errno));
      return ReadStatus::Lost;
    }
    break;
  }
  return out.empty() ? ReadStatus::Nothing : ReadStatus::Data;
}

}  // namespace zembra
