#ifndef BRINDLE_GUI_CONTROLS_SCROLL_EXTENSIVE_SCROLL_BAR_H_
#define BRINDLE_GUI_CONTROLS_SCROLL_EXTENSIVE_SCROLL_BAR_H_

#include <functional>
#include <memory>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/scroll/scroll_bar_controller.h"
#include "brindle/gui/themes/theme_image.h"

class OneShotTimer;
class QAction;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QWheelEvent;
class RepeatTimer;
class ExtensiveScrollBar;

// An arrow button of the scroll bar: it clicks once when pressed and then
// keeps clicking (after 250 ms, then every 50 ms) while it is held.
class ScrollArrowButton : public BitmapButton {
  Q_OBJECT

 public:
  ScrollArrowButton(BrindleThemeProvider& theme, ButtonListener* listener,
                    QWidget* parent = nullptr);
  ~ScrollArrowButton() override;

  // Release and capture loss end the repeats.
  void OnMouseCaptureLost();
  bool IsRepeating() const;

  // Replaces the clock of the repeats (tests).
  void SetRepeatTimerForTesting(std::unique_ptr<OneShotTimer> timer);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void RepeatClick();

  std::unique_ptr<RepeatTimer> repeater_;

  DISALLOW_COPY_AND_ASSIGN(ScrollArrowButton);
};

// The draggable thumb of an ExtensiveScrollBar, painted from the bar's
// four-frame thumb image.
class ExtensiveScrollBarThumb : public QWidget {
  Q_OBJECT

 public:
  enum State { STATE_NORMAL = 0, STATE_HOT = 1, STATE_PUSHED = 2 };

  explicit ExtensiveScrollBarThumb(ExtensiveScrollBar* scroll_bar);
  ~ExtensiveScrollBarThumb() override;

  // (thumb frame width, thumb image height).
  QSize GetPreferredSize() const;
  // The preferred length along the bar's axis.
  int GetPreferredLength() const;

  // Length and position along the axis; the position is relative to the
  // track's start.
  void SetLength(int length);
  int GetLength() const;
  void SetPosition(int position);
  int GetPosition() const;

  State state() const { return state_; }
  void SetState(State state);

  // Release and capture loss.
  void OnMouseCaptureLost();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  ExtensiveScrollBar* scroll_bar_;
  int drag_start_position_ = 0;
  int mouse_offset_ = 0;
  State state_ = STATE_NORMAL;

  DISALLOW_COPY_AND_ASSIGN(ExtensiveScrollBarThumb);
};

// The program's scroll bar, drawn from theme images: two arrow buttons, a
// track and a thumb, with keys, the wheel, track paging with auto-repeat and
// a context menu. Positions are pixel offsets into the content, 0 to
// max(content size - viewport size, 0). Every move goes to the controller.
// Its images come from, and are painted through, the theme provider it is
// handed by the scroll view that makes it.
class ExtensiveScrollBar : public QWidget, public ButtonListener {
  Q_OBJECT

 public:
  // What a track press or a key does.
  enum ScrollAmount {
    SCROLL_NONE = 0,
    SCROLL_START,
    SCROLL_END,
    SCROLL_PREV_LINE,
    SCROLL_NEXT_LINE,
    SCROLL_PREV_PAGE,
    SCROLL_NEXT_PAGE,
  };
  // Context-menu commands, in menu order.
  enum MenuCommand {
    COMMAND_SCROLL_HERE = 1,
    COMMAND_SCROLL_START,
    COMMAND_SCROLL_END,
    COMMAND_PAGE_UP,
    COMMAND_PAGE_DOWN,
    COMMAND_PREV_LINE,
    COMMAND_NEXT_LINE,
  };
  // Image parts for SetPartImage; only the two arrows take an image there.
  enum ImagePart {
    PREV_BUTTON = 0,
    NEXT_BUTTON,
    PREV_BUTTON_TRACK,
    NEXT_BUTTON_TRACK,
    THUMB_PART,
    THUMB_GRIPPER,
    TRACK_PART,
    PART_COUNT,
  };

  // Runs the context menu at a screen point; answers the chosen action.
  typedef std::function<QAction*(QMenu*, const QPoint&)> MenuRunner;

  ExtensiveScrollBar(BrindleThemeProvider& theme, bool is_horizontal, QWidget* parent = nullptr);
  ~ExtensiveScrollBar() override;

  BrindleThemeProvider& theme() const { return theme_; }

  bool IsHorizontal() const { return is_horizontal_; }
  void SetController(ScrollBarController* controller) { controller_ = controller; }
  ScrollBarController* GetController() const { return controller_; }
  int GetMinPosition() const { return 0; }
  int GetMaxPosition() const { return max_position_; }

  void SetPartImage(int part, const QImage* image);
  // Replaces the track image (its insets stay).
  void SetTrackImage(const QImage& image);
  void SetThumbImage(const QImage& image, int start_inset, int end_inset);
  // A theme image with its insets at the two ends along the bar (top and
  // bottom for a vertical bar, left and right for a horizontal one).
  void SetTrackImage(const ThemeImage& image);
  void SetThumbImage(const ThemeImage& image);
  // The arrows, thumb and track of `skin`.
  void SetSkin(const ScrollSkin& skin);
  void SetFixedThumbSize(bool fixed);
  // Shows or hides the arrow buttons (RangeScrollBar hides them).
  void SetArrowButtonsShown(bool shown);

  // The owner's view of the content: viewport and content size along the
  // axis and the content's current offset.
  virtual void Update(int viewport_size, int content_size, int contents_offset);
  virtual int GetPosition() const { return position_; }
  // The thickness the owner reserves for the bar.
  virtual int GetLayoutSize() const;

  virtual QSize GetPreferredSize() const;
  virtual void Layout();
  // Input as the owner forwards it; each answers whether it was consumed.
  virtual bool OnMousePressed(QMouseEvent* event);
  virtual void OnMouseReleased();
  virtual void OnMouseCaptureLost();
  virtual bool OnKeyPressed(QKeyEvent* event);
  virtual bool OnMouseWheel(QWheelEvent* event);

  // Context menu.
  QString GetLabel(int command) const;
  bool IsCommandEnabled(int command) const;
  void ExecuteCommand(int command);
  // A new menu with the seven commands and their separators.
  std::unique_ptr<QMenu> CreateContextMenu();
  // `screen_point` is where the menu was asked for; its coordinate along the
  // axis is kept for "scroll here".
  void ShowContextMenuForView(QWidget* source, const QPoint& screen_point);
  void set_menu_runner(MenuRunner runner) { menu_runner_ = std::move(runner); }
  int context_menu_position() const { return context_menu_position_; }

  // ButtonListener (the arrow buttons).
  void ButtonPressed(QAbstractButton* sender) override;

  // Scrolling.
  void ScrollByAmount(int amount);
  // `thumb_position` in bar coordinates along the axis.
  void ScrollToThumbPosition(int thumb_position, bool scroll_to_middle);
  void ScrollToPosition(int position);
  void ScrollByContentsOffset(int contents_offset);

  // The track's rectangle in bar coordinates and its length.
  QRect GetTrackBounds() const;
  int GetTrackSize() const;
  // The contents offset for a thumb position in bar coordinates.
  int CalculateContentsOffset(int thumb_position, bool scroll_to_middle) const;
  // The thumb position (relative to the track) for a contents offset.
  int CalculateThumbPosition(int contents_offset) const;

  // Parts, for the thumb, owners and tests.
  ScrollArrowButton* prev_button() const { return prev_button_; }
  ScrollArrowButton* next_button() const { return next_button_; }
  ExtensiveScrollBarThumb* thumb() const { return thumb_; }
  const QImage& thumb_image() const { return thumb_image_; }
  const QImage& track_image() const { return track_image_; }
  int thumb_start_inset() const { return thumb_start_inset_; }
  int thumb_end_inset() const { return thumb_end_inset_; }
  int track_start_inset() const { return track_start_inset_; }
  int track_end_inset() const { return track_end_inset_; }
  bool fixed_thumb_size() const { return fixed_thumb_size_; }
  bool arrow_buttons_shown() const { return arrow_buttons_shown_; }
  int contents_size() const { return contents_size_; }
  int viewport_size() const { return viewport_size_; }
  int last_scroll_amount() const { return last_scroll_amount_; }
  bool IsTrackRepeating() const;

  // Replaces the clock of the track auto-repeat (tests).
  void SetRepeatTimerForTesting(std::unique_ptr<OneShotTimer> timer);

  QSize sizeHint() const override { return GetPreferredSize(); }
  QSize minimumSizeHint() const override { return QSize(0, 0); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  // The last step of every scroll: clamp, store, tell the controller, move
  // the thumb and repaint.
  void FinishScroll(int position);

 private:
  void TrackRepeat();
  // Places the thumb for `contents_offset`.
  void MoveThumbTo(int contents_offset);
  QSize GetButtonAreaSize() const;

  BrindleThemeProvider& theme_;
  bool is_horizontal_;
  ScrollBarController* controller_ = nullptr;
  int max_position_ = 0;

  QImage track_image_;
  QImage thumb_image_;
  int contents_size_ = 0;
  int viewport_size_ = 0;
  int position_ = 0;
  ScrollArrowButton* prev_button_;
  ScrollArrowButton* next_button_;
  ExtensiveScrollBarThumb* thumb_;
  int thumb_start_inset_ = 0;
  int thumb_end_inset_ = 0;
  int track_start_inset_ = 0;
  int track_end_inset_ = 0;
  int last_scroll_amount_ = SCROLL_NONE;
  std::unique_ptr<RepeatTimer> track_repeater_;
  int context_menu_position_ = 0;
  bool arrow_buttons_shown_ = true;
  bool fixed_thumb_size_ = false;
  MenuRunner menu_runner_;

  friend class RangeScrollBar;
  DISALLOW_COPY_AND_ASSIGN(ExtensiveScrollBar);
};

class RangeScrollBar;

// Hears the values a RangeScrollBar is moved to.
class RangeScrollBarListener {
 public:
  virtual void OnRangeValueChanged(RangeScrollBar* sender, int value) = 0;

 protected:
  virtual ~RangeScrollBarListener() {}
};

// A slider over the values min..max: an ExtensiveScrollBar without arrow
// buttons whose thumb keeps its size. It is its own controller; the listener
// hears each new value the user moves it to.
class RangeScrollBar : public ExtensiveScrollBar {
  Q_OBJECT

 public:
  RangeScrollBar(BrindleThemeProvider& theme, bool is_horizontal, RangeScrollBarListener* listener,
                 QWidget* parent = nullptr);
  ~RangeScrollBar() override;

  void SetRange(int min, int max);
  // Moves the thumb to `value` without telling the listener.
  void SetValue(int value);
  int GetValue() const { return range_min_ + range_position_; }
  int range_min() const { return range_min_; }
  int range_max() const { return range_max_; }

 private:
  class Controller : public ScrollBarController {
   public:
    explicit Controller(RangeScrollBar* bar) : bar_(bar) {}
    void ScrollToPosition(ExtensiveScrollBar* source, int position) override;
    int GetScrollIncrement(ExtensiveScrollBar* source, bool is_page, bool is_positive) override {
      return 0;
    }

   private:
    RangeScrollBar* bar_;
  };

  Controller own_controller_;
  RangeScrollBarListener* listener_;
  int range_min_ = 0;
  int range_max_ = 0;
  int range_position_ = 0;

  DISALLOW_COPY_AND_ASSIGN(RangeScrollBar);
};

#endif  // BRINDLE_GUI_CONTROLS_SCROLL_EXTENSIVE_SCROLL_BAR_H_
