/*
 * The account and the profile arrive separately, and each has a flag that holds back its getter
 * until then. SetAccount stores the account silently; OnProfile stores the profile and then tells
 * observers about both, so SetAccount has to come first. Requests go out through the proxy that
 * Init takes up and Shutdown lets go.
 */
#include "brindle/data/user_profile_model.h"

#include "brindle/data/data_proxy.h"

UserProfileModel::UserProfileModel()
    : user_id_(-1), male_(false), account_known_(false), profile_loaded_(false), proxy_(nullptr) {}

UserProfileModel::~UserProfileModel() {}

void UserProfileModel::Connect(DataProxy* proxy) { connected_proxy_ = proxy; }

bool UserProfileModel::Init() {
  // The strings keep their old text, but the getters give none of it out while these flags are
  // false.
  account_known_ = false;
  profile_loaded_ = false;
  male_ = false;
  user_id_ = -1;
  proxy_ = connected_proxy_;
  return true;
}

void UserProfileModel::Shutdown() { proxy_ = nullptr; }

void UserProfileModel::AddObserver(UserProfileObserver* observer) {
  observers_.AddObserver(observer);
}

void UserProfileModel::RemoveObserver(UserProfileObserver* observer) {
  observers_.RemoveObserver(observer);
}

void UserProfileModel::DownloadProfile() {
  // Before Init and after Shutdown there is no proxy, and the request is dropped silently.
  if (proxy_) proxy_->DownloadProfile();
}

void UserProfileModel::SetAccount(const std::wstring& account_type, const std::wstring& login_id,
                                  int64 user_id) {
  account_type_ = account_type;
  login_id_ = login_id;
  user_id_ = user_id;
  account_known_ = true;
}

bool UserProfileModel::GetUserId(int64* user_id) const {
  if (!account_known_) return false;
  if (user_id) *user_id = user_id_;
  return true;
}

bool UserProfileModel::GetProfile(std::wstring* display_name, std::wstring* email,
                                  std::wstring* mobile, bool* male) const {
  if (!profile_loaded_) return false;
  if (display_name) *display_name = display_name_;
  if (email) *email = email_;
  if (mobile) *mobile = mobile_;
  if (male) *male = male_;
  return true;
}

void UserProfileModel::OnProfile(const std::wstring& nick_name, const std::wstring& email,
                                 const std::wstring& mobile, bool male) {
  // The fallback is copied now: an empty nick name with login id "anna" is stored as "anna", and a
  // later SetAccount does not change it.
  display_name_ = nick_name.empty() ? login_id_ : nick_name;
  email_ = email;
  mobile_ = mobile;
  male_ = male;
  profile_loaded_ = true;
  // Every field is stored before the first call, so an observer that calls GetProfile from
  // OnAccount already gets the new profile.
  FOR_EACH_OBSERVER(UserProfileObserver, observers_, OnAccount(account_type_, login_id_, user_id_));
  FOR_EACH_OBSERVER(UserProfileObserver, observers_,
                    OnProfile(display_name_, email_, mobile_, male_));
}
