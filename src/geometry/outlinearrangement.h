// The planar arrangement behind union, intersection and exclusion of
// outlines. The contours are cut into edges at every crossing, touch and
// shared stretch (found through a sweep over segment boxes, not all pairs);
// coincident edges are merged; each edge gets the winding counts of the two
// regions beside it, counted by a ray over the edges themselves so that the
// two sides of an edge always differ by exactly its own weight; the edges
// that part a selected region from an unselected one are linked into closed
// contours, turning at each vertex towards the selected side so that
// regions touching at a point become separate contours and no result
// crosses itself.
//
// A contour that meets no other contour and does not cross or touch itself
// is not cut: when it belongs to the result it comes out as a copy of
// itself, the same points in the same order from the same start point, so
// that uniting an outline leaves alone what overlaps nothing. It is turned
// round (start point kept) only where its own direction would fill a hole
// or empty an island of the result, or where a hole of the operands became
// an island of the result (or the other way round): that one runs the
// result's way.
// The result lists its contours in the order of the first input each one
// comes from.
//
// All tolerances are in font units and named in outlinearrangement.cpp.
// Time: the caller's check runs between steps and raises when the budget is
// spent. Errors: "Cannot combine cubic with quadratic curves" for mixed input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TContour;

struct TArrangementResult {
  std::vector<std::unique_ptr<TContour>> Contours;
  // Per entry of Contours: the input it is a copy of, by its position in the
  // source (-1 for a contour traced from cut edges), and whether the copy was
  // turned round.
  struct TOrigin {
    int32_t Source = -1;
    bool Reversed = false;
  };
  std::vector<TOrigin> Origins;
  // Set when the crossings between two contours exceeded their growth limit
  // (the point counts of both plus 20); Contours is then empty.
  bool TooManyCrossings = false;
};

TArrangementResult CombineOutlines(const std::vector<const TContour*>& aSource, TMSIOperation aOperation,
                                   const std::function<void()>& aCheckTimeout);

}  // namespace vf
