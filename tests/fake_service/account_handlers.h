// Account services of the fake: push messages ("userrss/test", long-polled),
// the activity log, invitations, profile, storage space, password change,
// e-mail verification and avatars.
//
//   fake::FakeService service;
//   fake::AccountService account(&service);   // registers the handlers
//   ASSERT_TRUE(service.Start());
//   account.QueuePush("[{...}]");              // answers the waiting poll
//   ...
//   service.Stop();  // before |account| goes, so that no handler still runs
//
// Replies that the client reads enciphered (the activity log, message
// replies, avatars) are enciphered under the transfer key of the request's
// user (FakeService::KeyOf); "userrss/test" and the short text replies are
// plain.

#ifndef TESTS_FAKE_SERVICE_ACCOUNT_HANDLERS_H_
#define TESTS_FAKE_SERVICE_ACCOUNT_HANDLERS_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "tests/fake_service/fake_service.h"

namespace fake {

// One answer to a "userrss/test" poll.
struct PushReply {
  int status = 200;
  std::string body;      // JSON text, sent as it is
  int64_t user_id = -1;  // whose poll takes it; -1: anyone's
};

// A stored profile ("userinfo", "updateUserProfile").
struct FakeProfile {
  std::string login_id;
  std::string account_type;
  std::string nick_name;
  int64_t user_id = 0;
  std::string email;
  bool email_verified = false;
};

// A stored storage-space record ("users/default/spaceinfo").
struct FakeSpace {
  int32_t base_size = 0;
  int64_t album_used = 0;
  int64_t event_used = 0;
  int32_t total_size = 0;
};

class AccountService {
 public:
  // Reply codes of the short text replies.
  static constexpr int kOk = 0;
  static constexpr int kWrongPassword = 1;
  static constexpr int kWrongCode = 2;
  static constexpr int kBadPicture = 3;
  // A user who never set an avatar: the service answers SPACE_LIMITATION's
  // number, which the client takes as "no avatar of its own".
  static constexpr int kNoPicture = 126;
  static constexpr int kUnknownUser = 5;

  explicit AccountService(FakeService* service);
  ~AccountService();  // wakes waiting polls
  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  // Push polls wait until a reply is queued, the hold time passes (then
  // "[]" is sent) or the service stops.
  void QueuePush(const std::string& json) { QueuePushReply(PushReply{200, json}); }
  void QueuePushReply(const PushReply& reply);
  void set_push_hold(std::chrono::milliseconds hold);
  // Number of polls received, and waiting until |count| were received.
  int push_polls() const;
  bool WaitForPushPolls(int count, std::chrono::milliseconds limit) const;
  // Number of polls waiting for a reply now.
  int waiting_polls() const;

  // The JSON text of "homelog/getByTime": for every user, or for one user
  // (which then wins over the text for every user).
  void SetHomeLog(const std::string& json);
  void SetHomeLog(int64_t user_id, const std::string& json);
  // Queues a push reply for one user's polls only.
  void QueuePushFor(int64_t user_id, const std::string& json);

  // "token/tgs": the next replies (status, text); the default answer is 200
  // with an invitation address.
  void SetInviteReply(int status, const std::string& text);

  void SetProfile(const FakeProfile& profile);
  bool GetProfile(int64_t user_id, FakeProfile* profile) const;
  void SetSpace(int64_t owner_id, const FakeSpace& space);

  // The password of a login id ("modifyPassword" checks and replaces it);
  // the log-in takes it too when the service has an account of that id.
  void SetPassword(const std::string& login_id, const std::string& password);
  std::string Password(const std::string& login_id) const;

  // The code "sendmail" mails to an address (every address gets this one).
  void set_mail_code(const std::string& code);
  int mails_sent() const;

  // A user's avatar (plain image bytes); "uploadHeadPortrait" replaces it.
  void SetAvatar(int64_t user_id, const std::string& image);
  std::string Avatar(int64_t user_id) const;
  // Number of "getHeadPortrait" requests per user id asked for (0 = own).
  int avatar_downloads(int64_t user_id) const;
  // Holds "getHeadPortrait" replies until ReleaseAvatars (or Stop).
  void HoldAvatars(bool hold);
  void ReleaseAvatars();
  int waiting_avatar_requests() const;

 private:
  FakeResponse HandlePush(const FakeRequest& request);
  FakeResponse HandleHomeLog(const FakeRequest& request);
  FakeResponse HandleInvite(const FakeRequest& request);
  FakeResponse HandleUserInfo(const FakeRequest& request);
  FakeResponse HandleUpdateProfile(const FakeRequest& request);
  FakeResponse HandleSpaceInfo(const FakeRequest& request);
  FakeResponse HandleModifyPassword(const FakeRequest& request);
  FakeResponse HandleSendMail(const FakeRequest& request);
  FakeResponse HandleVerifyEmail(const FakeRequest& request);
  FakeResponse HandleUploadAvatar(const FakeRequest& request);
  FakeResponse HandleDownloadAvatar(const FakeRequest& request);
  // Waits on |changed_| in short slices until |done| or the service stops
  // or |limit| passes; true when |done|.
  template <class Predicate>
  bool WaitLocked(std::unique_lock<std::mutex>* lock, std::chrono::milliseconds limit,
                  Predicate done);

  FakeService* service_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool closing_ = false;
  int active_calls_ = 0;  // handlers running now

  std::deque<PushReply> push_replies_;
  std::chrono::milliseconds push_hold_{std::chrono::seconds(20)};
  int push_polls_ = 0;
  int waiting_polls_ = 0;

  std::string home_log_ = "[]";
  std::map<int64_t, std::string> user_home_logs_;
  std::deque<std::pair<int, std::string>> invite_replies_;
  std::map<int64_t, FakeProfile> profiles_;
  std::map<int64_t, FakeSpace> spaces_;
  std::map<std::string, std::string> passwords_;
  std::string mail_code_ = "246810";
  std::map<std::string, std::string> mailed_codes_;
  int mails_sent_ = 0;
  std::map<int64_t, std::string> avatars_;
  std::map<int64_t, int> avatar_downloads_;
  bool hold_avatars_ = false;
  uint64_t avatar_release_ = 0;
  int waiting_avatars_ = 0;
};

}  // namespace fake

#endif  // TESTS_FAKE_SERVICE_ACCOUNT_HANDLERS_H_
