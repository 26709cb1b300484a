/*
 * Names EXIF orientations, splits them into a rotation and flips, and works out the orientation
 * after a turn. RotateOrientation builds on OrientationToTransform: the split gives a position in
 * one of two four-step cycles, and the turn moves along it.
 */
#include "core/image/photo_orientation_convert.h"

#include "base/logging.h"

namespace {

// Orientations in the order of +90 degree turns, for the unmirrored and the
// (left-right) mirrored photo.
const int32 kPlainCycle[4] = {1, 6, 3, 8};
// The index is the rotation that goes with a left-right flip, divided by 90: 7 is a flip with 90
// degrees, so it sits at index 1.
const int32 kMirroredCycle[4] = {2, 7, 4, 5};

}  // namespace

std::wstring GetOrientationName(int32 orientation) {
  switch (orientation) {
    case 1: return L"正常";
    case 2: return L"左右翻转";
    case 3: return L"旋转180度";
    case 4: return L"上下翻转";
    case 5: return L"旋转270并且上下翻转";
    case 6: return L"旋转90度";
    case 7: return L"旋转90度并且上下翻转";
    case 8: return L"旋转270度";
    default: return std::to_wstring(orientation);
  }
}

void OrientationToTransform(int32 orientation, int32* rotation, bool* horizontal_flip,
                            bool* vertical_flip) {
  int32 r = 0;
  bool h = false;
  bool v = false;
  switch (orientation) {
    case 2: h = true; break;
    case 3: r = 180; break;
    case 4: v = true; break;
    case 5:
      r = 270;
      h = true;
      break;
    case 6: r = 90; break;
    case 7:
      r = 90;
      h = true;
      break;
    case 8: r = 270; break;
    default: break;
  }
  // Each output may be null when the caller does not need it.
  if (rotation) *rotation = r;
  if (horizontal_flip) *horizontal_flip = h;
  if (vertical_flip) *vertical_flip = v;
}

int32 RotateOrientation(int32 orientation, int32 degree) {
  CHECK((degree % 90) == 0);
  if (degree % 90 != 0) return orientation;

  int32 rotation = 0;
  bool horizontal_flip = false;
  bool vertical_flip = false;
  OrientationToTransform(orientation, &rotation, &horizontal_flip, &vertical_flip);
  // A top-bottom mirror is a left-right mirror turned by 180 degrees.
  if (vertical_flip) {
    // Orientation 4 thus becomes 180 degrees with a flip, index 2 of the mirrored cycle.
    rotation = (rotation + 180) % 360;
    horizontal_flip = true;
  }
  // The sum is 64-bit so that a |degree| near the int32 limits cannot overflow.
  int64 total = (static_cast<int64>(rotation) + degree) % 360;
  // The remainder keeps the sign: 1 turned by -90 gives -90, then 270, index 3, orientation 8.
  if (total < 0) total += 360;
  int index = static_cast<int>(total / 90);
  return horizontal_flip ? kMirroredCycle[index] : kPlainCycle[index];
}
