#pragma once
// What the tuner needs of the drive link to read the gains it starts from
// and to write one gain at a time, whoever provides the link: the program's
// window over its engine, the command-line tool over its own, a test over
// a scripted drive. Every exchange goes through the link's typed request,
// which owns the reply time-out; the tuner never sets one.
#include <functional>
#include <optional>
#include <vector>

#include "drive/ParameterField.h"
#include "drive/WriteEncoder.h"
#include "tuning/GainUndo.h"

namespace zembra::tuning {

// What became of one write, for the undo, and whether the line itself is
// gone (the port could not take the bytes): nothing more can be said to
// the drive then, and the tuner stops trying.
struct WriteReport {
  WriteAnswer answer = WriteAnswer::NotSent;
  bool lineLost = false;
};

// The values a read found; a field the drive did not answer for is absent.
struct ReadReport {
  std::vector<GainValue> values;
  bool lineLost = false;
  std::optional<int> ValueOf(drive::Field field) const {
    for (const GainValue& v : values)
      if (v.field == field) return v.value;
    return std::nullopt;
  }
};

class GainLink {
 public:
  using ReadDone = std::function<void(const ReadReport&)>;
  using WriteDone = std::function<void(const WriteReport&)>;

  virtual ~GainLink() = default;

  // Reads `fields` from the drive, each as the parameter page reads it.
  // `done` runs once, later, never from inside the call. False (and `done`
  // never runs) while a read or write is in flight.
  [[nodiscard]] virtual bool Read(std::vector<drive::Field> fields, ReadDone done) = 0;
  // Sends `command`, awaits the drive's answer and then the rest of the
  // pause the drive needs after it; `done` runs once, later. False (and
  // `done` never runs) while a read or write is in flight.
  [[nodiscard]] virtual bool Write(drive::DriveCommand command, WriteDone done) = 0;
  // Drops what is in flight: the link is given back and no `done` runs.
  virtual void Cancel() = 0;
};

}  // namespace zembra::tuning
