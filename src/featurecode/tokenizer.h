// The generic tokenizer of every feature language. A language supplies a
// token class (derived from TAbstractToken), a settings class (keywords,
// operators, blank and command characters) and a TTokenizer<T> subclass with
// the hooks that type command characters, words, keywords, operators and the
// end of the text.
//
// The text arrives as UTF-8 and is read as UTF-16 code units: one code unit
// is one column; CR, LF and CR LF each count one line. Malformed UTF-8 and NUL
// characters are refused at the edge with their line and column, so every
// later stage sees clean text. Every token list made by Tokenize ends with
// exactly one end-of-data token. Each token costs time proportional to its own
// length (the keyword lookup is hashed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "featurecode/linkedlist.h"
#include "featurecode/tokenizersettings.h"
#include "foundation/textconv.h"

namespace vf {

class ETokenizerException : public Exception {
public:
  using Exception::Exception;
  // aReason at a position of the text; the message names the position.
  ETokenizerException(const std::string& aReason, int32_t aLine, int32_t aCol);

  std::string fReason;
  int32_t fLine = 0, fCol = 0;  // 0 when unknown
};

class TAbstractToken : public TLinkedListItem {
public:
  TAbstractToken(int32_t aLine, uint32_t aCol) : fCol(aCol), fLine(aLine) {}

  uint32_t Col() const { return fCol; }
  int32_t Line() const { return fLine; }
  std::string Value() const { return GetValue(); }
  std::string Description() const { return GetDescription(); }

  // The text messages use for the token.
  virtual std::string GetDescription() const = 0;
  virtual std::string GetValue() const = 0;
  // Sets the text of a plain word.
  virtual void SetValue(const std::string& aValue) = 0;
  // Appends a one-line dump of the token.
  virtual void DebugDump(std::string&) const {}
  // The file the token was read from when that is not the compiled text
  // itself (an include file); messages at the token name it.
  virtual const std::string& SourceName() const {
    static const std::string cNone;
    return cNone;
  }

protected:
  uint32_t fCol;
  int32_t fLine;
};

// The memory of a token list's tokens and of their texts: blocks that only
// grow, each twice the one before up to a cap, freed all together. A token
// placed here is never moved; freeing it runs its destructor only.
class TTokenStore {
public:
  TTokenStore() = default;
  TTokenStore(const TTokenStore&) = delete;
  TTokenStore& operator=(const TTokenStore&) = delete;

  // A new item of type T, constructed from aArgs and marked as stored.
  template <class T, class... A>
  T* New(A&&... aArgs) {
    T* item = new (Allocate(sizeof(T), alignof(T))) T(std::forward<A>(aArgs)...);
    static_cast<TLinkedListItem*>(item)->fStored = true;
    return item;
  }
  // A copy of aText that lives as long as the store.
  std::string_view Keep(std::string_view aText) {
    if (aText.empty()) return {};
    char* copy = static_cast<char*>(Allocate(aText.size(), 1));
    std::memcpy(copy, aText.data(), aText.size());
    return {copy, aText.size()};
  }
  // Takes over every block of aOther, which ends empty.
  void TakeOver(TTokenStore& aOther);
  // Frees every block; nothing placed here may be used after.
  void Release();

private:
  // aAlign is a power of two.
  void* Allocate(size_t aSize, size_t aAlign) {
    const size_t pad = (aAlign - (reinterpret_cast<uintptr_t>(fFree) & (aAlign - 1))) & (aAlign - 1);
    if (!fFree || pad + aSize > fLeft) return AllocateInNewBlock(aSize, aAlign);
    std::byte* result = fFree + pad;
    fFree = result + aSize;
    fLeft -= pad + aSize;
    return result;
  }
  void* AllocateInNewBlock(size_t aSize, size_t aAlign);

  std::vector<std::unique_ptr<std::byte[]>> fBlocks;
  std::byte* fFree = nullptr;
  size_t fLeft = 0;
  size_t fNextBlock = size_t{16} << 10;
};

// A list of tokens. The tokenizer places its tokens and their texts in the
// list's store; such a token moves to another list only together with the
// store (TTokenWalker::InsertTokens), and clearing the list frees both.
template <class T>
class TTokenList : public TLinkedList<T> {
public:
  TTokenList() = default;
  ~TTokenList() override { Clear(); }

  // A token in the list's store, not linked yet.
  T* NewToken(int32_t aLine, uint32_t aCol) { return fStore.template New<T>(aLine, aCol); }
  // A copy of aText that lives as long as the list's tokens.
  std::string_view KeepText(std::string_view aText) { return fStore.Keep(aText); }
  // The tokens of aOther are to move here: their store comes along.
  void TakeStore(TTokenList& aOther) { fStore.TakeOver(aOther.fStore); }
  void Clear() {
    TLinkedList<T>::Clear();
    fStore.Release();
  }

  std::string DumpToString() const {
    std::string out;
    for (const TLinkedListItem* item = this->First(); item; item = item->Next())
      static_cast<const T*>(item)->DebugDump(out);
    return out;
  }

private:
  TTokenStore fStore;
};

// The UTF-16 form of a feature-code text; malformed UTF-8 or a NUL character
// raises ETokenizerException naming the line and column where it stands.
std::u16string FeatureTextToUtf16(std::string_view aText);
// aOut becomes the UTF-8 form of aText, its memory reused.
void AssignUtf8(std::string& aOut, std::u16string_view aText);

template <class T>
class TTokenizer : public TObjectEx {
public:
  explicit TTokenizer(TTokenizerSettingsClass aSettingsClass) : fSettings(aSettingsClass()) {
    fBuilder.reserve(1024);
  }

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<ETokenizerException>(); }

  const TTokenizerSettings& Settings() const { return *fSettings; }

  void Reset() {
    fTokens = nullptr;
    fTokenData.clear();
    fCurrentCol = 1;
    fCurrentLine = 1;
    fCurrentPos = 1;
  }

  // Appends the tokens of aString to aTokens (not cleared first), ending
  // with one end-of-data token.
  void Tokenize(std::string_view aString, TTokenList<T>& aTokens) {
    std::u16string text = FeatureTextToUtf16(aString);
    Reset();
    fTokenData = std::move(text);
    fTokens = &aTokens;
    while (HasData()) {
      T* token = ReadNextToken();
      if (!token) break;
      aTokens.Add(token);
    }
    T* eod = CreateToken();
    TokenizeEndOfData(*eod);
    aTokens.Add(eod);
  }

protected:
  // Reads one token; nil when only blanks were left.
  virtual T* ReadNextToken() {
    SkipWhiteSpace();
    if (!HasData()) return nullptr;
    std::unique_ptr<T> token(CreateToken());
    const char16_t c = CurrentChar();
    if (c < 256 && fSettings->fCommandChars.test(c)) {
      TokenizeCommandChar(c, *token);
      return token.release();
    }
    const std::u16string_view text = ReadWord();
    AssignUtf8(fWord, text);
    const std::string& word = fWord;
    const int keyword = fSettings->fKeywords1.IndexOf(text);
    if (keyword >= 0) {
      TokenizeKeyword(keyword, word, *token);
    } else {
      const int op = fSettings->fKeywords2.IndexOf(text);
      if (op >= 0) TokenizeOperator(op, word, *token);
      else TokenizeWord(word, *token);
    }
    return token.release();
  }

  // Reads up to one of aStops (not consumed) or the end of the text and
  // answers the character found (0 at the end).
  virtual char16_t ReadUntilAnyOf(std::u16string_view aStops, std::string& aText) {
    fBuilder.clear();
    char16_t found = 0;
    bool lastWasCR = false;
    while (HasData()) {
      const char16_t c = CurrentChar();
      if (aStops.find(c) != std::u16string_view::npos) {
        found = c;
        break;
      }
      Advance();
      if (c == u'\n' && lastWasCR) {  // the LF of a CR LF already counted
        lastWasCR = false;
        continue;
      }
      fBuilder += c;
      lastWasCR = c == u'\r';
      if (c == u'\r' || c == u'\n') {
        ++fCurrentLine;
        fCurrentCol = 1;
      }
    }
    aText = Utf16ToUtf8(fBuilder);
    return found;
  }
  virtual std::string ReadUntil(char16_t aStop) {
    std::string text;
    const char16_t stops[1] = {aStop};
    ReadUntilAnyOf(std::u16string_view(stops, 1), text);
    return text;
  }

  virtual void TokenizeCommandChar(char16_t, T&) {}
  virtual void TokenizeWord(const std::string&, T&) {}
  virtual void TokenizeEndOfData(T&) {}
  virtual void TokenizeKeyword(int, const std::string&, T&) {}
  virtual void TokenizeOperator(int, const std::string&, T&) {}

  bool HasData() const { return fCurrentPos <= static_cast<int32_t>(fTokenData.size()); }
  // The character at the read position; raises past the end.
  char16_t CurrentChar() const {
    if (!HasData()) RaiseError("Tokenizer out of data");
    return fTokenData[static_cast<size_t>(fCurrentPos - 1)];
  }
  // The character after the read position, 0 past the end.
  char16_t PeekNextChar() const {
    return fCurrentPos < static_cast<int32_t>(fTokenData.size()) ? fTokenData[static_cast<size_t>(fCurrentPos)] : 0;
  }
  void Advance() {
    ++fCurrentPos;
    ++fCurrentCol;
  }
  // Counts a line break whose character aChar the position has passed.
  void NewLine(char16_t aChar) {
    ++fCurrentLine;
    fCurrentCol = 1;
    if (aChar == u'\r' && HasData() && fTokenData[static_cast<size_t>(fCurrentPos - 1)] == u'\n') ++fCurrentPos;
  }
  // In the store of the list being filled, else on the heap.
  T* CreateToken() const {
    const auto col = static_cast<uint32_t>(fCurrentCol);
    return fTokens ? fTokens->NewToken(fCurrentLine, col) : new T(fCurrentLine, col);
  }
  void SkipWhiteSpace() {
    fPrevIsSA = false;
    while (HasData()) {
      const char16_t c = CurrentChar();
      if (c < 256 && fSettings->fWhiteSpaceChars.test(c)) {
        Advance();
      } else if (c == u'\r' || c == u'\n') {
        ++fCurrentPos;
        NewLine(c);
      } else {
        break;
      }
      fPrevIsSA = true;
    }
  }
  // Reads a word, which the answer shows in the text; a line break ends it
  // and is consumed.
  std::u16string_view ReadWord() {
    const size_t start = static_cast<size_t>(fCurrentPos - 1);
    const size_t size = fTokenData.size();
    size_t end = start;
    char16_t c = 0;
    for (; end < size; ++end) {
      c = fTokenData[end];
      if (c < 256 && (fSettings->fWhiteSpaceChars.test(c) || fSettings->fCommandChars.test(c))) break;
      if (c == u'\r' || c == u'\n') break;
    }
    const std::u16string_view word = std::u16string_view(fTokenData).substr(start, end - start);
    fCurrentPos += static_cast<int32_t>(end - start);
    fCurrentCol += static_cast<int32_t>(end - start);
    if (end < size && (c == u'\r' || c == u'\n') &&
        !(fSettings->fWhiteSpaceChars.test(c) || fSettings->fCommandChars.test(c))) {
      ++fCurrentPos;
      NewLine(c);
    }
    return word;
  }
  // The rest of the line; its line break is consumed, not collected.
  std::string ReadLine() {
    fBuilder.clear();
    while (HasData()) {
      const char16_t c = CurrentChar();
      if (c == u'\r' || c == u'\n') {
        ++fCurrentPos;
        NewLine(c);
        break;
      }
      fBuilder += c;
      Advance();
    }
    return Utf16ToUtf8(fBuilder);
  }

  std::u16string fTokenData;
  TTokenList<T>* fTokens = nullptr;  // not owned
  int32_t fCurrentCol = 1;
  int32_t fCurrentLine = 1;
  int32_t fCurrentPos = 1;
  std::unique_ptr<TTokenizerSettings> fSettings;
  bool fPrevIsSA = false;
  std::u16string fBuilder;
  std::string fWord;  // the UTF-8 form of the last word
};

}  // namespace vf
