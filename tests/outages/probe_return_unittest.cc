// The probe and the service's return in a network that drops what is sent
// (time on the test clock and the transfers' deadline clock, moved by the
// tests):
// - a probe sent while the service is only in doubt ends at its own short
//   deadline, so the service is found unreachable then and its return seen
//   within seconds;
// - at the return, a create that reached the live service (it answered
//   others after it went) is not called off, and one whose reply was lost
//   (at the return, or at its deadline) is looked up before it is sent
//   again: the service makes the album or event once;
// - a request of which not a byte went out (its TLS handshake never ended)
//   goes again on a fresh connection and is answered.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/time.h"
#include "core/net/io_thread.h"
#include "core/net/net_errors.h"
#include "core/net/network_retry.h"
#include "core/net/reply_collector.h"
#include "core/net/url_request.h"
#include "core/net/url_request_context.h"
#include "core/net/ws_wrapper.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/fake_service/message_handlers.h"
#include "tests/image/test_images.h"
#include "tests/outages/cut_clock.h"
#include "tests/outages/outage.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using Brindle::ServiceAnswers;
using outage_test::OwnRequest;

const UniqueID kSlowAlbum(5101, 3);

// What the network does to a request on its way to the service.
enum class Fate {
  kAnswer,          // it gets through and is answered
  kBreak,           // its connection breaks before the reply's body
  kDrop,            // it is dropped: nothing ever comes back
  kApplyThenDrop,   // it reaches the service, which carries it out, and the
                    // reply is dropped
  kApplyThenReset,  // the service carries it out, and its connection is
                    // reset before a byte of the reply
  kApplyThenClose,  // the same, the connection closed in order
  kOddPage,         // something between answers "200" with a web page
  kBusy,            // the service answers 503
};

// A door on a port of its own in front of the service: during the outage it
// accepts connections and says nothing on them (a TLS handshake through it
// never ends); once opened, each new connection is carried to the service.
class SilentDoor {
 public:
  explicit SilentDoor(int service_port) : service_port_(service_port) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    if (listen_fd_ < 0 || bind(listen_fd_, Address(&address), sizeof(address)) != 0 ||
        listen(listen_fd_, 8) != 0) {
      ADD_FAILURE() << "the door cannot listen";
      return;
    }
    socklen_t length = sizeof(address);
    getsockname(listen_fd_, Address(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this]() { Accept(); });
  }
  ~SilentDoor() {
    stopping_ = true;
    shutdown(listen_fd_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int fd : fds_) shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& relay : relays_) relay.join();
    for (int fd : fds_) close(fd);
    if (listen_fd_ >= 0) close(listen_fd_);
  }
  SilentDoor(const SilentDoor&) = delete;
  SilentDoor& operator=(const SilentDoor&) = delete;

  int port() const { return port_; }
  int accepted() const { return accepted_.load(); }
  // New connections reach the service from now on.
  void Open() { open_ = true; }
  // New connections are reset as soon as they are accepted, before a byte
  // is read from them (until Open).
  void ResetEach() { reset_ = true; }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
  }
  static sockaddr* Address(sockaddr_in* address) { return reinterpret_cast<sockaddr*>(address); }

  void Accept() {
    for (;;) {
      const int fd = accept(listen_fd_, nullptr, nullptr);
      if (fd < 0 || stopping_) {
        if (fd >= 0) close(fd);
        return;
      }
      // Whether it is let through is settled before it is counted, so a
      // test that opens the door once it saw a connection lets only later
      // ones through.
      const bool open = open_;
      if (!open && reset_) {
        ++accepted_;
        linger abort = {1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
        close(fd);
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      fds_.push_back(fd);
      ++accepted_;
      if (!open) continue;  // silent: held open, never read or written
      const int service_fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in service = Loopback(service_port_);
      if (service_fd < 0) continue;
      fds_.push_back(service_fd);
      if (connect(service_fd, Address(&service), sizeof(service)) != 0) continue;
      relays_.emplace_back([fd, service_fd]() { Relay(fd, service_fd); });
    }
  }

  // Carries bytes both ways until either side ends.
  static void Relay(int a, int b) {
    char buffer[16384];
    for (;;) {
      pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (poll(fds, 2, -1) <= 0) return;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
        if (got <= 0) {
          shutdown(a, SHUT_RDWR);
          shutdown(b, SHUT_RDWR);
          return;
        }
        const int to = i == 0 ? b : a;
        for (ssize_t sent = 0; sent < got;) {
          const ssize_t n = write(to, buffer + sent, static_cast<size_t>(got - sent));
          if (n <= 0) return;
          sent += n;
        }
      }
    }
  }

  const int service_port_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> open_{false};
  std::atomic<bool> reset_{false};
  std::atomic<int> accepted_{0};
  std::mutex mutex_;
  std::vector<int> fds_;
  std::vector<std::thread> relays_;
  std::thread acceptor_;
};

// What was made and sent before a step of a test.
struct Before {
  int creates = 0;
  int uploads = 0;
};

class ProbeReturnTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    // The transfers' deadlines run on the test's retry clock.
    outage_test::DeadlinesOn(retry_clock_.get());
    service_.SetInterceptor([this](const fake::FakeRequest& request, const fake::Handler& next) {
      const Fate fate = FateOf(request);
      if (fate == Fate::kAnswer) return next(request);
      if (fate == Fate::kBreak) return outage_test::Broken();
      if (fate == Fate::kOddPage) return outage_test::OddPage();
      if (fate == Fate::kBusy) return fake::FakeResponse::Text(503, "busy");
      if (fate != Fate::kDrop) next(request);
      ++dropped_;
      if (fate == Fate::kApplyThenReset)
        return outage_test::HungUp(fake::FakeResponse::HangUp::kReset);
      if (fate == Fate::kApplyThenClose)
        return outage_test::HungUp(fake::FakeResponse::HangUp::kClose);
      if (request.path.empty()) ++probes_dropped_;
      return outage_test::Dropped();
    });
    // The service's own albums, as a look-up asks for them.
    service_.AddHandler("GET", "albums", [this](const fake::FakeRequest& request) {
      Protobuf::CollectionList albums;
      for (const auto& made : upload_->Collections()) {
        Protobuf::Collection* album = albums.add_collection();
        album->set_id(made.first);
        album->set_name(made.second);
      }
      return fake::MessageResponse(service_, albums, service_.KeyOf(request));
    });
    // An event is asked for by its id: its photo list, or 404 when the
    // service never made it.
    service_.AddHandler("GET", "event/photoIds", [this](const fake::FakeRequest& request) {
      const std::string hex = request.path.substr(request.path.rfind('/') + 1);
      std::string id;
      for (const auto& made : upload_->Collections()) {
        if (UniqueID::FromBytes(made.first).ToHexString() == hex) id = made.first;
      }
      if (id.empty()) return fake::FakeResponse::Text(404, "no such event");
      return fake::MessageResponse(service_, Protobuf::IdList(), service_.KeyOf(request));
    });
    service_.AddHandler("", "lost", [](const fake::FakeRequest&) {
      return fake::FakeResponse::Text(200, "answered");
    });
  }
  void TearDown() override {
    upload_->ReleaseHeld();
    service_.Stop();
    service_.SetInterceptor(nullptr);
    outage_test::DeadlinesOn(nullptr);
    UploadTest::TearDown();
  }

  Fate FateOf(const fake::FakeRequest& request) {
    std::lock_guard<std::mutex> lock(fate_mutex_);
    return fate_ ? fate_(request) : Fate::kAnswer;
  }
  void SetFate(std::function<Fate(const fake::FakeRequest&)> fate) {
    std::lock_guard<std::mutex> lock(fate_mutex_);
    fate_ = std::move(fate);
  }
  void EveryRequest(Fate fate) {
    SetFate([fate](const fake::FakeRequest&) { return fate; });
  }

  // Only the service's return ends a lost request: no stall limit, pace or
  // connect time-out of its own does.
  void KeepConnectsUntilTheReturn() {
    outage_test::KeepLostRequestsUntilTheReturn();
    base::WaitableEvent done(true, false);
    ASSERT_TRUE(Transfer::GetIOThreadProxy()->PostTask(FROM_HERE, [&done]() {
      Transfer::GetRequestContext()->set_connect_timeout(base::TimeDelta::FromSeconds(3600));
      done.Signal();
    }));
    done.Wait();
  }

  void Send(OwnRequest* own, const std::string& method, const std::string& url) {
    OnWorker([&]() { outage_test::StartOwnRequest(own, method, url); });
  }
  void Drop(OwnRequest* own) {
    OnWorker([own]() { outage_test::DropOwnRequest(own); });
  }

  // Work waits on the network, and a request breaks: the service's reach
  // is in doubt, and the probe asks.
  void ARequestBreaks() {
    OnWorker([]() { ServiceAnswers::WaitForAnswer(FROM_HERE, []() {}); });
    OwnRequest broken;
    Send(&broken, "GET", service_.http_root() + "albums");
    RunUntil([&]() { return broken.ended.load(); });
    Drop(&broken);
  }
  // The network is cut: a request breaks, and the probe with it.
  void TheNetworkGoesOut() {
    EveryRequest(Fate::kBreak);
    ARequestBreaks();
    RunUntil([]() { return ServiceAnswers::ServiceUnreachable(); });
  }
  // The network comes back: the time on the test clock until the service's
  // return is seen, moved on only to the probes due.
  int64 TimeToReturn() {
    EveryRequest(Fate::kAnswer);
    const int64 restored = retry_clock_->now_ms();
    for (;;) {
      RunUntil([]() {
        return !ServiceAnswers::ServiceUnreachable() || ServiceAnswers::NextProbeWaits();
      });
      if (!ServiceAnswers::ServiceUnreachable()) break;
      retry_clock_->AdvanceToNext();
      OnWorker([]() {});
    }
    return retry_clock_->now_ms() - restored;
  }

  // What waits on the test clock is there and nothing is on its way.
  bool ClockWaits() { return retry_clock_->pending() > 0 && !ServiceAnswers::ProbeOnItsWay(); }
  // The time on the test clock until |done| photos in all are up, moved on
  // only to what waits on it.
  int64 TimeToUpload(int done) {
    const int64 start = retry_clock_->now_ms();
    for (;;) {
      const auto all_done = [&]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) >= done; };
      if (!WaitUntil([&]() { return all_done() || ClockWaits(); }, std::chrono::minutes(2))) {
        ADD_FAILURE() << "the queue neither finished nor waited on the clock";
        return outage_test::kHourMs;
      }
      if (all_done()) break;
      retry_clock_->AdvanceToNext();
      OnWorker([]() {});
    }
    return retry_clock_->now_ms() - start;
  }

  // A photo imported into |collection| (an album, or an event), which the
  // service does not have yet: its file.
  FilePath AppendPhotoTo(const UniqueID& collection, const std::string& name, bool event = false) {
    if (event)
      cache_.AddEvent(collection, name);
    else
      cache_.AddCollection(collection, name, true);
    const FilePath file = WriteFile(name + ".jpg", image_test::MakeJpeg(64, 48, 70));
    Append(collection, {file});
    return file;
  }

  Before Now() const {
    return {upload_->create_requests(), recorder_.CountStatus(Brindle::UPLOAD_DONE)};
  }

  // The photo of |file| goes up whole into |collection|, which the service
  // was asked to make once (since |before|) and holds: answers the time on
  // the test clock that took.
  int64 ExpectMadeOnceAndThePhotoIn(const UniqueID& collection, const FilePath& file,
                                    const Before& before = Before()) {
    const int64 took = TimeToUpload(before.uploads + 1);
    EXPECT_EQ(before.creates + 1, upload_->create_requests());
    EXPECT_EQ(1u, upload_->Collections().count(collection.ToBytes()));
    EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
    const UniqueID photo = ImportedId(static_cast<size_t>(before.uploads));
    ExpectHeldOnce(photo, file);
    fake::FakeUpload held;
    Protobuf::Photo record;
    EXPECT_TRUE(upload_->Upload(photo.ToBytes(), &held));
    EXPECT_TRUE(record.ParseFromString(held.metadata));
    EXPECT_EQ(collection.ToBytes(), record.collectionid());
    return took;
  }

  // Another request of the program is answered: the service lives.
  void AnotherRequestIsAnswered() {
    OwnRequest other;
    Send(&other, "GET", service_.http_root() + "lost/other");
    RunUntil([&]() { return other.ended.load(); });
    EXPECT_EQ(200, other.status_code.load());
    Drop(&other);
  }

  std::mutex fate_mutex_;
  std::function<Fate(const fake::FakeRequest&)> fate_;
  std::atomic<int> dropped_{0};
  // Of those, the probes (the service's root).
  std::atomic<int> probes_dropped_{0};
};

// The network drops everything while the service is only in doubt: the
// probe then sent hears nothing, and its own deadline ends it (no stall limit
// or pace of the other requests would). The service is found unreachable
// once that deadline passes on the clock, and when the network returns the
// next probe sees it within five seconds.
TEST_F(ProbeReturnTest, AProbeInDoubtEndsAtItsDeadlineAndTheReturnIsSeenSoon) {
  KeepConnectsUntilTheReturn();
  // New connections through the dropping network break; what is sent on
  // one that is made is dropped.
  SetFate([](const fake::FakeRequest& request) {
    return request.path == "albums" ? Fate::kBreak : Fate::kDrop;
  });
  ARequestBreaks();
  RunUntil([this]() { return probes_dropped_.load() == 1; });
  EXPECT_FALSE(ServiceAnswers::ServiceUnreachable());

  retry_clock_->Advance(net::URLRequestContext::kDefaultProbePace.allowance.InMilliseconds() + 1);
  RunUntil([]() { return ServiceAnswers::ServiceUnreachable(); });
  EXPECT_EQ(Brindle::WaitReason::kNetwork, ServiceAnswers::Trouble());

  EXPECT_LE(TimeToReturn(), 5000);
}

// The probe judges the service back only by an answer of the service's own
// form: a web page in its place, like an error, finds the service in
// trouble with its errors, and its true answer later is its return.
TEST_F(ProbeReturnTest, OnlyTheServicesOwnAnswerToTheProbeIsItsReturn) {
  struct Case {
    const char* name;
    Fate probe;
    bool unreachable;
    Brindle::WaitReason trouble;
  };
  const Case cases[] = {
      {"its own answer", Fate::kAnswer, false, Brindle::WaitReason::kNone},
      {"a 503", Fate::kBusy, true, Brindle::WaitReason::kServiceErrors},
      {"a web page with 200", Fate::kOddPage, true, Brindle::WaitReason::kServiceErrors},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fate probe = c.probe;
    SetFate([probe](const fake::FakeRequest& request) {
      return request.path.empty() ? probe : Fate::kBreak;
    });
    ARequestBreaks();
    RunUntil([]() {
      return ServiceAnswers::ServiceUnreachable() ||
             ServiceAnswers::Trouble() == Brindle::WaitReason::kNone;
    });
    EXPECT_EQ(c.unreachable, ServiceAnswers::ServiceUnreachable());
    EXPECT_EQ(c.trouble, ServiceAnswers::Trouble());
    EXPECT_LE(TimeToReturn(), 5000);
  }
}

// A create of an album reaches the live service, which thinks about it; the
// service answers others after it went; then the network is cut and comes
// back. At the service's return the create is not called off: its reply
// comes when the service is done, and the album is made once.
TEST_F(ProbeReturnTest, ASlowCreateAtTheReturnIsNotMadeTwice) {
  upload_->HoldNext(fake::UploadRequest::kAlbum);
  const FilePath file = AppendPhotoTo(kSlowAlbum, "慢");
  ASSERT_TRUE(upload_->WaitForHeld(1));
  AnotherRequestIsAnswered();

  TheNetworkGoesOut();
  EXPECT_LE(TimeToReturn(), 5000);
  upload_->ReleaseHeld();

  EXPECT_LE(ExpectMadeOnceAndThePhotoIn(kSlowAlbum, file), 5000);
}

// What becomes of the first create of each collection of a table.
struct LostCreate {
  const char* name;
  UniqueID id;
  bool event;
  Fate fate;  // kApplyThenDrop: the service makes it; kDrop: it never hears of it
};

// A create of an album or an event goes out into a network that has begun
// to drop what is sent: the service makes the collection (or never hears of
// it), and the reply is lost. At the service's return the create ends
// without its reply; before it goes again the queue asks the service (an
// album among its albums, an event by its id) and sends it only when the
// service has none: the collection is made once, and the photo goes into it.
TEST_F(ProbeReturnTest, ACreateWhoseReplyWasLostIsLookedUpBeforeItGoesAgain) {
  KeepConnectsUntilTheReturn();
  const LostCreate rows[] = {
      {"丢", UniqueID(5102, 3), false, Fate::kApplyThenDrop},
      {"丢的活动", UniqueID(5103, 3), true, Fate::kApplyThenDrop},
      {"没到", UniqueID(5104, 3), false, Fate::kDrop},
      {"没到的活动", UniqueID(5105, 3), true, Fate::kDrop},
  };
  for (const LostCreate& row : rows) {
    SCOPED_TRACE(row.name);
    const Before before = Now();
    const int dropped = dropped_.load();
    SetFate([path = std::string(row.event ? "event" : "album"),
             fate = row.fate](const fake::FakeRequest& request) {
      return request.method == "POST" && request.path == path ? fate : Fate::kBreak;
    });
    const FilePath file = AppendPhotoTo(row.id, row.name, row.event);
    RunUntil([&]() { return dropped_.load() == dropped + 1; });
    ARequestBreaks();
    RunUntil([]() { return ServiceAnswers::ServiceUnreachable(); });

    EXPECT_LE(TimeToReturn(), 5000);
    EXPECT_LE(ExpectMadeOnceAndThePhotoIn(row.id, file, before), 5000);
  }
}

// A create of an album or an event reaches the service, which makes it, or
// is lost on its way, and no reply comes before its deadline passes, or its
// connection is reset or closed before a byte of the reply: it may have been
// made. Before it goes again the queue asks the service, and sends it only
// when the service has none.
TEST_F(ProbeReturnTest, ACreateTimingOutAfterItWentIsLookedUpBeforeItGoesAgain) {
  const LostCreate rows[] = {
      {"晚", UniqueID(5106, 3), false, Fate::kApplyThenDrop},
      {"晚的活动", UniqueID(5107, 3), true, Fate::kApplyThenDrop},
      {"晚没到", UniqueID(5108, 3), false, Fate::kDrop},
      {"晚没到的活动", UniqueID(5109, 3), true, Fate::kDrop},
      {"断", UniqueID(5110, 3), false, Fate::kApplyThenReset},
      {"断的活动", UniqueID(5111, 3), true, Fate::kApplyThenReset},
      {"关", UniqueID(5112, 3), false, Fate::kApplyThenClose},
      {"关的活动", UniqueID(5113, 3), true, Fate::kApplyThenClose},
  };
  for (const LostCreate& row : rows) {
    SCOPED_TRACE(row.name);
    const Before before = Now();
    const int dropped = dropped_.load();
    // Only the first create is lost; the rest of the network answers.
    SetFate([path = std::string(row.event ? "event" : "album"), fate = row.fate,
             first = std::make_shared<std::atomic<bool>>(true)](const fake::FakeRequest& request) {
      return request.method == "POST" && request.path == path && first->exchange(false)
                 ? fate
                 : Fate::kAnswer;
    });
    const FilePath file = AppendPhotoTo(row.id, row.name, row.event);
    RunUntil([&]() { return dropped_.load() == dropped + 1; });
    if (row.fate == Fate::kApplyThenDrop || row.fate == Fate::kDrop)
      retry_clock_->Advance(net::URLRequestContext::kDefaultMessagePace.allowance.InMilliseconds() +
                            60000);

    ExpectMadeOnceAndThePhotoIn(row.id, file, before);
  }
}

// A create is sent while the network is out, through a door that accepts
// its connection and never answers its TLS handshake: not a byte of the
// request went out. At the service's return it goes again on a fresh
// connection, which now reaches the service, and is answered once.
TEST_F(ProbeReturnTest, ARequestOfWhichNothingWentOutGoesAgainAtTheReturn) {
  KeepConnectsUntilTheReturn();
  SilentDoor door(service_.port());
  TheNetworkGoesOut();
  OwnRequest create;
  Send(&create, "POST", "https://127.0.0.1:" + std::to_string(door.port()) + "/brindle/lost/post");
  RunUntil([&]() { return door.accepted() == 1; });

  door.Open();
  EXPECT_LE(TimeToReturn(), 5000);
  RunUntil([&]() { return create.ended.load(); });
  EXPECT_EQ(200, create.status_code.load());
  EXPECT_EQ(net::OK, create.error.load());
  EXPECT_EQ(2, door.accepted());
  EXPECT_EQ(1u, service_.RequestsFor("lost/post").size());
  Drop(&create);
}

// A request whose connection breaks is in doubt (its sender asks the service
// before it sends it again) only when it could be applied twice, something
// of it went out, and no reply head came; one reset before a byte of it
// went (its TLS handshake cut) is a plain failure, sent again at once.
TEST_F(ProbeReturnTest, ABrokenRequestIsInDoubtOnlyWhenItWentOutUnanswered) {
  SilentDoor door(service_.port());
  door.ResetEach();
  const std::string door_root = "https://127.0.0.1:" + std::to_string(door.port()) + "/brindle/";
  const struct {
    const char* name;
    const char* method;
    bool through_the_door;  // reset at connect
    Fate fate;
    bool in_doubt;
  } rows[] = {
      {"a create reset once it was read", "POST", false, Fate::kApplyThenReset, true},
      {"a create closed once it was read", "POST", false, Fate::kApplyThenClose, true},
      {"a create reset at connect", "POST", true, Fate::kAnswer, false},
      {"a create broken after its reply head", "POST", false, Fate::kBreak, false},
      {"a read reset once it was read", "GET", false, Fate::kApplyThenReset, false},
      {"a change safe to repeat closed once it was read", "PUT", false, Fate::kApplyThenClose,
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetFate([fate = row.fate](const fake::FakeRequest& request) {
      return request.path == "lost/post" ? fate : Fate::kAnswer;
    });
    const int accepted = door.accepted();
    const size_t heard = service_.RequestsFor("lost/post").size();
    OwnRequest own;
    Send(&own, row.method, (row.through_the_door ? door_root : service_.http_root()) + "lost/post");
    RunUntil([&]() { return own.ended.load(); });
    EXPECT_NE(net::OK, own.error.load());
    EXPECT_EQ(row.in_doubt, own.may_have_been_applied.load()) << own.error.load();
    EXPECT_EQ(row.through_the_door ? accepted + 1 : accepted, door.accepted());
    // What could be applied twice reached the service at most once.
    if (std::string(row.method) == "POST")
      EXPECT_EQ(row.through_the_door ? heard : heard + 1, service_.RequestsFor("lost/post").size());
    Drop(&own);
  }
}

}  // namespace
}  // namespace upload_test
