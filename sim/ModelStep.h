#pragma once

#include <cstdint>
#include <vector>

#include "sim/DriveModel.h"
#include "sim/MotorModel.h"

namespace zembra::sim {

// One step on the drive's model alone: no line, no thread, no clock. The
// drive is configured from `settings` (gains, 加速度, limits: the drive's
// own parameters, as a write over the line would leave them) and carries
// `plant`; the step is the command a step test sends ("V" or "MR"). The
// rows are what a virtual drive's trace records for the same step, and a
// run of a second costs well under a millisecond, so a search can run
// hundreds of them.
struct ModelStep {
  enum class Kind { Speed, Move };
  Kind kind = Kind::Speed;
  std::int32_t size = 500;  // rpm for a speed step, counts for a move
  int leadMs = 20;          // rows before the step
  int recordMs = 1000;      // rows after it

  // One row a millisecond, their time in ms from the step command (the
  // first row after the step is at 1 ms).
  std::vector<TraceRow> Run(const DriveSettings& settings, const Plant& plant) const;
};

}  // namespace zembra::sim
