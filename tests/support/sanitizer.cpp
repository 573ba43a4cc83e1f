/*
 * Embeds given tables in a real font and has ots-sanitize judge the result, and wraps bare layout
 * subtables into a whole table. The wrapper is written front to back with offsets worked out
 * beforehand, so every block's size must agree with them.
 */
#include "support/sanitizer.h"

#include <stdexcept>

#include "support/fixtures.h"

namespace vf::test {

namespace {

// Big-endian, as font tables are: 0x1234 becomes 0x12, 0x34. A larger value throws instead of
// losing its high bits.
void Word(std::vector<uint8_t>& aBytes, size_t aValue) {
  if (aValue > 0xFFFF) throw std::runtime_error("layout test table past 16-bit offsets");
  aBytes.push_back(static_cast<uint8_t>(aValue >> 8));
  aBytes.push_back(static_cast<uint8_t>(aValue));
}

// Copies exactly four characters, so aTag must have at least that many.
void Tag(std::vector<uint8_t>& aBytes, const char* aTag) { aBytes.insert(aBytes.end(), aTag, aTag + 4); }

}  // namespace

TProcessResult SanitizeWithTables(const std::string& aFont, const std::vector<TTableBytes>& aTables,
                                  const std::string& aFolder, bool aAsCFF) {
  std::vector<std::string> args{DebianPython(), FixturePath("embed_tables.py")};
  if (aAsCFF) args.push_back("--cff");
  args.push_back(aFont);
  args.push_back(aFolder + "/sanitized.ttf");
  for (const auto& [tag, bytes] : aTables) {
    const std::string path = aFolder + "/" + tag + ".bin";
    WriteFileBytes(path, bytes);
    args.push_back(tag + "=" + path);
  }
  const TProcessResult embedded = RunProcess(args);
  // A failed copy returns here, so the sanitizer never judges a stale or absent font.
  if (embedded.ExitCode != 0) return embedded;
  return RunProcess({"ots-sanitize", aFolder + "/sanitized.ttf", aFolder + "/clean.ttf"});
}

std::vector<uint8_t> LayoutTableAround(std::vector<std::pair<uint16_t, std::vector<uint8_t>>> aSubtables,
                                       const char* aFeature, size_t aLookupCount) {
  if (aSubtables.empty()) throw std::runtime_error("no subtables for a layout test table");
  while (aSubtables.size() < aLookupCount) aSubtables.push_back(aSubtables.front());
  const size_t n = aSubtables.size();
  std::vector<uint8_t> t;
  // Header; the script list at 10, the feature list at 30, the lookups after.
  const size_t scripts = 10, features = 30, lookups = features + 12 + 2 * n;
  Word(t, 1), Word(t, 0), Word(t, scripts), Word(t, features), Word(t, lookups);
  // ScriptList: DFLT; its Script with a default LangSys of feature 0.
  Word(t, 1), Tag(t, "DFLT"), Word(t, 8);
  Word(t, 4), Word(t, 0);
  // 0xFFFF means that no feature is required.
  Word(t, 0), Word(t, 0xFFFF), Word(t, 1), Word(t, 0);
  // FeatureList: one feature listing every lookup.
  Word(t, 1), Tag(t, aFeature), Word(t, 8);
  Word(t, 0), Word(t, n);
  for (size_t i = 0; i < n; ++i) Word(t, i);
  // LookupList, then each lookup (8 bytes) followed by its subtable.
  Word(t, n);
  // Offsets count from the start of the lookup list, past its count and n offsets. With two
  // lookups and a first subtable of 10 bytes they are 6 and 24.
  size_t at = 2 + 2 * n;
  for (const auto& s : aSubtables) {
    Word(t, at);
    at += 8 + s.second.size();
  }
  for (const auto& [type, bytes] : aSubtables) {
    // Type, no flags, one subtable, which starts right after this 8-byte header.
    Word(t, type), Word(t, 0), Word(t, 1), Word(t, 8);
    t.insert(t.end(), bytes.begin(), bytes.end());
  }
  return t;
}

}  // namespace vf::test
