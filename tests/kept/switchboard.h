// The fake service's answers to changes, given by the test one request at a
// time and in any order: requests of the watched method and path wait in
// the service until the test answers them (taken, refused, a 200 that is
// not the service's answer, or never). Install Intercept as the service's
// interceptor.

#ifndef TESTS_KEPT_SWITCHBOARD_H_
#define TESTS_KEPT_SWITCHBOARD_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/fake_service/fake_service.h"

namespace kept_test {

enum class Answer {
  kTake,    // the service's own handler answers (and changes what it holds)
  kRefuse,  // 500, nothing changed
  kPage,    // 200 with an HTML page in the service's place, nothing changed
  kNever,   // the head and no more: the request is over only when the client lets go
  kGone,    // 500 with the service's code for an item that does not exist (127)
};

inline const char* AnswerName(Answer answer) {
  switch (answer) {
    case Answer::kTake: return "taken";
    case Answer::kRefuse: return "refused";
    case Answer::kPage: return "a page";
    case Answer::kNever: return "never answered";
    case Answer::kGone: return "gone";
  }
  return "?";
}

class Switchboard {
 public:
  explicit Switchboard(const fake::FakeService* service) : service_(service) {}

  // Requests of |method| |path| (exact relative path) wait for an answer.
  void Watch(const std::string& method, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    watched_.insert(method + " " + path);
  }

  // Requests of |method| |path| go to the service's handlers at once again.
  void Unwatch(const std::string& method, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    watched_.erase(method + " " + path);
  }

  // Runs |hook| on the service's thread as each watched request arrives,
  // before it waits for its answer (null: none).
  void OnArrival(std::function<void(const fake::FakeRequest&)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    arrival_ = std::move(hook);
  }

  // Requests with the Cookie header |cookie| (another device's) go to the
  // service's handlers at once.
  void PassThrough(const std::string& cookie) {
    std::lock_guard<std::mutex> lock(mutex_);
    passed_.insert(cookie);
  }

  // The interceptor.
  fake::FakeResponse Intercept(const fake::FakeRequest& request, const fake::Handler& next) {
    std::shared_ptr<Call> call;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!watched_.count(request.method + " " + request.path) ||
          passed_.count(request.Header("Cookie")))
        return next(request);
      if (arrival_) arrival_(request);
      call = std::make_shared<Call>();
      call->request = request;
      calls_.push_back(call);
      changed_.notify_all();
    }
    Answer answer;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Woken by the answer; the look at the service's stop is what lets a
      // stopping service go.
      while (!call->answered && !service_->stopping())
        changed_.wait_for(lock, std::chrono::milliseconds(20));
      if (!call->answered) return fake::FakeResponse::Text(503, "stopping");
      answer = call->answer;
    }
    switch (answer) {
      case Answer::kTake: return next(request);
      case Answer::kRefuse: return fake::FakeResponse::Text(500, "refused");
      case Answer::kGone: return fake::FakeResponse::Text(500, "127");
      case Answer::kPage: {
        fake::FakeResponse page = fake::FakeResponse::Text(
            200, "<!DOCTYPE html><html><body>Service busy, try later</body></html>");
        page.Header("Content-Type", "text/html");
        return page;
      }
      case Answer::kNever: {
        fake::FakeResponse never = fake::FakeResponse::Text(200, "0");
        never.hang = true;
        never.hang_after = 0;
        return never;
      }
    }
    return next(request);
  }

  // Requests that arrived so far, answered or not, in order.
  size_t arrived() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.size();
  }
  // Requests waiting for an answer.
  size_t waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t count = 0;
    for (const auto& call : calls_) count += call->answered ? 0 : 1;
    return count;
  }
  // The |index|th request that arrived.
  fake::FakeRequest request(size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index < calls_.size() ? calls_[index]->request : fake::FakeRequest();
  }
  // Answers the |index|th request that arrived; false when there is none
  // or it was answered.
  bool Give(size_t index, Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= calls_.size() || calls_[index]->answered) return false;
    calls_[index]->answer = answer;
    calls_[index]->answered = true;
    changed_.notify_all();
    return true;
  }

 private:
  struct Call {
    fake::FakeRequest request;
    bool answered = false;
    Answer answer = Answer::kTake;
  };

  const fake::FakeService* const service_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> watched_;
  std::set<std::string> passed_;
  std::vector<std::shared_ptr<Call> > calls_;
  std::function<void(const fake::FakeRequest&)> arrival_;
};

}  // namespace kept_test

#endif  // TESTS_KEPT_SWITCHBOARD_H_
