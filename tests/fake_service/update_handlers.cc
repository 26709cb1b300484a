/*
 * Answers update checks and package downloads from state that tests change while the service runs.
 * The constructor registers two handlers that capture this object, and the destructor removes
 * them. One mutex guards the offer, the package, the custom reply and the recorded requests.
 * Whether an update is announced and whether its package can be downloaded are separate flags, so
 * tests can combine them freely.
 */
#include "tests/fake_service/update_handlers.h"

namespace fake {

namespace {
const char kCheckPath[] = "update";
const char kPackagePath[] = "update/package/diff.7z";
}  // namespace

UpdateServer::UpdateServer(FakeService* service) : service_(service) {
  service_->AddHandler("GET", kCheckPath,
                       [this](const FakeRequest& request) { return HandleCheck(request); });
  service_->AddHandler("GET", kPackagePath,
                       [this](const FakeRequest& request) { return HandlePackage(request); });
}

UpdateServer::~UpdateServer() {
  service_->RemoveHandler("GET", kCheckPath);
  service_->RemoveHandler("GET", kPackagePath);
}

void UpdateServer::Offer(const std::string& package) {
  std::lock_guard<std::mutex> lock(mutex_);
  offered_ = true;
  has_package_ = true;
  package_ = package;
}

// The package stays stored, so a client that already knows its address can still download it.
void UpdateServer::Withdraw() {
  std::lock_guard<std::mutex> lock(mutex_);
  offered_ = false;
  custom_reply_ = false;
}

void UpdateServer::SetCheckReply(int status, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  custom_reply_ = true;
  reply_status_ = status;
  reply_body_ = body;
}

// The offer is left alone: a check can still hand out the address, which then answers 404.
void UpdateServer::RemovePackage() {
  std::lock_guard<std::mutex> lock(mutex_);
  has_package_ = false;
  package_.clear();
}

// The request count and the last checked version survive a reset, so tests should compare counts
// before and after.
void UpdateServer::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  offered_ = false;
  has_package_ = false;
  package_.clear();
  custom_reply_ = false;
}

// Takes no lock because HandleCheck calls it with the mutex held; locking here as well would
// deadlock.
std::string UpdateServer::PackageUrl() const { return service_->http_root() + kPackagePath; }

int UpdateServer::package_requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return package_requests_;
}

std::string UpdateServer::checked_version() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return checked_version_;
}

FakeResponse UpdateServer::HandleCheck(const FakeRequest& request) {
  if (request.path != kCheckPath) return FakeResponse::Text(404, "no such path");
  std::lock_guard<std::mutex> lock(mutex_);
  // Recorded before the reply is chosen, so custom replies count as checks too. A custom reply
  // takes precedence over an offer.
  checked_version_ = request.Query("version");
  if (custom_reply_) return FakeResponse::Text(reply_status_, reply_body_);
  return FakeResponse::Text(200, offered_ ? PackageUrl() : std::string());
}

FakeResponse UpdateServer::HandlePackage(const FakeRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++package_requests_;
  // A separate flag, not an empty string, marks the missing package, so an offered package of zero
  // bytes still answers 200.
  if (!has_package_) return FakeResponse::Text(404, "no package");
  return FakeResponse::Bytes(200, "application/octet-stream", package_);
}

}  // namespace fake
