// The link's time stamps on a line with a real line's timing: a command is
// stamped when the port took its bytes, a reply when its last byte arrived,
// by the receive thread, however late a busy window takes it; both for the
// typed request and for the monitoring holder's polls and commands.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "link/LinkRequester.h"
#include "link/MonitorLink.h"
#include "link/ReplyTimer.h"
#include "link/TransactionEngine.h"
#include "sim/VirtualDrive.h"
#include "tests/support/EventLoopWait.h"

namespace zembra {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;

constexpr int kBaud = 9600;
// Ten bits a byte. A stamp taken after the write returned may follow the
// drive's first read by a few microseconds; half a byte's time covers it.
std::chrono::microseconds OnTheLine(std::size_t bytes) {
  return std::chrono::microseconds(static_cast<std::int64_t>(bytes) * 10 * 1000000 / kBaud - 500);
}

sim::VirtualDrive::Options WireTimed() {
  sim::VirtualDrive::Options options;
  options.wireTiming = true;
  options.baud = kBaud;
  return options;
}

class StampsOnAWire : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(drive.Start(&error)) << error;
    ASSERT_TRUE(engine.OpenPort(QString::fromStdString(drive.SlavePath()), CMSComm::SettingsFor(kBaud)));
    ASSERT_TRUE(engine.StartReceiveThread());
  }
  void TearDown() override {
    engine.StopReceiveThread();
    drive.Stop();
  }
  // Keeps the GUI thread from its events until `delivered` holds (the
  // receive thread has handed the reply on), then 30 ms more, as a window
  // drawing something would. Returns when the delivery was first seen.
  LinkInstant BusyUntilDelivered(const std::function<bool()>& delivered) {
    const auto by = std::chrono::steady_clock::now() + 3s;
    while (!delivered() && std::chrono::steady_clock::now() < by) std::this_thread::yield();
    const LinkInstant seen = LinkNow();
    std::this_thread::sleep_for(30ms);
    return seen;
  }

  sim::VirtualDrive drive{WireTimed()};
  LinkState link;
  TransactionEngine engine{link};
};

TEST_F(StampsOnAWire, ARequestsReplyIsStampedOnArrivalNotWhenTheWindowTakesIt) {
  drive.WithModel([](sim::DriveModel& m) { m.SetParameter(sim::DriveParameter::MaxSpeed, 3000); });
  LinkRequester requester(engine);
  std::optional<LinkReply> reply;
  LinkInstant handled{};
  const LinkInstant before = LinkNow();
  ASSERT_EQ(requester.RequestNow("GSP\r", [&](const LinkReply& r) {
    reply = r;
    handled = LinkNow();
  }, false), SendResult::Sent);
  const LinkInstant after = LinkNow();
  // The receive thread kills the reply time-out as it hands the reply on.
  const LinkInstant seen = BusyUntilDelivered([&] { return !ReplyTimer::Running(requester.Handle()); });
  ASSERT_TRUE(WaitUntil([&] { return reply.has_value(); }));
  ASSERT_EQ(reply->outcome, LinkReply::Outcome::Answered);
  ASSERT_EQ(reply->text, "3000");
  EXPECT_GE(reply->sentAt, before);
  EXPECT_LE(reply->sentAt, after);
  // "GSP\r" to the drive, "#3000\r\n" back.
  EXPECT_GE(reply->arrivedAt - reply->sentAt, OnTheLine(4 + 7));
  EXPECT_LE(reply->arrivedAt, seen);
  EXPECT_GE(handled - reply->arrivedAt, 30ms);
}

TEST_F(StampsOnAWire, TheHoldersPollsAndCommandsAreStampedAsTheyLeaveAndTheirRepliesAsTheyArrive) {
  MonitorLink monitor(engine);
  std::vector<LinkReply> replies;
  monitor.SetReplyHandler([&](const LinkReply& r) { replies.push_back(r); });
  ASSERT_EQ(monitor.Take("GT\r"), SendResult::Sent);
  LinkInstant polled{};
  const LinkInstant before = LinkNow();
  ASSERT_EQ(monitor.Poll("GV\r", &polled), SendResult::Sent);
  EXPECT_GE(polled, before);
  EXPECT_LE(polled, LinkNow());
  ASSERT_TRUE(WaitUntil([&] { return replies.size() == 1; }));
  // "GV\r" to the drive, "#0\r\n" back.
  EXPECT_GE(replies[0].arrivedAt - polled, OnTheLine(3 + 4));
  EXPECT_LE(replies[0].arrivedAt, LinkNow());

  LinkInstant moved{};
  ASSERT_EQ(monitor.Send("V100\r", &moved), SendResult::Sent);
  EXPECT_GE(moved, replies[0].arrivedAt);
  ASSERT_TRUE(WaitUntil([&] { return replies.size() == 2; }));
  EXPECT_GE(replies[1].arrivedAt - moved, OnTheLine(5 + 4));
  monitor.Release();
}

}  // namespace
}  // namespace zembra
