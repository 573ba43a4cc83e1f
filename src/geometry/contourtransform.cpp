// Moving the selected points of a contour while smooth joins stay smooth,
// nearly straight joins snap onto the axes and handles follow their on-curve
// point. Two phases: the preparation turns the requested constraints into
// point marks, the move then enforces them.
#include <array>
#include <cmath>
#include <vector>

#include "fontdata/geometryhelpers.h"
#include "foundation/rounding.h"
#include "geometry/bezier.h"
#include "geometry/contour.h"
#include "geometry/intersecting.h"

namespace vf {

namespace {

using F = TTrueTypePointFlag;
using A = TPointAction;

constexpr double kNearlyStraightDegrees = 30;  // joins within this of 180 degrees
constexpr double kOnLineTolerance = 0.5;       // a quadratic smooth point this close to its line stays

bool Selected(const TTrueTypePoint* p) { return p->Flags.Contains(F::ttpfSelected); }
bool Has(const TTrueTypePoint* p, F f) { return p->Flags.Contains(f); }
void Mark(TTrueTypePoint* p, F f) { p->Flags.Include(f); }

TCoordinatePoint Offset(const TCoordinatePoint& p, double dx, double dy) { return {p.X + dx, p.Y + dy}; }

// A handle moved onto the vertical (or horizontal) through aCenter, keeping its
// length and the side of aCenter it was on.
TCoordinatePoint SnapHandle(const TCoordinatePoint& h, const TCoordinatePoint& c, bool aVertical) {
  // A handle level with its centre goes to the positive side. For the vertical, h (3, 4) around c
  // (0, 0) has length 5 and lands on (0, 5).
  const double length = CoordinateDistance(h, c);
  if (aVertical) return {c.X, c.Y + (h.Y >= c.Y ? length : -length)};
  return {c.X + (h.X >= c.X ? length : -length), c.Y};
}

}  // namespace

// Only sets marks and selections; no coordinate changes here. TransformSelectedPointsPerform reads
// the marks in its alignment and join passes, so this has to run first, on the selection as it
// stands before the move.
void TContour::TransformSelectedPointsPrepare(TPointActions aActions) {
  if (Count() < 3) return;
  const bool cubic = BezierCurve() == TBezierCurve::bcCubicCFF;
  for (int32_t i = 0; i < Count(); ++i) {
    TTrueTypePoint* p = RealPoint(int64_t(i) - 1);
    TTrueTypePoint* c = fItems[i];
    TTrueTypePoint* q = RealPoint(int64_t(i) + 1);
    const bool pSel = Selected(p), cSel = Selected(c), qSel = Selected(q);

    // 1. Smooth marks and the nearly straight joins.
    if (c->OnCurve && (pSel || cSel || qSel)) {
      const int smoothness = PointSmoothness(p->Coordinate, c->Coordinate, q->Coordinate);
      if (smoothness > 0) Mark(c, F::ttpIsSmooth);
      // Strictly between 150 and 210 degrees: a join of 160 is off by 20 and qualifies, one of 150
      // does not.
      if (std::fabs(AngleAtIndex(i) - 180) < kNearlyStraightDegrees) {
        bool setG1 = aActions.Contains(A::paSetForceG1);
        if (aActions.Contains(A::paForceAlign)) {
          // A join near an axis is aligned instead of made smooth. All three points get the mark
          // because the alignment pass skips a triple in which one lacks it. Off the axes,
          // alignment falls back to a smooth join, even when paSetForceG1 was not requested.
          if (AlmostHorizontalOrVerticalAtIndex(i)) {
            setG1 = false;
            if ((!p->OnCurve && (pSel || cSel)) || (!q->OnCurve && (qSel || cSel))) {
              Mark(p, F::ttpfAlign);
              Mark(c, F::ttpfAlign);
              Mark(q, F::ttpfAlign);
            }
          } else {
            setG1 = true;
          }
        }
        // In a quadratic contour the on-curve point carries the mark, since the move puts that
        // point onto the line of its neighbours. In a cubic one the handles carry it, since they
        // turn around a fixed on-curve point.
        if (setG1 && !cubic) {
          Mark(c, F::ttpfG1);
        } else if (setG1) {
          if (p->OnCurve || q->OnCurve || !(pSel || cSel || qSel)) {
            if (!p->OnCurve && (pSel || cSel)) Mark(p, F::ttpfG1);
            if (!q->OnCurve && (qSel || cSel)) Mark(q, F::ttpfG1);
          } else if (cSel || (pSel && qSel)) {
            // Neither handle has precedence here, so the paired marks make both meet halfway.
            Mark(p, F::ttpfG1BS);
            Mark(q, F::ttpfG1BS);
          } else {
            // Only one handle was moved, and it is the one that gives way, taking its direction
            // from the handle that stayed.
            Mark(pSel ? p : q, F::ttpfG1);
          }
        }
      }
    }

    // 2. Handles of a cubic on-curve point that follow a moved handle or point.
    if (!cubic || p->OnCurve || !c->OnCurve || q->OnCurve) continue;
    // One handle moved and the on-curve point did not: here the mark goes to the opposite handle,
    // which follows. The C1 requests are tested before G1 because mirroring already implies a
    // collinear join.
    if (!cSel && pSel != qSel) {
      TTrueTypePoint* other = pSel ? q : p;
      const int smoothness = PointSmoothness(p->Coordinate, c->Coordinate, q->Coordinate);
      const bool forceG1 = aActions.Contains(A::paMoveForceG1);
      if (aActions.Contains(A::paMoveForceC1)) {
        Mark(other, F::ttpfC1);
      } else if (smoothness == 2 && aActions.Contains(A::paKeepC1)) {
        Mark(other, F::ttpfC1);
      } else if (forceG1 || (smoothness > 0 && aActions.Contains(A::paKeepG1))) {
        // A symmetric join is smooth too: keeping smoothness keeps it collinear.
        Mark(other, F::ttpfG1);
      }
    } else if (cSel && !aActions.Contains(A::paSet)) {
      if (aActions.Contains(A::paMoveForceC1)) {
        Mark(p, F::ttpfC1BS);
        Mark(q, F::ttpfC1BS);
      } else if (aActions.Contains(A::paMoveForceG1)) {
        Mark(p, F::ttpfG1BS);
        Mark(q, F::ttpfG1BS);
      } else if (!pSel && !qSel && !aActions.Contains(A::paForceAlign) && !aActions.Contains(A::paKeepOnInLine) &&
                 (aActions.Contains(A::paKeepG1) || aActions.Contains(A::paKeepC1))) {
        // Selecting both handles moves them by the same offset as their point, which keeps the
        // join's angle and lengths without correction. It is not done under paKeepOnInLine, where
        // the on-curve point slides between handles that must remain unselected.
        Mark(p, F::ttpfSelected);
        Mark(q, F::ttpfSelected);
      }
    }
  }
}

// Moves the selected points, then enforces the marks pass by pass, each working on the coordinates
// the previous one left. The passes neither insert nor remove points, so an index into the saved
// coordinates keeps matching the same index in fItems.
void TContour::TransformSelectedPointsPerform(double aOffsetX, double aOffsetY, TPointActions aActions) {
  if (Count() == 0) return;
  const bool cubic = BezierCurve() == TBezierCurve::bcCubicCFF;
  std::vector<TCoordinatePoint> before;
  before.reserve(fItems.size());
  for (const TTrueTypePoint* p : fItems) before.push_back(p->Coordinate);

  // 1.-2. Move (or place) and round the selected points.
  const bool setX = aActions.Contains(A::paSetPosX), setY = aActions.Contains(A::paSetPosY);
  for (TTrueTypePoint* p : fItems) {
    if (!Selected(p)) continue;
    // Placing on one axis leaves the other untouched, offset included: with paSetPosX alone and
    // offsets (100, 20), a point at (30, 40) goes to (100, 40).
    if (setX || setY) {
      if (setX) p->Coordinate.X = aOffsetX;
      if (setY) p->Coordinate.Y = aOffsetY;
    } else {
      p->Coordinate = Offset(p->Coordinate, aOffsetX, aOffsetY);
    }
    if (aActions.Contains(A::paSetForceRound)) p->Coordinate = p->Coordinate.Round();
  }

  // 3. On-curve and off-curve changes.
  for (int32_t i = 0; i < Count(); ++i) {
    TTrueTypePoint* c = fItems[i];
    if (!Selected(c)) continue;
    if (!c->OnCurve && aActions.Contains(A::paSetOnCurve)) {
      if (!cubic) {
        c->OnCurve = true;
        continue;
      }
      // A cubic handle stays off-curve, because a segment needs exactly two of them. It is
      // retracted onto its on-curve neighbour instead, which flattens that end of the curve; if
      // both neighbours are on-curve, the next one wins.
      if (Count() < 2) continue;
      const TTrueTypePoint* prev = RealPoint(int64_t(i) - 1);
      const TTrueTypePoint* next = RealPoint(int64_t(i) + 1);
      if (prev->OnCurve) c->Coordinate = prev->Coordinate;
      if (next->OnCurve) c->Coordinate = next->Coordinate;
    } else if (c->OnCurve && !cubic && aActions.Contains(A::paSetOffCurve)) {
      c->OnCurve = false;
    }
  }

  // Moving and switching points works for any count, but the passes below need a point with two
  // distinct neighbours.
  if (Count() < 3) return;
  const int32_t n = Count();
  auto triple = [&](int32_t i) {
    return std::array<TTrueTypePoint*, 3>{RealPoint(int64_t(i) - 1), fItems[i], RealPoint(int64_t(i) + 1)};
  };

  // 4. Alignment onto the axes.
  if (aActions.Contains(A::paForceAlign)) {
    // Straight sides come first, so that the handles below snap around on-curve points that have
    // already settled. A side turns about its midpoint and keeps its length: (0, 0)-(3, 4) is
    // steeper than wide, so it becomes (1.5, -0.5)-(1.5, 4.5).
    for (int32_t i = 0; i < n; ++i) {
      TTrueTypePoint* a = fItems[i];
      TTrueTypePoint* b = RealPoint(int64_t(i) + 1);
      if (!a->OnCurve || !b->OnCurve || !Has(a, F::ttpfAlign) || !Has(b, F::ttpfAlign)) continue;
      const TCoordinatePoint mid = CoordinateMidPoint(a->Coordinate, b->Coordinate);
      const double half = CoordinateDistance(a->Coordinate, b->Coordinate) / 2;
      if (std::fabs(a->Coordinate.Y - b->Coordinate.Y) > std::fabs(a->Coordinate.X - b->Coordinate.X)) {
        const double sa = a->Coordinate.Y < b->Coordinate.Y ? -half : half;
        a->Coordinate = {mid.X, mid.Y + sa};
        b->Coordinate = {mid.X, mid.Y - sa};
      } else {
        const double sa = a->Coordinate.X < b->Coordinate.X ? -half : half;
        a->Coordinate = {mid.X + sa, mid.Y};
        b->Coordinate = {mid.X - sa, mid.Y};
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      auto [p, c, q] = triple(i);
      if (!c->OnCurve || (p->OnCurve && q->OnCurve)) continue;
      if (!Has(p, F::ttpfAlign) || !Has(c, F::ttpfAlign) || !Has(q, F::ttpfAlign)) continue;
      // A quadratic triple is levelled on the axis where its outer points differ least, at the
      // rounded mean: Y values 10, 11 and 13 all become 11. If all three already round to that
      // value, their fractions are left alone.
      if (!cubic) {
        const bool alignY = std::fabs(p->Coordinate.Y - q->Coordinate.Y) < std::fabs(p->Coordinate.X - q->Coordinate.X);
        auto axis = [alignY](TTrueTypePoint* t) -> double& { return alignY ? t->Coordinate.Y : t->Coordinate.X; };
        const double v = RoundHalfEven((axis(p) + axis(c) + axis(q)) / 3);
        if (RoundHalfEven(axis(p)) == v && RoundHalfEven(axis(c)) == v && RoundHalfEven(axis(q)) == v) continue;
        axis(p) = axis(c) = axis(q) = v;
        continue;
      }
      const TCoordinatePoint cc = c->Coordinate;
      auto steep = [](const TCoordinatePoint& u, const TCoordinatePoint& w) {
        return std::fabs(w.Y - u.Y) > std::fabs(w.X - u.X);
      };
      // The on-curve point stays put and only handles turn. With two handles, the direction from
      // one to the other picks the axis; with one, the direction of the straight side does.
      if (!p->OnCurve && !q->OnCurve) {
        const bool vertical = steep(p->Coordinate, q->Coordinate);
        p->Coordinate = SnapHandle(p->Coordinate, cc, vertical);
        q->Coordinate = SnapHandle(q->Coordinate, cc, vertical);
      } else if (!p->OnCurve) {
        p->Coordinate = SnapHandle(p->Coordinate, cc, steep(cc, q->Coordinate));
      } else {
        q->Coordinate = SnapHandle(q->Coordinate, cc, steep(p->Coordinate, cc));
      }
    }
  }

  // 5. Smooth and symmetric joins.
  for (int32_t i = 0; i < n; ++i) {
    auto [p, c, q] = triple(i);
    if (!c->OnCurve) continue;
    const TCoordinatePoint cc = c->Coordinate;
    if (!cubic) {
      if (!Has(c, F::ttpfG1)) continue;
      TCoordinatePoint foot;
      const TCoordinatePoint &pc = p->Coordinate, &qc = q->Coordinate;
      // (dy, -dx) is perpendicular to the line from p to q, so the crossing is the foot of the
      // perpendicular from c. For p (0, 0), q (10, 0) and c (4, 3) it is (4, 0).
      const double dx = qc.X - pc.X, dy = qc.Y - pc.Y;
      if (!TIntersecting::IntersectingFullLines({pc, qc}, {cc, {cc.X + dy, cc.Y - dx}}, foot)) continue;
      if (std::fabs(foot.X - cc.X) < kOnLineTolerance && std::fabs(foot.Y - cc.Y) < kOnLineTolerance) continue;
      c->Coordinate = foot;
      continue;
    }
    if (!p->OnCurve && !q->OnCurve) {
      const bool c1bs = Has(p, F::ttpfC1BS) && Has(q, F::ttpfC1BS);
      const bool g1bs = Has(p, F::ttpfG1BS) && Has(q, F::ttpfG1BS);
      if (c1bs || g1bs) {
        // Handles that did not move themselves follow their on-curve point.
        const TCoordinatePoint& cb = before[i];
        // Measured from the saved position rather than taken from the offset, so that rounding,
        // placing and alignment of the on-curve point are included. Selected handles have already
        // moved and must not move twice.
        const double mx = cc.X - cb.X, my = cc.Y - cb.Y;
        if (!Selected(p)) p->Coordinate = Offset(p->Coordinate, mx, my);
        if (!Selected(q)) q->Coordinate = Offset(q->Coordinate, mx, my);
        // Copies, so that both targets come from the uncorrected positions. With C1, c (0, 0), p
        // (-4, 0) and q (6, 2), the mirrored targets are (-6, -2) and (4, 0), and the midpoints
        // (-5, -1) and (5, 1) are symmetric again.
        const TCoordinatePoint pc = p->Coordinate, qc = q->Coordinate;
        const TCoordinatePoint pt = c1bs ? MirrorPointAround(cc, qc) : SmoothHandlePosition(pc, cc, qc);
        const TCoordinatePoint qt = c1bs ? MirrorPointAround(cc, pc) : SmoothHandlePosition(qc, cc, pc);
        p->Coordinate = CoordinateMidPoint(pc, pt);
        q->Coordinate = CoordinateMidPoint(qc, qt);
      } else {
        if (Has(p, F::ttpfC1)) p->Coordinate = MirrorPointAround(cc, q->Coordinate);
        if (Has(q, F::ttpfC1)) q->Coordinate = MirrorPointAround(cc, p->Coordinate);
      }
    }
    // Outside the branch for two handles, so that a join between a line and a curve is covered
    // too. When both are marked, q is fitted to the already corrected p.
    if (Has(p, F::ttpfG1)) p->Coordinate = SmoothHandlePosition(p->Coordinate, cc, q->Coordinate);
    if (Has(q, F::ttpfG1)) q->Coordinate = SmoothHandlePosition(q->Coordinate, cc, p->Coordinate);
  }

  // 6. Handles that keep their line.
  if (!cubic || !aActions.Contains(A::paKeepOnInLine)) return;
  for (int32_t i = 0; i < n; ++i) {
    auto [p, c, q] = triple(i);
    if (p->OnCurve || !c->OnCurve || q->OnCurve) continue;
    const bool pSel = Selected(p), cSel = Selected(c), qSel = Selected(q);
    auto keepLine = [&](TTrueTypePoint* h, TTrueTypePoint* other, int64_t hIndex) {
      // At a smooth join the handle keeps to the line through its opposite handle. Otherwise it
      // keeps its old direction, which needs the saved position because the handle has already
      // moved: with c (0, 0) and an old handle at (10, 0), a move to (7, 4) ends at (7, 0).
      const TLineDouble line = Has(c, F::ttpIsSmooth) ? TLineDouble{c->Coordinate, other->Coordinate}
                                                      : TLineDouble{before[RealIndex(hIndex)], c->Coordinate};
      h->Coordinate = TIntersecting::ClosestPointOnLine(line, h->Coordinate);
    };
    if (pSel && !cSel && !qSel) {
      keepLine(p, q, int64_t(i) - 1);
    } else if (!pSel && cSel && !qSel) {
      // The on-curve point slides along the line between its two resting handles, so the join
      // stays straight.
      c->Coordinate = TIntersecting::ClosestPointOnLine({p->Coordinate, q->Coordinate}, c->Coordinate);
    } else if (!pSel && !cSel && qSel) {
      keepLine(q, p, int64_t(i) + 1);
    }
  }
}

}  // namespace vf
