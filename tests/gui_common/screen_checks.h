// Screen checks: what a user's eye catches on a page, measured on the live
// widget tree. Works on any window: it renders the window once with the
// kit's paint recorder on (brindle/gui/paint_record.h), takes every text the
// window shows (labels, line edits and the texts the kit and the pages paint
// themselves) and every theme image drawn, and reports
//   - text over text, or over the opaque pixels of an icon or picture;
//   - text crossing the edge of a frame or band;
//   - text cut by its own box, its widget or a parent (scrolled lists and
//     texts under an upper widget are left out);
//   - text whose contrast with the background sampled under it is below the
//     WCAG minimum (4.5:1 by default); disabled widgets are exempt;
//   - a frame or bar cut by its widget (a missing edge);
//   - on a screen denser than 1x, a theme image drawn from its 1x bitmap
//     (the theme provider's 1x marker shows up as that colour), and a
//     photo's picture (a tile's thumbnail or cover) drawn from fewer pixels
//     than its place has device pixels.

#ifndef TESTS_GUI_COMMON_SCREEN_CHECKS_H_
#define TESTS_GUI_COMMON_SCREEN_CHECKS_H_

#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

class QWidget;

namespace look {

// WCAG relative luminance of an sRGB colour (alpha ignored), 0 to 1.
double RelativeLuminance(QRgb color);
// WCAG contrast ratio of two colours, 1 to 21.
double ContrastRatio(QRgb a, QRgb b);
// `over` (with its alpha) laid on the opaque `under`.
QRgb Blend(QRgb over, QRgb under);
// The colour most of `image`'s pixels in `rect` but not in `leave_out`
// have (device pixels), grouped by their top four bits a channel; `rect` is
// clipped to the image.
QRgb DominantColor(const QImage& image, const QRect& rect, const QRect& leave_out = QRect());

struct Finding {
  enum Kind { OVERLAP, CROSSES_EDGE, CLIPPED, CONTRAST, CUT_IMAGE, UPSCALED };
  Kind kind;
  // The widget's object path, and what is wrong.
  QString where;
  QString detail;
  QRect rect;  // in window coordinates
};
const char* KindName(Finding::Kind kind);
// One line per finding.
QString Describe(const std::vector<Finding>& findings);

// A text colour left as it is in part of the window: texts of `text_color`
// in a widget whose path names `path_part` are not held to the contrast.
struct ContrastExemption {
  QString path_part;
  QRgb text_color;
};

struct CheckOptions {
  double min_contrast = 4.5;
  std::vector<ContrastExemption> contrast_exemptions;
  // The theme provider's 1x marker (0: not looked for).
  QRgb one_x_marker = 0;
};

// How many texts were judged, and how many were left out as hidden under an
// upper widget or scrolled out of view.
struct CheckStats {
  int texts = 0;
  int covered = 0;
  int scrolled = 0;
};

// Renders `window` and answers what it finds; `shot` (when not null) gets the
// rendering, `stats` (when not null) the counts.
std::vector<Finding> CheckScreen(QWidget* window, const CheckOptions& options,
                                 QImage* shot = nullptr, CheckStats* stats = nullptr);

}  // namespace look

#endif  // TESTS_GUI_COMMON_SCREEN_CHECKS_H_
