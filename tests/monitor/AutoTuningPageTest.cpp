// "自动整定" on the monitoring page against the virtual drive: a whole
// tuning ends with the run before and the best run side by side and the
// drive holding its earlier gains; "应用" then writes the best gains to RAM
// only and reads them back; "中止", "急停" and leaving the page each end a
// tuning at once with the earlier gains back on the drive. What the drive
// holds is read from the drive itself.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <chrono>

#include "monitor/page/Monitor.h"
#include "monitor/page/MonitorControls.h"
#include "platform/WindowMessages.h"
#include "tests/monitor/MonitorPageOnDrive.h"
#include "tests/support/EventLoopWait.h"
#include "tuning/panel/StepTestControls.h"
#include "tuning/panel/TuningControls.h"

namespace zembra {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;
using S = StepTestControls;
using T = TuningControls;

class AutoTuningPage : public test::MonitorPageOnDrive {
 protected:
  void SetUp() override {
    test::EngineOnVirtualDrive::SetUp();
    if (HasFatalFailure()) return;
    drive.WithModel([](sim::DriveModel& m) {
      m.Motor().SetEnabled(true);
      m.SetParameter(sim::DriveParameter::Acceleration, 10000);
    });
    page.SetSpikeFactorSource([] { return SpikeFactors{3000, 10000}; });
    page.SetStepGainSource([](StepKind) { return StepGains{{200, false}, {20, false}, {0, false}, {10000, false}}; });
    OpenPage(QSize(1000, 760));
    Get<QLineEdit>(S::IDC_STEP_SIZE)->setText(QStringLiteral("500"));
    Get<QLineEdit>(S::IDC_STEP_RECORD)->setText(QStringLiteral("150"));
    Get<QLineEdit>(S::IDC_STEP_PRE_SHARE)->setText(QStringLiteral("20"));
    Get<QLineEdit>(S::IDC_STEP_REPEAT)->setText(QStringLiteral("1"));
  }
  bool Busy() { return page.TuningBusy(); }
  QString Result() { return Get<QLabel>(T::IDC_TUNE_RESULT)->text(); }
  bool SentEsa() const {
    const std::vector<std::string> lines = drive.ReceivedCommands();
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ESA", 0) == 0; });
  }
};

// From a ringing loop: 速度积分系数 200 written to the drive's RAM.
TEST_F(AutoTuningPage, ATuningShowsBeforeAndAfterAndOnlyApplyWritesTheBestGainsToRam) {
  drive.WithModel([](sim::DriveModel& m) { m.SetParameter(sim::DriveParameter::SpeedIntegral, 200); });
  sim::MotorModel::Gains ringing;
  ringing.speedIntegral = 200;
  ASSERT_EQ(drive.CurrentGains(), ringing);
  ASSERT_EQ(Get<QComboBox>(T::IDC_TUNE_AIM)->currentText(), QStringLiteral("5%"));
  Get(T::IDC_TUNE_START)->click();
  ASSERT_TRUE(Busy()) << Result().toStdString();
  EXPECT_EQ(Get(T::IDC_TUNE_START)->text(), QStringLiteral("中止"));
  ASSERT_TRUE(WaitUntil([&] { return Get<QLabel>(T::IDC_TUNE_PROGRESS)->text().startsWith(QStringLiteral("整定 3/30")); },
                        60s));
  ASSERT_TRUE(WaitUntil([&] { return !Busy(); }, 180s));

  EXPECT_EQ(drive.CurrentGains(), ringing);
  EXPECT_TRUE(Result().contains(QStringLiteral("整定前  速度比例系数=200 速度积分系数=200"))) << Result().toStdString();
  EXPECT_TRUE(Result().contains(QStringLiteral("整定后  "))) << Result().toStdString();
  EXPECT_TRUE(Result().contains(QStringLiteral("驱动器保留整定前的增益"))) << Result().toStdString();
  // The overlay holds the run before and the best run, each labelled with its gains.
  ASSERT_EQ(page.Runs().Runs().size(), 2u);
  EXPECT_DOUBLE_EQ(page.Runs().Runs().front().gains.proportional.value, 200.0);
  ASSERT_TRUE(Get(T::IDC_TUNE_APPLY)->isEnabled());
  const tuning::TuningResult& result = page.Tuning()->Tuner().Result();
  ASSERT_TRUE(result.best);
  EXPECT_TRUE(result.aimMet);
  EXPECT_DOUBLE_EQ(page.Runs().Runs().front().gains.integral.value, 200.0);
  EXPECT_DOUBLE_EQ(page.Runs().Runs().back().gains.proportional.value, result.best->first);
  EXPECT_DOUBLE_EQ(page.Runs().Runs().back().gains.integral.value, result.best->second);
  // For a look by eye: ZEMBRA_TUNING_SNAPSHOT=/tmp/tuning.png
  const QByteArray snapshot = qgetenv("ZEMBRA_TUNING_SNAPSHOT");
  if (!snapshot.isEmpty()) host.grab().save(QString::fromLocal8Bit(snapshot));

  Get(T::IDC_TUNE_APPLY)->click();
  ASSERT_TRUE(WaitUntil([&] { return Result().contains(QStringLiteral("读回一致")); }, 10s)) << Result().toStdString();
  EXPECT_DOUBLE_EQ(drive.CurrentGains().speedProportional, result.best->first);
  EXPECT_DOUBLE_EQ(drive.CurrentGains().speedIntegral, result.best->second);
  const sim::DriveSettings stored = drive.WithModel([](sim::DriveModel& m) { return m.EepromImage(); });
  // Nothing stored: the drive's EEPROM keeps the factory gains.
  EXPECT_EQ(stored.Get(sim::DriveParameter::SpeedProportional), 200);
  EXPECT_EQ(stored.Get(sim::DriveParameter::SpeedIntegral), 20);
  EXPECT_FALSE(SentEsa());
  EXPECT_FALSE(Get(T::IDC_TUNE_APPLY)->isEnabled());
}

TEST_F(AutoTuningPage, StopEmergencyStopAndLeavingThePageEachGiveTheEarlierGainsBackAtOnce) {
  const sim::MotorModel::Gains factory;
  const struct {
    const char* name;
    std::function<void()> end;
  } enders[] = {
      {"中止", [&] { Get(T::IDC_TUNE_START)->click(); }},
      {"急停", [&] { Get(MonitorControls::IDC_ESTOP)->click(); }},
      {"leaving the page", [&] { ASSERT_TRUE(PostMessage(page.Handle(), WM_PAGE_LEAVING)); }},
  };
  for (const auto& e : enders) {
    SCOPED_TRACE(e.name);
    drive.WithModel([](sim::DriveModel& m) { m.Motor().SetEmergencyStop(false); });
    Get(T::IDC_TUNE_START)->click();
    ASSERT_TRUE(Busy()) << Result().toStdString();
    // Once a candidate is on the drive.
    ASSERT_TRUE(WaitUntil([&] { return drive.CurrentGains() != factory; }, 60s));
    e.end();
    ASSERT_TRUE(WaitUntil([&] { return !Busy(); }, 10s));
    EXPECT_EQ(drive.CurrentGains(), factory);
    EXPECT_FALSE(Get(T::IDC_TUNE_APPLY)->isEnabled());
    EXPECT_TRUE(Result().contains(QStringLiteral("驱动器保留整定前的增益"))) << Result().toStdString();
  }
  EXPECT_FALSE(SentEsa());
}

}  // namespace
}  // namespace zembra
