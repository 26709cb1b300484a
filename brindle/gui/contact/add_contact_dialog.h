#ifndef BRINDLE_GUI_CONTACT_ADD_CONTACT_DIALOG_H_
#define BRINDLE_GUI_CONTACT_ADD_CONTACT_DIALOG_H_

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "core/proto/message_ref.h"

class BitmapButton;
class BitmapCheckBox;
class BrindleThemeProvider;
class ContactListData;
class ContactRowsContents;
class ImageTextfield;

namespace Protobuf {
class AccountList;
class Contact;
}  // namespace Protobuf

typedef std::vector<scoped_refptr<Protobuf::Contact> > ContactSearchResults;

// The users of a search reply that can be offered: not the user himself, not
// a listed contact (account name and type compared without ASCII case).
ContactSearchResults FilterSearchResults(const Protobuf::AccountList& accounts, int64 self_id,
                                         const ContactListData& model);

// One user found: nickname, account name, account type and a tick box.
class ContactSearchRow : public QWidget, public ButtonListener {
  Q_OBJECT

 public:
  // `theme` (not owned; outlives the row) gives its look; `korvex_domain`
  // names the Korvex accounts' source.
  ContactSearchRow(BrindleThemeProvider& theme, const scoped_refptr<Protobuf::Contact>& contact,
                   const std::wstring& korvex_domain, QWidget* parent);
  ~ContactSearchRow() override;

  bool ticked() const { return ticked_; }
  BitmapCheckBox* tick_box() const { return tick_box_; }
  const scoped_refptr<Protobuf::Contact>& contact() const { return contact_; }

  // ButtonListener.
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  scoped_refptr<Protobuf::Contact> contact_;
  std::vector<QWidget*> labels_;
  BitmapCheckBox* tick_box_;
  bool ticked_ = false;
};

// The search results under a header row.
class ContactSearchList : public ExtensiveScrollView {
  Q_OBJECT

 public:
  // `theme` (not owned; outlives the list) gives the rows' look;
  // `korvex_domain` names the Korvex accounts' source.
  ContactSearchList(BrindleThemeProvider& theme, const std::wstring& korvex_domain,
                    QWidget* parent = nullptr);
  ~ContactSearchList() override;

  // Replaces the rows (none ticked).
  void SetResults(const ContactSearchResults& results);
  const std::vector<ContactSearchRow*>& rows() const { return rows_; }

  void Layout() override;

 private:
  BrindleThemeProvider& theme_;
  const std::wstring korvex_domain_;
  ContactRowsContents* contents_;
  std::vector<ContactSearchRow*> rows_;
};

// "添加联系人": searches users by a word and adds the ticked ones.
class AddContactDialog : public QWidget, public ButtonListener, public ConstrainedDialogContents {
  Q_OBJECT

 public:
  // The dialog shares the model: it may outlive the page. `theme` (not
  // owned) outlives it. `korvex_domain`: the Korvex account domain, the
  // deployment's setting.
  AddContactDialog(BrindleThemeProvider& theme, std::shared_ptr<ContactListData> model,
                   const std::wstring& korvex_domain);
  ~AddContactDialog() override;

  // Sends the search word; an empty word sends nothing.
  void Search();
  void OnSearchResult(scoped_refptr<Protobuf::AccountList> accounts);
  // Adds the ticked users.
  void AddChecked();

  ImageTextfield* field() const { return field_; }
  ContactSearchList* list() const { return list_; }
  BitmapButton* search_button() const { return search_; }
  BitmapButton* ok_button() const { return ok_; }
  const ContactSearchResults& results() const { return results_; }

  QSize sizeHint() const override { return QSize(355, 268); }

  // ConstrainedDialogContents.
  void SetConstrainedHost(ConstrainedView* host) override { host_ = host; }
  // ButtonListener.
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Close();

  BrindleThemeProvider& theme_;
  std::shared_ptr<ContactListData> model_;
  ContactSearchResults results_;
  ContactSearchList* list_;
  ImageTextfield* field_;
  BitmapButton* search_;
  BitmapButton* ok_;
  BitmapButton* cancel_;
  BitmapButton* close_;
  ConstrainedView* host_ = nullptr;

  base::WeakPtrFactory<AddContactDialog> weak_factory_;
};

#endif  // BRINDLE_GUI_CONTACT_ADD_CONTACT_DIALOG_H_
