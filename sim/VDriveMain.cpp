// zembra-vdrive: a virtual drive on a pseudo-terminal, for trying the
// program or a terminal against a drive that is not there.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "sim/DriveOptionParser.h"
#include "platform/SystemErrorText.h"
#include "sim/VirtualDrive.h"

namespace {

void PrintUsage(std::ostream& out) {
  out << "用法：zembra-vdrive [选项]\n"
         "在伪终端上应答驱动器的串口协议，并显示伪终端的路径。\n\n"
         "  --baud N          伪终端的线路速率，也是 --wire-timing 的速率（默认 9600）\n"
         "  --wire-timing     按线路速率发送应答，每字节 10 位\n"
         "  --version 文本    GVER 回答的固件版本（默认 2.15）\n"
         "  --model 文本      GDTY 回答的驱动器型号（默认 ZD-7720）\n"
      << zembra::sim::DriveOptionParser::Help()
      << "  --help, -h        显示本说明\n";
}

bool ParseInt(const char* text, int* value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed <= 0 || parsed > 4000000) return false;
  *value = static_cast<int>(parsed);
  return true;
}

struct Settings {
  zembra::sim::VirtualDrive::Options options;
  std::optional<std::string> version;
  std::optional<std::string> model;
  bool help = false;
};

struct Refusal {
  std::string text;
  bool showUsage = false;
};

bool TakesValue(std::string_view arg) { return arg == "--baud" || arg == "--version" || arg == "--model"; }

std::optional<Refusal> TakeValue(std::string_view arg, const char* value, Settings& s) {
  if (arg == "--baud") {
    if (!ParseInt(value, &s.options.baud)) return Refusal{std::string("波特率无效：") + value};
  } else if (arg == "--version") {
    s.version = value;
  } else {
    s.model = value;
  }
  return std::nullopt;
}

// Takes the option at argv[i] and its value.
std::optional<Refusal> TakeOption(const std::vector<std::string>& args, int argc, char** argv, int& i, Settings& s) {
  auto index = static_cast<std::size_t>(i);
  std::string error;
  switch (zembra::sim::DriveOptionParser::Take(args, index, s.options, &error)) {
    case zembra::sim::DriveOptionParser::Match::Invalid:
      return Refusal{error};
    case zembra::sim::DriveOptionParser::Match::Taken:
      i = static_cast<int>(index);
      return std::nullopt;
    case zembra::sim::DriveOptionParser::Match::NotMine:
      break;
  }
  const std::string_view arg = argv[i];
  if (arg == "--help" || arg == "-h")
    s.help = true;
  else if (arg == "--wire-timing")
    s.options.wireTiming = true;
  else if (TakesValue(arg) && i + 1 < argc)
    return TakeValue(arg, argv[++i], s);
  else
    return Refusal{"未知选项或缺少值：" + std::string(arg), true};
  return std::nullopt;
}

// The settings, or nothing (and the usage printed) for a command line that
// cannot run. --help ends the reading at once.
std::optional<Settings> ReadCommandLine(int argc, char** argv) {
  Settings s;
  const std::vector<std::string> args(argv, argv + argc);
  for (int i = 1; i < argc && !s.help; ++i) {
    const std::optional<Refusal> refusal = TakeOption(args, argc, argv, i, s);
    if (!refusal) continue;
    std::cerr << "zembra-vdrive: " << refusal->text << "\n";
    if (refusal->showUsage) PrintUsage(std::cerr);
    return std::nullopt;
  }
  return s;
}

// SIGINT and SIGTERM as a descriptor, so the shutdown runs in main, not in
// a handler; -1 (said on standard error) when that cannot be set up.
int StopSignals() {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A shell starts background jobs with SIGINT ignored; an ignored signal
  // never reaches the descriptor, so take the default disposition back.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
    std::cerr << "zembra-vdrive: 无法屏蔽信号\n";
    return -1;
  }
  const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (signalFd < 0) std::cerr << "zembra-vdrive: 无法建立信号描述符：" << zembra::SystemErrorText(errno) << "\n";
  return signalFd;
}

// Stops the drive; 1 when its trace could not be written whole.
int Finish(zembra::sim::VirtualDrive& drive) {
  drive.Stop();
  const std::string traceError = drive.TraceError();
  if (traceError.empty()) return 0;
  std::cerr << "zembra-vdrive: " << traceError << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Settings> settings = ReadCommandLine(argc, argv);
  if (!settings) return 2;
  if (settings->help) {
    PrintUsage(std::cout);
    return 0;
  }
  zembra::sim::VirtualDrive::Options options = settings->options;
  const int signalFd = StopSignals();
  if (signalFd < 0) return 1;

  options.log = [](const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  // The drive thread is created after the mask is set and inherits it.
  zembra::sim::VirtualDrive drive(options);
  drive.WithModel([&](zembra::sim::DriveModel& m) {
    if (settings->version) m.SetVersionText(*settings->version);
    if (settings->model) m.SetModelText(*settings->model);
  });
  std::string error;
  if (!drive.Start(&error)) {
    std::cerr << "zembra-vdrive: " << error << "\n";
    return 1;
  }
  std::printf("zembra-vdrive: %s\n", drive.SlavePath().c_str());
  std::fflush(stdout);

  pollfd pfd{signalFd, POLLIN, 0};
  while (::poll(&pfd, 1, -1) < 0) {
  }
  signalfd_siginfo info{};
  [[maybe_unused]] const auto n = ::read(signalFd, &info, sizeof info);
  ::close(signalFd);
  return Finish(drive);
}
