/*
 * Turns the JSON text of service replies into a list of reference-counted records.
 * ParsePushNotifications walks the root array and gives each object to ParsePushNotification,
 * which checks the common fields, picks a "params" parser by event and then fills the common
 * fields of the record it got back. A null pointer means "no record" at each of these steps, and
 * the list drops it on entry. No state is kept between calls.
 */
#include "core/account/notification.h"

#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/json_reader.h"
#include "base/logging.h"
#include "base/utf_string_conversions.h"

PushNotification::PushNotification() : type(0), event(PUSH_EVENT_UNKNOWN), create_time(0) {}

PushNotification::~PushNotification() {}

SharedAlbumNotification::SharedAlbumNotification() : user_id(0) {}

SharedAlbumNotification::~SharedAlbumNotification() {}

ContactNotification::ContactNotification() : owner_id(0) {}

ContactNotification::~ContactNotification() {}

PushNotificationList::PushNotificationList() {}

PushNotificationList::~PushNotificationList() {}

void PushNotificationList::Add(const scoped_refptr<PushNotification>& notification) {
  // ParsePushNotifications passes its parse results here untested and relies on this check to
  // leave out the nulls.
  if (notification) m_list.push_back(notification);
}

// An unknown text is not an error here; ParsePushNotification decides from the type whether such a
// record is kept.
PushNotificationEvent ParseNotificationEvent(const std::string& text) {
  if (text == "login") return PUSH_EVENT_LOGIN;
  if (text == "share") return PUSH_EVENT_SHARE;
  if (text == "revoke") return PUSH_EVENT_REVOKE;
  if (text == "novice") return PUSH_EVENT_NOVICE;
  if (text == "addedAsContact") return PUSH_EVENT_ADDED_AS_CONTACT;
  return PUSH_EVENT_UNKNOWN;
}

namespace {

// A share or revoke record; null (with the check reported) when "params"
// is incomplete or its album id is not the Base64 text of a 16-byte id.
scoped_refptr<PushNotification> ParseSharedAlbumParams(const nlohmann::json* params) {
  // An absent "params" ends here, before the check below, so only an incomplete or malformed one
  // is reported.
  if (!params) return nullptr;
  std::string album_text;
  std::string album_bytes;
  std::string owner_type;
  std::string owner_id;
  int64 user_id = 0;
  // The order matters: each || stops at the first failure, so the album text is read before it is
  // decoded, and the decoded bytes are tested before FromBytes gets them.
  if (!base::JSONGetString(*params, "album_id", &album_text) ||
      !base::Base64Decode(album_text, &album_bytes) || !UniqueID::IsWireForm(album_bytes) ||
      !base::JSONGetString(*params, "owner_type", &owner_type) ||
      !base::JSONGetString(*params, "owner_id", &owner_id) ||
      !base::JSONGetInt64(*params, "user_id", &user_id)) {
    CHECK(false);
    return nullptr;
  }
  scoped_refptr<SharedAlbumNotification> record(new SharedAlbumNotification);
  record->album_id = UniqueID::FromBytes(album_bytes);
  record->owner_type = UTF8ToWide(owner_type);
  record->owner_id = UTF8ToWide(owner_id);
  record->user_id = user_id;
  return record;
}

// An addedAsContact record; null, silently, when "params" is incomplete.
scoped_refptr<PushNotification> ParseContactParams(const nlohmann::json* params) {
  if (!params) return nullptr;
  int64 owner_id = 0;
  std::string account_type;
  std::string login_id;
  // "ownerId" is read as a number here, while a shared album's "owner_id" is text, so the two
  // record kinds hold different types under the same field name.
  if (!base::JSONGetInt64(*params, "ownerId", &owner_id) ||
      !base::JSONGetString(*params, "ownerAccountType", &account_type) ||
      !base::JSONGetString(*params, "ownerLoginId", &login_id))
    return nullptr;
  scoped_refptr<ContactNotification> record(new ContactNotification);
  record->owner_id = owner_id;
  record->owner_account_type = UTF8ToWide(account_type);
  record->owner_login_id = UTF8ToWide(login_id);
  return record;
}

}  // namespace

scoped_refptr<PushNotification> ParsePushNotification(const nlohmann::json& object) {
  if (!object.is_object()) return nullptr;
  std::string id;
  int64 type = 0;
  std::string event_text;
  std::string message;
  int64 create_time = 0;
  // All five fields are required whatever the event is; an object without "message" makes no
  // record.
  if (!base::JSONGetString(object, "id", &id) || !base::JSONGetInt64(object, "type", &type) ||
      !base::JSONGetString(object, "event", &event_text) ||
      !base::JSONGetString(object, "message", &message) ||
      !base::JSONGetInt64(object, "createTime", &create_time))
    return nullptr;

  // The comparison is made on the 64-bit value, before narrowing: 7 and -1 become 2, and so does
  // 4294967296, which a cast alone would cut down to 0.
  int32 mapped_type = (type == 0 || type == 1) ? static_cast<int32>(type) : 2;
  PushNotificationEvent event = ParseNotificationEvent(event_text);
  const nlohmann::json* params = base::JSONGetDict(object, "params");

  scoped_refptr<PushNotification> record;
  switch (event) {
    case PUSH_EVENT_SHARE:
    case PUSH_EVENT_REVOKE: record = ParseSharedAlbumParams(params); break;
    case PUSH_EVENT_ADDED_AS_CONTACT: record = ParseContactParams(params); break;
    // Login, novice and unknown events carry no parameters of their own and are kept only for type
    // 0; a "login" of type 1 gives null. Share, revoke and contact records are kept for every
    // type.
    default:
      if (mapped_type == 0) record = new PushNotification;
      break;
  }
  if (!record) return nullptr;
  // The params parsers set only their own fields, so the common ones are filled here for all kinds
  // alike.
  record->id = id;
  record->type = mapped_type;
  record->event = event;
  record->create_time = create_time;
  record->message = UTF8ToWide(message);
  return record;
}

scoped_refptr<PushNotificationList> ParsePushNotifications(const std::string& text) {
  scoped_refptr<PushNotificationList> list(new PushNotificationList);
  std::optional<nlohmann::json> root = base::JSONReader::Read(text);
  if (!root || !root->is_array()) return list;
  for (const nlohmann::json& element : *root) {
    if (!element.is_object()) continue;
    list->Add(ParsePushNotification(element));
  }
  return list;
}
