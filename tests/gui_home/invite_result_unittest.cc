/*
 * Pins down which address is opened when the answer to an invitation request arrives. The fixture
 * sends an answer through the fake data layer to the observer registered under an id, and a
 * recording opener collects what was opened. The answered address is opened only if the request
 * succeeded, the code is not one of the two error codes and the host is a known one; otherwise the
 * web host's login page is opened, or nothing when no web host is configured. The last test checks
 * the same choice on the bare function, without fixture or observer.
 */
#include "brindle/gui/dialogs/invite_result.h"

#include <memory>
#include <string>
#include <vector>

#include "brindle/shell/program_root.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/recording_url_opener.h"
#include "tests/gui_common/scoped_program_config.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

const Brindle::InviteID kHome = Brindle::INVITE_FROM_HOME_TASKS;
const char kLoginPage[] = "https://www.w4k.example/user/login.htm?src=pc";

class InviteResultTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    gui_test::FakeDataLayerTest::SetUp();
    // The port and path are there to show that only the host part counts: the table's second case
    // leaves out 8443 and is still accepted.
    fake()->server_path = "api.w4k.example:8443/brindle/";
  }

  // What an answer to an observer of `id` opened.
  std::vector<QString> Answer(bool success, int code, const std::string& text) {
    // Forgets earlier addresses, so the result holds only what this answer opened.
    opener_.Clear();
    // True means an observer of kHome took the answer, so a test must have one alive before it
    // calls this.
    EXPECT_TRUE(fake()->AnswerInvite(kHome, success, code, text));
    return opener_.texts();
  }

  gui_test::RecordingUrlOpener opener_;
};

// Hosts are compared whole and after parsing. A host that merely begins like the web host gets the
// login page, while capitals match because QUrl lowers the scheme and host. Text without a scheme
// parses as a path with an empty host, so it is refused even though it starts with the right name.
TEST_F(InviteResultTest, AnswerOpensTheAddressOnlyOnTheServiceHosts) {
  gui_test::ScopedProgramConfig config(root(), "{\"web_host\": \"www.w4k.example\"}");
  InviteResultObserver observer(page_context(), kHome);
  const struct {
    const char* name;
    bool success;
    int code;
    std::string text;
    const char* opened;
  } cases[] = {
      {"web host", true, 0, "https://www.w4k.example/invite?c=1&d=2",
       "https://www.w4k.example/invite?c=1&d=2"},
      {"service root's host, other port", true, 0, "http://api.w4k.example/i/abc",
       "http://api.w4k.example/i/abc"},
      {"host in capitals", true, 0, "HTTP://WWW.W4K.EXAMPLE/x", "http://www.w4k.example/x"},
      {"a code other than -1 and -2", true, 5, "https://www.w4k.example/x",
       "https://www.w4k.example/x"},
      {"ERROR", true, Brindle::InviteManager::kCodeError, "ERROR", kLoginPage},
      {"NOT_LOGIN", true, Brindle::InviteManager::kCodeNotLogin, "NOT_LOGIN", kLoginPage},
      {"request failed", false, -1, "", kLoginPage},
      {"failed with an address", false, 0, "https://www.w4k.example/x", kLoginPage},
      {"file", true, 0, "file:///etc/passwd", kLoginPage},
      {"javascript", true, 0, "javascript:alert(1)", kLoginPage},
      {"another host", true, 0, "https://evil.example/invite", kLoginPage},
      {"a host that only starts alike", true, 0, "https://www.w4k.example.evil.example/",
       kLoginPage},
      {"no scheme", true, 0, "www.w4k.example/invite", kLoginPage},
      {"relative", true, 0, "/invite", kLoginPage},
      {"empty", true, 0, "", kLoginPage},
  };
  // Exactly one opened address is expected per case, so opening both the answer and the login page
  // would fail too.
  for (const auto& c : cases)
    EXPECT_EQ(Answer(c.success, c.code, c.text), std::vector<QString>({QString(c.opened)}))
        << c.name;
}

TEST_F(InviteResultTest, WithoutWebHostOnlyTheServiceRootIsOpened) {
  // Without a web host there is no login page to fall back on, so a refused answer opens nothing.
  // The web address accepted in the test above is refused here.
  gui_test::ScopedProgramConfig config(root(), nullptr);
  InviteResultObserver observer(page_context(), kHome);
  EXPECT_EQ(Answer(true, 0, "https://api.w4k.example/i"),
            std::vector<QString>({QStringLiteral("https://api.w4k.example/i")}));
  EXPECT_TRUE(Answer(true, 0, "https://www.w4k.example/i").empty());
  EXPECT_TRUE(Answer(false, -1, "").empty());
  EXPECT_TRUE(Answer(true, Brindle::InviteManager::kCodeNotLogin, "NOT_LOGIN").empty());
}

TEST_F(InviteResultTest, ObserverRegistersAsksAndLeaves) {
  gui_test::ScopedProgramConfig config(root(), "{\"web_host\": \"www.w4k.example\"}");
  // Held by pointer so that the test can end its life midway: construction registers the observer
  // and destruction removes it.
  auto observer =
      std::make_unique<InviteResultObserver>(page_context(), Brindle::INVITE_FROM_SHARE_DIALOG);
  EXPECT_EQ(observer->GetInviteID(), Brindle::INVITE_FROM_SHARE_DIALOG);
  EXPECT_EQ(fake()->invite_observers(), std::vector<Brindle::InviteObserver*>({observer.get()}));
  observer->RequestInvitation();
  ASSERT_EQ(fake()->invite_friend.size(), 1u);
  EXPECT_EQ(fake()->invite_friend.arg<0>(0), Brindle::INVITE_FROM_SHARE_DIALOG);

  observer.reset();
  EXPECT_TRUE(fake()->invite_observers().empty());
  // An answer after the owner went is dropped.
  EXPECT_FALSE(fake()->AnswerInvite(Brindle::INVITE_FROM_SHARE_DIALOG, true, 0,
                                    "https://www.w4k.example/x"));
  EXPECT_TRUE(opener_.urls().empty());
}

TEST_F(InviteResultTest, TwoPlacesOfOneViewEachGetTheirAnswer) {
  gui_test::ScopedProgramConfig config(root(), "{\"web_host\": \"www.w4k.example\"}");
  InviteResultObserver tasks(page_context(), Brindle::INVITE_FROM_HOME_TASKS);
  InviteResultObserver space(page_context(), Brindle::INVITE_FROM_HOME_SPACE);
  // Both observers are alive, and the answer is routed by id. A second entry in the opener would
  // mean that the other one reacted as well.
  ASSERT_TRUE(fake()->AnswerInvite(Brindle::INVITE_FROM_HOME_SPACE, true, 0,
                                   "https://www.w4k.example/space"));
  EXPECT_EQ(opener_.texts(),
            std::vector<QString>({QStringLiteral("https://www.w4k.example/space")}));
}

TEST(GetInviteResultUrl, PureRules) {
  const QUrl login(QStringLiteral("https://w.example/user/login.htm?src=pc"));
  // The second entry is empty on purpose: an address without a host would equal it in a plain
  // comparison.
  const QStringList hosts = {QStringLiteral("w.example"), QString()};
  EXPECT_EQ(GetInviteResultUrl(true, 0, "https://w.example/i", hosts, login),
            QUrl(QStringLiteral("https://w.example/i")));
  EXPECT_EQ(GetInviteResultUrl(true, 0, "https://x.example/i", hosts, login), login);
  // An empty host in the list matches nothing.
  EXPECT_EQ(GetInviteResultUrl(true, 0, "https:///i", hosts, login), login);
  // The host is on the list, but the request failed and there is no login page, so the result is
  // an empty URL.
  EXPECT_TRUE(GetInviteResultUrl(false, 0, "https://w.example/i", hosts, QUrl()).isEmpty());
}

}  // namespace
