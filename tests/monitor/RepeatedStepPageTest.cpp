// A repeated step on the monitoring page against the virtual drive: the
// page shows where the run stands and the wait between repetitions, sends
// each step and return once per repetition, keeps one merged run whose
// legend and figures say how often it repeated and what sample period
// that gave, and ends the whole run when one repetition is cut short.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <chrono>

#include "link/TransactionEngine.h"
#include "monitor/page/Monitor.h"
#include "platform/ControlTags.h"
#include "sim/VirtualDrive.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/RecordingPrompter.h"
#include "tuning/panel/StepTestControls.h"

namespace zembra {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;
using S = StepTestControls;

// The page over a drive that keeps a real line's timing at 19200 baud, so
// the poll rhythm is the line's, as on a real drive.
class RepeatedStepPage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(drive.Start(&error)) << error;
    ASSERT_TRUE(engine.OpenPort(QString::fromStdString(drive.SlavePath()), "19200,n,8,1"));
    ASSERT_TRUE(engine.StartReceiveThread());
    drive.WithModel([](sim::DriveModel& m) {
      m.Motor().SetEnabled(true);
      m.SetParameter(sim::DriveParameter::Acceleration, 30000);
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
  template <class T = QAbstractButton>
  T* Get(int id) {
    T* w = page.findChild<T*>(ControlIdName(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  std::size_t Count(const std::string& command) const {
    const std::vector<std::string> all = drive.ReceivedCommands();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), command));
  }

  static sim::VirtualDrive::Options WireTimed() {
    sim::VirtualDrive::Options options;
    options.wireTiming = true;
    options.baud = 19200;
    return options;
  }

  sim::VirtualDrive drive{WireTimed()};
  LinkState link;
  TransactionEngine engine{link};
  test::RecordingPrompter prompter;
  QWidget host;
  CMonitor page;

  void Setup(const char* size, const char* recordMs, const char* repetitions) {
    Get<QLineEdit>(S::IDC_STEP_SIZE)->setText(QString::fromLatin1(size));
    Get<QLineEdit>(S::IDC_STEP_RECORD)->setText(QString::fromLatin1(recordMs));
    Get<QLineEdit>(S::IDC_STEP_PRE_SHARE)->setText(QStringLiteral("20"));
    Get<QLineEdit>(S::IDC_STEP_REPEAT)->setText(QString::fromLatin1(repetitions));
  }
  QString Progress() { return Get<QLabel>(S::IDC_STEP_PROGRESS)->text(); }
};

TEST_F(RepeatedStepPage, EightRepetitionsMakeOneRunThatSaysSoAndShowTheWaitBetween) {
  Setup("500", "300", "8");
  const std::size_t from = drive.CommandCount();
  Get(S::IDC_STEP_START)->click();
  ASSERT_TRUE(page.Step().Active()) << Get<QLabel>(S::IDC_STEP_TROUBLE)->text().toStdString();
  EXPECT_TRUE(Get<QLabel>(S::IDC_STEP_PROGRESS)->isVisible());
  EXPECT_TRUE(Progress().startsWith(QStringLiteral("第 1/8 次"))) << Progress().toStdString();
  // The wait for the motor to come back is shown while it lasts.
  ASSERT_TRUE(WaitUntil([&] { return Progress().contains(QStringLiteral("等待电机回到静止")); }, 5s));
  ASSERT_TRUE(WaitUntil([&] { return Progress().startsWith(QStringLiteral("第 2/8 次")); }, 5s));
  ASSERT_TRUE(WaitUntil([&] { return !page.Step().Active(); }, 30s));
  ASSERT_EQ(page.Step().Phase(), StepPhase::Done) << Get<QLabel>(S::IDC_STEP_TROUBLE)->text().toStdString();
  EXPECT_FALSE(Get<QLabel>(S::IDC_STEP_PROGRESS)->isVisible());
  EXPECT_FALSE(page.Monitoring());
  ASSERT_TRUE(drive.WaitForCommand("V0", 2s, from));
  EXPECT_EQ(Count("V500"), 8u);
  EXPECT_TRUE(WaitUntil([&] { return Count("V0") == 8u; }, 2s));

  ASSERT_EQ(page.Runs().Runs().size(), 1u);
  const StepRun& run = page.Runs().Runs().back();
  EXPECT_EQ(run.repetitions, 8);
  ASSERT_TRUE(run.effectivePeriodMs);
  ASSERT_TRUE(run.pollPeriodMs);
  // Eight interleaved recordings sample far more densely than one (a
  // poll and its answer take about 4 ms at 19200 baud).
  EXPECT_GT(*run.pollPeriodMs, 3.0);
  EXPECT_LT(*run.effectivePeriodMs, *run.pollPeriodMs / 4);
  EXPECT_TRUE(Get<QLabel>(S::IDC_STEP_LEGEND)->accessibleName().contains(QStringLiteral("#1 重复8次(等效采样周期")));
  EXPECT_TRUE(Get<QLabel>(S::IDC_STEP_FIGURES)->text().contains(QStringLiteral("重复次数：8，等效采样周期")));
  EXPECT_TRUE(run.figures.riseTimeMs.value);
}

TEST_F(RepeatedStepPage, AStopInTheWaitBetweenRepetitionsEndsTheWholeRun) {
  Setup("500", "300", "4");
  Get(S::IDC_STEP_START)->click();
  ASSERT_TRUE(page.Step().Active());
  ASSERT_TRUE(WaitUntil([&] { return page.Step().Phase() == StepPhase::Settling; }, 5s));
  const std::size_t from = drive.CommandCount();
  Get(S::IDC_STEP_START)->click();  // "中止"
  EXPECT_EQ(page.Step().Phase(), StepPhase::Aborted);
  EXPECT_FALSE(page.Monitoring());
  EXPECT_TRUE(page.Runs().Empty());
  EXPECT_TRUE(Get<QLabel>(S::IDC_STEP_TROUBLE)->text().contains(QStringLiteral("已由用户中止")));
  EXPECT_FALSE(Get<QLabel>(S::IDC_STEP_PROGRESS)->isVisible());
  ASSERT_TRUE(drive.WaitForCommand("V0", 2s, from));
  EXPECT_EQ(Count("V500"), 1u);
}

}  // namespace
}  // namespace zembra
