/*
 * Runs one port's command from plan to report. Start opens the port and its receive thread, then
 * the handshake identifies the drive. StartTask builds the task for the command, and when that
 * task completes, Conclude writes or compares files before Finish closes the port exactly once.
 * m_phase decides how Interrupt, port loss and Progress act: while identifying, the job stops and
 * fails itself; while working, it hands the event to the task, whose completion then finishes the
 * job. Every outcome lands in m_report, which the owner reads after onFinished.
 */
#include "cli/PortJob.h"

#include <QFile>

#include "cli/ProgramVersion.h"
#include "cli/ReadTask.h"
#include "cli/ReadoutReport.h"
#include "cli/ReportTask.h"
#include "cli/SchemeBackup.h"
#include "cli/SendTask.h"
#include "cli/TuneTask.h"
#include "link/MSComm.h"
#include "platform/Gbk.h"
#include "platform/WindowMessages.h"
#include "report/Fingerprint.h"
#include "report/ReportFiles.h"

namespace zembra::cli {
namespace {

// Identity strings arrive from the drive in GBK and are converted so the report holds UTF-8.
std::string Utf8(const std::string& gbk) { return FromGbk(gbk).toStdString(); }

// Mnemonics are taken as Latin-1 and joined by single spaces; for example {"GVER","GLR"} gives
// "GVER GLR".
QString Mnemonics(const std::vector<std::string_view>& mnemonics) {
  QStringList list;
  for (std::string_view m : mnemonics) list << QString::fromLatin1(m.data(), static_cast<qsizetype>(m.size()));
  return list.join(QLatin1Char(' '));
}

}  // namespace

// The handshake sends through m_identifying and routes each reply back into itself; settled leads
// on to OnIdentified. The report copies index, device and file from the plan, so even a job that
// fails before identifying names its port and file.
PortJob::PortJob(PortPlan plan, std::function<void()> onProgress, std::function<void()> onFinished)
    : m_plan(std::move(plan)),
      m_onProgress(std::move(onProgress)),
      m_onFinished(std::move(onFinished)),
      m_handshake(
          [this](const char* command) {
            return m_identifying.RequestNow(command, [this](const LinkReply& reply) { m_handshake.TakeReply(reply); });
          },
          {.asking = nullptr,
           .versionAnswered = [](const std::string&) { return true; },
           .gaveUp = nullptr,
           .refused =
               [this](SendResult refusal) {
                 // Nobody else uses this port's link, so busy is the
                 // handshake's own query still awaited, which counts as a
                 // try; bytes that cannot be written end the job.
                 if (refusal == SendResult::NotWritten) PortLost(QStringLiteral("串口已断开，命令未能发出"));
               },
           .modelAnswered = nullptr,
           .settled = [this](const DriveIdentity& identity) { OnIdentified(identity); }}) {
  m_report.index = m_plan.index;
  m_report.device = m_plan.device;
  m_report.file = m_plan.file;
}

PortJob::~PortJob() {
  // The callbacks are cleared first so teardown never calls into the owner. The task is destroyed
  // while the engine still exists, and the receive thread is stopped last.
  m_onFinished = nullptr;
  m_onProgress = nullptr;
  StopIdentifying();
  m_task.reset();
  m_engine.StopReceiveThread();
}

void PortJob::ProgressChanged() {
  if (m_onProgress) m_onProgress();
}

void PortJob::Start() {
  // The engine gets this window's handle before the port opens, so port messages such as
  // WM_PORT_LOST reach OnMessage.
  m_engine.SetOwnerWindow(Handle());
  m_engine.SetConsoleWindow(m_watch.Handle());
  if (!m_engine.OpenPort(m_plan.device, CMSComm::SettingsFor(m_plan.baud))) {
    m_report.messageShown = true;  // the port's own words went to standard error
    m_report.Fail(ExitStatus::NoDrive, m_engine.Port().LastError());
    return Finish();
  }
  if (!m_engine.StartReceiveThread()) {
    m_report.Fail(ExitStatus::NoDrive, QStringLiteral("无法启动串口的接收线程"));
    return Finish();
  }
  // The phase is set before the handshake starts, so a port loss or interrupt during
  // identification takes the Identifying branch.
  m_phase = Phase::Identifying;
  ProgressChanged();
  m_handshake.Start();
}

void PortJob::StopIdentifying() {
  m_handshake.Stop();
  m_identifying.Cancel();
}

void PortJob::OnIdentified(const DriveIdentity& identity) {
  // A drive that never answered GVER fails the port with NoDrive, and no task is started.
  if (!identity.identified) {
    m_report.Fail(ExitStatus::NoDrive, QStringLiteral("未连接驱动器：驱动器没有回答“GVER”"));
    return Finish();
  }
  m_engine.SetConnected(true);
  m_report.identified = true;
  m_report.version = Utf8(identity.version);
  m_report.model = Utf8(identity.model);
  StartTask();
}

void PortJob::StartTask() {
  auto progress = [this] { ProgressChanged(); };
  switch (m_plan.command) {
    case CliCommand::Read:
    case CliCommand::Backup:
    case CliCommand::Verify:
      // Read, Backup and Verify run the same read, starting from m_plan.start; they differ only in
      // Conclude.
      m_task = std::make_unique<ReadTask>(m_engine, m_plan.start, m_report, progress);
      break;
    case CliCommand::Restore:
      m_task = std::make_unique<RestoreTask>(m_engine, m_watch, m_plan.restore, m_report, progress);
      break;
    case CliCommand::Send:
      m_task = std::make_unique<SendTask>(m_engine, m_plan.sendCommands, m_report, progress);
      break;
    case CliCommand::Tune:
      m_task = std::make_unique<TuneTask>(m_engine, m_plan.tune, m_report, progress);
      break;
    case CliCommand::Report:
      m_task = std::make_unique<ReportTask>(m_engine, m_plan.start, m_report, progress);
      break;
    // With no command, the job finishes at once and the report keeps its initial status.
    case CliCommand::None:
      return Finish();
  }
  m_phase = Phase::Working;
  ProgressChanged();
  // Conclude runs before Finish, so backup and report files are written before the port closes and
  // onFinished fires.
  m_task->Start([this] {
    Conclude();
    Finish();
  });
}

void PortJob::Conclude() {
  // Concludes only a run that succeeded and produced a readout; a failed task keeps its own status
  // and message.
  if (!m_report.readout || m_report.status != ExitStatus::Success) return;
  switch (m_plan.command) {
    case CliCommand::Backup:
      ConcludeBackup();
      break;
    case CliCommand::Verify:
      ConcludeVerify();
      break;
    case CliCommand::Report:
      ConcludeReport();
      break;
    default:
      break;
  }
  // Checked after the backup or report is written, so the file still exists while the run ends
  // NotConfirmed and lists the silent mnemonics.
  const std::vector<std::string_view> timedOut = m_report.readout->TimedOut();
  if (!timedOut.empty())
    m_report.Fail(ExitStatus::NotConfirmed, QStringLiteral("读取超时：%1").arg(Mnemonics(timedOut)));
}

void PortJob::ConcludeBackup() {
  // Like the page, a read with silent steps is still saved; those fields
  // keep their start values, and the run says so.
  const std::string path = QFile::encodeName(m_plan.file).toStdString();
  // A write failure is reported with the Usage status, and fileWritten stays false.
  if (std::optional<std::string> error = SchemeBackup::Write(path, m_report.readout->Values())) {
    m_report.Fail(ExitStatus::Usage, QString::fromStdString(*error));
    return;
  }
  m_report.fileWritten = true;
}

void PortJob::ConcludeVerify() {
  const ParameterReadout& readout = *m_report.readout;
  // m_plan.start holds either the scheme file's values or a report's values, as JobPlanner chose.
  m_report.differences = SchemeComparison::Compare(m_plan.start, readout);
  m_report.unverified = SchemeComparison::Unverified(readout);
  if (m_plan.expected) {
    // The drive's values in the report's canonical form: equal exactly
    // when the drive holds what the report says.
    m_report.fingerprint = report::Fingerprint::Of(readout.Values());
    m_report.expectedFingerprint = m_plan.expected->fingerprint;
    m_report.expectedModel = m_plan.expected->model;
    m_report.expectedFirmware = m_plan.expected->firmware;
  }
  const QString against = m_plan.expected ? QStringLiteral("报告") : QStringLiteral("文件");
  // Differences and unverified parameters are checked in turn, and either one fails the run as
  // NotConfirmed.
  if (!m_report.differences.empty())
    m_report.Fail(ExitStatus::NotConfirmed, QStringLiteral("与%1有 %2 处不同").arg(against).arg(m_report.differences.size()));
  if (!m_report.unverified.empty())
    m_report.Fail(ExitStatus::NotConfirmed, QStringLiteral("%1 个参数未能核对").arg(m_report.unverified.size()));
}

void PortJob::ConcludeReport() {
  // Like a backup, a read with silent steps is still reported: those
  // parameters say they were not read, and the run says so.
  const report::ReportContent content =
      ReadoutReport::Content(m_plan, m_report, QString::fromLatin1(kProgramVersion));
  if (std::optional<QString> error = report::ReportFiles::Write(content, m_plan.file)) {
    m_report.Fail(ExitStatus::Usage, *error);
    return;
  }
  m_report.fileWritten = true;
  m_report.fingerprint = content.fingerprint;
}

void PortJob::Interrupt() {
  // While identifying, the job stops and finishes at once. While working, the task decides when to
  // end and finishes through its completion callback. Idle and Done ignore the call.
  switch (m_phase) {
    case Phase::Identifying:
      StopIdentifying();
      m_report.Fail(ExitStatus::Interrupted, QStringLiteral("已中断"));
      return Finish();
    case Phase::Working:
      m_task->Interrupt();
      return;
    case Phase::Idle:
    case Phase::Done:
      return;
  }
}

std::intptr_t PortJob::OnMessage(const WindowMessage& message) {
  switch (message.msg) {
    case WM_PORT_LOST: {
      const QString reason = m_engine.Port().LastError();
      // Uses the port's last error when there is one, otherwise a generic disconnect message.
      PortLost(reason.isEmpty() ? QStringLiteral("串口已断开") : reason);
      return 0;
    }
    default:
      return MessageWindow::OnMessage(message);
  }
}

void PortJob::PortLost(const QString& reason) {
  // Same phase split as Interrupt: the job finishes itself only while identifying, and while
  // working the task is aborted and ends the job through its completion.
  switch (m_phase) {
    case Phase::Identifying:
      StopIdentifying();
      m_report.Fail(ExitStatus::NoDrive, reason);
      return Finish();
    case Phase::Working:
      m_task->Abort(reason);
      return;
    case Phase::Idle:
    case Phase::Done:
      return;
  }
}

void PortJob::Finish() {
  // The Done guard makes repeated calls harmless, so the port is closed and onFinished called at
  // most once.
  if (m_phase == Phase::Done) return;
  m_phase = Phase::Done;
  m_engine.StopReceiveThread();
  m_engine.Port().Close();
  ProgressChanged();
  if (m_onFinished) m_onFinished();
}

QString PortJob::Progress() const {
  switch (m_phase) {
    case Phase::Idle:
      return QStringLiteral("打开串口");
    case Phase::Identifying:
      return QStringLiteral("连接驱动器");
    case Phase::Working:
      // While working, the text comes from the task, which exists throughout this phase because
      // StartTask creates it before setting Working.
      return m_task->Progress();
    case Phase::Done:
      return m_report.status == ExitStatus::Success ? QStringLiteral("完成") : QStringLiteral("失败");
  }
  return {};
}

}  // namespace zembra::cli
