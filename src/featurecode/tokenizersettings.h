// TTokenizerSettings: what a feature language tells the generic tokenizer:
// its keyword and operator texts (a word found there becomes a keyword or
// operator token numbered by its index) and its blank and command characters.
// Keywords match without regard to letter case.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vf {

// A set of 8-bit characters.
using TAnsiCharSet = std::bitset<256>;

TAnsiCharSet MakeCharSet(std::string_view aChars);

// A list of texts searched without regard to ASCII letter case; the first
// entry of a text gives its index.
class TKeywordList {
public:
  void Add(std::string aText);
  void Assign(std::initializer_list<const char*> aTexts);
  int Count() const { return static_cast<int>(fTexts.size()); }
  const std::string& operator[](int aIndex) const { return fTexts.at(static_cast<size_t>(aIndex)); }
  // The index of aWord (UTF-16 code units), -1 when absent.
  int IndexOf(std::u16string_view aWord) const;
  int IndexOf(std::string_view aWord) const;

private:
  // Looks up string views without making a string.
  struct THash {
    using is_transparent = void;
    size_t operator()(std::string_view aText) const { return std::hash<std::string_view>()(aText); }
  };
  static constexpr size_t cMaxQuickLength = 32;
  // False when no text has this length, first and last character (ASCII
  // upper case): most words are told apart without the look-up.
  bool MayBeText(size_t aLength, char16_t aFirst, char16_t aLast) const {
    if (aLength > fMaxLength) return false;
    if (aLength > cMaxQuickLength || aFirst >= 0x80 || aLast >= 0x80) return true;
    return fStarts[aLength].test(Upper(aFirst)) && fEnds[aLength].test(Upper(aLast));
  }
  static size_t Upper(char16_t aChar) {
    return static_cast<size_t>(aChar >= 'a' && aChar <= 'z' ? aChar - 'a' + 'A' : aChar);
  }

  std::vector<std::string> fTexts;
  std::unordered_map<std::string, int, THash, std::equal_to<>> fIndex;  // upper-case ASCII key
  size_t fMaxLength = 0;  // of any text
  std::bitset<128> fStarts[cMaxQuickLength + 1];  // per length, the first characters of texts
  std::bitset<128> fEnds[cMaxQuickLength + 1];    // and their last characters
};

class TTokenizerSettings {
public:
  TTokenizerSettings() = default;
  virtual ~TTokenizerSettings() = default;

  TKeywordList fKeywords1;  // keyword texts
  TKeywordList fKeywords2;  // operator texts
  TAnsiCharSet fWhiteSpaceChars;
  TAnsiCharSet fCommandChars;
};

// The settings "class reference" of a language: makes a fresh settings object.
using TTokenizerSettingsClass = std::unique_ptr<TTokenizerSettings> (*)();

template <class S>
std::unique_ptr<TTokenizerSettings> CreateTokenizerSettings() {
  return std::make_unique<S>();
}

}  // namespace vf
