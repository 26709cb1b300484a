/*
 * Shows a notice that lists the files an import refused, with their number in a sentence above the
 * list and one line per file giving the reason and the path. SetReport stores the report and its
 * size, then Refresh rewrites the count and the lines and ends in Layout, which places the
 * children by hand. A null report gives a count of 0 and an empty list. Both buttons and the Enter
 * key close the notice through the constrained host.
 */
#include "brindle/gui/dialogs/unsupported_files_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/controls/line_list_view.h"
#include "brindle/gui/dialogs/dialog_skin.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/dialog_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/transfer/upload_data.h"

namespace {

const QSize kNoticeSize(500, 400);
const int kMargin = 25;
const int kSentenceTop = 45;
const int kSentenceGap = 5;
const int kLabelHeight = 20;
const int kBandTop = 70;
const QPoint kCaptionOffset(35, 75);
// Below the list: the OK row and the dialog's bottom edge.
const int kListBottomSpace = 120;
const int kOkBottom = 15;
const int kSeparatorFromBottom = 42;
const int kBoldPoints = 9;

}  // namespace

UnsupportedFilesView::UnsupportedFilesView(BrindleThemeProvider& theme, QWidget* parent)
    : QWidget(parent), theme_(theme) {
  const QFont bold = theme.CreateFont(theme.GetSimSunFont().family(), kBoldPoints, true);

  const QFont& font = theme.GetDefaultFont();
  lead_label_ = CreatePlainLabel(UiText(IDS_UNSUPPORTED_FILES_LEAD), font, kNoticeTextColor, this);
  tail_label_ = CreatePlainLabel(UiText(IDS_UNSUPPORTED_FILES_TAIL), font, kNoticeTextColor, this);
  // Starts without text; the Refresh at the end of the constructor fills in the number.
  count_label_ = CreatePlainLabel(QString(), bold, kNoticeCountColor, this);

  band_ = new ImageView(theme, this);
  band_->SetImage(kNoticeWarningBand);
  band_->SetNinePartInsets(38, 2, 0, 0);
  band_caption_ =
      CreatePlainLabel(UiText(IDS_UNSUPPORTED_FILES_CAPTION), bold, kNoticeTextColor, this);

  file_list_ = new LineListView(theme_, this);
  file_list_->SetBackgroundColor(kNoticeListBackground);
  file_list_->SetScrollBarImages(kDefaultScrollSkin);

  ok_button_ = CreateDialogTextButton(theme, this, UiText(IDS_DIALOG_OK), this);
  close_button_ = CreateDialogCloseButton(theme, this, this);
  // Enter closes the notice wherever the focus is in it: the notice takes
  // the focus when shown, and watches its children, whose list would
  // otherwise take Enter for itself.
  setFocusPolicy(Qt::StrongFocus);
  // Must come after the last child is made: findChildren searches the whole tree below the notice,
  // but only as it stands at this moment, so a widget added later would not be watched.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  resize(kNoticeSize);
  Refresh();
}

UnsupportedFilesView::~UnsupportedFilesView() {}

void UnsupportedFilesView::SetReport(int32 asked, int32 imported,
                                     const scoped_refptr<RefusedFileList>& refused) {
  report_ = refused;
  count_ = report_ ? static_cast<int>(report_->data.size()) : 0;
  Refresh();
}

void UnsupportedFilesView::Refresh() {
  count_label_->setText(QString::number(count_));
  // Redraw stays off while the list is emptied and refilled, and has to be turned on again on the
  // way out, with or without a report.
  file_list_->SetRedraw(false);
  file_list_->Clear();
  if (report_) {
    const QString line = UiText(IDS_UNSUPPORTED_FILES_LINE);
    for (const RefusedFile& file : report_->data) {
      // One pass over both: a '%' in a path is left as it is.
      file_list_->AddLine(
          line.arg(ReasonText(file.reason), QString::fromStdString(file.path.AsUTF8Unsafe())));
    }
  }
  file_list_->SetRedraw(true);
  // The number may now be wider or narrower, say 9 becoming 10, so the words after it have to
  // move.
  Layout();
}

// static
QString UnsupportedFilesView::ReasonText(int32 reason) {
  // A code not listed here gets the general text, so a refused file still has a reason on its
  // line.
  switch (reason) {
    case error_code::FILE_TOO_LARGE: return UiText(IDS_TASK_ERROR_FILE_TOO_LARGE);
    case error_code::CANNOT_OPEN_FILE: return UiText(IDS_TASK_ERROR_CANNOT_OPEN_FILE);
    case error_code::UNSUPPORTED_TYPE: return UiText(IDS_TASK_ERROR_UNSUPPORTED_TYPE);
    case error_code::FILE_NOT_FOUND: return UiText(IDS_IMPORT_REFUSED_NOT_FOUND);
    case error_code::FILE_EMPTY: return UiText(IDS_IMPORT_REFUSED_EMPTY);
    case error_code::NOT_REGULAR_FILE: return UiText(IDS_IMPORT_REFUSED_NOT_REGULAR);
    case error_code::FILE_DAMAGED: return UiText(IDS_IMPORT_REFUSED_DAMAGED);
    default: return UiText(IDS_IMPORT_REFUSED_OTHER);
  }
}

QSize UnsupportedFilesView::sizeHint() const { return kNoticeSize; }

void UnsupportedFilesView::ButtonPressed(QAbstractButton* sender) {
  // Without a host there is nothing to close, so the click is ignored.
  if ((sender == ok_button_ || sender == close_button_) && host_) CloseConstrainedDialog(host_);
}

void UnsupportedFilesView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintDialogSkin(theme_, &painter, rect(), UiText(IDS_UNSUPPORTED_FILES_TITLE));
  const int line_y = height() - kSeparatorFromBottom;
  PaintDialogSeparator(&painter, 11, line_y, width() - 11, line_y);
}

void UnsupportedFilesView::resizeEvent(QResizeEvent* event) { Layout(); }

void UnsupportedFilesView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setFocus(Qt::OtherFocusReason);
}

void UnsupportedFilesView::keyPressEvent(QKeyEvent* event) {
  // Other keys go to QWidget, which by default leaves them to the parent widget.
  if (!CloseOnEnter(event, host_)) QWidget::keyPressEvent(event);
}

bool UnsupportedFilesView::eventFilter(QObject* watched, QEvent* event) {
  // Runs before the watched child sees the key; returning true keeps Enter from it. The type test
  // comes first because the cast is valid only for key events.
  if (event->type() == QEvent::KeyPress && CloseOnEnter(static_cast<QKeyEvent*>(event), host_))
    return true;
  return QWidget::eventFilter(watched, event);
}

// Uses the current size, and runs on each resize as well as after each Refresh.
void UnsupportedFilesView::Layout() {
  const int w = width();
  const int h = height();
  const int lead_width = lead_label_->sizeHint().width();
  lead_label_->setGeometry(kMargin, kSentenceTop, lead_width, kLabelHeight);
  // The sentence is three labels in a row, each starting 5 after the previous one ends: with a
  // lead 100 wide the count is at 130, and with a count 10 wide the tail is at 145.
  const int count_x = kMargin + lead_width + kSentenceGap;
  const int count_width = count_label_->sizeHint().width();
  count_label_->setGeometry(count_x, kSentenceTop, count_width, kLabelHeight);
  tail_label_->setGeometry(count_x + count_width + kSentenceGap, kSentenceTop,
                           tail_label_->sizeHint().width(), kLabelHeight);

  const int band_height = band_->sizeHint().height();
  band_->setGeometry(kMargin, kBandTop, w - 2 * kMargin, band_height);
  // Lies over the band, 5 below its top; it is drawn above the band because it was created later.
  band_caption_->setGeometry(kCaptionOffset.x(), kCaptionOffset.y(), w - kCaptionOffset.x(),
                             kLabelHeight);
  // The band's height cancels out, so the list always ends 50 above the bottom edge: at a height
  // of 400 that is 350, just over the separator at 358.
  file_list_->setGeometry(kMargin, kBandTop + band_height, w - 2 * kMargin,
                          h - band_height - kListBottomSpace);

  const QSize ok = ok_button_->sizeHint();
  ok_button_->setGeometry(QRect(QPoint(w - ok.width() - kMargin, h - ok.height() - kOkBottom), ok));
  close_button_->setGeometry(kUnsupportedFilesStyle.close);
}
