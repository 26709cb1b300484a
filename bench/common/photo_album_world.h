// The data of the GUI benchmarks that open an album page: the program's GUI
// data modules over the fake data layer, answering for one album of
// `kAlbumPhotos` named photos, and the thumbnails it hands over when the
// benchmark says so (never while a step is timed).
#ifndef BENCH_COMMON_PHOTO_ALBUM_WORLD_H_
#define BENCH_COMMON_PHOTO_ALBUM_WORLD_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QCoreApplication>

#include "base/file_util.h"
#include "base/path_service.h"
#include "bench/common/step_timing.h"
#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/photos.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/shell/program_root.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/image/test_images.h"

namespace bench_album {

const int kAlbumPhotos = 10000;
const UniqueID kAlbum(77, 0);

inline UniqueID PhotoId(int n) { return UniqueID(n + 1, 0); }
inline std::string PhotoName(int n) { return "IMG_" + std::to_string(n) + ".jpg"; }

// Counts the thumbnails that reach the GUI.
class ReadyCounter : public ThumbCacheObserver {
 public:
  void OnAlbumThumbnailReady(const UniqueID& album) override {}
  void OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                             const QImage& thumbnail) override {
    ++ready;
  }
  void OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                               int32 degrees) override {}
  int ready = 0;
};

// Runs what is pending, each turn timed, until `done` (at most a minute);
// the longest turn.
inline bench_timing::Timing SettleUntil(const std::function<bool()>& done) {
  typedef std::chrono::steady_clock Clock;
  bench_timing::Timing longest;
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
  while (!done() && Clock::now() < limit)
    longest.KeepLongest(bench_timing::Measure([] { QCoreApplication::processEvents(); }));
  return longest;
}

class World {
 public:
  World() {
    file_util::CreateNewTempDirectory("photo_album_bench", &app_data_);
    PathService::Override(base::DIR_LOCAL_APP_DATA, app_data_);
    ProgramRoot::Options options;
    options.data_layer = &fake_;
    root_ = std::make_unique<ProgramRoot>(options);
    manager_ = root_->modules();
    manager_->InitModules();
    AlbumsModel* albums = manager_->GetAlbumsModel();
    albums->GetAllAlbumIds(nullptr);
    scoped_refptr<Protobuf::CollectionList> list(new Protobuf::CollectionList);
    Protobuf::Collection* album = list->add_collection();
    album->set_id(kAlbum.ToBytes());
    album->set_name("ten thousand");
    album->set_type(Protobuf::NONE);
    fake_.get_all_albums.AnswerLast(list);
    albums->GetAlbumPhotoIds(kAlbum, nullptr);
    scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
    for (int i = 0; i < kAlbumPhotos; ++i) ids->add_id(PhotoId(i).ToBytes());
    fake_.get_album_photo_list.AnswerLast(kAlbum, ids);
    AddRecords(0, kAlbumPhotos);
    jpeg_ = new base::RefCountedString(image_test::MakeJpeg(160, 120));
    thumbnails()->AddObserver(&ready_);
  }
  ~World() {
    thumbnails()->RemoveObserver(&ready_);
    manager_->ShutdownModules();
    fake_.get_photos.Clear();
    fake_.get_photo_thumbnail.Clear();
    root_.reset();
    PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
    file_util::Delete(app_data_, true);
  }

  void AddRecords(int start, int end) {
    for (int i = start; i < end; ++i) {
      scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
      photo->set_id(PhotoId(i).ToBytes());
      photo->set_name(PhotoName(i));
      PhotoRecord record(PhotoId(i), L"");
      record.SetPhoto(photo);
      manager_->GetPhotosModel()->AddPhoto(record);
    }
  }

  // Answers every thumbnail the page asked for and not had yet, and lets
  // the decoded pictures reach the page.
  void DeliverAskedThumbnails() {
    const int before = ready_.ready;
    int answered = 0;
    for (; asked_ < fake_.get_photo_thumbnail.size(); ++asked_) {
      if (!fake_.get_photo_thumbnail.waiting(asked_)) continue;
      const UniqueID photo = fake_.get_photo_thumbnail.arg<0>(asked_);
      if (fake_.get_photo_thumbnail.Answer(asked_, photo, jpeg_)) ++answered;
    }
    SettleUntil([&] { return ready_.ready >= before + answered; });
  }

  ThumbCache* thumbnails() { return manager_->GetThumbCache(); }
  PageContext page_context() { return root_->page_context(); }
  ReadyCounter& ready() { return ready_; }
  const scoped_refptr<base::RefCountedString>& jpeg() const { return jpeg_; }

 private:
  FilePath app_data_;
  gui_test::FakeDataLayer fake_;
  std::unique_ptr<ProgramRoot> root_;
  GuiDataManager* manager_ = nullptr;
  scoped_refptr<base::RefCountedString> jpeg_;
  size_t asked_ = 0;
  ReadyCounter ready_;
};

}  // namespace bench_album

#endif  // BENCH_COMMON_PHOTO_ALBUM_WORLD_H_
