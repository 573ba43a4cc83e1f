// TTableSVG: the SVG documents of the "SVG " table, each for a range of
// glyphs, kept uncompressed. gzip documents are inflated on reading, each no
// further than its declared size and all of them together no further than
// fMaxInflatedTotal (256 MiB), so a compression bomb ends in a FontException;
// every document is written gzip-compressed on its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/fonttable.h"

namespace vf {

struct TSVGDocument {
  uint16_t StartGlyphID = 0, EndGlyphID = 0;
  std::string Document;  // the uncompressed SVG text
};

class TTableSVG : public TFontTable {
public:
  static constexpr int64_t kMaxInflatedTotal = int64_t{256} << 20;

  explicit TTableSVG(const TTag& aTableTag = TTag("SVG "));
  // A version other than 0 raises FontException, records or documents
  // outside the table too.
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;
  bool IsEmpty() const override { return SVGDocuments.empty(); }
  void Clear() { SVGDocuments.clear(); }
  // Appends the document for one glyph with the root's id set to "glyph<N>";
  // text that is no XML (or declares a document type) is kept as it is.
  void AddDocument(int aGlyphIndex, const std::string& aColorSVGDocument);

  uint16_t fVersion = 0;
  std::vector<TSVGDocument> SVGDocuments;
  // The most bytes all gzip documents of one table may inflate to.
  int64_t fMaxInflatedTotal = kMaxInflatedTotal;
};

}  // namespace vf
