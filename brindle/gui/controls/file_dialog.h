#ifndef BRINDLE_GUI_CONTROLS_FILE_DIALOG_H_
#define BRINDLE_GUI_CONTROLS_FILE_DIALOG_H_

#include <QString>
#include <QStringList>

#include "base/basictypes.h"

class QFileDialog;
class QWidget;

// What a file dialog is asked for.
struct FileDialogRequest {
  enum Kind { OPEN_FILE, OPEN_FILES, SAVE_FILE, CHOOSE_FOLDER };

  Kind kind = OPEN_FILE;
  QString title;
  // Qt name filters, e.g. "图片 (*.jpg *.png)".
  QStringList name_filters;
  // Save: the name shown at first. Folder: the folder selected at first.
  QString default_name;
  // Save: appended when the chosen name has no suffix (without the dot).
  QString default_suffix;
  // Open: only existing files can be chosen.
  bool file_must_exist = false;
  // Save: ask before replacing an existing file.
  bool confirm_overwrite = false;
  // The folder the dialog starts in (StartFolder's answer for the kind).
  QString directory;
  // What the user is asked, shown above the file list; empty for none.
  QString prompt;
  // Folders the list leaves out (absolute paths): the program's own.
  QStringList hidden_folders;
};

// Runs file dialogs; tests replace it. Answers the chosen paths in the order
// the dialog gives them, none on cancel.
class FileDialogRunner {
 public:
  virtual ~FileDialogRunner() {}
  virtual QStringList Run(QWidget* owner, const FileDialogRequest& request) = 0;
};

// The runner in use: Qt's file dialog unless a test set its own.
FileDialogRunner* GetFileDialogRunner();
// Replaces the runner (not owned); null restores Qt's.
void SetFileDialogRunnerForTesting(FileDialogRunner* runner);

// Sets a QFileDialog up for `request` (what the Qt runner shows): Qt's own
// dialog (its texts come from Qt's translations, a folder's type from the
// program's), starting in the request's folder, the prompt on a line of
// its own above the file list, the filters by their descriptions only (the
// pattern lists would cut them), and the hidden folders left out.
void ConfigureFileDialog(QFileDialog* dialog, const FileDialogRequest& request);
// The object name of the prompt's label in a configured dialog.
extern const char kFileDialogPromptName[];

// Where a dialog starts: the first of `candidates` that is an existing
// folder, else the user's picture folder, else the home folder. Empty
// candidates are skipped; a file's path stands for its folder.
QString StartFolder(const QStringList& candidates);

// The folder the user last chose files or a folder in, by what the dialog
// was for (opening files, or saving and choosing folders); empty before
// the first choice of that kind in this run.
QString LastUsedFolder(FileDialogRequest::Kind kind);
// Forgets the folders last used (tests).
void ResetLastUsedFoldersForTesting();

// Turns a filter list of NUL-terminated description and pattern pairs
// ("JPEG\0*.jpg;*.jpeg\0\0") into Qt name filters ("JPEG (*.jpg *.jpeg)").
QStringList FilterListToNameFilters(const QString& filter);

// The open and save file dialog of the import, export and avatar flows.
// Modal on the UI thread.
class FileDialog {
 public:
  // `filter`: NUL-terminated description and pattern pairs. `open`: an open
  // dialog, else a save dialog. `multiple`: several files (open only).
  FileDialog(QWidget* owner, const QString& filter, bool open, bool multiple);
  ~FileDialog();

  // The name shown at first in a save dialog.
  void set_default_name(const QString& name) { default_name_ = name; }
  const QString& default_name() const { return default_name_; }
  // Appended to a saved name without a suffix.
  void set_default_suffix(const QString& suffix) { default_suffix_ = suffix; }

  // Runs the dialog, in the folder last used for the same kind or else the
  // user's picture folder; afterwards the paths are the chosen files, none
  // on cancel.
  void Show();

  // The first chosen path, or an empty string.
  QString GetFirstPath() const;
  void GetPaths(QStringList* paths) const { *paths = paths_; }
  const QStringList& paths() const { return paths_; }

  // The request Show() makes.
  FileDialogRequest MakeRequest() const;

 private:
  QWidget* owner_;
  bool open_;
  bool multiple_;
  QString filter_;
  QString default_name_;
  QString default_suffix_;
  QStringList paths_;

  DISALLOW_COPY_AND_ASSIGN(FileDialog);
};

// The folder browser: folders of the file system only.
class FolderChooser {
 public:
  // `title` is the prompt, shown in the dialog above its folder list; `text`
  // is kept but not shown.
  FolderChooser(QWidget* owner, const QString& title, const QString& text);
  ~FolderChooser();

  // The folder to start in when it exists; else the folder last chosen,
  // else the user's picture folder.
  void SetInitialPath(const QString& path) { initial_path_ = path; }
  // Folders the chooser does not list.
  void SetHiddenFolders(const QStringList& folders) { hidden_folders_ = folders; }
  // Runs the dialog; the path is empty when the user cancelled.
  void Show();
  const QString& GetPath() const { return path_; }

 private:
  QWidget* owner_;
  QString title_;
  QString text_;
  QString path_;
  QString initial_path_;
  QStringList hidden_folders_;

  DISALLOW_COPY_AND_ASSIGN(FolderChooser);
};

#endif  // BRINDLE_GUI_CONTROLS_FILE_DIALOG_H_
