/*
 * A tab bar that paints itself. Each item holds a label, a page pointer and an image number, and
 * the selected index is kept in step with insertions and removals. The layout is rebuilt on demand
 * from the current width and font, in one row or in wrapped rows, and TabRect, TabAt, RowCount and
 * painting all rebuild it the same way. A left click goes through ClickTab, where onSelChanging
 * may veto the switch before SetCurSel and onSelChange run; SetCurSel on its own calls neither
 * callback. Painting draws the background, the picture for the selected index and then the labels
 * into an off-screen pixmap.
 */
#include "pagehost/TabStrip.h"

#include <QAccessible>

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>

#include "pagehost/TabStripAccessible.h"
#include "platform/ControlTags.h"

namespace zembra {

namespace {

// One picture per selectable index; an index without one shows the plain
// background under the labels.
constexpr std::array<const char*, 3> kSelectionPictures = {
    ":/tabs/tab_selected_0.png",
    ":/tabs/tab_selected_1.png",
    ":/tabs/tab_selected_2.png",
};

const QColor kSelectedText(0x10, 0x2a, 0x5c);
const QColor kIdleText(0x3c, 0x4c, 0x68);

}  // namespace

QColor CTabStrip::BackgroundColor() { return QColor(222, 231, 247); }

CTabStrip::CTabStrip(QWidget* parent) : QWidget(parent) {
  TabStripAccessible::Register();
  Tag(this, kControlId, QStringLiteral("页面选项卡"));
  setFocusPolicy(Qt::NoFocus);
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  // The strip paints every pixel itself, including the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int CTabStrip::InsertItem(int index, const QString& text, CPropertyViewPage* page, int image) {
  // A negative index is refused with -1. An index past the end appends, so InsertItem(99, ...) on
  // three items inserts at 3 and returns 3.
  if (index < 0) return -1;
  index = std::min(index, ItemCount());
  m_items.insert(m_items.begin() + index, Item{text, page, image});
  // A selection at or after the insertion point moves one place right, so it keeps pointing at the
  // same item.
  if (m_curSel >= index) ++m_curSel;
  update();
  return index;
}

bool CTabStrip::SetItemText(int index, const QString& text) {
  if (index < 0 || index >= ItemCount()) return false;
  m_items[index].text = text;
  update();
  return true;
}

QString CTabStrip::ItemText(int index) const {
  return index >= 0 && index < ItemCount() ? m_items[index].text : QString();
}

CPropertyViewPage* CTabStrip::ItemPage(int index) const {
  return index >= 0 && index < ItemCount() ? m_items[index].page : nullptr;
}

int CTabStrip::ItemImage(int index) const {
  return index >= 0 && index < ItemCount() ? m_items[index].image : kNoImage;
}

bool CTabStrip::RemoveItem(int index) {
  if (index < 0 || index >= ItemCount()) return false;
  m_items.erase(m_items.begin() + index);
  // Removing the selected item leaves nothing selected instead of moving the selection to a
  // neighbour. A selection after the removed item shifts left, so removing 1 while 3 is selected
  // leaves 2 selected.
  if (m_curSel == index) {
    m_curSel = kNoSelection;
  } else if (m_curSel > index) {
    --m_curSel;
  }
  update();
  return true;
}

void CTabStrip::RemoveAllItems() {
  m_items.clear();
  m_curSel = kNoSelection;
  update();
}

void CTabStrip::SetCurSel(int index) {
  // Any index out of range, negative or past the end, clears the selection. Setting the value it
  // already has returns early, with no repaint and no accessibility event.
  const int sel = index >= 0 && index < ItemCount() ? index : kNoSelection;
  if (sel == m_curSel) return;
  m_curSel = sel;
  update();
  if (QAccessible::isActive() && sel != kNoSelection) {
    // Screen readers announce the page that came up.
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(this);
    // The tab is looked up as the strip's accessible child with the same index. Without an
    // interface or that child, no event is sent.
    if (QAccessibleInterface* tab = strip ? strip->child(sel) : nullptr) {
      QAccessibleEvent event(tab, QAccessible::Focus);
      QAccessible::updateAccessibility(&event);
    }
  }
}

void CTabStrip::SetMultiLine(bool multiLine) {
  if (m_multiLine == multiLine) return;
  m_multiLine = multiLine;
  update();
}

int CTabStrip::TabWidth(int index) const {
  // A tab is as wide as its label plus the indent on both sides, and never narrower than
  // kMinTabWidth. The width is measured with the widget's current font.
  const int textWidth = fontMetrics().horizontalAdvance(m_items[index].text);
  return std::max(kMinTabWidth, textWidth + 2 * kLabelIndent);
}

// Tabs are placed left to right with no gaps. Without multi-line mode every tab stays in row 0,
// even past the width. For example, with width 200 and three tabs of 80, the third would end at
// 240, so it starts row 1 at x 0.
std::vector<QRect> CTabStrip::LayOutTabs(int width) const {
  std::vector<QRect> rects;
  rects.reserve(m_items.size());
  int x = 0;
  int row = 0;
  for (int i = 0; i < ItemCount(); ++i) {
    const int w = TabWidth(i);
    // A tab that does not fit opens a new row, unless it is alone in its
    // row already (it would not fit in any row then).
    if (m_multiLine && x > 0 && x + w > width) {
      ++row;
      x = 0;
    }
    rects.emplace_back(x, row * kTabHeight, w, kTabHeight);
    x += w;
  }
  return rects;
}

// The row of the last tab's rectangle gives the row count. An empty strip still counts as one row.
int CTabStrip::RowCount() const {
  const std::vector<QRect> rects = LayOutTabs(width());
  if (rects.empty()) return 1;
  return rects.back().top() / kTabHeight + 1;
}

QRect CTabStrip::TabRect(int index) const {
  if (index < 0 || index >= ItemCount()) return {};
  // The whole layout is rebuilt to get one rectangle, because a tab's place depends on every tab
  // before it.
  return LayOutTabs(width())[index];
}

int CTabStrip::TabAt(const QPoint& point) const {
  const std::vector<QRect> rects = LayOutTabs(width());
  // The first rectangle that contains the point wins. A point outside every tab, including empty
  // space at the end of a row, gives kNoSelection.
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    if (rects[i].contains(point)) return i;
  }
  return kNoSelection;
}

// Converts between the display area and the window area. The larger form grows r by the frame on
// three sides and by the header on top; the smaller form shrinks it by the same amounts and clamps
// at zero. For example, with a header of 30 and a frame of 2, a 100 x 20 rectangle becomes 96 x
// -12, which is stored as 96 x 0.
QRect CTabStrip::AdjustRect(bool larger, const QRect& r) const {
  const int header = HeaderHeight();
  if (larger) return r.adjusted(-kFrame, -header, kFrame, kFrame);
  QRect display = r.adjusted(kFrame, header, -kFrame, -kFrame);
  if (display.width() < 0) display.setWidth(0);
  if (display.height() < 0) display.setHeight(0);
  return display;
}

// A click on an invalid or already selected tab does nothing and returns false. A true return from
// onSelChanging vetoes the switch before any state changes.
bool CTabStrip::ClickTab(int index) {
  if (index < 0 || index >= ItemCount() || index == m_curSel) return false;
  if (onSelChanging && onSelChanging()) return false;
  SetCurSel(index);
  if (onSelChange) onSelChange();
  return true;
}

QImage CTabStrip::SelectionPicture(int index) {
  // Only indexes with a listed resource have a picture. Any other index gives a null image, and
  // painting then leaves the plain background.
  if (index < 0 || index >= static_cast<int>(kSelectionPictures.size())) return {};
  return QImage(QString::fromLatin1(kSelectionPictures[index]));
}

void CTabStrip::paintEvent(QPaintEvent*) {
  // Drawn into one pixmap and copied at once, so a tab switch never shows
  // the background without its picture.
  QPixmap buffer(size() * devicePixelRatioF());
  buffer.setDevicePixelRatio(devicePixelRatioF());
  {
    QPainter p(&buffer);
    p.fillRect(rect(), BackgroundColor());
    if (m_curSel != kNoSelection) {
      const QImage picture = SelectionPicture(m_curSel);
      // The picture is drawn at its own size from the top-left corner and is not scaled to the
      // strip.
      if (!picture.isNull()) p.drawImage(QPoint(0, 0), picture);
    }
    // Labels go over the picture so they stay readable whatever the titles.
    const std::vector<QRect> rects = LayOutTabs(width());
    for (int i = 0; i < ItemCount(); ++i) {
      QFont f = font();
      f.setBold(i == m_curSel);
      p.setFont(f);
      p.setPen(i == m_curSel ? kSelectedText : kIdleText);
      // Each label is inset by kLabelIndent on the left and by two pixels on the right. A label
      // wider than that space is clipped by drawText, since no flag lets it spill over.
      const QRect label = rects[i].adjusted(kLabelIndent, 0, -2, 0);
      p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_items[i].text);
    }
  }
  QPainter(this).drawPixmap(0, 0, buffer);
}

void CTabStrip::mousePressEvent(QMouseEvent* event) {
  // Buttons other than the left one, and clicks on empty space, go on to QWidget's handler. A
  // click on a tab is accepted even when ClickTab declines the switch.
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const int index = TabAt(event->position().toPoint());
  if (index == kNoSelection) {
    QWidget::mousePressEvent(event);
    return;
  }
  ClickTab(index);
  event->accept();
}

void CTabStrip::resizeEvent(QResizeEvent* event) {
  // A change of width can move tabs between rows, so the whole strip is repainted.
  QWidget::resizeEvent(event);
  update();
}

}  // namespace zembra
