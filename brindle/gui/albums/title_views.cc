/*
 * Draws the one-line titles of the album and photo pages as rows of labels and links, and opens
 * other pages when a link is clicked. Two free functions do the arithmetic: from a mode, the
 * view's size and the children's preferred sizes they return rectangles, visibility flags and
 * whether the line had to be shortened. The two view classes measure their children, apply that
 * result and put the uncut line in a tooltip when it was shortened. Text, font and size changes
 * all end in the view's Layout(), because no Qt layout places the children. The child enums index
 * both the size and the result vectors, so their order ties the functions to the views.
 */
#include "brindle/gui/albums/title_views.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/themes/page_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

// Album title children.
enum { A_TITLE, A_LINK, A_OWNER, A_COUNT, A_DASH, A_CHILDREN };
// Photo title children.
enum { P_ALBUMS, P_DASH1, P_OWNER, P_DASH2, P_NAME, P_COUNT, P_TRAIL, P_CHILDREN };

// Goes negative when the child is taller than the view, so the child then sticks out above and
// below: heights 24 and 15 give 4, heights 10 and 15 give -2.
int Centred(int view_height, int height) { return (view_height - height) / 2; }

QRect At(int x, int y, const QSize& size) { return QRect(QPoint(x, y), size); }

Link2* MakeTitleLink(BrindleThemeProvider& theme, LinkListener* listener, QWidget* parent) {
  Link2* link = new Link2(theme, parent);
  // Album and owner names are free text; as plain text a name like "<b>x</b>" shows as typed
  // instead of being read as markup.
  link->setTextFormat(Qt::PlainText);
  link->set_listener(listener);
  link->SetNormalColor(kTitleLinkColor);
  link->SetDisabledColor(kTitleLinkDisabledColor);
  link->SetHighlightedColor(kTitleLinkHighlightedColor);
  return link;
}

// Keeps family and size but drops the emphasis, so counts and dashes stay plain beside a bold or
// underlined name.
QFont NormalStyle(const QFont& font) {
  QFont normal = font;
  normal.setBold(false);
  normal.setItalic(false);
  normal.setUnderline(false);
  return normal;
}

// A hidden child keeps its old geometry, so an empty rectangle from the layout functions never
// reaches it.
void Place(QWidget* child, const QRect& bounds, bool visible) {
  child->setVisible(visible);
  if (visible) child->setGeometry(bounds);
}

}  // namespace

// Works without widgets: `preferred` must hold one size per child in the A_ order. A wrong count
// or an unknown mode returns with `placed` unset and the vectors untouched, so callers check
// `placed` before relying on them.
TitleLayout LayOutAlbumListTitle(AlbumTitleMode mode, const QSize& view,
                                 const std::vector<QSize>& preferred) {
  TitleLayout layout;
  // The range test relies on MINE being the lowest and FRIEND the highest album mode.
  if (mode < ALBUM_TITLE_MINE || mode > ALBUM_TITLE_FRIEND || preferred.size() != A_CHILDREN)
    return layout;
  layout.placed = true;
  layout.bounds.assign(A_CHILDREN, QRect());
  layout.visible.assign(A_CHILDREN, false);
  const int W = view.width();
  const int H = view.height();
  const QSize& count = preferred[A_COUNT];
  layout.visible[A_COUNT] = true;
  if (mode != ALBUM_TITLE_FRIEND) {
    const QSize& title = preferred[A_TITLE];
    layout.visible[A_TITLE] = true;
    QRect title_bounds = At(0, Centred(H, title.height()), title);
    // The count keeps its full width and the title gives way. With a view 200 wide, a title of 180
    // and a count of 50, the title gets 150 and the count starts at 150. The FRIENDS title is left
    // at its preferred width.
    if (mode != ALBUM_TITLE_FRIENDS && title.width() + count.width() > W) {
      title_bounds = QRect(0, Centred(H, count.height()), W - count.width(), title.height());
      layout.shortened = true;
    }
    layout.bounds[A_TITLE] = title_bounds;
    layout.bounds[A_COUNT] = At(title_bounds.width(), Centred(H, count.height()), count);
    return layout;
  }
  const QSize& link = preferred[A_LINK];
  const QSize& dash = preferred[A_DASH];
  const QSize& owner = preferred[A_OWNER];
  layout.visible[A_LINK] = layout.visible[A_DASH] = layout.visible[A_OWNER] = true;
  const int lw = link.width(), dw = dash.width(), ow = owner.width(), cw = count.width();
  layout.bounds[A_LINK] = At(0, Centred(H, link.height()), link);
  const int drop = kTitleLineStyle.text_drop;
  layout.bounds[A_DASH] = At(lw, Centred(H, dash.height()) + drop, dash);
  int owner_width = ow;
  // Only the owner shrinks; link, dash and count keep their widths. With a view of 300, link 80,
  // dash 20, owner 160 and count 60 the sum is 320, so the owner gets 140 less the slack and the
  // count ends that slack before the right edge. A line exactly as wide as the view is shortened
  // too.
  if (lw + dw + ow + cw >= W) {
    owner_width = W - cw - dw - lw - kTitleLineStyle.shortened_slack;
    layout.shortened = true;
  }
  layout.bounds[A_OWNER] =
      QRect(lw + dw, Centred(H, owner.height()) + drop, owner_width, owner.height());
  layout.bounds[A_COUNT] = At(lw + dw + owner_width, Centred(H, count.height()) + drop, count);
  return layout;
}

// Places the line left to right in the P_ order, either at preferred sizes or, when too wide, by
// cutting the owner and the album name. As with the album title, `placed` stays unset for an
// unknown mode or a wrong number of sizes.
TitleLayout LayOutPhotoListTitle(PhotoTitleMode mode, const QSize& view,
                                 const std::vector<QSize>& preferred) {
  TitleLayout layout;
  if (mode < PHOTO_TITLE_MINE || mode > PHOTO_TITLE_FRIEND || preferred.size() != P_CHILDREN)
    return layout;
  layout.placed = true;
  layout.bounds.assign(P_CHILDREN, QRect());
  layout.visible.assign(P_CHILDREN, true);
  const int W = view.width();
  const int H = view.height();
  // A copy, because the sizes of children hidden in this mode are replaced below.
  std::vector<QSize> sizes = preferred;
  if (mode != PHOTO_TITLE_FRIEND) {
    // Only a friend's album names its owner: the owner link and the second
    // dash are hidden otherwise, and so is the (always empty) trailing label
    // of an own album.
    layout.visible[P_OWNER] = layout.visible[P_DASH2] = false;
    sizes[P_OWNER] = sizes[P_DASH2] = QSize();
    if (mode == PHOTO_TITLE_MINE) {
      layout.visible[P_TRAIL] = false;
      sizes[P_TRAIL] = QSize();
    }
  }
  int sum = 0;
  for (const QSize& size : sizes) sum += size.width();
  // Centred; on a friend's or other album's line the dashes and the part
  // after the owner sit one pixel lower (all after the owner when it fits).
  auto y = [&](int child) {
    const int centred = Centred(H, sizes[child].height());
    if (mode == PHOTO_TITLE_MINE) return centred;
    const int lower = centred + kTitleLineStyle.text_drop;
    // Depends on the enum order: name, count and trailing label must stay after the owner and its
    // dash.
    if (sum < W) return child >= P_NAME ? lower : centred;
    return child == P_ALBUMS || child == P_OWNER ? centred : lower;
  };
  if (sum < W) {
    int x = 0;
    for (int child = 0; child < P_CHILDREN; ++child) {
      // A hidden child takes no room, so the next visible one closes up to the one before it.
      if (!layout.visible[child]) continue;
      layout.bounds[child] = At(x, y(child), sizes[child]);
      x += sizes[child].width();
    }
    return layout;
  }
  layout.shortened = true;
  const int a = sizes[P_ALBUMS].width(), d = sizes[P_DASH1].width();
  const int c = sizes[P_COUNT].width(), t = sizes[P_TRAIL].width();
  if (mode == PHOTO_TITLE_MINE) {
    // The name takes what the links, dash and count leave. With a view of 300, albums link 60,
    // dash 20 and count 50 it gets 170 less the slack.
    const int n = W - c - d - a - kTitleLineStyle.shortened_slack;
    layout.bounds[P_ALBUMS] = At(0, y(P_ALBUMS), sizes[P_ALBUMS]);
    layout.bounds[P_DASH1] = At(a, y(P_DASH1), sizes[P_DASH1]);
    layout.bounds[P_NAME] = QRect(a + d, y(P_NAME), n, sizes[P_NAME].height());
    layout.bounds[P_COUNT] = At(a + d + n, y(P_COUNT), sizes[P_COUNT]);
    return layout;
  }
  layout.bounds[P_ALBUMS] = At(0, y(P_ALBUMS), sizes[P_ALBUMS]);
  layout.bounds[P_DASH1] = At(a, y(P_DASH1), sizes[P_DASH1]);
  // The owner link is capped first, so a long owner name cannot use up the room of the album name.
  const int owner_width = std::min(sizes[P_OWNER].width(), kTitleLineStyle.owner_link_max_width);
  layout.bounds[P_OWNER] = QRect(a + d, y(P_OWNER), owner_width, sizes[P_OWNER].height());
  const int x2 = a + d + owner_width;
  layout.bounds[P_DASH2] = At(x2, y(P_DASH2), sizes[P_DASH2]);
  const int name_x = x2 + sizes[P_DASH2].width();
  // The room runs from the second dash's left edge, x2, to the count and trailing label. In a
  // friend's title with a view of 300, x2 at 130, count 50 and trailing label 40, the name gets at
  // most 80 less name_slack. That slack has to cover the second dash, whose width is not
  // subtracted. With no room left the name shrinks to zero and the count follows the dash
  // directly.
  const int name_width =
      std::max(0, std::min(sizes[P_NAME].width(), W - t - c - x2 - kTitleLineStyle.name_slack));
  layout.bounds[P_NAME] = QRect(name_x, y(P_NAME), name_width, sizes[P_NAME].height());
  layout.bounds[P_COUNT] = At(name_x + name_width, y(P_COUNT), sizes[P_COUNT]);
  layout.bounds[P_TRAIL] = At(name_x + name_width + c, y(P_TRAIL), sizes[P_TRAIL]);
  return layout;
}

// TitleLabel -------------------------------------------------------------------

TitleLabel::TitleLabel(QRgb color, QWidget* parent) : QWidget(parent), color_(color) {}

// The preferred width changes with the text, but the title views place labels by hand, so they
// must run their own Layout() afterwards.
void TitleLabel::SetText(const QString& text) {
  text_ = text;
  updateGeometry();
  update();
}

void TitleLabel::SetFont(const QFont& font) {
  setFont(font);
  updateGeometry();
  update();
}

// Empty text is zero wide but keeps the line height, so a cleared label leaves no gap in the row.
QSize TitleLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  return QSize(text_.isEmpty() ? 0 : metrics.horizontalAdvance(text_), metrics.height());
}

void TitleLabel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // fromRgba keeps the colour's alpha, which the plain QColor(QRgb) constructor would drop.
  painter.setPen(QColor::fromRgba(color_));
  // Cut only when the text is wider than the label.
  const QString shown = fontMetrics().horizontalAdvance(text_) <= width()
                            ? text_
                            : fontMetrics().elidedText(text_, Qt::ElideRight, width());
  PaintText(&painter, rect(),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, shown);
}

// AlbumListTitleView -----------------------------------------------------------

AlbumListTitleView::AlbumListTitleView(PageNavigator* navigator, BrindleThemeProvider& theme,
                                       AlbumTitleMode mode, QWidget* parent)
    : QWidget(parent), navigator_(navigator), mode_(mode) {
  title_label_ = new TitleLabel(kTitleTextColor, this);
  link_ = MakeTitleLink(theme, this, this);
  QFont underlined = link_->font();
  underlined.setUnderline(true);
  link_->SetFont(underlined);
  owner_label_ = new TitleLabel(kTitleSubTextColor, this);
  count_label_ = new TitleLabel(kTitleSubTextColor, this);
  dash_label_ = new TitleLabel(kTitleSubTextColor, this);
  dash_label_->SetText(UiText(IDS_TITLE_DASH));
}

AlbumListTitleView::~AlbumListTitleView() {}

// Text is not moved between the title label and the link. After a switch to or from FRIEND,
// SetText must be called again, or the newly shown child keeps its earlier text.
void AlbumListTitleView::SetMode(AlbumTitleMode mode) {
  mode_ = mode;
  Layout();
}

void AlbumListTitleView::SetText(const QString& text) {
  // Only the child that the current mode shows is written, so the mode has to be set before the
  // text.
  if (mode_ >= ALBUM_TITLE_MINE && mode_ <= ALBUM_TITLE_FRIENDS)
    title_label_->SetText(text);
  else if (mode_ == ALBUM_TITLE_FRIEND)
    link_->setText(text);
  Layout();
}

void AlbumListTitleView::SetOwnerText(const QString& text) {
  owner_label_->SetText(text);
  Layout();
}

void AlbumListTitleView::SetCount(int count) {
  count_label_->SetText(UiText(IDS_ALBUM_TITLE_COUNT).arg(count));
  Layout();
}

// The label stays visible in the layout but becomes zero wide, unlike SetCount(0), which shows a
// zero.
void AlbumListTitleView::ClearCount() {
  count_label_->SetText(QString());
  Layout();
}

void AlbumListTitleView::SetFont(const QFont& font) {
  // The link's underline is set again here, since the incoming font would otherwise remove it.
  QFont link_font = font;
  link_font.setUnderline(true);
  link_->SetFont(link_font);
  title_label_->SetFont(font);
  owner_label_->SetFont(font);
  count_label_->SetFont(NormalStyle(font));
  dash_label_->SetFont(NormalStyle(font));
  Layout();
}

void AlbumListTitleView::Layout() {
  // Must match the A_ enum order, as sizes and results are paired by index.
  QWidget* children[] = {title_label_, link_, owner_label_, count_label_, dash_label_};
  std::vector<QSize> preferred;
  for (QWidget* child : children) preferred.push_back(child->sizeHint());
  const TitleLayout layout = LayOutAlbumListTitle(mode_, size(), preferred);
  // When nothing was placed the children stay where they were, but the tooltip is still cleared
  // below.
  if (layout.placed) {
    for (size_t i = 0; i < layout.bounds.size(); ++i)
      Place(children[i], layout.bounds[i], layout.visible[i]);
  }
  tooltip_.clear();
  if (layout.shortened) {
    tooltip_ = mode_ == ALBUM_TITLE_FRIEND ? link_->text() + dash_label_->text() +
                                                 owner_label_->text() + count_label_->text()
                                           : title_label_->text() + count_label_->text();
  }
  setToolTip(tooltip_);
  update();
}

void AlbumListTitleView::LinkClicked(Link* source, int event_flags) {
  // The link is shown only in FRIEND mode, where it leads back to the list of friends' albums.
  if (source == link_ && mode_ == ALBUM_TITLE_FRIEND)
    navigator_->NavigateWithParams(kShareAlbumsPageId, "friends");
}

void AlbumListTitleView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // size() already returns the new size here, so the line is cut or restored to fit it.
  Layout();
}

// PhotoListTitleView -----------------------------------------------------------

PhotoListTitleView::PhotoListTitleView(PageNavigator* navigator, BrindleThemeProvider& theme,
                                       QWidget* parent)
    : QWidget(parent), navigator_(navigator) {
  albums_link_ = MakeTitleLink(theme, this, this);
  dash1_ = new TitleLabel(kTitleSubTextColor, this);
  dash1_->SetText(UiText(IDS_TITLE_DASH));
  owner_link_ = MakeTitleLink(theme, this, this);
  dash2_ = new TitleLabel(kTitleSubTextColor, this);
  dash2_->SetText(UiText(IDS_TITLE_DASH));
  album_name_label_ = new TitleLabel(kTitleSubTextColor, this);
  count_label_ = new TitleLabel(kTitleSubTextColor, this);
  trail_label_ = new TitleLabel(kTitleSubTextColor, this);
}

PhotoListTitleView::~PhotoListTitleView() {}

void PhotoListTitleView::SetFont(const QFont& font) {
  albums_link_->SetFont(font);
  owner_link_->SetFont(font);
  album_name_label_->SetFont(font);
  dash1_->SetFont(NormalStyle(font));
  dash2_->SetFont(NormalStyle(font));
  count_label_->SetFont(NormalStyle(font));
  trail_label_->SetFont(NormalStyle(font));
  Layout();
}

void PhotoListTitleView::Layout() {
  // Must match the P_ enum order, as sizes and results are paired by index.
  QWidget* children[] = {albums_link_,      dash1_,       owner_link_, dash2_,
                         album_name_label_, count_label_, trail_label_};
  std::vector<QSize> preferred;
  for (QWidget* child : children) preferred.push_back(child->sizeHint());
  const TitleLayout layout = LayOutPhotoListTitle(mode_, size(), preferred);
  // Unlike the album title, an unplaced layout also keeps the previous tooltip.
  if (!layout.placed) return;
  for (size_t i = 0; i < layout.bounds.size(); ++i)
    Place(children[i], layout.bounds[i], layout.visible[i]);
  tooltip_.clear();
  if (layout.shortened) {
    tooltip_ = albums_link_->text() + dash1_->text();
    // Hidden children may still hold text from another mode, so only visible ones join the
    // tooltip.
    if (layout.visible[P_OWNER]) tooltip_ += owner_link_->text() + dash2_->text();
    tooltip_ += album_name_label_->text() + count_label_->text();
    if (layout.visible[P_TRAIL]) tooltip_ += trail_label_->text();
  }
  setToolTip(tooltip_);
  update();
}

void PhotoListTitleView::LinkClicked(Link* source, int event_flags) {
  PageNavigator* navigator = navigator_;
  // The same link leads back to a different list per mode: the user's own albums, or the shared
  // albums page with the parameter that picks the section.
  if (source == albums_link_) {
    if (mode_ == PHOTO_TITLE_MINE)
      navigator->NavigateTo(kMyAlbumsPageId);
    else if (mode_ == PHOTO_TITLE_OTHERS)
      navigator->NavigateWithParams(kShareAlbumsPageId, "quelora");
    else if (mode_ == PHOTO_TITLE_FRIEND)
      navigator->NavigateWithParams(kShareAlbumsPageId, "friends");
  } else if (source == owner_link_) {
    // The parameters live on the stack, so the pointer is valid only during the Navigate call. The
    // owner's name comes from owner_name_, not from the link's displayed text.
    NavigationParams params("owner");
    params.SetString(kOwnerParamKey, owner_name_);
    navigator->Navigate(kShareAlbumsPageId, &params);
  }
}

void PhotoListTitleView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}
