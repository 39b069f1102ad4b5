/*
 * Start resets the four fields; the tick, answer and poll calls then read or set them, comparing
 * ticks by unsigned difference.
 */
#include "monitor/core/PollPacer.h"

namespace zembra {

void PollPacer::Start(bool fast) {
  m_fast = fast;
  m_held = false;
  m_outstanding = false;
  m_lastPoll = 0;
}

bool PollPacer::Quiet(std::uint32_t now) const {
  return m_held && (!m_outstanding || now - m_lastPoll >= kAnswerTimeoutMs);
}

bool PollPacer::DueOnTick(std::uint32_t now) const {
  if (m_held) return false;
  if (!m_fast) return true;
  // Tick counts wrap; their difference does not.
  return !m_outstanding || now - m_lastPoll >= kAnswerTimeoutMs;
}

bool PollPacer::DueOnAnswer() {
  // Any answer clears the outstanding flag, even while held, so Quiet can turn true.
  m_outstanding = false;
  return m_fast && !m_held;
}

void PollPacer::Polled(std::uint32_t now, bool written) {
  m_outstanding = written;
  m_lastPoll = now;
}

}  // namespace zembra
