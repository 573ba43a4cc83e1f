/*
 * Keeps the selection of one glyph layer as index lists and tells listeners when it changes. A
 * shared list template does the adding, removing, ordering and streaming, and a variant of it puts
 * a mode byte ahead of the entries. The layer selection owns the element, contour and point lists
 * and hooks their change callbacks to its own, while the colour-glyph and anchor lists are fetched
 * from the owner for each use. A change therefore runs from a list through its callback to the
 * layer selection's listener. The bulk operations walk the current outline and go through the same
 * list calls, so one action can notify many times.
 */
#include "outline/layerselection.h"

#include <algorithm>

#include "fontdata/streamprimitives.h"
#include "outline/outlinebase.h"

namespace vf {

// --- the shared list operations

template <class TItem>
int32_t TSelectionList<TItem>::IndexOfItem(const TItem& aItem) const {
  auto it = std::find(fItems.begin(), fItems.end(), aItem);
  return it == fItems.end() ? -1 : static_cast<int32_t>(it - fItems.begin());
}

template <class TItem>
void TSelectionList<TItem>::AddItem(const TItem& aItem) {
  // A present entry keeps its place and no notification goes out.
  if (Exists(aItem)) return;
  fItems.push_back(aItem);
  Changed();
}

template <class TItem>
void TSelectionList<TItem>::RemoveItem(const TItem& aItem) {
  // Only the first match goes. A loaded list may hold duplicates, so the entry can still exist
  // afterwards.
  int32_t i = IndexOfItem(aItem);
  if (i < 0) return;
  fItems.erase(fItems.begin() + i);
  Changed();
}

template <class TItem>
void TSelectionList<TItem>::ToggleItem(const TItem& aItem) {
  if (Exists(aItem))
    RemoveItem(aItem);
  else
    AddItem(aItem);
}

template <class TItem>
void TSelectionList<TItem>::AddFirstItem(const TItem& aItem) {
  // Erasing the old position first keeps the entry single: putting 7 first in {3, 7, 9} gives {7,
  // 3, 9}. Listeners are notified even if the entry already stood at the head.
  int32_t i = IndexOfItem(aItem);
  if (i >= 0) fItems.erase(fItems.begin() + i);
  fItems.insert(fItems.begin(), aItem);
  Changed();
}

template <class TItem>
int32_t TSelectionList<TItem>::FindFirst(const TSelectionList& aOther) const {
  // The order of this list decides, not that of aOther: {5, 2, 8} against {8, 2} gives 1, the
  // position of 2 here.
  for (size_t i = 0; i < fItems.size(); ++i)
    if (aOther.Exists(fItems[i])) return static_cast<int32_t>(i);
  return -1;
}

template <class TItem>
void TSelectionList<TItem>::SortItems() {
  // Sends no notification, so a caller whose listeners depend on the order has to call Changed
  // itself. Sorting may also change which entry is the primary one.
  std::stable_sort(fItems.begin(), fItems.end());
}

template <class TItem>
void TSelectionList<TItem>::ClearItems() {
  if (fItems.empty()) return;
  fItems.clear();
  Changed();
}

template <class TItem>
void TSelectionList<TItem>::Assign(const TSelectionList& aSource) {
  if (&aSource == this) return;
  // Copying through the virtual stream pair carries over whatever the derived class stores, such
  // as the mode byte. Both lists must use the same stream form, or a mode byte would be read as
  // part of the count.
  TMemoryStream m;
  aSource.SaveToStream(m);
  // The stream stands at its end after the save, so it has to be rewound before loading.
  m.SetPosition(0);
  LoadFromStream(m);
}

// Each WriteItem and ReadItem pair must agree in field order and width. These specializations have
// to stay above the explicit instantiations further down, which use them.
template <>
void TSelectionList<TElementSelectionItem>::WriteItem(TStream& s, const TElementSelectionItem& aItem) {
  WriteInteger(s, aItem.ElementIndex);
}
template <>
TElementSelectionItem TSelectionList<TElementSelectionItem>::ReadItem(TStream& s) {
  return {ReadInteger(s)};
}
template <>
void TSelectionList<TContourSelectionItem>::WriteItem(TStream& s, const TContourSelectionItem& aItem) {
  WriteInteger(s, aItem.ContourIndex);
}
template <>
TContourSelectionItem TSelectionList<TContourSelectionItem>::ReadItem(TStream& s) {
  return {ReadInteger(s)};
}
template <>
void TSelectionList<TPointSelectionItem>::WriteItem(TStream& s, const TPointSelectionItem& aItem) {
  WriteInteger(s, aItem.ElementIndex);
  WriteInteger(s, aItem.PointIndex);
}
template <>
TPointSelectionItem TSelectionList<TPointSelectionItem>::ReadItem(TStream& s) {
  TPointSelectionItem r;
  r.ElementIndex = ReadInteger(s);
  r.PointIndex = ReadInteger(s);
  return r;
}
template <>
void TSelectionList<TAnchorSelectionItem>::WriteItem(TStream& s, const TAnchorSelectionItem& aItem) {
  WriteInteger(s, aItem.AnchorClassIndex);
  WriteBoolean(s, aItem.Mark);
  WriteInteger(s, aItem.ComponentIndex);
}
template <>
TAnchorSelectionItem TSelectionList<TAnchorSelectionItem>::ReadItem(TStream& s) {
  TAnchorSelectionItem r;
  r.AnchorClassIndex = ReadInteger(s);
  r.Mark = ReadBoolean(s);
  r.ComponentIndex = ReadInteger(s);
  return r;
}

template <class TItem>
void TSelectionList<TItem>::SaveItems(TStream& s) const {
  WriteInteger(s, ItemCount());
  for (const TItem& item : fItems) WriteItem(s, item);
}

template <class TItem>
void TSelectionList<TItem>::LoadItems(TStream& s) {
  // The count is checked before it sizes an allocation: with 12 bytes remaining, at most 3 is
  // accepted. For entries longer than four bytes this is only an upper bound.
  int32_t n = ReadInteger(s);
  // Every entry takes at least four bytes.
  if (n < 0 || n > s.Remaining() / 4) throw EReadError("Invalid selection count");
  // Reading into a local vector means that an exception during a read leaves the old entries in
  // place and sends no notification.
  std::vector<TItem> items;
  items.reserve(n);
  for (int32_t i = 0; i < n; ++i) items.push_back(ReadItem(s));
  fItems = std::move(items);
  Changed();
}

template <class TItem>
void TSelectionList<TItem>::SaveToStream(TStream& s) const {
  SaveItems(s);
}

template <class TItem>
void TSelectionList<TItem>::LoadFromStream(TStream& s) {
  LoadItems(s);
}

template <class TItem, class TMode, TMode kLast>
void TModeSelectionList<TItem, TMode, kLast>::SaveToStream(TStream& s) const {
  WriteByte(s, static_cast<uint8_t>(fMode));
  this->SaveItems(s);
}

template <class TItem, class TMode, TMode kLast>
void TModeSelectionList<TItem, TMode, kLast>::LoadFromStream(TStream& s) {
  // The mode is validated before the cast and stored only after the entries have loaded, so a bad
  // mode or count leaves both the old list and the old mode.
  const uint8_t mode = ReadByte(s);
  if (mode > static_cast<uint8_t>(kLast)) throw EReadError("Invalid selection mode");
  this->LoadItems(s);
  fMode = static_cast<TMode>(mode);
}

// The member bodies are in this source file, so other units can link only to the types
// instantiated here. Instantiating a mode list does not instantiate its base's members, so the
// contour and point bases need their own lines too.
template class TSelectionList<TElementSelectionItem>;
template class TSelectionList<TContourSelectionItem>;
template class TSelectionList<TPointSelectionItem>;
template class TSelectionList<TAnchorSelectionItem>;
template class TModeSelectionList<TContourSelectionItem, TContourSelectionMode, TContourSelectionMode::csmRotateAndSkew>;
template class TModeSelectionList<TPointSelectionItem, TPointSelectionMode, TPointSelectionMode::psmRotateAndSkew>;

// --- the four lists

void TElementSelection::FromPoints(const TPointSelection& aPointSelection) {
  // Works on fItems directly so that listeners hear of one change, not one for the clearing and
  // one for each element.
  fItems.clear();
  for (const auto& p : aPointSelection.Items())
    if (!Exists({p.ElementIndex})) fItems.push_back({p.ElementIndex});
  Changed();
}

void TContourSelection::AddFirstSelection(int32_t aContourIndex) {
  if (Exists({aContourIndex})) return;
  fItems.insert(fItems.begin(), {aContourIndex});
  Changed();
}

void TPointSelection::PointInserted(int32_t aElementIndex, int32_t aPointIndex) {
  // The entry at aPointIndex moves too, because the new point takes its index. After an insertion
  // at 3, entries 2, 3 and 5 of that element become 2, 4 and 6. The new point itself is not
  // selected.
  for (auto& p : fItems)
    if (p.ElementIndex == aElementIndex && p.PointIndex >= aPointIndex) ++p.PointIndex;
  Changed();
}

void TPointSelection::RestrictOnePerElement() {
  if (fItems.size() < 2) return;
  // Sorting by element and then by point puts each element's lowest point first in its run, so
  // comparing with the last kept entry is enough. {(1,4), (0,2), (1,0)} becomes {(0,2), (1,0)}.
  SortItems();
  std::vector<TPointSelectionItem> kept;
  for (const auto& p : fItems)
    if (kept.empty() || kept.back().ElementIndex != p.ElementIndex) kept.push_back(p);
  fItems = std::move(kept);
  Changed();
}

bool TAnchorSelection::EqualAnchorSelection(TAnchorSelection& aAnchorSelection) {
  // Lists of different length are left unsorted. Otherwise sorting makes the result independent of
  // the order of selection.
  if (Count() != aAnchorSelection.Count()) return false;
  SortByIndex();
  aAnchorSelection.SortByIndex();
  return fItems == aAnchorSelection.fItems;
}

// --- the layer selection

TGlyphLayerSelection::TGlyphLayerSelection(TSelectionOwner* aOwner)
    : fOwner(aOwner),
      fElementSelection(std::make_unique<TElementSelection>()),
      fContourSelection(std::make_unique<TContourSelection>()),
      fPointSelection(std::make_unique<TPointSelection>()) {
  fElementSelection->fOnChange = [this] { Changed(); };
  fPointSelection->fOnChange = [this] { Changed(); };
  // The control point is reset before the listener runs, so the listener does not see one that
  // belongs to the previous contour selection.
  fContourSelection->fOnChange = [this] {
    if (fOwner) fOwner->ResetControlPointContour();
    Changed();
  };
}

TGlyphLayerSelection::~TGlyphLayerSelection() {
  // The callbacks capture this, so they are dropped before the members are destroyed.
  fElementSelection->fOnChange = nullptr;
  fPointSelection->fOnChange = nullptr;
  fContourSelection->fOnChange = nullptr;
}

TOutlineElements& TGlyphLayerSelection::Elements() { return fOwner->SelectionOutline().Elements(); }

void TGlyphLayerSelection::AddColorGlyphSelection(int32_t aIndex) {
  if (auto* s = ColorGlyphSelection()) s->AddSelection(aIndex);
}
void TGlyphLayerSelection::RemoveColorGlyphSelection(int32_t aIndex) {
  if (auto* s = ColorGlyphSelection()) s->RemoveSelection(aIndex);
}
bool TGlyphLayerSelection::ColorGlyphSelectionExists(int32_t aIndex) const {
  auto* s = ColorGlyphSelection();
  return s && s->SelectionExists(aIndex);
}
void TGlyphLayerSelection::ClearColorGlyphSelection() {
  if (auto* s = ColorGlyphSelection()) s->ClearItems();
}

void TGlyphLayerSelection::ClearSelections() {
  // Empty lists send no notification, and the modes stay as they are.
  ClearColorGlyphSelection();
  fElementSelection->ClearItems();
  fContourSelection->ClearItems();
  fPointSelection->ClearItems();
  if (auto* a = AnchorSelection()) a->ClearItems();
}

void TGlyphLayerSelection::Clear() {
  ClearSelections();
  // The contour and point modes return to their defaults, but fSelectionMode is kept.
  fContourSelection->SetContourSelectionMode(TContourSelectionMode::csmResize);
  fPointSelection->SetPointSelectionMode(TPointSelectionMode::psmMove);
}

void TGlyphLayerSelection::Assign(const TGlyphLayerSelection& aSource) {
  if (&aSource == this) return;
  auto* mine = ColorGlyphSelection();
  auto* theirs = aSource.ColorGlyphSelection();
  // If both sides return the same list, the list's own self-check makes this a no-op.
  if (mine && theirs) mine->Assign(*theirs);
  fElementSelection->Assign(*aSource.fElementSelection);
  fPointSelection->Assign(*aSource.fPointSelection);
  // Set directly, since SetSelectionMode would clear some of the lists just copied.
  fSelectionMode = aSource.fSelectionMode;
}

void TGlyphLayerSelection::SelectAllElements() {
  fElementSelection->ClearItems();
  for (int32_t i = 0; i < Elements().Count(); ++i) fElementSelection->AddSelection(i);
}

void TGlyphLayerSelection::InvertAllElements() {
  // With four elements and {1, 3} selected, the list ends as {0, 2}. Indexes at or beyond the
  // element count are not visited and stay selected.
  for (int32_t i = 0; i < Elements().Count(); ++i) fElementSelection->ToggleSelection(i);
}

void TGlyphLayerSelection::SelectAllContours() {
  // Fills the element list with the indexes of the path elements; fContourSelection is not
  // touched.
  fElementSelection->ClearItems();
  TOutlinePath* path;
  for (int32_t i = 0; i < Elements().Count(); ++i)
    if (Elements().ElementAsPath(i, path)) fElementSelection->AddSelection(i);
}

void TGlyphLayerSelection::SelectAllPoints() {
  TOutlinePath* path;
  // Adds to the existing selection without clearing it, so a point already at the head stays the
  // primary one.
  for (int32_t i = 0; i < Elements().Count(); ++i)
    if (Elements().ElementAsPath(i, path))
      for (int32_t p = 0; p < path->Contour().Count(); ++p) fPointSelection->AddSelection(i, p);
}

void TGlyphLayerSelection::InvertAllPoints() {
  TOutlinePath* path;
  for (int32_t i = 0; i < Elements().Count(); ++i)
    if (Elements().ElementAsPath(i, path))
      for (int32_t p = 0; p < path->Contour().Count(); ++p) fPointSelection->ToggleSelection(i, p);
}

void TGlyphLayerSelection::SelectAllColorGlyphs() {
  for (int32_t i = 0; i < fOwner->ColorGlyphCount(); ++i) AddColorGlyphSelection(i);
}

void TGlyphLayerSelection::InvertAllColorGlyphs() {
  auto* s = ColorGlyphSelection();
  if (!s) return;
  for (int32_t i = 0; i < fOwner->ColorGlyphCount(); ++i) s->ToggleSelection(i);
}

void TGlyphLayerSelection::SelectFirstElement() {
  fElementSelection->ClearItems();
  if (Elements().Count() > 0) fElementSelection->AddSelection(0);
}

void TGlyphLayerSelection::SelectFirstComponent() {
  fElementSelection->ClearItems();
  TOutlineComponent* c;
  for (int32_t i = 0; i < Elements().Count(); ++i)
    if (Elements().ElementAsComponent(i, c)) {
      fElementSelection->AddSelection(i);
      return;
    }
}

void TGlyphLayerSelection::SelectFirstPoint() {
  fPointSelection->ClearItems();
  TOutlinePath* path;
  for (int32_t i = 0; i < Elements().Count(); ++i)
    if (Elements().ElementAsPath(i, path)) {
      // The search ends at the first path even when its contour is empty, and then nothing is
      // selected.
      if (path->Contour().Count() > 0) fPointSelection->AddSelection(i, 0);
      return;
    }
}

bool TGlyphLayerSelection::AllContoursSelected() {
  TOutlineElements& e = Elements();
  // The element marks serve as scratch space, so earlier marks do not survive this call. Indexes
  // outside the outline are ignored.
  e.ClearMarks();
  for (const auto& item : fElementSelection->Items())
    if (e.ValidIndex(item.ElementIndex)) e[item.ElementIndex]->MarkSelected();
  bool result = true;
  for (int32_t i = 0; i < e.Count() && result; ++i) {
    bool selected = e[i]->IsSelected();
    bool isPath = e[i]->ElementType() == TElementType::etPath;
    // Exactly the paths must be selected. For path, component, path, the selection {0, 2} gives
    // true and {0, 1, 2} gives false. An outline without elements gives true.
    result = isPath ? selected : !selected;
  }
  return result;
}

TElementSelectionMode TGlyphLayerSelection::SelectionMode() {
  // The mode is resolved from the owner on first use and then kept, so a later change of draw mode
  // does not alter it. Setting smUnknown makes the next call resolve it again.
  if (fSelectionMode == TElementSelectionMode::smUnknown) {
    switch (fOwner->ModeNormalized(TGlyphDrawMode::gdmColorIfAvailable)) {
      case TGlyphDrawMode::gdmMonochrome: fSelectionMode = TElementSelectionMode::smElement; break;
      case TGlyphDrawMode::gdmColorCOLR: fSelectionMode = TElementSelectionMode::smColorCOLR; break;
      case TGlyphDrawMode::gdmColorSVG: fSelectionMode = TElementSelectionMode::smColorSVG; break;
      default: break;
    }
  }
  return fSelectionMode;
}

void TGlyphLayerSelection::SetSelectionMode(TElementSelectionMode aValue) {
  if (aValue == fSelectionMode) return;
  // Stored before the lists are cleared, because clearing can notify listeners, which should
  // already see the new mode.
  fSelectionMode = aValue;
  // Each mode drops lists it does not work with. The element and anchor lists are kept in every
  // mode.
  switch (aValue) {
    case TElementSelectionMode::smElement:
      fPointSelection->ClearItems();
      ClearColorGlyphSelection();
      break;
    case TElementSelectionMode::smPoint:
      fContourSelection->ClearItems();
      ClearColorGlyphSelection();
      break;
    case TElementSelectionMode::smColorCOLR:
      fPointSelection->ClearItems();
      fContourSelection->ClearItems();
      break;
    case TElementSelectionMode::smColorSVG:
      fPointSelection->ClearItems();
      fContourSelection->ClearItems();
      ClearColorGlyphSelection();
      break;
    case TElementSelectionMode::smUnknown: break;
  }
  Changed();
}

TUserSelector TGlyphLayerSelection::GetUserSelector() {
  // Goes through SelectionMode(), so this call may itself resolve an unknown mode. Colour modes
  // and a mode still unknown end in usNone.
  switch (SelectionMode()) {
    case TElementSelectionMode::smElement:
      return ContourSelectionMode() == TContourSelectionMode::csmResize ? TUserSelector::usResize
                                                                        : TUserSelector::usRotateAndSkew;
    case TElementSelectionMode::smPoint:
      switch (GetPointSelectionMode()) {
        case TPointSelectionMode::psmMove: return TUserSelector::usMove;
        case TPointSelectionMode::psmResize: return TUserSelector::usResize;
        case TPointSelectionMode::psmRotateAndSkew: return TUserSelector::usRotateAndSkew;
      }
      break;
    default: break;
  }
  return TUserSelector::usNone;
}

}  // namespace vf
