// The subtables of a real font's GSUB and GPOS, cut from the file's bytes
// for the tests that read them one at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/lookuptypes.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/extensionlookup.h"
#include "layout/lookups/gposcontextlookup.h"
#include "layout/opentypefeatureset.h"

namespace vf::test {

// Reads a big-endian word: bytes 01 02 give 0x0102, or 258. A read past the end gives 0, so the
// counts and offsets taken from a short or empty table become zero and the loops over them end.
inline uint16_t WordAt(const std::vector<uint8_t>& aBytes, size_t aOffset) {
  if (aOffset + 2 > aBytes.size()) return 0;
  return static_cast<uint16_t>(aBytes[aOffset] << 8 | aBytes[aOffset + 1]);
}
// The high word is widened before the shift, since a 16-bit value would be promoted to a signed
// int and could shift into its sign bit. Bytes 00 01 00 02 give 65538.
inline uint32_t LongAt(const std::vector<uint8_t>& aBytes, size_t aOffset) {
  return static_cast<uint32_t>(WordAt(aBytes, aOffset)) << 16 | WordAt(aBytes, aOffset + 2);
}

// A table of the font file, empty when absent.
inline std::vector<uint8_t> FontTable(const std::vector<uint8_t>& aFont, const char* aTag) {
  const uint16_t count = WordAt(aFont, 4);
  for (size_t i = 0; i < count; ++i) {
    // The directory starts after a 12-byte header and has 16 bytes per table: the tag first, the
    // offset at 8 and the length at 12. aTag must have four characters, as that many are compared.
    const size_t record = 12 + 16 * i;
    if (record + 16 > aFont.size()) break;
    if (std::memcmp(aFont.data() + record, aTag, 4) != 0) continue;
    const size_t offset = LongAt(aFont, record + 8), length = LongAt(aFont, record + 12);
    // A table that runs past the end of the file is treated like an absent one.
    if (offset + length > aFont.size()) break;
    return std::vector<uint8_t>(aFont.begin() + static_cast<std::ptrdiff_t>(offset),
                                aFont.begin() + static_cast<std::ptrdiff_t>(offset + length));
  }
  return {};
}

struct TSampleSubtable {
  TLookupTable Table;
  uint16_t Type;
  size_t Offset;  // in the table
};

// Up to three subtables per lookup type of the table: the first, one in the
// middle and the last.
inline std::vector<TSampleSubtable> SampleSubtables(const std::vector<uint8_t>& aTable, TLookupTable aKind) {
  // The lookup type is used directly as an index, so entry 0 stays empty and types up to 9 fit;
  // other types are skipped.
  std::vector<std::vector<TSampleSubtable>> byType(10);
  const size_t lookupList = WordAt(aTable, 8);
  const uint16_t lookups = WordAt(aTable, lookupList);
  for (size_t l = 0; l < lookups; ++l) {
    // Lookup offsets count from the lookup list and subtable offsets from their own lookup, so
    // each level adds its own base. Extension subtables are listed under the extension type and
    // not followed.
    const size_t lookup = lookupList + WordAt(aTable, lookupList + 2 + 2 * l);
    const uint16_t type = WordAt(aTable, lookup), subtables = WordAt(aTable, lookup + 4);
    if (type == 0 || type >= byType.size()) continue;
    for (size_t s = 0; s < subtables; ++s) {
      const size_t offset = lookup + WordAt(aTable, lookup + 6 + 2 * s);
      if (offset < aTable.size()) byType[type].push_back({aKind, type, offset});
    }
  }
  std::vector<TSampleSubtable> samples;
  for (const auto& list : byType) {
    if (list.empty()) continue;
    // Five subtables give entries 0, 2 and 4. Two give 0, 1, 1 and one gives 0, 0, 0; repeats are
    // dropped by comparing with the last sample taken.
    for (size_t k : {size_t{0}, list.size() / 2, list.size() - 1})
      if (samples.empty() || samples.back().Offset != list[k].Offset) samples.push_back(list[k]);
  }
  return samples;
}

inline std::unique_ptr<TAbstractFeatureSetLookup> LookupOfType(TOpenTypeFeatureSet& aSet, TLookupTable aTable,
                                                              uint16_t aType) {
  // Extension types are tested first so that they get the extension classes before the general
  // branches see them. The caller owns the lookup, which is tied to aSet.
  if (aTable == TLookupTable::ltGSUB && aType == cGSUBExtensionLookupType)
    return std::make_unique<TGSUBExtensionLookup>(&aSet);
  if (aTable == TLookupTable::ltGPOS && aType == cGPOSExtensionLookupType)
    return std::make_unique<TGPOSExtensionLookup>(&aSet);
  if (aTable == TLookupTable::ltGSUB) return CreateGSUBLookupForType(&aSet, aType);
  // GSUB has returned by now, so these are GPOS types 3 to 6, made by the set from the kind that
  // matches table and type.
  if (aType >= 3 && aType <= 6) return aSet.CreateLookup(LookupTypeFromTableAndType(aTable, aType));
  return CreateGPOSLookupForType(&aSet, aType);
}

// Names g0, g1, ... for each glyph the font's maxp counts.
inline std::vector<std::string> GlyphNames(const std::vector<uint8_t>& aFont) {
  const std::vector<uint8_t> maxp = FontTable(aFont, "maxp");
  std::vector<std::string> names;
  // The glyph count is the word at byte 4 of maxp. Names are added in glyph order, so name g5
  // belongs to glyph 5; without a maxp the list is empty.
  for (int i = 0; i < WordAt(maxp, 4); ++i) names.push_back("g" + std::to_string(i));
  return names;
}

}  // namespace vf::test
