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

}  // namespace
}  // namespace vf
