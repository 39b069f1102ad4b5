/*
 * A dialog that shows how the page's values differ from another source: a status label above a
 * three-column table of differing parameters, with two compare buttons and Close. Clicks on the
 * compare buttons are passed on as compareWithDrive and compareWithFile; the dialog itself
 * compares nothing. A caller reports a plain outcome with ShowStatus, which hides the table, or a
 * result with ShowDifferences, which fills it. SetBusy keeps both compare buttons disabled while a
 * comparison runs, so a second one cannot start on top of it.
 */
#include "params/CompareDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ControlTags.h"

namespace zembra {
namespace {

// Cells are enabled and selectable but lack Qt::ItemIsEditable, so a value can be selected and
// copied but never changed in place.
QTableWidgetItem* Cell(const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

CCompareDialog::CCompareDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("compareDialog"));
  setWindowTitle(QStringLiteral("比较参数"));
  setAccessibleName(windowTitle());

  m_status = new QLabel(this);
  m_status->setObjectName(QStringLiteral("compareStatus"));
  m_status->setAccessibleName(QStringLiteral("比较结果"));
  m_status->setWordWrap(true);
  m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // The table starts with no rows and an empty third header, and stays hidden until
  // ShowDifferences reports at least one difference.
  m_table = new QTableWidget(0, 3, this);
  Tag(m_table, IDC_COMPARE_TABLE, QStringLiteral("不同的参数"));
  m_table->setHorizontalHeaderLabels({QStringLiteral("参数"), QStringLiteral("页面中的值"), QString()});
  m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  m_table->verticalHeader()->hide();
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setMinimumSize(480, 260);
  m_table->hide();

  m_drive = new QPushButton(QStringLiteral("与驱动器比较"), this);
  Tag(m_drive, IDC_COMPARE_DRIVE, m_drive->text());
  m_file = new QPushButton(QStringLiteral("与方案文件比较…"), this);
  Tag(m_file, IDC_COMPARE_FILE, m_file->text());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // ActionRole puts the two compare buttons beside Close; Close emits rejected, which closes the
  // dialog through reject.
  buttons->addButton(m_drive, QDialogButtonBox::ActionRole);
  buttons->addButton(m_file, QDialogButtonBox::ActionRole);
  QPushButton* close = buttons->button(QDialogButtonBox::Close);
  close->setText(QStringLiteral("关闭"));
  close->setAccessibleName(close->text());
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_drive, &QPushButton::clicked, this, &CCompareDialog::compareWithDrive);
  connect(m_file, &QPushButton::clicked, this, &CCompareDialog::compareWithFile);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_status);
  layout->addWidget(m_table, 1);
  layout->addWidget(buttons);
}

void CCompareDialog::ShowStatus(const QString& text) {
  m_status->setText(text);
  m_table->hide();
  adjustSize();
}

void CCompareDialog::ShowDifferences(const QString& otherColumn, const QString& summary,
                                     const std::vector<drive::ShownDifference>& differences) {
  m_status->setText(summary);
  // The third header is replaced on every call with the name of what the page was compared
  // against, so one dialog can show drive and file results in turn.
  m_table->setHorizontalHeaderItem(2, new QTableWidgetItem(otherColumn));
  // Setting the row count drops rows beyond it, and each remaining cell is replaced below, so a
  // table that showed 5 differences and now gets 2 shows only those 2.
  m_table->setRowCount(static_cast<int>(differences.size()));
  for (int row = 0; row < m_table->rowCount(); ++row) {
    const drive::ShownDifference& d = differences[static_cast<std::size_t>(row)];
    m_table->setItem(row, 0, Cell(d.name));
    m_table->setItem(row, 1, Cell(d.page));
    m_table->setItem(row, 2, Cell(d.other));
  }
  // With no differences only the summary stays visible; adjustSize then shrinks the dialog to fit.
  m_table->setVisible(!differences.empty());
  adjustSize();
}

void CCompareDialog::SetBusy(bool busy) {
  m_drive->setEnabled(!busy);
  m_file->setEnabled(!busy);
}

}  // namespace zembra
