/*
 * Gives controls their outside names: "idc_<id>" as object name and accessible description, plus
 * caption labels bound to their controls.
 */
#include "platform/ControlTags.h"

namespace zembra {

QString ControlIdName(int id) { return QStringLiteral("idc_%1").arg(id); }

void Identify(QWidget* w, int id) {
  const QString name = ControlIdName(id);
  w->setObjectName(name);
  w->setAccessibleDescription(name);
}

// The label doubles as the buddy's caption, and its accessible name is its own text.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  label->setAccessibleName(text);
  return label;
}

}  // namespace zembra
