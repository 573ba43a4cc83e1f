// Operations of an outline's element list for the checks and the undoable
// point edits: the contour direction check and its repair, and moving and
// deleting selected points with the undo records that restore the outline.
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

// Paths that run against the direction their nesting asks for (outer
// TrueType contours clockwise, outer CFF contours counter-clockwise,
// alternating with depth) go to aContoursWrongDirection; paths that overlap
// another to aContoursOverlapping (when given). Open paths, paths of fewer
// than three points and paths whose nesting is uncertain get no verdict.
bool CheckContourDirection(TOutlineElements& aElements, TElementSelection& aContoursWrongDirection,
                           TElementSelection* aContoursOverlapping);
// Reverses every wrongly directed path from aStartIndex on; true when any was.
bool CorrectContourDirections(TOutlineElements& aElements, int32_t aStartIndex = 0);

// Moves the selected points (and what aActions makes follow them); with an
// undo stream the moved-points record is appended first.
void DoMovePoints(TOutlineElements& aElements, const TPointSelection& aPointSelection, double aOffsetX,
                  double aOffsetY, TPointActions aActions, TStream* aUndoStream);
// Deletes the selected points; the deleted-points record goes to aUndoStream.
void DoDeletePoints(TOutlineElements& aElements, const TPointSelection& aPointSelection, bool aSmart, double aMargin,
                    TStream& aUndoStream);

}  // namespace vf
