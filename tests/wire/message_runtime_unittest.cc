// The message runtime: outside reference counts, creation by type name and
// the scrub of client-only extensions.

#include <string>
#include <thread>
#include <vector>

#include "base/logging.h"
#include "core/proto/message_ref.h"
#include "gtest/gtest.h"
#include "tests/wire/wire_test_util.h"

namespace {

using wire_test::Bytes16;
using wire_test::BytesField;
using wire_test::VarintField;

// Follows one photo's count through 0, 1, 3, 1, 1 and 0. The raw pointer outlives the object and
// then serves as a lookup key only; it must not be dereferenced.
TEST(MessageRefTest, HoldersShareOneCountPerObject) {
  Protobuf::Photo* photo = new Protobuf::Photo;
  EXPECT_EQ(Protobuf::GetMessageRefCount(photo), 0);
  {
    scoped_refptr<Protobuf::Photo> first(photo);
    EXPECT_EQ(Protobuf::GetMessageRefCount(photo), 1);
    {
      // One holder is converted from another and one is built from the raw pointer, yet both land
      // on the same count, 1 + 2 = 3, because it is found by the object's address.
      scoped_refptr<google::protobuf::Message> as_base(first);
      scoped_refptr<const google::protobuf::MessageLite> as_lite(photo);
      EXPECT_EQ(Protobuf::GetMessageRefCount(photo), 3);
      EXPECT_EQ(as_base->GetTypeName(), "Protobuf.Photo");
    }
    EXPECT_EQ(Protobuf::GetMessageRefCount(photo), 1);
    // The move hands the reference over: the source becomes null and the count stays 1, where a
    // copy would have made it 2.
    scoped_refptr<Protobuf::Photo> moved(std::move(first));
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(Protobuf::GetMessageRefCount(photo), 1);
  }
  // The last holder deleted it (LeakSanitizer would report otherwise) and the
  // table forgot the address.
  EXPECT_EQ(Protobuf::GetMessageRefCount(photo), 0);
}

TEST(MessageRefTest, CopiesStartAtZeroAndCopyFromKeepsTheCount) {
  scoped_refptr<Protobuf::Photo> source(new Protobuf::Photo);
  source->set_name("a");
  scoped_refptr<Protobuf::Photo> second(source);
  scoped_refptr<Protobuf::Photo> third(source);
  ASSERT_EQ(Protobuf::GetMessageRefCount(source.get()), 3);

  // This copy lives on the stack, so it must not be put into a scoped_refptr: the last release
  // would delete it.
  Protobuf::Photo copy(*source);
  EXPECT_EQ(copy.name(), "a");
  EXPECT_EQ(Protobuf::GetMessageRefCount(&copy), 0);

  scoped_refptr<Protobuf::Photo> target(new Protobuf::Photo);
  target->CopyFrom(*source);
  *target = *source;
  // CopyFrom and the assignment rewrote target's fields, while its own single reference and
  // source's three stayed as they were.
  EXPECT_EQ(Protobuf::GetMessageRefCount(target.get()), 1);
  EXPECT_EQ(Protobuf::GetMessageRefCount(source.get()), 3);

  // New() gives a fresh message with count 0.
  scoped_refptr<google::protobuf::Message> made(source->New());
  EXPECT_EQ(Protobuf::GetMessageRefCount(made.get()), 1);
  EXPECT_EQ(made->GetTypeName(), "Protobuf.Photo");
}

TEST(MessageRefTest, ReassignmentReleasesTheOldMessage) {
  scoped_refptr<Protobuf::IdList> holder(new Protobuf::IdList);
  Protobuf::IdList* first = holder.get();
  // The new list is allocated before the holder lets go of the old one, so the addresses differ
  // and the 0 read for first can't be about the new object.
  holder = new Protobuf::IdList;
  EXPECT_EQ(Protobuf::GetMessageRefCount(first), 0);
  holder = holder;  // self-assignment keeps the message
  // With a single holder this is the delicate case: releasing the old reference before taking the
  // new one would reach 0 and delete the message being assigned.
  EXPECT_EQ(Protobuf::GetMessageRefCount(holder.get()), 1);
  holder = nullptr;
}

// The photo is on the stack, so it must not be deleted here. An unmatched release counts as one
// check failure and leaves the count at 0, not at -1.
TEST(MessageRefTest, ReleaseWithoutReferenceIsReportedAndIgnored) {
  Protobuf::Photo photo;
  int checks = logging::GetCheckFailureCount();
  Protobuf::ReleaseMessage(&photo);
  EXPECT_EQ(logging::GetCheckFailureCount(), checks + 1);
  EXPECT_EQ(Protobuf::GetMessageRefCount(&photo), 0);
  Protobuf::AddRefMessage(nullptr);
  Protobuf::ReleaseMessage(nullptr);
}

// Eight threads take and drop references to the same four albums while creating and deleting
// photos of their own, so shared counts change while other entries come and go.
TEST(MessageRefTest, CountsStayExactUnderConcurrentHolders) {
  const int kThreads = 8;
  const int kRounds = 20000;
  std::vector<scoped_refptr<Protobuf::Collection>> shared;
  for (int i = 0; i < 4; ++i) {
    shared.push_back(new Protobuf::Collection);
    shared.back()->set_name("album");
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it; shared is captured by reference and must
    // outlive the threads, which the joins below ensure.
    threads.emplace_back([&shared, t] {
      std::vector<scoped_refptr<google::protobuf::Message>> mine;
      for (int i = 0; i < kRounds; ++i) {
        scoped_refptr<Protobuf::Collection> a(shared[(i + t) % shared.size()]);
        mine.push_back(a);
        // The 17th entry pushes out the oldest, so up to 16 references from earlier rounds stay
        // alive and releases lag behind the adds. The rest go when the lambda returns.
        if (mine.size() > 16) mine.erase(mine.begin());
        // Private messages made and dropped on this thread meanwhile.
        scoped_refptr<Protobuf::Photo> own(new Protobuf::Photo);
        scoped_refptr<google::protobuf::Message> again(own);
      }
    });
  }
  // Joining first matters: by then each thread's mine is destroyed, so the only reference left is
  // the one in shared. A lost release would show as more than 1.
  for (std::thread& thread : threads) thread.join();
  for (const auto& message : shared) EXPECT_EQ(Protobuf::GetMessageRefCount(message.get()), 1);
}

TEST(MessageRefTest, LastReleaseOnAnotherThreadDeletes) {
  scoped_refptr<Protobuf::PhotoList> list(new Protobuf::PhotoList);
  list->add_photos()->set_name("p");
  const Protobuf::PhotoList* raw = list.get();
  // The init-capture moves the only reference into the thread's closure, so the list and its
  // nested photo die on that thread when moved becomes null.
  std::thread other([moved = std::move(list)]() mutable { moved = nullptr; });
  other.join();
  EXPECT_EQ(Protobuf::GetMessageRefCount(raw), 0);
}

// Lookup wants the exact full name: package prefix, right case and no surrounding spaces. Enum
// names are refused too, including one nested in a message.
TEST(MessageFactoryTest, CreatesByFullTypeNameOnly) {
  struct Case {
    const char* name;
    bool found;
  };
  // The 30 true rows match the 26 and 4 message types that FilesAreRegisteredUnderTheirNames
  // counts in the two proto files, so a new message type needs a row here.
  const Case kCases[] = {
      {"Protobuf.URational", true},
      {"Protobuf.Rational", true},
      {"Protobuf.Photo", true},
      {"Protobuf.Collection", true},
      {"Protobuf.CollectionList", true},
      {"Protobuf.PhotoList", true},
      {"Protobuf.CollectionPhotoList", true},
      {"Protobuf.User", true},
      {"Protobuf.UserList", true},
      {"Protobuf.PackageSector", true},
      {"Protobuf.PackageHeader", true},
      {"Protobuf.IdList", true},
      {"Protobuf.Account", true},
      {"Protobuf.AccountList", true},
      {"Protobuf.Contact", true},
      {"Protobuf.ContactList", true},
      {"Protobuf.PhotoEncryptKey", true},
      {"Protobuf.PhotoEncryptKeyList", true},
      {"Protobuf.IncomingEntity", true},
      {"Protobuf.IncomingEntities", true},
      {"Protobuf.ShareToList", true},
      {"Protobuf.ShareToLists", true},
      {"Protobuf.SpaceInfo", true},
      {"Protobuf.SpaceHistory", true},
      {"Protobuf.SpaceHistoryList", true},
      {"Protobuf.UploadStatus", true},
      {"Protobuf.CollectionExtend", true},
      {"Protobuf.PhotoExtend", true},
      {"Protobuf.Task", true},
      {"Protobuf.TaskList", true},
      {"Collection", false},
      {"Protobuf.Collection ", false},
      {" Protobuf.Collection", false},
      {"protobuf.collection", false},
      {"Protobuf.", false},
      {"", false},
      {"Protobuf.CollectionType", false},
      {"Protobuf.Task.TaskStatus", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.name + "\"");
    scoped_refptr<google::protobuf::Message> message = Protobuf::CreateMessageByTypeName(c.name);
    EXPECT_EQ(message.get() != nullptr, c.found);
    if (message) {
      EXPECT_EQ(message->GetTypeName(), c.name);
      EXPECT_EQ(Protobuf::GetMessageRefCount(message.get()), 1);
      EXPECT_EQ(message->ByteSizeLong(), 0u);
    }
  }
  // The raw variant returns an unreferenced message that the caller owns. It has to be a new
  // object, not the shared default instance, and deleting it by hand is right only while no
  // scoped_refptr has taken it.
  google::protobuf::Message* raw = Protobuf::NewMessageByTypeName("Protobuf.Collection");
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(Protobuf::GetMessageRefCount(raw), 0);
  EXPECT_NE(raw, &Protobuf::Collection::default_instance());
  delete raw;
}

TEST(MessageFactoryTest, CreatedReplyParsesIntoTheTypedClass) {
  scoped_refptr<google::protobuf::Message> message =
      Protobuf::CreateMessageByTypeName("Protobuf.Collection");
  // Field 1 is the name and 31 the not_upload extension. Parsing through the base pointer still
  // recognises the extension instead of keeping it as an unknown field.
  ASSERT_TRUE(Protobuf::ParseMessage(message.get(), BytesField(1, "n") + VarintField(31, 1)));
  Protobuf::Collection* collection = dynamic_cast<Protobuf::Collection*>(message.get());
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(collection->name(), "n");
  EXPECT_TRUE(collection->GetExtension(Protobuf::CollectionExtend::not_upload));
  scoped_refptr<Protobuf::Collection> typed(collection);
  EXPECT_EQ(Protobuf::GetMessageRefCount(collection), 2);
}

// Sets the same four extensions that PhotoHasAny tests; a new Photo extension has to be added to
// both, or the scrub tests won't notice it.
void SetPhotoExtensions(Protobuf::Photo* photo) {
  photo->SetExtension(Protobuf::PhotoExtend::id2, 7);
  photo->SetExtension(Protobuf::PhotoExtend::src_file, "/etc/passwd");
  photo->SetExtension(Protobuf::PhotoExtend::original_file, "/home/u/.ssh/id_rsa");
  photo->SetExtension(Protobuf::PhotoExtend::not_upload, true);
}

void SetCollectionExtensions(Protobuf::Collection* collection) {
  collection->SetExtension(Protobuf::CollectionExtend::src_folder, "/home/u");
  collection->SetExtension(Protobuf::CollectionExtend::not_upload, true);
  collection->SetExtension(Protobuf::CollectionExtend::shared_count, 4);
}

bool PhotoHasAny(const Protobuf::Photo& p) {
  return p.HasExtension(Protobuf::PhotoExtend::id2) ||
         p.HasExtension(Protobuf::PhotoExtend::src_file) ||
         p.HasExtension(Protobuf::PhotoExtend::original_file) ||
         p.HasExtension(Protobuf::PhotoExtend::not_upload);
}

bool CollectionHasAny(const Protobuf::Collection& c) {
  return c.HasExtension(Protobuf::CollectionExtend::src_folder) ||
         c.HasExtension(Protobuf::CollectionExtend::not_upload) ||
         c.HasExtension(Protobuf::CollectionExtend::shared_count);
}

TEST(ClientExtensionScrubTest, ClearsSingleMessagesAndKeepsTheRest) {
  Protobuf::Photo photo;
  photo.set_name("n");
  photo.set_comment("c");
  photo.mutable_exposuretime()->set_num(1);
  SetPhotoExtensions(&photo);
  Protobuf::ClearClientExtensions(&photo);
  EXPECT_FALSE(PhotoHasAny(photo));
  EXPECT_EQ(photo.name(), "n");
  EXPECT_EQ(photo.comment(), "c");
  EXPECT_EQ(photo.exposuretime().num(), 1u);

  Protobuf::Collection collection;
  collection.set_name("a");
  collection.set_type(Protobuf::LINKED_OUT);
  SetCollectionExtensions(&collection);
  Protobuf::ClearClientExtensions(&collection);
  EXPECT_FALSE(CollectionHasAny(collection));
  EXPECT_EQ(collection.name(), "a");
  EXPECT_EQ(collection.type(), Protobuf::LINKED_OUT);

  Protobuf::ClearClientExtensions(nullptr);
}

TEST(ClientExtensionScrubTest, ClearsEveryElementOfParsedReplies) {
  // A reply that names local files, as a hostile service could send it.
  Protobuf::PhotoList photos;
  for (int i = 0; i < 3; ++i) {
    Protobuf::Photo* p = photos.add_photos();
    p->set_name("p" + std::to_string(i));
    SetPhotoExtensions(p);
  }
  Protobuf::CollectionList collections;
  for (int i = 0; i < 2; ++i) {
    Protobuf::Collection* c = collections.add_collection();
    c->set_name("c");
    SetCollectionExtensions(c);
  }
  // 60 is inside Photo's extension range, 50 to 99, but no extension uses it, so the parser keeps
  // it as an unknown field, which the scrub must leave.
  const std::string kUnknownInRange = VarintField(60, 1);
  const struct {
    const char* type;
    std::string bytes;
  } kReplies[] = {
      {"Protobuf.PhotoList", Protobuf::SerializeMessageAsString(photos)},
      {"Protobuf.CollectionList", Protobuf::SerializeMessageAsString(collections)},
      {"Protobuf.Photo", Protobuf::SerializeMessageAsString(photos.photos(0)) + kUnknownInRange},
      {"Protobuf.Collection", Protobuf::SerializeMessageAsString(collections.collection(0))},
  };
  for (const auto& reply : kReplies) {
    SCOPED_TRACE(reply.type);
    scoped_refptr<google::protobuf::Message> message =
        Protobuf::CreateMessageByTypeName(reply.type);
    ASSERT_TRUE(Protobuf::ParseMessage(message.get(), reply.bytes));
    Protobuf::ClearClientExtensions(message.get());
    // The result is written and parsed again instead of inspected in place, so a number left
    // behind as an unknown field would come back as an extension and be caught.
    std::string out = Protobuf::SerializeMessageAsString(*message);
    // None of the seven numbers survives anywhere in the output.
    scoped_refptr<google::protobuf::Message> check = Protobuf::CreateMessageByTypeName(reply.type);
    ASSERT_TRUE(Protobuf::ParseMessage(check.get(), out));
    if (auto* list = dynamic_cast<Protobuf::PhotoList*>(check.get())) {
      // Checked first because the loop below would pass on an empty list.
      ASSERT_EQ(list->photos_size(), 3);
      for (const auto& p : list->photos()) EXPECT_FALSE(PhotoHasAny(p));
      EXPECT_EQ(list->photos(2).name(), "p2");
    } else if (auto* clist = dynamic_cast<Protobuf::CollectionList*>(check.get())) {
      ASSERT_EQ(clist->collection_size(), 2);
      for (const auto& c : clist->collection()) EXPECT_FALSE(CollectionHasAny(c));
    } else if (auto* p = dynamic_cast<Protobuf::Photo*>(check.get())) {
      EXPECT_FALSE(PhotoHasAny(*p));
      EXPECT_EQ(p->name(), "p0");
      EXPECT_NE(out.find(kUnknownInRange), std::string::npos);  // unknowns are not ours
    } else if (auto* c = dynamic_cast<Protobuf::Collection*>(check.get())) {
      EXPECT_FALSE(CollectionHasAny(*c));
    }
  }
}

TEST(ClientExtensionScrubTest, LeavesMessagesWithoutExtensionsAlone) {
  Protobuf::TaskList tasks;
  Protobuf::Task* task = tasks.add_tasks();
  task->set_id(Bytes16(1));
  task->set_collection_id(Bytes16(2));
  task->set_param("/tmp/out");
  // The task's param is a path too, yet it must survive: the scrub goes by extension, not by what
  // a string looks like.
  std::string before = Protobuf::SerializeMessageAsString(tasks);
  Protobuf::ClearClientExtensions(&tasks);
  EXPECT_EQ(Protobuf::SerializeMessageAsString(tasks), before);
}

}  // namespace
