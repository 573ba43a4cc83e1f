/*
 * Splits FEA text into typed tokens and gives the parser checked steps through them. ReadNextToken
 * calls ReadToken, which skips blanks, classifies the next character through a table and reads a
 * single character, a word, or a quote, comment or dash by way of TokenizeCommandChar. Position,
 * line, column and the flag for a blank before the token are shared members, so these functions
 * must leave them just behind what they read. The walker's NextIf functions move only on a match,
 * while its NextExpect functions move first and then raise an error if the token is wrong.
 */
#include "featurecode/fea/featokenizer.h"

#include <array>

#include "foundation/textconv.h"

namespace vf {

namespace {

constexpr std::string_view cBlanks = "\t ";
constexpr std::string_view cCommandChars = "\"#'(),-:;<=>@[]{}";

}  // namespace

TFEATokenizerSettings::TFEATokenizerSettings() {
  fWhiteSpaceChars = MakeCharSet(cBlanks);
  fCommandChars = MakeCharSet(cCommandChars);
  // Keywords go in by enum order with none left out, because ReadToken casts the index found in
  // this list straight to TFEAKeyword.
  for (int i = 0; i < kFEAKeywordCount; ++i) fKeywords1.Add(FEAKeywordText(static_cast<TFEAKeyword>(i)));
}

namespace {

// The one-character text of a command character, which every token of it
// shares.
std::string_view CharText(char16_t aChar) {
  // The array is static, so the returned view stays valid after the call. The mask below keeps the
  // index within its 256 entries.
  static const auto cChars = [] {
    std::array<char, 256> chars{};
    for (size_t i = 0; i < chars.size(); ++i) chars[i] = static_cast<char>(i);
    return chars;
  }();
  return {&cChars[aChar & 0xFF], 1};
}

// What an ASCII character does to the reader.
enum class TCharKind : uint8_t {
  ckWord,    // part of a word
  ckBlank,   // skipped between tokens
  ckBreak,   // CR or LF: ends a word, skipped between tokens
  ckSingle,  // a command character that is a token of its own
  ckCommand  // a command character read by TokenizeCommandChar: " # -
};

// Covers ASCII only, so a character must be tested against 0x80 before it is used as an index.
// fType has meaning just where fKind is ckSingle.
struct TCharTable {
  TCharKind fKind[128];
  TFEATokenType fType[128];  // of single command characters
};

const TCharTable& CharTable() {
  static const TCharTable cTable = [] {
    TCharTable table{};
    for (auto& kind : table.fKind) kind = TCharKind::ckWord;
    for (char c : cBlanks) table.fKind[static_cast<uint8_t>(c)] = TCharKind::ckBlank;
    table.fKind[static_cast<uint8_t>('\r')] = table.fKind[static_cast<uint8_t>('\n')] = TCharKind::ckBreak;
    const std::pair<char, TFEATokenType> singles[] = {
        {'\'', TFEATokenType::ttContextual},      {'(', TFEATokenType::ttParenthesisOpen},
        {')', TFEATokenType::ttParenthesisClose},  {'[', TFEATokenType::ttBracketOpen},
        {']', TFEATokenType::ttBracketClose},      {'{', TFEATokenType::ttCurlyBracketOpen},
        {'}', TFEATokenType::ttCurlyBracketClose}, {'@', TFEATokenType::ttAt},
        {':', TFEATokenType::ttColon},             {';', TFEATokenType::ttSemicolon},
        {',', TFEATokenType::ttComma},             {'=', TFEATokenType::ttEqual},
        {'<', TFEATokenType::ttLesserThan},        {'>', TFEATokenType::ttGreaterThan}};
    // The order matters: all command characters are first marked ckCommand, then the 14 in singles
    // are overwritten as ckSingle. That leaves the quote, the hash and the dash for
    // TokenizeCommandChar.
    for (char c : cCommandChars) table.fKind[static_cast<uint8_t>(c)] = TCharKind::ckCommand;
    for (const auto& [c, type] : singles) {
      table.fKind[static_cast<uint8_t>(c)] = TCharKind::ckSingle;
      table.fType[static_cast<uint8_t>(c)] = type;
    }
    return table;
  }();
  return cTable;
}

}  // namespace

inline TFEAToken* TFEATokenizer::ReadToken() {
  const TCharTable& table = CharTable();
  const char16_t* const data = fTokenData.data();
  const size_t size = fTokenData.size();
  // fCurrentPos counts from 1, while pos indexes the data from 0.
  size_t pos = static_cast<size_t>(fCurrentPos - 1);
  // Blanks and line breaks; a dash after them has a blank before it.
  fPrevIsSA = false;
  // The flag is set in the loop's step, which runs only after a character was skipped; both breaks
  // leave without it. So "a -b" sets it for the dash and "a-b" does not.
  for (; pos < size; fPrevIsSA = true) {
    const char16_t c = data[pos];
    if (c >= 0x80) break;
    const TCharKind kind = table.fKind[c];
    if (kind == TCharKind::ckBlank) {
      ++pos;
      ++fCurrentCol;
    } else if (kind == TCharKind::ckBreak) {
      ++pos;
      ++fCurrentLine;
      fCurrentCol = 1;
      // CR followed by LF is one line break: two characters are passed but the line goes up by
      // one.
      if (c == u'\r' && pos < size && data[pos] == u'\n') ++pos;
    } else {
      break;
    }
  }
  // Written back before the token is made, since Advance and CurrentChar work from the member and
  // not from pos. At the end of the data nullptr is returned with no token created.
  fCurrentPos = static_cast<int32_t>(pos + 1);
  if (pos >= size) return nullptr;
  TFEAToken* token = CreateToken();
  const char16_t first = data[pos];
  if (first < 0x80) {
    const TCharKind kind = table.fKind[first];
    if (kind == TCharKind::ckSingle) {
      ++fCurrentPos;
      ++fCurrentCol;
      token->SetText(CharText(first), table.fType[first]);
      return token;
    }
    if (kind == TCharKind::ckCommand) {
      TokenizeCommandChar(first, *token);
      return token;
    }
  }
  // A word runs to a blank, a command character or a line break; a line
  // break that ends it is read with it.
  size_t end = pos;
  bool ascii = true;
  for (; end < size; ++end) {
    const char16_t c = data[end];
    // Anything from 0x80 up belongs to the word, even a no-break space, as only ASCII characters
    // are looked up in the table.
    if (c >= 0x80) {
      ascii = false;
    } else if (table.fKind[c] != TCharKind::ckWord) {
      break;
    }
  }
  // Lengths are in UTF-16 units, so a character stored as a surrogate pair moves the column by
  // two.
  const size_t length = end - pos;
  fCurrentPos += static_cast<int32_t>(length);
  fCurrentCol += static_cast<int32_t>(length);
  if (end < size && (data[end] == u'\r' || data[end] == u'\n')) {
    ++fCurrentPos;
    NewLine(data[end]);
  }
  if (!ascii) {
    const std::u16string_view word(data + pos, length);
    AssignUtf8(fWord, word);
    TokenizeWord(fWord, *token);  // no keyword is more than ASCII
    return token;
  }
  // Each unit is known to be ASCII here, so it narrows to one byte and length serves for both
  // encodings. The text lives in storage owned by fTokens, which the token's view depends on.
  char* text = fTokens->NewText(length);
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(data[pos + i]);
  const std::string_view word(text, length);
  const int keyword = fSettings->fKeywords1.IndexOf(word);
  if (keyword >= 0) token->SetKeyword(static_cast<TFEAKeyword>(keyword), word);
  else token->SetText(word, TFEATokenType::ttIdentifier);
  return token;
}

TFEAToken* TFEATokenizer::ReadNextToken() {
  // A byte order mark is passed over only at the very start and without moving the column;
  // elsewhere it would be read as part of a word.
  if (fCurrentPos == 1 && HasData() && CurrentChar() == u'\uFEFF') ++fCurrentPos;
  for (;;) {
    TFEAToken* token = ReadToken();
    // Only plain comments are dropped, and deleted here as nobody else receives them. The #ifdef,
    // #ifndef and #endif lines have their own types and are always returned.
    if (!token || fKeepComments || token->TokenType() != TFEATokenType::ttLineComment) return token;
    delete token;
  }
}

// Starts behind the opening quote. A doubled quote stands for one quote inside the text: for
// "a""b" the first round adds a and a quote, the second adds b, and the result is "a"b". The outer
// quotes are put back on, so an unclosed text gets a closing one as well.
std::string TFEATokenizer::ReadQuotedText() {
  std::string text;
  for (;;) {
    text += ReadUntil(u'"');
    if (!HasData()) break;  // never closed: the rest of the text
    Advance();              // the closing quote
    if (!HasData() || CurrentChar() != u'"') break;
    Advance();
    text += '"';
  }
  return "\"" + text + "\"";
}

// On entry the position is on aChar itself, and each branch has to move past it, or the next read
// would meet the same character again.
void TFEATokenizer::TokenizeCommandChar(char16_t aChar, TFEAToken& aToken) {
  TFEATokenType type = TFEATokenType::ttUnknown;
  switch (aChar) {
    case u'"':
      Advance();
      aToken.SetText(fTokens->KeepText(ReadQuotedText()), TFEATokenType::ttQuotedText);
      return;
    case u'#': {
      // The line is read from the hash on, so the tests see it as the first character. They
      // compare prefixes with no blank allowed: "# ifdef" is a plain comment.
      const std::string line = ReadLine();
      if (line.starts_with("#ifdef")) type = TFEATokenType::ttIfDef;
      else if (line.starts_with("#ifndef")) type = TFEATokenType::ttIfNotDef;
      else if (line.starts_with("#endif")) type = TFEATokenType::ttEndIf;
      else type = TFEATokenType::ttLineComment;
      aToken.SetText(fTokens->KeepText(line), type);
      return;
    }
    case u'-': {
      const bool before = fPrevIsSA;
      Advance();
      bool after = false;
      if (HasData()) {
        const char16_t next = CurrentChar();
        after = next == u'\t' || next == u'\n' || next == u'\r' || next == u' ';
      }
      // Blanks on both sides tell the four dash types apart: "a - b" gives ttDashSABoth, "a -b"
      // ttDashSALeft, "a- b" ttDashSARight and "a-b" ttDash. The end of the data does not count as
      // a blank after.
      type = before ? (after ? TFEATokenType::ttDashSABoth : TFEATokenType::ttDashSALeft)
                    : (after ? TFEATokenType::ttDashSARight : TFEATokenType::ttDash);
      aToken.SetText("-", type);
      return;
    }
    case u'\'': type = TFEATokenType::ttContextual; break;
    case u'(': type = TFEATokenType::ttParenthesisOpen; break;
    case u')': type = TFEATokenType::ttParenthesisClose; break;
    case u'[': type = TFEATokenType::ttBracketOpen; break;
    case u']': type = TFEATokenType::ttBracketClose; break;
    case u'{': type = TFEATokenType::ttCurlyBracketOpen; break;
    case u'}': type = TFEATokenType::ttCurlyBracketClose; break;
    case u'@': type = TFEATokenType::ttAt; break;
    case u':': type = TFEATokenType::ttColon; break;
    case u';': type = TFEATokenType::ttSemicolon; break;
    case u',': type = TFEATokenType::ttComma; break;
    case u'=': type = TFEATokenType::ttEqual; break;
    case u'<': type = TFEATokenType::ttLesserThan; break;
    case u'>': type = TFEATokenType::ttGreaterThan; break;
    default: break;
  }
  Advance();
  aToken.SetText(CharText(aChar), type);
}

template <class TPred>
bool TFEATokenWalker::NextIf(TPred aPred) {
  // Checked on every attempt, so a parser loop built on the NextIf functions can be cancelled
  // between tokens.
  CheckCancelled();
  TFEAToken* next = PeekNextToken();
  if (!next || !aPred(*next)) return false;
  MoveTo(next);
  return true;
}

TFEAToken* TFEATokenWalker::PeekNextToken() const {
  TFEAToken* next = PeekNext();
  // The end-of-data token is turned into nullptr, so callers have a single end condition to test.
  return next && next->TokenType() != TFEATokenType::ttEndOfData ? next : nullptr;
}

bool TFEATokenWalker::NextIfKeyword(TFEAKeyword aKeyword) {
  return NextIf([&](const TFEAToken& aToken) { return aToken.IsKeyword(aKeyword); });
}

bool TFEATokenWalker::NextIfType(TFEATokenType aTokenType) {
  return NextIf([&](const TFEAToken& aToken) { return aToken.TokenType() == aTokenType; });
}

// Also false at the end of the data, so a loop that skips tokens until a given type stops there.
bool TFEATokenWalker::NextIfNotType(TFEATokenType aTokenType) {
  return NextIf([&](const TFEAToken& aToken) { return aToken.TokenType() != aTokenType; });
}

void TFEATokenWalker::NextExpectKeyword(TFEAKeyword aKeyword) {
  // The pivot has already moved when the check fails, so the error is reported at the unexpected
  // token.
  NextNotEOF();
  CheckPivotKeyword(aKeyword);
}

void TFEATokenWalker::NextExpectType(TFEATokenType aTokenType) {
  NextNotEOF();
  CheckPivotType(aTokenType);
}

void TFEATokenWalker::NextExpectType(TFEATokenType aTokenType, const std::string& aTypeDesc) {
  NextNotEOF();
  CheckPivotType(aTokenType, aTypeDesc);
}

void TFEATokenWalker::SkipNextExpectType(TFEATokenType aTokenType) {
  NextExpectType(aTokenType);
  // A plain Next, without the end test of NextNotEOF, so the expected token may be the last one.
  Next();
}

void TFEATokenWalker::NextExpectTag(const std::string& aDesc) {
  NextNotEOF();
  // Only the upper limit is checked: "latn" passes, "latin" with 5 characters raises the error,
  // and shorter tags are accepted.
  if (Utf8Length(fPivot->Text()) > 4)
    fErrors->RaiseExpectError(fPivot, "\"%s\" is not a valid %s tag", {ShortTokenText(fPivot->Text()), aDesc});
}

void TFEATokenWalker::CheckPivotKeyword(TFEAKeyword aKeyword) const {
  // A missing pivot counts as a mismatch here and in the checks below.
  if (!fPivot || !fPivot->IsKeyword(aKeyword)) fErrors->RaiseExpectError(fPivot, FEAKeywordText(aKeyword));
}

void TFEATokenWalker::CheckPivotKeyword() const {
  if (!fPivot || fPivot->TokenType() != TFEATokenType::ttKeyword) fErrors->RaiseExpectError(fPivot, "keyword");
}

void TFEATokenWalker::CheckPivotType(TFEATokenType aType) const {
  // The description is made only for the error.
  if (!fPivot || fPivot->TokenType() != aType) CheckPivotType(aType, FEATokenTypeText(aType));
}

void TFEATokenWalker::CheckPivotType(TFEATokenType aType, const std::string& aTypeDesc) const {
  if (!fPivot || fPivot->TokenType() != aType) fErrors->RaiseExpectError(fPivot, aTypeDesc);
}

}  // namespace vf
