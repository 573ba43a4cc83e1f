#include "layout/lookups/contextrule.h"

#include <algorithm>
#include <tuple>

#include "foundation/stream.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutfont.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// Sets a run counter for the length of a scope, also when a nested lookup
// raises (the run's time budget).
class TScopedValue {
public:
  TScopedValue(int& aTarget, int aValue) : fTarget(aTarget), fSaved(aTarget) { fTarget = aValue; }
  ~TScopedValue() { fTarget = fSaved; }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

private:
  int& fTarget;
  int fSaved;
};

}  // namespace

// --- nested lookup records

void TContextSubstTable::ReferenceLookups(bool aIncludeRev) {
  if (!fTable) return;
  fTable->Reference();
  if (fTable->fRefCount < cContextMaxLookupReferences) fTable->ReferenceLookups(aIncludeRev);
}

bool TContextSubstTable::ApplyToRun(TScriptSegment& aSegment, int, int aOperateRange, int aAlternateIndex) {
  if (aSegment.AtBreakPoint() || !fTable) return false;
  TScopedValue range(aSegment.fOperateRangeLength, aOperateRange - fSequence);
  const int i = aSegment.SequenceIndex(fSequence);
  if (i < 0) {
    aSegment.StoreLookupDone(*fTable);
    aSegment.StoreError(SafeFormat("%s - Sequence index out of bounds %d", {fTable->DisplayName(), fSequence}));
    return false;
  }
  aSegment.StoreLookup(*fTable, fSequence);
  return fTable->ApplyToRun1255(aSegment, i, aAlternateIndex);
}

void TContextSubstTable::DoAssign(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetObject::DoAssign(aSource);
  const auto& source = static_cast<const TContextSubstTable&>(aSource);
  fTable = source.fTable;
  fIndex = source.fIndex;
  fSequence = source.fSequence;
}

void TContextSubstTable::AssignVX14(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetObject::AssignVX14(aSource);
  const auto& source = static_cast<const TContextSubstTable&>(aSource);
  fTable = nullptr;
  fIndex = source.fTable ? static_cast<uint32_t>(source.fTable->fId234) : source.fIndex;
  fSequence = source.fSequence;
}

void TContextSubstTable::LoadFromProjectStreamVX13(TStream& aStream, int) {
  fTable = nullptr;
  fIndex = static_cast<uint32_t>(ReadInteger(aStream));
  fSequence = ReadInteger(aStream);
}

void TContextSubstTable::SaveToProjectStreamVX14(TStream& aStream) {
  // Callers resolve first; an unresolved record keeps its stored number.
  LogAssert(fTable != nullptr, "fTable is not assigned, did you forget to resolve references?");
  WriteInteger(aStream, fTable ? fTable->fId234 : static_cast<int32_t>(fIndex));
  WriteInteger(aStream, fSequence);
}

TContextSubstTable* TContextSubstTableList::Add(uint32_t aIndex, int32_t aSequence) {
  auto record = std::make_unique<TContextSubstTable>(fFeatureSet);
  record->fIndex = aIndex;
  record->fSequence = aSequence;
  return TFeatureSetObjectList<TContextSubstTable>::Add(std::move(record));
}

TContextSubstTable* TContextSubstTableList::Add(TAbstractFeatureSetLookup* aTable, int32_t aSequence) {
  TContextSubstTable* record = Add(0u, aSequence);
  record->fTable = aTable;
  return record;
}

void TContextSubstTableList::Assign(const TContextSubstTableList& aSource) { AssignVX14(aSource); }

void TContextSubstTableList::AssignVX14(const TContextSubstTableList& aSource) {
  for (const auto& source : aSource.Items()) {
    TContextSubstTable* record = TFeatureSetObjectList<TContextSubstTable>::Add(
        std::make_unique<TContextSubstTable>(fFeatureSet));
    record->AssignVX14(*source);
  }
}

bool TContextSubstTableList::Matches(const TContextSubstTableList& aList) const {
  if (Count() != aList.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->fTable != aList.Items(i)->fTable || Items(i)->fSequence != aList.Items(i)->fSequence) return false;
  return true;
}

int TContextSubstTableList::MaxSequence() const {
  int result = -1;
  for (const auto& record : fItems) result = std::max(result, static_cast<int>(record->fSequence));
  return result;
}

void TContextSubstTableList::ReferenceLookups(bool aIncludeRev) {
  for (auto& record : fItems) record->ReferenceLookups(aIncludeRev);
}

void TContextSubstTableList::RemoveByTable(const TAbstractFeatureSetLookup* aTable) {
  for (int i = Count() - 1; i >= 0; --i)
    if (Items(i)->fTable == aTable) {
      Delete(i);
      return;
    }
}

void TContextSubstTableList::ReplaceLookups(const TLookupReplacements& aMap) {
  for (auto& record : fItems) {
    if (!record->fTable) continue;
    const auto found = aMap.find(record->fTable);
    if (found != aMap.end()) record->fTable = found->second;
  }
}

void TContextSubstTableList::ResolveLookupReferences(const TLookupList* aLookupList) {
  // Without a list the indexes are those of the feature set's lookups.
  const TFeatureSetLookupList* own = aLookupList || !fFeatureSet ? nullptr : &fFeatureSet->fLookups;
  const int count = aLookupList ? aLookupList->Count() : own ? own->Count() : 0;
  for (int i = Count() - 1; i >= 0; --i) {
    TContextSubstTable* record = Items(i);
    if (record->fTable) continue;
    const int index = record->fIndex < static_cast<uint32_t>(count) ? static_cast<int>(record->fIndex) : -1;
    // A record that calls a lookup the reader dropped is dropped as well.
    if (index >= 0) record->fTable = aLookupList ? aLookupList->fItems[static_cast<size_t>(index)] : (*own)[index];
    if (!record->fTable) Delete(i);
  }
}

void TContextSubstTableList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  Clear();
  const int32_t count = ReadItemCount(aStream, 8);
  for (int32_t i = 0; i < count; ++i) Add(0u, 0)->LoadFromProjectStreamVX13(aStream, aVersion);
}

// --- rules

TContextRule::TContextRule(TOpenTypeFeatureSet* aFeatureSet)
    : TAbstractFeatureSetObject(aFeatureSet),
      fBackTrack(aFeatureSet),
      fInput(aFeatureSet),
      fLookAhead(aFeatureSet),
      fSubstTables(aFeatureSet) {}

TContextRule::~TContextRule() = default;

int TContextRule::GetItemCount() const {
  int total = 0;
  for (const auto& record : fSubstTables.Items()) {
    if (!record->fTable) continue;
    if (record->fTable->IsChainedContext()) break;
    const int full = record->fTable->GetFullItemCount();
    total += full > 0 ? full : record->fTable->GetItemCount();
  }
  return total;
}

bool TContextRule::Matches(const TContextRule& aOther) const {
  return fBackTrack.Matches(aOther.fBackTrack) && fInput.Matches(aOther.fInput) &&
         fLookAhead.Matches(aOther.fLookAhead) && fSubstTables.Matches(aOther.fSubstTables);
}

bool TContextRule::UsesClass0() const {
  const TGlyphClass* class0 = fFeatureSet->fGlyphClasses.Class0();
  return fBackTrack.Contains(class0) || fInput.Contains(class0) || fLookAhead.Contains(class0);
}

void TContextRule::CalculateDeletionFlags() {
  fFlags.Clear();
  for (const TGlyphClassReferenceList* list : {&fBackTrack, &fInput, &fLookAhead})
    for (const TGlyphClass* c : *list)
      if (c->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion)) fFlags.Include(TContextFlag::ccfDelete);
}

void TContextRule::RemoveInvalidClasses() {
  for (TGlyphClassReferenceList* list : {&fBackTrack, &fInput, &fLookAhead})
    for (int i = list->Count() - 1; i >= 0; --i)
      if ((*list)[i] != fFeatureSet->fGlyphClasses.Class0() && (*list)[i]->GetEmpty()) list->Delete(i);
}

void TContextRule::ReferenceClasses(bool aIncludeSingle) {
  fBackTrack.ReferenceClasses(aIncludeSingle);
  fInput.ReferenceClasses(aIncludeSingle);
  fLookAhead.ReferenceClasses(aIncludeSingle);
}

bool TContextRule::UsesLookup(const TAbstractFeatureSetLookup* aLookup) const {
  return fSubstTables.FindFirst([&](const TContextSubstTable& r) { return r.fTable == aLookup; }) != nullptr;
}

bool TContextRule::MatchesAt(const TAbstractContextBaseLookupSub& aSubTable, TScriptSegment& aSegment, int aIndex,
                             std::vector<int>& aBackTrack, std::vector<int>& aInput,
                             std::vector<int>& aLookAhead) const {
  const TAbstractFeatureSetLookup* lookup = aSubTable.fParent;
  const uint16_t flags = lookup ? lookup->fFlags : 0;
  const TGlyphClass* filter = lookup ? lookup->fFilterClass : nullptr;
  const int inputCount = fInput.Count();
  if (aSegment.IgnoreGlyph(aIndex, flags, filter) || aIndex < fBackTrack.Count() ||
      aSegment.Count() < aIndex + inputCount + fLookAhead.Count() ||
      (aSegment.GetOperateRangeActive() && aSegment.fOperateRangeLength < inputCount) || inputCount == 0)
    return false;
  auto glyph = [&](int aAt) { return aSegment.Items(aAt)->fGlyph; };
  // Class 0 is the complement of the list's classes; any other class is
  // asked through the segment, which keeps a set of a large class.
  const TGlyphClass* class0 = fFeatureSet ? fFeatureSet->fGlyphClasses.Class0() : nullptr;
  auto holds = [&](const TGlyphClassReferenceList& aList, int aPosition, const TGlyphClassReferenceList& aExcl,
                   const TGlyphContainer* aGlyph) {
    const TGlyphClass* member = aList[aPosition];
    if (member == class0) return aList.ClassContainsGlyph(aPosition, &aExcl, aGlyph);
    return aSegment.ClassContains(*member, aGlyph);
  };
  if (!holds(fInput, 0, aSubTable.fInputExcl, glyph(aIndex))) return false;
  int at = aIndex;
  for (int k = 0; k < fBackTrack.Count(); ++k) {
    at = aSegment.GetPrevCompGlyph(at, flags, filter);
    if (at < 0 || !holds(fBackTrack, k, aSubTable.fBackTrackExcl, glyph(at))) return false;
    aBackTrack.push_back(at);
  }
  aSegment.ResetSequence();
  aSegment.InSequence(aIndex);
  aInput.push_back(aIndex);
  at = aIndex;
  for (int k = 1; k < inputCount; ++k) {
    at = aSegment.GetNextCompGlyph(at, flags, filter);
    if (at < 0 || !holds(fInput, k, aSubTable.fInputExcl, glyph(at))) return false;
    aSegment.InSequence(at);
    aInput.push_back(at);
  }
  for (int k = 0; k < fLookAhead.Count(); ++k) {
    at = aSegment.GetNextCompGlyph(at, flags, filter);
    if (at < 0 || !holds(fLookAhead, k, aSubTable.fLookAheadExcl, glyph(at))) return false;
    aLookAhead.push_back(at);
  }
  return true;
}

std::string TContextRule::MatchText(const TScriptSegment& aSegment, int aIndex, const std::vector<int>& aBackTrack,
                                    const std::vector<int>& aInput, const std::vector<int>& aLookAhead) const {
  const ILayoutFont* font = fFeatureSet->fLayoutFont;
  std::string names;
  auto group = [&](const char* aTitle, const std::vector<int>& aPositions) {
    if (aPositions.empty()) return;
    names += aTitle;
    for (int at : aPositions) names += " " + (font ? font->GlyphName(aSegment.Items(at)->fGlyph) : std::string());
  };
  group(" BackTrack:", aBackTrack);
  group(" Input:", aInput);
  group(" LookAhead:", aLookAhead);
  return SafeFormat("Match index %d :%s", {aIndex, names});
}

bool TContextRule::ApplyToRunAt(const TAbstractContextBaseLookupSub& aSubTable, TScriptSegment& aSegment, int aIndex,
                                int aAlternateIndex) {
  if (aSegment.AtBreakPoint()) return false;
  if (fBackTrack.Count() == 0 && fLookAhead.Count() == 0 && fSubstTables.Count() == 0) return false;
  std::vector<int> backTrack, input, lookAhead;
  if (!MatchesAt(aSubTable, aSegment, aIndex, backTrack, input, lookAhead)) return false;
  TScopedValue depth(aSegment.fDepth, aSegment.fDepth + 1);
  if (aSegment.fDepth >= cContextMaxDepth) {
    aSegment.StoreWarning("Context depth overrun. Be aware of infinite recursion.");
    return true;
  }
  if (aSegment.WantsTraceTexts()) aSegment.StoreRuleMatch(MatchText(aSegment, aIndex, backTrack, input, lookAhead));
  const int inputCount = fInput.Count();
  // A nested lookup may delete records: the list is walked by position.
  for (int i = 0; i < fSubstTables.Count(); ++i)
    fSubstTables[i]->ApplyToRun(aSegment, aIndex, inputCount, aAlternateIndex);
  return true;
}

void TContextRule::DoAssign(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetObject::DoAssign(aSource);
  const auto& source = static_cast<const TContextRule&>(aSource);
  for (TGlyphClass* c : source.fBackTrack) fBackTrack.Add(c);
  for (TGlyphClass* c : source.fInput) fInput.Add(c);
  for (TGlyphClass* c : source.fLookAhead) fLookAhead.Add(c);
  fSubstTables.Assign(source.fSubstTables);
}

void TContextRule::AssignVX14(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetObject::AssignVX14(aSource);
  const auto& source = static_cast<const TContextRule&>(aSource);
  fBackTrack.AssignVX14(source.fBackTrack);
  fInput.AssignVX14(source.fInput);
  fLookAhead.AssignVX14(source.fLookAhead);
  fSubstTables.AssignVX14(source.fSubstTables);
}

void TContextRule::Clear() {
  TAbstractFeatureSetObject::Clear();
  fBackTrack.Clear();
  fInput.Clear();
  fLookAhead.Clear();
  fSubstTables.Clear();
}

void TContextRule::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractFeatureSetObject::LoadFromProjectStreamVX13(aStream, aVersion);
  LoadListsFromProjectStream(aStream, aVersion);
}

void TContextRule::LoadListsFromProjectStream(TStream& aStream, int aVersion) {
  fBackTrack.LoadFromProjectStream(aStream, aVersion);
  fInput.LoadFromProjectStream(aStream, aVersion);
  fLookAhead.LoadFromProjectStream(aStream, aVersion);
  fSubstTables.LoadFromProjectStream(aStream, aVersion);
}

void TContextRule::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractFeatureSetObject::SaveToProjectStreamVX14(aStream);
  fBackTrack.SaveToProjectStream(aStream);
  fInput.SaveToProjectStream(aStream);
  fLookAhead.SaveToProjectStream(aStream);
  fSubstTables.SaveToProjectStream(aStream);
}

// --- the class tree

TRuleList* TClassTree::GetRuleList(const TGlyphClass& aClass) const {
  for (const auto& item : fItems)
    if (item->GlyphClass && item->GlyphClass->Matches(aClass)) return &item->Rules;
  return nullptr;
}

// --- the rule list

int TContextRuleList::GetItemCount() const {
  int total = 0;
  for (const auto& rule : fItems) total += rule->GetItemCount();
  return total;
}

int TContextRuleList::GetMaxContext() const {
  int result = 0;
  for (const auto& rule : fItems) result = std::max(result, rule->GetMaxContext());
  return result;
}

bool TContextRuleList::GetEmpty() const {
  return std::all_of(fItems.begin(), fItems.end(), [](const auto& r) { return r->IsEmpty(); });
}

bool TContextRuleList::HasSubstTables() const {
  return std::any_of(fItems.begin(), fItems.end(), [](const auto& r) { return r->fSubstTables.Count() > 0; });
}

bool TContextRuleList::UsesClass0() const {
  return std::any_of(fItems.begin(), fItems.end(), [](const auto& r) { return r->UsesClass0(); });
}

bool TContextRuleList::Matches(const TContextRuleList& aOther) const {
  if (&aOther == this || Count() != aOther.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->Matches(*aOther.Items(i))) return false;
  return true;
}

void TContextRuleList::AssignVX14(const TContextRuleList& aSource) {
  for (const auto& source : aSource.Items())
    Add(std::make_unique<TContextRule>(fFeatureSet))->AssignVX14(*source);
}

void TContextRuleList::AssignMove(TContextRuleList& aSource) {
  if (&aSource == this) return;
  while (aSource.Count() > 0) Add(aSource.Extract(0));
}

void TContextRuleList::CalculateDeletionFlags() {
  for (auto& rule : fItems) rule->CalculateDeletionFlags();
}

void TContextRuleList::ReferenceClasses(bool aIncludeSingle) {
  for (auto& rule : fItems) rule->ReferenceClasses(aIncludeSingle);
}

void TContextRuleList::ReferenceLookups(bool aIncludeRev) {
  for (auto& rule : fItems) rule->ReferenceLookups(aIncludeRev);
}

void TContextRuleList::RemoveInvalidClasses() {
  for (auto& rule : fItems) rule->RemoveInvalidClasses();
}

void TContextRuleList::ReplaceLookups(const TLookupReplacements& aMap) {
  for (auto& rule : fItems) rule->ReplaceLookups(aMap);
}

void TContextRuleList::ResolveLookupReferences(const TLookupList* aLookupList) {
  for (auto& rule : fItems) rule->ResolveLookupReferences(aLookupList);
}

void TContextRuleList::RemoveLookup(const TAbstractFeatureSetLookup* aLookup) {
  for (int i = Count() - 1; i >= 0; --i)
    if (Items(i)->UsesLookup(aLookup)) Delete(i);
}

void TContextRuleList::RemoveEmptyLookupRefs() {
  for (auto& rule : fItems) {
    TContextSubstTableList& records = rule->fSubstTables;
    if (records.Count() == 1 && records[0]->fTable && records[0]->fTable->GetEmpty()) records.Delete(0);
  }
}

void TContextRuleList::SortByClass() {
  RenumberIds();
  const TGlyphClass* class0 = fFeatureSet->fGlyphClasses.Class0();
  // A key per rule, so that the order is a strict weak one: group (no input,
  // class 0 first, a first class with glyphs, an empty first class), then the
  // first glyph's index (empty first classes: the class id), then the id.
  auto key = [&](const TContextRule* aRule) {
    if (aRule->IsEmpty()) return std::make_tuple(0, 0, aRule->fId234);
    const TGlyphClass* first = aRule->fInput[0];
    if (first == class0) return std::make_tuple(1, 0, aRule->fId234);
    if (first->Count() > 0) return std::make_tuple(2, first->PrimaryGlyphIndex(), aRule->fId234);
    return std::make_tuple(3, static_cast<int>(first->fId234), aRule->fId234);
  };
  Sort([&](const TContextRule* a, const TContextRule* b) { return key(a) < key(b); });
}

void TContextRuleList::GetClassTree(TClassTree& aTree) const {
  for (const auto& rule : fItems) {
    if (rule->IsEmpty()) continue;
    TGlyphClass* first = rule->fInput[0];
    if (aTree.Count() > 0 && aTree.fItems.back()->GlyphClass->Matches(*first)) {
      aTree.fItems.back()->Rules.push_back(rule.get());
      continue;
    }
    auto item = std::make_unique<TClassTreeItem>();
    item->GlyphClass = first;
    item->Rules.push_back(rule.get());
    aTree.fItems.push_back(std::move(item));
  }
}

void TContextRuleList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  Clear();
  const int32_t count = ReadItemCount(aStream, 24);
  for (int32_t i = 0; i < count; ++i)
    Add(std::make_unique<TContextRule>(fFeatureSet))->LoadFromProjectStreamVX13(aStream, aVersion);
}

template class TFeatureSetObjectList<TContextSubstTable>;
template class TFeatureSetObjectList<TContextRule>;

}  // namespace vf
