#ifndef BRINDLE_GUI_FRAME_CACHE_SETTINGS_DIALOG_H_
#define BRINDLE_GUI_FRAME_CACHE_SETTINGS_DIALOG_H_

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "brindle/gui/controls/app_modal_dialog.h"

class BrindleThemeProvider;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;

// The body of the cache folder dialog: a caption, the folder field (the
// local application-data folder at first) and a button that opens the folder
// chooser, the dialogs' own with |theme| (may be null).
class CacheSettingsView : public QWidget {
 public:
  explicit CacheSettingsView(QWidget* parent = nullptr, BrindleThemeProvider* theme = nullptr);
  ~CacheSettingsView() override;

  // The folder field's text.
  QString GetPath() const;

  QSize sizeHint() const override;

  QLabel* caption() const { return caption_; }
  QLineEdit* folder_field() const { return folder_field_; }
  QPushButton* chooser_button() const { return chooser_button_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Runs the folder chooser; a chosen folder replaces the field's text.
  void OnChooseFolder();
  // The caption at its place, as large as its text needs.
  void PlaceCaption();

  QLabel* caption_;
  QLineEdit* folder_field_;
  QPushButton* chooser_button_;

  DISALLOW_COPY_AND_ASSIGN(CacheSettingsView);
};

// The data folder for the folder field's |text|: |text| joined with the
// product folder name. False for an empty or relative |text| (a folder
// relative to whatever the current directory is would be a surprise).
bool CacheFolderFromField(const QString& text, FilePath* folder);

// Whether |folder| can hold the data: made with its parents when missing,
// and a probe file can be made and removed in it (making the folder alone
// succeeds for a read-only folder that exists). Leaves the folder in place.
bool MakeWritableFolder(const FilePath& folder);

// The first-run dialog in which the user chooses where the local cache (the
// data folder) is kept. OK records the chosen folder plus the product folder
// name as "profile_path" in "profile.json" when that folder can be written,
// else shows why and stays open; Cancel (also Esc and the close control)
// records an empty path, which keeps the default folder. Either answer ends
// the first-run loop. The refusal is a dialog of its own over this one, in
// its look.
class CacheSettingsDialog : public AppModalDialog {
  Q_OBJECT

 public:
  explicit CacheSettingsDialog(QWidget* owner);
  ~CacheSettingsDialog() override;

  // The loop the answer (or the dialog's destruction) ends.
  void SetQuitLoop(QEventLoop* loop);

  // AppModalDialog.
  QWidget* CreateContentsView() override;
  bool Accept() override;
  bool Cancel() override;

  CacheSettingsView* settings_view() const { return settings_view_; }
  // The refusal message box while it is open.
  AppModalDialog* refusal_box() const { return refusal_box_; }

 private:
  void Refuse();
  void QuitLoop();

  CacheSettingsView* settings_view_ = nullptr;
  QPointer<QEventLoop> quit_loop_;
  QPointer<AppModalDialog> refusal_box_;

  DISALLOW_COPY_AND_ASSIGN(CacheSettingsDialog);
};

#endif  // BRINDLE_GUI_FRAME_CACHE_SETTINGS_DIALOG_H_
