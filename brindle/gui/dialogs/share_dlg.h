#ifndef BRINDLE_GUI_DIALOGS_SHARE_DLG_H_
#define BRINDLE_GUI_DIALOGS_SHARE_DLG_H_

#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/page_context.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"

class BitmapButton;
class BitmapCheckBox;
class BrindleThemeProvider;
class ContactPickerView;
class ExtensiveScrollView;
class ShareDlg;
class SharedUserListView;

// Whether two people are the same: equal login ids and account-type keys,
// ASCII letters compared without case.
bool IsSameSharePerson(const std::string& login_a, const std::string& type_a,
                       const std::string& login_b, const std::string& type_b);
// A contact as a share target.
Protobuf::User ShareUserFromContact(const Protobuf::Contact& contact);

// The share dialog's state: the working copy of the album's share list, the
// contacts and the ids chosen. Shared by the dialog, its rows and the
// pending requests; the dialog's destructor clears `dialog`, so a late reply
// only updates the state.
class ShareDlgModel : public base::RefCounted<ShareDlgModel> {
 public:
  // Asks the data layer through `data`, the door of the page that opened
  // the dialog; `korvex_domain` names the Korvex accounts' source.
  ShareDlgModel(ShareDlg* dialog, const PageDataDoor& data, const std::wstring& korvex_domain);

  void set_views(SharedUserListView* shared, ContactPickerView* picker) {
    shared_view_ = shared;
    picker_view_ = picker;
  }
  // The dialog is going: nothing is shown any more.
  void DetachDialog();

  // Ask the data layer; the replies come to OnShareList / OnContacts.
  void LoadShareList(const UniqueID& album);
  void LoadContacts();
  void OnShareList(UniqueID album, scoped_refptr<Protobuf::ShareToList> list);
  void OnContacts(scoped_refptr<Protobuf::ContactList> contacts);

  // Editing the working copy.
  void AddContact(int index);
  void RemoveContact(int index);
  void RemoveUser(const Protobuf::User& user);
  // Sends the whole working copy as the album's new share list. False (and
  // nothing sent) before the album's share list has arrived: sending then
  // would drop every existing share target.
  bool ApplyShareList();

  bool share_list_loaded() const { return share_list_loaded_; }
  const std::vector<Protobuf::User>& share_list() const { return share_list_; }
  const scoped_refptr<Protobuf::ContactList>& contacts() const { return contacts_; }
  const std::set<int64>& selected_ids() const { return selected_ids_; }
  const UniqueID& album() const { return album_; }
  int contact_count() const { return contacts_ ? contacts_->contacts_size() : 0; }
  bool IsContactSelected(int index) const;
  // The Korvex account domain, the deployment's setting.
  const std::wstring& korvex_domain() const { return korvex_domain_; }

 private:
  friend class base::RefCounted<ShareDlgModel>;
  ~ShareDlgModel();

  // The share-list position of the first entry that is `login`/`type`, or -1.
  int FindShareUser(const std::string& login, const std::string& type) const;

  std::vector<Protobuf::User> share_list_;
  bool share_list_loaded_ = false;
  scoped_refptr<Protobuf::ContactList> contacts_;
  std::set<int64> selected_ids_;
  const PageDataDoor data_;
  const std::wstring korvex_domain_;
  UniqueID album_;
  ShareDlg* dialog_;
  SharedUserListView* shared_view_ = nullptr;
  ContactPickerView* picker_view_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(ShareDlgModel);
};

// The in-window dialog that chooses with whom an album is shared: on the
// left the people it is shared with, on the right the contacts with check
// boxes. OK sends the new list; Cancel, the close button and Esc drop it.
class ShareDlg : public QWidget, public ConstrainedDialogContents, public ButtonListener {
  Q_OBJECT

 public:
  // Made by a page, from its context.
  explicit ShareDlg(const PageContext& context);
  ~ShareDlg() override;

  void SetAlbum(const UniqueID& album);
  // Closes the dialog and shows the contacts page.
  void GoToContactsPage();

  // The model's replies arrived: rebuild a list, enable OK.
  void OnShareListLoaded();
  void OnContactsLoaded();

  const PageContext& context() const { return context_; }
  ShareDlgModel* model() const { return model_.get(); }
  SharedUserListView* shared_list() const { return shared_list_; }
  ContactPickerView* picker() const { return picker_; }
  BitmapButton* ok_button() const { return ok_button_; }
  BitmapButton* cancel_button() const { return cancel_button_; }
  BitmapButton* close_button() const { return close_button_; }
  const QString& album_name() const { return album_name_; }

  QSize sizeHint() const override;

  // ConstrainedDialogContents:
  void SetConstrainedHost(ConstrainedView* host) override { host_ = host; }

  // ButtonListener:
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Accept();
  void Close();

  const PageContext context_;
  ConstrainedView* host_ = nullptr;
  scoped_refptr<ShareDlgModel> model_;
  SharedUserListView* shared_list_;
  ContactPickerView* picker_;
  BitmapButton* ok_button_;
  BitmapButton* cancel_button_;
  BitmapButton* close_button_;
  QString album_name_;

  DISALLOW_COPY_AND_ASSIGN(ShareDlg);
};

// The left list: a header and one row per share target.
class SharedUserListView : public QWidget {
  Q_OBJECT

 public:
  // `theme` (not owned; outlives the list) gives the rows' look.
  SharedUserListView(BrindleThemeProvider& theme, ShareDlgModel* model, QWidget* parent);
  ~SharedUserListView() override;

  void Rebuild(const std::vector<Protobuf::User>& users);
  void AddUserRow(const Protobuf::User& user);
  // Hides the row of the first entry that is the same person.
  void RemoveUserRow(const Protobuf::User& user);
  // The rows shown, in order.
  std::vector<QWidget*> VisibleRows() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  BrindleThemeProvider& theme_;
  ExtensiveScrollView* scroll_;
  QWidget* contents_ = nullptr;
  ShareDlgModel* model_;
};

// The right list: a header with the invitation link and one row per
// contact, or a notice without contacts.
class ContactPickerView : public QWidget {
  Q_OBJECT

 public:
  ContactPickerView(ShareDlgModel* model, ShareDlg* dialog, QWidget* parent);
  ~ContactPickerView() override;

  void Rebuild();
  void SetChecked(int index, bool checked);
  // Sets every box from the model's chosen ids.
  void SyncChecks();
  BitmapCheckBox* GetCheckBox(int index) const;
  QWidget* header() const { return header_; }
  bool showing_no_contacts() const { return no_contacts_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ExtensiveScrollView* scroll_;
  QWidget* contents_ = nullptr;
  QWidget* header_ = nullptr;
  std::vector<BitmapCheckBox*> boxes_;
  bool no_contacts_ = false;
  ShareDlgModel* model_;
  ShareDlg* dialog_;
};

#endif  // BRINDLE_GUI_DIALOGS_SHARE_DLG_H_
