#include "drive/ReplyDecoder.h"

#include "drive/ModeWord.h"
#include "link/ReplyText.h"
#include "platform/Gbk.h"

namespace zembra::drive {
namespace {

// A digit character as a number, or -1 for anything else: a garbled status
// word must not turn into a radio index outside its group.
int DigitOf(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// The reply as the page shows it: the drive speaks GBK, the page UTF-8.
std::string Shown(std::string_view reply) { return FromGbk(reply).toStdString(); }

// The value of a rule that reads one number or flag from the reply.
double FlagOrNumber(ReplyRule rule, std::string_view reply) {
  const int number = LeadingInt(reply);
  const bool firstIsOne = !reply.empty() && reply.front() == '1';
  switch (rule) {
    case ReplyRule::FlagCharacter:
      return firstIsOne ? 1 : 0;
    case ReplyRule::CheckValue:
      return number != 0 ? 1 : 0;
    case ReplyRule::Direction:
      return firstIsOne ? 0 : 1;  // '1' is forward (正转), index 0
    case ReplyRule::NodeType:
      return number == 1 ? 1 : 0;
    default:
      return number;
  }
}

// A baud rate's list index, or -1 when the list has no such item.
int RateIndex(ReplyRule rule, std::string_view reply) {
  if (rule == ReplyRule::ListText) return ParameterTable::FindSerialBaud(reply);
  return ParameterTable::FindCanBaud(std::to_string(LeadingInt(reply) / 1000));
}

}  // namespace

DecodedReply DecodeReply(const ReadStep& step, std::string_view reply) {
  DecodedReply decoded;
  auto set = [&](Field field, double value, std::optional<std::string> text = std::nullopt) {
    decoded.updates.push_back({field, value, std::move(text)});
  };
  switch (step.rule) {
    case ReplyRule::Number:
      set(step.field, LeadingInt(reply), ContainsErr(reply) ? std::string("0") : Shown(reply));
      break;
    case ReplyRule::RawNumber:
      set(step.field, LeadingInt(reply), Shown(reply));
      break;
    case ReplyRule::FlagCharacter:
    case ReplyRule::CheckValue:
    case ReplyRule::Direction:
    case ReplyRule::NodeType:
      set(step.field, FlagOrNumber(step.rule, reply));
      break;
    case ReplyRule::ModeAndSignal: {
      if (reply.size() < 5) break;
      const ModeWord word = ModeWord::FromCodes(DigitOf(reply[0]), DigitOf(reply[1]));
      set(Field::RunMode, word.Mode());
      set(Field::SignalSource, word.Signal());
      break;
    }
    case ReplyRule::ListText:
    case ReplyRule::BitsPerSecond:
      if (const int index = RateIndex(step.rule, reply); index >= 0) set(step.field, index);
      break;
  }
  return decoded;
}

}  // namespace zembra::drive
