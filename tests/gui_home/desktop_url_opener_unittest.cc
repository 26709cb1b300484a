/*
 * Checks which addresses OpenDesktopUrl hands on, that Link::OpenUrl goes the same way, and that
 * the opener's own answer comes back, with the opener replaced by a recording one or a stub.
 */
#include "brindle/gui/desktop_url_opener.h"

#include "brindle/gui/controls/link.h"
#include "gtest/gtest.h"
#include "tests/gui_common/recording_url_opener.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

TEST(DesktopUrlOpener, OpensOnlyAbsoluteWebAddresses) {
  gui_test::RecordingUrlOpener opener;
  const struct {
    const char* address;
    bool opens;
  } cases[] = {
      {"https://www.example.com/a?b=1", true},
      {"http://www.example.com", true},
      {"HTTPS://WWW.example.com/x", true},
      {"http://127.0.0.1:8080/x", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.com", false},
      {"ftp://www.example.com/f", false},
      {"//www.example.com/x", false},
      {"/user/login.htm", false},
      {"http://", false},
      {"https:///path", false},
      {"www.example.com", false},
      {"", false},
      {"ERROR", false},
  };
  for (const auto& c : cases) {
    opener.Clear();
    EXPECT_EQ(OpenDesktopUrl(QString::fromUtf8(c.address)), c.opens) << c.address;
    // Looked at besides the return value, since a refused address must not have reached the opener
    // before false came back.
    EXPECT_EQ(opener.urls().size(), c.opens ? 1u : 0u) << c.address;
  }
  EXPECT_FALSE(OpenDesktopUrl(QUrl()));
}

TEST(DesktopUrlOpener, LinksOpenThroughIt) {
  gui_test::RecordingUrlOpener opener;
  EXPECT_TRUE(Link::OpenUrl(QStringLiteral("https://www.example.com/feedback")));
  EXPECT_FALSE(Link::OpenUrl(QStringLiteral("file:///tmp/x")));
  EXPECT_EQ(opener.texts(),
            std::vector<QString>({QStringLiteral("https://www.example.com/feedback")}));
}

TEST(DesktopUrlOpener, AnswersWhatTheOpenerAnswers) {
  // The address is one the first test accepts, so the false can come from this stub alone.
  SetDesktopUrlOpenerForTesting([](const QUrl&) { return false; });
  EXPECT_FALSE(OpenDesktopUrl(QStringLiteral("https://www.example.com")));
  // The opener is set for the whole process; left in place, the stub would answer for later tests
  // too.
  SetDesktopUrlOpenerForTesting(nullptr);
}

}  // namespace
