#ifndef CORE_IMAGE_PHOTO_FILE_INFO_H_
#define CORE_IMAGE_PHOTO_FILE_INFO_H_

#include <stddef.h>

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/image/exif_parser.h"
#include "core/image/image_type.h"
#include "core/proto/message_ref.h"

// What an imported file's bytes tell about the photo.
struct PhotoFileInfo {
  PhotoFileInfo();
  ~PhotoFileInfo();

  scoped_refptr<Protobuf::Photo> photo;
  std::string thumbnail;  // the embedded thumbnail, empty when none
  int32 width;
  int32 height;
  ImageType type;
};

// Reads the image's size, EXIF values and embedded thumbnail into |info|
// (a new photo is made when it has none). False for data no reader accepts.
bool ReadPhotoFileInfo(const unsigned char* data, size_t length, PhotoFileInfo* info);

// Copies the EXIF values of the chain starting at |ifd0| into info's photo.
// Nothing happens without entries or without a photo.
void FillPhotoFromExif(PhotoFileInfo* info, const Exif::ExifIfd* ifd0);

// The EXIF orientation for the RAW decoder's orientation code (its low 3
// bits are used).
int32 RawOrientationToExif(uint32 code);

// Degrees of a GPS position entry: degrees + minutes / 60 + seconds / 3600
// from its first one to three rationals. False without a value, and when a
// rational it uses has a zero denominator.
bool GpsToDegrees(const Exif::ExifEntry* entry, double* degrees);

// An EXIF date ("2012:01:31 10:20:30") as text the date parser reads
// ("2012-01-31 10:20:30"): the first two ':' become '-', up to the first zero
// character.
std::wstring FormatExifDate(const Exif::ExifEntry* entry);

#endif  // CORE_IMAGE_PHOTO_FILE_INFO_H_
