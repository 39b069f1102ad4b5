// Repeated steps held against the drive's own record. The monitoring page
// runs a 500 rpm step (加速度 at its maximum, so the loop and not the ramp
// shapes the rise) against a virtual drive that keeps a real line's timing
// and traces every millisecond of its motor; each merged sample is read
// against the trace at the instant the program dated it, from the moment
// the drive itself acted on that repetition's step. Eight repetitions
// sample six times finer than the polls and lie on the drive's
// measurement; one repetition is dated as truly, only more coarsely. Every
// plant's figures against the trace are held on a line of exact timing
// (tst_step_repetitions) and measured in the running program by
// scripts/bench.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "drive/ParameterTable.h"
#include "link/TransactionEngine.h"
#include "monitor/page/Monitor.h"
#include "platform/ControlTags.h"
#include "sim/TraceAt.h"
#include "sim/VirtualDrive.h"
#include "tests/support/EventLoopWait.h"
#include "tuning/StepTruth.h"
#include "tuning/panel/StepTestControls.h"

namespace zembra {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;
using S = StepTestControls;

constexpr double kStepRpm = 500.0;
// A sample lies on the moving response where the trace changes by at
// least this much a millisecond, read over kSlopeSpanMs around it.
constexpr double kMovingRpmPerMs = 2.0;
constexpr double kSlopeSpanMs = 0.5;

struct Case {
  int baud;
  double inertia;
  int recordMs;  // long enough for the plant to settle in the first four fifths after the step
  int repetitions;
};

std::string Name(const ::testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  return std::to_string(c.baud) + "Baud_Inertia" + std::to_string(static_cast<int>(c.inertia * 10)) + "Tenths_" +
         std::to_string(c.repetitions) + "Repetitions";
}

class StepTruthPage : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(drive.Start(&error)) << error;
    ASSERT_TRUE(engine.OpenPort(QString::fromStdString(drive.SlavePath()),
                                std::to_string(GetParam().baud) + ",n,8,1"));
    ASSERT_TRUE(engine.StartReceiveThread());
    const int steepest = static_cast<int>(drive::ParameterTable::Info(drive::Field::Acceleration).range->max);
    drive.WithModel([steepest](sim::DriveModel& m) {
      m.Motor().SetEnabled(true);
      m.SetParameter(sim::DriveParameter::Acceleration, steepest);
    });
    link.connected.store(true);
    page.SetSpikeFactorSource([] { return SpikeFactors{3000, 10000}; });
    page.AttachLink(engine);
    host.resize(1000, 700);
    ASSERT_TRUE(page.Create(&host));
    page.setGeometry(0, 0, 1000, 700);
    page.show();
    host.show();
  }
  void TearDown() override {
    page.DetachLink();
    engine.StopReceiveThread();
    drive.Stop();
  }

  static sim::VirtualDrive::Options Options() {
    sim::VirtualDrive::Options options;
    options.wireTiming = true;
    options.baud = GetParam().baud;
    options.plant.inertia = GetParam().inertia;
    options.keepTrace = true;
    return options;
  }

  void Edit(int id, const QString& text) {
    auto* edit = page.findChild<QLineEdit*>(ControlIdName(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
  }
  void Click(int id) {
    auto* button = page.findChild<QAbstractButton*>(ControlIdName(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  QString Trouble() { return page.findChild<QLabel*>(ControlIdName(S::IDC_STEP_TROUBLE))->text(); }

  // When the drive acted on each step, in the trace's time base.
  std::vector<double> StepMoments() const {
    const std::vector<std::string> commands = drive.ReceivedCommands();
    const std::vector<double> moments = drive.CommandMoments();
    std::vector<double> steps;
    for (std::size_t i = 0; i < commands.size(); ++i)
      if (commands[i] == "V500") steps.push_back(moments[i]);
    return steps;
  }

  sim::VirtualDrive drive{Options()};
  LinkState link;
  TransactionEngine engine{link};
  QWidget host;
  CMonitor page;
};

TEST_P(StepTruthPage, TheMergedCurveIsTheDrivesOwnMeasurement) {
  const Case c = GetParam();
  Edit(S::IDC_STEP_SIZE, QString::number(kStepRpm));
  Edit(S::IDC_STEP_RECORD, QString::number(c.recordMs));
  Edit(S::IDC_STEP_PRE_SHARE, QStringLiteral("20"));
  Edit(S::IDC_STEP_REPEAT, QString::number(c.repetitions));
  Click(S::IDC_STEP_START);
  ASSERT_TRUE(page.Step().Active()) << Trouble().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !page.Step().Active(); }, 90s));
  ASSERT_EQ(page.Step().Phase(), StepPhase::Done) << Trouble().toStdString();
  ASSERT_EQ(page.Runs().Runs().size(), 1u);
  const StepRun& run = page.Runs().Runs().back();
  ASSERT_EQ(run.repetitions, c.repetitions);
  ASSERT_EQ(run.repetitionOf.size(), run.samples.size());

  const std::vector<double> steps = StepMoments();
  ASSERT_EQ(steps.size(), static_cast<std::size_t>(c.repetitions));
  const std::vector<sim::TraceRow> trace = drive.Trace();
  const auto measured = [&](int repetition, double msFromStep) -> std::optional<double> {
    const std::optional<sim::TraceRow> row = sim::TraceAt(trace, steps[static_cast<std::size_t>(repetition)] + msFromStep);
    return row ? std::optional(row->measuredRpm) : std::nullopt;
  };
  const StepTruth truth = StepTruthCheck::Compare(run, measured);
  EXPECT_EQ(truth.samples, run.samples.size());

  // Where the speed moves, a sample dated a fraction of a millisecond off
  // lies rpm off the trace. On a busy machine the pty hands some polls to
  // the drive late (measured here: a third of a millisecond at the median,
  // several at times, whatever the drive thread's priority), and the drive
  // reads those later than any line would; the median over the moving
  // samples is the program's own dating. A single step has too few there.
  if (c.repetitions > 1) {
    std::vector<double> moving;
    for (std::size_t i = 0; i < run.samples.size(); ++i) {
      const TimedValue& s = run.samples[i];
      const std::optional<double> there = measured(run.repetitionOf[i], s.timeMs);
      const std::optional<double> before = measured(run.repetitionOf[i], s.timeMs - kSlopeSpanMs / 2);
      const std::optional<double> after = measured(run.repetitionOf[i], s.timeMs + kSlopeSpanMs / 2);
      if (!there || !before || !after || std::abs(*after - *before) < kMovingRpmPerMs * kSlopeSpanMs) continue;
      moving.push_back(std::abs(s.value - *there));
    }
    // At least one a repetition, or the repetitions did not fall between
    // each other on the rise.
    ASSERT_GE(moving.size(), static_cast<std::size_t>(c.repetitions)) << "samples where the speed moves";
    std::nth_element(moving.begin(), moving.begin() + static_cast<long>(moving.size() / 2), moving.end());
    EXPECT_LE(moving[moving.size() / 2], 0.02 * kStepRpm) << moving.size() << " moving samples";
  }

  ASSERT_TRUE(run.pollPeriodMs && run.effectivePeriodMs);
  if (c.repetitions == 1) {
    EXPECT_NEAR(*run.effectivePeriodMs, *run.pollPeriodMs, 0.1 * *run.pollPeriodMs);
  } else {
    EXPECT_LE(*run.effectivePeriodMs, *run.pollPeriodMs / 6.0);
  }
}

// Each plant recorded long enough to settle (×10 settles in about a
// second); one single step shows the dating holds without repetitions.
// The ×0.3 plant rises in 5.5 ms: its few moving samples are as far off
// as the pty is late, and it is held on the line of exact timing alone.
INSTANTIATE_TEST_SUITE_P(Plants, StepTruthPage,
                         ::testing::Values(Case{9600, 1, 500, 8},
                                           Case{19200, 1, 500, 8},
                                           Case{9600, 10, 1600, 8},
                                           Case{19200, 10, 1600, 8},
                                           Case{19200, 1, 500, 1}),
                         Name);

}  // namespace
}  // namespace zembra
