// The CFF outlines of Debian's OpenType fonts against fontTools: every glyph
// (or a sample, all of them with VF_FULL_SWEEP=1) decodes point for point as
// fontTools' charstrings draw into a recording pen, and the charstrings we
// write from those outlines decode to the same points, by our reader and by
// fontTools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "cfftestdata.h"
#include "fontdata/sfnttables.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/outlineelements.h"
#include "sfnt/cfffont.h"
#include "support/fixtures.h"
#include "support/glyfdata.h"
#include "support/peers.h"

namespace vf::test {
namespace {

// One row of the sweep: fPath is the part of the path that SystemFont resolves, and a font that is
// not installed fails its test instead of being passed over.
struct TFontCase {
  const char* fPath;
  int fSampleStep;  // every glyph under VF_FULL_SWEEP=1
  bool fNamed;      // glyph names from SIDs, not CIDs
};

const TFontCase kFonts[] = {
    {"opentype/cantarell/Cantarell-Regular.otf", 1, true},
    {"opentype/cantarell/Cantarell-Bold.otf", 1, true},
    {"opentype/inter/Inter-Regular.otf", 1, true},
    {"opentype/inter/Inter-BlackItalic.otf", 1, true},
    {"opentype/unifont/unifont.otf", 41, false},
    {"opentype/noto/NotoSansCJK-Regular.ttc", 97, false},
};

int32_t UnitsPerEm(const std::string& aPath) {
  std::vector<uint8_t> head;
  EXPECT_TRUE(ReadSfntTable(aPath, "head", head) && head.size() >= 20) << aPath;
  // The field is big-endian at byte 18 of the table. EXPECT_TRUE does not stop the run, so a
  // missing or short table is reported and 1000 stands in, which keeps the reads inside the
  // vector.
  return head.size() >= 20 ? (head[18] << 8) | head[19] : 1000;
}

class CFFFonts : public testing::TestWithParam<TFontCase> {};

TEST_P(CFFFonts, DecodeAsFontToolsDoesAndWrittenCharstringsDecodeBack) {
  const TFontCase& c = GetParam();
  const std::string path = SystemFont(c.fPath);
  ASSERT_FALSE(path.empty()) << c.fPath << " is not installed";
  const int step = test::FullSweep() ? 1 : c.fSampleStep;
  const std::vector<TPeerGlyph> peer = ParsePeerOutlines(RunCFFPeer({"font", path, "0", std::to_string(step)}));
  TCFFFont font;
  font.fUnitsPerEm = UnitsPerEm(path);
  LoadCFF(font, ReadCFFTable(path));
  ASSERT_EQ(font.Count(), 1);
  TCFFFontEntry& entry = font.GetItem(0);
  // The division rounds up because glyph 0 is part of the sample: 100 glyphs at step 41 give (100
  // + 40) / 41 = 3, for glyphs 0, 41 and 82.
  ASSERT_EQ(static_cast<size_t>((entry.GetGlyphCount() + step - 1) / step), peer.size());
  const std::vector<THorizontalMetric> metrics = ReadHorizontalMetrics(path);

  std::ostringstream written;
  // Grows in step with the lines of written, one entry per glyph, so that the peer's answers can
  // be matched by position afterwards.
  std::vector<TPeerGlyph> rounded;
  int mismatches = 0;
  for (const TPeerGlyph& g : peer) {
    if (c.fNamed) {
      EXPECT_EQ(entry.fCharSet->GetGlyphName(g.fIndex), g.fName);
    }
    TOutlineElements outline(nullptr);
    entry.GetGlyphOutline(g.fIndex, nullptr, outline);
    const std::string diff = ComparePeerGlyphs(OutlineToPeerGlyph(g.fIndex, g.fName, outline), g);
    // The counter moves only when there is a difference, and it is shared with the written-back
    // check below. The first five are printed and the rest only counted, so one broken rule does
    // not flood the log.
    if (!diff.empty() && ++mismatches <= 5) ADD_FAILURE() << diff;

    // Written back: the points rounded as the writer rounds them.
    const double width = metrics.at(static_cast<size_t>(g.fIndex)).AdvanceWidth;
    TMemoryStream charString;
    TCFFCharString(&font, &outline, width, &entry).SaveToStream(charString);
    // The expectation comes from fontTools' points, not from our decoded outline, so a reading
    // error cannot hide itself in the round trip.
    TPeerGlyph expected = AsWritten(g);
    TOutlineElements back(nullptr);
    entry.fCharStrings->LoadGlyphFromStream(charString, nullptr, back);
    const std::string backDiff = ComparePeerGlyphs(OutlineToPeerGlyph(g.fIndex, g.fName, back), expected);
    if (!backDiff.empty() && ++mismatches <= 5) ADD_FAILURE() << "written: " << backDiff;
    expected.fWidth = std::to_string(static_cast<int>(width));
    rounded.push_back(expected);
    // A charstring stores its width as a difference from the nominal width, or leaves it out when
    // it equals the default, so each line carries both numbers for the peer to recover it.
    written << entry.fNominalWidthX << ' ' << entry.fDefaultWidthX << ' ';
    // Two hex digits per byte, high half first: 0x1D becomes 1d.
    for (uint8_t b : charString.Bytes()) written << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
    written << '\n';
  }
  EXPECT_EQ(mismatches, 0);

  // fontTools reads our charstrings to the same points and widths.
  TScratch scratch("cff_fonts");
  const std::string file = scratch.fPath + "/charstrings.txt";
  {
    TFileStream out(file, TFileMode::fmCreate);
    const std::string text = written.str();
    out.WriteBuffer(text.data(), text.size());
  }
  const std::vector<TPeerGlyph> decoded = ParsePeerOutlines(RunCFFPeer({"charstrings", file}));
  // Fatal, since the loop below indexes both vectors with one counter.
  ASSERT_EQ(decoded.size(), rounded.size());
  int peerMismatches = 0;
  for (size_t i = 0; i < decoded.size(); ++i) {
    const std::string diff = ComparePeerGlyphs(decoded[i], rounded[i]);
    if (!diff.empty() && ++peerMismatches <= 5) ADD_FAILURE() << "fontTools on ours: " << diff;
    if (decoded[i].fWidth != rounded[i].fWidth && ++peerMismatches <= 5)
      ADD_FAILURE() << "glyph " << rounded[i].fIndex << " width " << decoded[i].fWidth << ", ours " << rounded[i].fWidth;
  }
  EXPECT_EQ(peerMismatches, 0);
}

// Test names may hold only letters, digits and underscores, so NotoSansCJK-Regular.ttc becomes
// NotoSansCJK_Regular.
INSTANTIATE_TEST_SUITE_P(Debian, CFFFonts, testing::ValuesIn(kFonts), [](const auto& aInfo) {
  std::string name = aInfo.param.fPath;
  name = name.substr(name.rfind('/') + 1);
  name = name.substr(0, name.find('.'));
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

}  // namespace
}  // namespace vf::test
