/*
 * Keeps one Mark per field, in an array indexed by the field, recording where the held value came
 * from and how the user treated it. Reads, writes and edits change the flags through
 * TakeReadValue, ReadFailed, Written and MarkEdited, and Notes turns them into tool-tip lines.
 */
#include "params/FieldMarkers.h"

#include "drive/ParameterTable.h"

namespace zembra {

using drive::Field;

FieldMarkers::FieldMarkers() {
  // A field counts as readable when a read step reports it; the signal source has no step of its
  // own but arrives in the same reply as the run mode.
  for (const drive::ReadStep& step : drive::ParameterTable::ReadSteps()) {
    At(step.field).readable = true;
    // The status word carries the signal source with the run mode.
    if (step.rule == drive::ReplyRule::ModeAndSignal) At(Field::SignalSource).readable = true;
  }
}

// Fields no read step reports are never stale, however they got their value.
bool FieldMarkers::IsStale(Field field) const { return At(field).readable && !At(field).fromDrive; }

bool FieldMarkers::IsEdited(Field field) const { return At(field).edited; }

const QString& FieldMarkers::DriveText(Field field) const { return At(field).driveText; }

void FieldMarkers::MarkEdited(Field field) {
  At(field).edited = true;
  At(field).answeredErr = false;
}

bool FieldMarkers::TakeReadValue(Field field, ReadScope scope, const QString& driveText) {
  Mark& mark = At(field);
  mark.fromDrive = true;
  // An automatic read keeps an edit: the user's 3000 stays, the drive's 2500 is kept as text for
  // the note, and false tells the page not to take the value.
  if (mark.edited && scope == ReadScope::KeepEdits) {
    mark.driveText = driveText;
    return false;
  }
  mark.edited = false;
  mark.driveText.clear();
  return true;
}

void FieldMarkers::ReadFailed(Field field) {
  Mark& mark = At(field);
  mark.fromDrive = false;
  mark.answeredErr = false;
  // A drive value kept from an earlier read may no longer hold.
  mark.driveText.clear();
}

void FieldMarkers::Written(Field field) {
  Mark& mark = At(field);
  mark.edited = false;
  mark.fromDrive = true;
  mark.answeredErr = false;
  mark.driveText.clear();
}

// Notes come in a fixed order: range warning, then edit, then stale.
QStringList FieldMarkers::Notes(Field field) const {
  const Mark& mark = At(field);
  QStringList notes;
  if (!mark.outOfRange.isEmpty()) notes << mark.outOfRange;
  if (mark.edited) {
    notes << (mark.driveText.isEmpty() ? kEditedNote
                                       : QStringLiteral("%1（驱动器中的值：%2）").arg(kEditedNote, mark.driveText));
  }
  if (IsStale(field)) notes << kStaleNote;
  return notes;
}

}  // namespace zembra
