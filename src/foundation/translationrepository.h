// The translation repository of the translator tools: every element the
// program localized and every snippet it looked up, with the English texts,
// the controls' design sizes and the translations of every target language.
// It loads and saves the XML master file and writes the files translators and
// the program use: "lang." + locale, "todo." + locale (reading back the
// completed "done." + locale) and "lang.nofit".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/localizationproperties.h"
#include "foundation/translationfiles.h"

namespace vf {

class ETranslationRepositoryError : public Exception { using Exception::Exception; };

using TRepositoryTime = std::chrono::system_clock::time_point;

enum class TItemState : uint8_t { Used, Unused, Ignored };
enum class TLangSetState : uint8_t { Default, Included, Excluded, Dangling };

struct TLanguageTranslation {
  std::string fLang;
  std::string fText;
};

class TTranslationProperty {
public:
  explicit TTranslationProperty(std::string aName) : fName(std::move(aName)) {}
  const TLanguageTranslation* FindTranslation(const std::string& aLang) const;
  // Sets or replaces the translation for aLang.
  void SetTranslation(const std::string& aLang, const std::string& aText);

  std::string fName;  // "Text", "TextPrompt", "Hint", "Items[n]", "Columns[n]", "Forms[n]"
  std::string fText;  // the English text
  std::vector<TLanguageTranslation> fTranslations;
  TItemState fItemState = TItemState::Used;
};

class TTranslationElement {
public:
  explicit TTranslationElement(std::string aName) : fName(std::move(aName)) {}
  TTranslationProperty* FindProperty(const std::string& aName) const;
  TTranslationProperty& ForceProperty(const std::string& aName);

  std::string fName;
  uint32_t fWidth = 0;  // design size at 96 dots per inch, 0 when unknown
  uint32_t fHeight = 0;
  TRepositoryTime fLastAccessed{};
  int fTouched = 0;  // accesses during this program run
  TItemState fItemState = TItemState::Used;
  bool fWordWrap = false;
  std::vector<std::unique_ptr<TTranslationProperty>> fProperties;
};

struct TLanguageInfo {
  std::string fLang;
  std::string fDescription;  // shown as fLang when empty
  TPluralForms fPluralForms = TPluralForms::Form2a;
  std::string fContributors;
  TLangSetState fState = TLangSetState::Included;

  std::string DisplayName() const { return fDescription.empty() ? fLang : fDescription; }
};

// The size a text takes when laid out in a rectangle of aWidth x aHeight
// pixels at 96 dots per inch, wrapped at words when aWordWrap is set.
struct TTextExtent {
  int fWidth = 0;
  int fHeight = 0;
};
using TTextMeasurer =
    std::function<TTextExtent(const std::string& aText, bool aWordWrap, int aWidth, int aHeight)>;

class TTranslationRepository {
public:
  TTranslationRepository();
  TTranslationRepository(const TTranslationRepository&) = delete;
  TTranslationRepository& operator=(const TTranslationRepository&) = delete;

  // Records a localized component under its element key.
  void Collect(const std::string& aKey, const TLocalizationProperties& aProperties);
  void CollectSnippet(const TSnippetRec& aSnippet);
  void CollectNumberSnippet(const TNumberSnippetRec& aSnippet);

  // A missing master file is skipped. A file that is not a readable master
  // file raises ETranslationRepositoryError and changes nothing.
  void LoadFromMasterFile(const std::string& aFileName);
  void SaveToMasterFile(const std::string& aFileName) const;
  static constexpr size_t kMaxMasterFileSize = 64u << 20;

  // Marks the keys listed in the file as ignored; a missing file is skipped.
  void LoadExcludesFromFile(const std::string& aFileName);
  // Writes aFolder/lang.<locale> for every default and included language.
  void Deploy(const std::string& aFolder) const;
  // Writes aFolder/todo.<locale> for every included language (deleting it
  // when nothing is pending) and creates an empty done.<locale> beside it.
  void ExportPendingTranslations(const std::string& aFolder) const;
  // Reads back every aFolder/done.<locale> that exists.
  void LoadCompletedTranslations(const std::string& aFolder);
  // Writes aFolder/lang.nofit with the translations that do not fit their
  // controls (deleting it when all fit).
  void ExportOverflowedTranslations(const std::string& aFolder, const TTextMeasurer& aMeasure) const;

  TTranslationElement* FindElement(const std::string& aName) const;  // ignoring case
  TLanguageInfo* FindLanguage(const std::string& aLang);
  size_t Count() const { return fElements.size(); }
  const TTranslationElement& Element(size_t aIndex) const { return *fElements[aIndex]; }

  TRepositoryTime fCreationTimestamp;
  std::string fVersion = "1.0";
  std::string fApplication;
  std::string fAuthor;
  std::vector<TLanguageInfo> fLanguageDefinitions;

private:
  TTranslationElement& ForceElement(const std::string& aName);
  TTranslationElement& FindOrAddElement(const std::string& aName);

  std::vector<std::unique_ptr<TTranslationElement>> fElements;
  std::unordered_map<std::string, TTranslationElement*> fByLowerName;
};

// Date-time text of the master file: ISO 8601 in UTC with milliseconds and "Z".
std::string RepositoryTimeToText(TRepositoryTime aTime);
bool RepositoryTimeFromText(const std::string& aText, TRepositoryTime& aTime);

// Orders translation keys by ordinal comparison, except that list indices in
// brackets compare by their number ("Items[2]" before "Items[10]").
bool TranslationKeyLess(const std::string& a, const std::string& b);

}  // namespace vf
