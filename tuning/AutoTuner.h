#pragma once
// Auto-tuning on the drive itself: the search for a loop's two gains, run
// as experiments. Each experiment writes the candidate pair to the drive's
// RAM (one command a gain, only the gains that change), runs the step as
// the step test does (its size, recording and repetitions, the motor back
// at rest before the next) and reads the run as a result the search ranks.
//
// Nothing is left changed that the user did not accept. The gains the
// drive held when tuning began are read from the drive first; every write
// goes through the undo before its bytes leave and after its fate is
// known; and however the tuning ends (its search over, the user, the
// emergency stop, the page or window going, a signal, a silent drive, a
// lost port, a motor that ran away twice) the drive is given its earlier
// gains back at once. A run that ends on the step test's own safety watch
// (overspeed, a motor that does not come back to rest) counts as a failed
// candidate: the earlier gains go back at once, and the search backs away
// from it; the second such run ends the tuning. Where the drive cannot be
// reached the result says which values each gain may hold. The tuner never
// stores anything in the drive's EEPROM.
//
// It never blocks and owns no clock: the step runs on the host's
// controller (the host ticks it), the gains go through a GainLink, and
// every step is reported back through the controller's observers.
#include <QString>
#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <span>

#include "tuning/GainLink.h"
#include "tuning/GainSearch.h"
#include "platform/WindowRuntime.h"
#include "tuning/GainUndo.h"
#include "tuning/StepController.h"
#include "tuning/TuningResult.h"

namespace zembra::tuning {

struct TuningSetup {
  drive::Loop loop = drive::Loop::Speed;
  double maxOvershootPercent = 5.0;
  // Size, recording, pre-step share and repetitions, as the step test has
  // them; the kind follows the loop.
  StepTestSetup step;
  int maxExperiments = GainSearch::kMaxExperiments;
};

class AutoTuner : public MessageWindow, private StepObserver {
 public:
  enum class Phase { Idle, Reading, Writing, Stepping, Restoring };

  // Runs that end on the step test's safety watch before the tuning ends.
  static constexpr int kMaxSafetyStops = 2;
  // Writes of the earlier gains the drive may leave unanswered before the
  // tuner gives up on reaching it.
  static constexpr int kMaxRestoreFailures = 3;

  struct Host {
    // What a step starts under, as the host finds it (connected, a
    // parameter operation, monitoring, the motor running); the top speed
    // and the encoder's resolution come from the drive.
    std::function<StepTestConditions()> conditions;
    std::function<std::uint32_t()> now;  // the tick the host's controller runs on
    std::function<void()> progress;      // a phase, an experiment or the best so far changed
    std::function<void(const TuningResult&)> ended;
  };

  AutoTuner(StepController& steps, GainLink& gains, Host host);
  ~AutoTuner() override;
  AutoTuner(const AutoTuner&) = delete;
  AutoTuner& operator=(const AutoTuner&) = delete;

  // The aims offered for a loop, the default first: the speed loop 5 %,
  // 0 % or 10 %; the position loop 0 % or 1 %.
  static std::span<const double> AimChoices(drive::Loop loop);
  // The gains tuned: the speed loop's proportional and integral, the
  // position loop's proportional and derivative (the drive names which
  // fields those are); the other gains stay as they are.
  static std::array<drive::Field, 2> TunedFields(drive::Loop loop);
  static StepKind KindOf(drive::Loop loop);

  // Starts a tuning; a refusal starts nothing and says why.
  std::optional<QString> Start(const TuningSetup& setup);
  // Ends a tuning from outside: a run going on is stopped (V0), a write in
  // flight is awaited, and then the earlier gains are written back. Nothing
  // happens when no tuning runs or one is ending already.
  void Abort(TuningEnd cause);

  bool Active() const { return m_phase != Phase::Idle; }
  Phase CurrentPhase() const { return m_phase; }
  const TuningSetup& Setup() const { return m_setup; }
  int ExperimentCount() const { return static_cast<int>(m_result.experiments.size()); }
  int MaxExperiments() const;
  // The best experiment so far under the aim (less the noise margin).
  std::optional<TunedExperiment> BestSoFar() const;
  // The gains of the loop a run of `kind` runs with, while the tuner runs
  // it: the candidate pair and the others as read from the drive.
  std::optional<StepGains> RunGains(StepKind kind) const;
  // Every value the drive may hold for a tuned gain right now; empty when
  // no tuning ran.
  std::vector<int> MayHold(drive::Field field) const;
  // The record of the tuning running or last ended.
  const TuningResult& Result() const { return m_result; }

  std::intptr_t OnMessage(const WindowMessage& message) override;

 private:
  void OnStepEnded(const StepOutcome& outcome) override;

  // Everything of the tuning before, forgotten; the read is on its way.
  void Begin(const TuningSetup& setup);
  void OnRead(const ReadReport& report);
  std::optional<QString> BuildAxes(const ReadReport& report);
  void RunExperiment(const GainPair& pair);
  void WriteNext();
  void OnWritten(const WriteReport& report);
  void StartStep();
  void TakeRun();
  void Record(const ExperimentResult& result, const StepRun* run);
  void BeginSearch(const StepRun* first);
  void NextExperiment();
  void SafetyStop(ExperimentOutcome why, const QString& trouble);
  void End(TuningEnd cause, const QString& trouble = QString());
  void Restore();
  void Restored();
  void SendRestore(const drive::DriveCommand& command);
  void OnRestoreWritten(const WriteReport& report);
  void Finish();
  void TakeBest();
  void Progress();

  StepController& m_steps;
  GainLink& m_gains;
  Host m_host;
  TuningSetup m_setup;
  Phase m_phase = Phase::Idle;
  std::array<drive::Field, 2> m_fields{};
  ReadReport m_read;  // what the drive held when tuning began
  std::optional<GainAxis> m_axes[2];
  std::optional<GainUndo> m_undo;
  std::optional<GainSearch> m_search;
  GainPair m_current;  // the pair written or running
  std::deque<GainValue> m_writes;  // of the current pair, still to go
  bool m_ourRun = false;           // the controller's run is this tuner's
  // A run's end, kept until the event loop hands it over: every observer
  // hears of it before the next run starts.
  std::optional<StepOutcome> m_ended;
  std::optional<StepRun> m_endedRun;
  int m_safetyStops = 0;
  bool m_continueAfterRestore = false;  // a safety stop: restore, then go on
  std::optional<TuningEnd> m_ending;
  QString m_trouble;
  int m_restoreFailures = 0;
  bool m_lineLost = false;
  std::chrono::steady_clock::time_point m_startedAt{};
  TuningResult m_result;
};

}  // namespace zembra::tuning
