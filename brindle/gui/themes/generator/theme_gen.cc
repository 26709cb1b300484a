// Draws Brindle's theme images from the manifest.
//
//   brindle_theme_gen <theme_manifest.txt> <output folder>
//
// Writes <id>.png and, for screens of twice the density, <id>@2x.png for
// every image row of the manifest. Run it through the
// `brindle_theme_images` build target after changing the manifest and commit
// the PNGs: the program's build only compiles them in and needs no fonts.
// Text is drawn with a CJK face (Noto Sans CJK SC), so the generator needs
// the fonts-noto-cjk package.

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

namespace {

// One image row of the manifest as ReadManifest fills it: width and height are those of a single
// frame in logical units, so the 1x picture is width times frames wide. DrawFrameOf picks the
// drawing function from kind, and that function reads the other fields.
struct Row {
  int id = 0;
  QString kind;
  int frames = 1;
  int width = 0;
  int height = 0;
  // Insets from the frame's edges, left zero when the column is "-". The drawing code uses them
  // too: DrawBar fits its glyph into left, the dialog panel takes its title band from top, and
  // DrawFrame cuts its transparent hole with all four.
  int left = 0, right = 0, top = 0, bottom = 0;
  // A key of GetPalette, and also a switch for the shape: several drawing functions compare this
  // name to choose radii, bands or layouts. Giving a row another palette can therefore change more
  // than its colours.
  QString palette;
  QStringList glyphs;  // One per frame, or one for all.
  // The tenth column and whatever follows it, joined by single spaces; null when the column is
  // "-".
  QString text;
};

// Colours of one scheme. Index = button state (normal, hot, pushed,
// disabled). A transparent background means none.
struct Palette {
  // Surfaces read these slots differently from buttons: a dialog takes its body from bg[0] and the
  // two ends of its title band from bg[1] and bg[2]. Check which kind draws a palette before
  // changing a slot.
  QColor bg[4];
  QColor border[4];
  QColor fg[4];
};

const QColor kAccent(0x2d, 0x8c, 0xf0);
const QColor kAccentHot(0x4b, 0xa0, 0xf7);
const QColor kAccentPushed(0x1e, 0x6f, 0xc6);
const QColor kAccentDisabled(0xa9, 0xc7, 0xe8);
const QColor kOrange(0xf0, 0x8c, 0x2e);
const QColor kOrangeDisabled(0xf2, 0xcf, 0xae);
const QColor kInk(0x5d, 0x67, 0x74);
const QColor kInkLight(0xb0, 0xb6, 0xbe);
const QColor kRed(0xe0, 0x43, 0x43);
const QColor kGreen(0x2f, 0xae, 0x5f);
const QColor kWhite(0xff, 0xff, 0xff);
// Alpha 0 marks a part that is not wanted: the drawing code tests alpha() to leave out a border or
// a plate.
const QColor kNone(0, 0, 0, 0);
// The timed tip's pointer, as parts of the image's width and height: as wide
// as the gap its text leaves on the right, level with the first text line.
const double kTipPointerWidth = 0.125;
// The height at which the pointer's tip lies; its base reaches kTipPointerHalfHeight above and
// below this, from a quarter to half of the image's height.
const double kTipPointerY = 0.375;
const double kTipPointerHalfHeight = 0.125;

// Sets the opacity outright and does not multiply it. Callers that want to fade a colour that may
// already be translucent pass c.alphaF() times their factor, as the "people" and "spinner" glyphs
// do.
QColor Alpha(QColor c, double a) {
  c.setAlphaF(a);
  return c;
}

// Takes one background per state but a single border and foreground for the four of them, apart
// from the disabled foreground. Palettes that need more, such as "tree" or "nav", overwrite single
// slots after the call.
Palette Make(QColor n, QColor h, QColor p, QColor d, QColor border, QColor fg, QColor fg_disabled) {
  Palette pal;
  pal.bg[0] = n;
  pal.bg[1] = h;
  pal.bg[2] = p;
  pal.bg[3] = d;
  for (int i = 0; i < 4; ++i) {
    pal.border[i] = border;
    pal.fg[i] = fg;
  }
  pal.fg[3] = fg_disabled;
  return pal;
}

// For buttons without an edge: the border is none in each state, pushed shares the hot foreground,
// and the disabled state has no plate. Palettes that keep a plate when disabled set bg[3]
// afterwards.
Palette Flat(QColor n, QColor h, QColor p, QColor fg, QColor fg_hot, QColor fg_disabled) {
  Palette pal = Make(n, h, p, kNone, kNone, fg, fg_disabled);
  pal.fg[1] = fg_hot;
  pal.fg[2] = fg_hot;
  return pal;
}

// The same fill in all four slots with a white foreground, meant for surfaces without states.
// Entries that need a gradient or a coloured glyph replace bg[1], bg[2] or fg[0] afterwards.
Palette Solid(QColor c, QColor border = kNone) { return Make(c, c, c, c, border, kWhite, kWhite); }

// Looks a palette up by its exact, case-sensitive name. The table is filled on the first call, and
// the result is a copy, so a caller can't change the stored colours. An unknown name is reported
// on stderr and drawn in magenta; the run goes on, so the mistake shows in the picture and not in
// the exit code.
Palette GetPalette(const QString& name) {
  static std::map<QString, Palette> palettes;
  if (palettes.empty()) {
    auto& p = palettes;
    // Buttons carry white texts: blues deep enough for them in every state.
    p["blue"] = Make(QColor(0x1d, 0x64, 0xb3), QColor(0x24, 0x6e, 0xc0), QColor(0x17, 0x54, 0x9a),
                     kAccentDisabled, QColor(0x17, 0x54, 0x9a), kWhite, Alpha(kWhite, 0.8));
    // White texts on orange buttons: a burnt orange in every state.
    p["orange"] = Make(QColor(0xb0, 0x52, 0x08), QColor(0xbb, 0x59, 0x0b), QColor(0x96, 0x45, 0x06),
                       kOrangeDisabled, QColor(0xc9, 0x6a, 0x14), kWhite, Alpha(kWhite, 0.8));
    p["dark"] =
        Make(QColor(0x5b, 0x64, 0x70), QColor(0x6b, 0x75, 0x82), QColor(0x48, 0x50, 0x5b),
             QColor(0xa7, 0xad, 0xb5), QColor(0x40, 0x47, 0x51), kWhite, Alpha(kWhite, 0.8));
    p["grey"] =
        Make(QColor(0xf7, 0xf8, 0xfa), kWhite, QColor(0xe4, 0xe7, 0xeb), QColor(0xf0, 0xf1, 0xf3),
             QColor(0xc5, 0xca, 0xd1), QColor(0x44, 0x4b, 0x55), kInkLight);
    p["tab"] = Make(QColor(0xe9, 0xed, 0xf2), QColor(0xf4, 0xf6, 0xf9), QColor(0xdc, 0xe2, 0xea),
                    kWhite, QColor(0xc9, 0xd0, 0xd9), kInk, kInk);
    p["glass"] = Make(Alpha(Qt::black, 0.55), Alpha(Qt::black, 0.7), Alpha(Qt::black, 0.85),
                      Alpha(Qt::black, 0.3), Alpha(kWhite, 0.3), kWhite, Alpha(kWhite, 0.5));
    p["thumb"] = Make(QColor(0xc5, 0xcc, 0xd5), QColor(0xaa, 0xb3, 0xbe), QColor(0x8f, 0x99, 0xa6),
                      QColor(0xdd, 0xe1, 0xe6), kNone, kWhite, kWhite);
    p["darkthumb"] =
        Make(QColor(0x5a, 0x61, 0x6b), QColor(0x6e, 0x76, 0x81), QColor(0x84, 0x8c, 0x97),
             QColor(0x44, 0x49, 0x50), kNone, kWhite, kWhite);
    p["ondark"] = Flat(kNone, Alpha(kWhite, 0.15), Alpha(kWhite, 0.25), QColor(0xd5, 0xda, 0xe0),
                       kWhite, QColor(0x6b, 0x73, 0x7d));
    p["closer"] = Flat(kNone, kRed, QColor(0xc4, 0x36, 0x36), QColor(0xd5, 0xda, 0xe0), kWhite,
                       QColor(0x6b, 0x73, 0x7d));
    p["onlight"] = Flat(kNone, Alpha(Qt::black, 0.06), Alpha(Qt::black, 0.12),
                        QColor(0x7b, 0x85, 0x91), kAccent, QColor(0xc5, 0xca, 0xd1));
    p["onslate"] =
        Flat(kNone, Alpha(kWhite, 0.15), Alpha(kWhite, 0.25), kWhite, kWhite, Alpha(kWhite, 0.4));
    p["hover"] = Flat(Alpha(Qt::black, 0.45), Alpha(Qt::black, 0.65), Alpha(Qt::black, 0.8), kWhite,
                      kWhite, Alpha(kWhite, 0.4));
    // Flat leaves the disabled state without a plate; this gives it a faint one, so the button
    // keeps its shape when disabled.
    p["hover"].bg[3] = Alpha(Qt::black, 0.25);
    // The large view's arrows lie over the photo, bright or dark: a white
    // chevron on a dark translucent plate in every state.
    p["bigarrow"] = Flat(Alpha(Qt::black, 0.45), Alpha(Qt::black, 0.6), Alpha(Qt::black, 0.72),
                         Alpha(kWhite, 0.92), kWhite, Alpha(kWhite, 0.45));
    p["bigarrow"].bg[3] = Alpha(Qt::black, 0.3);
    p["tabdark"] = Flat(QColor(0x1e, 0x21, 0x26, 0xd9), QColor(0x2e, 0x33, 0x3a, 0xe6),
                        QColor(0x3a, 0x40, 0x48), kWhite, kWhite, Alpha(kWhite, 0.4));
    p["tabdark"].bg[3] = QColor(0x1e, 0x21, 0x26, 0x80);
    p["arrow"] = Flat(QColor(0xec, 0xef, 0xf3), QColor(0xdd, 0xe2, 0xe8), QColor(0xc9, 0xd0, 0xd9),
                      QColor(0x6b, 0x74, 0x80), QColor(0x3f, 0x47, 0x52), QColor(0xc0, 0xc5, 0xcc));
    p["arrow"].bg[3] = QColor(0xf2, 0xf3, 0xf5);
    p["darkarrow"] =
        Flat(QColor(0x2a, 0x2e, 0x34), QColor(0x36, 0x3b, 0x42), QColor(0x44, 0x4a, 0x52),
             QColor(0x9a, 0xa2, 0xad), kWhite, QColor(0x55, 0x5b, 0x63));
    p["darkarrow"].bg[3] = QColor(0x2a, 0x2e, 0x34);
    // Icons: fg per frame or state.
    p["white"] = Make(kNone, kNone, kNone, kNone, kNone, kWhite, kWhite);
    p["warn"] =
        Make(kNone, kNone, kNone, kNone, kNone, QColor(0xf0, 0xa0, 0x20), QColor(0xf0, 0xa0, 0x20));
    p["blueicon"] = Make(kNone, kNone, kNone, kNone, kNone, kAccent, kAccent);
    p["error"] = Make(kNone, kNone, kNone, kNone, kNone, kRed, kRed);
    p["success"] = Make(kNone, kNone, kNone, kNone, kNone, kGreen, kGreen);
    p["nav"] = Make(kNone, kNone, kNone, kNone, kNone, kInk, kInk);
    // For icons slot 1 belongs to the second frame: DrawIcon gives "nav", "toolbar" and "shortcut"
    // fg[1] on frame 1 and fg[0] on the others.
    p["nav"].fg[1] = kWhite;
    p["toolbar"] = Make(kNone, kNone, kNone, kNone, kNone, kWhite, kWhite);
    p["toolbar"].fg[1] = Alpha(kWhite, 0.5);
    // A copy taken here, so it has to come after the toolbar's fg[1] is set; later changes to
    // "toolbar" would not reach it.
    p["shortcut"] = p["toolbar"];
    // With two frames DrawIcon compares fg[3] with fg[0]. They differ here, so the second frame
    // takes fg[3], the half-transparent white.
    p["onbutton"] = Make(kNone, kNone, kNone, kNone, kNone, kWhite, Alpha(kWhite, 0.5));
    p["tree"] = Make(kNone, kNone, kNone, kNone, kNone, kInk, kInkLight);
    p["tree"].fg[1] = kAccent;
    p["tree"].fg[2] = kWhite;
    p["expander"] = Make(kNone, kNone, kNone, kNone, kNone, QColor(0x7b, 0x85, 0x91), kInkLight);
    // These two slots serve icons with more than two frames: DrawIcon draws both frames of a
    // two-frame "expander" in fg[0].
    p["expander"].fg[1] = kAccent;
    p["expander"].fg[2] = kWhite;
    p["expandsel"] = Make(kNone, kNone, kNone, kNone, kNone, kWhite, Alpha(kWhite, 0.6));
    p["rowicon"] =
        Make(kNone, kNone, kNone, kNone, kNone, QColor(0x9a, 0xa2, 0xad), QColor(0x66, 0x6b, 0x72));
    p["rowicon"].fg[1] = kWhite;
    p["rowicon"].fg[2] = QColor(0xcf, 0xd3, 0xd8);
    // Surfaces: bg[0] fill, border[0] edge, bg[1] second fill colour.
    p["topbar"] = Solid(QColor(0x3a, 0x42, 0x50), QColor(0x1f, 0x24, 0x2b));
    // The lower end of the bar's gradient; DrawPanel runs it from bg[0] at the top to this.
    p["topbar"].bg[1] = QColor(0x2b, 0x31, 0x3b);
    p["dialog"] = Solid(kWhite, QColor(0x8e, 0x98, 0xa5));
    // The title band's gradient, from bg[1] at the top to bg[2]. The "inner" panel fetches this
    // palette for its own band, so both bands change together.
    p["dialog"].bg[1] = QColor(0x3b, 0x6c, 0xa6);
    p["dialog"].bg[2] = QColor(0x2c, 0x58, 0x8e);
    p["inner"] = Solid(kWhite, QColor(0xe0, 0xe4, 0xea));
    p["tip"] = Solid(QColor(0xff, 0xf8, 0xd9), QColor(0xe8, 0xc9, 0x6b));
    // Pages carry white texts and light grey photo names: their surfaces
    // are dark.
    p["pagebar"] = Solid(QColor(0x3a, 0x40, 0x4a), QColor(0x23, 0x27, 0x2e));
    // News rows carry grey texts and orange links: a dark chip.
    p["news"] = Solid(QColor(0x22, 0x26, 0x2c), QColor(0x3a, 0x40, 0x4a));
    // The selected tile's panel: deep enough for the white name under the
    // picture.
    p["pick"] = Solid(QColor(0x23, 0x5a, 0x93), QColor(0x4d, 0x8c, 0xcf));
    p["strip"] = Solid(QColor(0x24, 0x27, 0x2c), QColor(0x3b, 0x3f, 0x46));
    p["exif"] = Solid(QColor(0x14, 0x16, 0x1a, 0xdc), QColor(0x3d, 0x42, 0x4a));
    p["band"] = Solid(QColor(0xf1, 0xf4, 0xf8), QColor(0xd6, 0xdc, 0xe4));
    p["frame"] = Solid(kNone, QColor(0x50, 0x56, 0x5f));
    p["field"] = Solid(kWhite, QColor(0xcf, 0xd5, 0xdd));
    p["light"] = Solid(kWhite, QColor(0xc9, 0xd0, 0xd9));
    p["busy"] = Solid(QColor(0xee, 0xee, 0xee), QColor(0xd3, 0xd6, 0xda));
    p["page"] = Solid(QColor(0x29, 0x2d, 0x34), QColor(0x45, 0x4b, 0x55));
    p["left"] = Solid(QColor(0xee, 0xf1, 0xf5), QColor(0xd3, 0xd9, 0xe0));
    p["hover"].border[0] = kNone;
    p["hoverrow"] = Solid(QColor(0xdf, 0xe6, 0xee));
    // Selected rows and the album lists' headers carry white texts.
    p["selected"] = Solid(QColor(0x1d, 0x64, 0xb3));
    p["slate"] = Solid(QColor(0x5c, 0x67, 0x76));
    p["slatehot"] = Solid(QColor(0x66, 0x72, 0x82));
    p["track"] = Solid(QColor(0xec, 0xef, 0xf3), QColor(0xdd, 0xe2, 0xe8));
    p["darktrack"] = Solid(QColor(0x2a, 0x2e, 0x34));
    p["slidertrack"] = Solid(QColor(0x8a, 0x92, 0x9c));
    p["stripbg"] = Solid(QColor(0x1b, 0x1d, 0x21), QColor(0x30, 0x34, 0x3a));
    p["contact"] = Solid(QColor(0x25, 0x28, 0x2e));
    p["contacthot"] = Solid(QColor(0x3a, 0x3f, 0x47));
    p["contactsel"] = Solid(QColor(0x2a, 0x5f, 0x96));
    // Section bands on the dark page, under white header texts.
    p["section"] = Solid(QColor(0x48, 0x4f, 0x5a), QColor(0x23, 0x27, 0x2e));
    p["section"].bg[1] = QColor(0x3c, 0x42, 0x4c);
    p["vdark"] = Solid(Alpha(Qt::black, 0.5), Alpha(kWhite, 0.15));
    p["message"] = Solid(QColor(0xff, 0xf6, 0xdc), QColor(0xec, 0xd9, 0xa4));
    p["message"].fg[0] = kOrange;
    // DrawBar recognises these three by their "tip" prefix and gives them a rounded, bordered box
    // without a glyph. A new bar palette whose name starts that way gets the same shape.
    p["tiperror"] = Solid(QColor(0xfd, 0xe8, 0xe4), QColor(0xf0, 0xa8, 0x99));
    p["tipok"] = Solid(QColor(0xe5, 0xf6, 0xea), QColor(0x9f, 0xd7, 0xb0));
    p["tipinfo"] = Solid(QColor(0xe6, 0xf0, 0xfb), QColor(0xa8, 0xc8, 0xec));
    p["warnband"] = Solid(QColor(0xff, 0xf4, 0xd6), QColor(0xf0, 0xd2, 0x8a));
    p["warnband"].fg[0] = QColor(0xf0, 0xa0, 0x20);
    p["red"] = Solid(QColor(0xe8, 0x49, 0x3f));
    // The left panel's counters: white digits at 4.5:1 or better.
    p["badgered"] = Solid(QColor(0xc0, 0x39, 0x2b));
    p["badgegreen"] = Solid(QColor(0x1e, 0x7b, 0x43));
    p["green"] = Solid(kGreen);
    p["orangedot"] = Solid(kOrange);
    p["bluedot"] = Solid(kAccent);
    p["teal"] = Solid(QColor(0x1f, 0xa3, 0x9a));
    p["teal"].bg[1] = QColor(0x13, 0x7d, 0x76);
    p["blue"].bg[1] = QColor(0x24, 0x6e, 0xc0);
    p["empty"] = Solid(QColor(0xe6, 0xea, 0xef));
    p["empty"].fg[0] = QColor(0xaa, 0xb2, 0xbd);
    p["nocover"] = Solid(QColor(0xe9, 0xed, 0xf2), QColor(0xd5, 0xdb, 0xe3));
    p["nocover"].fg[0] = QColor(0xb8, 0xc0, 0xca);
    p["stack"] = Solid(kWhite, QColor(0xc3, 0xca, 0xd3));
    // The "sel" ending is what DrawFrame tests to draw a selected frame with a thicker edge, and
    // the "stack" beginning is what brings the cards behind the cover. Keep both parts when
    // renaming.
    p["stacksel"] = Solid(kWhite, kAccent);
    p["photo"] = Solid(kWhite, QColor(0xc3, 0xca, 0xd3));
    p["photosel"] = Solid(kWhite, kAccent);
    p["current"] = Solid(kOrange, kOrange);
  }
  // find() and not operator[], which would add an empty entry for an unknown name; the next lookup
  // would then succeed with invalid colours and no message.
  auto it = palettes.find(name);
  if (it == palettes.end()) {
    std::fprintf(stderr, "unknown palette %s\n", qPrintable(name));
    return Solid(Qt::magenta);
  }
  return it->second;
}

QFont TextFont(double pixels, bool bold = false) {
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  // Qt takes whole pixel sizes above zero, so the size is rounded and kept at 1 or more. 10.8
  // becomes 11, while 13.5 and 14 both give 14: the loops that shrink a text by 0.5 change the
  // font on every second step. The size is in logical units; the painter's scale enlarges it for
  // the 2x image.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// --- Glyphs -------------------------------------------------------------------
// Each glyph is drawn into the square `b` in colour `c`.

QPen Stroke(const QColor& c, double w) {
  QPen pen(c, w);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Turns fractions of the box into painter coordinates, with (0, 0) at the top left and y growing
// downwards. Glyphs written this way follow whatever size the caller gives them.
QPointF At(const QRectF& b, double x, double y) {
  return QPointF(b.x() + b.width() * x, b.y() + b.height() * y);
}

// Fills a closed shape given in fractions of `b`. It leaves the painter without a pen and with `c`
// as its brush, so code that strokes something afterwards has to set its pen again.
void Poly(QPainter& p, const QRectF& b, std::initializer_list<QPointF> pts, const QColor& c) {
  QPolygonF poly;
  for (const QPointF& pt : pts) poly << At(b, pt.x(), pt.y());
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(poly);
}

// Strokes an open line through points given in fractions of `b`; `w` is in logical units, not a
// fraction. It leaves the brush empty, so glyphs that fill a dot after a line set pen and brush
// anew.
void Lines(QPainter& p, const QRectF& b, std::initializer_list<QPointF> pts, const QColor& c,
           double w) {
  QPolygonF poly;
  for (const QPointF& pt : pts) poly << At(b, pt.x(), pt.y());
  p.setPen(Stroke(c, w));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(poly);
}

QRectF Sub(const QRectF& b, double x, double y, double w, double h) {
  return QRectF(b.x() + b.width() * x, b.y() + b.height() * y, b.width() * w, b.height() * h);
}

// A head above a pair of shoulders. The shoulders are a curve from one lower corner to the other
// whose control points lie at 0.55: its highest point is 0.25 * 0.95 + 0.75 * 0.55 = 0.65, which
// leaves a gap below the head, whose bottom is at 0.46.
void DrawPerson(QPainter& p, const QRectF& b, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(Sub(b, 0.32, 0.08, 0.36, 0.38));
  QPainterPath body;
  body.moveTo(At(b, 0.1, 0.95));
  body.cubicTo(At(b, 0.1, 0.55), At(b, 0.9, 0.55), At(b, 0.9, 0.95));
  body.closeSubpath();
  p.drawPath(body);
}

// Draws the glyph named `g`; "-" and an empty name draw nothing, and an unknown one is reported on
// stderr while the run goes on. A new glyph is a new branch here, placed before the final test.
// The painter's state is saved at the start and restored at the end, so a branch may change pen,
// brush or font but must not return early.
void DrawGlyph(QPainter& p, const QString& g, const QRectF& b, const QColor& c) {
  // The stroke grows with the box and never falls below one unit: a box 16 wide gets 2, a box 7
  // wide would get 0.875 and gets 1.
  const double w = std::max(1.0, b.width() / 8.0);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  if (g == "close") {
    Lines(p, b, {{0.2, 0.2}, {0.8, 0.8}}, c, w);
    Lines(p, b, {{0.8, 0.2}, {0.2, 0.8}}, c, w);
  } else if (g == "minimize") {
    Lines(p, b, {{0.2, 0.7}, {0.8, 0.7}}, c, w);
  } else if (g == "maximize") {
    p.setPen(Stroke(c, w));
    p.setBrush(Qt::NoBrush);
    p.drawRect(Sub(b, 0.2, 0.2, 0.6, 0.6));
  } else if (g == "restore") {
    p.setPen(Stroke(c, w));
    p.setBrush(Qt::NoBrush);
    // The front window is drawn whole; the line after it traces just the part of the back window
    // that shows above and to the right of it.
    p.drawRect(Sub(b, 0.15, 0.35, 0.5, 0.5));
    Lines(p, b, {{0.35, 0.35}, {0.35, 0.15}, {0.85, 0.15}, {0.85, 0.65}, {0.65, 0.65}}, c, w);
  } else if (g == "info") {
    p.setPen(Stroke(c, w));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(Sub(b, 0.1, 0.1, 0.8, 0.8));
    Lines(p, b, {{0.5, 0.45}, {0.5, 0.72}}, c, w);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(At(b, 0.5, 0.3), w * 0.7, w * 0.7);
  } else if (g == "feedback") {
    p.setPen(Stroke(c, w));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(Sub(b, 0.1, 0.15, 0.8, 0.55), b.width() * 0.1, b.width() * 0.1);
    Lines(p, b, {{0.3, 0.7}, {0.25, 0.9}, {0.5, 0.7}}, c, w);
  } else if (g == "arrow_left") {
    Lines(p, b, {{0.65, 0.15}, {0.3, 0.5}, {0.65, 0.85}}, c, w * 1.2);
  } else if (g == "arrow_right") {
    Lines(p, b, {{0.35, 0.15}, {0.7, 0.5}, {0.35, 0.85}}, c, w * 1.2);
  } else if (g == "tri_up") {
    Poly(p, b, {{0.15, 0.72}, {0.5, 0.28}, {0.85, 0.72}}, c);
  } else if (g == "tri_down") {
    Poly(p, b, {{0.15, 0.3}, {0.85, 0.3}, {0.5, 0.74}}, c);
  } else if (g == "tri_right") {
    Poly(p, b, {{0.3, 0.15}, {0.74, 0.5}, {0.3, 0.85}}, c);
  } else if (g == "plus") {
    Lines(p, b, {{0.5, 0.15}, {0.5, 0.85}}, c, w * 1.2);
    Lines(p, b, {{0.15, 0.5}, {0.85, 0.5}}, c, w * 1.2);
  } else if (g == "home") {
    Poly(p, b,
         {{0.5, 0.08},
          {0.95, 0.5},
          {0.82, 0.5},
          {0.82, 0.92},
          {0.6, 0.92},
          {0.6, 0.65},
          {0.4, 0.65},
          {0.4, 0.92},
          {0.18, 0.92},
          {0.18, 0.5},
          {0.05, 0.5}},
         c);
  } else if (g == "person") {
    DrawPerson(p, b, c);
  } else if (g == "people") {
    // The person behind goes first and at 60 percent of the colour's opacity, so that the one
    // drawn over it stands out.
    DrawPerson(p, Sub(b, 0.3, 0.05, 0.7, 0.9), Alpha(c, c.alphaF() * 0.6));
    DrawPerson(p, Sub(b, 0.0, 0.1, 0.75, 0.9), c);
  } else if (g == "contact_add") {
    DrawPerson(p, Sub(b, 0.0, 0.05, 0.75, 0.95), c);
    Lines(p, b, {{0.82, 0.2}, {0.82, 0.6}}, c, w);
    Lines(p, b, {{0.62, 0.4}, {1.0, 0.4}}, c, w);
  } else if (g == "tasks") {
    for (int i = 0; i < 3; ++i) {
      double y = 0.22 + i * 0.28;
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(At(b, 0.15, y), w * 0.8, w * 0.8);
      Lines(p, b, {{0.35, y}, {0.9, y}}, c, w);
    }
  } else if (g == "album" || g == "photo") {
    QRectF frame = g == "album" ? Sub(b, 0.05, 0.22, 0.75, 0.68) : Sub(b, 0.08, 0.15, 0.84, 0.7);
    p.setPen(Stroke(c, w));
    p.setBrush(Qt::NoBrush);
    if (g == "album") {
      // The two visible edges of a second picture behind the frame, which is what sets "album"
      // apart from "photo".
      p.drawPolyline(QPolygonF() << At(b, 0.2, 0.12) << At(b, 0.95, 0.12) << At(b, 0.95, 0.75));
    }
    p.drawRoundedRect(frame, w, w);
    // The hills and the sun are placed in the area inside the frame's stroke, so they stay clear
    // of it at any size.
    QRectF in = frame.adjusted(w, w, -w, -w);
    Poly(p, in, {{0.05, 0.95}, {0.4, 0.4}, {0.62, 0.72}, {0.75, 0.55}, {0.95, 0.95}}, c);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(At(in, 0.78, 0.25), in.width() * 0.1, in.width() * 0.1);
  } else if (g == "folder") {
    Poly(p, b, {{0.05, 0.2}, {0.4, 0.2}, {0.5, 0.3}, {0.95, 0.3}, {0.95, 0.85}, {0.05, 0.85}}, c);
  } else if (g == "share") {
    QPointF a = At(b, 0.75, 0.2), m = At(b, 0.25, 0.5), z = At(b, 0.75, 0.8);
    p.setPen(Stroke(c, w));
    p.drawLine(a, m);
    p.drawLine(m, z);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    double r = b.width() * 0.14;
    p.drawEllipse(a, r, r);
    p.drawEllipse(m, r, r);
    p.drawEllipse(z, r, r);
  } else if (g == "download" || g == "upload") {
    bool down = g == "download";
    Lines(p, b, {{0.5, down ? 0.1 : 0.72}, {0.5, down ? 0.68 : 0.14}}, c, w * 1.2);
    if (down)
      Lines(p, b, {{0.25, 0.45}, {0.5, 0.7}, {0.75, 0.45}}, c, w * 1.2);
    else
      Lines(p, b, {{0.25, 0.38}, {0.5, 0.12}, {0.75, 0.38}}, c, w * 1.2);
    Lines(p, b, {{0.15, 0.88}, {0.85, 0.88}}, c, w * 1.2);
  } else if (g == "rotate") {
    // A quarter turn to the left, as the command turns the photo: the arc
    // runs from the left side under and up to the top, the head points left.
    p.setPen(Stroke(c, w * 1.1));
    p.setBrush(Qt::NoBrush);
    // Qt measures arcs in sixteenths of a degree, from three o'clock and anticlockwise. This one
    // starts at the top and spans -270 degrees, clockwise through right and bottom to the left
    // side, which leaves the upper left quarter open for the arrow head.
    p.drawArc(Sub(b, 0.18, 0.18, 0.64, 0.64), 90 * 16, -270 * 16);
    Poly(p, b, {{0.58, 0.02}, {0.34, 0.18}, {0.58, 0.34}}, c);
  } else if (g == "retry") {
    p.setPen(Stroke(c, w * 1.1));
    p.setBrush(Qt::NoBrush);
    // The mirror image of "rotate": the positive span runs from the top through left and bottom to
    // the right side, so the gap is at the upper right and the head points right.
    p.drawArc(Sub(b, 0.18, 0.18, 0.64, 0.64), 90 * 16, 270 * 16);
    Poly(p, b, {{0.42, 0.02}, {0.66, 0.18}, {0.42, 0.34}}, c);
  } else if (g == "note" || g == "edit") {
    Poly(p, b, {{0.7, 0.1}, {0.9, 0.3}, {0.38, 0.82}, {0.14, 0.88}, {0.2, 0.64}}, c);
    if (g == "note") Lines(p, b, {{0.5, 0.92}, {0.9, 0.92}}, c, w * 0.8);
  } else if (g == "star") {
    QPolygonF star;
    // Ten corners 36 degrees apart, starting straight up and alternating between the outer radius
    // 0.46 and the inner 0.2. The sine is subtracted because y grows downwards: the first corner
    // lands at (0.5, 0.07). The centre lies at 0.53, a little low, because a star reaches less far
    // down than up.
    for (int i = 0; i < 10; ++i) {
      double r = (i % 2 == 0) ? 0.46 : 0.2;
      double a = M_PI / 2 + i * M_PI / 5;
      star << At(b, 0.5 + r * std::cos(a), 0.53 - r * std::sin(a));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(star);
  } else if (g == "trash") {
    Lines(p, b, {{0.15, 0.22}, {0.85, 0.22}}, c, w);
    Lines(p, b, {{0.38, 0.22}, {0.42, 0.1}, {0.58, 0.1}, {0.62, 0.22}}, c, w);
    Poly(p, b, {{0.22, 0.3}, {0.78, 0.3}, {0.72, 0.92}, {0.28, 0.92}}, c);
  } else if (g == "check") {
    Lines(p, b, {{0.18, 0.52}, {0.42, 0.76}, {0.84, 0.26}}, c, w * 1.4);
  } else if (g == "error" || g == "success") {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(Sub(b, 0.04, 0.04, 0.92, 0.92));
    // The mark inside the disc is white whatever `c` is; `c` colours the disc alone.
    if (g == "error") {
      Lines(p, b, {{0.5, 0.24}, {0.5, 0.56}}, kWhite, w * 1.3);
      p.setPen(Qt::NoPen);
      p.setBrush(kWhite);
      p.drawEllipse(At(b, 0.5, 0.74), w * 0.8, w * 0.8);
    } else {
      Lines(p, b, {{0.26, 0.52}, {0.44, 0.7}, {0.75, 0.34}}, kWhite, w * 1.3);
    }
  } else if (g == "warning") {
    Poly(p, b, {{0.5, 0.06}, {0.96, 0.9}, {0.04, 0.9}}, c);
    Lines(p, b, {{0.5, 0.36}, {0.5, 0.62}}, kWhite, w * 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(At(b, 0.5, 0.76), w * 0.7, w * 0.7);
  } else if (g == "spinner") {
    for (int i = 0; i < 8; ++i) {
      double a = i * M_PI / 4;
      // The eight spokes rise in opacity from 0.3 of the colour's own for the first, which points
      // right, to its full value for the last, going clockwise. That gives a still picture the
      // look of turning.
      QColor s = Alpha(c, c.alphaF() * (0.3 + 0.7 * i / 7.0));
      Lines(p, b,
            {{0.5 + 0.2 * std::cos(a), 0.5 + 0.2 * std::sin(a)},
             {0.5 + 0.42 * std::cos(a), 0.5 + 0.42 * std::sin(a)}},
            s, w);
    }
  } else if (g == "mail") {
    p.setPen(Stroke(c, w));
    p.setBrush(Qt::NoBrush);
    p.drawRect(Sub(b, 0.08, 0.2, 0.84, 0.6));
    Lines(p, b, {{0.08, 0.2}, {0.5, 0.55}, {0.92, 0.2}}, c, w);
  } else if (g == "phone") {
    p.setPen(Stroke(c, w));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(Sub(b, 0.28, 0.06, 0.44, 0.88), w, w);
    Lines(p, b, {{0.45, 0.82}, {0.55, 0.82}}, c, w);
  } else if (g == "play") {
    Poly(p, b, {{0.25, 0.12}, {0.85, 0.5}, {0.25, 0.88}}, c);
  } else if (g == "stop") {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(Sub(b, 0.2, 0.2, 0.6, 0.6));
  } else if (g == "fit") {
    Lines(p, b, {{0.1, 0.35}, {0.1, 0.1}, {0.35, 0.1}}, c, w);
    Lines(p, b, {{0.65, 0.1}, {0.9, 0.1}, {0.9, 0.35}}, c, w);
    Lines(p, b, {{0.9, 0.65}, {0.9, 0.9}, {0.65, 0.9}}, c, w);
    Lines(p, b, {{0.35, 0.9}, {0.1, 0.9}, {0.1, 0.65}}, c, w);
  } else if (g == "actual") {
    p.setPen(c);
    p.setFont(TextFont(b.height() * 0.55, true));
    p.drawText(b, Qt::AlignCenter, QStringLiteral("1:1"));
  } else if (g == "gift") {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(Sub(b, 0.12, 0.45, 0.76, 0.47));
    p.drawRect(Sub(b, 0.06, 0.3, 0.88, 0.13));
    Lines(
        p, b,
        {{0.5, 0.3}, {0.35, 0.1}, {0.25, 0.22}, {0.5, 0.3}, {0.65, 0.1}, {0.75, 0.22}, {0.5, 0.3}},
        c, w * 0.8);
    p.setPen(Qt::NoPen);
    // A darker strip across lid and box for the ribbon. It is translucent black laid over the
    // shapes, so it works with any glyph colour, and it has to be drawn after them.
    p.setBrush(Alpha(Qt::black, 0.2));
    p.drawRect(Sub(b, 0.46, 0.3, 0.08, 0.62));
  } else if (g == "globe") {
    // A square of the box's height at its left edge, so the globe stays round when the box is
    // wider than it is high.
    QRectF s = QRectF(b.x(), b.y(), b.height(), b.height());
    p.setPen(Stroke(c, w));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(Sub(s, 0.08, 0.08, 0.84, 0.84));
    p.drawEllipse(Sub(s, 0.3, 0.08, 0.4, 0.84));
    Lines(p, s, {{0.08, 0.5}, {0.92, 0.5}}, c, w);
  } else if (g == "cloud") {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(Sub(b, 0.08, 0.42, 0.38, 0.38));
    p.drawEllipse(Sub(b, 0.28, 0.2, 0.46, 0.5));
    p.drawEllipse(Sub(b, 0.56, 0.38, 0.38, 0.42));
    // Fills the space between the two outer circles down to 0.8, where both of them end, and so
    // gives the cloud a flat base.
    p.drawRect(Sub(b, 0.27, 0.6, 0.5, 0.2));
  } else if (g == "bell") {
    Poly(p, b,
         {{0.5, 0.1},
          {0.75, 0.3},
          {0.78, 0.66},
          {0.9, 0.78},
          {0.1, 0.78},
          {0.22, 0.66},
          {0.25, 0.3}},
         c);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(At(b, 0.5, 0.86), b.width() * 0.1, b.width() * 0.1);
  } else if (g == "bell_top") {
    // A small bell in the top left corner: the news rows place the icon
    // between their accent stripe and their text, which starts just right
    // of the icon's middle; there the bell stands clear of the text, level
    // with its middle.
    DrawGlyph(p, QStringLiteral("bell"), Sub(b, 0.0, 0.0, 0.45, 0.45), c);
  } else if (g != "-" && !g.isEmpty()) {
    std::fprintf(stderr, "unknown glyph %s\n", qPrintable(g));
  }
  p.restore();
}

// Draws a glyph (when given) and a text side by side, centred in `r`.
void DrawGlyphAndText(QPainter& p, const QRectF& r, const QString& glyph, const QString& text,
                      const QColor& c, double glyph_size, double text_px, bool bold = false) {
  // Without a glyph, or without a text, the gap and the missing part count as zero and the other
  // part is centred alone.
  bool has_glyph = !glyph.isEmpty() && glyph != "-";
  double tw = 0;
  QFont font = TextFont(text_px, bold);
  if (!text.isEmpty()) tw = QFontMetricsF(font).horizontalAdvance(text);
  double gap = (has_glyph && tw > 0) ? 4 : 0;
  double total = (has_glyph ? glyph_size : 0) + gap + tw;
  // Shrink the text until everything fits with a small margin.
  while (tw > 0 && total > r.width() - 6 && text_px > 8) {
    // Only the text shrinks; the glyph keeps its size. The loop ends at 8 pixels even when the
    // text is still too wide, and the pair then sticks out evenly on both sides. A text that
    // starts at 8 or less is not shrunk.
    text_px -= 0.5;
    font = TextFont(text_px, bold);
    tw = QFontMetricsF(font).horizontalAdvance(text);
    total = (has_glyph ? glyph_size : 0) + gap + tw;
  }
  // With `r` 60 wide, a glyph of 12 and a text of 30, the total is 46 with the gap: the glyph
  // starts 7 from the left edge and the text 23 from it.
  double x = r.x() + (r.width() - total) / 2;
  if (has_glyph) {
    DrawGlyph(p, glyph, QRectF(x, r.y() + (r.height() - glyph_size) / 2, glyph_size, glyph_size),
              c);
    x += glyph_size + gap;
  }
  if (tw > 0) {
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(c);
    p.setFont(font);
    // The rectangle is 2 wider than the measured text, to leave its last character room.
    p.drawText(QRectF(x, r.y(), tw + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    p.restore();
  }
}

// --- Kinds --------------------------------------------------------------------

QString GlyphFor(const Row& row, int frame) {
  // Frames beyond the list fall back to the first glyph: a row with "a/b" and four frames shows a,
  // b, a, a. The null string returned for an empty list makes DrawGlyph draw nothing.
  if (row.glyphs.isEmpty()) return QString();
  return row.glyphs.size() > frame ? row.glyphs[frame] : row.glyphs[0];
}

void FillVertical(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(r, g);
}

// Draws one state of a button, where `state` must be 0 to 3 because it indexes the palette's
// arrays. The plate comes first, then glyph and text in one centred group. Compare DrawFlatFrame,
// which has neither border nor text.
void DrawButtonFrame(QPainter& p, const Row& row, const Palette& pal, int state, const QRectF& f) {
  p.setRenderHint(QPainter::Antialiasing, true);
  // A pen one unit wide is centred on its path; moving the path in by half a unit makes the edge
  // fill the outermost pixels exactly instead of being blurred over two.
  QRectF box = f.adjusted(0.5, 0.5, -0.5, -0.5);
  // Small frames get smaller corners: a button 24 high and 60 wide takes the full 3, one 8 high
  // takes 2.
  double radius = std::min({3.0, f.height() / 4, f.width() / 2});
  if (row.palette == "thumb" || row.palette == "darkthumb") radius = std::min(4.0, f.width() / 2);
  QColor fill = pal.bg[state];
  QLinearGradient g(box.topLeft(), box.bottomLeft());
  // A pushed button gets the same colour at both ends and so looks flat; the other states start a
  // little lighter at the top.
  g.setColorAt(0, state == 2 ? fill : fill.lighter(106));
  g.setColorAt(1, fill);
  p.setBrush(g);
  p.setPen(pal.border[state].alpha() ? QPen(pal.border[state], 1) : Qt::NoPen);
  if (row.palette == "tab") {
    QPainterPath path;
    // The tab's shape is made longer than the frame by one radius and clipped at the frame, which
    // cuts the lower corners off: the top is round, the bottom meets the page squarely and has no
    // edge.
    path.addRoundedRect(box.adjusted(0, 0, 0, radius), radius, radius);
    p.setClipRect(f);
    p.drawPath(path);
    if (state == 3) {
      // In a tab, state 3 carries an accent stripe 2 high, moved in by one so that it stays within
      // the edge.
      p.fillRect(QRectF(f.x() + 1, f.y() + 1, f.width() - 2, 2), kAccent);
    }
    p.setClipping(false);
  } else {
    p.drawRoundedRect(box, radius, radius);
  }
  QString glyph = GlyphFor(row, state);
  if (!row.text.isEmpty() || !glyph.isEmpty()) {
    // Text takes 45 percent of the height up to 14 pixels, the glyph half of the height. A button
    // 24 high asks for 10.8, which TextFont rounds to 11, and a glyph of 12.
    double text_px = std::min(14.0, f.height() * 0.45);
    DrawGlyphAndText(p, f, glyph, row.text, pal.fg[state], f.height() * 0.5, text_px, true);
  }
}

// Draws one state, 0 to 3, of a borderless button: a plate if the state has one, and a centred
// glyph. The row's text is not drawn for this kind.
void DrawFlatFrame(QPainter& p, const Row& row, const Palette& pal, int state, const QRectF& f) {
  p.setRenderHint(QPainter::Antialiasing, true);
  if (pal.bg[state].alpha()) {
    p.setPen(Qt::NoPen);
    p.setBrush(pal.bg[state]);
    double radius = std::min({3.0, f.width() / 2, f.height() / 2});
    if (row.palette == "arrow" || row.palette == "darkarrow") radius = 0;
    if (row.palette == "bigarrow") radius = std::min(f.width(), f.height()) / 6;
    if (row.palette == "tabdark") {
      QPainterPath path;
      path.addRoundedRect(f, 4, 4);
      p.drawPath(path);
    } else {
      p.drawRoundedRect(f, radius, radius);
    }
  }
  double size = std::min(f.width(), f.height()) * 0.55;
  // In small frames the glyph takes a larger share so that it stays readable: 12 by 12 gives 8.4
  // where the usual 0.55 would give 6.6.
  if (f.width() <= 12 || f.height() <= 12) size = std::min(f.width(), f.height()) * 0.7;
  QRectF gb(f.center().x() - size / 2, f.center().y() - size / 2, size, size);
  DrawGlyph(p, GlyphFor(row, state), gb, pal.fg[state]);
}

// Draws a tick box or a radio button. DrawFrameOf splits the frame number into `status` and
// `state`: frames 0 to 3 are the four states unticked, 4 to 7 the same states ticked, so frame 6
// is ticked and pushed. A status other than 1 is drawn unticked.
void DrawCheck(QPainter& p, const Row& row, int status, int state, const QRectF& f, bool radio) {
  p.setRenderHint(QPainter::Antialiasing, true);
  // The box is a square centred in the frame whatever the frame's shape. A frame of 16 by 16 gives
  // 13, and the half-unit inset leaves a path of 12 with the one-unit pen around it.
  double s = std::min(f.width(), f.height()) - 3;
  QRectF box(f.center().x() - s / 2, f.center().y() - s / 2, s, s);
  box.adjust(0.5, 0.5, -0.5, -0.5);
  const QColor borders[4] = {QColor(0xaa, 0xb2, 0xbd), kAccent, kAccentPushed,
                             QColor(0xd0, 0xd4, 0xd9)};
  QColor fill = state == 2   ? QColor(0xe6, 0xf0, 0xfc)
                : state == 3 ? QColor(0xf3, 0xf3, 0xf3)
                             : kWhite;
  if (status == 1) fill = state == 3 ? kAccentDisabled : state == 2 ? kAccentPushed : kAccent;
  p.setBrush(fill);
  p.setPen(QPen(status == 1 && state != 3 ? kAccentPushed : borders[state], 1));
  if (radio) {
    p.drawEllipse(box);
    if (status == 1) {
      p.setPen(Qt::NoPen);
      p.setBrush(kWhite);
      p.drawEllipse(box.center(), s * 0.18, s * 0.18);
    }
  } else {
    p.drawRoundedRect(box, 2, 2);
    if (status == 1) DrawGlyph(p, "check", box.adjusted(1, 1, -1, -1), kWhite);
  }
}

// A nine-part surface (dialogs, bars, panels).
void DrawPanel(QPainter& p, const Row& row, const Palette& pal, const QRectF& f) {
  p.setRenderHint(QPainter::Antialiasing, true);
  // The palette's name selects the layout; a name not tested below gets the plain bordered
  // rectangle at the end.
  const QString& name = row.palette;
  QRectF box = f.adjusted(0.5, 0.5, -0.5, -0.5);
  if (name == "topbar") {
    FillVertical(p, f, pal.bg[0], pal.bg[1]);
    p.fillRect(QRectF(f.x(), f.bottom() - 1, f.width(), 1), pal.border[0]);
  } else if (name == "dialog") {
    QPainterPath outline;
    outline.addRoundedRect(box, 4, 4);
    p.setPen(QPen(pal.border[0], 1));
    p.setBrush(pal.bg[0]);
    p.drawPath(outline);
    p.save();
    // The title band stops a little above the body's inset: dialogs start
    // their panes at 39, just under it.
    const double band = row.top - 4;
    // The same outline is painted a second time, clipped to the band, so the band follows the
    // rounded upper corners and keeps the dialog's edge. A top inset of 42 gives a band 38 high.
    // The surrounding save and restore bring the previous clip back.
    p.setClipRect(QRectF(f.x(), f.y(), f.width(), band));
    QLinearGradient g(f.topLeft(), QPointF(f.x(), f.y() + band));
    g.setColorAt(0, pal.bg[1]);
    g.setColorAt(1, pal.bg[2]);
    p.setBrush(g);
    p.drawPath(outline);
    p.restore();
  } else if (name == "inner") {
    p.fillRect(f, pal.bg[0]);
    p.fillRect(QRectF(f.x(), f.y(), 1, f.height()), pal.border[0]);
    p.fillRect(QRectF(f.right() - 1, f.y(), 1, f.height()), pal.border[0]);
    // The card's bottom edge closes it like its sides.
    p.fillRect(QRectF(f.x(), f.bottom() - 1, f.width(), 1), pal.border[0]);
    // The login box's white title sits on a band across its top, above the
    // tabs.
    const Palette dialog = GetPalette("dialog");
    // Painted last, so it covers the top 28 of the side edges and the band runs the full width.
    FillVertical(p, QRectF(f.x(), f.y(), f.width(), 28), dialog.bg[1], dialog.bg[2]);
  } else if (name == "pagebar") {
    p.fillRect(f, pal.bg[0]);
    p.fillRect(QRectF(f.x(), f.bottom() - 1, f.width(), 1), pal.border[0]);
    // A lighter line just above the dark bottom edge, which gives the bar a raised look.
    p.fillRect(QRectF(f.x(), f.bottom() - 2, f.width(), 1), QColor(0x4a, 0x51, 0x5c));
  } else if (name == "news") {
    p.fillRect(f, pal.bg[0]);
    p.fillRect(QRectF(f.x(), f.y(), 3, f.height()), kAccent);
    p.fillRect(QRectF(f.right() - 1, f.y(), 1, f.height()), pal.border[0]);
  } else if (name == "tip") {
    // A callout: the body stops short of the right edge, where a pointer in
    // the unscaled top right corner points at the row the message is about.
    const double pointer = f.width() * kTipPointerWidth;
    // In a frame of 200 by 80 the pointer is 25 wide: the body ends at 199.5 - 25 = 174.5, the tip
    // lies at (199.5, 30) and the base runs from 20 to 40.
    const double body_right = box.right() - pointer;
    const double middle = f.y() + f.height() * kTipPointerY;
    const double half = f.height() * kTipPointerHalfHeight;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(box.topLeft(), QPointF(body_right, box.bottom())), 4, 4);
    QPainterPath pointer_path;
    // The pointer starts one unit inside the body so that the two shapes overlap. United, they
    // form a single outline; drawn one after the other, an edge would show between them.
    pointer_path.moveTo(body_right - 1, middle - half);
    pointer_path.lineTo(box.right(), middle);
    pointer_path.lineTo(body_right - 1, middle + half);
    pointer_path.closeSubpath();
    p.setPen(QPen(pal.border[0], 1));
    p.setBrush(pal.bg[0]);
    p.drawPath(outline.united(pointer_path));
  } else {
    double radius = (name == "pick" || name == "exif") ? 4 : 1;
    if (name == "band" || name == "strip") radius = 0;
    p.setPen(QPen(pal.border[0], 1));
    p.setBrush(pal.bg[0]);
    p.drawRoundedRect(box, radius, radius);
  }
}

// Draws a strip with a line along its bottom and, if the row names one, a glyph in its left inset.
// Palettes starting with "tip" leave early with a rounded box, without line or glyph.
void DrawBar(QPainter& p, const Row& row, const Palette& pal, const QRectF& f) {
  p.setRenderHint(QPainter::Antialiasing, true);
  if (row.palette.startsWith("tip")) {
    p.setPen(QPen(pal.border[0], 1));
    p.setBrush(pal.bg[0]);
    p.drawRoundedRect(f.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    return;
  }
  p.fillRect(f, pal.bg[0]);
  p.fillRect(QRectF(f.x(), f.bottom() - 1, f.width(), 1), pal.border[0]);
  if (row.palette == "warnband") {
    // The band's caption starts just inside it: a warning stripe rather
    // than an icon marks it.
    p.fillRect(QRectF(f.x(), f.y(), f.width(), 1), pal.border[0]);
    p.fillRect(QRectF(f.x(), f.y(), 4, f.height()), pal.fg[0]);
  }
  QString glyph = GlyphFor(row, 0);
  if (!glyph.isEmpty()) {
    // The glyph is centred in the left inset and limited by inset, height and 20. An inset of 30
    // and a height of 24 give a glyph of 16, placed 7 from the left. A bar with a glyph therefore
    // needs a left inset above 4 and a height above 8.
    double cap = row.left;
    double s = std::min(cap - 4, f.height() - 8);
    s = std::min(s, 20.0);
    DrawGlyph(p, glyph, QRectF(f.x() + (cap - s) / 2, f.y() + (f.height() - s) / 2, s, s),
              pal.fg[0]);
  }
}

// Draws an icon frame in one of three layouts: glyph above text, glyph beside text, or glyph
// alone. The colour is settled by the tests in order, each replacing the one before, so the
// palette rules further down win over the general two-frame rule.
void DrawIcon(QPainter& p, const Row& row, const Palette& pal, int frame, const QRectF& f) {
  QColor c = pal.fg[std::min(frame, 3)];
  // The second of two frames is the disabled look if the palette has its own disabled colour,
  // otherwise slot 1. "tree" thus gets its light ink on frame 1.
  if (row.frames == 2 && frame == 1) c = pal.fg[3] == pal.fg[0] ? pal.fg[1] : pal.fg[3];
  if (row.palette == "nav" || row.palette == "toolbar" || row.palette == "shortcut")
    c = pal.fg[frame == 1 ? 1 : 0];
  if (row.palette == "expander" && row.frames == 2) c = pal.fg[0];
  QString glyph = GlyphFor(row, frame);
  if (!row.text.isEmpty() && f.height() >= 40) {
    // Glyph above text.
    double gs = f.height() * 0.5;
    // The glyph takes half the height: in a frame 60 high it is 30, from 4 to 34, and the text's
    // area begins at 8 + 30 = 38.
    DrawGlyph(p, glyph, QRectF(f.center().x() - gs / 2, f.y() + 4, gs, gs), c);
    p.save();
    p.setPen(c);
    double px = 12;
    // A long caption shrinks from 12 pixels in half steps, at most down to 8, until it fits with
    // one unit to spare on each side.
    while (px > 8 && QFontMetricsF(TextFont(px, true)).horizontalAdvance(row.text) > f.width() - 2)
      px -= 0.5;
    p.setFont(TextFont(px, true));
    p.drawText(QRectF(f.x(), f.y() + 8 + gs, f.width(), f.height() - 8 - gs),
               Qt::AlignHCenter | Qt::AlignTop, row.text);
    p.restore();
  } else if (!row.text.isEmpty()) {
    // In low frames the text stands beside a glyph almost as high as the frame; DrawGlyphAndText
    // does the shrinking.
    DrawGlyphAndText(p, f, glyph, row.text, c, f.height() - 2, f.height() * 0.75);
  } else {
    // Icons from 24 wide leave a margin of 8 percent, 2.56 for a width of 32; smaller ones can't
    // spare that and give up half a unit.
    double inset = f.width() >= 24 ? f.width() * 0.08 : 0.5;
    DrawGlyph(p, glyph, f.adjusted(inset, inset, -inset, -inset), c);
  }
}

// Draws a card with a glyph and a text. Frame 1 is the finished look, in greys of its own with a
// green mark in the corner; any other frame uses the palette's fill and white ink.
void DrawTile(QPainter& p, const Row& row, const Palette& pal, int frame, const QRectF& f) {
  p.setRenderHint(QPainter::Antialiasing, true);
  QRectF box = f.adjusted(1.5, 1.5, -1.5, -1.5);
  bool done = frame == 1;
  QColor fill = done ? QColor(0xe6, 0xe9, 0xed) : pal.bg[0];
  QLinearGradient g(box.topLeft(), box.bottomLeft());
  g.setColorAt(0, fill.lighter(108));
  g.setColorAt(1, fill);
  p.setPen(QPen(done ? QColor(0xd0, 0xd5, 0xdb) : fill.darker(115), 1));
  p.setBrush(g);
  p.drawRoundedRect(box, 4, 4);
  QColor ink = done ? QColor(0x9a, 0xa2, 0xad) : kWhite;
  if (f.height() >= 60) {
    // Cards from 60 high have glyph and text side by side; lower ones stack them.
    DrawGlyphAndText(p, box, GlyphFor(row, frame), row.text, ink, std::min(f.height() * 0.45, 36.0),
                     18, true);
  } else {
    // The glyph above the text, so that every tile of a row keeps one text
    // size whatever its text's length.
    const double gs = std::min(box.height() * 0.42, 20.0);
    DrawGlyph(p, GlyphFor(row, frame), QRectF(box.center().x() - gs / 2, box.y() + 3, gs, gs), ink);
    double text_px = 13;
    while (text_px > 8 &&
           QFontMetricsF(TextFont(text_px, true)).horizontalAdvance(row.text) > box.width() - 6)
      text_px -= 0.5;
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(ink);
    p.setFont(TextFont(text_px, true));
    p.drawText(QRectF(box.x(), box.y() + 3 + gs, box.width(), box.bottom() - box.y() - 3 - gs),
               Qt::AlignHCenter | Qt::AlignVCenter, row.text);
    p.restore();
  }
  if (done) {
    // Drawn after the card and its contents so that it lies on top, 3 from the card's right and
    // upper edges.
    DrawGlyph(p, "success", QRectF(box.right() - 15, box.y() + 3, 12, 12), kGreen);
  }
}

// Draws a caption followed by a small glyph, centred as a pair. The four state colours are fixed
// here; the row's palette is not used. Nothing shrinks, so the frame has to be wide enough for the
// text at 12 pixels plus 10.
void DrawLabel(QPainter& p, const Row& row, int state, const QRectF& f) {
  const QColor inks[4] = {kInk, kAccent, kAccentPushed, kInkLight};
  QColor c = inks[state];
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QFont font = TextFont(12);
  double tw = QFontMetricsF(font).horizontalAdvance(row.text);
  double gs = 7;
  // A text 40 wide in a frame of 80 starts at (80 - 40 - 3 - 7) / 2 = 15, and the glyph follows at
  // 58.
  double x = f.x() + (f.width() - tw - 3 - gs) / 2;
  p.setPen(c);
  p.setFont(font);
  p.drawText(QRectF(x, f.y(), tw + 1, f.height()), Qt::AlignVCenter | Qt::AlignLeft, row.text);
  DrawGlyph(p, GlyphFor(row, state), QRectF(x + tw + 3, f.y() + (f.height() - gs) / 2, gs, gs), c);
  p.restore();
}

// Draws a border around a hole given by the row's insets. What lies outside the hole has to fit
// into the insets, since main clips to the frame. A photo mat with its shadow needs 3 at the left
// and top and 6 at the right and bottom; a stack needs 4 there and 10 and 12 here.
void DrawFrame(QPainter& p, const Row& row, const Palette& pal, const QRectF& f) {
  p.setRenderHint(QPainter::Antialiasing, true);
  // The hole (where the picture goes) stays transparent.
  QRectF hole(f.x() + row.left, f.y() + row.top, f.width() - row.left - row.right,
              f.height() - row.top - row.bottom);
  QPainterPath ring;
  const QString& name = row.palette;
  bool selected = name.endsWith("sel");
  if (name.startsWith("stack")) {
    // Two cards behind the cover, then a white mat around it.
    QRectF mat = hole.adjusted(-4, -4, 4, 4);
    // The farther card, shifted by (6, 8), goes first and the nearer one, shifted by (3, 4),
    // covers part of it.
    for (int i = 2; i >= 1; --i) {
      QRectF card = mat.translated(3 * i, 4 * i);
      QPainterPath back;
      back.addRect(card.adjusted(0.5, 0.5, -0.5, -0.5));
      QPainterPath h;
      h.addRect(mat);
      p.setPen(QPen(selected ? kAccentHot : QColor(0xc8, 0xce, 0xd6), 1));
      p.setBrush(i == 2 ? QColor(0xe4, 0xe8, 0xed) : QColor(0xf1, 0xf3, 0xf6));
      // The mat's whole area, hole included, is cut out of each card; otherwise the cards would
      // show through the hole.
      p.drawPath(back.subtracted(h));
    }
    ring.addRect(mat);
  } else if (name == "current") {
    ring.addRoundedRect(f.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  } else {
    // A photo mat with a soft shadow to the bottom right.
    QRectF mat = hole.adjusted(-3, -3, 3, 3);
    // Three faint copies, each one unit further out, overlap: the strip next to the mat is
    // darkened three times and the outermost once, which makes the shadow fade.
    for (int i = 1; i <= 3; ++i) {
      QPainterPath sh;
      sh.addRect(mat.translated(i, i));
      QPainterPath m;
      m.addRect(mat);
      p.setPen(Qt::NoPen);
      p.setBrush(Alpha(Qt::black, 0.08));
      p.drawPath(sh.subtracted(m));
    }
    ring.addRect(mat);
  }
  QPainterPath h;
  h.addRect(hole);
  QPainterPath mat_only = ring.subtracted(h);
  p.setPen(Qt::NoPen);
  p.setBrush(name == "current" ? pal.bg[0] : kWhite);
  p.drawPath(mat_only);
  if (name != "current") {
    p.setPen(QPen(pal.border[0], selected ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    // The edge runs along the outside of the mat, not around the hole, and is twice as thick when
    // selected.
    p.drawRect(ring.boundingRect().adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

void DrawPicture(QPainter& p, const Row& row, const Palette& pal, const QRectF& f) {
  p.setRenderHint(QPainter::Antialiasing, true);
  const QString& name = row.palette;
  if (name == "empty") {
    // An empty list's placeholder is centred on the list with its message
    // just under the centre: the art fills the picture's top square only and
    // the rest stays transparent, so the message never lands on it.
    QRectF art(f.x(), f.y(), f.width(), f.width());
    p.setPen(Qt::NoPen);
    p.setBrush(pal.bg[0]);
    // The insets take 24 off both width and height, so the square gives a true circle: 120 wide
    // leaves 96, and the glyph takes 46 percent of that, about 44.
    p.drawEllipse(art.adjusted(12, 8, -12, -16));
    double s = (art.width() - 24) * 0.46;
    QPointF centre = art.adjusted(12, 8, -12, -16).center();
    DrawGlyph(p, GlyphFor(row, 0), QRectF(centre.x() - s / 2, centre.y() - s / 2, s, s), pal.fg[0]);
    return;
  }
  if (name == "nocover") {
    p.fillRect(f, pal.bg[0]);
    p.setPen(QPen(pal.border[0], 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(f.adjusted(0.5, 0.5, -0.5, -0.5));
    double s = f.height() * 0.45;
    DrawGlyph(p, GlyphFor(row, 0), QRectF(f.center().x() - s / 2, f.center().y() - s / 2, s, s),
              pal.fg[0]);
    return;
  }
  // Login pictures: a coloured card with a large glyph and the title.
  QLinearGradient g(f.topLeft(), f.bottomRight());
  // The gradient's start falls back to bg[0] when the palette gives bg[1] no visible colour.
  g.setColorAt(0, pal.bg[1].isValid() && pal.bg[1].alpha() ? pal.bg[1].lighter(110) : pal.bg[0]);
  g.setColorAt(1, pal.bg[0]);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  // The form's labels end just right of the picture and its tip opens over
  // the picture's upper half: the card leaves a margin on the right and
  // the logo sits in the lower half.
  const QRectF card = f.adjusted(6, 6, -26, -6);
  p.drawRoundedRect(card, 6, 6);
  double s = f.height() * 0.3;
  // The vertical places are fixed offsets: in a picture 200 high the glyph is 60, from 88 to 148,
  // and the title's box runs from 154 to 190. A much lower picture would need other numbers.
  DrawGlyph(p, GlyphFor(row, 0), QRectF(card.center().x() - s / 2, f.y() + 88, s, s), kWhite);
  p.setPen(kWhite);
  p.setFont(TextFont(20, true));
  p.drawText(QRectF(card.x(), f.y() + 94 + s, card.width(), 36), Qt::AlignCenter, row.text);
}

// Draws one step of a turning wheel. The row's frame count is also the number of spokes, so each
// frame moves the bright spoke on by one and the last frame leads back to the first.
void DrawThrobber(QPainter& p, const Row& row, const Palette& pal, int frame, const QRectF& f) {
  p.setRenderHint(QPainter::Antialiasing, true);
  const int spokes = row.frames;
  for (int i = 0; i < spokes; ++i) {
    double a = 2 * M_PI * i / spokes - M_PI / 2;
    // How many steps ago the bright spoke stood here; `spokes` is added first because % of a
    // negative number is negative in C++. With 12 frames, frame 2 draws spoke 2 at full opacity,
    // spoke 1 at 0.93 and spoke 3, the oldest, at 0.27.
    int age = (frame - i + spokes) % spokes;
    QColor c = Alpha(pal.fg[0], 1.0 - 0.8 * age / spokes);
    QPointF cen = f.center();
    double r0 = f.width() * 0.22, r1 = f.width() * 0.44;
    p.setPen(Stroke(c, f.width() / 12));
    p.drawLine(cen + QPointF(r0 * std::cos(a), r0 * std::sin(a)),
               cen + QPointF(r1 * std::cos(a), r1 * std::sin(a)));
  }
}

// Sends a frame to the code for its kind. An unknown kind is reported and leaves the frame
// transparent; the image is still written. Kinds with states take the frame number modulo 4, so
// frame 4 of a button looks like frame 0 again.
void DrawFrameOf(QPainter& p, const Row& row, int frame, const QRectF& f) {
  const Palette pal = GetPalette(row.palette);
  const QString& k = row.kind;
  if (k == "button") {
    DrawButtonFrame(p, row, pal, frame % 4, f);
  } else if (k == "flat") {
    DrawFlatFrame(p, row, pal, frame % 4, f);
  } else if (k == "check" || k == "radio") {
    DrawCheck(p, row, frame / 4, frame % 4, f, k == "radio");
  } else if (k == "panel") {
    DrawPanel(p, row, pal, f);
  } else if (k == "border") {
    p.setPen(QPen(pal.border[0], 1));
    p.setBrush(pal.bg[0]);
    p.drawRect(f.adjusted(0.5, 0.5, -0.5, -0.5));
  } else if (k == "fill") {
    if (row.palette == "track" || row.palette == "darktrack") {
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(pal.border[0].alpha() ? QPen(pal.border[0], 1) : Qt::NoPen);
      p.setBrush(pal.bg[0]);
      double r = std::min(4.0, f.width() / 2);
      p.drawRoundedRect(f.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    } else if (row.palette == "section") {
      FillVertical(p, f, pal.bg[0], pal.bg[1]);
      p.fillRect(QRectF(f.x(), f.bottom() - 1, f.width(), 1), pal.border[0]);
    } else if (row.palette == "stripbg") {
      p.fillRect(f, pal.bg[0]);
      p.fillRect(QRectF(f.x(), f.y(), f.width(), 1), pal.border[0]);
    } else if (row.palette == "selected" && f.height() == 23) {
      // This applies to rows exactly 23 high; "selected" rows of another height get the flat fill
      // below.
      FillVertical(p, f, QColor(0x24, 0x6e, 0xc0), QColor(0x1d, 0x64, 0xb3));
    } else {
      // A full row under "hover" takes the opaque "hoverrow" colour, because the "hover" palette
      // itself is translucent black made for buttons.
      p.fillRect(f, row.palette == "hover" ? GetPalette("hoverrow").bg[0] : pal.bg[0]);
    }
  } else if (k == "hline") {
    // The direction comes from the frame's shape, a square counting as horizontal. The separator
    // is two lines side by side, normally the border colour and then white; "vdark" uses its own
    // two translucent colours.
    bool vertical = f.height() > f.width();
    QRectF a = vertical ? QRectF(f.x(), f.y(), 1, f.height()) : QRectF(f.x(), f.y(), f.width(), 1);
    QRectF b = vertical ? a.translated(1, 0) : a.translated(0, 1);
    if (row.palette == "vdark") {
      p.fillRect(a, pal.bg[0]);
      p.fillRect(b, pal.border[0]);
    } else {
      p.fillRect(a, pal.border[0]);
      p.fillRect(b, kWhite);
    }
  } else if (k == "bar") {
    DrawBar(p, row, pal, f);
  } else if (k == "badge") {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.bg[0]);
    double r = f.height() / 2;
    // A square badge is a disc that can hold a glyph, 5 in from each side, so such a badge must be
    // more than 10 wide. Any other shape becomes a pill with half-round ends.
    if (f.width() == f.height()) {
      p.drawEllipse(f.adjusted(0.5, 0.5, -0.5, -0.5));
      QString glyph = GlyphFor(row, 0);
      if (!glyph.isEmpty()) DrawGlyph(p, glyph, f.adjusted(5, 5, -5, -5), kWhite);
    } else {
      p.drawRoundedRect(f, r, r);
    }
  } else if (k == "icon") {
    DrawIcon(p, row, pal, frame, f);
  } else if (k == "throbicon") {
    // Each frame gets the same still spinner; the turning one is the "throbber" kind.
    DrawGlyph(p, "spinner", f, pal.fg[0]);
  } else if (k == "field") {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(pal.border[0], 1));
    p.setBrush(pal.bg[0]);
    p.drawRoundedRect(f.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    // A slightly darker line under the top edge makes the field look sunken; it starts 3 in to
    // keep clear of the rounded corners.
    p.fillRect(QRectF(f.x() + 3, f.y() + 1, f.width() - 6, 1), pal.bg[0].darker(104));
  } else if (k == "frame") {
    DrawFrame(p, row, pal, f);
  } else if (k == "tile") {
    DrawTile(p, row, pal, frame, f);
  } else if (k == "label") {
    DrawLabel(p, row, frame % 4, f);
  } else if (k == "pbg" || k == "pframe") {
    p.setRenderHint(QPainter::Antialiasing, true);
    double r = f.height() / 2;
    // The bar's groove and its outline share one pill shape and use fixed greys, so the palette
    // has no effect on them.
    if (k == "pbg") {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xe3, 0xe7, 0xec));
    } else {
      p.setPen(QPen(QColor(0xb9, 0xc1, 0xcb), 1));
      p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(f.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  } else if (k == "pfill") {
    p.fillRect(f, pal.bg[0]);
  } else if (k == "throbber") {
    DrawThrobber(p, row, pal, frame, f);
  } else if (k == "avatar") {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xcf, 0xd5, 0xdc));
    p.drawRoundedRect(f, f.width() * 0.08, f.width() * 0.08);
    // The glyph's box has margins at the left, right and top but reaches the bottom, so that the
    // shoulders sit low in the picture.
    DrawGlyph(p, "person", f.adjusted(f.width() * 0.15, f.height() * 0.15, -f.width() * 0.15, 0),
              kWhite);
  } else if (k == "picture") {
    DrawPicture(p, row, pal, f);
  } else if (k == "appicon") {
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(f.topLeft(), f.bottomLeft());
    g.setColorAt(0, kAccentHot);
    g.setColorAt(1, kAccentPushed);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(f.adjusted(1, 1, -1, -1), f.width() * 0.2, f.width() * 0.2);
    DrawGlyph(p, GlyphFor(row, 0),
              f.adjusted(f.width() * 0.2, f.height() * 0.2, -f.width() * 0.2, -f.height() * 0.2),
              kWhite);
  } else {
    std::fprintf(stderr, "unknown kind %s (id %d)\n", qPrintable(k), row.id);
  }
}

// Reads "left,right,top,bottom", which is not the order of QMargins: "4,6,30,8" means 4 left, 6
// right, 30 top and 8 bottom. "-" keeps the zeros. The fields may already be changed when this
// answers false, so the caller has to drop the row.
bool ParseInsets(const QString& text, Row* row) {
  if (text == "-") return true;
  QStringList parts = text.split(',');
  if (parts.size() != 4) return false;
  bool ok[4];
  row->left = parts[0].toInt(&ok[0]);
  row->right = parts[1].toInt(&ok[1]);
  row->top = parts[2].toInt(&ok[2]);
  row->bottom = parts[3].toInt(&ok[3]);
  return ok[0] && ok[1] && ok[2] && ok[3];
}

// Appends the manifest's image rows to `rows` and stops at the first bad one with its line number.
// Ids are not compared here: of two rows with the same id, the later one's files replace the
// earlier one's. theme_constants_gen.cc is where such doubles are refused.
bool ReadManifest(const QString& path, std::vector<Row>* rows) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  QTextStream in(&file);
  int line_number = 0;
  while (!in.atEnd()) {
    QString line = in.readLine();
    ++line_number;
    QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#')) continue;
    QStringList f = trimmed.split(QRegularExpression("\\s+"));
    // Skin rows only name sets of images; there is nothing to draw.
    if (f[0] == QLatin1String("skin")) continue;
    // The text column counts too, so a row without a text still needs its "-".
    if (f.size() < 10) {
      std::fprintf(stderr, "%s:%d: expected 10 columns\n", qPrintable(path), line_number);
      return false;
    }
    Row row;
    bool ok_id, ok_frames, ok_w, ok_h;
    row.id = f[0].toInt(&ok_id);
    // f[1] is the constant's name, which only the build uses.
    row.kind = f[2];
    row.frames = f[3].toInt(&ok_frames);
    row.width = f[4].toInt(&ok_w);
    row.height = f[5].toInt(&ok_h);
    if (!ok_id || !ok_frames || !ok_w || !ok_h || !ParseInsets(f[6], &row) || row.frames < 1 ||
        row.width < 1 || row.height < 1) {
      std::fprintf(stderr, "%s:%d: bad row\n", qPrintable(path), line_number);
      return false;
    }
    row.palette = f[7];
    if (f[8] != "-") row.glyphs = f[8].split('/');
    // The split broke the text at its spaces; joining the rest restores it, with any run of blanks
    // reduced to one.
    QString text = f.mid(9).join(' ');
    row.text = text == "-" ? QString() : text;
    rows->push_back(row);
  }
  return true;
}

}  // namespace

// Reads the manifest, then draws each row twice. Returns 2 for wrong arguments and 1 when the
// font, the manifest or the output fails. Unknown palettes, glyphs and kinds are merely printed,
// so look at stderr even after a 0.
int main(int argc, char** argv) {
  // Has to exist before fonts are looked up or drawn. It also takes Qt's own options out of argc
  // and argv, which is why the arguments are counted after it.
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <theme_manifest.txt> <output folder>\n", argv[0]);
    return 2;
  }
  // Without this check Qt would quietly use some other font, and the texts would come out with
  // other shapes and widths.
  if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC"))) {
    std::fprintf(stderr, "the font Noto Sans CJK SC is needed (fonts-noto-cjk)\n");
    return 1;
  }
  std::vector<Row> rows;
  if (!ReadManifest(QString::fromLocal8Bit(argv[1]), &rows)) {
    std::fprintf(stderr, "cannot read the manifest %s\n", argv[1]);
    return 1;
  }
  QDir out(QString::fromLocal8Bit(argv[2]));
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot make %s\n", argv[2]);
    return 1;
  }
  // Each image at 1x ("<id>.png") and at 2x ("<id>@2x.png") for screens of
  // twice the pixel density: the same drawing in logical units, scaled, so
  // lines, glyphs and texts are drawn at the finer grid rather than blown up.
  for (const Row& row : rows) {
    for (int scale = 1; scale <= 2; ++scale) {
      // The frames lie side by side from left to right: a row of four frames, each 20 by 10, gives
      // 80 by 10 and, at 2x, 160 by 20.
      QImage image(row.width * row.frames * scale, row.height * scale, QImage::Format_ARGB32);
      // A new QImage holds undefined pixels, and much of the drawing leaves parts of the frame
      // untouched.
      image.fill(Qt::transparent);
      {
        // The painter lives in a block of its own so that it has finished with the image before
        // save() reads it.
        QPainter p(&image);
        p.scale(scale, scale);
        for (int i = 0; i < row.frames; ++i) {
          // Drawing functions leave pen, brush, hints and clip changed; restoring after each frame
          // lets the next one start from the same state.
          p.save();
          QRectF frame(i * row.width, 0, row.width, row.height);
          // Keeps shadows, cards and round line ends from spilling into the neighbouring frame.
          p.setClipRect(frame);
          DrawFrameOf(p, row, i, frame);
          p.restore();
        }
      }
      QString name = scale == 1 ? QStringLiteral("%1.png").arg(row.id)
                                : QStringLiteral("%1@2x.png").arg(row.id);
      QString path = out.filePath(name);
      // A failed write ends the run at once; the images written before it stay in the folder.
      if (!image.save(path, "PNG", 9)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
      }
    }
  }
  std::printf("%zu theme images written to %s\n", rows.size(), argv[2]);
  return 0;
}
