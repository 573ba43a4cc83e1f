// Fitting the glyph or the selection, zoom steps and the temporary hand tool
// of the glyph editor's controller.
#include "ui/glyphedit/glyphzoom.h"

#include <algorithm>
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "outline/selectionboxes.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "variation/variationmetrics.h"

namespace vf {

namespace {
// The program's own cursor number of the hand.
constexpr int kHandCursor = -21;
}  // namespace

// The view size comes in font units at the current zoom, so view divided by box is the factor the
// zoom can still grow by. With zoom 0.5, a box of 500 by 1000, a view of 2000 by 1500 and fraction
// 0.92, the smaller ratio is 1500 / 1000 = 1.5 and the result 0.5 * 0.92 * 1.5 = 0.69.
double FitBoxZoom(double aZoom, double aWidth, double aHeight, double aViewWidth, double aViewHeight,
                  double aFraction, double aEmptyZoom) {
  if (aWidth > 0 && aHeight > 0) return aZoom * aFraction * std::min(aViewHeight / aHeight, aViewWidth / aWidth);
  // A box with one extent, such as a straight line, is fitted in that direction alone, which also
  // keeps a zero out of the divisor.
  if (aHeight > 0) return aZoom * aFraction * aViewHeight / aHeight;
  if (aWidth > 0) return aZoom * aFraction * aViewWidth / aWidth;
  return aEmptyZoom;
}

void TControllerGlyph::CenterAndZoomGlyph() {
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer || !fControllerGlyphActions) return;
  // The flag stays set after this fit; ZoomToSelection and ZoomBy clear it.
  fAutoCenterAndZoomGlyph = true;
  TDoubleRect box = layer->Outline().BoundingBoxInk();
  const double w = box.Right - box.Left;
  // Without ink width the box takes the side bearing positions, but w keeps its zero: the height
  // alone decides the zoom and the two positions just place the centre.
  if (w == 0) {
    box.Left = layer->Metrics().PosLSB();
    box.Right = layer->Metrics().PosRSB();
  }
  // Top is the lower y value here and Bottom the higher one. The two metrics can only widen the
  // box, so ink that reaches beyond them stays inside.
  if (const TVariationMetrics* metrics = ActiveMetrics()) {
    box.Top = std::min<double>(box.Top, metrics->f_hcld);
    box.Bottom = std::max<double>(box.Bottom, metrics->f_hcla);
  }
  const double h = box.Bottom - box.Top;
  IControllerGlyphActions& host = *fControllerGlyphActions;
  // The view is measured at the current zoom, so this has to happen before SetActualZoomFactor.
  // The y difference is taken the other way round because units grow upwards while canvas pixels
  // grow downwards.
  const double viewWidth = host.CanvasToUnitsX(host.GetCanvasWidth()) - host.CanvasToUnitsX(0);
  const double viewHeight = host.CanvasToUnitsY(0) - host.CanvasToUnitsY(host.GetCanvasHeight());
  const double zoom =
      FitBoxZoom(host.GetActualZoomFactor(), w, h, viewWidth, viewHeight, kFitGlyphFraction, kFitEmptyZoom);
  host.SetActualZoomFactor(zoom, false);
  host.CenterCoordinate(DoubleRectCenter(box));
}

void TControllerGlyph::ZoomToSelection(double aFraction) {
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer || !fControllerGlyphActions) return;
  TGlyphLayerSelection& selection = layer->Selection();
  TDoubleRect box;
  // The edit mode picks which selection is framed; with nothing selected the box of the whole
  // layer is used instead.
  if (InColorEditMode()) {
    box = NumberOfSelectedColorGlyphs() > 0 ? layer->SelectionBoundingBoxes().ColorGlyph()
                                            : layer->BoundingBoxByMode(TGlyphDrawMode::gdmColorCOLR);
  } else if (SelectionMode() == TElementSelectionMode::smPoint) {
    box = selection.PointSelection().Count() > 0 ? layer->SelectionBoundingBoxes().Point()
                                                 : layer->BoundingBoxByMode(TGlyphDrawMode::gdmMonochrome);
  } else {
    box = selection.ElementSelection().Count() > 0 ? layer->SelectionBoundingBoxes().Elements()
                                                   : layer->BoundingBoxByMode(TGlyphDrawMode::gdmMonochrome);
  }
  const double w = box.Right - box.Left, h = box.Bottom - box.Top;
  IControllerGlyphActions& host = *fControllerGlyphActions;
  const double viewWidth = host.CanvasToUnitsX(host.GetCanvasWidth()) - host.CanvasToUnitsX(0);
  const double viewHeight = host.CanvasToUnitsY(0) - host.CanvasToUnitsY(host.GetCanvasHeight());
  // A box without extent, as a single point gives, gets kFitPointZoom whatever aFraction is.
  const double zoom = FitBoxZoom(host.GetActualZoomFactor(), w, h, viewWidth, viewHeight, aFraction, kFitPointZoom);
  host.SetActualZoomFactor(zoom, true);
  fAutoCenterAndZoomGlyph = false;
  host.CenterCoordinate(DoubleRectCenter(box));
}

void TControllerGlyph::ZoomBy(double aFactor) {
  if (!fControllerGlyphActions) return;
  // Steps multiply: from 0.5, two steps of 1.25 give 0.78125.
  fControllerGlyphActions->SetActualZoomFactor(fControllerGlyphActions->GetActualZoomFactor() * aFactor, true);
  fAutoCenterAndZoomGlyph = false;
}

void TControllerGlyph::SelectAndCenterContour(int32_t aElementIndex) {
  TBaseGlyphLayer* layer = ActiveLayer();
  // The index is checked before anything changes, so a bad one leaves mode, selection and zoom as
  // they were.
  if (!layer || !layer->Outline().Elements().ValidIndex(aElementIndex)) return;
  TUpdateBracket bracket(*this);
  // The mode has to be set before ZoomToSelection, which reads it to choose between the point and
  // the element box.
  SetSelectionMode(TElementSelectionMode::smElement);
  layer->Selection().Clear();
  layer->Selection().AddElementSelection(aElementIndex);
  ZoomToSelection(0.4);
}

void TControllerGlyph::SelectAndCenterPoint(int32_t aContourIndex, int32_t aPointIndex) {
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return;
  TTrueTypePoint* node = nullptr;
  if (aPointIndex < 0 || !layer->Outline().Elements().GetNode(aContourIndex, aPointIndex, node)) return;
  TUpdateBracket bracket(*this);
  SetSelectionMode(TElementSelectionMode::smPoint);
  layer->Selection().Clear();
  layer->Selection().AddPointSelection(aContourIndex, aPointIndex);
  ZoomToSelection(0.75);
}

void TControllerGlyph::StartHand() {
  // A held key repeats, and the flag lets just the first press through. When another mode is
  // active the flag stays clear, so the matching EndHand leaves that mode alone.
  if (fKeyAlreadyDownSpacebar || fGlyphMode != TGlyphMode::GM_None) return;
  fKeyAlreadyDownSpacebar = true;
  SetGlyphMode(TGlyphMode::GM_HandStart);
  if (fControllerGlyphActions) fControllerGlyphActions->SetCanvasCursor(kHandCursor, false);
}

void TControllerGlyph::EndHand() {
  if (!fKeyAlreadyDownSpacebar) return;
  fKeyAlreadyDownSpacebar = false;
  SetGlyphMode(TGlyphMode::GM_None);
  if (fControllerGlyphActions) {
    fControllerGlyphActions->SetCanvasCursor(0, false);
    fControllerGlyphActions->RefreshMousePosition();
  }
}

}  // namespace vf
