// A step run read as one experiment: responses of known shape, sampled
// every millisecond with seeded noise, are told apart as settled (with the
// step analysis's own figures), ringing to the end, or creeping; the noise
// at rest and the margin made of it follow the noise put in. ZEMBRA_SEED
// repeats a run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <random>
#include <string>

#include "tuning/ExperimentScore.h"

namespace zembra::tuning {
namespace {

unsigned Seed() {
  const char* fixed = std::getenv("ZEMBRA_SEED");
  return fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
}

constexpr double kBefore = 100.0;
constexpr double kStep = 500.0;

// `shape` gives the share of the step reached at t ms after it; 20 ms
// before the step and `recordMs` after, with white noise of `noise`.
StepRun RunOf(const std::function<double(double)>& shape, double recordMs, double noise, std::mt19937& rng) {
  std::normal_distribution<double> n(0.0, noise);
  StepRun run;
  run.size = static_cast<std::int32_t>(kStep);
  run.target = kBefore + kStep;
  for (double t = -20.0; t <= recordMs; t += 1.0)
    run.samples.push_back({t, kBefore + kStep * (t < 0.0 ? 0.0 : shape(t)) + (noise > 0.0 ? n(rng) : 0.0)});
  run.figures = StepResponse::Analyse(run.samples, {0.0, run.target, kBefore});
  return run;
}

// A second-order response: damping ratio `zeta`, natural period `periodMs`.
std::function<double(double)> SecondOrder(double zeta, double periodMs) {
  const double w = 2.0 * std::numbers::pi / periodMs;
  const double wd = w * std::sqrt(1.0 - zeta * zeta);
  return [=](double t) {
    return 1.0 - std::exp(-zeta * w * t) * (std::cos(wd * t) + zeta / std::sqrt(1.0 - zeta * zeta) * std::sin(wd * t));
  };
}

TEST(ExperimentScore, TellsSettledRingingAndCreepingRunsApart) {
  const unsigned seed = Seed();
  SCOPED_TRACE("ZEMBRA_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  const double pi = std::numbers::pi;
  const struct {
    const char* name;
    std::function<double(double)> shape;
    ExperimentOutcome outcome;
  } cases[] = {
      {"well damped", SecondOrder(0.7, 40.0), ExperimentOutcome::Measured},
      {"lightly damped, dies down", SecondOrder(0.15, 30.0), ExperimentOutcome::Measured},
      {"rings to the end", [pi](double t) { return 1.0 + 0.08 * std::sin(2.0 * pi * t / 40.0); },
       ExperimentOutcome::Oscillating},
      {"rings about a level short of the target", [pi](double t) { return std::min(1.0, t / 20.0) * 0.95 + 0.06 * std::sin(2.0 * pi * t / 50.0); },
       ExperimentOutcome::Oscillating},
      {"creeps", [](double t) { return 1.0 - std::exp(-t / 400.0); }, ExperimentOutcome::NotSettled},
      {"short and still drifting", [](double t) { return 0.5 * (1.0 - std::exp(-t / 10.0)) + 0.0015 * t; }, ExperimentOutcome::NotSettled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StepRun run = RunOf(c.shape, 300.0, 0.5, rng);
    const ExperimentResult result = ExperimentScore::Of(run);
    EXPECT_EQ(result.outcome, c.outcome) << ExperimentScore::Describe(result).toStdString();
    if (c.outcome == ExperimentOutcome::Measured) {
      // The step analysis's own figures, unchanged.
      ASSERT_TRUE(run.figures.overshootPercent.value && run.figures.settlingTimeMs.value);
      EXPECT_DOUBLE_EQ(result.overshootPercent, *run.figures.overshootPercent.value);
      EXPECT_DOUBLE_EQ(result.settlingMs, *run.figures.settlingTimeMs.value);
    }
    EXPECT_EQ(ExperimentScore::Oscillating(run.samples, kBefore, run.target),
              c.outcome == ExperimentOutcome::Oscillating);
  }
}

TEST(ExperimentScore, TheMarginFollowsTheNoiseAtRest) {
  const unsigned seed = Seed();
  SCOPED_TRACE("ZEMBRA_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  for (double noise : {0.5, 2.0, 8.0}) {
    SCOPED_TRACE(noise);
    // 400 samples at rest: the estimate's own spread is about 3.5 % of σ.
    std::vector<TimedValue> samples;
    std::normal_distribution<double> n(0.0, noise);
    for (int i = -400; i < 0; ++i) samples.push_back({static_cast<double>(i), kBefore + n(rng)});
    samples.push_back({1.0, kBefore + kStep});
    const std::optional<double> measured = ExperimentScore::NoiseAtRest(samples);
    ASSERT_TRUE(measured);
    EXPECT_NEAR(*measured, noise, 0.2 * noise);
    EXPECT_NEAR(ExperimentScore::MarginPercent(samples, kStep), ExperimentScore::kNoiseSigmas * *measured / kStep * 100.0,
                1e-9);
    EXPECT_NEAR(ExperimentScore::MarginPercent(samples, -kStep), ExperimentScore::MarginPercent(samples, kStep), 1e-9);
  }
  // Too little to tell, or no step to measure against: no margin.
  const std::vector<TimedValue> two = {{-2.0, 1.0}, {-1.0, 3.0}, {1.0, 9.0}};
  EXPECT_FALSE(ExperimentScore::NoiseAtRest(two));
  EXPECT_DOUBLE_EQ(ExperimentScore::MarginPercent(two, kStep), 0.0);
  const std::vector<TimedValue> three = {{-3.0, 1.0}, {-2.0, 2.0}, {-1.0, 3.0}};
  EXPECT_DOUBLE_EQ(ExperimentScore::MarginPercent(three, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(ExperimentScore::MarginPercent(three, std::nan("")), 0.0);
}

}  // namespace
}  // namespace zembra::tuning
