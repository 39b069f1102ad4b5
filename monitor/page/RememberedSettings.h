#pragma once
// The page's settings kept between sessions. Once turned on, what is
// polled, fast sampling, the spans and the step test's settings come from
// the program's settings file, and each choice the user makes goes back
// into it as it is made, as the parameter page keeps "写入后校验". Until
// then the page starts from its defaults and writes nothing.
class QObject;

namespace zembra {

class ChartView;
class MonitorControls;
struct MonitorSettings;
class StepPanel;

class RememberedSettings {
 public:
  RememberedSettings(MonitorControls& controls, MonitorSettings& settings, StepPanel& stepPanel, ChartView& view);

  // From now on; what the file holds is shown at once when the controls
  // are built, or by ApplyIfOn once they are.
  void TurnOn();
  // After the controls are built: each choice saved as it is made.
  void Wire(QObject* context);
  // What the file holds onto the controls and the view, when turned on.
  void ApplyIfOn();
  // A span the user set took effect.
  void SaveSpans();

 private:
  void Apply();

  MonitorControls& m_controls;
  MonitorSettings& m_settings;
  StepPanel& m_stepPanel;
  ChartView& m_view;
  bool m_on = false;
};

}  // namespace zembra
