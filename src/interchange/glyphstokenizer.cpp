/*
 * Cuts a text of braces, lists, words and quoted texts into tokens batch by batch, and moves a
 * pivot along them. Begin or BeginPart loads the text, and TokenizeSome appends tokens to a list
 * until it adds the end-of-data token and marks the tokenizer finished. The walker keeps two
 * batches and fills them in turn, so a long text needs no complete token list. For a dictionary
 * whose content is not wanted, SkipDictionary has the scanner check the characters directly and
 * sets the tokenizer down on the closing '}'. Both ways must count lines, columns and offsets
 * alike, because callers keep these positions to find the text again.
 */
#include "interchange/glyphstokenizer.h"

#include <algorithm>

#include "featurecode/fea/featokens.h"
#include "foundation/textconv.h"

namespace vf {

// These explicit instantiations put the templates' code for this token type into this one
// translation unit.
template class TTokenList<TGlyphsToken>;
template class TTokenizer<TGlyphsToken>;
template class TParserErrorHandler<TGlyphsToken>;
template class TTokenWalker<TGlyphsToken>;

namespace {

TGlyphsTokenType GlyphsCommandCharType(char16_t aChar) {
  switch (aChar) {
    case u'{': return TGlyphsTokenType::ttCurlyBracketOpen;
    case u'}': return TGlyphsTokenType::ttCurlyBracketClose;
    case u'(': return TGlyphsTokenType::ttParenthesisOpen;
    case u')': return TGlyphsTokenType::ttParenthesisClose;
    case u'[': return TGlyphsTokenType::ttBracketOpen;
    case u']': return TGlyphsTokenType::ttBracketClose;
    case u'@': return TGlyphsTokenType::ttAt;
    case u':': return TGlyphsTokenType::ttColon;
    case u';': return TGlyphsTokenType::ttSemicolon;
    case u',': return TGlyphsTokenType::ttComma;
    case u'=': return TGlyphsTokenType::ttEqual;
    case u'>': return TGlyphsTokenType::ttGreaterThan;
    case u'<': return TGlyphsTokenType::ttLesserThan;
    // The quote, '#' and the apostrophe do not get here, as TokenizeCommandChar handles them in
    // cases of their own.
    default: return TGlyphsTokenType::ttUnknown;
  }
}

int GlyphsHexDigit(char16_t aChar) {
  if (aChar >= u'0' && aChar <= u'9') return aChar - u'0';
  if (aChar >= u'a' && aChar <= u'f') return aChar - u'a' + 10;
  if (aChar >= u'A' && aChar <= u'F') return aChar - u'A' + 10;
  return -1;
}

bool GlyphsIsOctalDigit(char16_t aChar) { return aChar >= u'0' && aChar <= u'7'; }

// Reads a dictionary's structure straight from the text, as the tokens and
// the parser would, with the same lines and columns; it gives up (false) at
// whatever it does not read plainly, for the tokens to read it instead.
class TGlyphsScanner {
public:
  TGlyphsScanner(std::u16string_view aText, size_t aPos, int32_t aLine, int32_t aCol)
      : fText(aText), fPos(aPos), fLine(aLine), fCol(aCol) {}

  // After the '{'; stops on its '}', which Close names.
  bool Dictionary(int aLevels, TGlyphsScannedDictionary* aTop) {
    // Dictionaries and lists draw on the same count, one for each level. A call with 1 accepts a
    // dictionary of plain values but gives up at a dictionary or list inside it.
    if (aLevels < 1) return false;
    for (;;) {
      const char16_t c = Peek();
      if (c == u'}') {
        NoteClose();
        Step();
        return true;
      }
      bool layers = false;
      if (c == u'"') {
        if (!Quoted()) return false;
      } else if (IsWordChar(c)) {
        const size_t begin = fPos;
        Word();
        // aTop is null in nested dictionaries, so a "layers" key counts in the outermost one
        // alone. A quoted key takes the branch above and is not matched, just as when the tokens
        // are read.
        layers = aTop && fText.substr(begin, fPos - begin) == u"layers";
      } else {
        return false;
      }
      if (Peek() != u'=') return false;
      Step();
      switch (Peek()) {
        case u'{':
          Step();
          if (!Dictionary(aLevels - 1, nullptr)) return false;
          break;
        case u'(': {
          // Peek has just passed the blanks, so position, line and column are those of the '('
          // itself.
          const auto open = static_cast<uint32_t>(fPos);
          const int32_t line = fLine, col = fCol;
          Step();
          if (!List(aLevels - 1)) return false;
          // fClose still names this list's ')' here; the next construct to close would overwrite
          // it. With '(' at 140 and ')' at 200 the span runs from 140 to 201, the end being
          // exclusive. If the key occurs twice, the later list counts.
          if (layers) {
            aTop->LayersBegin = open;
            aTop->LayersLine = line;
            aTop->LayersCol = col;
            aTop->LayersEnd = fClose + 1;
            aTop->LayersEndLine = fCloseLine;
            aTop->LayersEndCol = fCloseCol;
          }
          break;
        }
        case u'<':
          Step();
          if (Peek() != u'>') {
            if (!IsWordChar(Peek())) return false;
            Word();
            if (Peek() != u'>') return false;
          }
          Step();
          break;
        case u'"':
          if (!Quoted()) return false;
          break;
        default:
          if (!IsWordChar(Peek())) return false;
          Word();
      }
      if (Peek() != u';') return false;
      Step();
    }
  }

  uint32_t Close() const { return fClose; }
  int32_t CloseLine() const { return fCloseLine; }
  int32_t CloseCol() const { return fCloseCol; }

private:
  // After the '('; past its ')', which Close names. An element is followed
  // by the ')', a comma, or an element of its own kind.
  bool List(int aLevels) {
    if (aLevels < 1) return false;
    char16_t c = Peek();
    for (;;) {
      if (c == u')') break;
      // The kind is taken before the element is read, to compare with what follows when no comma
      // stands between. (1 2) passes as two words and (1, 2,) by the test at the top of the loop,
      // while (1 "a") is given up.
      const char16_t kind = Kind(c);
      if (c == u'{') {
        Step();
        if (!Dictionary(aLevels - 1, nullptr)) return false;
      } else if (c == u'(') {
        Step();
        if (!List(aLevels - 1)) return false;
      } else if (c == u'"') {
        if (!Quoted()) return false;
      } else if (IsWordChar(c)) {
        Word();
      } else {
        return false;
      }
      c = Peek();
      if (c == u')') break;
      if (c == u',') {
        Step();
        c = Peek();
      } else if (Kind(c) != kind) {
        return false;
      }
    }
    NoteClose();
    Step();
    return true;
  }

  static bool IsWordChar(char16_t aChar) {
    // These are the blanks, the line breaks and the command characters of
    // TGlyphsTokenizerSettings; a change there needs the same change here, or words would end at
    // different places. The 0 makes the end of the text fail this test, so a text cut short is
    // given up rather than read on.
    switch (aChar) {
      case 0: case u'\t': case u' ': case u'\r': case u'\n':
      case u'"': case u'#': case u'\'': case u'(': case u')': case u',': case u':': case u';':
      case u'<': case u'=': case u'>': case u'@': case u'[': case u']': case u'{': case u'}':
        return false;
      default:
        return true;
    }
  }
  // What an element beginning with aChar is: a dictionary, a list, a quoted
  // text or a word (0 for none).
  static char16_t Kind(char16_t aChar) {
    if (aChar == u'{' || aChar == u'(' || aChar == u'"') return aChar;
    return IsWordChar(aChar) ? u'w' : 0;
  }
  // Past blanks and line breaks: the next character, 0 at the end of the
  // text (which the text itself never holds).
  char16_t Peek() {
    while (fPos < fText.size()) {
      const char16_t c = fText[fPos];
      if (c == u' ' || c == u'\t') {
        ++fPos;
        ++fCol;
      } else if (c == u'\r' || c == u'\n') {
        ++fPos;
        NewLine(c);
      } else {
        return c;
      }
    }
    return 0;
  }
  void Step() {
    ++fPos;
    ++fCol;
  }
  void NewLine(char16_t aChar) {
    ++fLine;
    fCol = 1;
    // The caller has already moved past aChar, so fPos is on the character after it. A CR LF pair
    // thus moves the line by one and the position by two.
    if (aChar == u'\r' && fPos < fText.size() && fText[fPos] == u'\n') ++fPos;
  }
  void NoteClose() {
    fClose = static_cast<uint32_t>(fPos);
    fCloseLine = fLine;
    fCloseCol = fCol;
  }
  void Word() {
    while (fPos < fText.size() && IsWordChar(fText[fPos])) Step();
  }
  // From the opening quote past the closing one; false at an escape or
  // when the text ends first.
  bool Quoted() {
    Step();
    while (fPos < fText.size()) {
      // The position moves first because NewLine expects to stand after the break. Breaks inside
      // the quotes count as lines, or everything after a quoted text of several lines would be
      // placed wrongly.
      const char16_t c = fText[fPos++];
      if (c == u'"') {
        ++fCol;
        return true;
      }
      if (c == u'\\') return false;
      if (c == u'\r' || c == u'\n') NewLine(c);
      else ++fCol;
    }
    return false;
  }

  std::u16string_view fText;
  size_t fPos;
  int32_t fLine, fCol;
  // Where the dictionary or list that closed last has its end. Inner ones write it too, but the
  // outermost closes last, so after a successful Dictionary call it names the outermost '}'.
  uint32_t fClose = 0;
  int32_t fCloseLine = 0, fCloseCol = 0;
};


}  // namespace

TGlyphsTokenizerSettings::TGlyphsTokenizerSettings() {
  fWhiteSpaceChars = MakeCharSet("\t ");
  fCommandChars = MakeCharSet("\"#'(),:;<=>@[]{}");
}

void TGlyphsTokenizer::Begin(std::string_view aText) {
  // Converting before Reset leaves the former text in place if the conversion raises. Offsets from
  // here on count UTF-16 units, not bytes of aText.
  std::u16string text = FeatureTextToUtf16(aText);
  Reset();
  fTokenData = std::move(text);
  fFinished = false;
}

void TGlyphsTokenizer::BeginPart(const std::u16string& aText, size_t aBegin, size_t aEnd, int32_t aLine,
                                 int32_t aCol) {
  Reset();
  // An end past the text is cut back to it, and a begin past the end gives an empty part.
  aEnd = std::min(aEnd, aText.size());
  fTokenData.assign(aText, std::min(aBegin, aEnd), aEnd - std::min(aBegin, aEnd));
  // Line and column carry on from the surrounding text, so errors name the place in the whole
  // source. Offsets do not: they count from the beginning of the part.
  fCurrentLine = aLine;
  fCurrentCol = aCol;
  fFinished = false;
  fUsedText.clear();
}

std::u16string TGlyphsTokenizer::TakeText() {
  // A finished tokenizer has moved its text to fUsedText; before that it is still in fTokenData.
  // Marking it finished makes further TokenizeSome calls return at once until a new text is
  // loaded.
  std::u16string text = fFinished ? std::move(fUsedText) : std::move(fTokenData);
  fUsedText.clear();
  fTokenData.clear();
  fFinished = true;
  return text;
}

void TGlyphsTokenizer::TokenizeSome(TTokenList<TGlyphsToken>& aTokens, int aCount) {
  if (fFinished) return;
  // While this is set, KeepTokenText stores the texts in this list, so they live as long as its
  // tokens. It is reset at the end because the list belongs to the caller.
  fTokens = &aTokens;
  for (int i = 0; i < aCount && HasData(); ++i) {
    TGlyphsToken* token = ReadNextToken();
    if (!token) break;
    aTokens.Add(token);
  }
  // The end-of-data token comes on top of aCount: for a text of three tokens, a call asking for
  // eight adds the three and this one. An empty text gives just this token.
  if (!HasData()) {
    TGlyphsToken* eod = CreateToken();
    TokenizeEndOfData(*eod);
    aTokens.Add(eod);
    fFinished = true;
    // The used text's memory serves the next text.
    fUsedText.swap(fTokenData);
    fTokenData.clear();
  }
  fTokens = nullptr;
}

int TGlyphsTokenizer::Progress() const {
  if (fFinished) return 100;
  if (fTokenData.empty()) return 0;
  // fCurrentPos counts from 1, so at 51 in a text of 200 units the result is 50 * 100 / 200 = 25.
  // The 64-bit product matters from about 21 million units on, where a 32-bit one would overflow.
  return static_cast<int>(static_cast<int64_t>(fCurrentPos - 1) * 100 / static_cast<int64_t>(fTokenData.size()));
}

bool TGlyphsTokenizer::ScanDictionary(uint32_t aOpen, int32_t aLine, int32_t aCol, int aLevels,
                                      TGlyphsScannedDictionary& aResult) const {
  // A finished tokenizer no longer has the text in fTokenData, so there is nothing to scan.
  if (fFinished || aOpen >= fTokenData.size() || fTokenData[aOpen] != u'{') return false;
  TGlyphsScanner scanner(fTokenData, aOpen + 1, aLine, aCol + 1);
  aResult = TGlyphsScannedDictionary();
  // On false, aResult may already hold a layers list found before the scan gave up, so callers
  // must not use it then. The tokenizer itself has not moved; that takes ResumeAt.
  if (!scanner.Dictionary(aLevels, &aResult)) return false;
  aResult.Close = scanner.Close();
  aResult.CloseLine = scanner.CloseLine();
  aResult.CloseCol = scanner.CloseCol();
  return true;
}

void TGlyphsTokenizer::ResumeAt(uint32_t aOffset, int32_t aLine, int32_t aCol) {
  // From an offset counted from 0 to a position counted from 1: offset 499 becomes position 500.
  // Tokens already read beyond that point must be dropped by the caller, or they would come twice.
  fCurrentPos = static_cast<int32_t>(aOffset) + 1;
  fCurrentLine = aLine;
  fCurrentCol = aCol;
}

void TGlyphsTokenizer::TokenizeCommandChar(char16_t aChar, TGlyphsToken& aToken) {
  switch (aChar) {
    case u'"':
      ReadQuotedText(aToken);
      return;
    case u'#':
      // From the '#' itself to the end of the line; the line end is consumed.
      aToken.SetText(KeepTokenText(ReadLine()), TGlyphsTokenType::ttLineComment);
      return;
    case u'\'':
      Advance();
      aToken.SetText(KeepTokenText("'"), TGlyphsTokenType::ttContextual);
      return;
    default:
      // Taken before Advance, so it is the offset of the character itself. The scan of a
      // dictionary and the parser's spans begin and end at such offsets.
      aToken.SetOffset(static_cast<uint32_t>(fCurrentPos - 1));
      Advance();
      const char text = static_cast<char>(aChar);
      aToken.SetText(KeepTokenText({&text, 1}), GlyphsCommandCharType(aChar));
      return;
  }
}

std::string_view TGlyphsTokenizer::KeepTokenText(std::string_view aText) const {
  // Tokens hold views, so the text needs a home that outlasts buffers such as fQuoted, which the
  // next quoted text overwrites. Outside TokenizeSome there is no list to keep it, and the
  // interned copy serves instead.
  return fTokens ? fTokens->KeepText(aText) : InternFEAText(aText);
}

void TGlyphsTokenizer::TokenizeKeyword(int aIndex, const std::string& aWord, TGlyphsToken& aToken) {
  aToken.SetText(KeepTokenText(aWord), TGlyphsTokenType::ttKeyword);
  aToken.SetKeyword(static_cast<TGlyphsKeyword>(aIndex));
}

void TGlyphsTokenizer::TokenizeOperator(int aIndex, const std::string& aWord, TGlyphsToken& aToken) {
  aToken.SetText(KeepTokenText(aWord), TGlyphsTokenType::ttOperand);
  aToken.SetOperand(static_cast<TGlyphsOperand>(aIndex));
}

void TGlyphsTokenizer::ReadQuotedText(TGlyphsToken& aToken) {
  Advance();  // the opening quote
  fQuoted.clear();
  // The value is collected as UTF-8 with a quote at both ends, even when the text ends before a
  // closing one. Readers can therefore take off one character at each end without looking.
  fQuoted += '"';
  fPendingHigh = 0;
  const size_t size = fTokenData.size();
  for (;;) {
    // Up to the next backslash or quote; a CR LF pair stays as one CR.
    size_t i = static_cast<size_t>(fCurrentPos - 1);
    while (i < size) {
      const char16_t c = fTokenData[i];
      if (c == u'\\' || c == u'"') break;
      ++i;
      AppendUnit(c);
      if (c == u'\r' || c == u'\n') {
        ++fCurrentLine;
        fCurrentCol = 1;
        if (c == u'\r' && i < size && fTokenData[i] == u'\n') ++i;
      } else {
        ++fCurrentCol;
      }
    }
    // Inside the loop only i moves; the position must be written back before HasData and
    // CurrentChar use it.
    fCurrentPos = static_cast<int32_t>(i + 1);
    if (!HasData()) break;  // never closed: the rest of the text
    const char16_t stop = CurrentChar();
    Advance();
    // A backslash as the very last character is dropped here, so ReadEscape has at least one
    // character to look at.
    if (stop == u'"' || !HasData()) break;
    ReadEscape();
  }
  // A high surrogate still waiting at the end would otherwise be lost, or turn up behind the
  // closing quote.
  FlushPendingHigh();
  fQuoted += '"';
  aToken.SetText(KeepTokenText(fQuoted), TGlyphsTokenType::ttQuotedText);
}

void TGlyphsTokenizer::FlushPendingHigh() {
  if (fPendingHigh) AppendUtf8(fQuoted, 0xFFFD);  // a high surrogate without its low one
  fPendingHigh = 0;
}

void TGlyphsTokenizer::AppendUnit(char16_t aUnit) {
  if (fPendingHigh) {
    if (aUnit >= 0xDC00 && aUnit <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Escaped units come
      // through here as well, so a pair written as two \U escapes is joined in the same way.
      AppendUtf8(fQuoted, 0x10000 + ((static_cast<char32_t>(fPendingHigh) - 0xD800) << 10) + (aUnit - 0xDC00));
      fPendingHigh = 0;
      return;
    }
    // The unit after an unpaired high surrogate is not used up; it is handled below like any
    // other.
    FlushPendingHigh();
  }
  if (aUnit < 0x80)
    fQuoted += static_cast<char>(aUnit);
  else if (aUnit >= 0xD800 && aUnit <= 0xDBFF)
    fPendingHigh = aUnit;
  else
    AppendUtf8(fQuoted, aUnit >= 0xDC00 && aUnit <= 0xDFFF ? 0xFFFD : aUnit);
}

void TGlyphsTokenizer::ReadEscape() {
  const size_t at = static_cast<size_t>(fCurrentPos - 1);  // the character after the backslash
  const size_t left = fTokenData.size() - at;
  const char16_t c = fTokenData[at];
  if (c == u'\\' || c == u'"') {
    AppendUnit(c);
    Advance();
    return;
  }
  if (c == u'0') {
    // left counts the character after the backslash as well, so this form needs the 0 and two
    // more, and the \U form below needs five.
    if (left < 3) RaiseError("Tokenizer out of data");
    const char16_t d1 = fTokenData[at + 1], d2 = fTokenData[at + 2];
    if (GlyphsIsOctalDigit(d1) && GlyphsIsOctalDigit(d2)) {
      fCurrentPos += 3;
      fCurrentCol += 3;
      // Two octal digits reach 63 at most. \012 gives 1 * 8 + 2 = 10, which AppendDecoded turns
      // into a line break.
      AppendDecoded(static_cast<uint32_t>((d1 - u'0') * 8 + (d2 - u'0')));
      return;
    }
  } else if (c == u'U') {
    if (left < 5) RaiseError("Tokenizer out of data");
    uint32_t value = 0;
    bool number = true;
    for (size_t k = 1; k <= 4; ++k) {
      const char16_t h = fTokenData[at + k];
      const int digit = GlyphsHexDigit(h);
      if (digit < 0) number = false;
      value = value * 16 + static_cast<uint32_t>(digit < 0 ? 0 : digit);
    }
    fCurrentPos += 5;
    fCurrentCol += 5;
    // \U0041 appends 65, the letter A. If one of the four is not a hexadecimal digit, all five
    // characters are passed over and nothing is appended.
    if (number) AppendDecoded(value);
    return;
  }
  // Any other character: the backslash stays, the character is read next as
  // ordinary text. So does a \0 without two octal digits after it.
  AppendUnit(u'\\');
}

void TGlyphsTokenizer::AppendDecoded(uint32_t aValue) {
  // A zero would put a null character into the token's text; it is left out.
  if (aValue == 0) return;
  if (aValue == 10) {
    FlushPendingHigh();
    // A decoded line feed becomes CR LF, but one after a CR only completes the pair: \015\012
    // gives a single CR LF. The pending surrogate is flushed first so that its replacement stands
    // before the break.
    if (fQuoted.size() > 1 && fQuoted.back() == '\r')
      fQuoted += '\n';
    else
      fQuoted += "\r\n";
    return;
  }
  // Values come from two octal or four hexadecimal digits, so they fit 16 bits and the cast loses
  // nothing.
  AppendUnit(static_cast<char16_t>(aValue));
}

// --- the walker

TGlyphsTokenWalker::TGlyphsTokenWalker(TGlyphsTokenizer& aSource, TParserErrorHandler<TGlyphsToken>* aErrors,
                                       int aBatch)
    : TTokenWalker<TGlyphsToken>(nullptr, aErrors), fSource(&aSource), fBatchSize(aBatch < 1 ? 1 : aBatch) {
  fTokens = &fBatches[fCurrent];
  EnsureNext();
}

void TGlyphsTokenWalker::Restart() {
  if (!fSource) return;
  // The pivot points into one of the batches cleared below, so it goes first. The tokenizer must
  // already hold its new text when this is called.
  fPivot = nullptr;
  fShortRefill = false;
  fBatches[0].Clear();
  fBatches[1].Clear();
  fTokens = &fBatches[fCurrent];
  EnsureNext();
}

void TGlyphsTokenWalker::Refill() {
  // The pivot is the last token of its batch: the next batch, made of the
  // one before, begins with a copy of it.
  TTokenList<TGlyphsToken>& batch = fBatches[1 - fCurrent];
  // Clearing frees the tokens of the batch before the current one. A reference to a token
  // therefore survives one refill but not two, and callers must copy what they need for longer.
  batch.Clear();
  TGlyphsToken* pivot = nullptr;
  if (fPivot) {
    pivot = batch.NewToken(fPivot->Line(), fPivot->Col());
    // The text is copied into the new batch, since the old one's storage goes at the refill after
    // this.
    pivot->SetText(batch.KeepText(fPivot->Text()), fPivot->TokenType());
    pivot->SetOffset(fPivot->Offset());
    batch.Add(pivot);
  }
  constexpr int cShortBatch = 8;
  const int size = fShortRefill ? std::min(cShortBatch, fBatchSize) : fBatchSize;
  fShortRefill = false;
  // One call need not add a token, so it repeats until something follows the pivot, or, without a
  // pivot, until there is a first token, or the source is finished.
  while (!fSource->Finished() && (pivot ? pivot->Next() == nullptr : batch.First() == nullptr))
    fSource->TokenizeSome(batch, size);
  fPivot = pivot;
  fCurrent = 1 - fCurrent;
  fTokens = &batch;
}

bool TGlyphsTokenWalker::Next() {
  CheckCancelled();
  EnsureNext();
  TTokenWalker<TGlyphsToken>::Next();
  // The second look ahead makes the result reliable: false means that the new pivot has nothing
  // after it in the whole text, not merely in its batch.
  EnsureNext();
  return fPivot && fPivot->Next();
}

bool TGlyphsTokenWalker::SkipDictionary(int aLevels, TGlyphsScannedDictionary& aResult) {
  // False leaves pivot and tokenizer as they were, so the caller can read the same dictionary by
  // tokens. That also happens to a text short enough to be finished within the batches already
  // read.
  if (!fSource || fSource->Finished() || !fPivot || fPivot->TokenType() != TGlyphsTokenType::ttCurlyBracketOpen)
    return false;
  if (!fSource->ScanDictionary(fPivot->Offset(), fPivot->Line(), static_cast<int32_t>(fPivot->Col()), aLevels,
                               aResult))
    return false;
  // The tokens read ahead go; the next batch begins at the '}'.
  while (TLinkedListItem* ahead = fPivot->Next()) delete ahead;
  fSource->ResumeAt(aResult.Close, aResult.CloseLine, aResult.CloseCol);
  // A short one: what follows is often the next such dictionary.
  fShortRefill = true;
  return true;
}

void TGlyphsTokenWalker::Drain() {
  // A list of its own keeps the pivot and both batches as they are while the rest of the text is
  // tokenized and thrown away.
  TTokenList<TGlyphsToken> rest;
  while (fSource && !fSource->Finished()) {
    rest.Clear();
    fSource->TokenizeSome(rest, fBatchSize);
  }
}

void TGlyphsTokenWalker::StepNotEOF() {
  if (!Next()) RaiseEOF();
}

int32_t TGlyphsTokenWalker::GetProgress() const {
  return fSource ? fSource->Progress() : TTokenWalker<TGlyphsToken>::GetProgress();
}

// Moves on only if the next token passes the test. Without a pivot it first steps onto the first
// token, which stays the pivot even when the token after it fails. The end-of-data token is
// refused before the test, so NextIfNotType cannot step onto it.
template <class Pred>
bool TGlyphsTokenWalker::NextIf(Pred aPred) {
  CheckCancelled();
  EnsureNext();
  if (!fPivot) {
    fPivot = fTokens->First();
    EnsureNext();
  }
  TGlyphsToken* next = PeekNext();
  if (!next || next->TokenType() == TGlyphsTokenType::ttEndOfData || !aPred(*next)) return false;
  fPivot = next;
  EnsureNext();
  return true;
}

bool TGlyphsTokenWalker::NextIfType(TGlyphsTokenType aTokenType) {
  return NextIf([&](const TGlyphsToken& t) { return t.TokenType() == aTokenType; });
}

bool TGlyphsTokenWalker::NextIfNotType(TGlyphsTokenType aTokenType) {
  return NextIf([&](const TGlyphsToken& t) { return t.TokenType() != aTokenType; });
}

bool TGlyphsTokenWalker::NextIfKeyword(TGlyphsKeyword aKeyword) {
  return NextIf(
      [&](const TGlyphsToken& t) { return t.TokenType() == TGlyphsTokenType::ttKeyword && t.Keyword() == aKeyword; });
}

void TGlyphsTokenWalker::NextExpectType(TGlyphsTokenType aTokenType) {
  StepNotEOF();
  CheckPivotType(aTokenType);
}

void TGlyphsTokenWalker::NextExpectType(TGlyphsTokenType aTokenType, const std::string& aTypeDesc) {
  StepNotEOF();
  CheckPivotType(aTokenType, aTypeDesc);
}

void TGlyphsTokenWalker::SkipNextExpectType(TGlyphsTokenType aTokenType) {
  NextExpectType(aTokenType);
  // The result is ignored, so afterwards the pivot may stand on the end-of-data token.
  Next();
}

void TGlyphsTokenWalker::NextExpectTag(const std::string& aDesc) {
  StepNotEOF();
  // Counts characters rather than bytes, so four letters outside ASCII still pass, and so do
  // shorter texts.
  if (Utf8Length(fPivot->Text()) > 4)
    fErrors->RaiseExpectError(fPivot, "\"%s\" is not a valid %s tag", {ShortTokenText(fPivot->Text()), aDesc});
}

void TGlyphsTokenWalker::CheckPivotType(TGlyphsTokenType aType) const {
  CheckPivotType(aType, GlyphsTokenTypeText(aType));
}

void TGlyphsTokenWalker::CheckPivotType(TGlyphsTokenType aType, const std::string& aTypeDesc) const {
  CheckCancelled();
  // A missing pivot counts as a mismatch and raises the same error as a wrong type.
  if (!fPivot || fPivot->TokenType() != aType) fErrors->RaiseExpectError(fPivot, aTypeDesc);
}

void TGlyphsTokenWalker::CheckPivotKeyword() const {
  CheckCancelled();
  if (!fPivot || fPivot->TokenType() != TGlyphsTokenType::ttKeyword) fErrors->RaiseExpectError(fPivot, "keyword");
}

}  // namespace vf
