/*
 * Folds case, tests prefixes and suffixes, trims, splits, joins and replaces text by ASCII rules
 * alone. The file-local templates hold the case and affix logic once for narrow and wide
 * characters, and the exported overloads pass their views down to them. No state is shared between
 * calls. Results are new strings, apart from the view form of TrimWhitespaceASCII, which points
 * into its input.
 */
#include "base/string_util.h"

namespace {

// Tests the range itself instead of calling tolower, so the locale plays no part and a negative
// char is returned as it is. 'G' gives 71 - 65 + 97 = 103, which is 'g'.
template <typename Char>
Char ToLowerAscii(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char>
Char ToUpperAscii(Char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 'a' + 'A') : c;
}

template <typename Char>
bool EqualsAscii(std::basic_string_view<Char> a, std::basic_string_view<Char> b,
                 bool case_sensitive) {
  // The loop below indexes b by the length of a, so unequal lengths must leave here.
  if (a.size() != b.size()) return false;
  if (case_sensitive) return a == b;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  }
  return true;
}

template <typename Char>
bool StartsWithT(std::basic_string_view<Char> str, std::basic_string_view<Char> search,
                 bool case_sensitive) {
  if (search.size() > str.size()) return false;
  return EqualsAscii(str.substr(0, search.size()), search, case_sensitive);
}

template <typename Char>
bool EndsWithT(std::basic_string_view<Char> str, std::basic_string_view<Char> search,
               bool case_sensitive) {
  // Without this test the unsigned subtraction below would wrap and substr would throw. For "abc"
  // and "bc" the tail starts at 3 - 2 = 1.
  if (search.size() > str.size()) return false;
  return EqualsAscii(str.substr(str.size() - search.size()), search, case_sensitive);
}

}  // namespace

std::string StringToLowerASCII(std::string_view str) {
  std::string out(str);
  for (char& c : out) c = ToLowerAscii(c);
  return out;
}

std::string StringToUpperASCII(std::string_view str) {
  std::string out(str);
  for (char& c : out) c = ToUpperAscii(c);
  return out;
}

std::wstring StringToLowerASCII(std::wstring_view str) {
  std::wstring out(str);
  for (wchar_t& c : out) c = ToLowerAscii(c);
  return out;
}

std::wstring StringToUpperASCII(std::wstring_view str) {
  std::wstring out(str);
  for (wchar_t& c : out) c = ToUpperAscii(c);
  return out;
}

bool IsAsciiWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The result is a view of the caller's characters and lasts no longer than they do. With TRIM_ALL
// on blank input, the first loop moves begin up to end and the second finds nothing left.
std::string_view TrimWhitespaceASCII(std::string_view input, TrimPositions positions) {
  size_t begin = 0;
  size_t end = input.size();
  if (positions & TRIM_LEADING) {
    while (begin < end && IsAsciiWhitespace(input[begin])) ++begin;
  }
  if (positions & TRIM_TRAILING) {
    while (end > begin && IsAsciiWhitespace(input[end - 1])) --end;
  }
  return input.substr(begin, end - begin);
}

TrimPositions TrimWhitespaceASCII(const std::string& input, TrimPositions positions,
                                  std::string* output) {
  std::string_view view(input);
  size_t begin = 0;
  size_t end = view.size();
  if (positions & TRIM_LEADING) {
    while (begin < end && IsAsciiWhitespace(view[begin])) ++begin;
  }
  if (positions & TRIM_TRAILING) {
    while (end > begin && IsAsciiWhitespace(view[end - 1])) --end;
  }
  int trimmed = TRIM_NONE;
  // For two spaces and TRIM_ALL, begin and end are both 2 here, so the tests in the else branch
  // would report TRIM_LEADING alone.
  if (begin == end && !view.empty() && positions != TRIM_NONE) {
    // Only white space: everything asked for was trimmed.
    trimmed = positions;
  } else {
    if (begin > 0) trimmed |= TRIM_LEADING;
    if (end < view.size()) trimmed |= TRIM_TRAILING;
  }
  // Copied out before the assignment, because view points into input and output may be that same
  // string.
  std::string result(view.substr(begin, end - begin));
  if (output) *output = std::move(result);
  return static_cast<TrimPositions>(trimmed);
}

bool StartsWithASCII(std::string_view str, std::string_view search, bool case_sensitive) {
  return StartsWithT(str, search, case_sensitive);
}

bool EndsWith(std::string_view str, std::string_view search, bool case_sensitive) {
  return EndsWithT(str, search, case_sensitive);
}

bool StartsWith(std::wstring_view str, std::wstring_view search, bool case_sensitive) {
  return StartsWithT(str, search, case_sensitive);
}

bool EndsWith(std::wstring_view str, std::wstring_view search, bool case_sensitive) {
  return EndsWithT(str, search, case_sensitive);
}

bool LowerCaseEqualsASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only a is folded, so an upper-case letter in b gives false even when a holds the same
    // letter.
    if (ToLowerAscii(a[i]) != b[i]) return false;
  }
  return true;
}

void SplitString(std::string_view str, char separator, std::vector<std::string>* result) {
  if (!result) return;
  // Destroys the old pieces before str is read, so str must not point into them.
  result->clear();
  if (str.empty()) return;
  size_t start = 0;
  while (true) {
    const size_t sep = str.find(separator, start);
    const size_t end = (sep == std::string_view::npos) ? str.size() : sep;
    result->emplace_back(TrimWhitespaceASCII(str.substr(start, end - start), TRIM_ALL));
    if (sep == std::string_view::npos) break;
    // A separator in last place makes start equal str.size(), where find gives npos and substr an
    // empty piece: "a, b," split at ',' yields "a", "b" and "".
    start = sep + 1;
  }
}

std::string JoinString(const std::vector<std::string>& parts, std::string_view separator) {
  std::string result;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) result.append(separator);
    result.append(parts[i]);
  }
  return result;
}

std::string JoinString(const std::vector<std::string>& parts, char separator) {
  return JoinString(parts, std::string_view(&separator, 1));
}

void ReplaceSubstringsAfterOffset(std::string* str, size_t start_offset, std::string_view find_this,
                                  std::string_view replace_with) {
  if (!str || find_this.empty() || start_offset >= str->size()) return;
  // From here to the final swap *str is only read, so find_this and replace_with may be views into
  // it.
  std::string result(*str, 0, start_offset);
  size_t pos = start_offset;
  while (true) {
    const size_t found = str->find(find_this, pos);
    if (found == std::string::npos) break;
    result.append(*str, pos, found - pos);
    result.append(replace_with);
    // Resuming past the match keeps matches from overlapping: "aaa" with "aa" replaced by "b"
    // gives "ba".
    pos = found + find_this.size();
  }
  result.append(*str, pos, std::string::npos);
  str->swap(result);
}
