#pragma once
// The clock every stamp of the link is taken on: when a command's bytes
// were handed to the port, when a reply's last byte arrived. Microseconds
// of the monotonic clock (steady_clock is CLOCK_MONOTONIC here), so a stamp
// compares with another process's reading of the same clock, and the time
// bytes spend on the line at 9600 or 19200 baud (about a millisecond a
// byte) is resolved, where the millisecond tick count is not.
#include <chrono>
#include <cstdint>

namespace zembra {

using LinkInstant = std::chrono::time_point<std::chrono::steady_clock, std::chrono::microseconds>;

inline LinkInstant LinkNow() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::steady_clock::now());
}

static_assert(sizeof(std::uintptr_t) >= sizeof(std::int64_t), "a stamp travels in a message's word");

// A stamp as it travels in a message's word, and back; the epoch (0) means
// "no stamp".
constexpr std::uintptr_t StampWord(LinkInstant at) {
  return static_cast<std::uintptr_t>(at.time_since_epoch().count());
}
constexpr LinkInstant StampFromWord(std::uintptr_t word) {
  return LinkInstant(std::chrono::microseconds(static_cast<std::int64_t>(word)));
}

}  // namespace zembra
