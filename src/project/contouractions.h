// The actions on the contours of glyph layers: the generic outline
// operations (decomposing selected components, joining and splitting
// contours, splitting self-intersecting contours, optimizing, the validation
// fixes, adding overlaps), boolean operations, curve conversion, the first
// point, open and closed contours, contour direction and the segment tools
// (split segment, move segment, knife).
//
// Most of them keep an outline snapshot: the layer record (after the Left
// pair of TActionOutlineBaseEx) begins with the whole outline in project
// form at full precision, and undo and redo exchange it with the current
// outline. The ones that store less say so at their class.
#pragma once

#include <cstdint>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "project/actionbase.h"

namespace vf {

// Binds every class of this family to its action types in the controller's
// factory (replacing what was bound before).
void RegisterContourActionClasses();

// The knife's message when the contours it would cut cross each other.
extern const char* const kKnifeIntersectingContoursMessage;

// One operation per action type, on an outline snapshot. Join and split
// take part only where exactly two points are selected.
class TActionOutlineGeneric : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineGeneric"; }
  bool GetAutoSelectAll() const override { return true; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

private:
  void JoinContours(TBaseGlyphLayer& aLayer);
  void SplitContours(TBaseGlyphLayer& aLayer);
  void SplitSelfIntersectingContours(TBaseGlyphLayer& aLayer);
};

// Union, intersection or exclusion of the selected contours (in point mode
// the contours with a selected point; all elements when none is selected;
// components are decomposed first). The unselected elements stay as they
// are.
class TActionOutlineContoursOperation : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineContoursOperation"; }
  // All elements only when nothing is selected in the layer's mode, which
  // PerformLayerEx works out.
  bool GetAutoSelectAll() const override { return false; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

  TMSIOperation fOperation = TMSIOperation::opUnion;
};

// Layer record: the outline snapshot, then the element selection converted.
// Glyph record: the outlines of all layers (TGlyphLayers.OutlinesSaveToStream).
class TActionOutlineConvertCurves : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionOutlineConvertCurves"; }
  std::string GetName() const override;
  bool GetAutoSelectAll() const override { return true; }
  void PrepareGlyph(TGlyphContainer& aGlyph) override { PrepareGlyphLayers(aGlyph); }
  void PrepareLayer(TBaseGlyphLayer& aLayer) override { MarkRemoveHinting(aLayer); }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

  TBezierCurve fConvertTo = TBezierCurve::bcCubicCFF;
};

// Layer record: the point selection whose point indexes are the rotations
// that undo the change (count - p; a point that already was first stores
// the count, a full turn).
class TActionOutlineChangeFirstPoint : public TActionOutlineBase {
public:
  using TActionOutlineBase::TActionOutlineBase;
  std::string ClassName() const override { return "TActionOutlineChangeFirstPoint"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

private:
  // Rotates the listed paths and writes the opposite rotations.
  void Rotate(TBaseGlyphLayer& aLayer, TStream& aOut);
};

// Layer record: the element selection of the toggled contours.
class TActionOutlineToggleOpenContours : public TActionOutlineBase {
public:
  using TActionOutlineBase::TActionOutlineBase;
  std::string ClassName() const override { return "TActionOutlineToggleOpenContours"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
};

// Layer record: the element selection of the reversed contours.
class TActionOutlineContoursDirection : public TActionOutlineBase {
public:
  using TActionOutlineBase::TActionOutlineBase;
  std::string ClassName() const override { return "TActionOutlineContoursDirection"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
};

// Layer record: the outline snapshot, the point selection before and the
// one after (the new point).
class TActionOutlineContourSplitSegment : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineContourSplitSegment"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

  TCoordinatePoint fPos{};
  double fMargin = 0;
};

class TActionOutlineContourMoveSegment : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineContourMoveSegment"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

  TCoordinatePoint fPosStart{};
  TCoordinatePoint fPosEnd{};
  double fMargin = 0;
};

// Cuts the contours along the line from fPosStart to fPosEnd; the cut
// outline replaces every element, components included.
class TActionOutlineContourKnifeOperation : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineContourKnifeOperation"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

  TCoordinatePoint fPosStart{};
  TCoordinatePoint fPosEnd{};
  double fMargin = 0;  // kept for the caller; the cut does not use it
};

}  // namespace vf
