/*
 * Turns a ReportContent into the report's JSON document and reads such a document back. The
 * writing helpers map each struct to an object and write null wherever a value is absent: empty
 * text, a zero baud, an invalid time or an empty optional. Read goes through Root, Entries, the
 * fingerprint check and Values, and stops at the first problem. Only when all of these pass does
 * it return a CheckedReport, with the model, firmware and creation time taken as the document
 * gives them.
 */
#include "report/ReportJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <map>

#include "common/IniStore.h"
#include "drive/ParameterTable.h"
#include "drive/SchemeCheck.h"
#include "platform/Gbk.h"
#include "report/TimeText.h"

namespace zembra::report {
namespace {

QString U(const std::string& utf8) { return QString::fromStdString(utf8); }

// An empty text becomes null, so readers see no value rather than an empty string.
QJsonValue OrNull(const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

// An absent or invalid time becomes null; otherwise it is written as IsoTime's text.
QJsonValue Time(const std::optional<QDateTime>& time) {
  return time && time->isValid() ? QJsonValue(IsoTime(*time)) : QJsonValue();
}

QJsonValue Number(const std::optional<double>& value) { return value ? QJsonValue(*value) : QJsonValue(); }

QString SourceName(ParameterSource source) {
  switch (source) {
    case ParameterSource::Read: return QStringLiteral("read");
    case ParameterSource::NotRead: return QStringLiteral("notRead");
    case ParameterSource::Unwritten: return QStringLiteral("unwritten");
  }
  // Reached only for a value outside the listed enumerators, which gives an empty name.
  return {};
}

QString OutcomeName(ReportVerification::Outcome outcome) {
  switch (outcome) {
    case ReportVerification::Outcome::Passed: return QStringLiteral("passed");
    case ReportVerification::Outcome::Failed: return QStringLiteral("failed");
    case ReportVerification::Outcome::NotPossible: return QStringLiteral("notPossible");
  }
  return {};
}

// This object becomes the document's root, and Document adds the other keys to it. A baud of 0 or
// less is written as null.
QJsonObject Header(const ReportHeader& header) {
  return {{QStringLiteral("title"), header.title},
          {QStringLiteral("created"), Time(header.created)},
          {QStringLiteral("program"),
           QJsonObject{{QStringLiteral("name"), QStringLiteral("Zembra")},
                       {QStringLiteral("version"), header.programVersion}}},
          {QStringLiteral("connection"),
           QJsonObject{{QStringLiteral("port"), OrNull(header.port)},
                       {QStringLiteral("baud"), header.baud > 0 ? QJsonValue(header.baud) : QJsonValue()}}}};
}

QJsonObject Status(const ReportDriveState& d) {
  return {{QStringLiteral("mode"), d.mode},         {QStringLiteral("signal"), d.signal},
          {QStringLiteral("direction"), d.direction}, {QStringLiteral("motion"), d.motion},
          {QStringLiteral("enable"), d.enable}};
}

// The status is null without a status word, and the alarms are null without an alarm word. This
// keeps an unknown alarm state apart from a known empty list.
QJsonObject Drive(const ReportDriveState& d) {
  return {{QStringLiteral("model"), d.model},
          {QStringLiteral("firmware"), d.firmware},
          {QStringLiteral("node"), d.node},
          {QStringLiteral("status"), d.statusKnown ? QJsonValue(Status(d)) : QJsonValue()},
          {QStringLiteral("eeprom"), OrNull(d.eeprom)},
          {QStringLiteral("alarms"), d.alarmsKnown ? QJsonValue(QJsonArray::fromStringList(d.alarms)) : QJsonValue()},
          {QStringLiteral("temperature"), d.temperature ? QJsonValue(*d.temperature) : QJsonValue()}};
}

// Null for rows Build gave no reference value. The scheme value is null for a row without its own
// key, which is the signal source's row.
QJsonValue Reference(const ReportParameter& p) {
  if (!p.referenceValue) return QJsonValue();
  return QJsonObject{{QStringLiteral("value"), U(*p.referenceValue)},
                     {QStringLiteral("schemeValue"), p.referenceSchemeValue ? QJsonValue(U(*p.referenceSchemeValue)) : QJsonValue()},
                     {QStringLiteral("differs"), p.differs}};
}

// A row without a key gets null for both key and schemeValue. KeyedValues skips such rows on
// reading, so they never enter the fingerprint check.
QJsonObject Parameter(const ReportParameter& p) {
  return {{QStringLiteral("key"), p.key.empty() ? QJsonValue() : QJsonValue(U(p.key))},
          {QStringLiteral("read"), OrNull(U(p.mnemonic))},
          {QStringLiteral("caption"), U(p.caption)},
          {QStringLiteral("name"), U(p.name)},
          {QStringLiteral("value"), U(p.value)},
          {QStringLiteral("schemeValue"), p.key.empty() ? QJsonValue() : QJsonValue(U(p.schemeValue))},
          {QStringLiteral("unit"), U(p.unit)},
          {QStringLiteral("range"), U(p.range)},
          {QStringLiteral("source"), SourceName(p.source)},
          {QStringLiteral("err"), p.answeredErr},
          {QStringLiteral("outOfRange"), p.outOfRange},
          {QStringLiteral("reference"), Reference(p)}};
}

QJsonValue Reference(const std::optional<ReportReference>& reference) {
  if (!reference) return QJsonValue();
  return QJsonObject{{QStringLiteral("file"), reference->file},
                     {QStringLiteral("compared"), reference->compared},
                     {QStringLiteral("differences"), reference->differences}};
}

QJsonObject Verification(const ReportVerification& v) {
  QJsonArray differences;
  for (const ReportVerifiedDifference& d : v.differences)
    differences.append(QJsonObject{{QStringLiteral("name"), d.name},
                                   {QStringLiteral("written"), d.written},
                                   {QStringLiteral("drive"), d.drive}});
  return {{QStringLiteral("outcome"), OutcomeName(v.outcome)},
          {QStringLiteral("checked"), v.checked},
          {QStringLiteral("verified"), v.verified},
          {QStringLiteral("differences"), differences},
          {QStringLiteral("unread"), QJsonArray::fromStringList(v.unread)},
          {QStringLiteral("note"), v.note}};
}

QJsonValue LastWrite(const std::optional<ReportLastWrite>& write) {
  if (!write) return QJsonValue();
  return QJsonObject{
      {QStringLiteral("finished"), Time(write->finished)},
      {QStringLiteral("parameters"), write->parameters},
      {QStringLiteral("commandsSent"), write->commandsSent},
      {QStringLiteral("commandsTotal"), write->commandsTotal},
      {QStringLiteral("notSent"), QJsonArray::fromStringList(write->notSent)},
      {QStringLiteral("refused"), QJsonArray::fromStringList(write->refused)},
      {QStringLiteral("baudChanged"), write->baudChanged},
      {QStringLiteral("whole"), write->whole},
      {QStringLiteral("verification"), write->verification ? QJsonValue(Verification(*write->verification)) : QJsonValue()},
      {QStringLiteral("storedInEeprom"), Time(write->storedInEeprom)}};
}

QJsonObject Run(const ReportRun& run) {
  QJsonArray gains;
  for (const ReportGain& g : run.gains)
    gains.append(QJsonObject{{QStringLiteral("name"), g.name},
                             {QStringLiteral("value"), g.value},
                             {QStringLiteral("unwritten"), g.unwritten}});
  QJsonArray figures;
  for (const ReportFigure& f : run.figures)
    figures.append(QJsonObject{{QStringLiteral("name"), f.name},
                               {QStringLiteral("text"), f.text},
                               {QStringLiteral("value"), Number(f.value)},
                               {QStringLiteral("unit"), f.unit}});
  QJsonArray curve;
  // Each sample is a two-element array: time in milliseconds from the step, then the value.
  for (const ReportPoint& p : run.curve) curve.append(QJsonArray{p.timeMs, p.value});
  // The colour's name is its "#rrggbb" text.
  return {{QStringLiteral("number"), run.number},       {QStringLiteral("kind"), run.kind},
          {QStringLiteral("unit"), run.unit},           {QStringLiteral("amplitude"), run.amplitude},
          {QStringLiteral("colour"), run.colour.name()}, {QStringLiteral("label"), run.label},
          {QStringLiteral("repetitions"), run.repetitions},
          {QStringLiteral("effectivePeriodMs"), Number(run.effectivePeriodMs)},
          {QStringLiteral("pollPeriodMs"), Number(run.pollPeriodMs)},
          {QStringLiteral("gains"), gains},
          {QStringLiteral("figures"), figures},         {QStringLiteral("curve"), curve}};
}

// ---- reading -------------------------------------------------------------

QString NotAReport(const QString& why) { return QStringLiteral("不是调试报告的 JSON 文件：%1").arg(why); }

// The fingerprinted keys in their order.
std::vector<std::string> CoveredKeys() {
  // The keys come in the parameter table's scheme-key order, filtered by Fingerprint::Covers. This
  // order fixes the order of the entries on reading.
  std::vector<std::string> keys;
  for (const drive::SchemeKey& key : drive::ParameterTable::SchemeKeys())
    if (Fingerprint::Covers(key.field)) keys.emplace_back(key.key);
  return keys;
}

// The key = value pairs of the parameters that carry a key, or why not.
std::optional<QString> KeyedValues(const QJsonArray& parameters, std::map<std::string, std::string>& byKey) {
  for (const QJsonValue& item : parameters) {
    if (!item.isObject()) return NotAReport(QStringLiteral("参数表中有不是对象的项"));
    const QJsonObject p = item.toObject();
    const QJsonValue key = p.value(QStringLiteral("key"));
    // Only an explicit null skips a row. A missing "key" is undefined rather than null, so it
    // fails the text check below.
    if (key.isNull()) continue;
    const QJsonValue value = p.value(QStringLiteral("schemeValue"));
    if (!key.isString() || !value.isString()) return NotAReport(QStringLiteral("参数的“key”或“schemeValue”不是文本"));
    // A key that appears twice is rejected rather than letting one value silently win.
    if (!byKey.emplace(key.toString().toStdString(), value.toString().toStdString()).second)
      return NotAReport(QStringLiteral("参数“%1”出现了两次").arg(key.toString()));
  }
  return std::nullopt;
}

// The report's key = value pairs in the fingerprint's order, or why not.
std::optional<QString> Entries(const QJsonArray& parameters, std::vector<KeyValue>& entries) {
  std::map<std::string, std::string> byKey;
  if (std::optional<QString> why = KeyedValues(parameters, byKey)) return why;
  // Each key that is found is removed. Anything left afterwards is a key the fingerprint does not
  // cover, and the first of these in byte order is named in the message.
  for (const std::string& key : CoveredKeys()) {
    auto found = byKey.find(key);
    if (found == byKey.end()) return NotAReport(QStringLiteral("缺少参数“%1”").arg(U(key)));
    entries.push_back({key, found->second});
    byKey.erase(found);
  }
  if (!byKey.empty()) return NotAReport(QStringLiteral("未知的参数“%1”").arg(U(byKey.begin()->first)));
  return std::nullopt;
}

// The values as a page would load them; every text must be exactly the
// one a scheme file would hold for the value it reads as.
std::optional<QString> Values(const std::vector<KeyValue>& entries, drive::ParameterSet& values) {
  // Builds an in-memory INI section the way a scheme file holds it, with key and value converted
  // to GBK. CheckScheme then fills the values for a comparison or returns the first problem.
  CIniStore store({});
  const std::string section(drive::ParameterTable::kSchemeSection);
  for (const KeyValue& e : entries)
    store.SetString(section, ToGbk(U(e.key)), ToGbk(U(e.value)), true);
  if (std::optional<drive::SchemeProblem> problem = drive::CheckScheme(store, drive::SchemeUse::Compare, false, values))
    return NotAReport(QStringLiteral("“%1=%2”：%3").arg(U(problem->key), U(problem->value), U(problem->reason)));
  // Each text must equal the text Fingerprint::Entries makes from the value it read as. A text
  // that parses but is written differently is rejected, and the message gives the expected text.
  const std::vector<KeyValue> canonical = Fingerprint::Entries(values);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (canonical[i].value != entries[i].value)
      return NotAReport(QStringLiteral("“%1=%2”不是参数方案的写法（应为 %3）")
                            .arg(U(entries[i].key), U(entries[i].value), U(canonical[i].value)));
  return std::nullopt;
}

// No report, the reason, and whether the fingerprint mismatch caused it.
ReportReading Problem(const QString& why, bool altered = false) { return {std::nullopt, why, altered}; }

// The document's root when it is one of ours, or why not.
std::optional<QString> Root(const QByteArray& bytes, QJsonObject& root) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  // The parser's offset counts from zero; the message counts bytes from one.
  if (error.error != QJsonParseError::NoError)
    return QStringLiteral("不是 JSON 文件：第 %1 个字节处无法解析").arg(error.offset + 1);
  if (!document.isObject()) return QStringLiteral("不是 JSON 文件：不是对象");
  root = document.object();
  // A missing format reads as an empty string. A missing or non-integer version reads as -1, so
  // neither matches.
  if (root.value(QStringLiteral("format")).toString() != QLatin1String(ReportJson::kFormat) ||
      root.value(QStringLiteral("formatVersion")).toInt(-1) != ReportJson::kFormatVersion)
    return NotAReport(QStringLiteral("没有“format”: \"%1\", “formatVersion”: %2")
                          .arg(QLatin1String(ReportJson::kFormat))
                          .arg(ReportJson::kFormatVersion));
  return std::nullopt;
}

}  // namespace

// The insertion order does not matter, because QJsonObject keeps its keys sorted.
QJsonObject ReportJson::Document(const ReportContent& content) {
  QJsonObject document = Header(content.header);
  document.insert(QStringLiteral("format"), QString::fromLatin1(kFormat));
  document.insert(QStringLiteral("formatVersion"), kFormatVersion);
  document.insert(QStringLiteral("drive"), Drive(content.drive));
  QJsonArray parameters;
  for (const ReportParameter& p : content.parameters) parameters.append(Parameter(p));
  document.insert(QStringLiteral("parameters"), parameters);
  document.insert(QStringLiteral("reference"), Reference(content.reference));
  document.insert(QStringLiteral("lastWrite"), LastWrite(content.lastWrite));
  QJsonArray runs;
  for (const ReportRun& run : content.runs) runs.append(Run(run));
  document.insert(QStringLiteral("runs"), runs);
  document.insert(QStringLiteral("fingerprint"),
                  QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("SHA-256")},
                              {QStringLiteral("value"), U(content.fingerprint)}});
  return document;
}

QByteArray ReportJson::Bytes(const ReportContent& content) {
  return QJsonDocument(Document(content)).toJson(QJsonDocument::Indented);
}

ReportReading ReportJson::Read(const QByteArray& bytes) {
  QJsonObject root;
  if (std::optional<QString> why = Root(bytes, root)) return Problem(*why);
  CheckedReport report;
  // A missing or non-array "parameters" reads as an empty array. It then fails as a missing key as
  // soon as any key is covered.
  if (std::optional<QString> why = Entries(root.value(QStringLiteral("parameters")).toArray(), report.entries))
    return Problem(*why);
  // Read leniently: a missing fingerprint object or value gives an empty string, which must still
  // equal the computed hash.
  report.fingerprint = root.value(QStringLiteral("fingerprint")).toObject().value(QStringLiteral("value")).toString().toStdString();
  // Checked before the values: whatever was edited, the report says so.
  if (report.fingerprint != Fingerprint::Sha256(Fingerprint::Canonical(report.entries)))
    return Problem(QStringLiteral("报告的指纹与其中的参数不符：报告生成后被改动过"), true);
  if (std::optional<QString> why = Values(report.entries, report.values)) return Problem(*why);
  // The drive's fields and the creation time are outside the fingerprint and are taken as given; a
  // missing one reads as empty text.
  const QJsonObject drive = root.value(QStringLiteral("drive")).toObject();
  report.model = drive.value(QStringLiteral("model")).toString();
  report.firmware = drive.value(QStringLiteral("firmware")).toString();
  report.created = root.value(QStringLiteral("created")).toString();
  return {std::move(report), QString(), false};
}

}  // namespace zembra::report
