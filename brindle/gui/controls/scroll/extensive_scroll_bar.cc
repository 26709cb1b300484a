/*
 * A scroll bar built from two arrow buttons, a thumb and a painted track, lying or standing. The
 * owner reports sizes and offset through Update(), which sets the thumb's length and place. User
 * input runs the other way: clicks, drags, keys, the wheel and menu commands all reach
 * FinishScroll(), which clamps the offset, tells the controller and moves the thumb.
 * CalculateThumbPosition() and CalculateContentsOffset() convert between content offsets and
 * places on the track. RangeScrollBar turns the same machinery into a value slider by giving it a
 * viewport of 1 and a controller of its own.
 */
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"

#include <algorithm>
#include <cstdint>

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "base/logging.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/repeat_timer.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

// Auto-repeat of held arrow buttons and of a held track.
const int kRepeatFirstDelayMs = 250;
const int kRepeatIntervalMs = 50;

// Frames of the arrow and thumb strips.
const int kArrowFrames = 4;
const int kThumbFrames = 4;

// A drag this far beyond the thumb's sides snaps back.
const int kDragSnapBackDistance = 100;

// On a press buttons() already includes the new button, so equality means that no other button is
// held.
bool IsLeftButtonAlone(const QMouseEvent* event) {
  return event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton;
}

// A theme image's insets at the start and the end along the bar.
int StartInset(const ThemeImage& image, bool horizontal) {
  return horizontal ? image.insets.left() : image.insets.top();
}
int EndInset(const ThemeImage& image, bool horizontal) {
  return horizontal ? image.insets.right() : image.insets.bottom();
}

}  // namespace

// --- ScrollArrowButton -------------------------------------------------------

ScrollArrowButton::ScrollArrowButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                     QWidget* parent)
    : BitmapButton(theme, listener, kButtonDefault, parent) {
  // A click on an arrow must not take the keyboard focus away from the widget that has it.
  setFocusPolicy(Qt::NoFocus);
  repeater_ = std::make_unique<RepeatTimer>(
      kRepeatIntervalMs, [this](bool) { RepeatClick(); }, kRepeatFirstDelayMs);
}

ScrollArrowButton::~ScrollArrowButton() {}

void ScrollArrowButton::SetRepeatTimerForTesting(std::unique_ptr<OneShotTimer> timer) {
  repeater_ = std::make_unique<RepeatTimer>(
      kRepeatIntervalMs, [this](bool) { RepeatClick(); }, kRepeatFirstDelayMs, std::move(timer));
}

bool ScrollArrowButton::IsRepeating() const { return repeater_->IsRunning(); }

void ScrollArrowButton::RepeatClick() {
  // The button can be disabled while it is held; the timer then goes on, but its ticks give no
  // clicks.
  if (isEnabled()) NotifyClick();
}

void ScrollArrowButton::mousePressEvent(QMouseEvent* event) {
  BitmapButton::mousePressEvent(event);
  if (event->button() != Qt::LeftButton || !isEnabled()) return;
  // The first click comes at once on the press, so a short press scrolls one step; the timer adds
  // the others while the button stays down.
  NotifyClick();
  repeater_->Start();
}

void ScrollArrowButton::mouseReleaseEvent(QMouseEvent* event) {
  OnMouseCaptureLost();
  // The click was given on the press; the release must not click again.
  setDown(false);
  BitmapButton::mouseReleaseEvent(event);
}

void ScrollArrowButton::OnMouseCaptureLost() { repeater_->Stop(); }

void ScrollArrowButton::hideEvent(QHideEvent* event) {
  // A button hidden while held may never see the release, and the repeat would go on scrolling.
  OnMouseCaptureLost();
  BitmapButton::hideEvent(event);
}

// --- ExtensiveScrollBarThumb ---------------------------------------------------

ExtensiveScrollBarThumb::ExtensiveScrollBarThumb(ExtensiveScrollBar* scroll_bar)
    : QWidget(scroll_bar), scroll_bar_(scroll_bar) {
  setAttribute(Qt::WA_Hover, true);
}

ExtensiveScrollBarThumb::~ExtensiveScrollBarThumb() {}

QSize ExtensiveScrollBarThumb::GetPreferredSize() const {
  const QImage& image = scroll_bar_->thumb_image();
  if (image.isNull()) return QSize(0, 0);
  // The strip's frames lie side by side, also for a vertical bar: a 60x20 strip gives a thumb of
  // 15x20.
  return QSize(image.width() / kThumbFrames, image.height());
}

int ExtensiveScrollBarThumb::GetPreferredLength() const {
  const QSize size = GetPreferredSize();
  return scroll_bar_->IsHorizontal() ? size.width() : size.height();
}

void ExtensiveScrollBarThumb::SetLength(int length) {
  const QSize preferred = GetPreferredSize();
  // The length never falls below one frame, however long the content is.
  length = std::max(length, GetPreferredLength());
  if (scroll_bar_->IsHorizontal())
    setGeometry(x(), y(), length, preferred.height());
  else
    setGeometry(x(), y(), preferred.width(), length);
}

int ExtensiveScrollBarThumb::GetLength() const {
  return scroll_bar_->IsHorizontal() ? width() : height();
}

// Positions count from the start of the track, not of the bar: behind an arrow 17 high, position
// 10 puts the thumb at y = 27. GetPosition() takes the track start off again.
void ExtensiveScrollBarThumb::SetPosition(int position) {
  const QRect track = scroll_bar_->GetTrackBounds();
  if (scroll_bar_->IsHorizontal())
    move(track.x() + position, y());
  else
    move(x(), track.y() + position);
}

int ExtensiveScrollBarThumb::GetPosition() const {
  const QRect track = scroll_bar_->GetTrackBounds();
  return scroll_bar_->IsHorizontal() ? x() - track.x() : y() - track.y();
}

void ExtensiveScrollBarThumb::SetState(State state) {
  state_ = state;
  update();
}

void ExtensiveScrollBarThumb::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const QPoint point = event->position().toPoint();
  // Where along the thumb it was grabbed. Moves subtract this, so the thumb keeps the same point
  // under the mouse instead of jumping its edge there.
  mouse_offset_ = scroll_bar_->IsHorizontal() ? point.x() : point.y();
  drag_start_position_ = GetPosition();
  SetState(STATE_PUSHED);
  event->accept();
}

void ExtensiveScrollBarThumb::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint point = event->position().toPoint();
  const bool horizontal = scroll_bar_->IsHorizontal();
  // How far the mouse is across the axis, outside the thumb's sides.
  const int across = horizontal ? point.y() : point.x();
  const int thickness = horizontal ? height() : width();
  // With a thumb 15 thick the drag holds from -100 to 115 across the bar. Beyond that the thumb
  // returns to where the drag began, and since the grab offset is kept, coming back resumes the
  // drag.
  if (across < -kDragSnapBackDistance || across > thickness + kDragSnapBackDistance) {
    const QRect track = scroll_bar_->GetTrackBounds();
    // ScrollToThumbPosition() takes bar coordinates, while drag_start_position_ counts from the
    // track, so the track start is added back.
    scroll_bar_->ScrollToThumbPosition((horizontal ? track.x() : track.y()) + drag_start_position_,
                                       false);
    return;
  }
  const int start = horizontal ? x() : y();
  const int along = horizontal ? point.x() : point.y();
  // Event points are relative to the thumb, which itself moves during the drag, so its current
  // start is added. A thumb at 40, grabbed at 5, with the mouse now at 12, goes to 47.
  scroll_bar_->ScrollToThumbPosition(start + along - mouse_offset_, false);
}

void ExtensiveScrollBarThumb::mouseReleaseEvent(QMouseEvent* event) {
  OnMouseCaptureLost();
  event->accept();
}

void ExtensiveScrollBarThumb::OnMouseCaptureLost() { SetState(STATE_HOT); }

void ExtensiveScrollBarThumb::enterEvent(QEnterEvent* event) {
  SetState(STATE_HOT);
  QWidget::enterEvent(event);
}

void ExtensiveScrollBarThumb::leaveEvent(QEvent* event) {
  SetState(STATE_NORMAL);
  QWidget::leaveEvent(event);
}

void ExtensiveScrollBarThumb::paintEvent(QPaintEvent*) {
  const QImage& image = scroll_bar_->thumb_image();
  if (image.isNull()) return;
  QPainter canvas(this);
  // For a fixed thumb the start inset is a whole frame and the end inset is 0, so no middle part
  // is left to stretch. Otherwise the insets keep the ends intact while the middle fills the
  // length.
  const bool fixed = scroll_bar_->fixed_thumb_size();
  if (scroll_bar_->IsHorizontal()) {
    const int start = fixed ? image.width() / kThumbFrames : scroll_bar_->thumb_start_inset();
    const int end = fixed ? 0 : scroll_bar_->thumb_end_inset();
    PaintStripFrameThreePartH(scroll_bar_->theme(), &canvas, image, width(), kThumbFrames, state_,
                              start, end);
  } else {
    const int start = fixed ? image.height() : scroll_bar_->thumb_start_inset();
    const int end = fixed ? 0 : scroll_bar_->thumb_end_inset();
    PaintStripFrameThreePartV(scroll_bar_->theme(), &canvas, image, height(), kThumbFrames, state_,
                              start, end);
  }
}

void ExtensiveScrollBarThumb::contextMenuEvent(QContextMenuEvent* event) {
  // The bar runs the menu for the thumb too, so the same commands appear over both.
  scroll_bar_->ShowContextMenuForView(this, event->globalPos());
  event->accept();
}

// --- ExtensiveScrollBar --------------------------------------------------------

ExtensiveScrollBar::ExtensiveScrollBar(BrindleThemeProvider& theme, bool is_horizontal,
                                       QWidget* parent)
    : QWidget(parent), theme_(theme), is_horizontal_(is_horizontal) {
  // The bar is the parent of its parts, so Qt deletes them with it. It also listens to both
  // arrows; ButtonPressed() tells them apart by pointer.
  prev_button_ = new ScrollArrowButton(theme_, this, this);
  next_button_ = new ScrollArrowButton(theme_, this, this);
  thumb_ = new ExtensiveScrollBarThumb(this);
  thumb_->setGeometry(0, 0, 0, 0);
  track_repeater_ = std::make_unique<RepeatTimer>(
      kRepeatIntervalMs, [this](bool) { TrackRepeat(); }, kRepeatFirstDelayMs);
  setFocusPolicy(Qt::StrongFocus);
  // Only a vertical bar starts with a skin; a horizontal one has no images until its owner sets
  // them. SetSkin() uses the buttons and the thumb, so they must exist by now.
  if (!is_horizontal) SetSkin(kDefaultScrollSkin);
}

ExtensiveScrollBar::~ExtensiveScrollBar() { track_repeater_->Stop(); }

void ExtensiveScrollBar::SetRepeatTimerForTesting(std::unique_ptr<OneShotTimer> timer) {
  track_repeater_ = std::make_unique<RepeatTimer>(
      kRepeatIntervalMs, [this](bool) { TrackRepeat(); }, kRepeatFirstDelayMs, std::move(timer));
}

bool ExtensiveScrollBar::IsTrackRepeating() const { return track_repeater_->IsRunning(); }

// Only the two arrow parts have an effect here; the track and the thumb have setters of their own.
void ExtensiveScrollBar::SetPartImage(int part, const QImage* image) {
  CHECK(part < PART_COUNT);
  if (part == PREV_BUTTON)
    prev_button_->SetImage(image, kArrowFrames, 0, 0);
  else if (part == NEXT_BUTTON)
    next_button_->SetImage(image, kArrowFrames, 0, 0);
  else
    return;
  updateGeometry();
  Layout();
}

void ExtensiveScrollBar::SetTrackImage(const QImage& image) {
  track_image_ = image;
  updateGeometry();
  update();
}

void ExtensiveScrollBar::SetThumbImage(const QImage& image, int start_inset, int end_inset) {
  thumb_image_ = image;
  thumb_start_inset_ = start_inset;
  thumb_end_inset_ = end_inset;
  updateGeometry();
  // Layout() gives the thumb the new image's thickness, but its length stays as it was until the
  // next Update().
  Layout();
  thumb_->update();
}

void ExtensiveScrollBar::SetTrackImage(const ThemeImage& image) {
  // Only the insets along the bar are kept: left and right for a horizontal bar, top and bottom
  // for a vertical one.
  track_start_inset_ = StartInset(image, is_horizontal_);
  track_end_inset_ = EndInset(image, is_horizontal_);
  SetTrackImage(*theme_.GetImage(image));
}

void ExtensiveScrollBar::SetThumbImage(const ThemeImage& image) {
  SetThumbImage(*theme_.GetImage(image), StartInset(image, is_horizontal_),
                EndInset(image, is_horizontal_));
}

void ExtensiveScrollBar::SetSkin(const ScrollSkin& skin) {
  prev_button_->SetImage(skin.prev_arrow);
  next_button_->SetImage(skin.next_arrow);
  SetThumbImage(skin.thumb);
  SetTrackImage(skin.track);
}

void ExtensiveScrollBar::SetFixedThumbSize(bool fixed) {
  // The painting changes at once, the length only with the next Update(), which then uses one
  // frame instead of a share of the track.
  fixed_thumb_size_ = fixed;
  thumb_->update();
}

void ExtensiveScrollBar::SetArrowButtonsShown(bool shown) {
  arrow_buttons_shown_ = shown;
  prev_button_->setVisible(shown);
  next_button_->setVisible(shown);
  updateGeometry();
  Layout();
}

// The room kept at each end of the track, and in the other direction the track's thickness.
// Without arrows the room is 0 and the thickness is that of the thicker image: a thumb strip 60
// wide has frames of 15, so beside a track image 17 wide a vertical bar gets 17.
QSize ExtensiveScrollBar::GetButtonAreaSize() const {
  if (arrow_buttons_shown_) return prev_button_->sizeHint();
  const int thumb_frame_width = thumb_image_.isNull() ? 0 : thumb_image_.width() / kThumbFrames;
  if (is_horizontal_) return QSize(0, std::max(track_image_.height(), thumb_image_.height()));
  return QSize(std::max(thumb_frame_width, track_image_.width()), 0);
}

// Both ends leave out the size of the previous arrow, so the next arrow is expected to be as long.
// A bar 200 high with arrows of 17 has a track from y = 17, 166 long; a bar 30 high has a track of
// 0.
QRect ExtensiveScrollBar::GetTrackBounds() const {
  const QSize b = GetButtonAreaSize();
  if (is_horizontal_) return QRect(b.width(), 0, std::max(width() - 2 * b.width(), 0), b.height());
  return QRect(0, b.height(), b.width(), std::max(height() - 2 * b.height(), 0));
}

int ExtensiveScrollBar::GetTrackSize() const {
  const QRect track = GetTrackBounds();
  return is_horizontal_ ? track.width() : track.height();
}

QSize ExtensiveScrollBar::GetPreferredSize() const {
  if (arrow_buttons_shown_) {
    const QSize button = prev_button_->sizeHint();
    return QSize(button.width(), 2 * button.height());
  }
  const int thumb_frame_width = thumb_image_.isNull() ? 0 : thumb_image_.width() / kThumbFrames;
  return QSize(std::max(track_image_.width(), thumb_frame_width),
               std::max(track_image_.height(), thumb_image_.height()));
}

int ExtensiveScrollBar::GetLayoutSize() const {
  const QSize button = prev_button_->sizeHint();
  return is_horizontal_ ? button.height() : button.width();
}

// Places the arrows at the ends and fits the thumb's thickness. A changed track length does not
// change the thumb's length or place here; that takes another Update() from the owner.
void ExtensiveScrollBar::Layout() {
  if (arrow_buttons_shown_) {
    const QSize prev = prev_button_->sizeHint();
    const QSize next = next_button_->sizeHint();
    prev_button_->setGeometry(QRect(QPoint(0, 0), prev));
    if (is_horizontal_)
      next_button_->setGeometry(QRect(QPoint(width() - next.width(), 0), next));
    else
      next_button_->setGeometry(QRect(QPoint(0, height() - next.height()), next));
  } else {
    prev_button_->setGeometry(QRect());
    next_button_->setGeometry(QRect());
  }
  // The thumb keeps its place and length and takes its preferred thickness.
  const QSize preferred = thumb_->GetPreferredSize();
  if (is_horizontal_)
    thumb_->setGeometry(thumb_->x(), thumb_->y(), thumb_->width(), preferred.height());
  else
    thumb_->setGeometry(thumb_->x(), thumb_->y(), preferred.width(), thumb_->height());
  // A track shorter than one thumb frame shows no thumb at all.
  thumb_->setVisible(GetTrackSize() >= thumb_->GetPreferredLength());
}

// Takes the owner's state and does not call the controller, so an owner can call it in answer to a
// scroll without starting another. With a viewport of 100, content of 400, offset 150 and a track
// of 200, the largest offset is 300, the thumb is 200 * 0.25 = 50 long and it stands at 150 * 150
// / 300 = 75.
void ExtensiveScrollBar::Update(int viewport_size, int content_size, int contents_offset) {
  max_position_ = std::max(content_size - viewport_size, 0);
  // At least 1, because the ratio below divides by it.
  contents_size_ = std::max(content_size, 1);
  viewport_size_ = viewport_size;
  if (content_size < 0) content_size = 0;
  if (contents_offset < 0) contents_offset = 0;
  if (contents_offset > content_size) contents_offset = content_size;
  position_ = std::min(contents_offset, max_position_);

  int length = thumb_->GetPreferredLength();
  if (!fixed_thumb_size_) {
    const double ratio = static_cast<double>(viewport_size_) / contents_size_;
    length = std::max(length, static_cast<int>(GetTrackSize() * ratio));
  }
  // The length must be set before the move, as CalculateThumbPosition() reads it to find the free
  // part of the track.
  thumb_->SetLength(length);
  MoveThumbTo(position_);
}

int ExtensiveScrollBar::CalculateThumbPosition(int contents_offset) const {
  // Content no larger than the viewport leaves the thumb at the start.
  if (contents_size_ <= viewport_size_) return 0;
  // 64-bit: long contents times a long track overflow an int.
  return static_cast<int>(static_cast<int64_t>(contents_offset) *
                          (GetTrackSize() - thumb_->GetLength()) /
                          (contents_size_ - viewport_size_));
}

void ExtensiveScrollBar::MoveThumbTo(int contents_offset) {
  thumb_->SetPosition(CalculateThumbPosition(contents_offset));
}

// The way back from a place in the bar to a content offset. With the numbers from Update() and
// arrows of 17, place 92 is 75 along the track, and 300 * 75 / 150 gives offset 150 again. A place
// before the track counts as its start.
int ExtensiveScrollBar::CalculateContentsOffset(int thumb_position, bool scroll_to_middle) const {
  // Puts the thumb's middle, not its start, at the given place; the menu's scroll-here command
  // uses this.
  if (scroll_to_middle) thumb_position -= thumb_->GetLength() / 2;
  const QRect track = GetTrackBounds();
  thumb_position -= is_horizontal_ ? track.x() : track.y();
  if (thumb_position < 0) thumb_position = 0;
  const int free_track = GetTrackSize() - thumb_->GetLength();
  // A thumb that fills the track has nowhere to go, and the division below needs a free part above
  // zero.
  if (free_track <= 0) return 0;
  const double offset =
      (static_cast<double>(contents_size_ - viewport_size_) * thumb_position + 0.6) / free_track;
  // Compared while still a double, so a large quotient is cut to the limit before it is cast to
  // int.
  if (offset >= max_position_) return max_position_;
  return std::max(static_cast<int>(offset), 0);
}

// The one place where a scroll takes effect. The controller is told even when the clamped position
// equals the old one, so a controller that cares about changes has to compare for itself, as
// RangeScrollBar's does.
void ExtensiveScrollBar::FinishScroll(int position) {
  position = std::clamp(position, 0, max_position_);
  position_ = position;
  if (controller_) controller_->ScrollToPosition(this, position);
  // The thumb's move repaints the track where it was and where it goes;
  // nothing else of the bar depends on the position.
  MoveThumbTo(position);
}

void ExtensiveScrollBar::ScrollToPosition(int position) { FinishScroll(position); }

void ExtensiveScrollBar::ScrollByContentsOffset(int contents_offset) {
  // Subtracted, so a positive amount moves toward the start, matching the sign of the wheel's
  // delta.
  FinishScroll(position_ - contents_offset);
}

void ExtensiveScrollBar::ScrollToThumbPosition(int thumb_position, bool scroll_to_middle) {
  FinishScroll(CalculateContentsOffset(thumb_position, scroll_to_middle));
}

void ExtensiveScrollBar::ScrollByAmount(int amount) {
  // The sign is applied in the cases below, so the controller gives a positive amount for both
  // directions. Without a controller line and page steps are 0, while the start and end commands
  // still work.
  auto increment = [this](bool is_page, bool is_positive) {
    return controller_ ? controller_->GetScrollIncrement(this, is_page, is_positive) : 0;
  };
  switch (amount) {
    case SCROLL_START: FinishScroll(0); break;
    case SCROLL_END: FinishScroll(max_position_); break;
    case SCROLL_PREV_LINE: FinishScroll(position_ - increment(false, false)); break;
    case SCROLL_NEXT_LINE: FinishScroll(position_ + increment(false, true)); break;
    case SCROLL_PREV_PAGE: FinishScroll(position_ - increment(true, false)); break;
    case SCROLL_NEXT_PAGE: FinishScroll(position_ + increment(true, true)); break;
    default: break;
  }
}

void ExtensiveScrollBar::ButtonPressed(QAbstractButton* sender) {
  if (sender == prev_button_)
    ScrollByAmount(SCROLL_PREV_LINE);
  else if (sender == next_button_)
    ScrollByAmount(SCROLL_NEXT_LINE);
  else
    update();
}

QString ExtensiveScrollBar::GetLabel(int command) const {
  switch (command) {
    case COMMAND_SCROLL_HERE: return UiText(IDS_SCROLL_HERE);
    case COMMAND_SCROLL_START:
      return UiText(is_horizontal_ ? IDS_SCROLL_LEFT_EDGE : IDS_SCROLL_TOP);
    case COMMAND_SCROLL_END:
      return UiText(is_horizontal_ ? IDS_SCROLL_RIGHT_EDGE : IDS_SCROLL_BOTTOM);
    case COMMAND_PAGE_UP: return UiText(IDS_SCROLL_PAGE_UP);
    case COMMAND_PAGE_DOWN: return UiText(IDS_SCROLL_PAGE_DOWN);
    case COMMAND_PREV_LINE: return UiText(is_horizontal_ ? IDS_SCROLL_LEFT : IDS_SCROLL_UP);
    case COMMAND_NEXT_LINE: return UiText(is_horizontal_ ? IDS_SCROLL_RIGHT : IDS_SCROLL_DOWN);
    default: CHECK(false) << "Invalid ExtensiveScrollBar Context Menu command!"; return QString();
  }
}

bool ExtensiveScrollBar::IsCommandEnabled(int command) const {
  // This greys out menu entries only; OnKeyPressed() accepts the page keys for both directions of
  // bar.
  if (command == COMMAND_PAGE_UP || command == COMMAND_PAGE_DOWN) return !is_horizontal_;
  return true;
}

void ExtensiveScrollBar::ExecuteCommand(int command) {
  switch (command) {
    // The place was stored by ShowContextMenuForView() when the menu opened, so it is where the
    // menu was asked for, not where the mouse is now.
    case COMMAND_SCROLL_HERE: ScrollToThumbPosition(context_menu_position_, true); break;
    case COMMAND_SCROLL_START: ScrollByAmount(SCROLL_START); break;
    case COMMAND_SCROLL_END: ScrollByAmount(SCROLL_END); break;
    case COMMAND_PAGE_UP: ScrollByAmount(SCROLL_PREV_PAGE); break;
    case COMMAND_PAGE_DOWN: ScrollByAmount(SCROLL_NEXT_PAGE); break;
    case COMMAND_PREV_LINE: ScrollByAmount(SCROLL_PREV_LINE); break;
    case COMMAND_NEXT_LINE: ScrollByAmount(SCROLL_NEXT_LINE); break;
    default: break;
  }
}

std::unique_ptr<QMenu> ExtensiveScrollBar::CreateContextMenu() {
  auto menu = std::make_unique<QMenu>();
  auto add = [this, &menu](int command) {
    QAction* action = menu->addAction(GetLabel(command));
    // The command number travels with the action and is read back once the user has chosen.
    action->setData(command);
    action->setEnabled(IsCommandEnabled(command));
  };
  add(COMMAND_SCROLL_HERE);
  menu->addSeparator();
  add(COMMAND_SCROLL_START);
  add(COMMAND_SCROLL_END);
  menu->addSeparator();
  add(COMMAND_PAGE_UP);
  add(COMMAND_PAGE_DOWN);
  menu->addSeparator();
  add(COMMAND_PREV_LINE);
  add(COMMAND_NEXT_LINE);
  return menu;
}

void ExtensiveScrollBar::ShowContextMenuForView(QWidget* source, const QPoint& screen_point) {
  // The request may come from the thumb, so the point is taken from screen coordinates to the
  // bar's own rather than used as the source saw it.
  const QPoint local = mapFromGlobal(screen_point);
  context_menu_position_ = is_horizontal_ ? local.x() : local.y();
  // The menu owns the chosen action, so it must live until the command has been read. A dismissed
  // menu gives null, and nothing is done.
  std::unique_ptr<QMenu> menu = CreateContextMenu();
  QAction* chosen =
      menu_runner_ ? menu_runner_(menu.get(), screen_point) : menu->exec(screen_point);
  if (chosen && chosen->isEnabled()) ExecuteCommand(chosen->data().toInt());
}

bool ExtensiveScrollBar::OnMousePressed(QMouseEvent* event) {
  if (!IsLeftButtonAlone(event)) return true;
  update();
  const QPoint point = event->position().toPoint();
  const int along = is_horizontal_ ? point.x() : point.y();
  const int thumb_start = is_horizontal_ ? thumb_->x() : thumb_->y();
  // The press pages toward the side of the thumb it fell on. With a thumb at 40 and 50 long, a
  // press at 30 pages back and one at 90 pages forward.
  if (along < thumb_start)
    last_scroll_amount_ = SCROLL_PREV_PAGE;
  else if (along >= thumb_start + thumb_->GetLength())
    last_scroll_amount_ = SCROLL_NEXT_PAGE;
  if (last_scroll_amount_ != SCROLL_NONE) ScrollByAmount(last_scroll_amount_);
  // The same page step repeats until the release, a lost capture or hiding; FinishScroll() stops
  // it from running past either end.
  track_repeater_->Start();
  return true;
}

void ExtensiveScrollBar::TrackRepeat() {
  if (last_scroll_amount_ != SCROLL_NONE) ScrollByAmount(last_scroll_amount_);
}

void ExtensiveScrollBar::OnMouseReleased() { OnMouseCaptureLost(); }

void ExtensiveScrollBar::OnMouseCaptureLost() {
  update();
  track_repeater_->Stop();
}

bool ExtensiveScrollBar::OnKeyPressed(QKeyEvent* event) {
  int amount = SCROLL_NONE;
  switch (event->key()) {
    case Qt::Key_PageUp: amount = SCROLL_PREV_PAGE; break;
    case Qt::Key_PageDown: amount = SCROLL_NEXT_PAGE; break;
    case Qt::Key_End: amount = SCROLL_END; break;
    case Qt::Key_Home: amount = SCROLL_START; break;
    case Qt::Key_Left:
      if (is_horizontal_) amount = SCROLL_PREV_LINE;
      break;
    case Qt::Key_Right:
      if (is_horizontal_) amount = SCROLL_NEXT_LINE;
      break;
    case Qt::Key_Up:
      if (!is_horizontal_) amount = SCROLL_PREV_LINE;
      break;
    case Qt::Key_Down:
      if (!is_horizontal_) amount = SCROLL_NEXT_LINE;
      break;
    default: break;
  }
  // False lets keyPressEvent() hand the key on to QWidget. This includes the arrow keys across the
  // bar, such as Up on a horizontal one.
  if (amount == SCROLL_NONE) return false;
  ScrollByAmount(amount);
  return true;
}

bool ExtensiveScrollBar::OnMouseWheel(QWheelEvent* event) {
  // The delta is used directly as a content distance: one notch away from the user at offset 150
  // goes to 30, and the next stops at 0. Sideways turning counts only when there is no vertical
  // part, whichever way the bar lies.
  const QPoint delta = event->angleDelta();
  // 120 per notch; turning away from the user moves toward the start.
  ScrollByContentsOffset(delta.y() != 0 ? delta.y() : delta.x());
  return true;
}

void ExtensiveScrollBar::resizeEvent(QResizeEvent*) { Layout(); }

void ExtensiveScrollBar::mousePressEvent(QMouseEvent* event) {
  event->setAccepted(OnMousePressed(event));
}

void ExtensiveScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  OnMouseReleased();
  event->accept();
}

void ExtensiveScrollBar::keyPressEvent(QKeyEvent* event) {
  if (!OnKeyPressed(event)) QWidget::keyPressEvent(event);
}

void ExtensiveScrollBar::wheelEvent(QWheelEvent* event) { event->setAccepted(OnMouseWheel(event)); }

void ExtensiveScrollBar::hideEvent(QHideEvent* event) {
  // A bar hidden while its track is held may get no release, so the repeat is ended here.
  track_repeater_->Stop();
  QWidget::hideEvent(event);
}

void ExtensiveScrollBar::contextMenuEvent(QContextMenuEvent* event) {
  ShowContextMenuForView(this, event->globalPos());
  event->accept();
}

void ExtensiveScrollBar::paintEvent(QPaintEvent*) {
  if (track_image_.isNull()) return;
  QPainter canvas(this);
  const QRect track = GetTrackBounds();
  QRect target = track;
  if (is_horizontal_) {
    // A horizontal track keeps its image's height and is centred in the bar: an image 4 high in a
    // bar 20 high is drawn from y = 8.
    target = QRect(track.x(), (height() - track_image_.height()) / 2, track.width(),
                   track_image_.height());
  }
  // The insets lie along the bar, so they go in as left and right for a horizontal bar and as top
  // and bottom for a vertical one.
  if (track_start_inset_ || track_end_inset_) {
    if (is_horizontal_) {
      PaintNinePart(theme_, &canvas, track_image_, target.x(), target.y(), target.width(),
                    target.height(), track_start_inset_, track_end_inset_, 0, 0, true);
    } else {
      PaintNinePart(theme_, &canvas, track_image_, target.x(), target.y(), target.width(),
                    target.height(), 0, 0, track_start_inset_, track_end_inset_, true);
    }
  } else {
    PaintNinePart(theme_, &canvas, track_image_, target.x(), target.y(), target.width(),
                  target.height(), 0, 0, 0, 0, true);
  }
}

// --- RangeScrollBar ------------------------------------------------------------

RangeScrollBar::RangeScrollBar(BrindleThemeProvider& theme, bool is_horizontal,
                               RangeScrollBarListener* listener, QWidget* parent)
    : ExtensiveScrollBar(theme, is_horizontal, parent), own_controller_(this), listener_(listener) {
  SetArrowButtonsShown(false);
  SetFixedThumbSize(true);
  SetController(&own_controller_);
  // For a vertical bar these replace the skin that the base constructor has already set.
  SetThumbImage(is_horizontal ? kRangeSliderThumb : kScrollThumb);
  SetTrackImage(is_horizontal ? kRangeSliderTrack : kScrollTrack);
}

RangeScrollBar::~RangeScrollBar() {}

void RangeScrollBar::SetRange(int min, int max) {
  // Setting the same range again keeps the current value; a new range goes back to its minimum,
  // without a call to the listener.
  if (min == range_min_ && max == range_max_) return;
  range_min_ = min;
  range_max_ = max;
  range_position_ = 0;
  // With a viewport of 1 the largest offset is max - min, so each offset stands for one value: the
  // range 10 to 20 has content of 11 and offsets 0 to 10.
  Update(1, max - min + 1, 0);
}

void RangeScrollBar::SetValue(int value) {
  range_position_ = value - range_min_;
  // Update() does not go through the controller, so a value set by code is not reported to the
  // listener; only scrolling is.
  Update(1, range_max_ - range_min_ + 1, value - range_min_);
  update();
}

void RangeScrollBar::Controller::ScrollToPosition(ExtensiveScrollBar* source, int position) {
  // A drag can give the same position many times, and the listener hears only of changes.
  if (position == bar_->range_position_) return;
  // Stored before the listener is called, so a scroll to the same position from inside the
  // listener ends at the test above. In a range from 10, position 5 is reported as 15.
  bar_->range_position_ = position;
  if (bar_->listener_) bar_->listener_->OnRangeValueChanged(bar_, bar_->range_min_ + position);
}
