#ifndef CORE_ACCOUNT_NOTIFICATION_H_
#define CORE_ACCOUNT_NOTIFICATION_H_

// Notification records of the service ("userrss/test" push messages and the
// "homelog/getByTime" activity log), parsed from the service's JSON text.
//
// The texts (message, owner ids, login ids) are outside input: they are kept
// as data. Whoever shows them shows them as plain text.

#include <list>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/runtime/unique_id.h"

enum PushNotificationEvent {
  PUSH_EVENT_UNKNOWN = 0,
  PUSH_EVENT_LOGIN = 1,             // "login"
  PUSH_EVENT_SHARE = 2,             // "share"
  PUSH_EVENT_REVOKE = 3,            // "revoke"
  PUSH_EVENT_NOVICE = 4,            // "novice"
  PUSH_EVENT_ADDED_AS_CONTACT = 5,  // "addedAsContact"
};

// One record. Consumers tell the derived kinds apart by |event|:
// SharedAlbumNotification for share and revoke, ContactNotification for
// addedAsContact.
class PushNotification : public base::RefCountedThreadSafe<PushNotification> {
 public:
  PushNotification();

  std::string id;
  int32 type;  // 0, 1 or 2 (every other value of the reply is 2)
  PushNotificationEvent event;
  int64 create_time;
  std::wstring message;

 protected:
  friend class base::RefCountedThreadSafe<PushNotification>;
  virtual ~PushNotification();

 private:
  DISALLOW_COPY_AND_ASSIGN(PushNotification);
};

// An album shared with the user, or a share revoked.
class SharedAlbumNotification : public PushNotification {
 public:
  SharedAlbumNotification();

  UniqueID album_id;
  std::wstring owner_id;
  std::wstring owner_type;
  int64 user_id;

 protected:
  ~SharedAlbumNotification() override;
};

// The user was added as somebody's contact.
class ContactNotification : public PushNotification {
 public:
  ContactNotification();

  int64 owner_id;
  std::wstring owner_account_type;
  std::wstring owner_login_id;

 protected:
  ~ContactNotification() override;
};

// Records in reply order. The holder may erase and clear in place.
class PushNotificationList : public base::RefCountedThreadSafe<PushNotificationList> {
 public:
  typedef std::list<scoped_refptr<PushNotification> > List;

  PushNotificationList();

  // Appends |notification| (taking a reference); null is ignored.
  void Add(const scoped_refptr<PushNotification>& notification);

  List& list() { return m_list; }
  const List& list() const { return m_list; }
  size_t size() const { return m_list.size(); }
  bool empty() const { return m_list.empty(); }

 private:
  friend class base::RefCountedThreadSafe<PushNotificationList>;
  ~PushNotificationList();

  List m_list;

  DISALLOW_COPY_AND_ASSIGN(PushNotificationList);
};

// The event of an exact, case-sensitive "event" text; 0 for any other text.
PushNotificationEvent ParseNotificationEvent(const std::string& text);

// Parses a reply body: a JSON array of record objects (trailing commas
// allowed). Never null; malformed text or a root that is not an array gives
// an empty list; elements that do not make a record are dropped.
scoped_refptr<PushNotificationList> ParsePushNotifications(const std::string& text);

// One record from one JSON object; null when the object does not make one.
scoped_refptr<PushNotification> ParsePushNotification(const nlohmann::json& object);

#endif  // CORE_ACCOUNT_NOTIFICATION_H_
