#pragma once
// The monitoring page's own settings as the program's settings file keeps
// them between sessions: what is polled, fast sampling, and the axis spans
// the user set. A stored value the page could not show (edited by hand,
// written by another version) is read as the default.
#include "monitor/core/MonitorSettings.h"
#include "platform/Profile.h"

namespace zembra {

class MonitorProfile {
 public:
  // Into `settings`, leaving what the file does not hold as it is.
  static void Load(const Profile& profile, MonitorSettings& settings);
  // Whether the user ever set the spans: only then do they shape the view
  // at start, which otherwise opens as it always did.
  static bool HoldsSpans(const Profile& profile);

  static void SaveContent(Profile& profile, MonitorContent content);
  static void SaveFastSampling(Profile& profile, bool on);
  static void SaveSpans(Profile& profile, std::uint32_t ySpan, std::uint32_t xSpan);
};

}  // namespace zembra
