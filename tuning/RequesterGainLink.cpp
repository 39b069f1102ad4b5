/*
 * Serves one read or one write at a time; Busy() also covers the drive's pause after a write. A
 * read turns the fields into distinct read steps and reports the values the readout holds. A write
 * sends one command through the requester, maps the reply to a WriteAnswer and calls back only
 * once the command's pause has passed, using a one-shot timer.
 */
#include "tuning/RequesterGainLink.h"

#include <algorithm>

#include "drive/ParameterReadout.h"
#include "drive/ParameterTable.h"
#include "link/ReplyText.h"

namespace zembra::tuning {

RequesterGainLink::RequesterGainLink(TransactionEngine& engine)
    : m_engine(engine), m_requester(engine), m_read(engine) {}

RequesterGainLink::~RequesterGainLink() { Cancel(); }

bool RequesterGainLink::Busy() const { return m_read.Running() || m_requester.Pending() || m_pausing; }

bool RequesterGainLink::Read(std::vector<drive::Field> fields, ReadDone done) {
  if (Busy()) return false;
  std::vector<int> steps;
  const auto all = drive::ParameterTable::ReadSteps();
  for (drive::Field field : fields) {
    const drive::ReadStep* step = drive::ParameterTable::ReadStepOf(field);
    if (!step) continue;
    // This is the step's position in the table, found by pointer difference, which needs
    // ReadStepOf() to point into the array ReadSteps() returns; fields that share a step run it
    // only once.
    const int index = static_cast<int>(step - all.data());
    if (std::find(steps.begin(), steps.end(), index) == steps.end()) steps.push_back(index);
  }
  m_fields = std::move(fields);
  m_readReport = {};
  m_readDone = std::move(done);
  // Shared by both callbacks, which outlive this call; a field without a read step stays in
  // m_fields but is reported only if the readout holds it.
  auto readout = std::make_shared<drive::ParameterReadout>(drive::ParameterSet());
  return m_read.Start(
      std::move(steps),
      [this, readout](const drive::ReadStepResult& step) {
        readout->Apply(step);
        if (step.outcome == drive::ReadStepResult::Outcome::Refused && step.refusal == SendResult::NotWritten)
          m_readReport.lineLost = true;
      },
      [this, readout](const drive::ReadSummary&) {
        for (drive::Field field : m_fields)
          if (readout->Held(field)) m_readReport.values.push_back({field, readout->Values().Int(field)});
        // The read is over before anyone hears of it, so the next may start.
        if (ReadDone done = std::exchange(m_readDone, nullptr)) done(m_readReport);
      });
}

bool RequesterGainLink::Write(drive::DriveCommand command, WriteDone done) {
  if (Busy()) return false;
  m_command = std::move(command);
  m_writeReport = {};
  m_writeDone = std::move(done);
  RequestOptions options;
  options.patience = kPatience;
  return m_requester.Request(m_command.text, std::move(options), [this](const LinkReply& reply) { OnAnswer(reply); });
}

void RequesterGainLink::OnAnswer(const LinkReply& reply) {
  switch (reply.outcome) {
    case LinkReply::Outcome::Answered:
      m_writeReport.answer = ContainsErr(reply.text) ? WriteAnswer::Rejected : WriteAnswer::Accepted;
      break;
    case LinkReply::Outcome::TimedOut:
    case LinkReply::Outcome::Sent:
      // A command that only went out, or whose reply timed out, leaves the drive's value unknown,
      // hence Unanswered.
      m_writeReport.answer = WriteAnswer::Unanswered;
      break;
    case LinkReply::Outcome::Refused:
      // A port that could not take the bytes may have taken some of them:
      // the undo counts the value as possibly taken.
      m_writeReport.lineLost = reply.refusal == SendResult::NotWritten;
      m_writeReport.answer = m_writeReport.lineLost ? WriteAnswer::Unanswered : WriteAnswer::NotSent;
      if (WriteDone done = std::exchange(m_writeDone, nullptr)) done(m_writeReport);
      return;
  }
  // The drive needs its pause after the whole command reached it, whatever
  // it answered; the next command waits for the rest of it.
  const LinkInstant pauseEnds = reply.sentAt + m_engine.WireTime(m_command.text.size()) + m_command.pauseAfter;
  // Example: sent at t, with 2 ms on the wire and a 50 ms pause, and checked at t + 10 ms, the
  // rest is 42 ms; rounding up keeps the timer from ending the pause early.
  const auto rest = std::chrono::ceil<std::chrono::milliseconds>(pauseEnds - LinkNow());
  if (rest.count() <= 0) {
    if (WriteDone done = std::exchange(m_writeDone, nullptr)) done(m_writeReport);
    return;
  }
  // Busy() stays true until the timer ends the pause, so no read or write can start inside it.
  m_pausing = true;
  SetTimer(Handle(), kTimerPause, static_cast<std::uint32_t>(rest.count()));
}

void RequesterGainLink::OnTimer(std::uint32_t timerId) {
  // Killed on its first firing, so the pause timer acts only once.
  KillTimer(Handle(), timerId);
  if (timerId != kTimerPause || !m_pausing) return;
  m_pausing = false;
  if (WriteDone done = std::exchange(m_writeDone, nullptr)) done(m_writeReport);
}

void RequesterGainLink::Cancel() {
  // The callbacks are dropped before anything is stopped, so nothing the stops below bring about
  // reaches a caller.
  m_readDone = nullptr;
  m_writeDone = nullptr;
  m_read.Stop();
  m_requester.Cancel();
  KillTimer(Handle(), kTimerPause);
  m_pausing = false;
}

}  // namespace zembra::tuning
