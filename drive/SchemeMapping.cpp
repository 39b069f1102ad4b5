/*
 * Converts between a parameter set and the scheme section of an INI store, key by key in the
 * table's order. Key names are held in the store as GBK bytes, converted from the table's UTF-8
 * names on each use. Store writes every key. Load refuses a store lacking the section, or lacking
 * every key, before touching the set, then reads every key. Entries runs Store on a store with no
 * path to report the exact texts a file would get.
 */
#include "drive/SchemeMapping.h"

#include <QString>

#include "drive/ModeWord.h"
#include "drive/ParameterTable.h"
#include "platform/Gbk.h"

#include <cstdlib>

namespace zembra::drive {
namespace {

// Built once, on first use, and shared by every later call.
const std::string& Section() {
  static const std::string section(ParameterTable::kSchemeSection);
  return section;
}

std::string KeyBytes(std::string_view utf8Key) {
  return ToGbk(QString::fromUtf8(utf8Key.data(), static_cast<qsizetype>(utf8Key.size())));
}

// Returns the list text's leading digits as a number, or 0 when the text starts with none.
int ListNumber(std::string_view text) { return std::atoi(std::string(text).c_str()); }

bool HoldsAnyKey(const CIniStore& store, int section) {
  for (const SchemeKey& key : ParameterTable::SchemeKeys())
    if (store.FindEntry(section, KeyBytes(key.key)) >= 0) return true;
  return false;
}

// Maps one key's stored value into the set according to its format. The mode-word key is applied
// through ModeWord rather than set on a single field.
void LoadKey(CIniStore& store, const SchemeKey& key, ParameterSet& set) {
  const std::string name = KeyBytes(key.key);
  switch (key.value) {
    case SchemeValue::Int:
      set.Set(key.field, store.GetInt(Section(), name));
      break;
    case SchemeValue::Real:
      set.Set(key.field, store.GetDouble(Section(), name));
      break;
    case SchemeValue::ModeWord:
      ModeWord::FromWord(store.GetInt(Section(), name)).ApplyTo(set);
      break;
    case SchemeValue::Direction:
      // Any nonzero number reads as 1: a stored 5 loads as 1, and only 0 loads as 0.
      set.Set(key.field, store.GetInt(Section(), name) != 0 ? 1 : 0);
      break;
    case SchemeValue::SerialBaud:
      // Not in the list: no selection.
      set.Set(key.field, ParameterTable::FindSerialBaud(std::to_string(store.GetInt(Section(), name))));
      break;
    case SchemeValue::CanBaud: {
      // The stored number is turned back into text and looked up in the list, mirroring Store,
      // which saves the list text's number.
      const int index = ParameterTable::FindCanBaud(std::to_string(store.GetInt(Section(), name)));
      set.Set(key.field, index >= 0 ? index : 3);  // not in the list: "125"
      break;
    }
  }
}

}  // namespace

void SchemeMapping::Store(const ParameterSet& set, CIniStore& store) {
  for (const SchemeKey& key : ParameterTable::SchemeKeys()) {
    const std::string name = KeyBytes(key.key);
    switch (key.value) {
      case SchemeValue::Int:
        store.SetInt(Section(), name, set.Int(key.field), true);
        break;
      case SchemeValue::Real:
        store.SetDouble(Section(), name, set.Float(key.field), true);
        break;
      case SchemeValue::ModeWord:
        // The single-ended source is saved as the drive's own code, so it
        // survives a save and load.
        store.SetInt(Section(), name, ModeWord::Of(set).Word(), true);
        break;
      case SchemeValue::Direction:
        // Anything other than 1 is saved as 0.
        store.SetInt(Section(), name, set.Int(key.field) == 1 ? 1 : 0, true);
        break;
      case SchemeValue::SerialBaud:
        store.SetInt(Section(), name, ListNumber(set.SerialBaudText()), true);
        break;
      case SchemeValue::CanBaud:
        store.SetInt(Section(), name, ListNumber(set.CanBaudText()), true);
        break;
    }
  }
}

std::vector<SchemeEntry> SchemeMapping::Entries(const ParameterSet& set) {
  // Through a store, so the texts are exactly those a file gets.
  CIniStore store({});
  Store(set, store);
  std::vector<SchemeEntry> entries;
  for (const SchemeKey& key : ParameterTable::SchemeKeys())
    entries.push_back({key.key, key.field, FromGbk(store.GetString(Section(), KeyBytes(key.key))).toStdString()});
  return entries;
}

SchemeLoadResult SchemeMapping::Load(CIniStore& store, ParameterSet& set) {
  const int section = store.FindSection(Section());
  if (section < 0) return SchemeLoadResult::NoOptionSection;
  // Loading a file that holds none of the keys would zero every field, and
  // a later write would send the zeros.
  if (!HoldsAnyKey(store, section)) return SchemeLoadResult::NoKnownKey;
  // Every key is loaded, so a key the file lacks still overwrites its field.
  for (const SchemeKey& key : ParameterTable::SchemeKeys()) LoadKey(store, key, set);
  return SchemeLoadResult::Loaded;
}

}  // namespace zembra::drive
