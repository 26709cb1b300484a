// A network outage in front of the fake service: while it is on, the
// requests it hits get no usable answer, as when the network cuts (the
// connection breaks before the body) or the service refuses (a busy status).
// Time in the tests is the retry clock's, never the wall clock's: an outage
// lasts until the test restores the network.
//
//   Outage outage(&service_);            // installs the interceptor
//   outage.Cut();                         // every request breaks off
//   ... the program retries after its pauses ...
//   outage.Restore();                     // requests go through again

#ifndef TESTS_OUTAGES_OUTAGE_H_
#define TESTS_OUTAGES_OUTAGE_H_

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "tests/fake_service/fake_service.h"

namespace outage_test {

class Outage {
 public:
  // Hits the requests |hits| accepts (all when null).
  explicit Outage(fake::FakeService* service,
                  std::function<bool(const fake::FakeRequest&)> hits = nullptr)
      : service_(service), hits_(std::move(hits)) {
    service_->SetInterceptor([this](const fake::FakeRequest& request, const fake::Handler& next) {
      const int mode = mode_.load();
      if (mode == kNone || (hits_ && !hits_(request))) return next(request);
      ++hit_;
      if (mode == kRefuse) return fake::FakeResponse::Text(status_.load(), "busy");
      // The head promises a body that never comes: the connection breaks.
      fake::FakeResponse broken = fake::FakeResponse::Text(200, std::string());
      broken.Header("Content-Length", "64");
      broken.close = true;
      return broken;
    });
  }
  ~Outage() { service_->SetInterceptor(nullptr); }
  Outage(const Outage&) = delete;
  Outage& operator=(const Outage&) = delete;

  void Cut() { mode_ = kCut; }
  void Refuse(int status) {
    status_ = status;
    mode_ = kRefuse;
  }
  void Restore() { mode_ = kNone; }
  // Requests the outage answered.
  int hit() const { return hit_.load(); }

 private:
  enum Mode { kNone, kCut, kRefuse };

  fake::FakeService* service_;
  std::function<bool(const fake::FakeRequest&)> hits_;
  std::atomic<int> mode_{kNone};
  std::atomic<int> status_{503};
  std::atomic<int> hit_{0};
};

}  // namespace outage_test

#endif  // TESTS_OUTAGES_OUTAGE_H_
