// The selection tool's hits beyond the outline: anchors, colour glyphs, the
// side-bearing lines and guidelines, with their drags, hover cursors and
// double clicks, and the lasso and rectangle selection into the layer's
// selection.
#include <cmath>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "geometry/contour.h"
#include "geometry/intersecting.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "project/anchorsettings.h"
#include "project/guidelinesettings.h"
#include "project/metricssettings.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditcommon.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationmetrics.h"

namespace vf {

// Anchors can be edited while there is an active layer and the project's anchor settings show them
// without locking them. HitAnchorPress asks this first, so a press on a hidden or locked anchor is
// reported as a miss.
bool TControllerGlyph::AnchorsEditable() const {
  if (!fFontManager || !ActiveLayer()) return false;
  const TAnchorSettings& anchors = fFontManager->Project().Anchors();
  return anchors.Visible() && !anchors.Locked();
}

// Unlike AnchorsEditable this needs no active layer: guidelines belong to the project's settings,
// not to a glyph.
bool TControllerGlyph::GuidelinesEditable() const {
  if (!fFontManager) return false;
  const TGuideLineSettings& g = fFontManager->Project().GuideLines();
  return g.ShowGuideLines() && !g.LockGuideLines();
}

// Succeeds for an active layer flagged as a master whose master is not locked. When no TFontMaster
// can be reached through fActiveLayerMaster, nothing can hold a lock and the layer counts as
// unlocked.
bool TControllerGlyph::ActiveMasterUnlocked() const {
  if (!ActiveLayer() || !fActiveLayerIsMaster) return false;
  const TFontMaster* master = fActiveLayerMaster ? fActiveLayerMaster->Master() : nullptr;
  return !master || !master->Locked();
}

// Stricter than ActiveMasterUnlocked about a missing master: if the shown instance's layer is not
// a TFontMaster, the cast gives null and the answer is false. fBaseLayerInstance must be set
// before the call.
bool TControllerGlyph::InstanceMasterUnlocked() const {
  const auto* master = dynamic_cast<const TFontMaster*>(fBaseLayerInstance->Layer());
  return master && !master->Locked();
}

// The right and bottom edges are exclusive: on a canvas 800 wide, x from 0 to 799 is inside and
// 800 is not. Without a host there is no canvas size, so the answer is false. CommitGuidelineMove
// uses this to tell a drop on the canvas from a drop outside it.
bool TControllerGlyph::InsideCanvas(int32_t aX, int32_t aY) const {
  if (!fControllerGlyphActions) return false;
  return aX >= 0 && aY >= 0 && aX < fControllerGlyphActions->GetCanvasWidth() &&
         aY < fControllerGlyphActions->GetCanvasHeight();
}

// --- anchors

bool TControllerGlyph::AnchorAt(int32_t aX, int32_t aY, TAnchorSelectionItem& aHit,
                                TCoordinatePoint& aPosition) const {
  // Finds the anchor under canvas point aX, aY by collecting the anchors within the hit rectangle
  // and choosing one. aHit and aPosition are written on success; on a false return the caller must
  // not use them.
  TBaseGlyphLayer* layer = ActiveLayer();
  TFontContainer* font = Container();
  if (!layer || !font) return false;
  TGlyphAnchors& anchors = font->GlyphAnchors();
  TAnchorSelection hits;
  if (!anchors.AnchorsInRectangle(*layer, HitRectangle(aX, aY), &hits) || hits.Count() == 0) return false;
  const TAnchorSelection* selected = layer->Selection().AnchorSelection();
  // The first hit is the fallback, but an already selected anchor among the hits wins. Where
  // anchors lie on top of each other, a press then takes hold of the selected one instead of
  // switching to its neighbour.
  aHit = hits.Item(0);
  for (const TAnchorSelectionItem& item : hits.Items())
    if (selected && selected->AnchorSelectionExists(item.AnchorClassIndex, item.Mark, item.ComponentIndex)) {
      aHit = item;
      break;
    }
  // The cursor position stands in when the class or the anchor cannot be found. Otherwise the
  // anchor's own coordinates replace it, so that a drag starts from the exact anchor and not from
  // a pixel or two beside it.
  aPosition = CursorPositionInUnits_;
  if (const TAnchorClass* anchorClass = anchors.AnchorClasses().FindClassByIndex(aHit.AnchorClassIndex)) {
    const auto instance =
        anchors.InstanceNeededEx(layer->GetGlyph()->LayerGlyphAccess(), anchorClass, aHit.Mark, layer->BaseLayer());
    if (const TOTGPOSAnchor* anchor = instance->Anchors().FindAnchor(aHit.ComponentIndex))
      aPosition = {static_cast<double>(anchor->fXCoord), static_cast<double>(anchor->fYCoord)};
  }
  return true;
}

// Turns a press on an anchor into a selection change and, without Shift, the start of a move.
// False means that no anchor was taken, and then neither the mode, the drag data nor the selection
// has been changed.
bool TControllerGlyph::HitAnchorPress(TShiftState aShift, int32_t aX, int32_t aY) {
  if (!AnchorsEditable()) return false;
  TAnchorSelectionItem hit;
  TCoordinatePoint position;
  if (!AnchorAt(aX, aY, hit, position)) return false;
  TGlyphLayerSelection& selection = ActiveLayer()->Selection();
  TAnchorSelection* anchors = selection.AnchorSelection();
  if (!anchors) return false;
  // The drag is measured from the anchor's coordinates as AnchorAt found them, not from the
  // cursor.
  fDragData->SnapStart(position);
  // Shift toggles the one anchor and sets GM_DUMMY in place of a move mode, so the press does not
  // also begin an anchor move.
  if (aShift.Contains(TShiftStateItem::ssShift)) {
    fGlyphMode = TGlyphMode::GM_DUMMY;
    anchors->ToggleSelection(hit.AnchorClassIndex, hit.Mark, hit.ComponentIndex);
  } else {
    fGlyphMode = TGlyphMode::GM_MoveAnchorStart;
    // An anchor that is already selected keeps the selection as it is, so a group of anchors
    // survives the press that starts its drag. An unselected one first clears the anchor, element
    // and point selections and then becomes the single selected anchor.
    if (!anchors->AnchorSelectionExists(hit.AnchorClassIndex, hit.Mark, hit.ComponentIndex)) {
      anchors->ClearItems();
      selection.ClearElementSelection();
      selection.ClearPointSelection();
      anchors->AddSelection(hit.AnchorClassIndex, hit.Mark, hit.ComponentIndex);
    }
  }
  return true;
}

// Opens the anchor editor for the anchor under the first press of the mouse, fPointFirst, rather
// than under the present cursor. It works on a master layer; for another kind of layer the cast
// gives null and the double click is not handled.
bool TControllerGlyph::AnchorDoubleClick() {
  auto* master = dynamic_cast<TFontMaster*>(const_cast<TBaseLayer*>(fBaseLayerInstance->Layer()));
  if (!master || !fFontManager || !fGlyphContainer) return false;
  TAnchorSelectionItem hit;
  TCoordinatePoint position;
  if (!AnchorAt(MouseMoveData.fPointFirst.X, MouseMoveData.fPointFirst.Y, hit, position)) return false;
  // EditAnchor receives whole font units: lround rounds halves away from zero, so 120.5 becomes
  // 121 and -120.5 becomes -121.
  fFontManager->EditAnchor(*fGlyphContainer, *master, hit.AnchorClassIndex, hit.Mark, hit.ComponentIndex,
                           static_cast<int32_t>(std::lround(position.X)), static_cast<int32_t>(std::lround(position.Y)));
  return true;
}

// --- colour glyphs

bool TControllerGlyph::HitColorGlyphPress(TShiftState aShift) {
  // The caller must make sure that there is an active layer, since it is used here without a test.
  // The hit is looked up at the cursor position in font units, not at a canvas point.
  TBaseGlyphLayer* layer = ActiveLayer();
  TGlyphLayerSelection& selection = layer->Selection();
  TElementSelection hits;
  if (!layer->ColorGlyphAtPos(CursorPositionInUnits_, hits) || hits.Count() == 0) return false;
  // As in AnchorAt, a selected colour glyph among overlapping hits is preferred to the first one
  // found.
  int32_t hit = hits.ElementIndex(0);
  for (int32_t i = 0; i < hits.Count(); ++i)
    if (selection.ColorGlyphSelectionExists(hits.ElementIndex(i))) {
      hit = hits.ElementIndex(i);
      break;
    }
  const bool already = selection.ColorGlyphSelectionExists(hit);
  // Shift toggles the hit and sets GM_DUMMY. A plain press leaves fGlyphMode as it was and
  // replaces the selection only if the hit was not part of it, so several selected colour glyphs
  // stay selected.
  if (aShift.Contains(TShiftStateItem::ssShift)) {
    fGlyphMode = TGlyphMode::GM_DUMMY;
    if (already)
      selection.RemoveColorGlyphSelection(hit);
    else
      selection.AddColorGlyphSelection(hit);
  } else if (!already) {
    selection.ClearColorGlyphSelection();
    selection.AddColorGlyphSelection(hit);
  }
  return true;
}

// --- side bearings

bool TControllerGlyph::HitBearing(int32_t aX, int32_t aY, TGlyphMode& aMode, int& aCursor) const {
  using M = TGlyphMode;
  using L = TMetricReferenceLine;
  // Tests the bearing lines in the order left, right, top, bottom, and the first one within reach
  // wins. aMode and aCursor are written on a hit and keep their values otherwise. Lines that the
  // project hides or locks cannot be hit.
  TBaseGlyphLayer* layer = ActiveLayer();
  TFontContainer* font = Container();
  if (!layer || !font || !fFontManager) return false;
  const TMetricsSettings& settings = fFontManager->Project().Metrics();
  if (!settings.Visible() || settings.Locked()) return false;
  const TMetricReferenceLines lines = settings.Lines();
  const TCoordinatePoint press = CanvasToUnits(aX, aY);
  // Dividing by the zoom turns the pixel margin into font units, so the reach on screen stays the
  // same: a margin of 6 is 30 units at zoom 0.2 and 3 units at zoom 2.
  const double margin = fSelectionMargin / ActualZoomFactor();
  const TOutlineMetrics& metrics = layer->Metrics();
  const TVariationMetrics* active = ActiveMetrics();
  const double caret = active ? active->f_hcof : 0;
  // The side lines lean with the font: an italic angle of 0 gives 90, an upright line, and -12
  // gives 78, a line leaning right. The caret offset shifts them sideways as well. The top and
  // bottom lines below are level, with angle 0.
  const double angle = font->ItalicAngle(layer->BaseLayer()) + 90;
  auto near = [&](double aX0, double aY0, double aAngle) {
    return TIntersecting::DistancePointToLine(TCoordinatePoint{aX0, aY0}, aAngle, press) <= margin;
  };
  if (lines.Contains(L::mrlLeftSideBearing) && near(metrics.PosLSB() + caret, 0, angle)) {
    aMode = M::GM_MoveBearingLeftStart, aCursor = -14;
    return true;
  }
  if (lines.Contains(L::mrlRightSideBearing) && near(metrics.PosRSB() + caret, 0, angle)) {
    aMode = M::GM_MoveBearingRightStart, aCursor = -14;
    return true;
  }
  if (font->IncludesVertical()) {
    if (lines.Contains(L::mrlTopSideBearing) && near(0, metrics.PosTSB(), 0)) {
      aMode = M::GM_MoveBearingTopStart, aCursor = -15;
      return true;
    }
    if (lines.Contains(L::mrlBottomSideBearing) && near(0, metrics.PosBSB(), 0)) {
      aMode = M::GM_MoveBearingBottomStart, aCursor = -15;
      return true;
    }
  }
  return false;
}

// Writes a finished bearing drag to the metrics through fSelection. It depends on fGlyphMode still
// holding one of the Started modes; in another mode nothing is written.
void TControllerGlyph::CommitBearingMove() {
  using M = TGlyphMode;
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer || !fSelection) return;
  const TOutlineMetrics& metrics = layer->Metrics();
  // The left and right bearings are changed by the distance dragged, while the top and bottom ones
  // are computed anew from the end position and the ink box.
  const double dx = fDragData->DiffUnits().X;
  const TCoordinatePoint end = fDragData->PointEndUnits();
  const TDoubleRect ink = layer->Outline().BoundingBoxInk();
  // A drag that ends where it began changes nothing.
  const bool horizontal = fGlyphMode == M::GM_MoveBearingLeftStarted || fGlyphMode == M::GM_MoveBearingRightStarted;
  if (horizontal && dx == 0) return;
  switch (fGlyphMode) {
    case M::GM_MoveBearingLeftStarted:
      // A glyph without advance dragged to the right widens on the right.
      if (metrics.IntValueAW() != 0 || dx < 1) {
        fSelection->OutlineMetricsLSB(metrics.IntValueLSBSlanted() - dx);
        if (fControllerGlyphActions) fControllerGlyphActions->ScrollByUnits(-dx, 0);
      } else {
        fSelection->OutlineMetricsRSB(metrics.IntValueRSBSlanted() + dx);
      }
      break;
    case M::GM_MoveBearingRightStarted: fSelection->OutlineMetricsRSB(metrics.IntValueRSBSlanted() + dx); break;
    case M::GM_MoveBearingTopStarted:
      // With the line dropped at y 850 and ink.Bottom at 700 the new bearing is 150. Comparing the
      // rounded value skips the edit when the drop still amounts to the current whole-unit
      // bearing.
      if (std::lround(end.Y - ink.Bottom) != metrics.IntValueTSB()) fSelection->OutlineMetricsTSB(end.Y - ink.Bottom);
      break;
    case M::GM_MoveBearingBottomStarted:
      if (std::lround(ink.Top - end.Y) != metrics.IntValueBSB()) fSelection->OutlineMetricsBSB(ink.Top - end.Y);
      break;
    default: break;
  }
}

// --- guidelines

bool TControllerGlyph::HitGuideline(int32_t aX, int32_t aY) {
  // The three indexes are the result that StartGuidelineDrag and GuidelineDoubleClickRelease read.
  // Resetting them first and returning at the first hit leaves at most one of them at 0 or above,
  // and all are -1 after a miss.
  fGuidelineIndexHorizontal = fGuidelineIndexVertical = fGuidelineIndexDiagonal = -1;
  if (!GuidelinesEditable()) return false;
  TGuideLineSettings& g = fFontManager->Project().GuideLines();
  const TCoordinatePoint press = CanvasToUnits(aX, aY);
  const double margin = fSelectionMargin / ActualZoomFactor();
  // A horizontal guideline is searched for within a band around the press: at y 500 with a margin
  // of 30 that is 470 to 530. Horizontal lines go before vertical ones and diagonals come last,
  // which settles a press where guidelines cross.
  fGuidelineIndexHorizontal = g.GuidelinesHorizontal().PositionAtGuideLine(press.Y - margin, press.Y + margin);
  if (fGuidelineIndexHorizontal >= 0) return true;
  fGuidelineIndexVertical = g.GuidelinesVertical().PositionAtGuideLine(press.X - margin, press.X + margin);
  if (fGuidelineIndexVertical >= 0) return true;
  int index = -1;
  // fDiagonalCrossPoint is filled by this search and later serves StartGuidelineDrag as the
  // starting point for moving the diagonal.
  if (g.GuidelinesDiagonal().GuidelineAtPos(press, margin, index, fDiagonalCrossPoint) && index >= 0) {
    fGuidelineIndexDiagonal = index;
    return true;
  }
  return false;
}

// Starts a drag of the guideline that HitGuideline found, so that call has to come first and must
// have succeeded; it also vouches for fFontManager, which is not tested here. Shift is looked at
// before Ctrl and chooses rotation. Ctrl changes just the cursor at this point, and
// CommitGuidelineMove reads it again on release.
void TControllerGlyph::StartGuidelineDrag(TShiftState aShift) {
  using M = TGlyphMode;
  TGuideLineSettings& g = fFontManager->Project().GuideLines();
  const TGuideline* guideline = nullptr;
  if (fGuidelineIndexHorizontal >= 0)
    guideline = g.GuidelinesHorizontal().Get(fGuidelineIndexHorizontal);
  else if (fGuidelineIndexVertical >= 0)
    guideline = g.GuidelinesVertical().Get(fGuidelineIndexVertical);
  else if (fGuidelineIndexDiagonal >= 0)
    guideline = g.GuidelinesDiagonal().Get(fGuidelineIndexDiagonal);
  if (!guideline) return;
  fDragData->SetMovingGuideline(guideline);
  const bool ctrl = TSystemUtils::IncludesCtrlCommand(aShift);
  int cursor = 0;
  if (aShift.Contains(TShiftStateItem::ssShift)) {
    // Rotating: the guideline turns about its point nearest the view centre.
    const TDoubleRect view = VisibleUnits();
    const TCoordinatePoint pivot =
        guideline->NearestPointOnGuideline({(view.Left + view.Right) / 2, (view.Top + view.Bottom) / 2});
    // The pivot is both the start of the drag and the guideline position. Taking it near the
    // middle of the view keeps the turning point close to what the user sees, even on a line
    // pressed near the edge.
    fDragData->SnapStart(pivot);
    fDragData->SetGuidelinePos(pivot);
    fGlyphMode = fGuidelineIndexHorizontal >= 0 ? M::GM_MoveGuidelineHorizontalAngleStart
                 : fGuidelineIndexVertical >= 0 ? M::GM_MoveGuidelineVerticalAngleStart
                                                : M::GM_MoveGuidelineDiagonalAngleStart;
    cursor = 13;
  } else if (fGuidelineIndexHorizontal >= 0) {
    fGlyphMode = M::GM_MoveGuidelineHorizontalStart;
    cursor = ctrl ? 14 : -15;
  } else if (fGuidelineIndexVertical >= 0) {
    fGlyphMode = M::GM_MoveGuidelineVerticalStart;
    cursor = ctrl ? 14 : -14;
  } else {
    fDragData->SnapStart(fDiagonalCrossPoint);
    fGlyphMode = M::GM_MoveGuidelineDiagonalStart;
    cursor = ctrl ? 14 : -22;
  }
  if (fControllerGlyphActions) fControllerGlyphActions->SetCanvasCursor(cursor, false);
}

// Ends a guideline drag; where the mouse is released decides the outcome. For a move, a drop on
// the canvas places the line there and a drop outside removes it. With Ctrl the original stays, so
// a drop inside leaves a copy and a drop outside changes nothing.
void TControllerGlyph::CommitGuidelineMove(TShiftState aShift, int32_t aX, int32_t aY) {
  using M = TGlyphMode;
  if (!fFontManager) return;
  TGuideLineSettings& g = fFontManager->Project().GuideLines();
  const TGuideline* dragged = fDragData->SelectedGuideline();
  const bool ctrl = TSystemUtils::IncludesCtrlCommand(aShift);
  const bool inside = InsideCanvas(aX, aY);
  switch (fGlyphMode) {
    case M::GM_MoveGuidelineDiagonalStarted: {
      // The end point is settled before DiffUnits is read below, because the copy is moved by that
      // difference.
      CalculateBestEnd();
      const int index = dragged ? g.GuidelinesDiagonal().IndexOf(dragged) : -1;
      if (index < 0) break;
      // The move is made on a duplicate, and the original is removed afterwards unless Ctrl is
      // held. The index has to be looked up while the original is still in the list.
      if (inside) {
        if (TGuidelineDiagonal* copy = g.GuidelinesDiagonal().Duplicate(index))
          copy->Move(fDragData->DiffUnits().X, fDragData->DiffUnits().Y);
        g.GuidelinesDiagonal().GuidelineChanged();
      }
      if (!ctrl) g.RemoveGuideline(dragged);
      break;
    }
    case M::GM_MoveGuidelineDiagonalAngleStarted: {
      // A turned guideline is replaced by a new diagonal through the rounded start and end points
      // of the drag. Neither Ctrl nor the drop position matters here.
      const TCoordinatePoint a = fDragData->PointStartUnits(), b = fDragData->PointEndUnits();
      if (dragged) g.RemoveGuideline(dragged);
      g.GuidelinesDiagonal().Add({RoundGuidelineValue(a.X), RoundGuidelineValue(a.Y)},
                                 {RoundGuidelineValue(b.X), RoundGuidelineValue(b.Y)},
                                 TGuideType::gtDiagonalPoints, 0);
      break;
    }
    case M::GM_MoveGuidelineHorizontalStarted:
    case M::GM_MoveGuidelineVerticalStarted: {
      const bool horizontal = fGlyphMode == M::GM_MoveGuidelineHorizontalStarted;
      if (!ctrl && dragged) g.RemoveGuideline(dragged);
      // Leaving the switch, rather than returning, lets a removal by dropping outside still reach
      // the clean-up and the redraw at the end.
      if (!inside) break;
      SnapGuidelineMove(horizontal);
      // Read after SnapGuidelineMove, so that the stored position includes the snapping.
      const TCoordinatePoint end = fDragData->PointEndUnits();
      if (horizontal)
        g.GuidelinesHorizontal().Add(end.Y);
      else
        g.GuidelinesVertical().Add(end.X);
      break;
    }
    default: return;
  }
  // The drag data still points at the dragged guideline, which may just have been removed from the
  // settings, so the pointer must be dropped. All glyph windows are then updated, as guidelines
  // are shared across the project.
  fDragData->SetMovingGuideline(nullptr);
  if (fControllerFontActions) fControllerFontActions->UpdateAllGlyphForms();
}

void TControllerGlyph::GuidelineDoubleClickRelease(int32_t aX, int32_t aY) {
  // The hit test runs afresh at the release point and sets the indexes used below. Since it
  // succeeded, the last branch can take the diagonal index without testing it.
  if (!fFontManager || !HitGuideline(aX, aY)) return;
  TGuideLineSettings& g = fFontManager->Project().GuideLines();
  TGuideline* guideline = nullptr;
  if (fGuidelineIndexHorizontal >= 0)
    guideline = g.GuidelinesHorizontal().Get(fGuidelineIndexHorizontal);
  else if (fGuidelineIndexVertical >= 0)
    guideline = g.GuidelinesVertical().Get(fGuidelineIndexVertical);
  else
    guideline = g.GuidelinesDiagonal().Get(fGuidelineIndexDiagonal);
  if (fControllerGlyphActions) fControllerGlyphActions->EditGuideline(g, *guideline);
  if (fControllerFontActions) fControllerFontActions->UpdateAllGlyphForms();
}

// --- lasso and rectangle selection

void TControllerGlyph::LassoPress(TShiftState aShift) {
  fFreehandContour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  fFreehandContour->AddNewPointDouble(CursorPositionInUnits_.X, CursorPositionInUnits_.Y, true);
  if (!aShift.Contains(TShiftStateItem::ssShift))
    if (TGlyphLayerSelection* selection = LayerSelection()) {
      selection->ClearElementSelection();
      selection->ClearContourSelection();
      selection->ClearPointSelection();
    }
  fGlyphMode = TGlyphMode::GM_FreehandStarted;
}

// Builds the rectangle as a contour in fFreehandContour, the same field the lasso uses, with the
// drag's start and end as opposite corners.
void TControllerGlyph::BuildRectangleOutline() {
  const TCoordinatePoint a = fDragData->PointStartUnits(), b = fDragData->PointEndUnits();
  // With a slant (Ctrl during the drag) the rectangle becomes a parallelogram.
  const double slant = fDragData->SlantActive() ? fDragData->SlantWidth() : 0;
  fFreehandContour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  TContour& outline = *fFreehandContour;
  outline.AddNewPointDouble(a.X, a.Y, true);
  // From (0,0) to (100,200) without slant the corners are (0,0), (100,0), (100,200) and (0,200). A
  // slant width of 30 gives (0,0), (30,0), (100,200) and (70,200): a band 30 wide leaning towards
  // the end point.
  outline.AddNewPointDouble(slant != 0 ? a.X + slant : b.X, a.Y, true);
  outline.AddNewPointDouble(b.X, b.Y, true);
  outline.AddNewPointDouble(slant != 0 ? b.X - slant : a.X, b.Y, true);
}

// Applies a closed outline to aTarget according to the editing mode. Points and elements are
// toggled, so after a press that cleared the selection they become selected, and after a Shift
// press those already selected are taken out. In other selection modes nothing happens.
void TControllerGlyph::SelectInsideOutline(TBaseGlyphLayer& aLayer, TGlyphLayerSelection& aTarget,
                                           const TContour& aOutline, bool aColorGlyphs) {
  TBaseGlyphLayer* layer = &aLayer;
  TGlyphLayerSelection& selection = aTarget;
  if (InColorEditMode()) {
    // In colour editing the points and elements are left alone, and without aColorGlyphs the call
    // has no effect.
    if (!aColorGlyphs) return;
    selection.ClearColorGlyphSelection();
    TElementSelection inside;
    layer->ColorGlyphInContour(aOutline, inside);
    for (int32_t i = 0; i < inside.Count(); ++i) {
      const int32_t index = inside.ElementIndex(i);
      if (selection.ColorGlyphSelectionExists(index))
        selection.RemoveColorGlyphSelection(index);
      else
        selection.AddColorGlyphSelection(index);
    }
  } else if (SelectionMode() == TElementSelectionMode::smPoint) {
    TPointSelection inside;
    layer->Outline().PointsInContour(aOutline, inside);
    for (const TPointSelectionItem& item : inside.Items())
      selection.PointSelection().ToggleSelection(item.ElementIndex, item.PointIndex);
  } else if (SelectionMode() == TElementSelectionMode::smElement) {
    TElementSelection inside;
    layer->Outline().ElementsInContour(aOutline, inside);
    for (int32_t i = 0; i < inside.Count(); ++i) selection.ElementSelection().ToggleSelection(inside.ElementIndex(i));
  }
}

}  // namespace vf
