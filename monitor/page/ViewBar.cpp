/*
 * Connects the view buttons under the chart to changes of its scale. Each button builds a small
 * edit on a ViewNavigator made from the chart's scale, and Change applies it and asks the host to
 * redraw. Edits that use the Y reference, the base line, the spans or the shown content first have
 * the host read the page's settings, and stop when that fails. Zoom to a dragged selection acts
 * only while zoom mode is on. The cursor readout turns the chart's cursor fractions into axis
 * values. Wire must run before any button is pressed, because every handler goes through the
 * stored Host.
 */
#include "monitor/page/ViewBar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <limits>

#include "monitor/chart/LineChartCtrl.h"
#include "monitor/page/ChartAxesPanel.h"
#include "monitor/page/MonitorControls.h"
#include "monitor/page/ViewButtonIcons.h"
#include "platform/Prompter.h"

namespace zembra {
namespace {

// The readout's "%d" of a value that may lie far outside int.
int Truncated(double v) {
  // Clamping in double before the cast turns an out-of-int value such as 3e10 into INT_MAX, since
  // converting it straight to int would be undefined. trunc drops the fraction toward zero, so
  // -2.7 becomes -2.
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::trunc(v), lo, hi));
}

void ShowError(const QString& text) {
  CurrentPrompter().ShowMessage(text, QString::fromUtf8(kErrorCaption), PromptIcon::Error);
}

}  // namespace

ViewBar::ViewBar(MonitorControls& controls, const MonitorSettings& settings, const SampleStore& samples)
    : m_controls(controls), m_settings(settings), m_samples(samples) {}

CLineChartCtrl& ViewBar::Chart() { return m_controls.axes->Chart(); }

void ViewBar::Wire(QObject* context, Host host) {
  m_host = std::move(host);
  const MonitorControls& c = m_controls;
  // Every pan or zoom button runs its change on click, and the connection ends when the context
  // object is destroyed. readFirst marks the changes that use m_settings.yReference or yBaseLine,
  // so the entries are parsed before they are used.
  auto view = [this, context](QAbstractButton* button, auto change, bool readFirst) {
    QObject::connect(button, &QAbstractButton::clicked, context,
                     [this, change, readFirst] { Change(change, readFirst); });
  };
  view(c.panLeft, [](ViewNavigator& n) { n.PanLeft(); }, false);
  view(c.panRight, [](ViewNavigator& n) { n.PanRight(); }, false);
  view(c.zoomXIn, [](ViewNavigator& n) { n.ZoomXIn(); }, false);
  view(c.zoomXOut, [](ViewNavigator& n) { n.ZoomXOut(); }, false);
  view(c.panUp, [](ViewNavigator& n) { n.PanUp(); }, false);
  view(c.panDown, [](ViewNavigator& n) { n.PanDown(); }, false);
  view(c.zoomYIn, [this](ViewNavigator& n) { n.ZoomYIn(m_settings.yReference); }, true);
  view(c.zoomYOut, [this](ViewNavigator& n) { n.ZoomYOut(m_settings.yReference); }, true);
  view(c.origin, [this](ViewNavigator& n) { n.Origin(m_settings.yReference); }, true);
  view(c.setYBase, [this](ViewNavigator& n) { n.ApplyBaseLine(m_settings.yBaseLine, m_settings.yReference); }, true);
  QObject::connect(c.setYSpan, &QPushButton::clicked, context, [this] { OnSetYSpan(); });
  QObject::connect(c.setXSpan, &QPushButton::clicked, context, [this] { OnSetXSpan(); });
  QObject::connect(c.capture, &QPushButton::clicked, context, [this] { OnCapture(); });
  QObject::connect(c.zoomMode, &QToolButton::clicked, context, [this] { SetZoomMode(!m_zoomMode); });
}

// A fresh navigator is built on the chart's scale for each change. When the settings cannot be
// read, neither the change nor the redraw happens.
void ViewBar::Change(const std::function<void(ViewNavigator&)>& change, bool readSettingsFirst) {
  if (readSettingsFirst && !m_host.readSettings()) return;
  ViewNavigator navigator(Chart().Scale());
  change(navigator);
  m_host.redraw();
}

void ViewBar::OnSetYSpan() {
  if (!m_host.readSettings()) return;
  // The settings are read before the bounds check, so the check sees the value just typed. A span
  // below the minimum is refused with a message, and the scale stays as it was.
  if (m_settings.ySpan < ChartScale::kMinYSpan) {
    ShowError(QStringLiteral("Y轴跨度不能小于20"));
    return;
  }
  // The settings were already read above, so Change is told not to read them again. spanSet is
  // optional and is called only when the host set it.
  Change([this](ViewNavigator& n) { n.ApplyYSpan(m_settings.ySpan, m_settings.yReference); }, false);
  if (m_host.spanSet) m_host.spanSet();
}

void ViewBar::OnSetXSpan() {
  if (!m_host.readSettings()) return;
  if (m_settings.xSpan < ChartScale::kMinXSpan) {
    ShowError(QStringLiteral("X轴跨度不能小于100"));
    return;
  }
  Change([this](ViewNavigator& n) { n.ApplyXSpan(m_settings.xSpan); }, false);
  if (m_host.spanSet) m_host.spanSet();
}

void ViewBar::OnCapture() {
  if (!m_host.readSettings()) return;
  // Capture follows the speed series when the content shown is speed, and the position series for
  // any other content.
  const MonitorSeries series =
      m_settings.content == MonitorContent::Speed ? MonitorSeries::Speed : MonitorSeries::Position;
  const SampleStore::List& list = m_samples.Samples(series);
  // With fewer than two samples in that series, the view stays as it is.
  if (list.size() < 2) return;
  const MonitorSample newest = list.back();
  Change([newest](ViewNavigator& n) { n.Capture(newest); }, false);
}

// The flag changes even when there is no button, so OnZoomSelection still follows it. The icon is
// swapped to match the checked state.
void ViewBar::SetZoomMode(bool on) {
  m_zoomMode = on;
  QToolButton* button = m_controls.zoomMode;
  if (!button) return;
  button->setChecked(on);
  button->setIcon(ViewButtonIcons::Make(on ? ViewIcon::ZoomModeOn : ViewIcon::ZoomModeOff));
}

void ViewBar::OnZoomSelection(const ChartSelection& selection) {
  // Selections dragged outside zoom mode are ignored. A redraw happens only when ZoomTo returns
  // true.
  if (!m_zoomMode) return;
  ViewNavigator navigator(Chart().Scale());
  if (navigator.ZoomTo(selection)) m_host.redraw();
}

void ViewBar::UpdateCursorReadout() {
  if (!m_controls.axes) return;
  CLineChartCtrl& chart = Chart();
  // The cursor position comes as a fraction along each axis and maps linearly onto it. For
  // example, fx 0.25 with x.min 100 and x.span 400 gives 0.25*400+100 = 200.
  const auto [fx, fy] = chart.GetCursorFractions();
  const ChartScale& scale = chart.Scale();
  const QString x = QString::number(Truncated(fx * scale.x.span + scale.x.min));
  const QString y = QString::number(Truncated(fy * scale.y.span + scale.y.min));
  // The text is set only when it differs, so mouse moves that keep the same integer make no
  // setText calls.
  if (m_controls.cursorX->text() != x) m_controls.cursorX->setText(x);
  if (m_controls.cursorY->text() != y) m_controls.cursorY->setText(y);
}

}  // namespace zembra
