// The text rules the whole editor shares: production glyph names, glyph file
// names, the file kinds the program opens, PostScript names, style words and
// width and weight classes, small parsing helpers of the data-file readers and
// the captions of a few enumerations.
#pragma once

#include <string>
#include <string_view>

#include "fontdata/fontdatatypes.h"

namespace vf {

// --- glyph names

// Keeps '.', digits, ASCII letters and '_' (a blank becomes '_'); a name that
// starts with '.' or a digit gets "_" in front; at most 63 characters.
std::string ForceValidGlyphName(std::string_view aName);
bool TryStripCombSuffix(std::string_view aName, std::string& aBase);
// "a.001" gives "a" and 1.
bool TrySplitNumberSuffix(std::string_view aName, std::string& aBase, int& aNumber);

// --- file names and kinds

// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, ignoring case.
bool IsReservedFileName(std::string_view aText);
// The file name (without extension) of a glyph in a UFO folder.
std::string GlyphNameToFileName(std::string_view aName);
bool IsSupportedFontFile(std::string_view aPath);
// 1 glif, 2 svg, 3 ai/pdf, 4 eps/ps, 5 iges/igs, 0 anything else.
int GetOutlineFileType(std::string_view aFileName);

// --- PostScript and plain-text names

std::string RemoveHyphens(std::string_view aText);
std::string MakePostScriptName(std::string_view aFamily, std::string_view aStyle);
std::string ForceValidPostScriptName(std::string_view aText);
// Every character outside 7-bit ASCII becomes '?'.
std::string ToAscii(std::string_view aText);
std::string StripNonLetters(std::string_view aText);
std::string NormalizePrintableAscii(std::string_view aText);
std::string ToTitleCase(std::string_view aText);

// --- style words and classes

std::string WeightClassToName(int aWeightClass);
int WeightNameToWeightClass(std::string_view aWord);
int WeightClassToPanoseWeight(int aWeightClass);
double WidthNameToWidthPercent(std::string_view aWord);
double WidthClassToWidthPercent(int aWidthClass);
int WidthPercentToWidthClass(float aPercent);
void SplitStyleFromFamilyName(std::string_view aName, bool aBold, std::string& aPrefix, std::string& aStyle);
std::string MakeItalicName(std::string_view aName);
bool TryStripSuffix(std::string& aText, std::string_view aSuffix);

// --- small string helpers of the data-file readers

// The part before the first separator; aText keeps the part after it.
std::string ExtractToken(std::string& aText, std::string_view aSeparator);
inline std::string ExtractField(std::string& aText, std::string_view aSeparator) {
  return ExtractToken(aText, aSeparator);
}
bool SplitAtFirst(std::string_view aText, std::string_view aSeparator, std::string& aLeft, std::string& aRight);
std::string CopyBefore(std::string_view aText, std::string_view aSeparator);
std::string DequoteString(std::string_view aText, char aQuote);
std::string StripPrefixIgnoreCase(std::string_view aText, std::string_view aPrefix);
bool TryStrToIntFirstWord(std::string_view aText, int32_t& aValue);
std::string EscapeAmpersands(std::string_view aCaption);
std::string EscapeXml(std::string_view aText);

// --- captions of enumerations

std::string GetOrderActionName(TOrderAction aAction);
std::string GetAlignActionName(TAlignAction aAction);
std::string GetDistributeActionName(TDistributeAction aAction);
std::string GlyphTypeToString(TGlyphType aType);
std::string CalcPropertyCaption(TCalcProperty aProperty);
std::string UniversalFontPropertyCaption(TUniversalFontProperty aProperty);

}  // namespace vf
