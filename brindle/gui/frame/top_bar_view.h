#ifndef BRINDLE_GUI_FRAME_TOP_BAR_VIEW_H_
#define BRINDLE_GUI_FRAME_TOP_BAR_VIEW_H_

#include <memory>
#include <string>

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/data/user_profile_model.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/elided_label.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/frame/main_panes.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/themes/theme_image.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/account/head_portrait_view.h"

class BitmapButton;
class BitmapPortraitButton;
class QLabel;
class ScopedViewRegistration;

// What a point of the top bar is to the window frame.
enum TopBarHit {
  TOP_BAR_HIT_CLIENT = 1,   // a control: the bar handles it
  TOP_BAR_HIT_CAPTION = 2,  // empty strip: drags the window
};

// Where the top bar's controls go; pure geometry, for the view and tests.
struct TopBarLayout {
  QRect avatar;
  QRect name;
  QRect manage;
  QRect logout;
  QRect feedback;
  QRect about;
  QRect minimize;
  // The maximise or the restore button, whichever is shown.
  QRect maximize_or_restore;
  QRect close;
  QRect left_group;
  QRect right_group;
};
// Lays the bar out for |width|; the sizes are the controls' preferred sizes.
TopBarLayout LayOutTopBar(int width, const QSize& name, const QSize& manage, const QSize& logout,
                          const QSize& feedback, const QSize& about, const QSize& minimize,
                          const QSize& maximize_or_restore, const QSize& close);
// TOP_BAR_HIT_CLIENT inside either group rectangle, TOP_BAR_HIT_CAPTION
// elsewhere.
int HitTestTopBar(const TopBarLayout& layout, const QPoint& point);
// The account page of an account kind (AccountKind); false for another value.
bool GetAccountPageId(int kind, const char** page_id);

// The strip along the top of the main window after log-in: the avatar, the
// display name, "管理" (the account page) and "登出" on the left; feedback,
// About, minimise, maximise or restore and close on the right. The empty
// rest of the strip moves the window (a double click maximises or
// restores). Registered as view id 11 for its whole life. UI thread.
class TopBarView : public QWidget,
                   public ButtonListener,
                   public LinkListener,
                   public UserProfileObserver,
                   public Brindle::HeadPortraitView,
                   public TopBarFrameInterface {
  Q_OBJECT

 public:
  // The command the account page gets: back to its main pane.
  static const char kAccountMainCommand[];

  // |context|: the profile, the avatar, the account pages and the About
  // dialog are reached through it.
  explicit TopBarView(const PageContext& context, QWidget* parent = nullptr);
  ~TopBarView() override;

  // Asks the data layer for the signed-in account's avatar; it arrives
  // through SetAvatarImage.
  void RequestAvatar();
  // Sets the display name; the links follow it, however long it is.
  void SetAccountName(const QString& name);
  // TOP_BAR_HIT_CLIENT or TOP_BAR_HIT_CAPTION for a point in bar coordinates.
  int HitTestForFrame(const QPoint& point) override;
  // Shows the page of the signed-in account's kind with |command|; nothing
  // for an account of no known kind.
  void OpenAccountPage(const std::string& command);

  BitmapPortraitButton* avatar() const { return avatar_; }
  QLabel* name_label() const { return name_label_; }
  Link* manage_link() const { return manage_link_; }
  Link* logout_link() const { return logout_link_; }
  BitmapButton* feedback_button() const { return feedback_button_; }
  BitmapButton* about_button() const { return about_button_; }
  BitmapButton* minimize_button() const { return minimize_button_; }
  BitmapButton* maximize_button() const { return maximize_button_; }
  BitmapButton* restore_button() const { return restore_button_; }
  BitmapButton* close_button() const { return close_button_; }

  QSize sizeHint() const override;

  // Brindle::HeadPortraitView: bytes that do not decode keep the picture.
  void SetAvatarImage(const std::string& image_bytes) override;
  // ButtonListener.
  void ButtonPressed(QAbstractButton* sender) override;
  // LinkListener.
  void LinkClicked(Link* source, int event_flags) override;
  // UserProfileObserver.
  void OnAccount(const std::wstring& account_type, const std::wstring& login_id,
                 int64 user_id) override;
  void OnProfile(const std::wstring& display_name, const std::wstring& email,
                 const std::wstring& mobile, bool male) override;

 Q_SIGNALS:
  // "登出" was clicked: the owner starts the log-out (it may ask first while
  // transfers run).
  void LogoutRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  BitmapButton* AddWindowButton(const ThemeImage& image, UiTextId text);
  Link* AddLink(UiTextId text, UiTextId tooltip);
  // Follows the top-level window's state changes.
  void WatchWindow();
  bool WindowMaximizedOrMinimized() const;
  // The service web site's feedback page; nothing without a web host.
  void OpenFeedbackPage();
  void Layout();

  const PageContext context_;
  BitmapButton* feedback_button_ = nullptr;
  BitmapButton* about_button_ = nullptr;
  BitmapButton* minimize_button_ = nullptr;
  BitmapButton* maximize_button_ = nullptr;
  BitmapButton* restore_button_ = nullptr;
  BitmapButton* close_button_ = nullptr;
  BitmapPortraitButton* avatar_ = nullptr;
  Link* manage_link_ = nullptr;
  Link* logout_link_ = nullptr;
  ElidedLabel* name_label_ = nullptr;
  QRect left_group_;
  QRect right_group_;
  QPointer<QWidget> watched_window_;
  std::unique_ptr<ScopedViewRegistration> registration_;

  DISALLOW_COPY_AND_ASSIGN(TopBarView);
};

#endif  // BRINDLE_GUI_FRAME_TOP_BAR_VIEW_H_
