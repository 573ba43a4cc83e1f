// TTableCFF: the table object of the "CFF " table. It owns the CFF font read
// from the table; glyph outlines come from the first font of the set on
// request. A table with a glyph source on its font writes that one font; a
// table read from a file and given none writes the bytes it was read from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  // One glyph as ReadGlyphOutlines read it: whether its charstring broke a
  // rule (the outline then holds what it drew up to the fault) and the
  // warnings it gave, which the caller passes on in glyph order.
  struct TGlyphRead {
    bool Failed = false;
    // The outline holds paths alone, none of them empty: connecting it to
    // components finds nothing to connect and nothing to drop.
    bool PathsOnly = false;
    std::vector<std::string> Warnings;
  };
  // The outlines of glyphs 0 .. aTargets.size() - 1, glyph i into
  // *aTargets[i], read on all cores, each run of glyphs by a reader of its
  // own. The targets must be lists nothing else reads or hooks meanwhile.
  std::vector<TGlyphRead> ReadGlyphOutlines(const TStandardEncodingGlyph& aStandardEncoding,
                                            const std::vector<TOutlineElements*>& aTargets) const;
  // Hands a warning ReadGlyphOutlines kept to the font's warning sinks.
  void PassOnWarning(const std::string& aText) const;
  // Frees the CFF font and the bytes it was read from, once the glyphs'
  // outlines and names are made from them. The table keeps its tag and
  // holds no font from then on; writing it raises FontException.
  void ReleaseData();
  bool Released() const { return fReleased; }

  TCFFFont& CFFFont() const { return *fCFFFont; }

  std::unique_ptr<TCFFFont> fCFFFont;
  TCFFFontEntry* fFirstFont = nullptr;  // not owned
  int32_t fUnitsPerEm = 1000;

private:
  std::unique_ptr<TMemoryStream> fLoadedBytes;
  bool fReleased = false;
};

}  // namespace vf
