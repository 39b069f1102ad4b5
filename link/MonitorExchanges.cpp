#include "link/MonitorExchanges.h"

namespace zembra {

void MonitorExchanges::Reset() {
  m_owed.clear();
  m_queued.clear();
  m_chained.reset();
}

void MonitorExchanges::Chain(ExchangeWrite poll) { m_chained = std::move(poll); }

std::vector<ExchangeWrite> MonitorExchanges::Unchain() {
  m_chained.reset();
  std::vector<ExchangeWrite> waiting(std::make_move_iterator(m_queued.begin()), std::make_move_iterator(m_queued.end()));
  m_queued.clear();
  return waiting;
}

void MonitorExchanges::Written(const ExchangeWrite& write, LinkInstant at) {
  if (m_owed.size() >= kMaxOwed) m_owed.pop_front();
  m_owed.push_back({write.kind, write.code, at});
}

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

bool MonitorExchanges::Queue(ExchangeWrite write) {
  if (!m_chained || m_owed.empty()) return false;
  m_queued.push_back(std::move(write));
  return true;
}

std::optional<ExchangeWrite> MonitorExchanges::Next() {
  if (!m_owed.empty()) return std::nullopt;
  if (!m_queued.empty()) {
    ExchangeWrite next = std::move(m_queued.front());
    m_queued.pop_front();
    return next;
  }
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
