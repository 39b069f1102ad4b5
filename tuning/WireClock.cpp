#include "tuning/WireClock.h"

#include <algorithm>

namespace zembra {

WireClock::WireClock(WireTime wireTime) : m_wireTime(std::move(wireTime)) {}

void WireClock::Sent(LinkInstant sentAt, std::size_t bytes) {
  const std::chrono::microseconds onLine = m_wireTime ? m_wireTime(bytes) : std::chrono::microseconds(0);
  // Usually the newest: then only it needs dating.
  const auto at = std::upper_bound(m_sends.begin(), m_sends.end(), sentAt,
                                   [](LinkInstant t, const Send& s) { return t < s.sentAt; });
  const std::size_t index = static_cast<std::size_t>(at - m_sends.begin());
  m_sends.insert(at, Send{sentAt, onLine, sentAt});
  Chain(index);
}

void WireClock::Chain(std::size_t from) {
  for (std::size_t i = from; i < m_sends.size(); ++i) {
    Send& s = m_sends[i];
    const LinkInstant start = i == 0 ? s.sentAt : std::max(s.sentAt, m_sends[i - 1].lineEnd);
    const LinkInstant end = start + s.onLine;
    // Later commands keep their dates once the chain meets them unchanged.
    if (i > from && end == s.lineEnd) return;
    s.lineEnd = end;
  }
}

std::optional<LinkInstant> WireClock::Arrival(LinkInstant sentAt) const {
  const auto at = std::lower_bound(m_sends.begin(), m_sends.end(), sentAt,
                                   [](const Send& s, LinkInstant t) { return s.sentAt < t; });
  if (at == m_sends.end() || at->sentAt != sentAt) return std::nullopt;
  return m_lineTimed ? at->lineEnd : at->sentAt;
}

void WireClock::Answered(LinkInstant sentAt, LinkInstant arrivedAt) {
  if (!m_lineTimed) return;
  const std::optional<LinkInstant> reached = Arrival(sentAt);
  if (!reached) return;
  // One answer paired with the wrong question (a late one from before) is
  // not a fast line; on a fast line nearly every answer is early.
  (*reached > arrivedAt ? m_early : m_inTime) += 1;
  if (m_early >= kEarlyAnswers && m_early > m_inTime) m_lineTimed = false;
}

void WireClock::Clear() {
  m_sends.clear();
  m_lineTimed = true;
  m_early = m_inTime = 0;
}

}  // namespace zembra
