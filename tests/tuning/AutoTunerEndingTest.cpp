// Tunings over the virtual drive's own model behind a serial line in
// simulated time, ended at a random moment of a random experiment by each
// way a tuning can end. Throughout, every gain the drive holds is among
// the values the tuner says it may hold; at the end the drive holds the
// gains it had before wherever it can still be reached, and where it
// cannot, the result names the values it may hold. "ESA" never goes out.
// ZEMBRA_SEED repeats a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "drive/ParameterTable.h"
#include "tests/tuning/SimulatedDrive.h"
#include "tuning/AutoTuner.h"

namespace zembra::tuning {
namespace {

using test::SimulatedDrive;

unsigned Seed() {
  const char* fixed = std::getenv("ZEMBRA_SEED");
  return fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
}

enum class Ending {
  Done,          // the search runs its course
  Stop,          // "中止"
  Emergency,     // "急停": SBS goes to the drive, the run ends without V0
  Silence,       // the drive stops answering for a while
  Overspeed,     // the motor seems to run away, once or twice
  LeavePage,
  CloseWindow,
  Terminate,     // SIGTERM
  Unplug,        // the adapter is pulled and stays out
};

constexpr Ending kEndings[] = {Ending::Done,      Ending::Stop,        Ending::Emergency,
                               Ending::Silence,   Ending::Overspeed,   Ending::LeavePage,
                               Ending::CloseWindow, Ending::Terminate, Ending::Unplug};

const char* NameOf(Ending e) {
  constexpr const char* kNames[] = {"done", "stop", "emergency", "silence", "overspeed",
                                    "leave page", "close window", "terminate", "unplug"};
  return kNames[static_cast<int>(e)];
}

// The drive can be reached again when the tuning restores: what it holds
// must then be exactly what it held before.
bool Reachable(Ending e) { return e != Ending::Silence && e != Ending::Unplug; }

struct Rig {
  Rig(drive::Loop loop, std::uint64_t seed)
      : drive(sim::DriveSettings::Factory(), sim::Plant{.noiseRpm = 2.0, .seed = seed}, 19200, seed),
        controller(drive),
        tuner(controller, drive,
              {[] {
                 StepTestConditions c;
                 c.connected = true;
                 return c;
               },
               [this] { return drive.Tick(); }, nullptr, [this](const TuningResult& r) { ended.push_back(r); }}),
        fields(AutoTuner::TunedFields(loop)) {
    drive.Serve(controller);
  }

  // Runs until `done`, checking on every event that the drive holds one of
  // the values the tuner says it may.
  bool RunUntil(const std::function<bool()>& done, std::int64_t forUs) {
    return drive.RunUntil(
        [&] {
          for (drive::Field field : fields) {
            const std::vector<int> may = tuner.MayHold(field);
            if (!may.empty() && std::find(may.begin(), may.end(), drive.Held(field)) == may.end()) {
              ADD_FAILURE() << "the drive holds " << drive.Held(field) << " for field " << static_cast<int>(field)
                            << ", beyond what the tuner knows it may hold";
              return true;
            }
          }
          return done();
        },
        forUs);
  }

  SimulatedDrive drive;
  StepController controller;
  AutoTuner tuner;
  std::array<drive::Field, 2> fields;
  std::vector<TuningResult> ended;
};

TuningSetup SetupFor(drive::Loop loop, std::mt19937& rng) {
  TuningSetup setup;
  setup.loop = loop;
  setup.maxOvershootPercent = AutoTuner::AimChoices(loop).front();
  const int repetitions[] = {1, 2, 4};
  if (loop == drive::Loop::Speed)
    setup.step = {StepKind::SpeedStep, 500, 300, 20, static_cast<std::uint32_t>(repetitions[rng() % 3])};
  else
    setup.step = {StepKind::RelativeMove, 20000, 800, 20, 1};
  return setup;
}

void Strike(Rig& rig, Ending ending, std::mt19937& rng) {
  AutoTuner& tuner = rig.tuner;
  switch (ending) {
    case Ending::Done: return;
    case Ending::Stop: return tuner.Abort(TuningEnd::UserAbort);
    case Ending::Emergency:
      // As the page does it: the stop goes out, the run is told it stopped
      // the motor, and the tuning ends.
      rig.drive.Command("SBS");
      rig.controller.Abort(StepEnd::EmergencyStop, false);
      return tuner.Abort(TuningEnd::EmergencyStop);
    case Ending::Silence: {
      rig.drive.SetSilent(true);
      // Longer than the step test's watch and a write's time-out: it is noticed.
      const std::int64_t quietUs = 1200000 + static_cast<std::int64_t>(rng() % 2500000);
      (void)rig.drive.RunUntil([] { return false; }, quietUs);
      rig.drive.SetSilent(false);
      return;
    }
    case Ending::Overspeed:
      // Twice over the top speed, for as long as it takes the watch to see it.
      rig.drive.Spike(7000.0);
      return;
    case Ending::LeavePage: return tuner.Abort(TuningEnd::PageLeft);
    case Ending::CloseWindow: return tuner.Abort(TuningEnd::WindowClosed);
    case Ending::Terminate: return tuner.Abort(TuningEnd::Terminated);
    case Ending::Unplug: return rig.drive.Unplug();
  }
}

TEST(AutoTunerEnding, EveryEndingLeavesTheDrivesGainsAsTheyWereOrSaysWhatItMayHold) {
  const unsigned seed = Seed();
  SCOPED_TRACE("ZEMBRA_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  for (Ending ending : kEndings) {
    for (int trial = 0; trial < 3; ++trial) {
      const drive::Loop loop = rng() % 3 == 0 ? drive::Loop::Position : drive::Loop::Speed;
      SCOPED_TRACE(std::string(NameOf(ending)) + (loop == drive::Loop::Speed ? " speed" : " position") +
                   " trial " + std::to_string(trial));
      Rig rig(loop, rng());
      const int before[] = {rig.drive.Held(rig.fields[0]), rig.drive.Held(rig.fields[1])};
      ASSERT_FALSE(rig.tuner.Start(SetupFor(loop, rng)));

      // Into a random experiment, then a random moment within it.
      const int at = 1 + static_cast<int>(rng() % 24);
      ASSERT_TRUE(rig.RunUntil([&] { return !rig.tuner.Active() || rig.tuner.ExperimentCount() >= at; },
                               600LL * 1000000));
      (void)rig.RunUntil([] { return false; }, static_cast<std::int64_t>(rng() % 2000000));
      ASSERT_FALSE(::testing::Test::HasFailure());
      const bool struckRunning = rig.tuner.Active();
      const std::size_t struckAt = static_cast<std::size_t>(rig.tuner.ExperimentCount());
      Strike(rig, ending, rng);
      if (ending == Ending::Overspeed && rng() % 2 == 0) {
        // A second runaway in a later experiment ends the tuning.
        const int count = rig.tuner.ExperimentCount();
        ASSERT_TRUE(rig.RunUntil([&] { return !rig.tuner.Active() || rig.tuner.ExperimentCount() > count; },
                                 600LL * 1000000));
        ASSERT_TRUE(rig.RunUntil([&] { return !rig.tuner.Active() || rig.controller.Phase() == StepPhase::Recording; },
                                 600LL * 1000000));
        Strike(rig, ending, rng);
      }
      ASSERT_TRUE(rig.RunUntil([&] { return !rig.tuner.Active(); }, 600LL * 1000000));
      ASSERT_FALSE(::testing::Test::HasFailure());
      ASSERT_EQ(rig.ended.size(), 1u);
      const TuningResult& r = rig.ended.front();

      EXPECT_LE(r.experiments.size(), 30u);
      for (const std::string& line : rig.drive.Received()) EXPECT_NE(line.substr(0, 3), "ESA");
      if (Reachable(ending) || r.restored) {
        EXPECT_TRUE(r.restored) << TuningEndReason(r.end).toStdString() << " " << r.trouble.toStdString();
        EXPECT_TRUE(r.uncertain.empty());
        EXPECT_EQ(rig.drive.Held(rig.fields[0]), before[0]);
        EXPECT_EQ(rig.drive.Held(rig.fields[1]), before[1]);
      } else {
        // Out of reach: what the drive holds is among what the result says
        // it may, and the result says it may hold something else.
        ASSERT_FALSE(r.uncertain.empty());
        EXPECT_NE(r.end, TuningEnd::Finished);
        for (const UncertainGain& u : r.uncertain) {
          EXPECT_NE(std::find(u.mayHold.begin(), u.mayHold.end(), rig.drive.Held(u.field)), u.mayHold.end());
          EXPECT_EQ(u.before, u.field == rig.fields[0] ? before[0] : before[1]);
        }
      }
      // Whatever cuts a tuning short lets no further experiment begin.
      if (struckRunning && ending != Ending::Done && ending != Ending::Overspeed) {
        EXPECT_NE(r.end, TuningEnd::Finished);
        EXPECT_LE(r.experiments.size(), struckAt + 1);
      }
    }
  }
}

}  // namespace
}  // namespace zembra::tuning
