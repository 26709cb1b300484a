// The share-album dialog on the fake data layer: replies in any order, late
// or never; what OK sends.
#include "brindle/gui/dialogs/share_dlg.h"

#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QTest>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/shell/program_root.h"
#include "gtest/gtest.h"
#include "tests/gui_models/models_test.h"
#include "tests/gui_nav/nav_test_util.h"

namespace {

using gui_test::Collection;
using gui_test::Id;

// Type is free text like the login, so tests can vary the case of either and see whether a share
// entry still matches a contact.
Protobuf::User User(int64 id, const std::string& login, const std::string& type) {
  Protobuf::User user;
  user.set_id(id);
  user.set_login_id(login);
  user.set_account_type(type);
  return user;
}

// The list carries the id of album 5, the one SetUp loads and gives to the dialog, so it reads as
// the reply for that album.
scoped_refptr<Protobuf::ShareToList> ShareList(std::initializer_list<Protobuf::User> users) {
  scoped_refptr<Protobuf::ShareToList> list(new Protobuf::ShareToList);
  list->set_id(Id(5).ToBytes());
  for (const Protobuf::User& user : users) *list->add_share_to() = user;
  return list;
}

// Each pair is a contact's contract id and login. Every contact gets the type "email", so a share
// entry of type "phone" matches none of them, whatever its login.
scoped_refptr<Protobuf::ContactList> Contacts(
    std::initializer_list<std::pair<int64, std::string> > contacts) {
  scoped_refptr<Protobuf::ContactList> list(new Protobuf::ContactList);
  for (const auto& c : contacts) {
    Protobuf::Contact* contact = list->add_contacts();
    contact->set_ownerid(1);
    contact->set_contractid(c.first);
    contact->set_loginid(c.second);
    contact->set_accounttype("email");
    contact->set_memo("m" + std::to_string(c.first));
  }
  return list;
}

// The logins of the share list the fake was last sent.
std::vector<std::string> SentLogins(gui_test::FakeDataLayer* fake) {
  std::vector<std::string> logins;
  // Without a call there is no last index to read. The result is then the same as for an empty
  // list that was sent, so a test expecting an empty list has to check the number of calls first.
  if (fake->change_album_share_to_list.size() == 0) return logins;
  const scoped_refptr<Protobuf::ShareToList>& list =
      fake->change_album_share_to_list.arg<1>(fake->change_album_share_to_list.size() - 1);
  for (const Protobuf::User& user : list->share_to()) logins.push_back(user.login_id());
  return logins;
}

// Login and type must both match, each without regard to case. The last pair shows that the whole
// login counts and not just a common beginning.
TEST(ShareDlgRules, SamePersonIgnoresAsciiCase) {
  EXPECT_TRUE(IsSameSharePerson("Ann@X.cn", "EMAIL", "ann@x.cn", "email"));
  EXPECT_FALSE(IsSameSharePerson("ann@x.cn", "email", "ann@x.cn", "phone"));
  EXPECT_FALSE(IsSameSharePerson("ann", "email", "anna", "email"));
}

// Each test starts with a dialog that has asked for the share list and the contacts and has
// neither reply, so the test itself chooses the order of the answers.
class ShareDlgTest : public gui_test::ModelsTest {
 protected:
  void SetUp() override {
    gui_test::ModelsTest::SetUp();
    LoadAlbums({Collection(5, "旅行", Protobuf::LINKED_OUT)});
    dialog_ = new ShareDlg(page_context());
    // From here owner_ owns the dialog and dialog_ is a plain alias. Once a test resets owner_,
    // dialog_ dangles and must not be used.
    owner_.reset(dialog_);
    dialog_->SetAlbum(Id(5));
  }
  void TearDown() override {
    // The dialog goes first, then whatever it left to deleteLater, while the fake data layer and
    // the program root of the base fixture are still there.
    owner_.reset();
    nav_test::RunDeferredDeletes();
    gui_test::ModelsTest::TearDown();
  }
  // A failed ASSERT leaves only this helper, not the calling test, which then runs on without the
  // reply.
  void AnswerShareList(scoped_refptr<Protobuf::ShareToList> list) {
    ASSERT_TRUE(fake()->get_album_share_to_list.AnswerLast(Id(5), list));
  }
  void AnswerContacts(scoped_refptr<Protobuf::ContactList> list) {
    ASSERT_TRUE(fake()->get_all_new_contacts.AnswerLast(list));
  }
  void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

  ShareDlg* dialog_ = nullptr;
  std::unique_ptr<ShareDlg> owner_;
};

TEST_F(ShareDlgTest, OkWaitsForTheShareList) {
  EXPECT_EQ(QStringLiteral("旅行"), dialog_->album_name());
  AnswerContacts(Contacts({{11, "ann"}, {12, "bob"}}));
  EXPECT_FALSE(dialog_->ok_button()->isEnabled());
  // The disabled button blocks mouse clicks only. The handler called directly and the Return key
  // are other ways to OK, and they too must send nothing before the list is in.
  dialog_->ButtonPressed(dialog_->ok_button());
  QTest::keyClick(dialog_, Qt::Key_Return);
  EXPECT_EQ(0u, fake()->change_album_share_to_list.size());

  // The list comes after the contacts: the shared contact's box is set.
  AnswerShareList(ShareList({User(11, "ANN", "Email"), User(30, "carl", "phone")}));
  // The entry "ANN" of type "Email" matches the contact "ann" of type "email", so box 0 is set.
  // The entry carl has no contact, yet he stays in the list.
  EXPECT_TRUE(dialog_->ok_button()->isEnabled());
  EXPECT_TRUE(dialog_->picker()->GetCheckBox(0)->checked());
  EXPECT_FALSE(dialog_->picker()->GetCheckBox(1)->checked());
  EXPECT_EQ(3u, dialog_->shared_list()->VisibleRows().size());  // header + 2

  // Unchecking ann drops her entry; checking bob adds him once.
  dialog_->model()->RemoveContact(0);
  dialog_->model()->AddContact(1);
  dialog_->model()->AddContact(1);
  dialog_->ButtonPressed(dialog_->ok_button());
  // The model goes from ANN, carl to carl, then to carl, bob, and the second AddContact(1) changes
  // nothing. Entries that came with the reply keep their place and new ones go to the end.
  EXPECT_EQ((std::vector<std::string>{"carl", "bob"}), SentLogins(fake()));
}

TEST_F(ShareDlgTest, NullListCountsAsEmptyAndUnchangedListIsSentWhole) {
  AnswerShareList(nullptr);
  EXPECT_TRUE(dialog_->ok_button()->isEnabled());
  AnswerContacts(Contacts({}));
  EXPECT_TRUE(dialog_->picker()->showing_no_contacts());
  dialog_->ButtonPressed(dialog_->ok_button());
  // The count comes first because SentLogins is also empty when nothing was sent.
  ASSERT_EQ(1u, fake()->change_album_share_to_list.size());
  EXPECT_TRUE(SentLogins(fake()).empty());
}

TEST_F(ShareDlgTest, ContactCheckedBeforeTheListIsNotListedTwice) {
  AnswerContacts(Contacts({{11, "ann"}}));
  // The box is checked while the share list is still unknown, so the later reply brings the same
  // person again and must be merged with this entry.
  dialog_->model()->AddContact(0);
  AnswerShareList(ShareList({User(11, "ann", "email")}));
  EXPECT_EQ(1u, dialog_->model()->share_list().size());
  EXPECT_TRUE(dialog_->picker()->GetCheckBox(0)->checked());
}

TEST_F(ShareDlgTest, RemovingAUserUnchecksTheContact) {
  AnswerShareList(ShareList({User(11, "ann", "email"), User(40, "dan", "email")}));
  // The replies come in the opposite order to the first test: the share list is already there, and
  // the box is set when the contacts arrive.
  AnswerContacts(Contacts({{11, "Ann"}}));
  ASSERT_TRUE(dialog_->picker()->GetCheckBox(0)->checked());
  // Index 0 is ann here. After her removal dan moves up to index 0, so the same expression below
  // removes him.
  dialog_->model()->RemoveUser(dialog_->model()->share_list()[0]);
  EXPECT_FALSE(dialog_->picker()->GetCheckBox(0)->checked());
  // Not among the contacts: only the entry goes.
  dialog_->model()->RemoveUser(dialog_->model()->share_list()[0]);
  EXPECT_TRUE(dialog_->model()->share_list().empty());
  EXPECT_EQ(1u, dialog_->shared_list()->VisibleRows().size());  // the header
}

TEST_F(ShareDlgTest, ClosedBeforeTheRepliesSendsNothing) {
  // This reference keeps the model alive after the dialog is gone, so that its state can still be
  // read at the end.
  scoped_refptr<ShareDlgModel> model(dialog_->model());
  owner_.reset();
  AnswerContacts(Contacts({{11, "ann"}}));
  AnswerShareList(ShareList({User(11, "ann", "email")}));
  EXPECT_EQ(0u, fake()->change_album_share_to_list.size());
  // The late reply still reaches the model and is stored there without a dialog to show it.
  EXPECT_TRUE(model->share_list_loaded());
}

}  // namespace

namespace {

TEST_F(ShareDlgTest, Screenshot) {
  // The picture holds one person who is both shared and a contact, one shared person outside the
  // contacts, and two contacts who are not shared.
  AnswerShareList(ShareList({User(11, "ann@x.cn", "email"), User(40, "13800000000", "phone")}));
  AnswerContacts(Contacts({{11, "ann@x.cn"}, {12, "bob@x.cn"}, {13, "carl@x.cn"}}));
  // The size hint is read after both replies, when the lists have their rows.
  dialog_->resize(dialog_->sizeHint());
  EXPECT_TRUE(nav_test::SaveArtefact(dialog_, QStringLiteral("share_dialog")));
}

}  // namespace
