/*
 * Checks a ParameterSet against the table's ranges and the cross-field write rules, and builds the
 * UTF-8 messages a user sees. RangeSpan and RangeWords turn a range into words, treating an end at
 * the int limits as open. CheckTyped checks only the fields the user typed, while FirstOutOfRange
 * checks every field a write could send. CheckForWrite runs that range scan before CheckWriteRules
 * and returns the first problem found.
 */
#include "drive/ParameterValidation.h"

#include <limits>

#include "drive/FieldText.h"
#include "drive/ParameterTable.h"

namespace zembra::drive {
namespace {

// Held as doubles so a range end compares exactly with the limits. kAnyInt's ends equal them and
// so count as no bound.
constexpr double kIntMin = std::numeric_limits<int>::min();
constexpr double kIntMax = std::numeric_limits<int>::max();

std::string Number(Field field, double value) { return FormatNumber(field, value); }

// A range's end in plain digits, also for float fields ("2000000000").
std::string End(double value) { return std::to_string(static_cast<long long>(value)); }

// "-2100000000 到 0 之间的整数", "不小于 1 的整数".
std::string RangeWords(Field field) {
  const bool isFloat = ParameterTable::Info(field).type == ValueType::Float;
  const std::string span = RangeSpan(field);
  // Only reached after InRange has failed, and InRange fails only for a field with a range, so the
  // optional holds a value.
  const ValueRange& range = *ParameterTable::Info(field).range;
  // For example, kLowerLimitRange has both ends inside the int limits and gives "-2100000000 到 0
  // 之间的整数". kPositive has no max and gives "不小于 1 的整数".
  const bool bothEnds = range.min > kIntMin && range.max < kIntMax;
  return span + (bothEnds ? " 之间的" : " 的") + (isFloat ? "数" : "整数");
}

}  // namespace

std::string RangeSpan(Field field) {
  const std::optional<ValueRange>& range = ParameterTable::Info(field).range;
  if (!range) return {};
  const bool hasMin = range->min > kIntMin;
  const bool hasMax = range->max < kIntMax;
  if (hasMin && hasMax) return End(range->min) + " 到 " + End(range->max);
  if (hasMin) return "不小于 " + End(range->min);
  if (hasMax) return "不大于 " + End(range->max);
  return {};
}

bool InRange(Field field, const ParameterSet& set) {
  const std::optional<ValueRange>& range = ParameterTable::Info(field).range;
  return !range || range->Contains(set.Value(field));
}

std::optional<FieldProblem> CheckTyped(const ParameterSet& set, std::span<const Field> typed) {
  for (Field field : typed) {
    if (InRange(field, set)) continue;
    return FieldProblem{field, "请输入" + std::string(ParameterTable::Info(field).name) + "：" + RangeWords(field)};
  }
  return std::nullopt;
}

std::optional<FieldProblem> FirstOutOfRange(const ParameterSet& set) {
  for (const FieldInfo& info : ParameterTable::Fields()) {
    // Scheme-only fields and the display-only PolePairs have no write step, so their values are
    // not judged.
    if (info.schemeOnly || info.kind == ControlKind::DisplayEdit || InRange(info.field, set)) continue;
    return FieldProblem{info.field, std::string(info.name) + "的值 " + Number(info.field, set.Value(info.field)) +
                                        " 超出范围：" + RangeWords(info.field)};
  }
  return std::nullopt;
}

// Each with the field it is about, so the page can put the cursor there.
std::optional<FieldProblem> CheckWriteRules(const ParameterSet& set, bool changeBaud) {
  const int encoder = set.Int(Field::EncoderResolution);
  // The order decides the message. A value of 3 fails the multiple-of-four test. Both 0 and -4
  // pass it, since their remainder is 0, and then fail the positive test.
  if (encoder % 4 != 0) return FieldProblem{Field::EncoderResolution, "编码器分辨率必须为四的倍数"};
  if (encoder <= 0) return FieldProblem{Field::EncoderResolution, "编码器分辨率必须为正整数"};
  if (set.Float(Field::PeakCurrent) < set.Float(Field::ContinuousCurrent))
    return FieldProblem{Field::PeakCurrent, "最大峰值电流不能小于最大连续电流"};
  // Without a selection the baud commands would carry no rate at all.
  if (changeBaud && (set.SerialBaudText().empty() || set.CanBaudText().empty()))
    return FieldProblem{set.SerialBaudText().empty() ? Field::SerialBaud : Field::CanBaud, "请先选择RS232和CAN的波特率"};
  return std::nullopt;
}

std::optional<std::string> ValidateForWrite(const ParameterSet& set, bool changeBaud) {
  if (std::optional<FieldProblem> problem = CheckWriteRules(set, changeBaud)) return problem->message;
  return std::nullopt;
}

std::optional<FieldProblem> CheckForWrite(const ParameterSet& set, bool changeBaud) {
  if (std::optional<FieldProblem> problem = FirstOutOfRange(set)) return problem;
  return CheckWriteRules(set, changeBaud);
}

}  // namespace zembra::drive
