#pragma once
// The drive's run-mode word: "SMOD" carries it, a scheme file keeps it as
// "运行模式", and the status word "GSI" reports its two parts as digits.
// It is the run mode times 256 plus the signal code. The page offers four
// modes (0 speed, 1 position, 2 torque, 3 amplifier) and five signal
// sources; the drive's signal codes are the page's indices except for the
// single-ended analogue source, index 4, which the drive calls 5. Code 4
// is never sent, and where the drive or a file names it, it reads as
// digital. Every encoding, decoding and judgement of the word is here.
#include <string>

#include "drive/ParameterSet.h"

namespace zembra::drive {

class ModeWord {
 public:
  // The set's run mode and signal source, taken as they are.
  static ModeWord Of(const ParameterSet& set);
  // A word as "SMOD" and a scheme file hold it. A part that names no
  // choice reads as the first (speed, digital), as files of older
  // versions are read.
  static ModeWord FromWord(int word);
  // The run mode and signal code as the status word's digits give them
  // (-1: not a digit); unknown codes read as FromWord's do.
  static ModeWord FromCodes(int mode, int signalCode);

  // Why a word names no real choice (UTF-8), for a file that is to be
  // written unseen; empty when it names one.
  static std::string Problem(int word);

  int Word() const;
  int Mode() const { return m_mode; }      // the page's run-mode index
  int Signal() const { return m_signal; }  // the page's signal-source index
  // Puts both choices into the set.
  void ApplyTo(ParameterSet& set) const;

  bool operator==(const ModeWord&) const = default;

 private:
  ModeWord(int mode, int signal) : m_mode(mode), m_signal(signal) {}

  int m_mode;
  int m_signal;
};

}  // namespace zembra::drive
