// zembra-cli's runs in-process against virtual drives over ptys: read and
// its JSON, backups byte for byte (fresh and over a file that holds more),
// the write the page would send (with the baud change and the EEPROM),
// verify, refusals that send nothing, several drives at once with one
// silent, drives that go quiet or vanish mid-write, SIGINT, the round trip
// backup -> restore -> verify, files from an editor in UTF-8, and progress
// only where asked.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <sstream>

#include "cli/CliRun.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"
#include "sim/VirtualDrive.h"
#include "tests/common/TempFolder.h"
#include "tests/support/EditorCopy.h"
#include "tests/support/EventLoopWait.h"

namespace zembra::cli {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using sim::DriveParameter;
using test::WaitUntil;

std::string Gbk(const char* utf8) { return ToGbk(QString::fromUtf8(utf8)); }

// Lines joined with CR LF, in GBK, the way the program's files are.
std::string SchemeFile(std::initializer_list<const char*> lines) {
  // Every line, the last included, is converted to GBK and followed by CR LF, so {"[option]",
  // "最高速度=1"} yields "[option]\r\n" plus the GBK bytes of the second line plus "\r\n". A file the
  // program writes ends with one more blank CR LF, which the backup expectation appends by hand.
  std::string bytes;
  for (const char* line : lines) bytes += Gbk(line) + "\r\n";
  return bytes;
}

// Everything one in-process run leaves behind: its exit status, all it wrote to stdout and stderr,
// and the wall time from construction until it finished.
struct RunResult {
  ExitStatus status = ExitStatus::Success;
  std::string out;
  std::string err;
  Clock::duration took{};
  // Parses stdout as a JSON document. Text-mode output or anything that is not a JSON object gives
  // an empty QJsonObject, so lookups on it return undefined values rather than failing.
  QJsonObject Json() const { return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object(); }
  // Entry i of the "ports" array in the order the ports were given. An index past the end gives an
  // empty object, whose fields then read as null, 0 or an empty string.
  QJsonObject Port(int i) const { return Json()[QStringLiteral("ports")].toArray()[i].toObject(); }
};

// Each test owns a settings folder for Profile, a working folder for scheme and report files, and
// the virtual drives it started. The drives' order in the vector is the order of the --port
// arguments, and so the order of JSON ports.
class CliRuns : public ::testing::Test {
 protected:
  // Points Profile at the test's own settings folder before any CliRun is built, so each run sees
  // the same empty settings.
  void SetUp() override { Profile::UseFolderForTests(settings.Folder()); }
  void TearDown() override {
    // Only drives still held are stopped here. Drives a test erased or popped were already
    // destroyed with their unique_ptr.
    for (auto& d : drives) d->Stop();
  }

  // Starts a pty-backed drive and appends it, so it becomes the next --port. A start failure is
  // reported through EXPECT, but the drive is still returned and kept.
  sim::VirtualDrive& AddDrive() {
    drives.push_back(std::make_unique<sim::VirtualDrive>());
    std::string error;
    EXPECT_TRUE(drives.back()->Start(&error)) << error;
    return *drives.back();
  }
  // "--port" for each drive, then the arguments.
  QStringList Args(std::initializer_list<QString> args) const {
    QStringList list{QStringLiteral("zembra-cli")};
    // One --port per held drive, in vector order. A test that erases or pops drives therefore
    // changes which ports every later run addresses. Port k is also where the placeholder {n}
    // becomes k+1, for example axis1.qnd for port 0.
    for (const auto& d : drives) list << QStringLiteral("--port") << QString::fromStdString(d->SlavePath());
    for (const QString& a : args) list << a;
    return list;
  }
  // Runs the CLI to completion on the test thread. `during` is called right after Start while the
  // run is still working, so it can interfere mid-run: silence a drive, close its port or
  // interrupt. The progress flag goes into the run's output settings and defaults to off.
  RunResult Run(const QStringList& args, const std::function<void(CliRun&)>& during = {}, bool progress = false) {
    std::ostringstream out, err;
    RunResult result;
    const auto start = Clock::now();
    {
      CliRun run(CliOptions::Parse(args), {out, err, progress, 80});
      run.Start();
      if (during) during(run);
      // A run still unfinished after 30 s fails this expectation, but its status is taken anyway.
      EXPECT_TRUE(WaitUntil([&] { return run.Finished(); }, 30s));
      result.status = run.Status();
    }
    result.took = Clock::now() - start;
    result.out = out.str();
    result.err = err.str();
    return result;
  }
  // Gives the path as the QString the CLI would receive on its command line, decoded with the
  // platform's file-name encoding.
  QString File(const char* name) const { return QFile::decodeName(folder.Path(QString::fromUtf8(name)).c_str()); }
  std::string Bytes(const char* name) const { return test::ReadBytes(folder.Path(QString::fromUtf8(name))); }
  void Write(const char* name, const std::string& bytes) {
    ASSERT_TRUE(test::WriteBytes(folder.Path(QString::fromUtf8(name)), bytes));
  }
  // The commands a drive received after its identification.
  static std::vector<std::string> AfterIdentification(const sim::VirtualDrive& d) {
    std::vector<std::string> all = d.ReceivedCommands();
    EXPECT_GE(all.size(), 2u);
    if (all.size() < 2) return {};
    EXPECT_EQ(all[0], "GVER");
    EXPECT_EQ(all[1], "GDTY");
    return {all.begin() + 2, all.end()};
  }

  test::TempFolder settings;
  test::TempFolder folder;
  std::vector<std::unique_ptr<sim::VirtualDrive>> drives;
};

// A known file and the 36 commands the page's "设 置" makes of it.
const std::string kKnownScheme = SchemeFile({
    "[option]", "运行模式=259", "位置比例常数=21", "位置积分常数=2", "位置微分常数=11", "速度前馈常数=3",
    "比例常数=201", "积分常数=22", "微分常数=4", "电流比例常数=101", "电流积分常数=12", "电流微分常数=5",
    "最高速度=2500", "最大峰值电流=1.500000e+004", "最大连续电流=7.5009e+003", "死区电压=2.500000e+001",
    "运转方向=1", "最低速度=12", "加速度=150", "位置下限=-100000", "位置上限=200000", "位限开关=1",
    "硬位限开关=0", "位置误差范围=15", "最大位置跟踪误差=900", "保护延迟时间=400", "反馈方式=0",
    "编码器分辨率=8000", "测速机分辨率=0", "步宽=2", "最高频率=0", "节点类型=1", "软节点=3", "是否IxR补偿=0",
    "IxR补偿系数=0", "自动寻零=1", "寻零范围=5000", "寻零速度=-50", "机械偏差=-7", "波特率=19200",
    "CAN波特率=250", "交轴电感=130", "直轴电感=115", "IIT时间=1800"});
// The known scheme's 43 keys produce 36 commands. Values are truncated to integers, for example
// 最大连续电流=7.5009e+003 goes out as SCC7500 and 死区电压=2.500000e+001 as SMAV25. The order is not the
// file's order. 波特率 and CAN波特率 are absent here because they are sent only with --change-baud.
const std::vector<std::string> kKnownWrite = {
    "SMOD259", "MP21",   "MI2",      "MD11",      "MK3",   "P201",  "I22",   "D4",      "AP101",
    "AI12",    "AD5",    "SSP2500",  "SPC15000",  "SCC7500", "SLQ130", "SLD115", "SMAV25", "SL",
    "SMV12",   "A150",   "SPL-100000", "SPH200000", "SPE1", "SPHE0", "SME15", "SER900", "SPT400",
    "SIIT1800", "ENC8000", "STW2",    "SNOT1",     "SADR3", "SPOF1", "SOV-50", "SOP5000", "SORG-7"};

TEST_F(CliRuns, ReadListsEveryParameterAsThePageShowsItAndTheStepsThatTimedOut) {
  // GLQ gets no answer and GOV is answered with ERR. The run must still list every other parameter
  // and report each failed step.
  sim::VirtualDrive& d = AddDrive();
  d.WithModel([](sim::DriveModel& m) {
    m.SetParameter(DriveParameter::MaxSpeed, 3200);
    m.SetMode(sim::DriveMode::Position, sim::SignalSource::StepPulse);
  });
  d.SetSilentFor("GLQ", true);
  d.SetErrorFor("GOV", true);

  RunResult text = Run(Args({"read"}));
  // One unanswered read is enough to turn the run's status from Success into NotConfirmed.
  EXPECT_EQ(text.status, ExitStatus::NotConfirmed);  // a read went unanswered
  // Text lines are name, command and value separated by tabs. The silent GLQ shows a timeout
  // marker, the errored GOV shows ERR, and a closing line names the commands that timed out.
  for (const char* line : {"型号\tGDTY\tZD-7720\n", "版本\tGVER\t2.15\n", "运行模式\tGSI\t位置模式\n",
                           "信号来源\tGSI\t步进脉冲\n", "最高速度\tGSP\t3200\n", "交轴电感\tGLQ\t（超时）\n",
                           "寻零速度\tGOV\tERR\n", "运转方向\tGLR\t正转\n", "CAN波特率\tGCBD\t500\n", "超时：GLQ\n"})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  EXPECT_NE(text.err.find("GLQ"), std::string::npos);

  RunResult json = Run(Args({"--json", "read"}));
  const QJsonObject port = json.Port(0);
  // JSON status numbers mirror ExitStatus as these tests use them: 0 for Success, 1 for
  // NotConfirmed, 2 for Usage and 3 for NoDrive.
  EXPECT_EQ(json.Json()["status"].toInt(), 1);
  EXPECT_EQ(port["model"].toString(), "ZD-7720");
  EXPECT_EQ(port["version"].toString(), "2.15");
  const QJsonObject parameters = port["parameters"].toObject();
  // The parameters map counts 38 entries and has no key for the timed-out GLQ. toInt would give 0
  // for GOV whether it is stored as 0 or absent.
  EXPECT_EQ(parameters.size(), 38);
  EXPECT_EQ(parameters["GSP"].toInt(), 3200);
  // GSI 259 is the same number the backup writes as 运行模式 for position mode with step-pulse input.
  EXPECT_EQ(parameters["GSI"].toInt(), 259);
  EXPECT_EQ(parameters["GOV"].toInt(), 0);
  EXPECT_EQ(parameters["GRBD"].toInt(), 9600);
  EXPECT_FALSE(parameters.contains("GLQ"));
  EXPECT_EQ(port["timedOut"].toArray(), QJsonArray{"GLQ"});
  EXPECT_EQ(port["answeredErr"].toArray(), QJsonArray{"GOV"});
}

TEST_F(CliRuns, BackupOfAKnownDriveIsTheSchemeFileByteForByte) {
  // Only a few model values are changed; every other line of the expected file is the simulator's
  // default. Traced conversions: ContinuousCurrent 1500 becomes "1.500000e+003", CanBaud 250000 is
  // written as 250, NodeAddress 7 becomes 软节点=7, and Direction 0 appears as 运转方向=1.
  sim::VirtualDrive& d = AddDrive();
  d.WithModel([](sim::DriveModel& m) {
    m.SetMode(sim::DriveMode::Position, sim::SignalSource::StepPulse);
    m.SetParameter(DriveParameter::MaxSpeed, 3200);
    m.SetParameter(DriveParameter::PeakCurrent, 15000);
    m.SetParameter(DriveParameter::ContinuousCurrent, 1500);
    m.SetParameter(DriveParameter::Direction, 0);
    m.SetParameter(DriveParameter::HardLimitSwitch, 1);
    m.SetParameter(DriveParameter::NodeAddress, 7);
    m.SetParameter(DriveParameter::MechanicalOffset, -15);
    m.SetParameter(DriveParameter::SerialBaud, 19200);
    m.SetParameter(DriveParameter::CanBaud, 250000);
  });
  const RunResult r = Run(Args({"backup", File("drive.qnd")}));
  EXPECT_EQ(r.status, ExitStatus::Success) << r.err;
  EXPECT_NE(r.out.find("方案保存成功"), std::string::npos);
  const std::string expected =
      SchemeFile({"[option]", "运行模式=259", "位置比例常数=20", "位置积分常数=0", "位置微分常数=10",
                  "速度前馈常数=0", "比例常数=200", "积分常数=20", "微分常数=0", "电流比例常数=100",
                  "电流积分常数=10", "电流微分常数=0", "最高速度=3200", "最大峰值电流=1.500000e+004",
                  "最大连续电流=1.500000e+003", "死区电压=2.000000e+001", "运转方向=1", "最低速度=10",
                  "加速度=100", "位置下限=-2100000000", "位置上限=2100000000", "位限开关=0", "硬位限开关=1",
                  "位置误差范围=10", "最大位置跟踪误差=1000", "保护延迟时间=500", "反馈方式=0",
                  "编码器分辨率=10000", "测速机分辨率=0", "步宽=1", "最高频率=0", "节点类型=0", "软节点=7",
                  "是否IxR补偿=0", "IxR补偿系数=0", "自动寻零=0", "寻零范围=10000", "寻零速度=100",
                  "机械偏差=-15", "波特率=19200", "CAN波特率=250", "交轴电感=120", "直轴电感=110",
                  "IIT时间=2000"}) +
      "\r\n";
  // Compared byte for byte, including GBK encoding, CR LF line endings, key order, exponent
  // formatting and the trailing blank line.
  EXPECT_EQ(Bytes("drive.qnd"), expected);
}

TEST_F(CliRuns, BackupOverAFileKeepsItsOtherSectionsKeysAndSchemeOnlyValues) {
  AddDrive().WithModel([](sim::DriveModel& m) { m.SetParameter(DriveParameter::MaxSpeed, 3200); });
  // The existing file has a foreign [notes] section before [option], an unknown key "extra", a
  // value the drive does not hold (最高频率=77) and a [tail] section after.
  Write("line.qnd", "[notes]\r\nauthor=lin\r\n\r\n[option]\r\n" + Gbk("最高速度=1\r\n最高频率=77") +
                        "\r\nextra=kept\r\n\r\n[tail]\r\nx=1\r\n\r\n");
  const RunResult r = Run(Args({"backup", File("line.qnd")}));
  ASSERT_EQ(r.status, ExitStatus::Success) << r.err;
  const std::string after = Bytes("line.qnd");
  // rfind(prefix, 0) == 0 is a starts-with test. 最高速度 is updated in place, 最高频率=77 and extra=kept
  // survive, and the missing keys are appended inside [option] after the existing ones, beginning
  // with 运行模式=0.
  EXPECT_EQ(after.rfind("[notes]\r\nauthor=lin\r\n\r\n[option]\r\n" + Gbk("最高速度=3200\r\n最高频率=77") +
                            "\r\nextra=kept\r\n" + Gbk("运行模式=0") + "\r\n",
                        0),
            0u)
      << after;
  EXPECT_NE(after.find("[tail]\r\nx=1\r\n"), std::string::npos);
  // An appended key carries the drive's value; 软节点 shows the simulator's default node address 1.
  EXPECT_NE(after.find(Gbk("软节点=1\r\n")), std::string::npos);
}

TEST_F(CliRuns, RestoreSendsThePagesWriteThenTheBaudCommandsThenEsa) {
  sim::VirtualDrive& d = AddDrive();
  Write("known.qnd", kKnownScheme);
  RunResult r = Run(Args({"restore", File("known.qnd")}));
  EXPECT_EQ(r.status, ExitStatus::Success) << r.err;
  // A plain restore sends exactly the 36 commands and nothing after them.
  EXPECT_EQ(AfterIdentification(d), kKnownWrite);
  EXPECT_NE(r.out.find("已发送 36/36 条命令"), std::string::npos);

  sim::VirtualDrive& e = AddDrive();
  // Only e is held now, so Args gives a single --port. The reference d is not used after this
  // line.
  drives.erase(drives.begin());  // e alone
  r = Run(Args({"restore", File("known.qnd"), "--change-baud", "--eeprom"}));
  EXPECT_EQ(r.status, ExitStatus::Success) << r.err;
  std::vector<std::string> expected = kKnownWrite;
  // With both options the two baud commands follow the write, CAN 250 going out as SCBD250000, and
  // ESA comes last.
  expected.insert(expected.end(), {"BAUD19200", "SCBD250000", "ESA"});
  EXPECT_EQ(AfterIdentification(e), expected);
  EXPECT_NE(r.out.find("RS232和CAN的波特率都已经更改"), std::string::npos);
  EXPECT_NE(r.out.find("参数已保存至EEPROM"), std::string::npos);
  // The EEPROM image holds the file's 2500, so ESA stored the values just written.
  EXPECT_EQ(e.WithModel([](sim::DriveModel& m) { return m.EepromImage().Get(DriveParameter::MaxSpeed); }), 2500);
}

TEST_F(CliRuns, RestoreWithRejectedCommandsIsNotConfirmedAndSkipsTheEeprom) {
  sim::VirtualDrive& d = AddDrive();
  // Only the maximum-speed command is answered with an error.
  d.SetErrorFor("SSP", true);
  Write("known.qnd", kKnownScheme);
  const RunResult r = Run(Args({"--json", "restore", File("known.qnd"), "--eeprom"}));
  EXPECT_EQ(r.status, ExitStatus::NotConfirmed);
  EXPECT_EQ(r.Port(0)["answeredErr"].toArray(), QJsonArray{"SSP"});
  EXPECT_TRUE(r.Port(0)["eeprom"].isNull());
  // A rejected command does not stop the write, but it does stop the EEPROM store: eeprom stays
  // null and ESA is never sent.
  EXPECT_EQ(AfterIdentification(d), kKnownWrite);  // the whole write, but no "ESA"
}

TEST_F(CliRuns, ADriveSlowerThanThePausesStillConfirmsEveryCommand) {
  sim::VirtualDrive& d = AddDrive();
  // With a 150 ms delay, answers arrive after later commands have already gone out. The run must
  // still match each answer to its command and count none as unconfirmed.
  d.SetReplyDelay(150ms);  // each answer comes after the next command left
  Write("known.qnd", kKnownScheme);
  const RunResult r = Run(Args({"--json", "restore", File("known.qnd")}));
  EXPECT_EQ(r.status, ExitStatus::Success) << r.out;
  EXPECT_EQ(r.Port(0)["unconfirmed"].toInt(), 0);
  EXPECT_EQ(AfterIdentification(d), kKnownWrite);
}

TEST_F(CliRuns, VerifyAgreesOrListsEachDifference) {
  sim::VirtualDrive& d = AddDrive();
  // The first backup gives a file holding the drive's defaults, so the first verify must agree.
  RunResult first = Run(Args({"backup", File("drive.qnd")}));
  ASSERT_EQ(first.status, ExitStatus::Success) << first.out << first.err;
  RunResult same = Run(Args({"verify", File("drive.qnd")}));
  EXPECT_EQ(same.status, ExitStatus::Success) << same.out << same.err;
  EXPECT_NE(same.out.find("一致"), std::string::npos);

  d.WithModel([](sim::DriveModel& m) {
    m.SetParameter(DriveParameter::MaxSpeed, 2800);
    m.SetParameter(DriveParameter::ContinuousCurrent, 5000);
  });
  RunResult differ = Run(Args({"verify", File("drive.qnd")}));
  EXPECT_EQ(differ.status, ExitStatus::NotConfirmed);
  // Difference lines are name, file value and drive value, the currents in the file's exponent
  // form. 3000 and 6.000000e+003 are the defaults the backup captured.
  EXPECT_NE(differ.out.find("最高速度\t3000\t2800\n"), std::string::npos) << differ.out;
  EXPECT_NE(differ.out.find("最大连续电流\t6.000000e+003\t5.000000e+003\n"), std::string::npos) << differ.out;
  RunResult json = Run(Args({"--json", "verify", File("drive.qnd")}));
  // Only MaxSpeed and ContinuousCurrent differ, so exactly two differences.
  EXPECT_EQ(json.Port(0)["differences"].toArray().size(), 2);
  // verify only reads
  for (const std::string& c : d.ReceivedCommands()) EXPECT_EQ(c[0], 'G') << c;
}

TEST_F(CliRuns, AFileThatFailsValidationSendsNothing) {
  sim::VirtualDrive& d = AddDrive();
  std::string bad = kKnownScheme;
  // An encoder resolution of 6 breaks a rule the validation checks, according to the message
  // expected below.
  bad.replace(bad.find(Gbk("编码器分辨率=8000")), Gbk("编码器分辨率=8000").size(), Gbk("编码器分辨率=6"));
  Write("bad.qnd", bad);
  const RunResult r = Run(Args({"restore", File("bad.qnd")}));
  EXPECT_EQ(r.status, ExitStatus::Usage);
  EXPECT_NE(r.err.find("编码器分辨率必须为四的倍数"), std::string::npos);
  // Zero commands, not even GVER: the file is rejected before any port is addressed.
  EXPECT_EQ(d.CommandCount(), 0u);
}

TEST_F(CliRuns, HandEditedFilesAreRefusedWithNothingOnTheWire) {
  sim::VirtualDrive& d = AddDrive();
  // Each edit must be refused on its own: a non-number, a negative speed, a number too large for
  // any integer, an exponent value beyond range, run mode 7, and a missing line.
  for (const auto& [from, to] : std::vector<std::pair<const char*, const char*>>{
           {"最高速度=2500", "最高速度=abc"},
           {"最高速度=2500", "最高速度=-3000"},
           {"最高速度=2500", "最高速度=99999999999999999999"},
           {"最大峰值电流=1.500000e+004", "最大峰值电流=9.999999e+009"},
           {"运行模式=259", "运行模式=7"},
           {"最高速度=2500\r\n", ""}}) {
    std::string file = kKnownScheme;
    file.replace(file.find(Gbk(from)), Gbk(from).size(), Gbk(to));
    Write("edited.qnd", file);
    const RunResult r = Run(Args({"restore", File("edited.qnd")}));
    EXPECT_EQ(r.status, ExitStatus::Usage) << to;
    // The error must name the edited key, which is the text of the replacement up to its '='.
    EXPECT_NE(r.err.find(std::string(to).substr(0, std::string(to).find('='))), std::string::npos) << r.err;
  }
  // Checked once after all six runs, since the count only grows.
  EXPECT_EQ(d.CommandCount(), 0u);
  // A backup that could not be saved is refused before the drive is asked.
  EXPECT_EQ(Run(Args({"backup", QStringLiteral("/nonexistent/folder/axis.qnd")})).status, ExitStatus::Usage);
  EXPECT_EQ(d.CommandCount(), 0u);
}

// Modes 5 and 7 would load as speed mode and go out as "SMOD0".
TEST_F(CliRuns, RestoreOfARunModeBeyondTheFourSendsNothing) {
  sim::VirtualDrive& d = AddDrive();
  // 1280 and 1792 are 5×256 and 7×256, the words that the comment above calls modes 5 and 7.
  for (const char* word : {"运行模式=1280", "运行模式=1792"}) {
    std::string file = kKnownScheme;
    file.replace(file.find(Gbk("运行模式=259")), Gbk("运行模式=259").size(), Gbk(word));
    Write("mode.qnd", file);
    const RunResult r = Run(Args({"restore", File("mode.qnd")}));
    EXPECT_EQ(r.status, ExitStatus::Usage) << word;
    // The offending word is quoted in full inside Chinese quotation marks, followed by the allowed
    // range.
    EXPECT_NE(r.err.find(std::string("“") + word + "”"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("运行模式应为 0 到 3"), std::string::npos) << r.err;
  }
  EXPECT_EQ(d.CommandCount(), 0u);
}

TEST_F(CliRuns, RestoreWithVerifyReadsBackAndStoresOnlyWhatTheDriveHoldsAsSent) {
  sim::VirtualDrive& d = AddDrive();
  Write("known.qnd", kKnownScheme);
  const RunResult good = Run(Args({"restore", File("known.qnd"), "--verify", "--eeprom"}));
  EXPECT_EQ(good.status, ExitStatus::Success) << good.err;
  EXPECT_NE(good.out.find("校验通过：36/36"), std::string::npos) << good.out;
  std::vector<std::string> wire = AfterIdentification(d);
  // The 36 writes, then 36 read-backs, then ESA, which is sent only because every read-back
  // matched.
  ASSERT_EQ(wire.size(), 36u + 36u + 1u);
  EXPECT_EQ(std::vector<std::string>(wire.begin(), wire.begin() + 36), kKnownWrite);
  EXPECT_EQ(wire.back(), "ESA");

  // A drive whose maximum speed changes once written (another hand on
  // its panel): named with both values, status 1, nothing stored.
  sim::VirtualDrive& keeps = AddDrive();
  // Built by hand so that only keeps is addressed, although d is still held and would otherwise
  // get a --port too.
  const RunResult bad = Run({QStringLiteral("zembra-cli"), QStringLiteral("--port"), QString::fromStdString(keeps.SlavePath()),
                             QStringLiteral("--json"), QStringLiteral("restore"), File("known.qnd"), QStringLiteral("--verify"),
                             QStringLiteral("--eeprom")},
                            [&](CliRun&) {
                              // Waits until identification and all 36 writes have arrived, then
                              // changes MaxSpeed during the read-back phase. The ASSERT only
                              // leaves this lambda.
                              ASSERT_TRUE(WaitUntil([&] { return keeps.CommandCount() >= 2 + 36; }, 10s));
                              keeps.WithModel([](sim::DriveModel& m) { m.SetParameter(DriveParameter::MaxSpeed, 2800); });
                            });
  EXPECT_EQ(bad.status, ExitStatus::NotConfirmed);
  const QJsonObject verification = bad.Port(0)["verification"].toObject();
  EXPECT_FALSE(verification["passed"].toBool());
  // 35 of the 36 values matched. The difference carries both values as strings: the 2500 written
  // and the 2800 read.
  EXPECT_EQ(verification["verified"].toInt(), 35);
  const QJsonObject difference = verification["differences"].toArray()[0].toObject();
  EXPECT_EQ(difference["name"].toString(), QStringLiteral("最高速度"));
  EXPECT_EQ(difference["written"].toString(), QStringLiteral("2500"));
  EXPECT_EQ(difference["drive"].toString(), QStringLiteral("2800"));
  for (const std::string& c : keeps.ReceivedCommands()) EXPECT_NE(c, "ESA");
}

TEST_F(CliRuns, SeveralBackupsWithoutAPlaceholderAreRefusedBeforeAnythingIsSent) {
  sim::VirtualDrive& a = AddDrive();
  sim::VirtualDrive& b = AddDrive();
  // With two ports and one path, both backups would write the same file; the error points the user
  // to the {n} placeholder.
  const RunResult r = Run(Args({"--json", "backup", File("axis.qnd")}));
  EXPECT_EQ(r.status, ExitStatus::Usage);
  EXPECT_EQ(r.Json()["status"].toInt(), 2);
  EXPECT_TRUE(r.Json()["error"].toString().contains("{n}"));
  // Refused during the argument check: neither drive receives anything and no file is created.
  EXPECT_EQ(a.CommandCount() + b.CommandCount(), 0u);
  EXPECT_FALSE(test::Exists(folder.Path("axis.qnd")));
}

TEST_F(CliRuns, ThreeDrivesRunSideBySideAndASilentOneFailsAlone) {
  AddDrive();
  // The single-drive read is the time baseline for the three-drive backup below.
  const RunResult one = Run(Args({"read"}));
  ASSERT_EQ(one.status, ExitStatus::Success);
  AddDrive().SetSilent(true);
  AddDrive();
  const RunResult three = Run(Args({"--json", "backup", File("axis{n}.qnd")}));
  // One silent port makes the whole run NoDrive while the other two succeed, each with status 0 in
  // its own entry.
  EXPECT_EQ(three.status, ExitStatus::NoDrive);
  EXPECT_EQ(three.Port(0)["status"].toInt(), 0);
  EXPECT_EQ(three.Port(1)["status"].toInt(), 3);
  EXPECT_EQ(three.Port(2)["status"].toInt(), 0);
  // Files are numbered by port position from 1, so the silent port 1 leaves axis2.qnd absent.
  EXPECT_TRUE(test::Exists(folder.Path("axis1.qnd")));
  EXPECT_FALSE(test::Exists(folder.Path("axis2.qnd")));
  EXPECT_TRUE(test::Exists(folder.Path("axis3.qnd")));
  // The silent drive was asked for its version once, as the program does.
  EXPECT_EQ(drives[1]->ReceivedCommands(), std::vector<std::string>{"GVER"});
  // Side by side, not one after the other.
  EXPECT_LT(three.took, 2 * one.took);
}

TEST_F(CliRuns, BackupRestoreVerifyRoundTripBringsAChangedDriveBack) {
  sim::VirtualDrive& d = AddDrive();
  d.WithModel([](sim::DriveModel& m) {
    m.SetParameter(DriveParameter::MaxSpeed, 3300);
    m.SetParameter(DriveParameter::HomingSpeed, -40);
    m.SetMode(sim::DriveMode::Current, sim::SignalSource::SingleEndedAnalog);
  });
  // A snapshot of the working values, mode and signal source that the round trip must reproduce
  // exactly.
  const sim::DriveSettings before = d.WithModel([](sim::DriveModel& m) { return m.Working(); });
  ASSERT_EQ(Run(Args({"backup", File("drive.qnd")})).status, ExitStatus::Success);
  d.WithModel([](sim::DriveModel& m) {
    m.SetParameter(DriveParameter::MaxSpeed, 1000);
    m.SetParameter(DriveParameter::HomingSpeed, 5);
    // Changes a value the backup holds, a homing speed of the other sign, the encoder resolution,
    // and both mode and signal source.
    m.SetParameter(DriveParameter::EncoderResolution, 4000);
    m.SetMode(sim::DriveMode::Speed, sim::SignalSource::Digital);
  });
  // The changed drive must first fail verification, so the final success proves the restore did
  // the work.
  EXPECT_EQ(Run(Args({"verify", File("drive.qnd")})).status, ExitStatus::NotConfirmed);
  const RunResult restore = Run(Args({"restore", File("drive.qnd")}));
  ASSERT_EQ(restore.status, ExitStatus::Success) << restore.err;
  const RunResult verify = Run(Args({"verify", File("drive.qnd")}));
  EXPECT_EQ(verify.status, ExitStatus::Success) << verify.out;
  const sim::DriveSettings after = d.WithModel([](sim::DriveModel& m) { return m.Working(); });
  EXPECT_EQ(after.values, before.values);
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.signal, before.signal);
}

// A known file as a Windows editor saves it in UTF-8: both drives get the
// write of the GBK file, the run says once how the file was read, and a
// backup over the copy writes the program's own file again.
TEST_F(CliRuns, AnEditorsUtf8CopyRestoresAsTheFileAndIsSaidOnce) {
  AddDrive();
  AddDrive();
  // The GBK scheme re-encoded as UTF-8 as an editor would save it; the flags are passed to the
  // helper as given.
  Write("edited.qnd", test::Utf8Copy(kKnownScheme, {true, false}));
  const RunResult r = Run(Args({"restore", File("edited.qnd")}));
  ASSERT_EQ(r.status, ExitStatus::Success) << r.err;
  // Both drives get exactly the write the GBK original produces.
  for (const auto& d : drives) EXPECT_EQ(AfterIdentification(*d), kKnownWrite);
  const std::string notice = "zembra-cli: " + File("edited.qnd").toStdString() +
                             "：是 UTF-8 编码的文本，已按 UTF-8 读取；本程序保存方案时用 GBK 编码\n";
  // The notice must sit at the very start of stderr and nowhere else. Searching again from offset
  // 1 proves it is printed once per run, not once per drive.
  EXPECT_EQ(r.err.find(notice), 0u) << r.err;
  EXPECT_EQ(r.err.find(notice, 1), std::string::npos) << r.err;

  // Back to one drive, so both backups below address the same port.
  drives.pop_back();
  ASSERT_EQ(Run(Args({"backup", File("fresh.qnd")})).status, ExitStatus::Success);
  const RunResult over = Run(Args({"backup", File("edited.qnd")}));
  ASSERT_EQ(over.status, ExitStatus::Success) << over.err;
  // A backup over the UTF-8 copy rewrites it as the program's own GBK file, identical to a fresh
  // one.
  EXPECT_EQ(Bytes("edited.qnd"), Bytes("fresh.qnd"));
  Write("utf16.qnd", test::Recode("UTF-16", "GBK", kKnownScheme));
  // Taken before the refused restore, so any command the UTF-16 file caused would show up as a
  // growth of this count.
  const std::size_t sent = drives[0]->ReceivedCommands().size();
  const RunResult neither = Run(Args({"restore", File("utf16.qnd")}));
  EXPECT_EQ(neither.status, ExitStatus::Usage);
  EXPECT_NE(neither.err.find("既不是 GBK 也不是 UTF-8 编码的文本"), std::string::npos) << neither.err;
  EXPECT_EQ(drives[0]->ReceivedCommands().size(), sent) << "nothing was sent";
}

TEST_F(CliRuns, ADriveThatGoesQuietMidRestoreEndsItsPortAndSaysWhatWasSent) {
  sim::VirtualDrive& d = AddDrive();
  Write("known.qnd", kKnownScheme);
  const RunResult r = Run(Args({"--json", "restore", File("known.qnd")}), [&](CliRun&) {
    // Silenced after identification plus ten write commands.
    ASSERT_TRUE(WaitUntil([&] { return d.CommandCount() >= 12; }, 10s));
    d.SetSilent(true);
  });
  EXPECT_EQ(r.status, ExitStatus::NoDrive);
  const QJsonArray sent = r.Port(0)["sent"].toArray();
  // The run ends as soon as it has handed the last command to the port;
  // the drive's thread may take that command a moment later.
  d.WaitForCommandCount(2 + static_cast<std::size_t>(sent.size()), 2000ms);
  const std::vector<std::string> received = AfterIdentification(d);
  // Everything the report lists as sent reached the drive, in the same order, and nothing else
  // did.
  ASSERT_EQ(static_cast<std::size_t>(sent.size()), received.size());
  for (qsizetype i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].toString().toStdString(), received[static_cast<std::size_t>(i)]);
  EXPECT_LT(sent.size(), 36);
  EXPECT_TRUE(r.Port(0)["message"].toString().contains("停止回答"));
}

TEST_F(CliRuns, APortThatVanishesMidRestoreEndsWhileTheOtherPortGoesOn) {
  sim::VirtualDrive& gone = AddDrive();
  sim::VirtualDrive& stays = AddDrive();
  Write("known.qnd", kKnownScheme);
  const RunResult r = Run(Args({"--json", "restore", File("known.qnd")}), [&](CliRun&) {
    // Only this drive's port is closed; the other drive keeps running alongside.
    ASSERT_TRUE(WaitUntil([&] { return gone.CommandCount() >= 12; }, 10s));
    gone.ClosePort();
  });
  EXPECT_EQ(r.status, ExitStatus::NoDrive);
  // Only the vanished port gets status 3, while the other completes its full write.
  EXPECT_EQ(r.Port(0)["status"].toInt(), 3);
  EXPECT_EQ(r.Port(1)["status"].toInt(), 0);
  EXPECT_EQ(AfterIdentification(stays), kKnownWrite);
  // What the drive got is what the report says was sent (a command
  // written as the port closed may not have arrived).
  const QJsonArray sent = r.Port(0)["sent"].toArray();
  const std::vector<std::string> received = AfterIdentification(gone);
  // The report may list at most one command more than arrived, the one in flight when the port
  // closed; every arrived command is a prefix of the list.
  ASSERT_GE(static_cast<std::size_t>(sent.size()), received.size());
  EXPECT_LE(static_cast<std::size_t>(sent.size()), received.size() + 1);
  for (std::size_t i = 0; i < received.size(); ++i) EXPECT_EQ(sent[static_cast<qsizetype>(i)].toString().toStdString(), received[i]);
}

TEST_F(CliRuns, InterruptStopsEveryPortAfterTheCommandInFlight) {
  sim::VirtualDrive& writing = AddDrive();
  sim::VirtualDrive& second = AddDrive();
  Write("known.qnd", kKnownScheme);
  const RunResult r = Run(Args({"--json", "restore", File("known.qnd"), "--eeprom"}), [&](CliRun& run) {
    ASSERT_TRUE(WaitUntil([&] { return writing.CommandCount() >= 10; }, 10s));
    // The interrupt is raised from inside `during` while both ports are writing.
    run.Interrupt();
  });
  EXPECT_EQ(r.status, ExitStatus::Interrupted);
  const std::size_t count = writing.CommandCount() + second.CommandCount();
  // Pumps the event loop for 300 ms after the run ended. Any command queued past the stop would
  // reach a drive in that time and change the total.
  test::PumpFor(300ms);
  EXPECT_EQ(writing.CommandCount() + second.CommandCount(), count);  // nothing after the stop
  // The write was cut short, and with it the requested EEPROM store: no ESA.
  EXPECT_LT(writing.CommandCount(), 2u + 36u);
  EXPECT_EQ(static_cast<std::size_t>(r.Port(0)["sent"].toArray().size()), AfterIdentification(writing).size());
  for (const std::string& c : writing.ReceivedCommands()) EXPECT_NE(c, "ESA");
}

TEST_F(CliRuns, AnInterruptedBackupLeavesNoFileAndAnExistingOneUntouched) {
  sim::VirtualDrive& d = AddDrive();
  auto interruptEarly = [&](CliRun& run) {
    // Six commands in, the backup has identified the drive and begun reading, but has not
    // finished.
    ASSERT_TRUE(WaitUntil([&] { return d.CommandCount() >= 6; }, 10s));
    run.Interrupt();
  };
  // An interrupted backup leaves no partial file behind.
  EXPECT_EQ(Run(Args({"backup", File("new.qnd")}), interruptEarly).status, ExitStatus::Interrupted);
  EXPECT_FALSE(test::Exists(folder.Path("new.qnd")));

  const std::string old = SchemeFile({"[option]", "最高速度=1"});
  Write("old.qnd", old);
  // The drive's log keeps growing across runs, so the second wait is measured from here.
  const std::size_t before = d.CommandCount();
  EXPECT_EQ(Run(Args({"backup", File("old.qnd")}),
                [&](CliRun& run) {
                  ASSERT_TRUE(WaitUntil([&] { return d.CommandCount() >= before + 6; }, 10s));
                  run.Interrupt();
                })
                .status,
            ExitStatus::Interrupted);
  // An existing file is not rewritten at all when the backup is interrupted.
  EXPECT_EQ(Bytes("old.qnd"), old);
}

TEST_F(CliRuns, SendPrintsEachReplyAndGivesUpOnABlockThatNeverComes) {
  sim::VirtualDrive& d = AddDrive();
  d.SetErrorFor("GESA", true);  // "#ERR": the link stops timing the block's wait
  // "g sp" is accepted and goes out as GSP, as the output below shows.
  const RunResult r = Run(Args({"send", "g sp", "GESA", "GT"}));
  EXPECT_EQ(r.status, ExitStatus::NotConfirmed);
  // Each command prints on its own line with its reply after a tab.
  EXPECT_NE(r.out.find("GSP\t3000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("GESA\t（无回复）\n"), std::string::npos) << r.out;
  // GT is answered after GESA's wait has run out.
  EXPECT_NE(r.out.find("GT\t36\n"), std::string::npos) << r.out;  // the link is free again after the deadline
}

TEST_F(CliRuns, ProgressOnlyWhenAskedForAndWipedBeforeTheResults) {
  AddDrive();
  // The last argument of Run turns progress output on.
  const RunResult shown = Run(Args({"read"}), {}, true);
  EXPECT_NE(shown.err.find("读取参数"), std::string::npos);
  // The final four bytes of stderr are CR, ESC, '[' and 'K', which clear the progress line;
  // results on stdout carry no escapes.
  EXPECT_EQ(shown.err.rfind("\r\033[K"), shown.err.size() - 4);  // the last thing written wipes it
  EXPECT_EQ(shown.out.find('\033'), std::string::npos);
  // --quiet suppresses progress even when it was asked for.
  const RunResult quiet = Run(Args({"--quiet", "read"}), {}, true);
  EXPECT_EQ(quiet.err.find("读取参数"), std::string::npos);
  const RunResult notTerminal = Run(Args({"read"}));
  // Without the progress flag, a successful read writes nothing at all to stderr.
  EXPECT_EQ(notTerminal.err, "");
}

TEST_F(CliRuns, ASilentPortAndAMissingPortEndWithStatusThreeAndTheReason) {
  AddDrive().SetSilent(true);
  RunResult r = Run(Args({"read"}));
  EXPECT_EQ(r.status, ExitStatus::NoDrive);
  // The reason names GVER, the identification step that went unanswered. It arrives within 2 s,
  // not after the 30 s wait.
  EXPECT_NE(r.err.find("GVER"), std::string::npos);
  EXPECT_LT(r.took, 2s);
  drives.clear();
  // Addresses a path inside the working folder that does not exist; no drive is involved.
  r = Run({"zembra-cli", "--port", File("no-such-tty"), "read"});
  EXPECT_EQ(r.status, ExitStatus::NoDrive);
  EXPECT_NE(r.err.find("无法打开串口"), std::string::npos);
}

// report and verify --report, as a drive is handed over and checked months
// later: two drives reported side by side (their status asked after the
// read, a scheme beside their values), then one changed: its check names
// the change, the other's holds; a report edited by hand is refused before
// anything is sent.
TEST_F(CliRuns, ReportsEveryDriveAndChecksEachAgainstItsReportLater) {
  sim::VirtualDrive& first = AddDrive();
  sim::VirtualDrive& second = AddDrive();
  first.WithModel([](sim::DriveModel& m) {
    m.SetTemperature(38);
    m.SetAlarm(2, true);
  });
  Write("ref.qnd", kKnownScheme);
  // One report per port from the {n} pattern, each compared with the known scheme. A JSON report
  // is written beside each PDF, r1.json next to r1.pdf, as the file opened below shows.
  const RunResult made = Run(Args({"--json", "report", File("r{n}.pdf"), "--against", File("ref.qnd")}));
  ASSERT_EQ(made.status, ExitStatus::Success) << made.out << made.err;
  for (const sim::VirtualDrive* d : {&first, &second}) {
    const std::vector<std::string> sent = AfterIdentification(*d);
    // 39 reads followed by three status queries, GSI, GEI and GT, after the read.
    ASSERT_EQ(sent.size(), 39u + 3u);
    EXPECT_EQ(std::vector<std::string>(sent.end() - 3, sent.end()), (std::vector<std::string>{"GSI", "GEI", "GT"}));
  }
  for (int port : {0, 1}) {
    const QJsonObject json = made.Port(port);
    EXPECT_TRUE(json["saved"].toBool());
    QFile file(json["json"].toString());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << json["json"].toString().toStdString();
    const QJsonObject reportJson = QJsonDocument::fromJson(file.readAll()).object();
    // The fingerprint and port in each report file match what the run printed for that port.
    EXPECT_EQ(reportJson["fingerprint"].toObject()["value"].toString(), json["fingerprint"].toString());
    EXPECT_EQ(reportJson["connection"].toObject()["port"].toString(), json["port"].toString());
    EXPECT_FALSE(reportJson["drive"].toObject()["status"].isNull());
    // Every parameter came from the drive, and the known scheme differs from the drive's defaults
    // in more than ten places.
    EXPECT_GT(reportJson["reference"].toObject()["differences"].toInt(), 10);  // the known scheme is far from factory
    for (const QJsonValue& p : reportJson["parameters"].toArray())
      EXPECT_EQ(p.toObject()["source"].toString(), QStringLiteral("read")) << p.toObject()["name"].toString().toStdString();
    EXPECT_TRUE(QFile::exists(File(port == 0 ? "r1.pdf" : "r2.pdf")));
  }
  QFile firstReport(File("r1.json"));
  ASSERT_TRUE(firstReport.open(QIODevice::ReadOnly));
  const QJsonObject firstDrive = QJsonDocument::fromJson(firstReport.readAll()).object()["drive"].toObject();
  EXPECT_EQ(firstDrive["temperature"].toInt(), 38);
  // Alarm 2 set on the model appears in the report under the name 过流.
  EXPECT_EQ(firstDrive["alarms"].toArray(), QJsonArray{QStringLiteral("过流")});

  first.WithModel([](sim::DriveModel& m) { m.SetParameter(DriveParameter::MaxSpeed, 2500); });
  const RunResult checked = Run(Args({"verify", "--report", File("r{n}.json")}));
  EXPECT_EQ(checked.status, ExitStatus::NotConfirmed) << checked.out << checked.err;
  // The first port's block is the text before the second port's "== [2]" header, so the difference
  // is checked against the right drive.
  const std::string firstBlock = checked.out.substr(0, checked.out.find("== [2]"));
  EXPECT_NE(firstBlock.find("最高速度\t3000\t2500\n"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("[2] " + second.SlavePath() + "\t成功 (0)"), std::string::npos) << checked.out;
  const RunResult checkedJson = Run(Args({"--json", "verify", "--report", File("r{n}.json")}));
  const QJsonObject changed = checkedJson.Port(0)["report"].toObject();
  // Only the changed drive's current fingerprint departs from the one in its report.
  EXPECT_NE(changed["fingerprint"].toString(), changed["driveFingerprint"].toString());
  const QJsonObject kept = checkedJson.Port(1)["report"].toObject();
  EXPECT_EQ(kept["fingerprint"].toString(), kept["driveFingerprint"].toString());
  EXPECT_EQ(checkedJson.Port(1)["differences"].toArray().size(), 0);

  // A hand-edited report: refused with exit status 2, nothing sent.
  QFile edited(File("r2.json"));
  ASSERT_TRUE(edited.open(QIODevice::ReadOnly));
  QByteArray text = edited.readAll();
  edited.close();
  // Changes one stored scheme value in the second report without updating its fingerprint, which
  // makes the report disagree with itself.
  text.replace("\"schemeValue\": \"100\"", "\"schemeValue\": \"200\"");  // 加速度
  Write("r2.json", text.toStdString());
  const std::size_t before = first.CommandCount() + second.CommandCount();
  const RunResult refused = Run(Args({"verify", "--report", File("r{n}.json")}));
  EXPECT_EQ(refused.status, ExitStatus::Usage);
  EXPECT_NE(refused.err.find("报告的指纹与其中的参数不符"), std::string::npos) << refused.err;
  // Neither drive is asked anything. The first report is intact, yet the whole run is refused
  // before any port is used.
  EXPECT_EQ(first.CommandCount() + second.CommandCount(), before);
}

}  // namespace
}  // namespace zembra::cli
