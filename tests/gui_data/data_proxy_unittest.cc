// The data proxy over the fake data layer: what each request asks, where
// each answer and each data event goes, answers that come too late, the
// batching of photo requests and the coalescing of the transfer counts.

#include "brindle/data/data_proxy.h"

#include <algorithm>
#include <functional>

#include "base/logging.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "core/transfer/photo_exporter.h"
#include "core/transfer/photo_importer.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_data/module_recorder.h"

namespace gui_test {
namespace {

using Brindle::DataEventObserver;

// The second number of an id is 0 throughout, so ids differ by the first one alone and the logs
// can show them in short form: Id(5) reads as 5 in "GetAlbumPhotoList(5)".
UniqueID Id(int64 n) { return UniqueID(n, 0); }
const UniqueID kAlbum = Id(5);
const UniqueID kPhoto = Id(7);

// The id is stored as the bytes of Id(n), the form in which messages hold ids, so Album(5, ...) is
// the same album as kAlbum.
scoped_refptr<Protobuf::Collection> Album(int64 n, const std::string& name) {
  scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
  album->set_id(Id(n).ToBytes());
  album->set_name(name);
  return album;
}

// The text is arbitrary and need not be an image: the module log shows whether bytes came ("bytes"
// or "null"), not what they hold.
scoped_refptr<base::RefCountedString> Bytes(const std::string& text) {
  return scoped_refptr<base::RefCountedString>(new base::RefCountedString(text));
}

// Keeps the reported values in order of arrival, so comparing with {700, 0} catches a repeated or
// missing notice as well as a wrong count.
class CountObserver : public DataProxyObserver {
 public:
  void OnUploadCount(int count) override { uploads.push_back(count); }
  void OnDownloadCount(int count) override { downloads.push_back(count); }
  std::vector<int> uploads;
  std::vector<int> downloads;
};

// Puts the proxy between two recorders: the fake data layer below logs what is asked, and the
// recording modules above log what is handed on. A test drives one side and compares the log of
// the other.
class DataProxyTest : public FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    // The recorders go into the root's options before the first use of manager() here, so that
    // InitModules starts with them in place.
    modules_ = std::make_unique<RecordingModules>();
    root_options().modules = modules_.get();
    manager()->InitModules();
    proxy()->observers().AddObserver(&counts_);
    // Starting the modules leaves entries in both logs; a test begins with them empty.
    Clear();
  }
  void TearDown() override {
    // The observer list holds a raw pointer to counts_, so it is taken out first, while the proxy
    // is still there.
    proxy()->observers().RemoveObserver(&counts_);
    // AnswersAfterShutdownAreDropped ends with its modules already shut down, so the state of the
    // data layer decides whether there is still something to shut down.
    if (proxy()->data_layer_started()) manager()->ShutdownModules();
    FakeDataLayerTest::TearDown();
    // The root's options hold a raw pointer to the recorders, so they are freed after the base
    // class has taken down its part.
    modules_.reset();
  }

  GuiDataManager* manager() { return root()->modules(); }
  DataProxy* proxy() { return manager()->GetDataProxy(); }
  ModuleLog& modules() { return modules_->log(); }
  // What reached the modules since the last Clear, without Init/Shutdown.
  std::vector<std::string> Handed() {
    // The order of the entries is kept, so a comparison with this list checks the sequence of the
    // module calls too.
    std::vector<std::string> handed;
    for (const std::string& entry : modules().entries()) {
      if (entry.find(".Init()") == std::string::npos &&
          entry.find(".Shutdown()") == std::string::npos)
        handed.push_back(entry);
    }
    return handed;
  }
  // Empties the two text logs but not the requests the fake has recorded: get_photos and its like
  // keep growing through a test, and an index into them stays good across a Clear.
  void Clear() {
    modules().Clear();
    fake()->ClearLog();
  }

  // Owned here; the root's options have the bare pointer.
  std::unique_ptr<RecordingModules> modules_;
  CountObserver counts_;
};

typedef std::vector<std::string> Lines;

// The cases share one proxy and run in order, and none of their requests is answered. A photo
// asked for in one case is therefore still in flight in the next, which is why the cases use
// different photo ids: after "photo" asked for 7, the thumbnail case needs 8 to see a GetPhotos
// line.
TEST_F(DataProxyTest, RequestsAskTheDataLayer) {
  struct Case {
    const char* name;
    // A std::function and not a plain function pointer, because some cases capture the fixture.
    std::function<void(DataProxy*)> request;
    Lines asked;        // the data layer's log, after the loop turn
    Lines handed = {};  // what reached the modules at once
  };
  const Case cases[] = {
      {"all albums", [](DataProxy* p) { p->GetAllAlbums(); }, {"GetAllAlbums()"}},
      {"album photo list",
       [](DataProxy* p) { p->GetAlbumPhotoList(kAlbum); },
       {"GetAlbumPhotoList(5)"}},
      {"rename", [](DataProxy* p) { p->RenameAlbum(kAlbum, L"旅行"); }, {"RenameAlbum(5, 旅行)"}},
      {"delete album", [](DataProxy* p) { p->DeleteAlbum(kAlbum); }, {"DeleteAlbum(5)"}},
      {"deny shared album",
       [](DataProxy* p) { p->DenySharedAlbum(kAlbum); },
       {"DenySharedAlbum(5)"}},
      {"cover",
       [](DataProxy* p) { p->ChangeAlbumFaceID(kAlbum, kPhoto); },
       {"ChangeAlbumFaceID(5, 7)"}},
      {"share list from the service",
       [](DataProxy* p) { p->GetSharedAlbumShareToListFromServer(kAlbum, L"share/5"); },
       {"GetSharedAlbumShareToListFromServer(5, share/5)"}},
      {"delete photos",
       [](DataProxy* p) {
         // The data layer gets one request for both photos, while the albums module is told of
         // each photo separately and at once, without waiting for an answer. With an empty list
         // neither side hears anything.
         p->DeletePhotosFromAlbum(kAlbum, {Id(7), Id(8)});
       },
       {"DeletePhotoFromAlbum(5, [7,8])"},
       {"albums.OnAlbumPhotoRemoved(5, 7)", "albums.OnAlbumPhotoRemoved(5, 8)"}},
      {"delete no photos", [](DataProxy* p) { p->DeletePhotosFromAlbum(kAlbum, {}); }, {}},
      {"move photos",
       [](DataProxy* p) { p->MovePhotos(kAlbum, Id(6), IdList({7})); },
       {"MovePhotos(5, 6, [7], false)"}},
      {"photo", [](DataProxy* p) { p->RequestPhoto(kPhoto); }, {"GetPhotos([7], 3)"}},
      {"thumbnail asks for the record too",
       [](DataProxy* p) { p->RequestThumbnail(kAlbum, Id(8)); },
       {"GetPhotoThumbnail(8, 3)", "GetPhotos([8], 3)"}},
      {"thumbnail of a photo whose record is held asks for the thumbnail only",
       [this](DataProxy* p) {
         // The qualified call goes to the base class and past the recorder's override, so the
         // record is stored without an "AddPhoto" entry that the case would then have to expect.
         PhotoRecord held(Id(9), L"p9.jpg");
         held.SetPhoto(Photo(9));
         manager()->GetPhotosModel()->PhotosModel::AddPhoto(held);
         p->RequestThumbnail(kAlbum, Id(9));
       },
       {"GetPhotoThumbnail(9, 3)"}},
      {"thumbnails asked together: one ask per run of one album, a photo once in a run",
       [](DataProxy* p) {
         // The keys are walked in order: 21 and 22 form a run, the second 21 can't join it and
         // goes out alone, and the change to album 6 starts the run of 23 and 24. The records are
         // gathered apart from this, regardless of album and repeats, and leave as one request for
         // the four distinct ids.
         p->RequestThumbnails({AlbumPhotoKey(kAlbum, Id(21)), AlbumPhotoKey(kAlbum, Id(22)),
                               AlbumPhotoKey(kAlbum, Id(21)), AlbumPhotoKey(Id(6), Id(23)),
                               AlbumPhotoKey(Id(6), Id(24))});
       },
       {"GetPhotoThumbnails([21,22], 3)", "GetPhotoThumbnail(21, 3)",
        "GetPhotoThumbnails([23,24], 3)", "GetPhotos([21,22,23,24], 3)"}},
      {"display copy",
       [](DataProxy* p) { p->RequestDisplay(kPhoto, nullptr); },
       {"GetPhotoDisplay(7, 0)"}},
      {"original",
       [](DataProxy* p) { p->RequestOriginal(kPhoto, nullptr); },
       {"GetPhotoOriginal(7, 0)"}},
      {"import",
       [](DataProxy* p) {
         p->AppendPhotos(kAlbum, {L"/相片/a.jpg", L"/b.png"});
       },
       {"AppendPhoto(5, [/相片/a.jpg,/b.png])"}},
      {"export album",
       [](DataProxy* p) { p->ExportAlbum(kAlbum, L"/导出"); },
       {"ExportAlbum(5, /导出)"}},
      {"export photo",
       [](DataProxy* p) { p->ExportPhotoToFile(kPhoto, L"/x/a.jpg"); },
       {"ExportPhotoToFile(7, /x/a.jpg)"}},
      {"export photos",
       [](DataProxy* p) {
         p->ExportPhotosToFolder({Id(7), Id(8)}, L"/x");
       },
       {"ExportPhotosToFolder([7,8], /x)"}},
      {"upload count", [](DataProxy* p) { p->RefreshUploadCount(); }, {"GetUploadInformation()"}},
      {"download count",
       [](DataProxy* p) { p->RefreshDownloadCount(); },
       {"GetExportInformation()"}},
      {"contacts", [](DataProxy* p) { p->GetAllNewContacts(); }, {"GetAllNewContacts()"}},
      {"first-use tasks", [](DataProxy* p) { p->RequestNewbieTasks(); }, {"GetUserTasks()"}},
      {"activity log",
       [](DataProxy* p) { p->RequestDailyUpdates(100, 0, 0); },
       {"GetDailyUpdates(100, 0, 0)"}},
      {"push start",
       [](DataProxy* p) { EXPECT_TRUE(p->StartPushMessages()); },
       {"StartPushMessages(false)"}},
      {"push stop",
       [](DataProxy* p) { EXPECT_TRUE(p->StopPushMessages()); },
       {"StopPushMessages()"}},
      {"sync", [](DataProxy* p) { p->StartSync(); }, {"StartSync()"}},
      {"profile",
       [this](DataProxy* p) {
         // The account is set in the fake before the call because DownloadProfile reads it first:
         // login id and type become the arguments of the request, and the profile module gets all
         // three values without waiting for the answer.
         fake()->current_user_id = 42;
         fake()->current_login_id = L"alice@x.cn";
         fake()->current_account_type = L"mail";
         p->DownloadProfile();
       },
       {"GetCurrentAccount()", "DownloadProfileUI(alice@x.cn, mail)"},
       {"profile.SetAccount(mail, alice@x.cn, 42)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    c.request(proxy());
    // Compared before the loop runs, so an entry that came from a posted task would not count as
    // handed over at once.
    EXPECT_EQ(c.handed, Handed());
    // Record requests wait for the end of the turn; without this the GetPhotos lines would be
    // missing from the log.
    RunPending();
    EXPECT_EQ(c.asked, fake()->log());
  }

  Clear();
  // Kept out of the table because the returned id matters too. The id and the log entry are both
  // there without a loop turn.
  EXPECT_EQ(Id(1000), proxy()->CreateAlbum(L"新相册"));
  EXPECT_EQ(Lines({"CreateAlbum(新相册)"}), fake()->log());

  // Both values are tried, so a fixed result can't pass.
  for (bool pending : {false, true}) {
    fake()->has_transfer_tasks_result = pending;
    EXPECT_EQ(pending, proxy()->HasPendingTransfers());
  }
}

TEST_F(DataProxyTest, PhotoChangesHoldOnlyTheIdAndTheChange) {
  proxy()->SetPhotoOrientation(kPhoto, 6);
  proxy()->SetPhotoComment(kPhoto, L"海边的日落");
  // An ASSERT, because the lines below read the second recorded call and must not run if there is
  // none. The two changes stay two messages and are not merged.
  ASSERT_EQ(2u, fake()->change_photo_metadata.size());
  const Protobuf::Photo& turned = *fake()->change_photo_metadata.arg<0>(0);
  EXPECT_EQ(kPhoto.ToBytes(), turned.id());
  EXPECT_EQ(6, turned.orientation());
  // A getter on an unset field gives the default value, so has_comment() is what tells a field
  // left out from one sent empty. A field sent by mistake would look like a change to it.
  EXPECT_FALSE(turned.has_comment());
  EXPECT_FALSE(turned.has_name());
  const Protobuf::Photo& noted = *fake()->change_photo_metadata.arg<0>(1);
  EXPECT_EQ(kPhoto.ToBytes(), noted.id());
  EXPECT_EQ("海边的日落", noted.comment());
  EXPECT_FALSE(noted.has_orientation());
}

TEST_F(DataProxyTest, SpaceInfoNeedsTheUserId) {
  // The count is taken first and compared relatively, so failures counted before this test don't
  // matter.
  int checks = logging::GetCheckFailureCount();
  // Without a user id the call fails a check, returns false and asks the data layer nothing; the
  // failed check is counted and the test goes on.
  EXPECT_FALSE(proxy()->GetSpaceInfo());
  EXPECT_EQ(checks + 1, logging::GetCheckFailureCount());
  EXPECT_TRUE(fake()->log().empty());

  fake()->current_user_id = 42;
  // Asking for the profile is enough to give the proxy the user id; no answer is needed. Clear
  // then removes the entries this call made.
  proxy()->DownloadProfile();
  Clear();
  EXPECT_TRUE(proxy()->GetSpaceInfo());
  EXPECT_EQ(Lines({"GetSpaceInfoUI(42)"}), fake()->log());
}

// Here the answers are given by hand through the recorded requests. AnswerLast goes to the newest
// request of its kind, so leftovers from earlier cases don't disturb a case.
TEST_F(DataProxyTest, AnswersReachTheirModules) {
  // The gender varies and the rest stays fixed, so the last argument of OnProfile is what tells
  // the profile cases apart.
  auto profile = [](const char* gender) {
    scoped_refptr<Protobuf::User> user(new Protobuf::User);
    user->set_nick_name("爱丽丝");
    user->set_email("a@x.cn");
    user->set_mobile("138");
    user->set_gender(gender);
    return user;
  };
  // The total is the varying part; the two used sizes add up to 100 + 23 = 123, which the expected
  // line shows as one number.
  auto space = [](int32 total_mb) {
    scoped_refptr<Protobuf::SpaceInfo> info(new Protobuf::SpaceInfo);
    info->set_totalsize(total_mb);
    info->set_albumusedsize(100);
    info->set_eventusedsize(23);
    return info;
  };
  struct Case {
    const char* name;
    std::function<void()> ask_and_answer;
    Lines handed;
  };
  FakeDataLayer* f = fake();
  DataProxy* p = proxy();
  // The cast holds because SetUp installed the recording modules. The recorder is needed for
  // RawImageReply, the callback given to the display and original requests.
  RecordingThumbCache* cache = static_cast<RecordingThumbCache*>(manager()->GetThumbCache());
  const Case cases[] = {
      {"albums",
       [=]() {
         p->GetAllAlbums();
         scoped_refptr<Protobuf::CollectionList> list(new Protobuf::CollectionList);
         *list->add_collection() = *Album(5, "旅行");
         *list->add_collection() = *Album(6, "家庭");
         f->get_all_albums.AnswerLast(list);
       },
       {"albums.OnAllAlbums(album 5 旅行; album 6 家庭)"}},
      {"album photo list",
       [=]() {
         p->GetAlbumPhotoList(kAlbum);
         // The ids are out of numeric order on purpose: the list must reach the module in the
         // order of the answer, as [8,7].
         f->get_album_photo_list.AnswerLast(kAlbum, IdList({8, 7}));
       },
       {"albums.OnAlbumPhotoList(5, [8,7])"}},
      {"created album (it comes as an event)",
       [=]() {
         p->CreateAlbum(L"新相册");
         f->create_album.AnswerLast(true, Album(1000, "新相册"));
       },
       {}},
      {"photo records, turned by their orientation",
       [=]() {
         p->RequestPhoto(kPhoto);
         // The record request leaves at the end of the turn, so until the loop has run there is
         // nothing in get_photos to answer.
         RunCurrentLoopUntilIdle();
         scoped_refptr<Protobuf::PhotoList> list(new Protobuf::PhotoList);
         *list->add_photos() = *Photo(7, 6);
         f->get_photos.AnswerLast(list);
       },
       {"photos.AddPhoto(photo 7 p7.jpg 3000x4000 o6)"}},
      {"thumbnail",
       [=]() {
         p->RequestThumbnail(kAlbum, kPhoto);
         // The answer names the photo alone. The album in the entry, 5, is the one the thumbnail
         // was asked for, which the proxy has kept with the request.
         f->get_photo_thumbnail.AnswerLast(kPhoto, Bytes("jpeg"));
       },
       {"thumbnails.DidGetPhotoThumbnail(5, 7, bytes)"}},
      {"thumbnail without bytes",
       [=]() {
         p->RequestThumbnail(kAlbum, kPhoto);
         // A null answer is passed on as null and not swallowed, so the cache hears of the end of
         // the request.
         f->get_photo_thumbnail.AnswerLast(kPhoto, scoped_refptr<base::RefCountedString>());
       },
       {"thumbnails.DidGetPhotoThumbnail(5, 7, null)"}},
      {"thumbnails asked together: each key answered once, those let go of without bytes",
       [=]() {
         p->RequestThumbnails({AlbumPhotoKey(kAlbum, Id(7)), AlbumPhotoKey(kAlbum, Id(8)),
                               AlbumPhotoKey(kAlbum, Id(9))});
         // A batch is recorded as one entry per photo at the end of the list. With 2 entries
         // before it there are now 5, and first is 5 - 3 = 2, the entry of photo 7; 8 and 9
         // follow.
         const size_t first = f->get_photo_thumbnail.size() - 3;
         // 7's part brings 8's bytes, then 8's part brings them again.
         f->get_photo_thumbnail.Answer(first, Id(8), Bytes("jpeg"));
         // Photo 8 has its bytes already, so this second delivery must leave no entry; the
         // expected list has 8 once.
         f->get_photo_thumbnail.Answer(first + 1, Id(8), Bytes("jpeg"));
         // 9 is let go of: that ends the batch, and 7 is still unanswered.
         f->get_photo_thumbnail.Drop(first + 2);
         // Lets notices that were posted arrive before the log is read. Photo 8 comes first with
         // bytes, then 9 and 7 with null, so no key of the batch stays open.
         RunCurrentLoopUntilIdle();
       },
       {"thumbnails.DidGetPhotoThumbnail(5, 8, bytes)",
        "thumbnails.DidGetPhotoThumbnail(5, 9, null)",
        "thumbnails.DidGetPhotoThumbnail(5, 7, null)"}},
      {"display copy",
       [=]() {
         // The request names no album, so the entry shows the text of an unset id where a
         // thumbnail has its album.
         p->RequestDisplay(kPhoto, cache->RawImageReply());
         f->get_photo_display.AnswerLast(kPhoto, Bytes("jpeg"));
       },
       {"thumbnails.DidGetPhotoRawImage(" + UniqueID().ToHexString() + ", 7, bytes)"}},
      {"original without bytes",
       [=]() {
         p->RequestOriginal(kPhoto, cache->RawImageReply());
         f->get_photo_original.AnswerLast(kPhoto, scoped_refptr<base::RefCountedString>());
       },
       {"thumbnails.DidGetPhotoRawImage(" + UniqueID().ToHexString() + ", 7, null)"}},
      {"profile, gender M",
       [=]() {
         // This test sets no account in the fake, hence the empty names and -1 in SetAccount. That
         // entry comes from the asking and OnProfile from the answer.
         p->DownloadProfile();
         f->download_profile.AnswerLast(true, profile("M"));
       },
       {"profile.SetAccount(, , -1)", "profile.OnProfile(爱丽丝, a@x.cn, 138, true)"}},
      {"profile, gender m is not male",
       [=]() {
         // The comparison with "M" is case-sensitive: a lower-case m gives false.
         p->DownloadProfile();
         f->download_profile.AnswerLast(true, profile("m"));
       },
       {"profile.SetAccount(, , -1)", "profile.OnProfile(爱丽丝, a@x.cn, 138, false)"}},
      {"profile that failed",
       [=]() {
         p->DownloadProfile();
         // After a failure the profile module gets nothing more; the one entry left is that of the
         // asking.
         f->download_profile.AnswerLast(false, scoped_refptr<Protobuf::User>());
       },
       {"profile.SetAccount(, , -1)"}},
      {"space, 2048 MB",
       [=]() {
         // GetSpaceInfo refuses to ask until DownloadProfile has run, so the case does both and
         // doesn't lean on the cases before it.
         p->DownloadProfile();
         p->GetSpaceInfo();
         // 2048 MB are 2048 * 1048576 = 2147483648 bytes, one more than an int32 can hold, so the
         // case fails if the product is formed in 32 bits. The used sizes are added without
         // scaling.
         f->get_space_info.AnswerLast(true, space(2048));
       },
       {"profile.SetAccount(, , -1)", "space.OnSpaceInfo(2147483648, 123)"}},
      {"space that failed",
       [=]() {
         p->DownloadProfile();
         p->GetSpaceInfo();
         // The answer has a usable message with it, yet nothing is handed on: the success flag
         // decides, not the presence of data.
         f->get_space_info.AnswerLast(false, space(10));
       },
       {"profile.SetAccount(, , -1)"}},
      {"contacts",
       [=]() {
         p->GetAllNewContacts();
         scoped_refptr<Protobuf::ContactList> list(new Protobuf::ContactList);
         Protobuf::Contact* bob = list->add_contacts();
         // Owner and contact have different numbers, so taking the wrong one would show; the entry
         // must name 77.
         bob->set_ownerid(42);
         bob->set_contractid(77);
         bob->set_loginid("13800000000");
         f->get_all_new_contacts.AnswerLast(list);
       },
       {"contacts.OnNewContacts(contact 77 13800000000)"}},
      {"first-use tasks",
       [=]() {
         p->RequestNewbieTasks();
         scoped_refptr<Brindle::UserTaskNames> tasks(new Brindle::UserTaskNames);
         tasks->names = {L"上传照片", L"邀请好友"};
         f->get_user_tasks.AnswerLast(tasks);
       },
       {"tasks.OnTasks(上传照片; 邀请好友)"}},
      {"activity log",
       [=]() {
         p->RequestDailyUpdates(100, 0, 0);
         scoped_refptr<PushNotificationList> list(new PushNotificationList);
         list->Add(new PushNotification);
         list->Add(new PushNotification);
         f->get_daily_updates.AnswerLast(list);
       },
       {"daily.OnUpdates(2)"}},
      {"push messages, once per list",
       [=]() {
         p->StartPushMessages();
         scoped_refptr<PushNotificationList> list(new PushNotificationList);
         list->Add(new PushNotification);
         // The same request is answered twice: its callback stays usable after the first list, and
         // each list makes its own entry.
         f->start_push_messages.AnswerLast(list);
         f->start_push_messages.AnswerLast(list);
       },
       {"push.OnPushMessages(1)", "push.OnPushMessages(1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    c.ask_and_answer();
    // No loop turn comes before this check, so a case whose request or answer needs one runs the
    // loop itself.
    EXPECT_EQ(c.handed, Handed());
  }
}

TEST_F(DataProxyTest, TransferCountsAddUpTheQueues) {
  proxy()->RefreshUploadCount();
  scoped_refptr<Brindle::UploadInformation> uploads(new Brindle::UploadInformation);
  uploads->m_jobs.resize(3);
  // Three jobs with one photo left in each make 3.
  for (auto& job : uploads->m_jobs) job.remaining = 1;
  fake()->get_upload_information.AnswerLast(uploads);
  EXPECT_EQ(std::vector<int>({3}), counts_.uploads);

  proxy()->RefreshDownloadCount();
  scoped_refptr<Brindle::ExportInformation> downloads(new Brindle::ExportInformation);
  downloads->jobs.resize(2);
  // Total and remaining differ in the first job, so the sum shows which is used: 2 + 5 = 7 are
  // left, while the totals would give 9.
  downloads->jobs[0].total = 4;
  downloads->jobs[0].remaining = 2;
  downloads->jobs[1].total = 5;
  downloads->jobs[1].remaining = 5;
  fake()->get_export_information.AnswerLast(downloads);
  EXPECT_EQ(std::vector<int>({7}), counts_.downloads);
}

TEST_F(DataProxyTest, EventsReachTheirModules) {
  // Builds a report on 3 requested files, of which 3 less the failed ones were imported: two
  // failures give the (3, 1, ...) of the expected line. Every failed file gets error number 3.
  auto report = [](std::vector<std::wstring> failed) {
    scoped_refptr<Brindle::ImportReport> report(new Brindle::ImportReport);
    report->m_requestCount = 3;
    report->m_importedCount = 3 - static_cast<int32>(failed.size());
    for (const std::wstring& file : failed) report->AddError(FilePath::FromWStringHack(file), 3);
    return report;
  };
  scoped_refptr<Protobuf::ShareToList> share_to(new Protobuf::ShareToList);
  share_to->set_id(kAlbum.ToBytes());
  // Two empty entries are enough, as the log shows their number and not their content.
  share_to->add_share_to();
  share_to->add_share_to();
  scoped_refptr<Protobuf::ContactList> contacts(new Protobuf::ContactList);
  contacts->add_contacts();
  // How the log prints an id that was never set, needed where a thumbnail was asked for without an
  // album.
  const std::string unset = UniqueID().ToHexString();

  struct Case {
    const char* name;
    std::function<void(FakeDataLayer*)> raise;
    Lines handed;
    // Requests the proxy makes by itself because of the event; empty when the event must cause
    // none.
    Lines asked = {};
  };
  // Progress is handed on as a whole percentage from 0 to 100: 3 of 4 gives 75, 5 of 4 would be
  // 125 and is held at 100, and 0 of 0 gives 0 where a plain division would fail. Upload states 0
  // and 3 start a new count of the queue; 2 and the unknown 9 cause nothing.
  const Case cases[] = {
      {"album imported",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnAlbumImported, Album(5, "导入")); },
       {"albums.OnAlbumImported(album 5 导入)"}},
      {"photo imported",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnPhotoImported, kAlbum, Photo(7)); },
       {},
       {"GetUploadInformation()"}},
      {"album added",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnAlbumAdded, Album(6, "新")); },
       {"albums.OnAlbumAdded(album 6 新)"}},
      {"album deleted",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnAlbumDeleted, kAlbum); },
       {"albums.OnAlbumDeleted(5)"}},
      {"album changed",
       [](FakeDataLayer* f) {
         f->Raise(&DataEventObserver::OnAlbumChanged, kAlbum, Album(5, "改名"));
       },
       {"albums.OnAlbumChanged(5, album 5 改名)"}},
      {"photo added to an album",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnAlbumPhotosAdded, kAlbum, kPhoto); },
       {"albums.OnAlbumPhotoAdded(5, 7)"}},
      {"photo removed from an album",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnAlbumPhotosRemoved, kAlbum, kPhoto); },
       {"albums.OnAlbumPhotoRemoved(5, 7)"}},
      {"photo changed",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnPhotoChanged, Photo(7, 8)); },
       {"photos.UpdatePhoto(photo 7 p7.jpg 3000x4000 o8)"}},
      {"uploaded",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnUploadStatus, kPhoto, 0); },
       {},
       {"GetUploadInformation()"}},
      {"uploading: record and thumbnail, no album",
       [](FakeDataLayer* f) {
         f->Raise(&DataEventObserver::OnUploadStatus, kPhoto, 1);
         // The thumbnail is answered inside the case because the loop below reads the module log
         // right after raising.
         f->get_photo_thumbnail.AnswerLast(kPhoto, Bytes("jpeg"));
       },
       {"thumbnails.DidGetPhotoThumbnail(" + unset + ", 7, bytes)"},
       {"GetPhotoThumbnail(7, 3)", "GetPhotos([7], 3)"}},
      {"upload error",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnUploadStatus, kPhoto, 2); },
       {}},
      {"upload cancelled",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnUploadStatus, kPhoto, 3); },
       {},
       {"GetUploadInformation()"}},
      {"unknown upload status",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnUploadStatus, kPhoto, 9); },
       {}},
      {"progress 3 of 4",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnUploadProgress, kPhoto, 3ull, 4ull); },
       {"notification.NotifyUploadProgress(7, 75)"}},
      {"progress 5 of 4",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnUploadProgress, kPhoto, 5ull, 4ull); },
       {"notification.NotifyUploadProgress(7, 100)"}},
      {"progress of nothing",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnUploadProgress, kPhoto, 0ull, 0ull); },
       {"notification.NotifyUploadProgress(7, 0)"}},
      {"progress of huge files",
       [](FakeDataLayer* f) {
         // 100 times 2^62 doesn't fit in 64 bits, so multiplying first would give a wrong result.
         // The true share is just below one half, and cutting off the fraction gives 49, not 50.
         f->Raise(&DataEventObserver::OnUploadProgress, kPhoto, 1ull << 62, (1ull << 63) + 2);
       },
       {"notification.NotifyUploadProgress(7, 49)"}},
      // The end of an import also counts the upload queue again: the last
      // photo's import notice comes before its upload is queued.
      {"import without failures",
       [&](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnImportCompleted, report({})); },
       {},
       {"GetUploadInformation()"}},
      {"import with failures",
       [&](FakeDataLayer* f) {
         f->Raise(&DataEventObserver::OnImportCompleted, report({L"/a.bmp", L"/文件.txt"}));
       },
       {"notification.NotifyImportReport(3, 1, [/a.bmp:3,/文件.txt:3])"},
       {"GetUploadInformation()"}},
      {"import without a report",
       [](FakeDataLayer* f) {
         // With no report there is nothing to notify about, but the upload queue is counted all
         // the same.
         f->Raise(&DataEventObserver::OnImportCompleted, scoped_refptr<Brindle::ImportReport>());
       },
       {},
       {"GetUploadInformation()"}},
      {"sync events",
       [](FakeDataLayer* f) {
         // None of the three sync events reaches a module or causes a request.
         f->Raise(&DataEventObserver::OnSyncStarted);
         f->Raise(&DataEventObserver::OnSyncCompleted);
         f->Raise(&DataEventObserver::OnSyncError);
       },
       {}},
      {"share count",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnAlbumSharedCount, kAlbum, 2); },
       {"albums.OnAlbumSharedCount(5, 2)"}},
      {"export status",
       [](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnExportStatus, Id(90), kPhoto, 3); },
       {},
       {"GetExportInformation()"}},
      {"download progress",
       [](FakeDataLayer* f) {
         f->Raise(&DataEventObserver::OnDownloadProgress, kPhoto, 1ull, 2ull);
       },
       {}},
      {"contact list",
       [&](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnContactList, contacts); },
       {"notification.SetContactList(1)", "daily.NotifyObservers()"}},
      {"share list of a shared album",
       [&](FakeDataLayer* f) { f->Raise(&DataEventObserver::OnSharedAlbumShareToList, share_to); },
       {"albums.OnSharedAlbumShareToList(5, 2)"}},
  };
  scoped_refptr<WorkflowController> controller(new WorkflowController(root()->controller_parts()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    // Each case starts without a count query in flight.
    for (size_t i = 0; i < fake()->get_upload_information.size(); ++i)
      fake()->get_upload_information.Answer(i, scoped_refptr<Brindle::UploadInformation>());
    // The size is read again in every round on purpose: answering a query can start a follow-up
    // query, which is added at the end and must be answered as well. One left open would hold back
    // the count query that a case expects.
    for (size_t i = 0; i < fake()->get_export_information.size(); ++i)
      fake()->get_export_information.Answer(i, scoped_refptr<Brindle::ExportInformation>());
    // The answers above may have caused new entries, so the logs are emptied once more before the
    // event.
    Clear();
    c.raise(fake());
    EXPECT_EQ(c.handed, Handed());
    EXPECT_EQ(c.asked, fake()->log());
  }
  // Compares pointers: the model must hold the very list the event brought, not a copy of it.
  EXPECT_EQ(contacts.get(), manager()->GetNotificationModel()->GetContactList().get());
}

TEST_F(DataProxyTest, AnswersAfterShutdownAreDropped) {
  proxy()->GetAllAlbums();
  proxy()->RequestThumbnail(kAlbum, kPhoto);
  // Sends out the record request that goes with the thumbnail, so that there is an old photo
  // answer to deliver later.
  RunPending();
  manager()->ShutdownModules();
  // A proxy still registered after the shutdown would go on receiving data events.
  EXPECT_FALSE(fake()->HasObserver(static_cast<DataEventObserver*>(proxy())));

  // A log-out and a new log-in in the same process: answers to the first
  // session's requests reach nobody.
  manager()->InitModules();
  Clear();
  scoped_refptr<Protobuf::CollectionList> albums(new Protobuf::CollectionList);
  *albums->add_collection() = *Album(5, "旧");
  // Index 0 is the request of the first session. The results are checked so that the empty log
  // below means the proxy dropped the answers, not that none were given.
  EXPECT_TRUE(fake()->get_all_albums.Answer(0, albums));
  EXPECT_TRUE(fake()->get_photo_thumbnail.Answer(0, kPhoto, Bytes("old")));
  EXPECT_TRUE(fake()->get_photos.Answer(0, PhotoList({7})));
  EXPECT_EQ(Lines(), Handed());

  // The new session's own answers arrive.
  proxy()->GetAllAlbums();
  // The newest request is the one of the new session; the same list that was dropped above now
  // gets through.
  fake()->get_all_albums.AnswerLast(albums);
  EXPECT_EQ(Lines({"albums.OnAllAlbums(album 5 旧)"}), Handed());

  // And after the last Shutdown nothing, and asking is harmless.
  proxy()->GetAllAlbums();
  // The request just made is still unanswered here, so its answer arrives after the shutdown.
  manager()->ShutdownModules();
  Clear();
  fake()->get_all_albums.AnswerLast(albums);
  // Stopping reports success although nothing is running, and leaves no entry in the data layer's
  // log.
  EXPECT_TRUE(proxy()->StopPushMessages());
  proxy()->RequestPhoto(kPhoto);
  proxy()->GetAllAlbums();
  // Record requests would go out in this turn, so the empty logs below prove something only after
  // it.
  RunPending();
  EXPECT_EQ(Lines(), Handed());
  EXPECT_EQ(Lines(), fake()->log());
}

TEST_F(DataProxyTest, ADataLayerThatDoesNotStartIsReportedAndNotStopped) {
  // SetUp has already started the modules with a working data layer, so they are shut down before
  // the failing start can be tried.
  manager()->ShutdownModules();
  fake()->start_result = false;
  manager()->InitModules();
  EXPECT_FALSE(proxy()->data_layer_started());
  // Removes the entries of the first shutdown, so that a "Stop" found below could come only from
  // the second.
  Clear();
  manager()->ShutdownModules();
  EXPECT_TRUE(fake()->LogOf("Stop").empty());
  // A failed start must not stick: with a working data layer the same manager and proxy start
  // again.
  fake()->start_result = true;
  manager()->InitModules();
  EXPECT_TRUE(proxy()->data_layer_started());
}

TEST_F(DataProxyTest, PhotoRequestsOfOneTurnGoOutInBatches) {
  // 250 is more than one request takes: the first gets 200 ids and the second the remaining 50.
  for (int64 n = 1; n <= 250; ++n) proxy()->RequestPhoto(Id(n));
  // Asked again before the turn ends: not asked twice.
  proxy()->RequestPhoto(Id(1));
  EXPECT_TRUE(fake()->get_photos.empty()) << "nothing goes out before the turn ends";
  RunPending();
  ASSERT_EQ(2u, fake()->get_photos.size());
  EXPECT_EQ(200, fake()->get_photos.arg<0>(0)->id_size());
  EXPECT_EQ(50, fake()->get_photos.arg<0>(1)->id_size());
  // First and last id show that the order of asking survives the split; the last one sits at index
  // 49 of the second batch.
  EXPECT_EQ(Id(1), UniqueID::FromBytes(fake()->get_photos.arg<0>(0)->id(0)));
  EXPECT_EQ(Id(250), UniqueID::FromBytes(fake()->get_photos.arg<0>(1)->id(49)));
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(3, fake()->get_photos.arg<1>(i));

  // Asked and not answered: not asked again, also with a thumbnail.
  proxy()->RequestPhoto(Id(3));
  // 201 is in the second batch, still unanswered, so the thumbnail request adds no further record
  // request.
  proxy()->RequestThumbnail(kAlbum, Id(201));
  RunPending();
  EXPECT_EQ(2u, fake()->get_photos.size());

  // The second batch answers, with one photo missing; every photo answered
  // reaches the photos module, which is told of the missing one, and the
  // missing one may be asked again.
  scoped_refptr<Protobuf::PhotoList> answer(new Protobuf::PhotoList);
  // 201 to 249 are 49 photos; 250 was asked for in the same batch and is left out.
  for (int64 n = 201; n <= 249; ++n) *answer->add_photos() = *Photo(n);
  Clear();
  // Index 1 is the second batch. The first stays unanswered, so ids 1 to 200 remain in flight.
  fake()->get_photos.Answer(1, answer);
  EXPECT_EQ(49u, modules().Of("photos.AddPhoto").size());
  EXPECT_EQ(std::vector<std::string>{"photos.OnPhotosNotFound([250])"},
            modules().Of("photos.OnPhotosNotFound"));
  proxy()->RequestPhoto(Id(250));
  proxy()->RequestPhoto(Id(201));
  proxy()->RequestPhoto(Id(3));
  RunPending();
  ASSERT_EQ(3u, fake()->get_photos.size());
  // 250 was not found and 201 was answered, so both are free to be asked for again; 3 still waits
  // in the first batch and is left out. The new request keeps the order of asking.
  EXPECT_EQ("[250,201]", ArgText(fake()->get_photos.arg<0>(2)));
}

TEST_F(DataProxyTest, ThumbnailsOnScreenGoAheadOfBulkRecordsAndOfTilesOffScreen) {
  ThumbCache* thumbnails = manager()->GetThumbCache();
  // An album's records asked in one turn (the page fills its list), then
  // the thumbnails around the screen, then those of the screen itself.
  for (int64 n = 1; n <= 1000; ++n) proxy()->RequestPhoto(Id(n));
  RunPending();
  // 1000 records in batches of 200 make 5 requests.
  ASSERT_EQ(5u, fake()->get_photos.size());
  const std::vector<UniqueID> around = {Id(300), Id(301)};
  const std::vector<UniqueID> screen = {Id(1), Id(2), Id(3)};
  // First nothing is on screen and 300 and 301 are near it, then 1 to 3 come on screen. Asking for
  // the less urgent ones first makes the test show that priority, not time, puts the screen ahead.
  thumbnails->SetVisiblePhotos(kAlbum, {}, around);
  thumbnails->SetVisiblePhotos(kAlbum, screen, around);
  RunPending();
  // All five tiles are among ids 1 to 1000, whose records are in flight, so a sixth request would
  // be a duplicate.
  ASSERT_EQ(5u, fake()->get_photos.size()) << "the records of the tiles are asked already";
  // One batch for 300 and 301 and one for 1 to 3; the second call doesn't ask again for the tiles
  // already requested.
  ASSERT_EQ(2u, fake()->thumbnail_batches.size());

  // The data layer serves what waits by priority, then in the order asked
  // (as its connections do): the screen's thumbnails come first, the bulk
  // records next, the thumbnails off screen after them.
  struct Ask {
    int priority;
    std::string what;
  };
  // The record requests are added first because they were made first; the sort below relies on
  // that order for equal priorities.
  std::vector<Ask> waiting;
  for (size_t i = 0; i < fake()->get_photos.size(); ++i)
    waiting.push_back({fake()->get_photos.arg<1>(i), "records"});
  for (size_t i = 0; i < fake()->get_photo_thumbnail.size(); ++i)
    waiting.push_back({fake()->get_photo_thumbnail.arg<1>(i),
                       "thumbnail " + ArgText(fake()->get_photo_thumbnail.arg<0>(i))});
  // A lower number is served earlier. The sort has to be stable: the records and the thumbnails
  // off screen have the same priority, and what keeps the records ahead is that they were asked
  // for first.
  std::stable_sort(waiting.begin(), waiting.end(),
                   [](const Ask& a, const Ask& b) { return a.priority < b.priority; });
  std::vector<std::string> served;
  for (const Ask& ask : waiting) served.push_back(ask.what);
  EXPECT_EQ(
      (std::vector<std::string>{"thumbnail 1", "thumbnail 2", "thumbnail 3", "records", "records",
                                "records", "records", "records", "thumbnail 300", "thumbnail 301"}),
      served);
  EXPECT_EQ(DataLayer::kVisibleThumbnailPriority, waiting.front().priority);
  EXPECT_EQ(DataLayer::kMetadataPriority, waiting.back().priority);

  // Only ordered: every thumbnail asked is answered, on this loop.
  Clear();
  for (size_t i = 0; i < 5; ++i) {
    // The entries are in the order asked, 300 and 301 before 1 to 3, so the photo is read from the
    // entry and not derived from the index.
    const UniqueID photo = fake()->get_photo_thumbnail.arg<0>(i);
    fake()->get_photo_thumbnail.Answer(i, photo, Bytes("jpeg"));
  }
  RunPending();
  std::vector<std::string> answered = modules().Of("thumbnails.DidGetPhotoThumbnail");
  // Both lists are sorted as text, so the check covers which thumbnails were answered and not in
  // what order.
  std::sort(answered.begin(), answered.end());
  std::vector<std::string> expected;
  for (int64 n : {1, 2, 3, 300, 301})
    expected.push_back("thumbnails.DidGetPhotoThumbnail(5, " + std::to_string(n) + ", bytes)");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, answered);
}

// Runs the same steps for the upload and the download count: many refreshes share one query, and
// one follow-up query covers whatever came while it was open.
TEST_F(DataProxyTest, CountRefreshesKeepOneQueryInFlight) {
  struct Case {
    const char* name;
    std::function<void(DataProxy*)> refresh;
    // Gives the number of queries made so far, which grows through the case and is not reset by an
    // answer.
    std::function<size_t(FakeDataLayer*)> queries;
    std::function<void(FakeDataLayer*, size_t, int)> answer;
    // A pointer, since the observer's list is still empty when the table is built and fills up
    // while the case runs.
    const std::vector<int>* counts;
  };
  const Case cases[] = {
      {"uploads", [](DataProxy* p) { p->RefreshUploadCount(); },
       [](FakeDataLayer* f) { return f->get_upload_information.size(); },
       [](FakeDataLayer* f, size_t i, int count) {
         scoped_refptr<Brindle::UploadInformation> info(new Brindle::UploadInformation);
         info->m_jobs.resize(count);
         // One photo is left in each job, so the sum equals the number of jobs.
         for (auto& job : info->m_jobs) job.remaining = 1;
         f->get_upload_information.Answer(i, info);
       },
       &counts_.uploads},
      {"downloads", [](DataProxy* p) { p->RefreshDownloadCount(); },
       [](FakeDataLayer* f) { return f->get_export_information.size(); },
       [](FakeDataLayer* f, size_t i, int count) {
         scoped_refptr<Brindle::ExportInformation> info(new Brindle::ExportInformation);
         info->jobs.resize(1);
         // One job is enough here, because the count is the sum of what remains.
         info->jobs[0].remaining = count;
         f->get_export_information.Answer(i, info);
       },
       &counts_.downloads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An import of many files refreshes once per file.
    for (int i = 0; i < 1000; ++i) c.refresh(proxy());
    // The first refresh asks and the other 999 find its query open; together they lead to a single
    // follow-up.
    ASSERT_EQ(1u, c.queries(fake()));
    // Its answer may be stale: one more query, then no more.
    c.answer(fake(), 0, 700);
    // Refreshes came after the first query went out, so its answer of 700 is reported and at once
    // followed by a second query.
    ASSERT_EQ(2u, c.queries(fake()));
    c.answer(fake(), 1, 0);
    // No refresh came while the second query was open, so its answer ends the round.
    EXPECT_EQ(2u, c.queries(fake()));
    EXPECT_EQ(std::vector<int>({700, 0}), *c.counts) << "observers get the final count";
    // Quiet now: the next refresh asks at once.
    c.refresh(proxy());
    EXPECT_EQ(3u, c.queries(fake()));
  }
}

}  // namespace
}  // namespace gui_test
