#pragma once
// The step tests kept on "PID调试" as the report's runs: the one place
// that knows where the runs live and how they are held, so the report
// itself never depends on the step test's classes.
#include <vector>

#include "tuning/StepRunHistory.h"
#include "report/ReportContent.h"

namespace zembra::report {

std::vector<ReportRun> RunsOf(const StepRunHistory& history);

}  // namespace zembra::report
