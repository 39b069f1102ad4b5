#pragma once
// Why the page gives up the stream it holds, and what a step run cut short
// by it ends with.
#include "tuning/StepEnd.h"

namespace zembra {

enum class StopCause { Button, Leaving, Timeout, ConnectionLost };

StepEnd StepEndOf(StopCause cause);

}  // namespace zembra
