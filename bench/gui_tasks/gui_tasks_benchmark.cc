// The task list model and its tiles fed 10,000 upload records with names
// (answers from the fake data layer), in a scroll view as the task page
// makes it, on Qt's offscreen platform. Prints each figure beside its goal:
// wall time, and the UI thread's own CPU time, which a busy machine does not
// inflate.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include <QApplication>
#include <QWidget>

#include "base/at_exit.h"
#include "brindle/gui/app_view/task/task_list_data.h"
#include "brindle/gui/app_view/task/task_view_item.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/qt_message_pump.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_theme/fake_clock_timer.h"

namespace {

const int kTasks = 10000;
const int kProgressEvents = 10000;
const int kFinished = 1000;

UniqueID PhotoId(int n) { return UniqueID(n + 1, 9); }

typedef std::chrono::steady_clock Clock;

double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

// Wall and UI-thread CPU seconds of a step.
struct Timing {
  double wall = 0;
  double cpu = 0;
  void Max(const Timing& other) {
    wall = std::max(wall, other.wall);
    cpu = std::max(cpu, other.cpu);
  }
};

Timing Measure(const std::function<void()>& step) {
  Clock::time_point start = Clock::now();
  const double cpu_start = ThreadCpuSeconds();
  step();
  Timing timing;
  timing.cpu = ThreadCpuSeconds() - cpu_start;
  timing.wall = std::chrono::duration<double>(Clock::now() - start).count();
  return timing;
}

double Seconds(const std::function<void()>& step) { return Measure(step).wall; }

double ResidentMegabytes() {
  long pages = 0, resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  fclose(statm);
  return resident * 4096.0 / 1048576.0;
}

void Print(const char* what, double value, double goal, const char* unit, double scale) {
  std::printf("  %-52s %10.3f %s (goal < %.3f %s) %s\n", what, value * scale, unit, goal * scale,
              unit, value < goal ? "ok" : "OVER");
}

void Print(const char* what, const Timing& timing, double goal) {
  std::printf("  %-52s %8.1f ms wall, %8.1f ms CPU (goal < %.0f ms) %s\n", what,
              timing.wall * 1e3, timing.cpu * 1e3, goal * 1e3,
              timing.wall < goal ? "ok" : (timing.cpu < goal ? "ok on CPU, wall OVER" : "OVER"));
}

// The task page's list part: the scroll view with the tile grid.
class Host : public QWidget, public TaskListHost {
 public:
  Host() {
    scroll_view = new ExtensiveScrollView(new ExtensiveScrollBar(true),
                                          new ExtensiveScrollBar(false), nullptr, this);
    list = new ScrollingListCtrl;
    list->SetTopMargin(10);
    list->SetItemWidth(TaskViewItem::kWidth);
    list->SetColumnSpacing(0);
    scroll_view->SetContents(list);
    strip = new ButtonStripView;
  }
  ~Host() override { delete strip; }
  void SetRunning(bool running) override {}
  void ShowEmptyTip(bool show) override {}
  void LayoutPage() override {
    scroll_view->SetBounds(rect());
    scroll_view->Layout();
  }
  ButtonStripView* GetCancelStrip() override { return strip; }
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
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  base::AtExitManager at_exit;
  QtUiThread ui;
  gui_test::FakeDataLayer fake;
  ScopedDataLayer installed(&fake);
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
  const double rss_start = ResidentMegabytes();
  auto model = std::make_unique<TaskListData>(host.list, &host, clock.CreateTimer(),
                                              clock.CreateTimer());
  model->RequestTasks();
  fake.get_all_export_tasks.AnswerLast(scoped_refptr<Protobuf::TaskList>(new Protobuf::TaskList),
                                       true);
  fake.get_all_upload_tasks.AnswerLast(tasks, true);
  const Timing build = Measure([&] {
    fake.get_photos.AnswerLast(photos);
    host.list->FlushLayout();
    host.Settle();
  });

  const double progress = Seconds([&] {
    for (int i = 0; i < kProgressEvents; ++i)
      model->OnUploadProgress(PhotoId((i * 7919) % kTasks), uint64(i % 100), uint64(100));
  }) / kProgressEvents;
  clock.Advance(TaskListData::kProgressPaintMs);

  for (int i = 0; i < kFinished; ++i) model->OnUploadStatus(PhotoId(i * 10), 0);
  const Timing removal = Measure([&] {
    clock.Advance(TaskListData::kRemovalDelayMs);
    host.list->FlushLayout();
  });
  host.Settle();

  ExtensiveScrollBar* bar = host.scroll_view->vertical_scroll_bar();
  Timing longest;
  int steps = 0;
  int over = 0;
  const int page_height = std::max(1, host.scroll_view->GetVisibleRect().height());
  for (int y = 0; y <= host.list->height(); y += page_height) {
    const Timing step = Measure([&] {
      bar->ScrollToPosition(y);
      host.Settle();
    });
    longest.Max(step);
    ++steps;
    if (step.wall >= 0.016) ++over;
  }
  const double growth = ResidentMegabytes() - rss_start;

  const bool counts_ok = model->upload_count() == static_cast<size_t>(kTasks - kFinished);
  std::printf("The task list with %d uploads (offscreen):\n", kTasks);
  Print("build to the first layout", build, 0.300);
  Print("one progress event", progress, 20e-6, "us", 1e6);
  Print("one removal run of 1,000 finished tasks", removal, 0.016);
  Print("longest stall while paging top to bottom", longest, 0.016);
  std::printf("  %-52s %d of %d\n", "paging steps over 16 ms wall", over, steps);
  std::printf("  %-52s %10.1f MB (goal < 100 MB) %s\n", "memory growth (build and paging)", growth,
              growth < 100 ? "ok" : "OVER");
  std::printf("  tiles left after the removal: %s\n", counts_ok ? "as expected" : "WRONG");
  model->Detach();
  host.list->DeleteAllItems();
  model.reset();
  fake.get_photos.Clear();
  return counts_ok ? 0 : 1;
}
