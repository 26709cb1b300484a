/*
 * Puts a transparent Qt text field on a widget that paints a stretched background image behind it.
 * The STYLE_MULTILINE bit decides in the constructor which of line_edit_ and text_edit_ is
 * created; the other stays null, and the accessors test the pointers to choose between them.
 * Layout places the field and runs again when the size, the font or the image changes.
 */
#include "brindle/gui/controls/image_textfield.h"

#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/control_styles.h"

namespace {

// The field shows the box's background through it.
void MakeTransparent(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Window, Qt::transparent);
  widget->setPalette(palette);
  widget->setAutoFillBackground(false);
}

}  // namespace

ImageTextfield::ImageTextfield(BrindleThemeProvider& theme, const QImage& background, int style,
                               QWidget* parent)
    : QWidget(parent), theme_(theme), background_(background), style_(style) {
  if (style_ & STYLE_MULTILINE) {
    text_edit_ = new QPlainTextEdit(this);
    text_edit_->setFrameShape(QFrame::NoFrame);
    text_edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MakeTransparent(text_edit_);
    // The text area of a QPlainTextEdit is drawn on its viewport, a separate widget with its own
    // palette, so both must be transparent for the image to show.
    MakeTransparent(text_edit_->viewport());
    // QPlainTextEdit has no length limit of its own, so the text is cut back after each change.
    connect(text_edit_, &QPlainTextEdit::textChanged, this, [this]() { EnforceMaxLength(); });
  } else {
    line_edit_ = new QLineEdit(this);
    line_edit_->setFrame(false);
    if (style_ & STYLE_PASSWORD) line_edit_->setEchoMode(QLineEdit::Password);
    MakeTransparent(line_edit_);
  }
  setFocusPolicy(Qt::NoFocus);
  // The box itself takes no focus; a setFocus() call on it goes to the inner field.
  setFocusProxy(field());
}

ImageTextfield::~ImageTextfield() {}

QWidget* ImageTextfield::field() const {
  return text_edit_ ? static_cast<QWidget*>(text_edit_) : static_cast<QWidget*>(line_edit_);
}

void ImageTextfield::SetBackgroundImage(const QImage& background) {
  background_ = background;
  // A single-line field is centred on the image's height, so another image can move it.
  Layout();
  update();
}

QString ImageTextfield::text() const {
  return text_edit_ ? text_edit_->toPlainText() : line_edit_->text();
}

void ImageTextfield::SetText(const QString& text) {
  if (text_edit_)
    text_edit_->setPlainText(text);
  else
    line_edit_->setText(text);
}

void ImageTextfield::SetTextColor(QRgb color) {
  QWidget* target = field();
  QPalette palette = target->palette();
  palette.setColor(QPalette::Text, QColor::fromRgba(color));
  target->setPalette(palette);
}

void ImageTextfield::SetFieldFont(const QFont& font) {
  field()->setFont(font);
  // The font changes the field's preferred height, from which Layout works out its place.
  Layout();
}

void ImageTextfield::SetReadOnly(bool read_only) {
  if (text_edit_)
    text_edit_->setReadOnly(read_only);
  else
    line_edit_->setReadOnly(read_only);
}

bool ImageTextfield::read_only() const {
  return text_edit_ ? text_edit_->isReadOnly() : line_edit_->isReadOnly();
}

void ImageTextfield::SetPlaceholderText(const QString& text) {
  if (text_edit_)
    text_edit_->setPlaceholderText(text);
  else
    line_edit_->setPlaceholderText(text);
}

void ImageTextfield::SetMaxLength(int length) {
  max_length_ = length > 0 ? length : 0;
  // 32767 is QLineEdit's own default limit and stands for no limit here. A multi-line field is cut
  // at once if its present text is too long.
  if (line_edit_)
    line_edit_->setMaxLength(max_length_ ? max_length_ : 32767);
  else
    EnforceMaxLength();
}

void ImageTextfield::EnforceMaxLength() {
  if (!text_edit_ || !max_length_) return;
  const QString text = text_edit_->toPlainText();
  if (text.size() <= max_length_) return;
  // setPlainText emits textChanged, which would call this method again from within itself; the
  // blocker prevents that.
  QSignalBlocker block(text_edit_);
  text_edit_->setPlainText(text.left(max_length_));
  // setPlainText puts the cursor at the start, so it is moved to the end for typing to go on
  // there.
  text_edit_->moveCursor(QTextCursor::End);
}

void ImageTextfield::SelectAll() {
  if (text_edit_)
    text_edit_->selectAll();
  else
    line_edit_->selectAll();
}

QSize ImageTextfield::sizeHint() const { return background_.size(); }

void ImageTextfield::resizeEvent(QResizeEvent*) { Layout(); }

void ImageTextfield::Layout() {
  QWidget* f = field();
  const int h = f->sizeHint().height();
  const int w = qMax(width() - 2 * kImageTextfieldStyle.padding, 0);
  // A single-line field is centred on the image, not on the widget, because paintEvent draws the
  // bar at the image's height from the top: an image of 30 px and a field of 20 px give y = 5. A
  // multi-line field fills the box but never gets less than its preferred height, so in a low box
  // it reaches past the lower edge.
  if (style_ & STYLE_MULTILINE)
    f->setGeometry(kImageTextfieldStyle.padding, kImageTextfieldStyle.padding, w,
                   qMax(h, height() - 2 * kImageTextfieldStyle.padding));
  else
    f->setGeometry(kImageTextfieldStyle.padding, (background_.height() - h) / 2, w, h);
}

void ImageTextfield::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  if (style_ & STYLE_MULTILINE)
    PaintNinePart(theme_, &canvas, background_, 0, 0, width(), height(), 8, 8, 8, 8, true);
  else
    PaintThreePartH(theme_, &canvas, background_, 0, 0, width(), background_.height(), 8, 8);
}
