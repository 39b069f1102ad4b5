#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "sim/VirtualDrive.h"

namespace zembra::sim {

// The options that shape a virtual drive beyond its protocol, shared by
// zembra-vdrive and zembra --simulate, so that each has one name, one range
// and one message wherever it is given.
class DriveOptionParser {
 public:
  enum class Match {
    NotMine,  // not one of these options; the caller goes on with it
    Taken,    // applied to the options; index is on the last argument taken
    Invalid,  // one of these, but its value is missing or out of range
  };

  // Looks at args[index]; a value follows as the next argument or after
  // "=". On Invalid, *error says why in the user's words.
  static Match Take(std::span<const std::string> args, std::size_t& index,
                    VirtualDrive::Options& options, std::string* error);

  // Takes every one of these options out of `args` (args[0], the program,
  // stays), leaving the rest in their order. False at the first refused
  // one, with *error. *first names the first option taken, "" for none.
  static bool TakeAll(std::vector<std::string>& args, VirtualDrive::Options& options, std::string* error,
                      std::string* first = nullptr);

  // One line per option for a usage text.
  static std::string Help();
};

}  // namespace zembra::sim
