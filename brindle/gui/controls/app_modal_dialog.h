#ifndef BRINDLE_GUI_CONTROLS_APP_MODAL_DIALOG_H_
#define BRINDLE_GUI_CONTROLS_APP_MODAL_DIALOG_H_

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "base/basictypes.h"
#include "base/once_callback.h"
#include "brindle/gui/themes/theme_image.h"

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class AppModalDialogQueue;
class BrindleThemeProvider;

// A dialog window of its own (not drawn inside the main window): window-modal
// to its owner when it has one, else an ordinary top-level window. Shown one
// at a time through AppModalDialogQueue, never with a nested modal loop.
//
// The default body is a message box: the message as plain text, optionally a
// prompt field and a check box; Ctrl+C copies the message. Subclasses may
// replace the body (CreateContentsView) and the answers (Accept, Cancel).
//
// With the program's look (SetLook) the window is drawn as the in-window
// message boxes are (AlertBoxView): no frame of the platform's, the dialog
// skin with the title in its band, the close button at the top right, the
// text in the boxes' face and their buttons below a separator; the band
// moves the window.
//
// Every answer (OK, Cancel, Esc, the window's close control) is given once;
// the next queued dialog is shown from inside it, and the window then hides
// and is deleted later. A dialog destroyed unanswered (with its owner) lets
// the queue go on.
class AppModalDialog : public QDialog {
  Q_OBJECT

 public:
  // Option bits.
  enum {
    kOkButton = 1,
    kCancelButton = 2,
    kPromptField = 4,
    kMessageText = 8,
    // The body aligns the message by the text's own direction.
    kAutoAlignment = 16,
  };
  // What answered the dialog (choice()).
  enum { kChoiceCancel = -1, kChoiceOk = 0 };
  // (accepted, the prompt text or empty, the check box's state).
  using ResultCallback = base::OnceCallback<void(bool, const QString&, bool)>;

  AppModalDialog(QWidget* owner, const QString& title, const QString& message);
  ~AppModalDialog() override;

  int options() const { return options_; }
  void set_options(int options) { options_ = options; }
  void set_default_prompt(const QString& text) { default_prompt_ = text; }
  // Gives the body a check box with |label|.
  void SetCheckBoxLabel(const QString& label);
  // Other words on the OK and Cancel buttons (empty: "确定", "取消").
  void SetButtonTexts(const QString& ok, const QString& cancel);
  // A button of its own, before OK: a click answers the dialog as OK does,
  // with choice() then |choice| (a value above kChoiceOk).
  void AddChoiceButton(const QString& text, int choice);
  // Dresses the window as the program's own dialogs (see above), |icon|
  // (kNoThemeImage for none) beside the body. Without it the window keeps
  // the platform's look.
  void SetLook(BrindleThemeProvider* theme, const ThemeImage& icon = kNoThemeImage);
  BrindleThemeProvider* theme() const { return theme_; }
  // Runs once with the answer; destroyed unrun with a dialog never
  // answered.
  void SetResultCallback(ResultCallback callback);
  // The queue drops an invalid dialog instead of showing it.
  void Invalidate() { invalid_ = true; }

  virtual bool IsValid() const;
  virtual void OnCancel(bool checked);
  virtual void OnAccept(const QString& prompt, bool checked);
  // Lays the window out around the contents and its buttons.
  virtual void CreateDialogWindow();
  virtual QWidget* CreateContentsView();

  // Makes the contents and the window and shows it.
  void ShowModalDialog();

  // The OK and Cancel answers; true closes the window.
  virtual bool Accept();
  virtual bool Cancel();

  // QDialog: OK, Cancel, Esc and the close control come here.
  void accept() override;
  void reject() override;

  const QString& title() const { return title_; }
  const QString& message() const { return message_; }
  bool closed() const { return closed_; }
  QWidget* owner_window() const { return owner_; }
  QWidget* contents_view() const { return contents_; }
  QPushButton* ok_button() const { return ok_button_; }
  QPushButton* cancel_button() const { return cancel_button_; }
  // The choice buttons, in the order they were added.
  const std::vector<QPushButton*>& choice_buttons() const { return choice_buttons_; }
  // With the program's look: the close button in the title band.
  QAbstractButton* close_button() const { return close_button_; }
  // kChoiceOk, kChoiceCancel or a choice button's value, once answered.
  int choice() const { return choice_; }
  // The parts of the default body (null when replaced or absent).
  QWidget* message_box_view() const { return message_box_view_; }
  QLabel* message_label() const { return message_label_; }
  QLineEdit* prompt_field() const { return prompt_field_; }
  QCheckBox* check_box() const { return check_box_; }

 signals:
  // The dialog was answered (once), before the next queued one shows.
  void Answered();

 protected:
  // Answered: marks the dialog closed and shows the next queued dialog.
  void MarkClosed();

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class AppModalDialogQueue;

  // Hides the window and deletes it later (once).
  void CloseWindow();
  bool IsChecked() const;
  // The program's look: the window without the platform's frame, the body
  // in the skin's margins and the buttons in its foot.
  void LayOutSkinned(QVBoxLayout* layout, QHBoxLayout* buttons);

  bool invalid_ = false;
  QWidget* owner_;
  BrindleThemeProvider* theme_ = nullptr;
  ThemeImage icon_ = kNoThemeImage;
  int options_ = kOkButton;
  QWidget* message_box_view_ = nullptr;
  QLabel* message_label_ = nullptr;
  QLineEdit* prompt_field_ = nullptr;
  QCheckBox* check_box_ = nullptr;
  QString title_;
  QString message_;
  QString default_prompt_;
  QString check_box_label_;
  bool has_check_box_ = false;
  bool closed_ = false;
  bool window_closing_ = false;
  QWidget* contents_ = nullptr;
  QPushButton* ok_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  std::vector<QPushButton*> choice_buttons_;
  QAbstractButton* close_button_ = nullptr;
  QString ok_text_;
  QString cancel_text_;
  std::vector<std::pair<QString, int> > choices_;
  int choice_ = kChoiceCancel;
  // Where the band was pressed, from the window's corner, while it moves
  // the window.
  std::optional<QPoint> drag_offset_;
  ResultCallback result_callback_;
  // The queue that holds the dialog (set when it is added; cleared when the
  // queue ends first); told when the dialog is answered or destroyed.
  AppModalDialogQueue* queue_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(AppModalDialog);
};

// A push button as the dialogs' buttons are: with |theme| the program's
// blue one (its least width, wider for a longer text), else the platform's.
QPushButton* MakeAppModalButton(BrindleThemeProvider* theme, const QString& text, QWidget* parent);

// Shows app-modal dialogs strictly one after another. The program root owns
// the program's one (brindle/shell/program_root.h) and hands it to the hub.
// UI thread only.
class AppModalDialogQueue {
 public:
  AppModalDialogQueue();
  // Deletes the dialogs still open or waiting.
  ~AppModalDialogQueue();

  // Shows |dialog| now when none is active, else queues it. The dialog is
  // then deleted by its own window or by the queue.
  void AddDialog(AppModalDialog* dialog);
  // The next valid waiting dialog becomes active and is shown; none: no
  // dialog is active.
  void ShowNextDialog();
  // Takes waiting dialogs off the front, deleting invalid ones, up to the
  // first valid one; null when none is left.
  AppModalDialog* GetNextDialog();

  AppModalDialog* active_dialog() const { return active_; }
  size_t waiting_count() const { return waiting_.size(); }

 private:
  friend class AppModalDialog;

  void Show(AppModalDialog* dialog);
  // |dialog| is being destroyed unanswered.
  void OnDialogDestroyed(AppModalDialog* dialog);

  QPointer<AppModalDialog> active_;
  std::deque<QPointer<AppModalDialog> > waiting_;

  DISALLOW_COPY_AND_ASSIGN(AppModalDialogQueue);
};

#endif  // BRINDLE_GUI_CONTROLS_APP_MODAL_DIALOG_H_
