// Auto-tuning on plants nobody tuned by hand: for each plant, a whole
// tuning over the virtual drive's own model behind a 19200-baud line in
// simulated time (the drive acting when a command's last byte arrives,
// 2 RPM of measurement noise, 加速度 at its maximum, 4 repetitions), and
// the tuned gains' step measured on the model's trace against the best of
// an exhaustive 15 × 15 logarithmic grid of the same bounds, computed on
// the model directly. Rows: the tuned settling time, the grid's best as
// the floor, their ratio, and the experiments and line time it took.
#include <QCoreApplication>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "bench/BenchRow.h"
#include "drive/ParameterTable.h"
#include "sim/ModelStep.h"
#include "tests/tuning/SimulatedDrive.h"
#include "tuning/AutoTuner.h"

namespace zembra::bench {
namespace {

using tuning::AutoTuner;
using tuning::GainAxis;
using tuning::GainPair;
using tuning::TuningResult;

constexpr int kBaud = 19200;
constexpr int kGrid = 15;

struct PlantCase {
  const char* name;
  double inertia;
  double friction;
};
constexpr PlantCase kPlants[] = {{"inertia ×0.3", 0.3, 1.0}, {"inertia ×1", 1.0, 1.0},   {"inertia ×3", 3.0, 1.0},
                                 {"inertia ×10", 10.0, 1.0}, {"friction ×0.5", 1.0, 0.5}, {"friction ×2", 1.0, 2.0}};

struct LoopCase {
  drive::Loop loop;
  const char* name;
  int size;  // RPM, or counts of a move (two turns)
  std::uint32_t recordMs;
  double aim;
};
constexpr LoopCase kLoops[] = {{drive::Loop::Speed, "speed loop, 500 RPM step", 500, 300, 5.0},
                               {drive::Loop::Position, "position loop, move of two turns", 20000, 800, 0.0}};

sim::DriveSettings Steep() {
  sim::DriveSettings settings = sim::DriveSettings::Factory();
  settings.Set(sim::DriveParameter::Acceleration,
               static_cast<std::int32_t>(drive::ParameterTable::Info(drive::Field::Acceleration).range->max));
  return settings;
}

struct Figures {
  bool settled = false;
  double overshoot = 0.0;
  double settling = 0.0;
};

// A step on the model with `gains`, read on its trace: the speed as the
// drive measures it, or the rotor's position.
Figures OnModel(const LoopCase& c, const sim::Plant& plant, const std::array<drive::Field, 2>& fields, GainPair gains) {
  sim::DriveSettings settings = Steep();
  settings.Set(test::SimulatedDrive::ParameterOf(fields[0]), gains.first);
  settings.Set(test::SimulatedDrive::ParameterOf(fields[1]), gains.second);
  const sim::ModelStep step{.kind = c.loop == drive::Loop::Speed ? sim::ModelStep::Kind::Speed : sim::ModelStep::Kind::Move,
                            .size = c.size, .leadMs = 20, .recordMs = static_cast<int>(c.recordMs)};
  std::vector<TimedValue> samples;
  for (const sim::TraceRow& r : step.Run(settings, plant))
    samples.push_back({r.timeMs, c.loop == drive::Loop::Speed ? r.measuredRpm : r.positionCounts});
  const StepFigures f = StepResponse::Analyse(samples, {0.0, static_cast<double>(c.size), 0.0});
  if (!f.settlingTimeMs.value || !f.overshootPercent.value) return {};
  return {true, *f.overshootPercent.value, *f.settlingTimeMs.value};
}

int GridGain(const GainAxis& axis, int k) {
  const double lo = std::log10(axis.Low()), hi = std::log10(axis.High());
  return static_cast<int>(std::lround(std::pow(10.0, lo + (hi - lo) * k / (kGrid - 1))));
}

double GridBest(const LoopCase& c, const sim::Plant& plant, const std::array<drive::Field, 2>& fields,
                const GainAxis& a, const GainAxis& b) {
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) {
      const Figures f = OnModel(c, plant, fields, {GridGain(a, i), GridGain(b, j)});
      if (f.settled && f.overshoot <= c.aim) best = std::min(best, f.settling);
    }
  return best;
}

void TunePlant(const LoopCase& c, const PlantCase& p, std::uint64_t seed) {
  const sim::Plant plant{.inertia = p.inertia, .friction = p.friction, .noiseRpm = 2.0, .seed = seed};
  test::SimulatedDrive drive(Steep(), plant, kBaud, seed);
  StepController controller(drive);
  std::optional<TuningResult> result;
  AutoTuner tuner(controller, drive,
                  {[] {
                     StepTestConditions conditions;
                     conditions.connected = true;
                     return conditions;
                   },
                   [&] { return drive.Tick(); }, nullptr, [&](const TuningResult& r) { result = r; }});
  drive.Serve(controller);
  tuning::TuningSetup setup;
  setup.loop = c.loop;
  setup.maxOvershootPercent = c.aim;
  setup.step = {AutoTuner::KindOf(c.loop), c.size, c.recordMs, 20, 4};
  const std::string figure = std::string("Auto-tuning, ") + c.name + ", " + p.name;
  const std::int64_t start = drive.Now();
  if (tuner.Start(setup) || !drive.RunUntil([&] { return !tuner.Active(); }, 3600LL * 1000000) || !result ||
      !result->best) {
    Print({figure, "no result", "—", "—", "≤ 1.25 × grid best", false});
    return;
  }
  const double lineSeconds = static_cast<double>(drive.Now() - start) / 1e6;
  const std::array<drive::Field, 2> fields = AutoTuner::TunedFields(c.loop);
  const GainAxis a = std::get<GainAxis>(GainAxis::ForField(fields[0], result->before.first));
  const GainAxis b = std::get<GainAxis>(GainAxis::ForField(fields[1], result->before.second));
  const Figures tuned = OnModel(c, plant, fields, *result->best);
  const double grid = GridBest(c, plant, fields, a, b);
  const std::size_t experiments = result->experiments.size();
  const bool met = tuned.settled && tuned.overshoot <= c.aim && tuned.settling <= 1.25 * grid && experiments <= 30 &&
                   lineSeconds <= 120.0;
  char measured[160];
  std::snprintf(measured, sizeof measured, "%.1f ms, overshoot %.2f %% (gains %d/%d; %zu experiments, %.0f s of line)",
                tuned.settling, tuned.overshoot, result->best->first, result->best->second, experiments, lineSeconds);
  Print({figure, measured, Fixed(grid, 1, " ms grid best"), tuned.settled ? Fixed(tuned.settling / grid, 2) : "—",
         "≤ 1.25 × grid best, ≤ 30 experiments, ≤ 120 s", met});
}

}  // namespace
}  // namespace zembra::bench

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The noise's and the poll gaps' seed; ZEMBRA_SEED runs another.
  const char* fixed = std::getenv("ZEMBRA_SEED");
  const std::uint64_t seed = fixed ? std::strtoull(fixed, nullptr, 10) : 7;
  for (const auto& c : zembra::bench::kLoops)
    for (const auto& p : zembra::bench::kPlants) zembra::bench::TunePlant(c, p, seed);
  return 0;
}
