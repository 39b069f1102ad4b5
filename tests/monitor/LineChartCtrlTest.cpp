// The chart window: nothing drawn before the image exists, lines and
// series pens in the image, the index checks, the rubber band over the
// image with its selection fractions, the cross-hair, an image that
// follows the window's size, and a replay by pixel column that draws what
// joining every sample draws.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <cmath>
#include <optional>
#include <random>

#include "monitor/core/ChartSelection.h"
#include "monitor/core/ColumnReplay.h"
#include "monitor/chart/LineChartCtrl.h"
#include "platform/WindowMessages.h"
#include "tests/support/ImageMatch.h"

namespace zembra {
namespace {

class SelectionReceiver : public MessageWindow {
 public:
  std::intptr_t OnMessage(const WindowMessage& m) override {
    if (m.msg == WM_CHART_SELECT) selections.push_back(*reinterpret_cast<const ChartSelection*>(m.wParam));
    return 0;
  }
  std::vector<ChartSelection> selections;
};

void Mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &event);
}

void Drag(QWidget& w, QPoint from, QPoint to) {
  Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  Mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  Mouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  Mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

class Chart : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.resize(400, 200);
    chart.SetNotifyWindow(receiver.Handle());
  }
  QColor At(int x, int y) const { return chart.Image().pixelColor(x, y); }

  SelectionReceiver receiver;
  CLineChartCtrl chart;
};

TEST_F(Chart, DrawsNothingBeforeItsImageExists) {
  const int s = chart.AddSeries(Qt::red);
  EXPECT_EQ(chart.MoveTo(s, 0, 0), 0);
  chart.LineTo(s, 100, 100);
  chart.DrawHorizontalLine(1, 2, Qt::black, Qt::SolidLine);
  EXPECT_FALSE(chart.Attached());
  chart.AttachToFrame();
  ASSERT_EQ(chart.Image().deviceIndependentSize().toSize(), QSize(400, 200));
  EXPECT_EQ(chart.Image().pixelColor(200, 100), QColor(Qt::white));
  EXPECT_EQ(chart.objectName(), QStringLiteral("idc_1009"));
  EXPECT_EQ(chart.accessibleDescription(), QStringLiteral("idc_1009"));
  EXPECT_EQ(chart.cursor().shape(), Qt::CrossCursor);
}

TEST_F(Chart, GridLinesAndSeriesSegmentsLandOnTheirPixels) {
  chart.AttachToFrame();
  chart.SetXRange(0, 1000);
  chart.SetYRange(100, -100);
  chart.DrawHorizontalLine(50, 100, Qt::black, Qt::SolidLine);
  chart.DrawVerticalLine(1, 10, QColor(0xF0, 0xF0, 0xF0), Qt::SolidLine);
  EXPECT_EQ(At(300, 100), QColor(Qt::black));
  EXPECT_EQ(At(40, 30), QColor(0xF0, 0xF0, 0xF0));

  const int s = chart.AddSeries(Qt::blue);
  ASSERT_EQ(chart.MoveTo(s, 500, 50), 0);
  chart.LineTo(s, 750, 50);  // level inside the plot: drawn
  EXPECT_EQ(At(250, 50), QColor(Qt::blue));
  EXPECT_EQ(At(299, 50), QColor(Qt::blue));
  EXPECT_EQ(At(320, 50), QColor(Qt::white));
  EXPECT_EQ(chart.Series(s)->current, (ChartPoint{300, 50}));
}

TEST_F(Chart, ValuesPinnedToAnEdgeLeaveNoLineButTheStepIntoItShows) {
  chart.AttachToFrame();
  chart.SetXRange(0, 400);
  chart.SetYRange(100, 0);
  const int s = chart.AddSeries(Qt::red);
  chart.MoveTo(s, 50, 50);
  chart.LineTo(s, 100, 500);  // up into the top edge
  chart.LineTo(s, 300, 900);  // along the top edge
  chart.LineTo(s, 350, 50);   // back down
  EXPECT_EQ(At(75, 50), QColor(Qt::red));
  EXPECT_EQ(At(98, 4), QColor(Qt::red));
  EXPECT_EQ(At(200, 0), QColor(Qt::white));
  EXPECT_EQ(At(325, 50), QColor(Qt::red));
}

TEST_F(Chart, AnIndexEqualToTheSeriesCountIsRefused) {
  chart.AttachToFrame();
  chart.SetXRange(0, 400);
  chart.SetYRange(100, 0);
  const int s = chart.AddSeries(Qt::red);
  chart.MoveTo(s, 10, 10);
  const QImage before = chart.Image().copy();
  EXPECT_EQ(chart.MoveTo(chart.SeriesCount(), 200, 50), 1);
  chart.LineTo(chart.SeriesCount(), 200, 50);
  chart.LineTo(-1, 200, 50);
  EXPECT_EQ(chart.Image(), before);
  EXPECT_EQ(chart.Series(s)->current, (ChartPoint{10, 180}));
}

TEST_F(Chart, AClickSendsEqualCornersAndTheBandNeverTouchesTheImage) {
  chart.AttachToFrame();
  const QImage before = chart.Image().copy();
  Mouse(chart, QEvent::MouseButtonPress, QPoint(100, 50), Qt::LeftButton, Qt::LeftButton);
  Mouse(chart, QEvent::MouseMove, QPoint(300, 150), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(chart.Dragging());
  // On screen the band shows ...
  const QImage onScreen = chart.grab().toImage();
  EXPECT_NE(onScreen.pixelColor(100, 50), QColor(Qt::white));
  // ... but the plot itself is untouched.
  EXPECT_EQ(chart.Image(), before);
  Mouse(chart, QEvent::MouseButtonRelease, QPoint(300, 150), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(chart.grab().toImage().pixelColor(100, 50), QColor(Qt::white));

  Drag(chart, QPoint(100, 50), QPoint(100, 50));
  ASSERT_EQ(receiver.selections.size(), 2u);
  const ChartSelection& dragged = receiver.selections[0];
  EXPECT_FLOAT_EQ(dragged.x1, 0.25f);
  EXPECT_FLOAT_EQ(dragged.y1, 0.75f);
  EXPECT_FLOAT_EQ(dragged.x2, 0.75f);
  EXPECT_FLOAT_EQ(dragged.y2, 0.25f);
  const ChartSelection& click = receiver.selections[1];
  EXPECT_EQ(click.x1, click.x2);
  EXPECT_EQ(click.y1, click.y2);
}

TEST_F(Chart, ADragThatLeavesTheWindowReportsFractionsWithinThePlot) {
  chart.AttachToFrame();
  Drag(chart, QPoint(200, 100), QPoint(-60, 290));
  Drag(chart, QPoint(10, 10), QPoint(900, -40));
  ASSERT_EQ(receiver.selections.size(), 2u);
  for (const ChartSelection& s : receiver.selections) {
    for (float f : {s.x1, s.y1, s.x2, s.y2}) {
      EXPECT_GE(f, 0.0f);
      EXPECT_LE(f, 1.0f);
    }
  }
  EXPECT_EQ(receiver.selections[0].x2, 0.0f);
  EXPECT_EQ(receiver.selections[0].y2, 0.0f);
  EXPECT_EQ(receiver.selections[1].x2, 1.0f);
  EXPECT_EQ(receiver.selections[1].y2, 1.0f);
}

TEST_F(Chart, MouseMovesAreReadBackAsFractions) {
  chart.AttachToFrame();
  Mouse(chart, QEvent::MouseMove, QPoint(100, 150), Qt::NoButton, Qt::NoButton);
  auto [fx, fy] = chart.GetCursorFractions();
  EXPECT_DOUBLE_EQ(fx, 0.25);
  EXPECT_DOUBLE_EQ(fy, 0.25);
  EXPECT_TRUE(receiver.selections.empty());
}

TEST_F(Chart, TheImageFollowsTheWindowAndAsksForARedraw) {
  QSignalSpy resized(&chart, &CLineChartCtrl::plotResized);
  chart.show();  // a hidden window hears of its size only when shown
  chart.resize(300, 100);  // before the image exists: nothing to redo
  EXPECT_EQ(resized.count(), 0);
  chart.AttachToFrame();
  chart.SetXRange(0, 1000);
  chart.SetYRange(100, 0);
  chart.DrawHorizontalLine(1, 2, Qt::black, Qt::SolidLine);
  chart.resize(600, 240);
  EXPECT_EQ(resized.count(), 1);
  EXPECT_EQ(chart.Image().deviceIndependentSize().toSize(), QSize(600, 240));
  EXPECT_EQ(At(300, 120), QColor(Qt::white));  // blank until the host redraws
  EXPECT_EQ(chart.Scale().ToPixel(1000, 0), (ChartPoint{600, 240}));
}

enum class Signal { RandomWalk, Steps, Noise, Spikes };

// Samples of one kind of signal, `gap` ms apart with some jitter; values
// reach beyond the view's Y range now and then, so curves meet its edges.
SampleSeries MakeSignal(Signal kind, std::size_t count, std::uint32_t gap, std::mt19937& rng) {
  std::normal_distribution<double> normal(0.0, 1.0);
  SampleSeries series;
  double level = static_cast<double>(static_cast<int>(rng() % 1600) - 800);
  double walk = level;
  std::uint32_t time = rng() % 50;
  for (std::size_t i = 0; i < count; ++i) {
    double v = 0;
    switch (kind) {
      case Signal::RandomWalk: v = walk += 25 * normal(rng); break;
      case Signal::Steps:
        if (rng() % 400 == 0) level = static_cast<double>(static_cast<int>(rng() % 2600) - 1300);
        v = level;
        break;
      case Signal::Noise: v = level + 300 * normal(rng); break;
      case Signal::Spikes: v = rng() % 300 == 0 ? level + (rng() % 2 ? 1 : -1) * (200.0 + rng() % 2000) : level; break;
    }
    series.push_back({v, time, 0});
    time += 1 + rng() % (2 * gap);
  }
  return series;
}

QImage Draw(CLineChartCtrl& chart, const std::vector<SampleSeries>& all, bool byColumn) {
  chart.ClearPlot();
  for (int i = 1; i <= 9; ++i) chart.DrawVerticalLine(i, 10, QColor(0xF0, 0xF0, 0xF0), Qt::SolidLine);
  chart.DrawHorizontalLine(50, 100, Qt::black, Qt::SolidLine);
  for (int s = 0; s < static_cast<int>(all.size()); ++s) {
    auto visit = [&](ReplayStep step, const MonitorSample& m) {
      if (step == ReplayStep::Move)
        chart.MoveTo(s, m.time, m.value);
      else
        chart.LineTo(s, m.time, m.value);
    };
    const SampleSeries& series = all[static_cast<std::size_t>(s)];
    if (byColumn) {
      ColumnReplay::Run(series, chart.Scale(), visit);
      continue;
    }
    bool started = false;
    for (const MonitorSample& m : series) {
      if (m.time < chart.Scale().x.min || m.time > chart.Scale().x.max) continue;
      visit(started ? ReplayStep::Line : ReplayStep::Move, m);
      started = true;
    }
  }
  return chart.Image().copy();
}

// Random walks, steps, noise and single-sample spikes, from a few samples a
// column to hundreds, each drawn by joining every sample and by pixel
// column. Where the two differ at all it is in the top row, one pixel in
// about one image of twenty-five (five series each): a stroke between two
// samples pinned to the top edge is drawn in the background colour, so no
// line stays along the edge, and whether a column's top pixel ends white or
// in the series' colour depends on the order of those strokes against the
// curve's own; the column replay draws fewer strokes there, in another
// order. ZEMBRA_SEED repeats a run.
TEST(ChartReplay, ByPixelColumnDrawsWhatJoiningEverySampleDraws) {
  const unsigned seed = qEnvironmentVariableIsSet("ZEMBRA_SEED")
                            ? static_cast<unsigned>(qEnvironmentVariableIntValue("ZEMBRA_SEED"))
                            : std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "ZEMBRA_SEED=" << seed);
  std::mt19937 rng(seed);
  const QColor colours[] = {QColor(255, 255, 0), Qt::red, Qt::blue, QColor(255, 0, 255), QColor(0, 255, 64)};
  int worst = 0;
  for (int round = 0; round < 24; ++round) {
    CLineChartCtrl chart;
    chart.resize(200 + static_cast<int>(rng() % 1400), 150 + static_cast<int>(rng() % 650));
    chart.AttachToFrame();
    std::vector<SampleSeries> all;
    const std::uint32_t gap = 1 + rng() % 30;
    const std::size_t count = 100 + rng() % 30000;
    for (const QColor& c : colours) {
      chart.AddSeries(c);
      all.push_back(MakeSignal(static_cast<Signal>(rng() % 4), count, gap, rng));
    }
    const double end = static_cast<double>(all[0].back().time);
    const double from = end * (rng() % 30) / 100.0;
    chart.SetXRange(from, from + end * (30 + rng() % 90) / 100.0);
    chart.SetYRange(1000, -1000);
    const QImage every = Draw(chart, all, false);
    const QImage columns = Draw(chart, all, true);
    const int apart = test::PixelsApart(every, columns, 0);
    worst = std::max(worst, apart);
    int offTopRow = 0;
    for (int y = 1; y < every.height(); ++y)
      for (int x = 0; x < every.width(); ++x) offTopRow += every.pixel(x, y) != columns.pixel(x, y);
    EXPECT_EQ(offTopRow, 0) << "round " << round << ": " << apart << " pixels apart";
    EXPECT_LE(apart, 2 * 5) << "round " << round;
  }
  RecordProperty("MostPixelsApart", worst);
}

}  // namespace
}  // namespace zembra
