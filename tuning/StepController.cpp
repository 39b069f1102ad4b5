#include "tuning/StepController.h"

#include <algorithm>
#include <thread>

namespace zembra {
namespace {

double Ms(std::chrono::microseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool Stamped(LinkInstant at) { return at != LinkInstant{}; }

// A sleeping thread wakes some tens of microseconds late; the link places
// the poll itself from this close.
constexpr std::chrono::microseconds kWakeEarly{100};

}  // namespace

StepController::StepController(StepLink& link)
    : m_link(link),
      m_test([this](const std::string& command) { return Send(command); }),
      m_clock([this](std::size_t bytes) { return m_link.WireTime(bytes); }) {}

void StepController::AddObserver(StepObserver* observer) { m_observers.push_back(observer); }

void StepController::RemoveObserver(StepObserver* observer) {
  m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

std::optional<QString> StepController::Start(const StepTestSetup& setup, const StepTestConditions& conditions,
                                             std::uint32_t now) {
  if (std::optional<QString> refusal = m_test.Start(setup, conditions, now)) return refusal;
  const SendResult taken = m_link.HoldForStep(setup.kind);
  if (!WasSent(taken)) {
    (void)m_test.Abort(QStringLiteral("无法开始采样（%1）").arg(RefusalReason(taken)), false, StepEnd::StreamRefused);
    return m_test.Trouble();
  }
  m_holding = true;
  m_runGains = m_gains ? m_gains(setup.kind) : StepGains{};
  m_clock.Clear();
  m_recordings.clear();
  m_repetition = 0;
  m_stepSentAt.reset();
  m_target.reset();
  m_pollsPaused = false;
  m_pollTimes.clear();
  m_pollPeriodMs.reset();
  // A single step goes out as it always did; repeated ones on a quiet line.
  m_test.SetRestAfterReturn(RestsAfterReturn());
  m_test.SetRestBeforeStep(setup.repetitions > 1);
  m_test.SetStepGate(setup.repetitions > 1 ? std::function<bool()>([this] { return StepGate(); }) : nullptr);
  Tell([](StepObserver& o) { o.OnStepStarted(); });
  return std::nullopt;
}

bool StepController::LastRepetition() const {
  return m_repetition + 1 >= static_cast<int>(m_test.Setup().repetitions);
}

bool StepController::RestsAfterReturn() const { return !LastRepetition() || m_restAfterRun; }

void StepController::OnSample(const StepSample& sample) {
  if (!m_test.Active()) return;
  const bool stamped = Stamped(sample.polledAt);
  if (stamped) Date(sample);
  const bool recording = m_test.Phase() != StepPhase::Settling;
  const bool first = !m_test.Newest();
  const StepEvent event =
      m_test.OnSample(sample.value, sample.tick, stamped ? std::optional(sample.polledAt) : std::nullopt);
  if (event != StepEvent::None) {
    Handle(event, sample.tick);
    return;
  }
  if (const std::optional<TimedValue> newest = m_test.Newest(); newest && recording)
    Tell([&](StepObserver& o) { o.OnStepSample(*newest, first); });
  // A step waiting for the line to fall quiet goes as soon as it has.
  if (m_pollsPaused) Handle(m_test.Tick(sample.tick), sample.tick);
}

void StepController::Date(const StepSample& sample) {
  m_clock.Sent(sample.polledAt, sample.pollBytes);
  if (Stamped(sample.answeredAt)) m_clock.Answered(sample.polledAt, sample.answeredAt);
  // The rhythm the repetitions are shifted against is the one after a
  // step, once the polls run again from a quiet line.
  if (m_repetition == 0 && m_stepSentAt && sample.polledAt > *m_stepSentAt)
    m_pollTimes.push_back(Ms(sample.polledAt.time_since_epoch()));
}

void StepController::Tick(std::uint32_t now) { Handle(m_test.Tick(now), now); }

void StepController::Abort(StepEnd cause, bool stopMotor) {
  Handle(m_test.Abort(StepEndReason(cause), stopMotor, cause), 0);
}

bool StepController::KeepOnly(std::vector<StepRun> runs) {
  if (!ClearRuns()) return false;
  for (StepRun& run : runs) m_runs.Add(std::move(run));
  return true;
}

bool StepController::ClearRuns() {
  if (Active()) return false;
  m_runs.Clear();
  return true;
}

bool StepController::StepGate() {
  if (!m_pollsPaused) {
    m_link.PausePolls();
    m_pollsPaused = true;
  }
  return m_link.LineQuiet();
}

SendResult StepController::Send(const std::string& command) {
  const bool step = m_test.Phase() == StepPhase::PreStep && command == StepTest::StepCommand(m_test.Setup());
  LinkInstant sentAt{};
  const SendResult result = m_link.SendStepCommand(command, &sentAt);
  const bool stamped = WasSent(result) && Stamped(sentAt);
  // Every command takes its turn on the line, the polls after it included.
  if (stamped) m_clock.Sent(sentAt, command.size());
  if (!step) return result;
  m_stepSentAt = stamped ? std::optional(sentAt) : std::nullopt;
  if (m_pollsPaused) ResumePolls();
  return result;
}

void StepController::ResumePolls() {
  m_pollsPaused = false;
  if (!m_pollPeriodMs) MeasurePollPeriod();
  const LinkInstant at = m_stepSentAt ? ResumeAt(*m_clock.Arrival(*m_stepSentAt)) : LinkNow();
  // Asleep, not spinning, until just before the poll is due: while the
  // step's bytes cross, the drive's side (on this machine, a virtual
  // drive's thread reading its pty) and the link's receive thread need
  // the processor, and a drive that reads late acts late on the step.
  if (at - LinkNow() <= StepLink::kMaxResumeWait) std::this_thread::sleep_until(at - kWakeEarly);
  m_link.ResumePollsAt(at);
}

// The first poll after repetition k's step goes k/N of a poll period later
// than after the first's, so the N recordings fall between each other.
LinkInstant StepController::ResumeAt(LinkInstant stepArrival) const {
  if (!m_pollPeriodMs) return stepArrival;
  const double shiftMs = *m_pollPeriodMs * m_repetition / static_cast<double>(m_test.Setup().repetitions);
  return stepArrival + std::chrono::microseconds(static_cast<std::int64_t>(shiftMs * 1000.0));
}

void StepController::MeasurePollPeriod() { m_pollPeriodMs = StepMerge::MedianGap(m_pollTimes); }

void StepController::Handle(StepEvent event, std::uint32_t now) {
  switch (event) {
    case StepEvent::None:
      return;
    case StepEvent::StepSent:
      if (m_repetition == 0) m_target = m_test.Target();
      Tell([](StepObserver& o) { o.OnStepSent(); });
      return;
    case StepEvent::Returned:
      m_recordings.push_back(Recorded());
      Tell([this](StepObserver& o) { o.OnRepetitionRecorded(m_repetition + 1); });
      return;
    case StepEvent::Finished:
      if (!LastRepetition()) {
        NextRepetition(now);
        return;
      }
      // A repetition that rested after its return was kept when it returned.
      if (!RestsAfterReturn()) m_recordings.push_back(Recorded());
      End();
      return;
    case StepEvent::Aborted:
      End();
      return;
  }
}

void StepController::NextRepetition(std::uint32_t now) {
  ++m_repetition;
  m_stepSentAt.reset();
  m_test.SetRestAfterReturn(RestsAfterReturn());
  m_test.Continue(now);
  Tell([this](StepObserver& o) { o.OnRepetitionStarted(m_repetition + 1); });
}

StepRecording StepController::Recorded() const {
  StepRecording recording;
  const std::optional<LinkInstant> step = m_stepSentAt ? m_clock.Arrival(*m_stepSentAt) : std::nullopt;
  if (step) {
    for (const StampedValue& s : m_test.Recorded()) {
      const std::optional<LinkInstant> read = s.polledAt ? m_clock.Arrival(*s.polledAt) : std::nullopt;
      if (!read) {
        // One sample the line cannot date: the whole repetition by ticks,
        // rather than two clocks in one curve.
        recording.samples.clear();
        break;
      }
      recording.samples.push_back({Ms(*read - *step), s.value});
    }
    if (!recording.samples.empty()) return recording;
  }
  recording.samples = m_test.SamplesFromStep();
  return recording;
}

std::vector<TimedValue> StepController::MergedSoFar() const { return StepMerge::Merge(m_recordings, m_test.Setup().kind).samples; }

void StepController::End() {
  // Given back first, so an observer that starts the next run finds the
  // link free.
  if (m_holding) {
    m_holding = false;
    m_link.ReleaseFromStep();
  }
  StepOutcome outcome;
  outcome.cause = m_test.Cause();
  outcome.trouble = m_test.Trouble();
  if (m_test.Phase() == StepPhase::Done) {
    const StepTestSetup& setup = m_test.Setup();
    const MergedStep merged = StepMerge::Merge(m_recordings, m_test.Setup().kind);
    if (!m_pollPeriodMs) MeasurePollPeriod();
    StepRun run;
    run.kind = setup.kind;
    run.size = setup.size;
    run.target = m_target.value_or(0.0);
    run.samples = merged.samples;
    run.repetitionOf = merged.repetition;
    run.figures = StepResponse::Analyse(
        merged.samples, StepSetup{0.0, run.target, StepMerge::LevelBefore(m_recordings.front().samples)});
    run.gains = m_runGains;
    run.repetitions = static_cast<int>(setup.repetitions);
    run.effectivePeriodMs = merged.effectivePeriodMs;
    run.pollPeriodMs = m_pollPeriodMs;
    outcome.run = &m_runs.Add(std::move(run));
  }
  Tell([&](StepObserver& o) { o.OnStepEnded(outcome); });
}

}  // namespace zembra
