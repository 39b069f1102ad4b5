// Covers the loads a virtual drive can carry, on the model run without a
// line: inertia and friction act on the rotor by their factors, the noise
// on the measured speed is white, seeded and repeatable, a command acts at
// its own microsecond while readings change nothing, and each plant moves
// the step figures the way a real load does. ZEMBRA_PLANT_TABLES=1 prints
// the tables of docs/virtual-drive-model.md from the same runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "drive/ParameterTable.h"
#include "tuning/StepResponse.h"
#include "sim/ModelStep.h"
#include "sim/TraceAt.h"

namespace zembra::sim {
namespace {

constexpr double kStepRpm = 500;

// 加速度 at the most the parameter page lets a user write: the reference
// is a step, and the loop, not the ramp, shapes the rise.
DriveSettings SteepSettings() {
  DriveSettings settings = DriveSettings::Factory();
  const auto range = drive::ParameterTable::Info(drive::Field::Acceleration).range;
  settings.Set(DriveParameter::Acceleration, static_cast<std::int32_t>(range->max));
  return settings;
}

std::vector<TraceRow> SteepStep(const Plant& plant, int recordMs = 3000) {
  return ModelStep{.size = static_cast<std::int32_t>(kStepRpm), .recordMs = recordMs}.Run(SteepSettings(), plant);
}

StepFigures FiguresOf(const std::vector<TraceRow>& rows) {
  std::vector<TimedValue> samples;
  for (const TraceRow& r : rows) samples.push_back({r.timeMs, r.measuredRpm});
  return StepResponse::Analyse(samples, {0.0, kStepRpm, 0.0});
}

double Value(const StepFigure& f) { return f.value.value_or(NAN); }

std::string Shown(const StepFigure& f, const char* format) {
  if (!f.value) return StepResponse::ReasonText(f.reason).toStdString();
  char text[32];
  std::snprintf(text, sizeof text, format, *f.value);
  return text;
}

const TraceRow& RowAt(const std::vector<TraceRow>& rows, double timeMs) {
  for (const TraceRow& r : rows) {
    if (r.timeMs >= timeMs) return r;
  }
  return rows.back();
}

struct Sweep {
  const char* option;
  const char* label;  // one value, for the printed table
  std::vector<double> values;
  Plant (*plant)(double);
  // How the figures move from each row to the next; false to only print.
  bool (*inOrder)(const StepFigures& before, const StepFigures& after);
};

// Each sweep's runs, checked for their direction, and printed for the docs.
TEST(Plants, EachLoadMovesTheStepTheWayARealOneDoes) {
  const Sweep sweeps[] = {
      // More inertia behind the same gains: a slower rise and, with the
      // same integral, less damping.
      {"--inertia", "×%g", {0.1, 0.3, 1, 3, 10, 20}, [](double f) { return Plant{.inertia = f}; },
       [](const StepFigures& a, const StepFigures& b) {
         return Value(b.riseTimeMs) > 1.3 * Value(a.riseTimeMs);
       }},
      // Friction brakes the rotor: beyond the model's own it slows the
      // rise and damps the overshoot away.
      {"--friction", "×%g", {0, 0.5, 1, 2, 5, 20}, [](double f) { return Plant{.friction = f}; },
       [](const StepFigures& a, const StepFigures& b) {
         return Value(b.riseTimeMs) > Value(a.riseTimeMs) && Value(b.overshootPercent) <= Value(a.overshootPercent);
       }},
      {"--noise", "%g rpm", {0, 2, 5, 10}, [](double rpm) { return Plant{.noiseRpm = rpm}; }, nullptr},
  };
  const bool print = std::getenv("ZEMBRA_PLANT_TABLES") != nullptr;
  for (const Sweep& sweep : sweeps) {
    if (print) std::printf("\n| %s | Rise 10–90 %% | Overshoot | Settling (±2 %%) |\n|---|---|---|---|\n", sweep.option);
    std::optional<StepFigures> previous;
    for (double value : sweep.values) {
      const StepFigures f = FiguresOf(SteepStep(sweep.plant(value)));
      SCOPED_TRACE(std::string(sweep.option) + " " + std::to_string(value));
      ASSERT_TRUE(f.riseTimeMs.value && f.overshootPercent.value);
      if (previous && sweep.inOrder) EXPECT_TRUE(sweep.inOrder(*previous, f));
      previous = f;
      if (print) {
        char label[32];
        std::snprintf(label, sizeof label, sweep.label, value);
        std::printf("| %s | %s ms | %s %% | %s |\n", label, Shown(f.riseTimeMs, "%.1f").c_str(),
                    Shown(f.overshootPercent, "%.1f").c_str(), Shown(f.settlingTimeMs, "%.0f ms").c_str());
      }
    }
  }
}

// In the first millisecond after the step the current is the same for any
// load (the measured speed is still zero), so the speed reached is
// inversely proportional to the inertia; at a steady speed the loop's
// integral carries exactly the friction, b·ω + F·tanh(ω/ω_F) times its factor.
TEST(Plants, InertiaAndFrictionScaleTheRotorsOwn) {
  const double first = RowAt(SteepStep({}), 1).speedRpm;
  ASSERT_GT(first, 1.0);
  for (double inertia : {0.1, 0.5, 2.0, 7.5, 20.0}) {
    EXPECT_NEAR(RowAt(SteepStep(Plant{.inertia = inertia}), 1).speedRpm * inertia / first, 1.0, 1e-9) << inertia;
  }
  const double modelFrictionMa = 0.1 * kStepRpm + 30.0 * std::tanh(kStepRpm / 10.0);
  for (double friction : {0.0, 0.5, 1.0, 4.0, 20.0}) {
    const TraceRow end = SteepStep(Plant{.friction = friction}, 4000).back();
    EXPECT_NEAR(end.measuredRpm, kStepRpm, 0.01) << friction;
    EXPECT_NEAR(end.currentMa, friction * modelFrictionMa, 0.5) << friction;
  }
}

// At rest the drive measures nothing but its noise: the rows' spread is
// the noise asked for, its mean is near zero, one millisecond does not
// foretell the next, and a seed gives the same noise every time. (The loop
// sees the noise too; behind the heaviest load the current it makes of it
// never moves the rotor out of the drive's rest band, so the rows hold the
// noise alone.)
TEST(Plants, NoiseIsWhiteSeededAndRepeatable) {
  const ModelStep resting{.size = 0, .leadMs = 20000, .recordMs = 0};
  for (double sigma : {0.5, 2.0, 25.0}) {
    SCOPED_TRACE(sigma);
    const Plant plant{.inertia = Plant::kMaxInertia, .noiseRpm = sigma, .seed = 7};
    const auto rows = resting.Run(DriveSettings::Factory(), plant);
    ASSERT_EQ(rows.size(), 20000u);
    const double n = static_cast<double>(rows.size());
    double sum = 0, squares = 0, lagged = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      sum += rows[i].measuredRpm;
      squares += rows[i].measuredRpm * rows[i].measuredRpm;
      if (i > 0) lagged += rows[i].measuredRpm * rows[i - 1].measuredRpm;
      ASSERT_EQ(rows[i].speedRpm, 0.0);
    }
    const double mean = sum / n;
    const double deviation = std::sqrt(squares / n - mean * mean);
    // Sampling error of 20000 values: about 0.5 % on the spread, 0.7 % of
    // sigma on the mean and 0.007 on the correlation; the bounds are 4 to 6 times that.
    EXPECT_NEAR(deviation / sigma, 1.0, 0.03);
    EXPECT_NEAR(mean / sigma, 0.0, 0.03);
    EXPECT_NEAR(lagged / n / (deviation * deviation), 0.0, 0.04);
  }
  const auto run = [](std::uint64_t seed) {
    return SteepStep(Plant{.noiseRpm = 3, .seed = seed}, 500);
  };
  const auto a = run(11), b = run(11), c = run(12);
  ASSERT_EQ(a.size(), b.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].measuredRpm, b[i].measuredRpm) << i;
    EXPECT_EQ(a[i].speedRpm, b[i].speedRpm) << i;
    differing += a[i].measuredRpm != c[i].measuredRpm ? 1 : 0;
  }
  EXPECT_GT(differing, a.size() * 9 / 10);
}

// A step command that reaches the drive a fraction of a millisecond later
// leaves the motor a little less far at any later moment: the command acts
// at its own microsecond, not at the tick before. A reading between two
// whole milliseconds lies on the straight line between them, and changes
// nothing: the curve read every 100 us is the curve read never.
TEST(Plants, ACommandActsAtItsOwnMicrosecondAndReadingsChangeNothing) {
  const auto speedAt = [](std::uint32_t commandUs, std::uint32_t readUs, bool readOften) {
    DriveModel drive;
    drive.LoadSettings(SteepSettings());
    drive.Motor().AdvanceTo(0);
    const std::uint32_t origin = 100;
    if (readOften) {
      for (std::uint32_t us = 0; us < commandUs; us += 100) drive.Motor().AdvanceTo(DriveTime(origin, us));
    }
    drive.Handle("V500", DriveTime(origin, commandUs));
    if (readOften) {
      for (std::uint32_t us = commandUs; us < readUs; us += 100) drive.Measure(Measurement::Speed, DriveTime(origin, us));
    }
    drive.Motor().AdvanceTo(DriveTime(origin, readUs));
    return drive.Motor().SpeedRpm();  // measured: through the filter, so curved within a millisecond
  };
  // On the rise, a reading between two whole milliseconds lies on the
  // straight line between them, where a trace's reader puts it.
  for (std::uint32_t readUs : {2500u, 7300u, 12900u}) {
    const double before = speedAt(0, readUs / 1000 * 1000, false);
    const double after = speedAt(0, readUs / 1000 * 1000 + 1000, false);
    ASSERT_GT(after - before, 1.0) << readUs;
    const double share = (readUs % 1000) / 1000.0;
    EXPECT_NEAR(speedAt(0, readUs, false), before + share * (after - before), 1e-9 * after) << readUs;
  }
  for (std::uint32_t readUs : {3000u, 7500u, 12250u}) {
    SCOPED_TRACE(readUs);
    double previous = speedAt(0, readUs, false);
    for (std::uint32_t commandUs = 100; commandUs <= 1000; commandUs += 100) {
      const double speed = speedAt(commandUs, readUs, false);
      EXPECT_LT(speed, previous) << "command at " << commandUs << " us";
      EXPECT_EQ(speedAt(commandUs, readUs, true), speed) << "command at " << commandUs << " us";
      previous = speed;
    }
  }
}

// What the drive gave a reading at any moment is what a reader of the
// trace finds there: commands at random microseconds, readings at random
// moments in the milliseconds without a command.
TEST(Plants, TheTraceBetweenItsRowsIsWhatTheDriveRead) {
  const char* given = std::getenv("ZEMBRA_SEED");
  const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  SCOPED_TRACE("ZEMBRA_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::uint32_t> microsecond(0, 999);
  DriveModel drive;
  drive.LoadSettings(SteepSettings());
  drive.Motor().SetPlant(Plant{.inertia = 2, .friction = 3});
  std::vector<TraceRow> rows;
  const std::uint32_t origin = 0xFFFFFF00u;  // the tick wraps on the way
  drive.Motor().SetTraceSink([&](std::uint32_t tick, const TraceRow& row) {
    rows.push_back(row);
    rows.back().timeMs = static_cast<std::uint32_t>(tick - origin);
  });
  drive.Motor().AdvanceTo(origin);
  struct Reading {
    double ms;  // from the origin
    double speed, position, current;
  };
  std::vector<Reading> readings;
  const char* commands[] = {"V500", "P400", "V-300", "I60", "MR20000", "V0"};
  std::uint32_t ms = 1;
  for (const char* command : commands) {
    ASSERT_EQ(drive.Handle(command, DriveTime(origin + ms, microsecond(rng))), "#OK\r\n");
    for (const std::uint32_t end = ms + 150; ++ms < end;) {
      const DriveTime at(origin + ms, microsecond(rng));
      drive.Motor().AdvanceTo(at);
      readings.push_back({ms + at.us / 1000.0, drive.Motor().SpeedRpm(), drive.Motor().PositionCounts(),
                          drive.Motor().CurrentMa()});
    }
  }
  drive.Motor().AdvanceTo(origin + ms + 1);
  for (const Reading& r : readings) {
    const auto traced = TraceAt(rows, r.ms);
    ASSERT_TRUE(traced) << r.ms;
    EXPECT_NEAR(traced->measuredRpm, r.speed, 1e-9 * (1 + std::fabs(r.speed))) << r.ms;
    EXPECT_NEAR(traced->positionCounts, r.position, 1e-9 * (1 + std::fabs(r.position))) << r.ms;
    EXPECT_EQ(traced->currentMa, r.current) << r.ms;
  }
  EXPECT_FALSE(TraceAt(rows, rows.front().timeMs - 0.001));
  EXPECT_FALSE(TraceAt(rows, rows.back().timeMs + 0.001));
  EXPECT_EQ(TraceAt(rows, rows[5].timeMs)->measuredRpm, rows[5].measuredRpm);
}

// A move on the model alone lands on its target; a speed step reaches its
// speed; the rows are one a millisecond, timed from the step.
TEST(Plants, TheModelRunsAStepOrAMoveWithoutALine) {
  const ModelStep move{.kind = ModelStep::Kind::Move, .size = 20000, .leadMs = 10, .recordMs = 2000};
  const auto moved = move.Run(DriveSettings::Factory(), Plant{.inertia = 3});
  ASSERT_EQ(moved.size(), 2010u);
  EXPECT_EQ(moved.front().timeMs, -9.0);
  EXPECT_EQ(moved.back().timeMs, 2000.0);
  for (std::size_t i = 1; i < moved.size(); ++i) ASSERT_EQ(moved[i].timeMs - moved[i - 1].timeMs, 1.0);
  EXPECT_EQ(RowAt(moved, 0).positionCounts, 0.0);
  EXPECT_NEAR(moved.back().positionCounts, 20000.0, 0.5);
  const auto stepped = SteepStep(Plant{.friction = 2}, 1500);
  EXPECT_EQ(RowAt(stepped, 0).referenceRpm, 0.0);
  EXPECT_EQ(RowAt(stepped, 1).referenceRpm, kStepRpm);
  EXPECT_NEAR(stepped.back().measuredRpm, kStepRpm, 0.5);
}

}  // namespace
}  // namespace zembra::sim
