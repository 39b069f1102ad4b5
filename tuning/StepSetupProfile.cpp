#include "tuning/StepSetupProfile.h"

#include <QString>

namespace zembra {
namespace {

const QString kKind = QStringLiteral("StepKind");
const QString kSize = QStringLiteral("StepSize");
const QString kRecordMs = QStringLiteral("StepRecordMs");
const QString kPreShare = QStringLiteral("StepPreShare");

}  // namespace

StepTestSetup StepSetupProfile::Load(const Profile& profile) {
  const StepTestSetup defaults;
  StepTestSetup setup = defaults;
  const int kind = profile.GetInt(kKind, static_cast<int>(defaults.kind));
  if (kind == static_cast<int>(StepKind::SpeedStep) || kind == static_cast<int>(StepKind::RelativeMove))
    setup.kind = static_cast<StepKind>(kind);
  setup.size = profile.GetInt(kSize, defaults.size);
  // A negative number is nothing an unsigned setting could hold.
  const int record = profile.GetInt(kRecordMs, static_cast<int>(defaults.recordMs));
  const int share = profile.GetInt(kPreShare, static_cast<int>(defaults.preSharePercent));
  setup.recordMs = record < 0 ? defaults.recordMs : static_cast<std::uint32_t>(record);
  setup.preSharePercent = share < 0 ? defaults.preSharePercent : static_cast<std::uint32_t>(share);
  if (StepTest::SetupFault(setup)) {
    // Each value alone, so one bad entry does not cost the good ones.
    StepTestSetup kept = defaults;
    kept.kind = setup.kind;
    for (auto take : {+[](StepTestSetup& s, const StepTestSetup& f) { s.size = f.size; },
                      +[](StepTestSetup& s, const StepTestSetup& f) { s.recordMs = f.recordMs; },
                      +[](StepTestSetup& s, const StepTestSetup& f) { s.preSharePercent = f.preSharePercent; }}) {
      StepTestSetup trial = kept;
      take(trial, setup);
      if (!StepTest::SetupFault(trial)) kept = trial;
    }
    setup = kept;
  }
  return setup;
}

void StepSetupProfile::Save(Profile& profile, const StepTestSetup& setup) {
  profile.WriteInt(kKind, static_cast<int>(setup.kind));
  profile.WriteInt(kSize, setup.size);
  profile.WriteInt(kRecordMs, static_cast<int>(setup.recordMs));
  profile.WriteInt(kPreShare, static_cast<int>(setup.preSharePercent));
}

}  // namespace zembra
