/*
 * Connects the page's two export buttons to handlers that choose what to export from what the
 * chart shows: the step panel's kept runs when the view shows runs, the monitoring samples
 * otherwise. Each handler builds its CSV or image first, passes it to ExportFiles, and tells the
 * status sink only when the save succeeded. Wire needs the controls built, since it connects their
 * buttons.
 */
#include "monitor/page/ChartExport.h"

#include <QPushButton>

#include "monitor/core/SampleCsv.h"
#include "monitor/page/ChartAxesPanel.h"
#include "monitor/page/ChartView.h"
#include "monitor/page/MonitorControls.h"
#include "platform/Prompter.h"
#include "tuning/panel/StepPanel.h"

namespace zembra {

ChartExport::ChartExport(const ChartView& view, MonitorControls& controls, const SampleStore& samples,
                         const StepPanel& stepPanel)
    : m_view(view), m_controls(controls), m_samples(samples), m_stepPanel(stepPanel) {}

// The connections end with `context`; until then each click calls back through `this`.
void ChartExport::Wire(QObject* context, StatusSink status) {
  m_status = std::move(status);
  QObject::connect(m_controls.exportData, &QPushButton::clicked, context, [this] { OnExportData(); });
  QObject::connect(m_controls.exportImage, &QPushButton::clicked, context, [this] { OnExportImage(); });
}

void ChartExport::OnExportData() {
  // In the step view without kept runs this is false, so the monitoring samples are exported and
  // the empty check below applies to them.
  const bool runs = m_view.ShowsRuns();
  if (!runs && m_samples.Empty()) {
    CurrentPrompter().ShowMessage(QStringLiteral("没有可导出的数据：请先监测。"), QString::fromUtf8(kErrorCaption),
                                  PromptIcon::Information);
    return;
  }
  // Taken now, so a running session goes on while the dialog is open.
  if (m_files.SaveCsv(runs ? m_stepPanel.Csv() : SampleCsv::Format(m_samples))) m_status(QStringLiteral("数据已导出"));
}

void ChartExport::OnExportImage() {
  QImage image = m_controls.axes->Snapshot();
  // The legend is added only to an image of kept runs; a monitoring image is saved as painted.
  if (m_view.ShowsRuns()) image = m_stepPanel.WithLegend(image);
  if (m_files.SavePng(image)) m_status(QStringLiteral("图像已导出"));
}

}  // namespace zembra
