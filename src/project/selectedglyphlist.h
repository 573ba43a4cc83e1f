// TSelectedGlyphList: the selected glyphs of a font as glyph indexes
// (positions in the font container), ascending and without repetitions.
// Membership is found by binary search; additions that may break the order
// (Assign, LoadFromStream) leave the list to be sorted at the next lookup.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/integerlist.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;

class TSelectedGlyphList : public TObjectEx {
public:
  TSelectedGlyphList() = default;
  TSelectedGlyphList(const TSelectedGlyphList&) = delete;
  TSelectedGlyphList& operator=(const TSelectedGlyphList&) = delete;
  std::string ClassName() const override { return "TSelectedGlyphList"; }

  int Count() const { return fIntegerList.Count(); }
  // The glyph index at a position; outside 0 .. Count - 1 raises the list's
  // argument-out-of-range error.
  int32_t GetItems(int aIndex) const;
  int32_t Items(int aIndex) const { return GetItems(aIndex); }

  bool GetSelected(int32_t GlyphIndex);
  void SetSelected(int32_t GlyphIndex, bool Value);
  void SelectSingleGlyph(int32_t aGlyphIndex);
  void Clear();
  // Removes the last aCount entries (the highest indexes); all of them when
  // aCount exceeds Count.
  void DeleteLast(int aCount);
  // Deselects every glyph of Source.
  void Exclude(TSelectedGlyphList& Source);
  void Assign(const TSelectedGlyphList& Source);
  // The integer list's stream form: a 32-bit count, then the indexes.
  void LoadFromStream(TStream& StreamData);
  void SaveToStream(TStream& StreamData) const;

  // The indexes in ascending order.
  const std::vector<int32_t>& Indexes();

private:
  void EnsureSorted();
  // Whether aGlyphIndex is present, and where it is or would be.
  bool Search(int32_t aGlyphIndex, int& aPosition);

  bool fSorted = false;
  TIntegerList fIntegerList;
};

}  // namespace vf
