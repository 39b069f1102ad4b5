// The monitoring holder's exchanges without I/O: replies go to the commands
// that asked for them, in order; one never answered is given up instead of
// shifting the rest; a silent drive does not grow what is owed without
// end; and, with polls chained, whole seeded sessions against a drive that
// answers in order and now and then loses a command: the link puts a
// command on the line only when nothing is owed, every answer is paired
// with the very command the drive answered, commands for the gap go out in
// the order given, and an overdue poll is asked again.
// ZEMBRA_SEED repeats a run.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <deque>
#include <random>

#include "link/MonitorExchanges.h"

namespace zembra {
namespace {

using namespace std::chrono_literals;

LinkInstant At(std::int64_t ms) { return LinkInstant(std::chrono::milliseconds(1000000 + ms)); }

const ExchangeWrite kPoll{"GV\r", ExchangeKind::Poll, kCodeGV};
ExchangeWrite Move(int n) { return {"V" + std::to_string(n) + "\r", ExchangeKind::Command, kCodeUnknown}; }

TEST(MonitorExchanges, RepliesGoToTheirCommandsInOrder) {
  MonitorExchanges m;
  m.Written(kPoll, At(100));
  m.Written(Move(100), At(120));
  m.Written({"GM\r", ExchangeKind::Poll, kCodeGM}, At(200));
  const std::optional<Exchange> a = m.Answer(At(130));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, ExchangeKind::Poll);
  EXPECT_EQ(a->sentAt, At(100));
  EXPECT_EQ(m.Answer(At(140))->kind, ExchangeKind::Command);
  EXPECT_EQ(m.Answer(At(210))->code, kCodeGM);
  EXPECT_FALSE(m.Answer(At(220)));  // nobody asked
  // Not chained: nothing follows by itself, and nothing waits for a gap.
  EXPECT_FALSE(m.Next());
  m.Written(kPoll, At(300));
  EXPECT_FALSE(m.Queue(Move(1)));
  EXPECT_FALSE(m.Deadline());
}

TEST(MonitorExchanges, ACommandNeverAnsweredIsGivenUpInsteadOfShiftingTheRest) {
  MonitorExchanges m;
  m.Written(Move(5), At(0));  // its answer is lost
  m.Written({"GM\r", ExchangeKind::Poll, kCodeGM}, At(1000));
  const std::optional<Exchange> a = m.Answer(At(1010));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, ExchangeKind::Poll);
  EXPECT_EQ(m.Owed(), 0u);

  // A silent drive does not grow what is owed without end.
  for (int t = 0; t < 1000; ++t) m.Written(kPoll, At(5000 + t));
  EXPECT_EQ(m.Owed(), MonitorExchanges::kMaxOwed);
}

// A drive on the far side: it answers what it was sent, in order, or loses it.
struct Line {
  std::deque<Exchange> pending;
  std::vector<std::string> wire;  // every command, in the order it left
};

TEST(MonitorExchanges, ChainedPollsKeepOneExchangeOnTheLineThroughWholeSessions) {
  const unsigned seed = qEnvironmentVariableIsSet("ZEMBRA_SEED")
                            ? static_cast<unsigned>(qEnvironmentVariableIntValue("ZEMBRA_SEED"))
                            : std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "ZEMBRA_SEED=" << seed);
  std::mt19937 rng(seed);
  for (int session = 0; session < 200; ++session) {
    MonitorExchanges m;
    Line line;
    std::int64_t now = 0;
    int moves = 0;
    std::vector<std::string> queuedInOrder;
    auto write = [&](const ExchangeWrite& w) {
      ASSERT_EQ(m.Owed(), 0u) << "the link wrote over an exchange still owed";
      m.Written(w, At(now));
      line.pending.push_back({w.kind, w.code, At(now)});
      line.wire.push_back(w.text);
    };
    m.Chain(kPoll);
    write(kPoll);
    for (int step = 0; step < 300; ++step) {
      const unsigned what = rng() % 10;
      if (what < 6 && !line.pending.empty()) {
        // The drive answers the oldest it holds, a few ms on.
        now += 2 + rng() % 6;
        const Exchange asked = line.pending.front();
        line.pending.pop_front();
        const std::optional<Exchange> paired = m.Answer(At(now));
        ASSERT_TRUE(paired);
        ASSERT_EQ(paired->sentAt, asked.sentAt);
        ASSERT_EQ(paired->kind, asked.kind);
        if (std::optional<ExchangeWrite> next = m.Next()) write(*next);
      } else if (what < 8) {
        // The holder hands over a command for the gap.
        const ExchangeWrite move = Move(++moves);
        if (m.Queue(move)) {
          queuedInOrder.push_back(move.text);
        } else {
          write(move);
          queuedInOrder.push_back(move.text);
        }
      } else if (what == 8 && !line.pending.empty()) {
        // The drive loses a command; the link asks again once it is overdue.
        line.pending.pop_front();
        ASSERT_TRUE(line.pending.empty());
        const std::optional<LinkInstant> due = m.Deadline();
        ASSERT_TRUE(due);
        EXPECT_FALSE(m.Overdue(*due - 1us));
        now = (*due - At(0)).count() / 1000 + 1;
        const std::optional<ExchangeWrite> again = m.Overdue(At(now));
        ASSERT_TRUE(again);
        EXPECT_EQ(m.Owed(), 0u);
        write(*again);
      }
      ASSERT_LE(line.pending.size(), 1u) << "session " << session << ", step " << step;
    }
    // Every command for the gap left, in the order handed over, each after
    // an answer and never beside a poll.
    std::vector<std::string> moved;
    for (const std::string& w : line.wire)
      if (w != kPoll.text) moved.push_back(w);
    std::vector<std::string> expected(queuedInOrder.begin(), queuedInOrder.begin() + static_cast<long>(moved.size()));
    EXPECT_EQ(moved, expected) << "session " << session;
    // Ending the chain hands back what still waits for a gap, in order.
    std::vector<std::string> waiting;
    for (const ExchangeWrite& w : m.Unchain()) waiting.push_back(w.text);
    EXPECT_EQ(waiting, std::vector<std::string>(queuedInOrder.begin() + static_cast<long>(moved.size()), queuedInOrder.end()));
    EXPECT_FALSE(m.Deadline());
    EXPECT_FALSE(m.Queue(Move(0)));
  }
}

}  // namespace
}  // namespace zembra
