// Repeated steps against signals whose answer is known. The merge of
// recordings taken at N phases interleaves them into N times the samples
// and takes each repetition onto the first one's level; the wire clock
// dates commands on the chain of the bytes before them and stops counting
// line time on a line faster than its baud; and whole repeated runs over a
// simulated serial line (bytes at the baud, a drive that reads a poll when
// its last byte arrives, a first-order motor) give a merged curve that is
// the motor's own response at every sample, with an effective sample
// period of a fraction of the poll period, and a repetition that goes
// wrong ends the whole run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "drive/ParameterTable.h"
#include "sim/DriveModel.h"
#include "sim/TraceAt.h"
#include "tuning/StepController.h"
#include "tuning/StepMerge.h"
#include "tuning/StepTruth.h"
#include "tuning/WireClock.h"

namespace zembra {
namespace {

using std::chrono::microseconds;

unsigned Seed() {
  const char* fixed = std::getenv("ZEMBRA_SEED");
  return fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
}

LinkInstant At(std::int64_t us) { return LinkInstant(microseconds(us)); }

// A first-order response to a unit step, `tau` ms.
double Unit(double tMs, double tau) { return tMs < 0 ? 0.0 : 1.0 - std::exp(-tMs / tau); }

TEST(StepMerge, InterleavesRecordingsTakenAtEveryPhaseAndMovesOnlyAMoveOntoTheFirstOnesLevel) {
  const unsigned seed = Seed();
  SCOPED_TRACE("ZEMBRA_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 30; ++round) {
    const int n = 1 + static_cast<int>(rng() % 16);
    const double period = 2.0 + (rng() % 600) / 100.0;
    const double tau = 3.0 + rng() % 20;
    const StepKind kind = rng() % 2 ? StepKind::RelativeMove : StepKind::SpeedStep;
    std::vector<StepRecording> recordings(static_cast<std::size_t>(n));
    std::vector<double> offsets(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      // Each repetition starts from its own level: a move that came back
      // a few counts off shows it all along and is moved onto the first
      // one's level; a speed step that started a little off zero shows it
      // only before the loop takes it to the target, and stays as it was.
      offsets[k] = k == 0 ? 0.0 : (static_cast<int>(rng() % 41) - 20);
      for (double t = -40.0 + period * k / n; t < 200.0; t += period) {
        const double value = kind == StepKind::RelativeMove ? 100.0 * Unit(t, tau) + offsets[k]
                                                    : 100.0 * Unit(t, tau) + offsets[k] * (1.0 - Unit(t, tau));
        recordings[k].samples.push_back({t, value});
      }
    }
    const MergedStep merged = StepMerge::Merge(recordings, kind);
    ASSERT_TRUE(merged.effectivePeriodMs);
    EXPECT_NEAR(*merged.effectivePeriodMs, period / n, 1e-9) << n << " " << period;
    ASSERT_EQ(merged.samples.size(), merged.repetition.size());
    for (std::size_t i = 0; i < merged.samples.size(); ++i) {
      const TimedValue& s = merged.samples[i];
      const double offset = offsets[static_cast<std::size_t>(merged.repetition[i])];
      const double expected = kind == StepKind::RelativeMove ? 100.0 * Unit(s.timeMs, tau)
                                                     : 100.0 * Unit(s.timeMs, tau) + offset * (1.0 - Unit(s.timeMs, tau));
      EXPECT_NEAR(s.value, expected, 1e-9) << "rep " << merged.repetition[i] << " t " << s.timeMs;
      if (i > 0) {
        EXPECT_LE(merged.samples[i - 1].timeMs, s.timeMs);
      }
    }
    EXPECT_NEAR(merged.before, 0.0, 1e-12);
  }
  // One repetition comes back as it went in.
  StepRecording one{{{-2, 5}, {0, 5}, {3, 9}}};
  const MergedStep same = StepMerge::Merge(std::span(&one, 1), StepKind::RelativeMove);
  ASSERT_EQ(same.samples.size(), 3u);
  EXPECT_EQ(same.samples[2].value, 9.0);
  EXPECT_EQ(same.before, 5.0);
  EXPECT_FALSE(StepMerge::Merge({}, StepKind::SpeedStep).effectivePeriodMs);
}

TEST(StepTruth, ARunIsReadAgainstItsRecordAtEachSamplesOwnRepetitionAndInstant) {
  const unsigned seed = Seed();
  SCOPED_TRACE("ZEMBRA_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 20; ++round) {
    const double tau = 2.0 + rng() % 30;
    const int n = 1 + static_cast<int>(rng() % 8);
    const double period = 3.0 + (rng() % 500) / 100.0;
    // Each repetition's record is late by its own amount: a run dated on
    // repetition 0's record alone would be that far off.
    std::vector<double> late(static_cast<std::size_t>(n));
    for (double& l : late) l = (rng() % 100) / 100.0;
    const auto record = [&](int r, double t) -> std::optional<double> {
      if (t < -50.0 || t > 400.0) return std::nullopt;
      return 500.0 * Unit(t - late[static_cast<std::size_t>(r)], tau);
    };
    StepRun run;
    run.target = 500.0;
    double sum = 0.0;
    const double error = (static_cast<int>(rng() % 21) - 10) / 2.0;  // rpm, on every sample
    for (int k = 0; k < n; ++k) {
      for (double t = -40.0 + period * k / n; t < 300.0; t += period) {
        run.samples.push_back({t, *record(k, t) + error});
        run.repetitionOf.push_back(k);
        sum += error * error;
      }
    }
    // A move's repetitions each start from their own level, and are read
    // against the record moved onto the first one's, as the merge moves
    // them; a speed step's are read as they stand.
    if (rng() % 2 == 0) {
      run.kind = StepKind::RelativeMove;
      const auto flat = record;
      const auto levelled = [flat](int r, double t) -> std::optional<double> {
        const std::optional<double> v = flat(r, t);
        return v ? std::optional(*v + 7.0 * r) : std::nullopt;
      };
      const StepTruth moved = StepTruthCheck::Compare(run, levelled);
      EXPECT_NEAR(moved.rmsDistance, std::sqrt(sum / static_cast<double>(moved.samples)), 1e-9);
      run.kind = StepKind::SpeedStep;
      double asTheyStand = 0.0;
      for (int r : run.repetitionOf) asTheyStand += (error - 7.0 * r) * (error - 7.0 * r);
      EXPECT_NEAR(StepTruthCheck::Compare(run, levelled).rmsDistance,
                  std::sqrt(asTheyStand / static_cast<double>(run.samples.size())), 1e-9);
    }
    // One sample past the record's end is left out, not counted as zero.
    run.samples.push_back({450.0, 0.0});
    run.repetitionOf.push_back(0);
    const StepTruth truth = StepTruthCheck::Compare(run, record);
    EXPECT_EQ(truth.samples, run.samples.size() - 1);
    EXPECT_NEAR(truth.rmsDistance, std::sqrt(sum / static_cast<double>(truth.samples)), 1e-9);
    // The record's figures are the first repetition's, on a fine grid:
    // a first-order rise of τ ln 9 after its lateness, no overshoot.
    ASSERT_TRUE(truth.record.riseTimeMs.value) << tau;
    EXPECT_NEAR(*truth.record.riseTimeMs.value, tau * std::log(9.0), 0.05);
    ASSERT_TRUE(truth.record.settlingTimeMs.value);
    EXPECT_NEAR(*truth.record.settlingTimeMs.value, late[0] + tau * std::log(50.0), 0.2);
    // There the record moves 2 % of the step in τ: half an rpm takes τ/20.
    EXPECT_NEAR(truth.settlingReadingMs, tau / 20.0, 0.01 * tau);
    const double settled = *truth.record.settlingTimeMs.value;
    const double within = std::max(0.02 * settled, 1.0) + truth.settlingReadingMs;
    EXPECT_TRUE(StepTruthCheck::SettlingAgrees(StepFigure::Of(settled - 0.99 * within), truth));
    EXPECT_FALSE(StepTruthCheck::SettlingAgrees(StepFigure::Of(settled + 1.01 * within), truth));
  }
  // 2 % of the record's figure or 1 ms, whichever is more; overshoots 2 points.
  struct Agreement {
    std::optional<double> run, record;
    bool times, overshoots;
  };
  for (const Agreement& a : std::vector<Agreement>{{10.9, 10.0, true, true},
                                                   {11.1, 10.0, false, true},
                                                   {203.9, 200.0, true, false},
                                                   {195.9, 200.0, false, false},
                                                   {std::nullopt, 10.0, false, false},
                                                   {10.0, std::nullopt, false, false}}) {
    const StepFigure run = a.run ? StepFigure::Of(*a.run) : StepFigure::Because(StepFigureReason::NotSettled);
    const StepFigure record = a.record ? StepFigure::Of(*a.record) : StepFigure::Because(StepFigureReason::NotSettled);
    EXPECT_EQ(StepTruthCheck::TimesAgree(run, record), a.times) << a.run.value_or(-1) << " " << a.record.value_or(-1);
    EXPECT_EQ(StepTruthCheck::OvershootsAgree(run, record), a.overshoots) << a.run.value_or(-1);
  }
}

// Brute force: every command starts when its bytes are handed over or when
// the line is free, whichever is later.
std::vector<std::int64_t> Chain(std::vector<std::pair<std::int64_t, int>> sends, std::int64_t byteUs) {
  std::sort(sends.begin(), sends.end());
  std::vector<std::int64_t> ends;
  std::int64_t free = INT64_MIN;
  for (const auto& [t, bytes] : sends) {
    free = std::max(free, t) + bytes * byteUs;
    ends.push_back(free);
  }
  return ends;
}

TEST(WireClock, DatesEachCommandOnTheChainOfTheBytesBeforeItInWhateverOrderItLearns) {
  const unsigned seed = Seed();
  SCOPED_TRACE("ZEMBRA_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 50; ++round) {
    const std::int64_t byteUs = 100 + rng() % 1000;
    std::vector<std::pair<std::int64_t, int>> sends;
    std::int64_t t = 1000000;
    for (int i = 0; i < 200; ++i) {
      t += 1 + rng() % (4 * byteUs);  // often while earlier bytes are on the line
      sends.push_back({t, 1 + static_cast<int>(rng() % 8)});
    }
    const std::vector<std::int64_t> ends = Chain(sends, byteUs);
    std::vector<std::size_t> order(sends.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Mostly in order, some late (a poll learnt of when its answer comes).
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
      if (rng() % 5 == 0) std::swap(order[i], order[i + 1]);
    WireClock clock([byteUs](std::size_t bytes) { return microseconds(byteUs * static_cast<std::int64_t>(bytes)); });
    for (std::size_t i : order) clock.Sent(At(sends[i].first), static_cast<std::size_t>(sends[i].second));
    for (std::size_t i = 0; i < sends.size(); ++i)
      ASSERT_EQ(clock.Arrival(At(sends[i].first)), At(ends[i])) << "command " << i;
    EXPECT_FALSE(clock.Arrival(At(1)));
  }
}

TEST(WireClock, ALineFasterThanItsBaudIsDatedAtTheSendTimesButOneStrayAnswerIsNotSuchALine) {
  WireClock clock([](std::size_t bytes) { return microseconds(1042 * static_cast<std::int64_t>(bytes)); });
  std::int64_t t = 0;
  // A real line: each answer later than its question could arrive, but
  // one answer paired with the wrong question (a late one from before).
  for (int i = 0; i < 10; ++i, t += 10000) {
    clock.Sent(At(t), 3);
    clock.Answered(At(t), At(t + (i == 0 ? 200 : 8000)));
  }
  EXPECT_TRUE(clock.LineTimed());
  EXPECT_EQ(clock.Arrival(At(10000)), At(13126));
  // A pseudo-terminal: the answers come back at once, every one of them.
  clock.Clear();
  for (int i = 0; i < 5; ++i, t += 500) {
    clock.Sent(At(t), 3);
    clock.Answered(At(t), At(t + 150));
  }
  EXPECT_FALSE(clock.LineTimed());
  EXPECT_EQ(clock.Arrival(At(t - 500)), At(t - 500));
  clock.Clear();
  EXPECT_TRUE(clock.LineTimed());
}

// A serial line and a drive in simulated time: bytes take `byteUs` each,
// the drive reads a poll when its last byte arrives and answers after
// `turnaroundUs`, the program polls again a little after each answer, and
// the motor follows each speed command as a first-order lag.
class SimulatedLine : public StepLink {
 public:
  SimulatedLine(std::mt19937& rng, std::int64_t byteUs, double tauMs) : m_rng(rng), m_byteUs(byteUs), m_tauMs(tauMs) {}
  void Serve(StepController& controller) { m_controller = &controller; }
  // The virtual drive's own model in place of the first-order motor: it
  // takes each command and each reading at its moment on the line.
  void Drive(sim::DriveModel& drive) { m_drive = &drive; }

  SendResult HoldForStep(StepKind) override {
    held = true;
    m_nextPoll = m_now;
    return SendResult::Sent;
  }
  void ReleaseFromStep() override {
    held = false;
    m_nextPoll.reset();
  }
  SendResult SendStepCommand(const std::string& command, LinkInstant* sentAt) override {
    if (refuse == command) return SendResult::NotWritten;
    sent.push_back(command);
    *sentAt = At(m_now);
    const std::int64_t arrives = std::max(m_now, m_txFree) + Bytes(command.size());
    m_txFree = arrives;
    if (m_drive) (void)m_drive->Handle(command.substr(0, command.size() - 1), DriveTimeAt(arrives));
    // The motor takes the command when its last byte arrives.
    m_from = Speed(arrives);
    m_since = arrives;
    m_toward = std::stod(command.substr(1));
    commandTimes.push_back(arrives);
    // Its "OK" takes its turn on the way back.
    m_rxFree = std::max(arrives + kTurnaroundUs, m_rxFree) + Bytes(4);
    return SendResult::Sent;
  }
  microseconds WireTime(std::size_t bytes) const override { return microseconds(Bytes(bytes)); }
  void PausePolls() override {
    m_paused = true;
    m_nextPoll.reset();
  }
  bool LineQuiet() const override { return m_paused && !m_inFlight; }
  void ResumePollsAt(LinkInstant at) override {
    m_paused = false;
    m_nextPoll = std::max(m_now, at.time_since_epoch().count());
  }

  // The motor's speed at `t` µs.
  double Speed(std::int64_t t) const {
    if (t <= m_since) return m_from;
    return m_toward + (m_from - m_toward) * std::exp(-(t - m_since) / 1000.0 / m_tauMs);
  }

  // Runs until the run ends or `limitUs` passes.
  void Run(std::int64_t limitUs) {
    std::int64_t nextTick = m_now;
    while (m_now < limitUs && (held || m_controller->Active())) {
      std::int64_t next = nextTick;
      if (m_inFlight) next = std::min(next, m_inFlight->answerAt);
      if (m_nextPoll) next = std::min(next, *m_nextPoll);
      m_now = next;
      if (m_inFlight && m_inFlight->answerAt == m_now) {
        const Poll answered = *m_inFlight;
        m_inFlight.reset();
        if (!m_paused) m_nextPoll = m_now + 50 + static_cast<std::int64_t>(m_rng() % 400);
        m_controller->OnSample(StepSample{answered.value, Tick(), At(answered.sentAt), 3, At(m_now)});
      } else if (m_nextPoll && *m_nextPoll == m_now && !m_inFlight) {
        m_nextPoll.reset();
        SendPoll();
      } else if (m_now == nextTick) {
        nextTick += 10000;
        m_controller->Tick(Tick());
      } else if (m_nextPoll && *m_nextPoll == m_now) {
        m_nextPoll = m_inFlight->answerAt + 1;  // one poll at a time
      }
    }
  }

  bool held = false;
  double vibration = 0.0;
  bool shakeFromStart = false;
  std::string refuse;
  std::vector<std::string> sent;
  std::vector<std::int64_t> commandTimes;  // when each command reached the drive
  std::vector<std::int64_t> pollGaps;      // between the polls' reads

 private:
  static constexpr std::int64_t kTurnaroundUs = 1000;
  struct Poll {
    std::int64_t sentAt;
    std::int64_t answerAt;
    double value;
  };
  std::int64_t Bytes(std::size_t n) const { return m_byteUs * static_cast<std::int64_t>(n); }
  std::uint32_t Tick() const { return static_cast<std::uint32_t>(m_now / 1000); }
  static sim::DriveTime DriveTimeAt(std::int64_t us) {
    return sim::DriveTime(static_cast<std::uint32_t>(us / 1000), static_cast<std::uint32_t>(us % 1000));
  }
  void SendPoll() {
    const std::int64_t read = std::max(m_now, m_txFree) + Bytes(3);
    m_txFree = read;
    if (m_lastRead) pollGaps.push_back(read - *m_lastRead);
    m_lastRead = read;
    const std::int64_t answer = std::max(read + kTurnaroundUs, m_rxFree) + Bytes(6);
    m_rxFree = answer;
    // With `vibration`, a motor sent back to standstill reads that much
    // off either way, by turns, and never comes to rest.
    m_shake = -m_shake;
    const bool back = m_toward == 0.0 && (!commandTimes.empty() || shakeFromStart);
    const double value = m_drive ? m_drive->Measure(sim::Measurement::Speed, DriveTimeAt(read)) : Speed(read);
    m_inFlight = Poll{m_now, answer, value + (back ? vibration * m_shake : 0.0)};
  }

  StepController* m_controller = nullptr;
  sim::DriveModel* m_drive = nullptr;
  std::mt19937& m_rng;
  std::int64_t m_byteUs;
  double m_tauMs;
  std::int64_t m_now = 5000000;
  std::int64_t m_txFree = 0;
  std::int64_t m_rxFree = 0;
  bool m_paused = false;
  std::optional<Poll> m_inFlight;
  std::optional<std::int64_t> m_nextPoll;
  std::optional<std::int64_t> m_lastRead;
  double m_shake = 1.0;
  double m_from = 0.0;
  double m_toward = 0.0;
  std::int64_t m_since = 0;
};

StepTestConditions Ready() {
  StepTestConditions c;
  c.connected = true;
  c.maxSpeed = 3000;
  c.encoderResolution = 10000;
  return c;
}

struct Outcome : StepObserver {
  void OnRepetitionRecorded(int done) override { recorded.push_back(done); }
  void OnStepEnded(const StepOutcome& o) override {
    cause = o.cause;
    trouble = o.trouble;
    if (o.run) run = *o.run;
  }
  std::vector<int> recorded;
  std::optional<StepEnd> cause;
  QString trouble;
  std::optional<StepRun> run;
};

struct RunResult {
  Outcome outcome;
  std::vector<std::int64_t> pollGaps;
  std::vector<std::string> sent;
  std::vector<std::int64_t> commandTimes;  // µs, when each command reached the drive
};

RunResult RunSteps(std::mt19937& rng, std::int64_t byteUs, double tau, StepTestSetup setup, std::string refuse = {},
                   double vibration = 0.0, bool shakeFromStart = false, sim::DriveModel* drive = nullptr) {
  SimulatedLine line(rng, byteUs, tau);
  StepController controller(line);
  line.Serve(controller);
  if (drive) line.Drive(*drive);
  line.refuse = std::move(refuse);
  line.vibration = vibration;
  line.shakeFromStart = shakeFromStart;
  RunResult run;
  controller.AddObserver(&run.outcome);
  EXPECT_FALSE(controller.Start(setup, Ready(), 5000));
  line.Run(5000000 + 60000000);
  EXPECT_FALSE(controller.Active());
  EXPECT_FALSE(line.held);
  run.pollGaps = line.pollGaps;
  run.sent = line.sent;
  run.commandTimes = line.commandTimes;
  return run;
}

double Median(std::vector<std::int64_t> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return static_cast<double>(v[v.size() / 2]);
}

TEST(RepeatedSteps, TheMergedCurveIsTheMotorsResponseAtEverySampleAndFinerThanThePolls) {
  const unsigned seed = Seed();
  SCOPED_TRACE("ZEMBRA_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  const double tau = 5.0;  // a rise of τ·ln 9 = 11 ms
  for (std::int64_t byteUs : {1042, 521}) {  // 9600 and 19200 baud
    for (std::uint32_t n : {1u, 8u}) {
      SCOPED_TRACE("byte " + std::to_string(byteUs) + " us, " + std::to_string(n) + " repetitions");
      const RunResult r = RunSteps(rng, byteUs, tau, {StepKind::SpeedStep, 500, 200, 20, n});
      ASSERT_EQ(r.outcome.cause, StepEnd::Finished) << r.outcome.trouble.toStdString();
      ASSERT_TRUE(r.outcome.run);
      const StepRun& run = *r.outcome.run;
      EXPECT_EQ(run.repetitions, static_cast<int>(n));
      EXPECT_EQ(std::count(r.sent.begin(), r.sent.end(), "V500\r"), static_cast<long>(n));
      // Every repetition's whole recording is in the merged curve.
      const double period0 = Median(r.pollGaps) / 1000.0;
      EXPECT_GT(run.samples.size(), static_cast<std::size_t>(0.8 * n * 200 / period0));
      // The poll period as the program measured it, against the simulation's.
      const double period = Median(r.pollGaps) / 1000.0;
      ASSERT_TRUE(run.pollPeriodMs);
      EXPECT_NEAR(*run.pollPeriodMs, period, 0.1 * period);
      ASSERT_TRUE(run.effectivePeriodMs);
      if (n == 1) {
        EXPECT_NEAR(*run.effectivePeriodMs, period, 0.1 * period);
      } else {
        EXPECT_LE(*run.effectivePeriodMs, period / 6.0);
      }
      // Each sample is the motor's speed at the instant it is dated with,
      // from the step's own arrival: the dating is exact on this line.
      for (const TimedValue& s : run.samples)
        ASSERT_NEAR(s.value, 500.0 * Unit(s.timeMs, tau), 0.5) << "t " << s.timeMs;
      // The rise needs samples on it: eight repetitions put them there.
      if (n == 8) {
        ASSERT_TRUE(run.figures.riseTimeMs.value);
        EXPECT_NEAR(*run.figures.riseTimeMs.value, tau * std::log(9.0), 0.3);
        ASSERT_TRUE(run.figures.settlingTimeMs.value);
        EXPECT_NEAR(*run.figures.settlingTimeMs.value, tau * std::log(50.0), 0.3);
      }
    }
  }
}

// The virtual drive's own model on a line of exact timing, 500 rpm steps
// with 加速度 at its maximum on three plants: eight repetitions sample six
// times finer than the polls, their merged curve lies on the drive's
// measurement at every instant the run dated, and it gives the trace's
// own rise, overshoot and settling. One repetition is as true at its
// samples, and too coarse for a fast plant's rise.
TEST(RepeatedSteps, OnTheDrivesOwnModelTheMergedCurveIsItsTrace) {
  const unsigned seed = Seed();
  SCOPED_TRACE("ZEMBRA_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  const int steepest = static_cast<int>(drive::ParameterTable::Info(drive::Field::Acceleration).range->max);
  struct Plant {
    double inertia;
    std::uint32_t recordMs;  // settled within the first four fifths after the step
  };
  for (std::int64_t byteUs : {1042, 521}) {
    for (const Plant plant : {Plant{0.3, 200}, Plant{1, 500}, Plant{10, 1600}}) {
      for (std::uint32_t n : {8u, 1u}) {
        SCOPED_TRACE("byte " + std::to_string(byteUs) + " us, inertia " + std::to_string(plant.inertia) + ", " +
                     std::to_string(n) + " repetitions");
        sim::DriveModel drive;
        drive.SetParameter(sim::DriveParameter::Acceleration, steepest);
        drive.Motor().SetPlant(sim::Plant{.inertia = plant.inertia});
        drive.Motor().SetEnabled(true);
        std::vector<sim::TraceRow> trace;
        drive.Motor().SetTraceSink([&trace](std::uint32_t tickMs, const sim::TraceRow& row) {
          trace.push_back(row);
          trace.back().timeMs = tickMs;
        });
        drive.Motor().AdvanceTo(4000);  // rows from before the line starts at 5 s
        const RunResult r = RunSteps(rng, byteUs, 0.0, {StepKind::SpeedStep, 500, plant.recordMs, 20, n}, {}, 0.0,
                                     false, &drive);
        ASSERT_EQ(r.outcome.cause, StepEnd::Finished) << r.outcome.trouble.toStdString();
        // The trace's rows up to the last reading and past it.
        drive.Motor().AdvanceTo(static_cast<std::uint32_t>(trace.back().timeMs) + 100);
        const StepRun& run = *r.outcome.run;
        std::vector<double> steps;  // ms, when the drive had each step
        for (std::size_t i = 0; i < r.sent.size(); ++i)
          if (r.sent[i] == "V500\r") steps.push_back(static_cast<double>(r.commandTimes[i]) / 1000.0);
        ASSERT_EQ(steps.size(), n);
        const StepTruth truth = StepTruthCheck::Compare(run, [&](int k, double t) -> std::optional<double> {
          const std::optional<sim::TraceRow> row = sim::TraceAt(trace, steps[static_cast<std::size_t>(k)] + t);
          return row ? std::optional(row->measuredRpm) : std::nullopt;
        });
        EXPECT_EQ(truth.samples, run.samples.size());
        // The drive answers in whole rpm; nothing else parts the two.
        EXPECT_LE(truth.rmsDistance, 0.5);
        ASSERT_TRUE(run.pollPeriodMs && run.effectivePeriodMs);
        if (n == 1) continue;
        EXPECT_LE(*run.effectivePeriodMs, *run.pollPeriodMs / 6.0);
        EXPECT_TRUE(StepTruthCheck::TimesAgree(run.figures.riseTimeMs, truth.record.riseTimeMs));
        EXPECT_TRUE(StepTruthCheck::OvershootsAgree(run.figures.overshootPercent, truth.record.overshootPercent));
        EXPECT_TRUE(StepTruthCheck::SettlingAgrees(run.figures.settlingTimeMs, truth))
            << *run.figures.settlingTimeMs.value << " against " << truth.record.settlingTimeMs.value.value_or(-1);
      }
    }
  }
}

TEST(RepeatedSteps, EachRepetitionWaitsForRestAndOneThatGoesWrongEndsTheRun) {
  const unsigned seed = Seed();
  SCOPED_TRACE("ZEMBRA_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  {
    // A motor that takes 20 τ to come back: each repetition waits for it.
    const RunResult r = RunSteps(rng, 521, 30.0, {StepKind::SpeedStep, 500, 150, 20, 3});
    ASSERT_EQ(r.outcome.cause, StepEnd::Finished) << r.outcome.trouble.toStdString();
    EXPECT_EQ(r.outcome.recorded, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.sent, (std::vector<std::string>{"V500\r", "V0\r", "V500\r", "V0\r", "V500\r", "V0\r"}));
    // Every repetition started from rest, so the merged curve starts there.
    for (const TimedValue& s : r.outcome.run->samples) {
      if (s.timeMs >= 0) continue;
      ASSERT_NEAR(s.value, 0.0, 0.02 * 500) << s.timeMs;
    }
  }
  {
    // A motor that shakes after the return never comes to rest: the run
    // gives up on it and stops it.
    const RunResult r = RunSteps(rng, 521, 5.0, {StepKind::SpeedStep, 500, 150, 20, 2}, {}, 20.0);
    EXPECT_EQ(r.outcome.cause, StepEnd::NotSettled);
    EXPECT_FALSE(r.outcome.run);
    EXPECT_TRUE(r.outcome.trouble.contains(QStringLiteral("返回后"))) << r.outcome.trouble.toStdString();
    EXPECT_EQ(r.sent, (std::vector<std::string>{"V500\r", "V0\r", "V0\r"}));
  }
  {
    // A repeated run does not step from a motor that is not at rest: it
    // waits, and gives up as it would after a return.
    const RunResult r = RunSteps(rng, 521, 5.0, {StepKind::SpeedStep, 500, 150, 20, 2}, {}, 20.0, true);
    EXPECT_EQ(r.outcome.cause, StepEnd::NotSettled);
    EXPECT_TRUE(r.outcome.trouble.contains(QStringLiteral("阶跃前"))) << r.outcome.trouble.toStdString();
    EXPECT_EQ(r.sent, (std::vector<std::string>{"V0\r"}));
  }
  {
    // The first repetition's return cannot go out: the run ends there,
    // with V0 tried, and nothing is kept.
    const RunResult r = RunSteps(rng, 521, 5.0, {StepKind::SpeedStep, 500, 150, 20, 4}, "V0\r");
    EXPECT_EQ(r.outcome.cause, StepEnd::CommandRefused);
    EXPECT_FALSE(r.outcome.run);
    EXPECT_TRUE(r.outcome.trouble.contains(QStringLiteral("返回命令"))) << r.outcome.trouble.toStdString();
    EXPECT_EQ(std::count(r.sent.begin(), r.sent.end(), "V500\r"), 1);
  }
}

}  // namespace
}  // namespace zembra
