#pragma once
// One finished step test as it is kept beside the others: its curve from
// the step, its figures, and the loop gains and acceleration the parameter
// page showed when it ran.
#include <QColor>
#include <cstdint>
#include <optional>
#include <vector>

#include "tuning/StepGains.h"
#include "tuning/StepResponse.h"
#include "tuning/StepTest.h"

namespace zembra {

struct StepRun {
  int number = 0;  // counted from 1 over the page's life
  StepKind kind = StepKind::SpeedStep;
  std::int32_t size = 0;
  double target = 0.0;
  std::vector<TimedValue> samples;  // ms from the step
  // For each sample, the repetition it came from (0-based); empty for a
  // run kept before repetitions were counted.
  std::vector<int> repetitionOf;
  StepFigures figures;
  StepGains gains;
  int colourIndex = 0;  // into StepRunHistory's palette
  // How many repetitions were merged into `samples`, the median gap between
  // neighbouring samples they gave, and one repetition's poll period.
  int repetitions = 1;
  std::optional<double> effectivePeriodMs;
  std::optional<double> pollPeriodMs;
};

}  // namespace zembra
