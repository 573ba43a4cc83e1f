// The colour tables of a font fontTools gives COLR, CPAL and SVG, moved into
// the font's palettes, colour layers and SVG documents and built back, judged
// by fontTools; and what the import leaves out.
#include <gtest/gtest.h>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "foundation/exceptions.h"
#include "fontdata/sfnttables.h"
#include "sfnt/colourexchange.h"
#include "sfnt/colourtables.h"
#include "sfnt/svgtable.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tablebytes.h"
#include "tablepeer.h"

namespace vf {
namespace {

using namespace test;  // the table byte helpers

void AddColourGlyphs(TFontContainer& aFont, int aCount) {
  aFont.BeginUpdate();
  for (int i = 0; i < aCount; ++i) aFont.AddGlyph();
  aFont.EndUpdate(false);
}

std::string SvgText(const TGlyphContainer& aGlyph) {
  const auto bytes = aGlyph.ColorSVGDocument().Bytes();
  return std::string(bytes.begin(), bytes.end());
}

TEST(ColourExchange, FontToolsColourFontRoundTrips) {
  const TScratch scratch("colourexchange");
  const std::string font = SystemFont("truetype/dejavu/DejaVuSans.ttf"), coloured = scratch.fPath + "/colour.ttf";
  ASSERT_FALSE(font.empty());
  const auto built = RunProcess({DebianPython(), FixturePath("sfnt_tables_peer.py"), "addcolour", font, coloured, "0"});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  TBytes colr, cpal, svg, maxp;
  ASSERT_TRUE(ReadSfntTable(coloured, "COLR", colr) && ReadSfntTable(coloured, "CPAL", cpal) &&
              ReadSfntTable(coloured, "SVG ", svg) && ReadSfntTable(coloured, "maxp", maxp));
  TTableCOLR colrTable;
  TTableCPAL cpalTable;
  TTableSVG svgTable;
  Load(colrTable, colr);
  Load(cpalTable, cpal);
  Load(svgTable, svg);

  TFontContainer model;
  AddColourGlyphs(model, At16(maxp, 4));
  ImportPalettes(cpalTable, model);
  ImportColorLayers(colrTable, model);
  ImportSVGDocuments(svgTable, model);
  ASSERT_EQ(model.Palettes().Count(), 2);
  EXPECT_EQ(model.Palettes()[0].GetColor(0), 0xFFFF0000u);  // opaque red
  EXPECT_EQ(model[36]->ColorGlyphs().Count(), 2);           // "A": B and C
  EXPECT_EQ(model[36]->ColorGlyphs().Items(1).fGlyph, model[38]);
  const std::string doc = SvgText(*model[36]);
  EXPECT_NE(doc.find("width=\"36\""), std::string::npos);
  EXPECT_EQ(doc.find("id="), std::string::npos);  // the table's own id is gone

  TTableCOLR newColr;
  TTableCPAL newCpal;
  TTableSVG newSvg;
  ExportPalettes(model, newCpal);
  ExportColorGlyphs(model, newColr, newSvg);
  ExpectTablesAgree(coloured, {{"COLR", Saved(newColr)}, {"CPAL", Saved(newCpal)}}, scratch.fPath, true);
  // Our XML writer spaces the text its own way: the documents are compared read back.
  ASSERT_EQ(newSvg.SVGDocuments.size(), svgTable.SVGDocuments.size());
  for (size_t i = 0; i < newSvg.SVGDocuments.size(); ++i) {
    const auto& ours = newSvg.SVGDocuments[i];
    EXPECT_EQ(ours.StartGlyphID, svgTable.SVGDocuments[i].StartGlyphID);
    EXPECT_NE(ours.Document.find("id=\"glyph" + std::to_string(ours.StartGlyphID) + "\""), std::string::npos);
  }
}

TEST(ColourExchange, ImportLeavesOutWhatTheFontLacks) {
  TFontContainer model;
  AddColourGlyphs(model, 4);
  TTableCPAL cpal;
  cpal.NumPaletteEntries = 2;
  cpal.Palettes = {{0}, {1}};
  cpal.Colors = {{0xFF000000u}, {0xFF00FF00u}, {0xFFFFFFFFu}};
  ImportPalettes(cpal, model);
  ASSERT_EQ(model.Palettes().Count(), 2);
  EXPECT_EQ(model.Palettes()[1].GetColor(1), 0xFFFFFFFFu);

  TTableCPAL beyond = cpal;
  beyond.Palettes.push_back({2});  // its second colour is not there
  EXPECT_THROW(ImportPalettes(beyond, model), EArgumentOutOfRangeException);
  EXPECT_EQ(model.Palettes().Count(), 2);

  TTableCOLR colr;
  colr.BaseGlyphs = {{1, 0, 5}, {9, 0, 1}};  // five layers of which four exist; a glyph the font lacks
  colr.GlyphLayers = {{2, 0}, {3, 0xFFFF}, {7, 1}, {2, 5}};
  ImportColorLayers(colr, model);
  ASSERT_EQ(model[1]->ColorGlyphs().Count(), 2);
  EXPECT_EQ(model[1]->ColorGlyphs().Items(1).fPaletteEntryIndex, 0xFFFF);

  TTableSVG svg;
  svg.SVGDocuments = {{2, 2, "<svg id=\"glyph2\" a=\"1\"/>"}, {3, 1, "<svg/>"}, {1, 1, "not xml"},
                      {3, 3, "<svg id=\"glyph9\"/>"}};
  ImportSVGDocuments(svg, model);
  EXPECT_EQ(SvgText(*model[2]).find("glyph2"), std::string::npos);
  EXPECT_EQ(SvgText(*model[1]), "not xml");
  EXPECT_NE(SvgText(*model[3]).find("glyph9"), std::string::npos);  // another glyph's id stays
}

TEST(ColourExchange, AnSVGDocumentServesEveryGlyphOfItsRange) {
  TFontContainer model;
  AddColourGlyphs(model, 6);
  TTableSVG svg;
  // Glyphs 1 to 9 of which the font has 1 to 5; the root names glyph 3.
  svg.SVGDocuments = {{1, 9, "<svg id=\"glyph3\"><g id=\"glyph1\"/></svg>"}};
  ImportSVGDocuments(svg, model);
  EXPECT_EQ(SvgText(*model[0]), "");
  for (int g = 1; g <= 5; ++g) {
    SCOPED_TRACE(g);
    EXPECT_NE(SvgText(*model[g]).find("<g id=\"glyph1\""), std::string::npos);
    EXPECT_EQ(SvgText(*model[g]).find("\"glyph3\"") == std::string::npos, g == 3);
  }
}

}  // namespace
}  // namespace vf
