#pragma once
// The virtual drive's own model (protocol and motor) behind a serial line
// in simulated time, for whole tunings that run in a fraction of a second:
// bytes take their time on the line each way, the drive acts on a command
// and reads a value when the command's last byte arrives, answers after a
// turnaround, and the program side polls again the moment an answer is in.
// It is the step test's link (StepLink) and the tuner's gain link at once,
// and can fall silent or lose its port on demand.
#include <QCoreApplication>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "drive/ParameterTable.h"
#include "link/ReplyText.h"
#include "sim/DriveModel.h"
#include "tuning/GainLink.h"
#include "tuning/StepController.h"

namespace zembra::test {

class SimulatedDrive : public StepLink, public tuning::GainLink {
 public:
  static constexpr std::int64_t kTurnaroundUs = 300;
  static constexpr std::int64_t kReplyTimeoutUs = 450000;  // the link's
  static constexpr std::int64_t kReadPauseUs = 50000;      // the read sequence's
  static constexpr std::int64_t kTickUs = 10000;           // the host's timer

  SimulatedDrive(const sim::DriveSettings& settings, const sim::Plant& plant, int baud, std::uint64_t seed)
      : m_byteUs(10000000 / baud), m_rng(seed) {
    m_model.LoadSettings(settings);
    m_model.Motor().SetPlant(plant);
    m_model.Motor().SetTraceSink([this](std::uint32_t tickMs, const sim::TraceRow& row) {
      m_trace.push_back(row);
      m_trace.back().timeMs = tickMs;
    });
    m_model.Motor().AdvanceTo(Time(m_now));
  }

  void Serve(StepController& controller) { m_controller = &controller; }

  // ---- the host's side: time, ticks and faults

  std::uint32_t Tick() const { return static_cast<std::uint32_t>(m_now / 1000); }
  std::int64_t Now() const { return m_now; }
  // Runs events, the controller's ticks and the program's posted messages
  // until `done` holds or `forUs` of simulated time pass.
  bool RunUntil(const std::function<bool()>& done, std::int64_t forUs) {
    const std::int64_t limit = m_now + forUs;
    while (!done()) {
      QCoreApplication::processEvents();
      if (done()) break;
      if (m_now >= limit) return false;
      const auto next = m_events.begin();
      const std::int64_t tick = m_nextTick;
      if (next != m_events.end() && next->first <= tick) {
        m_now = std::max(m_now, next->first);
        auto action = std::move(next->second);
        m_events.erase(next);
        action();
      } else {
        m_now = std::max(m_now, tick);
        m_nextTick = m_now + kTickUs;
        if (m_controller) m_controller->Tick(Tick());
      }
    }
    return true;
  }
  void SetSilent(bool silent) { m_silent = silent; }
  void Unplug() { m_unplugged = true; }
  // A command straight to the drive, as from another window (急停's "SBS").
  void Command(const std::string& text) { (void)Transmit(text, nullptr); }
  sim::MotorModel::Gains Gains() const { return m_model.Motor().CurrentSettings().gains; }
  // What the drive holds for one of the loops' gains now.
  int Held(drive::Field field) const { return m_model.Parameter(ParameterOf(field)); }
  // The next answer to a poll reads `value` whatever the motor does: a
  // motor the step test must take as running away.
  void Spike(double value) { m_spike = value; }
  const std::vector<sim::TraceRow>& Trace() const { return m_trace; }
  const std::vector<std::string>& Received() const { return m_received; }

  // ---- StepLink

  SendResult HoldForStep(StepKind kind) override {
    if (m_unplugged) return SendResult::NotWritten;
    m_held = true;
    m_paused = false;
    m_poll = kind == StepKind::SpeedStep ? "GV\r" : "GM\r";
    SendPoll();
    return SendResult::Sent;
  }
  void ReleaseFromStep() override {
    m_held = false;
    ++m_pollGeneration;
    m_inFlight = false;
  }
  SendResult SendStepCommand(const std::string& command, LinkInstant* sentAt) override {
    if (m_unplugged) return SendResult::NotWritten;
    if (sentAt) *sentAt = At(m_now);
    (void)Transmit(command, nullptr);
    return SendResult::Sent;
  }
  std::chrono::microseconds WireTime(std::size_t bytes) const override {
    return std::chrono::microseconds(Bytes(bytes));
  }
  void PausePolls() override { m_paused = true; }
  bool LineQuiet() const override { return m_paused && !m_inFlight; }
  void ResumePollsAt(LinkInstant at) override {
    m_paused = false;
    if (!m_inFlight) Schedule(std::max(m_now, at.time_since_epoch().count()), [this, g = m_pollGeneration] {
        if (g == m_pollGeneration && m_held && !m_paused && !m_inFlight) SendPoll();
      });
  }

  // ---- GainLink

  bool Read(std::vector<drive::Field> fields, ReadDone done) override {
    if (m_gainBusy) return false;
    m_gainBusy = true;
    auto report = std::make_shared<tuning::ReadReport>();
    std::int64_t at = m_now;
    for (drive::Field field : fields) {
      const drive::ReadStep* step = drive::ParameterTable::ReadStepOf(field);
      if (!step) continue;
      at = ReadOne(*step, field, at, report);
    }
    ScheduleGain(at, [this, report, done] {
      m_gainBusy = false;
      done(*report);
    });
    return true;
  }
  bool Write(drive::DriveCommand command, WriteDone done) override {
    if (m_gainBusy) return false;
    m_gainBusy = true;
    ++writes;
    if (m_unplugged) {
      ScheduleGain(m_now, [this, done] {
        m_gainBusy = false;
        done({tuning::WriteAnswer::Unanswered, true});
      });
      return true;
    }
    const std::int64_t sent = m_now;
    std::optional<std::int64_t> answered;
    const std::string reply = Transmit(command.text, &answered);
    const tuning::WriteAnswer answer = !answered                 ? tuning::WriteAnswer::Unanswered
                                       : ContainsErr(reply)      ? tuning::WriteAnswer::Rejected
                                                                 : tuning::WriteAnswer::Accepted;
    const std::int64_t pauseEnd = sent + Bytes(command.text.size()) + command.pauseAfter.count() * 1000;
    const std::int64_t end = answered ? std::max(*answered, pauseEnd) : sent + kReplyTimeoutUs;
    ScheduleGain(end, [this, done, answer] {
      m_gainBusy = false;
      done({answer, false});
    });
    return true;
  }
  void Cancel() override {
    ++m_gainGeneration;
    m_gainBusy = false;
  }

  int writes = 0;

  // The virtual drive's own name of one of the loops' gains.
  static sim::DriveParameter ParameterOf(drive::Field field) {
    switch (field) {
      case drive::Field::SpeedProportional: return sim::DriveParameter::SpeedProportional;
      case drive::Field::SpeedIntegral: return sim::DriveParameter::SpeedIntegral;
      case drive::Field::PositionProportional: return sim::DriveParameter::PositionProportional;
      default: return sim::DriveParameter::PositionDerivative;
    }
  }

 private:
  static LinkInstant At(std::int64_t us) { return LinkInstant(std::chrono::microseconds(us)); }
  static sim::DriveTime Time(std::int64_t us) {
    return sim::DriveTime(static_cast<std::uint32_t>(us / 1000), static_cast<std::uint32_t>(us % 1000));
  }
  std::int64_t Bytes(std::size_t n) const { return m_byteUs * static_cast<std::int64_t>(n); }
  void Schedule(std::int64_t at, std::function<void()> action) { m_events.emplace(at, std::move(action)); }
  void ScheduleGain(std::int64_t at, std::function<void()> action) {
    Schedule(at, [this, g = m_gainGeneration, action = std::move(action)] {
      if (g == m_gainGeneration) action();
    });
  }

  // Sends `text` now: the drive has it when its last byte arrives, and
  // its answer (unless silent) arrives at *answered. Returns the reply.
  std::string Transmit(const std::string& text, std::optional<std::int64_t>* answered) {
    if (m_unplugged) return {};
    const std::int64_t arrival = std::max(m_now, m_txFree) + Bytes(text.size());
    m_txFree = arrival;
    std::string line = text;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (m_silent) return {};
    m_received.push_back(line);
    const std::string reply = m_model.Handle(line, Time(arrival));
    if (reply.empty()) return {};
    const std::int64_t answer = std::max(arrival + kTurnaroundUs, m_rxFree) + Bytes(reply.size());
    m_rxFree = answer;
    if (answered) *answered = answer;
    return reply.substr(1);  // without the "#"
  }

  std::int64_t ReadOne(const drive::ReadStep& step, drive::Field field, std::int64_t at,
                       const std::shared_ptr<tuning::ReadReport>& report) {
    const std::int64_t saved = m_now;
    m_now = at;
    std::optional<std::int64_t> answered;
    const std::string reply = Transmit(std::string(step.command), &answered);
    m_now = saved;
    if (m_unplugged) report->lineLost = true;
    if (!answered) return at + kReplyTimeoutUs + kReadPauseUs;
    report->values.push_back({field, LeadingInt(reply)});
    return *answered + kReadPauseUs;
  }

  void SendPoll() {
    if (m_unplugged) return;
    const std::int64_t sent = m_now;
    std::optional<std::int64_t> answered;
    const std::string reply = Transmit(m_poll, &answered);
    m_inFlight = true;
    const std::uint64_t generation = m_pollGeneration;
    // A poll left unanswered is asked again a while later, as the page does.
    const std::int64_t at = answered ? *answered : sent + 100000;
    Schedule(at, [this, generation, sent, answered, reply] {
      if (generation != m_pollGeneration) return;
      m_inFlight = false;
      // Polls held back when the answer came resume where the step says.
      const bool wasPaused = m_paused;
      const double value = m_spike ? *std::exchange(m_spike, std::nullopt) : LeadingInt(reply);
      if (answered && m_controller) m_controller->OnSample(StepSample{value, Tick(), At(sent), m_poll.size(), At(*answered)});
      if (!m_held || m_paused || wasPaused) return;
      // The window takes a moment to send the next.
      const std::int64_t gap = 50 + static_cast<std::int64_t>(m_rng() % 400);
      Schedule(m_now + gap, [this, generation] {
        if (generation == m_pollGeneration && m_held && !m_paused && !m_inFlight) SendPoll();
      });
    });
  }

  sim::DriveModel m_model;
  std::optional<double> m_spike;
  std::int64_t m_byteUs;
  std::mt19937_64 m_rng;
  StepController* m_controller = nullptr;
  std::int64_t m_now = 5000000;
  std::int64_t m_nextTick = 5000000;
  std::int64_t m_txFree = 0;
  std::int64_t m_rxFree = 0;
  std::multimap<std::int64_t, std::function<void()>> m_events;
  std::vector<sim::TraceRow> m_trace;
  std::vector<std::string> m_received;
  bool m_silent = false;
  bool m_unplugged = false;
  bool m_held = false;
  bool m_paused = false;
  bool m_inFlight = false;
  std::string m_poll = "GV\r";
  std::uint64_t m_pollGeneration = 0;
  bool m_gainBusy = false;
  std::uint64_t m_gainGeneration = 0;
};

}  // namespace zembra::test
