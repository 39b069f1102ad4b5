#pragma once
// The drive section of a report from what the status strip's model holds
// at report time, worded as the strip shows it, and the node the page sets.
#include "drive/HeldValues.h"
#include "report/ReportContent.h"
#include "statuspanel/StatusPanelModel.h"

namespace zembra::report {

ReportDriveState DriveStateOf(const StatusPanelModel& panel, const drive::HeldValues& shown);

}  // namespace zembra::report
