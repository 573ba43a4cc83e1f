// Deleting marked points while keeping the shape: the curves around a deleted
// on-curve point are refitted as one curve, dangling handles go with their
// point, and cubic curves left with a single handle get it back retracted.
#include <array>
#include <set>

#include "fontdata/geometryhelpers.h"
#include "geometry/contour.h"
#include "geometry/curvejoin.h"

namespace vf {

namespace {

using F = TTrueTypePointFlag;

bool Marked(const TTrueTypePoint* p) { return p->Flags.Contains(F::ttpfMarkForDeletion); }

// The N points from a start index on, wrapped.
template <int N>
struct TWindow {
  std::array<TTrueTypePoint*, N> P;
  TWindow(const TContour& aContour, int32_t aStart) {
    for (int k = 0; k < N; ++k) P[k] = aContour.RealPoint(int64_t(aStart) + k);
  }
  bool On(int k) const { return P[k]->OnCurve; }
  bool Kept(int k) const { return !Marked(P[k]); }
  TCoordinatePoint Pt(int k) const { return P[k]->Coordinate; }
};

}  // namespace

void TContour::DeleteSelectedPointsPrepare() {
  if (BezierCurve() != TBezierCurve::bcCubicCFF || Count() == 0) return;
  int32_t i = 0;
  while (i < Count()) {
    int32_t a, b, c, d;
    if (!Marked(fItems[i]) || !PreviousNotMarkedForDeletion(i, a) || !PreviousNotMarkedForDeletion(a, b) ||
        !NextNotMarkedForDeletion(i, c) || !NextNotMarkedForDeletion(c, d)) {
      ++i;
      continue;
    }
    TTrueTypePoint *pb = RealPoint(b), *pa = RealPoint(a), *pc = RealPoint(c), *pd = RealPoint(d);
    bool marked = false;
    auto mark = [&marked](TTrueTypePoint* p) {
      p->MarkForDeletion();
      marked = true;
    };
    if (pa->OnCurve) {
      // A handle retracted into the point beyond it, left without its curve.
      if (!pc->OnCurve && pc->Coordinate.IsEqual(pd->Coordinate)) mark(pc);
    } else if (!pc->OnCurve) {
      // No run of three or more handles may remain.
      if (!pb->OnCurve) mark(pa);
      if (!pd->OnCurve) mark(pc);
    } else if (pa->Coordinate.IsEqual(pb->Coordinate)) {
      mark(pa);
    }
    if (!marked) ++i;
  }
}

void TContour::DeleteSelectedPointsPerform(bool aSmart, double aMargin) {
  const bool cubic = BezierCurve() == TBezierCurve::bcCubicCFF;
  // Deletes the processed points at once; returns how many lay before aIndex.
  auto deleteProcessed = [this](int32_t aIndex) {
    int32_t before = 0;
    for (int32_t k = 0; k < aIndex && k < Count(); ++k)
      if (fItems[k]->Flags.Contains(F::ttpfProcessed)) ++before;
    DeleteByFlag(F::ttpfProcessed);
    return before;
  };

  if (aSmart && cubic && Count() >= 4) {
    int32_t i = 0;
    while (i < Count()) {
      const TWindow<7> w(*this, i);
      const auto& p = w.P;
      if (w.On(0) && !w.On(1) && !w.On(2) && !w.Kept(2) && w.On(3) && !w.Kept(3) && !w.On(4) && !w.Kept(4) &&
          !w.On(5) && w.On(6)) {
        const TCubicJoin j =
            JoinBezierCubic(w.Pt(0), w.Pt(1), w.Pt(2), w.Pt(3), w.Pt(4), w.Pt(5), w.Pt(6), aMargin, true);
        if (j.Found) {
          p[1]->Coordinate = j.B;
          p[5]->Coordinate = j.C;
          for (int k : {2, 3, 4}) p[k]->MarkProcessed();
          i -= deleteProcessed(i);
          continue;
        }
      } else if (w.On(0) && w.Kept(0) && w.On(1) && !w.Kept(1) && !w.On(2) && w.Kept(2) && !w.On(3) && w.Kept(3) &&
                 w.On(4) && w.Kept(4)) {
        const TCoordinatePoint m = CoordinateMidPoint(w.Pt(0), w.Pt(1));
        const TCubicJoin j = JoinBezierCubic(w.Pt(0), m, m, w.Pt(1), w.Pt(2), w.Pt(3), w.Pt(4), aMargin, true);
        if (j.Found) {
          p[2]->Coordinate = j.B;
          p[3]->Coordinate = j.C;
        }
      } else if (w.On(0) && w.Kept(0) && !w.On(1) && w.Kept(1) && !w.On(2) && w.Kept(2) && w.On(3) && !w.Kept(3) &&
                 w.On(4) && w.Kept(4)) {
        const TCoordinatePoint m = CoordinateMidPoint(w.Pt(3), w.Pt(4));
        const TCubicJoin j = JoinBezierCubic(w.Pt(0), w.Pt(1), w.Pt(2), w.Pt(3), m, m, w.Pt(4), aMargin, true);
        if (j.Found) {
          p[1]->Coordinate = j.B;
          p[2]->Coordinate = j.C;
        }
      }
      ++i;
    }
  } else if (aSmart && !cubic && Count() >= 3) {
    FixOffOff();
    int32_t i = 0;
    while (i < Count()) {
      const TWindow<5> w(*this, i);
      const auto& p = w.P;
      if (!w.On(1) && w.On(2) && !w.Kept(2) && !w.On(3)) {
        // An implied point between two kept controls (inserted above, or
        // drawn exactly there) is simply dropped: the curve stays as it is.
        const bool implied = p[2]->IsVirtual() || w.Pt(2).IsEqual(CoordinateMidPoint(w.Pt(1), w.Pt(3)));
        if (!(w.Kept(1) && w.Kept(3) && implied) && Count() >= 5) {
          const TQuadraticJoin j = MergeQuadratics(w.Pt(0), w.Pt(1), w.Pt(2), w.Pt(3), w.Pt(4));
          if (j.Found) {
            for (int k : {1, 3}) p[k]->Flags = {F::ttpfMarkForDeletion, F::ttpfProcessed};
            p[2]->OnCurve = false;
            p[2]->Flags.Clear();
            p[2]->Coordinate = j.Point;
            i -= deleteProcessed(i);
            continue;
          }
        }
      } else if (w.On(0) && w.On(1) && !w.Kept(1) && !w.On(2)) {
        const TCoordinatePoint m = CoordinateMidPoint(w.Pt(0), w.Pt(1));
        const TQuadraticJoin j = MergeQuadratics(w.Pt(0), m, w.Pt(1), w.Pt(2), w.Pt(3));
        if (j.Found) p[2]->Coordinate = j.Point;
      } else if (!w.On(1) && w.On(2) && !w.Kept(2) && w.On(3)) {
        const TCoordinatePoint m = CoordinateMidPoint(w.Pt(2), w.Pt(3));
        const TQuadraticJoin j = MergeQuadratics(w.Pt(0), w.Pt(1), w.Pt(2), m, w.Pt(3));
        if (j.Found) p[1]->Coordinate = j.Point;
      }
      ++i;
    }
    // An inserted end point that a refit moved off the middle of its two
    // controls is no longer implied by them: it stays, explicit.
    for (int32_t k = 0; k < Count(); ++k) {
      TTrueTypePoint* p = fItems[k];
      const TTrueTypePoint* a = RealPoint(int64_t(k) - 1);
      const TTrueTypePoint* b = RealPoint(int64_t(k) + 1);
      if (!p->OnCurve || !p->IsVirtual() || !Marked(p) || a->OnCurve || b->OnCurve || Marked(a) || Marked(b)) continue;
      if (!p->Coordinate.IsEqual(CoordinateMidPoint(a->Coordinate, b->Coordinate))) p->Flags.Clear();
    }
  }

  // Which surviving handles leave an on-curve point and which arrive at one,
  // as the contour stood before the removal.
  std::set<const TTrueTypePoint*> leaving, arriving;
  if (cubic && Count() >= 2)
    for (int32_t i = 0; i < Count(); ++i) {
      const TTrueTypePoint* p = fItems[i];
      if (p->OnCurve || Marked(p)) continue;
      if (RealPoint(int64_t(i) - 1)->OnCurve) leaving.insert(p);
      if (RealPoint(int64_t(i) + 1)->OnCurve) arriving.insert(p);
    }
  DeleteByFlag(F::ttpfMarkForDeletion);
  for (TTrueTypePoint* p : fItems) p->Flags.Exclude(F::ttpfProcessed);

  // A cubic curve left with one handle gets the missing one back, retracted
  // into its own on-curve point.
  if (!cubic || Count() < 2) return;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TTrueTypePoint* pp = RealPoint(int64_t(i) - 1);
    const TTrueTypePoint* pi = fItems[i];
    const TTrueTypePoint* pn = RealPoint(int64_t(i) + 1);
    if (!pp->OnCurve || pi->OnCurve || !pn->OnCurve) continue;
    const bool wasLeaving = leaving.contains(pi), wasArriving = arriving.contains(pi);
    if (wasLeaving != wasArriving)
      InsertNewCoordinatePoint(wasLeaving ? i + 1 : i, wasLeaving ? pn->Coordinate : pp->Coordinate, false);
    else if (pp->Flags.Contains(F::ttpfNextIsOff))
      InsertNewCoordinatePoint(i + 1, pn->Coordinate, false);
    else if (pn->Flags.Contains(F::ttpfPrevIsOff))
      InsertNewCoordinatePoint(i, pp->Coordinate, false);
  }
}

}  // namespace vf
