// TLanguageManager: the process-wide owner of the user-interface languages. It
// loads the translation files of the language folder, keeps the current
// language, answers snippet and element lookups, switches the language at run
// time and tells subscribed windows about the switch, and feeds the translation
// repository of the translator tools while collect mode is on.
//
// The walk over the windows and their components lives with the widgets (the
// UI library registers it through SetGlobalLocalizer); this class is plain C++
// so that model code can look its texts up.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/enumset.h"
#include "foundation/objectex.h"
#include "foundation/translationfiles.h"
#include "foundation/translationrepository.h"

namespace vf {

// The buttons of a message dialog, in the order their captions are listed.
enum class TMsgDlgBtn : uint8_t {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// The message-dialog button captions.
inline constexpr TSnippetRec sGlobalMsgDlgYes{"GlobalMsgDlgYes", "&Yes"};
inline constexpr TSnippetRec sGlobalMsgDlgNo{"GlobalMsgDlgNo", "&No"};
inline constexpr TSnippetRec sGlobalMsgDlgOK{"GlobalMsgDlgOK", "OK"};
inline constexpr TSnippetRec sGlobalMsgDlgCancel{"GlobalMsgDlgCancel", "Cancel"};
inline constexpr TSnippetRec sGlobalMsgDlgHelp{"GlobalMsgDlgHelp", "&Help"};
inline constexpr TSnippetRec sGlobalMsgDlgAbort{"GlobalMsgDlgAbort", "&Abort"};
inline constexpr TSnippetRec sGlobalMsgDlgRetry{"GlobalMsgDlgRetry", "&Retry"};
inline constexpr TSnippetRec sGlobalMsgDlgIgnore{"GlobalMsgDlgIgnore", "&Ignore"};
inline constexpr TSnippetRec sGlobalMsgDlgAll{"GlobalMsgDlgAll", "&All"};
inline constexpr TSnippetRec sGlobalMsgDlgNoToAll{"GlobalMsgDlgNoToAll", "N&o to All"};
inline constexpr TSnippetRec sGlobalMsgDlgYesToAll{"GlobalMsgDlgYesToAll", "Yes to &All"};
inline constexpr TSnippetRec sGlobalMsgDlgClose{"GlobalMsgDlgClose", "&Close"};

// The caption snippet of a button.
const TSnippetRec& MsgDlgButtonSnippet(TMsgDlgBtn aButton);

// The bracket check locale: texts show their English text in brackets.
inline constexpr const char* kBracketCheckLocale = "[--]";

using TLangChangeProc = std::function<void(const std::string& aLang)>;

class TLanguageManager : public TObjectEx {
public:
  TLanguageManager();
  ~TLanguageManager() override;

  // Loads every "lang.*" file of aFolder; an empty or missing folder loads
  // nothing from disk. Files that cannot be read are skipped.
  void Load(const std::string& aFolder);
  // Switches the language ("auto", a locale tag or the bracket check locale);
  // true when a translation was found. The windows are re-localized at once,
  // or, when deferred, from the main thread's queue after the current event.
  bool TrySetLang(const std::string& aLang, bool aDeferred);

  std::string GetSnippet(const TSnippetRec& aSnippet);
  std::string GetSnippet(const std::string& aCategory, const std::string& aName);
  std::string GetNumberSnippet(const TNumberSnippetRec& aSnippet, int32_t aNumber);

  bool TryGetText(const std::string& aLang, const std::string& aKey, std::string& aText) const;
  bool TryGetText(const std::string& aKey, std::string& aText) const;

  // The translation entry of a component (prefix P, name N) in the current
  // language, or nullptr.
  const TDetailedTranslationItem* FindElement(const std::string& aPrefix, const std::string& aName);

  // Re-localizes every open window, then calls every subscriber with the
  // language setting.
  void PerformGlobalLocalization();
  // The walk over the open windows, set by the UI library.
  void SetGlobalLocalizer(std::function<void()> aLocalizer) { fGlobalLocalizer = std::move(aLocalizer); }

  void Subscribe(const void* aOwner, TLangChangeProc aProc);
  // Removes the first subscription of aOwner.
  void Unsubscribe(const void* aOwner);

  std::vector<std::string> GetCustomButtonCaptions(TMsgDlgButtons aButtons);
  void InitCollect(const std::string&, const std::string&) { PerformGlobalLocalization(); }

  void DeclareSnippet(const TSnippetRec& aSnippet);
  void DeclareNumberSnippet(const TNumberSnippetRec& aSnippet);
  // Records a localized component in collect mode.
  void CollectComponent(const std::string& aKey, const TLocalizationProperties& aProperties);

  // The user's default locale name with "_" turned into "-" (from the
  // environment unless the UI installs the platform's own).
  std::string SystemLocaleName() const;
  void SetSystemLocaleProvider(std::function<std::string()> aProvider) { fSystemLocale = std::move(aProvider); }

  const std::string& Lang() const { return fLang; }
  bool Collect() const { return fCollect; }
  // The repository itself, for the translator tools; not while lookups may
  // run on other threads.
  TTranslationRepository& Collector() { return *fCollector; }
  size_t TranslationCount() const { return fTranslations.size(); }
  const TTranslation& Translation(size_t aIndex) const { return *fTranslations[aIndex]; }
  const TTranslation* Country() const { return fCountry; }
  const TTranslation* Language() const { return fLanguage; }

private:
  const TTranslation* FindByLocale(const std::string& aLocale) const;
  const TTranslation* FindByCountry(const std::string& aTag) const;
  const TTranslation* FindByLanguage(const std::string& aTag) const;
  // The item of aKey for a snippet lookup and the translation it came from.
  const TDetailedTranslationItem* LookupSnippetKey(const std::string& aKey, const TTranslation*& aFrom) const;

  std::vector<std::unique_ptr<TTranslation>> fTranslations;
  const TTranslation* fCountry = nullptr;
  const TTranslation* fLanguage = nullptr;
  std::string fLang = "en";
  bool fCollect = true;
  std::unique_ptr<TTranslationRepository> fCollector;
  // Workers look snippets up too, and in collect mode every lookup writes.
  std::mutex fCollectLock;
  TDetailedTranslationItem fStealthItem;
  struct TSubscriber {
    const void* fOwner;
    TLangChangeProc fProc;
  };
  std::vector<TSubscriber> fSubscribers;
  std::function<void()> fGlobalLocalizer;
  std::function<std::string()> fSystemLocale;
  // Expires with the manager, so that a deferred switch cannot outlive it.
  std::shared_ptr<int> fAlive = std::make_shared<int>(0);
};

// The single language manager, created on first use.
TLanguageManager& LanguageManager();
// Frees the manager so that the next use creates a fresh one (tests only).
void ResetLanguageManagerForTesting();

}  // namespace vf
