/*
 * Checks how GURL turns text into a canonical URL, splits it into parts and resolves relative
 * references against a base. Expected results are written as whole canonical specs, so one
 * comparison covers case, default ports, dot segments and escaping together. The checks on origins
 * build on that form, since two spellings of one address must compare as equal.
 */
#include "core/net/gurl.h"

#include <gtest/gtest.h>

namespace {

// For input that is not valid, spec is the text as it was given, such as a port of 99999, which is
// over 65535.
struct CanonCase {
  const char* input;
  bool valid;
  const char* spec;
};

TEST(GURLTest, Canonicalises) {
  const CanonCase cases[] = {
      {"http://Example.COM/a/b?x=1", true, "http://example.com/a/b?x=1"},
      {"HTTPS://host:443/p", true, "https://host/p"},
      {"http://host:80", true, "http://host/"},
      {"http://host:8080/", true, "http://host:8080/"},
      {"http://host/a/./b/../c", true, "http://host/a/c"},
      // User text in a query can't break the URL apart.
      {"http://h/users?keyword=a b\"<x>'", true, "http://h/users?keyword=a%20b%22%3Cx%3E%27"},
      {"http://h/s?k=\xE6\x97\x85", true, "http://h/s?k=%E6%97%85"},
      {"http://h/p a\x01{}", true, "http://h/p%20a%01%7B%7D"},
      // Existing escapes are kept, "#" starts the fragment.
      {"http://h/?path=a%2Fb#frag", true, "http://h/?path=a%2Fb#frag"},
      {"http://h/p\\q", true, "http://h/p/q"},
      {"", false, ""},
      {"no-scheme", false, "no-scheme"},
      {"http://", false, "http://"},
      {"http://host:99999/", false, "http://host:99999/"},
      {"http://ho st/", false, "http://ho st/"},
      {"ftp://files.example/x", true, "ftp://files.example/x"},
  };
  for (const CanonCase& c : cases) {
    GURL url(c.input);
    EXPECT_EQ(c.valid, url.is_valid()) << c.input;
    EXPECT_EQ(c.spec, url.spec()) << c.input;
  }
}

TEST(GURLTest, PartsAndOrigin) {
  GURL url("https://user:pw@Host.example:8443/dir/file?q=1#top");
  ASSERT_TRUE(url.is_valid());
  EXPECT_EQ("https", url.scheme());
  EXPECT_EQ("host.example", url.host());
  EXPECT_EQ(8443, url.EffectiveIntPort());
  EXPECT_EQ("/dir/file", url.path());
  EXPECT_EQ("q=1", url.query());
  EXPECT_EQ("top", url.ref());
  // The origin keeps scheme, host and port and ends in a bare slash; user, path, query and
  // fragment are gone.
  EXPECT_EQ("https://host.example:8443/", url.GetOrigin().spec());
  // Only the fragment is dropped here: the user, the password and the query are still in the
  // result.
  EXPECT_EQ("https://user:pw@host.example:8443/dir/file?q=1", url.SpecWithoutRef());
  // Logs never see the query or the user.
  EXPECT_EQ("https://host.example:8443/dir/file", url.SpecForLogging());
  EXPECT_TRUE(url.IsSameOriginWith(GURL("https://host.example:8443/other")));
  EXPECT_FALSE(url.IsSameOriginWith(GURL("http://host.example:8443/")));
  EXPECT_FALSE(url.IsSameOriginWith(GURL("https://other.example:8443/")));
  // A missing port counts as the scheme's default, 80 for http, and the path plays no part.
  EXPECT_TRUE(GURL("http://h/").IsSameOriginWith(GURL("http://h:80/x")));
}

TEST(GURLTest, Resolve) {
  // The base has a port, a file name, a query and a fragment, so each case shows which of them
  // survive. "d" replaces the file name c, "../e" climbs from /a/b/ to /a/, "?z=1" keeps the path,
  // and "#f" keeps the query as well.
  GURL base("http://h:81/a/b/c?q#r");
  struct {
    const char* relative;
    const char* expected;
  } cases[] = {
      {"https://other/x", "https://other/x"},
      {"//other/y", "http://other/y"},
      {"/root", "http://h:81/root"},
      {"?z=1", "http://h:81/a/b/c?z=1"},
      {"d", "http://h:81/a/b/d"},
      {"../e", "http://h:81/a/e"},
      {"#f", "http://h:81/a/b/c?q#f"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, base.Resolve(c.relative).spec()) << c.relative;
}

}  // namespace
