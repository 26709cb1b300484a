// A 200 whose body is not the answer of the request (a page some proxy or
// front end put in the service's place, junk, a message of another type)
// is a failure for every change the data layer sends: told as one, and
// nothing of the change is kept. An empty body, or the code the service
// sends, is an answer. Against the loopback fake service.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/account/profile_manager.h"
#include "tests/account/account_fixtures.h"
#include "tests/fake_service/message_handlers.h"
#include "tests/library/library_test_util.h"

namespace library_test {
namespace {

// How the service answers.
enum class Body {
  kPage,     // 200, an HTML page
  kJunk,     // 200, bytes that are neither a code nor a message
  kMessage,  // 200, a message of a type the request does not answer with
  kEmpty,    // the service's handler runs; its 200 comes with no body
  kCode,     // the service's handler runs and answers "0"
};

const char* BodyName(Body body) {
  switch (body) {
    case Body::kPage: return "a page";
    case Body::kJunk: return "junk";
    case Body::kMessage: return "a message of another type";
    case Body::kEmpty: return "an empty body";
    case Body::kCode: return "the code";
  }
  return "?";
}

// The reply |body| makes for |request| (|next| is the service's handler).
fake::FakeResponse OddAnswer(const fake::FakeService& service, Body body,
                             const fake::FakeRequest& request, const fake::Handler& next) {
  switch (body) {
    case Body::kPage: {
      fake::FakeResponse page =
          fake::FakeResponse::Text(200, "<html><body><h1>维护中</h1></body></html>");
      page.Header("Content-Type", "text/html; charset=utf-8");
      return page;
    }
    // The length is given because the bytes are not plain text: \x01, \xff and the four characters
    // of "{ok}" make 6. The second escape ends at the brace, which is no hex digit.
    case Body::kJunk: return fake::FakeResponse::Text(200, std::string("\x01\xff{ok}", 6));
    case Body::kMessage: {
      Protobuf::Photo other;
      // 999 is the id of no album, photo or contact the cases below make, so this photo cannot be
      // taken for one of theirs. It is built with the key of the request, so what is odd about it
      // is its type and not its encoding.
      other.set_id(IdBytes(999));
      other.set_name("not the answer");
      return fake::MessageResponse(service, other, service.KeyOf(request));
    }
    case Body::kEmpty: {
      fake::FakeResponse done = next(request);
      // The handler has run by now, so the service holds the change and just the reply loses its
      // body. A status other than 200 keeps its body and stays the failure it was.
      if (done.status == 200) done.body.clear();
      return done;
    }
    case Body::kCode: return next(request);
  }
  return next(request);
}

// Answers the next request of a method and path as planned.
class AnswerPlan {
 public:
  void Plan(const std::string& method, const std::string& path, Body body) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The key is method, space and path, such as "PUT album". Planning the same key again before
    // its request comes replaces the first plan.
    plan_[method + " " + path] = body;
  }
  fake::FakeResponse Answer(const fake::FakeService& service, const fake::FakeRequest& request,
                            const fake::Handler& next) {
    Body body;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = plan_.find(request.method + " " + request.path);
      if (found == plan_.end()) return next(request);
      body = found->second;
      // A plan serves one request. Without the erase, a later request of the same method and path
      // would get the odd answer too. The body is copied out first because the erase ends the
      // iterator.
      plan_.erase(found);
    }
    return OddAnswer(service, body, request, next);
  }

 private:
  // Guards plan_, which the test fills through Plan while the service looks things up in it
  // through Answer.
  std::mutex mutex_;
  std::map<std::string, Body> plan_;
};

class OddAnswersTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    service_.SetInterceptor([this](const fake::FakeRequest& request, const fake::Handler& next) {
      return answers_.Answer(service_, request, next);
    });
  }
  void TearDown() override {
    // The interceptor holds a pointer to this fixture, so it is taken off before the base class
    // tears down what it uses.
    service_.SetInterceptor(fake::Interceptor());
    LibraryTest::TearDown();
  }

  void Plan(const std::string& method, const std::string& path, Body body) {
    answers_.Plan(method, path, body);
  }
  // Ids stand in this form both in the hub's failure texts and in the path of a single album.
  std::string Hex(int64 n) { return Id(n).ToHexString(); }

  AnswerPlan answers_;
};

// One change the data layer sends: how it is asked for, the request it
// makes, how its failure is told, and what the cache holds of it before
// and after the service took it.
struct Operation {
  const char* name;
  const char* method;
  std::string path;  // "" : "album/<id of the case's album>"
  std::function<void(OddAnswersTest*, int64 album)> ask;
  // The exact text the hub is expected to record. It must match to the letter, since the test
  // counts it.
  std::function<std::string(int64 album)> failure;
};

// Runs every operation against every body, each pair on an album, photos and a contact of its own,
// so that what one case changed cannot hide or fake the result of another. A snapshot of the cache
// before the change is compared with one after it: it must differ when the service answered and be
// equal when it did not.
TEST_F(OddAnswersTest, A200ThatIsNotTheAnswerIsAFailure) {
  const int64 kContactBase = 700;
  // Asks for the instance at each call. The lambdas below capture this and the other locals by
  // reference, which holds because the table is used only inside this test.
  auto provider_of = [] { return Brindle::PhotoProvider::GetInstance(); };
  const std::vector<Operation> operations = {
      {"rename", "PUT", "album",
       [&](OddAnswersTest*, int64 a) { provider_of()->RenameAlbum(Id(a), L"新名字"); },
       [&](int64 a) { return "change error " + Hex(a); }},
      {"cover", "PUT", "album",
       [&](OddAnswersTest*, int64 a) { provider_of()->ChangeAlbumFaceID(Id(a), Id(a * 10 + 2)); },
       [&](int64 a) { return "change error " + Hex(a); }},
      {"album delete", "DELETE", "",
       [&](OddAnswersTest*, int64 a) { provider_of()->DeleteAlbum(Id(a)); },
       [&](int64 a) { return "delete error " + Hex(a); }},
      {"decline", "PUT", "albums/declining",
       [&](OddAnswersTest*, int64 a) { provider_of()->DenySharedAlbum(Id(a)); },
       [&](int64 a) { return "delete error " + Hex(a); }},
      {"photo deletion", "PUT", "album/photos/deleting",
       [&](OddAnswersTest*, int64 a) {
         provider_of()->DeletePhotoFromAlbum(Id(a), IdList({a * 10 + 1}));
       },
       [&](int64 a) { return "delete photos error " + Hex(a); }},
      {"move", "PUT", "album/photos/moving",
       [&](OddAnswersTest*, int64 a) {
         // Album 1 is the target of every move case. The snapshot looks at the album the photo
         // leaves, so photos gathered in album 1 by earlier cases do not matter.
         provider_of()->MovePhotos(Id(a), Id(1), IdList({a * 10 + 1}), nullptr);
       },
       [&](int64) { return std::string("move error"); }},
      {"share", "PUT", "album/sharers/adding",
       [&](OddAnswersTest*, int64 a) {
         scoped_refptr<Protobuf::ShareToList> list(new Protobuf::ShareToList);
         Protobuf::User* user = list->add_share_to();
         user->set_login_id("b@x.cn");
         user->set_account_type("mail");
         provider_of()->ChangeAlbumShareToList(Id(a), list);
       },
       [&](int64 a) { return "share error " + Hex(a); }},
      {"note", "PUT", "photo",
       [&](OddAnswersTest*, int64 a) {
         scoped_refptr<Protobuf::Photo> change(new Protobuf::Photo);
         // The failure names the photo and not the album: for album 2 it is photo 21.
         change->set_id(IdBytes(a * 10 + 1));
         change->set_comment("新备注");
         provider_of()->ChangePhotoMetadata(change);
       },
       [&](int64 a) { return "change photo error " + Hex(a * 10 + 1); }},
      {"nickname", "PUT", "users/default/contacts",
       [&](OddAnswersTest*, int64 a) {
         scoped_refptr<Protobuf::Contact> contact(new Protobuf::Contact);
         contact->set_ownerid(kUserId);
         contact->set_contractid(kContactBase + a);
         contact->set_memo("新昵称");
         provider_of()->ModifyNewContact(contact);
       },
       [&](int64 a) { return "modify contact error " + std::to_string(kContactBase + a); }},
      {"contact delete", "DELETE", "users/default/contacts",
       [&](OddAnswersTest*, int64 a) {
         scoped_refptr<Protobuf::Contact> contact(new Protobuf::Contact);
         contact->set_ownerid(kUserId);
         contact->set_contractid(kContactBase + a);
         provider_of()->DeleteNewContact(contact);
       },
       [&](int64 a) { return "delete contact error " + std::to_string(kContactBase + a); }},
  };

  // What the cache holds of everything a case's change may touch.
  auto cached = [&](int64 a) {
    std::string held;
    // A deleted or declined album shows up as "no album", which is how those two operations are
    // seen to be kept.
    scoped_refptr<Protobuf::Collection> album = CachedAlbum(Id(a));
    held += album ? "album " + album->name() + " face " +
                        std::to_string(UniqueID::FromBytes(album->face_photoid()).low)
                  : std::string("no album");
    for (const std::string& id : CachedPhotoIds(Id(a)))
      held += " " + std::to_string(UniqueID::FromBytes(id).low);
    held += " shares";
    for (const std::string& login : CachedShareLogins(Id(a))) held += " " + login;
    PhotosRecorder::Log photos;
    provider()->GetPhotos(IdList({a * 10 + 1}), RecordInto(&photos));
    // The cache answers later through the recorder, so the loop has to run until the one reply is
    // in.
    RunUntil([&] { return photos.runs.size() == 1; });
    // A photo that is gone gives no entry, and then the text has no note part.
    if (std::get<0>(photos.runs[0])->photos_size() > 0)
      held += " note " + std::get<0>(photos.runs[0])->photos(0).comment();
    scoped_refptr<Protobuf::ContactList> contacts = CachedContacts();
    // The list may be null when no contacts are cached; the loop is then skipped.
    for (int i = 0; contacts && i < contacts->contacts_size(); ++i) {
      // Contacts left by other cases stay in the list, so just this case's counts: 702 for album
      // 2.
      if (contacts->contacts(i).contractid() == kContactBase + a)
        held += " contact " + contacts->contacts(i).memo();
    }
    return held;
  };

  // Made before the loop as the target of the moves. The cases count on from it, the first one
  // using album 2.
  MakeAlbum(1, {});
  int64 album = 1;
  for (const Operation& operation : operations) {
    for (Body body : {Body::kPage, Body::kJunk, Body::kMessage, Body::kEmpty, Body::kCode}) {
      SCOPED_TRACE(std::string(operation.name) + ", answered with " + BodyName(body));
      const int64 a = ++album;
      // Album 2 gets photos 21 and 22. The cover case picks the second, while the deletion, move
      // and note cases work on the first.
      MakeAlbum(a, {a * 10 + 1, a * 10 + 2}, a * 10 + 1);
      scoped_refptr<Protobuf::Contact> contact(new Protobuf::Contact);
      contact->set_ownerid(kUserId);
      contact->set_contractid(kContactBase + a);
      contact->set_memo("旧昵称");
      // The old nickname goes into the cache and into the service's library, so both sides start
      // out alike.
      cache()->AddNewContact(contact);
      library_->AddContact(kUserId, kContactBase + a, "旧昵称");
      // Lets the set-up finish before the snapshot; a write landing later would look like a part
      // of the change.
      Settle();
      const std::string before = cached(a);
      const bool answered = body == Body::kEmpty || body == Body::kCode;
      const std::string path = operation.path.empty() ? "album/" + Hex(a) : operation.path;
      Plan(operation.method, path, body);
      // Several operations share a path such as "album", so the requests are counted from here and
      // not from zero.
      const size_t sent = service_.RequestsFor(path).size();
      // Some failure texts, such as "move error", carry no id; one left from the case before would
      // be counted again.
      hub_.Clear();

      operation.ask(this, a);
      const std::string failure = operation.failure(a);
      if (answered) {
        // Answered: the change is kept, nothing failed.
        RunUntil([&] { return service_.RequestsFor(path).size() > sent; });
        // Each operation in the table must change something the snapshot shows, or this wait is
        // never met. A new operation may need a new part in the snapshot.
        RunUntil([&] { return cached(a) != before; });
        Settle();
        EXPECT_EQ(0, hub_.Count(failure));
      } else {
        RunUntil([&] { return hub_.Count(failure) == 1; });
        // Gives a wrongly kept change time to reach the cache before the comparison.
        Settle();
        EXPECT_EQ(before, cached(a)) << "nothing of the change is kept";
      }
    }
  }
}

// The profile's download and upload answer with the profile: a 200 without
// it is a failure, told as one (the account page keeps what it showed).
class OddProfileAnswersTest : public account_test::AccountServiceTest {
 protected:
  void SetUp() override {
    account_test::AccountServiceTest::SetUp();
    service_.SetInterceptor([this](const fake::FakeRequest& request, const fake::Handler& next) {
      return answers_.Answer(service_, request, next);
    });
  }
  void TearDown() override {
    service_.SetInterceptor(fake::Interceptor());
    account_test::AccountServiceTest::TearDown();
  }

  AnswerPlan answers_;
};

// Calls download and upload with each listed body and checks the two values the callback gets: the
// success flag and the user must agree, true with a user or false with null.
TEST_F(OddProfileAnswersTest, AProfileReplyWithoutTheProfileIsAFailure) {
  typedef Recorder<bool, scoped_refptr<Protobuf::User> > UserRecorder;
  fake::FakeProfile profile;
  profile.login_id = "me@x.cn";
  profile.account_type = "mail";
  profile.nick_name = "我";
  profile.user_id = account_test::kUserId;
  // Gives the service a profile to answer with, so that a failure can come only from the planned
  // body.
  account_->SetProfile(profile);
  struct Call {
    const char* name;
    const char* method;
    const char* path;
    std::function<void(UserRecorder::Log*)> call;
  } calls[] = {
      {"download", "GET", "userinfo",
       [](UserRecorder::Log* log) {
         Brindle::ProfileManager::GetInstance()->DownloadProfileUI(
             L"me@x.cn", L"mail", RecordInto<bool, scoped_refptr<Protobuf::User> >(log));
       }},
      {"upload", "PUT", "updateUserProfile",
       [](UserRecorder::Log* log) {
         Protobuf::User user;
         user.set_login_id("me@x.cn");
         user.set_account_type("mail");
         user.set_nick_name("新的我");
         Brindle::ProfileManager::GetInstance()->UploadProfileUI(
             user, RecordInto<bool, scoped_refptr<Protobuf::User> >(log));
       }},
  };
  for (const Call& call : calls) {
    for (Body body : {Body::kPage, Body::kJunk, Body::kMessage, Body::kCode}) {
      SCOPED_TRACE(std::string(call.name) + ", answered with " + BodyName(body));
      answers_.Plan(call.method, call.path, body);
      // A new log for each call, so that one run in it is this call's own.
      UserRecorder::Log log;
      call.call(&log);
      RunUntil([&] { return log.runs.size() == 1; });
      // Here kCode stands for whatever the service's handler replies, which for these two requests
      // is the profile and not a bare "0".
      const bool answered = body == Body::kCode;
      EXPECT_EQ(answered, std::get<0>(log.runs[0]));
      EXPECT_EQ(answered, std::get<1>(log.runs[0]).get() != nullptr);
    }
  }
}

}  // namespace
}  // namespace library_test
