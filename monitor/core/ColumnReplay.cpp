/*
 * Run narrows the series by binary search to samples with times inside [x.min, x.max], which
 * relies on times sorted ascending. Walk then goes column by column. ColumnEnd finds where each
 * column ends by doubling and then bisecting. Emit visits the first, extreme and last samples,
 * skips a repeat of the index just visited, and uses Move only for the very first sample.
 */
#include "monitor/core/ColumnReplay.h"

#include <algorithm>

namespace zembra {

void ColumnReplay::Run(const SampleSeries& series, const ChartScale& scale, const Visit& visit) {
  const auto first = std::lower_bound(series.begin(), series.end(), scale.x.min,
                                      [](const MonitorSample& s, double t) { return s.time < t; });
  const auto stop = std::upper_bound(first, series.end(), scale.x.max,
                                     [](double t, const MonitorSample& s) { return t < s.time; });
  // An empty visible range visits nothing, not even a Move.
  if (first == stop) return;
  ColumnReplay(series, scale, visit)
      .Walk(static_cast<std::size_t>(first - series.begin()), static_cast<std::size_t>(stop - series.begin()));
}

std::size_t ColumnReplay::ColumnEnd(std::size_t i, std::size_t stop) const {
  const int column = ColumnOf(i);
  // Sparse samples leave a column after one or two; dense ones are found
  // by doubling the step and then halving it.
  std::size_t inside = i;
  std::size_t step = 1;
  // Example: if samples i..i+5 share a column, doubling reaches inside = i+3 with beyond = i+7,
  // and bisection returns i+6.
  while (inside + step < stop && ColumnOf(inside + step) <= column) {
    inside += step;
    step *= 2;
  }
  std::size_t beyond = std::min(inside + step, stop);
  while (beyond - inside > 1) {
    const std::size_t middle = inside + (beyond - inside) / 2;
    if (ColumnOf(middle) <= column) {
      inside = middle;
    } else {
      beyond = middle;
    }
  }
  return beyond;
}

void ColumnReplay::Emit(std::size_t i) {
  // Skips an extreme that coincides with the first or the last sample.
  if (m_started && i == m_last) return;
  m_visit(m_started ? ReplayStep::Line : ReplayStep::Move, m_series[i]);
  m_started = true;
  m_last = i;
}

void ColumnReplay::Walk(std::size_t first, std::size_t stop) {
  for (std::size_t i = first; i < stop;) {
    const std::size_t end = ColumnEnd(i, stop);
    Emit(i);
    // One or two samples are already covered by the first and last; extremes matter only from
    // three on.
    if (end - i > 2) {
      const SampleSeries::Extremes e = m_series.ExtremesOf(i, end);
      // Extremes go in index order, so the curve stays in time order.
      Emit(std::min(e.smallest, e.largest));
      Emit(std::max(e.smallest, e.largest));
    }
    Emit(end - 1);
    i = end;
  }
}

}  // namespace zembra
