// TTableCFF: the table object of the "CFF " table. It owns the CFF font read
// from the table; glyph outlines come from the first font of the set on
// request. A table with a glyph source on its font writes that one font; a
// table read from a file and given none writes the bytes it was read from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fontdata/fonttable.h"
#include "sfnt/charstring.h"

namespace vf {

class TCFFFont;
class TCFFFontEntry;
class TOutlineElements;

class TTableCFF : public TFontTable {
public:
  // Any tag other than "CFF " raises FontException.
  explicit TTableCFF(const TTag& aTag);
  ~TTableCFF() override;
  std::string ClassName() const override { return "TTableCFF"; }

  // Reads the table from the stream's position to its end. On an error the
  // table is left empty and the error passes on.
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;
  bool IsEmpty() const override;
  void Clear() {}

  int32_t GetGlyphCount() const;
  // Empty without a first font or for an index outside the charset.
  std::string GetGlyphName(int32_t aIndex) const;
  // The first font's outline of glyph aIndex (TCFFFontEntry::GetGlyphOutline).
  void GetGlyphOutlines(int32_t aIndex, const TStandardEncodingGlyph& aStandardEncoding,
                        TOutlineElements& aTarget) const;

  TCFFFont& CFFFont() const { return *fCFFFont; }

  std::unique_ptr<TCFFFont> fCFFFont;
  TCFFFontEntry* fFirstFont = nullptr;  // not owned
  int32_t fUnitsPerEm = 1000;

private:
  std::unique_ptr<TMemoryStream> fLoadedBytes;
};

}  // namespace vf
