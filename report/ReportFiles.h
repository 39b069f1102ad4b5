#pragma once
// A report on disk: the PDF where the user asked for it and the JSON
// beside it ("r1.pdf" and "r1.json"). Both are painted and formatted in
// memory first and each replaces its file in one rename, so a failure
// leaves the old files (or none), never half a file.
#include <QString>
#include <optional>

#include "report/ReportContent.h"

namespace zembra::report {

class ReportFiles {
 public:
  // The JSON beside a PDF: a final ".pdf" (any case) becomes ".json",
  // any other name gets ".json" added.
  static QString JsonPathFor(const QString& pdfPath);

  // Writes both files; the reason in words when either could not be
  // written.
  static std::optional<QString> Write(const ReportContent& content, const QString& pdfPath);
  // Whether files could be put at the path (its folder takes new files);
  // the reason when not. Changes nothing.
  static std::optional<QString> CheckWritable(const QString& pdfPath);
};

}  // namespace zembra::report
