// The tests' wait helper: RunUntil reads its condition once per round of the
// loop and decides on the reading that ended the wait.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/common/ui_loop_test.h"

namespace data_layer_test {
namespace {

class RunUntilTest : public UILoopTest {};

TEST_F(RunUntilTest, ReportsTheReadingThatEndedTheWait) {
  const struct {
    const char* name;
    // The condition's readings in turn; the last one repeats.
    std::vector<bool> readings;
    int rounds;
    bool passes;
    int reads;
  } cases[] = {
      {"holds at once", {true, false}, 5, true, 1},
      {"holds for a moment", {false, false, true, false}, 10, true, 3},
      {"holds on the last round", {false, false, false, true}, 3, true, 4},
      {"holds only past the limit", {false, false, false, false, false, true}, 3, false, 4},
      {"never holds", {false}, 5, false, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_until_rounds_ = c.rounds;
    int reads = 0;
    auto condition = [&]() {
      const size_t at = std::min(static_cast<size_t>(reads), c.readings.size() - 1);
      ++reads;
      return static_cast<bool>(c.readings[at]);
    };
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      RunUntil(condition);
    }
    EXPECT_EQ(c.passes, failures.size() == 0);
    EXPECT_EQ(c.reads, reads);
  }
}

}  // namespace
}  // namespace data_layer_test
