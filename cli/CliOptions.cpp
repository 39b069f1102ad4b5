/*
 * Parses zembra-cli's command line into CliOptions using three tables. kCommands maps the first
 * plain word to a command and to a function that takes the words after it. kFlags maps each flag
 * to how its value is read, what it sets and which commands accept it. kCombinations lists rules
 * that span several fields. Parse scans the arguments once, applying flags as it meets them and
 * collecting the rest as words; unless help or version was asked for, it then reads the command
 * and checks flags and combinations, keeping only the first error text.
 */
#include "cli/CliOptions.h"

#include <optional>
#include <vector>

#include "tuning/StepTest.h"

namespace zembra::cli {
namespace {

// ---- The commands: a new command is a row of kCommands (and its lines in
// the help text).

// Takes what follows the command word; an error text, or empty.
using TakeArguments = QString (*)(CliOptions&, const QStringList& rest, const QString& word);

// Used by read: any word after the command word is refused.
QString TakeNothing(CliOptions&, const QStringList& rest, const QString& word) {
  return rest.isEmpty() ? QString() : QStringLiteral("%1 不带参数").arg(word);
}

// Exactly one word, stored as the file; an empty argument ("") counts as missing.
QString TakeOneFile(CliOptions& o, const QStringList& rest, const QString& word) {
  if (rest.size() != 1 || rest.front().isEmpty()) return QStringLiteral("%1 需要恰好一个文件").arg(word);
  o.file = rest.front();
  return {};
}

// Every remaining word becomes a text, in order; texts is filled even when the error is returned.
QString TakeTexts(CliOptions& o, const QStringList& rest, const QString& word) {
  o.texts = rest;
  return rest.isEmpty() ? QStringLiteral("%1 至少需要一段命令文本").arg(word) : QString();
}

// Only the exact words speed or position pass; a second word is refused too. speed leaves
// tunePosition false.
QString TakeLoop(CliOptions& o, const QStringList& rest, const QString& word) {
  if (rest.size() != 1 || (rest.front() != QLatin1String("speed") && rest.front() != QLatin1String("position")))
    return QStringLiteral("%1 需要 speed 或 position").arg(word);
  o.tunePosition = rest.front() == QLatin1String("position");
  return {};
}

struct CommandRule {
  const char* word;
  CliCommand command;
  TakeArguments take;
};

// FindCommand and CommandName take the first row that matches, and CommandChoices lists the words
// in this order.
constexpr CommandRule kCommands[] = {
    {"read", CliCommand::Read, TakeNothing},       {"backup", CliCommand::Backup, TakeOneFile},
    {"restore", CliCommand::Restore, TakeOneFile}, {"verify", CliCommand::Verify, TakeOneFile},
    {"send", CliCommand::Send, TakeTexts},         {"tune", CliCommand::Tune, TakeLoop},
    {"report", CliCommand::Report, TakeOneFile},
};

// ---- The flags: a new flag is a row of kFlags; one that only some
// commands take names them, and is refused with the others.

using CommandSet = unsigned;
// Zero means no restriction: CheckCombinations skips flags whose set is zero, so they pass with
// every command.
constexpr CommandSet kEveryCommand = 0;
// One bit per CliCommand value, e.g. Tune (value 6) gives 1 << 6 = 64; sets are ORed, as in
// --eeprom's Restore | Tune.
constexpr CommandSet Only(CliCommand c) { return 1u << static_cast<unsigned>(c); }

enum class FlagValue {
  None,           // a switch: "--json"
  Required,       // "--port PATH" or "--port=PATH"
  OptionalCount,  // "--simulate", "--simulate 3" or "--simulate=3"
};

// Applies a flag to the options; an error text, or empty. `value` is absent
// for a switch and for an optional value not given.
using ApplyFlag = QString (*)(CliOptions&, const std::optional<QString>& value);

// The "name=VALUE" form matches the long name only, and only for flags that take a value.
struct FlagRule {
  const char* name;
  const char* alias;  // a short form, or nullptr
  FlagValue value;
  ApplyFlag apply;
  CommandSet commands;
};

// True only for a non-empty run of ASCII digits, so "+3", "-1" and " 3" are not counts.
bool IsCount(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// A count the run can use, or -1. Zero and numbers too large for an int
// are refused (by the checks below) rather than read as 0, which would mean
// "no virtual drive" and quietly send the run to the saved real port instead.
int SimulateCount(const QString& text) {
  bool ok = false;
  // toInt sets ok to false when the digits overflow an int, so "99999999999" gives -1, as "0" and
  // "17" do.
  const int count = IsCount(text) ? text.toInt(&ok) : 0;
  return ok && count >= 1 && count <= CliOptions::kMaxSimulated ? count : -1;
}

// One function per bool member, chosen by pointer-to-member; the value is ignored because switches
// never get one.
template <bool CliOptions::*member>
QString Switch(CliOptions& o, const std::optional<QString>&) {
  o.*member = true;
  return {};
}

// A Required value is always present here, since ApplyAt refuses an empty one first. Paths are
// compared as text, so two spellings of one device are both kept.
QString AddPort(CliOptions& o, const std::optional<QString>& path) {
  if (o.ports.contains(*path))
    return QStringLiteral("--port %1 给出了两次；每台驱动器要有自己的端口").arg(*path);
  o.ports << *path;
  return {};
}

QString SetAgainst(CliOptions& o, const std::optional<QString>& scheme) {
  o.against = *scheme;
  return {};
}

// No count means one virtual drive; a bad count is stored as -1 and refused later by
// kCombinations.
QString SetSimulate(CliOptions& o, const std::optional<QString>& count) {
  o.simulate = count ? SimulateCount(*count) : 1;
  return {};
}

// A whole number in [low, high] for `name`, or the words saying why not.
QString TakeInt(const QString& text, int low, int high, const char* name, int& into) {
  bool ok = false;
  // toInt fails on empty text, non-digits and overflow; both bounds are inclusive.
  const int value = text.toInt(&ok);
  if (!ok || value < low || value > high)
    return QStringLiteral("%1 须为 %2 到 %3 的整数").arg(QLatin1String(name)).arg(low).arg(high);
  into = value;
  return {};
}

QString SetStep(CliOptions& o, const std::optional<QString>& value) {
  // The range starts at 1, so 0 remains the sign that --step was never given, which kCombinations
  // needs for tune.
  return TakeInt(*value, 1, CliOptions::kMaxStep, "--step", o.step);
}

QString SetRepeat(CliOptions& o, const std::optional<QString>& value) {
  return TakeInt(*value, 1, static_cast<int>(StepTest::kMaxRepetitions), "--repeat", o.repeat);
}

QString SetOvershoot(CliOptions& o, const std::optional<QString>& value) {
  bool ok = false;
  const double percent = value->toDouble(&ok);
  // The test is negated so that NaN, for which both comparisons are false, is refused too; 0 and
  // 100 pass.
  if (!ok || !(percent >= 0.0 && percent <= 100.0)) return QStringLiteral("--overshoot 须为 0 到 100 的百分数");
  o.overshoot = percent;
  return {};
}

// NotForThisCommand groups rows with equal command sets, so flags sharing a set are named together
// in its message.
constexpr FlagRule kFlags[] = {
    {"--port", nullptr, FlagValue::Required, AddPort, kEveryCommand},
    {"--simulate", nullptr, FlagValue::OptionalCount, SetSimulate, kEveryCommand},
    {"--json", nullptr, FlagValue::None, Switch<&CliOptions::json>, kEveryCommand},
    {"--quiet", "-q", FlagValue::None, Switch<&CliOptions::quiet>, kEveryCommand},
    {"--eeprom", nullptr, FlagValue::None, Switch<&CliOptions::eeprom>, Only(CliCommand::Restore) | Only(CliCommand::Tune)},
    {"--change-baud", nullptr, FlagValue::None, Switch<&CliOptions::changeBaud>, Only(CliCommand::Restore)},
    {"--verify", nullptr, FlagValue::None, Switch<&CliOptions::verify>, Only(CliCommand::Restore)},
    {"--step", nullptr, FlagValue::Required, SetStep, Only(CliCommand::Tune)},
    {"--overshoot", nullptr, FlagValue::Required, SetOvershoot, Only(CliCommand::Tune)},
    {"--repeat", nullptr, FlagValue::Required, SetRepeat, Only(CliCommand::Tune)},
    {"--apply", nullptr, FlagValue::None, Switch<&CliOptions::apply>, Only(CliCommand::Tune)},
    {"--against", nullptr, FlagValue::Required, SetAgainst, Only(CliCommand::Report)},
    {"--report", nullptr, FlagValue::None, Switch<&CliOptions::againstReport>, Only(CliCommand::Verify)},
    {"--help", "-h", FlagValue::None, Switch<&CliOptions::showHelp>, kEveryCommand},
    {"--version", nullptr, FlagValue::None, Switch<&CliOptions::showVersion>, kEveryCommand},
};

// ---- What the options must hold together, checked once the command is
// known, in this order.

struct Combination {
  // broken tells whether the rule is violated and error builds its message; the captureless
  // lambdas below convert to these pointers.
  bool (*broken)(const CliOptions&);
  QString (*error)();
};

// Only the first broken rule is reported. The --simulate/--port rule comes first, so "--simulate 0
// --port x" (simulate -1) reports the conflict, not the count.
constexpr Combination kCombinations[] = {
    {[](const CliOptions& o) { return o.simulate != 0 && !o.ports.isEmpty(); },
     [] { return QStringLiteral("--simulate 和 --port 不能同时使用"); }},
    {[](const CliOptions& o) { return o.simulate < 0 || o.simulate > CliOptions::kMaxSimulated; },
     [] { return QStringLiteral("--simulate 的数量须为 1 到 %1").arg(CliOptions::kMaxSimulated); }},
    {[](const CliOptions& o) { return o.command == CliCommand::Tune && o.step == 0; },
     [] { return QStringLiteral("tune 需要 --step N（速度环为 RPM，位置环为脉冲数）"); }},
    {[](const CliOptions& o) { return o.command == CliCommand::Tune && o.eeprom && !o.apply; },
     [] { return QStringLiteral("--eeprom 须与 --apply 一起使用：未应用的增益不保存"); }},
};

// "a、b 和 c": words listed as the messages list them.
QString ListWords(const QStringList& words, const QString& last) {
  // With fewer than two words they are joined with nothing: one word comes back unchanged, none
  // gives empty text. Three words give "a、b 和 c".
  if (words.size() < 2) return words.join(QString());
  return words.mid(0, words.size() - 1).join(QStringLiteral("、")) + QStringLiteral(" %1 ").arg(last) + words.back();
}

QString CommandChoices() {
  QStringList words;
  for (const CommandRule& c : kCommands) words << QString::fromLatin1(c.word);
  return ListWords(words, QStringLiteral("或"));
}

const CommandRule* FindCommand(const QString& word) {
  for (const CommandRule& c : kCommands)
    if (word == QLatin1String(c.word)) return &c;
  return nullptr;
}

// Switches must match exactly, so "--json=1" is an unknown option; "--portx" matches nothing,
// because the prefix needs the '='.
bool Names(const FlagRule& f, const QString& a) {
  if (a == QLatin1String(f.name) || (f.alias != nullptr && a == QLatin1String(f.alias))) return true;
  return f.value != FlagValue::None && a.startsWith(QLatin1String(f.name) + QLatin1Char('='));
}

const FlagRule* FindFlag(const QString& a) {
  for (const FlagRule& f : kFlags)
    if (Names(f, a)) return &f;
  return nullptr;
}

// The value of "--name=VALUE" or "--name VALUE" (the next argument, which an
// optional count takes only when it is one); absent when there is none.
std::optional<QString> TakeValue(const FlagRule& f, const QStringList& args, qsizetype& i) {
  const QString& a = args[i];
  const qsizetype nameSize = QLatin1String(f.name).size();
  // A longer argument can only be the "name=VALUE" form that Names accepted, so the value is what
  // follows the '='; "--step=" yields an empty value.
  if (a.size() > nameSize) return a.mid(nameSize + 1);
  const bool hasNext = i + 1 < args.size();
  // A Required flag takes the next argument whatever it looks like, so "--port --json" takes
  // "--json" as the path. With no next argument, the empty text makes ApplyAt refuse it.
  if (f.value == FlagValue::Required) return hasNext ? args[++i] : QString();
  // An optional count takes the next argument only if it is all digits, so "--simulate read"
  // leaves read to be the command, while "--simulate 3" consumes the 3.
  if (hasNext && IsCount(args[i + 1])) return args[++i];
  return std::nullopt;
}

QString ApplyAt(const FlagRule& f, const QStringList& args, qsizetype& i, CliOptions& o) {
  std::optional<QString> value;
  if (f.value != FlagValue::None) value = TakeValue(f, args, i);
  // For Required flags TakeValue always returns a value, so the dereference holds.
  if (f.value == FlagValue::Required && value->isEmpty())
    return QStringLiteral("%1 需要一个值（见 --help）").arg(QLatin1String(f.name));
  return f.apply(o, value);
}

// A lone "-" counts as a word, not a flag.
bool IsWord(const QString& a) { return !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-"); }

// Applies the flags to `o` and gathers the command's words; false (with the
// error set) at the first flag refused.
bool ScanArguments(const QStringList& args, CliOptions& o, QStringList& words, std::vector<const FlagRule*>& given) {
  bool flagsEnded = false;
  // Index 0 is the program name; ApplyAt may move i past a flag's value.
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if (flagsEnded || IsWord(a)) {
      words << a;
    } else if (a == QLatin1String("--")) {
      // After "--" every argument is a word, so texts for send may start with '-'.
      flagsEnded = true;
    } else if (const FlagRule* flag = FindFlag(a)) {
      o.error = ApplyAt(*flag, args, i, o);
      // Each given flag is recorded, even a repeated one, because whether it suits the command can
      // only be checked once all words are in.
      given.push_back(flag);
    } else {
      o.error = QStringLiteral("未知选项 %1（见 --help）").arg(a);
    }
    // Stops at the first error, so later arguments, --help included, are not seen.
    if (!o.error.isEmpty()) return false;
  }
  return true;
}

// words is a copy, so taking off the command word leaves the caller's list unchanged; the rest
// goes to the command's take function.
QString TakeCommand(QStringList words, CliOptions& o) {
  if (words.isEmpty()) return QStringLiteral("没有给出命令：%1（见 --help）").arg(CommandChoices());
  const QString word = words.takeFirst();
  const CommandRule* rule = FindCommand(word);
  if (rule == nullptr) return QStringLiteral("未知命令 %1：应为 %2（见 --help）").arg(word, CommandChoices());
  o.command = rule->command;
  return rule->take(o, words, word);
}

// "--change-baud 和 --verify 只用于 restore": every flag that
// belongs to the same commands as `f`, and those commands.
QString NotForThisCommand(const FlagRule& f) {
  QStringList flags, commands;
  for (const FlagRule& other : kFlags)
    if (other.commands == f.commands) flags << QLatin1String(other.name);
  // Commands are listed in kCommands order, so --eeprom's set gives "restore 和 tune".
  for (const CommandRule& c : kCommands)
    if ((f.commands & Only(c.command)) != 0) commands << QLatin1String(c.word);
  const QString both = QStringLiteral("和");
  return QStringLiteral("%1 只用于 %2").arg(ListWords(flags, both), ListWords(commands, both));
}

// Flag-to-command mismatches are reported before the combination rules, and the first such flag in
// command-line order wins.
QString CheckCombinations(const CliOptions& o, const std::vector<const FlagRule*>& given) {
  for (const FlagRule* f : given)
    if (f->commands != kEveryCommand && (f->commands & Only(o.command)) == 0) return NotForThisCommand(*f);
  for (const Combination& c : kCombinations)
    if (c.broken(o)) return c.error();
  return {};
}

}  // namespace

// Returns empty text for CliCommand::None, which has no row.
QString CliOptions::CommandName(CliCommand command) {
  for (const CommandRule& c : kCommands)
    if (c.command == command) return QString::fromLatin1(c.word);
  return {};
}

CliOptions CliOptions::Parse(const QStringList& args) {
  CliOptions o;
  QStringList words;
  std::vector<const FlagRule*> given;
  // Help and version end parsing before the command is read, so "zembra-cli --help" needs no
  // command word.
  if (!ScanArguments(args, o, words, given) || o.showHelp || o.showVersion) return o;
  o.error = TakeCommand(words, o);
  // Combinations are checked only once the command and its arguments have been accepted.
  if (o.error.isEmpty()) o.error = CheckCombinations(o, given);
  return o;
}

QString CliOptions::HelpText() {
  return QStringLiteral(
      "用法：zembra-cli [--port 路径]... [--simulate [N]] [--json] [--quiet] 命令 [参数]\n"
      "通过 RS-232 备份、恢复和校验伺服驱动器，所有端口同时进行。\n"
      "\n"
      "命令：\n"
      "  read                 识别每台驱动器并读取其参数\n"
      "  backup 文件          读取参数，再保存为参数方案文件（*.qnd）\n"
      "  restore 文件 [--verify] [--eeprom] [--change-baud]\n"
      "                       把参数方案文件的参数写入每台驱动器；\n"
      "                       --verify 写入后读回并比较（有不同时退出状态为 1，\n"
      "                       且不保存至EEPROM），\n"
      "                       --eeprom 写入后再保存至驱动器的EEPROM，\n"
      "                       --change-baud 同时发送文件中的RS232和CAN波特率\n"
      "  verify 文件          读取参数并与参数方案文件比较\n"
      "  verify --report 报告.json\n"
      "                       读取参数并与调试报告比较，核对报告的指纹\n"
      "                       （被改动过的报告退出状态为 2）\n"
      "  send 文本...         把每段文本作为命令发送，并显示回复\n"
      "  tune speed|position --step N [--overshoot P] [--repeat N] [--apply [--eeprom]]\n"
      "                       自动整定速度环或位置环的两个增益：以阶跃试验搜索，\n"
      "                       超调量不超过 P %（速度环默认 5，位置环默认 0）时调节\n"
      "                       时间最短；--step 为速度阶跃（RPM）或相对移动（脉冲），\n"
      "                       --repeat 为每次阶跃的重复次数。结束时驱动器恢复原增益；\n"
      "                       --apply 写入最佳增益并读回校验，--eeprom 再保存至EEPROM\n"
      "  report 文件.pdf [--against 方案]\n"
      "                       读取参数和状态，生成调试报告：PDF 和旁边同名的 JSON；\n"
      "                       --against 把参数方案文件的值并列于旁并标出不同之处\n"
      "\n"
      "选项：\n"
      "  --port 路径          接有一台驱动器的串口设备；多台驱动器时重复给出，\n"
      "                       所有端口同时进行\n"
      "  --simulate [N]       改用 N 台内置虚拟驱动器（1 到 16，默认 1）\n"
      "                       不给 --port 也不给 --simulate 时：使用 zembra 保存的COM口。\n"
      "  --json               在标准输出上输出一个 JSON 文档\n"
      "  --quiet, -q          不在标准错误上显示进度\n"
      "  --help, -h           显示本说明\n"
      "  --version            显示程序版本\n"
      "\n"
      "多个端口时，文件为每台驱动器各指定一个文件：{n} 代表端口在命令行上的序号\n"
      "（1、2……），{port} 代表设备名（如 ttyUSB0）。backup 和 report 必须使用其中之一；\n"
      "restore 和 verify 可以让所有驱动器共用一个文件。\n"
      "\n"
      "退出状态：0 成功；1 校验发现不同，或有命令未被确认，或整定未达到目标；2 用法错误或文件不可用\n"
      "（没有发送任何内容）；3 端口无法打开，或驱动器没有应答；130 被中断。\n"
      "多个端口时取其中最差的结果。\n");
}

}  // namespace zembra::cli
