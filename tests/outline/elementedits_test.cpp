// Element list edits: hollow shapes, joining contours at marked points,
// deletions and selections out of range, decomposing selected components,
// the innermost hit, and making one master's elements follow another's
// (judged by fontTools' varLib building a variable font from the two).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fontdata/geometryhelpers.h"
#include "outline/layerselection.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "testfont.h"

namespace vf::test {
namespace {

using TPts = std::vector<std::pair<double, double>>;

// Builds a contour with all points on the curve, hence with straight edges. Start point and
// direction are just as listed, which the direction and matching tests rely on.
TContour& Path(TOutlineBase& aOutline, const TPts& aPoints) {
  TContour& c = aOutline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  for (auto [x, y] : aPoints) c.AddNewPointDouble(x, y, true);
  return c;
}

// Lists the points in stored order. Comparing two such lists therefore also compares start point
// and direction, not only the shape.
TPts Points(const TContour& c) {
  TPts r;
  for (int32_t i = 0; i < c.Count(); ++i) r.emplace_back(c[i]->Coordinate.X, c[i]->Coordinate.Y);
  return r;
}

// For elements known to be paths; the index has to lie within the list.
TContour& ContourOf(TOutlineBase& o, int32_t aIndex) { return o.Elements()[aIndex]->AsPath()->Contour(); }

// Glyphs "a" and "b" of one small square each.
struct TTwoGlyphs {
  // Declared before the glyphs because members are initialised in this order and both initialisers
  // call the font.
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  TTestGlyph* b = font.Add("b");
  TTwoGlyphs() {
    Square(*a->fOutline, 0, 0, 10);
    Square(*b->fOutline, 0, 0, 10);
  }
};

// A glyph "a" of one small square, and "o": a large square and a component of "a".
struct TSquareAndMember {
  // Has to come first, as the glyph and the outline below are created from it.
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  TOutlineBase& o = *font.Add("o")->fOutline;
  TSquareAndMember() {
    Square(*a->fOutline, 0, 0, 10);
    Square(o, 0, 0, 100);
    // The component is element 1 and covers x from 100 to 110, next to the square's right edge.
    AddMember(o, a, 100, 0);
  }
};

TEST(ElementEdits, MakeHollowGrowsACopyAndShrinksTheSourceByHalfTheSize) {
  TTestFont font;
  TOutlineBase& o = *font.Add("o")->fOutline;
  Square(o, 0, 0, 100);
  TContour& reversed = Square(o, 300, 0, 100);
  reversed.ChangeDirection();  // against the usual direction: turned round first
  // Half of 5 is taken as 2 here: the outer shape grows from 0..100 to -2..102 and the inner one
  // shrinks to 2..98.
  o.Elements().MakeHollow(5, 5);
  // Each source is preceded by its grown copy, so the pairs are elements 0 and 1, and 2 and 3.
  ASSERT_EQ(o.Elements().Count(), 4);
  EXPECT_EQ(o.ElementVisualBoundingBox(0), (TDoubleRect{-2, -2, 102, 102}));
  EXPECT_EQ(o.ElementVisualBoundingBox(1), (TDoubleRect{2, 2, 98, 98}));
  EXPECT_EQ(o.ElementVisualBoundingBox(2), (TDoubleRect{298, -2, 402, 102}));
  EXPECT_EQ(o.ElementVisualBoundingBox(3), (TDoubleRect{302, 2, 398, 98}));
  for (int32_t i : {0, 2}) {
    // The outer contour runs clockwise and the inner one against it. With equal directions a
    // nonzero fill would cover the inside as well.
    EXPECT_EQ(ContourOf(o, i).TryGetContourDirection(), TContourDirection::cdClockwise) << i;
    EXPECT_EQ(ContourOf(o, i + 1).TryGetContourDirection(), TContourDirection::cdCounterClockwise) << i;
  }
}

TEST(ElementEdits, AddOverlapJoinsTheNearestMarkedPoints) {
  TTestFont font;
  TOutlineBase& o = *font.Add("o")->fOutline;
  // The corner start flag is what AddOverlap looks for to find the points to join.
  auto mark = [](TContour& c, int32_t i) { c[i]->Flags.Include(TTrueTypePointFlag::ttpfCornerStart); };
  TContour& a = Square(o, 0, 0, 100);
  TContour& b = Square(o, 50, 50, 100);
  mark(a, 0), mark(a, 2), mark(b, 0), mark(b, 2);
  // (0, 0) is nearest to (50, 50): b goes in after it, from its point after
  // the mark round to the mark; the two marks left then share one contour.
  o.Elements().AddOverlap();
  ASSERT_EQ(o.Elements().Count(), 1);
  const TContour& joined = ContourOf(o, 0);
  // Eight points from four and four: joining adds none. The rest of the first square follows after
  // the inserted one, so both keep their own direction.
  EXPECT_EQ(Points(joined), (TPts{{0, 0}, {50, 150}, {150, 150}, {150, 50}, {50, 50}, {0, 100}, {100, 100}, {100, 0}}));
  // The marks are used up, including the two at (100,100) and (150,150) that were not joined.
  for (int32_t i = 0; i < joined.Count(); ++i) EXPECT_TRUE(joined[i]->Flags.Empty()) << i;

  // A pair on one contour only loses its marks.
  TOutlineBase& one = *font.Add("one")->fOutline;
  TContour& c = Square(one, 0, 0, 100);
  mark(c, 1), mark(c, 3);
  // A copy of the coordinates, taken before the call that might change them.
  const TPts before = Points(c);
  one.Elements().AddOverlap();
  EXPECT_EQ(Points(ContourOf(one, 0)), before);
  EXPECT_FALSE(ContourOf(one, 0)[1]->Flags.Contains(TTrueTypePointFlag::ttpfCornerStart));
}

TEST(ElementEdits, SelectionEntriesOutsideTheListAreIgnored) {
  TSquareAndMember f;
  TOutlineBase& o = f.o;
  TIndexes bad;
  // The outline has elements 0 and 1, so 2 is the first index past the end, the likeliest slip in
  // a range check.
  bad.fItems = {-1, 7, 2};
  o.Elements().OptimizeSelectedContours(bad);
  o.Elements().DecomposeSelectedComponents(bad);
  o.Elements().DeleteElements(bad);
  EXPECT_EQ(o.Elements().Count(), 2);
  // One valid index among the bad ones: it has to be carried out, so the bad entries are skipped
  // one by one and don't void the whole selection.
  bad.fItems.push_back(0);
  o.Elements().DeleteElements(bad);
  ASSERT_EQ(o.Elements().Count(), 1);
  EXPECT_EQ(o.Elements()[0]->ElementType(), TElementType::etComponent);
}

TEST(ElementEdits, SelectedComponentsBecomeSelectedPathsAtTheEnd) {
  TSquareAndMember f;
  TOutlineBase& o = f.o;
  // Only this member is reversed, which has to survive as the direction of the resulting path.
  AddMember(o, f.a, 200, 0).OppositeDirection = true;
  AddMember(o, f.a, 300, 0);
  TIndexes selected;
  // Deliberately not ascending: the new paths follow this order, so the one at 200 comes before
  // the one at 100.
  selected.fItems = {2, 1};
  o.Elements().DecomposeSelectedComponents(selected);
  ASSERT_EQ(o.Elements().Count(), 4);
  // The component at 300 was not selected. It moves up to index 1 once the two before it are gone.
  EXPECT_EQ(o.Elements()[1]->ElementType(), TElementType::etComponent);
  EXPECT_EQ(o.ElementVisualBoundingBox(2), (TDoubleRect{200, 0, 210, 10}));
  EXPECT_EQ(o.ElementVisualBoundingBox(3), (TDoubleRect{100, 0, 110, 10}));
  // The component's reversal is now part of the contour itself; the other path keeps the clockwise
  // direction of the glyph's square.
  EXPECT_EQ(ContourOf(o, 2).TryGetContourDirection(), TContourDirection::cdCounterClockwise);
  EXPECT_EQ(ContourOf(o, 3).TryGetContourDirection(), TContourDirection::cdClockwise);
  TIndexes now;
  o.Elements().UpdateSelection(now);
  // The selection now names the new paths, not the places where the components used to be.
  EXPECT_EQ(now.fItems, (std::vector<int32_t>{2, 3}));
}

TEST(ElementEdits, DeletionsOfOpenTinyAndUnlinkedElements) {
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  Square(*a->fOutline, 0, 0, 10);
  TOutlineBase& o = *font.Add("o")->fOutline;
  Square(o, 0, 0, 100).SetClosed(false);
  Path(o, {{5, 5}});
  Square(o, 200, 0, 100);
  AddMember(o, a).GlyphIndexOrg = 9;  // no glyph has that index
  // Returns whether anything was deleted, so the second call, with no open contour left, gives
  // false.
  EXPECT_TRUE(o.DeleteOpenContours());
  EXPECT_FALSE(o.DeleteOpenContours());
  EXPECT_TRUE(o.DeleteSinglePointContours());
  // Connecting the components drops the one whose glyph index leads nowhere; the closed square is
  // then all that remains.
  o.InitCompositeConnections();
  ASSERT_EQ(o.Elements().Count(), 1);
  EXPECT_EQ(o.ElementVisualBoundingBox(0), (TDoubleRect{200, 0, 300, 100}));
}

TEST(ElementEdits, TheInnermostHitComesFirst) {
  TTestFont font;
  TOutlineBase& o = *font.Add("o")->fOutline;
  Square(o, 0, 0, 100);
  Square(o, 25, 25, 50);
  Square(o, 500, 0, 10);
  TElementSelection hits;
  const TElementTypes all{TElementType::etPath, TElementType::etComponent};
  EXPECT_TRUE(o.Elements().ElementsAtPos({50, 50}, 0, hits, all));
  // (50, 50) lies in both squares. The inner one comes first although it was added later, so the
  // order goes by nesting and not by index.
  EXPECT_EQ(Indexes(hits), (std::vector<int32_t>{1, 0}));
  EXPECT_TRUE(o.Elements().ElementsAtPos({10, 10}, 0, hits, all));
  // The list was not emptied here in between: the call replaces the earlier hits instead of adding
  // to them.
  EXPECT_EQ(Indexes(hits), (std::vector<int32_t>{0}));
  // Both paths lie under this position, but the filter admits components only.
  EXPECT_FALSE(o.Elements().ElementsAtPos({50, 50}, 0, hits, TElementTypes{TElementType::etComponent}));
}

TEST(ElementEdits, APathWithoutAClearDirectionGetsNoVerdict) {
  TTestFont font;
  TOutlineBase& o = *font.Add("o")->fOutline;
  Square(o, -100, -100, 400);
  // Its two loops cancel out: the cross products add up to 10000 - 10000 = 0, so the signed area
  // names no direction.
  Path(o, {{0, 0}, {100, 100}, {0, 100}, {100, 0}});  // a bow tie inside: it turns both ways
  Path(o, {{500, 0}, {600, 0}, {600, 100}, {500, 100}});  // counter-clockwise outside: wrong
  TElementSelection wrong;
  EXPECT_TRUE(o.Elements().CheckContourDirection(wrong, nullptr));
  // The surrounding square runs the right way and the bow tie is left out, not reported as wrong.
  EXPECT_EQ(Indexes(wrong), (std::vector<int32_t>{2}));
}

TEST(ElementEdits, ComponentUpkeepFollowsTheReferencedGlyphs) {
  TTwoGlyphs f;
  TTestGlyph *a = f.a, *b = f.b;
  TOutlineBase& o = *f.font.Add("o")->fOutline;
  TCompositeMember& ma = AddMember(o, a, 100, 0);
  TCompositeMember& mb = AddMember(o, b, 200, 0);
  TOutlineElements& e = o.Elements();
  a->fHorDiff = 15;
  // A difference this small must not move anything, so rounding noise does not build up in the
  // offsets.
  b->fHorDiff = 0.00005;  // below the tolerance
  e.ProcessMemberHorDiff();
  // 100 - 15 = 85 for the first; the second keeps its 200 exactly.
  EXPECT_EQ(std::make_pair(ma.offsetX, mb.offsetX), std::make_pair(85.0, 200.0));
  // Shifts the members that refer to b: 200 + 5 and 0 + 7.
  e.MoveGlyph(b, 5, 7);
  EXPECT_EQ(std::make_pair(mb.offsetX, mb.offsetY), std::make_pair(205.0, 7.0));
  b->fAutoAttach = true;
  e.ComponentsAutoAttach();
  // Counts the positioning calls: only the glyph with automatic attachment gets one.
  EXPECT_EQ(std::make_pair(a->fPositioned, b->fPositioned), std::make_pair(0, 1));
  EXPECT_FALSE(e.ContainsMarkedComponent());
  a->fUsedBy = true;
  EXPECT_TRUE(e.ContainsMarkedComponent());
  ma.xScale = 2;
  e.ResetComposites();
  EXPECT_FALSE(ma.IsScaled());
}

TEST(ElementEdits, SplittingASegmentSelectsTheNewPoint) {
  TTestFont font;
  TOutlineBase& o = *font.Add("o")->fOutline;
  Square(o, 0, 0, 100);
  Square(o, 200, 0, 100);
  TPointSelection points;
  // An old selection, put in to show that the failed split below empties it.
  points.AddSelection(0, 0);
  EXPECT_FALSE(o.Elements().SplitContourSegmentAtPos({150, 150}, 1, points));
  EXPECT_TRUE(points.Empty());
  // (200, 40) lies on the left edge of the second square, and only that one may be cut.
  EXPECT_TRUE(o.Elements().SplitContourSegmentAtPos({200, 40}, 1, points));
  ASSERT_EQ(points.Count(), 1);
  EXPECT_EQ(points.ElementIndex(0), 1);
  TTrueTypePoint* node;
  // The selection holds an element index and a point index; together they lead to the new point.
  ASSERT_TRUE(o.Elements().GetNode(1, points.PointIndex(0), node));
  // A tolerance of one unit, as the new point may be rounded.
  EXPECT_NEAR(node->Coordinate.Y, 40, 1);
  EXPECT_EQ(ContourOf(o, 1).Count(), 5);
}

// --- making compatible

TEST(MakeCompatible, ComponentsFollowTheMainOrder) {
  TTwoGlyphs f;
  TTestGlyph *a = f.a, *b = f.b;
  TOutlineBase& main = *f.font.Add("main")->fOutline;
  AddMember(main, a, 0, 0);
  AddMember(main, a, 500, 0);
  AddMember(main, b, 40, 60);
  // The path is last here but first in the other outline, so components and paths both have to
  // change places.
  Square(main, 0, 0, 100);
  // Here: a path first, three a's with the first two exchanged, no b.
  TOutlineBase& t = *f.font.Add("t")->fOutline;
  Square(t, 0, 0, 120);
  AddMember(t, a, 510, 0);
  AddMember(t, a, 10, 0);
  // The main outline has two a's, so this third one is surplus and has to go.
  AddMember(t, a, 900, 0);
  t.Elements().PerformMakeCompatible(main.Elements());
  ASSERT_EQ(t.Elements().Count(), 4);
  std::vector<std::pair<std::string, double>> members;
  for (int32_t i = 0; i < 3; ++i) {
    TOutlineComponent* c;
    ASSERT_TRUE(t.Elements().ElementAsComponent(i, c)) << i;
    members.emplace_back(c->Component().GlyphName(), c->Component().offsetX);
  }
  // The two a's are told apart by position, 10 going with 0 and 510 with 500. The missing b is
  // taken over from the main outline with its offset of 40.
  EXPECT_EQ(members, (std::vector<std::pair<std::string, double>>{{"a", 10}, {"a", 510}, {"b", 40}}));
  // The path moves to the end but keeps its own size of 120; only the order follows the main
  // outline.
  EXPECT_EQ(t.ElementVisualBoundingBox(3), (TDoubleRect{0, 0, 120, 120}));
  // The result lists the differences found, so empty means compatible.
  EXPECT_TRUE(t.Compatible(main).Empty());
}

TEST(MakeCompatible, ExchangedPathsGoBackAndTakeTheMainStartAndDirection) {
  TTestFont font;
  TOutlineBase& main = *font.Add("main")->fOutline;
  Square(main, 0, 0, 100);
  Path(main, {{300, 0}, {300, 50}, {400, 50}, {400, 0}});
  TOutlineBase& t = *font.Add("t")->fOutline;
  Path(t, {{310, 0}, {310, 60}, {410, 60}, {410, 0}});
  TContour& turned = Square(t, 10, 0, 110);
  turned.ChangeDirection();
  // Applied after turning the contour, so both the start and the direction have to be undone.
  turned.SetFirstPoint(2);
  t.Elements().PerformMakeCompatible(main.Elements());
  // Start and direction are those of the main square, the coordinates are still this outline's
  // own: 10 to 120.
  EXPECT_EQ(Points(ContourOf(t, 0)), (TPts{{10, 0}, {10, 110}, {120, 110}, {120, 0}}));
  EXPECT_EQ(Points(ContourOf(t, 1)), (TPts{{310, 0}, {310, 60}, {410, 60}, {410, 0}}));
  EXPECT_TRUE(t.CompatibleEx(main).Empty());
}

// As in "eight": when the path in place has another point structure, of the
// paths that match in structure the one lying in place is taken, not the last.
TEST(MakeCompatible, APathOfAnotherStructureMakesWayForTheOneInPlace) {
  TTestFont font;
  TOutlineBase& main = *font.Add("main")->fOutline;
  Square(main, 0, 500, 100);
  Path(main, {{0, 0}, {0, 600}, {50, 650}, {100, 600}, {100, 0}, {50, -50}});
  Square(main, 0, 0, 100);
  TOutlineBase& t = *font.Add("t")->fOutline;
  // Six points, where the main outline has a square of four at index 0, so this path cannot stay
  // in first place.
  Path(t, {{0, 0}, {0, 620}, {52, 670}, {104, 620}, {104, 0}, {52, -50}});
  Square(t, 2, 510, 100);
  Square(t, 2, 0, 100);
  t.Elements().PerformMakeCompatible(main.Elements());
  // Both squares have the right structure, but the one at y = 510 lies near the main square at 500
  // and the other one 500 units below.
  EXPECT_EQ(t.ElementVisualBoundingBox(0), (TDoubleRect{2, 510, 102, 610}));
  EXPECT_EQ(t.ElementVisualBoundingBox(2), (TDoubleRect{2, 0, 102, 100}));
}

// Every DejaVu Sans glyph of several paths against a second master made from
// it (a little wider and taller, shifted, each point a little off), whose
// first two paths were then exchanged and all started elsewhere and partly
// turned round: making it compatible must give back the second master.
TEST(MakeCompatible, ScrambledSecondMastersOfDejaVuGlyphsComeBack) {
  const std::string path = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (path.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  TTestFont font;
  LoadGlyphs(font, ReadGlyfData(path));
  int tried = 0;
  std::vector<std::string> failed;
  for (int32_t g = 0; g < font.GlyphCount(); ++g) {
    TOutlineBase& main = *font.Glyph(g)->fOutline;
    // Reordering needs at least two contours, and a glyph of components has no contours of its own
    // to scramble.
    if (main.GlyphType() != TGlyphType::gtSimple || main.Elements().Count() < 2) continue;
    // Contours of one or two points cannot be matched point for point.
    TIndexes tiny;
    if (main.NeedsRemoveContoursWithOneAndTwoPoints(tiny)) continue;
    // Outlines without a glyph behind them, made anew for each round.
    TOutlineBase expected(nullptr), t(nullptr);
    expected.Elements().Assign(main.Elements());
    for (int32_t i = 0; i < expected.Elements().Count(); ++i) {
      TContour& c = ContourOf(expected, i);
      for (int32_t k = 0; k < c.Count(); ++k)
        c[k]->Coordinate = {c[k]->Coordinate.X * 1.03 + 12 + (k % 3), c[k]->Coordinate.Y * 1.02 - 7 + (k % 2)};
    }
    const int32_t n = expected.Elements().Count();
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = k < 2 ? 1 - k : k;  // the first two exchanged
      TContour& c = t.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
      c.Assign(ContourOf(expected, i));
      // The starting point moves by a different amount per contour, and wraps round so that it
      // stays within the contour.
      c.SetFirstPoint((i + 1) % c.Count());
      if (i % 2) c.ChangeDirection();
    }
    t.Elements().PerformMakeCompatible(main.Elements());
    ++tried;
    // The counts are compared first: the loop reads both outlines with one index and would run
    // past the shorter one.
    bool same = t.Elements().Count() == expected.Elements().Count();
    for (int32_t i = 0; same && i < t.Elements().Count(); ++i)
      same = Points(ContourOf(t, i)) == Points(ContourOf(expected, i));
    if (!same) failed.push_back(font.Glyph(g)->fName);
  }
  // Keeps the test from passing just because the conditions above had skipped nearly everything.
  EXPECT_GT(tried, 500);
  // The message is only put together when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(failed.empty()) << failed.size() << " of " << tried << ", first " << failed.front();
}

// Text for the Python script: "M" opens a master, "C" a contour, then one point per line. Every
// element has to be a path, as each one is read as a contour.
std::string MastersText(const std::vector<TOutlineBase*>& aMasters) {
  std::ostringstream s;
  for (TOutlineBase* o : aMasters) {
    s << "M\n";
    for (int32_t i = 0; i < o->Elements().Count(); ++i) {
      s << "C\n";
      for (auto [x, y] : Points(ContourOf(*o, i))) s << x << ' ' << y << '\n';
    }
  }
  return s.str();
}

TProcessResult BuildVariableFont(const std::vector<TOutlineBase*>& aMasters) {
  const std::string file = MakeScratchFolder("makecompatible") + "/masters.txt";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the script starts.
  std::ofstream(file) << MastersText(aMasters);
  return RunProcess({DebianPython(), FixturePath("makecompatible_varlib.py"), file});
}

TEST(MakeCompatible, SwappedContoursInterpolateOnceTheBoldMasterFollowsTheRegular) {
  TTestFont font;
  TOutlineBase& regular = *font.Add("regular")->fOutline;
  Square(regular, 0, 0, 100);
  Path(regular, {{200, 0}, {250, 100}, {300, 0}});
  TOutlineBase& bold = *font.Add("bold")->fOutline;
  // The triangle comes first here and the square second, the reverse of the regular master.
  Path(bold, {{200, 0}, {260, 200}, {320, 0}});
  TContour& square = Square(bold, 0, 0, 200);
  square.ChangeDirection();
  square.SetFirstPoint(2);
  const TProcessResult refused = BuildVariableFont({&regular, &bold});
  // Shows first that the scrambled pair really is refused; otherwise the success below would prove
  // nothing about the matching.
  ASSERT_EQ(refused.ExitCode, 3) << "varLib took incompatible masters: " << refused.Errors;

  bold.Elements().PerformMakeCompatible(regular.Elements());
  const TProcessResult built = BuildVariableFont({&regular, &bold});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  // Halfway, each point lies halfway between its two masters' points.
  EXPECT_EQ(built.Output, "C\n0 0\n0 150\n150 150\n150 0\nC\n200 0\n255 150\n310 0\n");
}

}  // namespace
}  // namespace vf::test
