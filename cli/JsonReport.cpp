/*
 * Builds the JSON the command line prints: one document per run holding the command's name, the
 * numeric exit code and one object per port, or a refusal document with an error and an empty
 * ports array. Port fills the fields every command shares, such as index, device, status, message,
 * model, version, file and, when a readout exists, the parameters in two forms. It then adds a
 * block chosen by the command: a saved flag, differences, sent commands, replies or a tuning
 * summary. Values that are not known become JSON null rather than empty text, so a script can tell
 * "not known" from "empty".
 */
#include "cli/JsonReport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "cli/TextReport.h"
#include "drive/ParameterTable.h"
#include "report/ReportFiles.h"
#include "platform/Gbk.h"
#include "tuning/ExperimentScore.h"

namespace zembra::cli {
namespace {

// The view need not end in a null byte, so its length is passed explicitly; the bytes are taken as
// UTF-8.
QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Works for any container whose items convert to std::string_view, such as the vector<string_view>
// from TimedOut() or a vector of std::string; an empty container gives [] and never null.
template <class List>
QJsonArray Strings(const List& items) {
  QJsonArray array;
  for (const auto& item : items) array.append(U(item));
  return array;
}

// Each outcome maps to a fixed camelCase word that scripts match on, so renaming one changes the
// JSON contract.
QString OutcomeName(LinkReply::Outcome outcome) {
  switch (outcome) {
    case LinkReply::Outcome::Answered: return QStringLiteral("answered");
    case LinkReply::Outcome::TimedOut: return QStringLiteral("timedOut");
    case LinkReply::Outcome::Sent: return QStringLiteral("sent");
    case LinkReply::Outcome::Refused: return QStringLiteral("refused");
  }
  // Reached only for a value outside the listed enumerators; the JSON then carries an empty
  // string.
  return {};
}

// Same fixed-word mapping as OutcomeName; the result goes into the "eeprom" field of both restore
// and tune output.
QString EepromName(drive::EepromResult::Outcome outcome) {
  switch (outcome) {
    case drive::EepromResult::Outcome::Stored: return QStringLiteral("stored");
    case drive::EepromResult::Outcome::DriveError: return QStringLiteral("driveError");
    case drive::EepromResult::Outcome::NoAnswer: return QStringLiteral("noAnswer");
    case drive::EepromResult::Outcome::Refused: return QStringLiteral("refused");
  }
  return {};
}

// A step's state is shared by every field that step reads, so all of those fields carry the same
// word.
QString StateName(drive::ParameterReadout::StepState state) {
  switch (state) {
    case drive::ParameterReadout::StepState::Answered: return QStringLiteral("answered");
    case drive::ParameterReadout::StepState::TimedOut: return QStringLiteral("timedOut");
    case drive::ParameterReadout::StepState::Refused: return QStringLiteral("refused");
    case drive::ParameterReadout::StepState::NotRun: return QStringLiteral("notRun");
  }
  return {};
}

// Both sides of every parameter: what the page would show, and what the
// drive answered, so a script can tell "GLR answered 1" from 正转.
QJsonArray Readout(const drive::ParameterReadout& readout) {
  // Holds one entry per field, grouped by the read step that fetches it. A step that timed out
  // still lists each of its fields, with "timedOut" as the state and null for both "shown" and
  // "reply".
  QJsonArray entries;
  const auto steps = drive::ParameterTable::ReadSteps();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Computed once per step because the state and the reply belong to the step, not to the field.
    const bool answered = readout.StateOf(i) == drive::ParameterReadout::StepState::Answered;
    for (drive::Field field : drive::ParameterTable::FieldsOf(steps[i])) {
      entries.append(QJsonObject{
          {QStringLiteral("read"), U(steps[i].mnemonic)},
          {QStringLiteral("name"), U(drive::ParameterTable::Info(field).name)},
          {QStringLiteral("state"), StateName(readout.StateOf(i))},
          {QStringLiteral("shown"), answered && readout.Held(field) ? QJsonValue(U(readout.ShownText(field))) : QJsonValue()},
          {QStringLiteral("reply"), answered ? QJsonValue(TextReport::ReplyText(readout.ReplyOf(i))) : QJsonValue()}});
    }
  }
  return entries;
}

// "passed" comes from result.Passed(). Each difference pairs the written text with the drive's
// text under the parameter's name, and "unread" lists the names that could not be read back.
QJsonObject Verification(const drive::VerificationResult& result) {
  QJsonArray differences;
  for (const drive::VerifiedDifference& d : result.differences)
    differences.append(QJsonObject{{QStringLiteral("name"), U(d.name)},
                                   {QStringLiteral("written"), U(d.written)},
                                   {QStringLiteral("drive"), U(d.drive)}});
  return {{QStringLiteral("passed"), result.Passed()},
          {QStringLiteral("checked"), result.checked},
          {QStringLiteral("verified"), result.verified},
          {QStringLiteral("differences"), differences},
          {QStringLiteral("unread"), Strings(result.unread)}};
}

// The keys are the names of the two tuned fields, r.fields[0] and r.fields[1], and their values
// are the gains. Without an experiment (e is null), only the two gains are given.
QJsonValue Run(const tuning::TuningResult& r, const tuning::TunedExperiment* e, const tuning::GainPair& gains) {
  QJsonObject run{{U(drive::ParameterTable::Info(r.fields[0]).name), gains.first},
                  {U(drive::ParameterTable::Info(r.fields[1]).name), gains.second}};
  if (!e) return run;
  run.insert(QStringLiteral("experiment"), e->number);
  // A failed experiment leaves overshoot and settling null, but "figures" is still filled from
  // Describe.
  const bool measured = !e->result.Failed();
  run.insert(QStringLiteral("overshootPercent"), measured ? QJsonValue(e->result.overshootPercent) : QJsonValue());
  run.insert(QStringLiteral("settlingMs"), measured ? QJsonValue(e->result.settlingMs) : QJsonValue());
  run.insert(QStringLiteral("figures"), tuning::ExperimentScore::Describe(e->result));
  return run;
}

// Lists each gain whose value on the drive is uncertain, with its value before tuning and every
// value it may now hold.
QJsonArray Uncertain(const tuning::TuningResult& r) {
  QJsonArray uncertain;
  for (const tuning::UncertainGain& u : r.uncertain) {
    QJsonArray values;
    for (int v : u.mayHold) values.append(v);
    uncertain.append(QJsonObject{{QStringLiteral("name"), U(drive::ParameterTable::Info(u.field).name)},
                                 {QStringLiteral("before"), u.before},
                                 {QStringLiteral("mayHold"), values}});
  }
  return uncertain;
}

// The gains whose best value lies at the search's edge.
QJsonArray Edges(const tuning::TuningResult& r) {
  QJsonArray edges;
  // When no best run exists, the r.best test gives an empty array even if edges has entries.
  // edges[i] is paired with fields[i] by index.
  for (std::size_t i = 0; r.best && i < r.edges.size(); ++i)
    if (r.edges[i] != tuning::GainAxis::End::Inside) edges.append(U(drive::ParameterTable::Info(r.fields[i]).name));
  return edges;
}

QJsonObject Tuning(const PortReport& report) {
  // Dereferences report.tuning without a check; Port calls this only when tuning is present.
  // "best", "verified" and "eeprom" are null when there is no best run, no verification or no
  // EEPROM store.
  const tuning::TuningResult& r = *report.tuning;
  return {{QStringLiteral("loop"), r.loop == drive::Loop::Speed ? QStringLiteral("speed") : QStringLiteral("position")},
          {QStringLiteral("aimPercent"), r.aimPercent},
          {QStringLiteral("aimMet"), r.aimMet},
          {QStringLiteral("end"), tuning::TuningEndReason(r.end)},
          {QStringLiteral("trouble"), r.trouble},
          {QStringLiteral("experiments"), static_cast<int>(r.experiments.size())},
          {QStringLiteral("seconds"), r.seconds},
          {QStringLiteral("before"), Run(r, r.BeforeRun(), r.before)},
          {QStringLiteral("best"), r.best ? Run(r, r.BestRun(), *r.best) : QJsonValue()},
          {QStringLiteral("atEdge"), Edges(r)},
          {QStringLiteral("restored"), r.restored},
          {QStringLiteral("uncertain"), Uncertain(r)},
          {QStringLiteral("applied"), report.applied},
          {QStringLiteral("verified"), report.appliedVerified ? QJsonValue(*report.appliedVerified) : QJsonValue()},
          {QStringLiteral("eeprom"), report.eeprom ? QJsonValue(EepromName(report.eeprom->outcome)) : QJsonValue()}};
}

// verify --report: both fingerprints and the report's drive.
QJsonObject ReportCheck(const PortReport& report) {
  // "fingerprint" is the report's own value and "driveFingerprint" is computed from the drive's
  // readout, so the two match exactly when the drive holds what the report says.
  return {{QStringLiteral("fingerprint"), U(report.expectedFingerprint)},
          {QStringLiteral("driveFingerprint"), U(report.fingerprint)},
          {QStringLiteral("model"), report.expectedModel},
          {QStringLiteral("firmware"), report.expectedFirmware}};
}

}  // namespace

QJsonObject JsonReport::Document(CliCommand command, const std::vector<PortReport>& reports, ExitStatus status) {
  // Ports appear in the order of reports; "status" is the whole run's exit code, and each port
  // carries its own.
  QJsonArray ports;
  for (const PortReport& report : reports) ports.append(Port(command, report));
  return {{QStringLiteral("command"), CliOptions::CommandName(command)},
          {QStringLiteral("status"), ExitCode(status)},
          {QStringLiteral("ports"), ports}};
}

QJsonObject JsonReport::Refusal(CliCommand command, ExitStatus status, const QString& error) {
  // Same top-level keys as Document plus "error"; ports is an empty array, so a script can walk
  // ports either way.
  return {{QStringLiteral("command"), CliOptions::CommandName(command)},
          {QStringLiteral("status"), ExitCode(status)},
          {QStringLiteral("error"), error},
          {QStringLiteral("ports"), QJsonArray()}};
}

void JsonReport::Write(const QJsonObject& document, std::ostream& out) {
  // toJson yields UTF-8 bytes, which toStdString copies unchanged onto the stream.
  out << QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
}

QJsonObject JsonReport::Port(CliCommand command, const PortReport& report) {
  // "model" is null when the drive gave none, and "version" is null unless identification
  // succeeded.
  QJsonObject port{{QStringLiteral("index"), report.index},
                   {QStringLiteral("port"), report.device},
                   {QStringLiteral("status"), ExitCode(report.status)},
                   {QStringLiteral("result"), TextReport::StatusWord(command, report.status)},
                   {QStringLiteral("message"), report.message},
                   {QStringLiteral("model"), !report.model.empty() ? QJsonValue(U(report.model)) : QJsonValue()},
                   {QStringLiteral("version"), report.identified ? QJsonValue(U(report.version)) : QJsonValue()}};
  if (!report.file.isEmpty()) port.insert(QStringLiteral("file"), report.file);
  // "parameters" keeps only the steps that answered, keyed by mnemonic, while "readout" lists
  // every step whatever its state.
  if (report.readout) {
    const ParameterReadout& readout = *report.readout;
    QJsonObject parameters;
    const auto steps = drive::ParameterTable::ReadSteps();
    for (std::size_t i = 0; i < steps.size(); ++i)
      if (readout.StateOf(i) == ParameterReadout::StepState::Answered)
        parameters.insert(U(steps[i].mnemonic), readout.JsonValue(i));
    port.insert(QStringLiteral("parameters"), parameters);
    port.insert(QStringLiteral("readout"), Readout(readout));
    port.insert(QStringLiteral("timedOut"), Strings(readout.TimedOut()));
    port.insert(QStringLiteral("answeredErr"), Strings(readout.AnsweredErr()));
  }
  switch (command) {
    case CliCommand::Backup:
      port.insert(QStringLiteral("saved"), report.fileWritten);
      break;
    case CliCommand::Verify: {
      QJsonArray differences;
      for (const SchemeDifference& d : report.differences)
        differences.append(QJsonObject{{QStringLiteral("key"), U(d.key)},
                                       {QStringLiteral("file"), U(d.fileValue)},
                                       {QStringLiteral("drive"), U(d.driveValue)}});
      port.insert(QStringLiteral("differences"), differences);
      port.insert(QStringLiteral("unverified"), Strings(report.unverified));
      // expectedFingerprint is set only for a verify planned against a report, so this block
      // appears only for verify --report.
      if (!report.expectedFingerprint.empty()) port.insert(QStringLiteral("report"), ReportCheck(report));
      break;
    }
    case CliCommand::Report:
      port.insert(QStringLiteral("saved"), report.fileWritten);
      // The JSON path and fingerprint are added only once the report file was actually written.
      if (!report.fileWritten) break;
      port.insert(QStringLiteral("json"), report::ReportFiles::JsonPathFor(report.file));
      port.insert(QStringLiteral("fingerprint"), U(report.fingerprint));
      break;
    case CliCommand::Restore:
      port.insert(QStringLiteral("commands"), report.commandCount);
      port.insert(QStringLiteral("sent"), Strings(report.sent));
      port.insert(QStringLiteral("unconfirmed"), report.unconfirmed);
      port.insert(QStringLiteral("answeredErr"), Strings(report.answeredErr));
      port.insert(QStringLiteral("baudChanged"), report.baudChanged);
      port.insert(QStringLiteral("eeprom"), report.eeprom ? QJsonValue(EepromName(report.eeprom->outcome)) : QJsonValue());
      port.insert(QStringLiteral("verification"), report.verification ? Verification(*report.verification) : QJsonValue());
      break;
    case CliCommand::Send: {
      QJsonArray replies;
      // Commands are stored as GBK bytes and converted for output; "reply" is null unless the
      // drive answered.
      for (const Exchange& e : report.exchanges)
        replies.append(QJsonObject{
            {QStringLiteral("command"), FromGbk(e.command)},
            {QStringLiteral("outcome"), OutcomeName(e.outcome)},
            {QStringLiteral("reply"),
             e.outcome == LinkReply::Outcome::Answered ? QJsonValue(TextReport::ReplyText(e.reply)) : QJsonValue()}});
      port.insert(QStringLiteral("replies"), replies);
      break;
    }
    case CliCommand::Tune:
      port.insert(QStringLiteral("tuning"), report.tuning ? QJsonValue(Tuning(report)) : QJsonValue());
      break;
    case CliCommand::Read:
    case CliCommand::None:
      break;
  }
  return port;
}

}  // namespace zembra::cli
