/*
 * Turns the metadata of one photo message into the labelled text rows of a panel, in display
 * order. Each value passes through a presence test, then a check or cleaning, then a formatter,
 * and becomes a row only if something is left to show. The formatters keep no state and can be
 * called alone; an empty string from the exposure program or flash lookup is the signal to leave
 * the row out. Whether the message holds camera values also decides how its time is labelled.
 */
#include "brindle/gui/photo_view/exif_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "base/time.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/image/date_string.h"
#include "core/image/exif_text.h"
#include "core/image/photo_orientation_convert.h"
#include "core/proto/Protobuf.pb.h"

namespace {

void AddItem(std::vector<ExifRow>* rows, UiTextId label, const QString& value) {
  rows->push_back({ExifRow::kItem, UiText(label), value});
}

QString Printf(const char* format, double value) {
  char buffer[64];
  // snprintf stops at the buffer's size, so a very long number is cut to 63 characters rather than
  // written past the end.
  snprintf(buffer, sizeof(buffer), format, value);
  return QString::fromLatin1(buffer);
}

// The sign is carried by the hemisphere text and only the magnitude is formatted, because
// FormatDegrees turns a negative number into 0. Zero takes the positive side.
QString Hemisphere(double value, UiTextId positive, UiTextId negative) {
  return value >= 0 ? UiText(positive) + FormatDegrees(value)
                    : UiText(negative) + FormatDegrees(-value);
}

// A latitude or longitude that names a place: finite and within |limit|.
bool IsPosition(double value, double limit) {
  // The limit itself passes, so the poles and a longitude of exactly 180 or -180 keep their rows.
  return std::isfinite(value) && std::fabs(value) <= limit;
}

// A camera's text, cleaned as at the import (a photo from the service may
// carry any bytes), without the blanks that pad it.
QString CameraText(const std::string& text) {
  QString value = QString::fromStdString(CleanExifText(text));
  // The test below 0x20 also catches NUL and other control characters that isSpace() does not
  // count. A text made only of padding is used up here, which leaves nothing for the loop at the
  // front; blanks between words stay.
  while (!value.isEmpty() && (value.back().isSpace() || value.back().unicode() < 0x20))
    value.chop(1);
  while (!value.isEmpty() && (value.front().isSpace() || value.front().unicode() < 0x20))
    value.remove(0, 1);
  return value;
}

}  // namespace

void ReduceRational(uint32* numerator, uint32* denominator) {
  // With both at 0 the divisor found below would be 0 and the divisions would fail. A single 0
  // also leaves the pair as it is, so 0/10 does not become 0/1.
  if (*numerator == 0 || *denominator == 0) return;
  uint32 a = *numerator;
  uint32 b = *denominator;
  // Euclid's algorithm: when b reaches 0, a holds the greatest common divisor. For 10/1250 the
  // pair (a, b) goes (10, 1250), (1250, 10), (10, 0), and dividing by 10 gives 1/125.
  while (b != 0) {
    const uint32 r = a % b;
    a = b;
    b = r;
  }
  *numerator /= a;
  *denominator /= a;
}

QString FormatDegrees(double degrees) {
  // Must come before the rounding: llround has no defined result for a NaN or an infinity.
  if (!std::isfinite(degrees) || degrees < 0) degrees = 0;
  // In ten-thousandths of a second: the text's last place.
  const long long kPerSecond = 10000;
  const long long kPerMinute = 60 * kPerSecond;
  const long long kPerDegree = 60 * kPerMinute;
  // Beyond any angle (and within what the integer holds).
  const double kLimit = 1e9;
  // The cap keeps the product at 3.6e16, well inside 64 bits. Everything after this is integer
  // arithmetic on one rounded total: 12.3456 degrees is 444441600 units, which splits into 12
  // degrees, 20 minutes and 441600 units, shown as 44.1600 seconds.
  const long long total = std::llround(std::min(degrees, kLimit) * kPerDegree);
  const long long whole_degrees = total / kPerDegree;
  const long long whole_minutes = total / kPerMinute % 60;
  const long long seconds = total % kPerMinute;
  char text[32];
  // The fraction is padded to four digits; without the zeros, 50 units would read as 0.50 instead
  // of 0.0050.
  snprintf(text, sizeof(text), "%lld.%04lld", seconds / kPerSecond, seconds % kPerSecond);
  return QString::number(whole_degrees) + QChar(0x00B0) + QString::number(whole_minutes) +
         QLatin1Char('\'') + QString::fromLatin1(text) + QLatin1Char('"');
}

QString ShortestFloatText(float value) {
  char buffer[64];
  // to_chars writes no terminating NUL, so the text's length has to come from the returned end
  // pointer.
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value));
  return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

// An empty result tells BuildExifRows to add no row, while a code not listed here still gets a row
// with the unknown text.
QString ExposureProgramText(int32 program) {
  switch (program) {
    case 0:
    case 5: return QString();
    case 1: return UiText(IDS_EXIF_PROGRAM_MANUAL);
    case 2: return UiText(IDS_EXIF_PROGRAM_NORMAL);
    case 3: return UiText(IDS_EXIF_PROGRAM_APERTURE);
    case 4: return UiText(IDS_EXIF_PROGRAM_SHUTTER);
    case 6: return UiText(IDS_EXIF_PROGRAM_ACTION);
    case 7: return UiText(IDS_EXIF_PROGRAM_PORTRAIT);
    case 8: return UiText(IDS_EXIF_PROGRAM_LANDSCAPE);
    default: return UiText(IDS_EXIF_UNKNOWN);
  }
}

// Three outcomes: 0 and 1 have texts, the other listed codes return an empty string and so get no
// row, and any remaining code shows as unknown.
QString FlashText(int32 flash) {
  switch (flash) {
    case 0: return UiText(IDS_EXIF_FLASH_NONE);
    case 1: return UiText(IDS_EXIF_FLASH_FIRED);
    case 5:
    case 7:
    case 9:
    case 13:
    case 15:
    case 16:
    case 24:
    case 25:
    case 29:
    case 31:
    case 32:
    case 65:
    case 69:
    case 71:
    case 73:
    case 77:
    case 79:
    case 89:
    case 93:
    case 95: return QString();
    default: return UiText(IDS_EXIF_UNKNOWN);
  }
}

// Code 0 and an unlisted code are told apart here: the first reads as unknown, the second as
// other. The caller adds the row without testing for an empty text.
QString MeteringModeText(int32 mode) {
  switch (mode) {
    case 0: return UiText(IDS_EXIF_UNKNOWN);
    case 1: return UiText(IDS_EXIF_METERING_AVERAGE);
    case 2: return UiText(IDS_EXIF_METERING_CENTRE);
    case 3: return UiText(IDS_EXIF_METERING_SPOT);
    case 4: return UiText(IDS_EXIF_METERING_MULTI_SPOT);
    case 5: return UiText(IDS_EXIF_METERING_PATTERN);
    case 6: return UiText(IDS_EXIF_METERING_PARTIAL);
    default: return UiText(IDS_EXIF_OTHER);
  }
}

QString WhiteBalanceText(int32 balance) {
  switch (balance) {
    case 0: return UiText(IDS_EXIF_WB_AUTO);
    case 1: return UiText(IDS_EXIF_WB_MANUAL);
    default: return UiText(IDS_EXIF_OTHER);
  }
}

QSize ShownPhotoSize(const Protobuf::Photo& photo) {
  const QSize stored(photo.width(), photo.height());
  // The sides swap for the orientations that stand the picture on its side.
  const int orientation = photo.has_orientation() ? photo.orientation() : 1;
  // A stored 4000 x 3000 with orientation 6 is shown as 3000 x 4000; without an orientation it
  // stays 4000 x 3000.
  return orientation >= 5 && orientation <= 8 ? stored.transposed() : stored;
}

bool HasCameraData(const Protobuf::Photo& photo) {
  // Make and model count only if text remains after cleaning, whereas the other fields count by
  // presence alone, even when their value gets no row.
  return !CameraText(photo.make()).isEmpty() || !CameraText(photo.model()).isEmpty() ||
         photo.has_exposureprogram() || photo.has_exposuretime() || photo.has_focallength() ||
         photo.has_fnumber() || photo.has_isospeedratings() || photo.has_exposurebiasvalue() ||
         photo.has_flash() || photo.has_meteringmode() || photo.has_whitebalance() ||
         photo.has_latitude() || photo.has_longitude();
}

std::vector<ExifRow> BuildExifRows(const Protobuf::Photo& photo) {
  std::vector<ExifRow> rows;
  if (!photo.comment().empty())
    rows.push_back({ExifRow::kNote, QString(), QString::fromStdString(photo.comment())});
  // Added unconditionally, so the result is never empty; a note, if there is one, stands above it.
  rows.push_back({ExifRow::kHeader, UiText(IDS_EXIF_TITLE), QString()});
  if (!photo.name().empty()) AddItem(&rows, IDS_EXIF_NAME, QString::fromStdString(photo.name()));
  if (photo.has_width() && photo.has_height()) {
    const QSize shown = ShownPhotoSize(photo);
    AddItem(&rows, IDS_EXIF_SIZE,
            UiText(IDS_EXIF_SIZE_FORMAT)
                .arg(QString::number(shown.width()), QString::number(shown.height())));
  }
  const QString make = CameraText(photo.make());
  if (!make.isEmpty()) AddItem(&rows, IDS_EXIF_MAKE, make);
  const QString model = CameraText(photo.model());
  if (!model.isEmpty()) AddItem(&rows, IDS_EXIF_MODEL, model);
  // 0 stands for no time; a time without a date to show has no row (nor one
  // too far out to be a time at all).
  const int64 kFarOut = 400000000000LL;  // seconds: beyond the year 9999
  const int64 seconds = photo.originaldatatime();
  std::wstring date;
  // The order matters: the range is tested before the conversion, and the date is used only once
  // TimeToDateText has succeeded.
  if (photo.has_originaldatatime() && seconds != 0 && seconds < kFarOut && seconds > -kFarOut &&
      TimeToDateText(base::Time::FromTimeT(static_cast<time_t>(seconds)), &date)) {
    AddItem(&rows, HasCameraData(photo) ? IDS_EXIF_TIME : IDS_EXIF_FILE_TIME,
            QString::fromStdWString(date));
  }
  if (photo.has_orientation()) {
    AddItem(&rows, IDS_EXIF_ORIENTATION,
            QString::fromStdWString(GetOrientationName(photo.orientation())));
  }
  if (photo.has_exposureprogram()) {
    const QString text = ExposureProgramText(photo.exposureprogram());
    if (!text.isEmpty()) AddItem(&rows, IDS_EXIF_EXPOSURE_PROGRAM, text);
  }
  if (photo.has_exposuretime()) {
    // Copies, because ReduceRational changes its arguments in place and the message is const.
    uint32 numerator = photo.exposuretime().num();
    uint32 denominator = photo.exposuretime().denum();
    ReduceRational(&numerator, &denominator);
    AddItem(&rows, IDS_EXIF_SHUTTER,
            QString::number(numerator) + QLatin1Char('/') + QString::number(denominator) +
                UiText(IDS_EXIF_SECONDS));
  }
  if (photo.has_focallength() && std::isfinite(photo.focallength())) {
    QString text = ShortestFloatText(photo.focallength()) + UiText(IDS_EXIF_MILLIMETRES);
    // A 35 mm value of 0 is treated as absent. Otherwise it extends the focal length's text, so it
    // never appears without a focal length.
    if (photo.has_focallengthin35mmfilm() && photo.focallengthin35mmfilm() != 0 &&
        std::isfinite(photo.focallengthin35mmfilm())) {
      text += UiText(IDS_EXIF_35MM_EQUIVALENT) + ShortestFloatText(photo.focallengthin35mmfilm()) +
              UiText(IDS_EXIF_MILLIMETRES);
    }
    AddItem(&rows, IDS_EXIF_FOCAL_LENGTH, text);
  }
  if (photo.has_fnumber() && std::isfinite(photo.fnumber()))
    AddItem(&rows, IDS_EXIF_APERTURE,
            UiText(IDS_EXIF_APERTURE_PREFIX) + Printf("%3.1f", photo.fnumber()));
  if (photo.has_isospeedratings())
    AddItem(&rows, IDS_EXIF_ISO, QString::number(photo.isospeedratings()));
  // A bias over 0 has no value ("inf" or "nan"): no row.
  if (photo.has_exposurebiasvalue() && photo.exposurebiasvalue().denum() != 0) {
    // Converted before dividing to keep the fraction: 1 over 3 shows as 0.33.
    const double bias = static_cast<double>(photo.exposurebiasvalue().num()) /
                        static_cast<double>(photo.exposurebiasvalue().denum());
    AddItem(&rows, IDS_EXIF_EXPOSURE_BIAS, Printf("%3.2f", bias));
  }
  if (photo.has_flash()) {
    const QString text = FlashText(photo.flash());
    if (!text.isEmpty()) AddItem(&rows, IDS_EXIF_FLASH, text);
  }
  if (photo.has_meteringmode())
    AddItem(&rows, IDS_EXIF_METERING, MeteringModeText(photo.meteringmode()));
  if (photo.has_whitebalance())
    AddItem(&rows, IDS_EXIF_WHITE_BALANCE, WhiteBalanceText(photo.whitebalance()));
  // Longitude and latitude are checked separately, so one out of range drops its own row only.
  if (photo.has_longitude() && IsPosition(photo.longitude(), 180)) {
    AddItem(&rows, IDS_EXIF_LONGITUDE, Hemisphere(photo.longitude(), IDS_EXIF_EAST, IDS_EXIF_WEST));
  }
  if (photo.has_latitude() && IsPosition(photo.latitude(), 90)) {
    // A latitude of -33.75 becomes the south text followed by 33°45'0.0000".
    AddItem(&rows, IDS_EXIF_LATITUDE, Hemisphere(photo.latitude(), IDS_EXIF_NORTH, IDS_EXIF_SOUTH));
  }
  return rows;
}
