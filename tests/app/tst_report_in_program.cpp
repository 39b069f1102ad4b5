// "生成报告…" in the running program against the virtual drive: after a
// read, a change written with "写入后校验", an EEPROM save and two step tests
// (the second repeated), the report (through the menu and the page's button
// alike) holds what the drive holds, the write's verification and save, the
// runs with their repetitions and the status strip's drive; against the scheme last saved it marks what differs; and
// it is refused while a read runs, for an unreadable scheme, and when the
// save is cancelled.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

#include "app/MainFrame.h"
#include "app/ZembraSheetView.h"
#include "monitor/page/Monitor.h"
#include "params/ParameterForm.h"
#include "params/ReportDialog.h"
#include "platform/Profile.h"
#include "report/Fingerprint.h"
#include "report/ReportJson.h"
#include "sim/VirtualDrive.h"
#include "statuspanel/StatusPanel.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/RecordingPrompter.h"
#include "tuning/StepRunHistory.h"
#include "tuning/panel/StepTestControls.h"

namespace zembra {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;
using Kind = ParameterOperations::Kind;

// Each test gets a fresh virtual drive and a main frame linked to the drive's slave line. The
// frame runs against a profile in the test's own temporary folder. The tests drive the real pages
// and read back the JSON that each report writes beside its PDF.
class ReportInProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    Profile::UseFolderForTests(folder.path());
    std::string error;
    ASSERT_TRUE(drive.Start(&error)) << error;
    // Motor and acceleration are set in the model before the frame connects, so the program's
    // first read already finds them.
    drive.WithModel([](sim::DriveModel& m) {
      m.Motor().SetEnabled(true);
      m.SetParameter(sim::DriveParameter::Acceleration, 10000);
    });
    CMainFrame::Options options;
    options.deviceOverride = QString::fromStdString(drive.SlavePath());
    options.programFolder = folder.path();
    frame = std::make_unique<CMainFrame>(link, profile, options);
    // Anything but Running would leave the rest of the fixture working against a program that
    // never connected.
    ASSERT_EQ(frame->Create(), CMainFrame::CreateResult::Running);
    Page().SetPauses(5ms, 20ms);
    // The tests start only after the whole first read has finished (all 39 parameters) and no
    // operation is left running. On a timeout the failure message prints the page's result line,
    // which tells how far the read got.
    ASSERT_TRUE(WaitUntil([&] { return link.connected.load() && Idle() && Result().startsWith(QStringLiteral("参数读取完成：39/39")); }, 15s))
        << Result().toStdString();
  }
  // The frame is destroyed before the drive stops, so the program ends while the line it holds
  // still exists.
  void TearDown() override {
    frame.reset();
    drive.Stop();
  }

  CBasicParam& Page() { return frame->SheetView().ParameterPage(); }
  // Controls are found by their object name "idc_<id>". A missing one adds a non-fatal failure
  // naming the id, and the null is still returned, so callers that dereference it end the test
  // there.
  template <class T = QWidget>
  T* Control(QWidget* in, int id) {
    T* control = in->findChild<T*>(QStringLiteral("idc_%1").arg(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  // Selecting everything first makes the keystrokes replace the field rather than append to it.
  // Going through key events makes the page react as it would to a user typing.
  void Type(int id, const QString& text) {
    auto* edit = Control<QLineEdit>(&Page(), id);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  QString Result() { return Page().Form()->ResultText()->text(); }
  // This returns false when some operation is still running at the deadline. It does not stop that
  // operation.
  bool Idle(std::chrono::milliseconds deadline = 15s) {
    return WaitUntil([&] { return Page().RunningOperation() == Kind::None; }, deadline);
  }
  // This is null while no report dialog is open; the refusal checks below rely on that.
  CReportDialog* Dialog() { return Page().findChild<CReportDialog*>(); }

  // The report dialog's "生成…" with the file the save dialog answers.
  QJsonObject Generate(const QString& name) {
    const QString pdf = folder.filePath(name);
    prompter.fileAnswer = pdf;
    CReportDialog* dialog = Dialog();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return {};
    Control<QPushButton>(dialog, CReportDialog::IDC_REPORT_CREATE)->click();
    QFile json(folder.filePath(QString(name).replace(QStringLiteral(".pdf"), QStringLiteral(".json"))));
    if (!json.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(json.readAll()).object();
  }
  // Entries are matched by their displayed name, and the first match wins. An empty object means
  // the report has no such parameter, which makes the value checks fail rather than crash.
  static QJsonObject Parameter(const QJsonObject& report, const QString& name) {
    for (const QJsonValue& p : report.value("parameters").toArray())
      if (p.toObject().value("name").toString() == name) return p.toObject();
    return {};
  }

  QTemporaryDir folder;
  LinkState link;
  Profile profile;
  // File dialogs get fileAnswer as their answer; when fileAnswer is reset, the dialog is
  // cancelled. Prompts and file-dialog captions are recorded for the tests to read back.
  test::RecordingPrompter prompter;
  sim::VirtualDrive drive;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(ReportInProgram, AfterAVerifiedWriteAnEepromSaveAndStepTestsTheReportSaysWhatTheDriveHolds) {
  // 1036 is the 最高速度 edit, as the MaxSpeed checks further down bear out.
  Type(1036, QStringLiteral("2500"));
  Control<QCheckBox>(&Page(), CParameterForm::IDC_VERIFY_AFTER_WRITE)->setChecked(true);
  Control<QPushButton>(&Page(), CParameterForm::IDC_WRITE)->click();
  // Waiting for "校验" in the result means the verification pass has finished, not only the write.
  ASSERT_TRUE(WaitUntil([&] { return Result().contains(QStringLiteral("校验")) && Page().RunningOperation() == Kind::None; }, 20s));
  Control<QPushButton>(&Page(), CParameterForm::IDC_EEPROM)->click();
  ASSERT_TRUE(Idle());
  // Without storedInEeprom the report could not show the save, so a failed save stops the test
  // here.
  ASSERT_TRUE(Page().LastWrite() && Page().LastWrite()->storedInEeprom) << Result().toStdString();

  CMonitor& monitor = frame->SheetView().MonitorPage();
  // Page 1 is the monitor page holding the step controls; page 0, set further down, is the
  // parameter page again.
  frame->SheetView().SetActivePage(1);
  Control<QLineEdit>(&monitor, StepTestControls::IDC_STEP_RECORD)->setText(QStringLiteral("400"));
  Control<QPushButton>(&monitor, StepTestControls::IDC_STEP_START)->click();
  ASSERT_TRUE(WaitUntil([&] { return monitor.Runs().Runs().size() == 1 && !monitor.Step().Active(); }, 10s))
      << Control<QLabel>(&monitor, StepTestControls::IDC_STEP_TROUBLE)->text().toStdString();
  // A second run, repeated to sample finer than the line's poll period.
  Control<QLineEdit>(&monitor, StepTestControls::IDC_STEP_REPEAT)->setText(QStringLiteral("3"));
  Control<QPushButton>(&monitor, StepTestControls::IDC_STEP_START)->click();
  ASSERT_TRUE(WaitUntil([&] { return monitor.Runs().Runs().size() == 2 && !monitor.Step().Active(); }, 30s))
      << Control<QLabel>(&monitor, StepTestControls::IDC_STEP_TROUBLE)->text().toStdString();
  // This takes a copy of the run, so the label and sample checks compare against this run as it
  // stood.
  const StepRun repeated = monitor.Runs().Runs().back();
  ASSERT_EQ(repeated.repetitions, 3);
  frame->SheetView().SetActivePage(0);
  ASSERT_TRUE(Idle());
  // A read after the write: the drive now answers one read with "ERR".
  drive.SetErrorFor("GLQ", true);
  Control<QPushButton>(&Page(), CParameterForm::IDC_READ)->click();
  ASSERT_TRUE(Idle());

  frame->findChild<QAction*>(QStringLiteral("idc_%1").arg(CMainFrame::ID_MAKE_REPORT))->trigger();
  ASSERT_NE(Dialog(), nullptr);
  // No scheme has been saved in this test, so there is nothing to compare against and the dialog
  // starts with no reference.
  EXPECT_TRUE(Control<QRadioButton>(Dialog(), CReportDialog::IDC_REPORT_NO_REFERENCE)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(Dialog(), CReportDialog::IDC_REPORT_LAST_SCHEME)->isEnabled());
  const QJsonObject report = Generate(QStringLiteral("交付.pdf"));
  ASSERT_FALSE(report.isEmpty()) << Result().toStdString();
  EXPECT_TRUE(Result().contains(QStringLiteral("交付.pdf"))) << Result().toStdString();

  // What the drive holds, read from the drive: the report's fingerprint.
  const report::ReportReading reading = report::ReportJson::Read(QJsonDocument(report).toJson());
  ASSERT_TRUE(reading.report) << reading.problem.toStdString();
  EXPECT_EQ(reading.report->values.Int(drive::Field::MaxSpeed), 2500);
  drive.WithModel([](sim::DriveModel& m) { EXPECT_EQ(m.Parameter(sim::DriveParameter::MaxSpeed), 2500); });
  // The report's fingerprint must equal one computed from the values the page holds after the
  // read.
  EXPECT_EQ(report::Fingerprint::Of(Page().Held().Values()), reading.report->fingerprint);
  const QJsonObject maxSpeed = Parameter(report, QStringLiteral("最高速度"));
  EXPECT_EQ(maxSpeed.value("value").toString(), QStringLiteral("2500"));
  EXPECT_EQ(maxSpeed.value("source").toString(), QStringLiteral("read"));
  const QJsonObject inductance = Parameter(report, QStringLiteral("交轴电感"));
  EXPECT_EQ(inductance.value("value").toString(), QStringLiteral("ERR"));
  EXPECT_TRUE(inductance.value("err").toBool());
  for (const QJsonValue& p : report.value("parameters").toArray())
    EXPECT_EQ(p.toObject().value("source").toString(), QStringLiteral("read")) << p.toObject().value("name").toString().toStdString();

  const QJsonObject write = report.value("lastWrite").toObject();
  EXPECT_EQ(write.value("verification").toObject().value("outcome").toString(), QStringLiteral("passed"));
  EXPECT_TRUE(write.value("whole").toBool());
  EXPECT_EQ(write.value("commandsSent").toInt(), write.value("commandsTotal").toInt());
  // Only the type is checked here, not the content of the string.
  EXPECT_TRUE(write.value("storedInEeprom").isString());
  const QJsonArray runs = report.value("runs").toArray();
  ASSERT_EQ(runs.size(), 2);
  EXPECT_EQ(runs[0].toObject().value("kind").toString(), QStringLiteral("速度阶跃"));
  EXPECT_GT(runs[0].toObject().value("curve").toArray().size(), 20);
  EXPECT_EQ(runs[0].toObject().value("repetitions").toInt(), 1);
  const QJsonObject second = runs[1].toObject();
  EXPECT_EQ(second.value("repetitions").toInt(), 3);
  EXPECT_EQ(second.value("label").toString(), StepRunHistory::Label(repeated));
  // The JSON carries effectivePeriodMs exactly when the run has one. A repeated run's effective
  // period must also lie below its poll period.
  EXPECT_EQ(second.value("effectivePeriodMs").isDouble(), repeated.effectivePeriodMs.has_value());
  if (repeated.effectivePeriodMs && repeated.pollPeriodMs) {
    EXPECT_LT(second.value("effectivePeriodMs").toDouble(), second.value("pollPeriodMs").toDouble());
  }
  // Every sample of the repeated run goes into the report's curve, with none thinned out.
  EXPECT_EQ(static_cast<std::size_t>(second.value("curve").toArray().size()), repeated.samples.size());
  const QJsonObject driveSection = report.value("drive").toObject();
  EXPECT_EQ(driveSection.value("model").toString(), frame->StatusPanel().Model().ModelText());
  EXPECT_EQ(report.value("connection").toObject().value("port").toString(), QString::fromStdString(drive.SlavePath()));
  EXPECT_EQ(report.value("connection").toObject().value("baud").toInt(), frame->Engine().Baud());

  // pdftotext must be installed for this part; the "-" argument sends its text to standard output,
  // where it is read.
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), folder.filePath(QStringLiteral("交付.pdf")), QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString pdfText = QString::fromUtf8(text.readAllStandardOutput());
  // The PDF's text must hold the speed-step heading with its count of two, and the repetition text
  // of the repeated run.
  EXPECT_TRUE(pdfText.contains(QStringLiteral("速度阶跃（2 次）")));
  EXPECT_TRUE(pdfText.contains(StepRunHistory::RepetitionText(repeated))) << StepRunHistory::RepetitionText(repeated).toStdString();
  EXPECT_TRUE(pdfText.contains(QStringLiteral("通过：")));
  EXPECT_TRUE(pdfText.contains(QString::fromStdString(reading.report->fingerprint)));
}

TEST_F(ReportInProgram, AgainstTheSchemeLastSavedTheReportMarksWhatTheUserChangedSince) {
  const QString scheme = folder.filePath(QStringLiteral("调试前.qnd"));
  prompter.fileAnswer = scheme;
  // Saving a scheme makes it the page's last scheme. That is what enables and preselects "last
  // scheme" in the report dialog.
  Control<QPushButton>(&Page(), CParameterForm::IDC_SAVE_SCHEME)->click();
  ASSERT_EQ(Page().LastScheme(), scheme);
  // This value is typed but not written, so the report marks it "unwritten" and counts it as the
  // single difference from the saved scheme.
  Type(1036, QStringLiteral("1750"));

  Control<QPushButton>(&Page(), CParameterForm::IDC_REPORT)->click();
  ASSERT_NE(Dialog(), nullptr);
  auto* last = Control<QRadioButton>(Dialog(), CReportDialog::IDC_REPORT_LAST_SCHEME);
  EXPECT_TRUE(last->isEnabled());
  EXPECT_TRUE(last->isChecked());
  EXPECT_TRUE(last->text().contains(QStringLiteral("调试前.qnd")));
  const QJsonObject report = Generate(QStringLiteral("对照.pdf"));
  ASSERT_FALSE(report.isEmpty());
  EXPECT_EQ(report.value("reference").toObject().value("file").toString(), scheme);
  EXPECT_EQ(report.value("reference").toObject().value("differences").toInt(), 1);
  const QJsonObject maxSpeed = Parameter(report, QStringLiteral("最高速度"));
  EXPECT_EQ(maxSpeed.value("value").toString(), QStringLiteral("1750"));
  EXPECT_EQ(maxSpeed.value("source").toString(), QStringLiteral("unwritten"));
  EXPECT_TRUE(maxSpeed.value("reference").toObject().value("differs").toBool());
  // No write has happened in this test, so lastWrite is null.
  EXPECT_TRUE(report.value("lastWrite").isNull());
  // What was only typed is what the report says the page showed, not what
  // the drive holds: its fingerprint is the page's.
  drive::ParameterSet shown = Page().Held().Values();
  shown.Set(drive::Field::MaxSpeed, 1750);
  EXPECT_EQ(report.value("fingerprint").toObject().value("value").toString().toStdString(), report::Fingerprint::Of(shown));

  // Another file, picked in the dialog.
  Control<QPushButton>(&Page(), CParameterForm::IDC_REPORT)->click();
  ASSERT_NE(Dialog(), nullptr);
  auto* create = Control<QPushButton>(Dialog(), CReportDialog::IDC_REPORT_CREATE);
  Control<QRadioButton>(Dialog(), CReportDialog::IDC_REPORT_OTHER_SCHEME)->setChecked(true);
  EXPECT_FALSE(create->isEnabled());  // "其他方案文件" without a file would mean none
  prompter.fileAnswer = scheme;
  // The chooser takes the prompter's answer and fills the path edit. That is what enables "生成…"
  // again.
  Control<QPushButton>(Dialog(), CReportDialog::IDC_REPORT_CHOOSE_SCHEME)->click();
  EXPECT_EQ(Control<QLineEdit>(Dialog(), CReportDialog::IDC_REPORT_SCHEME_PATH)->text(), scheme);
  EXPECT_TRUE(create->isEnabled());
  // The same scheme is picked through the other route and must give the same single difference.
  EXPECT_EQ(Generate(QStringLiteral("再对照.pdf")).value("reference").toObject().value("differences").toInt(), 1);
}

TEST_F(ReportInProgram, NoReportWhileAReadRunsFromAnUnreadableSchemeOrWhenTheSaveIsCancelled) {
  // A read is started and the report is asked for at once. The page must refuse it with a single
  // "正在获取参数" prompt and open no dialog.
  Control<QPushButton>(&Page(), CParameterForm::IDC_READ)->click();
  ASSERT_NE(Page().RunningOperation(), Kind::None);
  Control<QPushButton>(&Page(), CParameterForm::IDC_REPORT)->click();
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(prompter.CountOf(QStringLiteral("正在获取参数")), 1);
  ASSERT_TRUE(Idle());

  Control<QPushButton>(&Page(), CParameterForm::IDC_REPORT)->click();
  ASSERT_NE(Dialog(), nullptr);
  Control<QRadioButton>(Dialog(), CReportDialog::IDC_REPORT_OTHER_SCHEME)->setChecked(true);
  // This file does not exist, so creating the report must end in a "无法读取" prompt. The last file
  // dialog stays the chooser's, which shows that no save dialog came.
  prompter.fileAnswer = folder.filePath(QStringLiteral("没有这个文件.qnd"));
  Control<QPushButton>(Dialog(), CReportDialog::IDC_REPORT_CHOOSE_SCHEME)->click();
  const std::size_t prompts = prompter.prompts.size();
  Control<QPushButton>(Dialog(), CReportDialog::IDC_REPORT_CREATE)->click();
  ASSERT_GT(prompter.prompts.size(), prompts);
  EXPECT_TRUE(prompter.prompts.back().text.contains(QStringLiteral("无法读取"))) << prompter.prompts.back().text.toStdString();
  EXPECT_EQ(prompter.fileDialogs.back().caption, QStringLiteral("选择参照方案"));  // no save dialog came

  Control<QPushButton>(&Page(), CParameterForm::IDC_REPORT)->click();
  // With no answer, the save dialog is cancelled. The last dialog must be the save dialog, and the
  // folder must hold neither a PDF nor a JSON.
  prompter.fileAnswer.reset();
  Control<QPushButton>(Dialog(), CReportDialog::IDC_REPORT_CREATE)->click();
  EXPECT_EQ(prompter.fileDialogs.back().caption, QStringLiteral("生成报告"));
  EXPECT_EQ(prompter.fileDialogs.back().defaultSuffix, QStringLiteral("pdf"));
  EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.json")}).isEmpty());
}

}  // namespace
}  // namespace zembra
