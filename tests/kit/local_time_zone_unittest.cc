// Local time from the zone's own rules: the same answers as the C library,
// for zone files and POSIX rules, on any thread.

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/local_time_zone.h"
#include "base/time.h"

namespace {

// Sets TZ for one test and puts it back.
class ScopedTz {
 public:
  explicit ScopedTz(const char* value) {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    if (old) old_ = old;
    if (value)
      setenv("TZ", value, 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ~ScopedTz() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

bool ZoneFileExists(const std::string& name) {
  return access(("/usr/share/zoneinfo/" + name).c_str(), R_OK) == 0;
}

// The C library's offset at |utc| under the current TZ.
int64 LibcOffset(int64 utc) {
  time_t t = static_cast<time_t>(utc);
  struct tm local;
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

// Instants from |begin| to 2100, some days apart, and every transition the
// C library shows among them with the seconds around it.
std::vector<int64> Instants(int64 begin) {
  std::vector<int64> instants;
  const int64 end = 4102444800LL;  // 2100-01-01
  int64 previous = LibcOffset(begin);
  for (int64 t = begin; t < end; t += 3 * 86400 + 3607) {
    instants.push_back(t);
    const int64 offset = LibcOffset(t);
    if (offset != previous) {
      // Find the transition between t - step and t.
      int64 low = t - (3 * 86400 + 3607), high = t;
      while (high - low > 1) {
        const int64 mid = low + (high - low) / 2;
        (LibcOffset(mid) == previous ? low : high) = mid;
      }
      for (int64 d = -2; d <= 2; ++d) instants.push_back(high + d);
      previous = offset;
    }
  }
  return instants;
}

TEST(LocalTimeZoneTest, OffsetsAndWallTimesMatchTheCLibrary) {
  const char* zones[] = {
      "Asia/Shanghai",
      "America/New_York",
      "Europe/Berlin",
      "Australia/Lord_Howe",
      "America/Sao_Paulo",
      "Pacific/Chatham",
      "Europe/Dublin",
      "Etc/UTC",
      "CST-8",
      "EST5EDT,M3.2.0,M11.1.0",
      "<+0330>-3:30",
      "NZST-12NZDT,M9.5.0,M4.1.0/3",
      "AEST-10AEDT-11,M10.1.0,M4.1.0/3",
  };
  for (const char* name : zones) {
    SCOPED_TRACE(name);
    if (std::string(name).find('/') != std::string::npos && !ZoneFileExists(name)) continue;
    ScopedTz tz(name);
    std::shared_ptr<const base::TimeZoneRules> zone = base::LocalTimeZone();
    // The C library reads a POSIX rule right only from 1971 on.
    const bool file = std::string(name).find('/') != std::string::npos;
    const int64 begin = file ? -2208988800LL /* 1900 */ : 31536000LL /* 1971 */;
    int wall_checks = 0;
    for (int64 t : Instants(begin)) {
      const int64 offset = LibcOffset(t);
      ASSERT_EQ(offset, zone->OffsetAt(t)) << t;
      // Wall times with one instant come back to it.
      const int64 wall = t + offset;
      if (LibcOffset(t - 86400) == offset && LibcOffset(t + 86400) == offset) {
        ASSERT_EQ(t, zone->ToUtc(wall)) << t;
        ++wall_checks;
      }
    }
    EXPECT_GT(wall_checks, 1000);
  }
}

TEST(LocalTimeZoneTest, WallTimesTwiceOrNeverAroundAChange) {
  ScopedTz tz("EST5EDT,M3.2.0,M11.1.0");
  std::shared_ptr<const base::TimeZoneRules> zone = base::LocalTimeZone();
  const int64 day_spring = base::DaysFromCivil(2021, 3, 14) * 86400;  // 2:00 -> 3:00
  const int64 day_autumn = base::DaysFromCivil(2021, 11, 7) * 86400;  // 2:00 -> 1:00
  struct Case {
    const char* what;
    int64 wall;
    int64 utc;
  } cases[] = {
      {"before the spring change", day_spring + 3600 + 1800, day_spring + 3600 + 1800 + 5 * 3600},
      {"skipped: read in standard time", day_spring + 2 * 3600 + 1800,
       day_spring + 2 * 3600 + 1800 + 5 * 3600},
      {"after the spring change", day_spring + 3 * 3600 + 1800,
       day_spring + 3 * 3600 + 1800 + 4 * 3600},
      {"twice: the earlier instant", day_autumn + 3600 + 1800, day_autumn + 3600 + 1800 + 4 * 3600},
      {"after the autumn change", day_autumn + 2 * 3600 + 1800,
       day_autumn + 2 * 3600 + 1800 + 5 * 3600},
  };
  for (const Case& c : cases) EXPECT_EQ(c.utc, zone->ToUtc(c.wall)) << c.what;
}

// What TZ may name: a zone, a rule, a file, or nothing usable (UTC), and
// each change of TZ is seen.
TEST(LocalTimeZoneTest, FollowsTz) {
  struct Case {
    const char* tz;
    int64 offset_in_july;
  } cases[] = {
      {"", 0},           {"CST-8", 8 * 3600},     {":CST-8", 8 * 3600},
      {"not a zone", 0}, {"../../etc/passwd", 0}, {"<-0230>2:30", -9000},
  };
  const int64 july = base::DaysFromCivil(2022, 7, 1) * 86400;
  for (const Case& c : cases) {
    ScopedTz tz(c.tz);
    EXPECT_EQ(c.offset_in_july, base::LocalTimeZone()->OffsetAt(july)) << c.tz;
  }
  if (ZoneFileExists("Asia/Shanghai")) {
    ScopedTz tz("/usr/share/zoneinfo/Asia/Shanghai");
    EXPECT_EQ(8 * 3600, base::LocalTimeZone()->OffsetAt(july));
    // The 1986 to 1991 summer time of that zone.
    EXPECT_EQ(9 * 3600, base::LocalTimeZone()->OffsetAt(base::DaysFromCivil(1988, 7, 1) * 86400));
  }
}

TEST(LocalTimeZoneTest, BrokenZoneFilesAreRefused) {
  std::string sound;
  {
    FILE* file = fopen("/usr/share/zoneinfo/Europe/Berlin", "rb");
    if (!file) GTEST_SKIP() << "no zone files";
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) sound.append(buffer, n);
    fclose(file);
  }
  ASSERT_NE(nullptr, base::TimeZoneRules::FromTzif(sound));
  std::vector<std::string> broken = {"", "TZif", std::string(44, '\0'), sound.substr(0, 60),
                                     sound.substr(0, sound.size() / 2)};
  std::string huge_counts = sound;
  for (int i = 20; i < 44; ++i) huge_counts[i] = '\xff';
  broken.push_back(huge_counts);
  auto count = [&sound](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(sound[at])) << 24 |
           static_cast<size_t>(static_cast<unsigned char>(sound[at + 1])) << 16 |
           static_cast<size_t>(static_cast<unsigned char>(sound[at + 2])) << 8 |
           static_cast<size_t>(static_cast<unsigned char>(sound[at + 3]));
  };
  // The 64-bit block follows the 32-bit one and a header of its own; its
  // first transition's type index is made to point nowhere.
  const size_t second =
      44 + count(32) * 5 + count(36) * 6 + count(40) + count(28) * 8 + count(24) + count(20);
  ASSERT_LT(second + 44, sound.size());
  ASSERT_GT(count(second + 32), 0u);
  std::string bad_type = sound;
  bad_type[second + 44 + count(second + 32) * 8] = '\xff';
  broken.push_back(bad_type);
  for (size_t i = 0; i < broken.size(); ++i)
    EXPECT_EQ(nullptr, base::TimeZoneRules::FromTzif(broken[i])) << i;
  // Every prefix and every flipped byte is read safely (a sanitizer sees it).
  for (size_t cut = 0; cut < sound.size(); cut += 7)
    base::TimeZoneRules::FromTzif(sound.substr(0, cut));
  for (size_t i = 0; i < sound.size(); ++i) {
    std::string flipped = sound;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    std::unique_ptr<base::TimeZoneRules> zone = base::TimeZoneRules::FromTzif(flipped);
    if (zone) zone->ToUtc(zone->OffsetAt(0));
  }
}

TEST(LocalTimeZoneTest, CivilDaysRoundTrip) {
  for (int64 days = -800000; days <= 800000; days += 37) {
    int64 year = 0;
    int month = 0, day = 0;
    base::CivilFromDays(days, &year, &month, &day);
    ASSERT_EQ(days, base::DaysFromCivil(year, month, day));
  }
  EXPECT_EQ(base::DaysFromCivil(2021, 3, 3), base::DaysFromCivil(2021, 2, 31));
  EXPECT_EQ(base::DaysFromCivil(2022, 1, 1), base::DaysFromCivil(2021, 13, 1));
  EXPECT_EQ(0, base::DaysFromCivil(1970, 1, 1));
}

// Threads that convert local times at once share nothing but the zone.
TEST(LocalTimeZoneTest, ThreadsConvertAtOnce) {
  ScopedTz tz("CST-8");
  base::Time::Exploded exploded = {};
  exploded.year = 2012;
  exploded.month = 1;
  exploded.day_of_month = 31;
  exploded.hour = 10;
  const int64 expected = base::Time::FromLocalExploded(exploded).ToTimeT();
  EXPECT_EQ(base::DaysFromCivil(2012, 1, 31) * 86400 + 2 * 3600, expected);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < 2000; ++n) {
        if (base::Time::FromLocalExploded(exploded).ToTimeT() != expected) ++wrong;
        base::Time::Exploded back;
        base::Time::FromTimeT(expected).LocalExplode(&back);
        if (back.hour != 10 || back.day_of_week != 2) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, wrong.load());
}

}  // namespace
