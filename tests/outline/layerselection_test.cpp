// Layer selection lists, their undo forms and the selection boxes.
#include <gtest/gtest.h>

#include "fontdata/streamprimitives.h"
#include "testlayers.h"

namespace vf::test {
namespace {

// Saves one list and loads it into another. The rewind is needed because writing leaves the
// position at the end, and the check for remaining bytes catches a reader that takes less than the
// writer wrote.
template <class L>
void RoundTrip(const L& aSource, L& aTarget) {
  TMemoryStream m;
  aSource.SaveToStream(m);
  m.SetPosition(0);
  aTarget.LoadFromStream(m);
  EXPECT_EQ(m.Remaining(), 0);
}

// Index 9 is already in both lists. The element list moves it to the head, whereas the contour
// list keeps 4 there. The count of 3 at the end shows that 9 was moved and not added twice.
TEST(LayerSelection, HeadInsertionDiffersBetweenElementsAndContours) {
  TElementSelection e;
  TContourSelection c;
  for (int i : {4, 7, 9}) e.AddSelection(i), c.AddSelection(i);
  e.AddFirstSelection(9);
  c.AddFirstSelection(9);
  EXPECT_EQ(e.ElementIndex(0), 9);
  EXPECT_EQ(c.ContourIndex(0), 4);
  e.AddSelection(7);  // no duplicates
  EXPECT_EQ(e.Count(), 3);
}

// Element 2 has points 5 and 1 selected and keeps 1, although 5 was added first. The result is
// also in element order, so (1, 3) comes before (2, 1).
TEST(LayerSelection, RestrictOnePerElementKeepsTheLowestPoint) {
  TPointSelection p;
  p.AddSelection(2, 5), p.AddSelection(1, 3), p.AddSelection(2, 1);
  p.RestrictOnePerElement();
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(p.Item(0), (TPointSelectionItem{1, 3}));
  EXPECT_EQ(p.Item(1), (TPointSelectionItem{2, 1}));
}

TEST(LayerSelection, StreamsKeepModesAndEveryList) {
  TPointSelection p, p2;
  p.SetPointSelectionMode(TPointSelectionMode::psmRotateAndSkew);
  RoundTrip(p, p2);  // count 0 keeps the mode byte
  EXPECT_EQ(p2.PointSelectionMode(), TPointSelectionMode::psmRotateAndSkew);
  p.AddSelection(3, 4), p.AddSelection(0, 1);
  RoundTrip(p, p2);
  EXPECT_EQ(p2.Items(), p.Items());
  TContourSelection c, c2;
  c.SetContourSelectionMode(TContourSelectionMode::csmRotateAndSkew);
  c.AddSelection(5);
  RoundTrip(c, c2);
  EXPECT_EQ(c2.ContourSelectionMode(), TContourSelectionMode::csmRotateAndSkew);
  EXPECT_EQ(c2.Items(), c.Items());
  TAnchorSelection a, a2;
  a.AddSelection(2, true, -1), a.AddSelection(2, false, -1);
  RoundTrip(a, a2);
  EXPECT_TRUE(a.EqualAnchorSelection(a2));
  EXPECT_FALSE(a.Item(0).Mark);  // sorted, False first

  TMemoryStream bad;
  WriteByte(bad, 0);
  // The stream promises 1000 items and ends right after the count. The reader has to raise before
  // it touches the list, so that a failed load leaves the earlier selection in place.
  WriteInteger(bad, 1000);
  bad.SetPosition(0);
  EXPECT_THROW(p2.LoadFromStream(bad), EReadError);
  EXPECT_EQ(p2.Items(), p.Items());  // untouched
}

TEST(LayerSelection, GeometryReachesTheListsThroughItsInterfaces) {
  TPointSelection p;
  IPointSelection& ip = p;
  // The pair (1, 2) is added twice and kept once. Sorting then puts (0, 9) first.
  ip.AddSelection(1, 2), ip.AddSelection(0, 9), ip.AddSelection(1, 2);
  ip.SortByIndex();
  ASSERT_EQ(ip.Count(), 2);
  EXPECT_EQ(ip.PointIndex(0), 9);
  TContourSelection c;
  static_cast<IContourSelection&>(c).AddSelection(3);
  EXPECT_TRUE(c.ContourSelectionExists(3));
}

// A glyph with one layer: a square path (0,0)-(100,200) and a component.
struct OneLayer {
  TLayerFont font;
  TLayerTestGlyph* base = font.Add("base");
  TLayerTestGlyph* glyph = font.Add("g");
  TGlyphLayerMaster& layer = glyph->fLayers.AddMaster(font.fDesign.DefaultMaster());
  OneLayer() {
    TGlyphLayerMaster& b = base->fLayers.AddMaster(font.fDesign.DefaultMaster());
    TContour& bc = b.Outline().Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    for (auto [x, y] : {std::pair{500, 500}, {600, 500}, {600, 700}}) bc.AddNewPointDouble(x, y, true);
    TContour& c = layer.Outline().Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    for (auto [x, y] : {std::pair{0, 0}, {100, 0}, {100, 200}, {0, 200}}) c.AddNewPointDouble(x, y, true);
    // The component becomes element 1, behind the path at index 0. Its box, (500, 500) to (600,
    // 700), lies clear of the path, so each test can see which of the two a box covers.
    layer.Outline().AddGlyphMember(base);
  }
};

// The answer is true only when the path is selected and the component is not: selecting both makes
// it false again. SelectAllContours accordingly drops the component from the selection.
TEST(LayerSelection, AllContoursSelectedTableAndIndexesOutOfRange) {
  OneLayer f;
  TGlyphLayerSelection& s = f.layer.Selection();
  EXPECT_FALSE(s.AllContoursSelected());
  s.AddElementSelection(0);
  s.AddElementSelection(42);  // ignored
  EXPECT_TRUE(s.AllContoursSelected());
  s.AddElementSelection(1);
  EXPECT_FALSE(s.AllContoursSelected());
  s.SelectAllContours();
  EXPECT_EQ(s.ElementSelection().Count(), 1);
  s.SelectFirstComponent();
  EXPECT_EQ(s.ElementSelection().ElementIndex(0), 1);
}

TEST(LayerSelection, ModesEmptyTheListsTheyDoNotShow) {
  OneLayer f;
  TGlyphLayerSelection& s = f.layer.Selection();
  EXPECT_EQ(s.SelectionMode(), TElementSelectionMode::smElement);  // monochrome glyph
  s.AddElementSelection(0), s.AddContourSelection(0), s.AddPointSelection(0, 1);
  // Switching to point mode empties the contour list but keeps the element list, so the selected
  // elements survive the change.
  s.SetSelectionMode(TElementSelectionMode::smPoint);
  EXPECT_EQ(s.ElementSelection().Count(), 1);
  EXPECT_EQ(s.ContourSelection().Count(), 0);
  EXPECT_EQ(s.GetUserSelector(), TUserSelector::usMove);
  // The anchor selection belongs to the glyph and not to the layer, yet clearing the layer's
  // selection has to empty it too.
  f.glyph->fAnchorSelection.AddSelection(1, false, -1);
  s.Clear();
  EXPECT_TRUE(f.glyph->fAnchorSelection.Empty());
}

TEST(LayerSelection, BoxesFollowTheSelectionAndIgnoreMissingIndexes) {
  OneLayer f;
  TSelectionBoundingBoxes& boxes = f.layer.SelectionBoundingBoxes();
  TGlyphLayerSelection& s = f.layer.Selection();
  EXPECT_EQ(boxes.Elements(), (TDoubleRect{0, 0, 0, 0}));
  EXPECT_EQ(boxes.ElementCorner(TCornerKind::ckMiddle).X, 0);
  s.AddPointSelection(0, 2);
  // A single point gives a box without width or height, which differs from the all-zero box of an
  // empty selection.
  EXPECT_EQ(boxes.Point(), (TDoubleRect{100, 200, 100, 200}));
  s.AddPointSelection(0, 1);
  s.AddPointSelection(0, 99);  // no such point
  s.AddPointSelection(7, 0);   // no such element
  EXPECT_EQ(boxes.Point(), (TDoubleRect{100, 0, 100, 200}));
  s.AddElementSelection(1);
  s.AddElementSelection(5);
  EXPECT_EQ(boxes.Elements(), (TDoubleRect{500, 500, 600, 700}));
  s.AddElementSelection(0);
  // The box is the union of the path, (0, 0) to (100, 200), and the component, (500, 500) to (600,
  // 700). The missing element 5 adds nothing to it.
  EXPECT_EQ(boxes.Elements(), (TDoubleRect{0, 0, 600, 700}));
  f.layer.Outline().MoveOutline(10, 0);  // an outline change invalidates them
  EXPECT_EQ(boxes.Elements(), (TDoubleRect{10, 0, 610, 700}));

  int changes = 0;
  boxes.fOnChange = [&] { ++changes; };
  // Setting the control point to the value it already has must not notify. A reset does so once.
  boxes.SetControlPoint(boxes.GetControlPoint());
  EXPECT_EQ(changes, 0);
  boxes.ResetControlPointContour();
  TCoordinatePoint middle = boxes.GetControlPoint();
  EXPECT_EQ(changes, 1);
  // The control point falls in the middle of the moved box: (10 + 610) / 2 is 310 and (0 + 700) /
  // 2 is 350.
  EXPECT_DOUBLE_EQ(middle.X, 310);
  EXPECT_DOUBLE_EQ(middle.Y, 350);
}

TEST(LayerSelection, ElementMenuStateFollowsThePosition) {
  OneLayer f;
  TGlyphLayerSelection& s = f.layer.Selection();
  using A = std::array<bool, 8>;
  EXPECT_EQ(f.layer.GetElementSelectionActions(), (A{}));
  s.AddElementSelection(1);  // the component, last of two
  EXPECT_EQ(f.layer.GetElementSelectionActions(), (A{true, true, true, false, true, false, false, false}));
  s.AddElementSelection(0);  // all selected: no reordering
  EXPECT_EQ(f.layer.GetElementSelectionActions(), (A{true, false, false, false, false, false, true, false}));
}

TEST(LayerSelection, StatusTextOfSelectedPoints) {
  OneLayer f;
  TGlyphLayerSelection& s = f.layer.Selection();
  EXPECT_EQ(f.layer.GetStatusGlyphInfoPoints(), "");
  // Searching backwards from position 0 can match only at the start, so this compares the
  // beginning of the text and leaves the value of the angle open.
  s.AddPointSelection(0, 1);
  EXPECT_EQ(f.layer.GetStatusGlyphInfoPoints().rfind("Node [contour index: 0 point index: 1] selected (100, 0) Angle (", 0),
            0u);
  s.AddPointSelection(0, 2);
  s.AddPointSelection(3, 3);  // no such point: not counted
  // Both points have X 100, which is printed, while their Y values 0 and 200 differ and become an
  // asterisk. The distance is the difference in Y.
  EXPECT_EQ(f.layer.GetStatusGlyphInfoPoints(), "2 points selected (100, *), distance between them (200.0000)");
  s.SetSelectionMode(TElementSelectionMode::smPoint);
  bool sameX = false, sameY = false, sameKind = false, on = false;
  double x = 0, y = 0;
  TDoubleRect box{};
  f.layer.GetSelectedPointInfo(sameX, sameY, sameKind, x, y, on, box);
  EXPECT_TRUE(sameX && !sameY && sameKind && on);
  EXPECT_EQ(box, (TDoubleRect{100, 0, 100, 200}));
  // The pair without a point is taken out first, so that the action states are read for the two
  // real points alone.
  s.RemovePointSelection(3, 3);
  EXPECT_EQ(f.layer.GetPointSelectionActions(), (std::array<bool, 6>{true, true, false, true, true, true}));
}

}  // namespace
}  // namespace vf::test
