#include "common/IniStore.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>

#include "platform/SystemErrorText.h"

namespace zembra {
namespace {

// The texts go into the program's messages as they are (UTF-8).
constexpr const char* kErrorFolder = "这是一个文件夹，不是文件";
constexpr const char* kErrorNoSection = "没有这个段";
constexpr const char* kErrorNoKey = "没有这个键";
constexpr const char* kErrorLineBreak = "不能保存换行";
constexpr const char* kErrorKeyEquals = "键名中不能有“=”";
constexpr const char* kErrorNotAFile = "不是普通文件（是设备或管道）";
constexpr const char* kErrorTargetNotAFile = "无法替换：那里已有的不是普通文件";
constexpr const char* kErrorTooLarge = "文件太大，不是设置文件或参数方案文件（超过 16 MB）";
constexpr const char* kLineEnd = "\r\n";

// Which part of a load or a save failed, and the system's reason.
struct Failure {
  const char* step = nullptr;
  int error = 0;
};

std::string Describe(const Failure& f) { return std::string(f.step) + "：" + SystemErrorText(f.error); }

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

enum class ReadResult { Complete, Failed, TooLarge };

// Reads the whole file so that a read error part way never leaves a half
// loaded store that a later Save would write back short. A file that grows
// beyond the limit while being read is refused like a large one.
ReadResult ReadWholeFile(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return ReadResult::Complete;
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadResult::Failed;
    }
    if (out.size() + static_cast<size_t>(n) > CIniStore::kMaxFileSize) return ReadResult::TooLarge;
    out.append(buffer, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool CreateEmpty(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

// Why a file of this kind and size is not loaded, or empty: a device or
// pipe could be endless, a folder is no file.
std::string Refusal(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kErrorFolder;
  if (!S_ISREG(st.st_mode)) return kErrorNotAFile;
  if (static_cast<std::uint64_t>(st.st_size) > CIniStore::kMaxFileSize) return kErrorTooLarge;
  return {};
}

// The whole content of the open file; why it was not read, or empty.
std::string ReadOpenFile(int fd, std::string& content) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Describe({"打开失败", errno});
  std::string refusal = Refusal(st);
  if (!refusal.empty()) return refusal;
  switch (ReadWholeFile(fd, content)) {
    case ReadResult::Complete:
      return {};
    case ReadResult::TooLarge:
      return kErrorTooLarge;
    case ReadResult::Failed:
      break;
  }
  return Describe({"读取失败", errno});
}

// Fills the new file, flushes it to disk and closes it; the descriptor is
// closed whatever happens.
Failure WriteAndClose(int fd, std::string_view content) {
  Failure failure;
  if (!WriteAll(fd, content))
    failure = {"写入失败", errno};
  else if (::fsync(fd) != 0)
    failure = {"写入磁盘失败", errno};
  if (::close(fd) != 0 && failure.step == nullptr) failure = {"关闭文件失败", errno};
  return failure;
}

// The new file gets the permissions the user gave the old one; failing
// that is no reason to lose the save.
void KeepPermissions(int fd, const std::string& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);
}

// Makes a rename in the folder durable; the file is complete either way.
void SyncFolder(const std::string& folder) {
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  (void)::fsync(dirFd);
  ::close(dirFd);
}

// Numbers in the files use '.' whatever locale the GUI toolkit installed.
locale_t ClassicLocale() {
  static locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

CIniStore::CIniStore(std::string path) : m_path(std::move(path)) {}

bool CIniStore::LoadOrCreate() { return Load(true); }

bool CIniStore::LoadExisting() { return Load(false); }

bool CIniStore::Load(bool createIfMissing) {
  // A file that cannot be created says nothing: the caller names the path.
  if (!Exists(m_path) && !(createIfMissing && CreateEmpty(m_path))) return false;
  std::string content;
  if (!ReadFile(content)) return false;
  LoadText(content);
  return true;
}

bool CIniStore::ReadFile(std::string& content) {
  content.clear();
  if (!Exists(m_path)) return false;
  // Without O_NONBLOCK a named pipe would hold the open until a writer came.
  const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    m_lastError = Describe({"打开失败", errno});
    return false;
  }
  const std::string refusal = ReadOpenFile(fd, content);
  ::close(fd);
  if (!refusal.empty()) m_lastError = refusal;
  return refusal.empty();
}

void CIniStore::LoadText(std::string_view content) {
  std::string currentSection;
  std::string_view rest(content);
  while (!rest.empty()) {
    size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ParseLine(line, currentSection);
  }
}

void CIniStore::ParseLine(std::string_view line, std::string& currentSection) {
  if (line.empty()) return;
  if (line.front() == '[' && line.back() == ']') {
    // The section itself appears only once a key follows it.
    size_t first = line.find_first_not_of('[');
    if (first == std::string_view::npos) {
      currentSection.clear();
      return;
    }
    line.remove_prefix(first);
    size_t last = line.find_last_not_of(']');
    currentSection.assign(last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1));
    return;
  }
  size_t equals = line.find('=');
  // A line that is neither a section nor a key carries nothing to keep.
  if (equals == std::string_view::npos) return;
  Store(currentSection, line.substr(0, equals), line.substr(equals + 1), true);
}

bool CIniStore::Store(std::string_view section, std::string_view key, std::string_view value, bool create) {
  int s = FindSection(section);
  if (s < 0) {
    if (!create) return false;
    m_sections.push_back(Section{std::string(section), {}});
    s = static_cast<int>(m_sections.size()) - 1;
  }
  auto& entries = m_sections[static_cast<size_t>(s)].entries;
  int e = FindEntry(s, key);
  if (e < 0) {
    if (!create) return false;
    entries.push_back(Entry{std::string(key), {}});
    e = static_cast<int>(entries.size()) - 1;
  }
  entries[static_cast<size_t>(e)].value.assign(value);
  return true;
}

std::string CIniStore::Serialise() const {
  std::string out;
  for (const Section& section : m_sections) {
    if (section.entries.empty()) continue;
    out += '[';
    out += section.name;
    out += ']';
    out += kLineEnd;
    for (const Entry& entry : section.entries) {
      out += entry.key;
      out += '=';
      out += entry.value;
      out += kLineEnd;
    }
    out += kLineEnd;
  }
  return out;
}

std::string CIniStore::SaveTarget() const {
  // Replace what a link points at, not the link itself.
  std::string target = m_path;
  struct stat linkStat {};
  if (::lstat(m_path.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
    if (char* resolved = ::realpath(m_path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  return target;
}

int CIniStore::CreateTemporary(const std::string& folder, std::string& temporary) {
  static std::atomic<unsigned> s_counter{0};
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder + "/.inisave." + std::to_string(::getpid()) + "." + std::to_string(s_counter++);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) m_lastError = Describe({"无法在文件夹中新建文件", errno});
  return fd;
}

bool CIniStore::CanSave() {
  const std::string target = SaveTarget();
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    m_lastError = kErrorTargetNotAFile;
    return false;
  }
  std::string temporary;
  const int fd = CreateTemporary(FolderOf(target), temporary);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(temporary.c_str());
  return true;
}

bool CIniStore::Save() {
  const std::string target = SaveTarget();
  const std::string folder = FolderOf(target);
  std::string temporary;
  const int fd = CreateTemporary(folder, temporary);
  if (fd < 0) return false;
  KeepPermissions(fd, target);
  Failure failure = WriteAndClose(fd, Serialise());
  if (failure.step == nullptr && ::rename(temporary.c_str(), target.c_str()) != 0)
    failure = {"替换原文件失败", errno};
  if (failure.step != nullptr) {
    ::unlink(temporary.c_str());
    m_lastError = Describe(failure);
    return false;
  }
  SyncFolder(folder);
  return true;
}

int CIniStore::FindSection(std::string_view section) const {
  for (size_t i = 0; i < m_sections.size(); ++i) {
    if (m_sections[i].name == section) return static_cast<int>(i);
  }
  return -1;
}

int CIniStore::FindEntry(int sectionIndex, std::string_view key) const {
  if (sectionIndex < 0 || static_cast<size_t>(sectionIndex) >= m_sections.size()) return -1;
  const auto& entries = m_sections[static_cast<size_t>(sectionIndex)].entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

std::string CIniStore::GetString(std::string_view section, std::string_view key) {
  int s = FindSection(section);
  if (s < 0) {
    m_lastError = kErrorNoSection;
    return {};
  }
  int e = FindEntry(s, key);
  if (e < 0) {
    m_lastError = kErrorNoKey;
    return {};
  }
  return m_sections[static_cast<size_t>(s)].entries[static_cast<size_t>(e)].value;
}

int CIniStore::GetInt(std::string_view section, std::string_view key) {
  const std::string text = GetString(section, key);
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double CIniStore::GetDouble(std::string_view section, std::string_view key) {
  const std::string text = GetString(section, key);
  return ::strtod_l(text.c_str(), nullptr, ClassicLocale());
}

bool CIniStore::SetString(std::string_view section, std::string_view key, std::string_view value, bool create) {
  // A line break would split the entry into other lines on the next load.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
    m_lastError = kErrorLineBreak;
    return false;
  }
  if (key.find('=') != std::string_view::npos) {
    m_lastError = kErrorKeyEquals;
    return false;
  }
  return Store(section, key, value, create);
}

bool CIniStore::SetInt(std::string_view section, std::string_view key, int value, bool create) {
  return SetString(section, key, std::to_string(value), create);
}

bool CIniStore::SetDouble(std::string_view section, std::string_view key, double value, bool create) {
  return SetString(section, key, FormatDouble(value), create);
}

std::string CIniStore::FormatDouble(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
  std::string text(buffer, result.ptr);
  size_t e = text.find('e');
  if (e == std::string::npos || e + 2 > text.size()) return text;  // inf, nan
  const size_t digits = text.size() - (e + 2);
  if (digits < 3) text.insert(e + 2, 3 - digits, '0');
  return text;
}

}  // namespace zembra
