#ifndef BRINDLE_GUI_CONTROLS_SCROLL_SCROLL_BAR_CONTROLLER_H_
#define BRINDLE_GUI_CONTROLS_SCROLL_SCROLL_BAR_CONTROLLER_H_

class ExtensiveScrollBar;

// The owner of a scroll bar's content: it moves the content when the bar
// scrolls and says how far a line or a page goes.
class ScrollBarController {
 public:
  // The bar moved to `position` (a pixel offset into the content).
  virtual void ScrollToPosition(ExtensiveScrollBar* source, int position) = 0;
  // The distance of one page (`is_page`) or one line toward the end
  // (`is_positive`) or the start.
  virtual int GetScrollIncrement(ExtensiveScrollBar* source, bool is_page, bool is_positive) = 0;

 protected:
  virtual ~ScrollBarController() {}
};

#endif  // BRINDLE_GUI_CONTROLS_SCROLL_SCROLL_BAR_CONTROLLER_H_
