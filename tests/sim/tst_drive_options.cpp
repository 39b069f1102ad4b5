// Covers the options that shape a virtual drive: each option's accepted and
// refused values in both spellings ("--name value", "--name=value"), and
// zembra-vdrive as a process: a refused value ends it with status 2 and a
// message naming the option, an accepted turnaround shows in the time its
// replies take, seen from the far end of its pty, and its trace file runs
// on this machine's monotonic clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "sim/DriveOptionParser.h"
#include "sim/TraceCsv.h"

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

// Each option's value in the options it was parsed into.
double Turnaround(const VirtualDrive::Options& o) { return static_cast<double>(o.turnaround.count()); }
double Inertia(const VirtualDrive::Options& o) { return o.plant.inertia; }
double Friction(const VirtualDrive::Options& o) { return o.plant.friction; }
double Noise(const VirtualDrive::Options& o) { return o.plant.noiseRpm; }
double Seed(const VirtualDrive::Options& o) { return static_cast<double>(o.plant.seed); }
double TraceNamed(const VirtualDrive::Options& o) { return o.tracePath == "t.csv" ? 1 : 0; }

TEST(DriveOptions, EachOptionTakesItsRangeInBothSpellingsAndRefusesTheRest) {
  struct Case {
    std::vector<std::string> args;
    Match match;
    double (*read)(const VirtualDrive::Options&);
    double value;          // what `read` gives after the options were parsed
    std::size_t lastArg;  // where the index is left when taken
  };
  const Case cases[] = {
      {{"--turnaround-us", "1000"}, Match::Taken, Turnaround, 1000, 2},
      {{"--turnaround-us=250", "--other"}, Match::Taken, Turnaround, 250, 1},
      {{"--turnaround-us", "0"}, Match::Taken, Turnaround, 0, 2},
      {{"--turnaround-us", "1000000"}, Match::Taken, Turnaround, 1000000, 2},
      {{"--turnaround-us", "1000001"}, Match::Invalid, Turnaround, 0, 0},
      {{"--turnaround-us", "-1"}, Match::Invalid, Turnaround, 0, 0},
      {{"--turnaround-us", "1.5"}, Match::Invalid, Turnaround, 0, 0},
      {{"--turnaround-us", ""}, Match::Invalid, Turnaround, 0, 0},
      {{"--turnaround-us="}, Match::Invalid, Turnaround, 0, 0},
      {{"--turnaround-us"}, Match::Invalid, Turnaround, 0, 0},
      {{"--inertia", "0.1"}, Match::Taken, Inertia, Plant::kMinInertia, 2},
      {{"--inertia=20"}, Match::Taken, Inertia, Plant::kMaxInertia, 1},
      {{"--inertia", "2.5"}, Match::Taken, Inertia, 2.5, 2},
      {{"--inertia", "0.09"}, Match::Invalid, Inertia, 1, 0},
      {{"--inertia", "20.5"}, Match::Invalid, Inertia, 1, 0},
      {{"--inertia", "nan"}, Match::Invalid, Inertia, 1, 0},
      {{"--inertia", "2,5"}, Match::Invalid, Inertia, 1, 0},
      {{"--friction", "0"}, Match::Taken, Friction, 0, 2},
      {{"--friction=20"}, Match::Taken, Friction, Plant::kMaxFriction, 1},
      {{"--friction", "-0.5"}, Match::Invalid, Friction, 1, 0},
      {{"--friction", "inf"}, Match::Invalid, Friction, 1, 0},
      {{"--noise", "2"}, Match::Taken, Noise, 2, 2},
      {{"--noise=500"}, Match::Taken, Noise, Plant::kMaxNoiseRpm, 1},
      {{"--noise", "501"}, Match::Invalid, Noise, 0, 0},
      {{"--seed", "18446744073709551615"}, Match::Taken, Seed, 18446744073709551615.0, 2},
      {{"--seed=0"}, Match::Taken, Seed, 0, 1},
      {{"--seed", "-1"}, Match::Invalid, Seed, 1, 0},
      {{"--seed", "18446744073709551616"}, Match::Invalid, Seed, 1, 0},
      {{"--trace", "t.csv"}, Match::Taken, TraceNamed, 1, 2},
      {{"--trace="}, Match::Invalid, TraceNamed, 0, 0},
      {{"--turnaround-usx", "5"}, Match::NotMine, Turnaround, 0, 0},
      {{"--inertiaa=5"}, Match::NotMine, Inertia, 1, 0},
      {{"--baud", "5"}, Match::NotMine, Turnaround, 0, 0},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    const std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(p.match, c.match) << shown;
    EXPECT_EQ(c.read(p.options), c.value) << shown;
    if (c.match == Match::Taken) {
      EXPECT_EQ(p.index, c.lastArg) << shown;
    } else if (c.match == Match::Invalid) {
      const std::string name = c.args[0].substr(0, c.args[0].find('='));
      EXPECT_EQ(p.error.rfind(name + " ", 0), 0u) << p.error;
    } else {
      EXPECT_EQ(p.index, 1u) << shown;
    }
  }
  // Every option is in the usage text, with the range its values are held to.
  const std::string help = DriveOptionParser::Help();
  for (const char* line : {"--turnaround-us N", "0 到 1000000 微秒", "--inertia F", "0.1 到 20", "--friction F",
                           "0 到 20", "--noise RPM", "0 到 500 rpm", "--seed N", "--trace 文件"}) {
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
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

  void Terminate() { ::kill(pid_, SIGTERM); }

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
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  for (const Case& c : {Case{{"--turnaround-us", "soon"}, "--turnaround-us"},
                        Case{{"--wire-timing", "--turnaround-us=-3"}, "--turnaround-us"},
                        Case{{"--turnaround-us"}, "--turnaround-us"},
                        Case{{"--inertia", "0"}, "--inertia"},
                        Case{{"--noise", "5", "--friction=-1"}, "--friction"}}) {
    VDrive drive(c.args);
    EXPECT_EQ(drive.ExitStatus(), 2) << c.named;
    const std::string errors = drive.Errors();
    EXPECT_EQ(errors.rfind("zembra-vdrive: " + std::string(c.named) + " ", 0), 0u) << errors;
  }
}

// The trace file from outside: its rows run on every millisecond while
// nobody talks to the drive, their time is this machine's CLOCK_MONOTONIC,
// and the file is whole after SIGTERM. A file that cannot be made ends the
// drive at once with status 1; one that cannot be written, at its end.
TEST(VDriveProcessOptions, TheTraceFileRunsOnTheMonotonicClock) {
  const std::string path = ::testing::TempDir() + "zembra-vdrive-trace.csv";
  std::remove(path.c_str());
  const auto monotonicMs = [] {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
  };
  const double startedMs = monotonicMs();
  {
    VDrive drive({"--inertia", "5", "--noise", "1", "--trace", path});
    ASSERT_EQ(drive.FirstLine().rfind("zembra-vdrive: ", 0), 0u);
    std::vector<TraceRow> rows;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (rows.size() < 200 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(20ms);
      std::string error;
      ASSERT_TRUE(TraceCsv::Read(path, &rows, &error) || rows.empty()) << error;
    }
    ASSERT_GE(rows.size(), 200u) << "the trace runs on while the line is quiet";
    drive.Terminate();
    EXPECT_EQ(drive.ExitStatus(), 0);
  }
  const double endedMs = monotonicMs();
  std::vector<TraceRow> rows;
  std::string error;
  ASSERT_TRUE(TraceCsv::Read(path, &rows, &error)) << error;
  ASSERT_GE(rows.size(), 200u);
  EXPECT_GE(rows.front().timeMs, std::floor(startedMs));
  EXPECT_LE(rows.back().timeMs, endedMs);
  for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_EQ(rows[i].timeMs - rows[i - 1].timeMs, 1.0) << i;
  double noise = 0;
  for (const TraceRow& r : rows) noise = std::max(noise, std::fabs(r.measuredRpm));
  EXPECT_GT(noise, 0.0) << "the noise reaches the trace";

  VDrive refused({"--trace", "/nonexistent-folder/t.csv"});
  EXPECT_EQ(refused.ExitStatus(), 1);
  EXPECT_NE(refused.Errors().find("无法写入轨迹文件 /nonexistent-folder/t.csv"), std::string::npos);

  // A trace that opens but cannot be written (a full disk) is not lost in
  // silence: the drive keeps serving, and says so with status 1 at its end.
  VDrive full({"--trace", "/dev/full"});
  ASSERT_EQ(full.FirstLine().rfind("zembra-vdrive: ", 0), 0u);
  full.Terminate();
  EXPECT_EQ(full.ExitStatus(), 1);
  EXPECT_NE(full.Errors().find("写入轨迹文件 /dev/full 失败"), std::string::npos);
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
