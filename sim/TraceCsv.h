#pragma once

#include <string>
#include <vector>

#include "sim/MotorModel.h"

namespace zembra::sim {

// The virtual drive's trace as a CSV file: a header line, then one line a
// millisecond with the drive time and what the model did in that
// millisecond. The drive time is CLOCK_MONOTONIC in ms with three decimals,
// the clock a program on the same machine dates its own samples with.
class TraceCsv {
 public:
  static std::string Header();  // with its "\n"
  static std::string Line(const TraceRow& row);  // with its "\n"
  // Reads a whole file written by these; false with *error when it cannot
  // be read or a line is not such a row. An unfinished last line, as a
  // running drive may leave it, is left out.
  static bool Read(const std::string& path, std::vector<TraceRow>* rows, std::string* error);
};

}  // namespace zembra::sim
