/*
 * Adapts a MonitorLink of its own to the step test. HoldForStep() takes the link and starts
 * chained polls, and the step controller sends its commands and pauses or resumes the polls
 * through it. OnReply() turns each poll answer into a sample for the sink.
 */
#include "tuning/LinkStepSession.h"

#include "link/ReplyText.h"
#include "platform/Tick.h"

namespace zembra::tuning {

LinkStepSession::LinkStepSession(TransactionEngine& engine, SampleSink sink)
    : m_engine(engine), m_link(engine), m_sink(std::move(sink)) {
  m_link.SetReplyHandler([this](const LinkReply& reply) { OnReply(reply); });
}

LinkStepSession::~LinkStepSession() { ReleaseFromStep(); }

SendResult LinkStepSession::HoldForStep(StepKind kind) {
  const SendResult taken = m_link.Take(std::string());
  // Nothing is marked held when the link could not be taken, so ReleaseFromStep() then does
  // nothing.
  if (!WasSent(taken)) return taken;
  m_poll = kind == StepKind::SpeedStep ? "GV\r" : "GM\r";
  m_held = true;
  // A poll that cannot leave is the run's silence watch's to tell.
  (void)m_link.ChainPolls(m_poll);
  return taken;
}

void LinkStepSession::ReleaseFromStep() {
  // Guarded by m_held so that the destructor can call it again after an explicit release.
  if (!m_held) return;
  m_held = false;
  m_link.UnchainPolls();
  m_link.Release();
}

SendResult LinkStepSession::SendStepCommand(const std::string& command, LinkInstant* sentAt) {
  return m_link.Send(command, sentAt);
}

std::chrono::microseconds LinkStepSession::WireTime(std::size_t bytes) const { return m_engine.WireTime(bytes); }

void LinkStepSession::PausePolls() { m_link.UnchainPolls(); }

bool LinkStepSession::LineQuiet() const { return m_link.LineQuiet(); }

void LinkStepSession::ResumePollsAt(LinkInstant at) {
  WaitInPlaceFor(at);
  // Polls are chained again only while the run still holds the link.
  if (m_held) (void)m_link.ChainPolls(m_poll);
}

void LinkStepSession::OnReply(const LinkReply& reply) {
  if (!m_held || !reply.answersPoll) return;
  if (m_sink)
    m_sink(StepSample{static_cast<double>(LeadingInt(reply.text)), TickCount(), reply.sentAt, m_poll.size(),
                      reply.arrivedAt});
}

}  // namespace zembra::tuning
