/*
 * Centres a picture in the view and, separately, a message with an optional link button below it.
 * LayOutEmptyTip works out the rectangles from sizes alone; EmptyTipView::Layout feeds it the
 * children's preferred sizes and applies the result. That happens at the end of construction, on
 * each resize and once more in CreateEmptyTipView. The children belong to the view through Qt's
 * parent link.
 */
#include "brindle/gui/controls/empty_tip_view.h"

#include <algorithm>

#include <QLabel>
#include <QPalette>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"

namespace {

// Between the message and the link button.
const int kLinkGap = 18;
// How much larger than the default font the message is.
const int kMessageExtraPoints = 2;

// The start that centres `size` in `extent`, or 0 when it does not fit.
int CentredStart(int size, int extent) { return size < extent ? (extent - size) / 2 : 0; }

// `size`, or one pixel less than `extent` when it is larger.
int FittedSize(int size, int extent) { return size > extent ? std::max(extent - 1, 0) : size; }

// The default font two points larger, bold. The UI fonts are sized in pixels,
// so the size goes back to points first.
QFont MessageFont(BrindleThemeProvider& theme) {
  const QFont& base = theme.GetDefaultFont();
  int points = base.pointSize();
  // A font sized in pixels reports a point size of -1, hence the conversion. Adding half the dpi
  // rounds to the nearest point: 13 px at 96 dpi is 9.75 points, which gives 10, so the message
  // gets 12.
  if (base.pixelSize() > 0 && theme.dpi() > 0)
    points = (base.pixelSize() * 72 + theme.dpi() / 2) / theme.dpi();
  return theme.CreateFont(base.family(), points + kMessageExtraPoints, true);
}

}  // namespace

EmptyTipLayout LayOutEmptyTip(const QSize& view, const QSize& picture, const QSize& message,
                              const std::optional<QSize>& link, int vertical_offset) {
  const int width = view.width();
  const int height = view.height();
  EmptyTipLayout layout;
  // An empty picture keeps the default empty rectangle and takes no room.
  if (picture.width() > 0 && picture.height() > 0) {
    layout.picture =
        QRect(CentredStart(picture.width(), width), CentredStart(picture.height(), height),
              picture.width(), picture.height());
  }

  // In a view 400 px high, a 20 px message and a 30 px link make a block of 68 px: the message
  // starts at 166 and the link at 166 + 20 + 18 = 204.
  const int block = link ? message.height() + kLinkGap + link->height() : message.height();
  int top = block < height ? (height - block) / 2 : 0;
  // Added after centring, so it also shifts a block too tall for the view. It moves the message
  // and link but not the picture.
  top += vertical_offset;
  // A message 260 px wide in a view of 200 starts at 0 and is cut to 199.
  layout.message = QRect(CentredStart(message.width(), width), top,
                         FittedSize(message.width(), width), message.height());
  if (link) {
    layout.link = QRect(CentredStart(link->width(), width), top + message.height() + kLinkGap,
                        FittedSize(link->width(), width), link->height());
  }
  return layout;
}

EmptyTipView::EmptyTipView(BrindleThemeProvider& theme, const ThemeImage& picture,
                           ButtonListener* link_listener, const ThemeImage& link_image,
                           const ThemeImage& link_icon, const QString& link_text,
                           const QString& message, int vertical_offset, const QRgb* text_color,
                           QWidget* parent)
    : QWidget(parent), picture_(new ImageView(theme, this)), vertical_offset_(vertical_offset) {
  picture_->SetImage(picture);

  const QFont font = MessageFont(theme);
  message_label_ = new QLabel(this);
  message_label_->setTextFormat(Qt::PlainText);
  message_label_->setFont(font);
  QPalette palette = message_label_->palette();
  // The colour is copied here, so the pointer need not outlive the constructor.
  palette.setColor(QPalette::WindowText,
                   QColor::fromRgba(text_color ? *text_color : kEmptyTipDefaultTextColor));
  message_label_->setPalette(palette);
  message_label_->setText(message);

  if (!link_image.is_none()) {
    link_button_ = new BitmapButton(theme, link_listener, link_image, this);
    link_button_->SetText(link_text);
    if (!link_icon.is_none()) link_button_->SetIcon(link_icon);
    link_button_->SetFont(font);
    link_button_->SetTextColor(kEmptyTipLinkTextColor);
  }
  // Comes last because the preferred sizes depend on the texts, fonts and images set above.
  Layout();
}

EmptyTipView::~EmptyTipView() {}

void EmptyTipView::Layout() {
  QSize picture_size;
  // The picture's own size is preferred; the view's size hint stands in when there is none.
  if (!picture_->GetImageSize(&picture_size)) picture_size = picture_->sizeHint();
  std::optional<QSize> link;
  if (link_button_) link = link_button_->sizeHint();
  const EmptyTipLayout layout =
      LayOutEmptyTip(size(), picture_size, message_label_->sizeHint(), link, vertical_offset_);
  picture_->setGeometry(layout.picture);
  message_label_->setGeometry(layout.message);
  if (link_button_) link_button_->setGeometry(layout.link);
}

void EmptyTipView::resizeEvent(QResizeEvent*) { Layout(); }

EmptyTipView* CreateEmptyTipView(BrindleThemeProvider& theme, QWidget* parent, int x, int y,
                                 int width, int height, const ThemeImage& picture,
                                 ButtonListener* link_listener, const ThemeImage& link_image,
                                 const ThemeImage& link_icon, const QString& link_text,
                                 const QString& message, int vertical_offset,
                                 const QRgb* text_color) {
  EmptyTipView* view = new EmptyTipView(theme, picture, link_listener, link_image, link_icon,
                                        link_text, message, vertical_offset, text_color, parent);
  view->setGeometry(x, y, width, height);
  // Qt holds back the resize event of a hidden widget until it is shown, so the children are
  // placed by hand for the new size.
  view->Layout();
  // A child created after its parent was shown stays hidden until told to show. Without a parent,
  // showing would open a separate window, so that is left to the caller, who then also owns the
  // view.
  if (parent) view->show();
  return view;
}

int GetPreferredHeight(const QWidget* view) { return view ? view->sizeHint().height() : 0; }
