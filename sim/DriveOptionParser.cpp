#include "sim/DriveOptionParser.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace zembra::sim {

namespace {

constexpr long long kMaxTurnaroundUs = 1000000;

std::optional<long long> WholeNumber(std::string_view text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct OptionSpec {
  std::string_view name;
  std::string_view help;
  // What the value must be, for the message when it is not (a leading
  // blank where it starts with a number).
  std::string_view rule;
  bool (*apply)(std::string_view value, VirtualDrive::Options& options);
};

bool ApplyTurnaround(std::string_view value, VirtualDrive::Options& options) {
  const auto us = WholeNumber(value);
  if (!us || *us < 0 || *us > kMaxTurnaroundUs) return false;
  options.turnaround = std::chrono::microseconds(*us);
  return true;
}

constexpr OptionSpec kOptions[] = {
    {"--turnaround-us", "  --turnaround-us N  收到命令最后一个字节到发出应答第一个字节的延时（微秒，默认 0）\n",
     " 0 到 1000000 之间的整数（微秒）", ApplyTurnaround},
};

}  // namespace

DriveOptionParser::Match DriveOptionParser::Take(std::span<const std::string> args, std::size_t& index,
                                                 VirtualDrive::Options& options, std::string* error) {
  const std::string_view arg = args[index];
  for (const OptionSpec& spec : kOptions) {
    std::optional<std::string_view> value;
    std::size_t next = index + 1;
    if (arg == spec.name) {
      if (next < args.size()) value = args[next++];
    } else if (arg.size() > spec.name.size() && arg.starts_with(spec.name) && arg[spec.name.size()] == '=') {
      value = arg.substr(spec.name.size() + 1);
    } else {
      continue;
    }
    if (!value) {
      if (error) *error = std::string(spec.name) + " 需要一个值";
      return Match::Invalid;
    }
    if (!spec.apply(*value, options)) {
      if (error) *error = std::string(spec.name) + " 须为" + std::string(spec.rule) + "，而不是“" + std::string(*value) + "”";
      return Match::Invalid;
    }
    index = next - 1;
    return Match::Taken;
  }
  return Match::NotMine;
}

std::string DriveOptionParser::Help() {
  std::string text;
  for (const OptionSpec& spec : kOptions) text += spec.help;
  return text;
}

}  // namespace zembra::sim
