#pragma once
// Reports to test with: random but valid parameter values with random
// states, a reference scheme that differs in a few places, and kept step
// runs made the way the page makes them (samples of a second-order
// response analysed by StepResponse, kept by StepRunHistory), so the runs'
// adapter is part of every report tested. Seeded: ZEMBRA_SEED repeats one.
#include <QDateTime>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "drive/HeldValues.h"
#include "drive/ParameterTable.h"
#include "tuning/StepRunHistory.h"
#include "report/DriveState.h"
#include "report/Fingerprint.h"
#include "report/ParameterRows.h"
#include "report/StepRunsAdapter.h"

namespace zembra::test {

inline std::uint32_t ReportSeed() {
  if (const char* seed = std::getenv("ZEMBRA_SEED")) return static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10));
  return std::random_device{}();
}

// A value the field can hold, mostly inside its range.
inline double RandomValue(drive::Field field, std::mt19937& rng) {
  const drive::FieldInfo& info = drive::ParameterTable::Info(field);
  if (info.kind == drive::ControlKind::RadioGroup)
    return std::uniform_int_distribution<int>(0, static_cast<int>(info.choices.size()) - 1)(rng);
  if (info.kind == drive::ControlKind::Check) return std::uniform_int_distribution<int>(0, 1)(rng);
  if (field == drive::Field::SerialBaud)
    return std::uniform_int_distribution<int>(0, static_cast<int>(drive::ParameterTable::SerialBaudItems().size()) - 1)(rng);
  if (field == drive::Field::CanBaud)
    return std::uniform_int_distribution<int>(0, static_cast<int>(drive::ParameterTable::CanBaudItems().size()) - 1)(rng);
  double low = 0, high = 30000;
  if (info.range) {
    low = std::max(info.range->min, -2100000000.0);
    high = std::min(info.range->max, 2100000000.0);
  }
  if (field == drive::Field::EncoderResolution) return 4 * std::uniform_int_distribution<int>(1, 16383)(rng);
  if (info.type == drive::ValueType::Float)
    return std::round(std::uniform_real_distribution<double>(0, 5000)(rng) * 10) / 10;
  return std::uniform_int_distribution<long long>(static_cast<long long>(low), static_cast<long long>(high))(rng);
}

inline drive::ParameterSet RandomSet(std::mt19937& rng) {
  drive::ParameterSet set;
  for (const drive::FieldInfo& info : drive::ParameterTable::Fields()) set.Set(info.field, RandomValue(info.field, rng));
  return set;
}

// A second-order step response of `size`, sampled every few milliseconds
// from 200 ms before the step to `recordMs` after it; `repetitions` merged
// the way repeated steps are, at a finer effective period.
inline StepRun SyntheticRun(std::mt19937& rng, StepKind kind, int size, int recordMs, int repetitions = 1) {
  std::uniform_real_distribution<double> zeta(0.3, 1.1);
  std::uniform_real_distribution<double> omega(0.02, 0.08);  // rad/ms
  const double z = zeta(rng), w = omega(rng);
  StepRun run;
  run.kind = kind;
  run.size = size;
  run.target = size;
  run.repetitions = repetitions;
  run.pollPeriodMs = std::uniform_real_distribution<double>(3.0, 5.0)(rng);
  if (repetitions > 1) run.effectivePeriodMs = *run.pollPeriodMs / repetitions;
  const double period = run.effectivePeriodMs.value_or(*run.pollPeriodMs);
  for (double t = -200; t <= recordMs; t += period) {
    double v = 0;
    if (t > 0 && z < 1) {
      const double wd = w * std::sqrt(1 - z * z);
      v = 1 - std::exp(-z * w * t) * (std::cos(wd * t) + z / std::sqrt(1 - z * z) * std::sin(wd * t));
    } else if (t > 0) {
      v = 1 - std::exp(-w * t) * (1 + w * t);
    }
    run.samples.push_back({t, size * v});
  }
  run.figures = StepResponse::Analyse(run.samples, {0.0, static_cast<double>(size), 0.0});
  auto gain = [&rng](int low, int high) {
    return ShownGain{static_cast<double>(std::uniform_int_distribution<int>(low, high)(rng)),
                     std::bernoulli_distribution(0.2)(rng)};
  };
  run.gains = {gain(0, 10000), gain(1, 10000), gain(0, 1000), gain(1, 30000)};
  if (kind == StepKind::RelativeMove) run.gains.feedForward = gain(0, 100);
  return run;
}

struct SampleReport {
  report::ReportContent content;
  drive::ParameterSet values;     // what the page holds
  drive::ParameterSet reference;  // the scheme beside it
  StepRunHistory history;         // the runs kept on the page
};

inline SampleReport MakeSampleReport(std::mt19937& rng, int runs, int recordMs = 1000) {
  SampleReport sample;
  sample.values = RandomSet(rng);
  sample.reference = sample.values;
  for (int i = 0; i < 3; ++i) {
    const drive::Field field = static_cast<drive::Field>(std::uniform_int_distribution<int>(2, 30)(rng));
    sample.reference.Set(field, RandomValue(field, rng));
  }
  drive::HeldValues held(sample.values);
  held.SetFromDrive(drive::Field::QuadratureInductance, 0, std::string("ERR"));
  sample.values = held.Values();
  std::vector<report::ParameterFacts> facts;
  for (std::size_t i = 0; i < drive::kFieldCount; ++i)
    facts.push_back({static_cast<report::ParameterSource>(std::uniform_int_distribution<int>(0, 2)(rng)), false});
  facts[drive::Index(drive::Field::QuadratureInductance)] = {report::ParameterSource::Read, true};

  report::ReportContent& c = sample.content;
  c.header.created = QDateTime::currentDateTime();
  c.header.programVersion = QStringLiteral("1.0.0");
  c.header.port = QStringLiteral("/dev/ttyUSB0");
  c.header.baud = 9600;
  StatusPanelModel panel;
  panel.OnVersion(QStringLiteral("QNDX7720,2.05"));
  panel.OnStatus("100110");
  panel.OnAlarms("0010000001");
  panel.OnTemperature(41);
  panel.RefreshTick();
  c.drive = report::DriveStateOf(panel, held);
  c.parameters = report::ParameterRows::Build(held, [&facts](drive::Field f) { return facts[drive::Index(f)]; },
                                              sample.reference);
  c.reference = report::ParameterRows::Summarise(QStringLiteral("/tmp/参照方案.qnd"), c.parameters);
  report::ReportLastWrite write;
  write.finished = QDateTime::currentDateTime().addSecs(-600);
  write.parameters = 36;
  write.commandsSent = 36;
  write.commandsTotal = 36;
  write.whole = true;
  write.verification = report::ReportVerification{report::ReportVerification::Outcome::Passed, 36, 36, {}, {}, {}};
  c.lastWrite = write;
  // The second run repeated for certain, the others now and then.
  for (int i = 0; i < runs; ++i) {
    const StepKind kind = i % 3 == 2 ? StepKind::RelativeMove : StepKind::SpeedStep;
    const int repetitions = std::uniform_int_distribution<int>(i == 1 ? 2 : 1, 8)(rng);
    sample.history.Add(SyntheticRun(rng, kind, kind == StepKind::SpeedStep ? 1000 : 20000, recordMs, repetitions));
  }
  c.runs = report::RunsOf(sample.history);
  c.fingerprint = report::Fingerprint::Of(held.Values());
  return sample;
}

}  // namespace zembra::test
