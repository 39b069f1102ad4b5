/*
 * Switches the chart between the monitoring samples and the step panel's runs. Entering the step
 * view saves the chart's scale only on the first call, so later calls change just the unit;
 * leaving gives that scale and the monitoring unit back. Redraw paints the grid, then replays
 * whichever source is active.
 */
#include "monitor/page/ChartView.h"

#include "monitor/chart/LineChartCtrl.h"
#include "monitor/core/AxisLabels.h"
#include "monitor/page/ChartAxesPanel.h"
#include "monitor/page/MonitorControls.h"
#include "monitor/page/SamplePlot.h"
#include "tuning/StepRunHistory.h"
#include "tuning/panel/StepPanel.h"

namespace zembra {

ChartView::ChartView(MonitorControls& controls, const MonitorSettings& settings, const SampleStore& samples,
                     StepPanel& stepPanel, const StepRunHistory& runs)
    : m_controls(controls), m_settings(settings), m_samples(samples), m_stepPanel(stepPanel), m_runs(runs) {}

CLineChartCtrl& ChartView::Chart() { return m_controls.axes->Chart(); }

bool ChartView::ShowsRuns() const { return m_stepView && !m_runs.Empty(); }

void ChartView::EnterStepView(const QString& unit) {
  if (!m_stepView) {
    // Saved only when entering from the monitoring view, so a second EnterStepView cannot
    // overwrite it with the step view's scale.
    m_monitorScale = Chart().Scale();
    m_stepView = true;
  }
  m_controls.axes->SetUnit(unit);
}

void ChartView::LeaveStepView() {
  if (!m_stepView) return;
  m_stepView = false;
  Chart().SetXRange(m_monitorScale.x.min, m_monitorScale.x.max);
  // SetYRange takes the top before the bottom, as in the page's own SetYRange(2000, 0).
  Chart().SetYRange(m_monitorScale.y.max, m_monitorScale.y.min);
  ShowMonitorUnit();
}

void ChartView::ShowMonitorUnit() { m_controls.axes->SetUnit(AxisLabels::YUnit(m_settings.content)); }

void ChartView::DrawGrid() {
  SamplePlot::DrawGrid(Chart());
  // Repaints the axes panel so its labels follow the new grid.
  m_controls.axes->update();
}

void ChartView::Redraw() {
  DrawGrid();
  if (m_stepView)
    m_stepPanel.Replay();
  else
    SamplePlot::Replay(Chart(), m_samples);
}

}  // namespace zembra
