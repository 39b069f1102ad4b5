#pragma once
// One gain as the tuning search sees it: the whole number the drive held
// when tuning began, and the gains the search may try, within a factor of
// ten of that start and within the field's own range. A search knows
// which of the two sets each end, so it can say whether its best lies
// where the user could widen the search or where the field ends.
#include <variant>

#include "drive/ParameterField.h"
#include "drive/ParameterTable.h"

namespace zembra::tuning {

class GainAxis {
 public:
  static constexpr double kFactor = 10.0;

  // Why there is nothing to search for a gain.
  enum class Refusal {
    NotPositive,  // a factor of a start of zero (or less) is that start itself
    OutOfRange,   // no whole gain within the factor lies within the field's range
    NoRange,      // the field has no range of numbers
  };

  // Where a gain lies among the ends.
  enum class End { Inside, FactorLow, FactorHigh, RangeLow, RangeHigh };

  static std::variant<GainAxis, Refusal> Around(int start, drive::ValueRange range);
  // The same with the range the parameter table gives the field.
  static std::variant<GainAxis, Refusal> ForField(drive::Field field, int start);

  int Start() const { return m_start; }
  int Low() const { return m_low; }
  int High() const { return m_high; }
  // The end `gain` lies on (where both bounds meet there, the field's
  // range: the field cannot go further whatever the factor).
  End EndAt(int gain) const;

 private:
  GainAxis(int start, int low, int high, bool lowIsRange, bool highIsRange);

  int m_start;
  int m_low;
  int m_high;
  bool m_lowIsRange;
  bool m_highIsRange;
};

}  // namespace zembra::tuning
