// Covers the options that shape a virtual drive: each option's accepted and
// refused values in both spellings ("--name value", "--name=value"), and
// zembra-vdrive as a process: a refused value ends it with status 2 and a
// message naming the option, an accepted turnaround shows in the time its
// replies take, seen from the far end of its pty.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sim/DriveOptionParser.h"

extern char** environ;

namespace zembra::sim {
namespace {

using namespace std::chrono_literals;
using Match = DriveOptionParser::Match;

struct Parsed {
  Match match;
  std::size_t index;
  VirtualDrive::Options options;
  std::string error;
};

Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "prog");
  Parsed p{Match::NotMine, 1, {}, {}};
  p.match = DriveOptionParser::Take(args, p.index, p.options, &p.error);
  return p;
}

TEST(DriveOptions, TurnaroundTakesWholeMicrosecondsWithinItsRange) {
  struct Case {
    std::vector<std::string> args;
    Match match;
    long long us;          // the turnaround when taken
    std::size_t lastArg;  // where the index is left when taken
  };
  const Case cases[] = {
      {{"--turnaround-us", "1000"}, Match::Taken, 1000, 2},
      {{"--turnaround-us=250", "--other"}, Match::Taken, 250, 1},
      {{"--turnaround-us", "0"}, Match::Taken, 0, 2},
      {{"--turnaround-us", "1000000"}, Match::Taken, 1000000, 2},
      {{"--turnaround-us", "1000001"}, Match::Invalid, 0, 0},
      {{"--turnaround-us", "-1"}, Match::Invalid, 0, 0},
      {{"--turnaround-us", "1.5"}, Match::Invalid, 0, 0},
      {{"--turnaround-us", ""}, Match::Invalid, 0, 0},
      {{"--turnaround-us="}, Match::Invalid, 0, 0},
      {{"--turnaround-us"}, Match::Invalid, 0, 0},
      {{"--turnaround-usx", "5"}, Match::NotMine, 0, 0},
      {{"--baud", "5"}, Match::NotMine, 0, 0},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    const std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(p.match, c.match) << shown;
    if (c.match == Match::Taken) {
      EXPECT_EQ(p.options.turnaround.count(), c.us) << shown;
      EXPECT_EQ(p.index, c.lastArg) << shown;
    } else if (c.match == Match::Invalid) {
      EXPECT_NE(p.error.find("--turnaround-us"), std::string::npos) << p.error;
      EXPECT_EQ(p.options.turnaround.count(), 0) << shown;
    } else {
      EXPECT_EQ(p.index, 1u) << shown;
    }
  }
  EXPECT_NE(DriveOptionParser::Help().find("--turnaround-us"), std::string::npos);
}

// zembra-vdrive run with `args`; its standard output and error are pipes.
class VDrive {
 public:
  explicit VDrive(std::vector<std::string> args) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    args.insert(args.begin(), ZEMBRA_VDRIVE_BINARY);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~VDrive() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }

  // The first line on standard output ("" if none before the deadline).
  std::string FirstLine() {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char c;
      if (::read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  // Its exit status, or -1 when it has not ended before the deadline.
  int ExitStatus() {
    const auto end = std::chrono::steady_clock::now() + 10s;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

  std::string Errors() {
    std::string all;
    char buffer[512];
    for (ssize_t n; (n = ::read(err_, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
    return all;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int out_ = -1;
  int err_ = -1;
};

TEST(VDriveProcessOptions, ARefusedValueEndsWithStatusTwoAndSaysWhichOption) {
  for (const auto& args : {std::vector<std::string>{"--turnaround-us", "soon"},
                           std::vector<std::string>{"--wire-timing", "--turnaround-us=-3"},
                           std::vector<std::string>{"--turnaround-us"}}) {
    VDrive drive(args);
    EXPECT_EQ(drive.ExitStatus(), 2) << args[0];
    const std::string errors = drive.Errors();
    EXPECT_EQ(errors.rfind("zembra-vdrive: --turnaround-us ", 0), 0u) << errors;
  }
}

// From outside: each exchange with a 20 ms turnaround at 9600 baud takes
// the turnaround plus the 12 bytes' 12.5 ms at least; without the
// turnaround it would take about 12.5 ms.
TEST(VDriveProcessOptions, TheTurnaroundShowsInEveryExchange) {
  VDrive drive({"--wire-timing", "--baud", "9600", "--turnaround-us", "20000"});
  const std::string banner = drive.FirstLine();
  const std::string prefix = "zembra-vdrive: ";
  ASSERT_EQ(banner.rfind(prefix, 0), 0u) << banner;
  const int fd = ::open(banner.substr(prefix.size()).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  for (int exchange = 0; exchange < 3; ++exchange) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(::write(fd, "GVER\r", 5), 5);
    std::string reply;
    while (reply.size() < 7) {
      pollfd p{fd, POLLIN, 0};
      ASSERT_GT(::poll(&p, 1, 5000), 0) << "no reply";
      char buffer[64];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      reply.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(reply, "#2.15\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms + 12 * 1041us);
  }
  ::close(fd);
}

}  // namespace
}  // namespace zembra::sim
