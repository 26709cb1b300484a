// Deliberately uses only the protobuf library's own interfaces: nothing here
// pulls a generated object file into the link by reference.
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "gtest/gtest.h"

namespace {

// Every lookup goes by string through the generated pool, so it succeeds only if the generated
// code registered itself in this binary. A null descriptor ends the test before GetPrototype could
// use it.
TEST(WireRegistrationTest, EveryTypeIsFoundByNameInAnyBinary) {
  const char* kNames[] = {"Protobuf.URational",    "Protobuf.Photo", "Protobuf.Collection",
                          "Protobuf.UploadStatus", "Protobuf.Task",  "Protobuf.TaskList"};
  const google::protobuf::DescriptorPool* pool = google::protobuf::DescriptorPool::generated_pool();
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const google::protobuf::Descriptor* descriptor = pool->FindMessageTypeByName(name);
    ASSERT_NE(descriptor, nullptr);
    const google::protobuf::Message* prototype =
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor);
    ASSERT_NE(prototype, nullptr);
    // New() hands over a heap object the caller must delete; EXPECT lets the test run on to the
    // delete after a mismatch.
    google::protobuf::Message* message = prototype->New();
    EXPECT_EQ(message->GetTypeName(), name);
    delete message;
  }
  const google::protobuf::Descriptor* photo = pool->FindMessageTypeByName("Protobuf.Photo");
  ASSERT_NE(photo, nullptr);
  // Extensions register apart from the message's own fields, hence a separate lookup.
  EXPECT_NE(pool->FindExtensionByNumber(photo, 51), nullptr);
}

}  // namespace
