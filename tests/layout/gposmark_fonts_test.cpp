// The mark and cursive attachment subtables of real fonts, read from the
// font's own bytes into glyph anchors and written again, judged by fontTools:
// what we write must attach the same glyphs at the same anchors as the
// original, whatever the class numbers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "anchortestfont.h"
#include "foundation/stream.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

std::string Peer() {
  const std::vector<uint8_t> bytes = test::ReadFileBytes(test::FixturePath("gposmark_peer.py"));
  return std::string(bytes.begin(), bytes.end());
}

std::string ReadText(const std::string& aPath) {
  std::ifstream in(aPath);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TLookupKind KindOfType(int aType) {
  switch (aType) {
    case 3:
      return TLookupKind::lkCursiveAttachment;
    case 4:
      return TLookupKind::lkMarkToBase;
    case 5:
      return TLookupKind::lkMarkToLigature;
    default:
      return TLookupKind::lkMarkToMark;
  }
}

class GPOSMarkFonts : public ::testing::TestWithParam<const char*> {
protected:
  static void SetUpTestSuite() { RegisterGPOSLookups(); }
};

TEST_P(GPOSMarkFonts, WrittenSubtablesAttachAsTheOriginal) {
  const std::string path = test::SystemFont(GetParam());
  if (path.empty()) GTEST_SKIP() << GetParam() << " is not installed";
  const std::string folder = test::MakeScratchFolder("gposmark");
  const std::string dump = folder + "/dump.txt", written = folder + "/written.txt";
  test::TProcessResult r = test::RunPython(Peer(), {"dump", path, dump});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;

  std::ifstream in(dump);
  std::string word;
  int glyphs = 0;
  in >> word >> glyphs;
  std::vector<std::pair<int, int64_t>> subtables;
  int type = 0;
  int64_t offset = 0;
  while (in >> word >> type >> offset) subtables.emplace_back(type, offset);
  ASSERT_FALSE(subtables.empty());
  const std::vector<uint8_t> gpos = test::ReadFileBytes(dump + ".bin");

  std::vector<std::string> names;
  for (int i = 0; i < glyphs; ++i) names.push_back("g" + std::to_string(i));
  test::TAnchorTestFeatureSet fs(names);
  fs.Set.fGlyphClasses.BeginFastGlyphId();
  std::ofstream out(written);
  for (const auto& [kind, at] : subtables) {
    SCOPED_TRACE(testing::Message() << "type " << kind << " at " << at);
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(KindOfType(kind));
    TAbstractFeatureSetLookupSub& sub = *lookup->SubTables().Add(lookup->CreateSubTable());
    TReadOnlyMemoryStream source(gpos.data() + at, static_cast<int64_t>(gpos.size()) - at);
    sub.LoadFromFontStream(source);
    ASSERT_FALSE(sub.GetEmpty());
    TMemoryStream stream;
    sub.SaveToFontStream(stream, nullptr);
    out << kind << ' ' << test::ToHex(stream.Bytes()) << '\n';
  }
  fs.Set.fGlyphClasses.EndFastGlyphId();
  out.close();

  r = test::RunPython(Peer(), {"check", path, written});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  for (size_t k = 0; k < subtables.size(); ++k) {
    const std::string expected = ReadText(dump + "." + std::to_string(k));
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(ReadText(written + "." + std::to_string(k)), expected) << "subtable " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Debian, GPOSMarkFonts,
                         ::testing::Values("truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSansArabic-Regular.ttf",
                                           "truetype/noto/NotoSansDevanagari-Regular.ttf",
                                           "truetype/noto/NotoNastaliqUrdu-Regular.ttf"),
                         [](const auto& aInfo) {
                           std::string name = aInfo.param;
                           name = name.substr(name.rfind('/') + 1);
                           return name.substr(0, name.find('-') == std::string::npos ? name.find('.') : name.find('-'));
                         });

}  // namespace
}  // namespace vf
