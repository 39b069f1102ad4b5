#include "cli/JobPlanner.h"

#include <QFile>
#include <QHash>
#include <cstdlib>
#include <optional>

#include "cli/FileTemplate.h"
#include "cli/SchemeBackup.h"
#include "cli/SendTask.h"
#include "common/IniStore.h"
#include "drive/SchemeCheck.h"
#include "drive/SchemeFileReader.h"
#include "drive/WriteEncoder.h"
#include "report/ReportFiles.h"

namespace zembra::cli {
namespace {

// A report's JSON is a few hundred kilobytes with five long step tests;
// anything beyond this is no report and is not read whole.
constexpr qint64 kMaxReportBytes = 64 * 1024 * 1024;

// Said once for each file read as UTF-8, however many ports share it.
void NoteReadAsUtf8(const QString& file, QStringList& notices) {
  const QString notice = QStringLiteral("%1：%2").arg(file, QString::fromStdString(drive::SchemeFileReader::ReadAsUtf8()));
  if (!notices.contains(notice)) notices << notice;
}

// The file read as the page would load it, once every key has proved to
// mean exactly what the page would show: nothing is sent for a file that
// holds "abc", a sign where none belongs, or a number beyond its range.
std::optional<QString> LoadScheme(const QString& file, drive::SchemeUse use, bool changeBaud,
                                  drive::ParameterSet& set, QStringList& notices) {
  CIniStore store(QFile::encodeName(file).toStdString());
  const std::optional<drive::SchemeText> text = drive::SchemeFileReader::Load(store);
  if (!text) return QStringLiteral("无法读取文件 %1").arg(file);
  if (text->form == drive::SchemeTextForm::Neither)
    return QStringLiteral("%1：%2").arg(file, QString::fromStdString(drive::SchemeFileReader::NotText()));
  if (text->form == drive::SchemeTextForm::Utf8) NoteReadAsUtf8(file, notices);
  set = drive::ParameterSet();
  const std::optional<drive::SchemeProblem> problem = drive::CheckScheme(store, use, changeBaud, set);
  if (!problem) return std::nullopt;
  const QString reason = QString::fromStdString(problem->reason);
  if (problem->key.empty()) return QStringLiteral("%1：%2").arg(file, reason);
  const QString key = QString::fromStdString(problem->key);
  if (problem->value.empty()) return QStringLiteral("%1：“%2”：%3").arg(file, key, reason);
  return QStringLiteral("%1：“%2=%3”：%4").arg(file, key, QString::fromStdString(problem->value), reason);
}

std::optional<QString> PlanBackup(const drive::ParameterSet& freshPage, PortPlan& plan, QStringList& notices) {
  bool readAsUtf8 = false;
  const std::optional<std::string> error =
      SchemeBackup::StartValues(QFile::encodeName(plan.file).toStdString(), freshPage, plan.start, readAsUtf8);
  if (readAsUtf8) NoteReadAsUtf8(plan.file, notices);
  if (error) return QString::fromStdString(*error);
  return std::nullopt;
}

std::optional<QString> PlanRestore(const CliOptions& options, PortPlan& plan, QStringList& notices) {
  drive::ParameterSet set;
  if (std::optional<QString> problem = LoadScheme(plan.file, drive::SchemeUse::Write, options.changeBaud, set, notices))
    return problem;
  plan.restore.values = set;
  plan.restore.commands = drive::EncodeWrite(set, options.changeBaud);
  plan.restore.verify = options.verify;
  plan.restore.eeprom = options.eeprom;
  plan.restore.changeBaud = options.changeBaud;
  plan.restore.serialBaud = std::atoi(std::string(set.SerialBaudText()).c_str());
  plan.restore.device = plan.device;
  return std::nullopt;
}

// The tuning's setup: the step's recording and pre-step share as the step
// test's defaults have them; the setup's own faults are refused here,
// before anything is sent.
std::optional<QString> PlanTune(const CliOptions& options, PortPlan& plan) {
  TunePlan& tune = plan.tune;
  tune.setup.loop = options.tunePosition ? drive::Loop::Position : drive::Loop::Speed;
  tune.setup.maxOvershootPercent =
      options.overshoot.value_or(tuning::AutoTuner::AimChoices(tune.setup.loop).front());
  tune.setup.step.kind = tuning::AutoTuner::KindOf(tune.setup.loop);
  tune.setup.step.size = options.step;
  tune.setup.step.repetitions = static_cast<std::uint32_t>(options.repeat);
  tune.apply = options.apply;
  tune.eeprom = options.eeprom;
  if (std::optional<QString> fault = StepTest::SetupFault(tune.setup.step)) return QStringLiteral("tune: %1").arg(*fault);
  return std::nullopt;
}

// report: the files can be written, and the scheme beside the values
// (when one is given) reads as the page would show it.
std::optional<QString> PlanReport(const CliOptions& options, PortPlan& plan, QStringList& notices) {
  if (std::optional<QString> why = report::ReportFiles::CheckWritable(plan.file))
    return QStringLiteral("无法写入报告 %1：%2").arg(plan.file, *why);
  if (options.against.isEmpty()) return std::nullopt;
  plan.referenceFile = FileTemplate(options.against).Expand(plan.index, plan.device);
  plan.reference.emplace();
  return LoadScheme(plan.referenceFile, drive::SchemeUse::Compare, false, *plan.reference, notices);
}

// verify --report: a report of ours, unedited, whose values the read starts from.
std::optional<QString> PlanReportCheck(PortPlan& plan) {
  QFile file(plan.file);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("无法读取文件 %1").arg(plan.file);
  const report::ReportReading reading = report::ReportJson::Read(file.read(kMaxReportBytes));
  if (!reading.report) return QStringLiteral("%1：%2").arg(plan.file, reading.problem);
  plan.start = reading.report->values;
  plan.expected = reading.report;
  return std::nullopt;
}

// What one port is to do beyond the plan's common part; the reason when
// nothing may be sent.
std::optional<QString> PlanCommand(const CliOptions& options, const std::vector<std::string>& sendCommands,
                                   const drive::ParameterSet& freshPage, PortPlan& plan, QStringList& notices) {
  switch (options.command) {
    case CliCommand::Backup:
      return PlanBackup(freshPage, plan, notices);
    case CliCommand::Verify:
      if (options.againstReport) return PlanReportCheck(plan);
      return LoadScheme(plan.file, drive::SchemeUse::Compare, false, plan.start, notices);
    case CliCommand::Report:
      return PlanReport(options, plan, notices);
    case CliCommand::Restore:
      return PlanRestore(options, plan, notices);
    case CliCommand::Send:
      plan.sendCommands = sendCommands;
      break;
    case CliCommand::Tune:
      return PlanTune(options, plan);
    case CliCommand::Read:
    case CliCommand::None:
      break;
  }
  return std::nullopt;
}

PortPlan CommonPart(const CliOptions& options, const FileTemplate& files, int index, const QString& device, int baud) {
  PortPlan plan;
  plan.index = index;
  plan.device = device;
  plan.baud = baud;
  plan.command = options.command;
  if (!options.file.isEmpty()) plan.file = files.Expand(plan.index, plan.device);
  return plan;
}

// Two backups (or reports) never write one file.
std::optional<QString> SharedBackupFile(CliCommand command, QHash<QString, int>& writers, const PortPlan& plan) {
  if (!CliOptions::WritesFilePerPort(command)) return std::nullopt;
  if (writers.contains(plan.file))
    return QStringLiteral("端口 %1 和 %2 会写入同一个文件 %3").arg(writers.value(plan.file)).arg(plan.index).arg(plan.file);
  writers.insert(plan.file, plan.index);
  return std::nullopt;
}

// Each text as the command it sends; the reason when one sends nothing.
std::optional<QString> SendCommands(const QStringList& texts, std::vector<std::string>& commands) {
  for (const QString& text : texts) {
    std::optional<std::string> command = SendTask::CommandText(text);
    if (!command) return QStringLiteral("send: “%1” 中没有可发送的内容").arg(text);
    commands.push_back(*command);
  }
  return std::nullopt;
}

}  // namespace

PlanResult JobPlanner::Plan(const CliOptions& options, const QStringList& devices, int baud,
                            const drive::ParameterSet& freshPage) {
  PlanResult result;
  const FileTemplate files(options.file);
  if (CliOptions::WritesFilePerPort(options.command) && devices.size() > 1 && !files.HasPlaceholder()) {
    result.error = QStringLiteral("%1 个端口时，文件名必须含有 {n} 或 {port}，每台驱动器才各有自己的文件")
                       .arg(devices.size());
    return result;
  }
  std::vector<std::string> sendCommands;
  if (std::optional<QString> problem = SendCommands(options.texts, sendCommands)) {
    result.error = *problem;
    return result;
  }
  QHash<QString, int> writers;  // backup file -> port index
  for (qsizetype i = 0; i < devices.size(); ++i) {
    PortPlan plan = CommonPart(options, files, static_cast<int>(i) + 1, devices[i], baud);
    plan.start = freshPage;
    std::optional<QString> problem = SharedBackupFile(options.command, writers, plan);
    if (!problem) problem = PlanCommand(options, sendCommands, freshPage, plan, result.notices);
    if (problem) {
      result.error = *problem;
      result.plans.clear();
      return result;
    }
    result.plans.push_back(std::move(plan));
  }
  return result;
}

}  // namespace zembra::cli
