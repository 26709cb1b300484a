// The photo list page on an album of 10,000 photos (the program's GUI data
// modules over the fake data layer) in a 1280 x 800 window, beside a plain
// QListView in IconMode over a QStandardItemModel holding the same 10,000
// items (the same names, one shared icon), in the same process on the same
// platform: Qt's offscreen one unless QT_QPA_PLATFORM says otherwise (run
// under Xvfb with QT_QPA_PLATFORM=xcb for an X server; bench/run_all.sh does
// both). The two are timed in alternating pairs, a fresh page and a fresh
// view each pair:
//   opening: the album set (SetParams; setModel for the view) to the first
//     paint;
//   paging: the longest step while paging from top to bottom, each page
//     scrolled and painted. Before each step the names are there and the
//     thumbnails the page asked for (the page on screen and the rows around
//     it) have arrived and been decoded, so every step paints pictures, as
//     the view's steps paint its icons. The median step is printed beside
//     the longest: on a busy machine the longest is mostly the machine.
// Each pair gives a ratio (page / view; goal at most 1.0) and the medians
// are printed with the load average. Each time is wall time; the UI
// thread's CPU time for the same stretch is printed beside it (where the two
// differ much the thread waited: for a core, or for the X server).
//
// Then, on the last page: 10,000 names and 10,000 thumbnails arriving in
// batches of 20, the longest piece of UI-thread work they cause (goal: under
// 16 ms).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWidget>

#include "base/at_exit.h"
#include "bench/common/bench_report.h"
#include "bench/common/photo_album_world.h"
#include "bench/common/step_timing.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/albums/grid_items.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/shell/qt_message_pump.h"

using bench_timing::Timing;

namespace {

using bench_album::kAlbum;
using bench_album::PhotoId;
using bench_album::PhotoName;
using bench_album::SettleUntil;
using bench_album::World;

const int kPhotos = bench_album::kAlbumPhotos;
const int kBatch = 20;
const int kWidth = 1280;
const int kHeight = 800;

int Pairs() {
  const char* text = std::getenv("BRINDLE_BENCH_PAIRS");
  const int pairs = text ? std::atoi(text) : 5;
  return pairs > 0 ? pairs : 5;
}

Timing Measure(const std::function<void()>& step) { return bench_timing::Measure(step); }

struct SideFigures {
  Timing open;
  Timing paging;                   // the longest step
  std::vector<double> step_walls;  // every paging step, seconds
  std::vector<double> step_cpus;   // its UI-thread CPU time, seconds
  int steps = 0;
  int over = 0;        // steps of 16 ms or more
  bool whole = false;  // every item there
};

// Pages |bar|-like scrolling from top to bottom: |scroll_to| moves to a
// position, |between| runs untimed after each step.
void Page(int page_height, int content_height, QWidget* window,
          const std::function<void(int)>& scroll_to, const std::function<void()>& between,
          SideFigures* figures) {
  for (int y = 0; y <= content_height; y += page_height) {
    const Timing step = Measure([&] {
      scroll_to(y);
      QCoreApplication::processEvents();
      window->repaint();
    });
    figures->paging.KeepLongest(step);
    figures->step_walls.push_back(step.wall);
    figures->step_cpus.push_back(step.cpu);
    figures->over += step.wall >= 0.016 ? 1 : 0;
    ++figures->steps;
    between();
  }
}

SideFigures RunPage(World* world, std::unique_ptr<PhotoListPage>* kept) {
  SideFigures figures;
  QWidget window;
  window.resize(kWidth, kHeight);
  auto page = std::make_unique<PhotoListPage>(world->page_context());
  page->resize(kWidth, kHeight);
  page->setParent(&window);
  window.show();
  QCoreApplication::processEvents();

  NavigationParams params("display");
  params.SetUniqueID(kAlbumParamKey, kAlbum);
  figures.open = Measure([&] {
    page->SetParams(&params);
    QCoreApplication::processEvents();
    window.repaint();
  });
  figures.whole = page->list()->GetItemCount() == kPhotos;
  world->DeliverAskedThumbnails();

  ExtensiveScrollView* scroll_view = page->scroll_view();
  ExtensiveScrollBar* bar = scroll_view->vertical_scroll_bar();
  Page(
      std::max(1, scroll_view->viewport()->height()), page->list()->height(), &window,
      [bar](int y) { bar->ScrollToPosition(y); }, [world] { world->DeliverAskedThumbnails(); },
      &figures);
  bar->ScrollToPosition(0);
  QCoreApplication::processEvents();
  world->DeliverAskedThumbnails();
  if (kept) {
    page->setParent(nullptr);
    *kept = std::move(page);
  }
  return figures;
}

// The reference: a plain QListView in IconMode (its defaults but for the
// tile and icon size the page has), the same names and one icon shared by
// all items.
std::unique_ptr<QStandardItemModel> ReferenceModel(const QIcon& icon) {
  auto model = std::make_unique<QStandardItemModel>();
  QList<QStandardItem*> items;
  items.reserve(kPhotos);
  for (int i = 0; i < kPhotos; ++i)
    items.append(new QStandardItem(icon, QString::fromStdString(PhotoName(i))));
  model->appendColumn(items);
  return model;
}

SideFigures RunReference(const QIcon& icon) {
  SideFigures figures;
  std::unique_ptr<QStandardItemModel> model = ReferenceModel(icon);
  QListView view;
  view.setViewMode(QListView::IconMode);
  view.setGridSize(PhotoGridItem::GetTileSize());
  view.setIconSize(QSize(130, 130));
  view.resize(kWidth, kHeight);
  view.show();
  QCoreApplication::processEvents();

  figures.open = Measure([&] {
    view.setModel(model.get());
    QCoreApplication::processEvents();
    view.repaint();
  });
  figures.whole = view.model()->rowCount() == kPhotos;
  QScrollBar* bar = view.verticalScrollBar();
  Page(
      std::max(1, view.viewport()->height()), bar->maximum() + bar->pageStep(), &view,
      [bar](int y) { bar->setValue(y); }, [] { QCoreApplication::processEvents(); }, &figures);
  view.setModel(nullptr);
  return figures;
}

// The |share| quantile of |values| (0.5 the median).
double Quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * values.size()));
  return values[at];
}

void PrintSide(const char* name, int pair, const SideFigures& f) {
  std::printf(
      "  pair %d %-9s opening %6.1f ms (cpu %5.1f); paging steps: longest %5.1f ms (cpu "
      "%5.1f), median %4.1f ms (cpu %4.2f), 95%% under %4.1f ms, %d of %d at or over 16 ms%s\n",
      pair, name, f.open.wall * 1e3, f.open.cpu * 1e3, f.paging.wall * 1e3, f.paging.cpu * 1e3,
      Quantile(f.step_walls, 0.5) * 1e3, Quantile(f.step_cpus, 0.5) * 1e3,
      Quantile(f.step_walls, 0.95) * 1e3, f.over, f.steps, f.whole ? "" : "; NOT ALL ITEMS");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication app(argc, argv);
  base::AtExitManager at_exit;
  QtUiThread ui;
  const std::string platform = QApplication::platformName().toStdString();
  World world;
  const QIcon icon(
      QPixmap::fromImage(QImage::fromData(reinterpret_cast<const uchar*>(world.jpeg()->front()),
                                          static_cast<int>(world.jpeg()->size()))));

  const int pairs = Pairs();
  std::printf(
      "The photo list page with %d photos beside a QListView of as many items (%d x %d, "
      "%s, %d pairs); load average before: %s\n",
      kPhotos, kWidth, kHeight, platform.c_str(), pairs, bench_report::LoadAverage().c_str());
  const std::string where = " (" + platform + ")";
  bench_report::PairedRatio open("photo list page opening" + where, "QListView", 1.0);
  bench_report::PairedRatio paging("photo list page longest paging step" + where, "QListView", 1.0);
  bench_report::PairedRatio paging_median("photo list page median paging step" + where, "QListView",
                                          1.0);
  bench_report::PairedRatio open_cpu("photo list page opening, UI CPU" + where, "QListView", 1.0);
  bench_report::PairedRatio paging_cpu("photo list page longest paging step, UI CPU" + where,
                                       "QListView", 1.0);
  bool whole = true;
  std::unique_ptr<PhotoListPage> last_page;
  for (int pair = 0; pair < pairs; ++pair) {
    SideFigures page, view;
    std::unique_ptr<PhotoListPage>* keep = pair + 1 == pairs ? &last_page : nullptr;
    if (pair % 2 == 0) {
      page = RunPage(&world, keep);
      view = RunReference(icon);
    } else {
      view = RunReference(icon);
      page = RunPage(&world, keep);
    }
    PrintSide("page", pair, page);
    PrintSide("QListView", pair, view);
    whole = whole && page.whole && view.whole;
    open.Add(page.open.wall, view.open.wall);
    paging.Add(page.paging.wall, view.paging.wall);
    paging_median.Add(Quantile(page.step_walls, 0.5), Quantile(view.step_walls, 0.5));
    open_cpu.Add(page.open.cpu, view.open.cpu);
    paging_cpu.Add(page.paging.cpu, view.paging.cpu);
  }
  open.Print();
  paging.Print();
  paging_median.Print();
  open_cpu.Print();
  paging_cpu.Print();

  // Names and thumbnails, 20 of each at a time, as the data proxy hands them
  // over, to a page on screen.
  QWidget window;
  window.resize(kWidth, kHeight);
  last_page->setParent(&window);
  window.show();
  QCoreApplication::processEvents();
  ThumbCache* cache = world.thumbnails();
  const int ready_before = world.ready().ready;
  Timing arrivals;
  for (int start = 0; start < kPhotos; start += kBatch) {
    const int end = std::min(kPhotos, start + kBatch);
    arrivals.KeepLongest(Measure([&] {
      world.AddRecords(start, end);
      for (int i = start; i < end; ++i)
        cache->DidGetPhotoThumbnail(kAlbum, PhotoId(i), world.jpeg());
    }));
    arrivals.KeepLongest(SettleUntil([&] { return world.ready().ready - ready_before >= end; }));
  }
  window.repaint();
  const bool all_arrived = world.ready().ready - ready_before >= kPhotos;
  bench_report::PrintFigure(
      "photo list page, longest UI work while names and thumbnails arrive" + where,
      arrivals.wall * 1e3, "ms", 16,
      "cpu " + std::to_string(static_cast<int>(arrivals.cpu * 1e3)) + " ms");
  std::printf("  items filled: %s; thumbnails arrived: %s\n", whole ? "yes" : "NO",
              all_arrived ? "yes" : "NO");
  last_page.reset();
  return whole && all_arrived ? 0 : 1;
}
