// Running numbers of generated lookup and feature names, and the natural
// order of names (digit runs compared by value).
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "fontdata/lookuptypes.h"

namespace vf {

class TAbstractFeatureSetLookup;

class TLookupNamingCounter {
public:
  // 1 for the first lookup of a kind, then 2, and so on.
  int IncGetCount(TLookupKind aKind) { return ++fCounts[aKind]; }
  int IncGetCount(const TAbstractFeatureSetLookup& aLookup);

private:
  std::map<TLookupKind, int> fCounts;
};

class TFeatureNamingCounter {
public:
  int IncGetCount(uint32_t aTag) { return ++fCounts[aTag]; }
  // 0 for tags never counted.
  int GetCount(uint32_t aTag) const {
    auto it = fCounts.find(aTag);
    return it == fCounts.end() ? 0 : it->second;
  }

private:
  std::map<uint32_t, int> fCounts;
};

// Negative, 0 or positive; runs of digits compare by their value and letters
// ignore case; strings equal so compare code unit by code unit, so that the
// order is total (a2 < a10, A1 < a1).
int NaturalCompareStr(std::string_view a, std::string_view b);

}  // namespace vf
