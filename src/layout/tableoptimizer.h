// TTableOptimizer: places the child tables of the GSUB, GPOS and GDEF
// subtables being written and patches the offsets that point at them.
//
// A writer puts its own fixed part into the destination stream and, where
// an offset to a child table belongs, calls an OptStore operation: the
// optimizer keeps the child apart as an entry, remembers the offset field's
// position and the table the offset counts from (fSubOffset when the entry
// was made; 0 stands for the base offset given at creation) and answers a
// placeholder (0x7337 for 16-bit, 0x19730810 for 32-bit offsets) that the
// caller writes into the field. ProcessAll appends the children behind what
// was written and overwrites every placeholder with the real offset.
//
// Plain entries hold their bytes. Recursive entries (anchors and carets of
// format 3, rule, ligature and condition sets, mark and base arrays,
// ligature attachments and carets, feature substitutions) hold offsets to
// further entries and write themselves into the destination; equal ones are
// found structurally (SameEx), either before their children are made (from
// the model data) or after (from the children's bytes), and share one
// table. Plain entries share only under compact placement, which also lets
// consecutive tables overlap where the end of one equals the start of the
// next.
//
// In dummy mode nothing is patched and no offset is too far: the placement
// only measures (StreamSize, the pair subtable's splitting).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"
#include "foundation/objectex.h"
#include "foundation/stream.h"
#include "layout/featuresetobject.h"

namespace vf {

class TAnchorClass;
class TAnchorClassReferenceList;
class TChainedContextFormat2Helper;
class TContextRule;
class TGlyphClass;
class TGlyphClassReferenceList;
class TGlyphContainer;
class TGSUBSimpleItem;
class TOpenTypeCoverageTable;
class TOpenTypeFeatureSet;
class TOpenTypeFeatureVariation;
class TOTClassDef;
class TVarAnchorSet;
class TVarFeatureSubstitution;
class TVarValueRecord;
class TTableOptimizer;

using TRuleList = std::vector<TContextRule*>;

// An offset does not fit its width.
class TableOptimizerOffsetException : public Exception {
  using Exception::Exception;
};

constexpr uint16_t cOffsetPlaceholder16 = 0x7337;
constexpr uint32_t cOffsetPlaceholder32 = 0x19730810;

// One child table.
class TTableOptimizerBase : public TObjectEx {
public:
  TTableOptimizerBase(TOffsetFormat aOffsetFormat, int64_t aPosition, int64_t aSubOffset)
      : fOffsetFormat(aOffsetFormat), fPosition(aPosition), fSubOffset(aSubOffset) {}

  // The table's bytes (empty for entries that write themselves).
  TMemoryStream fStream;
  TOffsetFormat fOffsetFormat;
  // Where the placeholder of the offset to this table stands.
  int64_t fPosition;
  // Where the table the offset counts from begins; 0: the optimizer's base.
  int64_t fSubOffset;
  // Where this table was placed.
  int64_t fOffset = 0;
  // The equal entry whose placement this one shares.
  TTableOptimizerBase* fUse = nullptr;
  // Not yet placed and not sharing another's placement.
  bool fRegularCandidate = true;

  // Both hold the same bytes.
  virtual bool Matches(const TTableOptimizerBase& aEntry) const;
  // Writes the offset to this table (or to the one it shares) at
  // fPosition; aOffset is the optimizer's base. Nothing is written in dummy
  // mode; an offset out of its width's range raises
  // TableOptimizerOffsetException, with a hint on compact placement when
  // aCompact is off.
  void StoreOffset(TStream& aStream, int64_t aOffset, bool aDummyMode, bool aCompact) const;
  // The offset's value fits its width.
  bool OffsetFits(int64_t aOffset) const;
  // The offset's value: the placement minus the base.
  int64_t OffsetValue(int64_t aOffset) const;
};

// A child table that holds offsets to further entries and writes itself
// straight into the destination.
class TTableOptimizerRecursive : public TTableOptimizerBase {
public:
  using TTableOptimizerBase::TTableOptimizerBase;

  // Written before the other recursive entries (its children may be
  // recursive themselves).
  bool fComplex = false;
  // The child entries in offset order; nullptr for an absent child
  // (offset 0).
  std::vector<TTableOptimizerBase*> fBaseRefs;

  // Writes the table at the stream's position; each child's offset field is
  // recorded there (counting from this table) and gets its placeholder.
  virtual void WriteTable(TStream& aStream);
  // The child entries, absent ones as nullptr (fBaseRefs, or the table's
  // own child fields).
  virtual std::vector<TTableOptimizerBase*> Children() const { return fBaseRefs; }
  // Structural equality with an earlier entry.
  virtual bool SameEx(const TTableOptimizerRecursive& aEntry) const = 0;
  // Equal for entries that are SameEx (the index FindSame looks in).
  virtual uint64_t SameHash() const;
  uint64_t fSameHash = 0;
  bool fHashed = false;
  // fOffset at the stream's position, the table, no longer a candidate.
  void SaveToStream(TStream& aStream);

protected:
  // The table's fields before the child offsets (WriteTable's default
  // writes them, then one offset per child of the child's own width).
  virtual void WriteHead(TStream&) {}
  void WriteChildOffset(TStream& aStream, TTableOptimizerBase* aChild);
  bool ChildrenMatch(const TTableOptimizerRecursive& aEntry) const;
};

// Anchor format 3: coordinates and VariationIndex children.
class TTableOptimizerAnchorFmt3 : public TTableOptimizerRecursive {
public:
  using TTableOptimizerRecursive::TTableOptimizerRecursive;
  int16_t fXCoord = 0, fYCoord = 0;
  TTableOptimizerBase* fVariationX = nullptr;
  TTableOptimizerBase* fVariationY = nullptr;
  std::vector<TTableOptimizerBase*> Children() const override { return {fVariationX, fVariationY}; }
  void WriteTable(TStream& aStream) override;
  bool SameEx(const TTableOptimizerRecursive& aEntry) const override;
  uint64_t SameHash() const override;
};

// CaretValue format 3: the coordinate and its VariationIndex child.
class TTableOptimizerCaretFmt3 : public TTableOptimizerRecursive {
public:
  using TTableOptimizerRecursive::TTableOptimizerRecursive;
  int16_t fCoord = 0;
  TTableOptimizerBase* fVariation = nullptr;
  std::vector<TTableOptimizerBase*> Children() const override { return {fVariation}; }
  void WriteTable(TStream& aStream) override;
  bool SameEx(const TTableOptimizerRecursive& aEntry) const override;
  uint64_t SameHash() const override;
};

// A count of children, then one offset per child.
class TTableOptimizerRefs : public TTableOptimizerRecursive {
public:
  using TTableOptimizerRecursive::TTableOptimizerRecursive;
  bool SameEx(const TTableOptimizerRecursive& aEntry) const override;

protected:
  void WriteHead(TStream& aStream) override;
};

class TTableOptimizerRuleSet : public TTableOptimizerRefs {
public:
  using TTableOptimizerRefs::TTableOptimizerRefs;
};

class TTableOptimizerLigatureSet : public TTableOptimizerRefs {
public:
  using TTableOptimizerRefs::TTableOptimizerRefs;
};

class TTableOptimizerConditionSet : public TTableOptimizerRefs {
public:
  using TTableOptimizerRefs::TTableOptimizerRefs;
};

// One mark of a MarkArray.
struct TMarkRecord {
  const TGlyphContainer* Glyph = nullptr;
  const TAnchorClass* AnchorClass = nullptr;
  // The anchor class's index among the subtable's anchor classes.
  int AnchorClassId = 0;
  bool SameEx(const TMarkRecord& aOther) const {
    return Glyph == aOther.Glyph && AnchorClass == aOther.AnchorClass && AnchorClassId == aOther.AnchorClassId;
  }
};
using TMarkArrayList = std::vector<TMarkRecord>;

class TTableOptimizerMarkArrayTable : public TTableOptimizerRecursive {
public:
  using TTableOptimizerRecursive::TTableOptimizerRecursive;
  TMarkArrayList fMarkArrayList;
  void WriteTable(TStream& aStream) override;
  bool SameEx(const TTableOptimizerRecursive& aEntry) const override;
  uint64_t SameHash() const override;
};

class TTableOptimizerBaseArrayTable : public TTableOptimizerRecursive {
public:
  using TTableOptimizerRecursive::TTableOptimizerRecursive;
  std::vector<const TGlyphContainer*> fGlyphs;
  std::vector<const TAnchorClass*> fRefAnchors;
  bool SameEx(const TTableOptimizerRecursive& aEntry) const override;
  uint64_t SameHash() const override;

protected:
  void WriteHead(TStream& aStream) override;
};

class TTableOptimizerLigatureAttach : public TTableOptimizerRecursive {
public:
  using TTableOptimizerRecursive::TTableOptimizerRecursive;
  int fComponentCount = 0;
  // Per anchor class the glyph's base anchor set of that class (or none).
  std::vector<const TVarAnchorSet*> fInternalList;
  bool SameEx(const TTableOptimizerRecursive& aEntry) const override;
  uint64_t SameHash() const override;

protected:
  void WriteHead(TStream& aStream) override;
};

class TTableOptimizerLigatureGlyph : public TTableOptimizerRecursive {
public:
  using TTableOptimizerRecursive::TTableOptimizerRecursive;
  const TVarAnchorSet* fVarAnchorSet = nullptr;
  bool SameEx(const TTableOptimizerRecursive& aEntry) const override;
  uint64_t SameHash() const override;

protected:
  void WriteHead(TStream& aStream) override;
};

class TTableOptimizerFeatureSubsts : public TTableOptimizerRecursive {
public:
  using TTableOptimizerRecursive::TTableOptimizerRecursive;
  std::vector<const TVarFeatureSubstitution*> fSubstitutions;
  void WriteTable(TStream& aStream) override;
  bool SameEx(const TTableOptimizerRecursive& aEntry) const override;
  uint64_t SameHash() const override;
};

// An alternate Feature table held as bytes.
class TTableOptimizerFeatSubst : public TTableOptimizerBase {
public:
  using TTableOptimizerBase::TTableOptimizerBase;
};

// The recursive entries in creation order (not owned).
class TRecursiveRefs {
public:
  void Add(TTableOptimizerRecursive* aEntry);
  // The first entry other than aEntry that aEntry is structurally equal to
  // (entries are indexed by SameHash as FindSame meets them).
  bool FindSame(TTableOptimizerRecursive& aEntry, TTableOptimizerRecursive*& aSame);
  // Drops the entries from position aCount on.
  void Truncate(size_t aCount);
  void Clear();
  size_t Count() const { return fItems.size(); }
  std::vector<TTableOptimizerRecursive*>::const_iterator begin() const { return fItems.begin(); }
  std::vector<TTableOptimizerRecursive*>::const_iterator end() const { return fItems.end(); }

private:
  std::vector<TTableOptimizerRecursive*> fItems;
  std::unordered_map<uint64_t, std::vector<TTableOptimizerRecursive*>> fIndex;
};

// A child table held as bytes, with where its offset field stands and where
// the table it counts from begins, both relative to one subtable's start.
struct TPlainChildTable {
  int64_t Position = 0;
  int64_t SubOffset = 0;
  TOffsetFormat Format = TOffsetFormat::ofuint16;
  std::vector<uint8_t> Bytes;
};

// The child tables one subtable's write made in the optimizer that measured
// it, taken out of that optimizer once it is done: the same tables another
// optimizer's write of that subtable would make, given to it instead of a
// second write. Places holds each entry's offset field position and the
// position it counts from as made, relative to the subtable's start.
struct TMovedChildTables {
  std::vector<std::unique_ptr<TTableOptimizerBase>> Entries;
  std::vector<std::pair<int64_t, int64_t>> Places;
};

class TTableOptimizer : public TObjectEx {
public:
  // Offsets without a sub-offset count from aOffset (the stream's size at
  // that moment, or 0).
  TTableOptimizer(TStream& aStreamDest, int64_t aOffset);
  // No destination: store operations take any stream (measuring).
  TTableOptimizer();
  ~TTableOptimizer() override;
  TTableOptimizer(const TTableOptimizer&) = delete;
  TTableOptimizer& operator=(const TTableOptimizer&) = delete;

  std::string ClassName() const override { return "TTableOptimizer"; }

  // Where the subtable being written begins (set by the caller before each
  // subtable); 0: offsets count from the base offset.
  int64_t fSubOffset = 0;
  // Placement only measures: nothing is patched, no offset is too far.
  bool fDummyMode = false;
  // Compact placement (the "FontExportCompressOTLF" setting, off by
  // default): equal child tables are shared and consecutive ones overlap.
  bool fCompressOTLF = false;
  // Normal placement that leaves an offset out of its width's reach is
  // done again with every table's children right behind it (depth first,
  // in creation order): a large array then reaches its own anchors, which
  // otherwise stand behind the children of every table before it.
  bool fNestWhenFar = false;

  // Every operation answers the placeholder of the offset width, which the
  // caller writes at aPosition; absent children answer 0 and make no entry.
  uint32_t OptStoreCoverage(TStream& aStream, int64_t aPosition, const TOpenTypeCoverageTable& aCoverage,
                            TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // The smaller ClassDef form (its classes' glyph lists get sorted).
  uint32_t OptStoreClassDefinition(TStream& aStream, int64_t aPosition, TOTClassDef& aClassDef,
                                   TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // The three above with a 16-bit offset at the stream's position, the
  // placeholder written.
  void OptStoreInstantCoverage(TStream& aStream, const TOpenTypeCoverageTable& aCoverage);
  void OptStoreInstantClassDefinition(TStream& aStream, TOTClassDef& aClassDef);
  void OptStoreInstantFormat2ClassSet(TStream& aStream, const TRuleList& aRules,
                                      const TChainedContextFormat2Helper& aHelper);
  // AlternateSet: every glyph of every output class.
  uint32_t OptStoreAlternateSet(TStream& aStream, int64_t aPosition, const TGlyphClassReferenceList& aOutput,
                                TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // Sequence: per output class its primary glyph (0 without one).
  uint32_t OptStoreSequence(TStream& aStream, int64_t aPosition, const TGlyphClassReferenceList& aOutput,
                            TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // LigatureSet: per item a Ligature child of its output's primary glyph and
  // the primary glyphs of input classes 2..n.
  uint32_t OptStoreLigatureSet(TStream& aStream, int64_t aPosition,
                               const TFeatureSetReferenceList<TGSUBSimpleItem>& aItems,
                               TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // A glyph-based chained rule set: one rule child per rule.
  uint32_t OptStoreChainedSequenceRuleSet(TStream& aStream, int64_t aPosition, const TRuleList& aRules,
                                          TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // A class-based chained rule set, class numbers from the helper's lists.
  uint32_t OptStoreFormat2ClassSet(TStream& aStream, int64_t aPosition, const TRuleList& aRules,
                                   const TChainedContextFormat2Helper& aHelper,
                                   TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // The glyph's anchor of the class and side, component aComponentIndex, in
  // the default master: format 1, or format 3 with VariationIndex children
  // when a coordinate varies in a variable font. Without the anchor: 0 and
  // no table when aAllowNull, else format 1 at (0, 0).
  uint32_t OptStoreAnchorEx(TStream& aStream, int64_t aPosition, TOpenTypeFeatureSet& aFeatureSet, bool aAllowNull,
                            int aComponentIndex, bool aMark, const TAnchorClass* aAnchorClass,
                            const TGlyphContainer* aGlyph, TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // MarkArray: per mark glyph the anchor class the pairs give it (its index
  // among aAnchorClasses) and its mark anchor.
  uint32_t OptStoreMarkArray(TStream& aStream, int64_t aPosition, TOpenTypeFeatureSet& aFeatureSet,
                             const TAnchorClassReferenceList& aAnchorClasses,
                             const std::vector<const TGlyphContainer*>& aMarkGlyphs,
                             const std::vector<const TAnchorClass*>& aMarkAnchorClasses,
                             TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // BaseArray (Mark2Array): per glyph one base anchor per anchor class; a
  // missing anchor keeps offset 0.
  uint32_t OptStoreBaseArray(TStream& aStream, int64_t aPosition, TOpenTypeFeatureSet& aFeatureSet,
                             const TAnchorClassReferenceList& aAnchorClasses,
                             const std::vector<const TGlyphContainer*>& aBaseGlyphs,
                             TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // LigatureAttach: per component one base anchor per anchor class; a
  // missing anchor keeps offset 0.
  uint32_t OptStoreLigatureAttach(TStream& aStream, int64_t aPosition, TOpenTypeFeatureSet& aFeatureSet,
                                  const TAnchorClassReferenceList& aAnchorClasses, const TGlyphContainer* aGlyph,
                                  int aComponentCount, TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // GDEF LigGlyph: one CaretValue per anchor of the set's default master
  // (format 1 with x, format 3 with a VariationIndex in a variable font; an
  // unset anchor gives format 1 with 0).
  uint32_t OptStoreLigatureGlyph(TStream& aStream, int64_t aPosition, const TVarAnchorSet& aAnchorSet,
                                 TOpenTypeFeatureSet& aFeatureSet, TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // VariationIndex device table: outer, inner, deltaFormat 0x8000.
  uint32_t OptStoreVariationIndex(TStream& aStream, int64_t aPosition, const TVarValueRecord& aValueRecord,
                                  TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // ConditionSet of the variation's conditions (32-bit offsets).
  uint32_t OptStoreFeatVarConditionSet(TStream& aStream, int64_t aPosition, const TOpenTypeFeatureVariation& aVariation);
  // FeatureTableSubstitution of the variation (its substitutions sorted and
  // without duplicates), one alternate Feature table per substitution.
  uint32_t OptStoreFeatVarFeatureSubst(TStream& aStream, int64_t aPosition, TOpenTypeFeatureVariation& aVariation);
  // Raw bytes of a child table.
  uint32_t OptStoreBytes(TStream& aStream, int64_t aPosition, std::vector<uint8_t> aBytes,
                         TOffsetFormat aFormat = TOffsetFormat::ofuint16);

  // Places every entry at the end of aStreamDest and patches the offsets.
  // aPosition is not used: offsets count from the base given at creation.
  void ProcessAll(TStream& aStreamDest, int64_t aPosition = 0);
  // Removes every entry.
  void ClearFull();
  // The size of the child tables (placed into a scratch stream in dummy
  // mode; the entries count as placed afterwards).
  int64_t StreamSize();
  int EntryCount() const { return static_cast<int>(fEntries.size()); }
  // The entries from aFrom on, made while a subtable was written from
  // position 0 of its own stream, as plain child tables; false, with
  // aChildren undefined, when one of them is not a plain table.
  bool PlainEntriesSince(int aFrom, std::vector<TPlainChildTable>& aChildren) const;
  // The entry an OptStore operation of that subtable written from aStart
  // would have made for aChild.
  void AddPlainEntry(const TPlainChildTable& aChild, int64_t aStart);
  // Whether the entries from aFrom on, made while a subtable was written
  // from position 0 of its own stream, can move to another optimizer: plain
  // tables, mark arrays and base arrays whose children are plain, none of
  // them sharing an earlier table. Their places are noted in aTables.
  bool NoteMovableEntriesSince(int aFrom, TMovedChildTables& aTables) const;
  // Takes the entries noted in aTables (they follow one another from aFrom
  // on) out of this optimizer, which only destroys itself afterwards.
  void TakeEntries(int aFrom, TMovedChildTables& aTables);
  // The entries the subtable's write at aStart would have made, taken over
  // from aTables: each recursive one is looked up among the earlier tables
  // as that write would, and one that shares another's table leaves its
  // children out.
  void AddMovedEntries(TMovedChildTables& aTables, int64_t aStart);

  TStream* fStreamDest;
  int64_t fOffset;
  TRecursiveRefs fRecursiveRefs;

private:
  void CheckStream(TStream& aStream) const;
  static uint32_t Placeholder(TOffsetFormat aFormat);
  template <class E>
  E& Create(int64_t aPosition, TOffsetFormat aFormat);
  // Children are made with no position (WriteTable gives it).
  TTableOptimizerBase* CreateAnchorChild(TOpenTypeFeatureSet& aFeatureSet, bool aAllowNull, int aComponentIndex,
                                         bool aMark, const TAnchorClass* aAnchorClass, const TGlyphContainer* aGlyph);
  // Shares an equal earlier entry after its children were made: the
  // children made since aMark go again.
  bool ShareAfterChildren(TTableOptimizerRecursive& aEntry, size_t aEntriesMark, size_t aRecursiveMark);
  bool ShareBeforeChildren(TTableOptimizerRecursive& aEntry);
  void Truncate(size_t aEntriesMark, size_t aRecursiveMark);
  void PlaceNormal(TStream& aStream);
  // A table that is not recursive at the stream's position, no longer a
  // candidate.
  static void PlaceEntry(TTableOptimizerBase& aEntry, TStream& aStream);
  void PlaceNested(TStream& aStream);
  void PlaceWithChildren(TTableOptimizerBase& aEntry, TStream& aStream);
  void PlaceCompact(TStream& aStream);

  std::vector<std::unique_ptr<TTableOptimizerBase>> fEntries;
};

}  // namespace vf
