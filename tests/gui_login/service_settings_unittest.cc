#include "brindle/gui/frame/deployment_settings.h"

#include "gtest/gtest.h"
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
    EXPECT_EQ(ParseServiceWebSite(QString::fromUtf8(c.value)).toString(), QString(c.site))
        << c.value;
  }
}

TEST(ServiceSettings, PagesOnTheWebHost) {
  {
    gui_test::ScopedProgramConfig config("{\"web_host\": \"www.example.com\"}");
    EXPECT_EQ(GetServiceWebPageUrl("/user/feedback.htm", "src=pc").toString(),
              QString("https://www.example.com/user/feedback.htm?src=pc"));
    EXPECT_EQ(GetServiceWebPageUrl("/index.htm", QString()).toString(),
              QString("https://www.example.com/index.htm"));
    EXPECT_EQ(GetKorvexAccountDomain(), L"korvex.cn");
  }
  {
    gui_test::ScopedProgramConfig config("{\"web_host\": \"web.example/x\"}");
    EXPECT_TRUE(GetServiceWebPageUrl("/user/login.htm", "src=pc").isEmpty());
  }
  {
    gui_test::ScopedProgramConfig config("{\"register_url\": \"https://r.example/\"}");
    EXPECT_TRUE(GetServiceWebPageUrl("/user/login.htm", "src=pc").isEmpty());
  }
  {
    gui_test::ScopedProgramConfig config(nullptr);
    EXPECT_TRUE(GetServiceWebSite().isEmpty());
    EXPECT_EQ(GetKorvexAccountDomain(), L"korvex.cn");
  }
}

TEST(ServiceSettings, KorvexDomainIsReadAsWritten) {
  gui_test::ScopedProgramConfig config("{\"korvex_domain\": \"Partner.Example\", \"web_host\": 5}");
  EXPECT_EQ(GetKorvexAccountDomain(), L"Partner.Example");
  // Not a string: no host.
  EXPECT_TRUE(GetServiceWebSite().isEmpty());
}

}  // namespace
