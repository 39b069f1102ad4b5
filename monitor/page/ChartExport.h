#pragma once
// The page's two export buttons. What the chart shows is what is
// exported: the kept step tests in the step view, the monitoring samples
// otherwise; the image of the kept runs carries their legend, without
// which the overlay means nothing.
#include <QString>
#include <functional>

#include "monitor/page/ExportFiles.h"

class QObject;

namespace zembra {

class ChartView;
class MonitorControls;
class SampleStore;
class StepPanel;

class ChartExport {
 public:
  using StatusSink = std::function<void(const QString&)>;

  ChartExport(const ChartView& view, MonitorControls& controls, const SampleStore& samples,
              const StepPanel& stepPanel);

  // After the controls are built; `status` is told what was exported.
  void Wire(QObject* context, StatusSink status);

 private:
  void OnExportData();
  void OnExportImage();

  const ChartView& m_view;
  MonitorControls& m_controls;
  const SampleStore& m_samples;
  const StepPanel& m_stepPanel;
  StatusSink m_status;
  ExportFiles m_files;
};

}  // namespace zembra
