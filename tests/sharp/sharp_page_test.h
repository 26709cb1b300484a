// The album, photo and task pages on the fake data layer with the program's
// thumbnail cache (its own threads), for the sharper tile pictures: pages
// made in a shown window, the data layer's thumbnail and display-copy asks
// answered, and the screen checks' findings of photos blown up.

#ifndef TESTS_SHARP_SHARP_PAGE_TEST_H_
#define TESTS_SHARP_SHARP_PAGE_TEST_H_

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "brindle/gui/albums/album_list_page.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/tasks/task_page.h"
#include "brindle/shell/app_page_factories.h"
#include "gtest/gtest.h"
#include "tests/gui_common/screen_checks.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_models/models_test.h"
#include "tests/gui_nav/nav_test_util.h"
#include "tests/gui_tasks/task_test_support.h"
#include "tests/thumbnails/thumb_test_support.h"

namespace sharp_test {

using gui_test::Id;

class SharpPageTest : public gui_test::ModelsTest {
 protected:
  void SetUp() override {
    gui_test::ModelsTest::SetUp();
    world_ = std::make_unique<nav_test::ProgramPageWorld>(root(), &log_);
    // The albums are known: a synchronisation completed.
    Raise(&Brindle::DataEventObserver::OnSyncCompleted);
  }
  void TearDown() override {
    page_.reset();
    parent_.reset();
    nav_test::RunDeferredDeletes();
    world_.reset();
    thumbnails().Clear();
    displays().Clear();
    root()->modules()->ShutdownModules();
    gui_test::ModelsTest::TearDown();
    nav_test::RunDeferredDeletes();
  }

  // A page in a shown window of 800 x 600.
  template <class Page>
  Page* Show(Page* page) {
    page_.reset();
    parent_ = std::make_unique<QWidget>();
    parent_->resize(800, 600);
    page_.reset(page);
    page->setParent(parent_.get());
    page->resize(800, 600);
    parent_->show();
    return page;
  }
  PhotoListPage* MakePhotoPage(int64 album) {
    PhotoListPage* page = Show(new PhotoListPage(page_context()));
    NavigationParams params("display");
    params.SetUniqueID(kAlbumParamKey, Id(album));
    page->SetParams(&params);
    RunPending();
    return page;
  }
  MyAlbumsPage* MakeAlbumPage() {
    MyAlbumsPage* page = Show(new MyAlbumsPage(page_context()));
    RunPending();
    return page;
  }

  // The task page listing an upload of each of |photos| (its task has the
  // photo's number) and no download, both queues running.
  TaskPage* MakeTaskPage(const std::vector<int64>& photos,
                         Protobuf::Task::TaskStatus status = Protobuf::Task::ST_Wait) {
    TaskPage* page = Show(new TaskPage(page_context()));
    std::vector<task_test::TaskSpec> uploads;
    scoped_refptr<Protobuf::PhotoList> names(new Protobuf::PhotoList);
    for (int64 photo : photos) {
      uploads.push_back({photo, photo, status});
      *names->add_photos() = *gui_test::Photo(photo);
    }
    EXPECT_TRUE(fake()->get_all_upload_tasks.AnswerLast(task_test::TaskListOf(uploads), true));
    EXPECT_TRUE(fake()->get_photos.AnswerLast(names));
    EXPECT_TRUE(fake()->get_all_export_tasks.AnswerLast(task_test::TaskListOf({}), true));
    RunPending();
    return page;
  }

  // The photos of the tiles of |list| that the viewport of |scroll| shows
  // now; |photo_at| names the photo of entry i (-1: none).
  static std::set<int64> TilesOnScreen(ListCtrl* list, ExtensiveScrollView* scroll,
                                       const std::function<int64(int)>& photo_at) {
    std::set<int64> shown;
    QWidget* viewport = scroll->viewport();
    const QRect view(list->mapFrom(viewport, QPoint(0, 0)), viewport->size());
    for (int i = 0; i < list->GetItemCount(); ++i) {
      if (!list->list_layout()->geometry().RectAt(i).intersects(view)) continue;
      const int64 photo = photo_at(i);
      if (photo >= 0) shown.insert(photo);
    }
    return shown;
  }

  gui_test::Calls<DataLayer::PhotoDataCallback, UniqueID, int>& thumbnails() {
    return fake()->get_photo_thumbnail;
  }
  gui_test::Calls<DataLayer::PhotoDataCallback, UniqueID, int>& displays() {
    return fake()->get_photo_display;
  }
  static scoped_refptr<base::RefCountedString> Bytes(const std::string& bytes) {
    return scoped_refptr<base::RefCountedString>(new base::RefCountedString(bytes));
  }

  // Answers every thumbnail asked for so far with a 200 x 150 picture, as
  // the service's are, and waits for the cache to hold |count| of them.
  bool AnswerThumbnails(size_t count) {
    const std::string jpeg = thumb_test::QuartersJpeg(200, 150);
    for (size_t i = 0; i < thumbnails().size(); ++i) {
      if (thumbnails().waiting(i)) thumbnails().Answer(i, thumbnails().arg<0>(i), Bytes(jpeg));
    }
    return RunUntil([&] { return covers()->photo_count() >= count; });
  }
  // Answers the display copies asked for with |jpeg| until nothing more is
  // asked: the photos asked for, in order, as their low halves.
  std::vector<int64> AnswerDisplays(const std::string& jpeg = thumb_test::QuartersJpeg(1024, 768)) {
    std::vector<int64> asked;
    const SharpTiles& sharp = covers()->sharp_tiles();
    while (RunUntil([&] { return displays().waiting_count() > 0 || sharp.Settled(); }) &&
           displays().waiting_count() > 0) {
      // A few at a time.
      EXPECT_LE(displays().waiting_count(), sharp.limits().fetches);
      for (size_t i = 0; i < displays().size(); ++i) {
        if (!displays().waiting(i)) continue;
        asked.push_back(displays().arg<0>(i).low);
        displays().Answer(i, displays().arg<0>(i), Bytes(jpeg));
      }
    }
    return asked;
  }

  // The screen checks' findings of photos blown up in the window.
  std::vector<look::Finding> BlownUpPhotos() {
    std::vector<look::Finding> found;
    for (const look::Finding& f : look::CheckScreen(parent_.get(), look::CheckOptions())) {
      if (f.kind == look::Finding::UPSCALED) found.push_back(f);
    }
    return found;
  }

  nav_test::Log log_;
  std::unique_ptr<nav_test::ProgramPageWorld> world_;
  std::unique_ptr<QWidget> parent_;
  std::unique_ptr<QWidget> page_;
};

}  // namespace sharp_test

#endif  // TESTS_SHARP_SHARP_PAGE_TEST_H_
