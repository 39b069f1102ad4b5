/*
 * Writes trace rows as six-column CSV lines, and reads such a file back by checking its header
 * line and then parsing each later line with sscanf.
 */
#include "sim/TraceCsv.h"

#include "platform/SystemErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

namespace zembra::sim {

std::string TraceCsv::Header() {
  return "drive_time_ms,reference_rpm,speed_rpm,measured_speed_rpm,position_counts,current_ma\n";
}

std::string TraceCsv::Line(const TraceRow& row) {
  char text[256];
  const int n = std::snprintf(text, sizeof text, "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\n", row.timeMs, row.referenceRpm,
                              row.speedRpm, row.measuredRpm, row.positionCounts, row.currentMa);
  // snprintf returns the untruncated length, or a negative value on error; the clamp keeps the
  // copy inside the buffer.
  return std::string(text, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
}

namespace {

bool ParseRow(const std::string& line, TraceRow* r) {
  char tail = 0;
  // The trailing %c catches anything after the sixth number and makes the count 7, so such a line
  // is rejected, as is one with fewer fields.
  return std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf%c", &r->timeMs, &r->referenceRpm, &r->speedRpm,
                     &r->measuredRpm, &r->positionCounts, &r->currentMa, &tail) == 6;
}

bool StartsWithHeader(std::istream& in) {
  std::string line;
  // The line must match Header() exactly once its newline is restored, so a header ending in "\r"
  // fails.
  return std::getline(in, line) && line + "\n" == TraceCsv::Header();
}

}  // namespace

bool TraceCsv::Read(const std::string& path, std::vector<TraceRow>* rows, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = path + "：" + SystemErrorText(errno);
    return false;
  }
  if (!StartsWithHeader(in)) {
    if (error) *error = path + ": not a trace (its first line is not the trace's header)";
    return false;
  }
  std::string line;
  rows->clear();
  // Counting starts at 2 because the header is the file's first line, so the number in the message
  // names the file's own line.
  for (std::size_t number = 2; std::getline(in, line); ++number) {
    TraceRow r;
    if (!ParseRow(line, &r)) {
      // A drive still writing may have left its last line half done.
      if (in.eof()) break;
      if (error) *error = path + ":" + std::to_string(number) + ": not a trace row";
      return false;
    }
    rows->push_back(r);
  }
  return true;
}

}  // namespace zembra::sim
