// The undoable point edits of an outline's element list: moving and deleting
// selected points with the undo records that restore the outline.
//
// Moved-points record (integers 32-bit little-endian): a count n (written as 0
// and patched), then n x (element index, point index, point).
// Deleted-points record: the element count before the deletion; per element a
// state byte (0 a component; for a path cdsNone 0, cdsSome 1, cdsAll 2) and,
// for a path in state 1 or 2, its whole contour right after the byte.
#pragma once

#include <cstdint>

#include "foundation/stream.h"
#include "geometry/pointactions.h"
#include "outline/layerselection.h"
#include "outline/outlineelements.h"

namespace vf {

// Moves the selected points (and what aActions makes follow them); with an
// undo stream the moved-points record is appended first.
void DoMovePoints(TOutlineElements& aElements, const TPointSelection& aPointSelection, double aOffsetX,
                  double aOffsetY, TPointActions aActions, TStream* aUndoStream);
// Deletes the selected points; the deleted-points record goes to aUndoStream.
void DoDeletePoints(TOutlineElements& aElements, const TPointSelection& aPointSelection, bool aSmart, double aMargin,
                    TStream& aUndoStream);

}  // namespace vf
