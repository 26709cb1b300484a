#ifndef BRINDLE_GUI_PHOTO_VIEW_EXIF_ROWS_H_
#define BRINDLE_GUI_PHOTO_VIEW_EXIF_ROWS_H_

#include <string>
#include <vector>

#include <QSize>
#include <QString>

#include "base/basictypes.h"

namespace Protobuf {
class Photo;
}

// One row of the EXIF panel: a title (the note, multi-line, or the
// "photo information" header) or a label with its value.
struct ExifRow {
  enum Kind { kNote, kHeader, kItem };

  Kind kind;
  QString label;
  QString value;

  bool operator==(const ExifRow& other) const {
    return kind == other.kind && label == other.label && value == other.value;
  }
};

// The panel's rows for a photo message, in display order. Texts taken from
// the message (note, name) are returned as they are: the panel sets them as
// plain text; the camera's make and model lose the blanks and NULs cameras
// pad them with. A value that has nothing to show leaves its row out: a time
// outside the years a date can show, a number that is not finite, a
// position beyond the poles or the date line, a camera text of blanks.
std::vector<ExifRow> BuildExifRows(const Protobuf::Photo& photo);

// The photo's size as it is shown: the stored width and height, swapped
// for an orientation that stands the picture on its side (5 to 8).
QSize ShownPhotoSize(const Protobuf::Photo& photo);
// Whether the message holds a value a camera writes beside its time (make,
// model, exposure, lens, flash, metering, white balance, position). A time
// without any is taken as the file's: the import gives a file without a
// date of its own the file's creation time, and the panel names it so
// instead of calling it the time the photo was taken.
bool HasCameraData(const Protobuf::Photo& photo);

// The pieces of the rows, shared with the tests.
// numerator/denominator divided by their greatest common divisor when both
// are non-zero.
void ReduceRational(uint32* numerator, uint32* denominator);
// 30.5 -> 30°30'0.0000" (d >= 0). The seconds are rounded to their four
// places first, so that a rounding up carries into the minutes and degrees
// (29.99999999 -> 30°0'0.0000", never 29°59'60.0000").
QString FormatDegrees(double degrees);
// The shortest decimal text that reads back to the float widened to double,
// without a trailing ".0": 50 -> "50", 4.3f -> "4.300000190734863".
QString ShortestFloatText(float value);
QString ExposureProgramText(int32 program);
QString FlashText(int32 flash);
QString MeteringModeText(int32 mode);
QString WhiteBalanceText(int32 balance);

#endif  // BRINDLE_GUI_PHOTO_VIEW_EXIF_ROWS_H_
