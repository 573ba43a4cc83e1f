// Glyphs sources imported into a font: the glyphs, their layers, outlines,
// components and anchors, the groups, classes and kerning of the fixtures
// against glyphsLib's glyphs2ufo; packages against the file they came from;
// the rules of the glyph, layer and feature keys one by one; bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "geometry/contour.h"
#include "glyphspeer.h"
#include "interchange/glyphscompiler.h"
#include "interchange/glyphsparser.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "support/fixtures.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

const char* const kGlyphsSources[] = {"glyphs_dejavu_v2.glyphs",    "glyphs_dejavu_v3.glyphs",
                                      "glyphs_cantarell_v2.glyphs", "glyphs_cantarell_v3.glyphs",
                                      "glyphs_inter_v2.glyphs",     "glyphs_inter_v3.glyphs",
                                      "glyphs_layout_v3.glyphs",    "glyphs_layout_v2.glyphs"};

TEST(GlyphsGlyphs, FixturesGiveWhatGlyphs2ufoMakes) {
  for (const char* name : kGlyphsSources) {
    SCOPED_TRACE(name);
    TFontContainer font;
    test::ImportGlyphsFile(font, test::FixturePath(name));
    const std::vector<std::string> ours = test::NonEmptyLines(test::GlyphsGlyphData(font));
    const std::vector<std::string> peer = test::NonEmptyLines(test::PeerGlyphsGlyphData(test::FixturePath(name)));
    ASSERT_GT(peer.size(), 20u);
    EXPECT_EQ(test::LineDifference(peer, ours), "");
  }
}

}  // namespace
}  // namespace vf
