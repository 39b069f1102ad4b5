#pragma once
// When the drive had a command: the moment its last byte reached the
// drive, from when its bytes were handed to the port and how long they
// take on the line. The drive reads the speed for a poll, and acts on a
// step, when that last byte arrives; its own time to answer is the same
// for every command and cancels out of the times between them. A command
// handed over while earlier bytes are still on their way waits behind
// them, as a serial line sends one byte after another, so each command
// is dated on the chain of every one sent before it.
//
// A line that is faster than its baud (a pseudo-terminal to a drive that
// keeps no line timing) gives itself away: its answers come back before
// the questions could have reached the drive. Once most have, the clock
// counts no time on the line at all, rather than a queue that grows
// without end.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "link/LinkClock.h"

namespace zembra {

class WireClock {
 public:
  // How long a number of bytes takes on the line (ten bits a byte at the
  // port's baud); zero when the baud is not known, which dates each
  // command at its send time.
  using WireTime = std::function<std::chrono::microseconds(std::size_t bytes)>;

  explicit WireClock(WireTime wireTime = {});

  // A command of `bytes` bytes whose bytes the port took at `sentAt`.
  // Commands may be told in any order (a poll is learnt of when its
  // answer comes, a step when it is sent); each is dated on all told so
  // far that went before it.
  void Sent(LinkInstant sentAt, std::size_t bytes);
  // When the last byte of the command told as sent at `sentAt` reached the
  // drive; nothing for a command never told.
  std::optional<LinkInstant> Arrival(LinkInstant sentAt) const;
  // The answer to the command sent at `sentAt` arrived at `arrivedAt`.
  void Answered(LinkInstant sentAt, LinkInstant arrivedAt);
  // False once the answers showed the line faster than its baud.
  bool LineTimed() const { return m_lineTimed; }
  void Clear();
  std::size_t Size() const { return m_sends.size(); }

 private:
  struct Send {
    LinkInstant sentAt;
    std::chrono::microseconds onLine;
    LinkInstant lineEnd;  // when its last byte has crossed
  };
  void Chain(std::size_t from);

  static constexpr int kEarlyAnswers = 3;

  WireTime m_wireTime;
  bool m_lineTimed = true;
  int m_early = 0;   // answers that came before their question could arrive
  int m_inTime = 0;
  std::vector<Send> m_sends;  // by send time
};

}  // namespace zembra
