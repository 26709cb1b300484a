/*
 * Tests cookie handling from the bottom up: free functions for dates, paths and domains, then
 * parsing of one Set-Cookie line, then a CookieMonster that stores, matches, replaces, expires and
 * purges cookies. The fixture tests drive the monster through a clock they control and a fake
 * store that logs the calls it receives, so results don't depend on real time or disk. Cookies go
 * in as header lines for a URL and come out as a Cookie header string, while the log shows what
 * would have been persisted and in what order.
 */
#include "core/net/cookie_monster.h"

#include <string>
#include <thread>
#include <vector>

#include "core/net/cookie_parser.h"
#include "gtest/gtest.h"

namespace net {
namespace {

// 2026-01-01 00:00:00 UTC.
const int64 kBaseSeconds = 1767225600;

// In-memory store that logs calls as "verb name" strings, so a test can compare the exact
// sequence. Instances must be created with new and held by reference count, because the private
// destructor rules out stack objects and direct deletes.
class RecordingStore : public CookieMonster::PersistentCookieStore {
 public:
  // Hands out fresh heap copies, so `stored` stays as the test filled it and isn't changed by
  // later add or remove calls. Counting loads lets tests prove that the monster reads the store
  // once.
  bool Load(std::vector<std::unique_ptr<CookieMonster::CanonicalCookie>>* cookies) override {
    ++loads;
    for (const CookieMonster::CanonicalCookie& cc : stored)
      cookies->push_back(std::make_unique<CookieMonster::CanonicalCookie>(cc));
    return true;
  }
  void AddCookie(const CookieMonster::CanonicalCookie& cc) override {
    ops.push_back("add " + cc.Name());
  }
  void TouchCookie(const CookieMonster::CanonicalCookie& cc) override {
    ops.push_back("touch " + cc.Name());
  }
  void RemoveCookie(const CookieMonster::CanonicalCookie& cc) override {
    ops.push_back("remove " + cc.Name());
  }

  int loads = 0;
  std::vector<CookieMonster::CanonicalCookie> stored;
  // Has no lock of its own, so the threaded test depends on the monster making its store calls one
  // at a time.
  std::vector<std::string> ops;

 private:
  ~RecordingStore() override {}
};

// Gives each test a fresh monster wired to a recording store and a frozen clock that moves when
// the test moves it.
class CookieMonsterTest : public testing::Test {
 protected:
  CookieMonsterTest() : now_(base::Time::FromTimeT(kBaseSeconds)) {
    store_ = new RecordingStore;
    cm_ = new CookieMonster(store_.get());
    // The lambda reads now_ through `this` at each call, so a later change to now_ takes effect at
    // once. now_ is declared before cm_ and so is destroyed after it.
    cm_->SetClockForTesting([this] { return now_; });
  }
  void Advance(int64 seconds) { now_ = now_ + base::TimeDelta::FromSeconds(seconds); }
  std::string Get(const char* url) { return cm_->GetCookieHeader(GURL(url)); }
  bool Set(const char* url, const std::string& line) { return cm_->SetCookie(GURL(url), line); }

  base::Time now_;
  scoped_refptr<RecordingStore> store_;
  scoped_refptr<CookieMonster> cm_;
};

TEST(CookieDateTest, Formats) {
  // The first three rows are the same instant in three layouts. Two-digit years resolve to both
  // centuries: 94 gives 1994 and 21 gives 2021. The epoch row checks that a result of zero seconds
  // still counts as success.
  struct Case {
    const char* text;
    bool ok;
    int64 seconds;  // since the Unix epoch
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", true, 784111777},
      {"Sunday, 06-Nov-94 08:49:37 GMT", true, 784111777},
      {"Sun Nov  6 08:49:37 1994", true, 784111777},
      {"Thu, 01 Jan 1970 00:00:00 GMT", true, 0},
      {"Wed, 09 Jun 2021 10:18:14 GMT", true, 1623233894},
      {"09 jun 21 10:18:14", true, 1623233894},
      {"Tue, 29 Feb 2028 23:59:59 GMT", true, 1835481599},
      {"Fri, 30 Feb 2029 00:00:00 GMT", false, 0},  // no such day
      {"Sun, 06 Nov 1994", false, 0},               // no time
      {"Sun, 06 Nov 1994 24:00:00 GMT", false, 0},
      {"Sun, 32 Nov 1994 08:49:37 GMT", false, 0},
      {"Sun, 06 Nox 1994 08:49:37 GMT", false, 0},
      {"Mon, 01 Jan 1600 00:00:00 GMT", false, 0},  // before 1601
      {"", false, 0},
      {"garbage", false, 0},
  };
  for (const Case& c : cases) {
    // The preset 42 shows whether a failed parse writes to its output: for "garbage" the call must
    // return false and leave t at 42.
    base::Time t = base::Time::FromTimeT(42);
    EXPECT_EQ(c.ok, ParseCookieTime(c.text, &t)) << c.text;
    EXPECT_EQ(c.ok ? c.seconds : 42, t.ToTimeT()) << c.text;
  }
}

TEST(CookiePathTest, DefaultPathAndMatching) {
  // The default path is what precedes the last slash: "/a/b/c" gives "/a/b" and "/a/" gives "/a".
  // It falls back to "/" when nothing is left, as for "/a", or when the path doesn't start with a
  // slash, as for "x".
  struct {
    const char* request;
    const char* default_path;
  } defaults[] = {{"", "/"},     {"/", "/"},         {"/a", "/"},
                  {"/a/", "/a"}, {"/a/b/c", "/a/b"}, {"x", "/"}};
  for (const auto& d : defaults)
    EXPECT_EQ(d.default_path, CookieDefaultPath(d.request)) << d.request;

  // A prefix match counts only at a segment boundary: "/a" covers "/a/b" but not "/ab". Case
  // matters, so "/A" doesn't cover "/a".
  struct {
    const char* cookie;
    const char* request;
    bool match;
  } matches[] = {{"/", "/", true},      {"/", "/anything", true}, {"/a", "/a", true},
                 {"/a", "/a/b", true},  {"/a", "/ab", false},     {"/a/", "/a/b", true},
                 {"/a/b", "/a", false}, {"/a/b", "/a/bc", false}, {"/A", "/a", false}};
  for (const auto& m : matches)
    EXPECT_EQ(m.match, CookiePathMatch(m.cookie, m.request)) << m.cookie << " " << m.request;

  EXPECT_TRUE(CookieDomainMatch("a.example.com", false, "example.com"));
  EXPECT_TRUE(CookieDomainMatch("example.com", false, "example.com"));
  // The text is a suffix here, but no dot precedes it, so this is a different domain.
  EXPECT_FALSE(CookieDomainMatch("badexample.com", false, "example.com"));
  EXPECT_FALSE(CookieDomainMatch("1.2.3.4", true, "2.3.4"));
}

TEST(ParsedCookieTest, Lines) {
  // Spaces around the name and value are trimmed and the unknown attribute is ignored. The parser
  // keeps the leading dot and the letter case of the domain as received.
  ParsedCookie full(
      " sid = abc123 ; Path=/brindle; Domain=.Example.com; Expires=Wed, 09 Jun 2021 10:18:14 GMT; "
      "Max-Age=60; Secure; HttpOnly; Unknown=1");
  ASSERT_TRUE(full.IsValid());
  EXPECT_EQ("sid", full.Name());
  EXPECT_EQ("abc123", full.Value());
  EXPECT_EQ("/brindle", full.Path());
  EXPECT_EQ(".Example.com", full.Domain());
  EXPECT_EQ("60", full.MaxAge());
  EXPECT_TRUE(full.HasExpires());
  EXPECT_TRUE(full.IsSecure());
  EXPECT_TRUE(full.IsHttpOnly());

  ParsedCookie empty_value("a=");
  ASSERT_TRUE(empty_value.IsValid());
  EXPECT_EQ("", empty_value.Value());
  // Only the first equals sign splits name from value; later ones belong to the value.
  ParsedCookie with_equals("token=a=b=c; path=/");
  ASSERT_TRUE(with_equals.IsValid());
  EXPECT_EQ("a=b=c", with_equals.Value());

  // A name is required, though a value isn't. Control characters void the whole line, since a CR
  // LF inside a value could otherwise start a new header.
  const char* invalid[] = {"", "novalue", "=value", " =v", "a=b\r\nSet-Cookie: c=d", "a=\x01"};
  for (const char* line : invalid) EXPECT_FALSE(ParsedCookie(line).IsValid()) << line;
  // The explicit length 5 keeps the NUL and the "c" after it. Without it the string would end at
  // "a=b", which is a valid cookie.
  EXPECT_FALSE(ParsedCookie(std::string("a=b\0c", 5)).IsValid());
  // Name plus value comes to kMaxCookieSize + 1 here and to exactly kMaxCookieSize in the next
  // check, so the limit is inclusive and doesn't count the equals sign.
  EXPECT_FALSE(ParsedCookie("n=" + std::string(ParsedCookie::kMaxCookieSize, 'v')).IsValid());
  EXPECT_TRUE(ParsedCookie("n=" + std::string(ParsedCookie::kMaxCookieSize - 1, 'v')).IsValid());
}

// Which cookies a request gets, after one Set-Cookie from a URL.
TEST_F(CookieMonsterTest, SetAndMatchTable) {
  // `accepted` is the result of setting the cookie, not whether it survives: a Max-Age=0 line is
  // accepted yet sends nothing. `expected` is the full Cookie header for get_url, empty when no
  // cookie applies.
  struct Case {
    const char* set_url;
    const char* line;
    bool accepted;
    const char* get_url;
    const char* expected;
  } cases[] = {
      // Host-only: the host itself only.
      {"http://www.example.com/", "a=1", true, "http://www.example.com/", "a=1"},
      {"http://www.example.com/", "a=1", true, "http://sub.www.example.com/", ""},
      {"http://www.example.com/", "a=1", true, "http://example.com/", ""},
      {"http://WWW.Example.COM/", "a=1", true, "http://www.example.com/x", "a=1"},
      // Domain cookies reach sub-domains.
      {"http://www.example.com/", "a=1; Domain=example.com", true, "http://img.example.com/",
       "a=1"},
      {"http://www.example.com/", "a=1; Domain=.EXAMPLE.com", true, "http://example.com/", "a=1"},
      {"http://www.example.com/", "a=1; Domain=www.example.com", true, "http://x.www.example.com/",
       "a=1"},
      // A domain that is not above the host, or a bare label, is refused.
      {"http://www.example.com/", "a=1; Domain=other.com", false, "http://other.com/", ""},
      {"http://www.example.com/", "a=1; Domain=ample.com", false, "http://ample.com/", ""},
      {"http://www.example.com/", "a=1; Domain=com", false, "http://www.example.com/", ""},
      {"http://localhost/", "a=1; Domain=localhost", true, "http://localhost/", "a=1"},
      // IP hosts: only the address itself.
      {"http://127.0.0.1:8080/", "a=1", true, "http://127.0.0.1:9090/", "a=1"},
      {"http://127.0.0.1/", "a=1; Domain=0.0.1", false, "http://127.0.0.1/", ""},
      {"http://127.0.0.1/", "a=1; Domain=127.0.0.1", true, "http://127.0.0.1/", "a=1"},
      // Paths.
      {"http://h.com/brindle/login", "a=1", true, "http://h.com/brindle/albums", "a=1"},
      {"http://h.com/brindle/login", "a=1", true, "http://h.com/other", ""},
      {"http://h.com/brindle/login", "a=1; Path=/", true, "http://h.com/other", "a=1"},
      {"http://h.com/", "a=1; Path=/brindle", true, "http://h.com/brindle2", ""},
      {"http://h.com/", "a=1; Path=/brindle", true, "http://h.com/brindle/x?q=1", "a=1"},
      {"http://h.com/a/b", "a=1; Path=relative", true, "http://h.com/a/c", "a=1"},
      // Secure cookies go over https only.
      {"https://h.com/", "a=1; Secure", true, "http://h.com/", ""},
      {"https://h.com/", "a=1; Secure", true, "https://h.com/", "a=1"},
      // httponly cookies are sent by the HTTP stack.
      {"http://h.com/", "a=1; HttpOnly", true, "http://h.com/", "a=1"},
      // Expiry.
      {"http://h.com/", "a=1; Max-Age=0", true, "http://h.com/", ""},
      {"http://h.com/", "a=1; Max-Age=-5", true, "http://h.com/", ""},
      {"http://h.com/", "a=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT", true, "http://h.com/", ""},
      {"http://h.com/", "a=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT", true, "http://h.com/", "a=1"},
      {"http://h.com/", "a=1; Expires=not a date", true, "http://h.com/", "a=1"},
      // Max-Age wins over Expires.
      {"http://h.com/", "a=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=100", true,
       "http://h.com/", "a=1"},
      // Malformed lines and URLs.
      {"http://h.com/", "junk", false, "http://h.com/", ""},
      {"ftp://h.com/", "a=1", false, "ftp://h.com/", ""},
      {"not a url", "a=1", false, "http://h.com/", ""},
  };
  for (const Case& c : cases) {
    // A new monster per row keeps cookies from leaking between cases. The null store also
    // exercises purely in-memory use.
    scoped_refptr<CookieMonster> cm(new CookieMonster(nullptr));
    cm->SetClockForTesting([this] { return now_; });
    EXPECT_EQ(c.accepted, cm->SetCookie(GURL(c.set_url), c.line)) << c.set_url << " " << c.line;
    EXPECT_EQ(c.expected, cm->GetCookieHeader(GURL(c.get_url)))
        << c.set_url << " " << c.line << " -> " << c.get_url;
  }
}

TEST_F(CookieMonsterTest, OrderByPathLengthThenCreation) {
  ASSERT_TRUE(Set("http://h.com/", "b=1; Path=/"));
  ASSERT_TRUE(Set("http://h.com/", "a=2; Path=/"));
  ASSERT_TRUE(Set("http://h.com/", "c=3; Path=/x/y"));
  ASSERT_TRUE(Set("http://h.com/", "d=4; Path=/x"));
  // Longer paths come first: /x/y, then /x, then the two at "/". Those two tie on length, so b
  // precedes a because it was set earlier, which also rules out sorting by name.
  EXPECT_EQ("c=3; d=4; b=1; a=2", Get("http://h.com/x/y/z"));
}

TEST_F(CookieMonsterTest, ReplacementByNameDomainAndPath) {
  ASSERT_TRUE(Set("http://h.com/", "a=1; Path=/"));
  ASSERT_TRUE(Set("http://h.com/", "a=2; Path=/p"));
  ASSERT_TRUE(Set("http://h.com/", "a=3; Path=/"));  // replaces a=1 only
  // Both cookies match /p, and the longer path puts a=2 first even though a=3 is newer.
  EXPECT_EQ("a=2; a=3", Get("http://h.com/p"));
  // A domain cookie of the same name is another cookie.
  ASSERT_TRUE(Set("http://h.com/", "a=4; Path=/; Domain=h.com"));
  EXPECT_EQ(3u, cm_->GetAllCookies().size());
  // An expired one deletes its equivalent.
  ASSERT_TRUE(Set("http://h.com/", "a=x; Path=/p; Max-Age=0"));
  // Left over are a=3, which is host-only, and a=4, the domain cookie, both at "/".
  EXPECT_EQ(2u, cm_->GetAllCookies().size());
}

TEST_F(CookieMonsterTest, CreationTimesAreUniqueAndIncreasing) {
  // The clock stands still; creation times still differ.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(Set("http://h.com/", "c" + std::to_string(i) + "=v"));
  std::vector<CookieMonster::CanonicalCookie> all = cm_->GetAllCookies();
  ASSERT_EQ(50u, all.size());
  // Relies on GetAllCookies returning these cookies in creation order, so comparing neighbours
  // proves that the times are distinct and rising.
  for (size_t i = 1; i < all.size(); ++i)
    EXPECT_LT(all[i - 1].CreationDate(), all[i].CreationDate());
  // A replacement gets a new, later time too.
  base::Time last = all.back().CreationDate();
  ASSERT_TRUE(Set("http://h.com/", "c0=new"));
  for (const auto& cc : cm_->GetAllCookies())
    if (cc.Name() == "c0") {
      EXPECT_GT(cc.CreationDate(), last);
    }
}

TEST_F(CookieMonsterTest, OnlyPersistentCookiesReachTheStore) {
  ASSERT_TRUE(Set("http://h.com/", "session=1"));
  ASSERT_TRUE(Set("http://h.com/", "kept=1; Max-Age=3600"));
  ASSERT_TRUE(Set("http://h.com/", "kept=2; Max-Age=3600"));  // replace
  ASSERT_TRUE(Set("http://h.com/", "session=2"));
  ASSERT_TRUE(Set("http://h.com/", "kept=gone; Max-Age=0"));  // delete
  EXPECT_EQ(1, store_->loads);
  // Replacing a persistent cookie shows up as a remove followed by an add, and the expired line
  // adds a remove alone. Neither session line leaves a trace.
  std::vector<std::string> expected = {"add kept", "remove kept", "add kept", "remove kept"};
  EXPECT_EQ(expected, store_->ops);
}

TEST_F(CookieMonsterTest, ExpiryAndLastAccess) {
  ASSERT_TRUE(Set("http://h.com/", "short=1; Max-Age=100"));
  ASSERT_TRUE(Set("http://h.com/", "long=1; Max-Age=100000"));
  // Drops the two "add" entries from the setup so that the checks below see just what reading
  // causes.
  store_->ops.clear();
  EXPECT_EQ("short=1; long=1", Get("http://h.com/"));
  EXPECT_TRUE(store_->ops.empty());  // just set: no touch yet
  // One second before "short" expires, and long enough since the last access for a read to be
  // written back as a touch.
  Advance(99);
  EXPECT_EQ("short=1; long=1", Get("http://h.com/"));
  std::vector<std::string> touched = {"touch short", "touch long"};
  EXPECT_EQ(touched, store_->ops);
  store_->ops.clear();
  // The clock now stands exactly at 100 seconds, which already counts as expired. "long" isn't
  // touched again, because its last recorded access is one second old.
  Advance(1);
  EXPECT_EQ("long=1", Get("http://h.com/"));
  std::vector<std::string> removed = {"remove short"};
  EXPECT_EQ(removed, store_->ops);
}

TEST_F(CookieMonsterTest, LoadsStoreOnceAndDropsExpiredAndDuplicates) {
  base::Time t0 = now_ - base::TimeDelta::FromSeconds(1000);
  base::Time far = now_ + base::TimeDelta::FromDays(10);
  // Filled after the fixture has built the monster, which works because the store is read on first
  // use and not in the constructor. The two "sid" entries share name, domain and path; the one
  // created a second later wins.
  store_->stored = {
      CookieMonster::CanonicalCookie(GURL(), "sid", "old", ".example.com", "/", t0, far, t0, false,
                                     true, true),
      CookieMonster::CanonicalCookie(GURL(), "sid", "new", ".example.com", "/",
                                     t0 + base::TimeDelta::FromSeconds(1), far, t0, false, true,
                                     true),
      CookieMonster::CanonicalCookie(GURL(), "gone", "x", "h.com", "/", t0,
                                     now_ - base::TimeDelta::FromSeconds(1), t0, false, false,
                                     true),
  };
  EXPECT_EQ("sid=new", Get("https://www.example.com/"));
  EXPECT_EQ("", Get("http://h.com/"));
  EXPECT_EQ(1, store_->loads);
  // Both removals come before the touch made by the first Get, so "gone" is dropped although that
  // request was for another host.
  std::vector<std::string> expected = {"remove sid", "remove gone", "touch sid"};
  EXPECT_EQ(expected, store_->ops);
  // New cookies are created after every loaded one, even with a clock behind.
  now_ = t0 - base::TimeDelta::FromSeconds(5000);
  // The clock is now 6000 seconds before the base time, so a creation time taken straight from it
  // would fall before t0.
  ASSERT_TRUE(Set("http://h.com/", "n=1"));
  for (const auto& cc : cm_->GetAllCookies())
    if (cc.Name() == "n") {
      EXPECT_GT(cc.CreationDate(), t0);
    }
}

TEST_F(CookieMonsterTest, ResponsesWithManyLinesAndLimits) {
  std::vector<std::string> lines;
  // One cookie more than a single host may hold, which forces a purge.
  for (size_t i = 0; i < CookieMonster::kDomainMaxCookies + 1; ++i)
    lines.push_back("c" + std::to_string(i) + "=v");
  lines.push_back("bad line");
  // Counts accepted lines, including cookies purged afterwards; "bad line" isn't counted.
  EXPECT_EQ(static_cast<int>(CookieMonster::kDomainMaxCookies + 1),
            cm_->SetCookiesFromResponse(GURL("http://h.com/"), lines));
  // Going over the limit trims the host down to the purge size, not merely back to the maximum.
  EXPECT_EQ(CookieMonster::kDomainPurgeCookies, cm_->GetAllCookies().size());
  EXPECT_EQ(static_cast<int>(CookieMonster::kDomainPurgeCookies), cm_->DeleteAll());
  EXPECT_EQ("", Get("http://h.com/"));
}

// Several threads setting and reading at once; meaningful under TSan too.
TEST_F(CookieMonsterTest, ConcurrentUse) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop changes it while threads are starting. Each thread
    // uses its own host, so the final state doesn't depend on how they interleave.
    threads.emplace_back([this, t] {
      std::string url = "http://h" + std::to_string(t) + ".com/";
      for (int i = 0; i < 100; ++i) {
        cm_->SetCookie(GURL(url),
                       "c" + std::to_string(i % 10) + "=" + std::to_string(i) + "; Max-Age=600");
        cm_->GetCookieHeader(GURL(url));
      }
    });
  }
  // Join before checking, so that the reads below see finished work.
  for (std::thread& thread : threads) thread.join();
  // Four hosts with ten names each, since i % 10 reuses names and later values replace earlier
  // ones.
  EXPECT_EQ(40u, cm_->GetAllCookies().size());
  EXPECT_EQ(1, store_->loads);
  // The last write to c0 is i = 90 and to c9 is i = 99. Each replacement gets a new creation time,
  // so the order follows that final round.
  EXPECT_EQ("c0=90; c1=91; c2=92; c3=93; c4=94; c5=95; c6=96; c7=97; c8=98; c9=99",
            Get("http://h2.com/"));
}

}  // namespace
}  // namespace net
