// The monitoring page keeps its settings between sessions in the program's
// settings file: what is polled, fast sampling, the spans the user set and
// the step test's settings come back in a new page as they were left; a
// page not asked to remember writes nothing; and a value the page could
// not use, found in the file, is read as the default without costing the
// values beside it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "monitor/chart/LineChartCtrl.h"
#include "monitor/core/MonitorProfile.h"
#include "monitor/page/Monitor.h"
#include "platform/ControlTags.h"
#include "platform/Profile.h"
#include "tuning/StepSetupProfile.h"
#include "tuning/panel/StepTestControls.h"

namespace zembra {
namespace {

using C = MonitorControls;
using S = StepTestControls;

class SettingsMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    Profile::UseFolderForTests(folder.path());
  }

  // A page as the program makes one, shown in a window of its own.
  std::unique_ptr<CMonitor> OpenPage(bool remember) {
    auto page = std::make_unique<CMonitor>();
    if (remember) page->RememberSettings();
    EXPECT_TRUE(page->Create(&host));
    page->setGeometry(0, 0, 1000, 640);
    host.resize(1000, 640);
    page->show();
    host.show();
    return page;
  }

  template <class T = QAbstractButton>
  static T* Get(CMonitor& page, int id) {
    T* w = page.findChild<T*>(ControlIdName(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  static void Enter(CMonitor& page, int id, const QString& text) {
    auto* edit = Get<QLineEdit>(page, id);
    edit->setText(text);
    emit edit->editingFinished();
  }

  QTemporaryDir folder;
  QWidget host;
};

TEST_F(SettingsMemory, ANewPageComesBackAsTheLastOneWasLeft) {
  {
    std::unique_ptr<CMonitor> page = OpenPage(true);
    Get(*page, C::IDC_CONTENT_POSITION)->click();
    Get(*page, C::IDC_FAST_SAMPLING)->click();
    Get(*page, S::IDC_STEP_MOVE)->click();
    Enter(*page, S::IDC_STEP_SIZE, QStringLiteral("-2500"));
    Enter(*page, S::IDC_STEP_RECORD, QStringLiteral("800"));
    Enter(*page, S::IDC_STEP_PRE_SHARE, QStringLiteral("35"));
    Enter(*page, S::IDC_STEP_REPEAT, QStringLiteral("8"));
    Enter(*page, S::IDC_STEP_RECORD, QStringLiteral("8x"));  // not a number: the last good one stays
    Get<QLineEdit>(*page, C::IDC_Y_SPAN)->setText(QStringLiteral("500"));
    Get(*page, C::IDC_SET_Y_SPAN)->click();
    Get<QLineEdit>(*page, C::IDC_X_SPAN)->setText(QStringLiteral("4000"));
    Get(*page, C::IDC_SET_X_SPAN)->click();
  }
  std::unique_ptr<CMonitor> page = OpenPage(true);
  EXPECT_TRUE(Get<QRadioButton>(*page, C::IDC_CONTENT_POSITION)->isChecked());
  EXPECT_TRUE(Get<QCheckBox>(*page, C::IDC_FAST_SAMPLING)->isChecked());
  EXPECT_TRUE(Get<QRadioButton>(*page, S::IDC_STEP_MOVE)->isChecked());
  EXPECT_EQ(Get<QLineEdit>(*page, S::IDC_STEP_SIZE)->text(), QStringLiteral("-2500"));
  EXPECT_EQ(Get<QLineEdit>(*page, S::IDC_STEP_RECORD)->text(), QStringLiteral("800"));
  EXPECT_EQ(Get<QLineEdit>(*page, S::IDC_STEP_PRE_SHARE)->text(), QStringLiteral("35"));
  EXPECT_EQ(Get<QLineEdit>(*page, S::IDC_STEP_REPEAT)->text(), QStringLiteral("8"));
  EXPECT_EQ(Get<QLineEdit>(*page, C::IDC_Y_SPAN)->text(), QStringLiteral("500"));
  EXPECT_EQ(Get<QLineEdit>(*page, C::IDC_X_SPAN)->text(), QStringLiteral("4000"));
  // The spans the user set shape the view, as they did when set.
  EXPECT_NEAR(page->Chart().Scale().y.span, 500.0, 1e-9);
  EXPECT_NEAR(page->Chart().Scale().x.span, 4000.0, 1e-9);
  EXPECT_EQ(page->Settings().content, MonitorContent::Position);
}

TEST_F(SettingsMemory, APageNotAskedToRememberReadsAndWritesNothing) {
  {
    Profile profile;
    MonitorProfile::SaveContent(profile, MonitorContent::Current);
    MonitorProfile::SaveSpans(profile, 300, 3000);
  }
  std::unique_ptr<CMonitor> page = OpenPage(false);
  EXPECT_TRUE(Get<QRadioButton>(*page, C::IDC_CONTENT_SPEED)->isChecked());
  EXPECT_NEAR(page->Chart().Scale().x.span, 20000.0, 1e-9);
  Get(*page, C::IDC_FAST_SAMPLING)->click();
  Enter(*page, S::IDC_STEP_SIZE, QStringLiteral("777"));
  const QSettings file(QStringLiteral("DIRER"), QStringLiteral("Zembra"));
  EXPECT_FALSE(file.contains(QStringLiteral("QnZembra/MonitorFastSampling")));
  EXPECT_FALSE(file.contains(QStringLiteral("QnZembra/StepSize")));
  // And without spans ever set, the view opens as it always did.
  page.reset();
  { QSettings(QStringLiteral("DIRER"), QStringLiteral("Zembra")).remove(QStringLiteral("QnZembra")); }
  page = OpenPage(true);
  EXPECT_NEAR(page->Chart().Scale().x.span, 20000.0, 1e-9);
  EXPECT_NEAR(page->Chart().Scale().y.span, 2000.0, 1e-9);
}

TEST_F(SettingsMemory, AValueThePageCannotUseIsReadAsTheDefaultAndSparesTheOthers) {
  struct Case {
    const char* key;
    int value;
  } cases[] = {
      {"StepKind", 7},         {"StepKind", -1},        {"StepSize", 0},          {"StepSize", INT32_MIN},
      {"StepRecordMs", 99},    {"StepRecordMs", 60001}, {"StepRecordMs", -5},     {"StepPreShare", 91},
      {"StepPreShare", -1},    {"StepRepetitions", 0},  {"StepRepetitions", 17},  {"MonitorContent", 4},   {"MonitorContent", -1},   {"MonitorYSpan", 19},
      {"MonitorYSpan", -200},  {"MonitorXSpan", 99},
  };
  const StepTestSetup stepDefaults;
  const MonitorSettings monitorDefaults;
  for (const Case& c : cases) {
    QSettings(QStringLiteral("DIRER"), QStringLiteral("Zembra")).remove(QStringLiteral("QnZembra"));
    Profile profile;
    // Good values beside the bad one.
    StepSetupProfile::Save(profile, {StepKind::RelativeMove, 1234, 700, 30, 6});
    MonitorProfile::SaveContent(profile, MonitorContent::Current);
    MonitorProfile::SaveSpans(profile, 400, 5000);
    profile.WriteInt(QString::fromLatin1(c.key), c.value);

    const StepTestSetup step = StepSetupProfile::Load(profile);
    MonitorSettings monitor;
    MonitorProfile::Load(profile, monitor);
    const std::string key = c.key;
    EXPECT_EQ(step.kind, key == "StepKind" ? stepDefaults.kind : StepKind::RelativeMove) << c.key << c.value;
    EXPECT_EQ(step.size, key == "StepSize" ? stepDefaults.size : 1234) << c.key << c.value;
    EXPECT_EQ(step.recordMs, key == "StepRecordMs" ? stepDefaults.recordMs : 700u) << c.key << c.value;
    EXPECT_EQ(step.preSharePercent, key == "StepPreShare" ? stepDefaults.preSharePercent : 30u) << c.key << c.value;
    EXPECT_EQ(step.repetitions, key == "StepRepetitions" ? stepDefaults.repetitions : 6u) << c.key << c.value;
    EXPECT_EQ(monitor.content, key == "MonitorContent" ? monitorDefaults.content : MonitorContent::Current) << c.key;
    EXPECT_EQ(monitor.ySpan, key == "MonitorYSpan" ? monitorDefaults.ySpan : 400u) << c.key << c.value;
    EXPECT_EQ(monitor.xSpan, key == "MonitorXSpan" ? monitorDefaults.xSpan : 5000u) << c.key << c.value;
    EXPECT_FALSE(StepTest::SetupFault(step)) << c.key << c.value;
  }
}

}  // namespace
}  // namespace zembra
