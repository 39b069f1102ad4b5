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
  if (!WasSent(taken)) return taken;
  m_poll = kind == StepKind::SpeedStep ? "GV\r" : "GM\r";
  m_held = true;
  m_paused = false;
  m_pollInFlight = false;
  m_asked.clear();
  Poll();
  return taken;
}

void LinkStepSession::ReleaseFromStep() {
  if (!m_held) return;
  m_held = false;
  m_link.Release();
  m_asked.clear();
  m_pollInFlight = false;
}

SendResult LinkStepSession::SendStepCommand(const std::string& command, LinkInstant* sentAt) {
  LinkInstant at{};
  const SendResult result = m_link.Send(command, &at);
  if (sentAt) *sentAt = at;
  if (WasSent(result) && m_held) m_asked.push_back({false, at});
  return result;
}

std::chrono::microseconds LinkStepSession::WireTime(std::size_t bytes) const { return m_engine.WireTime(bytes); }

void LinkStepSession::PausePolls() { m_paused = true; }

bool LinkStepSession::LineQuiet() const { return m_paused && !m_pollInFlight; }

void LinkStepSession::ResumePollsAt(LinkInstant at) {
  WaitInPlaceFor(at);
  m_paused = false;
  Poll();
}

void LinkStepSession::Poll() {
  if (!m_held || m_paused || m_pollInFlight) return;
  LinkInstant sentAt{};
  if (!WasSent(m_link.Poll(m_poll, &sentAt))) return;  // the run's silence watch tells
  m_asked.push_back({true, sentAt});
  m_pollInFlight = true;
}

void LinkStepSession::OnReply(const LinkReply& reply) {
  if (!m_held || m_asked.empty()) return;
  const Asked asked = m_asked.front();
  m_asked.pop_front();
  if (!asked.poll) return;
  m_pollInFlight = false;
  if (m_sink)
    m_sink(StepSample{static_cast<double>(LeadingInt(reply.text)), TickCount(), asked.sentAt, m_poll.size(),
                      reply.arrivedAt});
  Poll();
}

}  // namespace zembra::tuning
