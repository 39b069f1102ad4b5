#pragma once
// The serial port under the drive link: a termios device opened raw, 8N1,
// at the baud of a "%d,n,8,1" settings string. Writes may come from any
// thread; only the receive thread reads.
#include <QString>
#include <mutex>
#include <string>
#include <string_view>

namespace zembra {

class CMSComm {
 public:
  CMSComm() = default;
  ~CMSComm();
  CMSComm(const CMSComm&) = delete;
  CMSComm& operator=(const CMSComm&) = delete;

  // How the port asks the driver for what termios does not cover; tests
  // put a fake in its place. Set before Open.
  using IoctlFunction = int (*)(int fd, unsigned long request, void* argument);
  void SetIoctlFunction(IoctlFunction ioctl) { m_ioctl = ioctl; }

  // Closes any open device, opens `devicePath` with the settings and
  // discards whatever was buffered before. On failure LastError() says
  // why in words a user can act on. It also asks the driver for low
  // latency (TIOCSSERIAL with ASYNC_LOW_LATENCY): the common USB-serial
  // adapters hold each received byte up to their 16 ms latency timer
  // otherwise, which caps a poll and its answer at about 60 a second
  // whatever the baud. A driver that refuses (a pty, a plain UART driver
  // without the flag) leaves the port as it was: the open still succeeds.
  bool Open(const QString& devicePath, const std::string& settings);
  // Whether the driver took the low-latency request at the last open.
  bool LowLatency() const;
  void Close();
  bool PortOpen() const;
  QString DevicePath() const;
  QString LastError() const;

  // Writes all bytes (waiting briefly if the driver's buffer is full).
  // False when the port is closed or the device reported an error.
  bool Write(std::string_view bytes);

  enum class ReadStatus { Data, Nothing, Lost };
  // Everything buffered right now, without waiting.
  ReadStatus ReadAll(std::string& out);

  // Descriptor to wait on; -1 when closed. Only for poll(): it may be
  // closed by another thread at any time, so never read through it.
  int PollDescriptor() const;

  // Parses "9600,n,8,1"; 0 for anything but a supported baud with n,8,1.
  static int BaudFromSettings(const std::string& settings);
  // The settings string for a baud rate: "%d,n,8,1".
  static std::string SettingsFor(int baud);

 private:
  void CloseLocked();
  bool RequestLowLatency(int fd) const;

  mutable std::mutex m_mutex;
  IoctlFunction m_ioctl = nullptr;  // null: the system's ioctl()
  int m_fd = -1;
  bool m_lowLatency = false;
  QString m_path;
  QString m_lastError;
};

}  // namespace zembra
