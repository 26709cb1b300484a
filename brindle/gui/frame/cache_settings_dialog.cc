/*
 * Asks where the data folder is to be kept and stores the answer in the profile configuration.
 * CacheSettingsView only edits a path as text; CacheSettingsDialog judges it on OK, first its form
 * with CacheFolderFromField, then the disk with MakeWritableFolder, and saves only after both
 * pass. A failure at any of these steps leads to Refuse and leaves the dialog open. SetQuitLoop
 * has to be called before an answer for that answer to end the waiting loop.
 */
#include "brindle/gui/frame/cache_settings_dialog.h"

#include <algorithm>

#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/file_util.h"
#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/ProfileConfig.h"
#include "brindle/data/data_folder.h"
#include "brindle/gui/controls/file_dialog.h"
#include "brindle/gui/themes/dialog_styles.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

const int kMargin = 20;
const int kFieldWidth = 300;
const int kViewHeight = 100;

}  // namespace

CacheSettingsView::CacheSettingsView(QWidget* parent, BrindleThemeProvider* theme)
    : QWidget(parent),
      caption_(new QLabel(UiText(IDS_CACHE_SETTINGS_CAPTION), this)),
      folder_field_(new QLineEdit(this)),
      chooser_button_(MakeAppModalButton(theme, UiText(IDS_CACHE_SETTINGS_CHOOSE), this)) {
  caption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  PlaceCaption();

  // When no such folder is found the field stays empty, and OK then refuses until the user enters
  // a path.
  FilePath app_data;
  if (GetLocalAppDataFolder(&app_data))
    folder_field_->setText(QString::fromStdString(app_data.value()));
  folder_field_->setFocusPolicy(Qt::StrongFocus);
  folder_field_->setObjectName(QStringLiteral("cache.folder"));
  chooser_button_->setObjectName(QStringLiteral("cache.choose"));
  folder_field_->setGeometry(kMargin, kCacheSettingsStyle.field_y, kFieldWidth,
                             kCacheSettingsStyle.field_height);

  chooser_button_->setFocusPolicy(Qt::StrongFocus);
  // A push button in a QDialog is auto-default, so Return could otherwise open the chooser instead
  // of answering the dialog.
  chooser_button_->setAutoDefault(false);
  chooser_button_->setGeometry(QRect(QPoint(kMargin + kFieldWidth, kCacheSettingsStyle.field_y),
                                     chooser_button_->sizeHint()));
  connect(chooser_button_, &QPushButton::clicked, this, [this]() { OnChooseFolder(); });
  setMinimumSize(sizeHint());
}

CacheSettingsView::~CacheSettingsView() {}

void CacheSettingsView::PlaceCaption() {
  // At least as high and wide as its text in the face the dialog gives it.
  caption_->setGeometry(
      kMargin, kMargin, std::max(kCacheSettingsStyle.caption_width, caption_->sizeHint().width()),
      std::max(kCacheSettingsStyle.caption_height, caption_->sizeHint().height()));
}

// A new font changes the caption's preferred size, so it is measured again; the size taken in the
// constructor could cut the text off.
void CacheSettingsView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) PlaceCaption();
}

QString CacheSettingsView::GetPath() const { return folder_field_->text(); }

// The width leaves a margin on both sides of the field and button: with a button 80 wide, 300 + 2
// * 20 + 80 = 420. The button then runs from 320 to 400, with 20 left over.
QSize CacheSettingsView::sizeHint() const {
  return QSize(kFieldWidth + 2 * kMargin + chooser_button_->sizeHint().width(), kViewHeight);
}

void CacheSettingsView::OnChooseFolder() {
  FolderChooser chooser(window(), UiText(IDS_CACHE_SETTINGS_CAPTION), QString());
  // From the folder the field names, when it exists.
  chooser.SetInitialPath(folder_field_->text());
  // The program's own folder (its settings beside the default cache) is no
  // place to choose.
  FilePath settings_file;
  if (ProfileConfig::GetFilePath(&settings_file))
    chooser.SetHiddenFolders({QString::fromStdString(settings_file.DirName().value())});
  chooser.Show();
  // An empty path means nothing was chosen, and the field keeps its text.
  if (!chooser.GetPath().isEmpty()) folder_field_->setText(chooser.GetPath());
}

// |folder| is written only on success. "/home/u" gives the product folder inside /home/u, while
// "cache" and an empty text give false and leave |folder| as it was.
bool CacheFolderFromField(const QString& text, FilePath* folder) {
  const FilePath chosen(text.toStdString());
  if (text.isEmpty() || !chosen.IsAbsolute()) return false;
  *folder = chosen.Append(kProductFolderName);
  return true;
}

// Each step must succeed in turn, and a probe that cannot be removed also counts as failure. The
// false given to Delete means not recursive, as the probe is a single file.
bool MakeWritableFolder(const FilePath& folder) {
  if (!file_util::CreateDirectory(folder) || !file_util::DirectoryExists(folder)) return false;
  FilePath probe;
  if (!file_util::CreateTemporaryFileInDir(folder, &probe)) return false;
  return file_util::Delete(probe, false);
}

CacheSettingsDialog::CacheSettingsDialog(QWidget* owner)
    : AppModalDialog(owner, UiText(IDS_CACHE_SETTINGS_TITLE), QString()) {
  set_options(kOkButton | kCancelButton | kMessageText);
}

CacheSettingsDialog::~CacheSettingsDialog() {}

// The connection to destroyed ends the loop even when the dialog goes away without an answer, so
// the caller is not left waiting.
void CacheSettingsDialog::SetQuitLoop(QEventLoop* loop) {
  quit_loop_ = loop;
  if (loop) connect(this, &QObject::destroyed, loop, &QEventLoop::quit);
}

QWidget* CacheSettingsDialog::CreateContentsView() {
  settings_view_ = new CacheSettingsView(this, theme());
  return settings_view_;
}

// False keeps the dialog open for another try. The folder is made before the configuration is
// saved, so a failed save leaves the new folder on disk but no recorded path.
bool CacheSettingsDialog::Accept() {
  FilePath folder;
  if (!settings_view_ || !CacheFolderFromField(settings_view_->GetPath(), &folder) ||
      !MakeWritableFolder(folder)) {
    Refuse();
    return false;
  }
  ProfileConfig config;
  config.SetProfilePath(UTF8ToWide(folder.value()));
  if (!config.Save()) {
    Refuse();
    return false;
  }
  QuitLoop();
  MarkClosed();
  return true;
}

// Unlike OK, a failed save is only logged and the dialog still closes, so the user can always get
// out of it.
bool CacheSettingsDialog::Cancel() {
  ProfileConfig config;
  config.SetProfilePath(std::wstring());
  if (!config.Save()) LOG(WARNING) << "profile.json could not be written";
  QuitLoop();
  MarkClosed();
  return true;
}

void CacheSettingsDialog::Refuse() {
  // Closes the box of an earlier refusal, so repeated failures never stack up more than one.
  if (refusal_box_) refusal_box_->accept();
  // Over this dialog, outside the queue (which holds this one open).
  AppModalDialog* box = new AppModalDialog(this, UiText(IDS_CACHE_SETTINGS_MESSAGE_TITLE),
                                           UiText(IDS_CACHE_SETTINGS_NOT_WRITABLE));
  if (theme()) box->SetLook(theme());
  refusal_box_ = box;
  box->ShowModalDialog();
}

// The quit is queued, so it runs only after control is back in the event loop, when Accept or
// Cancel has marked the dialog closed and returned. A loop that is already gone reads as null and
// is skipped.
void CacheSettingsDialog::QuitLoop() {
  if (quit_loop_)
    QMetaObject::invokeMethod(quit_loop_.data(), &QEventLoop::quit, Qt::QueuedConnection);
}
