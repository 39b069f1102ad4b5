/*
 * Formats tick labels: X times switch to units of 10^9 from 1e8 on, and Y values scale by absolute
 * magnitude to M, G or T.
 */
#include "monitor/core/AxisLabels.h"

#include <cmath>

namespace zembra {
namespace {

QString Fixed(double v, int decimals) { return QString::asprintf(decimals ? "%.1f" : "%.0f", v); }

}  // namespace

QString AxisLabels::XLabel(double value) {
  // Example: 5e8 becomes "0.5G" and 2.5e9 becomes "2.5G".
  if (value >= 1e8) return Fixed(value / 1e9, 1) + QLatin1Char('G');
  return Fixed(value, 0);
}

QString AxisLabels::YLabel(double value) {
  const double a = std::fabs(value);
  if (a < 1e6) return Fixed(value, 0);
  // Example: -2.5e6 becomes "-2.5M" and 999999 stays "999999"; T labels carry no decimal.
  if (a < 1e9) return Fixed(value / 1e6, 1) + QLatin1Char('M');
  if (a < 1e12) return Fixed(value / 1e9, 1) + QLatin1Char('G');
  return Fixed(value / 1e12, 0) + QLatin1Char('T');
}

QString AxisLabels::YUnit(MonitorContent content) {
  return content == MonitorContent::Speed ? QStringLiteral("RPM") : QString();
}

}  // namespace zembra
