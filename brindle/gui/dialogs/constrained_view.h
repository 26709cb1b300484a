#ifndef BRINDLE_GUI_DIALOGS_CONSTRAINED_VIEW_H_
#define BRINDLE_GUI_DIALOGS_CONSTRAINED_VIEW_H_

#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "base/basictypes.h"

class BrindleThemeProvider;
class ConstrainedView;

// What an in-window dialog (the contents of a ConstrainedView) may implement
// besides being a QWidget: it is handed its host, and told once when the host
// closes it without a button of its own (Esc, a close by others). A dialog
// destroyed with its window is not told. The preferred size (sizeHint) is the
// dialog's fixed size.
class ConstrainedDialogContents {
 public:
  // Called once by the host's constructor. Keep it for
  // CloseConstrainedDialog.
  virtual void SetConstrainedHost(ConstrainedView* host) = 0;
  // The host is closing: hidden already, deleted later.
  virtual void OnConstrainedDialogClosed() {}

 protected:
  virtual ~ConstrainedDialogContents() {}
};

// The in-window dialog host: a translucent veil over the whole client area
// with one dialog centred on it (at negative coordinates when larger). It
// swallows left presses that miss the dialog (taking the focus), leaves
// other buttons to its parent, closes on Esc (also from the dialog's text
// fields) and keeps Tab inside the dialog. Owns the dialog.
//
// Closing hides the host at once, tells its stack and the dialog, and frees
// both with deleteLater: a dialog's own button handler may close it and
// return into a live object.
class ConstrainedView : public QWidget {
  Q_OBJECT

 public:
  // |contents| becomes the host's only child; a dialog that implements
  // ConstrainedDialogContents is handed the host. Null contents fail a check
  // on layout.
  explicit ConstrainedView(QWidget* contents, QWidget* parent = nullptr);
  ~ConstrainedView() override;

  QWidget* contents() const { return dialog_; }
  // Closes this host (nothing when closing already).
  void Close();
  bool closing() const { return closing_; }

  // Places the dialog at its preferred size, centred.
  void Layout();

 signals:
  // Emitted by Close, after hiding and before the dialog is told.
  void Closing(ConstrainedView* host);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QPointer<QWidget> dialog_;
  bool closing_ = false;

  DISALLOW_COPY_AND_ASSIGN(ConstrainedView);
};

// The dialog hosts of one client view, newest on top. The main window's
// client view makes one (a child QObject of the client view); the main-UI
// hub finds it with Of(), and makes its message boxes with the stack's
// theme provider, the client view's. Hosts cover the full client bounds and
// follow its size. A newer dialog stacks on the older ones and takes the focus; when it
// closes, the one beneath gets its focus back.
class ConstrainedDialogStack : public QObject {
  Q_OBJECT

 public:
  ConstrainedDialogStack(QWidget* client, BrindleThemeProvider& theme);
  ~ConstrainedDialogStack() override;

  // The stack of |client|, or null.
  static ConstrainedDialogStack* Of(QWidget* client);

  // Wraps |contents| in a new host on top of everything, gives the host the
  // focus unless the focused widget lies inside it already, and returns it.
  ConstrainedView* ShowConstrainedDialog(QWidget* contents);
  // Closes the top host; nothing without one.
  void CloseConstrainedDialog();

  // The open hosts, oldest first.
  std::vector<ConstrainedView*> hosts() const;
  ConstrainedView* top() const;
  QWidget* client() const { return client_; }
  BrindleThemeProvider& theme() const { return theme_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPointer<ConstrainedView> host;
    // The focused widget when the next host was pushed on this one.
    QPointer<QWidget> focus;
  };

  void OnHostClosing(ConstrainedView* host);
  void Prune();

  QWidget* client_;
  BrindleThemeProvider& theme_;
  std::vector<Entry> entries_;
  // The focused widget when the first dialog opened: it takes the focus
  // back when the last one closes (the large photo's keys work on).
  QPointer<QWidget> base_focus_;

  DISALLOW_COPY_AND_ASSIGN(ConstrainedDialogStack);
};

// Closes |host| (the dialog's own host: the dialog's buttons pass the host
// they were handed); nothing with null (the hub's CloseDialog closes the
// main window's top dialog).
void CloseConstrainedDialog(ConstrainedView* host);

#endif  // BRINDLE_GUI_DIALOGS_CONSTRAINED_VIEW_H_
