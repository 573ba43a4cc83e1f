// The point actions and the registration of their family.
#include "project/pointactions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "font/fontcontainer.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "foundation/streamversions.h"
#include "geometry/contour.h"
#include "geometry/truetypepoint.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/selectionboxes.h"
#include "project/truetypefontmanager.h"

namespace vf {

namespace {

// Performs and reverses the editor's operations on contour points, and registers each action class
// under its action type. A perform method puts the state it is about to replace into a stream. The
// undo method reads that record in the same order, restores the old state and writes the replaced
// one to a second stream, which becomes the record for the opposite step. Reads and writes must
// therefore match field by field. Points are named by element and point index and looked up again
// at each use, so a stored index fits only an outline in the state in which it was taken.
template <class T>
void RegisterPointAction(TActionType aType) {
  // The lambda captures nothing; the class to create is fixed by T, one function per
  // instantiation.
  TTrueTypeFontManager::RegisterActionClass(
      aType, [](TFontContainer* aFont, TSelectionTarget aTarget, TActionType aActionType) -> std::unique_ptr<TActionBase> {
        return std::make_unique<T>(aFont, aTarget, aActionType);
      });
}

// Sizes of the stored items: a moved point (two indexes and the compact
// point), a coordinate, an index pair with a coordinate.
constexpr int64_t kMovedPointSize = 8 + 17;
// Two doubles. ReadPointCoordinate asks for this many bytes before it reads either of them.
constexpr int64_t kPointCoordinateSize = 16;

// Null stands for an index pair that no longer leads to a point. Callers that walk a selection
// rely on this to skip such items.
TTrueTypePoint* PointNode(const TOutlineElements& aElements, int32_t aElement, int32_t aPoint) {
  TTrueTypePoint* node = nullptr;
  return aElements.GetNode(aElement, aPoint, node) ? node : nullptr;
}

// The distinct existing points a selection names, in selection order.
std::vector<TTrueTypePoint*> SelectedNodes(const TOutlineElements& aElements, const TPointSelection& aSelection) {
  std::vector<TTrueTypePoint*> nodes;
  for (const auto& item : aSelection.Items())
    if (TTrueTypePoint* node = PointNode(aElements, item.ElementIndex, item.PointIndex)) nodes.push_back(node);
  // Sorting a copy of the pointers finds duplicates cheaply and leaves the selection order of
  // nodes alone. Only when two neighbours are equal does the slower search below run. Duplicates
  // must go because a point listed twice would be transformed twice: a shift by 10 would move it
  // by 20.
  std::vector<TTrueTypePoint*> sorted = nodes;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) return nodes;
  std::vector<TTrueTypePoint*> unique;
  for (TTrueTypePoint* node : nodes)
    if (std::find(unique.begin(), unique.end(), node) == unique.end()) unique.push_back(node);
  return unique;
}

void WritePointCoordinate(TStream& aStream, const TCoordinatePoint& aPoint) {
  WriteDouble(aStream, aPoint.X);
  WriteDouble(aStream, aPoint.Y);
}

TCoordinatePoint ReadPointCoordinate(TStream& aStream) {
  // Both values are asked for at once, so a record cut off inside a coordinate fails before x is
  // consumed.
  if (aStream.Remaining() < kPointCoordinateSize) TStream::RaiseReadError();
  const double x = ReadDouble(aStream);
  const double y = ReadDouble(aStream);
  return {x, y};
}

// The values go out as raw doubles in memory order. ReadMatrixValues must use the same type and
// size, or all that follows in the record is read from the wrong place.
void WriteMatrixValues(TStream& aStream, const TCM& aMatrix) {
  aStream.WriteBuffer(aMatrix.data(), sizeof(double) * aMatrix.size());
}

TCM ReadMatrixValues(TStream& aStream) {
  TCM m{};
  if (aStream.Remaining() < static_cast<int64_t>(sizeof(double) * m.size())) TStream::RaiseReadError();
  aStream.ReadBuffer(m.data(), sizeof(double) * m.size());
  return m;
}

// Rejects a count that the rest of the stream cannot hold, before a loop or an output record is
// built on it. aItemSize is the smallest size of one item. The product is taken in 64 bits:
// 200,000,000 items of 25 bytes are 5,000,000,000, which 32 bits would not hold.
void CheckCountFits(int32_t aCount, int64_t aItemSize, TStream& aStream) {
  if (aCount < 0 || static_cast<int64_t>(aCount) * aItemSize > aStream.Remaining()) TStream::RaiseReadError();
}

[[noreturn]] void RaiseWrongElement(int32_t aIndex, int32_t aCount) {
  throw FontException(Format("The undo record names element %d of %d", {aIndex, aCount}));
}

// Gives the contour a delete record refers to. An index that does not lead to a path raises an
// exception, because the outline then no longer matches the record.
TContour& StoredPathContour(TOutlineElements& aElements, int32_t aIndex) {
  TOutlinePath* path = nullptr;
  if (!aElements.ElementAsPath(aIndex, path)) RaiseWrongElement(aIndex, aElements.Count());
  return path->Contour();
}

// The one condition behind IncludeLayer of each point action here.
bool HasContourOutline(TBaseGlyphLayer& aLayer) { return aLayer.Outline().HasContours(); }

}  // namespace

// --- transforming points

bool TActionOutlineTransformPoints::IncludeLayer(TBaseGlyphLayer& aLayer) { return HasContourOutline(aLayer); }

// Chooses between two record forms: a pair of matrices, which is small, or the whole outline,
// which is exact in any case. All of the record is written before the first point moves, since the
// stored outline must be the old one.
void TActionOutlineTransformPoints::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  TPointSelection& selection = aLayer.GetSelection().PointSelection();
  const std::vector<TTrueTypePoint*> nodes = SelectedNodes(elements, selection);
  TCM inverse = fMatrix;
  // If there is no inverse, byMatrix is false from the start, the trial loop does not run and the
  // outline is stored.
  bool byMatrix = InvertCM(inverse);
  // Undoing by the inverse must give back the very coordinates; where
  // rounding in the last bits would not, the outline is stored instead.
  for (size_t i = 0; byMatrix && i < nodes.size(); ++i) {
    // The trial runs on a copy, so the outline is untouched while the form is still undecided. One
    // coordinate that does not come back exactly is enough to end the loop.
    TTrueTypePoint probe = *nodes[i];
    probe.TransMatrix(fMatrix);
    probe.TransMatrix(inverse);
    byMatrix = probe.Coordinate.X == nodes[i]->Coordinate.X && probe.Coordinate.Y == nodes[i]->Coordinate.Y;
  }
  WriteBoolean(aStream, byMatrix);
  selection.SaveToStream(aStream);
  WritePointCoordinate(aStream, aLayer.SelectionBoundingBoxes().GetControlPoint());
  if (byMatrix) {
    // The matrix to apply next comes first, then its opposite. UndoLayerEx applies the first and
    // writes the two in swapped order.
    WriteMatrixValues(aStream, inverse);
    WriteMatrixValues(aStream, fMatrix);
  } else {
    aLayer.SaveOutlineToStream(aStream);
  }
  for (TTrueTypePoint* node : nodes) node->TransMatrix(fMatrix);
  aLayer.Outline().Changed();
}

// Serves a record of either direction, because it applies what comes first and writes the same
// layout with the roles exchanged. With matrices A, B in aIn it applies A and writes B, A, so a
// run on that output applies B.
void TActionOutlineTransformPoints::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  const bool byMatrix = ReadBoolean(aIn);
  WriteBoolean(aOut, byMatrix);
  TPointSelection& selection = aLayer.GetSelection().PointSelection();
  selection.LoadFromStream(aIn);
  const TCoordinatePoint control = ReadPointCoordinate(aIn);
  aLayer.SelectionBoundingBoxes().SetControlPoint(control);
  if (byMatrix) {
    const TCM a = ReadMatrixValues(aIn);
    const TCM b = ReadMatrixValues(aIn);
    selection.SaveToStream(aOut);
    WritePointCoordinate(aOut, control);
    WriteMatrixValues(aOut, b);
    WriteMatrixValues(aOut, a);
    // The nodes come from the selection just loaded from the record, not from what the user has
    // selected since.
    for (TTrueTypePoint* node : SelectedNodes(aLayer.Outline().Elements(), selection)) node->TransMatrix(a);
  } else {
    selection.SaveToStream(aOut);
    WritePointCoordinate(aOut, control);
    // The present outline has to be saved before the load replaces it.
    aLayer.SaveOutlineToStream(aOut);
    aLayer.LoadOutlineFromStream(aIn, cGlyphRecordVersion);
  }
  aLayer.Outline().Changed();
}

// --- adding points and extending corners

bool TActionOutlineAddPointsGeneric::IncludeLayer(TBaseGlyphLayer& aLayer) { return HasContourOutline(aLayer); }

// Handles two action types with one record layout: adding midpoints and extending corners. Both
// may change the number of points in a path, so the affected elements are stored whole instead of
// point by point.
void TActionOutlineAddPointsGeneric::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  // Only points of paths that exist take part.
  TPointSelection points;
  for (const auto& item : PointSelection().Items())
    if (PointNode(elements, item.ElementIndex, item.PointIndex)) points.AddSelection(item.ElementIndex, item.PointIndex);
  // AddPoints walks this list from its end and needs ascending indexes, so that an insertion
  // leaves the points still to be handled in place.
  points.SortByIndex();
  ElementSelection().FromPoints(points);
  ElementSelection().SaveToStream(aStream);
  // The elements are stored in the order of the element selection written just before; UndoLayerEx
  // reads them back by walking that same list.
  for (const auto& item : ElementSelection().Items()) elements.SaveElementToStream(aStream, item.ElementIndex);
  points.SaveToStream(aStream);
  TGlyphLayerSelection& selection = aLayer.GetSelection();
  if (fActionType == TActionType::atOutlineAddPoints) {
    AddPoints(aLayer, points);
  } else {
    elements.InitContourFlags();
    for (const auto& item : points.Items()) {
      TTrueTypePoint* node = PointNode(elements, item.ElementIndex, item.PointIndex);
      // Only on-curve points get the flag, so a selected control point has no corner extended. The
      // flags were reset above, which keeps marks from an earlier run out of this one.
      if (node->OnCurve) node->Flags.Include(TTrueTypePointFlag::ttpfExtendCorners);
    }
    elements.ExtendCorners();
    selection.ClearPointSelection();
  }
  // This selection is written last because it describes the outline after the change: the new
  // points when adding, none after extending corners.
  selection.PointSelection().SaveToStream(aStream);
  aLayer.Outline().Changed();
}

// A new on-curve point halfway along the segment after each selected point;
// then every cubic segment of the changed paths that holds one control
// point gets its second, so that the halves stay cubic.
void TActionOutlineAddPointsGeneric::AddPoints(TBaseGlyphLayer& aLayer, const TPointSelection& aPoints) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  TPointSelection added;
  // Going backwards keeps the smaller indexes valid. With points 1 and 3 of a path of four
  // selected, the first insertion is at 4 and the second at 2. PointInserted moves the noted 4 to
  // 5, so the new points end up as 2 and 5.
  for (int32_t i = aPoints.Count() - 1; i >= 0; --i) {
    const int32_t e = aPoints.ElementIndex(i);
    const int32_t c = aPoints.PointIndex(i);
    added.PointInserted(e, c + 1);
    added.AddSelection(e, c + 1);
    TOutlinePath* path = nullptr;
    if (!elements.ElementAsPath(e, path)) continue;
    TContour& contour = path->Contour();
    const TCoordinatePoint& a = contour[c]->Coordinate;
    // RealPoint is used instead of the plain index because c + 1 lies past the end when the last
    // point is selected; the segment then closes to the start of the contour.
    const TCoordinatePoint& b = contour.RealPoint(c + 1)->Coordinate;
    // The midpoint of the straight line between the neighbours: (100, 0) and (300, 50) give (200,
    // 25).
    contour.InsertNewPointDouble(c + 1, (a.X + b.X) / 2, (a.Y + b.Y) / 2, true);
  }
  // Only the stored elements may change: the doubling keeps to them.
  for (const auto& item : ElementSelection().Items()) {
    TOutlinePath* path = nullptr;
    if (!elements.ElementAsPath(item.ElementIndex, path)) continue;
    TContour& contour = path->Contour();
    if (contour.BezierCurve() != TBezierCurve::bcCubicCFF || contour.Count() < 3) continue;
    for (int32_t p = contour.Count() - 1; p >= 0; --p) {
      const TTrueTypePoint& control = *contour[p];
      // A control point between two on-curve points is the only one of its segment. Splitting on,
      // off, off, on between its two controls gives on, off, new, off, on. Both controls are now
      // alone, and each gets a twin at its own position: on, off, off, new, off, off, on. The loop
      // runs downwards, so the twins do not disturb the indexes still to come.
      if (control.OnCurve || !contour.RealPoint(p - 1)->OnCurve || !contour.RealPoint(p + 1)->OnCurve) continue;
      contour.InsertNewCoordinatePoint(p + 1, control.Coordinate, false);
      added.PointInserted(item.ElementIndex, p + 1);
      added.AddSelection(item.ElementIndex, p + 1);
    }
  }
  // The selection now holds the midpoints and the twins in place of the points the user had
  // selected.
  aLayer.GetSelection().PointSelection().Assign(added);
}

void TActionOutlineAddPointsGeneric::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  TGlyphLayerSelection& selection = aLayer.GetSelection();
  selection.Clear();
  TElementSelection& listed = selection.ElementSelection();
  listed.LoadFromStream(aIn);
  // All indexes are checked before the first element is replaced, so a record that does not fit
  // leaves the outline as it was.
  for (const auto& item : listed.Items())
    if (!elements.ValidIndex(item.ElementIndex)) RaiseWrongElement(item.ElementIndex, elements.Count());
  listed.SaveToStream(aOut);
  for (const auto& item : listed.Items()) {
    elements.SaveElementToStream(aOut, item.ElementIndex);
    // Deleting and loading at the same index, one element at a time, keeps the positions of the
    // other listed elements right.
    elements.Delete(item.ElementIndex);
    elements.LoadElementFromStream(aIn, item.ElementIndex);
  }
  TPointSelection& points = selection.PointSelection();
  points.LoadFromStream(aIn);
  TPointSelection after;
  after.LoadFromStream(aIn);
  // The two selections are written in exchanged order. The one read first becomes the layer's
  // selection, so the next run on this output brings back the other one.
  after.SaveToStream(aOut);
  points.SaveToStream(aOut);
  aLayer.Outline().Changed();
}

// --- deleting points

bool TActionOutlineDeletePoints::IncludeLayer(TBaseGlyphLayer& aLayer) { return HasContourOutline(aLayer); }

// The selection goes into the record first, then DoDeletePoints adds its own part to the same
// stream, element by element.
void TActionOutlineDeletePoints::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  PointSelection().SaveToStream(aStream);
  // A quarter of the em, as a floating-point value: 512 for 2048 units per em, 250 for 1000.
  const double margin = fFontContainer->GlobalMetrics().fUnitsPerEm / 4.0;
  aLayer.Outline().Elements().DoDeletePoints(PointSelection(), fSmart, margin, aStream);
  aLayer.GetSelection().ClearPointSelection();
  aLayer.Outline().Changed();
}

// Walks the elements in ascending order by state byte. 1 is a changed contour, whose two states
// are exchanged, and 2 is a removed path, which is inserted again; other values carry no contour.
// For 2 the output gets only the byte, as there is no present contour to save. RedoLayerEx reads
// this different layout, so the two methods cannot stand in for each other.
void TActionOutlineDeletePoints::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  TPointSelection scratch;
  scratch.LoadFromStream(aIn);
  scratch.SaveToStream(aOut);
  const int32_t count = ReadInteger(aIn);
  // Each element takes at least its state byte, hence the item size of 1.
  CheckCountFits(count, 1, aIn);
  WriteInteger(aOut, count);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t kind = ReadByte(aIn);
    WriteByte(aOut, kind);
    if (kind == 1) {
      TContour& contour = StoredPathContour(elements, i);
      contour.SaveToStream(aOut);
      contour.LoadFromStream(aIn);
    } else if (kind == 2) {
      // Earlier paths are already back, so i is the original position. If B and C of A, B, C were
      // removed, B goes in at 1 and C at 2, which equals the count at that moment and is still
      // allowed.
      if (i > elements.Count()) RaiseWrongElement(i, elements.Count());
      elements.InsertPath(i, TBezierCurve::bcQuadraticTTF)->Contour().LoadFromStream(aIn);
    }
  }
  aLayer.GetSelection().PointSelection().Assign(scratch);
  aLayer.Outline().Changed();
}

void TActionOutlineDeletePoints::RedoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  TPointSelection scratch;
  scratch.LoadFromStream(aIn);
  scratch.SaveToStream(aOut);
  const int32_t count = ReadInteger(aIn);
  CheckCountFits(count, 1, aIn);
  WriteInteger(aOut, count);
  // Marks left from elsewhere would make DeleteMarkedElements remove paths that the record does
  // not name.
  elements.ClearMarks();
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t kind = ReadByte(aIn);
    WriteByte(aOut, kind);
    if (kind == 1) {
      TContour& contour = StoredPathContour(elements, i);
      contour.SaveToStream(aOut);
      contour.LoadFromStream(aIn);
    } else if (kind == 2) {
      StoredPathContour(elements, i).SaveToStream(aOut);
      // The path is only marked here. Deleting it at once would shift the elements behind it, and
      // the following values of i would name the wrong ones.
      elements[i]->MarkForDeletion();
    }
  }
  elements.DeleteMarkedElements();
  aLayer.GetSelection().ClearPointSelection();
  aLayer.Outline().Changed();
}

// --- moving points

std::string TActionOutlineMovePoints::GetName() const {
  using A = TPointAction;
  // The two exact comparisons come first and match only when nothing else is set. Later, a
  // position action wins over the on-curve and off-curve names, and off-curve wins when both are
  // set.
  if (fActions == TPointActions{A::paForceAlign}) return "Smooth and Align Curves";
  if (fActions == TPointActions{A::paSetForceG1}) return "Smooth Curves";
  if (fActions.Contains(A::paSetPosX) || fActions.Contains(A::paSetPosY)) return "Move Points";
  std::string caption = "Move Points";
  if (fActions.Contains(A::paSetOnCurve)) caption = "On-Curve Points";
  if (fActions.Contains(A::paSetOffCurve)) caption = "Off-Curve Points";
  return caption;
}

bool TActionOutlineMovePoints::IncludeLayer(TBaseGlyphLayer& aLayer) { return HasContourOutline(aLayer); }

void TActionOutlineMovePoints::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TGlyphLayerSelection& selection = aLayer.GetSelection();
  // Rounding without a selection is meant for the whole outline. The points are selected before
  // the selection is saved, so the record names them too.
  if (fActions.Contains(TPointAction::paSetForceRound) && selection.PointSelection().Empty())
    selection.SelectAllPoints();
  selection.PointSelection().SaveToStream(aStream);
  // Whole units, ties to even.
  const double dx = std::nearbyint(fOffset.X);
  const double dy = std::nearbyint(fOffset.Y);
  // The stream is passed along so that the state of the moved points lands directly behind the
  // selection.
  aLayer.Outline().Elements().DoMovePoints(selection.PointSelection(), dx, dy, fActions, &aStream);
  aLayer.Outline().Changed();
}

void TActionOutlineMovePoints::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  TPointSelection& selection = aLayer.GetSelection().PointSelection();
  selection.LoadFromStream(aIn);
  const int32_t count = ReadInteger(aIn);
  // Each item has a fixed size, so the check is exact: 3 points need 75 bytes.
  CheckCountFits(count, kMovedPointSize, aIn);
  selection.SaveToStream(aOut);
  WriteInteger(aOut, count);
  uint8_t unknown[17];
  for (int32_t i = 0; i < count; ++i) {
    const int32_t e = ReadInteger(aIn);
    const int32_t p = ReadInteger(aIn);
    WriteInteger(aOut, e);
    WriteInteger(aOut, p);
    // Saving before loading exchanges the two states of the point, which makes the output usable
    // for the opposite step.
    if (TTrueTypePoint* node = PointNode(elements, e, p)) {
      node->SaveToStream(aOut);
      node->LoadFromStream(aIn);
    } else {
      // A point that is gone keeps its stored state for a later replay.
      aIn.ReadBuffer(unknown, sizeof(unknown));
      aOut.WriteBuffer(unknown, sizeof(unknown));
    }
  }
  aLayer.Outline().Changed();
}

// --- aligning points

bool TActionOutlinePointsAlign::IncludeLayer(TBaseGlyphLayer& aLayer) { return HasContourOutline(aLayer); }

void TActionOutlinePointsAlign::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  TPointSelection& selection = aLayer.GetSelection().PointSelection();
  selection.SaveToStream(aStream);
  // The box must come from the present coordinates, not from an earlier calculation.
  aLayer.SelectionBoundingBoxes().Invalidate();
  // Top is the smaller, Bottom the larger Y.
  const TDoubleRect s = aLayer.SelectionBoundingBoxes().Point();
  for (const auto& item : selection.Items()) {
    TTrueTypePoint* node = PointNode(elements, item.ElementIndex, item.PointIndex);
    if (!node) continue;
    TCoordinatePoint& c = node->Coordinate;
    WritePointCoordinate(aStream, c);
    switch (fAlignAction) {
      case TAlignAction::aaAlignLeft: c.X = s.Left; break;
      case TAlignAction::aaAlignCenter: c.X = (s.Left + s.Right) / 2; break;
      case TAlignAction::aaAlignRight: c.X = s.Right; break;
      // Y grows upwards in the outline, so aligning to the top takes the larger value. For points
      // at Y 0 and 700, top gives 700, middle 350 and bottom 0.
      case TAlignAction::aaAlignTop: c.Y = s.Bottom; break;
      case TAlignAction::aaAlignMiddle: c.Y = (s.Top + s.Bottom) / 2; break;
      case TAlignAction::aaAlignBottom: c.Y = s.Top; break;
    }
  }
  aLayer.Outline().Changed();
}

void TActionOutlinePointsAlign::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  aLayer.GetSelection().ClearSelections();
  TPointSelection& selection = aLayer.GetSelection().PointSelection();
  selection.LoadFromStream(aIn);
  selection.SaveToStream(aOut);
  for (const auto& item : selection.Items()) {
    TTrueTypePoint* node = PointNode(elements, item.ElementIndex, item.PointIndex);
    // No coordinate was stored for a missing point, so nothing may be read for it either.
    if (!node) continue;
    const TCoordinatePoint stored = ReadPointCoordinate(aIn);
    WritePointCoordinate(aOut, node->Coordinate);
    node->Coordinate = stored;
  }
  aLayer.Outline().Changed();
}

// --- distributing points

bool TActionOutlinePointsDistribute::IncludeLayer(TBaseGlyphLayer& aLayer) { return HasContourOutline(aLayer); }

void TActionOutlinePointsDistribute::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  TPointSelection& selection = aLayer.GetSelection().PointSelection();
  // Saved before sorting, so undo also brings back the original selection order.
  selection.SaveToStream(aStream);
  const bool horizontal = fDistributeAction == TDistributeAction::daHorizontally;
  struct TEntry {
    TPointSelectionItem Item;
    TTrueTypePoint* Node;
  };
  std::vector<TEntry> entries;
  for (const auto& item : selection.Items())
    entries.push_back({item, PointNode(elements, item.ElementIndex, item.PointIndex)});
  auto axis = [horizontal](const TTrueTypePoint& aNode) {
    return horizontal ? aNode.Coordinate.X : aNode.Coordinate.Y;
  };
  // Points that do not exist go last, in their order.
  std::stable_sort(entries.begin(), entries.end(), [&](const TEntry& a, const TEntry& b) {
    // Counts a present point as smaller than a missing one, and two missing ones as equal.
    if (!a.Node || !b.Node) return a.Node && !b.Node;
    return axis(*a.Node) < axis(*b.Node);
  });
  TPointSelection sorted;
  sorted.SetPointSelectionMode(selection.PointSelectionMode());
  for (const TEntry& entry : entries) sorted.AddSelection(entry.Item.ElementIndex, entry.Item.PointIndex);
  selection.Assign(sorted);
  const int32_t n = static_cast<int32_t>(entries.size());
  // Fewer than two points have no spacing: the layer stays as it is.
  if (n < 2 || !entries.front().Node || !entries.back().Node) {
    WriteInteger(aStream, 0);
    return;
  }
  const double first = axis(*entries.front().Node);
  // The outer points stay and the gaps between them become equal. X values 0, 100, 120 and 300
  // give a step of 100, so the inner points go to 100 and 200 and the count written is 2.
  const double step = (axis(*entries.back().Node) - first) / (n - 1);
  WriteInteger(aStream, n - 2);
  double running = first;
  for (int32_t i = 1; i <= n - 2; ++i) {
    running += step;
    const TEntry& entry = entries[static_cast<size_t>(i)];
    WriteInteger(aStream, entry.Item.ElementIndex);
    WriteInteger(aStream, entry.Item.PointIndex);
    if (!entry.Node) continue;
    WritePointCoordinate(aStream, entry.Node->Coordinate);
    (horizontal ? entry.Node->Coordinate.X : entry.Node->Coordinate.Y) = running;
  }
  aLayer.Outline().Changed();
}

void TActionOutlinePointsDistribute::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  aLayer.GetSelection().Clear();
  TPointSelection& selection = aLayer.GetSelection().PointSelection();
  selection.LoadFromStream(aIn);
  selection.SaveToStream(aOut);
  const int32_t count = ReadInteger(aIn);
  // Only the two indexes are sure to be there for each item, so 8 bytes is the lower bound;
  // ReadPointCoordinate checks for the rest itself.
  CheckCountFits(count, 8, aIn);
  WriteInteger(aOut, count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t e = ReadInteger(aIn);
    const int32_t p = ReadInteger(aIn);
    WriteInteger(aOut, e);
    WriteInteger(aOut, p);
    TTrueTypePoint* node = PointNode(elements, e, p);
    if (!node) continue;
    const TCoordinatePoint stored = ReadPointCoordinate(aIn);
    WritePointCoordinate(aOut, node->Coordinate);
    node->Coordinate = stored;
  }
  aLayer.Outline().Changed();
}

// --- registration

void RegisterPointActionClasses() {
  RegisterPointAction<TActionOutlineTransformPoints>(TActionType::atOutlineTransformPoints);
  RegisterPointAction<TActionOutlineAddPointsGeneric>(TActionType::atOutlineAddPoints);
  // The same class is bound to two types; its PerformLayerEx tells them apart by fActionType.
  RegisterPointAction<TActionOutlineAddPointsGeneric>(TActionType::atOutlineExtendCorner);
  RegisterPointAction<TActionOutlineDeletePoints>(TActionType::atOutlineDeletePoints);
  RegisterPointAction<TActionOutlineMovePoints>(TActionType::atOutlineMovePoints);
  RegisterPointAction<TActionOutlinePointsAlign>(TActionType::atOutlinePointsAlign);
  RegisterPointAction<TActionOutlinePointsDistribute>(TActionType::atOutlinePointsDistribute);
}

}  // namespace vf
