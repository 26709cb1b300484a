// The self-update requests of the fake: "update?version=V" answers the
// address of a package (text/plain) or an empty body when there is no
// update (the default); the package itself is served raw from
// "update/package/diff.7z".
//
//   fake::UpdateServer updates(&service);  // registers the handlers
//   updates.Offer(package_bytes);
//   ... the client checks and downloads ...
//   service.Stop();  // before |updates| goes

#ifndef TESTS_FAKE_SERVICE_UPDATE_HANDLERS_H_
#define TESTS_FAKE_SERVICE_UPDATE_HANDLERS_H_

#include <mutex>
#include <string>

#include "tests/fake_service/fake_service.h"

namespace fake {

class UpdateServer {
 public:
  explicit UpdateServer(FakeService* service);
  ~UpdateServer();  // removes its handlers
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  // The check answers the package's address from now on.
  void Offer(const std::string& package);
  // No update again (an empty check reply).
  void Withdraw();
  // The check answers |status| with |body| instead (text/plain).
  void SetCheckReply(int status, const std::string& body);
  // The package address answers 404.
  void RemovePackage();
  // Back to the start: no update, no package.
  void Reset();

  // The address the check hands out.
  std::string PackageUrl() const;
  int package_requests() const;
  // The "version" query of the last check; "" before one.
  std::string checked_version() const;

 private:
  FakeResponse HandleCheck(const FakeRequest& request);
  FakeResponse HandlePackage(const FakeRequest& request);

  FakeService* service_;
  mutable std::mutex mutex_;
  bool offered_ = false;
  bool has_package_ = false;
  std::string package_;
  bool custom_reply_ = false;
  int reply_status_ = 200;
  std::string reply_body_;
  int package_requests_ = 0;
  std::string checked_version_;
};

}  // namespace fake

#endif  // TESTS_FAKE_SERVICE_UPDATE_HANDLERS_H_
