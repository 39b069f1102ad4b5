/*
 * Reads numbers from line edits. The Parse functions return nothing on bad text, and the Read
 * functions add a warning message and hand focus back to the edit.
 */
#include "platform/NumberEntry.h"

#include <QLineEdit>

#include "platform/Prompter.h"

namespace zembra {
namespace {

// Returns false so that ReadInt and ReadUnsigned can return its result directly.
bool Refuse(QLineEdit* edit, const QString& text) {
  CurrentPrompter().ShowMessage(text, QString::fromUtf8(kErrorCaption), PromptIcon::Warning);
  edit->setFocus();
  edit->selectAll();
  return false;
}

}  // namespace

bool NumberEntry::ReadInt(QLineEdit* edit, std::int32_t& out) {
  const std::optional<std::int32_t> value = ParseInt(edit);
  if (!value) return Refuse(edit, QStringLiteral("请输入一个整数。"));
  out = *value;
  return true;
}

bool NumberEntry::ReadUnsigned(QLineEdit* edit, std::uint32_t& out) {
  const std::optional<std::uint32_t> value = ParseUnsigned(edit);
  if (!value) return Refuse(edit, QStringLiteral("请输入一个不小于0的整数。"));
  out = *value;
  return true;
}

std::optional<std::int32_t> NumberEntry::ParseInt(const QLineEdit* edit) {
  bool ok = false;
  // Surrounding blanks are trimmed first, so " 42 " gives 42. Empty text, fractions and values
  // outside the type's range give nothing.
  const int value = edit->text().trimmed().toInt(&ok);
  return ok ? std::optional<std::int32_t>(value) : std::nullopt;
}

std::optional<std::uint32_t> NumberEntry::ParseUnsigned(const QLineEdit* edit) {
  bool ok = false;
  const uint value = edit->text().trimmed().toUInt(&ok);
  return ok ? std::optional<std::uint32_t>(value) : std::nullopt;
}

}  // namespace zembra
