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
#include "outline/outlinebase.h"
#include "sfnt/charstring.h"

namespace vf {

class TCFFFont;
class TCFFFontEntry;
class TOutlineElements;
class TCFFOutlineSource;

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
    // Of a check (CheckGlyphOutlines) of a glyph of paths alone that broke
    // no rule: what its outline answers while pending.
    TPendingOutlineFacts Facts;
  };
  // The outlines of glyphs 0 .. aTargets.size() - 1, glyph i into
  // *aTargets[i], read on all cores, each run of glyphs by a reader of its
  // own. The targets must be lists nothing else reads or hooks meanwhile.
  std::vector<TGlyphRead> ReadGlyphOutlines(const TStandardEncodingGlyph& aStandardEncoding,
                                            const std::vector<TOutlineElements*>& aTargets) const;
  // The same reading of glyphs 0 .. aCount - 1 as a check: each glyph is read
  // into a list of the reader's own and dropped; what it tells is kept, and
  // for a glyph of paths alone its facts, the boxes for the italic angle aAngle.
  std::vector<TGlyphRead> CheckGlyphOutlines(const TStandardEncodingGlyph& aStandardEncoding, int32_t aCount,
                                             double aAngle) const;
  // Reads glyph aIndex into aTarget as ReadGlyphOutlines would; its warnings
  // are dropped (a check gave them).
  TGlyphRead ReadGlyphOutline(const TStandardEncodingGlyph& aStandardEncoding, int32_t aIndex,
                              TOutlineElements& aTarget) const;
  // The charstrings of the first font as a source of pending outlines of
  // paths alone; it keeps the CFF font when the table releases it.
  std::shared_ptr<const TOutlineSource> OutlineSource();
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
  std::shared_ptr<TCFFOutlineSource> fOutlineSource;
  bool fReleased = false;
};

}  // namespace vf
