/*
 * Runs the open, save and folder dialogs and remembers where the user last chose something.
 * FileDialog::Show and FolderChooser::Show each build a FileDialogRequest, pass it to the runner
 * from GetFileDialogRunner, keep the paths it answers and record their folder. The default runner
 * sets up a QFileDialog through ConfigureFileDialog and blocks in exec() until the user is done.
 * The remembered folders are process-wide globals without a lock; the next request reads them back
 * through StartFolder.
 */
#include "brindle/gui/controls/file_dialog.h"

#include <algorithm>
#include <vector>

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>

#include "brindle/gui/themes/ui_texts.h"

const char kFileDialogPromptName[] = "filedialog.prompt";

namespace {

// A size at which the dialog's columns, buttons and Chinese labels fit.
const QSize kDialogSize(760, 500);
// The side bar of places.
const int kSideBarWidth = 150;

// The folders last chosen in: opening files, and saving or choosing a folder.
QString g_last_open_folder;
QString g_last_save_folder;

bool IsOpenKind(FileDialogRequest::Kind kind) {
  return kind == FileDialogRequest::OPEN_FILE || kind == FileDialogRequest::OPEN_FILES;
}

// Hands out a reference so that reading and writing use the same mapping from kind to slot.
// SAVE_FILE and CHOOSE_FOLDER share a slot, so a choice made in one moves the start of the other.
QString& LastFolderSlot(FileDialogRequest::Kind kind) {
  return IsOpenKind(kind) ? g_last_open_folder : g_last_save_folder;
}

// Remembers where the user's choice lies: the chosen folder itself, or the
// folder of the first chosen file.
void RememberFolder(FileDialogRequest::Kind kind, const QStringList& chosen) {
  // A cancelled dialog answers no paths; leaving early then keeps the folder remembered before.
  if (chosen.isEmpty() || chosen.first().isEmpty()) return;
  const QFileInfo info(chosen.first());
  // Choosing the folder /a/b stores /a/b, and choosing the file /a/b/c.jpg also stores /a/b.
  // Taking absolutePath() for a chosen folder would store its parent instead.
  LastFolderSlot(kind) =
      kind == FileDialogRequest::CHOOSE_FOLDER ? info.absoluteFilePath() : info.absolutePath();
}

// Puts `label` on a row of its own above everything the dialog's grid holds.
void AddPromptRow(QFileDialog* dialog, QLabel* label) {
  QGridLayout* grid = qobject_cast<QGridLayout*>(dialog->layout());
  if (!grid) {
    // Not the widget dialog: the prompt can only go into the title.
    delete label;
    return;
  }
  struct Placed {
    QLayoutItem* item;
    int row, column, row_span, column_span;
  };
  // QGridLayout has no way to insert a row, so the items are taken out with their cells noted and
  // put back one row lower, which frees row 0.
  std::vector<Placed> items;
  while (grid->count() > 0) {
    Placed placed;
    // The position must be read before takeAt(0), which removes the item and moves the next one to
    // index 0.
    grid->getItemPosition(0, &placed.row, &placed.column, &placed.row_span, &placed.column_span);
    placed.item = grid->takeAt(0);
    items.push_back(placed);
  }
  // The grid keeps its column count after its items are taken out, so the prompt can still span
  // the full width. The minimum of 1 keeps the span valid.
  const int columns = std::max(grid->columnCount(), 1);
  for (const Placed& placed : items) {
    grid->addItem(placed.item, placed.row + 1, placed.column, placed.row_span, placed.column_span);
  }
  grid->addWidget(label, 0, 0, 1, columns);
}

// The file list's details (size, type, date) wide enough for their usual
// texts in the dialog's font, the name taking the rest, and the side bar of
// places no wider than it needs.
void SizeDetailColumns(QFileDialog* dialog) {
  // The children are found by the object names that Qt's widget dialog gives them, which are not
  // part of its public interface. When a name is not found, that part of the sizing is skipped.
  QTreeView* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!details) return;
  QHeaderView* header = details->header();
  const QFontMetrics metrics(details->font());
  const int padding = 4 * metrics.averageCharWidth();
  // A stretching last section would compete with column 0 for the spare width.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  // The dates in the form the list writes them (the system's short one).
  const QString date = QLocale::system().toString(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)),
                                                  QLocale::ShortFormat);
  const QString date_sample = UiText(IDS_FILE_DIALOG_DATE_SAMPLE);
  // Indexed by column - 1, so the order must stay size, type, date. The wider of a real date and
  // the sample text stands for the date column.
  const QString samples[] = {
      UiText(IDS_FILE_DIALOG_SIZE_SAMPLE), UiText(IDS_FILE_DIALOG_TYPE_SAMPLE),
      metrics.horizontalAdvance(date) > metrics.horizontalAdvance(date_sample) ? date
                                                                               : date_sample};
  // Column 0 is left out because it stretches, and the check against count() keeps the loop to
  // sections that exist.
  for (int column = 1; column <= 3 && column < header->count(); ++column) {
    header->setSectionResizeMode(column, QHeaderView::Interactive);
    const int title = header->fontMetrics().horizontalAdvance(
        details->model() ? details->model()->headerData(column, Qt::Horizontal).toString()
                         : QString());
    // The wider of sample and heading decides, so neither is cut. With a sample of 60 px, a
    // heading of 40 px and an average character of 7 px, the column gets 60 + 28 = 88 px.
    header->resizeSection(
        column, std::max(metrics.horizontalAdvance(samples[column - 1]), title) + padding);
  }
  if (QSplitter* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"))) {
    const QList<int> sizes = splitter->sizes();
    if (sizes.size() == 2) {
      const int side = kSideBarWidth;
      // The total is kept: sizes of 200 and 560 become 150 and 610. The lower bound matters while
      // the splitter has no real sizes yet: 0 and 0 would give the list -150, and it gets 150
      // instead.
      splitter->setSizes({side, std::max(sizes[0] + sizes[1] - side, side)});
    }
  }
}

// Qt's catalogue has no word for a folder's type: the program's own.
class FolderTypeProvider : public QFileIconProvider {
 public:
  // The dialog's file model asks its icon provider for the text of the type column, which is why
  // the word for a folder is supplied here.
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return UiText(IDS_FILE_DIALOG_FOLDER_TYPE);
    return QFileIconProvider::type(info);
  }
};

// Leaves the hidden folders out of the dialog's list.
class HiddenFoldersFilter : public QSortFilterProxyModel {
 public:
  // The paths are made absolute and cleaned here, and filterAcceptsRow cleans its own side too,
  // because the two are compared as plain strings: "/a/b/" and "/a/./b" both become "/a/b".
  HiddenFoldersFilter(const QStringList& hidden, QObject* parent) : QSortFilterProxyModel(parent) {
    for (const QString& folder : hidden)
      if (!folder.isEmpty())
        hidden_.push_back(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
  }

 protected:
  // Judges a row by its own full path, not by its parents'. With a source other than a
  // QFileSystemModel there is no path to compare, so the row stays.
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const QFileSystemModel* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files) return true;
    const QString path = QDir::cleanPath(files->filePath(files->index(row, 0, parent)));
    return std::find(hidden_.begin(), hidden_.end(), path) == hidden_.end();
  }

 private:
  std::vector<QString> hidden_;
};

class QtFileDialogRunner : public FileDialogRunner {
 public:
  QStringList Run(QWidget* owner, const FileDialogRequest& request) override {
    QFileDialog dialog(owner);
    ConfigureFileDialog(&dialog, request);
    if (dialog.exec() != QDialog::Accepted) return QStringList();
    QStringList files = dialog.selectedFiles();
    // Kinds that take a single choice answer at most one path, whatever the dialog has selected.
    if (request.kind != FileDialogRequest::OPEN_FILES && files.size() > 1) files = files.mid(0, 1);
    return files;
  }
};

// Looked up afresh on each GetFileDialogRunner call, so a change takes effect at the next Show().
// A runner set here must stay alive until it is replaced or reset to null.
FileDialogRunner* g_test_runner = nullptr;

}  // namespace

FileDialogRunner* GetFileDialogRunner() {
  static QtFileDialogRunner qt_runner;
  return g_test_runner ? g_test_runner : &qt_runner;
}

void SetFileDialogRunnerForTesting(FileDialogRunner* runner) { g_test_runner = runner; }

// The fallback folders are appended to the candidates so that they pass through the same existence
// checks.
QString StartFolder(const QStringList& candidates) {
  QStringList folders = candidates;
  folders << QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) << QDir::homePath();
  for (const QString& candidate : folders) {
    if (candidate.isEmpty()) continue;
    const QFileInfo info(candidate);
    if (info.isDir()) return info.absoluteFilePath();
    // isFile() holds only for a file that exists, so the path of a deleted file does not lead to
    // its folder; the search goes on with the next candidate.
    if (info.isFile() && info.absoluteDir().exists()) return info.absolutePath();
  }
  return QDir::homePath();
}

QString LastUsedFolder(FileDialogRequest::Kind kind) { return LastFolderSlot(kind); }

void ResetLastUsedFoldersForTesting() {
  g_last_open_folder.clear();
  g_last_save_folder.clear();
}

// The order matters. The native dialog is switched off before other properties are set, because
// the later steps look for the child widgets and the grid layout that only Qt's widget dialog has.
void ConfigureFileDialog(QFileDialog* dialog, const FileDialogRequest& request) {
  // Qt's own dialog, whose texts follow the program's language (the native
  // one of a desktop may not) and which can carry the prompt.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setWindowTitle(request.title);
  dialog->setWindowModality(Qt::WindowModal);
  // The dialog does not take ownership of its icon provider, so the provider is static and
  // outlives the dialogs that point to it.
  static FolderTypeProvider folder_types;
  dialog->setIconProvider(&folder_types);
  // The filter is a child of the dialog and is deleted with it.
  if (!request.hidden_folders.isEmpty())
    dialog->setProxyModel(new HiddenFoldersFilter(request.hidden_folders, dialog));
  if (!request.directory.isEmpty()) dialog->setDirectory(request.directory);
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
      // The request says when to ask and the option says when not to, hence the negation.
      dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.confirm_overwrite);
      dialog->setDefaultSuffix(request.default_suffix);
      if (!request.default_name.isEmpty()) dialog->selectFile(request.default_name);
      break;
    case FileDialogRequest::CHOOSE_FOLDER:
      dialog->setAcceptMode(QFileDialog::AcceptOpen);
      dialog->setFileMode(QFileDialog::Directory);
      // Qt honours this option only in the Directory file mode, which is set just above.
      dialog->setOption(QFileDialog::ShowDirsOnly, true);
      // For this kind default_name is a folder's path, not a file name. The dialog opens inside
      // it, which overrides the directory set before the switch.
      if (!request.default_name.isEmpty()) dialog->setDirectory(request.default_name);
      break;
  }
  if (!request.name_filters.isEmpty()) {
    // The descriptions only: a list of twenty patterns cuts the box.
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    dialog->setNameFilters(request.name_filters);
    dialog->selectNameFilter(request.name_filters.first());
    // The patterns stay readable in the box's tooltip.
    if (QComboBox* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
      types->setToolTip(request.name_filters.join(QChar('\n')));
  }
  if (!request.prompt.isEmpty()) {
    QLabel* prompt = new QLabel(dialog);
    prompt->setObjectName(QString::fromLatin1(kFileDialogPromptName));
    // Plain text keeps a prompt that happens to contain markup from being rendered as rich text.
    prompt->setTextFormat(Qt::PlainText);
    prompt->setWordWrap(true);
    prompt->setText(request.prompt);
    AddPromptRow(dialog, prompt);
  }
  // Must follow setProxyModel, which changes the view's model: the column headings are measured
  // from the model in place.
  SizeDetailColumns(dialog);
  // Only ever grows the dialog: 640 x 600 becomes 760 x 600.
  dialog->resize(dialog->size().expandedTo(kDialogSize));
}

// "JPEG (*.jpg)\0*.jpg;*.jpeg\0\0" splits into the description, the patterns and two empty
// strings. The first pair gives "JPEG (*.jpg *.jpeg)" and the empty second pair ends the loop. The
// string must be built with its full length, since a conversion that stops at the first NUL would
// leave one part and so no filters.
QStringList FilterListToNameFilters(const QString& filter) {
  // Drops a pattern list already at the end of the description, which would otherwise appear
  // twice. Parentheses earlier in the text stay.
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
    // The two-argument arg() fills both places at once, so a "%2" inside a description is not
    // replaced.
    name_filters << QStringLiteral("%1 (%2)").arg(description, globs.join(QChar(' ')));
  }
  return name_filters;
}

FileDialog::FileDialog(QWidget* owner, const QString& filter, bool open, bool multiple)
    : owner_(owner), open_(open), multiple_(multiple), filter_(filter) {}

FileDialog::~FileDialog() {}

FileDialogRequest FileDialog::MakeRequest() const {
  FileDialogRequest request;
  request.name_filters = FilterListToNameFilters(filter_);
  if (open_) {
    request.kind = multiple_ ? FileDialogRequest::OPEN_FILES : FileDialogRequest::OPEN_FILE;
    request.title = UiText(IDS_FILE_DIALOG_OPEN_TITLE);
    // Only files that exist can be opened.
    request.file_must_exist = true;
  } else {
    request.kind = FileDialogRequest::SAVE_FILE;
    request.title = UiText(IDS_FILE_DIALOG_SAVE_TITLE);
    request.default_suffix = default_suffix_;
    request.confirm_overwrite = true;
  }
  // A name alone would be taken in the program's working folder.
  request.default_name = QFileInfo(default_name_).fileName();
  // Needs request.kind, set above, to pick the slot. A slot that is still empty is skipped by
  // StartFolder.
  request.directory = StartFolder({LastUsedFolder(request.kind)});
  return request;
}

void FileDialog::Show() {
  // Cleared first, so the paths of an earlier run are not still there while the dialog is open.
  paths_.clear();
  const FileDialogRequest request = MakeRequest();
  QStringList chosen = GetFileDialogRunner()->Run(owner_, request);
  // The runner can be replaced, so the limit to one path is applied here too and does not rest on
  // the Qt runner's own cut.
  if (!open_ || !multiple_) chosen = chosen.mid(0, 1);
  paths_ = chosen;
  RememberFolder(request.kind, paths_);
}

QString FileDialog::GetFirstPath() const { return paths_.isEmpty() ? QString() : paths_.first(); }

FolderChooser::FolderChooser(QWidget* owner, const QString& title, const QString& text)
    : owner_(owner), title_(title), text_(text) {}

FolderChooser::~FolderChooser() {}

void FolderChooser::Show() {
  path_.clear();
  FileDialogRequest request;
  request.kind = FileDialogRequest::CHOOSE_FOLDER;
  request.title = UiText(IDS_FOLDER_DIALOG_TITLE);
  request.prompt = title_;
  // The caller's folder is tried first, then the last choice, which may come from a save dialog
  // because the two share a slot.
  request.directory =
      StartFolder({initial_path_, LastUsedFolder(FileDialogRequest::CHOOSE_FOLDER)});
  // ConfigureFileDialog opens default_name for this kind, so it is given the same folder as
  // directory.
  request.default_name = request.directory;
  request.hidden_folders = hidden_folders_;
  const QStringList chosen = GetFileDialogRunner()->Run(owner_, request);
  if (!chosen.isEmpty()) path_ = chosen.first();
  if (!path_.isEmpty()) RememberFolder(request.kind, QStringList(path_));
}
