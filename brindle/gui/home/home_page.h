#ifndef BRINDLE_GUI_HOME_HOME_PAGE_H_
#define BRINDLE_GUI_HOME_HOME_PAGE_H_

#include <string>
#include <vector>

#include <QFont>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/data/newbie_task_model.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/dialogs/invite_result.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/home/home_layout.h"

class BitmapButton;
class HomeNewsListView;
class HomeSpacePanel;
class QLabel;

// The first-use tasks' keys, in the order of the task buttons.
extern const wchar_t* const kHomeTaskKeys[HOME_TASK_COUNT];

// The home page's font of the section titles, made from `theme`.
QFont GetHomeTitleFont(BrindleThemeProvider& theme);

// What the home page shows: the shortcut buttons, the storage panel, the
// news list and the first-use tasks. It hides the tasks the newbie-task
// module reports done and the verification the account needs not, and
// answers the invitations of the home page's place.
class HomePage : public QWidget, public AppPage {
  Q_OBJECT

 public:
  explicit HomePage(const PageContext& context);
  ~HomePage() override;

  // AppPage: rebuilt on every visit, no commands.
  bool ShouldKeepAlive() override { return false; }
  QWidget* GetView() override { return this; }

  ExtensiveScrollView* scroll_view() const { return scroll_view_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  BrindleThemeProvider& theme_;
  ExtensiveScrollView* scroll_view_;

  DISALLOW_COPY_AND_ASSIGN(HomePage);
};

// The home page's scroll view: the vertical bar only, in the panel skin.
class HomeScrollView : public ExtensiveScrollView {
  Q_OBJECT

 public:
  explicit HomeScrollView(const PageContext& context, QWidget* parent = nullptr);
  ~HomeScrollView() override;

 private:
  DISALLOW_COPY_AND_ASSIGN(HomeScrollView);
};

class HomeContentView : public ScrollContentsView,
                        public ButtonListener,
                        public NewbieTaskObserver {
  Q_OBJECT

 public:
  explicit HomeContentView(const PageContext& context);
  ~HomeContentView() override;

  // The news list's height changed: lays out again, then the scroll view.
  void ChildPreferredSizeChanged();

  // ScrollContentsView.
  QSize GetPreferredSize() const override;
  void Layout() override;
  // ButtonListener.
  void ButtonPressed(QAbstractButton* sender) override;
  // NewbieTaskObserver: hides the buttons of the tasks done.
  void OnTasks(const std::vector<std::wstring>* tasks) override;

  BitmapButton* shortcut(int index) const { return shortcuts_[index]; }
  BitmapButton* task_button(int index) const { return tasks_[index]; }
  HomeSpacePanel* space_panel() const { return space_panel_; }
  HomeNewsListView* news_list() const { return news_list_; }
  QLabel* news_title() const { return news_title_; }
  QLabel* tasks_title() const { return tasks_title_; }
  QLabel* tasks_hint() const { return tasks_hint_; }
  const HomeContentLayout& last_layout() const { return layout_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildChildren();
  // Hides the verification the current account needs not.
  void AdjustVerifyButtons();
  // Verifies the current account's e-mail address or phone number.
  void Verify(const std::string& command);
  // The current account's kind, -1 when it has none; its login id.
  int GetCurrentAccountKind(std::wstring* login_id) const;

  const PageContext context_;
  BitmapButton* shortcuts_[HOME_SHORTCUT_COUNT] = {};
  HomeSpacePanel* space_panel_ = nullptr;
  QLabel* news_title_ = nullptr;
  HomeNewsListView* news_list_ = nullptr;
  QLabel* tasks_title_ = nullptr;
  QLabel* tasks_hint_ = nullptr;
  BitmapButton* tasks_[HOME_TASK_COUNT] = {};
  HomeContentLayout layout_;
  bool built_ = false;
  bool in_layout_ = false;
  InviteResultObserver invite_;

  DISALLOW_COPY_AND_ASSIGN(HomeContentView);
};

#endif  // BRINDLE_GUI_HOME_HOME_PAGE_H_
