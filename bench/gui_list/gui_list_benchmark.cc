// An album page's list with 10,000 tiles of 165 x 185 in a scroll view,
// shown on Qt's offscreen platform:
//   BM_Fill             adding the tiles until the list is laid out and
//                       painted (goal: under 300 ms);
//   BM_RelayoutOnWidth  a width change of the page, laid out and painted
//                       (goal: under 16 ms);
//   BM_PageThrough      paging from top to bottom, each page scrolled and
//                       painted; "max_stall_ms" is the longest page (goal:
//                       no page over 16 ms).
//   BM_WheelPaintedTiles
//                       lazy tiles the list paints itself (as the photo
//                       page's: selection panel, picture, frame and name drawn
//                       with the theme's painters) over an opaque fill, wheeled
//                       notch by notch to the end and back; each notch's
//                       scroll and the paint of what it brings into view
//                       timed; "longest_ms" the longest notch (goal: under
//                       10 ms). BRINDLE_BENCH_WHEEL_STEPS caps the notches
//                       each way; under callgrind,
//                       --toggle-collect='*WheelNotch*' counts them alone.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>

#include <cstdio>

#include "base/at_exit.h"
#include "bench/common/bench_report.h"
#include "bench/common/wheel_notch.h"
#include "benchmark/benchmark.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/photo_paint.h"
#include "brindle/gui/themes/theme_constants.h"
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

// A photo tile the list paints, drawn as the photo page draws its tiles:
// the selection panel, the picture cut square and scaled into its place, the
// frame and the name.
class PaintedPhotoTile : public ListItem {
 public:
  explicit PaintedPhotoTile(const std::vector<QImage>* pictures) : pictures_(pictures) {}
  void Fill(int number) {
    number_ = number;
    name_ = QString("IMG_%1.jpg").arg(number);
  }
  QSize sizeHint() const override { return QSize(150, 169); }
  void PaintTile(QPainter* painter) override {
    ++g_tiles_painted;
    if (IsSelected()) DrawThemePixmap(TestTheme(), painter, QPoint(0, 0), kPhotoItemSelected);
    const QImage& picture = (*pictures_)[number_ % pictures_->size()];
    const int side = std::min(picture.width(), picture.height());
    DrawPhoto(painter, picture,
              QRect((picture.width() - side) / 2, (picture.height() - side) / 2, side, side),
              QRect(10, 10, 130, 130));
    DrawThemePixmap(TestTheme(), painter, QPoint(7, 7), kPhotoItemFrame);
    painter->setPen(QColor(0x33, 0x33, 0x33));
    painter->drawText(QRect(10, 140, 130, 29), Qt::AlignCenter, name_);
  }

 private:
  const std::vector<QImage>* pictures_;
  int number_ = 0;
  QString name_;
};

class PaintedTileFactory : public ListItemFactory {
 public:
  PaintedTileFactory() {
    // Pictures of their own, as a page's thumbnails are.
    for (int i = 0; i < 64; ++i) {
      QImage picture(160, 120, QImage::Format_RGB32);
      picture.fill(QColor(40 + i * 3, 90, 160 - i));
      pictures_.push_back(picture);
    }
  }
  ListItem* CreateItem(int index) override {
    auto* tile = new PaintedPhotoTile(&pictures_);
    tile->Fill(index);
    return tile;
  }
  bool CanReuseItems() const override { return true; }
  bool ReuseItem(ListItem* item, int index) override {
    static_cast<PaintedPhotoTile*>(item)->Fill(index);
    return true;
  }
  bool PaintsItems() const override { return true; }

 private:
  std::vector<QImage> pictures_;
};

void BM_WheelPaintedTiles(benchmark::State& state) {
  PaintedTileFactory factory;
  std::unique_ptr<Page> page = MakePage(1280, 800);
  page->list->SetItemWidth(150);
  page->list->SetItemFactory(&factory);
  page->list->SetBackgroundColor(QColor(0xf4, 0xf4, 0xf4));
  page->list->AddLazyItems(kTileCount, QSize(150, 169));
  Settle(page.get());
  ExtensiveScrollView* view = page->scroll_view.get();
  const int cap = bench_wheel::WheelStepCap();
  double longest_ms = 0;
  int notches = 0;
  g_tiles_painted = 0;
  for (auto _ : state) {
    for (const int delta : {-120, 120}) {
      int unmoved = 0;
      for (int taken = 0; taken < cap && unmoved < 2; ++taken) {
        const int before = page->list->y();
        const auto start = std::chrono::steady_clock::now();
        bench_wheel::WheelNotch(view, delta);
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        unmoved = page->list->y() == before ? unmoved + 1 : 0;
        if (unmoved) continue;
        longest_ms = std::max(longest_ms, spent.count());
        ++notches;
      }
    }
  }
  state.counters["notches"] = notches;
  state.counters["tiles_painted_per_notch"] = notches ? double(g_tiles_painted) / notches : 0;
  state.counters["longest_ms"] = longest_ms;
  page->list->SetItemFactory(nullptr);
  page.reset();
}
BENCHMARK(BM_WheelPaintedTiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
