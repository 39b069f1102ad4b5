// The monitoring page's drawing and polling: a full replay of five series
// of 60000 samples into a 1600 x 800 chart (and of 600000, in lists only a
// benchmark makes), one sample from its message to
// the updated window, and the poll rate the page keeps for a minute
// against a drive on a 9600 baud wire, and fast sampling's rate beside the
// line's ceiling at 9600 and 19200 baud, and repeated steps held against
// the virtual drive's trace of its motor.
#include <QAbstractButton>
#include <QLineEdit>
#include <QApplication>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <chrono>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/ZembraSheetView.h"
#include "bench/BenchRow.h"
#include "bench/LatencyProbe.h"
#include "bench/Stats.h"
#include "monitor/core/ColumnReplay.h"
#include "monitor/chart/LineChartCtrl.h"
#include "monitor/page/Monitor.h"
#include "monitor/core/SampleStore.h"
#include "platform/Profile.h"
#include "platform/Tick.h"
#include "platform/WindowMessages.h"
#include "drive/ParameterTable.h"
#include "sim/TraceAt.h"
#include "sim/VirtualDrive.h"
#include "tuning/StepTruth.h"
#include "tuning/panel/StepTestControls.h"

namespace zembra::bench {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A chart of 1600 x 800 with the page's five series, cleared and replayed
// by pixel column as the page replays a view, then shown: the median of 20.
template <class ReplaySeries>
double MedianReplayMs(ReplaySeries replaySeries) {
  CLineChartCtrl chart;
  chart.resize(1600, 800);
  chart.show();
  chart.AttachToFrame();
  for (QColor c : {QColor(255, 255, 0), QColor(255, 0, 0), QColor(0, 0, 255), QColor(255, 0, 255), QColor(0, 255, 64)})
    chart.AddSeries(c);
  chart.SetXRange(0, 600000);
  chart.SetYRange(1000, -1000);
  std::vector<double> times;
  for (int run = 0; run < 20; ++run) {
    const auto start = Clock::now();
    chart.ClearPlot();
    for (int s = 0; s < SampleStore::kSeriesCount; ++s) {
      replaySeries(s, chart.Scale(), [&](ReplayStep step, const MonitorSample& sample) {
        if (step == ReplayStep::Move)
          chart.MoveTo(s, sample.time, sample.value);
        else
          chart.LineTo(s, sample.time, sample.value);
      });
    }
    chart.Refresh();
    chart.repaint();
    times.push_back(MsSince(start));
  }
  return Median(times);
}

double Wave(int series, std::uint32_t i, double period) { return 800.0 * std::sin(i / period + series) + 100.0 * series; }

// The page's own lists (60000 samples each, 10 ms apart), and five lists
// ten times as long over the same time (a millisecond apart), which only a
// synthetic list holds: the replay's time follows the plot's width, not
// the number of samples.
void ChartReplay() {
  SampleStore store;
  const AxisRange everything{0, 600000, 600000};
  for (int s = 0; s < SampleStore::kSeriesCount; ++s)
    for (std::uint32_t i = 0; i < 60000; ++i)
      store.Add(static_cast<MonitorSeries>(s), Wave(s, i, 500.0), 1000 + i * 10, everything);
  const double page = MedianReplayMs([&](int s, const ChartScale& scale, const ColumnReplay::Visit& visit) {
    store.ReplayByColumn(static_cast<MonitorSeries>(s), scale, visit);
  });
  Print({"Chart replay, 5 series × 60000 samples into 1600 × 800 (median of 20)", Fixed(page, 2, " ms"), "—", "—",
         "≤ 5 ms", page <= 5});

  std::vector<SampleSeries> longLists(SampleStore::kSeriesCount);
  for (int s = 0; s < SampleStore::kSeriesCount; ++s)
    for (std::uint32_t i = 0; i < 600000; ++i)
      longLists[static_cast<std::size_t>(s)].push_back({Wave(s, i, 5000.0), i, i});
  const double tenfold = MedianReplayMs([&](int s, const ChartScale& scale, const ColumnReplay::Visit& visit) {
    ColumnReplay::Run(longLists[static_cast<std::size_t>(s)], scale, visit);
  });
  Print({"Chart replay, 5 series × 600000 samples (a synthetic list) into 1600 × 800 (median of 20)",
         Fixed(tenfold, 2, " ms"), Fixed(page, 2, " ms for 60000"), Fixed(tenfold / page, 2),
         "≤ 5 ms, ≤ 2 × the 60000 row", tenfold <= 5 && tenfold <= 2 * page});
}

// Notes when the chart is painted after a sample was posted.
class PaintWatch : public QObject {
 public:
  Clock::time_point lastPaint{};
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      lastPaint = Clock::now();
      ++paints;
    }
    return false;
  }
};

// A real drive's time from a command's last byte to its reply's first.
constexpr std::chrono::microseconds kTurnaround{1000};

struct RunningProgram {
  explicit RunningProgram(int baud = 9600, sim::Plant plant = {}) : drive(Options(baud, plant, wireBytesOut)) {
    Profile::UseFolderForTests(folder.path());
    std::string error;
    drive.Start(&error);
    CMainFrame::Options options;
    options.deviceOverride = QString::fromStdString(drive.SlavePath());
    options.programFolder = folder.path();
    frame = std::make_unique<CMainFrame>(link, profile, options);
    frame->resize(1600, 1000);
    frame->show();
    frame->Create();
    const auto by = Clock::now() + std::chrono::seconds(5);
    while (!link.connected && Clock::now() < by) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Let the start-up read of the parameters finish before the page owns the link.
    const auto settle = Clock::now() + std::chrono::seconds(4);
    while (Clock::now() < settle) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    frame->SheetView().SetActivePage(CZembraSheetView::kMonitorPage);
  }
  ~RunningProgram() {
    frame.reset();
    drive.Stop();
  }
  static sim::VirtualDrive::Options Options(int baud, sim::Plant plant, std::atomic<std::size_t>& bytesOut) {
    sim::VirtualDrive::Options options;
    options.wireTiming = true;
    options.baud = baud;
    options.turnaround = kTurnaround;
    options.plant = plant;
    options.keepTrace = true;
    // The drive's log shows each reply escaped: one byte per character or
    // escape ("\\r", "\\xHH").
    options.log = [&bytesOut](const std::string& line) {
      if (line.rfind("-> ", 0) != 0) return;
      std::size_t bytes = 0;
      for (std::size_t i = 3; i < line.size(); ++i, ++bytes)
        if (line[i] == '\\') i += line.compare(i + 1, 1, "x") == 0 ? 3 : 1;
      bytesOut += bytes;
    };
    return options;
  }
  bool StartMonitoring(bool fast = false) {
    if (auto* box = frame->SheetView().MonitorPage().findChild<QAbstractButton*>(QStringLiteral("idc_1290")))
      box->setChecked(fast);
    auto* start = frame->SheetView().MonitorPage().findChild<QAbstractButton*>(QStringLiteral("idc_1140"));
    if (!start) return false;
    start->click();
    return link.monitoring;
  }
  // The "GV" polls the drive has received.
  std::size_t Polls() const {
    std::size_t n = 0;
    for (const auto& c : drive.ReceivedCommands()) n += c == "GV";
    return n;
  }
  void Pump(std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  QTemporaryDir folder;
  std::atomic<std::size_t> wireBytesOut{0};
  sim::VirtualDrive drive;
  LinkState link;
  Profile profile;
  std::unique_ptr<CMainFrame> frame;
};

void OneSampleAndPollRate(int seconds) {
  RunningProgram program;
  if (!program.StartMonitoring()) {
    Print({"Monitoring", "could not start", "—", "—", "", false});
    return;
  }
  // The poll rate over the minute, counted at the drive.
  program.Pump(std::chrono::seconds(1));
  const std::size_t before = program.Polls();
  const auto start = Clock::now();
  program.Pump(std::chrono::seconds(seconds));
  const double elapsed = MsSince(start) / 1000.0;
  const double rate = static_cast<double>(program.Polls() - before) / elapsed;
  Print({"Monitoring for " + std::to_string(seconds) + " s: polls per second", Fixed(rate, 2), "10 (the timer)",
         Fixed(rate / 10.0, 3), "≥ 9.9", rate >= 9.9});

  // One sample: from its message to the chart painted. The live poll is
  // stopped first so only the probe's samples draw.
  CMonitor& page = program.frame->SheetView().MonitorPage();
  auto* stop = page.findChild<QAbstractButton*>(QStringLiteral("idc_1169"));
  if (stop) stop->click();
  program.Pump(std::chrono::milliseconds(300));
  program.StartMonitoring();
  program.drive.SetSilent(true);
  program.Pump(std::chrono::milliseconds(300));
  PaintWatch watch;
  page.Chart().installEventFilter(&watch);
  std::vector<double> times;
  for (int i = 0; i < 300; ++i) {
    const int paintsBefore = watch.paints;
    const auto posted = Clock::now();
    page.QueueSample({MonitorSeries::Speed, i % 50, TickCount()});
    const auto by = Clock::now() + std::chrono::milliseconds(200);
    while (watch.paints == paintsBefore && Clock::now() < by)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (watch.paints != paintsBefore)
      times.push_back(std::chrono::duration<double, std::milli>(watch.lastPaint - posted).count());
    program.Pump(std::chrono::milliseconds(3));  // a new tick for the next sample
  }
  const double median = Median(times);
  Print({"One sample: queued → segment drawn → window updated (median of " + std::to_string(times.size()) + ")",
         Fixed(median, 3, " ms"), "—", "—", "median < 0.2 ms", times.size() > 250 && median < 0.2});
}

// Fast sampling against a drive on a line of `baud` with wire timing: the
// polls per second beside the line's ceiling (each exchange carries the
// command's and the reply's bytes at ten bits each, and the drive's 1 ms
// turnaround), and the GUI's event latency while it runs.
void FastSampling(int baud, int seconds) {
  RunningProgram program(baud);
  if (!program.StartMonitoring(true)) {
    Print({"Fast sampling at " + std::to_string(baud) + " baud", "could not start", "—", "—", "", false});
    return;
  }
  program.Pump(std::chrono::seconds(1));
  LatencyProbe probe;
  probe.Start();
  const std::size_t before = program.Polls();
  const std::size_t bytesBefore = program.wireBytesOut;
  const auto start = Clock::now();
  program.Pump(std::chrono::seconds(seconds));
  const double elapsed = MsSince(start) / 1000.0;
  probe.Stop();
  const std::size_t polls = program.Polls() - before;
  const double rate = static_cast<double>(polls) / elapsed;
  // Only polls cross the line while the page samples.
  const double replyBytes = polls ? static_cast<double>(program.wireBytesOut - bytesBefore) / polls : 0.0;
  const double commandBytes = 3.0;  // "GV\r"
  const double exchangeBytes = commandBytes + replyBytes;
  const double exchangeS = exchangeBytes * 10.0 / baud + std::chrono::duration<double>(kTurnaround).count();
  const double ceiling = exchangeBytes > 0 ? 1.0 / exchangeS : 0.0;
  const std::string what = "Fast sampling at " + std::to_string(baud) + " baud for " + std::to_string(seconds) + " s";
  Print({what + ": polls per second", Fixed(rate, 1),
         Fixed(ceiling, 1) + " (the line, " + Fixed(exchangeBytes, 1) + " bytes and 1 ms an exchange)",
         Fixed(rate / ceiling, 3), "≥ 0.97", rate >= 0.97 * ceiling});
  const double p99 = Percentile(probe.latencies, 99);
  Print({what + ": GUI event latency p99", Fixed(p99, 1, " ms"), "—", "—", "< 50 ms", p99 < 50});
}

std::string Figure(const StepFigure& f, int decimals) { return f.value ? Fixed(*f.value, decimals) : "—"; }

// How far a time figure lies from the trace's, as a ratio.
std::string Ratio(const StepFigure& run, const StepFigure& trace) {
  return run.value && trace.value && *trace.value != 0 ? Fixed(*run.value / *trace.value, 3) : "—";
}

// A 500 rpm step with 加速度 at its maximum, `repetitions` times, in the
// running program against a drive on a line of `baud` carrying `inertia`:
// the merged curve against the trace's measured speed at the instants the
// program dated, each from the moment the drive acted on its step.
void StepAgainstTrace(int baud, double inertia, int recordMs, int repetitions) {
  RunningProgram program(baud, sim::Plant{.inertia = inertia});
  const int steepest = static_cast<int>(drive::ParameterTable::Info(drive::Field::Acceleration).range->max);
  program.drive.WithModel([steepest](sim::DriveModel& m) {
    m.Motor().SetEnabled(true);
    m.SetParameter(sim::DriveParameter::Acceleration, steepest);
  });
  CMonitor& page = program.frame->SheetView().MonitorPage();
  const auto edit = [&page](int id, int value) {
    if (auto* e = page.findChild<QLineEdit*>(QStringLiteral("idc_%1").arg(id))) e->setText(QString::number(value));
  };
  edit(StepTestControls::IDC_STEP_SIZE, 500);
  edit(StepTestControls::IDC_STEP_RECORD, recordMs);
  edit(StepTestControls::IDC_STEP_PRE_SHARE, 20);
  edit(StepTestControls::IDC_STEP_REPEAT, repetitions);
  const std::string what = "Step 500 rpm ×" + std::to_string(repetitions) + ", inertia ×" + Fixed(inertia, inertia < 1 ? 1 : 0) +
                           ", " + std::to_string(baud) + " baud";
  auto* start = page.findChild<QAbstractButton*>(QStringLiteral("idc_%1").arg(StepTestControls::IDC_STEP_START));
  if (start) start->click();
  const auto by = Clock::now() + std::chrono::seconds(120);
  while (page.Step().Active() && Clock::now() < by) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (page.Step().Phase() != StepPhase::Done || page.Runs().Empty()) {
    Print({what, "did not finish", "—", "—", "", false});
    return;
  }
  const StepRun& run = page.Runs().Runs().back();
  std::vector<double> steps;
  const std::vector<std::string> commands = program.drive.ReceivedCommands();
  const std::vector<double> moments = program.drive.CommandMoments();
  for (std::size_t i = 0; i < commands.size(); ++i)
    if (commands[i] == "V500") steps.push_back(moments[i]);
  const std::vector<sim::TraceRow> trace = program.drive.Trace();
  const StepTruth truth = StepTruthCheck::Compare(run, [&](int r, double t) -> std::optional<double> {
    if (static_cast<std::size_t>(r) >= steps.size()) return std::nullopt;
    const std::optional<sim::TraceRow> row = sim::TraceAt(trace, steps[static_cast<std::size_t>(r)] + t);
    return row ? std::optional(row->measuredRpm) : std::nullopt;
  });
  const double poll = run.pollPeriodMs.value_or(0.0);
  const double effective = run.effectivePeriodMs.value_or(0.0);
  const StepFigures& f = run.figures;
  const StepFigures& t = truth.record;
  const bool met = effective <= poll / 6.0 && truth.rmsDistance <= 0.02 * 500 &&
                   StepTruthCheck::TimesAgree(f.riseTimeMs, t.riseTimeMs) &&
                   StepTruthCheck::OvershootsAgree(f.overshootPercent, t.overshootPercent) &&
                   StepTruthCheck::SettlingAgrees(f.settlingTimeMs, truth);
  Print({what,
         "sample period " + Fixed(effective, 2, " ms") + ", RMS " + Fixed(truth.rmsDistance, 1, " rpm") + ", rise " +
             Figure(f.riseTimeMs, 1) + " ms, overshoot " + Figure(f.overshootPercent, 1) + " %, settling " +
             Figure(f.settlingTimeMs, 1) + " ms",
         "poll " + Fixed(poll, 2, " ms") + ", step 500 rpm; trace: rise " + Figure(t.riseTimeMs, 1) + " ms, overshoot " +
             Figure(t.overshootPercent, 1) + " %, settling " + Figure(t.settlingTimeMs, 1) + " ms",
         Fixed(poll > 0 ? effective / poll : 0.0, 3) + ", " + Fixed(truth.rmsDistance / 500, 3) + ", " +
             Ratio(f.riseTimeMs, t.riseTimeMs) + ", " + Ratio(f.settlingTimeMs, t.settlingTimeMs),
         repetitions > 1 ? "period ≤ 1/6 poll, RMS ≤ 0.02 step, rise and settling within 2 % or 1 ms, overshoot ±2 points"
                         : "none: a single step as before",
         repetitions > 1 ? std::optional(met) : std::nullopt});
}

void StepsAgainstTrace() {
  struct Plant {
    double inertia;
    int recordMs;  // long enough to settle in the first four fifths after the step
  };
  for (int baud : {9600, 19200})
    for (Plant p : {Plant{0.3, 200}, Plant{1, 500}, Plant{10, 1600}})
      for (int repetitions : {8, 1}) StepAgainstTrace(baud, p.inertia, p.recordMs, repetitions);
}

}  // namespace
}  // namespace zembra::bench

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  zembra::bench::ChartReplay();
  zembra::bench::OneSampleAndPollRate(seconds);
  zembra::bench::FastSampling(9600, seconds);
  zembra::bench::FastSampling(19200, seconds);
  zembra::bench::StepsAgainstTrace();
  return 0;
}
