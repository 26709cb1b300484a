#ifndef CORE_IMAGE_DATE_STRING_H_
#define CORE_IMAGE_DATE_STRING_H_

#include <string>

#include "base/time.h"

// Reads |text| as a date with an optional time of day in the local time zone
// and returns that time; text that is no date gives the null time.
// Accepted: year, month and day separated by '-', '/' or '.', optionally
// followed by blanks (or 'T') and hour:minute[:second]. Years of one or two
// digits are read as 2000-2029 / 1930-1999; years must lie in 100..9999.
// Leading and trailing blanks and trailing NUL characters are ignored.
base::Time DateStringToTime(const std::wstring& text);

// The local date and time of |time| as "yyyy/M/d H:mm:ss"; a time whose local
// year lies outside 100..9999 (or cannot be converted) gives
// "Invalid DateTime".
std::wstring TimeToDateString(const base::Time& time);

// The same text in |text|; false (and |text| untouched) for a time that has
// no date to show, where TimeToDateString gives its placeholder.
bool TimeToDateText(const base::Time& time, std::wstring* text);

#endif  // CORE_IMAGE_DATE_STRING_H_
