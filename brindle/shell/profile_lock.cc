/*
 * Guards a profile with two file locks, both taken through one helper that makes the folder and
 * then tries the lock file in it. The helper keeps a lock held elsewhere apart from one that
 * cannot be tried, so the caller can stop for the first and go on after the second.
 */
#include "brindle/shell/profile_lock.h"

#include "base/file_util.h"
#include "base/logging.h"
#include "brindle/data/data_folder.h"

// The names differ, so the two locks do not collide even when both folders are the same.
const char ProfileLock::kProductLockName[] = "profile.lock";
const char ProfileLock::kDataLockName[] = "data.lock";

ProfileLock::ProfileLock() {}

ProfileLock::~ProfileLock() {}

// static
FilePath ProfileLock::ProductFolder() {
  FilePath app_data;
  if (!GetLocalAppDataFolder(&app_data)) return FilePath();
  return app_data.Append(kProductFolderName);
}

ProfileLock::Result ProfileLock::LockProductFolder() {
  const FilePath product = ProductFolder();
  if (product.empty()) return kUnavailable;
  return LockIn(product, kProductLockName, &product_lock_);
}

ProfileLock::Result ProfileLock::LockDataFolder(const FilePath& data_folder) {
  return LockIn(data_folder, kDataLockName, &data_lock_);
}

ProfileLock::Result ProfileLock::LockIn(const FilePath& folder, const char* name,
                                        base::ExclusiveFileLock* lock) {
  if (folder.empty() || !file_util::CreateDirectory(folder)) {
    LOG(WARNING) << "The folder " << folder << " cannot be made; it is not locked";
    return kUnavailable;
  }
  switch (lock->TryLock(folder.Append(name))) {
    case base::ExclusiveFileLock::LOCKED: return kLocked;
    case base::ExclusiveFileLock::HELD_ELSEWHERE:
      // Set only here, so an unavailable folder leaves the earlier answer in place.
      folder_in_use_ = folder;
      LOG(WARNING) << "The profile folder " << folder << " is in use by another program";
      return kInUse;
    case base::ExclusiveFileLock::FAILED: break;
  }
  return kUnavailable;
}
