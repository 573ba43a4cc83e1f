// TAbstractContextBaseLookupSub: the subtable base of every context and
// chaining context lookup of GSUB and GPOS. It holds the ordered rules and
// three exclusion class lists (the classes that class 0 must not match in a
// backtrack, input or lookahead position) and implements the subtable passes
// on them: shaping (the first matching rule wins), class and lookup upkeep,
// glyph deletion with its undo records, and the project and undo streams.
// TAbstractContextBaseLookup is the matching lookup base.
//
// Reading the OpenType forms: LoadFromFontStream dispatches on the format;
// this base reads what both families share (format 1 with its rule sets,
// class rule sets, nested lookup records, class sequences). Every count is
// checked against the bytes that remain before anything is allocated.
#pragma once

#include <memory>
#include <vector>

#include "layout/featuresetlookup.h"
#include "layout/lookups/contextrule.h"

namespace vf {

class TChainedContextFormat2Helper;

class TAbstractContextBaseLookupSub : public TAbstractFeatureSetLookupSub {
public:
  TAbstractContextBaseLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);
  ~TAbstractContextBaseLookupSub() override;

  TGlyphClassReferenceList fBackTrackExcl;
  TGlyphClassReferenceList fInputExcl;
  TGlyphClassReferenceList fLookAheadExcl;
  TContextRuleList fRules;
  TContextFlags fFlags;

  // Every class of a read class definition that no rule uses (class 0
  // aside) becomes an exclusion class of that kind, so that class 0 keeps
  // matching only the glyphs outside the definition.
  void SetExclusionClasses(const TChainedContextFormat2Helper& aLists);
  // "Rule %d" for rules without a name (all with aForce).
  void CreatePrettyRuleNames(bool aForce);
  bool UsesClass0() const { return fRules.UsesClass0(); }
  bool HasSubstTables() const { return fRules.HasSubstTables(); }
  void RemoveEmptyLookupRefs() { fRules.RemoveEmptyLookupRefs(); }
  void RemoveLookup(const TAbstractFeatureSetLookup* aLookup) { fRules.RemoveLookup(aLookup); }

  bool GetEmpty() const override { return fRules.GetEmpty(); }
  int GetItemCount() const override { return fRules.GetItemCount(); }
  int GetMaxContext() const override { return fRules.GetMaxContext(); }
  bool ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) override;
  // The rules' first input classes; a rule that starts with class 0 can
  // match anywhere.
  bool AddShapingGlyphs(TGlyphBits& aGlyphs) const override;
  // Context rules keep their classes.
  void BreakClass(TGlyphClass*) override {}
  void RemoveClass(TGlyphClass* aClass) override;
  bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override;
  void CalculateDeletionFlags() override;
  void DeleteMarkedGlyphs() override;
  void RemoveInvalidItems() override;
  void ReferenceClasses(bool aIncludeSingle) override;
  void ReferenceLookups(bool aIncludeRev) override { fRules.ReferenceLookups(aIncludeRev); }
  void ReplaceLookups(const TLookupReplacements& aMap) override { fRules.ReplaceLookups(aMap); }
  void ResolveReferences(const TLookupList* aLookups) override { fRules.ResolveLookupReferences(aLookups); }
  void BuildExplorer(TOTLFExplorerGroup& aGroup, const TGlyphContainer* aGlyph, const TGlyphClass* aGlyphClass) override;

  // The source's rules move here; its exclusion classes are shared.
  void DoAssign(const TAbstractFeatureSetObject& aSource) override;
  void AssignVX14(const TAbstractFeatureSetObject& aSource) override;
  void Clear() override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
  // The project form.
  void SaveToUndoStream(TStream& aStream) override { SaveToProjectStreamVX14(aStream); }
  void LoadFromUndoStream(TStream& aStream) override;
  // Formats 1, 2 and 3; any other raises.
  void LoadFromFontStream(TStream& aStream) override;

  // The reading of the OpenType forms; aStart is the subtable's position.
  virtual void ReadContextFormat1(TStream& aStream, int64_t aStart);
  virtual void ReadContextFormat2(TStream& aStream, int64_t aStart);
  virtual void ReadContextFormat3(TStream& aStream, int64_t aStart);
  // One rule of a format 1 rule set, the stream at the rule; false rejects it.
  virtual bool ReadContextRule(TStream& aStream, TContextRule& aRule, int aFirstGlyph);
  // A rule set (its rules at offsets from its start) for the first glyph.
  virtual void ReadContextRuleSet(TStream& aStream, int aFirstGlyph);
  // A class rule set of input class aClassIndex; aClassDefs holds the
  // backtrack, input and lookahead class lists (position k: class k).
  virtual void ReadClassRuleSet(TStream& aStream, const TGlyphClassReferenceList* const aClassDefs[3],
                                int aClassIndex);
  // One rule of a class rule set; false rejects it.
  virtual bool ReadClassRule(TStream& aStream, const TGlyphClassReferenceList* const aClassDefs[3],
                             TContextRule& aRule, int aClassIndex);

  // aCount nested lookup records, added unresolved.
  void ReadSubstLookupRecords(TStream& aStream, TContextRule& aRule, int aCount);
  // A count, then that many records.
  void ReadCountedSubstLookupRecords(TStream& aStream, TContextRule& aRule);
  // aCount class numbers into aTarget, each the class at that position of
  // aClasses. All numbers are read, so the stream stays aligned; false when
  // a number lies outside aClasses (the rule is then rejected).
  bool ReadClassSequence(TStream& aStream, int aCount, const TGlyphClassReferenceList& aClasses,
                         TGlyphClassReferenceList& aTarget);

protected:
  // A count of items of aItemSize bytes, refused when the bytes that remain
  // cannot hold them.
  int ReadCheckedCount(TStream& aStream, int aItemSize, const char* aWhat);
  // A count, then that many Offset16 values.
  std::vector<uint16_t> ReadOffsets(TStream& aStream, const char* aWhat);
  void SeekTo(TStream& aStream, int64_t aPosition);
};

class TAbstractContextBaseLookup : public TAbstractFeatureSetLookup {
public:
  using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;

  int GetItemCount() const override { return -1; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override;
  void DeleteMarkedGlyphs() override;
  void RemoveLookup(TAbstractFeatureSetLookup* aLookup) override;
  void Optimize() override;
  void CreatePrettySubTableNames(bool aForce) override;
  // The lookups reached through nested records, most recently reached
  // first; aDepth bounds the descent (1: none).
  void GetUsedLookups(TLookupList& aLookups, int aDepth) override;
  // Some subtable has rules with nested lookup records.
  bool IsReferencingTables() const;

  // The filter class, then per flagged subtable (CalculateDeletionFlags ran)
  // its position, whether it is deleted whole, and its undo form.
  void SaveToUndoStream(TStream& aStream) override;
  void LoadFromUndoStream(TStream& aStream) override;

  TAbstractContextBaseLookupSub& ContextSubTable(int aIndex) const;
};

// The subtable records of a contextual lookup's undo stream (after the
// filter class): per record a position, whether the subtable is re-created
// there, and its undo form; references are resolved after any record.
void LoadSubTableUndoRecords(TAbstractFeatureSetLookup& aLookup, TStream& aStream);

}  // namespace vf
