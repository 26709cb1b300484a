/*
 * Checks how EventNotification, a shared hub, passes events to its observers. It keeps separate
 * lists for DataEventObserver and OperationResultObserver, and calls each list in the order of
 * adding. Observers here write to one common log, so its contents show both who was called and in
 * which order across observers. Most tests call the Notify methods directly and see the result at
 * once; the last one posts them from another thread through PostToHub, and they run when the UI
 * loop does. The observers are locals while the hub is shared, so tests take them off the hub
 * before they go out of scope.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/logging.h"
#include "core/context/manager_registry.h"
#include "core/proto/message_ref.h"
#include "core/runtime/event_notification.h"
#include "tests/login/login_test_util.h"

namespace {

using Brindle::EventNotification;

// Implements both observer interfaces, so a plain pointer to it would fit either overload of
// AddObserver and RemoveObserver. The casts in the tests settle which list is meant; being on one
// list brings no events of the other. The log is not owned and must outlive the observer.
class RecordingObserver : public Brindle::DataEventObserver,
                          public Brindle::OperationResultObserver {
 public:
  RecordingObserver(const std::string& name, std::vector<std::string>* log)
      : name_(name), log_(log) {}
  virtual ~RecordingObserver() {}

  void OnAlbumDeleted(const UniqueID& album) override { Record("deleted"); }
  void OnSyncStarted() override { Record("sync"); }
  void OnUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) override {
    Record("upload " + std::to_string(sent) + "/" + std::to_string(total));
  }
  void OnDownloadProgress(const UniqueID& photo, uint64 received, uint64 total) override {
    Record("download " + std::to_string(received) + "/" + std::to_string(total));
  }
  void OnAlbumAdded(const scoped_refptr<Protobuf::Collection>& album) override {
    // A null album is logged as "null" so that the observer does not dereference it.
    Record("added " + (album ? album->name() : std::string("null")));
  }
  void OnDeleteAlbumError(const UniqueID& album) override { Record("delete error"); }
  void OnPhotoImportError(const FilePath& file, int32 code) override {
    Record("import error " + file.value() + " " + std::to_string(code));
  }

 protected:
  void Record(const std::string& what) { log_->push_back(name_ + ": " + what); }

  std::string name_;
  std::vector<std::string>* log_;
};

// Removes itself (or another observer) when called.
class RemovingObserver : public RecordingObserver {
 public:
  RemovingObserver(const std::string& name, std::vector<std::string>* log)
      : RecordingObserver(name, log) {}
  // Runs its removal in every pass, not just the first. Once the target has gone this relies on
  // the removal of an absent observer doing nothing.
  void OnSyncStarted() override {
    Record("sync");
    EventNotification::GetInstance()->RemoveObserver(
        static_cast<Brindle::DataEventObserver*>(victim ? victim : this));
  }
  // Null means the observer removes itself.
  RecordingObserver* victim = nullptr;
};

// Adds another observer when called.
class AddingObserver : public RecordingObserver {
 public:
  AddingObserver(const std::string& name, std::vector<std::string>* log, RecordingObserver* other)
      : RecordingObserver(name, log), other_(other) {}
  void OnSyncStarted() override {
    Record("sync");
    if (other_) {
      EventNotification::GetInstance()->AddObserver(
          static_cast<Brindle::DataEventObserver*>(other_));
      // Cleared so that the next pass does not add the same observer again, which the hub would
      // report as a check failure.
      other_ = nullptr;
    }
  }

 private:
  RecordingObserver* other_;
};

class EventNotificationTest : public login_test::DataLayerTest {};

TEST_F(EventNotificationTest, ObserverAddedDuringNotificationIsCalledInThatPass) {
  std::vector<std::string> log;
  RecordingObserver late("late", &log);
  AddingObserver adder("adder", &log, &late);
  EventNotification* hub = EventNotification::GetInstance();
  hub->AddObserver(static_cast<Brindle::DataEventObserver*>(&adder));
  hub->NotifySyncStarted();
  // The late observer joins behind the adder while the pass is under way and is still reached by
  // it. The second pass gives the same two lines, so it was added just once.
  EXPECT_EQ((std::vector<std::string>{"adder: sync", "late: sync"}), log);
  log.clear();
  hub->NotifySyncStarted();
  EXPECT_EQ((std::vector<std::string>{"adder: sync", "late: sync"}), log);
  hub->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&adder));
  hub->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&late));
}

TEST_F(EventNotificationTest, NoObserversIsQuiet) {
  EventNotification* hub = EventNotification::GetInstance();
  hub->NotifySyncStarted();
  hub->NotifyAlbumDeleted(UniqueID(1, 2));
  hub->NotifyDeleteAlbumError(UniqueID(1, 2));
  hub->NotifyPhotoImportError(FilePath("/a.jpg"), 3);
}

TEST_F(EventNotificationTest, ObserversHearInAddOrderAndEachListOnlyItsEvents) {
  std::vector<std::string> log;
  RecordingObserver a("a", &log), b("b", &log), c("c", &log);
  EventNotification* hub = EventNotification::GetInstance();
  // Added as b before a, against the order of declaration, so the log can show that the order of
  // adding decides.
  hub->AddObserver(static_cast<Brindle::DataEventObserver*>(&b));
  hub->AddObserver(static_cast<Brindle::DataEventObserver*>(&a));
  hub->AddObserver(static_cast<Brindle::OperationResultObserver*>(&c));

  hub->NotifyAlbumDeleted(UniqueID(1, 2));
  hub->NotifyDeleteAlbumError(UniqueID(1, 2));
  hub->NotifyPhotoImportError(FilePath("/照片/a.jpg"), 7);
  // The observers a and b also implement OnDeleteAlbumError, but they sit only on the data event
  // list, so only c hears the last two events.
  EXPECT_EQ((std::vector<std::string>{"b: deleted", "a: deleted", "c: delete error",
                                      "c: import error /照片/a.jpg 7"}),
            log);

  hub->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&a));
  hub->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&b));
  hub->RemoveObserver(static_cast<Brindle::OperationResultObserver*>(&c));
  // Removing what is not there does nothing.
  hub->RemoveObserver(static_cast<Brindle::OperationResultObserver*>(&c));
}

TEST_F(EventNotificationTest, AddingTwiceIsReportedOnceAndCalledOnce) {
  std::vector<std::string> log;
  RecordingObserver a("a", &log);
  EventNotification* hub = EventNotification::GetInstance();
  int checks = logging::GetCheckFailureCount();
  hub->AddObserver(static_cast<Brindle::DataEventObserver*>(&a));
  hub->AddObserver(static_cast<Brindle::DataEventObserver*>(&a));
  // The second add brings one check failure and no second entry, so one notification gives one
  // line and a single removal below is enough to silence the observer.
  EXPECT_EQ(checks + 1, logging::GetCheckFailureCount());
  hub->NotifySyncStarted();
  EXPECT_EQ(std::vector<std::string>{"a: sync"}, log);
  hub->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&a));
  log.clear();
  hub->NotifySyncStarted();
  EXPECT_TRUE(log.empty());
}

TEST_F(EventNotificationTest, RemovalDuringNotification) {
  // Changing the list while it is being walked must neither skip nor revive anyone. When the first
  // observer removes itself, the second and third are still called in that pass. When it removes
  // the third, whose turn has not come yet, the third is not called at all.
  struct Case {
    const char* name;
    bool remove_self;  // else the first removes the third
    std::vector<std::string> expected_first;
    std::vector<std::string> expected_second;
  };
  const Case cases[] = {
      {"self", true, {"1: sync", "2: sync", "3: sync"}, {"2: sync", "3: sync"}},
      {"later observer", false, {"1: sync", "2: sync"}, {"1: sync", "2: sync"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::string> log;
    RemovingObserver first("1", &log);
    RecordingObserver second("2", &log), third("3", &log);
    if (!test.remove_self) first.victim = &third;
    EventNotification* hub = EventNotification::GetInstance();
    hub->AddObserver(static_cast<Brindle::DataEventObserver*>(&first));
    hub->AddObserver(static_cast<Brindle::DataEventObserver*>(&second));
    hub->AddObserver(static_cast<Brindle::DataEventObserver*>(&third));
    hub->NotifySyncStarted();
    EXPECT_EQ(test.expected_first, log);
    log.clear();
    // The victim is gone; the second pass of the remover removes nothing
    // more when it removed itself.
    if (!test.remove_self) first.victim = &second;
    hub->NotifySyncStarted();
    if (test.remove_self) {
      EXPECT_EQ(test.expected_second, log);
    }
    // Some of these have already left the list during the passes; removing them again does
    // nothing, so the clean-up need not tell the cases apart.
    hub->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&first));
    hub->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&second));
    hub->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&third));
  }
}

TEST_F(EventNotificationTest, PostedNotificationsRunOnUiAndCarry64BitSizes) {
  std::vector<std::string> log;
  RecordingObserver a("a", &log), b("b", &log);
  EventNotification* hub = EventNotification::GetInstance();
  hub->AddObserver(static_cast<Brindle::DataEventObserver*>(&a));
  hub->AddObserver(static_cast<Brindle::DataEventObserver*>(&b));

  // Cut to 32 bits, 5000000000 would arrive as 705032704, so a narrowed parameter anywhere on the
  // way shows up in the log.
  const uint64 kBig = 5000000000ULL;  // beyond 32 bits
  scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
  album->set_name("旅行");
  // Producers post from other threads; here from a worker-like thread.
  std::thread producer([&]() {
    EXPECT_TRUE(Brindle::PostToHub(hub, FROM_HERE, &EventNotification::NotifyDownloadProgress,
                                   UniqueID(1, 1), kBig, kBig + 1));
    EXPECT_TRUE(Brindle::PostToHub(hub, FROM_HERE, &EventNotification::NotifyUploadProgress,
                                   UniqueID(1, 1), kBig - 1, kBig));
    EXPECT_TRUE(Brindle::PostToHub(hub, FROM_HERE, &EventNotification::NotifyAlbumAdded, album));
  });
  producer.join();
  // Posting only queues the calls. With all three posts done, nobody has been called until the UI
  // loop runs below.
  EXPECT_TRUE(log.empty());
  RunPending();
  // Events keep the order in which they were posted, and each one reaches a and then b before the
  // next event starts.
  EXPECT_EQ((std::vector<std::string>{
                "a: download 5000000000/5000000001", "b: download 5000000000/5000000001",
                "a: upload 4999999999/5000000000", "b: upload 4999999999/5000000000",
                "a: added 旅行", "b: added 旅行"}),
            log);

  // After the UI loop has gone the post is refused and reaches nobody.
  log.clear();
  // Ends the UI loop that PostToHub posts to. The observers are still on the hub, so the empty log
  // shows that a refused post is dropped and not run on the calling thread.
  ui_thread_.reset();
  EXPECT_FALSE(Brindle::PostToHub(hub, FROM_HERE, &EventNotification::NotifySyncStarted));
  EXPECT_TRUE(log.empty());
  // Removal is a direct call on the hub, so it does not need the UI loop that has just gone.
  hub->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&a));
  hub->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&b));
}

}  // namespace
