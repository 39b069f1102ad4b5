/*
 * Formats a moment with its offset from UTC, either as ISO 8601 text or in a readable form. Both
 * forms append the same "+HH:MM" built by Offset.
 */
#include "report/TimeText.h"

#include <cstdlib>

namespace zembra::report {
namespace {

QString Offset(const QDateTime& time) {
  // The offset is in whole minutes. For example, -19800 s gives -330, which is shown as "-05:30".
  const int minutes = time.offsetFromUtc() / 60;
  return QStringLiteral("%1%2:%3")
      .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
      .arg(std::abs(minutes) / 60, 2, 10, QLatin1Char('0'))
      .arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString IsoTime(const QDateTime& time) {
  return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + Offset(time);
}

QString ReadableTime(const QDateTime& time) {
  if (!time.isValid()) return QStringLiteral("—");
  return QStringLiteral("%1 (UTC%2)").arg(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), Offset(time));
}

}  // namespace zembra::report
