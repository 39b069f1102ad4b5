#pragma once
// What one tuning found and what it left on the drive, as a plain record:
// the page shows it, the command line prints it, a commissioning report
// keeps it. Nothing here talks to a drive.
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "drive/LoopGains.h"
#include "tuning/GainAxis.h"
#include "tuning/GainSearch.h"
#include "tuning/GainUndo.h"
#include "tuning/StepRun.h"
#include "tuning/StepTest.h"

namespace zembra::tuning {

// How a tuning ended: its search ran its course, or what cut it short.
enum class TuningEnd {
  Finished,        // the search ran its course
  UserAbort,       // "中止"
  EmergencyStop,   // "急停"
  PageLeft,        // the page hosting it was left
  WindowClosed,    // the program's window was closed
  Terminated,      // the program was told to end (SIGTERM, SIGINT)
  ConnectionLost,  // the port went (an unplugged adapter)
  DriveSilent,     // the drive stopped answering
  RanAway,         // the step test's safety watch stopped the motor twice
                   // (overspeed, or no rest after a return)
  StepRefused,     // a step could not run (the words say why)
  ReadFailed,      // the gains to start from could not be read
  WriteFailed,     // the drive refused a gain
  NoRange,         // a gain to start from leaves nothing to search
};

// The words for the user ("已由用户中止", "驱动器没有应答", ...).
QString TuningEndReason(TuningEnd end);

// One experiment: the pair it ran, how it ranked, and the run itself when
// the step finished.
struct TunedExperiment {
  int number = 0;  // from 1
  GainPair gains;
  ExperimentResult result;
  std::optional<StepRun> run;
};

struct TuningResult {
  drive::Loop loop = drive::Loop::Speed;
  std::array<drive::Field, 2> fields{};  // the two gains tuned, in GainPair order
  double aimPercent = 0.0;               // the largest overshoot accepted
  StepTestSetup step;
  std::optional<int> acceleration;       // 加速度 as the drive held it
  // The overshoot margin the search kept below the aim, from the noise
  // measured before the first step.
  double marginPercent = 0.0;

  GainPair before;                     // as the drive held them when tuning began
  std::optional<GainPair> best;        // the best pair under the aim, when any ran
  std::vector<TunedExperiment> experiments;
  // The experiments that ran the start pair and the best pair (their worse
  // run when a pair ran twice); indices into `experiments`.
  std::optional<std::size_t> beforeIndex;
  std::optional<std::size_t> bestIndex;
  bool aimMet = false;
  // Where the best pair lies on each gain's axis: inside, or at the factor
  // of ten or the field's range.
  std::array<GainAxis::End, 2> edges{GainAxis::End::Inside, GainAxis::End::Inside};

  TuningEnd end = TuningEnd::Finished;
  QString trouble;  // what went wrong, in words; empty when nothing did
  // The drive holds the gains it had before (nothing awaits an answer).
  bool restored = true;
  // Where it could not be reached: the gains that may hold something else.
  std::vector<UncertainGain> uncertain;
  double seconds = 0.0;  // from the start to the end, restoring included

  const TunedExperiment* BeforeRun() const { return beforeIndex ? &experiments[*beforeIndex] : nullptr; }
  const TunedExperiment* BestRun() const { return bestIndex ? &experiments[*bestIndex] : nullptr; }
  // A pair better than the one the drive had was found under the aim.
  bool Improved() const { return best && !(*best == before) && aimMet; }
  // Whether the best pair may be offered for writing: the search ran its
  // course, met the aim, and the drive is known to hold its earlier gains.
  bool Applicable() const { return best && aimMet && end == TuningEnd::Finished && restored; }
};

// A gain's name as the parameter page's messages give it ("速度比例系数").
QString GainName(drive::Field field);
// "速度比例系数=632 速度积分系数=93": a pair of the tuned gains.
QString TuningGainsText(const TuningResult& result, const GainPair& gains);

}  // namespace zembra::tuning
