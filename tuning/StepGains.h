#pragma once
// The gains a step test ran with, as the parameter page showed them when
// it started: the gains of the loop the step exercises (which fields those
// are is the drive's fact) and the acceleration, since a slow ramp hides
// the loop.
#include <functional>
#include <optional>

#include "drive/LoopGains.h"
#include "tuning/StepTest.h"

namespace zembra {

// A value taken from the parameter page. `unwritten` when the page showed
// an edit not yet written to the drive: the drive ran with something else.
struct ShownGain {
  double value = 0.0;
  bool unwritten = false;
};

// The speed gains for a speed step, the position gains for a move.
struct StepGains {
  StepGains() = default;
  StepGains(ShownGain p, ShownGain i, ShownGain d, ShownGain accel, std::optional<ShownGain> ff = std::nullopt)
      : proportional(p), integral(i), derivative(d), acceleration(accel), feedForward(ff) {}

  ShownGain proportional;
  ShownGain integral;
  ShownGain derivative;
  ShownGain acceleration;  // 加速度: a slow ramp hides the loop
  std::optional<ShownGain> feedForward;  // the position loop's 速度前馈系数

  bool AnyUnwritten() const;
};

// The loop a kind of step exercises: a speed step the speed loop, a move
// the position loop.
drive::Loop LoopOf(StepKind kind);

// The gains of `kind`'s loop and the acceleration, each as `shown` gives it.
StepGains ReadStepGains(StepKind kind, const std::function<ShownGain(drive::Field)>& shown);

}  // namespace zembra
