// zembra-cli's tune in-process against virtual drives over ptys, a short
// search each so the runs stay brief: drives tuned side by side, each
// keeping its earlier gains unless --apply; --apply writes the best gains
// to RAM and reads them back, --eeprom alone stores them ("ESA" goes out
// only then); SIGINT mid-tuning gives the drive its earlier gains back;
// the text and JSON reports carry the runs before and after.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>

#include "cli/JsonReport.h"
#include "cli/PortJob.h"
#include "cli/TextReport.h"
#include "platform/Profile.h"
#include "sim/VirtualDrive.h"
#include "tests/common/TempFolder.h"
#include "tests/support/EventLoopWait.h"

namespace zembra::cli {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;

constexpr int kExperiments = 4;

TunePlan ShortTuning(bool apply, bool eeprom) {
  TunePlan tune;
  tune.setup.loop = drive::Loop::Speed;
  tune.setup.maxOvershootPercent = 5.0;
  tune.setup.step = {StepKind::SpeedStep, 300, 250, 20, 1};
  tune.setup.maxExperiments = kExperiments;
  tune.apply = apply;
  tune.eeprom = eeprom;
  return tune;
}

class CliTune : public ::testing::Test {
 protected:
  void SetUp() override { Profile::UseFolderForTests(settings.Folder()); }
  void TearDown() override {
    jobs.clear();
    for (auto& d : drives) d->Stop();
  }

  PortJob& AddJob(const TunePlan& tune) {
    drives.push_back(std::make_unique<sim::VirtualDrive>());
    std::string error;
    EXPECT_TRUE(drives.back()->Start(&error)) << error;
    PortPlan plan;
    plan.index = static_cast<int>(drives.size());
    plan.device = QString::fromStdString(drives.back()->SlavePath());
    plan.command = CliCommand::Tune;
    plan.tune = tune;
    jobs.push_back(std::make_unique<PortJob>(plan, nullptr, nullptr));
    return *jobs.back();
  }
  static bool Sent(const sim::VirtualDrive& drive, const std::string& prefix) {
    const std::vector<std::string> lines = drive.ReceivedCommands();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }

  test::TempFolder settings;
  std::vector<std::unique_ptr<sim::VirtualDrive>> drives;
  std::vector<std::unique_ptr<PortJob>> jobs;
};

// Three drives at once: one left as it was, one given the best gains in
// RAM only, one with them stored. What each drive holds afterwards is read
// from the drive itself.
TEST_F(CliTune, DrivesTunedSideBySideKeepTheirGainsUnlessApplyAndOnlyEepromStores) {
  const struct {
    bool apply;
    bool eeprom;
  } cases[] = {{false, false}, {true, false}, {true, true}};
  for (const auto& c : cases) AddJob(ShortTuning(c.apply, c.eeprom));
  for (auto& job : jobs) job->Start();
  ASSERT_TRUE(WaitUntil([&] { return std::all_of(jobs.begin(), jobs.end(), [](auto& j) { return j->Finished(); }); },
                        120s));

  const sim::MotorModel::Gains factory;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const PortReport& report = jobs[i]->Report();
    ASSERT_TRUE(report.tuning) << report.message.toStdString();
    const tuning::TuningResult& r = *report.tuning;
    EXPECT_EQ(r.end, tuning::TuningEnd::Finished) << r.trouble.toStdString();
    EXPECT_LE(r.experiments.size(), static_cast<std::size_t>(kExperiments));
    EXPECT_TRUE(r.restored);
    ASSERT_TRUE(r.best);
    // The factory gains meet 5 % on this drive, so the aim is met and the
    // port succeeds.
    EXPECT_TRUE(r.aimMet);
    EXPECT_EQ(report.status, ExitStatus::Success) << report.message.toStdString();
    const sim::MotorModel::Gains held = drives[i]->CurrentGains();
    const sim::DriveSettings stored = drives[i]->WithModel([](sim::DriveModel& m) { return m.EepromImage(); });
    const double storedP = stored.Get(sim::DriveParameter::SpeedProportional);
    const double storedI = stored.Get(sim::DriveParameter::SpeedIntegral);
    if (cases[i].apply) {
      EXPECT_TRUE(report.applied);
      EXPECT_EQ(report.appliedVerified, std::optional<bool>(true));
      EXPECT_DOUBLE_EQ(held.speedProportional, r.best->first);
      EXPECT_DOUBLE_EQ(held.speedIntegral, r.best->second);
    } else {
      EXPECT_FALSE(report.applied);
      EXPECT_EQ(held, factory);
    }
    EXPECT_EQ(Sent(*drives[i], "ESA"), cases[i].eeprom);
    if (cases[i].eeprom) {
      EXPECT_DOUBLE_EQ(storedP, r.best->first);
      EXPECT_DOUBLE_EQ(storedI, r.best->second);
    } else {
      EXPECT_DOUBLE_EQ(storedP, factory.speedProportional);
      EXPECT_DOUBLE_EQ(storedI, factory.speedIntegral);
    }
  }

  // The reports carry the run before and the best run with their gains.
  std::vector<PortReport> reports;
  for (auto& job : jobs) reports.push_back(job->Report());
  std::ostringstream out, err;
  TextReport::Write(CliCommand::Tune, reports, out, err);
  const QString text = QString::fromStdString(out.str());
  EXPECT_EQ(text.count(QStringLiteral("整定前\t速度比例系数=200 速度积分系数=20")), 3) << out.str();
  EXPECT_EQ(text.count(QStringLiteral("整定后\t")), 3) << out.str();
  EXPECT_EQ(text.count(QStringLiteral("驱动器保留整定前的增益")), 1) << out.str();
  EXPECT_EQ(text.count(QStringLiteral("已写入最佳增益并读回校验，未保存至EEPROM")), 1) << out.str();
  const QJsonObject json = JsonReport::Document(CliCommand::Tune, reports, ExitStatus::Success);
  const QJsonObject tuned = json[QStringLiteral("ports")].toArray()[1].toObject()[QStringLiteral("tuning")].toObject();
  EXPECT_EQ(tuned[QStringLiteral("loop")].toString(), QStringLiteral("speed"));
  EXPECT_TRUE(tuned[QStringLiteral("applied")].toBool());
  EXPECT_EQ(tuned[QStringLiteral("before")].toObject()[QStringLiteral("速度比例系数")].toInt(), 200);
  EXPECT_EQ(tuned[QStringLiteral("best")].toObject()[QStringLiteral("速度比例系数")].toInt(), reports[1].tuning->best->first);
  EXPECT_TRUE(tuned[QStringLiteral("best")].toObject()[QStringLiteral("settlingMs")].isDouble());
}

// SIGINT once the search has written a candidate: the run ends as
// interrupted and the drive holds its earlier gains.
TEST_F(CliTune, AnInterruptMidTuningGivesTheDriveItsEarlierGainsBack) {
  TunePlan tune = ShortTuning(true, true);
  tune.setup.maxExperiments = 30;
  PortJob& job = AddJob(tune);
  job.Start();
  ASSERT_TRUE(WaitUntil([&] { return Sent(*drives[0], "P") && drives[0]->CurrentGains() != sim::MotorModel::Gains{}; },
                        60s));
  job.Interrupt();
  ASSERT_TRUE(WaitUntil([&] { return job.Finished(); }, 30s));
  const PortReport& report = job.Report();
  EXPECT_EQ(report.status, ExitStatus::Interrupted);
  ASSERT_TRUE(report.tuning);
  EXPECT_EQ(report.tuning->end, tuning::TuningEnd::Terminated);
  EXPECT_TRUE(report.tuning->restored);
  EXPECT_FALSE(report.applied);
  EXPECT_EQ(drives[0]->CurrentGains(), sim::MotorModel::Gains{});
  EXPECT_FALSE(Sent(*drives[0], "ESA"));
}

}  // namespace
}  // namespace zembra::cli
