#include "featurecode/syntaxscanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vf {
namespace {

// One letter per token kind: C class reference, # comment, D declaration
// keyword, I identifier, F lookup flag, S section, Y symbol, U unknown,
// 0 an embedded NUL.
char Letter(TtkTokenKind aKind) {
  switch (aKind) {
    case TtkTokenKind::tkClassRef: return 'C';
    case TtkTokenKind::tkComment: return '#';
    case TtkTokenKind::tkDeclarationKeyword: return 'D';
    case TtkTokenKind::tkIdentifier: return 'I';
    case TtkTokenKind::tkLookupFlags: return 'F';
    case TtkTokenKind::tkNull: return '0';
    case TtkTokenKind::tkSection: return 'S';
    case TtkTokenKind::tkSymbol: return 'Y';
    case TtkTokenKind::tkUnknown: return 'U';
  }
  return '?';
}

// The tokens as "<letter><text>" joined by '|'.
std::string Scan(TSyntaxLanguageKind aLanguage, std::string_view aLine) {
  std::string result;
  for (const TSyntaxToken& token : ScanSyntaxLine(SyntaxLanguage(aLanguage), aLine)) {
    if (!result.empty()) result += '|';
    result += Letter(token.Kind);
    result += aLine.substr(token.Pos, token.Len);
  }
  return result;
}

struct TScanCase {
  TSyntaxLanguageKind Language;
  std::string Line;
  std::string Tokens;
};

TEST(SyntaxScanner, LinesGiveTheTokenKindsOfTheirLanguage) {
  using enum TSyntaxLanguageKind;
  const std::vector<TScanCase> cases = {
      // FEA: sections, declarations, flags in any letter case; '-' and '.'
      // continue a word, a leading '-' is a symbol, numbers go by character.
      {slFEA, "feature liga {", "Sfeature|U |Iliga|U |Y{"},
      {slFEA, "  sub f i by f_i; # fi", "U |U |Dsub|U |If|U |Ii|U |Dby|U |If_i|Y;|U |## fi"},
      {slFEA, "LookupFlag IGNOREMARKS;", "DLookupFlag|U |FIGNOREMARKS|Y;"},
      {slFEA, "pos @UC a.sc -12;", "Dpos|U |C@UC|U |Ia.sc|U |Y-|U1|U2|Y;"},
      {slFEA, "a-b <0 0>", "Ia-b|U |U<|U0|U |U0|Y>"},
      {slFEA, "languagesystem DFLT dflt;\r\n", "Slanguagesystem|U |IDFLT|U |Idflt|Y;|U\r\n"},
      {slFEA, "} liga;\n", "Y}|U |Iliga|Y;|U\n"},
      {slFEA, "é", "U\xc3|U\xa9"},
      {slFEA, std::string("a\0b", 3), std::string("Ia|0\0|Ib", 8)},
      {slFEA, "", ""},
      // OTLFD: '-' and '.' end a word, so the arrow is two symbols.
      {slOTLFD, "sub pos subtable Subtable", "Dsub|U |Dpos|U |Ssubtable|U |SSubtable"},
      {slOTLFD, "a->b", "Ia|Y-|Y>|Ib"},
      {slOTLFD, "a.sc", "Ia|U.|Isc"},
      {slOTLFD, "lookupflags RightToLeft { } @c", "Dlookupflags|U |FRightToLeft|U |Y{|U |Y}|U |C@c"},
      // VOLT: capitals in any case, five keywords drawn as symbols, braces
      // and quotes unknown, the words inside quotes scanned as words.
      {slVolt, "DEF_GLYPH \"a\" END_GLYPH", "SDEF_GLYPH|U |U\"|Ia|U\"|U |SEND_GLYPH"},
      {slVolt, "SUB GLYPH \"BY\" WITH by", "DSUB|U |DGLYPH|U |U\"|YBY|U\"|U |DWITH|U |Yby"},
      {slVolt, "{ } PPOSITIONING_PPEM skip_marks", "U{|U |U}|U |DPPOSITIONING_PPEM|U |Fskip_marks"},
  };
  for (const TScanCase& test : cases) EXPECT_EQ(Scan(test.Language, test.Line), test.Tokens) << test.Line;
}

TEST(SyntaxScanner, KeywordListsHoldEveryKeywordOnceInTheirOrder) {
  struct TList {
    TSyntaxLanguageKind Language;
    size_t Count;
    std::string_view Start, End;
  };
  for (const TList& list : {TList{TSyntaxLanguageKind::slFEA, 50, "anchor,anchorDef,anon,", ",valueRecordDef,variation"},
                            TList{TSyntaxLanguageKind::slOTLFD, 42, "anchor,backtrack,", ",UseMarkFilteringSet,variant"},
                            TList{TSyntaxLanguageKind::slVolt, 86, "ADJUST_BY,ADJUST_PAIR,", ",UNICODEVALUES,WITH"}}) {
    const TSyntaxLanguage& language = SyntaxLanguage(list.Language);
    const std::string& words = language.KeyWords();
    EXPECT_EQ(language.KeywordCount(), list.Count);
    EXPECT_EQ(size_t(std::count(words.begin(), words.end(), ',')) + 1, list.Count);
    EXPECT_EQ(words.find(' '), std::string::npos);
    EXPECT_TRUE(words.starts_with(list.Start)) << words;
    EXPECT_TRUE(words.ends_with(list.End)) << words;
  }
}

TEST(SyntaxScanner, TheRangeIsAlwaysUnknownAndTheEndComesOnePastTheLine) {
  TSyntaxScanner scanner(SyntaxLanguage(TSyntaxLanguageKind::slFEA));
  scanner.SetLine("a");
  scanner.Next();
  EXPECT_FALSE(scanner.GetEol());
  scanner.Next();
  EXPECT_EQ(scanner.GetTokenKind(), TtkTokenKind::tkNull);
  EXPECT_TRUE(scanner.GetEol());
  scanner.SetRange(TRangeState::rsUnKnown);
  scanner.ResetRange();
  EXPECT_EQ(scanner.GetRange(), TRangeState::rsUnKnown);
}

}  // namespace
}  // namespace vf
