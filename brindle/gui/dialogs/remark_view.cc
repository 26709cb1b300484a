/*
 * Edits the note of one photo in an in-window dialog. RemarkView holds the field, the buttons and
 * the exchange with the photos model; RemarkDialog adds the fixed layout, the painting and the
 * picture. The subclass's constructor builds the controls through CreateContents, showing the
 * dialog puts the focus in the field, and OK or Enter runs Save before the host is closed. A photo
 * record that comes late fills the field through OnPhotoAdded, and notices from the thumbnail
 * cache end in ShowPicture, which looks for the best picture anew.
 */
#include "brindle/gui/dialogs/remark_view.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include "brindle/data/gui_data_records.h"
#include "brindle/gui/albums/grid_items.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/dialogs/dialog_skin.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/dialog_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

const QSize kRemarkSize(393, 225);
const int kSeparatorY = 185;

}  // namespace

RemarkView::RemarkView(const PageContext& context, const UniqueID& photo_id, QWidget* parent)
    : QWidget(parent), context_(context), photo_id_(photo_id) {
  // Enter reaches the dialog when the field does not have the focus.
  setFocusPolicy(Qt::StrongFocus);
  // From here on records may arrive, and OnPhotoAdded uses the field, so a subclass has to call
  // CreateContents within its own constructor.
  context_.data().photos()->AddObserver(this);
}

RemarkView::~RemarkView() { context_.data().photos()->RemoveObserver(this); }

void RemarkView::CreateContents() {
  // A theme without this image gives the field an empty one.
  const QImage* background = context_.theme()->GetImage(kTextFieldBackground);
  text_field_ = new ImageTextfield(*context_.theme(), background ? *background : QImage(),
                                   ImageTextfield::STYLE_MULTILINE, this);
  text_field_->SetFieldFont(context_.theme()->GetDefaultFont());
  text_field_->SetTextColor(kRemarkTextColor);
  text_field_->SetPlaceholderText(UiText(IDS_REMARK_PLACEHOLDER));
  // textChanged fires for text set by code as well. The flag tells the two apart, so that a
  // prefilled note does not count as typed by the user.
  connect(text_field_->text_edit(), &QPlainTextEdit::textChanged, this, [this] {
    if (!setting_text_) edited_ = true;
  });
  // Asks for the photo's record when the model does not hold it yet.
  SetNoteText(QString::fromStdWString(CurrentNote()));

  picture_ = new ImageView(*context_.theme(), this);
  picture_->SetImageSize(kRemarkStyle.picture.size());

  ok_button_ = CreateDialogTextButton(*context_.theme(), this, UiText(IDS_DIALOG_OK), this);
  cancel_button_ = CreateDialogTextButton(*context_.theme(), this, UiText(IDS_DIALOG_CANCEL), this);
  close_button_ = CreateDialogCloseButton(*context_.theme(), this, this);
  text_field_->setObjectName(QStringLiteral("note.field"));
  ok_button_->setObjectName(QStringLiteral("note.ok"));
  cancel_button_->setObjectName(QStringLiteral("note.cancel"));
}

void RemarkView::SetNoteText(const QString& text) {
  // The flag needs to be up only during the call, because the connected lambda runs directly
  // inside the change signal.
  setting_text_ = true;
  text_field_->SetText(text);
  setting_text_ = false;
}

std::wstring RemarkView::CurrentNote() const {
  std::wstring note;
  if (!context_.data().photos()->GetPhotoComment(photo_id_, &note)) note.clear();
  return note;
}

bool RemarkView::SendNote() {
  const std::wstring text = text_field_->text().toStdWString();
  // The comparison is with the model's note at this moment. An untouched note sends nothing, while
  // a field emptied over a stored "abc" differs from it and sends the empty text.
  if (text == CurrentNote()) return false;
  context_.data().photos()->SetPhotoComment(photo_id_, text);
  return true;
}

void RemarkView::FocusNote() {
  // The cursor is in the field from the start, so what the user types is
  // the note; a note already there is selected, to be typed over.
  text_field_->field()->setFocus(Qt::OtherFocusReason);
  if (!text_field_->text().isEmpty()) text_field_->SelectAll();
}

void RemarkView::CloseDialog() {
  if (host_) CloseConstrainedDialog(host_);
}

void RemarkView::ButtonPressed(QAbstractButton* sender) {
  if (sender == ok_button_) {
    Save();
    CloseDialog();
  } else if (sender == cancel_button_ || sender == close_button_) {
    CloseDialog();
  }
}

void RemarkView::OnPhotoAdded(const PhotoRecord& record) {
  if (record.id != photo_id_ || edited_) return;
  const QString note = QString::fromStdWString(CurrentNote());
  // Nothing to show, or shown already. Going on would select the text again and move the focus for
  // each further record of this photo.
  if (note.isEmpty() || note == text_field_->text()) return;
  SetNoteText(note);
  FocusNote();
}

void RemarkView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FocusNote();
}

void RemarkView::keyPressEvent(QKeyEvent* event) {
  // The field keeps Enter for itself (a new line): what comes here was
  // pressed elsewhere in the dialog.
  if (IsPlainEnterKey(event)) {
    event->accept();
    Save();
    CloseDialog();
    return;
  }
  QWidget::keyPressEvent(event);
}

RemarkDialog::RemarkDialog(const PageContext& context, const UniqueID& photo_id,
                           const QImage& thumbnail, QWidget* parent)
    : RemarkView(context, photo_id, parent),
      thumbnail_(thumbnail),
      thumbs_(context.data().thumbnails()),
      // The place of a photo tile's picture: the dialog shares the tile's
      // sharper picture (the cache makes one per photo and density), drawn
      // a little smaller here.
      sharp_(thumbs_.get(), this, SharpTiles::Kind::kPhoto,
             GetPhotoItemGeometry(PhotoGridItem::GetTileSize(), false).image.size()) {
  // The picture control is made by CreateContents, so ShowPicture can only follow it. The cache is
  // observed last, since its notices call ShowPicture too.
  CreateContents();
  ShowPicture();
  resize(kRemarkSize);
  if (thumbs_) thumbs_->AddObserver(this);
}

RemarkDialog::~RemarkDialog() {
  sharp_.Clear();
  if (thumbs_) thumbs_->RemoveObserver(this);
}

void RemarkDialog::ShowPicture() {
  QImage shown;
  if (thumbs_) {
    // The pixel ratio is read on each call, so a dialog moved to a denser screen asks for the size
    // that fits there. A null picture here falls back to the thumbnail.
    shown = sharp_.Find(photo_id(), SharpTiles::DevicePixels(sharp_.place(), devicePixelRatioF()));
    if (shown.isNull()) shown = thumbs_->PeekPhotoThumbnail(photo_id());
  }
  if (shown.isNull()) shown = thumbnail_;
  picture()->SetPhoto(shown);
}

void RemarkDialog::showEvent(QShowEvent* event) {
  RemarkView::showEvent(event);
  // The sharper picture may be in the cache already, in which case no notice need be waited for;
  // hence the ShowPicture right after.
  sharp_.Show({photo_id()}, devicePixelRatioF());
  ShowPicture();
}

void RemarkDialog::hideEvent(QHideEvent* event) {
  sharp_.Clear();
  RemarkView::hideEvent(event);
}

void RemarkDialog::OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                                         const QImage& thumbnail) {
  // The image passed in is not used. ShowPicture asks the cache again, so a thumbnail that comes
  // late cannot replace a sharper picture already on show.
  if (photo == photo_id()) ShowPicture();
}

void RemarkDialog::OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                                           int32 degrees) {
  if (photo == photo_id()) ShowPicture();
}

void RemarkDialog::OnSharpPictureReady(SharpTiles::Kind kind, const UniqueID& id) {
  if (kind == SharpTiles::Kind::kPhoto && id == photo_id()) ShowPicture();
}

void RemarkDialog::Save() { SendNote(); }

QSize RemarkDialog::sizeHint() const { return kRemarkSize; }

void RemarkDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintDialogSkin(theme(), &painter, rect(), UiText(IDS_REMARK_TITLE));
  // From x 11 to 382 the line leaves 11 pixels free on the left of the 393 wide dialog and 10 on
  // the right.
  PaintDialogSeparator(&painter, 11, kSeparatorY, 382, kSeparatorY);
}

void RemarkDialog::resizeEvent(QResizeEvent* event) { Layout(); }

void RemarkDialog::Layout() {
  picture()->setGeometry(kRemarkStyle.picture);
  text_field()->setGeometry(kRemarkStyle.field);
  text_field()->SetMaxLength(kMaxNoteLength);
  ok_button()->setGeometry(kRemarkStyle.ok);
  cancel_button()->setGeometry(kRemarkStyle.cancel);
  close_button()->setGeometry(kRemarkStyle.close);
}
