/*
 * Loads the page's settings from the profile onto the controls and the chart, and saves the user's
 * choices back, but only after TurnOn. Apply needs Build to have run, and TurnOn checks for this
 * through the axes pointer.
 */
#include "monitor/page/RememberedSettings.h"

#include <QCheckBox>
#include <QRadioButton>

#include "monitor/chart/LineChartCtrl.h"
#include "monitor/core/MonitorProfile.h"
#include "monitor/core/ViewNavigator.h"
#include "monitor/page/ChartAxesPanel.h"
#include "monitor/page/ChartView.h"
#include "monitor/page/MonitorControls.h"
#include "platform/Profile.h"
#include "tuning/panel/StepPanel.h"

namespace zembra {

RememberedSettings::RememberedSettings(MonitorControls& controls, MonitorSettings& settings, StepPanel& stepPanel,
                                       ChartView& view)
    : m_controls(controls), m_settings(settings), m_stepPanel(stepPanel), m_view(view) {}

void RememberedSettings::TurnOn() {
  m_on = true;
  // A null axes pointer means the controls are not built yet, so ApplyIfOn applies the settings
  // later.
  if (m_controls.axes) Apply();
}

void RememberedSettings::ApplyIfOn() {
  if (m_on) Apply();
}

void RememberedSettings::Apply() {
  const Profile profile;
  MonitorProfile::Load(profile, m_settings);
  m_controls.Show(m_settings);
  m_view.ShowMonitorUnit();
  // The spans go onto the chart scale only when the profile stored them. Otherwise the chart keeps
  // its current scale.
  if (MonitorProfile::HoldsSpans(profile)) {
    ViewNavigator view(m_controls.axes->Chart().Scale());
    view.ApplyYSpan(m_settings.ySpan, m_settings.yReference);
    view.ApplyXSpan(m_settings.xSpan);
  }
  m_stepPanel.RememberSetup();
  m_view.Redraw();
}

void RememberedSettings::Wire(QObject* context) {
  for (std::size_t i = 0; i < m_controls.content.size(); ++i) {
    QObject::connect(m_controls.content[i], &QRadioButton::toggled, context, [this, i](bool on) {
      // Switching radios also fires toggled(false) on the old button, so only the newly checked
      // one is saved.
      if (!on || !m_on) return;
      Profile profile;
      MonitorProfile::SaveContent(profile, static_cast<MonitorContent>(i));
    });
  }
  QObject::connect(m_controls.fastSampling, &QCheckBox::toggled, context, [this](bool on) {
    if (!m_on) return;
    Profile profile;
    MonitorProfile::SaveFastSampling(profile, on);
  });
}

void RememberedSettings::SaveSpans() {
  if (!m_on) return;
  Profile profile;
  MonitorProfile::SaveSpans(profile, m_settings.ySpan, m_settings.xSpan);
}

}  // namespace zembra
