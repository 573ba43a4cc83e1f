// Mark attachment: mark-to-base (GPOS lookup type 4), mark-to-ligature
// (type 5) and mark-to-mark (type 6) share one model. A subtable lists base
// classes, mark classes and pairs that give each mark class the anchor class
// its marks attach with. The positions are not kept here: they are the glyph
// anchors of the outline model (base anchors of the bases, one per ligature
// component; mark anchors of the marks), reached through the feature set's
// font. Reading a font turns the MarkArray and BaseArray (Mark2Array,
// LigatureArray) into glyph anchors under newly made anchor classes;
// writing builds the arrays again from the glyph anchors.
//
// TGPOSXXXLookupSub, the two class lists, is also the base of cursive
// attachment, which reads and writes Anchor tables the same way.
//
// Reading checks every count against its coverage and against the bytes that
// remain before anything is created: the per-base block of markClassCount
// offsets is only read once it is known to fit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gposlookup.h"

namespace vf {

class TAnchorClass;
class TAnchorClassReferenceList;
class TGlyphAnchors;
class TGlyphAccess;
class TOTGPOSAnchor;
class TVarAnchorLayers;

// The two lists hold the very same classes in the same order.
bool SameClasses(const TGlyphClassReferenceList& aList, const TGlyphClassReferenceList& aOther);

enum class TMarkType : uint8_t { mtMarkToBase, mtMarkToMark, mtMarkToLigature };

class TMarkBaseSetAnchorPair : public TAbstractFeatureSetObject {
public:
  TMarkBaseSetAnchorPair(TOpenTypeFeatureSet* aFeatureSet, TGlyphClass* aMarkClass, TAnchorClass* aAnchorClass)
      : TAbstractFeatureSetObject(aFeatureSet), fMarkClass(aMarkClass), fAnchorClass(aAnchorClass) {}

  TGlyphClass* fMarkClass;     // not owned
  TAnchorClass* fAnchorClass;  // not owned

  bool Matches(const TMarkBaseSetAnchorPair& aItem) const {
    return fMarkClass == aItem.fMarkClass && fAnchorClass == aItem.fAnchorClass;
  }
  // The mark class's identifier, then the anchor class's (-1: entry/exit).
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
};

extern template class TFeatureSetObjectList<TMarkBaseSetAnchorPair>;
class TMarkBaseSetAnchorPairList : public TFeatureSetObjectList<TMarkBaseSetAnchorPair> {
public:
  using TFeatureSetObjectList<TMarkBaseSetAnchorPair>::TFeatureSetObjectList;

  TAnchorClass* FindAnchor(const TGlyphClass* aMarkClass) const;
  TAnchorClass* AnchorClassByGlyph(const TGlyphContainer* aGlyph) const;
  // Always appends a new pair.
  TMarkBaseSetAnchorPair* ForceAnchor(TGlyphClass* aMarkClass, TAnchorClass* aAnchorClass);
  bool UpdateAnchor(const TGlyphClass* aMarkClass, TAnchorClass* aAnchorClass);
  bool RemoveByMark(const TGlyphClass* aMarkClass, TAnchorClass*& aClass);
  // Classes of equal content of this feature set, anchor classes by name.
  void AssignVX14(const TMarkBaseSetAnchorPairList& aSource);
  void DeleteMarkedClasses();

  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
};

// The base and mark class lists of mark and cursive attachment.
class TGPOSXXXLookupSub : public TAbstractGPOSLookupSub {
public:
  TGPOSXXXLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);

  std::unique_ptr<TGlyphClassReferenceList> fBases;
  std::unique_ptr<TGlyphClassReferenceList> fMarks;

  bool GetEmpty() const override { return fBases->Count() == 0 || fMarks->Count() == 0; }
  void Clear() override;
  void AssignVX14(const TAbstractFeatureSetObject& aSource) override;
  int GetItemCount() const override { return fBases->GetTotalGlyphCount() * fMarks->GetTotalGlyphCount(); }
  int GetMaxContext() const override { return 1; }
  void ReferenceClasses(bool aIncludeSingle) override;
  void BuildExplorer(TOTLFExplorerGroup& aGroup, const TGlyphContainer* aGlyph, const TGlyphClass* aGlyphClass) override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;

  // The Anchor table at the stream's position into the glyph's anchor of
  // that class, side and component in the default master; a format-3 table
  // of a variable font also into the masters at its variation tuples.
  void ReadAnchor(TStream& aStream, TGlyphContainer* aGlyph, int aComponentIndex, bool aMark,
                  TAnchorClass* aAnchorClass);
protected:
  TGlyphAnchors& Anchors() const;
  TGlyphAccess* AccessOf(const TGlyphContainer* aGlyph) const;
  TGlyphContainer* GlyphOfId(int aGlyphId) const;
  // Replaces every use of aClass in aList by the single classes of its glyphs.
  void BreakClassIn(TGlyphClassReferenceList& aList, TGlyphClass* aClass);
  void AssignLists(const TGPOSXXXLookupSub& aSource);
};

class TGPOSMarkToXXXLookupSub : public TGPOSXXXLookupSub {
public:
  TGPOSMarkToXXXLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);

  std::unique_ptr<TMarkBaseSetAnchorPairList> fPairs;

  TMarkType MarkType() const;

  void Clear() override;
  void AssignVX14(const TAbstractFeatureSetObject& aSource) override;
  bool ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) override;
  // A pair acts at a glyph of its mark class.
  bool AddShapingGlyphs(TGlyphBits& aGlyphs) const override;
  bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override;
  void AutoClass() override;
  void BreakClass(TGlyphClass* aClass) override;
  void RemoveClass(TGlyphClass* aClass) override;
  void DeleteMarkedGlyphs() override;
  bool GetInputClass(int aIndex, TGlyphClass& aClass) override;
  void RemoveInvalidItems() override;
  void ReferenceAnchors() override;
  void RemoveAnchorClass(TAnchorClass* aAnchorClass) override;
  void ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew) override;
  // Bases and marks are flagged as reached through GPOS and the marks get
  // the computed type of marks; answers 0, since positioning reaches no
  // glyph that a further pass could build on.
  int MarkGlyphFlags() override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
  void SaveToUndoStream(TStream& aStream) override;
  void LoadFromUndoStream(TStream& aStream) override;
  void LoadFromFontStream(TStream& aStream) override;
  void SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) override;

  // The font form's base side. SaveBaseArray writes the offset field of
  // the BaseArray (Mark2Array, LigatureArray) at the stream's position.
  virtual int GetBaseArraySize(const TGlyphClass& aBaseClass, const TAnchorClassReferenceList& aAnchorClasses) const;
  virtual void LoadBaseArray(TStream& aStream, const TOpenTypeCoverageTable& aCoverage,
                             const TAnchorClassReferenceList& aAnchorClasses);
  virtual void SaveBaseArray(TStream& aStream, const TGlyphClass& aBaseClass, TTableOptimizer& aOptimizer,
                             const TAnchorClassReferenceList& aAnchorClasses);
  // The base side's counts and offset blocks checked against the coverage
  // and the bytes that remain, before anything is created.
  virtual void CheckBaseArray(TStream& aStream, const TOpenTypeCoverageTable& aCoverage, int aClassCount);
  // Each pair's anchor class once, in order of first use.
  void CollectAnchorClasses(TAnchorClassReferenceList& aList) const;
  // aCount new classes with generated names, appended in creation order.
  void CreateAnchorClasses(TAnchorClassReferenceList& aList, int aCount);

protected:
  // Where the subtable being written begins.
  int64_t fSubtableStart = 0;
  // Class names of this subtable's kind: mark-to-base prefixes for kind 3.
  bool IsMarkToBase() const;
  // The base classes of the coverage appended to fBases: single classes for
  // fewer than two glyphs, else one class of the coverage's glyphs (same
  // order); the glyph of every coverage entry.
  std::vector<TGlyphContainer*> AddCoverageClass(const TOpenTypeCoverageTable& aCoverage);
  void MergeSingleBases();
  void MergeSingleMarks();
};

class TGPOSMarkToLigatureLookupSub : public TGPOSMarkToXXXLookupSub {
public:
  using TGPOSMarkToXXXLookupSub::TGPOSMarkToXXXLookupSub;

  void ReferenceAnchors() override;
  int GetBaseArraySize(const TGlyphClass& aBaseClass, const TAnchorClassReferenceList& aAnchorClasses) const override;
  void LoadBaseArray(TStream& aStream, const TOpenTypeCoverageTable& aCoverage,
                     const TAnchorClassReferenceList& aAnchorClasses) override;
  void SaveBaseArray(TStream& aStream, const TGlyphClass& aBaseClass, TTableOptimizer& aOptimizer,
                     const TAnchorClassReferenceList& aAnchorClasses) override;
  void CheckBaseArray(TStream& aStream, const TOpenTypeCoverageTable& aCoverage, int aClassCount) override;

private:
  int UsedComponentCount(const TGlyphContainer* aGlyph) const;
};

class TGPOSMarkToXXXLookup : public TAbstractGPOSLookup {
public:
  explicit TGPOSMarkToXXXLookup(TOpenTypeFeatureSet* aFeatureSet, TMarkType aMarkType = TMarkType::mtMarkToBase)
      : TAbstractGPOSLookup(aFeatureSet), fMarkType(aMarkType) {}

  TMarkType MarkType() const { return fMarkType; }
  virtual void SetMarkType(TMarkType aValue) { fMarkType = aValue; }

  // 3, 4 or 6 by the mark type.
  TLookupKind GetLookupKind() const override;
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGPOSMarkToXXXLookupSub>(fFeatureSet, this);
  }

protected:
  TMarkType fMarkType;
};

class TGPOSMarkToMarkLookup : public TGPOSMarkToXXXLookup {
public:
  explicit TGPOSMarkToMarkLookup(TOpenTypeFeatureSet* aFeatureSet)
      : TGPOSMarkToXXXLookup(aFeatureSet, TMarkType::mtMarkToMark) {}
};

class TGPOSMarkToLigatureLookup : public TGPOSMarkToXXXLookup {
public:
  explicit TGPOSMarkToLigatureLookup(TOpenTypeFeatureSet* aFeatureSet)
      : TGPOSMarkToXXXLookup(aFeatureSet, TMarkType::mtMarkToLigature) {}
  TLookupKind GetLookupKind() const override { return TLookupKind::lkMarkToLigature; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGPOSMarkToLigatureLookupSub>(fFeatureSet, this);
  }
};

}  // namespace vf
