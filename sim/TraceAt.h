#pragma once

#include <optional>
#include <span>

#include "sim/MotorModel.h"

namespace zembra::sim {

// The model at a moment between a trace's rows: the straight line between
// the two rows around it, which is exactly what the model gave a reading
// there (with noise, the reading carries the noise of the millisecond it
// fell in, where the line blends that of two rows); the current is the
// later row's, which flowed through that whole step. In the millisecond a
// command came in the model bends at the command's moment, which no row
// shows. Rows in time order; nullopt before the first or after the last.
std::optional<TraceRow> TraceAt(std::span<const TraceRow> rows, double timeMs);

}  // namespace zembra::sim
