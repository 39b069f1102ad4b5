#pragma once
// One read step's reply taken into held values, field by field: the one
// rule by which the parameter page's fields and a readout of the
// command-line tool (or of the page's comparison and read-back) follow a
// bulk read. A field the step reports takes the drive's value when the
// step was answered with something usable for it and the caller lets it;
// otherwise it keeps what it holds.
#include <functional>
#include <string>
#include <vector>

#include "drive/HeldValues.h"
#include "drive/ParameterReadSequence.h"

namespace zembra::drive {

// Asked once for each field the step reports, in the step's order.
// `shown` is the text the field would show with the drive's value
// (UTF-8), or null when the step gave it nothing (unanswered, refused, or
// a reply with nothing usable for it). Returns whether the field takes
// the value.
using ReadingTaker = std::function<bool(Field field, const std::string* shown)>;

// Returns the fields that took the drive's value, in the step's order.
std::vector<Field> FoldReadStep(const ReadStepResult& step, HeldValues& held, const ReadingTaker& take);

}  // namespace zembra::drive
