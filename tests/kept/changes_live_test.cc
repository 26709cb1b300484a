// Changes the user makes, kept as the user left them: the GUI models on
// thread 0 over the program's own data layer against the loopback fake
// service, whose answers the test gives one by one. Two changes of one item
// (photo, album, contact) meet every mix of answers; the screen (the GUI
// model), the cache and the service end holding the same value, the one the
// service took last. A change waiting, or not answered, when the program
// ends goes at the next start of its user; another device's edits stay; a
// change of an item deleted meanwhile tells nothing.

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/utf_string_conversions.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/photos.h"
#include "brindle/gui/contact/contact_list_data.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "core/cache/cache_manager.h"
#include "core/context/data_manager_context.h"
#include "core/image/photo_orientation_convert.h"
#include "core/library/photo_provider.h"
#include "core/runtime/event_notification.h"
#include "core/sql/connection.h"
#include "core/sql/statement.h"
#include "tests/common/hub_recorder.h"
#include "tests/fake_service/message_handlers.h"
#include "tests/gui_common/live_data_layer_test.h"
#include "tests/kept/other_device.h"
#include "tests/kept/switchboard.h"

namespace kept_test {
namespace {

const int64 kAlice = 42;
const int64 kBob = 43;

using gui_test::LiveDataLayerTest;

// What one side holds of an item, as text ("o8 c日落", "n旅行 f12",
// "m甲"): the screen, the cache and the service are compared through it.
typedef std::string Held;

std::string CoverText(const UniqueID& cover) {
  if (!cover.IsValid() || cover.IsNull()) return "-";
  return std::to_string(cover.low);
}

Held PhotoHeld(int32 orientation, bool has_comment, const std::string& comment) {
  return "o" + std::to_string(orientation) + " c" + (has_comment ? comment : "-");
}

// Public: the tables of changes below reach the models and the readers.
class KeptChangesTest : public LiveDataLayerTest {
 public:
  static UniqueID Id(int64 n) { return LiveDataLayerTest::Id(n); }

  void SetUp() override {
    LiveDataLayerTest::SetUp();
    // The library's handlers work on the synchronisation's world: what a
    // change does there is what the next sync and the test read.
    library_service_.reset();
    library_service_ = std::make_unique<fake::LibraryService>(&service_, &world_);
    AddUser("alice@x.cn", "pass一二", kAlice, "爱丽丝");
    AddUser("bob@x.cn", "pass二", kBob, "鲍勃");
    std::vector<int64> photos;
    for (int64 n = kFirstPhoto; n < kFirstPhoto + kPhotos; ++n) photos.push_back(n);
    AddAlbum(kAlice, 1, "照片", photos);
    for (int64 n = kFirstAlbum; n < kFirstAlbum + kAlbums; ++n)
      AddAlbum(kAlice, n, "相册" + std::to_string(n), {n * 10 + 1, n * 10 + 2, n * 10 + 3});
    std::vector<Protobuf::Contact> contacts;
    for (int64 n = kFirstContact; n < kFirstContact + kContacts; ++n) {
      Protobuf::Contact contact;
      contact.set_ownerid(kAlice);
      contact.set_contractid(n);
      contact.set_memo("旧" + std::to_string(n));
      contact.set_loginid("u" + std::to_string(n) + "@x.cn");
      contacts.push_back(contact);
    }
    world_.SetContacts(kAlice, contacts);
    board_ = std::make_unique<Switchboard>(&service_);
    board_->Watch("PUT", "photo");
    board_->Watch("PUT", "album");
    board_->Watch("PUT", "users/default/contacts");
    service_.SetInterceptor([this](const fake::FakeRequest& request, const fake::Handler& next) {
      return board_->Intercept(request, next);
    });
    ASSERT_NO_FATAL_FAILURE(StartService());
    controller_ = new WorkflowController(root()->controller_parts());
  }
  void TearDown() override {
    contacts_.reset();
    StopObserving();
    // The controller goes before the root whose parts it works through.
    controller_ = nullptr;
    LiveDataLayerTest::TearDown();
    service_.SetInterceptor(fake::Interceptor());
  }

  GuiDataManager* manager() { return root()->modules(); }
  DataLayer* layer() { return root()->data_layer(); }
  AlbumsModel* albums() { return manager()->GetAlbumsModel(); }
  PhotosModel* photos() { return manager()->GetPhotosModel(); }

  // Starts the modules, logs alice in, brings her albums and contacts in
  // and holds every record the changes touch in the GUI models.
  void Start() {
    manager()->InitModules();
    ASSERT_TRUE(manager()->GetDataProxy()->data_layer_started());
    root()->data_layer()->AddObserver(static_cast<Brindle::DataEventObserver*>(&hub_));
    root()->data_layer()->AddObserver(static_cast<Brindle::OperationResultObserver*>(&hub_));
    observing_ = true;
    ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二"));
    const int syncs = hub_.completed + hub_.errors;
    manager()->GetDataProxy()->StartSync();
    ASSERT_TRUE(RunUntil([&] { return hub_.completed + hub_.errors > syncs; }));
    ASSERT_EQ(0, hub_.errors);
    ASSERT_TRUE(RunUntil([&] { return albums()->GetAllAlbumIds(nullptr); }));
    ASSERT_TRUE(RunUntil([&] {
      bool all = true;
      for (int64 n = kFirstPhoto; n < kFirstPhoto + kPhotos; ++n)
        all = photos()->GetPhoto(Id(n), nullptr) && all;
      return all;
    }));
    contacts_ = std::make_unique<ContactListData>(PageDataDoor(manager()));
    ASSERT_TRUE(RunUntil([&] { return contacts_->RequestContacts(); }));
  }
  void StopObserving() {
    if (!observing_) return;
    root()->data_layer()->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&hub_));
    root()->data_layer()->RemoveObserver(static_cast<Brindle::OperationResultObserver*>(&hub_));
    observing_ = false;
  }
  void Stop() {
    contacts_.reset();
    StopObserving();
    manager()->ShutdownModules();
  }

  // Changes the data layer holds that the service has not answered yet.
  size_t PendingChanges() {
    std::atomic<size_t> count{0};
    EXPECT_TRUE(BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [&count] {
      Brindle::PhotoProvider* provider = Brindle::PhotoProvider::GetInstance();
      count = provider->photo_edits()->pending_count() + provider->album_edits()->pending_count() +
              provider->contact_edits()->pending_count();
    }));
    Flush(BrindleThread::WORKER);
    return count;
  }
  // Lets what the Worker and DB threads hold, and what they post here, run.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      Flush(BrindleThread::WORKER);
      Flush(BrindleThread::DB);
      RunPending();
    }
  }

  // --- What each side holds ---
  Held PhotoOnScreen(int64 n) {
    const PhotoRecord* record = photos()->FindPhoto(Id(n));
    if (!record || !record->photo) return "(none)";
    // The record's message turns with it: what reads or sends it sees the
    // same turn.
    EXPECT_EQ(record->orientation, record->photo->orientation()) << "photo " << n;
    return PhotoHeld(record->orientation, record->photo->has_comment(), record->photo->comment());
  }
  Held PhotoInCache(int64 n) {
    scoped_refptr<Protobuf::PhotoList> found;
    bool done = false;
    scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
    ids->add_id(Id(n).ToBytes());
    cache::CacheManager::GetInstance()->GetPhotos(
        ids, [&](const scoped_refptr<Protobuf::PhotoList>& list,
                 const scoped_refptr<Protobuf::IdList>&) {
          found = list;
          done = true;
        });
    EXPECT_TRUE(RunUntil([&] { return done; }));
    if (!found || found->photos_size() == 0) return "(none)";
    const Protobuf::Photo& photo = found->photos(0);
    return PhotoHeld(photo.orientation(), photo.has_comment(), photo.comment());
  }
  Held PhotoAtService(int64 n) {
    fake::FakeUserWorld world = world_.Snapshot(kAlice);
    auto found = world.photos.find(Id(n).ToBytes());
    if (found == world.photos.end()) return "(none)";
    return PhotoHeld(found->second.orientation(), found->second.has_comment(),
                     found->second.comment());
  }

  Held AlbumOnScreen(int64 n) {
    const AlbumRecord* record = albums()->FindAlbum(Id(n));
    if (!record) return "(none)";
    return "n" + WideToUTF8(record->name) + " f" + CoverText(record->coverId);
  }
  Held AlbumInCache(int64 n) {
    scoped_refptr<Protobuf::Collection> found;
    bool done = false;
    cache::CacheManager::GetInstance()->GetCollection(
        Id(n), [&](const scoped_refptr<Protobuf::Collection>& album) {
          found = album;
          done = true;
        });
    EXPECT_TRUE(RunUntil([&] { return done; }));
    if (!found) return "(none)";
    return "n" + found->name() + " f" + CoverText(UniqueID::FromBytes(found->face_photoid()));
  }
  Held AlbumAtService(int64 n) {
    fake::FakeUserWorld world = world_.Snapshot(kAlice);
    fake::FakeCollection* album = world.FindAlbum(Id(n).ToBytes());
    if (!album) return "(none)";
    return "n" + album->collection.name() + " f" +
           CoverText(UniqueID::FromBytes(album->collection.face_photoid()));
  }

  Held ContactOnScreen(int64 n) {
    scoped_refptr<Protobuf::Contact> listed = contacts_->FindContact(n);
    return listed ? "m" + listed->memo() : "(none)";
  }
  Held ContactInCache(int64 n) {
    scoped_refptr<Protobuf::ContactList> found;
    bool done = false;
    cache::CacheManager::GetInstance()->GetAllNewContacts(
        [&](const scoped_refptr<Protobuf::ContactList>& list) {
          found = list;
          done = true;
        });
    EXPECT_TRUE(RunUntil([&] { return done; }));
    for (int i = 0; found && i < found->contacts_size(); ++i) {
      if (found->contacts(i).contractid() == n) return "m" + found->contacts(i).memo();
    }
    return "(none)";
  }
  Held ContactAtService(int64 n) {
    for (const Protobuf::Contact& contact : world_.Snapshot(kAlice).contacts) {
      if (contact.contractid() == n) return "m" + contact.memo();
    }
    return "(none)";
  }

  // Another device deletes photo |n| (of album 1, its only album) at the
  // service, and a synchronisation here brings that.
  void DeletePhotoElsewhere(int64 n) {
    world_.With(kAlice, [n](fake::FakeUserWorld* world) {
      fake::FakeCollection* album = world->FindAlbum(Id(1).ToBytes());
      ASSERT_TRUE(album);
      std::vector<std::string>& ids = album->photo_ids;
      ids.erase(std::remove(ids.begin(), ids.end(), Id(n).ToBytes()), ids.end());
      album->collection.set_last_modify(album->collection.last_modify() + 1);
      world->photos.erase(Id(n).ToBytes());
    });
    const int syncs = hub_.completed + hub_.errors;
    manager()->GetDataProxy()->StartSync();
    ASSERT_TRUE(RunUntil([&] { return hub_.completed + hub_.errors > syncs; }));
    // What the synchronisation queued is stored now, not with the next batch.
    ASSERT_TRUE(cache::CacheManager::GetInstance()->Flush());
  }

  // The changes kept in photo.db on the disk, read through a connection of
  // the test's own (-1: it cannot be read). Any thread.
  static int KeptOnDisk() {
    sql::Connection db;
    // Waits out the cache's commits, without a pause.
    db.set_busy_handler([](int attempt) {
      std::this_thread::yield();
      return attempt < 1000000;
    });
    if (!db.Open(DataManagerContext::GetCurUserFolder().Append("photo.db").value())) return -1;
    sql::Statement s(db.GetUniqueStatement("SELECT COUNT(*) FROM KeptChanges"));
    return s.Step() ? s.ColumnInt(0) : -1;
  }

  // Photos, albums and contacts of the world, each changed by one case.
  static constexpr int64 kFirstPhoto = 101;
  static constexpr int64 kPhotos = 24;
  static constexpr int64 kFirstAlbum = 2;
  static constexpr int64 kAlbums = 24;
  static constexpr int64 kFirstContact = 501;
  static constexpr int64 kContacts = 8;

  data_layer_test::HubRecorder hub_;
  bool observing_ = false;
  std::unique_ptr<Switchboard> board_;
  std::unique_ptr<ContactListData> contacts_;
  scoped_refptr<WorkflowController> controller_;
};

// One kind of item: how the user changes one, what each side holds of it,
// and how the failure of a change of it is told.
struct ItemKind {
  const char* name;
  std::function<Held(KeptChangesTest*, int64)> screen, cache, service;
  std::function<std::string(int64)> failure;
};

// One field of a held value and what it is set to.
typedef std::pair<std::string, std::string> Setting;

// A change the user makes: what it does on screen, and the field it sets
// (the value computed from what the screen shows when it is made: a turn
// sets the orientation a quarter turn on from the one shown).
struct Change {
  std::string name;
  std::function<void(KeptChangesTest*, int64)> make;
  std::function<Setting(const Held& shown, int64)> setting;
};

// The field |key| ("o", "c", "n", "f", "m") of a held value set to |value|.
Held WithField(const Held& held, const std::string& key, const std::string& value) {
  std::string out;
  size_t start = 0;
  while (start <= held.size()) {
    size_t end = held.find(' ', start);
    if (end == std::string::npos) end = held.size();
    std::string field = held.substr(start, end - start);
    if (field.compare(0, key.size(), key) == 0) field = key + value;
    out += (out.empty() ? "" : " ") + field;
    start = end + 1;
  }
  return out;
}
std::string Field(const Held& held, const std::string& key) {
  size_t at = held.find(key);
  while (at != std::string::npos && at != 0 && held[at - 1] != ' ') at = held.find(key, at + 1);
  if (at == std::string::npos) return std::string();
  size_t end = held.find(' ', at);
  return held.substr(at + key.size(),
                     end == std::string::npos ? std::string::npos : end - at - key.size());
}

TEST_F(KeptChangesTest, TwoChangesOfOneItemEndAsTheServiceTookThem) {
  ASSERT_NO_FATAL_FAILURE(Start());

  const ItemKind photo_kind{"photo",
                            [](KeptChangesTest* t, int64 n) { return t->PhotoOnScreen(n); },
                            [](KeptChangesTest* t, int64 n) { return t->PhotoInCache(n); },
                            [](KeptChangesTest* t, int64 n) { return t->PhotoAtService(n); },
                            [](int64 n) { return "change photo error " + Id(n).ToHexString(); }};
  const ItemKind album_kind{"album",
                            [](KeptChangesTest* t, int64 n) { return t->AlbumOnScreen(n); },
                            [](KeptChangesTest* t, int64 n) { return t->AlbumInCache(n); },
                            [](KeptChangesTest* t, int64 n) { return t->AlbumAtService(n); },
                            [](int64 n) { return "change error " + Id(n).ToHexString(); }};
  const ItemKind contact_kind{"contact",
                              [](KeptChangesTest* t, int64 n) { return t->ContactOnScreen(n); },
                              [](KeptChangesTest* t, int64 n) { return t->ContactInCache(n); },
                              [](KeptChangesTest* t, int64 n) { return t->ContactAtService(n); },
                              [](int64 n) { return "modify contact error " + std::to_string(n); }};

  auto turn = [](const char* name) {
    return Change{
        name,
        [](KeptChangesTest* t, int64 n) { ASSERT_TRUE(t->photos()->RotatePhoto(Id(n), 270)); },
        [](const Held& shown, int64) {
          return Setting("o", std::to_string(RotateOrientation(std::stoi(Field(shown, "o")), 270)));
        }};
  };
  auto note = [](std::string text) {
    return Change{"note " + text,
                  [text](KeptChangesTest* t, int64 n) {
                    t->photos()->SetPhotoComment(Id(n), UTF8ToWide(text));
                  },
                  [text](const Held&, int64) { return Setting("c", text); }};
  };
  auto rename = [](std::string name) {
    return Change{
        "rename " + name,
        [name](KeptChangesTest* t, int64 n) { t->albums()->RenameAlbum(Id(n), UTF8ToWide(name)); },
        [name](const Held&, int64) { return Setting("n", name); }};
  };
  // The album's photo |which| (1 to 3) as its cover.
  auto cover = [](int which) {
    return Change{
        "cover " + std::to_string(which),
        [which](KeptChangesTest* t, int64 n) {
          t->albums()->ChangeAlbumCover(Id(n), Id(n * 10 + which));
        },
        [which](const Held&, int64 n) { return Setting("f", std::to_string(n * 10 + which)); }};
  };
  auto nickname = [](std::string memo) {
    return Change{"nickname " + memo,
                  [memo](KeptChangesTest* t, int64 n) {
                    scoped_refptr<Protobuf::Contact> listed = t->contacts_->FindContact(n);
                    ASSERT_TRUE(listed);
                    listed->set_memo(memo);
                    t->contacts_->ModifyContact(listed);
                  },
                  [memo](const Held&, int64) { return Setting("m", memo); }};
  };

  struct Pair {
    const ItemKind* kind;
    Change first, second;
  };
  const std::vector<Pair> pairs = {
      {&photo_kind, turn("turn"), turn("turn again")},
      {&photo_kind, note("一"), note("二")},
      {&photo_kind, turn("turn"), note("日落")},
      {&photo_kind, note("日落"), turn("turn")},
      {&album_kind, cover(2), cover(3)},
      {&album_kind, rename("甲"), rename("乙")},
      {&album_kind, rename("甲"), cover(2)},
      {&album_kind, cover(3), rename("乙")},
      {&contact_kind, nickname("甲"), nickname("乙")},
  };
  const std::vector<std::pair<Answer, Answer> > answers = {
      {Answer::kTake, Answer::kTake},   {Answer::kRefuse, Answer::kRefuse},
      {Answer::kTake, Answer::kRefuse}, {Answer::kRefuse, Answer::kTake},
      {Answer::kPage, Answer::kTake},
  };

  int64 next_photo = kFirstPhoto, next_album = kFirstAlbum, next_contact = kFirstContact;
  for (const Pair& pair : pairs) {
    for (const auto& answer : answers) {
      const ItemKind& kind = *pair.kind;
      int64 n = kind.name == std::string("photo")   ? next_photo++
                : kind.name == std::string("album") ? next_album++
                                                    : next_contact++;
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(n) + ": " + pair.first.name + " " +
                   AnswerName(answer.first) + ", then " + pair.second.name + " " +
                   AnswerName(answer.second));
      const Held before = kind.service(this, n);
      ASSERT_EQ(before, kind.screen(this, n));
      ASSERT_EQ(before, kind.cache(this, n));
      const size_t arrived = board_->arrived();

      const Setting first = pair.first.setting(before, n);
      pair.first.make(this, n);
      ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 1; }));
      const Held first_shown = WithField(before, first.first, first.second);
      const Setting second = pair.second.setting(first_shown, n);
      pair.second.make(this, n);
      EXPECT_EQ(WithField(first_shown, second.first, second.second), kind.screen(this, n))
          << "both shown at once";

      // The second waits for the first's answer.
      ASSERT_TRUE(board_->Give(arrived, answer.first));
      ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 2; }));
      ASSERT_TRUE(board_->Give(arrived + 1, answer.second));

      Held expected = before;
      int failures = 0;
      // Each item keeps the last value the service took.
      if (answer.first == Answer::kTake)
        expected = WithField(expected, first.first, first.second);
      else
        ++failures;
      if (answer.second == Answer::kTake)
        expected = WithField(expected, second.first, second.second);
      else
        ++failures;
      const std::string failure = kind.failure(n);
      ASSERT_TRUE(
          RunUntil([&] { return PendingChanges() == 0 && hub_.Count(failure) == failures; }));
      Settle();
      EXPECT_EQ(expected, kind.service(this, n)) << "at the service";
      EXPECT_EQ(expected, kind.cache(this, n)) << "in the cache";
      EXPECT_EQ(expected, kind.screen(this, n)) << "on screen";
      EXPECT_EQ(failures, hub_.Count(failure));
    }
  }
}

// Changes of different items do not wait for one another, and their
// answers may come in any order: the later request is answered first.
TEST_F(KeptChangesTest, ChangesOfDifferentItemsAnsweredOutOfOrder) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const int64 a = kFirstPhoto, b = kFirstPhoto + 1;
  photos()->SetPhotoComment(Id(a), L"早");
  photos()->SetPhotoComment(Id(b), L"晚");
  ASSERT_TRUE(RunUntil([&] { return board_->arrived() == 2; }));
  // Which photo's request came first is the network's business.
  Protobuf::Photo later_body;
  ASSERT_TRUE(fake::ParseRequestMessage(service_, board_->request(1),
                                        service_.KeyOf(board_->request(1)), &later_body));
  const int64 refused = UniqueID::FromBytes(later_body.id()) == Id(a) ? a : b;
  const int64 taken = refused == a ? b : a;
  ASSERT_TRUE(board_->Give(1, Answer::kRefuse));
  ASSERT_TRUE(RunUntil([&] { return hub_.Count("change photo error") == 1; }));
  ASSERT_TRUE(board_->Give(0, Answer::kTake));
  ASSERT_TRUE(RunUntil([&] { return PendingChanges() == 0; }));
  Settle();
  const Held taken_held = PhotoHeld(1, true, taken == a ? "早" : "晚");
  EXPECT_EQ(taken_held, PhotoAtService(taken));
  EXPECT_EQ(taken_held, PhotoInCache(taken));
  EXPECT_EQ(taken_held, PhotoOnScreen(taken));
  const Held refused_held = PhotoHeld(1, false, "");
  EXPECT_EQ(refused_held, PhotoAtService(refused));
  EXPECT_EQ(refused_held, PhotoInCache(refused));
  EXPECT_EQ(refused_held, PhotoOnScreen(refused));
  EXPECT_EQ(1, hub_.Count("change photo error " + Id(refused).ToHexString()));
}

// News of an item told before the user's change reached the data layer
// (a read or a synchronisation answered just then) may arrive after the
// screen showed the change: it shows the old value for a moment, and the
// news that follows the change puts the change back for good.
TEST_F(KeptChangesTest, NewsToldBeforeAChangeWasQueuedDoesNotUndoItOnScreen) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Brindle::EventNotification* news = Brindle::EventNotification::GetInstance();
  auto album_news = [this, news](int64 n) {
    scoped_refptr<Protobuf::Collection> cached;
    cache::CacheManager::GetInstance()->GetCollection(
        Id(n), [&](const scoped_refptr<Protobuf::Collection>& album) { cached = album; });
    EXPECT_TRUE(RunUntil([&] { return cached != nullptr; }));
    return [news, n, cached] { news->NotifyAlbumChanged(Id(n), cached); };
  };
  auto photo_news = [this, news](int64 n) {
    scoped_refptr<Protobuf::PhotoList> cached;
    scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
    ids->add_id(Id(n).ToBytes());
    cache::CacheManager::GetInstance()->GetPhotos(
        ids, [&](const scoped_refptr<Protobuf::PhotoList>& list,
                 const scoped_refptr<Protobuf::IdList>&) { cached = list; });
    EXPECT_TRUE(RunUntil([&] { return cached != nullptr; }));
    scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo(cached->photos(0)));
    return [news, photo] { news->NotifyPhotoChanged(photo); };
  };
  struct Case {
    const char* name;
    int64 n;
    std::function<Held(int64)> screen, cache, service;
    // News of the item as it stands before the change, to tell later.
    std::function<std::function<void()>(int64)> news_before;
    std::function<void(int64)> make;
  };
  const auto album_screen = [this](int64 n) { return AlbumOnScreen(n); };
  const auto album_cache = [this](int64 n) { return AlbumInCache(n); };
  const auto album_service = [this](int64 n) { return AlbumAtService(n); };
  const auto photo_screen = [this](int64 n) { return PhotoOnScreen(n); };
  const auto photo_cache = [this](int64 n) { return PhotoInCache(n); };
  const auto photo_service = [this](int64 n) { return PhotoAtService(n); };
  const std::vector<Case> cases = {
      {"rename", kFirstAlbum, album_screen, album_cache, album_service, album_news,
       [this](int64 n) { albums()->RenameAlbum(Id(n), L"乙"); }},
      {"cover", kFirstAlbum + 1, album_screen, album_cache, album_service, album_news,
       [this](int64 n) { albums()->ChangeAlbumCover(Id(n), Id(n * 10 + 3)); }},
      {"turn", kFirstPhoto, photo_screen, photo_cache, photo_service, photo_news,
       [this](int64 n) { ASSERT_TRUE(photos()->RotatePhoto(Id(n), 270)); }},
      {"note", kFirstPhoto + 1, photo_screen, photo_cache, photo_service, photo_news,
       [this](int64 n) { photos()->SetPhotoComment(Id(n), L"日落"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Held before = c.service(c.n);
    ASSERT_EQ(before, c.screen(c.n));
    std::function<void()> told_before = c.news_before(c.n);
    const size_t arrived = board_->arrived();
    c.make(c.n);
    const Held changed = c.screen(c.n);
    ASSERT_NE(before, changed);
    // The news arrives now, in the same turn of thread 0: the change is on
    // its way to the data layer, not yet queued there.
    told_before();
    EXPECT_EQ(before, c.screen(c.n));

    ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 1; }));
    ASSERT_TRUE(board_->Give(arrived, Answer::kTake));
    ASSERT_TRUE(RunUntil([&] { return PendingChanges() == 0; }));
    Settle();
    EXPECT_EQ(changed, c.service(c.n)) << "at the service";
    EXPECT_EQ(changed, c.cache(c.n)) << "in the cache";
    EXPECT_EQ(changed, c.screen(c.n)) << "on screen";
  }
}

// A change waiting behind one still out when the program ends, or when the
// user signs out and another user signs in, is kept in its user's cache,
// and so is the one out, whose answer never came: both go at the next start
// of the same user (the one out again: it sets what it set), none under
// the other account, and none is shown as done before the service took it.
TEST_F(KeptChangesTest, ChangesWaitingAtTheEndGoAtTheNextStartOfTheirUser) {
  struct Case {
    const char* name;
    bool other_user_between;
  };
  const Case cases[] = {{"the program ends", false}, {"sign-out, then another user", true}};
  int64 n = kFirstPhoto, album = kFirstAlbum;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++n;
    ++album;
    ASSERT_NO_FATAL_FAILURE(Start());
    const size_t arrived = board_->arrived();
    const size_t hanging = service_.hanging_count();
    ASSERT_TRUE(photos()->RotatePhoto(Id(n), 270));
    photos()->SetPhotoComment(Id(n), L"排队的备注");
    albums()->RenameAlbum(Id(album), L"改名");
    // The turn and the rename are out, the note waits behind the turn.
    ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 2; }));
    ASSERT_TRUE(board_->Give(arrived, Answer::kNever));
    ASSERT_TRUE(board_->Give(arrived + 1, Answer::kNever));
    ASSERT_TRUE(service_.WaitForHangingCount(hanging + 2));
    EXPECT_EQ(3u, PendingChanges());
    Stop();

    if (c.other_user_between) {
      manager()->InitModules();
      ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"bob@x.cn", L"mail", L"pass二"));
      const size_t photo_requests = service_.RequestsFor("photo").size() +
                                    service_.RequestsFor("photo/metadata").size() +
                                    service_.RequestsFor("album").size();
      const int syncs = hub_.completed + hub_.errors;
      root()->data_layer()->AddObserver(static_cast<Brindle::DataEventObserver*>(&hub_));
      root()->data_layer()->AddObserver(static_cast<Brindle::OperationResultObserver*>(&hub_));
      observing_ = true;
      manager()->GetDataProxy()->StartSync();
      ASSERT_TRUE(RunUntil([&] { return hub_.completed + hub_.errors > syncs; }));
      Settle();
      EXPECT_EQ(arrived + 2, board_->arrived()) << "nothing of alice's goes under bob";
      EXPECT_EQ(photo_requests, service_.RequestsFor("photo").size() +
                                    service_.RequestsFor("photo/metadata").size() +
                                    service_.RequestsFor("album").size());
      Stop();
    }

    hub_.Clear();
    ASSERT_NO_FATAL_FAILURE(Start());
    // The turn and the rename go again (in either order), then the note.
    ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 4; }));
    EXPECT_EQ(PhotoHeld(1, false, ""), PhotoInCache(n)) << "not done before it is taken";
    ASSERT_TRUE(board_->Give(arrived + 2, Answer::kTake));
    ASSERT_TRUE(board_->Give(arrived + 3, Answer::kTake));
    ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 5; }));
    ASSERT_TRUE(board_->Give(arrived + 4, Answer::kTake));
    ASSERT_TRUE(RunUntil([&] { return PendingChanges() == 0; }));
    Settle();
    EXPECT_EQ(PhotoHeld(8, true, "排队的备注"), PhotoAtService(n));
    EXPECT_EQ(PhotoAtService(n), PhotoInCache(n));
    EXPECT_EQ(PhotoAtService(n), PhotoOnScreen(n));
    EXPECT_EQ("改名", Field(AlbumAtService(album), "n"));
    EXPECT_EQ(AlbumAtService(album), AlbumInCache(album));
    EXPECT_EQ(AlbumAtService(album), AlbumOnScreen(album));
    EXPECT_EQ(0, hub_.Count("change error") + hub_.Count("change photo error"));
    EXPECT_EQ(arrived + 5, board_->arrived()) << "each went once more, no more";
    Stop();
  }
}

// The same user signed in on another device, whose edits this computer has
// not synchronised: a cover change and a turn made here leave the name and
// the note the other device gave, at the service.
TEST_F(KeptChangesTest, AnotherDevicesEditsStayAtTheService) {
  const int64 album = kFirstAlbum, n = kFirstPhoto;
  world_.With(kAlice, [&](fake::FakeUserWorld* world) {
    world->photos[Id(n).ToBytes()].set_comment("dev1 old note");
  });
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(PhotoHeld(1, true, "dev1 old note"), PhotoInCache(n));

  OtherDevice other(&service_);
  ASSERT_NO_FATAL_FAILURE(other.SignIn("alice@x.cn", "pass一二"));
  board_->PassThrough(other.cookie());
  Protobuf::Collection rename;
  rename.set_id(Id(album).ToBytes());
  rename.set_name("Dev2Name");
  ASSERT_EQ(200, other.Send("PUT", "album", rename));
  Protobuf::Photo note;
  note.set_id(Id(n).ToBytes());
  note.set_comment("dev2 new note");
  ASSERT_EQ(200, other.Send("PUT", "photo", note));

  const size_t arrived = board_->arrived();
  albums()->ChangeAlbumCover(Id(album), Id(album * 10 + 3));
  ASSERT_TRUE(photos()->RotatePhoto(Id(n), 270));
  ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 2; }));
  ASSERT_TRUE(board_->Give(arrived, Answer::kTake));
  ASSERT_TRUE(board_->Give(arrived + 1, Answer::kTake));
  ASSERT_TRUE(RunUntil([&] { return PendingChanges() == 0; }));
  Settle();
  EXPECT_EQ("nDev2Name f" + std::to_string(album * 10 + 3), AlbumAtService(album));
  EXPECT_EQ(PhotoHeld(8, true, "dev2 new note"), PhotoAtService(n));
  EXPECT_EQ(PhotoAtService(n), PhotoInCache(n)) << "the cache holds what the service took";
  EXPECT_EQ(0, hub_.Count("change error") + hub_.Count("change photo error"));
}

// A change is on the disk (in the user's photo.db) before its request
// reaches the service, so that a kill never loses a change the service was
// told of; one whose row cannot be stored now (another process holds the
// database) goes all the same.
TEST_F(KeptChangesTest, AChangeIsOnTheDiskBeforeItGoes) {
  ASSERT_NO_FATAL_FAILURE(Start());
  board_->Watch("DELETE", "users/default/contacts");
  std::mutex lock;
  // The changes on the disk as each request arrived.
  std::vector<int> kept_at_arrival;
  board_->OnArrival([&](const fake::FakeRequest&) {
    const int kept = KeptOnDisk();
    std::lock_guard<std::mutex> hold(lock);
    kept_at_arrival.push_back(kept);
  });
  auto last_kept = [&] {
    std::lock_guard<std::mutex> hold(lock);
    return kept_at_arrival.empty() ? -2 : kept_at_arrival.back();
  };
  auto contact_change = [this](int64 n, bool remove) {
    scoped_refptr<Protobuf::Contact> listed = contacts_->FindContact(n);
    ASSERT_TRUE(listed);
    if (remove) {
      contacts_->DeleteContact(listed);
      return;
    }
    listed->set_memo("新");
    contacts_->ModifyContact(listed);
  };
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"rename", [this] { albums()->RenameAlbum(Id(kFirstAlbum), L"乙"); }},
      {"cover", [this] { albums()->ChangeAlbumCover(Id(kFirstAlbum + 1), Id(31)); }},
      {"note", [this] { photos()->SetPhotoComment(Id(kFirstPhoto), L"日落"); }},
      {"turn", [this] { ASSERT_TRUE(photos()->RotatePhoto(Id(kFirstPhoto + 1), 270)); }},
      {"nickname", [&] { contact_change(kFirstContact, false); }},
      {"contact deleted", [&] { contact_change(kFirstContact + 1, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(RunUntil([&] { return KeptOnDisk() == 0; }));
    const size_t arrived = board_->arrived();
    c.make();
    ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 1; }));
    EXPECT_EQ(1, last_kept()) << "on the disk before it reached the service";
    ASSERT_TRUE(board_->Give(arrived, Answer::kTake));
    ASSERT_TRUE(RunUntil([&] { return PendingChanges() == 0; }));
    Settle();
  }

  // Another process takes the database for writing: the change cannot be
  // kept now, and goes all the same.
  ASSERT_TRUE(RunUntil([&] { return KeptOnDisk() == 0; }));
  sql::Connection holder;
  ASSERT_TRUE(holder.Open(DataManagerContext::GetCurUserFolder().Append("photo.db").value()));
  ASSERT_TRUE(holder.Execute("BEGIN IMMEDIATE"));
  const size_t arrived = board_->arrived();
  albums()->RenameAlbum(Id(kFirstAlbum + 2), L"丙");
  ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 1; }));
  EXPECT_EQ(0, last_kept());
  ASSERT_TRUE(holder.Execute("COMMIT"));
  ASSERT_TRUE(board_->Give(arrived, Answer::kTake));
  ASSERT_TRUE(RunUntil([&] { return PendingChanges() == 0; }));
  Settle();
  EXPECT_EQ("丙", Field(AlbumAtService(kFirstAlbum + 2), "n"));
  EXPECT_EQ(0, hub_.Count("change error"));
  board_->OnArrival(nullptr);
}

// A change answered after its item was deleted (here, or by another device
// and brought by a synchronisation, while the change was out) tells
// nothing: there is no item left whose change failed, and none is made
// again from the change. A change queued behind it is not sent.
TEST_F(KeptChangesTest, AChangeAnsweredAfterItsItemWasDeletedTellsNothing) {
  // Album 1 has a cover none of the cases removes: no cover change follows.
  world_.With(kAlice, [](fake::FakeUserWorld* world) {
    world->FindAlbum(Id(1).ToBytes())->collection.set_face_photoid(Id(kFirstPhoto).ToBytes());
  });
  ASSERT_NO_FATAL_FAILURE(Start());
  auto delete_album = [](KeptChangesTest* t, int64 a) { t->albums()->DeleteAlbum(Id(a)); };
  auto album_gone = [](KeptChangesTest* t, int64 a) {
    return t->AlbumInCache(a) == "(none)" && t->AlbumOnScreen(a) == "(none)";
  };
  auto remove_photo_here = [](KeptChangesTest* t, int64 p) {
    t->albums()->DeletePhotosFromAlbum(Id(1), {Id(p)});
  };
  auto remove_photo_elsewhere = [](KeptChangesTest* t, int64 p) { t->DeletePhotoElsewhere(p); };
  auto photo_gone = [](KeptChangesTest* t, int64 p) {
    return t->PhotoInCache(p) == "(none)" && t->PhotoOnScreen(p) == "(none)";
  };
  auto photo_failure = [](int64 p) { return "change photo error " + Id(p).ToHexString(); };
  auto note = [](KeptChangesTest* t, int64 p) { t->photos()->SetPhotoComment(Id(p), L"日落"); };
  auto turn = [](KeptChangesTest* t, int64 p) {
    ASSERT_TRUE(t->photos()->RotatePhoto(Id(p), 270));
  };
  struct Case {
    const char* name;
    // The change, and one queued behind it.
    std::function<void(KeptChangesTest*, int64)> make, make_next;
    std::function<void(KeptChangesTest*, int64)> remove;
    std::function<bool(KeptChangesTest*, int64)> gone;
    std::function<std::string(int64)> failure;
    // The item is a photo of album 1 alone, else an album.
    bool of_photo = false;
  };
  const Case cases[] = {
      {"rename", [](KeptChangesTest* t, int64 a) { t->albums()->RenameAlbum(Id(a), L"乙"); },
       [](KeptChangesTest* t, int64 a) { t->albums()->ChangeAlbumCover(Id(a), Id(a * 10 + 2)); },
       delete_album, album_gone, [](int64 a) { return "change error " + Id(a).ToHexString(); }},
      {"cover",
       [](KeptChangesTest* t, int64 a) { t->albums()->ChangeAlbumCover(Id(a), Id(a * 10 + 3)); },
       [](KeptChangesTest* t, int64 a) { t->albums()->RenameAlbum(Id(a), L"丙"); }, delete_album,
       album_gone, [](int64 a) { return "change error " + Id(a).ToHexString(); }},
      {"note, the photo removed from its album here", note, turn, remove_photo_here, photo_gone,
       photo_failure, true},
      {"turn, the photo removed from its album here", turn, note, remove_photo_here, photo_gone,
       photo_failure, true},
      {"note, the photo deleted by another device", note, turn, remove_photo_elsewhere, photo_gone,
       photo_failure, true},
      {"turn, the photo deleted by another device", turn, note, remove_photo_elsewhere, photo_gone,
       photo_failure, true},
  };
  int64 album = kFirstAlbum, photo = kFirstPhoto;
  for (const Case& c : cases) {
    for (Answer answer : {Answer::kRefuse, Answer::kTake}) {
      SCOPED_TRACE(std::string(c.name) + " " + AnswerName(answer));
      // Album n holds photos n * 10 + 1 to 3 as well as album 1 does.
      while (c.of_photo && photo % 10 >= 1 && photo % 10 <= 3) ++photo;
      const int64 a = c.of_photo ? photo++ : album++;
      const size_t arrived = board_->arrived();
      c.make(this, a);
      ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 1; }));
      c.make_next(this, a);
      c.remove(this, a);
      ASSERT_TRUE(RunUntil([&] { return c.gone(this, a); }));
      ASSERT_TRUE(board_->Give(arrived, answer));
      ASSERT_TRUE(RunUntil([&] { return PendingChanges() == 0; }));
      Settle();
      EXPECT_EQ(0, hub_.Count(c.failure(a)));
      EXPECT_TRUE(c.gone(this, a));
      EXPECT_EQ(arrived + 1, board_->arrived()) << "nothing goes for a deleted item";
    }
  }

  // Removed here while the service's record of it is fetched for the
  // change: the record fetched makes no photo again, whatever becomes of
  // the change.
  board_->Watch("PUT", "photo/metadata");
  for (Answer answer : {Answer::kRefuse, Answer::kTake}) {
    SCOPED_TRACE(std::string("removed while its record is fetched, the change ") +
                 AnswerName(answer));
    while (photo % 10 >= 1 && photo % 10 <= 3) ++photo;
    const int64 p = photo++;
    const size_t arrived = board_->arrived();
    note(this, p);
    ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 1; }));
    ASSERT_EQ("photo/metadata", board_->request(arrived).path);
    turn(this, p);
    remove_photo_here(this, p);
    ASSERT_TRUE(RunUntil([&] { return photo_gone(this, p); }));
    ASSERT_TRUE(board_->Give(arrived, Answer::kTake));
    // The change may still go (the service holds the photo); nothing
    // behind it does.
    ASSERT_TRUE(RunUntil([&] {
      if (board_->arrived() == arrived + 2) board_->Give(arrived + 1, answer);
      return PendingChanges() == 0 || board_->arrived() > arrived + 2;
    }));
    EXPECT_GE(arrived + 2, board_->arrived()) << "nothing goes behind it";
    ASSERT_TRUE(RunUntil([&] { return PendingChanges() == 0; }));
    Settle();
    EXPECT_EQ(0, hub_.Count(photo_failure(p)));
    EXPECT_TRUE(photo_gone(this, p));
  }
  board_->Unwatch("PUT", "photo/metadata");
}

// Another device deleted an album before this computer's next sync; a change
// of it made here is refused because the album is no longer there. No
// failure is told about it, the album leaves the cache and the screen (the
// left panel's model) as when a sync finds it gone, and a change queued
// behind the refused one is not sent.
TEST_F(KeptChangesTest, AChangeOfAnAlbumAnotherDeviceDeletedTellsNothingAndTheAlbumGoes) {
  ASSERT_NO_FATAL_FAILURE(Start());
  OtherDevice other(&service_);
  ASSERT_NO_FATAL_FAILURE(other.SignIn("alice@x.cn", "pass一二"));
  board_->PassThrough(other.cookie());
  struct Case {
    const char* name;
    std::function<void(KeptChangesTest*, int64)> make;
    // The change waits at the switchboard (renames and covers), and a
    // change queued behind it is made meanwhile.
    bool waits;
  };
  const Case cases[] = {
      {"rename", [](KeptChangesTest* t, int64 a) { t->albums()->RenameAlbum(Id(a), L"乙"); }, true},
      {"cover",
       [](KeptChangesTest* t, int64 a) { t->albums()->ChangeAlbumCover(Id(a), Id(a * 10 + 3)); },
       true},
      {"share list",
       [](KeptChangesTest* t, int64 a) {
         scoped_refptr<Protobuf::ShareToList> list(new Protobuf::ShareToList);
         Protobuf::User* user = list->add_share_to();
         user->set_login_id("bob@x.cn");
         user->set_account_type("mail");
         t->layer()->ChangeAlbumShareToList(Id(a), list);
       },
       false},
      {"photos removed",
       [](KeptChangesTest* t, int64 a) {
         t->albums()->DeletePhotosFromAlbum(Id(a), {Id(a * 10 + 1)});
       },
       false},
      {"deleted here too", [](KeptChangesTest* t, int64 a) { t->albums()->DeleteAlbum(Id(a)); },
       false},
  };
  int64 album = kFirstAlbum;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64 a = album++;
    const std::string hex = Id(a).ToHexString();
    ASSERT_EQ(200, other.Send("DELETE", "album/" + hex, Protobuf::IdList()));
    ASSERT_EQ("(none)", AlbumAtService(a));
    ASSERT_NE("(none)", AlbumOnScreen(a)) << "not synchronised here yet";
    const size_t arrived = board_->arrived();
    c.make(this, a);
    if (c.waits) {
      ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 1; }));
      albums()->RenameAlbum(Id(a), L"丙");
      // The service's own handler answers: the album is not there.
      ASSERT_TRUE(board_->Give(arrived, Answer::kTake));
    }
    ASSERT_TRUE(RunUntil([&] { return AlbumOnScreen(a) == "(none)"; }));
    ASSERT_TRUE(RunUntil([&] { return PendingChanges() == 0; }));
    Settle();
    EXPECT_EQ("(none)", AlbumInCache(a));
    EXPECT_EQ(1, hub_.Count("deleted " + hex));
    for (const char* failure :
         {"change error ", "share error ", "delete photos error ", "delete error "})
      EXPECT_EQ(0, hub_.Count(failure + hex)) << failure;
    EXPECT_EQ(arrived + (c.waits ? 1 : 0), board_->arrived()) << "nothing more went for it";
  }
}

// A change of a photo the service refuses because the photo is no longer
// there (its code for an item that does not exist): nothing is told, the
// photo leaves the cache and the screen, and a note queued behind the turn
// is not sent.
TEST_F(KeptChangesTest, AChangeOfAPhotoTheServiceNoLongerHasTellsNothingAndThePhotoGoes) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // In the first album alone.
  const int64 n = kFirstPhoto + 19;
  const std::string hex = Id(n).ToHexString();
  ASSERT_NE("(none)", PhotoOnScreen(n));
  const size_t arrived = board_->arrived();
  ASSERT_TRUE(photos()->RotatePhoto(Id(n), 90));
  ASSERT_TRUE(RunUntil([&] { return board_->arrived() == arrived + 1; }));
  photos()->SetPhotoComment(Id(n), L"晚霞");
  ASSERT_TRUE(board_->Give(arrived, Answer::kGone));
  ASSERT_TRUE(RunUntil([&] { return PendingChanges() == 0; }));
  Settle();
  EXPECT_EQ("(none)", PhotoInCache(n));
  EXPECT_EQ("(none)", PhotoOnScreen(n));
  EXPECT_EQ(1, hub_.Count("photos- " + Id(1).ToHexString() + " " + hex));
  EXPECT_EQ(0, hub_.Count("change photo error " + hex));
  EXPECT_EQ(arrived + 1, board_->arrived()) << "the note behind it was not sent";
}

}  // namespace
}  // namespace kept_test
