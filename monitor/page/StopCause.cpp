/*
 * Maps each reason the page gives up its stream to the ending a cut-short step run records; any
 * other value falls back to UserStop.
 */
#include "monitor/page/StopCause.h"

namespace zembra {

StepEnd StepEndOf(StopCause cause) {
  switch (cause) {
    case StopCause::Button: return StepEnd::UserStop;
    case StopCause::Leaving: return StepEnd::PageLeft;
    case StopCause::Timeout: return StepEnd::ReplyTimeout;
    case StopCause::ConnectionLost: return StepEnd::ConnectionLost;
  }
  return StepEnd::UserStop;
}

}  // namespace zembra
