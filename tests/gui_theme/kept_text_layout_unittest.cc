/*
 * Holds KeptTextLayout to PaintText: the same text, flags, box and font must give identical pixels
 * and an identical record of the painted text. PaintCase draws with PaintText when its layout is
 * null, so every check paints once that way for the expected result and again with a layout. Grab
 * paints through a widget with a recorder set, while PaintAt paints straight onto an image of a
 * chosen density. One test repeats the same paint on a layout, the other changes the input between
 * paints.
 */
#include <vector>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "brindle/gui/paint_record.h"
#include "gtest/gtest.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// One text to paint; `box` is in logical pixels, so the same case serves every density.
struct TextCase {
  const char* text;  // UTF-8
  int flags;
  QRect box;
};

const int kCentred = Qt::AlignCenter | Qt::TextSingleLine;

const TextCase kCases[] = {
    {"IMG_0042.jpg", kCentred, QRect(3, 4, 120, 20)},
    {"IMG_0042.jpg", Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QRect(3, 4, 120, 20)},
    {"IMG_0042.jpg", Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, QRect(0, 0, 97, 31)},
    {"IMG_0042.jpg", Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QRect(5, 2, 80, 25)},
    {"  spaces around  ", kCentred, QRect(2, 2, 131, 21)},
    {"tab\there, line\nbreak\rand return", kCentred, QRect(0, 3, 150, 20)},
    {"\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe5\x86\x99\xe7\x9c\x9f photo", kCentred,
     QRect(1, 1, 125, 22)},
    {"\xd8\xb5\xd9\x88\xd8\xb1\xd8\xa9 photo 12", kCentred, QRect(1, 1, 125, 22)},
    {"a name cut to the wi\xe2\x80\xa6", kCentred, QRect(4, 0, 118, 19)},
    // Lower than the line: drawn under a clip.
    {"Clipped & low", kCentred, QRect(6, 5, 90, 7)},
    {"Clipped & low", kCentred | Qt::TextDontClip, QRect(6, 5, 90, 7)},
    // Wider than the box.
    {"a name far wider than its little box", kCentred, QRect(10, 2, 40, 20)},
    // Not kept: handed to PaintText.
    {"word wrapped across lines", Qt::AlignCenter | Qt::TextWordWrap, QRect(0, 0, 60, 60)},
    {"right", Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QRect(0, 0, 60, 20)},
};

// A pixel size is the same on every device, while a point size becomes pixels through the device's
// resolution, so both kinds are tried beside the default font.
std::vector<QFont> Fonts() {
  QFont pixels;
  pixels.setPixelSize(12);
  QFont points;
  points.setPointSizeF(10.5);
  points.setBold(true);
  return {QFont(), pixels, points};
}

// Copies each reported text, so the list can still be read after the painting is over.
class Recorder : public PaintRecorder {
 public:
  void OnText(const PaintedText& text) override { texts.push_back(text); }
  void OnImage(const PaintedImage&) override {}
  std::vector<PaintedText> texts;
};

// Paints the case's text with PaintText, or with `kept` when there is one.
void PaintCase(QPainter* painter, const TextCase& c, const QFont& font, KeptTextLayout* kept) {
  // Font and pen reach both ways of painting through the painter, not as arguments, so they must
  // be set before the call.
  painter->setFont(font);
  painter->setPen(QColor(20, 30, 200));
  const QString text = QString::fromUtf8(c.text);
  if (kept)
    kept->Paint(painter, c.box, c.flags, text);
  else
    PaintText(painter, c.box, c.flags, text);
}

// Paints its case in its paint event.
class TextWidget : public QWidget {
 public:
  // The widget does not own `kept`, which has to outlive it; null means PaintText.
  TextWidget(const TextCase& c, const QFont& font, KeptTextLayout* kept)
      : case_(c), font_(font), kept_(kept) {
    // The same logical size as the images PaintAt makes.
    resize(160, 40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    PaintCase(&painter, case_, font_, kept_);
  }

 private:
  TextCase case_;
  QFont font_;
  KeptTextLayout* kept_;
};

QImage Grab(const TextCase& c, const QFont& font, KeptTextLayout* kept,
            std::vector<PaintedText>* texts) {
  // The recorder is local, so it is taken out again below before this function returns, and
  // PaintAt then runs without it.
  Recorder recorder;
  SetPaintRecorderForTesting(&recorder);
  TextWidget widget(c, font, kept);
  // grab() runs paintEvent at once, without the widget being shown, so the record is complete when
  // it returns.
  const QImage image = widget.grab().toImage();
  SetPaintRecorderForTesting(nullptr);
  *texts = recorder.texts;
  return image;
}

// On an image of `ratio` device pixels per pixel, no recorder.
QImage PaintAt(qreal ratio, const TextCase& c, const QFont& font, KeptTextLayout* kept) {
  // At ratio 1.5 this is 240 x 60 device pixels, still painted in 160 x 40 logical ones. The ratio
  // has to be set before the painter starts on the image.
  QImage image(qRound(160 * ratio), qRound(40 * ratio), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  // A new QImage holds uninitialised pixels; without the fill two equal paintings could compare as
  // different.
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintCase(&painter, c, font, kept);
  return image;
}

void ExpectSameRecord(const std::vector<PaintedText>& want, const std::vector<PaintedText>& got) {
  // Stops here when the counts differ, since the loop indexes both lists by the length of `want`.
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].box, got[i].box);
    EXPECT_EQ(want[i].ink, got[i].ink);
    EXPECT_EQ(want[i].flags, got[i].flags);
    EXPECT_EQ(want[i].text, got[i].text);
    EXPECT_EQ(want[i].font, got[i].font);
    EXPECT_EQ(want[i].color, got[i].color);
  }
}

TEST(KeptTextLayout, SamePixelsAndRecordAsPaintText) {
  for (const QFont& font : Fonts()) {
    for (const TextCase& c : kCases) {
      SCOPED_TRACE(testing::Message()
                   << c.text << " flags " << c.flags << " font " << font.toString().toStdString());
      // A new layout for each font and case, so the first Grab below starts with nothing kept and
      // the second can reuse what the first left.
      KeptTextLayout kept;
      std::vector<PaintedText> want, got;
      const QImage expected = Grab(c, font, nullptr, &want);
      EXPECT_EQ(expected, Grab(c, font, &kept, &got));
      ExpectSameRecord(want, got);
      // Painted again from the kept layout.
      EXPECT_EQ(expected, Grab(c, font, &kept, &got));
      // A paint from the kept layout must report its text again, not just draw it.
      ExpectSameRecord(want, got);
      for (qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio);
        // Each density gets its own layout, so a failure here is not about moving from one density
        // to another; FollowsEveryChange covers that.
        KeptTextLayout dense;
        const QImage painted = PaintAt(ratio, c, font, nullptr);
        EXPECT_EQ(painted, PaintAt(ratio, c, font, &dense));
        EXPECT_EQ(painted, PaintAt(ratio, c, font, &dense));
      }
    }
  }
}

// One kept layout painting a changed text, font, box or density draws what
// PaintText draws for the new one.
TEST(KeptTextLayout, FollowsEveryChange) {
  KeptTextLayout kept;
  QFont big;
  big.setPixelSize(18);
  const TextCase before = {"IMG_0001.jpg", kCentred, QRect(3, 4, 120, 20)};
  const TextCase renamed = {"sunset.jpg", kCentred, QRect(3, 4, 120, 20)};
  const TextCase narrower = {"sunset.jpg", kCentred, QRect(3, 4, 70, 20)};
  const TextCase left = {"sunset.jpg", Qt::AlignLeft | Qt::TextSingleLine, QRect(3, 4, 70, 20)};
  // Each step changes one thing from the step before: text, box, font, density, then flags. The
  // last goes back to the first input, changing all of them at once. A failing step thus shows
  // which change the layout missed.
  struct Step {
    const TextCase* text_case;
    QFont font;
    qreal ratio;
  } steps[] = {{&before, QFont(), 1.0}, {&renamed, QFont(), 1.0}, {&narrower, QFont(), 1.0},
               {&narrower, big, 1.0},   {&narrower, big, 2.0},    {&left, big, 2.0},
               {&before, QFont(), 1.0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.text_case->text << " ratio " << step.ratio);
    EXPECT_EQ(PaintAt(step.ratio, *step.text_case, step.font, nullptr),
              PaintAt(step.ratio, *step.text_case, step.font, &kept));
  }
}

}  // namespace
