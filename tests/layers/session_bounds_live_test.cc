// The program's data layer at the bounds of a user's session, against the
// loopback fake service: every call that needs a per-user manager is
// answered, as failed, before the data layer starts, before the sign-in
// (the calls on the signed-in user's cache) and after the sign-out; and the
// current user's id from the first log-in on, over a log-out.

#include <functional>
#include <string>
#include <vector>

#include "brindle/data/data_layer.h"
#include "brindle/shell/program_root.h"
#include "core/transfer/photo_exporter.h"
#include "core/transfer/photo_importer.h"
#include "tests/gui_common/live_data_layer_test.h"

namespace gui_test {
namespace {

// Takes a data layer through the phases around a user's session and checks that a call made while
// the part it needs is absent still gets one answer, a failure. SessionCalls() builds a table
// whose rows name the part they need and boil their answer down to a single bool.
// ExpectEachAnsweredAsFailed() picks rows by that part, runs them one after another and pumps the
// loop until each has answered. The fixture has the service running before a test body begins but
// leaves starting the data layer to the test, so the state before the start can be examined too.
const int64 kAlice = 42;
const int64 kBob = 77;
// The photo getters' default urgency.
const int kPriority = 3;

// Which part of the session a call needs.
enum class Needs { kAccount, kProfile, kCache, kQueues };

// One call of the data layer: |call| makes it and hands |done| whether the
// answer was a failure (calls without an answer report at once that they
// returned).
struct SessionCall {
  // Goes into SCOPED_TRACE, so a failure in the shared loop names the row behind it.
  const char* name;
  // Read by the filter passed to ExpectEachAnsweredAsFailed(). Tagging a row wrongly makes it run
  // in a phase where its call may well succeed, or skips it where it should be checked.
  Needs needs;
  // Has to run |done| exactly once, either before returning or later from the loop. A second run
  // fails the count, and no run at all ends in a timeout.
  std::function<void(DataLayer* layer, std::function<void(bool failed)> done)> call;
};

// Turns a missing object into the "failed" flag that |done| expects, for whatever type the getter
// answers with.
template <class T>
bool Null(const scoped_refptr<T>& value) {
  return !value;
}

// The rows outlive this function's locals, so the lambdas capture ids, lists and paths by value; a
// captured scoped_refptr keeps its message alive as long as the row. A reference capture would
// dangle once the vector is returned.
std::vector<SessionCall> SessionCalls() {
  using Done = std::function<void(bool)>;
  // Two distinct ids, so that a callback which hands an id back can be checked against the one
  // that was asked for.
  const UniqueID album(1, 2);
  const UniqueID photo(3, 4);
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  ids->add_id(photo.ToBytes());
  scoped_refptr<Protobuf::Contact> contact(new Protobuf::Contact);
  // Serves both as the file to upload and as the folder to export to; no row looks at the disk
  // afterwards.
  const FilePath folder("/nonexistent/export");
  return {
      {"Login", Needs::kAccount,
       [](DataLayer* layer, Done done) {
         // Any status other than LOGIN_STATUS_OK counts as the failure, so the row does not depend
         // on which error is chosen.
         layer->Login(
             L"1.0.0", L"alice@x.cn", L"mail", L"pass", false,
             [done](Brindle::AccountManager::LoginStatus status, scoped_refptr<Protobuf::Account>) {
               done(status != Brindle::AccountManager::LOGIN_STATUS_OK);
             });
       }},
      {"LoginWithToken", Needs::kAccount,
       [](DataLayer* layer, Done done) {
         layer->LoginWithToken(
             L"1.0.0", L"alice@x.cn", L"mail", "token", false,
             [done](Brindle::AccountManager::LoginStatus status, scoped_refptr<Protobuf::Account>) {
               done(status != Brindle::AccountManager::LOGIN_STATUS_OK);
             });
       }},
      {"GetLastAccount", Needs::kAccount,
       [](DataLayer* layer, Done done) {
         // This callback has no success flag, so an empty login together with an empty token is
         // taken as the failure.
         layer->GetLastAccount(base::RepeatingCallback<void(const std::wstring&, const std::string&,
                                                            const std::string&)>(
             [done](const std::wstring& login, const std::string&, const std::string& token) {
               done(login.empty() && token.empty());
             }));
       }},
      {"GetCurrentAccount", Needs::kAccount,
       [](DataLayer* layer, Done done) {
         int64 user = 0;
         // The strings start out non-empty so that the check proves the call cleared them. Had it
         // returned without touching them, both would still be "x" and the row would report
         // success.
         std::wstring login = L"x", type = L"x";
         layer->GetCurrentAccount(&user, &login, &type);
         done(login.empty() && type.empty());
       }},
      {"GetUserTasks", Needs::kAccount,
       [](DataLayer* layer, Done done) {
         layer->GetUserTasks(base::RepeatingCallback<void(scoped_refptr<Brindle::UserTaskNames>)>(
             [done](scoped_refptr<Brindle::UserTaskNames> tasks) { done(Null(tasks)); }));
       }},
      {"DownloadProfileUI", Needs::kProfile,
       [](DataLayer* layer, Done done) {
         // Flag and object must agree: ok == false with a user still attached is reported as not
         // failed.
         layer->DownloadProfileUI(
             L"alice@x.cn", L"mail",
             [done](bool ok, scoped_refptr<Protobuf::User> user) { done(!ok && Null(user)); });
       }},
      {"UploadProfileUI", Needs::kProfile,
       [](DataLayer* layer, Done done) {
         layer->UploadProfileUI(Protobuf::User(),
                                [done](bool ok, scoped_refptr<Protobuf::User>) { done(!ok); });
       }},
      {"GetSpaceInfoUI", Needs::kProfile,
       [](DataLayer* layer, Done done) {
         layer->GetSpaceInfoUI(kAlice, [done](bool ok, scoped_refptr<Protobuf::SpaceInfo> space) {
           done(!ok && Null(space));
         });
       }},
      {"UpdatePasswordUI", Needs::kProfile,
       [](DataLayer* layer, Done done) {
         layer->UpdatePasswordUI(L"mail", L"alice@x.cn", L"a", L"b",
                                 [done](bool ok, int) { done(!ok); });
       }},
      {"RequestVerifyCodeForEmailUI", Needs::kProfile,
       [](DataLayer* layer, Done done) {
         layer->RequestVerifyCodeForEmailUI(L"a@x.cn", [done](bool ok, int) { done(!ok); });
       }},
      {"VerifyEmailUI", Needs::kProfile,
       [](DataLayer* layer, Done done) {
         layer->VerifyEmailUI(L"mail", L"alice@x.cn", L"a@x.cn", L"1234",
                              [done](bool ok, int) { done(!ok); });
       }},
      {"UploadPhotoUI", Needs::kProfile,
       [](DataLayer* layer, Done done) {
         layer->UploadPhotoUI(L"mail", L"alice@x.cn", "jpeg", [done](bool ok, int) { done(!ok); });
       }},
      {"DownloadPhotoUI", Needs::kProfile,
       [](DataLayer* layer, Done done) {
         layer->DownloadPhotoUI(L"mail", L"alice@x.cn", [done](bool ok, int, std::string bytes) {
           done(!ok && bytes.empty());
         });
       }},
      {"HeadPortraitView", Needs::kProfile,
       [](DataLayer* layer, Done done) {
         // Neither call has an answer to inspect, so done(true) merely records that both returned
         // when given a null view.
         layer->SetHeadPortraitView(nullptr);
         layer->ResetHeadPortraitView(nullptr);
         done(true);
       }},
      {"GetAllAlbums", Needs::kCache,
       [](DataLayer* layer, Done done) {
         layer->GetAllAlbums(
             [done](scoped_refptr<Protobuf::CollectionList> albums) { done(Null(albums)); });
       }},
      {"GetAlbumPhotoList", Needs::kCache,
       [album](DataLayer* layer, Done done) {
         // The failed answer must still name the album asked about; a null list under another id
         // does not count.
         layer->GetAlbumPhotoList(
             album, [done, album](UniqueID id, scoped_refptr<Protobuf::IdList> photos) {
               done(id == album && Null(photos));
             });
       }},
      {"CreateAlbum", Needs::kCache,
       [](DataLayer* layer, Done done) {
         // The callback also has to judge the id CreateAlbum() returns, which exists only after
         // the call, so a shared flag carries that verdict over. The row therefore demands a
         // deferred answer: a callback run from inside CreateAlbum() would still read false and be
         // reported as not failed.
         auto answered = std::make_shared<bool>(false);
         const UniqueID id = layer->CreateAlbum(
             L"新相册", [done, answered](bool ok, scoped_refptr<Protobuf::Collection> made) {
               done(!ok && Null(made) && *answered);
             });
         *answered = id == UniqueID();
       }},
      {"album edits", Needs::kCache,
       [album, photo, ids](DataLayer* layer, Done done) {
         // None of these edits takes a callback. The row shows that they return without a cache
         // and that no transfer task exists afterwards, since HasTransferTasks() must be false.
         layer->RenameAlbum(album, L"名");
         layer->DeleteAlbum(album);
         layer->DenySharedAlbum(album);
         layer->ChangeAlbumFaceID(album, photo);
         layer->ChangeAlbumShareToList(album, new Protobuf::ShareToList);
         layer->GetSharedAlbumShareToListFromServer(album, L"share");
         layer->DeletePhotoFromAlbum(album, ids);
         layer->ChangePhotoMetadata(new Protobuf::Photo);
         done(!layer->HasTransferTasks());
       }},
      {"GetAlbumShareToList", Needs::kCache,
       [album](DataLayer* layer, Done done) {
         layer->GetAlbumShareToList(
             album,
             [done](UniqueID, scoped_refptr<Protobuf::ShareToList> list) { done(Null(list)); });
       }},
      {"MovePhotos", Needs::kCache,
       [album, photo, ids](DataLayer* layer, Done done) {
         layer->MovePhotos(
             album, photo, ids,
             [done](bool ok, UniqueID, UniqueID, scoped_refptr<Protobuf::IdList>) { done(!ok); });
       }},
      {"GetPhotos", Needs::kCache,
       [ids](DataLayer* layer, Done done) {
         // Two things are checked: the null answer through |done|, and the returned handle, which
         // must be empty because no fetch is under way.
         const Brindle::PhotoFetch fetch = layer->GetPhotos(
             ids, [done](scoped_refptr<Protobuf::PhotoList> photos) { done(Null(photos)); },
             kPriority);
         EXPECT_TRUE(fetch.empty());
       }},
      {"GetPhoto", Needs::kCache,
       [photo](DataLayer* layer, Done done) {
         layer->GetPhoto(
             photo, [done](scoped_refptr<Protobuf::PhotoList> photos) { done(Null(photos)); },
             kPriority);
       }},
      {"GetPhotoThumbnail", Needs::kCache,
       [photo](DataLayer* layer, Done done) {
         layer->GetPhotoThumbnail(
             photo,
             [done](UniqueID, scoped_refptr<base::RefCountedString> bytes) { done(Null(bytes)); },
             kPriority);
       }},
      {"GetPhotoThumbnails", Needs::kCache,
       [photo](DataLayer* layer, Done done) {
         // One id only, because the loop accepts a single answer per row. The id is compared as
         // well, since a caller asking for several photos needs it to match answers to requests.
         layer->GetPhotoThumbnails(
             std::vector<UniqueID>{photo},
             DataLayer::ThumbnailCallback(
                 [done, photo](UniqueID id, scoped_refptr<base::RefCountedString> bytes) {
                   done(id == photo && Null(bytes));
                 }),
             kPriority);
       }},
      {"GetPhotoDisplay", Needs::kCache,
       [photo](DataLayer* layer, Done done) {
         layer->GetPhotoDisplay(
             photo,
             [done](UniqueID, scoped_refptr<base::RefCountedString> bytes) { done(Null(bytes)); },
             kPriority);
       }},
      {"GetPhotoOriginal", Needs::kCache,
       [photo](DataLayer* layer, Done done) {
         layer->GetPhotoOriginal(
             photo,
             [done](UniqueID, scoped_refptr<base::RefCountedString> bytes) { done(Null(bytes)); },
             kPriority);
       }},
      {"GetAllNewContacts", Needs::kCache,
       [](DataLayer* layer, Done done) {
         layer->GetAllNewContacts(
             [done](scoped_refptr<Protobuf::ContactList> contacts) { done(Null(contacts)); });
       }},
      {"AddNewContact", Needs::kCache,
       [contact](DataLayer* layer, Done done) {
         layer->AddNewContact(
             contact, [done](scoped_refptr<Protobuf::Contact> added) { done(Null(added)); });
       }},
      {"contact edits", Needs::kCache,
       [contact](DataLayer* layer, Done done) {
         // No answer comes back from either edit, so reaching done(true) is the whole check.
         layer->ModifyNewContact(contact);
         layer->DeleteNewContact(contact);
         done(true);
       }},
      {"SearchContacts", Needs::kCache,
       [](DataLayer* layer, Done done) {
         layer->SearchContacts(
             "bob", [done](scoped_refptr<Protobuf::AccountList> found) { done(Null(found)); });
       }},
      {"sync", Needs::kQueues,
       [](DataLayer* layer, Done done) {
         layer->StartSync();
         layer->RunWaitingSync();
         done(true);
       }},
      {"upload edits", Needs::kQueues,
       [album, photo, folder](DataLayer* layer, Done done) {
         // The list is built from a path that is never opened here; as with the other edits
         // without a callback, returning is what counts.
         layer->AppendPhoto(album, new TransferData::FileList(std::vector<FilePath>{folder}));
         layer->CancelPhoto(album, photo);
         layer->RetryUploadPhoto(album, photo);
         layer->PauseUploads();
         layer->ContinueUploads();
         done(true);
       }},
      {"GetUploadInformation", Needs::kQueues,
       [](DataLayer* layer, Done done) {
         // Unlike the cache getters, the failed answer here is an object with no jobs. A null
         // pointer would be reported as not failed, so code reading m_jobs can rely on having an
         // object.
         layer->GetUploadInformation(
             [done](const scoped_refptr<Brindle::UploadInformation>& information) {
               done(information && information->m_jobs.empty());
             });
       }},
      {"GetAllUploadTasks", Needs::kQueues,
       [](DataLayer* layer, Done done) {
         // An empty, non-null list is expected, and the running flag must be false as well: with
         // no queue, nothing can be in progress.
         layer->GetAllUploadTasks(
             [done](const scoped_refptr<Protobuf::TaskList>& tasks, bool running) {
               done(tasks && tasks->tasks_size() == 0 && !running);
             });
       }},
      {"export edits", Needs::kQueues,
       [album, photo, ids, folder](DataLayer* layer, Done done) {
         layer->ExportAlbum(album, folder);
         layer->ExportPhotoToFile(photo, folder.Append("a.jpg"));
         layer->ExportPhotosToFolder(ids, folder);
         layer->CancelExportPhoto(photo);
         layer->PauseExports();
         layer->ContinueExports();
         done(true);
       }},
      {"GetExportInformation", Needs::kQueues,
       [](DataLayer* layer, Done done) {
         // Follows the same rule as the upload information: an object without jobs, not null.
         layer->GetExportInformation([done](scoped_refptr<Brindle::ExportInformation> information) {
           done(information && information->jobs.empty());
         });
       }},
      {"GetAllExportTasks", Needs::kQueues,
       [](DataLayer* layer, Done done) {
         layer->GetAllExportTasks([done](scoped_refptr<Protobuf::TaskList> tasks, bool running) {
           done(tasks && tasks->tasks_size() == 0 && !running);
         });
       }},
  };
}

// Tracks whether the data layer is running, so that a test may end, or break off at an ASSERT, in
// either state.
class SessionBoundsTest : public LiveDataLayerTest {
 protected:
  // The users are registered before the service starts. A fatal failure inside a helper only
  // leaves that helper, hence the ASSERT_NO_FATAL_FAILURE around StartService().
  void SetUp() override {
    LiveDataLayerTest::SetUp();
    AddUser("alice@x.cn", "pass一二", kAlice, "爱丽丝");
    AddUser("bob@x.cn", "pass三四", kBob, "鲍勃");
    ASSERT_NO_FATAL_FAILURE(StartService());
  }
  // The data layer is stopped ahead of the base class's teardown, and only if a test left it
  // running, as CurrentUserIdOutlivesTheSignOut does.
  void TearDown() override {
    if (started_) layer()->Stop();
    LiveDataLayerTest::TearDown();
  }

  // Also used before Start() and after Stop(): the object belongs to the root and exists whether
  // or not it is started.
  DataLayer* layer() { return root()->data_layer(); }
  // Each start uses the same folder, so a second one within a test meets the data the first left
  // behind. The ASSERT returns before started_ is set, and callers wrap this in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  void Start() {
    ASSERT_TRUE(layer()->Start(temp_dir().Append("数据 folder")));
    started_ = true;
  }
  void Stop() {
    layer()->Stop();
    started_ = false;
  }

  // Makes each call whose part |absent| says is missing and waits for every
  // answer: each one a failure, each exactly once.
  void ExpectEachAnsweredAsFailed(const std::function<bool(Needs)>& absent) {
    for (const SessionCall& test : SessionCalls()) {
      if (!absent(test.needs)) continue;
      SCOPED_TRACE(test.name);
      // Shared with the callback, which may still be held somewhere after this iteration ends. A
      // vector rather than a flag, so that a repeated answer shows up in the count.
      auto answers = std::make_shared<std::vector<bool>>();
      test.call(layer(), [answers](bool failed) { answers->push_back(failed); });
      EXPECT_TRUE(RunUntil([&answers] { return !answers->empty(); }));
      // Lets a second answer queued behind the first arrive; without this the count would be taken
      // too early to notice it.
      RunPending();
      // Must be an ASSERT, because the next line indexes the vector and a timed-out wait leaves it
      // empty. It also ends the loop, so later rows of this phase do not run.
      ASSERT_EQ(1u, answers->size());
      EXPECT_TRUE((*answers)[0]) << "answered as if it had worked";
    }
  }

 private:
  // True only between a successful Start() and the next Stop().
  bool started_ = false;
};

TEST_F(SessionBoundsTest, PerUserCallsOutsideASessionAreAnsweredAsFailed) {
  {
    SCOPED_TRACE("before the data layer starts");
    // The filter ignores its argument: with nothing started, every row's part is absent.
    ExpectEachAnsweredAsFailed([](Needs) { return true; });
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  {
    SCOPED_TRACE("started, before the sign-in: no cache yet");
    // Rows with other needs are left out, since this phase claims nothing but the cache to be
    // missing.
    ExpectEachAnsweredAsFailed([](Needs needs) { return needs == Needs::kCache; });
  }
  // Without this log-in the last phase would only cover a layer that was started and stopped, not
  // one that has had a signed-in user to let go of.
  ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二"));
  Stop();
  {
    SCOPED_TRACE("after the sign-out");
    ExpectEachAnsweredAsFailed([](Needs) { return true; });
  }
}

// The id the contacts read to tell the user from others: -1 until the
// first log-in, then the last signed-in user's, over a log-out too, until
// the next log-in.
TEST_F(SessionBoundsTest, CurrentUserIdOutlivesTheSignOut) {
  // Read once before the start and once after it, to show that starting alone does not assign an
  // id.
  EXPECT_EQ(-1, layer()->CurrentUserId());
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(-1, layer()->CurrentUserId());
  ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二"));
  EXPECT_EQ(kAlice, layer()->CurrentUserId());
  Stop();
  EXPECT_EQ(kAlice, layer()->CurrentUserId()) << "after the sign-out";
  // Starting again must not put the id back to -1. It stays 42 until Bob's log-in below turns it
  // into 77.
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(kAlice, layer()->CurrentUserId()) << "started again, before a log-in";
  ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"bob@x.cn", L"mail", L"pass三四"));
  EXPECT_EQ(kBob, layer()->CurrentUserId());
}

}  // namespace
}  // namespace gui_test
