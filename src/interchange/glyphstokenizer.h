// The tokenizer and token walker of the Glyphs source notation.
//
// Tab and space are blanks; the sixteen characters " # ' ( ) , : ; < = > @ [ ]
// { } are command characters: '"' opens a quoted text, '#' a line comment,
// the others are one-character tokens. Every other run of characters is a
// word (an identifier): numbers, glyph names and keys alike; characters above
// U+00FF always belong to words.
//
// A quoted text ends at the next unescaped '"' (or, unclosed, at the end of
// the text). Inside it a CR LF pair becomes one CR; the escapes are \\ and
// \", \0 with two octal digits, \U with four hexadecimal digits (value 0 adds
// nothing, 10 adds CR LF or only LF after a CR, anything else that UTF-16
// code unit), and a backslash before any other character stays as it is. An
// escape cut off by the end of the text raises "Tokenizer out of data".
//
// The whole text becomes a token list through the framework's Tokenize. For
// large sources the walker can instead stream the tokens from the tokenizer
// in batches (Begin, TokenizeSome), keeping only the batch it walks and the
// one before: the memory for tokens then stays the same whatever the size of
// the text. Tokens and their texts live in their list's store, which a
// batch frees all together.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "featurecode/tokenizer.h"
#include "featurecode/tokenwalker.h"
#include "interchange/glyphstokens.h"

namespace vf {

// Made once, in the library (optimised like it), for every user.
extern template class TTokenList<TGlyphsToken>;
extern template class TTokenizer<TGlyphsToken>;
extern template class TParserErrorHandler<TGlyphsToken>;
extern template class TTokenWalker<TGlyphsToken>;

// A dictionary checked on the text itself (TGlyphsTokenizer::ScanDictionary):
// where its '}' stands, and its own "layers" list, from the list's '(' to
// after its ')' (LayersEnd 0 without one). Offsets count UTF-16 code units
// from 0.
struct TGlyphsScannedDictionary {
  uint32_t Close = 0;
  int32_t CloseLine = 0, CloseCol = 0;
  uint32_t LayersBegin = 0, LayersEnd = 0;
  int32_t LayersLine = 0, LayersCol = 0, LayersEndLine = 0, LayersEndCol = 0;
};

class TGlyphsTokenizerSettings : public TTokenizerSettings {
public:
  TGlyphsTokenizerSettings();
};

class TGlyphsTokenizer : public TTokenizer<TGlyphsToken> {
public:
  TGlyphsTokenizer() : TTokenizer<TGlyphsToken>(&CreateTokenizerSettings<TGlyphsTokenizerSettings>) {}

  // Streaming: Begin takes the text (refusing malformed UTF-8 and NUL as
  // Tokenize does); each TokenizeSome appends up to aCount tokens to aTokens
  // and, once the text is used up, the end-of-data token.
  void Begin(std::string_view aText);
  // The part [aBegin, aEnd) of a text Begin had (TakeText), its first
  // character at aLine and aCol.
  void BeginPart(const std::u16string& aText, size_t aBegin, size_t aEnd, int32_t aLine, int32_t aCol);
  void TokenizeSome(TTokenList<TGlyphsToken>& aTokens, int aCount);
  // The text Begin took, handed over (the tokenizer has no text after).
  std::u16string TakeText();
  // The end-of-data token was handed out (true before Begin).
  bool Finished() const { return fFinished; }
  // How far the text has been read, in per cent.
  int Progress() const;
  // Streaming: checks the dictionary whose '{' stands at aOpen (at aLine,
  // aCol) in the text without making tokens, where aLevels more levels of
  // nesting may open (its own the first). True when it holds only entries that read without fault, as
  // far as its '}' (which the tokens would then read the same); false, for
  // the tokens to read it and name the fault, at anything else (a comment,
  // an escape in a quoted text, the end of the text, too deep nesting).
  bool ScanDictionary(uint32_t aOpen, int32_t aLine, int32_t aCol, int aLevels,
                      TGlyphsScannedDictionary& aResult) const;
  // Streaming: reading goes on at aOffset of the text, at aLine and aCol.
  void ResumeAt(uint32_t aOffset, int32_t aLine, int32_t aCol);

protected:
  void TokenizeCommandChar(char16_t aChar, TGlyphsToken& aToken) override;
  void TokenizeWord(const std::string& aWord, TGlyphsToken& aToken) override {
    aToken.SetText(KeepTokenText(aWord), TGlyphsTokenType::ttIdentifier);
  }
  void TokenizeEndOfData(TGlyphsToken& aToken) override {
    aToken.SetText(std::string_view(), TGlyphsTokenType::ttEndOfData);
  }
  // Never reached: the notation has no keywords and no operators.
  void TokenizeKeyword(int aIndex, const std::string& aWord, TGlyphsToken& aToken) override;
  void TokenizeOperator(int aIndex, const std::string& aWord, TGlyphsToken& aToken) override;

private:
  // A copy of aText in the store of the list being filled (interned without
  // one), for a token's text.
  std::string_view KeepTokenText(std::string_view aText) const;
  void ReadQuotedText(TGlyphsToken& aToken);
  // After a backslash: decodes one escape into fBuilder.
  void ReadEscape();
  void AppendDecoded(uint32_t aValue);
  // A UTF-16 code unit of the quoted text, into its UTF-8 form.
  void AppendUnit(char16_t aUnit);
  void FlushPendingHigh();

  bool fFinished = true;
  std::u16string fUsedText;  // the text once the end of data was handed out
  std::string fQuoted;       // the quoted text being read, as UTF-8
  char16_t fPendingHigh = 0;  // a high surrogate waiting for its low one
};

class TGlyphsTokenWalker : public TTokenWalker<TGlyphsToken> {
public:
  // On a whole token list (not owned).
  TGlyphsTokenWalker(TTokenList<TGlyphsToken>* aTokens, TParserErrorHandler<TGlyphsToken>* aErrors)
      : TTokenWalker<TGlyphsToken>(aTokens, aErrors) {}
  // On the tokens aSource streams (Begin called), aBatch tokens at a time.
  TGlyphsTokenWalker(TGlyphsTokenizer& aSource, TParserErrorHandler<TGlyphsToken>* aErrors, int aBatch = 4096);
  // Streaming: starts over on the source's new text (Begin or BeginPart
  // called again), without a pivot.
  void Restart();

  std::string ClassName() const override { return "TGlyphsTokenWalker"; }

  // The framework's steps, streaming the next batch where needed.
  bool Next();
  void NextCheckEOF() {
    if (!Next()) RaiseEOF();
  }
  // Tokenizes the rest of a streamed text without keeping it, so that its
  // errors are raised as they would be for a whole list.
  void Drain();
  // Streaming, on a dictionary's '{' with aLevels levels of nesting left: when the
  // text shows it without fault (TGlyphsTokenizer::ScanDictionary), the
  // tokens read ahead go, the next token is its '}' and the answer is true;
  // otherwise nothing moves.
  bool SkipDictionary(int aLevels, TGlyphsScannedDictionary& aResult);
  // The stream's progress in per cent; the pivot's line otherwise.
  int32_t GetProgress() const;

  // Step onto the next token only when it fits (never onto the end of
  // data); without a pivot the first token becomes the pivot first.
  bool NextIfType(TGlyphsTokenType aTokenType);
  bool NextIfNotType(TGlyphsTokenType aTokenType);
  bool NextIfKeyword(TGlyphsKeyword aKeyword);
  // Step (the end of data raises "Unexpected EOF") and check the new pivot.
  void NextExpectType(TGlyphsTokenType aTokenType);
  void NextExpectType(TGlyphsTokenType aTokenType, const std::string& aTypeDesc);
  void SkipNextExpectType(TGlyphsTokenType aTokenType);
  void NextExpectTag(const std::string& aDesc);
  void CheckPivotType(TGlyphsTokenType aType) const;
  void CheckPivotType(TGlyphsTokenType aType, const std::string& aTypeDesc) const;
  void CheckPivotKeyword() const;

private:
  // A streamed batch is refilled when the pivot is its last token.
  void EnsureNext() {
    if (fSource && (fPivot ? fPivot->Next() == nullptr : fTokens->First() == nullptr) && !fSource->Finished())
      Refill();
  }
  void Refill();
  void StepNotEOF();
  template <class Pred>
  bool NextIf(Pred aPred);

  TGlyphsTokenizer* fSource = nullptr;  // not owned; streaming only
  // The batch being walked (fTokens) and the one before it, which the next
  // refill empties and fills.
  TTokenList<TGlyphsToken> fBatches[2];
  int fCurrent = 0;
  int fBatchSize = 0;
  bool fShortRefill = false;  // the next batch after a skipped dictionary
};

}  // namespace vf
