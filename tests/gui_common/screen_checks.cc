/*
 * Checks a rendered window for texts that are clipped, overlap or lack contrast, and for images
 * that are cut or blown up. CheckScreen grabs the window once while a recorder notes what the
 * painters draw, adds the texts of labels and line edits from their properties, drops what is
 * covered or scrolled away, and tests the rest in pairs, against the drawn images and against the
 * grabbed pixels. Geometry is in logical window coordinates, while the grab is in device pixels,
 * so rectangles are scaled by the device pixel ratio before pixels are read.
 */
#include "tests/gui_common/screen_checks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>
#include <QtMath>

#include "brindle/gui/paint_record.h"

namespace look {

namespace {

// Turns an sRGB channel into linear light, from 0 for 0 to 1 for 255. Channels up to 10 (10 / 255
// is about 0.0392) take the straight part of the curve, higher ones the power part.
double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Collects what the kit's painters report during one rendering.
class Collector : public PaintRecorder {
 public:
  // The recorder is one global slot, taken for the collector's lifetime and emptied afterwards, so
  // two collectors must not overlap.
  Collector() { SetPaintRecorderForTesting(this); }
  ~Collector() override { SetPaintRecorderForTesting(nullptr); }
  void OnText(const PaintedText& text) override { texts.push_back(text); }
  void OnImage(const PaintedImage& image) override { images.push_back(image); }

  std::vector<PaintedText> texts;
  std::vector<PaintedImage> images;
};

// One text on the screen, in window coordinates.
struct Piece {
  const QWidget* widget = nullptr;
  QString text;
  QRect ink;
  // Kept in the widget's own coordinates, unlike the ink; its size is what the clipping message
  // reports.
  QRect box;  // what the text was given
  QRgb color = 0;
  // Decided from the measured ink before that is cut to the box, since the cut ink no longer shows
  // an overflow.
  bool clipped_in_box = false;
};

struct Drawn {
  const QWidget* widget = nullptr;
  QRect target;  // window coordinates
  PaintedImage image;
};

// Joins the names from the window down to the widget, with the class name where an object name is
// empty, as in "main/panel/QLabel". Contrast exemptions are matched against this text, so renaming
// an object can change which of them apply.
QString PathOf(const QWidget* widget) {
  QStringList parts;
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    parts.prepend(name);
    if (w->isWindow()) break;
  }
  return parts.join('/');
}

// Long texts are cut at 40 characters and line breaks become spaces, which keeps a finding on one
// line.
QString Quoted(const QString& text) {
  QString shown = text.left(40);
  shown.replace('\n', ' ');
  return QStringLiteral("\"%1\"").arg(shown);
}

bool InScrolledList(const QWidget* widget, const QWidget* window) {
  for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
    if (qobject_cast<const QAbstractScrollArea*>(w)) return true;
    // Catches scrolling containers that are not Qt scroll areas by their class name. The window
    // itself is not looked at.
    if (QString::fromLatin1(w->metaObject()->className()).contains(QLatin1String("Scroll")))
      return true;
  }
  return false;
}

// The part of the window where `widget` can paint: its rectangle cut by each
// parent's.
QRect VisibleArea(const QWidget* widget, const QWidget* window) {
  // A child at x 80 and 50 wide in a parent 100 wide keeps 20 pixels of width. The result is empty
  // when a parent cuts the widget away entirely.
  QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
  // The window may have a parent of its own (a dialog's owner): the walk
  // ends at the window.
  if (widget == window) return area;
  for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
    area &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    if (w == window) break;
  }
  return area;
}

// What each widget paints by itself (its children included, no
// background of a parent), for telling which widgets hide others.
class OwnPaintings {
 public:
  const QImage& Of(const QWidget* widget) {
    // Rendering is costly and the same upper widget is asked about for many texts, so a picture is
    // made once and kept. Map entries do not move, so a returned reference survives later
    // insertions.
    auto found = images_.find(widget);
    if (found != images_.end()) return found->second;
    // Without the window background a grab would lay under it.
    const qreal ratio = widget->devicePixelRatioF();
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    const_cast<QWidget*>(widget)->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // From here on the image is addressed in plain device pixels; Covered multiplies by the ratio
    // itself.
    image.setDevicePixelRatio(1);
    return images_.emplace(widget, std::move(image)).first->second;
  }

 private:
  std::map<const QWidget*, QImage> images_;
};

// Whether a widget above `widget` (a later sibling of it or of a parent)
// paints over most of `rect` (window coordinates): a dialog's veil, an
// opaque panel. Texts and empty containers hide nothing.
bool Covered(const QWidget* widget, const QRect& rect, const QWidget* window,
             OwnPaintings* paintings) {
  if (rect.isEmpty()) return false;
  for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
    const QWidget* parent = w->parentWidget();
    if (!parent) break;
    // Qt keeps children in stacking order, so the siblings after this one lie above it. Repeating
    // this for the parents finds panels that cover a whole branch.
    const QObjectList& siblings = parent->children();
    const int index = siblings.indexOf(const_cast<QWidget*>(w));
    for (int i = index + 1; i < siblings.size(); ++i) {
      const QWidget* above = qobject_cast<const QWidget*>(siblings[i]);
      if (!above || !above->isVisible() || above->isWindow()) continue;
      if (qobject_cast<const QLabel*>(above) || qobject_cast<const QLineEdit*>(above)) continue;
      const QRect place(above->mapTo(window, QPoint(0, 0)), above->size());
      const QRect overlap = place & rect;
      // An upper widget must reach at least half of the rectangle. For a text of 100 by 20, an
      // overlap of 40 by 20 is passed over, since 1600 is less than 2000.
      if (overlap.width() * overlap.height() * 2 < rect.width() * rect.height()) continue;
      const QImage& painted = paintings->Of(above);
      const qreal ratio = above->devicePixelRatioF();
      int opaque = 0, all = 0;
      // Every second pixel in both directions is sampled. The widget covers the text when at least
      // half of the samples have an alpha above 64, so a half-transparent veil counts and a faint
      // shadow does not.
      for (int y = overlap.top(); y <= overlap.bottom(); y += 2) {
        for (int x = overlap.left(); x <= overlap.right(); x += 2) {
          const QPoint p((x - place.x()) * ratio, (y - place.y()) * ratio);
          ++all;
          if (painted.valid(p) && qAlpha(painted.pixel(p)) > 64) ++opaque;
        }
      }
      if (all && opaque * 2 >= all) return true;
    }
  }
  return false;
}

QRgb TextColorOf(const QWidget* widget, QPalette::ColorRole role) {
  // An enabled widget gets its active colours even when the window has no focus, so the result
  // does not depend on which window is active.
  const QPalette::ColorGroup group = widget->isEnabled() ? QPalette::Active : QPalette::Disabled;
  return widget->palette().color(group, role).rgba();
}

// A label's text, where its lines go.
bool LabelPiece(const QLabel* label, const QWidget* window, Piece* piece) {
  if (label->text().isEmpty() || label->textFormat() == Qt::MarkdownText) return false;
  QString text = label->text();
  if (label->textFormat() == Qt::RichText ||
      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
    // Markup is laid out and read back as plain text, so that tags are not measured as characters.
    QTextDocument document;
    document.setHtml(text);
    text = document.toPlainText();
  }
  const QFontMetrics metrics(label->font());
  QRect box = label->contentsRect();
  const int margin = label->margin();
  box.adjust(margin, margin, -margin, -margin);
  int indent = label->indent();
  // Follows QLabel's own rule: with a negative indent and a frame, the text moves in by half the
  // width of an "x".
  if (indent < 0 && label->frameWidth() > 0) indent = metrics.horizontalAdvance('x') / 2;
  if (indent > 0) {
    const Qt::Alignment align = label->alignment();
    if (align & Qt::AlignLeft) box.setLeft(box.left() + indent);
    if (align & Qt::AlignRight) box.setRight(box.right() - indent);
    if (align & Qt::AlignTop) box.setTop(box.top() + indent);
    if (align & Qt::AlignBottom) box.setBottom(box.bottom() - indent);
  }
  // Left and right trade places in a right-to-left layout, as they do when the label paints.
  int flags =
      static_cast<int>(QStyle::visualAlignment(label->layoutDirection(), label->alignment()));
  if (label->wordWrap()) flags |= Qt::TextWordWrap;
  // A label with a buddy shows "&N" as an underlined "N".
  if (label->buddy()) flags |= Qt::TextShowMnemonic;
  // Where the lines would go without a box to stop them.
  QRect ink = metrics.boundingRect(box, flags, text);
  // Compared with one pixel of slack, and before the next lines cut the ink to the box.
  piece->clipped_in_box = ink.width() > box.width() + 1 || ink.height() > box.height() + 1;
  piece->box = box;
  ink &= box.adjusted(-1, -1, 1, 1);
  piece->widget = label;
  piece->text = text;
  piece->ink = QRect(label->mapTo(window, ink.topLeft()), ink.size());
  piece->color = TextColorOf(label, label->foregroundRole());
  return true;
}

bool EditPiece(const QLineEdit* edit, const QWidget* window, Piece* piece) {
  // Text shown under another echo mode is not what text() returns, so its measurements would be
  // wrong.
  if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal) return false;
  const QFontMetrics metrics(edit->font());
  // Leaves room for the small margin a line edit keeps around its text.
  const QRect box = edit->contentsRect().adjusted(2, 1, -2, -1);
  const int width = std::min(metrics.horizontalAdvance(edit->text()), box.width());
  const int height = metrics.height();
  // A line edit scrolls its text sideways; only the height must fit.
  piece->clipped_in_box = height > box.height() + 2;
  piece->box = box;
  // The ink starts at the left edge and is centred in height: a font 14 high in a box of 20 starts
  // 3 pixels down.
  QRect ink(box.left(), box.top() + (box.height() - height) / 2, width, height);
  ink &= box;
  piece->widget = edit;
  piece->text = edit->text();
  piece->ink = QRect(edit->mapTo(window, ink.topLeft()), ink.size());
  piece->color = TextColorOf(edit, QPalette::Text);
  return true;
}

// Opaque pixels of a picture within `area` (window coordinates).
int OpaquePixelsIn(const Drawn& drawn, const QRect& area) {
  const QRect overlap = drawn.target & area;
  if (overlap.isEmpty() || drawn.image.image.isNull()) return 0;
  const QImage& image = drawn.image.image;
  const QRect& source = drawn.image.source;
  int count = 0;
  for (int y = overlap.top(); y <= overlap.bottom(); ++y) {
    for (int x = overlap.left(); x <= overlap.right(); ++x) {
      // Maps a window pixel back to the picture's pixel by proportion. Ten pixels into a target 20
      // wide, drawn from a source 40 wide, reads 20 pixels into the source. The lower bound of 1
      // keeps the division valid.
      const int sx =
          source.x() + (x - drawn.target.x()) * source.width() / std::max(drawn.target.width(), 1);
      const int sy = source.y() +
                     (y - drawn.target.y()) * source.height() / std::max(drawn.target.height(), 1);
      if (image.valid(sx, sy) && qAlpha(image.pixel(sx, sy)) > 96) ++count;
    }
  }
  return count;
}

QRect Scaled(const QRect& rect, qreal ratio) {
  // The origin is rounded down and the size up: at ratio 1.5, x 3 and width 5 become x 4 and width
  // 8.
  return QRect(qFloor(rect.x() * ratio), qFloor(rect.y() * ratio), qCeil(rect.width() * ratio),
               qCeil(rect.height() * ratio));
}

// Slivers under 3 pixels in either direction come from rounding and touching edges, and are not
// reported.
bool Meaningful(const QRect& overlap) { return overlap.width() >= 3 && overlap.height() >= 3; }

}  // namespace

double RelativeLuminance(QRgb color) {
  // The weights add up to 1, so white gives 1 and black 0. Alpha is ignored, so translucent
  // colours must be blended first.
  return 0.2126 * Linear(qRed(color)) + 0.7152 * Linear(qGreen(color)) +
         0.0722 * Linear(qBlue(color));
}

double ContrastRatio(QRgb a, QRgb b) {
  double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  // Putting the lighter colour on top makes the order of the arguments irrelevant. Equal colours
  // give 1, black and white 1.05 / 0.05, which is 21.
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

QRgb Blend(QRgb over, QRgb under) {
  const int a = qAlpha(over);
  // Adding 127 rounds to the nearest value: black at alpha 128 over white gives 32512 / 255, which
  // is 127. The blended colour is opaque.
  auto mix = [a](int o, int u) { return (o * a + u * (255 - a) + 127) / 255; };
  return qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)),
              mix(qBlue(over), qBlue(under)));
}

QRgb DominantColor(const QImage& image, const QRect& rect, const QRect& leave_out) {
  const QRect area = rect & image.rect();
  struct Bucket {
    int count = 0;
    qint64 r = 0, g = 0, b = 0;
  };
  // Similar colours are pooled by the top four bits of each channel, so 0x12, 0x34, 0x56 falls
  // into bucket 0x135. The fullest bucket is then averaged, which keeps stray pixels of another
  // colour out of the result.
  std::map<int, Bucket> buckets;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (leave_out.contains(x, y)) continue;
      const QRgb p = image.pixel(x, y);
      Bucket& bucket = buckets[((qRed(p) >> 4) << 8) | ((qGreen(p) >> 4) << 4) | (qBlue(p) >> 4)];
      ++bucket.count;
      bucket.r += qRed(p);
      bucket.g += qGreen(p);
      bucket.b += qBlue(p);
    }
  }
  const Bucket* best = nullptr;
  for (const auto& entry : buckets) {
    // On a tie the bucket with the lower key stays, so the answer is the same on each run.
    if (!best || entry.second.count > best->count) best = &entry.second;
  }
  // Nothing was sampled: the area lies outside the image or is left out entirely.
  if (!best) return qRgb(0, 0, 0);
  return qRgb(int(best->r / best->count), int(best->g / best->count), int(best->b / best->count));
}

const char* KindName(Finding::Kind kind) {
  switch (kind) {
    case Finding::OVERLAP: return "overlap";
    case Finding::CROSSES_EDGE: return "crosses-edge";
    case Finding::CLIPPED: return "clipped";
    case Finding::CONTRAST: return "contrast";
    case Finding::CUT_IMAGE: return "cut-image";
    case Finding::UPSCALED: return "upscaled";
  }
  return "?";
}

QString Describe(const std::vector<Finding>& findings) {
  QString out;
  for (const Finding& f : findings) {
    // One line for each finding, and an empty string for none. The detail is filled in last, so a
    // percent sign in a quoted text cannot take up another value.
    out += QStringLiteral("%1 %2 at (%3,%4 %5x%6): %7\n")
               .arg(QLatin1String(KindName(f.kind)), f.where)
               .arg(f.rect.x())
               .arg(f.rect.y())
               .arg(f.rect.width())
               .arg(f.rect.height())
               .arg(f.detail);
  }
  return out;
}

std::vector<Finding> CheckScreen(QWidget* window, const CheckOptions& options, QImage* shot_out,
                                 CheckStats* stats) {
  std::vector<Finding> findings;
  if (!window) return findings;
  // Lets pending layout and show events settle, so that the grab and the geometry read later
  // agree.
  QCoreApplication::processEvents();
  std::unique_ptr<Collector> collector(new Collector);
  const QPixmap grabbed = window->grab();
  const std::vector<PaintedText> texts = std::move(collector->texts);
  const std::vector<PaintedImage> images = std::move(collector->images);
  // The recorder must be gone before Covered renders single widgets, or their painting would be
  // reported as well.
  collector.reset();
  // Pixels are compared in a fixed 32-bit format, while the caller gets the grab unconverted.
  const QImage shot = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
  const qreal ratio = grabbed.devicePixelRatio();
  if (shot_out) *shot_out = grabbed.toImage();

  auto in_window = [window](const QWidget* widget, const QRect& rect) {
    return QRect(widget->mapTo(window, rect.topLeft()), rect.size());
  };
  auto belongs = [window](const QWidget* widget) {
    // A report can come from a widget outside this window, which mapTo could not place in it.
    return widget && (widget == window || window->isAncestorOf(widget)) && widget->isVisible();
  };

  // Every text shown.
  std::vector<Piece> pieces;
  for (const PaintedText& text : texts) {
    if (!belongs(text.widget)) continue;
    Piece piece;
    piece.widget = text.widget;
    piece.text = text.text;
    // The ink is cut to its box here, while the clipping test below uses the uncut ink.
    piece.ink = in_window(text.widget, text.ink & text.box.adjusted(-1, -1, 1, 1));
    piece.box = text.box;
    piece.color = text.color.rgba();
    // A pixel or two of rounding between measured and laid-out text.
    piece.clipped_in_box =
        !(text.flags & Qt::TextDontClip) &&
        (text.ink.width() > text.box.width() + 2 || text.ink.height() > text.box.height() + 2);
    pieces.push_back(piece);
  }
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    // A window of its own among the children (a popup, a dialog's box) is
    // not part of this window's picture.
    if (widget->window() != window || !widget->isVisibleTo(window)) continue;
    Piece piece;
    // Texts of labels and line edits are worked out from the widgets themselves instead of the
    // recorder's reports.
    if (const QLabel* label = qobject_cast<const QLabel*>(widget)) {
      if (LabelPiece(label, window, &piece)) pieces.push_back(piece);
    } else if (const QLineEdit* edit = qobject_cast<const QLineEdit*>(widget)) {
      if (EditPiece(edit, window, &piece)) pieces.push_back(piece);
    }
  }
  std::vector<Drawn> drawn;
  for (const PaintedImage& image : images) {
    if (!belongs(image.widget)) continue;
    drawn.push_back(Drawn{image.widget, in_window(image.widget, image.target), image});
  }

  // Leave out what is scrolled away or under an upper widget.
  OwnPaintings paintings;
  std::vector<Piece> shown;
  for (const Piece& piece : pieces) {
    if (piece.ink.isEmpty()) continue;
    const QRect area = VisibleArea(piece.widget, window);
    if (area.isEmpty()) continue;
    // Covered texts are dropped first, so a page under a dialog's veil yields no findings. A text
    // reported as clipped below also leaves the list, and is not tested for overlap or contrast.
    if (Covered(piece.widget, piece.ink, window, &paintings)) {
      if (stats) ++stats->covered;
      continue;
    }
    const QRect own = in_window(piece.widget, piece.widget->rect());
    if (!own.adjusted(-1, -1, 1, 1).contains(piece.ink) || piece.clipped_in_box) {
      findings.push_back(
          {Finding::CLIPPED, PathOf(piece.widget),
           Quoted(piece.text) + QStringLiteral(" does not fit its box (%1x%2 in %3x%4)")
                                    .arg(piece.ink.width())
                                    .arg(piece.ink.height())
                                    .arg(piece.box.width())
                                    .arg(piece.box.height()),
           piece.ink});
      continue;
    }
    if (!area.adjusted(-1, -1, 1, 1).contains(piece.ink)) {
      // Being cut at the edge is normal for a row in a scrolled list, so it is counted and not
      // reported.
      if (InScrolledList(piece.widget, window)) {
        if (stats) ++stats->scrolled;
        continue;
      }
      findings.push_back({Finding::CLIPPED, PathOf(piece.widget),
                          Quoted(piece.text) + QStringLiteral(" is cut by a parent"), piece.ink});
      continue;
    }
    shown.push_back(piece);
  }

  // This count is assigned, while the covered and scrolled counts are added to: reusing a stats
  // object over several screens sums those two.
  if (stats) stats->texts = static_cast<int>(shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    const Piece& piece = shown[i];
    // Text over text.
    for (size_t j = i + 1; j < shown.size(); ++j) {
      // Starting at i + 1 reports a pair once. Both inks shrink by a pixel, as measured rectangles
      // are a little larger than the glyphs.
      const QRect overlap = piece.ink.adjusted(1, 1, -1, -1) & shown[j].ink.adjusted(1, 1, -1, -1);
      if (Meaningful(overlap)) {
        findings.push_back({Finding::OVERLAP, PathOf(piece.widget),
                            Quoted(piece.text) + QStringLiteral(" over ") + Quoted(shown[j].text) +
                                QStringLiteral(" (") + PathOf(shown[j].widget) + ")",
                            overlap});
      }
    }
    for (const Drawn& d : drawn) {
      // A picture hidden by an upper widget cannot disturb the text. One drawn by the text's own
      // widget needs no such test, as both lie at the same level.
      if (d.widget != piece.widget && Covered(d.widget, d.target & piece.ink, window, &paintings))
        continue;
      // A picture the text's own widget (or a parent) drew under all of
      // it is its backdrop: a selected tile's panel, a row's band.
      const bool backdrop = (d.widget == piece.widget || d.widget->isAncestorOf(piece.widget)) &&
                            d.target.contains(piece.ink);
      const bool picture =
          d.image.kind == PaintedImage::PICTURE || d.image.kind == PaintedImage::PHOTO;
      if (picture && !backdrop) {
        // Text over an icon's or a picture's opaque pixels.
        if (OpaquePixelsIn(d, piece.ink.adjusted(1, 1, -1, -1)) >= 4) {
          findings.push_back(
              {Finding::OVERLAP, PathOf(piece.widget),
               Quoted(piece.text) + QStringLiteral(" over a picture of ") + PathOf(d.widget),
               d.target & piece.ink});
        }
      } else if (d.image.kind == PaintedImage::STRETCH) {
        // A frame's or band's edge running through the text.
        const QRect overlap = d.target & piece.ink.adjusted(1, 1, -1, -1);
        // A frame that holds the whole text is fine. With text from x 10 to 60, a frame from 0 to
        // 40 ends inside it and is reported, while one from 0 to 100 is not.
        if (Meaningful(overlap) && !d.target.contains(piece.ink.adjusted(1, 1, -1, -1))) {
          findings.push_back({Finding::CROSSES_EDGE, PathOf(piece.widget),
                              Quoted(piece.text) +
                                  QStringLiteral(" crosses the edge of a frame of ") +
                                  PathOf(d.widget),
                              overlap});
        }
      }
    }
    // Contrast with what lies under the text.
    bool exempt = false;
    for (const ContrastExemption& e : options.contrast_exemptions) {
      // Both the colour, without its alpha, and a part of the path must match, so an exemption
      // does not spread to other texts of that colour.
      exempt |= (piece.color & 0xffffff) == (e.text_color & 0xffffff) &&
                PathOf(piece.widget).contains(e.path_part);
    }
    if (piece.widget->isEnabled() && options.min_contrast > 0 && !exempt) {
      // The ring just around the characters: the background without them,
      // even under a gradient. Without room for a ring, the box itself.
      // Within the widget where it has room around the text (a button
      // paints its own face), else around a label sized to its text, which
      // lies on its parent's painting.
      const QRect inside = Scaled(piece.ink.adjusted(-1, -1, 1, 1), ratio);
      // The outer rectangle reaches 3 pixels past the ink and the inner one 1 pixel, which leaves
      // a band 2 pixels wide to sample, scaled to device pixels.
      QRect ring =
          Scaled(piece.ink.adjusted(-3, -3, 3, 3) & VisibleArea(piece.widget, window), ratio);
      if (inside.contains(ring) && piece.widget->parentWidget() && piece.widget != window) {
        ring = Scaled(
            piece.ink.adjusted(-3, -3, 3, 3) & VisibleArea(piece.widget->parentWidget(), window),
            ratio);
      }
      const bool has_ring = !(inside.contains(ring));
      const QRgb background =
          has_ring ? DominantColor(shot, ring, inside) : DominantColor(shot, ring);
      // Translucent text is first mixed with its background, so the ratio is that of the colours
      // seen on the screen.
      const QRgb text = Blend(piece.color, background);
      const double contrast = ContrastRatio(text, background);
      // The tiny margin keeps a ratio that meets the minimum exactly from failing through
      // rounding.
      if (contrast + 1e-9 < options.min_contrast) {
        findings.push_back(
            {Finding::CONTRAST, PathOf(piece.widget),
             QStringLiteral("%1 #%2 on #%3: %4:1 (background sampled in %5,%6 %7x%8)")
                 .arg(Quoted(piece.text))
                 .arg(text & 0xffffff, 6, 16, QLatin1Char('0'))
                 .arg(background & 0xffffff, 6, 16, QLatin1Char('0'))
                 .arg(contrast, 0, 'f', 2)
                 .arg(ring.x())
                 .arg(ring.y())
                 .arg(ring.width())
                 .arg(ring.height()),
             piece.ink});
      }
    }
  }

  // Frames and bars cut by their own widget.
  for (const Drawn& d : drawn) {
    if (d.image.kind != PaintedImage::STRETCH) continue;
    const QRect own = in_window(d.widget, d.widget->rect());
    // A frame lying wholly outside its widget shows nothing, so it is reported only when a visible
    // part remains.
    if (!own.contains(d.target) && Meaningful(d.target & own)) {
      findings.push_back({Finding::CUT_IMAGE, PathOf(d.widget),
                          QStringLiteral("a %1x%2 frame drawn past the widget's %3x%4")
                              .arg(d.target.width())
                              .arg(d.target.height())
                              .arg(d.widget->width())
                              .arg(d.widget->height()),
                          d.target});
    }
  }

  // Photos' pictures blown up on a denser screen: fewer pixels of the
  // picture than the device pixels of their place (a pixel of rounding
  // aside).
  if (ratio > 1.0) {
    for (const Drawn& d : drawn) {
      if (d.image.kind != PaintedImage::PHOTO) continue;
      const QRect& source = d.image.source;
      // At ratio 2, a place 100 wide needs 199 pixels: a source 200 wide passes and one 100 wide
      // is reported.
      const int need_width = qRound(d.target.width() * ratio) - 1;
      const int need_height = qRound(d.target.height() * ratio) - 1;
      if (source.width() >= need_width && source.height() >= need_height) continue;
      findings.push_back({Finding::UPSCALED, PathOf(d.widget),
                          QStringLiteral("a photo drawn from %1x%2 of its pixels into %3x%4 "
                                         "device pixels")
                              .arg(source.width())
                              .arg(source.height())
                              .arg(qRound(d.target.width() * ratio))
                              .arg(qRound(d.target.height() * ratio)),
                          d.target});
    }
  }

  // 1x theme images blown up on a denser screen.
  if (options.one_x_marker && ratio > 1.0) {
    QRect marked;
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
      for (int x = 0; x < shot.width(); ++x) {
        // Looks for the marker colour, without alpha, in the whole grab. A marker of 0 turns this
        // check off.
        if ((line[x] & 0xffffff) == (options.one_x_marker & 0xffffff)) {
          ++count;
          marked |= QRect(x, y, 1, 1);
        }
      }
    }
    // A few stray matches are ignored. The bounds of the rest go back to logical pixels, and the
    // finding names the widget at their centre, so marks scattered over several widgets share one
    // finding.
    if (count >= 4) {
      const QRect logical(qFloor(marked.x() / ratio), qFloor(marked.y() / ratio),
                          qCeil(marked.width() / ratio), qCeil(marked.height() / ratio));
      QWidget* under = window->childAt(logical.center());
      findings.push_back({Finding::UPSCALED, PathOf(under ? under : window),
                          QStringLiteral("%1 pixels of 1x theme images").arg(count), logical});
    }
  }
  return findings;
}

}  // namespace look
