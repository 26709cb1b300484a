#include "brindle/data/user_profile_model.h"

UserProfileModel::UserProfileModel() : account_known_(false), user_id_(-1) {}
UserProfileModel::~UserProfileModel() {}

bool UserProfileModel::Init() {
  account_known_ = false;
  user_id_ = -1;
  return true;
}

void UserProfileModel::Shutdown() {}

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

void UserProfileModel::OnProfile(const std::wstring& nick_name, const std::wstring& email,
                                 const std::wstring& mobile, bool male) {}
