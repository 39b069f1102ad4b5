/*
 * Checks a write against a read-back from the drive. ReadBackSteps lists the read steps that cover
 * the commands that left, for the caller to run. Judge then encodes the read-back values with the
 * write encoder and compares command texts, so a value the write truncated still verifies. Baud
 * commands are left out of both, and Describe turns the counts and lists into one line for the
 * user.
 */
#include "drive/WriteVerification.h"

#include <algorithm>

#include "link/ReplyText.h"
#include "drive/HeldValues.h"
#include "drive/ParameterTable.h"
#include "drive/WriteOutcome.h"

namespace zembra::drive {
namespace {

// Gives a step's position in the table's read-step array, computed by pointer distance, or -1 when
// the field has no read step.
int StepIndex(const ReadStep* step) {
  if (!step) return -1;
  return static_cast<int>(step - ParameterTable::ReadSteps().data());
}

std::string Joined(const std::vector<std::string>& items, const std::string& separator) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

// Whether the read-back holds a value for every field the command set.
bool HeldByReadBack(const DriveCommand& command, const ParameterReadout& readBack) {
  for (Field field : ParameterTable::FieldsOf(*ParameterTable::WriteStepOf(command.field)))
    if (!readBack.Held(field)) return false;
  // "ERR" reads as 0 on the page, but it is no value the drive holds.
  const int step = StepIndex(ParameterTable::ReadStepOf(command.field));
  // With no read step for the field, only the held check counts. Otherwise the step's raw reply
  // must also not contain ERR.
  return step < 0 || !ContainsErr(readBack.ReplyOf(static_cast<std::size_t>(step)));
}

// Whether the drive's values, encoded again, make the very command sent.
bool SentAgain(const DriveCommand& command, const std::vector<DriveCommand>& again) {
  // Only the first re-encoded command for the field is compared, and its text must match exactly.
  const auto match = std::find_if(again.begin(), again.end(), [&](const DriveCommand& c) { return c.field == command.field; });
  return match != again.end() && match->text == command.text;
}

VerifiedDifference DifferenceOf(Field field, const HeldValues& written, const ParameterReadout& readBack) {
  std::string writtenText = written.DisplayText(field);
  std::string driveText = readBack.ShownText(field);
  // The run-mode texts are paired with the signal source as "mode/source", because one command
  // carries both.
  if (field == Field::RunMode) {
    writtenText += "/" + written.DisplayText(Field::SignalSource);
    driveText += "/" + readBack.ShownText(Field::SignalSource);
  }
  return {std::string(ParameterTable::Info(field).name), writtenText, driveText};
}

}  // namespace

std::vector<int> WriteVerification::ReadBackSteps(const std::vector<DriveCommand>& commands,
                                                  const std::vector<bool>& sent) {
  std::vector<int> steps;
  // Iteration stops at the shorter of the two vectors. Several commands sharing one read step add
  // it only once, in first-use order.
  for (std::size_t i = 0; i < commands.size() && i < sent.size(); ++i) {
    if (!sent[i] || IsBaudCommand(commands[i])) continue;
    const int step = StepIndex(ParameterTable::ReadStepOf(commands[i].field));
    if (step >= 0 && std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
  }
  return steps;
}

VerificationResult WriteVerification::Judge(const ParameterSet& written, const std::vector<DriveCommand>& commands,
                                            const std::vector<bool>& sent, const ParameterReadout& readBack) {
  VerificationResult result;
  const HeldValues writtenShown(written);
  // The drive's values encoded exactly as the write encoded the page's.
  const std::vector<DriveCommand> again = EncodeWrite(readBack.Values(), false);
  for (std::size_t i = 0; i < commands.size() && i < sent.size(); ++i) {
    const DriveCommand& command = commands[i];
    if (!sent[i] || IsBaudCommand(command)) continue;
    ++result.checked;
    if (!HeldByReadBack(command, readBack)) {
      result.unread.emplace_back(ParameterTable::Info(command.field).name);
    } else if (SentAgain(command, again)) {
      ++result.verified;
    } else {
      result.differences.push_back(DifferenceOf(command.field, writtenShown, readBack));
    }
  }
  return result;
}

std::string VerificationResult::Describe() const {
  if (Passed()) return "校验通过：" + std::to_string(verified) + "/" + std::to_string(checked);
  std::vector<std::string> parts;
  if (!differences.empty()) {
    std::vector<std::string> items;
    for (const VerifiedDifference& d : differences)
      items.push_back(d.name + "（写入 " + d.written + "，驱动器 " + d.drive + "）");
    parts.push_back("与写入的值不同：" + Joined(items, "，"));
  }
  if (!unread.empty()) parts.push_back("未能读回：" + Joined(unread, "，"));
  // Used when neither list has an entry.
  if (parts.empty()) parts.push_back("没有可校验的参数");
  return "校验未通过（" + std::to_string(verified) + "/" + std::to_string(checked) + "）：" + Joined(parts, "；");
}

}  // namespace zembra::drive
