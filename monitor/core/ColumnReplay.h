#pragma once
// A replay that draws what a pixel column can show. Of the samples that
// fall into one column it visits only the first, the smallest, the largest
// and the last, in time order (the M4 aggregation of Jugel et al., VLDB
// 2014). Joined by one-pixel lines without antialiasing they set the same
// pixels as every sample joined: within a column every segment is part of
// one vertical run from the smallest to the largest value, and the segments
// between columns run between the same two samples either way. Finding a
// column's samples is a search in time and its extremes come from the
// series' block summaries, so a replay costs a few steps per column,
// whatever the number of samples.
#include <functional>

#include "monitor/core/ChartScale.h"
#include "monitor/core/SampleSeries.h"

namespace zembra {

class ColumnReplay {
 public:
  using Visit = std::function<void(ReplayStep, const MonitorSample&)>;

  // Walks the samples of `series` whose time lies in the scale's X range:
  // the first starts the curve, the others join it.
  static void Run(const SampleSeries& series, const ChartScale& scale, const Visit& visit);

 private:
  ColumnReplay(const SampleSeries& series, const ChartScale& scale, const Visit& visit)
      : m_series(series), m_scale(scale), m_visit(visit) {}
  int ColumnOf(std::size_t i) const { return m_scale.ToPixel(m_series[i].time, 0.0).x; }
  // The first sample after `i` in a later column than `i`'s, or `stop`.
  std::size_t ColumnEnd(std::size_t i, std::size_t stop) const;
  void Emit(std::size_t i);
  void Walk(std::size_t first, std::size_t stop);

  const SampleSeries& m_series;
  const ChartScale& m_scale;
  const Visit& m_visit;
  bool m_started = false;
  std::size_t m_last = 0;  // the sample visited last
};

}  // namespace zembra
