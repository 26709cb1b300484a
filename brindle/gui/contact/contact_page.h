#ifndef BRINDLE_GUI_CONTACT_CONTACT_PAGE_H_
#define BRINDLE_GUI_CONTACT_CONTACT_PAGE_H_

#include <memory>

#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/contact/contact_list_data.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/dialogs/invite_result.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/frame/page_navigator.h"

class BitmapButton;
class BrindleThemeProvider;
class ContactListView;
class EmptyTipView;
class MainUIHub;
class QLabel;
class ScopedViewRegistration;

// The add-contact button of the contacts page's header.
class AddContactBar : public QWidget, public ButtonListener {
  Q_OBJECT

 public:
  // Its dialog shows through `hub`; `theme` gives the look (neither owned).
  AddContactBar(BrindleThemeProvider& theme, std::shared_ptr<ContactListData> model,
                const PageContext& context, QWidget* parent = nullptr);
  ~AddContactBar() override;

  BitmapButton* button() const { return button_; }
  QSize sizeHint() const override;

  // ButtonListener.
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  BrindleThemeProvider& theme_;
  std::shared_ptr<ContactListData> model_;
  const PageContext context_;
  BitmapButton* button_;

  DISALLOW_COPY_AND_ASSIGN(AddContactBar);
};

// The page "w4k.contact": the user's contacts with the add and invite
// controls. It lives until log-out. The contacts are the contacts model's
// (ContactsModel, which every other view asks too); the page shows them and
// hands the user's changes to it.
class ContactPage : public QWidget, public AppPage, public ButtonListener, public ContactPageHost {
  Q_OBJECT

 public:
  explicit ContactPage(const PageContext& context);
  ~ContactPage() override;

  // AppPage.
  bool ShouldKeepAlive() override { return true; }
  QWidget* GetView() override { return this; }

  // The contacts model takes the contact list the notification model keeps
  // again.
  void ReloadContacts();
  // The contacts model's answers: before the first list every id can be
  // added, and adding does nothing.
  bool CanAddContact(int64 user_id);
  std::wstring GetContactName(int64 user_id);
  bool IsContact(int64 user_id);
  void AddContact(int64 user_id);
  // ContactPageHost.
  void ShowEmptyTip(bool show) override;

  // ButtonListener.
  void ButtonPressed(QAbstractButton* sender) override;

  void Layout();

  // Whether the contacts model has taken a contact list.
  bool loaded() const;
  ContactListData* model() const { return model_.get(); }
  const std::shared_ptr<ContactListData>& shared_model() const { return model_; }
  ContactListView* list() const { return list_; }
  EmptyTipView* empty_tip() const { return empty_tip_; }
  AddContactBar* add_bar() const { return add_bar_; }
  BitmapButton* invite_button() const { return invite_; }
  BitmapButton* back_button() const { return back_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const PageContext context_;
  // Shared with an open add-contact dialog.
  std::shared_ptr<ContactListData> model_;
  EmptyTipView* empty_tip_ = nullptr;
  AddContactBar* add_bar_ = nullptr;
  ContactListView* list_ = nullptr;
  std::unique_ptr<ScopedViewRegistration> registration_;
  QLabel* title_ = nullptr;
  BitmapButton* back_ = nullptr;
  BitmapButton* invite_ = nullptr;
  InviteResultObserver invite_observer_;

  DISALLOW_COPY_AND_ASSIGN(ContactPage);
};

#endif  // BRINDLE_GUI_CONTACT_CONTACT_PAGE_H_
