#pragma once
// The step test's room without widgets: a run from its start to its end.
// It checks that a run may start, holds the link through a StepLink, runs
// the step and its return, watches for silence and overspeed, keeps a run
// that finished with its figures and the gains it ran with, and tells its
// observers what happened, the cause of the end included. Whoever hosts it
// forwards the samples of the run and a clock tick, nothing more; every
// way a run ends, from inside or from outside, goes through End().
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tuning/StepEnd.h"
#include "tuning/StepLink.h"
#include "tuning/StepRunHistory.h"
#include "tuning/StepTest.h"

namespace zembra {

struct StepOutcome {
  StepEnd cause = StepEnd::Finished;
  // What went wrong, in the page's words; may be set for a finished run
  // whose return did not go out.
  QString trouble;
  const StepRun* run = nullptr;  // the run as kept, when it finished
};

class StepObserver {
 public:
  virtual ~StepObserver() = default;
  // The link is held; the step is due after the pre-step share.
  virtual void OnStepStarted() {}
  virtual void OnStepSent() {}
  // A sample of the run at its time from the step (before the step went
  // out, from when it is due); `first` for the first of the run.
  virtual void OnStepSample(const TimedValue& sample, bool first) {
    (void)sample;
    (void)first;
  }
  // The link is already given back when this is called.
  virtual void OnStepEnded(const StepOutcome& outcome) = 0;
};

class StepController {
 public:
  // The gains the parameter page shows for a kind of step, taken when a
  // run starts, so each run is labelled with what it ran with.
  using GainSource = std::function<StepGains(StepKind)>;

  explicit StepController(StepLink& link);
  StepController(const StepController&) = delete;
  StepController& operator=(const StepController&) = delete;

  void SetGainSource(GainSource source) { m_gains = std::move(source); }
  // Observers are told in the order they were added; they must outlive
  // the controller or be removed first.
  void AddObserver(StepObserver* observer);
  void RemoveObserver(StepObserver* observer);

  // Starts a run at `now`; a refusal holds nothing and says why.
  std::optional<QString> Start(const StepTestSetup& setup, const StepTestConditions& conditions,
                               std::uint32_t now);
  // A sample of the run's quantity that arrived at `tick`.
  void OnSample(double value, std::uint32_t tick);
  void Tick(std::uint32_t now);
  // Ends a running run from outside. With `stopMotor` V0 goes out first;
  // without, the cause itself has stopped the motor (a latched emergency
  // stop). Nothing happens when no run goes on.
  void Abort(StepEnd cause, bool stopMotor = true);

  bool Active() const { return m_test.Active(); }
  StepPhase Phase() const { return m_test.Phase(); }
  const StepTestSetup& Setup() const { return m_test.Setup(); }
  const QString& Trouble() const { return m_test.Trouble(); }
  // The run going on, from the step, as drawn while it records.
  std::vector<TimedValue> LiveSamples() const { return m_test.SamplesFromStep(); }
  std::optional<double> Target() const { return m_test.Target(); }

  const StepRunHistory& Runs() const { return m_runs; }
  // Refused while a run goes on: it will be kept beside the others.
  bool ClearRuns();

 private:
  void Handle(StepEvent event);
  void End();
  template <class F>
  void Tell(F&& f) {
    // A copy: an observer may remove itself while it is told.
    const std::vector<StepObserver*> observers = m_observers;
    for (StepObserver* o : observers) f(*o);
  }

  StepLink& m_link;
  GainSource m_gains;
  std::vector<StepObserver*> m_observers;
  StepTest m_test;
  StepGains m_runGains;  // of the run going on
  bool m_holding = false;
  StepRunHistory m_runs;
};

}  // namespace zembra
