// The monitoring page's hold of the link against the virtual drive: taking
// it is refused while another window awaits a reply, and while held every
// other window is refused; polls go out at once and their replies come back
// under their codes; motion commands pass as written, also between the
// polls' waits; giving it back, or the holder going away, frees the link.
// Chained polls: the link sends each next poll itself the moment an answer
// is complete, with the GUI thread busy elsewhere, one exchange at a time;
// a motion command between them holds the next poll until its own answer;
// a pause leaves the line quiet until the chain starts again, and a chain
// started again right after a step does not wait for the step's answer;
// a window that takes none of its answers stalls the chain until it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "link/MonitorLink.h"
#include "tests/support/EngineOnVirtualDrive.h"
#include "tests/support/EventLoopWait.h"

namespace zembra {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;

class MonitorLinkOverPty : public test::EngineOnVirtualDrive {
 protected:
  void SetUp() override {
    test::EngineOnVirtualDrive::SetUp();
    monitor.SetReplyHandler([this](const LinkReply& r) { replies.push_back(r); });
    monitor.SetSentHandler([this](const LinkSent& s) { sent.push_back(s); });
  }
  MonitorLink monitor{engine};
  LinkRequester other{engine};
  std::vector<LinkReply> replies;
  std::vector<LinkSent> sent;
};

TEST_F(MonitorLinkOverPty, TakenOnlyFromAFreeLinkAndThenItRefusesEveryoneElse) {
  HoldLink();
  EXPECT_EQ(monitor.Take("GT\r"), SendResult::Busy);
  EXPECT_FALSE(monitor.Held());
  FreeLink();

  ASSERT_EQ(monitor.Take("GT\r"), SendResult::Sent);
  EXPECT_TRUE(monitor.Held());
  EXPECT_TRUE(link.monitoring.load());
  EXPECT_TRUE(link.displayBatching.load());
  MonitorLink second(engine);
  EXPECT_EQ(second.Take("GT\r"), SendResult::Monitoring);
  EXPECT_EQ(second.Poll("GV\r"), SendResult::Monitoring);
  EXPECT_EQ(second.Send("V100\r"), SendResult::Monitoring);
  EXPECT_EQ(other.RequestNow("GSP\r", nullptr), SendResult::Monitoring);

  monitor.Release();
  EXPECT_FALSE(link.monitoring.load());
  EXPECT_FALSE(link.displayBatching.load());
  EXPECT_EQ(link.wait.Window(), 0u);
  EXPECT_EQ(other.RequestNow("GSP\r", nullptr), SendResult::Sent);
}

TEST_F(MonitorLinkOverPty, PollsGoOutAtOnceAndTheirRepliesComeBackUnderTheirCodes) {
  drive.WithModel([](sim::DriveModel& m) { m.SetTemperature(37); });
  ASSERT_EQ(monitor.Take("GT\r"), SendResult::Sent);
  // No waiting for the previous answer: three polls in a row all go out.
  ASSERT_EQ(monitor.Poll("GV\r"), SendResult::Sent);
  ASSERT_EQ(monitor.Poll("GV\r"), SendResult::Sent);
  ASSERT_EQ(monitor.Poll("GV\r"), SendResult::Sent);
  ASSERT_TRUE(WaitUntil([&] { return replies.size() == 3; }));
  for (const LinkReply& r : replies) EXPECT_EQ(r.code, kCodeGV);
  ASSERT_EQ(monitor.Poll("GT\r"), SendResult::Sent);
  ASSERT_TRUE(WaitUntil([&] { return replies.size() == 4; }));
  EXPECT_EQ(replies[3].code, kCodeGT);
  EXPECT_EQ(replies[3].text, "37");
}

// The answers to some polls end the wait until the next poll; the page's
// emergency stop must still pass then.
TEST_F(MonitorLinkOverPty, MotionCommandsPassAsWrittenEvenWhileNoReplyIsAwaited) {
  ASSERT_EQ(monitor.Take("GA\r"), SendResult::Sent);
  ASSERT_EQ(monitor.Send("v100\r"), SendResult::Sent);
  monitor.StopAwaiting();
  EXPECT_EQ(link.wait.Window(), 0u);
  EXPECT_EQ(monitor.Send("SBS\r"), SendResult::Sent);
  EXPECT_EQ(other.RequestNow("GSP\r", nullptr), SendResult::Monitoring);
  ASSERT_TRUE(drive.WaitForCommandCount(2, 1s));
  EXPECT_EQ(drive.ReceivedCommands(), (std::vector<std::string>{"v100", "SBS"}));
}

// A reply that came in before the link was given back, but was not yet
// taken, belongs to a session that has ended.
TEST_F(MonitorLinkOverPty, RepliesNotYetTakenWhenTheLinkIsGivenBackAreDropped) {
  ASSERT_EQ(monitor.Take("GT\r"), SendResult::Sent);
  ASSERT_EQ(monitor.Poll("GV\r"), SendResult::Sent);
  ASSERT_TRUE(drive.WaitForCommandCount(1, 2s));
  // The GUI thread is busy meanwhile; the answer arrives and waits.
  std::this_thread::sleep_for(100ms);
  monitor.Release();
  test::PumpFor(200ms);
  EXPECT_TRUE(replies.empty());
}

TEST_F(MonitorLinkOverPty, AHolderThatGoesAwayGivesTheLinkBack) {
  auto gone = std::make_unique<MonitorLink>(engine);
  ASSERT_EQ(gone->Take("GT\r"), SendResult::Sent);
  gone.reset();
  EXPECT_FALSE(link.monitoring.load());
  EXPECT_EQ(link.wait.Window(), 0u);
  EXPECT_EQ(other.RequestNow("GSP\r", nullptr), SendResult::Sent);
}

TEST_F(MonitorLinkOverPty, ChainedPollsFollowEachAnswerWhileTheGuiThreadIsBusy) {
  drive.SetReplyDelay(2ms);
  ASSERT_EQ(monitor.Take("GT\r"), SendResult::Sent);
  LinkInstant first{};
  ASSERT_EQ(monitor.ChainPolls("GV\r", &first), SendResult::Sent);
  // No event is handled here: the polls after the first are the link's own.
  ASSERT_TRUE(drive.WaitForCommandCount(TransactionEngine::kMaxAnswersUntaken, 5s));
  ASSERT_TRUE(WaitUntil([&] { return replies.size() >= 29; }));
  EXPECT_EQ(replies[0].sentAt, first);
  for (std::size_t i = 0; i < replies.size(); ++i) {
    ASSERT_TRUE(replies[i].answersPoll);
    ASSERT_EQ(replies[i].code, kCodeGV);
    ASSERT_LT(replies[i].sentAt, replies[i].arrivedAt);
    // One exchange at a time: each poll left after the previous answer.
    if (i > 0) {
      ASSERT_GE(replies[i].sentAt, replies[i - 1].arrivedAt) << i;
    }
  }
  // Each chained poll was told, with the stamp its answer carries.
  ASSERT_GE(sent.size(), replies.size() - 1);
  for (std::size_t i = 1; i < replies.size(); ++i) ASSERT_EQ(sent[i - 1].sentAt, replies[i].sentAt) << i;
  monitor.UnchainPolls();
  monitor.Release();
}

TEST_F(MonitorLinkOverPty, ChainedPollsWaitForAWindowThatTakesNothingAndGoOnOnceItDoes) {
  ASSERT_EQ(monitor.Take("GT\r"), SendResult::Sent);
  const std::size_t from = drive.CommandCount();
  ASSERT_EQ(monitor.ChainPolls("GV\r"), SendResult::Sent);
  // A drive that answers at once and a window that takes nothing: the
  // chain stops once the window has its fill, however long this lasts.
  constexpr std::size_t kFill = TransactionEngine::kMaxAnswersUntaken;
  ASSERT_TRUE(drive.WaitForCommandCount(from + kFill, 5s));
  std::this_thread::sleep_for(300ms);
  const std::size_t stalled = drive.CommandCount();
  EXPECT_LE(stalled - from, kFill);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(drive.CommandCount(), stalled);
  // The window takes its answers: the chain goes on, each answer still
  // the one its poll was owed, one exchange at a time.
  ASSERT_TRUE(WaitUntil([&] { return drive.CommandCount() >= stalled + 30; }));
  monitor.UnchainPolls();
  ASSERT_TRUE(WaitUntil([&] { return monitor.LineQuiet(); }));
  test::PumpFor(50ms);
  ASSERT_GE(replies.size(), 30u);
  for (std::size_t i = 1; i < replies.size(); ++i) {
    ASSERT_TRUE(replies[i].answersPoll) << i;
    ASSERT_GE(replies[i].sentAt, replies[i - 1].arrivedAt) << i;
  }
  monitor.Release();
}

TEST_F(MonitorLinkOverPty, ACommandHoldsTheNextPollUntilItsAnswerAndAPauseLeavesTheLineQuiet) {
  drive.SetReplyDelay(5ms);
  ASSERT_EQ(monitor.Take("GT\r"), SendResult::Sent);
  ASSERT_EQ(monitor.ChainPolls("GV\r"), SendResult::Sent);
  ASSERT_TRUE(WaitUntil([&] { return replies.size() >= 5; }));
  LinkInstant moved{};
  ASSERT_EQ(monitor.Send("V300\r", &moved), SendResult::Sent);
  const auto isMove = [](const LinkReply& r) { return !r.answersPoll; };
  ASSERT_TRUE(WaitUntil([&] { return std::any_of(replies.begin(), replies.end(), isMove); }));
  const std::size_t at = static_cast<std::size_t>(std::find_if(replies.begin(), replies.end(), isMove) - replies.begin());
  EXPECT_EQ(replies[at].sentAt, moved);
  // The poll after it left only once it was answered.
  ASSERT_TRUE(WaitUntil([&] { return replies.size() > at + 2; }));
  EXPECT_GE(replies[at + 1].sentAt, replies[at].arrivedAt);

  // Paused: the poll in flight is answered and nothing follows it.
  monitor.UnchainPolls();
  ASSERT_TRUE(WaitUntil([&] { return monitor.LineQuiet(); }));
  const std::size_t quiet = drive.CommandCount();
  test::PumpFor(100ms);
  EXPECT_EQ(drive.CommandCount(), quiet);
  EXPECT_TRUE(monitor.LineQuiet());
  // A step on the quiet line and the chain again before the step's answer
  // (a slow one here): the poll goes at once, where the step test placed
  // it, and each answer still finds its own command.
  drive.SetReplyDelay(30ms);
  const std::size_t before = replies.size();
  LinkInstant stepped{};
  ASSERT_EQ(monitor.Send("V500\r", &stepped), SendResult::Sent);
  LinkInstant resumed{};
  ASSERT_EQ(monitor.ChainPolls("GV\r", &resumed), SendResult::Sent);
  EXPECT_NE(resumed, LinkInstant{});
  EXPECT_FALSE(monitor.LineQuiet());
  ASSERT_TRUE(WaitUntil([&] { return replies.size() >= before + 3; }));
  EXPECT_FALSE(replies[before].answersPoll);
  EXPECT_EQ(replies[before].sentAt, stepped);
  EXPECT_TRUE(replies[before + 1].answersPoll);
  EXPECT_EQ(replies[before + 1].sentAt, resumed);
  // ... and the chain runs on from that poll, one at a time.
  EXPECT_GE(replies[before + 2].sentAt, replies[before + 1].arrivedAt);
  ASSERT_TRUE(drive.WaitForCommandCount(quiet + 5, 3s));
  monitor.UnchainPolls();
  monitor.Release();
}

}  // namespace
}  // namespace zembra
