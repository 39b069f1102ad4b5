// The view arithmetic's edge cases that the page's button test does not
// reach: zoom limits, the bottom reference, odd spans, capture, and
// rectangles dragged in any direction or too small to be a view.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "monitor/core/ViewNavigator.h"

namespace zembra {
namespace {

class Navigator : public ::testing::Test {
 protected:
  void SetUp() override {
    scale.SetXRange(0, 20000);
    scale.SetYRange(1000, -1000);
  }
  void ExpectY(double min, double max) {
    EXPECT_DOUBLE_EQ(scale.y.min, min);
    EXPECT_DOUBLE_EQ(scale.y.max, max);
  }
  ChartScale scale;
  ViewNavigator nav{scale};
};

TEST_F(Navigator, ZoomsStopAtTheMinimumSpans) {
  scale.SetXRange(300, 450);
  EXPECT_TRUE(nav.ZoomXIn());
  EXPECT_DOUBLE_EQ(scale.x.max, 400);  // 75 raised to the minimum of 100
  EXPECT_TRUE(nav.ZoomYIn(YReference::Bottom));
  ExpectY(-1000, 0);
  scale.SetYRange(39, 0);  // half of 39 is below 20: no zoom in
  EXPECT_FALSE(nav.ZoomYIn(YReference::Centre));
  ExpectY(0, 39);
  EXPECT_TRUE(nav.ZoomYOut(YReference::Centre));
  ExpectY(-19.5, 58.5);
}

TEST_F(Navigator, AnOddYSpanIsHalvedInWholeUnits) {
  nav.ApplyBaseLine(550, YReference::Centre);
  EXPECT_FALSE(nav.ApplyYSpan(19, YReference::Centre));
  EXPECT_TRUE(nav.ApplyYSpan(21, YReference::Centre));  // half of 21 is 10: 20 around 550
  ExpectY(540, 560);
  EXPECT_FALSE(nav.ApplyXSpan(99));
  EXPECT_TRUE(nav.ApplyXSpan(100));
  EXPECT_DOUBLE_EQ(scale.x.max, 100);
}

TEST_F(Navigator, CaptureShowsThePageOfTheNewestSampleCentredOnIt) {
  scale.SetXRange(0, 4000);
  scale.SetYRange(700, 300);
  nav.Capture(MonitorSample{1500, 9100, 0});
  EXPECT_DOUBLE_EQ(scale.x.min, 8000);
  EXPECT_DOUBLE_EQ(scale.x.max, 12000);
  ExpectY(1300, 1700);
}

TEST_F(Navigator, ZoomsToARectangleWhateverTheDragDirection) {
  scale.SetXRange(1000, 3000);
  scale.SetYRange(200, 0);
  // Dragged from the lower right to the upper left.
  EXPECT_TRUE(nav.ZoomTo(ChartSelection{0.75f, 0.25f, 0.25f, 0.75f}));
  EXPECT_DOUBLE_EQ(scale.x.min, 1500);
  EXPECT_DOUBLE_EQ(scale.x.max, 2500);
  ExpectY(50, 150);
  // Too small both ways: ignored. Small one way only: taken, with the
  // minimum span on the small side.
  EXPECT_FALSE(nav.ZoomTo(ChartSelection{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_DOUBLE_EQ(scale.x.max, 2500);
  EXPECT_TRUE(nav.ZoomTo(ChartSelection{0.0f, 0.5f, 1.0f, 0.55f}));
  EXPECT_DOUBLE_EQ(scale.x.max, 2500);
  EXPECT_NEAR(scale.y.min, 100, 1e-3);
  EXPECT_DOUBLE_EQ(scale.y.span, 20);
}

// Step runs of every size and place: the range always holds the curve
// with room around it, on round rows, and is never more than a few times
// larger than needed. Seeded; the failing pair is printed.
TEST_F(Navigator, AFittedRangeHoldsTheCurveOnRoundRows) {
  std::mt19937 random(20261210);
  std::uniform_real_distribution<double> exponent(-1.0, 9.0);
  std::uniform_real_distribution<double> share(-1.0, 1.0);
  std::vector<std::pair<double, double>> cases = {{0.7, 133.4}, {0, 1000}, {-1000, 0}, {5, 5}, {1000, 0}};
  for (int i = 0; i < 5000; ++i) {
    const double size = std::pow(10.0, exponent(random));
    const double low = share(random) * size;
    cases.emplace_back(low, low + std::abs(share(random)) * size);
  }
  for (const auto& [a, b] : cases) {
    nav.FitRoundY(a, b);
    const double low = std::min(a, b), high = std::max(a, b);
    const double wanted = (high - low) + 2 * std::max(10.0, (high - low) / 4);
    const double row = scale.y.span / 20;
    const double mantissa = row / std::pow(10.0, std::floor(std::log10(row) + 1e-9));
    const bool round = std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6;
    ASSERT_TRUE(scale.y.min <= low && scale.y.max >= high && round && scale.y.span <= 3 * wanted)
        << a << ".." << b << " -> " << scale.y.min << ".." << scale.y.max;
  }
}

}  // namespace
}  // namespace zembra
