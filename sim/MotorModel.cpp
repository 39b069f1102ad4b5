#include "sim/MotorModel.h"

#include <algorithm>
#include <cmath>

namespace zembra::sim {

namespace {

// The rotor, in the drive's units: current (mA) per acceleration (rpm/s)
// is J / Kt; friction as a current: viscous per rpm, and a dry part that
// rounds off below a few rpm instead of switching, so the loops settle
// without chatter.
constexpr double kInertiaMaPerRpmPerS = 0.2;
constexpr double kViscousMaPerRpm = 0.1;
constexpr double kDryFrictionMa = 30.0;
constexpr double kDryFrictionKneeRpm = 10.0;
// The drive measures speed from encoder counts through a short filter.
constexpr double kSpeedFilterS = 0.002;

// What one unit of each gain means.
constexpr double kSpeedProportionalMaPerRpm = 0.08;
constexpr double kSpeedIntegralMaPerRpmS = 6.0;
constexpr double kSpeedDerivativeMaPerRpmPerS = 0.002;
constexpr double kPositionProportionalPerS = 1.0;
constexpr double kPositionIntegralPerS2 = 1.0;
constexpr double kPositionDerivativeShare = 0.01;
constexpr double kFeedForwardShare = 0.01;

// The emergency stop brakes this many times harder than a normal ramp.
constexpr double kEmergencyRampFactor = 4.0;
// Longer gaps are not stepped through: the motor is taken as settled.
constexpr std::uint32_t kMaxSimulatedGapMs = 20000;
// At rest below these, the model stops exactly instead of creeping.
constexpr double kRestSpeedRpm = 0.01;
constexpr double kRestAccelRpmPerS = 1.0;
constexpr double kInPositionCounts = 0.5;
constexpr double kInPositionRpm = 0.5;

}  // namespace

MotorModel::MotorModel() = default;

void MotorModel::Configure(const Settings& settings) {
  Commit();
  settings_ = settings;
}

void MotorModel::SetPlant(const Plant& plant) {
  Commit();
  plant_ = plant;
  noise_ = NoiseAt(millisecond_);
}

void MotorModel::Commit() {
  state_ = view_;
  stateTime_ = now_;
}

void MotorModel::SetEnabled(bool enabled) {
  Commit();
  enabled_ = enabled;
  if (!enabled_) {
    control_ = MotionControl::Idle;
    speedCommandRpm_ = 0.0;
  }
}

void MotorModel::SetEmergencyStop(bool latched) {
  Commit();
  emergencyStop_ = latched;
  if (emergencyStop_) {
    control_ = MotionControl::Idle;
    speedCommandRpm_ = 0.0;
  }
}

bool MotorModel::CommandSpeed(double rpm) {
  if (!MayMove()) return false;
  Commit();
  speedCommandRpm_ = std::clamp(rpm, -settings_.maxSpeedRpm, settings_.maxSpeedRpm);
  control_ = MotionControl::Speed;
  return true;
}

bool MotorModel::CommandAbsoluteMove(double targetCounts) {
  if (!MayMove()) return false;
  Commit();
  if (control_ != MotionControl::Position) {
    // The profile starts where the motor is, at the speed it has.
    state_.profileCounts = state_.positionCounts;
    state_.profileCps = state_.measuredRpm * CountsPerSecondPerRpm();
    state_.positionIntegral = 0.0;
  }
  targetCounts_ = targetCounts;
  state_.profileDone = false;
  control_ = MotionControl::Position;
  view_ = state_;
  return true;
}

bool MotorModel::CommandRelativeMove(double deltaCounts) {
  const double base = control_ == MotionControl::Position ? targetCounts_ : view_.positionCounts;
  return CommandAbsoluteMove(base + deltaCounts);
}

void MotorModel::ZeroPosition() {
  Commit();
  if (control_ == MotionControl::Position) {
    targetCounts_ -= state_.positionCounts;
    state_.profileCounts -= state_.positionCounts;
  }
  state_.positionCounts = 0.0;
  view_ = state_;
}

double MotorModel::TrackingErrorCounts() const {
  return control_ == MotionControl::Position ? view_.profileCounts - view_.positionCounts : 0.0;
}

double MotorModel::CountsPerSecondPerRpm() const {
  return settings_.countsPerRevolution / 60.0;
}

double MotorModel::RampRpmPerS() const {
  const double ramp = std::max(1.0, settings_.accelerationRpmPerS);
  return emergencyStop_ ? ramp * kEmergencyRampFactor : ramp;
}

double MotorModel::FrictionMa(double rpm) const {
  return plant_.friction * (kViscousMaPerRpm * rpm + kDryFrictionMa * std::tanh(rpm / kDryFrictionKneeRpm));
}

double MotorModel::NoiseAt(std::uint64_t millisecond) const {
  if (plant_.noiseRpm <= 0.0) return 0.0;
  // Counter-based, so the noise of a millisecond does not depend on how
  // often the model was read before it; Box-Muller for a normal variate.
  auto mix = [](std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
  };
  const std::uint64_t key = mix(plant_.seed) + 2 * millisecond;
  constexpr double kUnit = 1.0 / 9007199254740992.0;  // 2^-53
  const double u1 = static_cast<double>((mix(key) >> 11) + 1) * kUnit;  // (0, 1]
  const double u2 = static_cast<double>(mix(key + 1) >> 11) * kUnit;    // [0, 1)
  constexpr double kTwoPi = 6.283185307179586;
  return plant_.noiseRpm * std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
}

void MotorModel::StepProfile(Dynamics& d, double dt) const {
  if (d.profileDone) return;
  const double cps = CountsPerSecondPerRpm();
  const double accel = RampRpmPerS() * cps;
  const double maxCps = settings_.maxSpeedRpm * cps;
  const double togo = targetCounts_ - d.profileCounts;
  // The fastest speed from which the ramp still stops on the target.
  const double stopping = std::sqrt(2.0 * accel * std::fabs(togo));
  const double wanted = std::copysign(std::min(maxCps, stopping), togo);
  const double change = accel * dt;
  d.profileCps += std::clamp(wanted - d.profileCps, -change, change);
  d.profileCounts += d.profileCps * dt;
  const double left = targetCounts_ - d.profileCounts;
  // Arrived, or passed the target within one step's braking.
  const bool passed = (left == 0.0) || (std::signbit(left) != std::signbit(togo));
  if ((passed || std::fabs(left) < kInPositionCounts) && std::fabs(d.profileCps) <= 2.0 * accel * kStepS) {
    d.profileCounts = targetCounts_;
    d.profileCps = 0.0;
    d.profileDone = true;
  }
}

double MotorModel::PositionLoopRpm(Dynamics& d, double dt) const {
  const Gains& g = settings_.gains;
  const double cps = CountsPerSecondPerRpm();
  const double error = d.profileCounts - d.positionCounts;
  const double errorRate = d.profileCps - (d.measuredRpm + noise_) * cps;
  const double withoutIntegral = kPositionProportionalPerS * g.positionProportional * error +
                                 kPositionDerivativeShare * g.positionDerivative * errorRate +
                                 kFeedForwardShare * g.speedFeedForward * d.profileCps;
  const double integralGain = kPositionIntegralPerS2 * g.positionIntegral;
  double wantedCps = withoutIntegral + integralGain * d.positionIntegral;
  const double maxCps = settings_.maxSpeedRpm * cps;
  // The integral only grows while the speed it asks for can be given.
  if (std::fabs(wantedCps) < maxCps || std::signbit(error) != std::signbit(wantedCps)) {
    d.positionIntegral += error * dt;
    wantedCps = withoutIntegral + integralGain * d.positionIntegral;
  }
  return std::clamp(wantedCps / cps, -settings_.maxSpeedRpm, settings_.maxSpeedRpm);
}

void MotorModel::SpeedLoopAndMotor(Dynamics& d, double dt) const {
  const Gains& g = settings_.gains;
  const double peak = std::max(0.0, settings_.peakCurrentMa);
  // The loop sees the measurement with its noise; the derivative works on
  // the filtered speed alone, as a drive filters its derivative harder.
  const double error = d.referenceRpm - (d.measuredRpm + noise_);
  // Derivative on the measured speed, not the error: a stepped reference
  // does not kick the current.
  const double derivative = kSpeedDerivativeMaPerRpmPerS * g.speedDerivative * d.accelMeasuredRpmPerS;
  const double wanted = kSpeedProportionalMaPerRpm * g.speedProportional * error + d.integralMa - derivative;
  const double current = std::clamp(wanted, -peak, peak);
  // Anti-windup: while the current is at its limit the integral may only
  // shrink, so a long saturated step does not overshoot by the stored excess.
  if (current == wanted || std::signbit(error) != std::signbit(wanted)) {
    d.integralMa = std::clamp(d.integralMa + kSpeedIntegralMaPerRpmS * g.speedIntegral * error * dt, -peak, peak);
  }

  d.accelRpmPerS = (current - FrictionMa(d.speedRpm)) / (kInertiaMaPerRpmPerS * plant_.inertia);
  const double start = d.speedRpm;
  d.speedRpm += d.accelRpmPerS * dt;
  d.positionCounts += 0.5 * (start + d.speedRpm) * dt * CountsPerSecondPerRpm();
  const double measuredBefore = d.measuredRpm;
  d.measuredRpm += (d.speedRpm - d.measuredRpm) * (dt / kSpeedFilterS);
  d.accelMeasuredRpmPerS = (d.measuredRpm - measuredBefore) / dt;
  d.currentMa = current;
}

void MotorModel::Step(Dynamics& d, double dt) const {
  double command = 0.0;
  switch (control_) {
    case MotionControl::Idle:
    case MotionControl::Speed: {
      command = control_ == MotionControl::Speed ? speedCommandRpm_ : 0.0;
      const double maxChange = RampRpmPerS() * dt;
      d.referenceRpm += std::clamp(command - d.referenceRpm, -maxChange, maxChange);
      break;
    }
    case MotionControl::Position:
      StepProfile(d, dt);
      d.referenceRpm = PositionLoopRpm(d, dt);
      break;
  }
  SpeedLoopAndMotor(d, dt);
  SettleIfAtRest(d, command);
}

void MotorModel::SettleIfAtRest(Dynamics& d, double command) const {
  switch (control_) {
    case MotionControl::Position: SettleOnTarget(d); break;
    case MotionControl::Idle: HoldWhenBraked(d); break;
    case MotionControl::Speed:
      if (command == 0.0 && d.referenceRpm == 0.0 && std::fabs(d.speedRpm) < kRestSpeedRpm &&
          std::fabs(d.measuredRpm) < kRestSpeedRpm && std::fabs(d.accelRpmPerS) < kRestAccelRpmPerS) {
        Settle(d);
      }
      break;
  }
}

void MotorModel::SettleOnTarget(Dynamics& d) const {
  if (d.profileDone && std::fabs(targetCounts_ - d.positionCounts) < kInPositionCounts &&
      std::fabs(d.speedRpm) < kInPositionRpm && std::fabs(d.measuredRpm) < kInPositionRpm) {
    d.positionCounts = targetCounts_;
    d.positionIntegral = 0.0;
    Settle(d);
  }
}

void MotorModel::HoldWhenBraked(Dynamics& d) {
  // Disabled or emergency-stopped: once the ramp is down and the motor
  // has come to rest (or would turn back), the drive holds it there
  // instead of letting the speed loop swing it backwards.
  if (d.referenceRpm != 0.0) {
    d.brakingFromRpm = d.referenceRpm;
  } else if (std::fabs(d.speedRpm) < kInPositionRpm || std::signbit(d.speedRpm) != std::signbit(d.brakingFromRpm)) {
    Settle(d);
  }
}

void MotorModel::Settle(Dynamics& d) {
  d.referenceRpm = 0.0;
  d.integralMa = 0.0;
  d.speedRpm = 0.0;
  d.measuredRpm = 0.0;
  d.accelRpmPerS = 0.0;
  d.accelMeasuredRpmPerS = 0.0;
  d.currentMa = 0.0;
}

void MotorModel::JumpToEndState(double seconds) {
  // A long gap: whatever was under way has long reached its end state.
  Dynamics& d = state_;
  if (control_ == MotionControl::Position) {
    d.profileCounts = d.positionCounts = targetCounts_;
    d.profileCps = 0.0;
    d.profileDone = true;
    d.positionIntegral = 0.0;
    Settle(d);
    return;
  }
  const double speed = control_ == MotionControl::Speed ? speedCommandRpm_ : 0.0;
  if (speed == 0.0) {
    Settle(d);
    return;
  }
  d.referenceRpm = d.speedRpm = d.measuredRpm = speed;
  d.accelRpmPerS = d.accelMeasuredRpmPerS = 0.0;
  // The integral carries the friction at that speed, as the loop would
  // have left it.
  d.integralMa = d.currentMa = std::clamp(FrictionMa(speed), -settings_.peakCurrentMa, settings_.peakCurrentMa);
  d.positionCounts += speed * seconds * CountsPerSecondPerRpm();
}

void MotorModel::StepWholeMillisecond() {
  // From where the state stands to the next whole millisecond: a full
  // step, or what a command left of one.
  const double dt = stateTime_.us == 0 ? kStepS : static_cast<double>(1000 - stateTime_.us) / 1e6;
  Step(state_, dt);
  stateTime_ = DriveTime(stateTime_.ms + 1);
  noise_ = NoiseAt(++millisecond_);
  EmitTrace();
}

void MotorModel::EmitTrace() const {
  if (!traceSink_) return;
  TraceRow row;
  row.referenceRpm = state_.referenceRpm;
  row.speedRpm = state_.speedRpm;
  row.measuredRpm = state_.measuredRpm + noise_;
  row.positionCounts = state_.positionCounts;
  row.currentMa = state_.currentMa;
  traceSink_(stateTime_.ms, row);
}

void MotorModel::AdvanceTo(DriveTime now) {
  if (!haveTime_) {
    haveTime_ = true;
    stateTime_ = now_ = now;
    view_ = state_;
    noise_ = NoiseAt(millisecond_);
    return;
  }
  if (now.ms == now_.ms && now.us <= now_.us) return;
  // Unsigned subtraction keeps working across the tick's wrap.
  const std::uint32_t passes = now.ms - stateTime_.ms;
  const std::uint32_t stepped = std::min(passes, kMaxSimulatedGapMs);
  for (std::uint32_t i = 0; i < stepped; ++i) StepWholeMillisecond();
  if (passes > stepped) {
    JumpToEndState(static_cast<double>(passes - stepped) / 1000.0);
    stateTime_ = DriveTime(now.ms);
    millisecond_ += passes - stepped;
    noise_ = NoiseAt(millisecond_);
  }
  now_ = now;
  view_ = state_;
  if (now.us > stateTime_.us) {
    // Between two whole milliseconds the model is the straight line from
    // the state to the step that ends the millisecond: what anyone holding
    // the trace reads between its rows.
    const auto left = static_cast<double>(1000 - stateTime_.us);
    Dynamics next = state_;
    Step(next, left / 1e6);
    view_ = Between(state_, next, static_cast<double>(now.us - stateTime_.us) / left);
  }
}

MotorModel::Dynamics MotorModel::Between(const Dynamics& a, const Dynamics& b, double share) {
  const auto at = [share](double from, double to) { return from + (to - from) * share; };
  Dynamics d = a;  // the profile is done, or not, at the step's end only
  d.profileCounts = at(a.profileCounts, b.profileCounts);
  d.profileCps = at(a.profileCps, b.profileCps);
  d.positionIntegral = at(a.positionIntegral, b.positionIntegral);
  d.referenceRpm = at(a.referenceRpm, b.referenceRpm);
  d.integralMa = at(a.integralMa, b.integralMa);
  d.speedRpm = at(a.speedRpm, b.speedRpm);
  d.measuredRpm = at(a.measuredRpm, b.measuredRpm);
  d.accelRpmPerS = b.accelRpmPerS;  // what the step works with, not a value at its end
  d.accelMeasuredRpmPerS = b.accelMeasuredRpmPerS;
  d.positionCounts = at(a.positionCounts, b.positionCounts);
  d.currentMa = b.currentMa;
  return d;
}

}  // namespace zembra::sim
