#ifndef BRINDLE_SHELL_PROFILE_LOCK_H_
#define BRINDLE_SHELL_PROFILE_LOCK_H_

#include "base/basictypes.h"
#include "base/exclusive_file_lock.h"
#include "base/file_path.h"

// One running program per profile. Two copies on one profile would share
// its databases (one losing writes to "database is locked") and sign in
// twice, the second sign-in breaking the first one's uploads; so a start
// finds the profile held and goes no further.
//
// The profile is guarded by two lock files, each locked for the program's
// life (base::ExclusiveFileLock: the system lets it go when the program
// ends in any way, so a crash never blocks the next start):
// - kProductLockName in the product folder under the local
//   application-data folder, taken before the first-run choice, so two
//   first starts never choose at once;
// - kDataLockName in the data folder, which holds the account database and
//   every user's folder, so two programs never share it, also when two
//   product folders name the same data folder.
// Every account signs in inside the data folder (a user's folder is the
// data folder and the user's id), so one lock covers all of them.
class ProfileLock {
 public:
  enum Result {
    kLocked,
    // Another program (or another lock in this one) holds it.
    kInUse,
    // The lock file cannot be made (a read-only folder, none to be had):
    // nothing can be told; the program goes on unguarded.
    kUnavailable,
  };

  static const char kProductLockName[];
  static const char kDataLockName[];

  // The product folder under the local application-data folder, which holds
  // the settings ("profile.json"); empty without that folder.
  static FilePath ProductFolder();

  ProfileLock();
  // Lets both locks go.
  ~ProfileLock();

  // Locks the product folder (made when missing); kUnavailable without a
  // local application-data folder.
  Result LockProductFolder();
  // Locks |data_folder| (made when missing).
  Result LockDataFolder(const FilePath& data_folder);

  // The folder found in use by the last call that answered kInUse.
  const FilePath& folder_in_use() const { return folder_in_use_; }

 private:
  Result LockIn(const FilePath& folder, const char* name, base::ExclusiveFileLock* lock);

  base::ExclusiveFileLock product_lock_;
  base::ExclusiveFileLock data_lock_;
  FilePath folder_in_use_;

  DISALLOW_COPY_AND_ASSIGN(ProfileLock);
};

#endif  // BRINDLE_SHELL_PROFILE_LOCK_H_
