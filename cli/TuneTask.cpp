/*
 * Runs one port's auto-tuning as a chain of phases. The AutoTuner drives step experiments through
 * a StepController, which gets samples from LinkStepSession and is ticked by a 10 ms timer.
 * OnTuned then judges the result and, when the plan asks and the result is applicable, writes the
 * two best gains one by one, reads them back and optionally stores them in EEPROM. Each step
 * advances m_phase and records failures in the shared PortReport. Every path ends in Finish, and
 * Interrupt and Abort act according to the current phase.
 */
#include "cli/TuneTask.h"

#include "drive/ParameterTable.h"
#include "platform/Tick.h"

namespace zembra::cli {
namespace {

QString NameOf(drive::Field field) { return QString::fromUtf8(drive::ParameterTable::Info(field).name.data()); }

// Both a lost connection and a silent drive count as NoDrive, termination as Interrupted, and any
// other end as NotConfirmed.
ExitStatus StatusOf(tuning::TuningEnd end) {
  switch (end) {
    case tuning::TuningEnd::Terminated: return ExitStatus::Interrupted;
    case tuning::TuningEnd::ConnectionLost:
    case tuning::TuningEnd::DriveSilent: return ExitStatus::NoDrive;
    default: return ExitStatus::NotConfirmed;
  }
}

}  // namespace

// Samples arriving over the link go straight to the controller that the tuner drives.
TuneTask::TuneTask(TransactionEngine& engine, const TunePlan& plan, PortReport& report, std::function<void()> onProgress)
    : m_engine(engine),
      m_plan(plan),
      m_report(report),
      m_onProgress(std::move(onProgress)),
      m_steps(engine, [this](const StepSample& sample) { m_controller.OnSample(sample); }),
      m_gains(engine),
      m_save(engine) {
  // The host is the tuner's only view of this task: the test conditions carry just the connected
  // flag, time is the tick count, progress reaches the caller through Changed, and the end arrives
  // in OnTuned.
  tuning::AutoTuner::Host host;
  host.conditions = [this] {
    StepTestConditions conditions;
    conditions.connected = m_engine.State().connected.load();
    return conditions;
  };
  host.now = [] { return TickCount(); };
  host.progress = [this] { Changed(); };
  host.ended = [this](const tuning::TuningResult& result) { OnTuned(result); };
  m_tuner = std::make_unique<tuning::AutoTuner>(m_controller, m_gains, std::move(host));
}

// Both timers are stopped before the tuner is destroyed, so no tick reaches the controller during
// teardown.
TuneTask::~TuneTask() {
  KillTimer(Handle(), kTimerTick);
  KillTimer(Handle(), kTimerDone);
  m_tuner.reset();
}

void TuneTask::Start(Done done) {
  m_done = std::move(done);
  m_phase = Phase::Tuning;
  SetTimer(Handle(), kTimerTick, kTickMs);
  // A returned text means the tuner refused to start; the tick timer already set is stopped by
  // Finish.
  if (std::optional<QString> refusal = m_tuner->Start(m_plan.setup)) {
    m_report.Fail(ExitStatus::NotConfirmed, *refusal);
    return Finish();
  }
}

void TuneTask::OnTimer(std::uint32_t timerId) {
  // The tick timer repeats; any other timer is killed on its first firing, and exchanging m_done
  // for null lets the done callback run at most once.
  if (timerId == kTimerTick) return m_controller.Tick(TickCount());
  KillTimer(Handle(), timerId);
  if (timerId != kTimerDone) return;
  if (Done done = std::exchange(m_done, nullptr)) done();
}

void TuneTask::OnTuned(const tuning::TuningResult& result) {
  m_report.tuning = result;
  Judge(result);
  // Without --apply, with an inapplicable result, or after an interrupt, the drive keeps what the
  // tuning left and Judge's status stands.
  if (!m_plan.apply || !result.Applicable() || m_interrupted) return Finish();
  m_phase = Phase::Writing;
  WriteBest(0);
}

// How the tuning ended, as this port's status: 0 only when the aim was met
// and the drive holds what it is said to hold.
void TuneTask::Judge(const tuning::TuningResult& result) {
  // The uncertain fields are listed by name, joined with "、".
  if (!result.restored) {
    QStringList fields;
    for (const tuning::UncertainGain& u : result.uncertain) fields << NameOf(u.field);
    m_report.Fail(ExitStatus::NoDrive, QStringLiteral("%1；未能恢复原增益，驱动器中的%2可能已改变")
                                           .arg(tuning::TuningEndReason(result.end), fields.join(QStringLiteral("、"))));
  }
  if (result.end != tuning::TuningEnd::Finished) {
    const QString why = result.trouble.isEmpty() ? tuning::TuningEndReason(result.end)
                                                 : tuning::TuningEndReason(result.end) + QStringLiteral("：") + result.trouble;
    m_report.Fail(StatusOf(result.end), why);
  } else if (!result.aimMet) {
    m_report.Fail(ExitStatus::NotConfirmed,
                  QStringLiteral("未找到超调量不超过 %1% 的增益").arg(result.aimPercent, 0, 'f', 1));
  }
}

// Index 0 writes best->first to fields[0] and index 1 writes best->second to fields[1]; each
// accepted write calls back here with the next index, and passing the last field moves on to
// ReadBack.
void TuneTask::WriteBest(std::size_t index) {
  const tuning::TuningResult& result = *m_report.tuning;
  if (index >= result.fields.size()) return ReadBack();
  const int value = index == 0 ? result.best->first : result.best->second;
  const bool sent = m_gains.Write(tuning::GainWriteCommand(result.fields[index], value),
                                  [this, index](const tuning::WriteReport& r) { OnBestWritten(index, r); });
  // A write that could not be sent is reported at once as NotSent without a lost line, so it fails
  // as NotConfirmed.
  if (!sent) OnBestWritten(index, {tuning::WriteAnswer::NotSent, false});
}

void TuneTask::OnBestWritten(std::size_t index, const tuning::WriteReport& report) {
  if (report.answer != tuning::WriteAnswer::Accepted) {
    m_report.Fail(report.lineLost ? ExitStatus::NoDrive : ExitStatus::NotConfirmed,
                  QStringLiteral("最佳增益未能写入：%1").arg(NameOf(m_report.tuning->fields[index])));
    return Finish();
  }
  WriteBest(index + 1);
}

// Read back as the parameter page's write-and-verify does: each field by
// its own read step, compared with what was written.
void TuneTask::ReadBack() {
  // applied is set before verification, so the report shows the gains were written even if the
  // read-back fails.
  m_report.applied = true;
  m_phase = Phase::Reading;
  Changed();
  const tuning::TuningResult& result = *m_report.tuning;
  if (!m_gains.Read({result.fields[0], result.fields[1]}, [this](const tuning::ReadReport& r) { OnReadBack(r); })) {
    m_report.appliedVerified = false;
    m_report.Fail(ExitStatus::NotConfirmed, QStringLiteral("写入后未能读回增益"));
    Finish();
  }
}

void TuneTask::OnReadBack(const tuning::ReadReport& report) {
  const tuning::TuningResult& result = *m_report.tuning;
  const bool same = report.ValueOf(result.fields[0]) == result.best->first &&
                    report.ValueOf(result.fields[1]) == result.best->second;
  m_report.appliedVerified = same;
  if (!same) {
    m_report.Fail(ExitStatus::NotConfirmed, QStringLiteral("写入后读回的增益与写入的不同"));
    return Finish();
  }
  // After an interrupt the written gains are verified but not stored in EEPROM.
  if (m_plan.eeprom && !m_interrupted) return Save();
  Finish();
}

void TuneTask::Save() {
  m_phase = Phase::Saving;
  Changed();
  // Any EEPROM outcome other than Stored fails the port, using the result's own description.
  if (!m_save.Start([this](const drive::EepromResult& r) {
        m_report.eeprom = r;
        if (r.outcome != drive::EepromResult::Outcome::Stored)
          m_report.Fail(ExitStatus::NotConfirmed, QString::fromStdString(drive::DescribeEepromResult(r)));
        Finish();
      })) {
    m_report.Fail(ExitStatus::NotConfirmed, QStringLiteral("未能保存至EEPROM"));
    Finish();
  }
}

void TuneTask::Interrupt() {
  m_interrupted = true;
  // A tuning ends at once and restores; a write of the best gains the user
  // asked for completes and is read back, but nothing more is stored.
  if (m_phase == Phase::Tuning) m_tuner->Abort(tuning::TuningEnd::Terminated);
}

void TuneTask::Abort(const QString& reason) {
  // During tuning the tuner is ended as ConnectionLost, and its own end path finishes the task;
  // the other busy phases stop their pending request and finish here.
  switch (m_phase) {
    case Phase::Tuning:
      m_report.Fail(ExitStatus::NoDrive, reason);
      return m_tuner->Abort(tuning::TuningEnd::ConnectionLost);
    case Phase::Writing:
    case Phase::Reading:
      m_gains.Cancel();
      break;
    case Phase::Saving:
      m_save.Stop();
      break;
    case Phase::Idle:
    case Phase::Done:
      return;
  }
  m_report.Fail(ExitStatus::NoDrive, reason);
  Finish();
}

void TuneTask::Finish() {
  // The guard lets a late callback or a second Abort reach Finish harmlessly.
  if (m_phase == Phase::Done) return;
  m_phase = Phase::Done;
  KillTimer(Handle(), kTimerTick);
  Changed();
  // `done` runs from the event loop, never from inside Start().
  SetTimer(Handle(), kTimerDone, 0);
}

QString TuneTask::Progress() const {
  switch (m_phase) {
    case Phase::Tuning: {
      // With 3 of 12 experiments run and best gains 40 and 200, this reads "整定 3/12 最佳 40/200".
      QString text = QStringLiteral("整定 %1/%2").arg(m_tuner->ExperimentCount()).arg(m_tuner->MaxExperiments());
      if (const std::optional<tuning::TunedExperiment> best = m_tuner->BestSoFar())
        text += QStringLiteral(" 最佳 %1/%2").arg(best->gains.first).arg(best->gains.second);
      return text;
    }
    case Phase::Writing: return QStringLiteral("写入最佳增益");
    case Phase::Reading: return QStringLiteral("读回校验");
    case Phase::Saving: return QStringLiteral("保存至EEPROM");
    case Phase::Idle:
    case Phase::Done: break;
  }
  return QStringLiteral("整定");
}

void TuneTask::Changed() {
  if (m_onProgress) m_onProgress();
}

}  // namespace zembra::cli
