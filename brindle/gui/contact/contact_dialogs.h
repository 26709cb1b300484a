#ifndef BRINDLE_GUI_CONTACT_CONTACT_DIALOGS_H_
#define BRINDLE_GUI_CONTACT_CONTACT_DIALOGS_H_

#include <QPointer>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "brindle/gui/contact/contact_list_view.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/dialogs/constrained_view.h"

class BitmapButton;
class ImageTextfield;
class QLabel;

// What both contact dialogs share: the row that opened them, held through a
// guarded pointer. A reload replaces rows: the dialog then acts on the
// current row of the same contact, and on nothing when the contact is gone.
class ContactRowDialog : public QWidget, public ButtonListener, public ConstrainedDialogContents {
  Q_OBJECT

 public:
  // `theme` (not owned; outlives the dialog) gives its look.
  ContactRowDialog(BrindleThemeProvider& theme, ContactItemView* row);
  ~ContactRowDialog() override;

  // ConstrainedDialogContents.
  void SetConstrainedHost(ConstrainedView* host) override { host_ = host; }

  BitmapButton* ok_button() const { return ok_; }

 protected:
  // The row of the contact, or null.
  ContactItemView* CurrentRow() const;
  BitmapButton* MakeButton(int text);
  void Close();
  // The dialog frame with the title and the line above the buttons.
  void PaintFrame(QPainter* painter, const QString& title, int title_x, int line_end);

  BitmapButton* ok_ = nullptr;
  BitmapButton* cancel_ = nullptr;
  BitmapButton* close_ = nullptr;

  BrindleThemeProvider& theme_;

 private:
  QPointer<ContactItemView> row_;
  QPointer<ContactListView> list_;
  int64 contact_id_;
  ConstrainedView* host_ = nullptr;
};

// "编辑联系人": changes a contact's nickname.
class EditContactDialog : public ContactRowDialog {
  Q_OBJECT

 public:
  static const int kMaxNicknameLength = 20;

  EditContactDialog(BrindleThemeProvider& theme, ContactItemView* row);
  ~EditContactDialog() override;

  void SetContact(const scoped_refptr<Protobuf::Contact>& contact);
  ImageTextfield* field() const { return field_; }
  // Sends the nickname when it changed other than in letter case.
  void OnOk();

  QSize sizeHint() const override { return QSize(300, 200); }

  // ButtonListener.
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  ImageTextfield* field_;
  QLabel* login_;
  scoped_refptr<Protobuf::Contact> contact_;
};

// "删除联系人提示": asks before a contact is deleted. Enter only closes it.
class DeleteContactDialog : public ContactRowDialog {
  Q_OBJECT

 public:
  DeleteContactDialog(BrindleThemeProvider& theme, const QString& message, ContactItemView* row);
  ~DeleteContactDialog() override;

  QSize sizeHint() const override { return QSize(310, 200); }

  // Names the contact on a line above the message (plain text, shortened
  // in the middle to the line); empty: no line.
  void SetSubject(const QString& subject);
  QLabel* message_label() const { return message_; }
  QLabel* subject_label() const { return subject_; }

  // ButtonListener.
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* message_ = nullptr;
  QLabel* subject_ = nullptr;
};

#endif  // BRINDLE_GUI_CONTACT_CONTACT_DIALOGS_H_
