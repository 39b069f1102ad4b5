/*
 * Keeps the newest step runs in a deque and drops the oldest once more than kKept are held. Each
 * run gets a number from a counter that only grows, and the lowest palette slot that no kept run
 * uses. Label and FigureLines build the legend's line and the page's list from StepResponse's
 * captions and Text, so a figure without a number shows its reason.
 */
#include "tuning/StepRunHistory.h"

#include <algorithm>
#include <array>

namespace zembra {
namespace {

// Apart in hue and clear of the monitoring series' pure red, blue and
// magenta, readable on white.
constexpr std::array<QRgb, StepRunHistory::kPaletteSize> kPalette = {
    0xFF1F77B4,  // blue
    0xFFFF7F0E,  // orange
    0xFF2CA02C,  // green
    0xFFD62728,  // brick red
    0xFF9467BD,  // violet
    0xFF8C564B,  // brown
};

// Ten significant digits in 'g' form, so 200 reads as 200 and 0.125 as 0.125. A gain not yet
// written keeps its value and gets the marker after it.
QString Gain(const char* name, const ShownGain& gain) {
  QString text = QString::fromUtf8(name) + QLatin1Char('=') + QString::number(gain.value, 'g', 10);
  if (gain.unwritten) text += QStringLiteral("(未写入)");
  return text;
}

}  // namespace

// The index wraps over the palette, so 7 gives the colour at 1.
QColor StepRunHistory::Colour(int index) {
  return QColor::fromRgb(kPalette[static_cast<std::size_t>(index) % kPalette.size()]);
}

// Scans slots from 0 up and takes the first one no kept run holds: after runs coloured 0, 1 and 3,
// the next gets 2.
int StepRunHistory::NextColour() const {
  for (int i = 0; i < kPaletteSize; ++i) {
    bool used = false;
    for (const StepRun& run : m_runs) used = used || run.colourIndex == i;
    if (!used) return i;
  }
  return 0;  // unreachable: five runs leave one of six colours free
}

// ++m_count makes the first run #1. The colour is picked before the push and trim, while the run
// about to be dropped still holds its colour.
const StepRun& StepRunHistory::Add(StepRun run) {
  run.number = ++m_count;
  run.colourIndex = NextColour();
  m_runs.push_back(std::move(run));
  while (m_runs.size() > static_cast<std::size_t>(kKept)) m_runs.pop_front();
  return m_runs.back();
}

// The count stays, so runs after a clear carry on from the last number rather than starting again
// at #1.
void StepRunHistory::Clear() { m_runs.clear(); }

// The first sample seeds both ends: samples 3, -2 and 7 give (-2, 7). A run without samples adds
// nothing.
std::optional<std::pair<double, double>> StepRunHistory::ValueSpan() const {
  std::optional<std::pair<double, double>> span;
  for (const StepRun& run : m_runs) {
    for (const TimedValue& v : run.samples) {
      if (!span) span.emplace(v.value, v.value);
      span->first = std::min(span->first, v.value);
      span->second = std::max(span->second, v.value);
    }
  }
  return span;
}

QString StepRunHistory::Unit(StepKind kind) {
  return kind == StepKind::SpeedStep ? QStringLiteral("RPM") : QStringLiteral("脉冲");
}

QString StepRunHistory::KindName(StepKind kind) {
  return kind == StepKind::SpeedStep ? QStringLiteral("速度阶跃") : QStringLiteral("相对位移");
}

// Parts are joined with single spaces in this order: number, a move's marker, repetitions only
// above one, gains, Kff whenever present, acceleration, then rise time and overshoot to one place.
QString StepRunHistory::Label(const StepRun& run) {
  const StepGains& g = run.gains;
  QStringList parts{QStringLiteral("#%1").arg(run.number)};
  if (run.kind == StepKind::RelativeMove) parts << QStringLiteral("位置");
  if (run.repetitions > 1) parts << RepetitionText(run);
  parts << Gain("Kp", g.proportional) << Gain("Ki", g.integral) << Gain("Kd", g.derivative);
  if (g.feedForward) parts << Gain("Kff", *g.feedForward);
  parts << Gain("加速度", g.acceleration)
        << StepResponse::RiseCaption() + QLatin1Char(' ') + StepResponse::Text(run.figures.riseTimeMs, 1, QStringLiteral("ms"))
        << StepResponse::OvershootCaption() + QLatin1Char(' ') +
               StepResponse::Text(run.figures.overshootPercent, 1, QStringLiteral("%"));
  return parts.join(QLatin1Char(' '));
}

QString StepRunHistory::RepetitionText(const StepRun& run) {
  QString text = QStringLiteral("重复%1次").arg(run.repetitions);
  if (run.effectivePeriodMs)
    text += QStringLiteral("(等效采样周期%1ms)").arg(QString::number(*run.effectivePeriodMs, 'f', 2));
  return text;
}

QStringList StepRunHistory::FigureLines(const StepRun& run) {
  const StepFigures& f = run.figures;
  const QString ms = QStringLiteral(" ms");
  const QString sep = QStringLiteral("：");
  QStringList lines;
  if (run.repetitions > 1) {
    QString sampling = QStringLiteral("重复次数") + sep + QString::number(run.repetitions);
    if (run.effectivePeriodMs)
      sampling += QStringLiteral("，等效采样周期 %1 ms").arg(QString::number(*run.effectivePeriodMs, 'f', 2));
    if (run.pollPeriodMs)
      sampling += QStringLiteral("（轮询周期 %1 ms）").arg(QString::number(*run.pollPeriodMs, 'f', 2));
    lines << sampling;
  }
  return lines + QStringList{StepResponse::RiseCaption() + sep + StepResponse::Text(f.riseTimeMs, 1, ms),
          StepResponse::OvershootCaption() + sep + StepResponse::Text(f.overshootPercent, 1, QStringLiteral(" %")),
          StepResponse::PeakCaption() + sep + StepResponse::Text(f.peakTimeMs, 1, ms),
          StepResponse::SettlingCaption() + sep + StepResponse::Text(f.settlingTimeMs, 1, ms),
          StepResponse::ErrorCaption() + sep +
              StepResponse::Text(f.steadyStateError, 1, QLatin1Char(' ') + Unit(run.kind))};
}

}  // namespace zembra
