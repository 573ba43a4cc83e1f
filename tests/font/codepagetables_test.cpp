/*
 * Checks the code page tables from three sides: against the repertoires that Python's codecs
 * decode, against a few values written out by hand, and against the text resources that carry the
 * same tables. The tests take table names from CodePageTableNames or spell them out, and fetch the
 * contents with CodePageRepertoire, which yields pairs of code and Unicode value. An unknown or
 * unsupported name yields an empty table, not an error.
 */
#include "font/codepagetables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "font/resourcegroup.h"
#include "support/peers.h"

namespace vf {
namespace {

// Python's codecs decode every code of each table named "codec:dbcs" or
// "codec:sbcs": "codec code unicode" per line, for single bytes and, for a
// double-byte code page, every lead byte 0x81..0xFE with every trail byte
// 0x40..0xFE.
const char* const cPythonRepertoire = R"(
import sys
for arg in sys.argv[1:]:
    codec, kind = arg.split(":")
    codes = list(range(256))
    if kind == "dbcs":
        codes += [lead * 256 + trail for lead in range(0x81, 0xFF) for trail in range(0x40, 0xFF)]
    for c in codes:
        try:
            s = (bytes([c]) if c < 256 else bytes([c >> 8, c & 255])).decode(codec)
        except UnicodeDecodeError:
            continue
        if len(s) == 1 and ord(s) < 0x10000:
            print(codec, c, ord(s))
)";

// The tables agree with Python's codecs; Python has no code page 708.
TEST(CodePageTables, RepertoiresAgreeWithPython) {
  // The Mac table is entered by hand since the loop takes just the names with the MSWC prefix.
  // Dropping those four letters gives the codec: "MSWC1252" becomes "cp1252".
  std::map<std::string, std::string> codecs = {{"MCROMAN", "mac_roman"}};
  for (const std::string& name : CodePageTableNames())
    if (name.starts_with("MSWC")) codecs.emplace(name, "cp" + name.substr(4));
  codecs.erase("MSWC708");
  // This table is empty, as the next test expects, so it could not pass the size check below.
  codecs.erase("MSWC1361");
  std::vector<std::string> args;
  for (const auto& [table, codec] : codecs) {
    const bool dbcs = table == "MSWC932" || table == "MSWC936" || table == "MSWC949" || table == "MSWC950";
    args.push_back(codec + (dbcs ? ":dbcs" : ":sbcs"));
  }
  const test::TProcessResult r = test::RunPython(cPythonRepertoire, args);
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::map<std::string, std::map<uint32_t, uint32_t>> expected;
  std::istringstream in(r.Output);
  std::string codec;
  for (uint32_t code, unicode; in >> codec >> code >> unicode;) expected[codec][code] = unicode;
  for (const auto& [table, codec] : codecs) {
    std::map<uint32_t, uint32_t> ours;
    for (const TCodePageCharacter& c : CodePageRepertoire(table)) ours[c.Code] = static_cast<uint32_t>(c.Unicode);
    // Two empty maps would compare equal, so the size is checked first. It also catches a codec
    // for which Python printed nothing.
    EXPECT_GT(ours.size(), 120u) << table;
    EXPECT_EQ(ours, expected[codec]) << table;
  }
}

TEST(CodePageTables, OemJohabAndArabicTables) {
  const TCodePageRepertoire& oem = CodePageRepertoire("OEM");
  const TCodePageRepertoire& cp437 = CodePageRepertoire("MSWC437");
  // 0xE0 is 224 entries, the codes 0x20 to 0xFF without the 32 control codes.
  ASSERT_EQ(oem.size(), 0xE0u);
  EXPECT_EQ(oem.front().Code, 0x20);
  std::map<uint16_t, char32_t> changed;
  // The 437 table is indexed by code, which works as long as its entry for code n is at position
  // n. The OEM table starts at 0x20, so its own positions are shifted by 32.
  for (const TCodePageCharacter& c : oem)
    if (c.Unicode != cp437[c.Code].Unicode) changed[c.Code] = c.Unicode;
  EXPECT_EQ(changed, (std::map<uint16_t, char32_t>{{0xE1, 0x03B2},
                                                   {0xE3, 0x220F},
                                                   {0xE4, 0x2211},
                                                   {0xE9, 0x03B8},
                                                   {0xEA, 0x2126},
                                                   {0xED, 0x00F8},
                                                   {0xF9, 0x2022}}));
  // Turkish adds six letters to the Western repertoire.
  std::set<char32_t> western, turkish;
  for (const TCodePageCharacter& c : CodePageRepertoire("MSWC1252")) western.insert(c.Unicode);
  // Control characters are skipped, 0x00 to 0x1F and 0x7F to 0x9F, so that the difference holds
  // printable characters.
  for (const TCodePageCharacter& c : CodePageRepertoire("MSWC1254"))
    if (c.Unicode >= 0x20 && c.Unicode != 0x7F && (c.Unicode < 0x80 || c.Unicode >= 0xA0) && !western.count(c.Unicode))
      turkish.insert(c.Unicode);
  EXPECT_EQ(turkish, (std::set<char32_t>{0x011E, 0x011F, 0x0130, 0x0131, 0x015E, 0x015F}));
  EXPECT_TRUE(CodePageRepertoire("MSWC1361").empty());
  EXPECT_TRUE(CodePageRepertoire("MSWC9999").empty());
  // Code page 708 (ASMO 708): Arabic letters from 0xC1 on.
  const TCodePageRepertoire& arabic = CodePageRepertoire("MSWC708");
  const auto alef = std::find_if(arabic.begin(), arabic.end(), [](const auto& c) { return c.Code == 0xC7; });
  ASSERT_NE(alef, arabic.end());
  EXPECT_EQ(alef->Unicode, U'\u0627');
}

// The resource group carries each table as text that reads back to the table.
TEST(CodePageTables, ResourceGroupCarriesEveryTable) {
  const TqscResourceGroupInline& group = CodePageResources();
  // Both calls must return the same object, so a reference to the group can be kept.
  EXPECT_EQ(&group, &CodePageResources());
  for (const std::string& name : CodePageTableNames()) {
    TMemoryStream stream;
    // One name is asked for with its letter case changed, so the lookup must ignore case.
    group.SaveResourceToStream(name == "MSWC1250" ? "mswc1250.DAT" : name + ".dat", stream);
    const std::vector<uint8_t> bytes = stream.Bytes();
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    TCodePageRepertoire read;
    for (std::string line; std::getline(text, line);) {
      if (line.starts_with('#')) continue;
      const size_t semi = line.find(';');
      ASSERT_NE(semi, std::string::npos) << line;
      // Both fields are hexadecimal: a line "80;20AC" reads as code 0x80 and U+20AC.
      read.push_back({static_cast<uint16_t>(std::stoul(line.substr(0, semi), nullptr, 16)),
                      static_cast<char32_t>(std::stoul(line.substr(semi + 1), nullptr, 16))});
    }
    const TCodePageRepertoire& table = CodePageRepertoire(name);
    // The sizes must match before the loop, which indexes the table by positions of the text read.
    ASSERT_EQ(read.size(), table.size()) << name;
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].Code, table[i].Code);
      EXPECT_EQ(read[i].Unicode, table[i].Unicode);
    }
  }
}

}  // namespace
}  // namespace vf
