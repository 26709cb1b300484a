// Profile and settings calls are always answered, and the top bar shows
// the avatar the service holds.

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/account/config_operation.h"
#include "core/account/profile_operation.h"
#include "tests/account/account_fixtures.h"

namespace account_test {
namespace {

using data_layer_test::Recorder;
using data_layer_test::RecordInto;

// Every call is answered: one whose request cannot be made (no Worker
// thread) or cannot start (no client) is answered as failed, on a later
// turn of the loop, never within the call.
TEST_F(ProfileManagerTest, CallsThatCannotGoOutAreAnsweredAsFailed) {
  typedef Recorder<bool, int> CodeRecorder;
  typedef Recorder<bool, int, std::string> PhotoRecorder;
  typedef Recorder<bool, scoped_refptr<Protobuf::User>> UserRecorder;
  typedef Recorder<bool, scoped_refptr<Protobuf::SpaceInfo>> SpaceRecorder;
  struct Logs {
    CodeRecorder::Log code;
    PhotoRecorder::Log photo;
    UserRecorder::Log user;
    SpaceRecorder::Log space;
    size_t runs() const {
      return code.runs.size() + photo.runs.size() + user.runs.size() + space.runs.size();
    }
    bool failed() const {
      return (code.runs.size() == 1 && !std::get<0>(code.runs[0])) ||
             (photo.runs.size() == 1 && !std::get<0>(photo.runs[0])) ||
             (user.runs.size() == 1 && !std::get<0>(user.runs[0]) && !std::get<1>(user.runs[0])) ||
             (space.runs.size() == 1 && !std::get<0>(space.runs[0]) && !std::get<1>(space.runs[0]));
    }
  };
  const struct {
    const char* name;
    std::function<void(ProfileManager*, Logs*)> call;
    // The operation of the call, started without a client.
    std::function<void(const Brindle::ProfileOperationParts&)> start_without_client;
  } cases[] = {
      {"profile download",
       [](ProfileManager* m, Logs* l) {
         m->DownloadProfileUI(L"l", L"t",
                              RecordInto<bool, scoped_refptr<Protobuf::User>>(&l->user));
       },
       [](const Brindle::ProfileOperationParts& parts) {
         scoped_refptr<ProfileOperation> op(
             new ProfileOperation(ProfileOperation::DOWNLOAD_PROFILE, Protobuf::User(), parts));
         op->StartRequest(nullptr);
       }},
      {"profile upload",
       [](ProfileManager* m, Logs* l) {
         m->UploadProfileUI(Protobuf::User(),
                            RecordInto<bool, scoped_refptr<Protobuf::User>>(&l->user));
       },
       [](const Brindle::ProfileOperationParts& parts) {
         scoped_refptr<ProfileOperation> op(
             new ProfileOperation(ProfileOperation::UPLOAD_PROFILE, Protobuf::User(), parts));
         op->StartRequest(nullptr);
       }},
      {"storage space",
       [](ProfileManager* m, Logs* l) {
         m->GetSpaceInfoUI(42, RecordInto<bool, scoped_refptr<Protobuf::SpaceInfo>>(&l->space));
       },
       [](const Brindle::ProfileOperationParts& parts) {
         scoped_refptr<ConfigOperation>(new ConfigOperation(ConfigOperation::SPACE_INFO, parts))
             ->StartRequest(nullptr);
       }},
      {"password",
       [](ProfileManager* m, Logs* l) {
         m->UpdatePasswordUI(L"t", L"l", L"o", L"n", RecordInto<bool, int>(&l->code));
       },
       [](const Brindle::ProfileOperationParts& parts) {
         scoped_refptr<ConfigOperation>(
             new ConfigOperation(ConfigOperation::UPDATE_PASSWORD, parts))
             ->StartRequest(nullptr);
       }},
      {"e-mail code",
       [](ProfileManager* m, Logs* l) {
         m->RequestVerifyCodeForEmailUI(L"a@b", RecordInto<bool, int>(&l->code));
       },
       [](const Brindle::ProfileOperationParts& parts) {
         scoped_refptr<ConfigOperation>(
             new ConfigOperation(ConfigOperation::VERIFY_CODE_FOR_EMAIL, parts))
             ->StartRequest(nullptr);
       }},
      {"e-mail verification",
       [](ProfileManager* m, Logs* l) {
         m->VerifyEmailUI(L"t", L"l", L"a@b", L"1", RecordInto<bool, int>(&l->code));
       },
       [](const Brindle::ProfileOperationParts& parts) {
         scoped_refptr<ConfigOperation>(new ConfigOperation(ConfigOperation::VERIFY_EMAIL, parts))
             ->StartRequest(nullptr);
       }},
      {"avatar upload",
       [](ProfileManager* m, Logs* l) {
         m->UploadPhotoUI(L"t", L"l", "jpeg", RecordInto<bool, int>(&l->code));
       },
       [](const Brindle::ProfileOperationParts& parts) {
         scoped_refptr<ConfigOperation>(new ConfigOperation(ConfigOperation::UPLOAD_PHOTO, parts))
             ->StartRequest(nullptr);
       }},
      {"avatar download",
       [](ProfileManager* m, Logs* l) {
         m->DownloadPhotoUI(L"t", L"l", RecordInto<bool, int, std::string>(&l->photo));
       },
       [](const Brindle::ProfileOperationParts& parts) {
         scoped_refptr<ConfigOperation>(new ConfigOperation(ConfigOperation::DOWNLOAD_PHOTO, parts))
             ->StartRequest(nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The request cannot start: the waiting call hears of it.
    Logs waiting;
    c.call(manager_, &waiting);
    c.start_without_client(Parts());
    EXPECT_EQ(0u, waiting.runs());
    RunPending();
    EXPECT_EQ(1u, waiting.runs());
    EXPECT_TRUE(waiting.failed());

    // No Worker thread: the call itself is answered.
    worker_.reset();
    Logs refused;
    c.call(manager_, &refused);
    EXPECT_EQ(0u, refused.runs());
    RunPending();
    EXPECT_EQ(1u, refused.runs());
    EXPECT_TRUE(refused.failed());
    worker_.reset(new data_layer_test::ParkedThread(BrindleThread::WORKER));
  }
}

// Two avatar uploads out at once; the service takes the first and refuses
// the second: the top bar shows the first image, the one the service holds.
TEST_F(AccountServiceTest, TheTopBarShowsTheAvatarTheServiceTook) {
  const std::string first = "first picture bytes";
  const std::string second = "second picture bytes";
  // The service runs this on its listener's threads, where a request may
  // still be inside it after the test body returned: it keeps its own copy.
  service_.SetInterceptor(
      [this, second](const fake::FakeRequest& request, const fake::Handler& next) {
        std::string plain;
        if (request.path == "uploadHeadPortrait" &&
            service_.Decrypt(service_.KeyOf(request), request.body, &plain) && plain == second)
          return fake::FakeResponse::Text(200, "3");  // refused by code
        return next(request);
      });
  ProfileManager* manager = ProfileManager::GetInstance();
  TopBar top_bar;
  manager->SetHeadPortraitView(&top_bar);

  typedef Recorder<bool, int> CodeRecorder;
  CodeRecorder::Log earlier, later;
  manager->UploadPhotoUI(L"mail", L"u@x.com", first, RecordInto<bool, int>(&earlier));
  manager->UploadPhotoUI(L"mail", L"u@x.com", second, RecordInto<bool, int>(&later));
  RunUntil([&] { return later.runs.size() == 1 && top_bar.images.size() == 1; });
  EXPECT_EQ(std::vector<std::string>{first}, top_bar.images);
  EXPECT_EQ(first, account_->Avatar(kUserId));
  EXPECT_TRUE(earlier.runs.empty());
  manager->ResetHeadPortraitView();
  service_.SetInterceptor(fake::Interceptor());
}

// A call answered by a code takes only a code: a "200" whose body holds
// none (a page of some proxy or of the service's front) is no "done", and
// the top bar keeps the avatar it had.
TEST_F(AccountServiceTest, ACodeReplyWithoutACodeIsAFailure) {
  typedef Recorder<bool, int> CodeRecorder;
  const struct {
    const char* path;
    std::function<void(ProfileManager*, CodeRecorder::Log*)> call;
  } cases[] = {
      {"modifyPassword",
       [](ProfileManager* m, CodeRecorder::Log* log) {
         m->UpdatePasswordUI(L"mail", L"u@x.com", L"old", L"new", RecordInto<bool, int>(log));
       }},
      {"sendmail",
       [](ProfileManager* m, CodeRecorder::Log* log) {
         m->RequestVerifyCodeForEmailUI(L"a@b.com", RecordInto<bool, int>(log));
       }},
      {"emailVerification",
       [](ProfileManager* m, CodeRecorder::Log* log) {
         m->VerifyEmailUI(L"mail", L"u@x.com", L"a@b.com", L"123456", RecordInto<bool, int>(log));
       }},
      {"uploadHeadPortrait",
       [](ProfileManager* m, CodeRecorder::Log* log) {
         m->UploadPhotoUI(L"mail", L"u@x.com", "new picture bytes", RecordInto<bool, int>(log));
       }},
  };
  ProfileManager* manager = ProfileManager::GetInstance();
  TopBar top_bar;
  manager->SetHeadPortraitView(&top_bar);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = c.path;
    service_.SetInterceptor([path](const fake::FakeRequest& request, const fake::Handler& next) {
      if (request.path == path)
        return fake::FakeResponse::Text(200, "<html><body>Service upkeep</body></html>");
      return next(request);
    });
    CodeRecorder::Log log;
    c.call(manager, &log);
    RunUntil([&] { return log.runs.size() == 1; });
    EXPECT_FALSE(std::get<0>(log.runs[0]));
  }
  RunPending();
  EXPECT_TRUE(top_bar.images.empty());
  manager->ResetHeadPortraitView();
  service_.SetInterceptor(fake::Interceptor());
}

}  // namespace
}  // namespace account_test
