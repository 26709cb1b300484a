/*
 * Converts date text to base::Time and back, in local time. DateStringToTime trims the text, then
 * walks it once with a position that ReadNumber advances, and checks ranges only after the whole
 * text has been consumed. TimeToDateText goes the other way, and TimeToDateString wraps it with a
 * placeholder for times that have no text. Both directions share the same year limits, so text
 * written here has a form the reader accepts.
 */
#include "core/image/date_string.h"

#include <ctime>

#include "base/basictypes.h"

namespace {

const int kMinYear = 100;
const int kMaxYear = 9999;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// |month| must already be 1 to 12, since it indexes the table directly.
int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0; }

// Reads 1 to |max_digits| decimal digits at |*pos|.
bool ReadNumber(const std::wstring& s, size_t* pos, int max_digits, int* value, int* digits) {
  int v = 0;
  int n = 0;
  while (*pos < s.size() && n < max_digits && s[*pos] >= L'0' && s[*pos] <= L'9') {
    v = v * 10 + (s[*pos] - L'0');
    ++*pos;
    ++n;
  }
  // On failure |*value| stays untouched, but |*pos| may have moved, so callers give up instead of
  // trying another form.
  if (n == 0) return false;
  if (*pos < s.size() && s[*pos] >= L'0' && s[*pos] <= L'9') return false;  // too many digits
  *value = v;
  if (digits) *digits = n;
  return true;
}

}  // namespace

base::Time DateStringToTime(const std::wstring& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  std::wstring s = text.substr(begin, end - begin);
  if (s.empty()) return base::Time();

  size_t pos = 0;
  int year = 0, month = 0, day = 0, year_digits = 0;
  if (!ReadNumber(s, &pos, 4, &year, &year_digits)) return base::Time();
  if (pos >= s.size()) return base::Time();
  wchar_t separator = s[pos];
  if (separator != L'-' && separator != L'/' && separator != L'.') return base::Time();
  ++pos;
  if (!ReadNumber(s, &pos, 2, &month, nullptr)) return base::Time();
  // The second separator must equal the first: "2012-3-4" passes, "2012-3/4" does not.
  if (pos >= s.size() || s[pos] != separator) return base::Time();
  ++pos;
  if (!ReadNumber(s, &pos, 2, &day, nullptr)) return base::Time();

  int hour = 0, minute = 0, second = 0;
  if (pos < s.size()) {
    size_t gap = pos;
    while (pos < s.size() && (s[pos] == L' ' || s[pos] == L'\t')) ++pos;
    // 'T' counts only directly after the day. If neither a blank nor 'T' moved the position, as in
    // "2012-3-4x", the text is refused.
    if (pos == gap && s[pos] == L'T') ++pos;
    if (pos == gap) return base::Time();
    if (!ReadNumber(s, &pos, 2, &hour, nullptr)) return base::Time();
    if (pos >= s.size() || s[pos] != L':') return base::Time();
    ++pos;
    if (!ReadNumber(s, &pos, 2, &minute, nullptr)) return base::Time();
    if (pos < s.size()) {
      if (s[pos] != L':') return base::Time();
      ++pos;
      if (!ReadNumber(s, &pos, 2, &second, nullptr)) return base::Time();
    }
    if (pos != s.size()) return base::Time();
  }

  // The number of digits typed decides, not the value: "29" becomes 2029 and "30" becomes 1930,
  // while "0029" stays 29 and fails the range check below.
  if (year_digits <= 2) year += year < 30 ? 2000 : 1900;
  if (year < kMinYear || year > kMaxYear) return base::Time();
  if (month < 1 || month > 12) return base::Time();
  // The month check has to come first because DaysInMonth does not check its index.
  if (day < 1 || day > DaysInMonth(year, month)) return base::Time();
  if (hour > 23 || minute > 59 || second > 59) return base::Time();

  base::Time::Exploded exploded = {};
  exploded.year = year;
  exploded.month = month;
  exploded.day_of_month = day;
  exploded.hour = hour;
  exploded.minute = minute;
  exploded.second = second;
  return base::Time::FromLocalExploded(exploded);
}

bool TimeToDateText(const base::Time& time, std::wstring* text) {
  int64 us = time.ToInternalValue();
  int64 seconds = us / 1000000;
  // Division truncates toward zero, so negative times with a fraction are moved down to the
  // earlier second: -1500000 gives -1, then -2.
  if (us % 1000000 < 0) --seconds;
  // Far beyond the years a date can show.
  const int64 kLimit = 400000000000LL;
  if (seconds > kLimit || seconds < -kLimit) return false;
  base::Time::Exploded local;
  base::Time::FromTimeT(static_cast<time_t>(seconds)).LocalExplode(&local);
  if (local.year < kMinYear || local.year > kMaxYear) return false;
  wchar_t buffer[64];
  swprintf(buffer, sizeof(buffer) / sizeof(buffer[0]), L"%d/%d/%d %d:%02d:%02d", local.year,
           local.month, local.day_of_month, local.hour, local.minute, local.second);
  *text = buffer;
  return true;
}

std::wstring TimeToDateString(const base::Time& time) {
  std::wstring text;
  return TimeToDateText(time, &text) ? text : std::wstring(L"Invalid DateTime");
}
