#pragma once
// A report for programs: the same content as the PDF as one JSON document
// (docs/report.schema.json describes it), and the reading of such a
// document back for a check of a drive against it. A document is taken
// only when it is a report of this kind, holds every fingerprinted key
// once, its fingerprint matches those keys (a report edited by hand does
// not), and every value reads as a scheme's value of its key.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <optional>

#include "drive/ParameterSet.h"
#include "report/Fingerprint.h"
#include "report/ReportContent.h"

namespace zembra::report {

// A report read back: what a drive is checked against.
struct CheckedReport {
  std::vector<KeyValue> entries;  // the fingerprinted keys in their order
  drive::ParameterSet values;     // the same as a page would load them
  std::string fingerprint;
  QString model;
  QString firmware;
  QString created;  // as the report gives it
};

struct ReportReading {
  std::optional<CheckedReport> report;
  QString problem;        // why it is not taken, in words
  bool altered = false;   // a report whose fingerprint does not match its parameters
};

class ReportJson {
 public:
  static constexpr const char* kFormat = "zembra-report";
  static constexpr int kFormatVersion = 1;

  static QJsonObject Document(const ReportContent& content);
  // UTF-8, indented, ending in a line feed.
  static QByteArray Bytes(const ReportContent& content);

  static ReportReading Read(const QByteArray& bytes);
};

}  // namespace zembra::report
