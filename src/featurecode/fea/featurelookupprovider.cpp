/*
 * Collects the lookups of one feature block by script and language, then attaches them to features
 * in the feature set. FeatureStart opens the block, script and language statements move the active
 * entries, and AddLookup files each lookup by the entries active at that moment. FeatureEnd turns
 * the collected lists into features. The entries point to scripts and languages of the parser's
 * feature set, and the active pointers refer to entries held here.
 */
#include "featurecode/fea/featurelookupprovider.h"

#include <algorithm>

#include "featurecode/fea/feaparser.h"
#include "fontdata/opentypetags.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"

namespace vf {

TScriptLookups& TFeatureLookupProvider::ForceScriptEntry(uint32_t aScriptTag, TOpenTypeFeatureScript** aScript) {
  for (const auto& item : fScriptsLookups)
    if (item->fScript->fTag == aScriptTag) return *item;
  TOpenTypeFeatureSet& set = *fParser.fFeatureSet;
  TOpenTypeFeatureScript* script = set.fScripts.FindByTag(aScriptTag);
  if (!script) script = set.AddScript(aScriptTag);
  if (aScript) *aScript = script;
  // Entries are held by pointer, so the active script and references already returned survive the
  // growth of the vector.
  fScriptsLookups.push_back(std::make_unique<TScriptLookups>());
  fScriptsLookups.back()->fScript = script;
  return *fScriptsLookups.back();
}

TLanguageLookups* TFeatureLookupProvider::FindLanguageEntry(TScriptLookups& aScript, uint32_t aLanguageTag) const {
  for (const auto& item : aScript.fLanguagesLookups)
    if (item->fLanguage->fTag == aLanguageTag) return item.get();
  return nullptr;
}

TLanguageLookups& TFeatureLookupProvider::ForceLanguageEntry(TScriptLookups& aScript,
                                                             TOpenTypeFeatureLanguage& aLanguage) {
  if (TLanguageLookups* found = FindLanguageEntry(aScript, aLanguage.fTag)) return *found;
  aScript.fLanguagesLookups.push_back(std::make_unique<TLanguageLookups>());
  aScript.fLanguagesLookups.back()->fLanguage = &aLanguage;
  return *aScript.fLanguagesLookups.back();
}

void TFeatureLookupProvider::FeatureStart(TFEAToken* aToken, uint32_t aFeatureTag) {
  // Entries of the previous block must go first, or its lookups would reach this block's features.
  FeatureReset();
  for (TOpenTypeFeatureLanguage* language : fParser.fLanguageSystems.fItems) {
    TScriptLookups& script = ForceScriptEntry(language->fParent->fParent->fTag);
    // The flag marks the languages that receive the lookups written before any script statement;
    // entries made later by language statements lack it.
    ForceLanguageEntry(script, *language).fIsLanguageSystem = true;
  }
  fFeatureToken = fParser.KeepToken(aToken);
  fFeatureTag = aFeatureTag;
}

void TFeatureLookupProvider::FeatureReset() {
  fLookups.clear();
  fScriptsLookups.clear();
  // The active pointers refer into the entries just destroyed, so they are cleared along with
  // them.
  fActiveScript = nullptr;
  fActiveLanguage = nullptr;
  fFeatureParam = nullptr;
}

void TFeatureLookupProvider::SetActiveScript(TFEAToken* aToken, uint32_t aScriptTag) {
  // A language belongs to one script; with none active, the next lookup goes to the new script's
  // default language.
  fActiveLanguage = nullptr;
  const bool known = std::any_of(fScriptsLookups.begin(), fScriptsLookups.end(),
                                 [&](const auto& aItem) { return aItem->fScript->fTag == aScriptTag; });
  TScriptLookups& entry = ForceScriptEntry(aScriptTag);
  // An entry made by FeatureStart still counts zero, so the first script statement for a declared
  // script does not warn.
  if (known && entry.fSpecifiedCount > 0)
    fParser.Errors().RaiseWarning(aToken, "script \"%s\" behavior already specified",
                                  {ScriptTagToTrimmedString(aScriptTag)});
  ++entry.fSpecifiedCount;
  fActiveScript = &entry;
}

void TFeatureLookupProvider::SetActiveLanguage(TFEAToken* aToken, uint32_t aLanguageTag, bool aIncludeDefaults) {
  // A script must be made active first, by SetActiveScript or ForceActiveScript.
  if (!fActiveScript) fParser.Errors().RaiseInternalError(std::string("No active script for a language"));
  TLanguageLookups* entry = FindLanguageEntry(*fActiveScript, aLanguageTag);
  if (!entry) {
    TOpenTypeFeatureScript& script = *fActiveScript->fScript;
    // The default language is held apart from the script's list of languages, so it needs its own
    // path.
    TOpenTypeFeatureLanguage* language =
        aLanguageTag == DefaultLanguageSystemTag ? script.fDefaultLanguage.get() : script.fLanguages.FindByTag(aLanguageTag);
    if (!language) {
      language = fParser.fFeatureSet->AddLanguage(script, aLanguageTag);
      fParser.SetDeclaredData(language, aToken);
    }
    entry = &ForceLanguageEntry(*fActiveScript, *language);
  } else if (entry->fSpecifiedCount > 0) {
    fParser.Errors().RaiseWarning(aToken, "language \"%s\" behavior already specified",
                                  {LanguageTagToTrimmedString(aLanguageTag)});
  }
  if (aLanguageTag == DefaultLanguageSystemTag && !aIncludeDefaults)
    fParser.Errors().RaiseSyntaxError(aToken, std::string("exclude not allowed on default language system"));
  // When a language is named twice, both statements share one entry: its lookups add up and the
  // last statement decides about the defaults.
  entry->fIncludeDefaults = aIncludeDefaults;
  ++entry->fSpecifiedCount;
  fActiveLanguage = entry;
}

void TFeatureLookupProvider::ForceActiveScript() {
  fActiveLanguage = nullptr;
  fActiveScript = fScriptsLookups.empty() ? nullptr : fScriptsLookups.front().get();
}

void TFeatureLookupProvider::AddLookup(TAbstractFeatureSetLookup* aLookup) {
  if (!fActiveScript) {
    fLookups.push_back(aLookup);
    return;
  }
  if (!fActiveLanguage) {
    TLanguageLookups* entry = FindLanguageEntry(*fActiveScript, DefaultLanguageSystemTag);
    if (!entry) {
      TOpenTypeFeatureScript& script = *fActiveScript->fScript;
      TOpenTypeFeatureLanguage* language = script.fDefaultLanguage.get();
      if (!language) {
        language = fParser.fFeatureSet->AddLanguage(script, DefaultLanguageSystemTag);
        fParser.SetDeclaredData(language, fFeatureToken);
      }
      entry = &ForceLanguageEntry(*fActiveScript, *language);
    }
    // The default language stays active for the following lookups. Its count is not raised, so a
    // later statement naming it explicitly does not warn for this use.
    fActiveLanguage = entry;
  }
  fActiveLanguage->fLookups.push_back(aLookup);
}

void TFeatureLookupProvider::AddLookups(TOpenTypeFeature& aFeature,
                                        const std::vector<TAbstractFeatureSetLookup*>& aLookups) {
  for (TAbstractFeatureSetLookup* lookup : aLookups) {
    TCompilerData<TFEAToken>* data = fParser.GetCompilerData(lookup);
    // The first feature to use a lookup is kept as its reference; later ones leave it alone.
    if (!data->fRefToken) data->fRefToken = fFeatureToken;
    // A lookup that arrives by two routes, say from the defaults and again from the language
    // itself, keeps its first position and is attached once.
    if (aFeature.fLookups.Contains(lookup)) {
      fParser.Errors().RaiseWarning(data->fDeclToken, "Lookup \"%s\" already used in feature \"%s\".",
                                    {DisplayLookupName(lookup->fName), FeatureTagToTrimmedString(aFeature.fTag)});
      continue;
    }
    aFeature.fLookups.Add(lookup);
  }
}

// Example: DFLT/dflt and latn/dflt are declared, and the block holds lookup A, script latn, lookup
// B, language TRK, lookup C. DFLT/dflt gets A, latn/dflt gets A and B, and latn/TRK gets B and C,
// without A because it was not declared.
void TFeatureLookupProvider::BuildFeatures() {
  TOpenTypeFeatureSet& set = *fParser.fFeatureSet;
  bool warned = false;
  for (const auto& script : fScriptsLookups) {
    // Nil when the block has no default language entry for this script; its other languages then
    // inherit nothing from it.
    TLanguageLookups* defaults = FindLanguageEntry(*script, DefaultLanguageSystemTag);
    for (const auto& entry : script->fLanguagesLookups) {
      TOpenTypeFeatureLanguage& language = *entry->fLanguage;
      TOpenTypeFeature* feature = language.fFeatures.FindByTag(fFeatureTag);
      if (feature) {
        if (!warned)
          fParser.Errors().RaiseWarning(fFeatureToken, "Feature with same feature tag \"%s\" found",
                                        {FeatureTagToTrimmedString(fFeatureTag)});
        // One warning covers the whole block, however many languages already have the feature.
        warned = true;
      } else {
        feature = set.AddFeature(fFeatureTag, false);
        fParser.SetDeclaredData(feature, fFeatureToken)->fRefToken = fFeatureToken;
        language.fFeatures.Add(feature);
      }
      if (fFeatureParam) fParser.FeatureFeatureParamDictionary()[feature] = fFeatureParam;
      if (entry->fIncludeDefaults) {
        if (entry->fIsLanguageSystem) AddLookups(*feature, fLookups);
        // The default language is skipped here because its own lookups follow below; adding them
        // twice would raise false duplicate warnings.
        if (defaults && defaults != entry.get()) AddLookups(*feature, defaults->fLookups);
      }
      AddLookups(*feature, entry->fLookups);
    }
  }
}

void TFeatureLookupProvider::FeatureEnd() {
  // For aalt no features are built here, but the collected lookups stay readable until the next
  // reset.
  if (fFeatureTag != TTag("aalt").ToMemoryOrder()) BuildFeatures();
  fFeatureToken = nullptr;
}

}  // namespace vf
