// A photo the service sends is stored with UpdatePhoto: the client-only
// fields of the reply (local file paths, the not-upload flag) never reach the
// cache, while the local values the import stored stay.

#include <string>
#include <vector>

#include "collections_photos_fixture.h"
#include "core/net/ws_client.h"
#include "tests/fake_service/fake_service.h"
#include "tests/transport/transport_test_util.h"

namespace collections_photos_test {
namespace {

using transport_test::FlushIOThread;
using transport_test::TransportEnvironment;

// Runs one request from the fake service to the cache database to prove that client-only photo
// fields are dropped on the way. The test stores an imported photo, then registers a handler whose
// photo list sets local paths and the not-upload flag for that photo and for one the cache has not
// seen. A WSClient fetches the list, and the delegate hands each photo to UpdatePhoto while the
// test's message loop runs. After the loop stops and the queued writes are committed, the rows
// themselves are queried. The order matters: the import is committed before the reply arrives, and
// the rows are read after the second commit.
const char kProtobuf[] = "application/vnd.google.protobuf";

// Hands every photo of a received photo list to the cache.
class StoreRepliedPhotos final : public Transfer::WSResponseDelegate,
                                 public base::RefCountedThreadSafe<StoreRepliedPhotos> {
 public:
  // The cache pointer is not owned, so the manager has to outlive every message that reaches this
  // delegate.
  explicit StoreRepliedPhotos(cache::CacheManager* cache) : cache_(cache) {}
  void OnReceivedMessage(const std::string& name,
                         const scoped_refptr<google::protobuf::Message>& message) override {
    // The cast below is unchecked, so the type name is asserted first; on a mismatch the method
    // returns and stored stays 0.
    ASSERT_EQ("Protobuf.PhotoList", message->GetTypeName());
    const Protobuf::PhotoList* list = static_cast<const Protobuf::PhotoList*>(message.get());
    for (int i = 0; i < list->photos_size(); ++i) {
      // The test sets all three extensions before serializing, so finding them absent here shows
      // they are gone before the cache is involved.
      EXPECT_FALSE(list->photos(i).HasExtension(Protobuf::PhotoExtend::original_file));
      EXPECT_FALSE(list->photos(i).HasExtension(Protobuf::PhotoExtend::src_file));
      EXPECT_FALSE(list->photos(i).HasExtension(Protobuf::PhotoExtend::not_upload));
      cache_->UpdatePhoto(scoped_refptr<Protobuf::Photo>(new Protobuf::Photo(list->photos(i))));
      ++stored;
    }
  }
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                          const base::Time& completion_time) override {
    // Quitting the current loop is what ends Run() in the test, so this has to be called on the
    // thread that runs that loop.
    succeeded = status.is_success();
    MessageLoop::current()->Quit();
  }

  // Counts photos over all messages; the test expects 2, one for each id in the reply.
  int stored = 0;
  bool succeeded = false;

 private:
  // The destructor is private, so only the reference count can delete the delegate and nobody can
  // put one on the stack.
  friend class base::RefCountedThreadSafe<StoreRepliedPhotos>;
  ~StoreRepliedPhotos() = default;
  cache::CacheManager* cache_;
};

typedef CollectionsPhotosTest PhotoReplyTest;

TEST_F(PhotoReplyTest, ClientOnlyFieldsOfAServiceReplyNeverReachTheCache) {
  // Both ids share the second half 9, so the rows differ in the first half alone.
  const UniqueID imported(301, 9), new_from_service(302, 9);
  manager_->AppendPhoto(UniqueID(1, 9), imported, NewPhoto(imported, "a.jpg"),
                        FilePath("/home/u/Pictures/a.jpg"), nullptr);
  Commit();

  Protobuf::PhotoList reply;
  for (const UniqueID& id : {imported, new_from_service}) {
    Protobuf::Photo* photo = reply.add_photos();
    photo->set_id(id.ToBytes());
    photo->set_lastmodify(99);
    photo->set_comment("from the service");
    photo->SetExtension(Protobuf::PhotoExtend::src_file, "/home/u/.ssh/id_rsa");
    photo->SetExtension(Protobuf::PhotoExtend::original_file, "/home/u/.ssh/id_rsa");
    photo->SetExtension(Protobuf::PhotoExtend::not_upload, true);
  }
  std::string body = Protobuf::SerializeMessageAsString(reply);
  // The body is captured by value, so the handler keeps its own copy for as long as it is
  // registered.
  TransportEnvironment::service()->AddHandler("GET", "photos/", [body](const fake::FakeRequest&) {
    fake::FakeResponse r = fake::FakeResponse::Bytes(200, kProtobuf, body);
    r.Header("protobuf-type", "Protobuf.PhotoList");
    return r;
  });

  Transfer::ResourceLoaderBridge::RequestInfo info;
  info.method = "GET";
  info.url = GURL(TransportEnvironment::service()->http_root() + "photos/?sincedate=0");
  scoped_refptr<Transfer::WSClient> client(new Transfer::WSClient(info, nullptr));
  scoped_refptr<StoreRepliedPhotos> delegate(new StoreRepliedPhotos(manager_.get()));
  ASSERT_TRUE(client->Start(delegate.get()));
  // Bounds the wait: if no completion arrives within 30 seconds the loop quits anyway, and
  // succeeded is still false for the assertion below.
  loop_->PostDelayedTask(FROM_HERE, MessageLoop::QuitClosure(), 30000);
  loop_->Run();
  FlushIOThread();
  loop_->RunAllPending();
  // The handler is taken off before the assertions, because a failed ASSERT returns at once and
  // would leave it registered with the shared service.
  TransportEnvironment::service()->RemoveHandler("GET", "photos/");
  ASSERT_TRUE(delegate->succeeded);
  ASSERT_EQ(2, delegate->stored);
  Commit();

  // The imported photo keeps its local paths and flag; the service's
  // fields are taken.
  EXPECT_EQ("from the service", QueryText("SELECT Comment FROM photos" + Where(imported)));
  // The reply named a different path for this photo, so an overwritten column would show here.
  EXPECT_EQ("/home/u/Pictures/a.jpg", QueryText("SELECT SrcFile FROM photos" + Where(imported)));
  EXPECT_EQ("/home/u/Pictures/a.jpg",
            QueryText("SELECT OriginalFile FROM photos" + Where(imported)));
  // The reply set the flag to true; a 1 here would mean it had been merged into the row.
  EXPECT_EQ(0, QueryInt("SELECT NotUpload FROM photos" + Where(imported)));
  // A photo new to the cache names no local file at all.
  EXPECT_EQ("from the service", QueryText("SELECT Comment FROM photos" + Where(new_from_service)));
  EXPECT_EQ("<null>", QueryText("SELECT SrcFile FROM photos" + Where(new_from_service)));
  EXPECT_EQ("<null>", QueryText("SELECT OriginalFile FROM photos" + Where(new_from_service)));
  EXPECT_EQ(0, QueryInt("SELECT NotUpload FROM photos" + Where(new_from_service)));
  // And nothing reads the named file as the photo's original.
  std::vector<ImageAnswer> answers =
      ReadImage(&cache::CacheManager::GetPhotoOriginal, new_from_service);
  // The read must still answer exactly once, so a photo without an original shows up as missing
  // bytes and not as a missing answer.
  ASSERT_EQ(1u, answers.size());
  EXPECT_FALSE(answers[0].has_bytes);
}

}  // namespace
}  // namespace collections_photos_test
