// Flat-to-class kerning conversion on real fonts: each imported, its
// kerning made flat (every class pair broken into glyph pairs), converted to
// class kerning by the pair subtables' automatic-class operation, written as
// GPOS by the layout writer and put into the original font in place of its
// GPOS. HarfBuzz must shape sample texts in it exactly as in the original.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "layout/featuresetsplitter.h"
#include "layout/layoutservices.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeatureset.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

struct TPairCounts {
  int Glyph = 0, Class = 0;
};

TPairCounts CountPairs(TOpenTypeFeatureSet& aSet) {
  TPairCounts counts;
  aSet.fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) {
    if (aLookup.GetLookupKind() != TLookupKind::lkPairAdjustment) return;
    for (int i = 0; i < aLookup.SubTables().Count(); ++i)
      for (const auto& p : static_cast<TGPOSPairLookupSub*>(aLookup.SubTables()[i])->Items().Items())
        ++(p->IsGlyphPair() ? counts.Glyph : counts.Class);
  });
  return counts;
}

// One line per subtable of the pair lookups: its format and the kerned
// glyph pairs it holds (format 2: the listed glyphs of every cell with a
// value other than zero).
const char* const cPairSubtableCounts = R"(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
def kerned(*records):
    return any(r is not None and any(getattr(r, n, 0) for n in ('XPlacement', 'YPlacement', 'XAdvance', 'YAdvance'))
               for r in records)
for lookup in font['GPOS'].table.LookupList.Lookup:
    subs = lookup.SubTable
    if lookup.LookupType == 9:
        subs = [s.ExtSubTable for s in subs if s.ExtensionLookupType == 2]
    elif lookup.LookupType != 2:
        continue
    for sub in subs:
        if sub.Format == 1:
            print(1, sum(len(s.PairValueRecord) for s in sub.PairSet))
            continue
        seconds = {}
        for glyph, k in sub.ClassDef2.classDefs.items():
            seconds[k] = seconds.get(k, 0) + 1
        pairs = 0
        for glyph in sub.Coverage.glyphs:
            row = sub.Class1Record[sub.ClassDef1.classDefs.get(glyph, 0)].Class2Record
            pairs += sum(seconds.get(k, 0) for k, cell in enumerate(row) if kerned(cell.Value1, getattr(cell, 'Value2', None)))
        print(2, pairs)
)";

// DejaVu Sans kerns with one class subtable per lookup; Noto Sans has glyph
// pair exceptions in a subtable before its classes, so the converted
// exceptions must still let the other first glyphs reach the classes.
class FlatToClassOfAFont : public ::testing::TestWithParam<const char*> {};

TEST_P(FlatToClassOfAFont, FlatKerningBecomesClassKerningThatShapesAsTheOriginal) {
  const std::string path = test::SystemFont(GetParam());
  ASSERT_FALSE(path.empty()) << GetParam() << " is not installed";
  RegisterLayoutServices();
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();

  set.fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) {
    if (aLookup.GetLookupKind() != TLookupKind::lkPairAdjustment) return;
    for (int i = 0; i < aLookup.SubTables().Count(); ++i)
      static_cast<TGPOSPairLookupSub*>(aLookup.SubTables()[i])->BreakAllItems();
  });
  const TPairCounts flat = CountPairs(set);
  ASSERT_EQ(flat.Class, 0);
  ASSERT_GT(flat.Glyph, 1000);

  set.fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) {
    if (aLookup.GetLookupKind() == TLookupKind::lkPairAdjustment) aLookup.AutoClass();
  });
  const TPairCounts converted = CountPairs(set);
  EXPECT_GT(converted.Class, 20);
  EXPECT_LT(converted.Glyph + converted.Class, flat.Glyph / 2);

  // The save-format choice, then the GPOS half of the split set.
  set.fLookups.PrepareForFontSave();
  TOpenTypeFeatureSplitter splitter(set);
  splitter.Split();
  TMemoryStream gpos;
  splitter.fGPOSSet->SaveToFontStream(gpos);
  const test::TScratch folder("flattoclass_fonts");
  const std::string table = folder.fPath + "/GPOS.bin", written = folder.fPath + "/converted.ttf";
  test::WriteFileBytes(table, gpos.Bytes());
  test::TProcessResult r =
      test::RunPython(test::FixtureText("embed_tables.py"), {path, written, "GPOS=" + table});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  r = test::RunProcess({"ots-sanitize", written, folder.fPath + "/clean.ttf"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;

  // The written pair subtables as fontTools reads them: format 1 glyph pair
  // records against the kerned glyph pairs that format 2 class cells carry.
  r = test::RunPython(cPairSubtableCounts, {written});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  int format1 = 0, format2 = 0, format2Tables = 0;
  std::istringstream counts(r.Output);
  for (std::string format; counts >> format;) {
    int pairs = 0;
    counts >> pairs;
    (format == "1" ? format1 : format2) += pairs;
    format2Tables += format == "2";
  }
  EXPECT_GT(format2Tables, 0) << r.Output;
  EXPECT_GT(format2, 2 * format1) << r.Output;
  EXPECT_GT(format1 + format2, flat.Glyph / 2) << r.Output;

  const std::vector<std::string> texts = {
      "AVATAR To. Tea Wa Ye Yo LT LV LY P. F, V. W, Y: fa ky rv ry ty",
      "\"A\" 'A' \xC2\xAB" "T\xC2\xBB AC AG AO AQ AU Av Aw Ay KO Kv Ta Te To Tr Tu Tw Ty",
      "\xC3\x80V \xC3\x81W \xC3\x84Y \xC3\x85T \xC5\x81T \xC5\xB9y Va Ve Vo Vu Wa We Wo Ya Ye Yo Yu",
      "AT AY F. P, r. y, LT' L\" T- V- Y- fy fv kd ky Ld Lj Ry Rv RT RY"};
  for (const std::string& text : texts) {
    const test::TProcessResult original = test::HbShape(path, text);
    ASSERT_EQ(original.ExitCode, 0) << original.Errors;
    const test::TProcessResult unkerned = test::HbShape(path, text, {"--features=-kern"});
    EXPECT_NE(original.Output, unkerned.Output) << "the text is not kerned: " << text;
    const test::TProcessResult shaped = test::HbShape(written, text);
    ASSERT_EQ(shaped.ExitCode, 0) << shaped.Errors;
    EXPECT_EQ(shaped.Output, original.Output) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, FlatToClassOfAFont,
                         ::testing::Values("truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSans-Regular.ttf"),
                         [](const auto& aInfo) { return aInfo.index == 0 ? "DejaVuSans" : "NotoSans"; });

}  // namespace
}  // namespace vf
