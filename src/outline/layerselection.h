// The selection of a glyph layer as lists of indexes: elements, contours,
// (element, point) pairs and anchors. The same lists are the result lists of
// the outline checks and are written into undo records, so an action can put
// the selection back together with the outline. The first entry of a list is
// the primary one.
//
// Stream forms (integers 32-bit little-endian); loading empties the list and
// appends without checking for duplicates:
//   elements: count, count x element index
//   contours: mode byte, count, count x contour index
//   points:   mode byte, count, count x (element index, point index)
//   anchors:  count, count x (anchor class index, mark byte, component index)
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/stream.h"
#include "geometry/selectionservices.h"
#include "outline/outlineelements.h"

namespace vf {

class TOutlineBase;
class TGlyphLayerSelection;

struct TElementSelectionItem {
  int32_t ElementIndex = 0;
  auto operator<=>(const TElementSelectionItem&) const = default;
};
struct TContourSelectionItem {
  int32_t ContourIndex = 0;
  auto operator<=>(const TContourSelectionItem&) const = default;
};
struct TPointSelectionItem {
  int32_t ElementIndex = 0;
  int32_t PointIndex = 0;
  auto operator<=>(const TPointSelectionItem&) const = default;
};
struct TAnchorSelectionItem {
  int32_t AnchorClassIndex = 0;
  bool Mark = false;
  int32_t ComponentIndex = 0;
  auto operator<=>(const TAnchorSelectionItem&) const = default;
};

// The operations the four lists share. Entries compare by all their fields.
template <class TItem>
class TSelectionList {
public:
  virtual ~TSelectionList() = default;
  std::function<void()> fOnChange;

  int32_t ItemCount() const { return static_cast<int32_t>(fItems.size()); }
  const TItem& Item(int32_t aIndex) const { return fItems.at(aIndex); }
  const std::vector<TItem>& Items() const { return fItems; }
  bool Empty() const { return fItems.empty(); }
  int32_t IndexOfItem(const TItem& aItem) const;
  bool Exists(const TItem& aItem) const { return IndexOfItem(aItem) >= 0; }
  // Appends when absent.
  void AddItem(const TItem& aItem);
  void RemoveItem(const TItem& aItem);
  void ToggleItem(const TItem& aItem);
  // Moves an existing entry (or inserts a new one) to the head.
  void AddFirstItem(const TItem& aItem);
  // Position of the first entry that aOther holds too; -1 when none.
  int32_t FindFirst(const TSelectionList& aOther) const;
  void SortItems();
  void ClearItems();
  void Assign(const TSelectionList& aSource);
  virtual void SaveToStream(TStream& aStream) const;
  virtual void LoadFromStream(TStream& aStream);

protected:
  void Changed() {
    if (fOnChange) fOnChange();
  }
  static void WriteItem(TStream& aStream, const TItem& aItem);
  static TItem ReadItem(TStream& aStream);
  void SaveItems(TStream& aStream) const;
  void LoadItems(TStream& aStream);
  std::vector<TItem> fItems;
};

// A list whose stream form starts with a mode byte (values up to kLast).
template <class TItem, class TMode, TMode kLast>
class TModeSelectionList : public TSelectionList<TItem> {
public:
  TMode Mode() const { return fMode; }
  void SetMode(TMode aValue) {
    if (aValue == fMode) return;
    fMode = aValue;
    this->Changed();
  }
  void SaveToStream(TStream& aStream) const override;
  void LoadFromStream(TStream& aStream) override;

private:
  TMode fMode{};
};

class TPointSelection;

class TElementSelection : public TSelectionList<TElementSelectionItem>, public TElementIndexSelection {
public:
  void Clear() override { ClearItems(); }
  void AddSelection(int32_t aElementIndex) override { AddItem({aElementIndex}); }
  int32_t Count() const override { return ItemCount(); }
  int32_t ElementIndex(int32_t aItem) const override { return Item(aItem).ElementIndex; }
  void AddFirstSelection(int32_t aElementIndex) { AddFirstItem({aElementIndex}); }
  void RemoveSelection(int32_t aElementIndex) { RemoveItem({aElementIndex}); }
  void ToggleSelection(int32_t aElementIndex) { ToggleItem({aElementIndex}); }
  bool SelectionExists(int32_t aElementIndex) const { return Exists({aElementIndex}); }
  void SortByIndex() { SortItems(); }
  // The element of every selected point, each once, in first-seen order.
  void FromPoints(const TPointSelection& aPointSelection);
};

class TContourSelection
    : public TModeSelectionList<TContourSelectionItem, TContourSelectionMode, TContourSelectionMode::csmRotateAndSkew>,
      public IContourSelection {
public:
  void AddSelection(int32_t aContourIndex) override { AddItem({aContourIndex}); }
  int32_t Count() const { return ItemCount(); }
  int32_t ContourIndex(int32_t aItem) const { return Item(aItem).ContourIndex; }
  // Inserts at the head only when absent: an existing entry keeps its place.
  void AddFirstSelection(int32_t aContourIndex);
  void RemoveSelection(int32_t aContourIndex) { RemoveItem({aContourIndex}); }
  bool ContourSelectionExists(int32_t aContourIndex) const { return Exists({aContourIndex}); }
  void SortByIndex() { SortItems(); }
  TContourSelectionMode ContourSelectionMode() const { return Mode(); }
  void SetContourSelectionMode(TContourSelectionMode aValue) { SetMode(aValue); }
};

class TPointSelection
    : public TModeSelectionList<TPointSelectionItem, TPointSelectionMode, TPointSelectionMode::psmRotateAndSkew>,
      public IPointSelection {
public:
  void Clear() override { ClearItems(); }
  void AddSelection(int32_t aElementIndex, int32_t aPointIndex) override { AddItem({aElementIndex, aPointIndex}); }
  void SortByIndex() override { SortItems(); }
  int32_t Count() const override { return ItemCount(); }
  int32_t PointIndex(int32_t aItem) const override { return Item(aItem).PointIndex; }
  int32_t ElementIndex(int32_t aItem) const { return Item(aItem).ElementIndex; }
  void AddFirstSelection(int32_t aElementIndex, int32_t aPointIndex) { AddFirstItem({aElementIndex, aPointIndex}); }
  void RemoveSelection(int32_t aElementIndex, int32_t aPointIndex) { RemoveItem({aElementIndex, aPointIndex}); }
  void ToggleSelection(int32_t aElementIndex, int32_t aPointIndex) { ToggleItem({aElementIndex, aPointIndex}); }
  bool PointSelectionExists(int32_t aElementIndex, int32_t aPointIndex) const {
    return Exists({aElementIndex, aPointIndex});
  }
  // Every entry of the element at or after aPointIndex moves up by one.
  void PointInserted(int32_t aElementIndex, int32_t aPointIndex);
  // Keeps the lowest point of each element.
  void RestrictOnePerElement();
  TPointSelectionMode PointSelectionMode() const { return Mode(); }
  void SetPointSelectionMode(TPointSelectionMode aValue) { SetMode(aValue); }
};

class TAnchorSelection : public TSelectionList<TAnchorSelectionItem> {
public:
  void AddSelection(int32_t aAnchorClassIndex, bool aMark, int32_t aComponentIndex) {
    AddItem({aAnchorClassIndex, aMark, aComponentIndex});
  }
  void RemoveSelection(int32_t aAnchorClassIndex, bool aMark, int32_t aComponentIndex) {
    RemoveItem({aAnchorClassIndex, aMark, aComponentIndex});
  }
  void ToggleSelection(int32_t aAnchorClassIndex, bool aMark, int32_t aComponentIndex) {
    ToggleItem({aAnchorClassIndex, aMark, aComponentIndex});
  }
  bool AnchorSelectionExists(int32_t aAnchorClassIndex, bool aMark, int32_t aComponentIndex) const {
    return Exists({aAnchorClassIndex, aMark, aComponentIndex});
  }
  int32_t Count() const { return ItemCount(); }
  void SortByIndex() { SortItems(); }
  // Sorts both lists (a lasting change) and compares them entry by entry.
  bool EqualAnchorSelection(TAnchorSelection& aAnchorSelection);
};

// What a layer selection needs of its layer and glyph.
class TSelectionOwner {
public:
  virtual ~TSelectionOwner() = default;
  virtual TOutlineBase& SelectionOutline() = 0;
  // The glyph's colour-glyph and anchor selections; nullptr when the glyph has none.
  virtual TElementSelection* GlyphColorGlyphSelection() = 0;
  virtual TAnchorSelection* GlyphAnchorSelection() = 0;
  virtual int32_t ColorGlyphCount() = 0;
  virtual TGlyphDrawMode ModeNormalized(TGlyphDrawMode aMode) = 0;
  // Resets the transform control point of all the glyph's layers.
  virtual void ResetControlPointContour() = 0;
  // The selection in use (shared by compatible layers) and the ink box of a
  // colour layer at the layer's location: false for an invalid index.
  virtual TGlyphLayerSelection& ActiveSelection() = 0;
  virtual bool ColorGlyphInkBox(int32_t aIndex, TDoubleRect& aBox) = 0;
};

class TGlyphLayerSelection {
public:
  explicit TGlyphLayerSelection(TSelectionOwner* aOwner);
  ~TGlyphLayerSelection();
  TGlyphLayerSelection(const TGlyphLayerSelection&) = delete;
  TGlyphLayerSelection& operator=(const TGlyphLayerSelection&) = delete;

  std::function<void()> fOnChange;

  TElementSelection& ElementSelection() { return *fElementSelection; }
  TContourSelection& ContourSelection() { return *fContourSelection; }
  TPointSelection& PointSelection() { return *fPointSelection; }
  TElementSelection* ColorGlyphSelection() const { return fOwner->GlyphColorGlyphSelection(); }
  TAnchorSelection* AnchorSelection() const { return fOwner->GlyphAnchorSelection(); }

  void AddElementSelection(int32_t aIndex) { fElementSelection->AddSelection(aIndex); }
  void AddFirstElementSelection(int32_t aIndex) { fElementSelection->AddFirstSelection(aIndex); }
  void RemoveElementSelection(int32_t aIndex) { fElementSelection->RemoveSelection(aIndex); }
  bool ElementSelectionExists(int32_t aIndex) const { return fElementSelection->SelectionExists(aIndex); }
  void ClearElementSelection() { fElementSelection->ClearItems(); }
  void AddContourSelection(int32_t aIndex) { fContourSelection->AddSelection(aIndex); }
  void RemoveContourSelection(int32_t aIndex) { fContourSelection->RemoveSelection(aIndex); }
  bool ContourSelectionExists(int32_t aIndex) const { return fContourSelection->ContourSelectionExists(aIndex); }
  void ClearContourSelection() { fContourSelection->ClearItems(); }
  void AddPointSelection(int32_t aElement, int32_t aPoint) { fPointSelection->AddSelection(aElement, aPoint); }
  void AddFirstPointSelection(int32_t aElement, int32_t aPoint) {
    fPointSelection->AddFirstSelection(aElement, aPoint);
  }
  void RemovePointSelection(int32_t aElement, int32_t aPoint) { fPointSelection->RemoveSelection(aElement, aPoint); }
  bool PointSelectionExists(int32_t aElement, int32_t aPoint) const {
    return fPointSelection->PointSelectionExists(aElement, aPoint);
  }
  void ClearPointSelection() { fPointSelection->ClearItems(); }
  void AddColorGlyphSelection(int32_t aIndex);
  void RemoveColorGlyphSelection(int32_t aIndex);
  bool ColorGlyphSelectionExists(int32_t aIndex) const;
  void ClearColorGlyphSelection();

  void ClearSelections();
  void Clear();
  // Colour-glyph, element and point selections and the mode; not contours nor anchors.
  void Assign(const TGlyphLayerSelection& aSource);
  void SelectAllElements();
  void InvertAllElements();
  void SelectAllContours();
  void SelectAllPoints();
  void InvertAllPoints();
  void SelectAllColorGlyphs();
  void InvertAllColorGlyphs();
  void SelectFirstElement();
  void SelectFirstComponent();
  void SelectFirstPoint();
  bool AllContoursSelected();

  TElementSelectionMode SelectionMode();
  void SetSelectionMode(TElementSelectionMode aValue);
  TContourSelectionMode ContourSelectionMode() const { return fContourSelection->ContourSelectionMode(); }
  void SetContourSelectionMode(TContourSelectionMode aValue) { fContourSelection->SetContourSelectionMode(aValue); }
  TPointSelectionMode GetPointSelectionMode() const { return fPointSelection->PointSelectionMode(); }
  void SetPointSelectionMode(TPointSelectionMode aValue) { fPointSelection->SetPointSelectionMode(aValue); }
  TUserSelector GetUserSelector();

private:
  void Changed() {
    if (fOnChange) fOnChange();
  }
  TOutlineElements& Elements();
  TSelectionOwner* fOwner;
  std::unique_ptr<TElementSelection> fElementSelection;
  std::unique_ptr<TContourSelection> fContourSelection;
  std::unique_ptr<TPointSelection> fPointSelection;
  TElementSelectionMode fSelectionMode = TElementSelectionMode::smUnknown;
};

}  // namespace vf
