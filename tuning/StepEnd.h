#pragma once
// Why a step test ended: whole, or cut short by what. Whoever runs steps
// (the page, a tuning search, the command line) is told the cause as a
// value, and the words for the user come from one place.
#include <QString>

namespace zembra {

enum class StepEnd {
  Finished,         // recorded whole; the run is kept
  UserAbort,        // "中止" of the step test
  UserStop,         // "停止" of the monitoring page
  EmergencyStop,    // "急停"
  PageLeft,         // the page that hosts the run was left
  ConnectionLost,   // the connection to the drive went
  ReplyTimeout,     // the page's own watch of late answers gave up
  DriveSilent,      // no answer for a second
  Overspeed,        // beyond 1.2 × the top speed
  CommandRefused,   // the link did not take the step command
  StreamRefused,    // the link could not be held for sampling
  NotSettled,       // between repetitions the motor did not come to rest
};

// The words for the causes that come from outside the run ("已由用户中止",
// "按下了急停", ...); the run's own causes carry their measurements in
// its trouble text instead.
QString StepEndReason(StepEnd cause);

}  // namespace zembra
