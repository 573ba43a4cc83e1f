// Composite members, the element list and the outline base.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "fontdata/geometryhelpers.h"
#include "support/fixtures.h"
#include "testfont.h"

namespace vf::test {
namespace {

// Offsets and scales are checked by separate tests, each with its own limit, so the values here
// sit just on either side of one. The offsets of 0.4 and -0.4 are not zero, yet the matrix still
// counts as identity.
TEST(CompositeMember, MatrixTestsAndRounding) {
  TCompositeMember m;
  EXPECT_TRUE(m.AreXYValues);
  EXPECT_TRUE(m.IdentityMatrix());
  EXPECT_FALSE(m.IsScaled());
  m.offsetX = 0.4;
  m.offsetY = -0.4;
  EXPECT_TRUE(m.IdentityMatrix());
  // A tiny drift from 1 is tolerated: a deviation of 0.000009 does not count as scaled, one of
  // 0.00002 does.
  m.xScale = 1.000009;
  EXPECT_FALSE(m.IsScaled());
  m.xScale = 1.00002;
  EXPECT_TRUE(m.IsScaled());
  // The scale limit includes its end: exactly 2 is already out of bounds, 1.9999 is still inside.
  m.xScale = 2.0;
  EXPECT_TRUE(m.ScaleOutOfBounds());
  m.xScale = 1.9999;
  EXPECT_FALSE(m.ScaleOutOfBounds());
  // The scale is back within its limit by now, so the offset alone puts the member out of bounds;
  // 40000 is above the signed 16-bit maximum of 32767.
  m.offsetX = 40000;
  EXPECT_TRUE(m.OutOfBounds());

  // Rescaling a whole font scales the referenced glyph too, so the member's own scale has to stay.
  // For x' = 0.5x + 10 in doubled units the result is x' = 0.5x + 20: the offset doubles and 0.5
  // remains.
  TCompositeMember t;
  t.xScale = 0.5;
  t.offsetX = 10;
  TCM scale = kIdentityCM;
  ScaleCMUniform(scale, 2);
  t.TransMatrixEx(scale);
  EXPECT_DOUBLE_EQ(t.xScale, 0.5);
  EXPECT_DOUBLE_EQ(t.offsetX, 20);

  // The argument is the number of decimals to keep. Rounding replaces the stored offset, so the
  // second call starts from 10.12.
  t.offsetX = 10.12345;
  t.RoundOffsetEx(2);
  EXPECT_DOUBLE_EQ(t.offsetX, 10.12);
  t.RoundOffsetEx(0);
  EXPECT_DOUBLE_EQ(t.offsetX, 10);
}

TEST(CompositeMember, CompatibilityAndInfo) {
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  TTestGlyph* b = font.Add("b");
  TOutlineBase& one = *font.Add("one")->fOutline;
  TOutlineBase& two = *font.Add("two")->fOutline;
  // Both outlines use the same two glyphs in opposite order. Members are paired by position, so a
  // meets b at index 0 and the specific mismatch is reported next to the general outline issue.
  AddMember(one, a);
  AddMember(one, b);
  AddMember(two, b);
  AddMember(two, a);
  using I = TLayerCompatibilityIssue;
  EXPECT_EQ(one.Compatible(two), (TInterpolationIssues{I::lciOutlines, I::lciOutlineGlyphMismatch}));

  TOutlineBase& three = *font.Add("three")->fOutline;
  TOutlineBase& four = *font.Add("four")->fOutline;
  // Here each position pairs a with a, so the plain check finds nothing. Just the extended check
  // compares placement and notices that the offsets 0 and 500 have changed places.
  AddMember(three, a, 0, 0);
  AddMember(three, a, 500, 0);
  AddMember(four, a, 500, 0);
  AddMember(four, a, 0, 0);
  EXPECT_TRUE(three.Compatible(four).Empty());
  EXPECT_EQ(three.CompatibleEx(four),
            TInterpolationIssuesExtended{TLayerCompatibilityIssueExtended::lciOutlineGlyphSwapped});

  EXPECT_EQ(three.Elements().OutlineComponents()[1]->Info(), "glyph a, position: (500, 0)");
}

// The paths take part too: both lists' issues are united.
TEST(OutlineBase, CompatibilityOfPathsAndComponents) {
  using I = TLayerCompatibilityIssue;
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  TOutlineBase& one = *font.Add("one")->fOutline;
  TOutlineBase& two = *font.Add("two")->fOutline;
  // Position and size differ, but the contour and point counts agree, and that is enough for
  // compatibility.
  Square(one, 0, 0, 100);
  Square(two, 10, 10, 300);
  EXPECT_TRUE(one.Compatible(two).Empty());
  // A fifth point against four breaks the pairing of the points in contour 0.
  two.Elements().OutlineContours()[0]->AddNewPointDouble(5, 5, true);
  EXPECT_EQ(one.Compatible(two), (TInterpolationIssues{I::lciOutlines, I::lciOutlineContourMismatch}));
  // The component mismatch joins the contour mismatch already there; the result is a set, so the
  // general outline issue appears once although both lists raise it.
  AddMember(one, a);
  AddMember(two, font.Add("b"));
  EXPECT_EQ(one.Compatible(two),
            (TInterpolationIssues{I::lciOutlines, I::lciOutlineContourMismatch, I::lciOutlineGlyphMismatch}));
}

// AddGlyphMember looks for cycles before it adds, while the AddMember helper puts the component in
// regardless. The second half relies on that to build a cycle which the walks must survive.
TEST(OutlineElements, CyclesAreRefusedAndWalksEnd) {
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  TTestGlyph* b = font.Add("b");
  Square(*a->fOutline, 0, 0, 10);
  EXPECT_FALSE(a->fOutline->AddGlyphMember(a));
  EXPECT_TRUE(b->fOutline->AddGlyphMember(a));
  // An indirect cycle: b already contains a, so a must not take b.
  EXPECT_FALSE(a->fOutline->AddGlyphMember(b));
  // Copying b's outline into a (same font, references kept) drops the
  // component that would point back.
  a->fOutline->Assign(*b->fOutline);
  // Nothing is left: the assignment replaced a's own square, and b's single element was the
  // component that had to be dropped.
  EXPECT_TRUE(a->fOutline->IsEmpty());

  // A cycle that came in through font data: the walks stop at it.
  Square(*a->fOutline, 0, 0, 10);
  AddMember(*a->fOutline, b);
  // The way from a leads through b back to a, so a counts as using itself.
  EXPECT_TRUE(a->fOutline->UsesGlyph(a->GetGlyphIndex()));
  EXPECT_GE(a->fOutline->NumberOfComponentDepth(), 1);
  // The four points are those of a's own square. Coming back to a through b adds nothing, neither
  // to this count nor to the contours that Decompose makes below.
  EXPECT_EQ(a->fOutline->NumberOfCompositePoints(), 4);
  a->fOutline->Decompose();
  EXPECT_EQ(a->fOutline->NumberOfPoints(), 4);
}

TEST(OutlineElements, AssignReplacesInstructions) {
  TTestFont font;
  TOutlineBase& src = *font.Add("src")->fOutline;
  TOutlineBase& dst = *font.Add("dst")->fOutline;
  const uint8_t a[] = {1, 2, 3}, b[] = {9};
  src.InstructionStream().WriteBuffer(a, sizeof a);
  dst.InstructionStream().WriteBuffer(b, sizeof b);
  // The old single byte must go: appending would leave four bytes here, and six after the second
  // copy below.
  dst.Assign(src);
  EXPECT_EQ(dst.InstructionStream().Bytes(), (std::vector<uint8_t>{1, 2, 3}));
  dst.AssignWithConnections(src);
  EXPECT_EQ(dst.SizeOfInstructions(), 3);
}

TEST(OutlineElements, AddressingAndOrder) {
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  TOutlineBase& o = *font.Add("o")->fOutline;
  // Components and paths share one ordered list, here component, square, component. The tests
  // below depend on this mix, because element numbers count both kinds and node numbers count
  // contour points.
  AddMember(o, a);
  Square(o, 0, 0, 10);
  AddMember(o, a, 5, 5);
  TOutlineElements& list = o.Elements();
  TTrueTypePoint* p;
  // Node 0 is the square's first point although a component stands before it. The square has nodes
  // 0 to 3, so 4 is one past the end.
  EXPECT_TRUE(list.GetNode(0, p));
  EXPECT_EQ(p, list.OutlineContours()[0]->Items(0));
  EXPECT_FALSE(list.GetNode(4, p));
  // The results are element indexes, hence 0 and 2, not the positions 0 and 1 among the
  // components.
  EXPECT_EQ(list.FindFirst("a"), 0);
  EXPECT_EQ(list.FindLast("a"), 2);

  // The reorder action numbers the elements, reorders, then records the old
  // numbers in the new order.
  list.ForceValidIndexes();
  TOutlineElement* first = list[0];
  // The moves take the first element away from index 0, so that the restore below has an order to
  // undo.
  list.MoveEx(0, 2);
  list.MoveEx(0, 1);
  EXPECT_NE(list[0], first);
  TMemoryStream order;
  list.SaveIndexesToStream(order);
  // Writing leaves the position at the end of the stream; without going back the restore would
  // find nothing to read.
  order.SetPosition(0);
  list.RestoreIndexesFromStream(order);
  EXPECT_EQ(list[0], first);
  EXPECT_EQ(list.OutlineComponents().Count(), 2);
  // The square survives, which is why the glyph type ends as simple.
  list.ClearComponents();
  EXPECT_EQ(list.OutlineComponents().Count(), 0);
  EXPECT_EQ(o.GlyphType(), TGlyphType::gtSimple);
}

// The contour and component lists are made again after a change on
// whichever thread asks first; threads asking at once (the overview's pool
// drawing glyphs that share a component) all see the whole lists.
TEST(OutlineElements, ListsAskedOnManyThreadsAtOnceAreMadeOnce) {
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  TOutlineBase& o = *font.Add("o")->fOutline;
  // Contours and components alternate, so a list seen while it is still being filled would show a
  // count other than 64.
  for (int i = 0; i < 64; ++i) {
    Square(o, i * 20, 0, 10);
    AddMember(o, a, i * 20, 50);
  }
  TOutlineElements& list = o.Elements();
  std::atomic<int> wrong{0};
  for (int round = 0; round < 100; ++round) {
    // Drops the lists made in the round before, so that every round starts with a list to build.
    list.NotifyChanged();
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&] {
        // Each thread waits here until all eight have arrived. Without this gate the first could
        // finish building before the last had started, and nothing would be contended.
        ready.fetch_add(1);
        while (ready.load() < 8) std::this_thread::yield();
        // Wrong counts are tallied and checked once after the joins, which gives one number
        // instead of up to 800 separate failures.
        if (list.OutlineContours().size() != 64 || list.OutlineComponents().Count() != 64) wrong.fetch_add(1);
      });
    // The threads hold a reference to this round's counter and read the list, so they must end
    // before the counter goes out of scope and the next round changes the list.
    for (std::thread& t : threads) t.join();
  }
  EXPECT_EQ(wrong.load(), 0);
}

TEST(OutlineBase, FlattenDecomposeAndBoxes) {
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  TTestGlyph* b = font.Add("b");
  TTestGlyph* c = font.Add("c");
  Square(*a->fOutline, 0, 0, 10);
  // The nesting is c holds b, b holds a. The square's x range 0..10 doubles to 0..20 and moves to
  // 100..120; its y range becomes 0..20 and c moves it to 50..70, which is the box expected below.
  TCompositeMember& inner = AddMember(*b->fOutline, a, 100, 0);
  inner.xScale = inner.yScale = 2;
  AddMember(*c->fOutline, b, 0, 50);
  EXPECT_EQ(b->fOutline->NumberOfComponentDepth(), 1);
  EXPECT_EQ(c->fOutline->NumberOfComponentDepth(), 2);
  // The status text counts the glyph's direct elements, so the nested component in b does not
  // show.
  EXPECT_EQ(c->fOutline->GetStatusGlyphInfoBasic(), "1 component");
  EXPECT_EQ(a->fOutline->GetStatusGlyphInfoBasic(), "1 contour, 4 nodes");
  const TDoubleRect box = c->fOutline->BoundingBox();
  EXPECT_EQ((std::array<double, 4>{box.Left, box.Top, box.Right, box.Bottom}),
            (std::array<double, 4>{100, 50, 120, 70}));

  // Flattening replaces the reference to b with one to a, the glyph that has the contours, and
  // multiplies the matrices along the way: scale 2 from b, offsets 100 from b and 50 from c.
  c->fOutline->FlattenComponents();
  const TOutlineComponents& members = c->fOutline->Elements().OutlineComponents();
  ASSERT_EQ(members.Count(), 1);
  EXPECT_EQ(members[0]->fGlyph, a);
  EXPECT_EQ(members[0]->GetMatrix(), (TCM{2, 0, 100, 0, 2, 50, 0, 0, 1}));

  // This flag makes Decompose reverse the contour it copies. The first corner gives 0 * 2 + 100 =
  // 100, and the second point after the reversal gives 10 * 2 + 100 = 120.
  members[0]->OppositeDirection = true;
  c->fOutline->Decompose();
  const TContour& d = *c->fOutline->Elements().OutlineContours()[0];
  ASSERT_EQ(d.Count(), 4);
  // Reversed, then placed: the square's first corner is still first.
  EXPECT_EQ(d.Items(0)->Coordinate.X, 100);
  EXPECT_EQ(d.Items(1)->Coordinate.X, 120);
}

// A chain of 20,000 composites, each moving the next by one unit, the last
// the square: flattened on a small stack, the top is the square moved by the
// whole chain, and asked on that stack it has outlines, its depth and the
// square's counts.
TEST(OutlineBase, ADeepChainFlattensAndFindsItsOutlinesOnASmallStack) {
  constexpr int kDepth = 20000;
  TTestFont font;
  TTestGlyph* square = font.Add("square");
  Square(*square->fOutline, 0, 0, 10);
  TTestGlyph* below = square;
  // Each new link refers to the one before it, so after the loop the variable names the top of the
  // chain.
  for (int i = 0; i < kDepth; ++i) {
    TTestGlyph* link = font.Add("c" + std::to_string(i));
    AddMember(*link->fOutline, below, 1, 0);
    below = link;
  }
  TOutlineElements flat(nullptr);
  // Results are carried out of the lambda and checked afterwards, so the assertions need no room
  // on the small stack. One call frame per level would not fit there at this depth.
  bool hasOutlines = false;
  int32_t depth = 0, points = 0, contours = 0;
  OnSmallStack([&] {
    below->fOutline->Elements().AddFlattened(flat, kIdentityCM);
    hasOutlines = below->fOutline->HasOutlines();
    depth = below->fOutline->NumberOfComponentDepth();
    points = below->fOutline->GetNumberOfCompositePoints();
    contours = below->fOutline->GetNumberOfCompositeContours();
  });
  EXPECT_TRUE(hasOutlines);
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(points, 4);
  EXPECT_EQ(contours, 1);
  const TOutlineComponents& members = flat.OutlineComponents();
  ASSERT_EQ(members.Count(), 1);
  EXPECT_EQ(members[0]->fGlyph, square);
  EXPECT_EQ(members[0]->GetMatrix(), (TCM{1, 0, kDepth, 0, 1, 0, 0, 0, 1}));
}

TEST(OutlineElements, HitTestsThroughComponents) {
  TTestFont font;
  TTestGlyph* o = font.Add("o");
  Square(*o->fOutline, 0, 0, 100);
  Square(*o->fOutline, 25, 25, 50);
  TOutlineBase& t = *font.Add("t")->fOutline;
  AddMember(t, o, 1000, 0);
  TOutlineElements& list = t.Elements();
  // Element hit tests work on decomposed copies of the components. The contour returned below
  // belongs to such a copy, so it may be read just until the caches are released.
  list.BuildDecomposedCaches();
  // The point lies in both squares, and the inner one is returned: its left edge is 25 + 1000 =
  // 1025. The same point without the offset of 1000 hits nothing.
  const TContour* hit = list[0]->PointInElement({1050, 50}, 0);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->Items(0)->Coordinate.X, 1025);
  EXPECT_EQ(list[0]->PointInElement({50, 50}, 0), nullptr);

  TOutlineBase probe(nullptr);
  // This square spans 900..1300 by -100..300 and so surrounds the component without touching it:
  // it contains the element but does not cross it.
  TContour& big = Square(probe, 900, -100, 400);
  EXPECT_TRUE(list[0]->ElementInContour(big));
  // Its y range 10..30 passes the inner square's edge at y = 25, within that square's x range of
  // 1025..1075.
  TContour& crossing = Square(probe, 1050, 10, 20);
  TCoordinateList points;
  EXPECT_TRUE(list[0]->IntersectsWithContour(crossing, &points));
  EXPECT_FALSE(list[0]->IntersectsWithContour(big, nullptr));
  list.ReleaseDecomposedCaches();
  EXPECT_EQ(static_cast<TOutlineComponent*>(list[0])->Decomposed(), nullptr);

  // The list's own hit tests and crossing checks build the caches and leave
  // none behind, even where a component's hit answers into its copy.
  auto component = static_cast<TOutlineComponent*>(list[0]);
  // The queries run in order and share these selections: the first two fill the hits that the last
  // one compares with the other, still empty, selection. That is why query 4 is expected to find
  // nothing.
  TElementSelection hits, other;
  const std::function<bool()> queries[] = {
      [&] { return list.ElementsAtPos({1050, 50}, 0, hits, {TElementType::etComponent}); },
      [&] { return list.ElementsInContour(big, &hits, true); },
      [&] { return list.IntersectsWithContour(crossing, &points); },
      [&] { return list.IntersectsWithElement(*probe.Elements()[1], &points); },
      [&] { return list.CheckIntersectingElements(hits, other, &points, &points); },
  };
  for (size_t q = 0; q < std::size(queries); ++q) {
    const bool found = queries[q]();
    EXPECT_EQ(found, q != 4) << "query " << q;
    EXPECT_EQ(component->Decomposed(), nullptr) << "query " << q;
  }
  // Both filling queries picked the same component, and it is listed once.
  ASSERT_EQ(hits.Count(), 1);
}

TEST(OutlineBase, StoredBoxWhileLoading) {
  TTestFont font;
  TTestGlyph* g = font.Add("g");
  g->fStates.Include(TGlyphContainerState::gsLoading);
  // The forced box is answered while the loading state is set, so its right edge of 50 hides the
  // square's 10. Once the state is cleared the box comes from the points.
  g->fOutline->WOFF2ForceBoundingBox(-5, -5, 50, 50);
  Square(*g->fOutline, 0, 0, 10);
  EXPECT_EQ(g->fOutline->BoundingBox().Right, 50);
  g->fStates = {};
  EXPECT_EQ(g->fOutline->BoundingBox().Right, 10);
}

}  // namespace
}  // namespace vf::test

namespace vf::test {
namespace {

TEST(OutlineBase, SelectiveDecomposeProbesAndLimits) {
  TTestFont font;
  TTestGlyph* o = font.Add("o");
  Square(*o->fOutline, 0, 0, 100);
  Square(*o->fOutline, 25, 25, 50);
  TOutlineBase& t = *font.Add("t")->fOutline;
  AddMember(t, o, 1000, 0);
  TCompositeMember& kept = AddMember(t, o, 0, 0);
  kept.UseMetrics = true;
  const uint8_t code[] = {1};
  t.InstructionStream().WriteBuffer(code, 1);

  // Probes along y = 50 through the component at 1000.
  TCoordinatePoint p;
  // At y = 50 the components cross at 0 to 100 and at 1000 to 1100, which gives 1100 as rightmost
  // and 0 as leftmost point. At y = 500 there is no outline, so the probe fails.
  ASSERT_TRUE(t.HasPointOnOutlineMostRight(50, p));
  EXPECT_EQ(p.X, 1100);
  ASSERT_TRUE(t.HasPointOnOutlineMostLeft(50, p));
  EXPECT_EQ(p.X, 0);
  EXPECT_FALSE(t.HasPointOnOutlineMostLeft(500, p));
  EXPECT_EQ(t.GlyphVisualBoundingBox(0).Left, 1000);

  TIndexes none, in, out;
  // An empty selection decomposes nothing, so the instructions stay.
  t.Decompose(none, out);
  EXPECT_EQ(t.SizeOfInstructions(), 1);
  in.AddSelection(0);
  // Component 0 gives way to its two contours, which take element indexes 0 and 1 and are reported
  // in the output. The instructions go, because the point numbers they could refer to have
  // changed. The kept component leaves the glyph hybrid.
  t.Decompose(in, out);
  EXPECT_EQ(out.fItems, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(t.SizeOfInstructions(), 0);
  EXPECT_EQ(t.GlyphType(), TGlyphType::gtHybrid);
  EXPECT_TRUE(t.Elements().OutlineComponents()[0]->UseMetrics);

  TOutlineBase scaled(nullptr);
  Square(scaled, 10, 10, 10);
  // Scaling is about the point (10, 10): right is 10 + (20 - 10) * 2 = 30 and bottom is 10 + (20 -
  // 10) * 3 = 40.
  scaled.DoTransformScale(2, 3, {10, 10});
  EXPECT_EQ(scaled.BoundingBox().Right, 30);
  EXPECT_EQ(scaled.BoundingBox().Bottom, 40);

  EXPECT_TRUE(t.AllowValidation());
  // The two decomposed squares have eight points, so a first limit of eight just admits the
  // outline and seven refuses it.
  TOutlineBase::SetValidationLimits(8, 100, 25);
  EXPECT_TRUE(t.AllowValidation());
  TOutlineBase::SetValidationLimits(7, 100, 25);
  EXPECT_FALSE(t.AllowValidation());
  // The limits are static and would stay at seven for later tests in this process, so wide ones
  // are set before leaving.
  TOutlineBase::SetValidationLimits(1000, 100, 25);
}

}  // namespace
}  // namespace vf::test
