#ifndef CORE_NET_COOKIE_MONSTER_H_
#define CORE_NET_COOKIE_MONSTER_H_

// The in-memory cookie engine of the HTTP stack (RFC 6265), optionally backed
// by a persistent store that keeps the long-lived cookies across runs.
//
//   scoped_refptr<net::CookieMonster> cookies(new net::CookieMonster(store));
//   cookies->SetCookiesFromResponse(url, set_cookie_lines);   // a response
//   std::string header = cookies->GetCookieHeader(url);        // a request
//
// Every public operation may be called on any thread. The store is loaded on
// first use and told of every change to a persistent cookie; destroying the
// engine releases the store, whose destruction writes what is pending.
// Loading blocks the first caller until the store's database thread has read
// the file, so that thread must not itself be waiting on the engine then: use
// the engine first on the database thread (as the network thread does), or
// call InitStore() there.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/lock.h"
#include "base/ref_counted.h"
#include "base/time.h"
#include "core/net/gurl.h"

namespace net {

class CookieMonster : public base::RefCountedThreadSafe<CookieMonster> {
 public:
  // One cookie as the engine keeps it.
  class CanonicalCookie {
   public:
    CanonicalCookie();
    CanonicalCookie(const GURL& source, const std::string& name, const std::string& value,
                    const std::string& domain, const std::string& path, const base::Time& creation,
                    const base::Time& expiration, const base::Time& last_access, bool secure,
                    bool httponly, bool has_expires);

    const GURL& Source() const { return source_; }
    const std::string& Name() const { return name_; }
    const std::string& Value() const { return value_; }
    // The key of the cookie's domain: the host for a host-only cookie, a dot
    // and the domain for a domain cookie.
    const std::string& Domain() const { return domain_; }
    const std::string& Path() const { return path_; }
    const base::Time& CreationDate() const { return creation_date_; }
    const base::Time& LastAccessDate() const { return last_access_date_; }
    const base::Time& ExpiryDate() const { return expiry_date_; }
    bool DoesExpire() const { return has_expires_; }
    // Kept across runs: it has an expiry time.
    bool IsPersistent() const { return has_expires_; }
    bool IsSecure() const { return secure_; }
    bool IsHttpOnly() const { return httponly_; }
    bool IsDomainCookie() const { return !domain_.empty() && domain_[0] == '.'; }
    bool IsHostCookie() const { return !IsDomainCookie(); }
    bool IsExpired(const base::Time& now) const { return has_expires_ && now >= expiry_date_; }

    void SetLastAccessDate(const base::Time& date) { last_access_date_ = date; }
    void SetCreationDate(const base::Time& date) { creation_date_ = date; }

    // Same name, domain key and path: the new one replaces the old.
    bool IsEquivalent(const CanonicalCookie& other) const {
      return name_ == other.name_ && domain_ == other.domain_ && path_ == other.path_;
    }

   private:
    GURL source_;
    std::string name_;
    std::string value_;
    std::string domain_;
    std::string path_;
    base::Time creation_date_;
    base::Time expiry_date_;
    base::Time last_access_date_;
    bool secure_;
    bool httponly_;
    bool has_expires_;
  };

  // Where persistent cookies live between runs. The engine calls Load once,
  // on its first use, then reports every change to a persistent cookie.
  class PersistentCookieStore : public base::RefCountedThreadSafe<PersistentCookieStore> {
   public:
    // Hands every stored cookie over to the engine, which owns them.
    virtual bool Load(std::vector<std::unique_ptr<CanonicalCookie>>* cookies) = 0;
    virtual void AddCookie(const CanonicalCookie& cc) = 0;
    // The last-access time changed.
    virtual void TouchCookie(const CanonicalCookie& cc) = 0;
    virtual void RemoveCookie(const CanonicalCookie& cc) = 0;

   protected:
    friend class base::RefCountedThreadSafe<PersistentCookieStore>;
    PersistentCookieStore() {}
    virtual ~PersistentCookieStore() {}

   private:
    DISALLOW_COPY_AND_ASSIGN(PersistentCookieStore);
  };

  // Limits that keep a misbehaving server from growing the jar without end:
  // beyond the first number, the least recently used cookies go until the
  // second is reached.
  static constexpr size_t kDomainMaxCookies = 180;
  static constexpr size_t kDomainPurgeCookies = 150;
  // Name and value bytes of one domain's cookies: past this the least
  // recently used go, so that no host can make every request carry a huge
  // Cookie header.
  static constexpr size_t kDomainMaxBytes = 32768;
  static constexpr size_t kMaxCookies = 3300;
  static constexpr size_t kPurgeCookies = 3000;
  // The last-access time is written back at most this often per cookie.
  static constexpr int64 kLastAccessThresholdSeconds = 60;

  // |store| may be null: the cookies then live in memory only.
  explicit CookieMonster(PersistentCookieStore* store);

  // Stores the cookies of a response's Set-Cookie lines received from |url|.
  // Returns how many lines were accepted.
  int SetCookiesFromResponse(const GURL& url, const std::vector<std::string>& set_cookie_lines);
  // One Set-Cookie line; false when it was refused.
  bool SetCookie(const GURL& url, const std::string& set_cookie_line);

  // The value of the "Cookie" request header for |url| ("a=1; b=2"), empty
  // when no cookie applies. httponly cookies are included: this is the HTTP
  // stack, not a script.
  std::string GetCookieHeader(const GURL& url);

  // Every cookie, by domain key, then path length (longest first), then
  // creation time.
  std::vector<CanonicalCookie> GetAllCookies();

  // Deletes every cookie (persistent ones from the store too); returns how
  // many.
  int DeleteAll();

  // Loads the store now rather than on first use.
  void InitStore();

  // The clock for expiry and last-access times; tests replace it.
  void SetClockForTesting(std::function<base::Time()> clock);

 private:
  friend class base::RefCountedThreadSafe<CookieMonster>;
  typedef std::multimap<std::string, std::unique_ptr<CanonicalCookie>> CookieMap;

  ~CookieMonster();

  // Under lock_.
  void InitIfNecessary();
  base::Time Now() const;
  // A creation time later than every one handed out or loaded before.
  base::Time UniqueCreationTime(const base::Time& now);
  bool SetCookieLocked(const GURL& url, const std::string& line, const base::Time& now);
  void InsertCookie(std::unique_ptr<CanonicalCookie> cc, bool sync_to_store);
  void DeleteCookie(CookieMap::iterator it, bool sync_to_store);
  // Deletes cookies equivalent to |cc|; true when one was deleted.
  bool DeleteEquivalent(const CanonicalCookie& cc);
  void GarbageCollect(const std::string& key, const base::Time& now);
  void GarbageCollectExpired(const base::Time& now);

  base::Lock lock_;
  CookieMap cookies_;
  scoped_refptr<PersistentCookieStore> store_;
  bool initialized_;
  base::Time last_creation_time_;
  std::function<base::Time()> clock_;

  DISALLOW_COPY_AND_ASSIGN(CookieMonster);
};

}  // namespace net

#endif  // CORE_NET_COOKIE_MONSTER_H_
