#include "tuning/StepResponse.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace zembra {

namespace {

// A sample after the step, its value as the share of the commanded step
// travelled (0 before the step, 1 at the target), whichever way the step goes.
struct Point {
  double t;  // ms after the step
  double y;
};

StepFigures AllBecause(StepFigureReason reason, double before) {
  StepFigures f;
  f.riseTimeMs = f.overshootPercent = f.peakTimeMs = f.settlingTimeMs = f.steadyStateError =
      StepFigure::Because(reason);
  f.before = before;
  return f;
}

// Time at which the straight line from a to b reaches level y.
double Crossing(const Point& a, const Point& b, double level) {
  if (b.y == a.y) return b.t;
  const double share = std::clamp((level - a.y) / (b.y - a.y), 0.0, 1.0);
  return a.t + share * (b.t - a.t);
}

// The first crossing of `level` from below, starting at the step itself,
// where the response still stands at 0. Index of the first sample at or
// above it, or -1.
long FirstAtOrAbove(const std::vector<Point>& points, double level) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].y >= level) return static_cast<long>(i);
  }
  return -1;
}

Point Before(const std::vector<Point>& points, long index) {
  return index > 0 ? points[static_cast<std::size_t>(index) - 1] : Point{0.0, 0.0};
}

// The finite samples, by time.
std::vector<TimedValue> CleanByTime(std::span<const TimedValue> samples) {
  std::vector<TimedValue> clean;
  clean.reserve(samples.size());
  for (const TimedValue& s : samples) {
    if (std::isfinite(s.timeMs) && std::isfinite(s.value)) clean.push_back(s);
  }
  std::stable_sort(clean.begin(), clean.end(),
                   [](const TimedValue& a, const TimedValue& b) { return a.timeMs < b.timeMs; });
  return clean;
}

// The value before the step: given, or the mean of the samples before it.
std::optional<double> LevelBefore(const std::vector<TimedValue>& clean, std::vector<TimedValue>::const_iterator firstAfter,
                                  const StepSetup& setup) {
  if (setup.before && std::isfinite(*setup.before)) return *setup.before;
  if (firstAfter == clean.begin()) return std::nullopt;
  double sum = 0.0;
  for (auto it = clean.begin(); it != firstAfter; ++it) sum += it->value;
  return sum / static_cast<double>(firstAfter - clean.begin());
}

// The end of the recording: the last fifth of it, and never fewer than
// kMinSamples, so a sparse recording still has a tail to judge.
struct Tail {
  std::size_t first = 0;
  double mean = 0.0;
  bool settled = false;
};

Tail ReadTail(const std::vector<Point>& points) {
  Tail tail;
  const double tailStart = points.back().t * (1.0 - StepResponse::kTailShare);
  tail.first = points.size();
  while (tail.first > 0 && points[tail.first - 1].t >= tailStart) --tail.first;
  tail.first = std::min(tail.first, points.size() - StepResponse::kMinSamples);
  double sum = 0.0;
  for (std::size_t i = tail.first; i < points.size(); ++i) sum += points[i].y;
  tail.mean = sum / static_cast<double>(points.size() - tail.first);
  tail.settled = std::all_of(points.begin() + static_cast<long>(tail.first), points.end(),
                             [&](const Point& p) { return std::fabs(p.y - tail.mean) <= StepResponse::kBand; });
  return tail;
}

// Rise: first crossings of 10 % and 90 % of the way, interpolated between
// the samples around them.
StepFigure Rise(const std::vector<Point>& points, double level) {
  const long low = FirstAtOrAbove(points, StepResponse::kRiseLow * level);
  const long high = FirstAtOrAbove(points, StepResponse::kRiseHigh * level);
  if (low < 0 || high < 0) return StepFigure::Because(StepFigureReason::NotReached);
  if (high - low < StepResponse::kMinRiseSamples) return StepFigure::Because(StepFigureReason::TooFewSamplesOnRise);
  const double t10 = Crossing(Before(points, low), points[static_cast<std::size_t>(low)], StepResponse::kRiseLow * level);
  const double t90 =
      Crossing(Before(points, high), points[static_cast<std::size_t>(high)], StepResponse::kRiseHigh * level);
  return StepFigure::Of(t90 - t10);
}

// Overshoot: the farthest point beyond the final value, as a share of the
// way travelled. Only points before the tail count: a highest point inside
// the tail is the end still creeping up within the band, not a peak. A
// peak held over several samples (coarse values) is timed at the middle of
// its plateau.
void Overshoot(const std::vector<Point>& points, const Tail& tail, double level, StepFigures& f) {
  const auto peakEnd = tail.settled ? points.begin() + static_cast<long>(tail.first) : points.end();
  const auto peak =
      std::max_element(points.begin(), peakEnd, [](const Point& a, const Point& b) { return a.y < b.y; });
  if (peak == peakEnd || peak->y <= level) {
    f.overshootPercent = StepFigure::Of(0.0);
    f.peakTimeMs = StepFigure::Because(StepFigureReason::NoOvershoot);
    return;
  }
  auto plateauEnd = peak;
  while (plateauEnd + 1 != peakEnd && (plateauEnd + 1)->y == peak->y) ++plateauEnd;
  f.overshootPercent = StepFigure::Of((peak->y - level) / level * 100.0);
  f.peakTimeMs = StepFigure::Of((peak->t + plateauEnd->t) / 2.0);
}

// Settling: from the last sample outside the band, where the line to the
// next sample enters it. The step itself (0 of the way) lies outside, so a
// response that is inside from its first sample settles between the step
// and that sample.
StepFigure Settling(const std::vector<Point>& points, double level) {
  long lastOutside = -1;
  for (std::size_t i = points.size(); i-- > 0;) {
    if (std::fabs(points[i].y - level) > StepResponse::kBand) {
      lastOutside = static_cast<long>(i);
      break;
    }
  }
  const Point out = lastOutside < 0 ? Point{0.0, 0.0} : points[static_cast<std::size_t>(lastOutside)];
  const Point in = points[static_cast<std::size_t>(lastOutside + 1)];
  const double edge = out.y > level ? level + StepResponse::kBand : level - StepResponse::kBand;
  return StepFigure::Of(Crossing(out, in, edge));
}

// Each sample from the step on: its time from the step and the share of
// the step travelled.
std::vector<Point> FromStep(std::vector<TimedValue>::const_iterator from, std::vector<TimedValue>::const_iterator end,
                            double stepTimeMs, double before, double step) {
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(end - from));
  for (auto it = from; it != end; ++it) points.push_back({it->timeMs - stepTimeMs, (it->value - before) / step});
  return points;
}

// The final value and the steady-state error, from a tail that settled.
void ReadEnd(const Tail& tail, double before, double step, double target, StepFigures& f) {
  if (!tail.settled) {
    f.steadyStateError = StepFigure::Because(StepFigureReason::NotSettled);
    return;
  }
  f.finalValue = before + tail.mean * step;
  f.steadyStateError = StepFigure::Of(target - *f.finalValue);
}

}  // namespace

StepFigures StepResponse::Analyse(std::span<const TimedValue> samples, const StepSetup& setup) {
  const std::vector<TimedValue> clean = CleanByTime(samples);
  const auto firstAfter = std::find_if(clean.begin(), clean.end(),
                                       [&](const TimedValue& s) { return s.timeMs >= setup.stepTimeMs; });
  const std::optional<double> levelBefore = LevelBefore(clean, firstAfter, setup);
  if (!levelBefore) return AllBecause(StepFigureReason::NoPreStepValue, 0.0);
  const double before = *levelBefore;
  const double step = setup.target - before;
  if (!std::isfinite(step) || step == 0.0) return AllBecause(StepFigureReason::ZeroStep, before);
  if (clean.end() - firstAfter < kMinSamples) return AllBecause(StepFigureReason::TooFewSamples, before);

  const std::vector<Point> points = FromStep(firstAfter, clean.end(), setup.stepTimeMs, before, step);
  const Tail tail = ReadTail(points);
  StepFigures f;
  f.before = before;
  ReadEnd(tail, before, step, setup.target, f);
  const double level = tail.settled ? tail.mean : 1.0;
  if (level < kRiseLow) {
    // Settled where it started (or moved away from the target): nothing
    // rose, overshot or settled toward the step.
    f.riseTimeMs = f.overshootPercent = f.peakTimeMs = f.settlingTimeMs =
        StepFigure::Because(StepFigureReason::NoResponse);
    return f;
  }
  f.riseTimeMs = Rise(points, level);
  Overshoot(points, tail, level, f);
  f.settlingTimeMs = tail.settled ? Settling(points, level) : StepFigure::Because(StepFigureReason::NotSettled);
  return f;
}

QString StepResponse::RiseCaption() { return QStringLiteral("上升时间"); }
QString StepResponse::OvershootCaption() { return QStringLiteral("超调量"); }
QString StepResponse::PeakCaption() { return QStringLiteral("峰值时间"); }
QString StepResponse::SettlingCaption() { return QStringLiteral("调节时间"); }
QString StepResponse::ErrorCaption() { return QStringLiteral("稳态误差"); }

QString StepResponse::ReasonText(StepFigureReason reason) {
  switch (reason) {
    case StepFigureReason::None: return {};
    case StepFigureReason::NoPreStepValue: return QStringLiteral("缺少阶跃前数据");
    case StepFigureReason::ZeroStep: return QStringLiteral("阶跃为零");
    case StepFigureReason::TooFewSamples: return QStringLiteral("采样不足");
    case StepFigureReason::NoResponse: return QStringLiteral("无响应");
    case StepFigureReason::NotReached: return QStringLiteral("未达到90%");
    case StepFigureReason::TooFewSamplesOnRise: return QStringLiteral("上升沿采样不足");
    case StepFigureReason::NotSettled: return QStringLiteral("未稳定");
    case StepFigureReason::NoOvershoot: return QStringLiteral("无超调");
  }
  return {};
}

QString StepResponse::Text(const StepFigure& figure, int decimals, const QString& unit) {
  if (!figure.value) return ReasonText(figure.reason);
  QString text = QString::number(*figure.value, 'f', decimals);
  // A small negative error rounds to "-0.0": a sign on nothing reads as a
  // fault that is not there.
  if (text.startsWith(u'-') && text.count(u'0') + text.count(u'.') == text.size() - 1) text.remove(0, 1);
  return text + unit;
}

}  // namespace zembra
