/*
 * Builds the drive status strip's widgets and keeps them in step with a StatusPanelModel. Replies
 * arrive as WM_STATUS_PANEL messages: OnMessage hands them to the model's Handle and then
 * redisplays. A one-second timer asks the model to refresh, which blinks the alarms and redecodes
 * the status, but only while the link is connected. ApplyView copies the view's texts, alarm
 * colours and link image onto the widgets; only message-driven updates also set the enable check
 * box. Button presses leave the panel as its own signals.
 */
#include "statuspanel/StatusPanel.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "statuspanel/ColourEdit.h"
#include "platform/ControlTags.h"
#include "platform/WindowMessages.h"

// Resource initialisers must be called from the global namespace; calling it
// also keeps the linker from dropping the images out of the static library.
static void InitStatusPanelResources() { Q_INIT_RESOURCE(status_panel); }

namespace zembra {
namespace {

// Paths into the resource bundle that InitStatusPanelResources registers; ApplyView picks one of
// the two link images for the connect button on every redisplay.
const QString kLinkUpImage = QStringLiteral(":/status/link_up.png");
const QString kLinkDownImage = QStringLiteral(":/status/link_down.png");
const QString kRefreshImage = QStringLiteral(":/status/refresh.png");

// A 40-pixel button around a 32-pixel icon leaves 4 pixels on each side.
constexpr int kImageButtonSize = 40;
constexpr int kImageSize = 32;
constexpr int kColourEditPixelSize = 14;
constexpr int kEditPadding = 14;  // frame and text margins of an edit
constexpr int kButtonPadding = 20;
constexpr int kMinButtonWidth = 48;

// Every colour edit draws with this font and is also measured with it through WidthFor, so each
// fixed width matches the text as drawn.
QFont ColourEditFont() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(kColourEditPixelSize);
  f.setWeight(QFont::Black);
  return f;
}

// Wide enough for the longest text the box is ever given.
int WidthFor(const QFont& font, const QStringList& texts) {
  // The widest text wins plus the edit padding. For example, if "受控" measures 26 and "脱离" measures
  // 28, the width is 28 + 14 = 42. An empty list gives only the padding, 14.
  const QFontMetrics fm(font);
  int w = 0;
  for (const QString& t : texts) w = std::max(w, fm.horizontalAdvance(t));
  return w + kEditPadding;
}

// A display-only box: read-only, centred and never focused. Its width is fixed from the sample
// texts, measured in the edit's own font.
QLineEdit* MakeTextBox(QWidget* parent, int id, const QString& name, const QStringList& texts) {
  auto* e = new QLineEdit(parent);
  Tag(e, id, name);
  e->setReadOnly(true);
  e->setAlignment(Qt::AlignCenter);
  e->setFocusPolicy(Qt::NoFocus);
  e->setFixedWidth(WidthFor(e->font(), texts));
  return e;
}

// Colour edits start on the panel background; each caller sets the text colour that suits it.
CEditEx* MakeColourEdit(QWidget* parent, int id, const QString& name, const QFont& font) {
  auto* e = new CEditEx(parent);
  Tag(e, id, name);
  e->SetTextFont(font);
  e->SetBackColour(ColourFromBgr(kPanelBackgroundBgr));
  return e;
}

// The buddy ties the label to its edit. The degree sign is given no buddy.
QLabel* MakeLabel(QWidget* parent, const QString& text, QWidget* buddy) {
  auto* l = new QLabel(text, parent);
  l->setAccessibleName(text);
  if (buddy) l->setBuddy(buddy);
  return l;
}

// Tagged with its caption, so the caption doubles as the tag name.
QPushButton* MakeButton(QWidget* parent, int id, const QString& caption, const QString& tip) {
  auto* b = new QPushButton(caption, parent);
  Tag(b, id, caption);
  if (!tip.isEmpty()) b->setToolTip(tip);
  b->setFocusPolicy(Qt::TabFocus);
  // Styles give push buttons a wide minimum; the strip has no room for it.
  b->setFixedWidth(std::max(kMinButtonWidth, b->fontMetrics().horizontalAdvance(caption) + kButtonPadding));
  return b;
}

// The caption is set as text and tag, though only the icon is drawn. The connect button gets its
// icon from ApplyView; the refresh button gets its own right after this is made.
QToolButton* MakeImageButton(QWidget* parent, int id, const QString& caption, const QString& tip) {
  auto* b = new QToolButton(parent);
  Tag(b, id, caption);
  b->setText(caption);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setIconSize(QSize(kImageSize, kImageSize));
  b->setFixedSize(kImageButtonSize, kImageButtonSize);
  b->setAutoRaise(false);
  if (!tip.isEmpty()) b->setToolTip(tip);
  return b;
}

}  // namespace

// m_link is kept by reference, so the LinkState must outlive the panel.
CStatusPanel::CStatusPanel(const LinkState& link, QWidget* parent) : QWidget(parent), m_link(link) {
  // Must come before BuildControls and ApplyView, since both load images from the bundle.
  InitStatusPanelResources();
  setObjectName(QStringLiteral("statusPanel"));
  setAccessibleName(QStringLiteral("驱动器状态"));
  BuildControls();
  BuildLayout();
  // Apply makes the check box match the model's initial enableChecked from the start.
  ApplyView(CheckBoxSync::Apply);
  // Runs every kRefreshPeriodMs (1000 ms) until the destructor kills it.
  SetTimer(Handle(), TIMER_PANEL_REFRESH, kRefreshPeriodMs);
}

CStatusPanel::~CStatusPanel() { KillTimer(Handle(), TIMER_PANEL_REFRESH); }

void CStatusPanel::BuildControls() {
  const QFont colourFont = ColourEditFont();

  m_modelEdit = MakeColourEdit(this, IDC_MODEL, QStringLiteral("驱动器型号"), colourFont);
  m_modelEdit->SetTextColour(palette().color(QPalette::Text));
  // A minimum width rather than a fixed one: with stretch 1 in the top row, this edit takes the
  // row's spare width.
  m_modelEdit->setMinimumWidth(WidthFor(colourFont, {QStringLiteral("QNDX7720-00"), QStringLiteral("未知驱动器")}));
  m_versionEdit = MakeColourEdit(this, IDC_VERSION, QStringLiteral("软件版本"), colourFont);
  m_versionEdit->SetTextColour(palette().color(QPalette::Text));
  m_versionEdit->setFixedWidth(WidthFor(colourFont, {QStringLiteral("00.00.00")}));
  m_modelLabel = MakeLabel(this, QStringLiteral("驱动器型号"), m_modelEdit);
  m_versionLabel = MakeLabel(this, QStringLiteral("软件版本"), m_versionEdit);

  m_mode = MakeTextBox(this, IDC_MODE, QStringLiteral("模式"), {QStringLiteral("放大器模式")});
  m_signal = MakeTextBox(this, IDC_SIGNAL, QStringLiteral("信号源"),
                         {QStringLiteral("RS232指令信号"), QStringLiteral("模拟电压信号")});
  m_direction = MakeTextBox(this, IDC_DIRECTION, QStringLiteral("方向"), {QStringLiteral("反转")});
  m_motion = MakeTextBox(this, IDC_MOTION, QStringLiteral("运动状态"), {QStringLiteral("运动状态")});
  m_eeprom = MakeTextBox(this, IDC_EEPROM, QStringLiteral("EEPROM状态"), {QStringLiteral("EEPROM未知状态")});
  // "-888" sizes the box for a three-digit negative reading.
  m_temperature = MakeTextBox(this, IDC_TEMPERATURE, QStringLiteral("温度"), {QStringLiteral("-888")});
  m_temperatureLabel = MakeLabel(this, QStringLiteral("温度"), m_temperature);
  m_degreeLabel = MakeLabel(this, QStringLiteral("℃"), nullptr);

  QStringList alarmTexts;
  // All captions are measured together, so every indicator gets the width of the widest caption.
  for (int i = 0; i < kAlarmIndicatorCount; ++i) alarmTexts << StatusPanelModel::AlarmCaption(i);
  const int alarmWidth = WidthFor(colourFont, alarmTexts);
  for (int i = 0; i < kAlarmIndicatorCount; ++i) {
    CEditEx* e = MakeColourEdit(this, kAlarmIds[i], alarmTexts[i], colourFont);
    e->SetTextColour(ColourFromBgr(kInactiveTextBgr));
    e->setText(alarmTexts[i]);
    e->setFixedWidth(alarmWidth);
    // The reserved indicator is hidden but still made and laid out, so index i keeps matching
    // kAlarmIds[i] and the alarm word's character i.
    if (i == kHiddenAlarmIndex) e->setVisible(false);
    m_alarms[i] = e;
  }
  m_enableState = MakeColourEdit(this, IDC_ENABLE_STATE, QStringLiteral("使能状态"), colourFont);
  m_enableState->SetTextColour(palette().color(QPalette::Text));
  m_enableState->setFixedWidth(WidthFor(colourFont, {QStringLiteral("受控"), QStringLiteral("脱离")}));

  m_enableCheck = new QCheckBox(QStringLiteral("受控"), this);
  Tag(m_enableCheck, IDC_ENABLE, QStringLiteral("受控"));
  // Starts checked, like the model's initial view.
  m_enableCheck->setChecked(true);

  m_connect = MakeImageButton(this, IDC_CONNECT, QStringLiteral("手动连接"), QStringLiteral("手动连接"));
  m_refresh = MakeImageButton(this, IDC_REFRESH, QStringLiteral("状态刷新"), QString());
  m_refresh->setIcon(QIcon(kRefreshImage));

  m_gm = MakeButton(this, IDC_GM, QStringLiteral("GM"), QStringLiteral("获取实时位置"));
  m_gv = MakeButton(this, IDC_GV, QStringLiteral("GV"), QStringLiteral("获取实时速度"));
  m_po = MakeButton(this, IDC_PO, QStringLiteral("PO"), QStringLiteral("位置清零"));
  m_gse = MakeButton(this, IDC_GSE, QStringLiteral("GSE"), QStringLiteral("获取步进模式实际位置跟踪误差"));

  m_command = new QComboBox(this);
  Tag(m_command, IDC_COMMAND, QStringLiteral("发送内容"));
  m_command->setEditable(true);
  // The main frame keeps the history itself (newest first, at most 15).
  m_command->setInsertPolicy(QComboBox::NoInsert);
  // The width of a sample command line plus the edit padding, with 24 pixels more on top.
  m_command->setMinimumWidth(WidthFor(m_command->font(), {QStringLiteral("SSP1234567890ABCD")}) + 24);
  m_send = MakeButton(this, IDC_SEND, QStringLiteral("发  送"), QString());

  connect(m_connect, &QToolButton::clicked, this, &CStatusPanel::connectClicked);
  connect(m_refresh, &QToolButton::clicked, this, &CStatusPanel::refreshClicked);
  connect(m_gm, &QPushButton::clicked, this, &CStatusPanel::gmClicked);
  connect(m_gv, &QPushButton::clicked, this, &CStatusPanel::gvClicked);
  connect(m_po, &QPushButton::clicked, this, &CStatusPanel::poClicked);
  connect(m_gse, &QPushButton::clicked, this, &CStatusPanel::gseClicked);
  // clicked, not toggled: only the user's press is a request to the drive.
  connect(m_enableCheck, &QCheckBox::clicked, this, &CStatusPanel::enableToggled);
  connect(m_send, &QPushButton::clicked, this, &CStatusPanel::sendClicked);
}

void CStatusPanel::BuildLayout() {
  auto* top = new QHBoxLayout;
  top->setSpacing(4);
  top->addWidget(m_modelLabel);
  top->addWidget(m_modelEdit, 1);
  top->addSpacing(6);
  top->addWidget(m_versionLabel);
  top->addWidget(m_versionEdit);
  top->addSpacing(6);
  // The five decoded status texts sit side by side after the identity fields.
  for (QWidget* w : {static_cast<QWidget*>(m_mode), static_cast<QWidget*>(m_signal),
                     static_cast<QWidget*>(m_direction), static_cast<QWidget*>(m_motion),
                     static_cast<QWidget*>(m_eeprom)}) {
    top->addWidget(w);
  }
  top->addSpacing(6);
  top->addWidget(m_temperatureLabel);
  top->addWidget(m_temperature);
  top->addWidget(m_degreeLabel);
  top->addSpacing(6);
  top->addWidget(m_enableState);
  top->addWidget(m_enableCheck);
  top->addStretch(0);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(4);
  for (CEditEx* e : m_alarms) bottom->addWidget(e);
  // The stretch pushes the buttons and command box to the right; the combo's stretch of 1 then
  // shares the spare width with it.
  bottom->addStretch(1);
  bottom->addSpacing(6);
  bottom->addWidget(m_gm);
  bottom->addWidget(m_gv);
  bottom->addWidget(m_po);
  bottom->addWidget(m_gse);
  bottom->addSpacing(6);
  bottom->addWidget(m_command, 1);
  bottom->addWidget(m_send);

  auto* rows = new QVBoxLayout;
  rows->setSpacing(3);
  rows->addLayout(top);
  rows->addLayout(bottom);

  // The panel's own layout. Connect and refresh sit left of both rows, centred vertically, and the
  // rows take the rest.
  auto* strip = new QHBoxLayout(this);
  strip->setContentsMargins(4, 3, 4, 3);
  strip->setSpacing(4);
  strip->addWidget(m_connect, 0, Qt::AlignVCenter);
  strip->addWidget(m_refresh, 0, Qt::AlignVCenter);
  strip->addSpacing(4);
  strip->addLayout(rows, 1);

  // A fixed vertical policy keeps the strip at its layout height inside the main window.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

std::intptr_t CStatusPanel::OnMessage(const WindowMessage& message) {
  // Any other message is ignored and answered with 0.
  if (message.msg != WM_STATUS_PANEL) return 0;
  // lParam carries the command code and wParam the value. The payload pointer is the reply text,
  // or null when there is none, which the model checks case by case.
  const std::intptr_t result = m_model.Handle(static_cast<CommandCode>(message.lParam), message.wParam, message.payload.get());
  // Apply: a reply can change the drive's enable state, so the check box follows it here.
  ApplyView(CheckBoxSync::Apply);
  return result;
}

void CStatusPanel::OnTimer(std::uint32_t timerId) {
  if (timerId != TIMER_PANEL_REFRESH) return;
  // After a disconnection the last state stays on screen, unchanged.
  if (!m_link.connected.load()) return;
  m_model.RefreshTick();
  // The tick never touches the check box: a press the frame has not yet
  // answered must not be undone by the once-a-second redisplay.
  ApplyView(CheckBoxSync::Keep);
}

void CStatusPanel::SetEnableCheck(bool checked) {
  // Blocks the box's signals only until the blocker leaves scope, so the main frame never hears of
  // a change it made itself.
  const QSignalBlocker block(m_enableCheck);
  m_enableCheck->setChecked(checked);
}

void CStatusPanel::ApplyView(CheckBoxSync sync) {
  const StatusPanelView& v = m_model.View();
  m_modelEdit->setText(v.model);
  m_versionEdit->setText(v.version);
  m_mode->setText(v.mode);
  m_signal->setText(v.signal);
  m_direction->setText(v.direction);
  m_motion->setText(v.motion);
  m_eeprom->setText(v.eeprom);
  m_temperature->setText(v.temperature);
  m_enableState->setText(v.enableText);
  for (int i = 0; i < kAlarmIndicatorCount; ++i) {
    // Every indicator is recoloured, including the hidden reserved one.
    m_alarms[i]->SetTextColour(v.alarms[i].text);
    m_alarms[i]->SetBackColour(v.alarms[i].background);
  }
  // The icon is built anew from the bundle on each redisplay.
  m_connect->setIcon(QIcon(v.link == LinkImage::Up ? kLinkUpImage : kLinkDownImage));
  if (sync == CheckBoxSync::Apply) SetEnableCheck(v.enableChecked);
}

}  // namespace zembra
