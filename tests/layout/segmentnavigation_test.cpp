// The script segment's backward searches over glyph classes, its run-index
// update and its sequence marks, on a segment of bare records.
#include <gtest/gtest.h>

#include "fontdata/lookuptypes.h"
#include "layout/glyphpositioning.h"

namespace vf {
namespace {

using T = TGlyphOpenTypeType;

// The records have no glyph behind them; their class and their place in the list are all the tests
// can rely on.
struct TClassSegment {
  TScriptSegment Segment;
  explicit TClassSegment(std::initializer_list<T> aTypes) {
    for (T t : aTypes) Segment.Add(nullptr, nullptr)->fOTType = t;
  }
};

TEST(SegmentNavigation, BackwardSearchesByClass) {
  TClassSegment s{T::gotBase, T::gotLigature, T::gotMark, T::gotMark, T::gotComponent, T::gotMark};
  // From 3 the search steps over the marks at 3 and 2. A ligature stops it here and a component
  // does in the next check, so both count as bases.
  EXPECT_EQ(s.Segment.GetBaseGlyph(3, 0, nullptr), 1);
  EXPECT_EQ(s.Segment.GetBaseGlyph(5, 0, nullptr), 4);
  EXPECT_EQ(s.Segment.GetLigatureGlyph(3, 0, nullptr), 1);
  EXPECT_EQ(s.Segment.GetLigatureGlyph(5, 0, nullptr), -1);  // a component comes first
  // The search includes its starting index, so without flags the mark at 3 is its own answer.
  // Ignoring marks leads past 3 and 2 to the ligature at 1, and ignoring ligatures too leads to 0.
  EXPECT_EQ(s.Segment.GetMarkGlyph(3, 0, nullptr), 3);
  EXPECT_EQ(s.Segment.GetMarkGlyph(3, cLookupFlagIgnoreMarks, nullptr), 1);
  EXPECT_EQ(s.Segment.GetMarkGlyph(3, cLookupFlagIgnoreMarks | cLookupFlagIgnoreLigatures, nullptr), 0);
  EXPECT_EQ(s.Segment.GetBaseGlyph(-1, 0, nullptr), -1);
}

TEST(SegmentNavigation, RunIndexNeverGoesBack) {
  TClassSegment s{T::gotBase, T::gotBase, T::gotBase};
  s.Segment.SetRunIndex(1);
  s.Segment.UpdateRunIndex(2);
  EXPECT_EQ(s.Segment.RunIndex(), 2);
  // A step back from 2 to 0 is refused: the index stays and a warning is recorded.
  s.Segment.UpdateRunIndex(0);
  EXPECT_EQ(s.Segment.RunIndex(), 2);
  EXPECT_EQ(s.Segment.fWarnings, std::vector<std::string>{"Illegal run index update!"});
}

TEST(SegmentNavigation, SequenceMarksStartAfreshOnReset) {
  TClassSegment s{T::gotBase, T::gotBase, T::gotBase, T::gotBase};
  s.Segment.ResetSequence();
  s.Segment.InSequence(1);
  s.Segment.InSequence(3);
  // The marks are read back in the order they were made, and -1 stands for a position that has no
  // mark.
  EXPECT_EQ(s.Segment.SequenceIndex(0), 1);
  EXPECT_EQ(s.Segment.SequenceIndex(1), 3);
  EXPECT_EQ(s.Segment.SequenceIndex(2), -1);
  s.Segment.ResetSequence();
  EXPECT_EQ(s.Segment.SequenceIndex(0), -1);
  // Three glyphs fit the segment of four, but no longer once the operating range is cut to two.
  EXPECT_TRUE(s.Segment.ValidInputCount(3));
  s.Segment.fOperateRangeLength = 2;
  EXPECT_FALSE(s.Segment.ValidInputCount(3));
  EXPECT_TRUE(s.Segment.ValidInputCountExact(2));
}

}  // namespace
}  // namespace vf
