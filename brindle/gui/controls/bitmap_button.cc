/*
 * Draws a button from a horizontal strip with one frame per state, with an optional icon and text
 * centred on it. The setters store what they are given and mark the measured size dirty where it
 * matters; sizeHint has it measured again when needed. Painting turns state() into a frame number,
 * shared by the strip and a full set of icon frames. Mouse and keyboard clicks both end in the
 * clicked signal, which is passed to the listener.
 */
#include "brindle/gui/controls/bitmap_button.h"

#include <algorithm>

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include "base/logging.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"

BitmapButton::BitmapButton(BrindleThemeProvider& theme, ButtonListener* listener,
                           const ThemeImage& image, QWidget* parent)
    : QAbstractButton(parent), theme_(theme) {
  Init(listener);
  if (!image.is_none()) SetImage(image);
}

BitmapButton::BitmapButton(BrindleThemeProvider& theme, ButtonListener* listener,
                           const QImage* image, const QImage* icon, const QString& text,
                           QWidget* parent)
    : QAbstractButton(parent), theme_(theme) {
  Init(listener);
  icon_count_ = 2;
  if (image) SetImage(image, BS_COUNT, 8, 8);
  if (icon) SetIcon(icon, 2);
  text_ = text;
}

// Shared by both constructors. Going through the clicked signal means a click() from code reaches
// the listener too.
void BitmapButton::Init(ButtonListener* listener) {
  listener_ = listener;
  setAttribute(Qt::WA_Hover, true);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [this]() { NotifyClick(); });
  UpdateCursor();
}

BitmapButton::~BitmapButton() {}

void BitmapButton::SetImage(const QImage* image_ptr, int state_count, int left_inset,
                            int right_inset) {
  const bool image = image_ptr && !image_ptr->isNull();
  CHECK(image && state_count > 0 && state_count <= BS_COUNT);
  // A bad image or count leaves the previous strip in place. state_count_ therefore never becomes
  // 0 here, which matters because the frame width is found by dividing by it.
  if (!image || state_count <= 0 || state_count > BS_COUNT) return;
  image_ = *image_ptr;
  // A bare image has no theme id; the ThemeImage overload fills it in afterwards, so its
  // assignment has to follow this call.
  image_id_ = 0;
  state_count_ = state_count;
  left_inset_ = left_inset;
  right_inset_ = right_inset;
  dirty_ = true;
  updateGeometry();
  update();
}

void BitmapButton::SetImage(const ThemeImage& image) {
  const QImage* bitmap = theme_.GetImage(image);
  SetImage(bitmap, image.frames, image.insets.left(), image.insets.right());
  if (bitmap && !bitmap->isNull()) image_id_ = image.id;
}

void BitmapButton::SetIcon(const ThemeImage& icon) { SetIcon(theme_.GetImage(icon), icon.frames); }

void BitmapButton::SetIcon(const QImage* icon_ptr, int state_count) {
  const bool icon = icon_ptr && !icon_ptr->isNull();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
  CHECK(icon && state_count > 0 && state_count <= IS_COUNT || state_count == BS_COUNT);
#pragma GCC diagnostic pop
  // Clears the disabled frame too: a new one-frame icon would otherwise show the old icon's second
  // frame when disabled. Later frames are read only with a full set of BS_COUNT.
  icons_[0] = QImage();
  icons_[1] = QImage();
  if (!icon || state_count <= 0 || state_count > BS_COUNT) {
    if (icon_count_ != 0) dirty_ = true;
    icon_count_ = 0;
    for (QImage& frame : icons_) frame = QImage();
    updateGeometry();
    update();
    return;
  }
  // A 64 px strip of 4 states gives frames 16 wide, cut at 0, 16, 32 and 48.
  const int frame_width = icon_ptr->width() / state_count;
  for (int i = 0; i < state_count; ++i)
    icons_[i] =
        theme_.CopyPart(*icon_ptr, QRect(i * frame_width, 0, frame_width, icon_ptr->height()));
  icon_count_ = state_count;
  dirty_ = true;
  updateGeometry();
  update();
}

void BitmapButton::SetText(const QString& text) {
  text_ = text;
  dirty_ = true;
  setAccessibleName(text);
  updateGeometry();
  update();
}

void BitmapButton::SetFont(const QFont& font) {
  font_ = std::make_unique<QFont>(font);
  dirty_ = true;
  updateGeometry();
  update();
}

// Asking for the default size switches off fitting to the content, and passing false does not
// switch it back on. A height of 0 is filled in from the content when it is next measured: (80, 0)
// with content 21 high becomes (80, 21) and then stays so.
void BitmapButton::SetDefaultSize(const QSize& size, bool use_default_size) {
  default_size_ = size;
  use_default_size_ = use_default_size;
  if (use_default_size) fit_content_ = false;
  dirty_ = true;
  updateGeometry();
}

void BitmapButton::SetTextColor(QRgb color) {
  text_color_ = color;
  update();
}

void BitmapButton::SetDisabledTextColor(QRgb color) {
  disabled_text_color_ = color;
  update();
}

void BitmapButton::SetButtonCursor(const QCursor& cursor) {
  cursor_ = cursor;
  UpdateCursor();
}

// Disabled wins over pressed, and pressed over hot. The result doubles as a frame index, so the
// enum's order must match the order of frames in the images.
BitmapButton::ButtonState BitmapButton::state() const {
  if (!isEnabled()) return BS_DISABLED;
  if (isDown()) return BS_PUSHED;
  if (hot_) return BS_HOT;
  return BS_NORMAL;
}

// Pushed also counts as hot, so the button looks hovered once it is released. The disabled state
// comes from isEnabled() alone; BS_DISABLED here just clears both flags.
void BitmapButton::SetState(ButtonState state) {
  setDown(state == BS_PUSHED);
  hot_ = state == BS_HOT || state == BS_PUSHED;
  update();
}

// Must run before TextWidth or FontHeight, which return 0 while there is no font. The theme's font
// is fetched only when there is text and SetFont gave none.
void BitmapButton::EnsureFont() {
  if (!font_ && !text_.isEmpty()) font_ = std::make_unique<QFont>(theme_.GetSimSunFont());
}

int BitmapButton::TextWidth() const {
  if (text_.isEmpty() || !font_) return 0;
  return QFontMetrics(*font_).horizontalAdvance(text_);
}

int BitmapButton::FontHeight() const {
  if (text_.isEmpty() || !font_) return 0;
  return QFontMetrics(*font_).height();
}

QSize BitmapButton::GetContentSize() {
  if (!dirty_ && content_size_.width() > 0 && content_size_.height() > 0) return content_size_;
  EnsureFont();
  const int tw = TextWidth();
  const int iw = icons_[0].isNull() ? 0 : icons_[0].width();
  const int fw = image_.isNull() ? 0 : image_.width() / state_count_;
  const int gap = (iw && tw) ? 5 : 0;
  // An icon of 16 and a text of 40 need 16 + 5 + 40 + 21 = 82, so a 60 px frame gives way to 82.
  // With neither, the frame's own width is used.
  const int width = (iw || tw) ? std::max(iw + gap + tw + 21, fw) : fw;
  const int height = std::max({FontHeight(), icons_[0].isNull() ? 0 : icons_[0].height(),
                               image_.isNull() ? 0 : image_.height()});
  content_size_ = QSize(width, height);
  if (default_size_.height() == 0) default_size_.setHeight(height);
  dirty_ = false;
  return content_size_;
}

QSize BitmapButton::sizeHint() const {
  // Measuring fills the cache, the font and perhaps the default height, hence the cast. It runs
  // even when the content size is not returned, because default_size_ may depend on it.
  BitmapButton* self = const_cast<BitmapButton*>(this);
  QSize content = self->GetContentSize();
  if (fit_content_) return content;
  if (!use_default_size_) {
    if (!image_.isNull()) return QSize(image_.width() / state_count_, image_.height());
    if (!icons_[0].isNull() && text_.isEmpty()) return icons_[0].size();
  }
  return default_size_;
}

void BitmapButton::PaintStrip(QPainter* canvas, int frame_index) {
  if (image_.isNull()) return;
  const int fw = image_.width() / state_count_;
  // A strip with fewer frames than states falls back to its first one, so a single-frame image
  // serves all states.
  if (frame_index < 0 || frame_index >= state_count_) frame_index = 0;
  // Caps of 8 and 8 in a 16 px frame leave no middle to stretch, so the frame is drawn unstretched
  // at the left edge.
  if (left_inset_ + right_inset_ >= fw) {
    PaintStripFrame(theme_, canvas, image_, 0, 0, state_count_, frame_index);
  } else {
    PaintStripFrameThreePartH(theme_, canvas, image_, width(), state_count_, frame_index,
                              left_inset_, right_inset_);
  }
}

QRgb BitmapButton::CurrentTextColor() const {
  return state() == BS_DISABLED ? disabled_text_color_ : text_color_;
}

void BitmapButton::PaintIconAndText(QPainter* canvas, int x) {
  EnsureFont();
  const int iw = icons_[0].isNull() ? 0 : icons_[0].width();
  const int tw = TextWidth();
  const int gap = (iw && tw) ? 5 : 0;
  // A negative x asks for centring. In a 100 px button, an icon of 16, the gap of 5 and a text of
  // 39 take 60, so the icon starts at 20 and the text at 41.
  if (x < 0) x = (width() - iw - gap - tw) / 2;
  if (!icons_[0].isNull()) {
    const int y = (height() - icons_[0].height()) / 2;
    if (icons_[0].height()) {
      const QImage* icon = &icons_[0];
      // A full set follows the state; a smaller one uses its second frame only when disabled, and
      // its first if there is no second.
      if (icon_count_ == BS_COUNT)
        icon = &icons_[state()];
      else if (!isEnabled() && !icons_[1].isNull())
        icon = &icons_[1];
      if (!icon->isNull()) DrawThemeImage(theme_, canvas, QPoint(x, y), *icon);
    }
    x += iw + gap;
  }
  if (!text_.isEmpty() && font_) {
    // A 30 px font in a 20 px button gets a box from -5 to 25, so it overhangs equally above and
    // below.
    const int fh = FontHeight();
    canvas->setFont(*font_);
    canvas->setPen(QColor::fromRgba(CurrentTextColor()));
    // Centred on the button's whole height: a face whose fallback glyphs
    // stand taller than its line is not cut.
    PaintText(canvas, QRect(x, std::min((height() - fh) / 2, 0), tw, std::max(height(), fh)),
              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
  }
}

void BitmapButton::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  PaintStrip(&canvas, state());
  PaintIconAndText(&canvas, -1);
}

void BitmapButton::enterEvent(QEnterEvent* event) {
  hot_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

// hot_ is kept by hand instead of asking underMouse(), since SetState can also set it; the next
// enter or leave overrides that.
void BitmapButton::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void BitmapButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // The hand cursor must go and come back with the enabled state.
    UpdateCursor();
    update();
  }
  QAbstractButton::changeEvent(event);
}

void BitmapButton::keyPressEvent(QKeyEvent* event) {
  // Enter is added to the keys the base class handles. Auto-repeat is left out, so holding the key
  // down clicks once.
  if (isEnabled() && !event->isAutoRepeat() &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void BitmapButton::UpdateCursor() {
  // A cursor set by the caller applies even when disabled; without one, a disabled button shows
  // its parent's cursor.
  if (cursor_)
    setCursor(*cursor_);
  else if (!isEnabled())
    unsetCursor();
  else
    setCursor(theme_.GetHandCursor());
}

void BitmapButton::NotifyClick() {
  // The listener is optional: a caller may pass null and connect to clicked, as the dialog's close
  // button does.
  if (listener_) listener_->ButtonPressed(this);
}
