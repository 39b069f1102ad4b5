// A series' block summaries and the replay by pixel column, without a
// window: the extremes of any run agree with a scan of it through adds,
// drops and clears; a replay visits, per column, its first, smallest,
// largest and last sample in time order and nothing else, and every sample
// when no column holds more than two. Seeded; ZEMBRA_SEED repeats a run.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "monitor/core/ColumnReplay.h"
#include "monitor/core/SampleSeries.h"

namespace zembra {
namespace {

unsigned Seed() {
  return qEnvironmentVariableIsSet("ZEMBRA_SEED") ? static_cast<unsigned>(qEnvironmentVariableIntValue("ZEMBRA_SEED"))
                                                  : std::random_device{}();
}

// The earliest smallest and earliest largest of a run, by looking at each.
SampleSeries::Extremes Scan(const SampleSeries& s, std::size_t first, std::size_t last) {
  SampleSeries::Extremes e{first, first};
  for (std::size_t i = first + 1; i < last; ++i) {
    if (s[i].value < s[e.smallest].value) e.smallest = i;
    if (s[i].value > s[e.largest].value) e.largest = i;
  }
  return e;
}

TEST(SampleSeriesExtremes, AgreeWithAScanOfTheRunThroughAddsDropsAndClears) {
  const unsigned seed = Seed();
  SCOPED_TRACE(::testing::Message() << "ZEMBRA_SEED=" << seed);
  std::mt19937 rng(seed);
  SampleSeries series;
  std::uint32_t time = 0;
  for (int round = 0; round < 40; ++round) {
    // Few distinct values, so equal extremes are common; runs long enough
    // to use blocks of 4096.
    const int adds = static_cast<int>(rng() % 9000);
    const int values = 2 + static_cast<int>(rng() % 50);
    for (int i = 0; i < adds; ++i) series.push_back({static_cast<double>(rng() % values), time++, 0});
    const std::size_t drops = series.empty() ? 0 : rng() % (series.size() / 2 + 1);
    for (std::size_t i = 0; i < drops; ++i) series.pop_front();
    if (rng() % 10 == 0) series.clear();
    for (int q = 0; q < 60 && !series.empty(); ++q) {
      const std::size_t first = rng() % series.size();
      const std::size_t last = first + 1 + rng() % (series.size() - first);
      const SampleSeries::Extremes got = series.ExtremesOf(first, last);
      const SampleSeries::Extremes want = Scan(series, first, last);
      ASSERT_EQ(got.smallest, want.smallest) << "round " << round << ", run " << first << ".." << last;
      ASSERT_EQ(got.largest, want.largest) << "round " << round << ", run " << first << ".." << last;
    }
  }
}

struct Visited {
  ReplayStep step;
  std::size_t index;
};

std::vector<Visited> ReplayOf(const SampleSeries& series, const ChartScale& scale) {
  std::vector<Visited> visited;
  ColumnReplay::Run(series, scale, [&](ReplayStep step, const MonitorSample& s) {
    // Times are unique here, so a sample is found by its time.
    const auto at = std::lower_bound(series.begin(), series.end(), s.time,
                                     [](const MonitorSample& m, std::uint32_t t) { return m.time < t; });
    visited.push_back({step, static_cast<std::size_t>(at - series.begin())});
  });
  return visited;
}

TEST(ColumnReplay, VisitsEachColumnsFirstSmallestLargestAndLastInTimeOrder) {
  const unsigned seed = Seed();
  SCOPED_TRACE(::testing::Message() << "ZEMBRA_SEED=" << seed);
  std::mt19937 rng(seed);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    // From far fewer samples than columns to hundreds a column.
    const std::size_t count = 1 + rng() % 40000;
    const std::uint32_t gap = 1 + rng() % 40;
    SampleSeries series;
    double value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      value += static_cast<double>(static_cast<int>(rng() % 201) - 100);
      series.push_back({value, static_cast<std::uint32_t>(i) * gap + rng() % gap, 0});
    }
    ChartScale scale;
    scale.SetPlotSize(50 + static_cast<int>(rng() % 1600), 100 + static_cast<int>(rng() % 700));
    const double total = static_cast<double>(series.back().time);
    const double from = total * (rng() % 100) / 400.0;
    scale.SetXRange(from, from + std::max(1.0, total * (25 + rng() % 100) / 100.0));
    scale.SetYRange(2000, -2000);

    // What each column holds, by looking at every sample in view.
    std::map<int, std::vector<std::size_t>> columns;
    for (std::size_t i = 0; i < series.size(); ++i)
      if (series[i].time >= scale.x.min && series[i].time <= scale.x.max)
        columns[scale.ToPixel(series[i].time, 0).x].push_back(i);
    const std::vector<Visited> visited = ReplayOf(series, scale);
    if (columns.empty()) {
      EXPECT_TRUE(visited.empty());
      continue;
    }
    ASSERT_FALSE(visited.empty());
    EXPECT_EQ(visited.front().step, ReplayStep::Move);
    EXPECT_EQ(visited.front().index, columns.begin()->second.front());
    std::set<std::size_t> seen;
    for (std::size_t k = 0; k < visited.size(); ++k) {
      if (k > 0) {
        ASSERT_EQ(visited[k].step, ReplayStep::Line);
        ASSERT_GT(visited[k].index, visited[k - 1].index);
      }
      seen.insert(visited[k].index);
    }
    std::size_t expected = 0;
    for (const auto& [column, in] : columns) {
      const SampleSeries::Extremes e = Scan(series, in.front(), in.back() + 1);
      const std::set<std::size_t> must{in.front(), e.smallest, e.largest, in.back()};
      for (std::size_t i : must) EXPECT_TRUE(seen.count(i)) << "column " << column << " lacks sample " << i;
      expected += must.size();
    }
    // Nothing else: the four (or fewer, where they coincide) of each column.
    EXPECT_EQ(visited.size(), expected);
  }
}

}  // namespace
}  // namespace zembra
