/*
 * Turns every kept step run into the report's plain run record. RunsOf walks the history's runs in
 * their stored order and hands each to RunOf. RunOf copies the run's identity, colour, label and
 * timed samples. It also rebuilds the gains and the five response figures as named entries. The
 * report therefore receives only values and text.
 */
#include "report/StepRunsAdapter.h"

namespace zembra::report {
namespace {

ReportFigure Figure(const QString& name, const StepFigure& figure, const QString& unit) {
  // The figure's text gets the unit after a space, as in "12 ms". An empty unit stays empty, so no
  // trailing blank is added. The unspaced unit is kept separately in the record.
  const QString spaced = unit.isEmpty() ? unit : QLatin1Char(' ') + unit;
  return {name, StepResponse::Text(figure, 1, spaced), figure.value, unit};
}

ReportGain Gain(const QString& name, const ShownGain& gain) { return {name, gain.value, gain.unwritten}; }

ReportRun RunOf(const StepRun& run) {
  ReportRun out;
  out.number = run.number;
  out.kind = StepRunHistory::KindName(run.kind);
  out.unit = StepRunHistory::Unit(run.kind);
  out.amplitude = run.size;
  out.colour = StepRunHistory::Colour(run.colourIndex);
  out.label = StepRunHistory::Label(run);
  out.curve.reserve(run.samples.size());
  for (const TimedValue& sample : run.samples) out.curve.push_back({sample.timeMs, sample.value});
  const StepGains& g = run.gains;
  out.gains = {Gain(QStringLiteral("Kp"), g.proportional), Gain(QStringLiteral("Ki"), g.integral),
               Gain(QStringLiteral("Kd"), g.derivative)};
  // The feed-forward gain is listed only when the run has one. A run therefore carries four or
  // five gains, with the acceleration entry always last.
  if (g.feedForward) out.gains.push_back(Gain(QStringLiteral("Kff"), *g.feedForward));
  out.gains.push_back(Gain(QStringLiteral("加速度"), g.acceleration));
  out.repetitions = run.repetitions;
  out.effectivePeriodMs = run.effectivePeriodMs;
  out.pollPeriodMs = run.pollPeriodMs;
  const StepFigures& f = run.figures;
  const QString ms = QStringLiteral("ms");
  // The steady-state error uses the run's own unit, because it is measured in the controlled
  // quantity. The other figures are in milliseconds or percent.
  out.figures = {Figure(StepResponse::RiseCaption(), f.riseTimeMs, ms),
                 Figure(StepResponse::OvershootCaption(), f.overshootPercent, QStringLiteral("%")),
                 Figure(StepResponse::PeakCaption(), f.peakTimeMs, ms),
                 Figure(StepResponse::SettlingCaption(), f.settlingTimeMs, ms),
                 Figure(StepResponse::ErrorCaption(), f.steadyStateError, out.unit)};
  return out;
}

}  // namespace

std::vector<ReportRun> RunsOf(const StepRunHistory& history) {
  std::vector<ReportRun> runs;
  for (const StepRun& run : history.Runs()) runs.push_back(RunOf(run));
  return runs;
}

}  // namespace zembra::report
