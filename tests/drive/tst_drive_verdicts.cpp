// What drive/ decides for the page and the command-line tool alike: every
// run-mode word judged, encoded and decoded; the run-mode word of a file
// that is to be written unseen; what a write reached (fields, refusals,
// the baud change, whether it was whole); a read step folded into held
// values; and a read-back whose answer is "ERR". No link and no window.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/IniStore.h"
#include "drive/ModeWord.h"
#include "drive/ParameterTable.h"
#include "drive/ReadStepFold.h"
#include "drive/SchemeCheck.h"
#include "drive/SchemeMapping.h"
#include "drive/WriteEncoder.h"
#include "drive/WriteOutcome.h"
#include "drive/WriteVerification.h"
#include "platform/Gbk.h"

namespace zembra::drive {
namespace {

// The words that name a run mode and a signal source, in the page's order
// of modes and then sources: speed, position, torque, amplifier times 256,
// plus the codes of digital, differential, PWM, step pulses, single-ended.
const std::vector<int> kRealWords = {0,   1,   2,   3,   5,   256, 257, 258, 259, 261,
                                     512, 513, 514, 515, 517, 768, 769, 770, 771, 773};

bool IsReal(int word) { return std::find(kRealWords.begin(), kRealWords.end(), word) != kRealWords.end(); }

ParameterSet Writable() {
  ParameterSet set;
  set.Set(Field::EncoderResolution, 4000);
  return set;
}

TEST(ModeWord, EverySixteenBitWordIsJudgedAndLoadsAsChoicesThePageOffers) {
  for (int word = -65536; word <= 65536 && !::testing::Test::HasFailure(); ++word) {
    const std::string problem = ModeWord::Problem(word);
    ASSERT_EQ(problem.empty(), IsReal(word)) << word << ": " << problem;
    // A mode beyond the four is named before the signal part.
    if (!problem.empty()) {
      const bool modeWrong = word < 0 || word >= 1024;
      ASSERT_EQ(problem.find("运行模式") == 0, modeWrong) << word << ": " << problem;
    }
    const ModeWord loaded = ModeWord::FromWord(word);
    ASSERT_TRUE(loaded.Mode() >= 0 && loaded.Mode() <= 3) << word;
    ASSERT_TRUE(loaded.Signal() >= 0 && loaded.Signal() <= 4) << word;
    // Exactly the real words come back as themselves.
    ASSERT_EQ(loaded.Word() == word, IsReal(word)) << word;
  }
  // The load rule of an unreal word: what it cannot name is the first choice.
  EXPECT_EQ(ModeWord::FromWord(1280), ModeWord::FromWord(0));
  EXPECT_EQ(ModeWord::FromWord(1792 + 3), ModeWord::FromWord(3));
  EXPECT_EQ(ModeWord::FromWord(256 + 4), ModeWord::FromWord(256));
}

TEST(ModeWord, ThePagesChoicesEncodeAsTheDriveNamesThemAndComeBack) {
  std::vector<int> words;
  for (int mode = 0; mode < 4; ++mode) {
    for (int signal = 0; signal < 5; ++signal) {
      ParameterSet set;
      set.Set(Field::RunMode, mode);
      set.Set(Field::SignalSource, signal);
      const ModeWord word = ModeWord::Of(set);
      words.push_back(word.Word());
      ParameterSet back;
      ModeWord::FromWord(word.Word()).ApplyTo(back);
      EXPECT_EQ(back.Int(Field::RunMode), mode);
      EXPECT_EQ(back.Int(Field::SignalSource), signal);
    }
  }
  EXPECT_EQ(words, kRealWords);
}

TEST(ModeWord, TheStatusWordsDigitsReadAsTheirChoices) {
  // Indexed by digit + 1: -1 is no digit at all.
  const int modeOf[] = {0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0};
  const int signalOf[] = {0, 0, 1, 2, 3, 0, 4, 0, 0, 0, 0};
  for (int mode = -1; mode <= 9; ++mode) {
    for (int code = -1; code <= 9; ++code) {
      const ModeWord word = ModeWord::FromCodes(mode, code);
      EXPECT_EQ(word.Mode(), modeOf[mode + 1]) << mode << "/" << code;
      EXPECT_EQ(word.Signal(), signalOf[code + 1]) << mode << "/" << code;
    }
  }
}

// A scheme file in memory whose "运行模式" holds `text`, every other key a
// value a write accepts.
std::optional<SchemeProblem> CheckModeText(const std::string& text, ParameterSet& loaded) {
  CIniStore store({});
  SchemeMapping::Store(Writable(), store);
  store.SetString(ParameterTable::kSchemeSection, ToGbk(QStringLiteral("运行模式")), text, false);
  return CheckScheme(store, SchemeUse::Write, false, loaded);
}

TEST(SchemeCheck, AFileToBeWrittenPassesExactlyTheRealModeWordsAndSendsThemAsWritten) {
  std::vector<int> words;
  for (int word = -300; word <= 2100; ++word) words.push_back(word);
  for (int word : {4095, 32767, 65535, 65536 + 259, 2147483647}) words.push_back(word);
  for (int word : words) {
    ParameterSet loaded;
    const std::optional<SchemeProblem> problem = CheckModeText(std::to_string(word), loaded);
    ASSERT_EQ(!problem, IsReal(word)) << word << ": " << (problem ? problem->reason : "");
    if (problem) {
      // Named by key, value and reason; never loaded as another mode.
      ASSERT_EQ(problem->key, "运行模式") << word;
      ASSERT_EQ(problem->value, std::to_string(word));
      ASSERT_FALSE(problem->reason.empty());
      continue;
    }
    ASSERT_EQ(EncodeWrite(loaded, false)[0].text, "SMOD" + std::to_string(word) + "\r");
  }
}

TEST(WriteVerification, AReadBackAnsweredWithErrIsNotReadBackNeitherVerifiedNorDifferent) {
  ParameterSet written = Writable();
  written.Set(Field::MaxSpeed, 0);  // what the page shows "ERR" as
  written.Set(Field::Acceleration, 100);
  written.Set(Field::PositionProportional, 21);
  const std::vector<DriveCommand> commands = EncodeWrite(written, false);
  const std::vector<bool> sent(commands.size(), true);
  ParameterReadout readBack(written);
  const auto steps = ParameterTable::ReadSteps();
  for (const auto& [mnemonic, reply] : {std::pair{"GSP", "ERR"}, {"GA", "ERR"}, {"GMP", "21"}}) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].mnemonic != mnemonic) continue;
      ReadStepResult result;
      result.step = &steps[i];
      result.index = static_cast<int>(i);
      result.outcome = ReadStepResult::Outcome::Answered;
      result.reply = reply;
      result.decoded = DecodeReply(steps[i], reply);
      readBack.Apply(result);
    }
  }
  const VerificationResult verdict = WriteVerification::Judge(written, commands, sent, readBack);
  EXPECT_EQ(verdict.checked, 36);
  EXPECT_EQ(verdict.verified, 1);  // the proportional gain alone
  EXPECT_TRUE(verdict.differences.empty());
  const std::set<std::string> unread(verdict.unread.begin(), verdict.unread.end());
  EXPECT_EQ(unread.count("最高速度"), 1u);
  EXPECT_EQ(unread.count("加速度"), 1u);
  EXPECT_EQ(unread.count("位置比例系数"), 0u);
  EXPECT_FALSE(verdict.Passed());
}

// A write of 38 commands (36 and the two baud commands) as a sequence
// would end it: the first `left` commands sent.
struct WriteEnd {
  const char* what;
  std::size_t left;
  bool stopped;
  std::vector<std::string_view> answeredError;
  bool baudChanged;
  bool whole;
};

TEST(WriteOutcome, SaysWhatAWriteReachedHoweverItEnded) {
  ParameterSet set = Writable();
  set.Set(Field::SerialBaud, 1);
  set.Set(Field::CanBaud, 3);
  const std::vector<DriveCommand> commands = EncodeWrite(set, true);
  ASSERT_EQ(commands.size(), 38u);
  const WriteEnd ends[] = {
      {"stopped before the baud commands", 20, true, {}, false, false},
      {"stopped after BAUD", 37, true, {}, true, false},
      {"whole", 38, false, {}, true, true},
      {"whole, but the drive answered ERR", 38, false, {"SMOD", "SSP", "BAUD"}, true, true},
      {"stopped after SCBD's pause began", 38, true, {}, true, false},
      {"nothing left", 0, true, {}, false, false},
  };
  for (const WriteEnd& end : ends) {
    SCOPED_TRACE(end.what);
    std::vector<bool> sent(commands.size(), false);
    std::fill_n(sent.begin(), end.left, true);
    CommandSummary summary;
    summary.total = 38;
    summary.sent = static_cast<int>(end.left);
    summary.stopped = end.stopped;
    summary.answeredError = end.answeredError;
    const WriteOutcome outcome = JudgeWrite(commands, sent, summary);
    EXPECT_EQ(outcome.baudChanged, end.baudChanged);
    EXPECT_EQ(outcome.whole, end.whole);
    EXPECT_EQ(outcome.anySent, end.left > 0);
    EXPECT_EQ(outcome.notSent.size(), commands.size() - end.left);
    if (end.left < commands.size()) {
      EXPECT_EQ(outcome.notSent.front(), commands[end.left].field);
    }
    // The mode word's command sets two fields; a command answered with
    // "ERR" sets none.
    const bool modeTaken = end.left > 0 && std::count(end.answeredError.begin(), end.answeredError.end(), "SMOD") == 0;
    const std::size_t refusedFields = end.answeredError.size();
    EXPECT_EQ(outcome.written.size(), end.left + (modeTaken ? 1 : 0) - refusedFields);
    EXPECT_EQ(outcome.refused.size(), refusedFields);
  }
}

TEST(WriteOutcome, NamesRefusalsInTheOrderTheyCameAndKeepsTheirFieldsOutOfWhatWasWritten) {
  const std::vector<DriveCommand> commands = EncodeWrite(Writable(), false);
  const std::vector<bool> sent(commands.size(), true);
  CommandSummary summary;
  summary.total = summary.sent = 36;
  summary.answeredError = {"SPC", "SMOD", "SPC"};
  const WriteOutcome outcome = JudgeWrite(commands, sent, summary);
  EXPECT_EQ(outcome.refused, (std::vector<Field>{Field::PeakCurrent, Field::RunMode}));
  for (Field field : {Field::PeakCurrent, Field::RunMode, Field::SignalSource})
    EXPECT_EQ(std::count(outcome.written.begin(), outcome.written.end(), field), 0) << Index(field);
  EXPECT_EQ(std::count(outcome.written.begin(), outcome.written.end(), Field::ContinuousCurrent), 1);
  EXPECT_FALSE(outcome.baudChanged);
  EXPECT_TRUE(outcome.whole);
}

ReadStepResult Answer(std::string_view mnemonic, std::string reply) {
  ReadStepResult result;
  const auto steps = ParameterTable::ReadSteps();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].mnemonic != mnemonic) continue;
    result.step = &steps[i];
    result.index = static_cast<int>(i);
  }
  result.outcome = ReadStepResult::Outcome::Answered;
  result.reply = std::move(reply);
  result.decoded = DecodeReply(*result.step, result.reply);
  return result;
}

TEST(ReadStepFold, EachReportedFieldIsAskedOnceWithTheTextItWouldShowAndKeepsItsValueWhenRefused) {
  HeldValues held(Writable());
  std::vector<std::pair<Field, std::string>> asked;
  auto takeAll = [&](Field field, const std::string* shown) {
    asked.emplace_back(field, shown ? *shown : "(nothing)");
    return shown != nullptr;
  };
  // The status word reports two fields; a raw field shows the reply.
  EXPECT_EQ(FoldReadStep(Answer("GSI", "15000"), held, takeAll),
            (std::vector<Field>{Field::RunMode, Field::SignalSource}));
  EXPECT_EQ(FoldReadStep(Answer("GOV", "+15"), held, takeAll), std::vector<Field>{Field::HomingSpeed});
  EXPECT_EQ(asked, (std::vector<std::pair<Field, std::string>>{
                       {Field::RunMode, "位置模式"}, {Field::SignalSource, "单端模拟电压"}, {Field::HomingSpeed, "+15"}}));
  EXPECT_EQ(held.Values().Int(Field::HomingSpeed), 15);
  EXPECT_EQ(held.Text(Field::HomingSpeed), "+15");

  // Too short a status word, a time-out: asked with nothing, nothing taken.
  asked.clear();
  ReadStepResult silent = Answer("GSP", "");
  silent.outcome = ReadStepResult::Outcome::TimedOut;
  EXPECT_TRUE(FoldReadStep(Answer("GSI", "2300"), held, takeAll).empty());
  EXPECT_TRUE(FoldReadStep(silent, held, takeAll).empty());
  EXPECT_EQ(asked, (std::vector<std::pair<Field, std::string>>{
                       {Field::RunMode, "(nothing)"}, {Field::SignalSource, "(nothing)"}, {Field::MaxSpeed, "(nothing)"}}));

  // A field the caller keeps stays exactly as it was, its text included.
  const HeldValues before = held;
  EXPECT_TRUE(FoldReadStep(Answer("GOV", "ERR"), held, [](Field, const std::string*) { return false; }).empty());
  EXPECT_EQ(held.Text(Field::HomingSpeed), before.Text(Field::HomingSpeed));
  EXPECT_EQ(held.Values(), before.Values());
}

}  // namespace
}  // namespace zembra::drive
