/*
 * Turns code points, numbers and tags into text and back. The code-point functions share one
 * process-wide notation, read anew on each call, so text written under one notation may parse
 * differently after a change. Number text goes through one formatter and one parser, which take
 * the decimal separator as a parameter; the file and user variants differ in the separator and
 * decimals they pass. The rest are small text helpers without state.
 */
#include "foundation/codepointnotation.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/integerlist.h"
#include "foundation/textconv.h"

namespace vf {

namespace {
// Relaxed access is enough because the value stands alone and no other data is published through
// it.
std::atomic<uint8_t> gNotation{cpnDollarHex};
}

uint8_t CurrentCodePointNotation() { return gNotation.load(std::memory_order_relaxed); }
void SetCurrentCodePointNotation(uint8_t aNotation) {
  // Values beyond the last notation are ignored and the current one stays.
  if (aNotation <= cpnBareHex) gNotation.store(aNotation, std::memory_order_relaxed);
}

bool IsHexCodePointNotation() { return CurrentCodePointNotation() != cpnDecimal; }

std::string CodePointNotationPrefix() {
  switch (CurrentCodePointNotation()) {
    case cpnDollarHex: return "$";
    case cpnZeroXHex: return "0x";
    default: return "";
  }
}

std::string CodePointToStr(int64_t cp) {
  if (CurrentCodePointNotation() == cpnDecimal) return std::to_string(cp);
  // The width is a minimum of 2, 4 or 6 digits by size: with the dollar notation 0x41 gives $41,
  // 0x3B1 gives $03B1 and 0x1F600 gives $01F600.
  const int digits = cp < 256 ? 2 : cp > 0xFFFF ? 6 : 4;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(cp));
  return CodePointNotationPrefix() + buf;
}

std::string CodePointRangeToStr(int64_t aFirst, int64_t aLast) {
  // A range whose end does not lie above its start is shown as the first code point alone.
  if (aFirst < aLast) return CodePointToStr(aFirst) + "-" + CodePointToStr(aLast);
  return CodePointToStr(aFirst);
}

int32_t CodePointFromStr(std::string_view aText) {
  std::string t = Trim(aText);
  // Bare hex digits look like a decimal number, so 41 is passed on as $41. A prefix that the user
  // typed is left as it is.
  if (CurrentCodePointNotation() == cpnBareHex && t.rfind("$", 0) != 0 && t.rfind("0x", 0) != 0 &&
      t.rfind("0X", 0) != 0)
    t = "$" + t;
  return StrToIntDef(t, -1);
}

std::string NonNegativeIntToStr(int64_t aValue) { return aValue < 0 ? std::string() : std::to_string(aValue); }

// Prints with fixed decimals, then trims. With two decimals 2.5 goes from 2.50 to 2.5, and 3 goes
// from 3.00 to 3. snprintf takes its decimal point from LC_NUMERIC, and the steps below count on a
// '.'.
std::string FormatFloatPattern(double v, int aMaxDecimals, char aSep) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", aMaxDecimals, v);
  std::string t = buf;
  // Without decimals there is no point, and the zeros of a number such as 100 must stay.
  if (auto dot = t.find('.'); dot != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    else t[dot] = aSep;
  }
  // A small negative value rounds to minus zero: -0.001 at two decimals prints as -0.00 and is
  // trimmed to -0.
  if (t == "-0") t = "0";
  return t;
}

std::string FormatFloatDotSep(double aValue) { return FormatFloatPattern(aValue, 10, '.'); }

std::string FormatFloatUser(bool aFiveDecimals, double aValue) {
  return FormatFloatPattern(aValue, aFiveDecimals ? 5 : 2, UserFormatSettings().DecimalSeparator);
}

namespace {
// Leaves aValue untouched on failure. The whole trimmed text must be a number, so 12pt fails.
bool ParseFloat(std::string_view aText, char aSep, double& aValue) {
  std::string t = Trim(aText);
  if (aSep != '.') {
    // With another separator a '.' is refused rather than read as a decimal point.
    if (t.find('.') != std::string::npos) return false;
    for (auto& c : t)
      if (c == aSep) c = '.';
  }
  // from_chars does not accept a leading plus sign.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return false;
  double v;
  // from_chars ignores the locale. It also reads INF and NAN in either case, the forms
  // FormatFloatPattern writes.
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return false;
  aValue = v;
  return true;
}
}  // namespace

bool TryTextToFloatDotSep(std::string_view aText, double& aValue) { return ParseFloat(aText, '.', aValue); }

double TextToFloatDotSep(std::string_view aText) {
  double v;
  if (!ParseFloat(aText, '.', v)) throw EConvertError("'" + std::string(aText) + "' is not a valid floating point value");
  return v;
}

double TextToFloatDefDotSep(std::string_view aText, double aDefault) {
  double v;
  return ParseFloat(aText, '.', v) ? v : aDefault;
}

bool TryTextToFloatUser(std::string_view aText, double& aValue) {
  return ParseFloat(aText, UserFormatSettings().DecimalSeparator, aValue);
}

double TextToFloatDefUser(std::string_view aText, double aDefault) {
  double v;
  return TryTextToFloatUser(aText, v) ? v : aDefault;
}

// An empty part is found in any text.
bool StrContains(std::string_view aText, std::string_view aPart, bool aCaseSensitive) {
  if (aCaseSensitive) return aText.find(aPart) != std::string_view::npos;
  return UpperCaseText(aText).find(UpperCaseText(aPart)) != std::string::npos;
}

std::string CharsToPrintableText(std::u16string_view aChars) {
  std::u16string out;
  bool previousAppended = false;
  for (char16_t c : aChars) {
    if (c >= 0x20) {
      out += c;
      previousAppended = true;
    } else {
      // A run of control characters becomes one space, and none is added at the start: A, CR, LF,
      // B gives "A B". Trim removes a space left at the end.
      if (previousAppended) out += u' ';
      previousAppended = false;
    }
  }
  return Trim(Utf16ToUtf8(out));
}

// Both halves need a code point above U+FFFF. U+1F600 gives D83D here and DE00 below, where
// 0x10000 need not be subtracted because its low ten bits are zero.
char16_t HighSurrogate(char32_t cp) { return static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)); }
char16_t LowSurrogate(char32_t cp) { return static_cast<char16_t>(0xDC00 + (cp & 0x3FF)); }

std::string CodePointToChar(bool aSymbol, int64_t cp) {
  if (aSymbol) {
    // U+F041 becomes 0x41 and shows as A; a plain 0x41 gives the same.
    if (cp >= 0xF000) cp -= 0xF000;
    if (cp >= 0x20 && cp <= 0x7E) return std::string(1, static_cast<char>(cp));
    return {};
  }
  if (cp < 0) return " ";
  if (cp > 0x10FFFF) return CodePointToUtf8(0xFFFD);
  if (cp >= 0xD800 && cp <= 0xDFFF) return CodePointToUtf8(0xFFFD);  // a lone surrogate has no UTF-8 form
  return CodePointToUtf8(static_cast<char32_t>(cp));
}

bool IsValidTagText(std::string_view aText) {
  std::u32string t = Utf8ToUtf32(aText);
  if (t.empty() || t.size() > 4) return false;
  // A tag of nothing but spaces is refused, though single spaces within one are allowed.
  if (Trim(aText).empty()) return false;
  for (char32_t c : t)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

bool TryTagFromText(std::string_view aText, uint32_t& aTag) {
  if (!IsValidTagText(aText)) return false;
  // Short tags are padded with spaces: cvt gives the bytes 63 76 74 20 and so the value
  // 0x20747663. aTag is not written on failure.
  uint8_t bytes[4] = {' ', ' ', ' ', ' '};
  std::string ansi = Utf8ToAnsi(aText);
  for (size_t i = 0; i < ansi.size() && i < 4; ++i) bytes[i] = static_cast<uint8_t>(ansi[i]);
  aTag = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

}  // namespace vf
