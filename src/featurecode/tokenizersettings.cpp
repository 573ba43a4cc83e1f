#include "featurecode/tokenizersettings.h"

#include "foundation/textconv.h"

namespace vf {

TAnsiCharSet MakeCharSet(std::string_view aChars) {
  TAnsiCharSet set;
  for (char c : aChars) set.set(static_cast<uint8_t>(c));
  return set;
}

void TKeywordList::Add(std::string aText) {
  fIndex.emplace(UpperCaseAscii(aText), Count());  // keeps the first entry
  fTexts.push_back(std::move(aText));
}

void TKeywordList::Assign(std::initializer_list<const char*> aTexts) {
  fTexts.clear();
  fIndex.clear();
  for (const char* text : aTexts) Add(text);
}

int TKeywordList::IndexOf(std::u16string_view aWord) const {
  if (fIndex.empty()) return -1;
  std::string key;
  key.reserve(aWord.size());
  for (char16_t c : aWord) {
    if (c >= 0x80) return -1;  // keywords are ASCII
    char ch = static_cast<char>(c);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    key += ch;
  }
  auto it = fIndex.find(key);
  return it == fIndex.end() ? -1 : it->second;
}

int TKeywordList::IndexOf(std::string_view aWord) const {
  auto it = fIndex.find(UpperCaseAscii(aWord));
  return it == fIndex.end() ? -1 : it->second;
}

}  // namespace vf
