#pragma once
// What a step test needs of the drive link, whoever provides it: the
// monitoring page over its hold of the link, a command-line run over its
// own. The run holds the link for its whole length, has the quantity it
// watches polled as fast as the line carries, and sends its own commands
// between the polls. A repeated step goes out on a quiet line and places
// the polls after it: the link holds its polls back, says when the line is
// quiet, and starts them again at a moment the run names.
#include <chrono>
#include <cstddef>
#include <string>

#include "link/LinkClock.h"
#include "link/SendResult.h"
#include "tuning/StepTest.h"

namespace zembra {

class StepLink {
 public:
  virtual ~StepLink() = default;

  // Holds the link for a run of `kind`: nothing else may talk to the drive
  // until it is given back, and the run's quantity (speed for a speed step,
  // position for a move) is polled at the line's pace, every answer handed
  // to the run with its poll's send stamp. Refused, holding nothing, with
  // the reason.
  [[nodiscard]] virtual SendResult HoldForStep(StepKind kind) = 0;
  // Gives the link back. Sends nothing.
  virtual void ReleaseFromStep() = 0;
  // A step, return or stop command, written as it is between the polls;
  // `sentAt` is set to the moment the port took its bytes (left alone
  // when the link cannot tell).
  [[nodiscard]] virtual SendResult SendStepCommand(const std::string& command, LinkInstant* sentAt) = 0;
  // How long `bytes` take on the line (ten bits a byte at the port's
  // baud); zero when the baud is not known.
  virtual std::chrono::microseconds WireTime(std::size_t bytes) const = 0;

  // No poll goes out after the one in flight until ResumePollsAt().
  virtual void PausePolls() = 0;
  // Paused, and no poll in flight that may still be answered.
  virtual bool LineQuiet() const = 0;
  // The next poll goes out at `at`, as close to it as the machine allows,
  // and the polls run on from it. A link waits for `at` when it is at most
  // kMaxResumeWait away, and otherwise polls at once.
  virtual void ResumePollsAt(LinkInstant at) = 0;
  static constexpr std::chrono::milliseconds kMaxResumeWait{50};

 protected:
  // For ResumePollsAt(): a timer cannot place a poll closer than a
  // millisecond, and the poll's place against the step is what a
  // repetition is for, so the caller's thread waits in place for an `at`
  // at most kMaxResumeWait away; a later one (a slow line) polls at once.
  static void WaitInPlaceFor(LinkInstant at) {
    if (at - LinkNow() > kMaxResumeWait) return;
    while (LinkNow() < at) {
    }
  }
};

}  // namespace zembra
