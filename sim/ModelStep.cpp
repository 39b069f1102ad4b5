/*
 * Runs one step test on a fresh drive model with no clock. The model idles for the lead, then
 * takes the step command at that tick and records for the given time. Every row's time is shifted
 * so the step command sits at 0 ms.
 */
#include "sim/ModelStep.h"

#include <algorithm>
#include <string>

namespace zembra::sim {

std::vector<TraceRow> ModelStep::Run(const DriveSettings& settings, const Plant& plant) const {
  const int lead = std::max(leadMs, 0);
  const int record = std::max(recordMs, 0);
  DriveModel drive;
  drive.LoadSettings(settings);
  MotorModel& motor = drive.Motor();
  motor.SetPlant(plant);
  std::vector<TraceRow> rows;
  rows.reserve(static_cast<std::size_t>(lead + record));
  // With lead 20, the row ending on tick 21 gets time 1 ms.
  motor.SetTraceSink([&](std::uint32_t tickMs, const TraceRow& row) {
    rows.push_back(row);
    rows.back().timeMs = static_cast<double>(tickMs) - lead;
  });
  const std::uint32_t stepTick = static_cast<std::uint32_t>(lead);
  // The first call only fixes the start time. Stepping begins with the next call.
  motor.AdvanceTo(0);
  motor.AdvanceTo(stepTick);
  // For example, a speed step of 500 gives "V500".
  const std::string command = (kind == Kind::Speed ? "V" : "MR") + std::to_string(size);
  drive.Handle(command, stepTick);
  motor.AdvanceTo(stepTick + static_cast<std::uint32_t>(record));
  return rows;
}

}  // namespace zembra::sim
