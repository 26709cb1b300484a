#ifndef BRINDLE_GUI_PAINT_UTILS_H_
#define BRINDLE_GUI_PAINT_UTILS_H_

class QImage;
class QPainter;

// Painters for theme images. Every painter returns at once when the canvas is
// null or the image is empty. "Tiled" parts repeat the source part from the
// target's top-left corner and are clipped at the target rectangle; caps and
// corners are drawn unscaled.
//
// Image strips hold `frame_count` frames side by side, each
// strip width / frame_count pixels wide and as high as the strip.

// Draws `bitmap` into (x, y, width, height) keeping the corners at their size
// and tiling the edges and, with `fill_centre`, the centre. Insets are given in
// the order left, right, top, bottom.
void PaintNinePart(QPainter* canvas, const QImage& bitmap, int x, int y,
                   int width, int height, int left, int right, int top,
                   int bottom, bool fill_centre);

// PaintNinePart without the centre.
void PaintNinePartBorder(QPainter* canvas, const QImage& bitmap, int x, int y,
                         int width, int height, int left, int right, int top,
                         int bottom);

// A horizontal bar: the left cap, the tiled middle and the right cap.
// A `height` of 0 means the bitmap's own height.
void PaintThreePartH(QPainter* canvas, const QImage& bitmap, int x, int y,
                     int width, int height, int left_cap, int right_cap);

// Frame `frame_index` of the strip, unscaled at (x, y). An index outside the
// strip draws nothing.
void PaintStripFrame(QPainter* canvas, const QImage& strip, int x, int y,
                     int frame_count, int frame_index);

// One frame of the strip as a horizontal three-part bar at (0, 0), `width`
// wide and as high as the strip. Caps wider than the frame are cut to it, so
// that a neighbouring frame never shows.
void PaintStripFrameThreePartH(QPainter* canvas, const QImage& strip, int width,
                               int frame_count, int frame_index, int left_cap,
                               int right_cap);

// One frame of the strip as a vertical three-part bar at (0, 0), one frame
// wide and `height` high.
void PaintStripFrameThreePartV(QPainter* canvas, const QImage& strip,
                               int height, int frame_count, int frame_index,
                               int top_cap, int bottom_cap);

#endif  // BRINDLE_GUI_PAINT_UTILS_H_
