// The photos model over the fake data layer: records asked for once,
// answers and changes with what observers hear, the note and the rotation.

#include "brindle/data/photos.h"

#include "base/retry_backoff.h"
#include "tests/gui_models/models_test.h"

namespace gui_test {
namespace {

using Brindle::DataEventObserver;

class PhotosModelTest : public ModelsTest {
 protected:
  // Lets the proxy send what was asked this turn; the photo requests made.
  size_t PhotoRequests() {
    RunPending();
    return fake()->get_photos.size();
  }
  void Arrive(int64 n, int orientation = 1, const char* comment = nullptr) {
    scoped_refptr<Protobuf::PhotoList> list(new Protobuf::PhotoList);
    *list->add_photos() = *Photo(n, orientation);
    if (comment) list->mutable_photos(0)->set_comment(comment);
    RunPending();
    if (fake()->get_photos.waiting_count())
      fake()->get_photos.AnswerLast(list);
    else
      photos()->AddPhoto(PhotoRecordFromPhoto(list->photos(0)));
  }
  // The photo-changed event of the data layer.
  void Change(int64 n, int orientation) {
    Raise(&DataEventObserver::OnPhotoChanged, Photo(n, orientation));
  }
  // The metadata changes sent, as "7 comment 旅行" or "7 orientation 6".
  Lines Sent() {
    Lines sent;
    for (size_t i = 0; i < fake()->change_photo_metadata.size(); ++i) {
      const Protobuf::Photo& change = *fake()->change_photo_metadata.arg<0>(i);
      std::string text = ArgText(UniqueID::FromBytes(change.id()));
      if (change.has_comment()) text += " comment " + change.comment();
      if (change.has_orientation()) text += " orientation " + std::to_string(change.orientation());
      sent.push_back(text);
    }
    return sent;
  }
};

TEST_F(PhotosModelTest, AnUnknownPhotoIsAskedForOnceWhileUnanswered) {
  base::ManualRetryClock clock;
  ModelEvents events(manager());
  PhotoRecord record;
  EXPECT_FALSE(photos()->GetPhoto(Id(7), &record));
  EXPECT_FALSE(photos()->GetPhoto(Id(7), &record));
  std::wstring comment;
  EXPECT_FALSE(photos()->GetPhotoComment(Id(7), &comment));
  EXPECT_EQ(1u, PhotoRequests());
  EXPECT_EQ(Lines{"GetPhotos([7], 3)"}, fake()->log());
  int32 orientation = 5;
  EXPECT_FALSE(photos()->GetPhotoOrientation(Id(7), &orientation));
  EXPECT_EQ(1, orientation);
  EXPECT_EQ(nullptr, photos()->FindPhoto(Id(7)));

  Arrive(7, 6);
  EXPECT_EQ(Lines{"OnPhotoAdded(7, 6)"}, events.Take());
  EXPECT_TRUE(photos()->GetPhoto(Id(7), &record));
  EXPECT_TRUE(photos()->GetPhoto(Id(7), nullptr));
  EXPECT_EQ(Id(7), record.id);
  EXPECT_EQ(L"p7.jpg", record.name);
  EXPECT_EQ(QSize(3000, 4000), record.size);
  EXPECT_TRUE(photos()->GetPhotoOrientation(Id(7), &orientation));
  EXPECT_EQ(6, orientation);
  EXPECT_EQ(1u, PhotoRequests());

  // An answer that does not hold the photo (the data layer fetches it into
  // the local cache meanwhile): asked again after a pause, or at once when
  // it is wanted again.
  EXPECT_FALSE(photos()->GetPhoto(Id(8), nullptr));
  ASSERT_EQ(2u, PhotoRequests());
  fake()->get_photos.AnswerLast(PhotoList({}));
  EXPECT_EQ(1u, clock.pending());
  EXPECT_FALSE(photos()->GetPhoto(Id(8), nullptr));
  EXPECT_EQ(3u, PhotoRequests());

  // A removed record is asked for again.
  EXPECT_TRUE(photos()->RemovePhoto(Id(7)));
  EXPECT_FALSE(photos()->RemovePhoto(Id(7)));
  EXPECT_FALSE(photos()->GetPhoto(Id(7), nullptr));
  EXPECT_EQ(4u, PhotoRequests());
}

TEST_F(PhotosModelTest, ChangesOfHeldPhotos) {
  struct Case {
    const char* name;
    int64 photo;
    int orientation;
    Lines told;
  };
  const Case cases[] = {
      {"orientation changed", 7, 3, {"OnPhotoOrientationChanged(7)", "OnPhotoUpdated(7)"}},
      {"the same orientation", 7, 3, {"OnPhotoUpdated(7)"}},
      {"a photo nobody asked about", 8, 6, {}},
  };
  Arrive(7, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelEvents events(manager());
    Change(c.photo, c.orientation);
    EXPECT_EQ(c.told, events.Take());
  }
  EXPECT_EQ(3, photos()->FindPhoto(Id(7))->orientation);
  EXPECT_EQ(nullptr, photos()->FindPhoto(Id(8)));
}

// Told while the old record is still held.
class OrientationWatcher : public PhotosModelObserver {
 public:
  explicit OrientationWatcher(PhotosModel* photos) : photos_(photos) { photos_->AddObserver(this); }
  ~OrientationWatcher() override { photos_->RemoveObserver(this); }
  void OnPhotoAdded(const PhotoRecord&) override {}
  void OnPhotoUpdated(const UniqueID& id) override {
    seen.push_back(photos_->FindPhoto(id)->orientation);
  }
  void OnPhotoOrientationChanged(const UniqueID& id) override {
    seen.push_back(photos_->FindPhoto(id)->orientation);
  }
  std::vector<int> seen;

 private:
  PhotosModel* photos_;
};

TEST_F(PhotosModelTest, TheOrientationChangeIsToldBeforeTheRecordIsReplaced) {
  Arrive(7, 1);
  OrientationWatcher watcher(photos());
  Change(7, 8);
  EXPECT_EQ((std::vector<int>{1, 8}), watcher.seen);
}

TEST_F(PhotosModelTest, RotatingSendsTheNewOrientationAndTellsNobody) {
  Arrive(7, 1);
  ModelEvents events(manager());
  EXPECT_TRUE(photos()->RotatePhoto(Id(7), 270));
  EXPECT_EQ(8, photos()->FindPhoto(Id(7))->orientation);
  EXPECT_EQ(QSize(4000, 3000), photos()->FindPhoto(Id(7))->size) << "the size stays";
  // The message turns with the record: a note written next must not carry
  // the old orientation anywhere.
  EXPECT_EQ(8, photos()->FindPhoto(Id(7))->photo->orientation()) << "the message turns";
  EXPECT_EQ(Lines{"7 orientation 8"}, Sent());
  EXPECT_TRUE(events.Take().empty());

  // The data layer's change that follows carries the new orientation.
  Change(7, 8);
  EXPECT_EQ(Lines{"OnPhotoUpdated(7)"}, events.Take());

  CheckLog checks;
  EXPECT_FALSE(photos()->RotatePhoto(Id(9), 90));
  EXPECT_EQ(Lines{"photos.cc: Check failed: photo. "}, checks.Take());
  EXPECT_EQ(1u, Sent().size());
}

TEST_F(PhotosModelTest, Notes) {
  Arrive(7, 1);
  Arrive(8, 1, "海边");
  std::wstring comment = L"unchanged";
  EXPECT_FALSE(photos()->GetPhotoComment(Id(7), &comment)) << "no note";
  EXPECT_EQ(L"unchanged", comment);
  EXPECT_TRUE(photos()->GetPhotoComment(Id(8), &comment));
  EXPECT_EQ(L"海边", comment);
  size_t asked = PhotoRequests();

  photos()->SetPhotoComment(Id(7), L"日落");
  EXPECT_TRUE(photos()->GetPhotoComment(Id(7), &comment));
  EXPECT_EQ(L"日落", comment);
  // The note alone goes: the data layer makes the whole record from what
  // the service confirmed.
  EXPECT_EQ(Lines{"7 comment 日落"}, Sent());
  EXPECT_EQ(asked, PhotoRequests()) << "known photos are not asked for";
}

// The note dialogs close as saved: a note written before the photo's
// record arrived still reaches the service, and the record that arrives
// later is not touched by it.
TEST_F(PhotosModelTest, ANoteSavedBeforeTheRecordArrivedIsSent) {
  ModelEvents events(manager());
  std::wstring comment;
  EXPECT_FALSE(photos()->GetPhotoComment(Id(7), &comment));
  photos()->SetPhotoComment(Id(7), L"日落");
  EXPECT_EQ(Lines{"7 comment 日落"}, Sent());
  EXPECT_TRUE(events.Take().empty());
  EXPECT_EQ(nullptr, photos()->FindPhoto(Id(7)));
}

}  // namespace
}  // namespace gui_test
