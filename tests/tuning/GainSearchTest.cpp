// The auto-tuning search and its parts: the aim's ranking is a strict weak
// order that puts the aim first and failures last; a gain's bounds come
// from the field's range and the factor of ten; and the search, driven one
// candidate at a time over synthetic cost surfaces with known optima
// (bowls, optima on the aim's border, a cliff where the peak leaves the
// settling band, regions where experiments fail, optima beyond the box),
// measured with noise, finds a result within 1.25 × of the best of an
// exhaustive grid in at most 30 experiments, says when that result lies at
// an edge, and does not run candidates beyond a failure. ZEMBRA_SEED
// repeats a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "drive/ParameterTable.h"
#include "tuning/GainAxis.h"
#include "tuning/GainSearch.h"
#include "tuning/TuningAim.h"

namespace zembra::tuning {
namespace {

unsigned SeedForRun() {
  const char* text = std::getenv("ZEMBRA_SEED");
  return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : std::random_device{}();
}

GainAxis AxisAround(int start, drive::ValueRange range = {0, 1e9}) {
  return std::get<GainAxis>(GainAxis::Around(start, range));
}

// ---------------------------------------------------------------- the aim

TEST(TuningAim, RanksTheAimFirstThenSettlingThenOvershootAndFailuresLast) {
  using R = ExperimentResult;
  const TuningAim aim(5.0);
  struct Case {
    R a, b;
    bool aFirst, bFirst;
  };
  const Case cases[] = {
      {R::Measured(4.0, 80), R::Measured(1.0, 90), true, false},   // both meet: faster first
      {R::Measured(4.0, 80), R::Measured(1.0, 80), false, true},   // same time: smaller overshoot
      {R::Measured(5.0, 300), R::Measured(5.1, 10), true, false},  // the aim's edge counts as met
      {R::Measured(6.0, 10), R::Measured(9.0, 5), true, false},    // beyond: smaller overshoot first
      {R::Measured(6.0, 40), R::Measured(6.0, 30), false, true},   // beyond, same overshoot: faster
      {R::Measured(40.0, 900), R::Failure(ExperimentOutcome::Oscillating), true, false},
      {R::Failure(ExperimentOutcome::Overspeed), R::Failure(ExperimentOutcome::Silent), false, false},
      {R::Measured(-3.0, 50), R::Measured(0.0, 50), false, false},  // no overshoot is none, however negative
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aim.Better(c.a, c.b), c.aFirst) << c.a.overshootPercent << "/" << c.a.settlingMs;
    EXPECT_EQ(aim.Better(c.b, c.a), c.bFirst) << c.b.overshootPercent << "/" << c.b.settlingMs;
  }
  // Figures that are no numbers, and failures dressed as measurements, rank as failures.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const R& bad :
       {R::Measured(nan, 10), R::Measured(1, nan), R::Measured(1, -1),
        R::Measured(std::numeric_limits<double>::infinity(), 10), R::Failure(ExperimentOutcome::Measured)}) {
    EXPECT_TRUE(bad.Failed());
    EXPECT_TRUE(aim.Better(R::Measured(99, 1e6), bad));
  }
  EXPECT_EQ(TuningAim(-4).MaxOvershootPercent(), 0.0);
  EXPECT_EQ(TuningAim(nan).MaxOvershootPercent(), 0.0);
  EXPECT_EQ(aim.Capped(1.6).MaxOvershootPercent(), 1.6);
  EXPECT_EQ(aim.Capped(8).MaxOvershootPercent(), 5.0);
}

// Ranking a list must not depend on its order: the ranking is a strict weak
// order (irreflexive, transitive, and "neither first" is transitive too),
// on results drawn with many ties and with the aim's edge itself.
TEST(TuningAim, IsAStrictWeakOrder) {
  const unsigned seed = SeedForRun();
  SCOPED_TRACE(::testing::Message() << "ZEMBRA_SEED=" << seed);
  std::mt19937 rng(seed);
  const double overshoots[] = {0, 0.5, 1, 5, 5, 7, 10};
  const double times[] = {10, 20, 20, 40};
  for (int round = 0; round < 20; ++round) {
    const TuningAim aim(overshoots[rng() % 7]);
    std::vector<ExperimentResult> results;
    for (int i = 0; i < 14; ++i)
      results.push_back(rng() % 5 == 0 ? ExperimentResult::Failure(ExperimentOutcome(1 + rng() % 4))
                                       : ExperimentResult::Measured(overshoots[rng() % 7], times[rng() % 4]));
    auto tie = [&](const ExperimentResult& a, const ExperimentResult& b) {
      return !aim.Better(a, b) && !aim.Better(b, a);
    };
    for (const auto& a : results) {
      EXPECT_FALSE(aim.Better(a, a));
      for (const auto& b : results)
        for (const auto& c : results) {
          if (aim.Better(a, b) && aim.Better(b, c)) {
            EXPECT_TRUE(aim.Better(a, c));
          }
          if (tie(a, b) && tie(b, c)) {
            EXPECT_TRUE(tie(a, c));
          }
        }
    }
  }
}

// --------------------------------------------------------------- the axes

TEST(GainAxis, SpansAFactorOfTenWithinTheFieldsRangeAndSaysWhichEndBinds) {
  using End = GainAxis::End;
  struct Case {
    int start;
    drive::ValueRange range;
    int low, high;
    End atLow, atHigh;
  };
  const Case cases[] = {
      {200, {0, 10000}, 20, 2000, End::FactorLow, End::FactorHigh},
      {2000, {0, 10000}, 200, 10000, End::FactorLow, End::RangeHigh},
      {20, {30, 10000}, 30, 200, End::RangeLow, End::FactorHigh},  // a start below the range is left at once
      {7, {0, 10000}, 1, 70, End::RangeLow, End::FactorHigh},      // never below 1: no logarithm of 0
      {15, {1, 10000}, 2, 150, End::FactorLow, End::FactorHigh},   // 1.5 up to a whole gain
      {2147483647, {0, 2147483647}, 214748365, 2147483647, End::FactorLow, End::RangeHigh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const auto made = GainAxis::Around(c.start, c.range);
    ASSERT_TRUE(std::holds_alternative<GainAxis>(made));
    const GainAxis& axis = std::get<GainAxis>(made);
    EXPECT_EQ(axis.Start(), c.start);
    EXPECT_EQ(axis.Low(), c.low);
    EXPECT_EQ(axis.High(), c.high);
    EXPECT_EQ(axis.EndAt(axis.Low()), c.atLow);
    EXPECT_EQ(axis.EndAt(axis.High()), c.atHigh);
    if (axis.High() - axis.Low() > 1) {
      EXPECT_EQ(axis.EndAt(axis.Low() + 1), End::Inside);
    }
  }
  using Refusal = GainAxis::Refusal;
  EXPECT_EQ(std::get<Refusal>(GainAxis::Around(0, {0, 10000})), Refusal::NotPositive);
  EXPECT_EQ(std::get<Refusal>(GainAxis::Around(-5, {-100, 10000})), Refusal::NotPositive);
  EXPECT_EQ(std::get<Refusal>(GainAxis::Around(50000, {0, 3000})), Refusal::OutOfRange);
  EXPECT_EQ(std::get<Refusal>(GainAxis::Around(5, {100, 200})), Refusal::OutOfRange);
  EXPECT_EQ(std::get<Refusal>(GainAxis::ForField(drive::Field::RunMode, 1)), Refusal::NoRange);
}

TEST(GainAxis, TakesEachLoopGainsRangeFromTheParameterTable) {
  for (drive::Field field : {drive::Field::SpeedProportional, drive::Field::SpeedIntegral,
                             drive::Field::PositionProportional, drive::Field::PositionDerivative}) {
    const drive::ValueRange range = *drive::ParameterTable::Info(field).range;
    for (int start : {1, 3, 20, 200, 5000, 9999}) {
      const auto made = GainAxis::ForField(field, start);
      const auto direct = GainAxis::Around(start, range);
      ASSERT_EQ(made.index(), direct.index());
      if (!std::holds_alternative<GainAxis>(made)) continue;
      EXPECT_EQ(std::get<GainAxis>(made).Low(), std::get<GainAxis>(direct).Low());
      EXPECT_EQ(std::get<GainAxis>(made).High(), std::get<GainAxis>(direct).High());
      EXPECT_GE(std::get<GainAxis>(made).Low(), range.min);
      EXPECT_LE(std::get<GainAxis>(made).High(), range.max);
    }
  }
}

// ----------------------------------------------------- synthetic surfaces

// A cost surface over the logarithms of the gains, relative to the start
// (x, y in decades; the box is [-1, 1]²), giving an experiment's true
// figures under an aim; the test adds the measurement's noise.
struct Surface {
  const char* name;
  double aim;  // the overshoot accepted, per cent
  std::function<ExperimentResult(double x, double y)> figures;
};

constexpr double kBand = 2.0;            // the settling band, per cent of the step
constexpr double kOvershootNoise = 0.1;  // percentage points

// A bowl: no overshoot anywhere, settling is fastest at a random point.
Surface Bowl(std::mt19937& rng) {
  std::uniform_real_distribution<double> centre(-0.8, 0.8), curve(1.0, 4.0), twist(-0.8, 0.8);
  const double cx = centre(rng), cy = centre(rng), a = curve(rng), b = curve(rng), c = twist(rng) * std::sqrt(a * b);
  return {"bowl", 0.0, [=](double x, double y) {
            const double dx = x - cx, dy = y - cy;
            return ExperimentResult::Measured(0.0, 50.0 * (1.0 + a * dx * dx + b * dy * dy + c * dx * dy));
          }};
}

// A loop driven harder (along a random direction) settles faster and
// overshoots more; across that direction settling has a valley. Under an
// aim narrower than the band, the best lies where the valley crosses the
// aim's border. Under a wider aim, the settling time jumps where the peak
// leaves the band (the response then settles only when it comes back from
// its peak, later the higher the peak): the best lies just below that
// jump; with `ringingFast`, responses beyond the band ring out quickly,
// the faster the harder they are driven, and the best lies on the aim's
// own border instead, up to 40 % faster than below the band.
struct Loop {
  double alpha, beta, valley, g0;
  double Drive(double x, double y) const { return alpha * x + beta * y; }
  // None below g0, then 8 % more for every decade the loop is driven harder.
  double Overshoot(double drive) const { return std::max(0.0, 8.0 * (drive - g0)); }
  double Settling(double x, double y, double drive) const {
    const double across = (beta * x - alpha * y) - valley;
    return 60.0 * std::exp(-1.2 * drive) * (1.0 + 0.8 * across * across);
  }
};

Loop RandomLoop(std::mt19937& rng) {
  std::uniform_real_distribution<double> weight(0.4, 1.5), shift(-0.5, 0.5), level(-0.5, 0.5);
  return {weight(rng), weight(rng), shift(rng), level(rng)};
}

Surface Border(std::mt19937& rng, double aim, bool ringingFast = false) {
  const Loop loop = RandomLoop(rng);
  const char* name = aim < kBand   ? "border"
                     : ringingFast ? "border beyond a band that rings out"
                                   : "ridge below the band";
  return {name, aim, [=](double x, double y) {
            const double drive = loop.Drive(x, y), overshoot = loop.Overshoot(drive);
            double settling = loop.Settling(x, y, drive);
            const double atBand = loop.Settling(x, y, loop.g0 + kBand / 8.0);
            if (overshoot > kBand && !ringingFast) {
              settling = 1.4 * atBand * (1.0 + 0.1 * (overshoot - kBand));
            } else if (overshoot > kBand) {
              settling = 1.1 * atBand * std::exp(-0.6 * (drive - loop.g0 - kBand / 8.0));
            }
            return ExperimentResult::Measured(overshoot, settling);
          }};
}

// A border whose far side oscillates: a loop driven a little harder than
// the aim allows fails.
Surface FailingBeyond(std::mt19937& rng, double aim) {
  const Surface border = Border(rng, aim);
  return {"failing beyond the border", aim, [=](double x, double y) {
            const ExperimentResult r = border.figures(x, y);
            return r.overshootPercent > 1.5 * std::max(aim, 1.0)
                       ? ExperimentResult::Failure(ExperimentOutcome::Oscillating)
                       : r;
          }};
}

struct SearchRun {
  std::vector<Experiment> history;
  std::optional<Experiment> best;
  int nextCallsAfterEnd = 0;
};

double X(int gain, int start) { return std::log10(static_cast<double>(gain) / start); }

// The experiments of a run, one a line, for a failure's message.
std::string Listing(const std::vector<Experiment>& history) {
  std::string text;
  for (const Experiment& e : history) {
    char line[120];
    std::snprintf(line, sizeof line, "  #%d (%d, %d): %s %.2f %% %.1f ms\n", e.number, e.gains.first, e.gains.second,
                  e.result.Failed() ? "failed" : "", e.result.overshootPercent, e.result.settlingMs);
    text += line;
  }
  return text;
}

// Drives a search to its end as a page would: ask, run (the surface with
// noise: the overshoot off by up to kOvershootNoise percentage points, the
// settling time by up to 3 %), report.
SearchRun Drive(GainSearch& search, const Surface& surface, int start0, int start1, std::mt19937& rng,
                bool noisy = true) {
  std::uniform_real_distribution<double> peakNoise(-kOvershootNoise, kOvershootNoise), timeNoise(0.97, 1.03);
  SearchRun run;
  while (const std::optional<GainPair> candidate = search.Next()) {
    ExperimentResult r = surface.figures(X(candidate->first, start0), X(candidate->second, start1));
    if (!r.Failed() && noisy) {
      const double overshoot = r.overshootPercent > 0.0 ? r.overshootPercent + peakNoise(rng) : 0.0;
      r = ExperimentResult::Measured(overshoot, r.settlingMs * timeNoise(rng));
    }
    EXPECT_TRUE(search.Report(r));
    if (search.ExperimentCount() > GainSearch::kMaxExperiments) break;
  }
  run.history = search.History();
  run.best = search.Best();
  run.nextCallsAfterEnd = search.Next().has_value() ? 1 : 0;
  return run;
}

// The best true settling time under `aim` over a 41 × 41 logarithmic grid
// of whole gains in the search's box.
double GridBest(const Surface& surface, const GainAxis& a, const GainAxis& b, const TuningAim& aim) {
  double best = std::numeric_limits<double>::infinity();
  const int n = 41;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      auto at = [n](const GainAxis& axis, int k) {
        const double lo = std::log10(axis.Low()), hi = std::log10(axis.High());
        return static_cast<int>(std::lround(std::pow(10.0, lo + (hi - lo) * k / (n - 1))));
      };
      const ExperimentResult r = surface.figures(X(at(a, i), a.Start()), X(at(b, j), b.Start()));
      if (aim.Met(r)) best = std::min(best, r.settlingMs);
    }
  return best;
}

// Over many random surfaces of each family, judged without noise: the
// chosen gains meet the aim (up to what the noise can hide), and in
// nearly all cases settle within 1.25 × of the grid's best. Nearly: a
// search of thirty noisy experiments is no exhaustive one, and a few of
// these surfaces hide their best in a sliver; the shares required lie
// well below those measured over many seeds (bowls 100 %, borders and
// ridges 98-99 %, failures 98 %, fast ringing 93 %), so a run fails only
// when the search got worse, not by chance.
TEST(GainSearch, FindsTheBestOfAnExhaustiveGridWithin25PercentInAtMost30Experiments) {
  const unsigned seed = SeedForRun();
  SCOPED_TRACE(::testing::Message() << "ZEMBRA_SEED=" << seed);
  std::mt19937 rng(seed);
  const int start0 = 200, start1 = 50;
  const GainAxis a = AxisAround(start0), b = AxisAround(start1);
  struct Family {
    std::function<Surface()> make;
    double share;  // of the runs within 1.25 × of the grid's best
  };
  struct Tally {
    int runs = 0, within = 0;
    double worstRatio = 0.0;
    std::string worst;
  };
  Family families[] = {
      {[&] { return Bowl(rng); }, 1.0},
      {[&] { return Border(rng, rng() % 2 ? 0.0 : 1.0); }, 0.9},
      {[&] { return Border(rng, 5.0); }, 0.9},
      {[&] { return Border(rng, 10.0, true); }, 0.8},
      {[&] { return FailingBeyond(rng, rng() % 2 ? 0.0 : 5.0); }, 0.9},
  };
  Tally tallies[std::size(families)];
  for (int round = 0; round < 150; ++round)
    for (std::size_t f = 0; f < std::size(families); ++f) {
      Tally& tally = tallies[f];
      const Surface surface = families[f].make();
      SCOPED_TRACE(::testing::Message() << surface.name << ", round " << round);
      const TuningAim aim(surface.aim);
      GainSearch search(a, b, aim, {30, kBand, 1.5 * kOvershootNoise});
      const SearchRun run = Drive(search, surface, start0, start1, rng);
      const double grid = GridBest(surface, a, b, aim);
      ASSERT_TRUE(std::isfinite(grid));
      ASSERT_TRUE(run.best.has_value());
      EXPECT_LE(static_cast<int>(run.history.size()), 30);
      EXPECT_EQ(run.nextCallsAfterEnd, 0);
      EXPECT_EQ(run.history.front().gains, (GainPair{start0, start1}));
      // The chosen gains judged without noise.
      const ExperimentResult truth =
          surface.figures(X(run.best->gains.first, start0), X(run.best->gains.second, start1));
      EXPECT_LE(truth.overshootPercent, surface.aim + kOvershootNoise);
      const double ratio = truth.settlingMs / grid;
      ++tally.runs;
      tally.within += ratio <= 1.25;
      if (ratio > tally.worstRatio) {
        tally.worstRatio = ratio;
        tally.worst =
            std::string(surface.name) + ", " + std::to_string(ratio) + " × the grid's best:\n" + Listing(run.history);
      }
    }
  for (std::size_t f = 0; f < std::size(families); ++f)
    EXPECT_GE(tallies[f].within, families[f].share * tallies[f].runs)
        << tallies[f].within << " of " << tallies[f].runs << "; the worst " << tallies[f].worst;
}

// Where the fastest loop lies beyond the box, the search ends on its edge
// and says which edge: the factor of ten, or the field's own range.
TEST(GainSearch, SaysWhenItsBestLiesAtTheFactorOrTheRange) {
  const unsigned seed = SeedForRun();
  SCOPED_TRACE(::testing::Message() << "ZEMBRA_SEED=" << seed);
  std::mt19937 rng(seed);
  const Surface faster = {"faster with both gains", 5.0, [](double x, double y) {
                            return ExperimentResult::Measured(0.0, 100.0 * std::pow(10.0, -0.4 * x - 0.2 * y));
                          }};
  {
    GainSearch search(AxisAround(200), AxisAround(50), TuningAim(5), {30, 2.0});
    const SearchRun run = Drive(search, faster, 200, 50, rng, false);
    EXPECT_EQ(run.best->gains, (GainPair{2000, 500}));
    EXPECT_EQ(search.EdgeOfBest(0), GainAxis::End::FactorHigh);
    EXPECT_EQ(search.EdgeOfBest(1), GainAxis::End::FactorHigh);
    EXPECT_TRUE(search.AimMet());
  }
  {
    // The first field ends at 600, the second's factor holds.
    GainSearch search(AxisAround(200, {1, 600}), AxisAround(50, {0, 10000}), TuningAim(5), {30, 2.0});
    const SearchRun run = Drive(search, faster, 200, 50, rng, false);
    EXPECT_EQ(run.best->gains, (GainPair{600, 500}));
    EXPECT_EQ(search.EdgeOfBest(0), GainAxis::End::RangeHigh);
    EXPECT_EQ(search.EdgeOfBest(1), GainAxis::End::FactorHigh);
  }
  {
    const Surface slower = {"faster with less", 0.0, [](double x, double y) {
                              return ExperimentResult::Measured(0.0, 100.0 * std::pow(10.0, 0.3 * x + 0.3 * y));
                            }};
    GainSearch search(AxisAround(200), AxisAround(50), TuningAim(0), {30, 2.0});
    Drive(search, slower, 200, 50, rng, false);
    EXPECT_EQ(search.EdgeOfBest(0), GainAxis::End::FactorLow);
    EXPECT_EQ(search.EdgeOfBest(1), GainAxis::End::FactorLow);
  }
}

// A failure ends no search, but nothing beyond it runs: with the upper
// half of the first gain oscillating, no candidate is tried further up
// than a failed one from the point the search stood on.
TEST(GainSearch, DoesNotRunCandidatesBeyondAFailure) {
  const Surface surface = {"oscillates above 1.5 × the start", 5.0, [](double x, double y) {
                             if (x > std::log10(1.5)) return ExperimentResult::Failure(ExperimentOutcome::Oscillating);
                             return ExperimentResult::Measured(0.0, 80.0 - 20.0 * x + 10.0 * y * y);
                           }};
  GainSearch search(AxisAround(200), AxisAround(50), TuningAim(5), {30, 2.0});
  std::mt19937 rng(1);
  const SearchRun run = Drive(search, surface, 200, 50, rng);
  // The scan's first failure is straight up the first gain from the start;
  // the two corners beyond it are never run.
  const GainPair up = search.History()[2].gains;
  ASSERT_EQ(up.second, 50);
  ASSERT_TRUE(search.History()[2].result.Failed());
  for (const Experiment& e : run.history) EXPECT_FALSE(e.gains.first >= up.first && e.gains.second != 50) << e.number;
  // It backs away to the border and ends there, at 1.5 × within a few per cent.
  EXPECT_NEAR(run.best->gains.first, 300, 300 * 0.06);
  EXPECT_FALSE(run.best->result.Failed());
  const long failed =
      std::count_if(run.history.begin(), run.history.end(), [](const Experiment& e) { return e.result.Failed(); });
  EXPECT_LE(failed, 8);
}

// Driving: the start first; the same candidate until it is reported; a
// report without a candidate changes nothing; Stop ends it; a budget is
// never exceeded and never above 30; every candidate lies in the box; no
// pair runs more than twice, and only the confirmations run one again.
TEST(GainSearch, IsDrivenOneCandidateAtATimeWithinItsBudget) {
  const unsigned seed = SeedForRun();
  SCOPED_TRACE(::testing::Message() << "ZEMBRA_SEED=" << seed);
  std::mt19937 rng(seed);
  {
    GainSearch search(AxisAround(200), AxisAround(50), TuningAim(5));
    EXPECT_FALSE(search.Report(ExperimentResult::Measured(1, 1)));
    const std::optional<GainPair> first = search.Next();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, (GainPair{200, 50}));
    EXPECT_EQ(search.Next(), first);
    EXPECT_TRUE(search.Report(ExperimentResult::Measured(1, 100)));
    EXPECT_FALSE(search.Report(ExperimentResult::Measured(1, 1)));
    EXPECT_EQ(search.ExperimentCount(), 1);
    ASSERT_TRUE(search.Next().has_value());
    search.Stop();
    EXPECT_TRUE(search.Finished());
    EXPECT_FALSE(search.Next().has_value());
    EXPECT_FALSE(search.Report(ExperimentResult::Measured(1, 1)));
    EXPECT_EQ(search.ExperimentCount(), 1);
  }
  {
    // Every pair fails when run again (its first run was lucky): the best
    // gives way to the next, and the search runs no more than two again,
    // even where narrow ranges leave it experiments to spare.
    GainSearch search(AxisAround(200, {180, 220}), AxisAround(50, {45, 55}), TuningAim(5));
    std::vector<GainPair> ran;
    while (const std::optional<GainPair> candidate = search.Next()) {
      const bool again = std::find(ran.begin(), ran.end(), *candidate) != ran.end();
      ran.push_back(*candidate);
      const double x = X(candidate->first, 200), y = X(candidate->second, 50);
      ASSERT_TRUE(search.Report(again ? ExperimentResult::Failure(ExperimentOutcome::Oscillating)
                                      : ExperimentResult::Measured(1.0, 40.0 + 30.0 * (x * x + y * y))));
    }
    EXPECT_EQ(
        search.History().size() -
            [&] {
              std::vector<GainPair> distinct;
              for (const GainPair& pair : ran)
                if (std::find(distinct.begin(), distinct.end(), pair) == distinct.end()) distinct.push_back(pair);
              return distinct.size();
            }(),
        static_cast<std::size_t>(GainSearch::kConfirmations));
    ASSERT_TRUE(search.Best().has_value());
    EXPECT_FALSE(search.Best()->result.Failed());
    EXPECT_EQ(std::count(ran.begin(), ran.end(), search.Best()->gains), 1);
  }
  for (int round = 0; round < 200; ++round) {
    const int budget = static_cast<int>(rng() % 40);
    const Surface surface = round % 2 ? Border(rng, 5.0) : FailingBeyond(rng, 0.0);
    GainSearch search(AxisAround(1 + static_cast<int>(rng() % 3000)), AxisAround(1 + static_cast<int>(rng() % 300)),
                      TuningAim(surface.aim), {budget, kBand});
    const SearchRun run = Drive(search, surface, search.Axis(0).Start(), search.Axis(1).Start(), rng);
    SCOPED_TRACE(::testing::Message() << "budget " << budget << ", round " << round);
    EXPECT_LE(static_cast<int>(run.history.size()), std::min(budget, 30));
    EXPECT_TRUE(search.Finished());
    EXPECT_EQ(run.nextCallsAfterEnd, 0);
    int pairsRunTwice = 0;
    for (const Experiment& e : run.history) {
      const GainAxis& a = search.Axis(0);
      const GainAxis& b = search.Axis(1);
      const bool start = e.gains == GainPair{a.Start(), b.Start()};
      EXPECT_TRUE(start || (e.gains.first >= a.Low() && e.gains.first <= a.High() && e.gains.second >= b.Low() &&
                            e.gains.second <= b.High()))
          << e.gains.first << ", " << e.gains.second;
      const long runs = std::count_if(run.history.begin(), run.history.end(),
                                      [&](const Experiment& other) { return other.gains == e.gains; });
      EXPECT_LE(runs, 2);
      pairsRunTwice += runs == 2 && &e == &*std::find_if(run.history.begin(), run.history.end(),
                                                         [&](const Experiment& o) { return o.gains == e.gains; });
    }
    EXPECT_LE(pairsRunTwice, GainSearch::kConfirmations);
  }
}

}  // namespace
}  // namespace zembra::tuning
