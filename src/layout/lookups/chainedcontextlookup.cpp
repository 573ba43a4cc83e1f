#include "layout/lookups/chainedcontextlookup.h"

#include "fontdata/classdefs.h"
#include "foundation/stream.h"
#include "layout/layoutfont.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/lookups/lookupregistration.h"
#include "layout/opentypecoveragetable.h"
#include "layout/opentypefeatureset.h"
#include "layout/tableoptimizer.h"

namespace vf {

namespace {

void CheckFits(TAbstractContextBaseLookupSub& aSub, int aCount, const char* aWhat) {
  if (aCount > 0xFFFF) aSub.RaiseError("Contextual subtable: %d %s do not fit", {aCount, std::string(aWhat)});
}

void WriteWord(TStream& aStream, int aValue) { WriteBigEndianWord(aStream, static_cast<uint16_t>(aValue)); }

void WriteRecords(TStream& aStream, const TContextRule& aRule) {
  WriteWord(aStream, aRule.fSubstTables.Count());
  for (const auto& record : aRule.fSubstTables.Items()) {
    WriteWord(aStream, record->fSequence);
    WriteWord(aStream, record->fTable ? record->fTable->fId234 : static_cast<int>(record->fIndex));
  }
}

uint16_t StoreCoverageOf(TStream& aStream, TTableOptimizer& aOptimizer, const TGlyphClass& aClass) {
  TOpenTypeCoverageTable coverage;
  aClass.BuildCoverageTable(coverage);
  coverage.SortByGlyphIndex();
  return static_cast<uint16_t>(aOptimizer.OptStoreCoverage(aStream, aStream.Position(), coverage));
}

void WriteFormat1(TAbstractContextBaseLookupSub& aSub, TStream& aStream, TTableOptimizer& aOpt,
                  const TOpenTypeCoverageTable& aCoverage, const TClassTree& aTree) {
  WriteWord(aStream, 1);
  TAbstractGSUBSimpleLookupSub::WriteCoverageOffset(aStream, aOpt, aCoverage);
  WriteWord(aStream, aCoverage.Count());
  for (int i = 0; i < aCoverage.Count(); ++i) {
    TGlyphClass* single = aSub.fFeatureSet->fGlyphClasses.ForceByGlyphId(aCoverage[i]);
    const TRuleList* rules = aTree.GetRuleList(*single);
    const int64_t offsetPos = aStream.Position();
    if (!rules) {
      WriteWord(aStream, 0);
      continue;
    }
    WriteWord(aStream, static_cast<int>(aOpt.OptStoreChainedSequenceRuleSet(aStream, offsetPos, *rules)));
  }
}

void WriteFormat2(TAbstractContextBaseLookupSub& aSub, TStream& aStream, TTableOptimizer& aOpt,
                  const TOpenTypeCoverageTable& aCoverage, const TClassTree& aTree) {
  TChainedContextFormat2Helper lists(aSub.fFeatureSet);
  lists.FillClassDefLists(aSub);
  WriteWord(aStream, 2);
  TAbstractGSUBSimpleLookupSub::WriteCoverageOffset(aStream, aOpt, aCoverage);
  for (const TGlyphClassReferenceList* list : {&lists.fBackTrack, &lists.fInput, &lists.fLookahead}) {
    TOTClassDef classDef;
    TChainedContextFormat2Helper::ClassesToClassDef(*list, classDef);
    aOpt.OptStoreInstantClassDefinition(aStream, classDef);
  }
  std::vector<const TRuleList*> sets(static_cast<size_t>(lists.fInput.Count()), nullptr);
  int count = 0;
  for (int k = 0; k < lists.fInput.Count(); ++k) {
    sets[static_cast<size_t>(k)] = aTree.GetRuleList(*lists.fInput[k]);
    if (k == 0) {
      // Class 0 has no glyphs: its group is the one that starts with it.
      sets[0] = nullptr;
      for (const auto& item : aTree.fItems)
        if (item->GlyphClass == aSub.fFeatureSet->fGlyphClasses.Class0()) sets[0] = &item->Rules;
    }
    if (sets[static_cast<size_t>(k)]) count = k + 1;
  }
  WriteWord(aStream, count);
  for (int k = 0; k < count; ++k) {
    const int64_t offsetPos = aStream.Position();
    const TRuleList* rules = sets[static_cast<size_t>(k)];
    if (!rules) {
      WriteWord(aStream, 0);
      continue;
    }
    WriteWord(aStream, static_cast<int>(aOpt.OptStoreFormat2ClassSet(aStream, offsetPos, *rules, lists)));
  }
}

void WriteFormat3(TAbstractContextBaseLookupSub& aSub, TStream& aStream, TTableOptimizer& aOpt) {
  if (aSub.fRules.Count() != 1) {
    aSub.LogAssertFmt(false, "Cannot store format 3 with multiple rules!", {});
    return;
  }
  const TContextRule& rule = *aSub.fRules[0];
  WriteWord(aStream, 3);
  for (const TGlyphClassReferenceList* list : {&rule.fBackTrack, &rule.fInput, &rule.fLookAhead}) {
    WriteWord(aStream, list->Count());
    for (const TGlyphClass* c : *list) WriteWord(aStream, StoreCoverageOf(aStream, aOpt, *c));
  }
  WriteRecords(aStream, rule);
}

bool AllSingleGlyphs(const TContextRuleList& aRules) {
  for (const auto& rule : aRules.Items())
    for (const TGlyphClassReferenceList* list : {&rule->fBackTrack, &rule->fInput, &rule->fLookAhead})
      for (const TGlyphClass* c : *list)
        if (c->Count() != 1) return false;
  return true;
}

}  // namespace

// --- format 2 class definitions

TChainedContextFormat2Helper::TChainedContextFormat2Helper(TOpenTypeFeatureSet* aFeatureSet)
    : fBackTrack(aFeatureSet), fInput(aFeatureSet), fLookahead(aFeatureSet) {}

void TChainedContextFormat2Helper::FillClassDefLists(const TAbstractContextBaseLookupSub& aSub) {
  TGlyphClass* class0 = aSub.fFeatureSet->fGlyphClasses.Class0();
  for (TGlyphClassReferenceList* list : {&fBackTrack, &fInput, &fLookahead}) {
    list->Clear();
    list->Add(class0);
  }
  auto add = [&](TGlyphClassReferenceList& aList, TGlyphClass* aClass) {
    if (aClass != class0) aList.AddUnique(aClass);
  };
  for (const auto& rule : aSub.fRules.Items())
    if (!rule->IsEmpty()) add(fInput, rule->fInput[0]);
  for (const auto& rule : aSub.fRules.Items()) {
    for (TGlyphClass* c : rule->fBackTrack) add(fBackTrack, c);
    for (TGlyphClass* c : rule->fInput) add(fInput, c);
    for (TGlyphClass* c : rule->fLookAhead) add(fLookahead, c);
  }
  for (TGlyphClass* c : aSub.fBackTrackExcl) add(fBackTrack, c);
  for (TGlyphClass* c : aSub.fInputExcl) add(fInput, c);
  for (TGlyphClass* c : aSub.fLookAheadExcl) add(fLookahead, c);
}

void TChainedContextFormat2Helper::ClassesToClassDef(const TGlyphClassReferenceList& aList, TOTClassDef& aClassDef) {
  aClassDef.Clear();
  const TGlyphClass* class0 = aList.fFeatureSet ? aList.fFeatureSet->fGlyphClasses.Class0() : nullptr;
  const ILayoutFont& font = *aList.fFeatureSet->fLayoutFont;
  for (int k = 1; k < aList.Count(); ++k) {
    if (aList[k] == class0) throw FontException("What now?");
    aClassDef.ForceClass(k);
    for (const TGlyphContainer* g : aList[k]->fGlyphs) aClassDef.AddSingle(k, static_cast<GlyphID>(font.GlyphIndex(g)));
  }
}

int TChainedContextFormat2Helper::ClassNumber(const TGlyphClassReferenceList& aList, const TGlyphClass* aClass) {
  for (int k = 0; k < aList.Count(); ++k)
    if (aList[k] == aClass) return k;
  const int found = aList.FindEqualClass(*aClass);
  return found < 0 ? 0 : found;
}

// --- writing

void BuildInputCoverage(const TAbstractContextBaseLookupSub& aSub, TOpenTypeCoverageTable& aCoverage) {
  const ILayoutFont& font = *aSub.fFeatureSet->fLayoutFont;
  for (const auto& rule : aSub.fRules.Items())
    if (!rule->IsEmpty())
      for (const TGlyphContainer* g : rule->fInput[0]->fGlyphs) aCoverage.AddUnique(static_cast<GlyphID>(font.GlyphIndex(g)));
  if (aSub.fInputExcl.Count() > 0)
    for (const TGlyphContainer* g : aSub.fInputExcl[0]->fGlyphs)
      aCoverage.AddUnique(static_cast<GlyphID>(font.GlyphIndex(g)));
  aCoverage.SortByGlyphIndex();
}

int ChooseChainedContextFormat(const TAbstractContextBaseLookupSub& aSub) {
  if (aSub.UsesClass0()) return 2;
  const bool single = aSub.fRules.Count() == 1;
  if (AllSingleGlyphs(aSub.fRules)) {
    if (!single) return 1;
    const TContextRule& rule = *aSub.fRules[0];
    return rule.fBackTrack.Count() + rule.fInput.Count() + rule.fLookAhead.Count() < 4 ? 3 : 1;
  }
  return single ? 3 : 2;
}

void SaveChainedContextToFontStream(TAbstractContextBaseLookupSub& aSub, TStream& aStream,
                                    TTableOptimizer* aOptimizer) {
  if (!aSub.fFeatureSet->fLayoutFont) aSub.RaiseError("Contextual subtable: the feature set has no font");
  CheckFits(aSub, aSub.fRules.Count(), "rules");
  const int format = ChooseChainedContextFormat(aSub);
  TClassTree tree;
  if (format != 3) {
    aSub.fRules.SortByClass();
    aSub.fRules.GetClassTree(tree);
  }
  TOpenTypeCoverageTable coverage(aSub.fFeatureSet);
  BuildInputCoverage(aSub, coverage);
  WithOptimizer(aStream, aOptimizer, [&](TTableOptimizer& aOpt) {
    switch (format) {
      case 1:
        WriteFormat1(aSub, aStream, aOpt, coverage, tree);
        break;
      case 2:
        WriteFormat2(aSub, aStream, aOpt, coverage, tree);
        break;
      default:
        WriteFormat3(aSub, aStream, aOpt);
    }
  });
}

// --- the chaining subtable

void TAbstractChainedContextLookupSub::PrepareForSave() {
  if (fRules.Count() < 2) return;
  TGlyphClassReferenceList running[3] = {TGlyphClassReferenceList(fFeatureSet), TGlyphClassReferenceList(fFeatureSet),
                                         TGlyphClassReferenceList(fFeatureSet)};
  bool overlap = false;
  for (int i = 0; i < fRules.Count(); ++i) {
    const TContextRule& rule = *fRules[i];
    const TGlyphClassReferenceList* lists[3] = {&rule.fBackTrack, &rule.fInput, &rule.fLookAhead};
    for (int kind = 0; kind < 3; ++kind) {
      for (TGlyphClass* c : *lists[kind]) running[kind].AddUnique(c);
      const TGlyphClassReferenceList& r = running[kind];
      for (int a = 0; a < r.Count() && !overlap; ++a)
        for (int b = a + 1; b < r.Count() && !overlap; ++b)
          if (r[a]->OverlapsWith(*r[b])) overlap = true;
    }
    if (i > 0 && overlap) {
      TFeatureSetLookupSubList& subs = fParent->SubTables();
      const int at = subs.IndexOf(this);
      auto* next = static_cast<TAbstractContextBaseLookupSub*>(subs.Insert(at + 1, fParent->CreateSubTable()));
      while (fRules.Count() > i) next->fRules.Add(fRules.Extract(i));
      return;
    }
  }
}

void TAbstractChainedContextLookupSub::PrepareForFontSave() {
  TAbstractContextBaseLookupSub::PrepareForFontSave();
  if (UsesClass0()) return;
  fBackTrackExcl.Clear();
  fInputExcl.Clear();
  fLookAheadExcl.Clear();
}

bool TAbstractChainedContextLookupSub::ReadGlyphSequence(TStream& aStream, int aCount,
                                                         TGlyphClassReferenceList& aTarget) {
  if (static_cast<int64_t>(aCount) * 2 > aStream.Remaining())
    RaiseError("Glyph sequence count %d does not fit the %d bytes that remain", {aCount, aStream.Remaining()});
  const ILayoutFont& font = *fFeatureSet->fLayoutFont;
  bool valid = true;
  for (int i = 0; i < aCount; ++i) {
    const int g = ReadBigEndianWord(aStream);
    const bool ok = font.ValidGlyphId(g);
    aTarget.Add(fFeatureSet->fGlyphClasses.ForceByGlyphId(ok ? g : 0));
    valid = valid && ok;
  }
  return valid;
}

bool TAbstractChainedContextLookupSub::ReadContextRule(TStream& aStream, TContextRule& aRule, int aFirstGlyph) {
  if (!ReadGlyphSequence(aStream, ReadBigEndianWord(aStream), aRule.fBackTrack)) return false;
  const int inputCount = ReadBigEndianWord(aStream);
  aRule.fInput.Add(fFeatureSet->fGlyphClasses.ForceByGlyphId(aFirstGlyph));
  if (!ReadGlyphSequence(aStream, inputCount > 0 ? inputCount - 1 : 0, aRule.fInput)) return false;
  if (!ReadGlyphSequence(aStream, ReadBigEndianWord(aStream), aRule.fLookAhead)) return false;
  ReadCountedSubstLookupRecords(aStream, aRule);
  return true;
}

namespace {

// The classes of a class definition: class 0, then one class per number.
void ClassDefToClasses(TOpenTypeFeatureSet& aFeatureSet, const TOTClassDef& aClassDef, TGlyphClassReferenceList& aList) {
  TGlyphClassList& classes = aFeatureSet.fGlyphClasses;
  aList.Add(classes.Class0());
  for (int k = 1; k < aClassDef.GetClassCount(); ++k) {
    auto created = std::make_unique<TGlyphClass>(&aFeatureSet, TGlyphClassSource::gcsFont);
    created->AddGlyphByIDs(aClassDef.GetClass(k));
    TGlyphClass* registered = nullptr;
    if (classes.ForceByClass(std::move(created), registered)) classes.CreateUniqueContextClassName(*registered);
    aList.Add(registered);
  }
}

}  // namespace

void TAbstractChainedContextLookupSub::ReadContextFormat2(TStream& aStream, int64_t aStart) {
  ReadBigEndianWord(aStream);  // the coverage repeats what the class rule sets say
  uint16_t classDefOffsets[3];
  for (uint16_t& offset : classDefOffsets) offset = ReadBigEndianWord(aStream);
  const std::vector<uint16_t> sets = ReadOffsets(aStream, "Class rule set");
  TChainedContextFormat2Helper lists(fFeatureSet);
  TGlyphClassReferenceList* targets[3] = {&lists.fBackTrack, &lists.fInput, &lists.fLookahead};
  const int glyphCount = fFeatureSet->fLayoutFont ? fFeatureSet->fLayoutFont->GlyphCount() : cMaxGlyphCount;
  for (int kind = 0; kind < 3; ++kind) {
    TOTClassDef classDef;
    if (classDefOffsets[kind] != 0) {
      SeekTo(aStream, aStart + classDefOffsets[kind]);
      classDef.LoadFromStream(aStream, glyphCount);
    }
    ClassDefToClasses(*fFeatureSet, classDef, *targets[kind]);
  }
  const TGlyphClassReferenceList* defs[3] = {&lists.fBackTrack, &lists.fInput, &lists.fLookahead};
  for (int i = 0; i < std::min(lists.fInput.Count(), static_cast<int>(sets.size())); ++i) {
    if (sets[static_cast<size_t>(i)] == 0) continue;
    SeekTo(aStream, aStart + sets[static_cast<size_t>(i)]);
    ReadClassRuleSet(aStream, defs, i);
  }
  SetExclusionClasses(lists);
}

bool TAbstractChainedContextLookupSub::ReadClassRule(TStream& aStream,
                                                     const TGlyphClassReferenceList* const aClassDefs[3],
                                                     TContextRule& aRule, int aClassIndex) {
  bool valid = ReadClassSequence(aStream, ReadBigEndianWord(aStream), *aClassDefs[0], aRule.fBackTrack);
  aRule.fInput.Add((*aClassDefs[1])[aClassIndex]);
  const int inputCount = ReadBigEndianWord(aStream);
  valid = ReadClassSequence(aStream, inputCount > 0 ? inputCount - 1 : 0, *aClassDefs[1], aRule.fInput) && valid;
  valid = ReadClassSequence(aStream, ReadBigEndianWord(aStream), *aClassDefs[2], aRule.fLookAhead) && valid;
  ReadCountedSubstLookupRecords(aStream, aRule);
  return valid;
}

void TAbstractContextBaseLookupSub::SetExclusionClasses(const TChainedContextFormat2Helper& aLists) {
  const TGlyphClassReferenceList* defs[3] = {&aLists.fBackTrack, &aLists.fInput, &aLists.fLookahead};
  TGlyphClassReferenceList* exclusions[3] = {&fBackTrackExcl, &fInputExcl, &fLookAheadExcl};
  for (int kind = 0; kind < 3; ++kind) {
    for (int k = 1; k < defs[kind]->Count(); ++k) {
      TGlyphClass* c = (*defs[kind])[k];
      bool used = false;
      for (const auto& rule : fRules.Items()) {
        const TGlyphClassReferenceList* lists[3] = {&rule->fBackTrack, &rule->fInput, &rule->fLookAhead};
        if (lists[kind]->Contains(c)) used = true;
      }
      if (!used && !exclusions[kind]->Contains(c)) exclusions[kind]->Add(c);
    }
  }
}

bool TAbstractChainedContextLookupSub::ReadCoverageSequence(TStream& aStream, int64_t aStart,
                                                            TGlyphClassReaderOptimizer& aOptimizer,
                                                            TGlyphClassReferenceList& aTarget) {
  const std::vector<uint16_t> offsets = ReadOffsets(aStream, "Coverage");
  const int64_t resume = aStream.Position();
  bool valid = true;
  for (uint16_t offset : offsets) {
    const int64_t at = aStart + offset;
    auto found = aOptimizer.fClasses.find(at);
    if (found != aOptimizer.fClasses.end()) {
      aTarget.Add(found->second);
      continue;
    }
    SeekTo(aStream, at);
    TOpenTypeCoverageTable coverage(fFeatureSet);
    coverage.LoadFromStream(aStream);
    if (coverage.Count() == 0) {
      valid = false;
      break;
    }
    TGlyphClass* c = ClassFromCoverage(*fFeatureSet, coverage);
    aOptimizer.fClasses[at] = c;
    aTarget.Add(c);
  }
  aStream.SetPosition(resume);
  return valid;
}

void TAbstractChainedContextLookupSub::ReadContextFormat3(TStream& aStream, int64_t aStart) {
  auto rule = std::make_unique<TContextRule>(fFeatureSet);
  TGlyphClassReaderOptimizer optimizer;
  const bool valid = ReadCoverageSequence(aStream, aStart, optimizer, rule->fBackTrack) &&
                     ReadCoverageSequence(aStream, aStart, optimizer, rule->fInput) &&
                     ReadCoverageSequence(aStream, aStart, optimizer, rule->fLookAhead);
  if (!valid) return;
  ReadCountedSubstLookupRecords(aStream, *rule);
  fRules.Add(std::move(rule));
}

// --- the non-chaining subtable

bool TAbstractContextLookupSub::ReadContextRule(TStream& aStream, TContextRule& aRule, int aFirstGlyph) {
  const int glyphCount = ReadBigEndianWord(aStream);
  const int substCount = ReadBigEndianWord(aStream);
  if (glyphCount > 0 && static_cast<int64_t>(glyphCount - 1) * 2 > aStream.Remaining())
    RaiseError("Glyph sequence count %d does not fit the %d bytes that remain", {glyphCount, aStream.Remaining()});
  const ILayoutFont& font = *fFeatureSet->fLayoutFont;
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  aRule.fInput.Add(classes.ForceByGlyphId(aFirstGlyph));
  for (int i = 1; i < glyphCount; ++i) {
    const int g = ReadBigEndianWord(aStream);
    aRule.fInput.Add(classes.ForceByGlyphId(font.ValidGlyphId(g) ? g : 0));
  }
  ReadSubstLookupRecords(aStream, aRule, substCount);
  return true;
}

void TAbstractContextLookupSub::ReadContextFormat2(TStream& aStream, int64_t aStart) {
  ReadBigEndianWord(aStream);  // coverage
  const uint16_t classDefOffset = ReadBigEndianWord(aStream);
  const std::vector<uint16_t> sets = ReadOffsets(aStream, "Class rule set");
  if (classDefOffset == 0) RaiseError("ClassDef table offset is 0 ?");
  TChainedContextFormat2Helper lists(fFeatureSet);
  TOTClassDef classDef;
  SeekTo(aStream, aStart + classDefOffset);
  classDef.LoadFromStream(aStream, fFeatureSet->fLayoutFont ? fFeatureSet->fLayoutFont->GlyphCount() : cMaxGlyphCount);
  ClassDefToClasses(*fFeatureSet, classDef, lists.fInput);
  const TGlyphClassReferenceList* defs[3] = {&lists.fInput, &lists.fInput, &lists.fInput};
  for (int i = 0; i < static_cast<int>(sets.size()); ++i) {
    if (sets[static_cast<size_t>(i)] == 0 || i >= lists.fInput.Count()) continue;
    SeekTo(aStream, aStart + sets[static_cast<size_t>(i)]);
    ReadClassRuleSet(aStream, defs, i);
  }
  // The subtable is written in the chaining form, whose class 0 must not
  // take in the glyphs of the classes no rule uses.
  SetExclusionClasses(lists);
}

bool TAbstractContextLookupSub::ReadClassRule(TStream& aStream, const TGlyphClassReferenceList* const aClassDefs[3],
                                              TContextRule& aRule, int aClassIndex) {
  const int glyphCount = ReadBigEndianWord(aStream);
  const int substCount = ReadBigEndianWord(aStream);
  aRule.fInput.Add((*aClassDefs[1])[aClassIndex]);
  const bool valid = ReadClassSequence(aStream, glyphCount > 0 ? glyphCount - 1 : 0, *aClassDefs[1], aRule.fInput);
  ReadSubstLookupRecords(aStream, aRule, substCount);
  return valid;
}

void TAbstractContextLookupSub::ReadContextFormat3(TStream& aStream, int64_t aStart) {
  const int glyphCount = ReadBigEndianWord(aStream);
  const int substCount = ReadBigEndianWord(aStream);
  if (static_cast<int64_t>(glyphCount) * 2 > aStream.Remaining())
    RaiseError("Coverage count %d does not fit the %d bytes that remain", {glyphCount, aStream.Remaining()});
  std::vector<uint16_t> offsets(static_cast<size_t>(glyphCount));
  for (uint16_t& offset : offsets) offset = ReadBigEndianWord(aStream);
  const int64_t resume = aStream.Position();
  TContextRule* rule = fRules.Add(std::make_unique<TContextRule>(fFeatureSet));
  for (uint16_t offset : offsets) {
    SeekTo(aStream, aStart + offset);
    TOpenTypeCoverageTable coverage(fFeatureSet);
    coverage.LoadFromStream(aStream);
    rule->fInput.Add(ClassFromCoverage(*fFeatureSet, coverage));
  }
  aStream.SetPosition(resume);
  ReadSubstLookupRecords(aStream, *rule, substCount);
}

}  // namespace vf

namespace vf {

void RegisterGSUBContextLookups() {
  RegisterLookupKind<TGSUBChainedContextLookup>(TLookupKind::lkChainingContext);
  RegisterLookupKind<TGSUBRevChainingContextLookup>(TLookupKind::lkReverseChainingContext);
}

}  // namespace vf
