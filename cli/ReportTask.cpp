/*
 * Runs `report` in two stages. First the ReadTask does the bulk read; while it runs, m_reading
 * sends Interrupt, Abort and Progress to it. Then the three status questions are asked one at a
 * time through the requester, with m_next choosing both the question and which strip method takes
 * its answer. Every path ends in Finish, which refreshes the strip and calls `done` at most once.
 */
#include "cli/ReportTask.h"

#include "link/ReplyText.h"
#include "platform/Gbk.h"

namespace zembra::cli {

ReportTask::ReportTask(TransactionEngine& engine, drive::ParameterSet start, PortReport& report,
                       std::function<void()> onProgress)
    : m_read(engine, std::move(start), report, onProgress),
      m_requester(engine),
      m_report(report),
      m_onProgress(std::move(onProgress)) {}

void ReportTask::Start(Done done) {
  m_done = std::move(done);
  // The strip learns the drive's identity from the handshake's replies.
  m_report.strip.emplace();
  m_report.strip->OnVersion(QString::fromStdString(m_report.version));
  if (!m_report.model.empty()) m_report.strip->OnDriveType(QString::fromStdString(m_report.model));
  m_read.Start([this] {
    m_reading = false;
    // A read that ended the run (silence, a lost port, an interrupt)
    // asks nothing more.
    if (m_stopped || m_report.status != ExitStatus::Success) return Finish();
    AskStatus();
  });
}

void ReportTask::AskStatus() {
  // The chain stops after the third question, or at the next step after Interrupt set m_stopped.
  if (m_next >= std::size(kStatusQueries) || m_stopped) return Finish();
  if (m_onProgress) m_onProgress();
  // A request that cannot be started is handled like a reply refused as Busy.
  if (!m_requester.Request(kStatusQueries[m_next], {}, [this](const LinkReply& reply) { OnStatusReply(reply); }))
    OnStatusReply(LinkReply::RefusedFor(SendResult::Busy));
}

void ReportTask::OnStatusReply(const LinkReply& reply) {
  // Only a refused question aborts the run. Any other unanswered outcome just moves on and leaves
  // that part of the strip empty.
  if (reply.outcome == LinkReply::Outcome::Refused) return Abort(QStringLiteral("串口已断开，命令未能发出"));
  if (reply.outcome == LinkReply::Outcome::Answered) {
    StatusPanelModel& status = *m_report.strip;
    // The cases follow kStatusQueries: 0 is "GSI", 1 is "GEI", and 2 is "GT", whose reply is
    // parsed as a leading integer temperature.
    switch (m_next) {
      case 0: status.OnStatus(reply.text); break;
      case 1: status.OnAlarms(reply.text); break;
      default: status.OnTemperature(LeadingInt(reply.text)); break;
    }
  }
  ++m_next;
  AskStatus();
}

void ReportTask::Interrupt() {
  if (m_reading) return m_read.Interrupt();
  // The question in flight is answered; no report is written.
  m_stopped = true;
  m_report.Fail(ExitStatus::Interrupted, QStringLiteral("已中断"));
}

void ReportTask::Abort(const QString& reason) {
  if (m_reading) return m_read.Abort(reason);
  m_report.Fail(ExitStatus::NoDrive, reason);
  m_requester.Cancel();
  Finish();
}

void ReportTask::Finish() {
  // The strip's once-a-second redisplay: what it shows once settled.
  if (m_report.strip) m_report.strip->RefreshTick();
  // `done` is moved out and cleared before the call, so a second Finish does nothing.
  Done done = std::move(m_done);
  m_done = nullptr;
  if (done) done();
}

QString ReportTask::Progress() const {
  if (m_reading) return m_read.Progress();
  // The count is capped at the number of questions, so after the last reply it reads 3/3, not 4/3.
  return QStringLiteral("读取状态 %1/%2").arg(std::min(m_next + 1, std::size(kStatusQueries))).arg(std::size(kStatusQueries));
}

}  // namespace zembra::cli
