// The smaller models over the fake data layer: import reports, the profile,
// the contacts, the activity log, the first-use tasks, the storage space
// and the push messages; and a log-out and log-in after which everything
// is asked for afresh.

#include <functional>

#include "brindle/data/daily_update_model.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/push_message_model.h"
#include "brindle/data/space_info_model.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "core/transfer/photo_importer.h"
#include "tests/gui_models/models_test.h"

namespace gui_test {
namespace {

using Brindle::DataEventObserver;

// The 64-bit type matters: 2 * kGigabyte is 2^31, one more than a 32-bit int can hold.
const int64 kGigabyte = int64{1} << 30;

// The two figures use different units: the total is in megabytes, the used size in bytes. A total
// of 1024 therefore stands for 1 << 30 bytes, and the storage test expects the model to convert
// it.
scoped_refptr<Protobuf::SpaceInfo> SpaceAnswer(int32 total_megabytes, int64 used) {
  scoped_refptr<Protobuf::SpaceInfo> info(new Protobuf::SpaceInfo);
  info->set_totalsize(total_megabytes);
  info->set_albumusedsize(used);
  return info;
}

class SmallModelsTest : public ModelsTest {
 protected:
  // The id 42 set here is the one that shows up in the logged request "GetSpaceInfoUI(42)". The
  // account is set again after every InitModules, before anything is asked for.
  void KnowTheUser() { profile()->SetAccount(L"mail", L"alice@x.cn", 42); }
};

// A report without failures reaches no observer. One with failures is told with the asked count,
// the imported count and each refused file as path:code.
TEST_F(SmallModelsTest, ImportReportsWithRefusedFiles) {
  ModelEvents events(manager());
  // Keeps the three counts consistent: with 2 failures the report says 5 asked, 3 imported, 2
  // failed, and lists the files 0.txt and 1.txt.
  auto report = [](int failures) {
    scoped_refptr<Brindle::ImportReport> report(new Brindle::ImportReport);
    report->m_requestCount = 5;
    report->m_importedCount = 5 - failures;
    report->m_failedCount = failures;
    for (int i = 0; i < failures; ++i)
      report->m_failures.push_back({L"/图片/" + std::to_wstring(i) + L".txt", 1});
    return report;
  };
  Raise(&DataEventObserver::OnImportCompleted, report(0));
  EXPECT_TRUE(events.Take().empty());
  Raise(&DataEventObserver::OnImportCompleted, report(2));
  EXPECT_EQ(Lines{"OnImportReport(5, 3, /图片/0.txt:1;/图片/1.txt:1)"}, events.Take());
}

TEST_F(SmallModelsTest, TheProfile) {
  ModelEvents events(manager());
  // Each output pointer may be null, so a caller can ask merely whether the profile is there.
  EXPECT_FALSE(profile()->GetProfile(nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(profile()->GetUserId(nullptr));

  // DownloadProfile makes the user id available from these session values at once, while the
  // profile itself has to wait for the answer. Observers hear nothing until then, and afterwards
  // get the account first and the profile second.
  fake()->current_user_id = 42;
  fake()->current_login_id = L"alice@x.cn";
  fake()->current_account_type = L"mail";
  profile()->DownloadProfile();
  int64 user = 0;
  EXPECT_TRUE(profile()->GetUserId(&user)) << "known before the profile arrives";
  EXPECT_EQ(42, user);
  EXPECT_FALSE(profile()->GetProfile(nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(events.Take().empty());

  // Neither a nick name nor a mobile number is set: the display name falls back to the login id
  // and the mobile stays empty, which is the gap between the two commas in the expected line. The
  // gender "M" arrives as true.
  scoped_refptr<Protobuf::User> answer(new Protobuf::User);
  answer->set_email("a@x.cn");
  answer->set_gender("M");
  fake()->download_profile.AnswerLast(true, answer);
  EXPECT_EQ((Lines{"OnAccount(mail, alice@x.cn, 42)", "OnProfile(alice@x.cn, a@x.cn, , true)"}),
            events.Take());
  std::wstring name;
  std::wstring email;
  bool male = false;
  EXPECT_TRUE(profile()->GetProfile(&name, &email, nullptr, &male));
  EXPECT_EQ(L"alice@x.cn", name) << "no nick name: the login id";
  EXPECT_EQ(L"a@x.cn", email);
  EXPECT_TRUE(male);
}

TEST_F(SmallModelsTest, ContactsAreAskedForOnceAndFoundByUserId) {
  ModelEvents events(manager());
  // The first lookup sends the request; the later ones find it still unanswered and send nothing.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(nullptr, contacts()->FindNewContact(77));
  EXPECT_EQ(1u, fake()->get_all_new_contacts.size());

  scoped_refptr<Protobuf::ContactList> list(new Protobuf::ContactList);
  // Id 77 comes twice. The observer is told the number of rows, 3, while a lookup by id returns
  // the earlier row, "bob".
  const std::vector<std::pair<int64, const char*> > rows = {
      {77, "bob"}, {78, "carol"}, {77, "bob2"}};
  for (const auto& [id, login] : rows) {
    Protobuf::Contact* contact = list->add_contacts();
    contact->set_contractid(id);
    contact->set_loginid(login);
  }
  fake()->get_all_new_contacts.AnswerLast(list);
  EXPECT_EQ(Lines{"OnNewContacts(3)"}, events.Take());
  ASSERT_NE(nullptr, contacts()->FindNewContact(77));
  EXPECT_EQ(L"bob", contacts()->FindNewContact(77)->GetDisplayName()) << "the first one";
  EXPECT_EQ(L"carol", contacts()->FindNewContact(78)->loginId);
  // An id missing from a list that has arrived is simply unknown: the request count below stays at
  // 1, so a miss does not fetch the list again.
  EXPECT_EQ(nullptr, contacts()->FindNewContact(79));
  EXPECT_EQ(1u, fake()->get_all_new_contacts.size());
}

// Checks which records survive the filtering of the log, and that the log read back and the one
// told to observers agree, in the order of arrival.
TEST_F(SmallModelsTest, TheActivityLogTellsEachThingOnce) {
  struct Case {
    const char* name;
    std::function<scoped_refptr<PushNotificationList>()> list;
    Lines kept;
  };
  const Case cases[] = {
      {"nine events",
       []() {
         // Traced through: the first log-in is dropped, the second is kept and the third is
         // dropped as a repeat. The revoke of album 1 goes because "share 1" already stands for
         // that album, and the second notice of contact 7 goes as a duplicate. That leaves five of
         // nine.
         return NotificationList({Login(), Share(Id(1)), Login(), Share(Id(1), true), Share(Id(2)),
                                  AddedAsContact(7, "bob"), AddedAsContact(7, "bob"), Novice(),
                                  Login()});
       },
       {"share 1", "login", "share 2", "contact 7", "novice"}},
      {"albums without an id",
       []() {
         // Both a null id and a default-constructed one count as no album, for shares and revokes
         // alike.
         return NotificationList({Share(UniqueID::Null()), Share(UniqueID(), true), Share(Id(3))});
       },
       {"share 3"}},
      {"a revoke first",
       []() {
         // A share and a revoke of one album count as the same thing, so whichever comes first
         // wins.
         return NotificationList({Share(Id(4), true), Share(Id(4))});
       },
       {"revoke 4"}},
      {"a contact without a user", []() { return NotificationList({AddedAsContact(0, "x")}); }, {}},
      {"one log-in", []() { return NotificationList({Login()}); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelEvents events(manager());
    scoped_refptr<PushNotificationList> out;
    // The refresh flag is needed because all cases share one model: from the second case on a log
    // is already held, and a plain read would send no request to answer.
    daily()->GetUpdates(&out, true);
    fake()->get_daily_updates.AnswerLast(c.list());
    ASSERT_TRUE(daily()->GetUpdates(&out, false));
    EXPECT_EQ(c.kept, NotificationTexts(out));
    // Builds the text the listener logs. When nothing is kept it becomes "OnUpdates()": an empty
    // log is still told.
    std::string told;
    for (const std::string& text : c.kept) told += (told.empty() ? "" : "; ") + text;
    EXPECT_EQ(Lines{"OnUpdates(" + told + ")"}, events.Take());
  }
}

TEST_F(SmallModelsTest, TheActivityLogIsAskedForOnceAndOnRefresh) {
  ModelEvents events(manager());
  scoped_refptr<PushNotificationList> out;
  EXPECT_FALSE(daily()->GetUpdates(&out, false));
  EXPECT_FALSE(daily()->GetUpdates(&out, false));
  // Two reads before the answer lead to a single request.
  EXPECT_EQ(Lines{"GetDailyUpdates(100, 0, 0)"}, fake()->log());
  fake()->get_daily_updates.AnswerLast(NotificationList({Novice()}));
  EXPECT_TRUE(daily()->GetUpdates(&out, false));
  scoped_refptr<PushNotificationList> first = out;

  // A refresh answers at once with the old log and asks for a new one.
  EXPECT_TRUE(daily()->GetUpdates(&out, true));
  // Compares the pointers, since the refresh must hand out the very list already held until the
  // new answer comes.
  EXPECT_EQ(first.get(), out.get());
  EXPECT_EQ(2u, fake()->get_daily_updates.size());

  // A null answer keeps nobody informed and leaves no log.
  events.Clear();
  fake()->get_daily_updates.AnswerLast(scoped_refptr<PushNotificationList>());
  EXPECT_TRUE(events.Take().empty());
  // The null answer counts as an answer, so the call returns true with a null list. A caller has
  // to test the pointer as well as the result.
  EXPECT_TRUE(daily()->GetUpdates(&out, false));
  EXPECT_EQ(nullptr, out.get());

  // The contact list's arrival tells the log's readers to refresh.
  scoped_refptr<WorkflowController> controller(new WorkflowController(root()->controller_parts()));
  Raise(&DataEventObserver::OnContactList,
        scoped_refptr<Protobuf::ContactList>(new Protobuf::ContactList));
  EXPECT_EQ(Lines{"OnRefresh()"}, events.Take());
  // The list in the event has no contacts, but it is not null, and the notification model holds on
  // to it.
  EXPECT_NE(nullptr, notification()->GetContactList().get());
}

// The log is told again when an album it lists as shared is added, changed or deleted. In each
// such case its observers hear of it before the album's own event is logged.
TEST_F(SmallModelsTest, TheActivityLogIsToldAgainWhenItsSharedAlbumsChange) {
  ModelEvents events(manager());
  LoadAlbums({Collection(1, "a")});
  EXPECT_EQ(Lines{"OnAlbumsLoaded()"}, events.Take()) << "no log yet: not told";

  // Only the request matters here, so no output is passed.
  daily()->GetUpdates(nullptr, false);
  fake()->get_daily_updates.AnswerLast(NotificationList({Share(Id(1)), Share(Id(2), true)}));
  events.Clear();
  struct Case {
    const char* name;
    std::function<void()> change;
    Lines told;
  };
  // The cases run in order on the same models, so the deletion of album 1 has to stay last. Album
  // 2 is in the log only as a revoke, which does not count as shared, and album 3 is not in it at
  // all; neither makes the log be told again.
  const Case cases[] = {
      {"a shared album added",
       [this]() { Raise(&DataEventObserver::OnAlbumAdded, Collection(1, "a")); },
       {"OnUpdates(share 1; revoke 2)", "OnAlbumAdded(1)"}},
      {"a shared album changed",
       [this]() { Raise(&DataEventObserver::OnAlbumChanged, Id(1), Collection(1, "b")); },
       {"OnUpdates(share 1; revoke 2)", "OnAlbumChanged(1)"}},
      {"a revoked album added",
       [this]() { Raise(&DataEventObserver::OnAlbumAdded, Collection(2, "c")); },
       {"OnAlbumAdded(2)"}},
      {"another album imported",
       [this]() { Raise(&DataEventObserver::OnAlbumImported, Collection(3, "d")); },
       {"OnAlbumImported(3)"}},
      {"a shared album deleted",
       [this]() { Raise(&DataEventObserver::OnAlbumDeleted, Id(1)); },
       {"OnUpdates(share 1; revoke 2)", "OnAlbumDeleted(1)"}},
  };
  CheckLog checks;  // the album added twice
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_EQ(c.told, events.Take());
  }
}

TEST_F(SmallModelsTest, FirstUseTasks) {
  ModelEvents events(manager());
  std::vector<std::wstring> out;
  EXPECT_FALSE(tasks()->GetTasks(&out, false));
  EXPECT_FALSE(tasks()->GetTasks(&out, false));
  EXPECT_EQ(1u, fake()->get_user_tasks.size());
  scoped_refptr<Brindle::UserTaskNames> names(new Brindle::UserTaskNames);
  names->names = {L"upload", L"avatar"};
  fake()->get_user_tasks.AnswerLast(names);
  EXPECT_EQ(Lines{"OnTasks(2)"}, events.Take());
  EXPECT_TRUE(tasks()->GetTasks(&out, false));
  EXPECT_EQ((std::vector<std::wstring>{L"upload", L"avatar"}), out);
  // A refresh returns the tasks already held and sends a second request alongside.
  EXPECT_TRUE(tasks()->GetTasks(&out, true));
  EXPECT_EQ(2u, fake()->get_user_tasks.size());
}

TEST_F(SmallModelsTest, StorageFiguresAndTheirTexts) {
  KnowTheUser();
  int32 percent = -1;
  EXPECT_FALSE(space()->GetUsedPercent(&percent));
  EXPECT_FALSE(space()->GetUsedPercent(&percent));
  EXPECT_FALSE(space()->GetSpaceText(nullptr, nullptr));
  // Three reads, of the percentage and of the texts, share one request. It carries the user id,
  // which is why the account is set first.
  EXPECT_EQ(Lines{"GetSpaceInfoUI(42)"}, fake()->log());
  // A failed read leaves the output as it was.
  EXPECT_EQ(-1, percent);

  struct Case {
    int32 total_megabytes;
    int64 used;
    int32 percent;
    const wchar_t* total_text;
    const wchar_t* used_text;
  };
  // For the first row, 1.5GB of 2048MB gives 75 percent. In the second, one byte less than a
  // megabyte out of 1GB is about 0.1 percent, which is cut to 0 and shown as 0.00GB. The
  // percentage is not capped at 100.
  const Case cases[] = {
      {2048, kGigabyte + kGigabyte / 2, 75, L"2.00GB", L"1.50GB"},
      {1024, (1 << 20) - 1, 0, L"1.00GB", L"0.00GB"},
      {0, 5, -1, L"0.00GB", L"0.00GB"},                  // no total: the percentage is left alone
      {1024, 2 * kGigabyte, 200, L"1.00GB", L"2.00GB"},  // over the quota
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total_megabytes);
    ModelEvents events(manager());
    // Forces a request for each case, even though the model already holds the figures of the case
    // before.
    space()->GetSpaceInfo(nullptr, nullptr, true);
    fake()->get_space_info.AnswerLast(true, SpaceAnswer(c.total_megabytes, c.used));
    int64 total = 0;
    int64 used = 0;
    EXPECT_TRUE(space()->GetSpaceInfo(&total, &used, false));
    // Widened before the shift: 2048 << 20 is 2^31 and would overflow an int32.
    EXPECT_EQ(int64{c.total_megabytes} << 20, total);
    EXPECT_EQ(c.used, used);
    EXPECT_EQ(
        Lines{"OnSpaceInfoChanged(" + std::to_string(total) + ", " + std::to_string(used) + ")"},
        events.Take());
    // Reset so that the row without a total can show that nothing was written. The call still
    // returns true there, so its result alone does not prove that the percentage was set.
    percent = -1;
    EXPECT_TRUE(space()->GetUsedPercent(&percent));
    EXPECT_EQ(c.percent, percent);
    std::wstring total_text;
    std::wstring used_text;
    EXPECT_TRUE(space()->GetSpaceText(&total_text, &used_text));
    EXPECT_EQ(c.total_text, total_text);
    EXPECT_EQ(c.used_text, used_text);
  }
  // The 1 is the request shared by the reads at the top; the 4 are the forced refreshes, one per
  // case.
  EXPECT_EQ(1u + 4u, fake()->get_space_info.size()) << "one per refresh, none for reading";
}

// A space view as the home page and the account pages build it: it asks
// for fresh figures when built and whenever the figures change.
class SpaceView : public SpaceInfoObserver {
 public:
  // Registers before asking, so that the view is already listening when the answer comes. The
  // percentage has its initial -1 by then, because member initialisers run before the constructor
  // body.
  explicit SpaceView(SpaceInfoModel* space) : space_(space) {
    space_->AddObserver(this);
    Update();
  }
  ~SpaceView() override { space_->RemoveObserver(this); }
  void OnSpaceInfoChanged(int64, int64) override { Update(); }
  // Runs both at construction and from inside the telling of an answer. In the second case the
  // model must not turn the refresh into a new request, or each answer would cause the next
  // request without end. The percentage stays at -1 until figures are held.
  void Update() {
    space_->GetSpaceInfo(nullptr, nullptr, true);
    space_->GetUsedPercent(&percent);
  }
  int32 percent = -1;

 private:
  SpaceInfoModel* space_;
};

TEST_F(SmallModelsTest, SpaceViewsAskOncePerBuildNotOncePerAnswer) {
  KnowTheUser();
  // A quarter of a gigabyte out of 1024MB is the 25 percent expected of both views.
  auto answer = [this]() {
    return fake()->get_space_info.AnswerLast(true, SpaceAnswer(1024, kGigabyte / 4));
  };
  {
    SpaceView home(space());
    EXPECT_EQ(1u, fake()->get_space_info.size());
    ASSERT_TRUE(answer());
    EXPECT_EQ(25, home.percent);
    EXPECT_EQ(1u, fake()->get_space_info.size()) << "the answer asks nothing more";

    // The first view is still alive, so the next answer makes two views call Update, and the count
    // must stay at 2 all the same.
    SpaceView account(space());
    EXPECT_EQ(2u, fake()->get_space_info.size()) << "a new view asks once";
    ASSERT_TRUE(answer());
    EXPECT_EQ(25, account.percent);
    EXPECT_EQ(2u, fake()->get_space_info.size());
    EXPECT_EQ(0u, fake()->get_space_info.waiting_count());

    // A refresh outside the telling of an answer asks, also while one is
    // on its way.
    space()->GetSpaceInfo(nullptr, nullptr, true);
    // Two refreshes in a row send two requests, taking the count from 2 to 4; they are not merged
    // while one is unanswered.
    space()->GetSpaceInfo(nullptr, nullptr, true);
    EXPECT_EQ(4u, fake()->get_space_info.size());
    ASSERT_TRUE(answer());
    EXPECT_EQ(4u, fake()->get_space_info.size());
  }
}

class PushModelTest : public SmallModelsTest {
 protected:
  // Can be called repeatedly after one Start, because the same polling request delivers batch
  // after batch. A failing ASSERT here leaves only this helper, not the test that called it.
  void Deliver(std::initializer_list<scoped_refptr<PushNotification> > notifications) {
    ASSERT_TRUE(fake()->start_push_messages.AnswerLast(NotificationList(notifications)));
  }
};

TEST_F(PushModelTest, PollingStartsOnceAndBatchesWaitForIt) {
  ModelEvents events(manager());
  // A batch that comes before Start is ignored, not stored: starting later does not bring it up.
  push()->OnPushMessages(NotificationList({AddedAsContact(7, "bob")}));
  EXPECT_TRUE(events.Take().empty()) << "not started";
  push()->Start();
  push()->Start();
  EXPECT_EQ(Lines{"StartPushMessages(false)"}, fake()->log());

  // Of these six records only the contact with both a user and a login id is told. The novice,
  // log-in and revoke records, the contact with user 0 and the share without an album are dropped
  // rather than kept waiting, so OnNotificationsPending is not heard.
  Deliver({Novice(), Login(), Share(Id(1), true), AddedAsContact(7, "bob"),
           AddedAsContact(0, "nobody"), Share(UniqueID::Null())});
  EXPECT_EQ(Lines{"OnNotificationReady(contact 7)"}, events.Take()) << "only ready ones, no wait";
}

TEST_F(PushModelTest, AShareWaitsForItsAlbum) {
  ModelEvents events(manager());
  push()->Start();
  // Puts the album request out, so that there is one to answer further down. Until then no album
  // is known and every share has to wait.
  EXPECT_FALSE(albums()->GetAllAlbumIds(nullptr));
  // All four records wait: the three albums are unknown, and contact 8 has an empty login id.
  Deliver({Share(Id(1)), AddedAsContact(8, ""), Share(Id(2)), Share(Id(3))});
  EXPECT_EQ(Lines{"OnNotificationsPending()"}, events.Take()) << "told once per batch";

  // The list holds album 2 alone, so only "share 2" becomes ready; the shares of 1 and 3 go on
  // waiting.
  fake()->get_all_albums.AnswerLast(CollectionList({Collection(2, "b")}));
  // The push module observes the albums before the pages do.
  EXPECT_EQ((Lines{"OnNotificationReady(share 2)", "OnAlbumsLoaded()"}), events.Take());
  Raise(&DataEventObserver::OnAlbumAdded, Collection(1, "a"));
  EXPECT_EQ((Lines{"OnNotificationReady(share 1)", "OnAlbumAdded(1)"}), events.Take());
  // Album 3 is known from here on, yet its share is told only with the next change of that album.
  Raise(&DataEventObserver::OnAlbumImported, Collection(3, "c"));
  EXPECT_EQ(Lines{"OnAlbumImported(3)"}, events.Take()) << "imports do not look again";
  Raise(&DataEventObserver::OnAlbumChanged, Id(3), Collection(3, "c"));
  EXPECT_EQ((Lines{"OnNotificationReady(share 3)", "OnAlbumChanged(3)"}), events.Take());

  // A contact notice without the sender's login id waits for good, even
  // when the contacts arrive.
  contacts()->FindNewContact(8);
  fake()->get_all_new_contacts.AnswerLast(
      scoped_refptr<Protobuf::ContactList>(new Protobuf::ContactList));
  EXPECT_EQ(Lines{"OnNewContacts(0)"}, events.Take());

  // A batch of a known album is ready at once.
  Deliver({Share(Id(2))});
  EXPECT_EQ(Lines{"OnNotificationReady(share 2)"}, events.Take());
}

TEST_F(PushModelTest, LogOutStopsThePollingAndDropsWhatWaits) {
  push()->Start();
  Deliver({Share(Id(1))});
  // Only the push module goes down and up again. The log shows that Shutdown stops the polling and
  // that Init does not start it again by itself.
  push()->Shutdown();
  push()->Init();
  ModelEvents events(manager());
  EXPECT_EQ((Lines{"StartPushMessages(false)", "StopPushMessages()"}), fake()->log());
  // Album 1 is what the delivered share was waiting for. Its arrival would make the share ready if
  // the waiting list had survived Shutdown.
  LoadAlbums({Collection(1, "a")});
  EXPECT_EQ(Lines{"OnAlbumsLoaded()"}, events.Take()) << "nothing waits any more";
  push()->Start();
  // Shutdown also forgets that polling was started; otherwise this Start would be ignored like a
  // repeated one.
  EXPECT_EQ(2u, fake()->start_push_messages.size());
}

TEST_F(SmallModelsTest, AfterLogOutAndLogInEverythingIsAskedForAfresh) {
  KnowTheUser();
  // Touches each model that fetches on demand. RunPending has to come last, because photo requests
  // are collected and sent only when pending work runs.
  auto ask_everything = [this]() {
    albums()->GetAllAlbumIds(nullptr);
    albums()->GetAlbumPhotoIds(Id(1), nullptr);
    photos()->GetPhoto(Id(7), nullptr);
    contacts()->FindNewContact(77);
    daily()->GetUpdates(nullptr, false);
    tasks()->GetTasks(nullptr, false);
    space()->GetUsedPercent(nullptr);
    RunPending();
  };
  // GetPhotos stands last although the photo is asked for third, since it goes out only in
  // RunPending.
  const Lines asked = {
      "GetAllAlbums()", "GetAlbumPhotoList(1)", "GetAllNewContacts()", "GetDailyUpdates(100, 0, 0)",
      "GetUserTasks()", "GetSpaceInfoUI(42)",   "GetPhotos([7], 3)"};
  ask_everything();
  EXPECT_EQ(asked, fake()->log());

  // Everything answered, so nothing is asked again.
  fake()->get_all_albums.AnswerLast(CollectionList({Collection(1, "a")}));
  fake()->get_album_photo_list.AnswerLast(Id(1), IdList({7}));
  fake()->get_photos.AnswerLast(PhotoList({7}));
  fake()->get_all_new_contacts.AnswerLast(
      scoped_refptr<Protobuf::ContactList>(new Protobuf::ContactList));
  // An empty list still counts as an answer; the second round below expects no new request for it.
  fake()->get_daily_updates.AnswerLast(NotificationList({}));
  fake()->get_user_tasks.AnswerLast(
      scoped_refptr<Brindle::UserTaskNames>(new Brindle::UserTaskNames));
  fake()->get_space_info.AnswerLast(true, SpaceAnswer(1024, 1));
  fake()->ClearLog();
  ask_everything();
  EXPECT_TRUE(fake()->log().empty());

  manager()->ShutdownModules();
  // The models remain usable after the shutdown but hold nothing, so lookups return null.
  EXPECT_EQ(nullptr, albums()->FindAlbum(Id(1)));
  EXPECT_EQ(nullptr, photos()->FindPhoto(Id(7)));
  manager()->InitModules();
  KnowTheUser();
  // Leaves only the calls of the coming round in the log, so that it can be compared with the full
  // list.
  fake()->ClearLog();
  ask_everything();
  EXPECT_EQ(asked, fake()->log());

  // And once more: a second log-out while the answers are still out.
  manager()->ShutdownModules();
  // Nothing was answered in the round before, so this checks that a shutdown also forgets which
  // requests are under way. A leftover mark would suppress the matching request and shorten the
  // log.
  manager()->InitModules();
  KnowTheUser();
  fake()->ClearLog();
  ask_everything();
  EXPECT_EQ(asked, fake()->log());
}

}  // namespace
}  // namespace gui_test
