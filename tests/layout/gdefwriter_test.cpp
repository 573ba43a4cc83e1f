// The GDEF writer: header versions, glyph classes and their conflict rule,
// mark glyph sets, ligature carets; and real fonts' GDEF read, written and
// decoded by fontTools to the same content, accepted by the sanitizer.
#include <gtest/gtest.h>

#include "featuresetreader.h"
#include "fontsubtables.h"
#include "foundation/stream.h"
#include "layout/gdefwriter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/sanitizer.h"

namespace vf {
namespace {

using TGDEFBytes = std::vector<uint8_t>;

// The reader test font whose glyph types as used are the types set.
class TGDEFTestFont : public test::TReaderTestFont {
public:
  using TReaderTestFont::TReaderTestFont;
  // Glyphs are looked up by index, and one without an entry counts as unassigned, so a test lists
  // only the glyphs it cares about.
  TGlyphOpenTypeType GlyphOTTypeUsed(const TGlyphContainer* aGlyph) const override {
    const auto it = fTypes.find(aGlyph->GetGlyphIndex());
    return it == fTypes.end() ? TGlyphOpenTypeType::gotUnassigned : it->second;
  }
};

// Ties a feature set to its own font, which serves for both layout and values. Set keeps Font's
// address, so Font is declared first and is destroyed last.
struct TGDEFTestSet {
  TGDEFTestSet(const std::vector<std::string>& aNames, int aAxisCount = 0) : Font(aNames, aAxisCount) {
    Set.fLayoutFont = &Font;
    Set.fValueFont = &Font;
  }
  TGDEFTestFont Font;
  TOpenTypeFeatureSet Set;
};

TGDEFBytes Write(TOpenTypeFeatureSet& aSet) {
  TMemoryStream stream;
  aSet.SaveToFontGDEFStream(stream);
  return stream.Bytes();
}

TEST(GDEFWriter, EmptyStaticFontWritesTheShortHeader) {
  TGDEFTestSet fs(test::TReaderTestSet::Names(4));
  // The twelve bytes are version 1.0 and four null offsets: no glyph classes, attachment points,
  // carets or mark attachment classes.
  EXPECT_EQ(Write(fs.Set), (TGDEFBytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(GDEFWriter, ClassesSetsAndCaretsReadBack) {
  TGDEFTestSet fs(test::TReaderTestSet::Names(8));
  // Glyph 6 is of type auto, which has no GDEF class: the map read back further down has glyphs 1
  // to 5 only.
  fs.Font.fTypes = {{1, TGlyphOpenTypeType::gotBase},
                    {2, TGlyphOpenTypeType::gotLigature},
                    {3, TGlyphOpenTypeType::gotMark},
                    {4, TGlyphOpenTypeType::gotComponent},
                    {5, TGlyphOpenTypeType::gotMark},
                    {6, TGlyphOpenTypeType::gotAuto}};
  // Two filter classes, as the lookup writer listed them.
  TGlyphClassList& classes = fs.Set.fGlyphClasses;
  TGlyphClass* second = classes.Add(classes.AddGlyphClass(TGlyphClassSource::gcsGDEF, "second"));
  second->AddGlyphByIDs(TGlyphIdList({5}));
  TGlyphClass* first = classes.Add(classes.AddGlyphClass(TGlyphClassSource::gcsGDEF, "first"));
  first->AddGlyphByIDs(TGlyphIdList({5, 3}));
  // The order of this list becomes the order of the mark glyph sets. The set with one glyph goes
  // first, so the counts read back must be 1, then 2.
  fs.Set.fFilterClasses.Add(second);
  fs.Set.fFilterClasses.Add(first);
  // Glyph 2 has three caret anchors.
  TAnchorClass& caret = fs.Font.fClasses.CreateClass("caret");
  // The three carets are told apart by their index c and lie at 300, 600 and 900.
  for (int c = 0; c < 3; ++c)
    fs.Font.fAnchors.ForceAnchor(fs.Font.fGlyphList.GlyphAt(2), &caret, false, c, fs.Font.M(0)).fXCoord =
        static_cast<int16_t>(300 * (c + 1));
  const TGDEFBytes bytes = Write(fs.Set);
  // Version 1.2 adds the mark glyph sets offset to the 12-byte header, which makes 14 bytes. The
  // glyph classes follow at once, hence offset 14 below, while the attachment list at 6 and the
  // mark attachment classes at 10 stay null.
  ASSERT_GE(bytes.size(), 14u);
  EXPECT_EQ(test::Be16At(bytes, 2), 2);  // version 1.2
  EXPECT_EQ(test::Be16At(bytes, 4), 14);
  EXPECT_EQ(test::Be16At(bytes, 6), 0);
  EXPECT_EQ(test::Be16At(bytes, 10), 0);
  // The LigGlyph: three CaretValues of format 1 in anchor order.
  const int ligCaretList = test::Be16At(bytes, 8);
  // Offsets count from the start of the table that holds them. In the caret list the ligature
  // count is at 2 and the first LigGlyph offset at 4; in the LigGlyph the caret count comes first
  // and the caret offsets start at 2.
  const int ligGlyph = ligCaretList + test::Be16At(bytes, ligCaretList + 4);
  ASSERT_EQ(test::Be16At(bytes, ligCaretList + 2), 1);
  ASSERT_EQ(test::Be16At(bytes, ligGlyph), 3);
  for (int c = 0; c < 3; ++c) {
    const int value = ligGlyph + test::Be16At(bytes, ligGlyph + 2 + 2 * c);
    EXPECT_EQ(test::Be16At(bytes, value), 1);
    EXPECT_EQ(test::Be16At(bytes, value + 2), 300 * (c + 1));
  }

  // A fresh set with the same glyph count, so the types, filter classes and carets compared below
  // come from the written bytes and not from the first set.
  TGDEFTestSet back(test::TReaderTestSet::Names(8));
  TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  test::TGDEFTestReader reader(&back.Set);
  reader.LoadFromStream(stream);
  EXPECT_EQ(back.Font.fTypes, (std::map<int, TGlyphOpenTypeType>{{1, TGlyphOpenTypeType::gotBase},
                                                                  {2, TGlyphOpenTypeType::gotLigature},
                                                                  {3, TGlyphOpenTypeType::gotMark},
                                                                  {4, TGlyphOpenTypeType::gotComponent},
                                                                  {5, TGlyphOpenTypeType::gotMark}}));
  ASSERT_EQ(back.Set.fFilterClasses.Count(), 2);
  EXPECT_EQ(back.Set.fFilterClasses[0]->Count(), 1);
  EXPECT_EQ(back.Set.fFilterClasses[1]->Count(), 2);
  // GDEF stores no anchor class names, so the name "caret" is supplied on the reading side. The
  // first set uses the same name for its carets.
  TAnchorClass* readCaret = back.Font.fClasses.FindClass("caret");
  ASSERT_TRUE(readCaret);
  // A format 1 caret holds a single coordinate, so y reads back as 0: "300,0" for the first.
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(test::AnchorText(back.Font.fAnchors.FindAnchor(back.Font.fGlyphList.GlyphAt(2), readCaret, false, c)),
              std::to_string(300 * (c + 1)) + ",0");
}

TEST(GDEFWriter, GlyphClassConflicts) {
  TGDEFTestSet fs(test::TReaderTestSet::Names(2));
  TGDEFOpenTypeFeatureSetWriter writer(&fs.Set);
  // Result is the class the glyph ends up with, or -1 when the second call must throw. The GDEF
  // classes are 1 base, 2 ligature, 3 mark and 4 component, so a mark wins over a base in either
  // order, while a base after a component is refused.
  struct TCase {
    int Earlier, Later, Result;
  } cases[] = {{1, 3, 3}, {2, 4, 4}, {3, 1, 3}, {4, 1, -1}};
  for (const TCase& c : cases) {
    std::vector<uint8_t> classOf;
    // The class vector starts empty for each case, so the call has to grow it to reach glyph 7.
    // That glyph lies beyond the font's two, which shows that the index is not held to the glyph
    // count.
    writer.AddGlyphClass(classOf, 7, c.Earlier);
    const std::string error = test::ExceptionMessage([&] { writer.AddGlyphClass(classOf, 7, c.Later); });
    if (c.Result < 0)
      EXPECT_EQ(error, "Cannot add glyphid \"7\" to class \"1\" because it is already defined in class \"4\"");
    else
      EXPECT_EQ(classOf.at(7), c.Result) << c.Earlier << " " << c.Later;
  }
}

// A real font's GDEF read into the model and written: fontTools decodes the
// font carrying it to what it decodes of the original, and the sanitizer
// accepts it.
class GDEFWriterFonts : public ::testing::TestWithParam<const char*> {};

TEST_P(GDEFWriterFonts, WrittenGDEFDecodesAsTheOriginal) {
  const std::string path = test::SystemFont(GetParam());
  if (path.empty()) GTEST_SKIP() << GetParam() << " is not installed";
  const TGDEFBytes font = test::ReadFileBytes(path);
  const TGDEFBytes fvar = test::FontTable(font, "fvar");
  // The axis count is the word at byte 8 of fvar. A static font has no such table, FontTable
  // returns it empty and the set gets no axes.
  const int axes = fvar.size() >= 10 ? test::Be16At(fvar, 8) : 0;
  // One name per glyph the font counts, so the glyph IDs in its GDEF refer to glyphs that exist in
  // the test font.
  TGDEFTestSet fs(test::GlyphNames(font), axes);
  const TGDEFBytes original = test::FontTable(font, "GDEF");
  TReadOnlyMemoryStream in(original.data(), static_cast<int64_t>(original.size()));
  test::TGDEFTestReader reader(&fs.Set);
  reader.LoadFromStream(in);
  const TGDEFBytes written = Write(fs.Set);

  const test::TScratch folder("gdefwriter");
  // The font goes through the sanitizer with the written GDEF in place of its own. The result
  // lands in the folder as sanitized.ttf, which the peer script reads below.
  const test::TProcessResult sanitized = test::SanitizeWithTables(path, {{"GDEF", written}}, folder.fPath);
  EXPECT_EQ(sanitized.ExitCode, 0) << sanitized.Output << sanitized.Errors;
  const std::string peer = test::FixtureText("gdef_peer.py");
  // The same script decodes both fonts, so what is compared is content and not bytes; the written
  // table may lay out its parts in another order.
  const test::TProcessResult expected = test::RunPython(peer, {path});
  const test::TProcessResult actual = test::RunPython(peer, {folder.fPath + "/sanitized.ttf"});
  // Both runs must have succeeded before their outputs are compared, since two failed runs could
  // both print nothing and look equal.
  ASSERT_EQ(expected.ExitCode, 0) << expected.Errors;
  ASSERT_EQ(actual.ExitCode, 0) << actual.Errors;
  EXPECT_EQ(actual.Output, expected.Output);
}

// Each path becomes a test of its own, so a font that is not installed skips only its own case.
// The second is a variable font, which brings in the axis count from fvar.
INSTANTIATE_TEST_SUITE_P(Debian, GDEFWriterFonts,
                         ::testing::Values("truetype/noto/NotoSans-Regular.ttf", "truetype/inter-vf/Inter.var.ttf"));

}  // namespace
}  // namespace vf
