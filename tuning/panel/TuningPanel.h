#pragma once
// "自动整定" on the page that hosts the step test, wired to the tuner: the
// loop and aim come from its controls, the step from the step test's own
// settings; each experiment's run is kept and drawn by the step panel as
// it ends, with "整定 7/30" and the best so far; at the end the chart shows
// the run before tuning and the best run side by side, and the drive holds
// its earlier gains until "应用" writes the best ones (to RAM, read back as
// "写入后校验" does) or "放弃" leaves it as it is. The tuner never stores
// anything in EEPROM.
#include <QString>
#include <functional>
#include <optional>

#include "tuning/AutoTuner.h"
#include "tuning/panel/TuningControls.h"

class QObject;

namespace zembra {

class TuningPanel {
 public:
  struct Host {
    std::function<StepTestConditions()> conditions;
    // The step test's settings as its controls hold them; nothing (the
    // user told) when an entry is not a number.
    std::function<std::optional<StepTestSetup>()> stepSetup;
    std::function<void(const QString&)> status;
    // The kept runs were replaced: show them again.
    std::function<void()> runsChanged;
    // The best gains are on the drive, written and read back (not in EEPROM).
    std::function<void(const std::vector<tuning::GainValue>&)> applied;
    // Gains the drive may hold other than its earlier ones.
    std::function<void(const std::vector<tuning::UncertainGain>&)> uncertain;
  };

  TuningPanel(StepController& steps, tuning::GainLink& gains);
  TuningPanel(const TuningPanel&) = delete;
  TuningPanel& operator=(const TuningPanel&) = delete;

  void Attach(TuningControls& controls, Host host);
  void Wire(QObject* context);

  // A tuning runs, or the best gains are being written: a parameter
  // operation for everyone else.
  bool Busy() const { return m_tuner.Active() || m_applying; }
  // Ends a tuning at once; the drive is given its earlier gains back.
  void Abort(tuning::TuningEnd cause) { m_tuner.Abort(cause); }
  // The gains a run of the tuner's runs with, for its label.
  std::optional<StepGains> RunGains(StepKind kind) const { return m_tuner.RunGains(kind); }
  const tuning::AutoTuner& Tuner() const { return m_tuner; }

 private:
  void OnStart();
  void OnProgress();
  void OnEnded(const tuning::TuningResult& result);
  void ShowBeforeAndAfter(const tuning::TuningResult& result);
  void OnApply();
  void WriteBest(std::size_t index);
  void OnBestWritten(std::size_t index, const tuning::WriteReport& report);
  void OnReadBack(const tuning::ReadReport& report);
  void OnDiscard();
  void Status(const QString& text);

  StepController& m_steps;
  tuning::GainLink& m_gains;
  tuning::AutoTuner m_tuner;
  TuningControls* m_controls = nullptr;
  Host m_host;
  std::optional<tuning::TuningResult> m_offered;  // a result "应用" may write
  bool m_applying = false;
};

}  // namespace zembra
