// Real fonts' GDEF read into the real font container through its layout
// link: the glyph classes become the glyphs' OpenType types and the
// variation store lands in the container's store, judged by fontTools; the
// GDEF the container's feature set writes again decodes in fontTools as the
// original and passes the sanitizer.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/stream.h"
#include "layout/gdeffeaturesetreader.h"
#include "layout/opentypefeatureset.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/sanitizer.h"
#include "variation/fontmasters.h"
#include "variation/itemvariationstore.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

// The one script serves both runs below, and its first argument picks the mode.
std::string FontLinksPeerScript() {
  return test::FixtureText("layouttables_peer.py");
}

// The parameter is a font path that test::SystemFont resolves. An empty result fails the test
// instead of skipping it, so the fonts listed at the end must be installed.
class GDEFIntoFontContainer : public ::testing::TestWithParam<const char*> {};

TEST_P(GDEFIntoFontContainer, SetsGlyphTypesAndTheFontsStoreAsFontToolsDecodesThem) {
  const std::string path = test::SystemFont(GetParam());
  ASSERT_FALSE(path.empty()) << GetParam() << " is not installed";
  const test::TScratch folder("gdeflink");
  const std::string dump = folder.fPath + "/dump";
  // The "dump" run prints the decoded tables and also leaves the raw GDEF bytes in a file named
  // after the dump prefix, which is loaded further down.
  const test::TProcessResult tables = test::RunPython(FontLinksPeerScript(), {"dump", path, dump});
  ASSERT_EQ(tables.ExitCode, 0) << tables.Errors;
  const test::TProcessResult glyphs = test::RunPython(FontLinksPeerScript(), {"font", path});
  ASSERT_EQ(glyphs.ExitCode, 0) << glyphs.Errors;

  TFontContainer font;
  font.Init(false, 8);
  std::vector<std::string> names;
  std::map<int, int> classes;
  std::vector<std::array<int, 3>> deltas;
  // The -1 stays in place when the peer prints no "varstore" line, and the end of the test takes
  // that as a font without a variation store.
  int regions = -1, subtables = -1;
  font.BeginUpdate();
  // Both outputs are parsed as one stream. The newline between them keeps the last line of one
  // from running into the first line of the other.
  std::istringstream in(glyphs.Output + "\n" + tables.Output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    // A leading "gdef" is only a prefix, so "gdef class 5 1" is handled just like "class 5 1".
    if (kind == "gdef") words >> kind;
    if (kind == "axis") {
      std::string tag;
      double lo = 0, def = 0, hi = 0;
      words >> tag >> lo >> def >> hi;
      TVariationAxis& axis = font.VariationAxes().AddVariationAxis();
      axis.InitByTag(TTag(tag.c_str()));
      axis.minValue = lo, axis.defaultValue = def, axis.maxValue = hi;
      // The axis just added is the last one, hence Count() - 1 as its index. The masters are told
      // about each axis separately.
      font.FontMasters().AddVariationAxis(font.VariationAxes().Count() - 1);
    } else if (kind == "glyph") {
      std::string name;
      words >> name;
      names.push_back(name);
    } else if (kind == "class") {
      int glyph = 0, value = 0;
      words >> glyph >> value;
      classes[glyph] = value;
    } else if (kind == "varstore") {
      words >> regions >> subtables;
    } else if (kind == "delta") {
      std::array<int, 3> d{};
      words >> d[0] >> d[1] >> d[2];
      deltas.push_back(d);
    }
  }
  font.VariationAxes().RebuildIds();
  // The new font's .notdef and space take the first two names.
  ASSERT_GE(names.size(), 2u);
  // Names are assigned in the order the peer lists them, because the classes read from GDEF are
  // compared by glyph index below.
  for (size_t i = 0; i < names.size(); ++i) {
    TGlyphContainer* g = i < 2 ? font.Items(static_cast<int>(i)) : font.AddGlyph();
    g->SetName(names[i]);
  }
  font.EndUpdate(false);
  ASSERT_EQ(font.Count(), static_cast<int>(names.size()));
  ASSERT_FALSE(classes.empty());

  const std::vector<uint8_t> bytes = test::ReadFileBytes(dump + ".GDEF");
  // The stream is given a pointer and a length, so the named vector has to stay alive while the
  // reader works.
  TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  TGDEFOpenTypeFeatureSetReader(&font.GetFeatureSet()).LoadFromStream(stream);

  int wrong = 0;
  for (int i = 0; i < font.Count(); ++i) {
    const auto it = classes.find(i);
    // A glyph without a class line must stay gotAuto. The cast relies on the enum having the
    // numbering of GDEF glyph classes: 1 base, 2 ligature, 3 mark, 4 component.
    const TGlyphOpenTypeType expected =
        it == classes.end() ? TGlyphOpenTypeType::gotAuto : static_cast<TGlyphOpenTypeType>(it->second);
    // Each mismatch raises the counter but only the first five are printed; with 40 wrong glyphs
    // the check after the loop still reports 40.
    if (font.Items(i)->OTType() != expected && ++wrong <= 5)
      ADD_FAILURE() << "glyph " << i << " " << names[static_cast<size_t>(i)] << ": type "
                    << static_cast<int>(font.Items(i)->OTType()) << ", fontTools "
                    << static_cast<int>(expected);
  }
  EXPECT_EQ(wrong, 0);

  TMemoryStream written;
  font.GetFeatureSet().SaveToFontGDEFStream(written);
  // The written GDEF goes into the tables of the original font, and the result, sanitized.ttf in
  // the scratch folder, is what the peer decodes next.
  const test::TProcessResult sanitized = test::SanitizeWithTables(path, {{"GDEF", written.Bytes()}}, folder.fPath);
  EXPECT_EQ(sanitized.ExitCode, 0) << sanitized.Output << sanitized.Errors;
  const std::string gdefPeer = test::FixtureText("gdef_peer.py");
  const test::TProcessResult original = test::RunPython(gdefPeer, {path});
  const test::TProcessResult again = test::RunPython(gdefPeer, {folder.fPath + "/sanitized.ttf"});
  ASSERT_EQ(again.ExitCode, 0) << again.Errors;
  EXPECT_EQ(again.Output, original.Output);

  const TItemVariationStore& store = font.ItemVariationStore();
  // Without a store in the original, the container's store must be empty too, and there are no
  // deltas to compare.
  if (regions < 0) {
    EXPECT_TRUE(store.IsEmpty());
    return;
  }
  EXPECT_EQ(store.fVariationRegionList.Count(), regions);
  ASSERT_EQ(store.fItemVariationDataSubtables.Count(), subtables);
  ASSERT_FALSE(deltas.empty());
  TVarTuple at;  // the peer's location
  // This gives 0.7 for the first axis and -0.4 for the second. It has to match the location the
  // peer script uses, or the expected deltas belong to another point.
  for (int i = 0; i < font.VariationAxes().Count(); ++i) at.Add(0.7 - 1.1 * i);
  for (const auto& [outer, inner, delta] : deltas)
    EXPECT_EQ(store.GetDelta(at, outer, inner), delta) << "item " << outer << "/" << inner;
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, GDEFIntoFontContainer,
                         ::testing::Values("truetype/noto/NotoSans-Regular.ttf",
                                           "truetype/inter-vf/Inter.var.ttf"));

}  // namespace
}  // namespace vf
