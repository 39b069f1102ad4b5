/*
 * Tracks the monitoring holder's exchanges in a bounded queue of commands owed a reply, kept
 * oldest first, together with an optional chained poll and a stall flag. Written appends each
 * command that is sent, and Answer pairs each reply with the oldest owed entry. Next offers the
 * chained poll only while nothing is owed and the chain is not stalled. Overdue clears the queue
 * once the newest entry is kAnswerTimeout old, so the chain can start again.
 */
#include "link/MonitorExchanges.h"

#include <algorithm>

namespace zembra {

void MonitorExchanges::Reset() {
  m_owed.clear();
  m_chained.reset();
  m_stalled = false;
}

void MonitorExchanges::Chain(ExchangeWrite poll) {
  m_chained = std::move(poll);
  m_stalled = false;
}

std::optional<ExchangeWrite> MonitorExchanges::Resume() {
  if (!m_stalled) return std::nullopt;
  m_stalled = false;
  return Next();
}

void MonitorExchanges::Written(const ExchangeWrite& write, LinkInstant at) {
  // When kMaxOwed (64) entries are held, the oldest is dropped first.
  if (m_owed.size() >= kMaxOwed) m_owed.pop_front();
  m_owed.push_back({write.kind, write.code, at});
}

// Example: with commands sent at 0 ms and 1200 ms, a reply at 1500 ms drops the first (1500 >
// 1000) and answers the second.
void MonitorExchanges::GiveUpOlderThan(LinkInstant now) {
  while (!m_owed.empty() && now - m_owed.front().sentAt > kGiveUp) m_owed.pop_front();
}

std::optional<Exchange> MonitorExchanges::Answer(LinkInstant arrived) {
  GiveUpOlderThan(arrived);
  if (m_owed.empty()) return std::nullopt;
  const Exchange answered = m_owed.front();
  m_owed.pop_front();
  return answered;
}

bool MonitorExchanges::PollOwed() const {
  return std::any_of(m_owed.begin(), m_owed.end(), [](const Exchange& e) { return e.kind == ExchangeKind::Poll; });
}

bool MonitorExchanges::Quiet(LinkInstant now) const {
  if (m_chained) return false;
  return m_owed.empty() || now - m_owed.back().sentAt >= kAnswerTimeout;
}

std::optional<ExchangeWrite> MonitorExchanges::Next() const {
  if (m_stalled || !m_owed.empty()) return std::nullopt;
  return m_chained;
}

std::optional<LinkInstant> MonitorExchanges::Deadline() const {
  if (!m_chained || m_owed.empty()) return std::nullopt;
  return m_owed.back().sentAt + kAnswerTimeout;
}

std::optional<ExchangeWrite> MonitorExchanges::Overdue(LinkInstant now) {
  const std::optional<LinkInstant> due = Deadline();
  if (!due || now < *due) return std::nullopt;
  m_owed.clear();
  return Next();
}

}  // namespace zembra
