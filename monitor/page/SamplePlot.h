#pragma once
// How the monitoring samples are drawn on the chart: one series per
// quantity in its colour, the grid under them, the whole store replayed
// within the X range, and each new sample as the store placed it.
#include "monitor/core/SampleStore.h"

namespace zembra {

class CLineChartCtrl;

class SamplePlot {
 public:
  // The five monitoring series, in the order of MonitorSeries.
  static void AddSeries(CLineChartCtrl& chart);
  static void DrawGrid(CLineChartCtrl& chart);
  static void Replay(CLineChartCtrl& chart, const SampleStore& samples);
  // Draws what adding a sample of `series` gave; true when it began a new
  // page of time (the grid was drawn anew and the axes need repainting).
  static bool Draw(CLineChartCtrl& chart, const SampleStore& samples, MonitorSeries series,
                   const SampleResult& result);
};

}  // namespace zembra
