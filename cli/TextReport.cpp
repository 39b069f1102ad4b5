/*
 * Renders the port reports of one command as text for standard output, with failures also sent to
 * standard error. Write prints each port's block, produced by WriteBlock according to the command.
 * With more than one port, it adds a header per block and a closing summary line per port. The
 * helpers format single parts of a block: drive replies, tuning results, the state left after
 * tuning, fingerprints and the parameter list of `read`.
 */
#include "cli/TextReport.h"

#include <QStringList>

#include "drive/EepromSave.h"
#include "drive/ParameterTable.h"
#include "report/ReportFiles.h"
#include "platform/Gbk.h"
#include "tuning/ExperimentScore.h"

namespace zembra::cli {
namespace {

using drive::ParameterTable;

// Each line is converted to std::string from the QString (as UTF-8) and ended with '\n'.
void Line(std::ostream& out, const QString& text) { out << text.toStdString() << '\n'; }

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Works for any container of UTF-8 strings or string_views, joining them with single spaces.
template <class Strings>
QString Joined(const Strings& items) {
  QStringList list;
  for (const auto& item : items) list << U(item);
  return list.join(QLatin1Char(' '));
}

// The baud warning the page shows after a write with a baud change.
const QString kBaudChanged = QStringLiteral(
    "RS232和CAN的波特率都已经更改，请使用新的波特率重新打开RS232或CAN通讯设备，否则会无法通讯。");

// A tuned run's line: its gains and figures.
QString RunText(const tuning::TuningResult& r, const tuning::TunedExperiment& e) {
  // The gains and the experiment's score are separated by a tab.
  return tuning::TuningGainsText(r, e.gains) + QStringLiteral("\t") + tuning::ExperimentScore::Describe(e.result);
}

}  // namespace

QString TextReport::StatusWord(CliCommand command, ExitStatus status) {
  switch (status) {
    case ExitStatus::Success:
      return QStringLiteral("成功");
    case ExitStatus::NotConfirmed:
      // The same status reads "不一致" for verify, where it means the values differ, and "未确认" for
      // any other command.
      return command == CliCommand::Verify ? QStringLiteral("不一致") : QStringLiteral("未确认");
    case ExitStatus::Usage:
      return QStringLiteral("文件错误");
    case ExitStatus::NoDrive:
      return QStringLiteral("未连接");
    case ExitStatus::Interrupted:
      return QStringLiteral("已中断");
  }
  // Reached only for a value outside the listed enumerators, giving an empty word.
  return {};
}

QString TextReport::ReplyText(const std::string& reply) {
  bool binary = false;
  // A reply counts as binary when any byte is below 0x20. The unsigned cast keeps bytes of 0x80
  // and above, such as GBK lead bytes, from counting as control bytes.
  for (char c : reply) binary = binary || (static_cast<unsigned char>(c) < 0x20);
  if (!binary) return FromGbk(reply);
  QStringList bytes;
  // A binary reply prints as upper-case two-digit hex bytes, so the bytes 0x01 and 0xA0 show as
  // "01 A0".
  for (char c : reply) bytes << QStringLiteral("%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')).toUpper();
  return bytes.join(QLatin1Char(' '));
}

void TextReport::Write(CliCommand command, const std::vector<PortReport>& reports, std::ostream& out,
                       std::ostream& err) {
  const bool several = reports.size() > 1;
  for (const PortReport& report : reports) {
    // With a single port the block stands alone; with two or more, each block is preceded by its
    // index and device.
    if (several) Line(out, QStringLiteral("== [%1] %2 ==").arg(report.index).arg(report.device));
    WriteBlock(command, report, out);
    // An error goes to standard error only once: it is skipped when the run already said it there,
    // or when there is no message.
    if (report.status != ExitStatus::Success && !report.messageShown && !report.message.isEmpty())
      Line(err, QStringLiteral("zembra-cli: %1: %2").arg(report.device, report.message));
  }
  if (!several) return;
  for (const PortReport& report : reports) {
    // The summary line has the form "[index] device", a tab, then the status word with its exit
    // code in brackets. The failure message, when there is one, follows after another tab.
    QString line = QStringLiteral("[%1] %2\t%3 (%4)")
                       .arg(report.index)
                       .arg(report.device, StatusWord(command, report.status))
                       .arg(ExitCode(report.status));
    if (report.status != ExitStatus::Success && !report.message.isEmpty()) line += QLatin1Char('\t') + report.message;
    Line(out, line);
  }
}

void TextReport::WriteBlock(CliCommand command, const PortReport& report, std::ostream& out) {
  switch (command) {
    case CliCommand::Read:
      WriteReadout(report, out);
      break;
    case CliCommand::Backup:
      // Nothing is printed for a backup whose file was not written; its failure is reported
      // through the message.
      if (report.fileWritten) Line(out, QStringLiteral("方案保存成功：%1").arg(report.file));
      break;
    case CliCommand::Verify:
      for (const SchemeDifference& d : report.differences)
        Line(out, QStringLiteral("%1\t%2\t%3").arg(U(d.key), U(d.fileValue), U(d.driveValue)));
      if (!report.unverified.empty()) Line(out, QStringLiteral("未能核对：%1").arg(Joined(report.unverified)));
      if (!report.expectedFingerprint.empty()) WriteFingerprints(report, out);
      // The closing "与 … 一致" line depends only on the status, so it is printed even when other
      // lines above list nothing.
      if (report.status == ExitStatus::Success) Line(out, QStringLiteral("与 %1 一致").arg(report.file));
      break;
    case CliCommand::Report:
      // With no file written, the report prints neither paths nor fingerprint.
      if (!report.fileWritten) break;
      Line(out, QStringLiteral("报告已生成：%1、%2").arg(report.file, report::ReportFiles::JsonPathFor(report.file)));
      Line(out, QStringLiteral("指纹\t%1").arg(U(report.fingerprint)));
      break;
    case CliCommand::Restore:
      // A restore that sent nothing prints no block at all.
      if (report.sent.empty()) break;
      Line(out, QStringLiteral("已发送 %1/%2 条命令").arg(report.sent.size()).arg(report.commandCount));
      // The list of sent commands is printed only when fewer than all of them left, so the reader
      // sees where the write stopped.
      if (static_cast<int>(report.sent.size()) < report.commandCount)
        Line(out, QStringLiteral("已发送的命令：%1").arg(Joined(report.sent)));
      if (!report.answeredErr.empty()) Line(out, QStringLiteral("驱动器回复ERR：%1").arg(Joined(report.answeredErr)));
      if (report.unconfirmed > 0) Line(out, QStringLiteral("未得到确认的命令：%1 条").arg(report.unconfirmed));
      if (report.baudChanged) Line(out, kBaudChanged);
      if (report.verification) Line(out, U(report.verification->Describe()));
      if (report.eeprom) Line(out, U(drive::DescribeEepromResult(*report.eeprom)));
      break;
    case CliCommand::Send:
      for (const Exchange& e : report.exchanges) {
        // A command without an answer shows "（无回复）" in place of the drive's reply.
        const QString reply = e.outcome == LinkReply::Outcome::Answered ? ReplyText(e.reply) : QStringLiteral("（无回复）");
        Line(out, QStringLiteral("%1\t%2").arg(FromGbk(e.command), reply));
      }
      break;
    case CliCommand::Tune:
      WriteTuning(report, out);
      break;
    case CliCommand::None:
      break;
  }
  // Timed-out read steps are listed for every command except `read`, because WriteReadout prints
  // its own list.
  if (command != CliCommand::Read && report.readout && !report.readout->TimedOut().empty())
    Line(out, QStringLiteral("超时：%1").arg(Joined(report.readout->TimedOut())));
}

void TextReport::WriteTuning(const PortReport& report, std::ostream& out) {
  if (!report.tuning) return;
  const tuning::TuningResult& r = *report.tuning;
  Line(out, QStringLiteral("整定%1（超调量不超过 %2%）：%3 次试验，用时 %4 s，%5")
                .arg(r.loop == drive::Loop::Speed ? QStringLiteral("速度环") : QStringLiteral("位置环"))
                .arg(r.aimPercent, 0, 'f', 1)
                .arg(r.experiments.size())
                .arg(r.seconds, 0, 'f', 1)
                .arg(tuning::TuningEndReason(r.end)));
  const tuning::TunedExperiment* before = r.BeforeRun();
  // When the starting gains were run as an experiment, their figures are shown; otherwise only the
  // gains in r.before are printed.
  Line(out, QStringLiteral("整定前\t") + (before ? RunText(r, *before) : tuning::TuningGainsText(r, r.before)));
  if (const tuning::TunedExperiment* best = r.BestRun()) Line(out, QStringLiteral("整定后\t") + RunText(r, *best));
  // The edge warnings appear only when there is a best result. The entries of `edges` and `fields`
  // are paired by index.
  for (std::size_t i = 0; r.best && i < r.edges.size(); ++i)
    if (r.edges[i] != tuning::GainAxis::End::Inside)
      Line(out, QStringLiteral("最佳的%1位于搜索范围的边缘").arg(U(ParameterTable::Info(r.fields[i]).name)));
  WriteTuningEnd(report, out);
}

// What the drive holds now: what it may hold where it could not be
// restored, the gains written on request, or its earlier ones.
void TextReport::WriteTuningEnd(const PortReport& report, std::ostream& out) {
  const tuning::TuningResult& r = *report.tuning;
  // Each gain that may not have been restored lists every value it may hold, separated by "、".
  for (const tuning::UncertainGain& u : r.uncertain) {
    QStringList values;
    for (int v : u.mayHold) values << QString::number(v);
    Line(out, QStringLiteral("未能恢复：%1 可能为 %2").arg(U(ParameterTable::Info(u.field).name), values.join(QStringLiteral("、"))));
  }
  // An unset appliedVerified counts as not verified. In that case the restored line may be printed
  // instead.
  if (report.appliedVerified.value_or(false))
    Line(out, report.eeprom ? QStringLiteral("已写入最佳增益并读回校验") : QStringLiteral("已写入最佳增益并读回校验，未保存至EEPROM"));
  else if (r.restored)
    Line(out, QStringLiteral("驱动器保留整定前的增益"));
  // The EEPROM outcome is printed whenever a save was attempted, separately from the lines above.
  if (report.eeprom) Line(out, U(drive::DescribeEepromResult(*report.eeprom)));
}

void TextReport::WriteFingerprints(const PortReport& report, std::ostream& out) {
  Line(out, QStringLiteral("报告指纹\t%1").arg(U(report.expectedFingerprint)));
  Line(out, QStringLiteral("驱动器指纹\t%1").arg(U(report.fingerprint)));
  // Another drive of the same values is still as handed over, but whoever
  // checks should know it is another drive.
  const QString model = U(report.model);
  const QString firmware = U(report.version);
  // Either a differing model or a differing firmware triggers the note. Fingerprints alone decide
  // nothing here.
  if (report.expectedModel != model || report.expectedFirmware != firmware)
    Line(out, QStringLiteral("注意：报告中的驱动器为 %1 %2，此驱动器为 %3 %4")
                  .arg(report.expectedModel, report.expectedFirmware, model, firmware));
}

void TextReport::WriteReadout(const PortReport& report, std::ostream& out) {
  // An unidentified drive prints nothing. An identified one still gets its model and version lines
  // when no readout exists.
  if (!report.identified) return;
  Line(out, QStringLiteral("型号\tGDTY\t%1").arg(U(report.model)));
  Line(out, QStringLiteral("版本\tGVER\t%1").arg(U(report.version)));
  if (!report.readout) return;
  const ParameterReadout& readout = *report.readout;
  const auto steps = ParameterTable::ReadSteps();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    for (drive::Field field : ParameterTable::FieldsOf(steps[i])) {
      QString value;
      // A field's text comes from its step's state, so every field of a timed-out step shows
      // "（超时）". Refused steps and steps not run both show "（未读取）".
      switch (readout.StateOf(i)) {
        case ParameterReadout::StepState::Answered:
          value = U(readout.ShownText(field));
          break;
        case ParameterReadout::StepState::TimedOut:
          value = QStringLiteral("（超时）");
          break;
        case ParameterReadout::StepState::Refused:
        case ParameterReadout::StepState::NotRun:
          value = QStringLiteral("（未读取）");
          break;
      }
      Line(out, QStringLiteral("%1\t%2\t%3").arg(U(ParameterTable::Info(field).name), U(steps[i].mnemonic), value));
    }
  }
  if (!readout.TimedOut().empty()) Line(out, QStringLiteral("超时：%1").arg(Joined(readout.TimedOut())));
}

}  // namespace zembra::cli
