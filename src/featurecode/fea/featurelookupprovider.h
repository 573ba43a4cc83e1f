// TFeatureLookupProvider: the scripts and language systems a feature block
// names, in the order the block names them, so that the lookups its rules
// make can be attached to the right features at the end of the block. This
// share holds what the script and language statements set: the active
// script and language entries and how often each was named.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vf {

class TFEAParser;
class TFEAToken;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;

struct TLanguageLookups {
  TOpenTypeFeatureLanguage* fLanguage = nullptr;
  bool fIncludeDefaults = true;
  bool fIsLanguageSystem = false;  // made from a languagesystem statement
  int fSpecifiedCount = 0;
};

struct TScriptLookups {
  TOpenTypeFeatureScript* fScript = nullptr;
  std::vector<std::unique_ptr<TLanguageLookups>> fLanguagesLookups;
  int fSpecifiedCount = 0;
};

class TFeatureLookupProvider {
public:
  explicit TFeatureLookupProvider(TFEAParser& aParser) : fParser(aParser) {}

  TScriptLookups* ActiveScript() const { return fActiveScript; }
  TLanguageLookups* ActiveLanguage() const { return fActiveLanguage; }

  // Clears the active language; finds or makes the entry of the script
  // (and the script in the feature set); a second naming in one block warns.
  void SetActiveScript(TFEAToken* aToken, uint32_t aScriptTag);
  // The same for a language of the active script; the default language
  // cannot be excluded.
  void SetActiveLanguage(TFEAToken* aToken, uint32_t aLanguageTag, bool aIncludeDefaults);
  // Empties the entries and clears the active ones.
  void FeatureReset();

private:
  TFEAParser& fParser;
  std::vector<std::unique_ptr<TScriptLookups>> fScriptsLookups;
  TScriptLookups* fActiveScript = nullptr;
  TLanguageLookups* fActiveLanguage = nullptr;
};

}  // namespace vf
