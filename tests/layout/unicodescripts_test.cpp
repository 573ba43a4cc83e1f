#include "layout/unicodescripts.h"

#include <gtest/gtest.h>

#include "fontdata/opentypetags.h"
#include "foundation/stream.h"
#include "support/fixtures.h"

namespace vf {
namespace {

std::string ScriptsFile() { return std::string(VF_BUILD_DATA_DIR) + "/Unicode/Scripts.txt"; }

const TUnicodeScripts& DatabaseScripts() {
  static const TUnicodeScripts* scripts = [] {
    auto* s = new TUnicodeScripts();
    s->LoadFromFile(ScriptsFile());
    return s;
  }();
  return *scripts;
}

TEST(UnicodeScripts, LooksUpTheScriptsFile) {
  const TUnicodeScripts& scripts = DatabaseScripts();
  ASSERT_GT(scripts.Count(), 2000);
  for (int i = 1; i < scripts.Count(); ++i) ASSERT_LE(scripts.Items(i - 1).StartCode, scripts.Items(i).StartCode);
  struct TCase {
    int32_t CodePoint;
    const char* Name;
    uint32_t Script;
  } const cases[] = {
      {0x0041, "Latin", OTTag("latn")},         {0x0020, "Common", cScriptCommon},
      {0x0301, "Inherited", cScriptInherited},  {0x0915, "Devanagari", OTTag("dev2")},
      {0x0B15, "Oriya", OTTag("orya")},         {0x10300, "Old Italic", OTTag("ital")},
      {0xA840, "Phags-Pa", OTTag("phag")},      {0x1401, "Canadian Aboriginal", cScriptKnownWithoutTag},
      {0x3042, "Hiragana", OTTag("kana")},      {0x10FFFD, "", 0},
  };
  for (const TCase& c : cases) {
    const TUnicodeScript* block = scripts.GetScriptBlock(c.CodePoint);
    if (!*c.Name) {
      EXPECT_EQ(block, nullptr) << std::hex << c.CodePoint;
      continue;
    }
    ASSERT_NE(block, nullptr) << std::hex << c.CodePoint;
    EXPECT_EQ(block->Name, c.Name);
    EXPECT_EQ(block->Script, c.Script) << c.Name;
    EXPECT_LE(block->StartCode, c.CodePoint);
    EXPECT_GE(block->EndCode, c.CodePoint);
  }
}

TEST(UnicodeScripts, SkipsMalformedLinesAndSorts) {
  TUnicodeScripts scripts;
  scripts.LoadFromLines({
      "# a comment ; Latin",
      "0100..017F ; Latin # L& [128]",
      "0041..005A    ; Latin # L&  [26] LATIN CAPITAL LETTER A..",
      "00B5 ; Greek",             // a single code point, no comment
      "  ; Latin",                // no range
      "005A..0041 ; Latin",       // end below start
      "XYZ ; Latin",              // not hexadecimal
      "0030..; Common",           // missing end
      "0300..036F Inherited",     // no separator
      "80000000 ; Latin",         // negative
      "0600..06FF ; Zzzz_Qqqq",   // unknown name
      "",
  });
  ASSERT_EQ(scripts.Count(), 4);
  EXPECT_EQ(scripts.Items(0).StartCode, 0x41);
  EXPECT_EQ(scripts.Items(1).StartCode, 0xB5);
  EXPECT_EQ(scripts.Items(1).EndCode, 0xB5);
  EXPECT_EQ(scripts.Items(3).Script, cScriptNone);
  EXPECT_EQ(scripts.Items(3).Name, "Zzzz Qqqq");
  EXPECT_EQ(scripts.GetScriptBlock(0x40), nullptr);
  EXPECT_EQ(scripts.GetScriptBlock(0x80), nullptr);
  ASSERT_NE(scripts.GetScriptBlock(0x17F), nullptr);
  EXPECT_EQ(scripts.GetScriptBlock(0x17F)->StartCode, 0x100);
}

TEST(UnicodeScripts, MissingFileOnlyClearsAndCutFilesKeepWholeLines) {
  TUnicodeScripts scripts;
  scripts.LoadFromLines({"0041..005A ; Latin"});
  scripts.LoadFromFile("/nonexistent/Scripts.txt");
  EXPECT_EQ(scripts.Count(), 0);
  EXPECT_EQ(TUnicodeScripts().GetScriptBlock(0x41), nullptr);

  // A file cut in the middle of a line: the cut line is read as far as it goes.
  const std::string text = "0041..005A ; Latin # L&\n0391..03A9 ; Gre";
  TReadOnlyMemoryStream stream(text.data(), static_cast<int64_t>(text.size()));
  scripts.LoadFromStream(stream);
  ASSERT_EQ(scripts.Count(), 2);
  EXPECT_EQ(scripts.Items(1).Name, "Gre");
  EXPECT_EQ(scripts.Items(1).Script, cScriptNone);
}

}  // namespace
}  // namespace vf
