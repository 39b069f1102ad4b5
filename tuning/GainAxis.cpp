#include "tuning/GainAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zembra::tuning {

GainAxis::GainAxis(int start, int low, int high, bool lowIsRange, bool highIsRange)
    : m_start(start), m_low(low), m_high(high), m_lowIsRange(lowIsRange), m_highIsRange(highIsRange) {}

std::variant<GainAxis, GainAxis::Refusal> GainAxis::Around(int start, drive::ValueRange range) {
  if (start <= 0) return Refusal::NotPositive;
  // In 64 bits: ten times a large start does not fit an int.
  const std::int64_t factorLow = static_cast<std::int64_t>(std::ceil(start / kFactor));
  const std::int64_t factorHigh = static_cast<std::int64_t>(start) * static_cast<std::int64_t>(kFactor);
  // The search works on logarithms, so it never reaches zero: a gain of
  // zero switches a loop's term off, which is not a step of its size.
  const std::int64_t rangeLow = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(range.min)));
  const std::int64_t rangeHigh = static_cast<std::int64_t>(std::floor(std::min(range.max, 2147483647.0)));
  const std::int64_t low = std::max(factorLow, rangeLow);
  const std::int64_t high = std::min(factorHigh, rangeHigh);
  if (low > high) return Refusal::OutOfRange;
  return GainAxis(start, static_cast<int>(low), static_cast<int>(high), rangeLow >= factorLow, rangeHigh <= factorHigh);
}

std::variant<GainAxis, GainAxis::Refusal> GainAxis::ForField(drive::Field field, int start) {
  const drive::FieldInfo& info = drive::ParameterTable::Info(field);
  if (!info.range || info.type != drive::ValueType::Int) return Refusal::NoRange;
  return Around(start, *info.range);
}

GainAxis::End GainAxis::EndAt(int gain) const {
  if (gain <= m_low) return m_lowIsRange ? End::RangeLow : End::FactorLow;
  if (gain >= m_high) return m_highIsRange ? End::RangeHigh : End::FactorHigh;
  return End::Inside;
}

}  // namespace zembra::tuning
