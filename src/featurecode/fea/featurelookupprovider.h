// TFeatureLookupProvider: the scripts and language systems a feature block
// names, in the order the block names them, with the lookups its rules and
// lookup references bring, so that at the end of the block the lookups can
// be attached to features of the right language systems.
//
// At the start of a block every declared language system gets an entry of
// its own. Lookups written before the block's first script statement go to
// the provider's own list and reach only those declared language systems
// (unless they exclude the defaults); after a script statement they go to
// the active language, the script's default language when no language
// statement came yet. At the end each entry's language gets the block's
// feature (the one it has of that tag, else a new one) with, in order, the
// provider's lookups (declared language systems that include the
// defaults), the lookups of its script's default language (other languages
// that include the defaults) and its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vf {

class TAbstractFeatureSetLookup;
class TFEAParser;
class TFEAToken;
class TFeatureParam;
class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;

struct TLanguageLookups {
  TOpenTypeFeatureLanguage* fLanguage = nullptr;
  std::vector<TAbstractFeatureSetLookup*> fLookups;  // not owned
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
  const std::vector<std::unique_ptr<TScriptLookups>>& ScriptsLookups() const { return fScriptsLookups; }
  // The tag token of the current feature block; nil outside feature blocks.
  TFEAToken* FeatureToken() const { return fFeatureToken; }
  uint32_t FeatureTag() const { return fFeatureTag; }
  bool InFeature() const { return fFeatureToken != nullptr; }
  // The block's feature parameter record; nil when none.
  TFeatureParam* FeatureParam() const { return fFeatureParam; }
  void SetFeatureParam(TFeatureParam* aParam) { fFeatureParam = aParam; }
  // The lookups added before any script statement, in order.
  const std::vector<TAbstractFeatureSetLookup*>& Lookups() const { return fLookups; }

  // FeatureReset, then an entry for every declared language system.
  void FeatureStart(TFEAToken* aToken, uint32_t aFeatureTag);
  // Empties the entries and the own list, clears the active ones and the
  // parameter record.
  void FeatureReset();
  // Clears the active language; finds or makes the entry of the script
  // (and the script in the feature set); a second naming in one block warns.
  void SetActiveScript(TFEAToken* aToken, uint32_t aScriptTag);
  // The same for a language of the active script; the default language
  // cannot be excluded.
  void SetActiveLanguage(TFEAToken* aToken, uint32_t aLanguageTag, bool aIncludeDefaults);
  // The first script entry becomes active.
  void ForceActiveScript();
  // To the own list before any script statement, else to the active
  // language (the script's default language when none is chosen).
  void AddLookup(TAbstractFeatureSetLookup* aLookup);
  // The block's features built (not for aalt), then the block is left.
  void FeatureEnd();

private:
  TScriptLookups& ForceScriptEntry(uint32_t aScriptTag, TOpenTypeFeatureScript** aScript = nullptr);
  TLanguageLookups& ForceLanguageEntry(TScriptLookups& aScript, TOpenTypeFeatureLanguage& aLanguage);
  TLanguageLookups* FindLanguageEntry(TScriptLookups& aScript, uint32_t aLanguageTag) const;
  void BuildFeatures();
  void AddLookups(TOpenTypeFeature& aFeature, const std::vector<TAbstractFeatureSetLookup*>& aLookups);

  TFEAParser& fParser;
  std::vector<TAbstractFeatureSetLookup*> fLookups;  // before the first script statement; not owned
  std::vector<std::unique_ptr<TScriptLookups>> fScriptsLookups;
  TScriptLookups* fActiveScript = nullptr;
  TLanguageLookups* fActiveLanguage = nullptr;
  TFEAToken* fFeatureToken = nullptr;
  uint32_t fFeatureTag = 0;
  TFeatureParam* fFeatureParam = nullptr;
};

}  // namespace vf
