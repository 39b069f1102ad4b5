/*
 * Recognises the virtual drive's command-line options from one table. Each entry holds the
 * option's name, value kind, range, help text and a function that writes into
 * VirtualDrive::Options. Take matches a single argument and finds its value, either after '=' or
 * in the next argument. It then checks the value against the kind and range before applying it.
 * TakeAll runs Take across an argument list and keeps the arguments it does not recognise. Help
 * prints usage lines from the same table, so the checks and the help always agree.
 */
#include "sim/DriveOptionParser.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

namespace zembra::sim {

namespace {

// One second, in microseconds.
constexpr double kMaxTurnaroundUs = 1000000;

enum class ValueKind {
  Whole,   // an integer within [min, max]
  Number,  // a decimal number within [min, max]
  Seed,    // any unsigned 64-bit integer
  Path,    // any non-empty text
};

struct DriveOption {
  std::string_view name;
  std::string_view valueName;  // in the usage line
  std::string_view meaning;    // in the usage line, before the range
  ValueKind kind;
  double min;
  double max;
  std::string_view unit;  // after the range; "" for none
  // The function receives the accepted number and the raw text. Seed and path options read the
  // text, because Accepted gives no meaningful number for them.
  void (*apply)(VirtualDrive::Options& options, double number, std::string_view text);
};

constexpr DriveOption kOptions[] = {
    {"--turnaround-us", "N", "收到命令最后一个字节到发出应答第一个字节的延时", ValueKind::Whole, 0, kMaxTurnaroundUs,
     "微秒", [](VirtualDrive::Options& o, double us, std::string_view) {
       o.turnaround = std::chrono::microseconds(static_cast<long long>(us));
     }},
    {"--inertia", "F", "负载转动惯量为电机模型的 F 倍", ValueKind::Number, Plant::kMinInertia, Plant::kMaxInertia, "",
     [](VirtualDrive::Options& o, double f, std::string_view) { o.plant.inertia = f; }},
    {"--friction", "F", "粘滞与干摩擦为电机模型的 F 倍", ValueKind::Number, Plant::kMinFriction, Plant::kMaxFriction, "",
     [](VirtualDrive::Options& o, double f, std::string_view) { o.plant.friction = f; }},
    {"--noise", "RPM", "测得速度上白噪声的标准差", ValueKind::Number, 0, Plant::kMaxNoiseRpm, "rpm",
     [](VirtualDrive::Options& o, double rpm, std::string_view) { o.plant.noiseRpm = rpm; }},
    {"--seed", "N", "噪声的种子，同一种子给出同样的噪声", ValueKind::Seed, 0, 0, "",
     [](VirtualDrive::Options& o, double, std::string_view text) {
       // Accepted has already parsed this text as a whole uint64, so this parse succeeds.
       std::from_chars(text.data(), text.data() + text.size(), o.plant.seed);
     }},
    {"--trace", "文件", "把模型每毫秒的状态写入 CSV 文件，时间为 CLOCK_MONOTONIC 毫秒", ValueKind::Path, 0, 0, "",
     [](VirtualDrive::Options& o, double, std::string_view text) { o.tracePath = std::string(text); }},
};

template <class Number>
std::optional<Number> Parse(std::string_view text) {
  Number value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text and trailing characters are both refused. For example, "12abc" and "" both give
  // nullopt.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Shown(double value) {
  char text[32];
  // Up to ten significant digits are printed without an exponent. For example, 1000000 prints as
  // "1000000" and 0.1 as "0.1".
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// What a value must be, in the words of a message: "0.1 到 20 之间的数".
std::string Rule(const DriveOption& option) {
  switch (option.kind) {
    case ValueKind::Whole:
    case ValueKind::Number: {
      std::string rule = " " + Shown(option.min) + " 到 " + Shown(option.max) + " 之间的" +
                         (option.kind == ValueKind::Whole ? "整数" : "数");
      return option.unit.empty() ? rule : rule + "（" + std::string(option.unit) + "）";
    }
    case ValueKind::Seed: return "非负整数";
    case ValueKind::Path: return "一个文件路径";
  }
  return {};
}

std::optional<double> InRange(double value, const DriveOption& option) {
  if (!(value >= option.min && value <= option.max)) return std::nullopt;  // NaN is out of every range
  return value;
}

const DriveOption* Find(std::string_view arg) {
  for (const DriveOption& option : kOptions) {
    // The name must be followed by the end of the argument or '='. For example, "--seedling" does
    // not match "--seed".
    const bool joined = arg.size() > option.name.size() && arg[option.name.size()] == '=';
    if (arg.starts_with(option.name) && (arg.size() == option.name.size() || joined)) return &option;
  }
  return nullptr;
}

std::string Refusal(const DriveOption& option, std::optional<std::string_view> value) {
  const std::string name(option.name);
  if (!value) return name + " 需要一个值";
  return name + " 须为" + Rule(option) + "，而不是“" + std::string(*value) + "”";
}

// "  --name VALUE", padded to where the usage text's meanings start.
std::string UsageHead(const DriveOption& option) {
  std::string head = "  " + std::string(option.name) + " " + std::string(option.valueName);
  // Columns as a terminal shows them: a Chinese character takes two.
  std::size_t width = 0;
  // Counts UTF-8 columns. Continuation bytes count 0, lead bytes of three or more bytes count 2,
  // and everything else counts 1. For example, "  --trace 文件" is 10 + 4 = 14 columns and gets 6
  // spaces. Heads of 20 columns or more get a single space.
  for (unsigned char c : head) width += (c & 0xC0) == 0x80 ? 0 : (c >= 0xE0 ? 2 : 1);
  head.append(width < 20 ? 20 - width : 1, ' ');
  return head;
}

// The value as a number when it is one the option takes; for seeds and
// paths only whether it is.
std::optional<double> Accepted(const DriveOption& option, std::string_view text) {
  switch (option.kind) {
    case ValueKind::Whole: {
      const auto whole = Parse<long long>(text);
      return whole ? InRange(static_cast<double>(*whole), option) : std::nullopt;
    }
    case ValueKind::Number: {
      const auto number = Parse<double>(text);
      return number ? InRange(*number, option) : std::nullopt;
    }
    // Seeds must parse as a whole unsigned 64-bit number, so a '-' or a fraction is refused.
    case ValueKind::Seed: return Parse<std::uint64_t>(text) ? std::optional<double>(0) : std::nullopt;
    case ValueKind::Path: return text.empty() ? std::nullopt : std::optional<double>(0);
  }
  return std::nullopt;
}

}  // namespace

DriveOptionParser::Match DriveOptionParser::Take(std::span<const std::string> args, std::size_t& index,
                                                 VirtualDrive::Options& options, std::string* error) {
  const std::string_view arg = args[index];
  const DriveOption* option = Find(arg);
  if (!option) return Match::NotMine;
  // "--name value" or "--name=value".
  const bool joined = arg.size() > option->name.size();
  std::optional<std::string_view> value;
  if (joined) {
    value = arg.substr(option->name.size() + 1);
  } else if (index + 1 < args.size()) {
    // The next argument is taken as the value whatever it looks like. For example, "--inertia
    // --noise" is refused with "--noise" shown as the value.
    value = args[index + 1];
  }
  const auto number = value ? Accepted(*option, *value) : std::nullopt;
  if (!number) {
    if (error) *error = Refusal(*option, value);
    return Match::Invalid;
  }
  option->apply(options, *number, *value);
  // The index is moved past a separate value. The caller's loop then steps once more, to the
  // argument after it.
  if (!joined) ++index;
  return Match::Taken;
}

bool DriveOptionParser::TakeAll(std::vector<std::string>& args, VirtualDrive::Options& options, std::string* error,
                                std::string* first) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::size_t at = i;
    // The first argument is always kept and never parsed as an option.
    const Match match = i == 0 ? Match::NotMine : Take(args, i, options, error);
    if (match == Match::Invalid) return false;
    if (match == Match::NotMine) {
      rest.push_back(args[i]);
    } else if (first && first->empty()) {
      *first = args[at].substr(0, args[at].find('='));
    }
  }
  // The list is replaced only on success. When a value is refused, the options applied before it
  // stay applied, but args is left untouched.
  args = std::move(rest);
  return true;
}

// Range and unit are added only for numeric kinds. Seed and path lines show just their meaning.
std::string DriveOptionParser::Help() {
  std::string text;
  for (const DriveOption& option : kOptions) {
    std::string line = UsageHead(option) + std::string(option.meaning);
    if (option.kind == ValueKind::Whole || option.kind == ValueKind::Number) {
      line += "，" + Shown(option.min) + " 到 " + Shown(option.max);
      if (!option.unit.empty()) line += " " + std::string(option.unit);
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace zembra::sim
