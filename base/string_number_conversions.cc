/*
 * Converts numbers to decimal text and back, and bytes to hex text and back. The public integer
 * functions are thin wrappers over two templates, one for each direction, while doubles are read
 * by std::from_chars. Number parsing is strict: the whole input must be the number, with no
 * spaces, and on failure *output is left as it was.
 */
#include "base/string_number_conversions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace base {

namespace {

template <typename Int>
std::string IntToStringT(Int value) {
  // The longest 64-bit value takes 20 characters, sign included, so to_chars cannot run out of
  // room and its error code is not checked.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

template <typename Int>
bool StringToIntT(std::string_view input, Int* output) {
  if (input.empty()) return false;
  size_t start = 0;
  bool negative = false;
  if (input[0] == '+' || input[0] == '-') {
    negative = input[0] == '-';
    start = 1;
  }
  if (start == input.size()) return false;
  Int value = 0;
  for (size_t i = start; i < input.size(); ++i) {
    const char c = input[i];
    if (c < '0' || c > '9') return false;
    const Int digit = static_cast<Int>(c - '0');
    if (!negative) {
      if (value > (std::numeric_limits<Int>::max() - digit) / 10) return false;
      value = value * 10 + digit;
    } else {
      if constexpr (std::is_unsigned_v<Int>) {
        // "-0" is the only negative text an unsigned type takes.
        if (digit != 0 || value != 0) return false;
      } else {
        // Negative numbers are built downwards because the minimum has no positive counterpart.
        // For a 32-bit int at -214748364, digit 8 gives a limit of -214748364 and passes, making
        // -2147483648; digit 9 gives -214748363 and is refused before the multiplication can
        // overflow.
        if (value < (std::numeric_limits<Int>::min() + digit) / 10) return false;
        value = value * 10 - digit;
      }
    }
  }
  if (output) *output = value;
  return true;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string IntToString(int value) { return IntToStringT(value); }
std::string UintToString(unsigned value) { return IntToStringT(value); }
std::string Int64ToString(int64 value) { return IntToStringT(value); }
std::string Uint64ToString(uint64 value) { return IntToStringT(value); }

std::wstring Int64ToWString(int64 value) {
  std::string narrow = Int64ToString(value);
  return std::wstring(narrow.begin(), narrow.end());
}

bool StringToInt(std::string_view input, int* output) { return StringToIntT(input, output); }
bool StringToUint(std::string_view input, unsigned* output) { return StringToIntT(input, output); }
bool StringToInt64(std::string_view input, int64* output) { return StringToIntT(input, output); }
bool StringToUint64(std::string_view input, uint64* output) { return StringToIntT(input, output); }

bool StringToInt64(std::wstring_view input, int64* output) {
  std::string narrow;
  narrow.reserve(input.size());
  for (wchar_t c : input) {
    // Checked before the cast, which would cut U+0131 down to 0x31 and let it pass as the digit 1.
    if (c < 0 || c >= 0x80) return false;
    narrow.push_back(static_cast<char>(c));
  }
  return StringToInt64(narrow, output);
}

bool StringToDouble(std::string_view input, double* output) {
  if (input.empty()) return false;
  const char* begin = input.data();
  const char* end = input.data() + input.size();
  if (*begin == '+') {
    ++begin;
    // "+-1" and a lone "+" are not numbers.
    if (begin == end || *begin == '-' || *begin == '+') return false;
  }
  double value = 0;
  // from_chars takes no leading plus, hence the skip above. It does accept "inf" and "nan", which
  // the finite check below turns away.
  auto result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return false;
  if (output) *output = value;
  return true;
}

std::string HexEncode(const void* bytes, size_t size) {
  static const char kHexChars[] = "0123456789ABCDEF";
  const uint8* data = static_cast<const uint8*>(bytes);
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(kHexChars[data[i] >> 4]);
    out.push_back(kHexChars[data[i] & 0x0F]);
  }
  return out;
}

// Appends to *output without clearing it, and bytes decoded before a failure stay there: "4a5"
// adds 0x4A and then answers false. Empty input adds nothing and succeeds.
bool HexStringToBytes(std::string_view input, std::vector<uint8>* output) {
  if (!output) return false;
  for (size_t i = 0; i + 1 < input.size(); i += 2) {
    const int hi = HexDigitValue(input[i]);
    const int lo = HexDigitValue(input[i + 1]);
    if (hi < 0 || lo < 0) return false;
    output->push_back(static_cast<uint8>((hi << 4) | lo));
  }
  // A lone last digit is not a byte.
  return input.size() % 2 == 0;
}

}  // namespace base
