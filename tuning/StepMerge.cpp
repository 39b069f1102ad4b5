/*
 * Turns the recordings of repeated steps into one curve. Each recording's pre-step level is the
 * mean of its samples before time zero, and a move's samples are shifted onto the first
 * recording's level. All samples are then tagged with their repetition and sorted by time, and the
 * median gap between neighbours gives the merged curve's period.
 */
#include "tuning/StepMerge.h"

#include <algorithm>
#include <numeric>

namespace zembra {

std::optional<double> StepMerge::LevelBefore(std::span<const TimedValue> samples) {
  double sum = 0.0;
  int count = 0;
  for (const TimedValue& s : samples) {
    // Time zero is the step, so a sample at exactly 0 ms counts as response, not as level.
    if (s.timeMs >= 0.0) continue;
    sum += s.value;
    ++count;
  }
  if (count == 0) return std::nullopt;
  return sum / count;
}

std::optional<double> StepMerge::MedianGap(std::vector<double> times) {
  if (times.size() < 2) return std::nullopt;
  std::sort(times.begin(), times.end());
  std::vector<double> gaps(times.size() - 1);
  for (std::size_t i = 1; i < times.size(); ++i) gaps[i - 1] = times[i] - times[i - 1];
  const std::size_t middle = gaps.size() / 2;
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(middle), gaps.end());
  if (gaps.size() % 2 == 1) return gaps[middle];
  // An even count: the mean of the two middle gaps.
  const double upper = gaps[middle];
  // nth_element leaves only gaps no larger than the middle one before it, so their maximum is the
  // lower middle. For example, gaps 1, 4, 2, 3 give 3 and 2, so the result is 2.5.
  const double lower = *std::max_element(gaps.begin(), gaps.begin() + static_cast<long>(middle));
  return (lower + upper) / 2.0;
}

MergedStep StepMerge::Merge(std::span<const StepRecording> recordings, StepKind kind) {
  MergedStep merged;
  if (recordings.empty()) return merged;
  const std::optional<double> first = LevelBefore(recordings.front().samples);
  merged.before = first.value_or(0.0);
  struct Tagged {
    TimedValue sample;
    int repetition;
  };
  std::vector<Tagged> all;
  for (std::size_t r = 0; r < recordings.size(); ++r) {
    const std::span<const TimedValue> samples = recordings[r].samples;
    const std::optional<double> level = LevelBefore(samples);
    // A shift happens only when both levels are known. For example, a first level of 100 and this
    // recording's 97 add 3 to every sample.
    const double shift = OntoFirstLevel(kind) && first && level ? *first - *level : 0.0;
    for (const TimedValue& s : samples) all.push_back({{s.timeMs, s.value + shift}, static_cast<int>(r)});
  }
  // Stable: samples at the same time keep the order of their repetitions.
  std::stable_sort(all.begin(), all.end(),
                   [](const Tagged& a, const Tagged& b) { return a.sample.timeMs < b.sample.timeMs; });
  merged.samples.reserve(all.size());
  merged.repetition.reserve(all.size());
  std::vector<double> times;
  times.reserve(all.size());
  for (const Tagged& t : all) {
    merged.samples.push_back(t.sample);
    merged.repetition.push_back(t.repetition);
    times.push_back(t.sample.timeMs);
  }
  merged.effectivePeriodMs = MedianGap(std::move(times));
  return merged;
}

}  // namespace zembra
