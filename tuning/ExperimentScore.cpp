#include "tuning/ExperimentScore.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zembra::tuning {
namespace {

// The samples after the step as shares of the way from `before` to
// `target`, in time order.
std::vector<TimedValue> Shares(std::span<const TimedValue> samples, double before, double target) {
  std::vector<TimedValue> shares;
  const double step = target - before;
  for (const TimedValue& s : samples)
    if (s.timeMs >= 0.0 && std::isfinite(s.timeMs) && std::isfinite(s.value))
      shares.push_back({s.timeMs, (s.value - before) / step});
  std::stable_sort(shares.begin(), shares.end(), [](const TimedValue& a, const TimedValue& b) { return a.timeMs < b.timeMs; });
  return shares;
}

// How often `shares` pass from beyond the band on one side of their mean
// to beyond it on the other.
int Swings(std::span<const TimedValue> shares) {
  if (shares.empty()) return 0;
  double sum = 0.0;
  for (const TimedValue& s : shares) sum += s.value;
  const double middle = sum / static_cast<double>(shares.size());
  int swings = 0;
  int side = 0;  // +1 beyond the band above the middle, -1 below it
  for (const TimedValue& s : shares) {
    const int now = s.value > middle + StepResponse::kBand ? 1 : s.value < middle - StepResponse::kBand ? -1 : 0;
    if (now != 0 && now != side) {
      ++swings;
      side = now;
    }
  }
  return swings;
}

}  // namespace

ExperimentResult ExperimentScore::Of(const StepRun& run) {
  const StepFigures& f = run.figures;
  if (f.settlingTimeMs.value && f.overshootPercent.value)
    return ExperimentResult::Measured(*f.overshootPercent.value, *f.settlingTimeMs.value);
  return ExperimentResult::Failure(Oscillating(run.samples, f.before, run.target) ? ExperimentOutcome::Oscillating
                                                                                 : ExperimentOutcome::NotSettled);
}

bool ExperimentScore::Oscillating(std::span<const TimedValue> samples, double before, double target) {
  if (!std::isfinite(target - before) || target == before) return false;
  const std::vector<TimedValue> shares = Shares(samples, before, target);
  if (shares.empty()) return false;
  // Swings count about the middle the response keeps (a ring around a
  // level short of the target rings all the same), from where it first
  // got there, over the last half of the recording.
  const auto reached = std::find_if(shares.begin(), shares.end(),
                                    [](const TimedValue& s) { return s.value >= 1.0 - StepResponse::kBand; });
  if (reached == shares.end()) return false;
  const double from = std::max(reached->timeMs, shares.back().timeMs / 2.0);
  const auto window = std::find_if(reached, shares.end(), [&](const TimedValue& s) { return s.timeMs >= from; });
  if (window == shares.end()) return false;
  return Swings(std::span<const TimedValue>(&*window, static_cast<std::size_t>(shares.end() - window))) >=
         kOscillationSwings;
}

std::optional<double> ExperimentScore::NoiseAtRest(std::span<const TimedValue> samples) {
  std::vector<double> rest;
  for (const TimedValue& s : samples)
    if (s.timeMs < 0.0 && std::isfinite(s.value)) rest.push_back(s.value);
  if (rest.size() < 3) return std::nullopt;
  double mean = 0.0;
  for (double v : rest) mean += v;
  mean /= static_cast<double>(rest.size());
  double squares = 0.0;
  for (double v : rest) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(rest.size() - 1));
}

double ExperimentScore::MarginPercent(std::span<const TimedValue> samples, double stepSize) {
  const std::optional<double> noise = NoiseAtRest(samples);
  if (!noise || stepSize == 0.0 || !std::isfinite(stepSize)) return 0.0;
  return kNoiseSigmas * *noise / std::fabs(stepSize) * 100.0;
}

QString ExperimentScore::Describe(const ExperimentResult& result) {
  switch (result.outcome) {
    case ExperimentOutcome::Measured:
      return QStringLiteral("%1 %2%，%3 %4 ms")
          .arg(StepResponse::OvershootCaption())
          .arg(result.overshootPercent, 0, 'f', 1)
          .arg(StepResponse::SettlingCaption())
          .arg(result.settlingMs, 0, 'f', 1);
    case ExperimentOutcome::NotSettled: return QStringLiteral("未稳定");
    case ExperimentOutcome::Oscillating: return QStringLiteral("持续振荡");
    case ExperimentOutcome::Overspeed: return QStringLiteral("超速");
    case ExperimentOutcome::Silent: return QStringLiteral("驱动器无应答");
  }
  return {};
}

}  // namespace zembra::tuning
