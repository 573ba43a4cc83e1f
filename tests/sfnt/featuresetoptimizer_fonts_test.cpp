// The after-load pass on real fonts: Noto Sans and DejaVu Sans imported
// without the pass, shaped through the feature set, then tidied by the pass
// and shaped again. The pass merges and names anchor classes and drops
// duplicate features; the glyphs and their positions stay the same.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opentypetags.h"
#include "layout/featuresetoptimizer.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutservices.h"
#include "layout/opentypefeatureset.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// Every glyph of the shaped text: its index and its four position values.
std::string Shape(TFontContainer& aFont, const std::u32string& aText) {
  TScriptSegment segment;
  segment.fScript = OTTag("latn");
  for (const char32_t c : aText) {
    TGlyphContainer* glyph = nullptr;
    if (!aFont.GlyphByCodepoint(static_cast<int32_t>(c), glyph)) glyph = aFont[0];
    segment.Add(nullptr, glyph)->fOTType = glyph->OTTypeUsed();
  }
  aFont.GetFeatureSet().ApplyToRun(segment, TOpenTypeFeatureTagRecList(), 0, true);
  std::string out;
  for (int i = 0; i < segment.Count(); ++i) {
    const TGlyphPositioning& p = *segment.Items(i);
    out += std::to_string(p.fGlyph->GetGlyphIndex()) + "@" + std::to_string(p.fXPlacementVal) + "," +
           std::to_string(p.fYPlacementVal) + "+" + std::to_string(p.fXAdvance) + " ";
  }
  return out;
}

struct TOptimizedFont {
  const char* Path;
  std::set<std::string> Names;  // anchor class names the pass gives
};

void PrintTo(const TOptimizedFont& aFont, std::ostream* aOut) { *aOut << aFont.Path; }

class OptimizedFonts : public ::testing::TestWithParam<TOptimizedFont> {};

TEST_P(OptimizedFonts, AnchorClassesMergedAndNamedShapingUnchanged) {
  const std::string path = test::SystemFont(GetParam().Path);
  ASSERT_FALSE(path.empty()) << GetParam().Path << " is not installed";
  RegisterLayoutServices();
  TFontContainer font;
  {
    // Read without the pass.
    std::unique_ptr<IFeatureSetOptimizer> optimizer = RegisterFeatureSetOptimizer(nullptr);
    TOpenTypeImporter importer(font);
    try {
      importer.ImportFromFile(path);
    } catch (...) {
      RegisterFeatureSetOptimizer(std::move(optimizer));
      throw;
    }
    RegisterFeatureSetOptimizer(std::move(optimizer));
  }
  const std::vector<std::u32string> texts = {
      U"a\u0301 e\u0323\u0302 o\u031B\u0301 d\u0323 s\u0323\u0307 A\u030A\u0301 i\u0328 u\u0308\u0304",
      U"c\u0327 g\u030C t\u0315 \u0438\u0306 \u03B1\u0301 office AVATAR To. f\u0300"};
  std::vector<std::string> before;
  for (const std::u32string& text : texts) before.push_back(Shape(font, text));

  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  const int classesBefore = set.fAnchorClasses.Count();
  const int featuresBefore = set.fFeatures.Count();
  set.PrepareAfterLoad();
  std::set<std::string> names;
  for (int i = 0; i < set.fAnchorClasses.Count(); ++i) names.insert(set.fAnchorClasses[i].fName);
  for (const std::string& name : GetParam().Names) EXPECT_TRUE(names.count(name)) << name;
  EXPECT_LT(set.fAnchorClasses.Count(), classesBefore);
  EXPECT_LE(set.fFeatures.Count(), featuresBefore);
  for (size_t t = 0; t < texts.size(); ++t) EXPECT_EQ(Shape(font, texts[t]), before[t]) << t;
  // Shaping moved marks at all: the texts test the anchors.
  EXPECT_TRUE(std::regex_search(before[0], std::regex("@-?[1-9]"))) << before[0];
}

INSTANTIATE_TEST_SUITE_P(Debian, OptimizedFonts,
                         ::testing::Values(TOptimizedFont{"truetype/noto/NotoSans-Regular.ttf",
                                                          {"top", "bottom", "caronslovak", "stroke"}},
                                           TOptimizedFont{"truetype/dejavu/DejaVuSans.ttf",
                                                          {"top", "bottom", "cedilla", "ogonek", "hook"}}),
                         [](const auto& aInfo) {
                           std::string n = aInfo.param.Path;
                           n = n.substr(n.rfind('/') + 1);
                           return test::TestNameOf(n);
                         });

}  // namespace
}  // namespace vf
