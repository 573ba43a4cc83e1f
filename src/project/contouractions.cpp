// The contour actions and the registration of their family.
#include "project/contouractions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/appsettings.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "foundation/streamversions.h"
#include "foundation/systemutils.h"
#include "geometry/contour.h"
#include "geometry/contourmsi.h"
#include "geometry/outlinecontours.h"
#include "geometry/truetypepoint.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/truetypefontmanager.h"

namespace vf {

// Performs and undoes the contour edits on glyph layers: joining, splitting, cutting, boolean
// operations, curve conversion, direction and the outline clean-ups. Performing first writes to a
// stream what the undo needs: mostly a snapshot of the outline, but just a selection for the steps
// that a second run reverses (first point, open or closed, direction). Undo reads that record in
// the order it was written and writes one of the same layout to a second stream for the redo. A
// change to what one side writes must therefore be matched on the other. The function at the end
// ties each action type to the class that carries it out.
const char* const kKnifeIntersectingContoursMessage =
    "This operation is not allowed on intersecting contours. Please change the contours so they no longer overlap, "
    "and try again. [Error E8138]";

namespace {

// T is fixed when the template is instantiated, so the lambda needs no capture. The action type is
// still passed to the constructor, because one class can be registered under several types and has
// to tell them apart.
template <class T>
void RegisterContourAction(TActionType aType) {
  TTrueTypeFontManager::RegisterActionClass(
      aType, [](TFontContainer* aFont, TSelectionTarget aTarget, TActionType aActionType) -> std::unique_ptr<TActionBase> {
        return std::make_unique<T>(aFont, aTarget, aActionType);
      });
}

// The outline snapshot of a layer record, and its exchange on undo and redo
// (loading clears the layer's selection).
void StoreOutlineSnapshot(TBaseGlyphLayer& aLayer, TStream& aStream) { aLayer.SaveOutlineToStream(aStream); }

// The current outline is saved before the load replaces it; the other way round, the redo record
// would hold the restored outline and the edit would be lost. The load assumes
// cGlyphRecordVersion, so SaveOutlineToStream has to write that same layout.
void ExchangeOutlineSnapshot(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  aLayer.SaveOutlineToStream(aOut);
  aLayer.LoadOutlineFromStream(aIn, cGlyphRecordVersion);
}

bool ContourLayerHasElements(TBaseGlyphLayer& aLayer) { return aLayer.Outline().Elements().Count() > 0; }

// A selection read from a record, every entry checked against the outline.
void LoadContourElementSelection(TElementSelection& aSelection, TStream& aIn, const TOutlineElements& aElements) {
  // Callers index the elements with these entries without a second check, so an entry that does
  // not fit the outline must end the undo here. Where a record also holds a snapshot, the outline
  // has to be restored before this call.
  aSelection.LoadFromStream(aIn);
  for (const auto& item : aSelection.Items())
    if (!aElements.ValidIndex(item.ElementIndex))
      throw FontException(Format("The undo record names element %d of %d", {item.ElementIndex, aElements.Count()}));
}

// Gives null when the element is not a path, so callers test the result. The contour stays owned
// by its element: the pointer is no longer usable once that element is deleted or the list
// cleared.
TContour* PathContour(TOutlineElements& aElements, int32_t aIndex) {
  TOutlinePath* path = nullptr;
  return aElements.ElementAsPath(aIndex, path) ? &path->Contour() : nullptr;
}

// JoinContours passes indexes one step outside the contour, such as -1 for the neighbour before
// point 0, and relies on RealPoint to resolve them.
bool OnCurveAt(const TContour& aContour, int64_t aIndex) { return aContour.RealPoint(aIndex)->OnCurve; }

double DistanceBetween(const TTrueTypePoint& a, const TTrueTypePoint& b) {
  return std::hypot(a.Coordinate.X - b.Coordinate.X, a.Coordinate.Y - b.Coordinate.Y);
}

// Whether aIndex lies on the way from aFrom forward to aTo (both included).
bool OnWayForward(int32_t aFrom, int32_t aTo, int32_t aIndex) {
  // When aFrom is greater than aTo the way runs over the end of the contour. With 10 points, from
  // 8 to 2 takes in 8, 9, 0, 1 and 2 but not 5; from 2 to 8 takes in 2 to 8.
  return aFrom <= aTo ? aIndex >= aFrom && aIndex <= aTo : aIndex >= aFrom || aIndex <= aTo;
}

// Copies the points from aFrom forward to aTo (wrapping) to aDest.
void CopyForward(const TContour& aSource, int32_t aFrom, int32_t aTo, TContour& aDest) {
  // The contour must have points and aTo must be one of its indexes: the loop ends only on
  // reaching aTo, and a count of zero would make the modulo invalid.
  const int32_t n = aSource.Count();
  // The end test comes after the copy, so both ends are included and equal ends copy one point.
  // With 6 points, from 4 to 1 copies 4, 5, 0, 1 in that order.
  for (int32_t i = aFrom;; i = (i + 1) % n) {
    aDest.AddCopy(*aSource[i]);
    if (i == aTo) break;
  }
}

// Takes over the curve kind and the open or closed state, but no points, so the pieces of a cut
// contour behave like their source.
std::unique_ptr<TContour> NewContourLike(const TContour& aSource) {
  auto contour = std::make_unique<TContour>(aSource.BezierCurve());
  contour->SetClosed(aSource.Closed());
  return contour;
}

// aEnd is exclusive, and a negative aFirst is raised to 0, so callers may pass a count minus one
// or two without checking it.
void SelectElementRange(TBaseGlyphLayer& aLayer, int32_t aFirst, int32_t aEnd) {
  TGlyphLayerSelection& selection = aLayer.GetSelection();
  selection.Clear();
  for (int32_t i = std::max(aFirst, 0); i < aEnd; ++i) selection.AddElementSelection(i);
}

// The entries of aSelection that name an element of aElements, in order.
void KeepValidElements(TElementSelection& aSelection, const TOutlineElements& aElements) {
  // Collected in a second selection because aSelection cannot be altered while its items are being
  // walked.
  TElementSelection valid;
  for (const auto& item : aSelection.Items())
    if (aElements.ValidIndex(item.ElementIndex)) valid.AddSelection(item.ElementIndex);
  aSelection.Assign(valid);
}

// Adds to what aSelection already holds, so the caller passes an empty one. Elements that are not
// paths are passed over.
void ListAllPathElements(TBaseGlyphLayer& aLayer, TElementSelection& aSelection) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  for (int32_t i = 0; i < elements.Count(); ++i)
    if (elements[i]->AsPath()) aSelection.AddSelection(i);
}

}  // namespace

// --- generic operations

bool TActionOutlineGeneric::IncludeLayer(TBaseGlyphLayer& aLayer) {
  if (!ContourLayerHasElements(aLayer)) return false;
  if (fActionType == TActionType::atOutlineJoinContours || fActionType == TActionType::atOutlineSplitContours)
    return PointSelection().Count() == 2;
  return true;
}

void TActionOutlineGeneric::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  // Written before the switch, whatever the action type, so UndoLayerEx finds a snapshot even when
  // the operation returns without changing anything.
  StoreOutlineSnapshot(aLayer, aStream);
  TOutlineBase& outline = aLayer.Outline();
  TOutlineElements& elements = outline.Elements();
  TGlyphLayerSelection& selection = aLayer.GetSelection();
  const TAppSettings& settings = AppSettings();
  switch (fActionType) {
    case TActionType::atOutlineDecomposeComponents:
      elements.DecomposeSelectedComponents(ElementSelection());
      // Element indexes can shift when components are replaced by their contours, so the old
      // selection is dropped before UpdateSelection gets it.
      selection.Clear();
      elements.UpdateSelection(selection.ElementSelection());
      break;
    case TActionType::atOutlineJoinContours: JoinContours(aLayer); break;
    case TActionType::atOutlineSplitContours: SplitContours(aLayer); break;
    case TActionType::atOutlineSplitSelfIntersectingContours: SplitSelfIntersectingContours(aLayer); break;
    case TActionType::atOutlineOptimizeContours:
      elements.OptimizeSelectedContours(ElementSelection());
      // Point indexes may no longer fit after optimizing, so the point selection goes; the element
      // selection is left alone.
      selection.ClearPointSelection();
      break;
    case TActionType::atOutlineValidationAddOnCurveExtremes:
      aLayer.AddOnCurveExtremes(settings.LocalExtremeCoordinatesDetection);
      selection.Clear();
      break;
    case TActionType::atOutlineValidationFixDuplicateKnots:
      aLayer.FixDuplicateKnots();
      selection.Clear();
      break;
    case TActionType::atOutlineValidationRemoveRedundantPoints:
      aLayer.RemoveRedundantPoints(settings.DiagonalRedundantOnCurvePointsDetection,
                                   settings.DiagonalRedundantOffCurvePointsDetection,
                                   settings.MaximumRedundantOnCurvePointsDistance,
                                   settings.MaximumRedundantOffCurvePointsDistance);
      selection.Clear();
      break;
    case TActionType::atOutlineValidationRemoveDuplicateElements:
      aLayer.RemoveDuplicateElements();
      selection.Clear();
      break;
    case TActionType::atOutlineValidationCorrectContourDirections: {
      TElementSelection wrong;
      // The check fills the list and the listed elements are then reversed in place, which leaves
      // their indexes valid. That is why the same list can serve as the new selection below.
      if (outline.CheckContourDirection(wrong, nullptr)) {
        for (const auto& item : wrong.Items())
          if (elements.ValidIndex(item.ElementIndex)) elements[item.ElementIndex]->ChangeContourDirection();
      }
      selection.ElementSelection().Assign(wrong);
      break;
    }
    case TActionType::atOutlineValidationRemoveMarginalElements:
      aLayer.RemoveEmptyComponents();
      aLayer.RemoveContoursWithOneAndTwoPoints();
      selection.Clear();
      break;
    case TActionType::atOutlineAddOverlap: {
      // The flags are reset first so that no mark from earlier work makes ExtendCorners treat a
      // point that is not selected now.
      elements.InitContourFlags();
      // The selected points are marked by flag while their indexes still hold; ExtendCorners may
      // change the points, after which the selection would name the wrong ones. Off-curve points
      // are skipped.
      for (const auto& item : PointSelection().Items()) {
        TTrueTypePoint* node = nullptr;
        if (elements.GetNode(item.ElementIndex, item.PointIndex, node) && node->OnCurve)
          node->Flags.Include(TTrueTypePointFlag::ttpfExtendCorners);
      }
      elements.ExtendCorners();
      selection.ClearPointSelection();
      elements.AddOverlap();
      break;
    }
    default:
      break;
  }
  // Runs for each action type, also when a helper above returned early without an edit.
  outline.Changed();
}

void TActionOutlineGeneric::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  ExchangeOutlineSnapshot(aLayer, aIn, aOut);
  aLayer.GetSelection().Clear();
  aLayer.Outline().Changed();
}

// Joins two contours at two selected points (or two selected segments, four
// points), or cuts one contour in two when the points lie on it: the two
// segments leaving the points towards on-curve neighbours are cut and the
// ends joined across.
void TActionOutlineGeneric::JoinContours(TBaseGlyphLayer& aLayer) {
  TPointSelection points;
  // Sorted in a copy, so the action's own selection keeps its order. The code below takes the
  // first half of the sorted points as lying on one contour and the second half on the other, and
  // checks this before using them.
  points.Assign(PointSelection());
  points.SortByIndex();
  const int32_t selected = points.Count();
  if (selected != 2 && selected != 4) return;
  TOutlineElements& elements = aLayer.Outline().Elements();
  const int32_t e1 = points.ElementIndex(0);
  const int32_t e2 = points.ElementIndex(selected == 2 ? 1 : 2);
  TContour* c1 = PathContour(elements, e1);
  TContour* c2 = PathContour(elements, e2);
  // One contour holds one curve kind, so contours of different kinds cannot be joined. Fewer than
  // two points leave no segment to cut.
  if (!c1 || !c2 || c1->BezierCurve() != c2->BezierCurve() || c1->Count() < 2 || c2->Count() < 2) return;
  for (int32_t i = 0; i < selected; ++i) {
    const TContour* c = i < selected / 2 ? c1 : c2;
    if (points.ElementIndex(i) != (i < selected / 2 ? e1 : e2) || !c->ValidIndex(points.PointIndex(i))) return;
  }
  // From here n and s are the ends of the segment cut on the first contour, p2 and p3 those of the
  // segment cut on the second.
  int32_t n = points.PointIndex(0), s = 0, p2 = 0, p3 = 0;
  if (selected == 2) {
    p2 = points.PointIndex(1);
    // There are two ways to pair the neighbours: the point after n with the one before p2 (d1), or
    // the point before n with the one after p2 (d2). A distance of -1 marks a pairing in which a
    // neighbour is off-curve and so cannot be used.
    const double d1 = OnCurveAt(*c1, n + 1) && OnCurveAt(*c2, p2 - 1)
                          ? DistanceBetween(*c1->RealPoint(n + 1), *c2->RealPoint(p2 - 1))
                          : -1;
    const double d2 = OnCurveAt(*c1, n - 1) && OnCurveAt(*c2, p2 + 1)
                          ? DistanceBetween(*c1->RealPoint(n - 1), *c2->RealPoint(p2 + 1))
                          : -1;
    if (d1 < 0 && d2 < 0) return;
    // The nearer usable pairing wins and a tie goes to d2. With d1 = 40 and d2 = -1 the second
    // test fails and d1 is taken; with d1 = -1 and d2 = 50 it is d2.
    const bool before = d1 < 0 || (d2 >= 0 && d2 <= d1);
    s = before ? c1->PreviousIndex(n) : c1->NextIndex(n);
    p3 = before ? c2->NextIndex(p2) : c2->PreviousIndex(p2);
  } else {
    s = points.PointIndex(1);
    p2 = points.PointIndex(2);
    p3 = points.PointIndex(3);
  }
  // Puts both segments in contour direction, so that s follows n and p3 follows p2; the copying
  // below depends on it. With n = 3 and s = 2 on a contour of 6 points, the swap gives n = 2 and s
  // = 3.
  if (s != c1->NextIndex(n)) std::swap(n, s);
  if (p3 != c2->NextIndex(p2)) std::swap(p2, p3);
  // Two points that are no neighbours name no segment.
  if (s != c1->NextIndex(n) || p3 != c2->NextIndex(p2)) return;

  const int32_t last = c1->Count() - 1;
  // Both segments lie on one contour, which falls into two closed runs. With 8 points, n = 1, s =
  // 2, p2 = 5 and p3 = 6, kept gets 0, 1, 6, 7 and cut gets 2, 3, 4, 5.
  if (e1 == e2) {
    auto kept = NewContourLike(*c1);
    for (int32_t i = 0; i <= last; ++i)
      if (OnWayForward(p3, n, i)) kept->AddCopy(*(*c1)[i]);
    auto cut = NewContourLike(*c1);
    CopyForward(*c1, s, p2, *cut);
    elements.AddPath(std::move(kept));
    elements.AddPath(std::move(cut));
  } else {
    // The second contour is inserted whole into the gap between n and s. With n = 1 and s = 2 of 4
    // points, and p2 = 0 and p3 = 1 of 3 points, the result is 0, 1 of the first, 1, 2, 0 of the
    // second, then 2, 3 of the first.
    auto joined = NewContourLike(*c1);
    for (int32_t i = 0; i <= n; ++i) joined->AddCopy(*(*c1)[i]);
    CopyForward(*c2, p3, p2, *joined);
    // When s is 0, n is the last point and the first loop has already copied the whole contour;
    // going on from 0 would copy it twice.
    if (s != 0)
      for (int32_t i = s; i <= last; ++i) joined->AddCopy(*(*c1)[i]);
    elements.AddPath(std::move(joined));
  }
  // The new paths were appended, so e1 and e2 still name the sources. Marking both and deleting in
  // one pass avoids the index shift that a first deletion would cause, and also works when e1
  // equals e2. Older marks are cleared so that nothing else goes with them.
  elements.ClearMarks();
  elements[e1]->MarkForDeletion();
  elements[e2]->MarkForDeletion();
  elements.DeleteMarkedElements();
  // After a cut within one contour this selects the second part, the run from s to p2.
  SelectElementRange(aLayer, elements.Count() - 1, elements.Count());
}

// Splits one contour at two of its points: what lies outside the two goes
// to the first new contour, what lies between them to the second, and both
// points to both.
void TActionOutlineGeneric::SplitContours(TBaseGlyphLayer& aLayer) {
  const TPointSelection& points = PointSelection();
  if (points.Count() != 2) return;
  TOutlineElements& elements = aLayer.Outline().Elements();
  const int32_t element = points.ElementIndex(0);
  TContour* source = PathContour(elements, element);
  if (!source || points.ElementIndex(1) != element) return;
  const int32_t lo = std::min(points.PointIndex(0), points.PointIndex(1));
  const int32_t hi = std::max(points.PointIndex(0), points.PointIndex(1));
  // Equal indexes name a single point, which gives no split; nothing is changed then.
  if (lo < 0 || hi >= source->Count() || lo == hi) return;
  auto outer = NewContourLike(*source);
  auto inner = NewContourLike(*source);
  for (int32_t i = 0; i < source->Count(); ++i) {
    const TTrueTypePoint& p = *(*source)[i];
    // With 6 points, lo = 1 and hi = 4, outer gets 0, 1, 4, 5 and inner gets 1, 2, 3, 4.
    if (i <= lo || i >= hi) outer->AddCopy(p);
    if (i >= lo && i <= hi) inner->AddCopy(p);
  }
  // Dropping points can leave a sequence that does not fit the curve kind, so each part is put
  // right before AddPath takes it over; the pointer is empty afterwards.
  for (auto* part : {&outer, &inner}) {
    if ((*part)->Count() == 0) continue;
    (*part)->ForceValidCurve();
    elements.AddPath(std::move(*part));
  }
  // The source goes last: its points are read until the parts are complete, and its index stays
  // valid while paths are only appended. The two parts are then the last two elements.
  elements.Delete(element);
  SelectElementRange(aLayer, elements.Count() - 2, elements.Count());
}

void TActionOutlineGeneric::SplitSelfIntersectingContours(TBaseGlyphLayer& aLayer) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  TElementSelection paths;
  TContourMSIList list(EffectiveBooleanTimeout(0));
  for (const auto& item : ElementSelection().Items())
    if (TContour* contour = PathContour(elements, item.ElementIndex); contour && !paths.SelectionExists(item.ElementIndex)) {
      // Each path is listed once even if the selection repeats it. A path without points is listed
      // for deletion but not passed to the splitting.
      paths.AddSelection(item.ElementIndex);
      if (contour->Count() > 0) list.Add(*contour);
    }
  // Without a selected path, or when the splitting reports no success, the elements and the
  // selection stay as they were.
  if (paths.Empty() || !list.SplitSelfIntersectingContours()) return;
  TOutlineContours result;
  list.AddToContours(result);
  elements.DeleteElements(paths);
  // Counted after the deletion, so the range from start to the end covers exactly the new
  // contours.
  const int32_t start = elements.Count();
  while (result.Count() > 0) elements.AddPath(result.Extract(0));
  SelectElementRange(aLayer, start, elements.Count());
}

// --- boolean operations

bool TActionOutlineContoursOperation::IncludeLayer(TBaseGlyphLayer& aLayer) { return !aLayer.Outline().IsEmpty(); }

void TActionOutlineContoursOperation::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  StoreOutlineSnapshot(aLayer, aStream);
  TGlyphLayerSelection& selection = aLayer.GetSelection();
  // In point mode the contours with a selected point are the selected ones;
  // the others stay as they are.
  if (!AlwaysSelectAll() && aLayer.SelectionMode() == TElementSelectionMode::smPoint)
    selection.ElementSelection().FromPoints(selection.PointSelection());
  // With nothing selected the operation applies to the whole layer.
  if (selection.ElementSelection().Empty()) selection.SelectAllElements();
  TElementSelection chosen;
  chosen.Assign(selection.ElementSelection());
  // Receives the elements to work on once components are resolved. The operation gets this list
  // and not the chosen one, whose indexes may no longer fit after Decompose.
  TElementSelection decomposed;
  aLayer.Decompose(chosen, decomposed);
  // On failure the contours stay as they are; the selection goes either way.
  aLayer.ContoursOperation(decomposed, fOperation, 0);
  aLayer.SelectionBoundingBoxes().ResetControlPointContour();
  aLayer.Outline().Changed();
}

void TActionOutlineContoursOperation::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  ExchangeOutlineSnapshot(aLayer, aIn, aOut);
  aLayer.Outline().Changed();
}

// --- converting curves

std::string TActionOutlineConvertCurves::GetName() const {
  switch (fConvertTo) {
    case TBezierCurve::bcQuadraticTTF: return "Curves to Quadratic";
    case TBezierCurve::bcCubicCFF: return "Curves to Cubic";
  }
  // Reached when fConvertTo holds neither of the two kinds named above.
  return "Curves";
}

bool TActionOutlineConvertCurves::IncludeLayer(TBaseGlyphLayer& aLayer) { return aLayer.Outline().HasContours(); }

void TActionOutlineConvertCurves::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  StoreOutlineSnapshot(aLayer, aStream);
  TOutlineElements& elements = aLayer.Outline().Elements();
  // Invalid entries are removed before the selection is saved: the loop below indexes with it
  // directly, and UndoLayer raises on an entry that does not fit the outline.
  KeepValidElements(ElementSelection(), elements);
  ElementSelection().SaveToStream(aStream);
  for (const auto& item : ElementSelection().Items()) elements[item.ElementIndex]->SetBezierCurve(fConvertTo, 0.5);
  aLayer.GetSelection().ClearPointSelection();
  aLayer.Outline().Changed();
}

bool TActionOutlineConvertCurves::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  TGlyphLayers& layers = aGlyph.Layers();
  // This record holds the outlines of the glyph's layers together, unlike the one PerformLayer
  // writes, so it must be undone by UndoGlyph and not by UndoLayer.
  layers.OutlinesSaveToStream(aStream);
  // The element selection matters only for the all-layers target; the other branch passes none to
  // the conversion.
  if (fTarget == TSelectionTarget::stAllLayers)
    layers.KeepCompatibleCurves(ElementSelection(), fConvertTo);
  else
    layers.ForceCompatibleCurves(fConvertTo, 0.5);
  // A glyph may have no default master, in which case there is no selection to clear.
  if (TGlyphLayerMaster* main = layers.DefaultMaster()) main->GetSelection().ClearPointSelection();
  return true;
}

void TActionOutlineConvertCurves::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  ExchangeOutlineSnapshot(aLayer, aIn, aOut);
  TElementSelection& selection = aLayer.GetSelection().ElementSelection();
  // Comes after the outline exchange for two reasons: loading the outline clears the selection,
  // and the entries are checked against the restored elements.
  LoadContourElementSelection(selection, aIn, aLayer.Outline().Elements());
  selection.SaveToStream(aOut);
  aLayer.Outline().Changed();
}

void TActionOutlineConvertCurves::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  TGlyphLayers& layers = aGlyph.Layers();
  // The edited outlines must be written out before the load overwrites them.
  layers.OutlinesSaveToStream(aOut);
  layers.OutlinesLoadFromStream(aIn);
  if (TGlyphLayerMaster* main = layers.DefaultMaster()) main->GetSelection().Clear();
}

// --- first point

bool TActionOutlineChangeFirstPoint::IncludeLayer(TBaseGlyphLayer& aLayer) { return aLayer.Outline().HasContours(); }

// Makes each selected point the first of its contour and writes the selection that turns it back.
// Perform and undo share this, since undoing is the same rotation with the opposite indexes.
void TActionOutlineChangeFirstPoint::Rotate(TBaseGlyphLayer& aLayer, TStream& aOut) {
  TPointSelection& selection = aLayer.GetSelection().PointSelection();
  TOutlineElements& elements = aLayer.Outline().Elements();
  TPointSelection opposite;
  opposite.SetPointSelectionMode(selection.PointSelectionMode());
  TPointSelection firsts;
  firsts.SetPointSelectionMode(selection.PointSelectionMode());
  for (const auto& item : selection.Items()) {
    int32_t index = item.PointIndex;
    TContour* contour = PathContour(elements, item.ElementIndex);
    // An index equal to the count is accepted because the opposite of index 0 is the count itself,
    // and that value comes back here on undo.
    if (contour && contour->Count() > 0 && index >= 0 && index <= contour->Count()) {
      contour->SetFirstPoint(index);
      // After the rotation the former first point sits at this index. On a contour of 10 points,
      // making point 3 the first puts the old point 0 at 7; the undo then makes 7 the first and
      // writes 3 for the redo.
      index = contour->Count() - index;
    }
    opposite.AddSelection(item.ElementIndex, index);
    // The chosen point now has index 0, so the selection has to follow it there.
    firsts.AddSelection(item.ElementIndex, 0);
  }
  opposite.SaveToStream(aOut);
  selection.Assign(firsts);
  aLayer.Outline().Changed();
}

void TActionOutlineChangeFirstPoint::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  // Two entries for one contour would rotate it twice, the second time with an index taken before
  // the first rotation. Undo replays the entries in the same order and could not reverse that.
  aLayer.GetSelection().PointSelection().RestrictOnePerElement();
  Rotate(aLayer, aStream);
}

void TActionOutlineChangeFirstPoint::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  // The record holds the opposite indexes, so loading them as the selection and rotating again
  // restores the contours and writes the redo record.
  aLayer.GetSelection().PointSelection().LoadFromStream(aIn);
  Rotate(aLayer, aOut);
}

// --- open and closed contours

bool TActionOutlineToggleOpenContours::IncludeLayer(TBaseGlyphLayer& aLayer) {
  return aLayer.Outline().HasContours();
}

void TActionOutlineToggleOpenContours::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TGlyphLayerSelection& selection = aLayer.GetSelection();
  // Built in a local list, so the layer's own selection stays as it is. In point mode the contours
  // with a selected point are meant.
  TElementSelection listed;
  if (aLayer.SelectionMode() == TElementSelectionMode::smPoint)
    listed.FromPoints(selection.PointSelection());
  else
    listed.Assign(selection.ElementSelection());
  TOutlineElements& elements = aLayer.Outline().Elements();
  KeepValidElements(listed, elements);
  // With nothing usable selected, the paths of the whole layer are toggled.
  if (listed.Empty()) ListAllPathElements(aLayer, listed);
  // Saved after the fallback, so undo toggles the same elements that were toggled here and does
  // not have to work the choice out again.
  listed.SaveToStream(aStream);
  for (const auto& item : listed.Items()) elements[item.ElementIndex]->ToggleOpenContour();
  aLayer.Outline().Changed();
}

void TActionOutlineToggleOpenContours::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  // The recorded list becomes the layer's element selection. Toggling twice gives the first state
  // back, so the same list serves undo and redo and no outline is stored.
  TElementSelection& selection = aLayer.GetSelection().ElementSelection();
  LoadContourElementSelection(selection, aIn, elements);
  selection.SaveToStream(aOut);
  for (const auto& item : selection.Items()) elements[item.ElementIndex]->ToggleOpenContour();
  aLayer.Outline().Changed();
}

// --- contour direction

bool TActionOutlineContoursDirection::IncludeLayer(TBaseGlyphLayer& aLayer) { return ContourLayerHasElements(aLayer); }

void TActionOutlineContoursDirection::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  // Cleaned before saving, because both the loop below and the undo depend on valid indexes. An
  // empty selection reverses nothing here; there is no fallback to the whole layer.
  KeepValidElements(ElementSelection(), elements);
  ElementSelection().SaveToStream(aStream);
  for (const auto& item : ElementSelection().Items()) elements[item.ElementIndex]->ChangeContourDirection();
  aLayer.Outline().Changed();
}

void TActionOutlineContoursDirection::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  LoadContourElementSelection(ElementSelection(), aIn, aLayer.Outline().Elements());
  // Reversing is its own inverse, so undo performs the action again on the recorded selection,
  // which also writes the redo record in the same form.
  PerformLayer(aLayer, aOut);
}

// --- segment tools

bool TActionOutlineContourSplitSegment::IncludeLayer(TBaseGlyphLayer& aLayer) {
  return aLayer.Outline().HasContours();
}

void TActionOutlineContourSplitSegment::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  StoreOutlineSnapshot(aLayer, aStream);
  TPointSelection& selection = aLayer.GetSelection().PointSelection();
  // The record holds the snapshot, then the selection before the split, then the one after it,
  // since the split is handed the selection and may change it.
  selection.SaveToStream(aStream);
  aLayer.Outline().Elements().SplitContourSegmentAtPos(fPos, fMargin, selection);
  selection.SaveToStream(aStream);
  aLayer.Outline().Changed();
}

void TActionOutlineContourSplitSegment::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  ExchangeOutlineSnapshot(aLayer, aIn, aOut);
  TPointSelection& selection = aLayer.GetSelection().PointSelection();
  // The first selection read becomes the active one and the second is kept aside. They are written
  // to aOut in swapped order, so the redo finds the selection after the split first and makes that
  // one active.
  selection.LoadFromStream(aIn);
  TPointSelection second;
  second.LoadFromStream(aIn);
  second.SaveToStream(aOut);
  selection.SaveToStream(aOut);
  aLayer.Outline().Changed();
}

bool TActionOutlineContourMoveSegment::IncludeLayer(TBaseGlyphLayer& aLayer) {
  return aLayer.Outline().HasContours();
}

void TActionOutlineContourMoveSegment::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  StoreOutlineSnapshot(aLayer, aStream);
  aLayer.Outline().Elements().PerformSegmentMove(fPosStart, fPosEnd, fMargin);
  aLayer.Outline().Changed();
}

void TActionOutlineContourMoveSegment::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  ExchangeOutlineSnapshot(aLayer, aIn, aOut);
  aLayer.Outline().Changed();
}

// --- knife

bool TActionOutlineContourKnifeOperation::IncludeLayer(TBaseGlyphLayer& aLayer) {
  return aLayer.Outline().HasContours();
}

void TActionOutlineContourKnifeOperation::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  StoreOutlineSnapshot(aLayer, aStream);
  aLayer.GetSelection().Clear();
  TOutlineElements& elements = aLayer.Outline().Elements();
  // The cut is tried on copies, so the layer's elements stay untouched until there is a result to
  // put in their place.
  TOutlineContours copies;
  elements.CopyPathContours(copies);
  // The contours are cut together in one curve kind: cubic if all of them are, else quadratic. One
  // quadratic contour among cubic ones is enough to have the copies converted.
  const bool cubic = copies.Count() > 0 && copies.AllBezierCurves(TBezierCurve::bcCubicCFF);
  if (!cubic) copies.SetAllBezierCurves(TBezierCurve::bcQuadraticTTF, 0.5);
  const TLineDouble line{fPosStart, fPosEnd};
  TContourMSIManager together(cubic ? TBezierCurve::bcCubicCFF : TBezierCurve::bcQuadraticTTF, 0);
  const TCutThroughResult result = together.CutThroughContours(copies, line);
  if (result == TCutThroughResult::ccrCutPerformed) {
    elements.Clear();
    while (together.OutlineContours.Count() > 0) elements.AddPath(together.OutlineContours.Extract(0));
    aLayer.Outline().Changed();
    return;
  }
  // The user is told and the outline stays as it was; the single cuts below are not tried.
  if (result == TCutThroughResult::ccrOverlappingContours) {
    TSystemUtils::ShowErrorMessage(kKnifeIntersectingContoursMessage);
    return;
  }
  // Each contour on its own, in its own curve kind.
  TOutlineContours collected;
  bool anyCut = false;
  for (int32_t i = 0; i < elements.Count(); ++i) {
    const TContour* contour = PathContour(elements, i);
    if (!contour) continue;
    // A manager for each contour lets it be cut in its own kind, without the conversion the joint
    // attempt may have needed.
    TContourMSIManager single(contour->BezierCurve(), 0);
    if (single.CutThroughContour(*contour, line) && single.OutlineContours.Count() > 0) {
      anyCut = true;
      while (single.OutlineContours.Count() > 0) collected.Add(single.OutlineContours.Extract(0));
    } else {
      // An uncut contour is duplicated into the result because the elements are cleared below,
      // which would otherwise drop it.
      collected.AddDuplicateFrom(*contour);
    }
  }
  // The line met no contour that could be cut, so the elements are left in place and not rebuilt.
  if (!anyCut) return;
  elements.Clear();
  while (collected.Count() > 0) elements.AddPath(collected.Extract(0));
  aLayer.Outline().Changed();
}

void TActionOutlineContourKnifeOperation::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  ExchangeOutlineSnapshot(aLayer, aIn, aOut);
  aLayer.Outline().Changed();
}

// --- registration

void RegisterContourActionClasses() {
  // These types share one class, which picks the operation by its action type. A type added here
  // also needs a case in TActionOutlineGeneric::PerformLayerEx; without one the action would just
  // store a snapshot and report a change.
  for (TActionType type :
       {TActionType::atOutlineDecomposeComponents, TActionType::atOutlineJoinContours,
        TActionType::atOutlineSplitContours, TActionType::atOutlineSplitSelfIntersectingContours,
        TActionType::atOutlineOptimizeContours, TActionType::atOutlineValidationAddOnCurveExtremes,
        TActionType::atOutlineValidationFixDuplicateKnots, TActionType::atOutlineValidationRemoveRedundantPoints,
        TActionType::atOutlineValidationRemoveDuplicateElements,
        TActionType::atOutlineValidationCorrectContourDirections,
        TActionType::atOutlineValidationRemoveMarginalElements, TActionType::atOutlineAddOverlap})
    RegisterContourAction<TActionOutlineGeneric>(type);
  // From here on each action type has a class of its own.
  RegisterContourAction<TActionOutlineContoursOperation>(TActionType::atOutlineOutlineContoursOperation);
  RegisterContourAction<TActionOutlineConvertCurves>(TActionType::atOutlineConvertCurves);
  RegisterContourAction<TActionOutlineChangeFirstPoint>(TActionType::atOutlineFirstPoint);
  RegisterContourAction<TActionOutlineToggleOpenContours>(TActionType::atOutlineToggleOpenContours);
  RegisterContourAction<TActionOutlineContoursDirection>(TActionType::atOutlineContoursDirection);
  RegisterContourAction<TActionOutlineContourSplitSegment>(TActionType::atOutlineContourSplitSegment);
  RegisterContourAction<TActionOutlineContourMoveSegment>(TActionType::atOutlineContourMoveSegment);
  RegisterContourAction<TActionOutlineContourKnifeOperation>(TActionType::atOutlineContourKnifeOperation);
}

}  // namespace vf
