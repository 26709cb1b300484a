// The GUI models with one album of 10,000 photos among 200 albums, fed
// through the data proxy (answers from the fake data layer, events straight
// into the proxy as the data layer raises them), with one observer of each
// kind standing in for the pages. Several rounds, each on fresh modules;
// prints the median of each step beside its goal.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <QCoreApplication>

#include "base/at_exit.h"
#include "base/file_util.h"
#include "base/path_service.h"
#include "bench/common/bench_report.h"
#include "brindle/data/albums.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/notification_model.h"
#include "brindle/data/photos.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/qt_message_pump.h"
#include "tests/gui_common/fake_data_layer.h"

namespace {

// Times six steps of the GUI models and checks that they raised the right notifications. RunRound
// builds a program root over a fake data layer, requests data from the models, answers through the
// fake or raises events on the proxy, and returns the timings as Figures. Pages, registered for
// the length of a round, counts the callbacks that the round's final check compares with expected
// totals. main takes the median of each step over all rounds; a wrong count fails the run, a
// missed goal does not.
const int kRounds = 7;
const int kAlbums = 200;
const int kPhotos = 10000;
const int kBatch = 200;
const int kProgressEvents = 10000;

// The second part, 7 here and 9 for photos, keeps album and photo ids apart: AlbumId(0) is (1, 7)
// and PhotoId(0) is (1, 9).
UniqueID AlbumId(int n) { return UniqueID(n + 1, 7); }
UniqueID PhotoId(int n) { return UniqueID(n + 1, 9); }

typedef std::chrono::steady_clock Clock;

// Wall time on a clock that never goes backwards. Whatever the step must not be charged for has to
// be built before the call.
double Seconds(const std::function<void()>& step) {
  Clock::time_point start = Clock::now();
  step();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts what a page would hear.
class Pages : public AlbumsObserver,
              public AlbumPhotosObserver,
              public PhotosModelObserver,
              public NotificationModelObserver {
 public:
  explicit Pages(GuiDataManager* modules) : manager_(modules) {
    GuiDataManager* manager = manager_;
    manager->GetAlbumsModel()->AddObserver(this);
    manager->GetAlbumsModel()->AddAlbumPhotosObserver(this);
    manager->GetPhotosModel()->AddObserver(this);
    manager->GetNotificationModel()->AddObserver(this);
  }
  // Undoes the four registrations, so a Pages must go out of scope while the models still exist.
  ~Pages() override {
    GuiDataManager* manager = manager_;
    manager->GetAlbumsModel()->RemoveObserver(this);
    manager->GetAlbumsModel()->RemoveAlbumPhotosObserver(this);
    manager->GetPhotosModel()->RemoveObserver(this);
    manager->GetNotificationModel()->RemoveObserver(this);
  }
  void OnAlbumsLoaded() override {}
  void OnAlbumAdded(UniqueID) override {}
  void OnAlbumImported(UniqueID) override {}
  void OnAlbumDeleted(const UniqueID&) override { ++deleted; }
  void OnAlbumChanged(const UniqueID&) override { ++changed; }
  void OnAlbumShareCountChanged(const UniqueID&) override {}
  void OnAlbumPhotosLoaded(UniqueID, const std::list<UniqueID>* photos) override {
    listed += photos->size();
  }
  void OnAlbumPhotoAdded(const UniqueID&, const UniqueID&) override { ++added; }
  void OnAlbumPhotoRemoved(const UniqueID&, const UniqueID&) override {}
  void OnPhotoRemovedEverywhere(const UniqueID&) override { ++gone; }
  void OnAlbumShareToChanged(const UniqueID&) override {}
  void OnPhotoAdded(const PhotoRecord&) override { ++records; }
  void OnPhotoUpdated(const UniqueID&) override {}
  void OnPhotoOrientationChanged(const UniqueID&) override {}
  void OnImportReport(int32, int32, const scoped_refptr<RefusedFileList>&) override {}
  void OnUploadProgress(const UniqueID&, const UniqueID&, int32) override { ++progress; }

  size_t listed = 0;
  int records = 0;
  int added = 0;
  int changed = 0;
  int progress = 0;
  int gone = 0;
  int deleted = 0;

 private:
  GuiDataManager* const manager_;
};

struct Figures {
  double list = 0;
  double records = 0;
  double adds = 0;
  double rename = 0;
  double progress = 0;  // per event
  double deletion = 0;
  bool counts_ok = true;
};

scoped_refptr<Protobuf::Collection> Album(int n) {
  scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
  album->set_id(AlbumId(n).ToBytes());
  album->set_name("相册 " + std::to_string(n));
  return album;
}

// The steps build on each other: the album lists must be in before the progress events, and the
// records before the deletion drops half of them. Locals are destroyed in reverse, so the fake
// outlives the root that is given its address.
Figures RunRound() {
  base::AtExitManager exit_manager;
  QtUiThread ui;
  gui_test::FakeDataLayer fake;
  ProgramRoot::Options options;
  options.data_layer = &fake;
  ProgramRoot root(options);
  GuiDataManager* manager = root.modules();
  manager->InitModules();
  AlbumsModel* albums = manager->GetAlbumsModel();
  PhotosModel* photos = manager->GetPhotosModel();
  DataProxy* proxy = manager->GetDataProxy();
  Figures figures;
  {
    // Scoped to the inner block so that its destructor unregisters from the models before
    // ShutdownModules runs.
    Pages pages(manager);

    // 200 albums; album 0 is the large one, album 1 holds every second of
    // its photos, album 2 receives the added photos.
    albums->GetAllAlbumIds(nullptr);
    scoped_refptr<Protobuf::CollectionList> list(new Protobuf::CollectionList);
    for (int n = 0; n < kAlbums; ++n) *list->add_collection() = *Album(n);
    // Answers the request made just above, so the order of the two calls matters; the same holds
    // for the photo lists below.
    fake.get_all_albums.AnswerLast(list);
    scoped_refptr<Protobuf::IdList> half(new Protobuf::IdList);
    // Takes n = 0, 2, ... 9,998: 5,000 photos shared with album 0, while the odd ones belong to
    // album 0 alone.
    for (int n = 0; n < kPhotos; n += 2) half->add_id(PhotoId(n).ToBytes());
    albums->GetAlbumPhotoIds(AlbumId(1), nullptr);
    fake.get_album_photo_list.AnswerLast(AlbumId(1), half);
    albums->GetAlbumPhotoIds(AlbumId(2), nullptr);
    fake.get_album_photo_list.AnswerLast(AlbumId(2),
                                         scoped_refptr<Protobuf::IdList>(new Protobuf::IdList));

    // The large album's id list arriving.
    scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
    for (int n = 0; n < kPhotos; ++n) ids->add_id(PhotoId(n).ToBytes());
    albums->GetAlbumPhotoIds(AlbumId(0), nullptr);
    figures.list = Seconds([&]() { fake.get_album_photo_list.AnswerLast(AlbumId(0), ids); });

    // Its records: asked for in one turn, answered in lists of 200.
    for (const UniqueID& id : albums->FindAlbum(AlbumId(0))->GetPhotoIdVector())
      photos->GetPhoto(id, nullptr);
    // Runs what is pending on the UI loop, so that the requests for these ids have reached the
    // fake before they are read below. At 200 ids a list, 10,000 ids make 50 requests.
    ui.loop()->RunAllPending();
    std::vector<scoped_refptr<Protobuf::PhotoList> > answers;
    for (size_t i = 0; i < fake.get_photos.size(); ++i) {
      scoped_refptr<Protobuf::PhotoList> answer(new Protobuf::PhotoList);
      const Protobuf::IdList& asked = *fake.get_photos.arg<0>(i);
      for (const std::string& id : asked.id()) {
        Protobuf::Photo* photo = answer->add_photos();
        // Echoes the id asked for, which ties the record to its photo; the names repeat from one
        // list to the next.
        photo->set_id(id);
        photo->set_name("IMG_" + std::to_string(answer->photos_size()) + ".jpg");
        photo->set_width(4000);
        photo->set_height(3000);
        photo->set_orientation(1);
      }
      answers.push_back(answer);
    }
    figures.records = Seconds([&]() {
      for (size_t i = 0; i < answers.size(); ++i) fake.get_photos.Answer(i, answers[i]);
    });

    // 10,000 photos added to another album, one event each.
    figures.adds = Seconds([&]() {
      // PhotoId(10,000) to PhotoId(19,999) lie outside albums 0 and 1, so neither the progress
      // events nor the deletion concerns them.
      for (int n = 0; n < kPhotos; ++n) proxy->OnAlbumPhotosAdded(AlbumId(2), PhotoId(kPhotos + n));
    });

    // A rename of the large album.
    scoped_refptr<Protobuf::Collection> renamed = Album(0);
    renamed->set_name("新名字");
    figures.rename = Seconds([&]() { proxy->OnAlbumChanged(AlbumId(0), renamed); });

    // Upload progress of a photo that the large album and album 1 hold.
    figures.progress = Seconds([&]() {
                         // PhotoId(2) has an even index, so albums 0 and 1 both hold it and each
                         // event should reach the observer twice, 20,000 calls in all. The total
                         // time is divided by the number of events.
                         for (int i = 0; i < kProgressEvents; ++i)
                           proxy->OnUploadProgress(PhotoId(2), i, kProgressEvents);
                       }) /
                       kProgressEvents;

    // The large album deleted while album 1 holds half its photos.
    figures.deletion = Seconds([&]() { proxy->OnAlbumDeleted(AlbumId(0)); });

    // The totals follow from the set-up: 10,000 + 5,000 + 0 ids listed, one record per photo of
    // album 0, one addition per event, one rename and one deletion. Deleting album 0 leaves its
    // 5,000 odd-numbered photos in no album, so those are reported gone: PhotoId(1) must no longer
    // be found, while PhotoId(2) stays because album 1 holds it.
    figures.counts_ok = pages.listed == static_cast<size_t>(kPhotos) + kPhotos / 2 &&
                        pages.records == kPhotos && pages.added == kPhotos && pages.changed == 1 &&
                        pages.progress == 2 * kProgressEvents && pages.gone == kPhotos / 2 &&
                        pages.deleted == 1 &&
                        albums->FindAlbum(AlbumId(1))->GetPhotoCount() == kPhotos / 2u &&
                        photos->FindPhoto(PhotoId(2)) && !photos->FindPhoto(PhotoId(1));
  }
  manager->ShutdownModules();
  return figures;
}

// Takes a copy, so sorting leaves the caller's vector alone. With 7 values it returns index 3, the
// true middle; the vector must not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Both times come in seconds: a goal of 0.010 prints as 10 ms, and with micro set 20e-6 prints as
// 20 us. A time equal to the goal counts as missed.
void Print(const char* step, double seconds, double goal_seconds, bool micro = false) {
  double scale = micro ? 1e6 : 1e3;
  const char* unit = micro ? "us" : "ms";
  std::printf("  %-48s %9.3f %s   goal < %5.0f %s   %s\n", step, seconds * scale, unit,
              goal_seconds * scale, unit, seconds < goal_seconds ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("load average at the start: %s\n", bench_report::LoadAverage().c_str());
  QCoreApplication app(argc, argv);
  base::AtExitManager at_exit;
  // The data folder the proxy works out lies in an empty temporary folder.
  FilePath app_data;
  if (!file_util::CreateNewTempDirectory("gui_models_bench", &app_data)) return 1;
  // Has to be in force before the first ProgramRoot is built, and stays so for all rounds.
  PathService::Override(base::DIR_LOCAL_APP_DATA, app_data);

  std::vector<Figures> rounds;
  for (int round = 0; round < kRounds; ++round) rounds.push_back(RunRound());
  auto median = [&rounds](double Figures::*field) {
    std::vector<double> values;
    for (const Figures& figures : rounds) values.push_back(figures.*field);
    return Median(values);
  };
  bool counts_ok = std::all_of(rounds.begin(), rounds.end(),
                               [](const Figures& figures) { return figures.counts_ok; });

  std::printf("An album of %d photos among %d albums, median of %d rounds:\n", kPhotos, kAlbums,
              kRounds);
  Print("its id list arriving", median(&Figures::list), 0.010);
  Print("10,000 records through the proxy, lists of 200", median(&Figures::records), 0.100);
  Print("10,000 photo-added events", median(&Figures::adds), 0.050);
  Print("a rename event", median(&Figures::rename), 0.005);
  Print("one upload-progress event (2 albums hold it)", median(&Figures::progress), 20e-6, true);
  Print("deletion, a second album holding half", median(&Figures::deletion), 0.100);
  std::printf("  observers heard what they should: %s\n", counts_ok ? "yes" : "NO");

  PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
  file_util::Delete(app_data, true);
  std::printf("load average at the end: %s\n", bench_report::LoadAverage().c_str());
  return counts_ok ? 0 : 1;
}
