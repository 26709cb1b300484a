/*
 * Keeps cookies in memory under a domain key: the bare host for a host-only cookie, a leading dot
 * for one shared with the hosts below. Set-Cookie lines are parsed, checked against the sending
 * host and put in place of their equivalents; a request gets a header of the cookies that match
 * it. The first call that needs cookies loads the store, and later changes to persistent cookies
 * are passed on to it. The helpers that change the map take no lock themselves and count on their
 * caller holding lock_.
 */
#include "core/net/cookie_monster.h"

#include <algorithm>
#include <limits>

#include "base/logging.h"
#include "core/net/cookie_parser.h"

namespace net {

namespace {

// Max-Age beyond this many seconds is taken as this many (no overflow).
const int64 kMaxAgeCapSeconds = 100LL * 365 * 24 * 3600;

// Parses Max-Age: an optional '-' and digits. False when it is not a number.
bool ParseMaxAge(const std::string& text, int64* seconds) {
  if (text.empty()) return false;
  size_t pos = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    pos = 1;
  }
  // A lone "-" has no digits and is refused.
  if (pos >= text.size()) return false;
  int64 value = 0;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c < '0' || c > '9') return false;
    // Once the value reaches the cap, further digits are checked but not added. It therefore stays
    // below 31,536,000,000, far from overflow, and the cut below brings it down to 3,153,600,000.
    if (value < kMaxAgeCapSeconds) value = value * 10 + (c - '0');
  }
  if (value > kMaxAgeCapSeconds) value = kMaxAgeCapSeconds;
  *seconds = negative ? -value : value;
  return true;
}

std::string ToLowerASCII(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

CookieMonster::CanonicalCookie::CanonicalCookie()
    : secure_(false), httponly_(false), has_expires_(false) {}

CookieMonster::CanonicalCookie::CanonicalCookie(const GURL& source, const std::string& name,
                                                const std::string& value, const std::string& domain,
                                                const std::string& path, const base::Time& creation,
                                                const base::Time& expiration,
                                                const base::Time& last_access, bool secure,
                                                bool httponly, bool has_expires)
    : source_(source),
      name_(name),
      value_(value),
      domain_(domain),
      path_(path),
      creation_date_(creation),
      expiry_date_(expiration),
      last_access_date_(last_access),
      secure_(secure),
      httponly_(httponly),
      has_expires_(has_expires) {}

CookieMonster::CookieMonster(PersistentCookieStore* store) : store_(store), initialized_(false) {}

CookieMonster::~CookieMonster() {
  base::AutoLock lock(lock_);
  cookies_.clear();
  // Releasing the store makes it write what is still pending.
  store_ = nullptr;
}

void CookieMonster::SetClockForTesting(std::function<base::Time()> clock) {
  base::AutoLock lock(lock_);
  clock_ = std::move(clock);
}

base::Time CookieMonster::Now() const { return clock_ ? clock_() : base::Time::Now(); }

// Gives strictly increasing times even when the clock stands still or goes back: with the last one
// at 100 microseconds and |now| at 100, the answer is 101. Cookies of one response share one
// |now|, so without this step their order of creation would be lost.
base::Time CookieMonster::UniqueCreationTime(const base::Time& now) {
  base::Time t = now;
  if (t <= last_creation_time_) t = last_creation_time_ + base::TimeDelta::FromMicroseconds(1);
  last_creation_time_ = t;
  return t;
}

void CookieMonster::InitStore() {
  base::AutoLock lock(lock_);
  InitIfNecessary();
}

void CookieMonster::InitIfNecessary() {
  if (initialized_) return;
  // Set before the load, so a load that fails is not tried again; whatever it did deliver is still
  // taken in below.
  initialized_ = true;
  if (!store_) return;
  std::vector<std::unique_ptr<CanonicalCookie>> loaded;
  if (!store_->Load(&loaded))
    LOG(WARNING) << "Stored cookies could not be loaded; keeping cookies in memory.";
  base::Time now = Now();
  for (std::unique_ptr<CanonicalCookie>& cc : loaded) {
    if (!cc) continue;
    // Done before the expiry check, so that new cookies get creation times later than those of
    // dropped cookies too.
    if (cc->CreationDate() > last_creation_time_) last_creation_time_ = cc->CreationDate();
    if (cc->IsExpired(now)) {
      store_->RemoveCookie(*cc);
      continue;
    }
    // Of two equivalent stored cookies the newer one wins.
    bool keep = true;
    auto range = cookies_.equal_range(cc->Domain());
    for (auto it = range.first; it != range.second; ++it) {
      if (!it->second->IsEquivalent(*cc)) continue;
      // On equal creation times the cookie already in the map stays.
      if (it->second->CreationDate() >= cc->CreationDate()) {
        store_->RemoveCookie(*cc);
        keep = false;
      } else {
        DeleteCookie(it, true);
      }
      // At most one equivalent is in the map, so the search can end here. It also has to, since
      // |it| may just have been erased.
      break;
    }
    // These cookies came from the store, so it is not told to add them again.
    if (keep) InsertCookie(std::move(cc), false);
  }
}

// Counts the lines accepted, which includes those that only delete a cookie.
int CookieMonster::SetCookiesFromResponse(const GURL& url,
                                          const std::vector<std::string>& set_cookie_lines) {
  base::AutoLock lock(lock_);
  InitIfNecessary();
  base::Time now = Now();
  int accepted = 0;
  for (const std::string& line : set_cookie_lines)
    if (SetCookieLocked(url, line, now)) ++accepted;
  return accepted;
}

bool CookieMonster::SetCookie(const GURL& url, const std::string& set_cookie_line) {
  base::AutoLock lock(lock_);
  InitIfNecessary();
  return SetCookieLocked(url, set_cookie_line, Now());
}

// Works out the cookie's domain key, path and expiry, removes its equivalent and inserts it. False
// means the line was refused and the cookies are unchanged; a cookie that arrives expired still
// answers true.
bool CookieMonster::SetCookieLocked(const GURL& url, const std::string& line,
                                    const base::Time& now) {
  CookieURL request = ParseCookieURL(url);
  if (!request.valid) return false;
  ParsedCookie parsed(line);
  if (!parsed.IsValid()) {
    VLOG(1) << "Refused a malformed cookie from " << request.host;
    return false;
  }

  // Domain: host-only unless a Domain attribute names the host or a domain
  // above it.
  std::string domain_key = request.host;
  if (parsed.HasDomain()) {
    std::string domain = ToLowerASCII(parsed.Domain());
    if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
    if (!domain.empty()) {
      // An IP address has no domains above it: the attribute must equal the host, and the cookie
      // stays host-only.
      if (request.host_is_ip) {
        if (domain != request.host) return false;
      } else if (domain.find('.') == std::string::npos) {
        // A single label ("com", "localhost") is only good for the host
        // itself, as a host-only cookie.
        if (domain != request.host) return false;
      } else {
        if (!CookieDomainMatch(request.host, false, domain)) return false;
        domain_key = "." + domain;
      }
    }
  }

  std::string path = parsed.HasPath() ? parsed.Path() : std::string();
  if (path.empty() || path[0] != '/') path = CookieDefaultPath(request.path);

  bool has_expires = false;
  bool expired = false;
  base::Time expiry;
  int64 max_age = 0;
  // Max-Age wins over Expires, but one that is not a number falls through to Expires. With neither
  // readable, has_expires stays false.
  if (parsed.HasMaxAge() && ParseMaxAge(parsed.MaxAge(), &max_age)) {
    has_expires = true;
    if (max_age <= 0) {
      expired = true;
      expiry = now;
    } else {
      expiry = now + base::TimeDelta::FromSeconds(max_age);
    }
  } else if (parsed.HasExpires() && ParseCookieTime(parsed.Expires(), &expiry)) {
    has_expires = true;
    expired = expiry <= now;
  }

  std::unique_ptr<CanonicalCookie> cc(new CanonicalCookie(
      url, parsed.Name(), parsed.Value(), domain_key, path, UniqueCreationTime(now), expiry, now,
      parsed.IsSecure(), parsed.IsHttpOnly(), has_expires));
  // Comes before the expiry test because for an expired cookie this removal is the whole effect.
  // For a live one it keeps the map to one cookie of its kind.
  DeleteEquivalent(*cc);
  // An expiry in the past is how a server deletes a cookie.
  if (expired) return true;
  InsertCookie(std::move(cc), true);
  GarbageCollect(domain_key, now);
  return true;
}

void CookieMonster::InsertCookie(std::unique_ptr<CanonicalCookie> cc, bool sync_to_store) {
  // The store is told first, as the emplace below moves |cc| away.
  if (sync_to_store && store_ && cc->IsPersistent()) store_->AddCookie(*cc);
  std::string key = cc->Domain();
  cookies_.emplace(key, std::move(cc));
}

void CookieMonster::DeleteCookie(CookieMap::iterator it, bool sync_to_store) {
  // The store is told first, as the erase destroys the cookie.
  if (sync_to_store && store_ && it->second->IsPersistent()) store_->RemoveCookie(*it->second);
  cookies_.erase(it);
}

bool CookieMonster::DeleteEquivalent(const CanonicalCookie& cc) {
  bool found = false;
  auto range = cookies_.equal_range(cc.Domain());
  for (auto it = range.first; it != range.second;) {
    // The loop steps on before the delete, which makes only the erased iterator invalid.
    auto current = it++;
    if (current->second->IsEquivalent(cc)) {
      DeleteCookie(current, true);
      found = true;
    }
  }
  return found;
}

// Two rounds: first the limits of the domain |key|, then the limit on all cookies together. An
// overfull domain thus gives up its own cookies before those of others are considered.
void CookieMonster::GarbageCollect(const std::string& key, const base::Time& now) {
  std::vector<CookieMap::iterator> its;
  size_t bytes = 0;
  auto range = cookies_.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    its.push_back(it);
    bytes += it->second->Name().size() + it->second->Value().size();
  }
  if (its.size() > kDomainMaxCookies || bytes > kDomainMaxBytes) {
    // Least recently used first; of those used together, the oldest.
    std::sort(its.begin(), its.end(),
              [](const CookieMap::iterator& a, const CookieMap::iterator& b) {
                if (a->second->LastAccessDate() != b->second->LastAccessDate())
                  return a->second->LastAccessDate() < b->second->LastAccessDate();
                return a->second->CreationDate() < b->second->CreationDate();
              });
    // Past the count limit, the domain shrinks to kDomainPurgeCookies; with only the bytes over,
    // |keep| is the full size and bytes alone drive the loop. With 10 cookies and a |keep| of 7,
    // the loop drops 3, and goes on only while the bytes are still over the limit.
    size_t keep = its.size() > kDomainMaxCookies ? kDomainPurgeCookies : its.size();
    size_t i = 0;
    for (; i < its.size() && (its.size() - i > keep || bytes > kDomainMaxBytes); ++i) {
      bytes -= its[i]->second->Name().size() + its[i]->second->Value().size();
      DeleteCookie(its[i], true);
    }
    LOG(WARNING) << "Cookies of " << key << " past the domain's limits: " << i << " dropped.";
  }
  if (cookies_.size() > kMaxCookies) {
    // Expired cookies go first, since that may be enough to spare the live ones.
    GarbageCollectExpired(now);
    if (cookies_.size() <= kMaxCookies) return;
    std::vector<CookieMap::iterator> its;
    for (auto it = cookies_.begin(); it != cookies_.end(); ++it) its.push_back(it);
    std::sort(its.begin(), its.end(),
              [](const CookieMap::iterator& a, const CookieMap::iterator& b) {
                return a->second->LastAccessDate() < b->second->LastAccessDate();
              });
    // Leaves kPurgeCookies in the map. The subtraction counts on that number being no larger than
    // the size, which is above kMaxCookies here.
    size_t to_delete = its.size() - kPurgeCookies;
    for (size_t i = 0; i < to_delete; ++i) DeleteCookie(its[i], true);
  }
}

void CookieMonster::GarbageCollectExpired(const base::Time& now) {
  for (auto it = cookies_.begin(); it != cookies_.end();) {
    auto current = it++;
    if (current->second->IsExpired(now)) DeleteCookie(current, true);
  }
}

// Besides building the header, this drops the expired cookies it meets and renews last access
// times. The answer is empty for an invalid URL or when nothing matches.
std::string CookieMonster::GetCookieHeader(const GURL& url) {
  base::AutoLock lock(lock_);
  InitIfNecessary();
  CookieURL request = ParseCookieURL(url);
  if (!request.valid) return std::string();
  base::Time now = Now();

  // The keys that can apply: the host itself, and a dot with the host and
  // each domain above it.
  std::vector<std::string> keys;
  keys.push_back(request.host);
  if (!request.host_is_ip) {
    std::string domain = request.host;
    while (true) {
      // The host a.b.c gives the keys "a.b.c", ".a.b.c", ".b.c" and ".c".
      keys.push_back("." + domain);
      size_t dot = domain.find('.');
      if (dot == std::string::npos) break;
      domain.erase(0, dot + 1);
      // A host that ends in a dot leaves nothing after the last cut; no key is made of that.
      if (domain.empty()) break;
    }
  }

  // The plain pointers hold until the end: lock_ is held throughout, and the loop deletes only
  // expired cookies, which are not put in this list.
  std::vector<CanonicalCookie*> matching;
  for (const std::string& key : keys) {
    auto range = cookies_.equal_range(key);
    for (auto it = range.first; it != range.second;) {
      auto current = it++;
      CanonicalCookie* cc = current->second.get();
      if (cc->IsExpired(now)) {
        DeleteCookie(current, true);
        continue;
      }
      if (cc->IsSecure() && !request.is_secure()) continue;
      if (!CookiePathMatch(cc->Path(), request.path)) continue;
      matching.push_back(cc);
    }
  }
  std::sort(matching.begin(), matching.end(),
            [](const CanonicalCookie* a, const CanonicalCookie* b) {
              // Longer paths come first, so the more specific of two cookies with one name leads;
              // for equal lengths the older does.
              if (a->Path().size() != b->Path().size()) return a->Path().size() > b->Path().size();
              return a->CreationDate() < b->CreationDate();
            });

  std::string header;
  for (CanonicalCookie* cc : matching) {
    if (!header.empty()) header += "; ";
    header += cc->Name();
    header += "=";
    header += cc->Value();
    // Renewing only past the threshold spares the store a write for every request. The last access
    // time can therefore lag by up to that many seconds, and GarbageCollect orders cookies no more
    // finely than this.
    if (now - cc->LastAccessDate() >= base::TimeDelta::FromSeconds(kLastAccessThresholdSeconds)) {
      cc->SetLastAccessDate(now);
      if (store_ && cc->IsPersistent()) store_->TouchCookie(*cc);
    }
  }
  return header;
}

std::vector<CookieMonster::CanonicalCookie> CookieMonster::GetAllCookies() {
  base::AutoLock lock(lock_);
  InitIfNecessary();
  // Removes expired cookies from the map and the store, so that none is listed.
  GarbageCollectExpired(Now());
  std::vector<CanonicalCookie> all;
  // Copies are handed out, so the list stays usable after the lock is released.
  for (const auto& entry : cookies_) all.push_back(*entry.second);
  std::stable_sort(all.begin(), all.end(), [](const CanonicalCookie& a, const CanonicalCookie& b) {
    if (a.Domain() != b.Domain()) return a.Domain() < b.Domain();
    if (a.Path().size() != b.Path().size()) return a.Path().size() > b.Path().size();
    return a.CreationDate() < b.CreationDate();
  });
  return all;
}

int CookieMonster::DeleteAll() {
  base::AutoLock lock(lock_);
  // Loading first matters here: with an unloaded map there would be nothing to delete, and the
  // stored cookies would survive.
  InitIfNecessary();
  int count = 0;
  for (auto it = cookies_.begin(); it != cookies_.end();) {
    auto current = it++;
    DeleteCookie(current, true);
    ++count;
  }
  return count;
}

}  // namespace net
