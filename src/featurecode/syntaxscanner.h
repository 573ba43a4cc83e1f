// The one-line scanner behind the feature-code editor's colouring of FEA,
// OTLFD and VOLT text. Each language is a table: its keywords with the kind
// they are drawn as, the characters that continue a word and the one-character
// symbols. No construct continues onto the next line, so every line scans on
// its own and the range the editor keeps per line is always rsUnKnown.
//
// Matching ignores letter case: the scanner reads an ASCII lower-cased copy of
// the line, so offsets and lengths are those of the line's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vf {

enum class TtkTokenKind : uint8_t {
  tkClassRef,
  tkComment,
  tkDeclarationKeyword,
  tkIdentifier,
  tkLookupFlags,
  tkNull,
  tkSection,
  tkSymbol,
  tkUnknown,
};

enum class TRangeState : uint8_t { rsUnKnown };

enum class TSyntaxLanguageKind : uint8_t { slFEA, slOTLFD, slVolt };

class TSyntaxLanguage {
public:
  struct TKeyword {
    const char* Text;  // in the letter case the keyword list shows
    TtkTokenKind Kind;
  };

  TSyntaxLanguage(std::vector<TKeyword> aKeywords, std::string_view aSymbols, bool aIdentDashAndDot);

  // The keyword's kind, or tkIdentifier; aLowerWord is lower case.
  TtkTokenKind KindOfWord(std::string_view aLowerWord) const;
  // Letters, digits and '_'; FEA adds '-' and '.'.
  bool IsIdentChar(char aChar) const;
  bool IsSymbol(char aChar) const;
  // Every keyword, comma-separated without blanks, in the list's order.
  const std::string& KeyWords() const { return fKeyWords; }
  size_t KeywordCount() const { return fKinds.size(); }

  // What the editor's file dialog and settings page show of the language.
  static constexpr std::string_view kDefaultFilter = "All files (*.*)|*.*";
  static constexpr std::string_view kSampleSource = "Sample source for: \r\nSyntax Parser/Highlighter";

private:
  std::unordered_map<std::string, TtkTokenKind> fKinds;
  std::string fKeyWords;
  std::string fSymbols;
  bool fIdentDashAndDot;
};

const TSyntaxLanguage& SyntaxLanguage(TSyntaxLanguageKind aKind);

class TSyntaxScanner {
public:
  explicit TSyntaxScanner(const TSyntaxLanguage& aLanguage) : fLanguage(aLanguage) {}

  // Starts scanning a line (without or with its line break); the scanner
  // keeps its own lower-cased copy.
  void SetLine(std::string_view aLine);
  // Scans the token at the current position.
  void Next();
  // True once the position stands one past the end of the line.
  bool GetEol() const { return fRun > fLine.size(); }
  TtkTokenKind GetTokenKind() const { return fTokenKind; }
  size_t GetTokenPos() const { return fTokenPos; }
  size_t GetTokenLen() const { return fRun - fTokenPos; }

  TRangeState GetRange() const { return fRange; }
  void SetRange(TRangeState aRange) { fRange = aRange; }
  void ResetRange() { fRange = TRangeState::rsUnKnown; }

private:
  char At(size_t aPos) const { return aPos < fLine.size() ? fLine[aPos] : '\0'; }

  const TSyntaxLanguage& fLanguage;
  std::string fLine;
  size_t fRun = 0, fTokenPos = 0;
  TtkTokenKind fTokenKind = TtkTokenKind::tkNull;
  TRangeState fRange = TRangeState::rsUnKnown;
};

// The tokens of one line in order, the end-of-text token left out.
struct TSyntaxToken {
  size_t Pos, Len;
  TtkTokenKind Kind;
};
std::vector<TSyntaxToken> ScanSyntaxLine(const TSyntaxLanguage& aLanguage, std::string_view aLine);

}  // namespace vf
