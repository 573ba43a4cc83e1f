// Element list operations: the contour direction check against fontTools'
// signed areas on DejaVu Sans, and the undo records of point moves and
// deletions restoring the outline byte for byte.
#include <gtest/gtest.h>

#include <sstream>

#include "fontdata/streamprimitives.h"
#include "geometry/contour.h"
#include "outline/layerselection.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "testfont.h"

namespace vf::test {
namespace {

// Builds outlines in a test font and checks operations on their element lists: direction verdicts,
// first on hand-made squares and then on a real font, and the undo streams of moving and deleting
// points. AddPath appends one contour of on-curve points and returns it, so a caller can still
// change it, for example open it. The undo tests start from the TwoPaths outline, keep its
// serialized bytes, run an operation, replay the record by hand and compare the bytes again. A
// record is read in a fixed order, as its fields are told apart by position alone.
TContour& AddPath(TOutlineElements& e, TBezierCurve aKind, std::initializer_list<std::pair<double, double>> aPoints) {
  TContour& c = e.AddPath(aKind)->Contour();
  for (auto [x, y] : aPoints) c.AddNewPointDouble(x, y, true);
  return c;
}

TEST(ElementOperations, DirectionVerdictsFollowNestingAndCurveKind) {
  TTestFont font;
  TOutlineElements& e = font.Add("o")->fOutline->Elements();
  AddPath(e, TBezierCurve::bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});    // outer, clockwise
  AddPath(e, TBezierCurve::bcQuadraticTTF, {{10, 10}, {90, 10}, {90, 90}, {10, 90}});    // inner, counter-clockwise
  AddPath(e, TBezierCurve::bcQuadraticTTF, {{200, 0}, {300, 0}, {300, 100}, {200, 100}});  // outer, wrong
  // Counter-clockwise like contour 2, but opened below, so it gets no verdict and index 3 stays
  // out of the list.
  TContour& open = AddPath(e, TBezierCurve::bcQuadraticTTF, {{400, 0}, {500, 0}, {500, 100}});
  open.SetClosed(false);
  TElementSelection wrong, overlapping;
  EXPECT_TRUE(e.CheckContourDirection(wrong, &overlapping));
  // Contour 1 runs the opposite way to contour 0 and still passes, because it lies inside it; only
  // the separate square at index 2 is reported.
  EXPECT_EQ(Indexes(wrong), (std::vector<int32_t>{2}));
  EXPECT_TRUE(overlapping.Empty());
  EXPECT_TRUE(e.CorrectContourDirections(0));
  wrong.Clear();
  EXPECT_FALSE(e.CheckContourDirection(wrong, nullptr));

  // The same clockwise square is wrong as a lone CFF contour.
  TOutlineElements& cff = font.Add("c")->fOutline->Elements();
  AddPath(cff, TBezierCurve::bcCubicCFF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  EXPECT_TRUE(cff.CheckContourDirection(wrong, nullptr));

  // Two crossing squares are listed as overlapping.
  TOutlineElements& x = font.Add("x")->fOutline->Elements();
  AddPath(x, TBezierCurve::bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  AddPath(x, TBezierCurve::bcQuadraticTTF, {{50, 50}, {50, 150}, {150, 150}, {150, 50}});
  wrong.Clear();
  // Both squares run clockwise and neither counts as wrong, so the result is false even though the
  // overlap list is filled.
  EXPECT_FALSE(x.CheckContourDirection(wrong, &overlapping));
  EXPECT_EQ(Indexes(overlapping), (std::vector<int32_t>{0, 1}));
}

TEST(ElementOperations, DirectionsAgreeWithFontToolsOnEveryDejaVuGlyph) {
  const std::string path = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (path.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const auto script = ReadFileBytes(FixturePath("geometry_dejavu_contours.py"));
  const auto peer = RunPython(std::string(script.begin(), script.end()), {path});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  // Read in step with the loops below: one line per contour of each simple glyph, in glyph order.
  std::istringstream lines(peer.Output);

  const TGlyfData data = ReadGlyfData(path);
  TReadOnlyMemoryStream glyf(data.Font.data() + data.GlyfOffset, static_cast<int64_t>(data.GlyfLength));
  TTestFont font;
  int contours = 0, wrongVerdicts = 0;
  for (size_t i = 0; i + 1 < data.Loca.size(); ++i) {
    TTestGlyph* g = font.Add("g" + std::to_string(i));
    if (data.Loca[i + 1] <= data.Loca[i]) continue;
    g->fOutline->LoadFromGlyfStream(glyf, static_cast<int32_t>(i), data.Loca[i], data.Loca[i + 1]);
    if (g->fOutline->GlyphType() != TGlyphType::gtSimple) continue;
    TOutlineElements& e = g->fOutline->Elements();
    TElementSelection wrong, overlapping;
    e.CheckContourDirection(wrong, &overlapping);
    for (int32_t k = 0; k < e.Count(); ++k) {
      // A line is taken before any contour is skipped, since one unread line would pair all later
      // contours with the wrong sign.
      std::string line;
      ASSERT_TRUE(std::getline(lines, line)) << "glyph " << i;
      TOutlinePath* p;
      ASSERT_TRUE(e.ElementAsPath(k, p));
      const char sign = line[0];
      if (sign == '0') continue;
      ++contours;
      const TContourDirection d = p->Contour().ContourDirection();
      EXPECT_EQ(d, sign == '-' ? TContourDirection::cdClockwise : TContourDirection::cdCounterClockwise)
          << "glyph " << i << " contour " << k;
      // A well-made font: a verdict of "wrong" only where contours overlap.
      if (wrong.SelectionExists(k) && !overlapping.SelectionExists(k)) ++wrongVerdicts;
    }
  }
  // Guards against passing with little or nothing compared.
  EXPECT_GT(contours, 5000);
  EXPECT_EQ(wrongVerdicts, 0);
}

std::vector<uint8_t> ProjectBytes(const TOutlineElements& e) {
  TMemoryStream m;
  e.SaveToStreamEx(m);
  return m.Bytes();
}

// A quadratic contour with curves and a line contour.
struct TwoPaths {
  TTestFont font;
  // Declared after font and so initialized after it; the order matters, because the reference
  // leads into a glyph added to font.
  TOutlineElements& e = font.Add("p")->fOutline->Elements();
  TwoPaths() {
    TContour& c = e.AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    c.AddNewPointDouble(0, 0, true);
    c.AddNewPointDouble(50.25, -20, false);
    c.AddNewPointDouble(100, 0, true);
    c.AddNewPointDouble(120, 60, false);
    c.AddNewPointDouble(100, 100, true);
    c.AddNewPointDouble(0, 100, true);
    AddPath(e, TBezierCurve::bcQuadraticTTF, {{200, 0}, {300, 0}, {250, 80}});
  }
};

TEST(ElementOperations, MovedPointsRecordRestoresTheOutline) {
  TwoPaths f;
  const auto before = ProjectBytes(f.e);
  TPointSelection s;
  s.AddSelection(0, 2), s.AddSelection(0, 5), s.AddSelection(1, 1);
  s.AddSelection(0, 77), s.AddSelection(9, 0);  // out of range: ignored
  TMemoryStream undo;
  f.e.DoMovePoints(s, 13.5, -7, {}, &undo);
  EXPECT_NE(ProjectBytes(f.e), before);
  undo.SetPosition(0);
  const int32_t n = ReadInteger(undo);
  // Five selections less the two that name no point: path 0 has points 0 to 5, and there is no
  // element 9.
  EXPECT_EQ(n, 3);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t element = ReadInteger(undo), point = ReadInteger(undo);
    TTrueTypePoint* node;
    ASSERT_TRUE(f.e.GetNode(element, point, node));
    // Takes in the old node and leaves the stream at the element index of the next entry.
    node->LoadFromStream(undo);
  }
  EXPECT_EQ(undo.Remaining(), 0);
  EXPECT_EQ(ProjectBytes(f.e), before);
}

TEST(ElementOperations, DeletedPointsRecordRestoresTheOutline) {
  TwoPaths f;
  const auto before = ProjectBytes(f.e);
  TPointSelection s;
  s.AddSelection(0, 2);
  for (int p = 0; p < 3; ++p) s.AddSelection(1, p);  // the whole second path
  TMemoryStream undo;
  f.e.DoDeletePoints(s, true, 250, undo);
  EXPECT_EQ(f.e.Count(), 1);
  // Restore as the undo action does: every recorded contour back in its place.
  undo.SetPosition(0);
  // One entry per element as the list stood before the deletion, hence 2 although one path is
  // left.
  const int32_t count = ReadInteger(undo);
  ASSERT_EQ(count, 2);
  for (int32_t i = 0; i < count; ++i) {
    // After state 0 no contour data follows. State 2 marks a path that was removed, which has to
    // be inserted before its contour can be loaded. Here entry 0 loads into the path still
    // present, and entry 1 is put back at index 1.
    const uint8_t state = ReadByte(undo);
    if (state == 0) continue;
    if (state == 2) f.e.InsertPath(i, TBezierCurve::bcQuadraticTTF);
    TOutlinePath* path;
    ASSERT_TRUE(f.e.ElementAsPath(i, path));
    path->Contour().LoadFromStream(undo);
  }
  EXPECT_EQ(undo.Remaining(), 0);
  EXPECT_EQ(ProjectBytes(f.e), before);
}

}  // namespace
}  // namespace vf::test
