// TAbstractGSUBSimpleLookupSub: the subtable base of the four simple GSUB
// kinds, which implements every subtable operation they share on its item
// list; TAbstractGSUBSimpleLookup: the base of their lookups.
//
// Each kind adds its font stream, its application to a glyph run and the
// flat list it writes from. Glyph deletion saves an undo record per affected
// item (its index, the number of flattened items that take its place, the
// item itself) so that undo restores the list exactly.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "layout/featuresetlookup.h"
#include "layout/glyphpositioning.h"
#include "layout/opentypecoveragetable.h"
#include "layout/tableoptimizer.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "layout/lookups/subtablestream.h"

namespace vf {

class TAbstractGSUBLookupSub : public TAbstractFeatureSetLookupSub {
public:
  using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;
};

class TAbstractGSUBLookup : public TAbstractFeatureSetLookup {
public:
  using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
};

class TAbstractGSUBSimpleLookup : public TAbstractGSUBLookup {
public:
  using TAbstractGSUBLookup::TAbstractGSUBLookup;
};

// The items of a subtable by the glyphs of their first input class: for a
// glyph, every item whose first class holds it, in list order, with the
// glyph's first position in that class. Items without input are left out.
// Built for one pass over a segment, during which the items do not change,
// so that applying the subtable at a glyph looks only at the items that can
// match there.
class TGSUBFirstGlyphIndex : public TShapingIndex {
public:
  struct TEntry {
    const TGSUBSimpleItem* Item;
    int32_t Position;
    // The item's input count, and the one glyph of its second class when
    // that class holds exactly one (Second is meaningful only then): what a
    // ligature tests first, without a visit to the item.
    int32_t InputCount;
    bool OneSecond;
    const TGlyphContainer* Second;
  };
  explicit TGSUBFirstGlyphIndex(const TGSUBSimpleList& aItems);
  // Empty when no item's first class holds the glyph.
  std::span<const TEntry> Of(const TGlyphContainer* aGlyph) const;

private:
  std::vector<TEntry> fEntries;  // grouped by glyph, list order within a glyph
  // Each glyph's range (first, count) by address: every glyph when there is
  // no table by index, else those the table does not hold.
  std::unordered_map<const TGlyphContainer*, std::pair<uint32_t, uint32_t>> fRanges;
  // The ranges by glyph index from fFirstIndex on, for the glyphs that are
  // alone at their index.
  struct TDense {
    const TGlyphContainer* Glyph = nullptr;
    uint32_t First = 0, Count = 0;
  };
  std::vector<TDense> fDense;
  int32_t fFirstIndex = 0;
};

class TAbstractGSUBSimpleLookupSub : public TAbstractGSUBLookupSub {
public:
  TAbstractGSUBSimpleLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);

  std::unique_ptr<TGSUBSimpleList> fItems;

  TGSUBSimpleList& Items() const { return *fItems; }
  // A new item appended to the subtable.
  TGSUBSimpleItem* AddItem() { return fItems->NewItem(); }

  bool GetEmpty() const override { return fItems->Count() == 0; }
  // Each kind acts only at a glyph of an item's first input class.
  bool AddShapingGlyphs(TGlyphBits& aGlyphs) const override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
  void SaveToUndoStream(TStream& aStream) override;
  void LoadFromUndoStream(TStream& aStream) override;
  void Clear() override;
  void AssignVX14(const TAbstractFeatureSetObject& aSource) override;

  void BreakClass(TGlyphClass* aClass) override;
  void RemoveClass(TGlyphClass* aClass) override;
  int GetContextInputCount() const override;
  int GetItemCount() const override { return fItems->Count(); }
  int GetFullItemCount() const override { return fItems->Count(); }
  int GetMaxContext() const override { return 1; }
  bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override;
  void AutoClass() override;
  void DeleteMarkedGlyphs() override;
  bool GetInputClass(int aIndex, TGlyphClass& aClass) override;
  void CheckRanges() override;
  void RemoveInvalidItems() override;
  void ReferenceClasses(bool aIncludeSingle) override;
  void PrepareForSave() override;
  void PrepareForFontSave() override;
  void SortItems() override;
  void BuildExplorer(TOTLFExplorerGroup& aGroup, const TGlyphContainer* aGlyph, const TGlyphClass* aGlyphClass) override;

  // The item replaced by items of single-glyph classes.
  virtual void BreakItem(int aIndex);
  // BreakReferencedClasses for writing: the items' own classes of more than
  // one glyph broken, without the feature set's reference counts.
  void BreakOwnClasses();
  // Runs of single items merged into class items; nothing in the base.
  virtual void CompactItems() {}
  void BreakAllItems();
  // Writes the coverage's offset field at the stream's position.
  static void WriteCoverageOffset(TStream& aStream, TTableOptimizer& aOptimizer, const TOpenTypeCoverageTable& aCoverage);

protected:
  // The position of the glyph in the class; -1 when it is not in it.
  static int GlyphPosition(const TGlyphClass& aClass, const TGlyphContainer* aGlyph);
  // The items by first glyph, for the pass over aSegment.
  const TGSUBFirstGlyphIndex& FirstGlyphIndex(TScriptSegment& aSegment) const;
  const ILayoutFont& Font() const;
  // The font for the passes that set glyph flags and code points.
  ILayoutFont& MutableFont() const { return const_cast<ILayoutFont&>(Font()); }

  // Font stream helpers. Offsets are relative to aStart (the subtable's
  // start) and must point inside the stream; counts are checked against the
  // bytes that remain before anything is allocated.
  static void SeekChild(TStream& aStream, int64_t aStart, uint16_t aOffset, const char* aTable);
  static std::vector<uint16_t> ReadWords(TStream& aStream, int aCount, const char* aTable);
  void ReadCoverageAt(TStream& aStream, int64_t aStart, uint16_t aOffset, TOpenTypeCoverageTable& aCoverage) const;
  // Format 1, the coverage and one offset per coverage glyph (the count
  // must match the coverage, else aCountError is raised); returns the offsets.
  std::vector<uint16_t> ReadFormat1Header(TStream& aStream, int64_t aStart, const char* aFormatError,
                                          const char* aCountError, TOpenTypeCoverageTable& aCoverage) const;
  // The single-glyph class of the index; glyph 0 for an index the font lacks.
  TGlyphClass* SingleClassOfId(int aGlyphId) const;
};

// A format 1 subtable (multiple, alternate, ligature): the format, the
// coverage and one child-table offset per coverage glyph, the offset of
// entry i answered by aStoreEntry(optimizer, i).
template <class StoreEntry>
void WriteFormat1Subtable(TStream& aStream, TTableOptimizer* aOptimizer, const TOpenTypeCoverageTable& aCoverage,
                          StoreEntry aStoreEntry);

// The lookup classes of the four kinds register with the feature set.
void RegisterGSUBSimpleLookups();

template <class StoreEntry>
void WriteFormat1Subtable(TStream& aStream, TTableOptimizer* aOptimizer, const TOpenTypeCoverageTable& aCoverage,
                          StoreEntry aStoreEntry) {
  if (aCoverage.Count() > 0xFFFF) RaiseFontExceptionFmt("Substitution subtable: %d glyphs do not fit", {aCoverage.Count()});
  WithOptimizer(aStream, aOptimizer, [&](TTableOptimizer& aOpt) {
    WriteBigEndianWord(aStream, 1);
    TAbstractGSUBSimpleLookupSub::WriteCoverageOffset(aStream, aOpt, aCoverage);
    WriteBigEndianWord(aStream, static_cast<uint16_t>(aCoverage.Count()));
    for (int i = 0; i < aCoverage.Count(); ++i) WriteBigEndianWord(aStream, aStoreEntry(aOpt, i));
  });
}

}  // namespace vf
