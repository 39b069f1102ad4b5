// The running program: start-up of `zembra --simulate` until the drive is
// identified, and the main window under a line full of sampling frames
// with the console open (how late the GUI thread handles events, and how
// much memory grows).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <algorithm>
#include <vector>

#include "app/MainFrame.h"
#include "bench/BenchRow.h"
#include "bench/LatencyProbe.h"
#include "bench/Stats.h"
#include "platform/Profile.h"
#include "sim/VirtualDrive.h"

namespace zembra::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Elapsed milliseconds on the steady clock, so a change of the system clock during a run can't
// distort a timing; every figure in this file is measured with it.
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the program and waits for its connection log line; -1 on failure.
double StartUpOnce(const char* program) {
  // out[0] is the read end kept by the parent; out[1] becomes the child's stderr, where its log
  // lines appear.
  int out[2];
  if (::pipe(out) != 0) return -1;
  // The clock starts before fork, so the time includes creating the process and loading the
  // program.
  const auto start = Clock::now();
  const pid_t child = ::fork();
  // In the child, stderr goes into the pipe, the offscreen platform needs no display, and the
  // logging rule turns on the connection category; _exit(127) runs only if execl fails.
  if (child == 0) {
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_LOGGING_RULES", "zembra.connection.info=true", 1);
    ::execl(program, program, "--simulate", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // All output is kept because "connected" can be split across two reads.
  std::string seen;
  double ms = -1;
  // Gives up after 10 s; each poll waits at most 100 ms, so the deadline is checked even while the
  // child is silent, and a timeout or poll error just loops again.
  while (MsSince(start) < 10000) {
    pollfd fd{out[0], POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    // End of file (the child exited or closed stderr) or a read error ends the wait with ms still
    // -1.
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find("connected") != std::string::npos) {
      ms = MsSince(start);
      break;
    }
  }
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  ::close(out[0]);
  // Whether or not the line was seen, the child has already been sent SIGTERM and reaped, so no
  // process is left behind.
  return ms;
}

// Seven start-ups; the first failure prints a failing row and stops, so no median is printed from
// fewer runs.
void StartUp(const char* program) {
  std::vector<double> times;
  for (int i = 0; i < 7; ++i) {
    const double ms = StartUpOnce(program);
    if (ms < 0) {
      Print({"Start-up of zembra --simulate until connected", "no connection seen", "—", "—", "< 0.5 s", false});
      return;
    }
    times.push_back(ms);
  }
  const double median = Median(times);
  Print({"Start-up of zembra --simulate until connected (median of 7)", Fixed(median, 0, " ms"), "—", "—",
         "< 500 ms", median < 500});
}

// One run of zembra-cli; its wall time in ms, or -1 when it failed.
double CliRun(const std::string& cli, int drives, const std::string& folder) {
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string count = std::to_string(drives);
    // The braces are passed to zembra-cli unexpanded, as part of one argument.
    const std::string file = folder + "/drive{n}.qnd";
    ::execl(cli.c_str(), cli.c_str(), "--simulate", count.c_str(), "--quiet", "backup", file.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Failure means a non-zero exit status, or no normal exit at all, for example when a signal
  // killed the child.
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return MsSince(start);
}

// One and eight drives alternate over three rounds, and every run writes to the same path in one
// temporary folder.
void CliParallel(const std::string& cli) {
  QTemporaryDir folder;
  std::vector<double> one, eight;
  for (int i = 0; i < 3; ++i) {
    one.push_back(CliRun(cli, 1, folder.path().toStdString()));
    eight.push_back(CliRun(cli, 8, folder.path().toStdString()));
  }
  // A failed run is -1 and a time is never negative, so the smallest value is below zero exactly
  // when some run failed.
  if (*std::min_element(one.begin(), one.end()) < 0 || *std::min_element(eight.begin(), eight.end()) < 0) {
    Print({"zembra-cli backup of 8 virtual drives in parallel", "a run failed", "—", "—", "≤ 1.2 × one drive", false});
    return;
  }
  // Example: a median of 400 ms for one drive and 460 ms for eight gives a ratio of 1.150, which
  // passes because 460 ≤ 480.
  const double a = Median(one), b = Median(eight);
  Print({"zembra-cli backup of 8 virtual drives in parallel (median of 3)", Fixed(b, 0, " ms"),
         Fixed(a, 0, " ms one drive"), Fixed(b / a, 3), "≤ 1.2 × one drive", b <= 1.2 * a});
}

// One zembra-cli tune of the speed loop on `drives` virtual drives; its
// wall time in ms, or -1 when it failed or missed its aim.
double CliTune(const std::string& cli, int drives) {
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string count = std::to_string(drives);
    ::execl(cli.c_str(), cli.c_str(), "--simulate", count.c_str(), "--quiet", "tune", "speed", "--step", "500",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return MsSince(start);
}

// A tuning runs for minutes: one run each, the time of one drive as the
// reference for four in parallel.
void CliTuneParallel(const std::string& cli) {
  const double one = CliTune(cli, 1);
  const double four = CliTune(cli, 4);
  // This row is printed even when the four-drive run failed; it passes at up to 120000 ms, shown
  // as 120.0 s.
  Print({"zembra-cli tune speed --step 500, one virtual drive at 9600 baud", one < 0 ? "a run failed" : Fixed(one / 1000.0, 1, " s"),
         "—", "—", "≤ 120 s", one >= 0 && one <= 120000.0});
  // The ratio is computed only when both runs succeeded, so a -1 never reaches the division.
  if (one < 0 || four < 0) {
    Print({"zembra-cli tune of 4 virtual drives in parallel", "a run failed", "—", "—", "≤ 1.2 × one drive", false});
    return;
  }
  Print({"zembra-cli tune of 4 virtual drives in parallel", Fixed(four / 1000.0, 1, " s"),
         Fixed(one / 1000.0, 1, " s one drive"), Fixed(four / one, 3), "≤ 1.2 × one drive", four <= 1.2 * one});
}

// Reads VmRSS, in kB, from Linux's /proc/self/status; substr(6) drops "VmRSS:", and stol skips the
// spaces and stops at " kB". Returns 0 when no such line exists.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// The whole main window runs in this process against a virtual drive whose line takes real wire
// time at 19200 baud.
void Flood(int seconds) {
  QTemporaryDir folder;
  Profile::UseFolderForTests(folder.path());
  sim::VirtualDrive::Options options;
  options.wireTiming = true;
  options.baud = 19200;
  sim::VirtualDrive drive(options);
  std::string error;
  drive.Start(&error);
  LinkState link;
  Profile profile;
  CMainFrame::Options frameOptions;
  // The frame opens the virtual drive's slave path instead of a real device.
  frameOptions.deviceOverride = QString::fromStdString(drive.SlavePath());
  frameOptions.programFolder = folder.path();
  CMainFrame frame(link, profile, frameOptions);
  frame.resize(1366, 768);
  frame.show();
  frame.Create();
  // Waits up to 5 s for the link; the run goes on even if it never connected.
  const auto connectBy = Clock::now() + std::chrono::seconds(5);
  while (!link.connected && Clock::now() < connectBy) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

  // Five-byte frames as fast as the line takes them: about 384 a second.
  drive.StartSampleStream({sim::SampleLead::Short, 1, sim::Measurement::Speed, std::chrono::milliseconds(1)});
  LatencyProbe probe;
  const auto warmUp = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < warmUp) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Measured after the 2 s warm-up, so start-up allocations don't count as growth.
  const long rssBefore = ResidentKb();
  probe.Start();
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  probe.Stop();
  // One more pass after the probe stops handles events that are still pending before memory is
  // read.
  QCoreApplication::processEvents();
  const long rssAfter = ResidentKb();
  drive.StopAllSampleStreams();
  const double p99 = Percentile(probe.latencies, 99);
  // Example: 15360 kB of growth is 15.0 MB and passes the limit of 20 MB.
  const double growthMb = static_cast<double>(rssAfter - rssBefore) / 1024.0;
  Print({"Sampling flood " + std::to_string(seconds) + " s, console open: GUI event latency p99", Fixed(p99, 1, " ms"),
         "—", "—", "< 50 ms", p99 < 50});
  Print({"Sampling flood " + std::to_string(seconds) + " s, console open: memory growth", Fixed(growthMb, 1, " MB"),
         "—", "—", "< 20 MB", growthMb < 20});
  // The window closes and the drive stops before they and the temporary folder are destroyed at
  // the end of the scope.
  frame.close();
  drive.Stop();
}

}  // namespace
}  // namespace zembra::bench

int main(int argc, char** argv) {
  // argv[1]: the zembra program; argv[2]: seconds of flood (default 60).
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_program ZEMBRA [SECONDS]\n");
    return 2;
  }
  const std::string program = argv[1];
  // atoi gives 0 for text that isn't a number, which means a flood of zero seconds.
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  zembra::bench::StartUp(program.c_str());
  // Keeps everything up to and including the last '/'; with no slash, rfind gives npos, which plus
  // one wraps to 0, so the folder is empty and execl looks for zembra-cli in the working
  // directory.
  const std::string folder = program.substr(0, program.rfind('/') + 1);
  zembra::bench::CliParallel(folder + "zembra-cli");
  zembra::bench::CliTuneParallel(folder + "zembra-cli");
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The child-process figures are already done; setenv with overwrite 0 keeps a platform the
  // caller chose, and it has to come before QApplication is built.
  QApplication app(argc, argv);
  zembra::bench::Flood(seconds);
  return 0;
}
