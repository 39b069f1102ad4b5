/*
 * Sorts a write's commands by whether they left and how the drive answered. Commands and sent
 * flags are matched by index. Refusals come from the summary by mnemonic, so every command sharing
 * a refused mnemonic counts as refused.
 */
#include "drive/WriteOutcome.h"

#include <algorithm>

#include "drive/ParameterTable.h"

namespace zembra::drive {
namespace {

bool Left(const std::vector<bool>& sent, std::size_t index) { return index < sent.size() && sent[index]; }

void AddOnce(std::vector<Field>& fields, Field field) {
  if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
}

bool AnsweredErr(const CommandSummary& summary, const DriveCommand& command) {
  const auto& errors = summary.answeredError;
  return std::find(errors.begin(), errors.end(), command.mnemonic) != errors.end();
}

// The fields one command sets: the mode word carries two.
std::span<const Field> FieldsOf(const DriveCommand& command) {
  // A field with a write step yields all of that step's fields. A command whose field has no write
  // step sets only its own field.
  if (const WriteStep* step = ParameterTable::WriteStepOf(command.field)) return ParameterTable::FieldsOf(*step);
  return {&command.field, 1};
}

}  // namespace

bool IsBaudCommand(const DriveCommand& command) {
  return command.field == Field::SerialBaud || command.field == Field::CanBaud;
}

std::vector<Field> NotSentFields(std::span<const DriveCommand> commands, const std::vector<bool>& sent) {
  std::vector<Field> fields;
  for (std::size_t i = 0; i < commands.size(); ++i)
    if (!Left(sent, i)) AddOnce(fields, commands[i].field);
  return fields;
}

WriteOutcome JudgeWrite(std::span<const DriveCommand> commands, const std::vector<bool>& sent,
                        const CommandSummary& summary) {
  WriteOutcome outcome;
  outcome.total = summary.total;
  outcome.sent = summary.sent;
  outcome.whole = summary.Complete();
  outcome.notSent = NotSentFields(commands, sent);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (!Left(sent, i)) continue;
    outcome.anySent = true;
    // Set for any baud command that left, even one the drive answered with ERR.
    outcome.baudChanged = outcome.baudChanged || IsBaudCommand(commands[i]);
    if (AnsweredErr(summary, commands[i])) continue;
    // Pushed without removing duplicates, in command order.
    for (Field field : FieldsOf(commands[i])) outcome.written.push_back(field);
  }
  for (std::string_view mnemonic : summary.answeredError) {
    // The first command with that mnemonic supplies the field. A mnemonic that matches no command
    // is skipped.
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const DriveCommand& c) { return c.mnemonic == mnemonic; });
    if (command != commands.end()) AddOnce(outcome.refused, command->field);
  }
  return outcome;
}

}  // namespace zembra::drive
