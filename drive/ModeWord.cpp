/*
 * Packs and unpacks the drive's run-mode word, mapping the single-ended source between the page's
 * index 4 and the drive's code 5 in both directions; Problem judges a raw word without changing
 * it.
 */
#include "drive/ModeWord.h"

namespace zembra::drive {
namespace {

constexpr int kModeFactor = 256;
constexpr int kModeCount = 4;
// The single-ended analogue source: the page's index and the drive's code.
constexpr int kSingleEndedIndex = 4;
constexpr int kSingleEndedCode = 5;

int SignalCode(int signalIndex) { return signalIndex == kSingleEndedIndex ? kSingleEndedCode : signalIndex; }

}  // namespace

ModeWord ModeWord::Of(const ParameterSet& set) {
  return ModeWord(set.Int(Field::RunMode), set.Int(Field::SignalSource));
}

// Example: 261 splits into mode 1 and code 5, which is position with the single-ended source.
ModeWord ModeWord::FromWord(int word) { return FromCodes(word / kModeFactor, word % kModeFactor); }

ModeWord ModeWord::FromCodes(int mode, int signalCode) {
  const bool knownMode = mode >= 0 && mode < kModeCount;
  // Code 4 is no source: it shows as digital, with every other unknown code.
  const int signal = signalCode == kSingleEndedCode ? kSingleEndedIndex
                                                    : (signalCode >= 0 && signalCode <= 3 ? signalCode : 0);
  return ModeWord(knownMode ? mode : 0, signal);
}

std::string ModeWord::Problem(int word) {
  // Words from 1024 up carry a mode of 4 or more.
  if (word < 0 || word / kModeFactor >= kModeCount) return "运行模式应为 0 到 3（速度、位置、转矩、放大器）乘以 256";
  const int signal = word % kModeFactor;
  // Rejects code 4 and codes 6 to 255.
  if (signal > kSingleEndedCode || signal == kSingleEndedIndex) return "信号来源应为 0、1、2、3 或 5";
  return {};
}

// The inverse of FromWord: position with index 4 gives 1*256+5 = 261.
int ModeWord::Word() const { return m_mode * kModeFactor + SignalCode(m_signal); }

void ModeWord::ApplyTo(ParameterSet& set) const {
  set.Set(Field::RunMode, m_mode);
  set.Set(Field::SignalSource, m_signal);
}

}  // namespace zembra::drive
