#ifndef BRINDLE_DATA_USER_PROFILE_MODEL_H_
#define BRINDLE_DATA_USER_PROFILE_MODEL_H_

#include <string>

#include "base/basictypes.h"
#include "brindle/data/data_module.h"

// The user-profile module: the signed-in account (type, login id, user id)
// and its profile (nick name, e-mail, mobile, gender).
class UserProfileModel : public DataModule {
 public:
  UserProfileModel();

  // Forgets the account: the user id is unknown until SetAccount.
  bool Init() override;
  void Shutdown() override;

  // Keeps the account; observers are not told.
  virtual void SetAccount(const std::wstring& account_type, const std::wstring& login_id,
                          int64 user_id);
  // False until the account is known.
  bool GetUserId(int64* user_id) const;
  virtual void OnProfile(const std::wstring& nick_name, const std::wstring& email,
                         const std::wstring& mobile, bool male);

 protected:
  ~UserProfileModel() override;

 private:
  bool account_known_;
  std::wstring account_type_;
  std::wstring login_id_;
  int64 user_id_;
};

#endif  // BRINDLE_DATA_USER_PROFILE_MODEL_H_
