/*
 * Provides the two dialogs opened from a contact's row: one edits the nickname, the other confirms
 * a delete. Both rest on ContactRowDialog, which remembers the row, its list and the contact's id,
 * so that CurrentRow() can still find the right row when OK is pressed. They leave the real work
 * to that row, through CommitNickname() or ConfirmDelete(). Button presses arrive in
 * ButtonPressed(), which runs the OK action first and then closes the dialog through its host.
 */
#include "brindle/gui/contact/contact_dialogs.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/frame/page_parts.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/plain_tool_tip.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/contact_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/proto/Protobuf.pb.h"

namespace {

// Climbs the parent chain from the row to the nearest list; null for a null row or one outside a
// list. The constructor calls it while the row still exists, as a deleted row has no parents left
// to follow.
ContactListView* ListOf(QWidget* row) {
  for (QWidget* view = row; view; view = view->parentWidget()) {
    if (auto* list = qobject_cast<ContactListView*>(view)) return list;
  }
  return nullptr;
}

QLabel* NewLabel(BrindleThemeProvider& theme, QWidget* parent, const QString& text,
                 const QRect& bounds, QRgb color) {
  QLabel* label = NewPlainLabel(theme, parent, text, color);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setGeometry(bounds);
  return label;
}

}  // namespace

// --- ContactRowDialog ---

ContactRowDialog::ContactRowDialog(BrindleThemeProvider& theme, ContactItemView* row)
    : theme_(theme), row_(row), list_(ListOf(row)), contact_id_(row ? row->contact_id() : 0) {}

ContactRowDialog::~ContactRowDialog() {}

// row_ turns null by itself when the row is deleted, and the id then leads to the new one. If a
// reload replaces the row of contact 42, FindItem(42) is asked for its successor. Callers must
// expect null.
ContactItemView* ContactRowDialog::CurrentRow() const {
  if (row_) return row_;
  return list_ ? list_->FindItem(contact_id_) : nullptr;
}

// The text arrives as a plain int and is cast back, so the compiler will not catch a number that
// is no UiTextId. The dialog is also the button's listener, which brings its presses to
// ButtonPressed().
BitmapButton* ContactRowDialog::MakeButton(int text) {
  BitmapButton* button = new BitmapButton(theme_, this, kDialogButton, this);
  button->SetText(UiText(static_cast<UiTextId>(text)));
  button->SetTextColor(kDialogButtonTextColor);
  return button;
}

void ContactRowDialog::Close() {
  // Without a host there is nothing to close, and the dialog stays as it is.
  if (host_) CloseConstrainedDialog(host_);
}

// Both dialogs are 200 pixels high, so the line at 160 suits both. Their widths differ, so each
// passes its own line end: 289 for a width of 300, 298 for 310.
void ContactRowDialog::PaintFrame(QPainter* painter, const QString& title, int title_x,
                                  int line_end) {
  PaintNinePart(theme_, painter, kDialogBackground, rect());
  painter->setPen(QColor::fromRgba(kDialogSeparatorColor));
  painter->drawLine(11, 160, line_end, 160);
  painter->setFont(theme_.GetDefaultBoldFont());
  painter->setPen(QColor::fromRgba(kDialogTitleColor));
  PaintText(painter,
            QRect(title_x, kContactRowDialogStyle.title_top, kContactRowDialogStyle.title_width,
                  kContactRowDialogStyle.title_height),
            Qt::AlignLeft | Qt::AlignVCenter, title);
}

// --- EditContactDialog ---

EditContactDialog::EditContactDialog(BrindleThemeProvider& theme, ContactItemView* row)
    : ContactRowDialog(theme, row) {
  setFixedSize(sizeHint());
  NewLabel(theme_, this, UiText(IDS_CONTACT_ACCOUNT_LABEL), kContactRowDialogStyle.account_caption,
           kContactDeleteTextColor);
  NewLabel(theme_, this, UiText(IDS_CONTACT_NICKNAME_LABEL),
           kContactRowDialogStyle.nickname_caption, kContactDeleteTextColor);
  // Stays empty until SetContact() fills in the account name.
  login_ =
      NewLabel(theme_, this, QString(), kContactRowDialogStyle.account, kContactDeleteTextColor);
  const QImage* background = theme_.GetImage(kTextFieldBackground);
  field_ = new ImageTextfield(theme_, background ? *background : QImage(),
                              ImageTextfield::STYLE_DEFAULT, this);
  // The nickname reads in the face of the captions beside it.
  field_->SetFieldFont(theme_.GetDefaultFont());
  field_->setGeometry(kContactRowDialogStyle.nickname_field);
  field_->line_edit()->setMaxLength(kMaxNicknameLength);
  // Enter does the same as the OK button, in the same order: commit, then close.
  connect(field_->line_edit(), &QLineEdit::returnPressed, this, [this] {
    OnOk();
    Close();
  });
  ok_ = MakeButton(IDS_DIALOG_OK);
  ok_->setGeometry(kContactRowDialogStyle.edit_ok);
  field_->setObjectName(QStringLiteral("contact.edit.field"));
  ok_->setObjectName(QStringLiteral("contact.edit.ok"));
  cancel_ = MakeButton(IDS_DIALOG_CANCEL);
  cancel_->setGeometry(kContactRowDialogStyle.edit_cancel);
  close_ = new BitmapButton(theme_, this, kDialogCloseButton, this);
  close_->setGeometry(kContactRowDialogStyle.edit_close);
}

EditContactDialog::~EditContactDialog() {}

// Keeps a reference to the message itself, not a copy, so OnOk() changes the caller's contact.
// After a null contact OnOk() does nothing.
void EditContactDialog::SetContact(const scoped_refptr<Protobuf::Contact>& contact) {
  contact_ = contact;
  if (!contact) return;
  login_->setText(QString::fromStdString(contact->loginid()));
  // Cut to the limit of the field: of a nickname of 25 characters the first 20 are shown.
  field_->SetText(QString::fromStdString(contact->memo()).left(kMaxNicknameLength));
}

void EditContactDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  field_->line_edit()->setFocus();
  // With the old nickname selected, typing replaces it at once.
  field_->line_edit()->selectAll();
}

void EditContactDialog::OnOk() {
  if (!contact_) return;
  const std::string text = field_->text().toStdString();
  // Changing "ann" to "Ann" ends here, while "ann" to "anna" goes on.
  if (EqualIgnoringAsciiCase(text, contact_->memo())) return;
  // Looked up before the memo is changed, so a contact that is gone from the list keeps its old
  // nickname.
  ContactItemView* row = CurrentRow();
  if (!row || !row->contact()) return;
  contact_->set_memo(text);
  // A reload may have given the contact a new row and message.
  if (row->contact().get() != contact_.get()) row->contact()->set_memo(text);
  // The row is passed no text, so the new memo must be in its contact before this call.
  row->CommitNickname();
}

void EditContactDialog::ButtonPressed(QAbstractButton* sender) {
  if (sender == ok_) OnOk();
  Close();
}

void EditContactDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintFrame(&painter, UiText(IDS_CONTACT_EDIT_TITLE), 26, 289);
}

// --- DeleteContactDialog ---

DeleteContactDialog::DeleteContactDialog(BrindleThemeProvider& theme, const QString& message,
                                         ContactItemView* row)
    : ContactRowDialog(theme, row) {
  setFixedSize(sizeHint());
  // A plain QWidget takes no focus by default; this lets the dialog hold it and receive Enter in
  // keyPressEvent().
  setFocusPolicy(Qt::StrongFocus);
  message_ = NewLabel(theme_, this, message, kContactRowDialogStyle.delete_message,
                      kContactDeleteTextColor);
  message_->setWordWrap(true);
  // Replaces the vertical centring set by NewLabel(), so that wrapped text starts at the top of
  // its area.
  message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ok_ = MakeButton(IDS_DIALOG_OK);
  ok_->setGeometry(kContactRowDialogStyle.delete_ok);
  ok_->setObjectName(QStringLiteral("contact.delete.ok"));
  cancel_ = MakeButton(IDS_DIALOG_CANCEL);
  cancel_->setGeometry(kContactRowDialogStyle.delete_cancel);
  close_ = new BitmapButton(theme_, this, kDialogCloseButton, this);
  close_->setGeometry(kContactRowDialogStyle.delete_close);
  // Enter closes the dialog also while a button has the focus.
  for (QWidget* button :
       {static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancel_), static_cast<QWidget*>(close_)})
    button->installEventFilter(this);
}

DeleteContactDialog::~DeleteContactDialog() {}

void DeleteContactDialog::SetSubject(const QString& subject) {
  // An empty subject changes nothing: no line is made, and one set earlier stays.
  if (subject.isEmpty()) return;
  const int line = QFontMetrics(message_->font()).height() + 4;
  // Done on the first call only, or the message would move down again with each new subject. With
  // a font height of 14 the line is 18 pixels: the message starts 18 lower and loses 18 of its
  // height, as its bottom edge stays put.
  if (!subject_) {
    subject_ = NewLabel(theme_, this, QString(),
                        QRect(kContactRowDialogStyle.delete_message.topLeft(),
                              QSize(kContactRowDialogStyle.delete_message.width(), line)),
                        kContactDeleteTextColor);
    message_->setGeometry(kContactRowDialogStyle.delete_message.adjusted(0, line, 0, 0));
  }
  subject_->setText(
      QFontMetrics(subject_->font())
          .elidedText(subject, Qt::ElideMiddle, kContactRowDialogStyle.delete_message.width()));
  // The tooltip holds the full subject only when the label had to shorten it; otherwise an empty
  // text replaces that of an earlier subject.
  SetPlainToolTip(subject_, subject_->text() == subject ? QString() : subject);
}

void DeleteContactDialog::ButtonPressed(QAbstractButton* sender) {
  if (sender == ok_) {
    // With no row left for the contact, nothing is deleted and the dialog still closes.
    if (ContactItemView* row = CurrentRow()) row->ConfirmDelete();
  }
  Close();
}

void DeleteContactDialog::keyPressEvent(QKeyEvent* event) {
  // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter. Neither confirms
  // the delete.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    Close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Sees the keys of the three buttons before they do. Returning true keeps Enter from the button,
// so even with the focus on OK it closes the dialog without deleting.
bool DeleteContactDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Close();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void DeleteContactDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintFrame(&painter, UiText(IDS_CONTACT_DELETE_TITLE), 16, 298);
  const QImage* icon = theme_.GetImage(kDialogWarningIcon);
  // A theme without the icon leaves the space blank.
  if (icon && !icon->isNull()) DrawThemeImage(theme_, &painter, QPoint(35, 63), *icon);
}
