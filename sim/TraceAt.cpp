/*
 * Finds the model's state at a moment inside a time-ordered trace by binary search, then blends
 * the two rows around that moment.
 */
#include "sim/TraceAt.h"

#include <algorithm>

namespace zembra::sim {

std::optional<TraceRow> TraceAt(std::span<const TraceRow> rows, double timeMs) {
  // Written as a negated range test, so a NaN time also gives nullopt, since every comparison with
  // NaN is false.
  if (rows.empty() || !(timeMs >= rows.front().timeMs && timeMs <= rows.back().timeMs)) return std::nullopt;
  const auto after = std::lower_bound(rows.begin(), rows.end(), timeMs,
                                      [](const TraceRow& row, double t) { return row.timeMs < t; });
  // An exact match, or the first row, is returned as stored; otherwise a.timeMs < timeMs <
  // b.timeMs, so the gap below is never zero.
  if (after->timeMs == timeMs || after == rows.begin()) return *after;
  const TraceRow& a = *(after - 1);
  const TraceRow& b = *after;
  // E.g. rows at 10 and 11 ms with timeMs 10.25 give share 0.25, so a speed going from 100 to 104
  // reads 101.
  const double share = (timeMs - a.timeMs) / (b.timeMs - a.timeMs);
  const auto at = [share](double from, double to) { return from + (to - from) * share; };
  TraceRow row;
  row.timeMs = timeMs;
  row.referenceRpm = at(a.referenceRpm, b.referenceRpm);
  row.speedRpm = at(a.speedRpm, b.speedRpm);
  row.measuredRpm = at(a.measuredRpm, b.measuredRpm);
  row.positionCounts = at(a.positionCounts, b.positionCounts);
  row.currentMa = b.currentMa;  // the current flows unchanged through a step of the model
  return row;
}

}  // namespace zembra::sim
