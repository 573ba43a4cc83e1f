// Transforming and arranging whole outline elements: matrix transforms of
// the selected elements and anchors, stacking order, alignment and
// distribution, replacing a component's glyph, the mask outline, emptying
// outlines and decomposing components.
#include <algorithm>
#include <cmath>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "foundation/streamversions.h"
#include "outline/compositemember.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "project/elementactions.h"
#include "variation/fontmasters.h"
#include "variation/variablefonts.h"

namespace vf {

namespace {

// Being noreturn, it lets a caller use the index right after its check without another branch.
[[noreturn]] void RaiseDamaged(int32_t aIndex, int32_t aCount) {
  throw FontException(Format("The undo record names element %d of %d", {aIndex, aCount}));
}

// Tests the whole selection in one pass, so the loops that follow in an undo can index the
// elements without a check of their own.
void CheckIndexes(const TElementSelection& aSelection, const TOutlineElements& aElements) {
  for (const auto& item : aSelection.Items())
    if (!aElements.ValidIndex(item.ElementIndex)) RaiseDamaged(item.ElementIndex, aElements.Count());
}

// The mask and decompose actions call members reached through TGlyphLayerNew, while the action
// interface hands them the base type. A layer of another class ends the action with an exception
// before anything is written or changed for it.
TGlyphLayerNew& AsLayerNew(TBaseGlyphLayer& aLayer) {
  auto* layer = dynamic_cast<TGlyphLayerNew*>(&aLayer);
  if (!layer) throw FontException("The layer holds no mask");
  return *layer;
}

// Nine raw doubles, 72 bytes, in memory order. ReadMatrix takes the same block back, so the two
// must change together.
void WriteMatrix(TStream& aStream, const TCM& aMatrix) { aStream.WriteBuffer(aMatrix.data(), sizeof(double) * 9); }

TCM ReadMatrix(TStream& aStream) {
  TCM m{};
  aStream.ReadBuffer(m.data(), sizeof(double) * 9);
  return m;
}

// The anchor named by a selection entry at the layer's master, when it exists.
TOTGPOSAnchor* SelectedAnchor(TFontContainer& aFont, TGlyphContainer& aGlyph, const TBaseGlyphLayer& aLayer,
                              const TAnchorSelectionItem& aItem) {
  // The entry gives class, mark flag and component index, and the layer adds its BaseLayer as the
  // master. A null result makes the caller pass over the entry. Saving and restoring both go
  // through this lookup, which keeps the anchor data in the record in step with the selection.
  TOTGPOSAnchor* anchor = aFont.GlyphAnchors().FindAnchor(&aGlyph, aItem.AnchorClassIndex, aItem.Mark,
                                                           aItem.ComponentIndex, aLayer.BaseLayer());
  return AnchorExists(anchor) ? anchor : nullptr;
}

// Takes Top as the smaller and Bottom as the greater y value, so both boxes must be given that way
// round.
TDoubleRect Union(const TDoubleRect& a, const TDoubleRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// Offsets of aligning and distributing are kept to 1/1024 unit: moving by
// such an offset and back gives the very coordinates again (for coordinates
// on that grid, as all whole and half units are), so an undo restores the
// outline exactly.
double GridOffset(double aValue) { return std::round(aValue * 1024) / 1024; }

// Moves the listed elements by the stored offsets and writes the opposite
// ones (align and distribute undo).
void MoveElementsBack(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut, int32_t aIndex) {
  // The index is checked before anything is read. What goes out has the form of what came in with
  // the signs turned: reading (40, 0) moves the element by 40 and writes (-40, 0). The same
  // routine therefore serves a record in either direction. Reporting the outline as changed is
  // left to the caller.
  TOutlineElements& elements = aLayer.Outline().Elements();
  if (!elements.ValidIndex(aIndex)) RaiseDamaged(aIndex, elements.Count());
  const double x = ReadDouble(aIn);
  const double y = ReadDouble(aIn);
  WriteDouble(aOut, -x);
  WriteDouble(aOut, -y);
  elements[aIndex]->MoveElement(x, y);
}

}  // namespace

// --- transform

// The record always holds the selected elements and anchors themselves:
// undoing by the inverse matrix would leave the coordinates off in their last
// bits (and the anchors, which round to whole units, off by a unit), so an
// undo would not give back the outline it replaced.
void TActionOutlineTransformElements::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  // The record is written in full before the first coordinate changes: flag, element selection,
  // control point, anchor selection, then the elements and the anchors. UndoLayerEx reads in
  // exactly this order, so a change here needs the same change there.
  TGlyphContainer& glyph = *fFontContainer->Items(aLayer.GlyphIndex());
  TOutlineElements& elements = aLayer.Outline().Elements();
  TElementSelection& selection = aLayer.GetSelection().ElementSelection();
  TAnchorSelection& anchors = glyph.GetAnchorSelection();
  // False tells UndoLayerEx that elements and anchors follow; true would announce a pair of
  // matrices.
  WriteBoolean(aStream, false);
  selection.SaveToStream(aStream);
  const TCoordinatePoint control = aLayer.SelectionBoundingBoxes().GetControlPoint();
  WriteDouble(aStream, control.X);
  WriteDouble(aStream, control.Y);
  anchors.SaveToStream(aStream);
  for (const auto& item : selection.Items())
    if (elements.ValidIndex(item.ElementIndex)) elements.SaveElementToStream(aStream, item.ElementIndex);
  for (const auto& item : anchors.Items())
    if (TOTGPOSAnchor* anchor = SelectedAnchor(*fFontContainer, glyph, aLayer, item)) anchor->SaveToStreamVX14(aStream);
  for (const auto& item : selection.Items())
    if (elements.ValidIndex(item.ElementIndex)) elements[item.ElementIndex]->TransMatrix(fMatrix);
  // Anchors with auto attach are stored above like the others but keep their place here. Undo can
  // then treat all existing selected anchors alike.
  for (const auto& item : anchors.Items())
    if (TOTGPOSAnchor* anchor = SelectedAnchor(*fFontContainer, glyph, aLayer, item))
      if (!anchor->GetAutoAttach()) anchor->TransMatrix(fMatrix);
  glyph.AnchorsChanged();
  aLayer.Outline().Changed();
}

// Reads one record while writing another of the same layout to aOut, field by field. The state
// being replaced must be saved before it is overwritten, which is why each save stands ahead of
// its load.
void TActionOutlineTransformElements::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TGlyphContainer& glyph = *fFontContainer->Items(aLayer.GlyphIndex());
  TOutlineElements& elements = aLayer.Outline().Elements();
  const bool byMatrix = ReadBoolean(aIn);
  WriteBoolean(aOut, byMatrix);
  TElementSelection& selection = aLayer.GetSelection().ElementSelection();
  // Loading straight into the layer's selection also gives the user back the selection the
  // transform was made with.
  selection.LoadFromStream(aIn);
  CheckIndexes(selection, elements);
  selection.SaveToStream(aOut);
  const double x = ReadDouble(aIn);
  const double y = ReadDouble(aIn);
  // The control point goes back to its place from the time of the transform, and the same point is
  // passed on to the opposite record.
  aLayer.SelectionBoundingBoxes().SetControlPoint({x, y});
  WriteDouble(aOut, x);
  WriteDouble(aOut, y);
  TAnchorSelection& anchors = glyph.GetAnchorSelection();
  anchors.LoadFromStream(aIn);
  anchors.SaveToStream(aOut);
  if (byMatrix) {
    // A record holding the inverse and the matrix: apply the first, keep
    // the pair the other way round for the opposite step.
    const TCM a = ReadMatrix(aIn);
    const TCM b = ReadMatrix(aIn);
    WriteMatrix(aOut, b);
    WriteMatrix(aOut, a);
    for (const auto& item : selection.Items()) elements[item.ElementIndex]->TransMatrix(a);
    for (const auto& item : anchors.Items())
      if (TOTGPOSAnchor* anchor = SelectedAnchor(*fFontContainer, glyph, aLayer, item))
        if (!anchor->GetAutoAttach()) anchor->TransMatrix(a);
  } else {
    // Each round exchanges one element: the present form goes to aOut, the element is deleted, and
    // the stored form is loaded at the same index. Finishing one index before turning to the next
    // keeps the remaining selected indexes pointing at the right elements.
    for (const auto& item : selection.Items()) {
      elements.SaveElementToStream(aOut, item.ElementIndex);
      elements.Delete(item.ElementIndex);
      elements.LoadElementFromStream(aIn, item.ElementIndex);
    }
    for (const auto& item : anchors.Items())
      if (TOTGPOSAnchor* anchor = SelectedAnchor(*fFontContainer, glyph, aLayer, item)) {
        // Saved first, because the load overwrites the anchor in place.
        anchor->SaveToStreamVX14(aOut);
        anchor->LoadFromStreamVX14(aIn);
      }
  }
  glyph.AnchorsChanged();
  aLayer.Outline().Changed();
}

// --- captions of the arranging families

std::string TActionOutlineOrderBase::GetName() const {
  // The captions are picked by the numeric value of fOrderAction, so their order has to follow the
  // enumeration. A name set in fName wins, and a value beyond the table gives an empty caption.
  static const char* const kNames[] = {"Bring To Front", "Send To Back", "Bring Forward",
                                       "Send Backward",  "Move Up",      "Move Down"};
  if (!fName.empty()) return fName;
  const auto i = static_cast<size_t>(fOrderAction);
  return i < std::size(kNames) ? kNames[i] : "";
}

std::string TActionOutlineAlignBase::GetName() const {
  // Indexed by fAlignAction: the three horizontal alignments come first, then the three vertical
  // ones.
  static const char* const kNames[] = {"Align Left", "Align Center", "Align Right",
                                       "Align Top",  "Align Middle", "Align Bottom"};
  if (!fName.empty()) return fName;
  const auto i = static_cast<size_t>(fAlignAction);
  return i < std::size(kNames) ? kNames[i] : "";
}

std::string TActionOutlineDistributeBase::GetName() const {
  // Indexed by fDistributeAction, under the same rules as the other captions.
  static const char* const kNames[] = {"Distribute Horizontally", "Distribute Vertically"};
  if (!fName.empty()) return fName;
  const auto i = static_cast<size_t>(fDistributeAction);
  return i < std::size(kNames) ? kNames[i] : "";
}

// --- order

bool TActionOutlineElementsOrder::IncludeLayer(TBaseGlyphLayer& aLayer) {
  return aLayer.Outline().Elements().Count() > 0 && !ElementSelection().Empty();
}

void TActionOutlineElementsOrder::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  const int32_t n = elements.Count();
  // The element's fElementIndex has to equal its position before the moves start, because it is
  // read after them to tell which elements were selected.
  elements.ForceValidIndexes();
  TElementSelection& layerSelection = aLayer.GetSelection().ElementSelection();
  TElementSelection before;
  // Entries that name no element are dropped, and the rest are sorted ascending, since the loops
  // below depend on that order.
  for (const auto& item : layerSelection.Items())
    if (elements.ValidIndex(item.ElementIndex)) before.AddSelection(item.ElementIndex);
  before.SortByIndex();
  const int32_t k = before.Count();
  switch (fOrderAction) {
    // Index 0 is the front. With five elements and 1 and 3 selected, 1 goes to 0 and 3 goes to 1,
    // giving 1, 3, 0, 2, 4. Working upwards, a move shifts only places up to the one it took from,
    // so the higher selected indexes still hold.
    case TOrderAction::oaBringToFront:
      for (int32_t i = 0; i < k; ++i) elements.MoveEx(before.ElementIndex(i), i);
      break;
    // The mirror case runs downwards so that the lower indexes stay valid. With five elements and
    // 1 and 3 selected, 3 goes to 4 and then 1 goes to 3, giving 0, 2, 4, 1, 3.
    case TOrderAction::oaSendToBack:
      for (int32_t i = k - 1; i >= 0; --i) elements.MoveEx(before.ElementIndex(i), n - k + i);
      break;
    // Ascending order keeps neighbours together: with 1 and 2 selected out of three, the result is
    // 1, 2, 0. An element already at index 0 has no place to move to.
    case TOrderAction::oaBringForward:
      for (int32_t i = 0; i < k; ++i) {
        const int32_t at = before.ElementIndex(i);
        if (at - 1 >= 0) elements.MoveEx(at, at - 1);
      }
      break;
    // Descending for the same reason: with 0 and 1 selected out of three, the result is 2, 0, 1.
    case TOrderAction::oaSendBackward:
      for (int32_t i = k - 1; i >= 0; --i) {
        const int32_t at = before.ElementIndex(i);
        if (at + 1 < n) elements.MoveEx(at, at + 1);
      }
      break;
    // Other order actions leave the stacking alone, but the record is still written in full, so an
    // undo finds the layout it expects.
    default:
      break;
  }
  elements.SaveIndexesToStream(aStream);
  // Collects the new positions of the selected elements by looking up their old index in before.
  // In the bring to front example, old indexes 1 and 3 are found at 0 and 1, so those become the
  // selection.
  TElementSelection after;
  for (int32_t i = 0; i < n; ++i)
    if (before.SelectionExists(elements[i]->fElementIndex)) after.AddSelection(i);
  // Both selections are stored, the one to restore first. UndoLayer writes them the other way
  // round, so the opposite step selects the moved positions.
  before.SaveToStream(aStream);
  after.SaveToStream(aStream);
  layerSelection.Assign(after);
  aLayer.SelectionBoundingBoxes().ResetControlPointContour();
}

void TActionOutlineElementsOrder::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  // Four bytes are needed for each element. The product is taken in 64 bits so that a large count
  // cannot overflow.
  if (static_cast<int64_t>(elements.Count()) * 4 > aIn.Remaining())
    throw FontException("The undo record does not match the outline's elements");
  // The stored positions must be a permutation of this outline's.
  const int64_t at = aIn.Position();
  // A sorted list equals 0, 1, 2 and so on only when each position occurs exactly once. Stored
  // values 0, 2, 2 fail at the second place, where 1 is expected, and the elements have not been
  // touched yet.
  std::vector<int32_t> stored(static_cast<size_t>(elements.Count()));
  if (!stored.empty()) aIn.ReadBuffer(stored.data(), stored.size() * 4);
  std::vector<int32_t> sorted = stored;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t i = 0; i < static_cast<int32_t>(sorted.size()); ++i)
    if (sorted[static_cast<size_t>(i)] != i) throw FontException("The undo record does not match the outline's elements");
  // The check has consumed the positions, so the stream goes back for RestoreIndexesFromStream to
  // read the same bytes.
  aIn.SetPosition(at);
  elements.RestoreIndexesFromStream(aIn);
  elements.SaveIndexesToStream(aOut);
  TElementSelection before;
  TElementSelection after;
  before.LoadFromStream(aIn);
  after.LoadFromStream(aIn);
  // The selection is checked before it reaches the layer, so a damaged one is never assigned.
  CheckIndexes(before, elements);
  aLayer.GetSelection().ElementSelection().Assign(before);
  after.SaveToStream(aOut);
  before.SaveToStream(aOut);
  aLayer.SelectionBoundingBoxes().ResetControlPointContour();
}

// --- align

bool TActionOutlineElementsAlign::IncludeLayer(TBaseGlyphLayer& aLayer) {
  // A layer with nothing selected still takes part. It stores an empty selection, and no element
  // moves.
  return aLayer.Outline().Elements().Count() > 0;
}

void TActionOutlineElementsAlign::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  TElementSelection selection;
  for (const auto& item : aLayer.GetSelection().ElementSelection().Items())
    if (elements.ValidIndex(item.ElementIndex)) selection.AddSelection(item.ElementIndex);
  // The offsets written below carry no index of their own. They belong to the selected elements by
  // position in this list, which UndoLayer walks in the same order.
  selection.SaveToStream(aStream);
  // All boxes are measured before the first move, so that every element is aligned to the same
  // original extent.
  std::vector<TDoubleRect> boxes;
  for (const auto& item : selection.Items()) boxes.push_back(elements[item.ElementIndex]->VisualBoundingBox());
  TDoubleRect s{};
  // The first box starts the union. Starting from the zero rectangle would pull the origin into
  // the extent.
  for (size_t i = 0; i < boxes.size(); ++i) s = i == 0 ? boxes[0] : Union(s, boxes[i]);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const TDoubleRect& e = boxes[i];
    double dx = 0, dy = 0;
    // With boxes from 10 to 30 and from 50 to 110, the extent is 10 to 110. Left moves the second
    // by -40; right moves the first by 80; center moves the first by 40 and the second by -20, so
    // both centres lie at 60.
    switch (fAlignAction) {
      case TAlignAction::aaAlignLeft: dx = s.Left - e.Left; break;
      case TAlignAction::aaAlignCenter: dx = (s.Left + s.Right) / 2 - (e.Left + e.Right) / 2; break;
      case TAlignAction::aaAlignRight: dx = s.Right - e.Right; break;
      // Bottom holds the greater y value, which is the upper edge in a glyph's upward y axis.
      // Aligning to the top therefore compares the Bottom fields, and aligning to the bottom the
      // Top fields.
      case TAlignAction::aaAlignTop: dy = s.Bottom - e.Bottom; break;
      case TAlignAction::aaAlignMiddle: dy = (s.Top + s.Bottom) / 2 - (e.Top + e.Bottom) / 2; break;
      case TAlignAction::aaAlignBottom: dy = s.Top - e.Top; break;
    }
    // Rounded before both the write and the move, so the stored offset is the exact opposite of
    // the applied one. An offset of 1/3 becomes 341/1024.
    dx = GridOffset(dx);
    dy = GridOffset(dy);
    WriteDouble(aStream, -dx);
    WriteDouble(aStream, -dy);
    elements[selection.ElementIndex(static_cast<int32_t>(i))]->MoveElement(dx, dy);
  }
  aLayer.Outline().Changed();
  aLayer.SelectionBoundingBoxes().ResetControlPointContour();
}

void TActionOutlineElementsAlign::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TElementSelection& selection = aLayer.GetSelection().ElementSelection();
  selection.ClearItems();
  selection.LoadFromStream(aIn);
  selection.SaveToStream(aOut);
  // One pair of offsets is read for each selected element, and MoveElementsBack checks its index.
  for (const auto& item : selection.Items()) MoveElementsBack(aLayer, aIn, aOut, item.ElementIndex);
  aLayer.Outline().Changed();
  aLayer.SelectionBoundingBoxes().ResetControlPointContour();
}

// --- distribute

bool TActionOutlineElementsDistribute::IncludeLayer(TBaseGlyphLayer& aLayer) {
  return aLayer.Outline().Elements().Count() > 0;
}

void TActionOutlineElementsDistribute::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  TElementSelection& layerSelection = aLayer.GetSelection().ElementSelection();
  TElementSelection valid;
  for (const auto& item : layerSelection.Items())
    if (elements.ValidIndex(item.ElementIndex)) valid.AddSelection(item.ElementIndex);
  // The selection goes into the record in its original order. The sorted one assigned to the layer
  // further down is not what an undo restores.
  valid.SaveToStream(aStream);
  const bool horizontal = fDistributeAction == TDistributeAction::daHorizontally;
  // The middle of the element's visual box along the axis being distributed; the other axis plays
  // no part.
  auto centre = [&](int32_t aIndex) {
    const TDoubleRect box = elements[aIndex]->VisualBoundingBox();
    return horizontal ? (box.Left + box.Right) / 2 : (box.Top + box.Bottom) / 2;
  };
  std::vector<int32_t> order;
  for (const auto& item : valid.Items()) order.push_back(item.ElementIndex);
  std::vector<double> centres;
  for (int32_t index : order) centres.push_back(centre(index));
  // Holds positions in order and centres, not element indexes. Sorting it leaves those two lists
  // paired, and the stable sort keeps elements with equal centres in selection order.
  std::vector<size_t> rank(order.size());
  for (size_t i = 0; i < rank.size(); ++i) rank[i] = i;
  std::stable_sort(rank.begin(), rank.end(), [&](size_t a, size_t b) { return centres[a] < centres[b]; });
  const int32_t n = static_cast<int32_t>(order.size());
  // Fewer than two elements have no spacing: the layer stays as it is.
  if (n < 2) {
    WriteInteger(aStream, 0);
    return;
  }
  TElementSelection sorted;
  for (size_t r : rank) sorted.AddSelection(order[r]);
  layerSelection.Assign(sorted);
  // The two outermost centres stay put and the others are spread evenly between them. Centres 0,
  // 10, 50 and 90 give a step of 30, so the middle ones go to 30 and 60 by moves of 20 and 10. The
  // early return guarantees a divisor of at least 1.
  const double first = centres[rank.front()];
  const double step = (centres[rank.back()] - first) / (n - 1);
  // Only the inner elements get entries. Two elements give a count of 0, and the loop does not
  // run.
  WriteInteger(aStream, n - 2);
  double running = first;
  for (int32_t i = 1; i <= n - 2; ++i) {
    // The target is summed from the unrounded step, and only the offset of the single element is
    // rounded, so grid rounding does not build up along the row.
    running += step;
    const int32_t index = order[rank[static_cast<size_t>(i)]];
    const double d = GridOffset(running - centres[rank[static_cast<size_t>(i)]]);
    const double dx = horizontal ? d : 0;
    const double dy = horizontal ? 0 : d;
    // An entry is the index and two doubles, 20 bytes, the size UndoLayer uses to check the count.
    WriteInteger(aStream, index);
    WriteDouble(aStream, -dx);
    WriteDouble(aStream, -dy);
    elements[index]->MoveElement(dx, dy);
  }
  aLayer.Outline().Changed();
  aLayer.SelectionBoundingBoxes().ResetControlPointContour();
}

void TActionOutlineElementsDistribute::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TElementSelection& selection = aLayer.GetSelection().ElementSelection();
  selection.ClearItems();
  selection.LoadFromStream(aIn);
  selection.SaveToStream(aOut);
  const int32_t count = ReadInteger(aIn);
  // A negative count, or one whose entries could not fit in the rest of the stream, is refused
  // before it is copied to the new record or used in the loop.
  if (count < 0 || static_cast<int64_t>(count) * 20 > aIn.Remaining()) TStream::RaiseReadError();
  WriteInteger(aOut, count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = ReadInteger(aIn);
    // MoveElementsBack writes only the offsets, so the index has to go out ahead of them.
    WriteInteger(aOut, index);
    MoveElementsBack(aLayer, aIn, aOut, index);
  }
  aLayer.Outline().Changed();
  aLayer.SelectionBoundingBoxes().ResetControlPointContour();
}

// --- replace glyph member

bool TActionOutlineReplaceGlyphMember::Perform() {
  // Settles the range of fGlyphIndex before NamesComponent and PerformLayer use it to fetch the
  // glyph.
  return fGlyphIndex >= 0 && fGlyphIndex < fFontContainer->Count();
}

// True when fMemberIndex names a component and the new glyph may stand there. The glyph must
// neither be the layer's own nor use it, directly excluded by the last comparison and the
// UsesGlyph call.
bool TActionOutlineReplaceGlyphMember::NamesComponent(TBaseGlyphLayer& aLayer) const {
  TOutlineComponent* component = nullptr;
  if (!aLayer.Outline().Elements().ElementAsComponent(fMemberIndex, component)) return false;
  // A glyph that uses this one would close a cycle.
  return !fFontContainer->Items(fGlyphIndex)->Layers().UsesGlyph(aLayer.GlyphIndex()) &&
         fGlyphIndex != aLayer.GlyphIndex();
}

bool TActionOutlineReplaceGlyphMember::IncludeLayer(TBaseGlyphLayer& aLayer) {
  return aLayer.Outline().HasComposites() && NamesComponent(aLayer);
}

bool TActionOutlineReplaceGlyphMember::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  // As the base does, except that a layer without that component keeps
  // entry 0 and stores nothing.
  TGlyphLayers& layers = aGlyph.Layers();
  // The table is written twice: first with zeros to reserve its room, then with the offsets once
  // they are known. Offsets count from the table's start. For three layers the table takes 4 + 12
  // = 16 bytes and a layer record 8, so if only the first and last layers take part the entries
  // are 16, 0 and 24.
  const int64_t table = aStream.Position();
  std::vector<int32_t> entries(static_cast<size_t>(layers.Count()), 0);
  WriteInteger(aStream, layers.Count());
  if (!entries.empty()) aStream.WriteBuffer(entries.data(), entries.size() * 4);
  for (int32_t i = 0; i < layers.Count(); ++i) {
    if (!NamesComponent(layers[i])) continue;
    entries[static_cast<size_t>(i)] = static_cast<int32_t>(aStream.Position() - table);
    PerformLayer(layers[i], aStream);
  }
  const int64_t end = aStream.Position();
  // Steps over the layer count, which is already right, and fills in the entries.
  aStream.SetPosition(table + 4);
  if (!entries.empty()) aStream.WriteBuffer(entries.data(), entries.size() * 4);
  // Back to the end, or whatever is written next would overwrite the layer records.
  aStream.SetPosition(end);
  return true;
}

// Callers must have made sure that fMemberIndex names a component, as the pointer is used
// unchecked here. The record holds the member index and the previous glyph's index, -1 when there
// was none.
void TActionOutlineReplaceGlyphMember::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TOutlineComponent* component = nullptr;
  aLayer.Outline().Elements().ElementAsComponent(fMemberIndex, component);
  TCompositeMember& member = component->Component();
  WriteInteger(aStream, fMemberIndex);
  WriteInteger(aStream, member.GetGlyph() ? member.GetGlyph()->GetGlyphIndex() : -1);
  member.SetGlyph(fFontContainer->Items(fGlyphIndex));
  aLayer.Outline().Changed();
}

void TActionOutlineReplaceGlyphMember::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  // The stored values replace the action's own fields, so that PerformLayer can put the old glyph
  // back and at the same time write the glyph it displaces into aOut.
  fMemberIndex = ReadInteger(aIn);
  fGlyphIndex = ReadInteger(aIn);
  TOutlineComponent* component = nullptr;
  if (!aLayer.Outline().Elements().ElementAsComponent(fMemberIndex, component) || fGlyphIndex < 0 ||
      fGlyphIndex >= fFontContainer->Count())
    throw FontException("The undo record names no component of the layer");
  PerformLayer(aLayer, aOut);
}

// --- masks

void TActionOutlineMaskGeneric::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TGlyphLayerNew& layer = AsLayerNew(aLayer);
  // The whole mask is stored ahead of the change, whichever of the three actions follows, so a
  // single undo serves them all. The argument of CopyToMask separates adding to the mask from
  // replacing it.
  layer.SaveMaskToStream(aStream);
  switch (fActionType) {
    case TActionType::atOutlineClearMask: layer.ClearMask(); break;
    case TActionType::atOutlineAddToMask: layer.CopyToMask(true); break;
    case TActionType::atOutlineSetAsMask: layer.CopyToMask(false); break;
    default: break;
  }
}

void TActionOutlineMaskGeneric::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TGlyphLayerNew& layer = AsLayerNew(aLayer);
  // The present mask must be written out before the load replaces it.
  layer.SaveMaskToStream(aOut);
  layer.LoadMaskFromStream(aIn);
}

void TActionOutlineSwapWithMask::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream&) { AsLayerNew(aLayer).SwapWithMask(); }

// A second swap puts both outlines back, so neither this step nor the perform writes anything of
// its own.
void TActionOutlineSwapWithMask::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream&, TStream&) {
  AsLayerNew(aLayer).SwapWithMask();
}

// The outline the perform swapped into the mask had lost its hinting before;
// the record gives the hinting back to the layer's outline, which after the
// swap is the other one, so the mask's goes here.
void TActionOutlineSwapWithMask::RedoLayerEx(TBaseGlyphLayer& aLayer, TStream&, TStream&) {
  TGlyphLayerNew& layer = AsLayerNew(aLayer);
  layer.SwapWithMask();
  layer.Mask().Outline().RemoveHintingData();
}

// --- make empty

void TActionOutlineMakeEmpty::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  // Saved before clearing. The selection is emptied as well, since its indexes would name elements
  // that are gone.
  aLayer.SaveOutlineToStream(aStream);
  aLayer.Outline().Clear();
  aLayer.GetSelection().Clear();
}

bool TActionOutlineMakeEmpty::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  // Layer records come first and the glyph's colour data after them. UndoGlyph and RedoGlyph rely
  // on this order to find the colour data where the base class stops reading.
  TActionOutlineBase::PerformGlyph(aGlyph, aStream);
  aGlyph.SaveColorDataToStream(aStream);
  aGlyph.ColorSVGDocumentToStreamEx(aStream);
  aGlyph.ClearColor();
  return true;
}

void TActionOutlineMakeEmpty::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  aLayer.SaveOutlineToStream(aOut);
  aLayer.LoadOutlineFromStream(aIn, cGlyphRecordVersion);
  aLayer.GetSelection().Clear();
}

// Shared by undo and redo. Both colour parts are saved before either is loaded, and in the order
// PerformGlyph uses, so aOut can be read by the same code.
void TActionOutlineMakeEmpty::RestoreColor(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  aGlyph.SaveColorDataToStream(aOut);
  aGlyph.ColorSVGDocumentToStreamEx(aOut);
  aGlyph.LoadColorDataFromStream(aIn);
  aGlyph.ColorSVGDocumentFromStreamEx(aIn);
}

void TActionOutlineMakeEmpty::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  TActionOutlineBase::UndoGlyph(aGlyph, aIn, aOut);
  RestoreColor(aGlyph, aIn, aOut);
}

void TActionOutlineMakeEmpty::RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  TActionOutlineBase::RedoGlyph(aGlyph, aIn, aOut);
  RestoreColor(aGlyph, aIn, aOut);
}

// --- decompose

void TActionOutlineDecompose::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TGlyphLayerNew& layer = AsLayerNew(aLayer);
  // The complete layer is stored, not just its outline, because the metrics expressions change
  // along with the components.
  layer.SaveToStreamVX14(aStream);
  layer.Decompose();
  layer.Metrics().ClearInvalidExpressions();
}

bool TActionOutlineDecompose::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  TGlyphLayers& layers = aGlyph.Layers();
  // The layer list is stored as one block before anything changes, and UndoGlyph exchanges it as a
  // block too.
  layers.SaveToStreamVX14(aStream);
  TFontMasterReferenceList masters;
  // Fills the list of masters that ForceDecomposedInstances works from, so it has to run first.
  layers.NeedsSimplification(masters, true);
  layers.ForceDecomposedInstances(masters);
  layers.ClearInvalidExpressions();
  return true;
}

void TActionOutlineDecompose::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TGlyphLayerNew& layer = AsLayerNew(aLayer);
  // Saves the present layer for the opposite step, then loads the stored one. The selection is
  // cleared because it was made on the outline just replaced.
  layer.SaveToStreamVX14(aOut);
  layer.LoadFromStreamVX14(aIn, cGlyphRecordVersion);
  layer.GetSelection().Clear();
}

void TActionOutlineDecompose::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  TGlyphLayers& layers = aGlyph.Layers();
  layers.SaveToStreamVX14(aOut);
  layers.LoadGlyphFromStreamVX14(aIn, cGlyphRecordVersion);
  // The default master is looked up after the load, so it belongs to the restored layers. It may
  // be null, in which case there is no selection to clear.
  if (TGlyphLayerMaster* main = layers.DefaultMaster()) main->GetSelection().Clear();
}

}  // namespace vf
