// WOFF and WOFF2 of real fonts, judged by the peers: fontTools reads our web
// fonts as the source's tables, ots-sanitize passes them, woff2_decompress
// unpacks our WOFF2, and our reader turns our own and the peers' web fonts
// back into the source's tables, which the OpenType importer opens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/fixtures.h"
#include "support/fontfiles.h"
#include "support/peers.h"
#include "woffpeer.h"

namespace vf {
namespace {

struct TWebFontCase {
  const char* Font;  // below /usr/share/fonts
  bool CFF;
};

const TWebFontCase kCases[] = {
    {"truetype/dejavu/DejaVuSans.ttf", false},
    {"truetype/noto/NotoNaskhArabic-Regular.ttf", false},
    {"opentype/cantarell/Cantarell-Regular.otf", true},
};

class WebFonts : public testing::TestWithParam<TWebFontCase> {
protected:
  void SetUp() override {
    fFont = test::SystemFont(GetParam().Font);
    ASSERT_FALSE(fFont.empty()) << GetParam().Font << " is not installed";
  }
  std::string fFont;
  test::TScratch fScratch{"webfonts"};
  std::string Path(const std::string& aName) const { return fScratch.fPath + "/" + aName; }
};

// The table directory of a WOFF2 file: tag, flags, origLength, transformLength (-1 when none).
struct TDirectoryEntry {
  std::string Tag;
  int Flags = 0;
  int64_t OrigLength = 0;
  int64_t TransformLength = -1;
};

std::vector<TDirectoryEntry> Directory(const std::string& aWebFont) {
  const test::TProcessResult r = test::RunWoffPeer({"directory", aWebFont});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  std::vector<TDirectoryEntry> entries;
  std::istringstream lines(r.Output);
  std::string line;
  while (std::getline(lines, line)) {
    // Tags may end in blanks: the tag is the first four characters.
    TDirectoryEntry e;
    e.Tag = line.substr(0, 4);
    std::istringstream rest(line.substr(5));
    rest >> e.Flags >> e.OrigLength >> e.TransformLength;
    entries.push_back(e);
  }
  return entries;
}

TEST_P(WebFonts, Woff1ReadsAsTheSourceEverywhere) {
  const std::string woff = Path("font.woff"), back = Path("back.ttf");
  test::ExportWoff(fFont, woff, 1);
  test::ExpectSameFont(fFont, woff);
  test::ExpectSanitized(woff);
  test::ImportWoff(woff, back);
  test::ExpectSameFont(fFont, back);
  EXPECT_EQ(test::ImportedGlyphCount(back), test::ImportedGlyphCount(fFont));
}

TEST_P(WebFonts, Woff2ReadsAsTheSourceInFontToolsAndTheSanitizer) {
  const std::string woff2 = Path("font.woff2");
  test::ExportWoff(fFont, woff2, 2);
  test::ExpectSameFont(fFont, woff2);
  test::ExpectSanitized(woff2);
  const std::vector<TDirectoryEntry> directory = Directory(woff2);
  ASSERT_FALSE(directory.empty());
  for (const TDirectoryEntry& e : directory) {
    if (GetParam().CFF) {
      EXPECT_LT(e.Flags, 64) << e.Tag;  // nothing transformed
    } else if (e.Tag == "glyf") {
      EXPECT_EQ(e.Flags, 10) << "glyf transformed";
    } else if (e.Tag == "loca") {
      EXPECT_EQ(e.Flags, 11) << "loca transformed";
      EXPECT_EQ(e.TransformLength, 0);
    }
  }
}

TEST_P(WebFonts, Woff2DecodesWithWoff2Decompress) {
  const std::string woff2 = Path("font.woff2");
  test::ExportWoff(fFont, woff2, 2);
  const test::TProcessResult r = test::RunProcess({"woff2_decompress", woff2});
  ASSERT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
  test::ExpectSameFont(fFont, Path("font.ttf"));
}

TEST_P(WebFonts, Woff2ReadsBackAsTheSource) {
  const std::string woff2 = Path("font.woff2"), back = Path("back.ttf");
  test::ExportWoff(fFont, woff2, 2);
  test::ImportWoff(woff2, back);
  test::ExpectSameFont(fFont, back);
  EXPECT_EQ(test::ImportedGlyphCount(back), test::ImportedGlyphCount(fFont));
}

TEST_P(WebFonts, Woff2NoLargerThanThePeers) {
  const std::string ours = Path("ours.woff2"), peer = Path("peer.woff2");
  test::ExportWoff(fFont, ours, 2);
  std::filesystem::copy_file(fFont, Path("peer.ttf"));
  const test::TProcessResult r = test::RunProcess({"woff2_compress", Path("peer.ttf")});
  ASSERT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
  const auto oursSize = std::filesystem::file_size(ours), peerSize = std::filesystem::file_size(peer);
  RecordProperty("ours", std::to_string(oursSize));
  RecordProperty("woff2_compress", std::to_string(peerSize));
  EXPECT_LE(oursSize, peerSize) << "ours " << oursSize << ", woff2_compress " << peerSize;
}

TEST_P(WebFonts, ReadsFontToolsWoff) {
  const test::TProcessResult r = test::RunWoffPeer({"flavor", fFont, Path("peer.woff"), "woff"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  test::ImportWoff(Path("peer.woff"), Path("back.ttf"));
  test::ExpectSameFont(fFont, Path("back.ttf"));
}

TEST_P(WebFonts, ReadsFontToolsWoff2) {
  const test::TProcessResult r = test::RunWoffPeer({"flavor", fFont, Path("peer.woff2"), "woff2"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  test::ImportWoff(Path("peer.woff2"), Path("back.ttf"));
  test::ExpectSameFont(fFont, Path("back.ttf"));
}

TEST_P(WebFonts, ReadsWoff2CompressWebFonts) {
  std::filesystem::copy_file(fFont, Path("peer.ttf"));
  const test::TProcessResult r = test::RunProcess({"woff2_compress", Path("peer.ttf")});
  ASSERT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
  test::ImportWoff(Path("peer.woff2"), Path("back.ttf"));
  test::ExpectSameFont(fFont, Path("back.ttf"));
  EXPECT_EQ(test::ImportedGlyphCount(Path("back.ttf")), test::ImportedGlyphCount(fFont));
}

// A short loca near its reach, over glyphs padded to two bytes: a decoder
// pads each glyph it rebuilds to four, which takes this glyf past what short
// offsets reach, so the WOFF2 rebuilds a long loca (and head says so). Far
// from the reach, as in the small subset, the loca stays short.
TEST(WebFontLoca, AShortLocaThatPaddingTakesPastItsReachIsRebuiltLong) {
  const std::string font = test::SystemFont("truetype/noto/NotoSerifDevanagari-Regular.ttf");
  ASSERT_FALSE(font.empty()) << "Noto Serif Devanagari is not installed";
  test::TScratch scratch("webfontloca");
  const auto path = [&](const std::string& aName) { return scratch.fPath + "/" + aName; };
  test::TProcessResult r = test::RunWoffPeer({"shortloca", font, path("short.ttf")});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  int format = -1, numGlyphs = 0;
  int64_t glyfLength = 0;
  std::istringstream(r.Output) >> format >> glyfLength >> numGlyphs;
  ASSERT_EQ(format, 0);
  ASSERT_LE(glyfLength, 2 * 0xFFFF);
  ASSERT_GT(glyfLength + 2 * numGlyphs, 2 * 0xFFFF) << "four-byte padding would still fit";
  r = test::RunWoffPeer({"subset", path("short.ttf"), path("small.ttf"), "\u0915\u0916\u0917"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;

  for (const auto& [source, longLoca] : {std::pair{path("short.ttf"), true}, std::pair{path("small.ttf"), false}}) {
    SCOPED_TRACE(source);
    const std::string woff2 = path("font.woff2"), back = path("back.ttf");
    test::ExportWoff(source, woff2, 2);
    test::ExpectSanitized(woff2);
    test::ExpectSameFont(source, woff2);
    test::ImportWoff(woff2, back);
    test::ExpectSameFont(source, back);
    r = test::RunProcess({"woff2_decompress", woff2});
    ASSERT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
    test::ExpectSameFont(source, path("font.ttf"));
    EXPECT_EQ(test::ImportedGlyphCount(back), test::ImportedGlyphCount(source));
    // The font the peer's decoder rebuilt: head's loca format, and the
    // directory's loca length for that format.
    const std::vector<uint8_t> rebuilt = test::ReadFileBytes(path("font.ttf"));
    const auto table = [&](const std::string& aTag) -> size_t {
      for (int i = 0; i < test::Be16At(rebuilt, 4); ++i) {
        const size_t record = 12 + 16 * static_cast<size_t>(i);
        if (std::string(rebuilt.begin() + record, rebuilt.begin() + record + 4) == aTag)
          return (size_t{rebuilt[record + 8]} << 24) | (size_t{rebuilt[record + 9]} << 16) |
                 (size_t{rebuilt[record + 10]} << 8) | rebuilt[record + 11];
      }
      ADD_FAILURE() << aTag << " missing";
      return 0;
    };
    const int rebuiltFormat = test::Be16At(rebuilt, table("head") + 50);
    EXPECT_EQ(rebuiltFormat, longLoca ? 1 : 0);
    const int64_t entries = test::Be16At(rebuilt, table("maxp") + 4) + 1;
    for (const TDirectoryEntry& e : Directory(woff2)) {
      if (e.Tag == "loca") {
        EXPECT_EQ(e.OrigLength, entries * (rebuiltFormat == 1 ? 4 : 2));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, WebFonts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TWebFontCase>& aInfo) {
                           return test::TestNameOf(std::filesystem::path(aInfo.param.Font).stem().string());
                         });

// Every single-font file of the importer's sweep, in four shards side by
// side: our WOFF and WOFF2 read back by our reader as the source's tables,
// and the WOFF2 passes the sanitizer. Only under VF_FULL_SWEEP=1.
class WebFontSweep : public testing::TestWithParam<int> {};

TEST_P(WebFontSweep, PackageFonts) {
  if (!std::getenv("VF_FULL_SWEEP")) GTEST_SKIP() << "set VF_FULL_SWEEP=1 to convert every font";
  std::vector<std::string> fonts;
  for (const test::TFontFileMember& f : test::ImporterSweepFonts())
    if (f.Member == 0 && std::filesystem::path(f.Path).extension() != ".ttc") fonts.push_back(f.Path);
  for (const std::string& font : test::Shard(fonts, GetParam(), 4)) {
    SCOPED_TRACE(font);
    test::TScratch scratch("webfontsweep");
    for (int version : {1, 2}) {
      const std::string web = scratch.fPath + (version == 1 ? "/font.woff" : "/font.woff2");
      const std::string back = scratch.fPath + "/back" + std::to_string(version) + ".ttf";
      test::ExportWoff(font, web, version);
      if (version == 2) test::ExpectSanitized(web);
      test::ImportWoff(web, back);
      test::ExpectSameFont(font, back);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, WebFontSweep, testing::Range(0, 4));

}  // namespace
}  // namespace vf
