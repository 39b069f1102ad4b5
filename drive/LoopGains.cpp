/*
 * Maps each loop to its gain fields, and All flattens one mapping into a list.
 */
#include "drive/LoopGains.h"

namespace zembra::drive {

std::vector<Field> LoopGainFields::All() const {
  std::vector<Field> fields{proportional, integral, derivative};
  if (feedForward) fields.push_back(*feedForward);
  return fields;
}

LoopGainFields GainFieldsOf(Loop loop) {
  switch (loop) {
    case Loop::Speed:
      return {Field::SpeedProportional, Field::SpeedIntegral, Field::SpeedDerivative, std::nullopt};
    case Loop::Position:
      return {Field::PositionProportional, Field::PositionIntegral, Field::PositionDerivative,
              Field::SpeedFeedForward};
  }
  // Only a Loop value outside both enumerators gets here; it reads as the speed loop.
  return GainFieldsOf(Loop::Speed);
}

}  // namespace zembra::drive
