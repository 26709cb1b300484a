/*
 * Lets the user choose who an album is shared with: the present share list on one side, the
 * contacts with check boxes on the other. ShareDlgModel holds the list, the contacts and the
 * selected ids; the rows report clicks to it, and it changes its data first and then the other
 * view. SetAlbum starts two loads whose replies may come in either order, and OK stays disabled
 * until the share list is in. Accept sends the complete list and closes the host. The model is
 * reference counted and may outlive the dialog, which detaches itself when destroyed.
 */
#include "brindle/gui/dialogs/share_dlg.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "base/logging.h"
#include "brindle/data/albums.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/elided_label.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/dialogs/invite_result.h"
#include "brindle/gui/frame/deployment_settings.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/dialog_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

const int kDialogWidth = 622;
const int kDialogHeight = 439;
const int kHeaderHeight = 60;
const int kRowHeight = 30;
const int kNoContactsHeight = 280;
const int kColumnWidth = 80;

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

QFont BoldFont(BrindleThemeProvider& theme) {
  QFont font = theme.GetDefaultFont();
  font.setBold(true);
  return font;
}

// A plain-text label of the lists, centred in its column, 20 high; a text
// wider than the column ends with "…" (account names keep both ends) and
// shows whole in the tooltip.
QLabel* AddColumnLabel(BrindleThemeProvider& theme, QWidget* parent, const QString& text, int x,
                       int width, int top, Qt::TextElideMode mode = Qt::ElideRight) {
  ElidedLabel* label = new ElidedLabel(parent, mode);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(theme.GetDefaultFont());
  label->SetFullText(text);
  // The label takes the height its text asks for and is centred in a 30-pixel row: a height of 16
  // under a top of 30 gives y 30 + 7 = 37.
  const int height = label->sizeHint().height();
  label->setGeometry(x, top + (kRowHeight - height) / 2, width, height);
  return label;
}

QLabel* AddCaption(BrindleThemeProvider& theme, QWidget* parent, const QString& text) {
  QLabel* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(BoldFont(theme));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(kShareListCaptionColor));
  label->setPalette(palette);
  label->setGeometry(kShareDialogStyle.caption);
  return label;
}

// The painter ends when this returns, so the caller can then open its own on the same row; Qt
// allows one active painter per widget.
void DrawRowLine(QWidget* row, int y) {
  QPainter painter(row);
  painter.setPen(QColor::fromRgba(kDialogSeparatorColor));
  painter.drawLine(0, y, row->width(), y);
}

// The rows of a list, one under another at their fixed heights, as wide as
// the list; hidden rows take no room.
class ShareRows : public ScrollContentsView {
 public:
  ShareRows() {}
  void AddRow(QWidget* row) {
    // setParent hides a widget, so show has to follow it; otherwise isHidden would stay true and
    // the row would take no room.
    row->setParent(this);
    row->show();
    rows_.push_back(row);
    Relayout();
  }
  // After a change of the rows: the scroll view lays out its bars and this.
  void Relayout() {
    if (scroll_view())
      scroll_view()->Layout();
    else
      Layout();
  }
  const std::vector<QWidget*>& rows() const { return rows_; }
  QSize GetPreferredSize() const override {
    int height = 0;
    for (QWidget* row : rows_) {
      // isHidden reports the row's own hidden state. isVisible would be false for every row until
      // the dialog is on screen, and the height would come out as 0.
      if (!row->isHidden()) height += row->minimumHeight();
    }
    return QSize(scroll_view() ? scroll_view()->viewport()->width() : width(), height);
  }
  void Layout() override {
    // A header of 60 and three rows of 30 end at y 150. With one of the rows hidden, those below
    // it move up and the end is 120.
    int y = 0;
    const int row_width = scroll_view() ? scroll_view()->viewport()->width() : width();
    for (QWidget* row : rows_) {
      if (row->isHidden()) continue;
      row->setGeometry(0, y, row_width, row->minimumHeight());
      y += row->minimumHeight();
    }
    // The least height counts for the real size only; GetPreferredSize answers with the bare sum
    // of the rows.
    resize(row_width, std::max(y, kShareDialogStyle.least_list_height));
  }

 private:
  std::vector<QWidget*> rows_;
};

ExtensiveScrollView* MakeListScroll(BrindleThemeProvider& theme, QWidget* parent, ShareRows* rows) {
  ExtensiveScrollBar* vertical = new ExtensiveScrollBar(theme, false);
  vertical->SetSkin(kPanelScrollSkin);
  ExtensiveScrollView* scroll =
      new ExtensiveScrollView(new ExtensiveScrollBar(theme, true), vertical, nullptr, parent);
  scroll->SetHideScrollBars(false, true);
  scroll->SetContents(rows);
  return scroll;
}

class SharedUserHeader : public QWidget {
 public:
  explicit SharedUserHeader(BrindleThemeProvider& theme, QWidget* parent = nullptr)
      : QWidget(parent) {
    setMinimumHeight(kHeaderHeight);
    AddCaption(theme, this, UiText(IDS_SHARE_TO));
    const UiTextId captions[] = {IDS_SHARE_ACCOUNT, IDS_SHARE_NICKNAME, IDS_SHARE_SOURCE};
    // The columns start at 10, 90 and 170, the places SharedUserRow gives its labels; change both
    // together.
    for (int i = 0; i < 3; ++i)
      AddColumnLabel(theme, this, UiText(captions[i]), 10 + i * kColumnWidth, kColumnWidth, 30);
  }

 protected:
  void paintEvent(QPaintEvent*) override { DrawRowLine(this, kHeaderHeight - 1); }
};

class SharedUserRow : public QWidget {
 public:
  SharedUserRow(BrindleThemeProvider& theme, ShareDlgModel* model, const Protobuf::User& user)
      : theme_(theme), model_(model), user_(user) {
    setMinimumHeight(kRowHeight);
    // Without tracking, Qt sends moves only while a button is held, and the remove icon would not
    // follow a hovering pointer.
    setMouseTracking(true);
    AddColumnLabel(theme, this, Text(user.login_id()), 10, kColumnWidth, 0, Qt::ElideMiddle);
    AddColumnLabel(theme, this, Text(user.nick_name()), 10 + kColumnWidth, kColumnWidth, 0);
    AddColumnLabel(theme, this, AccountSourceText(user.account_type(), model->korvex_domain()),
                   10 + 2 * kColumnWidth, kColumnWidth, 0);
  }
  const Protobuf::User& user() const { return user_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    DrawRowLine(this, kRowHeight - 1);
    // The remove icon shows only on the row beneath the pointer; the line above is drawn for every
    // row.
    if (!underMouse()) return;
    QPainter painter(this);
    const QImage& icon = *theme_.GetImage(kContactRowDeleteIcon);
    const int frame_height = icon.height();
    // The strip's frame 1 is drawn while the pointer is inside the hit rectangle, frame 0
    // elsewhere on the row.
    PaintStripFrame(theme_, &painter, kContactRowDeleteIcon,
                    QPoint(kShareDialogStyle.remove_hit.x(), (kRowHeight - frame_height) / 2),
                    InHit(pointer_) ? 1 : 0);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    pointer_ = event->position().toPoint();
    update();
  }
  // By the time of the repaint underMouse is false, so the icon disappears.
  void leaveEvent(QEvent*) override { update(); }
  // QWidget ignores presses by default, and the release goes to the widget that accepted the
  // press. Without this the row would not get its release.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !InHit(event->position().toPoint())) return;
    // The model hides this row and updates the picker.
    scoped_refptr<ShareDlgModel> model(model_);
    // |user_| lives in this row and is passed by reference; RemoveUser copies it before it touches
    // the views.
    model->RemoveUser(user_);
  }

 private:
  // Edges excluded.
  static bool InHit(const QPoint& point) {
    const QRect& hit = kShareDialogStyle.remove_hit;
    // The left and top pixels are left out, the last ones are not, since right() is already one
    // less than left plus width. A rectangle at x 200 with width 16 takes x 201 to 215.
    return point.x() > hit.left() && point.x() < hit.right() + 1 && point.y() > hit.top() &&
           point.y() < hit.bottom() + 1;
  }

  BrindleThemeProvider& theme_;
  ShareDlgModel* model_;
  Protobuf::User user_;
  QPoint pointer_;
};

// The picker's heading with the invitation link. It holds its own invite observer, so a click
// sends the request and the answer is handled without the dialog or its model taking part.
class ContactPickerHeader : public QWidget, public LinkListener {
 public:
  ContactPickerHeader(const PageContext& context, BrindleThemeProvider& theme)
      : invitation_(context, Brindle::INVITE_FROM_SHARE_DIALOG) {
    setMinimumHeight(kHeaderHeight);
    AddCaption(theme, this, UiText(IDS_SHARE_CHOOSE_CONTACTS));
    invite_ = new Link(theme, UiText(IDS_SHARE_INVITE), this);
    invite_->SetNormalColor(kShareInviteLinkColor);
    invite_->SetHighlightedColor(kShareInviteLinkColor);
    invite_->set_listener(this);
    invite_->setGeometry(QRect(kShareDialogStyle.invite, invite_->sizeHint()));
    // Each column begins where the one before it ends: 10 + 28 = 38, 38 + 80 = 118, 118 + 80 =
    // 198. ContactPickerRow uses the same numbers for its labels.
    const struct {
      UiTextId text;
      int x;
      int width;
    } captions[] = {{IDS_SHARE_CHOOSE, 10, 28},
                    {IDS_SHARE_ACCOUNT, 38, kColumnWidth},
                    {IDS_SHARE_NICKNAME, 118, kColumnWidth},
                    {IDS_SHARE_SOURCE, 198, kColumnWidth}};
    for (const auto& caption : captions)
      AddColumnLabel(theme, this, UiText(caption.text), caption.x, caption.width, 30);
  }
  Link* invite() const { return invite_; }
  void LinkClicked(Link* source, int event_flags) override { invitation_.RequestInvitation(); }

 private:
  InviteResultObserver invitation_;
  Link* invite_;
};

// One contact with its check box. It knows the contact by its position in the model's list, so it
// fits only the list it was made from; a newly loaded list gets new rows through Rebuild.
class ContactPickerRow : public QWidget, public ButtonListener {
 public:
  ContactPickerRow(BrindleThemeProvider& theme, ShareDlgModel* model, int index, bool checked)
      : model_(model), index_(index) {
    setMinimumHeight(kRowHeight);
    const Protobuf::Contact& contact = model->contacts()->contacts(index);
    box_ = new BitmapCheckBox(theme, this, this);
    box_->SetImages(kPickerCheckBox);
    box_->SetChecked(checked);
    box_->setGeometry(kShareDialogStyle.check_x, (kRowHeight - kShareDialogStyle.check_height) / 2,
                      kShareDialogStyle.check_width, kShareDialogStyle.check_height);
    AddColumnLabel(theme, this, Text(contact.loginid()), 38, kColumnWidth, 0, Qt::ElideMiddle);
    AddColumnLabel(theme, this, Text(contact.memo()), 118, kColumnWidth, 0);
    AddColumnLabel(theme, this, AccountSourceText(contact.accounttype(), model->korvex_domain()),
                   198, kColumnWidth, 0);
  }
  BitmapCheckBox* box() const { return box_; }
  void ButtonPressed(QAbstractButton* sender) override {
    // A reference of its own keeps the model alive until the handler is done, whatever the change
    // sets off.
    scoped_refptr<ShareDlgModel> model(model_);
    if (box_->checked())
      model->AddContact(index_);
    else
      model->RemoveContact(index_);
  }

 private:
  ShareDlgModel* model_;
  int index_;
  BitmapCheckBox* box_;
};

// Stands in for the contact rows when there are none: a text and a button that leads to the
// contacts page.
class NoContactsView : public QWidget, public ButtonListener {
 public:
  NoContactsView(BrindleThemeProvider& theme, ShareDlg* dialog) : dialog_(dialog) {
    setMinimumHeight(kNoContactsHeight);
    // (280 - 114) / 2 - 10 = 73, the top of the 30-pixel band the text is centred in. The button's
    // drop is measured from the same line.
    const int b = (kNoContactsHeight - 114) / 2 - 10;
    QLabel* label = new QLabel(UiText(IDS_SHARE_NO_CONTACTS), this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    const int height = label->sizeHint().height();
    label->setGeometry(kShareDialogStyle.empty_x, b + (kRowHeight - height) / 2,
                       kShareDialogStyle.empty_width, height);
    button_ = new BitmapButton(theme, this, kShareDialogAddContactButton, this);
    const QSize size = button_->sizeHint();
    button_->setGeometry(
        kShareDialogStyle.empty_x + (kShareDialogStyle.empty_width - size.width()) / 2,
        b + kShareDialogStyle.empty_button_drop, size.width(), size.height());
  }
  void ButtonPressed(QAbstractButton* sender) override { dialog_->GoToContactsPage(); }

 private:
  ShareDlg* dialog_;
  BitmapButton* button_;
};

}  // namespace

// Login and account type must both match, so one login under two account types counts as two
// people.
bool IsSameSharePerson(const std::string& login_a, const std::string& type_a,
                       const std::string& login_b, const std::string& type_b) {
  auto equal = [](const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal reads as many characters of |b|
    // as |a| has. Only A to Z are folded, whatever the locale: "Lin" equals "lIN", but accented
    // letters have to match byte for byte.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
             return lower(x) == lower(y);
           });
  };
  return equal(login_a, login_b) && equal(type_a, type_b);
}

// The contact's id becomes the user's id, so that |selected_ids_| can serve both lists. The memo
// becomes the nickname, the same text the picker shows in that column.
Protobuf::User ShareUserFromContact(const Protobuf::Contact& contact) {
  Protobuf::User user;
  user.set_login_id(contact.loginid());
  user.set_account_type(contact.accounttype());
  user.set_nick_name(contact.memo());
  user.set_id(contact.contractid());
  user.set_mobile(contact.mobile());
  user.set_email(contact.email());
  return user;
}

// ShareDlgModel ----------------------------------------------------------------

ShareDlgModel::ShareDlgModel(ShareDlg* dialog, const PageDataDoor& data,
                             const std::wstring& korvex_domain)
    : data_(data), korvex_domain_(korvex_domain), dialog_(dialog) {
  CHECK(dialog_);
}

ShareDlgModel::~ShareDlgModel() {}

// Called by the dialog's destructor. A pending reply holds the model and may run later; with these
// pointers null it still stores its data but reaches no widget.
void ShareDlgModel::DetachDialog() {
  dialog_ = nullptr;
  shared_view_ = nullptr;
  picker_view_ = nullptr;
}

void ShareDlgModel::LoadShareList(const UniqueID& album) {
  album_ = album;
  // Each reply holds the model.
  data_.layer()->GetAlbumShareToList(album,
                                     [model = scoped_refptr<ShareDlgModel>(this)](
                                         UniqueID id, scoped_refptr<Protobuf::ShareToList> list) {
                                       model->OnShareList(id, list);
                                     });
}

void ShareDlgModel::LoadContacts() {
  data_.layer()->GetAllNewContacts(
      [model = scoped_refptr<ShareDlgModel>(this)](scoped_refptr<Protobuf::ContactList> contacts) {
        model->OnContacts(contacts);
      });
}

void ShareDlgModel::OnShareList(UniqueID album, scoped_refptr<Protobuf::ShareToList> list) {
  if (list) {
    for (const Protobuf::User& user : list->share_to()) {
      // A contact checked before the list came is that entry already.
      if (FindShareUser(user.login_id(), user.account_type()) >= 0) continue;
      // The loaded entries go behind contacts the user checked in the meantime. A person named
      // twice in the reply is kept once, as the search covers what this loop has added so far.
      share_list_.push_back(user);
      selected_ids_.insert(user.id());
    }
  }
  // A missing list counts as empty.
  share_list_loaded_ = true;
  if (dialog_) dialog_->OnShareListLoaded();
}

void ShareDlgModel::OnContacts(scoped_refptr<Protobuf::ContactList> contacts) {
  // A null reply becomes an empty list, so the picker shows its view for no contacts.
  contacts_ = contacts ? contacts : scoped_refptr<Protobuf::ContactList>(new Protobuf::ContactList);
  if (dialog_) dialog_->OnContactsLoaded();
}

// An index outside the list reads as not selected. The test goes by contact id, while
// FindShareUser compares login and account type.
bool ShareDlgModel::IsContactSelected(int index) const {
  return index >= 0 && index < contact_count() &&
         selected_ids_.count(contacts_->contacts(index).contractid()) > 0;
}

int ShareDlgModel::FindShareUser(const std::string& login, const std::string& type) const {
  for (size_t i = 0; i < share_list_.size(); ++i) {
    if (IsSameSharePerson(share_list_[i].login_id(), share_list_[i].account_type(), login, type))
      return static_cast<int>(i);
  }
  return -1;
}

void ShareDlgModel::AddContact(int index) {
  if (!CHECKED(index >= 0 && index < contact_count())) return;
  const Protobuf::Contact& contact = contacts_->contacts(index);
  // A contact already shared (its box may have been set late) is not added
  // twice.
  if (FindShareUser(contact.loginid(), contact.accounttype()) >= 0) return;
  selected_ids_.insert(contact.contractid());
  // This works before the share list has come as well: the entry waits in |share_list_|, and
  // OnShareList adds the others to it.
  share_list_.push_back(ShareUserFromContact(contact));
  if (shared_view_) shared_view_->AddUserRow(share_list_.back());
}

void ShareDlgModel::RemoveContact(int index) {
  if (!CHECKED(index >= 0 && index < contact_count())) return;
  const Protobuf::Contact& contact = contacts_->contacts(index);
  selected_ids_.erase(contact.contractid());
  const int found = FindShareUser(contact.loginid(), contact.accounttype());
  if (found < 0) return;
  // Copied before the erase, after which a reference into the vector would no longer mean this
  // user; the view still needs it to find the row.
  const Protobuf::User user = share_list_[found];
  share_list_.erase(share_list_.begin() + found);
  if (shared_view_) shared_view_->RemoveUserRow(user);
}

void ShareDlgModel::RemoveUser(const Protobuf::User& user_ref) {
  const Protobuf::User user = user_ref;  // the row holding it may go
  selected_ids_.erase(user.id());
  const int found = FindShareUser(user.login_id(), user.account_type());
  if (found >= 0) {
    share_list_.erase(share_list_.begin() + found);
    if (shared_view_) shared_view_->RemoveUserRow(user);
  }
  // The picker's side is searched by person, because the entry's id need not be the contact's.
  // Dropping the contact's id along with its check mark keeps a later SyncChecks from setting the
  // box again.
  for (int i = 0; i < contact_count(); ++i) {
    const Protobuf::Contact& contact = contacts_->contacts(i);
    if (IsSameSharePerson(contact.loginid(), contact.accounttype(), user.login_id(),
                          user.account_type())) {
      selected_ids_.erase(contact.contractid());
      if (picker_view_) picker_view_->SetChecked(i, false);
      break;
    }
  }
}

// Sends the complete list, not the changes, so it refuses until the album's own list has been
// merged in. True means the list was handed to the data layer, not that the service took it.
bool ShareDlgModel::ApplyShareList() {
  if (!share_list_loaded_) return false;
  scoped_refptr<Protobuf::ShareToList> list(new Protobuf::ShareToList);
  list->set_id(album_.ToBytes());
  for (const Protobuf::User& user : share_list_) *list->add_share_to() = user;
  data_.layer()->ChangeAlbumShareToList(album_, list);
  return true;
}

// ShareDlg ---------------------------------------------------------------------

ShareDlg::ShareDlg(const PageContext& context)
    : context_(context),
      model_(new ShareDlgModel(this, context.data(), GetKorvexAccountDomain(context.commands()))) {
  shared_list_ = new SharedUserListView(*context_.theme(), model_.get(), this);
  shared_list_->setGeometry(kShareDialogStyle.shared_list);
  picker_ = new ContactPickerView(model_.get(), this, this);
  picker_->setGeometry(kShareDialogStyle.picker);
  // From here on changes in the model reach both lists. The loads start later, in SetAlbum, when
  // the views are in place.
  model_->set_views(shared_list_, picker_);

  close_button_ = new BitmapButton(*context_.theme(), this, kDialogCloseButton, this);
  close_button_->setGeometry(kDialogWidth - kShareDialogStyle.close_right,
                             kShareDialogStyle.close_top, kShareDialogStyle.close_size,
                             kShareDialogStyle.close_size);
  auto make_button = [this](UiTextId text, int x) {
    BitmapButton* button = new BitmapButton(*context_.theme(), this, kDialogButton, this);
    button->SetText(UiText(text));
    button->SetTextColor(kDialogButtonTextColor);
    button->setGeometry(x, kShareDialogStyle.button_top, kShareDialogStyle.button_width,
                        kShareDialogStyle.button_height);
    return button;
  };
  ok_button_ = make_button(IDS_DIALOG_OK, 512);
  cancel_button_ = make_button(IDS_DIALOG_CANCEL, 562);
  ok_button_->setObjectName(QStringLiteral("share.ok"));
  cancel_button_->setObjectName(QStringLiteral("share.cancel"));
  // OK waits for the album's share list: sending a list before it arrived
  // would remove every existing share target.
  ok_button_->setEnabled(false);
  setFixedSize(kDialogWidth, kDialogHeight);
}

// Replies still under way hold the model, so it has to forget the dialog and its views before they
// are gone.
ShareDlg::~ShareDlg() { model_->DetachDialog(); }

QSize ShareDlg::sizeHint() const { return QSize(kDialogWidth, kDialogHeight); }

// The album must be one the albums model holds. Of the two loads either may finish first: contacts
// that come last read the selection as their rows are made, and contacts that came first are
// corrected by SyncChecks.
void ShareDlg::SetAlbum(const UniqueID& album) {
  const AlbumRecord* record = context_.data().albums()->FindAlbum(album);
  CHECK(record);
  model_->LoadShareList(album);
  model_->LoadContacts();
  album_name_ = record ? QString::fromStdWString(record->name) : QString();
  update();
}

void ShareDlg::OnShareListLoaded() {
  // The view is built anew from the model instead of extended. Rows added for contacts checked
  // early are in the model's list too, so none is lost or shown twice.
  shared_list_->Rebuild(model_->share_list());
  // Contacts shown before the share list came get their boxes now.
  picker_->SyncChecks();
  ok_button_->setEnabled(true);
}

void ShareDlg::OnContactsLoaded() { picker_->Rebuild(); }

void ShareDlg::GoToContactsPage() {
  // The host is copied first, so that no member of the dialog is read after the navigation.
  ConstrainedView* host = host_;
  context_.navigator()->NavigateTo(kContactPageId);
  if (host) CloseConstrainedDialog(host);
}

void ShareDlg::Accept() {
  // Without a loaded share list nothing is sent and the dialog stays open.
  if (!model_->ApplyShareList()) return;
  Close();
}

void ShareDlg::Close() {
  if (host_) CloseConstrainedDialog(host_);
}

void ShareDlg::ButtonPressed(QAbstractButton* sender) {
  if (sender == ok_button_)
    Accept();
  else if (sender == cancel_button_ || sender == close_button_)
    Close();
}

void ShareDlg::keyPressEvent(QKeyEvent* event) {
  // Enter counts with any modifier here, unlike in IsPlainEnterKey. It is accepted even while OK
  // is disabled, so that it does not travel on to the parent.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (ok_button_->isEnabled()) Accept();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ShareDlg::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintNinePart(*context_.theme(), &painter, kDialogBackground, rect());
  painter.setPen(QColor::fromRgba(kDialogSeparatorColor));
  // From x 11 to 610 the line leaves 11 pixels free on each side of the 622 wide dialog.
  painter.drawLine(11, 390, 610, 390);
  painter.setPen(QColor::fromRgba(kDialogTitleColor));
  painter.setFont(BoldFont(*context_.theme()));
  const QRect& title = kShareDialogStyle.title;
  // The font has to be set before this, as the metrics are those of the painter's current font.
  // Caption and name are shortened as one text from the right, so a long album name loses its end
  // first.
  const QString text = painter.fontMetrics().elidedText(UiText(IDS_SHARE_TITLE) + album_name_,
                                                        Qt::ElideRight, title.width());
  PaintText(&painter, title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// SharedUserListView -----------------------------------------------------------

SharedUserListView::SharedUserListView(BrindleThemeProvider& theme, ShareDlgModel* model,
                                       QWidget* parent)
    : QWidget(parent), theme_(theme), model_(model) {
  ShareRows* rows = new ShareRows();
  contents_ = rows;
  scroll_ = MakeListScroll(theme_, this, rows);
}

SharedUserListView::~SharedUserListView() {}

void SharedUserListView::resizeEvent(QResizeEvent* event) { scroll_->SetBounds(rect()); }

void SharedUserListView::Rebuild(const std::vector<Protobuf::User>& users) {
  ShareRows* rows = new ShareRows();
  contents_ = rows;
  // The empty rows go into the scroll view before they are filled, so that each AddRow is laid out
  // through it.
  scroll_->SetContents(rows);
  rows->AddRow(new SharedUserHeader(theme_));
  for (const Protobuf::User& user : users) rows->AddRow(new SharedUserRow(theme_, model_, user));
}

void SharedUserListView::AddUserRow(const Protobuf::User& user) {
  static_cast<ShareRows*>(contents_)->AddRow(new SharedUserRow(theme_, model_, user));
}

void SharedUserListView::RemoveUserRow(const Protobuf::User& user) {
  ShareRows* rows = static_cast<ShareRows*>(contents_);
  for (QWidget* widget : rows->rows()) {
    // The header is not a SharedUserRow, so the cast gives null and it is skipped. Hidden rows are
    // skipped too: someone removed, added again and removed once more has an old hidden row ahead
    // of the one on show.
    SharedUserRow* row = dynamic_cast<SharedUserRow*>(widget);
    if (row && !row->isHidden() &&
        IsSameSharePerson(row->user().login_id(), row->user().account_type(), user.login_id(),
                          user.account_type())) {
      // Hidden, not deleted: the call may come from this very row's mouse release, which still has
      // to return. The row stays in the list without taking room.
      row->hide();
      break;
    }
  }
  rows->Relayout();
}

// The header counts as a row here, so a list without users still gives one once Rebuild has run.
std::vector<QWidget*> SharedUserListView::VisibleRows() const {
  std::vector<QWidget*> visible;
  for (QWidget* row : static_cast<ShareRows*>(contents_)->rows()) {
    if (!row->isHidden()) visible.push_back(row);
  }
  return visible;
}

// ContactPickerView ------------------------------------------------------------

ContactPickerView::ContactPickerView(ShareDlgModel* model, ShareDlg* dialog, QWidget* parent)
    : QWidget(parent), model_(model), dialog_(dialog) {
  ShareRows* rows = new ShareRows();
  contents_ = rows;
  scroll_ = MakeListScroll(*dialog_->context().theme(), this, rows);
}

ContactPickerView::~ContactPickerView() {}

void ContactPickerView::resizeEvent(QResizeEvent* event) {
  // The inset of 2 on each side leaves the frame drawn by paintEvent uncovered: a view of 300 x
  // 200 gives the list 296 x 196.
  scroll_->SetBounds(rect().adjusted(2, 2, -2, -2));
}

void ContactPickerView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintNinePart(*dialog_->context().theme(), &painter, kContactPickerFrame, rect(), false);
}

void ContactPickerView::Rebuild() {
  ShareRows* rows = new ShareRows();
  contents_ = rows;
  // These boxes belong to the rows about to be replaced, so they are forgotten before the new
  // contents go in.
  boxes_.clear();
  scroll_->SetContents(rows);
  header_ = new ContactPickerHeader(dialog_->context(), *dialog_->context().theme());
  rows->AddRow(header_);
  no_contacts_ = model_->contact_count() == 0;
  if (no_contacts_) {
    rows->AddRow(new NoContactsView(*dialog_->context().theme(), dialog_));
    // |boxes_| stays empty in this case: GetCheckBox answers null and SyncChecks has nothing to
    // do.
    return;
  }
  for (int i = 0; i < model_->contact_count(); ++i) {
    ContactPickerRow* row =
        new ContactPickerRow(*dialog_->context().theme(), model_, i, model_->IsContactSelected(i));
    // Added in the order of the contacts, so a box's place equals its contact's index. SetChecked
    // and SyncChecks rely on that.
    boxes_.push_back(row->box());
    rows->AddRow(row);
  }
}

// Null for an index without a box, which is also the answer before the contacts have come;
// SetChecked then does nothing.
BitmapCheckBox* ContactPickerView::GetCheckBox(int index) const {
  return index >= 0 && index < static_cast<int>(boxes_.size()) ? boxes_[index] : nullptr;
}

void ContactPickerView::SetChecked(int index, bool checked) {
  if (BitmapCheckBox* box = GetCheckBox(index)) box->SetChecked(checked);
}

void ContactPickerView::SyncChecks() {
  // Each box is set to what the model says, on or off. Before the contacts arrive there are no
  // boxes, and Rebuild later reads the selection itself.
  for (size_t i = 0; i < boxes_.size(); ++i)
    boxes_[i]->SetChecked(model_->IsContactSelected(static_cast<int>(i)));
}
