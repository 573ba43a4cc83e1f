// TAbstractGPOSLookup and TAbstractGPOSLookupSub: the common ancestors of the
// GPOS lookup kinds, and the writer of the GPOS value records that every
// positioning subtable shares.
//
// In this program the four device bits of a ValueFormat never mean hinting
// device tables on writing: a device bit is set for a field that differs
// between masters (TGPOSValueLayers::GetValueFormats), and its offset points
// to a VariationIndex table whose deltas go into the font's item variation
// store. Reading goes through TGPOSValueLayers::ReadValueRecord.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "fontdata/gposvalues.h"
#include "layout/featuresetlookup.h"
#include "layout/lookups/subtablestream.h"

namespace vf {

class TTableOptimizer;
class TVarValueRecord;
class TOpenTypeCoverageTable;
class ILayoutFont;

// The values of value layers at one layer (a master or a location; nullptr:
// the default master), the layer resolved once for the font of the layers:
// the value kept for an enabled master is that master's value as it is, any
// other is interpolated.
class TGPOSValueReader {
public:
  explicit TGPOSValueReader(const TBaseLayer* aLayer) : fLayer(aLayer) {}
  TOTGPOSValue Value(const TGPOSValueLayers& aLayers);

private:
  const TBaseLayer* fLayer;
  // The font the layer was resolved for.
  bool fResolved = false;
  const IGPOSValueFont* fFont = nullptr;
  // The layer is a master (or the default master): fMaster, and whether it
  // is enabled; else a location.
  bool fAtMaster = false;
  bool fMasterEnabled = false;
  TFontMaster* fMaster = nullptr;
};

class TAbstractGPOSLookup : public TAbstractFeatureSetLookup {
public:
  using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
};

class TAbstractGPOSLookupSub : public TAbstractFeatureSetLookupSub {
public:
  using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;

  // One ValueRecord of the format for a per-master value: the default
  // master's fields, then for every set device bit the offset of the
  // field's VariationIndex table (0 when no delta is non-zero).
  void WriteValueRecord(TStream& aStream, TValueFormats aValueFormat, TTableOptimizer& aOptimizer,
                        const TGPOSValueLayers& aLayers);
  // The four plain fields whose bits are set, in bit order.
  static void WriteValueFields(TStream& aStream, TValueFormats aValueFormat, const TOTGPOSValue& aValue);
  // A zero word for every set bit of the eight format bits.
  static void WriteEmptyValueRecord(TStream& aStream, TValueFormats aValueFormat);
  // The deltas of one field (its device member) stored in the font's item
  // variation store; the offset to write, 0 when no delta is non-zero.
  uint16_t StoreValueVariation(TStream& aStream, TValueFormat aField, TTableOptimizer& aOptimizer,
                               IGPOSValueFont& aFont, const IGPOSValueInterpolator& aInterpolator);
  // The deltas of one field merged into the font's item variation store;
  // false when no delta is non-zero.
  static bool MergeValueVariation(TValueFormat aField, IGPOSValueFont& aFont, const IGPOSValueInterpolator& aInterpolator,
                                  TVarValueRecord& aRecord);

  // The value of the layers at a layer (a master or a location);
  // nullptr: the default master.
  static TOTGPOSValue ValueAtLayer(const TGPOSValueLayers& aLayers, const TBaseLayer* aLayer);
  // The value of the layers where the segment is shaped.
  static TOTGPOSValue ValueAtSegment(const TGPOSValueLayers& aLayers, const TScriptSegment& aSegment);
  // The class of this feature set that takes the values of another font's
  // class: for a single class the single class of the glyph of the same
  // name; otherwise the class of the same name, created with the glyphs of
  // the same names when missing. False when a glyph is missing (a created
  // class stays).
  static bool ImportClass(TOpenTypeFeatureSet& aFeatureSet, const TGlyphClass& aSource, TGlyphClass*& aClass);

protected:
  const ILayoutFont& Font() const;
  IGPOSValueFont* ValueFont() const;
  // Value records read from a font belong to the font's masters: raises when
  // the feature set has no font to give them.
  void RequireValueFont() const;

  // The single class of a glyph index; glyph 0 for an index the font lacks.
  TGlyphClass* SingleClassOfId(int aGlyphId) const;
};

// The GPOS lookup classes of this library register with the feature set.
void RegisterGPOSLookups();

// --- what the positioning item lists share. Their items carry fItemIndex
// (the position after renumbering, -1 for a duplicate) and a project form.

// Sorts by aKey (a totally ordered value per item), then by fItemIndex;
// of several items with one key all but the lowest fItemIndex are marked
// -1. The marked ones sort last among them, so that numbering the items
// again before another sort keeps the first added one first. The keys are
// computed once per item (glyph indexes go through the font); a list that
// is in order already is left as it is.
template <class T, class Key>
void SortMarkingDuplicates(TFeatureSetObjectList<T>& aList, Key aKey) {
  using TKey = std::decay_t<decltype(aKey(std::declval<const T&>()))>;
  const auto order = [](const T& a) { return a.fItemIndex == -1 ? INT32_MAX : a.fItemIndex; };
  struct TEntry {
    TKey Value;
    int32_t Order;
    size_t At;
  };
  const int count = aList.Count();
  std::vector<TEntry> entries;
  entries.reserve(static_cast<size_t>(count));
  bool inOrder = true;
  for (int i = 0; i < count; ++i) {
    const T& item = *aList[i];
    entries.push_back({aKey(item), order(item), static_cast<size_t>(i)});
    if (i > 0) {
      const TEntry& a = entries[entries.size() - 2];
      const TEntry& b = entries.back();
      inOrder = inOrder && (a.Value < b.Value || (!(b.Value < a.Value) && a.Order <= b.Order));
    }
  }
  // A stable sort by key and number. Within one key the kept item comes
  // first and the marked ones keep their order after it, so marking does
  // not change the order.
  if (!inOrder) {
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
      return a.Value < b.Value || (!(b.Value < a.Value) && a.Order < b.Order);
    });
    std::vector<size_t> permutation;
    permutation.reserve(entries.size());
    for (const TEntry& e : entries) permutation.push_back(e.At);
    aList.Permute(permutation);
  }
  for (size_t i = 0; i < entries.size();) {
    const TKey& key = entries[i].Value;
    bool kept = false;
    for (; i < entries.size() && !(key < entries[i].Value); ++i) {
      T& item = *aList[static_cast<int>(i)];
      if (item.fItemIndex == -1) continue;
      if (kept) item.fItemIndex = -1;
      kept = true;
    }
  }
}

// Undo of a deletion: a count, then the position and project form of every
// item aWillGo answers true for.
template <class T, class Pred>
void SaveItemsToUndoStream(TStream& aStream, TFeatureSetObjectList<T>& aList, Pred aWillGo) {
  const int64_t slot = WriteCountPlaceholder(aStream);
  int32_t count = 0;
  for (int i = 0; i < aList.Count(); ++i) {
    if (!aWillGo(*aList[i])) continue;
    WriteInteger(aStream, i);
    aList[i]->SaveToProjectStreamVX14(aStream);
    ++count;
  }
  PatchCount(aStream, slot, count);
}

// Reads that form back, each item inserted at its position; aBadIndex
// raises for a position beyond the list.
template <class T, class Make, class BadIndex>
void LoadItemsFromUndoStream(TStream& aStream, TFeatureSetObjectList<T>& aList, int aMinItemSize, Make aMake,
                             BadIndex aBadIndex) {
  const int32_t count = ReadItemCount(aStream, 4 + aMinItemSize);
  for (int32_t r = 0; r < count; ++r) {
    const int32_t index = ReadInteger(aStream);
    if (index < 0 || index > aList.Count()) aBadIndex(index);
    aList.Insert(index, aMake())->LoadFromProjectStreamVX13(aStream, 12);
  }
}

// Undo of a master deletion: per item that loses layers, whether it loses
// all (and so goes), its position and its project form.
template <class T, class Range>
void SaveItemsToUndoStreamMasters(TStream& aStream, TFeatureSetObjectList<T>& aList, Range aRange) {
  const int64_t slot = WriteCountPlaceholder(aStream);
  int32_t count = 0;
  for (int i = 0; i < aList.Count(); ++i) {
    const TDeleteRange range = aRange(*aList[i]);
    if (range == TDeleteRange::drNone) continue;
    WriteBoolean(aStream, range == TDeleteRange::drAll);
    WriteInteger(aStream, i);
    aList[i]->SaveToProjectStreamVX14(aStream);
    ++count;
  }
  PatchCount(aStream, slot, count);
}

// Reads that form back: an item that went is inserted at its position, one
// that lost some layers is read over.
template <class T, class Make, class BadIndex>
void LoadItemsFromUndoStreamMasters(TStream& aStream, TFeatureSetObjectList<T>& aList, int aMinItemSize, Make aMake,
                                    BadIndex aBadIndex) {
  const int32_t count = ReadItemCount(aStream, 5 + aMinItemSize);
  for (int32_t r = 0; r < count; ++r) {
    const bool whole = ReadBoolean(aStream);
    const int32_t index = ReadInteger(aStream);
    if (index < 0 || index > aList.Count() || (!whole && index == aList.Count())) aBadIndex(index);
    T* item = whole ? aList.Insert(index, aMake()) : aList[index];
    item->LoadFromProjectStreamVX13(aStream, 12);
  }
}

}  // namespace vf
