#ifndef BRINDLE_GUI_DIALOGS_ALERT_BOX_VIEW_H_
#define BRINDLE_GUI_DIALOGS_ALERT_BOX_VIEW_H_

#include <memory>

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "base/basictypes.h"
#include "base/once_callback.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/themes/ui_texts.h"

class BitmapButton;
class BrindleThemeProvider;
class QFont;
class QLabel;

// The program's in-window message box, shown in a ConstrainedView: a painted
// background with a title, OK and/or Cancel and a close button. Every way it
// closes gives one result: 1 OK, 2 Cancel, 4 the close button, 0 closed
// otherwise (Esc, Return while OK lacks the focus, a close by others). A box
// destroyed with its window gives none.
class AlertBoxBase : public QWidget, public ButtonListener, public ConstrainedDialogContents {
 public:
  enum Flags { kOkButton = 1, kCancelButton = 2 };
  enum Result { kResultClosed = 0, kResultOk = 1, kResultCancel = 2, kResultCloseButton = 4 };

  // The box is drawn with `theme`, the provider of the window it shows in.
  AlertBoxBase(BrindleThemeProvider& theme, const QSize& size, const QString& title, int flags,
               QWidget* parent = nullptr);
  ~AlertBoxBase() override;

  // ConstrainedDialogContents.
  void SetConstrainedHost(ConstrainedView* host) override;
  void OnConstrainedDialogClosed() override;

  // ButtonListener: OK, Cancel or the close button closes the box.
  void ButtonPressed(QAbstractButton* sender) override;

  QSize sizeHint() const override { return size_; }
  QSize minimumSizeHint() const override { return size_; }

  const QString& title() const { return title_; }
  BitmapButton* ok_button() const { return ok_button_; }
  BitmapButton* cancel_button() const { return cancel_button_; }
  BitmapButton* close_button() const { return close_button_; }
  ConstrainedView* host() const { return host_; }

 protected:
  // The box's answer; runs once, after the box's host began closing.
  virtual void OnResult(int result);
  virtual void Layout();
  void SetBoxSize(const QSize& size);
  BrindleThemeProvider& theme() const { return theme_; }

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  BitmapButton* AddDialogButton(const QString& text);
  // Closes the host, then gives the result (once).
  void Finish(int result);

  BrindleThemeProvider& theme_;
  QSize size_;
  QString title_;
  int flags_;
  ConstrainedView* host_ = nullptr;
  BitmapButton* ok_button_ = nullptr;
  BitmapButton* cancel_button_ = nullptr;
  BitmapButton* close_button_ = nullptr;
  bool answered_ = false;

  DISALLOW_COPY_AND_ASSIGN(AlertBoxBase);
};

// A message box with a multi-line text, 370 wide and as high as the text
// needs.
class AlertBoxView : public AlertBoxBase {
 public:
  AlertBoxView(BrindleThemeProvider& theme, const QString& title, const QString& text, int flags,
               QWidget* parent = nullptr);
  ~AlertBoxView() override;

  // The box's size for |text| in |font|: the text wrapped in 320 pixels,
  // 28 pixels a line (at least 60) plus 95, by 370.
  static QSize SizeForText(const QFont& font, const QString& text);

  QLabel* label() const { return label_; }

  // Names what the box is about on a line of its own above the text (plain
  // text, shortened in the middle to the line's width); the box grows by
  // the line. An empty subject changes nothing. Before the box is shown.
  void SetSubject(const QString& subject);
  // The subject's label, or null without a subject.
  QLabel* subject_label() const { return subject_label_; }

 protected:
  void Layout() override;

 private:
  QLabel* label_;
  QLabel* subject_label_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(AlertBoxView);
};

// A message box that answers a callback: true for OK, false for any other
// way it closes. The callback runs at most once; unrun, it is destroyed with
// the box.
class ConfirmBoxView : public AlertBoxView {
 public:
  using Callback = base::OnceCallback<void(bool)>;

  // |callback| may be empty.
  ConfirmBoxView(BrindleThemeProvider& theme, const QString& title, const QString& text, int flags,
                 Callback callback, QWidget* parent = nullptr);
  ~ConfirmBoxView() override;

 protected:
  void OnResult(int result) override;

 private:
  Callback callback_;

  DISALLOW_COPY_AND_ASSIGN(ConfirmBoxView);
};

// The subject of a confirmation about `names` (in the order the user chose
// them): nothing for none, the name in quotes for one, and for several the
// first one and their number in `several`'s words (IDS_CONFIRM_SUBJECT_...).
QString ConfirmSubject(const QStringList& names, UiTextId several);

#endif  // BRINDLE_GUI_DIALOGS_ALERT_BOX_VIEW_H_
