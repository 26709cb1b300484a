/*
 * Checks that InlineVector keeps order, values and object lifetimes right, both while its elements
 * fit inside the vector object and after they have moved to outside storage. A count of live
 * objects and the use count of a shared_ptr show whether an element was leaked or destroyed twice.
 */
#include "base/inline_vector.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"

namespace {

// Counts the live objects, so that each is seen destroyed exactly once.
struct Counted {
  explicit Counted(std::string v) : value(std::move(v)) { ++live; }
  Counted(const Counted& other) : value(other.value) { ++live; }
  // Counts up like the other constructors, because a moved-from object still gets its own
  // destructor call; without this the total would drop below zero.
  Counted(Counted&& other) : value(std::move(other.value)) { ++live; }
  ~Counted() { --live; }
  std::string value;
  static int live;
};
int Counted::live = 0;

template <class V>
bool HoldsInside(const V& vector) {
  const char* begin = reinterpret_cast<const char*>(&vector);
  const char* first = reinterpret_cast<const char*>(vector.begin());
  // Inside means that the first element's address falls within the bytes of the vector object
  // itself.
  return first >= begin && first < begin + sizeof(vector);
}

TEST(InlineVectorTest, KeepsOrderAndEachElementOnceInsideAndPastItsRoom) {
  // The vector has room for two, so 0 to 2 stay inside, 3 is the first to overflow, and 5 and 17
  // go well past it.
  for (int count : {0, 1, 2, 3, 5, 17}) {
    SCOPED_TRACE(count);
    {
      base::InlineVector<Counted, 2> vector;
      for (int i = 0; i < count; ++i) {
        // Long enough to live on the heap: a bad move would show.
        std::string value = "element number " + std::to_string(i) + " of the vector";
        if (i % 2)
          vector.emplace_back(value);
        else
          vector.push_back(Counted(value));
      }
      EXPECT_EQ(static_cast<size_t>(count), vector.size());
      EXPECT_EQ(count == 0, vector.empty());
      EXPECT_EQ(count <= 2, HoldsInside(vector));
      EXPECT_EQ(count, Counted::live);
      int i = 0;
      for (const Counted& element : vector) {
        EXPECT_EQ("element number " + std::to_string(i) + " of the vector", element.value);
        EXPECT_EQ(&element, &vector[i]);
        ++i;
      }
      if (count) EXPECT_EQ(&vector[count - 1], &vector.back());
    }
    // Checked after the inner scope has closed, when the vector's destructor has run.
    EXPECT_EQ(0, Counted::live);
  }
}

TEST(InlineVectorTest, AddingOneOfItsOwnElementsAsItGrowsAddsItsValue) {
  base::InlineVector<std::string, 1> vector;
  vector.push_back(std::string(40, 'a'));
  vector.push_back(vector[0]);  // Grows: the element moves meanwhile.
  vector.emplace_back(vector[1]);
  ASSERT_EQ(3u, vector.size());
  for (const std::string& s : vector) EXPECT_EQ(std::string(40, 'a'), s);
}

TEST(InlineVectorTest, OwnersAreDestroyedWithItAndByClear) {
  auto owned = std::make_shared<int>(7);
  {
    base::InlineVector<std::shared_ptr<int>, 1> vector;
    for (int i = 0; i < 4; ++i) vector.push_back(owned);
    // Four copies in the vector plus the original.
    EXPECT_EQ(5, owned.use_count());
    vector.clear();
    EXPECT_TRUE(vector.empty());
    EXPECT_EQ(1, owned.use_count());
    // A cleared vector can be filled again: two new copies and the original make 3.
    vector.push_back(owned);
    vector.push_back(owned);
    EXPECT_EQ(3, owned.use_count());
  }
  EXPECT_EQ(1, owned.use_count());
}

}  // namespace
