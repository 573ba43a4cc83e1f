/*
 * Splits two version texts at the dots and compares them number by number from the left, the first
 * difference deciding, so 1.10 ranks above 1.9. The program check runs the same comparison against
 * the file version from ProgramFileVersionInfo.
 */
#include "app/updateutils.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "app/versioninfo.h"

namespace vf {

namespace {

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

// A 32-bit integer with an optional sign; anything else is -1.
int64_t PartValue(const std::string& aPart) {
  const char* first = aPart.data();
  const char* last = first + aPart.size();
  if (first != last && *first == '+') ++first;
  int32_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  // Comparing end with last rejects trailing text: 5b gives -1 rather than 5, as does a number
  // beyond 32 bits.
  return first == last || error != std::errc() || end != last ? -1 : value;
}

}  // namespace

int CompareVersionStrings(const std::string& aLeft, const std::string& aRight) {
  const std::vector<std::string> left = Split(aLeft), right = Split(aRight);
  const size_t count = std::min(left.size(), right.size());
  for (size_t k = 0; k < count; ++k) {
    const int64_t a = PartValue(left[k]), b = PartValue(right[k]);
    if (a != b) return a > b ? 1 : -1;
  }
  // 2.1 against 2.1.3 ends here, so the longer text does not count as newer.
  return 0;
}

bool IsNewerThanProgram(const std::string& aAvailable) {
  return CompareVersionStrings(aAvailable, ProgramFileVersionInfo().FileVersion) > 0;
}

}  // namespace vf
