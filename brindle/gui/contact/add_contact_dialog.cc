/*
 * Lets the user search for people by a typed word and add the chosen ones as contacts. Search()
 * sends the word to the data layer and OnSearchResult() takes the reply, which
 * FilterSearchResults() turns into new Contact messages. ContactSearchList then shows one
 * ContactSearchRow for each message. The dialog's results_ and the list's rows_ run in parallel,
 * index for index, and AddChecked() relies on this to lead a tick back to its contact. The ticked
 * contacts go to the model's pending list and are handed over in one call.
 */
#include "brindle/gui/contact/add_contact_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "brindle/data/data_layer.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/contact/contact_list_data.h"
#include "brindle/gui/contact/contact_list_view.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/elided_label.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/frame/page_parts.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/contact_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/proto/Protobuf.pb.h"

namespace {

// Left edges of the four columns, 90 pixels apart. The header and the rows both use them, which
// keeps the captions above their cells.
const int kColumnX[] = {10, 100, 190, 280};

QLabel* NewLabel(BrindleThemeProvider& theme, QWidget* parent, const QString& text, QRgb color) {
  QLabel* label = NewPlainLabel(theme, parent, text, color);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

// A search result's text in its column: "…" when it does not fit, whole in
// the tooltip.
QLabel* NewElidedLabel(BrindleThemeProvider& theme, QWidget* parent, const QString& text,
                       Qt::TextElideMode mode) {
  ElidedLabel* label = new ElidedLabel(parent, mode);
  label->setFont(theme.GetDefaultFont());
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(kDialogLabelTextColor));
  label->setPalette(palette);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->SetFullText(text);
  return label;
}

// Places the labels (and a trailing tick box) in the four columns.
void LayOutColumns(const std::vector<QWidget*>& cells, int row_height) {
  // Centres the cells in the row: with a row of 30 and cells of 20 pixels, y would be 5.
  const int y = (row_height - kAddContactDialogStyle.cell_height) / 2;
  // The limit of 4 is the length of kColumnX; a fifth column needs a new entry there and a higher
  // limit here.
  for (size_t i = 0; i < cells.size() && i < 4; ++i) {
    // The cast gives null for a label, so only a real tick box gets the narrow width. The header's
    // caption above it is a label and keeps the full cell width.
    const bool tick = qobject_cast<BitmapCheckBox*>(cells[i]) != nullptr;
    cells[i]->setGeometry(
        kColumnX[i], y,
        tick ? kAddContactDialogStyle.tick_width : kAddContactDialogStyle.cell_width,
        kAddContactDialogStyle.cell_height);
  }
}

// The captions above the results. Their order must match the order in which ContactSearchRow fills
// its cells, since both are placed by index alone.
class SearchHeader : public QWidget {
 public:
  SearchHeader(BrindleThemeProvider& theme, QWidget* parent) : QWidget(parent) {
    for (UiTextId id : {IDS_CONTACT_SEARCH_NICKNAME, IDS_CONTACT_ACCOUNT_HEADER,
                        IDS_CONTACT_SEARCH_SOURCE, IDS_CONTACT_SEARCH_CHOOSE})
      labels_.push_back(NewLabel(theme, this, UiText(id), kDialogLabelTextColor));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override { LayOutColumns(labels_, height()); }

 private:
  std::vector<QWidget*> labels_;
};

}  // namespace

// Compares each account with the model's contacts in turn and builds a new message for those not
// found. Only the model is checked, so a user who occurs twice in the reply is offered twice.
ContactSearchResults FilterSearchResults(const Protobuf::AccountList& accounts, int64 self_id,
                                         const ContactListData& model) {
  ContactSearchResults results;
  for (const Protobuf::Account& account : accounts.accounts()) {
    if (account.user_id() == self_id) continue;
    bool listed = false;
    // A match needs the same non-zero user id, or the same login and account type together.
    // Without the test for 0, an account with no id would match any contact whose contractid is 0
    // too. The login "Ann" matches a listed "ann" if the types agree, but not an "ann" of another
    // type.
    for (const scoped_refptr<Protobuf::Contact>& contact : model.contacts()) {
      // The same user found under another of his names (a mobile number
      // where the contact was added by e-mail) is a contact all the same.
      if ((account.user_id() != 0 && contact->contractid() == account.user_id()) ||
          (EqualIgnoringAsciiCase(contact->loginid(), account.login_id()) &&
           EqualIgnoringAsciiCase(contact->accounttype(), account.account_type()))) {
        listed = true;
        break;
      }
    }
    if (listed) continue;
    // The reply carries accounts while the model takes contacts, so the fields are mapped one by
    // one: the user found becomes contractid, his nickname the memo.
    scoped_refptr<Protobuf::Contact> contact(new Protobuf::Contact);
    contact->set_ownerid(self_id);
    contact->set_contractid(account.user_id());
    contact->set_memo(account.nick_name());
    contact->set_createtime(account.last_modified());
    contact->set_loginid(account.login_id());
    contact->set_accounttype(account.account_type());
    results.push_back(contact);
  }
  return results;
}

// --- ContactSearchRow ---

ContactSearchRow::ContactSearchRow(BrindleThemeProvider& theme,
                                   const scoped_refptr<Protobuf::Contact>& contact,
                                   const std::wstring& korvex_domain, QWidget* parent)
    : QWidget(parent), contact_(contact), tick_box_(new BitmapCheckBox(theme, this, this)) {
  // The order of the pushes is the order of the columns.
  labels_.push_back(
      NewElidedLabel(theme, this, QString::fromStdString(contact->memo()), Qt::ElideRight));
  // Shortened in the middle, so that both the start and the end of a long account name stay
  // readable.
  labels_.push_back(
      NewElidedLabel(theme, this, QString::fromStdString(contact->loginid()), Qt::ElideMiddle));
  labels_.push_back(NewElidedLabel(
      theme, this, AccountSourceText(contact->accounttype(), korvex_domain), Qt::ElideRight));
  tick_box_->SetImages(kPickerCheckBox);
  // Last, to fall in the fourth column. The vector only borrows its widgets; they are children of
  // the row, and Qt deletes them with it.
  labels_.push_back(tick_box_);
}

ContactSearchRow::~ContactSearchRow() {}

// Mirrors the box in ticked_, which AddChecked() reads later. Only status 1 counts as ticked.
void ContactSearchRow::ButtonPressed(QAbstractButton* sender) {
  if (sender == tick_box_) ticked_ = tick_box_->status() == 1;
}

void ContactSearchRow::resizeEvent(QResizeEvent* event) { LayOutColumns(labels_, height()); }

// --- ContactSearchList ---

ContactSearchList::ContactSearchList(BrindleThemeProvider& theme, const std::wstring& korvex_domain,
                                     QWidget* parent)
    : ExtensiveScrollView(new ExtensiveScrollBar(theme, true), new ExtensiveScrollBar(theme, false),
                          nullptr, parent),
      theme_(theme),
      korvex_domain_(korvex_domain),
      contents_(new ContactRowsContents(this, 0)) {
  // No pointer is kept, because contents_ is the parent and deletes the header with itself.
  new SearchHeader(theme_, contents_);
  SetHideScrollBars(false, true);
  SetContents(contents_);
}

ContactSearchList::~ContactSearchList() {}

void ContactSearchList::SetResults(const ContactSearchResults& results) {
  // Deleting a row also takes it out of its parent's children. The pointers left in rows_ are
  // stale until the clear() that follows.
  for (ContactSearchRow* row : rows_) delete row;
  rows_.clear();
  for (const scoped_refptr<Protobuf::Contact>& contact : results) {
    ContactSearchRow* row = new ContactSearchRow(theme_, contact, korvex_domain_, contents_);
    // Qt does not show a child added to a parent that is already visible, so a row made after a
    // search needs this call.
    row->show();
    rows_.push_back(row);
  }
  // The number of rows may have changed, so the new ones need their places before the repaint.
  Layout();
  update();
}

void ContactSearchList::Layout() {
  ExtensiveScrollView::Layout();
  contents_->Layout();
}

// --- AddContactDialog ---

AddContactDialog::AddContactDialog(BrindleThemeProvider& theme,
                                   std::shared_ptr<ContactListData> model,
                                   const std::wstring& korvex_domain)
    : theme_(theme),
      model_(std::move(model)),
      list_(new ContactSearchList(theme, korvex_domain, this)),
      field_(nullptr),
      weak_factory_(this) {
  // Comes before the placing further down, which reads width(): 355, from sizeHint().
  setFixedSize(sizeHint());
  // The theme may have no such image; the field then gets an empty one.
  const QImage* background = theme_.GetImage(kSearchField);
  field_ = new ImageTextfield(theme_, background ? *background : QImage(),
                              ImageTextfield::STYLE_DEFAULT, this);
  // What the user types reads in the face of the label beside it.
  field_->SetFieldFont(theme_.GetDefaultFont());
  // Enter in the field searches just as the button does. With the dialog as context object, Qt
  // drops the connection when the dialog is destroyed.
  connect(field_->line_edit(), &QLineEdit::returnPressed, this, [this] { Search(); });
  search_ = new BitmapButton(theme_, this, kSearchButton, this);
  search_->SetText(UiText(IDS_CONTACT_SEARCH));
  search_->SetTextColor(kDialogButtonTextColor);
  QLabel* label = NewLabel(theme_, this, UiText(IDS_CONTACT_SEARCH_LABEL), kDialogLabelTextColor);
  auto make_button = [this](UiTextId text) {
    BitmapButton* button = new BitmapButton(theme_, this, kDialogButton, this);
    button->SetText(UiText(text));
    button->SetTextColor(kDialogButtonTextColor);
    return button;
  };
  ok_ = make_button(IDS_DIALOG_OK);
  cancel_ = make_button(IDS_DIALOG_CANCEL);
  close_ = new BitmapButton(theme_, this, kDialogCloseButton, this);
  field_->setObjectName(QStringLiteral("contact.add.field"));
  search_->setObjectName(QStringLiteral("contact.add.search"));
  ok_->setObjectName(QStringLiteral("contact.add.ok"));

  const int w = width();
  // Measured from the right edge, unlike the other buttons, which have fixed rectangles.
  close_->setGeometry(w - kAddContactDialogStyle.close_right, kAddContactDialogStyle.close_top,
                      kAddContactDialogStyle.close_size, kAddContactDialogStyle.close_size);
  const QSize label_size = label->sizeHint();
  // Centres the label in its strip by its real text height: a strip of 24 and a text of 16 pixels
  // would put it 4 below label_top.
  label->setGeometry(kAddContactDialogStyle.label_x,
                     (kAddContactDialogStyle.label_height - label_size.height()) / 2 +
                         kAddContactDialogStyle.label_top,
                     label_size.width(), label_size.height());
  field_->setGeometry(kAddContactDialogStyle.field);
  search_->setGeometry(kAddContactDialogStyle.search);
  // The width is the same as that of the band drawn in paintEvent(), so the two must change
  // together.
  list_->SetBounds(QRect(kAddContactDialogStyle.list_x, kAddContactDialogStyle.list_top,
                         w - kAddContactDialogStyle.band_side_slack,
                         kAddContactDialogStyle.list_height));
  list_->Layout();
  ok_->setGeometry(kAddContactDialogStyle.ok);
  cancel_->setGeometry(kAddContactDialogStyle.cancel);
}

AddContactDialog::~AddContactDialog() {}

void AddContactDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  field_->line_edit()->setFocus();
}

void AddContactDialog::Search() {
  const QString text = field_->text();
  if (text.isEmpty()) return;
  // The reply comes through a weak pointer, so it is dropped if the dialog has been destroyed by
  // then.
  model_->data().layer()->SearchContacts(
      text.toStdString(),
      base::BindWeak(weak_factory_.GetWeakPtr(), &AddContactDialog::OnSearchResult));
}

// Each reply replaces the results and the rows together, which keeps their indexes equal; a null
// reply empties both. The filter runs on the model as it is now, so a user who became a contact
// since the search was sent is left out.
void AddContactDialog::OnSearchResult(scoped_refptr<Protobuf::AccountList> accounts) {
  results_.clear();
  if (accounts)
    results_ = FilterSearchResults(*accounts, model_->data().layer()->CurrentUserId(), *model_);
  list_->SetResults(results_);
}

void AddContactDialog::AddChecked() {
  if (results_.empty()) return;
  // AddPendingContacts() does not empty the pending list, so contacts left from an earlier call
  // would be handed over again without this.
  model_->ClearPending();
  const std::vector<ContactSearchRow*>& rows = list_->rows();
  // Row i stands for result i. With ticks on rows 0 and 2 of three, results 0 and 2 are copied to
  // the pending list and go out together.
  for (size_t i = 0; i < results_.size() && i < rows.size(); ++i) {
    if (rows[i]->ticked()) model_->AddPending(*results_[i]);
  }
  model_->AddPendingContacts();
}

// A search keeps the dialog open; the other buttons close it. OK adds first, while the rows and
// their ticks still exist.
void AddContactDialog::ButtonPressed(QAbstractButton* sender) {
  if (sender == search_) {
    Search();
    return;
  }
  if (sender == ok_) AddChecked();
  Close();
}

void AddContactDialog::Close() {
  // host_ is null until SetConstrainedHost() is called; without a host this does nothing.
  if (host_) CloseConstrainedDialog(host_);
}

void AddContactDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Painted first, as it fills the whole dialog and would cover the lines and the title.
  PaintNinePart(theme_, &painter, kDialogBackground, rect());
  painter.setPen(QColor::fromRgba(kDialogSeparatorColor));
  // The separators are fixed pixel positions that fit the 355 by 268 size from sizeHint(); a new
  // size needs new numbers here.
  painter.drawLine(11, 220, 344, 220);
  painter.drawLine(11, 70, 344, 70);
  painter.setFont(theme_.GetDefaultBoldFont());
  painter.setPen(QColor::fromRgba(kDialogTitleColor));
  PaintText(&painter, kAddContactDialogStyle.title, Qt::AlignLeft | Qt::AlignVCenter,
            UiText(IDS_CONTACT_ADD));
  PaintNinePart(
      theme_, &painter, kSearchBandBackground,
      QRect(kAddContactDialogStyle.band_x, kAddContactDialogStyle.band_top,
            width() - kAddContactDialogStyle.band_side_slack, kAddContactDialogStyle.band_height));
}
