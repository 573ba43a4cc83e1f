// Knife cuts: the cut line becomes an open two-point working contour, its
// crossings with the contours are inserted as linked points, and every
// contour is walked into closed pieces that leave it along its outline and
// come back along the cut line.
#include <cmath>
#include <cstdlib>

#include "geometry/contourmsi.h"

namespace vf {

namespace {

using CD = TContourDirection;
// A walk that grows past this many points is given up: the loop then sets inner to 2, which both
// ends the walk and drops its piece.
constexpr int32_t kMaxPiecePoints = 20500;

// The link a walk follows from a point: the first one onto aPreferred, else the last.
const TCrossContourPointItem& LinkToFollow(const TTrueTypePointMSI& aPoint, const TContourMSI* aPreferred) {
  // The point must have at least one link, since the fallback reads the last entry of the list.
  // The walk checks LinkCount before it calls this.
  for (const auto& item : aPoint.CrossContourPointList.TheList)
    if (item.Contour == aPreferred) return item;
  return aPoint.CrossContourPointList.TheList.back();
}

int32_t LinkCount(const TTrueTypePointMSI& aPoint) { return aPoint.CrossContourPointList.Count(); }

// Adds the pieces to aTarget without redundant points, dropping those of fewer than 3 points.
void AddPieces(const TContourMSIList& aPieces, TOutlineContours& aTarget) {
  // The pieces are cleaned in a list of their own, so that outlines already in aTarget are not
  // touched by the removal of redundant points.
  TOutlineContours produced;
  aPieces.AddToContours(produced);
  produced.RemoveRedundantPoints(false, false, 0, 0);
  while (produced.Count() > 0) {
    std::unique_ptr<TContour> c = produced.Extract(0);
    if (c->Count() >= 3) aTarget.Add(std::move(c));
  }
}

}  // namespace

// Sums the directions of the contours around the location: +1 for clockwise, -1 for
// counter-clockwise, nothing for an unknown direction. Inside a clockwise outline and its
// counter-clockwise hole the sum is 1 - 1 = 0, which the knife treats as empty space.
int32_t TContourMSIList::GetLocationUnitedDirection(const TCoordinatePoint& aLocation) const {
  int32_t winding = 0;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TContourMSI* c = ContourList[i];
    if (!c->PointInContour(aLocation.X, aLocation.Y)) continue;
    const CD d = c->ContourDirection();
    if (d == CD::cdClockwise) ++winding;
    else if (d == CD::cdCounterClockwise) --winding;
  }
  return winding;
}

TCutThroughResult TContourMSIList::PerformCutThroughContours(const TLineDouble& aCutLine,
                                                             TContourMSIList& aNewContours) {
  using R = TCutThroughResult;
  auto* cut = new TContourMSI(TBezierCurve::bcQuadraticTTF);
  TContourMSIList holder(fTimeout);  // frees the cut contour on every way out
  holder.Add(cut);
  cut->Add(new TTrueTypePointMSI(aCutLine[0], true));
  cut->Add(new TTrueTypePointMSI(aCutLine[1], true));
  // The crossings are bounded by the growth of each contour (twice its
  // points); the cut contour itself grows with every contour it crosses, so
  // it gets room for that and the contour's growth is checked here.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TContourMSI* c = ContourList[i];
    // Taken before the crossings go in, because the call makes the contour grow. A contour of 4
    // points gives 8; with a cut line of 2 points the call may go up to 10, but the contour itself
    // must still end at 8 or fewer.
    const int32_t limit = 2 * c->Count();
    if (!PrepairConnectionsBetweenTwoContours(cut, c, limit + cut->Count(), true) || c->Count() > limit)
      return R::ccrInternalFailure;
  }
  // Only pairs in which both contours meet the cut line are compared, each pair once. Overlaps
  // away from the line do not stop the cut.
  for (int32_t e = Count() - 1; e >= 1; --e) {
    if (ContourList[e]->NumberOfConnectionsWithContour(cut) == 0) continue;
    for (int32_t f = 0; f < e; ++f)
      if (ContourList[f]->NumberOfConnectionsWithContour(cut) > 0 &&
          ContourList[e]->OverlapStatus(*ContourList[f]) == TOverlapStatus::osOverlapping)
        return R::ccrOverlappingContours;
  }
  // An end of the line without a link lies beyond the outermost crossing and is removed, the last
  // one first so that index 0 stays put. The walk relies on this: index 0 and the last index are
  // then crossings with a neighbour on one side only. A line of two unlinked points ends up empty.
  if (cut->Count() > 1) {
    if (LinkCount(*(*cut)[cut->Count() - 1]) == 0) cut->Delete(cut->Count() - 1);
    if (cut->Count() > 0 && LinkCount(*(*cut)[0]) == 0) cut->Delete(0);
  }
  R result = R::ccrNoIntersection;
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (CutThroughContour(i, cut, aNewContours)) result = R::ccrCutPerformed;
  // Links into the cut contour would dangle once it is freed.
  for (TContourMSI* c : ContourList) c->ClearConnections();
  return result;
}

// Each linked point of the contour can start one piece. The walk follows the outline to a
// crossing, moves along the cut line through filled space to the next crossing, returns to the
// outline and stops at a point equal to its first. For a square crossed at P and Q, the piece from
// P leaves P walked twice and Q once, so Q still starts the second piece.
bool TContourMSIList::CutThroughContour(int32_t aIndex, TContourMSI* aCut, TContourMSIList& aNewContours) {
  TContourMSI* contour = ContourList.at(aIndex);
  if (contour->Count() == 0) return false;
  bool hasCrossings = false;
  // Finds the next linked point with walks left, two per link. It also sets hasCrossings before
  // testing the walks, so the flag means that the contour is crossed at all, not that a start was
  // found.
  auto findStart = [&](int32_t aFrom) {
    for (int32_t i = aFrom; i < contour->Count(); ++i) {
      const TTrueTypePointMSI* p = (*contour)[i];
      if (LinkCount(*p) == 0) continue;
      hasCrossings = true;
      if (p->AlreadyWalked < 2 * LinkCount(*p)) return i;
    }
    return int32_t(-1);
  };
  const int32_t cutLast = aCut->Count() - 1;
  auto onCut = [&](int32_t aFrom) { return aCut->HalfWayAfterPoint(aFrom); };

  for (int32_t start = findStart(0); start >= 0; start = findStart(start + 1)) {
    auto* piece = new TContourMSI(contour->BezierCurve());
    // The list takes the piece before it is filled, so the piece has an owner however the walk
    // ends.
    aNewContours.Add(piece);
    TContourMSI* walk = contour;
    int32_t a = start, inner = 0, crossings = 0, last = -1;
    bool forward = true, startedHere = false, stop = false;
    while (!stop) {
      CheckTimeout();
      TTrueTypePointMSI* point = (*walk)[a];
      piece->Add(point);
      ++point->AlreadyWalked;
      // The first point does not follow its link, so a walk starts out along the outline and not
      // along the cut line.
      if (piece->Count() > 1 && LinkCount(*point) > 0) {
        const TCrossContourPointItem& link = LinkToFollow(*point, contour);
        TContourMSI* other = link.Contour;
        const int32_t s = other->IndexOf(link.Point);
        ++crossings;
        if (s >= 0 && other == aCut) {
          // The winding is sampled halfway along the cut line's stretch on either side of the
          // crossing. Beyond the two ends there is no stretch, so 0 stands for empty space and
          // onCut is not asked for an index outside the line.
          const int32_t before = s == 0 ? 0 : GetLocationUnitedDirection(onCut(s - 1));
          const int32_t after = s == cutLast ? 0 : GetLocationUnitedDirection(onCut(s));
          bool moved = false;
          // Keeps the walk on the outline instead of going back over the stretch next to the one
          // just used. If it entered the line at 2 and left it at 1, then last is 1; meeting end 0
          // as its third crossing, it stays on the outline.
          const bool skip = crossings > 1 && (s == 0 || s == cutLast) && std::abs(last - s) == 1 && crossings % 2 == 1;
          if (!skip) {
            auto moveTo = [&](bool aForward) {
              walk = aCut;
              a = s;
              forward = aForward;
              moved = true;
            };
            // With filled space on both sides, the winding cannot choose, so this contour alone
            // decides. If both midpoints lie inside it, the second call wins and the walk goes
            // forward; if neither does, it stays on the outline.
            if (before != 0 && after != 0) {
              const TCoordinatePoint pb = onCut(s - 1), pa = onCut(s);
              if (contour->PointInContour(pb.X, pb.Y)) moveTo(false);
              if (contour->PointInContour(pa.X, pa.Y)) moveTo(true);
            } else if (before != 0) {
              moveTo(false);
            } else if (after != 0) {
              moveTo(true);
            }
          }
          if (moved) {
            // An end of the open line has one neighbour, so the direction is forced inwards.
            if (a == 0) forward = true;
            else if (a == cutLast) forward = false;
            if ((*piece)[0]->IsEqual(*link.Point)) startedHere = true;
            last = s;
          }
        } else if (s >= 0) {
          const bool inside = contour->PointInContour(point->Coordinate.X, point->Coordinate.Y);
          // Another contour met inside this one, away from the ends of the line, is passed over
          // once. A second such meeting stops the walk and drops the piece.
          if (other == contour || startedHere || !inside || a == 0 || a == cutLast) {
            walk = other;
            a = s;
            // Outlines are followed in their own point order; only the cut line is walked both
            // ways.
            forward = true;
          } else {
            ++inner;
          }
        }
        // Counts the linked point just switched to, or the same point again if the walk did not
        // switch. A point with one link that is passed straight over thus uses up both its walks.
        ++(*walk)[a]->AlreadyWalked;
      }
      // Kept before the index advances, because the closing test needs the point the walk stands
      // on, not the next one.
      const TTrueTypePointMSI* atPosition = (*walk)[a];
      a = forward ? walk->NextIndex(a) : walk->PreviousIndex(a);
      if (piece->Count() > kMaxPiecePoints) inner = 2;
      if (inner > 1) stop = true;
      if (piece->Count() > 1 && walk == contour && (*piece)[0]->IsEqual(*atPosition)) stop = true;
      if (walk == aCut) last = a;
    }
    if (inner > 1) aNewContours.Delete(aNewContours.IndexOf(piece));
  }
  if (!hasCrossings) {
    auto* copy = new TContourMSI(contour->BezierCurve());
    copy->ListCopy(*contour);
    aNewContours.Add(copy);
  }
  return hasCrossings;
}

TCutThroughResult TContourMSIManager::CutThroughContours(const TOutlineContours& aSource,
                                                         const TLineDouble& aCutLine) {
  if (aSource.Count() == 0) return TCutThroughResult::ccrNoIntersection;
  TContourMSIList inputs(fTimeout);
  for (int32_t i = 0; i < aSource.Count(); ++i) {
    TContour cleaned(aSource[i]->BezierCurve());
    cleaned.Assign(*aSource[i]);
    cleaned.RemoveRedundantPoints(false, false, 0, 0);
    if (cleaned.Count() > 0) inputs.Add(cleaned);
  }
  TContourMSIList pieces(fTimeout);
  const TCutThroughResult result = inputs.PerformCutThroughContours(aCutLine, pieces);
  // After a failure or an overlap the pieces list is empty, so nothing is added. Without an
  // intersection it holds copies of the contours, which are added like pieces.
  AddPieces(pieces, OutlineContours);
  return result;
}

bool TContourMSIManager::CutThroughContour(const TContour& aSource, const TLineDouble& aCutLine) {
  if (aSource.Count() <= 1) return false;
  TContour cleaned(aSource.BezierCurve());
  cleaned.Assign(aSource);
  cleaned.RemoveRedundantPoints(false, false, 0, 0);
  if (cleaned.Count() <= 1) return false;
  TContourMSIList inputs(fTimeout);
  inputs.Add(cleaned);
  TContourMSIList pieces(fTimeout);
  const bool cut = inputs.PerformCutThroughContours(aCutLine, pieces) == TCutThroughResult::ccrCutPerformed;
  // A contour the line misses comes back as an unchanged copy: only real
  // pieces are added.
  if (cut) AddPieces(pieces, OutlineContours);
  return cut;
}

}  // namespace vf
