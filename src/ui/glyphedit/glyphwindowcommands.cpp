// The glyph window's editing commands as its menus and the main window call
// them: each goes through the window's selection helper (which makes the
// font controller's selection this window's glyph first) or, after a
// SyncNeeded, straight to the font controller.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/namingrules.h"
#include "fontdata/tagsettings.h"
#include "foundation/smarttext.h"
#include "foundation/stream.h"
#include "foundation/xmldocument.h"
#include "geometry/truetypepoint.h"
#include "outline/compositemember.h"
#include "outline/glyphaccess.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/clipboardaccess.h"
#include "project/guidelinesettings.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/freedraw.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "ui/overview/searchquery.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Whether every selected point lies on one contour.
bool WindowPointsOnOneContour(const TPointSelection& aPoints) {
  // Each index is compared with the first, so a single selected point skips the loop and counts as
  // being on one contour.
  for (int i = 1; i < aPoints.Count(); ++i)
    if (aPoints.ElementIndex(i) != aPoints.ElementIndex(0)) return false;
  // With nothing selected the loop finds no mismatch either; the count check turns that case into
  // false.
  return aPoints.Count() > 0;
}

// The midpoint is the same whichever of Top and Bottom is larger: Left 100, Right 300, Top 700,
// Bottom 0 gives (200, 350).
TCoordinatePoint WindowBoxCentre(const TDoubleRect& aBox) {
  return {(aBox.Left + aBox.Right) / 2, (aBox.Top + aBox.Bottom) / 2};
}

// Replaces only the first %s, by plain text substitution: a percent sign in the user's search text
// is not read as a format. A format without the mark comes back unchanged.
std::string WindowReplaceQueryMark(const std::string& aFormat, const std::string& aText) {
  std::string result = aFormat;
  const size_t at = result.find("%s");
  if (at != std::string::npos) result.replace(at, 2, aText);
  return result;
}

}  // namespace

// --- state the main window reads

TGlyphType TControllerGlyph::ActiveLayerOutlineType() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer ? layer->Outline().GlyphType() : TGlyphType::gtEmpty;
}

// Takes a snapshot of counts for the caller. Fields that do not apply to the current state keep
// the defaults of TGlyphWindowSelection, and without an active layer that is the whole record.
TGlyphWindowSelection TControllerGlyph::SelectionState() const {
  TGlyphWindowSelection state;
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return state;
  TGlyphLayerSelection& s = layer->Selection();
  state.fElementCount = layer->Outline().Elements().Count();
  // Only the selection kind of the current mode is reported, so elements still selected while the
  // window is in point mode do not show up in the counts.
  const TElementSelectionMode mode = SelectionMode();
  if (mode == TElementSelectionMode::smElement) {
    state.fSelectedElements = s.ElementSelection().Count();
    // An index has a meaning only for a single selected element; with none or several the default
    // stays.
    if (state.fSelectedElements == 1) state.fSelectedElementIndex = s.ElementSelection().ElementIndex(0);
  } else if (mode == TElementSelectionMode::smPoint) {
    state.fSelectedPoints = s.PointSelection().Count();
    state.fPointsOnOneContour = WindowPointsOnOneContour(s.PointSelection());
  }
  // Colour layers are reported in whatever mode the window is. Their list belongs to the glyph
  // while their selection belongs to the layer, and that selection may be absent.
  if (fGlyphContainer) {
    state.fColorLayerCount = fGlyphContainer->ColorGlyphs().Count();
    if (TElementSelection* colour = s.ColorGlyphSelection()) {
      state.fSelectedColorLayers = colour->Count();
      if (state.fSelectedColorLayers == 1) state.fSelectedColorLayerIndex = colour->ElementIndex(0);
    }
  }
  return state;
}

// In colour edit mode only colour layers count, so selected points or elements do not make this
// true there.
bool TControllerGlyph::HasSelection() const {
  if (!ValidLayer()) return false;
  if (InColorEditMode()) return NumberOfSelectedColorGlyphs() > 0;
  return NumberOfSelectedPoints() > 0 || NumberOfSelectedElements() > 0;
}

std::string TControllerGlyph::GetStatusDetail() const {
  std::string hint, info;
  // The cast is needed because GetStatus is not const. It fills two strings and only the first is
  // handed on; a false result gives an empty string.
  if (!const_cast<TControllerGlyph*>(this)->GetStatus(hint, info)) return {};
  return hint;
}

bool TControllerGlyph::AllowPasteBackgroundFromClipboard() const {
  return fFontManager && fFontManager->ClipboardHasImage();
}

bool TControllerGlyph::AllowAddCompositeGlyphMember() const {
  return ValidLayer() && fActiveLayerIsMaster && !InColorEditMode();
}

bool TControllerGlyph::ContainsElements() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  return layer && fActiveLayerIsMaster && layer->Outline().Elements().Count() > 0;
}

// Stricter than ContainsElements: the outline must not just have elements, at least one must be
// selected, and colour edit mode rules it out.
bool TControllerGlyph::CanEditContours() const {
  return ValidLayer() && fActiveLayerIsMaster && !InColorEditMode() && NumberOfSelectedElements() > 0;
}

// Null unless exactly one element is selected and that element is a component; a selected contour
// gives null too. SelectedComponentGlyph builds on this.
TOutlineComponent* TControllerGlyph::GetSelectedGlyphMember() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  // The count is tested first because ElementIndex(0) below needs an entry to read.
  if (!layer || NumberOfSelectedElements() != 1) return nullptr;
  TOutlineComponent* component = nullptr;
  const int32_t index = layer->Selection().ElementSelection().ElementIndex(0);
  return layer->Outline().Elements().ElementAsComponent(index, component) ? component : nullptr;
}

// Gives -1 both when no single component is selected and when the component has no glyph to refer
// to, so callers must test for it before using the index.
int32_t TControllerGlyph::SelectedComponentGlyph() const {
  TOutlineComponent* component = GetSelectedGlyphMember();
  TGlyphAccess* glyph = component ? component->Component().GetGlyph() : nullptr;
  return glyph ? glyph->GetGlyphIndex() : -1;
}

int32_t TControllerGlyph::SelectedColorLayerGlyph() const {
  TGlyphLayerSelection* s = LayerSelection();
  TElementSelection* colour = s ? s->ColorGlyphSelection() : nullptr;
  if (!colour || colour->Count() != 1 || !fGlyphContainer) return -1;
  const int32_t index = colour->ElementIndex(0);
  const TColorGlyphs& layers = fGlyphContainer->ColorGlyphs();
  // The index comes from the layer's selection but the list from the glyph, so it is checked
  // against the list before use. An entry without a glyph also gives -1.
  if (!layers.ValidIndex(index) || !layers.Items(index).fGlyph) return -1;
  return layers.Items(index).fGlyph->GlyphIndex();
}

bool TControllerGlyph::CanAddAnchor() const {
  // Anchors can be added only on a font master. The pointer form of dynamic_cast yields null for
  // other kinds of layer, and AddAnchorAtPopupPosition relies on this whole test before it
  // dereferences the glyph and the layer.
  return ValidGlyph() && fBaseLayerInstance->Layer() && dynamic_cast<const TFontMaster*>(fBaseLayerInstance->Layer());
}

// --- view

void TControllerGlyph::SetActualZoomFactor(double aValue) {
  // The new zoom is only passed to the view; nothing is stored here, and without a view the call
  // has no effect.
  if (fControllerGlyphActions) fControllerGlyphActions->SetActualZoomFactor(aValue, true);
}

// --- undo

void TControllerGlyph::PerformUndo(int aCount) {
  // Undo, redo and repeat are ignored outside normal mode, so they cannot change the font while
  // the window is in another mode.
  if (fFontManager && InNormalMode()) fFontManager->PerformUndo(aCount);
}

void TControllerGlyph::PerformRedo(int aCount) {
  if (fFontManager && InNormalMode()) fFontManager->PerformRedo(aCount);
}

void TControllerGlyph::PerformRepeat() {
  if (fFontManager && InNormalMode()) fFontManager->PerformRepeat();
}

// --- outline commands

void TControllerGlyph::MakeEmpty() {
  if (fSelection && ValidGlyph()) fSelection->ActionGlyphMakeEmpty();
}

void TControllerGlyph::JoinPoints() {
  if (fSelection && ValidLayer()) fSelection->JoinContours();
}

void TControllerGlyph::SplitPoints() {
  if (fSelection && ValidLayer()) fSelection->SplitContours();
}

// Common path of the four point commands below. They pass a distance of zero and a single action,
// so the move command serves only to carry that action to the selected points.
void TControllerGlyph::GlyphSimpleMoveSelectedPoints(double aDiffX, double aDiffY, TPointActions aActions) {
  if (fSelection && ValidLayer()) fSelection->GlyphMoveSelectedPoints(aDiffX, aDiffY, aActions);
}

void TControllerGlyph::SelectedPointsForceG1() {
  GlyphSimpleMoveSelectedPoints(0, 0, TPointActions{TPointAction::paSetForceG1});
}

void TControllerGlyph::SelectedPointsForceAlign() {
  GlyphSimpleMoveSelectedPoints(0, 0, TPointActions{TPointAction::paForceAlign});
}

void TControllerGlyph::SelectedPointsHarmonize() {
  GlyphSimpleMoveSelectedPoints(0, 0, TPointActions{TPointAction::paSetForceHarmonize});
}

void TControllerGlyph::SelectedPointsRound() {
  GlyphSimpleMoveSelectedPoints(0, 0, TPointActions{TPointAction::paSetForceRound});
}

// Gives commands that need a selection something to work on. An existing selection is kept; an
// empty one becomes all points in point mode and all elements in any other mode.
void TControllerGlyph::SelectAllElementsWhenNone() {
  TGlyphLayerSelection* s = LayerSelection();
  if (!s) return;
  // The bracket spans the selection change and closes when the method returns, so callers measure
  // the selection after the update has ended.
  TUpdateBracket bracket(*this);
  if (SelectionMode() == TElementSelectionMode::smPoint) {
    if (s->PointSelection().Count() == 0) s->SelectAllPoints();
  } else if (s->ElementSelection().Count() == 0) {
    s->SelectAllElements();
  }
}

// Mirrors by scaling about the middle of the selection, so it stays in place: with the centre at x
// 200, a factor of -1 takes x 100 to 200 - (100 - 200) = 300.
void TControllerGlyph::FlipSelection(double aScaleX, double aScaleY) {
  if (!ValidLayer()) return;
  TCoordinatePoint centre{0, 0};
  const TElementSelectionMode mode = SelectionMode();
  if (mode == TElementSelectionMode::smElement) {
    // The selection must be filled before the box is measured, otherwise the centre would come
    // from an empty selection. In modes other than element and point the centre stays at the
    // origin.
    SelectAllElementsWhenNone();
    centre = WindowBoxCentre(SelectionBoundingBoxUnitsElements());
  } else if (mode == TElementSelectionMode::smPoint) {
    SelectAllElementsWhenNone();
    centre = WindowBoxCentre(PointSelectionBoundingBoxUnits());
  }
  ApplyScale(aScaleX, aScaleY, centre);
}

// Rotates elements even when the window is in point mode. That is why it does not use
// SelectAllElementsWhenNone, which would select points there.
void TControllerGlyph::RotateSelection(double aDegrees) {
  if (!fSelection || !ValidLayer() || InColorEditMode()) return;
  TGlyphLayerSelection* s = LayerSelection();
  if (s->ElementSelection().Count() == 0) {
    // The inner block closes the bracket before the bounding box is read below.
    TUpdateBracket bracket(*this);
    s->SelectAllElements();
  }
  const TCoordinatePoint centre = WindowBoxCentre(SelectionBoundingBoxUnitsElements());
  TRotateRecord rotation;
  rotation.PerformPoint = centre;
  // The record takes radians: 90 degrees becomes 90 * pi / 180, about 1.5708.
  rotation.TheAngle = aDegrees * std::numbers::pi / 180;
  fSelection->GlyphTransformSelectedElements("Rotate Elements", rotation.Matrix());
}

void TControllerGlyph::ElementSelectionRotate90DegLeft() {
  if (!ValidLayer()) return;
  // A quarter turn in radians, pi / 2 in single precision. Nothing is selected here first, so the
  // centre is that of the elements selected at the time of the call.
  ApplyRotation(static_cast<double>(1.5707963705062866f), WindowBoxCentre(SelectionBoundingBoxUnitsElements()));
}

void TControllerGlyph::ElementSelectionRotate90DegRight() {
  if (!ValidLayer()) return;
  // Three quarters of a turn in the same sense as the left rotation, 3 * pi / 2, which ends where
  // a quarter turn the other way would.
  ApplyRotation(static_cast<double>(4.71238899230957f), WindowBoxCentre(SelectionBoundingBoxUnitsElements()));
}

void TControllerGlyph::Transform() {
  if (fSelection && ValidGlyph()) fSelection->Transform();
}

void TControllerGlyph::SetAsMask() {
  if (fSelection && ValidGlyph()) fSelection->ActionOutlineSetAsMask();
}

void TControllerGlyph::AddToMask() {
  if (fSelection && ValidGlyph()) fSelection->ActionOutlineAddToMask();
}

void TControllerGlyph::ClearMask() {
  if (fSelection && ValidGlyph()) fSelection->ActionOutlineClearMask();
}

void TControllerGlyph::SwapWithMask() {
  // The selection helper has no swap command, so this one goes to the font controller directly.
  // SyncNeeded stands last because it changes the controller's selection, which should happen only
  // once the other checks have passed; on false the command would have no glyph to work on.
  if (!fFontManager || !ValidGlyph() || !SyncNeeded()) return;
  fFontManager->ActionOutlineSwapWithMask(TSelectionTarget::stActiveLayer);
}

void TControllerGlyph::SplitSelfIntersectingContours() {
  if (fSelection && ValidLayer()) fSelection->SplitSelfIntersectingContours();
}

void TControllerGlyph::ToggleOpenContours() {
  if (fSelection && ValidLayer()) fSelection->ToggleOpenContours();
}

void TControllerGlyph::ExtendCorner() {
  if (fSelection && ValidLayer()) fSelection->ExtendCorner();
}

void TControllerGlyph::AddOverlap() {
  if (fSelection && ValidLayer()) fSelection->AddOverlap();
}

void TControllerGlyph::ShowReplaceCompositeGlyphMember() {
  if (fSelection && ValidLayer()) fSelection->ShowReplaceCompositeGlyphMember();
}

void TControllerGlyph::CompositesAutoAttach(bool aActivate) {
  if (fSelection && ValidGlyph()) fSelection->CompositesAutoAttach(aActivate);
}

void TControllerGlyph::TurnIntoComponent(const std::string& aGlyphName) {
  // An empty name is ignored, so a caller may pass on a cancelled or blank entry unchecked.
  if (fSelection && ValidLayer() && !aGlyphName.empty()) fSelection->ActionTurnIntoComponent(aGlyphName);
}

void TControllerGlyph::DecomposeComponents() {
  if (fSelection && ValidLayer()) fSelection->ActionDecomposeComponents();
}

// --- the font controller's commands on this glyph

void TControllerGlyph::SetLayerState(bool aEnable) {
  // The layer is passed explicitly, so the controller's selection plays no part and needs no sync.
  if (!fFontManager || !fActiveLayerMaster) return;
  fFontManager->LayerState(fActiveLayerMaster, aEnable);
}

void TControllerGlyph::PrintGlyph() {
  if (fFontManager && ActiveLayer()) fFontManager->PrintGlyph(*ActiveLayer());
}

void TControllerGlyph::AddColorGlyphMembers() {
  if (fFontManager && ValidGlyph()) fFontManager->ShowAddColorGlyphMember(*fBaseLayerInstance, GlyphIndex());
}

void TControllerGlyph::AddAnchorAtPopupPosition() {
  if (!fFontManager || !CanAddAnchor()) return;
  // The popup position is in fractional units and is rounded to whole ones, halves away from zero:
  // 120.5 becomes 121 and -0.5 becomes -1.
  const TIntPoint position{static_cast<int32_t>(std::lround(fPopupPositionInUnits.X)),
                           static_cast<int32_t>(std::lround(fPopupPositionInUnits.Y))};
  fFontManager->ShowAddAnchor(*fGlyphContainer, *const_cast<TBaseLayer*>(fBaseLayerInstance->Layer()), position);
}

void TControllerGlyph::GlyphTagIndex(int32_t aTag) {
  if (!fFontManager || !ValidGlyph() || !SyncNeeded()) return;
  // A tag is set for all layers of the glyph, unlike the mask swap, which is limited to the active
  // layer.
  fFontManager->ActionGlyphTagIndex(aTag, false, TSelectionTarget::stAllLayers);
}

void TControllerGlyph::GlyphTagCustom(TAlphaColor aColor) {
  if (!fFontManager || !ValidGlyph() || !SyncNeeded()) return;
  // The OR sets the top byte whatever the caller passed: 0x00336699 is sent as 0xFF336699.
  fFontManager->ActionGlyphTagCustom(aColor | 0xFF000000u, TSelectionTarget::stAllLayers);
}

// Asks about the glyphs behind the selected components, or about this window's own glyph when
// there are none, and then jumps to the glyph the user picks.
void TControllerGlyph::ShowUsedBy() {
  if (!fFontManager || !ValidGlyph()) return;
  TSelectedGlyphList list;
  if (TBaseGlyphLayer* layer = ActiveLayer(); layer && SelectionMode() == TElementSelectionMode::smElement) {
    const TElementSelection& selected = layer->Selection().ElementSelection();
    for (int i = 0; i < selected.Count(); ++i) {
      TOutlineComponent* component = nullptr;
      // Contours are skipped, as are components without a glyph, so the list can still be empty
      // after the loop even though elements are selected.
      if (!layer->Outline().Elements().ElementAsComponent(selected.ElementIndex(i), component)) continue;
      if (TGlyphAccess* glyph = component->Component().GetGlyph()) list.SetSelected(glyph->GetGlyphIndex(), true);
    }
  }
  if (list.Count() == 0) list.SetSelected(GlyphIndex(), true);
  const int32_t chosen = fFontManager->ShowUsedBy(list);
  // Zero is a valid glyph index, so only a negative result means that nothing was chosen.
  if (chosen >= 0) JumpToGlyph(chosen);
}

// Derives guidelines from the selection: one point gives a vertical and a horizontal line through
// it, two points give the line joining them, and selected elements give the four sides of their
// box. Other selections, such as three points, add nothing.
void TControllerGlyph::AddBoundingGuidelines() {
  if (!fFontManager || !ValidLayer()) return;
  TGuideLineSettings& guides = fFontManager->Project().GuideLines();
  TGlyphLayerSelection& s = ActiveLayer()->Selection();
  const TElementSelectionMode mode = SelectionMode();
  TOutlineElements& elements = ActiveLayer()->Outline().Elements();
  // Fetches a selected point rounded to whole units. It returns false and leaves aPoint alone when
  // the outline has no such node, and the callers below then add no line.
  auto pointAt = [&](int aItem, TIntPoint& aPoint) {
    TTrueTypePoint* node = nullptr;
    if (!elements.GetNode(s.PointSelection().ElementIndex(aItem), s.PointSelection().PointIndex(aItem), node))
      return false;
    aPoint = TIntPoint{static_cast<int32_t>(std::lround(node->Coordinate.X)),
                       static_cast<int32_t>(std::lround(node->Coordinate.Y))};
    return true;
  };
  if (mode == TElementSelectionMode::smPoint && s.PointSelection().Count() == 1) {
    TIntPoint p;
    if (pointAt(0, p)) {
      guides.GuidelinesVertical().Add(p.X);
      guides.GuidelinesHorizontal().Add(p.Y);
    }
  } else if (mode == TElementSelectionMode::smPoint && s.PointSelection().Count() == 2) {
    TIntPoint a, b;
    if (pointAt(0, a) && pointAt(1, b)) {
      // The comparison uses the rounded positions, so points at x 99.8 and 100.2 both count as 100
      // and give a vertical line instead of a nearly upright diagonal. Two points on the same spot
      // also end here, with one vertical line.
      if (a.X == b.X)
        guides.GuidelinesVertical().Add(a.X);
      else if (a.Y == b.Y)
        guides.GuidelinesHorizontal().Add(a.Y);
      else
        guides.GuidelinesDiagonal().Add(a, b, TGuideType::gtDiagonalPoints, 0);
    }
  } else if (mode == TElementSelectionMode::smElement && s.ElementSelection().Count() > 0) {
    const TDoubleRect box = SelectionBoundingBoxUnitsElements();
    guides.GuidelinesVertical().Add(std::round(box.Left));
    guides.GuidelinesHorizontal().Add(std::round(box.Top));
    guides.GuidelinesVertical().Add(std::round(box.Right));
    guides.GuidelinesHorizontal().Add(std::round(box.Bottom));
  }
  // The guidelines belong to the project and not to this window, so the other glyph windows are
  // refreshed as well. This runs even when no line was added.
  if (fControllerFontActions) fControllerFontActions->UpdateAllGlyphForms();
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

// --- colour SVG

void TControllerGlyph::ColorSVGLoadFromFile(const std::string& aFileName) {
  if (fFontManager && ValidGlyph() && !aFileName.empty())
    fFontManager->ColorSVGLoadFromFilePerform(GlyphIndex(), aFileName);
}

void TControllerGlyph::ColorSVGSaveToFile(const std::string& aFileName) {
  if (fFontManager && ValidGlyph() && !aFileName.empty()) fFontManager->ColorSVGSaveToFile(GlyphIndex(), aFileName);
}

std::string TControllerGlyph::ColorSVGText() const {
  if (!ValidGlyph()) return {};
  // The document's bytes are copied into the string one for one, without any conversion of the
  // encoding.
  const std::vector<uint8_t> bytes = fGlyphContainer->ColorSVGDocument().Bytes();
  return std::string(bytes.begin(), bytes.end());
}

// Checks the text completely before the font is touched, then loads it through a memory stream.
// Empty text skips the check and reaches the loader as an empty stream.
bool TControllerGlyph::SetColorSVGText(const std::string& aText) {
  if (!fFontManager || !ValidGlyph()) return false;
  // Only a well-formed document whose root is an svg element is taken;
  // anything else leaves the glyph as it was.
  if (!aText.empty()) {
    std::string problem;
    // Parsing reports its errors as exceptions. They are caught here and turned into a message, so
    // a parse error takes the same way out as a wrong root element.
    try {
      pugi::xml_document document;
      LoadXmlDocument(document, aText, "SVG document", ExceptionClassOf<Exception>());
      const std::string root = document.document_element().name();
      const size_t colon = root.find(':');
      // A namespace prefix is cut off before the comparison: for svg:svg the colon is at 3 and
      // substr(4) leaves svg. A name without a colon is compared whole.
      if ((colon == std::string::npos ? root : root.substr(colon + 1)) != "svg")
        problem = "The SVG document has no svg root element.";
    } catch (const std::exception& e) {
      problem = e.what();
    }
    if (!problem.empty()) {
      const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
      // The hook is optional; without it the refusal shows only in the return value.
      if (hooks.fShowError) hooks.fShowError(problem);
      return false;
    }
  }
  TMemoryStream stream(std::vector<uint8_t>(aText.begin(), aText.end()));
  // Loading must begin at the first byte, so the position is set explicitly.
  stream.Seek(0, TSeekOrigin::soBeginning);
  const bool done = fFontManager->ColorSVGLoadFromStream(GlyphIndex(), stream);
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
  return done;
}

// --- files and drops

bool TControllerGlyph::ImportFiles(const std::vector<std::string>& aFiles) {
  // An empty list must be refused before aFiles.front() is read below.
  if (aFiles.empty() || !ValidGlyph()) return false;
  if (SelectionMode() == TElementSelectionMode::smColorSVG) {
    // A glyph takes one SVG document, so only the first file is used in this mode. The true that
    // follows says that the files were dealt with here, not how the load went.
    if (fFontManager) fFontManager->ColorSVGLoadFromFilePerform(GlyphIndex(), aFiles.front());
    return true;
  }
  return fSelection && fSelection->ImportFromFiles(aFiles);
}

// Splits a drop in two: fonts and projects go back to the caller in aFontFiles, everything else is
// imported into this glyph. The result speaks only for the imports, so a drop of fonts alone
// returns false with aFontFiles filled.
bool TControllerGlyph::DropFiles(const std::vector<std::string>& aFiles, std::vector<std::string>& aFontFiles) {
  aFontFiles.clear();
  std::vector<std::string> imports;
  // The conditional yields one of the two vectors itself, not a copy, and the file is appended to
  // that one.
  for (const std::string& file : aFiles)
    (IsSupportedFontFile(file) || TTrueTypeFontManager::IsProjectFileName(file) ? aFontFiles : imports).push_back(file);
  return !imports.empty() && ImportFiles(imports);
}

void TControllerGlyph::DropSampleGlyph(TGlyphContainer* aGlyph) {
  if (!aGlyph || !fSelection || !CanDropSampleGlyph()) return;
  // The contours come from the dropped glyph's default master, whichever layer this window shows.
  // A glyph without one adds nothing.
  TGlyphLayerMaster* source = aGlyph->Layers().DefaultMaster();
  if (source) fSelection->AddContoursToGlyphEx(*source, "Drag Sample");
}

// --- the preview text

void TControllerGlyph::TextToolAddPlaceholder() {
  fSmartText->AddPlaceholder();
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

// Inserts the glyphs of the active layer's components into the text line, in element order, behind
// the current character.
void TControllerGlyph::AddComponentsToText() {
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return;
  // The position moves past the current character so that insertion starts after it. The step back
  // at the end balances this: with no components, position 2 goes to 3 and returns to 2.
  fSmartText->SetCurrent(fSmartText->Current() + 1);
  TOutlineElements& elements = layer->Outline().Elements();
  for (int32_t i = 0; i < elements.Count(); ++i) {
    TOutlineComponent* component = nullptr;
    if (!elements.ElementAsComponent(i, component)) continue;
    TGlyphAccess* glyph = component->Component().GetGlyph();
    // The font's own glyph container is looked up by index because its name and code point are
    // needed. A component whose glyph cannot be found is left out.
    TGlyphContainer* container = glyph && Container() ? Container()->Items(glyph->GetGlyphIndex()) : nullptr;
    if (!container) continue;
    const int32_t codePoint = container->PreferredCodePoint();
    // A glyph without a code point is passed with 0, which leaves the name to identify it.
    fSmartText->AddCharacter(codePoint >= 1 ? codePoint : 0, container->Name(), false);
  }
  fSmartText->SetCurrent(fSmartText->Current() - 1);
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

// --- search

bool TControllerGlyph::FindFrom(const std::string& aSearchText, uint8_t aFields, uint8_t aFlags,
                                TSearchPerformAction aAction) {
  TFontContainer* container = Container();
  if (!container || container->Count() == 0) return false;
  TPreparedQuery query;
  query.PrepareQuery(container, aSearchText, aFields, aFlags);
  const int32_t count = container->Count();
  // Without a glyph in the window own is -1, and both relative searches then start at glyph 0.
  const int32_t own = ValidGlyph() ? GlyphIndex() : -1;
  int32_t start = 0;
  int step = 1;
  switch (aAction) {
    case TSearchPerformAction::spaFindFirst: break;
    case TSearchPerformAction::spaFindLast: start = count - 1, step = -1; break;
    // On the last glyph the start equals count, for example 200 in a font of 200 glyphs, so the
    // loop below does not run and the search fails.
    case TSearchPerformAction::spaFindNext: start = own >= 0 ? own + 1 : 0; break;
    // On glyph 0 the start is -1, which the loop condition refuses in the same way.
    case TSearchPerformAction::spaFindPrevious: start = own >= 0 ? own - 1 : 0, step = -1; break;
    case TSearchPerformAction::spaList: {
      // The window has no result list: glyph 0 alone is tried.
      TGlyphContainer* first = container->Items(0);
      return first && query.IncludeGlyph(*first) && JumpToGlyph(0);
    }
  }
  for (int32_t i = start; i >= 0 && i < count; i += step) {
    TGlyphContainer* glyph = container->Items(i);
    // The first match ends the search, and the result is that of the jump, not merely of the
    // match.
    if (glyph && query.IncludeGlyph(*glyph)) return JumpToGlyph(i);
  }
  return false;
}

// Tries the search quietly first. Only the next and previous searches offer a second pass from the
// other end of the font; a failure that remains is reported once at the bottom.
void TControllerGlyph::Find(const std::string& aSearchText, uint8_t aFields, uint8_t aFlags,
                            TSearchPerformAction aAction) {
  if (FindFrom(aSearchText, aFields, aFlags, aAction)) return;
  const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
  auto ask = [&](const char* aQuestion) {
    // Without a question hook the answer counts as no, so the search does not restart unasked.
    return hooks.fAskYesNo && hooks.fAskYesNo(WindowReplaceQueryMark(aQuestion, aSearchText));
  };
  if (aAction == TSearchPerformAction::spaFindNext) {
    // Declining ends the command without the final message, since the question has already said
    // that nothing was found.
    if (!ask("Could not find next occurrence of \"%s\". Do you want to restart from the beginning?")) return;
    // The second pass covers the whole font, including the glyph the search began from, so that
    // glyph can itself be the match.
    if (FindFrom(aSearchText, aFields, aFlags, TSearchPerformAction::spaFindFirst)) return;
  } else if (aAction == TSearchPerformAction::spaFindPrevious) {
    if (!ask("Could not find previous occurrence of \"%s\". Do you want to restart from the end?")) return;
    if (FindFrom(aSearchText, aFields, aFlags, TSearchPerformAction::spaFindLast)) return;
  }
  // Reached when a first, last or list search fails, or when a restarted pass finds nothing
  // either.
  if (hooks.fShowInformation) hooks.fShowInformation(WindowReplaceQueryMark("Could not find \"%s\".", aSearchText));
}

}  // namespace vf
