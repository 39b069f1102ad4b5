#pragma once
// Qt's PDF writer tells readers which character each glyph stands for
// (the fonts' ToUnicode maps) by the lowest code point the font maps to
// that glyph. The CJK fonts draw many ideographs with the glyphs of the
// radicals of the same shape (and a blank with the glyph a tab maps to),
// so "高" came out of the map as the radical "⾼", "页" as "⻚" and a blank
// as a tab: pdftotext, search and copy gave "最⾼速度" for "最高速度". This
// puts back, for every such code, the character of the blocks text is
// written in that the font draws with the same glyph. Each code keeps its
// four hex digits, so no byte of the file moves and its cross-reference
// table stays true.
#include <QByteArray>
#include <QRawFont>
#include <map>

namespace zembra::report {

class ToUnicodeRepair {
 public:
  // Code point a map may give -> the character to give instead.
  using Replacements = std::map<char16_t, char16_t>;

  // Whether text is written with the code point: ASCII and Latin-1,
  // punctuation, letter-like symbols (℃), arrows and mathematical signs
  // (≠), CJK symbols, the unified ideographs, full-width forms.
  static bool Readable(char16_t code);
  // For every code point outside those blocks that shares its glyph in
  // `font` with one inside them: the lowest such readable one.
  static Replacements For(const QRawFont& font);

  // Rewrites the destination codes inside every "beginbfrange" ...
  // "endbfrange" and "beginbfchar" ... "endbfchar" of the file's character
  // maps; returns how many it changed. Nothing else is touched.
  static int Repair(QByteArray& pdf, const Replacements& replacements);
};

}  // namespace zembra::report
