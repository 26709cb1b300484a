#ifndef BRINDLE_GUI_CONTROLS_TREE_SIMPLE_LIST_VIEW_H_
#define BRINDLE_GUI_CONTROLS_TREE_SIMPLE_LIST_VIEW_H_

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "base/basictypes.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/themes/theme_image.h"

class BrindleThemeProvider;
class QPainter;
class SimpleListModel;
class SimpleListScrollView;
class SimpleListView;

// One text row of a SimpleListView, with an optional icon.
class SimpleListRow {
 public:
  explicit SimpleListRow(SimpleListModel* model);
  virtual ~SimpleListRow();

  void SetText(const QString& text);
  const QString& text() const { return text_; }
  void SetIconId(int id) { icon_id_ = id; }
  int icon_id() const { return icon_id_; }
  // Nothing when unchanged.
  void SetSelected(bool selected);
  bool selected() const { return selected_; }
  void set_hot(bool hot) { hot_ = hot; }
  bool hot() const { return hot_; }
  int row_height() const { return row_height_; }
  int text_width() const { return text_width_; }
  int text_height() const { return text_height_; }

  void Paint(QPainter* canvas, const QRect& rect);

 private:
  void MeasureText();

  bool selected_ = false;
  bool hot_ = false;
  int row_height_;
  int text_width_ = 0;
  int text_height_ = -1;
  QString text_;
  int icon_id_ = 0;
  SimpleListModel* model_;

  DISALLOW_COPY_AND_ASSIGN(SimpleListRow);
};

// Makes and styles the rows of a SimpleListView, with the font and the
// images of `theme`, through which the rows paint.
class SimpleListModel {
 public:
  SimpleListModel(BrindleThemeProvider& theme, SimpleListView* view);
  virtual ~SimpleListModel();

  BrindleThemeProvider& theme() const { return theme_; }

  virtual SimpleListRow* CreateRow();
  // The table's image, else the theme's image for `id`, else an empty one.
  virtual QImage GetImage(int id);
  virtual int GetRowHeight() { return row_height_; }
  virtual QFont GetFont() { return font_; }

  void SetImage(int id, const QImage& image) { images_[id] = image; }
  void SetFont(const QFont& font) { font_ = font; }

  const std::set<SimpleListRow*>& selected_rows() const { return selected_; }
  void AddSelected(SimpleListRow* row) { selected_.insert(row); }
  void RemoveSelected(SimpleListRow* row) { selected_.erase(row); }
  SimpleListRow* hot_row() const { return hot_row_; }
  void set_hot_row(SimpleListRow* row) { hot_row_ = row; }
  // A row is going away.
  void ForgetRow(SimpleListRow* row);

  void MarkLayout() { needs_layout_ = true; }
  void MarkRepaint() { needs_repaint_ = true; }
  bool needs_layout() const { return needs_layout_; }
  bool needs_repaint() const { return needs_repaint_; }
  // Lays out and repaints the list as the marks ask.
  void Invalidate();

 private:
  BrindleThemeProvider& theme_;
  std::map<int, QImage> images_;
  QFont font_;
  std::set<SimpleListRow*> selected_;
  SimpleListRow* hot_row_ = nullptr;
  int row_height_ = 20;
  bool needs_layout_ = false;
  bool needs_repaint_ = false;
  SimpleListView* view_;

  DISALLOW_COPY_AND_ASSIGN(SimpleListModel);
};

// A one-column list of text rows with a hover highlight and a single
// selection. It only highlights; nobody hears about the selection.
class SimpleListView : public ScrollContentsView {
  Q_OBJECT

 public:
  SimpleListView(BrindleThemeProvider& theme, SimpleListScrollView* scroll_view);
  ~SimpleListView() override;

  // Inserts at a valid index, else appends; answers the row's index.
  int InsertRow(int index, const QString& text, int icon_id);
  void Clear();
  void SetUpdatesEnabled(bool enabled);
  bool updates_enabled() const { return updates_enabled_; }
  void Relayout();
  void Repaint();

  int row_count() const { return static_cast<int>(rows_.size()); }
  SimpleListRow* GetRow(int index) const { return rows_[index].get(); }
  SimpleListModel* model() const { return model_.get(); }
  // The row index under a y coordinate, or -1.
  int GetRowIndexAt(int y) const;
  int layout_count() const { return layout_count_; }

  QSize GetPreferredSize() const override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  SimpleListScrollView* list_scroll_view_;
  std::vector<std::unique_ptr<SimpleListRow>> rows_;
  bool pending_layout_ = false;
  bool pending_repaint_ = false;
  bool updates_enabled_ = true;
  std::unique_ptr<SimpleListModel> model_;
  int layout_count_ = 0;

  DISALLOW_COPY_AND_ASSIGN(SimpleListView);
};

// The scroll view that holds one SimpleListView, with a vertical bar only.
class SimpleListScrollView : public ExtensiveScrollView {
  Q_OBJECT

 public:
  explicit SimpleListScrollView(BrindleThemeProvider& theme, QWidget* parent = nullptr);
  ~SimpleListScrollView() override;

  // Gives `skin` to the vertical bar (kSlimScrollSkin until then).
  void SetScrollBarImages(const ScrollSkin& skin);
  void SetUpdatesEnabled(bool enabled);
  void AddRow(const QString& text, int icon_id);
  void Clear();

  SimpleListView* list_view() const { return list_view_; }
  SimpleListModel* model() const { return list_view_->model(); }

 private:
  SimpleListView* list_view_;

  DISALLOW_COPY_AND_ASSIGN(SimpleListScrollView);
};

#endif  // BRINDLE_GUI_CONTROLS_TREE_SIMPLE_LIST_VIEW_H_
