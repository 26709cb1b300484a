// The GUI side of refused changes, on the fake GUI data layer: what a page
// showed at once comes back when the data layer reports the failure, the
// user is told once per kind, photo changes go out as whole records, and a
// photo no album holds leaves the thumbnail cache.

#include <memory>
#include <string>
#include <vector>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/operation_result_model.h"
#include "brindle/gui/account/account_info.h"
#include "brindle/gui/account/own_account_page.h"
#include "brindle/gui/account/verify_email_dialog.h"
#include "brindle/gui/contact/contact_list_data.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/deployment_settings.h"
#include "brindle/gui/frame/operation_failure_messages.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_models/models_test.h"
#include "tests/image/test_images.h"
#include "tests/shell_app/controller_test.h"

namespace gui_test {
namespace {

using Brindle::OperationResultObserver;

// Hears what the operation-result model tells.
class FailureLog : public OperationResultModelObserver {
 public:
  explicit FailureLog(OperationResultModel* model) : model_(model) { model_->AddObserver(this); }
  ~FailureLog() override { model_->RemoveObserver(this); }
  void OnOperationFailed(OperationFailure failure, const UniqueID& id) override {
    heard.emplace_back(failure, id);
  }
  std::vector<std::pair<OperationFailure, UniqueID> > heard;

 private:
  OperationResultModel* model_;
};

class TruthModelsTest : public ModelsTest {
 protected:
  OperationResultModel* results() { return manager()->GetOperationResultModel(); }
  template <class... Params, class... Values>
  void Fail(void (OperationResultObserver::*event)(Params...), Values&&... values) {
    fake()->Raise(event, std::forward<Values>(values)...);
  }
};

// Photos leave the album at once; a refused deletion has the album's list
// asked again, and it comes back in its own order.
TEST_F(TruthModelsTest, ARefusedPhotoDeletionBringsThePhotosBack) {
  FailureLog failures(results());
  LoadAlbums({Collection(1, "a")});
  LoadPhotos(1, {10, 11, 12});
  albums()->DeletePhotosFromAlbum(Id(1), {Id(11)});
  EXPECT_EQ("[10,12]", PhotoIdsOf(1));
  const size_t asked = fake()->get_album_photo_list.size();

  Fail(&OperationResultObserver::OnDeletePhotosError, Id(1), IdList({11}));
  ASSERT_EQ(asked + 1, fake()->get_album_photo_list.size());
  fake()->get_album_photo_list.AnswerLast(Id(1), IdList({10, 11, 12}));
  EXPECT_EQ("[10,11,12]", PhotoIdsOf(1));
  std::set<UniqueID> holding;
  EXPECT_TRUE(albums()->FindAlbumsWithPhoto(Id(11), &holding));
  ASSERT_EQ(1u, failures.heard.size());
  EXPECT_EQ(OperationFailure::kDeletePhotos, failures.heard[0].first);
  EXPECT_EQ(Id(1), failures.heard[0].second);
}

// Each failure of the data layer is told as its kind; a delete of an album
// another user shares is a refused decline.
TEST_F(TruthModelsTest, FailuresAreToldByKind) {
  FailureLog failures(results());
  LoadAlbums({Collection(1, "mine"), Collection(2, "theirs", Protobuf::LINKED_IN)});
  scoped_refptr<Protobuf::Collection> asked = Collection(3, "new");
  scoped_refptr<Protobuf::Contact> contact(new Protobuf::Contact);
  Fail(&OperationResultObserver::OnCreateAlbumError, asked);
  Fail(&OperationResultObserver::OnDeleteAlbumError, Id(1));
  Fail(&OperationResultObserver::OnDeleteAlbumError, Id(2));
  Fail(&OperationResultObserver::OnChangeAlbumError, Id(1));
  Fail(&OperationResultObserver::OnShareAlbumError, Id(1));
  Fail(&OperationResultObserver::OnPhotosMoved, Id(1), Id(2), IdList({5}));
  Fail(&OperationResultObserver::OnChangePhotoError, Id(5));
  Fail(&OperationResultObserver::OnAddContactError, contact);
  Fail(&OperationResultObserver::OnModifyContactError, contact, contact);
  Fail(&OperationResultObserver::OnDeleteContactError, contact);
  const std::vector<std::pair<OperationFailure, UniqueID> > expected = {
      {OperationFailure::kCreateAlbum, Id(3)},
      {OperationFailure::kDeleteAlbum, Id(1)},
      {OperationFailure::kRefuseShare, Id(2)},
      {OperationFailure::kChangeAlbum, Id(1)},
      {OperationFailure::kShareAlbum, Id(1)},
      {OperationFailure::kMovePhotos, Id(1)},
      {OperationFailure::kChangePhoto, Id(5)},
      {OperationFailure::kAddContact, UniqueID()},
      {OperationFailure::kChangeContact, UniqueID()},
      {OperationFailure::kDeleteContact, UniqueID()},
  };
  EXPECT_EQ(expected, failures.heard);
}

// A note and a turn go to the data layer as the photo's id and the changed
// field only (the data layer sends the record as the service confirmed it,
// with the change over it): no copy of the GUI's record, which may hold a
// value the service has not taken, goes along. The GUI's record turns, its
// message too.
TEST_F(TruthModelsTest, PhotoChangesGoOutAsTheChangedFieldOnly) {
  photos()->AddPhoto(PhotoRecordFromPhoto(*Photo(7)));
  photos()->SetPhotoComment(Id(7), L"海边");
  ASSERT_TRUE(photos()->RotatePhoto(Id(7), 90));
  photos()->SetPhotoComment(Id(8), L"未到");
  ASSERT_EQ(3u, fake()->change_photo_metadata.size());

  const Protobuf::Photo& note = *fake()->change_photo_metadata.arg<0>(0);
  EXPECT_EQ(Id(7).ToBytes(), note.id());
  EXPECT_FALSE(note.has_name());
  EXPECT_FALSE(note.has_orientation());
  EXPECT_EQ("海边", note.comment());
  const Protobuf::Photo& turn = *fake()->change_photo_metadata.arg<0>(1);
  EXPECT_EQ(Id(7).ToBytes(), turn.id());
  EXPECT_FALSE(turn.has_comment());
  EXPECT_EQ(6, turn.orientation());
  const Protobuf::Photo& unknown = *fake()->change_photo_metadata.arg<0>(2);
  EXPECT_EQ(Id(8).ToBytes(), unknown.id());
  EXPECT_FALSE(unknown.has_name());
  EXPECT_EQ("未到", unknown.comment());
  const PhotoRecord* held = photos()->FindPhoto(Id(7));
  ASSERT_TRUE(held);
  EXPECT_EQ(6, held->photo->orientation());
  EXPECT_EQ("海边", held->photo->comment());

  // A refused turn comes back as the data layer's photo change.
  ModelEvents events(manager());
  Raise(&Brindle::DataEventObserver::OnPhotoChanged, Photo(7, 1));
  int32 orientation = 0;
  ASSERT_TRUE(photos()->GetPhotoOrientation(Id(7), &orientation));
  EXPECT_EQ(1, orientation);
  EXPECT_EQ((Lines{"OnPhotoOrientationChanged(7)", "OnPhotoUpdated(7)"}), events.Take());
}

// The contacts page's model: a refused delete brings the contact back, a
// refused edit its stored nickname, a refused add from the add-contact
// dialog takes the contact away.
class RecordingSink : public ContactListSink {
 public:
  void AddItem(const scoped_refptr<Protobuf::Contact>& contact) override {
    lines.push_back("add " + std::to_string(contact->contractid()));
  }
  void RemoveItem(const scoped_refptr<Protobuf::Contact>& contact) override {
    lines.push_back("remove " + std::to_string(contact->contractid()));
  }
  void UpdateItem(const scoped_refptr<Protobuf::Contact>& contact) override {
    lines.push_back("update " + std::to_string(contact->contractid()) + " " + contact->memo());
  }
  void RemoveAllItems() override { lines.push_back("remove all"); }
  void DeselectOthers(const scoped_refptr<Protobuf::Contact>& contact) override {}
  void ShowEmptyTip(bool show) override {}
  Lines lines;
};

scoped_refptr<Protobuf::Contact> Contact(int64 id, const std::string& memo) {
  scoped_refptr<Protobuf::Contact> contact(new Protobuf::Contact);
  contact->set_contractid(id);
  contact->set_memo(memo);
  return contact;
}

class ContactTruthTest : public FakeDataLayerTest {};

TEST_F(ContactTruthTest, RefusedContactChangesComeBack) {
  // The contacts module hears the refusals once started.
  root()->modules()->InitModules();
  std::unique_ptr<ContactListData> model(new ContactListData(page_context().data()));
  RecordingSink sink;
  model->SetSink(&sink);
  Protobuf::ContactList listed;
  *listed.add_contacts() = *Contact(7, "老王");
  *listed.add_contacts() = *Contact(8, "小李");
  model->AppendContacts(listed);

  // Edit refused: the stored nickname is back in the listed contact.
  scoped_refptr<Protobuf::Contact> seven = model->FindContact(7);
  seven->set_memo("王总");
  model->ModifyContact(seven);
  fake()->Raise(&OperationResultObserver::OnModifyContactError, Contact(7, "王总"),
                Contact(7, "老王"));
  EXPECT_EQ("老王", model->FindContact(7)->memo());

  // The refusal of a nickname the user has changed again since (told as the
  // refusal was made, heard after the newer edit) leaves the newer one.
  seven->set_memo("王总");
  model->ModifyContact(seven);
  seven->set_memo("王经理");
  model->ModifyContact(seven);
  fake()->Raise(&OperationResultObserver::OnModifyContactError, Contact(7, "王总"),
                Contact(7, "老王"));
  EXPECT_EQ("王经理", model->FindContact(7)->memo());
  fake()->Raise(&OperationResultObserver::OnModifyContactError, Contact(7, "王经理"),
                Contact(7, "老王"));
  EXPECT_EQ("老王", model->FindContact(7)->memo());

  // Delete refused: the contact is listed again.
  model->DeleteContact(model->FindContact(8));
  EXPECT_FALSE(model->FindContact(8));
  fake()->Raise(&OperationResultObserver::OnDeleteContactError, Contact(8, "小李"));
  ASSERT_TRUE(model->FindContact(8));
  EXPECT_EQ("小李", model->FindContact(8)->memo());

  // An add shown at once and refused goes; a refused add never shown, or one
  // the service took, stays as it is.
  model->AddPending(*Contact(9, "new"));
  model->AddPending(*Contact(10, "taken"));
  model->AddPendingContacts();
  ASSERT_TRUE(model->FindContact(9));
  ASSERT_EQ(2u, fake()->add_new_contact.size());
  fake()->add_new_contact.Answer(1, Contact(10, "taken"));
  fake()->Raise(&OperationResultObserver::OnAddContactError, Contact(9, "new"));
  fake()->Raise(&OperationResultObserver::OnAddContactError, Contact(10, "taken"));
  fake()->Raise(&OperationResultObserver::OnAddContactError, Contact(7, "老王"));
  EXPECT_FALSE(model->FindContact(9));
  EXPECT_TRUE(model->FindContact(10));
  EXPECT_TRUE(model->FindContact(7));
  // Each rename the user makes shows in the row as well as each one undone.
  EXPECT_EQ(
      (Lines{"add 7", "add 8", "update 7 王总", "update 7 老王", "update 7 王总", "update 7 王经理",
             "update 7 老王", "remove 8", "add 8", "add 9", "add 10", "remove 9"}),
      sink.lines);

  OperationResultObserver* observer = root()->modules()->GetContactsModel();
  EXPECT_TRUE(fake()->HasObserver(observer));
  model.reset();
  root()->modules()->ShutdownModules();
  EXPECT_FALSE(fake()->HasObserver(observer));
}

// The own-account forms do not show the profile's view: a save sends back
// what the profile holds, whatever the user changed on the form.
TEST_F(ContactTruthTest, ASaveSendsTheStoredViewBack) {
  for (AccountContact contact : {CONTACT_MOBILE, CONTACT_EMAIL}) {
    for (const char* stored : {"simple", "normal", "compact"}) {
      SCOPED_TRACE(std::string(stored) +
                   (contact == CONTACT_MOBILE ? ", e-mail page" : ", phone page"));
      Protobuf::User profile;
      profile.set_login_id("me@w4k.cn");
      profile.set_account_type("w4k");
      profile.set_view(stored);
      AccountInfo info;
      FillAccountInfo(profile, GetKorvexAccountDomain(page_context().commands()), &info);
      std::unique_ptr<OwnAccountContentView> form;
      if (contact == CONTACT_MOBILE)
        form.reset(new EmailAccountContentView(*page_context().theme(), nullptr));
      else
        form.reset(new PhoneAccountContentView(*page_context().theme(), nullptr));
      form->SetAccountState(MakeAccountFormState(info, contact));
      AccountFormState state;
      form->GetAccountState(&state);
      Protobuf::User sent;
      BuildProfileUser(AccountInfoFromFormState(state, contact),
                       GetKorvexAccountDomain(page_context().commands()), &sent);
      EXPECT_EQ(stored, sent.view());
    }
  }
}

// An e-mail code request or verification that ended without success (the
// request failed, or the service's code is none the dialog knows) says it
// failed: the tip that it is under way never stays.
TEST(VerifyEmailTruth, AnEndedRequestNeverLeavesItsProgressTip) {
  const struct {
    bool verify;
    bool ok;
    int code;
    int tip;
  } cases[] = {
      {false, false, 0, IDS_VERIFY_CODE_SEND_FAILED},
      {false, true, 77, IDS_VERIFY_CODE_SEND_FAILED},
      {false, false, 77, IDS_VERIFY_CODE_SEND_FAILED},
      {true, false, 0, IDS_VERIFY_FAILED},
      {true, true, 124, IDS_VERIFY_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.verify) + " " + std::to_string(c.ok) + " " +
                 std::to_string(c.code));
    const VerifyEmailOutcome outcome =
        c.verify ? VerifyOutcome(c.ok, c.code) : CodeRequestOutcome(c.ok, c.code);
    EXPECT_EQ(c.tip, outcome.tip);
    EXPECT_EQ(TIP_ERROR, outcome.tip_kind);
    EXPECT_FALSE(outcome.go);
  }
}

}  // namespace
}  // namespace gui_test

namespace workflow_test {
namespace {

using Brindle::OperationResultObserver;

// The user hears of each failure once per kind while its message shows (the
// main window's messages of refused changes, here over a stand-in window).
TEST_F(WorkflowControllerTest, RefusedChangesAreShownOncePerKind) {
  controller_->Init();
  controller_->InitMainUI();
  RunPending();
  ConstrainedDialogStack* dialogs = ConstrainedDialogStack::Of(window()->client_view());
  ASSERT_TRUE(dialogs);
  OperationFailureMessages messages(root()->modules()->GetOperationResultModel(), root()->hub(),
                                    *root()->theme());
  fake()->Raise(&OperationResultObserver::OnDeleteAlbumError, UniqueID(1, 0));
  fake()->Raise(&OperationResultObserver::OnDeleteAlbumError, UniqueID(2, 0));
  ASSERT_EQ(1u, dialogs->hosts().size());
  AlertBoxView* box = dialogs->hosts()[0]->findChild<AlertBoxView*>();
  ASSERT_TRUE(box);
  EXPECT_EQ(UiText(IDS_FAILED_TITLE), box->title());
  fake()->Raise(&OperationResultObserver::OnChangePhotoError, UniqueID(5, 0));
  EXPECT_EQ(2u, dialogs->hosts().size());

  // Once the message is closed, the next failure of its kind shows again.
  root()->hub()->CloseDialog();
  root()->hub()->CloseDialog();
  RunPending();
  EXPECT_TRUE(dialogs->hosts().empty());
  fake()->Raise(&OperationResultObserver::OnDeleteAlbumError, UniqueID(1, 0));
  EXPECT_EQ(1u, dialogs->hosts().size());
}

// A photo no album holds any more leaves the thumbnail cache.
TEST_F(WorkflowControllerTest, APhotoGoneFromEveryAlbumLeavesTheThumbnailCache) {
  controller_->Init();
  GuiDataManager* manager = root()->modules();
  ThumbCache* thumbnails = manager->GetThumbCache();
  AlbumsModel* albums = manager->GetAlbumsModel();
  std::list<AlbumRecord> records(2);
  records.front().id = UniqueID(1, 0);
  records.back().id = UniqueID(2, 0);
  albums->OnAllAlbums(records);
  albums->OnAlbumPhotoList(UniqueID(1, 0), {UniqueID(10, 0), UniqueID(11, 0)});
  albums->OnAlbumPhotoList(UniqueID(2, 0), {UniqueID(11, 0)});
  // Thumbnails as the data proxy hands them back.
  for (int64 n : {10, 11}) {
    std::string jpeg = image_test::MakeJpeg(200, 150);
    thumbnails->DidGetPhotoThumbnail(UniqueID(1, 0), UniqueID(n, 0),
                                     base::RefCountedString::TakeString(&jpeg));
  }
  ASSERT_TRUE(RunUntil([&] { return thumbnails->photo_count() == 2; }));

  // Photo 11 is still in album 2: it stays.
  albums->OnAlbumPhotoRemoved(UniqueID(1, 0), UniqueID(11, 0));
  EXPECT_FALSE(thumbnails->PeekPhotoThumbnail(UniqueID(11, 0)).isNull());
  albums->OnAlbumPhotoRemoved(UniqueID(1, 0), UniqueID(10, 0));
  EXPECT_TRUE(thumbnails->PeekPhotoThumbnail(UniqueID(10, 0)).isNull());
  albums->OnAlbumPhotoRemoved(UniqueID(2, 0), UniqueID(11, 0));
  EXPECT_TRUE(thumbnails->PeekPhotoThumbnail(UniqueID(11, 0)).isNull());
  EXPECT_EQ(0u, thumbnails->photo_count());
}

}  // namespace
}  // namespace workflow_test
