// The serial port itself, over a pseudo-terminal: settings it refuses,
// paths that are no serial port, a far end that never takes the bytes,
// bytes that were waiting before the port was opened, a hang-up, and the
// request for low latency, taken or refused.
#include <gtest/gtest.h>

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "link/MSComm.h"
#include "sim/PtyPair.h"

namespace zembra {
namespace {

class PortOverPty : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(pty.Open(9600, &error)) << error;
    path = QString::fromStdString(pty.SlavePath());
  }
  sim::PtyPair pty;
  QString path;
  CMSComm port;
};

TEST(MSCommSettings, OnlyASupportedBaudWithN81IsTaken) {
  for (const char* bad : {"", "9600", "abc,n,8,1", "12345,n,8,1", "0,n,8,1", "-9600,n,8,1", "99999999999,n,8,1",
                          "9600,e,8,1", "9600,n,7,1", "9600,n,8,2", "9600;n;8;1"})
    EXPECT_EQ(CMSComm::BaudFromSettings(bad), 0) << bad;
  EXPECT_EQ(CMSComm::BaudFromSettings("19200,N,8,1"), 19200);
  EXPECT_EQ(CMSComm::BaudFromSettings("2400,n,8,1"), 2400);
}

TEST_F(PortOverPty, AnUnsupportedBaudIsRefusedInWordsAndOpensNothing) {
  EXPECT_FALSE(port.Open(path, "12345,n,8,1"));
  EXPECT_TRUE(port.LastError().contains(QStringLiteral("12345"))) << port.LastError().toStdString();
  EXPECT_FALSE(port.PortOpen());
  EXPECT_TRUE(port.Open(path, "9600,n,8,1"));
}

TEST(MSCommPaths, PathsThatAreNoSerialPortAreRefusedInWords) {
  CMSComm port;
  EXPECT_FALSE(port.Open(QStringLiteral("/dev/null"), "9600,n,8,1"));
  EXPECT_TRUE(port.LastError().contains(QStringLiteral("不是串口设备")));
  // "ComNum" 0 maps to no device at all.
  EXPECT_FALSE(port.Open(QString(), "9600,n,8,1"));
  EXPECT_FALSE(port.LastError().isEmpty());
  EXPECT_FALSE(port.Open(QStringLiteral("/dev/zembra-no-such-port"), "9600,n,8,1"));
  EXPECT_TRUE(port.LastError().contains(QStringLiteral("该设备不存在")));
  EXPECT_FALSE(port.PortOpen());
  EXPECT_FALSE(port.Write("GVER\r"));
}

// The reason comes in the program's language with the error's name, never
// in the C library's English.
TEST(MSCommPaths, TheSystemsReasonIsSaidInChinese) {
  CMSComm port;
  EXPECT_FALSE(port.Open(QStringLiteral("/dev/zembra-no-such-port"), "9600,n,8,1"));
  const QString error = port.LastError();
  EXPECT_TRUE(error.startsWith(QStringLiteral("无法打开串口 /dev/zembra-no-such-port：没有这个文件或目录（ENOENT）。")))
      << error.toStdString();
  EXPECT_FALSE(error.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << error.toStdString();
}

// Nobody reads the far end: the driver's buffer fills and stays full. The
// write gives up in words instead of holding its caller for ever.
TEST_F(PortOverPty, AFarEndThatNeverReadsFailsTheWriteInsteadOfHangingIt) {
  ASSERT_TRUE(port.Open(path, "9600,n,8,1"));
  EXPECT_FALSE(port.Write(std::string(1 << 20, 'x')));
  EXPECT_TRUE(port.LastError().contains(QStringLiteral("超时"))) << port.LastError().toStdString();
  EXPECT_TRUE(port.PortOpen());
}

TEST_F(PortOverPty, BytesWaitingBeforeTheOpenBelongToNobody) {
  const std::string stale = "#stale\r\n";
  ASSERT_EQ(::write(pty.MasterFd(), stale.data(), stale.size()), static_cast<ssize_t>(stale.size()));
  ASSERT_TRUE(port.Open(path, "9600,n,8,1"));
  std::string read;
  EXPECT_EQ(port.ReadAll(read), CMSComm::ReadStatus::Nothing);
  EXPECT_TRUE(read.empty());
  const std::string fresh = "#1\r\n";
  ASSERT_EQ(::write(pty.MasterFd(), fresh.data(), fresh.size()), static_cast<ssize_t>(fresh.size()));
  for (int i = 0; i < 1000 && read.empty(); ++i) {
    port.ReadAll(read);
    if (read.empty()) ::usleep(1000);
  }
  EXPECT_EQ(read, fresh);
}

TEST_F(PortOverPty, AHangUpReadsAsLostInWords) {
  ASSERT_TRUE(port.Open(path, "9600,n,8,1"));
  pty.Close();
  std::string read;
  EXPECT_EQ(port.ReadAll(read), CMSComm::ReadStatus::Lost);
  EXPECT_TRUE(port.LastError().contains(QStringLiteral("串口已断开")));
}

// What a driver does with the serial-info requests, for the port's ioctl seam.
struct FakeDriver {
  bool answersGet = true;     // TIOCGSERIAL
  bool takesSet = true;       // TIOCSSERIAL
  int flags = ASYNC_SKIP_TEST;  // already set, to be kept
  std::vector<unsigned long> requests;
  std::vector<int> flagsSet;
};
FakeDriver* g_driver = nullptr;

int FakeIoctl(int, unsigned long request, void* argument) {
  g_driver->requests.push_back(request);
  auto* serial = static_cast<serial_struct*>(argument);
  if (request == TIOCGSERIAL && g_driver->answersGet) {
    *serial = serial_struct{};
    serial->flags = g_driver->flags;
    return 0;
  }
  if (request == TIOCSSERIAL && g_driver->takesSet) {
    g_driver->flagsSet.push_back(serial->flags);
    return 0;
  }
  errno = request == TIOCGSERIAL ? ENOTTY : EPERM;
  return -1;
}

TEST_F(PortOverPty, TheOpenAsksForLowLatencyAndStillOpensWhereTheDriverRefuses) {
  // A pty knows nothing of serial info: the request fails, the port opens.
  ASSERT_TRUE(port.Open(path, "9600,n,8,1"));
  EXPECT_FALSE(port.LowLatency());
  EXPECT_TRUE(port.Write("GVER\r"));

  struct Case {
    const char* what;
    FakeDriver driver;
    bool lowLatency;
    std::vector<unsigned long> requests;
  };
  const unsigned long get = TIOCGSERIAL, set = TIOCSSERIAL;
  std::vector<Case> cases{
      {"a USB adapter's driver takes it", {}, true, {get, set}},
      {"the flag is set already", {true, true, ASYNC_LOW_LATENCY}, true, {get}},
      {"the driver refuses the change", {true, false}, false, {get, set}},
      {"the driver has no serial info", {false, true}, false, {get}},
  };
  for (Case& c : cases) {
    CMSComm fake;
    g_driver = &c.driver;
    fake.SetIoctlFunction(&FakeIoctl);
    ASSERT_TRUE(fake.Open(path, "19200,n,8,1")) << c.what;
    EXPECT_TRUE(fake.PortOpen()) << c.what;
    EXPECT_EQ(fake.LowLatency(), c.lowLatency) << c.what;
    EXPECT_EQ(c.driver.requests, c.requests) << c.what;
    // The flag is added to what the driver had, nothing taken away.
    for (int flags : c.driver.flagsSet) EXPECT_EQ(flags, ASYNC_SKIP_TEST | ASYNC_LOW_LATENCY) << c.what;
    fake.Close();
    EXPECT_FALSE(fake.LowLatency()) << c.what;
    g_driver = nullptr;
  }
}

}  // namespace
}  // namespace zembra
