/*
 * Loads translation files, picks the ones that fit the chosen language and answers text lookups
 * from them, with English or the text in the code as the fallback. TrySetLang resolves the
 * language into fCountry (full tag, "pt-BR") and fLanguage (bare "pt"), raw pointers into
 * fTranslations that the lookups then share. Load therefore has to run before TrySetLang can find
 * a translation. A switch ends in PerformGlobalLocalization, which runs the window walk first and
 * the subscribers after it. Snippet lookups also record the snippet in fCollector while collecting
 * is on, under fCollectLock.
 */
#include "foundation/languagemanager.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "foundation/format.h"
#include "platform/mainthreadqueue.h"

namespace vf {

namespace {


// Indexed by the numeric value of TMsgDlgBtn, so the entries must stay in the order of that enum.
constexpr const TSnippetRec* kButtonSnippets[] = {
    &sGlobalMsgDlgYes,   &sGlobalMsgDlgNo,     &sGlobalMsgDlgOK,    &sGlobalMsgDlgCancel,
    &sGlobalMsgDlgAbort, &sGlobalMsgDlgRetry,  &sGlobalMsgDlgIgnore, &sGlobalMsgDlgAll,
    &sGlobalMsgDlgNoToAll, &sGlobalMsgDlgYesToAll, &sGlobalMsgDlgHelp, &sGlobalMsgDlgClose};

// The first variable that is set and not empty decides. "de_DE.UTF-8" is cut to "de_DE"; "C.UTF-8"
// is cut to "C", which ends the search with "en-US" without a look at the variables after it.
std::string EnvironmentLocaleName() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string name(v);
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") break;
    return name;
  }
  return "en-US";
}

std::unique_ptr<TLanguageManager>& Slot() {
  static std::unique_ptr<TLanguageManager> manager;
  return manager;
}

}  // namespace

// A value beyond the table answers the OK caption instead of reading past the end.
const TSnippetRec& MsgDlgButtonSnippet(TMsgDlgBtn aButton) {
  size_t i = static_cast<size_t>(aButton);
  return i < std::size(kButtonSnippets) ? *kButtonSnippets[i] : sGlobalMsgDlgOK;
}

// Declares the button captions up front, so the collector knows them even if no dialog is ever
// shown. The collector has to exist by then, hence its place in the initializer list.
TLanguageManager::TLanguageManager() : fCollector(std::make_unique<TTranslationRepository>()) {
  fStealthItem.fElement = "Stealth";
  fStealthItem.fText = "[====]";
  for (const TSnippetRec* s : kButtonSnippets) DeclareSnippet(*s);
}

TLanguageManager::~TLanguageManager() = default;

// The replacement applies to an installed provider's name as well: "de_DE" becomes "de-DE", the
// form FindByLanguage can split at the hyphen.
std::string TLanguageManager::SystemLocaleName() const {
  std::string name = fSystemLocale ? fSystemLocale() : EnvironmentLocaleName();
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

void TLanguageManager::Load(const std::string& aFolder) {
  namespace fs = std::filesystem;
  // The error_code overloads keep file system errors from throwing; a failure while listing ends
  // the loop with what was loaded so far.
  std::error_code ec;
  if (!aFolder.empty() && fs::is_directory(aFolder, ec)) {
    for (fs::directory_iterator it(aFolder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!name.starts_with("lang.") || !it->is_regular_file(ec)) continue;
      std::unique_ptr<TTranslation> t;
      try {
        t = TTranslation::LoadFromFile(it->path().string());
      } catch (const Exception&) {
        continue;  // an unreadable file is skipped
      }
      if (t->fLocale.empty()) continue;
      // A longer tag such as "pt-BR" is taken from the first file that has it; tags under three
      // characters are not checked for duplicates here.
      if (t->fLocale.size() >= 3 && FindByLocale(t->fLocale)) continue;
      fTranslations.push_back(std::move(t));
    }
  }
  // With no usable file an empty English translation stands in, so a search for "en" succeeds and
  // texts come from the code.
  if (fTranslations.empty()) fTranslations.push_back(std::make_unique<TTranslation>("en", "English"));

  // Sorting comes before the "auto" entry is inserted, which keeps that entry at the front
  // whatever its description.
  std::stable_sort(fTranslations.begin(), fTranslations.end(),
                   [](const auto& a, const auto& b) { return a->Description() < b->Description(); });
  if (const TTranslation* en = FindByLocale("en")) {
    // Progress is measured against the English entry count: 30 entries against 40 give 0.75. An
    // English translation without entries counts as complete, which avoids a division by zero.
    const double total = static_cast<double>(en->Count());
    for (auto& t : fTranslations) t->fTranslationProgress = total > 0 ? t->Count() / total : 1.0;
  }
  fTranslations.insert(fTranslations.begin(),
                       std::make_unique<TTranslation>("auto", SafeFormat("System language (%s)", {SystemLocaleName()})));
}

const TTranslation* TLanguageManager::FindByLocale(const std::string& aLocale) const {
  for (const auto& t : fTranslations)
    if (t->fLocale == aLocale) return t.get();
  return nullptr;
}

// Shorter tags such as "de" name no country and are left to FindByLanguage.
const TTranslation* TLanguageManager::FindByCountry(const std::string& aTag) const {
  return aTag.size() >= 3 ? FindByLocale(aTag) : nullptr;
}

// "pt-BR" is looked up as "pt"; without a hyphen find gives npos and the whole tag is used.
const TTranslation* TLanguageManager::FindByLanguage(const std::string& aTag) const {
  return FindByLocale(aTag.substr(0, aTag.find('-')));
}

// fLang keeps the setting as given, so "auto" stays "auto" and only the two pointers reflect the
// resolved locale. Code that compares fLang with "en" thus sees the setting, not the language in
// effect.
bool TLanguageManager::TrySetLang(const std::string& aLang, bool aDeferred) {
  const std::string tag = aLang == "auto" ? SystemLocaleName() : aLang;
  fCountry = FindByCountry(tag);
  fLanguage = FindByLanguage(tag);
  const bool found = fCountry || fLanguage;
  if (found) fLang = aLang;
  if (aDeferred)
    TMainThreadQueue::Post([this, alive = std::weak_ptr<int>(fAlive)] {
      // The weak pointer is tested before this is touched, because the manager may be gone when
      // the queue runs the call.
      if (!alive.expired()) PerformGlobalLocalization();
    });
  else
    PerformGlobalLocalization();
  return found;
}

// Only one translation is asked before English: the country's if there is one, else the
// language's. A key missing from "pt-BR" is therefore not sought in "pt", unlike in TryGetText and
// FindElement. aFrom must name the translation that supplied the item, since GetNumberSnippet
// applies that translation's plural rule.
const TDetailedTranslationItem* TLanguageManager::LookupSnippetKey(const std::string& aKey,
                                                                   const TTranslation*& aFrom) const {
  aFrom = fCountry ? fCountry : fLanguage;
  if (!aFrom) return nullptr;
  if (const TDetailedTranslationItem* item = aFrom->FindTranslation(aKey)) return item;
  if (fLang == "en") return nullptr;
  aFrom = FindByLocale("en");
  return aFrom ? aFrom->FindTranslation(aKey) : nullptr;
}

// In the bracket check locale "[Open]" marks a text found in the English translation and "!Open!"
// one that exists only in the code.
std::string TLanguageManager::GetSnippet(const TSnippetRec& aSnippet) {
  DeclareSnippet(aSnippet);
  const std::string key = SnippetKey(aSnippet);
  if (fLang == kBracketCheckLocale) {
    const TTranslation* en = FindByLocale("en");
    if (const TDetailedTranslationItem* item = en ? en->FindTranslation(key) : nullptr)
      return "[" + item->fText + "]";
    return "!" + std::string(aSnippet.Text) + "!";
  }
  const TTranslation* from = nullptr;
  if (const TDetailedTranslationItem* item = LookupSnippetKey(key, from)) return item->fText;
  return std::string(aSnippet.Text);
}

// The bare name doubles as the fallback text: category "Menu" and name "Open" make a record named
// "Menu.Open" that reads "Open" when no translation has it.
std::string TLanguageManager::GetSnippet(const std::string& aCategory, const std::string& aName) {
  const std::string name = aCategory + "." + aName;
  return GetSnippet(TSnippetRec{name, aName});
}

std::string TLanguageManager::GetNumberSnippet(const TNumberSnippetRec& aSnippet, int32_t aNumber) {
  DeclareNumberSnippet(aSnippet);
  if (fLang == kBracketCheckLocale) return "!" + std::string(aSnippet.Text0) + "!";
  const TTranslation* from = nullptr;
  const TDetailedTranslationItem* item = LookupSnippetKey(NumberSnippetKey(aSnippet), from);
  if (item && aNumber >= 0) {
    int index = from->GetPluralFormIndex(aNumber);
    // The index is checked because a translation may list fewer forms than its plural rule asks
    // for. Then, as for a negative number or a missing item, the code's own texts serve: Text0 for
    // 1, Text1 for 0, 5 or -1.
    if (index >= 0 && static_cast<size_t>(index) < item->fItems.size()) return item->fItems[index];
  }
  return std::string(aNumber == 1 ? aSnippet.Text0 : aSnippet.Text1);
}

// Asks the country's translation, then the language's, with no English fallback; on false aText is
// left untouched. For the current setting the resolved pointers are used, which is what makes
// "auto" work here.
bool TLanguageManager::TryGetText(const std::string& aLang, const std::string& aKey, std::string& aText) const {
  const TDetailedTranslationItem* item = nullptr;
  if (aLang == fLang) {
    if (fCountry) item = fCountry->FindTranslation(aKey);
    if (!item && fLanguage) item = fLanguage->FindTranslation(aKey);
  } else {
    const TTranslation* country = FindByLocale(aLang);
    const TTranslation* language = FindByLanguage(aLang);
    if (country) item = country->FindTranslation(aKey);
    if (!item && language) item = language->FindTranslation(aKey);
  }
  if (!item) return false;
  aText = item->fText;
  return true;
}

bool TLanguageManager::TryGetText(const std::string& aKey, std::string& aText) const {
  return TryGetText(fLang, aKey, aText);
}

// The result belongs to the manager. In the bracket check locale it is the shared fStealthItem,
// which the next call overwrites, so a caller must be done with it by then.
const TDetailedTranslationItem* TLanguageManager::FindElement(const std::string& aPrefix, const std::string& aName) {
  if (fLang == kBracketCheckLocale) {
    const TTranslation* en = FindByLocale("en");
    const TDetailedTranslationItem* item = en ? en->FindTranslation(aPrefix, aName) : nullptr;
    if (!item) return nullptr;
    fStealthItem.Clear();
    auto bracket = [](const std::string& s) { return "[" + s + "]"; };
    // Empty texts become "[]" below, so the copied property set is what still tells which of them
    // the entry really has.
    fStealthItem.fAvailableProperties = item->fAvailableProperties;
    fStealthItem.fText = bracket(item->fText);
    fStealthItem.fTextPrompt = bracket(item->fTextPrompt);
    fStealthItem.fHint = bracket(item->fHint);
    for (const std::string& s : item->fItems) fStealthItem.fItems.push_back(bracket(s));
    for (const std::string& s : item->fColumns) fStealthItem.fColumns.push_back(bracket(s));
    return &fStealthItem;
  }
  if (fCountry)
    if (const TDetailedTranslationItem* item = fCountry->FindTranslation(aPrefix, aName)) return item;
  if (fLanguage)
    if (const TDetailedTranslationItem* item = fLanguage->FindTranslation(aPrefix, aName)) return item;
  if (fLang != "en")
    if (const TTranslation* en = FindByLocale("en")) return en->FindTranslation(aPrefix, aName);
  return nullptr;
}

void TLanguageManager::PerformGlobalLocalization() {
  if (fGlobalLocalizer) fGlobalLocalizer();
  // A subscriber may unsubscribe others (or itself) while it is told.
  std::vector<TSubscriber> subscribers = fSubscribers;
  for (const TSubscriber& s : subscribers) {
    // The live list is searched again before each call, so an owner removed earlier in this round
    // is not called through the copy. One added during the round is first told at the next switch.
    bool alive = std::any_of(fSubscribers.begin(), fSubscribers.end(),
                             [&](const TSubscriber& t) { return t.fOwner == s.fOwner; });
    if (alive && s.fProc) s.fProc(fLang);
  }
}

void TLanguageManager::Subscribe(const void* aOwner, TLangChangeProc aProc) {
  fSubscribers.push_back({aOwner, std::move(aProc)});
}

// An owner that subscribed twice needs two calls; an unknown owner changes nothing.
void TLanguageManager::Unsubscribe(const void* aOwner) {
  auto it = std::find_if(fSubscribers.begin(), fSubscribers.end(),
                         [&](const TSubscriber& s) { return s.fOwner == aOwner; });
  if (it != fSubscribers.end()) fSubscribers.erase(it);
}

// Captions come in the order of kOrder, whatever order the buttons were put into the set.
std::vector<std::string> TLanguageManager::GetCustomButtonCaptions(TMsgDlgButtons aButtons) {
  static constexpr TMsgDlgBtn kOrder[] = {TMsgDlgBtn::mbYes,   TMsgDlgBtn::mbNo,      TMsgDlgBtn::mbOK,
                                          TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbAbort,  TMsgDlgBtn::mbRetry,
                                          TMsgDlgBtn::mbIgnore, TMsgDlgBtn::mbAll,    TMsgDlgBtn::mbNoToAll,
                                          TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp, TMsgDlgBtn::mbClose};
  std::vector<std::string> captions;
  for (TMsgDlgBtn b : kOrder)
    if (aButtons.Contains(b)) captions.push_back(GetSnippet(MsgDlgButtonSnippet(b)));
  return captions;
}

void TLanguageManager::DeclareSnippet(const TSnippetRec& aSnippet) {
  if (!fCollect) return;
  std::lock_guard<std::mutex> guard(fCollectLock);
  fCollector->CollectSnippet(aSnippet);
}

void TLanguageManager::DeclareNumberSnippet(const TNumberSnippetRec& aSnippet) {
  if (!fCollect) return;
  std::lock_guard<std::mutex> guard(fCollectLock);
  fCollector->CollectNumberSnippet(aSnippet);
}

void TLanguageManager::CollectComponent(const std::string& aKey, const TLocalizationProperties& aProperties) {
  if (!fCollect) return;
  std::lock_guard<std::mutex> guard(fCollectLock);
  fCollector->Collect(aKey, aProperties);
}

TLanguageManager& LanguageManager() {
  std::unique_ptr<TLanguageManager>& slot = Slot();
  if (!slot) slot = std::make_unique<TLanguageManager>();
  return *slot;
}

// References obtained from LanguageManager before this call dangle afterwards.
void ResetLanguageManagerForTesting() { Slot().reset(); }

}  // namespace vf
