#pragma once
// The step test's room without widgets: a run from its start to its end.
// It checks that a run may start, holds the link through a StepLink, runs
// the step and its return as many times as the setup repeats it, watches
// for silence and overspeed throughout, dates every sample and step on the
// drive's side of the line, merges the repetitions into one curve, keeps a
// run that finished with its figures and the gains it ran with, and tells
// its observers what happened, the cause of the end included. Whoever
// hosts it forwards the samples of the run and a clock tick, nothing more;
// every way a run ends, from inside or from outside, goes through End().
//
// Repetitions: each goes out on a quiet line (the polls held back until the
// one in flight is answered), and the first poll after it is placed k/N of
// the measured poll period later than in the first repetition, so the N
// recordings sample the response at N phases of the poll rhythm. Between
// repetitions the motor returns and comes to rest; a repetition that goes
// wrong ends the whole run, as a single step does.
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "link/LinkClock.h"
#include "tuning/StepEnd.h"
#include "tuning/StepLink.h"
#include "tuning/StepMerge.h"
#include "tuning/StepRunHistory.h"
#include "tuning/StepTest.h"
#include "tuning/WireClock.h"

namespace zembra {

// A sample of the run's quantity as the link hands it over.
struct StepSample {
  double value = 0.0;
  std::uint32_t tick = 0;  // when the answer was taken
  // When the port took the poll's bytes and how many; the epoch when the
  // link could not tell, and the sample is then dated by its tick.
  LinkInstant polledAt{};
  std::size_t pollBytes = 0;
  LinkInstant answeredAt{};  // when its answer arrived; the epoch when not known
};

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
  // A sample of the repetition going on at its time from the step (before
  // the step went out, from when it is due); `first` for its first sample.
  virtual void OnStepSample(const TimedValue& sample, bool first) {
    (void)sample;
    (void)first;
  }
  // Repetition `done` (counted from 1) is recorded; the motor is on its
  // way back and the next waits until it rests.
  virtual void OnRepetitionRecorded(int done) { (void)done; }
  // Repetition `number` (counted from 1, the first excepted) begins.
  virtual void OnRepetitionStarted(int number) { (void)number; }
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
  // With `rest`, a run also waits after its last return until the motor
  // has come back to rest (as between repetitions) before it ends, so
  // whoever starts the next run right away starts it from rest.
  void SetRestAfterRun(bool rest) { m_restAfterRun = rest; }
  // Observers are told in the order they were added; they must outlive
  // the controller or be removed first.
  void AddObserver(StepObserver* observer);
  void RemoveObserver(StepObserver* observer);

  // Starts a run at `now`; a refusal holds nothing and says why.
  std::optional<QString> Start(const StepTestSetup& setup, const StepTestConditions& conditions,
                               std::uint32_t now);
  void OnSample(const StepSample& sample);
  // A sample without a stamp, dated by its tick.
  void OnSample(double value, std::uint32_t tick) { OnSample(StepSample{value, tick, {}, 0, {}}); }
  void Tick(std::uint32_t now);
  // Ends a running run from outside. With `stopMotor` V0 goes out first;
  // without, the cause itself has stopped the motor (a latched emergency
  // stop). Nothing happens when no run goes on.
  void Abort(StepEnd cause, bool stopMotor = true);

  bool Active() const { return m_test.Active(); }
  StepPhase Phase() const { return m_test.Phase(); }
  const StepTestSetup& Setup() const { return m_test.Setup(); }
  const QString& Trouble() const { return m_test.Trouble(); }
  // The repetition going on, counted from 1.
  int Repetition() const { return m_repetition + 1; }
  // The repetition going on, from its step, as drawn while it records.
  std::vector<TimedValue> LiveSamples() const { return m_test.SamplesFromStep(); }
  // The repetitions already recorded, merged.
  std::vector<TimedValue> MergedSoFar() const;
  std::optional<double> Target() const { return m_test.Target(); }
  // The poll period measured in the first repetition, once known.
  std::optional<double> PollPeriodMs() const { return m_pollPeriodMs; }

  const StepRunHistory& Runs() const { return m_runs; }
  // Refused while a run goes on: it will be kept beside the others.
  bool ClearRuns();
  // The kept runs replaced by `runs`, each numbered and coloured anew (a
  // tuning's run before and its best run, side by side); refused while a
  // run goes on.
  bool KeepOnly(std::vector<StepRun> runs);

 private:
  SendResult Send(const std::string& command);
  // Learns the sample's poll on the line.
  void Date(const StepSample& sample);
  void ResumePolls();
  bool StepGate();
  LinkInstant ResumeAt(LinkInstant stepArrival) const;
  bool LastRepetition() const;
  bool RestsAfterReturn() const;
  void Handle(StepEvent event, std::uint32_t now);
  void NextRepetition(std::uint32_t now);
  // The repetition just recorded, each sample at its time from the step:
  // on the drive's side of the line when the step and every sample were
  // stamped, else by the ticks they were taken at.
  StepRecording Recorded() const;
  void MeasurePollPeriod();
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
  bool m_restAfterRun = false;
  WireClock m_clock;
  std::vector<StepRecording> m_recordings;  // of the run going on, finished ones
  int m_repetition = 0;                      // the one going on, from 0
  std::optional<LinkInstant> m_stepSentAt;  // of the repetition going on
  std::optional<double> m_target;           // the first repetition's
  bool m_pollsPaused = false;
  std::vector<double> m_pollTimes;  // ms, the first repetition's polls, for the period
  std::optional<double> m_pollPeriodMs;
  StepRunHistory m_runs;
};

}  // namespace zembra
