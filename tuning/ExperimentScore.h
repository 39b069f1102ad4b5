#pragma once
// A finished step run read as one experiment of the tuning search: its
// overshoot and settling time when it settled, or why it failed. A run
// that did not settle either kept oscillating to the end of its recording
// (the loop rings: back away from more gain) or crept (the loop is slow,
// or stuck short of its target); both rank as failures, and the words for
// the user tell them apart.
//
// The settling band is the step analysis's own (StepResponse::kBand), so
// the search, the figures the page shows and the proof on the drive's
// trace all judge one band.
#include <optional>
#include <span>

#include "tuning/StepResponse.h"
#include "tuning/StepRun.h"
#include "tuning/TuningAim.h"

namespace zembra::tuning {

class ExperimentScore {
 public:
  // How many times the response must swing through the band's far sides
  // within the last half of the recording to count as oscillating: one
  // period and a half of a ring that did not die down.
  static constexpr int kOscillationSwings = 3;
  // The margin below the aim and the band, in standard deviations of the
  // noise at rest: a peak read from noisy samples may lie this much above
  // the true one, and the true one above it.
  static constexpr double kNoiseSigmas = 3.0;

  static ExperimentResult Of(const StepRun& run);
  // Whether the response, once it first reached the target, keeps swinging
  // from beyond the band on one side to beyond it on the other through the
  // last half of the recording. `samples` are ms from the step.
  static bool Oscillating(std::span<const TimedValue> samples, double before, double target);
  // The standard deviation of the samples before the step; nothing with
  // fewer than three of them.
  static std::optional<double> NoiseAtRest(std::span<const TimedValue> samples);
  // A margin for GainSearchOptions::overshootMarginPercent from the noise
  // at rest, in percentage points of the step.
  static double MarginPercent(std::span<const TimedValue> samples, double stepSize);
  // "超调量 1.3%，调节时间 12.0 ms", "持续振荡", "未稳定", ...
  static QString Describe(const ExperimentResult& result);
};

}  // namespace zembra::tuning
