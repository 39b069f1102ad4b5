// zembra-cli's decisions that need no drive: the command line, file names
// for several ports, the refusals before anything is sent, the manual
// send's forming of a text, comparing a readout with a scheme, and the
// progress line's width.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <random>

#include "cli/CliOptions.h"
#include "cli/FileTemplate.h"
#include "cli/JobPlanner.h"
#include "cli/ProgressLine.h"
#include "cli/SchemeComparison.h"
#include "cli/SendTask.h"
#include "drive/PageStart.h"
#include "drive/ReplyDecoder.h"
#include "platform/Gbk.h"
#include "tests/common/TempFolder.h"
#include "tests/support/SchemeText.h"
#include "tests/support/SchemeWriteOracle.h"

namespace zembra::cli {
namespace {

using drive::Field;

// Builds an argument list as the program would receive it: the program name goes first, and each
// UTF-8 literal follows in order before the list is parsed.
CliOptions Parse(std::initializer_list<const char*> args) {
  QStringList list{QStringLiteral("zembra-cli")};
  for (const char* a : args) list << QString::fromUtf8(a);
  return CliOptions::Parse(list);
}

// Converts a UTF-8 literal to GBK bytes, so that hand-written scheme files in these tests hold the
// same bytes as files on disk.
std::string Gbk(const char* utf8) { return ToGbk(QString::fromUtf8(utf8)); }

// Options may come before or after the command. Both the separate form and the "=" form of a
// valued option are accepted.
TEST(CliOptions, CommandsTakeTheirArgumentsAndOptionsGoAnywhere) {
  // The two --port forms add up in the order given, so the first device is /dev/ttyUSB0.
  CliOptions o = Parse({"--port", "/dev/ttyUSB0", "--port=/dev/ttyUSB1", "restore", "a.qnd", "--eeprom", "--json"});
  EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
  EXPECT_EQ(o.command, CliCommand::Restore);
  EXPECT_EQ(o.ports, (QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"}));
  EXPECT_EQ(o.file, "a.qnd");
  EXPECT_TRUE(o.eeprom);
  EXPECT_FALSE(o.changeBaud);
  EXPECT_TRUE(o.json);

  // A bare --simulate means one virtual drive. A following number is taken as its count, and
  // --simulate=2 gives the count inline.
  EXPECT_EQ(Parse({"--simulate", "read"}).simulate, 1);
  EXPECT_EQ(Parse({"--simulate", "3", "read"}).simulate, 3);
  EXPECT_EQ(Parse({"--simulate=2", "-q", "read"}).simulate, 2);
  o = Parse({"report", "r{n}.pdf", "--against=ref.qnd"});
  EXPECT_EQ(o.command, CliCommand::Report);
  EXPECT_EQ(o.file, QStringLiteral("r{n}.pdf"));
  EXPECT_EQ(o.against, QStringLiteral("ref.qnd"));
  // --report is a flag here; the path after it is still the command's single file.
  o = Parse({"verify", "--report", "r1.json"});
  EXPECT_EQ(o.command, CliCommand::Verify);
  EXPECT_TRUE(o.againstReport);
  EXPECT_EQ(o.file, QStringLiteral("r1.json"));
  // The "--" ends option parsing, so "-x" becomes a second send text instead of an unknown option.
  o = Parse({"send", "gsp", "--", "-x"});
  EXPECT_EQ(o.texts, (QStringList{"gsp", "-x"}));
  // A restore without a file is refused, and the message names the missing file.
  EXPECT_TRUE(Parse({"restore"}).error.contains(QStringLiteral("文件")));
  EXPECT_TRUE(Parse({"--help"}).showHelp);
}

// Each argument list here must produce a non-empty error. The exact wording is checked in the next
// test.
TEST(CliOptions, UsageErrorsAreNamed) {
  for (auto args : {std::vector<const char*>{},
                    {"frobnicate"},
                    {"--frobnicate", "read"},
                    {"read", "extra"},
                    {"backup"},
                    {"verify", "a.qnd", "b.qnd"},
                    {"send"},
                    {"read", "--eeprom"},
                    {"verify", "a.qnd", "--change-baud"},
                    {"--simulate", "--port", "/dev/ttyS0", "read"},
                    {"--simulate", "17", "read"},
                    {"--simulate", "0", "read"},
                    {"--simulate=0", "read"},
                    {"--simulate", "4294967297", "read"},
                    {"--simulate=99999999999999999999", "read"},
                    {"--simulate=x", "read"},
                    {"--port", "/dev/ttyS0", "--port", "/dev/ttyS0", "read"},
                    {"--port"}}) {
    // This repeats Parse() so that the whole command line can be shown in the failure message.
    QStringList list{QStringLiteral("zembra-cli")};
    for (const char* a : args) list << QString::fromUtf8(a);
    EXPECT_FALSE(CliOptions::Parse(list).error.isEmpty()) << list.join(' ').toStdString();
  }
}

// The words of each refusal, since scripts and users read them; the first
// fault met is the one named, in the order the command line is checked.
TEST(CliOptions, EachRefusalSaysWhatIsWrongInItsOwnWords) {
  // An empty expected error means the command line must be accepted. Some rows also pin down the
  // order of checks: with "--simulate=0", a port conflict, a misplaced --eeprom, extra arguments
  // or a missing command is reported before the bad count. "--port --help" consumes "--help" as
  // the port value.
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{}, "没有给出命令：read、backup、restore、verify、send、tune 或 report（见 --help）"},
      {{"frobnicate"}, "未知命令 frobnicate：应为 read、backup、restore、verify、send、tune 或 report（见 --help）"},
      {{"--frobnicate", "read"}, "未知选项 --frobnicate（见 --help）"},
      {{"read", "--json=1"}, "未知选项 --json=1（见 --help）"},
      {{"read", "extra"}, "read 不带参数"},
      {{"backup"}, "backup 需要恰好一个文件"},
      {{"verify", "a.qnd", "b.qnd"}, "verify 需要恰好一个文件"},
      {{"restore", ""}, "restore 需要恰好一个文件"},
      {{"send"}, "send 至少需要一段命令文本"},
      {{"read", "--eeprom"}, "--eeprom 只用于 restore 和 tune"},
      {{"--verify", "backup", "a.qnd"}, "--change-baud 和 --verify 只用于 restore"},
      {{"--simulate", "--port", "/dev/ttyS0", "read"}, "--simulate 和 --port 不能同时使用"},
      {{"--simulate", "17", "read"}, "--simulate 的数量须为 1 到 16"},
      {{"--simulate=", "read"}, "--simulate 的数量须为 1 到 16"},
      {{"--simulate=0", "--port=/dev/ttyS0", "read"}, "--simulate 和 --port 不能同时使用"},
      {{"--simulate=0", "--eeprom", "read"}, "--eeprom 只用于 restore 和 tune"},
      {{"--simulate=0", "read", "x"}, "read 不带参数"},
      {{"--simulate=0"}, "没有给出命令：read、backup、restore、verify、send、tune 或 report（见 --help）"},
      {{"--port", "/dev/ttyS0", "--port=/dev/ttyS0", "read"}, "--port /dev/ttyS0 给出了两次；每台驱动器要有自己的端口"},
      {{"read", "--port"}, "--port 需要一个值（见 --help）"},
      {{"--port=", "read"}, "--port 需要一个值（见 --help）"},
      {{"--port", "", "read"}, "--port 需要一个值（见 --help）"},
      {{"--bogus", "--port"}, "未知选项 --bogus（见 --help）"},
      {{"--port", "--help"}, "没有给出命令：read、backup、restore、verify、send、tune 或 report（见 --help）"},
      {{"--help", "--bogus"}, "未知选项 --bogus（见 --help）"},
      {{"report"}, "report 需要恰好一个文件"},
      {{"report", "a.pdf", "--against"}, "--against 需要一个值（见 --help）"},
      {{"verify", "a.qnd", "--against", "b.qnd"}, "--against 只用于 report"},
      {{"report", "a.pdf", "--report"}, "--report 只用于 verify"},
      {{"--version", "frobnicate", "--eeprom"}, ""},
      {{"tune"}, "tune 需要 speed 或 position"},
      {{"tune", "current", "--step", "5"}, "tune 需要 speed 或 position"},
      {{"tune", "speed"}, "tune 需要 --step N（速度环为 RPM，位置环为脉冲数）"},
      {{"tune", "speed", "--step", "0"}, "--step 须为 1 到 10000000 的整数"},
      {{"tune", "speed", "--step=abc"}, "--step 须为 1 到 10000000 的整数"},
      {{"tune", "speed", "--step", "500", "--repeat", "17"}, "--repeat 须为 1 到 16 的整数"},
      {{"tune", "speed", "--step", "500", "--overshoot", "-1"}, "--overshoot 须为 0 到 100 的百分数"},
      {{"tune", "speed", "--step", "500", "--eeprom"}, "--eeprom 须与 --apply 一起使用：未应用的增益不保存"},
      {{"read", "--apply"}, "--step、--overshoot、--repeat 和 --apply 只用于 tune"},
      {{"send", "x", "--step", "3"}, "--step、--overshoot、--repeat 和 --apply 只用于 tune"},
      {{"tune", "position", "--step", "20000", "--overshoot=1", "--repeat", "4", "--apply", "--eeprom"}, ""},
  };
  // The whole message is compared, not just a part of it, so any change in wording fails here.
  for (const auto& c : cases) {
    QStringList list{QStringLiteral("zembra-cli")};
    for (const char* a : c.args) list << QString::fromUtf8(a);
    EXPECT_EQ(CliOptions::Parse(list).error.toStdString(), c.error) << list.join(' ').toStdString();
  }
}

// {n} becomes the one-based place of the port, and {port} becomes the last part of the device
// path.
TEST(FileTemplate, PortPlaceAndDeviceNameFillTheName) {
  const FileTemplate both(QStringLiteral("line/{port}-axis{n}.qnd"));
  EXPECT_TRUE(both.HasPlaceholder());
  EXPECT_EQ(both.Expand(2, QStringLiteral("/dev/ttyUSB5")), "line/ttyUSB5-axis2.qnd");
  // A nested path like /dev/pts/3 gives only its final part, "3".
  EXPECT_EQ(both.Expand(1, QStringLiteral("/dev/pts/3")), "line/3-axis1.qnd");
  EXPECT_FALSE(FileTemplate(QStringLiteral("axis.qnd")).HasPlaceholder());
  // Placeholders are case-sensitive: "{N}" is left as plain text, so the name counts as having
  // none.
  EXPECT_FALSE(FileTemplate(QStringLiteral("axis{N}.qnd")).HasPlaceholder());
}

// Every space is removed, not just the leading and trailing ones, and a carriage return ends the
// command.
TEST(ManualSendText, SpacesGoTheLengthIsCappedAndEmptyTextsAreRefused) {
  EXPECT_EQ(SendTask::CommandText(QStringLiteral(" g sp ")), "gsp\r");
  // 70 characters are cut to 62 before the "\r" is added, giving 63 bytes in all.
  EXPECT_EQ(SendTask::CommandText(QString(70, QLatin1Char('A'))), std::string(62, 'A') + "\r");
  // Text that is only spaces, like empty text, gives no command at all.
  EXPECT_FALSE(SendTask::CommandText(QStringLiteral("   ")).has_value());
  EXPECT_FALSE(SendTask::CommandText({}).has_value());
}

TEST(ProgressLine, SeveralPortsShareOneLineCutToTheTerminal) {
  // A single port gets no "[1]" prefix.
  EXPECT_EQ(ProgressLine::Compose({QStringLiteral("读取参数 12/39")}, 80), "读取参数 12/39");
  // With several ports, each entry is numbered from one, and entries are separated by two spaces.
  EXPECT_EQ(ProgressLine::Compose({QStringLiteral("连接驱动器"), QStringLiteral("写入参数 3/36")}, 80),
            "[1] 连接驱动器  [2] 写入参数 3/36");
  // Chinese characters take two cells: 10 columns hold "[1] 读取" (8) and
  // not the next character.
  EXPECT_EQ(ProgressLine::Compose({QStringLiteral("读取参数"), QStringLiteral("x")}, 10), "[1] 读取");
}

class Planning : public ::testing::Test {
 protected:
  // Every plan uses 9600 baud and a fresh page built from the same lists, so a backup's start can
  // be compared with that page.
  PlanResult Plan(std::initializer_list<const char*> args, const QStringList& devices) {
    return JobPlanner::Plan(Parse(args), devices, 9600, drive::PageStart::WithLists(9600, 500));
  }
  // Gives the absolute path of a name inside the temporary folder, decoded the same way Qt decodes
  // file names.
  QString File(const char* name) { return QFile::decodeName(folder.Path(QString::fromUtf8(name)).c_str()); }
  // Writing raw bytes lets a test put exactly the text it wants on disk, with no encoding step in
  // between.
  void Write(const char* name, const std::string& bytes) { ASSERT_TRUE(test::WriteBytes(folder.Path(name), bytes)); }

  test::TempFolder folder;
  const QStringList two{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB1")};
};

TEST_F(Planning, SeveralBackupsNeedTheirOwnFiles) {
  const QByteArray plain = File("axis.qnd").toUtf8();
  // Two devices with a name that has no placeholder would both write one file. The refusal points
  // to {n}.
  EXPECT_TRUE(Plan({"backup", plain.constData()}, two).error.contains("{n}"));
  const QByteArray numbered = File("axis{n}.qnd").toUtf8();
  const PlanResult ok = Plan({"backup", numbered.constData()}, two);
  ASSERT_TRUE(ok.error.isEmpty()) << ok.error.toStdString();
  // The second device's plan has {n} replaced by 2.
  EXPECT_EQ(ok.plans[1].file, File("axis2.qnd"));
  // Two devices of the same name in different folders would share a file.
  const QByteArray byName = File("{port}.qnd").toUtf8();
  // Both paths end in ttyS0, so {port} expands to one name for both devices.
  EXPECT_TRUE(
      Plan({"backup", byName.constData()}, {QStringLiteral("/dev/a/ttyS0"), QStringLiteral("/dev/b/ttyS0")})
          .error.contains(QStringLiteral("同一个文件")));
  // Reports too: one PDF and JSON per drive.
  const QByteArray report = File("r.pdf").toUtf8();
  // A report writes per drive, so it follows the same rule as a backup.
  EXPECT_TRUE(Plan({"report", report.constData()}, two).error.contains("{n}"));
  const QByteArray reports = File("r{n}.pdf").toUtf8();
  const PlanResult reported = Plan({"report", reports.constData()}, two);
  ASSERT_TRUE(reported.error.isEmpty()) << reported.error.toStdString();
  EXPECT_EQ(reported.plans[1].file, File("r2.pdf"));
  // One file for every drive is fine when it is only read.
  Write("line.qnd", test::SchemeText(drive::ParameterSet(), {{"编码器分辨率", "4000"}}));
  const QByteArray shared = File("line.qnd").toUtf8();
  // A restore only reads its file, so both devices may share it. The file is a valid scheme with
  // an encoder resolution of 4000.
  EXPECT_TRUE(Plan({"restore", shared.constData()}, two).error.isEmpty());
}

TEST_F(Planning, FilesThatCannotBeUsedAreRefusedBeforeAnythingIsSent) {
  const QByteArray missing = File("missing.qnd").toUtf8();
  // A file that does not exist is refused at planning, for a restore and for a verify alike.
  EXPECT_TRUE(Plan({"restore", missing.constData()}, {two[0]}).error.contains("无法读取"));
  EXPECT_TRUE(Plan({"verify", missing.constData()}, {two[0]}).error.contains("无法读取"));

  Write("notes.txt", "remember the milk\r\n");
  const QByteArray notes = File("notes.txt").toUtf8();
  // A file without the scheme layout is refused instead of being read as an empty scheme.
  EXPECT_TRUE(Plan({"restore", notes.constData()}, {two[0]}).error.contains("不是参数方案文件"));
  // A backup would turn it into a scheme: refused, and left as it was.
  EXPECT_TRUE(Plan({"backup", notes.constData()}, {two[0]}).error.contains("不是参数方案文件"));
  // The bytes are unchanged, which shows the refused backup never wrote to the file.
  EXPECT_EQ(test::ReadBytes(folder.Path("notes.txt")), "remember the milk\r\n");

  Write("enc.qnd", test::SchemeText(drive::ParameterSet(), {{"编码器分辨率", "6"}}));
  const QByteArray enc = File("enc.qnd").toUtf8();
  // An encoder resolution of 6 is refused because it is not a multiple of four; 4000 passes.
  EXPECT_TRUE(Plan({"restore", enc.constData()}, {two[0]}).error.contains("编码器分辨率必须为四的倍数"));

  Write("limit.qnd", test::SchemeText(drive::ParameterSet(), {{"编码器分辨率", "4000"}, {"位置上限", "-5"}}));
  const QByteArray limit = File("limit.qnd").toUtf8();
  // A negative position limit is refused, and the message names the key.
  EXPECT_TRUE(Plan({"restore", limit.constData()}, {two[0]}).error.contains("位置上限"));

  // Without a baud in the file a baud change would carry no rate.
  Write("nobaud.qnd", test::SchemeText(drive::ParameterSet(), {{"波特率", std::nullopt}, {"CAN波特率", std::nullopt}}));
  const QByteArray nobaud = File("nobaud.qnd").toUtf8();
  // With both baud keys missing, a plain restore is still accepted.
  EXPECT_TRUE(Plan({"restore", nobaud.constData()}, {two[0]}).error.isEmpty());
  // Only --change-baud turns the missing baud keys into a refusal.
  EXPECT_FALSE(Plan({"restore", nobaud.constData(), "--change-baud"}, {two[0]}).error.isEmpty());

  // A blank second text fails CommandText, so the whole send is refused even though "gsp" is
  // valid.
  EXPECT_FALSE(Plan({"send", "gsp", "   "}, {two[0]}).error.isEmpty());
}

// Hand-edited scheme files, mutated at random from a whole file and from
// the values of the scheme fuzz target's corpus: garbage, signs, huge
// numbers, exponents, fractions, choices that name nothing, keys left
// out. Each is refused before anything is sent, or its write carries
// exactly the numbers its text says. ZEMBRA_SEED repeats a run.
TEST_F(Planning, AMutatedSchemeIsRefusedOrWrittenExactlyAsItsTextSays) {
  // ZEMBRA_SEED fixes the seed. Without it, every run draws a fresh one.
  const unsigned seed = qEnvironmentVariableIsSet("ZEMBRA_SEED") ? qEnvironmentVariableIntValue("ZEMBRA_SEED")
                                                                 : std::random_device{}();
  // The seed is attached to any failure, so that run can be repeated.
  SCOPED_TRACE(::testing::Message() << "ZEMBRA_SEED=" << seed);
  std::mt19937 rng(seed);
  // Returns a number from 0 to n−1; each random choice below goes through it.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };

  // Hand-picked values covering the cases named above, alongside a few values that should be
  // accepted.
  std::vector<std::string> values = {
      "abc", "", "12x", "0x10", "--5", "1 2", "ERR", "+15", "-3000", "99999999999999999999", "2147483648",
      "-2147483649", "2147483647", "1e3", "1.5e+003", "1e400", "-1e-3", "1.500000e+003", "9.999999e+009", "1.5",
      "0.0", ".5", "7", "4", "1024", "-1", "2", "1285", "259", " 15 ", "\t7", "16777217", "0", "1", "5"};
  // The corpus' values, whatever their keys there.
  for (const QString& name : QDir(QStringLiteral(ZEMBRA_SOURCE_DIR "/tests/fuzz/corpus/scheme_load")).entryList(QDir::Files)) {
    // Each file in the corpus folder adds its values to the list.
    QFile file(QStringLiteral(ZEMBRA_SOURCE_DIR "/tests/fuzz/corpus/scheme_load/") + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only lines with "=" after at least one character are used; the trimmed text after the "="
    // becomes a value.
    for (const QByteArray& line : file.readAll().split('\n'))
      if (const qsizetype eq = line.indexOf('='); eq > 0) values.push_back(line.mid(eq + 1).trimmed().toStdString());
  }
  // The base holds valid settings, such as an encoder resolution of 4000, so that a refusal comes
  // only from the mutated keys.
  drive::ParameterSet base;
  base.Set(drive::Field::MaxSpeed, 3000);
  base.Set(drive::Field::PeakCurrent, 1500.5);
  base.Set(drive::Field::ContinuousCurrent, 800);
  base.Set(drive::Field::EncoderResolution, 4000);
  base.Set(drive::Field::SerialBaud, 1);
  base.Set(drive::Field::CanBaud, 4);
  // Mutations pick from every key a scheme file can hold.
  const auto keys = drive::ParameterTable::SchemeKeys();

  int accepted = 0, refused = 0;
  // The loop stops at the first failure so that one fault does not flood the output.
  for (int run = 0; run < 400 && !HasFailure(); ++run) {
    std::map<std::string, std::optional<std::string>> changes;
    // Each file changes one to three keys. If the same key is drawn twice, the last draw wins.
    const std::size_t count = 1 + pick(3);
    for (std::size_t c = 0; c < count; ++c) {
      const std::string key(keys[pick(keys.size())].key);
      // One draw in ten removes the key from the file instead of giving it a value.
      if (pick(10) == 0) {
        changes[key] = std::nullopt;
      } else {
        changes[key] = values[pick(values.size())];
      }
    }
    Write("mutated.qnd", test::SchemeText(base, changes));
    const QByteArray file = File("mutated.qnd").toUtf8();
    // One run in four also asks for --change-baud, which makes the baud keys matter.
    const bool changeBaud = pick(4) == 0;
    const PlanResult plan = changeBaud ? Plan({"restore", file.constData(), "--change-baud"}, {two[0]})
                                       : Plan({"restore", file.constData()}, {two[0]});
    if (!plan.error.isEmpty()) {
      ++refused;
      // A refused plan must carry no plans, so nothing could be sent.
      EXPECT_TRUE(plan.plans.empty());
      continue;
    }
    ++accepted;
    // The accepted file is read back and given to the oracle, which works out the writes its text
    // implies.
    CIniStore store(folder.Path("mutated.qnd"));
    ASSERT_TRUE(store.LoadExisting());
    const std::optional<std::vector<std::string>> expected = test::ExpectedWrite(test::SchemeTexts(store));
    // An accepted file must have an exact expected write; if the oracle finds none, the planner
    // accepted too much.
    ASSERT_TRUE(expected.has_value()) << "accepted a file whose text is no exact write: " << test::ReadBytes(folder.Path("mutated.qnd"));
    std::vector<std::string> planned;
    // Baud commands are skipped, and each command's text is cut at its '\r'. The rest must equal
    // the oracle's list in order.
    for (const drive::DriveCommand& command : plan.plans[0].restore.commands)
      if (command.field != drive::Field::SerialBaud && command.field != drive::Field::CanBaud)
        planned.push_back(command.text.substr(0, command.text.find('\r')));
    EXPECT_EQ(planned, *expected) << test::ReadBytes(folder.Path("mutated.qnd"));
  }
  // Both outcomes were met (a run gives about 100 and 300).
  EXPECT_GT(accepted, 10);
  EXPECT_GT(refused, 50);
}

TEST_F(Planning, TheHandEditedFilesOfTheStoryAreRefusedWithKeyValueAndReason) {
  drive::ParameterSet base;
  base.Set(drive::Field::MaxSpeed, 3000);
  const struct {
    const char* key;
    const char* value;
    const char* reason;
  } cases[] = {
      {"最高速度", "abc", "不是整数"},
      {"最高速度", "-3000", "超出范围：不小于 0"},
      {"最高速度", "99999999999999999999", "超出整数范围"},
      {"最大峰值电流", "9.999999e+009", "超出范围"},
      {"运行模式", "7", "信号来源"},
  };
  for (const auto& c : cases) {
    // The base sets the maximum speed, so each case changes a key with one bad value.
    Write("story.qnd", test::SchemeText(base, {{c.key, std::string(c.value)}}));
    const QByteArray file = File("story.qnd").toUtf8();
    const PlanResult plan = Plan({"restore", file.constData()}, {two[0]});
    EXPECT_TRUE(plan.plans.empty());
    // The message quotes the key and value as key=value inside Chinese quotation marks, followed
    // by the reason.
    EXPECT_TRUE(plan.error.contains(QStringLiteral("“%1=%2”").arg(QString::fromUtf8(c.key), QString::fromUtf8(c.value))))
        << plan.error.toStdString();
    EXPECT_TRUE(plan.error.contains(QString::fromUtf8(c.reason))) << plan.error.toStdString();
  }
  // A key the write sends is never written as a 0 nobody gave.
  Write("story.qnd", test::SchemeText(base, {{"最高速度", std::nullopt}}));
  const QByteArray file = File("story.qnd").toUtf8();
  // A missing key that the restore would send is refused, instead of being filled in with 0.
  const QString missing = Plan({"restore", file.constData()}, {two[0]}).error;
  EXPECT_TRUE(missing.contains(QStringLiteral("文件中没有这个参数"))) << missing.toStdString();
}

TEST_F(Planning, ABackupStartsFromTheExistingFileOrAFreshPage) {
  const QByteArray fresh = File("new.qnd").toUtf8();
  // A file that does not exist yet is not an error for a backup.
  PlanResult plan = Plan({"backup", fresh.constData()}, {two[0]});
  ASSERT_TRUE(plan.error.isEmpty());
  // Without a file, the backup starts from the same fresh page that Plan() uses.
  EXPECT_EQ(plan.plans[0].start, drive::PageStart::WithLists(9600, 500));
  EXPECT_FALSE(test::Exists(folder.Path("new.qnd")));  // nothing is created before the read

  // A hand-made GBK file with CRLF line ends and an [option] section; its values seed the backup's
  // start.
  Write("old.qnd", "[option]\r\n" + Gbk("最高频率=77\r\n最高速度=1") + "\r\n");
  const QByteArray old = File("old.qnd").toUtf8();
  plan = Plan({"backup", old.constData()}, {two[0]});
  ASSERT_TRUE(plan.error.isEmpty());
  // Both values come from the existing file, including the file-only maximum frequency.
  EXPECT_EQ(plan.plans[0].start.Int(Field::MaxFrequency), 77);
  EXPECT_EQ(plan.plans[0].start.Int(Field::MaxSpeed), 1);
}

// A readout as if the drive had answered these replies.
ParameterReadout ReadOut(const drive::ParameterSet& start, const std::map<std::string_view, std::string>& replies) {
  // The readout starts from the given page, so any field with no reply keeps its start value.
  ParameterReadout readout(start);
  const auto steps = drive::ParameterTable::ReadSteps();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    drive::ReadStepResult r;
    // The step's place in the read order becomes its index; JsonValue() is later asked by that
    // index.
    r.step = &steps[i];
    r.index = static_cast<int>(i);
    auto found = replies.find(steps[i].mnemonic);
    // A step with no reply in the map counts as timed out, not as an empty answer.
    if (found == replies.end()) {
      r.outcome = drive::ReadStepResult::Outcome::TimedOut;
    } else {
      r.outcome = drive::ReadStepResult::Outcome::Answered;
      r.reply = found->second;
      // The reply is decoded just as a real answer from the drive would be.
      r.decoded = drive::DecodeReply(steps[i], r.reply);
    }
    // Steps are applied in table order, one result each.
    readout.Apply(r);
  }
  return readout;
}

TEST(SchemeComparison, DifferencesAreInTheFilesFormAndUnreadFieldsAreNamed) {
  drive::ParameterSet file = drive::PageStart::WithLists(9600, 500);
  file.Set(Field::MaxSpeed, 3000);
  file.Set(Field::PeakCurrent, 1500);
  file.Set(Field::RunMode, 1);
  file.Set(Field::MaxFrequency, 99);  // only in files: never compared
  // GSP differs from the file, GPC matches, and GSI gives a run mode. The rest time out.
  const ParameterReadout drive = ReadOut(
      file, {{"GSP", "2800"}, {"GPC", "1500"}, {"GSI", "13000100"}, {"GRBD", "4800"}, {"GCBD", "500000"}});
  const std::vector<SchemeDifference> differences = SchemeComparison::Compare(file, drive);
  // Only differing fields are listed, each as name, file value and drive value, in the file's
  // form. The run mode of 1 appears as 256.
  EXPECT_EQ(differences, (std::vector<SchemeDifference>{{"运行模式", "256", "259"}, {"最高速度", "3000", "2800"}}));
  const std::vector<std::string> unverified = SchemeComparison::Unverified(drive);
  // Timed out, and a rate the page's list cannot show.
  EXPECT_NE(std::find(unverified.begin(), unverified.end(), "交轴电感"), unverified.end());
  EXPECT_NE(std::find(unverified.begin(), unverified.end(), "波特率"), unverified.end());
  // The CAN rate was answered and can be shown, so it counts as checked.
  EXPECT_EQ(std::find(unverified.begin(), unverified.end(), "CAN波特率"), unverified.end());
  // The file-only maximum frequency has no read step, so it is neither compared nor listed as
  // unverified.
  EXPECT_EQ(std::find(unverified.begin(), unverified.end(), "最高频率"), unverified.end());
}

TEST(ParameterReadout, ShowsFieldsAsThePageDoes) {
  // The replies cover a combined mode word, ERR answers, zero and one flags, a CAN rate in bit/s
  // and a node type. Everything else times out.
  const ParameterReadout r = ReadOut(drive::PageStart::WithLists(9600, 500),
                                     {{"GSI", "15000100"}, {"GSP", "ERR"}, {"GOV", "ERR"}, {"GLR", "0"},
                                      {"GPE", "1"}, {"GCBD", "250000"}, {"GNOT", "1"}});
  // Both the run mode and the signal source are read from the one GSI reply.
  EXPECT_EQ(r.ShownText(Field::RunMode), "位置模式");
  EXPECT_EQ(r.ShownText(Field::SignalSource), "单端模拟电压");
  EXPECT_EQ(r.ShownText(Field::MaxSpeed), "0");    // a number field shows ERR as 0
  EXPECT_EQ(r.ShownText(Field::HomingSpeed), "ERR");  // a raw field shows the reply
  EXPECT_EQ(r.ShownText(Field::Direction), "反转");
  EXPECT_EQ(r.ShownText(Field::SoftLimitEnable), "是");
  // 250000 bit/s is shown as 250, in the page's kbit/s form.
  EXPECT_EQ(r.ShownText(Field::CanBaud), "250");
  EXPECT_EQ(r.ShownText(Field::NodeType), "硬件节点");
  // Only mnemonics answered with ERR are listed, in step order; timed-out steps are not.
  EXPECT_EQ(r.AnsweredErr(), (std::vector<std::string_view>{"GSP", "GOV"}));
  const auto steps = drive::ParameterTable::ReadSteps();
  EXPECT_EQ(r.JsonValue(0).toInt(), 256 + 5);       // GSI as the scheme's mode value
  EXPECT_EQ(r.JsonValue(38).toInt(), 250);          // GCBD in kbit/s
  EXPECT_TRUE(r.JsonValue(1).isNull());             // GMP timed out
  // This pins index 38 to GCBD, so the earlier JsonValue(38) check really tests the CAN rate.
  EXPECT_EQ(steps[38].mnemonic, "GCBD");
}

}  // namespace
}  // namespace zembra::cli
