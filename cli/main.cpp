// zembra-cli: back up, restore, verify and report on servo drives from the
// command line, every connected drive at once.
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <iostream>
#include <memory>

#include "cli/CliRun.h"
#include "platform/TerminationSignals.h"

namespace {

int TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

QStringList Arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

// A report's PDF is painted with the fonts only a GUI application loads;
// off screen it needs no display, so zembra-cli runs where there is none.
// Every other command keeps the plain core application.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv, const zembra::cli::CliOptions& options) {
  if (options.command != zembra::cli::CliCommand::Report || !options.error.isEmpty())
    return std::make_unique<QCoreApplication>(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zembra::cli;
  // Read as Qt reads them on this system, before the application exists.
  const CliOptions options = CliOptions::Parse(Arguments(argc, argv));
  const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv, options);
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  CliRun run(options, {std::cout, std::cerr, terminal, terminal ? TerminalColumns() : 80});
  zembra::TerminationSignals termination([&run] { run.Interrupt(); });
  run.SetFinishedHandler([&run] { QCoreApplication::exit(ExitCode(run.Status())); });
  QTimer::singleShot(0, [&run] { run.Start(); });
  return QCoreApplication::exec();
}
