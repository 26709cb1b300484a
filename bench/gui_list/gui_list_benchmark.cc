// An album page's list with 10,000 tiles of 165 x 185 in a scroll view,
// shown on Qt's offscreen platform:
//   BM_Fill             adding the tiles until the list is laid out and
//                       painted (goal: under 300 ms);
//   BM_RelayoutOnWidth  a width change of the page, laid out and painted
//                       (goal: under 16 ms);
//   BM_PageThrough      paging from top to bottom, each page scrolled and
//                       painted; "max_stall_ms" is the longest page (goal:
//                       no page over 16 ms).

#include <algorithm>
#include <chrono>
#include <memory>

#include <QApplication>
#include <QPainter>

#include <cstdio>

#include "base/at_exit.h"
#include "bench/common/bench_report.h"
#include "benchmark/benchmark.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "tests/gui_common/test_theme.h"

namespace {

const int kTileCount = 10000;

// Tiles painted, to show that only the visible ones are.
int g_tiles_painted = 0;

// A photo tile as a page draws it: a frame, a picture area and a caption.
class PhotoTile : public ListItem {
 public:
  explicit PhotoTile(int number) : number_(number) {}
  QSize sizeHint() const override { return QSize(165, 185); }

 protected:
  void paintEvent(QPaintEvent*) override {
    ++g_tiles_painted;
    QPainter painter(this);
    painter.fillRect(rect(), IsSelected() ? QColor(0xcc, 0xe4, 0xf7) : QColor(Qt::white));
    painter.fillRect(QRect(17, 10, 130, 130), QColor(0x80 + number_ % 0x70, 0x90, 0xa0));
    painter.drawText(QRect(0, 150, 165, 30), Qt::AlignCenter, QString::number(number_));
  }

 private:
  int number_;
};

struct Page {
  std::unique_ptr<ExtensiveScrollView> scroll_view;
  ScrollingListCtrl* list = nullptr;
};

std::unique_ptr<Page> MakePage(int width, int height) {
  std::unique_ptr<Page> page(new Page());
  page->scroll_view.reset(new ExtensiveScrollView(new ExtensiveScrollBar(TestTheme(), true),
                                                  new ExtensiveScrollBar(TestTheme(), false),
                                                  nullptr));
  page->list = new ScrollingListCtrl();
  page->list->SetTopMargin(10);
  page->list->SetColumnSpacing(0);
  page->list->SetItemWidth(165);
  page->scroll_view->SetContents(page->list);
  page->scroll_view->resize(width, height);
  page->scroll_view->show();
  QCoreApplication::processEvents();
  return page;
}

void Fill(Page* page) {
  for (int i = 0; i < kTileCount; ++i) page->list->AddItem(new PhotoTile(i));
}

// Runs what is posted (the coalesced layout) and paints the page.
void Settle(Page* page) {
  QCoreApplication::processEvents();
  page->scroll_view->repaint();
}

void BM_Fill(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Page> page = MakePage(900, 700);
    state.ResumeTiming();
    Fill(page.get());
    Settle(page.get());
    state.PauseTiming();
    page.reset();
    state.ResumeTiming();
  }
  state.counters["tiles"] = kTileCount;
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_RelayoutOnWidth(benchmark::State& state) {
  std::unique_ptr<Page> page = MakePage(900, 700);
  Fill(page.get());
  Settle(page.get());
  // Scrolled to the middle, so the layout has to keep the view in place.
  page->scroll_view->vertical_scroll_bar()->ScrollToPosition(page->list->height() / 2);
  Settle(page.get());
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    // 900 -> 5 columns, 1100 -> 6 columns: every tile moves.
    page->scroll_view->resize(wide ? 1100 : 900, 700);
    Settle(page.get());
  }
}
BENCHMARK(BM_RelayoutOnWidth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

void BM_PageThrough(benchmark::State& state) {
  std::unique_ptr<Page> page = MakePage(900, 700);
  Fill(page.get());
  Settle(page.get());
  ExtensiveScrollBar* bar = page->scroll_view->vertical_scroll_bar();
  double max_stall_ms = 0;
  int pages = 0;
  g_tiles_painted = 0;
  for (auto _ : state) {
    bar->ScrollToPosition(0);
    Settle(page.get());
    const int page_height = page->scroll_view->viewport()->height();
    for (int y = page_height; y <= page->list->height(); y += page_height) {
      const auto start = std::chrono::steady_clock::now();
      bar->ScrollToPosition(y);
      Settle(page.get());
      const std::chrono::duration<double, std::milli> spent =
          std::chrono::steady_clock::now() - start;
      max_stall_ms = std::max(max_stall_ms, spent.count());
      ++pages;
    }
  }
  state.counters["pages"] = pages;
  state.counters["tiles_painted_per_page"] = pages ? double(g_tiles_painted) / pages : 0;
  state.counters["max_stall_ms"] = max_stall_ms;
}
BENCHMARK(BM_PageThrough)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  std::printf("load average at the start: %s\n", bench_report::LoadAverage().c_str());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  base::AtExitManager at_exit;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("load average at the end: %s\n", bench_report::LoadAverage().c_str());
  return 0;
}
