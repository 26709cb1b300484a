// Local time without the C library's time-zone state.
//
// The C library keeps one global time zone, re-read by mktime under a lock
// of its own; threads that convert local times at once (the import pool
// reading photo dates) would share that state. Here a zone is plain data:
// read from a zone file (TZif, RFC 8536) or a POSIX TZ rule, never changed
// afterwards, and converted with arithmetic any thread may run.
//
//   std::shared_ptr<const base::TimeZoneRules> zone = base::LocalTimeZone();
//   int64 offset = zone->OffsetAt(utc_seconds);   // seconds east of UTC
//   int64 utc = zone->ToUtc(wall_seconds);        // wall time read as UTC

#ifndef BASE_LOCAL_TIME_ZONE_H_
#define BASE_LOCAL_TIME_ZONE_H_

#include <memory>
#include <string>
#include <vector>

#include "base/basictypes.h"

namespace base {

// Days since 1970-01-01 of a proleptic Gregorian date (any month and day
// numbers: 31 February is 3 March), and back.
int64 DaysFromCivil(int64 year, int64 month, int64 day);
void CivilFromDays(int64 days, int64* year, int* month, int* day);

// A POSIX TZ rule: a standard offset and, optionally, daylight saving time
// between two dates of each year.
struct PosixZoneRule {
  struct Date {
    enum Kind { JULIAN_NO_LEAP, ZERO_BASED, MONTH_WEEK_DAY } kind = MONTH_WEEK_DAY;
    int day = 0;        // Jn: 1..365; n: 0..365; Mm.w.d: d (0 = Sunday)
    int month = 0;      // Mm.w.d
    int week = 0;       // Mm.w.d: 1..5, 5 = the last
    int64 time = 7200;  // seconds after local midnight (may be negative)
  };

  int64 std_offset = 0;  // seconds east of UTC
  bool has_dst = false;
  int64 dst_offset = 0;
  Date start;  // daylight saving time begins (in standard time)
  Date end;    // and ends (in daylight saving time)

  // "CST-8", "CET-1CEST,M3.5.0,M10.5.0/3", "<+0330>-3:30": false when
  // |text| is no such rule.
  bool Parse(const std::string& text);
  int64 OffsetAt(int64 utc) const;
};

// The UTC offsets of one zone over time. Immutable; any thread may use it.
class TimeZoneRules {
 public:
  // A zone file's bytes (TZif versions 1 to 4); null when they are not one.
  static std::unique_ptr<TimeZoneRules> FromTzif(const std::string& bytes);
  // A POSIX TZ rule; null when it does not parse.
  static std::unique_ptr<TimeZoneRules> FromPosix(const std::string& rule);
  static std::unique_ptr<TimeZoneRules> Utc();

  // Seconds east of UTC in force at |utc| (seconds since the epoch).
  int64 OffsetAt(int64 utc) const;
  // The instant of a wall time, given as seconds since the epoch as if the
  // wall time were UTC. A wall time that occurs twice gives the earlier
  // instant; one that a change of offset skips is read with the offset in
  // force before the change (as the C library's mktime does).
  int64 ToUtc(int64 wall) const;

 private:
  TimeZoneRules() = default;

  // Transitions, ascending, and the offset from each on.
  std::vector<int64> transitions_;
  std::vector<int64> offsets_;
  // Before the first transition (or always, without transitions).
  int64 initial_offset_ = 0;
  // After the last transition, when the zone file gives a rule.
  bool has_rule_ = false;
  PosixZoneRule rule_;
};

// The zone the process's TZ names, as the C library reads it (a zone name
// under TZDIR or /usr/share/zoneinfo, a file path, or a POSIX rule; without
// TZ, /etc/localtime; UTC when nothing gives a zone). Read again only when
// TZ changes.
std::shared_ptr<const TimeZoneRules> LocalTimeZone();

}  // namespace base

#endif  // BASE_LOCAL_TIME_ZONE_H_
