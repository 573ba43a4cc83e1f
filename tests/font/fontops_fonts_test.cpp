// Font-wide operations on the data of Debian's fonts, judged by fontTools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/namerecords.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

// Both tests run this one script: the first argument, "stat" or "pairs", picks the work, the
// second is the font, and the third is the file it leaves behind, while the records to parse come
// back on standard output.
std::string FontOpsPeerScript() { return test::FixtureText("fontops_peer.py"); }

std::string Number(double aValue) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", aValue);
  return text;
}

// Inter's variable font has a weight and a slant axis; its STAT values
// combine into exactly the named instances of its fvar table.
TEST(FontOpsFonts, InstancesFromInterStatAreItsNamedInstances) {
  const std::string path = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
  ASSERT_FALSE(path.empty()) << "fonts-inter-variable is not installed";
  const test::TScratch folder("fontopsstat");
  const std::string statPath = folder.fPath + "/STAT";
  const test::TProcessResult peer = test::RunPython(FontOpsPeerScript(), {"stat", path, statPath});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;

  TFontContainer font;
  font.Init(false, 8);
  std::vector<std::pair<int, std::string>> names;
  std::vector<std::string> expected;
  std::istringstream in(peer.Output);
  // Each line opens with a word for its kind, and lines of an unknown kind are passed over.
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "axis") {
      std::string tag;
      double lo = 0, def = 0, hi = 0;
      words >> tag >> lo >> def >> hi;
      TVariationAxis& axis = font.AddVariationAxis(-1, false);
      axis.InitByTag(TTag(tag.c_str()));
      axis.minValue = lo, axis.defaultValue = def, axis.maxValue = hi;
    } else if (kind == "name") {
      int id = 0;
      words >> id;
      std::string text;
      std::getline(words, text);
      // getline leaves the separating space in front, which substr(1) drops; a name with nothing
      // after its number gives an empty text, where substr(1) would throw.
      names.emplace_back(id, text.empty() ? text : text.substr(1));
    } else if (kind == "instance") {
      std::string text;
      std::getline(words, text);
      expected.push_back(text.substr(1));
    }
  }
  ASSERT_EQ(font.VariationAxes().Used(), 2);
  TVarCoordinates defaults;
  // The defaults are read from the axes, so this has to follow the loop that adds them.
  font.VariationAxes().DefaultCoordinates(defaults);
  font.DefaultMaster()->SetCoordinates(defaults);

  const std::vector<uint8_t> stat = test::ReadFileBytes(statPath);
  TReadOnlyMemoryStream stream(stat.data(), static_cast<int64_t>(stat.size()));
  font.StyleAttributes().LoadFromFontStream(stream);
  // A STAT table holds only name IDs, so the labels that make up the style names have to be handed
  // in after the table is loaded.
  for (const auto& [id, text] : names) font.StyleAttributes().ProcessNaming(DefaultNameLanguage, id, text);
  ASSERT_GT(font.StyleAttributes().StatAxisValues.Count(), 0);

  TVarInstances generated(font.VariationAxes());
  font.GenerateInstancesFromAxisValues(generated);
  std::vector<std::string> actual;
  for (int i = 0; i < generated.Count(); ++i) {
    std::string text = generated[i].StyleName().GetDefaultName() + "|";
    for (int a = 0; a < font.VariationAxes().Count(); ++a) {
      const TVariationAxis& axis = font.VariationAxes()[a];
      // Instance coordinates are kept in design space under the axis's LocationIndex, so each is
      // converted back to user units to give texts such as "Thin Italic|100,-10".
      text += (a ? "," : "") + Number(axis.DesignSpaceToUser(generated[i].Coordinates()[axis.LocationIndex()]));
    }
    actual.push_back(text);
  }
  // Sorted by coordinates, lowest weight first.
  EXPECT_EQ(actual.front(), "Thin Italic|100,-10");
  // Both lists are sorted because the order of the named instances is not under test; this must
  // come after the check of front(), which depends on the generated order. Comparing whole vectors
  // also catches an instance made twice.
  std::sort(actual.begin(), actual.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(actual, expected);
}

// The pair file of a font with DejaVu Sans's glyph names and character map
// is the one fontTools derives from the font; read back into the same font
// with its names cleared it gives every listed glyph its name again.
TEST(FontOpsFonts, PairFileOfDejaVuSansMatchesFontToolsAndReadsBack) {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(path.empty()) << "fonts-dejavu-core is not installed";
  const test::TScratch folder("fontopspairs");
  const std::string expectedPath = folder.fPath + "/expected.txt";
  const test::TProcessResult peer = test::RunPython(FontOpsPeerScript(), {"pairs", path, expectedPath});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;

  TFontContainer font;
  font.Init(false, 8);
  font.BeginUpdate();
  TIntegerList initial;
  initial.Add(0x20);
  initial.Add(0xA0);
  // The stored file may hold only pairs the script reports, so the new font's own mappings of
  // these two code points go before the "map" lines are applied.
  font.DeleteCharactersByCodepoint(initial);
  std::map<std::string, int> indexOf;
  std::vector<std::pair<int, std::string>> maps;
  std::istringstream in(peer.Output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, name;
    words >> kind;
    if (kind == "glyph") {
      words >> name;
      const int index = static_cast<int>(indexOf.size());
      // Glyphs the new font already has are renamed before others are appended, so a glyph's index
      // equals its place in the script's output. This needs unique names: a repeated one would not
      // grow indexOf, and the next glyph would land on the same index.
      TGlyphContainer* glyph = index < font.Count() ? font.Items(index) : font.AddGlyph();
      glyph->SetName(name);
      indexOf.emplace(name, index);
    } else if (kind == "map") {
      int cp = 0;
      words >> cp >> name;
      maps.emplace_back(cp, name);
      // at() throws for an unknown name, so a glyph's line has to come before the map lines that
      // use it.
      font.AddCharacter(cp, indexOf.at(name));
    }
  }
  font.EndUpdate(false);
  ASSERT_GT(maps.size(), 1000u);

  const std::string storedPath = folder.fPath + "/stored.txt";
  font.StoreCodepointGlyphNamePairs(storedPath);
  const std::vector<uint8_t> stored = test::ReadFileBytes(storedPath);
  const std::vector<uint8_t> expected = test::ReadFileBytes(expectedPath);
  EXPECT_EQ(std::string(stored.begin(), stored.end()), std::string(expected.begin(), expected.end()));

  font.BeginUpdate();
  // With the names gone, any name found below must have come from the pair file.
  font.ClearGlyphNames();
  font.EndUpdate(false);
  // Reads the script's file rather than the stored one, so loading is judged on its own even when
  // the comparison above has failed.
  font.LoadCodepointGlyphNamePairs(expectedPath);
  const std::string text(expected.begin(), expected.end());
  int named = 0;
  for (const auto& [cp, name] : maps) {
    // Only glyphs the file lists can get their names back. The separator before and the line end
    // after make the search match whole names: ";A" with its line end is not found in a line
    // ending in ";AE".
    if (text.find(";" + name + "\r\n") == std::string::npos) continue;
    TGlyphContainer* glyph = nullptr;
    ASSERT_TRUE(font.GlyphByCodepoint(cp, glyph));
    EXPECT_EQ(glyph->Name(), name) << cp;
    ++named;
  }
  // Guards against a pass in which the loop skipped nearly everything.
  EXPECT_GT(named, 1000);
}

}  // namespace
}  // namespace vf
