#pragma once
// One step test without its widgets: it waits for the share of the
// recording before the step, sends the step ("V%d" or "MR%d"), records,
// sends the motor back (V0, or the opposite move) and reads the figures
// from what it recorded. Its safety rules: it does not start while the
// link is busy elsewhere or the drive is not connected, and a run that
// hears nothing for a second or sees the motor beyond 1.2 × its top speed
// sends V0 and ends, saying why. Every send goes through one callback and
// a send the link refuses ends the run with the reason in words. Time
// comes in as explicit ticks, so the whole run can be driven without
// waiting for a clock.
//
// One StepTest is one repetition of a run. When more follow, it waits
// after the return until the motor has come back to rest (watching it as
// closely as during the recording) before it counts as done, and
// Continue() starts the next repetition from there; in a repeated run
// the step itself also waits for the motor to rest.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/LinkClock.h"
#include "link/SendResult.h"
#include "tuning/StepEnd.h"
#include "tuning/StepResponse.h"

namespace zembra {

enum class StepKind : int { SpeedStep = 0, RelativeMove = 1 };

struct StepTestSetup {
  StepKind kind = StepKind::SpeedStep;
  std::int32_t size = 1000;          // RPM for a speed step, counts for a move
  std::uint32_t recordMs = 1000;     // the whole recording, before and after the step
  std::uint32_t preSharePercent = 20;  // of the recording, before the step
  // The same step run this many times and merged into one curve, each
  // repetition against another phase of the poll rhythm ("重复次数").
  std::uint32_t repetitions = 1;
};

// What may stop a run from starting, as the page finds it when "开始" is pressed.
struct StepTestConditions {
  bool connected = false;
  bool parameterOperation = false;  // a read, write, EEPROM save ... is running
  bool monitoring = false;          // the page or another window monitors
  bool motorRunning = false;        // the page's own "运行" is on
  int maxSpeed = 0;                 // 最高速度 (RPM)
  int encoderResolution = 0;        // counts per turn, for the speed of a move
};

enum class StepPhase { Idle, PreStep, Recording, Settling, Done, Aborted };

// What a sample or a tick changed, so the page knows when to redraw.
enum class StepEvent { None, StepSent, Returned, Finished, Aborted };

// A recorded sample with the moment its poll was handed to the port, when
// the link stamped it.
struct StampedValue {
  double value = 0.0;
  std::uint32_t sinceStart = 0;  // ms from the repetition's start
  std::optional<LinkInstant> polledAt;
};

class StepTest {
 public:
  using Sender = std::function<SendResult(const std::string&)>;

  static constexpr std::uint32_t kSilenceMs = 1000;
  static constexpr double kOverspeedFactor = 1.2;
  static constexpr std::uint32_t kMinRecordMs = 100;
  static constexpr std::uint32_t kMaxRecordMs = 60000;
  static constexpr std::uint32_t kMaxPreSharePercent = 90;
  static constexpr std::uint32_t kMaxRepetitions = 16;
  // After the return, the motor counts as at rest once it has had the
  // recording's length after the step to come back and the newest samples
  // over kRestWindowMs lie within kRestBand of the step of each other; it
  // has kRestLimitMs more before the run gives up on it. A repeated step
  // waits for the same rest before it goes out.
  static constexpr std::uint32_t kRestWindowMs = 60;
  static constexpr double kRestBand = 0.02;
  static constexpr std::uint32_t kRestLimitMs = 5000;
  // How far the answers may lag behind the clock before the recording
  // ends without them.
  static constexpr std::uint32_t kLagMs = 500;

  explicit StepTest(Sender send) : m_send(std::move(send)) {}

  // Why `setup` cannot run, in the page's words; nothing when it can.
  static std::optional<QString> Check(const StepTestSetup& setup, const StepTestConditions& conditions);
  // The part of Check() that needs no drive: whether the settings
  // themselves can make a run.
  static std::optional<QString> SetupFault(const StepTestSetup& setup);
  // Starts a run at `now`; a refusal changes nothing and says why.
  std::optional<QString> Start(const StepTestSetup& setup, const StepTestConditions& conditions, std::uint32_t now);

  // Whether, after the return, the repetition waits for the motor to
  // come to rest: set when another repetition follows.
  void SetRestAfterReturn(bool rest) { m_restAfterReturn = rest; }
  // Whether the step waits for the motor to rest before it goes out: in a
  // repeated run, where every repetition must start from the same rest.
  void SetRestBeforeStep(bool rest) { m_restBeforeStep = rest; }
  // Asked once the step is due; the step waits while it says no (a
  // repeated step waits for a quiet line).
  void SetStepGate(std::function<bool()> ready) { m_stepGate = std::move(ready); }
  // The next repetition of a run whose last one is Done, at `now`, with
  // the same setup; nothing is checked again (the run holds the link).
  void Continue(std::uint32_t now);

  // A sample of the quantity the run watches (speed, or position for a
  // move) that arrived at `tick`, with its poll's send stamp when known.
  StepEvent OnSample(double value, std::uint32_t tick, std::optional<LinkInstant> polledAt = std::nullopt);
  // Sends the step and the return when they are due and watches for silence.
  StepEvent Tick(std::uint32_t now);
  // Ends a running run from outside (the user, the page being left). With
  // `stopMotor` V0 goes out first.
  StepEvent Abort(const QString& reason, bool stopMotor, StepEnd cause = StepEnd::UserAbort);

  StepPhase Phase() const { return m_phase; }
  bool Active() const {
    return m_phase == StepPhase::PreStep || m_phase == StepPhase::Recording || m_phase == StepPhase::Settling;
  }
  const StepTestSetup& Setup() const { return m_setup; }
  // Why the run ended early, or what went wrong with the return; empty
  // when nothing is to be said.
  const QString& Trouble() const { return m_trouble; }
  // Why the run ended; Finished while it runs or once it is done.
  StepEnd Cause() const { return m_cause; }

  // The samples, each at its time from the step (negative before it);
  // before the step went out, from when it is due.
  std::vector<TimedValue> SamplesFromStep() const;
  // The newest of them, for drawing as it comes.
  std::optional<TimedValue> Newest() const;
  // The recording as it was taken, with each poll's stamp.
  std::vector<StampedValue> Recorded() const { return m_samples; }
  // The mean of the samples before the step: the level it started from.
  double MeanBeforeStep() const;
  // The level the step commanded; for a move the position before it plus
  // the distance. Nothing before the step went out.
  std::optional<double> Target() const { return m_target; }
  // The run's figures, once it is done.
  StepFigures Figures() const;

  static std::string StepCommand(const StepTestSetup& setup);
  static std::string ReturnCommand(const StepTestSetup& setup);
  static std::uint32_t PreStepMs(const StepTestSetup& setup);

 private:
  std::uint32_t PostStepMs() const;
  StepEvent SendStep(std::uint32_t now);
  StepEvent SendReturn(std::uint32_t now);
  StepEvent StopAndEnd(StepEnd cause, const QString& reason);
  StepEvent OnRestSample(std::uint32_t sinceStart);
  // The newest kRestWindowMs of `samples` lie within kRestBand of the step
  // of each other.
  bool AtRest(const std::vector<StampedValue>& samples, std::uint32_t sinceStart) const;
  // Whether the step goes out now: the pre-step share is over, the level
  // before it is known and the gate lets it pass.
  bool StepDue(std::uint32_t sinceStart);
  double OverspeedLimit() const;
  bool RecordingWhole(std::uint32_t sinceStart) const;
  static bool Keep(std::vector<StampedValue>& list, const StampedValue& sample);
  StepEvent Overspeed(double speed);
  static std::optional<QString> ConditionsFault(const StepTestConditions& conditions);
  void Begin(std::uint32_t now);
  // The speed the motor turns at, from the newest samples, in RPM.
  std::optional<double> Speed(const std::vector<StampedValue>& samples) const;

  Sender m_send;
  StepTestSetup m_setup;
  StepTestConditions m_conditions;
  StepPhase m_phase = StepPhase::Idle;
  std::uint32_t m_start = 0;
  std::uint32_t m_lastHeard = 0;  // the newest sample, or the start
  std::uint32_t m_stepAt = 0;     // ms from the start
  std::optional<double> m_target;
  std::vector<StampedValue> m_samples;
  bool m_restAfterReturn = false;
  bool m_restBeforeStep = false;
  bool m_atGate = false;  // the step has been asked through the gate
  std::function<bool()> m_stepGate;
  std::uint32_t m_returnAt = 0;  // ms from the start
  // The samples since the return, for the rest and overspeed watches.
  std::vector<StampedValue> m_afterReturn;
  QString m_trouble;
  StepEnd m_cause = StepEnd::Finished;
};

}  // namespace zembra
