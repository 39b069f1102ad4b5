/*
 * Runs the user's side of scheme files: the file dialogs, the store, and every message, all
 * through the current prompter. Save asks for a path, loads an existing file into the store first
 * so its other sections survive, and only then takes the page's values, stores them and writes.
 * ReadFile loads into a copy and hands it back only when the file proves to be a scheme. Read adds
 * the open dialog on top of ReadFile. Load runs Read on a further copy and replaces the caller's
 * values only after the user says yes.
 */
#include "params/SchemeFiles.h"

#include <QFile>
#include <QFileInfo>

#include "common/IniStore.h"
#include "drive/SchemeFileReader.h"
#include "drive/SchemeMapping.h"
#include "platform/Prompter.h"

namespace zembra {
namespace {

// Every message uses this error caption, including the information messages about success.
QString Caption() { return QString::fromUtf8(kErrorCaption); }

void Tell(const QString& text, PromptIcon icon) { CurrentPrompter().ShowMessage(text, Caption(), icon); }

// QFile::encodeName gives the path in the local file-system encoding that the store opens with.
std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// With an empty reason, the text is returned unchanged. Otherwise the reason is appended in
// full-width parentheses.
QString WithReason(const QString& text, const std::string& reason) {
  return reason.empty() ? text : QStringLiteral("%1（%2）").arg(text, QString::fromUtf8(reason));
}

// Why an existing file may not be saved over, or nothing; `store` then
// holds it in the program's own form and `fromUtf8` says whether it was
// read as UTF-8.
std::optional<QString> LoadForSaving(const QString& path, CIniStore& store, bool& fromUtf8) {
  // Cleared first, so that a missing file or an early refusal leaves it false.
  fromUtf8 = false;
  // A file that does not exist yet is not an error: the store stays empty, and the save creates
  // the file whole.
  if (!QFileInfo::exists(path)) return std::nullopt;
  const std::optional<drive::SchemeText> text = drive::SchemeFileReader::Load(store);
  if (!text)
    return WithReason(QStringLiteral("%1：无法读取已有的文件“%2”").arg(SchemeFiles::kSaveFailed, path), store.LastError());
  fromUtf8 = text->form == drive::SchemeTextForm::Utf8;
  // A UTF-8 file that was not read exactly is refused, with the reader's own wording for why.
  if (fromUtf8 && !text->exact)
    return QStringLiteral("%1：“%2”%3").arg(SchemeFiles::kSaveFailed, path, FromUtf8(drive::SchemeFileReader::NotSavableAsGbk()));
  return std::nullopt;
}

// Why the loaded file gives no scheme, or empty (and `loaded` holds its
// values).
QString NotAScheme(const QString& path, const drive::SchemeText& text, CIniStore& store, drive::ParameterSet& loaded) {
  // A file that is neither form of text is refused before any mapping is tried.
  if (text.form == drive::SchemeTextForm::Neither)
    return QStringLiteral("“%1”%2，参数未更改").arg(path, FromUtf8(drive::SchemeFileReader::NotText()));
  // The mapping writes into `loaded`. The two refusal results name what is missing, and Loaded
  // falls through to the empty string.
  switch (drive::SchemeMapping::Load(store, loaded)) {
    case drive::SchemeLoadResult::Loaded:
      break;
    case drive::SchemeLoadResult::NoOptionSection:
      return QStringLiteral("“%1”不是参数方案文件：没有“option”段，参数未更改").arg(path);
    case drive::SchemeLoadResult::NoKnownKey:
      return QStringLiteral("“%1”不是参数方案文件：其中没有任何参数，参数未更改").arg(path);
  }
  return {};
}

FileDialogRequest SchemeDialog(const QString& caption, const QString& proposed) {
  FileDialogRequest request;
  request.caption = caption;
  request.proposed = proposed;
  request.filter = SchemeFiles::kFilter;
  request.defaultSuffix = SchemeFiles::kSuffix;
  request.confirmOverwrite = true;
  return request;
}

}  // namespace

SchemeFiles::SaveOutcome SchemeFiles::Save(const QString& proposedName,
                                           const std::function<std::optional<drive::ParameterSet>()>& takeValues,
                                           QString* chosen) {
  const std::optional<QString> path =
      CurrentPrompter().ChooseSaveFile(SchemeDialog(QStringLiteral("保存参数方案"), proposedName));
  // On cancel, `chosen` is left as it was.
  if (!path) return SaveOutcome::Cancelled;
  // `chosen` is set before opening, so the caller learns the path even when the save then fails.
  if (chosen) *chosen = *path;
  CIniStore store(FileSystemPath(*path));
  // An existing file keeps its other sections and keys; a new one comes
  // into being whole with the save, so a save that fails leaves no empty
  // file behind.
  bool fromUtf8 = false;
  // On a refusal, takeValues is never called, so the page does no work for a file that cannot be
  // written.
  if (const std::optional<QString> refusal = LoadForSaving(*path, store, fromUtf8)) {
    Tell(*refusal, PromptIcon::Error);
    return SaveOutcome::CannotOpen;
  }
  const std::optional<drive::ParameterSet> values = takeValues();
  // NotTaken shows no message here, since takeValues has already told the user why.
  if (!values) return SaveOutcome::NotTaken;
  // Stores into the same store that holds the existing file's contents, so keys outside the
  // mapping are kept.
  drive::SchemeMapping::Store(*values, store);
  if (!store.Save()) {
    Tell(WithReason(QStringLiteral("%1：无法写入文件“%2”").arg(kSaveFailed, *path), store.LastError()),
         PromptIcon::Error);
    return SaveOutcome::WriteFailed;
  }
  // A file that was read as UTF-8 has just been rewritten in the other form, so the success
  // message adds the reader's note about it.
  Tell(fromUtf8 ? QStringLiteral("%1；“%2”%3").arg(kSaved, *path, FromUtf8(drive::SchemeFileReader::RewrittenAsGbk()))
               : kSaved,
       PromptIcon::Information);
  return SaveOutcome::Saved;
}

SchemeFiles::LoadOutcome SchemeFiles::Read(const QString& caption, drive::ParameterSet& values, QString* chosen) {
  // The open dialog proposes no file.
  const std::optional<QString> path = CurrentPrompter().ChooseOpenFile(SchemeDialog(caption, QString()));
  if (!path) return LoadOutcome::Cancelled;
  if (chosen) *chosen = *path;
  return ReadFile(*path, values);
}

SchemeFiles::LoadOutcome SchemeFiles::ReadFile(const QString& path, drive::ParameterSet& values) {
  CIniStore store(FileSystemPath(path));
  const std::optional<drive::SchemeText> text = drive::SchemeFileReader::Load(store);
  if (!text) {
    Tell(WithReason(QStringLiteral("方案加载失败：无法读取文件“%1”").arg(path), store.LastError()), PromptIcon::Error);
    return LoadOutcome::CannotRead;
  }
  // Into a copy first: a file that is not a scheme leaves the values as
  // they are.
  drive::ParameterSet loaded = values;
  // `loaded` starts as a copy of the values, so keys missing from the file keep their current
  // values.
  const QString refusal = NotAScheme(path, *text, store, loaded);
  if (!refusal.isEmpty()) {
    Tell(refusal, PromptIcon::Error);
    return LoadOutcome::NotAScheme;
  }
  // The UTF-8 note is shown only after the file has proved to be a scheme.
  if (text->form == drive::SchemeTextForm::Utf8)
    Tell(QStringLiteral("“%1”%2").arg(path, FromUtf8(drive::SchemeFileReader::ReadAsUtf8())), PromptIcon::Information);
  values = loaded;
  return LoadOutcome::Loaded;
}

SchemeFiles::LoadOutcome SchemeFiles::Load(drive::ParameterSet& values, QString* chosen) {
  // Nobody is asked to replace values with nothing.
  drive::ParameterSet loaded = values;
  const LoadOutcome outcome = Read(QStringLiteral("加载参数方案"), loaded, chosen);
  if (outcome != LoadOutcome::Loaded) return outcome;
  // The question is asked only after a successful read. Declined leaves `values` untouched, while
  // `chosen` still holds the path.
  if (!CurrentPrompter().AskYesNo(kReplaceQuestion, Caption())) return LoadOutcome::Declined;
  values = loaded;
  return LoadOutcome::Loaded;
}

}  // namespace zembra
