#ifndef BRINDLE_GUI_CONTROLS_LINE_LIST_VIEW_H_
#define BRINDLE_GUI_CONTROLS_LINE_LIST_VIEW_H_

#include <QRgb>
#include <QString>

#include "base/basictypes.h"
#include "brindle/gui/controls/tree/simple_list_view.h"

// A scrolling list of text lines to read (file paths, for one): a vertical
// bar only, no hover and no selection. Lines are plain text.
class LineListView : public SimpleListScrollView {
  Q_OBJECT

 public:
  explicit LineListView(BrindleThemeProvider& theme, QWidget* parent = nullptr);
  ~LineListView() override;

  // While false, added or cleared lines neither lay the list out nor repaint
  // it; true again lays out and repaints once.
  void SetRedraw(bool redraw) { SetUpdatesEnabled(redraw); }
  void AddLine(const QString& text) { AddRow(text, 0); }
  // Clear() (inherited) deletes every line; SetScrollBarImages(skin) skins
  // the vertical bar.

  // Fills the list and the area below its last line.
  void SetBackgroundColor(QRgb color);

  int line_count() const { return list_view()->row_count(); }
  QString line(int index) const { return list_view()->GetRow(index)->text(); }

 private:
  DISALLOW_COPY_AND_ASSIGN(LineListView);
};

#endif  // BRINDLE_GUI_CONTROLS_LINE_LIST_VIEW_H_
