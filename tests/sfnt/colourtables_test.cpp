// COLR, CPAL and SVG: fixtures fontTools builds at test time (no installed
// font has these tables), read, written back and judged by fontTools and the
// sanitizer; then the byte-level cases and damaged input, compression bombs
// among them.
#include <gtest/gtest.h>

#include <zlib.h>

#include "fontdata/sfnttables.h"
#include "fontdata/streamprimitives.h"
#include "sfnt/colourtables.h"
#include "sfnt/svgtable.h"
#include "support/fixtures.h"
#include "tablebytes.h"
#include "support/peers.h"
#include "tablepeer.h"

namespace vf {
namespace {

using namespace test;  // the table byte helpers

// DejaVu Sans with colour tables from fontTools' colorLib, COLR of aVersion.
std::string ColourFont(const std::string& aScratch, int aVersion) {
  const std::string out = test::MakeColourFont(aScratch, aVersion);
  EXPECT_FALSE(out.empty());
  return out;
}

template <class TTable>
TTable LoadColourTable(const std::string& aFont, const char* aTag) {
  TBytes bytes;
  EXPECT_TRUE(test::ReadSfntTable(aFont, aTag, bytes)) << aTag;
  TTable table;
  Load(table, bytes);
  return table;
}

TEST(ColourTables, FontToolsFixturesRoundTrip) {
  const test::TScratch scratch("colour_tables");
  for (int version : {0, 1}) {
    const std::string font = ColourFont(scratch.fPath, version);
    const auto colr = LoadColourTable<TTableCOLR>(font, "COLR");
    const auto cpal = LoadColourTable<TTableCPAL>(font, "CPAL");
    const auto svg = LoadColourTable<TTableSVG>(font, "SVG ");
    EXPECT_EQ(colr.FVersion, version);
    ASSERT_EQ(cpal.Palettes.size(), 2u);
    EXPECT_EQ(cpal.Colors[0].Color, 0xFFFF0000u);  // opaque red
    EXPECT_EQ(cpal.Colors[2].Color, 0x400000FFu);  // blue at a quarter (0.25 × 255, rounded)
    ASSERT_EQ(svg.SVGDocuments.size(), 3u);
    EXPECT_EQ(svg.SVGDocuments[1].StartGlyphID, 37);
    EXPECT_NE(svg.SVGDocuments[1].Document.find("width=\"37\""), std::string::npos);  // stored compressed
    if (version == 0) {
      ASSERT_EQ(colr.BaseGlyphs.size(), 2u);
      EXPECT_EQ(colr.GlyphLayers.size(), 5u);
      EXPECT_EQ(colr.GlyphLayers[colr.BaseGlyphs[1].FirstLayerIndex + 1].PaletteIndex, 0xFFFF);
    } else {
      EXPECT_EQ(colr.BaseGlyphs.size(), 1u);  // the version 0 part; the paints stay bytes
    }
    test::ExpectTablesAgree(font, {{"COLR", Saved(colr)}, {"CPAL", Saved(cpal)}, {"SVG ", Saved(svg)}}, scratch.fPath,
                            true);
  }
}

TEST(ColourTables, CpalColourBytes) {
  TBytes b;
  for (int v : {0, 1, 1, 1}) Put16(b, v);
  Put32(b, 14);
  Put16(b, 0);
  for (uint8_t c : {0x10, 0x20, 0x30, 0xFF}) b.push_back(c);
  TTableCPAL cpal;
  Load(cpal, b);
  ASSERT_EQ(cpal.Colors.size(), 1u);
  EXPECT_EQ(cpal.Colors[0].Color, 0xFF302010u);
  EXPECT_EQ(Saved(cpal), b);
  b[1] = 1;  // version 1 is written in the version 0 form
  Load(cpal, b);
  EXPECT_EQ(Saved(cpal)[1], 0);
  b[1] = 2;
  EXPECT_EQ(test::ExceptionMessage([&] { Load(cpal, b); }), "Unknown CPAL table version (2)");
  b[1] = 0;
  b[11] = 0x40;  // the colour records lie past the table
  EXPECT_EQ(test::ExceptionMessage([&] { Load(cpal, b); }), "The CPAL table is cut short.");
  EXPECT_EQ(cpal.Colors.size(), 1u);
}

TEST(ColourTables, ColrVersionsAndDamage) {
  TTableCOLR colr;
  EXPECT_TRUE(colr.IsEmpty());
  colr.BaseGlyphs.push_back({5, 0, 2});
  colr.GlyphLayers.push_back({6, 0});
  colr.GlyphLayers.push_back({7, 0xFFFF});
  const TBytes b = Saved(colr);
  EXPECT_EQ(b.size(), 14u + 6 + 8);
  TTableCOLR back;
  Load(back, b);
  EXPECT_EQ(Saved(back), b);
  TBytes v2 = b;
  v2[1] = 2;
  EXPECT_EQ(test::ExceptionMessage([&] { Load(back, v2); }), "Unknown COLR table version (2)");
  TBytes many = b;
  many[13] = 200;  // layer records
  EXPECT_EQ(test::ExceptionMessage([&] { Load(back, many); }), "The COLR table is cut short.");
  EXPECT_EQ(back.GlyphLayers.size(), 2u);
}

// An SVG table of one record whose document is aDocument.
TBytes SvgTable(const std::string& aDocument, int aEntries = 1) {
  TBytes b;
  Put16(b, 0);
  Put32(b, 10);
  Put32(b, 0);
  Put16(b, aEntries);
  Put16(b, 3);
  Put16(b, 4);
  Put32(b, 14);
  Put32(b, static_cast<uint32_t>(aDocument.size()));
  b.insert(b.end(), aDocument.begin(), aDocument.end());
  return b;
}

TEST(ColourTables, SvgDocumentsAreWrittenCompressedEachOnItsOwn) {
  const std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  TTableSVG svg;
  Load(svg, SvgTable(doc));
  ASSERT_EQ(svg.SVGDocuments.size(), 1u);
  EXPECT_EQ(svg.SVGDocuments[0].Document, doc);
  svg.SVGDocuments.push_back(svg.SVGDocuments[0]);
  const TBytes b = Saved(svg);
  EXPECT_EQ(b[10 + 2 + 24], 0x1F);  // gzip, after two records
  EXPECT_EQ(b[10 + 6] << 24 | b[10 + 7] << 16 | b[10 + 8] << 8 | b[10 + 9], 26);
  TTableSVG back;
  Load(back, b);
  ASSERT_EQ(back.SVGDocuments.size(), 2u);
  EXPECT_EQ(back.SVGDocuments[1].Document, doc);
  EXPECT_GT(b.size(), 24u + 2 * 30);  // two copies
}

TEST(ColourTables, AddDocumentSetsTheGlyphId) {
  TTableSVG svg;
  svg.AddDocument(7, "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"other\"><g/></svg>");
  const std::string dtd = "<!DOCTYPE svg [<!ENTITY e \"x\">]><svg>&e;</svg>";
  svg.AddDocument(8, dtd);
  svg.AddDocument(9, "not xml <");
  ASSERT_EQ(svg.SVGDocuments.size(), 3u);
  EXPECT_NE(svg.SVGDocuments[0].Document.find("id=\"glyph7\""), std::string::npos);
  EXPECT_EQ(svg.SVGDocuments[0].Document.find("other"), std::string::npos);
  EXPECT_EQ(svg.SVGDocuments[0].StartGlyphID, 7);
  EXPECT_EQ(svg.SVGDocuments[1].Document, dtd);  // never expanded
  EXPECT_EQ(svg.SVGDocuments[2].Document, "not xml <");
}

// gzip data of aSize zero bytes, streamed so the test holds no such buffer.
std::string GzipZeros(int64_t aSize) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_RLE);
  static const std::vector<char> zeros(1 << 20);
  std::string out;
  std::vector<char> buffer(1 << 16);
  for (int64_t left = aSize; ;) {
    const int64_t chunk = std::min<int64_t>(left, static_cast<int64_t>(zeros.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(chunk);
    left -= chunk;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = static_cast<uInt>(buffer.size());
      rc = deflate(&z, flush);
      out.append(buffer.data(), buffer.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    if (left == 0) break;
  }
  deflateEnd(&z);
  return out;
}

TEST(ColourTables, SvgCompressionBombsFail) {
  std::string lying = GzipZeros(10 << 20);
  for (size_t i = lying.size() - 4; i < lying.size(); ++i) lying[i] = 0;  // declares 1,000 bytes
  lying[lying.size() - 4] = static_cast<char>(0xE8);
  lying[lying.size() - 3] = 0x03;
  TTableSVG svg;
  svg.AddDocument(1, "<svg/>");
  EXPECT_EQ(test::ExceptionMessage([&] { Load(svg, SvgTable(lying)); }),
            "The SVG document of glyph 3 inflates beyond its declared size.");
  EXPECT_EQ(svg.SVGDocuments.size(), 1u);  // unchanged
  // A document that declares its true size still meets the cap on the whole
  // table; the test lowers the cap so that it need not inflate 256 MiB.
  EXPECT_EQ(svg.fMaxInflatedTotal, int64_t{256} << 20);
  svg.fMaxInflatedTotal = int64_t{4} << 20;
  EXPECT_EQ(test::ExceptionMessage([&] { Load(svg, SvgTable(GzipZeros((int64_t{4} << 20) + 1))); }),
            "The SVG document of glyph 3 inflates beyond its declared size.");
  Load(svg, SvgTable(GzipZeros(int64_t{4} << 20)));  // exactly the cap
  EXPECT_EQ(svg.SVGDocuments.at(0).Document.size(), size_t{4} << 20);
  svg.SVGDocuments.clear();
  svg.AddDocument(1, "<svg/>");
  svg.fMaxInflatedTotal = TTableSVG::kMaxInflatedTotal;
  std::string cut = GzipZeros(1000);
  cut.resize(cut.size() / 2);
  EXPECT_NE(test::ExceptionMessage([&] { Load(svg, SvgTable(cut)); }), "");
  EXPECT_EQ(test::ExceptionMessage([&] { Load(svg, SvgTable("<svg/>", 900)); }), "The SVG  table is cut short.");
  TBytes version = SvgTable("<svg/>");
  version[1] = 1;
  EXPECT_EQ(test::ExceptionMessage([&] { Load(svg, version); }), "Unknown SVG table version (1)");
}

}  // namespace
}  // namespace vf
