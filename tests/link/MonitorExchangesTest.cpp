// The monitoring holder's exchanges without I/O: replies go to the commands
// that asked for them, in order; one never answered is given up instead of
// shifting the rest; a silent drive does not grow what is owed without
// end; and, with polls chained, whole seeded sessions against a drive that
// answers in order and now and then loses a command: the link puts a
// poll on the line by itself only when nothing is owed, a chain started
// again follows a poll still owed but not a command, never more than one
// poll is on the line, every answer is paired with the very command the
// drive answered, the line is quiet only paused, and an overdue poll is
// asked again.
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
  m.Written(Move(7), At(230));
  EXPECT_FALSE(m.PollOwed());
  EXPECT_TRUE(m.Answer(At(240)));
  // Not chained: nothing follows by itself, nothing is overdue, and the
  // line is quiet once what is owed is answered or old.
  EXPECT_FALSE(m.Next());
  m.Written(kPoll, At(300));
  EXPECT_FALSE(m.Deadline());
  EXPECT_FALSE(m.Quiet(At(399)));
  EXPECT_TRUE(m.Quiet(At(400)));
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
  int commands = 0;  // the holder's own commands among them
};

TEST(MonitorExchanges, ChainedPollsKeepOneExchangeOnTheLineThroughWholeSessions) {
  const unsigned seed = qEnvironmentVariableIsSet("ZEMBRA_SEED")
                            ? static_cast<unsigned>(qEnvironmentVariableIntValue("ZEMBRA_SEED"))
                            : std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "ZEMBRA_SEED=" << seed);
  std::mt19937 rng(seed);
  for (int session = 0; session < 200; ++session) {
    SCOPED_TRACE(::testing::Message() << "session " << session);
    MonitorExchanges m;
    Line line;
    std::int64_t now = 0;
    int moves = 0;
    auto put = [&](const ExchangeWrite& w) {
      m.Written(w, At(now));
      line.pending.push_back({w.kind, w.code, At(now)});
      line.commands += w.kind == ExchangeKind::Command;
    };
    // What the link writes by itself, only ever onto a line with nothing owed.
    auto linkWrites = [&](const std::optional<ExchangeWrite>& w) {
      if (!w) return;
      ASSERT_EQ(m.Owed(), 0u) << "the link wrote over an exchange still owed";
      put(*w);
    };
    m.Chain(kPoll);
    put(kPoll);
    for (int step = 0; step < 300; ++step) {
      const unsigned what = rng() % 12;
      if (what < 7 && !line.pending.empty()) {
        // The drive answers the oldest it holds, a few ms on.
        now += 2 + rng() % 6;
        const Exchange asked = line.pending.front();
        line.pending.pop_front();
        line.commands -= asked.kind == ExchangeKind::Command;
        const std::optional<Exchange> paired = m.Answer(At(now));
        ASSERT_TRUE(paired);
        ASSERT_EQ(paired->sentAt, asked.sentAt);
        ASSERT_EQ(paired->kind, asked.kind);
        linkWrites(m.Next());
      } else if (what == 7) {
        // A motion command from the holder goes at once, beside a poll.
        put(Move(++moves));
      } else if (what == 8 && m.Chaining()) {
        // A pause: nothing follows the answers; the line falls quiet once
        // they are in, and the chain starts again the way the engine does.
        // Chaining, the line is never quiet, however long ago the newest
        // went: the chain asks again by itself.
        EXPECT_FALSE(m.Quiet(At(now + 1000)));
        m.Unchain();
        EXPECT_FALSE(m.Next());
        EXPECT_FALSE(m.Deadline());
        EXPECT_EQ(m.Quiet(At(now)), line.pending.empty());
      } else if (what == 9 && !m.Chaining()) {
        // A step just sent and still owed does not hold the poll back.
        m.Chain(kPoll);
        EXPECT_EQ(m.PollOwed(), line.pending.size() > static_cast<std::size_t>(line.commands));
        if (!m.PollOwed()) put(kPoll);
      } else if (what == 10 && m.Chaining() && !line.pending.empty() && line.commands == 0) {
        // The drive loses the poll; the link asks again once it is overdue.
        line.pending.pop_front();
        const std::optional<LinkInstant> due = m.Deadline();
        ASSERT_TRUE(due);
        EXPECT_FALSE(m.Overdue(*due - 1us));
        now = (*due - At(0)).count() / 1000 + 1;
        const std::optional<ExchangeWrite> again = m.Overdue(At(now));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->text, kPoll.text);
        linkWrites(again);
      }
      // Never more on the line than one poll and the holder's commands.
      ASSERT_LE(line.pending.size(), 1u + static_cast<std::size_t>(line.commands)) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace zembra
