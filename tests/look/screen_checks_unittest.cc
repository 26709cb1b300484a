// The screen checks on small windows made to show one fault each: what they
// must find, and a clean window where they must find nothing.

#include <functional>

#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "gtest/gtest.h"
#include "tests/gui_common/screen_checks.h"

namespace look {
namespace {

// The WCAG ratio is (lighter + 0.05) / (darker + 0.05) over relative luminances that run from 0 to
// 1, so black and white give 1.05 / 0.05 = 21 and equal colours give 1.
TEST(ContrastRatioTest, FollowsTheWcagFormula) {
  const struct {
    QRgb a, b;
    double ratio;
  } cases[] = {
      {qRgb(0, 0, 0), qRgb(255, 255, 255), 21.0},
      {qRgb(255, 255, 255), qRgb(255, 255, 255), 1.0},
      // The classic limit cases either side of 4.5:1.
      {qRgb(0x76, 0x76, 0x76), qRgb(255, 255, 255), 4.54},
      {qRgb(0x77, 0x77, 0x77), qRgb(255, 255, 255), 4.48},
      // White on the old empty-list circle.
      {qRgb(255, 255, 255), qRgb(0xe6, 0xea, 0xef), 1.2},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.ratio, ContrastRatio(c.a, c.b), 0.01) << std::hex << c.a << " " << c.b;
    // The lighter colour goes on top of the fraction whichever way the pair is passed, so text and
    // background may come in either order.
    EXPECT_DOUBLE_EQ(ContrastRatio(c.a, c.b), ContrastRatio(c.b, c.a));
  }
  // Half-transparent white on black is mid grey.
  EXPECT_EQ(qRgb(128, 128, 128), Blend(qRgba(255, 255, 255, 128), qRgb(0, 0, 0)));
}

TEST(DominantColorTest, TakesTheMostCommonColourNotTheAverage) {
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(qRgb(40, 40, 40));
  // Ten light pixels against ninety dark ones: an average would be (90 * 40 + 10 * 250) / 100 =
  // 61, a grey no pixel has.
  for (int x = 0; x < 10; ++x) image.setPixel(x, 2, qRgb(250, 250, 250));
  EXPECT_EQ(qRgb(40, 40, 40), DominantColor(image, image.rect()));
  // Clipped to the image.
  EXPECT_EQ(qRgb(250, 250, 250), DominantColor(image, QRect(-5, 2, 30, 1)));
  // A text's own pixels left out: a two-tone gradient behind white
  // characters still reads as the gradient.
  QImage text(20, 10, QImage::Format_RGB32);
  text.fill(qRgb(255, 255, 255));
  // Paints all but the block x 3..16, y 2..7, which stays white: 14 * 6 = 84 pixels. Of the 116
  // around it each blue gets 58.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      if (x < 3 || x > 16 || y < 2 || y > 7)
        text.setPixel(x, y, y < 5 ? qRgb(0x30, 0x60, 0xa0) : qRgb(0x20, 0x50, 0x90));
  // White wins with 84 against 58 for either blue, though the blues together outnumber it; colours
  // are counted one by one.
  EXPECT_EQ(qRgb(255, 255, 255), DominantColor(text, text.rect()));
  // The third argument is exactly the white block. What is left is a tie of 58 to 58, so either
  // blue is a right answer.
  const QRgb ring = DominantColor(text, text.rect(), QRect(3, 2, 14, 6));
  EXPECT_TRUE(ring == qRgb(0x30, 0x60, 0xa0) || ring == qRgb(0x20, 0x50, 0x90));
}

// The parent owns the label. No layout is involved, so the label keeps |rect| even when its text
// needs more room; the cases of cut text rely on that.
QLabel* Label(QWidget* parent, const QString& text, QRgb color, const QRect& rect,
              const char* name) {
  QLabel* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
  label->setPalette(palette);
  label->setGeometry(rect);
  return label;
}

// A plain child widget paints no background of its own: without the auto fill the parent would
// show through and |color| would have no effect.
QWidget* Panel(QWidget* parent, QRgb color, const QRect& rect) {
  QWidget* panel = new QWidget(parent);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(color));
  panel->setPalette(palette);
  panel->setGeometry(rect);
  return panel;
}

// A widget painting its own text the way the kit does.
class PaintedTextWidget : public QWidget {
 public:
  // |box| is in the widget's own coordinates and independent of its size, so a text can be too
  // wide for its box while the widget has room to spare.
  PaintedTextWidget(QWidget* parent, const QString& text, const QRect& box)
      : QWidget(parent), text_(text), box_(box) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(Qt::white);
    PaintText(&painter, box_, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
  }

 private:
  QString text_;
  QRect box_;
};

struct Case {
  const char* name;
  // Adds the faulty part to a dark 400 x 300 window.
  std::function<void(QWidget*)> build;
  Finding::Kind kind;
  // Compared with the end of the finding's |where|, so whatever stands before the name does not
  // matter.
  const char* where;  // the object name the finding names
};

TEST(ScreenChecksTest, FindsEachKindOfFault) {
  const QRgb kWhite = qRgb(255, 255, 255);
  // Declared outside the loop so that it outlives each window, and with it the ImageView that is
  // given the theme.
  BrindleThemeProvider theme;
  const Case cases[] = {
      {"label wider than its box",
       [&](QWidget* w) {
         // Nine characters in 40 pixels leave fewer than 5 pixels for each.
         Label(w, QStringLiteral("一个很长很长的名字"), kWhite, QRect(10, 10, 40, 20), "cut");
       },
       Finding::CLIPPED, "cut"},
      {"painted text wider than its box",
       [&](QWidget* w) {
         auto* painted =
             new PaintedTextWidget(w, QStringLiteral("100%的进度"), QRect(0, 0, 20, 20));
         painted->setObjectName(QStringLiteral("percent"));
         painted->setGeometry(10, 10, 100, 20);
       },
       Finding::CLIPPED, "percent"},
      {"label cut by its parent",
       [&](QWidget* w) {
         QWidget* box = new QWidget(w);
         box->setGeometry(10, 10, 60, 30);
         // The label starts at x 30 in a parent 60 wide, so 30 of its 80 pixels can show. Its own
         // box is roomy for four characters; the parent's edge makes the cut.
         Label(box, QStringLiteral("相册名字"), kWhite, QRect(30, 5, 80, 20), "inner");
       },
       Finding::CLIPPED, "inner"},
      {"white on a light panel",
       [&](QWidget* w) {
         QWidget* light = Panel(w, qRgb(0xf4, 0xf6, 0xf9), QRect(0, 0, 200, 100));
         // White on this panel has a ratio of about 1.08.
         Label(light, QStringLiteral("搜索联系人"), kWhite, QRect(10, 10, 120, 20), "faint");
       },
       Finding::CONTRAST, "faint"},
      {"text over a picture",
       [&](QWidget* w) {
         QImage disc(60, 60, QImage::Format_ARGB32);
         disc.fill(qRgb(0xe6, 0xea, 0xef));
         ImageView* picture = new ImageView(theme, w);
         picture->setObjectName(QStringLiteral("picture"));
         picture->SetImage(disc);
         picture->setGeometry(20, 20, 60, 60);
         // Made after the picture, the label is stacked above it; they share x 30..79, y 40..59.
         Label(w, QStringLiteral("相册里还没有照片哦!"), qRgb(0x20, 0x20, 0x20),
               QRect(30, 40, 160, 20), "message");
       },
       Finding::OVERLAP, "message"},
      {"text over text",
       [&](QWidget* w) {
         // The two boxes share 58 x 16 pixels, and the finding is expected under the name of the
         // lower label.
         Label(w, QStringLiteral("帐号"), kWhite, QRect(10, 10, 60, 20), "first");
         Label(w, QStringLiteral("密码"), kWhite, QRect(12, 14, 60, 20), "second");
       },
       Finding::OVERLAP, "first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x2e, 0x33, 0x3b));
    window.setPalette(palette);
    window.resize(400, 300);
    // Runs before show(): children added to a window already visible would stay hidden until shown
    // themselves.
    c.build(&window);
    window.show();
    const std::vector<Finding> findings = CheckScreen(&window, CheckOptions());
    bool found = false;
    // One finding must match in both kind and name. Others beside it are accepted, since a faulty
    // part may break more than one rule.
    for (const Finding& f : findings)
      found |= f.kind == c.kind && f.where.endsWith(QLatin1String(c.where));
    EXPECT_TRUE(found) << "expected " << KindName(c.kind) << " at " << c.where << ", found:\n"
                       << Describe(findings).toStdString();
  }
}

TEST(ScreenChecksTest, CleanWindowHasNoFindings) {
  QWidget window;
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(0x2e, 0x33, 0x3b));
  window.setPalette(palette);
  window.resize(400, 300);
  Label(&window, QStringLiteral("帐号"), qRgb(255, 255, 255), QRect(10, 10, 60, 20), "a");
  Label(&window, QStringLiteral("密码"), qRgb(255, 255, 255), QRect(10, 40, 60, 20), "b");
  QWidget* light = Panel(&window, qRgb(255, 255, 255), QRect(100, 100, 200, 100));
  Label(light, QStringLiteral("搜索联系人"), qRgb(0x33, 0x33, 0x33), QRect(10, 10, 120, 20), "c");
  // The box is the widget's full size here, unlike in the faulty case, and the rows at y 10, 40
  // and 70 are 20 high, so none touch.
  auto* painted = new PaintedTextWidget(&window, QStringLiteral("100%"), QRect(0, 0, 60, 20));
  painted->setGeometry(10, 70, 60, 20);
  // A dialog over the page: the page's texts under it are not judged.
  QWidget* veil = Panel(&window, qRgb(0xf0, 0xf0, 0xf0), QRect(0, 220, 400, 80));
  // Created after the veil, this label would lie on top of it, white on near white at about 1.14;
  // stackUnder() puts it below its sibling, where the veil covers it whole.
  Label(&window, QStringLiteral("被遮住的"), qRgb(0xff, 0xff, 0xff), QRect(10, 240, 80, 20),
        "under")
      ->stackUnder(veil);
  window.show();
  const std::vector<Finding> findings = CheckScreen(&window, CheckOptions());
  EXPECT_TRUE(findings.empty()) << Describe(findings).toStdString();
}

}  // namespace
}  // namespace look
