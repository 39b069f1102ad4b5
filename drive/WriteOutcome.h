#pragma once
// What a parameter write reached, decided once for the parameter page and
// the command-line tool: which fields the drive took, which commands it
// answered with "ERR", which never left, whether the drive may now speak
// another rate, and whether the write went out whole.
#include <span>
#include <vector>

#include "drive/CommandSequence.h"
#include "drive/WriteEncoder.h"

namespace zembra::drive {

struct WriteOutcome {
  int total = 0;  // commands of the write
  int sent = 0;   // of those, left for the drive
  // Every field a command set that left and that the drive did not answer
  // with "ERR" (the mode word sets two), in write order.
  std::vector<Field> written;
  // The field of each command the drive answered with "ERR", in the order
  // the answers came, each once.
  std::vector<Field> refused;
  // The field of each command that never left, in write order, each once.
  std::vector<Field> notSent;
  bool anySent = false;
  // A baud command left: whatever the drive answered, it may speak
  // another rate now. Either command alone is enough to warn.
  bool baudChanged = false;
  // Every command left and nothing stopped the write.
  bool whole = false;
};

// `sent` holds one flag per command: it left for the drive (missing flags
// count as not sent).
WriteOutcome JudgeWrite(std::span<const DriveCommand> commands, const std::vector<bool>& sent,
                        const CommandSummary& summary);

// The field of each command that never left, in write order, each once.
std::vector<Field> NotSentFields(std::span<const DriveCommand> commands, const std::vector<bool>& sent);

// Whether the command changes a rate the drive speaks.
bool IsBaudCommand(const DriveCommand& command);

}  // namespace zembra::drive
