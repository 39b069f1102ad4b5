#include "tuning/TuningAim.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace zembra::tuning {

ExperimentResult ExperimentResult::Measured(double overshootPercent, double settlingMs) {
  if (!std::isfinite(overshootPercent) || !std::isfinite(settlingMs) || settlingMs < 0.0)
    return Failure(ExperimentOutcome::NotSettled);
  // A response that stays below its final value has no overshoot; a
  // negative figure would otherwise rank it ahead of one that reached it.
  return {ExperimentOutcome::Measured, std::max(0.0, overshootPercent), settlingMs};
}

ExperimentResult ExperimentResult::Failure(ExperimentOutcome why) {
  // A failure carries no figures: nothing can rank it above another one.
  return {why == ExperimentOutcome::Measured ? ExperimentOutcome::NotSettled : why, 0.0, 0.0};
}

TuningAim::TuningAim(double maxOvershootPercent)
    : m_maxOvershootPercent(std::isfinite(maxOvershootPercent) ? std::max(0.0, maxOvershootPercent) : 0.0) {}

TuningAim::Tier TuningAim::TierOf(const ExperimentResult& result) const {
  if (result.Failed()) return Tier::Failed;
  return result.overshootPercent <= m_maxOvershootPercent ? Tier::MeetsAim : Tier::BeyondAim;
}

bool TuningAim::Met(const ExperimentResult& result) const { return TierOf(result) == Tier::MeetsAim; }

TuningAim TuningAim::Capped(double percent) const { return TuningAim(std::min(m_maxOvershootPercent, percent)); }

bool TuningAim::Better(const ExperimentResult& a, const ExperimentResult& b) const {
  const Tier ta = TierOf(a);
  const Tier tb = TierOf(b);
  if (ta != tb) return ta < tb;
  switch (ta) {
    case Tier::MeetsAim:
      return std::tie(a.settlingMs, a.overshootPercent) < std::tie(b.settlingMs, b.overshootPercent);
    case Tier::BeyondAim:
      return std::tie(a.overshootPercent, a.settlingMs) < std::tie(b.overshootPercent, b.settlingMs);
    case Tier::Failed:
      break;
  }
  return false;
}

}  // namespace zembra::tuning
