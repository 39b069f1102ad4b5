#pragma once
// What a step test needs of the drive link, whoever provides it: the
// monitoring page over its hold of the link, a command-line run over its
// own. The run holds the link for its whole length, has the quantity it
// watches polled as fast as the line carries, and sends its own commands
// between the polls.
#include <string>

#include "link/SendResult.h"
#include "tuning/StepTest.h"

namespace zembra {

class StepLink {
 public:
  virtual ~StepLink() = default;

  // Holds the link for a run of `kind`: nothing else may talk to the drive
  // until it is given back, and the run's quantity (speed for a speed step,
  // position for a move) is polled at the line's pace, every answer handed
  // to the run. Refused, holding nothing, with the reason.
  [[nodiscard]] virtual SendResult HoldForStep(StepKind kind) = 0;
  // Gives the link back. Sends nothing.
  virtual void ReleaseFromStep() = 0;
  // A step, return or stop command, written as it is between the polls.
  [[nodiscard]] virtual SendResult SendStepCommand(const std::string& command) = 0;
};

}  // namespace zembra
