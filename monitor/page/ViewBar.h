#pragma once
// The view buttons under the chart and the readout beside them: pan and
// zoom, the axis settings, origin, capture, zoom to a dragged rectangle,
// and the value under the mouse. Each change goes through ViewNavigator
// and ends with the page redrawing what its chart shows.
#include <functional>

#include "monitor/core/ChartSelection.h"
#include "monitor/core/MonitorSettings.h"
#include "monitor/core/SampleStore.h"
#include "monitor/core/ViewNavigator.h"

class QObject;

namespace zembra {

class CLineChartCtrl;
class MonitorControls;

class ViewBar {
 public:
  struct Host {
    // Reads the page's settings from its controls; false when an entry
    // is not a number (the user was told).
    std::function<bool()> readSettings;
    std::function<void()> redraw;
    // A span the user set took effect.
    std::function<void()> spanSet;
  };

  ViewBar(MonitorControls& controls, const MonitorSettings& settings, const SampleStore& samples);

  void Wire(QObject* context, Host host);
  bool ZoomMode() const { return m_zoomMode; }
  void SetZoomMode(bool on);
  void OnZoomSelection(const ChartSelection& selection);
  void UpdateCursorReadout();

 private:
  CLineChartCtrl& Chart();
  void Change(const std::function<void(ViewNavigator&)>& change, bool readSettingsFirst);
  void OnSetYSpan();
  void OnSetXSpan();
  void OnCapture();

  MonitorControls& m_controls;
  const MonitorSettings& m_settings;
  const SampleStore& m_samples;
  Host m_host;
  bool m_zoomMode = false;
};

}  // namespace zembra
