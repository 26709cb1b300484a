#ifndef BRINDLE_GUI_FRAME_ALBUM_MENU_H_
#define BRINDLE_GUI_FRAME_ALBUM_MENU_H_

#include <QDialog>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/page_context.h"
#include "core/runtime/unique_id.h"

class AlbumsModel;
class BitmapButton;
class BrindleThemeProvider;
class QLabel;
class QLineEdit;
class QMenu;

// The context menu of the left panel's album rows: the commands for an own
// album, a friend, or a friend's album. The command ids are fixed.
class AlbumMenu {
 public:
  enum Command {
    kAddPhotos = 261,
    kAddContact = 262,
    kRefuseShare = 264,
    kRename = 265,
    kDelete = 266,
  };
  enum Set { OWN_ALBUM, FRIEND, FRIEND_ALBUM };

  // |context|: the albums, the hub and the pages the commands go to.
  AlbumMenu(const PageContext& context, Set set, const UniqueID& album, int64 user_id);

  Set set() const { return set_; }
  const UniqueID& album() const { return album_; }
  int64 user_id() const { return user_id_; }

  // Fills |menu| with the set's items (each action's data is its command id)
  // and runs the chosen one. "添加该联系人" is left out for a user who cannot
  // be added (already a contact, or the user himself).
  void Populate(QMenu* menu);
  // Carries out |command|. Album commands need a set album (valid id).
  void ExecuteCommand(Command command);

 private:
  // The user "添加该联系人" adds: the menu's user, else the album's owner;
  // 0 for none.
  int64 ContactUser() const;
  void SendAlbumCommand(const char* page_id, const char* command) const;

  PageContext context_;
  Set set_;
  UniqueID album_;
  int64 user_id_;
};

// Whether a rename of |album| from |old_name| to |text| is sent: the album
// is set, the text is not empty and differs from the old name.
bool ShouldRenameAlbum(const UniqueID& album, const QString& old_name, const QString& text);

// The in-window dialog "改变相册名称" (310 x 145): the album's name in a
// field; OK or Return renames, Cancel and close only close. UI thread.
class RenameAlbumView : public QWidget, public ButtonListener, public ConstrainedDialogContents {
 public:
  // |albums|: where the name is read and the rename goes (not owned; may be
  // null: nothing to rename); |theme|: the title's font.
  RenameAlbumView(AlbumsModel* albums, BrindleThemeProvider* theme, const UniqueID& album,
                  QWidget* parent = nullptr);
  ~RenameAlbumView() override;

  QSize sizeHint() const override { return QSize(310, 145); }
  QLineEdit* field() const { return field_; }
  BitmapButton* ok_button() const { return ok_; }
  BitmapButton* cancel_button() const { return cancel_; }
  BitmapButton* close_button() const { return close_; }

  void SetConstrainedHost(ConstrainedView* host) override { host_ = host; }
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Layout();
  void RenameAndClose();
  void Close();

  AlbumsModel* const albums_;
  BrindleThemeProvider* const theme_;
  UniqueID album_;
  QString old_name_;
  QLabel* label_;
  QLineEdit* field_;
  BitmapButton* ok_;
  BitmapButton* cancel_;
  BitmapButton* close_;
  ConstrainedView* host_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(RenameAlbumView);
};

#endif  // BRINDLE_GUI_FRAME_ALBUM_MENU_H_
