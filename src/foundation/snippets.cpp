/*
 * Turns a snippet record and its arguments into display text in two stages: a lookup through
 * LanguageManager, then formatting, with the record's English text as a second try. The two Get
 * functions let exceptions from the lookup through, while the Format functions catch them at both
 * stages. The Declare functions only pass the record on.
 */
#include "foundation/snippets.h"

#include "foundation/languagemanager.h"

namespace vf {

namespace {

std::string FormatWithFallback(const std::string& aText, std::string_view aEnglish, const TFormatArgs& aArgs) {
  try {
    return Format(aText, aArgs);
  } catch (...) {
  }
  try {
    return Format(aEnglish, aArgs);
  } catch (...) {
  }
  return "FormatError";
}

}  // namespace

std::string GetSnippetText(const TSnippetRec& aSnippet) { return LanguageManager().GetSnippet(aSnippet); }

std::string GetNumberSnippetText(const TNumberSnippetRec& aSnippet, int32_t aNumber) {
  return LanguageManager().GetNumberSnippet(aSnippet, aNumber);
}

std::string FormatSnippet(const TSnippetRec& aSnippet, const TFormatArgs& aArgs) {
  std::string text;
  try {
    text = GetSnippetText(aSnippet);
  } catch (...) {
    // A failed lookup is not the end: with text set to the English one, formatting still goes
    // ahead.
    text = aSnippet.Text;
  }
  return FormatWithFallback(text, aSnippet.Text, aArgs);
}

std::string FormatNumberSnippet(const TNumberSnippetRec& aSnippet, int32_t aNumber, const TFormatArgs& aArgs) {
  // The English fallback follows the number, as the untranslated lookup does:
  // the singular only for 1.
  std::string_view english = aNumber == 1 ? aSnippet.Text0 : aSnippet.Text1;
  std::string text;
  try {
    text = GetNumberSnippetText(aSnippet, aNumber);
  } catch (...) {
    text = english;
  }
  return FormatWithFallback(text, english, aArgs);
}

// The number is used twice, to choose the form and as the sole argument: 3 picks the plural and is
// also handed to the formatter.
std::string FormatNumberSnippetCount(const TNumberSnippetRec& aSnippet, int32_t aNumber) {
  return FormatNumberSnippet(aSnippet, aNumber, {aNumber});
}

void DeclareSnippet(const TSnippetRec& aSnippet) { LanguageManager().DeclareSnippet(aSnippet); }
void DeclareNumberSnippet(const TNumberSnippetRec& aSnippet) { LanguageManager().DeclareNumberSnippet(aSnippet); }

}  // namespace vf
