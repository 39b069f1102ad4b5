/*
 * Builds the monitoring page's widgets into one grid and moves MonitorSettings in and out of them.
 * Build must run first: it creates every widget as a child of the page and stores the pointers in
 * the public members that Read, Show and the Show* methods use. The radio-button arrays are filled
 * in the order of their enums. Read turns a checked index into an enum value, and Show turns an
 * enum value back into the button to check. Read works on a local copy and writes back only when
 * every number parses, so a bad entry leaves the caller's settings untouched.
 */
#include "monitor/page/MonitorControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "monitor/page/ChartAxesPanel.h"
#include "platform/ControlTags.h"
#include "monitor/chart/LineChartCtrl.h"
#include "platform/NumberEntry.h"
#include "monitor/page/ViewButtonIcons.h"
#include "platform/Prompter.h"

namespace zembra {
namespace {

// Width of the right-hand settings column. The holder is fixed to it, so the chart takes every
// spare pixel.
constexpr int kColumnWidth = 268;
// Base width for numeric entries. The cursor readouts get it as is, and the argument and axis
// edits get half again.
constexpr int kNumberWidth = 84;

// A right-aligned numeric entry capped at 126 pixels (84 * 3 / 2), used for the run-mode arguments
// and the axis values.
QLineEdit* NumberEdit(int id, const QString& name, QWidget* parent) {
  auto* edit = Tag(new QLineEdit(parent), id, name);
  edit->setMaximumWidth(kNumberWidth * 3 / 2);
  edit->setAlignment(Qt::AlignRight);
  return edit;
}

// An icon tool button whose tooltip repeats its tag name. The icon is drawn at the square size
// ViewButtonIcons gives, and autoRaise off keeps the button's frame drawn at rest.
QToolButton* ImageButton(int id, const QString& tip, ViewIcon icon, QWidget* parent) {
  auto* button = Tag(new QToolButton(parent), id, tip);
  button->setToolTip(tip);
  button->setIcon(ViewButtonIcons::Make(icon));
  button->setIconSize(QSize(ViewButtonIcons::kSize, ViewButtonIcons::kSize));
  button->setAutoRaise(false);
  return button;
}

// Tight rows, so the whole column fits a 768-pixel screen.
QGridLayout* Compact(QGridLayout* grid) {
  grid->setContentsMargins(8, 4, 8, 6);
  grid->setVerticalSpacing(4);
  return grid;
}

// Index of the first checked button in a group, for example 1 when the second run mode is checked.
// A group with nothing checked reads as 0, the first enum value.
template <std::size_t N>
int Checked(const std::array<QRadioButton*, N>& group) {
  for (std::size_t i = 0; i < N; ++i)
    if (group[i]->isChecked()) return static_cast<int>(i);
  return 0;
}

}  // namespace

// Creates the right column (three group boxes and an export row), the view bar along the bottom
// and the chart, then places them all on one grid owned by the page. Each member pointer is set
// here, and Read, Show and the Show* methods depend on them.
void MonitorControls::Build(QWidget* page) {
  // Monitoring: what is polled, the start and stop buttons, the link rates.
  auto* monitorBox = new QGroupBox(QStringLiteral("监测内容"), page);
  // Giving each group box its title as its accessible name lets a screen reader announce the
  // group.
  monitorBox->setAccessibleName(monitorBox->title());
  auto* monitorGrid = Compact(new QGridLayout(monitorBox));
  const QString contentNames[] = {QStringLiteral("速度"), QStringLiteral("位置"), QStringLiteral("电流"),
                                  QStringLiteral("命令")};
  const int contentIds[] = {IDC_CONTENT_SPEED, IDC_CONTENT_POSITION, IDC_CONTENT_CURRENT, IDC_CONTENT_COMMAND};
  // The button group makes the four content choices mutually exclusive as one set.
  auto* contentGroup = new QButtonGroup(monitorBox);
  // Two choices per row: i / 2 picks the row and i % 2 the column, so speed and position share row
  // 0, and current and command share row 1. The array order must follow MonitorContent, because
  // Read and Show index content by that enum.
  for (int i = 0; i < 4; ++i) {
    content[i] = Tag(new QRadioButton(contentNames[i], monitorBox), contentIds[i], contentNames[i]);
    contentGroup->addButton(content[i]);
    monitorGrid->addWidget(content[i], i / 2, i % 2);
  }
  // Rows 2 to 4 follow the two rows of radios: the user command, then fast sampling with start and
  // stop, then the link rate across both columns.
  userCommand = Tag(new QLineEdit(monitorBox), IDC_USER_COMMAND, QStringLiteral("用户命令"));
  monitorGrid->addWidget(Caption(QStringLiteral("用户命令"), userCommand, monitorBox), 2, 0);
  monitorGrid->addWidget(userCommand, 2, 1);
  fastSampling = Tag(new QCheckBox(QStringLiteral("快速采样"), monitorBox), IDC_FAST_SAMPLING, QStringLiteral("快速采样"));
  fastSampling->setToolTip(QStringLiteral("每次回复后立即发出下一次查询，采样速率由波特率和驱动器决定"));
  start = Tag(new QPushButton(QStringLiteral("监测"), monitorBox), IDC_START, QStringLiteral("监测"));
  stop = Tag(new QPushButton(QStringLiteral("停止"), monitorBox), IDC_STOP, QStringLiteral("停止"));
  // Only one of start and stop shows at a time. The page begins idle, and ShowMonitoring swaps the
  // two.
  stop->hide();
  auto* startRow = new QHBoxLayout;
  startRow->addWidget(fastSampling);
  startRow->addWidget(start);
  startRow->addWidget(stop);
  monitorGrid->addLayout(startRow, 3, 0, 1, 2);
  linkRate = Tag(new QLabel(monitorBox), IDC_LINK_RATE, QStringLiteral("通讯速率"));
  // Word wrap lets a long rate or failure text grow downward instead of widening the fixed column.
  linkRate->setWordWrap(true);
  monitorGrid->addWidget(linkRate, 4, 0, 1, 2);

  // Motion: the run mode with its argument beside each choice.
  auto* motionBox = new QGroupBox(QStringLiteral("运行控制"), page);
  motionBox->setAccessibleName(motionBox->title());
  auto* motionGrid = Compact(new QGridLayout(motionBox));
  const QString modeNames[] = {QStringLiteral("速度控制"), QStringLiteral("绝对位置"), QStringLiteral("相对位置")};
  const int modeIds[] = {IDC_RUN_SPEED, IDC_RUN_ABSOLUTE, IDC_RUN_RELATIVE};
  const int argumentIds[] = {IDC_SPEED, IDC_ABSOLUTE, IDC_RELATIVE};
  // Pointers to the members let one loop both create each argument edit and store it in speed,
  // absoluteTarget or relativeDistance. The order must match RunMode and modeIds.
  QLineEdit** arguments[] = {&speed, &absoluteTarget, &relativeDistance};
  auto* modeGroup = new QButtonGroup(motionBox);
  for (int i = 0; i < 3; ++i) {
    runMode[i] = Tag(new QRadioButton(modeNames[i], motionBox), modeIds[i], modeNames[i]);
    modeGroup->addButton(runMode[i]);
    *arguments[i] = NumberEdit(argumentIds[i], modeNames[i], motionBox);
    motionGrid->addWidget(runMode[i], i, 0);
    motionGrid->addWidget(*arguments[i], i, 1);
  }
  run = Tag(new QPushButton(QStringLiteral("运行"), motionBox), IDC_RUN, QStringLiteral("运行"));
  emergencyStop = Tag(new QPushButton(QStringLiteral("急停"), motionBox), IDC_ESTOP, QStringLiteral("急停"));
  emergencyStop->setStyleSheet(QStringLiteral("QPushButton { color: #b01010; font-weight: bold; }"));
  auto* runRow = new QHBoxLayout;
  runRow->addWidget(run);
  runRow->addWidget(emergencyStop);
  motionGrid->addLayout(runRow, 3, 0, 1, 2);
  motionRefusal = Tag(new QLabel(motionBox), IDC_MOTION_REFUSAL, QStringLiteral("运动命令"));
  motionRefusal->setWordWrap(true);
  motionRefusal->setStyleSheet(QStringLiteral("color: #c01010;"));
  // The label stays hidden until ShowMotionRefusal is given non-empty text.
  motionRefusal->hide();
  motionGrid->addWidget(motionRefusal, 4, 0, 1, 2);

  // Axes: the Y reference, the base line and both spans.
  auto* axisBox = new QGroupBox(QStringLiteral("坐标设置"), page);
  axisBox->setAccessibleName(axisBox->title());
  auto* axisGrid = Compact(new QGridLayout(axisBox));
  auto* refCaption = new QLabel(QStringLiteral("Y轴基准"), axisBox);
  refCaption->setAccessibleName(refCaption->text());
  // Index 0 is the bottom line and 1 the centre, the order Read and Show rely on for YReference.
  yReference[0] = Tag(new QRadioButton(QStringLiteral("底线"), axisBox), IDC_YREF_BOTTOM, QStringLiteral("底线"));
  yReference[1] = Tag(new QRadioButton(QStringLiteral("中心"), axisBox), IDC_YREF_CENTRE, QStringLiteral("中心"));
  auto* refGroup = new QButtonGroup(axisBox);
  refGroup->addButton(yReference[0]);
  refGroup->addButton(yReference[1]);
  auto* refRow = new QHBoxLayout;
  refRow->addWidget(yReference[0]);
  refRow->addWidget(yReference[1]);
  axisGrid->addWidget(refCaption, 0, 0);
  axisGrid->addLayout(refRow, 0, 1, 1, 2);
  // One row per axis value: a caption, a numeric edit and its set button. The edit and button
  // fields point at the members the loop fills.
  struct AxisRow {
    const char* caption;
    int editId;
    int buttonId;
    QLineEdit** edit;
    QPushButton** button;
  } rows[] = {{"Y轴基线", IDC_Y_BASE, IDC_SET_Y_BASE, &yBaseLine, &setYBase},
              {"Y轴跨度", IDC_Y_SPAN, IDC_SET_Y_SPAN, &ySpan, &setYSpan},
              {"X轴跨度", IDC_X_SPAN, IDC_SET_X_SPAN, &xSpan, &setXSpan}};
  for (int i = 0; i < 3; ++i) {
    // The captions are narrow UTF-8 literals, so they are decoded with fromUtf8. The rows sit at i
    // + 1 because row 0 holds the Y reference.
    const QString caption = QString::fromUtf8(rows[i].caption);
    *rows[i].edit = NumberEdit(rows[i].editId, caption, axisBox);
    *rows[i].button = Tag(new QPushButton(QStringLiteral("设置"), axisBox), rows[i].buttonId, QStringLiteral("设置"));
    axisGrid->addWidget(Caption(caption, *rows[i].edit, axisBox), i + 1, 0);
    axisGrid->addWidget(*rows[i].edit, i + 1, 1);
    axisGrid->addWidget(*rows[i].button, i + 1, 2);
  }

  // The export buttons go under the three boxes in the right column rather than in a box of their
  // own.
  exportData = Tag(new QPushButton(QStringLiteral("导出数据"), page), IDC_EXPORT_DATA, QStringLiteral("导出数据"));
  exportImage = Tag(new QPushButton(QStringLiteral("导出图像"), page), IDC_EXPORT_IMAGE, QStringLiteral("导出图像"));
  auto* exportRow = new QHBoxLayout;
  exportRow->addWidget(exportData);
  exportRow->addWidget(exportImage);

  auto* column = new QVBoxLayout;
  column->addWidget(monitorBox);
  column->addWidget(motionBox);
  column->addWidget(axisBox);
  column->addLayout(exportRow);
  // The stretch after the last item keeps the boxes packed at the top when the column is taller
  // than they need.
  column->addStretch(1);

  // Below: the view buttons and the readout of the value under the mouse.
  panLeft = ImageButton(IDC_PAN_LEFT, QStringLiteral("向左平移"), ViewIcon::PanLeft, page);
  panRight = ImageButton(IDC_PAN_RIGHT, QStringLiteral("向右平移"), ViewIcon::PanRight, page);
  zoomXIn = ImageButton(IDC_ZOOM_X_IN, QStringLiteral("横向放大"), ViewIcon::ZoomXIn, page);
  zoomXOut = ImageButton(IDC_ZOOM_X_OUT, QStringLiteral("横向缩小"), ViewIcon::ZoomXOut, page);
  panUp = ImageButton(IDC_PAN_UP, QStringLiteral("向上平移"), ViewIcon::PanUp, page);
  panDown = ImageButton(IDC_PAN_DOWN, QStringLiteral("向下平移"), ViewIcon::PanDown, page);
  zoomYIn = ImageButton(IDC_ZOOM_Y_IN, QStringLiteral("纵向放大"), ViewIcon::ZoomYIn, page);
  zoomYOut = ImageButton(IDC_ZOOM_Y_OUT, QStringLiteral("纵向缩小"), ViewIcon::ZoomYOut, page);
  // Checkable, so the zoom-mode button stays down while the mode is on. It starts with the off
  // icon.
  zoomMode = ImageButton(IDC_ZOOM_MODE, QStringLiteral("视图放大"), ViewIcon::ZoomModeOff, page);
  zoomMode->setCheckable(true);
  capture = Tag(new QPushButton(QStringLiteral("捕捉"), page), IDC_CAPTURE, QStringLiteral("捕捉"));
  origin = Tag(new QPushButton(QStringLiteral("归零"), page), IDC_ORIGIN, QStringLiteral("归零"));
  cursorX = Tag(new QLineEdit(page), IDC_CURSOR_X, QStringLiteral("X"));
  cursorY = Tag(new QLineEdit(page), IDC_CURSOR_Y, QStringLiteral("Y"));
  auto* bar = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{panLeft, panRight, zoomXIn, zoomXOut, panUp, panDown, zoomYIn,
                                                     zoomYOut, zoomMode})
    bar->addWidget(w);
  // Fixed gaps separate the nine view buttons, the capture and origin pair, and the readouts.
  bar->addSpacing(8);
  bar->addWidget(capture);
  bar->addWidget(origin);
  bar->addSpacing(16);
  // The cursor readouts are for display only. Their text is read-only, they take focus only on a
  // click so tabbing passes over them, and they share the numeric edits' right alignment. Each
  // caption takes its text from the readout's accessible name.
  for (QLineEdit* readout : {cursorX, cursorY}) {
    readout->setReadOnly(true);
    readout->setFocusPolicy(Qt::ClickFocus);
    readout->setMaximumWidth(kNumberWidth);
    readout->setAlignment(Qt::AlignRight);
    bar->addWidget(Caption(readout->accessibleName(), readout, page));
    bar->addWidget(readout);
  }
  // The final stretch pushes the whole bar to the left.
  bar->addStretch(1);

  axes = new ChartAxesPanel(page);
  axes->setAccessibleName(QStringLiteral("曲线图"));
  // The chart inside the axes panel gets the same accessible name as the panel.
  axes->Chart().setAccessibleName(QStringLiteral("曲线图"));

  // The column is hosted in a widget so its width can be fixed. Its own margins are zeroed because
  // the page grid supplies the outer 6-pixel margin.
  auto* columnHolder = new QWidget(page);
  columnHolder->setLayout(column);
  columnHolder->setFixedWidth(kColumnWidth);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);

  // In the page grid, the chart, step test and tuning panels stack in column 0. The settings
  // column spans those three rows in column 1, and the view bar runs across both columns at row 3.
  // Stretch on column 0 and row 0 gives all spare space to the chart.
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->addWidget(axes, 0, 0);
  grid->addWidget(step.Build(page), 1, 0);
  grid->addWidget(tune.Build(page), 2, 0);
  grid->addWidget(columnHolder, 0, 1, 3, 1);
  grid->addLayout(bar, 3, 0, 1, 2);
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(0, 1);
}

// The radio groups and text fields are gathered into a copy of s. The numeric fields are parsed in
// order, and the first failure stops the chain and returns false with s unchanged. Only when all
// six parse is the copy written back, so fields Read does not touch keep their old values.
bool MonitorControls::Read(MonitorSettings& s) const {
  MonitorSettings read = s;
  read.content = static_cast<MonitorContent>(Checked(content));
  read.userCommand = userCommand->text();
  read.fastSampling = fastSampling->isChecked();
  read.runMode = static_cast<RunMode>(Checked(runMode));
  read.yReference = static_cast<YReference>(Checked(yReference));
  if (!NumberEntry::ReadInt(speed, read.speed) || !NumberEntry::ReadInt(absoluteTarget, read.absoluteTarget) ||
      !NumberEntry::ReadInt(relativeDistance, read.relativeDistance) || !NumberEntry::ReadInt(yBaseLine, read.yBaseLine) ||
      !NumberEntry::ReadUnsigned(ySpan, read.ySpan) || !NumberEntry::ReadUnsigned(xSpan, read.xSpan))
    return false;
  s = read;
  return true;
}

void MonitorControls::Show(const MonitorSettings& s) {
  // Each enum value indexes its button array directly, so Build must have run and the values must
  // be in range. Checking one button unchecks the rest of its group.
  content[static_cast<int>(s.content)]->setChecked(true);
  userCommand->setText(s.userCommand);
  fastSampling->setChecked(s.fastSampling);
  runMode[static_cast<int>(s.runMode)]->setChecked(true);
  yReference[static_cast<int>(s.yReference)]->setChecked(true);
  speed->setText(QString::number(s.speed));
  absoluteTarget->setText(QString::number(s.absoluteTarget));
  relativeDistance->setText(QString::number(s.relativeDistance));
  yBaseLine->setText(QString::number(s.yBaseLine));
  ySpan->setText(QString::number(s.ySpan));
  xSpan->setText(QString::number(s.xSpan));
}

void MonitorControls::SetContentEnabled(bool enabled) {
  // Only the content radios and fast sampling are locked. The user-command text stays editable.
  for (QRadioButton* option : content) option->setEnabled(enabled);
  fastSampling->setEnabled(enabled);
}

void MonitorControls::ShowMonitoring(bool monitoring) {
  // Exactly one of the two buttons is visible for either value.
  start->setVisible(!monitoring);
  stop->setVisible(monitoring);
}

void MonitorControls::ShowMotionRefusal(const QString& text) {
  // Does nothing before Build has created the label.
  if (!motionRefusal) return;
  motionRefusal->setText(text);
  // A screen reader reads the name, so the name carries the words too.
  motionRefusal->setAccessibleName(text.isEmpty() ? QStringLiteral("运动命令") : QStringLiteral("运动命令：") + text);
  // An empty text both resets the accessible name and hides the line.
  motionRefusal->setVisible(!text.isEmpty());
}

void MonitorControls::ShowLinkRate(const QString& text, bool trouble) {
  linkRate->setText(text);
  // A screen reader reads the name, so the name carries the rates too.
  linkRate->setAccessibleName(QStringLiteral("通讯速率：") + text);
  // An empty style sheet drops the red colour once the trouble clears.
  linkRate->setStyleSheet(trouble ? QStringLiteral("color: #c01010;") : QString());
}

}  // namespace zembra
