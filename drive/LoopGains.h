#pragma once
// Which fields are a control loop's gains. The step test labels a run with
// them, the commissioning report lists them and a tuning search writes
// them; all ask here, so no caller decides by itself which of the drive's
// coefficients belong to which loop.
#include <optional>
#include <vector>

#include "drive/ParameterField.h"

namespace zembra::drive {

enum class Loop { Speed, Position };

struct LoopGainFields {
  Field proportional;
  Field integral;
  Field derivative;
  // The position loop also feeds the speed it commands forward (速度前馈系数);
  // the speed loop has no such term.
  std::optional<Field> feedForward;

  // In the order above, the feed-forward last when there is one.
  std::vector<Field> All() const;
};

LoopGainFields GainFieldsOf(Loop loop);

}  // namespace zembra::drive
