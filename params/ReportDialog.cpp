/*
 * Builds the report dialog: three radio buttons in one exclusive group pick the reference scheme,
 * with a read-only path edit and a chooser button for the third. Reference() reads the choice back
 * once the dialog is accepted. ChooseScheme fills the path through the prompter and selects the
 * third radio. Refresh keeps "生成…" disabled while that third choice has no file, so an accepted
 * dialog never has an unusable choice. The constructor wires the signals first and calls Refresh
 * last, so the first state shown already follows the checked radio.
 */
#include "params/ReportDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "params/SchemeFiles.h"
#include "platform/ControlTags.h"
#include "platform/Prompter.h"

namespace zembra {

// The path is kept as given. Reference returns it for the middle choice, and ChooseScheme proposes
// it when the path edit is empty.
CReportDialog::CReportDialog(QWidget* parent, const QString& lastScheme) : QDialog(parent), m_lastScheme(lastScheme) {
  setObjectName(QStringLiteral("reportDialog"));
  setWindowTitle(QStringLiteral("生成报告"));
  setAccessibleName(windowTitle());

  auto* intro = new QLabel(QStringLiteral("报告列出页面显示的参数。可选一个参数方案，将其值并列于旁并标出不同之处："), this);
  intro->setWordWrap(true);
  // Only the file name goes into the caption. The full path is shown in the tooltip set below, and
  // an empty path shows a placeholder instead.
  const QString lastName = lastScheme.isEmpty() ? QStringLiteral("（无）") : QFileInfo(lastScheme).fileName();
  m_none = Tag(new QRadioButton(QStringLiteral("不参照方案"), this), IDC_REPORT_NO_REFERENCE, QStringLiteral("不参照方案"));
  const QString lastCaption = QStringLiteral("最近加载或保存的方案：%1").arg(lastName);
  m_last = Tag(new QRadioButton(lastCaption, this), IDC_REPORT_LAST_SCHEME, lastCaption);
  m_last->setToolTip(lastScheme);
  m_other = Tag(new QRadioButton(QStringLiteral("其他方案文件："), this), IDC_REPORT_OTHER_SCHEME, QStringLiteral("其他方案文件"));
  // The edit is read-only, so its text can only come from ChooseScheme. An empty text therefore
  // means no file has been picked yet.
  m_path = Tag(new QLineEdit(this), IDC_REPORT_SCHEME_PATH, QStringLiteral("其他方案文件"));
  m_path->setReadOnly(true);
  m_path->setMinimumWidth(320);
  m_choose = Tag(new QPushButton(QStringLiteral("选择…"), this), IDC_REPORT_CHOOSE_SCHEME, QStringLiteral("选择方案文件"));
  // A QButtonGroup is exclusive by default, so exactly one of the three radios stays checked.
  auto* group = new QButtonGroup(this);
  for (QRadioButton* radio : {m_none, m_last, m_other}) group->addButton(radio);
  // With no last scheme, the middle radio is disabled and the first radio starts checked, so the
  // middle choice can never return an empty path.
  m_last->setEnabled(!lastScheme.isEmpty());
  (lastScheme.isEmpty() ? m_none : m_last)->setChecked(true);

  auto* buttons = new QDialogButtonBox(this);
  // Create has the accept role, so it leads to accept(). While Refresh keeps it disabled, the
  // dialog cannot be accepted with an empty "other" choice.
  m_create = Tag(buttons->addButton(QStringLiteral("生成…"), QDialogButtonBox::AcceptRole), IDC_REPORT_CREATE,
                 QStringLiteral("生成报告"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  cancel->setAccessibleName(cancel->text());
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_choose, &QPushButton::clicked, this, &CReportDialog::ChooseScheme);
  // buttonToggled fires for both the radio that was unchecked and the one that was checked, so
  // Refresh runs twice per switch. It only recomputes one flag, so the repeat is harmless.
  connect(group, &QButtonGroup::buttonToggled, this, [this] { Refresh(); });

  auto* choices = new QGridLayout;
  choices->addWidget(m_none, 0, 0, 1, 3);
  choices->addWidget(m_last, 1, 0, 1, 3);
  choices->addWidget(m_other, 2, 0);
  choices->addWidget(m_path, 2, 1);
  choices->addWidget(m_choose, 2, 2);
  choices->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addLayout(choices);
  layout->addWidget(buttons);
  Refresh();
}

// The middle radio can only be checked when m_lastScheme is non-empty. An "other" choice with no
// file gives nothing, the same as choosing none.
std::optional<QString> CReportDialog::Reference() const {
  if (m_last->isChecked()) return m_lastScheme;
  if (m_other->isChecked() && !m_path->text().isEmpty()) return m_path->text();
  return std::nullopt;
}

void CReportDialog::ChooseScheme() {
  FileDialogRequest request;
  request.caption = QStringLiteral("选择参照方案");
  // Proposes the file already picked, or else the last scheme. When both are empty, the proposal
  // is empty.
  request.proposed = m_path->text().isEmpty() ? m_lastScheme : m_path->text();
  request.filter = SchemeFiles::kFilter;
  request.defaultSuffix = SchemeFiles::kSuffix;
  // The dialog picks a file to read, so there is nothing to confirm about overwriting it.
  request.confirmOverwrite = false;
  const std::optional<QString> path = CurrentPrompter().ChooseOpenFile(request);
  // On cancel, the path and the checked radio stay as they were.
  if (!path) return;
  m_path->setText(*path);
  m_other->setChecked(true);
  // setChecked gives no toggle when "other" was already checked, yet the path may have just gone
  // from empty to filled. This explicit call covers that case.
  Refresh();
}

void CReportDialog::Refresh() {
  // "其他方案文件" without a file would quietly mean none.
  m_create->setEnabled(!m_other->isChecked() || !m_path->text().isEmpty());
}

}  // namespace zembra
