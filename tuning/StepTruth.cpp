/*
 * Holds a step run against a record of what the drive measured. Compare reads the record at each
 * run sample's time, within that sample's own repetition, and moves repetitions after the first by
 * their difference from the first's level before the step, when StepMerge::OntoFirstLevel says the
 * merge does so for the kind. It turns the differences into a root-mean-square distance. It then
 * samples the first repetition's record on a fine grid over the run's window and analyses it with
 * StepResponse, the same analysis the run gets. The agreement tests compare one figure with the
 * record's within fixed tolerances.
 */
#include "tuning/StepTruth.h"

#include "tuning/StepMerge.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace zembra {

namespace {

// The record of one repetition on the grid over [from, to].
std::vector<TimedValue> OnGrid(const StepTruthCheck::Record& record, int repetition, double from, double to) {
  std::vector<TimedValue> grid;
  // The number of whole grid intervals in the window. Each point is computed from `from` and not
  // by adding 0.1 again and again, so the grid does not drift. When `to` lies below `from`, the
  // loop never runs and the reserve clamps to zero.
  const auto steps = static_cast<long>(std::floor((to - from) / StepTruthCheck::kRecordGridMs));
  grid.reserve(static_cast<std::size_t>(std::max(0L, steps + 1)));
  for (long k = 0; k <= steps; ++k) {
    const double t = from + static_cast<double>(k) * StepTruthCheck::kRecordGridMs;
    // Grid times where the record has no value are left out, so the grid can have gaps.
    if (const std::optional<double> there = record(repetition, t)) grid.push_back({t, *there});
  }
  return grid;
}

// Where the merge moves each repetition onto the level the first rested
// at, the record's repetitions are moved the same way, by the record's own
// levels before their steps.
class LevelShifts {
 public:
  LevelShifts(const StepTruthCheck::Record& record, StepKind kind, double from)
      : m_record(record), m_moved(StepMerge::OntoFirstLevel(kind)), m_from(from),
        m_first(m_moved ? Level(0) : std::nullopt) {}

  double Of(int repetition) {
    if (!m_first || repetition == 0) return 0.0;
    // Each repetition's shift is worked out once and kept in the map. A repetition whose level
    // cannot be found keeps 0. For example, if the first rested at 1000 and repetition 2 at 1004,
    // the shift is -4.
    auto [at, added] = m_shifts.try_emplace(repetition, 0.0);
    if (added) {
      if (const std::optional<double> level = Level(repetition)) at->second = *m_first - *level;
    }
    return at->second;
  }

 private:
  std::optional<double> Level(int repetition) const {
    // The level comes from the record between the run's first time and the step at 0 ms, on the
    // same grid.
    return StepMerge::LevelBefore(OnGrid(m_record, repetition, m_from, 0.0));
  }

  const StepTruthCheck::Record& m_record;
  bool m_moved;
  double m_from;
  std::optional<double> m_first;
  std::map<int, double> m_shifts;
};

// How long the record takes to move half a unit around `at`.
double HalfUnitMs(const StepTruthCheck::Record& record, double at) {
  const std::optional<double> a = record(0, at - StepTruthCheck::kSlopeSpanMs / 2);
  const std::optional<double> b = record(0, at + StepTruthCheck::kSlopeSpanMs / 2);
  const double slope = a && b ? std::abs(*b - *a) / StepTruthCheck::kSlopeSpanMs : 0.0;  // units a ms
  // For example, a record that moves 0.2 units in a ms takes 2.5 ms. One that moves 0.01 in a ms
  // would take 50 ms and is capped at 10. A missing reading or a flat record also gives the cap.
  return slope > 0.0 ? std::min(0.5 / slope, StepTruthCheck::kMaxReadingMs) : StepTruthCheck::kMaxReadingMs;
}

}  // namespace

StepTruth StepTruthCheck::Compare(const StepRun& run, const Record& record) {
  StepTruth truth;
  // An empty run gives no samples, a distance of 0 and default figures.
  if (run.samples.empty()) return truth;
  const double from = run.samples.front().timeMs;
  LevelShifts shifts(record, run.kind, from);
  double sumSquares = 0.0;
  for (std::size_t i = 0; i < run.samples.size(); ++i) {
    // Samples beyond the end of repetitionOf count as the first repetition.
    const int repetition = i < run.repetitionOf.size() ? run.repetitionOf[i] : 0;
    const std::optional<double> there = record(repetition, run.samples[i].timeMs);
    if (!there) continue;
    const double off = run.samples[i].value - (*there + shifts.Of(repetition));
    sumSquares += off * off;
    ++truth.samples;
  }
  if (truth.samples > 0) truth.rmsDistance = std::sqrt(sumSquares / static_cast<double>(truth.samples));
  // The first repetition's record over the window the run covers.
  const std::vector<TimedValue> grid = OnGrid(record, 0, from, run.samples.back().timeMs);
  truth.record = StepResponse::Analyse(grid, StepSetup{0.0, run.target, std::nullopt});
  if (const std::optional<double> settled = truth.record.settlingTimeMs.value)
    truth.settlingReadingMs = HalfUnitMs(record, *settled);
  return truth;
}

bool StepTruthCheck::TimesAgree(const StepFigure& run, const StepFigure& record) {
  if (!run.value || !record.value) return false;
  // For example, a record's 200 ms allows 4 ms, so a run's 203 ms agrees. A record's 30 ms allows
  // only 0.6 ms, which is raised to the 1 ms floor.
  return std::abs(*run.value - *record.value) <= std::max(kTimeShare * std::abs(*record.value), kTimeFloorMs);
}

bool StepTruthCheck::SettlingAgrees(const StepFigure& run, const StepTruth& truth) {
  const StepFigure& record = truth.record.settlingTimeMs;
  if (!run.value || !record.value) return false;
  // For example, with a record of 200 ms and a reading of 2.5 ms, the run may lie 6.5 ms away.
  const double within = std::max(kTimeShare * std::abs(*record.value), kTimeFloorMs) + truth.settlingReadingMs;
  return std::abs(*run.value - *record.value) <= within;
}

bool StepTruthCheck::OvershootsAgree(const StepFigure& run, const StepFigure& record) {
  if (!run.value || !record.value) return false;
  // Overshoots are compared in points and not as a share, so 12 and 13.5 agree.
  return std::abs(*run.value - *record.value) <= kOvershootPoints;
}

}  // namespace zembra
