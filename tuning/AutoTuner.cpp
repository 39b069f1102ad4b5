/*
 * Runs an automatic gain tuning for one loop: it reads the drive's gains and limits, then for each
 * gain pair the search proposes it writes the pair, runs a step test through the shared
 * StepController, scores the run and reports it back, until the search offers no more pairs or
 * something ends it. Reads, writes and restores go through GainLink callbacks one request at a
 * time, and an undo record of what the drive may hold decides which writes each pair needs and
 * which restores the end needs. A step run's end arrives as an observer call, is copied and posted
 * to the window, and is taken only while the tuner is still stepping. Ends pass through End and
 * Restore, which write the starting gains back before Finish hands the result to the host; an
 * abort while reading finishes at once.
 */
#include "tuning/AutoTuner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "drive/ParameterTable.h"
#include "platform/WindowMessages.h"
#include "tuning/ExperimentScore.h"

namespace zembra::tuning {
namespace {

// The choices AimChoices returns: three for the speed loop, two for any other loop.
constexpr double kSpeedAims[] = {5.0, 0.0, 10.0};
constexpr double kPositionAims[] = {0.0, 1.0};

// QString::fromUtf8 on a bare pointer reads up to the first NUL.
QString NameOf(drive::Field field) { return QString::fromUtf8(drive::ParameterTable::Info(field).name.data()); }

// The step's own words for a cause from outside; the tuning's result keeps
// its own cause.
StepEnd StepEndOf(TuningEnd cause) {
  // Causes with no step counterpart, such as Finished, WindowClosed or Terminated, fall to
  // UserAbort, so a step aborted for them ends as a user's abort.
  switch (cause) {
    case TuningEnd::EmergencyStop: return StepEnd::EmergencyStop;
    case TuningEnd::PageLeft: return StepEnd::PageLeft;
    case TuningEnd::ConnectionLost: return StepEnd::ConnectionLost;
    case TuningEnd::DriveSilent: return StepEnd::DriveSilent;
    default: return StepEnd::UserAbort;
  }
}

// NoRange breaks out so the shared last line covers it, together with any value outside the three
// listed.
QString RefusalText(drive::Field field, int start, GainAxis::Refusal refusal) {
  switch (refusal) {
    case GainAxis::Refusal::NotPositive:
      return QStringLiteral("%1 为 %2：增益按比例搜索，起点须大于 0，请先写入一个大于 0 的值").arg(NameOf(field)).arg(start);
    case GainAxis::Refusal::OutOfRange:
      return QStringLiteral("%1 为 %2，超出其范围，无从搜索").arg(NameOf(field)).arg(start);
    case GainAxis::Refusal::NoRange:
      break;
  }
  return QStringLiteral("%1 没有数值范围，无从搜索").arg(NameOf(field));
}

}  // namespace

QString GainName(drive::Field field) { return NameOf(field); }

// Names come from the result's own fields, so the text always names the two gains that result
// tuned.
QString TuningGainsText(const TuningResult& result, const GainPair& gains) {
  return QStringLiteral("%1=%2 %3=%4").arg(NameOf(result.fields[0])).arg(gains.first).arg(NameOf(result.fields[1])).arg(gains.second);
}

// Causes shared with a step end reuse StepEndReason so both read alike; a value not listed gives
// an empty string.
QString TuningEndReason(TuningEnd end) {
  switch (end) {
    case TuningEnd::Finished: return QStringLiteral("整定完成");
    case TuningEnd::UserAbort: return StepEndReason(StepEnd::UserAbort);
    case TuningEnd::EmergencyStop: return StepEndReason(StepEnd::EmergencyStop);
    case TuningEnd::PageLeft: return StepEndReason(StepEnd::PageLeft);
    case TuningEnd::WindowClosed: return QStringLiteral("窗口已关闭");
    case TuningEnd::Terminated: return QStringLiteral("程序被要求退出");
    case TuningEnd::ConnectionLost: return StepEndReason(StepEnd::ConnectionLost);
    case TuningEnd::DriveSilent: return StepEndReason(StepEnd::DriveSilent);
    case TuningEnd::RanAway: return QStringLiteral("阶跃测试的安全保护两次停止了电机（超速或未回到静止）");
    case TuningEnd::StepRefused: return QStringLiteral("阶跃测试未能进行");
    case TuningEnd::ReadFailed: return QStringLiteral("未能读取驱动器中的增益");
    case TuningEnd::WriteFailed: return QStringLiteral("增益未能写入驱动器");
    case TuningEnd::NoRange: return QStringLiteral("增益无从搜索");
  }
  return {};
}

AutoTuner::AutoTuner(StepController& steps, GainLink& gains, Host host)
    : m_steps(steps), m_gains(gains), m_host(std::move(host)) {
  // Registered for the tuner's whole life; the destructor removes it, so the controller stops
  // calling a tuner that is gone.
  m_steps.AddObserver(this);
}

AutoTuner::~AutoTuner() {
  m_steps.RemoveObserver(this);
  if (Active()) {
    // Whoever hosts a tuning ends it and waits for the restore before it
    // goes; here only what is in flight can still be dropped.
    m_gains.Cancel();
    // Undoes the SetRestAfterRun(true) made in Begin, which Finish would otherwise have undone.
    m_steps.SetRestAfterRun(false);
  }
}

std::span<const double> AutoTuner::AimChoices(drive::Loop loop) {
  if (loop == drive::Loop::Speed) return kSpeedAims;
  return kPositionAims;
}

std::array<drive::Field, 2> AutoTuner::TunedFields(drive::Loop loop) {
  const drive::LoopGainFields fields = drive::GainFieldsOf(loop);
  if (loop == drive::Loop::Speed) return {fields.proportional, fields.integral};
  return {fields.proportional, fields.derivative};
}

StepKind AutoTuner::KindOf(drive::Loop loop) {
  return loop == drive::Loop::Speed ? StepKind::SpeedStep : StepKind::RelativeMove;
}

int AutoTuner::MaxExperiments() const {
  // Before the search exists the setup's count is clamped to 0..GainSearch::kMaxExperiments; once
  // it exists, the search's own count is shown.
  return m_search ? m_search->MaxExperiments() : std::clamp(m_setup.maxExperiments, 0, GainSearch::kMaxExperiments);
}

std::optional<QString> AutoTuner::Start(const TuningSetup& setup) {
  if (Active()) return QStringLiteral("正在自动整定");
  if (m_steps.Active()) return QStringLiteral("阶跃测试正在进行");
  const double aim = setup.maxOvershootPercent;
  // NaN fails isfinite, so a NaN aim is refused here rather than reaching the search.
  if (!std::isfinite(aim) || aim < 0.0 || aim > 100.0) return QStringLiteral("超调量目标应在 0 到 100 % 之间");
  TuningSetup s = setup;
  s.step.kind = KindOf(s.loop);
  // The top speed is the drive's, read next; the rest is judged now.
  StepTestConditions conditions = m_host.conditions();
  // Set to the largest int so the top-speed check cannot refuse yet; StartStep puts the drive's
  // value in once it is read.
  conditions.maxSpeed = std::numeric_limits<int>::max();
  if (std::optional<QString> refusal = StepTest::Check(s.step, conditions)) return refusal;

  std::vector<drive::Field> fields = drive::GainFieldsOf(s.loop).All();
  // The loop's gains plus three more fields; OnRead requires only the tuned pair and MaxSpeed,
  // while Acceleration and EncoderResolution may be missing.
  fields.insert(fields.end(), {drive::Field::Acceleration, drive::Field::MaxSpeed, drive::Field::EncoderResolution});
  // Begin runs only after Read accepted the request, so a busy link refuses the start without
  // touching any state.
  if (!m_gains.Read(std::move(fields), [this](const ReadReport& report) { OnRead(report); }))
    return QStringLiteral("正在与驱动器通讯，请稍后再试");
  Begin(s);
  return std::nullopt;
}

// Resets every piece of the previous tuning, so one instance can start again after Finish; the
// phase stays Reading until OnRead.
void AutoTuner::Begin(const TuningSetup& setup) {
  m_setup = setup;
  m_fields = TunedFields(setup.loop);
  m_result = {};
  m_result.loop = setup.loop;
  m_result.fields = m_fields;
  m_result.aimPercent = setup.maxOvershootPercent;
  m_result.step = setup.step;
  m_axes[0].reset();
  m_axes[1].reset();
  m_undo.reset();
  m_search.reset();
  m_writes.clear();
  m_safetyStops = 0;
  m_continueAfterRestore = false;
  m_ending.reset();
  m_trouble.clear();
  m_restoreFailures = 0;
  m_lineLost = false;
  m_startedAt = std::chrono::steady_clock::now();
  m_phase = Phase::Reading;
  m_steps.SetRestAfterRun(true);
  Progress();
}

void AutoTuner::OnRead(const ReadReport& report) {
  m_read = report;
  m_lineLost = report.lineLost;
  // A missing tuned gain or MaxSpeed ends the tuning, as ConnectionLost if the line was lost and
  // ReadFailed otherwise; m_undo is still empty, so Restore finds nothing to write and finishes.
  for (drive::Field field : {m_fields[0], m_fields[1], drive::Field::MaxSpeed}) {
    if (!report.ValueOf(field))
      return End(m_lineLost ? TuningEnd::ConnectionLost : TuningEnd::ReadFailed,
                 QStringLiteral("未能读取驱动器中的%1").arg(NameOf(field)));
  }
  for (int i = 0; i < 2; ++i) {
    const int start = *report.ValueOf(m_fields[i]);
    // ForField either turns the start value into a search axis or gives the reason it cannot, and
    // a refusal ends before any write.
    std::variant<GainAxis, GainAxis::Refusal> axis = GainAxis::ForField(m_fields[i], start);
    if (const auto* refusal = std::get_if<GainAxis::Refusal>(&axis))
      return End(TuningEnd::NoRange, RefusalText(m_fields[i], start, *refusal));
    m_axes[i] = std::get<GainAxis>(axis);
  }
  m_result.before = {m_axes[0]->Start(), m_axes[1]->Start()};
  m_result.acceleration = report.ValueOf(drive::Field::Acceleration);
  // The undo starts from the values read, the baseline for both MayHold and RestoreCommands.
  m_undo.emplace(std::vector<GainValue>{{m_fields[0], m_result.before.first}, {m_fields[1], m_result.before.second}});
  // The first experiment runs the drive's own pair, which the undo already knows it holds, so no
  // write goes out.
  RunExperiment(m_result.before);
}

void AutoTuner::RunExperiment(const GainPair& pair) {
  m_current = pair;
  m_writes.clear();
  // Only what the drive may hold otherwise is written: the start pair
  // needs nothing, a step along one gain one command.
  const GainValue wanted[] = {{m_fields[0], pair.first}, {m_fields[1], pair.second}};
  for (const GainValue& gain : wanted)
    if (m_undo->MayHold(gain.field) != std::vector<int>{gain.value}) m_writes.push_back(gain);
  WriteNext();
}

void AutoTuner::WriteNext() {
  // An end asked for while writes remained restores instead of writing on.
  if (m_ending) return Restore();
  if (m_writes.empty()) return StartStep();
  m_phase = Phase::Writing;
  const GainValue next = m_writes.front();
  // The undo hears of the value before it is sent; if it refuses, nothing goes out and the tuning
  // ends.
  if (!m_undo->Sending(next.field, next.value))
    return End(TuningEnd::WriteFailed, QStringLiteral("%1=%2 无法写入").arg(NameOf(next.field)).arg(next.value));
  if (!m_gains.Write(GainWriteCommand(next.field, next.value), [this](const WriteReport& r) { OnWritten(r); })) {
    // The write never left, so the undo's pending write is settled as NotSent.
    m_undo->Answered(WriteAnswer::NotSent);
    return End(TuningEnd::WriteFailed, QStringLiteral("正在与驱动器通讯，增益未能写入"));
  }
  Progress();
}

void AutoTuner::OnWritten(const WriteReport& report) {
  // The undo hears every answer first, even while ending, so its record follows every write that
  // went out.
  m_undo->Answered(report.answer);
  if (report.lineLost) {
    m_lineLost = true;
    return End(TuningEnd::ConnectionLost);
  }
  // An end asked for during the write, which Abort leaves in flight, is honoured once this answer
  // is in.
  if (m_ending) return Restore();
  // The front entry is the write just answered; it is popped only when accepted.
  const GainValue written = m_writes.front();
  switch (report.answer) {
    case WriteAnswer::Accepted:
      m_writes.pop_front();
      return WriteNext();
    case WriteAnswer::Rejected:
      return End(TuningEnd::WriteFailed,
                 QStringLiteral("驱动器拒绝了 %1=%2").arg(NameOf(written.field)).arg(written.value));
    case WriteAnswer::Unanswered:
      return End(TuningEnd::DriveSilent);
    case WriteAnswer::NotSent:
      break;
  }
  // Reached for NotSent and for any answer not handled above.
  End(TuningEnd::WriteFailed, QStringLiteral("正在与驱动器通讯，增益未能写入"));
}

void AutoTuner::StartStep() {
  StepTestConditions conditions = m_host.conditions();
  // The tuning is the parameter operation going on; the drive says how
  // fast the motor may turn and how a move's counts make a speed.
  conditions.parameterOperation = false;
  // OnRead ended the tuning when MaxSpeed had no value, so it has one here.
  conditions.maxSpeed = *m_read.ValueOf(drive::Field::MaxSpeed);
  // Falls back to the host's resolution when the drive gave none.
  conditions.encoderResolution =
      m_read.ValueOf(drive::Field::EncoderResolution).value_or(conditions.encoderResolution);
  m_phase = Phase::Stepping;
  // Set before Start, so any end the controller reports from within the call is taken as this
  // tuning's; cleared again if Start refuses.
  m_ourRun = true;
  if (std::optional<QString> refusal = m_steps.Start(m_setup.step, conditions, m_host.now())) {
    m_ourRun = false;
    return End(TuningEnd::StepRefused, *refusal);
  }
  Progress();
}

void AutoTuner::OnStepEnded(const StepOutcome& outcome) {
  // Ends of runs this tuner did not start are ignored.
  if (!m_ourRun) return;
  m_ourRun = false;
  // A copy: the kept runs may be cleared before the message comes.
  m_ended = outcome;
  m_endedRun.reset();
  if (outcome.run) m_endedRun = *outcome.run;
  // Later code reads the run from m_endedRun, never through the outcome's pointer.
  m_ended->run = nullptr;
  // Handling waits for the message loop, so the search and the next write never start from inside
  // the controller's observer call.
  PostMessage(Handle(), WM_TUNING_RUN_ENDED);
}

std::intptr_t AutoTuner::OnMessage(const WindowMessage& message) {
  if (message.msg != WM_TUNING_RUN_ENDED) return MessageWindow::OnMessage(message);
  // A message arriving after an abort or Finish, with m_ended reset or the phase no longer
  // Stepping, is dropped.
  if (m_ended && m_phase == Phase::Stepping) TakeRun();
  return 0;
}

void AutoTuner::TakeRun() {
  // exchange clears m_ended, so the same end cannot be taken twice.
  const StepOutcome outcome = *std::exchange(m_ended, std::nullopt);
  switch (outcome.cause) {
    case StepEnd::Finished:
      // Finished without a run falls through to StepRefused.
      if (!m_endedRun) break;
      Record(ExperimentScore::Of(*m_endedRun), &*m_endedRun);
      return NextExperiment();
    case StepEnd::Overspeed:
      // Overspeed and failing to settle are kept as failed experiments; the search goes on after a
      // restore, up to kMaxSafetyStops.
      return SafetyStop(ExperimentOutcome::Overspeed, outcome.trouble);
    case StepEnd::NotSettled:
      return SafetyStop(ExperimentOutcome::Oscillating, outcome.trouble);
    case StepEnd::DriveSilent:
    case StepEnd::ReplyTimeout:
      // Silence is recorded as a failed experiment before ending, so the result lists it.
      Record(ExperimentResult::Failure(ExperimentOutcome::Silent), nullptr);
      return End(TuningEnd::DriveSilent, outcome.trouble);
    case StepEnd::ConnectionLost:
      return End(TuningEnd::ConnectionLost, outcome.trouble);
    case StepEnd::EmergencyStop:
      return End(TuningEnd::EmergencyStop, outcome.trouble);
    case StepEnd::PageLeft:
      return End(TuningEnd::PageLeft, outcome.trouble);
    case StepEnd::UserAbort:
    case StepEnd::UserStop:
      return End(TuningEnd::UserAbort, outcome.trouble);
    case StepEnd::CommandRefused:
    case StepEnd::StreamRefused:
      // Refused commands end the tuning as StepRefused with the step's own words.
      break;
  }
  End(TuningEnd::StepRefused, outcome.trouble);
}

void AutoTuner::Record(const ExperimentResult& result, const StepRun* run) {
  // Experiments are numbered from 1 in recording order, so number - 1 indexes
  // m_result.experiments, as TakeBest and BestSoFar rely on.
  TunedExperiment experiment{ExperimentCount() + 1, m_current, result, std::nullopt};
  if (run) experiment.run = *run;
  m_result.experiments.push_back(std::move(experiment));
  if (m_search) {
    m_search->Report(result);
  } else {
    // The first recorded experiment creates the search, whether it finished or failed.
    BeginSearch(run);
  }
  Progress();
}

void AutoTuner::BeginSearch(const StepRun* first) {
  // The first experiment runs the start pair as the drive held it; the
  // noise before its step sets how far below the aim and the band the
  // search keeps, so that noise cannot carry a chosen pair's true peak
  // across either.
  const double margin = first ? ExperimentScore::MarginPercent(first->samples, first->target - first->figures.before) : 0.0;
  GainSearchOptions options;
  options.maxExperiments = m_setup.maxExperiments;
  options.settlingBandPercent = StepResponse::kBand * 100.0;
  options.overshootMarginPercent = margin;
  m_result.marginPercent = margin;
  m_search.emplace(*m_axes[0], *m_axes[1], TuningAim(m_setup.maxOvershootPercent), options);
  (void)m_search->Next();  // the start pair, already run
  m_search->Report(m_result.experiments.back().result);
}

void AutoTuner::NextExperiment() {
  if (m_ending) return Restore();
  const std::optional<GainPair> pair = m_search->Next();
  // When the search has no further pair, End restores and finishes with Finished.
  if (!pair) return End(TuningEnd::Finished);
  RunExperiment(*pair);
}

void AutoTuner::SafetyStop(ExperimentOutcome why, const QString& trouble) {
  // The candidate failed; whatever it left ringing, the earlier gains go
  // back before anything else runs.
  Record(ExperimentResult::Failure(why), nullptr);
  if (++m_safetyStops >= kMaxSafetyStops) return End(TuningEnd::RanAway, trouble);
  // Tells Restored to resume the search instead of finishing.
  m_continueAfterRestore = true;
  Restore();
}

void AutoTuner::End(TuningEnd cause, const QString& trouble) {
  // The first cause and its trouble are kept; a later End, such as from a failed write while
  // ending, only goes on restoring.
  if (!m_ending) {
    m_ending = cause;
    m_trouble = trouble;
  }
  Restore();
}

void AutoTuner::Abort(TuningEnd cause) {
  // Repeated aborts, and aborts while an end is under way, are ignored; the cause is kept for
  // Restore and Finish to report.
  if (!Active() || m_ending) return;
  m_ending = cause;
  switch (m_phase) {
    case Phase::Reading:
      // Nothing was written yet.
      m_gains.Cancel();
      return Finish();
    case Phase::Writing:
      // The write in flight is let run to its answer (the link's time-out
      // bounds it), which then restores: dropped, its late answer could be
      // taken for the restoring write's, and that write could reach the
      // drive inside the pause the drive needs after a write.
      return;
    case Phase::Stepping:
      // The run's end comes back through OnStepEnded, which restores.
      if (m_steps.Active()) return m_steps.Abort(StepEndOf(cause));
      // The posted message's TakeRun reaches Restore through End or NextExperiment, both of which
      // see m_ending.
      if (m_ended) return;  // it ended, and is about to be taken
      // No run active or pending, so the restore starts here.
      return Restore();
    case Phase::Restoring:
    case Phase::Idle:
      return;
  }
}

void AutoTuner::Restore() {
  m_phase = Phase::Restoring;
  // One command at a time: each answer calls Restore again, which asks the undo for what is still
  // to restore, until the list is empty.
  const std::vector<drive::DriveCommand> commands = m_undo ? m_undo->RestoreCommands() : std::vector<drive::DriveCommand>{};
  if (commands.empty()) return Restored();
  // Gives up once the line is lost or restores failed kMaxRestoreFailures times; Finish then
  // records restored as false along with the uncertain gains.
  if (m_lineLost || m_restoreFailures >= kMaxRestoreFailures) {
    // Unreachable: the result says which values the drive may hold.
    if (!m_ending) m_ending = m_lineLost ? TuningEnd::ConnectionLost : TuningEnd::DriveSilent;
    return Finish();
  }
  SendRestore(commands.front());
}

void AutoTuner::Restored() {
  // After a failed candidate the search goes on from the earlier gains.
  if (m_continueAfterRestore && !m_ending) {
    m_continueAfterRestore = false;
    return NextExperiment();
  }
  Finish();
}

void AutoTuner::SendRestore(const drive::DriveCommand& command) {
  // The command's field picks the before value: the first tuned field takes index 0, any other
  // field index 1.
  const int before = m_undo->Before()[command.field == m_fields[0] ? 0 : 1].value;
  (void)m_undo->Sending(command.field, before);
  if (!m_gains.Write(command, [this](const WriteReport& r) { OnRestoreWritten(r); })) {
    m_undo->Answered(WriteAnswer::NotSent);
    ++m_restoreFailures;
    // Counted as a failure and retried through Restore until the limit is reached.
    return Restore();
  }
  Progress();
}

void AutoTuner::OnRestoreWritten(const WriteReport& report) {
  m_undo->Answered(report.answer);
  // Once lost, the line stays marked lost for the rest of the tuning.
  m_lineLost = m_lineLost || report.lineLost;
  if (report.answer != WriteAnswer::Accepted) ++m_restoreFailures;
  Restore();
}

void AutoTuner::Finish() {
  m_phase = Phase::Idle;
  m_ourRun = false;
  m_ended.reset();
  m_steps.SetRestAfterRun(false);
  // No cause recorded means the search ran out of pairs.
  m_result.end = m_ending.value_or(TuningEnd::Finished);
  m_result.trouble = m_trouble;
  m_result.restored = !m_undo || m_undo->Restored();
  m_result.uncertain = m_undo ? m_undo->Uncertain() : std::vector<UncertainGain>{};
  m_result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_startedAt).count();
  // beforeIndex is set only when the first experiment ran the start pair, so a tuning ended before
  // any experiment leaves it unset.
  if (!m_result.experiments.empty() && m_result.experiments.front().gains == m_result.before)
    m_result.beforeIndex = 0;
  if (m_search) {
    TakeBest();
    m_search->Stop();
  }
  Progress();
  if (m_host.ended) m_host.ended(m_result);
}

void AutoTuner::TakeBest() {
  const std::optional<Experiment> best = m_search->Best();
  // A failed best leaves best and bestIndex as Begin reset them.
  if (!best || best->result.Failed()) return;
  m_result.best = best->gains;
  m_result.bestIndex = static_cast<std::size_t>(best->number - 1);
  m_result.aimMet = m_search->AimMet();
  m_result.edges = {m_search->EdgeOfBest(0), m_search->EdgeOfBest(1)};
}

std::optional<TunedExperiment> AutoTuner::BestSoFar() const {
  if (!m_search) return std::nullopt;
  const std::optional<Experiment> best = m_search->Best();
  if (!best || best->result.Failed()) return std::nullopt;
  // number - 1 indexes the experiments, following Record's numbering.
  return m_result.experiments[static_cast<std::size_t>(best->number - 1)];
}

std::optional<StepGains> AutoTuner::RunGains(StepKind kind) const {
  // Only while this tuner's run is active and for its loop's kind; the tuned fields show the
  // candidate pair, other fields the values read at start (0 when unread), none marked unwritten.
  if (!m_ourRun || kind != KindOf(m_setup.loop)) return std::nullopt;
  return ReadStepGains(kind, [this](drive::Field field) {
    if (field == m_fields[0]) return ShownGain{static_cast<double>(m_current.first), false};
    if (field == m_fields[1]) return ShownGain{static_cast<double>(m_current.second), false};
    return ShownGain{static_cast<double>(m_read.ValueOf(field).value_or(0)), false};
  });
}

std::vector<int> AutoTuner::MayHold(drive::Field field) const {
  // Empty until a read has succeeded.
  return m_undo ? m_undo->MayHold(field) : std::vector<int>{};
}

void AutoTuner::Progress() {
  // The host's progress callback is optional.
  if (m_host.progress) m_host.progress();
}

}  // namespace zembra::tuning
