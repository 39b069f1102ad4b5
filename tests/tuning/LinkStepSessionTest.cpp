// The command line's step session over a real link and the virtual drive
// behind a pty: a repeated step pauses the link's chained polls, waits for
// a quiet line, sends each step and starts the chain again, and the
// repetitions' answers come back as samples, each with its own poll's
// stamp; when the run ends the link is given back and the line falls
// quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "platform/Tick.h"
#include "tests/support/EngineOnVirtualDrive.h"
#include "tests/support/EventLoopWait.h"
#include "tuning/LinkStepSession.h"
#include "tuning/StepController.h"

namespace zembra::tuning {
namespace {

using namespace std::chrono_literals;

struct Ended : StepObserver {
  void OnStepEnded(const StepOutcome& outcome) override {
    done = true;
    cause = outcome.cause;
    trouble = outcome.trouble;
  }
  bool done = false;
  StepEnd cause = StepEnd::Finished;
  QString trouble;
};

class LinkStepSessionOverPty : public test::EngineOnVirtualDrive {
 protected:
  void SetUp() override {
    test::EngineOnVirtualDrive::SetUp();
    drive.SetReplyDelay(1ms);
    controller.AddObserver(&ended);
    controller.SetGainSource([](StepKind) { return StepGains{}; });
  }
  void TearDown() override {
    controller.RemoveObserver(&ended);
    test::EngineOnVirtualDrive::TearDown();
  }

  std::vector<StepSample> samples;
  LinkStepSession session{engine, [this](const StepSample& s) {
                            samples.push_back(s);
                            controller.OnSample(s);
                          }};
  StepController controller{session};
  Ended ended;
};

TEST_F(LinkStepSessionOverPty, RepeatedStepsComeBackAsStampedSamplesAndTheLineFallsQuietAfter) {
  StepTestSetup setup;
  setup.size = 300;
  setup.recordMs = 300;
  setup.repetitions = 4;
  StepTestConditions ready;
  ready.connected = true;
  ready.maxSpeed = 3000;
  ready.encoderResolution = 10000;
  const std::size_t from = drive.CommandCount();
  ASSERT_FALSE(controller.Start(setup, ready, TickCount()));
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        controller.Tick(TickCount());
        return ended.done;
      },
      20s));
  ASSERT_EQ(ended.cause, StepEnd::Finished) << ended.trouble.toStdString();
  const std::vector<std::string> sent = CommandsFrom(from);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), StepTest::StepCommand(setup).substr(0, 4)), 4);

  ASSERT_EQ(controller.Runs().Runs().size(), 1u);
  const StepRun& run = controller.Runs().Runs().back();
  EXPECT_EQ(run.repetitions, 4);
  const std::set<int> from4(run.repetitionOf.begin(), run.repetitionOf.end());
  EXPECT_EQ(from4, (std::set<int>{0, 1, 2, 3}));
  // Every sample is dated by its own poll: stamps strictly in order, each
  // answer after its poll.
  ASSERT_GT(samples.size(), 40u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_LT(samples[i].polledAt, samples[i].answeredAt) << i;
    if (i > 0) {
      ASSERT_LT(samples[i - 1].polledAt, samples[i].polledAt) << i;
    }
  }

  // Given back: nobody holds the link and no poll follows.
  EXPECT_FALSE(link.monitoring.load());
  ASSERT_TRUE(test::WaitUntil([&] { return session.LineQuiet(); }));
  const std::size_t quiet = drive.CommandCount();
  test::PumpFor(150ms);
  EXPECT_EQ(drive.CommandCount(), quiet);
}

}  // namespace
}  // namespace zembra::tuning
