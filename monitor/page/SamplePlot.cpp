/*
 * Draws monitor samples onto the line chart: it sets the series colours, draws a grid, replays the
 * visible range in full, and adds one new sample at a time. Draw follows the outcome SampleStore
 * gave for a sample. A new page clears the plot and restarts every pen at its series' newest
 * sample.
 */
#include "monitor/page/SamplePlot.h"

#include <QColor>

#include "monitor/chart/LineChartCtrl.h"

namespace zembra {
namespace {

// Series colours, in the order the series are added.
const QColor kSeriesColours[SampleStore::kSeriesCount] = {
    QColor(255, 255, 0),  // reference: fed by nothing
    QColor(255, 0, 0),    // speed
    QColor(0, 0, 255),    // position
    QColor(255, 0, 255),  // current
    QColor(0, 255, 64),   // any other reply
};
const QColor kGridColour(0xF0, 0xF0, 0xF0);

}  // namespace

void SamplePlot::AddSeries(CLineChartCtrl& chart) {
  // Chart series indices follow the colour order, which is the MonitorSeries order that Replay and
  // Draw cast to.
  for (const QColor& colour : kSeriesColours) chart.AddSeries(colour);
}

void SamplePlot::DrawGrid(CLineChartCtrl& chart) {
  chart.ClearPlot();
  // Nine vertical lines split the width into tenths, and nineteen horizontal lines split the
  // height into twentieths. The black line at 50 of 100 marks the middle.
  for (int i = 1; i <= 9; ++i) chart.DrawVerticalLine(i, 10, kGridColour, Qt::SolidLine);
  for (int i = 5; i <= 95; i += 5) chart.DrawHorizontalLine(i, 100, kGridColour, Qt::SolidLine);
  chart.DrawHorizontalLine(50, 100, Qt::black, Qt::SolidLine);
}

void SamplePlot::Replay(CLineChartCtrl& chart, const SampleStore& samples) {
  const AxisRange x = chart.Scale().x;
  for (int i = 0; i < SampleStore::kSeriesCount; ++i) {
    // Only samples inside the chart's current x range are replayed, and the chart is refreshed
    // once after all the series are drawn.
    samples.Replay(static_cast<MonitorSeries>(i), x.min, x.max, [&](ReplayStep step, const MonitorSample& s) {
      if (step == ReplayStep::Move)
        chart.MoveTo(i, s.time, s.value);
      else
        chart.LineTo(i, s.time, s.value);
    });
  }
  chart.Refresh();
}

bool SamplePlot::Draw(CLineChartCtrl& chart, const SampleStore& samples, MonitorSeries series,
                      const SampleResult& result) {
  const int index = static_cast<int>(series);
  const MonitorSample& s = result.sample;
  switch (result.outcome) {
    case SampleOutcome::First:
      // The first sample only places the pen, at x 0.
      chart.MoveTo(index, 0, s.value);
      return false;
    case SampleOutcome::TimedOut:
    case SampleOutcome::SameTick:
    case SampleOutcome::HeldBack:
      return false;
    case SampleOutcome::NextPage:
      // A new page starts empty, with every pen at its newest sample.
      chart.SetXRange(result.page.min, result.page.max);
      DrawGrid(chart);
      for (int i = 0; i < SampleStore::kSeriesCount; ++i) {
        const SampleStore::List& list = samples.Samples(static_cast<MonitorSeries>(i));
        if (!list.empty()) chart.MoveTo(i, list.back().time, list.back().value);
      }
      // This is the only case that returns true, so the caller learns that a new page was started.
      return true;
    case SampleOutcome::Draw:
      chart.LineTo(index, s.time, s.value);
      chart.Refresh();
      return false;
  }
  // Reached only for an outcome outside the listed ones.
  return false;
}

}  // namespace zembra
