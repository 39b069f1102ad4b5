#pragma once
// What auto-tuning aims for, as a rule that ranks two experiments: the
// largest overshoot the user accepts comes first, then the fastest settling
// under it. An experiment that failed (overspeed, silence, a response that
// never settles or keeps oscillating) ranks below every measured one, so a
// search moves away from it.
//
// The rule only ranks, it never adds or weighs figures: the search built on
// it compares candidates and never computes differences of their figures,
// so the measurement's noise can reorder two close candidates but cannot
// steer the search by its size.

namespace zembra::tuning {

enum class ExperimentOutcome {
  Measured,     // the step ran and settled: overshoot and settling are numbers
  NotSettled,   // the response never stayed inside the settling band
  Oscillating,  // the response kept oscillating to the end of the recording
  Overspeed,    // the motor ran beyond the speed the step test allows
  Silent,       // the drive stopped answering
};

struct ExperimentResult {
  ExperimentOutcome outcome = ExperimentOutcome::NotSettled;
  double overshootPercent = 0.0;  // of the step; 0 when the response never passed it
  double settlingMs = 0.0;        // from the step into the band, for good

  // A measured step. Figures that are not finite, or a negative settling
  // time, cannot be ranked: the step counts as not settled.
  static ExperimentResult Measured(double overshootPercent, double settlingMs);
  static ExperimentResult Failure(ExperimentOutcome why);
  bool Failed() const { return outcome != ExperimentOutcome::Measured; }
};

class TuningAim {
 public:
  // The largest overshoot accepted, in per cent of the step (not below 0).
  explicit TuningAim(double maxOvershootPercent);

  double MaxOvershootPercent() const { return m_maxOvershootPercent; }
  // Measured, and within the overshoot accepted.
  bool Met(const ExperimentResult& result) const;
  // The same rule accepting no more than `percent` of overshoot, or this
  // one's, whichever is less.
  TuningAim Capped(double percent) const;

  // Whether `a` ranks strictly before `b`: those that meet the aim by their
  // settling time (the smaller overshoot when the times are equal); then
  // those measured beyond the aim, by their overshoot (then settling); then
  // the failed ones, all alike. A strict weak order: ranking a list by it
  // gives the same first element however the list was ordered.
  bool Better(const ExperimentResult& a, const ExperimentResult& b) const;

 private:
  enum class Tier { MeetsAim, BeyondAim, Failed };
  Tier TierOf(const ExperimentResult& result) const;

  double m_maxOvershootPercent;
};

}  // namespace zembra::tuning
