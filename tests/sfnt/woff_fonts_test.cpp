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

// The table directory of a WOFF2 file: tag, flags, transformLength (-1 when none).
struct TDirectoryEntry {
  std::string Tag;
  int Flags = 0;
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
    int64_t origLength;
    rest >> e.Flags >> origLength >> e.TransformLength;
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
