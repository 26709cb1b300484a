#ifndef CORE_ACCOUNT_PROFILE_OPERATION_H_
#define CORE_ACCOUNT_PROFILE_OPERATION_H_

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/account/profile_hand_backs.h"
#include "core/net/reply_collector.h"
#include "core/net/ws_client.h"
#include "core/proto/message_ref.h"

// Downloads ("userinfo") or uploads ("updateUserProfile") the signed-in
// user's profile: one request on the Worker thread, built with the parts it
// uses and handed back to the manager's hand-back.
class ProfileOperation : public base::RefCountedThreadSafe<ProfileOperation>,
                         public Brindle::ReplyCollector::Owner {
 public:
  enum Kind { UPLOAD_PROFILE, DOWNLOAD_PROFILE };

  // For an upload, |user| is the profile to store (copied).
  ProfileOperation(Kind kind, const Protobuf::User& user,
                   const Brindle::ProfileOperationParts& parts);

  // Worker-thread start methods.
  void DownloadProfile(const std::wstring& login_name, const std::wstring& account_type);
  void UploadProfile();
  // Starts |client| (the start methods end here).
  void StartRequest(const scoped_refptr<Transfer::WSClient>& client);
  // The collector of the request, made ready (StartRequest starts it).
  scoped_refptr<Brindle::ReplyCollector> NewRequest();

  // ReplyCollector::Owner (Worker thread): the result goes to the manager's
  // hand-back.
  void OnReplyCompleted(Brindle::ReplyCollector* reply) override;

  Kind kind() const { return m_kind; }
  const Protobuf::User& user() const { return m_user; }

 private:
  friend class base::RefCountedThreadSafe<ProfileOperation>;
  ~ProfileOperation();

  Kind m_kind;
  Protobuf::User m_user;
  const Brindle::ProfileOperationParts m_parts;
  scoped_refptr<Brindle::ReplyCollector> m_request;

  DISALLOW_COPY_AND_ASSIGN(ProfileOperation);
};

#endif  // CORE_ACCOUNT_PROFILE_OPERATION_H_
