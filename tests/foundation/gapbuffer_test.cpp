#include "foundation/gapbuffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace vf {
namespace {

// The searches walk the array around the gap: every start and every gap
// position give what a plain walk over the items gives.
TEST(GapBuffer, SearchesAroundTheGapAgreeWithAPlainWalk) {
  const std::vector<int> values{3, 8, 1, 8, 5, 2, 8, 7};
  const auto isEight = [](int aValue) { return aValue == 8; };
  for (size_t gap = 0; gap <= values.size(); ++gap) {
    TGapBuffer<int> buffer;
    for (int v : values) buffer.push_back(v);
    // An insert and an erase leave the gap at the position.
    buffer.insert(gap, 0);
    buffer.erase(gap);
    ASSERT_EQ(buffer.size(), values.size());
    for (size_t from = 0; from < values.size(); ++from) {
      size_t forward = values.size();
      for (size_t i = from; i < values.size(); ++i)
        if (values[i] == 8) {
          forward = i;
          break;
        }
      std::ptrdiff_t back = -1;
      for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(from); i >= 0; --i)
        if (values[static_cast<size_t>(i)] == 8) {
          back = i;
          break;
        }
      EXPECT_EQ(buffer.FindFrom(from, isEight), forward) << "gap " << gap << " from " << from;
      EXPECT_EQ(buffer.FindBackFrom(from, isEight), back) << "gap " << gap << " from " << from;
    }
    EXPECT_EQ(buffer.FindFrom(values.size(), isEight), values.size());
  }
}

// Room made ahead, wherever the gap stands, keeps the items and their order,
// and the edits after it go where they are asked.
TEST(GapBuffer, ReservingKeepsTheItemsInOrder) {
  for (size_t gap = 0; gap <= 5; ++gap) {
    TGapBuffer<int> buffer;
    for (int v = 0; v < 5; ++v) buffer.push_back(v);
    buffer.insert(gap, 9);
    buffer.erase(gap);
    buffer.reserve(100);
    buffer.reserve(3);
    buffer.insert(gap, 7);
    for (int v = 5; v < 50; ++v) buffer.push_back(v);
    std::vector<int> expected;
    for (int v = 0; v < 50; ++v) expected.push_back(v);
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(gap), 7);
    ASSERT_EQ(buffer.size(), expected.size()) << "gap " << gap;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(buffer[i], expected[i]) << "gap " << gap << " at " << i;
  }
}

}  // namespace
}  // namespace vf
