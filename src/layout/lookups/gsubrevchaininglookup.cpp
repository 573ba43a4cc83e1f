/*
 * Keeps, previews, reads and writes a substitution of one glyph that depends on the glyphs around
 * it. The context sits in the rule's class lists, the mappings in single substitution lookups that
 * the rule's records name. Reading a font creates such a lookup from the coverage and the
 * substitute array; the preview applies the records directly. Export runs in two steps, first
 * flattening the mappings into fList and dropping the records, then writing fList, so a prepared
 * subtable can be written but no longer previewed. Deletion also has an order: flags are
 * calculated, marked subtables are saved for undo, and then they are removed. The tag helpers at
 * the end stand apart from all this.
 */
#include "layout/lookups/gsubrevchaininglookup.h"

#include <unordered_set>

#include <cctype>

#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutfont.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypecoveragetable.h"
#include "layout/opentypefeatureset.h"
#include "layout/tableoptimizer.h"

namespace vf {

namespace {

// Stands before the rule in the project stream; on another value the loader leaves the rule
// unread.
constexpr int32_t cRuleMarker = 1;

// Offset16 of a coverage of the class's glyphs.
uint16_t StoreClassCoverage(TStream& aStream, TTableOptimizer& aOptimizer, const TGlyphClass& aClass) {
  TOpenTypeCoverageTable coverage;
  aClass.BuildCoverageTable(coverage);
  return static_cast<uint16_t>(aOptimizer.OptStoreCoverage(aStream, aStream.Position(), coverage));
}

}  // namespace

TGlyphClass* ClassFromCoverage(TOpenTypeFeatureSet& aFeatureSet, const TOpenTypeCoverageTable& aCoverage) {
  TGlyphClassList& classes = aFeatureSet.fGlyphClasses;
  // An empty coverage does not take this path; it ends up as a class without glyphs.
  if (aCoverage.Count() == 1) return classes.ForceByGlyphId(aCoverage[0]);
  auto created = std::make_unique<TGlyphClass>(&aFeatureSet, TGlyphClassSource::gcsFont);
  created->BuildFromCoverageTable(aCoverage);
  TGlyphClass* registered = nullptr;
  // Ownership of the new class passes to the list here, so only registered may be used from now
  // on. It gets a name just when the call reports it as new; otherwise the name of the existing
  // class is kept.
  if (classes.ForceByClass(std::move(created), registered)) classes.CreateUniqueContextClassName(*registered);
  return registered;
}

TGSUBRevChainingContextLookupSub::TGSUBRevChainingContextLookupSub(TOpenTypeFeatureSet* aFeatureSet,
                                                                   TAbstractFeatureSetLookup* aParent)
    : TAbstractFeatureSetLookupSub(aFeatureSet, aParent),
      fRule(std::make_unique<TContextRule>(aFeatureSet)),
      fList(aFeatureSet->fLayoutFont ? std::make_unique<TFlatItemList>(*aFeatureSet->fLayoutFont) : nullptr) {}

TGSUBRevChainingContextLookupSub::~TGSUBRevChainingContextLookupSub() = default;

bool TGSUBRevChainingContextLookupSub::GetEmpty() const {
  // PrepareForExport drops the records, so counting them afterwards would make a prepared subtable
  // look empty although its mappings are in fList.
  if (!fPreparedForExport) return fRule->fSubstTables.Count() == 0;
  return fRule->fBackTrack.Count() == 0 && fRule->fLookAhead.Count() == 0;
}

void TGSUBRevChainingContextLookupSub::RemoveClass(TGlyphClass* aClass) {
  // The whole rule goes, because taking one class out of the context would leave a shorter one
  // that matches in more places.
  if (fRule->fBackTrack.Contains(aClass) || fRule->fLookAhead.Contains(aClass)) fRule->Clear();
}

// The rule works out its own flag first, then the result is copied to the subtable. The lookup
// reads that copy when it saves undo records and deletes subtables, so this has to run before
// both; clearing first drops a mark from an earlier run.
void TGSUBRevChainingContextLookupSub::CalculateDeletionFlags() {
  fRule->CalculateDeletionFlags();
  fFlags.Clear();
  if (fRule->fFlags.Contains(TContextFlag::ccfDelete)) fFlags.Include(TContextFlag::ccfDelete);
}

void TGSUBRevChainingContextLookupSub::DeleteMarkedGlyphs() {
  TAbstractFeatureSetLookupSub::DeleteMarkedGlyphs();
  // This tests the rule's flag and leaves the copy in fFlags alone, which the lookup still needs
  // to find the subtables it has to delete.
  if (fRule->fFlags.Contains(TContextFlag::ccfDelete)) fRule->Clear();
}

void TGSUBRevChainingContextLookupSub::ReferenceClasses(bool aIncludeSingle) {
  TAbstractFeatureSetLookupSub::ReferenceClasses(aIncludeSingle);
  fRule->ReferenceClasses(aIncludeSingle);
}

void TGSUBRevChainingContextLookupSub::ReferenceLookups(bool aIncludeRev) {
  // Without aIncludeRev the nested lookups are not reported as referenced through this rule.
  if (aIncludeRev) fRule->ReferenceLookups(true);
}

void TGSUBRevChainingContextLookupSub::ReplaceLookups(const TLookupReplacements& aMap) {
  TAbstractFeatureSetLookupSub::ReplaceLookups(aMap);
  fRule->ReplaceLookups(aMap);
}

void TGSUBRevChainingContextLookupSub::ResolveReferences(const TLookupList* aLookups) {
  TAbstractFeatureSetLookupSub::ResolveReferences(aLookups);
  fRule->ResolveLookupReferences(aLookups);
}

// The list has to be built before the records are cleared, since it is read from them. Run it once
// per copy: a second call would find no records and replace the list with an empty one.
void TGSUBRevChainingContextLookupSub::PrepareForExport() {
  fPreparedForExport = true;
  BuildFlatList();
  fRule->fSubstTables.Clear();
}

void TGSUBRevChainingContextLookupSub::BuildFlatList() {
  if (!fFeatureSet->fLayoutFont) RaiseError("Reverse chaining subtable: the feature set has no font");
  fList = std::make_unique<TFlatItemList>(*fFeatureSet->fLayoutFont);
  // A helper lookup may serve several rules: only the rule's own input
  // glyphs belong to this subtable.
  std::unordered_set<const TGlyphContainer*> input;
  // An empty set means no restriction. With rule input {a, b} and a helper that maps a, b and c,
  // the list gets a and b; with no rule input it gets all three.
  if (fRule->fInput.Count() > 0 && fRule->fInput[0])
    input.insert(fRule->fInput[0]->fGlyphs.begin(), fRule->fInput[0]->fGlyphs.end());
  for (const auto& record : fRule->fSubstTables.Items()) {
    // The cast also gives null for a record without a lookup, so such records are logged and
    // passed over too.
    auto* single = dynamic_cast<TGSUBSingleLookup*>(record->fTable);
    if (!single) {
      LogAssertFmt(false, "Substitution table is not TGSUBSingleLookup!", {});
      continue;
    }
    for (int i = 0; i < single->SubTables().Count(); ++i) {
      TFlatItemList flat(*fFeatureSet->fLayoutFont);
      static_cast<TGSUBSingleLookupSub&>(*single->SubTables()[i]).GetFlatList(flat);
      for (const TFlatListItem& item : flat.fItems)
        if (input.empty() || input.count(item.Left)) fList->AddUnique(item.Left, item.Right);
    }
  }
  // The writer takes the coverage from the left side and the substitutes from the right side of
  // the same entries, so this one sort keeps both in step and the coverage ascending.
  fList->SortByGlyphId();
}

bool TGSUBRevChainingContextLookupSub::ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) {
  aSegment.StoreBeginContextRuleRev(*fRule);
  // The body is a lambda so that its many early returns all still reach StoreEndContextRule below,
  // which closes the rule opened above.
  const bool matched = [&] {
    const TAbstractFeatureSetLookup* lookup = fParent;
    const uint16_t flags = lookup ? lookup->fFlags : 0;
    const TGlyphClass* filter = lookup ? lookup->fFilterClass : nullptr;
    const TContextRule& rule = *fRule;
    // Cheap bounds come first. In a run of 5 glyphs with one lookahead class, index 3 needs 3 + 1
    // + 1 = 5 and fits, index 4 needs 6 and fails. Ignored glyphs are counted here, so the walks
    // below can still run out.
    if (aSegment.AtBreakPoint() || aSegment.IgnoreGlyph(aIndex, flags, filter) || aIndex < rule.fBackTrack.Count() ||
        aSegment.Count() < aIndex + rule.fLookAhead.Count() + 1 ||
        (aSegment.GetOperateRangeActive() && aSegment.fOperateRangeLength < 1) || rule.fSubstTables.Count() == 0)
      return false;
    const ILayoutFont* font = fFeatureSet->fLayoutFont;
    auto name = [&](int aAt) { return font ? font->GlyphName(aSegment.Items(aAt)->fGlyph) : std::string(); };
    TGlyphContainer* glyph = aSegment.Items(aIndex)->fGlyph;
    bool input = false;
    // The glyph counts as input when a subtable of any nested single substitution covers it;
    // records of another kind store an error and are passed over.
    for (const auto& record : rule.fSubstTables.Items()) {
      auto* single = dynamic_cast<TGSUBSingleLookup*>(record->fTable);
      if (!single) {
        aSegment.StoreError(SafeFormat(
            "Invalid substitution table %s as only single substitution tables are supported here",
            {record->fTable ? record->fTable->fName : std::string()}));
        continue;
      }
      for (int i = 0; i < single->SubTables().Count() && !input; ++i)
        input = static_cast<TGSUBSingleLookupSub&>(*single->SubTables()[i]).IncludesGlyph(glyph);
      if (input) break;
    }
    bool valid = input;
    // The glyph names only go into the trace.
    const bool trace = aSegment.WantsTraceTexts();
    std::string backTrack, lookAhead;
    int at = aIndex;
    // The list runs outwards from the input: for the run x y a with a as input, class 0 is tested
    // against y and class 1 against x. Glyphs ignored under the lookup's flags take no class. A
    // wrong glyph clears valid, a missing one ends the match at once.
    for (int k = 0; k < rule.fBackTrack.Count(); ++k) {
      at = aSegment.GetPrevCompGlyph(at, flags, filter);
      if (at < 0) return false;
      if (!rule.fBackTrack[k]->ContainsGlyph(aSegment.Items(at)->fGlyph)) valid = false;
      if (trace) backTrack += " " + name(at);
    }
    at = aIndex;
    for (int k = 0; k < rule.fLookAhead.Count(); ++k) {
      at = aSegment.GetNextCompGlyph(at, flags, filter);
      if (at < 0) return false;
      if (!rule.fLookAhead[k]->ContainsGlyph(aSegment.Items(at)->fGlyph)) valid = false;
      if (trace) lookAhead += " " + name(at);
    }
    if (!valid) return false;
    aSegment.ResetSequence();
    aSegment.InSequence(aIndex);
    const int depth = aSegment.fDepth;
    // The old depth is kept and put back both after normal use and when a nested lookup throws, so
    // a failure does not use up depth for later rules.
    aSegment.fDepth = depth + 1;
    if (aSegment.fDepth < cContextMaxDepth) {
      if (trace) {
        std::string text;
        if (!backTrack.empty()) text += " BackTrack:" + backTrack;
        text += " Input: " + name(aIndex);
        if (!lookAhead.empty()) text += " LookAhead:" + lookAhead;
        aSegment.StoreRuleMatch(SafeFormat("Match index %d :%s", {aIndex, text}));
      }
      try {
        for (int i = 0; i < rule.fSubstTables.Count(); ++i) {
          // A rule of this kind has a single input glyph, so the record must act on sequence
          // position 0. This changes the stored record, even though rule is a const reference.
          rule.fSubstTables[i]->fSequence = 0;
          // The first record that applies ends the loop, in line with the flat list, where the
          // first mapping of a glyph wins.
          if (rule.fSubstTables[i]->ApplyToRun(aSegment, aIndex, 1, aAlternateIndex)) break;
        }
      } catch (...) {
        aSegment.fDepth = depth;
        throw;
      }
    }
    aSegment.fDepth = depth;
    // True reports that the context matched, also when the depth limit kept the records from
    // running or none of them applied.
    return true;
  }();
  aSegment.StoreEndContextRule();
  return matched;
}

void TGSUBRevChainingContextLookupSub::AssignVX14(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetLookupSub::AssignVX14(aSource);
  // The cast is unchecked, so aSource must be a subtable of this class. The export state and the
  // flat list are not copied here, so a fresh copy still has to be prepared.
  fRule->AssignVX14(*static_cast<const TGSUBRevChainingContextLookupSub&>(aSource).fRule);
}

void TGSUBRevChainingContextLookupSub::Clear() {
  TAbstractFeatureSetLookupSub::Clear();
  fRule->Clear();
}

void TGSUBRevChainingContextLookupSub::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractFeatureSetLookupSub::LoadFromProjectStreamVX13(aStream, aVersion);
  if (ReadInteger(aStream) == cRuleMarker) fRule->LoadFromProjectStreamVX13(aStream, aVersion);
}

void TGSUBRevChainingContextLookupSub::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractFeatureSetLookupSub::SaveToProjectStreamVX14(aStream);
  WriteInteger(aStream, cRuleMarker);
  fRule->SaveToProjectStreamVX14(aStream);
}

void TGSUBRevChainingContextLookupSub::LoadFromUndoStream(TStream& aStream) {
  // The undo form is what SaveToProjectStreamVX14 writes, read back as the current stream version,
  // so a change to that layout has to be made in both methods.
  LoadFromProjectStreamVX13(aStream, cFeatureSetStreamVersion);
}

// Reads a count and that many coverage offsets and appends one class per offset to aTarget. Their
// order must be kept, because a class's index is its distance from the input glyph.
void TGSUBRevChainingContextLookupSub::ReadContextClasses(TStream& aStream, int64_t aStart,
                                                          TGlyphClassReferenceList& aTarget) {
  const uint16_t count = ReadBigEndianWord(aStream);
  // Checked before the vector is sized: a count of 3 needs 6 more bytes.
  if (static_cast<int64_t>(count) * 2 > aStream.Remaining())
    RaiseError("Coverage count %d does not fit the %d bytes that remain", {count, aStream.Remaining()});
  std::vector<uint16_t> offsets(count);
  for (uint16_t& offset : offsets) offset = ReadBigEndianWord(aStream);
  // Loading the coverages moves the stream around; the next field of the subtable follows the
  // offset array, so the position is put back there at the end.
  const int64_t resume = aStream.Position();
  for (uint16_t offset : offsets) {
    // Offsets count from the start of the subtable, not from this array. One that lands exactly on
    // the stream's end is refused too, as no byte could be read there.
    if (aStart + offset >= aStream.Size())
      RaiseError("Offset to %d lies outside the %d bytes of the table", {aStart + offset, aStream.Size()});
    aStream.SetPosition(aStart + offset);
    TOpenTypeCoverageTable coverage(fFeatureSet);
    coverage.LoadFromStream(aStream);
    aTarget.Add(ClassFromCoverage(*fFeatureSet, coverage));
  }
  aStream.SetPosition(resume);
}

void TGSUBRevChainingContextLookupSub::LoadFromFontStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  if (ReadBigEndianWord(aStream) != 1) RaiseError("Unsupported ReverseChainSingleSubstFormat");
  const uint16_t coverageOffset = ReadBigEndianWord(aStream);
  // The coverage lies away from the fixed fields, so the stream jumps to it and then returns here,
  // where the backtrack count follows.
  const int64_t resume = aStream.Position();
  if (start + coverageOffset >= aStream.Size())
    RaiseError("Offset to %d lies outside the %d bytes of the table", {start + coverageOffset, aStream.Size()});
  aStream.SetPosition(start + coverageOffset);
  TOpenTypeCoverageTable coverage(fFeatureSet);
  coverage.LoadFromStream(aStream);
  aStream.SetPosition(resume);
  ReadContextClasses(aStream, start, fRule->fBackTrack);
  ReadContextClasses(aStream, start, fRule->fLookAhead);
  const uint16_t count = ReadBigEndianWord(aStream);
  if (static_cast<int64_t>(count) * 2 > aStream.Remaining())
    RaiseError("Substitute count %d does not fit the %d bytes that remain", {count, aStream.Remaining()});
  std::vector<uint16_t> substitutes(count);
  for (uint16_t& s : substitutes) s = ReadBigEndianWord(aStream);
  AddSubstitutions(coverage, substitutes);
}

void TGSUBRevChainingContextLookupSub::AddSubstitutions(const TOpenTypeCoverageTable& aCoverage,
                                                        const std::vector<uint16_t>& aSubstitutes) {
  const int count = static_cast<int>(aSubstitutes.size());
  // Tested before the helper lookup is created, so a mismatch leaves no unused lookup in the
  // feature set.
  if (aCoverage.Count() != count)
    RaiseError("ReverseChainingContext: Coverage(%d) and substition(%d) counts do not match!",
               {aCoverage.Count(), count});
  // The substitutions live in a lookup of their own that the rule calls;
  // the table reader moves it behind the lookups it read.
  auto* single = fFeatureSet->AddTempRevLookup<TGSUBSingleLookup>();
  auto& sub = static_cast<TGSUBSingleLookupSub&>(*single->AddSubTable());
  fRule->fSubstTables.Add(single, -1);
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  // Pairs by position: coverage {5, 9} with substitutes {20, 21} gives the items 5 to 20 and 9 to
  // 21.
  for (int i = 0; i < count; ++i) {
    TGSUBSimpleItem* item = sub.AddItem();
    item->fInput->Add(classes.ForceByGlyphId(aCoverage[i]));
    item->fOutput->Add(classes.ForceByGlyphId(aSubstitutes[static_cast<size_t>(i)]));
  }
}

void TGSUBRevChainingContextLookupSub::SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) {
  // This catches only a list that is null. A subtable made with a font starts with an empty list,
  // so without PrepareForExport it would be written with no substitutions.
  if (!fList) BuildFlatList();
  TOpenTypeCoverageTable coverage(fFeatureSet);
  for (int i = 0; i < fList->Count(); ++i) coverage.Add(static_cast<GlyphID>(fList->LeftIndex(i)));
  const TContextRule& rule = *fRule;
  // The three counts go into 16-bit fields, so larger ones are refused before the first byte is
  // written.
  if (fList->Count() > 0xFFFF || rule.fBackTrack.Count() > 0xFFFF || rule.fLookAhead.Count() > 0xFFFF)
    RaiseError("Reverse chaining subtable: %d substitutions do not fit", {fList->Count()});
  WithOptimizer(aStream, aOptimizer, [&](TTableOptimizer& aOpt) {
    WriteBigEndianWord(aStream, 1);
    // The position passed is that of the offset field itself, as the arguments are evaluated
    // before the word is written; StoreClassCoverage relies on the same order.
    WriteBigEndianWord(aStream, aOpt.OptStoreCoverage(aStream, aStream.Position(), coverage));
    // Backtrack first, then lookahead, as LoadFromFontStream expects them.
    for (const TGlyphClassReferenceList* list : {&rule.fBackTrack, &rule.fLookAhead}) {
      WriteBigEndianWord(aStream, static_cast<uint16_t>(list->Count()));
      for (const TGlyphClass* c : *list) WriteBigEndianWord(aStream, StoreClassCoverage(aStream, aOpt, *c));
    }
    WriteBigEndianWord(aStream, static_cast<uint16_t>(fList->Count()));
    for (int i = 0; i < fList->Count(); ++i) WriteBigEndianWord(aStream, static_cast<uint16_t>(fList->RightIndex(i)));
  });
}

// --- the lookup

TGSUBRevChainingContextLookupSub& TGSUBRevChainingContextLookup::RevSubTable(int aIndex) const {
  // Relies on CreateSubTable being the source of the subtables; one of another class would make
  // this cast invalid.
  return static_cast<TGSUBRevChainingContextLookupSub&>(*(*fSubTables)[aIndex]);
}

void TGSUBRevChainingContextLookup::DeleteMarkedGlyphs() {
  TAbstractFeatureSetLookup::DeleteMarkedGlyphs();
  // Runs backwards so that a deletion does not shift the indices still to be visited.
  for (int i = fSubTables->Count() - 1; i >= 0; --i)
    if (RevSubTable(i).fFlags.Contains(TContextFlag::ccfDelete)) fSubTables->Delete(i);
}

void TGSUBRevChainingContextLookup::RemoveLookup(TAbstractFeatureSetLookup* aLookup) {
  // One record that uses the lookup is enough to drop the whole subtable, even if others remain.
  for (int i = fSubTables->Count() - 1; i >= 0; --i)
    if (RevSubTable(i).UsesLookup(aLookup)) fSubTables->Delete(i);
}

// Must run after the flags are calculated and before the marked subtables are deleted, since it
// stores their positions in the full list. The number of records is known only at the end, so it
// is patched in: with subtables 1 and 3 of four marked, the stream gets records for 1 and 3 and a
// count of 2.
void TGSUBRevChainingContextLookup::SaveToUndoStream(TStream& aStream) {
  WriteFilterClass(aStream);
  const int64_t countPosition = WriteCountPlaceholder(aStream);
  int32_t count = 0;
  for (int i = 0; i < fSubTables->Count(); ++i) {
    TGSUBRevChainingContextLookupSub& sub = RevSubTable(i);
    if (!sub.fFlags.Contains(TContextFlag::ccfDelete)) continue;
    WriteInteger(aStream, i);
    WriteBoolean(aStream, true);
    sub.SaveToUndoStream(aStream);
    ++count;
  }
  PatchCount(aStream, countPosition, count);
}

void TGSUBRevChainingContextLookup::LoadFromUndoStream(TStream& aStream) {
  fFilterClass = nullptr;
  // Same order as in SaveToUndoStream: the filter class comes before the subtable records.
  ReadFilterClass(aStream);
  UpdateFlags();
  LoadSubTableUndoRecords(*this, aStream);
}

void TGSUBRevChainingContextLookup::SaveToInternalStream() {
  for (int i = 0; i < fSubTables->Count(); ++i) RevSubTable(i).PrepareForExport();
}

// --- tags

bool IsPlaceholderTag(const TTag& aTag) {
  auto digit = [&](int i) { return std::isdigit(aTag.c[static_cast<size_t>(i)]) != 0; };
  // The second z is allowed only in place 1: zz01 passes, zzz1 does not, because places 2 and 3
  // must be digits.
  return aTag.c[0] == 'z' && (digit(1) || aTag.c[1] == 'z') && digit(2) && digit(3);
}

bool IsValidTagString(const std::string& aText) {
  // The limit counts bytes. Blanks are fine next to other characters, but a text of nothing but
  // blanks is refused.
  if (aText.size() > 4 || Trim(aText).empty()) return false;
  for (unsigned char ch : aText)
    if (ch < 32 || ch > 126) return false;
  return true;
}

bool TryStrToTag(const std::string& aText, TTag& aTag) {
  // The test comes before the assignment, so a caller's tag survives a bad text.
  if (!IsValidTagString(aText)) return false;
  aTag = TTag(aText);
  return true;
}

}  // namespace vf
