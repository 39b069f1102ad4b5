#pragma once
// The controls of "自动整定" beside the step test: which loop, the largest
// overshoot accepted, "开始整定" (which reads "中止" while tuning), the
// progress ("整定 7/30" and the best so far), the result with the runs
// before and after, and "应用" / "放弃" once a result is offered. It moves
// the choices out and shows what it is given; the tuning is AutoTuner's.
#include <QString>
#include <array>

#include "drive/LoopGains.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace zembra {

class TuningControls {
 public:
  enum ControlId : int {
    IDC_TUNE_SPEED = 1322,
    IDC_TUNE_POSITION = 1323,
    IDC_TUNE_AIM = 1324,
    IDC_TUNE_START = 1325,
    IDC_TUNE_PROGRESS = 1326,
    IDC_TUNE_RESULT = 1327,
    IDC_TUNE_APPLY = 1328,
    IDC_TUNE_DISCARD = 1329,
  };

  QGroupBox* Build(QWidget* page);

  drive::Loop Loop() const;
  // The overshoot chosen, in per cent.
  double Aim() const;
  // The aims offered for `loop`, its default chosen.
  void ShowAims(drive::Loop loop);
  // "开始整定" reads "中止" while tuning; the choices are locked.
  void ShowRunning(bool running);
  // Empty hides the line.
  void ShowProgress(const QString& text);
  // The result's words; "应用" and "放弃" are offered with `offer`.
  void ShowResult(const QString& text, bool offer);

  std::array<QRadioButton*, 2> loop{};  // speed, position
  QComboBox* aim = nullptr;
  QPushButton* start = nullptr;
  QLabel* progress = nullptr;
  QLabel* result = nullptr;
  QPushButton* apply = nullptr;
  QPushButton* discard = nullptr;
};

}  // namespace zembra
