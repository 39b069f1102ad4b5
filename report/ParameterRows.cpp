/*
 * Builds the report's parameter rows from the values a page holds. Listed keeps every field of the
 * parameter table that is not scheme-only, in the table's order. Row fills each row's texts, range
 * and state from the table, the held values and the caller's facts. When a reference set is given,
 * Build adds that set's shown text, scheme text and a differs flag to the rows of fields that have
 * a scheme key. Summarise then counts those rows, and StateText and NodeText make the short texts
 * printed beside them.
 */
#include "report/ParameterRows.h"

#include "drive/ParameterComparison.h"
#include "drive/ParameterTable.h"
#include "drive/ParameterValidation.h"
#include "drive/SchemeMapping.h"

namespace zembra::report {
namespace {

using drive::Field;
using drive::ParameterTable;

// Uses the view's explicit length, so the bytes need not end in a null.
QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The range a user can act on: an edit's, not a choice's (a choice offers
// only what it allows) nor the display-only pole pairs'.
bool HasRange(const drive::FieldInfo& info) {
  return info.kind == drive::ControlKind::Edit && info.range.has_value();
}

// The first entry for the field wins; a field no entry holds gives an empty string.
std::string SchemeText(const std::vector<drive::SchemeEntry>& entries, Field field) {
  for (const drive::SchemeEntry& entry : entries)
    if (entry.field == field) return entry.value;
  return {};
}

ReportParameter Row(const drive::HeldValues& shown, const std::vector<drive::SchemeEntry>& entries, Field field,
                    const ParameterFacts& facts) {
  const drive::FieldInfo& info = ParameterTable::Info(field);
  // "运行模式" holds the signal source too; the run mode's row carries it.
  const drive::SchemeKey* key = ParameterTable::SchemeKeyOf(field);
  // A key that belongs to another field is dropped, so the signal source's row gets an empty key
  // and an empty scheme value while the run mode's row carries "运行模式".
  if (key && key->field != field) key = nullptr;
  const drive::ReadStep* read = ParameterTable::ReadStepOf(field);
  ReportParameter row;
  row.field = field;
  row.key = key ? std::string(key->key) : std::string();
  row.mnemonic = read ? std::string(read->mnemonic) : std::string();
  row.caption = info.caption;
  row.name = info.name;
  row.value = shown.DisplayText(field);
  row.schemeValue = key ? SchemeText(entries, field) : std::string();
  row.unit = info.unit;
  // Range and out-of-range both use HasRange, so a choice or a field without a range never shows a
  // range and is never flagged.
  row.range = HasRange(info) ? drive::RangeSpan(field) : std::string();
  row.source = facts.source;
  row.answeredErr = facts.answeredErr;
  row.outOfRange = HasRange(info) && !drive::InRange(field, shown.Values());
  return row;
}

}  // namespace

std::vector<Field> ParameterRows::Listed() {
  std::vector<Field> fields;
  for (const drive::FieldInfo& info : ParameterTable::Fields())
    if (!info.schemeOnly) fields.push_back(info.field);
  return fields;
}

std::vector<ReportParameter> ParameterRows::Build(const drive::HeldValues& shown, const FactsOf& facts,
                                                  const std::optional<drive::ParameterSet>& reference) {
  // The scheme entries are made once from the held values and shared by every row.
  const std::vector<drive::SchemeEntry> entries = drive::SchemeMapping::Entries(shown.Values());
  std::vector<ReportParameter> rows;
  // The facts callback is called once for each listed field, in the listed order.
  for (Field field : Listed()) rows.push_back(Row(shown, entries, field, facts(field)));
  if (!reference) return rows;

  // The reference is shown as the page would show the file once loaded,
  // and compared as the page's own comparison with a file compares.
  const drive::HeldValues theirs(*reference);
  const std::vector<drive::SchemeEntry> theirEntries = drive::SchemeMapping::Entries(*reference);
  const std::vector<Field> compared = drive::SchemeFields();
  const std::vector<drive::ShownDifference> differences = drive::CompareShown(shown, theirs, compared);
  for (ReportParameter& row : rows) {
    // Every field with a scheme key gets a reference value, the signal source included, but only a
    // row that keeps its own key gets the reference's scheme text.
    if (!ParameterTable::SchemeKeyOf(row.field)) continue;
    row.referenceValue = theirs.DisplayText(row.field);
    if (!row.key.empty()) row.referenceSchemeValue = SchemeText(theirEntries, row.field);
    // Any difference naming this field sets the flag, and the OR keeps it set for the rest of the
    // scan.
    for (const drive::ShownDifference& d : differences) row.differs = row.differs || d.field == row.field;
  }
  return rows;
}

ReportReference ParameterRows::Summarise(const QString& file, const std::vector<ReportParameter>& rows) {
  ReportReference reference;
  reference.file = file;
  for (const ReportParameter& row : rows) {
    // Only rows that Build gave a reference value are counted, so without a reference both counts
    // stay 0.
    if (!row.referenceValue) continue;
    ++reference.compared;
    if (row.differs) ++reference.differences;
  }
  return reference;
}

QString ParameterRows::StateText(const ReportParameter& row) {
  QStringList parts;
  switch (row.source) {
    case ParameterSource::Read: parts << QStringLiteral("已读取"); break;
    case ParameterSource::NotRead: parts << QStringLiteral("未读取"); break;
    case ParameterSource::Unwritten: parts << QStringLiteral("未写入"); break;
  }
  // For example, a read value answered "ERR" and outside its range gives "已读取，ERR，超出范围".
  if (row.answeredErr) parts << QStringLiteral("ERR");
  if (row.outOfRange) parts << QStringLiteral("超出范围");
  return parts.join(QStringLiteral("，"));
}

QString ParameterRows::NodeText(const drive::HeldValues& shown) {
  const QString type = U(shown.DisplayText(Field::NodeType));
  // When the node type's value is 1, only the type text is shown; any other value adds the node
  // number after a space.
  if (shown.Values().Int(Field::NodeType) == 1) return type;
  return QStringLiteral("%1 %2").arg(type, U(shown.DisplayText(Field::NodeNumber)));
}

}  // namespace zembra::report
