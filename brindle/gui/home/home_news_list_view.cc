/*
 * Turns the daily-update log into a column of rows and carries out what is clicked in them. The
 * model reports through OnUpdates, which keeps the list and has BuildRows delete the old rows and
 * make new ones with CreateRow. A click goes from the child widget to its row, which looks up the
 * stored params and hands them to the list as delegate; the list then opens the album or adds the
 * contact. Users added here are remembered apart from the rows, because rows do not outlive a
 * rebuild. OnRefresh rebuilds when a name has changed and otherwise only takes away add buttons
 * that no longer apply.
 */
#include "brindle/gui/home/home_news_list_view.h"

#include <algorithm>
#include <string>

#include <QLabel>
#include <QPainter>

#include "brindle/data/albums.h"
#include "brindle/data/new_contacts_model.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/frame/person_names.h"
#include "brindle/gui/home/home_page.h"
#include "brindle/gui/home/home_space_panel.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/plain_tool_tip.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/account/notification.h"

// These two stay outside the unnamed namespace: the header declares them extern, which gives the
// constants the external linkage other files need.
const char kDisplayCommand[] = "display";
const char kAddContactCommand[] = "addContact";

namespace {

// Both the height the list reports and the step between rows in Layout() come from this value.
const int kRowHeight = 38;
// The row's background band: from y = 4, 8 pixels shorter than the row.
const int kBackgroundTop = 4;
// In a row 38 high the band is 30 high, from 4 to 34, which leaves 4 pixels free above and below.
const int kBackgroundShortening = 8;
const QPoint kBellPosition(9, 15);
// The line shown without news: from the rows' text.
const int kEmptyTextX = 12;

// A name in running text, between Chinese quotation marks.
QString Quoted(const QString& name) { return UiText(IDS_QUOTED_NAME).arg(name); }

// "添加" <the quoted name> "为联系人".
QString AddContactTooltip(const QString& name) {
  return UiText(IDS_HOME_NEWS_ADD_PREFIX) + Quoted(name) + UiText(IDS_HOME_NEWS_ADD_SUFFIX);
}

}  // namespace

// --- HomeNewsItemView ------------------------------------------------------------

HomeNewsItemView::HomeNewsItemView(BrindleThemeProvider& theme, Kind kind, QWidget* parent)
    : PaddedRowView(kind, parent), theme_(theme) {
  // The left margin is the same 12 as kEmptyTextX; change them together, or the empty line no
  // longer starts where the rows' text does.
  setContentsMargins(12, 0, 0, 8);
}

HomeNewsItemView::~HomeNewsItemView() {}

Link* HomeNewsItemView::AddLink(const QString& text, const NavigationParams* params,
                                const QString& tooltip) {
  Link* link = new Link(theme_, text, this);
  link->SetNormalColor(kHomeLinkColor);
  link->SetHighlightedColor(kHomeLinkColor);
  link->setFocusPolicy(Qt::NoFocus);
  link->set_listener(this);
  SetPlainToolTip(link, tooltip);
  link->setGeometry(QRect(QPoint(0, 0), link->sizeHint()));
  // Stored by value, so callers may pass a local object, as CreateRow does. Without params the
  // link is shown but a click on it does nothing.
  if (params) commands_[link] = *params;
  AddItem(link);
  Layout();
  return link;
}

BitmapButton* HomeNewsItemView::AddButton(const ThemeImage& image, const NavigationParams* params,
                                          const QString& tooltip) {
  BitmapButton* button = new BitmapButton(theme_, this, image, this);
  SetPlainToolTip(button, tooltip);
  button->setGeometry(QRect(QPoint(0, 0), button->sizeHint()));
  if (params) commands_[button] = *params;
  AddItem(button);
  Layout();
  return button;
}

bool HomeNewsItemView::RemoveAddButton(int64 user_id) {
  if (user_id != row_id_) return false;
  // The add-contact button, the one button of a row; a row made without
  // one keeps its children.
  for (QObject* object : children()) {
    // Takes the first bitmap button among the direct children, so a second kind of button in a row
    // would need a way to tell them apart.
    BitmapButton* child = qobject_cast<BitmapButton*>(object);
    if (!child || child->isWindow()) continue;
    commands_.erase(child);
    // The button may be the one being clicked: out of the row now, freed
    // once its handler has returned.
    child->hide();
    // This changes the children() list the loop is walking, so the loop has to end right after
    // this child.
    child->setParent(nullptr);
    child->deleteLater();
    break;
  }
  updateGeometry();
  Layout();
  update();
  // True says that the id matched, not that a button was found.
  return true;
}

// The pointer leads into the map and is valid until the child's entry is erased or the row is
// deleted.
const NavigationParams* HomeNewsItemView::GetCommand(QWidget* child) const {
  auto it = commands_.find(child);
  return it == commands_.end() ? nullptr : &it->second;
}

void HomeNewsItemView::LinkClicked(Link* source, int event_flags) { OnChildClicked(source); }

void HomeNewsItemView::ButtonPressed(QAbstractButton* sender) { OnChildClicked(sender); }

// The delegate may erase the clicked button's entry, and with it |params|, or leave the page and
// free the row, so nothing may follow the call.
void HomeNewsItemView::OnChildClicked(QWidget* child) {
  const NavigationParams* params = GetCommand(child);
  if (delegate_ && params) delegate_->OnItemCommand(this, params);
}

void HomeNewsItemView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The band ends at end_x(), not at the widget's right edge. The bell is painted after it, since
  // the other order would cover the bell.
  PaintNinePart(theme_, &painter, kNewsItemBackground,
                QRect(0, kBackgroundTop, end_x(), height() - kBackgroundShortening));
  PaintStripFrame(theme_, &painter, kNewsBellIcon, kBellPosition, 0);
}

// --- HomeNewsListView ------------------------------------------------------------

HomeNewsListView::HomeNewsListView(const PageContext& context, HomeContentView* content_view,
                                   QWidget* parent)
    : QWidget(parent),
      context_(context),
      empty_label_(CreateHomeLabel(UiText(IDS_HOME_NEWS_EMPTY), kHomeHintTextColor, this)),
      content_view_(content_view) {
  empty_label_->setObjectName(QStringLiteral("home.news.empty"));
  empty_label_->setFont(context_.theme()->GetDefaultFont());
  // Hidden until the log is known, so that a log still on its way is not announced as empty.
  empty_label_->setVisible(false);
  DailyUpdateModel* model = UpdateModel();
  model->AddObserver(this);
  scoped_refptr<PushNotificationList> updates;
  // A log that is already there fills the list at once; otherwise the rows come with a later
  // OnUpdates, for which the observer is registered above.
  if (model->GetUpdates(&updates, true) && updates.get()) OnUpdates(updates);
}

// The model must not keep a pointer to a list that is gone.
HomeNewsListView::~HomeNewsListView() { UpdateModel()->RemoveObserver(this); }

DailyUpdateModel* HomeNewsListView::UpdateModel() const { return context_.data().daily_updates(); }

bool HomeNewsListView::CanAddContact(int64 user_id) const {
  return context_.hub()->CanAddContact(user_id);
}

QString HomeNewsListView::UserName(int64 user_id, const UniqueID& album,
                                   const QString& text) const {
  return PersonName(WindowPersonNames(context_.hub(), context_.data()), user_id, album, text);
}

void HomeNewsListView::OnItemCommand(QWidget* view, const NavigationParams* params) {
  if (!params) return;
  // The params live in the row; the navigation below may free the rows.
  const NavigationParams command = *params;
  if (command.IsCommand(kDisplayCommand)) {
    UniqueID album;
    if (!command.GetUniqueID(kAlbumParamKey, &album) || !album.IsValid()) return;
    // This page is left: nothing more is done with it.
    context_.navigator()->NavigateWithParamsObject(kPhotosPageId, &command);
    return;
  }
  if (command.IsCommand(kAddContactCommand)) {
    // The add command carries no user, so the user comes from the row. |view| is only compared
    // until it is found in rows_, and a view that is not a current row is ignored.
    auto it = std::find(rows_.begin(), rows_.end(), view);
    if (it == rows_.end()) return;
    const int64 user_id = (*it)->row_id();
    // -1 is the id of a row that was given no user.
    if (user_id == -1) return;
    context_.hub()->AddContactToPage(user_id);
    MarkAdded(user_id);
  }
}

void HomeNewsListView::MarkAdded(int64 user_id) {
  // SetAddState consults this set for each row made later. One user can stand in several rows, for
  // example one for a shared album and one for being added as a contact, and a single click takes
  // the button from all of them.
  added_users_.insert(user_id);
  for (HomeNewsItemView* row : rows_) {
    if (row->can_add() && !row->added() && row->row_id() == user_id) TakeAddButton(row);
  }
  Layout();
}

void HomeNewsListView::TakeAddButton(HomeNewsItemView* row) {
  // Passing the row's own id makes the check in RemoveAddButton succeed.
  row->RemoveAddButton(row->row_id());
  row->set_can_add(false);
  row->set_added(true);
}

void HomeNewsListView::OnUpdates(const scoped_refptr<PushNotificationList>& updates) {
  // Kept so that OnRefresh can make the rows again without asking the model. A null list also
  // counts as known and leads to the empty line.
  updates_ = updates;
  updates_known_ = true;
  BuildRows(updates);
}

void HomeNewsListView::BuildRows(const scoped_refptr<PushNotificationList>& updates) {
  std::vector<HomeNewsItemView*> old_rows;
  // Emptied before the deletion, so rows_ never holds a pointer to a deleted row. Row pointers
  // taken from rows() do not survive this call.
  old_rows.swap(rows_);
  for (HomeNewsItemView* row : old_rows) delete row;
  if (updates.get()) {
    for (const scoped_refptr<PushNotification>& notification : updates->list()) {
      if (!notification.get()) continue;
      HomeNewsItemView* row = CreateRow(*notification);
      if (!row) continue;
      // CreateRow returns a row without a parent; from here on the list owns it. Qt does not show
      // a child added to an already visible parent by itself, hence the show().
      row->setParent(this);
      row->show();
      rows_.push_back(row);
    }
  }
  empty_label_->setVisible(updates_known_ && rows_.empty());
  updateGeometry();
  Layout();
  // Comes last, when the row count and so the new height are final.
  if (content_view_) content_view_->ChildPreferredSizeChanged();
}

HomeNewsItemView* HomeNewsListView::CreateRow(const PushNotification& notification) {
  HomeNewsItemView* row = nullptr;
  const auto* shared = dynamic_cast<const SharedAlbumNotification*>(&notification);
  const auto* contact = dynamic_cast<const ContactNotification*>(&notification);
  // The event and the object's type must both agree; an entry where they differ falls through to
  // the plain message row.
  if (notification.event == PUSH_EVENT_SHARE && shared) {
    if (!shared->album_id.IsValid()) return nullptr;
    // The row shows the name from the album record, so a share whose album is not found gets no
    // row.
    const AlbumRecord* album = context_.data().albums()->FindAlbum(shared->album_id);
    if (!album) return nullptr;
    row = new HomeNewsItemView(*context_.theme(), HomeNewsItemView::KIND_SHARED_ALBUM);
    row->set_row_id(shared->user_id);
    SetAddState(row);
    const QString owner_text = QString::fromStdWString(shared->owner_id);
    const QString owner = UserName(shared->user_id, shared->album_id, owner_text);
    // Both the shown name and the notification's text are kept, because NamesChanged works the
    // name out again from that text and compares.
    row->set_user_name(owner, owner_text);
    // "你的联系人" only for one of the user's contacts.
    const QString name = context_.hub()->IsContact(shared->user_id)
                             ? UiText(IDS_HOME_NEWS_YOUR_CONTACT) + owner
                             : owner;
    const QString album_name = QString::fromStdWString(album->name);
    const QString tooltip = name + UiText(IDS_HOME_NEWS_SHARED_ALBUM) + Quoted(album_name);
    row->SetTooltip(tooltip);
    row->AddLabel(name);
    row->AddLabel(UiText(IDS_HOME_NEWS_SHARED_ALBUM));
    NavigationParams display(kDisplayCommand);
    display.SetUniqueID(kAlbumParamKey, shared->album_id);
    row->AddLink(album_name, &display, tooltip);
    // After the sentence, never inside it.
    if (row->can_add()) {
      NavigationParams add(kAddContactCommand);
      row->AddButton(kNewsAddContactButton, &add, AddContactTooltip(owner));
    }
  } else if (notification.event == PUSH_EVENT_ADDED_AS_CONTACT && contact) {
    row = new HomeNewsItemView(*context_.theme(), HomeNewsItemView::KIND_ADDED_AS_CONTACT);
    row->set_row_id(contact->owner_id);
    SetAddState(row);
    // Loads the new contacts' list on first use.
    context_.data().new_contacts()->FindNewContact(contact->owner_id);
    const QString login_text = QString::fromStdWString(contact->owner_login_id);
    const QString login_id = UserName(contact->owner_id, UniqueID(), login_text);
    row->set_user_name(login_id, login_text);
    row->SetTooltip(login_id + UiText(IDS_HOME_NEWS_ADDED_YOU));
    row->AddLabel(login_id);
    row->AddLabel(UiText(IDS_HOME_NEWS_ADDED_YOU));
    if (row->can_add()) {
      NavigationParams add(kAddContactCommand);
      row->AddButton(kNewsAddContactButton, &add, AddContactTooltip(login_id));
    }
  } else {
    // Such a row keeps the id -1 and offers no button, so MarkAdded, NamesChanged and OnRefresh
    // pass over it.
    row = new HomeNewsItemView(*context_.theme(), HomeNewsItemView::KIND_MESSAGE);
    const QString message = QString::fromStdWString(notification.message);
    row->SetTooltip(message);
    row->AddLabel(message);
  }
  row->set_delegate(this);
  return row;
}

// Reads the row's id, so set_row_id must come first. At most one of the two flags ends up true.
void HomeNewsListView::SetAddState(HomeNewsItemView* row) const {
  // A user added from this list before it was made again is offered no
  // button, whatever the contacts page says yet.
  const bool added = added_users_.count(row->row_id()) != 0;
  row->set_added(added);
  row->set_can_add(!added && CanAddContact(row->row_id()));
}

// One differing row settles it, since the caller then rebuilds them all.
bool HomeNewsListView::NamesChanged() const {
  for (const HomeNewsItemView* row : rows_) {
    if (row->row_id() == -1 || row->mode() == HomeNewsItemView::KIND_MESSAGE) continue;
    if (UserName(row->row_id(), UniqueID(), row->user_text()) != row->user_name()) return true;
  }
  return false;
}

void HomeNewsListView::OnRefresh() {
  // The contacts changed: a user may have a name now, or another one.
  if (NamesChanged()) BuildRows(updates_);
  // This pass only takes buttons away; a row gains one only through a rebuild. Users found here
  // are not put in added_users_, so the next rebuild asks about them afresh.
  for (HomeNewsItemView* row : rows_) {
    if (!row->can_add() || row->added() || row->row_id() == -1) continue;
    if (!CanAddContact(row->row_id())) TakeAddButton(row);
  }
  Layout();
}

int HomeNewsListView::GetHeightForWidth(int width) const {
  // An unknown log takes no height, a known but empty one takes 38 for the empty line, and three
  // rows take 114.
  if (rows_.empty() && updates_known_) return kRowHeight;
  return static_cast<int>(rows_.size()) * kRowHeight;
}

QSize HomeNewsListView::sizeHint() const { return QSize(width(), GetHeightForWidth(width())); }

void HomeNewsListView::resizeEvent(QResizeEvent*) { Layout(); }

void HomeNewsListView::Layout() {
  // Where a row's text would start.
  empty_label_->setGeometry(kEmptyTextX, 0, std::max(width() - kEmptyTextX, 0), kRowHeight);
  int y = 0;
  for (HomeNewsItemView* row : rows_) {
    // A row is only as wide as its content, cut at the list's width. Rows start at y = 0, 38, 76
    // and so on.
    row->setGeometry(0, y, std::min(row->GetContentWidth(), width()), kRowHeight);
    y += kRowHeight;
  }
}
