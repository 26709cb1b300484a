#ifndef CORE_IMAGE_PHOTO_ORIENTATION_CONVERT_H_
#define CORE_IMAGE_PHOTO_ORIENTATION_CONVERT_H_

#include <string>

#include "base/basictypes.h"

// EXIF orientation (1 to 8) helpers.

// The display name of an orientation ("正常", "旋转90度", ...); any other
// value gives its decimal number as text.
std::wstring GetOrientationName(int32 orientation);

// Splits an orientation into a base rotation in degrees (0, 90, 180, 270)
// and flips, as the EXIF table describes it: 2, 5 and 7 carry a horizontal
// flip, 4 a vertical flip. Values outside 1 to 8 give 0 and no flips.
void OrientationToTransform(int32 orientation, int32* rotation, bool* horizontal_flip,
                            bool* vertical_flip);

// The orientation after turning the photo by |degree| (a multiple of 90,
// negative turns the other way). Unmirrored orientations cycle
// 1 -> 6 -> 3 -> 8 -> 1 and mirrored ones 2 -> 7 -> 4 -> 5 -> 2 under +90.
// Values outside 1 to 8 are taken as 1. Degrees that are not a multiple of
// 90 are reported as a failed check and leave the orientation as it was.
int32 RotateOrientation(int32 orientation, int32 degree);

#endif  // CORE_IMAGE_PHOTO_ORIENTATION_CONVERT_H_
