/*
 * Turns text with ranges into glyph names and glyph names back into such text. Reading, the text
 * is cut into tokens, the two ends of a range become a TLoopInfo, and NameAt rebuilds one name per
 * value from it, while a collector drops entries that mean the same character. Writing goes the
 * other way: a candidate run is accepted only when the TLoopInfo made from its first and last
 * names reproduces the entries in between. The two directions therefore share one definition of a
 * range, and a change to how ends are read or names are built affects both.
 */
#include "font/glyphnameranges.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <unordered_set>

#include "font/complexglyphname.h"
#include "font/glyphcontainer.h"
#include "fontdata/glyphnames.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

// The position in this array is the digit's value in both directions, so the order must stay.
constexpr std::array<std::string_view, 10> cDigitNames = {"zero", "one", "two",   "three", "four",
                                                          "five", "six", "seven", "eight", "nine"};

// A non-negative number of at most eight hexadecimal or nine decimal digits.
bool ParseDigits(std::string_view aText, int aBase, int& aValue) {
  // Nine decimal digits stay below the int limit. Eight hexadecimal digits may not (80000000), and
  // from_chars then reports an error, which makes the result false.
  if (aText.empty() || aText.size() > (aBase == 16 ? 8u : 9u)) return false;
  // The characters are checked first because from_chars would accept a leading minus sign.
  for (char c : aText)
    if (!(aBase == 16 ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
      return false;
  auto [end, ec] = std::from_chars(aText.data(), aText.data() + aText.size(), aValue, aBase);
  return ec == std::errc() && end == aText.data() + aText.size();
}

// A range lies wholly below or wholly above the surrogates: D700 - D7FF passes, D700 - E000 does
// not.
bool IsValidRange(int aFirst, int aLast, int aMax) {
  return aFirst >= 0 && aFirst <= aLast && aLast <= aMax && (aLast < 0xD800 || aFirst > 0xDFFF);
}

// Zero counts as one digit and 1F600 as five. The value must not be negative, since shifting a
// negative number right never reaches zero.
int HexDigitCount(int aValue) {
  int n = 1;
  while (aValue >>= 4) ++n;
  return n;
}

// A hexadecimal range after aPrefix; aLength 0 takes the last value's digits,
// at least four.
bool HexRange(std::string_view aFirst, std::string_view aLast, std::string_view aPrefix, int aMax, int aLength,
              TLoopInfo& aInfo) {
  // Nothing is written to aInfo until both names have passed, so a caller can try one prefix after
  // another on the same object.
  if (!aFirst.starts_with(aPrefix) || !aLast.starts_with(aPrefix)) return false;
  int first, last;
  if (!ParseDigits(aFirst.substr(aPrefix.size()), 16, first) || !ParseDigits(aLast.substr(aPrefix.size()), 16, last) ||
      !IsValidRange(first, last, aMax))
    return false;
  aInfo.vLoopType = TLoopType::ltHex;
  // The width comes from the last value, so $41 - $5A is generated with four digits, starting at
  // $0041, and a range ending at u1F600 uses five.
  aInfo.vLength = aLength ? aLength : std::max(4, HexDigitCount(last));
  aInfo.vFirst = first;
  aInfo.vLast = last;
  aInfo.vBefore = aPrefix;
  return true;
}

// The one code point of a text, -1 when it holds more or none.
int SingleCharacter(std::string_view aText) {
  size_t pos = 0;
  if (aText.empty()) return -1;
  const char32_t c = DecodeUtf8(aText, pos);
  return pos == aText.size() && c != 0xFFFD ? static_cast<int>(c) : -1;
}

std::string ToHex(int aValue, int aLength) {
  static constexpr char cDigits[] = "0123456789ABCDEF";
  std::string s;
  // The loop body runs at least once, so zero gives one digit. Padding only lengthens: a value
  // wider than aLength keeps its digits.
  do {
    s.insert(s.begin(), cDigits[aValue & 15]);
    aValue >>= 4;
  } while (aValue);
  if (static_cast<int>(s.size()) < aLength) s.insert(0, static_cast<size_t>(aLength) - s.size(), '0');
  return s;
}

// The names as prefix, differing middle and suffix: a decimal middle of one
// width (at most aMaxDigits digits), or one ASCII letter of one case.
bool AffixedRange(std::string_view aFirst, std::string_view aLast, size_t aMaxDigits, TLoopInfo& aInfo) {
  // Equal lengths and at least one difference are what stop the two scans below inside the
  // strings. They also keep prefix and suffix from overlapping, so the middle is never empty.
  if (aFirst.size() != aLast.size() || aFirst == aLast) return false;
  size_t prefix = 0;
  while (aFirst[prefix] == aLast[prefix]) ++prefix;
  size_t suffix = 0;
  while (aFirst[aFirst.size() - 1 - suffix] == aLast[aLast.size() - 1 - suffix]) ++suffix;
  const std::string_view first = aFirst.substr(prefix, aFirst.size() - prefix - suffix);
  const std::string_view last = aLast.substr(prefix, aLast.size() - prefix - suffix);
  TLoopInfo info;
  info.vBefore = aFirst.substr(0, prefix);
  info.vAfter = aFirst.substr(aFirst.size() - suffix);
  int n1, n2;
  auto letterCase = [](char c) { return c >= 'a' && c <= 'z' ? 1 : c >= 'A' && c <= 'Z' ? 2 : 0; };
  // For "a.08" and "a.11" the prefix is "a.", the middles are 08 and 11, and the width 2 keeps the
  // zero of 08 and 09. For "a.01" and "a.03" the prefix takes the zero too and the middle is one
  // digit wide.
  if (first.size() <= aMaxDigits && ParseDigits(first, 10, n1) && ParseDigits(last, 10, n2) && n1 <= n2) {
    info.vLoopType = TLoopType::ltNumber;
    info.vLength = static_cast<int>(first.size());
  } else if (first.size() == 1 && letterCase(first[0]) && letterCase(first[0]) == letterCase(last[0]) &&
             first[0] <= last[0]) {
    // Both letters have the same case, so the values between them are letters as well; a range
    // from Z to a would run through punctuation.
    info.vLoopType = TLoopType::ltChar;
    info.vLength = 1;
    n1 = first[0];
    n2 = last[0];
  } else {
    return false;
  }
  info.vFirst = n1;
  info.vLast = n2;
  aInfo = std::move(info);
  return true;
}

// Extends the run by one entry at a time and keeps the last end that worked. For a, b, c, e from
// 0, the end 2 gives three values for three entries and is accepted; the end 3 gives five values
// for four entries and stops the search, leaving vLast at 2. A negative aStart leaves ltNone.
template <class TNameAt>
void FindRun(int aCount, const TNameAt& aNameAt, int aStart, bool aAllowHex, TGlyphNameRun& aRun) {
  aRun = TGlyphNameRun();
  TLoopInfo previous;
  for (int end = aStart + 2; aStart >= 0 && end < aCount; ++end) {
    TLoopInfo info;
    if (!GlyphRangeToLoopInfo(aNameAt(aStart), aNameAt(end), info)) return;
    if ((!aAllowHex && info.vLoopType == TLoopType::ltHex) || info.Count() != end - aStart + 1) return;
    // Entries already matched under the same generator need no second look.
    const bool same = info.vLoopType == previous.vLoopType && info.vFirst == previous.vFirst &&
                      info.vLength == previous.vLength && info.vBefore == previous.vBefore &&
                      info.vAfter == previous.vAfter;
    // A longer last value can change the generator and spoil earlier entries. After uFFFD, uFFFE,
    // uFFFF, the entry u10000 raises the width to five, the first name would become u0FFFD, and
    // the run ends at uFFFF.
    for (int k = same ? end : aStart; k <= end; ++k)
      if (aNameAt(k) != info.NameAt(k - aStart)) return;
    aRun = {info.vLoopType, end};
    previous = std::move(info);
  }
}

// Blanks, commas, "-" and "|" have a meaning in the text that NextToken reads, so a name holding
// one must be quoted to come back as one name.
bool NeedsQuotes(std::string_view aName) {
  return std::any_of(aName.begin(), aName.end(), [](char c) {
    return !(std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) && c != '_' &&
           c != '.' && c != '+' && c != '=';
  });
}

std::string QuotedName(std::string_view aName) {
  if (!NeedsQuotes(aName)) return std::string(aName);
  std::string s = "\"";
  for (char c : aName) {
    // Doubled quotes are what NextToken reads back as a single one: a"b is written "a""b".
    if (c == '"') s += '"';
    s += c;
  }
  return s + '"';
}

// The names of an expansion, each entry once by the character it stands for.
class TNameCollector {
public:
  explicit TNameCollector(std::vector<std::string>& aList) : fList(aList) { fList.clear(); }

  // False once the list is full.
  bool Add(const std::string& aEntry) {
    // Only the part before "=" decides about duplicates, but the whole entry is stored. An entry
    // without a name is skipped and still counts as success.
    const std::string name = aEntry.substr(0, aEntry.find('='));
    if (name.empty()) return true;
    // This test comes before the limit, so repeated names in a full list do not make the expansion
    // report that it stopped.
    if (!fKeys.insert(Key(name)).second) return true;
    if (static_cast<int>(fList.size()) >= cMaxExpandedGlyphNames) return false;
    fList.push_back(aEntry);
    return true;
  }

private:
  static std::string Key(const std::string& aName) {
    const TGlyphNames* list = SuggestedGlyphNames();
    if (!list) return aName;
    // The suffix is part of the key, so A and A.sc stay two entries, while a name that the list
    // does not know is keyed by itself.
    const TGlyphNameAndSuffix split = TGlyphNameAndSuffix::FromGlyphName(aName);
    const int32_t cp = list->GetUnicodeValue(split.Name);
    return cp >= 0 ? list->GetGlyphNameEx(cp) + split.Suffix : aName;
  }
  std::vector<std::string>& fList;
  std::unordered_set<std::string> fKeys;
};

// A quoted "-" has the same Text as the range sign but leaves RangeSign false, so it can be used
// as a name.
struct TToken {
  std::string Text;
  bool RangeSign = false;  // a bare "-"
};

// The next token from aPos; false at the end of the text.
bool NextToken(const std::string& aText, size_t& aPos, TToken& aToken) {
  while (aPos < aText.size() && aText[aPos] == ' ') ++aPos;
  if (aPos >= aText.size()) return false;
  aToken = TToken();
  if (aText[aPos] == '"') {
    // To the closing quote, a doubled quote standing for one; an unclosed
    // quote takes the rest of the text.
    for (++aPos; aPos < aText.size(); ++aPos) {
      if (aText[aPos] != '"') {
        aToken.Text += aText[aPos];
      } else if (aPos + 1 < aText.size() && aText[aPos + 1] == '"') {
        aToken.Text += '"';
        ++aPos;
      } else {
        ++aPos;
        break;
      }
    }
    aToken.Text = Trim(aToken.Text);
    return true;
  }
  if (aText[aPos] == '-') {
    aToken.Text = "-";
    aToken.RangeSign = true;
    ++aPos;
    return true;
  }
  // A bare name also ends at "-", so "a-c" yields the same three tokens as "a - c".
  const size_t start = aPos;
  while (aPos < aText.size() && aText[aPos] != ' ' && aText[aPos] != '-') ++aPos;
  aToken.Text = aText.substr(start, aPos - start);
  // The replacement comes after the cut, so "a|b" is one token with the text "a-b". Quoted names
  // keep their "|".
  std::replace(aToken.Text.begin(), aToken.Text.end(), '|', '-');
  return true;
}

}  // namespace

std::string TLoopInfo::NameAt(int aIndex) const {
  std::string name;
  NameAt(aIndex, name);
  return name;
}

void TLoopInfo::NameAt(int aIndex, std::string& aName) const {
  // The index is not compared with Count(); callers pass 0 to Count() - 1, or stop at the first
  // name that differs.
  const int v = vFirst + aIndex;
  aName.clear();
  if (vLoopType == TLoopType::ltNone) return;
  aName += vBefore;
  switch (vLoopType) {
    case TLoopType::ltNone: break;
    case TLoopType::ltChar: AppendUtf8(aName, static_cast<char32_t>(v)); break;
    case TLoopType::ltDigit: aName += DigitToGlyphName(static_cast<char>('0' + v)); break;
    case TLoopType::ltNumber: {
      char digits[16];
      const int n = static_cast<int>(std::to_chars(digits, digits + sizeof(digits), v).ptr - digits);
      // With a width of 2, the value 8 becomes "08" and 10 stays "10".
      if (n < vLength) aName.append(static_cast<size_t>(vLength - n), '0');
      aName.append(digits, static_cast<size_t>(n));
      break;
    }
    case TLoopType::ltHex: aName += ToHex(v, vLength); break;
  }
  aName += vAfter;
}

std::string DigitToGlyphName(char ch) {
  return ch >= '0' && ch <= '9' ? std::string(cDigitNames[static_cast<size_t>(ch - '0')]) : std::string();
}

int GlyphNameToDigit(std::string_view aName) {
  auto it = std::find(cDigitNames.begin(), cDigitNames.end(), aName);
  return it == cDigitNames.end() ? -1 : static_cast<int>(it - cDigitNames.begin());
}

bool GlyphRangeToLoopInfo(std::string_view aFirst, std::string_view aLast, TLoopInfo& aLoopInfo, bool aAffixed) {
  // The result is reset first and filled only on success; the attempts below work on a local
  // object, so a failure leaves ltNone.
  aLoopInfo.Init();
  TLoopInfo info;
  // Feature code reads a short decimal or one-letter middle first, as other
  // feature compilers do ("uni0409 - uni0411" is three names there).
  if (aAffixed && AffixedRange(aFirst, aLast, 3, info)) {
    aLoopInfo = std::move(info);
    return true;
  }
  const TGlyphNameAndSuffix first = TGlyphNameAndSuffix::FromGlyphName(aFirst);
  const TGlyphNameAndSuffix last = TGlyphNameAndSuffix::FromGlyphName(aLast);
  // Unequal suffixes rule out the ordinary kinds. Feature code may still vary inside the suffix,
  // with longer numbers than the first attempt allowed.
  if (first.Suffix != last.Suffix) {
    if (!aAffixed || !AffixedRange(aFirst, aLast, SIZE_MAX, info)) return false;
    aLoopInfo = std::move(info);
    return true;
  }
  info.vAfter = first.Suffix;
  // Names of up to four characters, such as u1, are not read as code points here. The longer
  // prefix is tried first, though "uni0041" would fail under "u" anyway because "ni0041" is not
  // hexadecimal.
  const bool longNames = aFirst.size() > 4 && aLast.size() > 4;
  bool found = (longNames && (HexRange(first.Name, last.Name, "uni", 0xFFFF, 4, info) ||
                              HexRange(first.Name, last.Name, "u", 0x10FFFF, 0, info))) ||
               HexRange(first.Name, last.Name, "$", 0x10FFFF, 0, info) ||
               HexRange(first.Name, last.Name, "0x", 0x10FFFF, 0, info);
  if (!found) {
    const int a = SingleCharacter(first.Name), b = SingleCharacter(last.Name);
    int n1, n2;
    if (a >= 0 && b >= 0) {
      // One-digit names such as 1 - 3 end here as characters, not numbers. In a descending pair
      // the fields are filled but found stays false, so they never reach the caller.
      found = IsValidRange(a, b, 0x10FFFF);
      info.vLoopType = TLoopType::ltChar;
      info.vLength = 1;
      info.vFirst = a;
      info.vLast = b;
    } else if (first.Name.size() == last.Name.size() && ParseDigits(first.Name, 10, n1) &&
               ParseDigits(last.Name, 10, n2) && n2 >= n1) {
      found = true;
      info.vLoopType = TLoopType::ltNumber;
      info.vLength = static_cast<int>(first.Name.size());
      info.vFirst = n1;
      info.vLast = n2;
    } else if ((n1 = GlyphNameToDigit(first.Name)) >= 0 && (n2 = GlyphNameToDigit(last.Name)) >= n1) {
      found = true;
      info.vLoopType = TLoopType::ltDigit;
      info.vFirst = n1;
      info.vLast = n2;
    }
  }
  if (!found && aAffixed) found = AffixedRange(aFirst, aLast, SIZE_MAX, info);
  if (found) aLoopInfo = std::move(info);
  return found;
}

bool ExpandGlyphNameList(const std::vector<std::string>& aStrings, std::vector<std::string>& aList, bool aRanges) {
  std::string text;
  // Joining the lines with blanks lets a range start in one string and end in the next.
  for (const std::string& line : aStrings) text.append(line).append(" ");
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ','; },
                  ' ');
  TNameCollector names(aList);
  // A name is held back until the following token shows whether it starts a range.
  std::string pending;
  bool hasPending = false, expectEnd = false;
  size_t pos = 0;
  TToken token;
  while (NextToken(text, pos, token)) {
    if (expectEnd) {
      expectEnd = false;
      hasPending = false;
      TLoopInfo info;
      if (aRanges && GlyphRangeToLoopInfo(pending, token.Text, info)) {
        for (int i = 0; i < info.Count(); ++i)
          if (!names.Add(info.NameAt(i))) return false;
      } else if (!names.Add(pending + "-" + token.Text)) {
        return false;
      }
    } else if (token.RangeSign) {
      expectEnd = true;
      // After a finished range pending still holds its start, which must not be taken as the start
      // of another.
      if (!hasPending) pending.clear();
    } else {
      if (hasPending && !names.Add(pending)) return false;
      pending = token.Text;
      hasPending = true;
    }
  }
  // The last name is still waiting here. A sign with nothing after it is dropped and the name
  // before it kept.
  if (hasPending && !names.Add(pending)) return false;
  return true;
}

void FindGlyphNameRun(const std::vector<std::string>& aNames, int aStart, TGlyphNameRun& aRun) {
  FindRun(
      static_cast<int>(aNames.size()), [&](int i) -> const std::string& { return aNames[static_cast<size_t>(i)]; },
      aStart, true, aRun);
}

void FindGlyphRangeRun(const std::vector<TGlyphContainer*>& aGlyphs, int aStart, TGlyphNameRun& aRun) {
  FindRun(
      static_cast<int>(aGlyphs.size()),
      [&](int i) -> const std::string& { return aGlyphs[static_cast<size_t>(i)]->fName; }, aStart, false, aRun);
}

void GlyphNamesToRangeText(const std::vector<std::string>& aNames, std::string& aText) {
  aText.clear();
  for (int i = 0; i < static_cast<int>(aNames.size()); ++i) {
    if (!aText.empty()) aText += ' ';
    aText += QuotedName(aNames[static_cast<size_t>(i)]);
    TGlyphNameRun run;
    // Names are consumed greedily from the left: a, b, c, e gives "a-c e". Two neighbours alone
    // are written separately, since a run needs three entries.
    FindGlyphNameRun(aNames, i, run);
    if (run.vLoopType == TLoopType::ltNone) continue;
    aText += '-' + QuotedName(aNames[static_cast<size_t>(run.vLast)]);
    i = run.vLast;
  }
}

}  // namespace vf
