/*
 * Fills a context menu for an album or friend row, carries out the chosen command, and provides
 * the rename dialog that one of those commands opens. Populate copies the AlbumMenu into each
 * action it adds, and a click reaches ExecuteCommand on that copy, which sends a page command,
 * asks the hub to add a contact or shows a RenameAlbumView. Both classes hold the album's id, not
 * a record, and look the record up in AlbumsModel when they need it. In the dialog OK and Return
 * meet in RenameAndClose, and closing goes through the host set by SetConstrainedHost.
 */
#include "brindle/gui/frame/album_menu.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include "brindle/data/albums.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/dialog_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

// Sets two palette roles because a QLabel draws its text with WindowText and a QLineEdit with
// Text; the rename dialog uses this for both.
void SetTextColor(QWidget* widget, QRgb color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
  palette.setColor(QPalette::Text, QColor::fromRgba(color));
  widget->setPalette(palette);
}

}  // namespace

AlbumMenu::AlbumMenu(const PageContext& context, Set set, const UniqueID& album, int64 user_id)
    : context_(context), set_(set), album_(album), user_id_(user_id) {}

void AlbumMenu::SendAlbumCommand(const char* page_id, const char* command) const {
  // The parameters live on the stack, so the pointer handed to SendCommand is good only until this
  // method returns.
  NavigationParams params(command);
  params.SetUniqueID(kAlbumParamKey, album_);
  context_.navigator()->SendCommand(page_id, &params);
}

void AlbumMenu::Populate(QMenu* menu) {
  const struct {
    Command command;
    UiTextId text;
  } own[] = {{kAddPhotos, IDS_ALBUM_MENU_ADD_PHOTOS},
             {kRename, IDS_ALBUM_MENU_RENAME},
             {kDelete, IDS_ALBUM_MENU_DELETE}},
    friend_items[] = {{kAddContact, IDS_ALBUM_MENU_ADD_CONTACT}},
    friend_album[] = {{kAddContact, IDS_ALBUM_MENU_ADD_CONTACT},
                      {kRefuseShare, IDS_ALBUM_MENU_REFUSE_SHARE}};
  // Asked once, while the menu is filled. For a FRIEND menu a refusal here leaves no items at all,
  // and for FRIEND_ALBUM only the refuse-share item.
  const bool offer_contact = context_.hub()->CanAddContact(ContactUser());
  auto add = [&](const auto& items) {
    for (const auto& item : items) {
      if (item.command == kAddContact && !offer_contact) continue;
      QAction* action = menu->addAction(UiText(item.text));
      action->setData(static_cast<int>(item.command));
      const Command command = item.command;
      // A copy: the menu may outlive this object's owner's row.
      AlbumMenu copy = *this;
      QObject::connect(action, &QAction::triggered,
                       [copy, command]() mutable { copy.ExecuteCommand(command); });
    }
  };
  if (set_ == OWN_ALBUM)
    add(own);
  else if (set_ == FRIEND)
    add(friend_items);
  else
    add(friend_album);
}

void AlbumMenu::ExecuteCommand(Command command) {
  const bool album_set = album_.IsValid();
  switch (command) {
    case kAddPhotos:
      if (album_set) SendAlbumCommand(kMyAlbumsPageId, "add_photo");
      break;
    // The user is worked out again at the click, so an album that has left the model since the
    // menu was filled gives 0 and nothing is added.
    case kAddContact: {
      const int64 user = ContactUser();
      if (user) context_.hub()->AddContactToPage(user);
      break;
    }
    case kRefuseShare:
      if (album_set) SendAlbumCommand(kShareAlbumsPageId, "refuse_share");
      break;
    case kRename:
      if (album_set)
        context_.hub()->ShowDialog(
            new RenameAlbumView(context_.data().albums(), context_.theme(), album_));
      break;
    case kDelete:
      if (album_set) SendAlbumCommand(kMyAlbumsPageId, "delete");
      break;
  }
}

// The menu's own user wins without a lookup: with user_id_ 7 the result is 7 whoever owns the
// album. With user_id_ 0 and an album owned by 42 it is 42. No valid album, no model or no record
// gives 0.
int64 AlbumMenu::ContactUser() const {
  if (user_id_) return user_id_;
  if (!album_.IsValid()) return 0;
  AlbumsModel* albums = context_.data().albums();
  const AlbumRecord* record = albums ? albums->FindAlbum(album_) : nullptr;
  return record ? record->ownerId : 0;
}

// The comparison is exact and case-sensitive: from "Trip", "trip" is sent as a rename and "Trip"
// is not.
bool ShouldRenameAlbum(const UniqueID& album, const QString& old_name, const QString& text) {
  return album.IsValid() && !text.isEmpty() && text != old_name;
}

RenameAlbumView::RenameAlbumView(AlbumsModel* albums, BrindleThemeProvider* theme,
                                 const UniqueID& album, QWidget* parent)
    : QWidget(parent),
      albums_(albums),
      theme_(theme),
      album_(album),
      label_(new QLabel(UiText(IDS_RENAME_ALBUM_LABEL), this)),
      field_(new QLineEdit(this)),
      ok_(new BitmapButton(*theme, this, kDialogButton, this)),
      cancel_(new BitmapButton(*theme, this, kDialogButton, this)),
      close_(new BitmapButton(*theme, this, kDialogCloseButton, this)) {
  // Keeps Qt from guessing the format and reading markup in the label's text.
  label_->setTextFormat(Qt::PlainText);
  SetTextColor(label_, kRenameAlbumTextColor);
  SetTextColor(field_, kRenameAlbumTextColor);
  // Without a record old_name_ and the field both stay empty, so any typed text then counts as a
  // new name.
  const AlbumRecord* record = album_.IsValid() && albums_ ? albums_->FindAlbum(album_) : nullptr;
  if (record) {
    old_name_ = QString::fromStdWString(record->name);
    field_->setText(old_name_);
  }
  ok_->SetText(UiText(IDS_RENAME_ALBUM_OK));
  cancel_->SetText(UiText(IDS_RENAME_ALBUM_CANCEL));
  for (BitmapButton* button : {ok_, cancel_}) button->SetTextColor(kRenameAlbumButtonTextColor);
  // A hidden widget gets its resize event only when it is shown, so Layout is called directly to
  // place the children now.
  resize(sizeHint());
  Layout();
}

RenameAlbumView::~RenameAlbumView() {}

void RenameAlbumView::Layout() {
  const QSize label = label_->sizeHint();
  label_->setGeometry(kRenameAlbumStyle.label_x, kRenameAlbumStyle.label_y, label.width(),
                      label.height());
  // The x position is counted from the label's width and leaves out label_x, so field_gap must be
  // at least label_x for the field to clear the label. A longer label text pushes the field to the
  // right.
  field_->setGeometry(label.width() + kRenameAlbumStyle.field_gap, kRenameAlbumStyle.field_y,
                      kRenameAlbumStyle.field_width, field_->sizeHint().height());
  ok_->setGeometry(kRenameAlbumStyle.ok);
  cancel_->setGeometry(kRenameAlbumStyle.cancel);
  close_->setGeometry(kRenameAlbumStyle.close);
}

void RenameAlbumView::ButtonPressed(QAbstractButton* sender) {
  if (sender == ok_)
    RenameAndClose();
  else if (sender == cancel_ || sender == close_)
    Close();
}

// Closes whether or not a rename is sent: an empty or unchanged name ends the dialog just as
// Cancel does.
void RenameAlbumView::RenameAndClose() {
  const QString text = field_->text();
  if (ShouldRenameAlbum(album_, old_name_, text)) {
    if (albums_) albums_->RenameAlbum(album_, text.toStdWString());
  }
  Close();
}

// Does nothing until a host is set. Callers make this their last step and touch no member after
// it; keep it so, since the host is then closing the dialog.
void RenameAlbumView::Close() {
  if (host_) CloseConstrainedDialog(host_);
}

void RenameAlbumView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The background covers the whole widget, so it has to be painted before the title.
  PaintNinePart(*theme_, &painter, kDialogBackground, rect());
  if (theme_) painter.setFont(theme_->GetDefaultBoldFont());
  painter.setPen(QColor::fromRgba(kRenameAlbumTitleColor));
  PaintText(&painter, kRenameAlbumStyle.title,
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, UiText(IDS_RENAME_ALBUM_TITLE));
}

void RenameAlbumView::resizeEvent(QResizeEvent* event) { Layout(); }

// QLineEdit leaves Return unaccepted, so a Return typed in the field travels up to this widget.
// Other keys go to the base class, which lets them travel on to the parent.
void RenameAlbumView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    RenameAndClose();
    return;
  }
  QWidget::keyPressEvent(event);
}

// With the whole old name selected, the first typed character replaces it.
void RenameAlbumView::showEvent(QShowEvent* event) {
  field_->setFocus();
  field_->selectAll();
}
