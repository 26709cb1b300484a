// The whole program against the demo world of the fake service, on an X
// server (run_gui_e2e_benchmark.sh gives it one). Prints each figure beside
// its goal:
//   start: the brindle executable, as its own process, from the moment it is
//     started to the first paint of the login view (its log line's time);
//     first start in an empty home and the start after it (goal < 1 s);
//   log-in: the click on the login button to the main window painted with
//     the home page shown (reported);
//   opening: the click on the album's row in the left panel to the first
//     window paint in which every tile on screen has its thumbnail (goal <
//     300 ms), with the stages on the way: the screen's tiles laid out, their
//     thumbnails asked, their photo records come, their first and last
//     thumbnail stored;
//   memory: the resident set's peak while scrolling the album to its end
//     and back, minus the resident set before opening it (goal < 300 MB);
//   stall: the longest gap of a 1 ms timer on the UI thread while scrolling
//     wheel step by step (goal < 10 ms); the longest gaps (in wall and in
//     UI-thread CPU time) are listed with the longest events and tasks that
//     ran in them (turn_trace.h), naming what the thread was doing.
// The figures other than start come from the program's own code run in a
// process of the benchmark (the same code the executable runs after making
// its QApplication): clicks, paints and the timer probe need its widgets and
// its loop. Each album, the 10,000-photo one and a 100-photo one, is opened
// in a first program run with an empty cache (cold) and in a second run on
// the same cache (warm). The fake service runs in a process of its own, so
// that its memory and threads stay out of the figures.
//
//   gui_e2e_benchmark              the whole benchmark
//   gui_e2e_benchmark --service    the fake service (used by the benchmark)
//   gui_e2e_benchmark --run ...    one program run (used by the benchmark)

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "bench/common/bench_report.h"
#include "bench/gui_e2e/turn_trace.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/photos.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/home/home_page.h"
#include "brindle/shell/app_main.h"
#include "brindle/shell/program_root.h"
#include "core/account/password_keyring.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/unique_id.h"
#include "tests/common/ui_loop_test.h"
#include "tests/fake_service/account_handlers.h"
#include "tests/fake_service/demo_world.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/handler_util.h"
#include "tests/fake_service/update_handlers.h"
#include "tests/gui_e2e/photo_screen.h"
#include "tests/gui_e2e/program_test.h"

extern char** environ;

namespace {

using e2e::root;

typedef std::chrono::steady_clock Clock;

const int kHundredPhotos = 100;
// The longest the UI thread may be away while the album scrolls, ms.
const double kStallGoalMs = 10;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The demo world's id of an album named |name| (its own ids: "DEMOALBM" and
// the name, 16 bytes, the last one 1).
std::string DemoAlbumId(const std::string& name) {
  std::string id = "DEMOALBM" + name;
  id.resize(16, '\0');
  id[15] = 1;
  return id;
}

// A photo id the demo world makes the pictures of (the large album's tag).
std::string LargeTagPhotoId(uint64_t n) {
  std::string id = "DEMOBIG1";
  for (int shift = 56; shift >= 0; shift -= 8) id.push_back(static_cast<char>((n >> shift) & 0xff));
  return id;
}

// ---------------------------------------------------------------------------
// The fake service process: the demo world plus an own album of 100 photos.

void AddHundredAlbum(fake::PhotoWorld* world) {
  const std::string album_id = DemoAlbumId("hundred");
  Protobuf::Collection album;
  album.set_id(album_id);
  album.set_name("100张");
  album.set_owner_id(fake::DemoWorld::kDemoUser);
  album.set_type(Protobuf::NONE);
  album.set_create_time(1700000000000LL);
  album.set_last_modify(1700000000000LL);
  album.set_shared_path("own/" + fake::BytesToHex(album_id));
  world->PutAlbum(fake::DemoWorld::kDemoUser, album);
  for (int n = 1; n <= kHundredPhotos; ++n) {
    Protobuf::Photo photo;
    photo.set_id(LargeTagPhotoId(20000 + n));
    photo.set_name("IMG_H" + std::to_string(n) + ".JPG");
    photo.set_lastmodify(1700100000000LL + n);
    photo.set_collectionid(album_id);
    photo.set_width(1600);
    photo.set_height(1200);
    photo.set_originaldatatime(1700000000000LL + n * 60000LL);
    world->PutPhoto(fake::DemoWorld::kDemoUser, photo, {album_id});
  }
}

int ServiceMain() {
  fake::FakeService service;
  fake::AccountService account(&service);
  fake::UpdateServer updates(&service);
  // Stopping the data layer waits for the push poll: hold it briefly.
  account.set_push_hold(std::chrono::milliseconds(300));
  fake::DemoWorld demo(&service, &account);
  AddHundredAlbum(demo.world());
  // A real service has every thumbnail and display copy stored already. The
  // demo world encodes its pictures when first asked for, so make them all
  // before the program starts: a cold first screen then times the program,
  // not the fake encoding JPEGs.
  for (uint64_t n = 1; n <= fake::DemoWorld::kGeneratedPictures; ++n) {
    fake::FakePhoto picture;
    if (!demo.world()->Content(LargeTagPhotoId(n), &picture)) return 1;
  }
  if (!service.Start()) return 1;
  std::printf("server_path=%s\nca_bundle=%s\nconfig_json=%s\nready\n",
              service.server_path().c_str(), service.ca_bundle_path().c_str(),
              demo.PagesConfigJson().c_str());
  std::fflush(stdout);
  // Serves until the benchmark closes its end of stdin.
  char buffer[64];
  while (fread(buffer, 1, sizeof(buffer), stdin) > 0) {
  }
  service.Stop();
  return 0;
}

// ---------------------------------------------------------------------------
// One program run in this process.

// Tells when a watched condition held as a paint of the main window began:
// the moment that paint ended.
class BenchApplication : public QApplication {
 public:
  BenchApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  void Watch(std::function<bool()> condition) {
    condition_ = std::move(condition);
    painted_ = false;
  }
  bool painted() const { return painted_; }
  Clock::time_point painted_at() const { return painted_at_; }

  // From now on every delivered event is timed into |trace|.
  void set_trace(TurnTrace* trace) { trace_ = trace; }

  bool notify(QObject* receiver, QEvent* event) override {
    if (!trace_) return Deliver(receiver, event);
    const char* receiver_class = TurnTrace::ClassOf(receiver);
    const char* owner = event->type() == QEvent::Timer ? TurnTrace::OwnerOf(receiver) : nullptr;
    const int type = event->type();
    const TurnTrace::Mark mark = trace_->Begin();
    const bool result = Deliver(receiver, event);
    trace_->End(mark, receiver_class, owner, type);
    return result;
  }

 private:
  bool Deliver(QObject* receiver, QEvent* event) {
    if (!condition_ || !IsMainWindowPaint(receiver, event))
      return QApplication::notify(receiver, event);
    const bool ready = condition_();
    const bool result = QApplication::notify(receiver, event);
    if (ready) {
      painted_at_ = Clock::now();
      painted_ = true;
      condition_ = nullptr;
    }
    return result;
  }

  static bool IsMainWindowPaint(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::UpdateRequest && event->type() != QEvent::Expose) return false;
    QWidget* window = e2e::MainWindowWidget();
    return window && (receiver == window || receiver == window->windowHandle());
  }

  TurnTrace* trace_ = nullptr;
  std::function<bool()> condition_;
  bool painted_ = false;
  Clock::time_point painted_at_;
};

// A 1 ms timer on the UI thread; the longest gap between its runs.
class StallProbe {
 public:
  // |trace|, when given, is told of each gap.
  explicit StallProbe(TurnTrace* trace = nullptr) : trace_(trace) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    longest_ = 0;
    gaps_.clear();
    last_ = Clock::now();
    cpu_start_ = ThreadCpuMs();
    last_cpu_ = cpu_start_;
    timer_.start();
  }
  void Stop() { timer_.stop(); }
  double longest_ms() const { return longest_; }
  // The gaps since Start: how many, how many of a length or more, and the one
  // 99% of them stay under; the UI thread's CPU time since Start.
  size_t gap_count() const { return gaps_.size(); }
  size_t gaps_over(double ms) const {
    return std::count_if(gaps_.begin(), gaps_.end(), [ms](double gap) { return gap >= ms; });
  }
  double percentile_ms(double fraction) const {
    if (gaps_.empty()) return -1;
    std::vector<double> sorted(gaps_);
    const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(fraction * sorted.size()));
    std::nth_element(sorted.begin(), sorted.begin() + at, sorted.end());
    return sorted[at];
  }
  double cpu_ms() const { return ThreadCpuMs() - cpu_start_; }
  // Runs at each tick from now on (none: nothing).
  void set_on_tick(std::function<void()> on_tick) { on_tick_ = std::move(on_tick); }
  // Runs the loop until the probe has run |ticks| more times.
  void WaitTicks(int ticks) {
    QEventLoop loop;
    target_ = ticks_ + ticks;
    waiting_ = &loop;
    loop.exec();
    waiting_ = nullptr;
  }

 private:
  static double ThreadCpuMs() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
  }

  void Tick() {
    const Clock::time_point now = Clock::now();
    const double gap = Ms(now - last_);
    longest_ = std::max(longest_, gap);
    gaps_.push_back(gap);
    last_ = now;
    const double cpu = ThreadCpuMs();
    if (trace_) trace_->OnGap(gap, cpu - last_cpu_);
    last_cpu_ = cpu;
    ++ticks_;
    if (on_tick_) on_tick_();
    if (waiting_ && ticks_ >= target_) waiting_->quit();
  }

  TurnTrace* trace_;
  QTimer timer_;
  Clock::time_point last_;
  double last_cpu_ = 0;
  double longest_ = 0;
  std::vector<double> gaps_;
  double cpu_start_ = 0;
  long ticks_ = 0;
  long target_ = 0;
  QEventLoop* waiting_ = nullptr;
  std::function<void()> on_tick_;
};

// Where the time of an album's opening goes, in ms after the click: the
// screen's tiles laid out (seen at the probe's ticks), their thumbnails all
// asked for (in flight or held), then, as the program tells them, the
// screen's photo records come and its first and last thumbnail stored.
class OpenStages : public ThumbCacheObserver, public PhotosModelObserver {
 public:
  OpenStages(const UniqueID& album, size_t count, Clock::time_point start)
      : album_(album), count_(count), start_(start) {
    root()->modules()->GetThumbCache()->AddObserver(this);
    root()->modules()->GetPhotosModel()->AddObserver(this);
  }
  ~OpenStages() override {
    if (ThumbCache* cache = root()->modules()->GetThumbCache()) cache->RemoveObserver(this);
    if (PhotosModel* photos = root()->modules()->GetPhotosModel()) photos->RemoveObserver(this);
  }

  // At each tick of the probe until the thumbnails are asked for.
  void Tick() {
    if (asked_ms >= 0) return;
    if (screen_.empty()) {
      const std::vector<UniqueID> photos = e2e::ScreenPhotos(album_, count_);
      if (photos.empty()) return;
      laid_out_ms = Now();
      PhotosModel* model = root()->modules()->GetPhotosModel();
      ThumbCache* cache = root()->modules()->GetThumbCache();
      for (const UniqueID& photo : photos) {
        const PhotoRecord* record = model->FindPhoto(photo);
        if (!record || !record->photo) without_record_.insert(photo);
        if (cache->PeekPhotoThumbnail(photo).isNull()) without_thumbnail_.insert(photo);
      }
      screen_.insert(photos.begin(), photos.end());
      if (without_record_.empty()) records_ms = laid_out_ms;
      if (without_thumbnail_.empty()) first_thumbnail_ms = thumbnails_ms = laid_out_ms;
    }
    const ThumbCache* cache = root()->modules()->GetThumbCache();
    for (const UniqueID& photo : without_thumbnail_)
      if (!cache->photo_queue().IsInFlight(AlbumPhotoKey(album_, photo))) return;
    asked_ms = Now();
  }

  void OnPhotoAdded(const PhotoRecord& record) override {
    if (!screen_.count(record.id) || !without_record_.erase(record.id)) return;
    if (without_record_.empty()) records_ms = Now();
  }
  void OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                             const QImage& thumbnail) override {
    if (!screen_.count(photo) || !without_thumbnail_.erase(photo)) return;
    if (first_thumbnail_ms < 0) first_thumbnail_ms = Now();
    if (without_thumbnail_.empty()) thumbnails_ms = Now();
  }

  double laid_out_ms = -1;
  double asked_ms = -1;
  double records_ms = -1;
  double first_thumbnail_ms = -1;
  double thumbnails_ms = -1;

 private:
  double Now() const { return Ms(Clock::now() - start_); }

  const UniqueID album_;
  const size_t count_;
  const Clock::time_point start_;
  std::set<UniqueID> screen_;
  std::set<UniqueID> without_record_;
  std::set<UniqueID> without_thumbnail_;
};

long ReadStatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, length, key) == 0) return std::atol(line.c_str() + length + 1);
  }
  return -1;
}

// Makes the peak resident set the current one.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

bool HomeShown() {
  QWidget* window = e2e::MainWindowWidget();
  HomePage* home = window ? window->findChild<HomePage*>() : nullptr;
  return home && home->isVisible();
}

// The list's scroll offset in its viewport.
int ScrollOffset(PhotoListPage* page) {
  return -page->list()->mapTo(page->scroll_view()->viewport(), QPoint(0, 0)).y();
}

void WheelStep(PhotoListPage* page, int delta) {
  ExtensiveScrollView* view = page->scroll_view();
  const QPoint local = view->rect().center();
  QWheelEvent wheel(QPointF(local), QPointF(view->mapToGlobal(local)), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
}

// Wheels until the offset stops moving; the steps taken.
int WheelToEnd(PhotoListPage* page, int delta, StallProbe* probe, TurnTrace* trace) {
  int steps = 0;
  int unmoved = 0;
  while (unmoved < 3 && steps < 200000) {
    const int before = ScrollOffset(page);
    trace->NoteStep();
    WheelStep(page, delta);
    probe->WaitTicks(2);
    unmoved = ScrollOffset(page) == before ? unmoved + 1 : 0;
    ++steps;
  }
  return steps;
}

struct RunFigures {
  double log_in_ms = -1;
  double open_ms = -1;
  // The stages of the opening (OpenStages), ms after the click.
  double laid_out_ms = -1;
  double asked_ms = -1;
  double records_ms = -1;
  double first_thumbnail_ms = -1;
  double thumbnails_ms = -1;
  long rss_before_kb = -1;
  long rss_peak_kb = -1;
  double stall_ms = -1;
  double stall_p99_ms = -1;
  size_t gaps = 0;
  size_t gaps_over_goal = 0;
  double scroll_wall_ms = -1;
  double scroll_cpu_ms = -1;
  int steps = 0;
  // What ran in the longest gaps while scrolling.
  TurnTrace trace;
  std::string failure;
};

class BenchHooks : public e2e::RootKeepingHooks {
 public:
  BenchHooks(BenchApplication* app, const UniqueID& album, size_t count, RunFigures* figures,
             Brindle::PasswordKeyring* keyring)
      : app_(app), album_(album), count_(count), figures_(figures), keyring_(keyring) {}

  Brindle::PasswordKeyring* GetKeyring() override { return keyring_; }

  void OnMainUIReady() override {
    QTimer::singleShot(0, [this] {
      Drive();
      raise(SIGTERM);
    });
  }

 private:
  void Drive() {
    app_->set_trace(&figures_->trace);
    StallProbe probe(&figures_->trace);
    probe.Start();
    if (!e2e::WaitForLoginView()) return Fail("no login view");
    QWidget* id = e2e::FindVisible("login.own.id");
    QWidget* password = e2e::FindVisible("login.own.password");
    QWidget* button = e2e::FindVisible("login.own.submit");
    if (!id || !password || !button) return Fail("no login form");
    e2e::TypeInto(id, QString::fromUtf8(fake::DemoWorld::kDemoLogin));
    e2e::TypeInto(password, QString::fromUtf8(fake::DemoWorld::kDemoPassword));
    app_->Watch(HomeShown);
    Clock::time_point start = Clock::now();
    e2e::Click(button);
    if (!e2e::WaitFor([this] { return app_->painted(); })) return Fail("no home page");
    figures_->log_in_ms = Ms(app_->painted_at() - start);

    // The album's row once the sync has brought it.
    TreeView* tree = nullptr;
    QPoint point;
    if (!e2e::WaitFor([&] { return e2e::FindOwnAlbumRow(album_, &tree, &point); }))
      return Fail("no row for the album");
    // Let the log-in's work (home page, sync, left panel) finish.
    probe.WaitTicks(1000);

    ResetPeak();
    figures_->rss_before_kb = ReadStatusKb("VmRSS:");
    app_->Watch([this] { return e2e::ScreenFilled(album_, count_); });
    start = Clock::now();
    {
      OpenStages stages(album_, count_, start);
      probe.set_on_tick([&stages] { stages.Tick(); });
      e2e::Click(tree, point);
      const bool painted = e2e::WaitFor([this] { return app_->painted(); }, 120000);
      probe.set_on_tick(nullptr);
      if (!painted) return Fail("the first screen was not filled");
      figures_->laid_out_ms = stages.laid_out_ms;
      figures_->asked_ms = stages.asked_ms;
      figures_->records_ms = stages.records_ms;
      figures_->first_thumbnail_ms = stages.first_thumbnail_ms;
      figures_->thumbnails_ms = stages.thumbnails_ms;
    }
    figures_->open_ms = Ms(app_->painted_at() - start);

    PhotoListPage* page = e2e::ShownPhotoPage();
    probe.Start();
    figures_->trace.Start();
    const Clock::time_point scroll_start = Clock::now();
    figures_->steps = WheelToEnd(page, -120, &probe, &figures_->trace);
    figures_->steps += WheelToEnd(page, 120, &probe, &figures_->trace);
    figures_->trace.Stop();
    figures_->scroll_wall_ms = Ms(Clock::now() - scroll_start);
    figures_->scroll_cpu_ms = probe.cpu_ms();
    figures_->stall_ms = probe.longest_ms();
    figures_->stall_p99_ms = probe.percentile_ms(0.99);
    figures_->gaps = probe.gap_count();
    figures_->gaps_over_goal = probe.gaps_over(kStallGoalMs);
    if (!e2e::WaitFor([this] { return e2e::ScreenFilled(album_, count_); }, 120000))
      return Fail("the first screen was not filled again");
    figures_->rss_peak_kb = ReadStatusKb("VmHWM:");
    probe.Stop();
  }

  void Fail(const std::string& what) { figures_->failure = what; }

  BenchApplication* app_;
  UniqueID album_;
  size_t count_;
  RunFigures* figures_;
  Brindle::PasswordKeyring* const keyring_;
};

void PrintFigure(const char* what, double value, const char* unit, double goal) {
  if (value < 0) {
    std::printf("    %-50s %10s\n", what, "n/a");
  } else if (goal > 0) {
    std::printf("    %-50s %10.1f %s (goal < %.0f %s) %s\n", what, value, unit, goal, unit,
                value < goal ? "ok" : "OVER");
  } else {
    std::printf("    %-50s %10.1f %s\n", what, value, unit);
  }
}

// --run <exe folder> <album: large|hundred> <label>
int RunMain(int argc, char** argv) {
  const FilePath exe_dir(argv[2]);
  const bool large = std::string(argv[3]) == "large";
  const std::string label = argv[4];
  logging::InitLogging(std::string(getenv("HOME")) + "/log.txt");
  BenchApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  PathService::Override(base::DIR_EXE, exe_dir);
  Brindle::InMemoryPasswordKeyring keyring;

  const UniqueID album = UniqueID::FromBytes(DemoAlbumId(large ? "large" : "hundred"));
  const size_t count = large ? fake::DemoWorld::kLargeAlbumPhotos : kHundredPhotos;
  RunFigures figures;
  BenchHooks hooks(&app, album, count, &figures, &keyring);
  const int code = RunApplication(&hooks);
  app.set_trace(nullptr);

  std::printf("  %s album, %s (%d wheel steps to the end and back):\n",
              large ? "10,000-photo" : "100-photo", label.c_str(), figures.steps);
  PrintFigure("log-in click to home page painted", figures.log_in_ms, "ms", 0);
  PrintFigure("album click to first screen of thumbnails painted", figures.open_ms, "ms", 300);
  PrintFigure("  the screen's tiles laid out", figures.laid_out_ms, "ms", 0);
  PrintFigure("  their thumbnails asked for", figures.asked_ms, "ms", 0);
  PrintFigure("  their photo records come", figures.records_ms, "ms", 0);
  PrintFigure("  their first thumbnail stored", figures.first_thumbnail_ms, "ms", 0);
  PrintFigure("  their last thumbnail stored", figures.thumbnails_ms, "ms", 0);
  PrintFigure("RSS growth, scrolled to the end and back",
              figures.rss_peak_kb < 0 ? -1 : (figures.rss_peak_kb - figures.rss_before_kb) / 1024.0,
              "MB", 300);
  PrintFigure("longest UI-thread stall, wheel step by step", figures.stall_ms, "ms", kStallGoalMs);
  // What the longest gap is one of: on a busy machine it is mostly the
  // thread waiting for a core, which the CPU time beside the wall time shows.
  PrintFigure("  99th percentile of the UI-thread gaps", figures.stall_p99_ms, "ms", 0);
  std::printf("    %-50s %10zu of %zu\n", "  UI-thread gaps of 10 ms or more",
              figures.gaps_over_goal, figures.gaps);
  const int steps = std::max(figures.steps, 1);
  PrintFigure("  wall time per wheel step",
              figures.scroll_wall_ms < 0 ? -1 : figures.scroll_wall_ms / steps, "ms", 0);
  PrintFigure("  UI-thread CPU time per wheel step",
              figures.scroll_cpu_ms < 0 ? -1 : figures.scroll_cpu_ms / steps, "ms", 0);
  if (!figures.trace.longest_by_wall().empty()) figures.trace.Print(4);
  if (!figures.failure.empty()) std::printf("    FAILED: %s\n", figures.failure.c_str());
  std::fflush(stdout);
  return figures.failure.empty() && code == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// The benchmark: the service, the executable's starts, the program runs.

bool WriteText(const FilePath& path, const std::string& text) {
  return file_util::WriteFile(path, text.data(), static_cast<int>(text.size())) ==
         static_cast<int>(text.size());
}

// A home of its own with the cache folder chosen; the environment points
// at it.
bool MakeHome(const FilePath& home) {
  const FilePath data = home.Append("data");
  const FilePath product = data.Append("Driftframe");
  if (!file_util::CreateDirectory(product) || !file_util::CreateDirectory(home.Append("config")) ||
      !file_util::CreateDirectory(home.Append("state")) ||
      !file_util::CreateDirectory(home.Append("cache")))
    return false;
  return WriteText(product.Append("profile.json"),
                   "{\"profile_path\": \"" + home.Append("profile").value() + "\"}");
}

void UseHome(const FilePath& home) {
  setenv("HOME", home.value().c_str(), 1);
  setenv("XDG_DATA_HOME", home.Append("data").value().c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.Append("config").value().c_str(), 1);
  setenv("XDG_STATE_HOME", home.Append("state").value().c_str(), 1);
  setenv("XDG_CACHE_HOME", home.Append("cache").value().c_str(), 1);
}

pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Milliseconds since local midnight now, and of a log line's time
// ("[pid:tid:MMDD/HHMMSS.mmm:...").
double LocalMsOfDay() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000.0 + now.tv_usec / 1000.0;
}

double LogLineMsOfDay(const std::string& line) {
  const size_t slash = line.find('/');
  if (slash == std::string::npos || line.size() < slash + 11) return -1;
  const std::string t = line.substr(slash + 1, 10);  // HHMMSS.mmm
  const int h = std::atoi(t.substr(0, 2).c_str()), m = std::atoi(t.substr(2, 2).c_str()),
            s = std::atoi(t.substr(4, 2).c_str()), ms = std::atoi(t.substr(7, 3).c_str());
  return ((h * 60 + m) * 60 + s) * 1000.0 + ms;
}

// Starts the executable in |program_dir| and waits for its login view; the
// time from its start to the paint, or -1.
double MeasureStart(const FilePath& program_dir) {
  const FilePath log = program_dir.Append("log.txt");
  file_util::Delete(log, false);
  const double started = LocalMsOfDay();
  const pid_t pid = Spawn({program_dir.Append("brindle").value()}, nullptr);
  if (pid < 0) return -1;
  double painted = -1;
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(120);
  while (painted < 0 && Clock::now() < limit) {
    std::ifstream in(log.value());
    std::string line;
    while (std::getline(in, line))
      if (line.find("Login view painted") != std::string::npos) painted = LogLineMsOfDay(line);
    if (painted < 0) usleep(1000);
  }
  kill(pid, SIGTERM);
  WaitExit(pid);
  if (painted < 0) return -1;
  double elapsed = painted - started;
  if (elapsed < -12 * 3600 * 1000.0) elapsed += 24 * 3600 * 1000.0;  // past midnight
  return elapsed;
}

int BenchmarkMain(const char* self) {
  FilePath temp;
  if (!file_util::CreateNewTempDirectory("brindle_e2e_bench", &temp)) return 1;

  // The service, stdin and stdout through pipes.
  int to_service[2], from_service[2];
  if (pipe(to_service) != 0 || pipe(from_service) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_service[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_service[1], 1);
  posix_spawn_file_actions_addclose(&actions, to_service[1]);
  posix_spawn_file_actions_addclose(&actions, from_service[0]);
  const pid_t service = Spawn({self, "--service"}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(to_service[0]);
  close(from_service[1]);
  if (service < 0) return 1;
  std::string server_path, ca_bundle, config_json;
  {
    FILE* out = fdopen(from_service[0], "r");
    char buffer[4096];
    while (fgets(buffer, sizeof(buffer), out)) {
      std::string line(buffer);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (line == "ready") break;
      const size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
      if (key == "server_path") server_path = value;
      if (key == "ca_bundle") ca_bundle = value;
      if (key == "config_json") config_json = value;
    }
  }
  if (server_path.empty()) {
    std::fprintf(stderr, "the fake service did not start\n");
    return 1;
  }

  // The program folder: the executable (its log is written beside it) and
  // data/ naming the service.
  const FilePath program = temp.Append("program");
  if (!file_util::CreateDirectory(program.Append("data")) ||
      !WriteText(program.Append("data").Append("ProviderConfig.json"),
                 data_layer_test::ProviderConfigJson(server_path, ca_bundle)) ||
      !WriteText(program.Append("data").Append("config.json"), config_json) ||
      (link(BRINDLE_EXECUTABLE, program.Append("brindle").value().c_str()) != 0 &&
       !file_util::CopyFile(FilePath(BRINDLE_EXECUTABLE), program.Append("brindle")))) {
    std::fprintf(stderr, "cannot make the program folder\n");
    return 1;
  }
  chmod(program.Append("brindle").value().c_str(), 0755);

  std::printf("The whole program against the demo world (fake service in its own process)\n");
  std::printf("  the brindle executable, process start to login view painted:\n");
  const FilePath start_home = temp.Append("start-home");
  MakeHome(start_home);
  UseHome(start_home);
  PrintFigure("first start (empty home)", MeasureStart(program), "ms", 1000);
  PrintFigure("second start", MeasureStart(program), "ms", 1000);
  std::fflush(stdout);

  int failures = 0;
  const struct {
    const char* album;
    const char* home;
    const char* label;
  } runs[] = {{"large", "large-home", "cold cache"},
              {"large", "large-home", "warm cache (second run)"},
              {"hundred", "hundred-home", "cold cache"},
              {"hundred", "hundred-home", "warm cache (second run)"}};
  // BRINDLE_BENCH_ALBUMS="large" (or "hundred") runs only that album's two runs.
  const char* albums = std::getenv("BRINDLE_BENCH_ALBUMS");
  for (const auto& run : runs) {
    if (albums && *albums && std::string(albums).find(run.album) == std::string::npos) continue;
    const FilePath home = temp.Append(run.home);
    if (!file_util::PathExists(home)) MakeHome(home);
    UseHome(home);
    const pid_t pid = Spawn({self, "--run", program.value(), run.album, run.label}, nullptr);
    if (pid < 0 || WaitExit(pid) != 0) ++failures;
  }

  close(to_service[1]);
  WaitExit(service);
  file_util::Delete(temp, true);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--service") return ServiceMain();
  if (argc >= 5 && std::string(argv[1]) == "--run") return RunMain(argc, argv);
  std::printf("load average at the start: %s\n", bench_report::LoadAverage().c_str());
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return 1;
  self[length] = '\0';
  const int result = BenchmarkMain(self);
  std::printf("load average at the end: %s\n", bench_report::LoadAverage().c_str());
  return result;
}
