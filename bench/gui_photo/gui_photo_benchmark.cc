// The photo detail's image view in a 1920 x 1080 window on Qt's offscreen
// platform (photo records from the fake data layer): each wheel step is sent
// and the view repainted at once; the time of both is one step. Prints the
// slowest and the median step beside the goal, for a 1366 x 1024 display
// copy and for a 6000 x 4000 original swapped in for it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>

#include "base/at_exit.h"
#include "bench/common/bench_report.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/photos.h"
#include "brindle/gui/photo_view/image_display_view.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/qt_message_pump.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/wire_messages.h"

namespace {

const double kGoalMs = 16.0;
const int kSteps = 12;

typedef std::chrono::steady_clock Clock;

// A picture with detail everywhere (smooth scaling has work to do).
QImage Picture(const QSize& size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0, Qt::darkBlue);
  gradient.setColorAt(0.5, Qt::yellow);
  gradient.setColorAt(1, Qt::darkGreen);
  painter.fillRect(image.rect(), gradient);
  painter.setPen(Qt::white);
  for (int x = 0; x < size.width(); x += 37)
    painter.drawLine(x, 0, size.width() - x, size.height());
  return image;
}

struct Figures {
  double slowest_ms = 0;
  double median_ms = 0;
  double first_ms = 0;
};

// Wheel steps in, then out again, over the middle of the view.
Figures WheelSteps(ImageDisplayView* view) {
  std::vector<double> steps;
  const QPointF middle(view->width() / 2, view->height() / 2);
  for (int direction : {120, -120}) {
    for (int i = 0; i < kSteps; ++i) {
      QWheelEvent event(middle, view->mapToGlobal(middle), QPoint(), QPoint(0, direction),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      const Clock::time_point start = Clock::now();
      QApplication::sendEvent(view, &event);
      view->repaint();
      steps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  Figures figures;
  figures.first_ms = steps.front();
  std::vector<double> sorted = steps;
  std::sort(sorted.begin(), sorted.end());
  figures.slowest_ms = sorted.back();
  figures.median_ms = sorted[sorted.size() / 2];
  return figures;
}

void Print(const char* what, const Figures& figures) {
  std::printf("  %-34s slowest %7.2f ms, median %6.2f ms, first %6.2f ms (goal < %.0f ms) %s\n",
              what, figures.slowest_ms, figures.median_ms, figures.first_ms, kGoalMs,
              figures.slowest_ms < kGoalMs ? "ok" : "OVER");
}

// Photo 1 recorded at |recorded|, shown fitted from |display|, then, when
// |original| is not empty, with the original swapped in as a zoom asks.
Figures Measure(ProgramRoot* root, const QSize& recorded, const QSize& display,
                const QSize& original) {
  scoped_refptr<Protobuf::Photo> photo = gui_test::Photo(1);
  photo->set_width(recorded.width());
  photo->set_height(recorded.height());
  root->modules()->GetPhotosModel()->AddPhoto(PhotoRecordFromPhoto(*photo));

  ImageDisplayView view(root->page_context());
  view.resize(1920, 1080);
  view.show();
  QApplication::processEvents();
  const UniqueID id(1, 0);
  view.SetPhoto(UniqueID(7, 0), id, true);
  view.SetPhotoImage(id, Picture(display));
  if (!original.isEmpty()) {
    view.RequestOriginal();
    view.SetPhotoImage(id, Picture(original));
  }
  view.repaint();
  return WheelSteps(&view);
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("load average at the start: %s\n", bench_report::LoadAverage().c_str());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  base::AtExitManager at_exit;
  QtUiThread ui;
  gui_test::FakeDataLayer fake;
  ProgramRoot::Options options;
  options.data_layer = &fake;
  ProgramRoot root(options);
  root.modules()->InitModules();

  std::printf("Image view 1920 x 1080, %d wheel steps in and %d out, each step repainted:\n",
              kSteps, kSteps);
  Print("1366 x 1024 display copy", Measure(&root, QSize(4000, 3000), QSize(1366, 1024), QSize()));
  Print("6000 x 4000 original",
        Measure(&root, QSize(6000, 4000), QSize(1366, 911), QSize(6000, 4000)));

  root.modules()->ShutdownModules();
  std::printf("load average at the end: %s\n", bench_report::LoadAverage().c_str());
  return 0;
}
