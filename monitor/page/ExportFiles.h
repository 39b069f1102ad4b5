#pragma once
// Where the page's exports go: the save dialog opened in the folder of the
// last export, a suffix added when the user gave none, and the file
// replaced whole or not at all; a failure is told in a box.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace zembra {

class ExportFiles {
 public:
  ExportFiles();

  // False when the user cancelled or the file could not be written.
  bool SaveCsv(const QByteArray& csv);
  bool SavePng(const QImage& image);

 private:
  std::optional<QString> AskPath(const QString& caption, const QString& filter, const QString& suffix);

  QString m_folder;
};

}  // namespace zembra
