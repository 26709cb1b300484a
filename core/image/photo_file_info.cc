/*
 * Turns the bytes of an imported image into a photo record. ReadPhotoFileInfo picks a reader by
 * image type, lets it parse the data and hands its entries to FillPhotoFromExif, then takes the
 * thumbnail and size from the reader. Values are looked up by tag and expected type and, with few
 * exceptions, checked against a range before they are stored, so a bad value usually leaves its
 * field as it was. For RAW files the decoder's orientation is written last and replaces the EXIF
 * one.
 */
#include "core/image/photo_file_info.h"

#include <string.h>

#include <memory>

#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "core/image/date_string.h"
#include "core/image/exif_reader.h"
#include "core/image/exif_text.h"
#include "core/image/raw_decode.h"

using Exif::ExifEntry;
using Exif::ExifIfd;

namespace {

// EXIF orientation by the RAW decoder's code.
const int32 kRawOrientation[8] = {1, 2, 3, 4, 5, 8, 6, 7};

// The values a camera can have taken: anything outside is no value at all
// (a damaged or crafted file) and is not kept.
const double kMaxFNumber = 1000;
const double kMaxFocalLength = 10000;  // mm, also the 35 mm equivalent
const double kMaxExposureSeconds = 86400;
const double kMaxExposureBias = 64;  // EV either way
const uint16 kMaxExposureProgram = 8;
const uint16 kMaxFlash = 0x7F;  // the flash bits the standard defines
const uint16 kMaxMeteringMode = 6;
// Lies beyond kMaxMeteringMode, so it is accepted by a test of its own.
const uint16 kOtherMeteringMode = 255;
const uint16 kMaxWhiteBalance = 1;

// The entry with |tag| when it has |type| and at least one value.
const ExifEntry* FindTyped(const ExifIfd* ifd, uint16 tag, uint16 type) {
  const ExifEntry* entry = Exif::FindExifEntry(ifd, tag);
  // The HasValues(1) test lets callers read value 0 without checking again.
  if (!entry || entry->type != type || !entry->HasValues(1)) return nullptr;
  return entry;
}

// The first sub-IFD of the list entry |tag| of |ifd|, or null.
const ExifIfd* FindSubIfd(const ExifIfd* ifd, uint16 tag) {
  const ExifEntry* entry = FindTyped(ifd, tag, Exif::EXIF_TYPE_IFD_LIST);
  return entry ? entry->ifds[0] : nullptr;
}

// The rational |index| as a number; false for a zero denominator, which
// has no value (never NaN or infinity).
bool Quotient(const ExifEntry* entry, size_t index, double* value) {
  // Both parts are read as unsigned, so this does not suit signed rationals; the exposure bias
  // does its own division.
  const uint32 denominator = entry->GetDenominator(index);
  if (denominator == 0) return false;
  *value = static_cast<double>(entry->GetNumerator(index)) / static_cast<double>(denominator);
  return true;
}

// Latitude or longitude: the reference letter's entry (|positive| or
// |negative|, nothing else) and the position's, at most |limit| degrees.
bool ReadGpsCoordinate(const ExifIfd* gps, uint16 ref_tag, uint16 value_tag, char positive,
                       char negative, double limit, double* out) {
  const ExifEntry* ref = FindTyped(gps, ref_tag, Exif::EXIF_TYPE_ASCII);
  const ExifEntry* value = FindTyped(gps, value_tag, Exif::EXIF_TYPE_RATIONAL);
  if (!ref || !value) return false;
  // The letter alone gives the sign: 33.5 degrees with 'S' becomes -33.5. Another letter drops the
  // coordinate, as its sign would be unknown.
  if (ref->data[0] != positive && ref->data[0] != negative) return false;
  double degrees = 0;
  if (!GpsToDegrees(value, &degrees) || !(degrees >= 0 && degrees <= limit)) return false;
  *out = ref->data[0] == positive ? degrees : -degrees;
  return true;
}

// A quotient within (0, |max|].
bool PositiveQuotient(const ExifEntry* entry, double max, double* value) {
  // The division comes first, so |value| is set before it is compared. It is also written when the
  // range test fails, so callers use it only on true.
  return Quotient(entry, 0, value) && *value > 0 && *value <= max;
}

// A camera's text as it is kept: cleaned (CleanExifText), without the
// terminating zero byte of the value (the record holds text, and the text
// ends there). Nothing is left of a text that is all blanks and control
// characters.
bool CameraString(const ExifEntry* entry, std::string* out) {
  const std::string text = CleanExifText(entry->data);
  // An empty text gives npos as well and is refused; |out| then keeps its former content.
  if (text.find_first_not_of(' ') == std::string::npos) return false;
  *out = text;
  return true;
}

}  // namespace

// |photo| starts out null, and FillPhotoFromExif does nothing until one is set.
PhotoFileInfo::PhotoFileInfo() : width(0), height(0), type(IMAGE_TYPE_UNKNOWN) {}
PhotoFileInfo::~PhotoFileInfo() = default;

// The mask keeps the index inside the table for any code. Code 2, which GetRawInfo gives for a
// picture mirrored both ways, becomes 3, a half turn.
int32 RawOrientationToExif(uint32 code) { return kRawOrientation[code & 7]; }

bool GpsToDegrees(const ExifEntry* entry, double* degrees) {
  if (!entry || !entry->HasValues(1)) return false;
  // Values past the third are ignored. For 31, 30 and 36 the sum is 31 + 0.5 + 0.01 = 31.51
  // degrees.
  const size_t parts = entry->count < 3 ? entry->count : 3;
  const double scale[3] = {1, 60, 3600};
  double sum = 0;
  for (size_t i = 0; i < parts && entry->HasValues(i + 1); ++i) {
    double value = 0;
    // The sum is local until the end, so a failure at a later part leaves |degrees| untouched.
    if (!Quotient(entry, i, &value)) return false;
    sum += value / scale[i];
  }
  *degrees = sum;
  return true;
}

std::wstring FormatExifDate(const ExifEntry* entry) {
  if (!entry) return std::wstring();
  std::wstring text = UTF8ToWide(entry->data);
  int replaced = 0;
  // Stopping after two replacements leaves the colons of the time in place.
  for (size_t i = 0; i < text.size() && replaced < 2; ++i) {
    // Ends the replacing, not the text: the zero and what follows it are returned as they are.
    if (text[i] == L'\0') break;
    if (text[i] == L':') {
      text[i] = L'-';
      ++replaced;
    }
  }
  return text;
}

void FillPhotoFromExif(PhotoFileInfo* info, const ExifIfd* ifd0) {
  if (!info || !ifd0 || !info->photo) return;
  Protobuf::Photo* photo = info->photo.get();

  if (const ExifEntry* e = FindTyped(ifd0, Exif::EXIF_TAG_ORIENTATION, Exif::EXIF_TYPE_SHORT)) {
    // Only 1 to 8 name an orientation; anything else is taken as upright.
    const uint16 orientation = e->GetShort(0);
    // Unlike the fields below, a value out of range is replaced rather than skipped: 0 or 9 is
    // stored as 1.
    photo->set_orientation(orientation >= 1 && orientation <= 8 ? orientation : 1);
  }
  // Shared by make and model. It is stored only after CameraString succeeds, so a blank model
  // never picks up the make.
  std::string text;
  if (const ExifEntry* e = FindTyped(ifd0, Exif::EXIF_TAG_MAKE, Exif::EXIF_TYPE_ASCII)) {
    if (CameraString(e, &text)) photo->set_make(text);
  }
  if (const ExifEntry* e = FindTyped(ifd0, Exif::EXIF_TAG_MODEL, Exif::EXIF_TYPE_ASCII)) {
    if (CameraString(e, &text)) photo->set_model(text);
  }

  if (const ExifIfd* exif = FindSubIfd(ifd0, Exif::EXIF_TAG_EXIF_IFD)) {
    if (const ExifEntry* e =
            FindTyped(exif, Exif::EXIF_TAG_DATE_TIME_ORIGINAL, Exif::EXIF_TYPE_ASCII)) {
      base::Time time = DateStringToTime(FormatExifDate(e));
      // A date that cannot be parsed is stored as 0, while a missing entry leaves the field alone.
      photo->set_originaldatatime(time.is_null() ? 0 : static_cast<int64>(time.ToTimeT()));
    }
    if (const ExifEntry* e =
            FindTyped(exif, Exif::EXIF_TAG_EXPOSURE_PROGRAM, Exif::EXIF_TYPE_SHORT)) {
      if (e->GetShort(0) <= kMaxExposureProgram) photo->set_exposureprogram(e->GetShort(0));
    }
    if (const ExifEntry* e =
            FindTyped(exif, Exif::EXIF_TAG_EXPOSURE_TIME, Exif::EXIF_TYPE_RATIONAL)) {
      double seconds = 0;
      // The quotient serves only as the check; the fraction itself is stored, so 1/125 stays 1 and
      // 125 without rounding.
      if (PositiveQuotient(e, kMaxExposureSeconds, &seconds)) {
        Protobuf::URational* time = photo->mutable_exposuretime();
        time->set_num(e->GetNumerator(0));
        time->set_denum(e->GetDenominator(0));
      }
    }
    if (const ExifEntry* e =
            FindTyped(exif, Exif::EXIF_TAG_FOCAL_LENGTH, Exif::EXIF_TYPE_RATIONAL)) {
      double value = 0;
      if (PositiveQuotient(e, kMaxFocalLength, &value)) {
        photo->set_focallength(static_cast<float>(value));
      }
    }
    if (const ExifEntry* e =
            FindTyped(exif, Exif::EXIF_TAG_FOCAL_LENGTH_35MM, Exif::EXIF_TYPE_SHORT)) {
      // 0 stands for unknown.
      if (e->GetShort(0) <= kMaxFocalLength) {
        photo->set_focallengthin35mmfilm(static_cast<float>(e->GetShort(0)));
      }
    }
    if (const ExifEntry* e = FindTyped(exif, Exif::EXIF_TAG_FNUMBER, Exif::EXIF_TYPE_RATIONAL)) {
      double value = 0;
      if (PositiveQuotient(e, kMaxFNumber, &value)) photo->set_fnumber(static_cast<float>(value));
    }
    if (const ExifEntry* e = FindTyped(exif, Exif::EXIF_TAG_ISO_SPEED, Exif::EXIF_TYPE_SHORT)) {
      // A speed of 0 is not stored.
      if (e->GetShort(0) > 0) photo->set_isospeedratings(e->GetShort(0));
    }
    if (const ExifEntry* e =
            FindTyped(exif, Exif::EXIF_TAG_EXPOSURE_BIAS, Exif::EXIF_TYPE_SRATIONAL)) {
      // The casts bring back the sign of the unsigned parts: 0xFFFFFFFF becomes -1, so -1/3 is not
      // taken for a huge number.
      const int32 num = static_cast<int32>(e->GetNumerator(0));
      const int32 denum = static_cast<int32>(e->GetDenominator(0));
      const double bias = denum ? static_cast<double>(num) / denum : 0;
      // A zero denominator gave a bias of 0 above, which the range would accept, so it is tested
      // again here.
      if (denum && bias >= -kMaxExposureBias && bias <= kMaxExposureBias) {
        Protobuf::Rational* value = photo->mutable_exposurebiasvalue();
        value->set_num(num);
        value->set_denum(denum);
      }
    }
    if (const ExifEntry* e = FindTyped(exif, Exif::EXIF_TAG_FLASH, Exif::EXIF_TYPE_SHORT)) {
      if (e->GetShort(0) <= kMaxFlash) photo->set_flash(e->GetShort(0));
    }
    if (const ExifEntry* e = FindTyped(exif, Exif::EXIF_TAG_METERING_MODE, Exif::EXIF_TYPE_SHORT)) {
      const uint16 mode = e->GetShort(0);
      if (mode <= kMaxMeteringMode || mode == kOtherMeteringMode) photo->set_meteringmode(mode);
    }
    if (const ExifEntry* e = FindTyped(exif, Exif::EXIF_TAG_WHITE_BALANCE, Exif::EXIF_TYPE_SHORT)) {
      if (e->GetShort(0) <= kMaxWhiteBalance) photo->set_whitebalance(e->GetShort(0));
    }
  }

  if (const ExifIfd* gps = FindSubIfd(ifd0, Exif::EXIF_TAG_GPS_IFD)) {
    double value = 0;
    // The two coordinates are independent: one can be stored while the other is missing or
    // refused.
    if (ReadGpsCoordinate(gps, Exif::EXIF_TAG_GPS_LATITUDE_REF, Exif::EXIF_TAG_GPS_LATITUDE, 'N',
                          'S', 90, &value)) {
      photo->set_latitude(value);
    }
    if (ReadGpsCoordinate(gps, Exif::EXIF_TAG_GPS_LONGITUDE_REF, Exif::EXIF_TAG_GPS_LONGITUDE, 'E',
                          'W', 180, &value)) {
      photo->set_longitude(value);
    }
  }
}

bool ReadPhotoFileInfo(const unsigned char* data, size_t length, PhotoFileInfo* info) {
  if (!info) return false;
  // GetImageType gets a 32-bit length, so a larger one is cut to the maximum instead of wrapping;
  // the reader below still gets the full length.
  int32 clamped = length > 0x7fffffff ? 0x7fffffff : static_cast<int32>(length);
  // Set before anything can fail, so |type| may have changed even when the result is false.
  info->type = GetImageType(data, clamped);
  std::unique_ptr<Exif::ExifReader> reader(Exif::CreateExifReader(info->type));
  if (!reader) return false;
  if (!reader->Read(data, length, true)) return false;
  // Made only after a successful read. A photo already there is reused, and fields the file has no
  // value for keep their old content.
  if (!info->photo) info->photo = new Protobuf::Photo;
  FillPhotoFromExif(info, reader->entries());
  // Must come after FillPhotoFromExif, which would otherwise overwrite this orientation with the
  // EXIF one.
  if (info->type == IMAGE_TYPE_RAW && reader->raw_info()) {
    uint32 code = 0;
    // Takes the code from the first four bytes of the block; copying them needs no alignment of
    // the buffer.
    memcpy(&code, reader->raw_info(), sizeof(code));
    info->photo->set_orientation(RawOrientationToExif(code));
  }
  info->thumbnail = reader->thumbnail();
  info->width = reader->width();
  info->height = reader->height();
  return true;
}
