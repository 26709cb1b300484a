#include "brindle/gui/controls/file_dialog.h"

#include <QFileDialog>
#include <QRegularExpression>

#include "brindle/gui/themes/ui_texts.h"

namespace {

class QtFileDialogRunner : public FileDialogRunner {
 public:
  QStringList Run(QWidget* owner, const FileDialogRequest& request) override {
    QFileDialog dialog(owner);
    ConfigureFileDialog(&dialog, request);
    if (dialog.exec() != QDialog::Accepted) return QStringList();
    QStringList files = dialog.selectedFiles();
    if (request.kind != FileDialogRequest::OPEN_FILES && files.size() > 1)
      files = files.mid(0, 1);
    return files;
  }
};

FileDialogRunner* g_test_runner = nullptr;

}  // namespace

FileDialogRunner* GetFileDialogRunner() {
  static QtFileDialogRunner qt_runner;
  return g_test_runner ? g_test_runner : &qt_runner;
}

void SetFileDialogRunnerForTesting(FileDialogRunner* runner) {
  g_test_runner = runner;
}

void ConfigureFileDialog(QFileDialog* dialog, const FileDialogRequest& request) {
  dialog->setWindowTitle(request.title);
  dialog->setWindowModality(Qt::WindowModal);
  switch (request.kind) {
    case FileDialogRequest::OPEN_FILE:
      dialog->setAcceptMode(QFileDialog::AcceptOpen);
      dialog->setFileMode(request.file_must_exist ? QFileDialog::ExistingFile
                                                  : QFileDialog::AnyFile);
      if (!request.default_name.isEmpty()) dialog->selectFile(request.default_name);
      break;
    case FileDialogRequest::OPEN_FILES:
      dialog->setAcceptMode(QFileDialog::AcceptOpen);
      dialog->setFileMode(QFileDialog::ExistingFiles);
      if (!request.default_name.isEmpty()) dialog->selectFile(request.default_name);
      break;
    case FileDialogRequest::SAVE_FILE:
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      dialog->setFileMode(QFileDialog::AnyFile);
      dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.confirm_overwrite);
      dialog->setDefaultSuffix(request.default_suffix);
      if (!request.default_name.isEmpty()) dialog->selectFile(request.default_name);
      break;
    case FileDialogRequest::CHOOSE_FOLDER:
      dialog->setAcceptMode(QFileDialog::AcceptOpen);
      dialog->setFileMode(QFileDialog::Directory);
      dialog->setOption(QFileDialog::ShowDirsOnly, true);
      if (!request.default_name.isEmpty()) dialog->setDirectory(request.default_name);
      break;
  }
  if (!request.name_filters.isEmpty()) {
    dialog->setNameFilters(request.name_filters);
    dialog->selectNameFilter(request.name_filters.first());
  }
}

QStringList FilterListToNameFilters(const QString& filter) {
  static const QRegularExpression trailing_patterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  const QStringList parts = filter.split(QChar(0));
  QStringList name_filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    const QString patterns = parts[i + 1];
    if (description.isEmpty() || patterns.isEmpty()) break;
    description.remove(trailing_patterns);
    QStringList globs = patterns.split(QChar(';'), Qt::SkipEmptyParts);
    for (QString& glob : globs) glob = glob.trimmed();
    name_filters << QStringLiteral("%1 (%2)").arg(description, globs.join(QChar(' ')));
  }
  return name_filters;
}

FileDialog::FileDialog(QWidget* owner, const QString& filter, bool open,
                       bool multiple)
    : owner_(owner), open_(open), multiple_(multiple), filter_(filter) {}

FileDialog::~FileDialog() {}

FileDialogRequest FileDialog::MakeRequest() const {
  FileDialogRequest request;
  request.name_filters = FilterListToNameFilters(filter_);
  if (open_) {
    request.kind = multiple_ ? FileDialogRequest::OPEN_FILES
                             : FileDialogRequest::OPEN_FILE;
    request.title = UiText(IDS_FILE_DIALOG_OPEN_TITLE);
    // Only files that exist can be opened.
    request.file_must_exist = true;
  } else {
    request.kind = FileDialogRequest::SAVE_FILE;
    request.title = UiText(IDS_FILE_DIALOG_SAVE_TITLE);
    request.default_suffix = default_suffix_;
    request.confirm_overwrite = true;
  }
  request.default_name = default_name_;
  return request;
}

void FileDialog::Show() {
  paths_.clear();
  QStringList chosen = GetFileDialogRunner()->Run(owner_, MakeRequest());
  if (!open_ || !multiple_) chosen = chosen.mid(0, 1);
  paths_ = chosen;
}

QString FileDialog::GetFirstPath() const {
  return paths_.isEmpty() ? QString() : paths_.first();
}

FolderChooser::FolderChooser(QWidget* owner, const QString& title,
                             const QString& text)
    : owner_(owner), title_(title), text_(text) {}

FolderChooser::~FolderChooser() {}

void FolderChooser::Show() {
  path_.clear();
  FileDialogRequest request;
  request.kind = FileDialogRequest::CHOOSE_FOLDER;
  request.title = title_;
  request.default_name = initial_path_;
  const QStringList chosen = GetFileDialogRunner()->Run(owner_, request);
  if (!chosen.isEmpty()) path_ = chosen.first();
}
