// The whole program against a drive on a 9600 baud line: 加速度 written on
// "参数配置" as a user writes it, then on "PID调试" a 500 rpm step once and
// the same step eight times, overlaid. The single step has a sample or two
// on a rise of some 20 ms; the repeated one puts several times as many
// there and says its effective sample period in the legend.
//   ZEMBRA_STEP_WINDOW_SHOT=FILE.png saves the window as it stands at the end.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

#include "app/MainFrame.h"
#include "app/ZembraSheetView.h"
#include "drive/ParameterTable.h"
#include "params/BasicParam.h"
#include "params/ParameterForm.h"
#include "platform/Profile.h"
#include "sim/VirtualDrive.h"
#include "tests/support/EventLoopWait.h"
#include "tuning/panel/StepTestControls.h"

namespace zembra {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;
using S = StepTestControls;

sim::VirtualDrive::Options OnALine() {
  sim::VirtualDrive::Options options;
  options.wireTiming = true;
  options.baud = 9600;
  return options;
}

template <class T>
T* In(QWidget& page, int id) {
  T* w = page.findChild<T*>(QStringLiteral("idc_%1").arg(id));
  EXPECT_NE(w, nullptr) << id;
  return w;
}

// Samples between 10 % and 90 % of the way to the target.
long OnTheRise(const StepRun& run) {
  return std::count_if(run.samples.begin(), run.samples.end(), [&](const TimedValue& s) {
    return s.timeMs >= 0 && s.value > 0.1 * run.target && s.value < 0.9 * run.target;
  });
}

TEST(RepeatedStepWindow, EightRepetitionsShowTheRiseOneStepMisses) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  Profile::UseFolderForTests(folder.path());
  sim::VirtualDrive drive(OnALine());
  std::string error;
  ASSERT_TRUE(drive.Start(&error)) << error;
  drive.WithModel([](sim::DriveModel& m) { m.Motor().SetEnabled(true); });
  LinkState link;
  Profile profile;
  CMainFrame::Options options;
  options.deviceOverride = QString::fromStdString(drive.SlavePath());
  options.programFolder = folder.path();
  CMainFrame frame(link, profile, options);
  frame.resize(1600, 1000);
  frame.show();
  frame.Create();
  ASSERT_TRUE(WaitUntil([&] { return link.connected.load() && link.wait.Window() == 0; }, 20s));

  // 加速度 at its maximum, written from the parameter page.
  CBasicParam& params = frame.SheetView().ParameterPage();
  QAbstractButton* write = In<QAbstractButton>(params, CParameterForm::IDC_WRITE);
  ASSERT_TRUE(WaitUntil([&] { return write->isEnabled() && link.wait.Window() == 0; }, 20s));
  const int steepest = static_cast<int>(drive::ParameterTable::Info(drive::Field::Acceleration).range->max);
  QLineEdit* acceleration = In<QLineEdit>(params, 1005);
  acceleration->selectAll();
  QTest::keyClicks(acceleration, QString::number(steepest));
  write->click();
  ASSERT_TRUE(WaitUntil([&] { return drive.WithModel([](sim::DriveModel& m) {
                                  return m.Working().Get(sim::DriveParameter::Acceleration);
                                }) == steepest && write->isEnabled() && link.wait.Window() == 0; }, 30s));

  frame.SheetView().SetActivePage(CZembraSheetView::kMonitorPage);
  CMonitor& page = frame.SheetView().MonitorPage();
  In<QLineEdit>(page, S::IDC_STEP_SIZE)->setText(QStringLiteral("500"));
  In<QLineEdit>(page, S::IDC_STEP_RECORD)->setText(QStringLiteral("150"));
  In<QLineEdit>(page, S::IDC_STEP_PRE_SHARE)->setText(QStringLiteral("20"));
  for (const char* repetitions : {"1", "8"}) {
    In<QLineEdit>(page, S::IDC_STEP_REPEAT)->setText(QString::fromLatin1(repetitions));
    In<QAbstractButton>(page, S::IDC_STEP_START)->click();
    ASSERT_TRUE(page.Step().Active()) << In<QLabel>(page, S::IDC_STEP_TROUBLE)->text().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !page.Step().Active(); }, 30s));
    ASSERT_EQ(page.Step().Phase(), StepPhase::Done) << In<QLabel>(page, S::IDC_STEP_TROUBLE)->text().toStdString();
  }
  test::PumpFor(300ms);
  const QByteArray shot = qgetenv("ZEMBRA_STEP_WINDOW_SHOT");
  if (!shot.isEmpty()) frame.grab().save(QString::fromLocal8Bit(shot));

  ASSERT_EQ(page.Runs().Runs().size(), 2u);
  const StepRun& once = page.Runs().Runs()[0];
  const StepRun& eight = page.Runs().Runs()[1];
  EXPECT_EQ(eight.repetitions, 8);
  ASSERT_TRUE(eight.effectivePeriodMs && eight.pollPeriodMs);
  EXPECT_LE(*eight.effectivePeriodMs, *eight.pollPeriodMs / 6);
  // A 7.5 ms poll on a rise of some 20 ms: a sample or three, against
  // eight times as many less what a repetition's edges lose.
  EXPECT_LE(OnTheRise(once), 3);
  EXPECT_GE(OnTheRise(eight), 4 * std::max(OnTheRise(once), 1L));
  EXPECT_TRUE(In<QLabel>(page, S::IDC_STEP_LEGEND)->accessibleName().contains(QStringLiteral("重复8次(等效采样周期")));
  frame.close();
  drive.Stop();
}

}  // namespace
}  // namespace zembra
