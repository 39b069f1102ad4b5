#pragma once

#include <cstdint>
#include <functional>

namespace zembra::sim {

// What the drive is currently regulating.
enum class MotionControl { Idle, Speed, Position };

// The drive's clock: its wrapping millisecond tick and how far into that
// millisecond, so that a command or a reading takes effect at the moment
// its last byte reached the drive, not at the tick before.
struct DriveTime {
  std::uint32_t ms = 0;
  std::uint32_t us = 0;  // 0 to 999 into that millisecond

  constexpr DriveTime() = default;
  // Implicit: a whole tick is a time.
  constexpr DriveTime(std::uint32_t tickMs, std::uint32_t intoMsUs = 0)  // NOLINT(google-explicit-constructor)
      : ms(tickMs + intoMsUs / 1000), us(intoMsUs % 1000) {}
};

// The load the motor carries, as factors on the model's own rotor, and the
// noise on the drive's speed measurement.
struct Plant {
  static constexpr double kMinInertia = 0.1;
  static constexpr double kMaxInertia = 20.0;
  static constexpr double kMinFriction = 0.0;
  static constexpr double kMaxFriction = 20.0;
  static constexpr double kMaxNoiseRpm = 500.0;

  double inertia = 1.0;   // factor on J
  double friction = 1.0;  // factor on b and F
  // Standard deviation of white noise on the measured speed: one value per
  // millisecond of the model, drawn from `seed` and the millisecond's number.
  double noiseRpm = 0.0;
  std::uint64_t seed = 1;
};

// One whole millisecond of the model, as a trace records it.
struct TraceRow {
  double timeMs = 0.0;        // the trace's time base: set by whoever keeps it
  double referenceRpm = 0.0;  // the speed loop's reference over the step ending here
  double speedRpm = 0.0;      // the rotor's true speed
  double measuredRpm = 0.0;   // what the drive measures: filtered, with its noise
  double positionCounts = 0.0;
  double currentMa = 0.0;
};

// The motor behind the virtual drive and the drive's loops around it, so
// that the drive's gains shape what the monitoring page sees as they would
// on a real drive. A rotor with inertia, viscous and dry friction is driven
// by a current limited to the peak current. A PI(D) speed loop with the
// drive's speed gains sets that current from a speed reference that ramps
// at the drive's acceleration; a position loop with the drive's position
// gains follows a trapezoidal move profile and sets the speed reference.
//
// Everything is integrated on a fixed 1 ms grid of the caller's wrapping
// millisecond tick. A reading between two grid points lies on the straight
// line between them and changes nothing; a command between them splits
// that millisecond at its own moment. So the curve depends on when commands came, to the
// microsecond, and not on how often or when it was read.
// docs/virtual-drive-model.md has the equations and constants.
class MotorModel {
 public:
  // The drive's own loop gains, in the drive's units.
  struct Gains {
    double speedProportional = 200.0;    // "P"
    double speedIntegral = 20.0;         // "I"
    double speedDerivative = 0.0;        // "D"
    double positionProportional = 20.0;  // "MP"
    double positionIntegral = 0.0;       // "MI"
    double positionDerivative = 10.0;    // "MD"
    double speedFeedForward = 0.0;       // "MK", per cent of the profile's speed

    bool operator==(const Gains&) const = default;
  };

  struct Settings {
    double maxSpeedRpm = 3000.0;
    double countsPerRevolution = 10000.0;
    double peakCurrentMa = 12000.0;
    double accelerationRpmPerS = 3000.0;
    Gains gains;
  };

  // Receives every whole millisecond the model passes, in order, with the
  // tick it ends on; the row's time is left for the receiver to set.
  using TraceSink = std::function<void(std::uint32_t tickMs, const TraceRow& row)>;

  static constexpr double kStepS = 0.001;

  MotorModel();

  void Configure(const Settings& settings);
  const Settings& CurrentSettings() const { return settings_; }
  void SetPlant(const Plant& plant);
  const Plant& CurrentPlant() const { return plant_; }
  void SetTraceSink(TraceSink sink) { traceSink_ = std::move(sink); }

  // Motion happens only while enabled and not emergency-stopped; taking
  // either away drops the command and the drive brakes the motor to rest.
  void SetEnabled(bool enabled);
  void SetEmergencyStop(bool latched);
  bool Enabled() const { return enabled_; }
  bool EmergencyStopped() const { return emergencyStop_; }
  bool MayMove() const { return enabled_ && !emergencyStop_; }

  // Each returns false when the command is ignored because the motor may not move.
  bool CommandSpeed(double rpm);
  bool CommandAbsoluteMove(double targetCounts);
  bool CommandRelativeMove(double deltaCounts);
  void ZeroPosition();

  // Brings the model to `now`. A time before the last one is taken as the
  // tick having wrapped: a gap of many days, after which the motor is at rest.
  void AdvanceTo(DriveTime now);

  MotionControl Control() const { return control_; }
  // The speed as the drive measures it (through its speed filter, with its noise).
  double SpeedRpm() const { return view_.measuredRpm + noise_; }
  double TrueSpeedRpm() const { return view_.speedRpm; }
  double AccelerationRpmPerS() const { return view_.accelRpmPerS; }
  double PositionCounts() const { return view_.positionCounts; }
  double CurrentMa() const { return view_.currentMa; }
  // The move profile's position minus the actual one while a move runs; 0 otherwise.
  double TrackingErrorCounts() const;
  double TargetCounts() const { return targetCounts_; }
  // What the speed loop is asked for at this moment.
  double SpeedReferenceRpm() const { return view_.referenceRpm; }

 private:
  // What the loops and the rotor carry from one step to the next.
  struct Dynamics {
    // Move profile: where the position reference is and how fast it goes.
    double profileCounts = 0.0;
    double profileCps = 0.0;
    bool profileDone = true;
    double positionIntegral = 0.0;  // counts × s

    double referenceRpm = 0.0;
    double brakingFromRpm = 0.0;  // the reference's sign while the drive brakes to rest
    double integralMa = 0.0;
    double speedRpm = 0.0;
    double measuredRpm = 0.0;  // filtered, without the noise
    double accelRpmPerS = 0.0;
    double accelMeasuredRpmPerS = 0.0;
    double positionCounts = 0.0;
    double currentMa = 0.0;
  };

  void Step(Dynamics& d, double dt) const;
  void StepProfile(Dynamics& d, double dt) const;
  double PositionLoopRpm(Dynamics& d, double dt) const;
  void SpeedLoopAndMotor(Dynamics& d, double dt) const;
  void SettleIfAtRest(Dynamics& d, double command) const;
  void SettleOnTarget(Dynamics& d) const;
  static void HoldWhenBraked(Dynamics& d);
  static void Settle(Dynamics& d);
  // The state `share` of the way from a to b.
  static Dynamics Between(const Dynamics& a, const Dynamics& b, double share);
  void JumpToEndState(double seconds);
  // Takes the part-step up to now as done, so a command starts from there.
  void Commit();
  void StepWholeMillisecond();
  void EmitTrace() const;
  double NoiseAt(std::uint64_t millisecond) const;
  double CountsPerSecondPerRpm() const;
  double RampRpmPerS() const;
  double FrictionMa(double rpm) const;

  Settings settings_;
  Plant plant_;
  TraceSink traceSink_;
  bool enabled_ = true;
  bool emergencyStop_ = false;
  MotionControl control_ = MotionControl::Idle;
  double speedCommandRpm_ = 0.0;
  double targetCounts_ = 0.0;

  Dynamics state_;  // at stateTime_
  Dynamics view_;   // at now_: state_ carried on by the part of a millisecond since
  DriveTime stateTime_;
  DriveTime now_;
  bool haveTime_ = false;
  // Whole milliseconds passed since the first time was given: numbers the
  // noise, so a seed gives the same noise for the same run whatever the clock says.
  std::uint64_t millisecond_ = 0;
  double noise_ = 0.0;  // the measurement's noise in the current millisecond
};

}  // namespace zembra::sim
