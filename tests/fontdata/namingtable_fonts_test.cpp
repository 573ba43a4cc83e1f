// The name tables of installed Debian fonts, read and written back, judged by
// fontTools: the same records with the same bytes, never more storage than
// fontTools' own output, and a font carrying the written table passes the
// sanitizer. The default run takes a sample; the sweep over every font of
// fonts-noto-core and fonts-liberation2 runs when VF_FULL_SWEEP is set.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <fstream>

#include "fontdata/fontinfo.h"
#include "fontdata/namingtable.h"
#include "support/fixtures.h"
#include "support/fontfiles.h"
#include "support/peers.h"
#include "support/sanitizer.h"
#include "sfnttables.h"

namespace vf {
namespace {

// Gets the path of a manifest whose lines hold the original font and the rewritten table, parted
// by a tab. Texts are compared as bytes up to the first NUL, since the table class ends a text
// there; for the two-byte platforms 0 and 3 a NUL counts only at an even offset. A difference in
// records, or a table larger than the one fontTools compiles, adds to the BAD count.
const char* const kCompareScript = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._n_a_m_e import table__n_a_m_e

def records(table):
    result = {}
    for r in table.names:  # a later record of the same key replaces an earlier one
        raw = r.string if isinstance(r.string, bytes) else r.toBytes()
        wide = r.platformID in (0, 3)
        nul = raw.find(b"\0\0") if wide else raw.find(b"\0")
        while wide and nul >= 0 and nul % 2:
            nul = raw.find(b"\0\0", nul + 1)
        result[(r.platformID, r.platEncID, r.langID, r.nameID)] = raw[:nul] if nul >= 0 else raw
    return result

bad = 0
for line in open(sys.argv[1]):
    orig, ours = line.rstrip("\n").split("\t")
    font = TTFont(orig, lazy=True)
    theirs = table__n_a_m_e()
    theirs.decompile(font.reader["name"], font)
    mine = table__n_a_m_e()
    data = open(ours, "rb").read()
    mine.decompile(data, font)
    a, b = records(theirs), records(mine)
    if a != b:
        bad += 1
        keys = sorted(k for k in set(a) | set(b) if a.get(k) != b.get(k))
        print("DIFF", orig, keys[:5])
    size = len(theirs.compile(font))
    if len(data) > size:
        bad += 1
        print("LARGER", orig, len(data), size)
print("BAD", bad)
)";


// Reads and writes the name table of every font and lets fontTools compare.
void CheckFonts(const std::vector<std::string>& aFonts, const std::string& aScratch) {
  // An empty manifest would give BAD 0 and pass without having compared anything.
  ASSERT_FALSE(aFonts.empty());
  const std::string manifest = aScratch + "/manifest.txt";
  std::ofstream list(manifest);
  int index = 0;
  for (const auto& font : aFonts) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(test::ReadSfntTable(font, "name", bytes)) << font;
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    TTableName table;
    table.LoadFromStream(in);
    TMemoryStream out;
    table.SaveToStream(out);
    const std::string written = aScratch + "/name" + std::to_string(index++) + ".bin";
    out.SaveToFile(written);
    list << font << '\t' << written << '\n';
  }
  // The script opens the manifest by its path, so the buffered lines must be written out before it
  // starts.
  list.close();
  const auto peer = test::RunPython(kCompareScript, {manifest});
  // The exit code tells only that the script ran to its end; differences show in the count it
  // prints.
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  EXPECT_NE(peer.Output.find("BAD 0"), std::string::npos) << peer.Output;
}

std::vector<std::string> SampleFonts() {
  std::vector<std::string> fonts;
  for (const char* name : {"truetype/liberation2/LiberationSans-Regular.ttf",
                           "truetype/liberation2/LiberationSerif-BoldItalic.ttf",
                           "truetype/liberation2/LiberationMono-Italic.ttf", "truetype/noto/NotoSans-Regular.ttf",
                           "truetype/noto/NotoSansArabic-Bold.ttf", "truetype/noto/NotoNastaliqUrdu-Regular.ttf",
                           "truetype/noto/NotoMusic-Regular.ttf", "truetype/noto/NotoSansAdlam-Regular.ttf"}) {
    // A font for which SystemFont gives no path is left out of the sample; CheckFonts fails when
    // none remains.
    const std::string path = test::SystemFont(name);
    if (!path.empty()) fonts.push_back(path);
  }
  return fonts;
}

TEST(NamingTableFonts, SampleAgreesWithFontTools) {
  CheckFonts(SampleFonts(), test::MakeScratchFolder("nametable_sample"));
}

// The full sweep takes a while; it runs when VF_FULL_SWEEP is set.
TEST(NamingTableFonts, EveryNotoAndLiberationFont) {
  if (!std::getenv("VF_FULL_SWEEP")) GTEST_SKIP() << "set VF_FULL_SWEEP=1 to check every font";
  std::vector<std::string> fonts = test::FontFilesIn("/usr/share/fonts/truetype/noto");
  for (const auto& f : test::FontFilesIn("/usr/share/fonts/truetype/liberation2")) fonts.push_back(f);
  CheckFonts(fonts, test::MakeScratchFolder("nametable_all"));
}

TEST(NamingTableFonts, SanitizerAcceptsAFontWithTheWrittenTable) {
  const std::string font = test::SystemFont("truetype/noto/NotoSans-Regular.ttf");
  ASSERT_FALSE(font.empty());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(test::ReadSfntTable(font, "name", bytes));
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  TTableName table;
  table.LoadFromStream(in);
  table.SetNameString(3, 1, "Vellumforge Test Regular", 4, 1033);  // a changed table, not a copy
  TMemoryStream out;
  table.SaveToStream(out);
  const test::TScratch scratch("nametable_ots");
  const auto ots = test::SanitizeWithTables(font, {{"name", out.Bytes()}}, scratch.fPath);
  std::vector<uint8_t> spliced;
  ASSERT_TRUE(test::ReadSfntTable(scratch.fPath + "/sanitized.ttf", "name", spliced));
  // An exit code of 0 says something about the written table only if the font really held it, so
  // its bytes are read back from the scratch folder and compared too.
  EXPECT_EQ(spliced, out.Bytes());  // the font carries our bytes unchanged
  EXPECT_EQ(ots.ExitCode, 0) << ots.Output << ots.Errors;
}

TEST(NamingTableFonts, LightReadGivesFamilyAndStyle) {
  const std::string font = test::SystemFont("truetype/liberation2/LiberationSerif-BoldItalic.ttf");
  ASSERT_FALSE(font.empty());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(test::ReadSfntTable(font, "name", bytes));
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  TTableName table;
  // The light read keeps just part of the names, yet that must be enough for AddFontNameInfo to
  // give family, style and full name.
  table.LoadFromStreamLight(in);
  TGeneralFontInfoItem item;
  table.AddFontNameInfo(item, -1, -1);
  EXPECT_EQ(item.FontFamilyName(), "Liberation Serif");
  EXPECT_EQ(item.FontStyle(), "Bold Italic");
  EXPECT_EQ(item.FullFontName(), "Liberation Serif Bold Italic");
}

// Compares a UTF-8 manifest of path, family and style with what fontTools gives for names 1 and 2.
// fontNumber=0 picks the first font of a collection, so the C++ side has to read the same one.
const char* const kFamilyScript = R"(
import sys
from fontTools.ttLib import TTFont
bad = 0
for line in open(sys.argv[1], encoding="utf-8"):
    path, family, style = line.rstrip("\n").split("\t")
    name = TTFont(path, lazy=True, fontNumber=0)["name"]
    expected = (name.getDebugName(1), name.getDebugName(2))
    if expected != (family, style):
        bad += 1
        print("DIFF", path, expected, (family, style))
print("BAD", bad)
)";

// Every installed font that fontconfig lists gives the family and style that
// fontTools finds in it.
TEST(NamingTableFonts, LightReadOfEveryInstalledFont) {
  // The doubled backslash passes the two characters \n on to fc-list, which turns them into a line
  // break itself.
  const auto list = test::RunProcess({"fc-list", "--format", "%{file}\\n"});
  ASSERT_EQ(list.ExitCode, 0);
  std::vector<std::string> files;
  std::istringstream lines(list.Output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) files.push_back(line);
  // fc-list can print several lines for one file, for instance for the faces of a collection.
  // unique removes adjacent duplicates only, which is why the sort comes first.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  // A short or empty list would make the comparison worthless, so the test demands more than ten
  // files.
  ASSERT_GT(files.size(), 10u);
  const std::string manifest = test::MakeScratchFolder("nametable_light") + "/families.txt";
  std::ofstream out(manifest);
  for (const auto& file : files) {
    std::vector<uint8_t> bytes;
    if (!test::ReadSfntTable(file, "name", bytes)) continue;  // not an sfnt font
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    TTableName table;
    table.LoadFromStreamLight(in);
    TGeneralFontInfoItem item;
    table.AddFontNameInfo(item, -1, -1);
    EXPECT_FALSE(item.FontFamilyName().empty()) << file;
    EXPECT_FALSE(item.FontStyle().empty()) << file;
    out << file << '\t' << item.FontFamilyName() << '\t' << item.FontStyle() << '\n';
  }
  out.close();
  const auto peer = test::RunPython(kFamilyScript, {manifest});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  EXPECT_NE(peer.Output.find("BAD 0"), std::string::npos) << peer.Output;
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

// Every cut and a thousand damaged copies of a real table either read or
// fail with a read or font error; nothing else escapes and nothing crashes.
TEST(NamingTableFonts, DamagedTablesFailCleanly) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(test::ReadSfntTable(test::SystemFont("truetype/liberation2/LiberationSans-Regular.ttf"), "name", bytes));
  // Catches the two permitted error types; any other exception leaves the lambda and fails the
  // test. A table that was read is also written, so the writer has to cope with whatever records
  // got through.
  const auto tryRead = [](const std::vector<uint8_t>& aData) {
    TReadOnlyMemoryStream in(aData.data(), static_cast<int64_t>(aData.size()));
    TTableName table;
    try {
      table.LoadFromStream(in);
      TMemoryStream out;
      table.SaveToStream(out);
    } catch (const EReadError&) {
    } catch (const FontException&) {
    }
  };
  // Starts with an empty buffer and stops one byte short of the whole table. Each cut is copied
  // into a vector of its own, so the rest of the table does not follow the end that the reader is
  // given.
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    tryRead(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
  uint32_t seed = 12345;  // a fixed sequence: the same damage every run
  // Unsigned arithmetic wraps at 32 bits, so the sequence is well defined, and seed is captured by
  // reference so that each call moves it on.
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 1000; ++round) {
    std::vector<uint8_t> damaged = bytes;
    // The right side of an assignment is evaluated first, so the new byte is drawn before its
    // position. Positions stay below 400, which covers the 6-byte header and up to 32 whole
    // records of 12 bytes (6 + 32 * 12 = 390), so the damage aims at counts, lengths and offsets
    // more than at text.
    for (int k = 0; k < 4; ++k) damaged[next() % std::min<size_t>(damaged.size(), 400)] = static_cast<uint8_t>(next());
    tryRead(damaged);
  }
}

}  // namespace
}  // namespace vf
