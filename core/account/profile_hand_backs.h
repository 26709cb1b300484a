#ifndef CORE_ACCOUNT_PROFILE_HAND_BACKS_H_
#define CORE_ACCOUNT_PROFILE_HAND_BACKS_H_

#include <string>

#include "base/ref_counted.h"
#include "core/proto/message_ref.h"

class WSWrapper;

namespace Brindle {

// Where the profile and configuration operations hand their results back
// (the profile manager), on the Worker thread. Each hand-back posts the
// completion to the UI thread.
class ProfileHandBacks {
 public:
  virtual void OnDownloadProfileWork(bool success, scoped_refptr<Protobuf::User> user) = 0;
  virtual void OnUploadProfileWork(bool success, scoped_refptr<Protobuf::User> user) = 0;
  virtual void OnGetSpaceInfoWork(bool success, scoped_refptr<Protobuf::SpaceInfo> info) = 0;
  virtual void OnUpdatePasswordWork(bool success, int code) = 0;
  virtual void OnRequestVerifyCodeForEmailWork(bool success, int code) = 0;
  virtual void OnVerifyEmailWork(bool success, int code) = 0;
  // |image|: the bytes that upload sent.
  virtual void OnUploadPhotoWork(bool success, int code, const std::string& image) = 0;
  virtual void OnDownloadPhotoWork(bool success, int code, const std::string& image) = 0;

 protected:
  virtual ~ProfileHandBacks() {}
};

// What a profile or configuration operation is built with: where its result
// goes and the service's request factory it builds its request with. Both
// outlive the operation's hand-back: the manager is deleted only once the
// Worker thread, where operations answer, has stopped.
struct ProfileOperationParts {
  ProfileHandBacks* manager = nullptr;
  WSWrapper* transport = nullptr;
};

}  // namespace Brindle

#endif  // CORE_ACCOUNT_PROFILE_HAND_BACKS_H_
