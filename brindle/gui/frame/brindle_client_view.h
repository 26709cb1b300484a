#ifndef BRINDLE_GUI_FRAME_BRINDLE_CLIENT_VIEW_H_
#define BRINDLE_GUI_FRAME_BRINDLE_CLIENT_VIEW_H_

#include <string>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/data/user_profile_model.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/view_registry.h"

class ConstrainedDialogStack;

// The window border: theme image 6015 as a nine-part frame without centre,
// painted above the panes and below the top bar, never in a maximised or
// full-screen window. Mouse-transparent.
class WindowBorderView : public QWidget {
 public:
  WindowBorderView(BrindleThemeProvider& theme, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrindleThemeProvider& theme_;

  DISALLOW_COPY_AND_ASSIGN(WindowBorderView);
};

// Everything inside the main window (view id 15): the login view first,
// after the log-in the panes (photo overlay, left panel, page container,
// message bar, border, top bar, stacked in this order), and the in-window
// dialogs above them. Lays the panes out, answers the window's hit tests and
// keeps the title ("岚匣相册", then the user's name + "的云相册"). UI thread.
class BrindleClientView : public QWidget, public UserProfileObserver {
 public:
  // |relogin| goes to the login view (no automatic log-in); |context|: the
  // profile the title follows, and what the left panel and the message bar
  // are made with.
  BrindleClientView(const PageContext& context, bool relogin, QWidget* parent = nullptr);
  ~BrindleClientView() override;

  // The login view's report: hides it, builds the panes and lays out. Only
  // the first call counts.
  void OnLoginDone();
  // Hides the top bar, the left panel, the page container and the message
  // bar.
  void HideMainPanes();

  // What point |point| (client coordinates) of the window is (FrameHitCode).
  int HitTest(const QPoint& point) const;
  void Layout();

  bool logged_in() const { return logged_in_; }
  bool relogin() const { return relogin_; }
  const QString& title() const { return title_; }

  QWidget* login_view() const { return login_view_; }
  QWidget* photo_overlay() const { return photo_overlay_; }
  QWidget* left_panel() const { return left_panel_; }
  QWidget* page_container() const { return page_container_; }
  QWidget* message_bar() const { return message_bar_; }
  QWidget* border() const { return border_; }
  QWidget* top_bar() const { return top_bar_; }
  ConstrainedDialogStack* dialogs() const { return dialogs_; }

  // UserProfileObserver: the user's name makes the title.
  void OnAccount(const std::wstring& account_type, const std::wstring& login_id,
                 int64 user_id) override;
  void OnProfile(const std::wstring& display_name, const std::wstring& email,
                 const std::wstring& mobile, bool male) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The message bar's showing and hiding moves the page container.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateMainChildren();
  void SetTitle(const QString& title);

  const PageContext context_;
  const bool relogin_;
  bool logged_in_ = false;
  QString title_;

  // Children; QPointer because a pane may be deleted by its own code.
  QPointer<QWidget> login_view_;
  QPointer<QWidget> photo_overlay_;
  QPointer<QWidget> left_panel_;
  QPointer<QWidget> page_container_;
  QPointer<QWidget> message_bar_;
  QPointer<QWidget> border_;
  QPointer<QWidget> top_bar_;
  ConstrainedDialogStack* dialogs_;

  ScopedViewRegistration registration_;

  DISALLOW_COPY_AND_ASSIGN(BrindleClientView);
};

#endif  // BRINDLE_GUI_FRAME_BRINDLE_CLIENT_VIEW_H_
