/*
 * Runs the parameter page. m_held holds the values, a CParameterForm shows them, and a
 * ParameterOperations made by AttachLink runs reads, writes, EEPROM saves, factory resets and
 * phase initialisation. Values leave the controls only through TakeControls or ShownValues, and
 * m_markers records for each field whether it was edited, read, written, out of range or stored.
 * Operation callbacks report back step by step to show progress, fold replies into m_held and
 * judge a write, which may be followed by a read-back verification. Until OnInitDialog builds the
 * form, the methods that check m_form skip their display work.
 */
#include "params/BasicParam.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "drive/PageStart.h"
#include "drive/ParameterTable.h"
#include "drive/ParameterValidation.h"
#include "drive/ReadStepFold.h"
#include "drive/WriteVerification.h"
#include "drive/ParameterComparison.h"
#include "params/CompareDialog.h"
#include "params/HelpDialog.h"
#include "params/OperationReport.h"
#include "params/ParameterForm.h"
#include "params/ReportDialog.h"
#include "params/SchemeFiles.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"
#include "platform/Prompter.h"
#include "platform/WindowMessages.h"
#include "link/ReplyText.h"
#include "report/ReportFiles.h"

namespace zembra {

using drive::Field;
using drive::ParameterTable;
using Kind = ParameterOperations::Kind;
using StartResult = ParameterOperations::StartResult;

namespace {

QString BoxCaption() { return QString::fromUtf8(kErrorCaption); }

const QString kBaudUnverified = QStringLiteral("波特率已更改，未校验");

// Whether "写入后校验" is on, kept between runs.
const QString kVerifyAfterWriteKey = QStringLiteral("VerifyAfterWrite");

// The QString is built from the data and the size, not from a C string, because a string_view need
// not end with a null character.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// Laid out at the size its controls need; the host fits its view to it.
CBasicParam::CBasicParam() : CPropertyViewPage(IDD, QSize()) {
  setObjectName(QStringLiteral("CBasicParam"));
  setWindowTitle(QStringLiteral("参数配置"));
  setAccessibleName(windowTitle());
}

CBasicParam::~CBasicParam() {
  // Running operations are stopped first, because their callbacks capture this page.
  if (m_ops) m_ops->StopAll();
  m_ops.reset();
}

void CBasicParam::AttachLink(TransactionEngine& engine) {
  // A new link replaces the old one. The old operations are stopped, and pauses set earlier carry
  // over to the new object.
  if (m_ops) m_ops->StopAll();
  m_ops = std::make_unique<ParameterOperations>(engine);
  if (m_pauses) m_ops->SetPauses(m_pauses->first, m_pauses->second);
  RefreshButtons();
}

void CBasicParam::SetPauses(std::chrono::milliseconds read, std::chrono::milliseconds write) {
  // The pauses are kept so that a link attached later gets the same ones.
  m_pauses.emplace(read, write);
  if (m_ops) m_ops->SetPauses(read, write);
}

void CBasicParam::DetachLink() {
  if (m_ops) m_ops->StopAll();
  m_ops.reset();
  RefreshButtons();
}

// With no link attached, nothing counts as running.
ParameterOperations::Kind CBasicParam::RunningOperation() const { return m_ops ? m_ops->Running() : Kind::None; }

bool CBasicParam::OnInitDialog() {
  m_form = new CParameterForm(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_form);
  // The profile is applied after the form exists and before Show, so the baud values from it are
  // the first ones the form shows.
  ApplyProfile();
  m_form->Show(m_held);
  m_form->ShowAllMarks(m_markers);
  // Signals are connected only after the profile is applied, so setting the verify box from the
  // profile does not fire the handler that writes the profile back.
  WireControls();
  RefreshButtons();
  RefreshEepromNote();
  return true;
}

void CBasicParam::ApplyProfile() {
  // Read when the page is built; the page never writes either key.
  const Profile profile;
  const drive::ParameterSet start = drive::PageStart::FromProfile(profile);
  // Only the two baud lists take start values from the profile; every other held value stays as it
  // was.
  for (Field list : {Field::SerialBaud, Field::CanBaud}) m_held.Set(list, start.Value(list));
  // A missing key reads as 0, which leaves verification off.
  m_form->VerifyAfterWriteCheck()->setChecked(profile.GetInt(kVerifyAfterWriteKey, 0) != 0);
}

void CBasicParam::WireControls() {
  auto button = [this](int id, void (CBasicParam::*slot)()) {
    connect(m_form->Button(id), &QPushButton::clicked, this, slot);
  };
  button(CParameterForm::IDC_READ, &CBasicParam::OnReadButton);
  button(CParameterForm::IDC_WRITE, &CBasicParam::WriteParameters);
  button(CParameterForm::IDC_EEPROM, &CBasicParam::SaveToEeprom);
  button(CParameterForm::IDC_FACTORY_RESET, &CBasicParam::RestoreFactory);
  button(CParameterForm::IDC_PHASE_INIT, &CBasicParam::StartPhaseInit);
  button(CParameterForm::IDC_SAVE_SCHEME, &CBasicParam::SaveScheme);
  button(CParameterForm::IDC_LOAD_SCHEME, &CBasicParam::LoadScheme);
  button(CParameterForm::IDC_COMPARE, &CBasicParam::OpenCompare);
  button(CParameterForm::IDC_REPORT, &CBasicParam::MakeReport);
  button(CParameterForm::IDC_UNITS_HELP, &CBasicParam::ShowAccelerationUnits);
  button(CParameterForm::IDC_PHASE_HELP, &CBasicParam::ShowPhaseInitHelp);
  // The baud lists can be used only while the change-baud box is checked. The write checks and
  // EncodeWrite read the same box.
  connect(m_form->ChangeBaudCheck(), &QCheckBox::toggled, this, [this](bool on) { m_form->SetBaudListsEnabled(on); });
  // Phase initialisation is offered only while its enable box is checked, which RefreshButtons
  // reads.
  connect(m_form->PhaseEnableCheck(), &QCheckBox::toggled, this, [this] { RefreshButtons(); });
  // Each toggle is written to the profile at once.
  connect(m_form->VerifyAfterWriteCheck(), &QCheckBox::toggled, this,
          [](bool on) { Profile().WriteInt(kVerifyAfterWriteKey, on ? 1 : 0); });
  connect(m_form, &CParameterForm::fieldEdited, this, &CBasicParam::OnFieldEdited);
  connect(m_form, &CParameterForm::runModeClicked, this, &CBasicParam::OnRunModeClicked);
}

// ---- data exchange -------------------------------------------------------

// The page's one source of truth is m_held. At every moment what "设 置"
// would send, what "保存参数方案" would save and what the controls show are
// the same values: each of them takes the controls here, and nowhere else.
// A field counts as the user's when its text differs from the text of the
// value held now (not the text of some earlier read), and the held values
// change only when everything taken is valid, so a value that was refused,
// or only saved, never stays behind the screen.
std::optional<drive::ParameterSet> CBasicParam::TakeControls(TakeFor purpose) {
  // Without a form, the held values are all there is to take.
  if (!m_form) return m_held.Values();
  // A field Take cannot turn into a value is reported and focused, and nothing is committed.
  const CParameterForm::Taken taken = m_form->Take(m_held);
  if (taken.error) {
    Tell(taken.error->message);
    m_form->FocusField(taken.error->field);
    return std::nullopt;
  }
  // Only what the user typed is judged here: a value the drive reported
  // outside its range is marked, and refused by the write alone.
  if (std::optional<drive::FieldProblem> problem = drive::CheckTyped(taken.values, taken.typed)) {
    Tell(QString::fromStdString(problem->message));
    m_form->FocusField(problem->field);
    // A scheme keeps the values as they stand once the user was told.
    return purpose == TakeFor::Saving ? std::optional(taken.values) : std::nullopt;
  }
  // The checks that depend on whether the baud rate may change run only when the values are about
  // to be sent.
  if (purpose == TakeFor::Writing) {
    if (std::optional<drive::FieldProblem> refusal = drive::CheckForWrite(taken.values, m_form->ChangeBaudCheck()->isChecked())) {
      Tell(QString::fromStdString(refusal->message));
      m_form->FocusField(refusal->field);
      return std::nullopt;
    }
  }
  // Only now, with every check passed, do the held values change. typed lists the fields the user
  // changed.
  m_held.Commit(taken.values, taken.typed);
  // Each typed field is redisplayed from m_held and judged for range again as a page value, not as
  // one read from the drive.
  for (Field field : taken.typed) {
    m_form->ShowField(field, m_held);
    MarkRange(field, false);
    m_form->ShowMarks(field, m_markers);
  }
  return taken.values;
}

// Scheme-only fields and display edits are never marked. Any other field outside its range gets a
// text naming the source of the value and its range, and a field in range gets an empty text.
void CBasicParam::MarkRange(Field field, bool fromDrive) {
  const drive::FieldInfo& info = ParameterTable::Info(field);
  if (info.schemeOnly || info.kind == drive::ControlKind::DisplayEdit || drive::InRange(field, m_held.Values())) {
    m_markers.SetOutOfRange(field, QString());
    return;
  }
  const QString source = fromDrive ? QStringLiteral("驱动器中的值超出范围") : QStringLiteral("方案中的值超出范围");
  m_markers.SetOutOfRange(field, QStringLiteral("%1：%2").arg(source, QString::fromStdString(drive::RangeSpan(field))));
}

bool CBasicParam::UpdateData(bool save) {
  if (!m_form) return true;
  // With save false, the held values and marks are pushed to the form. With save true, the
  // controls are taken as for leaving the page, and the result is false when anything was refused.
  if (!save) {
    m_form->Show(m_held);
    m_form->ShowAllMarks(m_markers);
    return true;
  }
  // Leaving is neither writing nor saving. Typed values must pass CheckTyped, but the write-only
  // checks are skipped.
  return TakeControls(TakeFor::Leaving).has_value();
}

void CBasicParam::OnResetPage() {
  // The base reset runs first, then the three fields that set the run mode. After that, the form's
  // signal choices are rebuilt for speed mode with digital input.
  CPropertyViewPage::OnResetPage();
  // The page starts in speed mode with digital commands, forward, every
  // signal source offered.
  m_held.Set(Field::RunMode, static_cast<int>(DriveRunMode::Speed));
  m_held.Set(Field::SignalSource, static_cast<int>(SignalSource::Digital));
  m_held.Set(Field::Direction, 0);
  if (!m_form) return;
  for (Field field : {Field::RunMode, Field::SignalSource, Field::Direction}) m_form->ShowField(field, m_held);
  m_form->ApplySignalChoice(RunModeRules::OnRunModeClicked(DriveRunMode::Speed, SignalSource::Digital));
}

// What the edit shows now is preferred over the held value, even before it is taken. The typed
// value goes through a copy of the held set, so Int converts it as ParameterSet does; when
// EditValue gives nothing, the held value is used.
int CBasicParam::CurrentInt(Field field) const {
  if (m_form) {
    if (std::optional<double> typed = m_form->EditValue(field)) {
      drive::ParameterSet probe = m_held.Values();
      probe.Set(field, *typed);
      return probe.Int(field);
    }
  }
  return m_held.Values().Int(field);
}

int CBasicParam::MaxSpeed() const { return CurrentInt(Field::MaxSpeed); }

int CBasicParam::EncoderResolution() const { return CurrentInt(Field::EncoderResolution); }

// ---- messages and refusals ----------------------------------------------

std::intptr_t CBasicParam::OnMessage(const WindowMessage& message) {
  switch (message.msg) {
    case WM_PAGE_NOTIFY:
      // After identification the user may have typed values meant for this
      // drive; after a factory reset the drive's values are the truth.
      StartRead(message.wParam == kNotifyFactoryReset ? ReadScope::ReplaceAll : ReadScope::KeepEdits, false);
      return 0;
    case WM_PAGE_ACTIVATED:
      // Showing the page reads again but keeps the fields the user edited.
      StartRead(ReadScope::KeepEdits, false);
      return 0;
    default:
      return CPropertyViewPage::OnMessage(message);
  }
}

void CBasicParam::Tell(const QString& text) { CurrentPrompter().ShowMessage(text, BoxCaption(), PromptIcon::Error); }

void CBasicParam::Refuse(StartResult result) {
  switch (result) {
    case StartResult::NotConnected:
      Tell(kNotConnected);
      return;
    case StartResult::Busy:
      Tell(ParameterOperations::BusyText(RunningOperation()));
      return;
    case StartResult::Started:
      return;
  }
}

bool CBasicParam::MayStart(bool needsConnection) {
  // The checks run in order: the link, this page's running operation, then an operation elsewhere
  // described by m_outsideOperation. The first one that fails is told to the user.
  if (needsConnection && (!m_ops || !m_ops->Connected())) {
    Refuse(StartResult::NotConnected);
    return false;
  }
  if (RunningOperation() != Kind::None) {
    Refuse(StartResult::Busy);
    return false;
  }
  if (const QString outside = m_outsideOperation ? m_outsideOperation() : QString(); !outside.isEmpty()) {
    Tell(outside);
    return false;
  }
  // With needsConnection false and no link, nothing is told, but the start is still refused.
  return m_ops != nullptr;
}

void CBasicParam::SetStatusText(const QString& text) {
  if (m_statusText) m_statusText(text);
}

void CBasicParam::ShowProgress(const QString& text, int done, int total) {
  if (!m_form) return;
  m_form->ProgressText()->setText(text);
  // A total of 0 makes the range 0 to 0, which QProgressBar shows as a busy indicator without a
  // percentage.
  m_form->Progress()->setRange(0, total);
  m_form->Progress()->setValue(done);
}

void CBasicParam::ShowResult(const QString& text) {
  if (!m_form) return;
  m_form->ResultText()->setText(text);
}

void CBasicParam::RefreshButtons() {
  if (!m_form) return;
  const bool idle = RunningOperation() == Kind::None;
  // "读 取" stays live: a second press is told what runs.
  m_form->Button(CParameterForm::IDC_WRITE)->setEnabled(idle);
  // Saving to EEPROM also needs m_eepromAllowed. Only a write that arrived whole sets it, and
  // starting a save clears it.
  m_form->Button(CParameterForm::IDC_EEPROM)->setEnabled(idle && m_eepromAllowed);
  m_form->Button(CParameterForm::IDC_FACTORY_RESET)->setEnabled(idle);
  m_form->Button(CParameterForm::IDC_LOAD_SCHEME)->setEnabled(idle);
  m_form->Button(CParameterForm::IDC_PHASE_INIT)->setEnabled(idle && m_form->PhaseEnableCheck()->isChecked());
}

void CBasicParam::RefreshEepromNote() {
  if (!m_form) return;
  // The note is shown only while the markers say some value is not yet in EEPROM.
  m_form->EepromNote()->setText(m_markers.NotInEeprom() ? FieldMarkers::kNotInEepromNote : QString());
  m_form->EepromNote()->setVisible(m_markers.NotInEeprom());
}

// ---- bulk read -----------------------------------------------------------

void CBasicParam::OnReadButton() {
  if (!MayStart(true)) return;
  // A read started by the button replaces every field, including ones the user typed.
  StartRead(ReadScope::ReplaceAll, true);
}

void CBasicParam::StartRead(ReadScope scope, bool userAsked) {
  // With no link, automatic reads are skipped silently.
  if (!m_ops) return;
  const StartResult started = m_ops->StartRead([this, scope](const drive::ReadStepResult& step) { OnReadStep(step, scope); },
                                               [this](const drive::ReadSummary& summary) { OnReadFinished(summary); });
  if (started != StartResult::Started) {
    // Only a read the user asked for says why it could not start.
    if (userAsked) Refuse(started);
    return;
  }
  ShowProgress(OperationReport::ReadProgress(0, drive::ParameterReadSequence::StepCount()), 0,
               drive::ParameterReadSequence::StepCount());
  RefreshButtons();
}

void CBasicParam::OnReadStep(const drive::ReadStepResult& step, ReadScope scope) {
  const int total = drive::ParameterReadSequence::StepCount();
  // step.index counts from 0, so the first reply shows 1 of the total.
  ShowProgress(OperationReport::ReadProgress(step.index + 1, total), step.index + 1, total);
  if (step.outcome == drive::ReadStepResult::Outcome::TimedOut && m_console)
    m_console(ToGbk(Utf8(step.step->timeoutLine)));
  // FoldReadStep decides which fields the reply fills. For each field with shown text, the markers
  // are asked, with the read scope, whether the drive's text replaces what the field shows.
  const std::vector<Field> taken = drive::FoldReadStep(step, m_held, [&](Field field, const std::string* shown) {
    if (shown) return m_markers.TakeReadValue(field, scope, QString::fromStdString(*shown));
    // Unanswered, refused, or nothing usable in the reply: the field
    // keeps what it shows and says it is not the drive's.
    m_markers.ReadFailed(field);
    return false;
  });
  // Each field the step did fill is checked for an error in the raw reply, judged for range as a
  // drive value, and redisplayed.
  for (Field field : taken) {
    m_markers.SetAnsweredErr(field, ContainsErr(step.reply));
    MarkRange(field, true);
    if (m_form) m_form->ShowField(field, m_held);
  }
  if (!m_form) return;
  // Marks are refreshed for every field of the step, including fields that failed and were not
  // taken.
  for (Field field : ParameterTable::FieldsOf(*step.step)) m_form->ShowMarks(field, m_markers);
}

void CBasicParam::OnReadFinished(const drive::ReadSummary& summary) {
  ShowResult(OperationReport::ReadResult(summary));
  RefreshButtons();
}

// ---- write ---------------------------------------------------------------

void CBasicParam::WriteParameters() {
  if (!MayStart(true)) return;
  // Values are taken for writing, so a refusal from any check ends here before anything is sent.
  const std::optional<drive::ParameterSet> values = TakeControls(TakeFor::Writing);
  if (!values) return;
  // The written values, the commands and one sent flag per command are kept, because the finish
  // handler and the verification judge against exactly what was attempted.
  m_written = *values;
  m_writeCommands = drive::EncodeWrite(*values, m_form->ChangeBaudCheck()->isChecked());
  m_writeSent.assign(m_writeCommands.size(), false);
  // Fields edited while this write runs are collected again from empty, so their marks are not
  // turned into written ones.
  m_editedDuringWrite.clear();
  const int total = static_cast<int>(m_writeCommands.size());
  const StartResult started =
      m_ops->StartWrite(m_writeCommands, [this](const drive::CommandResult& result) { OnWriteStep(result); },
                        [this](const drive::CommandSummary& summary) { OnWriteFinished(summary); });
  if (started != StartResult::Started) {
    Refuse(started);
    return;
  }
  ShowProgress(OperationReport::WriteProgress(0, total), 0, total);
  RefreshButtons();
}

void CBasicParam::OnWriteStep(const drive::CommandResult& result) {
  const auto index = static_cast<std::size_t>(result.index);
  // A result whose index lies beyond the list of flags is not recorded.
  if (index < m_writeSent.size()) m_writeSent[index] = result.sent;
  const int total = static_cast<int>(m_writeCommands.size());
  ShowProgress(OperationReport::WriteProgress(result.index + 1, total), result.index + 1, total);
  // The fifth command (the speed feed-forward) clears the progress pane.
  if (result.index == 4) SetStatusText(QString());
}

void CBasicParam::OnWriteFinished(const drive::CommandSummary& summary) {
  // The outcome is judged from the commands, which of them were sent, and the summary.
  const drive::WriteOutcome outcome = drive::JudgeWrite(m_writeCommands, m_writeSent, summary);
  m_lastWrite = ReportGathering::LastWriteOf(outcome, QDateTime::currentDateTime());
  ShowWritten(outcome);
  const QString report = OperationReport::WriteResult(outcome);
  ShowResult(report);
  RefreshEepromNote();
  // A write that did not arrive whole is also told in a message box, not only in the result text.
  if (!outcome.whole) Tell(report);
  // Verification needs at least one sent command and the verify box checked.
  const bool verify = outcome.anySent && VerifiesAfterWrite();
  // After a baud change the read-back cannot run, so the record marks the write as not verified
  // and gives the baud reason.
  if (verify && outcome.baudChanged) m_lastWrite->verification = ReportGathering::NotVerified(kBaudUnverified);
  if (outcome.baudChanged) ShowBaudChanged(verify ? report : QString());
  // Only a write that reached the drive whole may be stored in its EEPROM.
  if (outcome.whole) m_eepromAllowed = true;
  RefreshButtons();
  // Verification starts last, after the buttons were refreshed for the finished write.
  if (verify && !outcome.baudChanged) StartVerification(report);
}

bool CBasicParam::VerifiesAfterWrite() const { return m_form && m_form->VerifyAfterWriteCheck()->isChecked(); }

void CBasicParam::ShowWritten(const drive::WriteOutcome& outcome) {
  // A field edited during the write keeps its edited mark, even if its command went out.
  for (Field field : outcome.written)
    if (!m_editedDuringWrite.count(field)) m_markers.Written(field);
  if (outcome.anySent) m_markers.WriteSent();
  if (m_form) m_form->ShowAllMarks(m_markers);
}

void CBasicParam::ShowWrittenElsewhere(const std::vector<std::pair<drive::Field, int>>& values) {
  for (const auto& [field, value] : values) {
    // Each value is held as the drive's, marked as written and redisplayed. The marks and the
    // EEPROM note then follow as after a write from this page.
    m_held.SetFromDrive(field, value, std::nullopt);
    m_markers.Written(field);
    if (m_form) m_form->ShowField(field, m_held);
  }
  m_markers.WriteSent();
  if (m_form) m_form->ShowAllMarks(m_markers);
  RefreshEepromNote();
}

void CBasicParam::ShowUnknownOnDrive(const std::vector<drive::Field>& fields) {
  for (drive::Field field : fields) m_markers.ReadFailed(field);
  if (m_form) m_form->ShowAllMarks(m_markers);
}

void CBasicParam::ShowBaudChanged(const QString& unverifiedReport) {
  // After a baud change the drive answers at a rate this link does not
  // speak: a read-back could only time out.
  if (!unverifiedReport.isEmpty()) ShowResult(QStringLiteral("%1；%2").arg(unverifiedReport, kBaudUnverified));
  CurrentPrompter().ShowMessage(kBaudWarning, BoxCaption(), PromptIcon::Error);
  if (!m_form) return;
  // The change-baud box is cleared and both lists show the held values again, so the next write
  // starts with baud changes switched off.
  m_form->ChangeBaudCheck()->setChecked(false);
  m_form->SetBaudListsEnabled(false);
  m_form->ShowField(Field::SerialBaud, m_held);
  m_form->ShowField(Field::CanBaud, m_held);
}

void CBasicParam::StartVerification(const QString& writeReport) {
  // Only steps that can read back what was sent are run. When there are none, nothing is verified
  // and the result text stays as it is.
  const std::vector<int> steps = drive::WriteVerification::ReadBackSteps(m_writeCommands, m_writeSent);
  if (!m_ops || steps.empty()) return;
  // The read-back starts from the written values, and each step's reply is applied over them.
  m_readBack.emplace(m_written);
  const int total = static_cast<int>(steps.size());
  // A shared counter lets the step callback keep counting, however many copies of it the operation
  // makes.
  auto done = std::make_shared<int>(0);
  const StartResult started = m_ops->StartVerify(
      steps,
      [this, done, total](const drive::ReadStepResult& step) {
        m_readBack->Apply(step);
        ++*done;
        ShowProgress(QStringLiteral("校验参数 %1/%2").arg(*done).arg(total), *done, total);
      },
      [this, writeReport](const drive::ReadSummary&) { OnVerificationFinished(writeReport); });
  if (started != StartResult::Started) {
    // When the verification cannot start, the result shows why, and the last-write record notes
    // that it was not verified.
    const QString why = QStringLiteral("未能校验：%1").arg(ParameterOperations::BusyText(RunningOperation()));
    ShowResult(QStringLiteral("%1；%2").arg(writeReport, why));
    if (m_lastWrite) m_lastWrite->verification = ReportGathering::NotVerified(why);
    return;
  }
  ShowProgress(QStringLiteral("校验参数 0/%1").arg(total), 0, total);
  RefreshButtons();
}

void CBasicParam::OnVerificationFinished(const QString& writeReport) {
  const drive::VerificationResult result =
      drive::WriteVerification::Judge(m_written, m_writeCommands, m_writeSent, *m_readBack);
  const QString verdict = QString::fromStdString(result.Describe());
  ShowResult(QStringLiteral("%1；%2").arg(writeReport, verdict));
  // The verdict also goes into the last-write record, for the report.
  if (m_lastWrite) m_lastWrite->verification = ReportGathering::VerificationOf(result);
  RefreshButtons();
  // A drive that holds something else than it was sent must not go by
  // unnoticed in a line of text.
  if (!result.Passed()) Tell(verdict);
}

// ---- EEPROM, factory reset, phase initialisation ------------------------

void CBasicParam::SaveToEeprom() {
  if (!MayStart(true)) return;
  // The flag is cleared before starting, so a second save is not offered until this one fails or
  // another write arrives whole.
  m_eepromAllowed = false;
  const StartResult started =
      m_ops->StartEepromSave([this](const drive::EepromResult& result) { OnEepromFinished(result); });
  if (started != StartResult::Started) {
    Refuse(started);
    return;
  }
  SetStatusText(QStringLiteral("保存设置"));
  // A total of 0 shows the busy bar while the drive stores.
  ShowProgress(QStringLiteral("保存至EEPROM…"), 0, 0);
  RefreshButtons();
}

void CBasicParam::OnEepromFinished(const drive::EepromResult& result) {
  const QString text = QString::fromStdString(drive::DescribeEepromResult(result));
  // One of one fills the bar and ends the busy display.
  ShowProgress(QString(), 1, 1);
  ShowResult(text);
  if (result.outcome == drive::EepromResult::Outcome::Stored) {
    m_markers.EepromStored();
    // The time of the store goes into the last-write record for the report.
    if (m_lastWrite) m_lastWrite->storedInEeprom = QDateTime::currentDateTime();
  } else {
    // Not stored: the user may try again.
    m_eepromAllowed = true;
    Tell(text);
  }
  RefreshEepromNote();
  RefreshButtons();
}

void CBasicParam::RestoreFactory() {
  if (!MayStart(true)) return;
  // Nothing is sent unless the user agrees.
  if (!CurrentPrompter().AskYesNo(kFactoryQuestion, BoxCaption())) return;
  // The reset reply, each re-read step and the end each have their own callback. The re-read folds
  // as a ReplaceAll read and ends like a normal read.
  const StartResult started = m_ops->StartFactoryReset(
      [this](const LinkReply& reply) {
        if (reply.outcome == LinkReply::Outcome::Refused) {
          Tell(QStringLiteral("恢复出厂设置的命令未能发出：%1").arg(DescribeRefusal(reply.refusal)));
        } else {
          SetStatusText(QStringLiteral("恢复出厂设置"));
        }
        const int total = drive::ParameterReadSequence::StepCount();
        ShowProgress(OperationReport::ReadProgress(0, total), 0, total);
      },
      [this](const drive::ReadStepResult& step) { OnReadStep(step, ReadScope::ReplaceAll); },
      [this](const drive::ReadSummary& summary) { OnReadFinished(summary); });
  if (started != StartResult::Started) {
    Refuse(started);
    return;
  }
  ShowProgress(QStringLiteral("恢复出厂设置…"), 0, 0);
  RefreshButtons();
}

void CBasicParam::StartPhaseInit() {
  // MayStart(false) skips the connection check, so ParameterOperations alone decides whether an
  // unconnected start is refused.
  if (!MayStart(false)) return;
  const StartResult started = m_ops->StartPhaseInit([this](const LinkReply& reply) {
    if (reply.outcome == LinkReply::Outcome::Refused) {
      const QString text = QStringLiteral("自动初始化相位的命令未能发出：%1").arg(DescribeRefusal(reply.refusal));
      ShowResult(text);
      Tell(text);
    } else {
      ShowResult(QStringLiteral("已发出自动初始化相位命令"));
    }
    // The buttons are refreshed when the reply arrives, as well as at the start.
    RefreshButtons();
  });
  if (started != StartResult::Started) {
    Refuse(started);
    return;
  }
  RefreshButtons();
}

// ---- schemes ---------------------------------------------------------------

void CBasicParam::SaveScheme() {
  // The model name, when the host gives one, is proposed as the file name.
  const QString proposed = m_modelName ? m_modelName() : QString();
  QString path;
  const SchemeFiles::SaveOutcome outcome =
      SchemeFiles::Save(proposed, [this] { return TakeControls(TakeFor::Saving); }, &path);
  if (outcome != SchemeFiles::SaveOutcome::Saved) return;
  ShowResult(SchemeFiles::kSaved);
  // m_lastScheme keeps the path, which MakeReport passes to its dialog.
  m_lastScheme = path;
}

void CBasicParam::LoadScheme() {
  // A read or write running now would mix its values with the file's.
  if (RunningOperation() != Kind::None) {
    Refuse(StartResult::Busy);
    return;
  }
  // The load works on a copy of the held values; m_held changes only after the load succeeded.
  drive::ParameterSet loaded = m_held.Values();
  QString path;
  if (SchemeFiles::Load(loaded, &path) != SchemeFiles::LoadOutcome::Loaded) return;
  m_lastScheme = path;
  // The file's values are not the drive's until they are written.
  std::vector<Field> fromFile;
  for (const drive::FieldInfo& info : ParameterTable::Fields()) {
    // Only fields with a scheme key come from a file.
    if (!ParameterTable::SchemeKeyOf(info.field)) continue;
    fromFile.push_back(info.field);
    // A field is marked edited when the file changes its value or when it still shows the drive's
    // own text, so a loaded value is never taken for the drive's.
    if (loaded.Value(info.field) != m_held.Values().Value(info.field) || m_held.ShowsDriveText(info.field))
      m_markers.MarkEdited(info.field);
  }
  m_held.Commit(loaded, fromFile);
  for (Field field : fromFile) MarkRange(field, false);
  // UpdateData(false) redisplays every field and mark from m_held.
  UpdateData(false);
  ShowResult(QStringLiteral("参数方案已加载，尚未写入驱动器"));
}

// ---- comparison ------------------------------------------------------------

std::optional<drive::HeldValues> CBasicParam::ShownValues() {
  // Works like TakeControls but runs no range checks and leaves m_held unchanged: the typed values
  // are committed into a copy.
  if (!m_form) return m_held;
  const CParameterForm::Taken taken = m_form->Take(m_held);
  if (taken.error) {
    Tell(taken.error->message);
    m_form->FocusField(taken.error->field);
    return std::nullopt;
  }
  drive::HeldValues shown = m_held;
  shown.Commit(taken.values, taken.typed);
  return shown;
}

void CBasicParam::OpenCompare() {
  // The signals are connected only when the dialog is created, and the same dialog is reopened
  // while it exists.
  if (!m_compare) {
    m_compare = new CCompareDialog(this);
    m_compare->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_compare, &CCompareDialog::compareWithDrive, this, &CBasicParam::CompareWithDrive);
    connect(m_compare, &CCompareDialog::compareWithFile, this, &CBasicParam::CompareWithFile);
  }
  m_compare->ShowStatus(QStringLiteral("选择要与页面比较的一方"));
  m_compare->open();
  // With a connected link, the comparison with the drive starts at once.
  if (m_ops && m_ops->Connected()) CompareWithDrive();
}

void CBasicParam::CompareWithDrive() {
  if (!m_compare) return;
  if (!m_ops || !m_ops->Connected()) {
    m_compare->ShowStatus(QStringLiteral("%1，可以与方案文件比较").arg(kNotConnected));
    return;
  }
  if (RunningOperation() != Kind::None) {
    m_compare->ShowStatus(ParameterOperations::BusyText(RunningOperation()));
    return;
  }
  m_compareShown = ShownValues();
  if (!m_compareShown) {
    m_compare->ShowStatus(QStringLiteral("页面中有无法识别的值，未比较"));
    return;
  }
  // The drive's answers go into a readout of their own: no field changes.
  m_compareRead.emplace(m_compareShown->Values());
  const int total = drive::ParameterReadSequence::StepCount();
  const StartResult started = m_ops->StartRead(
      [this, total](const drive::ReadStepResult& step) {
        m_compareRead->Apply(step);
        if (m_compare) m_compare->ShowStatus(QStringLiteral("正在读取驱动器 %1/%2").arg(step.index + 1).arg(total));
      },
      [this](const drive::ReadSummary& summary) { OnDriveCompared(summary); });
  if (started != StartResult::Started) {
    m_compare->ShowStatus(started == StartResult::Busy ? ParameterOperations::BusyText(RunningOperation()) : kNotConnected);
    return;
  }
  m_compare->SetBusy(true);
  m_compare->ShowStatus(QStringLiteral("正在读取驱动器 0/%1").arg(total));
  RefreshButtons();
}

void CBasicParam::OnDriveCompared(const drive::ReadSummary& summary) {
  // The buttons refresh even when the dialog is gone. The rest needs the dialog, the readout and
  // the shown values.
  RefreshButtons();
  if (!m_compare || !m_compareRead || !m_compareShown) return;
  m_compare->SetBusy(false);
  std::vector<Field> answered;
  QStringList unread;
  // Fields the readout holds are compared, and the others are listed by name as unread.
  for (Field field : drive::DriveFields()) {
    if (m_compareRead->Held(field)) {
      answered.push_back(field);
    } else {
      unread << Utf8(ParameterTable::Info(field).name);
    }
  }
  const std::vector<drive::ShownDifference> differences =
      drive::CompareShown(*m_compareShown, m_compareRead->Shown(), answered);
  // For example, 3 differences among 40 answered fields gives the second text with 3 and 40.
  QString summaryText = differences.empty()
                            ? QStringLiteral("页面与驱动器一致（已比较 %1 项）").arg(answered.size())
                            : QStringLiteral("与驱动器有 %1 项不同（已比较 %2 项）").arg(differences.size()).arg(answered.size());
  if (summary.stopped) summaryText += QStringLiteral("；读取已中断");
  if (!unread.isEmpty()) summaryText += QStringLiteral("；未能读取：%1").arg(unread.join(QStringLiteral("、")));
  m_compare->ShowDifferences(QStringLiteral("驱动器中的值"), summaryText, differences);
}

void CBasicParam::CompareWithFile() {
  if (!m_compare) return;
  const std::optional<drive::HeldValues> shown = ShownValues();
  if (!shown) {
    m_compare->ShowStatus(QStringLiteral("页面中有无法识别的值，未比较"));
    return;
  }
  // The file is read over the shown values, and every scheme field is compared, not only those the
  // file set.
  drive::ParameterSet fromFile = shown->Values();
  QString path;
  if (SchemeFiles::Read(QStringLiteral("与方案文件比较"), fromFile, &path) != SchemeFiles::LoadOutcome::Loaded) return;
  const std::vector<Field> fields = drive::SchemeFields();
  const std::vector<drive::ShownDifference> differences =
      drive::CompareShown(*shown, drive::HeldValues(fromFile), fields);
  const QString name = QFileInfo(path).fileName();
  const QString summaryText =
      differences.empty() ? QStringLiteral("页面与“%1”一致（已比较 %2 项）").arg(name).arg(fields.size())
                          : QStringLiteral("与“%1”有 %2 项不同（已比较 %3 项）").arg(name).arg(differences.size()).arg(fields.size());
  m_compare->ShowDifferences(QStringLiteral("文件中的值"), summaryText, differences);
}

// ---- report ----------------------------------------------------------------

void CBasicParam::MakeReport() {
  // A read or write running now would leave half its values in the report.
  if (RunningOperation() != Kind::None) {
    Refuse(StartResult::Busy);
    return;
  }
  // A report dialog that is open is rejected before a new one is made, and m_reportDialog then
  // points at the new one.
  if (m_reportDialog) m_reportDialog->reject();
  m_reportDialog = new CReportDialog(this, m_lastScheme);
  m_reportDialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(m_reportDialog, &QDialog::accepted, this, &CBasicParam::OnReportChosen);
  m_reportDialog->open();
}

void CBasicParam::OnReportChosen() {
  if (!m_reportDialog) return;
  const std::optional<QString> referencePath = m_reportDialog->Reference();
  std::optional<ReportReferenceScheme> reference;
  if (referencePath) {
    // The reference starts from the held values, and the file is read over them.
    reference.emplace(ReportReferenceScheme{*referencePath, m_held.Values()});
    // Said why when it cannot be read; no report then.
    if (SchemeFiles::ReadFile(*referencePath, reference->values) != SchemeFiles::LoadOutcome::Loaded) return;
  }
  WriteReport(reference);
}

void CBasicParam::WriteReport(const std::optional<ReportReferenceScheme>& reference) {
  // This is checked again because an operation may have started while the dialog was open.
  if (RunningOperation() != Kind::None) {
    Refuse(StartResult::Busy);
    return;
  }
  const std::optional<drive::HeldValues> shown = ShownValues();
  if (!shown) return;
  const QString model = m_modelName ? m_modelName() : QString();
  FileDialogRequest request;
  request.caption = QStringLiteral("生成报告");
  // When a model is known, its name and a dash lead the proposed name, followed by the current
  // minute.
  request.proposed = QStringLiteral("%1调试报告-%2.pdf")
                         .arg(model.isEmpty() ? QString() : model + QLatin1Char('-'),
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")));
  request.filter = QStringLiteral("PDF 文件 (*.pdf)");
  request.defaultSuffix = QStringLiteral("pdf");
  const std::optional<QString> path = CurrentPrompter().ChooseSaveFile(request);
  if (!path) return;
  const report::ReportContent content = ReportGathering::Gather(*shown, m_markers, m_lastWrite, reference, m_reportSources);
  if (const std::optional<QString> error = report::ReportFiles::Write(content, *path)) {
    Tell(QStringLiteral("报告生成失败：%1").arg(*error));
    return;
  }
  // The result line and the message both give the PDF path and the JSON path derived from it.
  const QString json = report::ReportFiles::JsonPathFor(*path);
  ShowResult(QStringLiteral("报告已生成：%1、%2").arg(QFileInfo(*path).fileName(), QFileInfo(json).fileName()));
  CurrentPrompter().ShowMessage(QStringLiteral("报告已生成：\n%1\n%2").arg(*path, json), BoxCaption(), PromptIcon::Information);
}

// ---- controls --------------------------------------------------------------

void CBasicParam::OnFieldEdited(Field field) {
  m_markers.MarkEdited(field);
  // Edits made during a write are remembered, so ShowWritten leaves those fields marked as edited.
  if (RunningOperation() == Kind::Write) m_editedDuringWrite.insert(field);
  if (m_form) m_form->ShowMarks(field, m_markers);
}

void CBasicParam::OnRunModeClicked(DriveRunMode mode) {
  // With no signal source checked, index 0 is used as the current source.
  const int checked = m_form->CheckedIndex(Field::SignalSource);
  const auto current = static_cast<SignalSource>(checked >= 0 ? checked : 0);
  const SignalSourceChoice choice = RunModeRules::OnRunModeClicked(mode, current);
  m_form->ApplySignalChoice(choice);
  // The change counts as the user's edit only when the rules moved the selection.
  if (choice.selected != current) OnFieldEdited(Field::SignalSource);
}

void CBasicParam::OpenHelp(CHelpDialog* dialog) {
  // A help dialog that is open is closed first, so only one is shown at a time.
  if (m_help) m_help->accept();
  m_help = dialog;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void CBasicParam::ShowAccelerationUnits() { OpenHelp(CHelpDialog::AccelerationUnits(this)); }

void CBasicParam::ShowPhaseInitHelp() { OpenHelp(CHelpDialog::PhaseInitialisation(this)); }

}  // namespace zembra
