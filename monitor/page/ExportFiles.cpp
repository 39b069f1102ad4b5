/*
 * Asks for a save path starting in the folder of the last chosen path, the home folder at first,
 * adds the suffix when none was typed, and writes through AtomicFile. A write error is shown in a
 * box and the save returns false.
 */
#include "monitor/page/ExportFiles.h"

#include <QDir>
#include <QFileInfo>

#include "monitor/core/AtomicFile.h"
#include "platform/Prompter.h"

namespace zembra {
namespace {

// True when there was no error; otherwise the message is shown first.
bool Told(const std::optional<QString>& error) {
  if (error) CurrentPrompter().ShowMessage(*error, QString::fromUtf8(kErrorCaption), PromptIcon::Error);
  return !error;
}

}  // namespace

ExportFiles::ExportFiles() : m_folder(QDir::homePath()) {}

std::optional<QString> ExportFiles::AskPath(const QString& caption, const QString& filter, const QString& suffix) {
  std::optional<QString> path = CurrentPrompter().SaveFileName(caption, m_folder, filter);
  // Cancelling or an empty path writes nothing and keeps the folder.
  if (!path || path->isEmpty()) return std::nullopt;
  // "trace" becomes "trace.csv"; "trace.txt" is kept, since it has a suffix.
  if (QFileInfo(*path).suffix().isEmpty()) *path += QLatin1Char('.') + suffix;
  // Remembered before writing, so even a failed write moves the next dialog here.
  m_folder = QFileInfo(*path).absolutePath();
  return path;
}

bool ExportFiles::SaveCsv(const QByteArray& csv) {
  const std::optional<QString> path =
      AskPath(QStringLiteral("导出数据"), QStringLiteral("CSV 文件 (*.csv)"), QStringLiteral("csv"));
  return path && Told(AtomicFile::Write(*path, csv));
}

bool ExportFiles::SavePng(const QImage& image) {
  const std::optional<QString> path =
      AskPath(QStringLiteral("导出图像"), QStringLiteral("PNG 图像 (*.png)"), QStringLiteral("png"));
  return path && Told(AtomicFile::WritePng(*path, image));
}

}  // namespace zembra
