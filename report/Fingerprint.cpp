/*
 * Computes a parameter set's fingerprint in three steps. Entries keeps the covered scheme keys in
 * the mapping's order, Canonical joins them as key=value lines, and Sha256 hashes those bytes.
 */
#include "report/Fingerprint.h"

#include <QCryptographicHash>

#include "drive/ParameterTable.h"

namespace zembra::report {

// A field counts only when it has a scheme key and is not marked scheme-only.
bool Fingerprint::Covers(drive::Field field) {
  return drive::ParameterTable::SchemeKeyOf(field) && !drive::ParameterTable::Info(field).schemeOnly;
}

std::vector<KeyValue> Fingerprint::Entries(const drive::ParameterSet& set) {
  std::vector<KeyValue> entries;
  // The mapping's list is a temporary, so each value is moved out of it rather than copied.
  for (drive::SchemeEntry& entry : drive::SchemeMapping::Entries(set))
    if (Covers(entry.field)) entries.push_back({std::string(entry.key), std::move(entry.value)});
  return entries;
}

QByteArray Fingerprint::Canonical(const std::vector<KeyValue>& entries) {
  QByteArray text;
  for (const KeyValue& entry : entries) {
    // Appended with explicit sizes, so the bytes do not depend on a terminator.
    text.append(entry.key.data(), static_cast<qsizetype>(entry.key.size()));
    text.append('=');
    text.append(entry.value.data(), static_cast<qsizetype>(entry.value.size()));
    text.append('\n');
  }
  return text;
}

std::string Fingerprint::Sha256(const QByteArray& bytes) {
  // toHex gives lower-case digits, two per byte, so the 32-byte digest becomes 64 characters.
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace zembra::report
