// Changes the GUI shows at once, refused by the service or lost on the way:
// the cache gets the value before the change back, the GUI hears it the way
// it heard the change, then the failure. Against the loopback fake service.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/proto/ClientExtend.pb.h"
#include "tests/fake_service/message_handlers.h"
#include "tests/library/library_test_util.h"

namespace library_test {
namespace {

// How a request goes wrong.
enum class Fault {
  kRefused,  // the service answers 500 and changes nothing
  kCut,      // the answer breaks off before its body; nothing changed
  kLate,     // handled as usual (a held request waits), then answered 500
};

const char* FaultName(Fault fault) { return fault == Fault::kRefused ? "refused" : "cut"; }

// Spoils the next request of a method and path (relative, exact) with a
// fault; each planned fault is used once.
class FaultPlan {
 public:
  void Add(const std::string& method, const std::string& path, Fault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    plan_[method + " " + path].push_back(fault);
  }
  fake::FakeResponse Apply(const fake::FakeRequest& request, const fake::Handler& next) {
    Fault fault;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = plan_.find(request.method + " " + request.path);
      if (found == plan_.end() || found->second.empty()) return next(request);
      fault = found->second.front();
      found->second.pop_front();
    }
    if (fault == Fault::kLate) next(request);
    if (fault != Fault::kCut) return fake::FakeResponse::Text(500, "refused");
    fake::FakeResponse cut = fake::FakeResponse::Text(200, std::string());
    cut.Header("Content-Length", "64");
    cut.close = true;
    return cut;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::deque<Fault> > plan_;
};

Protobuf::User Sharer(const std::string& login) {
  Protobuf::User user;
  user.set_login_id(login);
  user.set_account_type("mail");
  return user;
}

scoped_refptr<Protobuf::ShareToList> ShareList(const std::vector<std::string>& logins) {
  scoped_refptr<Protobuf::ShareToList> list(new Protobuf::ShareToList);
  for (const std::string& login : logins) *list->add_share_to() = Sharer(login);
  return list;
}

class RefusedChangesTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    service_.SetInterceptor([this](const fake::FakeRequest& request, const fake::Handler& next) {
      return faults_.Apply(request, next);
    });
  }
  void TearDown() override {
    service_.SetInterceptor(fake::Interceptor());
    LibraryTest::TearDown();
  }

  std::string Hex(int64 n) { return Id(n).ToHexString(); }

  FaultPlan faults_;
};

// A rename and a cover change, each refused and cut: the album comes back.
TEST_F(RefusedChangesTest, ARefusedAlbumChangeComesBack) {
  struct Case {
    const char* name;
    bool cover;  // else a rename
  } cases[] = {{"rename", false}, {"cover", true}};
  int64 album = 0;
  for (const Case& c : cases) {
    for (Fault fault : {Fault::kRefused, Fault::kCut}) {
      SCOPED_TRACE(std::string(c.name) + ", " + FaultName(fault));
      ++album;
      const int64 first = album * 10 + 1, second = album * 10 + 2;
      MakeAlbum(album, {first, second}, first);
      hub_.Clear();
      faults_.Add("PUT", "album", fault);
      if (c.cover)
        provider()->ChangeAlbumFaceID(Id(album), Id(second));
      else
        provider()->RenameAlbum(Id(album), L"新名字");
      RunUntil([&] { return hub_.Count("change error " + Hex(album)) == 1; });
      Settle();

      // The cache holds the album as before.
      scoped_refptr<Protobuf::Collection> cached = CachedAlbum(Id(album));
      ASSERT_TRUE(cached.get());
      EXPECT_EQ("album " + std::to_string(album), cached->name());
      EXPECT_EQ(IdBytes(first), cached->face_photoid());
      // The GUI heard the album once the change was queued (with the change
      // if it was still waiting then), then as before, then the failure.
      EXPECT_EQ(2u, hub_.changed_albums.size());
      EXPECT_EQ(IdBytes(first), hub_.changed_albums.back()->face_photoid());
      EXPECT_EQ("album " + std::to_string(album), hub_.changed_albums.back()->name());
      EXPECT_EQ("change error " + Hex(album), hub_.events.back());
      EXPECT_EQ("album " + std::to_string(album), library_->AlbumName(IdBytes(album)));
    }
  }
}

// The share list the cache keeps after a refusal is the one the service
// holds: the part of the change that went through, and no more.
TEST_F(RefusedChangesTest, ARefusedShareListChangeKeepsWhatTheServiceHolds) {
  struct Case {
    const char* name;
    const char* refused;  // "deleting", "adding" or "both"
    std::vector<std::string> held;
  } cases[] = {
      {"removal refused", "deleting", {"a", "b", "c"}},
      {"addition refused", "adding", {"b"}},
      {"both refused", "both", {"a", "b"}},
  };
  int64 album = 0;
  for (const Case& c : cases) {
    for (Fault fault : {Fault::kRefused, Fault::kCut}) {
      SCOPED_TRACE(std::string(c.name) + ", " + FaultName(fault));
      ++album;
      MakeAlbum(album, {}, -1);
      library_->SetShareList(IdBytes(album), {{"a", "mail"}, {"b", "mail"}});
      cache()->SetCollectionSharedList(Id(album), ShareList({"a", "b"}));
      hub_.Clear();
      const std::string what = c.refused;
      if (what != "adding") faults_.Add("PUT", "album/sharers/deleting", fault);
      if (what != "deleting") faults_.Add("PUT", "album/sharers/adding", fault);

      // {a, b} -> {b, c}: a removed, c added.
      provider()->ChangeAlbumShareToList(Id(album), ShareList({"b", "c"}));
      RunUntil([&] { return hub_.Count("share error") == 1; });
      Settle();
      EXPECT_EQ(c.held, CachedShareLogins(Id(album)));
      EXPECT_EQ(c.held, library_->ShareList(IdBytes(album)));
      // Told: the requested count at once, then the count the service holds.
      EXPECT_EQ(2, hub_.Count("shared " + Hex(album)));
      EXPECT_EQ(static_cast<int>(c.held.size()), hub_.shared_counts[Id(album)]);
    }
  }

  // A list changed again before the refusal came stays as the later change
  // made it.
  ++album;
  MakeAlbum(album, {}, -1);
  cache()->SetCollectionSharedList(Id(album), ShareList({"a"}));
  library_->SetShareList(IdBytes(album), {{"a", "mail"}});
  hub_.Clear();
  library_->HoldRequests("album/sharers/adding");
  faults_.Add("PUT", "album/sharers/adding", Fault::kLate);
  provider()->ChangeAlbumShareToList(Id(album), ShareList({"a", "b"}));
  ASSERT_TRUE(library_->WaitForWaitingRequests(1, std::chrono::seconds(30)));
  cache()->SetCollectionSharedList(Id(album), ShareList({"z"}));
  library_->ReleaseRequests();
  RunUntil([&] { return hub_.Count("share error") == 1; });
  Settle();
  EXPECT_EQ(std::vector<std::string>({"z"}), CachedShareLogins(Id(album)));
}

// A note or a turn the service refuses: the record before it comes back to
// the cache and to the GUI. What goes out is the whole record as the service
// holds it (not this computer's copy of it), with the change over it and
// without what only this computer knows.
TEST_F(RefusedChangesTest, ARefusedPhotoChangeComesBackAndWholeRecordsGoOut) {
  struct Case {
    const char* name;
    bool had_comment;
    bool turn;  // else a note
  } cases[] = {
      {"note over a note", true, false},
      {"first note", false, false},
      {"turn", true, true},
  };
  int64 n = 50;
  for (const Case& c : cases) {
    for (Fault fault : {Fault::kRefused, Fault::kCut}) {
      SCOPED_TRACE(std::string(c.name) + ", " + FaultName(fault));
      ++n;
      scoped_refptr<Protobuf::Photo> stored(new Protobuf::Photo);
      stored->set_id(IdBytes(n));
      stored->set_name("photo.jpg");
      stored->set_width(640);
      stored->set_orientation(1);
      if (c.had_comment) stored->set_comment("old note");
      // As an import stores it.
      stored->SetExtension(Protobuf::PhotoExtend::src_file, "/home/me/photo.jpg");
      stored->SetExtension(Protobuf::PhotoExtend::original_file, "/home/me/photo.jpg");
      cache()->UpdatePhoto(stored);
      fake::FakePhoto service_photo;
      service_photo.id = IdBytes(n);
      service_photo.name = "photo.jpg";
      library_->AddPhoto(std::string(), service_photo);
      hub_.Clear();
      service_.ClearRequests();
      faults_.Add("PUT", "photo", fault);

      // As the data proxy sends it: the photo's id and the field changed.
      scoped_refptr<Protobuf::Photo> change(new Protobuf::Photo);
      change->set_id(IdBytes(n));
      if (c.turn)
        change->set_orientation(6);
      else
        change->set_comment("new note");
      provider()->ChangePhotoMetadata(change);
      RunUntil([&] { return hub_.Count("change photo error " + Hex(n)) == 1; });
      Settle();

      Protobuf::Photo sent;
      ASSERT_EQ(1u, service_.RequestsFor("photo").size());
      ASSERT_TRUE(fake::ParseRequestMessage(service_, service_.RequestsFor("photo")[0],
                                            kTransferKey, &sent));
      EXPECT_EQ("photo.jpg", sent.name());
      EXPECT_FALSE(sent.has_width()) << "this computer's copy of a field goes nowhere";
      EXPECT_EQ(c.turn ? 6 : 0, sent.orientation());
      EXPECT_EQ(c.turn ? "" : "new note", sent.comment());
      EXPECT_FALSE(sent.HasExtension(Protobuf::PhotoExtend::src_file));

      PhotosRecorder::Log log;
      provider()->GetPhotos(IdList({n}), RecordInto(&log));
      RunUntil([&] { return log.runs.size() == 1; });
      ASSERT_EQ(1, std::get<0>(log.runs[0])->photos_size());
      const Protobuf::Photo& cached = std::get<0>(log.runs[0])->photos(0);
      EXPECT_EQ(1, cached.orientation());
      EXPECT_EQ(c.had_comment, cached.has_comment());
      if (c.had_comment) {
        EXPECT_EQ("old note", cached.comment());
      }
      EXPECT_EQ("/home/me/photo.jpg", cached.GetExtension(Protobuf::PhotoExtend::src_file));
      // Heard: the record with the change once it was queued, the record
      // as before, then the failure.
      EXPECT_EQ((std::vector<std::string>{"photo " + Hex(n), "photo " + Hex(n),
                                          "change photo error " + Hex(n)}),
                hub_.events);
    }
  }
}

// Contacts the service refuses to change: the failure carries what the
// cache holds, and the cache is left as it was.
TEST_F(RefusedChangesTest, RefusedContactChangesAreTold) {
  scoped_refptr<Protobuf::Contact> kept(new Protobuf::Contact);
  kept->set_ownerid(kUserId);
  kept->set_contractid(8);
  kept->set_memo("old");
  kept->set_loginid("li@z.com");
  cache()->AddNewContact(kept);
  library_->AddContact(kUserId, 8, "old");
  library_->AddUser({"new@z.com", "mail", 9, ""});

  for (Fault fault : {Fault::kRefused, Fault::kCut}) {
    SCOPED_TRACE(FaultName(fault));
    hub_.Clear();
    scoped_refptr<Protobuf::Contact> changed(new Protobuf::Contact(*kept));
    changed->set_memo("changed");
    faults_.Add("PUT", "users/default/contacts", fault);
    provider()->ModifyNewContact(changed);
    faults_.Add("DELETE", "users/default/contacts", fault);
    provider()->DeleteNewContact(kept);
    scoped_refptr<Protobuf::Contact> added(new Protobuf::Contact);
    added->set_ownerid(kUserId);
    added->set_contractid(9);
    faults_.Add("POST", "users/default/contacts", fault);
    provider()->AddNewContact(added, nullptr);
    RunUntil([&] {
      return hub_.Count("modify contact error 8 old") == 1 &&
             hub_.Count("delete contact error 8") == 1 && hub_.Count("add contact error 9") == 1;
    });
    Settle();
    scoped_refptr<Protobuf::ContactList> cached = CachedContacts();
    ASSERT_EQ(1, cached->contacts_size());
    EXPECT_EQ("old", cached->contacts(0).memo());
    EXPECT_EQ("old", library_->ContactMemo(kUserId, 8));
    EXPECT_FALSE(library_->HasContact(kUserId, 9));
  }
}

}  // namespace
}  // namespace library_test
