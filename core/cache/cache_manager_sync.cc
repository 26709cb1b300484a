// Cache operations of the synchronisation (timestamps, missing photos,
// unreferenced photos, collection sizes) and of the contacts.

#include <string>
#include <utility>

#include "base/logging.h"
#include "base/string_util.h"
#include "base/weak_ptr.h"
#include "core/cache/cache_db_task.h"
#include "core/cache/cache_manager.h"
#include "core/cache/photo_db.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/brindle_thread.h"
#include "core/sql/meta_table.h"
#include "core/sql/statement.h"

namespace cache {

const char CacheManager::kPhotoTimestampKey[] = "PhotoTimestamp";
const char CacheManager::kSharedPhotoTimestampKey[] = "SharedPhotoTimestamp";

// A queued timestamp: the meta row is written in the batch, after the rows
// queued ahead of it, and the value stays visible to queries until then.
class CacheManager::TimestampWrite : public DBTask {
 public:
  TimestampWrite(sql::Statement* statement, CacheManager* manager, const std::string& key,
                 int64 serial)
      : DBTask(statement), manager_(manager), key_(key), serial_(serial) {}
  // Committed or dropped: the queued value goes unless a later write replaced it.
  ~TimestampWrite() override {
    auto it = manager_->m_pendingTimestamps.find(key_);
    if (it != manager_->m_pendingTimestamps.end() && it->second.second == serial_)
      manager_->m_pendingTimestamps.erase(it);
  }

 private:
  CacheManager* manager_;
  std::string key_;
  int64 serial_;
};

namespace {

// Two contacts are one entry when login id and account type match, ASCII
// letters compared without case.
bool IsSameContact(const Protobuf::Contact& a, const Protobuf::Contact& b) {
  return ::StringToLowerASCII(a.loginid()) == ::StringToLowerASCII(b.loginid()) &&
         ::StringToLowerASCII(a.accounttype()) == ::StringToLowerASCII(b.accounttype());
}

}  // namespace

// --- Public operations ---------------------------------------------------

void CacheManager::GetPhotoTimestamp(TimestampCallback callback) {
  PostQuery(&CacheManager::AsyncGetTimestamp, std::move(callback), kPhotoTimestampKey);
}

void CacheManager::GetSharedPhotoTimestamp(TimestampCallback callback) {
  PostQuery(&CacheManager::AsyncGetTimestamp, std::move(callback), kSharedPhotoTimestampKey);
}

void CacheManager::SetPhotoTimestamp(int64 time) {
  PostBody(&CacheManager::AsyncSetTimestamp, kPhotoTimestampKey, time);
}

void CacheManager::SetSharedPhotoTimestamp(int64 time) {
  PostBody(&CacheManager::AsyncSetTimestamp, kSharedPhotoTimestampKey, time);
}

void CacheManager::GetNotExistPhotos(const scoped_refptr<UniqueIDList>& list,
                                     UniqueIDListCallback callback) {
  PostQuery(&CacheManager::AsyncGetNotExistPhotos, std::move(callback), list);
}

void CacheManager::DeleteAllNotrefPhotos() { PostBody(&CacheManager::AsyncDeleteAllNotrefPhotos); }

void CacheManager::DeductingCollectionSize(const UniqueID& collection, const int64& amount) {
  PostBody(&CacheManager::AsyncDeductingCollectionSize, collection, amount);
}

void CacheManager::AddNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  PostBody(&CacheManager::AsyncSetNewContact, contact);
}

void CacheManager::ChangeNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  PostBody(&CacheManager::AsyncSetNewContact, contact);
}

void CacheManager::RemoveNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  PostBody(&CacheManager::AsyncRemoveNewContact, contact);
}

void CacheManager::RemoveAllNewContacts() { PostBody(&CacheManager::AsyncRemoveAllNewContacts); }

void CacheManager::GetAllNewContacts(ContactListCallback callback) {
  PostQuery(&CacheManager::AsyncGetAllNewContacts, std::move(callback));
}

void CacheManager::SetContact(const scoped_refptr<Protobuf::User>& user) {
  PostBody(&CacheManager::AsyncSetContact, user);
}

// --- Timestamps ----------------------------------------------------------

int64 CacheManager::ReadTimestamp(const char* key) {
  auto it = m_pendingTimestamps.find(key);
  if (it != m_pendingTimestamps.end()) return it->second.first;
  int64 value = 0;
  if (m_metaTable && !m_metaTable->GetValue(key, &value)) value = 0;
  return value;
}

void CacheManager::AsyncGetTimestamp(const CallerLoop& caller, const char* key,
                                     TimestampCallback callback) {
  if (!EnsureDB()) return;
  const uint64 mark = ReadMark();
  const int64 time = ReadTimestamp(key);
  // An unreadable timestamp is no "never": asked again once it can be read.
  if (HoldIfReadFailed(mark, &CacheManager::AsyncGetTimestamp, caller, key, std::move(callback)))
    return;
  caller.Answer(FROM_HERE, std::move(callback), time);
}

// The timestamp says "everything changed up to here is stored": it goes
// through the write queue behind the rows it covers and is stored only once
// every write queued ahead of it is, so neither a crash nor a write that
// waits for room leaves it in the file without them. After a write was
// refused (too many held while the storage failed) none is stored in this
// run: it could cover the refused rows.
void CacheManager::AsyncSetTimestamp(const char* key, int64 time) {
  if (!EnsureDB()) return;
  if (m_refusedWrites) {
    static uint64 skipped = 0;
    // Told at the 1st, 2nd, 4th, 8th... timestamp skipped.
    const uint64 count = ++skipped;
    if ((count & (count - 1)) == 0)
      LOG(WARNING) << "A synchronisation timestamp is not stored: cache writes were refused";
    return;
  }
  sql::Statement* statement =
      NewWriteStatement("INSERT OR REPLACE INTO meta (key,value) VALUES (?,?)");
  statement->BindCString(0, key);
  statement->BindInt64(1, time);
  int64 serial = ++m_timestampSerial;
  TimestampWrite* write = new TimestampWrite(statement, this, key, serial);
  write->TouchesTable(CacheTable::kMeta);
  write->set_after_all_ahead();
  m_pendingTimestamps[key] = std::make_pair(time, serial);
  PushTask(write);
}

// --- Photos and collections of the synchronisation ------------------------

void CacheManager::AsyncGetNotExistPhotos(const CallerLoop& caller,
                                          const scoped_refptr<UniqueIDList>& list,
                                          UniqueIDListCallback callback) {
  if (!EnsureDB()) return;
  CHECK(list);
  CHECK(callback);
  scoped_refptr<UniqueIDList> result(new UniqueIDList);
  const uint64 mark = ReadMark();
  if (list) {
    sql::Statement statement(m_db->db().GetCachedStatement(
        SQL_FROM_HERE, "SELECT id1, id2 FROM photos WHERE id1=? AND id2=?"));
    for (const UniqueID& id : list->data) {
      if (m_pendingPhotos.count(id)) continue;
      statement.BindInt64(0, id.low);
      statement.BindInt64(1, id.high);
      if (!statement.Step()) result->data.push_back(id);
      statement.Reset();
    }
  }
  if (HoldIfReadFailed(mark, &CacheManager::AsyncGetNotExistPhotos, caller, list,
                       std::move(callback)))
    return;
  caller.Answer(FROM_HERE, std::move(callback), result);
}

void CacheManager::AsyncDeleteAllNotrefPhotos() {
  if (!EnsureDB()) return;
  DBTask* task = new DBTask(NewWriteStatement(
      "DELETE FROM photos WHERE NotUpload = 0 AND (SELECT COUNT(*) FROM collectionPhotoPairs "
      "WHERE collectionPhotoPairs.photoid1=photos.id1 AND "
      "collectionPhotoPairs.photoid2=photos.id2) = 0"));
  task->AddStatement(NewWriteStatement(
      "DELETE FROM Thumbnail WHERE (SELECT COUNT(*) FROM photos WHERE Thumbnail.id1=photos.id1 "
      "AND Thumbnail.id2=photos.id2) = 0"));
  // It reads the pairs: a pair that waits to be stored keeps its photo.
  task->TouchesTable(CacheTable::kPhotos);
  task->TouchesTable(CacheTable::kThumbnail);
  task->TouchesTable(CacheTable::kPairs);
  PushTask(task);
}

void CacheManager::AsyncDeductingCollectionSize(const UniqueID& id, int64 amount) {
  if (!EnsureDB()) return;
  const uint64 mark = ReadMark();
  scoped_refptr<Protobuf::Collection> collection = LatestCollection(id);
  if (HoldIfReadFailed(mark, &CacheManager::AsyncDeductingCollectionSize, id, amount)) return;
  if (!collection) return;
  int64 size = collection->has_collection_size() ? collection->collection_size() : 0;
  size -= amount;
  collection->set_collection_size(size);

  sql::Statement* statement =
      NewWriteStatement("UPDATE collections SET CollectionSize=? WHERE id1 = ? AND id2 = ?;");
  statement->BindInt64(0, size);
  statement->BindInt64(1, id.low);
  statement->BindInt64(2, id.high);
  DBTask* task = new DBTask(statement);
  task->AddPending(id, collection);
  PushTask(task);
}

// --- Contacts ------------------------------------------------------------

void CacheManager::AsyncSetNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!EnsureDB()) return;
  if (!contact) return;
  scoped_refptr<Protobuf::Contact> copy(new Protobuf::Contact(*contact));
  bool found = false;
  for (scoped_refptr<Protobuf::Contact>& entry : m_newContacts) {
    if (IsSameContact(*entry, *contact)) {
      entry = copy;  // The answers handed out keep their own copies.
      found = true;
      break;
    }
  }
  if (!found) m_newContacts.push_back(copy);

  sql::Statement* statement =
      NewWriteStatement("REPLACE INTO Contacts VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
  statement->BindInt64(0, contact->ownerid());
  statement->BindInt64(1, contact->contractid());
  statement->BindString(2, contact->memo());
  statement->BindInt64(3, contact->createtime());
  statement->BindString(4, ::StringToLowerASCII(contact->loginid()));
  statement->BindString(5, contact->accounttype());
  statement->BindString(6, contact->email());
  statement->BindString(7, contact->mobile());
  PushContactWrite(new DBTask(statement));
}

void CacheManager::AsyncRemoveNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!EnsureDB()) return;
  if (!contact) return;
  for (auto it = m_newContacts.begin(); it != m_newContacts.end(); ++it) {
    if (IsSameContact(**it, *contact)) {
      m_newContacts.erase(it);
      break;
    }
  }
  sql::Statement* statement =
      NewWriteStatement("DELETE FROM Contacts where OwnerID=? AND ContractID=?");
  statement->BindInt64(0, contact->ownerid());
  statement->BindInt64(1, contact->contractid());
  PushContactWrite(new DBTask(statement));
}

void CacheManager::AsyncRemoveAllNewContacts() {
  if (!EnsureDB()) return;
  m_newContacts.clear();
  PushContactWrite(new DBTask(NewWriteStatement("DELETE FROM Contacts")));
}

void CacheManager::AsyncGetAllNewContacts(const CallerLoop& caller, ContactListCallback callback) {
  scoped_refptr<Protobuf::ContactList> list(new Protobuf::ContactList);
  if (!m_newContacts.empty()) {
    // The contacts in memory are the latest: the table may still lag behind.
    for (const scoped_refptr<Protobuf::Contact>& entry : m_newContacts)
      list->add_contacts()->CopyFrom(*entry);
  } else if (EnsureDB()) {
    sql::Statement statement(
        m_db->db().GetCachedStatement(SQL_FROM_HERE, "SELECT * FROM Contacts"));
    while (statement.Step()) {
      Protobuf::Contact* contact = list->add_contacts();
      contact->set_ownerid(statement.ColumnInt64(0));
      contact->set_contractid(statement.ColumnInt64(1));
      contact->set_memo(statement.ColumnString(2));
      contact->set_createtime(statement.ColumnInt64(3));
      contact->set_loginid(statement.ColumnString(4));
      contact->set_accounttype(statement.ColumnString(5));
      contact->set_email(statement.ColumnString(6));
      contact->set_mobile(statement.ColumnString(7));
    }
  } else {
    return;
  }
  caller.Answer(FROM_HERE, std::move(callback), list);
}

// A user the signed-in user has just added as a contact: one row of the
// signed-in user's contacts, keyed by (signed-in user, the user's id); the
// nickname is the contact's memo, as the service's contact lists carry it.
// A user without an id names no contact and is not stored.
void CacheManager::AsyncSetContact(const scoped_refptr<Protobuf::User>& user) {
  if (!EnsureDB()) return;
  if (!user || !user->has_id()) return;
  sql::Statement* statement =
      NewWriteStatement("REPLACE INTO Contacts VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
  statement->BindInt64(0, m_userId);
  statement->BindInt64(1, user->id());
  statement->BindString(2, user->nick_name());
  statement->BindNull(3);  // The service tells no time for it.
  statement->BindString(4, ::StringToLowerASCII(user->login_id()));
  statement->BindString(5, user->account_type());
  statement->BindString(6, user->email());
  statement->BindString(7, user->mobile());
  PushContactWrite(new DBTask(statement));
}

void CacheManager::PushContactWrite(DBTask* task) {
  task->TouchesTable(CacheTable::kContacts);
  PushTask(task);
}

}  // namespace cache
