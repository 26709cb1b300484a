#ifndef BASE_STRING_UTIL_H_
#define BASE_STRING_UTIL_H_

// ASCII-only string helpers. Bytes of 0x80 and above are never changed or
// treated as letters or white space, so UTF-8 text passes through intact.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum TrimPositions {
  TRIM_NONE = 0,
  TRIM_LEADING = 1 << 0,
  TRIM_TRAILING = 1 << 1,
  TRIM_ALL = TRIM_LEADING | TRIM_TRAILING,
};

// ASCII letters only; other bytes are kept.
std::string StringToLowerASCII(std::string_view str);
std::string StringToUpperASCII(std::string_view str);
std::wstring StringToLowerASCII(std::wstring_view str);
std::wstring StringToUpperASCII(std::wstring_view str);

bool IsAsciiWhitespace(char c);  // space, \t, \n, \v, \f, \r

// Removes ASCII white space at the given ends of |input| into |output|
// (which may be |input|). Returns the ends where something was removed.
TrimPositions TrimWhitespaceASCII(const std::string& input, TrimPositions positions,
                                  std::string* output);
std::string_view TrimWhitespaceASCII(std::string_view input, TrimPositions positions);

// Whether |str| starts with |search|; without |case_sensitive| ASCII letters
// compare regardless of case.
bool StartsWithASCII(std::string_view str, std::string_view search, bool case_sensitive);
bool EndsWith(std::string_view str, std::string_view search, bool case_sensitive);
bool StartsWith(std::wstring_view str, std::wstring_view search, bool case_sensitive);
bool EndsWith(std::wstring_view str, std::wstring_view search, bool case_sensitive);

// Whether |a| lower-cased (ASCII) equals |b|, which is expected in lower case.
bool LowerCaseEqualsASCII(std::string_view a, std::string_view b);

// Splits |str| at every |separator|; each piece is trimmed of ASCII white
// space. Contiguous separators, or one at either end, give empty pieces; an
// empty |str| gives no piece. |result| is cleared first.
void SplitString(std::string_view str, char separator, std::vector<std::string>* result);

std::string JoinString(const std::vector<std::string>& parts, std::string_view separator);
std::string JoinString(const std::vector<std::string>& parts, char separator);

// Replaces every occurrence of |find_this| in |*str| at or after
// |start_offset| by |replace_with|, scanning left to right without
// re-scanning replaced text. An empty |find_this| changes nothing.
void ReplaceSubstringsAfterOffset(std::string* str, size_t start_offset, std::string_view find_this,
                                  std::string_view replace_with);

#endif  // BASE_STRING_UTIL_H_
