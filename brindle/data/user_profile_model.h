#ifndef BRINDLE_DATA_USER_PROFILE_MODEL_H_
#define BRINDLE_DATA_USER_PROFILE_MODEL_H_

#include <string>

#include "base/basictypes.h"
#include "base/observer_list.h"
#include "brindle/data/data_module.h"

class DataProxy;

// Told about the signed-in account and its profile.
class UserProfileObserver {
 public:
  virtual void OnAccount(const std::wstring& account_type, const std::wstring& login_id,
                         int64 user_id) = 0;
  virtual void OnProfile(const std::wstring& display_name, const std::wstring& email,
                         const std::wstring& mobile, bool male) = 0;

 protected:
  virtual ~UserProfileObserver() {}
};

// The user-profile module: the signed-in account (type, login id, user id)
// and its profile (display name, e-mail, mobile, gender).
class UserProfileModel : public DataModule {
 public:
  UserProfileModel();

  // The modules this one works with (not owned; the manager keeps them
  // as long as this one): given once by GuiDataManager before the first
  // Init, taken up again by every Init.
  void Connect(DataProxy* proxy);
  // Forgets the account and the profile: the user id is unknown until
  // SetAccount. Keeps the data proxy.
  bool Init() override;
  void Shutdown() override;

  void AddObserver(UserProfileObserver* observer);
  void RemoveObserver(UserProfileObserver* observer);

  // Learns the account at once and asks for the profile.
  void DownloadProfile();
  // Keeps the account; observers are not told.
  virtual void SetAccount(const std::wstring& account_type, const std::wstring& login_id,
                          int64 user_id);
  // False until the account is known.
  bool GetUserId(int64* user_id) const;
  // False until the profile arrived; fills the outputs given.
  bool GetProfile(std::wstring* display_name, std::wstring* email, std::wstring* mobile,
                  bool* male) const;
  // The profile arrived: an empty nick name shows the login id.
  virtual void OnProfile(const std::wstring& nick_name, const std::wstring& email,
                         const std::wstring& mobile, bool male);

 protected:
  ~UserProfileModel() override;

 private:
  ObserverList<UserProfileObserver> observers_;
  std::wstring account_type_;
  std::wstring login_id_;
  int64 user_id_;
  std::wstring display_name_;
  std::wstring email_;
  std::wstring mobile_;
  bool male_;
  bool account_known_;
  bool profile_loaded_;
  DataProxy* proxy_;
  // Given by Connect.
  DataProxy* connected_proxy_ = nullptr;
};

#endif  // BRINDLE_DATA_USER_PROFILE_MODEL_H_
