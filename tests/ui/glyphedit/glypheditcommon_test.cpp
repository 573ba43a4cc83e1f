// Drag data: the best snap candidate per kind becomes the drag's end point
// and whole-unit offset; the drag's angle and the zoom slant.
#include "ui/glyphedit/glypheditcommon.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/truetypepoint.h"

namespace vf {
namespace {

// One snap candidate of a case. The candidates are offered in list order, which the tie cases rely
// on.
struct TDragOffer {
  bool fPoint;                // a point candidate, else a line candidate
  TCoordinatePoint fAt;       // where the end would snap
  double fDist;               // pixels
  TCoordinatePoint fSource;   // the element point, or the line's outline point
};

// The mouse position and offers of one drag from (0, 0), with the expected result. fEnd may be
// fractional while fDiff is rounded to whole units; fSources is 0 when nothing snapped and 2 when
// two lines meet.
struct TDragCase {
  const char* fName;
  TCoordinatePoint fMouse;
  std::vector<TDragOffer> fOffers;
  bool fOneDirection;
  TCoordinatePoint fEnd;
  TIntPoint fDiff;
  size_t fSources;
};

// An accepted point outranks lines whatever their distance or order. In the crossing case (15,
// 3.6) supplies X and (10.4, -1) supplies Y, so the end is (15, -1). In the two cases with equal
// distances and sources (10, 4) and (10, 50), the first source is about 0.6 from the mouse and the
// other about 46, so it wins in either order.
TEST(DragData, TheBestCandidateBecomesTheEndPoint) {
  const TCoordinatePoint mouse{10.4, 3.6};
  const std::vector<TDragCase> cases = {
      {"no candidate keeps the mouse, halves round to even", {2.5, 3.5}, {}, false, {2.5, 3.5}, {2, 4}, 0},
      {"a point beats a nearer line offered before it",
       mouse,
       {{false, {10.4, 30}, 1, {10, 30}}, {true, {12, 5}, 4, {12, 5}}},
       false, {12, 5}, {12, 5}, 1},
      {"a line offered after a point is ignored",
       mouse,
       {{true, {12, 5}, 4, {12, 5}}, {false, {10.4, 0}, 0.5, {10, 0}}, {false, {20, 3.6}, 0.5, {20, 0}}},
       false, {12, 5}, {12, 5}, 1},
      {"equal distances go to the nearer source point",
       mouse,
       {{false, {10.4, 8}, 2, {10, 50}}, {false, {10.4, 9}, 2, {10, 4}}},
       false, {10.4, 9}, {10, 9}, 1},
      {"equal distances go to the nearer source point, offered first",
       mouse,
       {{false, {10.4, 9}, 2, {10, 4}}, {false, {10.4, 8}, 2, {10, 50}}},
       false, {10.4, 9}, {10, 9}, 1},
      {"the threshold is inclusive", mouse, {{true, {15, 15}, 5, {15, 15}}}, false, {15, 15}, {15, 15}, 1},
      {"past the threshold changes nothing",
       mouse,
       {{true, {15, 15}, 5.0001, {15, 15}}, {false, {10.4, 9}, 6, {10, 9}}},
       false, mouse, {10, 4}, 0},
      {"horizontal and vertical snap to their crossing",
       mouse,
       {{false, {15, 3.6}, 2, {15, 0}}, {false, {10.4, -1}, 3, {0, -1}}},
       false, {15, -1}, {15, -1}, 2},
      {"a nearer diagonal beats a vertical",
       mouse,
       {{false, {11, 5}, 1, {11, 5}}, {false, {10.4, 6}, 2, {10, 6}}},
       false, {11, 5}, {11, 5}, 1},
      {"on a tie the diagonal, offered later in the order, wins",
       mouse,
       {{false, {10.4, 6}, 2, {10, 6}}, {false, {11, 5}, 2, {11, 5}}},
       false, {11, 5}, {11, 5}, 1},
      {"one direction keeps the start's X on a steep drag", {3, 20}, {}, true, {0, 20}, {0, 20}, 0},
      {"one direction keeps the start's Y on a flat drag", {20, -3}, {}, true, {20, 0}, {20, 0}, 0},
      {"one direction applies after the snap",
       {9, 1},
       {{true, {2, 12}, 1, {2, 12}}},
       true, {0, 12}, {0, 12}, 1},
  };
  for (const TDragCase& c : cases) {
    SCOPED_TRACE(c.fName);
    TDragData drag;
    drag.StartFrom({0, 0});
    drag.InitSnapDistance(5);
    // The move has to come before the offers, because a move drops the candidates held so far.
    drag.MoveTo(c.fMouse);
    std::vector<TTrueTypePoint> sources;
    // SnapLine is given the address of an element of this vector; without the reserve, a later
    // emplace_back could reallocate and leave the earlier addresses dangling.
    sources.reserve(c.fOffers.size());
    for (const TDragOffer& o : c.fOffers) {
      if (o.fPoint) {
        drag.SnapPoint(o.fAt, o.fDist, o.fSource);
      } else {
        sources.emplace_back(o.fSource, true);
        drag.SnapLine(o.fAt, o.fDist, TLineDouble{o.fSource, o.fAt}, &sources.back());
      }
    }
    // The direction is judged on the snapped end, not on the mouse: (9, 1) is flat, but it snaps
    // to (2, 12), which is steep, so X returns to the start's 0 and the end is (0, 12).
    drag.CalculateBestEndPoint(c.fOneDirection);
    EXPECT_NEAR(drag.PointEndUnits().X, c.fEnd.X, 1e-9);
    EXPECT_NEAR(drag.PointEndUnits().Y, c.fEnd.Y, 1e-9);
    EXPECT_EQ(drag.DiffUnits(), c.fDiff);
    EXPECT_EQ(drag.SnapSources().size(), c.fSources);
  }
}

TEST(DragData, TheSourcesNameWhatSnapped) {
  TDragData drag;
  drag.StartFrom({0, 0});
  drag.InitSnapDistance(5);
  drag.MoveTo({10, 10});
  const TTrueTypePoint outlinePoint({10, 40}, true);
  drag.SnapLine({10, 12}, 2, TLineDouble{TCoordinatePoint{10, 40}, TCoordinatePoint{10, 12}}, &outlinePoint);
  drag.CalculateBestEndPoint(false);
  ASSERT_EQ(drag.SnapSources().size(), 1u);
  EXPECT_EQ(drag.SnapSources()[0]->fSnapElement, TSnapElement::seLine);
  // Compared by address: the source must refer to the caller's own outline point, not to an equal
  // one.
  EXPECT_EQ(drag.SnapSources()[0]->fTTPoint, &outlinePoint);
  EXPECT_EQ(drag.SnapSources()[0]->fPoint1, (TCoordinatePoint{10, 40}));

  drag.MoveTo({11, 11});  // candidates live only until the next move
  EXPECT_FALSE(drag.SnapVertical().Available());
  drag.SnapPoint({12, 12}, 1, {12, 13});
  // A second calculation replaces the sources of the first, so one remains, not two. Its point is
  // the element's (12, 13), not the snap position (12, 12).
  drag.CalculateBestEndPoint(false);
  ASSERT_EQ(drag.SnapSources().size(), 1u);
  EXPECT_EQ(drag.SnapSources()[0]->fSnapElement, TSnapElement::sePoint);
  EXPECT_EQ(drag.SnapSources()[0]->fPoint1, (TCoordinatePoint{12, 13}));
}

// The same direction is reported in two ranges: the drag's angle from 0 up to 360, the guideline's
// from -180 up to 180. A drag by (-5, -5) is 225 in one and -135 in the other, and straight left
// is 180 against -180. Starting at (100, 200) shows that the angle is taken from the offset, not
// from the end's coordinates.
TEST(DragData, AngleOfTheDrag) {
  struct TAngleCase {
    TCoordinatePoint fEnd;
    double fAngle;
    double fGuidelineAngle;  // from the start as the guideline's reference point
  };
  const std::vector<TAngleCase> cases = {
      {{10, 0}, 0, 0},        {{0, 10}, 90, 90},  {{-10, 0}, 180, -180}, {{0, -10}, 270, -90},
      {{10, 10}, 45, 45},     {{0, 0}, 0, 0},     {{-5, -5}, 225, -135},
  };
  for (const TAngleCase& c : cases) {
    TDragData drag;
    drag.StartFrom({100, 200});
    drag.SetGuidelinePos({100, 200});
    drag.MoveTo({100 + c.fEnd.X, 200 + c.fEnd.Y});
    EXPECT_NEAR(drag.AngleDegrees(), c.fAngle, 1e-9) << c.fEnd.X << " " << c.fEnd.Y;
    // A drag of no length has no direction, so only the drag angle's 0 is checked for it.
    if (c.fEnd.X != 0 || c.fEnd.Y != 0) {
      EXPECT_NEAR(drag.GuidelineAngle(), c.fGuidelineAngle, 1e-9);
    }
  }
}

TEST(DragData, CtrlStartsTheSlantAndMovingOnWidensIt) {
  TDragData drag;
  drag.StartFrom({10, 0});
  drag.MoveTo({14, 3});
  EXPECT_FALSE(drag.SlantActive());
  drag.UpdateShift({TShiftStateItem::ssCtrl, TShiftStateItem::ssLeft});
  drag.MoveTo({17, 5});
  EXPECT_TRUE(drag.SlantActive());
  // The width is the horizontal distance from the drag's start: 17 - 10 = 7.
  EXPECT_DOUBLE_EQ(drag.SlantWidth(), 7);
  drag.MoveTo({30, 5});  // Ctrl still held: the slant keeps its width
  EXPECT_DOUBLE_EQ(drag.SlantWidth(), 7);
  drag.UpdateShift({TShiftStateItem::ssLeft});
  drag.MoveTo({33, 9});
  // After Ctrl is released the width goes on from the last position held with it, not from the
  // start: 7 + (33 - 30) = 10. Moving back to 28 narrows it by 5, and the change in Y plays no
  // part.
  EXPECT_DOUBLE_EQ(drag.SlantWidth(), 10);
  drag.MoveTo({28, 9});
  EXPECT_DOUBLE_EQ(drag.SlantWidth(), 5);
  drag.ResetAll();
  EXPECT_FALSE(drag.SlantActive());
  EXPECT_DOUBLE_EQ(drag.SlantWidth(), 0);
}

}  // namespace
}  // namespace vf
