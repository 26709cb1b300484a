#include "brindle/gui/photo_view/exif_panel_view.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "brindle/data/gui_data_records.h"
#include "brindle/data/photos.h"
#include "brindle/gui/controls/elided_label.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/photo_view/exif_rows.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/view_ids.h"
#include "core/proto/Protobuf.pb.h"

namespace {

const int kIndent = 10;

ExtensiveScrollBar* VerticalBar(BrindleThemeProvider& theme) {
  ExtensiveScrollBar* bar = new ExtensiveScrollBar(theme, false);
  bar->SetSkin(kExifScrollSkin);
  return bar;
}

// A break a wrapped line may take where the text has none of its own.
const QChar kBreakOpportunity(0x200B);
// A word longer than this (a file name, an address) may break anywhere.
const int kLongestUnbrokenWord = 8;

// `text` with break opportunities inside its long words, so that a wrapped
// label breaks them at its edge rather than run past it.
QString BreakableText(const QString& text) {
  QString result;
  result.reserve(text.size() * 2);
  int run = 0;
  for (const QChar c : text) {
    // Lines break at spaces and around Chinese characters and punctuation.
    const char16_t code = c.unicode();
    const bool breaks = c.isSpace() || c.script() == QChar::Script_Han ||
                        (code >= 0x3000 && code <= 0x303f) || (code >= 0xff00 && code <= 0xffef);
    if (!breaks && run >= kLongestUnbrokenWord) result += kBreakOpportunity;
    run = breaks ? 0 : run + 1;
    result += c;
  }
  return result;
}

// The panel's rows. The panel never scrolls sideways: the rows take the
// panel's width (less the vertical bar when they are taller than the panel),
// wrapped notes grow downwards, and every row can be scrolled into view.
class ExifRowsView : public ScrollContentsView {
 public:
  void Layout() override {
    ExtensiveScrollView* view = scroll_view();
    if (!view || in_layout_ || !layout()) return;
    const QSize wanted = FittedSize(view->size(), view->vertical_scroll_bar()->GetLayoutSize());
    if (wanted == size()) return;
    in_layout_ = true;
    setGeometry(QRect(pos(), wanted));
    view->Layout();
    in_layout_ = false;
  }

 private:
  int HeightFor(int width) const {
    return layout()->hasHeightForWidth() ? layout()->heightForWidth(width)
                                         : layout()->sizeHint().height();
  }

  QSize FittedSize(const QSize& panel, int bar_width) const {
    int width = panel.width();
    int height = HeightFor(width);
    if (height > panel.height()) {
      width = std::max(width - bar_width, 0);
      height = HeightFor(width);
    }
    return QSize(width, std::max(height, 0));
  }

  bool in_layout_ = false;
};

}  // namespace

ExifPanelView::ExifPanelView(const PageContext& context, QWidget* parent)
    : ExtensiveScrollView(new ExtensiveScrollBar(*context.theme(), true),
                          VerticalBar(*context.theme()), nullptr, parent),
      context_(context),
      registration_(context.views(), VIEW_ID_EXIF_PANEL, this) {
  SetHideScrollBars(false, true);
  // The keys stay with the photo: a click in the panel takes none of them.
  SetTakesFocus(false);
  if (SlideShowController* show = context_.slide_show()) {
    show_ = show->GetWeakPtr();
    show->AddObserver(this);
  }
  observed_photos_ = context_.data().photos();
  if (observed_photos_) observed_photos_->AddObserver(this);
}

ExifPanelView::~ExifPanelView() {
  if (observed_photos_) observed_photos_->RemoveObserver(this);
  if (SlideShowController* show = show_.get()) show->RemoveObserver(this);
}

void ExifPanelView::OnSlideShowChanged(const UniqueID& album, const UniqueID& photo) {
  SetPhotoId(photo);
}

void ExifPanelView::OnPhotoAdded(const PhotoRecord& record) { ShowPhotoInfo(record); }

void ExifPanelView::OnPhotoUpdated(const UniqueID& photo) {
  if (photo != photo_) return;
  PhotosModel* photos = context_.data().photos();
  if (const PhotoRecord* record = photos ? photos->FindPhoto(photo) : nullptr)
    ShowPhotoInfo(*record);
}

void ExifPanelView::SetPhotoId(const UniqueID& photo) {
  photo_ = photo;
  PhotoRecord record;
  if (context_.data().photos()->GetPhoto(photo, &record)) {
    ShowPhotoInfo(record);
    return;
  }
  // Asked for; until its record arrives the panel shows nothing rather
  // than another photo's data.
  if (shown_ != photo) {
    shown_ = UniqueID::Unset();
    SetContents(nullptr);
  }
}

void ExifPanelView::SetComment(const UniqueID& photo, const std::wstring& comment) {
  photo_ = photo;
  PhotoRecord record;
  if (!context_.data().photos()->GetPhoto(photo, &record) || !record.photo) {
    return;
  }
  // A copy of the message with the new note; the model keeps its own.
  scoped_refptr<Protobuf::Photo> message(new Protobuf::Photo(*record.photo));
  message->set_comment(QString::fromStdWString(comment).toStdString());
  record.photo = message;
  ShowPhotoInfo(record);
}

QLabel* ExifPanelView::AddLabel(QWidget* contents, const QString& text, bool multi_line) {
  QLabel* label = new QLabel(contents);
  // Names, notes and camera texts come from files and the service.
  label->setTextFormat(Qt::PlainText);
  label->setText(multi_line ? BreakableText(text) : text);
  StyleLabel(label, multi_line);
  return label;
}

QLabel* ExifPanelView::AddValueLabel(QWidget* contents, const QString& text) {
  // A value from a file or the service may be longer than the panel is
  // wide, and the panel does not scroll sideways: it takes the row's width
  // (its own asks for none) and ends what does not fit with "…", keeping
  // both ends of a file name; the whole value is in its tooltip.
  ElidedLabel* label = new ElidedLabel(contents, Qt::ElideMiddle);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  StyleLabel(label, false);
  label->SetFullText(text);
  return label;
}

void ExifPanelView::StyleLabel(QLabel* label, bool multi_line) {
  label->setFont(context_.theme()->GetSimSunFont());
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(kExifTextColor));
  label->setPalette(palette);
  label->setWordWrap(multi_line);
}

void ExifPanelView::ShowPhotoInfo(const PhotoRecord& record) {
  if (record.id != photo_ || !record.photo) return;
  // Holds the message while the rows are built.
  scoped_refptr<Protobuf::Photo> message = record.photo;
  ScrollContentsView* contents = new ExifRowsView;
  QVBoxLayout* layout = new QVBoxLayout(contents);
  // As much room on the right as on the left: shortened values end clear
  // of the panel's edge, and the heading is centred on the panel.
  layout->setContentsMargins(kIndent, 0, kIndent, 0);
  layout->setSpacing(0);
  for (const ExifRow& row : BuildExifRows(*message)) {
    if (row.kind == ExifRow::kItem) {
      layout->addSpacing(5);
      layout->addWidget(AddLabel(contents, row.label, false), 0, Qt::AlignLeft | Qt::AlignTop);
      layout->addSpacing(3);
      layout->addWidget(AddValueLabel(contents, row.value), 0, Qt::AlignTop);
      layout->addSpacing(5);
      continue;
    }
    const bool multi_line = row.kind == ExifRow::kNote;
    QLabel* title = AddLabel(contents, multi_line ? row.value : row.label, multi_line);
    title->setAlignment(multi_line ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter);
    layout->addSpacing(10);
    layout->addWidget(title);
    layout->addSpacing(multi_line ? 10 : 5);
  }
  layout->addStretch(1);
  shown_ = record.id;
  SetContents(contents);
  contents->Layout();
}

QStringList ExifPanelView::ShownTexts() const {
  QStringList texts;
  ScrollContentsView* contents = GetContents();
  if (!contents || !contents->layout()) return texts;
  for (int i = 0; i < contents->layout()->count(); ++i) {
    QLayoutItem* item = contents->layout()->itemAt(i);
    QWidget* widget = item->widget();
    if (ElidedLabel* value = qobject_cast<ElidedLabel*>(widget))
      texts << value->full_text();
    else if (QLabel* label = qobject_cast<QLabel*>(widget))
      texts << QString(label->text()).remove(kBreakOpportunity);
  }
  return texts;
}

ExifSideView::ExifSideView(const PageContext& context, QWidget* parent)
    : QWidget(parent),
      theme_(*context.theme()),
      panel_(new ExifPanelView(context, this)),
      registration_(context.views(), VIEW_ID_EXIF_SIDE, this) {}

ExifSideView::~ExifSideView() {}

void ExifSideView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintNinePart(theme_, &painter, kExifPanelBackground, rect(), true);
}

void ExifSideView::resizeEvent(QResizeEvent* event) {
  if (width() <= 4) return;
  panel_->setGeometry(rect());
}
