/*
 * Draws the step-test overlay plot: the curves of several runs share one pair of axes inside a
 * given rectangle. ExtentOf finds the range of all finite points, and NiceAxis::Around rounds each
 * range to steps of 1, 2 or 5 times a power of ten. PlotArea shrinks the rectangle to leave room
 * for the unit, tick labels and time label, and Mapping converts data values to device coordinates
 * in it. Draw then paints the grid and ticks, the labels, and the clipped curves in that order,
 * inside save/restore so the caller's painter state survives.
 */
#include "report/RunPlot.h"

#include <QFontMetricsF>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace zembra::report {
namespace {

const QColor kGrid(0xDD, 0xDD, 0xDD);
const QColor kAxis(0x44, 0x44, 0x44);

double RoundStep(double rough) {
  // Example: rough 0.37 gives power 0.1. The factors 1 and 2 give 0.1 and 0.2, both too small, so
  // 0.5 is returned; the 1e-9 tolerance lets an exact 0.2 count as 2 × 0.1.
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0, 10.0})
    if (factor * power >= rough * (1 - 1e-9)) return factor * power;
  return 10 * power;
}

struct Extent {
  double tMin = std::numeric_limits<double>::infinity();
  double tMax = -std::numeric_limits<double>::infinity();
  double vMin = std::numeric_limits<double>::infinity();
  double vMax = -std::numeric_limits<double>::infinity();
};

Extent ExtentOf(const std::vector<const ReportRun*>& runs) {
  Extent e;
  for (const ReportRun* run : runs) {
    for (const ReportPoint& p : run->curve) {
      // Non-finite points are skipped here and again in DrawCurves, so one bad sample neither
      // stretches the axes nor reaches the polyline.
      if (!std::isfinite(p.timeMs) || !std::isfinite(p.value)) continue;
      e.tMin = std::min(e.tMin, p.timeMs);
      e.tMax = std::max(e.tMax, p.timeMs);
      e.vMin = std::min(e.vMin, p.value);
      e.vMax = std::max(e.vMax, p.value);
    }
  }
  // With no finite point at all, both axes fall back to 0..1.
  if (!std::isfinite(e.tMin)) e = {0, 1, 0, 1};
  return e;
}

QString TickText(double value, double step) {
  // Decimals come from the step's magnitude: step 0.5 gives one decimal and 0.05 gives two. A
  // value within a millionth of a step of zero is printed as 0, so floating remainders of min + i
  // * step do not show.
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  return QString::number(std::abs(value) < step * 1e-6 ? 0.0 : value, 'f', decimals);
}

class Mapping {
 public:
  Mapping(const QRectF& plot, const NiceAxis& x, const NiceAxis& y) : m_plot(plot), m_x(x), m_y(y) {}
  // Linear maps. Y subtracts from the bottom because device y grows downwards. Around always
  // returns max above min, so neither division is by zero.
  double X(double t) const { return m_plot.left() + (t - m_x.min) / (m_x.max - m_x.min) * m_plot.width(); }
  double Y(double v) const { return m_plot.bottom() - (v - m_y.min) / (m_y.max - m_y.min) * m_plot.height(); }

 private:
  QRectF m_plot;
  NiceAxis m_x;
  NiceAxis m_y;
};

void DrawGrid(QPainter& p, const QRectF& plot, const NiceAxis& x, const NiceAxis& y, const Mapping& map, double mm) {
  const QFontMetricsF fm(p.font(), p.device());
  p.setPen(QPen(kGrid, 0.15 * mm));
  for (int i = 0; i <= x.Intervals(); ++i) {
    const double t = x.min + i * x.step;
    p.drawLine(QPointF(map.X(t), plot.top()), QPointF(map.X(t), plot.bottom()));
  }
  for (int i = 0; i <= y.Intervals(); ++i) {
    const double v = y.min + i * y.step;
    p.drawLine(QPointF(plot.left(), map.Y(v)), QPointF(plot.right(), map.Y(v)));
  }
  p.setPen(QPen(kAxis, 0.25 * mm));
  p.drawRect(plot);
  for (int i = 0; i <= x.Intervals(); ++i) {
    const double t = x.min + i * x.step;
    const QString text = TickText(t, x.step);
    p.drawText(QPointF(map.X(t) - fm.horizontalAdvance(text) / 2, plot.bottom() + fm.ascent() + 1.2 * mm), text);
  }
  for (int i = 0; i <= y.Intervals(); ++i) {
    const double v = y.min + i * y.step;
    const QString text = TickText(v, y.step);
    p.drawText(QPointF(plot.left() - fm.horizontalAdvance(text) - 1.2 * mm, map.Y(v) + fm.ascent() / 2 - fm.descent() / 2),
               text);
  }
}

}  // namespace

NiceAxis NiceAxis::Around(double low, double high, int maxTicks) {
  // An inverted or non-finite range collapses to 0..0, which the padding below widens to -1..1.
  if (!(low <= high) || !std::isfinite(low) || !std::isfinite(high)) low = high = 0;
  if (high - low < 1e-9 * std::max(1.0, std::abs(low))) {
    // A zero-width range is padded by 1 or by 10 % of |low|, whichever is larger; for example
    // 50..50 becomes 45..55.
    const double pad = std::max(1.0, std::abs(low) * 0.1);
    low -= pad;
    high += pad;
  }
  const int intervals = std::max(1, maxTicks);
  double step = RoundStep((high - low) / intervals);
  // Rounding the ends outwards may need one interval more than the rough
  // step allowed; the next round step then holds the range.
  while (std::ceil(high / step - 1e-9) - std::floor(low / step + 1e-9) > intervals) step = RoundStep(step * 1.0001);
  return {std::floor(low / step + 1e-9) * step, std::ceil(high / step - 1e-9) * step, step};
}

// lround absorbs floating error; (40 - (-10)) / 10 may come out as 4.9999…, which still counts as
// 5.
int NiceAxis::Intervals() const { return static_cast<int>(std::lround((max - min) / step)); }

namespace {

double TickLabelWidth(const QFontMetricsF& fm, const NiceAxis& y) {
  double width = 0;
  // The widest y tick label sets how far the plot moves right.
  for (int i = 0; i <= y.Intervals(); ++i) width = std::max(width, fm.horizontalAdvance(TickText(y.min + i * y.step, y.step)));
  return width;
}

// Above the plot the unit; below it the ticks' line, then the time's.
QRectF PlotArea(const QRectF& area, const QFontMetricsF& fm, double labelWidth, double mm) {
  // The top leaves 1.6 lines plus 1.5 mm for the unit; the bottom leaves two lines plus 3 mm for
  // the tick labels and the time label. On the left it is label width plus 2.5 mm, and 1.5 mm is
  // left on the right.
  const double top = area.top() + 1.6 * fm.height() + 1.5 * mm;
  const double bottom = area.bottom() - 2 * fm.height() - 3 * mm;
  return QRectF(area.left() + labelWidth + 2.5 * mm, top, area.width() - labelWidth - 4 * mm, bottom - top);
}

void DrawLabels(QPainter& painter, const QRectF& area, const QRectF& plot, const QString& unit) {
  const QFontMetricsF fm(painter.font(), painter.device());
  painter.setPen(kAxis);
  painter.drawText(QPointF(area.left(), area.top() + fm.ascent()), unit);
  const QString timeLabel = QStringLiteral("时间 (ms，自阶跃起)");
  painter.drawText(QPointF(plot.right() - fm.horizontalAdvance(timeLabel), area.bottom() - fm.descent()), timeLabel);
}

void DrawCurves(QPainter& painter, const QRectF& plot, const NiceAxis& x, const Mapping& map,
                const std::vector<const ReportRun*>& runs, double mm) {
  // The dashed step line is drawn only when zero lies strictly inside the time axis.
  if (x.min < 0 && x.max > 0) {
    // The moment of the step.
    painter.setPen(QPen(kAxis, 0.2 * mm, Qt::DashLine));
    painter.drawLine(QPointF(map.X(0), plot.top()), QPointF(map.X(0), plot.bottom()));
  }
  // The clip keeps antialiased curves inside the plot frame; restore() in Draw removes it.
  painter.setClipRect(plot);
  painter.setRenderHint(QPainter::Antialiasing);
  for (const ReportRun* run : runs) {
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(run->curve.size()));
    for (const ReportPoint& p : run->curve)
      if (std::isfinite(p.timeMs) && std::isfinite(p.value)) line << QPointF(map.X(p.timeMs), map.Y(p.value));
    painter.setPen(QPen(run->colour, 0.35 * mm, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
  }
}

}  // namespace

void RunPlot::Draw(QPainter& painter, const QRectF& area, const std::vector<const ReportRun*>& runs, double mm,
                   const QFont& font) {
  painter.save();
  painter.setFont(font);
  const QFontMetricsF fm(font, painter.device());
  const Extent e = ExtentOf(runs);
  const NiceAxis x = NiceAxis::Around(e.tMin, e.tMax, 10);
  // Up to 10 intervals across time and 8 up the value axis; the unit label comes from the first
  // run.
  const NiceAxis y = NiceAxis::Around(e.vMin, e.vMax, 8);
  const QRectF plot = PlotArea(area, fm, TickLabelWidth(fm, y), mm);
  const Mapping map(plot, x, y);
  DrawGrid(painter, plot, x, y, map, mm);
  DrawLabels(painter, area, plot, runs.empty() ? QString() : runs.front()->unit);
  DrawCurves(painter, plot, x, map, runs, mm);
  painter.restore();
}

}  // namespace zembra::report
