// Glyph-name lists written with ranges, as dialogs and feature code take
// them: "a - z", "uni0041 - uni0043", "one - three", "08 - 11", with the
// expansion of such a text into names and the compression of a name list
// back into text.
//
// A range runs between two names of one kind with equal suffixes: "uni" and
// four hexadecimal digits (U+0000..U+FFFF), "u", "$" or "0x" and hexadecimal
// digits (up to U+10FFFF), single characters, decimal numbers of one width,
// or the digit names zero .. nine. Hexadecimal ranges never span the
// surrogate block.
//
// An expansion holds at most cMaxExpandedGlyphNames names: a text that asks
// for more yields that many and reports that it stopped, so a range as wide
// as u0000 - u10FFFF costs no more than the limit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vf {

class TGlyphContainer;

enum class TLoopType { ltNone, ltChar, ltDigit, ltNumber, ltHex };

struct TLoopInfo {
  TLoopType vLoopType = TLoopType::ltNone;
  int vLength = 0;  // digits for ltNumber and ltHex, 1 for ltChar
  int vFirst = -1;
  int vLast = -1;
  std::string vBefore, vAfter;  // put before and after each value

  void Init() { *this = TLoopInfo(); }
  int Count() const { return vLoopType == TLoopType::ltNone ? 0 : vLast - vFirst + 1; }
  // The name of the value vFirst + aIndex.
  std::string NameAt(int aIndex) const;
  // The same into aName, its memory reused.
  void NameAt(int aIndex, std::string& aName) const;
};

// The run of entries a range can stand for: its kind (ltNone without a run)
// and the index of its last entry.
struct TGlyphNameRun {
  TLoopType vLoopType = TLoopType::ltNone;
  int vLast = -1;
};

constexpr int cMaxExpandedGlyphNames = 10000;

// "zero" .. "nine" for '0' .. '9', else empty; and the reverse, -1 for others.
std::string DigitToGlyphName(char ch);
int GlyphNameToDigit(std::string_view aName);

// The range from aFirst to aLast; false (and ltNone) when they form none.
// With aAffixed (the ranges of feature code), the names are first read as
// a common prefix and suffix around the part where they differ, as other
// feature compilers read them: a decimal number of one width and at most
// three digits ("a.01" - "a.03", "uni0409" - "uni0411": three names) gives
// ltNumber, one ASCII letter of one case ("Xa" - "Xd", "a.sc" - "c.sc")
// gives ltChar. Names that form none of these nor a range above are then
// read so with longer decimal numbers too.
bool GlyphRangeToLoopInfo(std::string_view aFirst, std::string_view aLast, TLoopInfo& aLoopInfo,
                          bool aAffixed = false);

// Replaces aList by the names of the text: names and ranges separated by
// blanks, commas, tabs or line breaks; double quotes around a name that holds
// other characters (a doubled quote inside stands for one); "|" inside a bare
// name stands for "-". The text before "=" is an entry's name; an entry
// whose name means the same character as an earlier one (uni0041 and A) is
// left out. Without aRanges, "a - c" stays the single name "a-c". False when
// the text asked for more than cMaxExpandedGlyphNames names.
bool ExpandGlyphNameList(const std::vector<std::string>& aStrings, std::vector<std::string>& aList,
                         bool aRanges = true);

// The longest run from aStart (at least three entries) that a range stands
// for. The glyph variant reads the glyphs' names and forms no hexadecimal runs.
void FindGlyphNameRun(const std::vector<std::string>& aNames, int aStart, TGlyphNameRun& aRun);
void FindGlyphRangeRun(const std::vector<TGlyphContainer*>& aGlyphs, int aStart, TGlyphNameRun& aRun);

// The names as one text, runs written as first-last, names with characters
// other than letters, digits, "_", ".", "+" and "=" in double quotes.
void GlyphNamesToRangeText(const std::vector<std::string>& aNames, std::string& aText);

}  // namespace vf
