#include "featurecode/writers/feadecompiler.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <ctime>
#include <set>

#include "featurecode/fea/featokens.h"
#include "fontdata/fontreferencetables.h"
#include "fontdata/gposvalues.h"
#include "fontdata/opentypetags.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/glyphnameranges.h"
#include "foundation/codepointnotation.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "layout/featureparams.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

std::string TagText(uint32_t aTag) { return ScriptTagToAnsiString(aTag); }

std::string IntText(int aValue) { return std::to_string(aValue); }

bool TagLessThan(uint32_t a, uint32_t b) { return TagText(a) < TagText(b); }

int ScriptRank(uint32_t aTag) {
  if (aTag == OTTag("DFLT")) return 0;
  return aTag == OTTag("latn") ? 1 : 2;
}

bool FeaLess(uint32_t aScriptA, uint32_t aLanguageA, uint32_t aScriptB, uint32_t aLanguageB) {
  if (ScriptRank(aScriptA) != ScriptRank(aScriptB)) return ScriptRank(aScriptA) < ScriptRank(aScriptB);
  if (aScriptA != aScriptB) return TagLessThan(aScriptA, aScriptB);
  if ((aLanguageA == 0) != (aLanguageB == 0)) return aLanguageA == 0;
  return TagLessThan(aLanguageA, aLanguageB);
}

uint32_t ScriptOf(const TOpenTypeFeatureLanguage& aLanguage) { return aLanguage.fParent->fParent->fTag; }

bool IsVerticalFeature(uint32_t aTag) {
  return aTag == OTTag("vhal") || aTag == OTTag("vpal") || aTag == OTTag("vkrn") || aTag == OTTag("valt");
}

// Every run of control characters one blank, then trimmed.
std::string WithoutControls(const std::string& aText) {
  std::string result;
  bool inRun = false;
  for (unsigned char c : aText) {
    if (c < 0x20 || c == 0x7f) {
      if (!inRun) result.push_back(' ');
      inRun = true;
    } else {
      result.push_back(static_cast<char>(c));
      inRun = false;
    }
  }
  return Trim(result);
}

std::string QuotedName(const std::string& aText) {
  std::string result;
  for (char c : aText) {
    if (c == '\\') result += "\\005C";
    else if (c == '"') result += "\\0022";
    // The reader takes no line break inside a string.
    else if (c == '\r' || c == '\n') result += c == '\r' ? "\\000D" : "\\000A";
    else result.push_back(c);
  }
  return "\"" + result + "\"";
}

int16_t Field(const TOTGPOSValue& aValue, int aField) {
  switch (aField) {
    case 0: return aValue.fXPlacement;
    case 1: return aValue.fYPlacement;
    case 2: return aValue.fXAdvance;
    default: return aValue.fYAdvance;
  }
}

}  // namespace

// --- usage types

void TScriptLanguageUsage::ReferenceLookups() {
  for (TAbstractFeatureSetLookup* lookup : fLookups.fItems) lookup->Reference();
}

TScriptLanguageUsage* TScriptLanguageUsageList::Find(uint32_t aScript, uint32_t aLanguage) const {
  for (const auto& item : fItems)
    if (item->fScript == aScript && item->fLanguage == aLanguage) return item.get();
  return nullptr;
}

TScriptLanguageUsage& TScriptLanguageUsageList::Force(uint32_t aScript, uint32_t aLanguage) {
  if (TScriptLanguageUsage* found = Find(aScript, aLanguage)) return *found;
  fItems.push_back(std::make_unique<TScriptLanguageUsage>(aScript, aLanguage));
  return *fItems.back();
}

void TScriptLanguageUsageList::SortByFea() {
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
    return FeaLess(a->fScript, a->fLanguage, b->fScript, b->fLanguage);
  });
}

void TScriptLanguageUsageList::CalcIncludeDefault() {
  for (const auto& def : fItems) {
    if (!def->fIsDefault) continue;
    for (const auto& other : fItems) {
      if (other->fIsDefault || other->fScript != def->fScript) continue;
      bool all = true;
      for (TAbstractFeatureSetLookup* lookup : def->fLookups.fItems)
        if (!other->fLookups.Contains(lookup)) {
          all = false;
          break;
        }
      other->fIncludeDefault = all;
      if (all) other->fLookups.RemoveRange(def->fLookups);
    }
  }
}

void TFeatureUsage::IncludeLookup(const TOpenTypeFeatureLanguage& aLanguage, TAbstractFeatureSetLookup* aLookup) {
  if (fLowestLookupId == -1 || aLookup->fId234 < fLowestLookupId) fLowestLookupId = aLookup->fId234;
  fUsageList.Force(ScriptOf(aLanguage), aLanguage.fTag).fLookups.AddUnique(aLookup);
}

void TFeatureUsage::CalcUsage(const TLanguageSystems& aLanguageSystems) {
  for (const TOpenTypeFeatureLanguage* language : aLanguageSystems.fItems)
    fUsageList.Force(ScriptOf(*language), language->fTag);
  fUsageList.SortByFea();
  if (fUsageList.fItems.empty()) return;
  std::vector<std::pair<TScriptLanguageUsage*, TLookupList>> full;
  for (const auto& entry : fUsageList.fItems) full.emplace_back(entry.get(), entry->fLookups);
  const TScriptLanguageUsage& first = *fUsageList.fItems.front();
  if (fFeature == OTTag("aalt")) {
    // FEA's aalt has no script or language statements: it holds the
    // lookups of every language system, whichever has them.
    for (const auto& entry : fUsageList.fItems)
      for (TAbstractFeatureSetLookup* lookup : entry->fLookups.fItems) fMutualLookups.AddUnique(lookup);
  }
  for (TAbstractFeatureSetLookup* lookup : first.fLookups.fItems) {
    bool everywhere = true;
    for (const auto& entry : fUsageList.fItems)
      if (!entry->fLookups.Contains(lookup)) {
        everywhere = false;
        break;
      }
    if (everywhere) fMutualLookups.AddUnique(lookup);
  }
  for (const auto& entry : fUsageList.fItems) entry->fLookups.RemoveRange(fMutualLookups);
  fUsageList.CalcIncludeDefault();
  if (fFeature != OTTag("aalt")) CheckByLanguage(std::move(full));
}

void TFeatureUsage::CheckByLanguage(std::vector<std::pair<TScriptLanguageUsage*, TLookupList>> aFull) {
  // What a reader makes of the usual form: a default language gets the
  // common lookups and its own, another language including the default
  // ones the common lookups, its default language's own and its own, one
  // excluding them only its own.
  for (const auto& [entry, lookups] : aFull) {
    TLookupList read = entry->fIncludeDefault || entry->fIsDefault ? fMutualLookups : TLookupList();
    if (!entry->fIsDefault && entry->fIncludeDefault)
      if (const TScriptLanguageUsage* defaultEntry = fUsageList.Find(entry->fScript, 0))
        read.fItems.insert(read.fItems.end(), defaultEntry->fLookups.fItems.begin(), defaultEntry->fLookups.fItems.end());
    read.fItems.insert(read.fItems.end(), entry->fLookups.fItems.begin(), entry->fLookups.fItems.end());
    fByLanguage = fByLanguage || read.fItems != lookups.fItems;
  }
  if (!fByLanguage) return;
  // Language by language: each time the one that names the lowest lookup
  // not named yet; those that name none new after them, in their order.
  std::vector<const TAbstractFeatureSetLookup*> named;
  auto lowestNew = [&](const TLookupList& aLookups) {
    int32_t lowest = INT32_MAX;
    for (const TAbstractFeatureSetLookup* lookup : aLookups.fItems)
      if (std::find(named.begin(), named.end(), lookup) == named.end()) lowest = std::min(lowest, lookup->fId234);
    return lowest;
  };
  while (!aFull.empty()) {
    size_t best = 0;
    for (size_t i = 1; i < aFull.size(); ++i)
      if (lowestNew(aFull[i].second) < lowestNew(aFull[best].second)) best = i;
    for (const TAbstractFeatureSetLookup* lookup : aFull[best].second.fItems) named.push_back(lookup);
    fByLanguageLists.push_back(std::move(aFull[best]));
    aFull.erase(aFull.begin() + static_cast<std::ptrdiff_t>(best));
  }
}

void TFeatureUsage::ReferenceLookups() {
  if (fByLanguage) {
    for (const auto& [entry, lookups] : fByLanguageLists)
      for (TAbstractFeatureSetLookup* lookup : lookups.fItems) lookup->Reference();
    return;
  }
  for (TAbstractFeatureSetLookup* lookup : fMutualLookups.fItems) lookup->Reference();
  for (const auto& entry : fUsageList.fItems) entry->ReferenceLookups();
}

TFeatureUsage& TFeatureLanguageUsageList::ForceFeature(uint32_t aTag) {
  for (const auto& item : fItems)
    if (item->fFeature == aTag) return *item;
  fItems.push_back(std::make_unique<TFeatureUsage>(aTag));
  return *fItems.back();
}

void TFeatureLanguageUsageList::AddLookupUsage(uint32_t aTag, const TOpenTypeFeatureLanguage& aLanguage,
                                               TAbstractFeatureSetLookup* aLookup) {
  ForceFeature(aTag).IncludeLookup(aLanguage, aLookup);
}

void TFeatureLanguageUsageList::SortByLookupId() {
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const auto& a, const auto& b) { return a->fLowestLookupId < b->fLowestLookupId; });
}

void TFeatureLanguageUsageList::CalcUsage(const TLanguageSystems& aLanguageSystems) {
  for (const auto& item : fItems) item->CalcUsage(aLanguageSystems);
}

void TFeatureLanguageUsageList::ReferenceLookups() {
  for (const auto& item : fItems) item->ReferenceLookups();
}

void TFontLocations::AddLocation(const std::string& aName, const std::string& aLocation, TFontMaster* aMaster) {
  fItems.push_back({aName, aLocation, aMaster});
}

std::string TFontLocations::ByMaster(const TFontMaster* aMaster) const {
  for (const TFontLocation& item : fItems)
    if (item.fMaster == aMaster) return item.fName;
  return "UNKNOWN";
}

TFontMaster* TFontLocations::ByName(const std::string& aName) const {
  for (const TFontLocation& item : fItems)
    if (item.fName == aName) return item.fMaster;
  return nullptr;
}

bool TFontLocations::HasName(const std::string& aName) const {
  for (const TFontLocation& item : fItems)
    if (item.fName == aName) return true;
  return false;
}

std::string TFontLocations::ForceUnique(const std::string& aName) const {
  if (!HasName(aName)) return aName;
  for (int i = 1;; ++i)
    if (!HasName(aName + std::to_string(i))) return aName + std::to_string(i);
}

void TFontLocations::PrettySort() {
  std::stable_sort(fItems.begin(), fItems.end(), [](const TFontLocation& a, const TFontLocation& b) {
    const TVarCoordinates& ca = a.fMaster->Coordinates();
    const TVarCoordinates& cb = b.fMaster->Coordinates();
    const int n = std::min(ca.Count(), cb.Count());
    for (int i = 0; i < n; ++i)
      if (ca[i] != cb[i]) return ca[i] < cb[i];
    return ca.Count() < cb.Count();
  });
}

// --- the writer

TFEADecompiler::TFEADecompiler(TOpenTypeFeatureSet* aFeatureSet, const std::string& aFontName,
                               const std::string& aCopyright)
    : TAbstractOpenTypeDecompiler(aFeatureSet, aFontName, aCopyright) {
  fIndentChar = ' ';
  SetIndentSize(4);
}

TFEADecompiler::~TFEADecompiler() = default;

TFontContainer* TFEADecompiler::Font() const { return fFeatureSet ? fFeatureSet->fFontContainer : nullptr; }

std::string TFEADecompiler::EscapeName(const std::string& aText) {
  if (IsFEAKeyword(aText)) return "\\" + aText;
  std::string result = Trim(aText);
  std::replace(result.begin(), result.end(), ' ', '_');
  return result;
}

bool TFEADecompiler::IsEmptyNamedClass(const TGlyphClass* aClass) const {
  return aClass && !aClass->IsSingleClass() && aClass->fGlyphs.empty();
}

std::string TFEADecompiler::ClassReference(const TGlyphClass& aClass, bool aForce) const {
  if (!aClass.IsSingleClass() || aForce) return EscapeName("@" + aClass.Name());
  return EscapeName(aClass.DisplayName());
}

std::string TFEADecompiler::ClassText(const TGlyphClass* aClass) {
  if (!aClass) {
    fStatementUsesEmptyClass = true;
    return "[]";
  }
  if (IsEmptyNamedClass(aClass)) fStatementUsesEmptyClass = true;
  return ClassReference(*aClass, false);
}

std::string TFEADecompiler::ClassContentText(const TGlyphClass& aClass) const { return GlyphListText(aClass.fGlyphs); }

std::string TFEADecompiler::GlyphListText(const std::vector<TGlyphContainer*>& aGlyphs) const {
  std::string text;
  for (int i = 0; i < static_cast<int>(aGlyphs.size()); ++i) {
    if (!text.empty()) text.push_back(' ');
    TGlyphNameRun run;
    FindGlyphRangeRun(aGlyphs, i, run);
    // Digit-name runs ("zero-nine") are left to single names: other FEA
    // compilers read a range only as letters or numbers stepping in place.
    if (run.vLoopType != TLoopType::ltNone && run.vLoopType != TLoopType::ltDigit && run.vLast >= i + 2) {
      text += EscapeName(aGlyphs[static_cast<size_t>(i)]->GetGlyphName());
      text += "-";
      text += EscapeName(aGlyphs[static_cast<size_t>(run.vLast)]->GetGlyphName());
      i = run.vLast;
    } else {
      text += EscapeName(aGlyphs[static_cast<size_t>(i)]->GetGlyphName());
    }
  }
  return text;
}

void TFEADecompiler::WriteStatement(const std::string& aText) {
  if (fStatementUsesEmptyClass) {
    fStatementUsesEmptyClass = false;
    AddWarning("A rule that uses an empty class is written as a comment: " + aText);
    WriteLine("# " + aText + " # uses an empty class");
    return;
  }
  WriteLine(aText);
}

// --- usage analysis

void TFEADecompiler::AddGlobalLookup(TAbstractFeatureSetLookup* aLookup) {
  TLookupList used;
  aLookup->GetUsedLookups(used, 5);
  for (TAbstractFeatureSetLookup* lookup : used.fItems) fGlobalLookups.AddUnique(lookup);
  fGlobalLookups.AddUnique(aLookup);
}

void TFEADecompiler::PrepareUsage() {
  TOpenTypeFeatureSet& set = *fFeatureSet;
  set.fLookups.NeedIds();
  for (int s = 0; s < set.fScripts.Count(); ++s) {
    TOpenTypeFeatureScript& script = *set.fScripts[s];
    std::vector<TOpenTypeFeatureLanguage*> languages;
    if (script.fDefaultLanguage) languages.push_back(script.fDefaultLanguage.get());
    for (int l = 0; l < script.fLanguages.Count(); ++l) languages.push_back(script.fLanguages[l]);
    for (TOpenTypeFeatureLanguage* language : languages) {
      fLanguageSystems.fItems.push_back(language);
      for (TOpenTypeFeature* feature : language->fFeatures) {
        fFeaturesAll.ForceFeature(feature->fTag);
        for (TAbstractFeatureSetLookup* lookup : feature->fLookups)
          fFeaturesAll.AddLookupUsage(feature->fTag, *language, lookup);
      }
    }
  }
  // The reader refuses a language system after the first feature; each is
  // written once.
  std::stable_sort(fLanguageSystems.fItems.begin(), fLanguageSystems.fItems.end(),
                   [](const TOpenTypeFeatureLanguage* a, const TOpenTypeFeatureLanguage* b) {
                     return FeaLess(ScriptOf(*a), a->fTag, ScriptOf(*b), b->fTag);
                   });
  fFeaturesAll.SortByLookupId();
  fFeaturesAll.CalcUsage(fLanguageSystems);

  auto addTag = [](std::vector<uint32_t>& aTags, uint32_t aTag) {
    if (std::find(aTags.begin(), aTags.end(), aTag) == aTags.end()) aTags.push_back(aTag);
  };
  for (int f = 0; f < set.fFeatures.Count(); ++f) {
    TOpenTypeFeature& feature = *set.fFeatures[f];
    for (TAbstractFeatureSetLookup* lookup : feature.fLookups) {
      if (lookup->IsGPOS()) {
        fLookupsGPOS.AddUnique(lookup);
        addTag(fFeaturesGPOS, feature.fTag);
      } else {
        fLookupsGSUB.AddUnique(lookup);
        addTag(fFeaturesGSUB, feature.fTag);
      }
    }
  }
  for (int i = 0; i < set.fLookups.Count(); ++i) {
    TAbstractFeatureSetLookup* lookup = set.fLookups[i];
    (lookup->IsGPOS() ? fLookupsGPOS : fLookupsGSUB).AddUnique(lookup);
  }
  std::sort(fFeaturesGPOS.begin(), fFeaturesGPOS.end(), TagLessThan);
  std::sort(fFeaturesGSUB.begin(), fFeaturesGSUB.end(), TagLessThan);

  // a. the nested set, reverse chaining references included
  set.ClearReferences();
  for (int i = 0; i < set.fLookups.Count(); ++i) set.fLookups[i]->ReferenceLookups(true);
  std::vector<TAbstractFeatureSetLookup*> nested;
  for (int i = 0; i < set.fLookups.Count(); ++i)
    if (set.fLookups[i]->fRefCount > 0) nested.push_back(set.fLookups[i]);
  // b. nested lookups of context lookups
  set.ClearReferences();
  for (int i = 0; i < set.fLookups.Count(); ++i) set.fLookups[i]->ReferenceLookups(false);
  for (int i = 0; i < set.fLookups.Count(); ++i)
    if (set.fLookups[i]->fRefCount > 0) AddGlobalLookup(set.fLookups[i]);
  // c. lookups of the substitute features of feature variations
  set.ClearReferences();
  for (int v = 0; v < set.fVariations.Count(); ++v) {
    TOpenTypeFeatureVariation& variation = *set.fVariations[v];
    for (int s = 0; s < variation.fSubstitutions.Count(); ++s)
      if (TOpenTypeFeature* to = variation.fSubstitutions[s]->fFeatureTo)
        for (TAbstractFeatureSetLookup* lookup : to->fLookups) lookup->Reference();
  }
  for (int i = 0; i < set.fLookups.Count(); ++i)
    if (set.fLookups[i]->fRefCount > 0) AddGlobalLookup(set.fLookups[i]);
  // d. lookups used in two or more places, or nowhere
  set.ClearReferences();
  fFeaturesAll.ReferenceLookups();
  for (int i = 0; i < set.fLookups.Count(); ++i) {
    TAbstractFeatureSetLookup* lookup = set.fLookups[i];
    const bool isNested = std::find(nested.begin(), nested.end(), lookup) != nested.end();
    if (lookup->fRefCount == 1 || (isNested && lookup->fRefCount == 0)) continue;
    AddGlobalLookup(lookup);
  }
  PlanFeatureBlocks();
  OrderLookupDefinitions();
  // e.
  set.UpdateReferenceCounters();
  // A name that escaping changes names no glyph when it is read back.
  if (TFontContainer* font = Font())
    for (int g = 0; g < font->GlyphCount(); ++g) {
      const std::string& name = font->Items(g)->GetGlyphName();
      if (IsFEAKeyword(name)) continue;
      const std::string written = EscapeName(name);
      if (written != name) AddWarning("The glyph name \"" + name + "\" is written as \"" + written + "\"");
    }
}

std::vector<TAbstractFeatureSetLookup*> TFEADecompiler::BodyLookups(const TFeatureUsage& aUsage) {
  std::vector<TAbstractFeatureSetLookup*> named;
  auto add = [&](const TLookupList& aList) {
    for (TAbstractFeatureSetLookup* lookup : aList.fItems)
      if (std::find(named.begin(), named.end(), lookup) == named.end()) named.push_back(lookup);
  };
  if (aUsage.fByLanguage) {
    for (const auto& [entry, lookups] : aUsage.fByLanguageLists) add(lookups);
    return named;
  }
  add(aUsage.fMutualLookups);
  if (aUsage.fFeature != OTTag("aalt"))
    for (const auto& entry : aUsage.fUsageList.fItems) add(entry->fLookups);
  return named;
}

void TFEADecompiler::PlanFeatureBlocks() {
  fFeatureBlocks.clear();
  fFeatureBlocks.reserve(fFeaturesAll.fItems.size());
  // Per feature the lookups its body names, each with its place there, and
  // those not written yet.
  struct TFeatureLookups {
    TFeatureUsage* fUsage;
    std::map<const TAbstractFeatureSetLookup*, size_t> fPlace;
    std::set<const TAbstractFeatureSetLookup*> fPending;
  };
  std::vector<TFeatureLookups> features;
  std::vector<const TAbstractFeatureSetLookup*> lookups;
  for (const auto& usage : fFeaturesAll.fItems) {
    const std::vector<TAbstractFeatureSetLookup*> named = BodyLookups(*usage);
    // Features without lookups, and aalt (whose rules make lookups of the
    // reader's own), in one block each, first.
    if (usage->fFeature == OTTag("aalt") || named.empty()) {
      fFeatureBlocks.push_back({usage.get(), {}, true, true});
      continue;
    }
    TFeatureLookups& feature = features.emplace_back();
    feature.fUsage = usage.get();
    for (size_t i = 0; i < named.size(); ++i) {
      feature.fPlace.emplace(named[i], i);
      feature.fPending.insert(named[i]);
      if (std::find(lookups.begin(), lookups.end(), named[i]) == lookups.end()) lookups.push_back(named[i]);
    }
  }
  std::sort(lookups.begin(), lookups.end(), [](const TAbstractFeatureSetLookup* a, const TAbstractFeatureSetLookup* b) {
    return a->fId234 < b->fId234;
  });
  std::set<const TFeatureUsage*> begun;
  TFeatureLookups* current = nullptr;
  size_t lastPlace = 0;
  auto startBlock = [&](TFeatureLookups& aFeature, const TAbstractFeatureSetLookup* aUpTo) {
    TFeatureBlock& block = fFeatureBlocks.emplace_back();
    block.fUsage = aFeature.fUsage;
    block.fFirst = begun.insert(aFeature.fUsage).second;
    for (auto it = aFeature.fPending.begin(); it != aFeature.fPending.end();)
      if (!aUpTo || (*it)->fId234 <= aUpTo->fId234) {
        block.fLookups.push_back(*it);
        it = aFeature.fPending.erase(it);
      } else {
        ++it;
      }
    current = &aFeature;
  };
  // Each lookup in list order goes to the block being written when its
  // feature has it and names it after the lookups the block names first;
  // else a block of the first feature that has it begins, with that
  // feature's lookups the blocks before named.
  for (const TAbstractFeatureSetLookup* lookup : lookups) {
    if (current && current->fPending.count(lookup) && current->fPlace[lookup] > lastPlace) {
      current->fPending.erase(lookup);
      fFeatureBlocks.back().fLookups.push_back(lookup);
      lastPlace = current->fPlace[lookup];
      continue;
    }
    TFeatureLookups* next = current && current->fPending.count(lookup) ? current : nullptr;
    for (size_t f = 0; f < features.size() && !next; ++f)
      if (features[f].fPending.count(lookup)) next = &features[f];
    if (!next) continue;  // named already by the blocks of every feature that has it
    startBlock(*next, lookup);
    lastPlace = next->fPlace[lookup];
  }
  // What other features named first, in a last block of each feature.
  for (TFeatureLookups& feature : features)
    if (!feature.fPending.empty()) startBlock(feature, nullptr);
}

TLookupList TFEADecompiler::InBlock(const TLookupList& aLookups) const {
  if (!fBlock || fBlock->fAll) return aLookups;
  TLookupList kept;
  for (TAbstractFeatureSetLookup* lookup : aLookups.fItems)
    if (std::find(fBlock->fLookups.begin(), fBlock->fLookups.end(), lookup) != fBlock->fLookups.end())
      kept.fItems.push_back(lookup);
  return kept;
}

void TFEADecompiler::OrderLookupDefinitions() {
  TOpenTypeFeatureSet& set = *fFeatureSet;
  set.fLookups.RebuildIds();
  // The lookups the feature blocks name, in writing order; the rules of
  // aalt make lookups of the compiler's own.
  std::vector<TAbstractFeatureSetLookup*> written;
  for (const TFeatureBlock& block : fFeatureBlocks) {
    if (block.fUsage->fFeature == OTTag("aalt")) continue;
    for (TAbstractFeatureSetLookup* lookup : BodyLookups(*block.fUsage))
      if ((block.fAll || std::find(block.fLookups.begin(), block.fLookups.end(), lookup) != block.fLookups.end()) &&
          std::find(written.begin(), written.end(), lookup) == written.end())
        written.push_back(lookup);
  }
  // Only the order of the lookups that features apply counts, and only
  // within a table (where a lookup that rules call stands is of no
  // matter); the standalone lookups come first.
  for (bool moved = true; moved;) {
    moved = false;
    int32_t last[2] = {-1, -1};
    for (TAbstractFeatureSetLookup* lookup : fGlobalLookups.fItems)
      if (std::find(written.begin(), written.end(), lookup) != written.end())
        last[lookup->IsGPOS()] = std::max(last[lookup->IsGPOS()], lookup->fId234);
    for (TAbstractFeatureSetLookup* lookup : written) {
      if (fGlobalLookups.Contains(lookup)) continue;
      int32_t& before = last[lookup->IsGPOS()];
      if (lookup->fId234 < before) {
        AddGlobalLookup(lookup);
        moved = true;
      } else {
        before = lookup->fId234;
      }
    }
  }
  // Lookup order, the called lookups first.
  std::vector<TAbstractFeatureSetLookup*> ordered, pending(fGlobalLookups.fItems);
  std::sort(pending.begin(), pending.end(),
            [](const TAbstractFeatureSetLookup* a, const TAbstractFeatureSetLookup* b) { return a->fId234 < b->fId234; });
  std::function<void(TAbstractFeatureSetLookup*, int)> place = [&](TAbstractFeatureSetLookup* aLookup, int aDepth) {
    if (std::find(ordered.begin(), ordered.end(), aLookup) != ordered.end()) return;
    if (aDepth < 6) {
      TLookupList used;
      aLookup->GetUsedLookups(used, 2);
      std::vector<TAbstractFeatureSetLookup*> called;
      for (TAbstractFeatureSetLookup* lookup : used.fItems)
        if (lookup != aLookup && fGlobalLookups.Contains(lookup)) called.push_back(lookup);
      std::sort(called.begin(), called.end(), [](const TAbstractFeatureSetLookup* a,
                                                 const TAbstractFeatureSetLookup* b) { return a->fId234 < b->fId234; });
      for (TAbstractFeatureSetLookup* lookup : called) place(lookup, aDepth + 1);
    }
    ordered.push_back(aLookup);
  };
  for (TAbstractFeatureSetLookup* lookup : pending) place(lookup, 0);
  fGlobalLookups.fItems = std::move(ordered);
}

// --- document

void TFEADecompiler::WriteHeading(const std::string& aTitle) {
  RequestEmptyLine();
  WriteLine("#");
  WriteLine("# " + aTitle);
  WriteLine("#");
  RequestEmptyLine();
}

void TFEADecompiler::WriteFeatureSet() {
  PrepareUsage();
  WriteHeader();
  WriteLocations();
  WriteLanguageSystems();
  WriteGlobalClasses();
  WriteMarkClasses();
  WriteGlobalLookups();
  WriteFeatures();
  WriteVariations();
  WriteGDEF();
  WriteBlankLine();
}

void TFEADecompiler::WriteHeader() {
  WriteLine("###");
  WriteLine("# OpenType Layout feature definitions");
  WriteLine("# Format: OpenType feature file specification version 1.27");
  char stamp[32] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M", &local);
  WriteLine(std::string("# Generated on: ") + stamp);
  uint16_t major = 0, minor = 0, build = 0;
  TSystemUtils::AppVersion(major, minor, build);
  WriteLine("# Generated by: " + TSystemUtils::AppName() + " " + IntText(major) + "." + IntText(minor) + "." +
            IntText(build) + ".0");
  WriteLine("# Font name: " + WithoutControls(fFontName));
  WriteLine("# Font copyright: " + WithoutControls(fCopyright));
  WriteLine("#");
  WriteLine("# Totals:");
  WriteLine("# Language systems: " + IntText(static_cast<int>(fLanguageSystems.fItems.size())));
  auto totals = [&](const char* aTable, const TLookupList& aLookups, const std::vector<uint32_t>& aTags) {
    WriteLine(std::string("# ") + aTable + " lookups: " + IntText(aLookups.Count()));
    std::string line = std::string("# ") + aTable + " features: " + IntText(static_cast<int>(aTags.size()));
    if (!aTags.empty()) {
      line += " (";
      for (size_t i = 0; i < aTags.size(); ++i) line += (i ? ", " : "") + TagText(aTags[i]);
      line += ")";
    }
    WriteLine(line);
  };
  totals("GSUB", fLookupsGSUB, fFeaturesGSUB);
  totals("GPOS", fLookupsGPOS, fFeaturesGPOS);
  RequestEmptyLine();
}

void TFEADecompiler::BuildLocations() {
  if (fLocationsBuilt) return;
  fLocationsBuilt = true;
  TFontContainer* font = Font();
  if (!font || !font->IsVariable()) return;
  TFontMasters& masters = font->FontMasters();
  TVariationAxes& axes = font->VariationAxes();
  for (int m = 0; m < masters.Count(); ++m) {
    TFontMaster& master = masters[m];
    std::string location;
    const TVarCoordinates& coordinates = master.Coordinates();
    for (int a = 0; a < axes.Count(); ++a) {
      if (!axes[a].axisUsed) continue;
      const double value = a < coordinates.Count() ? coordinates[a] : axes[a].DesignSpaceDef();
      if (!location.empty()) location += ", ";
      location += Trim(axes[a].AxisTag.ToString()) + "=" + FormatFloatPattern(value, 10, '.') + "d";
    }
    if (location.empty()) continue;
    std::string name;
    for (char c : master.GetName())
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) name.push_back(c);
    // A master name without letters, a keyword ("Base", "Mark") or the word
    // that stands for a missing location would not read back as the name of
    // this location.
    if (name.empty()) name = "Master";
    if (IsFEAKeyword(name) || name == "UNKNOWN") name += "1";
    fLocations.AddLocation(fLocations.ForceUnique(name), location, &master);
  }
  fLocations.PrettySort();
}

void TFEADecompiler::WriteLocations() {
  BuildLocations();
  if (fLocations.fItems.empty()) return;
  WriteHeading("Named locations");
  const TFontMaster* defaultMaster = Font()->FontMasters().DefaultMaster();
  for (const TFontLocation& location : fLocations.fItems)
    WriteLine("locationDef " + location.fLocation + " @" + location.fName + ";" +
              (location.fMaster == defaultMaster ? " # Default" : ""));
  RequestEmptyLine();
}

std::string TFEADecompiler::LanguageSystemText(const TOpenTypeFeatureLanguage& aLanguage) const {
  const uint32_t script = ScriptOf(aLanguage);
  std::string language, languageName;
  if (aLanguage.IsDefault()) {
    language = "dflt";
    languageName = "default";
  } else {
    language = Trim(TagText(aLanguage.fTag));
    languageName = LanguageTagToName(aLanguage.fTag);
  }
  std::string part = language + ";";
  while (part.size() < 5) part.push_back(' ');
  std::string text = "languagesystem " + EscapeName(TagText(script)) + " " + part;
  if (script != OTTag("DFLT")) text += " # " + ScriptTagToName(script) + " " + languageName;
  return text;
}

void TFEADecompiler::WriteLanguageSystems() {
  WriteHeading("Languagesystem definitions");
  for (const TOpenTypeFeatureLanguage* language : fLanguageSystems.fItems) WriteLine(LanguageSystemText(*language));
  RequestEmptyLine();
}

void TFEADecompiler::WriteGlobalClasses() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  if (classes.Count() == 0) return;
  WriteHeading("Global glyph class definitions");
  for (int i = 0; i < classes.Count(); ++i) {
    const TGlyphClass& glyphClass = *classes[i];
    if (glyphClass.IsSingleClass()) continue;
    if (glyphClass.fGlyphs.empty()) {
      // "@X = [];" does not read back.
      AddWarning("The class " + ClassReference(glyphClass, true) + " holds no glyphs and is left out");
      WriteLine("# " + ClassReference(glyphClass, true) + " holds no glyphs");
      continue;
    }
    WriteLine(ClassReference(glyphClass, true) + " = [" + ClassContentText(glyphClass) + "];");
  }
  RequestEmptyLine();
}

void TFEADecompiler::WriteMarkClasses() {
  RequestEmptyLine();
  TAnchorClassList& anchorClasses = fFeatureSet->fAnchorClasses;
  for (int i = 0; i < anchorClasses.Count(); ++i)
    if (!anchorClasses[i].fIsCursive) WriteMarkClass(anchorClasses[i]);
  WriteSubsetMarkClasses(nullptr);
  RequestEmptyLine();
}

const std::vector<const TGlyphContainer*>* TFEADecompiler::GlobalMarkClass(const TAnchorClass* aAnchorClass) const {
  for (const auto& entry : fMarkClassGlyphs)
    if (entry.first == aAnchorClass) return &entry.second;
  return nullptr;
}

std::vector<TFEADecompiler::TFEAMarkGroup> TFEADecompiler::MarkGroups(const TGPOSMarkToXXXLookupSub& aSubTable) {
  std::vector<TFEAMarkGroup> groups;
  TFontContainer* font = Font();
  if (!font) return groups;
  const TMarkBaseSetAnchorPairList& pairs = *aSubTable.fPairs;
  // The groups in the order of the pairs; anchor classes without "markClass"
  // statements (cursive ones, names beginning with "#", classes no mark
  // carries) have none.
  for (int p = 0; p < pairs.Count(); ++p) {
    const TAnchorClass* anchorClass = pairs[p]->fAnchorClass;
    if (!anchorClass || !GlobalMarkClass(anchorClass)) continue;
    if (std::none_of(groups.begin(), groups.end(),
                     [&](const TFEAMarkGroup& aGroup) { return aGroup.fAnchorClass == anchorClass; }))
      groups.push_back({anchorClass, {}, {}});
  }
  TGlyphClass marks(fFeatureSet);
  aSubTable.fMarks->GetFlatClass(marks, true);
  marks.SortByGlyphId();
  TGlyphAnchors& anchors = *FeatureSetAnchors();
  for (const TGlyphContainer* mark : marks.fGlyphs) {
    const TAnchorClass* anchorClass = pairs.AnchorClassByGlyph(mark);
    for (TFEAMarkGroup& group : groups)
      if (group.fAnchorClass == anchorClass && anchors.FindAnchorSetMark(mark, anchorClass)) group.fMarks.push_back(mark);
  }
  for (TFEAMarkGroup& group : groups) {
    const std::vector<const TGlyphContainer*>& all = *GlobalMarkClass(group.fAnchorClass);
    if (group.fMarks.empty() || group.fMarks == all) {
      group.fClassName = EscapeName(group.fAnchorClass->fName);
      continue;
    }
    // Fewer marks than the anchor class has: a mark class of exactly these.
    auto found = std::find_if(fSubsetMarkClasses.begin(), fSubsetMarkClasses.end(), [&](const TSubsetMarkClass& c) {
      return c.fAnchorClass == group.fAnchorClass && c.fMarks == group.fMarks;
    });
    if (found == fSubsetMarkClasses.end()) {
      std::string name;
      for (int n = 1;; ++n) {
        name = group.fAnchorClass->fName + "_" + IntText(n);
        if (!fFeatureSet->fGlyphClasses.GetClassByName(name) && !fFeatureSet->fAnchorClasses.FindClass(name) &&
            std::none_of(fSubsetMarkClasses.begin(), fSubsetMarkClasses.end(),
                         [&](const TSubsetMarkClass& c) { return c.fName == name; }))
          break;
      }
      fSubsetMarkClasses.push_back({group.fAnchorClass, group.fMarks, name});
      found = fSubsetMarkClasses.end() - 1;
    }
    group.fClassName = EscapeName(found->fName);
  }
  groups.erase(std::remove_if(groups.begin(), groups.end(), [](const TFEAMarkGroup& g) { return g.fMarks.empty(); }),
               groups.end());
  return groups;
}

void TFEADecompiler::WriteSubsetMarkClasses(TAbstractFeatureSetLookup* aLookup) {
  TFontContainer* font = Font();
  if (!font) return;
  auto collect = [&](TAbstractFeatureSetLookup& aItem) {
    for (int s = 0; s < aItem.SubTables().Count(); ++s)
      if (auto* sub = dynamic_cast<TGPOSMarkToXXXLookupSub*>(aItem.SubTables()[s])) MarkGroups(*sub);
  };
  if (aLookup)
    collect(*aLookup);
  else
    for (int i = 0; i < fFeatureSet->fLookups.Count(); ++i) collect(*fFeatureSet->fLookups[i]);
  TGlyphAnchors& anchors = *FeatureSetAnchors();
  for (TSubsetMarkClass& subset : fSubsetMarkClasses) {
    if (subset.fWritten) continue;
    subset.fWritten = true;
    const std::string className = " @" + EscapeName(subset.fName) + ";";
    for (const TGlyphContainer* mark : subset.fMarks) {
      TVarAnchorSet* set = anchors.FindAnchorSetMark(mark, subset.fAnchorClass);
      WriteLine("markClass " + EscapeName(mark->GetGlyphName()) + " " + AnchorText(set->Layers(), 0) + className);
    }
    RequestEmptyLine();
  }
}

void TFEADecompiler::WriteMarkClass(TAnchorClass& aAnchorClass) {
  if (!aAnchorClass.fName.empty() && aAnchorClass.fName[0] == '#') return;
  TFontContainer* font = Font();
  if (!font) return;
  TGlyphAnchors& anchors = *FeatureSetAnchors();
  bool written = false;
  std::vector<const TGlyphContainer*> members;
  const int count = font->GlyphCount();
  const std::string className = " @" + EscapeName(aAnchorClass.fName) + ";";
  for (int g = 0; g < count; ++g) {
    TGlyphContainer* glyph = font->Items(g);
    TVarAnchorSet* set = anchors.FindAnchorSetMark(glyph, &aAnchorClass);
    if (!set) continue;
    WriteLine("markClass " + EscapeName(glyph->GetGlyphName()) + " " + AnchorText(set->Layers(), 0) + className);
    members.push_back(glyph);
    written = true;
  }
  RequestEmptyLine();
  if (written && std::find(fActiveMarkClasses.begin(), fActiveMarkClasses.end(), &aAnchorClass) ==
                     fActiveMarkClasses.end()) {
    fActiveMarkClasses.push_back(&aAnchorClass);
    fMarkClassGlyphs.emplace_back(&aAnchorClass, std::move(members));
  }
}

void TFEADecompiler::WriteGlobalLookups() {
  if (fGlobalLookups.fItems.empty()) return;
  WriteHeading("Global lookup definitions");
  for (TAbstractFeatureSetLookup* lookup : fGlobalLookups.fItems) {
    fInline = TLookupExposure::leStandalone;
    WriteLookupParts(*lookup);
  }
  RequestEmptyLine();
}

void TFEADecompiler::WriteFeatures() {
  WriteHeading("Feature definitions");
  for (const TFeatureBlock& block : fFeatureBlocks) {
    const uint32_t feature = block.fUsage->fFeature;
    const std::string tag = TagText(feature);
    WriteLine("feature " + tag + " { # " + FeatureTagToName(feature) + (block.fFirst ? "" : " (continued)"));
    Indent();
    fBlock = &block;
    WriteFeatureBody(*block.fUsage);
    fBlock = nullptr;
    Unindent();
    CancelEmptyLine();
    WriteLine("} " + tag + ";");
    RequestEmptyLine();
  }
  fActiveFeature = 0;
  fIsVertical = false;
}

void TFEADecompiler::ResetActiveFlags() {
  fActiveFlags = 0;
  fActiveFilterClass = nullptr;
}

void TFEADecompiler::CloseScript() {
  if (!fScriptOpen) return;
  fScriptOpen = false;
  fLanguageOpen = false;
  Unindent();
  RequestEmptyLine();
}

void TFEADecompiler::SwitchScript(uint32_t aScript) {
  if (fScriptOpen && fCurrentScript == aScript) return;
  CloseScript();
  WriteLine("script " + TagText(aScript) + "; # " + ScriptTagToName(aScript));
  fCurrentScript = aScript;
  fScriptOpen = true;
  Indent();
  ResetActiveFlags();
}

void TFEADecompiler::WriteFeatureBody(TFeatureUsage& aUsage) {
  fActiveFeature = aUsage.fFeature;
  fIsVertical = IsVerticalFeature(aUsage.fFeature);
  ResetActiveFlags();
  fScriptOpen = false;
  if (!fBlock || fBlock->fFirst) WriteFeatureParameters(aUsage.fFeature);
  if (aUsage.fByLanguage) {
    WriteFeatureByLanguage(aUsage);
    return;
  }
  WriteLookupList(InBlock(aUsage.fMutualLookups));
  if (aUsage.fFeature != OTTag("aalt")) {
    for (const auto& entry : aUsage.fUsageList.fItems) {
      const TLookupList lookups = InBlock(entry->fLookups);
      if (entry->fIsDefault) {
        if (lookups.fItems.empty()) continue;
        SwitchScript(entry->fScript);
        WriteLookupList(lookups);
        continue;
      }
      // A language that only takes its script's default lookups goes
      // unsaid, unless those lookups are written under the script
      // statement: FEA compilers register them for the languages that the
      // feature names.
      if (lookups.fItems.empty() && entry->fIncludeDefault) {
        const TScriptLanguageUsage* defaultEntry = aUsage.fUsageList.Find(entry->fScript, 0);
        if (!defaultEntry || InBlock(defaultEntry->fLookups).fItems.empty()) continue;
      }
      SwitchScript(entry->fScript);
      WriteLine("language " + Trim(TagText(entry->fLanguage)) + (entry->fIncludeDefault ? "" : " exclude_dflt") +
                "; # " + LanguageTagToName(entry->fLanguage));
      Indent();
      WriteLookupList(lookups);
      Unindent();
    }
    CloseScript();
  }
}

// Each language system with all its lookups; a language other than the
// default one excludes the default lookups. A language without lookups of
// a script whose default language has none goes unsaid.
void TFEADecompiler::WriteFeatureByLanguage(TFeatureUsage& aUsage) {
  auto toScript = [&](uint32_t aScript) {
    if (fScriptOpen && fCurrentScript != aScript && fLanguageOpen) {
      Unindent();
      fLanguageOpen = false;
    }
    SwitchScript(aScript);
  };
  for (const auto& [entry, all] : aUsage.fByLanguageLists) {
    const TLookupList lookups = InBlock(all);
    if (entry->fIsDefault) {
      if (lookups.fItems.empty()) continue;
      if (fScriptOpen && fCurrentScript == entry->fScript && fLanguageOpen) {
        Unindent();
        WriteLine("language dflt; # Default");
        fLanguageOpen = false;
      }
      toScript(entry->fScript);
      WriteLookupList(lookups);
      continue;
    }
    if (lookups.fItems.empty()) {
      const TScriptLanguageUsage* defaultEntry = aUsage.fUsageList.Find(entry->fScript, 0);
      const bool defaultHasLookups = std::any_of(
          aUsage.fByLanguageLists.begin(), aUsage.fByLanguageLists.end(),
          [&](const auto& aItem) { return aItem.first == defaultEntry && !InBlock(aItem.second).fItems.empty(); });
      if (!defaultHasLookups) continue;
    }
    toScript(entry->fScript);
    if (fLanguageOpen) Unindent();
    WriteLine("language " + Trim(TagText(entry->fLanguage)) + " exclude_dflt; # " + LanguageTagToName(entry->fLanguage));
    Indent();
    fLanguageOpen = true;
    WriteLookupList(lookups);
  }
  if (fLanguageOpen) Unindent();
  fLanguageOpen = false;
  CloseScript();
}

void TFEADecompiler::WriteNameRecord(const std::string& aKeyword, int32_t aLanguageID, const std::string& aText) {
  BeginLine();
  Write(aKeyword);
  Write(" ");
  if (aLanguageID != 1033) WriteFmt("3 1 0x%.4x ", {aLanguageID});
  Write(QuotedName(aText));
  Write(";");
  WriteLanguageComment(aLanguageID);
  EndLine();
}

void TFEADecompiler::WriteFeatureParameters(uint32_t aTag) {
  const std::string tag = TagText(aTag);
  TFeatureParams& params = fFeatureSet->fFeatureParams;
  auto number = [&](int aFirst) -> int {
    if (tag.size() != 4 || !std::isdigit(static_cast<unsigned char>(tag[aFirst])) ||
        !std::isdigit(static_cast<unsigned char>(tag[aFirst + 1])))
      return -1;
    return (tag[aFirst] - '0') * 10 + (tag[aFirst + 1] - '0');
  };
  if (tag.rfind("ss", 0) == 0) {
    const int n = number(2);
    if (n < 1 || n > 20) return;
    std::vector<const TNameInfo*> names;
    params.fOTLFFeatureParamStylisticSets.GetNamesByStylisticSet(n, names);
    if (names.empty()) return;
    WriteLine("featureNames {");
    Indent();
    for (const TNameInfo* name : names) WriteNameRecord("name", name->LanguageID, name->NameString);
    Unindent();
    WriteLine("};");
  } else if (tag.rfind("cv", 0) == 0) {
    const int n = number(2);
    if (n < 1 || n > 99) return;
    TFeatureParamCharacterVariants& variants = params.fOTLFFeatureParamCharacterVariants;
    if (!variants.IncludesCharacterVariant(n - 1)) return;
    TCharacterVariant& variant = variants.Items(n - 1);
    if (variant.IsEmpty()) return;
    WriteLine("cvParameters {");
    Indent();
    std::vector<TNameInfo> names;
    for (int i = 0; i < variant.fNames.Count(); ++i) names.push_back(variant.fNames.Get(i));
    std::stable_sort(names.begin(), names.end(),
                     [](const TNameInfo& a, const TNameInfo& b) { return a.NameID < b.NameID; });
    int nextParam = 100;
    for (size_t i = 0; i < names.size();) {
      const int id = names[i].NameID;
      const char* opening = id == 1   ? "FeatUILabelNameID {"
                            : id == 2 ? "FeatUITooltipTextNameID {"
                            : id == 3 ? "SampleTextNameID {"
                                      : "ParamUILabelNameID {";
      const bool param = id != 1 && id != 2 && id != 3;
      if (param)
        for (; nextParam < id; ++nextParam) {
          WriteLine("ParamUILabelNameID {");
          Indent();
          WriteLine("name \"\"; # dummy");
          Unindent();
          WriteLine("};");
        }
      WriteLine(opening);
      Indent();
      for (; i < names.size() && names[i].NameID == id; ++i)
        WriteNameRecord("name", names[i].LanguageID, names[i].NameString);
      Unindent();
      WriteLine("};");
      if (param) nextParam = id + 1;
    }
    for (int i = 0; i < variant.fCharacters.Count(); ++i)
      WriteLine("Character " + IntText(static_cast<int>(variant.fCharacters[i])) + ";");
    Unindent();
    WriteLine("};");
  } else if (tag == "size") {
    const TFeatureParamOpticalSize& size = params.fOTLFFeatureParamOpticalSize;
    if (!size.IncludesContent()) return;
    std::string line = "parameters " + IntText(size.fDesignSize) + " " + IntText(size.fSubfamilyValue);
    if (size.fSubfamilyValue != 0) line += " " + IntText(size.fRangeStartAfter) + " " + IntText(size.fRangeEndAt);
    WriteLine(line + ";");
    for (int i = 0; i < size.fNames.Count(); ++i)
      WriteNameRecord("sizemenuname", size.fNames.Get(i).LanguageID, size.fNames.Get(i).NameString);
  }
}

void TFEADecompiler::WriteLookupList(const TLookupList& aLookups) {
  for (TAbstractFeatureSetLookup* lookup : aLookups.fItems) {
    if (fActiveFeature == OTTag("aalt")) fInline = TLookupExposure::leInlineSingle;
    else if (fGlobalLookups.Contains(lookup)) fInline = TLookupExposure::leStandalone;
    else if (aLookups.Count() >= 2) fInline = TLookupExposure::leInlineMultiple;
    else fInline = TLookupExposure::leInlineSingle;
    if (fInline == TLookupExposure::leStandalone) {
      for (const TFEALookupPart& part : LookupParts(*lookup)) WriteLine("lookup " + EscapeName(part.fName) + ";");
      continue;
    }
    WriteLookupParts(*lookup);
  }
}

std::string TFEADecompiler::UniqueLookupName(const std::string& aBase) {
  auto taken = [&](const std::string& aName) {
    for (int i = 0; i < fFeatureSet->fLookups.Count(); ++i)
      if (fFeatureSet->fLookups[i]->Name() == aName) return true;
    return std::find(fPartNames.begin(), fPartNames.end(), aName) != fPartNames.end();
  };
  std::string name = aBase;
  for (int n = 2; taken(name); ++n) name = aBase + "_" + IntText(n);
  fPartNames.push_back(name);
  return name;
}

const std::vector<TFEADecompiler::TFEALookupPart>& TFEADecompiler::LookupParts(TAbstractFeatureSetLookup& aLookup) {
  const auto cached = fLookupParts.find(&aLookup);
  if (cached != fLookupParts.end()) return cached->second;
  std::vector<TFEALookupPart> parts;
  const int count = aLookup.SubTables().Count();
  const TLookupKind kind = aLookup.GetLookupKind();
  const bool mark = kind == TLookupKind::lkMarkToBase || kind == TLookupKind::lkMarkToMark ||
                    kind == TLookupKind::lkMarkToLigature;
  // One lookup is asked for when a single lookup is written.
  if (fDecompilerMode != TDecompilerMode::dmFeatureSet || count == 0) {
  } else if (mark) {
    // A new lookup wherever a subtable gives a mark another class than the
    // subtables before it in the same lookup.
    std::map<const TGlyphContainer*, std::string> classOf;
    int first = 0;
    for (int s = 0; s < count; ++s) {
      auto* sub = dynamic_cast<TGPOSMarkToXXXLookupSub*>(aLookup.SubTables()[s]);
      if (!sub) continue;
      const std::vector<TFEAMarkGroup> groups = MarkGroups(*sub);
      bool clash = false;
      for (const TFEAMarkGroup& group : groups)
        for (const TGlyphContainer* m : group.fMarks) {
          const auto it = classOf.find(m);
          clash = clash || (it != classOf.end() && it->second != group.fClassName);
        }
      if (clash) {
        parts.push_back({{}, first, s - 1, 0});
        first = s;
        classOf.clear();
      }
      for (const TFEAMarkGroup& group : groups)
        for (const TGlyphContainer* m : group.fMarks) classOf.emplace(m, group.fClassName);
    }
    parts.push_back({{}, first, count - 1, 0});
  } else if (kind == TLookupKind::lkLigature) {
    // Ligatures of one glyph are single substitutions in FEA, which one
    // lookup cannot mix with ligatures.
    bool single = false, longer = false;
    for (int s = 0; s < count; ++s)
      if (auto* sub = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(aLookup.SubTables()[s]))
        for (int i = 0; i < sub->Items().Count(); ++i) {
          const int inputs = sub->Items()[i]->Input().Count();
          single = single || inputs == 1;
          longer = longer || inputs > 1;
        }
    if (single && longer) {
      parts.push_back({{}, 0, count - 1, 1});
      parts.push_back({{}, 0, count - 1, 2});
    }
  }
  if (parts.empty()) parts.push_back({{}, 0, std::max(0, count - 1), 0});
  parts[0].fName = aLookup.Name();
  for (size_t i = 1; i < parts.size(); ++i)
    parts[i].fName = UniqueLookupName(aLookup.Name() + "_" + IntText(static_cast<int>(i) + 1));
  if (kind == TLookupKind::lkLigature && parts.size() > 1)
    AddWarning("The ligatures of one glyph of the lookup " + aLookup.Name() + " are written as the single " +
               "substitution lookup " + parts[1].fName + " after it");
  if (mark && parts.size() > 1) {
    // In one lookup the first subtable that holds a base and a mark
    // attaches them; of several lookups the last one does. So the later
    // subtables come first.
    std::reverse(parts.begin(), parts.end());
    AddWarning("The lookup " + aLookup.Name() + " gives a mark two classes in its subtables, which one FEA lookup " +
               "cannot hold: it is written as " + IntText(static_cast<int>(parts.size())) + " lookups, the last " +
               "subtables first");
  }
  return fLookupParts.emplace(&aLookup, std::move(parts)).first->second;
}

void TFEADecompiler::WriteLookupParts(TAbstractFeatureSetLookup& aLookup) {
  const std::vector<TFEALookupPart>& parts = LookupParts(aLookup);
  if (parts.size() == 1) {
    WriteLookup(aLookup);
    return;
  }
  // Bare rules would be one lookup: each part is a block of its own.
  const TLookupExposure exposure = fInline;
  if (fInline == TLookupExposure::leInlineSingle) fInline = TLookupExposure::leInlineMultiple;
  for (const TFEALookupPart& part : parts) {
    fPart = &part;
    WriteLookup(aLookup);
  }
  fPart = nullptr;
  fInline = exposure;
}

bool TFEADecompiler::InPart(int aSubTable) const {
  return !fPart || (aSubTable >= fPart->fFirst && aSubTable <= fPart->fLast);
}

void TFEADecompiler::WriteVariations() {
  TOpenTypeFeatureVariationList& variations = fFeatureSet->fVariations;
  if (variations.Count() == 0) return;
  WriteHeading("Feature variations");
  for (int v = 0; v < variations.Count(); ++v) {
    TOpenTypeFeatureVariation& variation = *variations[v];
    const std::string name = "ConditionSet" + IntText(variation.fId234 + 1);
    WriteLine("conditionset " + name + " {");
    Indent();
    for (int c = 0; c < variation.fConditions.Count(); ++c) {
      const TVarCondition& condition = *variation.fConditions[c];
      if (!condition.fAxis) {
        AddWarning("A condition of " + name + " without an axis is left out");
        continue;
      }
      WriteLine(Trim(condition.fAxis->AxisTag.ToString()) + " " + FormatFloatPattern(condition.fMin, 10, '.') + " " +
                FormatFloatPattern(condition.fMax, 10, '.') + ";");
    }
    Unindent();
    WriteLine("} " + name + ";");
    RequestEmptyLine();
    uint32_t openTag = 0;
    bool open = false;
    TLookupList collected;
    auto close = [&]() {
      if (!open) return;
      for (TAbstractFeatureSetLookup* lookup : collected.fItems)
        for (const TFEALookupPart& part : LookupParts(*lookup)) WriteLine("lookup " + EscapeName(part.fName) + ";");
      collected.fItems.clear();
      Unindent();
      WriteLine("} " + TagText(openTag) + ";");
      RequestEmptyLine();
      open = false;
    };
    for (int s = 0; s < variation.fSubstitutions.Count(); ++s) {
      const TVarFeatureSubstitution& substitution = *variation.fSubstitutions[s];
      if (!substitution.fFeatureFrom) continue;
      const uint32_t tag = substitution.fFeatureFrom->fTag;
      if (!open || tag != openTag) {
        close();
        WriteLine("variation " + TagText(tag) + " " + name + " { # " + FeatureTagToName(tag));
        Indent();
        openTag = tag;
        open = true;
      }
      if (substitution.fFeatureTo)
        for (TAbstractFeatureSetLookup* lookup : substitution.fFeatureTo->fLookups) collected.AddUnique(lookup);
    }
    close();
  }
}

void TFEADecompiler::WriteGDEF() {
  TFontContainer* font = Font();
  if (!font) return;
  static const char* const kNames[4] = {"BASE", "LIGA", "MARK", "COMP"};
  static const TGlyphOpenTypeType kTypes[4] = {TGlyphOpenTypeType::gotBase, TGlyphOpenTypeType::gotLigature,
                                              TGlyphOpenTypeType::gotMark, TGlyphOpenTypeType::gotComponent};
  const TGlyphClass* existing[4] = {};
  std::vector<TGlyphContainer*> made[4];
  bool has[4] = {};
  bool any = false;
  for (int k = 0; k < 4; ++k) {
    existing[k] = fFeatureSet->fGlyphClasses.FindByName(kNames[k]);
    if (existing[k]) {
      has[k] = !existing[k]->fGlyphs.empty();
    } else {
      for (int g = 0; g < font->GlyphCount(); ++g)
        if (font->Items(g)->OTTypeUsed() == kTypes[k]) made[k].push_back(font->Items(g));
      has[k] = !made[k].empty();
    }
    any = any || has[k];
  }
  bool open = false;
  auto openBlock = [&]() {
    if (open) return;
    open = true;
    RequestEmptyLine();
    WriteLine("table GDEF {");
    Indent();
  };
  if (any) {
    for (int k = 0; k < 4; ++k) {
      if (!has[k]) continue;
      if (existing[k]) {
        WriteLine(std::string("# Glyph class \"") + kNames[k] + "\" already defined");
      } else {
        TGlyphClass temporary(fFeatureSet, TGlyphClassSource::gcsGDEF);
        temporary.fGlyphs = made[k];
        WriteLine(std::string("@") + kNames[k] + " = [" + ClassContentText(temporary) + "];");
        temporary.fGlyphs.clear();
      }
    }
    openBlock();
    WriteLine(std::string("GlyphClassDef ") + (has[0] ? "@BASE" : "") + "," + (has[1] ? " @LIGA" : "") + "," +
              (has[2] ? " @MARK" : "") + "," + (has[3] ? " @COMP" : "") + ";");
  }
  if (TAnchorClass* caret = fFeatureSet->fAnchorClasses.FindClass("caret")) {
    TGlyphAnchors& anchors = *FeatureSetAnchors();
    for (int g = 0; g < font->GlyphCount(); ++g) {
      TGlyphContainer* glyph = font->Items(g);
      TVarAnchorSet* set = anchors.FindAnchorSetBase(glyph, caret);
      if (!set) continue;
      openBlock();
      std::string line = "LigatureCaretByPos " + EscapeName(glyph->GetGlyphName());
      const TVarAnchorLayers& layers = set->Layers();
      const int components = std::max(1, layers.MaxComponents());
      for (int c = 0; c < components; ++c) {
        std::vector<std::pair<const TFontMaster*, int>> xs;
        for (int l = 0; l < layers.Count(); ++l) {
          const TOTGPOSAnchor* anchor = layers[l].Anchors().FindAnchor(c);
          if (anchor && anchor->Exists()) xs.emplace_back(layers[l].Master(), anchor->fXCoord);
        }
        bool same = true;
        for (const auto& x : xs) same = same && x.second == xs.front().second;
        if (xs.empty()) {
          line += " 0";
        } else if (same) {
          line += " " + IntText(xs.front().second);
        } else {
          std::string text;
          for (const auto& x : xs) {
            std::string prefix;
            if (!LocationPrefix(x.first, prefix)) continue;
            if (prefix.empty()) text = IntText(x.second) + " " + text;
            else text += prefix + IntText(x.second);
            text = Trim(text);
          }
          line += " (" + text + ")";
        }
      }
      WriteLine(line + ";");
    }
  }
  if (open) {
    Unindent();
    WriteLine("} GDEF;");
  }
}

// --- lookups

void TFEADecompiler::BeginLookup(TAbstractFeatureSetLookup& aLookup) {
  if (fInline != TLookupExposure::leInlineSingle) {
    // Outside a feature a lookup block starts without flags. Inside one,
    // feaLib and makeotf start it with the flags in force, other readers
    // without: the block states its flags unless both readings agree.
    if (!fActiveFeature || (fActiveFlags == 0 && !fActiveFilterClass))
      ResetActiveFlags();
    else
      fActiveFlags = cFlagsUnknown;
    WriteLine("lookup " + EscapeName(fPart ? fPart->fName : aLookup.Name()) + " { # " + (aLookup.IsGPOS() ? "GPOS" : "GSUB") +
              " lookup type " + aLookup.LookupTypeDescription());
    Indent();
  }
  WriteLookupFlags(aLookup);
  if (fDecompilerMode == TDecompilerMode::dmLookup && !aLookup.IsGSUB()) {
    BuildLocations();
    const TFontMaster* defaultMaster = Font() ? Font()->FontMasters().DefaultMaster() : nullptr;
    for (const TFontLocation& location : fLocations.fItems)
      WriteLine("locationDef " + location.fLocation + " @" + location.fName + ";" +
                (location.fMaster == defaultMaster ? " # Default" : ""));
  }
}

void TFEADecompiler::EndLookup(TAbstractFeatureSetLookup& aLookup) {
  if (fInline != TLookupExposure::leInlineSingle) {
    Unindent();
    WriteLine("} " + EscapeName(fPart ? fPart->fName : aLookup.Name()) + ";");
  }
  RequestEmptyLine();
}

void TFEADecompiler::BeginSubTable(TAbstractFeatureSetLookup& aLookup, TAbstractFeatureSetLookupSub&, int aIndex) {
  if (aIndex == 0 || (fPart && aIndex == fPart->fFirst)) fSubTableRules = false;
  if (aLookup.GetLookupKind() == TLookupKind::lkPairAdjustment && aIndex > 0) WriteLine("subtable;");
  fSubTableStart = fOutput.size();
  fSubTableIndent = fIndent;
}

// A lookup's subtables are its own: the reader starts a new one at each
// break, so a lookup reads back with the subtables it had. (Pair lookups
// write a break before each subtable but the first. A reverse chaining
// subtable holds one rule, and the reader starts one for each.) feaLib
// honours the break in substitution and contextual lookups and ignores it,
// with a warning, in single, cursive and mark attachment lookups.
void TFEADecompiler::EndSubTable(TAbstractFeatureSetLookup& aLookup, TAbstractFeatureSetLookupSub&, int) {
  if (fOutput.size() == fSubTableStart) return;
  const TLookupKind kind = aLookup.GetLookupKind();
  if (fSubTableRules && kind != TLookupKind::lkPairAdjustment && kind != TLookupKind::lkReverseChainingContext) {
    // The subtable's first line has not ended the line before it yet.
    const bool lineOpen = fOutput.compare(fSubTableStart, 2, "\r\n") == 0;
    fOutput.insert(fSubTableStart, lineOpen ? "\r\n" + fSubTableIndent + "subtable;" : fSubTableIndent + "subtable;\r\n");
  }
  fSubTableRules = true;
}

bool TFEADecompiler::WriteLookupDirect(TAbstractFeatureSetLookup& aLookup) {
  const TLookupKind kind = aLookup.GetLookupKind();
  if (kind != TLookupKind::lkUnknown && kind != TLookupKind::lkExtension) return false;
  // Without rules the block would read back as an empty lookup with no sign
  // of what was lost.
  const std::string what = kind == TLookupKind::lkUnknown ? "an unknown kind" : "an unresolved extension";
  WriteLine("# The lookup " + aLookup.Name() + " is of " + what + " and has no rules here");
  AddWarning("The lookup " + aLookup.Name() + " is of " + what + " and is written without rules");
  return true;
}

void TFEADecompiler::WriteLookupFlags(const TAbstractFeatureSetLookup& aLookup) {
  if (fActiveFeature == OTTag("aalt")) return;
  const uint16_t flags = aLookup.Flags() & 0x000F;
  const TGlyphClass* filter = aLookup.FilterClass();
  if (flags == fActiveFlags && filter == fActiveFilterClass) return;
  std::string line = "lookupflag";
  if (flags == 0 && !filter) {
    line += " 0";
  } else {
    static const char* const kNames[4] = {"RightToLeft", "IgnoreBaseGlyphs", "IgnoreLigatures", "IgnoreMarks"};
    for (int bit = 0; bit < 4; ++bit)
      if (flags & (1u << bit)) line += std::string(" ") + kNames[bit];
    if (filter) line += " UseMarkFilteringSet " + ClassReference(*filter, true);
  }
  WriteLine(line + ";");
  fActiveFlags = flags;
  fActiveFilterClass = filter;
}

bool TFEADecompiler::LocationPrefix(const TFontMaster* aMaster, std::string& aText) {
  TFontContainer* font = Font();
  if (font && aMaster == font->FontMasters().DefaultMaster()) {
    aText.clear();
    return true;
  }
  BuildLocations();
  const std::string name = fLocations.ByMaster(aMaster);
  if (name == "UNKNOWN") {
    AddWarning("A value of a master without a named location is left out");
    return false;
  }
  aText = " @" + name + ":";
  return true;
}

std::string TFEADecompiler::VariableList(const TGPOSValueLayers& aValue, int aField) {
  std::string text;
  for (int l = 0; l < aValue.Count(); ++l) {
    const TGPOSValueLayerMasterPrimary& layer = aValue[l];
    std::string entry;
    if (aField < 0)
      entry = "<" + IntText(layer.fValue.fXPlacement) + " " + IntText(layer.fValue.fYPlacement) + " " +
              IntText(layer.fValue.fXAdvance) + " " + IntText(layer.fValue.fYAdvance) + ">";
    else
      entry = IntText(Field(layer.fValue, aField));
    std::string prefix;
    if (!LocationPrefix(layer.fMaster, prefix)) continue;
    if (prefix.empty()) text = entry + " " + text;
    else text += prefix + entry;
    text = Trim(text);
  }
  return "(" + text + ")";
}

std::string TFEADecompiler::ValueText(const TGPOSValueLayers& aValue) {
  if (aValue.Count() == 0) return "()";
  bool constant[4] = {true, true, true, true};
  for (int f = 0; f < 4; ++f)
    for (int l = 1; l < aValue.Count(); ++l)
      if (Field(aValue[l].fValue, f) != Field(aValue[0].fValue, f)) constant[f] = false;
  auto constantZero = [&](int aField) { return constant[aField] && Field(aValue[0].fValue, aField) == 0; };
  auto fieldText = [&](int aField) {
    return constant[aField] ? IntText(Field(aValue[0].fValue, aField)) : VariableList(aValue, aField);
  };
  if (!fIsVertical && constantZero(0) && constantZero(1) && constantZero(3)) return fieldText(2);
  if (fIsVertical && constantZero(0) && constantZero(1) && constantZero(2)) return fieldText(3);
  const int constants = constant[0] + constant[1] + constant[2] + constant[3];
  if (constants >= 3)
    return "<" + fieldText(0) + " " + fieldText(1) + " " + fieldText(2) + " " + fieldText(3) + ">";
  return VariableList(aValue, -1);
}

std::string TFEADecompiler::AnchorText(const TVarAnchorLayers& aLayers, int aComponent) {
  struct TEntry {
    const TFontMaster* Master;
    int X, Y;
  };
  std::vector<TEntry> entries;
  for (int l = 0; l < aLayers.Count(); ++l) {
    const TOTGPOSAnchor* anchor = aLayers[l].Anchors().FindAnchor(aComponent);
    if (anchor && anchor->Exists()) entries.push_back({aLayers[l].Master(), anchor->fXCoord, anchor->fYCoord});
  }
  if (entries.empty()) return "<anchor NULL>";
  bool sameX = true, sameY = true;
  for (const TEntry& e : entries) {
    sameX = sameX && e.X == entries.front().X;
    sameY = sameY && e.Y == entries.front().Y;
  }
  if (sameX && sameY) return "<anchor " + IntText(entries.front().X) + " " + IntText(entries.front().Y) + ">";
  auto list = [&](int aWhich) {
    std::string text;
    for (const TEntry& e : entries) {
      std::string prefix;
      if (!LocationPrefix(e.Master, prefix)) continue;
      const std::string entry = aWhich == 0   ? IntText(e.X)
                                : aWhich == 1 ? IntText(e.Y)
                                              : "<" + IntText(e.X) + " " + IntText(e.Y) + ">";
      if (prefix.empty()) text = entry + " " + text;
      else text += prefix + entry;
      text = Trim(text);
    }
    return "(" + text + ")";
  };
  if (sameX) return "<anchor " + IntText(entries.front().X) + " " + list(1) + ">";
  if (sameY) return "<anchor " + list(0) + " " + IntText(entries.front().Y) + ">";
  return "<anchor " + list(2) + ">";
}

void TFEADecompiler::WriteSinglePos(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGPOSSingleLookupSub*>(&aSubTable);
  if (!sub) return;
  for (int i = 0; i < sub->Items().Count(); ++i) {
    TGPOSSingle& item = *sub->Items()[i];
    WriteStatement("pos " + ClassText(item.fGlyphClass) + " " + ValueText(*item.fLayers) + ";");
  }
}

void TFEADecompiler::WritePairPos(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGPOSPairLookupSub*>(&aSubTable);
  if (!sub) return;
  for (int i = 0; i < sub->Items().Count(); ++i) {
    TGPOSPair& pair = *sub->Items()[i];
    std::string line;
    if (sub->fPairPosFormat1 && ((pair.fClassFirst && !pair.fClassFirst->IsSingleClass()) ||
                                 (pair.fClassSecond && !pair.fClassSecond->IsSingleClass())))
      line = "enum ";
    line += "pos " + ClassText(pair.fClassFirst) + " ";
    // Every master's second value counts, not the default master's alone.
    if (pair.fLayersSecond->AllEmpty())
      line += ClassText(pair.fClassSecond) + " " + ValueText(*pair.fLayersFirst);
    else
      line += ValueText(*pair.fLayersFirst) + " " + ClassText(pair.fClassSecond) + " " +
              ValueText(*pair.fLayersSecond);
    WriteStatement(line + ";");
  }
}

void TFEADecompiler::WriteCursivePos(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGPOSXXXLookupSub*>(&aSubTable);
  TFontContainer* font = Font();
  if (!sub || !font) return;
  TGlyphAnchors& anchors = *FeatureSetAnchors();
  std::vector<TGlyphContainer*> glyphs;
  auto collect = [&](const TGlyphClassReferenceList& aList) {
    for (TGlyphClass* glyphClass : aList)
      if (glyphClass)
        for (TGlyphContainer* glyph : glyphClass->fGlyphs)
          if (std::find(glyphs.begin(), glyphs.end(), glyph) == glyphs.end()) glyphs.push_back(glyph);
  };
  collect(*sub->fBases);
  collect(*sub->fMarks);
  for (TGlyphContainer* glyph : glyphs) {
    std::string entry = "<anchor NULL>", exit = "<anchor NULL>";
    if (sub->fMarks->ContainsGlyph(glyph))
      if (TVarAnchorSet* set = anchors.FindAnchorSetEntry(glyph)) entry = AnchorText(set->Layers(), 0);
    if (sub->fBases->ContainsGlyph(glyph))
      if (TVarAnchorSet* set = anchors.FindAnchorSetExit(glyph)) exit = AnchorText(set->Layers(), 0);
    WriteStatement("pos cursive " + EscapeName(glyph->GetGlyphName()) + " " + entry + " " + exit + ";");
  }
}

void TFEADecompiler::WriteMarkPos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) {
  auto* sub = dynamic_cast<TGPOSMarkToXXXLookupSub*>(&aSubTable);
  TFontContainer* font = Font();
  if (!sub || !font || !InPart(aIndex)) return;
  const TLookupKind kind = sub->fParent ? sub->fParent->GetLookupKind() : TLookupKind::lkMarkToBase;
  const bool ligature = kind == TLookupKind::lkMarkToLigature;
  const char* word = kind == TLookupKind::lkMarkToMark ? "mark" : ligature ? "ligature" : "base";
  TMarkBaseSetAnchorPairList& pairs = *sub->fPairs;
  if (fDecompilerMode == TDecompilerMode::dmLookup) {
    std::vector<TAnchorClass*> done;
    for (int p = 0; p < pairs.Count(); ++p) {
      TAnchorClass* anchorClass = pairs[p]->fAnchorClass;
      if (!anchorClass || anchorClass->fIsCursive) continue;
      if (std::find(done.begin(), done.end(), anchorClass) != done.end()) continue;
      done.push_back(anchorClass);
      WriteMarkClass(*anchorClass);
    }
    WriteSubsetMarkClasses(sub->fParent);
  }
  TGlyphAnchors& anchors = *FeatureSetAnchors();
  const std::vector<TFEAMarkGroup> groups = MarkGroups(*sub);
  if (ligature) {
    WriteLigatureMarks(*sub, groups);
    return;
  }
  for (const TFEAMarkGroup& group : groups) {
    const TAnchorClass* anchorClass = group.fAnchorClass;
    const std::string markPart = " mark @" + group.fClassName;
    for (TGlyphClass* baseClass : *sub->fBases) {
      if (!baseClass) continue;
      for (TGlyphContainer* glyph : baseClass->fGlyphs) {
        TVarAnchorSet* set = anchors.FindAnchorSetBase(glyph, anchorClass);
        const std::string head = std::string("pos ") + word + " " + EscapeName(glyph->GetGlyphName());
        WriteLine(head + " " + (set ? AnchorText(set->Layers(), 0) : "<anchor NULL>") + markPart + ";");
      }
    }
  }
}

void TFEADecompiler::WriteLigatureMarks(const TGPOSMarkToXXXLookupSub& aSubTable,
                                        const std::vector<TFEAMarkGroup>& aGroups) {
  if (aGroups.empty()) return;
  TGlyphAnchors& anchors = *FeatureSetAnchors();
  std::vector<const TGlyphContainer*> done;
  for (TGlyphClass* baseClass : *aSubTable.fBases) {
    if (!baseClass) continue;
    for (TGlyphContainer* glyph : baseClass->fGlyphs) {
      if (std::find(done.begin(), done.end(), glyph) != done.end()) continue;
      done.push_back(glyph);
      std::vector<TVarAnchorSet*> sets;
      int components = 1;
      for (const TFEAMarkGroup& group : aGroups) {
        TVarAnchorSet* set = anchors.FindAnchorSetBase(glyph, group.fAnchorClass);
        sets.push_back(set);
        if (set) components = std::max(components, set->Layers().MaxComponents());
      }
      WriteLine("pos ligature " + EscapeName(glyph->GetGlyphName()));
      Indent();
      for (int c = 0; c < components; ++c) {
        if (c > 0) WriteLine("ligComponent");
        for (size_t g = 0; g < aGroups.size(); ++g) {
          const std::string anchor = sets[g] ? AnchorText(sets[g]->Layers(), c) : "<anchor NULL>";
          const bool last = c + 1 == components && g + 1 == aGroups.size();
          WriteLine(anchor + " mark @" + aGroups[g].fClassName + (last ? ";" : ""));
        }
      }
      Unindent();
    }
  }
}

std::string TFEADecompiler::Class0Text(const TAbstractContextBaseLookupSub& aSub, int aKind) {
  const auto key = std::make_pair(&aSub, aKind);
  if (auto found = fClass0Texts.find(key); found != fClass0Texts.end()) return found->second;
  const ILayoutFont& font = *fFeatureSet->fLayoutFont;
  const TGlyphClass* class0 = fFeatureSet->fGlyphClasses.Class0();
  // The class definitions the subtable is written with.
  TChainedContextFormat2Helper definitions(fFeatureSet);
  definitions.FillClassDefLists(aSub);
  const TGlyphClassReferenceList* lists[3] = {&definitions.fBackTrack, &definitions.fInput, &definitions.fLookahead};
  std::vector<bool> inClass(static_cast<size_t>(std::max(0, font.GlyphCount())), false);
  for (const TGlyphClass* c : *lists[aKind]) {
    if (!c || c == class0) continue;
    for (const TGlyphContainer* g : c->fGlyphs) {
      const int index = font.GlyphIndex(g);
      if (index >= 0 && index < static_cast<int>(inClass.size())) inClass[static_cast<size_t>(index)] = true;
    }
  }
  std::vector<TGlyphContainer*> rest;
  for (int i = 0; i < static_cast<int>(inClass.size()); ++i)
    if (!inClass[static_cast<size_t>(i)])
      if (TGlyphContainer* glyph = font.Glyph(i)) rest.push_back(glyph);
  return fClass0Texts[key] = "[" + GlyphListText(rest) + "]";
}

void TFEADecompiler::WriteContextStatement(const TAbstractContextBaseLookupSub& aSub, const TContextRule& aRule,
                                           const char* aKeyword) {
  if (aRule.fInput.Count() == 0) return;
  const TGlyphClass* class0 = fFeatureSet->fGlyphClasses.Class0();
  // Class 0 stands for the glyphs it matches; an empty list leaves the rule
  // to the empty-class comment.
  auto classText = [&](const TGlyphClass* aClass, int aKind) {
    if (aClass != class0 || !fFeatureSet->fLayoutFont) return ClassText(aClass);
    std::string text = Class0Text(aSub, aKind);
    if (text == "[]") fStatementUsesEmptyClass = true;
    return text;
  };
  std::string line = aRule.fSubstTables.Count() == 0 ? "ignore " : "";
  line += aKeyword;
  for (int i = aRule.fBackTrack.Count() - 1; i >= 0; --i) line += " " + classText(aRule.fBackTrack[i], 0);
  auto lookupsAt = [&](int aPosition) {
    std::string text;
    for (int r = 0; r < aRule.fSubstTables.Count(); ++r) {
      const TContextSubstTable& record = *aRule.fSubstTables[r];
      if (record.fSequence == aPosition && record.fTable)
        for (const TFEALookupPart& part : LookupParts(*record.fTable)) text += " lookup " + EscapeName(part.fName);
    }
    return text;
  };
  int highest = -1;
  for (int r = 0; r < aRule.fSubstTables.Count(); ++r) highest = std::max(highest, aRule.fSubstTables[r]->fSequence);
  for (int i = 0; i < aRule.fInput.Count(); ++i) line += " " + classText(aRule.fInput[i], 1) + "'" + lookupsAt(i);
  for (int i = aRule.fInput.Count(); i <= highest; ++i) line += " NULL'" + lookupsAt(i);
  for (int i = 0; i < aRule.fLookAhead.Count(); ++i) line += " " + classText(aRule.fLookAhead[i], 2);
  WriteStatement(line + ";");
}

void TFEADecompiler::WriteContextPos(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TAbstractContextBaseLookupSub*>(&aSubTable);
  if (!sub) return;
  for (int r = 0; r < sub->fRules.Count(); ++r) WriteContextStatement(*sub, *sub->fRules[r], "pos");
}

void TFEADecompiler::WriteContextSubst(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TAbstractContextBaseLookupSub*>(&aSubTable);
  if (!sub) return;
  for (int r = 0; r < sub->fRules.Count(); ++r) WriteContextStatement(*sub, *sub->fRules[r], "sub");
}

void TFEADecompiler::WriteSimpleSubst(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(&aSubTable);
  if (!sub) return;
  for (int i = 0; i < sub->Items().Count(); ++i) {
    const TGSUBSimpleItem& item = *sub->Items()[i];
    if (item.Input().Count() == 0) continue;
    const bool oneGlyphLigature = item.Input().Count() == 1 && sub->fParent &&
                                  sub->fParent->GetLookupKind() == TLookupKind::lkLigature;
    if (fPart && ((fPart->fLigatures == 1 && oneGlyphLigature) || (fPart->fLigatures == 2 && !oneGlyphLigature)))
      continue;
    if (oneGlyphLigature && item.Input()[0])
      AddWarning("The ligature lookup " + sub->fParent->Name() + " holds a ligature of one glyph (" +
                 ClassReference(*item.Input()[0], false) + "), which FEA writes as a single substitution");
    std::string line = "sub";
    for (TGlyphClass* input : item.Input()) line += " " + ClassText(input);
    line += " by";
    if (item.Output().Count() == 0) line += " NULL";
    for (TGlyphClass* output : item.Output()) line += " " + ClassText(output);
    WriteStatement(line + ";");
  }
}

void TFEADecompiler::WriteAlternateSubst(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(&aSubTable);
  if (!sub) return;
  for (int i = 0; i < sub->Items().Count(); ++i) {
    const TGSUBSimpleItem& item = *sub->Items()[i];
    if (item.Input().Count() == 0 || item.Output().Count() == 0) continue;
    std::string line = "sub " + ClassText(item.Input()[0]) + " from [";
    for (int o = 0; o < item.Output().Count(); ++o) line += (o ? " " : "") + ClassText(item.Output()[o]);
    WriteStatement(line + "];");
  }
}

void TFEADecompiler::WriteReverseSubst(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGSUBRevChainingContextLookupSub*>(&aSubTable);
  if (!sub) return;
  const TContextRule& rule = sub->Rule();
  std::string back, ahead;
  for (int i = rule.fBackTrack.Count() - 1; i >= 0; --i) back += " " + ClassText(rule.fBackTrack[i]);
  for (int i = 0; i < rule.fLookAhead.Count(); ++i) ahead += " " + ClassText(rule.fLookAhead[i]);
  for (int r = 0; r < rule.fSubstTables.Count(); ++r) {
    TAbstractFeatureSetLookup* lookup = rule.fSubstTables[r]->fTable;
    if (!lookup || lookup->GetLookupKind() != TLookupKind::lkSingleSubstitution) continue;
    for (int s = 0; s < lookup->SubTables().Count(); ++s) {
      auto* single = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(lookup->SubTables()[s]);
      if (!single) continue;
      for (int i = 0; i < single->Items().Count(); ++i) {
        const TGSUBSimpleItem& item = *single->Items()[i];
        if (item.Input().Count() == 0 || item.Output().Count() == 0) continue;
        const bool emptyContext = fStatementUsesEmptyClass;
        WriteStatement("rsub" + back + " " + ClassText(item.Input()[0]) + "'" + ahead + " by " +
                       ClassText(item.Output()[0]) + ";");
        fStatementUsesEmptyClass = emptyContext;
      }
    }
  }
  fStatementUsesEmptyClass = false;
}

// --- pieces for the Glyphs source writer

void TFEADecompiler::GlyphsPrepare() { PrepareUsage(); }

void TFEADecompiler::GlyphsDecompileLanguagesystems(std::string& aCode) {
  aCode.clear();
  for (const TOpenTypeFeatureLanguage* language : fLanguageSystems.fItems)
    aCode += LanguageSystemText(*language) + "\r\n";
}

void TFEADecompiler::GlyphsDecompileLocations(std::string& aCode) {
  ClearOutput();
  // Only values that differ by master name locations: a font of one master
  // has none to define.
  if (Font() && Font()->FontMasters().Count() > 1) WriteLocations();
  aCode = Output();
}

void TFEADecompiler::GlyphsDecompileGlobalClasses(std::string& aCode) {
  ClearOutput();
  WriteGlobalClasses();
  aCode = Output();
}

void TFEADecompiler::GlyphsDecompileGlobalMarks(std::string& aCode) {
  ClearOutput();
  WriteMarkClasses();
  aCode = Output();
}

void TFEADecompiler::GlyphsDecompileGlobalLookups(std::string& aCode) {
  ClearOutput();
  WriteGlobalLookups();
  aCode = Output();
}

void TFEADecompiler::GlyphsDecompileFeature(TFeatureUsage& aFeatureUsage, std::string& aCode) {
  ClearOutput();
  const int indent = fIndentCount;
  while (fIndentCount > 0) Unindent();
  WriteFeatureBody(aFeatureUsage);
  fActiveFeature = 0;
  fIsVertical = false;
  while (fIndentCount < indent) Indent();
  aCode = Output();
}

void TFEADecompiler::GlyphsDecompileClass(const TGlyphClass& aClass, std::string& aName, std::string& aCode) const {
  aName = EscapeName("@" + aClass.Name());
  if (!aName.empty() && aName[0] == '@') aName.erase(0, 1);
  aCode = ClassContentText(aClass);
}

}  // namespace vf
