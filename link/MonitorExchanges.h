#pragma once
// The monitoring holder's exchanges with the drive, without I/O: which of
// its commands are still owed a reply (oldest first, since the drive
// answers in the order it is asked), which reply answers which command,
// and what the link writes by itself when an exchange ends. With fast
// sampling the link sends the next poll as soon as the line is free (no
// exchange owed), so the rate is set by the line and the drive, not by how
// soon the page gets to a reply, and the polls it sends never share the
// line with another exchange. A chained poll unanswered for kAnswerTimeout
// is given up and asked again; any command unanswered for kGiveUp is given
// up, so one lost reply cannot shift every later one onto the wrong command.
//
// Not thread-safe: the engine calls it under one lock, from the thread
// that sends and the receive thread.
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "link/CommandVocabulary.h"
#include "link/LinkClock.h"

namespace zembra {

// Why the holder sent a command: a poll, whose answer is a sample, or
// another command (motion, a step), whose answer ("OK", "ERR") is not.
enum class ExchangeKind { Poll, Command };

struct ExchangeWrite {
  std::string text;
  ExchangeKind kind = ExchangeKind::Poll;
  CommandCode code = kCodeUnknown;
};

struct Exchange {
  ExchangeKind kind = ExchangeKind::Poll;
  CommandCode code = kCodeUnknown;
  LinkInstant sentAt{};  // when the port took its bytes
};

class MonitorExchanges {
 public:
  static constexpr std::chrono::milliseconds kAnswerTimeout{100};
  static constexpr std::chrono::milliseconds kGiveUp{1000};
  // Bounds what is owed when the drive is silent and the holder keeps asking.
  static constexpr std::size_t kMaxOwed = 64;

  // The link was taken anew: nothing owed, queued or chained.
  void Reset();
  // Fast sampling: after each answer, with nothing else owed, `poll`
  // follows at once.
  void Chain(ExchangeWrite poll);
  // No poll follows the answers any more (what is owed still is).
  void Unchain() {
    m_chained.reset();
    m_stalled = false;
  }
  bool Chaining() const { return m_chained.has_value(); }
  // The holder has not taken what it was told: the chain waits for it
  // rather than run ahead of the window without bound (a drive that
  // answers at once, a window busy drawing).
  void Stall() { m_stalled = m_chained.has_value(); }
  // The holder took its answers: what the link writes now, as Next().
  std::optional<ExchangeWrite> Resume();

  // A command of the holder's left at `at`.
  void Written(const ExchangeWrite& write, LinkInstant at);
  // The command a reply arriving at `arrived` answers; nothing when none is
  // owed one.
  std::optional<Exchange> Answer(LinkInstant arrived);
  std::size_t Owed() const { return m_owed.size(); }
  // A poll among what is owed: a chain started now follows its answer
  // rather than put a second poll on the line.
  bool PollOwed() const;
  // Not chaining, and nothing owed that may still be answered: the newest
  // was sent at least kAnswerTimeout ago, or nothing is owed at all.
  bool Quiet(LinkInstant now) const;

  // What the link writes by itself now: the chained poll, unless an
  // exchange is owed or the chain is stalled.
  std::optional<ExchangeWrite> Next() const;
  // When the newest chained exchange is overdue; nothing when none is owed
  // or nothing chains.
  std::optional<LinkInstant> Deadline() const;
  // Past the deadline: the owed exchanges are given up and what comes
  // next is returned, as after an answer.
  std::optional<ExchangeWrite> Overdue(LinkInstant now);

 private:
  void GiveUpOlderThan(LinkInstant now);

  std::deque<Exchange> m_owed;
  std::optional<ExchangeWrite> m_chained;
  bool m_stalled = false;
};

}  // namespace zembra
