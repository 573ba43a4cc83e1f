/*
 * Orders names so that digit runs count as numbers: LogicalCompare decides first, ignoring case,
 * and NaturalCompareStr settles its ties by raw bytes, so only identical strings compare equal.
 */
#include "layout/featuresetnaming.h"

#include "layout/featuresetlookup.h"

namespace vf {

int TLookupNamingCounter::IncGetCount(const TAbstractFeatureSetLookup& aLookup) {
  return IncGetCount(aLookup.GetLookupKind());
}

namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Digit runs by value, other characters ignoring case.
int LogicalCompare(std::string_view a, std::string_view b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      size_t ei = si, ej = sj;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      // With leading zeros skipped, the longer run is the larger number; nothing is converted, so
      // no length can overflow. For a2 against a10 the lengths 1 and 2 give -1; a02 and a2 tie
      // here and are told apart later by bytes.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      if (const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)); c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const auto x = static_cast<unsigned char>(Folded(a[i])), y = static_cast<unsigned char>(Folded(b[j]));
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (a.size() - i == b.size() - j) return 0;
  return a.size() - i < b.size() - j ? -1 : 1;
}

}  // namespace

int NaturalCompareStr(std::string_view a, std::string_view b) {
  if (const int c = LogicalCompare(a, b); c != 0) return c;
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace vf
