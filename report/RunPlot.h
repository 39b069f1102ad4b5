#pragma once
// The overlay of kept runs as the report prints it: the curves of runs of
// one kind over a common time axis from the step, in the runs' colours,
// with a grid, round-numbered ticks and the axes' units. Drawn as lines
// and text on any painter, so a PDF gets it at the printer's resolution.
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <vector>

#include "report/ReportContent.h"

namespace zembra::report {

// An axis with ticks on round numbers (1, 2 or 5 times a power of ten).
struct NiceAxis {
  double min = 0;
  double max = 1;
  double step = 1;

  // The smallest such axis holding [low, high] with at most `maxTicks`
  // intervals; a span of nothing is widened around its value.
  static NiceAxis Around(double low, double high, int maxTicks);
  int Intervals() const;
};

class RunPlot {
 public:
  // `mm` is the device's pixels per millimetre; `font` the ticks' font.
  static void Draw(QPainter& painter, const QRectF& area, const std::vector<const ReportRun*>& runs, double mm,
                   const QFont& font);
};

}  // namespace zembra::report
