#include "core/net/brindle_request_context.h"

#include "base/logging.h"
#include "core/net/cookie_monster.h"
#include "core/net/sqlite_persistent_cookie_store.h"

namespace Transfer {

const char BrindleRequestContext::kAcceptLanguage[] = "zh-CN,zh;q=0.8.0a";
const char BrindleRequestContext::kAcceptCharset[] = "GBK,utf-8;q=0.7,*;q=0.3";
const char BrindleRequestContext::kUserAgent[] = "Brindle 1.0";

// The cookie engine and its store behind the context. The store does its
// database work on the thread that builds the context (the network thread)
// and opens "Cookies" on the first use of a cookie.
struct BrindleRequestContext::Cookies {
  scoped_refptr<net::CookieMonster> monster;
};

BrindleRequestContext::BrindleRequestContext(const FilePath& data_folder, int cache_mode,
                                             const FilePath& ca_bundle_path)
    : cookie_path_(data_folder.Append("Cookies")), cache_mode_(cache_mode) {
  accept_language_ = kAcceptLanguage;
  accept_charset_ = kAcceptCharset;
  ca_bundle_path_ = ca_bundle_path.value();
  cookies_ = std::make_unique<Cookies>();
  cookies_->monster = new net::CookieMonster(new net::SQLitePersistentCookieStore(cookie_path_));
}

BrindleRequestContext::~BrindleRequestContext() = default;

const std::string& BrindleRequestContext::GetUserAgent(const GURL& url) const {
  static const std::string* const kAgent = new std::string(kUserAgent);
  return *kAgent;
}

std::string BrindleRequestContext::GetCookieHeader(const GURL& url) {
  return cookies_->monster->GetCookieHeader(url);
}

void BrindleRequestContext::SetCookieFromResponse(const GURL& url,
                                                  const std::string& set_cookie_value) {
  cookies_->monster->SetCookie(url, set_cookie_value);
}

}  // namespace Transfer
