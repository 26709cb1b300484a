/*
 * Builds the contacts page: a line of header controls, the contact list, and a placeholder for
 * when there are no contacts. The page creates the ContactListData, lends it to the list as a
 * plain pointer and shares it with the add-contact dialogs, then connects the list as its sink.
 * Questions and changes about contacts are passed on to the contacts model, and the list reports
 * back through ShowEmptyTip(), which makes or deletes the placeholder. Child positions are
 * computed by hand in Layout(), which runs on each resize.
 */
#include "brindle/gui/contact/contact_page.h"

#include <QLabel>
#include <QPainter>

#include "brindle/gui/contact/add_contact_dialog.h"
#include "brindle/gui/contact/contact_list_view.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/empty_tip_view.h"
#include "brindle/gui/frame/deployment_settings.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/page_parts.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/contact_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "core/proto/Protobuf.pb.h"

namespace {

// The placeholder starts this far below the page's top.
const int kEmptyTipTop = 70;

// The listener gets the presses of the new button, and `parent` holds it as a Qt child, so callers
// keep plain pointers.
BitmapButton* NewHeaderButton(BrindleThemeProvider& theme, ButtonListener* listener,
                              const ThemeImage& image, const ThemeImage& icon, UiTextId text,
                              QWidget* parent) {
  BitmapButton* button = new BitmapButton(theme, listener, image, parent);
  button->SetIcon(icon);
  button->SetText(UiText(text));
  button->SetTextColor(kPageHeaderTextColor);
  return button;
}

}  // namespace

// --- AddContactBar ---

AddContactBar::AddContactBar(BrindleThemeProvider& theme, std::shared_ptr<ContactListData> model,
                             const PageContext& context, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      model_(std::move(model)),
      context_(context),
      button_(NewHeaderButton(theme, this, kPageButton, kToolbarAddContactIcon, IDS_CONTACT_ADD,
                              this)) {
  button_->setObjectName(QStringLiteral("contact.add"));
}

AddContactBar::~AddContactBar() {}

// The bar is as wide as its button; the page's Layout() places it by this size.
QSize AddContactBar::sizeHint() const { return button_->sizeHint(); }

void AddContactBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  button_->setGeometry(0, 0, button_->sizeHint().width(), height());
}

// The bar listens to a single button, so the sender needs no check. The dialog takes a share of
// the model and can go on using it if the page goes first.
void AddContactBar::ButtonPressed(QAbstractButton* sender) {
  context_.hub()->ShowDialog(
      new AddContactDialog(theme_, model_, GetKorvexAccountDomain(context_.commands())));
}

// --- ContactPage ---

ContactPage::ContactPage(const PageContext& context)
    : context_(context),
      model_(std::make_shared<ContactListData>(context.data())),
      registration_(
          std::make_unique<ScopedViewRegistration>(context.views(), VIEW_ID_CONTACT_PAGE, this)),
      invite_observer_(context, Brindle::INVITE_FROM_CONTACTS) {
  back_ = NewHeaderButton(*context_.theme(), this, kPageButton, kBackHomeIcon, IDS_PAGE_BACK_HOME,
                          this);
  title_ =
      NewPlainLabel(*context_.theme(), this, UiText(IDS_CONTACT_PAGE_TITLE), kPageHeaderTextColor);
  add_bar_ = new AddContactBar(*context_.theme(), model_, context_, this);
  invite_ = NewHeaderButton(*context_.theme(), this, kPageButton, kToolbarInviteIcon,
                            IDS_CONTACT_INVITE, this);
  invite_->setObjectName(QStringLiteral("contact.invite"));
  // The list adds its rows while it is being built and calls ShowEmptyTip(false) on this page for
  // each, which works because empty_tip_ already starts as null.
  list_ = new ContactListView(*context_.theme(), model_.get(), context_.hub(), this, this);
  // From here on the model's changes reach the list.
  model_->SetSink(list_);
  // The list shows what the model holds already.
  if (context_.data().contacts() && context_.data().contacts()->loaded())
    ShowEmptyTip(model_->contacts().empty());
}

ContactPage::~ContactPage() {
  // Ended first, so that the page is no longer registered while the rest is taken down.
  registration_.reset();
  // An open dialog may keep the model alive after the page, while the list is deleted with the
  // page's other children. Without this the model would call a list that is gone.
  model_->SetSink(nullptr);
}

bool ContactPage::loaded() const {
  const ContactsModel* contacts = context_.data().contacts();
  // Having no contacts model counts as not loaded.
  return contacts && contacts->loaded();
}

void ContactPage::ReloadContacts() { model_->RequestContacts(); }

bool ContactPage::CanAddContact(int64 user_id) { return model_->CanAddContact(user_id); }

std::wstring ContactPage::GetContactName(int64 user_id) {
  const ContactsModel* contacts = context_.data().contacts();
  // Without a contacts model the name is empty.
  return contacts ? contacts->GetContactName(user_id) : std::wstring();
}

bool ContactPage::IsContact(int64 user_id) { return model_->FindContact(user_id) != nullptr; }

void ContactPage::AddContact(int64 user_id) { model_->AddContact(user_id); }

void ContactPage::ShowEmptyTip(bool show) {
  if (!show) {
    // Deleting null is harmless, so hiding a placeholder that is not there needs no check.
    delete empty_tip_;
    empty_tip_ = nullptr;
    return;
  }
  // Repeated calls keep the placeholder already shown instead of stacking a second one.
  if (empty_tip_) return;
  // The page listens to the placeholder's link, which ends in the last branch of ButtonPressed().
  // On a page 50 px high the height would be 50 - 70 = -20, so it is held at 0.
  empty_tip_ = CreateEmptyTipView(
      *context_.theme(), this, 0, kEmptyTipTop, width(), std::max(0, height() - kEmptyTipTop),
      kEmptyContactsPicture, this, kEmptyContactsLinkButton, kEmptyTipAddContactIcon,
      UiText(IDS_CONTACT_ADD), UiText(IDS_CONTACT_EMPTY), 60, &kContactEmptyTextColor);
}

void ContactPage::Layout() {
  const int w = width();
  const int h = height();
  const QSize back = back_->sizeHint();
  back_->setGeometry(0, 0, back.width(), back.height());
  const QSize title = title_->sizeHint();
  // The title is centred on the back button: heights of 40 and 16 put it at y = 12.
  title_->setGeometry(back.width() + kContactPageStyle.title_gap,
                      (back.height() - title.height()) / 2, title.width(), title.height());
  const QSize invite = invite_->sizeHint();
  // The right-hand controls are placed from the edge inwards: at a width of 800, with 100 for the
  // invite button and 90 for the bar, they start at 700 and 610.
  invite_->setGeometry(w - invite.width(), 0, invite.width(), invite.height());
  const QSize bar = add_bar_->sizeHint();
  add_bar_->setGeometry(w - invite.width() - bar.width(), 0, bar.width(), bar.height());
  // The size is held at 0 or more, since a small page could leave less than the slack.
  list_->SetBounds(QRect(kContactPageStyle.list_x, kContactPageStyle.list_top,
                         std::max(0, w - kContactPageStyle.list_width_slack),
                         std::max(0, h - bar.height() - kContactPageStyle.list_height_slack)));
  // The rows take their width from the list's visible part, so they are laid out after its bounds
  // are set.
  list_->Layout();
  // In the page's own coordinates.
  if (empty_tip_) empty_tip_->setGeometry(0, kEmptyTipTop, w, std::max(0, h - kEmptyTipTop));
}

void ContactPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void ContactPage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintPageBackground(*context_.theme(), &painter, this);
}

void ContactPage::ButtonPressed(QAbstractButton* sender) {
  // Senders are told apart by pointer, and any other than these two counts as the placeholder's
  // link. A further button that reports to the page needs its own branch before the last one.
  if (sender == back_) {
    context_.navigator()->NavigateTo(kHomePageId);
  } else if (sender == invite_) {
    invite_observer_.RequestInvitation();
  } else {
    // The placeholder's 添加联系人 link.
    context_.hub()->ShowDialog(new AddContactDialog(*context_.theme(), model_,
                                                    GetKorvexAccountDomain(context_.commands())));
  }
}
