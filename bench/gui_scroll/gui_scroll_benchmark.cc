// A 10,000-row tree and a 10,000-line simple list: building them, finding
// the row under the mouse, painting a screenful and scrolling. And the photo
// list page of a 10,000-photo album in a 1280 x 800 window wheeled notch by
// notch to the end and back (BM_PhotoPageWheel): each notch's scroll and the
// paint that follows it (what the toolkit repaints once the page's pixels
// have moved) timed; the thumbnails the page asks for arrive between
// notches, untimed, so that every notch paints pictures. It prints the
// longest notch as a figure (goal: under 10 ms) with the median beside it.
// BRINDLE_BENCH_WHEEL_STEPS caps the notches each way (for a run under
// callgrind: --toggle-collect='*WheelNotch*' counts the notches'
// instructions alone).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include "base/at_exit.h"
#include "bench/common/bench_report.h"
#include "bench/common/photo_album_world.h"
#include "bench/common/step_timing.h"
#include "bench/common/wheel_notch.h"
#include "brindle/gui/albums/grid_items.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/controls/tree/simple_list_view.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/shell/qt_message_pump.h"
#include "tests/gui_common/test_theme.h"

namespace {

// Registers Google Benchmark cases for the tree, the simple list and the photo list page, and runs
// them from main once the Qt application and base objects exist. Apart from the two build cases,
// the controls are filled before the timed loop, so only the operation itself counts. The wheel
// case also keeps its own time for each notch, since the framework's total cannot show the longest
// one.
const int kRows = 10000;

std::unique_ptr<TreeScrollView> MakeTree() {
  auto tree = std::make_unique<TreeScrollView>(TestTheme(), nullptr);
  tree->SetBounds(QRect(0, 0, 220, 600));
  // 1,000 groups, each one group row and 9 children: 1,000 + 9,000 = 10,000 rows.
  for (int i = 0; i < kRows / 10; ++i) {
    TreeViewItem* group = tree->AddItem(nullptr, QString("group %1").arg(i), 0, false, false);
    for (int j = 0; j < 9; ++j) tree->AddItem(group, QString("album %1").arg(j), 0, true, false);
  }
  return tree;
}

void BM_TreeBuild(benchmark::State& state) {
  for (auto _ : state) {
    // The tree is destroyed at the end of each pass, so the figure covers tearing it down as well
    // as building it.
    std::unique_ptr<TreeScrollView> tree = MakeTree();
    benchmark::DoNotOptimize(tree->GetPreferredSize());
  }
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond);

void BM_TreeHitTestAtTheBottom(benchmark::State& state) {
  std::unique_ptr<TreeScrollView> tree = MakeTree();
  const int y = tree->GetPreferredSize().height() - 5;
  for (auto _ : state) {
    int part = 0;
    benchmark::DoNotOptimize(tree->tree_view()->GetItemAt(QPoint(40, y), &part));
  }
}
BENCHMARK(BM_TreeHitTestAtTheBottom);

void BM_TreePaintScreenful(benchmark::State& state) {
  std::unique_ptr<TreeScrollView> tree = MakeTree();
  tree->vertical_scroll_bar()->ScrollToPosition(tree->GetPreferredSize().height() / 2);
  QImage canvas(220, 600, QImage::Format_ARGB32_Premultiplied);
  const QRect visible = tree->GetVisibleRect();
  for (auto _ : state) {
    QPainter painter(&canvas);
    // Shifts the content up by the scroll position: with visible.y() at 3,000, say, content from
    // 3,000 on lands at the top of the 600-pixel canvas.
    painter.translate(0, -visible.y());
    tree->GetRoot()->PaintSubtree(&painter, 0, 0, 220, visible);
  }
}
BENCHMARK(BM_TreePaintScreenful)->Unit(benchmark::kMicrosecond);

void BM_TreeCollapseExpandFirstGroup(benchmark::State& state) {
  std::unique_ptr<TreeScrollView> tree = MakeTree();
  TreeViewItem* first = tree->GetRoot()->GetChild(0);
  for (auto _ : state) {
    // Expanding again at the end of each pass gives the next collapse something to do.
    first->Collapse(false);
    first->Expand(false);
  }
}
BENCHMARK(BM_TreeCollapseExpandFirstGroup)->Unit(benchmark::kMicrosecond);

void BM_ListBuild(benchmark::State& state) {
  for (auto _ : state) {
    SimpleListScrollView list(TestTheme());
    list.SetBounds(QRect(0, 0, 300, 400));
    // Updates are off while the rows go in and on again before the height is read. The list is
    // destroyed inside the loop, so that is timed too.
    list.SetUpdatesEnabled(false);
    for (int i = 0; i < kRows; ++i) list.AddRow(QString("unsupported-%1.xyz").arg(i), 0);
    list.SetUpdatesEnabled(true);
    benchmark::DoNotOptimize(list.list_view()->height());
  }
}
BENCHMARK(BM_ListBuild)->Unit(benchmark::kMillisecond);

void BM_ListScrollAndPaint(benchmark::State& state) {
  SimpleListScrollView list(TestTheme());
  list.SetBounds(QRect(0, 0, 300, 400));
  list.SetUpdatesEnabled(false);
  for (int i = 0; i < kRows; ++i) list.AddRow(QString("unsupported-%1.xyz").arg(i), 0);
  list.SetUpdatesEnabled(true);
  QImage canvas(300, 400, QImage::Format_ARGB32_Premultiplied);
  int position = 0;
  for (auto _ : state) {
    // Steps through 0 to 199,999 and wraps: after 199,400 comes 397. As 997 shares no factor with
    // 200,000, no position repeats until all have been used.
    position = (position + 997) % (kRows * 20);
    list.vertical_scroll_bar()->ScrollToPosition(position);
    list.list_view()->render(&canvas, QPoint(), QRegion(list.GetVisibleRect()));
  }
}
BENCHMARK(BM_ListScrollAndPaint)->Unit(benchmark::kMicrosecond);

// The list's scroll offset in its viewport.
int ScrollOffset(PhotoListPage* page) {
  // Scrolling down moves the list up in the viewport: mapped to y = -600, it has an offset of 600.
  return -page->list()->mapTo(page->scroll_view()->viewport(), QPoint(0, 0)).y();
}

void BM_PhotoPageWheel(benchmark::State& state) {
  bench_album::World world;
  QWidget window;
  window.resize(1280, 800);
  auto page = std::make_unique<PhotoListPage>(world.page_context());
  page->resize(window.size());
  page->setParent(&window);
  window.show();
  QCoreApplication::processEvents();
  NavigationParams params("display");
  params.SetUniqueID(kAlbumParamKey, bench_album::kAlbum);
  page->SetParams(&params);
  QCoreApplication::processEvents();
  world.DeliverAskedThumbnails();
  window.repaint();

  ExtensiveScrollView* view = page->scroll_view();
  const int cap = bench_wheel::WheelStepCap();
  std::vector<double> steps;  // wall seconds
  bench_timing::Timing longest;
  for (auto _ : state) {
    for (const int delta : {-120, 120}) {
      int unmoved = 0;
      // A direction ends after two notches in a row that leave the offset alone, or at the cap,
      // which counts such notches too.
      for (int taken = 0; taken < cap && unmoved < 2; ++taken) {
        const int before = ScrollOffset(page.get());
        const bench_timing::Timing step =
            bench_timing::Measure([&] { bench_wheel::WheelNotch(view, delta); });
        state.PauseTiming();
        unmoved = ScrollOffset(page.get()) == before ? unmoved + 1 : 0;
        // A notch against the end scrolls nothing and would distort the median, so it is left out.
        if (!unmoved) {
          steps.push_back(step.wall);
          longest.KeepLongest(step);
        }
        world.DeliverAskedThumbnails();
        state.ResumeTiming();
      }
    }
  }
  std::sort(steps.begin(), steps.end());
  // Stays at 0 when no notch moved the page; an even count gives the upper middle value.
  const double median_ms = steps.empty() ? 0 : steps[steps.size() / 2] * 1e3;
  state.counters["steps"] = static_cast<double>(steps.size());
  state.counters["longest_ms"] = longest.wall * 1e3;
  state.counters["median_ms"] = median_ms;
  char detail[96];
  std::snprintf(detail, sizeof(detail), "cpu %.1f ms; median %.2f ms of %zu notches",
                longest.cpu * 1e3, median_ms, steps.size());
  bench_report::PrintFigure("photo list page of 10,000 photos, longest wheel notch (offscreen)",
                            longest.wall * 1e3, "ms", 10, detail);
  // The page is a child of window but owned by the unique_ptr. Deleting it while window lives
  // takes it off the window's child list, so it is not deleted twice.
  page.reset();
}
// One iteration is already the whole trip to the end and back; more would mix further trips into
// steps.
BENCHMARK(BM_PhotoPageWheel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  std::printf("load average at the start: %s\n", bench_report::LoadAverage().c_str());
  // Must precede QApplication, which picks its platform when constructed; a value already set is
  // kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  base::AtExitManager at_exit;
  QtUiThread ui;
  // QApplication has already taken its own options out of argv, leaving the rest for Benchmark.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("load average at the end: %s\n", bench_report::LoadAverage().c_str());
  return 0;
}
