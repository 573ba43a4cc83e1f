/*
 * Converts between the table's binary form and a list of plain SVG texts with glyph ranges.
 * Loading walks the record list, fetches each document by its offset and inflates it if it is
 * gzip, charging the result to a budget shared by the whole table. Saving compresses every
 * document first, since the records that precede the data need the packed sizes. AddDocument is
 * the way in for new artwork and puts the glyph's number into the root element.
 */
#include "sfnt/svgtable.h"

#include <zlib.h>

#include "fontdata/streamprimitives.h"
#include "foundation/xmldocument.h"
#include "sfnt/fonttables.h"

namespace vf {

namespace {

// The two gzip signature bytes followed by compression method 8, deflate.
bool IsGzip(const std::string& aBytes) {
  return aBytes.size() >= 3 && aBytes[0] == '\x1F' && aBytes[1] == '\x8B' && aBytes[2] == '\x08';
}

// Inflates a gzip document to at most aLimit bytes.
std::string Gunzip(const std::string& aBytes, int64_t aLimit, int aGlyph) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip wrapper instead of its own.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) RaiseFontException("SVG: zlib does not start");
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aBytes.data()));
  z.avail_in = static_cast<uInt>(aBytes.size());
  int rc = Z_OK;
  char buffer[16384];
  // Each turn yields up to 16 KiB, until zlib reports the end of the gzip stream.
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    const size_t got = sizeof buffer - z.avail_out;
    // Z_OK with no output and no input left means the data stops before its end, which counts as
    // damage too.
    if ((rc != Z_OK && rc != Z_STREAM_END) || (rc == Z_OK && got == 0 && z.avail_in == 0)) {
      // Raising leaves the function, so zlib's state has to be released first, here and below.
      inflateEnd(&z);
      RaiseFontExceptionFmt("The SVG document of glyph %d is damaged gzip data.", {aGlyph});
    }
    // Tested before appending, so the output never grows past aLimit.
    if (static_cast<int64_t>(out.size() + got) > aLimit) {
      inflateEnd(&z);
      RaiseFontExceptionFmt("The SVG document of glyph %d inflates beyond its declared size.", {aGlyph});
    }
    out.append(buffer, got);
  }
  inflateEnd(&z);
  return out;
}

std::string Gzip(const std::string& aText) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    RaiseFontException("SVG: zlib does not start");
  // deflateBound gives the worst-case size, so one Z_FINISH call can do all the work; the string
  // is then cut to what was produced.
  std::string out(deflateBound(&z, static_cast<uLong>(aText.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aText.data()));
  z.avail_in = static_cast<uInt>(aText.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) RaiseFontException("SVG: a document does not compress");
  return out;
}

}  // namespace

TTableSVG::TTableSVG(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("SVG ")); }

void TTableSVG::LoadFromStream(TStream& aStream) {
  // Works on an emptied copy, so an exception part way keeps the documents held before. The copy
  // also carries over fMaxInflatedTotal.
  TTableSVG t(*this);
  t.Clear();
  const int64_t start = aStream.Position();
  ReadTableData(fTableTag, [&] {
    t.fVersion = ReadBigEndianWord(aStream);
    if (t.fVersion != 0) RaiseFontExceptionFmt("Unknown SVG table version (%d)", {t.fVersion});
    // The list's offset counts from the table's start, while document offsets count from the
    // list's start.
    const int64_t list = start + ReadBigEndianCardinal(aStream);
    aStream.SetPosition(list);
    const int entries = ReadBigEndianWord(aStream);
    // The whole record array must be present before the loop starts.
    if (aStream.Remaining() < 12 * static_cast<int64_t>(entries)) TStream::RaiseReadError();
    int64_t inflated = 0;
    for (int i = 0; i < entries; ++i) {
      // Reading a document moves the stream, so each record is sought anew: record 2 lies at list
      // + 2 + 24.
      aStream.SetPosition(list + 2 + 12 * static_cast<int64_t>(i));
      TSVGDocument doc;
      doc.StartGlyphID = ReadBigEndianWord(aStream);
      doc.EndGlyphID = ReadBigEndianWord(aStream);
      const int64_t offset = ReadBigEndianCardinal(aStream), length = ReadBigEndianCardinal(aStream);
      if (list + offset + length > aStream.Size()) TStream::RaiseReadError();
      aStream.SetPosition(list + offset);
      doc.Document.resize(static_cast<size_t>(length));
      aStream.ReadBuffer(doc.Document.data(), doc.Document.size());
      if (IsGzip(doc.Document)) {
        const auto* tail = reinterpret_cast<const uint8_t*>(doc.Document.data() + doc.Document.size() - 4);
        // A gzip file ends with its uncompressed size, low byte first: 00 10 00 00 means 4096.
        // Below 18 bytes, a 10-byte header plus an 8-byte trailer, there is no room for one and
        // the limit becomes 0.
        const int64_t declared = doc.Document.size() >= 18 ? tail[0] | (tail[1] << 8) | (tail[2] << 16) | (int64_t{tail[3]} << 24) : 0;
        // The smaller of the declared size and the remaining budget applies: with 100 MiB already
        // inflated, the default total leaves 156 MiB. Documents stored as plain text are not
        // charged.
        doc.Document = Gunzip(doc.Document, std::min(declared, fMaxInflatedTotal - inflated), doc.StartGlyphID);
        inflated += static_cast<int64_t>(doc.Document.size());
      }
      t.SVGDocuments.push_back(std::move(doc));
    }
  });
  *this = t;
}

void TTableSVG::SaveToStream(TStream& aStream) const {
  WriteBigEndianWord(aStream, 0);
  // The list follows the header directly: 2 bytes of version, 4 of offset and 4 reserved.
  WriteBigEndianCardinal(aStream, 10);
  WriteBigEndianCardinal(aStream, 0);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(SVGDocuments.size()));
  std::vector<std::string> packed;
  packed.reserve(SVGDocuments.size());
  // The first document follows the count and the records. With two documents it lies at 26, and if
  // it packs to 100 bytes the second lies at 126.
  uint32_t offset = 2 + 12 * static_cast<uint32_t>(SVGDocuments.size());
  for (const auto& doc : SVGDocuments) {
    packed.push_back(Gzip(doc.Document));
    WriteBigEndianWord(aStream, doc.StartGlyphID);
    WriteBigEndianWord(aStream, doc.EndGlyphID);
    WriteBigEndianCardinal(aStream, offset);
    WriteBigEndianCardinal(aStream, static_cast<uint32_t>(packed.back().size()));
    offset += static_cast<uint32_t>(packed.back().size());
  }
  // The same order as the records, on which the offsets above depend. Nothing is sorted, so the
  // records keep the order of SVGDocuments.
  for (const auto& p : packed) aStream.WriteBuffer(p.data(), p.size());
}

void TTableSVG::AddDocument(int aGlyphIndex, const std::string& aColorSVGDocument) {
  TSVGDocument doc;
  // A range of one glyph.
  doc.StartGlyphID = doc.EndGlyphID = static_cast<uint16_t>(aGlyphIndex);
  doc.Document = aColorSVGDocument;
  try {
    pugi::xml_document xml;
    LoadXmlDocument(xml, aColorSVGDocument, "SVG document", ExceptionClassOf<FontException>());
    pugi::xml_node root = xml.document_element();
    // Without a root element the text stays as it came.
    if (root) {
      pugi::xml_attribute id = root.attribute("id");
      // An existing id is overwritten, otherwise one is added; glyph 12 gets "glyph12".
      if (!id) id = root.append_attribute("id");
      id.set_value(("glyph" + std::to_string(aGlyphIndex)).c_str());
      doc.Document = XmlDocumentText(xml);
    }
  } catch (const FontException&) {
    // not XML: kept as it came
  }
  SVGDocuments.push_back(std::move(doc));
}

}  // namespace vf
