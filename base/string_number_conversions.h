#ifndef BASE_STRING_NUMBER_CONVERSIONS_H_
#define BASE_STRING_NUMBER_CONVERSIONS_H_

// Numbers to and from text, independent of the process locale.
//
// The StringTo* functions are strict: the whole input must be the number
// (an optional leading '-' or '+' and decimal digits for integers), without
// white space, and within the range of the type. On failure they return
// false and leave |*output| unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/basictypes.h"

namespace base {

std::string IntToString(int value);
std::string UintToString(unsigned value);
std::string Int64ToString(int64 value);
std::string Uint64ToString(uint64 value);
std::wstring Int64ToWString(int64 value);

bool StringToInt(std::string_view input, int* output);
bool StringToUint(std::string_view input, unsigned* output);
bool StringToInt64(std::string_view input, int64* output);
bool StringToUint64(std::string_view input, uint64* output);
// Wide digits (for ids kept as wide text).
bool StringToInt64(std::wstring_view input, int64* output);

// Decimal or exponent notation ("1.5", "-2e3"); "inf", "nan" and values out
// of range are refused.
bool StringToDouble(std::string_view input, double* output);

// Upper-case hex of |size| bytes: {0x01, 0xAB} -> "01AB".
std::string HexEncode(const void* bytes, size_t size);
// Hex text (either case, an even number of digits, no prefix) to bytes,
// appended to |*output|. Decoding stops at the first pair that is not two
// hex digits (or a lone last digit) and returns false; |*output| then holds
// the bytes of the pairs before it.
bool HexStringToBytes(std::string_view input, std::vector<uint8>* output);

}  // namespace base

#endif  // BASE_STRING_NUMBER_CONVERSIONS_H_
