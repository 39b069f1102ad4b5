#pragma once
// The fingerprint of a parameter list: SHA-256 over its canonical form, so
// that a drive read months later, or a scheme file backed up from it, can
// be checked against a report by anyone (docs/report.md defines it).
//
// The canonical form holds the scheme keys of every parameter a drive
// holds (not the few that live only in scheme files), in the scheme's
// order, one line each: the key, "=", the value exactly as a scheme file
// writes it ("1.500000e+003"), and a line feed (0x0A) — after the last
// line too. UTF-8, no byte-order mark, no blanks.
#include <QByteArray>
#include <string>
#include <string_view>
#include <vector>

#include "drive/ParameterSet.h"
#include "drive/SchemeMapping.h"

namespace zembra::report {

struct KeyValue {
  std::string key;
  std::string value;
};

class Fingerprint {
 public:
  // Whether the field's scheme key is part of the canonical form.
  static bool Covers(drive::Field field);
  // The covered keys of `set` in their order, with their scheme texts.
  static std::vector<KeyValue> Entries(const drive::ParameterSet& set);

  static QByteArray Canonical(const std::vector<KeyValue>& entries);
  // SHA-256 of the bytes, 64 lower-case hex digits.
  static std::string Sha256(const QByteArray& bytes);
  static std::string Of(const drive::ParameterSet& set) { return Sha256(Canonical(Entries(set))); }
};

}  // namespace zembra::report
