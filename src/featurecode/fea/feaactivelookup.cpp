// Placing the rules of TFEAParser into lookups: the lookup each rule kind
// needs, when a new lookup or subtable starts, and what duplicate and
// conflicting entries do. The rule readers (feaparserrules.cpp) call these.
//
// Cost: the duplicate and overlap tests of singles, pairs and mark bases
// look entries of single-glyph classes up by their classes and scan only
// the entries of real classes, so a kerning file of glyph pairs compiles in
// time linear in its pairs; the pairs of real classes are looked up by
// their glyphs (TPairMatchIndex, TPairOverlapIndex), so class kerning does
// too. The entries a rule expands to (the product of its class sizes) count
// against the glyph-work budget of the parse.
#include <algorithm>

#include "featurecode/fea/feaparser.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// May a rule of kind aNew join a simple substitution lookup whose first
// rule was of kind aFirst? aBlock: inside a named lookup block.
bool CompatibleSimpleKinds(TGSUBSimpleItemType aFirst, TGSUBSimpleItemType aNew, bool aBlock) {
  using K = TGSUBSimpleItemType;
  if (aFirst == aNew) return true;
  const auto pair = [&](K a, K b) { return (aFirst == a && aNew == b) || (aFirst == b && aNew == a); };
  if (pair(K::sitSingle, K::sitMultiple)) return true;
  if (pair(K::sitSingle, K::sitLigature)) return aBlock;
  return false;
}

}  // namespace

void TFEAParser::SpendRuleEntries(const TGlyphClassReferenceList& aClasses, TFEAToken* aToken) {
  const int64_t budget = GlyphWorkBudget();
  int64_t product = 1;
  for (const TGlyphClass* glyphClass : aClasses) {
    const int64_t count = std::max<int64_t>(glyphClass ? glyphClass->Count() : 1, 1);
    // Past the budget the exact product does not matter.
    product = product > budget / count ? budget + 1 : product * count;
  }
  fRuleEntries += product;
  if (fRuleEntries > budget)
    fErrors->RaiseSyntaxError(aToken, Format("Rules too large: more than %d entries for a text of this size and a "
                                             "font of this size",
                                             {budget}));
}

void TFEAParser::PrepareRuleLookup(TActiveLookupData& aData, std::unique_ptr<TAbstractFeatureSetLookup> aLookup,
                                   TFEAToken* aToken) {
  // A named block is one lookup: a rule that needs another kind of lookup
  // than the block's current one would otherwise make a second lookup of
  // the same label, which no reference reaches. (A script or language
  // statement in the block ends its lookup on purpose.)
  if (aData.fLookupToken && aData.fLookup)
    fErrors->RaiseSyntaxError(aToken, std::string("Lookup type different from previous rules in this lookup block"));
  PrepareLookup(aData, std::move(aLookup), aToken);
}

// --- substitutions

void TFEAParser::ForceSimpleLookup(TActiveLookupData& aData, const TGSUBSimpleItem& aEntry, TFEAToken* aToken) {
  const TGSUBSimpleItemType kind = aEntry.ItemType();
  if (kind == TGSUBSimpleItemType::sitInvalid)
    fErrors->RaiseSyntaxError(aToken, std::string("Invalid ligature rule replacement"));
  if (aData.LookupSimple() && !CompatibleSimpleKinds(aData.fLookupItemType, kind, aData.fLookupToken != nullptr)) {
    if (aData.fLookupToken)
      fErrors->RaiseSyntaxError(aToken, std::string("Lookup type different from previous rules in this lookup block"));
    aData.Clear();
  }
  if (aData.LookupSimple()) return;
  PrepareRuleLookup(aData, std::make_unique<TCompilerLookup>(fFeatureSet, TCompilerLookupType::cltSimpleGSUB), aToken);
  aData.fLookupItemType = kind;
}

void TFEAParser::AddSimple(TFEAToken* aToken, std::unique_ptr<TGSUBSimpleItem> aEntry) {
  SpendRuleEntries(aEntry->Input(), aToken);
  ForceSimpleLookup(fActiveLookup, *aEntry, aToken);
  TAbstractGSUBSimpleLookupSub& sub = *fActiveLookup.LookupSimple();
  if (CheckSimpleSubstItem(aToken, sub, false, *aEntry)) return;
  SetDeclaredData(aEntry.get(), aToken);
  sub.Items().Add(std::move(aEntry));
}

TEntryFitValue TFEAParser::HasSimpleInputConflict(const TActiveLookupData& aData, const TGSUBSimpleItem& aEntry) const {
  const TAbstractGSUBSimpleLookupSub* sub = aData.LookupSimple();
  if (!sub) return TEntryFitValue::fvAllow;
  const TGlyphClassReferenceList& input = aEntry.Input();
  for (const auto& existing : sub->Items().Items()) {
    const TGlyphClassReferenceList& other = existing->Input();
    if (other.Count() > input.Count()) continue;
    int covered = 0;
    while (covered < other.Count() && other[covered] && input[covered] && other[covered]->Contains(*input[covered]))
      ++covered;
    if (covered == 0) continue;
    return covered == other.Count() && existing->Output().Matches(aEntry.Output()) ? TEntryFitValue::fvDuplicate
                                                                                   : TEntryFitValue::fvRefuse;
  }
  return TEntryFitValue::fvAllow;
}

TAbstractFeatureSetLookup* TFEAParser::AddHelperSimple(TFEAToken* aToken, std::unique_ptr<TGSUBSimpleItem> aEntry) {
  SpendRuleEntries(aEntry->Input(), aToken);
  switch (HasSimpleInputConflict(fHelperLookup, *aEntry)) {
    case TEntryFitValue::fvRefuse: fHelperLookup.Clear(); break;
    case TEntryFitValue::fvDuplicate: return fHelperLookup.fLookup;
    case TEntryFitValue::fvAllow: break;
  }
  ForceSimpleLookup(fHelperLookup, *aEntry, aToken);
  TAbstractGSUBSimpleLookupSub& sub = *fHelperLookup.LookupSimple();
  if (!CheckSimpleSubstItem(aToken, sub, false, *aEntry)) {
    SetDeclaredData(aEntry.get(), aToken);
    sub.Items().Add(std::move(aEntry));
  }
  return fHelperLookup.fLookup;
}

void TFEAParser::ForceContextLookup(TActiveLookupData& aData, TLookupContextType aTable, TFEAToken* aToken) {
  const bool otherTable = aTable == TLookupContextType::ctGSUB ? aData.IsLookupContextGPOS() : aData.IsLookupContextGSUB();
  if (otherTable) {
    if (aData.fLookupToken) Error("Lookup can not mix GSUB and GPOS");
    aData.Clear();
  }
  if (!aData.LookupContext()) {
    PrepareRuleLookup(aData, std::make_unique<TCompilerLookupContext>(fFeatureSet), aToken);
  }
  if (auto* context = dynamic_cast<TCompilerLookupContext*>(aData.fLookup)) context->SetLookupContextType(aTable);
}

void TFEAParser::AddContextRule(std::unique_ptr<TContextRule> aRule, TLookupContextType aTable, TFEAToken* aToken) {
  ForceContextLookup(fActiveLookup, aTable, aToken);
  fActiveLookup.LookupContext()->fRules.Add(std::move(aRule));
}

void TFEAParser::ForceReverseLookup(TActiveLookupData& aData, TFEAToken* aToken) {
  // Each reverse chaining subtable holds one rule.
  if (aData.LookupReverseContext()) {
    StartSubtable(aData, nullptr);
    return;
  }
  PrepareRuleLookup(aData, std::make_unique<TGSUBRevChainingContextLookup>(fFeatureSet), aToken);
  fHelperLookup.Clear();
}

// --- positioning

void TFEAParser::ForceSingleLookup(TActiveLookupData& aData, TFEAToken* aToken) {
  if (!aData.LookupSingle()) PrepareRuleLookup(aData, std::make_unique<TGPOSSingleLookup>(fFeatureSet), aToken);
}

TGPOSPairLookupSub* TFEAParser::ForcePairLookup(TActiveLookupData& aData, TFEAToken* aToken) {
  if (TGPOSPairLookupSub* sub = aData.LookupPair()) return sub;
  PrepareRuleLookup(aData, std::make_unique<TGPOSPairLookup>(fFeatureSet), aToken);
  aData.LookupPairSource = TGlyphClassSource::gcsUndefined;
  return aData.LookupPair();
}

void TFEAParser::ForceCursiveLookup(TActiveLookupData& aData, TFEAToken* aToken) {
  if (!aData.LookupCursive()) PrepareRuleLookup(aData, std::make_unique<TGPOSCursiveLookup>(fFeatureSet), aToken);
}

void TFEAParser::ForceMarkToBaseLookup(TActiveLookupData& aData, TFEAToken* aToken) {
  if (!aData.LookupMarkToBase())
    PrepareRuleLookup(aData, std::make_unique<TGPOSMarkToXXXLookup>(fFeatureSet, TMarkType::mtMarkToBase), aToken);
}

void TFEAParser::ForceMarkToLigatureLookup(TActiveLookupData& aData, TFEAToken* aToken) {
  if (!aData.LookupMarkToLigature())
    PrepareRuleLookup(aData, std::make_unique<TGPOSMarkToLigatureLookup>(fFeatureSet), aToken);
}

void TFEAParser::ForceMarkToMarkLookup(TActiveLookupData& aData, TFEAToken* aToken) {
  if (!aData.LookupMarkToMark()) PrepareRuleLookup(aData, std::make_unique<TGPOSMarkToMarkLookup>(fFeatureSet), aToken);
}

namespace {

// The first single of the subtable with an equal class, and the first one
// whose class overlaps without being equal.
struct TSingleMatch {
  const TGPOSSingle* fEqual = nullptr;
  const TGPOSSingle* fOverlap = nullptr;
};

}  // namespace

void TFEAParser::AddSingle(TFEAToken* aToken, TGlyphClass* aClass, const TGPOSValueLayers& aValues) {
  SpendRuleEntries(TGlyphClassReferenceList(fFeatureSet), aToken);
  ForceSingleLookup(fActiveLookup, aToken);
  TGPOSSingleLookupSub& sub = *fActiveLookup.LookupSingle();
  if (aValues.AllEmpty()) fErrors->RaiseWarning(aToken, "Empty single \"%s\"", {aClass->DisplayName()});
  TSubtableIndex& index = IndexOf(&sub);
  TSingleMatch match;
  const auto look = [&](const TGPOSSingle& aOther) {
    if (!match.fEqual && aOther.fGlyphClass->Matches(*aClass)) match.fEqual = &aOther;
    else if (!match.fOverlap && aOther.fGlyphClass != aClass && aOther.fGlyphClass->OverlapsWith(*aClass))
      match.fOverlap = &aOther;
  };
  if (aClass->IsSingleClass()) {
    const auto found = index.fGlyphSingles.find(aClass);
    if (found != index.fGlyphSingles.end()) match.fEqual = found->second;
    for (const TGPOSSingle* other : index.fClassSingles) look(*other);
  } else {
    for (const auto& other : sub.Items().Items()) look(*other);
  }
  if (match.fEqual) {
    fErrors->RaiseWarning(aToken, "Ignore duplicate single \"%s\"", {aClass->DisplayName()});
    return;
  }
  if (match.fOverlap)
    fErrors->RaiseWarning(aToken, "Class overlap detected in single \"%s\", \"%s\"",
                          {aClass->DisplayName(), match.fOverlap->fGlyphClass->DisplayName()});
  auto single = std::make_unique<TGPOSSingle>(fFeatureSet, aClass);
  single->fLayers->Assign(aValues);
  SetDeclaredData(single.get(), aToken);
  if (aClass->IsSingleClass()) index.fGlyphSingles.emplace(aClass, single.get());
  else index.fClassSingles.push_back(single.get());
  sub.Items().Add(std::move(single));
}

TAbstractFeatureSetLookup* TFEAParser::AddHelperSingle(TFEAToken* aToken, TGlyphClass* aClass,
                                                       const TGPOSValueLayers& aValues) {
  ForceSingleLookup(fHelperLookup, aToken);
  if (aValues.AllEmpty()) fErrors->RaiseWarning(aToken, "Empty single \"%s\"", {aClass->DisplayName()});
  bool fresh = false;
  for (const auto& other : fHelperLookup.LookupSingle()->Items().Items()) {
    if (other->fGlyphClass->Matches(*aClass)) {
      if (other->fLayers->Matches(aValues)) return fHelperLookup.fLookup;
      fresh = true;
      break;
    }
    if (other->fGlyphClass->OverlapsWith(*aClass)) {
      fresh = true;
      break;
    }
  }
  if (fresh) {
    fHelperLookup.Clear();
    ForceSingleLookup(fHelperLookup, aToken);
  }
  auto single = std::make_unique<TGPOSSingle>(fFeatureSet, aClass);
  single->fLayers->Assign(aValues);
  SetDeclaredData(single.get(), aToken);
  fHelperLookup.LookupSingle()->Items().Add(std::move(single));
  return fHelperLookup.fLookup;
}

uint64_t TFEAParser::TSubtableIndex::TPairKeyOf::operator()(const TGPOSPair& aPair) const {
  return PairKey(aPair.fClassFirst, aPair.fClassSecond);
}

namespace {

// The order of the glyph pairs of single-glyph classes: by the first glyph's
// index, then the second's; 0 for a class without a glyph in the font.
uint64_t GlyphPairOrder(const TGlyphClass* aFirst, const TGlyphClass* aSecond) {
  for (const TGlyphClass* glyphClass : {aFirst, aSecond})
    if (glyphClass->fGlyphs.empty() || !glyphClass->fGlyphs.front()) return 0;
  const int first = aFirst->PrimaryGlyphIndex(), second = aSecond->PrimaryGlyphIndex();
  if (first < 0 || second < 0) return 0;
  return (static_cast<uint64_t>(first) + 1) << 32 | (static_cast<uint64_t>(second) + 1);
}

}  // namespace

void TFEAParser::TSubtableIndex::IndexRisingGlyphPairs() {
  if (!fGlyphPairsRising) return;
  fGlyphPairsRising = false;
  fGlyphPairs.Reserve(fRisingGlyphPairs.size());
  for (const TGPOSPair* pair : fRisingGlyphPairs) fGlyphPairs.Add(PairKey(pair->fClassFirst, pair->fClassSecond), pair);
  fRisingGlyphPairs = std::vector<const TGPOSPair*>();
}

const TGPOSPair* TFEAParser::TSubtableIndex::FindGlyphPair(const TGlyphClass* aFirst, const TGlyphClass* aSecond,
                                                           uint64_t aOrder) {
  if (fGlyphPairsRising) {
    // Past every waiting pair, so equal to none.
    if (aOrder > fLastGlyphOrder) return nullptr;
    IndexRisingGlyphPairs();
  }
  return fGlyphPairs.Find(PairKey(aFirst, aSecond), [&](const TGPOSPair* aPair) {
    return aPair->fClassFirst == aFirst && aPair->fClassSecond == aSecond;
  });
}

void TFEAParser::TSubtableIndex::AddGlyphPair(const TGlyphClass* aFirst, const TGlyphClass* aSecond,
                                              const TGPOSPair* aPair, uint64_t aOrder) {
  if (fGlyphPairsRising) {
    if (aOrder > fLastGlyphOrder) {
      fRisingGlyphPairs.push_back(aPair);
      fLastGlyphOrder = aOrder;
      return;
    }
    IndexRisingGlyphPairs();
  }
  fGlyphPairs.Add(PairKey(aFirst, aSecond), aPair);
}

namespace {

// aSource's values into aTarget as Assign puts them, moved when that is the
// same: one layer, at a master of the font, taking part in interpolation.
void TakeValues(TGPOSValueLayers& aTarget, TGPOSValueLayers& aSource) {
  IGPOSValueFont* font = aTarget.fFeatureSet;
  if (font && aSource.fFeatureSet == font && aSource.Count() == 1 &&
      aSource.KeptByAssign([&](const TFontMaster* aMaster) {
        // The default master first: the one layer of a font without variations.
        if (aMaster && aMaster == font->DefaultMaster()) return true;
        for (int i = 0; i < font->MasterCount(); ++i)
          if (font->Master(i) == aMaster) return true;
        return false;
      })) {
    aTarget.TakeLayers(aSource);
    return;
  }
  aTarget.Assign(aSource);
}

}  // namespace

void TFEAParser::AddPair(TFEAToken* aToken, TGlyphClass* aFirst, TGlyphClass* aSecond, TGPOSValueLayers& aFirstValues,
                         TGPOSValueLayers& aSecondValues, bool aEnumerated) {
  TGlyphClassReferenceList classes(fFeatureSet);
  if (aEnumerated) {
    classes.Add(aFirst);
    classes.Add(aSecond);
  }
  SpendRuleEntries(classes, aToken);
  TActiveLookupData& data = fActiveLookup;
  TGPOSPairLookupSub* sub = ForcePairLookup(data, aToken);
  const bool glyphPair = aFirst->IsSingleClass() && aSecond->IsSingleClass();
  // The order of a glyph pair counts while its subtable's pairs rise: worked
  // out once for the look-up and the add.
  uint64_t order = 0;
  bool ordered = false;
  const auto orderIn = [&](const TSubtableIndex& aIndex) {
    if (aIndex.fGlyphPairsRising && !ordered) {
      order = GlyphPairOrder(aFirst, aSecond);
      ordered = true;
    }
    return order;
  };
  // The subtable whose index was searched for this glyph pair, in vain.
  const TGPOSPairLookupSub* searched = nullptr;
  if (!aEnumerated) {
    TSubtableIndex& index = IndexOf(sub);
    const TGPOSPair* existing = nullptr;
    if (glyphPair) {
      existing = index.FindGlyphPair(aFirst, aSecond, orderIn(index));
    }
    if (!existing) existing = index.fClassPairMatches.Find(index.fClassPairs, *aFirst, *aSecond);
    if (existing) {
      fErrors->RaiseWarning(aToken, "Ignore duplicate pair \"%s\", \"%s\"",
                            {existing->fClassFirst->DisplayName(), existing->fClassSecond->DisplayName()});
      return;
    }
    if (glyphPair) searched = sub;
  }
  auto pair = std::make_unique<TGPOSPair>(fFeatureSet, aFirst, aSecond);
  TakeValues(*pair->fLayersFirst, aFirstValues);
  TakeValues(*pair->fLayersSecond, aSecondValues);
  if (aEnumerated) {
    if (data.LookupPairSource == TGlyphClassSource::gcsFont && !sub->fPairPosFormat1) {
      CloseSubtable(data);
      StartSubtable(data, aToken);
      sub = data.LookupPair();
    }
    data.LookupPairSource = TGlyphClassSource::gcsSingle;
    sub->fPairPosFormat1 = true;
  } else {
    const bool classKind =
        aFirst->fSource == TGlyphClassSource::gcsFont || aSecond->fSource == TGlyphClassSource::gcsFont;
    if (!sub->fPairPosFormat1) {
      // Two pairs of single-glyph classes never overlap but when equal.
      TSubtableIndex& index = IndexOf(sub);
      if (glyphPair) ReportPairOverlap(aToken, *sub, *pair, index.fClassPairOverlaps.Find(index.fClassPairs, *pair));
      else ReportPairOverlap(aToken, *sub, *pair, index.fPairOverlaps.Find(sub->Items().Items(), *pair));
    }
    if (data.LookupPairSource == TGlyphClassSource::gcsSingle && classKind) {
      CloseSubtable(data);
      StartSubtable(data, aToken);
      sub = data.LookupPair();
    }
    // Class pairs mark their subtable, fresh ones too, so that enumerated
    // pairs after them start a glyph-pair subtable of their own.
    if (classKind) data.LookupPairSource = TGlyphClassSource::gcsFont;
  }
  RememberPairToken(pair.get(), aToken);
  TSubtableIndex& index = IndexOf(sub);
  if (glyphPair && (searched == sub || !index.FindGlyphPair(aFirst, aSecond, orderIn(index))))
    index.AddGlyphPair(aFirst, aSecond, pair.get(), orderIn(index));
  else index.fClassPairs.push_back(pair.get());
  sub->Items().Add(std::move(pair));
}

void TFEAParser::ClearPairTokens() {
  fPairTokens.clear();
  fPairTokenIndex.clear();
  fPairTokensIndexed = 0;
}

namespace {

// aText is aOwn, a text ended by NUL.
bool IsText(std::string_view aText, const char* aOwn) {
  for (const char c : aText)
    if (*aOwn++ != c) return false;
  return *aOwn == 0;
}

}  // namespace

void TFEAParser::RememberPairToken(const TGPOSPair* aPair, TFEAToken* aToken) {
  TPairToken& entry =
      fPairTokens.emplace_back(TPairToken{aPair, nullptr, aToken->Source(), aToken->Line(), aToken->Col(), TFEAKeyword()});
  // The keyword's own text is what a copy made again shows.
  if (aToken->TokenType() == TFEATokenType::ttKeyword && fTokens->Streaming() &&
      !aToken->HasMark(TAbstractToken::kKeptMark) && IsText(aToken->Text(), FEAKeywordText(aToken->Keyword())))
    entry.fKeyword = aToken->Keyword();
  else
    entry.fToken = KeepToken(aToken);
}

TFEAToken* TFEAParser::PairDeclToken(const TGPOSPair& aPair) {
  for (; fPairTokensIndexed < fPairTokens.size(); ++fPairTokensIndexed)
    fPairTokenIndex[fPairTokens[fPairTokensIndexed].fPair] = fPairTokensIndexed;  // a later pair at a freed one's address
  const auto found = fPairTokenIndex.find(&aPair);
  if (found == fPairTokenIndex.end()) return TAbstractOTLFParser<TFEAToken>::PairDeclToken(aPair);
  TPairToken& entry = fPairTokens[found->second];
  if (!entry.fToken) {
    entry.fToken = fTokens->NewKeptToken(entry.fLine, entry.fCol);
    entry.fToken->SetKeyword(entry.fKeyword, FEAKeywordText(entry.fKeyword));
    entry.fToken->SetSource(entry.fSource);
  }
  return entry.fToken;
}

TEntryFitValue TFEAParser::HasMarkToConflict(const TActiveLookupData& aData, const TGlyphClass& aMark) const {
  const TGPOSMarkToXXXLookupSub* sub = aData.LookupMarkTo();
  if (!sub) return TEntryFitValue::fvAllow;
  for (const TGlyphClass* mark : *sub->fMarks) {
    if (mark->Matches(aMark)) return TEntryFitValue::fvDuplicate;
    if (mark->OverlapsWith(aMark)) return TEntryFitValue::fvRefuse;
  }
  return TEntryFitValue::fvAllow;
}

}  // namespace vf
