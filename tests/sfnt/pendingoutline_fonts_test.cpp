// CFF outlines left pending at open: Debian's CFF fonts open with no outline
// built; each pending outline answers its counts, type and boxes as its built
// list does, builds the points the charstring decodes to, and is built once
// however many threads ask for it first; an edit, a copy and the project
// form of a pending glyph see the built list.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cfftestdata.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/sfnttables.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "sfnt/cfffont.h"
#include "sfnt/opentypeimporter.h"
#include "pendingoutlines.h"
#include "support/fixtures.h"

namespace vf::test {
namespace {

const char* const cPendingOutlineFonts[] = {"opentype/cantarell/Cantarell-Regular.otf", "opentype/inter/Inter-BlackItalic.otf"};

class PendingOutlines : public testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    fPath = SystemFont(GetParam());
    ASSERT_FALSE(fPath.empty()) << GetParam() << " is not installed";
  }
  std::string fPath;
};

// Every outline of the font is pending after open (these fonts hold paths
// alone), nothing was built, and each answers as the list built from it, whose
// points are those the charstring decodes to read on its own.
TEST_P(PendingOutlines, AnswerAsTheirBuiltListsAndBuildTheDecodedPoints) {
  const int64_t builtBefore = TOutlineBase::BuiltPendingCount();
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(fPath);
  ASSERT_GT(font.Count(), 100);
  EXPECT_EQ(TOutlineBase::BuiltPendingCount(), builtBefore) << "outlines were built at open";

  TCFFFont cff;
  std::vector<uint8_t> head;
  ASSERT_TRUE(ReadSfntTable(fPath, "head", head) && head.size() >= 20);
  cff.fUnitsPerEm = (head[18] << 8) | head[19];
  LoadCFF(cff, ReadCFFTable(fPath));
  TCFFFontEntry& entry = cff.GetItem(0);
  int pending = 0;
  for (int g = 0; g < font.Count(); ++g) {
    SCOPED_TRACE(g);
    TOutlineBase& outline = OutlineOf(font, g);
    if (!outline.IsPending()) continue;
    ++pending;
    TPendingAnswers answers = PendingCounts(outline);
    AddPendingBoxes(outline, answers);
    EXPECT_EQ(outline.NumberOfComponentsElements(), 0);
    EXPECT_FALSE(outline.HasChangedDependancy());
    EXPECT_FALSE(outline.UsesGlyph(0));
    ASSERT_TRUE(outline.IsPending()) << "an answer built the outline";
    TOutlineElements& built = ExpectBuiltAsAnswered(font, outline, answers);

    TOutlineElements alone(nullptr);
    entry.GetGlyphOutline(g, nullptr, alone);
    const TPeerGlyph expected = OutlineToPeerGlyph(g, "-", alone);
    const TPeerGlyph got = OutlineToPeerGlyph(g, "-", built);
    EXPECT_EQ(got.fContours, expected.fContours);
  }
  EXPECT_EQ(pending, font.Count());
}

// Eight threads ask for the same pending outlines first, in different
// orders: each outline is built once and holds the points it holds when
// built alone.
TEST_P(PendingOutlines, ConcurrentFirstUseBuildsEachOutlineOnce) {
  TFontContainer font, reference;
  TOpenTypeImporter(font).ImportFromFile(fPath);
  TOpenTypeImporter(reference).ImportFromFile(fPath);
  std::vector<int> glyphs(static_cast<size_t>(font.Count()));
  for (int g = 0; g < font.Count(); ++g) glyphs[static_cast<size_t>(g)] = g;
  ExpectConcurrentFirstUseBuildsOnce(font, reference, glyphs);
}

// A pending glyph edited, copied and written in its project form: each sees
// the built list; the project form read back restores the glyph as it was.
TEST_P(PendingOutlines, EditCopyAndProjectFormSeeTheBuiltList) {
  TFontContainer font, reference;
  TOpenTypeImporter(font).ImportFromFile(fPath);
  TOpenTypeImporter(reference).ImportFromFile(fPath);
  int g = 0;
  while (g < font.Count() && OutlineOf(font, g).NumberOfContours() < 2) ++g;
  ASSERT_LT(g, font.Count());
  ExpectEditCopyAndProjectFormSeeTheBuiltList(font, reference, g, g + 1 < font.Count() ? g + 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, PendingOutlines, testing::ValuesIn(cPendingOutlineFonts),
                         [](const auto& aInfo) { return FontParamName(aInfo.param); });

}  // namespace
}  // namespace vf::test
