/*
 * Implements the layers of a glyph, where each layer owns an outline with its metrics and creates
 * its selection, selection boxes, issues and tag on first use. Edits travel upwards through
 * callbacks: an outline reports to its layer's OutlineChanged, metrics report to
 * MarkOutlineChanged, and the master layer then drops its cached results and informs the owning
 * list. Selections hold plain element and point indexes, so code that replaces or reorders
 * elements clears them. Compatible layers share the selection of the default master. Saving and
 * loading must visit the blocks of a layer in the same order or through the same offset table.
 */
#include "outline/glyphlayer.h"

#include <algorithm>
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/namingrules.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "foundation/serialization.h"
#include "geometry/contourmsi.h"
#include "outline/glyphlayerlist.h"

namespace vf {

// --- TOutlineData

TOutlineData::TOutlineData(TBaseGlyphLayer* aOwner)
    : fOwner(aOwner), fOutline(std::make_unique<TOutlineBase>(this)), fMetrics(std::make_unique<TOutlineMetrics>(this)) {
  Hook();
  // Metrics report to MarkOutlineChanged, which in the master layer leaves boxes, issues and the
  // list's Changed call alone. This callback is set only here because SwapOutline exchanges
  // outlines but not metrics.
  fMetrics->fOnChange = [this] { fOwner->MarkOutlineChanged(); };
}

TOutlineData::~TOutlineData() {
  FreeOutline();
  // The metrics object outlives this destructor body, so its callback is cut first and cannot
  // reach the layer during teardown.
  fMetrics->fOnChange = nullptr;
}

void TOutlineData::FreeOutline() {
  if (!fOutline) return;
  // The callback goes before the object does, so nothing the outline does while being destroyed
  // can call into the layer.
  fOutline->fOnChange = nullptr;
  fOutline.reset();
}

// The lambda captures this data object, so Hook must run again whenever fOutline comes to hold
// another outline.
void TOutlineData::Hook() {
  if (fOutline) fOutline->fOnChange = [this](TOutlineBase* aSender) { fOwner->OutlineChanged(aSender); };
}

void TOutlineData::SwapOutline(TOutlineData& aOther) {
  // The outlines keep their owner pointers, which lead to the same layer.
  std::swap(fOutline, aOther.fOutline);
  // Each outline still carries a lambda bound to the data object that held it before the swap.
  // Without rebinding both, a change would go through the wrong data object, which might already
  // be gone.
  Hook();
  aOther.Hook();
}

// Hinting is dropped for an outline from another font, because TrueType instructions depend on the
// control values and functions of the font they were written for.
void TOutlineData::LoadFromUniversalStream(TStream& aStream, bool aSameFont, double aScale) {
  fOutline->LoadFromUniversalStream(aStream, aScale);
  if (!aSameFont) fOutline->RemoveHintingData();
}

TGlyphAccess* TOutlineData::GetGlyph() const { return fOwner->GetGlyph()->LayerGlyphAccess(); }
const TBaseLayer* TOutlineData::BaseLayer() const { return fOwner->GetBaseLayer(); }
// Anchors follow only the main outline of the layer. Transforming a mask or a temporary outline
// that has the same owner leaves them where they are, and a layer without an owner is skipped.
void TOutlineData::OutlineTransformed(const TCM& aMatrix) {
  if (fOwner->Owner() && &fOwner->Main() == this) fOwner->GetGlyph()->AnchorsTransMatrix(BaseLayer(), aMatrix);
}
TLinkedMetricsGlyph* TOutlineData::LinkedGlyph() const { return fOwner->GetGlyph()->LinkedGlyph(); }
TLinkedMetricsFont* TOutlineData::LinkedFont() const { return fOwner->GetGlyph()->LinkedFont(); }

// --- TBaseGlyphLayer

TBaseGlyphLayer::TBaseGlyphLayer(TGlyphLayers* aOwner) : fOwner(aOwner), fMain(std::make_unique<TOutlineData>(this)) {}

// SelectionChanged is supplied by derived classes, whose part of the object is already destroyed
// when this runs. Get returns only what was created, so nothing is made here just to be
// disconnected.
TBaseGlyphLayer::~TBaseGlyphLayer() {
  if (TGlyphLayerSelection* selection = fSelection.Get()) selection->fOnChange = nullptr;
  if (TSelectionBoundingBoxes* boxes = fSelectionBoundingBoxes.Get()) boxes->fOnChange = nullptr;
  if (TTagObject* tag = fTagObject.Get()) tag->fOnChange = nullptr;
}

void TBaseGlyphLayer::ClearOwnSelection() {
  // A selection not made yet is empty.
  if (TGlyphLayerSelection* selection = fSelection.Get()) selection->Clear();
}

// The callback is attached before the new selection is handed out, so the first edit through the
// returned reference already reaches SelectionChanged.
TGlyphLayerSelection& TBaseGlyphLayer::OwnSelection() {
  return fSelection.Need([this] {
    auto selection = std::make_unique<TGlyphLayerSelection>(this);
    selection->fOnChange = [this] { SelectionChanged(); };
    return selection;
  });
}

TSelectionBoundingBoxes& TBaseGlyphLayer::SelectionBoundingBoxes() {
  return fSelectionBoundingBoxes.Need([this] {
    auto boxes = std::make_unique<TSelectionBoundingBoxes>(this);
    boxes->fOnChange = [this] { SelectionChanged(); };
    return boxes;
  });
}

TOutlineIssues& TBaseGlyphLayer::Issues() {
  return fIssues.Need([this] { return std::make_unique<TOutlineIssues>(this); });
}

// Tag changes go to the glyph and not to the layer, so they do not count as outline changes.
TTagObject& TBaseGlyphLayer::TagObject() {
  return fTagObject.Need([this] {
    auto tag = std::make_unique<TTagObject>(fOwner->GlyphObject()->TagSettings());
    tag->fOnChange = [this](TTagObject&) { GetGlyph()->TagPropertyChanged(); };
    return tag;
  });
}

void TBaseGlyphLayer::SaveTagToStream(TStream& aStream) {
  if (const TTagObject* tag = fTagObject.Get()) {
    tag->SaveToStream(aStream);
    return;
  }
  // A layer without a tag writes a temporary default one. The stream layout stays the same, which
  // the loader relies on, and saving does not create a tag in the layer.
  TTagObject(fOwner->GlyphObject()->TagSettings()).SaveToStream(aStream);
}

TLayerGlyph* TBaseGlyphLayer::GetGlyph() const { return fOwner->GetGlyph(); }
TFontAccess* TBaseGlyphLayer::GetFontContainer() const {
  TGlyphAccess* g = GetGlyph()->LayerGlyphAccess();
  return g ? g->GetFontAccess() : nullptr;
}
TLayerDesignSpace& TBaseGlyphLayer::DesignSpace() const { return fOwner->DesignSpace(); }
std::string TBaseGlyphLayer::DisplayName() const { return DesignSpace().LayerName(GetBaseLayer()); }

// Gives -1 when the glyph has no access object, a value the recursion checks below take as nothing
// to compare with.
int32_t TBaseGlyphLayer::GlyphIndex() const {
  TGlyphAccess* g = GetGlyph()->LayerGlyphAccess();
  return g ? g->GetGlyphIndex() : -1;
}

bool TBaseGlyphLayer::IsMaster() const { return DesignSpace().AsMaster(GetBaseLayer()) != nullptr; }

// Entering a mode also resets its sub-mode: elements start with resizing, points with moving.
// Setting the current mode again returns early and so keeps the sub-mode in use.
void TBaseGlyphLayer::SetSelectionMode(TElementSelectionMode aValue) {
  TGlyphLayerSelection& s = GetSelection();
  if (s.SelectionMode() == aValue) return;
  s.SetSelectionMode(aValue);
  if (aValue == TElementSelectionMode::smElement) s.SetContourSelectionMode(TContourSelectionMode::csmResize);
  if (aValue == TElementSelectionMode::smPoint) s.SetPointSelectionMode(TPointSelectionMode::psmMove);
}

void TBaseGlyphLayer::SetContourSelectionMode(TContourSelectionMode aValue) {
  TGlyphLayerSelection& s = GetSelection();
  if (s.ContourSelectionMode() == aValue) return;
  // The control point is reset only on entering rotate and skew. Asking for that mode while it is
  // active returns above and keeps the point.
  if (aValue == TContourSelectionMode::csmRotateAndSkew) fOwner->ResetControlPointContour();
  s.SetContourSelectionMode(aValue);
}

void TBaseGlyphLayer::InvalidateAllSelectionBoxes() {
  for (int32_t i = 0; i < fOwner->Count(); ++i)
    static_cast<TBaseGlyphLayer&>(fOwner->Items(i)).InvalidateSelectionBoxes();
  // Covers a layer that is not in the owner's list; for a listed one the call merely repeats.
  InvalidateSelectionBoxes();
}

void TBaseGlyphLayer::SaveToUniversalStream(TStream& aStream) {
  SaveTagToStream(aStream);
  fMain->SaveToUniversalStream(aStream);
  Metrics().SaveToUniversalStream(aStream);
}

// Copies outline and metrics only; tag, mask and selection are left as they are. Copying a layer
// onto itself does nothing.
void TBaseGlyphLayer::CopyFrom(TBaseGlyphLayer& aSource) {
  if (&aSource == this) return;
  Outline().Assign(aSource.Outline());
  Metrics().Assign(aSource.Metrics());
  InvalidateSelectionBoxes();
  // The sender is the layer and not its outline, so the master's handler does not invalidate the
  // instance for this call. That is why the owner is told explicitly next.
  OutlineChanged(this);
  fOwner->InvalidateInstance();
  fOwner->InvalidateCompatibility();
}

// A null source empties the outline but leaves the metrics untouched, whatever aIncludeMetrics
// says. Decomposing comes after the copy, so it acts on this layer's components and never on the
// source's.
void TBaseGlyphLayer::Duplicate_C222(TBaseGlyphLayer* aSource, bool aDecomposeComposite, bool aIncludeMetrics) {
  if (aSource == this) return;
  if (!aSource) {
    Outline().Clear();
  } else {
    Outline().AssignWithConnections(aSource->Outline());
    if (aDecomposeComposite) Outline().Decompose();
    if (aIncludeMetrics) Metrics().Assign(aSource->Metrics());
  }
  InvalidateSelectionBoxes();
  OutlineChanged(this);
}

// On the default master itself this does nothing, and without a default master it clears the
// outline.
void TBaseGlyphLayer::DuplicateDefaultOutline_C111() { Duplicate_C222(fOwner->DefaultMaster(), false, true); }

// A composite that contains its own glyph could never be fully expanded. The whole outline is
// cleared then, including any ordinary contours beside the component.
void TBaseGlyphLayer::FixCompositeRecursion() {
  int32_t index = GlyphIndex();
  if (index >= 0 && Outline().UsesGlyph(index)) Outline().Clear();
}

void TBaseGlyphLayer::FixCompositeRecursion(TCycleFreeOutlines& aCycleFree) {
  int32_t index = GlyphIndex();
  if (index < 0) return;
  TOutlineBase& outline = Outline();
  if (outline.UsesGlyph(index, aCycleFree, fOwner && fOwner->MainOutline() == &outline)) outline.Clear();
}

void TBaseGlyphLayer::AddMissingGlyphOutlines(double aWidth, double aHeight, double aThickness, int32_t aBearings) {
  Outline().AddMissingGlyphOutlines(aWidth, aHeight, aThickness);
  Metrics().InitSB(aBearings, aBearings);
}

void TBaseGlyphLayer::ClearElementSelectionIfMade() {
  // The export decomposes every layer: a selection not made yet is empty
  // and is not made only to be cleared.
  if (TGlyphLayerSelection* selection = SelectionIfMade()) selection->ClearElementSelection();
}

void TBaseGlyphLayer::Decompose(const TElementIndexSelection& aSelectionIn, TElementIndexSelection& aSelectionOut) {
  // Expanding components can change the number and order of elements, so the indexes in the
  // element selection would no longer name the same elements and are cleared afterwards.
  Outline().Decompose(aSelectionIn, aSelectionOut);
  ClearElementSelectionIfMade();
}

void TBaseGlyphLayer::Decompose() {
  Outline().Decompose();
  ClearElementSelectionIfMade();
}

void TBaseGlyphLayer::DecomposeHybrids() {
  Outline().DecomposeHybrids();
  ClearElementSelectionIfMade();
}

void TBaseGlyphLayer::ProcessHorDiff() {
  double diff = Metrics().HorDiff();
  // Offsets of 0.0001 units or less are treated as zero, so 0.00005 leaves the outline alone while
  // 12 shifts it by 12. The members are processed in either case.
  if (std::fabs(diff) > 1e-4) Outline().MoveOutline(diff, 0);
  Outline().Elements().ProcessMemberHorDiff();
}

std::string TBaseGlyphLayer::OutlineTypeString() const { return GlyphTypeToString(Outline().GlyphType()); }

void TBaseGlyphLayer::ProcessElementsOutOfBounds() {
  Outline().ProcessElementsOutOfBounds();
  ClearElementSelectionIfMade();
}

namespace {

// Only paths and components count as hits, and the list of hits is discarded because callers need
// just a yes or no.
bool OutlineHit(TOutlineBase& aOutline, const TCoordinatePoint& aPos) {
  TElementSelection hits;
  return aOutline.Elements().ElementsAtPos(aPos, 0, hits, TElementTypes{TElementType::etPath, TElementType::etComponent});
}

}  // namespace

bool TBaseGlyphLayer::OutlineAtPos(const TCoordinatePoint& aPos) { return OutlineHit(Outline(), aPos); }

bool TBaseGlyphLayer::ColorGlyphAtPos(const TCoordinatePoint& aPos, TElementIndexSelection& aGlyphs) {
  aGlyphs.Clear();
  // Runs from the last color glyph to the first, so with hits on 0 and 2 the index 2 is added
  // before 0.
  for (int32_t i = ColorGlyphCount() - 1; i >= 0; --i)
    if (std::shared_ptr<TOutlineBase> o = GetGlyph()->ColorGlyphOutline(i, GetBaseLayer()); o && OutlineHit(*o, aPos))
      aGlyphs.AddSelection(i);
  return aGlyphs.Count() > 0;
}

bool TBaseGlyphLayer::ColorGlyphInContour(const TContour& aContour, TElementIndexSelection& aGlyphs) {
  aGlyphs.Clear();
  for (int32_t i = 0; i < ColorGlyphCount(); ++i)
    if (std::shared_ptr<TOutlineBase> o = GetGlyph()->ColorGlyphOutline(i, GetBaseLayer()); o && o->GlyphInContour(aContour))
      aGlyphs.AddSelection(i);
  return aGlyphs.Count() > 0;
}

// The rectangle is a copy, so putting its sides in order does not affect the caller. A color glyph
// is selected only if its whole ink box lies inside, and one without an ink box is skipped.
bool TBaseGlyphLayer::ColorGlyphInRectangle(TDoubleRect aRect, TElementIndexSelection& aGlyphs) {
  aGlyphs.Clear();
  aRect.NormalizeRect();
  for (int32_t i = 0; i < ColorGlyphCount(); ++i) {
    TDoubleRect box;
    if (!ColorGlyphInkBox(i, box)) continue;
    box.NormalizeRect();
    if (aRect.Contains(box)) aGlyphs.AddSelection(i);
  }
  return aGlyphs.Count() > 0;
}

// Uses the union of the color glyph boxes for COLR and Dev modes, the ink box of the outline for
// modes without color, and otherwise a box built from font metrics. Color modes without usable
// color glyphs and empty outlines end in that last case.
TDoubleRect TBaseGlyphLayer::BoundingBoxByMode(TGlyphDrawMode aMode) {
  const TGlyphDrawMode mode = ModeNormalized(aMode);
  using M = TGlyphDrawMode;
  if ((mode == M::gdmColorCOLR || mode == M::gdmColorDev) && ColorGlyphCount() > 0) {
    TDoubleRect r;
    bool any = false;
    for (int32_t i = 0; i < ColorGlyphCount(); ++i) {
      TDoubleRect box;
      if (!ColorGlyphInkBox(i, box)) continue;
      // The first box is taken as it is, so the default rectangle never enters the union. Boxes
      // {0, 0, 100, 200} and {50, -20, 300, 150} give {0, -20, 300, 200}.
      r = any ? TDoubleRect{std::min(r.Left, box.Left), std::min(r.Top, box.Top), std::max(r.Right, box.Right),
                            std::max(r.Bottom, box.Bottom)}
              : box;
      any = true;
    }
    return r;
  }
  if (mode != M::gdmColorCOLR && mode != M::gdmColorDev && mode != M::gdmColorSVG && mode != M::gdmColorSBIX &&
      Outline().HasOutlines())
    return Outline().BoundingBoxInk();
  TLinkedMetricsFont* font = GetGlyph()->LinkedFont();
  const double hcla = font ? font->MetricValue(GetBaseLayer(), TTag("hcla")) : 0;
  const double hcld = font ? font->MetricValue(GetBaseLayer(), TTag("hcld")) : 0;
  // Top holds the smaller y and Bottom the larger one. An advance width of 600 with hcla 800 and
  // hcld -200 gives {0, -200, 600, 800}; without a linked font the height is zero.
  return {0, hcld, static_cast<double>(Metrics().IntValueAW()), hcla};
}

void TBaseGlyphLayer::SaveToStreamTTF(TStream& aStreamData, bool aIncludeHinting, bool aCalcOverlap) {
  // The order matters: the issues are not even requested unless the caller wants the overlap flag.
  const bool overlap = aCalcOverlap && !Issues().IntersectingElements().Empty();
  Outline().SaveToStreamTTF(aStreamData, overlap, aIncludeHinting, false);
}

void TBaseGlyphLayer::LoadOutlineFromStream(TStream& aStream, uint32_t aVersion) {
  Outline().PreciseLoadFromStreamEx(aStream, aVersion);
  GetSelection().Clear();
}

// Runs a boolean operation on the selected paths and replaces them with the result, which becomes
// the new element selection. Components are ignored. On failure the outline is unchanged, but the
// element selection is already cleared.
bool TBaseGlyphLayer::ContoursOperation(const TElementSelection& aSelection, TMSIOperation aOperation,
                                        uint64_t aTimeout, std::string* aMessage) {
  TOutlineElements& e = Outline().Elements();
  std::vector<int32_t> selected;
  std::vector<const TContour*> source;
  TOutlinePath* path;
  // An element listed twice is taken once; otherwise its contour would enter the operation twice
  // and its index would be deleted twice.
  for (const auto& item : aSelection.Items())
    if (e.ElementAsPath(item.ElementIndex, path) &&
        std::find(selected.begin(), selected.end(), item.ElementIndex) == selected.end()) {
      selected.push_back(item.ElementIndex);
      source.push_back(&path->Contour());
    }
  // The source pointers lead into the live outline, so the operation has to finish before any path
  // is deleted.
  TBooleanResult result = RunBooleanOperation(source, aOperation, aTimeout);
  TGlyphLayerSelection& s = GetSelection();
  // aSelection may be the layer's own selection, which this call empties, so it must not be read
  // from here on.
  s.ClearElementSelection();
  if (!result.Succeeded()) {
    if (aMessage) *aMessage = result.Message;
    // Having nothing to do counts as success, though the message is still passed on.
    return result.Outcome == TBooleanOutcome::boNothingToDo;
  }
  std::sort(selected.begin(), selected.end());
  // Deletes from the highest index down. With 1 and 3 selected, deleting 1 first would move the
  // other path to 2, and the second deletion would hit the wrong element.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) e.Delete(*it);
  s.ClearPointSelection();
  // Each result is appended, so its index is the last one at that moment and can be selected at
  // once.
  for (auto& c : result.Contours) {
    e.AddPath(std::move(c));
    s.AddElementSelection(e.Count() - 1);
  }
  e.NotifyChanged();
  return true;
}

// Returns true when nothing overlaps or the union worked. On failure the caller gets the message,
// if it passed a string for it.
bool TBaseGlyphLayer::RemoveOverlap(std::string* aMessage) {
  if (Issues().ContoursOverlapping().Empty()) return true;
  TOutlineElements& e = Outline().Elements();
  TElementSelection all;
  for (int32_t i = 0; i < e.Count(); ++i) all.AddSelection(i);
  std::string message;
  // The limit grows with the number of elements: 4 elements give 3000 * 4 + 10000 = 22000. The
  // cast makes the multiplication 64 bits wide.
  const uint64_t timeout = 3000 * static_cast<uint64_t>(e.Count()) + 10000;
  // Any message counts as failure, even when the operation itself returned true, as it does when
  // it found nothing to do.
  if (!ContoursOperation(all, TMSIOperation::opUnion, timeout, &message) || !message.empty()) {
    if (aMessage) *aMessage = message;
    return false;
  }
  // The union replaced contours and so renumbered points, while TrueType instructions address
  // points by number.
  Outline().RemoveHintingData();
  return true;
}

TOutlineSelectionInfo TBaseGlyphLayer::GetSelectionInfo() {
  TOutlineSelectionInfo r;
  TGlyphLayerSelection& s = GetSelection();
  TElementSelectionMode mode = s.SelectionMode();
  // In the color modes only the number of color glyphs is filled in, and the other counts keep
  // their defaults.
  if (mode == TElementSelectionMode::smColorCOLR || mode == TElementSelectionMode::smColorSVG) {
    if (auto* c = s.ColorGlyphSelection()) r.NumberOfColorGlyphs = c->Count();
    return r;
  }
  TElementSelectionInfo e = Outline().Elements().SelectionInfo(s.ElementSelection());
  r.NumberOfComponents = e.SelectedComponents;
  r.NumberOfConctours = e.SelectedContours;
  r.NumberOfPoints = s.PointSelection().Count();
  return r;
}

namespace {

// The selected points that exist, with their element and point indexes.
struct TSelectedNode {
  int32_t Element;
  int32_t Point;
  TTrueTypePoint* Node;
};

// Indexes that no longer lead to a point are left out. The node pointers refer to the outline
// itself, so use them before it is changed.
std::vector<TSelectedNode> SelectedNodes(TOutlineElements& aElements, const TPointSelection& aSelection) {
  std::vector<TSelectedNode> r;
  for (const auto& item : aSelection.Items()) {
    TTrueTypePoint* node;
    if (aElements.GetNode(item.ElementIndex, item.PointIndex, node)) r.push_back({item.ElementIndex, item.PointIndex, node});
  }
  return r;
}

}  // namespace

// Outside point mode no output is written. In point mode without an existing selected point, the
// box and the three Same flags are set, but XValue, YValue and OnCurve keep the caller's values.
void TBaseGlyphLayer::GetSelectedPointInfo(bool& SameX, bool& SameY, bool& SameCurveType, double& XValue,
                                           double& YValue, bool& OnCurve, TDoubleRect& aBoundingBox) {
  if (SelectionMode() != TElementSelectionMode::smPoint) return;
  aBoundingBox = SelectionBoundingBoxes().Point();
  SameX = SameY = SameCurveType = true;
  const auto nodes = SelectedNodes(Outline().Elements(), GetSelection().PointSelection());
  if (nodes.empty()) return;
  const TTrueTypePoint& first = *nodes[0].Node;
  XValue = first.Coordinate.X;
  YValue = first.Coordinate.Y;
  OnCurve = first.OnCurve;
  for (const auto& n : nodes) {
    // Points are compared after rounding, so 99.8 and 100.2 count as the same X, while XValue
    // itself stays unrounded.
    SameX = SameX && Round(n.Node->Coordinate.X) == Round(XValue);
    SameY = SameY && Round(n.Node->Coordinate.Y) == Round(YValue);
    SameCurveType = SameCurveType && n.Node->OnCurve == OnCurve;
  }
}

std::string TBaseGlyphLayer::GetStatusGlyphInfoPoints() {
  TOutlineElements& e = Outline().Elements();
  const auto nodes = SelectedNodes(e, GetSelection().PointSelection());
  if (nodes.empty()) return {};
  const TCoordinatePoint& p = nodes[0].Node->Coordinate;
  const int x = static_cast<int>(Round(p.X)), y = static_cast<int>(Round(p.Y));
  if (nodes.size() == 1) {
    const bool on = nodes[0].Node->OnCurve;
    std::string r = Format("%s [contour index: %d point index: %d] selected (%d, %d)",
                           {on ? "Node" : "Handle", nodes[0].Element, nodes[0].Point, x, y});
    TOutlinePath* path;
    // The angle is shown only for an on-curve point of a path.
    if (on && e.ElementAsPath(nodes[0].Element, path))
      r += Format(" Angle (%.2f)", {path->Contour().AngleAtIndex(nodes[0].Point)});
    return r;
  }
  // A coordinate shared by all points is printed and a differing one becomes a star. Points (100,
  // 0), (100, 50) and (100, 700) give "3 points selected (100, *)".
  bool sameX = true, sameY = true;
  for (const auto& n : nodes) {
    sameX = sameX && Round(n.Node->Coordinate.X) == x;
    sameY = sameY && Round(n.Node->Coordinate.Y) == y;
  }
  std::string r = Format("%d points selected", {static_cast<int>(nodes.size())});
  if (sameX && sameY)
    r += Format(" (%d, %d)", {x, y});
  else if (sameX)
    r += Format(" (%d, *)", {x});
  else if (sameY)
    r += Format(" (*, %d)", {y});
  // The distance uses the exact coordinates, not the rounded ones. Points (0, 0) and (0, 50) add
  // "distance between them (50.0000)".
  if (nodes.size() == 2)
    r += Format(", distance between them (%.4f)", {CoordinateDistance(p, nodes[1].Node->Coordinate)});
  return r;
}

// Flags 2 to 5 depend on the position in the element order: 2 and 4 need an element before the
// selected one, 3 and 5 one after it. With element 0 of 5 selected, only 3 and 5 of these are set.
// Several selected elements set all four, unless the selection covers every element and there is
// nothing to pass.
std::array<bool, 8> TBaseGlyphLayer::GetElementSelectionActions() {
  const TElementSelection& s = GetSelection().ElementSelection();
  const int32_t count = s.Count(), n = Outline().Elements().Count();
  std::array<bool, 8> r{};
  r[0] = count > 0;
  TOutlineComponent* component;
  r[1] = count == 1 && Outline().Elements().ElementAsComponent(s.ElementIndex(0), component);
  if (count == 1) {
    const int32_t a = s.ElementIndex(0);
    r[2] = r[4] = a > 0;
    r[3] = r[5] = a < n - 1;
  } else if (count > 1 && count < n) {
    r[2] = r[3] = r[4] = r[5] = true;
  }
  r[6] = count > 1;
  r[7] = count > 2;
  return r;
}

// Exactly one existing color glyph must be selected, otherwise all flags are false. Flags 0 and 2
// need a later glyph, 1 and 3 an earlier one, so the last of three gives {false, true, false,
// true}.
std::array<bool, 4> TBaseGlyphLayer::GetColorGlyphSelectionActions() {
  const TElementSelection* s = GlyphColorGlyphSelection();
  const int32_t n = ColorGlyphCount();
  if (!s || s->Count() != 1 || !(s->ElementIndex(0) >= 0 && s->ElementIndex(0) < n)) return {};
  const int32_t a = s->ElementIndex(0);
  return {a < n - 1, a > 0, a < n - 1, a > 0};
}

bool TBaseGlyphLayer::HasOutlineMetricsIssues() {
  const double upm = GetGlyph()->UnitsPerEm();
  const TDoubleRect box = Outline().BoundingBox();
  TOutlineMetrics& m = Metrics();
  const int32_t aw = m.IntValueAW();
  bool issue = box.Left < -16384 || box.Right > 16383 || box.Top < -16384 || box.Bottom > 16383;
  if (!issue) {
    TLinkedMetricsFont* font = GetGlyph()->LinkedFont();
    const double hcla = font ? font->MetricValue(GetBaseLayer(), TTag("hcla")) : 0;
    const double hcld = font ? font->MetricValue(GetBaseLayer(), TTag("hcld")) : 0;
    // Allows 0.9 em beyond the font metrics. With 1000 units per em, hcla 800 and hcld -200, the
    // outline may reach from -1100 to 1700.
    issue = box.Bottom > hcla + 0.9 * upm || box.Top < hcld - 0.9 * upm;
  }
  if (!issue)
    issue = (m.IntValueRSB() < -0.9 * upm || m.IntValueLSB() < -0.9 * upm) && aw > 0.1 * upm;
  // Reports more than one em of space beside the outline: at 1000 units per em, an advance width
  // of 1800 around a box 500 wide leaves 1300.
  if (upm < aw - (box.Right - box.Left)) issue = true;
  bool zero = false, positive = false;
  GetGlyph()->AdvanceWidthDemands(zero, positive);
  // The glyph may demand a zero width or a nonzero one. Both flags start as false, so a glyph
  // without demands passes.
  if ((zero && aw != 0) || (positive && aw == 0)) issue = true;
  return issue;
}

// Compares each color glyph with the metrics of this layer. Offsets may differ by up to 0.0001,
// advance widths not at all, and color glyphs without metrics are skipped.
bool TBaseGlyphLayer::HasColorMetricsIssues() {
  for (int32_t i = 0; i < ColorGlyphCount(); ++i) {
    std::shared_ptr<TOutlineMetrics> m = GetGlyph()->ColorGlyphMetrics(i, GetBaseLayer());
    if (m && (std::fabs(m->HorizontalOffset() - Metrics().HorizontalOffset()) > 1e-4 ||
              m->IntValueAW() != Metrics().IntValueAW()))
      return true;
  }
  return false;
}

std::array<bool, 6> TBaseGlyphLayer::GetPointSelectionActions() {
  const TPointSelection& s = GetSelection().PointSelection();
  const int32_t n = s.Count();
  // Splitting needs exactly two points with the same element index.
  const bool split = n == 2 && s.ElementIndex(0) == s.ElementIndex(1);
  return {n > 0, n > 1, n > 2, n == 2 || n == 4, split, n > 1};
}

// One index that no longer exists discards the whole selection of its kind, since the remaining
// indexes may also name other points or elements by now.
void TBaseGlyphLayer::PreventSelectionOutOfBounds() {
  TGlyphLayerSelection& s = GetSelection();
  TOutlineElements& e = Outline().Elements();
  for (const auto& p : s.PointSelection().Items()) {
    TTrueTypePoint* node;
    if (!e.GetNode(p.ElementIndex, p.PointIndex, node)) {
      s.ClearPointSelection();
      // Clearing empties the list this loop runs over, so the loop must end here.
      break;
    }
  }
  for (const auto& item : s.ElementSelection().Items())
    if (!e.ValidIndex(item.ElementIndex)) {
      s.ClearElementSelection();
      break;
    }
}

TElementSelection* TBaseGlyphLayer::GlyphColorGlyphSelection() { return GetGlyph()->ColorGlyphSelection(); }
TAnchorSelection* TBaseGlyphLayer::GlyphAnchorSelection() { return GetGlyph()->AnchorSelection(); }
int32_t TBaseGlyphLayer::ColorGlyphCount() { return GetGlyph()->ColorGlyphCount(); }
TGlyphDrawMode TBaseGlyphLayer::ModeNormalized(TGlyphDrawMode aMode) { return GetGlyph()->ModeNormalized(aMode); }
void TBaseGlyphLayer::ResetControlPointContour() { fOwner->ResetControlPointContour(); }
bool TBaseGlyphLayer::ColorGlyphInkBox(int32_t aIndex, TDoubleRect& aBox) {
  return GetGlyph()->ColorGlyphInkBox(aIndex, GetBaseLayer(), aBox);
}

// --- TGlyphLayerNew

TGlyphLayerNew::TGlyphLayerNew(TGlyphLayers* aOwner) : TBaseGlyphLayer(aOwner) {}

TGlyphLayerNew::~TGlyphLayerNew() = default;

// A mask comes into being on the first call, so code that only wants to know whether one exists
// tests fMask instead.
TOutlineData& TGlyphLayerNew::Mask() {
  if (!fMask) fMask = std::make_unique<TOutlineData>(this);
  return *fMask;
}

void TGlyphLayerNew::SaveMaskToStream(TStream& aStream) {
  if (fMask) {
    fMask->Outline().PreciseSaveToStreamEx(aStream);
    return;
  }
  // Without a mask the layer writes what an empty one writes.
  TOutlineData empty(this);
  empty.Outline().PreciseSaveToStreamEx(aStream);
}

void TGlyphLayerNew::ClearMask() {
  if (fMask) fMask->Outline().Clear();
}

void TGlyphLayerNew::CopyToMask(bool aAdd) {
  // Mask() must come first: it creates the mask if needed, which makes the direct use of fMask
  // below valid. An empty element selection means that the whole outline is copied.
  TOutlineElements& mask = Mask().Outline().Elements();
  if (!aAdd) fMask->Outline().Clear();
  const TOutlineElements& main = Outline().Elements();
  const TElementSelection& selection = GetSelection().ElementSelection();
  if (selection.Empty()) {
    mask.AddElements(main);
    return;
  }
  for (const auto& item : selection.Items())
    if (main.ValidIndex(item.ElementIndex)) mask.AddElement(*main[item.ElementIndex]);
}

// Without a mask an empty one is created, so the layer's outline moves to the mask and the layer
// becomes empty. Metrics are not swapped.
void TGlyphLayerNew::SwapWithMask() {
  fMain->SwapOutline(Mask());
  GetSelection().Clear();
  // After the swap Outline() is the former mask outline. Passing it as sender makes the master's
  // handler invalidate the instance as well.
  OutlineChanged(&Outline());
}

// Reads the result stored by the last CalcCompatibilityIssues call. Only these four issues make
// outlines incompatible, and other entries in the set do not matter here.
bool TGlyphLayerNew::CompatibleOutlines() const {
  return !(fCompatibilityIssues.Contains(TLayerCompatibilityIssue::lciOutlines) ||
           fCompatibilityIssues.Contains(TLayerCompatibilityIssue::lciOutlineContourFlavour) ||
           fCompatibilityIssues.Contains(TLayerCompatibilityIssue::lciOutlineNodeType) ||
           fCompatibilityIssues.Contains(TLayerCompatibilityIssue::lciOutlineGlyphMatrix));
}

// A missing main layer counts as incompatible outlines, and the main layer compared with itself
// has no issues. The stored set is also used by CompatibleOutlines, the extended check and
// SelectionChanged.
TInterpolationIssues TGlyphLayerNew::CalcCompatibilityIssues(TGlyphLayerNew* aMain) {
  fCompatibilityIssues.Clear();
  if (!aMain)
    fCompatibilityIssues.Include(TLayerCompatibilityIssue::lciOutlines);
  else if (aMain != this)
    fCompatibilityIssues = Outline().Compatible(aMain->Outline());
  return fCompatibilityIssues;
}

// Call CalcCompatibilityIssues first, as its stored result decides whether the detailed comparison
// runs. Outlines that already differ as a whole yield an empty set here.
TInterpolationIssuesExtended TGlyphLayerNew::CalcCompatibilityIssuesExtended(TGlyphLayerNew* aMain) {
  fCompatibilityIssuesExtended.Clear();
  if (aMain && aMain != this && !fCompatibilityIssues.Contains(TLayerCompatibilityIssue::lciOutlines))
    fCompatibilityIssuesExtended = Outline().CompatibleEx(aMain->Outline());
  return fCompatibilityIssuesExtended;
}

void TGlyphLayerNew::DecomposeComponentsMarkedForDeletion() {
  Outline().DecomposeComponentsMarkedForDeletion();
  GetSelection().ClearElementSelection();
  if (fMask) fMask->Outline().DecomposeComponentsMarkedForDeletion();
}

void TGlyphLayerNew::MakeCompatible(TGlyphLayerNew* aMain) {
  if (!aMain) aMain = fOwner->DefaultMaster();
  if (!aMain || aMain == this) return;
  Outline().Elements().PerformMakeCompatible(aMain->Outline().Elements());
}

// Carries the hinting removal flag up through nested components. If A uses B and B uses C, and C
// has lsRemoveHinting, then B gets the member flag and A gets it through B.
void TGlyphLayerNew::SetHasMemberRemoveHinting() {
  if (fStates.Contains(TLayerState::lsCustom)) return;
  // lsCustom marks a visited layer and is set before descending, so shared components are handled
  // once and a cycle ends. It is not cleared here, so a new pass must start with it removed.
  fStates.Include(TLayerState::lsCustom);
  const TOutlineComponents& members = Outline().Elements().OutlineComponents();
  for (int32_t i = 0; i < members.Count(); ++i) {
    TGlyphAccess* glyph = members[i]->fGlyph;
    TGlyphLayers* layers = glyph ? glyph->GlyphLayers() : nullptr;
    TGlyphLayerMaster* layer = layers ? layers->FindByLayer(GetBaseLayer()) : nullptr;
    if (!layer) continue;
    layer->SetHasMemberRemoveHinting();
    if (layer->States().Contains(TLayerState::lsRemoveHinting) ||
        layer->States().Contains(TLayerState::lsHasMemberRemoveHinting))
      fStates.Include(TLayerState::lsHasMemberRemoveHinting);
  }
}

// LoadFromStreamVX14 reads these blocks in the same order without any offsets, so a change here
// needs the matching change there.
void TGlyphLayerNew::SaveToStreamVX14(TStream& aStream) {
  SaveTagToStream(aStream);
  Outline().PreciseSaveToStreamEx(aStream);
  SaveMaskToStream(aStream);
  Metrics().SaveToStreamVX14(aStream);
}

void TGlyphLayerNew::LoadFromStreamVX14(TStream& aStream, uint32_t aVersion) {
  TagObject().LoadFromStream(aStream);
  Outline().PreciseLoadFromStreamEx(aStream, aVersion);
  // Streams up to version 9 have no mask block. Reading one there would consume the metrics that
  // follow.
  if (aVersion > 9) Mask().Outline().PreciseLoadFromStreamEx(aStream, aVersion);
  Metrics().LoadFromStreamVX14(aStream, static_cast<int>(aVersion));
  ClearShownSelection();
}

// A tag or mask missing in the source leaves the one in this layer as it is; it is not removed.
void TGlyphLayerNew::AssignStored(const TGlyphLayerNew& aSource) {
  if (const TTagObject* tag = aSource.fTagObject.Get()) TagObject().Assign(*tag);
  Outline().AssignStored(aSource.Outline());
  if (aSource.fMask) Mask().Outline().AssignStored(aSource.fMask->Outline());
  Metrics().Assign(aSource.Metrics());
}

namespace {
// The entries locate the tag, the outline, the decomposed outline, the mask and the metrics, in
// that order. At 4 bytes each the header takes 20 bytes.
constexpr int32_t kLayerHeaderEntries = 5;
constexpr int32_t kLayerHeaderSize = kLayerHeaderEntries * 4;
}  // namespace

void TGlyphLayerNew::SaveToUniversalStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  std::array<int32_t, kLayerHeaderEntries> offsets{};
  // Zeros reserve the room for the header, because the offsets are known only after the blocks are
  // written.
  for (int32_t v : offsets) WriteInteger(aStream, v);
  // Offsets count from the start of the layer and not of the stream, so the layer can stand at any
  // position. The tag right after the header gets 20.
  auto mark = [&](int aEntry) { offsets[aEntry] = static_cast<int32_t>(aStream.Position() - start); };
  mark(0);
  SaveTagToStream(aStream);
  mark(1);
  fMain->SaveToUniversalStream(aStream);
  if (Outline().HasComposites()) {
    mark(2);
    TOutlineData decomposed(this);
    // The copy shares this layer as owner, so its callbacks are cut; otherwise decomposing it
    // would mark the layer as changed during a save.
    decomposed.Outline().fOnChange = nullptr;
    decomposed.Metrics().fOnChange = nullptr;
    decomposed.Outline().AssignWithConnections(Outline());
    decomposed.Outline().Decompose();
    decomposed.SaveToUniversalStream(aStream);
  } else {
    // Without composites both forms are the same, so the two entries share one block.
    offsets[2] = offsets[1];
  }
  mark(3);
  if (fMask) {
    fMask->SaveToUniversalStream(aStream);
  } else {
    TOutlineData empty(this);
    empty.SaveToUniversalStream(aStream);
  }
  mark(4);
  Metrics().SaveToUniversalStream(aStream);
  StreamWriteAt(aStream, offsets.data(), kLayerHeaderSize, start);
}

// Expects the stream at the layer header. The flags choose which blocks are read, and the offsets
// allow the others to be skipped.
void TGlyphLayerNew::LoadFromUniversalStream(TStream& aStream, bool aSameFont, double aScale,
                                             TGlyphPropertyFlags aGlyphPropertyFlags,
                                             TMetricsPropertyFlags aMetricsPropertyFlags) {
  const int64_t start = aStream.Position();
  const int64_t size = aStream.Remaining();
  std::array<int32_t, kLayerHeaderEntries> offsets{};
  for (int32_t& v : offsets) {
    v = ReadInteger(aStream);
    // Rejects an offset outside the bytes that remained at the start of the layer, before any seek
    // uses it.
    if (v < 0 || v > size) RaiseError("Invalid layer offset");
  }
  auto seek = [&](int aEntry) { aStream.SetPosition(start + offsets[aEntry]); };
  if (aGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpNoteTagExport)) {
    seek(0);
    TTagObject tag(GetGlyph()->TagSettings());
    tag.LoadFromStream(aStream);
    // A tag index has meaning only within the settings it was made for. The tag is therefore
    // carried over by color, and this glyph's settings supply the index.
    if (tag.GetTagType() == TTagType::ttIndex && GetGlyph()->TagSettings()) {
      TagObject().SetTagIndex(GetGlyph()->TagSettings()->ForceColor(tag.GetTagColor()));
    } else {
      TagObject().Assign(tag);
    }
  }
  if (aGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpOutline)) {
    seek(aGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpOutlineDecomposed) ? 2 : 1);
    fMain->LoadFromUniversalStream(aStream, aSameFont, aScale);
    GetSelection().Clear();
  }
  // A zero offset means that the stream holds no mask, and the mask of the layer is then kept.
  if (aGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpMask) && offsets[3] > 0) {
    seek(3);
    Mask().LoadFromUniversalStream(aStream, aSameFont, aScale);
  }
  seek(4);
  Metrics().LoadFromUniversalStream(aStream, aScale, aGlyphPropertyFlags, aMetricsPropertyFlags);
}

// --- TGlyphLayerMaster

TGlyphLayerMaster::TGlyphLayerMaster(TGlyphLayers* aOwner, TFontMaster* aMaster)
    : TGlyphLayerNew(aOwner), fMaster(aMaster) {}

const TBaseLayer* TGlyphLayerMaster::GetBaseLayer() const { return DesignSpace().MasterLayer(fMaster); }

// Only the main outline as sender invalidates the instance, so mask edits do not. During
// interpolation it is spared too, but boxes, issues and the changed state are updated in every
// case.
void TGlyphLayerMaster::OutlineChanged(const void* aSender) {
  if (aSender == &Outline() && !fStates.Contains(TLayerState::lsInterpolating)) fOwner->InvalidateInstance();
  InvalidateSelectionBoxes();
  InvalidateIssues();
  fStates.Include(TLayerState::lsOutlineChanged);
  fOwner->Changed();
}

void TGlyphLayerMaster::MarkOutlineChanged() {
  if (!fStates.Contains(TLayerState::lsInterpolating)) fOwner->InvalidateInstance();
  fStates.Include(TLayerState::lsOutlineChanged);
}

void TGlyphLayerMaster::SelectionChanged() {
  // Incompatible outlines keep the selection local, so only this layer's boxes go stale. Otherwise
  // other layers may show the same selection and all boxes are dropped.
  if (fCompatibilityIssues.Contains(TLayerCompatibilityIssue::lciOutlines))
    InvalidateSelectionBoxes();
  else
    InvalidateAllSelectionBoxes();
  fStates.Include(TLayerState::lsSelectionChanged);
}

// Compatible layers work on the selection of the default master, so points selected in one are
// selected in all. Otherwise each layer has its own.
TBaseGlyphLayer& TGlyphLayerMaster::SelectionLayer() {
  if (fOwner->CompatibleLayers())
    if (TGlyphLayerMaster* main = fOwner->DefaultMaster()) return *main;
  return *this;
}

// SelectionLayer picks one of these two layers, and clearing both avoids depending on
// compatibility results that may be outdated after a load. Selections not made yet are not
// created.
void TGlyphLayerMaster::ClearShownSelection() {
  ClearOwnSelection();
  if (TGlyphLayerMaster* main = fOwner ? fOwner->DefaultMaster() : nullptr; main && main != this)
    main->ClearOwnSelection();
}

// --- TGlyphLayerIntermediate

TGlyphLayerIntermediate::TGlyphLayerIntermediate(TGlyphLayers* aOwner, const TBaseLayer* aLocation)
    : TGlyphLayerNew(aOwner), fLayer(aOwner->DesignSpace().MakeLayerAt(aLocation)) {}

// Drops the boxes of all layers without a compatibility check, since an intermediate layer uses
// the default master's selection whenever there is one.
void TGlyphLayerIntermediate::SelectionChanged() {
  InvalidateAllSelectionBoxes();
  fStates.Include(TLayerState::lsSelectionChanged);
}

TBaseGlyphLayer& TGlyphLayerIntermediate::SelectionLayer() {
  if (TGlyphLayerMaster* main = fOwner->DefaultMaster()) return *main;
  return *this;
}

}  // namespace vf
