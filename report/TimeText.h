#pragma once
// A report's moments, always with their offset from UTC: a report handed
// over is read in other places and months later.
#include <QDateTime>
#include <QString>

namespace zembra::report {

// "2026-03-01T14:05:09+08:00"
QString IsoTime(const QDateTime& time);
// "2026-03-01 14:05:09 (UTC+08:00)"; "—" for no time.
QString ReadableTime(const QDateTime& time);

}  // namespace zembra::report
