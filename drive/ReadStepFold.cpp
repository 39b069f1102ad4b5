#include "drive/ReadStepFold.h"

namespace zembra::drive {
namespace {

// The reply's change of the field; null when it has none.
const FieldUpdate* UpdateOf(const ReadStepResult& step, Field field) {
  if (step.outcome != ReadStepResult::Outcome::Answered) return nullptr;
  const FieldUpdate* update = nullptr;
  for (const FieldUpdate& u : step.decoded.updates)
    if (u.field == field) update = &u;
  return update;
}

}  // namespace

std::vector<Field> FoldReadStep(const ReadStepResult& step, HeldValues& held, const ReadingTaker& take) {
  std::vector<Field> taken;
  if (!step.step) return taken;
  for (Field field : ParameterTable::FieldsOf(*step.step)) {
    const FieldUpdate* update = UpdateOf(step, field);
    if (!update) {
      take(field, nullptr);
      continue;
    }
    // The text is that of the value as held, so the caller judges exactly
    // what the field would show.
    HeldValues probe = held;
    probe.SetFromDrive(field, update->value, update->shownText);
    const std::string shown = probe.DisplayText(field);
    if (!take(field, &shown)) continue;
    held = std::move(probe);
    taken.push_back(field);
  }
  return taken;
}

}  // namespace zembra::drive
