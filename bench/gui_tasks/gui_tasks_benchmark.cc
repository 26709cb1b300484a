// The task list model and its tiles fed 10,000 upload records with names
// (answers from the fake data layer), in a scroll view as the task page
// makes it, on Qt's offscreen platform unless QT_QPA_PLATFORM names another
// (bench/run_all.sh runs it on an Xvfb too), with the thumbnail cache running:
// while paging, the thumbnails the shown tiles ask for are answered with
// JPEG bytes, decoded on the cache's threads and painted. Prints each figure
// beside its goal: wall time, and the UI thread's own CPU time, which a busy
// machine does not inflate.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include "base/at_exit.h"
#include "base/file_util.h"
#include "base/path_service.h"
#include "bench/common/bench_report.h"
#include "bench/common/step_timing.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/tasks/task_list_data.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/qt_message_pump.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_theme/fake_clock_timer.h"
#include "tests/image/test_images.h"
#include "tests/thumbnails/thumb_test_support.h"

using bench_timing::Measure;
using bench_timing::Timing;

namespace {

// Runs four phases in a fixed order on one model and one host window: build, progress events,
// removal, paging. Each phase works on the state the one before it left, so paging scrolls a list
// that has already lost its finished tasks. The fake data layer holds the model's requests until
// main answers them, and the fake clock moves only when main advances it, which lets main choose
// what falls inside each measured step. Figures are gathered along the way and printed together
// after paging.
const int kTasks = 10000;
const int kProgressEvents = 10000;
const int kFinished = 1000;

// Task n and its photo share this id, so the progress and status events below can name a task by
// its number alone. The second part, 9, keeps these ids apart from the collection id (1, 1).
UniqueID PhotoId(int n) { return UniqueID(n + 1, 9); }

typedef std::chrono::steady_clock Clock;

double Seconds(const std::function<void()>& step) { return Measure(step).wall; }

// The second field of statm is the resident size in pages, taken here as 4096 bytes each: 25,600
// pages give 100 MB. Returns 0 if the file cannot be opened or parsed.
double ResidentMegabytes() {
  long pages = 0, resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  fclose(statm);
  return resident * 4096.0 / 1048576.0;
}

// Value and goal are in the same base unit and are compared unscaled; the scale only affects what
// is printed. A goal of 20e-6 s with scale 1e6 prints as 20 us.
void Print(const char* what, double value, double goal, const char* unit, double scale) {
  std::printf("  %-52s %10.3f %s (goal < %.3f %s) %s\n", what, value * scale, unit, goal * scale,
              unit, value < goal ? "ok" : "OVER");
}

// CPU time is consulted only when wall time misses the goal. With a goal of 16 ms, 20 ms wall and
// 12 ms CPU print "ok on CPU, wall OVER", while 20 ms and 18 ms print "OVER".
void Print(const char* what, const Timing& timing, double goal) {
  std::printf("  %-52s %8.1f ms wall, %8.1f ms CPU (goal < %.0f ms) %s\n", what, timing.wall * 1e3,
              timing.cpu * 1e3, goal * 1e3,
              timing.wall < goal ? "ok" : (timing.cpu < goal ? "ok on CPU, wall OVER" : "OVER"));
}

// The task page's list part: the scroll view with the tile grid.
class Host : public QWidget, public TaskListHost {
 public:
  Host() {
    scroll_view =
        new ExtensiveScrollView(new ExtensiveScrollBar(TestTheme(), true),
                                new ExtensiveScrollBar(TestTheme(), false), nullptr, this);
    list = new ScrollingListCtrl;
    list->SetTopMargin(10);
    list->SetItemWidth(TaskViewItem::kWidth);
    list->SetColumnSpacing(0);
    scroll_view->SetContents(list);
    strip = new ButtonStripView;
  }
  // The strip is made without a parent, so Qt's child deletion does not reach it; the scroll view
  // is a child of this widget and goes with it.
  ~Host() override { delete strip; }
  void SetRunning(bool running) override {}
  void ShowEmptyTip(bool show) override {}
  void LayoutPage() override {
    scroll_view->SetBounds(rect());
    scroll_view->Layout();
  }
  ButtonStripView* GetCancelStrip() override { return strip; }
  // Handles the queued events first, then paints at once rather than through a later paint event,
  // so a measured step that calls this includes its own painting.
  void Settle() {
    QCoreApplication::processEvents();
    repaint();
  }

  ExtensiveScrollView* scroll_view;
  ScrollingListCtrl* list;
  ButtonStripView* strip;
};

}  // namespace

int main(int argc, char** argv) {
  std::printf("load average at the start: %s\n", bench_report::LoadAverage().c_str());
  // Must come before the QApplication, which picks its platform plugin while being constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  base::AtExitManager at_exit;
  QtUiThread ui;
  FilePath app_data;
  file_util::CreateNewTempDirectory("task_list_bench", &app_data);
  // In place before the program root is built and its modules start, so a lookup of this folder by
  // them gets the temporary one.
  PathService::Override(base::DIR_LOCAL_APP_DATA, app_data);
  gui_test::FakeDataLayer fake;
  ProgramRoot::Options options;
  options.data_layer = &fake;
  ProgramRoot root(options);
  GuiDataManager* manager = root.modules();
  const bool modules = manager->InitModules();
  ThumbCache* cache = manager->GetThumbCache();
  // Only thumbnails are asked for: each report is one ready.
  thumb_test::ObserverLog counter;
  cache->AddObserver(&counter);
  auto ready = [&counter] { return static_cast<int>(counter.entries.size()); };
  scoped_refptr<base::RefCountedString> jpeg(
      new base::RefCountedString(image_test::MakeJpeg(160, 120)));
  // Answers the thumbnail requests still open; how many.
  size_t answered = 0;
  // The position in the request log is kept between calls, so each call handles only requests made
  // since the last. Requests no longer waiting are passed over and left out of the returned count,
  // yet still move the position on.
  auto answer_thumbnails = [&] {
    int count = 0;
    for (; answered < fake.get_photo_thumbnail.size(); ++answered) {
      if (!fake.get_photo_thumbnail.waiting(answered)) continue;
      fake.get_photo_thumbnail.Answer(answered, fake.get_photo_thumbnail.arg<0>(answered), jpeg);
      ++count;
    }
    return count;
  };
  FakeClock clock;

  scoped_refptr<Protobuf::TaskList> tasks(new Protobuf::TaskList);
  scoped_refptr<Protobuf::PhotoList> photos(new Protobuf::PhotoList);
  for (int i = 0; i < kTasks; ++i) {
    Protobuf::Task* task = tasks->add_tasks();
    task->set_id(PhotoId(i).ToBytes());
    task->set_photo(PhotoId(i).ToBytes());
    task->set_collection_id(UniqueID(1, 1).ToBytes());
    Protobuf::Photo* photo = photos->add_photos();
    photo->set_id(PhotoId(i).ToBytes());
    photo->set_name("IMG_" + std::to_string(i) + ".jpg");
  }

  Host host;
  host.resize(900, 700);
  host.show();
  // Taken after the records are built and the window is shown, so neither counts towards the
  // growth printed at the end.
  const double rss_start = ResidentMegabytes();
  const PageContext context = root.page_context();
  auto model = std::make_unique<TaskListData>(context.data(), *context.theme(), host.list, &host,
                                              clock.CreateTimer(), clock.CreateTimer());
  model->RequestTasks();
  fake.get_all_export_tasks.AnswerLast(scoped_refptr<Protobuf::TaskList>(new Protobuf::TaskList),
                                       true);
  fake.get_all_upload_tasks.AnswerLast(tasks, true);
  // Both task answers are handled before the timing starts; the figure covers the photo answer,
  // the layout and the first painting.
  const Timing build = Measure([&] {
    fake.get_photos.AnswerLast(photos);
    host.list->FlushLayout();
    host.Settle();
  });

  const double progress =
      Seconds([&] {
        // 7919 shares no factor with 10,000, so the events reach every task exactly once in
        // scattered order: 0, 7919, 5838 and so on. The enclosing division turns the total into a
        // mean per event.
        for (int i = 0; i < kProgressEvents; ++i)
          model->OnUploadProgress(PhotoId((i * 7919) % kTasks), uint64(i % 100), uint64(100));
      }) /
      kProgressEvents;
  clock.Advance(TaskListData::kProgressPaintMs);

  // Finishes tasks 0, 10, 20 up to 9,990, so the removals are spread over the whole list instead
  // of forming one block.
  for (int i = 0; i < kFinished; ++i) model->OnUploadStatus(PhotoId(i * 10), 0);
  // One advance of the fake clock covers the whole delay without waiting. The layout is part of
  // this figure, the painting in the Settle that follows is not.
  const Timing removal = Measure([&] {
    clock.Advance(TaskListData::kRemovalDelayMs);
    host.list->FlushLayout();
  });
  host.Settle();

  // Paging: each step scrolls a page and paints; then the thumbnails the
  // new tiles asked for arrive, and each event-loop turn that handles their
  // decoded images (repainting the tiles) is a step of its own.
  ExtensiveScrollBar* bar = host.scroll_view->vertical_scroll_bar();
  Timing longest;
  Timing longest_thumbnail_turn;
  int steps = 0;
  int over = 0;
  int longest_step = 0;
  int turns_over = 0;
  std::vector<double> step_cpu;
  int thumbnails_asked = 0;
  bool thumbnails_late = false;
  // At least 1, so that the paging loop still moves forward if the visible area has no height.
  const int page_height = std::max(1, host.scroll_view->GetVisibleRect().height());
  for (int y = 0; y <= host.list->height(); y += page_height) {
    const Timing step = Measure([&] {
      bar->ScrollToPosition(y);
      host.Settle();
    });
    // Has to run before KeepLongest, which may replace the value compared here. Step numbers start
    // at 0.
    if (step.wall > longest.wall) longest_step = steps;
    longest.KeepLongest(step);
    step_cpu.push_back(step.cpu);
    ++steps;
    if (step.wall >= 0.016) ++over;
    // The total of reports to wait for: with 40 already in and 12 requests answered now, the loop
    // below runs until 52 are in.
    const int expected = ready() + answer_thumbnails();
    thumbnails_asked = static_cast<int>(answered);
    // The decoding runs on the cache's threads: wait for it (a generous
    // limit, so a stuck cache ends the run rather than hanging it).
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(30);
    while (ready() < expected && Clock::now() < limit) {
      // The 5 ms bound stops a turn from taking up further events, but cannot interrupt one being
      // handled, so a slow event still shows up in the figure.
      const Timing turn =
          Measure([&] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
      longest_thumbnail_turn.KeepLongest(turn);
      if (turn.wall >= 0.016) ++turns_over;
    }
    if (ready() < expected) thumbnails_late = true;
    // Paints the whole window once more after the images are in. It can become the longest turn,
    // but is not counted among the turns over 16 ms.
    const Timing repaint = Measure([&] { host.repaint(); });
    longest_thumbnail_turn.KeepLongest(repaint);
  }
  const double growth = ResidentMegabytes() - rss_start;

  const bool counts_ok = model->upload_count() == static_cast<size_t>(kTasks - kFinished);
  std::printf("The task list with %d uploads (%s):\n", kTasks,
              qPrintable(QGuiApplication::platformName()));
  Print("build to the first layout", build, 0.300);
  Print("one progress event", progress, 20e-6, "us", 1e6);
  Print("one removal run of 1,000 finished tasks", removal, 0.016);
  Print("longest stall while paging top to bottom", longest, 0.016);
  Print("longest turn painting arrived thumbnails", longest_thumbnail_turn, 0.016);
  // Sorting loses the step order, which is why the longest step's number was recorded during
  // paging. For an even number of steps the median is the upper of the two middle values.
  std::sort(step_cpu.begin(), step_cpu.end());
  std::printf("  %-52s %d of %d (the longest: step %d; median %.1f ms CPU)\n",
              "paging steps over 16 ms wall", over, steps, longest_step,
              step_cpu.empty() ? 0.0 : step_cpu[step_cpu.size() / 2] * 1e3);
  std::printf("  %-52s %d\n", "thumbnail turns over 16 ms wall", turns_over);
  std::printf("  %-52s %s; %d asked, %d decoded and painted%s\n", "thumbnail cache",
              modules ? "running" : "NOT STARTED", thumbnails_asked, ready(),
              thumbnails_late ? " (some LATE)" : "");
  std::printf("  %-52s %d of %d entries\n", "tiles made at the end", host.list->GetMadeItemCount(),
              host.list->GetItemCount());
  int shown_tiles = 0;
  // The cast gives null for items of other kinds, so only task tiles that are not hidden are
  // counted.
  for (ListItem* item : host.list->items()) {
    if (qobject_cast<TaskViewItem*>(item) && !item->isHidden()) ++shown_tiles;
  }
  std::printf("  %-52s %d\n", "tile widgets shown at the end", shown_tiles);
  std::printf("  %-52s %10.1f MB (goal < 100 MB) %s\n", "memory growth (build and paging)", growth,
              growth < 100 ? "ok" : "OVER");
  std::printf("  tiles left after the removal: %s\n", counts_ok ? "as expected" : "WRONG");
  // The model is detached while the list still has its items, and destroyed while the host and the
  // fake clock it was given are alive. The observer comes off the cache before the modules shut
  // down, and the temporary folder is deleted only after that.
  model->Detach();
  host.list->DeleteAllItems();
  model.reset();
  cache->RemoveObserver(&counter);
  manager->ShutdownModules();
  fake.get_photos.Clear();
  fake.get_photo_thumbnail.Clear();
  PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
  file_util::Delete(app_data, true);
  std::printf("load average at the end: %s\n", bench_report::LoadAverage().c_str());
  // Only correctness decides the exit code: the tile count, the modules' start and the thumbnails'
  // arrival. A missed time or memory goal is printed but does not fail the run.
  return counts_ok && modules && !thumbnails_late ? 0 : 1;
}
