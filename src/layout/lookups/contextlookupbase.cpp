#include "layout/lookups/contextlookupbase.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutfont.h"
#include "layout/opentypecoveragetable.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

constexpr int cOldSingleRuleVersion = 7;

bool AnyMarkedForDeletion(const TGlyphClassReferenceList& aList) {
  return std::any_of(aList.begin(), aList.end(),
                     [](const TGlyphClass* c) { return c->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion); });
}

void RemoveEmptyClasses(TGlyphClassReferenceList& aList) {
  for (int i = aList.Count() - 1; i >= 0; --i)
    if (aList[i]->GetEmpty()) aList.Delete(i);
}

}  // namespace

TAbstractContextBaseLookupSub::TAbstractContextBaseLookupSub(TOpenTypeFeatureSet* aFeatureSet,
                                                             TAbstractFeatureSetLookup* aParent)
    : TAbstractFeatureSetLookupSub(aFeatureSet, aParent),
      fBackTrackExcl(aFeatureSet),
      fInputExcl(aFeatureSet),
      fLookAheadExcl(aFeatureSet),
      fRules(aFeatureSet) {}

TAbstractContextBaseLookupSub::~TAbstractContextBaseLookupSub() = default;

void TAbstractContextBaseLookupSub::CreatePrettyRuleNames(bool aForce) {
  for (int i = 0; i < fRules.Count(); ++i)
    if (aForce || Trim(fRules[i]->fName).empty()) fRules[i]->fName = SafeFormat("Rule %d", {i + 1});
}

namespace {

// The rules of a subtable by the glyphs of their first input class, in rule
// order: a rule can only match where its first input class holds the glyph
// (a rule that starts with class 0 goes with every glyph; rules without
// input never match). Built for one pass over a segment.
class TContextRuleIndex : public TShapingIndex {
public:
  TContextRuleIndex(const TContextRuleList& aRules, const TGlyphClass* aClass0) {
    const TGlyphClass* class0 = aClass0;
    std::vector<std::pair<const TGlyphContainer*, uint32_t>> keyed;
    std::unordered_map<const TGlyphContainer*, uint32_t> lastRule;
    for (int i = 0; i < aRules.Count(); ++i) {
      const TContextRule& rule = *aRules[i];
      if (rule.fInput.Count() == 0) continue;
      const TGlyphClass* first = rule.fInput[0];
      if (first == class0) {
        fAnyGlyph.push_back(static_cast<uint32_t>(i));
        continue;
      }
      for (const TGlyphContainer* glyph : first->fGlyphs) {
        const auto [last, added] = lastRule.try_emplace(glyph, static_cast<uint32_t>(i));
        if (!added && last->second == static_cast<uint32_t>(i)) continue;
        last->second = static_cast<uint32_t>(i);
        keyed.emplace_back(glyph, static_cast<uint32_t>(i));
      }
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return std::less<const void*>()(a.first, b.first); });
    std::vector<uint32_t> own;
    for (size_t i = 0; i < keyed.size(); ++i) {
      own.push_back(keyed[i].second);
      if (i + 1 < keyed.size() && keyed[i + 1].first == keyed[i].first) continue;
      const auto start = static_cast<uint32_t>(fRules.size());
      std::merge(own.begin(), own.end(), fAnyGlyph.begin(), fAnyGlyph.end(), std::back_inserter(fRules));
      fRanges[keyed[i].first] = {start, static_cast<uint32_t>(fRules.size()) - start};
      own.clear();
    }
  }
  // The positions of the rules that can match at aGlyph.
  std::span<const uint32_t> Of(const TGlyphContainer* aGlyph) const {
    const auto found = fRanges.find(aGlyph);
    if (found == fRanges.end()) return fAnyGlyph;
    return std::span<const uint32_t>(fRules).subspan(found->second.first, found->second.second);
  }

private:
  std::vector<uint32_t> fAnyGlyph;
  std::vector<uint32_t> fRules;
  std::unordered_map<const TGlyphContainer*, std::pair<uint32_t, uint32_t>> fRanges;
};

}  // namespace

bool TAbstractContextBaseLookupSub::ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) {
  if (aSegment.AtBreakPoint()) return false;
  if (!aSegment.RecordsTrace()) {
    // Without the trace, which shows every rule tried, only the rules that
    // can match at the glyph are tried. The pass keeps the index while the
    // rules apply nested lookups.
    const TSegmentPass pass(aSegment);
    const TContextRuleIndex& index =
        aSegment.SubtableIndex<TContextRuleIndex>(this, [&] {
          return std::make_unique<TContextRuleIndex>(fRules, fFeatureSet ? fFeatureSet->fGlyphClasses.Class0() : nullptr);
        });
    for (uint32_t i : index.Of(aSegment.Items(aIndex)->fGlyph))
      if (fRules[static_cast<int>(i)]->ApplyToRunAt(*this, aSegment, aIndex, aAlternateIndex)) return true;
    return false;
  }
  for (int i = 0; i < fRules.Count(); ++i) {
    TContextRule& rule = *fRules[i];
    aSegment.StoreBeginContextRule(rule);
    const bool applied = rule.ApplyToRunAt(*this, aSegment, aIndex, aAlternateIndex);
    aSegment.StoreEndContextRule();
    if (applied) return true;
  }
  return false;
}

bool TAbstractContextBaseLookupSub::AddShapingGlyphs(TGlyphBits& aGlyphs) const {
  const TGlyphClass* class0 = fFeatureSet ? fFeatureSet->fGlyphClasses.Class0() : nullptr;
  for (const auto& rule : fRules.Items()) {
    if (rule->fInput.Count() == 0) continue;
    if (rule->fInput[0] == class0 || !fFeatureSet) return false;
    aGlyphs.AddClass(*rule->fInput[0]);
  }
  return true;
}

void TAbstractContextBaseLookupSub::RemoveClass(TGlyphClass* aClass) {
  fBackTrackExcl.Remove(aClass);
  fInputExcl.Remove(aClass);
  fLookAheadExcl.Remove(aClass);
  for (int i = fRules.Count() - 1; i >= 0; --i) {
    TContextRule& rule = *fRules[i];
    if (!rule.fLookAhead.Contains(aClass) && !rule.fInput.Contains(aClass) && !rule.fBackTrack.Contains(aClass))
      continue;
    LogWarning(
        "Removing class, so should also delete rule as it seems non longer functional; now just remove class from "
        "lookahead etc!");
    rule.fLookAhead.Remove(aClass);
    rule.fInput.Remove(aClass);
    rule.fBackTrack.Remove(aClass);
  }
}

bool TAbstractContextBaseLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const {
  if (&aOther == this) return false;
  const auto* other = dynamic_cast<const TAbstractContextBaseLookupSub*>(&aOther);
  if (!other || !fParent || !other->fParent || fParent->GetLookupKind() != other->fParent->GetLookupKind())
    return false;
  return fFlags == other->fFlags && fBackTrackExcl.Matches(other->fBackTrackExcl) &&
         fInputExcl.Matches(other->fInputExcl) && fLookAheadExcl.Matches(other->fLookAheadExcl) &&
         fRules.Matches(other->fRules);
}

void TAbstractContextBaseLookupSub::CalculateDeletionFlags() {
  fRules.CalculateDeletionFlags();
  fFlags.Clear();
  bool all = true;
  for (const auto& rule : fRules.Items()) {
    const bool deleted = rule->fFlags.Contains(TContextFlag::ccfDelete);
    if (deleted) fFlags.Include(TContextFlag::ccfChanged);
    all = all && deleted;
  }
  if (all) fFlags.Include(TContextFlag::ccfDelete);
  if (AnyMarkedForDeletion(fBackTrackExcl) || AnyMarkedForDeletion(fInputExcl) || AnyMarkedForDeletion(fLookAheadExcl))
    fFlags.Include(TContextFlag::ccfExclusionChanged);
}

void TAbstractContextBaseLookupSub::DeleteMarkedGlyphs() {
  TAbstractFeatureSetLookupSub::DeleteMarkedGlyphs();
  for (int i = fRules.Count() - 1; i >= 0; --i)
    if (fRules[i]->fFlags.Contains(TContextFlag::ccfDelete)) fRules.Delete(i);
  fBackTrackExcl.DeleteMarkedGlyphs();
  fInputExcl.DeleteMarkedGlyphs();
  fLookAheadExcl.DeleteMarkedGlyphs();
}

void TAbstractContextBaseLookupSub::RemoveInvalidItems() {
  fRules.RemoveInvalidClasses();
  RemoveEmptyClasses(fBackTrackExcl);
  RemoveEmptyClasses(fInputExcl);
  RemoveEmptyClasses(fLookAheadExcl);
}

void TAbstractContextBaseLookupSub::ReferenceClasses(bool aIncludeSingle) {
  fRules.ReferenceClasses(aIncludeSingle);
  fBackTrackExcl.ReferenceItems();
  fInputExcl.ReferenceItems();
  fLookAheadExcl.ReferenceItems();
}

void TAbstractContextBaseLookupSub::DoAssign(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetLookupSub::DoAssign(aSource);
  // The rules move: the source object is not const for this kind of copy.
  auto& source = const_cast<TAbstractContextBaseLookupSub&>(static_cast<const TAbstractContextBaseLookupSub&>(aSource));
  fRules.AssignMove(source.fRules);
  for (TGlyphClass* c : source.fBackTrackExcl) fBackTrackExcl.Add(c);
  for (TGlyphClass* c : source.fInputExcl) fInputExcl.Add(c);
  for (TGlyphClass* c : source.fLookAheadExcl) fLookAheadExcl.Add(c);
}

void TAbstractContextBaseLookupSub::AssignVX14(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetLookupSub::AssignVX14(aSource);
  const auto& source = static_cast<const TAbstractContextBaseLookupSub&>(aSource);
  fBackTrackExcl.AssignVX14(source.fBackTrackExcl);
  fInputExcl.AssignVX14(source.fInputExcl);
  fLookAheadExcl.AssignVX14(source.fLookAheadExcl);
  fRules.AssignVX14(source.fRules);
}

void TAbstractContextBaseLookupSub::Clear() {
  TAbstractFeatureSetLookupSub::Clear();
  fBackTrackExcl.Clear();
  fInputExcl.Clear();
  fLookAheadExcl.Clear();
  fRules.Clear();
}

void TAbstractContextBaseLookupSub::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractFeatureSetLookupSub::LoadFromProjectStreamVX13(aStream, aVersion);
  if (aVersion <= cOldSingleRuleVersion) {
    TContextRule* rule = fRules.Add(std::make_unique<TContextRule>(fFeatureSet));
    rule->fName = "Rule 1";
    rule->LoadListsFromProjectStream(aStream, aVersion);
    return;
  }
  fRules.LoadFromProjectStream(aStream, aVersion);
  fBackTrackExcl.LoadFromProjectStream(aStream, aVersion);
  fInputExcl.LoadFromProjectStream(aStream, aVersion);
  fLookAheadExcl.LoadFromProjectStream(aStream, aVersion);
}

void TAbstractContextBaseLookupSub::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractFeatureSetLookupSub::SaveToProjectStreamVX14(aStream);
  fRules.SaveToProjectStream(aStream);
  fBackTrackExcl.SaveToProjectStream(aStream);
  fInputExcl.SaveToProjectStream(aStream);
  fLookAheadExcl.SaveToProjectStream(aStream);
}

void TAbstractContextBaseLookupSub::LoadFromUndoStream(TStream& aStream) {
  LoadFromProjectStreamVX13(aStream, cFeatureSetStreamVersion);
}

// --- reading the OpenType forms

int TAbstractContextBaseLookupSub::ReadCheckedCount(TStream& aStream, int aItemSize, const char* aWhat) {
  const int count = ReadBigEndianWord(aStream);
  if (static_cast<int64_t>(count) * aItemSize > aStream.Remaining())
    RaiseError("%s count %d does not fit the %d bytes that remain", {std::string(aWhat), count, aStream.Remaining()});
  return count;
}

std::vector<uint16_t> TAbstractContextBaseLookupSub::ReadOffsets(TStream& aStream, const char* aWhat) {
  std::vector<uint16_t> offsets(static_cast<size_t>(ReadCheckedCount(aStream, 2, aWhat)));
  for (uint16_t& offset : offsets) offset = ReadBigEndianWord(aStream);
  return offsets;
}

void TAbstractContextBaseLookupSub::SeekTo(TStream& aStream, int64_t aPosition) {
  if (aPosition < 0 || aPosition >= aStream.Size())
    RaiseError("Offset to %d lies outside the %d bytes of the table", {aPosition, aStream.Size()});
  aStream.SetPosition(aPosition);
}

void TAbstractContextBaseLookupSub::LoadFromFontStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  const int format = ReadBigEndianWord(aStream);
  switch (format) {
    case 1:
      ReadContextFormat1(aStream, start);
      break;
    case 2:
      ReadContextFormat2(aStream, start);
      break;
    case 3:
      ReadContextFormat3(aStream, start);
      break;
    default:
      RaiseError("Unknown (chaining) context format (%d): not supported", {format});
  }
}

void TAbstractContextBaseLookupSub::ReadContextFormat1(TStream& aStream, int64_t aStart) {
  const uint16_t coverageOffset = ReadBigEndianWord(aStream);
  const std::vector<uint16_t> offsets = ReadOffsets(aStream, "Rule set");
  const int setCount = static_cast<int>(offsets.size());
  SeekTo(aStream, aStart + coverageOffset);
  TOpenTypeCoverageTable coverage;
  coverage.LoadFromStream(aStream);
  if (coverage.Count() != setCount)
    LogWarning("Coverage table count (%d) does not match ChainSubRulSetCount (%d)", {coverage.Count(), setCount});
  for (int i = 0; i < std::min(coverage.Count(), setCount); ++i) {
    if (offsets[static_cast<size_t>(i)] == 0) continue;
    SeekTo(aStream, aStart + offsets[static_cast<size_t>(i)]);
    ReadContextRuleSet(aStream, coverage[i]);
  }
}

void TAbstractContextBaseLookupSub::ReadContextFormat2(TStream&, int64_t) {
  RaiseError("Unknown (chaining) context format (%d): not supported", {2});
}

void TAbstractContextBaseLookupSub::ReadContextFormat3(TStream&, int64_t) {
  RaiseError("Unknown (chaining) context format (%d): not supported", {3});
}

bool TAbstractContextBaseLookupSub::ReadContextRule(TStream&, TContextRule&, int) {
  LogAssertFmt(false, "Implement me in ancestor, and DO NOT call inherited!! \"%s\"", {ClassName()});
  return false;
}

void TAbstractContextBaseLookupSub::ReadContextRuleSet(TStream& aStream, int aFirstGlyph) {
  const int64_t start = aStream.Position();
  for (uint16_t offset : ReadOffsets(aStream, "Rule")) {
    SeekTo(aStream, start + offset);
    auto rule = std::make_unique<TContextRule>(fFeatureSet);
    if (ReadContextRule(aStream, *rule, aFirstGlyph)) fRules.Add(std::move(rule));
  }
}

void TAbstractContextBaseLookupSub::ReadClassRuleSet(TStream& aStream,
                                                     const TGlyphClassReferenceList* const aClassDefs[3],
                                                     int aClassIndex) {
  const int64_t start = aStream.Position();
  for (uint16_t offset : ReadOffsets(aStream, "Class rule")) {
    SeekTo(aStream, start + offset);
    TContextRule* rule = fRules.Add(std::make_unique<TContextRule>(fFeatureSet));
    bool accepted = false;
    try {
      accepted = ReadClassRule(aStream, aClassDefs, *rule, aClassIndex);
    } catch (...) {
      fRules.Remove(rule);  // no half-read rule stays behind
      throw;
    }
    if (!accepted) fRules.Remove(rule);
  }
}

bool TAbstractContextBaseLookupSub::ReadClassRule(TStream&, const TGlyphClassReferenceList* const[3], TContextRule&,
                                                  int) {
  LogAssertFmt(false, "Implement me in ancestor, and DO NOT call inherited!! \"%s\"", {ClassName()});
  return false;
}

void TAbstractContextBaseLookupSub::ReadSubstLookupRecords(TStream& aStream, TContextRule& aRule, int aCount) {
  if (static_cast<int64_t>(aCount) * 4 > aStream.Remaining())
    RaiseError("Nested lookup record count %d does not fit the %d bytes that remain", {aCount, aStream.Remaining()});
  for (int i = 0; i < aCount; ++i) {
    const uint16_t sequence = ReadBigEndianWord(aStream);
    const uint16_t lookup = ReadBigEndianWord(aStream);
    aRule.fSubstTables.Add(static_cast<uint32_t>(lookup), static_cast<int32_t>(sequence));
  }
}

void TAbstractContextBaseLookupSub::ReadCountedSubstLookupRecords(TStream& aStream, TContextRule& aRule) {
  ReadSubstLookupRecords(aStream, aRule, ReadBigEndianWord(aStream));
}

bool TAbstractContextBaseLookupSub::ReadClassSequence(TStream& aStream, int aCount,
                                                      const TGlyphClassReferenceList& aClasses,
                                                      TGlyphClassReferenceList& aTarget) {
  if (static_cast<int64_t>(aCount) * 2 > aStream.Remaining())
    RaiseError("Class sequence count %d does not fit the %d bytes that remain", {aCount, aStream.Remaining()});
  bool valid = true;
  for (int i = 0; i < aCount; ++i) {
    const uint16_t number = ReadBigEndianWord(aStream);
    if (number < aClasses.Count())
      aTarget.Add(aClasses[number]);
    else
      valid = false;
  }
  return valid;
}

// --- the lookup base

std::unique_ptr<TAbstractFeatureSetLookupSub> TAbstractContextBaseLookup::CreateSubTable() {
  return std::make_unique<TAbstractContextBaseLookupSub>(fFeatureSet, this);
}

TAbstractContextBaseLookupSub& TAbstractContextBaseLookup::ContextSubTable(int aIndex) const {
  return static_cast<TAbstractContextBaseLookupSub&>(*(*fSubTables)[aIndex]);
}

void TAbstractContextBaseLookup::DeleteMarkedGlyphs() {
  TAbstractFeatureSetLookup::DeleteMarkedGlyphs();
  for (int i = fSubTables->Count() - 1; i >= 0; --i)
    if (ContextSubTable(i).fFlags.Contains(TContextFlag::ccfDelete)) fSubTables->Delete(i);
}

void TAbstractContextBaseLookup::RemoveLookup(TAbstractFeatureSetLookup* aLookup) {
  for (int i = fSubTables->Count() - 1; i >= 0; --i) {
    TAbstractContextBaseLookupSub& sub = ContextSubTable(i);
    sub.RemoveLookup(aLookup);
    if (sub.fRules.Count() == 0) fSubTables->Delete(i);
  }
}

void TAbstractContextBaseLookup::Optimize() {
  for (int i = 0; i < fSubTables->Count(); ++i) ContextSubTable(i).RemoveEmptyLookupRefs();
}

void TAbstractContextBaseLookup::CreatePrettySubTableNames(bool aForce) {
  TAbstractFeatureSetLookup::CreatePrettySubTableNames(aForce);
  for (int i = 0; i < fSubTables->Count(); ++i) ContextSubTable(i).CreatePrettyRuleNames(aForce);
}

void TAbstractContextBaseLookup::GetUsedLookups(TLookupList& aLookups, int aDepth) {
  const int depth = aDepth - 1;
  if (depth <= 0) return;
  for (int i = 0; i < fSubTables->Count(); ++i)
    for (const auto& rule : ContextSubTable(i).fRules.Items())
      for (const auto& record : rule->fSubstTables.Items()) {
        TAbstractFeatureSetLookup* lookup = record->fTable;
        if (!lookup) continue;
        auto& items = aLookups.fItems;
        auto found = std::find(items.begin(), items.end(), lookup);
        if (found != items.end()) items.erase(found);
        items.insert(items.begin(), lookup);
        lookup->GetUsedLookups(aLookups, depth);
      }
}

bool TAbstractContextBaseLookup::IsReferencingTables() const {
  for (int i = 0; i < fSubTables->Count(); ++i)
    if (ContextSubTable(i).HasSubstTables()) return true;
  return false;
}

void TAbstractContextBaseLookup::SaveToUndoStream(TStream& aStream) {
  WriteFilterClass(aStream);
  const int64_t countPosition = WriteCountPlaceholder(aStream);
  int32_t count = 0;
  const TContextFlags flagged =
      TContextFlags{TContextFlag::ccfDelete, TContextFlag::ccfChanged, TContextFlag::ccfExclusionChanged};
  for (int i = 0; i < fSubTables->Count(); ++i) {
    TAbstractContextBaseLookupSub& sub = ContextSubTable(i);
    if ((sub.fFlags & flagged).Empty()) continue;
    WriteInteger(aStream, i);
    WriteBoolean(aStream, sub.fFlags.Contains(TContextFlag::ccfDelete));
    sub.SaveToUndoStream(aStream);
    ++count;
  }
  PatchCount(aStream, countPosition, count);
}

void TAbstractContextBaseLookup::LoadFromUndoStream(TStream& aStream) {
  fFilterClass = nullptr;
  ReadFilterClass(aStream);
  UpdateFlags();
  LoadSubTableUndoRecords(*this, aStream);
}

void LoadSubTableUndoRecords(TAbstractFeatureSetLookup& aLookup, TStream& aStream) {
  TFeatureSetLookupSubList& subTables = aLookup.SubTables();
  const int32_t count = ReadItemCount(aStream, 5);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t position = ReadInteger(aStream);
    const bool inserted = ReadBoolean(aStream);
    if (position < 0 || position > subTables.Count() || (!inserted && position == subTables.Count()))
      aLookup.RaiseError("Undo/Redo stream error: Chain index out of bounds (%d)", {position});
    if (inserted) subTables.Insert(position, aLookup.CreateSubTable());
    subTables[position]->LoadFromUndoStream(aStream);
  }
  if (count > 0) aLookup.ResolveReferences(nullptr);
}

}  // namespace vf
