// Translation files: the texts of one user-interface language. A file holds
// "key = "value";" lines (UTF-8 unless a byte-order mark says otherwise), with
// "_meta." keys naming the language, keys of form components ("Forms.",
// "Frames.", "DataModules.", "Globals.") and keys of the code's snippets
// ("Snippets.", "NumberSnippets."). Bad lines are skipped without a word; a file
// that cannot be read or decoded raises ETranslationFileError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/enumset.h"
#include "foundation/exceptions.h"

namespace vf {

class ETranslationFileError : public Exception { using Exception::Exception; };

// The properties a translation entry or a collected component can carry.
enum class TItemPropertyType : uint8_t { Size, WordWrap, Text, TextPrompt, Hint, Items, Columns };
using TItemPropertyTypes = TSet<TItemPropertyType>;

// The plural rule of a language, in the families of GNU gettext's
// plural-form expressions.
enum class TPluralForms : uint8_t {
  Form1, Form2a, Form2b, Form3a, Form3b, Form3c, Form3d, Form3e, Form3f, Form3g, Form4, Form6
};

// The number of grammatical forms a rule distinguishes (1 to 6).
int PluralFormCount(TPluralForms aRule);
// The form index of n under the rule; -1 for a negative n or an unknown rule.
int PluralFormIndex(TPluralForms aRule, int64_t n);
// "form1", "form2a", ... "form6"; any other name reads as Form2a.
std::string PluralFormsName(TPluralForms aRule);
TPluralForms PluralFormsFromName(std::string_view aName);

// A localized text of the code: a dotted name and its English text.
struct TSnippetRec {
  std::string_view Name;
  std::string_view Text;
};

// A count-dependent text: the English singular (for 1) and plural (otherwise).
struct TNumberSnippetRec {
  std::string_view Name;
  std::string_view Text0;
  std::string_view Text1;
};

// "Snippets." + name and "NumberSnippets." + name in key form.
std::string SnippetKey(const TSnippetRec& aSnippet);
std::string NumberSnippetKey(const TNumberSnippetRec& aSnippet);

struct TTranslationItem {
  std::string fElement;  // the element key
  std::string fText;
};

// One element of a translation with every property the file gave for it.
struct TDetailedTranslationItem : TTranslationItem {
  TItemPropertyTypes fAvailableProperties;
  std::string fTextPrompt;
  std::string fHint;
  std::vector<std::string> fItems;  // Items entries, or the forms of a number snippet
  std::vector<std::string> fColumns;

  bool Has(TItemPropertyType aType) const { return fAvailableProperties.Contains(aType); }
  void Clear();
};

class TTranslation {
public:
  TTranslation() = default;
  TTranslation(std::string aLocale, std::string aDescription);
  TTranslation(const TTranslation&) = delete;
  TTranslation& operator=(const TTranslation&) = delete;

  // Reads a file into a new translation. Raises ETranslationFileError when the
  // file cannot be opened, is larger than kMaxFileSize, or cannot be decoded.
  static std::unique_ptr<TTranslation> LoadFromFile(const std::string& aFileName);
  // The same from the bytes of a file.
  static std::unique_ptr<TTranslation> LoadFromBytes(std::string_view aBytes);
  static constexpr size_t kMaxFileSize = 16u << 20;

  // Adds one line of a translation file; invalid lines change nothing.
  void AddLine(std::string_view aLine);

  const TDetailedTranslationItem* FindTranslation(const std::string& aKey) const;
  // base + "." + name when base is not empty and that key exists, else
  // "Globals." + name, else nullptr.
  const TDetailedTranslationItem* FindTranslation(const std::string& aBase, const std::string& aName) const;
  int GetPluralFormIndex(int64_t n) const { return PluralFormIndex(fPluralForms, n); }

  // The description (or the locale when it has none) and " (locale)", the
  // suffix left out for "auto".
  std::string Description() const;

  size_t Count() const { return fItems.size(); }
  const TDetailedTranslationItem& Item(size_t aIndex) const { return *fItems[aIndex]; }

  std::string fLocale;
  std::string fDescription;
  TPluralForms fPluralForms = TPluralForms::Form2a;
  double fTranslationProgress = 0;

private:
  TDetailedTranslationItem& Force(const std::string& aKey);

  std::vector<std::unique_ptr<TDetailedTranslationItem>> fItems;
  std::unordered_map<std::string, TDetailedTranslationItem*> fDataByName;
};

// The text routines of the file form, shared with the translator tools.

// Every blank and every "=" becomes ".".
std::string MakeTranslationKey(std::string_view aName);
// Drops characters below U+0020 and puts a backslash before '"' and '\'.
std::string EscapeText(std::string_view aText);
// Escapes each line and joins the lines with the two characters '\' 'n'.
std::string EscapeMultiLine(std::string_view aText);
std::string UnescapeText(std::string_view aRaw);
bool IsCommentLine(std::string_view aLine);

// A valid line split into its element key, property name (empty for none) and
// unescaped text.
struct TTranslationLine {
  std::string fElement;
  std::string fProperty;
  std::string fText;
};
bool SplitTranslationLine(std::string_view aLine, TTranslationLine& aResult);

// key + " = " + '"' + EscapeMultiLine(text) + '";'
std::string FormatTranslationLine(std::string_view aKey, std::string_view aText);

// The bytes of a text file as UTF-8 lines: a UTF-8 or UTF-16 byte-order mark
// decides the encoding, else UTF-8; lines end with CR LF, LF or CR. Raises
// ETranslationFileError for bytes that are not valid in their encoding.
std::vector<std::string> DecodeTextLines(std::string_view aBytes);
// The bytes of a file of at most aMaxSize bytes; raises aError when the file
// cannot be read or is larger.
std::string ReadFileLimited(const std::string& aFileName, size_t aMaxSize, TExceptionClass aError);
// Reads a file of at most aMaxSize bytes into DecodeTextLines.
std::vector<std::string> ReadTextFileLines(const std::string& aFileName,
                                           size_t aMaxSize = TTranslation::kMaxFileSize);
// Writes UTF-8 without a byte-order mark, lines joined by CR LF and no break
// after the last, through a temporary file renamed over the target.
void WriteTextFileLines(const std::string& aFileName, const std::vector<std::string>& aLines);
// Writes aBytes to the file through a temporary file in the same folder;
// raises ETranslationFileError when it cannot.
void WriteTextFile(const std::string& aFileName, std::string_view aBytes);

}  // namespace vf
