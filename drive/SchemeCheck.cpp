#include "drive/SchemeCheck.h"

#include <QString>

#include "drive/FieldText.h"
#include "drive/ModeWord.h"
#include "drive/ParameterTable.h"
#include "drive/ParameterValidation.h"
#include "drive/SchemeMapping.h"
#include "platform/Gbk.h"

namespace zembra::drive {
namespace {

std::string Gbk(std::string_view utf8) {
  return ToGbk(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string Utf8(const std::string& gbk) { return FromGbk(gbk).toStdString(); }

// Whether a write sends the key's value.
bool Sent(const SchemeKey& key, bool changeBaud) {
  if (ParameterTable::Info(key.field).schemeOnly) return false;
  if (key.value == SchemeValue::SerialBaud || key.value == SchemeValue::CanBaud) return changeBaud;
  return true;
}

bool IsListRate(const SchemeKey& key, int value) {
  const std::string text = std::to_string(value);
  return key.value == SchemeValue::SerialBaud ? ParameterTable::FindSerialBaud(text) >= 0
                                              : ParameterTable::FindCanBaud(text) >= 0;
}

using Verdict = std::optional<std::string>;

// The keys whose number is coded: the run-mode word, the direction, the
// rates. Nothing for plain numbers.
Verdict JudgeCode(const SchemeKey& key, double value, bool changeBaud) {
  switch (key.value) {
    case SchemeValue::ModeWord:
      return ModeWord::Problem(static_cast<int>(value));
    case SchemeValue::Direction:
      return value == 0 || value == 1 ? std::string() : "应为 0（正转）或 1（反转）";
    case SchemeValue::SerialBaud:
    case SchemeValue::CanBaud: {
      const bool listed = IsListRate(key, static_cast<int>(value));
      if (changeBaud && !listed) return "更改波特率时应为列表中的波特率";
      // A file saved while the list showed no rate holds 0.
      return listed || value == 0 ? std::string() : "不是列表中的波特率";
    }
    case SchemeValue::Int:
    case SchemeValue::Real:
      break;
  }
  return std::nullopt;
}

// Checks and radio groups: what they offer. Nothing for edits.
Verdict JudgeChoice(const FieldInfo& info, double value) {
  if (info.kind == ControlKind::Check) return value == 0 || value == 1 ? std::string() : "应为 0 或 1";
  if (info.kind != ControlKind::RadioGroup) return std::nullopt;
  if (value >= 0 && value < static_cast<double>(info.choices.size())) return std::string();
  return "应为 0 到 " + std::to_string(info.choices.size() - 1);
}

// The one judgement of a file's ranges: the range the page enforces, for
// every value a write sends.
std::string JudgeRange(const FieldInfo& info, double value, SchemeUse use) {
  if (use != SchemeUse::Write || info.schemeOnly) return {};
  ParameterSet probe;
  probe.Set(info.field, value);
  return InRange(info.field, probe) ? std::string() : "超出范围：" + RangeSpan(info.field);
}

// Why the page would show the value differently from the file's text, or
// refuse to write it; empty when it would not.
std::string Judge(const SchemeKey& key, const std::string& text, SchemeUse use, bool changeBaud) {
  const ParsedNumber parsed = ParseNumber(key.field, text);
  if (!parsed.value) return parsed.problem;
  if (Verdict verdict = JudgeCode(key, *parsed.value, changeBaud)) return *verdict;
  const FieldInfo& info = ParameterTable::Info(key.field);
  if (Verdict verdict = JudgeChoice(info, *parsed.value)) return *verdict;
  return JudgeRange(info, *parsed.value, use);
}

// The first key that is missing where a write needs it or whose text the
// page would read otherwise.
std::optional<SchemeProblem> CheckKeys(CIniStore& store, int sectionIndex, SchemeUse use, bool changeBaud) {
  const std::string section(ParameterTable::kSchemeSection);
  for (const SchemeKey& key : ParameterTable::SchemeKeys()) {
    const std::string name = Gbk(key.key);
    if (store.FindEntry(sectionIndex, name) < 0) {
      // The page would show a missing key as 0; a write must not send a 0
      // nobody gave.
      if (use == SchemeUse::Write && Sent(key, changeBaud))
        return SchemeProblem{std::string(key.key), {}, "文件中没有这个参数"};
      continue;
    }
    const std::string text = Utf8(store.GetString(section, name));
    if (std::string reason = Judge(key, text, use, changeBaud); !reason.empty())
      return SchemeProblem{std::string(key.key), text, reason};
  }
  return std::nullopt;
}

// The rules between fields, named by the key of the field each is about.
// Every range was judged key by key, in the file's own words.
std::optional<SchemeProblem> CheckRules(CIniStore& store, const ParameterSet& set, bool changeBaud) {
  const std::optional<FieldProblem> problem = CheckWriteRules(set, changeBaud);
  if (!problem) return std::nullopt;
  const SchemeKey* key = ParameterTable::SchemeKeyOf(problem->field);
  if (!key) return SchemeProblem{{}, {}, problem->message};
  const std::string section(ParameterTable::kSchemeSection);
  return SchemeProblem{std::string(key->key), Utf8(store.GetString(section, Gbk(key->key))), problem->message};
}

}  // namespace

std::optional<SchemeProblem> CheckScheme(CIniStore& store, SchemeUse use, bool changeBaud, ParameterSet& set) {
  const int sectionIndex = store.FindSection(ParameterTable::kSchemeSection);
  if (sectionIndex < 0) return SchemeProblem{{}, {}, "不是参数方案文件：没有“option”段"};
  if (std::optional<SchemeProblem> problem = CheckKeys(store, sectionIndex, use, changeBaud)) return problem;
  if (SchemeMapping::Load(store, set) != SchemeLoadResult::Loaded)
    return SchemeProblem{{}, {}, "不是参数方案文件：其中没有任何参数"};
  if (use == SchemeUse::Write) return CheckRules(store, set, changeBaud);
  return std::nullopt;
}

}  // namespace zembra::drive
