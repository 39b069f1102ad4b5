/*
 * Writes a report's PDF and JSON files through QSaveFile. Write renders the PDF in memory and puts
 * each file's bytes into its temporary file with Save. It commits the two with Commit only after
 * both writes have succeeded. CheckWritable tests both paths ahead of time and changes nothing on
 * disk.
 */
#include "report/ReportFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "report/ReportJson.h"
#include "report/ReportPdf.h"

namespace zembra::report {
namespace {

std::optional<QString> Save(QSaveFile& file, const QByteArray& bytes) {
  if (!file.open(QIODevice::WriteOnly))
    return QStringLiteral("无法写入文件“%1”（%2）").arg(file.fileName(), file.errorString());
  // A short write counts as a failure; the error text is taken before the write is cancelled and
  // the temporary file dropped.
  if (file.write(bytes) != bytes.size()) {
    const QString why = file.errorString();
    file.cancelWriting();
    return QStringLiteral("无法写入文件“%1”（%2）").arg(file.fileName(), why);
  }
  return std::nullopt;
}

std::optional<QString> Commit(QSaveFile& file) {
  if (file.commit()) return std::nullopt;
  return QStringLiteral("无法写入文件“%1”（%2）").arg(file.fileName(), file.errorString());
}

}  // namespace

QString ReportFiles::JsonPathFor(const QString& pdfPath) {
  // "r1.PDF" becomes "r1.json"; "r1.txt" becomes "r1.txt.json".
  if (pdfPath.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) return pdfPath.chopped(4) + QStringLiteral(".json");
  return pdfPath + QStringLiteral(".json");
}

std::optional<QString> ReportFiles::CheckWritable(const QString& pdfPath) {
  // The PDF path is checked first, then the JSON path, and the first failure is returned. A path
  // that does not exist yet passes the file check, and only its folder must exist and be writable.
  for (const QString& path : {pdfPath, JsonPathFor(pdfPath)}) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return QStringLiteral("“%1”不是普通文件").arg(path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir()) return QStringLiteral("文件夹“%1”不存在").arg(info.absolutePath());
    if (!folder.isWritable()) return QStringLiteral("文件夹“%1”不可写").arg(info.absolutePath());
  }
  return std::nullopt;
}

std::optional<QString> ReportFiles::Write(const ReportContent& content, const QString& pdfPath) {
  QString error;
  // A failed render returns before either file is opened, so nothing on disk changes.
  const std::optional<QByteArray> pdf = ReportPdf::Render(content, &error);
  if (!pdf) return error;
  QSaveFile pdfFile(pdfPath);
  QSaveFile jsonFile(JsonPathFor(pdfPath));
  // On an early return, both QSaveFile objects are destroyed uncommitted, which discards their
  // temporary files.
  if (std::optional<QString> why = Save(pdfFile, *pdf)) return why;
  if (std::optional<QString> why = Save(jsonFile, ReportJson::Bytes(content))) return why;
  // Both are whole on disk under temporary names before either is renamed.
  if (std::optional<QString> why = Commit(pdfFile)) return why;
  return Commit(jsonFile);
}

}  // namespace zembra::report
