// The system errors' texts: every error a file or a serial port can meet is
// said in Chinese with its symbolic name, and that name is the one the C
// library itself gives the number.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "platform/SystemErrorText.h"

namespace zembra {
namespace {

bool HasAsciiLetter(const std::string& text) {
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

TEST(SystemErrorText, KnownErrorsAreChineseWithTheLibrarysOwnName) {
  const std::string open = "（", close = "）";
  std::set<std::string> texts;
  int known = 0;
  for (int error = 1; error < 134; ++error) {
    const std::string text = SystemErrorText(error);
    if (text.rfind("系统错误", 0) == 0) continue;
    ++known;
    const auto bracket = text.rfind(open);
    ASSERT_NE(bracket, std::string::npos) << text;
    ASSERT_EQ(text.substr(text.size() - close.size()), close) << text;
    const std::string name = text.substr(bracket + open.size(), text.size() - bracket - open.size() - close.size());
    const char* libraryName = strerrorname_np(error);
    ASSERT_NE(libraryName, nullptr) << error;
    EXPECT_EQ(name, libraryName) << text;
    const std::string words = text.substr(0, bracket);
    EXPECT_FALSE(words.empty()) << text;
    EXPECT_FALSE(HasAsciiLetter(words)) << text;
    EXPECT_TRUE(texts.insert(words).second) << "said twice: " << text;
  }
  EXPECT_GE(known, 30);
  for (int needed : {EPERM, ENOENT, EIO, ENXIO, EAGAIN, EACCES, EBUSY, EEXIST, ENODEV, EISDIR, EINVAL, EFBIG, ENOSPC,
                     EROFS, ENAMETOOLONG, EDQUOT, ETIMEDOUT})
    EXPECT_EQ(SystemErrorText(needed).find("系统错误"), std::string::npos) << strerrorname_np(needed);
}

TEST(SystemErrorText, AnErrorNobodyKnowsIsNamedByItsNumber) {
  EXPECT_EQ(SystemErrorText(0), "系统错误（错误号 0）");
  EXPECT_EQ(SystemErrorText(-5), "系统错误（错误号 -5）");
  EXPECT_EQ(SystemErrorText(100000), "系统错误（错误号 100000）");
}

}  // namespace
}  // namespace zembra
