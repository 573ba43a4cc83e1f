// The TrueType-to-CFF converter: DejaVu Sans's quadratic outlines written as
// charstrings that fontTools decodes to the same outlines raised to cubic,
// the font with CFF in place of glyf passing the sanitizer, and the values
// the font entry takes from the model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "fontdata/globalmetrics.h"
#include "foundation/stream.h"
#include "sfnt/cfffont.h"
#include "sfnt/cfftable.h"
#include "sfnt/opentypeimporter.h"
#include "sfnt/truetypetocff.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/sanitizer.h"
#include "variation/fontmasters.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

using test::TProcessResult;

// The CFF table of the font's default master, the names derived and the
// outlines made cubic and decomposed first as the export does.
std::vector<uint8_t> ConvertToCFF(TFontContainer& aFont, TTableCFF& aTable) {
  // Both changes happen inside one update pair and before anything is measured, because the steps
  // below read the names and outlines as these calls leave them.
  aFont.BeginUpdate();
  aFont.AutoCalcNaming(false, true, true);
  aFont.ForceCubicBezierCurves();
  aFont.EndUpdate();
  TFontMaster* master = aFont.FontMasters().DefaultMaster();
  // Computed only after the outlines have become cubic, so the bounding box and the other derived
  // values describe the curves that get written.
  const TCalculatedProperties properties = aFont.CalcCalculatedProperties(master);
  // The converter fills the caller's aTable, so after this function a test can inspect the entry
  // in memory as well as the bytes returned here.
  TTrueTypeToCFFConverter converter(aFont, aTable, properties, master);
  converter.Convert();
  TMemoryStream out;
  aTable.SaveToStream(out);
  return out.Bytes();
}

TEST(TrueTypeToCFF, DejaVuSansBecomesCharstringsOfItsOutlinesRaisedToCubic) {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(path.empty());
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.ImportFromFile(path);
  // Counted before conversion; the number of glyphs the peer reports is checked against it further
  // down.
  const int32_t glyphs = font.Count();
  TTableCFF table(TTag('C', 'F', 'F', ' '));
  const std::vector<uint8_t> cff = ConvertToCFF(font, table);

  test::TScratch scratch("truetypetocff_dejavu");
  // A table tag has four characters, hence the trailing space in the name.
  const TProcessResult sanitized = test::SanitizeWithTables(path, {{"CFF ", cff}}, scratch.fPath, true);
  EXPECT_EQ(sanitized.ExitCode, 0) << sanitized.Output << sanitized.Errors;

  const std::string otf = scratch.fPath + "/sanitized.ttf";
  // Every glyph under VF_FULL_SWEEP=1, else every third.
  const char* sweep = std::getenv("VF_FULL_SWEEP");
  // Only the exact value "1" selects every glyph; an unset variable or another value keeps the
  // step of three.
  const int step = sweep && std::string(sweep) == "1" ? 1 : 3;
  const TProcessResult compared = test::RunPython(test::FixtureText("truetypetocff_peer.py"),
                                                  {"compare", path, otf, std::to_string(step)});
  ASSERT_EQ(compared.ExitCode, 0) << compared.Errors;
  // The first output line gives the number of glyphs compared. The division rounds up because
  // glyph 0 is included: 10 glyphs at step 3 are 0, 3, 6 and 9, and (10 + 2) / 3 is 4. Checking it
  // catches a peer that compared too little and so found no difference.
  EXPECT_EQ(compared.Output.substr(0, compared.Output.find('\n')),
            "glyphs " + std::to_string((glyphs + step - 1) / step));
  // After the count the peer lists differences, and a lone newline means there are none. The cut
  // at 2000 characters only keeps a failure message short.
  EXPECT_EQ(compared.Output.substr(compared.Output.find('\n') + 1, 2000), "\n");

  // The Top DICT as fontTools reads it.
  test::WriteFileBytes(scratch.fPath + "/cff.bin", cff);
  const TProcessResult top = test::RunPython(test::FixtureText("cff_peer.py"), {"table", scratch.fPath + "/cff.bin"});
  ASSERT_EQ(top.ExitCode, 0) << top.Errors;
  const TCFFFontEntry& entry = table.CFFFont().GetItem(0);
  // The names as the export derives them: "Book" is no style-linking style.
  EXPECT_EQ(entry.fFontName, "DejaVuSans-Book");
  EXPECT_EQ(entry.fFullFontName, "DejaVu Sans Book");
  EXPECT_NE(top.Output.find("name DejaVuSans-Book\n"), std::string::npos);
  EXPECT_NE(top.Output.find("top version " + font.GlobalMetrics().fFontRevision.ToFontVersionString() + "\n"),
            std::string::npos);
  // Searched as one string, so the two lines must follow each other in this order. The written
  // family name has lost its spaces.
  EXPECT_NE(top.Output.find("top Weight Regular\ntop FamilyName DejaVuSansBook\n"), std::string::npos)
      << top.Output.substr(0, 400);
  // The nominal width depends on the font's own widths, so it is taken from the entry here; the
  // cases below fix it at 480 through AvgCharWidth.
  EXPECT_NE(top.Output.find("private 200 " + std::to_string(entry.fNominalWidthX) + " -15 -15\n"), std::string::npos);
}

// A new font whose default instance and master carry the values of a case.
struct TConverterCase {
  // Becomes the suffix of the GoogleTest name, so it must be unique among the cases and hold only
  // letters, digits and underscores.
  const char* Name;
  std::string FullName;
  int WeightClass;
  int Selection;
  int UnderlinePosition, UnderlineThickness;
  std::string Subfamily;
  // What the entry holds.
  std::string StoredFullName;
  bool ForceBold;
  // The given position lowered by half the thickness: -75 and 50 give -75 - 25 = -100.
  int StoredUnderlinePosition;
  bool AskFontTools = false;  // also read the written Top DICT with fontTools
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TConverterCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TConverterCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class TrueTypeToCFFEntry : public ::testing::TestWithParam<TConverterCase> {};

// Each value is planted where the converter looks for it: names in the name lists, weight and
// selection in the default instance, underline in the default master, widths and box in the
// calculated properties.
TEST_P(TrueTypeToCFFEntry, TakesTheModelValues) {
  const TConverterCase& c = GetParam();
  TFontContainer font;
  font.Init(false, 8);
  font.BeginUpdate();
  font.ForceCubicBezierCurves();
  font.EndUpdate();
  font.GlobalMetrics().fUnitsPerEm = 2048;
  font.GlobalMetrics().fFontRevision.Major = 2;
  // 37 thousandths must come out as "2.037", which shows that the fraction is padded with zeros to
  // three digits.
  font.GlobalMetrics().fFontRevision.SetFractionThousandths(37);
  // In the name table, ID 4 is the full name and ID 2 the subfamily.
  font.GetSingleNameListByNameID(4)->SetDefaultName(c.FullName);
  font.GetSingleNameListByNameID(2)->SetDefaultName(c.Subfamily);
  TVarInstance& instance = *font.GetDefaultVarInstance();
  instance.SetWeightClass(c.WeightClass);
  // The selection has the bits of fsSelection in OS/2: 1 is italic, 32 bold and 64 regular, so 33
  // is bold italic.
  instance.SetSelection(c.Selection);
  TFontMaster& master = *font.FontMasters().DefaultMaster();
  master.Metrics().f_undo = c.UnderlinePosition;
  master.Metrics().f_unds = c.UnderlineThickness;
  TCalculatedProperties properties;
  properties.AvgCharWidth = 480;
  // The order is left, top, right, bottom. Top receives the smaller y value, as the checks of
  // fFontBBox show.
  properties.BoundingBoxInfo.BoundingBox = {-10.5, -200.4, 1000.5, 900.6};

  TTableCFF table(TTag('C', 'F', 'F', ' '));
  TTrueTypeToCFFConverter converter(font, table, properties, &master);
  converter.Convert();
  ASSERT_EQ(table.CFFFont().Count(), 1);
  const TCFFFontEntry& entry = table.CFFFont().GetItem(0);
  EXPECT_EQ(entry.fFullFontName, c.StoredFullName);
  EXPECT_EQ(entry.fForceBold, c.ForceBold);
  EXPECT_EQ(entry.fUnderlinePosition, c.StoredUnderlinePosition);
  EXPECT_EQ(entry.fUnderlineThickness, c.UnderlineThickness);
  // The weight string is the subfamily name, not a word derived from the weight class.
  EXPECT_EQ(entry.fWeight, c.Subfamily);
  EXPECT_EQ(entry.fVersion, "2.037");
  EXPECT_EQ(entry.fDefaultWidthX, 200);
  EXPECT_EQ(entry.fNominalWidthX, 480);
  // Rounded halves to even.
  EXPECT_EQ(entry.fFontBBox.Left, -10);
  EXPECT_EQ(entry.fFontBBox.Top, -200);
  EXPECT_EQ(entry.fFontBBox.Right, 1000);
  EXPECT_EQ(entry.fFontBBox.Bottom, 901);
  // The scale is one over the units per em. The entry holds the vertical scale at index 4, while
  // the matrix printed by the peer has it in fourth place.
  EXPECT_DOUBLE_EQ(entry.Matrix2[0], 1.0 / 2048);
  EXPECT_DOUBLE_EQ(entry.Matrix2[4], 1.0 / 2048);
  EXPECT_EQ(entry.fCharSet->fGlyphNames, (std::vector<std::string>{".notdef", "space"}));
  EXPECT_EQ(table.GetGlyphName(1), "space");

  // The written Top DICT, read by fontTools.
  if (!c.AskFontTools) return;
  TMemoryStream out;
  table.SaveToStream(out);
  test::TScratch scratch("truetypetocff_entry");
  test::WriteFileBytes(scratch.fPath + "/cff.bin", out.Bytes());
  const TProcessResult r = test::RunPython(test::FixtureText("cff_peer.py"), {"table", scratch.fPath + "/cff.bin"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  // Spaces are dropped when the Top DICT is written, though the entry keeps them: "Bold Italic" is
  // read back as "BoldItalic".
  std::string weight = c.Subfamily;
  std::erase(weight, ' ');
  EXPECT_NE(r.Output.find("top Weight " + weight + "\n"), std::string::npos) << r.Output.substr(0, 300);
  EXPECT_NE(r.Output.find("top UnderlinePosition " + std::to_string(c.StoredUnderlinePosition) + "\n"),
            std::string::npos);
  // 1 / 2048 is 0.00048828125, printed with six significant digits.
  EXPECT_NE(r.Output.find("matrix 0.000488281 0 0 0.000488281 0 0\n"), std::string::npos);
  EXPECT_NE(r.Output.find("private 200 480 -15 -15\n"), std::string::npos);
}

const std::string k30 = "Abcdefghij Klmnopqrst Uvwxyz12";  // 30 characters
const std::string k26 = "Abcdefghij Klmnopqrst Uvwx";

// The cases sit on the limits. Full names are cut to 26 characters, not bytes: "Ä" counts as one
// and leaves room for 25 more. Force bold needs a weight of at least 600 or selection bit 32, so
// 599 passes only with the bit. A thickness of 51 stores -100 just as 50 does, the half unit being
// lost, and 20 gives -75 - 10 = -85.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrueTypeToCFFEntry,
    ::testing::Values(TConverterCase{"FullName30", k30, 400, 64, -75, 50, "Regular", k26, false, -100},
                      TConverterCase{"FullName26", k26, 400, 64, -75, 50, "Regular", k26, false, -100},
                      TConverterCase{"FullNameUtf8", "Ä" + k30, 400, 64, -75, 50, "Regular", "Ä" + k26.substr(0, 25),
                                     false, -100},
                      TConverterCase{"Weight600", k26, 600, 64, -75, 50, "Regular", k26, true, -100},
                      TConverterCase{"Weight599Bold", k26, 599, 32, -75, 50, "Bold", k26, true, -100},
                      TConverterCase{"Weight599", k26, 599, 0, -75, 50, "Regular", k26, false, -100},
                      TConverterCase{"Underline51", k26, 400, 64, -75, 51, "Regular", k26, false, -100, true},
                      TConverterCase{"Underline20", k26, 400, 64, -75, 20, "Regular", k26, false, -85, true},
                      TConverterCase{"BoldItalic", k26, 700, 33, -75, 50, "Bold Italic", k26, true, -100, true}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A PANOSE proportion of 9 means monospaced only under family type 2. The same digit under family
// type 3 must not mark the font as fixed pitch, so both numbers have to be tested.
TEST(TrueTypeToCFF, FixedPitchFromThePanose) {
  for (const auto& [familyType, proportion, fixed] : {std::tuple{2, 9, true}, {2, 3, false}, {3, 9, false}}) {
    TFontContainer font;
    font.Init(false, 8);
    TPanose panose;
    panose.FamilyType = static_cast<uint8_t>(familyType);
    panose.Proportion = static_cast<uint8_t>(proportion);
    font.GetDefaultVarInstance()->SetPanose(panose);
    TTableCFF table(TTag('C', 'F', 'F', ' '));
    TTrueTypeToCFFConverter converter(font, table, TCalculatedProperties(), font.FontMasters().DefaultMaster());
    converter.Convert();
    EXPECT_EQ(table.CFFFont().GetItem(0).fIsFixedPitch, fixed) << familyType << " " << proportion;
  }
}

TEST(TrueTypeToCFF, ComponentsLeftInALayerAreRefused) {
  TFontContainer font;
  font.Init(false, 8);
  // Built before the component is added, yet the later call must notice it, so the source has to
  // read the layer when an outline is asked for.
  TFontLayerGlyphSource source(font, font.FontMasters().DefaultMaster());
  ASSERT_EQ(source.GlyphCount(), 2);
  EXPECT_EQ(source.GlyphName(1), "space");
  // The same glyph gives an outline while it has no component, which ties the exception below to
  // the component alone.
  EXPECT_NE(source.GlyphOutline(1), nullptr);
  font.BeginUpdate();
  font[1]->Layers().DefaultMaster()->Outline().Elements().AddComponent()->Component().GlyphIndexOrg = 0;
  font.EndUpdate();
  // The message carries both index and name, so a failed export can be traced to its glyph.
  EXPECT_EQ(test::ExceptionMessage([&] { source.GlyphOutline(1); }),
            "CFF charstrings need decomposed outlines (glyph 1, space)");
}

}  // namespace
}  // namespace vf
