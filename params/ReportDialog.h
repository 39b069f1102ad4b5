#pragma once
// "生成报告…": which scheme, if any, the report shows beside the page's
// values. The page proposes the scheme last loaded or saved on it; the user
// may pick another file or none. Lays out and asks; the page gathers and
// writes the report once "生成…" is pressed.
#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zembra {

class CReportDialog : public QDialog {
  Q_OBJECT

 public:
  enum ControlId : int {
    IDC_REPORT_NO_REFERENCE = 1401,
    IDC_REPORT_LAST_SCHEME = 1402,
    IDC_REPORT_OTHER_SCHEME = 1403,
    IDC_REPORT_SCHEME_PATH = 1404,
    IDC_REPORT_CHOOSE_SCHEME = 1405,
    IDC_REPORT_CREATE = 1406,
  };

  // `lastScheme`: the file last loaded or saved on the page, empty when none.
  CReportDialog(QWidget* parent, const QString& lastScheme);

  // The scheme chosen to stand beside the values; nothing for none.
  std::optional<QString> Reference() const;

 private:
  void ChooseScheme();
  void Refresh();

  QString m_lastScheme;
  QRadioButton* m_none = nullptr;
  QRadioButton* m_last = nullptr;
  QRadioButton* m_other = nullptr;
  QLineEdit* m_path = nullptr;
  QPushButton* m_choose = nullptr;
  QPushButton* m_create = nullptr;
};

}  // namespace zembra
