/*
 * Strips the temporary prefix from lookup names for display and parses glyph numbers and "uni"
 * code points, leaving the output value untouched on failure.
 */
#include "featurecode/otlfparserbase.h"

namespace vf {

std::string DisplayLookupName(const std::string& aName) {
  if (aName.compare(0, kTempLookupPrefix.size(), kTempLookupPrefix) == 0) return aName.substr(kTempLookupPrefix.size());
  return aName;
}

bool TryParseGlyphId(std::string_view aText, int32_t& aValue) {
  // Five digits reach at most 99999, so the sum cannot overflow; "00012" gives 12, but "000012" is
  // refused.
  if (aText.empty() || aText.size() > 5) return false;
  int32_t value = 0;
  for (char c : aText) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return false;
  aValue = value;
  return true;
}

bool TryParseUniName(std::string_view aText, int32_t& aValue) {
  if (aText.size() < 4 || !SameTextAscii(aText.substr(0, 3), "uni")) return false;
  int64_t value = 0;
  for (char c : aText.substr(3)) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value * 16 + digit;
    // Tested after each digit, so a long run of digits cannot overflow the 64-bit sum; "uni0041"
    // gives 65.
    if (value > 0x7FFFFFFF) return false;
  }
  aValue = static_cast<int32_t>(value);
  return true;
}

}  // namespace vf
