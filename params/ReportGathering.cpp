/*
 * Turns what the parameter page holds into report structures without any widgets. Small converters
 * map field markers, a write outcome and a verification result into their report forms. Gather
 * then assembles the whole content: it calls whichever sources are set, falls back to what the
 * shown values give, builds the parameter rows (with the reference beside them when one is given),
 * and ends with the fingerprint of the shown values.
 */
#include "params/ReportGathering.h"

#include "drive/ParameterTable.h"
#include "params/OperationReport.h"
#include "report/Fingerprint.h"
#include "report/ParameterRows.h"

namespace zembra {
namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The checks run in order, so a field that is both edited and stale is reported as Unwritten. The
// answered-error flag is copied whatever the source is.
report::ParameterFacts ReportGathering::FactsOf(const FieldMarkers& markers, drive::Field field) {
  report::ParameterFacts facts;
  if (markers.IsEdited(field)) {
    facts.source = report::ParameterSource::Unwritten;
  } else if (markers.IsStale(field)) {
    facts.source = report::ParameterSource::NotRead;
  } else {
    facts.source = report::ParameterSource::Read;
  }
  facts.answeredErr = markers.AnsweredErr(field);
  return facts;
}

report::ReportLastWrite ReportGathering::LastWriteOf(const drive::WriteOutcome& outcome, const QDateTime& finished) {
  report::ReportLastWrite write;
  write.finished = finished;
  // The parameter count is the number of written fields, narrowed to int. The command counts are
  // taken as the outcome states them.
  write.parameters = static_cast<int>(outcome.written.size());
  write.commandsSent = outcome.sent;
  write.commandsTotal = outcome.total;
  write.notSent = OperationReport::Names(outcome.notSent);
  write.refused = OperationReport::Names(outcome.refused);
  write.baudChanged = outcome.baudChanged;
  write.whole = outcome.whole;
  return write;
}

report::ReportVerification ReportGathering::VerificationOf(const drive::VerificationResult& result) {
  report::ReportVerification v;
  // Only Passed or Failed can come from a result. NotPossible is set only by NotVerified.
  v.outcome = result.Passed() ? report::ReportVerification::Outcome::Passed : report::ReportVerification::Outcome::Failed;
  v.checked = result.checked;
  v.verified = result.verified;
  for (const drive::VerifiedDifference& d : result.differences)
    v.differences.push_back({Utf8(d.name), Utf8(d.written), Utf8(d.drive)});
  for (const std::string& name : result.unread) v.unread << Utf8(name);
  return v;
}

// Only the outcome and the note are set here. The checked and verified counts, the differences and
// the unread names keep their defaults.
report::ReportVerification ReportGathering::NotVerified(const QString& why) {
  report::ReportVerification v;
  v.outcome = report::ReportVerification::Outcome::NotPossible;
  v.note = why;
  return v;
}

report::ReportContent ReportGathering::Gather(const drive::HeldValues& shown, const FieldMarkers& markers,
                                              const std::optional<report::ReportLastWrite>& lastWrite,
                                              const std::optional<ReportReferenceScheme>& reference,
                                              const ReportSources& sources) {
  report::ReportContent content;
  if (sources.header) content.header = sources.header();
  // A missing header source, or one that leaves the creation time invalid, gets the current time.
  if (!content.header.created.isValid()) content.header.created = QDateTime::currentDateTime();
  content.drive = sources.drive ? sources.drive(shown) : report::ReportDriveState{};
  // The node is filled from the shown values whenever the drive source is missing or left it
  // empty.
  if (content.drive.node.isEmpty()) content.drive.node = report::ParameterRows::NodeText(shown);
  // The lambda holds markers by reference and is used only during this call. Reference values are
  // passed only when a reference scheme is given.
  content.parameters = report::ParameterRows::Build(
      shown, [&markers](drive::Field field) { return FactsOf(markers, field); },
      reference ? std::optional(reference->values) : std::nullopt);
  // The summary is drawn from the rows just built, so it must come after Build.
  if (reference) content.reference = report::ParameterRows::Summarise(reference->file, content.parameters);
  content.lastWrite = lastWrite;
  if (sources.runs) content.runs = sources.runs();
  // The fingerprint covers the shown values, never the reference scheme's.
  content.fingerprint = report::Fingerprint::Of(shown.Values());
  return content;
}

}  // namespace zembra
