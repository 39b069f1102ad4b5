#pragma once
// A file as an editor hands it back: recoded by iconv itself (not the
// program's own conversion), with or without the byte-order mark a
// Windows editor puts in front, with CR LF or bare LF line ends.
#include <iconv.h>

#include <string>
#include <string_view>

namespace zembra::test {

// `bytes` recoded from one iconv encoding to another; empty when iconv
// refuses any of it.
inline std::string Recode(const char* to, const char* from, std::string_view bytes) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  const bool ok = iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  if (!ok) return {};
  out.resize(out.size() - outLeft);
  return out;
}

struct EditorSave {
  bool byteOrderMark = false;
  bool crlf = true;
};

// The program's GBK file as an editor saves it in UTF-8.
inline std::string Utf8Copy(std::string_view gbk, EditorSave save) {
  std::string text = Recode("UTF-8", "GBK", gbk);
  if (!save.crlf) std::erase(text, '\r');
  return save.byteOrderMark ? "\xEF\xBB\xBF" + text : text;
}

}  // namespace zembra::test
