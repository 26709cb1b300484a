/*
 * Plays the account side of the fake service: push polls, activity log, invitations, profiles,
 * storage space, passwords, mail codes and avatars. A test scripts the answers through the
 * setters, and the handlers registered by the constructor read that state when requests arrive.
 * One mutex guards the scripted state and the counters, and one condition variable announces
 * changes to polls, held avatar requests, waiting tests and the destructor. Setters and getters
 * take the mutex themselves, so a handler must not call them while holding it. The FakeService
 * must outlive this object, because the destructor still calls it.
 */
#include "tests/fake_service/account_handlers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/proto/Protobuf.pb.h"
#include "tests/fake_service/handler_util.h"
#include "tests/fake_service/message_handlers.h"

namespace fake {

namespace {

// Matched by position with the method table in the constructor: entry 3, "userinfo", is served by
// the fourth method, HandleUserInfo. Add, remove or reorder entries in both tables together, since
// the registering loop takes its bound from the methods alone.
const char* const kPaths[][2] = {
    {"GET", "userrss/test"},       {"GET", "homelog/getByTime"}, {"POST", "token/tgs"},
    {"GET", "userinfo"},           {"PUT", "updateUserProfile"}, {"GET", "users/default/spaceinfo"},
    {"PUT", "modifyPassword"},     {"POST", "sendmail"},         {"POST", "emailVerification"},
    {"PUT", "uploadHeadPortrait"}, {"GET", "getHeadPortrait"},
};

// Outcomes travel as a decimal number in the body of an HTTP 200, so a client has to read the body
// to see a refusal.
FakeResponse Code(int code) { return FakeResponse::Text(200, std::to_string(code)); }

// An empty nick name or e-mail is left unset, so the receiver's has_ check tells "none" from a
// value. The other fields are set even when empty.
void ToMessage(const FakeProfile& profile, Protobuf::User* user) {
  user->set_login_id(profile.login_id);
  user->set_account_type(profile.account_type);
  if (!profile.nick_name.empty()) user->set_nick_name(profile.nick_name);
  user->set_id(profile.user_id);
  if (!profile.email.empty()) user->set_email(profile.email);
  user->set_email_verified(profile.email_verified);
}

}  // namespace

AccountService::AccountService(FakeService* service) : service_(service) {
  typedef FakeResponse (AccountService::*Method)(const FakeRequest&);
  const Method methods[] = {
      &AccountService::HandlePush,           &AccountService::HandleHomeLog,
      &AccountService::HandleInvite,         &AccountService::HandleUserInfo,
      &AccountService::HandleUpdateProfile,  &AccountService::HandleSpaceInfo,
      &AccountService::HandleModifyPassword, &AccountService::HandleSendMail,
      &AccountService::HandleVerifyEmail,    &AccountService::HandleUploadAvatar,
      &AccountService::HandleDownloadAvatar,
  };
  for (size_t i = 0; i < sizeof(methods) / sizeof(methods[0]); ++i) {
    Method method = methods[i];
    // The handler captures |this|, which is why the destructor has to remove the paths and wait
    // for running calls before the members go away.
    service_->AddHandler(kPaths[i][0], kPaths[i][1], [this, method](const FakeRequest& request) {
      {
        // Counted in a scope of its own: the method called next locks mutex_ itself, and a
        // std::mutex cannot be taken twice by one thread.
        std::lock_guard<std::mutex> lock(mutex_);
        ++active_calls_;
      }
      FakeResponse response = (this->*method)(request);
      // Held until the lambda returns, so the destructor cannot see the count at zero and destroy
      // changed_ while notify_all is still using it.
      std::lock_guard<std::mutex> lock(mutex_);
      --active_calls_;
      changed_.notify_all();
      return response;
    });
  }
}

AccountService::~AccountService() {
  // The paths go first, so that new requests do not prolong the wait below, and before mutex_ is
  // taken, because running handlers need it to finish.
  for (const auto& path : kPaths) service_->RemoveHandler(path[0], path[1]);
  std::unique_lock<std::mutex> lock(mutex_);
  // Makes WaitLocked give up, so a held poll or avatar request ends now and not at its time limit.
  closing_ = true;
  changed_.notify_all();
  // Handlers still running hold no reference to anything after they return.
  changed_.wait(lock, [this] { return active_calls_ == 0; });
}

// Waits until |done| holds, and returns false on the time limit or on shutdown. The caller holds
// |lock|, and |done| is evaluated under it. Because |done| is tested first, a condition already
// met wins even with a zero limit or during shutdown. On true the lock is still held, so the
// caller can act on what |done| saw.
template <class Predicate>
bool AccountService::WaitLocked(std::unique_lock<std::mutex>* lock, std::chrono::milliseconds limit,
                                Predicate done) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (closing_ || service_->stopping()) return false;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Sleeps are cut to 20 ms because nothing here notifies changed_ when the service starts
    // stopping; stopping() has to be polled. A limit of 50 ms is waited in slices of about 20, 20
    // and 10. The explicit duration type is needed since std::min takes two arguments of one type.
    auto slice = std::min<std::chrono::steady_clock::duration>(deadline - now,
                                                               std::chrono::milliseconds(20));
    changed_.wait_for(*lock, slice);
  }
  return true;
}

// Push messages -------------------------------------------------------------

void AccountService::QueuePushReply(const PushReply& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  push_replies_.push_back(reply);
  changed_.notify_all();
}

void AccountService::set_push_hold(std::chrono::milliseconds hold) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A poll works out its deadline when it starts waiting, so a new hold applies to later polls and
  // leaves waiting ones as they are.
  push_hold_ = hold;
}

int AccountService::push_polls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return push_polls_;
}

int AccountService::waiting_polls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_polls_;
}

// |count| is compared with the running total, not with polls from now on: to wait for one more,
// pass push_polls() + 1. A poll counts on arrival, before it is answered.
bool AccountService::WaitForPushPolls(int count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return push_polls_ >= count; });
}

// A long poll: it waits up to push_hold_ for a fitting reply and otherwise answers an empty JSON
// list. With replies queued for user 7 and then for anyone, a poll by user 5 takes the second and
// leaves the first in place.
FakeResponse AccountService::HandlePush(const FakeRequest& request) {
  const int64_t user = service_->UserOf(request);
  std::unique_lock<std::mutex> lock(mutex_);
  ++push_polls_;
  ++waiting_polls_;
  // Wakes WaitForPushPolls, which watches the total just raised.
  changed_.notify_all();
  // The first reply for anyone or for this poll's user.
  auto next = [this, user] {
    return std::find_if(push_replies_.begin(), push_replies_.end(),
                        [user](const PushReply& r) { return r.user_id < 0 || r.user_id == user; });
  };
  bool answered =
      WaitLocked(&lock, push_hold_, [this, &next] { return next() != push_replies_.end(); });
  --waiting_polls_;
  changed_.notify_all();
  if (!answered) return FakeResponse::Text(200, "[]");
  // Searched again because the wait releases the lock, and other threads may change the queue
  // meanwhile. The lock is held from the successful test to the erase, so the reply is still there
  // and goes to one poll only.
  auto found = next();
  PushReply reply = *found;
  push_replies_.erase(found);
  return FakeResponse::Bytes(reply.status, "text/plain; charset=utf-8", reply.body);
}

// Activity log --------------------------------------------------------------

void AccountService::SetHomeLog(const std::string& json) {
  std::lock_guard<std::mutex> lock(mutex_);
  home_log_ = json;
}

void AccountService::SetHomeLog(int64_t user_id, const std::string& json) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Takes the place of the common log for this user, even when |json| is empty, since
  // HandleHomeLog looks only for an entry.
  user_home_logs_[user_id] = json;
}

void AccountService::QueuePushFor(int64_t user_id, const std::string& json) {
  PushReply reply;
  reply.body = json;
  // A negative id would make the reply fit any user's poll.
  reply.user_id = user_id;
  QueuePushReply(reply);
}

// The count and the two times are only checked for presence and, for the count, form; they do not
// filter the log, which is sent whole. The body is encrypted with the session key, so a request
// without one is refused first.
FakeResponse AccountService::HandleHomeLog(const FakeRequest& request) {
  std::string key = service_->KeyOf(request);
  if (key.empty()) return FakeResponse::Text(403, "not signed in");
  int64_t count = 0;
  if (!ParseInt64(request.Query("count"), &count) || request.Query("startTime").empty() ||
      request.Query("endTime").empty())
    return FakeResponse::Text(400, "count, startTime and endTime expected");
  std::string json;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The service is asked with mutex_ held, so UserOf must not wait for anything that needs this
    // mutex.
    auto own = user_home_logs_.find(service_->UserOf(request));
    json = own != user_home_logs_.end() ? own->second : home_log_;
  }
  std::string cipher;
  if (!service_->Encrypt(key, json, &cipher)) return FakeResponse::Text(500, "encrypt failed");
  return FakeResponse::Bytes(200, "text/plain", cipher);
}

// Invitations ---------------------------------------------------------------

void AccountService::SetInviteReply(int status, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Appends and does not replace: two calls script the next two requests, one reply each, in
  // order.
  invite_replies_.emplace_back(status, text);
}

FakeResponse AccountService::HandleInvite(const FakeRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Scripted replies come before the sign-in check, so they also reach a caller who is not signed
  // in. Once they are used up, the answer is built from the user: user 42 gets a link ending in
  // "from=42".
  if (!invite_replies_.empty()) {
    std::pair<int, std::string> reply = invite_replies_.front();
    invite_replies_.pop_front();
    return FakeResponse::Text(reply.first, reply.second);
  }
  int64_t user = service_->UserOf(request);
  if (user < 0) return FakeResponse::Text(200, "NOT_LOGIN");
  return FakeResponse::Text(200, "http://127.0.0.1/invite?from=" + std::to_string(user));
}

// Profile and storage space -------------------------------------------------

void AccountService::SetProfile(const FakeProfile& profile) {
  std::lock_guard<std::mutex> lock(mutex_);
  profiles_[profile.user_id] = profile;
}

bool AccountService::GetProfile(int64_t user_id, FakeProfile* profile) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = profiles_.find(user_id);
  // |profile| is left untouched when the user is unknown.
  if (found == profiles_.end()) return false;
  *profile = found->second;
  return true;
}

void AccountService::SetSpace(int64_t owner_id, const FakeSpace& space) {
  std::lock_guard<std::mutex> lock(mutex_);
  spaces_[owner_id] = space;
}

FakeResponse AccountService::HandleUserInfo(const FakeRequest& request) {
  std::string login = request.Query("loginname");
  std::string type = request.Query("type");
  Protobuf::User user;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Points into profiles_, so the message is filled before the lock is released. The type is
    // compared only when both the request and the profile name one, and if several profiles fit,
    // the last one visited is used.
    const FakeProfile* match = nullptr;
    for (const auto& entry : profiles_) {
      if (entry.second.login_id == login &&
          (type.empty() || entry.second.account_type.empty() || entry.second.account_type == type))
        match = &entry.second;
    }
    if (!match) return FakeResponse::Text(404, "no such user");
    ToMessage(*match, &user);
  }
  return MessageResponse(*service_, user, service_->KeyOf(request));
}

FakeResponse AccountService::HandleUpdateProfile(const FakeRequest& request) {
  int64_t user_id = service_->UserOf(request);
  std::string key = service_->KeyOf(request);
  if (user_id < 0) return FakeResponse::Text(403, "not signed in");
  Protobuf::User user;
  if (!ParseRequestMessage(*service_, request, key, &user))
    return FakeResponse::Text(400, "Protobuf.User expected");
  Protobuf::User reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Creates the profile on a user's first update. Only fields present in the message are taken
    // over, so one carrying just a nick name keeps the stored login and e-mail. The id comes from
    // the session, not from the message.
    FakeProfile& profile = profiles_[user_id];
    profile.user_id = user_id;
    if (user.has_login_id()) profile.login_id = user.login_id();
    if (user.has_account_type()) profile.account_type = user.account_type();
    if (user.has_nick_name()) profile.nick_name = user.nick_name();
    if (user.has_email()) profile.email = user.email();
    ToMessage(profile, &reply);
  }
  return MessageResponse(*service_, reply, key);
}

FakeResponse AccountService::HandleSpaceInfo(const FakeRequest& request) {
  int64_t owner = 0;
  if (!ParseInt64(request.Query("ownerId"), &owner))
    return FakeResponse::Text(400, "ownerId expected");
  Protobuf::SpaceInfo info;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = spaces_.find(owner);
    if (found == spaces_.end()) return FakeResponse::Text(404, "no such owner");
    info.set_ownerid(owner);
    info.set_basesize(found->second.base_size);
    info.set_albumusedsize(found->second.album_used);
    info.set_eventusedsize(found->second.event_used);
    info.set_totalsize(found->second.total_size);
  }
  return MessageResponse(*service_, info, service_->KeyOf(request));
}

// Password and e-mail -------------------------------------------------------

void AccountService::SetPassword(const std::string& login_id, const std::string& password) {
  {
    // Released before the service is called, so the two objects' locks are not nested here.
    std::lock_guard<std::mutex> lock(mutex_);
    passwords_[login_id] = password;
  }
  // The next log-in takes the new password.
  service_->SetAccountPassword(login_id, password);
}

// A password set here comes before the one in the service's account list. An empty result means
// that neither knows the login, which HandleModifyPassword reports as kUnknownUser.
std::string AccountService::Password(const std::string& login_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = passwords_.find(login_id);
  if (found != passwords_.end()) return found->second;
  FakeAccount account;
  if (service_->AccountFor(login_id, std::string(), &account)) return account.password;
  return std::string();
}

FakeResponse AccountService::HandleModifyPassword(const FakeRequest& request) {
  if (!request.tls) return FakeResponse::Text(403, "https required");
  std::string login = request.Query("loginId");
  std::string old_password = request.Query("oldPassword");
  std::string new_password = request.Query("newPassword");
  if (login.empty() || request.Query("sourceType").empty())
    return FakeResponse::Text(400, "loginId and sourceType expected");
  // Password and SetPassword each lock for themselves, so this handler holds no lock across the
  // check and the change.
  std::string current = Password(login);
  if (current.empty()) return Code(kUnknownUser);
  if (current != old_password || new_password.empty()) return Code(kWrongPassword);
  SetPassword(login, new_password);
  return Code(kOk);
}

void AccountService::set_mail_code(const std::string& code) {
  std::lock_guard<std::mutex> lock(mutex_);
  mail_code_ = code;
}

int AccountService::mails_sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mails_sent_;
}

FakeResponse AccountService::HandleSendMail(const FakeRequest& request) {
  std::string email = request.Query("email");
  if (email.find('@') == std::string::npos) return Code(kWrongCode);
  std::lock_guard<std::mutex> lock(mutex_);
  // The code is copied at sending time: a later set_mail_code does not alter codes already sent,
  // while a second mail to the same address replaces the first code.
  mailed_codes_[email] = mail_code_;
  ++mails_sent_;
  return Code(kOk);
}

FakeResponse AccountService::HandleVerifyEmail(const FakeRequest& request) {
  std::string email = request.Query("email");
  std::string login = request.Query("loginId");
  std::lock_guard<std::mutex> lock(mutex_);
  auto mailed = mailed_codes_.find(email);
  if (mailed == mailed_codes_.end() || mailed->second != request.Query("verifyCode"))
    return Code(kWrongCode);
  // Profiles are keyed by user id, so finding a login takes a walk over all of them.
  for (auto& entry : profiles_) {
    if (entry.second.login_id == login) {
      entry.second.email = email;
      entry.second.email_verified = true;
    }
  }
  return Code(kOk);
}

// Avatars -------------------------------------------------------------------

void AccountService::SetAvatar(int64_t user_id, const std::string& image) {
  std::lock_guard<std::mutex> lock(mutex_);
  avatars_[user_id] = image;
}

std::string AccountService::Avatar(int64_t user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = avatars_.find(user_id);
  return found == avatars_.end() ? std::string() : found->second;
}

// Pass 0 for the requests that named no userId; HandleDownloadAvatar counts those under 0, not
// under the signed-in user.
int AccountService::avatar_downloads(int64_t user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = avatar_downloads_.find(user_id);
  return found == avatar_downloads_.end() ? 0 : found->second;
}

void AccountService::HoldAvatars(bool hold) {
  std::lock_guard<std::mutex> lock(mutex_);
  hold_avatars_ = hold;
  // Ending the hold must also move the counter, because requests already waiting watch the counter
  // and not the flag.
  if (!hold) ++avatar_release_;
  changed_.notify_all();
}

void AccountService::ReleaseAvatars() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Frees the requests waiting now but leaves the hold on, so later ones wait for the next
  // release.
  ++avatar_release_;
  changed_.notify_all();
}

int AccountService::waiting_avatar_requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_avatars_;
}

FakeResponse AccountService::HandleUploadAvatar(const FakeRequest& request) {
  int64_t user = service_->UserOf(request);
  std::string key = service_->KeyOf(request);
  if (user < 0 || key.empty()) return FakeResponse::Text(403, "not signed in");
  if (request.Query("loginId").empty() || request.Query("sourceType").empty())
    return FakeResponse::Text(400, "loginId and sourceType expected");
  std::string image;
  // A missing body, a failed decryption and an empty picture all give kBadPicture. The decrypted
  // bytes are stored without checking that they are an image.
  if (request.body.empty() || !service_->Decrypt(key, request.body, &image) || image.empty())
    return Code(kBadPicture);
  SetAvatar(user, image);
  return Code(kOk);
}

FakeResponse AccountService::HandleDownloadAvatar(const FakeRequest& request) {
  int64_t requested = 0;
  bool has_id = !request.Query("userId").empty();
  if (has_id && !ParseInt64(request.Query("userId"), &requested))
    return FakeResponse::Text(400, "userId: decimal expected");
  int64_t self = service_->UserOf(request);
  std::string key = service_->KeyOf(request);
  int64_t owner = has_id ? requested : self;
  std::string image;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ++avatar_downloads_[has_id ? requested : 0];
    if (hold_avatars_) {
      // Remembers the release count on arrival. A request that sees 3 goes on once it becomes 4,
      // while one arriving after that sees 4 and waits for the next release.
      uint64_t release = avatar_release_;
      ++waiting_avatars_;
      changed_.notify_all();
      // The result is ignored: after 60 seconds or on shutdown the request goes on and is answered
      // as usual.
      WaitLocked(&lock, std::chrono::seconds(60),
                 [this, release] { return avatar_release_ != release; });
      --waiting_avatars_;
      changed_.notify_all();
    }
    // Looked up after the wait, so an avatar set during the hold is the one delivered.
    auto found = avatars_.find(owner);
    if (found != avatars_.end()) image = found->second;
  }
  // Checked only now, so a request that is not signed in is also counted and held before it is
  // refused.
  if (self < 0 || key.empty()) return FakeResponse::Text(403, "not signed in");
  if (image.empty()) return Code(kNoPicture);
  std::string cipher;
  if (!service_->Encrypt(key, image, &cipher)) return FakeResponse::Text(500, "encrypt failed");
  return FakeResponse::Bytes(200, "image/jpeg", cipher);
}

}  // namespace fake
