/*
 * Feeds hand-written JSON text to ParsePushNotifications and checks which records survive, in what
 * order and with which field values. The result is a list of reference-counted PushNotification
 * objects; share and addedAsContact records carry extra fields in derived classes, so the event
 * value tells which class a record may be cast to. Rejection is per record: a bad one is left out
 * while its neighbours stay, and text that is no JSON array gives an empty list, not null. Records
 * dropped with a logged check failure are told apart from those dropped quietly by reading
 * logging::GetCheckFailureCount() before and after the parse.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/logging.h"
#include "core/account/notification.h"

namespace {

// Base64 of the 16-byte wire form 00 01 02 ... 0F.
std::string AlbumIdText() {
  // The bytes count up from zero so that a swapped or shifted byte shows in the parsed id. Sixteen
  // bytes encode to 24 characters, the last two of them padding, which the "album_id without
  // padding" case relies on when it cuts two characters off.
  std::string bytes;
  for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<char>(i));
  return base::Base64Encode(bytes);
}

// |params| is pasted in as raw JSON, neither quoted nor escaped, so the caller passes a complete
// JSON value. SharedAlbumRecord expects the fixed id "7" and createTime 5 back.
std::string ShareRecord(const std::string& params) {
  return "{\"id\":\"7\",\"type\":0,\"event\":\"share\",\"message\":\"m\",\"createTime\":5,"
         "\"params\":" +
         params + "}";
}

// A near miss gives PUSH_EVENT_UNKNOWN: one changed capital or a trailing space is enough.
// WholeRepliesTable shows what follows from that: a record with the event "Share" is kept as a
// plain record and needs no params.
TEST(NotificationEventTest, TextsAreExactAndCaseSensitive) {
  const struct {
    const char* text;
    PushNotificationEvent event;
  } cases[] = {
      {"login", PUSH_EVENT_LOGIN},
      {"share", PUSH_EVENT_SHARE},
      {"revoke", PUSH_EVENT_REVOKE},
      {"novice", PUSH_EVENT_NOVICE},
      {"addedAsContact", PUSH_EVENT_ADDED_AS_CONTACT},
      {"Share", PUSH_EVENT_UNKNOWN},
      {"addedascontact", PUSH_EVENT_UNKNOWN},
      {"", PUSH_EVENT_UNKNOWN},
      {"share ", PUSH_EVENT_UNKNOWN},
  };
  for (const auto& c : cases) EXPECT_EQ(c.event, ParseNotificationEvent(c.text)) << c.text;
}

TEST(ParsePushNotificationsTest, PlainRecords) {
  scoped_refptr<PushNotificationList> list = ParsePushNotifications(
      "[{\"id\":\"1\",\"type\":0,\"event\":\"novice\",\"message\":\"x\",\"createTime\":1}]");
  // This has to be an ASSERT, because front() on an empty list is undefined.
  ASSERT_EQ(1u, list->size());
  const PushNotification& record = *list->list().front();
  EXPECT_EQ("1", record.id);
  EXPECT_EQ(0, record.type);
  EXPECT_EQ(PUSH_EVENT_NOVICE, record.event);
  EXPECT_EQ(1, record.create_time);
  EXPECT_EQ(L"x", record.message);
}

TEST(ParsePushNotificationsTest, WholeRepliesTable) {
  const std::string novice =
      "{\"id\":\"1\",\"type\":0,\"event\":\"novice\",\"message\":\"x\",\"createTime\":1}";
  const struct {
    const char* name;
    std::string text;
    // How many records must survive. For example, the array of 1, "a", null, [] and one good
    // record has five elements but gives 1, and a comma after the last record costs nothing.
    size_t records;
  } cases[] = {
      {"empty array", "[]", 0},
      {"empty text", "", 0},
      {"malformed JSON", "[{\"id\":", 0},
      {"root is an object", novice, 0},
      {"root is a string", "\"[]\"", 0},
      {"trailing commas", "[" + novice + ",]", 1},
      {"non-objects skipped", "[1, \"a\", null, [], " + novice + "]", 1},
      {"two records kept in order", "[" + novice + "," + novice + "]", 2},
      {"type 1 plain record dropped",
       "[{\"id\":\"1\",\"type\":1,\"event\":\"novice\",\"message\":\"x\",\"createTime\":1}]", 0},
      {"type 7 plain record dropped",
       "[{\"id\":\"1\",\"type\":7,\"event\":\"login\",\"message\":\"x\",\"createTime\":1}]", 0},
      {"other-case event is a plain record",
       "[{\"id\":\"1\",\"type\":0,\"event\":\"Share\",\"message\":\"x\",\"createTime\":1}]", 1},
      {"missing id", "[{\"type\":0,\"event\":\"novice\",\"message\":\"x\",\"createTime\":1}]", 0},
      {"id of another type",
       "[{\"id\":1,\"type\":0,\"event\":\"novice\",\"message\":\"x\",\"createTime\":1}]", 0},
      {"type as text",
       "[{\"id\":\"1\",\"type\":\"0\",\"event\":\"novice\",\"message\":\"x\",\"createTime\":1}]",
       0},
      {"fractional createTime",
       "[{\"id\":\"1\",\"type\":0,\"event\":\"novice\",\"message\":\"x\",\"createTime\":1.5}]", 0},
      {"missing message", "[{\"id\":\"1\",\"type\":0,\"event\":\"novice\",\"createTime\":1}]", 0},
      {"params ignored for plain events",
       "[{\"id\":\"1\",\"type\":0,\"event\":\"login\",\"message\":\"x\",\"createTime\":1,"
       "\"params\":7}]",
       1},
  };
  for (const auto& c : cases) {
    scoped_refptr<PushNotificationList> list = ParsePushNotifications(c.text);
    // Empty or malformed text must still give a list object; other tests here use the result
    // without a null check.
    ASSERT_TRUE(list.get()) << c.name;
    EXPECT_EQ(c.records, list->size()) << c.name;
  }
}

// Contact events are used because a plain event with a type other than 0 is dropped, which would
// hide the mapped value.
TEST(ParsePushNotificationsTest, TypesMapToZeroOneOrTwo) {
  const struct {
    const char* type;
    // 0, 1 and 2 keep their value and the other numbers become 2. 4294967296 is 2 to the power 32:
    // cut to 32 bits first it would turn into 0, so expecting 2 shows that the full value is
    // judged.
    int expected;
  } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"-1", 2}, {"99", 2}, {"4294967296", 2}};
  for (const auto& c : cases) {
    scoped_refptr<PushNotificationList> list = ParsePushNotifications(
        std::string("[{\"id\":\"1\",\"type\":") + c.type +
        ",\"event\":\"addedAsContact\",\"message\":\"\",\"createTime\":1,\"params\":"
        "{\"ownerId\":3,\"ownerAccountType\":\"t\",\"ownerLoginId\":\"l\"}}]");
    ASSERT_EQ(1u, list->size()) << c.type;
    EXPECT_EQ(c.expected, list->list().front()->type) << c.type;
  }
}

TEST(ParsePushNotificationsTest, LargeCreateTimeAndUnicodeKeptExactly) {
  scoped_refptr<PushNotificationList> list = ParsePushNotifications(
      "[{\"id\":\"9\",\"type\":0,\"event\":\"login\",\"message\":\"相册 <b>&amp;\","
      "\"createTime\":1390000000123}]");
  ASSERT_EQ(1u, list->size());
  // The value needs more than 32 bits, so a narrower field or a cast on the way would change it.
  EXPECT_EQ(1390000000123LL, list->list().front()->create_time);
  // The text is data: markup stays as it came.
  EXPECT_EQ(L"相册 <b>&amp;", list->list().front()->message);
}

TEST(ParsePushNotificationsTest, SharedAlbumRecord) {
  scoped_refptr<PushNotificationList> list =
      ParsePushNotifications("[" +
                             ShareRecord("{\"album_id\":\"" + AlbumIdText() +
                                         "\",\"owner_id\":\"张三\",\"owner_type\":\"mail\","
                                         "\"user_id\":8589934593}") +
                             "]");
  ASSERT_EQ(1u, list->size());
  // Holds a reference to the record, so that the plain pointer |shared| stays valid for the checks
  // below.
  scoped_refptr<PushNotification> record = list->list().front();
  ASSERT_EQ(PUSH_EVENT_SHARE, record->event);
  // The cast is correct only for a share record, which is why the event is asserted before it.
  const SharedAlbumNotification* shared = static_cast<SharedAlbumNotification*>(record.get());
  // The id is read with the most significant byte first: bytes 00 to 07 form |high| and bytes 08
  // to 0F form |low|.
  EXPECT_EQ(0x0001020304050607LL, shared->album_id.high);
  EXPECT_EQ(0x08090A0B0C0D0E0FLL, shared->album_id.low);
  EXPECT_EQ(L"张三", shared->owner_id);
  EXPECT_EQ(L"mail", shared->owner_type);
  // 8589934593 is 2 to the power 33 plus 1; kept in 32 bits it would shrink to 1.
  EXPECT_EQ(8589934593LL, shared->user_id);
  EXPECT_EQ("7", shared->id);
  EXPECT_EQ(5, shared->create_time);
}

// Each case spoils one thing in otherwise good params. The share record must go, with exactly one
// check failure logged for it, and parsing must carry on to the next record.
TEST(ParsePushNotificationsTest, BadShareParamsAreReportedAndDropped) {
  const std::string id = AlbumIdText();
  std::string fifteen = base::Base64Encode(std::string(15, 'a'));
  // Seventeen bytes encode to 24 characters, just as sixteen do, so this case is caught only by
  // the length of the decoded bytes, not by that of the text.
  std::string seventeen = base::Base64Encode(std::string(17, 'a'));
  const struct {
    const char* name;
    std::string params;
  } cases[] = {
      {"no user_id", "{\"album_id\":\"" + id + "\",\"owner_id\":\"o\",\"owner_type\":\"t\"}"},
      {"no owner_type", "{\"album_id\":\"" + id + "\",\"owner_id\":\"o\",\"user_id\":1}"},
      {"no album_id", "{\"owner_id\":\"o\",\"owner_type\":\"t\",\"user_id\":1}"},
      {"user_id as text",
       "{\"album_id\":\"" + id + "\",\"owner_id\":\"o\",\"owner_type\":\"t\",\"user_id\":\"1\"}"},
      {"album_id not Base64",
       "{\"album_id\":\"***\",\"owner_id\":\"o\",\"owner_type\":\"t\",\"user_id\":1}"},
      {"album_id of 15 bytes",
       "{\"album_id\":\"" + fifteen + "\",\"owner_id\":\"o\",\"owner_type\":\"t\",\"user_id\":1}"},
      {"album_id of 17 bytes", "{\"album_id\":\"" + seventeen +
                                   "\",\"owner_id\":\"o\",\"owner_type\":\"t\",\"user_id\":1}"},
      {"album_id without padding", "{\"album_id\":\"" + id.substr(0, id.size() - 2) +
                                       "\",\"owner_id\":\"o\",\"owner_type\":\"t\",\"user_id\":1}"},
  };
  // Placed after the bad record in the array, so it is lost if the parser gives up at the first
  // error.
  const std::string good =
      "{\"id\":\"1\",\"type\":0,\"event\":\"novice\",\"message\":\"x\",\"createTime\":1}";
  for (const auto& c : cases) {
    // The counter runs on across cases, so only its growth during this parse means anything.
    int checks = logging::GetCheckFailureCount();
    scoped_refptr<PushNotificationList> list =
        ParsePushNotifications("[" + ShareRecord(c.params) + "," + good + "]");
    ASSERT_EQ(1u, list->size()) << c.name;  // the other record is kept
    EXPECT_EQ(PUSH_EVENT_NOVICE, list->list().front()->event) << c.name;
    EXPECT_EQ(checks + 1, logging::GetCheckFailureCount()) << c.name;
  }
}

// Unlike bad share params, a revoke record with no params, or with an array in their place, goes
// without a check failure.
TEST(ParsePushNotificationsTest, RevokeWithoutParamsIsDroppedSilently) {
  const char* const texts[] = {
      "[{\"id\":\"1\",\"type\":0,\"event\":\"revoke\",\"message\":\"x\",\"createTime\":1}]",
      "[{\"id\":\"1\",\"type\":0,\"event\":\"revoke\",\"message\":\"x\",\"createTime\":1,"
      "\"params\":[1]}]",
  };
  for (const char* text : texts) {
    int checks = logging::GetCheckFailureCount();
    EXPECT_TRUE(ParsePushNotifications(text)->empty()) << text;
    EXPECT_EQ(checks, logging::GetCheckFailureCount()) << text;
  }
}

// Only the first of three records survives: the second has ownerId as text and the third has no
// params. The first one's ownerId, 12345678901, also needs more than 32 bits.
TEST(ParsePushNotificationsTest, ContactRecords) {
  scoped_refptr<PushNotificationList> list = ParsePushNotifications(
      "[{\"id\":\"c\",\"type\":2,\"event\":\"addedAsContact\",\"message\":\"hi\",\"createTime\":3,"
      "\"params\":{\"ownerId\":12345678901,\"ownerAccountType\":\"mobile\","
      "\"ownerLoginId\":\"李四\"}},"
      "{\"id\":\"d\",\"type\":0,\"event\":\"addedAsContact\",\"message\":\"hi\",\"createTime\":3,"
      "\"params\":{\"ownerId\":\"1\",\"ownerAccountType\":\"m\",\"ownerLoginId\":\"l\"}},"
      "{\"id\":\"e\",\"type\":0,\"event\":\"addedAsContact\",\"message\":\"hi\",\"createTime\":3}]");
  ASSERT_EQ(1u, list->size());
  const ContactNotification* contact =
      static_cast<ContactNotification*>(list->list().front().get());
  EXPECT_EQ(PUSH_EVENT_ADDED_AS_CONTACT, contact->event);
  EXPECT_EQ(2, contact->type);
  EXPECT_EQ(12345678901LL, contact->owner_id);
  EXPECT_EQ(L"mobile", contact->owner_account_type);
  EXPECT_EQ(L"李四", contact->owner_login_id);
}

TEST(PushNotificationListTest, AddAppendsAndIgnoresNull) {
  scoped_refptr<PushNotificationList> list(new PushNotificationList);
  scoped_refptr<PushNotification> a(new PushNotification);
  scoped_refptr<PushNotification> b(new PushNotification);
  a->id = "a";
  b->id = "b";
  list->Add(a);
  list->Add(nullptr);
  list->Add(b);
  ASSERT_EQ(2u, list->size());
  EXPECT_EQ("a", list->list().front()->id);
  EXPECT_EQ("b", list->list().back()->id);
  // list() gives access to the stored list itself, not to a copy, so the removal shows in size().
  list->list().pop_front();  // holders erase in place
  EXPECT_EQ(1u, list->size());
}

}  // namespace
