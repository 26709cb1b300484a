/*
 * Runs the entries of the left panel: each is a row with icon, title and counter badges, plus an
 * optional content widget below it that an arrow shows or hides. Painting first asks
 * PlanLeftViewItemRow for the x positions and then draws at them, so the geometry needs no
 * painter. A change of the entry's height is reported through PreferredSizeChanged, which sends
 * the parent a layout request; event() answers the same request from the content and passes it
 * further up. The album heading is an entry as well, but its collapsed state is the reverse of its
 * lists': collapsed means that a list is open.
 */
#include "brindle/gui/frame/left_view_item.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "brindle/gui/frame/left_view_item_button.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/frame_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

// Also where the title or the first badge starts when nothing stands to its left.
const int kIconX = 6;
const int kArrowRightGap = 5;

// Null for an unset, missing or empty image alike, so callers need only one test before they draw.
const QImage* ImageOf(BrindleThemeProvider& theme, const ThemeImage& image) {
  if (image.is_none()) return nullptr;
  const QImage* bitmap = theme.GetImage(image);
  return bitmap && !bitmap->isNull() ? bitmap : nullptr;
}

// The counters' font: the panel's small sans face.
QFont CounterFont(BrindleThemeProvider& theme) {
  return theme.CreateFont(QStringLiteral("DejaVu Sans"), 7, false);
}

}  // namespace

QString GetLeftViewCounterLabel(int count) {
  return count < 1000 ? QString::number(count) : UiText(IDS_LEFT_PANEL_COUNT_OVERFLOW);
}

// Lays the parts out from left to right, x being the next free position. For a 16 wide icon, a 60
// wide title and an upload label 6 wide in a row of 200: the icon is at 6, the title at 26, the
// upload badge at 90 with width 14, and the export badge would start at 108.
LeftViewItemPaintPlan PlanLeftViewItemRow(int width, int icon_width, int title_width,
                                          int upload_count, int export_count,
                                          const std::function<int(const QString&)>& label_width) {
  LeftViewItemPaintPlan plan;
  int x = kIconX;
  if (icon_width > 0) {
    plan.icon_x = kIconX;
    // The inset of 6 before the icon plus a gap of 4 after it.
    x = icon_width + 10;
  }
  if (title_width > 0) {
    // The inner max keeps a row narrower than x from giving a negative width; the title is then
    // left out and x stays where it was.
    const int w = std::min(title_width, std::max(width - x, 0));
    if (w > 0) {
      plan.title_x = x;
      plan.title_width = w;
      x += w + 4;
    }
  }
  if (upload_count >= 1) {
    plan.upload_label = GetLeftViewCounterLabel(upload_count);
    const int w = label_width(plan.upload_label);
    plan.upload_x = x;
    plan.upload_width = w + 8;
    // The badge's 8 pixels of padding and a gap of 4 before the next badge.
    x += w + 12;
  }
  if (export_count >= 1) {
    plan.export_label = GetLeftViewCounterLabel(export_count);
    const int w = label_width(plan.export_label);
    plan.export_x = x;
    plan.export_width = w + 8;
  }
  return plan;
}

LeftViewItem::LeftViewItem(BrindleThemeProvider& theme, LeftViewItemListener* listener,
                           const ThemeImage& icon, const QString& title, const std::string& page_id,
                           QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      listener_(listener),
      collapsed_image_(kLeftPanelExpandLabel),
      expanded_image_(kLeftPanelCollapseLabel),
      icon_(icon),
      title_(title),
      page_id_(page_id) {
  setAttribute(Qt::WA_Hover);
}

LeftViewItem::~LeftViewItem() {}

// The listener is told last, when selected_ already holds the new value, so a call back into this
// method with the same value returns at once. Unselecting is not reported.
void LeftViewItem::SetSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
  if (selected && listener_) listener_->SelectItem(this);
}

bool LeftViewItem::MatchesNavigation(const std::string& page_id, const NavigationParams* params) {
  set_selected_quietly(true);
  return true;
}

// Not virtual, so an override of SetSelected does not run either.
void LeftViewItem::set_selected_quietly(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

// Takes ownership of |content|, which must not be the current content, as that is deleted first.
// Null leaves the entry with its row and arrow only.
void LeftViewItem::SetContent(QWidget* content) {
  delete content_.data();
  content_ = content;
  if (content_) {
    // Changing the parent hides a widget, so its visibility has to be set after this.
    content_->setParent(this);
    content_->setVisible(!collapsed_);
  }
  // Made once and kept when the content is replaced; its first image follows the state the entry
  // is in by now.
  if (!arrow_) {
    arrow_ =
        new LeftViewItemButton(theme_, this, collapsed_ ? collapsed_image_ : expanded_image_, this);
    arrow_->resize(arrow_->sizeHint());
    // A child added to a parent already on screen stays hidden until it is shown explicitly.
    arrow_->setVisible(true);
  }
  Layout();
  PreferredSizeChanged();
}

void LeftViewItem::SetArrowImages(const ThemeImage& collapsed, const ThemeImage& expanded) {
  collapsed_image_ = collapsed;
  expanded_image_ = expanded;
  // Without an arrow the images are just stored, and SetContent picks the right one later.
  if (!arrow_) return;
  arrow_->SetImage(arrow_image());
  arrow_->resize(arrow_->sizeHint());
  Layout();
}

const ThemeImage& LeftViewItem::arrow_image() const {
  return collapsed_ ? collapsed_image_ : expanded_image_;
}

// The hook runs before the size is reported, so whatever it changes in the content is part of the
// height the parent then asks for.
void LeftViewItem::Expand() {
  if (!collapsed_) return;
  collapsed_ = false;
  if (arrow_) arrow_->SetImage(expanded_image_);
  if (content_) content_->setVisible(true);
  OnExpanded();
  PreferredSizeChanged();
}

// Works without content or arrow too: then only the state changes, which SetContent applies to
// what it adds.
void LeftViewItem::Collapse() {
  if (collapsed_) return;
  collapsed_ = true;
  if (arrow_) arrow_->SetImage(collapsed_image_);
  if (content_) content_->setVisible(false);
  OnCollapsed();
  PreferredSizeChanged();
}

void LeftViewItem::SetUploadCount(int count) {
  if (count == upload_count_) return;
  upload_count_ = count;
  update();
}

void LeftViewItem::SetExportCount(int count) {
  if (count == export_count_) return;
  export_count_ = count;
  update();
}

QSize LeftViewItem::GetPreferredSize() const {
  int height = height_;
  // A plain widget without a layout has a size hint of -1, which counts as 0 here. With a row of
  // 26 and content of 100 the entry is 126 high, or 26 when collapsed.
  if (!collapsed_ && content_) height += std::max(content_->sizeHint().height(), 0);
  return QSize(kWidth, height);
}

void LeftViewItem::Layout() {
  if (arrow_) {
    // In an entry 200 wide, an arrow of 16 by 10 lands at x 179 and, in a row of 26, at y 8.
    arrow_->move(width() - arrow_->width() - kArrowRightGap, (height_ - arrow_->height()) / 2);
    arrow_->raise();
  }
  // Placed even while collapsed, so that Expand only has to show it.
  if (content_)
    content_->setGeometry(0, height_, width(), std::max(content_->sizeHint().height(), 0));
}

void LeftViewItem::ButtonPressed(QAbstractButton* sender) {
  if (sender != arrow_) return;
  if (collapsed_)
    Expand();
  else
    Collapse();
}

void LeftViewItem::PaintBackground(QPainter* canvas, const QRect& rect) {
  // An entry with content shows neither selection nor hover on its row; GetTextColor and
  // OnRowPressed treat such entries as unselectable in the same way.
  if (content_) return;
  const ThemeImage* fill = selected_  ? &kLeftPanelSelectedRow
                           : hovered_ ? &kLeftPanelHotRow
                                      : nullptr;
  if (!fill) return;
  if (const QImage* image = ImageOf(theme_, *fill)) TileThemeImage(theme_, canvas, rect, *image);
}

QRgb LeftViewItem::GetTextColor() const {
  return selected_ && !content_ ? kLeftPanelSelectedTextColor : kLeftPanelTextColor;
}

void LeftViewItem::OnRowPressed(QMouseEvent* event) {
  if (!content_ && !selected_) SetSelected(true);
}

void LeftViewItem::PreferredSizeChanged() {
  updateGeometry();
  // The panel lays its entries out again.
  if (QWidget* parent = parentWidget()) {
    // Sent, not posted: the event may live on the stack, and the parent has handled it by the time
    // this returns.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(parent, &request);
  }
}

// Any mouse button counts as a press. Accepting the event keeps it from going on to the parent.
void LeftViewItem::mousePressEvent(QMouseEvent* event) {
  OnRowPressed(event);
  event->accept();
}

void LeftViewItem::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
}

void LeftViewItem::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
}

void LeftViewItem::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect row(0, 0, width(), height_);
  PaintBackground(&painter, row);
  const QImage* icon = ImageOf(theme_, icon_);
  // The icon is a strip of frames side by side, so one frame's share is its width; the max avoids
  // dividing by 0.
  const int icon_width = icon ? icon->width() / std::max(icon_.frames, 1) : 0;
  const QFont& title_font = theme_.GetDefaultBoldFont();
  const QFontMetrics title_metrics(title_font);
  const QFont counter_font = CounterFont(theme_);
  const QFontMetrics counter_metrics(counter_font);
  const LeftViewItemPaintPlan plan = PlanLeftViewItemRow(
      width(), icon_width, title_.isEmpty() ? 0 : title_metrics.horizontalAdvance(title_),
      upload_count_, export_count_,
      [&](const QString& label) { return counter_metrics.horizontalAdvance(label); });
  // Frame 1 is the selected look, frame 0 the normal one.
  if (icon)
    PaintStripFrame(theme_, &painter, icon_, QPoint(plan.icon_x, (height_ - icon->height()) / 2),
                    selected_ ? 1 : 0);
  if (plan.title_width > 0) {
    painter.setFont(title_font);
    painter.setPen(QColor::fromRgba(GetTextColor()));
    const int y = (height_ - title_metrics.height()) / 2;
    PaintElidedText(&painter, QRect(plan.title_x, y, plan.title_width, title_metrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_);
  }
  painter.setFont(counter_font);
  // The labels are references into |plan|, which must outlive this table.
  const struct {
    int x;
    int width;
    const QString& label;
    const ThemeImage& badge;
  } counters[] = {{plan.upload_x, plan.upload_width, plan.upload_label, kUploadCountBadge},
                  {plan.export_x, plan.export_width, plan.export_label, kExportCountBadge}};
  for (const auto& counter : counters) {
    if (counter.x < 0) continue;
    const QImage* badge = ImageOf(theme_, counter.badge);
    // Without a badge image the label's height stands in, and the label is still drawn.
    const int badge_height = badge ? badge->height() : counter_metrics.height();
    PaintThreePartH(theme_, &painter, counter.badge,
                    QRect(counter.x, (height_ - badge_height) / 2, counter.width, badge_height));
    painter.setPen(QColor::fromRgba(kLeftPanelCounterTextColor));
    // The badge is 8 wider than its label, so an inset of 4 on each side leaves exactly the
    // label's width.
    PaintText(&painter,
              QRect(counter.x + kLeftViewCounterStyle.text_inset,
                    (height_ - counter_metrics.height()) / 2 - kLeftViewCounterStyle.text_lift,
                    counter.width - 2 * kLeftViewCounterStyle.text_inset, counter_metrics.height()),
              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, counter.label);
  }
}

void LeftViewItem::resizeEvent(QResizeEvent* event) { Layout(); }

bool LeftViewItem::event(QEvent* event) {
  // The content's preferred size changed: so did the entry's.
  if (event->type() == QEvent::LayoutRequest) {
    // The content's height can change while the entry's own size does not, in which case no resize
    // event would place it anew.
    Layout();
    PreferredSizeChanged();
    return true;
  }
  return QWidget::event(event);
}

// --- AlbumSectionHeader ---------------------------------------------------------

AlbumSectionHeader::AlbumSectionHeader(BrindleThemeProvider& theme, LeftViewItemListener* listener,
                                       const ThemeImage& icon, const QString& title,
                                       QWidget* parent)
    : LeftViewItem(theme, listener, icon, title, std::string(), parent) {
  // Passed the opposite way round from a plain entry, because a collapsed heading stands for open
  // lists and so has to offer to collapse them.
  SetArrowImages(kLeftPanelCollapseAllLabel, kLeftPanelExpandAllLabel);
  // Collapsed from the start, so the arrow offers "全部收起".
  Collapse();
  // An empty content of no height: it brings the arrow into being, and having content keeps the
  // heading from being selected or highlighted.
  QWidget* placeholder = new QWidget();
  placeholder->setFixedSize(0, 0);
  SetContent(placeholder);
}

AlbumSectionHeader::~AlbumSectionHeader() {}

// With lists open the heading is collapsed; the press expands it, |expand_lists| is false, and the
// lists collapse.
void AlbumSectionHeader::ButtonPressed(QAbstractButton* sender) {
  if (sender != arrow()) return;
  LeftViewItem::ButtonPressed(sender);
  // The lists' own reports toggle the header on the way; the press decides.
  const bool expand_lists = collapsed();
  // Hidden lists follow along too, although UpdateFromChildren leaves them out.
  for (LeftViewItem* item : items_) {
    if (expand_lists)
      item->Expand();
    else
      item->Collapse();
  }
}

void AlbumSectionHeader::UpdateFromChildren() {
  bool any_open = false;
  // isHidden() is true only for a list hidden itself; isVisible() would also be false while the
  // window is not shown.
  for (LeftViewItem* item : items_)
    if (!item->isHidden() && !item->collapsed()) any_open = true;
  if (any_open)
    Collapse();
  else
    Expand();
}

// --- LeftViewSeparator ------------------------------------------------------------

LeftViewSeparator::LeftViewSeparator(BrindleThemeProvider& theme, QWidget* parent)
    : QWidget(parent), theme_(theme) {}

QSize LeftViewSeparator::sizeHint() const {
  const QImage* image = ImageOf(theme_, kLeftPanelSeparator);
  // Without the image the line takes no height.
  return QSize(100, image ? image->height() : 0);
}

void LeftViewSeparator::paintEvent(QPaintEvent* event) {
  const QImage* image = ImageOf(theme_, kLeftPanelSeparator);
  if (!image) return;
  QPainter painter(this);
  TileThemeImage(theme_, &painter, rect(), *image);
}
