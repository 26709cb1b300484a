// Replies that say "200" and carry nothing the call can read still answer
// the call: whoever waits hears that nothing came.

#include <string>

#include <gtest/gtest.h>

#include "tests/library/library_test_util.h"

namespace library_test {
namespace {

typedef Recorder<scoped_refptr<Protobuf::AccountList> > AccountsRecorder;

class EmptyAnswersTest : public LibraryTest {
 protected:
  void TearDown() override {
    service_.SetInterceptor(fake::Interceptor());
    LibraryTest::TearDown();
  }
};

// A user search answered with an empty body, or with plain text, is
// answered without a list (the dialog then shows no results of an earlier
// search), once.
TEST_F(EmptyAnswersTest, ASearchAnsweredWithoutAListIsAnsweredEmpty) {
  const char* bodies[] = {"", "no list here"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    const std::string text = body;
    service_.SetInterceptor([text](const fake::FakeRequest& request, const fake::Handler& next) {
      if (request.path == "users") return fake::FakeResponse::Text(200, text);
      return next(request);
    });
    AccountsRecorder::Log log;
    provider()->SearchContacts("wang", RecordInto<scoped_refptr<Protobuf::AccountList> >(&log));
    RunUntil([&] { return log.deleted; });
    ASSERT_EQ(1u, log.runs.size());
    EXPECT_FALSE(std::get<0>(log.runs[0]).get());
  }
}

}  // namespace
}  // namespace library_test
