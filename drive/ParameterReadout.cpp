/*
 * Keeps one state and one reply per read step, indexed by read-order position, and folds every
 * result into the held values while marking which fields an answer set; all queries read only
 * these arrays.
 */
#include "drive/ParameterReadout.h"

#include "link/ReplyText.h"
#include "drive/ModeWord.h"
#include "drive/ReadStepFold.h"

namespace zembra::drive {

ParameterReadout::ParameterReadout(ParameterSet start) : m_shown(start) {}

void ParameterReadout::Apply(const ReadStepResult& result) {
  const auto step = static_cast<std::size_t>(result.index);
  // Out-of-range indices are ignored, keeping writes within the arrays.
  if (step >= kSteps) return;
  switch (result.outcome) {
    case ReadStepResult::Outcome::Answered:
      m_states[step] = StepState::Answered;
      m_replies[step] = result.reply;
      break;
    case ReadStepResult::Outcome::TimedOut:
      m_states[step] = StepState::TimedOut;
      break;
    case ReadStepResult::Outcome::Refused:
      m_states[step] = StepState::Refused;
      break;
  }
  // A readout takes every value the drive gave.
  FoldReadStep(result, m_shown, [this](Field field, const std::string* shown) {
    // Once set, a held flag is never cleared by a later step.
    if (shown) m_held[Index(field)] = true;
    return shown != nullptr;
  });
}

bool ParameterReadout::AllAnswered() const {
  for (StepState state : m_states)
    if (state != StepState::Answered) return false;
  return true;
}

std::vector<std::string_view> ParameterReadout::TimedOut() const {
  std::vector<std::string_view> mnemonics;
  const auto steps = ParameterTable::ReadSteps();
  // Stops at the shorter of the arrays and the table.
  for (std::size_t i = 0; i < kSteps && i < steps.size(); ++i)
    if (m_states[i] == StepState::TimedOut) mnemonics.push_back(steps[i].mnemonic);
  return mnemonics;
}

std::vector<std::string_view> ParameterReadout::AnsweredErr() const {
  std::vector<std::string_view> mnemonics;
  const auto steps = ParameterTable::ReadSteps();
  for (std::size_t i = 0; i < kSteps && i < steps.size(); ++i)
    if (m_states[i] == StepState::Answered && ContainsErr(m_replies[i])) mnemonics.push_back(steps[i].mnemonic);
  return mnemonics;
}

QJsonValue ParameterReadout::JsonValue(std::size_t step) const {
  if (step >= kSteps || m_states[step] != StepState::Answered) return QJsonValue::Null;
  const ReadStep& read = ParameterTable::ReadSteps()[step];
  switch (read.rule) {
    case ReplyRule::ModeAndSignal:
      // A status reply too short for mode and signal leaves RunMode unheld, giving null.
      if (!Held(Field::RunMode)) return QJsonValue::Null;
      return ModeWord::Of(Values()).Word();
    // What the drive holds, also when the page's list has no such item.
    case ReplyRule::ListText:
      return LeadingInt(m_replies[step]);
    case ReplyRule::BitsPerSecond:
      // Example: a reply starting 500000 gives 500.
      return LeadingInt(m_replies[step]) / 1000;
    default:
      break;
  }
  // Every other rule reports the decoded field, a double for float fields, an int otherwise.
  if (ParameterTable::Info(read.field).type == ValueType::Float) return static_cast<double>(Values().Float(read.field));
  return Values().Int(read.field);
}

}  // namespace zembra::drive
