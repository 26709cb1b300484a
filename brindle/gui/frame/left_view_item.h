#ifndef BRINDLE_GUI_FRAME_LEFT_VIEW_ITEM_H_
#define BRINDLE_GUI_FRAME_LEFT_VIEW_ITEM_H_

#include <functional>
#include <string>
#include <vector>

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/themes/theme_image.h"

class BrindleThemeProvider;
class LeftViewItem;
class LeftViewItemButton;
class NavigationParams;
class QPainter;

// Where the parts of an entry's own row go (x positions; y is centred in
// the row by the painter). Pure, for the painting and its tests.
struct LeftViewItemPaintPlan {
  int icon_x = -1;  // -1: no icon
  // The title's x and width (0: no title drawn).
  int title_x = 0;
  int title_width = 0;
  // The counters' badges (x -1: none), their widths and labels; a label
  // starts 4 pixels inside its badge.
  int upload_x = -1;
  int upload_width = 0;
  QString upload_label;
  int export_x = -1;
  int export_width = 0;
  QString export_label;
};

// A counter's text: the count below 1000, else "999+".
QString GetLeftViewCounterLabel(int count);

// The row of an entry |width| wide: the icon (|icon_width| 0 for none), the
// title (|title_width| the text's width, cut at the entry's right edge) and
// the counters (each only when at least 1; |label_width| measures a label).
LeftViewItemPaintPlan PlanLeftViewItemRow(int width, int icon_width, int title_width,
                                          int upload_count, int export_count,
                                          const std::function<int(const QString&)>& label_width);

// Told when an entry becomes selected.
class LeftViewItemListener {
 public:
  virtual void SelectItem(LeftViewItem* item) = 0;

 protected:
  virtual ~LeftViewItemListener() {}
};

// An entry of the left panel: its own row (icon, title, counters) and an
// optional expandable content below it with an arrow that expands and
// collapses it. UI thread.
class LeftViewItem : public QWidget, public ButtonListener {
 public:
  static const int kRowHeight = 26;
  static const int kWidth = 200;

  // `theme` (not owned; outlives the entry) gives its images and fonts.
  LeftViewItem(BrindleThemeProvider& theme, LeftViewItemListener* listener, const ThemeImage& icon,
               const QString& title, const std::string& page_id, QWidget* parent = nullptr);
  ~LeftViewItem() override;

  // Selects or unselects; selecting tells the listener.
  virtual void SetSelected(bool selected);
  // Whether this entry stands for the page; a plain entry always does and
  // marks itself selected (without telling the listener).
  virtual bool MatchesNavigation(const std::string& page_id, const NavigationParams* params);

  // Replaces (and deletes) the content, and makes the arrow.
  void SetContent(QWidget* content);
  void SetArrowImages(const ThemeImage& collapsed, const ThemeImage& expanded);
  void Expand();
  void Collapse();

  // The upload and export counters (the task entry).
  void SetUploadCount(int count);
  void SetExportCount(int count);

  // Width 200; the row plus, unless collapsed, the content's preferred height.
  virtual QSize GetPreferredSize() const;
  QSize sizeHint() const override { return GetPreferredSize(); }
  void Layout();

  const std::string& page_id() const { return page_id_; }
  const QString& title() const { return title_; }
  bool selected() const { return selected_; }
  bool collapsed() const { return collapsed_; }
  bool hovered() const { return hovered_; }
  int upload_count() const { return upload_count_; }
  int export_count() const { return export_count_; }
  QWidget* content() const { return content_; }
  LeftViewItemButton* arrow() const { return arrow_; }
  const ThemeImage& arrow_image() const;

  // ButtonListener: the arrow.
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  virtual void PaintBackground(QPainter* canvas, const QRect& rect);
  virtual QRgb GetTextColor() const;
  virtual void OnCollapsed() {}
  virtual void OnExpanded() {}
  // The row was pressed (not the arrow or the content).
  virtual void OnRowPressed(QMouseEvent* event);

  // Tells the parent the preferred size changed.
  void PreferredSizeChanged();
  LeftViewItemListener* listener() const { return listener_; }
  void set_selected_quietly(bool selected);
  void set_row_height(int height) { height_ = height; }
  int row_height() const { return height_; }

  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  BrindleThemeProvider& theme_;
  LeftViewItemListener* listener_;
  QPointer<QWidget> content_;
  LeftViewItemButton* arrow_ = nullptr;
  ThemeImage collapsed_image_;
  ThemeImage expanded_image_;
  int height_ = kRowHeight;
  ThemeImage icon_;
  QString title_;
  std::string page_id_;
  int export_count_ = 0;
  int upload_count_ = 0;
  bool hovered_ = false;
  bool selected_ = false;
  bool collapsed_ = false;

  DISALLOW_COPY_AND_ASSIGN(LeftViewItem);
};

// The "相册" heading: its arrow collapses or expands every album list it
// governs, and shows "全部收起" while any visible list is open.
class AlbumSectionHeader : public LeftViewItem {
 public:
  AlbumSectionHeader(BrindleThemeProvider& theme, LeftViewItemListener* listener,
                     const ThemeImage& icon, const QString& title, QWidget* parent = nullptr);
  ~AlbumSectionHeader() override;

  void AddGovernedItem(LeftViewItem* item) { items_.push_back(item); }
  const std::vector<LeftViewItem*>& items() const { return items_; }
  // An album list expanded or collapsed.
  void UpdateFromChildren();

  void ButtonPressed(QAbstractButton* sender) override;

 private:
  std::vector<LeftViewItem*> items_;

  DISALLOW_COPY_AND_ASSIGN(AlbumSectionHeader);
};

// A line between groups of entries: image 6114 tiled.
class LeftViewSeparator : public QWidget {
 public:
  // `theme` (not owned; outlives the line) gives its image.
  explicit LeftViewSeparator(BrindleThemeProvider& theme, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrindleThemeProvider& theme_;

  DISALLOW_COPY_AND_ASSIGN(LeftViewSeparator);
};

#endif  // BRINDLE_GUI_FRAME_LEFT_VIEW_ITEM_H_
