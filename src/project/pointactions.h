// The actions on individual contour points: transforming the selected points
// by a matrix, adding points in the middle of segments, extending corners,
// deleting points, moving points with the editor's movement rules, and
// aligning and distributing points. They store what they change (the
// selections, the points' old coordinates, the changed contours), the whole
// outline only where a transformation cannot be undone exactly.
#pragma once

#include <string>

#include "fontdata/fontdatatypes.h"
#include "geometry/pointactions.h"
#include "project/elementactions.h"

namespace vf {

// Binds every class of this family to its action types in the controller's
// factory (replacing what was bound before).
void RegisterPointActionClasses();

// Layer record: u8 by matrix, the point selection, the control point (two
// doubles), then either the matrix that undoes the step and the one that
// redoes it, or the whole outline. The matrices are used only when applying
// them gives back every selected point exactly; otherwise the outline is
// stored.
class TActionOutlineTransformPoints : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineTransformPoints"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

  TCM fMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Layer record: the element selection of the changed elements, each of them
// in its stream form, the point selection before and the one after.
class TActionOutlineAddPointsGeneric : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineAddPointsGeneric"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

private:
  void AddPoints(TBaseGlyphLayer& aLayer, const TPointSelection& aPoints);
};

// Layer record: the point selection, then the deleted-points record of the
// outline (element count, per element a state byte and the changed or
// removed contour).
class TActionOutlineDeletePoints : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineDeletePoints"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
  void RedoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

  bool fSmart = false;
};

// Layer record: the point selection, then the moved-points record (count,
// per point its element and point index and the point before the move).
class TActionOutlineMovePoints : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineMovePoints"; }
  std::string GetName() const override;
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

  TPointActions fActions;
  TCoordinatePoint fOffset{};
};

// Layer record: the point selection, then the old coordinate of each
// selected point that exists.
class TActionOutlinePointsAlign : public TActionOutlineAlignBase {
public:
  using TActionOutlineAlignBase::TActionOutlineAlignBase;
  std::string ClassName() const override { return "TActionOutlinePointsAlign"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
};

// Layer record: the point selection as it was, a count and per inner point
// its element and point index and old coordinate. A layer with fewer than
// two selected points (or whose outer points are gone) stays as it is and
// stores count 0.
class TActionOutlinePointsDistribute : public TActionOutlineDistributeBase {
public:
  using TActionOutlineDistributeBase::TActionOutlineDistributeBase;
  std::string ClassName() const override { return "TActionOutlinePointsDistribute"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
};

}  // namespace vf
