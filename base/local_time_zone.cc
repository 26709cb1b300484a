/*
 * Computes the UTC offset of an instant, and the instant of a wall time, from zone data that does
 * not change once built. LocalTimeZone picks the zone from TZ and caches it under a lock; LoadZone
 * tries a zone file, then a POSIX rule, then UTC. FromTzif parses file bytes through TzifReader,
 * and PosixZoneRule::Parse parses rule text through RuleReader; both give up at the first
 * malformed field. TimeZoneRules::OffsetAt answers from the transition table and leaves later
 * times to the rule, and ToUtc inverts it by testing nearby offsets. The rule's dates rest on
 * DaysFromCivil and CivilFromDays.
 */
#include "base/local_time_zone.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/lock.h"

namespace base {

namespace {

constexpr int64 kSecondsPerDay = 86400;
// Zone files are a few kilobytes; anything far larger is no zone file.
constexpr size_t kMaxZoneFileBytes = 1024 * 1024;
// Offsets a zone file may give (RFC 8536 asks for -25 to +26 hours).
constexpr int64 kMinOffset = -89999;
constexpr int64 kMaxOffset = 93599;
// Offsets around a wall time are looked up this far before and after it.
constexpr int64 kOffsetSpan = 30 * 3600;

bool IsLeapYear(int64 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Rounds toward minus infinity, where C++ division rounds toward zero, so times before 1970 land
// on the right day: FloorDiv(-1, 86400) is -1, while -1 / 86400 is 0.
int64 FloorDiv(int64 a, int64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// --- POSIX TZ rules ---------------------------------------------------------------

class RuleReader {
 public:
  // Keeps a reference, so the text must outlive the reader. A parsing method that fails may
  // already have moved pos_, so callers stop at the first false instead of trying another reading.
  explicit RuleReader(const std::string& text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  // "<...>" or at least three letters.
  bool Name() {
    if (Take('<')) {
      // A bracketed name may hold digits and signs, as in "<+0330>", so it ends at '>' and not at
      // the first character that is no letter.
      size_t close = text_.find('>', pos_);
      if (close == std::string::npos || close - pos_ < 3) return false;
      pos_ = close + 1;
      return true;
    }
    size_t begin = pos_;
    while (pos_ < text_.size() && ((text_[pos_] >= 'A' && text_[pos_] <= 'Z') ||
                                   (text_[pos_] >= 'a' && text_[pos_] <= 'z')))
      ++pos_;
    return pos_ - begin >= 3;
  }

  // An unsigned number of at most |digits| digits.
  bool Number(int digits, int64* value) {
    size_t begin = pos_;
    *value = 0;
    // Digits past the limit stay unread: "1234" with a limit of 3 gives 123, and the next step
    // meets the '4'. The limit also keeps the value far from overflow.
    while (pos_ < text_.size() && pos_ - begin < static_cast<size_t>(digits) &&
           text_[pos_] >= '0' && text_[pos_] <= '9') {
      *value = *value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    return pos_ > begin;
  }

  // [+|-]hh[:mm[:ss]] with hours up to |max_hours|, in seconds.
  bool Duration(int64 max_hours, int64* seconds) {
    // The sign covers minutes and seconds too: "-3:30" gives -(3 * 3600 + 30 * 60) = -12600. A
    // colon must be followed by a number of at most 59.
    int64 sign = 1;
    if (Take('-'))
      sign = -1;
    else
      Take('+');
    int64 hours = 0, minutes = 0, secs = 0;
    if (!Number(3, &hours) || hours > max_hours) return false;
    if (Take(':')) {
      if (!Number(2, &minutes) || minutes > 59) return false;
      if (Take(':') && (!Number(2, &secs) || secs > 59)) return false;
    }
    *seconds = sign * (hours * 3600 + minutes * 60 + secs);
    return true;
  }

  bool Date(PosixZoneRule::Date* date) {
    int64 a = 0, b = 0, c = 0;
    if (Take('J')) {
      if (!Number(3, &a) || a < 1 || a > 365) return false;
      date->kind = PosixZoneRule::Date::JULIAN_NO_LEAP;
      date->day = static_cast<int>(a);
    } else if (Take('M')) {
      if (!Number(2, &a) || a < 1 || a > 12 || !Take('.') || !Number(1, &b) || b < 1 || b > 5 ||
          !Take('.') || !Number(1, &c) || c > 6)
        return false;
      date->kind = PosixZoneRule::Date::MONTH_WEEK_DAY;
      date->month = static_cast<int>(a);
      date->week = static_cast<int>(b);
      date->day = static_cast<int>(c);
    } else {
      if (!Number(3, &a) || a > 365) return false;
      date->kind = PosixZoneRule::Date::ZERO_BASED;
      date->day = static_cast<int>(a);
    }
    // A date without "/time" means 02:00. The time may be negative or pass 24 hours, so "/-1"
    // stores -3600, which is 23:00 on the day before.
    date->time = 7200;
    if (Take('/') && !Duration(167, &date->time)) return false;
    return true;
  }

 private:
  const std::string& text_;
  size_t pos_ = 0;
};

// Days since the epoch of |date| in |year|.
int64 DayOfRule(const PosixZoneRule::Date& date, int64 year) {
  const int64 january_first = DaysFromCivil(year, 1, 1);
  switch (date.kind) {
    case PosixZoneRule::Date::JULIAN_NO_LEAP:
      // J60 is 1 March in every year. In a leap year 29 February takes the 60th place, and this
      // form cannot name it, so days from 60 on move by one.
      return january_first + date.day - 1 + (IsLeapYear(year) && date.day >= 60 ? 1 : 0);
    case PosixZoneRule::Date::ZERO_BASED: return january_first + date.day;
    case PosixZoneRule::Date::MONTH_WEEK_DAY: {
      const int64 first = DaysFromCivil(year, date.month, 1);
      const int64 weekday = ((first + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
      // M3.2.0 in 2024: 1 March is a Friday (5), so (0 - 5 + 7) % 7 = 2 leads to the first Sunday,
      // 3 March, and one more week gives 10 March.
      int64 day = first + (date.day - weekday + 7) % 7 + (date.week - 1) * 7;
      // For December this asks for month 13, which DaysFromCivil turns into January of the next
      // year. Week 5 can overshoot the month: M10.5.0 in 2024 first gives 3 November, and one step
      // back gives the last Sunday, 27 October.
      const int64 next_month = DaysFromCivil(year, date.month + 1, 1);
      while (day >= next_month) day -= 7;
      return day;
    }
  }
  return january_first;
}

// --- Zone files ------------------------------------------------------------------

class TzifReader {
 public:
  explicit TzifReader(const std::string& bytes) : bytes_(bytes) {}

  size_t pos() const { return pos_; }
  // Every read and Skip checks left() before moving pos_, so pos_ never passes the end and this
  // subtraction cannot wrap.
  size_t left() const { return bytes_.size() - pos_; }
  bool Skip(uint64 n) {
    if (n > left()) return false;
    pos_ += static_cast<size_t>(n);
    return true;
  }
  bool U8(int64* value) {
    if (left() < 1) return false;
    *value = static_cast<unsigned char>(bytes_[pos_++]);
    return true;
  }
  bool U32(uint64* value) {
    if (left() < 4) return false;
    uint64 v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes_[pos_++]);
    *value = v;
    return true;
  }
  bool S32(int64* value) {
    // U32 yields an unsigned value; the cast through int32 restores the sign, so the bytes FF FF
    // F1 F0 give -3600.
    uint64 v = 0;
    if (!U32(&v)) return false;
    *value = static_cast<int64>(static_cast<int32>(static_cast<uint32>(v)));
    return true;
  }
  bool S64(int64* value) {
    uint64 high = 0, low = 0;
    if (!U32(&high) || !U32(&low)) return false;
    *value = static_cast<int64>((high << 32) | low);
    return true;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  const std::string& bytes_;
  size_t pos_ = 0;
};

struct TzifCounts {
  uint64 isutcnt = 0, isstdcnt = 0, leapcnt = 0, timecnt = 0, typecnt = 0, charcnt = 0;

  // Adds up the arrays in a data block. A type takes six bytes: a four-byte offset, a flag and a
  // name index. FromTzif reads or skips the same arrays, so a change to one needs a change to the
  // other.
  uint64 BlockSize(int time_size) const {
    return timecnt * time_size + timecnt + typecnt * 6 + charcnt + leapcnt * (time_size + 4) +
           isstdcnt + isutcnt;
  }
};

// Leaves the reader at the start of the data block: 20 bytes skipped and six four-byte counts make
// up the 44 asked for. At least one type is required because FromTzif reads type 0
// unconditionally, and a one-byte index can reach no more than 256.
bool ReadTzifHeader(TzifReader* reader, char* version, TzifCounts* counts) {
  if (reader->left() < 44 || reader->bytes().compare(reader->pos(), 4, "TZif") != 0) return false;
  *version = reader->bytes()[reader->pos() + 4];
  reader->Skip(20);
  uint64* fields[] = {&counts->isutcnt, &counts->isstdcnt, &counts->leapcnt,
                      &counts->timecnt, &counts->typecnt,  &counts->charcnt};
  // The array above lists the counts in the order the file stores them, which differs from the
  // order of the data in the block.
  for (uint64* field : fields) {
    if (!reader->U32(field)) return false;
  }
  // What a data block holds must fit in what is left of the file.
  if (counts->typecnt == 0 || counts->typecnt > 256 || counts->timecnt > kMaxZoneFileBytes ||
      counts->leapcnt > kMaxZoneFileBytes || counts->charcnt > kMaxZoneFileBytes ||
      counts->isstdcnt > counts->typecnt || counts->isutcnt > counts->typecnt)
    return false;
  return true;
}

bool ReadFileCapped(const std::string& path, std::string* contents) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  contents->clear();
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    // Checked before appending, so the string never grows past the cap. On a false return it may
    // still hold the part read so far.
    if (contents->size() + n > kMaxZoneFileBytes) {
      std::fclose(file);
      return false;
    }
    contents->append(buffer, n);
  }
  // fread returns 0 at the end of the file and on an error alike; ferror tells the two apart.
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// Never returns null: each step that fails falls through to the next, and the last is UTC.
// "CST-8", for instance, is first tried as a file name and parsed as a rule when no zone file
// loads under it.
std::unique_ptr<TimeZoneRules> LoadZone(const char* tz) {
  std::string contents;
  if (!tz) {
    if (ReadFileCapped("/etc/localtime", &contents)) {
      if (auto zone = TimeZoneRules::FromTzif(contents)) return zone;
    }
    return TimeZoneRules::Utc();
  }
  std::string name = tz;
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  // An empty TZ, or a lone ":", means UTC, unlike an unset TZ, which reads /etc/localtime.
  if (name.empty()) return TimeZoneRules::Utc();
  std::string path;
  if (name[0] == '/') {
    path = name;
  } else if (name.find("..") == std::string::npos) {
    const char* dir = getenv("TZDIR");
    path = std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + name;
  }
  // The path is still empty for a relative name containing "..", so no file is opened for it and
  // only the reading as a rule remains.
  if (!path.empty() && ReadFileCapped(path, &contents)) {
    if (auto zone = TimeZoneRules::FromTzif(contents)) return zone;
  }
  if (auto zone = TimeZoneRules::FromPosix(name)) return zone;
  return TimeZoneRules::Utc();
}

}  // namespace

int64 DaysFromCivil(int64 year, int64 month, int64 day) {
  // Months past December or before January move the year.
  year += FloorDiv(month - 1, 12);
  month = month - 1 - FloorDiv(month - 1, 12) * 12 + 1;
  year -= month <= 2;
  // From here the year runs from March to February, which puts the leap day last. 1970-01-01 thus
  // belongs to 1969: era 4, year of era 369, day of year 306, day of era 135080, and 4 * 146097 +
  // 135080 - 719468 = 0.
  const int64 era = FloorDiv(year, 400);
  const int64 year_of_era = year - era * 400;
  const int64 day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64 day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void CivilFromDays(int64 days, int64* year, int* month, int* day) {
  days += 719468;
  const int64 era = FloorDiv(days, 146097);
  const int64 day_of_era = days - era * 146097;
  // Takes the leap days out before dividing by 365. For 1970-01-01 day_of_era is 135080, and
  // (135080 - 92 + 3 - 0) / 365 = 369.
  const int64 year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64 day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Counts months from March as 0, so January is 10 and February 11. Those two belong to the next
  // civil year, hence the one added to the year below.
  const int64 m = (5 * day_of_year + 2) / 153;
  *day = static_cast<int>(day_of_year - (153 * m + 2) / 5 + 1);
  *month = static_cast<int>(m < 10 ? m + 3 : m - 9);
  *year = year_of_era + era * 400 + (*month <= 2);
}

// Resets the rule first, so nothing survives from an earlier parse. After a false return the
// fields may be half filled and must not be used.
bool PosixZoneRule::Parse(const std::string& text) {
  *this = PosixZoneRule();
  RuleReader reader(text);
  int64 west = 0;
  if (!reader.Name() || !reader.Duration(24, &west)) return false;
  // The text counts hours west of UTC as positive, while the fields count east: "CST-8" reads as
  // -28800 and is stored as 28800.
  std_offset = -west;
  if (reader.AtEnd()) return true;
  if (!reader.Name()) return false;
  has_dst = true;
  dst_offset = std_offset + 3600;
  if (!reader.AtEnd() && !reader.Peek(',')) {
    if (!reader.Duration(24, &west)) return false;
    dst_offset = -west;
  }
  if (reader.AtEnd()) {
    // A daylight saving name without dates: the rule most systems assume.
    start.month = 3;
    start.week = 2;
    end.month = 11;
    end.week = 1;
    return true;
  }
  return reader.Take(',') && reader.Date(&start) && reader.Take(',') && reader.Date(&end) &&
         reader.AtEnd();
}

int64 PosixZoneRule::OffsetAt(int64 utc) const {
  if (!has_dst) return std_offset;
  int64 year = 0;
  int month = 0, day = 0;
  CivilFromDays(FloorDiv(utc + std_offset, kSecondsPerDay), &year, &month, &day);
  // Each change is given in the local time in force just before it, so the start subtracts the
  // standard offset and the end the daylight one. For "CET-1CEST,M3.5.0,M10.5.0/3" both fall at
  // 01:00 UTC.
  const int64 begins = DayOfRule(start, year) * kSecondsPerDay + start.time - std_offset;
  const int64 ends = DayOfRule(end, year) * kSecondsPerDay + end.time - dst_offset;
  // Where daylight saving time runs over the new year, it ends earlier in the calendar year than
  // it begins; standard time is then the span from the end to the start, and the test is turned
  // round.
  const bool dst = begins < ends ? (utc >= begins && utc < ends) : !(utc >= ends && utc < begins);
  return dst ? dst_offset : std_offset;
}

// static
std::unique_ptr<TimeZoneRules> TimeZoneRules::Utc() {
  return std::unique_ptr<TimeZoneRules>(new TimeZoneRules);
}

// static
std::unique_ptr<TimeZoneRules> TimeZoneRules::FromPosix(const std::string& rule) {
  std::unique_ptr<TimeZoneRules> zone(new TimeZoneRules);
  if (!zone->rule_.Parse(rule)) return nullptr;
  zone->has_rule_ = true;
  zone->initial_offset_ = zone->rule_.std_offset;
  return zone;
}

// static
std::unique_ptr<TimeZoneRules> TimeZoneRules::FromTzif(const std::string& bytes) {
  TzifReader reader(bytes);
  char version = 0;
  TzifCounts counts;
  if (!ReadTzifHeader(&reader, &version, &counts)) return nullptr;
  int time_size = 4;
  if (version >= '2') {
    // The 64-bit data follow the 32-bit block and a header of their own.
    if (!reader.Skip(counts.BlockSize(4))) return nullptr;
    char second_version = 0;
    if (!ReadTzifHeader(&reader, &second_version, &counts)) return nullptr;
    time_size = 8;
  }
  // Checked before the vectors are sized, so their lengths are bounded by bytes that are really
  // there. It also means the Skip further down cannot fail.
  if (counts.BlockSize(time_size) > reader.left()) return nullptr;

  std::unique_ptr<TimeZoneRules> zone(new TimeZoneRules);
  std::vector<int64> indices(static_cast<size_t>(counts.timecnt));
  zone->transitions_.resize(static_cast<size_t>(counts.timecnt));
  for (int64& when : zone->transitions_) {
    if (!(time_size == 8 ? reader.S64(&when) : reader.S32(&when))) return nullptr;
  }
  for (int64& index : indices) {
    // The index later selects an element of type_offsets, so one past the last type rejects the
    // whole file.
    if (!reader.U8(&index) || index >= static_cast<int64>(counts.typecnt)) return nullptr;
  }
  std::vector<int64> type_offsets(static_cast<size_t>(counts.typecnt));
  for (int64& offset : type_offsets) {
    int64 is_dst = 0, name_index = 0;
    if (!reader.S32(&offset) || !reader.U8(&is_dst) || !reader.U8(&name_index)) return nullptr;
    if (offset < kMinOffset || offset > kMaxOffset) return nullptr;
  }
  // The binary search in OffsetAt needs ascending times; equal neighbours are refused as well.
  for (size_t i = 1; i < zone->transitions_.size(); ++i) {
    if (zone->transitions_[i] <= zone->transitions_[i - 1]) return nullptr;
  }
  zone->offsets_.reserve(indices.size());
  for (int64 index : indices) zone->offsets_.push_back(type_offsets[static_cast<size_t>(index)]);
  // Before the first transition the first type holds.
  zone->initial_offset_ = type_offsets[0];
  reader.Skip(counts.charcnt + counts.leapcnt * (time_size + 4) + counts.isstdcnt + counts.isutcnt);

  // Version 2 and later end with the rule for times after the last
  // transition ("\n<rule>\n"); an empty rule means none.
  if (version >= '2' && reader.left() >= 2 && bytes[reader.pos()] == '\n') {
    size_t begin = reader.pos() + 1;
    size_t close = bytes.find('\n', begin);
    if (close != std::string::npos && close > begin) {
      // A rule that does not parse does not reject the file: has_rule_ stays false, and the offset
      // of the last transition holds from then on.
      zone->has_rule_ = zone->rule_.Parse(bytes.substr(begin, close - begin));
      if (zone->has_rule_ && zone->transitions_.empty())
        zone->initial_offset_ = zone->rule_.std_offset;
    }
  }
  return zone;
}

int64 TimeZoneRules::OffsetAt(int64 utc) const {
  if (transitions_.empty()) return has_rule_ ? rule_.OffsetAt(utc) : initial_offset_;
  if (utc < transitions_.front()) return initial_offset_;
  if (has_rule_ && utc >= transitions_.back()) return rule_.OffsetAt(utc);
  // Finds the first transition after the instant; the one before it is in force. An instant equal
  // to a transition already has the new offset. The index cannot fall below 0, because times
  // before the first transition have returned above.
  auto after = std::upper_bound(transitions_.begin(), transitions_.end(), utc);
  return offsets_[static_cast<size_t>(after - transitions_.begin()) - 1];
}

int64 TimeZoneRules::ToUtc(int64 wall) const {
  // The instant is wall - o for an offset o in force at that instant; the
  // offsets around the wall time are the candidates.
  const int64 before = OffsetAt(wall - kOffsetSpan);
  // Accepted offsets stay within 26 hours of UTC, so 30 hours either way surely lies before and
  // after the instant sought.
  const int64 candidates[] = {before, OffsetAt(wall), OffsetAt(wall + kOffsetSpan)};
  std::optional<int64> earliest;
  for (int64 offset : candidates) {
    const int64 utc = wall - offset;
    // An offset counts only if it is in force at the instant it yields. In the CET rule, 02:30 on
    // the last Sunday of October passes with 7200 (00:30 UTC) and with 3600 (01:30 UTC), and the
    // earlier wins. On the last Sunday of March neither passes, and the fallback gives 01:30 UTC,
    // shown locally as 03:30.
    if (OffsetAt(utc) == offset && (!earliest || utc < *earliest)) earliest = utc;
  }
  if (earliest) return *earliest;
  // Skipped by a change of offset: read with the offset before it.
  return wall - before;
}

std::shared_ptr<const TimeZoneRules> LocalTimeZone() {
  // These objects are never deleted, so the function still works while static objects are being
  // destroyed at exit.
  static Lock* const lock = new Lock;
  static std::shared_ptr<const TimeZoneRules>* zone = nullptr;
  static bool tz_set = false;
  static std::string* tz_value = nullptr;
  AutoLock hold(*lock);
  const char* tz = getenv("TZ");
  // tz_set tells an unset TZ from an empty one, since tz_value is empty for both.
  if (zone && tz_set == (tz != nullptr) && (!tz || *tz_value == tz)) return *zone;
  if (!zone) {
    zone = new std::shared_ptr<const TimeZoneRules>;
    tz_value = new std::string;
  }
  *zone = LoadZone(tz);
  tz_set = tz != nullptr;
  *tz_value = tz ? tz : "";
  // The caller gets its own reference, so a zone already handed out stays valid after TZ changes
  // and the cache is replaced.
  return *zone;
}

}  // namespace base
