#pragma once
// The step test's settings as the program's settings file keeps them
// between sessions: kind, size, recording length, pre-step share and
// repetitions. A stored value the step test could not run with (edited by
// hand, written by another version) is read as the default, so a start
// never meets a setup it refuses for no reason the user can see.
#include "platform/Profile.h"
#include "tuning/StepTest.h"

namespace zembra {

class StepSetupProfile {
 public:
  static StepTestSetup Load(const Profile& profile);
  static void Save(Profile& profile, const StepTestSetup& setup);
};

}  // namespace zembra
