// The OpenType designer's dialogs as the font controller sees them. The
// designer sits above the controller (it knows the controller and the user
// interface), so the controller reaches its dialogs through the
// process-wide TDesignerForms: the application puts its own in place at
// start-up with SetDesignerForms, and tests put fakes there. The built-in
// TDesignerForms makes no dialogs; the controller then reports "%s is not
// available." and changes nothing.
//
// Every dialog edits only what it is given (a copy of the font's data) and
// never the font itself; the controller records and assigns the copy after
// OK. Plain C++ without Qt, so that the model may include it.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace vf {

class TFontContainer;
class TOpenTypeFeatureSet;
class TTrueTypeFontManager;
class TUniVarSequences;
struct TScriptLanguageInfo;

// The script and language a pair of script and language boxes stands for in
// aFeatureSet: with a script chosen at an index above 0 (index 0 is "Auto"),
// the script of that display name; with a language chosen in it (an index of
// 0 or more), the script's default language when its display name matches,
// else the language of that display name; nil script and language otherwise.
// The layout library holds it.
void ResolveScriptLanguageByDisplayName(TOpenTypeFeatureSet& aFeatureSet, int aScriptIndex,
                                        const std::string& aScriptName, int aLanguageIndex,
                                        const std::string& aLanguageName, TScriptLanguageInfo& aInfo);

// The visual layout designer on a copy of the font's feature set.
class TOpenTypeDesignerForm {
public:
  virtual ~TOpenTypeDesignerForm() = default;
  // Opens the automatic kerning as soon as the dialog shows.
  bool fStartAutoKern = false;
  virtual void Initialize() = 0;
  // Modal; true for OK.
  virtual bool ShowModal() = 0;
  // After OK: the dialog's edits are in the copy.
  virtual void Finalize() = 0;
};

// The anchor manager on a copy of the font's feature set.
class TAnchorManagerForm {
public:
  virtual ~TAnchorManagerForm() = default;
  virtual void Initialize(TOpenTypeFeatureSet& aFeatureSet) = 0;
  virtual bool ShowModal() = 0;
  virtual void Finalize() = 0;
};

// The Unicode variation sequences dialog; fUniVarSequences is the edited
// copy, owned by the caller and set before Initialize.
class TUVSForm {
public:
  virtual ~TUVSForm() = default;
  TUniVarSequences* fUniVarSequences = nullptr;
  virtual void Initialize() = 0;
  virtual bool ShowModal() = 0;
  virtual void Finalize() = 0;
};

class TDesignerForms {
public:
  virtual ~TDesignerForms() = default;
  // Each makes a new dialog, or nullptr when this build has none.
  // aFeatureSet is the copy the designer edits; aManager the font's
  // controller (its preview and proofing read the font through it).
  virtual std::unique_ptr<TOpenTypeDesignerForm> NewOpenTypeDesignerForm(TOpenTypeFeatureSet& /*aFeatureSet*/,
                                                                         TTrueTypeFontManager& /*aManager*/) {
    return nullptr;
  }
  virtual std::unique_ptr<TAnchorManagerForm> NewAnchorManagerForm() { return nullptr; }
  virtual std::unique_ptr<TUVSForm> NewUVSForm(TFontContainer& /*aFontContainer*/) { return nullptr; }

  // The shared script-and-language resolver of the designer's previews, used
  // by the preview panel and the font windows (see
  // ResolveScriptLanguageByDisplayName).
  virtual void GetScriptLanguageInfo(TOpenTypeFeatureSet& aFeatureSet, int aScriptIndex, const std::string& aScriptName,
                                     int aLanguageIndex, const std::string& aLanguageName,
                                     TScriptLanguageInfo& aInfo) {
    ResolveScriptLanguageByDisplayName(aFeatureSet, aScriptIndex, aScriptName, aLanguageIndex, aLanguageName, aInfo);
  }
};

namespace designer_detail {
inline std::unique_ptr<TDesignerForms>& FormsInUse() {
  static std::unique_ptr<TDesignerForms> forms = std::make_unique<TDesignerForms>();
  return forms;
}
}  // namespace designer_detail

// The dialogs in use (the built-in, empty ones until others are set).
inline TDesignerForms& DesignerForms() { return *designer_detail::FormsInUse(); }
// Puts aForms in use (nullptr: the built-in ones again) and returns the ones
// it replaces. On the main thread.
inline std::unique_ptr<TDesignerForms> SetDesignerForms(std::unique_ptr<TDesignerForms> aForms) {
  if (!aForms) aForms = std::make_unique<TDesignerForms>();
  std::swap(aForms, designer_detail::FormsInUse());
  return aForms;
}

}  // namespace vf
