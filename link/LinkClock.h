#pragma once
// The clock every stamp of the link is taken on: when a command's bytes
// were handed to the port, when a reply's last byte arrived. Microseconds
// of the monotonic clock (steady_clock is CLOCK_MONOTONIC here), so a stamp
// compares with another process's reading of the same clock, and the time
// bytes spend on the line at 9600 or 19200 baud (about a millisecond a
// byte) is resolved, where the millisecond tick count is not.
#include <chrono>
#include <cstdint>
#include <thread>

namespace zembra {

using LinkInstant = std::chrono::time_point<std::chrono::steady_clock, std::chrono::microseconds>;

inline LinkInstant LinkNow() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::steady_clock::now());
}

static_assert(sizeof(std::uintptr_t) >= sizeof(std::int64_t), "a stamp travels in a message's word");

// The stamp on the window runtime's wrapping millisecond tick count
// (platform/Tick: the same clock, truncated to milliseconds).
inline std::uint32_t TickOf(LinkInstant at) {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}

// The whole milliseconds a window timer must run to end no earlier than
// `due`; 0 when it has passed. A pause that counts from a stamp (a reply's
// arrival, a command's send) is armed with this, so whatever happened
// since the stamp (a page drawing what the reply changed) falls inside it.
inline std::uint32_t TimerMsUntil(LinkInstant due) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<std::uint32_t>(left.count()) : 0;
}

// A window timer fires up to a couple of milliseconds after the whole
// milliseconds it was armed with (its own rounding and the event loop's),
// which on 39 pauses of a read is a read 3 % slower than the line. A pause
// that must end on time is armed kTimerLead early (TimerMsBefore) and the
// rest is slept out on the window's thread (SleepUntil): at most
// kTimerLead of a window that has nothing else to do inside a pause.
inline constexpr std::chrono::milliseconds kTimerLead{2};
inline std::uint32_t TimerMsBefore(LinkInstant due) { return TimerMsUntil(due - kTimerLead); }
inline void SleepUntil(LinkInstant due) {
  if (due - LinkNow() <= kTimerLead) std::this_thread::sleep_until(due);
}

// A stamp as it travels in a message's word, and back; the epoch (0) means
// "no stamp".
constexpr std::uintptr_t StampWord(LinkInstant at) {
  return static_cast<std::uintptr_t>(at.time_since_epoch().count());
}
constexpr LinkInstant StampFromWord(std::uintptr_t word) {
  return LinkInstant(std::chrono::microseconds(static_cast<std::int64_t>(word)));
}

}  // namespace zembra
