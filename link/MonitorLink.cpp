#include "link/MonitorLink.h"

#include "platform/WindowMessages.h"

namespace zembra {

MonitorLink::MonitorLink(TransactionEngine& engine)
    : m_engine(engine), m_state(engine.m_state), m_events(engine.MonitorEvents()) {}

// Only the link state is touched here: the engine may already be gone when
// the page dies with the main window, and the state outlives both.
MonitorLink::~MonitorLink() { TransactionEngine::EndMonitoring(m_state, Handle()); }

SendResult MonitorLink::Take(std::string userCommand) {
  return m_engine.BeginMonitoring(Handle(), std::move(userCommand));
}

void MonitorLink::Release() { TransactionEngine::EndMonitoring(m_state, Handle()); }

bool MonitorLink::Held() const { return m_state.monitoring.load() && m_state.monitorHolder.load() == Handle(); }

SendResult MonitorLink::Refusal() const {
  return m_state.monitoring.load() ? SendResult::Monitoring : SendResult::Busy;
}

SendResult MonitorLink::Poll(const std::string& text, LinkInstant* sentAt) {
  if (!Held()) return Refusal();
  return m_engine.SendMonitorQuery(text, Handle(), true, sentAt);
}

SendResult MonitorLink::ChainPolls(const std::string& text, LinkInstant* sentAt) {
  if (!Held()) return Refusal();
  return m_engine.ChainPolls(text, sentAt);
}

void MonitorLink::UnchainPolls() { m_engine.UnchainPolls(); }

bool MonitorLink::LineQuiet() const { return m_engine.HolderLineQuiet(); }

SendResult MonitorLink::Send(const std::string& text, LinkInstant* sentAt) {
  if (Held()) return m_engine.HolderSend(text, sentAt);
  return m_engine.SendRaw(text, Handle(), true, sentAt);
}

void MonitorLink::StopAwaiting() { m_engine.ReleaseWaitOf(Handle()); }

std::intptr_t MonitorLink::OnMessage(const WindowMessage& message) {
  if (message.msg != WM_MONITOR_EVENTS) return MessageWindow::OnMessage(message);
  std::vector<MonitorEvent> events = m_events->TakeAll();
  // Told after the link was given back: what was asked for a session that
  // has ended is nobody's (a step test's answers never become samples).
  if (!Held()) return 0;
  m_engine.ResumeChain();
  for (MonitorEvent& event : events) {
    if (event.kind == MonitorEvent::Kind::Sent) {
      if (m_onSent) m_onSent({event.exchange.kind, event.exchange.code, event.exchange.sentAt});
      continue;
    }
    if (!m_onReply) continue;
    LinkReply reply;
    reply.outcome = LinkReply::Outcome::Answered;
    reply.code = event.exchange.code;
    reply.text = std::move(event.text);
    reply.sentAt = event.exchange.sentAt;
    reply.arrivedAt = event.arrivedAt;
    reply.answersPoll = event.exchange.kind == ExchangeKind::Poll;
    m_onReply(reply);
  }
  return 0;
}

}  // namespace zembra
