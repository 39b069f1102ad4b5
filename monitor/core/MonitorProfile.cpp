/*
 * Maps MonitorSettings fields to four integer keys in the Profile. Load reads each key with the
 * current setting as its default, so a missing key changes nothing, and it accepts a stored value
 * only if it passes its check. The Save methods each write only their own keys.
 */
#include "monitor/core/MonitorProfile.h"

#include <QString>

#include "monitor/core/ChartScale.h"

namespace zembra {
namespace {

const QString kContent = QStringLiteral("MonitorContent");
const QString kFastSampling = QStringLiteral("MonitorFastSampling");
const QString kYSpan = QStringLiteral("MonitorYSpan");
const QString kXSpan = QStringLiteral("MonitorXSpan");

}  // namespace

void MonitorProfile::Load(const Profile& profile, MonitorSettings& settings) {
  const int content = profile.GetInt(kContent, static_cast<int>(settings.content));
  // A stored number outside Speed..UserCommand leaves the current content unchanged.
  if (content >= static_cast<int>(MonitorContent::Speed) && content <= static_cast<int>(MonitorContent::UserCommand))
    settings.content = static_cast<MonitorContent>(content);
  // Any non-zero stored value turns fast sampling on.
  settings.fastSampling = profile.GetInt(kFastSampling, settings.fastSampling ? 1 : 0) != 0;
  // The page refuses spans below these when the user sets them.
  const int ySpan = profile.GetInt(kYSpan, static_cast<int>(settings.ySpan));
  const int xSpan = profile.GetInt(kXSpan, static_cast<int>(settings.xSpan));
  // Spans below the minimums, negatives included, are ignored: a stored X span of 50 fails against
  // 100 and keeps the current one.
  if (ySpan >= ChartScale::kMinYSpan) settings.ySpan = static_cast<std::uint32_t>(ySpan);
  if (xSpan >= ChartScale::kMinXSpan) settings.xSpan = static_cast<std::uint32_t>(xSpan);
}

// Either key present is enough for the spans to count as set by the user.
bool MonitorProfile::HoldsSpans(const Profile& profile) { return profile.Contains(kYSpan) || profile.Contains(kXSpan); }

void MonitorProfile::SaveContent(Profile& profile, MonitorContent content) {
  profile.WriteInt(kContent, static_cast<int>(content));
}

void MonitorProfile::SaveFastSampling(Profile& profile, bool on) { profile.WriteInt(kFastSampling, on ? 1 : 0); }

void MonitorProfile::SaveSpans(Profile& profile, std::uint32_t ySpan, std::uint32_t xSpan) {
  profile.WriteInt(kYSpan, static_cast<int>(ySpan));
  profile.WriteInt(kXSpan, static_cast<int>(xSpan));
}

}  // namespace zembra
