#pragma once
// What the page's chart shows: the monitoring samples, or, in the step
// view, the kept step tests in their own unit. Leaving the step view gives
// the monitoring view back as it was when the step view was entered.
#include <QString>

#include "monitor/core/ChartScale.h"

namespace zembra {

class CLineChartCtrl;
class MonitorControls;
struct MonitorSettings;
class SampleStore;
class StepPanel;
class StepRunHistory;

class ChartView {
 public:
  ChartView(MonitorControls& controls, const MonitorSettings& settings, const SampleStore& samples,
            StepPanel& stepPanel, const StepRunHistory& runs);

  bool StepView() const { return m_stepView; }
  // The step view with kept runs in it: what the exports then take.
  bool ShowsRuns() const;
  void EnterStepView(const QString& unit);
  void LeaveStepView();
  // The unit of what the page monitors on the Y axis.
  void ShowMonitorUnit();
  void DrawGrid();
  // The grid, and what the view shows within the chart's X range.
  void Redraw();

 private:
  CLineChartCtrl& Chart();

  MonitorControls& m_controls;
  const MonitorSettings& m_settings;
  const SampleStore& m_samples;
  StepPanel& m_stepPanel;
  const StepRunHistory& m_runs;
  bool m_stepView = false;
  ChartScale m_monitorScale;  // the monitoring view, given back when the step view is left
};

}  // namespace zembra
