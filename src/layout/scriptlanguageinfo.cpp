// The script and language that a preview's two boxes stand for.
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "ui/designer/designerforms.h"

namespace vf {

// A script index of 0 or less leaves aInfo as Init made it, and a negative language index or an
// unknown script leaves the language unset. The script's default language is compared by name
// before the listed ones, so it wins a tie.
void ResolveScriptLanguageByDisplayName(TOpenTypeFeatureSet& aFeatureSet, int aScriptIndex,
                                        const std::string& aScriptName, int aLanguageIndex,
                                        const std::string& aLanguageName, TScriptLanguageInfo& aInfo) {
  aInfo.Init();
  if (aScriptIndex <= 0) return;
  aInfo.Script = aFeatureSet.Scripts().FindByDisplayName(aScriptName);
  if (!aInfo.Script || aLanguageIndex < 0) return;
  TOpenTypeFeatureLanguage* fallback = aInfo.Script->fDefaultLanguage.get();
  if (fallback && fallback->GetDisplayName() == aLanguageName)
    aInfo.Language = fallback;
  else
    aInfo.Language = aInfo.Script->fLanguages.FindByDisplayName(aLanguageName);
}

}  // namespace vf
