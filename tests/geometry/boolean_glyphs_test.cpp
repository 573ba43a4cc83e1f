// Overlap removal of real glyphs keeps the filled shape: input and result
// are rasterized at one unit per pixel (non-zero fill) and may differ only
// at edge pixels. The default run takes a sample of each font; VF_FULL_SWEEP=1
// takes every glyph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "geometry/contourmsi.h"
#include "rasteroracle.h"
#include "support/contourarea.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {
namespace {

struct TSweep {
  int Glyphs = 0, Failed = 0, Changed = 0, Merged = 0;
  std::string FailedNames, ChangedNames;
};

// With aShift, each glyph is united with a copy of itself moved by that many
// units: every crossing of the two copies is found and traced.
TSweep Sweep(const std::string& aFont, int aStride, double aShift) {
  TSweep s;
  for (TGlyphOutline& g : ReadGlyphs(aFont, aStride)) {
    ++s.Glyphs;
    if (aShift != 0) {
      const size_t n = g.Contours.size();
      for (size_t i = 0; i < n; ++i) {
        auto copy = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
        copy->Assign(*g.Contours[i]);
        copy->MovePoints(aShift, aShift * 0.6);
        g.Contours.push_back(std::move(copy));
      }
    }
    const TContourRefs input = Refs(g.Contours);
    TBooleanResult r = RunBooleanOperation(input, TMSIOperation::opUnion, 0);
    if (!r.Succeeded()) {
      ++s.Failed;
      s.FailedNames += " " + g.Name + " (" + r.Message + ")";
      continue;
    }
    if (r.Contours.size() < g.Contours.size()) ++s.Merged;
    TRaster a, b;
    RasterizePair(input, Refs(r.Contours), a, b);
    if (InteriorDifferences(a, b) > 0) {
      ++s.Changed;
      s.ChangedNames += " " + g.Name;
    }
  }
  return s;
}

void CheckFont(const std::string& aRelativePath, int aSampleStride, double aMaxFailedShare, double aShift = 0,
               double aMaxChangedShare = 0) {
  const std::string font = SystemFont(aRelativePath);
  if (font.empty()) GTEST_SKIP() << aRelativePath << " is not installed";
  const TSweep s = Sweep(font, std::getenv("VF_FULL_SWEEP") ? 1 : aSampleStride, aShift);
  ASSERT_GT(s.Glyphs, 0);
  EXPECT_LE(s.Changed, aMaxChangedShare * s.Glyphs) << "shape changed:" << s.ChangedNames;
  EXPECT_LE(s.Failed, aMaxFailedShare * s.Glyphs) << "failed:" << s.FailedNames;
  std::cout << aRelativePath << (aShift != 0 ? " with a shifted copy" : "") << ": " << s.Glyphs << " glyphs, " << s.Failed << " failed, " << s.Changed
            << " changed, " << s.Merged << " merged\n";
}

TEST(BooleanGlyphs, OracleSeesALostContour) {
  const std::string font = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (font.empty()) GTEST_SKIP();
  std::vector<TGlyphOutline> glyphs = ReadGlyphs(font, 97);
  int seen = 0;
  for (TGlyphOutline& g : glyphs) {
    if (g.Contours.size() < 2) continue;
    const TContourRefs all = Refs(g.Contours);
    TContourRefs fewer = all;  // without its longest contour
    fewer.erase(std::max_element(fewer.begin(), fewer.end(),
                                 [](const TContour* x, const TContour* y) { return x->Count() < y->Count(); }));
    TRaster a, b;
    RasterizePair(all, fewer, a, b);
    EXPECT_GT(InteriorDifferences(a, b), 0) << g.Name;
    ++seen;
  }
  EXPECT_GT(seen, 5);
}

// Two crossings a few hundredths of a unit apart, where a near-tangent corner
// of one contour pokes through the other: the pieces split off at them must
// fit the crossing points, or the region between them bulges across the other
// outline and the rest of the outline is lost.
TEST(BooleanGlyphs, CrossingsAFewHundredthsApart) {
  const std::vector<uint8_t> bytes = ReadFileBytes(FixturePath("geometry_slivercrossings.txt"));
  const std::vector<TGlyphOutline> glyphs = ParseGlyphs(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(glyphs.size(), 2u);
  for (const TGlyphOutline& g : glyphs) {
    const TContourRefs input = Refs(g.Contours);
    TBooleanResult r = RunBooleanOperation(input, TMSIOperation::opUnion, 0);
    ASSERT_TRUE(r.Succeeded()) << g.Name << ": " << r.Message;
    EXPECT_EQ(r.Contours.size(), 1u) << g.Name;
    TRaster a, b;
    RasterizePair(input, Refs(r.Contours), a, b);
    EXPECT_EQ(InteriorDifferences(a, b), 0) << g.Name;
    EXPECT_NEAR(FilledArea(Refs(r.Contours)), FilledArea(input), 20) << g.Name;
  }
}

// The same points in the same order from the same start point.
bool SamePointsInOrder(const TContour& aA, const TContour& aB) {
  if (aA.Count() != aB.Count() || aA.BezierCurve() != aB.BezierCurve()) return false;
  for (int32_t i = 0; i < aA.Count(); ++i)
    if (aA[i]->OnCurve != aB[i]->OnCurve || aA[i]->Coordinate.X != aB[i]->Coordinate.X ||
        aA[i]->Coordinate.Y != aB[i]->Coordinate.Y)
      return false;
  return true;
}

// Every glyph of Noto Sans united with nothing new: a contour that neither
// crosses nor touches another contour or itself comes out point for point as
// it went in, implied on-curve points still implied, and in the place of the
// glyph's contours it holds.
TEST(BooleanGlyphs, NotoSansContoursThatCrossNothingComeOutAsTheyWentIn) {
  const std::string font = SystemFont("truetype/noto/NotoSans-Regular.ttf");
  ASSERT_FALSE(font.empty()) << "fonts-noto-core is needed";
  int alone = 0, changed = 0;
  std::string changedNames;
  for (const TGlyphOutline& g : ReadGlyphs(font, 1)) {
    const TContourRefs input = Refs(g.Contours);
    TBooleanResult r = RunBooleanOperation(input, TMSIOperation::opUnion, 0);
    ASSERT_TRUE(r.Succeeded()) << g.Name << ": " << r.Message;
    bool allAlone = true;
    for (size_t i = 0; i < input.size(); ++i) {
      bool crosses = CrossingEdges({input[i]}, true) > 0;
      for (size_t j = 0; j < input.size() && !crosses; ++j)
        crosses = j != i && CrossingEdges({input[i], input[j]}, true) > CrossingEdges({input[j]}, true);
      if (crosses) {
        allAlone = false;
        continue;
      }
      ++alone;
      const bool kept = std::any_of(r.Contours.begin(), r.Contours.end(),
                                    [&](const auto& c) { return SamePointsInOrder(*c, *input[i]); });
      if (!kept) {
        ++changed;
        changedNames += " " + g.Name;
      }
    }
    // Where nothing crosses, the result is the glyph itself, contour by contour.
    if (allAlone && r.Contours.size() == input.size()) {
      for (size_t i = 0; i < input.size(); ++i)
        EXPECT_TRUE(SamePointsInOrder(*r.Contours[i], *input[i])) << g.Name << " contour " << i;
    }
  }
  EXPECT_GT(alone, 5000);
  EXPECT_EQ(changed, 0) << "changed:" << changedNames;
}

TEST(BooleanGlyphs, DejaVuSans) { CheckFont("truetype/dejavu/DejaVuSans.ttf", 40, 0); }
TEST(BooleanGlyphs, NotoSerif) { CheckFont("truetype/noto/NotoSerif-Regular.ttf", 40, 0); }
TEST(BooleanGlyphs, Ideographic) { CheckFont("truetype/noto/NotoSerifTangut-Regular.ttf", 200, 0); }

}  // namespace
}  // namespace vf::test

namespace vf::test {
namespace {
TEST(BooleanGlyphs, DejaVuSansWithShiftedCopy) { CheckFont("truetype/dejavu/DejaVuSans.ttf", 60, 0, 37); }
TEST(BooleanGlyphs, NotoSerifWithShiftedCopy) { CheckFont("truetype/noto/NotoSerif-Regular.ttf", 60, 0, 41); }
TEST(BooleanGlyphs, IdeographicWithShiftedCopy) {
  CheckFont("truetype/noto/NotoSerifTangut-Regular.ttf", 1500, 0, 29);
}
}  // namespace
}  // namespace vf::test

namespace vf::test {
namespace {

TEST(BooleanGlyphs, AreasAgreeWithBooleanOperationsPeer) {
  const std::string font = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (font.empty()) GTEST_SKIP();
  std::map<std::string, double> expected;
  {
    const std::vector<uint8_t> bytes = ReadFileBytes(FixturePath("geometry_boolean_areas.txt"));
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string name;
    double area;
    while (in >> name >> area) expected[name] = area;
  }
  ASSERT_GT(expected.size(), 300u);
  int compared = 0;
  std::string off;
  for (TGlyphOutline& g : ReadGlyphs(font, 20)) {
    const auto it = expected.find(g.Name);
    if (it == expected.end()) continue;
    const size_t n = g.Contours.size();
    for (size_t i = 0; i < n; ++i) {
      auto copy = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
      copy->Assign(*g.Contours[i]);
      copy->MovePoints(37, 22.2);
      g.Contours.push_back(std::move(copy));
    }
    TBooleanResult r = RunBooleanOperation(Refs(g.Contours), TMSIOperation::opUnion, 0);
    ASSERT_TRUE(r.Succeeded()) << g.Name << ": " << r.Message;
    double area = 0;
    for (const auto& c : r.Contours) area += SignedArea(*c);
    ++compared;
    if (std::fabs(std::fabs(area) - it->second) > 0.002 * it->second + 20)
      off += " " + g.Name + " (" + std::to_string(area) + " against " + std::to_string(it->second) + ")";
  }
  EXPECT_GT(compared, 300);
  EXPECT_TRUE(off.empty()) << off;
}

}  // namespace
}  // namespace vf::test
