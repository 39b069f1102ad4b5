// The step test against zembra-vdrive as another process, started as a
// user starts it ("--inertia 5 --trace t.csv", on a line of 19200 baud):
// the merged curve the page keeps agrees with the trace file the drive
// wrote, each repetition read from the moment the trace shows its step.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "link/LinkRequester.h"
#include "link/TransactionEngine.h"
#include "monitor/page/Monitor.h"
#include "sim/TraceAt.h"
#include "sim/TraceCsv.h"
#include "tests/support/EventLoopWait.h"
#include "tuning/StepTruth.h"
#include "tuning/panel/StepTestControls.h"

extern char** environ;

namespace zembra {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;
using S = StepTestControls;

constexpr double kStepRpm = 500.0;
// 加速度 10000 ramps the reference at 300 rpm a millisecond: the row that
// ends the millisecond of a step still shows the ramp's start, and so
// where in that millisecond the drive acted.
constexpr int kAcceleration = 10000;
constexpr double kRampRpmPerMs = kAcceleration * 30.0 / 1000.0;

std::string ReadLine(int fd, std::chrono::milliseconds deadline) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char c;
    if (::read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

// When the drive acted on each step from rest, from the trace alone.
std::vector<double> StepMoments(const std::vector<sim::TraceRow>& rows) {
  std::vector<double> moments;
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i - 1].referenceRpm <= 0.0 && rows[i].referenceRpm > 0.0)
      moments.push_back(rows[i].timeMs - rows[i].referenceRpm / kRampRpmPerMs);
  return moments;
}

TEST(StepPageOnVDriveProcess, TheMergedCurveAgreesWithTheTraceFileTheDriveWrote) {
  const std::string trace = ::testing::TempDir() + "zembra-step-page-trace.csv";
  std::remove(trace.c_str());
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {ZEMBRA_VDRIVE_BINARY, "--wire-timing", "--baud", "19200",
                                   "--inertia",          "5",             "--trace", trace};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  const std::string banner = ReadLine(out[0], 10s);
  const std::string prefix = "zembra-vdrive: ";
  ASSERT_EQ(banner.rfind(prefix, 0), 0u) << banner;

  std::vector<sim::TraceRow> rows;
  std::optional<StepRun> run;
  {
    LinkState link;
    TransactionEngine engine(link);
    ASSERT_TRUE(engine.OpenPort(QString::fromStdString(banner.substr(prefix.size())), "19200,n,8,1"));
    ASSERT_TRUE(engine.StartReceiveThread());
    LinkRequester requester(engine);
    for (const char* command : {"ENA\r", "A10000\r"}) {
      bool answered = false;
      ASSERT_EQ(SendResult::Sent, requester.RequestNow(command, [&](const LinkReply&) { answered = true; }, false));
      ASSERT_TRUE(WaitUntil([&] { return answered; })) << command;
    }
    link.connected.store(true);
    QWidget host;
    CMonitor page;
    page.SetSpikeFactorSource([] { return SpikeFactors{3000, 10000}; });
    page.AttachLink(engine);
    ASSERT_TRUE(page.Create(&host));
    page.show();
    const auto edit = [&](int id, const char* text) {
      page.findChild<QLineEdit*>(QStringLiteral("idc_%1").arg(id))->setText(QString::fromLatin1(text));
    };
    edit(S::IDC_STEP_SIZE, "500");
    edit(S::IDC_STEP_RECORD, "1000");
    edit(S::IDC_STEP_PRE_SHARE, "20");
    edit(S::IDC_STEP_REPEAT, "4");
    page.findChild<QAbstractButton*>(QStringLiteral("idc_%1").arg(S::IDC_STEP_START))->click();
    ASSERT_TRUE(page.Step().Active());
    ASSERT_TRUE(WaitUntil([&] { return !page.Step().Active(); }, 60s));
    ASSERT_EQ(page.Step().Phase(), StepPhase::Done)
        << page.findChild<QLabel*>(QStringLiteral("idc_%1").arg(S::IDC_STEP_TROUBLE))->text().toStdString();
    run = page.Runs().Runs().back();
    page.DetachLink();
    engine.StopReceiveThread();
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string error;
  ASSERT_TRUE(sim::TraceCsv::Read(trace, &rows, &error)) << error;

  const std::vector<double> steps = StepMoments(rows);
  ASSERT_EQ(steps.size(), 4u);
  const StepTruth truth = StepTruthCheck::Compare(*run, [&](int repetition, double msFromStep) -> std::optional<double> {
    const std::optional<sim::TraceRow> row = sim::TraceAt(rows, steps[static_cast<std::size_t>(repetition)] + msFromStep);
    return row ? std::optional(row->measuredRpm) : std::nullopt;
  });
  EXPECT_EQ(truth.samples, run->samples.size());
  // Each sample against the file at the instant the page dated it. A poll
  // the pty hands over late on a busy machine is a few rpm off on this
  // rise of some 80 ms; the median is the page's own dating.
  std::vector<double> off;
  for (std::size_t i = 0; i < run->samples.size(); ++i) {
    const std::optional<sim::TraceRow> row =
        sim::TraceAt(rows, steps[static_cast<std::size_t>(run->repetitionOf[i])] + run->samples[i].timeMs);
    if (row) off.push_back(std::abs(run->samples[i].value - row->measuredRpm));
  }
  ASSERT_EQ(off.size(), run->samples.size());
  std::nth_element(off.begin(), off.begin() + static_cast<long>(off.size() / 2), off.end());
  EXPECT_LE(off[off.size() / 2], 1.0) << "rpm: the drive answers in whole rpm";
  EXPECT_LE(truth.rmsDistance, 0.05 * kStepRpm);
  EXPECT_TRUE(StepTruthCheck::OvershootsAgree(run->figures.overshootPercent, truth.record.overshootPercent))
      << run->figures.overshootPercent.value.value_or(-1) << " % against the trace's "
      << truth.record.overshootPercent.value.value_or(-1);
}

}  // namespace
}  // namespace zembra
