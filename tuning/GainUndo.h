#pragma once
// What tuning changed on the drive, and how to give the drive back the
// gains it held before. It records those gains, learns of every write the
// tuner sends and what became of it, and from that knows, for each gain,
// every value the drive may hold now: the value of a write the drive
// accepted; or, after a write that left and was not accepted, that value
// as well as any it may have held before. An error answer counts as not
// accepted but not as refused either: it says the command was not done
// as sent, not that the earlier value still stands, and only a read
// could tell; restoring costs one more write, a wrong guess a changed
// machine. Whatever ends a tuning,
// RestoreCommands() are the writes that put the earlier gains back; sent
// through the same Sending() and Answered(), they leave the undo Restored()
// when the drive accepts them, and where it cannot be reached, Uncertain()
// says which values each gain may hold.
//
// The invariant the tuner keeps with it: every write to a gain goes
// through Sending() before its bytes leave and Answered() once its fate is
// known, so the value the drive holds is always among MayHold().
#include <optional>
#include <vector>

#include "drive/ParameterField.h"
#include "drive/WriteEncoder.h"

namespace zembra::tuning {

enum class WriteAnswer {
  Accepted,    // the drive answered that it took the value
  NotSent,     // the link refused it: no byte left
  Rejected,    // the drive answered with an error
  Unanswered,  // it left and no answer came
};

struct GainValue {
  drive::Field field = drive::Field::SpeedProportional;
  int value = 0;
  friend bool operator==(const GainValue&, const GainValue&) = default;
};

struct UncertainGain {
  drive::Field field = drive::Field::SpeedProportional;
  int before = 0;
  std::vector<int> mayHold;  // ascending, `before` among them when it may still be there
};

// The command that writes one gain, as the parameter page's write sends it.
drive::DriveCommand GainWriteCommand(drive::Field field, int value);

class GainUndo {
 public:
  // The gains as the drive held them before tuning wrote any (one per field).
  explicit GainUndo(std::vector<GainValue> before);

  // A write of `value` to `field` is about to leave. False, and nothing may
  // be sent, for a field whose earlier value the undo does not hold. A
  // write still awaiting its answer is taken as unanswered.
  [[nodiscard]] bool Sending(drive::Field field, int value);
  // What became of the write announced last; nothing when none awaits.
  void Answered(WriteAnswer answer);
  bool Awaiting() const { return m_pending.has_value(); }

  // One write for each gain the drive may hold other than its earlier
  // value, in the order the gains were given; a write still awaiting its
  // answer counts as possibly taken.
  std::vector<drive::DriveCommand> RestoreCommands() const;
  // Every gain is known to hold its earlier value (nothing awaits).
  bool Restored() const;
  // The gains that may hold something other than their earlier value.
  std::vector<UncertainGain> Uncertain() const;
  // Every value the drive may hold for `field` now (empty for a field the
  // undo does not hold).
  std::vector<int> MayHold(drive::Field field) const;

  const std::vector<GainValue>& Before() const { return m_before; }
  // Every write announced, in order, the restoring ones included.
  const std::vector<GainValue>& Sent() const { return m_sent; }

 private:
  struct Held {
    std::vector<int> values;  // ascending
  };
  int IndexOf(drive::Field field) const;
  std::vector<int> PossibleAt(std::size_t index) const;

  std::vector<GainValue> m_before;
  std::vector<Held> m_held;  // parallel to m_before
  std::vector<GainValue> m_sent;
  std::optional<GainValue> m_pending;
};

}  // namespace zembra::tuning
