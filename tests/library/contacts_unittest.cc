// Contacts and the user search through the photo provider against the fake
// service.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/library/library_test_util.h"

namespace library_test {
namespace {

// Sends contact changes, searches and listings through provider() and checks both ends: library_
// for what the service holds, the cache for what is stored locally. The fixture registers three
// users with the service, whose data answers adds and searches. Answers come asynchronously, so
// the tests spin with RunUntil on a recorder log or a state, and call Settle before checking that
// something stayed unchanged. Tests that start from an existing contact seed the cache and the
// service separately, since cache() calls make no request.
typedef Recorder<scoped_refptr<Protobuf::Contact> > ContactRecorder;
typedef Recorder<scoped_refptr<Protobuf::AccountList> > AccountsRecorder;
typedef Recorder<scoped_refptr<Protobuf::ContactList> > ContactsRecorder;

scoped_refptr<Protobuf::Contact> Contact(int64 contact_id, const std::string& memo) {
  scoped_refptr<Protobuf::Contact> contact(new Protobuf::Contact);
  contact->set_ownerid(kUserId);
  contact->set_contractid(contact_id);
  contact->set_memo(memo);
  contact->set_loginid("sent" + std::to_string(contact_id) + "@x.com");
  contact->set_accounttype("mail");
  return contact;
}

class ContactsTest : public LibraryTest {
 protected:
  // The base set-up must come first, as library_ exists only after it. Two of the login ids
  // contain "wang", which the search test counts on.
  void SetUp() override {
    LibraryTest::SetUp();
    library_->AddUser({"wang@x.com", "mail", 7, "老王"});
    library_->AddUser({"wangwu@y.com", "mail", 8, ""});
    library_->AddUser({"li@z.com", "mail", 9, ""});
  }

  // memo by contact id, as cached.
  std::map<int64, std::string> Cached() {
    std::map<int64, std::string> result;
    scoped_refptr<Protobuf::ContactList> list = CachedContacts();
    // No list and an empty list both give an empty map.
    if (list.get())
      for (const auto& contact : list->contacts()) result[contact.contractid()] = contact.memo();
    return result;
  }

  // A member, because the callback made inside the case table keeps this address until it is
  // deleted, which is awaited only after the loop.
  ContactRecorder::Log failed_add_;
};

TEST_F(ContactsTest, AnAddedContactIsTheServicesOneAndIsCached) {
  ContactRecorder::Log log;
  // The space, '&' and '=' would cut or alter the memo if it were sent unescaped.
  provider()->AddNewContact(Contact(7, "老王 & co=1"),
                            RecordInto<scoped_refptr<Protobuf::Contact> >(&log));
  RunUntil([&] { return log.runs.size() == 1; });
  scoped_refptr<Protobuf::Contact> added = std::get<0>(log.runs[0]);
  ASSERT_TRUE(added.get());
  EXPECT_EQ("wang@x.com", added->loginid());  // not the one sent
  EXPECT_EQ(1700000000000LL, added->createtime());
  EXPECT_EQ("老王 & co=1", added->memo());
  EXPECT_EQ("老王 & co=1", library_->ContactMemo(kUserId, 7));
  Settle();
  scoped_refptr<Protobuf::ContactList> cached = CachedContacts();
  ASSERT_EQ(1, cached->contacts_size());
  EXPECT_EQ("wang@x.com", cached->contacts(0).loginid());
}

TEST_F(ContactsTest, FailedRequestsLeaveTheCachedContactsAlone) {
  cache()->AddNewContact(Contact(8, "old"));
  library_->AddContact(kUserId, 8, "old");

  struct Case {
    const char* name;
    const char* method;
    std::function<void()> call;
  } cases[] = {
      {"add", "POST",
       [this]() {
         provider()->AddNewContact(Contact(9, "new"),
                                   RecordInto<scoped_refptr<Protobuf::Contact> >(&failed_add_));
       }},
      {"modify", "PUT", [this]() { provider()->ModifyNewContact(Contact(8, "changed")); }},
      {"delete", "DELETE", [this]() { provider()->DeleteNewContact(Contact(8, "old")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the call, so that the wait is for this case's own request and not an earlier
    // one.
    size_t before = service_.requests().size();
    library_->FailNext(c.method, "users/default/contacts", 500);
    c.call();
    ASSERT_TRUE(service_.WaitForRequestCount(before + 1));
    // A logged request is not yet an answered one; the failure has to come back before an
    // unchanged cache means anything.
    Settle();
    EXPECT_EQ((std::map<int64, std::string>{{8, "old"}}), Cached());
  }
  // A failed add never runs its callback. Its deletion is the sign that no run can follow.
  RunUntil([&] { return failed_add_.deleted; });
  EXPECT_TRUE(failed_add_.runs.empty());
}

TEST_F(ContactsTest, ModifyAndDeleteReachTheServiceAndTheCache) {
  cache()->AddNewContact(Contact(8, "old"));
  library_->AddContact(kUserId, 8, "old");

  provider()->ModifyNewContact(Contact(8, "changed"));
  // The service and the cache are waited for separately, as neither wait implies the other.
  RunUntil([&] { return library_->ContactMemo(kUserId, 8) == "changed"; });
  RunUntil([&] { return Cached() == std::map<int64, std::string>{{8, "changed"}}; });

  provider()->DeleteNewContact(Contact(8, "changed"));
  RunUntil([&] { return !library_->HasContact(kUserId, 8); });
  RunUntil([&] { return Cached().empty(); });
}

TEST_F(ContactsTest, SearchRoundTrips) {
  struct Case {
    const char* keyword;
    int found;  // -1: the request fails
  } cases[] = {{"wang", 2}, {"li@z.com", 1}, {"a&keyword=li #?+/:", 0}, {"wang", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    if (c.found < 0) library_->FailNext("GET", "users", 500);
    AccountsRecorder::Log log;
    provider()->SearchContacts(c.keyword, RecordInto<scoped_refptr<Protobuf::AccountList> >(&log));
    RunUntil([&] { return log.deleted; });
    ASSERT_EQ(1u, log.runs.size());
    // The keyword arrives whole, however it is spelled.
    EXPECT_EQ(c.keyword, service_.RequestsFor("users").back().Query("keyword"));
    // A failed search still runs its callback, with a null list; a search that finds nobody gives
    // a list of 0 accounts.
    if (c.found < 0) {
      EXPECT_FALSE(std::get<0>(log.runs[0]).get());
    } else {
      ASSERT_TRUE(std::get<0>(log.runs[0]).get());
      EXPECT_EQ(c.found, std::get<0>(log.runs[0])->accounts_size());
    }
  }
}

TEST_F(ContactsTest, CachedContactsNeedNoRequest) {
  cache()->AddNewContact(Contact(7, "a"));
  cache()->AddNewContact(Contact(9, "b"));
  ContactsRecorder::Log log;
  provider()->GetAllNewContacts(RecordInto<scoped_refptr<Protobuf::ContactList> >(&log));
  RunUntil([&] { return log.deleted; });
  ASSERT_EQ(1u, log.runs.size());
  EXPECT_EQ(2, std::get<0>(log.runs[0])->contacts_size());
  EXPECT_TRUE(service_.requests().empty());
}

}  // namespace
}  // namespace library_test
