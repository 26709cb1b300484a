#ifndef BRINDLE_GUI_CONTROLS_EMPTY_TIP_VIEW_H_
#define BRINDLE_GUI_CONTROLS_EMPTY_TIP_VIEW_H_

#include <optional>

#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/themes/theme_image.h"

class BitmapButton;
class BrindleThemeProvider;
class ButtonListener;
class ImageView;
class QLabel;

// Where the parts of an empty-list placeholder go inside a view of `view`
// size. The picture is centred; the message (and the link button 18 px under
// it) is centred as one block and then moved down by `vertical_offset`.
struct EmptyTipLayout {
  QRect picture;
  QRect message;
  QRect link;  // empty without a link button
};

// `picture`: the picture's size (a side that is not positive gives empty
// bounds); `message`: the label's preferred size; `link`: the link button's
// preferred size, when there is one.
EmptyTipLayout LayOutEmptyTip(const QSize& view, const QSize& picture, const QSize& message,
                              const std::optional<QSize>& link, int vertical_offset);

// The placeholder a page lays over its list area while the list is empty: a
// picture in the middle, a message under it and, optionally, a link-style
// button under the message. The message is plain text.
class EmptyTipView : public QWidget {
  Q_OBJECT

 public:
  // `link_image` kNoThemeImage: no link button (then `link_icon` and
  // `link_text` are not used). `link_icon` may be kNoThemeImage. A null
  // `text_color` draws the message white. `theme` (not owned; outlives the
  // view) gives the images and fonts.
  EmptyTipView(BrindleThemeProvider& theme, const ThemeImage& picture,
               ButtonListener* link_listener, const ThemeImage& link_image,
               const ThemeImage& link_icon, const QString& link_text, const QString& message,
               int vertical_offset, const QRgb* text_color, QWidget* parent = nullptr);
  ~EmptyTipView() override;

  ImageView* picture() const { return picture_; }
  QLabel* message_label() const { return message_label_; }
  // Null without a link.
  BitmapButton* link_button() const { return link_button_; }
  int vertical_offset() const { return vertical_offset_; }

  // Places the children as LayOutEmptyTip says.
  void Layout();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ImageView* picture_;
  int vertical_offset_;
  BitmapButton* link_button_ = nullptr;
  QLabel* message_label_;

  DISALLOW_COPY_AND_ASSIGN(EmptyTipView);
};

// Makes an EmptyTipView (see there), gives it the bounds (x, y, width,
// height) and adds it, shown, as the last child of `parent`. The caller
// keeps the pointer and deletes the view to take the placeholder away.
EmptyTipView* CreateEmptyTipView(BrindleThemeProvider& theme, QWidget* parent, int x, int y,
                                 int width, int height, const ThemeImage& picture,
                                 ButtonListener* link_listener, const ThemeImage& link_image,
                                 const ThemeImage& link_icon, const QString& link_text,
                                 const QString& message, int vertical_offset,
                                 const QRgb* text_color);

// The height of the view's preferred size.
int GetPreferredHeight(const QWidget* view);

#endif  // BRINDLE_GUI_CONTROLS_EMPTY_TIP_VIEW_H_
