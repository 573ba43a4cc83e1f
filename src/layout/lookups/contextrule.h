// The rules of every contextual lookup: TContextRule names the classes that
// must precede the matched glyphs (backtrack, nearest first), the matched
// glyphs (input, in run order) and the classes that must follow (lookahead),
// and its nested lookup records (TContextSubstTable) say which lookup runs at
// which input position. TContextRuleList holds a subtable's rules, sorts them
// and groups them by first input class (TClassTree) for writing.
//
// Matching runs nested lookups, which may themselves hold rules: the run's
// nesting counter (TScriptSegment::fDepth) stops the descent at
// cContextMaxDepth with a warning in the debug records, so a lookup that
// calls itself ends instead of exhausting the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/featuresetobject.h"
#include "layout/glyphclassreferencelist.h"

namespace vf {

class TAbstractFeatureSetLookup;
class TFeatureSetLookupList;
class TLookupList;
class TAbstractContextBaseLookupSub;
class TScriptSegment;

enum class TContextFlag : uint8_t { ccfDelete, ccfChanged, ccfExclusionChanged };
using TContextFlags = TSet<TContextFlag>;

// Rule applications nested deeper than this stop with a warning.
inline constexpr int cContextMaxDepth = 100;
// Counting references stops descending into a lookup referenced this often.
inline constexpr int cContextMaxLookupReferences = 100;

// One nested lookup record.
class TContextSubstTable : public TAbstractFeatureSetObject {
public:
  using TAbstractFeatureSetObject::TAbstractFeatureSetObject;

  // The lookup to apply (not owned); none until references are resolved.
  TAbstractFeatureSetLookup* fTable = nullptr;
  // The stored lookup number while fTable is unresolved.
  uint32_t fIndex = 0;
  // The input position (0-based) the lookup is applied at.
  int32_t fSequence = 0;

  void ReferenceLookups(bool aIncludeRev);
  // Applies the lookup at the fSequence-th matched input glyph, reaching no
  // further than the matched input (aOperateRange glyphs from the first).
  bool ApplyToRun(TScriptSegment& aSegment, int aIndex, int aOperateRange, int aAlternateIndex);

  void DoAssign(const TAbstractFeatureSetObject& aSource) override;
  // Unresolved: the source lookup's id, resolved against this feature set.
  void AssignVX14(const TAbstractFeatureSetObject& aSource) override;
  // The lookup number and the sequence index; no base object data.
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
};

extern template class TFeatureSetObjectList<TContextSubstTable>;
class TContextSubstTableList : public TFeatureSetObjectList<TContextSubstTable> {
public:
  using TFeatureSetObjectList<TContextSubstTable>::TFeatureSetObjectList;

  TContextSubstTable* Add(uint32_t aIndex, int32_t aSequence);
  TContextSubstTable* Add(TAbstractFeatureSetLookup* aTable, int32_t aSequence);
  void Assign(const TContextSubstTableList& aSource);
  void AssignVX14(const TContextSubstTableList& aSource);
  // The very same lookups with the same sequence indexes.
  bool Matches(const TContextSubstTableList& aList) const;
  // The highest sequence index; -1 when empty.
  int MaxSequence() const;
  void ReferenceLookups(bool aIncludeRev);
  // The last record that refers to aTable (one at most).
  void RemoveByTable(const TAbstractFeatureSetLookup* aTable);
  void ReplaceLookups(const TLookupReplacements& aMap);
  // Unresolved records take the lookup at their number in aLookupList (the
  // feature set's lookups when none); a number outside drops the record.
  void ResolveLookupReferences(const TLookupList* aLookupList);

  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
};

class TContextRule : public TAbstractFeatureSetObject {
public:
  explicit TContextRule(TOpenTypeFeatureSet* aFeatureSet);
  ~TContextRule() override;

  TGlyphClassReferenceList fBackTrack;
  TContextFlags fFlags;
  TGlyphClassReferenceList fInput;
  TGlyphClassReferenceList fLookAhead;
  TContextSubstTableList fSubstTables;

  bool IsEmpty() const { return fInput.Count() == 0; }
  int GetMaxContext() const { return fInput.Count() + fLookAhead.Count(); }
  int GetItemCount() const;
  bool Matches(const TContextRule& aOther) const;
  bool UsesClass0() const;
  void CalculateDeletionFlags();
  void RemoveInvalidClasses();
  void ReferenceClasses(bool aIncludeSingle);
  void ReferenceLookups(bool aIncludeRev) { fSubstTables.ReferenceLookups(aIncludeRev); }
  void ReplaceLookups(const TLookupReplacements& aMap) { fSubstTables.ReplaceLookups(aMap); }
  void ResolveLookupReferences(const TLookupList* aLookupList) {
    fSubstTables.ResolveLookupReferences(aLookupList);
  }
  // Some record refers to the lookup.
  bool UsesLookup(const TAbstractFeatureSetLookup* aLookup) const;
  // Matches the rule at the index and, when it matches, applies its records;
  // true when it matched (also when the nesting limit stopped the records).
  bool ApplyToRunAt(const TAbstractContextBaseLookupSub& aSubTable, TScriptSegment& aSegment, int aIndex,
                    int aAlternateIndex);

  void DoAssign(const TAbstractFeatureSetObject& aSource) override;
  void AssignVX14(const TAbstractFeatureSetObject& aSource) override;
  void Clear() override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
  // The three class lists and the records without base object data: the
  // single rule of old subtable streams.
  void LoadListsFromProjectStream(TStream& aStream, int aVersion);

private:
  bool MatchesAt(const TAbstractContextBaseLookupSub& aSubTable, TScriptSegment& aSegment, int aIndex,
                 std::vector<int>& aBackTrack, std::vector<int>& aInput, std::vector<int>& aLookAhead) const;
  std::string MatchText(const TScriptSegment& aSegment, int aIndex, const std::vector<int>& aBackTrack,
                        const std::vector<int>& aInput, const std::vector<int>& aLookAhead) const;
};

using TRuleList = std::vector<TContextRule*>;

struct TClassTreeItem {
  TRuleList Rules;                      // not owned
  TGlyphClass* GlyphClass = nullptr;  // not owned
};

class TClassTree {
public:
  std::vector<std::unique_ptr<TClassTreeItem>> fItems;

  int Count() const { return static_cast<int>(fItems.size()); }
  // The rules of the first group whose class has the same glyphs; none
  // when there is no such group.
  TRuleList* GetRuleList(const TGlyphClass& aClass) const;
};

extern template class TFeatureSetObjectList<TContextRule>;
class TContextRuleList : public TFeatureSetObjectList<TContextRule> {
public:
  using TFeatureSetObjectList<TContextRule>::TFeatureSetObjectList;

  int GetItemCount() const;
  int GetMaxContext() const;
  // Every rule lacks input (also for no rules).
  bool GetEmpty() const;
  bool HasSubstTables() const;
  bool UsesClass0() const;
  bool Matches(const TContextRuleList& aOther) const;
  void AssignVX14(const TContextRuleList& aSource);
  // The source's rules move here; the source is left empty.
  void AssignMove(TContextRuleList& aSource);
  void RenumberIds() { RebuildIds(); }
  void CalculateDeletionFlags();
  void ReferenceClasses(bool aIncludeSingle);
  void ReferenceLookups(bool aIncludeRev);
  void RemoveInvalidClasses();
  void ReplaceLookups(const TLookupReplacements& aMap);
  void ResolveLookupReferences(const TLookupList* aLookupList);
  // Every rule with a record that refers to the lookup is deleted.
  void RemoveLookup(const TAbstractFeatureSetLookup* aLookup);
  // A rule whose only record calls an empty lookup loses that record.
  void RemoveEmptyLookupRefs();
  // Rules without input, then rules starting with class 0, then by the first
  // input class's first glyph; ties by position.
  void SortByClass();
  // Consecutive rules with the same first input class form one group.
  void GetClassTree(TClassTree& aTree) const;
  void DumpToLog() const {}

  // Each new rule joins the list before it reads itself.
  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
};

}  // namespace vf
