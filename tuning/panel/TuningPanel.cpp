/*
 * Connects the tuning controls to an AutoTuner and a gain link. Start takes the loop and aim from
 * the controls and the step from the host, and the tuner reports back through the progress and end
 * callbacks. At the end, the run before tuning and the best run replace the kept runs, and an
 * applicable result is held as the offer. "应用" writes the two best gains one after another, each
 * only after the drive accepted the previous one, then reads both back and compares them. The
 * tuner being active, or the apply flag being set, makes the panel busy, which blocks a new start,
 * apply and discard.
 */
#include "tuning/panel/TuningPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include "platform/Tick.h"
#include "tuning/ExperimentScore.h"

namespace zembra {
namespace {

// Caption, two spaces, the run's gains, a full-width colon, then the score's description.
QString RunLine(const QString& caption, const tuning::TuningResult& r, const tuning::TunedExperiment& e) {
  return caption + QStringLiteral("  ") + tuning::TuningGainsText(r, e.gains) + QStringLiteral("：") +
         tuning::ExperimentScore::Describe(e.result);
}

// The gains whose best value lies on the edge of the searched range: a
// wider search might do better.
QStringList EdgeLines(const tuning::TuningResult& r) {
  QStringList lines;
  // The loop does not run at all when there is no best. `edges` and `fields` are read with the
  // same index.
  for (std::size_t i = 0; r.best && i < r.edges.size(); ++i)
    if (r.edges[i] != tuning::GainAxis::End::Inside)
      lines << QStringLiteral("最佳的%1位于搜索范围的边缘").arg(tuning::GainName(r.fields[i]));
  return lines;
}

// The gains that could not be restored, with the values each may hold.
QStringList UncertainLines(const tuning::TuningResult& r) {
  QStringList lines;
  for (const tuning::UncertainGain& u : r.uncertain) {
    QStringList values;
    for (int v : u.mayHold) values << QString::number(v);
    lines << QStringLiteral("未能恢复：驱动器中的%1可能为 %2").arg(tuning::GainName(u.field), values.join(QStringLiteral("、")));
  }
  return lines;
}

// What the tuning found and what the drive holds now.
QString Summary(const tuning::TuningResult& r) {
  QStringList lines;
  // The seconds are rounded to whole numbers: 42.6 s shows as "43 s".
  lines << QStringLiteral("%1：%2 次试验，用时 %3 s")
               .arg(tuning::TuningEndReason(r.end))
               .arg(r.experiments.size())
               .arg(r.seconds, 0, 'f', 0);
  if (!r.trouble.isEmpty()) lines << r.trouble;
  if (const tuning::TunedExperiment* before = r.BeforeRun()) lines << RunLine(QStringLiteral("整定前"), r, *before);
  if (const tuning::TunedExperiment* best = r.BestRun()) lines << RunLine(QStringLiteral("整定后"), r, *best);
  // Shown only when a best exists that still overshoots more than the aim.
  if (r.best && !r.aimMet) lines << QStringLiteral("未找到超调量不超过 %1% 的增益").arg(r.aimPercent, 0, 'g', 3);
  lines << EdgeLines(r) << UncertainLines(r);
  if (r.restored) lines << QStringLiteral("驱动器保留整定前的增益");
  return lines.join(QLatin1Char('\n'));
}

// The recorded runs of the gains before tuning and of the best ones, each once.
std::vector<StepRun> BeforeAndBest(const tuning::TuningResult& result) {
  std::vector<StepRun> runs;
  const tuning::TunedExperiment* before = result.BeforeRun();
  const tuning::TunedExperiment* best = result.BestRun();
  // Experiments without a recorded run are skipped. The pointer comparison below keeps a best that
  // is also the before-run only once.
  if (before && before->run) runs.push_back(*before->run);
  if (best && best->run && best != before) runs.push_back(*best->run);
  return runs;
}

}  // namespace

// The tuner's conditions callback reads m_host, which is empty until Attach, and falls back to
// default conditions until then.
TuningPanel::TuningPanel(StepController& steps, tuning::GainLink& gains)
    : m_steps(steps),
      m_gains(gains),
      m_tuner(steps, gains,
              {[this] { return m_host.conditions ? m_host.conditions() : StepTestConditions{}; },
               [] { return TickCount(); }, [this] { OnProgress(); },
               [this](const tuning::TuningResult& r) { OnEnded(r); }}) {}

// Must precede Wire, which dereferences m_controls.
void TuningPanel::Attach(TuningControls& controls, Host host) {
  m_controls = &controls;
  m_host = std::move(host);
}

void TuningPanel::Wire(QObject* context) {
  QObject::connect(m_controls->start, &QPushButton::clicked, context, [this] { OnStart(); });
  QObject::connect(m_controls->apply, &QPushButton::clicked, context, [this] { OnApply(); });
  QObject::connect(m_controls->discard, &QPushButton::clicked, context, [this] { OnDiscard(); });
}

void TuningPanel::Status(const QString& text) {
  if (m_host.status) m_host.status(text);
}

void TuningPanel::OnStart() {
  // While tuning, the start button acts as "中止".
  if (m_tuner.Active()) return m_tuner.Abort(tuning::TuningEnd::UserAbort);
  // A start is ignored while the best gains are being written.
  if (m_applying) return;
  const std::optional<StepTestSetup> step = m_host.stepSetup();
  // The host returns nothing when the step settings are not numbers.
  if (!step) return;
  tuning::TuningSetup setup;
  setup.loop = m_controls->Loop();
  setup.maxOvershootPercent = m_controls->Aim();
  setup.step = *step;
  // An earlier offer is dropped so it cannot be applied once a new tuning starts.
  m_offered.reset();
  m_controls->ShowResult(QString(), false);
  // A refusal is shown as the result, and the controls stay unlocked.
  if (std::optional<QString> refusal = m_tuner.Start(setup)) {
    m_controls->ShowResult(refusal.value(), false);
    return;
  }
  m_controls->ShowRunning(true);
}

void TuningPanel::OnProgress() {
  // Progress reported after the tuner is no longer active is ignored.
  if (!m_tuner.Active()) return;
  QString text = QStringLiteral("整定 %1/%2").arg(m_tuner.ExperimentCount()).arg(m_tuner.MaxExperiments());
  if (const std::optional<tuning::TunedExperiment> best = m_tuner.BestSoFar())
    text += QStringLiteral("   ") + RunLine(QStringLiteral("最佳 #%1").arg(best->number), m_tuner.Result(), *best);
  m_controls->ShowProgress(text);
  Status(QStringLiteral("自动整定：") + text);
}

void TuningPanel::OnEnded(const tuning::TuningResult& result) {
  // The offer is set only for an applicable result. Because OnStart cleared it, any other end
  // leaves the answer buttons disabled.
  m_controls->ShowRunning(false);
  m_controls->ShowProgress(QString());
  ShowBeforeAndAfter(result);
  if (result.Applicable()) m_offered = result;
  if (!result.uncertain.empty() && m_host.uncertain) m_host.uncertain(result.uncertain);
  m_controls->ShowResult(Summary(result), m_offered.has_value());
  Status(QStringLiteral("自动整定：") + tuning::TuningEndReason(result.end));
}

void TuningPanel::ShowBeforeAndAfter(const tuning::TuningResult& result) {
  std::vector<StepRun> runs = BeforeAndBest(result);
  // runsChanged is called only when the controller accepted the replacement.
  if (runs.empty() || !m_steps.KeepOnly(std::move(runs))) return;
  if (m_host.runsChanged) m_host.runsChanged();
}

void TuningPanel::OnApply() {
  if (!m_offered || Busy()) return;
  m_applying = true;
  // Keeps the result text but disables the answer buttons while writing.
  m_controls->ShowResult(m_controls->result->text(), false);
  Status(QStringLiteral("自动整定：写入最佳增益"));
  WriteBest(0);
}

// Step by step: index 0 writes best->first to fields[0], index 1 writes best->second to fields[1],
// and an index past the fields reads both back. A write that cannot be sent is handled as a
// NotSent answer right away.
void TuningPanel::WriteBest(std::size_t index) {
  const tuning::TuningResult& r = *m_offered;
  if (index >= r.fields.size()) {
    // An unsent read is handed on as an empty report and compared like any other.
    if (!m_gains.Read({r.fields[0], r.fields[1]}, [this](const tuning::ReadReport& report) { OnReadBack(report); }))
      OnReadBack({});
    return;
  }
  const int value = index == 0 ? r.best->first : r.best->second;
  if (!m_gains.Write(tuning::GainWriteCommand(r.fields[index], value),
                     [this, index](const tuning::WriteReport& report) { OnBestWritten(index, report); }))
    OnBestWritten(index, {tuning::WriteAnswer::NotSent, false});
}

void TuningPanel::OnBestWritten(std::size_t index, const tuning::WriteReport& report) {
  // Any answer other than Accepted stops the sequence, and an earlier gain may already be on the
  // drive.
  if (report.answer == tuning::WriteAnswer::Accepted) return WriteBest(index + 1);
  m_applying = false;
  const QString text = QStringLiteral("%1未能写入：驱动器中的增益可能已部分改变，请在参数配置页读取")
                           .arg(tuning::GainName(m_offered->fields[index]));
  m_offered.reset();
  m_controls->ShowResult(text, false);
  Status(QStringLiteral("自动整定：") + text);
}

void TuningPanel::OnReadBack(const tuning::ReadReport& report) {
  const tuning::TuningResult& r = *m_offered;
  // Both read-back values must equal the best pair for the write to count as confirmed.
  const bool same = report.ValueOf(r.fields[0]) == r.best->first && report.ValueOf(r.fields[1]) == r.best->second;
  const QString text = same ? QStringLiteral("已写入 %1，读回一致（未保存至EEPROM）").arg(tuning::TuningGainsText(r, *r.best))
                            : QStringLiteral("已写入 %1，但读回的值不同").arg(tuning::TuningGainsText(r, *r.best));
  // The host learns of the new gains only when the read-back matched.
  if (same && m_host.applied) m_host.applied({{r.fields[0], r.best->first}, {r.fields[1], r.best->second}});
  m_applying = false;
  m_offered.reset();
  m_controls->ShowResult(text, false);
  Status(QStringLiteral("自动整定：") + text);
}

void TuningPanel::OnDiscard() {
  // Ignored without an offer or while busy.
  if (!m_offered || Busy()) return;
  m_offered.reset();
  m_controls->ShowResult(QStringLiteral("已放弃：驱动器保留整定前的增益"), false);
}

}  // namespace zembra
