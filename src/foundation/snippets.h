// Snippets: the user-visible texts built in code, looked up by name in the
// current translation at the moment of use, with the English text of the
// record as the fallback. Formatting never raises: a translation that does not
// fit its arguments falls back to the English text, and an English text that
// does not fit either gives "FormatError".
#pragma once

#include <cstdint>
#include <string>

#include "foundation/format.h"
#include "foundation/translationfiles.h"

namespace vf {

std::string GetSnippetText(const TSnippetRec& aSnippet);
std::string GetNumberSnippetText(const TNumberSnippetRec& aSnippet, int32_t aNumber);
std::string FormatSnippet(const TSnippetRec& aSnippet, const TFormatArgs& aArgs);
std::string FormatNumberSnippet(const TNumberSnippetRec& aSnippet, int32_t aNumber, const TFormatArgs& aArgs);
std::string FormatNumberSnippetCount(const TNumberSnippetRec& aSnippet, int32_t aNumber);
void DeclareSnippet(const TSnippetRec& aSnippet);
void DeclareNumberSnippet(const TNumberSnippetRec& aSnippet);

}  // namespace vf
