// The albums model over the fake data layer: the album list and the photo
// lists asked for once, the queries, the commands, the data layer's events
// with the order of what observers hear, and the photo-to-albums index kept
// true through any sequence of changes.

#include "brindle/data/albums.h"

#include <functional>
#include <map>
#include <random>

#include "tests/gui_models/models_test.h"

namespace gui_test {
namespace {

using Brindle::DataEventObserver;

// Keeps order and repeats, so {8, 7, 8} gives three ids. The model's whole-list queries fill this
// container type.
std::list<UniqueID> IdsOf(const std::vector<int64>& ns) {
  std::list<UniqueID> ids;
  for (int64 n : ns) ids.push_back(Id(n));
  return ids;
}

// Same order and repeats as IdsOf, in the container that the filter, neighbour and delete calls
// take.
std::vector<UniqueID> VectorOf(const std::vector<int64>& ns) {
  std::vector<UniqueID> ids;
  for (int64 n : ns) ids.push_back(Id(n));
  return ids;
}

// For the photo-to-albums lookups, where only membership counts: order and repeats are lost.
std::set<UniqueID> SetOf(const std::vector<int64>& ns) {
  std::set<UniqueID> ids;
  for (int64 n : ns) ids.insert(Id(n));
  return ids;
}

class AlbumsModelTest : public ModelsTest {
 protected:
  // Log-out and log-in: the modules start afresh.
  void Restart() {
    // The log is cleared last, so that calls made while the modules stop and start do not show up
    // in a test's expectations.
    manager()->ShutdownModules();
    manager()->InitModules();
    fake()->ClearLog();
  }
  // Puts a record into the photos model without placing it in an album. Album lists carry only
  // ids, so tests that check whether a record is forgotten must add it themselves.
  void HoldPhoto(int64 n) { photos()->AddPhoto(PhotoRecordFromPhoto(*Photo(n))); }
  // Starts from an empty set at each call, so a photo in no album gives an empty result and
  // nothing is left from an earlier lookup.
  std::set<UniqueID> AlbumsWith(int64 photo) {
    std::set<UniqueID> found;
    albums()->FindAlbumsWithPhoto(Id(photo), &found);
    return found;
  }
};

TEST_F(AlbumsModelTest, TheAlbumListIsAskedForOnce) {
  ModelEvents events(manager());
  // 99 is a marker: it shows whether a call left the output alone or replaced it.
  std::list<UniqueID> out = IdsOf({99});
  EXPECT_FALSE(albums()->GetAllAlbumIds(&out));
  EXPECT_FALSE(albums()->GetAllAlbumIds(&out));
  EXPECT_EQ(1u, fake()->get_all_albums.size());
  EXPECT_EQ(IdsOf({99}), out) << "nothing is filled before the list arrived";

  // The ids are out of order on purpose, so that a model that sorted them would be noticed.
  fake()->get_all_albums.AnswerLast(
      CollectionList({Collection(3, "c"), Collection(1, "a"), Collection(2, "b")}));
  EXPECT_EQ(Lines{"OnAlbumsLoaded()"}, events.Take());
  // A successful call replaces the content of the output; the marker 99 is gone.
  EXPECT_TRUE(albums()->GetAllAlbumIds(&out));
  EXPECT_EQ(IdsOf({3, 1, 2}), out) << "the data layer's order";

  // Albums added later follow; nothing is asked again.
  Raise(&DataEventObserver::OnAlbumAdded, Collection(0, "新相册"));
  Raise(&DataEventObserver::OnAlbumImported, Collection(9, "导入"));
  EXPECT_EQ((Lines{"OnAlbumAdded(0)", "OnAlbumImported(9)"}), events.Take());
  EXPECT_TRUE(albums()->GetAllAlbumIds(&out));
  // Id 0 is an album like any other, and late arrivals go to the end, in the order they came, not
  // by id.
  EXPECT_EQ(IdsOf({3, 1, 2, 0, 9}), out);
  EXPECT_EQ(1u, fake()->get_all_albums.size());

  std::wstring name;
  UniqueID cover;
  EXPECT_TRUE(albums()->GetAlbumName(Id(1), &name));
  EXPECT_EQ(L"a", name);
  // True says that the album is held, not that it has a cover: this one was made without, so the
  // id comes back invalid.
  EXPECT_TRUE(albums()->GetAlbumCover(Id(1), &cover));
  EXPECT_FALSE(cover.IsValid());
  EXPECT_FALSE(albums()->GetAlbumName(Id(42), &name));
  EXPECT_FALSE(albums()->GetAlbumCover(Id(42), &cover));
  EXPECT_EQ(nullptr, albums()->FindAlbum(Id(42)));
}

TEST_F(AlbumsModelTest, SharedAlbumsAreFilteredAndAskedForTheirTargets) {
  LoadAlbums({Collection(1, "none"), Collection(2, "out", Protobuf::LINKED_OUT),
              Collection(3, "event", Protobuf::EVENT), Collection(4, "inbox", Protobuf::INBOX),
              Collection(5, "in", Protobuf::LINKED_IN),
              Collection(6, "que lora", Protobuf::FROM_QUE_LORA)});
  std::vector<UniqueID> out = VectorOf({99});
  // True picks the albums shared with the user, LINKED_IN and FROM_QUE_LORA. False picks the rest,
  // and LINKED_OUT belongs there. The output is replaced each time, so 99 does not survive.
  albums()->FilterAlbumIds(&out, true);
  EXPECT_EQ(VectorOf({5, 6}), out);
  albums()->FilterAlbumIds(&out, false);
  EXPECT_EQ(VectorOf({1, 2, 3, 4}), out);
  // One request for each of the two incoming albums and none for the other four, although the
  // filter ran twice.
  EXPECT_EQ((Lines{"GetSharedAlbumShareToListFromServer(5, share/5)",
                   "GetSharedAlbumShareToListFromServer(6, share/6)"}),
            fake()->LogOf("GetSharedAlbumShareToListFromServer"));

  fake()->ClearLog();
  Raise(&DataEventObserver::OnAlbumAdded, Collection(7, "new in", Protobuf::LINKED_IN));
  Raise(&DataEventObserver::OnAlbumImported, Collection(8, "mine"));
  // The whole log is compared, so album 8, which is not shared, caused no call at all.
  EXPECT_EQ(Lines{"GetSharedAlbumShareToListFromServer(7, share/7)"}, fake()->log());
}

TEST_F(AlbumsModelTest, EachPhotoListIsAskedForOnceAndToldInOneCall) {
  LoadAlbums({Collection(1, "a"), Collection(2, "b")});
  fake()->ClearLog();
  ModelEvents events(manager());
  std::list<UniqueID> out = IdsOf({99});
  EXPECT_FALSE(albums()->GetAlbumPhotoIds(Id(1), &out));
  EXPECT_FALSE(albums()->GetAlbumPhotoIds(Id(1), &out));
  // A null output is allowed: the call still asks for the list and tells by its result whether it
  // is there.
  EXPECT_FALSE(albums()->GetAlbumPhotoIds(Id(2), nullptr));
  EXPECT_EQ((Lines{"GetAlbumPhotoList(1)", "GetAlbumPhotoList(2)"}), fake()->log());
  EXPECT_EQ(IdsOf({99}), out);

  // Answers the first request while the one for album 2 stays open. The repeated 8 is deliberate:
  // observers get the list as it came, while the model keeps the first of each id, so [8,7,8] is
  // stored as 8, 7.
  fake()->get_album_photo_list.Answer(0, Id(1), IdList({8, 7, 8}));
  EXPECT_EQ(Lines{"OnAlbumPhotosLoaded(1, [8,7,8])"}, events.Take());
  EXPECT_TRUE(albums()->GetAlbumPhotoIds(Id(1), &out));
  EXPECT_EQ(IdsOf({8, 7}), out);
  EXPECT_TRUE(albums()->GetAlbumPhotoIds(Id(1), nullptr));
  EXPECT_EQ(VectorOf({8, 7}), albums()->FindAlbum(Id(1))->GetPhotoIdVector());
  EXPECT_FALSE(albums()->GetAlbumPhotoIds(Id(2), nullptr)) << "not arrived yet";
  EXPECT_EQ(2u, fake()->get_album_photo_list.size());

  // A list for an album the model does not hold is dropped; the album
  // stays asked for.
  CheckLog checks;
  // The request goes out even for an unknown album, which makes it the third one. Only the answer
  // runs into the failed check, and that is logged without ending the test.
  EXPECT_FALSE(albums()->GetAlbumPhotoIds(Id(42), nullptr));
  fake()->get_album_photo_list.AnswerLast(Id(42), IdList({1}));
  EXPECT_EQ(Lines{"albums.cc: Check failed: album. "}, checks.Take());
  EXPECT_TRUE(events.Take().empty());
  Raise(&DataEventObserver::OnAlbumAdded, Collection(42, "late"));
  // The mark that a list was asked for goes by id and was set before album 42 existed, so no
  // fourth request follows.
  EXPECT_FALSE(albums()->GetAlbumPhotoIds(Id(42), nullptr));
  EXPECT_EQ(3u, fake()->get_album_photo_list.size());
}

TEST_F(AlbumsModelTest, Neighbours) {
  LoadAlbums({Collection(1, "a")});
  LoadPhotos(1, {1, 2, 3, 4, 5});
  struct Case {
    const char* name;
    int64 album;
    int64 photo;
    int before_count;
    int after_count;
    // False stands for an album that is not held. A photo missing from a held album still gives
    // true, with nothing added.
    bool result;
    std::vector<int64> before;  // after the call, starting from |start|
    std::vector<int64> after;
    // The default lets the other rows leave the field out; only the last row starts with something
    // in the outputs.
    std::vector<int64> start = {};
  };
  // The album is 1, 2, 3, 4, 5. The nearest photos are taken but given in album order: three
  // before photo 5 are 2, 3, 4. Counts beyond the ends are cut, and zero or a negative count gives
  // none. In the last row the ids before go in front of what was there, {1, 2, 100}, and the ids
  // after go behind it, {100, 4}.
  const Case cases[] = {
      {"the third photo", 1, 3, 1, 5, true, {2}, {4, 5}},
      {"the first photo", 1, 1, 2, 2, true, {}, {2, 3}},
      {"the last photo", 1, 5, 3, 1, true, {2, 3, 4}, {}},
      {"more than there are", 1, 2, 9, 9, true, {1}, {3, 4, 5}},
      {"no counts", 1, 3, 0, -1, true, {}, {}},
      {"a photo the album does not hold", 1, 9, 2, 2, true, {}, {}},
      {"an album not held", 77, 3, 2, 2, false, {}, {}},
      {"nothing is cleared", 1, 3, 2, 1, true, {1, 2, 100}, {100, 4}, {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UniqueID> before = VectorOf(c.start);
    std::vector<UniqueID> after = VectorOf(c.start);
    EXPECT_EQ(c.result, albums()->GetNeighbourPhotoIds(Id(c.album), Id(c.photo), &before, &after,
                                                       c.before_count, c.after_count));
    EXPECT_EQ(VectorOf(c.before), before);
    EXPECT_EQ(VectorOf(c.after), after);
  }
}

TEST_F(AlbumsModelTest, RemovingAPhotoTellsWhenItLeftEveryAlbum) {
  struct Case {
    const char* name;
    int64 album;
    int64 photo;
    Lines told;
    bool record_kept;
  };
  // What counts is whether an album still holds the photo afterwards, not whether the removal
  // changed anything. Photo 10 removed from album 2 is still in album 1, so its record stays; 99
  // was in no album, so it is reported as gone everywhere. That report comes before the one for
  // the album.
  const Case cases[] = {
      {"another album holds it", 1, 11, {"OnAlbumPhotoRemoved(1, 11)"}, true},
      {"its last album",
       1,
       10,
       {"OnPhotoRemovedEverywhere(10)", "OnAlbumPhotoRemoved(1, 10)"},
       false},
      {"an album that does not hold it", 2, 10, {"OnAlbumPhotoRemoved(2, 10)"}, true},
      {"no album holds it",
       1,
       99,
       {"OnPhotoRemovedEverywhere(99)", "OnAlbumPhotoRemoved(1, 99)"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs the same starting point, since the removal before it changed the lists and
    // may have dropped a record.
    Restart();
    LoadAlbums({Collection(1, "a"), Collection(2, "b")});
    LoadPhotos(1, {10, 11});
    LoadPhotos(2, {11});
    HoldPhoto(10);
    HoldPhoto(11);
    // 99 has a record but no album, which the last row needs to show that the record goes.
    HoldPhoto(99);
    ModelEvents events(manager());
    Raise(&DataEventObserver::OnAlbumPhotosRemoved, Id(c.album), Id(c.photo));
    EXPECT_EQ(c.told, events.Take());
    EXPECT_EQ(c.record_kept, photos()->FindPhoto(Id(c.photo)) != nullptr);
    EXPECT_FALSE(albums()->FindAlbum(Id(c.album))->HasPhoto(Id(c.photo)));
  }
}

TEST_F(AlbumsModelTest, DeletingPhotosTakesThemOutAtOnce) {
  LoadAlbums({Collection(1, "a")});
  LoadPhotos(1, {10, 11, 12});
  fake()->ClearLog();
  ModelEvents events(manager());
  // The model acts on the command itself and does not wait for an event, unlike DeleteAlbum. The
  // data layer gets one request for both photos, while observers are told photo by photo.
  albums()->DeletePhotosFromAlbum(Id(1), VectorOf({10, 12}));
  EXPECT_EQ((Lines{"OnPhotoRemovedEverywhere(10)", "OnAlbumPhotoRemoved(1, 10)",
                   "OnPhotoRemovedEverywhere(12)", "OnAlbumPhotoRemoved(1, 12)"}),
            events.Take());
  EXPECT_EQ(Lines{"DeletePhotoFromAlbum(1, [10,12])"}, fake()->log());
  EXPECT_EQ("[11]", PhotoIdsOf(1));
}

TEST_F(AlbumsModelTest, DeletingAnAlbumForgetsThePhotosOnlyItHeld) {
  LoadAlbums({Collection(1, "a"), Collection(2, "b")});
  LoadPhotos(1, {10, 11, 12});
  LoadPhotos(2, {12, 13});
  for (int64 n : {10, 11, 12, 13}) HoldPhoto(n);
  ModelEvents events(manager());

  // Photo 12 is also in album 2, so only 10 and 11 are lost. Observers hear of the lost photos
  // before the album, and get no separate removal from album 1 for each of them.
  Raise(&DataEventObserver::OnAlbumDeleted, Id(1));
  EXPECT_EQ(
      (Lines{"OnPhotoRemovedEverywhere(10)", "OnPhotoRemovedEverywhere(11)", "OnAlbumDeleted(1)"}),
      events.Take());
  EXPECT_EQ(nullptr, albums()->FindAlbum(Id(1)));
  EXPECT_EQ(nullptr, photos()->FindPhoto(Id(10)));
  EXPECT_EQ(nullptr, photos()->FindPhoto(Id(11)));
  EXPECT_NE(nullptr, photos()->FindPhoto(Id(12)));
  EXPECT_EQ(SetOf({2}), AlbumsWith(12));
  EXPECT_TRUE(AlbumsWith(10).empty());
  std::list<UniqueID> out;
  EXPECT_TRUE(albums()->GetAllAlbumIds(&out));
  EXPECT_EQ(IdsOf({2}), out);
  EXPECT_FALSE(albums()->GetAlbumPhotoIds(Id(1), nullptr));
  EXPECT_EQ(2u, fake()->get_album_photo_list.size()) << "the album stays asked for";

  // An album the model does not hold: nothing to tell.
  Raise(&DataEventObserver::OnAlbumDeleted, Id(1));
  EXPECT_TRUE(events.Take().empty());
  // Asking to delete goes to the data layer; the model waits for the event.
  albums()->DeleteAlbum(Id(2));
  EXPECT_EQ(Lines{"DeleteAlbum(2)"}, fake()->LogOf("DeleteAlbum"));
  // Still held, because only OnAlbumDeleted takes an album out.
  EXPECT_NE(nullptr, albums()->FindAlbum(Id(2)));
}

TEST_F(AlbumsModelTest, ShareCountAndType) {
  struct Case {
    Protobuf::CollectionType type;
    int count;
    Protobuf::CollectionType result;
  };
  // A count above zero makes the type LINKED_OUT, even for EVENT. A count of zero turns LINKED_OUT
  // back into NONE and leaves the other types here as they are, so INBOX stays INBOX.
  const Case cases[] = {
      {Protobuf::NONE, 2, Protobuf::LINKED_OUT},  {Protobuf::LINKED_OUT, 0, Protobuf::NONE},
      {Protobuf::NONE, 0, Protobuf::NONE},        {Protobuf::LINKED_OUT, 3, Protobuf::LINKED_OUT},
      {Protobuf::EVENT, 1, Protobuf::LINKED_OUT}, {Protobuf::INBOX, 0, Protobuf::INBOX},
  };
  // A new id for each row keeps the rows apart without a restart.
  int64 n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " with " + std::to_string(c.count));
    Raise(&DataEventObserver::OnAlbumAdded, Collection(n, "a", c.type));
    // Created after the album was added, so the addition itself is not recorded.
    ModelEvents events(manager());
    Raise(&DataEventObserver::OnAlbumSharedCount, Id(n), c.count);
    EXPECT_EQ(Lines{"OnAlbumShareCountChanged(" + std::to_string(n) + ")"}, events.Take());
    EXPECT_EQ(c.result, albums()->FindAlbum(Id(n))->type);
    EXPECT_EQ(c.count, albums()->FindAlbum(Id(n))->shareCount);
    ++n;
  }
  ModelEvents events(manager());
  Raise(&DataEventObserver::OnAlbumSharedCount, Id(77), 2);
  EXPECT_TRUE(events.Take().empty()) << "an album not held is ignored";
}

TEST_F(AlbumsModelTest, ShareTargetsOfASharedAlbum) {
  LoadAlbums({Collection(5, "in", Protobuf::LINKED_IN)});
  ModelEvents events(manager());
  auto targets = [](int64 album, int count) {
    scoped_refptr<Protobuf::ShareToList> list(new Protobuf::ShareToList);
    // The list names its album only through these id bytes; the model has nothing else to find the
    // album by. The entries are left blank, since only their number matters here.
    list->set_id(Id(album).ToBytes());
    for (int i = 0; i < count; ++i) list->add_share_to();
    return list;
  };
  Raise(&DataEventObserver::OnSharedAlbumShareToList, targets(5, 3));
  EXPECT_EQ(Lines{"OnAlbumShareToChanged(5)"}, events.Take());
  // The share count follows the number of entries in the list, here three.
  EXPECT_EQ(3, albums()->FindAlbum(Id(5))->shareCount);
  Raise(&DataEventObserver::OnSharedAlbumShareToList, targets(77, 1));
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(AlbumsModelTest, AnAlbumAddedTwiceIsReportedAndStillTold) {
  LoadAlbums({Collection(1, "旧名")});
  ModelEvents events(manager());
  // Collects the failed checks so that they can be compared. Both events hit one, since the id is
  // already held.
  CheckLog checks;
  Raise(&DataEventObserver::OnAlbumAdded, Collection(1, "新名"));
  Raise(&DataEventObserver::OnAlbumImported, Collection(1, "新名"));
  EXPECT_EQ((Lines{"albums.cc: Check failed: false. ", "albums.cc: Check failed: false. "}),
            checks.Take());
  EXPECT_EQ((Lines{"OnAlbumAdded(1)", "OnAlbumImported(1)"}), events.Take());
  // Observers are told although nothing was stored: the record that came first stays, with its old
  // name.
  EXPECT_EQ(L"旧名", albums()->FindAlbum(Id(1))->name);
}

TEST_F(AlbumsModelTest, Commands) {
  LoadAlbums({Collection(1, "mine"), Collection(2, "in", Protobuf::LINKED_IN),
              Collection(3, "que lora", Protobuf::FROM_QUE_LORA)});
  struct Case {
    const char* name;
    // Takes the model as an argument, so the lambdas in the table need to capture nothing.
    std::function<void(AlbumsModel*)> command;
    Lines asked;
    Lines told;
  };
  // A rename is always passed on, but observers hear of it only if the album is held, and then at
  // once. A refusal reaches the data layer only for LINKED_IN: the partner's album, an own one and
  // an unknown one are dropped without a call.
  const Case cases[] = {
      {"rename",
       [](AlbumsModel* a) { a->RenameAlbum(Id(1), L"旅行"); },
       {"RenameAlbum(1, 旅行)"},
       {"OnAlbumChanged(1)"}},
      {"rename an album not held",
       [](AlbumsModel* a) { a->RenameAlbum(Id(77), L"x"); },
       {"RenameAlbum(77, x)"},
       {}},
      {"refuse a shared album",
       [](AlbumsModel* a) { a->DenySharedAlbum(Id(2)); },
       {"DenySharedAlbum(2)"},
       {}},
      {"refuse one from the partner service",
       [](AlbumsModel* a) { a->DenySharedAlbum(Id(3)); },
       {},
       {}},
      {"refuse an own album", [](AlbumsModel* a) { a->DenySharedAlbum(Id(1)); }, {}, {}},
      {"refuse an album not held", [](AlbumsModel* a) { a->DenySharedAlbum(Id(77)); }, {}, {}},
      {"export",
       [](AlbumsModel* a) { a->ExportAlbum(Id(1), L"/tmp/导出"); },
       {"ExportAlbum(1, /tmp/导出)"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake()->ClearLog();
    ModelEvents events(manager());
    c.command(albums());
    EXPECT_EQ(c.asked, fake()->log());
    EXPECT_EQ(c.told, events.Take());
  }
  // The rows share one model without a restart, so the name set by the first row must have
  // outlasted the refusals and the export.
  EXPECT_EQ(L"旅行", albums()->FindAlbum(Id(1))->name);
}

TEST_F(AlbumsModelTest, ChangingTheCoverDropsTheCachedOneAndWaitsForTheEvent) {
  LoadAlbums({Collection(1, "a", Protobuf::NONE, 10)});
  fake()->ClearLog();
  ModelEvents events(manager());
  // An album that is not held is turned down before the data layer hears of it.
  EXPECT_FALSE(albums()->ChangeAlbumCover(Id(77), Id(11)));
  EXPECT_TRUE(fake()->log().empty());

  EXPECT_TRUE(albums()->ChangeAlbumCover(Id(1), Id(11)));
  // Makes the fake report that there was no cached cover to drop. The command then returns false,
  // yet the request is sent and the new id is stored, so false does not mean that nothing
  // happened.
  covers()->had_cover = false;
  EXPECT_FALSE(albums()->ChangeAlbumCover(Id(1), Id(12)));
  EXPECT_EQ((Lines{"ChangeAlbumFaceID(1, 11)", "ChangeAlbumFaceID(1, 12)"}), fake()->log());
  EXPECT_EQ(VectorOf({1, 1}), covers()->dropped);
  UniqueID cover;
  EXPECT_TRUE(albums()->GetAlbumCover(Id(1), &cover));
  // The album's record changes with the command itself; only telling the observers waits for the
  // event.
  EXPECT_EQ(Id(12), cover);
  EXPECT_TRUE(events.Take().empty());
}

// A change of an album (a rename, a cover, a share count) says nothing of
// its photos: the photo ids and the loaded list stay.
TEST_F(AlbumsModelTest, AChangedAlbumKeepsItsPhotos) {
  struct Case {
    const char* name;
    // Puts album 5 into the state the row is about; the change event follows afterwards.
    std::function<void()> before;  // on album 5, held with cover 1
    int64 new_cover;
    // One added photo is enough to make this true although no list arrived, as the row with photo
    // 9 shows. With nothing known it stays false, and the change event must not alter that.
    bool loaded;      // after the change
    std::string ids;  // after the change
    // The album starts with cover 1, so a change that brings 1 again drops nothing, and 2 or 7
    // drops one cached cover.
    size_t covers_dropped;
  };
  const Case cases[] = {
      {"a list that arrived empty", [this]() { LoadPhotos(5, {}); }, 1, true, "[]", 0},
      {"a list that arrived empty, new cover", [this]() { LoadPhotos(5, {}); }, 2, true, "[]", 1},
      {"a loaded list",
       [this]() {
         LoadPhotos(5, {7, 8});
       },
       1, true, "[7,8]", 0},
      {"a loaded list, new cover",
       [this]() {
         LoadPhotos(5, {7, 8});
       },
       7, true, "[7,8]", 1},
      {"ids heard of before the list was asked for",
       [this]() { Raise(&DataEventObserver::OnAlbumPhotosAdded, Id(5), Id(9)); }, 1, true, "[9]",
       0},
      {"nothing known of its photos", []() {}, 2, false, "[]", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    LoadAlbums({Collection(5, "旧名", Protobuf::NONE, 1)});
    c.before();
    // Only covers dropped by the change event are to be counted, not those from the preparation.
    covers()->dropped.clear();
    ModelEvents events(manager());
    Raise(&DataEventObserver::OnAlbumChanged, Id(5),
          Collection(5, "新名", Protobuf::NONE, c.new_cover));
    EXPECT_EQ(Lines{"OnAlbumChanged(5)"}, events.Take());
    const AlbumRecord* album = albums()->FindAlbum(Id(5));
    EXPECT_EQ(L"新名", album->name);
    EXPECT_EQ(Id(c.new_cover), album->coverId);
    EXPECT_EQ(c.loaded, album->photos_loaded());
    EXPECT_EQ(c.ids, PhotoIdsOf(5));
    EXPECT_EQ(c.covers_dropped, covers()->dropped.size());
  }

  // News of an album not listed yet (a change kept from the last run, sent
  // again before the list was read) is no fault: the list brings it.
  CheckLog checks;
  ModelEvents events(manager());
  Raise(&DataEventObserver::OnAlbumChanged, Id(77), Collection(77, "x"));
  EXPECT_TRUE(checks.Take().empty());
  EXPECT_TRUE(events.Take().empty());
  EXPECT_EQ(nullptr, albums()->FindAlbum(Id(77)));
}

TEST_F(AlbumsModelTest, AnEmptyAlbumRenamedThenFilledShowsItsPhotos) {
  LoadAlbums({Collection(5, "空相册")});
  LoadPhotos(5, {});
  std::list<UniqueID> out;
  // A list that arrived empty is an answer, so this is true; false would mean that it is still
  // awaited.
  EXPECT_TRUE(albums()->GetAlbumPhotoIds(Id(5), &out));
  EXPECT_TRUE(out.empty());

  albums()->RenameAlbum(Id(5), L"旅行");
  // The data layer's echo of the rename. It carries no photos, and must not turn the empty list
  // back into an unknown one.
  Raise(&DataEventObserver::OnAlbumChanged, Id(5), Collection(5, "旅行"));
  Raise(&DataEventObserver::OnAlbumPhotosAdded, Id(5), Id(7));
  Raise(&DataEventObserver::OnAlbumPhotosAdded, Id(5), Id(8));

  EXPECT_TRUE(albums()->GetAlbumPhotoIds(Id(5), &out));
  EXPECT_EQ(IdsOf({7, 8}), out);
  // The two added photos went into the list already there, so no second request was needed.
  EXPECT_EQ(1u, fake()->get_album_photo_list.size());
}

TEST_F(AlbumsModelTest, TheAlbumListKeepsPhotoListsThatArrivedBeforeIt) {
  // An album heard of (and opened) while the album list was on its way.
  EXPECT_FALSE(albums()->GetAllAlbumIds(nullptr));
  // Album 5 is held before the list that also names it arrives.
  Raise(&DataEventObserver::OnAlbumAdded, Collection(5, "新相册"));
  LoadPhotos(5, {7});
  fake()->get_all_albums.AnswerLast(CollectionList({Collection(4, "a"), Collection(5, "新相册")}));

  std::list<UniqueID> out;
  EXPECT_TRUE(albums()->GetAlbumPhotoIds(Id(5), &out));
  EXPECT_EQ(IdsOf({7}), out);
  EXPECT_EQ(SetOf({5}), AlbumsWith(7));
  EXPECT_TRUE(albums()->GetAllAlbumIds(&out));
  // The arriving list is merged into what is held: 5 keeps its place and its photo, and 4 goes
  // behind it, although the list has 4 first.
  EXPECT_EQ(IdsOf({5, 4}), out);
}

TEST_F(AlbumsModelTest, UploadProgressIsToldOncePerAlbumInIdOrder) {
  // Loaded as 2, 1 so that the order by id can be told from the order of the album list.
  LoadAlbums({Collection(2, "b"), Collection(1, "a")});
  LoadPhotos(2, {11});
  LoadPhotos(1, {10, 11});
  ModelEvents events(manager());
  // 3 of 4 parts make 75 percent. Below, 5 of 4 would be 125 and is held at 100.
  Raise(&DataEventObserver::OnUploadProgress, Id(11), uint64{3}, uint64{4});
  EXPECT_EQ((Lines{"OnUploadProgress(1, 11, 75)", "OnUploadProgress(2, 11, 75)"}), events.Take());
  Raise(&DataEventObserver::OnUploadProgress, Id(10), uint64{5}, uint64{4});
  EXPECT_EQ(Lines{"OnUploadProgress(1, 10, 100)"}, events.Take());
  Raise(&DataEventObserver::OnUploadProgress, Id(99), uint64{1}, uint64{4});
  EXPECT_TRUE(events.Take().empty()) << "no album holds it";
}

// Removes itself from both lists when first told anything.
class LeavingObserver : public AlbumsObserver, public AlbumPhotosObserver {
 public:
  // Does not own the model, which has to outlive the observer because the destructor calls it
  // again.
  explicit LeavingObserver(AlbumsModel* albums) : albums_(albums) {
    albums_->AddObserver(this);
    albums_->AddAlbumPhotosObserver(this);
  }
  // Often the second removal, after the one in Told(), so taking out an observer that is no longer
  // listed must do no harm.
  ~LeavingObserver() override { Leave(); }
  void Leave() {
    albums_->RemoveObserver(this);
    albums_->RemoveAlbumPhotosObserver(this);
  }
  void OnAlbumsLoaded() override { Told(); }
  void OnAlbumAdded(UniqueID) override { Told(); }
  void OnAlbumImported(UniqueID) override { Told(); }
  void OnAlbumDeleted(const UniqueID&) override { Told(); }
  void OnAlbumChanged(const UniqueID&) override { Told(); }
  void OnAlbumShareCountChanged(const UniqueID&) override { Told(); }
  void OnAlbumPhotosLoaded(UniqueID, const std::list<UniqueID>*) override { Told(); }
  void OnAlbumPhotoAdded(const UniqueID&, const UniqueID&) override { Told(); }
  void OnAlbumPhotoRemoved(const UniqueID&, const UniqueID&) override { Told(); }
  void OnPhotoRemovedEverywhere(const UniqueID&) override { Told(); }
  void OnAlbumShareToChanged(const UniqueID&) override { Told(); }
  int told = 0;

 private:
  // Leaves while the model is still going through its observers. A count that stays at 1 shows
  // that no call came after leaving.
  void Told() {
    ++told;
    Leave();
  }
  AlbumsModel* albums_;
};

TEST_F(AlbumsModelTest, AnObserverMayLeaveWhileBeingTold) {
  // One leaves from the front of the list and one from the back, with a staying observer between
  // them. Nobody may be skipped or told twice when the list shrinks during the round.
  LeavingObserver first(albums());
  ModelEvents events(manager());
  LeavingObserver last(albums());
  LoadAlbums({Collection(1, "a")});
  EXPECT_EQ(1, first.told);
  EXPECT_EQ(1, last.told);
  EXPECT_EQ(Lines{"OnAlbumsLoaded()"}, events.Take());

  // Joins after the album list, so the first thing it hears comes from the photo list. The removal
  // that follows must no longer reach it.
  LeavingObserver photos_first(albums());
  LoadPhotos(1, {7});
  Raise(&DataEventObserver::OnAlbumPhotosRemoved, Id(1), Id(7));
  EXPECT_EQ(1, photos_first.told) << "left during the photo list";
  EXPECT_EQ(1, first.told);
  EXPECT_EQ((Lines{"OnAlbumPhotosLoaded(1, [7])", "OnPhotoRemovedEverywhere(7)",
                   "OnAlbumPhotoRemoved(1, 7)"}),
            events.Take());
}

// Any sequence of list arrivals, changes, additions, removals and deletions
// leaves the photo-to-albums index, the albums' order and the neighbour
// lookups in step with a plain reference kept beside the model.
TEST_F(AlbumsModelTest, TheIndexFollowsEveryChange) {
  const int kAlbums = 4;
  const int kPhotos = 24;
  // A fixed seed makes each run take the same steps, so a failing step number can be reproduced.
  std::mt19937 random(20240611);
  std::map<int64, std::vector<int64> > reference;  // albums held, their photos in order
  // Gives 0 to n - 1, so albums run from 1 to 4 and photos from 100 to 123. Such small ranges make
  // repeats and shared photos frequent.
  auto roll = [&random](int n) { return static_cast<int>(random() % n); };
  auto holds = [](const std::vector<int64>& ids, int64 photo) {
    return std::find(ids.begin(), ids.end(), photo) != ids.end();
  };

  for (int step = 0; step < 2000; ++step) {
    int64 album = 1 + roll(kAlbums);
    int64 photo = 100 + roll(kPhotos);
    // Taken before the event, because the cases below change the reference.
    bool held = reference.count(album) != 0;
    switch (roll(6)) {
      case 0:  // the album arrives (again)
        if (!held) {
          Raise(&DataEventObserver::OnAlbumAdded, Collection(album, "a"));
          // Indexing alone creates the entry: the album is held, with no photos yet.
          reference[album];
        }
        break;
      case 1:  // its photo list arrives
        // Lists are sent only for held albums, since the model reports a failed check for others.
        if (held) {
          std::vector<int64> list;
          // Zero to five ids, repeats possible. The model adds them behind what it holds and skips
          // those already there, so a second list never replaces the first; the reference does the
          // same.
          for (int i = roll(6); i > 0; --i) list.push_back(100 + roll(kPhotos));
          albums()->OnAlbumPhotoList(Id(album), IdsOf(list));
          for (int64 n : list) {
            if (!holds(reference[album], n)) reference[album].push_back(n);
          }
        }
        break;
      case 2:
        if (held) {
          Raise(&DataEventObserver::OnAlbumPhotosAdded, Id(album), Id(photo));
          if (!holds(reference[album], photo)) reference[album].push_back(photo);
        }
        break;
      case 3:
      case 4:
        // Raised even when the album is not held or lacks the photo; neither may upset the index.
        Raise(&DataEventObserver::OnAlbumPhotosRemoved, Id(album), Id(photo));
        if (held) {
          std::vector<int64>& ids = reference[album];
          ids.erase(std::remove(ids.begin(), ids.end(), photo), ids.end());
        }
        break;
      case 5:
        // Reached in one step of six, and then one time in four, so an album is deleted in about
        // one step of 24 and has time to fill up.
        if (roll(4) == 0) {
          Raise(&DataEventObserver::OnAlbumDeleted, Id(album));
          reference.erase(album);
        } else if (held) {
          // Brings a record without photos; the reference is left as it is because the model must
          // keep the ids.
          Raise(&DataEventObserver::OnAlbumChanged, Id(album), Collection(album, "b"));
        }
        break;
    }
    // All 24 photos are looked up after each step, also those in no album, so an entry left behind
    // by a deletion shows at once.
    for (int64 n = 100; n < 100 + kPhotos; ++n) {
      std::set<UniqueID> expected;
      for (const auto& entry : reference) {
        if (holds(entry.second, n)) expected.insert(Id(entry.first));
      }
      ASSERT_EQ(expected, AlbumsWith(n)) << "step " << step << ", photo " << n;
    }
    for (const auto& entry : reference) {
      const std::vector<int64>& ids = entry.second;
      ASSERT_EQ(VectorOf(ids), albums()->FindAlbum(Id(entry.first))->GetPhotoIdVector())
          << "step " << step;
      for (size_t i = 0; i < ids.size(); ++i) {
        // Fresh vectors for each photo, since the lookup adds to what is there.
        std::vector<UniqueID> before;
        std::vector<UniqueID> after;
        albums()->GetNeighbourPhotoIds(Id(entry.first), Id(ids[i]), &before, &after, 1, 1);
        // The first photo has nothing before it and the last nothing after it; the others get
        // exactly the ids beside them.
        ASSERT_EQ(i > 0 ? VectorOf({ids[i - 1]}) : VectorOf({}), before) << "step " << step;
        ASSERT_EQ(i + 1 < ids.size() ? VectorOf({ids[i + 1]}) : VectorOf({}), after)
            << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace gui_test
