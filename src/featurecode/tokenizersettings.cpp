#include "featurecode/tokenizersettings.h"

#include <algorithm>

#include "foundation/textconv.h"

namespace vf {

TAnsiCharSet MakeCharSet(std::string_view aChars) {
  TAnsiCharSet set;
  for (char c : aChars) set.set(static_cast<uint8_t>(c));
  return set;
}

void TKeywordList::Add(std::string aText) {
  fIndex.emplace(UpperCaseAscii(aText), Count());  // keeps the first entry
  fMaxLength = std::max(fMaxLength, aText.size());
  if (!aText.empty() && aText.size() <= cMaxQuickLength) {
    const auto first = static_cast<unsigned char>(aText.front());
    const auto last = static_cast<unsigned char>(aText.back());
    if (first < 0x80) fStarts[aText.size()].set(Upper(first));
    if (last < 0x80) fEnds[aText.size()].set(Upper(last));
  }
  fTexts.push_back(std::move(aText));
}

void TKeywordList::Assign(std::initializer_list<const char*> aTexts) {
  fTexts.clear();
  fIndex.clear();
  fMaxLength = 0;
  for (auto& starts : fStarts) starts.reset();
  for (auto& ends : fEnds) ends.reset();
  for (const char* text : aTexts) Add(text);
}

int TKeywordList::IndexOf(std::u16string_view aWord) const {
  // Longer words are no keyword; the rest are keyed on the stack.
  char key[64];
  if (fIndex.empty() || aWord.empty() || !MayBeText(aWord.size(), aWord.front(), aWord.back()) || aWord.size() > sizeof(key)) return -1;
  size_t n = 0;
  for (char16_t c : aWord) {
    if (c >= 0x80) return -1;  // keywords are ASCII
    char ch = static_cast<char>(c);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    key[n++] = ch;
  }
  auto it = fIndex.find(std::string_view(key, n));
  return it == fIndex.end() ? -1 : it->second;
}

int TKeywordList::IndexOf(std::string_view aWord) const {
  auto it = fIndex.find(UpperCaseAscii(aWord));
  return it == fIndex.end() ? -1 : it->second;
}

}  // namespace vf
