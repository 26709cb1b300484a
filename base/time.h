/*
 * Defines three value types that each wrap one signed 64-bit count of microseconds. Time is a
 * point on the wall clock, TimeTicks a point on a monotonic clock, and TimeDelta the distance
 * between two points of the same kind. Subtracting two points gives a TimeDelta, and adding one to
 * a point gives another point; no operator mixes Time with TimeTicks. A zero count in either point
 * type means null. The arithmetic does not check for overflow.
 */
#ifndef BASE_TIME_H_
#define BASE_TIME_H_

#include <compare>
#include <ctime>
#include <limits>

#include "base/basictypes.h"

namespace base {

// A signed span. The integer In* getters other than InMillisecondsRoundedUp divide toward zero:
// -1500 ms gives InSeconds() of -1, while InSecondsF() keeps -1.5.
class TimeDelta {
 public:
  constexpr TimeDelta() : delta_(0) {}
  // The product must fit 64 bits, which limits d to about 106 million days either way.
  static constexpr TimeDelta FromDays(int64 d) { return TimeDelta(d * 86400LL * 1000000LL); }
  static constexpr TimeDelta FromHours(int64 h) { return TimeDelta(h * 3600LL * 1000000LL); }
  static constexpr TimeDelta FromMinutes(int64 m) { return TimeDelta(m * 60LL * 1000000LL); }
  static constexpr TimeDelta FromSeconds(int64 s) { return TimeDelta(s * 1000000LL); }
  static constexpr TimeDelta FromMilliseconds(int64 ms) { return TimeDelta(ms * 1000LL); }
  static constexpr TimeDelta FromMicroseconds(int64 us) { return TimeDelta(us); }
  static constexpr TimeDelta FromInternalValue(int64 us) { return TimeDelta(us); }

  constexpr int64 ToInternalValue() const { return delta_; }
  constexpr int64 InDays() const { return delta_ / (86400LL * 1000000LL); }
  constexpr int64 InHours() const { return delta_ / (3600LL * 1000000LL); }
  constexpr int64 InMinutes() const { return delta_ / (60LL * 1000000LL); }
  constexpr int64 InSeconds() const { return delta_ / 1000000LL; }
  constexpr double InSecondsF() const { return static_cast<double>(delta_) / 1000000.0; }
  constexpr int64 InMilliseconds() const { return delta_ / 1000LL; }
  // Rounds up, so a positive delay never becomes a zero wait.
  constexpr int64 InMillisecondsRoundedUp() const { return (delta_ + 999) / 1000; }
  constexpr double InMillisecondsF() const { return static_cast<double>(delta_) / 1000.0; }
  constexpr int64 InMicroseconds() const { return delta_; }

  constexpr TimeDelta operator+(TimeDelta o) const { return TimeDelta(delta_ + o.delta_); }
  constexpr TimeDelta operator-(TimeDelta o) const { return TimeDelta(delta_ - o.delta_); }
  constexpr TimeDelta operator-() const { return TimeDelta(-delta_); }
  constexpr TimeDelta operator*(int64 a) const { return TimeDelta(delta_ * a); }
  // Drops the remainder toward zero; a must not be 0.
  constexpr TimeDelta operator/(int64 a) const { return TimeDelta(delta_ / a); }
  TimeDelta& operator+=(TimeDelta o) {
    delta_ += o.delta_;
    return *this;
  }
  TimeDelta& operator-=(TimeDelta o) {
    delta_ -= o.delta_;
    return *this;
  }
  // Compares the one field, and defaulting it also supplies == and !=.
  constexpr auto operator<=>(const TimeDelta&) const = default;

 private:
  // Private and explicit, so a bare integer never turns into a span and callers have to name the
  // unit through a From function.
  constexpr explicit TimeDelta(int64 us) : delta_(us) {}
  int64 delta_;
};

// Wall-clock time: microseconds since the Unix epoch.
class Time {
 public:
  // Broken-down local (or UTC) time, months 1-12, day_of_week 0 = Sunday.
  struct Exploded {
    int year;
    int month;
    // Filled in by the Explode functions but not read by the From*Exploded ones, so callers need
    // not set it.
    int day_of_week;
    int day_of_month;
    int hour;
    int minute;
    // Up to 60 is accepted, for a leap second; converting back carries it into the next minute.
    int second;
    int millisecond;
    // Checks each field by itself and not the length of the month, so 31 April passes and carries
    // over to 1 May on conversion.
    bool HasValidValues() const;
  };

  constexpr Time() : us_(0) {}
  static Time Now();
  // The epoch has the count 0, so is_null() is true for it.
  static Time UnixEpoch() { return Time(0); }
  static constexpr Time FromInternalValue(int64 us) { return Time(us); }
  static Time FromTimeT(time_t t) { return Time(static_cast<int64>(t) * 1000000LL); }
  // Fractions of a microsecond are cut off toward zero.
  static Time FromDoubleT(double dt) { return Time(static_cast<int64>(dt * 1000000.0)); }
  // Returns a null Time when |exploded| is not a valid local time.
  static Time FromLocalExploded(const Exploded& exploded);
  // Gives a null Time for fields out of range and for dates too far off to be held in
  // microseconds.
  static Time FromUTCExploded(const Exploded& exploded);

  constexpr bool is_null() const { return us_ == 0; }
  constexpr int64 ToInternalValue() const { return us_; }
  // Rounds toward zero, unlike Explode, which rounds down: half a second before the epoch gives 0
  // here but explodes to second 59 of the minute before.
  time_t ToTimeT() const { return static_cast<time_t>(us_ / 1000000LL); }
  double ToDoubleT() const { return static_cast<double>(us_) / 1000000.0; }
  void LocalExplode(Exploded* exploded) const { Explode(true, exploded); }
  void UTCExplode(Exploded* exploded) const { Explode(false, exploded); }

  constexpr Time operator+(TimeDelta d) const { return Time(us_ + d.ToInternalValue()); }
  constexpr Time operator-(TimeDelta d) const { return Time(us_ - d.ToInternalValue()); }
  constexpr TimeDelta operator-(Time o) const { return TimeDelta::FromMicroseconds(us_ - o.us_); }
  constexpr auto operator<=>(const Time&) const = default;

 private:
  constexpr explicit Time(int64 us) : us_(us) {}
  // Splits the count into seconds and milliseconds, adding the local zone's offset first when
  // is_local is set.
  void Explode(bool is_local, Exploded* exploded) const;
  int64 us_;
};

// Monotonic time for timers and delays.
class TimeTicks {
 public:
  constexpr TimeTicks() : us_(0) {}
  // Adds one microsecond to the steady clock's reading so that the result is not null. The
  // starting point of that clock is unspecified, so a single value says nothing about the date;
  // use differences.
  static TimeTicks Now();
  static constexpr TimeTicks FromInternalValue(int64 us) { return TimeTicks(us); }
  constexpr bool is_null() const { return us_ == 0; }
  constexpr int64 ToInternalValue() const { return us_; }

  constexpr TimeTicks operator+(TimeDelta d) const { return TimeTicks(us_ + d.ToInternalValue()); }
  constexpr TimeTicks operator-(TimeDelta d) const { return TimeTicks(us_ - d.ToInternalValue()); }
  constexpr TimeDelta operator-(TimeTicks o) const {
    return TimeDelta::FromMicroseconds(us_ - o.us_);
  }
  TimeTicks& operator+=(TimeDelta d) {
    us_ += d.ToInternalValue();
    return *this;
  }
  constexpr auto operator<=>(const TimeTicks&) const = default;

 private:
  constexpr explicit TimeTicks(int64 us) : us_(us) {}
  int64 us_;
};

}  // namespace base

#endif  // BASE_TIME_H_
