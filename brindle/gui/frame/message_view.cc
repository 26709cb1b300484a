/*
 * Queues incoming push notifications and shows them one at a time in a horizontal bar with links
 * to step through them. A notification is appended to messages_, ShowMessage turns an entry into
 * text and an optional album link through BuildMessageBarText, and UpdateNavigation then matches
 * the links to index_. Code that changes index_ or messages_ while the bar is in use has to call
 * UpdateNavigation afterwards. Close drops the whole queue and resets index_, so an empty queue
 * goes with index 0. Contact changes only rebuild the text of the current entry.
 */
#include "brindle/gui/frame/message_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "base/logging.h"
#include "brindle/data/albums.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/frame/person_names.h"
#include "brindle/gui/home/message_line_view.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/frame_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"
#include "core/account/notification.h"

namespace {

// ShowMessage puts this command on the album link and OnItemCommand accepts no other, so both must
// use the same constant.
const char kDisplayCommand[] = "display";
// The bar's height without its image.
const int kDefaultBarHeight = 16;

// The links share one listener, so LinkClicked tells them apart by comparing pointers.
Link* MakeBarLink(BrindleThemeProvider& theme, UiTextId text, LinkListener* listener) {
  Link* link = new Link(theme, UiText(text));
  link->SetNormalColor(kMessageBarLinkColor);
  link->SetHighlightedColor(kMessageBarLinkHighlightedColor);
  link->SetDisabledColor(kMessageBarLinkDisabledColor);
  link->set_listener(listener);
  return link;
}

// A missing albums model counts as an unknown album, so the caller needs no separate null test.
const AlbumRecord* KnownAlbum(const PageDataDoor& data, const UniqueID& album) {
  AlbumsModel* albums = data.albums();
  return albums ? albums->FindAlbum(album) : nullptr;
}

}  // namespace

// Works without widgets or models: names and albums come in through the two lookups. The event
// code selects the branch, and the cast then confirms the type; if the two disagree, the result
// stays at its default with shown false.
MessageBarText BuildMessageBarText(const PushNotification& message,
                                   const ContactNameLookup& contact_name,
                                   const AlbumLookup& find_album) {
  MessageBarText result;
  if (message.event == PUSH_EVENT_SHARE) {
    const SharedAlbumNotification* share = dynamic_cast<const SharedAlbumNotification*>(&message);
    if (!share) return result;
    result.shown = true;
    QString sender = contact_name(share->user_id);
    if (sender.isEmpty()) sender = QString::fromStdWString(share->owner_id);
    // From here on, an invalid id or an unknown album returns shown as true but with neither text
    // nor link.
    if (!share->album_id.IsValid()) return result;
    const AlbumRecord* album = find_album(share->album_id);
    if (!album) return result;
    result.text = sender + UiText(IDS_MESSAGE_BAR_SHARED_ALBUM);
    result.has_link = true;
    // An album without a name still needs something to click, so a fixed text stands in for it.
    result.link_text = album->name.empty() ? UiText(IDS_MESSAGE_BAR_OPEN_ALBUM)
                                           : QString::fromStdWString(album->name);
    result.album = share->album_id;
    return result;
  }
  if (message.event == PUSH_EVENT_ADDED_AS_CONTACT) {
    const ContactNotification* contact = dynamic_cast<const ContactNotification*>(&message);
    if (!contact) return result;
    result.shown = true;
    QString name = contact_name(contact->owner_id);
    if (name.isEmpty()) name = QString::fromStdWString(contact->owner_login_id);
    result.text = name + UiText(IDS_MESSAGE_BAR_ADDED_CONTACT);
  }
  return result;
}

// Only the upper end needs a test. With count 3, index 2 and step 1 the target 3 becomes -1, while
// index 0 with step -1 gives -1 by itself.
int GetMessageBarTarget(int index, int count, int step) {
  const int target = index + step;
  return target >= count ? -1 : target;
}

// context_ is declared before the widgets in the class, so it is initialised first and the other
// initialisers may use it.
MessageView::MessageView(const PageContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      text_view_(new MessageLineView(*context_.theme())),
      previous_(MakeBarLink(*context_.theme(), IDS_MESSAGE_BAR_PREVIOUS, this)),
      next_(MakeBarLink(*context_.theme(), IDS_MESSAGE_BAR_NEXT, this)),
      separator_(new QLabel(UiText(IDS_MESSAGE_BAR_SEPARATOR))),
      view_all_(MakeBarLink(*context_.theme(), IDS_MESSAGE_BAR_VIEW_ALL, this)),
      close_button_(new BitmapButton(*context_.theme(), this, kMessageBarCloseButton)),
      registration_(context_.views(), VIEW_ID_MESSAGE_BAR, this) {
  const QImage* background = context_.theme()->GetImage(kMessageBarBackground);
  // The bar takes the height of the image that paintEvent draws, so the background is not
  // stretched vertically at that height.
  preferred_height_ =
      background && !background->isNull() ? background->height() : kDefaultBarHeight;
  // An explicit hide keeps Qt from showing the empty bar together with its parent.
  QWidget::setVisible(false);

  // The line keeps its left inset, which clears the bell of the bar's left
  // cap; its bottom inset would push the text above the bar's middle.
  text_view_->setContentsMargins(12, 0, 0, 0);
  text_view_->SetDelegate(this);
  separator_->setTextFormat(Qt::PlainText);
  QPalette palette = separator_->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(kMessageBarSeparatorColor));
  separator_->setPalette(palette);
  QWidget* spacer = new QWidget();
  spacer->setFixedSize(kMessageBarStyle.spacer_width, preferred_height_);

  // The links and the separator were made without a parent; adding them to a layout installed on
  // this widget makes them its children, so the bar deletes them.
  QHBoxLayout* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addSpacing(4);
  // The text line alone has a stretch factor, so it takes the spare width and keeps the controls
  // at the right end.
  layout->addWidget(text_view_, 1, Qt::AlignVCenter);
  layout->addSpacing(12);
  QWidget* const right[] = {previous_, next_, separator_, view_all_, close_button_};
  for (QWidget* widget : right) {
    // The first control already has the 12 pixel gap before it; the others get 4 pixels each.
    if (widget != previous_) layout->addSpacing(4);
    layout->addWidget(widget, 0, Qt::AlignVCenter);
  }
  layout->addWidget(spacer, 0, Qt::AlignVCenter);
  UpdateNavigation();

  // Observing starts last, when the widgets that the callbacks write to exist. The destructor
  // undoes both registrations.
  if (PushMessageModel* model = context_.data().push_messages()) model->AddObserver(this);
  if (ContactsModel* contacts = context_.data().contacts()) contacts->AddObserver(this);
}

MessageView::~MessageView() {
  if (ContactsModel* contacts = context_.data().contacts()) contacts->RemoveObserver(this);
  if (PushMessageModel* model = context_.data().push_messages()) model->RemoveObserver(this);
}

void MessageView::OnContactsReloaded() { ShowAgain(); }

void MessageView::OnContactAdded(const scoped_refptr<Protobuf::Contact>& contact) { ShowAgain(); }

void MessageView::OnContactRemoved(const scoped_refptr<Protobuf::Contact>& contact) { ShowAgain(); }

void MessageView::OnContactChanged(const scoped_refptr<Protobuf::Contact>& contact) { ShowAgain(); }

// After Close the queue is empty, so a contact change does not bring an old message back.
void MessageView::ShowAgain() {
  if (has_message_ && index_ >= 0 && index_ < message_count()) ShowMessage(messages_[index_]);
}

// Code in this class that has already settled the state calls QWidget::setVisible directly and so
// skips this test.
void MessageView::setVisible(bool visible) {
  if (visible && !has_message_) return;
  QWidget::setVisible(visible);
}

QSize MessageView::sizeHint() const { return QSize(0, preferred_height_); }

// The state is cleared before hiding, so code that reacts to the hide already finds no message
// held. The text and links keep their old look until the next notification refreshes them.
void MessageView::Close() {
  has_message_ = false;
  messages_.clear();
  index_ = 0;
  // The client view lays out again when the bar hides.
  QWidget::setVisible(false);
}

void MessageView::OnNotificationsPending() {}

void MessageView::OnNotificationReady(const scoped_refptr<PushNotification>& notification) {
  if (!notification) return;
  // Read before the append, because it decides whether the new message is the first and must be
  // shown. Later ones only lengthen the queue: a reader at index 0 of 2 stays there when a third
  // arrives.
  const bool held_before = !messages_.empty();
  messages_.push_back(notification);
  has_message_ = true;
  if (!context_.hub()->IsPhotoDetailHidden()) {
    // The panes are away for the photo detail: the message waits, and the
    // bar shows when they return.
    if (!held_before) {
      index_ = 0;
      ShowMessage(notification);
    }
    UpdateNavigation();
    return;
  }
  // isHidden() reads the bar's own flag, so a bar that is invisible only because its window is
  // hidden does not enter this branch.
  if (isHidden() && parentWidget()) {
    // A bar hidden with messages (the panes were away) keeps its place.
    if (!held_before) index_ = 0;
    QWidget::setVisible(true);
    ShowMessage(messages_[index_]);
    UpdateNavigation();
    return;
  }
  // index_ needs no reset here, since an empty queue already has index 0.
  if (!held_before) ShowMessage(notification);
  UpdateNavigation();
}

void MessageView::ShowMessage(const scoped_refptr<PushNotification>& message) {
  if (!CHECKED(message.get())) return;
  text_view_->Clear();
  const PageDataDoor& data = context_.data();
  MainUIHub* hub = context_.hub();
  // A user is named as the rest of the window names him (the news rows,
  // the left panel), else by the notice's text.
  const SharedAlbumNotification* share =
      dynamic_cast<const SharedAlbumNotification*>(message.get());
  const UniqueID shared_album = share ? share->album_id : UniqueID();
  const PersonNameSources names = WindowPersonNames(hub, data);
  // The lambdas capture locals by reference, which is sound because BuildMessageBarText calls them
  // before it returns and does not keep them.
  const MessageBarText text = BuildMessageBarText(
      *message,
      [&names, &shared_album](int64 user_id) {
        return PersonName(names, user_id, shared_album, QString());
      },
      [&data](const UniqueID& album) { return KnownAlbum(data, album); });
  if (!text.shown) return;
  if (!text.text.isEmpty()) {
    QLabel* label = text_view_->AddLabel(text.text);
    // Read on the bar's light band, unlike the grey of the news rows.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(kMessageBarTextColor));
    label->setPalette(palette);
  }
  if (text.has_link) {
    // OnItemCommand reads the album back under this same key when the link is clicked.
    NavigationParams params(kDisplayCommand);
    params.SetUniqueID(kAlbumParamKey, text.album);
    text_view_->AddLink(text.link_text, &params);
  }
  has_message_ = true;
  text_view_->updateGeometry();
  update();
}

void MessageView::UpdateNavigation() {
  const bool previous = index_ > 0;
  // message_count() is an int, so an empty queue gives 0 < -1, which is false; the unsigned size()
  // would wrap to a huge number.
  const bool next = index_ < message_count() - 1;
  const bool separator = previous || next;
  // Nothing is repainted when the widgets already match. With three messages, index 0 enables only
  // next, index 1 both and index 2 only previous; a single message disables both and hides the
  // separator.
  if (previous_->isEnabled() == previous && next_->isEnabled() == next &&
      separator_->isHidden() == !separator)
    return;
  previous_->setEnabled(previous);
  next_->setEnabled(next);
  separator_->setVisible(separator);
  update();
}

void MessageView::ButtonPressed(QAbstractButton* sender) {
  if (sender == close_button_) Close();
}

void MessageView::LinkClicked(Link* source, int event_flags) {
  int target;
  if (source == previous_) {
    target = GetMessageBarTarget(index_, message_count(), -1);
  } else if (source == next_) {
    target = GetMessageBarTarget(index_, message_count(), 1);
  } else if (source == view_all_) {
    Close();
    context_.navigator()->NavigateTo(kHomePageId);
    return;
  } else {
    return;
  }
  // A target of -1 means that there is no message in that direction, and the bar stays as it is.
  if (messages_.empty() || target == index_ || target < 0) return;
  index_ = target;
  ShowMessage(messages_[index_]);
  UpdateNavigation();
}

void MessageView::OnItemCommand(QWidget* view, const NavigationParams* params) {
  if (!CHECKED(index_ >= 0 && index_ < (int)messages_.size())) return;
  UniqueID album;
  if (!params || !params->IsCommand(kDisplayCommand) ||
      !params->GetUniqueID(kAlbumParamKey, &album) || !album.IsValid())
    return;
  // Copied before Close, so the navigation below does not depend on the caller's object while the
  // bar is being taken down.
  const NavigationParams command = *params;
  // Opening the only message's album uses up the bar; with several messages it stays so that the
  // others can still be read.
  if (messages_.size() == 1) Close();
  context_.navigator()->NavigateWithParamsObject(kPhotosPageId, &command);
}

void MessageView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintThreePartH(*context_.theme(), &painter, kMessageBarBackground, rect());
}
