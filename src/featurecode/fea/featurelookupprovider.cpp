#include "featurecode/fea/featurelookupprovider.h"

#include "featurecode/fea/feaparser.h"
#include "fontdata/opentypetags.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"

namespace vf {

void TFeatureLookupProvider::SetActiveScript(TFEAToken* aToken, uint32_t aScriptTag) {
  fActiveLanguage = nullptr;
  TScriptLookups* entry = nullptr;
  for (const auto& item : fScriptsLookups)
    if (item->fScript->fTag == aScriptTag) entry = item.get();
  if (!entry) {
    TOpenTypeFeatureSet& set = *fParser.fFeatureSet;
    TOpenTypeFeatureScript* script = set.fScripts.FindByTag(aScriptTag);
    if (!script) script = set.AddScript(aScriptTag);
    fScriptsLookups.push_back(std::make_unique<TScriptLookups>());
    entry = fScriptsLookups.back().get();
    entry->fScript = script;
  } else if (entry->fSpecifiedCount > 0) {
    fParser.Errors().RaiseWarning(aToken, "script \"%s\" behavior already specified",
                                  {ScriptTagToTrimmedString(aScriptTag)});
  }
  ++entry->fSpecifiedCount;
  fActiveScript = entry;
}

void TFeatureLookupProvider::SetActiveLanguage(TFEAToken* aToken, uint32_t aLanguageTag, bool aIncludeDefaults) {
  if (!fActiveScript) fParser.Errors().RaiseInternalError(std::string("No active script for a language"));
  TLanguageLookups* entry = nullptr;
  for (const auto& item : fActiveScript->fLanguagesLookups)
    if (item->fLanguage->fTag == aLanguageTag) entry = item.get();
  if (!entry) {
    TOpenTypeFeatureScript& script = *fActiveScript->fScript;
    TOpenTypeFeatureLanguage* language =
        aLanguageTag == DefaultLanguageSystemTag ? script.fDefaultLanguage.get() : script.fLanguages.FindByTag(aLanguageTag);
    if (!language) {
      language = fParser.fFeatureSet->AddLanguage(script, aLanguageTag);
      fParser.SetDeclaredData(language, aToken);
    }
    fActiveScript->fLanguagesLookups.push_back(std::make_unique<TLanguageLookups>());
    entry = fActiveScript->fLanguagesLookups.back().get();
    entry->fLanguage = language;
  } else if (entry->fSpecifiedCount > 0) {
    fParser.Errors().RaiseWarning(aToken, "language \"%s\" behavior already specified",
                                  {LanguageTagToTrimmedString(aLanguageTag)});
  }
  if (aLanguageTag == DefaultLanguageSystemTag && !aIncludeDefaults)
    fParser.Errors().RaiseSyntaxError(aToken, std::string("exclude not allowed on default language system"));
  entry->fIncludeDefaults = aIncludeDefaults;
  ++entry->fSpecifiedCount;
  fActiveLanguage = entry;
}

void TFeatureLookupProvider::FeatureReset() {
  fScriptsLookups.clear();
  fActiveScript = nullptr;
  fActiveLanguage = nullptr;
}

}  // namespace vf
