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
#include <type_traits>
#include <vector>

namespace vf {

// A set of 8-bit characters.
using TAnsiCharSet = std::bitset<256>;

TAnsiCharSet MakeCharSet(std::string_view aChars);

// A list of texts searched without regard to ASCII letter case; the first
// entry of a text gives its index. A look-up costs a few steps per character
// of the word: a small open-addressed table keyed on the word's length and a
// few of its characters, then one comparison.
class TKeywordList {
public:
  void Add(std::string aText);
  void Assign(std::initializer_list<const char*> aTexts);
  int Count() const { return static_cast<int>(fTexts.size()); }
  const std::string& operator[](int aIndex) const { return fTexts.at(static_cast<size_t>(aIndex)); }
  // The index of aWord (UTF-16 code units), -1 when absent.
  int IndexOf(std::u16string_view aWord) const { return Find(aWord.data(), aWord.size()); }
  int IndexOf(std::string_view aWord) const { return Find(aWord.data(), aWord.size()); }

private:
  static constexpr size_t cMaxQuickLength = 63;
  static constexpr size_t cMaxWideLength = 64;  // longer UTF-16 words are no text
  // False when no text has this length, first and last character (ASCII
  // upper case): most words are told apart without the look-up.
  bool MayBeText(size_t aLength, char16_t aFirst, char16_t aLast) const {
    if (aLength > fMaxLength) return false;
    if (aLength > cMaxQuickLength || aFirst >= 0x80 || aLast >= 0x80) return true;
    return ((fStarts[Upper(aFirst)] & fEnds[Upper(aLast)]) >> aLength) & 1;
  }
  static size_t Upper(char16_t aChar) {
    return static_cast<size_t>(aChar) - ((aChar >= 'a' && aChar <= 'z') ? 'a' - 'A' : 0);
  }
  // The table slot a word starts its search at; the same for every letter
  // case of a word.
  template <class C>
  size_t Slot(const C* aWord, size_t aLength) const {
    uint32_t h = static_cast<uint32_t>(aLength);
    h = h * 31 + static_cast<uint32_t>(Upper(static_cast<char16_t>(static_cast<std::make_unsigned_t<C>>(aWord[0]))));
    h = h * 31 + static_cast<uint32_t>(Upper(static_cast<char16_t>(static_cast<std::make_unsigned_t<C>>(aWord[aLength / 2]))));
    h = h * 31 + static_cast<uint32_t>(Upper(static_cast<char16_t>(static_cast<std::make_unsigned_t<C>>(aWord[aLength - 1]))));
    return static_cast<size_t>((h * 0x9E3779B1u) >> fShift);
  }
  template <class C>
  int Find(const C* aWord, size_t aLength) const {
    if (fTable.empty() || aLength == 0) return -1;
    using U = std::make_unsigned_t<C>;
    if (!MayBeText(aLength, static_cast<U>(aWord[0]), static_cast<U>(aWord[aLength - 1]))) return -1;
    if (sizeof(C) > 1 && aLength > cMaxWideLength) return -1;
    const size_t mask = fTable.size() - 1;
    for (size_t slot = Slot(aWord, aLength);; slot = (slot + 1) & mask) {
      const int index = fTable[slot];
      if (index < 0) return -1;
      const std::string& key = fKeys[static_cast<size_t>(index)];
      if (key.size() != aLength) continue;
      size_t i = 0;
      for (; i < aLength; ++i) {
        const auto c = static_cast<U>(aWord[i]);
        // Keywords are ASCII for UTF-16 words; bytes past ASCII compare as they are.
        if (sizeof(C) > 1 && c >= 0x80) return -1;
        if (Upper(static_cast<char16_t>(c)) != static_cast<unsigned char>(key[i])) break;
      }
      if (i == aLength) return index;
    }
  }
  // Puts key aIndex into the table, which has a free slot.
  void Place(size_t aIndex);
  void Rebuild();

  std::vector<std::string> fTexts;
  std::vector<std::string> fKeys;  // upper-case ASCII form of each text
  std::vector<int> fTable;         // indexes into fKeys, -1 for a free slot; a power of two long
  unsigned fShift = 32;            // 32 less the table's bit count
  size_t fMaxLength = 0;           // of any text
  uint64_t fStarts[128] = {};  // per first character (upper case), bit n: a text of length n starts with it
  uint64_t fEnds[128] = {};    // and per last character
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
