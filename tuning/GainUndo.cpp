/*
 * Tracks each gain as an ascending set of values the drive may hold, starting from its value
 * before tuning. Sending() records the single outstanding write, and Answered() folds its fate
 * into that set. PossibleAt() adds any write still awaiting its answer, so RestoreCommands(),
 * Uncertain() and MayHold() all judge from the same sets.
 */
#include "tuning/GainUndo.h"

#include <algorithm>

#include "drive/ParameterSet.h"

namespace zembra::tuning {
namespace {

// Keeps `values` ascending without duplicates: inserting 25 into {10, 40} gives {10, 25, 40}, and
// inserting 40 again changes nothing.
void Insert(std::vector<int>& values, int value) {
  const auto at = std::lower_bound(values.begin(), values.end(), value);
  if (at == values.end() || *at != value) values.insert(at, value);
}

}  // namespace

drive::DriveCommand GainWriteCommand(drive::Field field, int value) {
  // The one encoder of writes makes the command, so a gain goes out in the
  // very form the parameter page's write gives it.
  drive::ParameterSet set;
  set.Set(field, value);
  // Of the commands the encoder makes for this one-field set, only the one for `field` is taken;
  // if there is none, the empty command returned below is what Sending() refuses.
  for (drive::DriveCommand& command : drive::EncodeWrite(set, false))
    if (command.field == field) return std::move(command);
  return {};
}

GainUndo::GainUndo(std::vector<GainValue> before) {
  for (const GainValue& gain : before) {
    if (IndexOf(gain.field) >= 0) continue;  // the first value given for a field counts
    m_before.push_back(gain);
    // Each gain starts out known to hold just its earlier value.
    m_held.push_back({{gain.value}});
  }
}

int GainUndo::IndexOf(drive::Field field) const {
  for (std::size_t i = 0; i < m_before.size(); ++i)
    if (m_before[i].field == field) return static_cast<int>(i);
  return -1;
}

bool GainUndo::Sending(drive::Field field, int value) {
  if (IndexOf(field) < 0 || GainWriteCommand(field, value).text.empty()) return false;
  // At most one write is outstanding: an earlier one that never got an answer is settled as
  // unanswered first, so its value stays possible.
  if (m_pending) Answered(WriteAnswer::Unanswered);
  m_pending = GainValue{field, value};
  m_sent.push_back(*m_pending);
  return true;
}

void GainUndo::Answered(WriteAnswer answer) {
  if (!m_pending) return;
  std::vector<int>& values = m_held[static_cast<std::size_t>(IndexOf(m_pending->field))].values;
  switch (answer) {
    case WriteAnswer::Accepted:
      // Example: with 20 before, an unanswered 35 leaves {20, 35}; an accepted 20 then collapses
      // that to {20}, and the gain counts as restored again.
      values = {m_pending->value};
      break;
    case WriteAnswer::Rejected:
    case WriteAnswer::Unanswered:
      Insert(values, m_pending->value);
      break;
    case WriteAnswer::NotSent:
      break;
  }
  m_pending.reset();
}

std::vector<int> GainUndo::PossibleAt(std::size_t index) const {
  std::vector<int> values = m_held[index].values;
  // A write still awaiting its answer may already have been taken, so its value counts as possible
  // here without being stored.
  if (m_pending && m_pending->field == m_before[index].field) Insert(values, m_pending->value);
  return values;
}

std::vector<drive::DriveCommand> GainUndo::RestoreCommands() const {
  std::vector<drive::DriveCommand> commands;
  for (std::size_t i = 0; i < m_before.size(); ++i)
    if (PossibleAt(i) != std::vector<int>{m_before[i].value})
      commands.push_back(GainWriteCommand(m_before[i].field, m_before[i].value));
  return commands;
}

bool GainUndo::Restored() const { return !m_pending && Uncertain().empty(); }

std::vector<UncertainGain> GainUndo::Uncertain() const {
  std::vector<UncertainGain> uncertain;
  for (std::size_t i = 0; i < m_before.size(); ++i) {
    std::vector<int> values = PossibleAt(i);
    if (values != std::vector<int>{m_before[i].value})
      uncertain.push_back({m_before[i].field, m_before[i].value, std::move(values)});
  }
  return uncertain;
}

std::vector<int> GainUndo::MayHold(drive::Field field) const {
  const int index = IndexOf(field);
  return index < 0 ? std::vector<int>{} : PossibleAt(static_cast<std::size_t>(index));
}

}  // namespace zembra::tuning
