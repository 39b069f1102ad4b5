#pragma once
// How a scheme file's bytes are read. The program writes its schemes in
// GBK, but a backup opened in a Linux editor comes back as UTF-8, and a
// Windows editor puts a byte-order mark in front. A file that is valid
// UTF-8 and whose keys are ours only when read as UTF-8 is read so; every
// other file is read as GBK, as always. The page and zembra-cli both read
// schemes through here, so both decide alike and say alike.
#include <optional>
#include <string>

#include "common/IniStore.h"

namespace zembra::drive {

enum class SchemeTextForm {
  Gbk,      // the program's own form, and any file that reads the same both ways
  Utf8,     // UTF-8, with or without a byte-order mark
  Neither,  // no scheme in it read either way, and not text in either form
};

struct SchemeText {
  SchemeTextForm form = SchemeTextForm::Gbk;
  // Utf8 only: false when some of its text has no GBK form, so a save
  // over the file would change what it does not own.
  bool exact = true;
};

class SchemeFileReader {
 public:
  // Loads the file at the store's path into `store` in the program's own
  // form (GBK bytes), so the scheme mapping and the checks read it as they
  // read any scheme. Nothing when the file cannot be read (LastError says
  // why, as after LoadExisting).
  static std::optional<SchemeText> Load(CIniStore& store);

  // The words for the user (UTF-8), each following the file's name:
  // said once when a file was read as UTF-8,
  static std::string ReadAsUtf8();
  // said when a save replaced a UTF-8 file,
  static std::string RewrittenAsGbk();
  // why a file that is neither is refused,
  static std::string NotText();
  // and why a save over a UTF-8 file that GBK cannot hold is refused.
  static std::string NotSavableAsGbk();
};

}  // namespace zembra::drive
