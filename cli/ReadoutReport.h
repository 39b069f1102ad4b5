#pragma once
// zembra-cli's report of one drive: the parameters as a read found them
// (read, or not read where a step went unanswered; "ERR" where the drive
// said so), the drive's state as the status strip would show it, and the
// scheme given with --against beside them. The same content the page
// writes, from what a read learned instead of what a page holds.
#include <QString>
#include <optional>

#include "cli/PortPlan.h"
#include "cli/PortReport.h"
#include "report/ReportContent.h"

namespace zembra::cli {

class ReadoutReport {
 public:
  static report::ParameterFacts FactsOf(const ParameterReadout& readout, drive::Field field);
  // `report` must hold a readout.
  static report::ReportContent Content(const PortPlan& plan, const PortReport& report, const QString& version);
};

}  // namespace zembra::cli
