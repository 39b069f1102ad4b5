#pragma once
// A parameter set as the "option" section of a scheme file (*.qnd): the 43
// keys in their order and formats. The store does the file; this decides
// what goes into it and what comes out.
#include <string>
#include <string_view>
#include <vector>

#include "common/IniStore.h"
#include "drive/ParameterSet.h"

namespace zembra::drive {

// One key of a scheme as a file holds it: the key and its value's text,
// both UTF-8 ("最大峰值电流", "1.500000e+003").
struct SchemeEntry {
  std::string_view key;
  Field field;
  std::string value;
  bool operator==(const SchemeEntry&) const = default;
};

enum class SchemeLoadResult {
  Loaded,
  NoOptionSection,  // not a scheme file: refused, the set is unchanged
  NoKnownKey,       // an "option" section without any scheme key: refused likewise
};

class SchemeMapping {
 public:
  // Sets the 43 keys in section "option", in order, appending a missing
  // section or key; every other section and key of the store stays as and
  // where it is.
  static void Store(const ParameterSet& set, CIniStore& store);
  // Reads the keys into `set`. A missing key reads as 0 (list selections:
  // no RS-232 rate, CAN "125"); fields outside the scheme keep their value.
  static SchemeLoadResult Load(CIniStore& store, ParameterSet& set);

  // The 43 keys in their order with the texts Store() writes for them.
  static std::vector<SchemeEntry> Entries(const ParameterSet& set);
};

}  // namespace zembra::drive
