#pragma once
// What the parameter page puts into a report, without widgets: every
// field's value with where it came from, the last write as the page saw it
// end, and a reference scheme beside the values. The header (version,
// port), the drive's state and the kept step tests come from whoever owns
// them, through the sources the main frame hands the page.
#include <QDateTime>
#include <functional>
#include <optional>
#include <vector>

#include "drive/HeldValues.h"
#include "drive/WriteOutcome.h"
#include "drive/WriteVerification.h"
#include "params/FieldMarkers.h"
#include "report/ParameterRows.h"
#include "report/ReportContent.h"

namespace zembra {

struct ReportSources {
  std::function<report::ReportHeader()> header;
  std::function<report::ReportDriveState(const drive::HeldValues&)> drive;
  std::function<std::vector<report::ReportRun>()> runs;
};

struct ReportReferenceScheme {
  QString file;
  drive::ParameterSet values;  // as the page would load them
};

class ReportGathering {
 public:
  // Typed or loaded and not written beats not read, which beats read.
  static report::ParameterFacts FactsOf(const FieldMarkers& markers, drive::Field field);

  // A write as the drive's account of it says it ended.
  static report::ReportLastWrite LastWriteOf(const drive::WriteOutcome& outcome, const QDateTime& finished);
  static report::ReportVerification VerificationOf(const drive::VerificationResult& result);
  static report::ReportVerification NotVerified(const QString& why);

  // The whole content; sources left empty give what a page alone knows.
  static report::ReportContent Gather(const drive::HeldValues& shown, const FieldMarkers& markers,
                                      const std::optional<report::ReportLastWrite>& lastWrite,
                                      const std::optional<ReportReferenceScheme>& reference,
                                      const ReportSources& sources);
};

}  // namespace zembra
