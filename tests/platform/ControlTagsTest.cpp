// How a control is named for the outside, seen as a screen reader sees it:
// through the accessibility interface, not through the widget's properties.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ControlTags.h"

namespace zembra {
namespace {

// Pairs the widget's object name with the name and description an assistive tool reads through the
// accessibility interface.
struct Seen {
  QString objectName, name, description;
};

// Returns an all-empty Seen when Qt has no accessibility interface for the widget, so every
// expectation below fails instead of dereferencing null.
Seen AsSeen(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  if (a == nullptr) return {};
  return {w->objectName(), a->text(QAccessible::Name), a->text(QAccessible::Description)};
}

TEST(ControlTags, EveryKindOfControlIsFoundByItsIdAndNamedByItsCaption) {
  QWidget parent;
  // Tag returns the control it was given, which lets the case table below compare pointers.
  auto* edit = Tag(new QLineEdit(&parent), 1036, QStringLiteral("速度"));
  auto* check = Tag(new QCheckBox(QStringLiteral("受控"), &parent), 1290, QStringLiteral("受控"));
  auto* button = Tag(new QPushButton(QStringLiteral("确定"), &parent), 1, QStringLiteral("确定"));
  const struct {
    QWidget* control;
    const char* id;
    QString name;
  } cases[] = {{edit, "idc_1036", QStringLiteral("速度")},
               {check, "idc_1290", QStringLiteral("受控")},
               {button, "idc_1", QStringLiteral("确定")}};
  for (const auto& c : cases) {
    // findChild with the id text finds each control, so "idc_" plus the number is the lookup key.
    EXPECT_EQ(parent.findChild<QWidget*>(QLatin1String(c.id)), c.control);
    const Seen seen = AsSeen(c.control);
    EXPECT_EQ(seen.objectName, QLatin1String(c.id));
    EXPECT_EQ(seen.description, QLatin1String(c.id));
    EXPECT_EQ(seen.name, c.name) << c.id;
  }
}

TEST(ControlTags, IdentifyLeavesTheNameToTheCallerAndACaptionIsTiedToItsControl) {
  QWidget parent;
  auto* edit = new QLineEdit(&parent);
  edit->setAccessibleName(QStringLiteral("位置"));
  // Identify sets only the id; the accessible name set just above must survive it.
  Identify(edit, 1150);
  // Caption gives a label parented to the third argument with the control as its buddy.
  QLabel* caption = Caption(QStringLiteral("位置"), edit, &parent);
  EXPECT_EQ(AsSeen(edit).description, QStringLiteral("idc_1150"));
  EXPECT_EQ(AsSeen(edit).name, QStringLiteral("位置"));
  EXPECT_EQ(caption->buddy(), edit);
  EXPECT_EQ(AsSeen(caption).name, QStringLiteral("位置"));
  EXPECT_EQ(caption->parentWidget(), &parent);
}

}  // namespace
}  // namespace zembra
