// Synchronisation bookkeeping and contacts of the photo cache.

#include <functional>
#include <string>
#include <vector>

#include "base/logging.h"
#include "core/cache/cache_db_task.h"
#include "sync_tasks_test_fixture.h"

namespace cache_ops_test {
namespace {

using cache::CacheManager;

// --- Timestamps -------------------------------------------------------------

struct TimestampCase {
  // Goes into the failure messages, since the same checks run for both timestamps.
  const char* name;
  // The key of the timestamp's row in the meta table, used to look at the file without going
  // through the manager.
  const char* key;
  // The getter and setter are member pointers, so one test body can cover both timestamps.
  void (CacheManager::*get)(CacheManager::TimestampCallback);
  void (CacheManager::*set)(int64);
};

// The order is relied upon: tests that need one particular timestamp take index 0 for the own
// photos and index 1 for the shared ones.
const TimestampCase kTimestampCases[] = {
    {"own", "PhotoTimestamp", &CacheManager::GetPhotoTimestamp, &CacheManager::SetPhotoTimestamp},
    {"shared", "SharedPhotoTimestamp", &CacheManager::GetSharedPhotoTimestamp,
     &CacheManager::SetSharedPhotoTimestamp},
};

class TimestampTest : public CacheOpsTest {
 protected:
  // Reads a timestamp through the manager and expects exactly one answer. The callback holds a
  // pointer to the local answers object, so Flush() must come before the return.
  int64 Get(const TimestampCase& c) {
    Answers answers;
    (manager_.get()->*c.get)(std::bind_front(&Answers::OnTimestamp, &answers));
    Flush();
    EXPECT_EQ(1, answers.calls) << c.name;
    return answers.timestamp;
  }
  // Reads the value from the database file, where queued writes do not show. The tests take -1 to
  // mean that the key has no row yet.
  int64 InFile(const TimestampCase& c) {
    return QueryFileInt(std::string("SELECT value FROM meta WHERE key='") + c.key + "'");
  }
};

// A timestamp that was never stored is answered as 0, not left unanswered, so a first
// synchronisation can start from it.
TEST_F(TimestampTest, ANewUserReadsZero) {
  for (const TimestampCase& c : kTimestampCases) EXPECT_EQ(0, Get(c)) << c.name;
}

// Separates the two views of a queued write: the manager answers it immediately, while the file
// shows it only after the commit. The value needs more than 32 bits, so a narrowing on either path
// would show as well.
TEST_F(TimestampTest, AQueuedValueIsReadAtOnceAndReachesTheFileOnlyWithItsBatch) {
  for (const TimestampCase& c : kTimestampCases) {
    (manager_.get()->*c.set)(1234567890123LL);
    EXPECT_EQ(1234567890123LL, Get(c)) << c.name;
    EXPECT_EQ(-1, InFile(c)) << c.name << ": written ahead of the batch";
    Commit();
    EXPECT_EQ(1234567890123LL, InFile(c)) << c.name;
    EXPECT_EQ(1234567890123LL, Get(c)) << c.name;
  }
  // The two keys are kept apart.
  manager_->SetPhotoTimestamp(5);
  EXPECT_EQ(5, Get(kTimestampCases[0]));
  EXPECT_EQ(1234567890123LL, Get(kTimestampCases[1]));
}

// One failing statement must not cost the writes queued behind it. The bad row repeats the key (1,
// 1) that is already in the table, so its insert fails when the batch runs, and the timestamp 77
// has to be committed nevertheless.
TEST_F(TimestampTest, AFailingWriteAheadOfTheTimestampDoesNotTakeItAlong) {
  // The table has to exist before the plain SQL below can insert into it.
  OnDB([&] { ASSERT_TRUE(manager_->EnsureDB()); });
  Exec("INSERT INTO photos (id1, id2, LastModify) VALUES (1, 1, 1)");
  // A row write that fails in the batch, then the timestamp behind it.
  OnDB([&] {
    sql::Statement* bad =
        manager_->NewWriteStatement("INSERT INTO photos (id1, id2, LastModify) VALUES (?, ?, ?)");
    bad->BindInt64(0, 1);
    bad->BindInt64(1, 1);
    bad->BindInt64(2, 2);
    manager_->PushTask(new cache::DBTask(bad));
  });
  manager_->SetPhotoTimestamp(77);
  // Flush() only lets the calls reach the queue; the next check shows that nothing is in the file
  // before Commit().
  Flush();
  EXPECT_EQ(-1, InFile(kTimestampCases[0]));
  Commit();
  // The failing row is isolated; the timestamp behind it still commits.
  EXPECT_EQ(77, InFile(kTimestampCases[0]));
  EXPECT_EQ(77, Get(kTimestampCases[0]));
}

// Two values for one key are queued and only the first write is committed. The file then holds 10
// while a read must still give 20: finishing a write may drop its own pending value but not the
// newer one of a later write.
TEST_F(TimestampTest, ALaterValueStaysVisibleWhenAnEarlierOneCommits) {
  manager_->SetPhotoTimestamp(10);
  manager_->SetPhotoTimestamp(20);
  Flush();
  // The argument limits the transaction to one task, which leaves the second write in the queue.
  OnDB([&] { ASSERT_TRUE(manager_->RunTasksInTransaction(1)); });  // Only the first.
  EXPECT_EQ(10, InFile(kTimestampCases[0]));
  EXPECT_EQ(20, Get(kTimestampCases[0]));
  Commit();
  EXPECT_EQ(20, InFile(kTimestampCases[0]));
  EXPECT_EQ(20, Get(kTimestampCases[0]));
}

TEST_F(TimestampTest, ACommittedValueSurvivesARestart) {
  manager_->SetSharedPhotoTimestamp(99);
  Restart();  // Final commits what is queued.
  EXPECT_EQ(99, Get(kTimestampCases[1]));
  // The own timestamp was never set, so a 0 here shows that the restart did not mix up the keys.
  EXPECT_EQ(0, Get(kTimestampCases[0]));
}

// After Final() a write is dropped and a read is not answered, but the read's callback is still
// deleted, so nothing it holds is leaked.
TEST_F(TimestampTest, AClosedCacheAnswersNothingAndWritesNothing) {
  // Opens the database first, so that there is a file to look into once the manager is closed.
  OnDB([&] { ASSERT_TRUE(manager_->EnsureDB()); });
  manager_->Final();
  manager_->SetPhotoTimestamp(5);
  bool ran = false, deleted = false;
  manager_->GetPhotoTimestamp(NewTracked<CacheManager::TimestampCallback>(&ran, &deleted));
  Flush();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(-1, InFile(kTimestampCases[0]));
}

// --- Missing photos ---------------------------------------------------------

class NotExistPhotosTest : public CacheOpsTest {
 protected:
  // Returns the ids the cache reports as missing. The callback fills a local object, which is why
  // the flush comes before the result is read.
  std::vector<UniqueID> Ask(const std::vector<UniqueID>& ids) {
    scoped_refptr<CacheManager::UniqueIDList> list(new CacheManager::UniqueIDList(ids));
    Answers answers;
    manager_->GetNotExistPhotos(list, std::bind_front(&Answers::OnIds, &answers));
    Flush();
    EXPECT_EQ(1, answers.calls);
    // A null list is turned into one null id, a value none of the expected lists contains, so it
    // cannot pass for an empty answer.
    return answers.ids ? answers.ids->data : std::vector<UniqueID>{UniqueID::Null()};
  }
};

// A photo counts as held when its row is in the table or its write is still queued; everything
// else is returned in the order asked.
TEST_F(NotExistPhotosTest, AnswersTheIdsNeitherStoredNorPendingInInputOrder) {
  Exec("INSERT INTO photos (id1, id2, LastModify) VALUES (2, 20, 1)");
  OnDB([&] {
    // A photo queued and not yet committed counts as held.
    scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
    photo->set_id(UniqueID(3, 30).ToBytes());
    sql::Statement* s =
        manager_->NewWriteStatement("INSERT INTO photos (id1, id2, LastModify) VALUES (3, 30, 1)");
    cache::DBTask* task = new cache::DBTask(s);
    // The pending entry is what makes the photo visible before the commit; the statement alone
    // would only take effect when the batch runs.
    task->AddPending(UniqueID(3, 30), photo);
    manager_->PushTask(task);
  });
  // The ids are chosen out of numeric order and one half is negative, so sorting the ids or
  // treating them as unsigned would change an answer.
  const UniqueID stored(2, 20), pending(3, 30), a(9, 1), b(1, 9), c(-5, 7);
  // Input and expected output for one request. Duplicates are kept: asking for a, stored, a gives
  // a, a, so the result is not a set.
  struct Case {
    std::vector<UniqueID> in;
    std::vector<UniqueID> out;
  } cases[] = {
      {{}, {}},
      {{stored}, {}},
      {{pending}, {}},
      {{a}, {a}},
      {{a, stored, b, pending, c}, {a, b, c}},
      {{c, b, a}, {c, b, a}},
      {{a, stored, a}, {a, a}},
      {{UniqueID(2, 21)}, {UniqueID(2, 21)}},  // Both halves must match.
  };
  for (const Case& k : cases) EXPECT_EQ(k.out, Ask(k.in));
  Commit();
  // After the commit the photo is found by its row instead of its pending entry, so only a is
  // still missing.
  EXPECT_EQ(std::vector<UniqueID>{a}, Ask({pending, a}));
}

// A null list is a caller's mistake and raises a check failure, yet the callback still runs once
// with an empty, non-null list, so the caller is not left waiting.
TEST_F(NotExistPhotosTest, ANullListIsReportedAndAnsweredEmpty) {
  int checks = logging::GetCheckFailureCount();
  Answers answers;
  manager_->GetNotExistPhotos(nullptr, std::bind_front(&Answers::OnIds, &answers));
  Flush();
  EXPECT_GT(logging::GetCheckFailureCount(), checks);
  ASSERT_EQ(1, answers.calls);
  ASSERT_TRUE(answers.ids);
  EXPECT_TRUE(answers.ids->data.empty());
}

// The list is valid here, so the missing answer is due to the closed cache alone.
TEST_F(NotExistPhotosTest, AClosedCacheDeletesTheCallbackUnrun) {
  manager_->Final();
  bool ran = false, deleted = false;
  manager_->GetNotExistPhotos(new CacheManager::UniqueIDList,
                              NewTracked<CacheManager::UniqueIDListCallback>(&ran, &deleted));
  Flush();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(deleted);
}

// --- Unreferenced photos ------------------------------------------------------

TEST_F(CacheOpsTest, DeleteAllNotrefPhotosKeepsHeldAndLocalOnlyPhotosAndTheirThumbnails) {
  // 1 in an album; 2 in no album; 3 in no album but not uploaded yet;
  // 4 only a thumbnail; 5 in two albums.
  Exec(
      "INSERT INTO photos (id1, id2, LastModify, NotUpload) VALUES "
      "(1, 0, 1, 0), (2, 0, 1, 0), (3, 0, 1, 1), (5, 0, 1, 0)");
  // Each row pairs a collection with a photo: photo 1 lies in collection 100, photo 5 in 100 and
  // 101.
  Exec("INSERT INTO collectionPhotoPairs VALUES (100, 0, 1, 0), (100, 0, 5, 0), (101, 0, 5, 0)");
  Exec(
      "INSERT INTO Thumbnail VALUES (1, 0, x'01'), (2, 0, x'02'), (3, 0, x'03'), (4, 0, x'04'), "
      "(5, 0, x'05')");
  manager_->DeleteAllNotrefPhotos();
  Flush();
  OnDB([&] { EXPECT_EQ(1u, manager_->queued_task_count()); });  // One write of two statements.
  // The delete is still queued at this point, so all four rows have to be there.
  EXPECT_EQ(4, QueryInt("SELECT COUNT(*) FROM photos"));
  Commit();
  // Photos 1, 3 and 5 remain: two are held by an album and photo 3 is not uploaded yet, so
  // deleting it would lose its only record.
  EXPECT_EQ(3, QueryInt("SELECT COUNT(*) FROM photos"));
  EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM photos WHERE id1=2"));
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM photos WHERE id1=3"));
  EXPECT_EQ(3, QueryInt("SELECT COUNT(*) FROM Thumbnail"));
  // The thumbnail of photo 4 goes although it never had a photo row; thumbnails are kept only for
  // photos that stay.
  EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM Thumbnail WHERE id1 IN (2, 4)"));
  EXPECT_EQ(3, QueryInt("SELECT COUNT(*) FROM collectionPhotoPairs"));
}

// --- Collection size ------------------------------------------------------------

class CollectionSizeTest : public CacheOpsTest {
 protected:
  // Inserts the collection with a statement of its own and not through the queue, so no pending
  // value exists when a test begins.
  void StoreCollection(const UniqueID& id, bool with_size, int64 size) {
    OnDB([&] {
      ASSERT_TRUE(manager_->EnsureDB());
      Protobuf::Collection collection;
      collection.set_id(id.ToBytes());
      collection.set_name("相册");
      collection.set_type(Protobuf::LINKED_OUT);
      // Left out, the size stays unset in the message, which is a different starting point from a
      // size of 0.
      if (with_size) collection.set_collection_size(size);
      sql::Statement s(manager_->photo_db()->db().GetUniqueStatement(
          "INSERT INTO collections VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
      cache::BindCollection(&collection, &s);
      ASSERT_TRUE(s.Run());
    });
  }
  // The pending value's size, or -999 when there is none.
  int64 PendingSize(const UniqueID& id) {
    int64 size = -999;
    OnDB([&] {
      auto it = manager_->pending_collections().find(id);
      if (it != manager_->pending_collections().end()) size = it->second->collection_size();
    });
    return size;
  }
  // Reads the committed size and keeps two special cases apart: -777 is a row whose size is NULL,
  // -1 is no row at all.
  int64 StoredSize(const UniqueID& id) {
    return QueryInt("SELECT IFNULL(CollectionSize, -777) FROM collections WHERE id1=" +
                    std::to_string(id.low) + " AND id2=" + std::to_string(id.high));
  }
};

// A deduction works on the newest value, queued or stored. 100 less 30 queues 70, an unset size
// less 30 queues -30, and an unknown collection queues nothing and must not get a row.
TEST_F(CollectionSizeTest, SubtractsFromTheLatestValue) {
  const UniqueID sized(1, 1), unsized(2, 2), missing(3, 3);
  StoreCollection(sized, true, 100);
  StoreCollection(unsized, false, 0);
  struct Case {
    UniqueID id;
    int64 amount;
    int64 pending;  // -999: nothing queued
    int64 stored;   // after the commit; -1: no row
  } cases[] = {
      {sized, 30, 70, 70},
      {unsized, 30, -30, -30},  // An unset size counts as 0 and may go below it.
      {missing, 30, -999, -1},
  };
  for (const Case& c : cases) {
    manager_->DeductingCollectionSize(c.id, c.amount);
    Flush();
    EXPECT_EQ(c.pending, PendingSize(c.id));
  }
  // A second deduction starts from the queued value.
  manager_->DeductingCollectionSize(sized, 20);
  Flush();
  EXPECT_EQ(50, PendingSize(sized));
  Commit();
  EXPECT_EQ(50, StoredSize(sized));
  EXPECT_EQ(-30, StoredSize(unsized));
  EXPECT_EQ(-1, StoredSize(missing));
  EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM collections WHERE id1=3"));
  // The rest of the row is untouched.
  EXPECT_EQ(1, QueryInt("SELECT ShareFlag FROM collections WHERE id1=1"));
  // Once the write is committed its pending value is gone, and later reads go to the table.
  EXPECT_EQ(-999, PendingSize(sized));
}

// The queued collection object may be held by others, so a deduction must put a changed copy in
// its place. 40 less 15 gives 25 in the queue, while the object handed in still says 40.
TEST_F(CollectionSizeTest, APendingCollectionIsCopiedNotChanged) {
  const UniqueID id(7, 7);
  scoped_refptr<Protobuf::Collection> queued(new Protobuf::Collection);
  queued->set_id(id.ToBytes());
  queued->set_collection_size(40);
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    // The statement changes nothing; the task is only there to carry the pending value, and no row
    // for this id is ever stored.
    cache::DBTask* task = new cache::DBTask(manager_->NewWriteStatement("SELECT 1"));
    task->AddPending(id, queued);
    manager_->PushTask(task);
  });
  manager_->DeductingCollectionSize(id, 15);
  Flush();
  EXPECT_EQ(25, PendingSize(id));
  EXPECT_EQ(40, queued->collection_size());
}

// --- Contacts -----------------------------------------------------------------

scoped_refptr<Protobuf::Contact> MakeContact(int64 owner, int64 contact_id,
                                             const std::string& login, const std::string& memo,
                                             const std::string& type = "email") {
  // The remaining fields are derived from the arguments so that each contact can be recognised: id
  // 10 gives the creation time 1700000000010 and the mobile number 13810. The email keeps the case
  // of the login.
  scoped_refptr<Protobuf::Contact> c(new Protobuf::Contact);
  c->set_ownerid(owner);
  c->set_contractid(contact_id);
  c->set_loginid(login);
  c->set_accounttype(type);
  c->set_memo(memo);
  c->set_createtime(1700000000000LL + contact_id);
  c->set_email(login + "@mail");
  c->set_mobile("138" + std::to_string(contact_id));
  return c;
}

class ContactsTest : public CacheOpsTest {
 protected:
  // Asks for all contacts and expects one answer. A null answer is replaced by an empty list, so a
  // failing test goes on to its own checks without a null access.
  scoped_refptr<Protobuf::ContactList> GetAll() {
    Answers answers;
    manager_->GetAllNewContacts(std::bind_front(&Answers::OnContacts, &answers));
    Flush();
    EXPECT_EQ(1, answers.calls);
    return answers.contacts ? answers.contacts
                            : scoped_refptr<Protobuf::ContactList>(new Protobuf::ContactList);
  }
  // Reduces a list to its memos in list order, which is enough to check both content and order.
  std::vector<std::string> Memos(const scoped_refptr<Protobuf::ContactList>& list) {
    std::vector<std::string> memos;
    for (const auto& c : list->contacts()) memos.push_back(c.memo());
    return memos;
  }
};

// A synchronisation replaces the contacts by removing all and adding the new ones. Until the
// commit the table still holds the single old row, so the two new contacts can only come from
// memory.
TEST_F(ContactsTest, ReplacedContactsAreAnsweredFromMemoryBeforeTheyCommit) {
  Exec("INSERT INTO Contacts VALUES (1, 50, 'old', 0, 'old', 'email', '', '')");
  EXPECT_EQ(std::vector<std::string>{"old"}, Memos(GetAll()));  // From the table.
  // What a synchronisation does when the contact list arrived.
  manager_->RemoveAllNewContacts();
  manager_->AddNewContact(MakeContact(1, 10, "Zhang.San", "张三"));
  manager_->AddNewContact(MakeContact(1, 11, "lisi", "李四"));
  auto list = GetAll();
  EXPECT_EQ((std::vector<std::string>{"张三", "李四"}), Memos(list));
  EXPECT_EQ("Zhang.San", list->contacts(0).loginid());      // The memory copy keeps its case.
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM Contacts"));  // Not committed yet.
  Commit();
  EXPECT_EQ(2, QueryInt("SELECT COUNT(*) FROM Contacts"));
  // The table stores the login in lower case, unlike the copy in memory, so a query on the table
  // has to use the lower-case form.
  EXPECT_EQ(1,
            QueryInt("SELECT COUNT(*) FROM Contacts WHERE LoginID='zhang.san' AND ContractID=10"));
  EXPECT_EQ((std::vector<std::string>{"张三", "李四"}), Memos(GetAll()));
}

// The restart empties the memory, so every field has to make the way through its column. The login
// returns as wangwu while the email keeps its capitals: only the login is folded.
TEST_F(ContactsTest, AfterARestartTheTableIsAnsweredWithEveryField) {
  manager_->AddNewContact(MakeContact(1, 10, "WangWu", "王五", "mobile"));
  Restart();
  auto list = GetAll();
  ASSERT_EQ(1, list->contacts_size());
  const Protobuf::Contact& c = list->contacts(0);
  EXPECT_EQ(1, c.ownerid());
  EXPECT_EQ(10, c.contractid());
  EXPECT_EQ("王五", c.memo());
  EXPECT_EQ(1700000000010LL, c.createtime());
  EXPECT_EQ("wangwu", c.loginid());
  EXPECT_EQ("mobile", c.accounttype());
  EXPECT_EQ("WangWu@mail", c.email());
  EXPECT_EQ("13810", c.mobile());
  // The getters would return defaults for unset fields, so the test also asks whether each field
  // was really set.
  EXPECT_TRUE(c.has_memo() && c.has_createtime() && c.has_loginid() && c.has_accounttype() &&
              c.has_email() && c.has_mobile());
  // The rows are not taken into memory: removing every contact leaves none.
  manager_->RemoveAllNewContacts();
  Commit();
  EXPECT_EQ(0, GetAll()->contacts_size());
}

// A contact is matched by its login regardless of case, together with its account type. The first
// three steps therefore write one entry, whose memo ends as "third", and the last adds a second
// entry because its type is mobile.
TEST_F(ContactsTest, TheSameLoginInAnotherCaseIsOneEntryAndOneRow) {
  struct Step {
    scoped_refptr<Protobuf::Contact> contact;
    // Chooses between ChangeNewContact and AddNewContact; adding a login that is already listed
    // replaces its entry too.
    bool change;
  } steps[] = {
      {MakeContact(1, 10, "ZhaoLiu", "first"), false},
      {MakeContact(1, 10, "zhaoliu", "second"), false},
      {MakeContact(1, 10, "ZHAOLIU", "third"), true},
      {MakeContact(1, 12, "ZhaoLiu", "other type", "mobile"), false},  // Another account type.
  };
  for (const Step& s : steps) {
    if (s.change)
      manager_->ChangeNewContact(s.contact);
    else
      manager_->AddNewContact(s.contact);
  }
  EXPECT_EQ((std::vector<std::string>{"third", "other type"}), Memos(GetAll()));
  Commit();
  EXPECT_EQ(2, QueryInt("SELECT COUNT(*) FROM Contacts"));
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM Contacts WHERE ContractID=10 AND MEMO='third'"));
}

TEST_F(ContactsTest, RemovingTakesTheEntryAndItsRow) {
  manager_->AddNewContact(MakeContact(1, 10, "a", "A"));
  manager_->AddNewContact(MakeContact(1, 11, "b", "B"));
  manager_->AddNewContact(MakeContact(1, 12, "c", "C"));
  // The removal matches b although the case and the memo differ, so a caller needs only the
  // identifying fields.
  manager_->RemoveNewContact(MakeContact(1, 11, "B", "whatever"));
  manager_->RemoveNewContact(MakeContact(1, 99, "nobody", "none"));  // Not listed: nothing.
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), Memos(GetAll()));
  Commit();
  EXPECT_EQ(2, QueryInt("SELECT COUNT(*) FROM Contacts"));
  EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM Contacts WHERE ContractID=11"));
}

// A list that was handed out is a snapshot. Neither the caller's later edit of the contact it
// added nor a change through the manager may reach it.
TEST_F(ContactsTest, AHandedOutListIsNotChangedByLaterWrites) {
  auto contact = MakeContact(1, 10, "a", "before");
  manager_->AddNewContact(contact);
  auto first = GetAll();
  contact->set_memo("caller's own change");
  manager_->ChangeNewContact(MakeContact(1, 10, "a", "after"));
  EXPECT_EQ("before", first->contacts(0).memo());
  // A new request gives the changed memo, so the manager did take the change and only the older
  // list was spared.
  EXPECT_EQ((std::vector<std::string>{"after"}), Memos(GetAll()));
}

TEST_F(ContactsTest, AClosedCacheChangesNothing) {
  // Creates the tables before closing, so that the final count finds a Contacts table to read.
  OnDB([&] { ASSERT_TRUE(manager_->EnsureDB()); });
  manager_->Final();
  manager_->AddNewContact(MakeContact(1, 10, "a", "A"));
  bool ran = false, deleted = false;
  manager_->GetAllNewContacts(NewTracked<CacheManager::ContactListCallback>(&ran, &deleted));
  Flush();
  EXPECT_FALSE(ran);  // Nothing in memory and no table to read.
  EXPECT_TRUE(deleted);
  EXPECT_EQ(0, QueryFileInt("SELECT COUNT(*) FROM Contacts"));
}

TEST_F(ContactsTest, SetContactStoresTheUserAsAContactOfTheSignedInUser) {
  // The owner of the stored contact comes from the manager's user id, so the test needs a manager
  // with a known one.
  NewManager(4242);  // the cache of user 4242
  EXPECT_EQ(4242, manager_->user_id());
  scoped_refptr<Protobuf::User> user(new Protobuf::User);
  user->set_login_id("Sun.Qi@Example.com");
  user->set_account_type("email");
  user->set_nick_name("孙七");
  user->set_id(8080);
  user->set_mobile("13900000000");
  user->set_email("sun.qi@example.com");
  // The nick name becomes the memo and the user's id the contact id; the login is expected back in
  // lower case.
  manager_->SetContact(user);
  scoped_refptr<Protobuf::User> no_id(new Protobuf::User);
  no_id->set_login_id("x");
  no_id->set_account_type("email");
  manager_->SetContact(no_id);  // Names no contact: not stored.
  manager_->SetContact(nullptr);
  Flush();
  Commit();
  // Three calls leave one row: the user without an id and the null user are both skipped.
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM Contacts"));
  auto list = GetAll();
  ASSERT_EQ(1, list->contacts_size());
  const Protobuf::Contact& c = list->contacts(0);
  EXPECT_EQ(4242, c.ownerid());
  EXPECT_EQ(8080, c.contractid());
  EXPECT_EQ("孙七", c.memo());
  EXPECT_EQ("sun.qi@example.com", c.loginid());
  EXPECT_EQ("email", c.accounttype());
  EXPECT_EQ("sun.qi@example.com", c.email());
  EXPECT_EQ("13900000000", c.mobile());
  // The same user again replaces the row.
  user->set_nick_name("小孙");
  // The login and type are unchanged, so the row is replaced and the count stays 1 with the new
  // memo.
  manager_->SetContact(user);
  Flush();
  Commit();
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM Contacts"));
  EXPECT_EQ("小孙", GetAll()->contacts(0).memo());
}

}  // namespace
}  // namespace cache_ops_test
