/*
 * Pins down how a web host and an account domain come out of a program's config. A parser turns
 * one host string into a site URL or an empty one; the getters read their keys through a root's
 * commands and build page URLs on that site. Each block installs its own config for the length of
 * its scope, so its queries run while that object lives.
 */
#include "brindle/gui/frame/deployment_settings.h"

#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/scoped_program_config.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

TEST(ServiceSettings, WebHostValues) {
  const struct {
    const char* value;
    const char* site;  // empty: not usable
  } cases[] = {
      {"www.example.com", "https://www.example.com"},
      {"www.example.com:8080", "https://www.example.com:8080"},
      {"WWW.Example.com", "https://www.example.com"},
      {"http://web.example", "http://web.example"},
      {"HTTPS://web.example/", "https://web.example"},
      {"127.0.0.1:5000", "https://127.0.0.1:5000"},
      {"", ""},
      {"web.example/path", ""},
      {"web.example?x=1", ""},
      {"web.example#f", ""},
      {"user@web.example", ""},
      {"ftp://web.example", ""},
      {"javascript:alert(1)", ""},
      {"web example", ""},
  };
  for (const auto& c : cases) {
    // A bare host gets https, a written http stays, and scheme and host come out in lower case. An
    // empty QUrl prints as an empty string, which is how a refused value shows.
    EXPECT_EQ(ParseServiceWebSite(QString::fromUtf8(c.value)).toString(), QString(c.site))
        << c.value;
  }
}

// The settings read through the shell's commands of a root.
class ServiceSettingsTest : public gui_test::FakeDataLayerTest {};

TEST_F(ServiceSettingsTest, PagesOnTheWebHost) {
  {
    gui_test::ScopedProgramConfig config(root(), "{\"web_host\": \"www.example.com\"}");
    EXPECT_EQ(GetServiceWebPageUrl(config.commands(), "/user/feedback.htm", "src=pc").toString(),
              QString("https://www.example.com/user/feedback.htm?src=pc"));
    // A null query adds no question mark.
    EXPECT_EQ(GetServiceWebPageUrl(config.commands(), "/index.htm", QString()).toString(),
              QString("https://www.example.com/index.htm"));
    EXPECT_EQ(GetKorvexAccountDomain(config.commands()), L"korvex.cn");
  }
  {
    // A path spoils the whole value; it is not cut down to the host.
    gui_test::ScopedProgramConfig config(root(), "{\"web_host\": \"web.example/x\"}");
    EXPECT_TRUE(GetServiceWebPageUrl(config.commands(), "/user/login.htm", "src=pc").isEmpty());
  }
  {
    gui_test::ScopedProgramConfig config(root(), "{\"register_url\": \"https://r.example/\"}");
    EXPECT_TRUE(GetServiceWebPageUrl(config.commands(), "/user/login.htm", "src=pc").isEmpty());
  }
  {
    // Without any config text the site is empty, while the domain falls back to korvex.cn.
    gui_test::ScopedProgramConfig config(root(), nullptr);
    EXPECT_TRUE(GetServiceWebSite(config.commands()).isEmpty());
    EXPECT_EQ(GetKorvexAccountDomain(config.commands()), L"korvex.cn");
  }
}

TEST_F(ServiceSettingsTest, KorvexDomainIsReadAsWritten) {
  // The domain keeps its capitals, unlike the web host.
  gui_test::ScopedProgramConfig config(root(),
                                       "{\"korvex_domain\": \"Partner.Example\", \"web_host\": 5}");
  EXPECT_EQ(GetKorvexAccountDomain(config.commands()), L"Partner.Example");
  // Not a string: no host.
  EXPECT_TRUE(GetServiceWebSite(config.commands()).isEmpty());
}

}  // namespace
