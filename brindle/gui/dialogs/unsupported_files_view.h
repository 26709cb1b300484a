#ifndef BRINDLE_GUI_DIALOGS_UNSUPPORTED_FILES_VIEW_H_
#define BRINDLE_GUI_DIALOGS_UNSUPPORTED_FILES_VIEW_H_

#include <QSize>
#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/dialogs/constrained_view.h"

class BitmapButton;
class BrindleThemeProvider;
class ImageView;
class LineListView;
class QLabel;

// The notice shown when an import refused files: "有" <count>
// "个文件格式不符合要求。" over a scrolling list of the refused files, each
// line saying why and which ("文件不存在：/home/u/a.jpg"). OK and the close
// button close it. Show it with MainUIHub::ShowDialog after SetReport.
class UnsupportedFilesView : public QWidget,
                             public ButtonListener,
                             public ConstrainedDialogContents {
  Q_OBJECT

 public:
  // `theme` (not owned; outlives the notice) gives its look.
  explicit UnsupportedFilesView(BrindleThemeProvider& theme, QWidget* parent = nullptr);
  ~UnsupportedFilesView() override;

  // Keeps |refused| (an import report's refused files; null reads as none)
  // and shows it; |asked| and |imported| are not shown.
  void SetReport(int32 asked, int32 imported, const scoped_refptr<RefusedFileList>& refused);
  // Shows the kept list: its count and one line per file, in order.
  void Refresh();

  // The text of a refusal's reason (an error_code::ErrorCode).
  static QString ReasonText(int32 reason);

  QLabel* count_label() const { return count_label_; }
  LineListView* file_list() const { return file_list_; }
  BitmapButton* ok_button() const { return ok_button_; }
  BitmapButton* close_button() const { return close_button_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // ConstrainedDialogContents.
  void SetConstrainedHost(ConstrainedView* host) override { host_ = host; }
  // ButtonListener: OK and close.
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Layout();

  BrindleThemeProvider& theme_;
  ConstrainedView* host_ = nullptr;
  QLabel* lead_label_ = nullptr;
  QLabel* tail_label_ = nullptr;
  QLabel* count_label_ = nullptr;
  ImageView* band_ = nullptr;
  QLabel* band_caption_ = nullptr;
  LineListView* file_list_ = nullptr;
  BitmapButton* ok_button_ = nullptr;
  BitmapButton* close_button_ = nullptr;
  scoped_refptr<RefusedFileList> report_;
  int count_ = 0;

  DISALLOW_COPY_AND_ASSIGN(UnsupportedFilesView);
};

#endif  // BRINDLE_GUI_DIALOGS_UNSUPPORTED_FILES_VIEW_H_
