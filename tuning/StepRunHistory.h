#pragma once
// The step tests kept side by side: the newest five, each in a colour of
// its own, with the label the legend shows and the figures the page lists.
#include <QColor>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <utility>

#include "tuning/StepRun.h"

namespace zembra {

class StepRunHistory {
 public:
  static constexpr int kKept = 5;
  // One colour more than runs kept, so a run being recorded never shares
  // a colour with the five on the chart.
  static constexpr int kPaletteSize = kKept + 1;

  static QColor Colour(int index);
  // A colour no kept run has: the one the next run is drawn in.
  int NextColour() const;

  // Keeps `run` as the newest, numbered and coloured; the oldest goes
  // when more than five are kept.
  const StepRun& Add(StepRun run);
  void Clear();
  const std::deque<StepRun>& Runs() const { return m_runs; }
  bool Empty() const { return m_runs.empty(); }
  // The lowest and highest value over every kept run, so a view can fit
  // them all; nothing when no run holds a sample.
  std::optional<std::pair<double, double>> ValueSpan() const;

  // "#3 Kp=200 Ki=20 Kd=0 加速度=10000 上升时间 12.3ms 超调量 4.1%"; a gain
  // not yet written is marked "(未写入)"; a move names its feed-forward
  // (Kff), a repeated run its repetitions and effective sample period.
  static QString Label(const StepRun& run);
  // The figures of one run, one "caption：text" line each; a repeated run
  // first says how often it repeated and what sample period that gave.
  static QStringList FigureLines(const StepRun& run);
  // "重复8次(等效采样周期0.52ms)".
  static QString RepetitionText(const StepRun& run);
  // "RPM" for a speed step; a move counts encoder counts.
  static QString Unit(StepKind kind);
  static QString KindName(StepKind kind);

 private:
  std::deque<StepRun> m_runs;
  int m_count = 0;
};

}  // namespace zembra
