// The glyph edit window's controller: its life, the container listener, the
// tool state, the glyph and layer shown, the status texts, the command table,
// the mouse events of the hand tool and the frame drags, and the repaint.
#include "ui/glyphedit/controllerglyph.h"

#include <cmath>
#include <cstdio>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/glyphlists.h"
#include "fontdata/geometryhelpers.h"
#include "foundation/appsettings.h"
#include "foundation/smarttext.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "outline/selectionboxes.h"
#include "platform/drawing.h"
#include "project/clipboardaccess.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/freedraw.h"
#include "ui/glyphedit/glyphdragging.h"
#include "ui/glyphedit/glypheditcommon.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glypheditpainter.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// The format may use one or both numbers: callers with a single conversion pass 0 as the second,
// which snprintf ignores. The result is cut at 127 characters.
std::string ControllerFormat(const char* aFormat, double aA, double aB) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, aFormat, aA, aB);
  return buffer;
}

bool ControllerClipboardHas(const char* aMimeType) {
  IClipboardAccess* clipboard = TTrueTypeFontManager::Clipboard();
  return clipboard && clipboard->HasFormat(aMimeType);
}

// The local file names of a text/uri-list, in order.
std::vector<std::string> ControllerClipboardFileNames() {
  // No clipboard, no uri-list and a list without local files all give an empty result, so the
  // caller need only test for emptiness.
  std::vector<std::string> names;
  IClipboardAccess* clipboard = TTrueTypeFontManager::Clipboard();
  if (!clipboard || !clipboard->HasFormat(kMimeUriList)) return names;
  const std::string list = clipboard->Data(kMimeUriList);
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    // A last line without a newline is still read: end becomes the list size, and at then passes
    // it and ends the loop.
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(at, end - at);
    at = end + 1;
    // Lines of a text/uri-list end in CR LF, so the CR left by splitting at LF must go or it would
    // become part of the file name. Lines starting with # are comments in that format.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("file://", 0) != 0) continue;
    std::string path;
    // file://host/path: only local files (no host or localhost) are named.
    std::string rest = line.substr(7);
    // Cutting 9 characters removes the host but keeps the slash: localhost/tmp/a.svg becomes
    // /tmp/a.svg. The form without a host already starts with the slash, and another host fails
    // the test below and is skipped.
    if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/') continue;
    for (size_t i = 0; i < rest.size(); ++i) {
      // A percent sign followed by two hex digits is one byte, so /a%20b becomes /a b. The digits
      // are tested before std::stoi, which would otherwise throw on malformed input; an incomplete
      // escape is copied as it stands.
      if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
        path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        path += rest[i];
      }
    }
    names.push_back(path);
  }
  return names;
}

}  // namespace

// Opens a container update that lasts as long as the object, so a method with several early
// returns still closes it. The container is looked up once, which makes the closing call reach the
// one that was opened; without a container nothing happens.
TControllerGlyph::TUpdateBracket::TUpdateBracket(const TControllerGlyph& aController)
    : fContainer(aController.Container()) {
  if (fContainer) fContainer->BeginUpdate();
}

TControllerGlyph::TUpdateBracket::~TUpdateBracket() {
  if (fContainer) fContainer->EndUpdate(true);
}

// Wires the helpers before the controller joins the container's listeners as the last step, so no
// font event can reach a half built controller. The selection helper is given a plain pointer to
// the base layer instance, which stays owned here.
TControllerGlyph::TControllerGlyph(IControllerFontActions* aControllerFontActions,
                                   IControllerGlyphActions* aControllerGlyphActions,
                                   TTrueTypeFontManager* aFontManager, TGlyphSelectionHelper* aSelection,
                                   TGlyphEditPainterBase* aGlyphEditPainter)
    : fControllerFontActions(aControllerFontActions),
      fControllerGlyphActions(aControllerGlyphActions),
      fFontManager(aFontManager),
      fSelection(aSelection),
      fGlyphEditPainter(aGlyphEditPainter),
      fDragData(std::make_unique<TDragData>()),
      fBackgroundBitmapOrg(std::make_unique<TBitmap>()),
      fBackgroundDisplay(std::make_unique<TBitmap>()),
      fBaseLayerInstance(std::make_unique<TBaseLayerInstance>()),
      fFreeDrawLayer(std::make_unique<TFreeDrawLayer>()),
      fSmartText(std::make_unique<TSmartText>()) {
  if (TFontContainer* container = Container()) {
    fBaseLayerInstance->Assign(container->LayerInstance());
    // A container whose own instance names no layer yet falls back to its default master, the same
    // rule UpdateActiveLayer applies later.
    if (!fBaseLayerInstance->Layer()) fBaseLayerInstance->SetLayer(container->DefaultMaster());
  }
  if (fSelection) fSelection->SetBaseLayerInstance(fBaseLayerInstance.get());
  fNewTrueTypeContour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  fFreeDrawLayer->OnChange = [this](TFreeDrawLayer&) { UserActionApplied(); };

  fSmartText->OnChange = [this](TSmartText&) { SmartTextChanged(); };
  InitDistanceValues(1);
  fBackgroundMono = true;
  fBackgroundMonoColor = AppSettings().BackgroundInitColor;
  // A stored scale of zero or less would make the background vanish or flip, so it is replaced by
  // 1.
  fBackgroundScale = AppSettings().BackgroundInitScale > 0 ? AppSettings().BackgroundInitScale : 1.0;
  if (TFontContainer* container = Container()) {
    container->AddListener(this);
    fRegistered = true;
  }
}

// The container is reached through the font manager, which must therefore still exist at this
// point. The listener is removed first, so no event arrives while the layer and metrics instances
// are being released.
TControllerGlyph::~TControllerGlyph() {
  if (fRegistered)
    if (TFontContainer* container = Container()) container->RemoveListener(this);
  fPreviewLayer.reset();
  fLayerInstance.reset();
  fMetricsInstance.reset();
}

TFontContainer* TControllerGlyph::Container() const { return fFontManager ? &fFontManager->FontContainer() : nullptr; }

bool TControllerGlyph::AltHeld() const { return MouseMoveData.fShiftLast.Contains(TShiftStateItem::ssAlt); }
bool TControllerGlyph::ShiftHeld() const { return MouseMoveData.fShiftLast.Contains(TShiftStateItem::ssShift); }

// --- distances and coordinates

void TControllerGlyph::InitDistanceValues(double aFactor) {
  // The distances are canvas pixels multiplied by the factor: a factor of 2 gives a drag distance
  // of 6, a snap distance of 12, a work distance of 40 and a working point half size of 8. The
  // snap distance has to be set before it is handed to the drag data, and the drag distance before
  // the large skew size copies it.
  fDragDist = Round32(3 * aFactor);
  fSnapDist = Round32(6 * aFactor);
  fDragData->InitSnapDistance(fSnapDist);
  fWorkDist = Round32(20 * aFactor);
  fSelectionMargin = fWorkingPointHalfSize = Round32(4 * aFactor);
  fWorkingPointSkewHalfSizeSmall = Round32(2 * aFactor);
  fWorkingPointSkewHalfSizeLarge = fDragDist;
}

TCoordinatePoint TControllerGlyph::CanvasToUnits(double aX, double aY) const {
  // Without a host the mapping is one to one with the Y axis turned over, as canvas Y grows
  // downwards and font Y upwards: canvas (10, 20) is unit (10, -20).
  if (!fControllerGlyphActions) return {aX, -aY};
  return {fControllerGlyphActions->CanvasToUnitsX(aX), fControllerGlyphActions->CanvasToUnitsY(aY)};
}

TIntPoint TControllerGlyph::UnitsToCanvas(const TCoordinatePoint& aPoint) const {
  // Canvas positions are rounded to whole pixels, so converting a point there and back may not
  // return the exact units.
  if (!fControllerGlyphActions) return {Round32(aPoint.X), Round32(-aPoint.Y)};
  return {Round32(fControllerGlyphActions->UnitsToCanvasX(aPoint.X)),
          Round32(fControllerGlyphActions->UnitsToCanvasY(aPoint.Y))};
}

double TControllerGlyph::ActualZoomFactor() const {
  // The fallback of 1 keeps divisions by the zoom, as in the segment move of PreparePaint, defined
  // when there is no host.
  return fControllerGlyphActions ? fControllerGlyphActions->GetActualZoomFactor() : 1.0;
}

// --- state

bool TControllerGlyph::ValidGlyph() const {
  // A glyph marked for deletion still exists until the update ends but already counts as gone, so
  // commands and painting leave it alone. fAvailable is set by UpdateActiveLayer and cleared when
  // the glyph is deleted.
  return fAvailable && fGlyphContainer && !fGlyphContainer->States().Contains(TGlyphContainerState::gsDeletePending);
}

bool TControllerGlyph::ValidLayer() const { return ValidGlyph() && fLayerInstance != nullptr; }

// The layer queries below build on this pointer: it is null without a valid glyph or a resolved
// layer instance, and they then answer with a neutral value such as smUnknown, 0 or an empty
// rectangle.
TBaseGlyphLayer* TControllerGlyph::ActiveLayer() const { return ValidLayer() ? &fLayerInstance->Layer() : nullptr; }

TVariationMetrics* TControllerGlyph::ActiveMetrics() const {
  return fMetricsInstance ? &fMetricsInstance->Metrics() : nullptr;
}

TGlyphLayerSelection* TControllerGlyph::LayerSelection() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer ? &layer->Selection() : nullptr;
}

// The result is -1 without a glyph. A glyph that is pending deletion still reports its index, as
// ValidGlyph() is not asked.
int32_t TControllerGlyph::GlyphIndex() const { return fGlyphContainer ? fGlyphContainer->GlyphIndex() : -1; }

TElementSelectionMode TControllerGlyph::SelectionMode() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer ? layer->SelectionMode() : TElementSelectionMode::smUnknown;
}

TContourSelectionMode TControllerGlyph::ContourSelectionMode() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer ? layer->ContourSelectionMode() : TContourSelectionMode::csmResize;
}

TPointSelectionMode TControllerGlyph::PointSelectionMode() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer ? layer->PointSelectionMode() : TPointSelectionMode::psmMove;
}

bool TControllerGlyph::InColorEditMode() const {
  const TElementSelectionMode mode = SelectionMode();
  return ValidGlyph() && (mode == TElementSelectionMode::smColorCOLR || mode == TElementSelectionMode::smColorSVG);
}

bool TControllerGlyph::CurrentGlyphIsColor() const { return fGlyphContainer && fGlyphContainer->HasColor(); }

bool TControllerGlyph::InNormalMode() const {
  using M = TGlyphMode;
  // True while no drag is under way: no tool, or a tool that is chosen but not yet started. The
  // select, cut, copy and paste commands depend on it, and a mode that is not listed counts as
  // busy. The running text tool is also not normal, so those commands handle it before they ask.
  switch (fGlyphMode) {
    case M::GM_None:
    case M::GM_HandStart:
    case M::GM_ZoomInStart:
    case M::GM_FreeDrawStart:
    case M::GM_FreehandStart:
    case M::GM_MeasureStart:
    case M::GM_KnifeStart:
    case M::GM_NewObjectStart:
    case M::GM_PaintBucket: return true;
    default: return false;
  }
}

int32_t TControllerGlyph::NumberOfSelectedColorGlyphs() const {
  TGlyphLayerSelection* s = LayerSelection();
  // The colour selection can be null even when the layer has a selection, unlike the point and
  // element selections, which are references.
  TElementSelection* colour = s ? s->ColorGlyphSelection() : nullptr;
  return colour ? colour->Count() : 0;
}

int32_t TControllerGlyph::NumberOfSelectedPoints() const {
  TGlyphLayerSelection* s = LayerSelection();
  // The count is 0 outside point mode even if the layer still holds selected points, so commands
  // do not act on a selection that belongs to another mode. NumberOfSelectedElements treats
  // element mode the same way.
  return s && SelectionMode() == TElementSelectionMode::smPoint ? s->PointSelection().Count() : 0;
}

int32_t TControllerGlyph::NumberOfSelectedElements() const {
  TGlyphLayerSelection* s = LayerSelection();
  return s && SelectionMode() == TElementSelectionMode::smElement ? s->ElementSelection().Count() : 0;
}

int32_t TControllerGlyph::NumberOfPoints() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  // The larger of the outline's own points and those reached through its components is taken, not
  // their sum: 0 own points and 24 composite points give 24.
  return layer ? std::max(layer->Outline().NumberOfPoints(), layer->Outline().NumberOfCompositePoints()) : 0;
}

int32_t TControllerGlyph::NumberOfContours() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer ? std::max(layer->Outline().NumberOfContours(), layer->Outline().NumberOfCompositeContours()) : 0;
}

TDoubleRect TControllerGlyph::PointSelectionBoundingBoxUnits() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer ? layer->SelectionBoundingBoxes().Point() : TDoubleRect{};
}

TDoubleRect TControllerGlyph::SelectionBoundingBoxUnitsElements() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer ? layer->SelectionBoundingBoxes().Elements() : TDoubleRect{};
}

TDoubleRect TControllerGlyph::ColorGlyphSelectionBoundingBoxUnits() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer ? layer->SelectionBoundingBoxes().ColorGlyph() : TDoubleRect{};
}

TCoordinatePoint TControllerGlyph::ContourSelectionControlPointUnits() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer ? layer->SelectionBoundingBoxes().GetControlPoint() : TCoordinatePoint{};
}

TDoubleRect TControllerGlyph::SelectionBox() const {
  // Modes other than point mode, the colour modes included, get the element box; the colour box
  // has its own method.
  return SelectionMode() == TElementSelectionMode::smPoint ? PointSelectionBoundingBoxUnits()
                                                            : SelectionBoundingBoxUnitsElements();
}

double TControllerGlyph::MetricsLeft() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer ? layer->Metrics().PosLSB() : 0;
}

double TControllerGlyph::MetricsRight() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer ? layer->Metrics().PosRSB() : 0;
}

void TControllerGlyph::SetGlyphMode(TGlyphMode aValue) {
  using M = TGlyphMode;
  const M old = fGlyphMode;
  // Asking for no tool when there is none clears the selection, but just once. After a tool, the
  // first request ends the tool, the second clears the selection and sets fNoneCount to 1, and a
  // third does nothing. A request that involves a tool resets the count.
  if (aValue == old && aValue == M::GM_None) {
    if (ValidGlyph() && fNoneCount == 0) {
      fNoneCount = 1;
      TUpdateBracket bracket(*this);
      if (TGlyphLayerSelection* s = LayerSelection()) s->Clear();
    }
    return;
  }
  fNoneCount = 0;
  if (aValue != old) {
    // One update spans the whole switch, so changes made by leaving the old tool and entering the
    // new one are closed together, also on the early return below.
    TUpdateBracket bracket(*this);
    if (aValue == M::GM_PaintBucket)
      if (TGlyphLayerSelection* s = LayerSelection()) s->ClearColorGlyphSelection();
    // The text tool is left while fGlyphMode still names it; the new mode is stored further down.
    if (old == M::GM_TextToolStarted) LeaveTextTool();
    const bool freeDraw = [](M m) {
      return m == M::GM_FreeDrawStart || m == M::GM_FreeDrawStarted || m == M::GM_FreeDrawRestart;
    }(old);
    const bool toFreeDraw =
        aValue == M::GM_FreeDrawStart || aValue == M::GM_FreeDrawStarted || aValue == M::GM_FreeDrawRestart;
    // Moving between the free draw modes keeps the drawing. Leaving them converts it first, and if
    // that fails the method returns with fGlyphMode unchanged. A caller that needs the switch must
    // therefore look at fGlyphMode afterwards, as JumpToGlyph does.
    if (freeDraw && !toFreeDraw) {
      const bool converted = ConvertFreeDraw();
      if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
      if (!converted) {
        // The drawing and its tool stay; the tool bar goes back to them.
        if (fControllerGlyphActions) fControllerGlyphActions->NotifyResetToolBar();
        return;
      }
    }
    // The mode is stored before the text tool starts and the host is told, so code reached from
    // either of them sees the new mode.
    fGlyphMode = aValue;
    if (aValue == M::GM_TextToolStarted) EnterTextTool();
    if ((aValue == M::GM_FreeDrawStart || aValue == M::GM_MeasureStart) && fControllerGlyphActions)
      fControllerGlyphActions->InvalidateCanvas();
    if (fControllerGlyphActions) fControllerGlyphActions->GlyphModeChanged(old, aValue);
  }
  // This also runs when the mode was set to its present value. PreparePaint turns fShowAll off for
  // the hand tool, so entering or leaving it changes what is drawn and needs a repaint.
  if ((old == M::GM_HandStart || aValue == M::GM_HandStart || old == M::GM_UserDefinedContour) &&
      fControllerGlyphActions)
    fControllerGlyphActions->InvalidateCanvas();
}

void TControllerGlyph::SetSelectionMode(TElementSelectionMode aValue) {
  TBaseGlyphLayer* layer = ActiveLayer();
  // An unchanged mode returns before the update is opened, so it causes no container traffic.
  if (!layer || layer->SelectionMode() == aValue) return;
  TUpdateBracket bracket(*this);
  layer->SetSelectionMode(aValue);
  // The test matters: a request for no tool when there is none would be taken as a repeated one
  // and clear the selection.
  if (fGlyphMode != TGlyphMode::GM_None) SetGlyphMode(TGlyphMode::GM_None);
}

// --- glyph and layer

void TControllerGlyph::SetGlyphContainer(TGlyphContainer* aGlyph) {
  // The old state has to be read before the layer instance is dropped, since both queries go
  // through it.
  const bool wasValid = ValidLayer();
  const TElementSelectionMode oldMode = SelectionMode();
  if (aGlyph != fGlyphContainer) {
    // The preview is built on the old glyph's layer list and the instance is one of its layers, so
    // both are released before the pointer moves on.
    fPreviewLayer.reset();
    fLayerInstance.reset();
    fGlyphContainer = aGlyph;
    if (aGlyph) fSmartText->SetCurrentCharEx(aGlyph->PreferredCodePoint(), aGlyph->GetGlyphName());
    // With a host the refresh is left to it; without one the layer has to be resolved here, or the
    // test below would find none.
    if (fControllerGlyphActions)
      fControllerGlyphActions->RefreshGlyph();
    else
      UpdateActiveLayer();
    // The selection mode moves to the new glyph only if both glyphs had a layer, so a user working
    // on points stays in point mode while stepping through the font.
    if (wasValid && ValidLayer() && oldMode != TElementSelectionMode::smUnknown)
      ActiveLayer()->SetSelectionMode(oldMode);
  }
  // The helper and the callback are told even when the same glyph is set again.
  if (fSelection) fSelection->SetGlyph(aGlyph);
  if (GlyphChanged) GlyphChanged();
}

void TControllerGlyph::SelectGlyph(TGlyphContainer* aGlyph) {
  SetGlyphContainer(aGlyph);
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return;
  // Brings the selection mode into line with what the glyph can show, since SetGlyphContainer may
  // have carried over a mode that does not fit. A monochrome glyph reached in smColorSVG falls
  // back to smElement, and a COLR glyph reached in point mode goes to smColorCOLR. If a colour
  // mode is already set and the glyph draws in colour, the mode stays, even when the two kinds
  // differ.
  const TElementSelectionMode mode = layer->SelectionMode();
  const bool colourMode = mode == TElementSelectionMode::smColorCOLR || mode == TElementSelectionMode::smColorSVG;
  const TGlyphDrawMode drawMode = layer->ModeNormalized(TGlyphDrawMode::gdmColorIfAvailable);
  if (drawMode == TGlyphDrawMode::gdmColorCOLR && !colourMode)
    layer->SetSelectionMode(TElementSelectionMode::smColorCOLR);
  else if (drawMode == TGlyphDrawMode::gdmColorSVG && !colourMode)
    layer->SetSelectionMode(TElementSelectionMode::smColorSVG);
  else if (drawMode == TGlyphDrawMode::gdmMonochrome && colourMode)
    layer->SetSelectionMode(TElementSelectionMode::smElement);
}

void TControllerGlyph::SelectGlyphLayer(TGlyphContainer* aGlyph, TBaseLayer* aLayer) {
  // The base layer is changed before the glyph, so the refresh that a new glyph triggers already
  // resolves against the wanted layer.
  if (!fBaseLayerInstance->Matches(aLayer)) {
    fBaseLayerInstance->SetLayer(aLayer);
    fLayerInstance.reset();
    if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
  }
  SelectGlyph(aGlyph);
  // Needed when the glyph stays the same: SetGlyphContainer then refreshes nothing, and the layer
  // instance dropped above would remain empty.
  UpdateActiveLayer();
}

void TControllerGlyph::UpdateActiveLayer() {
  // Resolves the glyph's layer and the metrics for the base layer anew. The previous instances are
  // released, so a pointer from ActiveLayer() or ActiveMetrics() must be fetched again after this
  // call. fAvailable has to be set first because ValidGlyph() below reads it.
  fAvailable = fFontManager != nullptr;
  TFontContainer* container = Container();
  if (!container) return;
  // While the container synchronises coordinates, its own instance replaces the base layer held by
  // this window.
  if (container->SyncCoordinates()) fBaseLayerInstance->Assign(container->LayerInstance());
  if (!fBaseLayerInstance->Layer()) fBaseLayerInstance->SetLayer(container->DefaultMaster());
  fLayerInstance.reset();
  fMetricsInstance.reset();
  fActiveLayerIsMaster = false;
  fActiveLayerMaster = nullptr;
  // A glyph without layers leaves fLayerInstance null, so ValidLayer() is false although
  // ValidGlyph() is true. The metrics below do not depend on the glyph and are fetched in that
  // case too.
  if (ValidGlyph() && fGlyphContainer->Layers().Count() > 0 && fBaseLayerInstance->Layer()) {
    fLayerInstance = fGlyphContainer->Layers().InstanceNeededEx(fBaseLayerInstance->Layer());
    TGlyphLayerNew& layer = fLayerInstance->Layer();
    // Cut, paste and most deletions are offered only on a master layer; these two fields carry
    // that answer until the next update.
    fActiveLayerIsMaster = layer.IsMaster();
    if (fActiveLayerIsMaster) fActiveLayerMaster = dynamic_cast<TGlyphLayerMaster*>(&layer);
  }
  if (fBaseLayerInstance->Layer()) fMetricsInstance = container->FontMasters().MetricsNeeded(*fBaseLayerInstance->Layer());
}

bool TControllerGlyph::JumpToGlyph(int32_t aGlyphIndex) {
  TFontContainer* container = Container();
  if (!container || !container->ValidGlyphId(aGlyphIndex)) return false;
  // The tool is ended while the old glyph is still current, because leaving free draw converts the
  // drawing. If no tool was active, this counts as a repeated request and may clear the selection
  // of the glyph being left.
  SetGlyphMode(TGlyphMode::GM_None);
  // An untraced freehand drawing belongs to this glyph.
  if (fGlyphMode != TGlyphMode::GM_None) return false;
  SetGlyphContainer(container->Items(aGlyphIndex));
  return true;
}

void TControllerGlyph::GlyphPrevious() {
  if (!GetPrevGlyph) return;
  // The callback decides the order of glyphs. Returning the index it was given means there is no
  // neighbour, and nothing changes; without a glyph it receives -1. GlyphNext works the same way.
  const int32_t index = GetPrevGlyph(GlyphIndex());
  if (index != GlyphIndex()) JumpToGlyph(index);
}

void TControllerGlyph::GlyphNext() {
  if (!GetNextGlyph) return;
  const int32_t index = GetNextGlyph(GlyphIndex());
  if (index != GlyphIndex()) JumpToGlyph(index);
}

// False without a selection helper. ImportImage stops on false, while PasteSelection calls this
// and goes on whatever the answer.
bool TControllerGlyph::SyncNeeded() { return fSelection && fSelection->SyncNeeded(); }

// --- container listener

void TControllerGlyph::BeginDispatch(TFontContainerEventManager&) { fInvalidateEvents.Clear(); }

void TControllerGlyph::EndDispatch(TFontContainerEventManager&) {
  // The listener methods mostly just set flags, which BeginDispatch clears, so a batch of changes
  // causes at most one call to the host here. A deleted glyph suppresses it altogether, and a
  // glyph refresh takes the place of a caption update.
  if (fInvalidateEvents.Contains(TGlyphInvalidateEvent::gieGlyphDeleted) || !fControllerGlyphActions) return;
  if (fInvalidateEvents.Contains(TGlyphInvalidateEvent::gieGlyph))
    fControllerGlyphActions->RefreshGlyph();
  else if (fInvalidateEvents.Contains(TGlyphInvalidateEvent::gieCaption))
    fControllerGlyphActions->UpdateCaption();
}

void TControllerGlyph::FontChanged(TFontContainerEventManager&, TFontChangeStates aFontChangeStates) {
  fInvalidateEvents.Include(TGlyphInvalidateEvent::gieCaption);
  if (aFontChangeStates.Contains(TFontChangeState::fsSettings) ||
      aFontChangeStates.Contains(TFontChangeState::fsOpenTypeFeatures))
    fInvalidateEvents.Include(TGlyphInvalidateEvent::gieGlyph);
  if (aFontChangeStates.Contains(TFontChangeState::fsMasters) ||
      aFontChangeStates.Contains(TFontChangeState::fsAxes)) {
    // Not left to EndDispatch: the masters or axes behind the base layer have changed, so the
    // layer and its metrics are taken from the container again before anything else uses them.
    if (TFontContainer* container = Container()) fBaseLayerInstance->Assign(container->LayerInstance());
    UpdateActiveLayer();
  }
}

void TControllerGlyph::GlyphsInserted(TFontContainerEventManager&, const TGlyphContainerList&) {}

void TControllerGlyph::GlyphsChanged(TFontContainerEventManager&, const TGlyphContainerList& aGlyphs) {
  // Changes to other glyphs are ignored. The pointers are compared, so the list has to hold the
  // very container this window shows.
  if (fAvailable && fGlyphContainer && std::find(aGlyphs.begin(), aGlyphs.end(), fGlyphContainer) != aGlyphs.end())
    fInvalidateEvents.Include(TGlyphInvalidateEvent::gieGlyph);
}

void TControllerGlyph::GlyphsDeleted(TFontContainerEventManager&, const TGlyphContainerList& aGlyphs) {
  if (fGlyphContainer && std::find(aGlyphs.begin(), aGlyphs.end(), fGlyphContainer) != aGlyphs.end()) {
    // The flag keeps EndDispatch from refreshing a glyph that is gone. The preview and the layer
    // instance are released before the pointer is cleared, while the glyph still exists.
    fInvalidateEvents.Include(TGlyphInvalidateEvent::gieGlyphDeleted);
    fAvailable = false;
    fPreviewLayer.reset();
    fLayerInstance.reset();
    // The glyph is freed at the end of the update; nothing may reach it.
    fGlyphContainer = nullptr;
    if (fSelection) fSelection->SetGlyph(nullptr);
  }
}

void TControllerGlyph::GlyphPropertiesChanged(TFontContainerEventManager&, const TGlyphContainerList& aGlyphs) {
  if (fGlyphContainer && std::find(aGlyphs.begin(), aGlyphs.end(), fGlyphContainer) != aGlyphs.end()) {
    fInvalidateEvents.Include(TGlyphInvalidateEvent::gieGlyph);
    fInvalidateEvents.Include(TGlyphInvalidateEvent::gieCaption);
  }
}

void TControllerGlyph::GlyphOutlineSelectionChanged(TFontContainerEventManager&, const TGlyphContainerList& aGlyphs) {
  // Asks ValidGlyph(), unlike the other listeners, so a selection change on a glyph that is
  // pending deletion causes no refresh.
  if (ValidGlyph() && std::find(aGlyphs.begin(), aGlyphs.end(), fGlyphContainer) != aGlyphs.end())
    fInvalidateEvents.Include(TGlyphInvalidateEvent::gieGlyph);
}

void TControllerGlyph::GlyphSyncSelection(TFontContainerEventManager&) {}

// --- status texts

bool TControllerGlyph::GetStatus(std::string& aHint, std::string& aHintInfo) {
  // The cursor position is filled in before the glyph is tested, so aHint is usable even when the
  // result is false; aHintInfo is empty without a valid glyph.
  aHint = ControllerFormat("(%.0f,%.0f)", CursorPositionInUnits_.X, CursorPositionInUnits_.Y);
  aHintInfo.clear();
  if (!ValidGlyph()) return false;
  using M = TGlyphMode;
  try {
    switch (fGlyphMode) {
      case M::GM_ContourWorkingPointStarted:
        // The wording follows the choice of matrix in PreparePaint: resize mode scales, otherwise
        // the edge handles skew and the remaining ones rotate. Top and bottom skew horizontally,
        // left and right vertically. A ScaleX of 1.25 reads as 125.00%, and angles are turned from
        // radians into degrees.
        if (ContourSelectionMode() == TContourSelectionMode::csmResize) {
          aHintInfo = ControllerFormat("Resizing: H:%.2f%% V:%.2f%%", fResizeRecord.ScaleX * 100,
                                       fResizeRecord.ScaleY * 100);
        } else if (fActiveWorkingPoint == TWorkingPoint::wpTop || fActiveWorkingPoint == TWorkingPoint::wpBottom) {
          aHintInfo = ControllerFormat("Horizontal skew: %.2f degrees", fSkewRecord.AngleX * 180 / M_PI, 0);
        } else if (fActiveWorkingPoint == TWorkingPoint::wpRight || fActiveWorkingPoint == TWorkingPoint::wpLeft) {
          aHintInfo = ControllerFormat("Vertical skew: %.2f degrees", fSkewRecord.AngleY * 180 / M_PI, 0);
        } else {
          aHintInfo = ControllerFormat("Rotating: %.2f degrees", fRotateRecord.TheAngle * 180 / M_PI, 0);
        }
        return true;
      case M::GM_MoveGuidelineDiagonalAngleStarted:
      case M::GM_MeasureStarted: return false;
      case M::GM_MoveBearingLeftStarted:
      case M::GM_MoveBearingRightStarted:
      case M::GM_MoveBearingTopStarted:
      case M::GM_MoveBearingBottomStarted:
      case M::GM_MovePointsStarted:
      case M::GM_MoveElementsStarted:
      case M::GM_MoveGuidelineDiagonalStarted:
      case M::GM_MoveGuidelineHorizontalStarted:
      case M::GM_MoveGuidelineVerticalStarted:
      case M::GM_MoveAnchorStarted: {
        // The press point is kept in canvas pixels, so it is converted before the subtraction. A
        // press at unit (100, 50) with the cursor at (130, 45) reads Move (30,-5).
        const TCoordinatePoint press = CanvasToUnits(StartPointObsolete.X, StartPointObsolete.Y);
        aHintInfo = ControllerFormat("Move (%.0f,%.0f)", CursorPositionInUnits_.X - press.X,
                                     CursorPositionInUnits_.Y - press.Y);
        return true;
      }
      case M::GM_KnifeStarted: {
        // The line comes from the drag data, which PreparePaint snaps before it asks the host to
        // update the status, so the length and angle match the line being drawn.
        const TDragData& d = *fDragData;
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "(%.0f,%.0f) - (%.0f,%.0f) length %1.3f angle %1.3f degrees",
                      d.PointStartUnits().X, d.PointStartUnits().Y, d.PointEndUnits().X, d.PointEndUnits().Y,
                      d.LenghtUnits(), d.AngleDegrees());
        aHintInfo = buffer;
        return true;
      }
      default: aHintInfo = StatusGlyphInfo(); return true;
    }
  } catch (const std::exception&) {
    return false;
  }
}

std::string TControllerGlyph::GetStatus() const {
  std::string hint, info;
  // The cast is needed because the two argument form is not const; it writes to nothing but its
  // arguments. Its result is dropped, so without a valid glyph the text is empty.
  const_cast<TControllerGlyph*>(this)->GetStatus(hint, info);
  return info;
}

std::string TControllerGlyph::StatusGlyphInfo() const {
  if (!ValidGlyph()) return {};
  // Starts with the glyph name and adds a description that depends on the selection mode. The text
  // grows in pieces, so an exception while reading the outline still leaves the name and whatever
  // was added before it.
  std::string text = fGlyphContainer->Name();
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return text;
  text += " -->      ";
  try {
    TGlyphLayerSelection& selection = layer->Selection();
    TOutlineElements& elements = layer->Outline().Elements();
    char buffer[256];
    if (InColorEditMode()) {
      const int32_t selected = NumberOfSelectedColorGlyphs();
      // In colour mode no selection shows the total, one shows its index and more show a count.
      // With a selection, the left and top of its box follow.
      if (selected == 0) {
        std::snprintf(buffer, sizeof buffer, "%d glyphs", layer->ColorGlyphCount());
      } else if (selected == 1) {
        std::snprintf(buffer, sizeof buffer, "Glyph [%d] selected", selection.ColorGlyphSelection()->ElementIndex(0));
      } else {
        std::snprintf(buffer, sizeof buffer, "%d glyphs selected", selected);
      }
      text += buffer;
      if (selected > 0) {
        const TDoubleRect box = ColorGlyphSelectionBoundingBoxUnits();
        std::snprintf(buffer, sizeof buffer, " (%d, %d)", Round32(box.Left), Round32(box.Top));
        text += buffer;
      }
    } else if (SelectionMode() == TElementSelectionMode::smElement) {
      const TElementSelectionInfo info = elements.SelectionInfo(selection.ElementSelection());
      // Contours alone, a mixture and components alone are worded separately: 2 components and 3
      // contours read as "2 components and 3 contours selected". Nothing selected falls through to
      // the outline's general text.
      if (info.SelectedComponents == 0) {
        if (info.SelectedContours == 0) {
          text += layer->Outline().GetStatusGlyphInfoBasic();
        } else if (info.SelectedContours == 1) {
          // Exactly one contour and no component is selected here, so entry 0 of the selection is
          // that contour.
          const int32_t index = selection.ElementSelection().ElementIndex(0);
          TOutlinePath* path = nullptr;
          if (elements.ElementAsPath(index, path)) {
            const TContour& contour = path->Contour();
            const char* kind = contour.BezierCurve() == TBezierCurve::bcQuadraticTTF ? "Quadratic " : "Cubic ";
            const char* shape = contour.Closed() ? "contour" : "open contour";
            const TContourDirection direction = contour.ContourDirection();
            const char* turn = direction == TContourDirection::cdClockwise          ? "clockwise"
                               : direction == TContourDirection::cdCounterClockwise ? "counter clockwise"
                                                                                     : "unknown";
            std::snprintf(buffer, sizeof buffer, "%s%s [%d] with %d nodes and %s direction selected", kind, shape,
                          index, contour.Count(), turn);
            text += buffer;
          }
        } else {
          std::snprintf(buffer, sizeof buffer, "%d contours selected", info.SelectedContours);
          text += buffer;
        }
      } else if (info.SelectedContours > 0) {
        std::snprintf(buffer, sizeof buffer, "%d components and %d contours selected", info.SelectedComponents,
                      info.SelectedContours);
        text += buffer;
      } else if (info.SelectedComponents == 1) {
        const int32_t index = selection.ElementSelection().ElementIndex(0);
        TOutlineComponent* component = nullptr;
        std::snprintf(buffer, sizeof buffer, "Selected component [%d] --> ", index);
        text += buffer;
        if (elements.ElementAsComponent(index, component)) text += component->Component().Info();
      } else {
        std::snprintf(buffer, sizeof buffer, "%d components selected", info.SelectedComponents);
        text += buffer;
      }
    } else if (SelectionMode() == TElementSelectionMode::smPoint) {
      text += selection.PointSelection().Count() > 0 ? layer->GetStatusGlyphInfoPoints()
                                                     : layer->Outline().GetStatusGlyphInfoBasic();
    }
  } catch (const std::exception&) {
    // The text built so far stays.
  }
  return text;
}

// --- enabling

bool TControllerGlyph::CanDelete() const {
  if (!ValidGlyph()) return false;
  TGlyphLayerSelection* s = LayerSelection();
  // Anchors are judged first and by the base layer, so the requirement of a master glyph layer
  // below does not apply to them. DeleteSelection handles them first as well.
  if (s && s->AnchorSelection() && !s->AnchorSelection()->Empty() &&
      dynamic_cast<const TFontMaster*>(fBaseLayerInstance->Layer()))
    return true;
  if (!fActiveLayerIsMaster || !s) return false;
  if (InColorEditMode()) return NumberOfSelectedColorGlyphs() > 0;
  if (SelectionMode() == TElementSelectionMode::smPoint) return s->PointSelection().Count() > 0;
  if (SelectionMode() == TElementSelectionMode::smElement) return s->ElementSelection().Count() > 0;
  return false;
}

bool TControllerGlyph::AllowCutToClipboard() const {
  // While the text tool runs, the clipboard commands refer to the typed text and not to the glyph,
  // so this is asked before the glyph is looked at.
  if (fGlyphMode == TGlyphMode::GM_TextToolStarted) return fSmartText->HasSelection();
  // Cutting changes the glyph and therefore needs a master layer; copying has no such condition.
  if (!ValidGlyph() || !fActiveLayerIsMaster) return false;
  // In colour mode the whole SVG document is what gets cut, so its size decides and the selected
  // colour layers do not matter.
  if (InColorEditMode()) return fGlyphContainer->ColorSVGDocument().Size() > 0;
  return NumberOfSelectedElements() > 0;
}

bool TControllerGlyph::AllowCopyToClipboard() const {
  if (fGlyphMode == TGlyphMode::GM_TextToolStarted) return fSmartText->HasSelection();
  if (!ValidGlyph()) return false;
  if (InColorEditMode()) return fGlyphContainer->ColorSVGDocument().Size() > 0;
  return NumberOfSelectedElements() > 0;
}

bool TControllerGlyph::AllowPasteOutlineFromClipboard() const {
  if (fGlyphMode == TGlyphMode::GM_TextToolStarted) return ControllerClipboardHas(kMimeText);
  // Covers just the outline formats; pictures are judged by AllowPasteImageFromClipboard.
  return ValidGlyph() && fActiveLayerIsMaster &&
         (ControllerClipboardHas(kMimeContourData) || ControllerClipboardHas(kMimeSelection));
}

bool TControllerGlyph::AllowPasteImageFromClipboard() const {
  if (!ValidGlyph() || !fActiveLayerIsMaster || !fFontManager) return false;
  return InColorEditMode() ? fFontManager->ClipboardHasSVG() : fFontManager->ClipboardHasImage();
}

// --- selection commands

void TControllerGlyph::SelectAll() {
  if (fGlyphMode == TGlyphMode::GM_TextToolStarted) {
    fSmartText->SetSelStart(0);
    fSmartText->SetSelEnd(fSmartText->Count());
    return;
  }
  TGlyphLayerSelection* s = LayerSelection();
  // The text tool had to be handled above, since InNormalMode() is false while it runs.
  if (!InNormalMode() || !s) return;
  TUpdateBracket bracket(*this);
  // An outline without contours has no points of its own to offer, so its elements are selected
  // even in point mode.
  if (InColorEditMode())
    s->SelectAllColorGlyphs();
  else if (!ActiveLayer()->Outline().HasContours())
    s->SelectAllElements();
  else if (SelectionMode() == TElementSelectionMode::smElement) {
    // Works in two steps in element mode: the first call selects the contours, and a second one,
    // finding them all selected, takes in the components too.
    if (s->AllContoursSelected())
      s->SelectAllElements();
    else
      s->SelectAllContours();
  } else if (SelectionMode() == TElementSelectionMode::smPoint)
    s->SelectAllPoints();
}

void TControllerGlyph::InvertSelection() {
  TGlyphLayerSelection* s = LayerSelection();
  if (!InNormalMode() || !s) return;
  TUpdateBracket bracket(*this);
  // Must come before the next test, because InColorEditMode() is true for SVG as well as for COLR.
  if (SelectionMode() == TElementSelectionMode::smColorSVG)
    return;  // an SVG document has no layers to select
  if (InColorEditMode())
    s->InvertAllColorGlyphs();
  else if (SelectionMode() == TElementSelectionMode::smPoint)
    s->InvertAllPoints();
  else
    s->InvertAllElements();
}

void TControllerGlyph::DeselectSelection() {
  if (fGlyphMode == TGlyphMode::GM_TextToolStarted) {
    // Moving the start to the end leaves an empty range, with the cursor where the selection
    // ended.
    fSmartText->SetSelStart(fSmartText->SelEnd());
    return;
  }
  TGlyphLayerSelection* s = LayerSelection();
  if (!InNormalMode() || !s) return;
  TUpdateBracket bracket(*this);
  if (InColorEditMode())
    s->ClearColorGlyphSelection();
  else if (SelectionMode() == TElementSelectionMode::smPoint && ActiveLayer()->Outline().HasContours())
    s->ClearPointSelection();
  else
    s->ClearElementSelection();
}

void TControllerGlyph::DeleteSelection() {
  if (!ValidGlyph() || !fFontManager) return;
  TGlyphLayerSelection* s = LayerSelection();
  if (!s) return;
  // Selected anchors are deleted on their own and the method ends, so points or elements selected
  // at the same time survive. Without an active master nothing is deleted.
  if (s->AnchorSelection() && !s->AnchorSelection()->Empty()) {
    TFontMaster* master = fActiveLayerMaster ? fActiveLayerMaster->Master() : nullptr;
    if (master) fFontManager->DeleteAnchors(*fGlyphContainer, *master);
    return;
  }
  if (!fSelection) return;
  if (InColorEditMode())
    fFontManager->DeleteSelectedColorGlyphs(GlyphIndex());
  else if (SelectionMode() == TElementSelectionMode::smElement)
    fSelection->DeleteSelectedElements();
  else if (SelectionMode() == TElementSelectionMode::smPoint)
    fSelection->DeleteSelectedPoints(false);
}

void TControllerGlyph::CutSelection() {
  if (fGlyphMode == TGlyphMode::GM_TextToolStarted) return TextToolClipboard(TCursorAction::caCut);
  // Cutting is refused in the middle of a drag, since the layer would change under the preview
  // that PreparePaint builds from it.
  if (fGlyphMode == TGlyphMode::GM_TextToolStarted || !InNormalMode() || !fSelection || !ValidGlyph()) return;
  if (InColorEditMode()) {
    // The colour glyph's SVG document goes to the clipboard and leaves the
    // glyph in one undoable step; the outline, not shown here, stays.
    if (!fFontManager || !fActiveLayerIsMaster || !fFontManager->CopyGlyphAsColor(GlyphIndex())) return;
    // Loading an empty stream is what removes the document. It happens after a successful copy, so
    // a failed copy leaves the glyph as it was.
    TMemoryStream empty;
    fFontManager->ColorSVGLoadFromStream(GlyphIndex(), empty);
    return;
  }
  fSelection->CutSelectedContours();
}

void TControllerGlyph::CopySelection() {
  if (fGlyphMode == TGlyphMode::GM_TextToolStarted) return TextToolClipboard(TCursorAction::caCopy);
  if (fGlyphMode == TGlyphMode::GM_TextToolStarted || !InNormalMode() || !fSelection || !ValidGlyph()) return;
  // Like cutting, this takes the glyph's colour document as a whole, whichever colour layers are
  // selected.
  if (InColorEditMode()) {
    if (fFontManager) fFontManager->CopyGlyphAsColor(GlyphIndex());
    return;
  }
  fSelection->CopySelectedContours();
}

void TControllerGlyph::PasteSelection() {
  if (fGlyphMode == TGlyphMode::GM_TextToolStarted) return TextToolClipboard(TCursorAction::caPaste);
  if (fGlyphMode == TGlyphMode::GM_TextToolStarted || !InNormalMode() || !fSelection || !ValidGlyph()) return;
  SyncNeeded();
  // The clipboard may offer several formats at once and the first match wins: glyph selection,
  // contour data, file names, then a picture. The richer formats come first so that outlines are
  // not pasted as an image.
  if (ControllerClipboardHas(kMimeSelection)) {
    fSelection->PasteSelectedGlyphsToGlyph(SelectionMode() == TElementSelectionMode::smColorCOLR);
    return;
  }
  if (ControllerClipboardHas(kMimeContourData)) {
    fSelection->PasteContours();
    return;
  }
  const std::vector<std::string> files = ControllerClipboardFileNames();
  if (!files.empty()) {
    // SVG mode takes the first file alone, as a glyph holds one document; other modes pass on the
    // whole list.
    if (SelectionMode() == TElementSelectionMode::smColorSVG && fFontManager)
      fFontManager->ColorSVGLoadFromFilePerform(GlyphIndex(), files.front());
    else
      fSelection->ImportFromFiles(files);
    return;
  }
  if (InColorEditMode()) {
    // On a layer that is not a master nothing is pasted in colour mode; the outline import below
    // is not tried instead.
    if (fFontManager && fActiveLayerIsMaster) fFontManager->ImportGlyphColorFromClipBoard(GlyphIndex());
    return;
  }
  fSelection->ImportGlyphOutlineFromClipBoard();
}

// --- the command table

void TControllerGlyph::ActionAlign(TAlignAction aAlignAction) {
  if (!fSelection || !ValidLayer()) return;
  // The colour modes match neither branch, so aligning does nothing there. ActionDistribute
  // follows the same rule.
  if (SelectionMode() == TElementSelectionMode::smElement)
    fSelection->ActionOutlineElementsAlign(aAlignAction);
  else if (SelectionMode() == TElementSelectionMode::smPoint)
    fSelection->ActionOutlinePointsAlign(aAlignAction);
}

void TControllerGlyph::ActionDistribute(TDistributeAction aDistributeAction) {
  if (!fSelection || !ValidLayer()) return;
  if (SelectionMode() == TElementSelectionMode::smElement)
    fSelection->ActionOutlineElementsDistribute(aDistributeAction);
  else if (SelectionMode() == TElementSelectionMode::smPoint)
    fSelection->ActionOutlinePointsDistribute(aDistributeAction);
}

void TControllerGlyph::ActionOrder(TOrderAction aOrderAction) {
  if (!ValidLayer()) return;
  // Colour layers are ordered by the font manager using the glyph index, outline elements by the
  // selection helper using the current selection.
  if (InColorEditMode()) {
    if (fFontManager) fFontManager->ColorGlyphOrder(GlyphIndex(), aOrderAction);
  } else if (fSelection) {
    fSelection->ActionOutlineElementsOrder(aOrderAction);
  }
}

void TControllerGlyph::AddCompositeGlyphMember() {
  // The commands from here to Decompose pass straight to the selection helper, directly or through
  // ContoursOperation, and do nothing when there is none.
  if (fSelection) fSelection->ShowAddCompositeGlyphMember();
}
void TControllerGlyph::AddSelectedPoints() {
  if (fSelection) fSelection->AddSelectedPoints();
}
void TControllerGlyph::ChangeSelectedContoursDirection() {
  if (fSelection) fSelection->ChangeDirectionSelectedContours();
}
void TControllerGlyph::ChangeSelectedPointsCurveKind(bool aCurveKind) {
  if (fSelection) fSelection->GlyphSelectedPointsChangeCurveKind(aCurveKind);
}
void TControllerGlyph::ClearElements() {
  if (fSelection) fSelection->ActionGlyphMakeEmpty();
}
void TControllerGlyph::Colorize() {
  if (fSelection) fSelection->Colorize();
}
void TControllerGlyph::ColrToSvg() {
  if (fSelection) fSelection->ColrToSvg();
}
void TControllerGlyph::Decolorize() {
  if (fSelection) fSelection->Decolorize();
}
void TControllerGlyph::CustomFormula() {
  if (fSelection) fSelection->CustomFormula();
}
void TControllerGlyph::OptimizeContours() {
  if (fSelection) fSelection->OptimizeContours();
}
void TControllerGlyph::SetFirstPoint() {
  if (fSelection) fSelection->SetFirstPoint();
}
void TControllerGlyph::CompleteComposites(TCompleteCompositesAction aAction) {
  if (fSelection) fSelection->CompleteComposites(aAction);
}
void TControllerGlyph::ContoursOperation(TMSIOperation aOperation) {
  if (fSelection) fSelection->ContoursOperation(aOperation);
}
void TControllerGlyph::Union() { ContoursOperation(TMSIOperation::opUnion); }
void TControllerGlyph::ConvertGlyphOutlines(TBezierCurve aConvertTo) {
  if (fSelection) fSelection->ActionConvertCurves(aConvertTo);
}
void TControllerGlyph::Decompose() {
  if (fSelection) fSelection->ActionGlyphDecompose();
}
void TControllerGlyph::ImportImage() {
  // The import goes ahead only when the selection helper exists and answers the synchronisation
  // with true.
  if (!fFontManager || !SyncNeeded()) return;
  fFontManager->ImportImage();
}
void TControllerGlyph::PasteSelectedGlyphsToGlyph() {
  if (fSelection) fSelection->PasteSelectedGlyphsToGlyph(SelectionMode() == TElementSelectionMode::smColorCOLR);
}

void TControllerGlyph::StartNewRectangle() {
  if (!ValidLayer()) return;
  // The shape is stored before the mode is set, because SetGlyphMode notifies the host, which may
  // already ask what is to be drawn. StartNewEllipse keeps the same order.
  fObjectType = TObjectType::Rectangle;
  SetGlyphMode(TGlyphMode::GM_NewObjectStart);
}

void TControllerGlyph::StartNewEllipse() {
  if (!ValidLayer()) return;
  fObjectType = TObjectType::Ellipse;
  SetGlyphMode(TGlyphMode::GM_NewObjectStart);
}

// --- painting

TBaseGlyphLayer* TControllerGlyph::MovingLayer() const { return fPreviewLayer.get(); }

void TControllerGlyph::BuildPreviewLayer() {
  // Makes a temporary copy of the active layer on which a drag can be shown without touching the
  // glyph. The field is cleared first and filled last, so it stays null if there is no layer or if
  // copying throws. The callers test for that.
  fPreviewLayer.reset();
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer || !fGlyphContainer) return;
  auto preview = std::make_unique<TGlyphLayerTemp>(&fGlyphContainer->Layers(), fBaseLayerInstance->Layer());
  preview->Duplicate_C222(layer, false, true);
  // Changes to the preview notify nobody.
  preview->Outline().fOnChange = nullptr;
  // The drag code in PreparePaint walks the preview's selection to find what to transform, so
  // without this copy nothing would move.
  preview->GetSelection().Assign(layer->Selection());
  preview->SetSelectionMode(layer->SelectionMode());
  fPreviewLayer = std::move(preview);
}

void TControllerGlyph::PreparePaint() {
  // Works in a fixed order: resolve the layer, build and transform the preview for the current
  // tool, tell the host, then fill the painter. FinishPaint must follow once the painting is done,
  // as the painter is given pointers into the preview.
  fPreviewLayer.reset();
  if (!fAvailable) return;
  UpdateActiveLayer();
  // Without a valid glyph neither the host nor the painter is updated; PaintTheGlyph then skips
  // its callback.
  if (!ValidGlyph()) return;
  using M = TGlyphMode;
  switch (fGlyphMode) {
    // Clears what a finished drag left behind, so the next one starts without an old offset or
    // snap.
    case M::GM_None: fDragData->ResetAll(); break;
    case M::GM_RectangleSelectionStarted:
    case M::GM_FreehandStarted:
      // The selection the release would leave, on the preview layer's own
      // copy (its shown selection is the glyph's).
      if (fGlyphMode == M::GM_RectangleSelectionStarted) BuildRectangleOutline();
      BuildPreviewLayer();
      // Skipped in colour mode, where the rectangle or freehand outline does not pick points or
      // elements.
      if (fPreviewLayer && fFreehandContour && ActiveLayer() && !InColorEditMode()) {
        TGlyphLayerSelection& copy = fPreviewLayer->OwnSelection();
        copy.Assign(ActiveLayer()->Selection());
        SelectInsideOutline(*fPreviewLayer, copy, *fFreehandContour, false);
      }
      break;
    case M::GM_MoveBearingLeftStarted:
    case M::GM_MoveBearingRightStarted:
    case M::GM_MoveGuidelineDiagonalStarted: CalculateBestEnd(); break;
    case M::GM_MovePointsStarted: {
      BuildPreviewLayer();
      // The snaps come before CalculateBestEnd and DiffUnits() is read after it, so the points are
      // drawn at the snapped offset and not at the raw cursor distance.
      SnapToGuidelines();
      SnapToPoints();
      SnapToGridLines();
      CalculateBestEnd();
      if (!fPreviewLayer) break;
      const TPointActions actions = PointActions();
      fPreviewLayer->Outline().Elements().DoMovePoints(fPreviewLayer->Selection().PointSelection(),
                                                       fDragData->DiffUnits().X, fDragData->DiffUnits().Y, actions,
                                                       nullptr);
      break;
    }
    case M::GM_MoveElementsStarted:
    case M::GM_MoveAnchorStarted: {
      // An anchor drag needs just the snapped end position, so its preview stays an unchanged
      // copy; the elements are moved further down.
      if (fGlyphMode == M::GM_MoveAnchorStarted) {
        SnapToGuidelines();
        SnapToGridLines();
        CalculateBestEnd();
      }
      BuildPreviewLayer();
      if (fGlyphMode == M::GM_MoveElementsStarted) SnapElementBox();
      if (!fPreviewLayer || fGlyphMode != M::GM_MoveElementsStarted) break;
      // The offset becomes a matrix so that contours and components can be moved by the same call.
      // An offset of (10, -5) shifts each selected element by 10 to the right and 5 down.
      TCM m = kIdentityCM;
      TranslateCM(m, fDragData->DiffUnits().X, fDragData->DiffUnits().Y);
      TOutlineElements& elements = fPreviewLayer->Outline().Elements();
      const TElementSelection& selection = fPreviewLayer->Selection().ElementSelection();
      for (int32_t i = 0; i < selection.Count(); ++i)
        if (elements.ValidIndex(selection.ElementIndex(i))) elements.Items(selection.ElementIndex(i))->TransMatrix(m);
      break;
    }
    case M::GM_PointWorkingPointStarted:
    case M::GM_ContourWorkingPointStarted: {
      BuildPreviewLayer();
      if (!fPreviewLayer) break;
      const bool points = fGlyphMode == M::GM_PointWorkingPointStarted;
      TCM m = kIdentityCM;
      bool apply = true;
      // Picks the matrix. Points are transformed in resize mode only; in another point mode the
      // preview stays as copied. Elements are resized in resize mode, otherwise skewed by an edge
      // handle or rotated by one of the others, which is the distinction the status text makes.
      if (points) {
        apply = PointSelectionMode() == TPointSelectionMode::psmResize;
        m = fResizeRecord.Matrix();
      } else if (ContourSelectionMode() == TContourSelectionMode::csmResize) {
        m = fResizeRecord.Matrix();
      } else if (IsVerticalEdgeHandle(fActiveWorkingPoint) || IsHorizontalEdgeHandle(fActiveWorkingPoint)) {
        m = fSkewRecord.Matrix();
      } else {
        m = fRotateRecord.Matrix();
      }
      if (!apply) break;
      TOutlineElements& elements = fPreviewLayer->Outline().Elements();
      if (points) {
        const TPointSelection& selection = fPreviewLayer->Selection().PointSelection();
        // Nodes are changed one at a time, since a contour may be selected in part. An index pair
        // that no longer names a node is passed over.
        for (int32_t i = 0; i < selection.Count(); ++i) {
          TTrueTypePoint* node = nullptr;
          if (elements.GetNode(selection.ElementIndex(i), selection.PointIndex(i), node))
            node->Coordinate = TransformPointByCM(m, node->Coordinate);
        }
      } else {
        const TElementSelection& selection = fPreviewLayer->Selection().ElementSelection();
        for (int32_t i = 0; i < selection.Count(); ++i)
          if (elements.ValidIndex(selection.ElementIndex(i)))
            elements.Items(selection.ElementIndex(i))->TransMatrix(m);
      }
      break;
    }
    case M::GM_OutlineSelectedStarted:
      BuildPreviewLayer();
      // The drag distance is in canvas pixels and is divided by the zoom to get units: 3 pixels at
      // a zoom of 0.5 are 6 units.
      if (fPreviewLayer)
        fPreviewLayer->Outline().Elements().PerformSegmentMove(
            CanvasToUnits(StartPointObsolete.X, StartPointObsolete.Y), CursorPositionInUnits_,
            fDragDist / ActualZoomFactor());
      break;
    case M::GM_GuidelineHorizontalStarted:
    case M::GM_MoveGuidelineHorizontalStarted: SnapGuidelineMove(true); break;
    case M::GM_GuidelineVerticalStarted:
    case M::GM_MoveGuidelineVerticalStarted: SnapGuidelineMove(false); break;
    case M::GM_MeasureStart:
    // Measuring snaps to guidelines and points but not to the grid, in contrast to the knife and
    // new objects below.
    case M::GM_MeasureStarted:
      SnapToGuidelines();
      SnapToPoints();
      CalculateBestEnd();
      break;
    case M::GM_KnifeStarted:
    case M::GM_NewObjectStarted:
      SnapToGuidelines();
      SnapToPoints();
      SnapToGridLines();
      CalculateBestEnd();
      break;
    default: break;
  }
  // Comes after the snapping because the rulers and the status text show values from the drag
  // data.
  if (fControllerGlyphActions) {
    fControllerGlyphActions->UpdateRulers();
    fControllerGlyphActions->UpdateStatus();
    fControllerGlyphActions->UpdateHintingIndicator();
  }
  if (TGlyphEditPainterBase* p = fGlyphEditPainter) {
    if (fFontManager) {
      p->fFontContainer = Container();
      p->fVellumforgeProject = &fFontManager->Project();
    }
    p->fLayer = fBaseLayerInstance->Layer();
    p->fActiveMetrics = ActiveMetrics();
    // A plain pointer into the layer instance, good until the next UpdateActiveLayer(), which is
    // why it is set again on each repaint.
    p->fActiveLayer = ActiveLayer();
    p->fMovingLayer = fPreviewLayer.get();
    p->fSmartText = fSmartText.get();
    p->fGlyphMode = fGlyphMode;
    p->fScaleFactor = ActualZoomFactor();
    p->fScrollPos = fControllerGlyphActions ? fControllerGlyphActions->GetScrollPosition() : TCoordinatePoint{};
    // Hides the extras while the hand tool is chosen or dragging, and whenever a canvas hide mode
    // is set.
    p->fShowAll = fGlyphMode != M::GM_HandStart && fGlyphMode != M::GM_HandStarted &&
                  CanvasHideMode == TCanvasHideMode::hmNone;
    p->fAlternateIndex = fControllerFontActions ? fControllerFontActions->AlternateIndex() : 0;
    FillPainterInputs();

    TextRunToPainter();
  }
  FillConstructionToolInputs();
}

void TControllerGlyph::FinishPaint() {
  if (TGlyphEditPainterBase* p = fGlyphEditPainter) {
    // Both belong to the preview layer, which goes now.
    p->fMovingLayer = nullptr;
    p->fSelection = nullptr;
  }
  // Also makes MovingLayer() return null between repaints, so a preview is not mistaken for a
  // layer of the glyph.
  fPreviewLayer.reset();
}

void TControllerGlyph::PaintTheGlyph(const std::function<void(TGlyphEditPainterBase&)>& aPaint) {
  // Runs the callback between PreparePaint and FinishPaint. FinishPaint is reached after an
  // exception too, which is then passed on, so the painter does not keep pointers to a preview
  // that is later freed.
  PreparePaint();
  try {
    // The callback is skipped without a painter or a valid glyph, but the clean-up below still
    // runs.
    if (aPaint && fGlyphEditPainter && ValidGlyph()) aPaint(*fGlyphEditPainter);
  } catch (...) {
    FinishPaint();
    throw;
  }
  FinishPaint();
}

}  // namespace vf
