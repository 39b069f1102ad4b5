#include "report/ToUnicodeRepair.h"

#include <QChar>
#include <vector>

namespace zembra::report {
namespace {

struct Block {
  char16_t first;
  char16_t last;
};

constexpr Block kReadable[] = {
    {0x0020, 0x007E}, {0x00A0, 0x00FF}, {0x2000, 0x206F}, {0x2100, 0x214F}, {0x2190, 0x22FF},
    {0x3000, 0x303F}, {0x4E00, 0x9FFF}, {0xFF00, 0xFFEF},
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The four hex digits at `at` as a code, or -1.
int Code(const QByteArray& pdf, qsizetype at) {
  int code = 0;
  for (qsizetype i = 0; i < 4; ++i) {
    const int digit = HexValue(pdf[at + i]);
    if (digit < 0) return -1;
    code = code * 16 + digit;
  }
  return code;
}

void PutCode(QByteArray& pdf, qsizetype at, char16_t code) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i, code >>= 4) pdf[at + i] = kDigits[code & 0xF];
}

struct Token {
  qsizetype at;     // of the first hex digit, in the file
  int digits;       // between the angle brackets
  bool inList;      // inside "[ ... ]"
};

std::vector<Token> Tokens(const QByteArray& pdf, qsizetype from, qsizetype to) {
  std::vector<Token> tokens;
  bool inList = false;
  for (qsizetype i = from; i < to; ++i) {
    if (pdf[i] == '[') inList = true;
    if (pdf[i] == ']') inList = false;
    if (pdf[i] != '<') continue;
    const qsizetype close = pdf.indexOf('>', i);
    if (close < 0 || close > to) break;
    tokens.push_back({i + 1, static_cast<int>(close - i - 1), inList});
    i = close;
  }
  return tokens;
}

using Replacements = ToUnicodeRepair::Replacements;

bool Rewrite(QByteArray& pdf, const Token& token, const Replacements& replacements) {
  if (token.digits != 4) return false;  // two code units, or a ligature's several: as written
  const int code = Code(pdf, token.at);
  if (code < 0) return false;
  const auto found = replacements.find(static_cast<char16_t>(code));
  if (found == replacements.end()) return false;
  PutCode(pdf, token.at, found->second);
  return true;
}

// One line of a map: the source code (a range's two), then the
// destination or a bracketed list of them. An unbracketed range counts
// its destination up from the one given, so only a range of one code
// may have its destination changed.
int RepairLine(QByteArray& pdf, qsizetype from, qsizetype to, bool ranges, const Replacements& replacements) {
  const std::vector<Token> tokens = Tokens(pdf, from, to);
  const std::size_t sources = ranges ? 2 : 1;
  if (tokens.size() <= sources) return 0;
  if (ranges && !tokens[2].inList && Code(pdf, tokens[0].at) != Code(pdf, tokens[1].at)) return 0;
  int changed = 0;
  for (std::size_t i = sources; i < tokens.size(); ++i) changed += Rewrite(pdf, tokens[i], replacements) ? 1 : 0;
  return changed;
}

int RepairSection(QByteArray& pdf, qsizetype from, qsizetype to, bool ranges, const Replacements& replacements) {
  int changed = 0;
  for (qsizetype line = from; line < to;) {
    qsizetype end = pdf.indexOf('\n', line);
    if (end < 0 || end > to) end = to;
    changed += RepairLine(pdf, line, end, ranges, replacements);
    line = end + 1;
  }
  return changed;
}

int RepairAll(QByteArray& pdf, qsizetype from, qsizetype to, const QByteArray& begin, const QByteArray& end,
              bool ranges, const Replacements& replacements) {
  int changed = 0;
  for (qsizetype at = pdf.indexOf(begin, from); at >= 0 && at < to; at = pdf.indexOf(begin, at + 1)) {
    const qsizetype stop = pdf.indexOf(end, at);
    if (stop < 0 || stop > to) break;
    changed += RepairSection(pdf, at + begin.size(), stop, ranges, replacements);
    at = stop;
  }
  return changed;
}

}  // namespace

bool ToUnicodeRepair::Readable(char16_t code) {
  for (const Block& block : kReadable)
    if (code >= block.first && code <= block.last) return true;
  return false;
}

namespace {

// Every glyph the font maps a code point to, with the lowest code point
// (what the writer puts in its map) and the lowest readable one (0: none).
std::vector<QChar> BasicPlane() {
  std::vector<QChar> chars;
  for (char32_t c = 1; c < 0x10000; ++c)
    if (c < 0xD800 || c > 0xDFFF) chars.push_back(QChar(static_cast<char16_t>(c)));
  return chars;
}

std::map<quint32, std::pair<char16_t, char16_t>> GlyphCodes(const QRawFont& font) {
  const std::vector<QChar> chars = BasicPlane();
  std::vector<quint32> glyphs(chars.size());
  int count = static_cast<int>(chars.size());
  std::map<quint32, std::pair<char16_t, char16_t>> byGlyph;
  if (!font.glyphIndexesForChars(chars.data(), count, glyphs.data(), &count)) return byGlyph;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (glyphs[i] == 0) continue;
    const char16_t code = chars[i].unicode();
    auto entry = byGlyph.try_emplace(glyphs[i], code, char16_t{0}).first;
    if (entry->second.second == 0 && ToUnicodeRepair::Readable(code)) entry->second.second = code;
  }
  return byGlyph;
}

}  // namespace

ToUnicodeRepair::Replacements ToUnicodeRepair::For(const QRawFont& font) {
  Replacements replacements;
  for (const auto& [glyph, codes] : GlyphCodes(font))
    if (!Readable(codes.first) && codes.second != 0) replacements.emplace(codes.first, codes.second);
  return replacements;
}

int ToUnicodeRepair::Repair(QByteArray& pdf, const Replacements& replacements) {
  // Only inside a character map's own program, never in other streams.
  int changed = 0;
  for (qsizetype at = pdf.indexOf("begincmap"); at >= 0; at = pdf.indexOf("begincmap", at + 1)) {
    const qsizetype stop = pdf.indexOf("endcmap", at);
    if (stop < 0) break;
    changed += RepairAll(pdf, at, stop, QByteArrayLiteral("beginbfrange"), QByteArrayLiteral("endbfrange"), true, replacements);
    changed += RepairAll(pdf, at, stop, QByteArrayLiteral("beginbfchar"), QByteArrayLiteral("endbfchar"), false, replacements);
    at = stop;
  }
  return changed;
}

}  // namespace zembra::report
