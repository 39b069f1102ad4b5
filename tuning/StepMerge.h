#pragma once
// Repeated steps made one curve (equivalent-time sampling): the same step
// from the same rest gives the same response, so the samples of N
// repetitions, each taken at another phase of the poll rhythm, are read on
// one time axis from their own step and interleave into N times the
// samples. Each repetition's values are moved onto the level the first
// started from, so a move that came back a few counts off, or a speed
// that rests a little off zero, does not draw a comb.
#include <optional>
#include <span>
#include <vector>

#include "tuning/StepResponse.h"
#include "tuning/StepTest.h"

namespace zembra {

// One repetition's samples, each at its time from that repetition's step.
struct StepRecording {
  std::vector<TimedValue> samples;
};

struct MergedStep {
  std::vector<TimedValue> samples;  // by time; a move's on the first repetition's level
  std::vector<int> repetition;      // for each sample, the repetition it came from (0-based)
  double before = 0.0;              // the level the first repetition started from
  // The median gap between neighbouring samples: what one repetition's
  // poll period has become. Nothing below two samples.
  std::optional<double> effectivePeriodMs;
};

class StepMerge {
 public:
  static MergedStep Merge(std::span<const StepRecording> recordings, StepKind kind);
  // Whether the repetitions of a kind of step are moved onto the level
  // the first started from.
  static bool OntoFirstLevel(StepKind kind) { return kind == StepKind::RelativeMove; }
  // The level a recording started from: the mean of its samples before
  // the step, or nothing when none came before it.
  static std::optional<double> LevelBefore(std::span<const TimedValue> samples);
  // The median of the gaps between neighbours of `times` (in any order);
  // nothing below two values.
  static std::optional<double> MedianGap(std::vector<double> times);
};

}  // namespace zembra
