#include "base/time.h"

#include <sys/time.h>

#include <chrono>

namespace base {

namespace {

void ToExploded(const struct tm& t, int millisecond, Time::Exploded* exploded) {
  exploded->year = t.tm_year + 1900;
  exploded->month = t.tm_mon + 1;
  exploded->day_of_week = t.tm_wday;
  exploded->day_of_month = t.tm_mday;
  exploded->hour = t.tm_hour;
  exploded->minute = t.tm_min;
  exploded->second = t.tm_sec;
  exploded->millisecond = millisecond;
}

int64 FloorDiv(int64 a, int64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

bool Time::Exploded::HasValidValues() const {
  return month >= 1 && month <= 12 && day_of_month >= 1 && day_of_month <= 31 && hour >= 0 &&
         hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60 &&
         millisecond >= 0 && millisecond <= 999;
}

Time Time::Now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return Time(static_cast<int64>(tv.tv_sec) * 1000000LL + tv.tv_usec);
}

void Time::Explode(bool is_local, Exploded* exploded) const {
  time_t seconds = static_cast<time_t>(FloorDiv(us_, 1000000LL));
  int ms = static_cast<int>((us_ - static_cast<int64>(seconds) * 1000000LL) / 1000);
  struct tm t;
  if (!(is_local ? localtime_r(&seconds, &t) : gmtime_r(&seconds, &t))) {
    *exploded = Exploded{};  // Out of range: all fields zero (not valid).
    return;
  }
  ToExploded(t, ms, exploded);
}

namespace {

struct tm FromExploded(const Time::Exploded& exploded) {
  struct tm t = {};
  t.tm_year = exploded.year - 1900;
  t.tm_mon = exploded.month - 1;
  t.tm_mday = exploded.day_of_month;
  t.tm_hour = exploded.hour;
  t.tm_min = exploded.minute;
  t.tm_sec = exploded.second;
  return t;
}

}  // namespace

Time Time::FromLocalExploded(const Exploded& exploded) {
  if (!exploded.HasValidValues()) return Time();
  struct tm t = FromExploded(exploded);
  t.tm_isdst = -1;
  time_t seconds = mktime(&t);
  if (seconds == static_cast<time_t>(-1) &&
      !(exploded.year == 1969 && exploded.month == 12 && exploded.day_of_month == 31))
    return Time();
  return Time(static_cast<int64>(seconds) * 1000000LL + exploded.millisecond * 1000LL);
}

Time Time::FromUTCExploded(const Exploded& exploded) {
  if (!exploded.HasValidValues()) return Time();
  struct tm t = FromExploded(exploded);
  time_t seconds = timegm(&t);
  return Time(static_cast<int64>(seconds) * 1000000LL + exploded.millisecond * 1000LL);
}

TimeTicks TimeTicks::Now() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  // Never zero: a null TimeTicks means "no time".
  return TimeTicks(std::chrono::duration_cast<std::chrono::microseconds>(now).count() + 1);
}

}  // namespace base
