// Covers the virtual drive's trace, in process, over its pty with a line's
// timing: a row every millisecond on the monotonic clock, the step showing
// in it no earlier than the step command's last byte can have arrived, the
// same rows in memory and in the file, the gains written over the line, and
// the step the trace records matching the model run without a line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "drive/ParameterTable.h"
#include "tuning/StepResponse.h"
#include "sim/ModelStep.h"
#include "sim/TraceCsv.h"
#include "sim/VirtualDrive.h"

namespace zembra::sim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// The program's end of the line, raw.
class Line {
 public:
  explicit Line(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
  }
  ~Line() { ::close(fd_); }
  bool IsOpen() const { return fd_ >= 0; }

  // Sends `command` and waits for its reply; the moment the write returned.
  Clock::time_point Exchange(const std::string& command, const std::string& reply) {
    const std::string bytes = command + "\r";
    const auto sent = Clock::now();
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::string got;
    while (got.size() < reply.size()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      char buffer[64];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, reply) << command;
    return sent;
  }

 private:
  int fd_;
};

StepFigures FiguresOf(const std::vector<TraceRow>& rows, double stepMs) {
  std::vector<TimedValue> samples;
  for (const TraceRow& r : rows) samples.push_back({r.timeMs, r.measuredRpm});
  return StepResponse::Analyse(samples, {stepMs, 500, 0.0});
}

TEST(DriveTrace, RecordsEveryMillisecondOfAStepOnTheProgramsClock) {
  constexpr int kBaud = 19200;
  const std::string path = ::testing::TempDir() + "zembra-drive-trace.csv";
  VirtualDrive::Options options;
  options.wireTiming = true;
  options.baud = kBaud;
  options.plant.inertia = 5;
  options.tracePath = path;
  options.keepTrace = true;
  VirtualDrive drive(options);
  std::string error;
  ASSERT_TRUE(drive.Start(&error)) << error;
  Line line(drive.SlavePath());
  ASSERT_TRUE(line.IsOpen());

  const int steepest = static_cast<int>(drive::ParameterTable::Info(drive::Field::Acceleration).range->max);
  line.Exchange("A" + std::to_string(steepest), "#OK\r\n");
  line.Exchange("P300", "#OK\r\n");
  EXPECT_EQ(drive.CurrentGains().speedProportional, 300.0);
  EXPECT_EQ(drive.CurrentGains().speedIntegral, 20.0);
  // "V500\r" takes 5 bytes' time on the line after the write: the drive
  // cannot act on it before.
  const double byteMs = 10.0 * 1000.0 / kBaud;
  const double earliestMs = Ms(line.Exchange("V500", "#OK\r\n")) + 5 * byteMs;

  std::vector<TraceRow> rows;
  const auto end = Clock::now() + 10s;
  while ((rows.empty() || rows.back().timeMs < earliestMs + 1500) && Clock::now() < end) {
    std::this_thread::sleep_for(20ms);
    rows = drive.Trace();
  }
  ASSERT_FALSE(rows.empty());
  ASSERT_GE(rows.back().timeMs, earliestMs + 1500);
  for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_EQ(rows[i].timeMs - rows[i - 1].timeMs, 1.0) << i;

  std::size_t first = 0;
  while (first < rows.size() && rows[first].referenceRpm == 0.0) ++first;
  ASSERT_LT(first, rows.size());
  // The row ends the millisecond the step arrived in. A bound above only
  // catches a wrong clock or unit, not a slow machine: 0.2 s.
  EXPECT_GT(rows[first].timeMs, earliestMs);
  EXPECT_LT(rows[first].timeMs, earliestMs + 200);

  // The model without a line, from the drive's own settings: the same
  // rise and overshoot. The line's step lands between two milliseconds,
  // the model's on one, so the figures differ by what a step of the grid
  // moves them.
  DriveSettings settings = drive.WithModel([](DriveModel& m) { return m.Working(); });
  const auto alone = ModelStep{.size = 500, .recordMs = 1500}.Run(settings, options.plant);
  const StepFigures traced = FiguresOf(rows, rows[first].timeMs - 1);
  const StepFigures model = FiguresOf(alone, 0);
  ASSERT_TRUE(traced.riseTimeMs.value && model.riseTimeMs.value);
  EXPECT_NEAR(*traced.riseTimeMs.value, *model.riseTimeMs.value, std::max(1.0, 0.02 * *model.riseTimeMs.value));
  EXPECT_NEAR(*traced.overshootPercent.value, *model.overshootPercent.value, 0.5);

  drive.Stop();
  EXPECT_EQ(drive.TraceError(), "");
  std::vector<TraceRow> written;
  ASSERT_TRUE(TraceCsv::Read(path, &written, &error)) << error;
  ASSERT_GE(written.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(written[i].timeMs, rows[i].timeMs) << i;
    ASSERT_NEAR(written[i].measuredRpm, rows[i].measuredRpm, 0.0005) << i;
    ASSERT_NEAR(written[i].positionCounts, rows[i].positionCounts, 0.0005) << i;
  }
}

}  // namespace
}  // namespace zembra::sim
