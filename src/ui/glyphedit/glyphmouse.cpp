// The mouse events of the glyph editor's controller: the press hit test of
// the selection tool (anchors, colour glyphs, frame handles, points,
// elements, the outline, side bearings, guidelines), the drag threshold, the
// moves and releases of its drags, the rectangle and lasso selection, the
// hover cursors, double clicks and the hand and zoom tools.
#include <cmath>
#include <cstdio>

#include "fontdata/geometryhelpers.h"
#include "foundation/rounding.h"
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

// Compares the straight distance between the press and the last position, in canvas pixels, with
// fDragDist; a distance equal to it already counts. The kind then selects what else must hold: 1
// (rectangle and zoom) needs a layer, 2 (guidelines) nothing more, 5 (anchors) an unlocked
// instance master, and 3 and 4 (bearings, points, elements, frame) an unlocked active master.
// Callers switch to a started mode on success, so moving back towards the press does not end the
// drag.
bool TControllerGlyph::DragStarted(int aKind) const {
  const double distance = std::hypot(MouseMoveData.fPointLast.X - MouseMoveData.fPointFirst.X,
                                     MouseMoveData.fPointLast.Y - MouseMoveData.fPointFirst.Y);
  if (distance < fDragDist) return false;
  switch (aKind) {
    case 2: return true;
    case 1: return ActiveLayer() != nullptr;
    case 5: return InstanceMasterUnlocked();
    default: return ActiveMasterUnlocked();
  }
}

// Converts a square around the position into units. With a margin of 5, x = 100 covers 95 to 105
// pixels. The corners are sorted afterwards, so the result is a proper rectangle whichever way the
// axes of the two systems run.
TDoubleRect TControllerGlyph::HitRectangle(int32_t aX, int32_t aY) const {
  const TCoordinatePoint a = CanvasToUnits(aX - fSelectionMargin, aY - fSelectionMargin);
  const TCoordinatePoint b = CanvasToUnits(aX + fSelectionMargin, aY + fSelectionMargin);
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// Returns the frame handle near a canvas position, or wpNone. Point mode needs selected points and
// a point selection mode other than psmMove; element mode needs selected elements. HoverCursor and
// HitTestPress both ask here, so the cursor and the press agree on the handle.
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
  // The control point is tested before the handles and so wins where they overlap, but it exists
  // only while the frame rotates and skews.
  if (selection.GetUserSelector() == TUserSelector::usRotateAndSkew && near(ContourSelectionControlPointUnits()))
    return TWorkingPoint::wpControlPoint;
  TDoubleRect box = SelectionBox();
  // Measured before the box is widened below. A flat selection therefore keeps only the handles of
  // its real extent, even though the widened box has room for the others.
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
  // Relies on the handles from wpLeftTop to wpLeft being consecutive enum values. Where handles
  // lie within the margin of each other, the first in that order is returned.
  for (int h = static_cast<int>(TWorkingPoint::wpLeftTop); h <= static_cast<int>(TWorkingPoint::wpLeft); ++h) {
    const auto handle = static_cast<TWorkingPoint>(h);
    const bool shown = (wide && tall) || (wide && IsHorizontalEdgeHandle(handle)) ||
                       (tall && IsVerticalEdgeHandle(handle));
    if (shown && near(WorkingPointOfDoubleRect(box, handle))) return handle;
  }
  return TWorkingPoint::wpNone;
}

// Decides what a press in the idle state has hit and records it as a start mode in fGlyphMode;
// MouseMove turns that into a drag and MouseUp finishes it. The tests run in a fixed order and the
// first hit ends the search, so moving one changes which object wins where several overlap.
// Outside colour mode, a press that hits nothing leaves GM_None and, without Shift, clears the
// selection.
void TControllerGlyph::HitTestPress(TGlyphMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY) {
  using M = TGlyphMode;
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return;
  TGlyphLayerSelection& selection = layer->Selection();
  const bool shift = aShift.Contains(TShiftStateItem::ssShift);
  const bool left = aButton == TGlyphMouseButton::mbLeft;
  const TElementSelectionMode mode = SelectionMode();
  // Side bearings and guidelines are dragged with the left button only.
  auto bearingOrGuideline = [&] {
    if (!left) return false;
    TGlyphMode bearing = M::GM_None;
    int cursor = 0;
    if (HitBearing(aX, aY, bearing, cursor)) {
      fGlyphMode = bearing;
      if (fControllerGlyphActions) fControllerGlyphActions->SetCanvasCursor(cursor, false);
      return true;
    }
    if (!HitGuideline(aX, aY)) return false;
    StartGuidelineDrag(aShift);
    return true;
  };
  bool hit = HitAnchorPress(aShift, aX, aY);
  if (InColorEditMode()) {
    // The colour glyphs take the place of the outline.
    hit = HitColorGlyphPress(aShift) || hit;
    if (!hit) hit = bearingOrGuideline();
    // Shift keeps the colour selection when the press lands on nothing.
    if (!hit && !shift) selection.ClearColorGlyphSelection();
    return;
  }
  if (hit) return;
  // 1, 2: the selection frame (elements, then points).
  if (left) {
    const TWorkingPoint handle = HitSelectionFrame(aX, aY);
    // The start mode records both the kind of selection and whether the control point or a handle
    // was pressed, because each combination has its own drag.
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
      // Where points lie on top of each other, one that is already selected is preferred, so that
      // a press on a selection drags it instead of replacing it. Otherwise the first hit is taken.
      TPointSelectionItem hit = hits.Item(0);
      for (const TPointSelectionItem& item : hits.Items())
        if (selection.PointSelectionExists(item.ElementIndex, item.PointIndex)) {
          hit = item;
          break;
        }
      TTrueTypePoint* node = nullptr;
      if (elements.GetNode(hit.ElementIndex, hit.PointIndex, node)) fDragData->SnapSelectedPoint(node);
      const bool already = selection.PointSelectionExists(hit.ElementIndex, hit.PointIndex);
      // Shift toggles the point and enters GM_DUMMY, for which MouseMove has no case, so moving on
      // starts neither a drag nor a rectangle.
      if (shift) {
        fGlyphMode = M::GM_DUMMY;
        selection.PointSelection().ToggleSelection(hit.ElementIndex, hit.PointIndex);
      } else if (already) {
        fGlyphMode = M::GM_MovePointsAlreadySelectedStart;
      } else {
        fGlyphMode = M::GM_MovePointsStart;
        // The mode was read at the top of the method and is set again after the clear. With
        // psmMove, HitSelectionFrame offers no handles for a point that has just been picked.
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
    // As with points, an element that is already selected wins over the others under the cursor.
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
      // A newly picked element starts with the resize frame; each further click on it without a
      // drag switches between resizing and rotating in MouseUp.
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
  if (bearingOrGuideline()) return;
  // Nothing hit: a rectangle selection may follow.
  if (!shift) {
    selection.ClearElementSelection();
    selection.ClearPointSelection();
    if (selection.AnchorSelection()) selection.AnchorSelection()->ClearItems();
  }
}

// Uses the path of the lasso: the rectangle is built as a contour in fFreehandContour, and
// whatever lies inside that contour is selected. MouseUp releases the contour afterwards.
void TControllerGlyph::RectangleSelection() {
  if (!ActiveLayer()) return;
  BuildRectangleOutline();
  SelectInsideOutline(*ActiveLayer(), ActiveLayer()->Selection(), *fFreehandContour, true);
}

// Records the press and starts the gesture. The construction tools are asked first and may take
// the event completely. The press position is kept in three forms, as first mouse data, as units
// in the drag data and as the canvas point StartPointObsolete, and the move and release code reads
// all of them.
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
  // Returns before the guideline indexes are reset, so DblClick can still see whether the first
  // press hit a guideline.
  if (aShift.Contains(TShiftStateItem::ssDouble)) return;
  fGuidelineIndexHorizontal = fGuidelineIndexVertical = fGuidelineIndexDiagonal = -1;
  if (aButton == TGlyphMouseButton::mbMiddle) {
    // The middle button pans from the idle state only.
    if (fGlyphMode != TGlyphMode::GM_None) return;
    // StartHand is not followed by a return, so the hand test below applies to the middle button
    // as well.
    StartHand();
    fMiddleButtonDown = true;
    // Marking the left button as down makes MouseMove treat the movement as a drag and makes
    // further presses return early. MouseUp clears both flags together.
    fLeftMouseButtonDown = true;
  }
  if (fGlyphMode == TGlyphMode::GM_HandStart) {
    SetGlyphMode(TGlyphMode::GM_HandStarted);
    return;
  }
  // The hand is handled above this test and therefore also works when there is no valid glyph.
  if (!ValidGlyph()) return;
  TUpdateBracket bracket(*this);
  if (fGlyphMode == TGlyphMode::GM_None) {
    HitTestPress(aButton, aShift, aX, aY);
  } else if (fGlyphMode == TGlyphMode::GM_ZoomInStart && aButton == TGlyphMouseButton::mbLeft &&
             aShift.Contains(TShiftStateItem::ssAlt) != (fInitialZoomMode == TInitialZoomMode::IZM_ZoomOut)) {
    // The zoom tool zooms out at once; a zoom in waits for the release.
    ZoomToolAt(StartPointObsolete.X, StartPointObsolete.Y, aX, aY, 0.8);
    fGlyphMode = TGlyphMode::GM_ZoomOutStarted;
  } else if (fGlyphMode == TGlyphMode::GM_FreehandStart && aButton == TGlyphMouseButton::mbLeft) {
    LassoPress(aShift);
  }
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

// Without a button down this only updates the hover cursor. With one down it moves the gesture
// from its start mode to its started mode once DragStarted agrees, and feeds the drags that need
// every position. Most edits to the glyph wait for MouseUp.
void TControllerGlyph::MouseMove(TShiftState aShift, int32_t aX, int32_t aY) {
  if (ConstructionToolMouseMove(aShift, aX, aY)) return;
  using M = TGlyphMode;
  // Repeated events at one position are dropped, but a change of the modifier keys alone still
  // passes, because it can change the cursor and the drag.
  if (MouseMoveData.SameLast(aShift, aX, aY)) return;
  MouseMoveData.SetLast(aShift, aX, aY);
  fDragData->UpdateShift(aShift);
  CursorPositionInUnits_ = CanvasToUnits(aX, aY);
  EndPointUnitsObsolete = CursorPositionInUnits_;
  // A pan scrolls the view under the mouse, so its movement is not passed on as a drag in units.
  if (fGlyphMode != M::GM_HandStarted) fDragData->MoveTo(CursorPositionInUnits_);
  if (!fLeftMouseButtonDown) {
    if (!fControllerGlyphActions) return;
    // Over another glyph of the text run the hand shows that a click edits it.
    if (fGlyphMode == M::GM_None && ValidGlyph())
      fControllerGlyphActions->SetCanvasCursor(ClickRunGlyph(aX, aY, false) ? -21 : HoverCursor(aShift, aX, aY),
                                               false);
    else if (fGlyphMode == M::GM_FreehandStart)
      fControllerGlyphActions->SetCanvasCursor(15, false);
    return;
  }
  TUpdateBracket bracket(*this);
  const bool ctrl = TSystemUtils::IncludesCtrlCommand(aShift);
  // Zero means that the cursor is left as it is; it is set after the switch only for other values.
  int cursor = 0;
  switch (fGlyphMode) {
    case M::GM_None:
      // The button is down but the press started no drag of its own, so movement begins a
      // rectangle. Selecting needs just a layer, not an unlocked master.
      if (DragStarted(1)) fGlyphMode = M::GM_RectangleSelectionStarted;
      break;
    case M::GM_ZoomInStart:
      if (DragStarted(1)) fGlyphMode = M::GM_ZoomInStarted;
      break;
    case M::GM_HandStarted:
      // Scrolls by the step since the previous event and then makes this position the new start.
      // Moving from 100 to 110 scrolls by -10; without the update below, the next event would
      // scroll those 10 pixels again.
      if (fControllerGlyphActions)
        fControllerGlyphActions->ScrollByPixels(StartPointObsolete.X - aX, StartPointObsolete.Y - aY);
      StartPointObsolete = {aX, aY};
      break;
    // Both start modes lead to the same started mode, so a drag from an already selected point no
    // longer counts as the click that switches the selection mode.
    case M::GM_MovePointsStart:
    case M::GM_MovePointsAlreadySelectedStart:
      if (DragStarted(4)) fGlyphMode = M::GM_MovePointsStarted, cursor = 10;
      break;
    case M::GM_MovePointsStarted: cursor = 10; break;
    case M::GM_MoveElementsStart:
    case M::GM_MoveElementsAlreadySelectedStart:
      // The comma ties the cursor to the condition, so it changes only when the drag really
      // starts. Ctrl shows another cursor because a release with Ctrl copies the elements.
      if (DragStarted(4)) fGlyphMode = M::GM_MoveElementsStarted, cursor = ctrl ? 14 : 9;
      break;
    case M::GM_MoveElementsStarted: cursor = ctrl ? 14 : 9; break;
    case M::GM_OutlineSelectedStart:
      if (DragStarted(4)) fGlyphMode = M::GM_OutlineSelectedStarted, cursor = 24;
      break;
    case M::GM_OutlineSelectedStarted: cursor = 24; break;
    case M::GM_MoveBearingLeftStart:
    case M::GM_MoveBearingRightStart:
    case M::GM_MoveBearingTopStart:
    case M::GM_MoveBearingBottomStart:
      // Kind 3 has no case of its own in DragStarted and so requires an unlocked active master,
      // unlike the guidelines, which need only the distance.
      if (!DragStarted(3)) break;
      fGlyphMode = fGlyphMode == M::GM_MoveBearingLeftStart    ? M::GM_MoveBearingLeftStarted
                   : fGlyphMode == M::GM_MoveBearingRightStart ? M::GM_MoveBearingRightStarted
                   : fGlyphMode == M::GM_MoveBearingTopStart   ? M::GM_MoveBearingTopStarted
                                                               : M::GM_MoveBearingBottomStarted;
      break;
    case M::GM_MoveGuidelineDiagonalStart:
      if (DragStarted(2)) fGlyphMode = M::GM_MoveGuidelineDiagonalStarted;
      break;
    case M::GM_MoveGuidelineDiagonalAngleStart:
    case M::GM_MoveGuidelineHorizontalAngleStart:
    case M::GM_MoveGuidelineVerticalAngleStart:
      // A horizontal or vertical guideline being turned is dragged as a
      // diagonal one.
      if (fGlyphMode == M::GM_MoveGuidelineDiagonalAngleStart) cursor = ctrl ? 14 : -22;
      if (DragStarted(2)) fGlyphMode = M::GM_MoveGuidelineDiagonalAngleStarted;
      break;
    case M::GM_MoveGuidelineDiagonalAngleStarted:
      if (fControllerGlyphActions) {
        const TCoordinatePoint& pivot = fDragData->GuidelinePos();
        // The pivot is rounded half to even for display, so 12.5 shows as 12 and 13.5 as 14, while
        // the drag data keeps its own value. snprintf limits the text to the buffer.
        char text[160];
        std::snprintf(text, sizeof text, "Diagonal guideline: point 1 (%d, %d) angle %1.3f degrees",
                      static_cast<int>(RoundHalfEven(pivot.X)), static_cast<int>(RoundHalfEven(pivot.Y)),
                      fDragData->GuidelineAngle());
        fControllerGlyphActions->ShowStatus(text, "", "");
      }
      break;
    case M::GM_MoveGuidelineHorizontalStart:
      if (DragStarted(2)) fGlyphMode = M::GM_MoveGuidelineHorizontalStarted;
      // Set outside the condition, so this cursor shows from the first movement, before the drag
      // distance is reached.
      cursor = ctrl ? 14 : -15;
      break;
    case M::GM_MoveGuidelineHorizontalStarted: cursor = ctrl ? 14 : -15; break;
    case M::GM_MoveGuidelineVerticalStart:
      if (DragStarted(2)) fGlyphMode = M::GM_MoveGuidelineVerticalStarted;
      cursor = ctrl ? 14 : -14;
      break;
    case M::GM_MoveGuidelineVerticalStarted: cursor = ctrl ? 14 : -14; break;
    case M::GM_MoveAnchorStart:
      if (DragStarted(5)) fGlyphMode = M::GM_MoveAnchorStarted;
      break;
    case M::GM_FreehandStarted:
      cursor = 15;
      // Each processed move adds a point, so the lasso follows the mouse; the selection itself is
      // made on release.
      if (fFreehandContour) fFreehandContour->AddNewPointDouble(CursorPositionInUnits_.X, CursorPositionInUnits_.Y, true);
      break;
    case M::GM_PointWorkingPointStart:
    case M::GM_ContourWorkingPointStart: {
      if (!DragStarted(4)) break;
      // Must be read before fGlyphMode changes below, since the start mode is what tells points
      // from elements.
      const bool points = fGlyphMode == M::GM_PointWorkingPointStart;
      const bool resize = points ? PointSelectionMode() == TPointSelectionMode::psmResize
                                 : ContourSelectionMode() == TContourSelectionMode::csmResize;
      // A resize frame starts a resize from any handle. Otherwise the edge handles start a skew,
      // and a corner handle needs neither call and goes straight to UpdateFrameDrag.
      if (resize)
        StartResize(fActiveWorkingPoint);
      else if (IsVerticalEdgeHandle(fActiveWorkingPoint) || IsHorizontalEdgeHandle(fActiveWorkingPoint))
        StartSkew(fActiveWorkingPoint);
      fGlyphMode = points ? M::GM_PointWorkingPointStarted : M::GM_ContourWorkingPointStarted;
      // Called at once so that the move which crosses the threshold already has an effect, rather
      // than the one after it.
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
  // In the idle state neither the cursor nor the canvas is touched. Outside the canvas the cursor
  // is left alone, but the drag is still redrawn.
  if (fControllerGlyphActions && fGlyphMode != M::GM_None) {
    if (cursor != 0 && InsideCanvas(aX, aY)) fControllerGlyphActions->SetCanvasCursor(cursor, false);
    fControllerGlyphActions->InvalidateCanvas();
  }
}

// Finishes the gesture that fGlyphMode describes: it commits a drag, or treats a start mode that
// never became one as a click. It then sets the next mode and finally handles double clicks and
// clicks on other glyphs. Each case reads the mode before SetGlyphMode replaces it, so that order
// must stay.
void TControllerGlyph::MouseUp(TGlyphMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY) {
  if (ConstructionToolMouseUp(aButton, aShift, aX, aY)) return;
  using M = TGlyphMode;
  if (aButton == TGlyphMouseButton::mbMiddle) {
    // A middle button that did not start the pan, because another gesture was active, is ignored
    // on release too.
    if (fMiddleButtonDown) {
      fMiddleButtonDown = false;
      fLeftMouseButtonDown = false;
      EndHand();
    }
    return;
  }
  // A left release without a recorded press, in the idle state, has nothing to finish.
  if (fGlyphMode == M::GM_None && aButton == TGlyphMouseButton::mbLeft && !fLeftMouseButtonDown) return;
  MouseMoveData.SetLast(aShift, aX, aY);
  fDragData->UpdateShift(aShift);
  CursorPositionInUnits_ = CanvasToUnits(aX, aY);
  // Brings the drag data to the release position, which the snapping and the offsets below start
  // from.
  fDragData->MoveTo(CursorPositionInUnits_);
  fLeftMouseButtonDown = false;
  TUpdateBracket bracket(*this);
  if (aButton != TGlyphMouseButton::mbLeft) {
    // The right button only selects.
    if (fGlyphMode != M::GM_HandStarted && fGlyphMode != M::GM_HandStart && InNormalMode() == false)
      fGlyphMode = M::GM_None;
    return;
  }
  // A click that left the idle state alone may have hit another glyph of
  // the text run: that glyph becomes the edited one.
  const bool idleClick = fGlyphMode == M::GM_None;
  M next = M::GM_None;
  const double tolerance = fDragDist / ActualZoomFactor();
  // The press point is converted again from canvas pixels, because the drag data has moved on to
  // the release position.
  const TCoordinatePoint press = CanvasToUnits(StartPointObsolete.X, StartPointObsolete.Y);
  switch (fGlyphMode) {
    // The hand and zoom tools return to their own start mode and stay active for the next gesture.
    case M::GM_HandStarted: next = M::GM_HandStart; break;
    case M::GM_ZoomInStart:
      ZoomToolAt(StartPointObsolete.X, StartPointObsolete.Y, aX, aY, 1.25);
      next = M::GM_ZoomInStart;
      break;
    case M::GM_ZoomInStarted: {
      // The dragged rectangle fills the canvas along its fuller direction; a
      // drag back to the press point has no extent and counts as a click.
      const double dx = std::abs(aX - StartPointObsolete.X), dy = std::abs(aY - StartPointObsolete.Y);
      const double w = fControllerGlyphActions ? fControllerGlyphActions->GetCanvasWidth() : 0;
      const double h = fControllerGlyphActions ? fControllerGlyphActions->GetCanvasHeight() : 0;
      // On an 800 by 600 canvas, a drag of 200 by 100 fills 0.25 of the width and about 0.17 of
      // the height, so the factor is 800 / 200 = 4 and the height becomes 400, which fits. The
      // larger share is never zero here, so a drag along one axis does not divide by zero.
      if (dx == 0 && dy == 0)
        ZoomToolAt(StartPointObsolete.X, StartPointObsolete.Y, aX, aY, 1.25);
      else if (w > 0 && h > 0)
        ZoomToolAt(StartPointObsolete.X, StartPointObsolete.Y, aX, aY, dx / w > dy / h ? w / dx : h / dy);
      next = M::GM_ZoomInStart;
      break;
    }
    case M::GM_ZoomOutStarted: next = M::GM_ZoomInStart; break;
    case M::GM_RectangleSelectionStarted: RectangleSelection(); break;
    case M::GM_MovePointsAlreadySelectedStart:
      // Resizing needs more than one point. With 3 points selected, clicks alternate between
      // psmMove and psmResize; with one, the mode stays or becomes psmMove.
      if (TGlyphLayerSelection* s = LayerSelection())
        s->SetPointSelectionMode(s->GetPointSelectionMode() == TPointSelectionMode::psmMove &&
                                         s->PointSelection().Count() > 1
                                     ? TPointSelectionMode::psmResize
                                     : TPointSelectionMode::psmMove);
      break;
    case M::GM_MovePointsStarted: {
      // The snaps come first, then CalculateBestEnd, and the offset is read last; reading it
      // earlier would leave their result out. An offset of zero calls no edit.
      SnapToGuidelines();
      SnapToPoints();
      SnapToGridLines();
      CalculateBestEnd();
      const TIntPoint d = fDragData->DiffUnits();
      if (fSelection && (d.X != 0 || d.Y != 0)) fSelection->GlyphMoveSelectedPoints(d.X, d.Y, PointActions());
      break;
    }
    case M::GM_MoveElementsAlreadySelectedStart:
      // Unlike points, elements switch frames whatever their number, since a single element can be
      // resized or rotated.
      if (TGlyphLayerSelection* s = LayerSelection())
        s->SetContourSelectionMode(s->ContourSelectionMode() == TContourSelectionMode::csmResize
                                       ? TContourSelectionMode::csmRotateAndSkew
                                       : TContourSelectionMode::csmResize);
      break;
    case M::GM_MoveElementsStarted: {
      SnapElementBox();
      const TIntPoint d = fDragData->DiffUnits();
      if (fSelection && (d.X != 0 || d.Y != 0)) {
        // The keys held at the release decide between copy and move, not those at the press. A
        // zero offset makes no copy either.
        if (TSystemUtils::IncludesCtrlCommand(aShift))
          fSelection->GlyphCopySelectedElements(d.X, d.Y);
        else
          fSelection->GlyphMoveSelectedElements(d.X, d.Y);
      }
      break;
    }
    case M::GM_OutlineSelectedStart:
      // The segment was clicked without a drag, so it is split at the press point. The started
      // mode below moves the segment from the press to the release.
      if (fSelection) fSelection->SplitContourSegmentAtPos(press, static_cast<float>(tolerance));
      break;
    case M::GM_OutlineSelectedStarted:
      if (fSelection) fSelection->SegmentMove(press, CursorPositionInUnits_, static_cast<float>(tolerance));
      break;
    case M::GM_PointWorkingPointStarted:
    case M::GM_ContourWorkingPointStarted:
      // Applies the release position before committing, as the last move event may have been
      // elsewhere.
      UpdateFrameDrag(aX, aY);
      CommitFrameDrag();
      break;
    case M::GM_PointWorkingControlPointStarted:
    case M::GM_ContourWorkingControlPointStarted:
      // Only the control point is placed here, at the unsnapped cursor position.
      if (TBaseGlyphLayer* layer = ActiveLayer()) layer->SelectionBoundingBoxes().SetControlPoint(CursorPositionInUnits_);
      break;
    case M::GM_MoveBearingLeftStarted:
    case M::GM_MoveBearingRightStarted:
    case M::GM_MoveBearingTopStarted:
    case M::GM_MoveBearingBottomStarted:
      CalculateBestEnd();
      CommitBearingMove();
      break;
    case M::GM_MoveGuidelineDiagonalStarted:
    case M::GM_MoveGuidelineDiagonalAngleStarted:
    case M::GM_MoveGuidelineHorizontalStarted:
    case M::GM_MoveGuidelineVerticalStarted: CommitGuidelineMove(aShift, aX, aY); break;
    case M::GM_MoveAnchorStarted: {
      SnapToGuidelines();
      SnapToGridLines();
      CalculateBestEnd();
      const TIntPoint d = fDragData->DiffUnits();
      // The selected anchors move with the selected elements.
      if (fSelection && (d.X != 0 || d.Y != 0)) fSelection->GlyphMoveSelectedElements(d.X, d.Y);
      break;
    }
    case M::GM_FreehandStart: break;
    case M::GM_FreehandStarted:
      if (fFreehandContour && ActiveLayer())
        SelectInsideOutline(*ActiveLayer(), ActiveLayer()->Selection(), *fFreehandContour, true);
      fFreehandContour.reset();
      next = M::GM_FreehandStart;
      break;
    // Start modes without a case of their own, such as a press on a new point or a guideline that
    // was never dragged, also end here.
    default:
      // The other tools keep their own state until a key or command leaves them.
      if (InNormalMode()) next = fGlyphMode;
      break;
  }
  // The rectangle borrowed the lasso's contour, so it is dropped here. The test must precede
  // SetGlyphMode, which changes the mode it looks at.
  if (fGlyphMode == M::GM_RectangleSelectionStarted) fFreehandContour.reset();
  // A click that stayed in GM_None (on a colour glyph, say) keeps the
  // selection it made: setting GM_None again would clear it.
  if (fGlyphMode != M::GM_None) SetGlyphMode(next);
  if (fControllerGlyphActions) {
    if (next == M::GM_None) fControllerGlyphActions->SetCanvasCursor(0, false);
    fControllerGlyphActions->RefreshGlyph();
  }
  // DblClick only sets these flags; the dialog or the component is opened on the release, once the
  // gesture has been closed.
  if (GuidelineDoubleClick) {
    GuidelineDoubleClick = false;
    GuidelineDoubleClickRelease(aX, aY);
  }
  if (CompositeDoubleClick) {
    // The release of a double click on a component opens its glyph.
    CompositeDoubleClick = false;
    EditSelectedComponent();
  } else if (idleClick) {
    ClickRunGlyph(aX, aY, true);
  }
}

// Tests objects in much the same order as HitTestPress, so the cursor announces what a press would
// hit. Keep the two in step when either changes. It starts no gesture, but it updates
// CursorPositionInUnits_, which the hit tests below use.
int TControllerGlyph::HoverCursor(TShiftState aShift, int32_t aX, int32_t aY) {
  using W = TWorkingPoint;
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return 0;
  CursorPositionInUnits_ = CanvasToUnits(aX, aY);
  if (AnchorsEditable()) {
    TAnchorSelectionItem anchor;
    TCoordinatePoint position;
    if (AnchorAt(aX, aY, anchor, position)) return 10;
  }
  if (InColorEditMode()) {
    TElementSelection colorHits;
    if (layer->ColorGlyphAtPos(CursorPositionInUnits_, colorHits)) return 7;
    return HoverCursorLines(aShift, aX, aY);
  }
  // Frame handles by the frame's mode.
  const W handle = HitSelectionFrame(aX, aY);
  if (handle != W::wpNone) {
    // Opposite handles share a cursor. The edge cursors swap between the frames: top and bottom
    // give -7 for resizing but -9 for skewing, because a skew slides the edge along itself. In the
    // rotating frame, the corners fall through to 11.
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
  return HoverCursorLines(aShift, aX, aY);
}

// HitGuideline leaves the index of the guideline it found in the fGuidelineIndex fields, and the
// last line reads them to choose the cursor. Bearings are tested first, as they are on a press,
// and Ctrl takes precedence over Shift.
int TControllerGlyph::HoverCursorLines(TShiftState aShift, int32_t aX, int32_t aY) {
  TGlyphMode bearing = TGlyphMode::GM_None;
  int cursor = 0;
  if (HitBearing(aX, aY, bearing, cursor)) return cursor;
  if (!HitGuideline(aX, aY)) return 0;
  if (TSystemUtils::IncludesCtrlCommand(aShift)) return 14;
  if (aShift.Contains(TShiftStateItem::ssShift)) return 13;
  return fGuidelineIndexHorizontal >= 0 ? -15 : fGuidelineIndexVertical >= 0 ? -14 : -22;
}

// Works from the press position and runs its tests by priority: another glyph of the run, an
// anchor, a guideline, then the selection mode. The first that applies ends the method.
void TControllerGlyph::DblClick() {
  using M = TGlyphMode;
  if (!ValidLayer()) return;
  // A double click on another glyph of the text run edits that glyph.
  if (ClickRunGlyph(MouseMoveData.fPointFirst.X, MouseMoveData.fPointFirst.Y, true)) return;
  // On a master an anchor under the press opens its dialog.
  if (AnchorDoubleClick()) return;
  // In these modes the double click belongs to the active tool, so the selection mode must not
  // change.
  switch (fGlyphMode) {
    case M::GM_ZoomInStart:
    case M::GM_UserDefinedContour:
    case M::GM_FreeDrawStart:
    case M::GM_FreeDrawStarted:
    case M::GM_FreeDrawRestart: return;
    default: break;
  }
  // The first press hit a guideline: its release opens the guideline's dialog.
  if (fGuidelineIndexHorizontal >= 0 || fGuidelineIndexVertical >= 0 || fGuidelineIndexDiagonal >= 0) {
    GuidelineDoubleClick = true;
    return;
  }
  if (InColorEditMode()) return;
  // Switches between point and element mode at once and leaves the flag for MouseUp, which then
  // asks EditSelectedComponent to act. The flag also keeps that release from being taken as a
  // click on another glyph.
  CompositeDoubleClick = true;
  SetSelectionMode(SelectionMode() == TElementSelectionMode::smElement ? TElementSelectionMode::smPoint
                                                                        : TElementSelectionMode::smElement);
}

// Centres on the middle between the two canvas points and multiplies the current zoom: from (100,
// 50) to (300, 150) the centre is (200, 100), and a factor of 1.25 takes zoom 2 to 2.5. For a
// click both points nearly coincide. Dividing by 2.0f keeps half pixels.
void TControllerGlyph::ZoomToolAt(int32_t aX0, int32_t aY0, int32_t aX1, int32_t aY1, double aFactor) {
  if (!fControllerGlyphActions) return;
  fControllerGlyphActions->ZoomAtPoint({(aX0 + aX1) / 2.0f, (aY0 + aY1) / 2.0f}, ActualZoomFactor() * aFactor);
  fControllerGlyphActions->InvalidateCanvas();
}

// Reads the modifier keys of the last mouse event, which MouseUp has already set to those of the
// release. Ctrl with Shift wins over Ctrl with Alt, and Ctrl alone gives an empty set. Without
// Ctrl, Alt selects paKeepOnInLine, and Shift alone makes no difference to the default pair.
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
