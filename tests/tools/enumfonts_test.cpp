// The installed-font list: fontconfig's scalable families and styles, as
// fc-list lists them, each once, families in order ignoring case.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "platform/fontfaces.h"
#include "support/peers.h"
#include "tools/enumfonts.h"

namespace vf {
namespace {

// Checks the list twice: built by default against the scalable faces fontconfig reports, then
// built from five given pairs, where merging, order and lookup can be read off exactly. The first
// test needs DejaVu Sans with a bold style installed.
TEST(EnumFonts, TheListIsFcListsScalableFamiliesAndStyles) {
  std::set<std::pair<std::string, std::string>> expected;
  for (const test::TFontconfigFace& face : test::FontconfigFaces())
    if (face.Scalable) expected.emplace(face.Family, face.Style);
  ASSERT_FALSE(expected.empty()) << "fc-list lists no fonts";
  const TEnumFonts fonts;
  std::set<std::pair<std::string, std::string>> listed;
  std::string previous;
  for (int i = 0; i < fonts.FontCount(); ++i) {
    const TEnumFont& font = fonts.EnumFont(i);
    // emplace answers false for a pair already in the set, so a repeat fails here; the set
    // comparison below could not see it.
    EXPECT_TRUE(listed.emplace(font.FaceName, font.Style).second) << font.FaceName << " " << font.Style;
    std::string folded = font.FaceName;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_LE(previous, folded);
    previous = folded;
  }
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(fonts.Exists("dejavu sans"));
  EXPECT_TRUE(fonts.Exists("DejaVu Sans", "bold"));
  EXPECT_FALSE(fonts.Exists("DejaVu Sans", "Heavy Outline"));
}

TEST(EnumFonts, FacesMatchOnTheirFirst31CharactersIgnoringCase) {
  const std::string longName = "Quillstone Extraordinarily Long Family";  // 38 characters
  // The pairs beta/Bold and BETA/bold merge under the spelling given first, so five pairs leave
  // four entries.
  TEnumFonts fonts({{longName, "Regular"}, {"beta", "Bold"}, {"Alpha", "Regular"}, {"BETA", "bold"},
                    {"Beta", "Italic"}});
  ASSERT_EQ(fonts.FontCount(), 4);
  EXPECT_EQ(fonts.EnumFont(0).FaceName, "Alpha");
  EXPECT_EQ(fonts.EnumFont(1).FaceName, "beta");
  EXPECT_EQ(fonts.EnumFont(2).Style, "Italic");
  EXPECT_EQ(fonts.EnumFont(3).FaceName, longName);
  EXPECT_TRUE(fonts.Exists(longName));
  // The first 31 characters end after "Long", so the differing tails do not count.
  EXPECT_TRUE(fonts.Exists("QUILLSTONE EXTRAORDINARILY LONG something else"));
  EXPECT_TRUE(fonts.Exists(longName, "REGULAR"));
  // With 26 characters this name is shorter than the 31 compared, and a mere prefix does not
  // match.
  EXPECT_FALSE(fonts.Exists("Quillstone Extraordinarily", "Regular"));
  fonts.Add("Gamma", "Light");
  EXPECT_TRUE(fonts.Exists("gamma", "light"));
  fonts.Clear();
  EXPECT_EQ(fonts.FontCount(), 0);
}

}  // namespace
}  // namespace vf
