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
//
// A list can also be filled while it is walked (TTokenizer::Stream): the
// tokenizer then adds a batch of tokens whenever the walker comes near the
// end of what it has read, and the parser may free the tokens behind it
// (TTokenList::ReleaseBefore), so that a long text never has all its tokens
// alive at once. What must outlive that (where an object was declared, for
// the messages of the post-passes) is a kept copy (TTokenList::NewKeptToken).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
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

  // A token type whose tokens own nothing (their texts live in their list's
  // store) says so: a release then lets its stored tokens go with their
  // store, without running each one's destructor.
  static constexpr bool kOwnsNothing = false;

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

  // Marks a token list sets on its tokens while it is filled as it is walked.
  enum : uint8_t {
    kRefillMark = 1,  // the walker reaching it has the next batch read
    kStoreEndMark = 2,  // the last token, in list order, of one of the list's stores
    kKeptMark = 4,  // a kept copy, which no release frees
  };
  bool HasMark(uint8_t aMark) const { return (fMarks & aMark) != 0; }
  void SetMark(uint8_t aMark) { fMarks |= aMark; }
  void ClearMark(uint8_t aMark) { fMarks &= static_cast<uint8_t>(~aMark); }
  // The file the token was read from when that is not the compiled text
  // itself (an include file); messages at the token name it.
  virtual const std::string& SourceName() const {
    static const std::string cNone;
    return cNone;
  }

protected:
  uint32_t fCol;
  int32_t fLine;
  uint8_t fMarks = 0;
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
  // Room for a text of aSize bytes that lives as long as the store, to be
  // written by the caller; nil for an empty text.
  char* NewText(size_t aSize) { return aSize ? static_cast<char*>(Allocate(aSize, 1)) : nullptr; }
  // Takes over every block of aOther, which ends empty.
  void TakeOver(TTokenStore& aOther);
  // Frees every block; nothing placed here may be used after.
  void Release();
  // The blocks of aFreed, whose items are all gone, serve this store's next
  // blocks (a few are kept, the rest freed): memory already in use is
  // cheaper than new. aFreed ends empty.
  void Recycle(TTokenStore& aFreed);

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

  struct TBlock {
    std::unique_ptr<std::byte[]> fData;
    size_t fSize;
  };
  std::vector<TBlock> fBlocks;
  std::vector<TBlock> fSpare;  // blocks of freed items, reused before new ones
  std::byte* fFree = nullptr;
  size_t fLeft = 0;
  size_t fNextBlock = size_t{16} << 10;
};

// A list of tokens. The tokenizer places its tokens and their texts in the
// list's store; such a token moves to another list only together with the
// store (TTokenWalker::InsertTokens), and clearing the list frees both.
//
// A list with a feeder is filled while it is walked: Feed adds the next
// batch, each batch in a store of its own, and ReleaseBefore frees the
// tokens ahead of a token together with every store whose tokens are all
// gone. Kept copies live in a store of their own until the list is cleared.
template <class T>
class TTokenList : public TLinkedList<T> {
public:
  // Adds the next tokens at the end; false once nothing more will come.
  using TFeeder = std::function<bool(TTokenList&)>;

  TTokenList() = default;
  ~TTokenList() override { Clear(); }

  // A token in the list's store, not linked yet.
  T* NewToken(int32_t aLine, uint32_t aCol) { return fStore.template New<T>(aLine, aCol); }
  // A copy of aText that lives as long as the list's tokens.
  std::string_view KeepText(std::string_view aText) { return fStore.Keep(aText); }
  // Room for a text of aSize bytes, written by the caller, that lives as
  // long as the list's tokens.
  char* NewText(size_t aSize) { return fStore.NewText(aSize); }
  // The tokens of aOther are to move here: their store comes along.
  void TakeStore(TTokenList& aOther) { fStore.TakeOver(aOther.fStore); }
  // The same for tokens that are to stand before aLast, the last of them in
  // list order: their store is freed once a release passes aLast.
  void TakeStore(TTokenList& aOther, T* aLast) {
    if (!aLast) {
      TakeStore(aOther);
      return;
    }
    auto store = std::make_unique<TTokenStore>();
    store->TakeOver(aOther.fStore);
    aLast->SetMark(TAbstractToken::kStoreEndMark);
    fSealed.emplace_back(aLast, std::move(store));
  }

  // A token that no release frees: in the kept store, not linked.
  T* NewKeptToken(int32_t aLine, uint32_t aCol) {
    T* token = fKept.template New<T>(aLine, aCol);
    token->SetMark(TAbstractToken::kKeptMark);
    return token;
  }
  // A copy of aText that lives as long as the kept tokens.
  std::string_view KeepKeptText(std::string_view aText) { return fKept.Keep(aText); }

  // The list is to be filled while it is walked; aLastLine is the line
  // progress counts towards.
  void SetFeeder(TFeeder aFeeder, int32_t aLastLine) {
    fFeeder = std::move(aFeeder);
    fExpectedLastLine = aLastLine;
  }
  bool Streaming() const { return static_cast<bool>(fFeeder) || fStreamed; }
  // Every token of the text is in the list (or was, before a release).
  bool Complete() const { return !fFeeder; }
  int32_t ExpectedLastLine() const { return fExpectedLastLine; }
  // Adds the next batch; false when nothing was left to add.
  bool Feed() {
    if (!fFeeder) return false;
    fStreamed = true;
    T* before = this->Last();
    TFeeder feeder = fFeeder;  // the feeder may clear itself
    const bool more = feeder(*this);
    if (!more) fFeeder = nullptr;
    T* last = this->Last();
    if (last && last != before) {
      // The batch's store stays until a release passes its last token.
      auto store = std::make_unique<TTokenStore>();
      store->TakeOver(fStore);
      last->SetMark(TAbstractToken::kStoreEndMark);
      fSealed.emplace_back(last, std::move(store));
    }
    return last != before;
  }
  // Frees every token before aToken (which stays) and each store whose
  // last token goes with them.
  void ReleaseBefore(const T* aToken) {
    if constexpr (T::kOwnsNothing) {
      TLinkedListItem* item = this->DetachBefore(aToken);
      while (item) {
        TLinkedListItem* next = item->Next();
        const bool storeEnd = static_cast<T*>(item)->HasMark(TAbstractToken::kStoreEndMark);
        if (!item->Stored()) delete static_cast<T*>(item);
        // Every token of a store stands before its last one, so all of
        // them are gone by now.
        if (storeEnd) FreeSealed(static_cast<T*>(item));
        item = next;
      }
      return;
    }
    while (T* first = this->First()) {
      if (first == aToken) break;
      const bool storeEnd = first->HasMark(TAbstractToken::kStoreEndMark);
      delete first;
      if (storeEnd) FreeSealed(first);
    }
  }

  void Clear() {
    TLinkedList<T>::Clear();
    fStore.Release();
    fSealed.clear();
    fKept.Release();
    fFeeder = nullptr;
    fStreamed = false;
    fExpectedLastLine = 0;
  }

  std::string DumpToString() const {
    std::string out;
    for (const TLinkedListItem* item = this->First(); item; item = item->Next())
      static_cast<const T*>(item)->DebugDump(out);
    return out;
  }

private:
  // aLast is gone: only its address is compared.
  void FreeSealed(const T* aLast) {
    for (auto it = fSealed.begin(); it != fSealed.end(); ++it)
      if (it->first == aLast) {
        fStore.Recycle(*it->second);
        fSealed.erase(it);
        return;
      }
  }

  TTokenStore fStore;
  // The stores of batches and inserted lists, each with its last token.
  std::vector<std::pair<const T*, std::unique_ptr<TTokenStore>>> fSealed;
  TTokenStore fKept;
  TFeeder fFeeder;
  bool fStreamed = false;
  int32_t fExpectedLastLine = 0;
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
    fEnded = false;
    fTokenData.clear();
    fCurrentCol = 1;
    fCurrentLine = 1;
    fCurrentPos = 1;
  }

  // Appends the tokens of aString to aTokens (not cleared first), ending
  // with one end-of-data token.
  void Tokenize(std::string_view aString, TTokenList<T>& aTokens) {
    Begin(aString, aTokens);
    while (More(SIZE_MAX)) {
    }
  }

  // The same while aTokens is walked: the text is checked at once (raising
  // as Tokenize does), its tokens come in batches of about aBatch as the
  // walker needs them. The tokenizer must live as long as the list feeds.
  void Stream(std::string_view aString, TTokenList<T>& aTokens, size_t aBatch) {
    Begin(aString, aTokens);
    // CR, LF and CR LF each end a line: the CRs that stand before an LF
    // are counted only when there are CRs at all.
    const std::u16string_view data(fTokenData);
    uint32_t lfs = 0, crs = 0;
    for (const char16_t c : data) {
      lfs += c == u'\n';
      crs += c == u'\r';
    }
    int32_t lines = 1 + static_cast<int32_t>(lfs);
    if (crs > 0) {
      lines += static_cast<int32_t>(crs);
      for (size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == u'\r' && data[i + 1] == u'\n') --lines;
    }
    aTokens.SetFeeder(
        [this, aBatch](TTokenList<T>&) {
          const bool more = More(aBatch);
          // The walker asks for the next batch a little before it runs out,
          // so that looking a few tokens ahead never meets the end of a batch.
          constexpr int cLookAhead = 64;
          TLinkedListItem* mark = fTokens->Last();
          for (int i = 0; mark && i < cLookAhead; ++i) mark = mark->Prev();
          if (more && mark) static_cast<T*>(mark)->SetMark(TAbstractToken::kRefillMark);
          return more;
        },
        lines);
  }

protected:
  void Begin(std::string_view aString, TTokenList<T>& aTokens) {
    std::u16string text = FeatureTextToUtf16(aString);
    Reset();
    fTokenData = std::move(text);
    fTokens = &aTokens;
  }
  // Adds up to aCount tokens; false once the end-of-data token is added.
  bool More(size_t aCount) {
    if (!fTokens || fEnded) return false;
    for (size_t n = 0; n < aCount; ++n) {
      T* token = HasData() ? ReadNextToken() : nullptr;
      if (!token) {
        fEnded = true;
        break;
      }
      fTokens->Add(token);
    }
    if (!fEnded) return true;
    T* eod = CreateToken();
    TokenizeEndOfData(*eod);
    fTokens->Add(eod);
    return false;
  }

public:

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
  bool fEnded = false;  // the end-of-data token is added
  int32_t fCurrentCol = 1;
  int32_t fCurrentLine = 1;
  int32_t fCurrentPos = 1;
  std::unique_ptr<TTokenizerSettings> fSettings;
  bool fPrevIsSA = false;
  std::u16string fBuilder;
  std::string fWord;  // the UTF-8 form of the last word
};

}  // namespace vf
