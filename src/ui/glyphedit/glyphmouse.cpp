// The mouse events of the glyph editor's controller: the press hit test of
// the selection tool (frame handles, points, elements, the outline), the drag
// threshold, the moves and releases of point, element, segment and frame
// drags, the rectangle selection and the hand tool.
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/selectionboxes.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditcommon.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glypheditservices.h"
#include "ui/glyphedit/glyphdragging.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"

namespace vf {

bool TControllerGlyph::DragStarted(int aKind) const {
  const double distance = std::hypot(MouseMoveData.fPointLast.X - MouseMoveData.fPointFirst.X,
                                     MouseMoveData.fPointLast.Y - MouseMoveData.fPointFirst.Y);
  if (distance < fDragDist) return false;
  switch (aKind) {
    case 2: return true;
    case 1: return ActiveLayer() != nullptr;
    default: return ActiveLayer() != nullptr && fActiveLayerIsMaster;
  }
}

TDoubleRect TControllerGlyph::HitRectangle(int32_t aX, int32_t aY) const {
  const TCoordinatePoint a = CanvasToUnits(aX - fSelectionMargin, aY - fSelectionMargin);
  const TCoordinatePoint b = CanvasToUnits(aX + fSelectionMargin, aY + fSelectionMargin);
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

TWorkingPoint TControllerGlyph::HitSelectionFrame(int32_t aX, int32_t aY) const {
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return TWorkingPoint::wpNone;
  TGlyphLayerSelection& selection = layer->Selection();
  const bool points = SelectionMode() == TElementSelectionMode::smPoint;
  if (points ? selection.PointSelection().Empty() || PointSelectionMode() == TPointSelectionMode::psmMove
             : SelectionMode() != TElementSelectionMode::smElement || selection.ElementSelection().Empty())
    return TWorkingPoint::wpNone;
  auto near = [&](const TCoordinatePoint& aUnits) {
    const TIntPoint p = UnitsToCanvas(aUnits);
    return std::hypot(p.X - aX, p.Y - aY) < fSelectionMargin;
  };
  if (selection.GetUserSelector() == TUserSelector::usRotateAndSkew && near(ContourSelectionControlPointUnits()))
    return TWorkingPoint::wpControlPoint;
  TDoubleRect box = SelectionBox();
  const bool wide = box.Right - box.Left > kMinResizeExtent, tall = box.Bottom - box.Top > kMinResizeExtent;
  // A frame smaller than the work distance is widened for its handles.
  const double minimum = fWorkDist / ActualZoomFactor();
  if (box.Right - box.Left < minimum) {
    const double c = (box.Left + box.Right) / 2;
    box.Left = c - minimum / 2, box.Right = c + minimum / 2;
  }
  if (box.Bottom - box.Top < minimum) {
    const double c = (box.Top + box.Bottom) / 2;
    box.Top = c - minimum / 2, box.Bottom = c + minimum / 2;
  }
  for (int h = static_cast<int>(TWorkingPoint::wpLeftTop); h <= static_cast<int>(TWorkingPoint::wpLeft); ++h) {
    const auto handle = static_cast<TWorkingPoint>(h);
    const bool shown = (wide && tall) || (wide && IsHorizontalEdgeHandle(handle)) ||
                       (tall && IsVerticalEdgeHandle(handle));
    if (shown && near(WorkingPointOfDoubleRect(box, handle))) return handle;
  }
  return TWorkingPoint::wpNone;
}

void TControllerGlyph::HitTestPress(TGlyphMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY) {
  using M = TGlyphMode;
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return;
  TGlyphLayerSelection& selection = layer->Selection();
  const bool shift = aShift.Contains(TShiftStateItem::ssShift);
  const bool left = aButton == TGlyphMouseButton::mbLeft;
  const TElementSelectionMode mode = SelectionMode();
  if (InColorEditMode()) {
    // The colour glyphs have their own hit test.
    if (!shift) selection.ClearColorGlyphSelection();
    return;
  }
  // 1, 2: the selection frame (elements, then points).
  if (left) {
    const TWorkingPoint handle = HitSelectionFrame(aX, aY);
    if (handle != TWorkingPoint::wpNone) {
      fActiveWorkingPoint = handle;
      const bool points = mode == TElementSelectionMode::smPoint;
      const bool control = handle == TWorkingPoint::wpControlPoint;
      if (points)
        fGlyphMode = control ? M::GM_PointWorkingControlPointStart : M::GM_PointWorkingPointStart;
      else
        fGlyphMode = control ? M::GM_ContourWorkingControlPointStart : M::GM_ContourWorkingPointStart;
      return;
    }
  }
  TOutlineElements& elements = layer->Outline().Elements();
  // 3: points.
  if (mode == TElementSelectionMode::smPoint) {
    TPointSelection hits;
    if (layer->Outline().PointsInRectangle(HitRectangle(aX, aY), hits) && hits.Count() > 0) {
      TPointSelectionItem hit = hits.Item(0);
      for (const TPointSelectionItem& item : hits.Items())
        if (selection.PointSelectionExists(item.ElementIndex, item.PointIndex)) {
          hit = item;
          break;
        }
      TTrueTypePoint* node = nullptr;
      if (elements.GetNode(hit.ElementIndex, hit.PointIndex, node)) fDragData->SnapSelectedPoint(node);
      const bool already = selection.PointSelectionExists(hit.ElementIndex, hit.PointIndex);
      if (shift) {
        fGlyphMode = M::GM_DUMMY;
        selection.PointSelection().ToggleSelection(hit.ElementIndex, hit.PointIndex);
      } else if (already) {
        fGlyphMode = M::GM_MovePointsAlreadySelectedStart;
      } else {
        fGlyphMode = M::GM_MovePointsStart;
        selection.Clear();
        selection.SetSelectionMode(mode);
        selection.AddPointSelection(hit.ElementIndex, hit.PointIndex);
        selection.SetPointSelectionMode(TPointSelectionMode::psmMove);
      }
      return;
    }
  }
  // 4: elements (paths in element mode, components in both).
  const double tolerance = fDragDist / ActualZoomFactor();
  TElementTypes types{TElementType::etComponent};
  if (mode == TElementSelectionMode::smElement) types.Include(TElementType::etPath);
  TElementSelection hits;
  if (elements.ElementsAtPos(CursorPositionInUnits_, tolerance, hits, types) && hits.Count() > 0) {
    int32_t hit = hits.ElementIndex(0);
    for (int32_t i = 0; i < hits.Count(); ++i)
      if (selection.ElementSelectionExists(hits.ElementIndex(i))) {
        hit = hits.ElementIndex(i);
        break;
      }
    const bool already = selection.ElementSelectionExists(hit);
    if (shift) {
      fGlyphMode = M::GM_DUMMY;
      selection.ElementSelection().ToggleSelection(hit);
    } else if (already) {
      fGlyphMode = M::GM_MoveElementsAlreadySelectedStart;
    } else {
      fGlyphMode = M::GM_MoveElementsStart;
      selection.Clear();
      selection.SetSelectionMode(mode);
      selection.AddElementSelection(hit);
      selection.SetContourSelectionMode(TContourSelectionMode::csmResize);
    }
    return;
  }
  // 5: the outline between points.
  if (mode == TElementSelectionMode::smPoint && layer->Outline().PointOnOutline(CursorPositionInUnits_, tolerance)) {
    fGlyphMode = M::GM_OutlineSelectedStart;
    if (fControllerGlyphActions) fControllerGlyphActions->SetCanvasCursor(24, false);
    return;
  }
  // Nothing hit: a rectangle selection may follow.
  if (!shift) {
    selection.ClearElementSelection();
    selection.ClearPointSelection();
    if (selection.AnchorSelection()) selection.AnchorSelection()->ClearItems();
  }
}

void TControllerGlyph::RectangleSelection() {
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return;
  const TCoordinatePoint a = fDragData->PointStartUnits(), b = fDragData->PointEndUnits();
  const double slant = fDragData->SlantActive() ? fDragData->SlantWidth() : 0;
  TContour outline(TBezierCurve::bcQuadraticTTF);
  outline.AddNewPointDouble(a.X, a.Y, true);
  outline.AddNewPointDouble(b.X + (slant != 0 ? a.X + slant - b.X : 0), a.Y, true);
  outline.AddNewPointDouble(b.X, b.Y, true);
  outline.AddNewPointDouble(a.X + (slant != 0 ? b.X - slant - a.X : 0), b.Y, true);
  TGlyphLayerSelection& selection = layer->Selection();
  if (SelectionMode() == TElementSelectionMode::smPoint) {
    TPointSelection inside;
    layer->Outline().PointsInContour(outline, inside);
    for (const TPointSelectionItem& item : inside.Items())
      selection.PointSelection().ToggleSelection(item.ElementIndex, item.PointIndex);
  } else if (SelectionMode() == TElementSelectionMode::smElement) {
    TElementSelection inside;
    layer->Outline().ElementsInContour(outline, inside);
    for (int32_t i = 0; i < inside.Count(); ++i) selection.ElementSelection().ToggleSelection(inside.ElementIndex(i));
  }
}

void TControllerGlyph::MouseDown(TGlyphMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY) {
  if (ConstructionToolMouseDown(aButton, aShift, aX, aY)) return;
  // A second button during a drag is ignored.
  if (fLeftMouseButtonDown) return;
  if (aButton == TGlyphMouseButton::mbLeft) fLeftMouseButtonDown = true;
  MouseMoveData.SetFirst(aShift, aX, aY);
  MouseMoveData.SetLast(aShift, aX, aY);
  fDragData->UpdateShift(aShift);
  CursorPositionInUnits_ = CanvasToUnits(aX, aY);
  fDragData->StartFrom(CursorPositionInUnits_);
  fDragData->UpdateShift(aShift);
  StartPointObsolete = {aX, aY};
  if (aShift.Contains(TShiftStateItem::ssDouble)) return;
  if (aButton == TGlyphMouseButton::mbMiddle) {
    // The middle button pans from the idle state only.
    if (fGlyphMode != TGlyphMode::GM_None) return;
    StartHand();
    fMiddleButtonDown = true;
    fLeftMouseButtonDown = true;
  }
  if (fGlyphMode == TGlyphMode::GM_HandStart) {
    SetGlyphMode(TGlyphMode::GM_HandStarted);
    return;
  }
  if (!ValidGlyph()) return;
  TUpdateBracket bracket(*this);
  if (fGlyphMode == TGlyphMode::GM_None) {
    HitTestPress(aButton, aShift, aX, aY);
  } else if (fGlyphMode == TGlyphMode::GM_ZoomInStart && aButton == TGlyphMouseButton::mbLeft &&
             aShift.Contains(TShiftStateItem::ssAlt) != (fInitialZoomMode == TInitialZoomMode::IZM_ZoomOut)) {
    // The zoom tool zooms out at once; a zoom in waits for the release.
    ZoomToolAt(StartPointObsolete.X, StartPointObsolete.Y, aX, aY, 0.8);
    fGlyphMode = TGlyphMode::GM_ZoomOutStarted;
  }
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

void TControllerGlyph::MouseMove(TShiftState aShift, int32_t aX, int32_t aY) {
  if (ConstructionToolMouseMove(aShift, aX, aY)) return;
  using M = TGlyphMode;
  if (MouseMoveData.SameLast(aShift, aX, aY)) return;
  MouseMoveData.SetLast(aShift, aX, aY);
  fDragData->UpdateShift(aShift);
  CursorPositionInUnits_ = CanvasToUnits(aX, aY);
  EndPointUnitsObsolete = CursorPositionInUnits_;
  if (fGlyphMode != M::GM_HandStarted) fDragData->MoveTo(CursorPositionInUnits_);
  if (!fLeftMouseButtonDown) {
    if (fGlyphMode == M::GM_None && ValidGlyph() && fControllerGlyphActions)
      fControllerGlyphActions->SetCanvasCursor(HoverCursor(aShift, aX, aY), false);
    return;
  }
  TUpdateBracket bracket(*this);
  switch (fGlyphMode) {
    case M::GM_None:
      if (DragStarted(1)) fGlyphMode = M::GM_RectangleSelectionStarted;
      break;
    case M::GM_ZoomInStart:
      if (DragStarted(1)) fGlyphMode = M::GM_ZoomInStarted;
      break;
    case M::GM_HandStarted:
      if (fControllerGlyphActions)
        fControllerGlyphActions->ScrollByPixels(StartPointObsolete.X - aX, StartPointObsolete.Y - aY);
      StartPointObsolete = {aX, aY};
      break;
    case M::GM_MovePointsStart:
    case M::GM_MovePointsAlreadySelectedStart:
      if (DragStarted(4)) fGlyphMode = M::GM_MovePointsStarted;
      break;
    case M::GM_MoveElementsStart:
    case M::GM_MoveElementsAlreadySelectedStart:
      if (DragStarted(4)) fGlyphMode = M::GM_MoveElementsStarted;
      break;
    case M::GM_OutlineSelectedStart:
      if (DragStarted(4)) fGlyphMode = M::GM_OutlineSelectedStarted;
      break;
    case M::GM_PointWorkingPointStart:
    case M::GM_ContourWorkingPointStart: {
      if (!DragStarted(4)) break;
      const bool points = fGlyphMode == M::GM_PointWorkingPointStart;
      const bool resize = points ? PointSelectionMode() == TPointSelectionMode::psmResize
                                 : ContourSelectionMode() == TContourSelectionMode::csmResize;
      if (resize)
        StartResize(fActiveWorkingPoint);
      else if (IsVerticalEdgeHandle(fActiveWorkingPoint) || IsHorizontalEdgeHandle(fActiveWorkingPoint))
        StartSkew(fActiveWorkingPoint);
      fGlyphMode = points ? M::GM_PointWorkingPointStarted : M::GM_ContourWorkingPointStarted;
      UpdateFrameDrag(aX, aY);
      break;
    }
    case M::GM_PointWorkingPointStarted:
    case M::GM_ContourWorkingPointStarted: UpdateFrameDrag(aX, aY); break;
    case M::GM_PointWorkingControlPointStart:
      if (DragStarted(4)) fGlyphMode = M::GM_PointWorkingControlPointStarted;
      break;
    case M::GM_ContourWorkingControlPointStart:
      if (DragStarted(4)) fGlyphMode = M::GM_ContourWorkingControlPointStarted;
      break;
    default: break;
  }
  if (fControllerGlyphActions && fGlyphMode != M::GM_None) fControllerGlyphActions->InvalidateCanvas();
}

void TControllerGlyph::MouseUp(TGlyphMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY) {
  if (ConstructionToolMouseUp(aButton, aShift, aX, aY)) return;
  using M = TGlyphMode;
  if (aButton == TGlyphMouseButton::mbMiddle) {
    if (fMiddleButtonDown) {
      fMiddleButtonDown = false;
      fLeftMouseButtonDown = false;
      EndHand();
    }
    return;
  }
  if (fGlyphMode == M::GM_None && aButton == TGlyphMouseButton::mbLeft && !fLeftMouseButtonDown) return;
  MouseMoveData.SetLast(aShift, aX, aY);
  fDragData->UpdateShift(aShift);
  CursorPositionInUnits_ = CanvasToUnits(aX, aY);
  fDragData->MoveTo(CursorPositionInUnits_);
  fLeftMouseButtonDown = false;
  TUpdateBracket bracket(*this);
  if (aButton != TGlyphMouseButton::mbLeft) {
    // The right button only selects.
    if (fGlyphMode != M::GM_HandStarted && fGlyphMode != M::GM_HandStart && InNormalMode() == false)
      fGlyphMode = M::GM_None;
    return;
  }
  M next = M::GM_None;
  const double tolerance = fDragDist / ActualZoomFactor();
  const TCoordinatePoint press = CanvasToUnits(StartPointObsolete.X, StartPointObsolete.Y);
  switch (fGlyphMode) {
    case M::GM_HandStarted: next = M::GM_HandStart; break;
    case M::GM_ZoomInStart:
      ZoomToolAt(StartPointObsolete.X, StartPointObsolete.Y, aX, aY, 1.25);
      next = M::GM_ZoomInStart;
      break;
    case M::GM_ZoomInStarted: {
      // The dragged rectangle fills the canvas along its fuller direction; a
      // drag back to the press point has no extent and does not zoom.
      const double dx = std::abs(aX - StartPointObsolete.X), dy = std::abs(aY - StartPointObsolete.Y);
      const double w = fControllerGlyphActions ? fControllerGlyphActions->GetCanvasWidth() : 0;
      const double h = fControllerGlyphActions ? fControllerGlyphActions->GetCanvasHeight() : 0;
      if ((dx > 0 || dy > 0) && w > 0 && h > 0)
        ZoomToolAt(StartPointObsolete.X, StartPointObsolete.Y, aX, aY, dx / w > dy / h ? w / dx : h / dy);
      next = M::GM_ZoomInStart;
      break;
    }
    case M::GM_ZoomOutStarted: next = M::GM_ZoomInStart; break;
    case M::GM_RectangleSelectionStarted: RectangleSelection(); break;
    case M::GM_MovePointsAlreadySelectedStart:
      if (TGlyphLayerSelection* s = LayerSelection())
        s->SetPointSelectionMode(s->GetPointSelectionMode() == TPointSelectionMode::psmMove &&
                                         s->PointSelection().Count() > 1
                                     ? TPointSelectionMode::psmResize
                                     : TPointSelectionMode::psmMove);
      break;
    case M::GM_MovePointsStarted: {
      SnapToGuidelines();
      SnapToPoints();
      SnapToGridLines();
      CalculateBestEnd();
      const TIntPoint d = fDragData->DiffUnits();
      if (fSelection && (d.X != 0 || d.Y != 0)) fSelection->GlyphMoveSelectedPoints(d.X, d.Y, PointActions());
      break;
    }
    case M::GM_MoveElementsAlreadySelectedStart:
      if (TGlyphLayerSelection* s = LayerSelection())
        s->SetContourSelectionMode(s->ContourSelectionMode() == TContourSelectionMode::csmResize
                                       ? TContourSelectionMode::csmRotateAndSkew
                                       : TContourSelectionMode::csmResize);
      break;
    case M::GM_MoveElementsStarted: {
      SnapElementBox();
      const TIntPoint d = fDragData->DiffUnits();
      if (fSelection && (d.X != 0 || d.Y != 0)) {
        if (TSystemUtils::IncludesCtrlCommand(aShift))
          fSelection->GlyphCopySelectedElements(d.X, d.Y);
        else
          fSelection->GlyphMoveSelectedElements(d.X, d.Y);
      }
      break;
    }
    case M::GM_OutlineSelectedStart:
      if (fSelection) fSelection->SplitContourSegmentAtPos(press, static_cast<float>(tolerance));
      break;
    case M::GM_OutlineSelectedStarted:
      if (fSelection) fSelection->SegmentMove(press, CursorPositionInUnits_, static_cast<float>(tolerance));
      break;
    case M::GM_PointWorkingPointStarted:
    case M::GM_ContourWorkingPointStarted:
      UpdateFrameDrag(aX, aY);
      CommitFrameDrag();
      break;
    case M::GM_PointWorkingControlPointStarted:
    case M::GM_ContourWorkingControlPointStarted:
      if (TBaseGlyphLayer* layer = ActiveLayer()) layer->SelectionBoundingBoxes().SetControlPoint(CursorPositionInUnits_);
      break;
    default:
      // The other tools keep their own state until a key or command leaves them.
      if (InNormalMode()) next = fGlyphMode;
      break;
  }
  SetGlyphMode(next);
  if (fControllerGlyphActions) {
    if (next == M::GM_None) fControllerGlyphActions->SetCanvasCursor(0, false);
    fControllerGlyphActions->RefreshGlyph();
  }
}

int TControllerGlyph::HoverCursor(TShiftState aShift, int32_t aX, int32_t aY) {
  using W = TWorkingPoint;
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer || InColorEditMode()) return 0;
  CursorPositionInUnits_ = CanvasToUnits(aX, aY);
  // Frame handles by the frame's mode.
  const W handle = HitSelectionFrame(aX, aY);
  if (handle != W::wpNone) {
    switch (layer->Selection().GetUserSelector()) {
      case TUserSelector::usResize:
        if (handle == W::wpTop || handle == W::wpBottom) return -7;
        if (handle == W::wpRight || handle == W::wpLeft) return -9;
        if (handle == W::wpRightTop || handle == W::wpLeftBottom) return -8;
        if (handle == W::wpLeftTop || handle == W::wpRightBottom) return -6;
        break;
      case TUserSelector::usRotateAndSkew:
        if (handle == W::wpTop || handle == W::wpBottom) return -9;
        if (handle == W::wpRight || handle == W::wpLeft) return -7;
        if (handle == W::wpControlPoint) return -22;
        return 11;
      default: break;
    }
  }
  const bool points = SelectionMode() == TElementSelectionMode::smPoint;
  TPointSelection pointHits;
  if (points && layer->Outline().PointsInRectangle(HitRectangle(aX, aY), pointHits) && pointHits.Count() > 0)
    return 8;
  const double tolerance = fDragDist / ActualZoomFactor();
  TElementTypes types{TElementType::etComponent};
  if (SelectionMode() == TElementSelectionMode::smElement) types.Include(TElementType::etPath);
  TElementSelection elementHits;
  if (layer->Outline().Elements().ElementsAtPos(CursorPositionInUnits_, tolerance, elementHits, types) &&
      elementHits.Count() > 0)
    return TSystemUtils::IncludesCtrlCommand(aShift) ? 14 : 7;
  if (points && layer->Outline().PointOnOutline(CursorPositionInUnits_, tolerance)) return 24;
  return 0;
}

void TControllerGlyph::DblClick() {
  using M = TGlyphMode;
  if (!ValidLayer()) return;
  switch (fGlyphMode) {
    case M::GM_ZoomInStart:
    case M::GM_UserDefinedContour:
    case M::GM_FreeDrawStart:
    case M::GM_FreeDrawStarted:
    case M::GM_FreeDrawRestart: return;
    default: break;
  }
  if (InColorEditMode()) return;
  CompositeDoubleClick = true;
  SetSelectionMode(SelectionMode() == TElementSelectionMode::smElement ? TElementSelectionMode::smPoint
                                                                        : TElementSelectionMode::smElement);
}

void TControllerGlyph::ZoomToolAt(int32_t aX0, int32_t aY0, int32_t aX1, int32_t aY1, double aFactor) {
  if (!fControllerGlyphActions) return;
  fControllerGlyphActions->ZoomAtPoint({(aX0 + aX1) / 2.0f, (aY0 + aY1) / 2.0f}, ActualZoomFactor() * aFactor);
  fControllerGlyphActions->InvalidateCanvas();
}

TPointActions TControllerGlyph::PointActions() const {
  const TShiftState s = MouseMoveData.fShiftLast;
  if (TSystemUtils::IncludesCtrlCommand(s)) {
    if (s.Contains(TShiftStateItem::ssShift)) return {TPointAction::paMoveForceG1};
    if (s.Contains(TShiftStateItem::ssAlt)) return {TPointAction::paMoveForceC1};
    return {};
  }
  if (s.Contains(TShiftStateItem::ssAlt)) return {TPointAction::paKeepOnInLine};
  return {TPointAction::paKeepG1, TPointAction::paKeepC1};
}

}  // namespace vf
