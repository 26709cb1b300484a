#ifndef BRINDLE_GUI_ACCOUNT_BACK_HOME_HEADER_VIEW_H_
#define BRINDLE_GUI_ACCOUNT_BACK_HOME_HEADER_VIEW_H_

#include <string>

#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/frame/page_context.h"

class BitmapButton;
class QLabel;

// The strip heading the account pages and dialogs: the button "返回首页",
// which opens the home page, and a title with an optional subtitle.
class BackHomeHeaderView : public QWidget, public ButtonListener {
  Q_OBJECT

 public:
  // |context|: the theme's font and the navigator the button opens the home
  // page with.
  explicit BackHomeHeaderView(const PageContext& context, QWidget* parent = nullptr);
  ~BackHomeHeaderView() override;

  // Shows both texts. With a subtitle the title is dimmed and the subtitle
  // shown; without one the title is white and the subtitle hidden.
  bool SetTexts(const std::wstring& title, const std::wstring& subtitle);

  BitmapButton* back_button() const { return back_button_; }
  QLabel* title_label() const { return title_label_; }
  QLabel* subtitle_label() const { return subtitle_label_; }

  void Layout();

  // ButtonListener:
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  PageNavigator* const navigator_;
  QLabel* title_label_ = nullptr;
  QLabel* subtitle_label_ = nullptr;
  std::wstring title_;
  std::wstring subtitle_;
  BitmapButton* back_button_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(BackHomeHeaderView);
};

#endif  // BRINDLE_GUI_ACCOUNT_BACK_HOME_HEADER_VIEW_H_
