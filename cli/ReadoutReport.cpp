/*
 * Builds the content of one drive's report from a finished read rather than from a page. The
 * header comes from the plan and the program version, and the drive's state comes from the status
 * strip. Each parameter row gets facts from FactsOf, which `Content` hands to the row builder.
 * When a reference was loaded with --against, a summary against it is added, and the fingerprint
 * is taken over the read values.
 */
#include "cli/ReadoutReport.h"

#include "drive/ParameterTable.h"
#include "link/ReplyText.h"
#include "report/DriveState.h"
#include "report/Fingerprint.h"
#include "report/ParameterRows.h"

namespace zembra::cli {

report::ParameterFacts ReadoutReport::FactsOf(const ParameterReadout& readout, drive::Field field) {
  report::ParameterFacts facts;
  // A field the readout does not hold keeps default facts.
  if (!readout.Held(field)) return facts;  // not read: a fresh page's value
  facts.source = report::ParameterSource::Read;
  const auto steps = drive::ParameterTable::ReadSteps();
  // The step's place in ReadSteps() is found by pointer difference, so the third step gives index
  // 2. That index selects the reply checked for "ERR".
  if (const drive::ReadStep* step = drive::ParameterTable::ReadStepOf(field))
    facts.answeredErr = ContainsErr(readout.ReplyOf(static_cast<std::size_t>(step - steps.data())));
  return facts;
}

report::ReportContent ReadoutReport::Content(const PortPlan& plan, const PortReport& port, const QString& version) {
  const ParameterReadout& readout = *port.readout;
  report::ReportContent content;
  content.header.created = QDateTime::currentDateTime();
  content.header.programVersion = version;
  content.header.port = plan.device;
  content.header.baud = plan.baud;
  // Without a strip, the drive state is built from a default-constructed StatusPanelModel.
  content.drive = report::DriveStateOf(port.strip ? *port.strip : StatusPanelModel(), readout.Shown());
  content.parameters = report::ParameterRows::Build(
      readout.Shown(), [&readout](drive::Field field) { return FactsOf(readout, field); }, plan.reference);
  // The summary is made from the rows already built against the reference, so it follows the same
  // comparison.
  if (plan.reference) content.reference = report::ParameterRows::Summarise(plan.referenceFile, content.parameters);
  // The fingerprint covers Values(), not the Shown() texts used for the rows.
  content.fingerprint = report::Fingerprint::Of(readout.Values());
  return content;
}

}  // namespace zembra::cli
