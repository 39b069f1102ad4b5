/*
 * Decides whether a scheme file's bytes are GBK or UTF-8 and loads them into the store as GBK.
 * Load strips a leading byte-order mark and counts how much of a scheme the raw bytes give when
 * parsed as GBK. If the body is valid UTF-8, it converts the body to GBK and counts again, and
 * keeps the UTF-8 reading only when that count is greater. The other methods return fixed UTF-8
 * messages for the user.
 */
#include "drive/SchemeFileReader.h"

#include <QStringDecoder>
#include <string_view>
#include <utility>

#include "drive/ParameterTable.h"
#include "platform/Gbk.h"

namespace zembra::drive {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

QByteArrayView View(std::string_view bytes) { return {bytes.data(), static_cast<qsizetype>(bytes.size())}; }

// No text file of either form holds a zero byte; UTF-16 is full of them.
bool HasZeroByte(std::string_view bytes) { return bytes.find('\0') != std::string_view::npos; }

// Zero bytes are refused even though the decoder accepts them, so UTF-16 text is not taken for
// UTF-8.
bool IsUtf8(std::string_view bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder(View(bytes));
  return !decoder.hasError() && !HasZeroByte(bytes);
}

bool IsGbk(std::string_view bytes) {
  bool ok = false;
  FromGbk(bytes, &ok);
  return ok && !HasZeroByte(bytes);
}

// How much of a scheme the bytes hold when loaded as GBK: the "option"
// section, then how many of our keys are in it.
std::pair<bool, int> SchemeContent(const std::string& path, std::string_view gbk) {
  // The probe parses into its own local store on the same path, so the caller's store is not
  // touched.
  CIniStore store(path);
  store.LoadText(gbk);
  const int section = store.FindSection(ParameterTable::kSchemeSection);
  int keys = 0;
  for (const SchemeKey& key : ParameterTable::SchemeKeys())
    keys += store.FindEntry(section, ToGbk(QString::fromUtf8(View(key.key)))) >= 0 ? 1 : 0;
  return {section >= 0, keys};
}

}  // namespace

std::optional<SchemeText> SchemeFileReader::Load(CIniStore& store) {
  std::string bytes;
  if (!store.ReadFile(bytes)) return std::nullopt;
  std::string_view body(bytes);
  if (body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
  const std::pair<bool, int> asGbk = SchemeContent(store.Path(), bytes);
  const bool utf8 = IsUtf8(body);
  if (utf8) {
    bool exact = true;
    const std::string converted = ToGbk(QString::fromUtf8(View(body)), &exact);
    // Pairs compare the section flag first, then the key count: (true, 3) beats (false, 40). A
    // file giving (true, 43) both ways stays GBK, because a tie is not greater.
    if (SchemeContent(store.Path(), converted) > asGbk) {
      store.LoadText(converted);
      return SchemeText{SchemeTextForm::Utf8, exact};
    }
  }
  store.LoadText(bytes);
  const bool text = utf8 || IsGbk(bytes);
  // The result is Neither only when GBK parsing found no section and no key and the bytes pass
  // neither decoder. A text file without a scheme still reports Gbk.
  return SchemeText{asGbk == std::pair(false, 0) && !text ? SchemeTextForm::Neither : SchemeTextForm::Gbk};
}

std::string SchemeFileReader::ReadAsUtf8() { return "是 UTF-8 编码的文本，已按 UTF-8 读取；本程序保存方案时用 GBK 编码"; }

std::string SchemeFileReader::RewrittenAsGbk() { return "原是 UTF-8 编码的文本，现已按本程序的 GBK 编码保存"; }

std::string SchemeFileReader::NotText() {
  return "既不是 GBK 也不是 UTF-8 编码的文本（也许是 UTF-16 或其他编码），读不出其中的参数";
}

std::string SchemeFileReader::NotSavableAsGbk() {
  return "是 UTF-8 编码的文本，其中有 GBK 无法表示的字符；按本程序的 GBK 编码保存会改变它们，请另选文件";
}

}  // namespace zembra::drive
