/*
 * Builds the texts the parameter page shows while reading or writing parameters and once that
 * ends. A result text starts with the answered or sent count against the total, then appends a
 * clause for each list of parameters that is not empty. Join keeps those lists short by naming at
 * most kNamed and then adding the count. A write result comes either from a ready WriteOutcome or
 * from a summary, commands and sent flags that JudgeWrite turns into one.
 */
#include "params/OperationReport.h"

#include <QStringList>

#include "drive/ParameterTable.h"

namespace zembra {
namespace {

const QString kListSeparator = QStringLiteral("、");
// A result line names this many and counts the rest, so that it stays one
// line on the page.
constexpr qsizetype kNamed = 6;

// Decodes by the view's explicit length, so the text need not end with a null byte.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString Join(const QStringList& names) {
  // Up to six names are joined whole. Beyond that only the first six appear, and the suffix
  // carries names.size(), the whole count: eight names give six names, then "等8项".
  if (names.size() <= kNamed) return names.join(kListSeparator);
  return names.first(kNamed).join(kListSeparator) + QStringLiteral("等%1项").arg(names.size());
}

QString Join(const std::vector<std::string_view>& mnemonics) {
  QStringList list;
  for (std::string_view m : mnemonics) list << Utf8(m);
  return Join(list);
}

}  // namespace

QStringList OperationReport::Names(const std::vector<drive::Field>& fields) {
  QStringList names;
  // Each name comes from the parameter table's entry for the field, decoded from UTF-8.
  for (drive::Field field : fields) names << Utf8(drive::ParameterTable::Info(field).name);
  return names;
}

QString OperationReport::ReadProgress(int done, int total) {
  return QStringLiteral("读取参数 %1/%2").arg(done).arg(total);
}

QString OperationReport::ReadResult(const drive::ReadSummary& summary) {
  // Both wordings show the answered steps against the total; stopped only picks which one.
  QString text = summary.stopped ? QStringLiteral("参数读取已停止：%1/%2").arg(summary.answered).arg(summary.total)
                                 : QStringLiteral("参数读取完成：%1/%2").arg(summary.answered).arg(summary.total);
  // Timed-out steps are listed before refused ones. With both lists empty the text is the count
  // alone.
  if (!summary.timedOut.empty()) text += QStringLiteral("，超时：") + Join(summary.timedOut);
  if (!summary.refused.empty()) text += QStringLiteral("，未能发出：") + Join(summary.refused);
  return text;
}

QString OperationReport::WriteProgress(int done, int total) {
  return QStringLiteral("写入参数 %1/%2").arg(done).arg(total);
}

QStringList OperationReport::Unwritten(std::span<const drive::DriveCommand> commands, const std::vector<bool>& sent) {
  return Names(drive::NotSentFields(commands, sent));
}

QString OperationReport::WriteResult(const drive::WriteOutcome& outcome) {
  const QString count = QStringLiteral("%1/%2").arg(outcome.sent).arg(outcome.total);
  // Whether the write counts as complete comes from outcome.whole, not from comparing sent with
  // total.
  QString text = outcome.whole ? QStringLiteral("参数写入完成：") + count : QStringLiteral("参数写入未完成：") + count;
  if (!outcome.notSent.empty()) text += QStringLiteral("，未写入：") + Join(Names(outcome.notSent));
  if (!outcome.refused.empty()) text += QStringLiteral("，驱动器回复ERR：") + Join(Names(outcome.refused));
  return text;
}

QString OperationReport::WriteResult(const drive::CommandSummary& summary,
                                     std::span<const drive::DriveCommand> commands, const std::vector<bool>& sent) {
  // JudgeWrite turns the summary and the per-command sent flags into an outcome, then the outcome
  // overload words it.
  return WriteResult(drive::JudgeWrite(commands, sent, summary));
}

}  // namespace zembra
