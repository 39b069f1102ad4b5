// The stand-alone virtual drive as another process: the link opens the pty
// it prints, a command leaves over it and the reply reaches the typed
// request with the command's code; its usage is told in Chinese.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <string>

#include "link/LinkRequester.h"
#include "tests/support/EventLoopWait.h"

// Declared so posix_spawn can hand the test's own environment to the child.
extern char** environ;

namespace zembra {
namespace {

using namespace std::chrono_literals;

// Reads the first line the child prints, with a deadline.
std::string ReadLine(int fd, std::chrono::milliseconds deadline) {
  // Polls in 50 ms slices so the deadline is checked even while the child prints nothing. It reads
  // one byte at a time so nothing past the newline is taken from the pipe. On timeout, or when
  // read returns 0 because the child closed its stdout, it returns whatever partial line it has
  // gathered.
  std::string line;
  auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char c;
    if (::read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

TEST(VDriveProcess, CommandOverItsPtyReachesTheRequestWithItsCode) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // Only the child's stdout is redirected, into the pipe's write end; the child closes the read
  // end so only the parent holds it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string binary = ZEMBRA_VDRIVE_BINARY;
  std::string versionFlag = "--version";
  std::string version = "7.07";
  // posix_spawn takes non-const char*, so argv points into the std::string buffers. "7.07" is the
  // version the drive must report back at the end of the test.
  char* argv[] = {binary.data(), versionFlag.data(), version.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  // The parent has closed its copy of the write end, so a child that exits early gives EOF here
  // rather than waiting out the full 10 s.
  const std::string banner = ReadLine(out[0], 10s);
  const std::string prefix = "zembra-vdrive: ";
  // rfind(prefix, 0) == 0 is a starts-with test; everything after the prefix is taken as the pty
  // path.
  ASSERT_EQ(banner.rfind(prefix, 0), 0u) << banner;
  const QString pty = QString::fromStdString(banner.substr(prefix.size()));

  LinkState state;
  TransactionEngine engine(state);
  LinkRequester requester(engine);
  std::vector<LinkReply> replies;
  ASSERT_TRUE(engine.OpenPort(pty, "9600,n,8,1"));
  ASSERT_TRUE(engine.StartReceiveThread());
  // The command ends in a carriage return; each reply is collected by the callback into replies.
  ASSERT_EQ(SendResult::Sent, requester.RequestNow("gver\r", [&](const LinkReply& r) { replies.push_back(r); }, false));
  EXPECT_TRUE(test::WaitUntil([&] { return !replies.empty(); }));
  engine.StopReceiveThread();

  ::kill(pid, SIGTERM);
  // The child is stopped and reaped before any reply is checked, so a failing check below never
  // leaves the process running.
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out[0]);
  ASSERT_FALSE(replies.empty());
  EXPECT_EQ(replies[0].outcome, LinkReply::Outcome::Answered);
  EXPECT_EQ(replies[0].code, kCodeGVER);
  EXPECT_EQ(replies[0].text, "7.07");
  // WIFEXITED holds only if the child calls exit itself; being killed by the signal would make it
  // false.
  EXPECT_TRUE(WIFEXITED(status)) << "zembra-vdrive should end cleanly on SIGTERM";
}

TEST(VDriveProcess, ItsUsageAndRefusalsAreInChinese) {
  const struct {
    QStringList args;
    int status;
    const char* stdoutStart;
    const char* stderrStart;
  } cases[] = {
      {{"--help"}, 0, "用法：zembra-vdrive [选项]\n在伪终端上应答", ""},
      {{"--bogus"}, 2, "", "zembra-vdrive: 未知选项或缺少值：--bogus\n用法：zembra-vdrive [选项]\n"},
      {{"--baud"}, 2, "", "zembra-vdrive: 未知选项或缺少值：--baud\n用法："},
      {{"--baud", "fast"}, 2, "", "zembra-vdrive: 波特率无效：fast\n"},
  };
  for (const auto& c : cases) {
    QProcess vdrive;
    vdrive.start(QStringLiteral(ZEMBRA_VDRIVE_BINARY), c.args);
    // Ten seconds per case; each case starts a fresh process.
    ASSERT_TRUE(vdrive.waitForFinished(10000)) << c.args.join(' ').toStdString();
    const std::string out = vdrive.readAllStandardOutput().toStdString();
    const std::string err = vdrive.readAllStandardError().toStdString();
    EXPECT_EQ(vdrive.exitCode(), c.status) << c.args.join(' ').toStdString();
    EXPECT_EQ(out.rfind(c.stdoutStart, 0), 0u) << out;
    EXPECT_EQ(err.rfind(c.stderrStart, 0), 0u) << err;
    // An empty expected prefix requires that stream to be fully empty, and a non-empty one
    // requires output there, so usage text cannot leak onto the wrong stream.
    EXPECT_EQ(std::string(c.stdoutStart).empty(), out.empty()) << out;
    EXPECT_EQ(std::string(c.stderrStart).empty(), err.empty()) << err;
  }
}

}  // namespace
}  // namespace zembra
