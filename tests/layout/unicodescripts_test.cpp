/*
 * Checks how TUnicodeScripts parses lines of the form "range ; name # comment" into blocks sorted
 * by start code, and how a code point is then looked up in them. Two tests read the real scripts
 * file through one shared object. The other three feed a few lines to an object of their own, to
 * pin down what is dropped, what is kept and what clears the list. The last test compares the
 * answers with those of a Python script over the whole code range.
 */
#include "layout/unicodescripts.h"
#include "vfpaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "fontdata/opentypetags.h"
#include "foundation/stream.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

std::string ScriptsFile() { return std::string(VF_BUILD_DATA_DIR) + "/Unicode/Scripts.txt"; }

// Loaded on the first call; the const reference keeps the tests from changing what they share.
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
  // A file that could not be opened leaves the list empty, so the count is checked before the
  // cases.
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
  // Four of the twelve lines survive, ordered by start code: 41, B5, 100, 600, although 100 was
  // given first. An unknown name does not drop its line.
  ASSERT_EQ(scripts.Count(), 4);
  EXPECT_EQ(scripts.Items(0).StartCode, 0x41);
  EXPECT_EQ(scripts.Items(1).StartCode, 0xB5);
  EXPECT_EQ(scripts.Items(1).EndCode, 0xB5);
  EXPECT_EQ(scripts.Items(3).Script, cScriptNone);
  EXPECT_EQ(scripts.Items(3).Name, "Zzzz Qqqq");
  EXPECT_EQ(scripts.GetScriptBlock(0x40), nullptr);
  // 80 falls between the blocks 41..5A and B5, while 17F is the last code of 100..17F and still
  // belongs to it.
  EXPECT_EQ(scripts.GetScriptBlock(0x80), nullptr);
  ASSERT_NE(scripts.GetScriptBlock(0x17F), nullptr);
  EXPECT_EQ(scripts.GetScriptBlock(0x17F)->StartCode, 0x100);
}

TEST(UnicodeScripts, MissingFileOnlyClearsAndCutFilesKeepWholeLines) {
  TUnicodeScripts scripts;
  scripts.LoadFromLines({"0041..005A ; Latin"});
  // Loading a file that does not exist drops the Latin block loaded just before.
  scripts.LoadFromFile("/nonexistent/Scripts.txt");
  EXPECT_EQ(scripts.Count(), 0);
  EXPECT_EQ(TUnicodeScripts().GetScriptBlock(0x41), nullptr);

  // A file cut in the middle of a line: the cut line is read as far as it goes.
  const std::string text = "0041..005A ; Latin # L&\n0391..03A9 ; Gre";
  TReadOnlyMemoryStream stream(text.data(), static_cast<int64_t>(text.size()));
  scripts.LoadFromStream(stream);
  // The last line has no line end and still counts; Gre is no known script name, so its range
  // carries cScriptNone.
  ASSERT_EQ(scripts.Count(), 2);
  EXPECT_EQ(scripts.Items(1).Name, "Gre");
  EXPECT_EQ(scripts.Items(1).Script, cScriptNone);
}

TEST(UnicodeScripts, RangesWithoutANameKeepScriptZeroAndScriptsAreListedOnce) {
  TUnicodeScripts scripts;
  scripts.LoadFromLines({
      "0041..005A ; Latin # L&",
      "0030 ; Common # Nd",
      "0061 ; Latin",
      "0100..017F",       // no separator: a range without a name
      "00C0 ;  # Lu",     // no name
      "0300..036F Inherited",  // the end is not hexadecimal
      "0400 ; Cyrillic",
  });
  // Only the Inherited line is dropped: without a semicolon its end reads as "036F Inherited",
  // whereas 0100..017F remains a valid range.
  ASSERT_EQ(scripts.Count(), 6);
  struct TCase {
    int32_t CodePoint;
    uint32_t Script;
  } const cases[] = {{0x41, OTTag("latn")}, {0x30, cScriptCommon}, {0x100, cScriptNone}, {0x17F, cScriptNone},
                     {0xC0, cScriptNone},   {0x400, OTTag("cyrl")}, {0x301, cScriptNone}, {0x10FFFF, cScriptNone}};
  for (const TCase& c : cases) EXPECT_EQ(scripts.GetScript(c.CodePoint), c.Script) << std::hex << c.CodePoint;
  // GetScript answers cScriptNone both for a nameless block and for a code point in no block, so
  // the block itself is fetched to tell them apart.
  ASSERT_NE(scripts.GetScriptBlock(0x100), nullptr);
  EXPECT_EQ(scripts.GetScriptBlock(0x100)->Name, "");

  // The order is that of first appearance in the input, where Latin leads; by code point, 0030
  // would put Common first.
  std::vector<uint32_t> distinct;
  for (const TUnicodeScriptItem& item : scripts.Scripts()) distinct.push_back(item.Script);
  EXPECT_EQ(distinct, (std::vector<uint32_t>{OTTag("latn"), cScriptCommon, cScriptNone, OTTag("cyrl")}));
  scripts.Clear();
  EXPECT_TRUE(scripts.Scripts().empty());
}

// Every code point's script agrees with fontTools' Unicode data, both read
// from the Unicode version of the system. The script registry differs from
// fontTools' tags on a few scripts by design: two it lists as having no tag,
// two newer ones it does not list, and the fixed tag of Oriya.
TEST(UnicodeScripts, EveryCodePointAgreesWithFontTools) {
  const std::map<std::string, uint32_t> registryValues = {{"Cans", cScriptKnownWithoutTag},
                                                          {"Xsux", cScriptKnownWithoutTag},
                                                          {"Kawi", cScriptNone},
                                                          {"Nagm", cScriptNone},
                                                          {"Orya", OTTag("orya")}};
  const TUnicodeScripts& scripts = DatabaseScripts();
  const std::vector<uint8_t> peer = test::ReadFileBytes(test::FixturePath("unicodescripts_peer.py"));
  const test::TProcessResult r = test::RunPython(std::string(peer.begin(), peer.end()));
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::istringstream lines(r.Output);
  std::string start, end, value, iso;
  int32_t covered = 0;
  std::map<std::string, std::string> mismatches;  // our name -> theirs
  while (lines >> start >> end >> value >> iso) {
    std::replace(value.begin(), value.end(), '_', ' ');
    // A value of four characters is a tag, with underscores standing for blanks so that the stream
    // reads it as one word; other lengths are decimal script values.
    uint32_t expected = value.size() == 4 ? OTTag(value) : static_cast<uint32_t>(std::stoul(value));
    if (auto it = registryValues.find(iso); it != registryValues.end()) expected = it->second;
    for (int32_t cp = std::stoi(start, nullptr, 16); cp <= std::stoi(end, nullptr, 16); ++cp, ++covered) {
      if (scripts.GetScript(cp) == expected) continue;
      const TUnicodeScript* block = scripts.GetScriptBlock(cp);
      // Keyed by our block name and script value, so a script that differs over thousands of code
      // points is reported once, with the last peer value seen.
      mismatches[(block ? block->Name : "-") + " " + std::to_string(scripts.GetScript(cp))] = iso + " " + value;
    }
  }
  // 0x110000 is the number of code points from 0 to 10FFFF, so peer output that is empty or cut
  // short fails here even without a mismatch.
  EXPECT_EQ(covered, 0x110000);
  for (const auto& [ours, theirs] : mismatches) ADD_FAILURE() << ours << " vs " << theirs;
}

}  // namespace
}  // namespace vf
