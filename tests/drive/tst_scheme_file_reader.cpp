// How a scheme file's bytes are read: the program's GBK files as always,
// the same files as editors save them in UTF-8 (with and without the
// byte-order mark, CR LF or LF) read to exactly the same keys and values,
// files that read the same both ways left as they are, and files that are
// text in neither form named as such. ZEMBRA_SEED repeats a run.
#include <gtest/gtest.h>

#include <QString>
#include <map>
#include <random>

#include "drive/ParameterTable.h"
#include "drive/SchemeFileReader.h"
#include "drive/SchemeMapping.h"
#include "platform/Gbk.h"
#include "tests/common/TempFolder.h"
#include "tests/support/EditorCopy.h"
#include "tests/support/SchemeText.h"

namespace zembra::drive {
namespace {

// Converts UTF-8 text from this source into the GBK bytes a store holds, so keys and notes can be
// looked up as the program's own files write them.
std::string Gbk(const std::string& utf8) { return ToGbk(QString::fromStdString(utf8)); }

const std::string kNotesSection = Gbk("备注");
const std::string kNotesKey = Gbk("说明");

// What one read of a file yields: the reader's verdict on the bytes, the raw strings found, and
// how the scheme loader judged the store; `load` is always overwritten by Read.
struct Reading {
  SchemeText text;
  std::map<std::string, std::string> values;  // GBK key -> value as the store holds it
  SchemeLoadResult load = SchemeLoadResult::NoOptionSection;
};

class SchemeFileReading : public ::testing::Test {
 protected:
  // Writes the bytes to the one temporary path and reads them back through SchemeFileReader;
  // returns nothing only when Load itself gives nothing, so every case can tell a failed read from
  // a bad file.
  std::optional<Reading> Read(const std::string& bytes) {
    EXPECT_TRUE(test::WriteBytes(path, bytes));
    CIniStore store(path);
    const std::optional<SchemeText> text = SchemeFileReader::Load(store);
    if (!text) return std::nullopt;
    Reading r{*text, {}};
    const std::string section(ParameterTable::kSchemeSection);
    // Only keys that FindEntry finds are recorded, so a key left out differs from a key set to the
    // empty string; lookups use GBK names, so a UTF-8 copy matches only if the read leaves the
    // store holding GBK text.
    for (const SchemeKey& key : ParameterTable::SchemeKeys()) {
      const std::string name = Gbk(std::string(key.key));
      if (store.FindEntry(store.FindSection(section), name) >= 0) r.values[name] = store.GetString(section, name);
    }
    // The note is kept under "notes" so a note lost or altered in recoding shows up as a
    // difference in `values`.
    if (store.FindEntry(store.FindSection(kNotesSection), kNotesKey) >= 0)
      r.values["notes"] = store.GetString(kNotesSection, kNotesKey);
    // The loaded set is thrown away; only the kind of result is compared between the original and
    // its copies.
    ParameterSet set;
    r.load = SchemeMapping::Load(store, set);
    return r;
  }
  test::TempFolder folder;
  // Every Read overwrites this same file, so each test reads only the last bytes written.
  std::string path = folder.Path("scheme.qnd");
};

// A backup with some keys changed or left out and a note in Chinese before
// or after it, read as the program wrote it and as four editors saved it.
TEST_F(SchemeFileReading, AnEditorsUtf8CopyReadsAsTheBackupItCameFrom) {
  // With no ZEMBRA_SEED a fresh seed is drawn; the trace prints it so a failing run can be
  // repeated exactly.
  const unsigned seed = qEnvironmentVariableIsSet("ZEMBRA_SEED") ? qEnvironmentVariableIntValue("ZEMBRA_SEED")
                                                                 : std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "ZEMBRA_SEED=" << seed);
  std::mt19937 rng(seed);
  const auto keys = ParameterTable::SchemeKeys();
  // Texts a change may set, among them non-numbers, an empty value, a leading space, Chinese and a
  // value beyond int; each must come through both readings unchanged.
  const char* texts[] = {"0", "-15", "3000", "1.500000e+004", "abc", "", " 7", "运行", "2147483648"};
  for (int run = 0; run < 40 && !HasFailure(); ++run) {
    std::map<std::string, std::optional<std::string>> changes;
    // From zero to five changes; one in four removes the key, the rest set one of the texts, and a
    // key picked twice keeps its last change.
    for (int n = static_cast<int>(rng() % 6); n > 0; --n) {
      const std::string key(keys[rng() % keys.size()].key);
      if (rng() % 4 == 0)
        changes[key] = std::nullopt;
      else
        changes[key] = texts[rng() % std::size(texts)];
    }
    // The note holds full-width punctuation, ℃ and ±, so a recoding that drops or swaps any of
    // them shows in `values`.
    const std::string note = "[" + kNotesSection + "]\r\n" + kNotesKey + "=" +
                             Gbk("第 " + std::to_string(run) + " 台，调试：张工（℃ ±）") + "\r\n\r\n";
    const std::string scheme = test::SchemeText(ParameterSet(), changes) + "\r\n";
    // The note goes before or after the scheme at random, so a non-ASCII section sometimes comes
    // ahead of the option section.
    const std::string gbk = rng() % 2 ? note + scheme : scheme + note;
    const std::optional<Reading> original = Read(gbk);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->text.form, SchemeTextForm::Gbk);
    ASSERT_EQ(original->values.count("notes"), 1u);
    for (bool mark : {false, true})
      for (bool crlf : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "run " << run << (mark ? " with" : " without") << " mark, "
                                          << (crlf ? "CR LF" : "LF"));
        const std::string copy = test::Utf8Copy(gbk, {mark, crlf});
        // The copy must hold more than the byte-order mark alone.
        ASSERT_NE(copy.size(), (mark ? 3u : 0u));
        const std::optional<Reading> edited = Read(copy);
        ASSERT_TRUE(edited);
        EXPECT_EQ(edited->text.form, SchemeTextForm::Utf8);
        // Every character came from GBK, so recoding back loses nothing and the read is exact.
        EXPECT_TRUE(edited->text.exact);
        EXPECT_EQ(edited->values, original->values);
        EXPECT_EQ(edited->load, original->load);
      }
  }
}

TEST_F(SchemeFileReading, FilesThatReadTheSameBothWaysOrNeitherWay) {
  const std::string backup = test::SchemeText(ParameterSet()) + "\r\n";
  const std::string utf8Notes = "[备注]\r\n说明=这不是参数方案\r\n";
  std::string noise;
  // A fixed seed gives the same 400 noise bytes on every run.
  std::mt19937 rng(7);
  for (int i = 0; i < 400; ++i) noise += static_cast<char>(rng() % 256);
  // Going by these expectations, a file without the mark and without scheme keys stays Gbk even
  // when its bytes are UTF-8, the mark alone makes it Utf8, and `exact` is false only where a
  // character has no GBK form.
  const struct {
    const char* what;
    std::string bytes;
    SchemeTextForm form;
    SchemeLoadResult load;
    bool exact;
  } cases[] = {
      {"a backup with bare LF line ends", [&] { std::string b = backup; std::erase(b, '\r'); return b; }(),
       SchemeTextForm::Gbk, SchemeLoadResult::Loaded, true},
      {"ASCII notes", "[notes]\r\nx=1\r\n", SchemeTextForm::Gbk, SchemeLoadResult::NoOptionSection, true},
      {"an ASCII option section without our keys", "[option]\r\nIIT=1\r\n", SchemeTextForm::Gbk, SchemeLoadResult::NoKnownKey, true},
      {"an empty file", "", SchemeTextForm::Gbk, SchemeLoadResult::NoOptionSection, true},
      {"UTF-8 notes that are no scheme", utf8Notes, SchemeTextForm::Gbk, SchemeLoadResult::NoOptionSection, true},
      {"the mark before an ASCII section", "\xEF\xBB\xBF[option]\r\nfoo=1\r\n", SchemeTextForm::Utf8,
       SchemeLoadResult::NoKnownKey, true},
      {"a backup with a byte GBK lacks in a note", backup + "[x]\r\nnote=\xFF\r\n", SchemeTextForm::Gbk,
       SchemeLoadResult::Loaded, true},
      {"a UTF-8 backup with a character GBK lacks", test::Utf8Copy(backup, {}) + "[x]\r\nnote=\xF0\x9F\x98\x80\r\n",
       SchemeTextForm::Utf8, SchemeLoadResult::Loaded, false},
      {"UTF-16 with its mark", test::Recode("UTF-16", "GBK", backup), SchemeTextForm::Neither,
       SchemeLoadResult::NoOptionSection, true},
      {"UTF-16 big-endian without a mark", test::Recode("UTF-16BE", "GBK", backup), SchemeTextForm::Neither,
       SchemeLoadResult::NoOptionSection, true},
      {"UTF-16 of ASCII notes without a mark", test::Recode("UTF-16LE", "ASCII", "[notes]\r\nx=1\r\n"),
       SchemeTextForm::Neither, SchemeLoadResult::NoOptionSection, true},
      {"noise", noise, SchemeTextForm::Neither, SchemeLoadResult::NoOptionSection, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Reading> r = Read(c.bytes);
    // Even noise and UTF-16 must yield a reading, judged Neither, rather than no reading at all.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text.form, c.form);
    EXPECT_EQ(r->load, c.load);
    EXPECT_EQ(r->text.exact, c.exact);
  }
}

TEST_F(SchemeFileReading, AFileThatCannotBeReadSaysWhyAsTheStoreDoes) {
  // A missing file gives no reading and leaves the store's error text empty.
  CIniStore missing(folder.Path("missing.qnd"));
  EXPECT_FALSE(SchemeFileReader::Load(missing));
  EXPECT_EQ(missing.LastError(), "");
  // A folder named like the file also gives no reading, and the reason is the store's own message.
  ASSERT_TRUE(QDir(folder.Folder()).mkdir("folder.qnd"));
  CIniStore notAFile(folder.Path("folder.qnd"));
  EXPECT_FALSE(SchemeFileReader::Load(notAFile));
  EXPECT_EQ(notAFile.LastError(), "这是一个文件夹，不是文件");
}

}  // namespace
}  // namespace zembra::drive
