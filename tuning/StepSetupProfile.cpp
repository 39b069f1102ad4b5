/*
 * Reads the five stored step settings through Profile's integer getter and writes them back the
 * same way. Stored takes what the file holds with light checks only: an unknown kind or a negative
 * count falls back to the default. Load returns that result whole when StepTest::SetupFault
 * accepts it. Otherwise it rebuilds from the defaults, keeps the stored kind, and takes the other
 * values one at a time.
 */
#include "tuning/StepSetupProfile.h"

#include <QString>

namespace zembra {
namespace {

const QString kKind = QStringLiteral("StepKind");
const QString kSize = QStringLiteral("StepSize");
const QString kRecordMs = QStringLiteral("StepRecordMs");
const QString kPreShare = QStringLiteral("StepPreShare");
const QString kRepetitions = QStringLiteral("StepRepetitions");

// What the file holds, unchecked; a negative number is nothing an
// unsigned setting could hold and stands for the default.
StepTestSetup Stored(const Profile& profile) {
  const StepTestSetup defaults;
  StepTestSetup stored = defaults;
  const int kind = profile.GetInt(kKind, static_cast<int>(defaults.kind));
  if (kind == static_cast<int>(StepKind::SpeedStep) || kind == static_cast<int>(StepKind::RelativeMove))
    stored.kind = static_cast<StepKind>(kind);
  stored.size = profile.GetInt(kSize, defaults.size);
  // A negative value such as -1 returns the fallback; any other value is cast to unsigned as it
  // stands.
  auto count = [&](const QString& key, std::uint32_t fallback) {
    const int value = profile.GetInt(key, static_cast<int>(fallback));
    return value < 0 ? fallback : static_cast<std::uint32_t>(value);
  };
  stored.recordMs = count(kRecordMs, defaults.recordMs);
  stored.preSharePercent = count(kPreShare, defaults.preSharePercent);
  stored.repetitions = count(kRepetitions, defaults.repetitions);
  return stored;
}

}  // namespace

StepTestSetup StepSetupProfile::Load(const Profile& profile) {
  const StepTestSetup stored = Stored(profile);
  if (!StepTest::SetupFault(stored)) return stored;
  // Each value on its own, so one bad entry does not cost the good ones.
  StepTestSetup kept;
  kept.kind = stored.kind;
  // The fields are tried in this order: size, recording length, pre-step share, repetitions. Each
  // is tried on top of the values already kept and stays only if the whole setup still passes. So
  // a stored size of 0 leaves the default size, while a valid recording length is still taken.
  for (auto take : {+[](StepTestSetup& s, const StepTestSetup& f) { s.size = f.size; },
                    +[](StepTestSetup& s, const StepTestSetup& f) { s.recordMs = f.recordMs; },
                    +[](StepTestSetup& s, const StepTestSetup& f) { s.preSharePercent = f.preSharePercent; },
                    +[](StepTestSetup& s, const StepTestSetup& f) { s.repetitions = f.repetitions; }}) {
    StepTestSetup trial = kept;
    take(trial, stored);
    if (!StepTest::SetupFault(trial)) kept = trial;
  }
  return kept;
}

void StepSetupProfile::Save(Profile& profile, const StepTestSetup& setup) {
  profile.WriteInt(kKind, static_cast<int>(setup.kind));
  profile.WriteInt(kSize, setup.size);
  profile.WriteInt(kRecordMs, static_cast<int>(setup.recordMs));
  profile.WriteInt(kPreShare, static_cast<int>(setup.preSharePercent));
  profile.WriteInt(kRepetitions, static_cast<int>(setup.repetitions));
}

}  // namespace zembra
