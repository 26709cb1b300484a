/*
 * Shows the contacts as a scrolling column of rows and turns mouse input on a row into selecting,
 * editing or deleting its contact. Rows are child widgets of the scroll contents, which stacks
 * those not hidden, so adding or dropping one is followed by Layout(). A row hands the user's
 * choice to ContactListData and does not remove itself: rows come and go through the list's
 * ContactListSink methods. Face photos take their own path: the list asks the data layer when a
 * row is added, and the answer finds its row again by contact id, or is dropped if that row has
 * gone.
 */
#include "brindle/gui/contact/contact_list_view.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/data_layer.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/contact/contact_dialogs.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/contact_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/proto/Protobuf.pb.h"

namespace {

// Side of the square face picture. It also shifts the text columns of a contact row, which start
// at this size plus a style offset.
const int kFaceSize = 20;
// Wide enough for both actions.
const int kMinRowWidth = 520;

// The edges do not count: for x = 10 and width = 20 the accepted columns are 11 to 29. An empty
// box, or one a single pixel wide, holds no point.
bool StrictlyInside(const QRect& area, const QPoint& point) {
  return point.x() > area.x() && point.x() < area.x() + area.width() && point.y() > area.y() &&
         point.y() < area.y() + area.height();
}

// Without a usable image nothing is drawn, and what was painted before stays.
void StretchImage(BrindleThemeProvider& theme, QPainter* painter, const ThemeImage& image,
                  const QRect& rect) {
  const QImage* bitmap = theme.GetImage(image);
  if (bitmap && !bitmap->isNull()) DrawThemeImage(theme, painter, rect, *bitmap);
}

// One frame of a strip of `frames` frames side by side.
void PaintFrame(BrindleThemeProvider& theme, QPainter* painter, const ThemeImage& strip, int frame,
                int x, int row_height) {
  const QImage* bitmap = theme.GetImage(strip);
  if (!bitmap || bitmap->isNull()) return;
  // A strip of 60 px with 3 frames gives 20 px a frame, so frame 1 is cut from x = 20. A frame
  // count of 0 is taken as 1 to avoid dividing by zero.
  const int width = bitmap->width() / std::max(strip.frames, 1);
  DrawThemeImage(theme, painter,
                 QRect(x, (row_height - bitmap->height()) / 2, width, bitmap->height()), *bitmap,
                 QRect(frame * width, 0, width, bitmap->height()));
}

// Text wider than the box loses its middle, so the start and the end of a long account name stay
// readable. The width is measured with the painter's current font, which must therefore be set
// before the call.
void DrawLabel(QPainter* painter, const QString& text, const QRect& box, QRgb color) {
  painter->setPen(QColor::fromRgba(color));
  const QFontMetrics metrics(painter->font());
  PaintText(painter, box, Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(text, Qt::ElideMiddle, box.width()));
}

}  // namespace

// --- ContactRowView ---

ContactRowView::ContactRowView(BrindleThemeProvider& theme, int kind, QWidget* parent)
    : QWidget(parent), theme_(theme), kind_(kind) {
  // A painter opened on a widget starts with the widget's font, so DrawLabel() measures and draws
  // with this one.
  setFont(theme_.GetDefaultFont());
}

ContactRowView::~ContactRowView() {}

// The line goes on after the image, which would otherwise cover it; in a row 30 px high it lies at
// y = 29.
void ContactRowView::PaintBackground(QPainter* painter, const ThemeImage& image) {
  StretchImage(theme_, painter, image, rect());
  painter->setPen(QColor::fromRgba(kContactRowLineColor));
  painter->drawLine(0, height() - 1, width(), height() - 1);
}

// Paints the header's two column titles. ContactItemView replaces this whole method and shares
// only PaintBackground().
void ContactRowView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintBackground(&painter, kContactRowBackground);
  const int y = (height() - kContactRowStyle.label_height) / 2;
  DrawLabel(&painter, UiText(IDS_CONTACT_ACCOUNT_HEADER),
            QRect(kContactRowStyle.account_header_x, y, kContactRowStyle.column_width,
                  kContactRowStyle.label_height),

            kContactRowTextColor);
  DrawLabel(&painter, UiText(IDS_CONTACT_NICKNAME_HEADER),
            QRect(kContactRowStyle.nickname_header_x, y, kContactRowStyle.column_width,
                  kContactRowStyle.label_height),

            kContactRowTextColor);
}

// --- ContactItemView ---

ContactItemView::ContactItemView(BrindleThemeProvider& theme, ContactListData* model,
                                 MainUIHub* hub, QWidget* parent)
    : ContactRowView(theme, 1, parent), model_(model), hub_(hub) {
  // Without tracking, Qt reports moves only while a button is held down, and the hover state would
  // not follow the mouse.
  setMouseTracking(true);
  // The default picture stays until SetFacePhoto() replaces it. If the theme has none, face_ stays
  // null and paintEvent() leaves the place empty.
  const QImage* avatar = theme.GetImage(kDefaultAvatarLarge);
  if (avatar) face_ = *avatar;
}

ContactItemView::~ContactItemView() {}

// The id is copied here and is 0 without a contact. FindItem() compares this copy, so a later
// change of the message's id would not be noticed.
void ContactItemView::SetContact(const scoped_refptr<Protobuf::Contact>& contact) {
  contact_ = contact;
  contact_id_ = contact ? contact->contractid() : 0;
  update();
}

// Changes the look only and does not tell the model, so DeselectOthers() can call it without
// starting another selection.
void ContactItemView::SetSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void ContactItemView::ConfirmDelete() {
  if (!contact_) {
    CHECK(false);
    return;
  }
  // The model removes this row: keep the contact alive for the call.
  scoped_refptr<Protobuf::Contact> contact = contact_;
  // This call can end in RemoveItem() dropping this very row, so no member is used after it.
  // DropRow() defers the deletion, which keeps the object valid until the handler has returned.
  model_->DeleteContact(contact);
}

void ContactItemView::CommitNickname() {
  if (!contact_) {
    CHECK(false);
    return;
  }
  model_->ModifyContact(contact_);
  // The nickname is read from the shared message at each paint, so a repaint is enough to show the
  // new one.
  update();
}

// static
ContactItemView::Area ContactItemView::AreaAt(const QPoint& point) {
  if (StrictlyInside(kContactRowStyle.edit_box, point)) return kAreaEdit;
  if (StrictlyInside(kContactRowStyle.delete_box, point)) return kAreaDelete;
  return kAreaNone;
}

void ContactItemView::UpdateHover(const QPoint& point) {
  const Area area = AreaAt(point);
  const bool edit = area == kAreaEdit;
  const bool remove = area == kAreaDelete;
  // Moves arrive in quick succession; a repaint is needed only when one of the two icons changes
  // its frame.
  if (edit != edit_hovered_ || remove != delete_hovered_) {
    edit_hovered_ = edit;
    delete_hovered_ = remove;
    update();
  }
  if (edit || remove) {
    setCursor(theme().GetHandCursor());
  } else {
    unsetCursor();
  }
}

void ContactItemView::enterEvent(QEnterEvent* event) {
  hot_ = true;
  // A row not yet selected picks up its hover state with the first mouse move instead; until then
  // both flags are false.
  if (selected_) UpdateHover(event->position().toPoint());
  update();
}

void ContactItemView::leaveEvent(QEvent* event) {
  hot_ = false;
  // A selected row keeps its actions painted after the mouse leaves, so the icons must go back to
  // their normal frame.
  edit_hovered_ = false;
  delete_hovered_ = false;
  unsetCursor();
  update();
}

void ContactItemView::mouseMoveEvent(QMouseEvent* event) {
  UpdateHover(event->position().toPoint());
}

// Qt sends the release to the widget that accepted the press. QWidget's own handler ignores
// presses, which would pass them to the parent, and mouseReleaseEvent() would not run here.
void ContactItemView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ContactItemView::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  // The delete area is left out because a release there opens the delete dialog, and the edit
  // dialog must not come up with it.
  if (event->button() == Qt::LeftButton && AreaAt(event->position().toPoint()) != kAreaDelete)
    OpenEditDialog();
}

void ContactItemView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The areas react only in the states in which paintEvent() draws the actions; otherwise a click
  // there just selects the row.
  if (hot_ || selected_) {
    const Area area = AreaAt(event->position().toPoint());
    if (area == kAreaEdit) {
      OpenEditDialog();
    } else if (area == kAreaDelete) {
      OpenDeleteDialog();
      // Deleting leaves the selection as it was, while a click on edit goes on and selects the row
      // too.
      return;
    }
  }
  selected_ = true;
  update();
  // DeselectOthers() skips the row of the contact it is given, so this row keeps the flag set
  // above.
  model_->SelectContact(contact_);
}

void ContactItemView::OpenEditDialog() {
  if (!contact_) return;
  EditContactDialog* dialog = new EditContactDialog(theme(), this);
  dialog->SetContact(contact_);
  hub_->ShowDialog(dialog);
}

void ContactItemView::OpenDeleteDialog() {
  DeleteContactDialog* dialog =
      new DeleteContactDialog(theme(), UiText(IDS_CONTACT_DELETE_QUESTION), this);
  // The contact by the name the user gave it, else its account name.
  if (contact_) {
    const std::string name = contact_->memo().empty() ? contact_->loginid() : contact_->memo();
    dialog->SetSubject(ConfirmSubject({QString::fromStdString(name)}, IDS_CONFIRM_SUBJECT_ONE));
  }
  hub_->ShowDialog(dialog);
}

void ContactItemView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const bool lit = hot_ || selected_;
  // Selected wins over hot when both are true.
  PaintBackground(
      &painter, selected_ ? kContactRowSelected : (hot_ ? kContactRowHot : kContactRowBackground));
  const int h = height();
  if (!face_.isNull()) {
    // The face is scaled to 20 x 20 whatever its own size, which looks rough without smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    DrawThemeImage(theme(), &painter,
                   QRect(kContactRowStyle.face_x, (h - kFaceSize) / 2, kFaceSize, kFaceSize),
                   face_);
  }
  const QRgb text_color = lit ? kContactRowHotTextColor : kContactRowTextColor;
  const int y = (h - kContactRowStyle.label_height) / 2;
  if (contact_) {
    // The header row places its titles by separate style values, so moving a column here also
    // means moving its title there.
    DrawLabel(&painter, QString::fromStdString(contact_->loginid()),
              QRect(kFaceSize + kContactRowStyle.account_after_face, y,
                    kContactRowStyle.column_width, kContactRowStyle.label_height),
              text_color);
    DrawLabel(&painter, QString::fromStdString(contact_->memo()),
              QRect(kFaceSize + kContactRowStyle.nickname_after_face, y,
                    kContactRowStyle.column_width, kContactRowStyle.label_height),
              text_color);
  }
  // A row neither hot nor selected ends here, without the edit and delete actions.
  if (!lit) return;
  // Frame 1 is the hovered look. Only the box's x is used, as PaintFrame() centres the icon in the
  // row's height.
  PaintFrame(theme(), &painter, kContactRowEditIcon, edit_hovered_ ? 1 : 0,
             kContactRowStyle.edit_box.x(), h);
  DrawLabel(&painter, UiText(IDS_CONTACT_EDIT), kContactRowStyle.edit_text,
            kContactRowHotTextColor);
  PaintFrame(theme(), &painter, kContactRowDeleteIcon, delete_hovered_ ? 1 : 0,
             kContactRowStyle.delete_box.x(), h);
  DrawLabel(&painter, UiText(IDS_CONTACT_DELETE), kContactRowStyle.delete_text,
            kContactRowHotTextColor);
}

// --- ContactRowsContents ---

ContactRowsContents::ContactRowsContents(ExtensiveScrollView* owner, int min_width)
    : owner_(owner), min_width_(min_width) {}

ContactRowsContents::~ContactRowsContents() {}

std::vector<QWidget*> ContactRowsContents::ShownRows() const {
  std::vector<QWidget*> rows;
  for (QObject* child : children()) {
    QWidget* row = qobject_cast<QWidget*>(child);
    // isHidden() is used rather than isVisible(), which is false for every row as long as the page
    // itself is not on screen.
    if (row && !row->isHidden()) rows.push_back(row);
  }
  return rows;
}

// With a minimum of 520, a visible width of 400 gives 520 and one of 800 gives 800.
int ContactRowsContents::RowWidth() const {
  return std::max(min_width_, owner_->GetVisibleRect().width());
}

// The header counts as a row: with three contacts the height is 4 * 30 = 120, the same as Layout()
// reaches.
QSize ContactRowsContents::GetPreferredSize() const {
  return QSize(RowWidth(), static_cast<int>(ShownRows().size()) * ContactRowView::kHeight);
}

void ContactRowsContents::Layout() {
  int y = 0;
  for (QWidget* row : ShownRows()) {
    row->setGeometry(0, y, RowWidth(), ContactRowView::kHeight);
    y += ContactRowView::kHeight;
  }
  resize(RowWidth(), y);
}

// --- ContactListView ---

// The face-photo answers: the list clears the back pointer when it goes, so
// a late photo finds no list.
class ContactListView::FaceCallback : public FacePhotoCallback {
 public:
  explicit FaceCallback(ContactListView* list) : list_(list) {}
  void Clear() { list_ = nullptr; }
  void OnFacePhotoDownloaded(int64 user_id, bool success, const std::string& image) override {
    if (list_) list_->OnFacePhoto(user_id, success, image);
  }

 private:
  ContactListView* list_;
};

ContactListView::ContactListView(BrindleThemeProvider& theme, ContactListData* model,
                                 MainUIHub* hub, ContactPageHost* page, QWidget* parent)
    : ExtensiveScrollView(new ExtensiveScrollBar(theme, true), new ExtensiveScrollBar(theme, false),
                          nullptr, parent),
      theme_(theme),
      model_(model),
      hub_(hub),
      page_(page),
      rows_(new ContactRowsContents(this, kMinRowWidth)),
      header_(new ContactRowView(theme, 0, rows_)) {
  SetHideScrollBars(false, true);
  SetContents(rows_);
  // Contacts the model already holds get their rows here, since the page connects the list as sink
  // only after this constructor.
  for (const scoped_refptr<Protobuf::Contact>& contact : model_->contacts()) AddItem(contact);
  Layout();
}

ContactListView::~ContactListView() {
  if (face_callback_) face_callback_->Clear();
}

void ContactListView::AddItem(const scoped_refptr<Protobuf::Contact>& contact) {
  ContactItemView* row = new ContactItemView(theme_, model_, hub_, rows_);
  row->SetContact(contact);
  // A child made while its parent is visible starts hidden, and ShownRows() would skip it.
  row->show();
  items_.push_back(row);
  // The row is in items_ before the photo is asked for, because OnFacePhoto() ignores an answer
  // whose id has no row.
  AskFacePhoto(contact->contractid());
  Layout();
  if (page_) page_->ShowEmptyTip(false);
}

void ContactListView::DropRow(ContactItemView* row) {
  // A row may be the one whose handler runs: it is detached now, freed later.
  row->hide();
  // Detaching also takes the row out of the contents' children, so the next Layout() closes the
  // gap.
  row->setParent(nullptr);
  row->deleteLater();
}

// Rows are matched by message object, not by id: an equal copy of the contact would remove
// nothing.
void ContactListView::RemoveItem(const scoped_refptr<Protobuf::Contact>& contact) {
  auto found = std::find_if(items_.begin(), items_.end(), [&](ContactItemView* row) {
    return row->contact().get() == contact.get();
  });
  if (found != items_.end()) {
    DropRow(*found);
    items_.erase(found);
  }
  // Asked after the erase, so removing the last contact brings up the placeholder.
  if (page_) page_->ShowEmptyTip(items_.empty());
  Layout();
  update();
}

void ContactListView::UpdateItem(const scoped_refptr<Protobuf::Contact>& contact) {
  for (ContactItemView* row : items_) {
    if (row->contact().get() == contact.get()) row->update();
  }
}

// The header is not in items_ and stays. The placeholder is not touched here; ShowEmptyTip() or
// the next AddItem() settles it.
void ContactListView::RemoveAllItems() {
  for (ContactItemView* row : items_) DropRow(row);
  items_.clear();
  Layout();
}

void ContactListView::DeselectOthers(const scoped_refptr<Protobuf::Contact>& contact) {
  for (ContactItemView* row : items_) {
    if (row->selected() && row->contact().get() != contact.get()) row->SetSelected(false);
  }
}

void ContactListView::ShowEmptyTip(bool show) {
  if (page_) page_->ShowEmptyTip(show);
}

ContactItemView* ContactListView::FindItem(int64 user_id) const {
  for (ContactItemView* row : items_) {
    if (row->contact_id() == user_id) return row;
  }
  return nullptr;
}

void ContactListView::AskFacePhoto(int64 user_id) {
  // One callback, made at the first request, serves all rows; the user id in the answer tells them
  // apart.
  if (!face_callback_) face_callback_ = new FaceCallback(this);
  model_->data().layer()->DownloadFacePhoto(user_id, face_callback_.get());
}

void ContactListView::RetryFacePhoto(int64 user_id) {
  // The contact may have been removed during the wait, and then no new request is made.
  if (FindItem(user_id)) AskFacePhoto(user_id);
}

bool ContactListView::FaceWaits(int64 user_id) const {
  const AskAgain* again = face_again_.Find(user_id);
  return again && again->waiting();
}

void ContactListView::OnFacePhoto(int64 user_id, bool success, const std::string& image) {
  ContactItemView* row = FindItem(user_id);
  if (!row) return;
  if (!success) {
    // The retry holds the list weakly, since the wait can outlast it, and carries the id instead
    // of the row, which may be gone by then.
    face_again_.Failed(
        FROM_HERE, user_id, model_->data().layer(),
        base::BindWeak(weak_factory_.GetWeakPtr(), &ContactListView::RetryFacePhoto, user_id));
    return;
  }
  // Forgotten before decoding, so a picture that arrives but cannot be read is not treated as a
  // failed download.
  face_again_.Erase(user_id);
  // JPEG or PNG only; anything else keeps the default picture.
  QImage face;
  if (DecodeAvatarImage(image, &face) && !face.isNull()) row->SetFacePhoto(face);
}

void ContactListView::Layout() {
  // The base class goes first because RowWidth() reads the visible part, which its layout may
  // change.
  ExtensiveScrollView::Layout();
  rows_->Layout();
}

// Fills the space the rows leave free, such as below the last one.
void ContactListView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  StretchImage(theme_, &painter, kContactRowBackground, rect());
}
