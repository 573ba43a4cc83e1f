/*
 * Turns names and small texts into forms that fonts, glyph files and captions accept, and maps
 * style words to weight and width classes and back. The functions keep no state between calls;
 * results come back as values or through reference parameters. Texts are UTF-8, but whole
 * characters are decoded only when cutting to a length and when reducing to ASCII; elsewhere
 * single bytes are tested, so the bytes of a non-ASCII character are copied or dropped one by one.
 * Style words are matched with exact case, while reserved names and file extensions ignore it.
 * Unknown words and classes fall back to a neutral value such as Regular, 400 or 100 percent.
 */
#include "fontdata/namingrules.h"

#include <algorithm>
#include <array>
#include <utility>

#include "foundation/integerlist.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The size test comes first because the subtraction would wrap around for a text shorter than the
// suffix. An empty suffix matches any text.
bool EndsWith(std::string_view aText, std::string_view aSuffix) {
  return aText.size() >= aSuffix.size() && aText.substr(aText.size() - aSuffix.size()) == aSuffix;
}

// The first aCount code points of a UTF-8 text.
std::string CutToCodePoints(const std::string& aText, size_t aCount) {
  size_t pos = 0;
  // Each decode moves pos past one whole character, so the cut cannot fall inside a multi-byte
  // sequence. A text shorter than aCount comes back whole.
  for (size_t n = 0; n < aCount && pos < aText.size(); ++n) DecodeUtf8(aText, pos);
  return aText.substr(0, pos);
}

// The search resumes behind the inserted text, so a replacement that contains aFrom is not
// replaced again. aFrom must not be empty, since an empty text is found at every position.
void ReplaceAll(std::string& aText, std::string_view aFrom, std::string_view aTo) {
  for (size_t pos = aText.find(aFrom); pos != std::string::npos; pos = aText.find(aFrom, pos + aTo.size()))
    aText.replace(pos, aFrom.size(), aTo);
}

}  // namespace

// --- glyph names

std::string ForceValidGlyphName(std::string_view aName) {
  // These names are returned before the prefix rule, which would otherwise turn ".notdef" into
  // "_.notdef".
  if (aName == ".notdef" || aName == ".null" || aName == "nonmarkingreturn") return std::string(aName);
  std::string text;
  if (!aName.empty() && (aName[0] == '.' || IsAsciiDigit(aName[0]))) text = "_";
  text += aName;
  std::string result;
  // Characters outside the permitted set vanish without a substitute, so "1st place" gives
  // "_1st_place" but a name made only of other characters gives an empty result.
  for (char c : text) {
    if (c == '.' || c == '_' || IsAsciiDigit(c) || IsAsciiLetter(c))
      result += c;
    else if (c == ' ')
      result += '_';
  }
  // Only ASCII is left at this point, so cutting by bytes cannot split a character. The added "_"
  // counts towards the limit.
  if (result.size() >= 64) result.resize(63);
  return result;
}

// "acutecomb" gives "acute", while "comb" alone is refused because no base would remain. Read
// aBase only after true: a name of five or more characters has its last four cut off into aBase
// before the suffix is tested.
bool TryStripCombSuffix(std::string_view aName, std::string& aBase) {
  if (aName.size() < 5) return false;
  aBase = std::string(aName.substr(0, aName.size() - 4));
  return aName.substr(aName.size() - 4) == "comb";
}

// The dot must stand exactly fourth from the end, so "a.01" and "a.0001" are both refused. On
// failure aBase is empty, but aNumber may already hold the rejected value.
bool TrySplitNumberSuffix(std::string_view aName, std::string& aBase, int& aNumber) {
  aBase.clear();
  if (aName.size() < 4 || aName[aName.size() - 4] != '.') return false;
  aNumber = StrToIntDef(aName.substr(aName.size() - 3), -1);
  // Covers both the -1 that stands for unreadable digits and the suffix ".000", so a successful
  // split has a number of at least 1.
  if (aNumber <= 0) return false;
  aBase = std::string(aName.substr(0, aName.size() - 4));
  return true;
}

// --- file names and kinds

bool IsReservedFileName(std::string_view aText) {
  static constexpr std::array<std::string_view, 4> kPlain{"CON", "PRN", "AUX", "NUL"};
  for (auto r : kPlain)
    if (SameTextAscii(aText, r)) return true;
  // Only a single digit from 1 to 9 counts, so "COM0" and "COM10" are ordinary names. The whole
  // text is compared, which is why GlyphNameToFileName passes the parts between dots one at a
  // time.
  if (aText.size() == 4 && aText[3] >= '1' && aText[3] <= '9')
    return SameTextAscii(aText.substr(0, 3), "COM") || SameTextAscii(aText.substr(0, 3), "LPT");
  return false;
}

// Works in two passes: reserved parts get "_" in front, then illegal characters and capitals are
// handled. "A.con" becomes "A._con" and then "A_._con"; "CON" becomes "_CON" and then "_C_O_N_".
std::string GlyphNameToFileName(std::string_view aName) {
  std::string name = Trim(aName);
  if (name.empty()) return {};
  // A leading dot would make a hidden file on Unix-like systems, so ".notdef" gives "_notdef". It
  // also means the first part is never empty, so start is above 0 from the second part on.
  if (name[0] == '.') name[0] = '_';
  std::string joined;
  size_t start = 0;
  while (true) {
    const size_t dot = name.find('.', start);
    const std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (start > 0) joined += '.';
    if (IsReservedFileName(part)) joined += '_';
    joined += part;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  static constexpr std::string_view kIllegal = "\"*+/:<>?[\\]|";
  std::string result;
  for (char c : joined) {
    // Where plain char is signed, bytes of 128 and above are negative and would pass for control
    // characters; the cast keeps UTF-8 sequences intact.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || kIllegal.find(c) != std::string_view::npos) {
      result += '_';
    } else {
      result += c;
      // The mark after a capital keeps "A" and "a" apart on file systems that ignore case: they
      // become "A_" and "a".
      if (c >= 'A' && c <= 'Z') result += '_';
    }
  }
  // Cutting comes last because the underscores added above lengthen the name. The limit counts
  // code points, not bytes.
  return CutToCodePoints(result, 248);
}

namespace {
std::string LowerExtension(std::string_view aPath) {
  // Only the part behind the last separator is searched, so the dot in "fonts.v2/readme" is not
  // taken for an extension. The result includes the dot, as the lists it is compared with do.
  const size_t slash = aPath.find_last_of("/\\");
  const std::string_view file = slash == std::string_view::npos ? aPath : aPath.substr(slash + 1);
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return {};
  return LowerCaseAscii(file.substr(dot));
}
}  // namespace

// Some of these kinds, such as ".ufo", can be folders. Their path may end in a separator, and
// LowerExtension would then see an empty file name, so trailing separators go first.
bool IsSupportedFontFile(std::string_view aPath) {
  while (!aPath.empty() && (aPath.back() == '/' || aPath.back() == '\\')) aPath.remove_suffix(1);
  static constexpr std::array<std::string_view, 14> kKnown{
      ".vfp", ".bck", ".ttf", ".otf", ".otc", ".opf", ".ttc", ".woff", ".woff2", ".ufo", ".plist", ".designspace",
      ".glyphs", ".glyphspackage"};
  const std::string ext = LowerExtension(aPath);
  return !ext.empty() && std::find(kKnown.begin(), kKnown.end(), ext) != kKnown.end();
}

// Trailing separators are not removed here, so "a.svg/" gives 0, unlike the handling in
// IsSupportedFontFile.
int GetOutlineFileType(std::string_view aFileName) {
  const std::string ext = LowerExtension(aFileName);
  if (ext == ".glif") return 1;
  if (ext == ".svg") return 2;
  if (ext == ".ai" || ext == ".pdf") return 3;
  if (ext == ".eps" || ext == ".ps") return 4;
  if (ext == ".iges" || ext == ".igs") return 5;
  return 0;
}

// --- PostScript and plain-text names

std::string RemoveHyphens(std::string_view aText) {
  std::string r;
  for (char c : aText)
    if (c != '-') r += c;
  return r;
}

// Hyphens are taken out of both halves so that the one left separates family from style: "My-Font"
// and "Semi-Bold Italic" give "MyFont-SemiBoldItalic". An empty style adds no hyphen.
std::string MakePostScriptName(std::string_view aFamily, std::string_view aStyle) {
  std::string name = RemoveHyphens(aFamily);
  const std::string style = RemoveHyphens(aStyle);
  if (!style.empty()) name += "-" + style;
  return ForceValidPostScriptName(name);
}

std::string ToAscii(std::string_view aText) {
  std::string r;
  size_t pos = 0;
  while (pos < aText.size()) {
    const char32_t cp = DecodeUtf8(aText, pos);
    // One '?' stands for a whole character, not for each of its bytes.
    r += cp < 128 ? static_cast<char>(cp) : '?';
  }
  return r;
}

// Blanks and control characters are dropped, but a non-ASCII character leaves a trace, because
// ToAscii turns it into '?' and that is allowed: "Fé x" gives "F?x". No length limit is applied.
std::string ForceValidPostScriptName(std::string_view aText) {
  static constexpr std::string_view kExcluded = "%()/<>[]{}";
  std::string r;
  for (char c : ToAscii(aText))
    if (c >= 33 && c <= 126 && kExcluded.find(c) == std::string_view::npos) r += c;
  return r;
}

std::string StripNonLetters(std::string_view aText) {
  std::string r;
  for (char c : aText)
    if (IsAsciiLetter(c)) r += c;
  return r;
}

std::string NormalizePrintableAscii(std::string_view aText) {
  std::string r;
  for (char c : aText) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32) {
      // Trimming before adding the blank collapses a run of blanks, tabs and line breaks into one.
      // The bytes of non-ASCII characters match neither branch and disappear.
      r = Trim(r) + ' ';
    } else if (u <= 126) {
      r += c;
    }
  }
  return Trim(r);
}

std::string ToTitleCase(std::string_view aText) {
  std::string r(aText);
  for (size_t i = 0; i < r.size(); ++i) {
    // Only the first letter of a word is raised; capitals further inside stay as they are.
    const bool wordStart = i == 0 || r[i - 1] == ' ' || r[i - 1] == '-' || r[i - 1] == '.';
    if (wordStart && r[i] >= 'a' && r[i] <= 'z') r[i] = static_cast<char>(r[i] - 'a' + 'A');
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kSmall{
      {{" With ", " with "}, {" And ", " and "}, {" An ", " an "}, {" A ", " a "}, {" In ", " in "}}};
  // Runs after the capitals are set, since the patterns expect them. Each pattern needs a blank on
  // both sides, so a small word at the start or end keeps its capital: "a font in use" becomes "A
  // Font in Use".
  for (auto [from, to] : kSmall) ReplaceAll(r, from, to);
  return r;
}

// --- style words and classes

std::string WeightClassToName(int aWeightClass) {
  // Only exact classes have a name; 400 and in-between values such as 350 give "Regular".
  switch (aWeightClass) {
    case 100: return "Thin";
    case 200: return "ExtraLight";
    case 300: return "Light";
    case 500: return "Medium";
    case 600: return "Semibold";
    case 700: return "Bold";
    case 800: return "ExtraBold";
    case 900: return "Black";
    case 950: return "ExtraBlack";
    case 1000: return "Heavy";
    default: return "Regular";
  }
}

// Knows each word WeightClassToName returns, plus two more spellings for 600. The result 400 does
// not tell "Regular" from an unknown word.
int WeightNameToWeightClass(std::string_view aWord) {
  static constexpr std::array<std::pair<std::string_view, int>, 13> kWeights{
      {{"Thin", 100}, {"ExtraLight", 200}, {"Light", 300}, {"Regular", 400}, {"Medium", 500}, {"Semibold", 600},
       {"SemiBold", 600}, {"DemiBold", 600}, {"Bold", 700}, {"ExtraBold", 800}, {"Black", 900},
       {"ExtraBlack", 950}, {"Heavy", 1000}}};
  for (auto [word, cls] : kWeights)
    if (word == aWord) return cls;
  return 400;
}

// Each step covers the hundred around a class: 400 passes the limits 150, 250 and 350, stays below
// 450 and gives 5. From 950 upwards the result is 11.
int WeightClassToPanoseWeight(int aWeightClass) {
  int limit = 150;
  for (int panose = 2; panose <= 10; ++panose, limit += 100)
    if (aWeightClass < limit) return panose;
  return 11;
}

double WidthNameToWidthPercent(std::string_view aWord) {
  // Blanks and hyphens are removed so that "Semi-Condensed" and "Semi Condensed" both match. Case
  // still counts, so "Semi-condensed" gives 100.
  std::string word;
  for (char c : aWord)
    if (c != ' ' && c != '-') word += c;
  static constexpr std::array<std::pair<std::string_view, double>, 8> kWidths{
      {{"UltraCondensed", 50}, {"ExtraCondensed", 62.5}, {"Condensed", 75}, {"SemiCondensed", 87.5},
       {"SemiExpanded", 112.5}, {"Expanded", 125}, {"ExtraExpanded", 150}, {"UltraExpanded", 200}}};
  for (auto [name, percent] : kWidths)
    if (name == word) return percent;
  return 100;
}

double WidthClassToWidthPercent(int aWidthClass) {
  // Slot 0 is a filler that lets the class serve directly as the index.
  static constexpr std::array<double, 10> kPercent{100, 50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
  return aWidthClass >= 1 && aWidthClass <= 9 ? kPercent[static_cast<size_t>(aWidthClass)] : 100;
}

int WidthPercentToWidthClass(float aPercent) {
  // The thresholds are the midpoints between neighbouring percentages of WidthClassToWidthPercent,
  // from wide to narrow. 80 is first above 68.75, at index 6, and gives class 3. A value exactly
  // on a midpoint goes to the narrower class.
  static constexpr std::array<float, 8> kThresholds{175, 137.5f, 118.75f, 106.25f, 93.75f, 81.25f, 68.75f, 56.25f};
  for (size_t i = 0; i < kThresholds.size(); ++i)
    if (aPercent > kThresholds[i]) return 9 - static_cast<int>(i);
  return 1;
}

// The blank before the style stays in aPrefix: "Foo Bold Italic" gives "Foo " and "Bold Italic",
// or "Foo Bold " and "Italic" when aBold is false. aName must not refer to the text of aPrefix or
// aStyle, because it is read again after aPrefix has been assigned.
void SplitStyleFromFamilyName(std::string_view aName, bool aBold, std::string& aPrefix, std::string& aStyle) {
  aPrefix = std::string(aName);
  std::vector<std::string_view> words;
  // "Bold Italic" has to be tried before "Italic", which would also match and leave "Bold" in the
  // prefix.
  if (aBold) words = {"Bold Italic", "Bold"};
  words.push_back("Italic");
  for (auto w : words) {
    if (EndsWith(aName, w)) {
      aPrefix.resize(aPrefix.size() - w.size());
      aStyle = std::string(w);
      return;
    }
  }
  aStyle = "Regular";
  TryStripSuffix(aPrefix, "Regular");
}

std::string MakeItalicName(std::string_view aName) {
  const std::string name = Trim(aName);
  std::string prefix, style;
  // Passing false keeps Bold as part of the name, so "Foo Bold" becomes "Foo Bold Italic".
  SplitStyleFromFamilyName(name, false, prefix, style);
  if (style == "Italic") return name;
  // With the bare name "Regular" the prefix is empty, and the trim removes the blank that would
  // then lead the result.
  return Trim(prefix + " " + "Italic");
}

bool TryStripSuffix(std::string& aText, std::string_view aSuffix) {
  if (!EndsWith(aText, aSuffix)) return false;
  aText.resize(aText.size() - aSuffix.size());
  return true;
}

// --- small string helpers

std::string ExtractToken(std::string& aText, std::string_view aSeparator) {
  // An empty separator counts as not found; searching for it would succeed at position 0 and
  // consume nothing, so a caller's loop would never end.
  const size_t pos = aSeparator.empty() ? std::string::npos : aText.find(aSeparator);
  // Without a separator the whole text is the last token and aText becomes empty. A loop that runs
  // until aText is empty therefore does not see an empty field at the end: "a," yields just "a".
  if (pos == std::string::npos) return std::exchange(aText, std::string());
  std::string head = aText.substr(0, pos);
  aText.erase(0, pos + aSeparator.size());
  return head;
}

// Only the first separator splits, so "a=b=c" at "=" gives "a" and "b=c". When none is found both
// parts are cleared, whereas CopyBefore and ExtractToken return the whole text. aText must not
// refer to aLeft, which is overwritten before the right part is read.
bool SplitAtFirst(std::string_view aText, std::string_view aSeparator, std::string& aLeft, std::string& aRight) {
  const size_t pos = aSeparator.empty() ? std::string_view::npos : aText.find(aSeparator);
  if (pos == std::string_view::npos) {
    aLeft.clear();
    aRight.clear();
    return false;
  }
  aLeft = std::string(aText.substr(0, pos));
  aRight = std::string(aText.substr(pos + aSeparator.size()));
  return true;
}

std::string CopyBefore(std::string_view aText, std::string_view aSeparator) {
  const size_t pos = aSeparator.empty() ? std::string_view::npos : aText.find(aSeparator);
  return std::string(pos == std::string_view::npos ? aText : aText.substr(0, pos));
}

std::string DequoteString(std::string_view aText, char aQuote) {
  // A text of one quote character has the same character at front and back; it is handled apart
  // because size minus 2 would wrap around. Only the outer pair is removed, and quotes inside
  // stay.
  if (!aText.empty() && aText.front() == aQuote && aText.back() == aQuote)
    return aText.size() == 1 ? std::string() : std::string(aText.substr(1, aText.size() - 2));
  return std::string(aText);
}

std::string StripPrefixIgnoreCase(std::string_view aText, std::string_view aPrefix) {
  if (aText.size() >= aPrefix.size() && SameTextAscii(aText.substr(0, aPrefix.size()), aPrefix))
    return std::string(aText.substr(aPrefix.size()));
  return std::string(aText);
}

// Trimming first matters, since a leading blank would make the first word empty. "12 units" gives
// 12.
bool TryStrToIntFirstWord(std::string_view aText, int32_t& aValue) {
  const std::string t = Trim(aText);
  return TryStrToInt(CopyBefore(t, " "), aValue);
}

// User interface toolkits commonly read a single ampersand in a caption as the mark of a shortcut
// key and a doubled one as the character itself. Apply it once, as a second pass doubles them
// again.
std::string EscapeAmpersands(std::string_view aCaption) {
  std::string r;
  for (char c : aCaption) {
    r += c;
    if (c == '&') r += '&';
  }
  return r;
}

// Works from the source character by character, so the ampersands it inserts are not escaped
// again. Text that is already escaped would be escaped a second time.
std::string EscapeXml(std::string_view aText) {
  std::string r;
  for (char c : aText) {
    switch (c) {
      case '"': r += "&quot;"; break;
      case '&': r += "&amp;"; break;
      case '\'': r += "&apos;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      default: r += c;
    }
  }
  return r;
}

// --- captions of enumerations

namespace {
// An index past the end gives an empty text. Callers cast their enumeration to size_t, so a
// negative value turns into a huge index and is caught by the same test.
template <size_t N>
std::string CaptionAt(const std::array<std::string_view, N>& aCaptions, size_t aIndex) {
  return aIndex < N ? std::string(aCaptions[aIndex]) : std::string();
}
}  // namespace

std::string GetOrderActionName(TOrderAction aAction) {
  // Captions are found by position, so their order must match the enumerators of TOrderAction,
  // counted from 0.
  static constexpr std::array<std::string_view, 6> k{"Bring To Front", "Send To Back", "Bring Forward",
                                                      "Send Backward", "Move Up", "Move Down"};
  return CaptionAt(k, static_cast<size_t>(aAction));
}

std::string GetAlignActionName(TAlignAction aAction) {
  // Depends on the order of TAlignAction in the same way.
  static constexpr std::array<std::string_view, 6> k{"Align Left", "Align Center", "Align Right",
                                                      "Align Top", "Align Middle", "Align Bottom"};
  return CaptionAt(k, static_cast<size_t>(aAction));
}

std::string GetDistributeActionName(TDistributeAction aAction) {
  static constexpr std::array<std::string_view, 2> k{"Distribute Horizontally", "Distribute Vertically"};
  return CaptionAt(k, static_cast<size_t>(aAction));
}

std::string GlyphTypeToString(TGlyphType aType) {
  static constexpr std::array<std::string_view, 4> k{"Empty", "Simple", "Composite", "Hybrid"};
  const std::string r = CaptionAt(k, static_cast<size_t>(aType));
  // Turns the empty text for an out-of-range value into a visible word.
  return r.empty() ? "Unknown" : r;
}

std::string CalcPropertyCaption(TCalcProperty aProperty) {
  switch (aProperty) {
    case TCalcProperty::cpMetricsHorizontal: return "Metrics for Horizontal Writing Mode";
    case TCalcProperty::cpMetricsCapx: return "Cap Height and x-Height";
    case TCalcProperty::cpMetricsAdditional: return "Additional Metrics";
  }
  // Reached for a value outside the listed cases.
  return "Metrics";
}

std::string UniversalFontPropertyCaption(TUniversalFontProperty aProperty) {
  using P = TUniversalFontProperty;
  // Each caption is paired with its enumerator, so the order of rows is free, unlike in the
  // position-based tables above. Captions are not unique: ufpInstancePanose and
  // ufpInstancePanoseField share one, so a caption cannot be mapped back to its property.
  static const std::pair<P, std::string_view> kCaptions[] = {
      {P::ufpFontName, "Font Name"},
      {P::ufpFontUnitsPerEm, "Font Units per Em"},
      {P::ufpFontRevision, "Font Revision"},
      {P::ufpFontCreated, "Font Created Timestamp"},
      {P::ufpFontModified, "Font Modified Timestamp"},
      {P::ufpFontCopyright, "Font Copyright"},
      {P::ufpFontTrademark, "Font Trademark"},
      {P::ufpFontDescription, "Font Description"},
      {P::ufpFontLicense, "Font License"},
      {P::ufpFontLicenseURL, "Font License Link"},
      {P::ufpFontEmbedding, "Font Embedding"},
      {P::ufpFontVendorID, "Font Vendor ID"},
      {P::ufpFontVendor, "Font Vendor"},
      {P::ufpFontVendorURL, "Font Vendor Link"},
      {P::ufpFontDesigner, "Font Designer"},
      {P::ufpFontDesignerURL, "Font Designer Link"},
      {P::ufpFontSample, "Font Sample"},
      {P::ufpFontVarPostScriptPrefix, "Font Variation PostScript Prefix"},
      {P::ufpFontUnicodeCharacterRanges, "Font Unicode Character Ranges"},
      {P::ufpFontCodePageRanges, "Font CodePage Ranges"},
      {P::ufpFontLastResort, "Font Last Resort"},
      {P::ufpFontDesignLanguages, "Font Design Languages"},
      {P::ufpFontSupportedLanguages, "Font Supported Languages"},
      {P::ufpFontElidedFallbackName, "Elided Fallback Name"},
      {P::ufpFontUseTypoMetrics, "Use Typo Metrics"},
      {P::ufpAxisTag, "Axis Tag"},
      {P::ufpAxisName, "Axis Name"},
      {P::ufpAxisOrdering, "Axis Ordering"},
      {P::ufpAxisHidden, "Axis Hidden"},
      {P::ufpAxisDiscrete, "Axis Discrete"},
      {P::ufpAxisMapping, "Axis Mapping"},
      {P::ufpAxisValueFormat, "Axis Value Format"},
      {P::ufpAxisValueName, "Axis Value Name"},
      {P::ufpAxisValueAxis, "Axis Value Axis"},
      {P::ufpAxisValueMin, "Axis Value Min Value"},
      {P::ufpAxisValueDefault, "Axis Value Default Value"},
      {P::ufpAxisValueMax, "Axis Value Max Value"},
      {P::ufpAxisValueLinked, "Axis Value Linked Value"},
      {P::ufpAxisValueElidable, "Axis Value Elidable"},
      {P::ufpAxisValueOlderSiblingFont, "Axis Value Older Sibling"},
      {P::ufpMasterName, "Master Name"},
      {P::ufpMasterIncludeMetrics, "Master Include Metrics"},
      {P::ufpMasterLocation, "Master Location"},
      {P::ufpMasterTypoAscender, "Master Typo Ascender"},
      {P::ufpMasterTypoDescender, "Master Typo Descender"},
      {P::ufpMasterTypoLineGap, "Master Typo Line Gap"},
      {P::ufpMasterWinAscent, "Master Win Ascent"},
      {P::ufpMasterWinDescent, "Master Win Descent"},
      {P::ufpMasterAscender, "Master Ascender"},
      {P::ufpMasterDescender, "Master Descender"},
      {P::ufpMasterLineGap, "Master Line Gap"},
      {P::ufpMasterCapHeight, "Master Cap Height"},
      {P::ufpMasterxHeight, "Master x-Height"},
      {P::ufpMasterItalicAngle, "Master Italic Angle"},
      {P::ufpMasterCaretSlope, "Master Caret Slope"},
      {P::ufpMasterCaretOffset, "Master Caret Offset"},
      {P::ufpMasterVertTypoAscender, "Master Vertical Typo Ascender"},
      {P::ufpMasterVertTypoDescender, "Master Vertical Typo Descender"},
      {P::ufpMasterVertTypoLineGap, "Master Vertical Typo Line Gap"},
      {P::ufpMasterVertCaretSlope, "Master Vertical Caret Slope"},
      {P::ufpMasterVertCaretOffset, "Master Vertical Caret Offset"},
      {P::ufpMasterSubscriptXSize, "Master Subscript Horizontal Font Size"},
      {P::ufpMasterSubscriptYSize, "Master Subscript Vertical Font Size"},
      {P::ufpMasterSubscriptXOffset, "Master Subscript X Offset"},
      {P::ufpMasterSubscriptYOffset, "Master Subscript Y Offset"},
      {P::ufpMasterSuperscriptXSize, "Master Superscript Horizontal Font Size"},
      {P::ufpMasterSuperscriptYSize, "Master Superscript Vertical Font Size"},
      {P::ufpMasterSuperscriptXOffset, "Master Superscript X Offset"},
      {P::ufpMasterSuperscriptYOffset, "Master Superscript Y Offset"},
      {P::ufpMasterStrikeoutPosition, "Master Strikeout Position"},
      {P::ufpMasterStrikeoutSize, "Master Strikeout Size"},
      {P::ufpMasterUnderlinePosition, "Master Underline Position"},
      {P::ufpMasterUnderlineThickness, "Master Underline Thickness"},
      {P::ufpMasterHinting, "Master Hinting"},
      {P::ufpMasterNote, "Master Note"},
      {P::ufpInstanceInclude, "Instance Include"},
      {P::ufpInstanceName, "Instance Style Name"},
      {P::ufpInstanceLocation, "Instance Location"},
      {P::ufpInstanceWeightClass, "Instance Weight Class"},
      {P::ufpInstanceWidthClass, "Instance Width Class"},
      {P::ufpInstanceTypographicFamily, "Instance Typographic Family Name"},
      {P::ufpInstanceTypographicSubfamily, "Instance Typographic Subfamily Name"},
      {P::ufpInstanceFontFamily, "Instance Style Map Family Name"},
      {P::ufpInstanceFontSubfamily, "Instance Style Map Style Name"},
      {P::ufpInstanceFullFontName, "Instance Full Font Name"},
      {P::ufpInstanceVersion, "Instance Version String"},
      {P::ufpInstanceUniqueFontID, "Instance Unique Font Identifier"},
      {P::ufpInstancePostScript, "Instance PostScript"},
      {P::ufpInstanceWWSFamily, "Instance WWS Family Name"},
      {P::ufpInstanceWWSSubfamily, "Instance WWS Subfamily Name"},
      {P::ufpInstancePostScriptCIDFindfontName, "Instance PostScript CID Findfont Name"},
      {P::ufpInstanceCompatibleFull, "Instance Compatible Full"},
      {P::ufpInstancePanose, "Instance Panose"},
      {P::ufpInstancePanoseField, "Instance Panose"},
      {P::ufpInstanceFamilyClassification, "Instance Family Classification"},
  };
  for (const auto& [p, caption] : kCaptions)
    if (p == aProperty) return std::string(caption);
  // A property without a row in the table ends up here, so a new enumerator needs its own row to
  // get a specific caption.
  return "Property";
}

}  // namespace vf
