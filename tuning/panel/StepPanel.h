#pragma once
// The step test's controls on the page that hosts them, wired to the run:
// "开始" starts a run (or ends the one going on), "清除" forgets the kept
// runs, and what the run tells is shown on the controls and drawn on the
// host's chart, each kept run in its colour. The page lends the chart,
// the conditions a run starts under and its status line; the run itself
// and the kept runs are the controller's.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

#include "tuning/StepController.h"
#include "tuning/panel/StepTestControls.h"

class QObject;

namespace zembra {

class CLineChartCtrl;

class StepPanel : public StepObserver {
 public:
  struct Host {
    std::function<StepTestConditions()> conditions;
    std::function<void(const QString&)> status;
    // The chart shows the kept runs in `unit` instead of what the page monitors.
    std::function<void(const QString& unit)> enterStepView;
    std::function<void()> leaveStepView;
    std::function<void()> redraw;
  };

  explicit StepPanel(StepController& controller);
  ~StepPanel() override;
  StepPanel(const StepPanel&) = delete;
  StepPanel& operator=(const StepPanel&) = delete;

  // After the controls are built: the chart whose series from `seriesBase`
  // on are the runs' palette (AddSeries gives them), and the host.
  void Attach(StepTestControls& controls, CLineChartCtrl& chart, int seriesBase, Host host);
  static void AddSeries(CLineChartCtrl& chart);
  void Wire(QObject* context);

  // The settings of the last run (or the defaults) onto the controls.
  void ShowSetup();
  // From now on the settings come from the program's settings file, and
  // every change the user makes goes back into it.
  void RememberSetup();
  // Into the chart: every kept run and the one being recorded, within the
  // chart's X range.
  void Replay();
  // The kept runs as the CSV the export writes.
  QByteArray Csv() const;
  // `chart` with the newest figures and the legend of the kept runs under it.
  QImage WithLegend(const QImage& chart) const;

  void OnStepStarted() override;
  void OnStepSent() override;
  void OnStepSample(const TimedValue& sample, bool first) override;
  void OnRepetitionRecorded(int done) override;
  void OnRepetitionStarted(int number) override;
  void OnStepEnded(const StepOutcome& outcome) override;

 private:
  void OnStartButton();
  void OnClearButton();
  // The controls' settings into the settings file, when they are valid.
  void SaveSetup();
  void Status(const QString& text);
  // A repeated run's progress on the panel and in the status line.
  void Progress(int repetition, const QString& doing);
  int LiveSeries() const;

  StepController& m_controller;
  StepTestControls* m_controls = nullptr;
  CLineChartCtrl* m_chart = nullptr;
  int m_seriesBase = 0;
  Host m_host;
  StepTestSetup m_setup;
  bool m_remember = false;
};

}  // namespace zembra
