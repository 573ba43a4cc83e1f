/*
 * Parses the mirroring pairs and the Arabic joining types from semicolon-separated text into two
 * lists and answers lookups by code point. File and stream loading both end in LoadFromLines,
 * which clears the list, appends the lines that parse and sorts once at the end. The binary search
 * shared by both lookups depends on that sort.
 */
#include "foundation/unicodeshaping.h"

#include <algorithm>
#include <filesystem>

#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"

namespace vf {

namespace {

// The first item of equal code points, binary search over a sorted list.
template <class TList, class TKey>
auto FindSorted(const TList& aItems, int64_t aValue, TKey aKey) -> decltype(aItems.begin()) {
  // lower_bound stops at the first key not below aValue, which may be a larger one, hence the
  // equality test. Comparing as int64_t keeps a value beyond 32 bits from matching a truncated
  // code point.
  auto it = std::lower_bound(aItems.begin(), aItems.end(), aValue,
                             [&aKey](const auto& item, int64_t v) { return aKey(*item) < v; });
  return it != aItems.end() && aKey(**it) == aValue ? it : aItems.end();
}

}  // namespace

void TUnicodeOMPL::LoadFromFile(const std::string& aFilename) {
  TFileStream file(aFilename, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

// The old list is cleared only after the whole stream has been read, so an exception while reading
// leaves it intact.
void TUnicodeOMPL::LoadFromStream(TStream& fsData) {
  LoadFromLines(ReadTextLines(fsData, TTextDefaultEncoding::tdeUtf8));
}

void TUnicodeOMPL::LoadFromLines(const std::vector<std::string>& aLines) {
  Clear();
  for (const std::string& line : aLines) {
    const size_t semi = line.find(';');
    if (semi == std::string::npos) continue;
    const std::string code = Trim(line.substr(0, semi));
    const size_t hash = line.find('#', semi);
    // For "0028; 0029 # LEFT PARENTHESIS", semi is 4 and hash is 11, so six characters from
    // position 5 are taken and trimmed to "0029".
    const std::string mirror = Trim(line.substr(semi + 1, hash == std::string::npos ? std::string::npos : hash - semi - 1));
    int32_t c, m;
    if (code.empty() || !TryParseHex(code, c) || !TryParseHex(mirror, m)) continue;
    fItems.push_back(std::make_unique<TOMPLPair>(c, m));
  }
  // Stable, so of two lines for the same code point the earlier one is found.
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const auto& a, const auto& b) { return a->UnicodeValue < b->UnicodeValue; });
}

bool TUnicodeOMPL::Exists(int64_t aCharMapping, int64_t& vMirror) const {
  auto it = FindSorted(fItems, aCharMapping, [](const TOMPLPair& p) { return p.UnicodeValue; });
  if (it == fItems.end()) return false;
  // Written only on a hit; after false the caller's variable keeps its old value.
  vMirror = (*it)->Mirror;
  return true;
}

void TUnicodeArabicShapingEntries::LoadFromFile(const std::string& TheFilename) {
  std::error_code ec;
  if (!std::filesystem::exists(TheFilename, ec)) {
    Clear();
    return;
  }
  TFileStream file(TheFilename, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TUnicodeArabicShapingEntries::LoadFromStream(TStream& fsData) { LoadFromLines(ReadTextLines(fsData)); }

void TUnicodeArabicShapingEntries::LoadFromLines(const std::vector<std::string>& aLines) {
  using enum TOpenTypeJoiningTypes;
  Clear();
  for (const std::string& line : aLines) {
    const size_t s1 = line.find(';');
    const std::string code = line.substr(0, s1);  // not trimmed
    int32_t c;
    // Without a semicolon code holds the whole line, which the npos test rejects.
    if (code.empty() || code[0] == '#' || s1 == std::string::npos || !TryParseHex(Trim(code), c) || c < 0) continue;
    const size_t s2 = line.find(';', s1 + 1);
    // A missing second semicolon is passed on as npos and gives an empty type; the entry is still
    // stored, as OTJTUndefined. For "0628; BEH; D; BEH" the semicolons are at 4, 9 and 12, which
    // yields "D".
    const size_t s3 = s2 == std::string::npos ? s2 : line.find(';', s2 + 1);
    const std::string type =
        s2 == std::string::npos ? std::string()
                                : Trim(line.substr(s2 + 1, s3 == std::string::npos ? std::string::npos : s3 - s2 - 1));
    TOpenTypeJoiningTypes t = OTJTUndefined;
    if (type == "R") t = OTJTRightJoining;
    else if (type == "L") t = OTJTLeftJoining;
    else if (type == "D") t = OTJTDualJoining;
    else if (type == "C") t = OTJTJoinCausing;
    else if (type == "U") t = OTJTNonJoining;
    else if (type == "T") t = OTJTTransparent;
    fItems.push_back(std::make_unique<TQSUnicodeArabicShapingEntry>(c, t));
  }
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) { return a->CodePoint < b->CodePoint; });
}

TOpenTypeJoiningTypes TUnicodeArabicShapingEntries::GetArabicShapingEntry(int64_t aCharMapping) const {
  auto it = FindSorted(fItems, aCharMapping, [](const TQSUnicodeArabicShapingEntry& e) { return e.CodePoint; });
  return it == fItems.end() ? TOpenTypeJoiningTypes::OTJTUndefined : (*it)->JoiningType;
}

}  // namespace vf
