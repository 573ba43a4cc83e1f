// TrueType outlines left pending at open: the simple glyphs of Debian's
// TrueType fonts open with no outline built; each pending outline answers its
// counts, type and boxes as its built list does and builds the points and
// instructions its record holds read on its own; it is built once however
// many threads ask for it first; damaged records are read at open as before;
// an edit, a copy, the project form and an undo record of a pending glyph see
// the built list.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cfftestdata.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/compositemember.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "sfnt/opentypeimporter.h"
#include "pendingoutlines.h"
#include "support/fixtures.h"
#include "support/glyfdata.h"

namespace vf::test {
namespace {

// The fonts and whether their metrics measure the outlines at open (vertical
// metrics, or side bearings not all at the outline's left).
struct TGlyfFont {
  const char* Path;
  bool BoxesKnown;
};
const TGlyfFont kGlyfFonts[] = {{"truetype/noto/NotoSans-Regular.ttf", false},
                                {"truetype/dejavu/DejaVuSans.ttf", false},
                                {"truetype/noto/NotoSansMongolian-Regular.ttf", true}};

std::vector<uint8_t> InstructionBytes(TOutlineBase& aOutline) {
  TMemoryStream& s = aOutline.InstructionStream();
  const auto* at = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(at, at + s.Size());
}

// Glyph aGlyph's record read on its own by the outline's glyf reader, as the
// import read every glyph before outlines were left pending.
void ReadRecordAlone(const TGlyfData& aData, int aGlyph, TOutlineBase& aTarget) {
  TReadOnlyMemoryStream glyf(aData.Font.data() + aData.GlyfOffset, static_cast<int64_t>(aData.GlyfLength));
  const int64_t start = aData.Loca[static_cast<size_t>(aGlyph)], end = aData.Loca[static_cast<size_t>(aGlyph) + 1];
  if (end <= start || end > static_cast<int64_t>(aData.GlyfLength)) return;
  try {
    aTarget.LoadFromGlyfStream(glyf, aGlyph, start, end);
  } catch (const Exception&) {
    aTarget.Clear();
  }
}

// The glyphs whose outlines the import left pending.
std::vector<int> PendingGlyphs(TFontContainer& aFont) {
  std::vector<int> glyphs;
  for (int g = 0; g < aFont.Count(); ++g)
    if (OutlineOf(aFont, g).IsPending() && OutlineOf(aFont, g).NumberOfContours() > 0) glyphs.push_back(g);
  return glyphs;
}

TFontContainer& ImportWithWarnings(TFontContainer& aFont, const std::vector<uint8_t>& aBytes,
                                   std::vector<std::string>* aWarnings = nullptr) {
  TOpenTypeImporter importer(aFont);
  TReadOnlyMemoryStream stream(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  importer.ImportFromStream(stream, TImportContext::Normal);
  if (aWarnings) *aWarnings = importer.Warnings();
  return aFont;
}

class PendingGlyfOutlines : public testing::TestWithParam<TGlyfFont> {
protected:
  void SetUp() override {
    fPath = SystemFont(GetParam().Path);
    ASSERT_FALSE(fPath.empty()) << GetParam().Path << " is not installed";
  }
  std::string fPath;
};

// The simple glyphs are pending after open, and none was built but those
// that composite glyphs use (their boxes are measured through them); each
// answers as the list built from it, whose points and instructions are those
// its record holds read on its own. The other glyphs were read at open.
TEST_P(PendingGlyfOutlines, AnswerAsTheirBuiltListsAndBuildTheRecordsPoints) {
  const TGlyfData data = ReadGlyfData(fPath);
  const int64_t builtBefore = TOutlineBase::BuiltPendingCount();
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(fPath);
  ASSERT_GT(font.Count(), 1000);
  const int64_t builtAtOpen = TOutlineBase::BuiltPendingCount() - builtBefore;

  std::vector<std::unique_ptr<TOutlineBase>> alone;
  std::set<int> components;
  for (int g = 0; g < font.Count(); ++g) {
    alone.push_back(std::make_unique<TOutlineBase>(nullptr));
    ReadRecordAlone(data, g, *alone.back());
    const TOutlineElements& elements = alone.back()->Elements();
    for (int32_t e = 0; e < elements.Count(); ++e)
      if (const TOutlineComponent* c = elements[e]->AsComponent()) components.insert(c->Component().GlyphIndexOrg);
  }
  int pending = 0, simple = 0, builtSimple = 0;
  bool instructions = false;
  for (int g = 0; g < font.Count(); ++g) {
    SCOPED_TRACE(g);
    TOutlineBase& outline = OutlineOf(font, g);
    TOutlineBase& record = *alone[static_cast<size_t>(g)];
    const bool isSimple = record.GlyphType() == TGlyphType::gtSimple;
    simple += isSimple;
    if (!outline.IsPending() || outline.NumberOfContours() == 0) {
      if (isSimple) {
        EXPECT_TRUE(components.count(g)) << "a simple glyph no composite uses was read at open";
        ++builtSimple;
      }
      EXPECT_EQ(OutlineToPeerGlyph(g, "-", outline.Elements()).fContours,
                OutlineToPeerGlyph(g, "-", record.Elements()).fContours);
      EXPECT_EQ(InstructionBytes(outline), InstructionBytes(record));
      continue;
    }
    ++pending;
    TPendingAnswers answers = PendingCounts(outline);
    EXPECT_EQ(outline.NumberOfComponentsElements(), 0);
    EXPECT_FALSE(outline.HasChangedDependancy());
    EXPECT_FALSE(outline.UsesGlyph(0));
    const std::vector<uint8_t> code = InstructionBytes(outline);
    instructions = instructions || !code.empty();
    ASSERT_TRUE(outline.IsPending()) << "an answer built the outline";
    // The boxes are known when the metrics measured them at open; else the
    // first box asked for builds the outline.
    AddPendingBoxes(outline, answers);
    EXPECT_EQ(outline.IsPending(), GetParam().BoxesKnown);
    TOutlineElements& built = ExpectBuiltAsAnswered(font, outline, answers);

    EXPECT_EQ(OutlineToPeerGlyph(g, "-", built).fContours, OutlineToPeerGlyph(g, "-", record.Elements()).fContours);
    EXPECT_EQ(code, InstructionBytes(record));
  }
  EXPECT_EQ(pending + builtSimple, simple);
  EXPECT_EQ(builtAtOpen, builtSimple);
  EXPECT_GT(pending, font.Count() / 3);
  if (std::string(GetParam().Path).find("dejavu") != std::string::npos) { EXPECT_TRUE(instructions); }
}

// Eight threads ask for the same pending outlines first, in different
// orders: each outline is built once and holds the points it holds when
// built alone. The glyphs read at open are left out.
TEST_P(PendingGlyfOutlines, ConcurrentFirstUseBuildsEachOutlineOnce) {
  TFontContainer font, reference;
  TOpenTypeImporter(font).ImportFromFile(fPath);
  TOpenTypeImporter(reference).ImportFromFile(fPath);
  const std::vector<int> glyphs = PendingGlyphs(font);
  ASSERT_GT(glyphs.size(), 500u);
  ExpectConcurrentFirstUseBuildsOnce(font, reference, glyphs);
}

// A pending glyph edited, copied and written in its project form, and
// another written in the glyph record undo keeps: each sees the built list;
// the project form read back restores the glyph as it was.
TEST_P(PendingGlyfOutlines, EditCopyProjectFormAndUndoRecordSeeTheBuiltList) {
  TFontContainer font, reference;
  TOpenTypeImporter(font).ImportFromFile(fPath);
  TOpenTypeImporter(reference).ImportFromFile(fPath);
  const std::vector<int> glyphs = PendingGlyphs(font);
  size_t at = 0;
  while (at < glyphs.size() && OutlineOf(font, glyphs[at]).NumberOfContours() < 2) ++at;
  ASSERT_LT(at + 2, glyphs.size());
  const int g = glyphs[at], h = glyphs[at + 1], k = glyphs[at + 2];

  TMemoryStream record, recordBuilt;
  font[h]->SaveGlyphDataToStream(record);
  OutlineOf(reference, h).EnsureBuilt();
  reference[h]->SaveGlyphDataToStream(recordBuilt);
  EXPECT_EQ(record.Bytes(), recordBuilt.Bytes());
  EXPECT_GT(record.Size(), 100);

  TOutlineBase copy(nullptr);
  copy.AssignWithConnections(OutlineOf(font, k));
  EXPECT_EQ(InstructionBytes(copy), InstructionBytes(OutlineOf(reference, k)));

  ExpectEditCopyAndProjectFormSeeTheBuiltList(font, reference, g, k);
}

INSTANTIATE_TEST_SUITE_P(Fonts, PendingGlyfOutlines, testing::ValuesIn(kGlyfFonts),
                         [](const auto& aInfo) { return FontParamName(aInfo.param.Path); });

// Damaged records of DejaVu Sans: a bad contour count, end points that make
// no point or too many, instructions and point data beyond the record, a
// repeat count beyond the points, and a glyph that ends before it starts. Each glyph reads at open as its record read on its own
// does, the one warning the import gives names the glyph, and only the
// records its reader reads without a fault are left pending.
TEST(PendingGlyfOutlinesDamaged, DamagedRecordsReadAsBefore) {
  TGlyfData data = ReadGlyfData(SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  uint8_t* glyf = data.Font.data() + data.GlyfOffset;
  const auto put16 = [&](int64_t aAt, uint16_t aValue) {
    glyf[aAt] = static_cast<uint8_t>(aValue >> 8);
    glyf[aAt + 1] = static_cast<uint8_t>(aValue);
  };
  const auto get16 = [&](int64_t aAt) { return static_cast<uint16_t>((glyf[aAt] << 8) | glyf[aAt + 1]); };
  // Simple glyphs of two contours or more, far enough apart.
  std::vector<int> picked;
  for (int g = 40; g + 1 < static_cast<int>(data.Loca.size()) && picked.size() < 7; g += 25) {
    const int64_t start = data.Loca[static_cast<size_t>(g)];
    if (data.Loca[static_cast<size_t>(g) + 1] - start > 40 && static_cast<int16_t>(get16(start)) >= 2)
      picked.push_back(g);
  }
  ASSERT_EQ(picked.size(), 7u);
  const auto at = [&](int aIndex) { return static_cast<int64_t>(data.Loca[static_cast<size_t>(picked[aIndex])]); };
  const auto flagsAt = [&](int aIndex) {
    const int64_t s = at(aIndex), contours = get16(s);
    return s + 10 + 2 * contours + 2 + get16(s + 10 + 2 * contours);
  };
  const auto points = [&](int aIndex) { return get16(at(aIndex) + 10 + 2 * (get16(at(aIndex)) - 1)) + 1; };
  const auto recordEnd = [&](int aIndex) { return static_cast<int64_t>(data.Loca[static_cast<size_t>(picked[aIndex]) + 1]); };
  put16(at(0), static_cast<uint16_t>(-3));             // no such contour count
  put16(at(1) + 10 + 2 * (get16(at(1)) - 1), 0xFFFF);  // end points making no point
  put16(at(2) + 10 + 2 * get16(at(2)), 0xFFF0);        // instructions beyond the record
  // Every coordinate in two bytes: the point data runs beyond the record.
  for (int64_t f = flagsAt(3); f < std::min<int64_t>(flagsAt(3) + points(3), recordEnd(3)); ++f) glyf[f] = 0x01;
  // A repeat count beyond the points, every point on the first.
  ASSERT_LT(points(4), 255);
  glyf[flagsAt(4)] = 0x39;
  glyf[flagsAt(4) + 1] = 0xFF;
  put16(at(5) + 10 + 2 * (get16(at(5)) - 1), 0xFFFE);  // end points asking for 65,535 points
  // Glyph 6 ends before it starts.
  const int bad = picked[6];
  const size_t locaRecord = [&] {
    for (size_t rec = 12;; rec += 16)
      if (std::string(reinterpret_cast<const char*>(&data.Font[rec]), 4) == "loca")
        return static_cast<size_t>((data.Font[rec + 8] << 24) | (data.Font[rec + 9] << 16) |
                                   (data.Font[rec + 10] << 8) | data.Font[rec + 11]);
  }();
  const size_t width = data.LongLoca ? 4 : 2;
  const size_t entry = locaRecord + width * (static_cast<size_t>(bad) + 1);
  for (size_t b = 0; b < width; ++b) data.Font[entry + b] = 0;
  data.Loca[static_cast<size_t>(bad) + 1] = 0;

  TFontContainer font;
  std::vector<std::string> warnings;
  ImportWithWarnings(font, data.Font, &warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[fixed] Glyph index " + std::to_string(bad) + " offsets not correct: GlyphOffsetBegin " +
                             std::to_string(data.Loca[static_cast<size_t>(bad)]) + " GlyphOffsetEnd 0");
  for (int i = 0; i < 7; ++i) {
    const int g = picked[i];
    SCOPED_TRACE(g);
    TOutlineBase& outline = OutlineOf(font, g);
    EXPECT_EQ(outline.IsPending() && outline.NumberOfContours() > 0, i == 4) << "damage " << i;
    TOutlineBase alone(nullptr);
    ReadRecordAlone(data, g, alone);
    EXPECT_EQ(outline.NumberOfPoints(), alone.NumberOfPoints());
    EXPECT_EQ(OutlineToPeerGlyph(g, "-", outline.Elements()).fContours,
              OutlineToPeerGlyph(g, "-", alone.Elements()).fContours);
    EXPECT_EQ(InstructionBytes(outline), InstructionBytes(alone));
  }
  EXPECT_EQ(OutlineOf(font, picked[3]).NumberOfPoints(), 0) << "the record beyond its end is read empty";
}

}  // namespace
}  // namespace vf::test
