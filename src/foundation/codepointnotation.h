// The program-wide code-point notation, locale-independent number text for
// files and locale-dependent number text for the user, and small text helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vf {

enum : uint8_t {
  cpnDecimal = 0,
  cpnDollarHex = 1,
  cpnZeroXHex = 2,
  cpnBareHex = 3,
};

// Written on the main thread (start-up, View menu, options), read everywhere.
uint8_t CurrentCodePointNotation();
void SetCurrentCodePointNotation(uint8_t aNotation);

bool IsHexCodePointNotation();
std::string CodePointNotationPrefix();
std::string CodePointToStr(int64_t aCodePoint);
std::string CodePointRangeToStr(int64_t aFirst, int64_t aLast);
// -1 when the text does not parse in the current notation.
int32_t CodePointFromStr(std::string_view aText);

std::string NonNegativeIntToStr(int64_t aValue);

// Numbers in files: up to ten decimals, '.' whatever the locale.
std::string FormatFloatDotSep(double aValue);
bool TryTextToFloatDotSep(std::string_view aText, double& aValue);
double TextToFloatDotSep(std::string_view aText);  // raises EConvertError
double TextToFloatDefDotSep(std::string_view aText, double aDefault);

// Numbers shown to the user: five decimals with the flag, else two.
std::string FormatFloatUser(bool aFiveDecimals, double aValue);
bool TryTextToFloatUser(std::string_view aText, double& aValue);
double TextToFloatDefUser(std::string_view aText, double aDefault);

// Formats with a pattern of the form "0.###" (at most that many decimals,
// trailing zeros dropped) and the given decimal separator.
std::string FormatFloatPattern(double aValue, int aMaxDecimals, char aDecimalSeparator);

bool StrContains(std::string_view aText, std::string_view aPart, bool aCaseSensitive);
std::string CharsToPrintableText(std::u16string_view aChars);

char16_t HighSurrogate(char32_t aCodePoint);
char16_t LowSurrogate(char32_t aCodePoint);
// The text (UTF-8) of one code point; with aSymbol, symbol-font code points
// U+F020..U+F07E show as ASCII and everything else as nothing.
std::string CodePointToChar(bool aSymbol, int64_t aCodePoint);

bool IsValidTagText(std::string_view aText);
// The tag's four characters in memory order, first character in the low byte.
bool TryTagFromText(std::string_view aText, uint32_t& aTag);

}  // namespace vf
