/*
 * Keeps a status beside the button state and draws one frame for the pair, for a check box and for
 * a radio button that only ever moves itself to status 1 on input. Painting and measuring read the
 * same frame array, filled from the theme's strip at construction or later from a caller's strip.
 * The mouse and key handlers finish a press themselves: they change the status first and call
 * EmitClick last, so whoever hears the click reads the new status. SetChecked and the clearing of
 * a radio group go through set_status alone, which repaints but sends no click.
 */
#include "brindle/gui/controls/bitmap_check_box.h"

#include <algorithm>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "base/logging.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"

namespace {

// The default frames: 2 statuses x 4 states cut from a theme image the
// provider keeps.
const QImage* DefaultFrames(BrindleThemeProvider& theme, const ThemeImage& image) {
  return theme.GetImage(image);
}

bool IsTriggerable(const QMouseEvent* event) { return event->button() == Qt::LeftButton; }

}  // namespace

BitmapCheckBox::BitmapCheckBox(BrindleThemeProvider& theme, ButtonListener* listener,
                               QWidget* parent)
    : BitmapButton(theme, listener, kNoThemeImage, parent) {
  SetDefaultFrames(DefaultFrames(theme, kCheckBoxDefault));
}

BitmapCheckBox::~BitmapCheckBox() {}

void BitmapCheckBox::SetDefaultFrames(const QImage* frames) {
  for (QImage& frame : check_frames_) frame = QImage();
  if (!frames || frames->isNull()) return;
  // The strip holds status 0 in frames 0 to 3 and status 1 in frames 4 to 7. A strip 128 px wide
  // is cut every 16 px, so frame 5 (status 1, hot) starts at x = 80.
  const int fw = frames->width() / 8;
  for (int i = 0; i < 8; ++i)
    check_frames_[i] = theme().CopyPart(*frames, QRect(i * fw, 0, fw, frames->height()));
  dirty_ = true;
}

void BitmapCheckBox::SetImages(const QImage* icon_ptr, int status_count) {
  const bool icon = icon_ptr && !icon_ptr->isNull();
  CHECK(icon && status_count > 0 && status_count < STATUS_COUNT);
  // Cleared first, so that going from two statuses to one leaves no old frames at 4 to 7.
  for (QImage& frame : check_frames_) frame = QImage();
  if (!icon || status_count <= 0 || status_count >= STATUS_COUNT) {
    status_count_ = 0;
    updateGeometry();
    update();
    return;
  }
  const int count = status_count * BS_COUNT;
  const int fw = icon_ptr->width() / count;
  for (int i = 0; i < count; ++i)
    check_frames_[i] = theme().CopyPart(*icon_ptr, QRect(i * fw, 0, fw, icon_ptr->height()));
  status_count_ = status_count;
  dirty_ = true;
  updateGeometry();
  update();
}

void BitmapCheckBox::SetImages(const ThemeImage& image) {
  // 8 frames make 2 statuses.
  SetImages(theme().GetImage(image), image.frames / BS_COUNT);
}

void BitmapCheckBox::SetChecked(bool checked) {
  int status = status_;
  if (checked) {
    if (status_ != 1) status = 1;
  } else if (status_ == 1) {
    status = 0;
  }
  // set_status repaints, so an unchanged status is left alone.
  if (status != status_) set_status(status);
}

void BitmapCheckBox::AdvanceStatus() {
  int status = status_ + 1;
  // Two statuses alternate 0, 1, 0. The test is >= because SetImages can lower the count below the
  // current status; that status then wraps to 0 too.
  if (status >= status_count_) status = 0;
  set_status(status);
}

QSize BitmapCheckBox::GetContentSize() {
  // The measured size is reused until dirty_ is set, as a change of frames does; an empty size is
  // measured again.
  if (!dirty_ && content_size_.width() > 0 && content_size_.height() > 0) return content_size_;
  EnsureFont();
  const int tw = TextWidth();
  const int iw = check_frames_[0].isNull() ? 0 : check_frames_[0].width();
  const int fw = image().isNull() ? 0 : image().width() / state_count();
  const int gap = (iw && tw) ? 5 : 0;
  // Without a strip, a 16 px frame and a 40 px text ask for 16 + 5 + 40 = 61 px. A strip adds 21
  // px, giving 82, but a strip frame 100 px wide raises the result to 100.
  const int width = std::max((image().isNull() ? 0 : 21) + iw + gap + tw, fw);
  const int height =
      std::max({FontHeight(), check_frames_[0].isNull() ? 0 : check_frames_[0].height(),
                image().isNull() ? 0 : image().height()});
  content_size_ = QSize(width, height);
  default_size_.setHeight(height);
  dirty_ = false;
  return content_size_;
}

void BitmapCheckBox::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  const int state = this->state();
  PaintStrip(&canvas, state);
  EnsureFont();
  const int cw = check_frames_[0].isNull() ? 0 : check_frames_[0].width();
  const int tw = TextWidth();
  const int gap = (cw && tw) ? 5 : 0;
  // With a width of 100, a 16 px frame and a 40 px text, the content starts at (100 - 61) / 2 =
  // 19.
  int x = left_aligned_ ? 5 : (width() - cw - gap - tw) / 2;
  if (cw) {
    // The clamp keeps base + state inside the array: at most 8 + 3 = 11. Status 1 while pushed
    // reads frame 4 + 2 = 6.
    const int base = std::clamp(status_, 0, STATUS_COUNT - 1) * BS_COUNT;
    const int h = check_frames_[base].height();
    if (h) {
      const QImage* frame = &check_frames_[base + state];
      if (frame->isNull()) frame = &check_frames_[state];
      if (!frame->isNull()) DrawThemeImage(theme(), &canvas, QPoint(x, (height() - h) / 2), *frame);
    }
    x += cw + gap;
  }
  if (!text().isEmpty() && font_ptr()) {
    const int fh = FontHeight();
    canvas.setFont(*font_ptr());
    canvas.setPen(QColor::fromRgba(text_color()));
    // A font taller than the box spills evenly over both edges: height 14 and font height 20 give
    // y = -3 and a 20 px rectangle. Otherwise the rectangle spans the full height and the
    // alignment centres the text.
    PaintText(&canvas, QRect(x, std::min((height() - fh) / 2, 0), tw, std::max(height(), fh)),
              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  }
}

// The release handlers replace Qt's own, which would emit this signal, so it is emitted here; the
// listener is reached through it and needs no separate call.
void BitmapCheckBox::EmitClick() { Q_EMIT clicked(checked()); }

void BitmapCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  if (!isEnabled()) return;
  // Read before setDown clears it: a release counts only if the press began on this button and
  // ends inside it.
  const bool was_down = isDown();
  setDown(false);
  if (was_down && hitButton(event->position().toPoint())) {
    AdvanceStatus();
    SetState(BS_HOT);
    if (IsTriggerable(event)) EmitClick();
  } else {
    SetState(BS_NORMAL);
  }
  event->accept();
}

void BitmapCheckBox::keyPressEvent(QKeyEvent* event) {
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    SetState(BS_PUSHED);
    event->accept();
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    AdvanceStatus();
    SetState(BS_HOT);
    update();
    EmitClick();
    event->accept();
  } else {
    event->ignore();
  }
}

void BitmapCheckBox::keyReleaseEvent(QKeyEvent* event) {
  // A held key can send auto-repeat releases; without this filter the status would keep flipping
  // while Space is down.
  if (!isEnabled() || event->isAutoRepeat() || event->key() != Qt::Key_Space) {
    event->ignore();
    return;
  }
  AdvanceStatus();
  SetState(BS_HOT);
  EmitClick();
  event->accept();
}

void BitmapCheckBox::focusOutEvent(QFocusEvent* event) {
  // Losing the focus mid-press leaves the box in its normal look.
  if (isDown()) SetState(BS_NORMAL);
  BitmapButton::focusOutEvent(event);
}

BitmapRadioButton::BitmapRadioButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                     QWidget* parent)
    : BitmapCheckBox(theme, listener, parent) {
  // The base constructor has already loaded the check-box frames; this call replaces them.
  SetDefaultFrames(DefaultFrames(theme, kRadioButtonDefault));
}

BitmapRadioButton::~BitmapRadioButton() {}

void BitmapRadioButton::SetChecked(bool checked) {
  // Read before the base call changes it, so the group is searched only when this button becomes
  // checked.
  const bool was_checked = status() == 1;
  BitmapCheckBox::SetChecked(checked);
  if (checked && !was_checked) UncheckGroup();
}

void BitmapRadioButton::UncheckGroup() {
  if (group_ <= 0 || !parentWidget()) return;
  // findChildren searches the whole tree below the parent, so a button nested in a sibling panel
  // counts too if it has the same id.
  const QList<BitmapRadioButton*> members = parentWidget()->findChildren<BitmapRadioButton*>();
  for (BitmapRadioButton* member : members) {
    if (member == this || member->group() != group_) continue;
    if (member->status() == 1) member->set_status(0);
  }
}

// The group is settled before the click goes out, so the listener finds the other members
// unchecked. A button already checked sends no click.
void BitmapRadioButton::Activate() {
  if (status() == 1) return;
  set_status(1);
  UncheckGroup();
  EmitClick();
}

void BitmapRadioButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!isEnabled()) return;
  const bool was_down = isDown();
  setDown(false);
  if (was_down && hitButton(event->position().toPoint())) {
    SetState(BS_HOT);
    if (status() != 1) {
      set_status(1);
      if (IsTriggerable(event)) {
        UncheckGroup();
        EmitClick();
      }
    }
  } else {
    SetState(BS_NORMAL);
  }
  event->accept();
}

// Keys check the button like a click does; they never uncheck it, so a group
// always keeps one checked member.
void BitmapRadioButton::keyPressEvent(QKeyEvent* event) {
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    SetState(BS_PUSHED);
    event->accept();
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    SetState(BS_HOT);
    Activate();
    event->accept();
  } else {
    event->ignore();
  }
}

void BitmapRadioButton::keyReleaseEvent(QKeyEvent* event) {
  if (!isEnabled() || event->isAutoRepeat() || event->key() != Qt::Key_Space) {
    event->ignore();
    return;
  }
  SetState(BS_HOT);
  Activate();
  event->accept();
}
