#pragma once
// What one port's job is to do, decided before anything is sent: the
// device, the command, the values a read starts from, and the commands of
// a write or a send.
#include <QString>
#include <string>
#include <vector>

#include <optional>

#include "cli/CliOptions.h"
#include "cli/RestoreTask.h"
#include "drive/ParameterSet.h"
#include "tuning/AutoTuner.h"
#include "report/ReportJson.h"

namespace zembra::cli {

// tune: what to tune, and what becomes of the best gains at the end.
struct TunePlan {
  tuning::TuningSetup setup;
  bool apply = false;   // written to the drive's RAM and read back
  bool eeprom = false;  // then stored in its EEPROM ("ESA")
};

struct PortPlan {
  int index = 0;  // 1-based place on the command line
  QString device;
  int baud = 9600;
  CliCommand command = CliCommand::None;
  QString file;
  // read: a fresh page; backup: a fresh page or the existing file's
  // values; verify: the file's values (a report's, with --report).
  drive::ParameterSet start;
  // report --against: the scheme shown beside the drive's values.
  QString referenceFile;
  std::optional<drive::ParameterSet> reference;
  // verify --report: the report the drive is checked against.
  std::optional<report::CheckedReport> expected;
  RestorePlan restore;
  std::vector<std::string> sendCommands;  // each with its "\r"
  TunePlan tune;
};

}  // namespace zembra::cli
