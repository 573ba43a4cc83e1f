// TTokenWalker<T>: the cursor (the pivot) a parser moves over a token list.
// It never moves past the end-of-data token that ends every list; the
// expectation operations of the language walkers raise "Unexpected EOF" when
// they land on it. Include files are spliced in behind the pivot. A cancelled
// walker raises on its next move, for good. Over a list that is filled while
// it is walked (TTokenizer::Stream) the walker has the next batch read as it
// nears the end of what is there, and ReleaseBehind frees the tokens behind
// the pivot.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

#include "featurecode/parsererrors.h"
#include "featurecode/tokenizer.h"

namespace vf {

class ETokenWalkerException : public Exception {
  using Exception::Exception;
};
class ETokenWalkerEOFException : public ETokenWalkerException {
  using ETokenWalkerException::ETokenWalkerException;
};
class ETokenWalkerCancelled : public ETokenWalkerException {
  using ETokenWalkerException::ETokenWalkerException;
};

template <class T>
class TTokenWalker : public TObjectEx {
public:
  TTokenWalker(TTokenList<T>* aTokens, TParserErrorHandler<T>* aErrorHandler)
      : fTokens(aTokens), fErrors(aErrorHandler) {
    UpdateLastLine();
  }

  std::string ClassName() const override { return "TTokenWalker<" + DemangledClassName(typeid(T)) + ">"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<ETokenWalkerException>(); }

  T* Pivot() const { return fPivot; }
  void SetPivot(T* aPivot) {
    CheckCancelled();
    fPivot = aPivot;
  }
  TTokenList<T>* Tokens() const { return fTokens; }
  TParserErrorHandler<T>* Errors() const { return fErrors; }
  int32_t LastLine() const { return fLastLine; }

  // Onto the first token, or the next one while there is one; true while
  // the new pivot has a successor (is not the end-of-data token).
  bool Next() {
    CheckCancelled();
    if (!fPivot) {
      if (!fTokens->First()) fTokens->Feed();
      MoveTo(fTokens->First());
    } else {
      if (!fPivot->Next()) fTokens->Feed();
      if (fPivot->Next()) MoveTo(static_cast<T*>(fPivot->Next()));
    }
    return fPivot && fPivot->Next();
  }
  bool Prev() {
    CheckCancelled();
    if (!fPivot || !fPivot->Prev()) return false;
    fPivot = static_cast<T*>(fPivot->Prev());
    return true;
  }
  void NextCheckEOF() {
    if (!Next()) RaiseEOF();
  }
  void Cancel() { fCancelled = true; }
  bool Cancelled() const { return fCancelled; }

  // The pivot's line in per cent of the last line.
  int32_t GetProgress() const {
    if (fLastLine <= 0 || !fPivot) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(fPivot->Line()) * 100 / fLastLine);
  }

  // Moves every token of aTokens behind the pivot (at the head without one),
  // keeping their order; aTokens ends empty. The caller frees the inserted
  // list's end-of-data token first.
  void InsertTokens(TTokenList<T>& aTokens) {
    if (fTokens->Streaming()) fTokens->TakeStore(aTokens, aTokens.Last());
    else fTokens->TakeStore(aTokens);
    while (T* token = aTokens.Pop()) fTokens->AddAfter(fPivot, token);
    UpdateLastLine();
  }

  // The token after aToken, nil at the end; a list filled while it is
  // walked reads its next batch first when aToken ends what is read.
  T* TokenAfter(const T* aToken) const {
    if (!aToken->Next()) fTokens->Feed();
    return static_cast<T*>(aToken->Next());
  }

  // Frees the tokens before the pivot, of a list filled while it is walked
  // (nothing otherwise). The parser calls it between statements, holding no
  // token behind the pivot but kept copies.
  void ReleaseBehind() {
    if (fPivot && fTokens->Streaming()) fTokens->ReleaseBefore(fPivot);
  }

protected:
  void CheckCancelled() const {
    if (fCancelled) RaiseClassError("TokenWalker cancelled", ExceptionClassOf<ETokenWalkerCancelled>());
  }
  [[noreturn]] void RaiseEOF() const {
    RaiseClassError("Unexpected EOF", ExceptionClassOf<ETokenWalkerEOFException>());
  }
  // The token after the pivot (the first without one), nil at the end.
  T* PeekNext() const {
    const TLinkedListItem* next = fPivot ? fPivot->Next() : fTokens->First();
    if (!next && fTokens->Feed()) next = fPivot ? fPivot->Next() : fTokens->First();
    return static_cast<T*>(const_cast<TLinkedListItem*>(next));
  }
  // The pivot becomes aToken. A pivot that ends what is read, or reaches a
  // batch's refill mark, has the next batch read: the pivot's successor is
  // always there when the text has one.
  void MoveTo(T* aToken) {
    fPivot = aToken;
    if (!aToken) return;
    if (aToken->HasMark(TAbstractToken::kRefillMark)) {
      aToken->ClearMark(TAbstractToken::kRefillMark);
      fTokens->Feed();
    }
    if (!aToken->Next()) fTokens->Feed();
  }
  // Moves as Next and raises "Unexpected EOF" on the end-of-data token.
  void NextNotEOF() {
    Next();
    if (!fPivot || !fPivot->Next()) RaiseEOF();
  }
  void UpdateLastLine() {
    if (fTokens && !fTokens->Complete()) {
      fLastLine = fTokens->ExpectedLastLine();
      return;
    }
    const T* last = fTokens ? fTokens->Last() : nullptr;
    const TLinkedListItem* before = last ? last->Prev() : nullptr;
    fLastLine = before ? static_cast<const T*>(before)->Line() : 0;
  }

  T* fPivot = nullptr;
  TTokenList<T>* fTokens;           // not owned
  TParserErrorHandler<T>* fErrors;  // not owned
  bool fCancelled = false;
  int32_t fLastLine = 0;
};

}  // namespace vf
