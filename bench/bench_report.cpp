// "生成报告…" in the running program with five kept step tests: the time
// from "生成…" in the report dialog until both files are on disk (the
// content gathered, the PDF painted with its plots, its character maps
// repaired, the JSON formatted, both saved), the first report of the run
// and the median of the next five.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/ZembraSheetView.h"
#include "bench/BenchRow.h"
#include "bench/Stats.h"
#include "monitor/page/Monitor.h"
#include "params/ReportDialog.h"
#include "platform/Profile.h"
#include "platform/Prompter.h"
#include "sim/VirtualDrive.h"
#include "tuning/panel/StepTestControls.h"

namespace zembra::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Elapsed milliseconds on the steady clock.
double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Runs the event loop for the whole span, at most 5 ms per call, even if nothing is pending.
void Pump(std::chrono::milliseconds span) {
  const auto end = Clock::now() + span;
  while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Checks done() before each pass; the last call to done() after the deadline tells the caller
// whether the condition was met in time.
template <class Done>
bool PumpUntil(Done done, std::chrono::seconds deadline) {
  const auto end = Clock::now() + deadline;
  while (!done() && Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// Answers the save dialog with the next file; says nothing else.
class SavePrompter final : public Prompter {
 public:
  // Every prompt is answered without showing anything: messages are dropped, yes/no is no, and
  // file opening and serial settings are cancelled.
  void ShowMessage(const QString&, const QString&, PromptIcon) override {}
  bool AskYesNo(const QString&, const QString&) override { return false; }
  std::optional<QString> OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
  std::optional<QString> SaveFileName(const QString&, const QString&, const QString&) override { return path; }
  std::optional<SerialChoice> AskSerialSettings(const SerialChoice&) override { return {}; }
  // Set by Report before each click and returned for every save request.
  QString path;
};

class Program {
 public:
  // Members are built before this body runs, so the prompter is already installed when the frame
  // is created.
  Program() {
    Profile::UseFolderForTests(m_folder.path());
    std::string error;
    m_drive.Start(&error);
    // The motor is enabled and the acceleration set on the model before the frame connects.
    m_drive.WithModel([](sim::DriveModel& m) {
      m.Motor().SetEnabled(true);
      m.SetParameter(sim::DriveParameter::Acceleration, 10000);
    });
    CMainFrame::Options options;
    options.deviceOverride = QString::fromStdString(m_drive.SlavePath());
    options.programFolder = m_folder.path();
    m_frame = std::make_unique<CMainFrame>(m_link, m_profile, options);
    m_frame->Create();
    // The result is not checked; if the link never connects, the long pump below still runs.
    PumpUntil([&] { return m_link.connected.load(); }, std::chrono::seconds(5));
    // The start-up read of the parameters, then the status poll.
    Pump(std::chrono::seconds(11));
  }
  // The frame is destroyed before the drive stops; after that, the members go in reverse order, so
  // the prompter is uninstalled before the folder is removed.
  ~Program() {
    m_frame.reset();
    m_drive.Stop();
  }

  // Five speed steps through the page's own button, as a user runs them.
  int KeepFiveRuns() {
    CMonitor& page = m_frame->SheetView().MonitorPage();
    m_frame->SheetView().SetActivePage(CZembraSheetView::kMonitorPage);
    // Controls are found by object name "idc_<id>"; the record time is set to 2000.
    page.findChild<QLineEdit*>(QStringLiteral("idc_%1").arg(StepTestControls::IDC_STEP_RECORD))->setText(QStringLiteral("2000"));
    auto* start = page.findChild<QAbstractButton*>(QStringLiteral("idc_%1").arg(StepTestControls::IDC_STEP_START));
    for (int run = 0; run < 5; ++run) {
      // The wait ends only once the step is no longer active and a new run has been kept, or after
      // 10 s.
      const std::size_t before = page.Runs().Runs().size();
      start->click();
      PumpUntil([&] { return !page.Step().Active() && page.Runs().Runs().size() > before; }, std::chrono::seconds(10));
      Pump(std::chrono::milliseconds(200));
    }
    m_frame->SheetView().SetActivePage(CZembraSheetView::kParameterPage);
    // Reports start only after the parameter page has no operation running, or after 10 s.
    PumpUntil([&] { return Params().RunningOperation() == ParameterOperations::Kind::None; }, std::chrono::seconds(10));
    for (const StepRun& run : page.Runs().Runs()) m_samples += run.samples.size();
    // This can be fewer than five if a wait timed out; ReportWithFiveRuns then fails both rows.
    return static_cast<int>(page.Runs().Runs().size());
  }
  std::size_t Samples() const { return m_samples; }

  // One report: the time from "生成…" until it returns with both files written.
  double Report(int number) {
    // Example: number 3 saves 报告3.pdf in the temporary folder, and 报告3.json is expected beside it.
    m_prompter.path = m_folder.filePath(QStringLiteral("报告%1.pdf").arg(number));
    Params().MakeReport();
    auto* dialog = Params().findChild<CReportDialog*>();
    auto* create = dialog ? dialog->findChild<QAbstractButton*>(QStringLiteral("idc_%1").arg(CReportDialog::IDC_REPORT_CREATE))
                          : nullptr;
    if (!create) return -1;
    const auto start = Clock::now();
    create->click();
    // The time is read right after click() returns, so it covers only work done inside the click
    // handler.
    const double ms = MsSince(start);
    const bool written = QFile::exists(m_prompter.path) &&
                         QFile::exists(m_folder.filePath(QStringLiteral("报告%1.json").arg(number)));
    Pump(std::chrono::milliseconds(50));
    // -1 when either file is missing.
    return written ? ms : -1;
  }

 private:
  CBasicParam& Params() { return m_frame->SheetView().ParameterPage(); }

  // Declared first, so the folder is built before all other members and removed after them.
  QTemporaryDir m_folder;
  SavePrompter m_prompter;
  sim::VirtualDrive m_drive;
  LinkState m_link;
  Profile m_profile;
  std::unique_ptr<CMainFrame> m_frame;
  std::size_t m_samples = 0;
  // Installs the prompter when built and removes it when destroyed; as the last member, it is the
  // first one destroyed.
  struct Installed {
    explicit Installed(Prompter* p) { InstallPrompter(p); }
    ~Installed() { InstallPrompter(nullptr); }
  } m_installed{&m_prompter};
};

void ReportWithFiveRuns() {
  Program program;
  const int runs = program.KeepFiveRuns();
  const std::string what = "生成报告… with " + std::to_string(runs) + " kept step tests of 2 s (" +
                           std::to_string(program.Samples()) + " samples): PDF and JSON on disk";
  // The first report is timed on its own and kept out of the median of the five that follow.
  const double first = program.Report(0);
  std::vector<double> next;
  for (int i = 1; i <= 5; ++i) next.push_back(program.Report(i));
  // One report that failed with -1 fails both rows, so a -1 inside the median below never leads to
  // a pass.
  const bool allWritten = first >= 0 && std::all_of(next.begin(), next.end(), [](double ms) { return ms >= 0; });
  Print({what + ", the first of the run", Fixed(first, 0, " ms"), "—", "—", "< 1000 ms",
         runs == 5 && allWritten && first < 1000});
  const double median = Median(next);
  Print({what + ", median of the next 5", Fixed(median, 0, " ms"), "—", "—", "< 1000 ms",
         runs == 5 && allWritten && median < 1000});
}

}  // namespace
}  // namespace zembra::bench

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The platform variable is set before the application is built; overwrite 0 keeps one already
  // set by the caller.
  QApplication app(argc, argv);
  zembra::bench::ReportWithFiveRuns();
  return 0;
}
