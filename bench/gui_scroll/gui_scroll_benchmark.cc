// A 10,000-row tree and a 10,000-line simple list: building them, finding
// the row under the mouse, painting a screenful and scrolling.

#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "base/at_exit.h"
#include "bench/common/bench_report.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/tree/simple_list_view.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "tests/gui_common/test_theme.h"

namespace {

const int kRows = 10000;

std::unique_ptr<TreeScrollView> MakeTree() {
  auto tree = std::make_unique<TreeScrollView>(TestTheme(), nullptr);
  tree->SetBounds(QRect(0, 0, 220, 600));
  for (int i = 0; i < kRows / 10; ++i) {
    TreeViewItem* group = tree->AddItem(nullptr, QString("group %1").arg(i), 0, false, false);
    for (int j = 0; j < 9; ++j) tree->AddItem(group, QString("album %1").arg(j), 0, true, false);
  }
  return tree;
}

void BM_TreeBuild(benchmark::State& state) {
  for (auto _ : state) {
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
    painter.translate(0, -visible.y());
    tree->GetRoot()->PaintSubtree(&painter, 0, 0, 220, visible);
  }
}
BENCHMARK(BM_TreePaintScreenful)->Unit(benchmark::kMicrosecond);

void BM_TreeCollapseExpandFirstGroup(benchmark::State& state) {
  std::unique_ptr<TreeScrollView> tree = MakeTree();
  TreeViewItem* first = tree->GetRoot()->GetChild(0);
  for (auto _ : state) {
    first->Collapse(false);
    first->Expand(false);
  }
}
BENCHMARK(BM_TreeCollapseExpandFirstGroup)->Unit(benchmark::kMicrosecond);

void BM_ListBuild(benchmark::State& state) {
  for (auto _ : state) {
    SimpleListScrollView list(TestTheme());
    list.SetBounds(QRect(0, 0, 300, 400));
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
    position = (position + 997) % (kRows * 20);
    list.vertical_scroll_bar()->ScrollToPosition(position);
    list.list_view()->render(&canvas, QPoint(), QRegion(list.GetVisibleRect()));
  }
}
BENCHMARK(BM_ListScrollAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::printf("load average at the start: %s\n", bench_report::LoadAverage().c_str());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  base::AtExitManager at_exit;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("load average at the end: %s\n", bench_report::LoadAverage().c_str());
  return 0;
}
