#include "cli/SchemeComparison.h"

#include <QString>

#include "drive/ParameterTable.h"
#include "drive/SchemeMapping.h"

namespace zembra::cli {
namespace {

using drive::ParameterTable;

// Fields some read step fills: only these does the drive hold.
bool ReadFromDrive(drive::Field field) {
  for (const drive::ReadStep& step : ParameterTable::ReadSteps())
    for (drive::Field filled : ParameterTable::FieldsOf(step))
      if (filled == field) return true;
  return false;
}

}  // namespace

std::vector<SchemeDifference> SchemeComparison::Compare(const drive::ParameterSet& file, const ParameterReadout& drive) {
  // Both sides in the scheme's own texts, so a value is compared in
  // exactly the form a backup would write it.
  const std::vector<drive::SchemeEntry> fileEntries = drive::SchemeMapping::Entries(file);
  const std::vector<drive::SchemeEntry> driveEntries = drive::SchemeMapping::Entries(drive.Values());
  std::vector<SchemeDifference> differences;
  for (std::size_t i = 0; i < fileEntries.size(); ++i) {
    if (!drive.Held(fileEntries[i].field)) continue;
    if (fileEntries[i].value != driveEntries[i].value)
      differences.push_back({std::string(fileEntries[i].key), fileEntries[i].value, driveEntries[i].value});
  }
  return differences;
}

std::vector<std::string> SchemeComparison::Unverified(const ParameterReadout& drive) {
  std::vector<std::string> keys;
  for (const drive::SchemeKey& key : ParameterTable::SchemeKeys())
    if (ReadFromDrive(key.field) && !drive.Held(key.field)) keys.emplace_back(key.key);
  return keys;
}

}  // namespace zembra::cli
