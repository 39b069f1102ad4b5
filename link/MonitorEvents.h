#pragma once
// What the monitoring holder hears of its exchanges, handed over from the
// thread that saw them (the receive thread, or the sender) to the holder's
// window: each answer with the command it answers, and each command the
// link sent by itself (a chained poll, a command queued for the gap between
// polls). Shared by the engine and the holder, so neither outlives it.
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "link/MonitorExchanges.h"

namespace zembra {

struct MonitorEvent {
  enum class Kind { Answered, Sent };
  Kind kind = Kind::Answered;
  Exchange exchange;       // the command answered, or the one sent
  LinkInstant arrivedAt{};  // Answered: when the reply's last byte arrived
  std::string text;        // Answered: the reply between "#" and "\r"
};

class MonitorEventQueue {
 public:
  void Push(MonitorEvent event) {
    std::lock_guard lock(m_mutex);
    if (event.kind == MonitorEvent::Kind::Answered) ++m_answers;
    m_events.push_back(std::move(event));
  }
  std::vector<MonitorEvent> TakeAll() {
    std::lock_guard lock(m_mutex);
    std::vector<MonitorEvent> taken(std::make_move_iterator(m_events.begin()), std::make_move_iterator(m_events.end()));
    m_events.clear();
    m_answers = 0;
    return taken;
  }
  // Answers pushed and not yet taken.
  std::size_t Answers() {
    std::lock_guard lock(m_mutex);
    return m_answers;
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
    m_answers = 0;
  }

 private:
  std::mutex m_mutex;
  std::deque<MonitorEvent> m_events;
  std::size_t m_answers = 0;
};

}  // namespace zembra
