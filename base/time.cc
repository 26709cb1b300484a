#include "base/time.h"

#include <sys/time.h>

#include <chrono>
#include <cstdint>

#include "base/local_time_zone.h"

namespace base {

namespace {

int64 FloorDiv(int64 a, int64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Broken-down time of |seconds| since the epoch, read as UTC.
void ExplodeSeconds(int64 seconds, int millisecond, Time::Exploded* exploded) {
  const int64 days = FloorDiv(seconds, 86400);
  const int64 in_day = seconds - days * 86400;
  int64 year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, &year, &month, &day);
  exploded->year = static_cast<int>(year);
  exploded->month = month;
  exploded->day_of_week = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01: Thursday
  exploded->day_of_month = day;
  exploded->hour = static_cast<int>(in_day / 3600);
  exploded->minute = static_cast<int>(in_day / 60 % 60);
  exploded->second = static_cast<int>(in_day % 60);
  exploded->millisecond = millisecond;
}

// Seconds since the epoch of |exploded| read as UTC; fields past their range
// carry over (31 February is 3 March).
int64 SecondsOf(const Time::Exploded& exploded) {
  return DaysFromCivil(exploded.year, exploded.month, exploded.day_of_month) * 86400 +
         exploded.hour * 3600LL + exploded.minute * 60LL + exploded.second;
}

// The time of |seconds| and |millisecond|; null past what a Time can hold.
Time FromSeconds(int64 seconds, int millisecond) {
  const int64 kLimit = INT64_MAX / 1000000LL - 1;
  if (seconds > kLimit || seconds < -kLimit) return Time();
  return Time::FromInternalValue(seconds * 1000000LL + millisecond * 1000LL);
}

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

// Local time comes from the zone's own rules, not from the C library's
// global time-zone state (which mktime re-reads under a lock of its own):
// any thread may convert.
void Time::Explode(bool is_local, Exploded* exploded) const {
  int64 seconds = FloorDiv(us_, 1000000LL);
  const int ms = static_cast<int>((us_ - seconds * 1000000LL) / 1000);
  if (is_local) seconds += LocalTimeZone()->OffsetAt(seconds);
  ExplodeSeconds(seconds, ms, exploded);
}

Time Time::FromLocalExploded(const Exploded& exploded) {
  if (!exploded.HasValidValues()) return Time();
  return FromSeconds(LocalTimeZone()->ToUtc(SecondsOf(exploded)), exploded.millisecond);
}

Time Time::FromUTCExploded(const Exploded& exploded) {
  if (!exploded.HasValidValues()) return Time();
  return FromSeconds(SecondsOf(exploded), exploded.millisecond);
}

TimeTicks TimeTicks::Now() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  // Never zero: a null TimeTicks means "no time".
  return TimeTicks(std::chrono::duration_cast<std::chrono::microseconds>(now).count() + 1);
}

}  // namespace base
