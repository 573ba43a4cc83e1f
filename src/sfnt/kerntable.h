// TTableKern: the legacy TrueType kern table as a flat list of kerning pairs
// between glyph indexes. Only version 0 tables with format 0 subtables are
// understood: the first such subtable is kept, everything else becomes a
// warning (to the warning collector and LogWarning). A pair count larger than the bytes that follow it is refused as a
// table cut short, so reading costs at most the table's own bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/fonttable.h"
#include "foundation/format.h"

namespace vf {

class TTableKern : public TFontTable {
public:
  static constexpr int kMaxPairs = 65535;

  explicit TTableKern(const TTag& aTableTag = TTag("kern"));

  // Reads into a fresh list; on FontException "The kern table is cut short."
  // the table keeps what it held.
  void LoadFromStream(TStream& aStream) override;
  // Version, then one format 0 subtable of the sorted pairs (none when empty).
  void SaveToStream(TStream& aStream) const override;
  bool IsEmpty() const override { return fKerningPairListNew.empty(); }

  void Clear();
  const TKerningPairEx& Get(int aIndex) const { return fKerningPairListNew.at(static_cast<size_t>(aIndex)); }
  const TKerningPairEx& operator[](int aIndex) const { return Get(aIndex); }
  int Count() const { return static_cast<int>(fKerningPairListNew.size()); }
  bool PairsAreSorted() const { return fPairsAreSorted; }

  // Dropped silently once the table holds kMaxPairs pairs.
  void AddKerningPairNew(uint16_t aGlyphLeft, uint16_t aGlyphRight, int16_t aKernValue);
  // By left, then right glyph index.
  void SortPairs();
  // Sorts, then deletes every pair equal in both glyphs to the one before it,
  // with one warning per deleted pair.
  void RemoveDuplicates();
  // The first pair of both glyphs, or -1.
  int KerningPairIndex(uint16_t aKerningLeft, uint16_t aKerningRight) const;
  // Removes the pair at that address, when it is one of this table's.
  void Remove(const TKerningPairEx* aTheKerningPair);

  // The pair-list form of a glyph selection: UInt16 count, then left, right
  // and value per pair (big-endian), each pair with a selected glyph once,
  // walked from the last pair to the first. aSelectedGlyphs holds glyph indexes.
  void SaveKerningPairsToStream(TStream& aStream, const std::vector<int>& aSelectedGlyphs) const;
  // Appends every pair of that form; a count past the data raises EReadError
  // before anything is added.
  void LoadKerningPairsFromStream(TStream& aStream);

  uint16_t Version = 0;

private:
  // To the warning collector and to LogWarning.
  void Warn(std::string_view aFormat, const TFormatArgs& aArgs) const;
  void CheckSearchField(const char* aName, int aStored, int aComputed) const;

  std::vector<TKerningPairEx> fKerningPairListNew;
  bool fPairsAreSorted = false;
};

}  // namespace vf
