/*
 * Makes the fake service misbehave on demand and gives end-to-end tests their account service,
 * users and a blocking log-in. A request is matched against a shared rule list; with no match it
 * goes straight to its handler, otherwise it is answered with an error, delayed, or answered by
 * the handler and then spoiled. Rules and the hit count sit in one state behind a mutex. The
 * log-in turns an asynchronous callback into a status by waiting for it.
 */
#include "tests/e2e/e2e_test_util.h"

#include <tuple>

#include "core/account/push_message_manager.h"
#include "core/runtime/brindle_thread.h"

namespace e2e {

FaultInjector::FaultInjector(fake::FakeService* service)
    : service_(service), state_(std::make_shared<State>()) {
  // The interceptor captures the shared state, not the injector, so a request still being handled
  // when the injector is destroyed keeps its rules and mutex.
  state_->service = service;
  std::shared_ptr<State> state = state_;
  service_->SetInterceptor([state](const fake::FakeRequest& request, const fake::Handler& next) {
    return Intercept(state, request, next);
  });
}

// Uses the service, so the service must outlive the injector.
FaultInjector::~FaultInjector() { service_->SetInterceptor(fake::Interceptor()); }

void FaultInjector::Add(const std::string& method, const std::string& path, Kind kind, int count) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->rules.push_back(Rule{method, path, kind, count});
}

void FaultInjector::Clear() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->rules.clear();
}

// Counts matched requests, slow ones included. Clear drops the rules but leaves this number.
int FaultInjector::injected() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->injected;
}

// static
fake::FakeResponse FaultInjector::Intercept(const std::shared_ptr<State>& state,
                                            const fake::FakeRequest& request,
                                            const fake::Handler& next) {
  bool found = false;
  Kind kind = kStatus500;
  {
    // The lock covers only the matching; holding it through the delay or the handler would block
    // other requests and Add.
    std::lock_guard<std::mutex> lock(state->mutex);
    // The first live rule wins. An empty method matches any, and the path is a prefix:
    // "users/default" also matches "users/default/spaceinfo". A count of 2 hits twice and is then
    // skipped at 0; a negative count never runs out.
    for (Rule& rule : state->rules) {
      if (rule.count == 0) continue;
      if (!rule.method.empty() && rule.method != request.method) continue;
      if (request.path.compare(0, rule.path.size(), rule.path) != 0) continue;
      if (rule.count > 0) --rule.count;
      kind = rule.kind;
      found = true;
      ++state->injected;
      break;
    }
  }
  if (!found) return next(request);
  if (kind == kStatus500) return fake::FakeResponse::Text(500, "injected fault");
  if (kind == kStatus404) return fake::FakeResponse::Text(404, "injected fault");
  if (kind == kSlow)
    state->service->SleepUnlessStopped(std::chrono::milliseconds(state->slow_ms.load()));
  fake::FakeResponse response = next(request);
  switch (kind) {
    case kTruncated:
      // A streamed reply has its declared size halved, a plain one its bytes: 7 become 3.
      if (response.stream_fill) {
        response.stream_size /= 2;
      } else {
        response.body.resize(response.body.size() / 2);
      }
      break;
    // Without this header the reply passes unchanged.
    case kBadPackage:
      for (auto& header : response.headers) {
        if (header.first == "Package-header-length") header.second = "999999";
      }
      break;
    case kWrongType:
      for (auto& header : response.headers) {
        if (header.first == "protobuf-type") header.second = "Protobuf.SpaceHistory";
      }
      break;
    case kDropConnection:
      response.hang = true;
      response.hang_after = 0;
      break;
    default: break;
  }
  return response;
}

void E2ETest::AddServices() {
  account_service_ = std::make_unique<fake::AccountService>(&service_);
  // Push polls are held briefly so that a log-out never waits long.
  account_service_->set_push_hold(std::chrono::milliseconds(300));
}

// The program's log-out stops the push polls before the data layer.
void E2ETest::ReleaseServices() { PushMessageManager::GetInstance()->Stop(); }

void E2ETest::RemoveServices() { account_service_.reset(); }

std::string E2ETest::ProviderConfigAt(const std::string& server_path) {
  return data_layer_test::ProviderConfigJson(server_path, service_.ca_bundle_path(),
                                             service_.transfer_iv());
}

void E2ETest::AddUser(const std::string& login, const std::string& password, int64 id,
                      const std::string& nick) {
  data_layer_test::AddAccount(&service_, login, password, id, nick);
}

int E2ETest::LogIn(const std::wstring& login, const std::wstring& type,
                   const std::wstring& password, scoped_refptr<Protobuf::Account>* account) {
  using Status = Brindle::AccountManager::LoginStatus;
  Recorder<Status, scoped_refptr<Protobuf::Account> >::Log log;
  Brindle::AccountManager::GetInstance()->Login(
      kClientVersion, login, type, password, false,
      data_layer_test::RecordInto<Status, scoped_refptr<Protobuf::Account> >(&log));
  EXPECT_TRUE(WaitUntil([&log]() { return !log.runs.empty(); }));
  // No callback came: -1 is returned and the caller's account stays untouched.
  if (log.runs.empty()) return -1;
  EXPECT_EQ(1u, log.runs.size());
  EXPECT_TRUE(log.deleted);
  // The account row is saved from the Worker through DB; let both settle.
  RunOn(BrindleThread::WORKER, []() {});
  // Worker goes first, since its tasks queue the DB work; the other way round, this wait could end
  // before the save.
  RunOn(BrindleThread::DB, []() {});
  if (account) *account = std::get<1>(log.runs[0]);
  return std::get<0>(log.runs[0]);
}

}  // namespace e2e
