// The photo list page on an album of 10,000 photos (the program's GUI data
// modules over the fake data layer) in a 1280 x 800 window on Qt's
// offscreen platform. Prints each figure beside its goal:
//   opening: SetParams to the first paint (goal: under 100 ms);
//   paging: the longest step while paging from top to bottom, each page
//     scrolled and painted (goal: under 16 ms);
//   arrivals: 10,000 names and 10,000 thumbnails arriving in batches of 20,
//     the longest piece of UI-thread work they cause (goal: under 16 ms).
// Each figure is wall time and, beside it, the UI thread's CPU time for the
// same stretch (steadier on a busy machine, where wall time includes waiting
// for a core).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <time.h>

#include <QApplication>
#include <QWidget>

#include "base/at_exit.h"
#include "base/file_util.h"
#include "base/path_service.h"
#include "bench/common/step_timing.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/photos.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/shell/qt_message_pump.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/image/test_images.h"

using bench_timing::Timing;

namespace {

const int kPhotos = 10000;
const int kBatch = 20;
const UniqueID kAlbum(77, 0);

UniqueID PhotoId(int n) { return UniqueID(n + 1, 0); }

typedef std::chrono::steady_clock Clock;

Timing Seconds(const std::function<void()>& step) { return bench_timing::Measure(step); }

void Print(const char* what, const Timing& value, double goal) {
  std::printf("  %-52s %8.2f ms (cpu %7.2f ms; goal < %.0f ms) %s\n", what, value.wall * 1e3,
              value.cpu * 1e3, goal * 1e3, value.wall < goal ? "ok" : "OVER");
}

class ReadyCounter : public ThumbCacheObserver {
 public:
  void OnAlbumThumbnailReady(const UniqueID& album) override {}
  void OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                             const QImage& thumbnail) override {
    ++ready;
  }
  void OnPhotoImageReady(const UniqueID& photo, const QImage& image) override {}
  void OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                               int32 degrees) override {}
  int ready = 0;
};

// Runs what is pending, each turn timed; the longest turn.
Timing SettleUntil(const std::function<bool()>& done) {
  Timing longest;
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
  while (!done() && Clock::now() < limit)
    longest.KeepLongest(Seconds([] { QCoreApplication::processEvents(); }));
  return longest;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  base::AtExitManager at_exit;
  QtUiThread ui;
  FilePath app_data;
  file_util::CreateNewTempDirectory("photo_list_bench", &app_data);
  PathService::Override(base::DIR_LOCAL_APP_DATA, app_data);
  gui_test::FakeDataLayer fake;
  ScopedDataLayer installed(&fake);
  GuiDataManager* manager = GuiDataManager::GetInstance();
  manager->InitModules();
  AlbumsModel* albums = manager->GetAlbumsModel();
  PhotosModel* photos = manager->GetPhotosModel();
  ThumbCache* cache = manager->GetThumbCache();

  // One own album of 10,000 photos, its list loaded.
  albums->GetAllAlbumIds(nullptr);
  scoped_refptr<Protobuf::CollectionList> list(new Protobuf::CollectionList);
  Protobuf::Collection* album = list->add_collection();
  album->set_id(kAlbum.ToBytes());
  album->set_name("ten thousand");
  album->set_type(Protobuf::NONE);
  fake.get_all_albums.AnswerLast(list);
  albums->GetAlbumPhotoIds(kAlbum, nullptr);
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  for (int i = 0; i < kPhotos; ++i) ids->add_id(PhotoId(i).ToBytes());
  fake.get_album_photo_list.AnswerLast(kAlbum, ids);

  QWidget window;
  window.resize(1280, 800);
  auto page = std::make_unique<PhotoListPage>();
  page->resize(1280, 800);
  page->setParent(&window);
  window.show();
  QCoreApplication::processEvents();

  NavigationParams params("display");
  params.SetUniqueID(kAlbumParamKey, kAlbum);
  const Timing open = Seconds([&] {
    page->SetParams(&params);
    QCoreApplication::processEvents();
    window.repaint();
  });
  const bool filled = page->list()->GetItemCount() == kPhotos;

  // Paging from top to bottom.
  ExtensiveScrollView* scroll_view = page->scroll_view();
  ExtensiveScrollBar* bar = scroll_view->vertical_scroll_bar();
  const int page_height = std::max(1, scroll_view->viewport()->height());
  Timing paging;
  int over = 0;
  int steps = 0;
  for (int y = 0; y <= page->list()->height(); y += page_height) {
    const Timing step = Seconds([&] {
      bar->ScrollToPosition(y);
      QCoreApplication::processEvents();
      window.repaint();
    });
    paging.KeepLongest(step);
    over += step.wall >= 0.016 ? 1 : 0;
    ++steps;
  }
  bar->ScrollToPosition(0);
  QCoreApplication::processEvents();

  // Names and thumbnails, 20 of each at a time, as the data proxy hands them
  // over.
  ReadyCounter counter;
  cache->AddObserver(&counter);
  scoped_refptr<base::RefCountedString> jpeg(
      new base::RefCountedString(image_test::MakeJpeg(160, 120)));
  Timing arrivals;
  for (int start = 0; start < kPhotos; start += kBatch) {
    const int end = std::min(kPhotos, start + kBatch);
    arrivals.KeepLongest(Seconds([&] {
                          for (int i = start; i < end; ++i) {
                            scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
                            photo->set_id(PhotoId(i).ToBytes());
                            photo->set_name("IMG_" + std::to_string(i) + ".jpg");
                            PhotoRecord record(PhotoId(i), L"");
                            record.SetPhoto(photo);
                            photos->AddPhoto(record);
                          }
                          for (int i = start; i < end; ++i)
                            cache->DidGetPhotoThumbnail(kAlbum, PhotoId(i), jpeg);
                        }));
    arrivals.KeepLongest(SettleUntil([&] { return counter.ready >= end; }));
  }
  window.repaint();
  const bool all_arrived = counter.ready >= kPhotos;
  cache->RemoveObserver(&counter);

  std::printf("The photo list page with %d photos (1280 x 800, offscreen):\n", kPhotos);
  Print("opening: SetParams to the first paint", open, 0.100);
  Print("longest step paging top to bottom", paging, 0.016);
  std::printf("  paging steps at or over 16 ms: %d of %d\n", over, steps);
  Print("longest UI work while names and thumbnails arrive", arrivals, 0.016);
  std::printf("  items filled: %s; thumbnails arrived: %s\n", filled ? "yes" : "NO",
              all_arrived ? "yes" : "NO");

  page.reset();
  manager->ShutdownModules();
  fake.get_photos.Clear();
  fake.get_photo_thumbnail.Clear();
  PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
  file_util::Delete(app_data, true);
  return filled && all_arrived ? 0 : 1;
}
