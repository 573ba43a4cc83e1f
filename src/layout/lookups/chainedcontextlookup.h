// The concrete contextual lookups of GSUB: chaining context (OpenType type 6)
// and context (type 5) subtables. Both hold the rules of the context base;
// each reads its own OpenType form in formats 1 to 3, and both are written
// as chaining context subtables in the format the rules allow (glyphs,
// classes or coverages). Context lookups answer the chaining context kind,
// so a copy of the feature set holds chaining lookups only. The positioning
// lookups of these kinds are in gposcontextlookup.h.
#pragma once

#include <map>
#include <memory>

#include "layout/lookups/contextlookupbase.h"

namespace vf {

class TOpenTypeCoverageTable;
class TOTClassDef;

// Classes made from the coverages of one subtable, by stream position, so
// that a coverage used at several positions gives one class.
class TGlyphClassReaderOptimizer {
public:
  std::map<int64_t, TGlyphClass*> fClasses;
};

// The three class definitions of a format 2 subtable: position k of a list
// is class k, position 0 always class 0.
class TChainedContextFormat2Helper {
public:
  explicit TChainedContextFormat2Helper(TOpenTypeFeatureSet* aFeatureSet);
  TGlyphClassReferenceList fBackTrack;
  TGlyphClassReferenceList fInput;
  TGlyphClassReferenceList fLookahead;

  // Class 0, the first input class of every rule, then every rule's classes
  // by kind, last the exclusion classes; equal classes once.
  void FillClassDefLists(const TAbstractContextBaseLookupSub& aSub);
  // Class k of the definition = list position k from 1 on.
  static void ClassesToClassDef(const TGlyphClassReferenceList& aList, TOTClassDef& aClassDef);
  // The class number of a class in the list (an equal class counts).
  static int ClassNumber(const TGlyphClassReferenceList& aList, const TGlyphClass* aClass);
};

// The chaining context writer shared by every contextual subtable.
void SaveChainedContextToFontStream(TAbstractContextBaseLookupSub& aSub, TStream& aStream,
                                    TTableOptimizer* aOptimizer);
// The coverage of a subtable: the first input class of every rule, and the
// first input exclusion class; by glyph index.
void BuildInputCoverage(const TAbstractContextBaseLookupSub& aSub, TOpenTypeCoverageTable& aCoverage);
// 1, 2 or 3 as the rules allow.
int ChooseChainedContextFormat(const TAbstractContextBaseLookupSub& aSub);

class TAbstractChainedContextLookupSub : public TAbstractContextBaseLookupSub {
public:
  using TAbstractContextBaseLookupSub::TAbstractContextBaseLookupSub;

  void SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) override {
    SaveChainedContextToFontStream(*this, aStream, aOptimizer);
  }
  // Rules whose classes overlap those of earlier rules move to a new
  // subtable behind this one, so every subtable has disjoint class
  // definitions.
  void PrepareForSave() override;
  // Without class 0 the exclusion classes mean nothing.
  void PrepareForFontSave() override;

  void ReadContextFormat2(TStream& aStream, int64_t aStart) override;
  void ReadContextFormat3(TStream& aStream, int64_t aStart) override;
  bool ReadContextRule(TStream& aStream, TContextRule& aRule, int aFirstGlyph) override;
  bool ReadClassRule(TStream& aStream, const TGlyphClassReferenceList* const aClassDefs[3], TContextRule& aRule,
                     int aClassIndex) override;


private:
  bool ReadGlyphSequence(TStream& aStream, int aCount, TGlyphClassReferenceList& aTarget);
  bool ReadCoverageSequence(TStream& aStream, int64_t aStart, TGlyphClassReaderOptimizer& aOptimizer,
                            TGlyphClassReferenceList& aTarget);
};

class TGSUBChainedContextLookupSub : public TAbstractChainedContextLookupSub {
public:
  using TAbstractChainedContextLookupSub::TAbstractChainedContextLookupSub;
};

class TAbstractChainedContextLookup : public TAbstractContextBaseLookup {
public:
  using TAbstractContextBaseLookup::TAbstractContextBaseLookup;
};

class TGSUBChainedContextLookup : public TAbstractChainedContextLookup {
public:
  using TAbstractChainedContextLookup::TAbstractChainedContextLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkChainingContext; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGSUBChainedContextLookupSub>(fFeatureSet, this);
  }
};

// Non-chaining context subtables: their own reading; written in the
// chaining form.
class TAbstractContextLookupSub : public TAbstractContextBaseLookupSub {
public:
  using TAbstractContextBaseLookupSub::TAbstractContextBaseLookupSub;

  void ReadContextFormat2(TStream& aStream, int64_t aStart) override;
  void ReadContextFormat3(TStream& aStream, int64_t aStart) override;
  bool ReadContextRule(TStream& aStream, TContextRule& aRule, int aFirstGlyph) override;
  bool ReadClassRule(TStream& aStream, const TGlyphClassReferenceList* const aClassDefs[3], TContextRule& aRule,
                     int aClassIndex) override;
};

class TGSUBContextLookupSub : public TAbstractContextLookupSub {
public:
  using TAbstractContextLookupSub::TAbstractContextLookupSub;
  // Written as a chaining context subtable (same rules, no chaining
  // context), never as nothing.
  void SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) override {
    SaveChainedContextToFontStream(*this, aStream, aOptimizer);
  }
};

class TAbstractContextLookup : public TAbstractContextBaseLookup {
public:
  using TAbstractContextBaseLookup::TAbstractContextBaseLookup;
};

class TGSUBContextLookup : public TAbstractContextLookup {
public:
  using TAbstractContextLookup::TAbstractContextLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkChainingContext; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGSUBContextLookupSub>(fFeatureSet, this);
  }
};

}  // namespace vf

namespace vf {

// The contextual GSUB lookup classes (chaining context, reverse chaining)
// register with the feature set.
void RegisterGSUBContextLookups();

}  // namespace vf
