/*
 * Checks the index arithmetic of a point list and the comparison, transform and stream forms of a
 * single point. The list tests use a helper that owns its points and numbers them by X, so a new
 * order can be read back as letters. The stream tests save a point, patch or shorten the bytes and
 * load them again, which ties them to the exact byte layout of both forms.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fontdata/streamprimitives.h"
#include "geometry/pointobjectlist.h"
#include "geometry/truetypepoint.h"

namespace vf {
namespace {

class TOwnedPoints : public TPointObjectList<TTrueTypePoint> {
public:
  explicit TOwnedPoints(int aCount) : TPointObjectList(TBezierCurve::bcQuadraticTTF) {
    for (int i = 0; i < aCount; ++i) {
      // The list is handed raw pointers, so each point has its own heap block: growing fStore
      // moves the unique_ptrs but not the points.
      fStore.push_back(std::make_unique<TTrueTypePoint>(TCoordinatePoint{double(i), 0}, true));
      Add(fStore.back().get());
    }
  }
  std::string Order() const {
    std::string s;
    for (int i = 0; i < Count(); ++i) s += char('A' + int((*this)[i]->Coordinate.X));
    return s;
  }

private:
  std::vector<std::unique_ptr<TTrueTypePoint>> fStore;
};

TEST(PointObjectList, RealIndexWrapsBothWays) {
  const TOwnedPoints list(5);
  const struct { int64_t In; int32_t Out; } cases[] = {{-1, 4}, {5, 0}, {-6, 4}, {12, 2}, {0, 0}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(list.RealIndex(c.In), c.Out) << c.In;
  EXPECT_EQ(list.PreviousIndex(0), 4);
  EXPECT_EQ(list.NextIndex(4), 0);
  EXPECT_FALSE(list.ValidIndex(5));
  EXPECT_THROW(TOwnedPoints(0).RealIndex(1), EListError);
  EXPECT_THROW(list[5], EArgumentOutOfRangeException);
}

TEST(PointObjectList, SetFirstPointKeepsTheCyclicOrder) {
  // In a list of four, 6 wraps to 2, but -1 leaves the order alone; if it wrapped, the list would
  // start at D.
  const struct { int64_t Index; const char* Order; } cases[] = {{2, "CDAB"}, {0, "ABCD"}, {-1, "ABCD"}, {6, "CDAB"}, {4, "ABCD"}};
  for (const auto& c : cases) {
    TOwnedPoints list(4);
    list.SetFirstPoint(c.Index);
    EXPECT_EQ(list.Order(), c.Order) << c.Index;
  }
}

TEST(TrueTypePoint, EqualityNeedsTheSameKind) {
  const TTrueTypePoint on({10, 20}, true), off({10, 20}, false), near({10 + 5e-8, 20}, true);
  EXPECT_FALSE(on.IsEqual(off));
  EXPECT_TRUE(on.IsEqual(near));
}

TEST(TrueTypePoint, CompositeTransform) {
  TTrueTypePoint p({10, 20}, true);
  // Y takes in half of X: 20 + 0.5 * 10 + 4 = 29, while X only moves by 3.
  p.Transform(3, 4, 1, 1, 0.5, 0, false);
  EXPECT_EQ(p.Coordinate, (TCoordinatePoint{13, 29}));
}

TEST(TrueTypePoint, StreamFormsAndTheirOnCurveEncodings) {
  TTrueTypePoint p({1.5, -2.25}, true);
  TMemoryStream project, compact;
  p.SaveToProjectStream(project);
  p.SaveToStream(compact);
  ASSERT_EQ(project.Size(), 18);
  ASSERT_EQ(compact.Size(), 17);

  // An on-curve word of 2 reads as off-curve; an on-curve byte of 2 as on-curve.
  project.Seek(0, TSeekOrigin::soBeginning);
  // The on-curve word opens the project form, whereas the compact form keeps its byte behind the
  // 16 bytes of coordinates.
  WriteBigEndianWord(project, 2);
  compact.Seek(16, TSeekOrigin::soBeginning);
  WriteByte(compact, 2);
  TTrueTypePoint q;
  q.MarkVirtual();
  project.Seek(0, TSeekOrigin::soBeginning);
  q.LoadFromProjectStream(project);
  EXPECT_FALSE(q.OnCurve);
  EXPECT_EQ(q.Coordinate, p.Coordinate);
  EXPECT_TRUE(q.IsVirtual());  // loading keeps the flags
  compact.Seek(0, TSeekOrigin::soBeginning);
  q.LoadFromStream(compact);
  EXPECT_TRUE(q.OnCurve);
  EXPECT_EQ(q.Coordinate, p.Coordinate);
}

TEST(TrueTypePoint, TruncatedStreamsRaiseAndLeaveThePoint) {
  TTrueTypePoint p({1, 2}, true);
  TMemoryStream s;
  p.SaveToProjectStream(s);
  // 16 is one byte short of the compact form and two short of the project form.
  for (int64_t size : {0, 1, 16}) {
    s.SetSize(size);
    s.Seek(0, TSeekOrigin::soBeginning);
    TTrueTypePoint q({7, 8}, false);
    EXPECT_THROW(q.LoadFromProjectStream(s), EReadError);
    EXPECT_THROW(q.LoadFromStream(s), EReadError);
    EXPECT_EQ(q.Coordinate, (TCoordinatePoint{7, 8}));
    // The second load starts where the first left the stream, so a failed load has to put the
    // position back too.
    EXPECT_EQ(s.Position(), 0);
  }
}

}  // namespace
}  // namespace vf
