#ifndef BRINDLE_GUI_FRAME_MAIN_WINDOW_LAYOUT_H_
#define BRINDLE_GUI_FRAME_MAIN_WINDOW_LAYOUT_H_

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

// The geometry of the main window without painting: where the panes go, what
// a point of the frameless window stands for (the codes a desktop frame uses
// for its hit tests), which window edges a resize takes and the title.

// What a point of the window is.
enum FrameHitCode {
  HIT_NOWHERE = 0,
  HIT_CLIENT = 1,
  HIT_CAPTION = 2,
  HIT_LEFT = 10,
  HIT_RIGHT = 11,
  HIT_TOP = 12,
  HIT_TOP_LEFT = 13,
  HIT_TOP_RIGHT = 14,
  HIT_BOTTOM = 15,
  HIT_BOTTOM_LEFT = 16,
  HIT_BOTTOM_RIGHT = 17,
};

inline constexpr int kTopBarHeight = 31;
inline constexpr int kLeftPanelWidth = 200;
// The window border image is painted from this y down.
inline constexpr int kWindowBorderTop = 8;

// Where the panes of a logged-in client view of |size| go. The message bar's
// rectangle is empty when the bar is hidden.
struct ClientLayout {
  QRect top_bar;
  QRect left_panel;
  QRect message_bar;
  QRect page_container;
  // The photo overlay and the dialog hosts cover everything.
  QRect full;
  // The window border (painted only when neither maximised nor full screen).
  QRect border;
};
ClientLayout ComputeClientLayout(const QSize& size, bool message_bar_visible,
                                 int message_bar_height);

// The hit test of point |point| of a client view of |size|.
// |on_top_bar_control|: the top bar says the point lies on one of its
// controls (its HitTestForFrame answered HIT_CLIENT).
int FrameHitTest(const QPoint& point, const QSize& size, bool logged_in, bool top_bar_visible,
                 bool on_top_bar_control);

// The edges a resize from |code| moves; none for the codes that do not
// resize.
Qt::Edges ResizeEdgesForHitCode(int code);
// The cursor shown over a resize code; Qt::ArrowCursor otherwise.
Qt::CursorShape CursorForHitCode(int code);

// The window title: the user's name + "的云相册", or "岚匣相册" without a name.
QString MainWindowTitle(const QString& user_name);

// The first bounds of the window: 780 x 560 centred on a screen of |screen|.
QRect InitialMainWindowBounds(const QSize& screen);

#endif  // BRINDLE_GUI_FRAME_MAIN_WINDOW_LAYOUT_H_
