// The undo of a tuning: whatever ends it, at whatever point (a write in
// flight included), and whatever the link then does (answers, refuses,
// stays silent, has lost its adapter), the gains the drive holds are
// always among those the undo says it may hold; its restoring writes are
// the parameter page's own commands for the earlier values; and where the
// drive answers them, it holds its earlier gains again. Seeded randomised
// sequences against a drive that takes a write or not as a real one might;
// ZEMBRA_SEED repeats a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "drive/ParameterTable.h"
#include "tuning/GainUndo.h"

namespace zembra::tuning {
namespace {

using drive::Field;

unsigned SeedForRun() {
  const char* text = std::getenv("ZEMBRA_SEED");
  return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : std::random_device{}();
}

// What the link does with a write, and whether the drive took it.
struct Delivery {
  WriteAnswer answer;
  bool taken;
};

// How the link behaves once a tuning has ended.
enum class LinkAfterEnding { Answers, Flaky, Silent, Unplugged };

class FakeDrive {
 public:
  explicit FakeDrive(std::map<Field, int> gains) : m_gains(std::move(gains)) {}
  // What a write's fate means for the drive: accepted is taken; not sent
  // is not; an error answer or no answer may be either.
  Delivery Deliver(Field field, int value, WriteAnswer answer, std::mt19937& rng) {
    const bool taken = answer == WriteAnswer::Accepted || (answer != WriteAnswer::NotSent && rng() % 2 == 0);
    if (taken) m_gains[field] = value;
    return {answer, taken};
  }
  int Holds(Field field) const { return m_gains.at(field); }

 private:
  std::map<Field, int> m_gains;
};

WriteAnswer AnyAnswer(std::mt19937& rng) {
  constexpr WriteAnswer answers[] = {WriteAnswer::Accepted, WriteAnswer::Accepted, WriteAnswer::Accepted,
                                     WriteAnswer::NotSent,  WriteAnswer::Rejected, WriteAnswer::Unanswered};
  return answers[rng() % std::size(answers)];
}

WriteAnswer AnswerAfter(LinkAfterEnding link, std::mt19937& rng) {
  switch (link) {
    case LinkAfterEnding::Answers:
      return WriteAnswer::Accepted;
    case LinkAfterEnding::Flaky:
      return AnyAnswer(rng);
    case LinkAfterEnding::Silent:
      return WriteAnswer::Unanswered;
    case LinkAfterEnding::Unplugged:
      return WriteAnswer::NotSent;
  }
  return WriteAnswer::NotSent;
}

// The invariant: each gain the drive holds is among those the undo says it
// may hold, the undo's uncertain gains are exactly those that may hold
// something else than before, and it restores exactly those.
void ExpectDriveWithinWhatTheUndoKnows(const GainUndo& undo, const FakeDrive& drive) {
  const std::vector<UncertainGain> uncertain = undo.Uncertain();
  std::vector<Field> restored;
  for (const drive::DriveCommand& command : undo.RestoreCommands()) restored.push_back(command.field);
  std::vector<Field> listed;
  for (const UncertainGain& gain : uncertain) {
    listed.push_back(gain.field);
    EXPECT_TRUE(std::is_sorted(gain.mayHold.begin(), gain.mayHold.end()));
    EXPECT_EQ(gain.mayHold, undo.MayHold(gain.field));
  }
  EXPECT_EQ(listed, restored);
  for (const GainValue& before : undo.Before()) {
    const std::vector<int> mayHold = undo.MayHold(before.field);
    const int holds = drive.Holds(before.field);
    EXPECT_NE(std::find(mayHold.begin(), mayHold.end(), holds), mayHold.end())
        << drive::ParameterTable::Info(before.field).caption << " holds " << holds;
    const bool certain = mayHold == std::vector<int>{before.value};
    EXPECT_EQ(certain, std::find(listed.begin(), listed.end(), before.field) == listed.end());
  }
}

TEST(GainUndo, EveryEndingLeavesTheDriveWithinWhatTheUndoKnowsAndAnsweredRestoresPutItBack) {
  const unsigned seed = SeedForRun();
  SCOPED_TRACE(::testing::Message() << "ZEMBRA_SEED=" << seed);
  std::mt19937 rng(seed);
  const std::vector<std::vector<Field>> loops = {{Field::SpeedProportional, Field::SpeedIntegral},
                                                 {Field::PositionProportional, Field::PositionDerivative}};
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const std::vector<Field>& fields = loops[rng() % loops.size()];
    std::map<Field, int> start;
    std::vector<GainValue> before;
    for (Field field : fields) {
      start[field] = 1 + static_cast<int>(rng() % 5000);
      before.push_back({field, start[field]});
    }
    FakeDrive drive(start);
    GainUndo undo(before);
    ExpectDriveWithinWhatTheUndoKnows(undo, drive);
    EXPECT_TRUE(undo.Restored());
    EXPECT_TRUE(undo.RestoreCommands().empty());

    // The tuning's writes, until it ends at a random point: after an answer,
    // or with a write in flight whose answer never comes.
    const int writes = static_cast<int>(rng() % 25);
    for (int i = 0; i < writes; ++i) {
      const Field field = fields[rng() % fields.size()];
      const int value = start[field] / 10 + static_cast<int>(rng() % static_cast<unsigned>(start[field] * 10));
      ASSERT_TRUE(undo.Sending(field, value));
      if (i + 1 == writes && rng() % 3 == 0) {
        drive.Deliver(field, value, WriteAnswer::Unanswered, rng);  // in flight when it ended
        break;
      }
      const WriteAnswer answer = AnyAnswer(rng);
      drive.Deliver(field, value, answer, rng);
      undo.Answered(answer);
      ExpectDriveWithinWhatTheUndoKnows(undo, drive);
    }
    ExpectDriveWithinWhatTheUndoKnows(undo, drive);

    // The ending: the earlier gains go back, over whatever link is left,
    // and a second try where the first did not settle everything.
    const auto link = static_cast<LinkAfterEnding>(rng() % 4);
    std::map<Field, std::vector<int>> atEnding;
    for (Field field : fields) atEnding[field] = undo.MayHold(field);
    for (int attempt = 0; attempt < 2 && !undo.Restored(); ++attempt) {
      for (const drive::DriveCommand& command : undo.RestoreCommands()) {
        const int value = start.at(command.field);
        const drive::WriteStep* step = drive::ParameterTable::WriteStepOf(command.field);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(command.text, std::string(step->mnemonic) + std::to_string(value) + "\r");
        ASSERT_TRUE(undo.Sending(command.field, value));
        const WriteAnswer answer = AnswerAfter(link, rng);
        drive.Deliver(command.field, value, answer, rng);
        undo.Answered(answer);
        ExpectDriveWithinWhatTheUndoKnows(undo, drive);
      }
    }
    if (link == LinkAfterEnding::Answers) {
      EXPECT_TRUE(undo.Restored());
    }
    if (undo.Restored()) {
      for (Field field : fields) EXPECT_EQ(drive.Holds(field), start[field]);
    }
    if (link == LinkAfterEnding::Unplugged) {
      // Nothing reached the drive: it may hold what the tuning left, and
      // the undo still says so.
      for (Field field : fields) EXPECT_EQ(undo.MayHold(field), atEnding[field]);
    }
  }
}

TEST(GainUndo, KnowsOnlyTheGainsItWasGivenAndEveryWriteAnnounced) {
  GainUndo undo({{Field::SpeedProportional, 200}, {Field::SpeedIntegral, 20}, {Field::SpeedProportional, 999}});
  ASSERT_EQ(undo.Before().size(), 2u);
  EXPECT_EQ(undo.MayHold(Field::SpeedProportional), std::vector<int>{200});
  EXPECT_FALSE(undo.Sending(Field::PositionProportional, 5));  // not one of the tuned gains
  EXPECT_FALSE(undo.Sending(Field::RunMode, 1));
  EXPECT_TRUE(undo.Sent().empty());
  EXPECT_TRUE(undo.MayHold(Field::PositionProportional).empty());

  ASSERT_TRUE(undo.Sending(Field::SpeedIntegral, 200));
  EXPECT_TRUE(undo.Awaiting());
  EXPECT_FALSE(undo.Restored());
  EXPECT_EQ(undo.MayHold(Field::SpeedIntegral), (std::vector<int>{20, 200}));
  // A new write while one awaits its answer: the first counts as unanswered.
  ASSERT_TRUE(undo.Sending(Field::SpeedProportional, 350));
  undo.Answered(WriteAnswer::Accepted);
  EXPECT_FALSE(undo.Awaiting());
  EXPECT_EQ(undo.MayHold(Field::SpeedIntegral), (std::vector<int>{20, 200}));
  EXPECT_EQ(undo.MayHold(Field::SpeedProportional), std::vector<int>{350});
  undo.Answered(WriteAnswer::Accepted);  // nothing awaits: changes nothing
  EXPECT_EQ(undo.MayHold(Field::SpeedIntegral), (std::vector<int>{20, 200}));
  EXPECT_EQ(undo.Sent(), (std::vector<GainValue>{{Field::SpeedIntegral, 200}, {Field::SpeedProportional, 350}}));

  const std::vector<drive::DriveCommand> restore = undo.RestoreCommands();
  ASSERT_EQ(restore.size(), 2u);
  EXPECT_EQ(restore[0].text, "P200\r");
  EXPECT_EQ(restore[1].text, "I20\r");
}

}  // namespace
}  // namespace zembra::tuning
