#pragma once
// The report as a printed document: A4, PDF/A-1b, every text in the one
// embedded CJK font. Sections flow from page to page; the parameter table
// breaks between rows and repeats its header on every page; the step
// tests' overlay is drawn as lines, so it prints at the printer's
// resolution; every page names the report, its fingerprint and its
// number. Painted off screen: it needs a QGuiApplication (the offscreen
// platform will do) for the fonts, never a display.
#include <QByteArray>
#include <QString>
#include <optional>

#include "report/ReportContent.h"

namespace zembra::report {

class ReportPdf {
 public:
  static inline const QString kFontFamily = QStringLiteral("Noto Sans CJK SC");
  static inline const QString kMonoFamily = QStringLiteral("Noto Sans Mono CJK SC");

  // Why no PDF can be painted here (no GUI application, no CJK font), or
  // nothing when it can.
  static std::optional<QString> CannotPaint();

  // The document's bytes; nothing (with `error` set) when it cannot be
  // painted.
  static std::optional<QByteArray> Render(const ReportContent& content, QString* error);
};

}  // namespace zembra::report
