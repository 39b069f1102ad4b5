// The step test's controller over a scripted link: a run holds the link
// exactly while it is active and gives it back through one ending, whatever
// ends it (its own end, silence, overspeed, a refused command, or any cause
// from outside), telling its observers the cause once; a finished run is
// kept with the gains of its loop, which the drive names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "drive/LoopGains.h"
#include "drive/ParameterTable.h"
#include "tuning/StepController.h"

namespace zembra {
namespace {

class ScriptedLink : public StepLink {
 public:
  SendResult HoldForStep(StepKind kind) override {
    ++holds;
    if (!WasSent(holdResult)) return holdResult;
    EXPECT_FALSE(held) << "held twice";
    held = true;
    heldFor = kind;
    return SendResult::Sent;
  }
  void ReleaseFromStep() override {
    EXPECT_TRUE(held) << "released without holding";
    held = false;
    ++releases;
  }
  SendResult SendStepCommand(const std::string& command, LinkInstant*) override {
    sent.push_back(command);
    const auto refused = refuse.find(command);
    return refused == refuse.end() ? SendResult::Sent : refused->second;
  }
  std::chrono::microseconds WireTime(std::size_t) const override { return {}; }
  // The polls of this link are never in flight for long.
  void PausePolls() override { paused = true; }
  bool LineQuiet() const override { return paused; }
  void ResumePollsAt(LinkInstant) override { paused = false; }

  bool held = false;
  bool paused = false;
  StepKind heldFor = StepKind::SpeedStep;
  int holds = 0;
  int releases = 0;
  SendResult holdResult = SendResult::Sent;
  std::map<std::string, SendResult> refuse;
  std::vector<std::string> sent;
};

class Recorder : public StepObserver {
 public:
  Recorder(StepController& c, const ScriptedLink& l) : controller(c), link(l) {}
  void OnStepStarted() override { ++started; }
  void OnStepSent() override { ++stepsSent; }
  void OnStepSample(const TimedValue&, bool first) override { firsts += first ? 1 : 0; }
  void OnStepEnded(const StepOutcome& outcome) override {
    ends.push_back(outcome.cause);
    kept.push_back(outcome.run != nullptr);
    troubles.push_back(outcome.trouble);
    // The link is free again by the time anyone hears of the end.
    linkFreeWhenTold = linkFreeWhenTold && !controller.Active() && !link.held;
  }
  StepController& controller;
  const ScriptedLink& link;
  int started = 0;
  int stepsSent = 0;
  int firsts = 0;
  std::vector<StepEnd> ends;
  std::vector<bool> kept;
  std::vector<QString> troubles;
  bool linkFreeWhenTold = true;
};

StepTestConditions Ready() {
  StepTestConditions c;
  c.connected = true;
  c.maxSpeed = 3000;
  c.encoderResolution = 10000;
  return c;
}

TEST(StepController, AFinishedRunIsKeptWithItsLoopsGainsAndTheLinkGoesBackOnce) {
  for (StepKind kind : {StepKind::SpeedStep, StepKind::RelativeMove}) {
    ScriptedLink link;
    StepController controller(link);
    Recorder recorder(controller, link);
    controller.AddObserver(&recorder);
    controller.SetGainSource([](StepKind k) {
      // Each field's value is its own number, so the test sees which were read.
      return ReadStepGains(k, [](drive::Field f) { return ShownGain{double(static_cast<int>(f)), false}; });
    });
    ASSERT_FALSE(controller.Start({kind, 1000, 400, 25}, Ready(), 0));
    EXPECT_TRUE(link.held);
    EXPECT_EQ(link.heldFor, kind);
    for (std::uint32_t t = 0; t < 2000 && controller.Active(); ++t) {
      if (t % 4 == 0) controller.OnSample(t < 100 ? 0.0 : 1000.0, t);
      controller.Tick(t);
    }
    EXPECT_FALSE(link.held);
    EXPECT_EQ(link.releases, 1);
    ASSERT_EQ(recorder.ends, std::vector<StepEnd>{StepEnd::Finished});
    EXPECT_TRUE(recorder.kept[0]);
    EXPECT_EQ(recorder.started, 1);
    EXPECT_EQ(recorder.stepsSent, 1);
    EXPECT_EQ(recorder.firsts, 1);
    ASSERT_EQ(controller.Runs().Runs().size(), 1u);
    const StepGains& g = controller.Runs().Runs().back().gains;
    const drive::LoopGainFields fields = drive::GainFieldsOf(LoopOf(kind));
    EXPECT_EQ(g.proportional.value, static_cast<int>(fields.proportional));
    EXPECT_EQ(g.integral.value, static_cast<int>(fields.integral));
    EXPECT_EQ(g.derivative.value, static_cast<int>(fields.derivative));
    EXPECT_EQ(g.acceleration.value, static_cast<int>(drive::Field::Acceleration));
    EXPECT_EQ(g.feedForward.has_value(), kind == StepKind::RelativeMove);
  }
}

TEST(StepController, EachLoopsGainsAreTheFieldsThatCarryItsCaptions) {
  auto captions = [](drive::Loop loop) {
    std::vector<std::string> out;
    for (drive::Field f : drive::GainFieldsOf(loop).All())
      out.emplace_back(drive::ParameterTable::Info(f).caption);
    return out;
  };
  EXPECT_EQ(captions(drive::Loop::Speed), (std::vector<std::string>{"速度比例系数", "速度积分系数", "速度微分系数"}));
  EXPECT_EQ(captions(drive::Loop::Position),
            (std::vector<std::string>{"位置比例系数", "位置积分系数", "位置微分系数", "速度前馈系数"}));
}

TEST(StepController, ARefusedHoldOrARefusedStartHoldsNothingAndTellsNoOne) {
  ScriptedLink link;
  StepController controller(link);
  Recorder recorder(controller, link);
  controller.AddObserver(&recorder);
  link.holdResult = SendResult::Monitoring;
  const std::optional<QString> refusal = controller.Start({StepKind::SpeedStep, 500, 400, 25}, Ready(), 0);
  ASSERT_TRUE(refusal);
  EXPECT_TRUE(refusal->contains(QStringLiteral("无法开始采样"))) << refusal->toStdString();
  EXPECT_FALSE(link.held);
  EXPECT_FALSE(controller.Active());
  link.holdResult = SendResult::Sent;
  StepTestConditions busy = Ready();
  busy.parameterOperation = true;
  EXPECT_TRUE(controller.Start({StepKind::SpeedStep, 500, 400, 25}, busy, 0));
  EXPECT_EQ(link.holds, 1);  // a refusal before the link is asked for does not ask
  EXPECT_TRUE(recorder.ends.empty());
  EXPECT_EQ(recorder.started, 0);
  EXPECT_TRUE(link.sent.empty());
}

// Whole runs with interruptions drawn at random: whatever happens, the
// link is held exactly while a run is active, every run that started ends
// once with a cause, and only finished runs are kept.
TEST(StepController, TheLinkIsHeldExactlyWhileARunGoesOnWhateverEndsIt) {
  const unsigned seed = std::getenv("ZEMBRA_SEED") ? std::strtoul(std::getenv("ZEMBRA_SEED"), nullptr, 10)
                                                   : std::random_device{}();
  SCOPED_TRACE("ZEMBRA_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  const StepEnd outside[] = {StepEnd::UserAbort,   StepEnd::UserStop,       StepEnd::EmergencyStop,
                             StepEnd::PageLeft,    StepEnd::ConnectionLost, StepEnd::ReplyTimeout};
  ScriptedLink link;
  StepController controller(link);
  Recorder recorder(controller, link);
  controller.AddObserver(&recorder);
  int started = 0;
  std::uint32_t t = 0;
  // Interruptions are drawn ten times less often than starts: a run lasts
  // a hundred actions or more, and with every action as likely to end it as
  // to start one, whole seeds went by without a single run finishing.
  for (int action = 0; action < 20000; ++action) {
    t += rng() % 7;
    const unsigned draw = rng() % 400;
    switch (draw < 10 ? 0u : draw < 13 ? draw - 9 : 4u) {
      case 0: {
        link.holdResult = rng() % 5 == 0 ? SendResult::Busy : SendResult::Sent;
        link.refuse.clear();
        if (rng() % 6 == 0) link.refuse["V800\r"] = SendResult::NotWritten;
        if (!controller.Start({StepKind::SpeedStep, 800, static_cast<std::uint32_t>(100 + rng() % 300),
                               static_cast<std::uint32_t>(rng() % 60)}, Ready(), t)) ++started;
        break;
      }
      case 1:
        controller.Abort(outside[rng() % std::size(outside)], rng() % 2);
        break;
      case 2:
        t += 1000 + rng() % 500;  // a silence
        controller.Tick(t);
        break;
      case 3:
        controller.OnSample(4000, t);  // overspeed
        break;
      default:
        if (rng() % 2) controller.OnSample(rng() % 900, t);
        controller.Tick(t);
        break;
    }
    ASSERT_EQ(link.held, controller.Active()) << "after action " << action;
  }
  EXPECT_GT(started, 20);
  EXPECT_EQ(static_cast<int>(recorder.ends.size()) + (controller.Active() ? 1 : 0), started);
  EXPECT_EQ(link.releases, static_cast<int>(recorder.ends.size()));
  EXPECT_TRUE(recorder.linkFreeWhenTold);
  int finished = 0;
  for (std::size_t i = 0; i < recorder.ends.size(); ++i) {
    EXPECT_EQ(recorder.kept[i], recorder.ends[i] == StepEnd::Finished) << i;
    finished += recorder.ends[i] == StepEnd::Finished;
  }
  EXPECT_GT(finished, 0);
  EXPECT_EQ(static_cast<int>(controller.Runs().Runs().size()), std::min(finished, StepRunHistory::kKept));
}

TEST(StepController, AnEndFromOutsideCarriesItsCauseAndItsWords) {
  const StepEnd causes[] = {StepEnd::UserAbort, StepEnd::UserStop,       StepEnd::EmergencyStop,
                            StepEnd::PageLeft,  StepEnd::ConnectionLost, StepEnd::ReplyTimeout};
  for (StepEnd cause : causes) {
    for (bool stop : {false, true}) {
      ScriptedLink link;
      StepController controller(link);
      Recorder recorder(controller, link);
      controller.AddObserver(&recorder);
      ASSERT_FALSE(controller.Start({StepKind::SpeedStep, 800, 400, 25}, Ready(), 0));
      controller.OnSample(0, 5);
      controller.Tick(100);  // the step went out
      controller.Abort(cause, stop);
      ASSERT_EQ(recorder.ends, std::vector<StepEnd>{cause});
      EXPECT_FALSE(recorder.kept[0]);
      EXPECT_TRUE(recorder.troubles[0].contains(StepEndReason(cause))) << recorder.troubles[0].toStdString();
      EXPECT_EQ(link.sent.back() == "V0\r", stop);
      controller.Abort(cause, stop);  // nothing goes on: nothing happens
      EXPECT_EQ(recorder.ends.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace zembra
