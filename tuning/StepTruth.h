#pragma once
// A step run held against what the motor did: a record of the drive's own
// measurement (a virtual drive's trace), read at the instant each of the
// run's samples was taken, each from its own repetition's step as the
// drive had it, and moved onto the first repetition's level as the merge
// moves the run's. A run is true when its samples lie on that record and
// its figures are the record's own; the record's figures come from the
// same analysis as the run's, over the same window.
#include <cstddef>
#include <functional>
#include <optional>

#include "tuning/StepRun.h"

namespace zembra {

struct StepTruth {
  std::size_t samples = 0;   // the run's samples that the record covers
  double rmsDistance = 0.0;  // run minus record at the same instants, in the run's unit
  StepFigures record;        // the record's figures over the run's window
  // How long the record takes to move half a unit where it settles: a
  // drive that answers in whole units places a crossing of the band's
  // edge no closer than that, however finely the run samples it.
  double settlingReadingMs = 0.0;
};

class StepTruthCheck {
 public:
  // What the drive measured `msFromStep` after repetition `repetition`'s
  // step reached it; nothing where the record has no value.
  using Record = std::function<std::optional<double>(int repetition, double msFromStep)>;
  // The grid the record's figures are read on, finer than any poll.
  static constexpr double kRecordGridMs = 0.1;

  static StepTruth Compare(const StepRun& run, const Record& record);
  // How far a time figure of the run may lie from the record's: 2 % of
  // the record's or 1 ms, whichever is more; an overshoot, 2 points of
  // the step. False when either has no number.
  static bool TimesAgree(const StepFigure& run, const StepFigure& record);
  static bool OvershootsAgree(const StepFigure& run, const StepFigure& record);
  // As TimesAgree, give or take the record's settlingReadingMs.
  static bool SettlingAgrees(const StepFigure& run, const StepTruth& truth);
  static constexpr double kTimeShare = 0.02;
  static constexpr double kTimeFloorMs = 1.0;
  static constexpr double kOvershootPoints = 2.0;
  // The record's slope where it settles is read over this span; a record
  // that stands still there allows no more than kMaxReadingMs.
  static constexpr double kSlopeSpanMs = 1.0;
  static constexpr double kMaxReadingMs = 10.0;
};

}  // namespace zembra
