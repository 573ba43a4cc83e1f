// Union, intersection and exclusion of real glyphs with shifted copies of
// themselves, judged by the raster oracle: the operands' winding counts,
// selected as the operation selects them, against the filled result, at two
// units a pixel. A result must keep the shape, must run one way round (its
// holes the other), must not cross itself and the operation must not fail. The default run takes a sample of each font;
// VF_FULL_SWEEP=1 takes every glyph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "geometry/contourmsi.h"
#include "rasteroracle.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {
namespace {

using Op = TMSIOperation;

constexpr double kUnitsPerPixel = 2;
// Interior pixels (all neighbours alike) in which result and oracle may
// differ: rounding where two edges run a pixel apart.
constexpr int kAllowedPixels = 2;

struct TShift {
  double X, Y;
};
constexpr TShift kShifts[] = {{5, 3}, {37, 23}};
constexpr std::pair<Op, const char*> kOperations[] = {
    {Op::opUnion, "union"}, {Op::opIntersection, "intersection"}, {Op::opExclusion, "exclusion"}};

// The glyph's contours followed by copies moved by aShift.
std::vector<std::unique_ptr<TContour>> WithShiftedCopy(const TGlyphOutline& g, TShift aShift) {
  std::vector<std::unique_ptr<TContour>> all;
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& c : g.Contours) {
      auto copy = std::make_unique<TContour>(c->BezierCurve());
      copy->Assign(*c);
      if (pass == 1) copy->MovePoints(aShift.X, aShift.Y);
      all.push_back(std::move(copy));
    }
  return all;
}

// What went wrong with one operation, empty when nothing did.
std::string Judge(const std::vector<std::unique_ptr<TContour>>& aOperands, Op aOperation,
                  TBooleanResult* aResult = nullptr) {
  const TContourRefs input = Refs(aOperands);
  TBooleanResult r = RunBooleanOperation(input, aOperation, 0);
  if (!r.Succeeded()) return "failed (" + r.Message + ")";
  TRaster expected, got;
  RasterizeOperation(input, aOperation, Refs(r.Contours), kUnitsPerPixel, expected, got);
  const int wrong = InteriorDifferences(expected, got);
  std::string verdict;
  if (wrong > kAllowedPixels) verdict += "wrong shape (" + std::to_string(wrong) + " pixels)";
  int positive, negative;
  WindingSigns(Refs(r.Contours), kUnitsPerPixel, positive, negative);
  if (std::min(positive, negative) > kAllowedPixels)
    verdict += " runs both ways round (" + std::to_string(std::min(positive, negative)) + " pixels)";
  const int crossings = CrossingEdges(Refs(r.Contours));
  if (crossings > 0) verdict += " crosses itself (" + std::to_string(crossings) + ")";
  if (aResult) *aResult = std::move(r);
  return verdict;
}

void SweepFont(const std::string& aRelativePath, int aSampleStride) {
  const std::string font = SystemFont(aRelativePath);
  ASSERT_FALSE(font.empty()) << aRelativePath << " is not installed";
  const std::vector<TGlyphOutline> glyphs = ReadGlyphs(font, std::getenv("VF_FULL_SWEEP") ? 1 : aSampleStride);
  ASSERT_GT(glyphs.size(), 20u);
  std::string faults;
  int judged = 0;
  for (const TGlyphOutline& g : glyphs)
    for (const TShift& shift : kShifts) {
      const auto operands = WithShiftedCopy(g, shift);
      for (const auto& [op, name] : kOperations) {
        ++judged;
        const std::string verdict = Judge(operands, op);
        if (!verdict.empty())
          faults += "\n" + g.Name + " " + name + " with (" + std::to_string(int(shift.X)) + ", " +
                    std::to_string(int(shift.Y)) + "): " + verdict;
      }
    }
  EXPECT_TRUE(faults.empty()) << aRelativePath << ":" << faults;
  std::cout << aRelativePath << ": " << glyphs.size() << " glyphs, " << judged << " operations judged\n";
}

TEST(BooleanOracle, DejaVuSans) { SweepFont("truetype/dejavu/DejaVuSans.ttf", 50); }
TEST(BooleanOracle, NotoSans) { SweepFont("truetype/noto/NotoSans-Regular.ttf", 40); }
TEST(BooleanOracle, NotoSansCJK) { SweepFont("opentype/noto/NotoSansCJK-Regular.ttc", 500); }

// Glyphs that once came out wrong, kept as a small fixture.
TEST(BooleanOracle, Reproducers) {
  const std::vector<uint8_t> bytes = ReadFileBytes(FixturePath("geometry_boolean_reproducers.txt"));
  const std::vector<TGlyphOutline> glyphs = ParseGlyphs(std::string(bytes.begin(), bytes.end()));
  struct TCase {
    const char* Glyph;
    const char* Fault;
    int Contours;  // after union with the copy moved by (37, 23); 0 where not counted
  };
  const TCase cases[] = {
      {"cid01400", "a cubic folding back along its stem: crossings with it were sought in the wrong place and lost", 0},
      {"cid01836", "a shallow cubic crossing made the trace stay on the first outline", 0},
      {"cid09748", "the same at another shallow crossing", 0},
      {"cid14075", "the same at another shallow crossing", 0},
      {"cid01996", "the crescent holes of a circled digit were filled", 5},
      {"cid01293", "the yin-yang lost its shape and crossed itself", 0},
      {"cid16465", "a shallow crossing of two almost straight cubics under a thousandth of a unit apart", 0},
      {"cid61861", "37 contours ran out of time", 0},
      {"uni214C", "a quadratic glyph took seconds", 0},
      {"uni2617", "a shallow crossing of a quadratic with its copy beside a corner of the copy", 0},
      {"uni2624", "a corner within a ten-thousandth of a unit of another curve", 0},
      {"cid24378", "a cubic lying on a line that turns back over itself and on again: its side was judged where it ran backwards", 0},
      {"uni20A6", "the counters of one copy, islands of the exclusion inside the other, kept running as holes", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Glyph) + ": " + c.Fault);
    const auto it = std::find_if(glyphs.begin(), glyphs.end(), [&](const TGlyphOutline& g) { return g.Name == c.Glyph; });
    ASSERT_NE(it, glyphs.end());
    // Also with a copy in place: every curve coincides with another.
    for (const TShift& shift : {TShift{0, 0}, kShifts[0], kShifts[1]}) {
      const auto operands = WithShiftedCopy(*it, shift);
      for (const auto& [op, name] : kOperations) {
        TBooleanResult r;
        EXPECT_EQ(Judge(operands, op, &r), "") << name << " with (" << shift.X << ", " << shift.Y << ")";
        if (c.Contours > 0 && op == Op::opUnion && shift.X == 37) {
          EXPECT_EQ(int(r.Contours.size()), c.Contours);
        }
      }
    }
  }
}

// Intersection keeps what both operands fill, so a hole of either stays empty.
TEST(BooleanOracle, IntersectionKeepsHoles) {
  auto square = [](double x, double y, double size, bool clockwise) {
    auto c = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
    const double xs[] = {x, x, x + size, x + size}, ys[] = {y, y + size, y + size, y};
    for (int i = 0; i < 4; ++i) {
      const int k = clockwise ? i : 3 - i;
      c->AddNewPointDouble(xs[k], ys[k], true);
    }
    return c;
  };
  std::vector<std::unique_ptr<TContour>> operands;
  for (double shift : {0.0, 50.0}) {
    operands.push_back(square(shift, shift, 300, true));
    operands.push_back(square(100 + shift, 100 + shift, 100, false));
  }
  TBooleanResult r;
  EXPECT_EQ(Judge(operands, Op::opIntersection, &r), "");
  EXPECT_NEAR(FilledArea(Refs(r.Contours)), 45000, 450);
}

}  // namespace
}  // namespace vf::test
