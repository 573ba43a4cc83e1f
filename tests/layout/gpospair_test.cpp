// Pair adjustment: the model operations, the save-format choice, the font
// forms and their bad input, splitting, the run and the undo streams.
#include <gtest/gtest.h>

#include <utility>

#include <map>

#include "foundation/format.h"
#include "foundation/stream.h"
#include "gposvaluefont.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/gpospairlookup.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

using Names = std::vector<std::string>;

class GPOSPair : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterGPOSLookups(); }

  GPOSPair() : fs({".notdef", "A", "V", "W", "T", "o", "e", "acute"}, 1) { fs.Font.AddMaster({1.0}); }

  TGlyphClass* Class(const Names& aNames) { return test::TestClass(fs.Set, fs.Font, aNames); }
  TGPOSPairLookupSub& NewSub(TAbstractFeatureSetLookup* aLookup = nullptr) {
    if (!aLookup) aLookup = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
    return static_cast<TGPOSPairLookupSub&>(*aLookup->SubTables().Add(aLookup->CreateSubTable()));
  }
  // A pair kerned by aDefault in the default master and aBold in the bold one.
  TGPOSPair* Kern(TGPOSPairLookupSub& aSub, const Names& aFirst, const Names& aSecond, int aDefault, int aBold) {
    TGPOSPair* p = aSub.AddPair(Class(aFirst), Class(aSecond));
    p->fLayersFirst->AddMaster(fs.Font.M(0)).fValue.fXAdvance = static_cast<int16_t>(aDefault);
    p->fLayersFirst->AddMaster(fs.Font.M(1)).fValue.fXAdvance = static_cast<int16_t>(aBold);
    p->fLayersSecond->AddMaster(fs.Font.M(0));
    return p;
  }
  // "first/second:default/bold" per pair.
  std::string Describe(const TGPOSPairLookupSub& aSub) {
    std::string text;
    for (const auto& p : aSub.Items().Items()) {
      const auto at = [&](int m) {
        const TGPOSValueLayerMasterPrimary* l = p->fLayersFirst->FindByLayer(fs.Font.M(m));
        return l ? std::to_string(l->fValue.fXAdvance) : std::string("-");
      };
      const auto name = [](const TGlyphClass* c) {
        std::string n;
        for (const TGlyphContainer* g : c->fGlyphs) n += c->Font().GlyphName(g);
        return n;
      };
      text += (text.empty() ? "" : " ") + name(p->fClassFirst) + "/" + name(p->fClassSecond) + ":" + at(0) + "/" + at(1);
    }
    return text;
  }
  // "first/second:default/bold" per pair with the values at both masters,
  // interpolated where a master has no layer.
  std::string DescribeValues(const TGPOSPairLookupSub& aSub) {
    std::string text;
    for (const auto& p : aSub.Items().Items()) {
      const auto at = [&](int m) {
        return std::to_string(TAbstractGPOSLookupSub::ValueAtLayer(*p->fLayersFirst, fs.Font.M(m)).fXAdvance);
      };
      std::string name;
      for (const TGlyphClass* c : {p->fClassFirst, p->fClassSecond}) {
        if (!name.empty()) name += "/";
        for (const TGlyphContainer* g : c->fGlyphs) name += c->Font().GlyphName(g);
      }
      text += (text.empty() ? "" : " ") + name + ":" + at(0) + "/" + at(1);
    }
    return text;
  }
  std::vector<uint8_t> Write(TGPOSPairLookupSub& aSub) {
    TMemoryStream stream;
    aSub.SaveToFontStream(stream, nullptr);
    return stream.Bytes();
  }
  void Read(TGPOSPairLookupSub& aSub, const std::vector<uint8_t>& aBytes) {
    TReadOnlyMemoryStream stream(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    aSub.LoadFromFontStream(stream);
  }

  test::TGPOSTestFeatureSet fs;
};

TEST_F(GPOSPair, CountsBreakingAndDuplicates) {
  TGPOSPairLookupSub& sub = NewSub();
  Kern(sub, {"A", "V", "W"}, {"o", "e"}, -10, -20);
  EXPECT_EQ(sub.GetItemCount(), 1);
  EXPECT_EQ(sub.GetFullItemCount(), 6);
  sub.BreakAllItems();
  EXPECT_EQ(Describe(sub), "A/o:-10/-20 A/e:-10/-20 V/o:-10/-20 V/e:-10/-20 W/o:-10/-20 W/e:-10/-20");
  Kern(sub, {"A"}, {"o"}, -99, -99);
  sub.RemoveDuplicatePairs();
  EXPECT_EQ(sub.GetItemCount(), 6);
  EXPECT_EQ(Describe(sub).substr(0, 11), "A/o:-10/-20");
}

// The save steps skip sorting a list that is in order already: a list in
// order keeps its pairs, one with a late duplicate still loses it (the
// first added stays), one out of order is sorted.
TEST_F(GPOSPair, PreparingForSaveSortsAndRemovesDuplicatesOnlyWhereNeeded) {
  struct TCase {
    std::vector<std::pair<std::string, std::string>> Pairs;  // each kerned by its position
    std::string Prepared;
    std::vector<int> Numbers;  // each kept pair's place before the sort
  };
  const std::vector<TCase> cases = {
      {{{"A", "o"}, {"A", "e"}, {"V", "o"}}, "A/o:-1/-1 A/e:-2/-2 V/o:-3/-3", {0, 1, 2}},
      {{{"A", "o"}, {"V", "o"}, {"V", "o"}}, "A/o:-1/-1 V/o:-2/-2", {0, 1}},
      {{{"V", "o"}, {"A", "e"}, {"V", "o"}}, "A/e:-2/-2 V/o:-1/-1", {1, 0}},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    for (const bool fontSave : {false, true}) {
      TGPOSPairLookupSub& sub = NewSub();
      int value = 0;
      for (const auto& [first, second] : cases[i].Pairs) {
        --value;
        Kern(sub, {first}, {second}, value, value);
      }
      const uint64_t before = sub.Items().ChangeCount();
      if (fontSave)
        sub.PrepareForFontSave();
      else
        sub.RemoveDuplicatePairs();
      EXPECT_EQ(Describe(sub), cases[i].Prepared) << i << fontSave;
      EXPECT_NE(sub.Items().ChangeCount(), before) << i << fontSave;
      std::vector<int> numbers;
      for (const auto& p : sub.Items().Items()) numbers.push_back(p->fItemIndex);
      EXPECT_EQ(numbers, cases[i].Numbers) << i << fontSave;
    }
}

// Two class objects of the same glyphs are one class of the subtable, at the
// place of the first.
TEST_F(GPOSPair, CollectedClassesAreUniqueByTheirGlyphs) {
  TGPOSPairLookupSub& sub = NewSub();
  TGlyphClassList& classes = fs.Set.fGlyphClasses;
  const auto own = [&](const Names& aNames) {
    auto created = classes.AddGlyphClass(TGlyphClassSource::gcsUser, "");
    for (const std::string& n : aNames) created->AddGlyph(fs.Font[n]);
    return classes.Add(std::move(created));
  };
  TGlyphClass* tw = own({"T", "W"});
  TGlyphClass* twAgain = own({"T", "W"});
  TGlyphClass* wt = own({"W", "T"});
  sub.AddPair(tw, Class({"o"}));
  sub.AddPair(Class({"V"}), Class({"e"}));
  sub.AddPair(twAgain, Class({"o"}));
  sub.AddPair(wt, Class({"e"}));
  TGlyphClassReferenceList firsts(&fs.Set), seconds(&fs.Set);
  sub.Items().CollectClasses(firsts, seconds);
  ASSERT_EQ(firsts.Count(), 4);
  EXPECT_EQ(firsts[0], fs.Set.fGlyphClasses.Class0());
  EXPECT_EQ(firsts[1], tw);
  EXPECT_EQ(firsts[3], wt);
  EXPECT_EQ(seconds.Count(), 3);
}

TEST_F(GPOSPair, SaveFormatChoice) {
  struct TCase {
    std::vector<std::pair<Names, Names>> Pairs;
    bool Forced;
    TPairLookupSaveFormat Format;
    int Written;
  };
  const std::vector<TCase> cases = {
      {{{{"A"}, {"V"}}, {{"T"}, {"o"}}}, false, TPairLookupSaveFormat::plsfSingle, 1},
      {{{{"A"}, {"V"}}, {{"T", "W"}, {"o"}}}, false, TPairLookupSaveFormat::plsfClasses, 2},
      {{{{"T", "W"}, {"o"}}}, true, TPairLookupSaveFormat::plsfSingle, 1},
      // Two first classes that share W: cut into T, W and V, still classes.
      {{{{"T", "W"}, {"o"}}, {{"V", "W"}, {"e"}}}, false, TPairLookupSaveFormat::plsfClasses, 2},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    TGPOSPairLookupSub& sub = NewSub();
    sub.fPairPosFormat1 = cases[i].Forced;
    for (const auto& [first, second] : cases[i].Pairs) Kern(sub, first, second, -5, -5);
    TOverlappingClasses overlap;
    sub.OverlappingClasses(overlap);
    EXPECT_EQ(overlap.IsOverlapping, i == 3) << i;
    sub.CheckSaveFormat();
    EXPECT_EQ(sub.fSaveFormat, cases[i].Format) << i;
    EXPECT_EQ(test::Be16At(Write(sub), 0), cases[i].Written) << i;
  }
}

// fontTools decodes the written subtables of a lookup; the kerning of every
// glyph pair follows from them as a shaper finds it: the first subtable whose
// coverage holds the first glyph decides, except that format 1 goes on to
// the next one when it does not list the second glyph.
const char* const cLookupKerning = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables.otBase import OTTableReader
names = sys.argv[1].split(',')
font = TTFont()
font.setGlyphOrder(names)
subs = []
for path in sys.argv[2:]:
    sub = otTables.PairPos()
    with open(path, 'rb') as f:
        sub.decompile(OTTableReader(f.read(), tableTag='GPOS'), font)
    subs.append(sub)
def applied(sub, a, b):
    if a not in sub.Coverage.glyphs:
        return False, None
    if sub.Format == 1:
        for record in sub.PairSet[sub.Coverage.glyphs.index(a)].PairValueRecord:
            if record.SecondGlyph == b:
                return True, record.Value1
        return False, None
    row = sub.Class1Record[sub.ClassDef1.classDefs.get(a, 0)]
    return True, row.Class2Record[sub.ClassDef2.classDefs.get(b, 0)].Value1
for a in names[1:]:
    for b in names[1:]:
        for sub in subs:
            done, value = applied(sub, a, b)
            if done:
                break
        advance = getattr(value, 'XAdvance', 0) if value is not None else 0
        if advance:
            print('%s/%s:%d' % (a, b, advance), end=' ')
)";

// Overlapping classes with glyph exceptions, in list order: A/o before the
// class pair wins over it, V/e after it is hidden by it; V is in two first
// classes (the earlier gives V/o), e only has a glyph pair. In the second
// subtable, A/acute and e/V never apply (A and e end the search in the
// first one), o/o does.
TEST_F(GPOSPair, OverlappingClassesKeepTheirPrecedenceInSeveralSubtables) {
  TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
  TGPOSPairLookupSub& sub = NewSub(lookup);
  Kern(sub, {"A"}, {"o"}, -50, -50);
  Kern(sub, {"A", "V", "W"}, {"o", "e"}, -10, -10);
  Kern(sub, {"V"}, {"e"}, -99, -99);
  Kern(sub, {"V", "T"}, {"o", "acute"}, -20, -20);
  Kern(sub, {"e"}, {"T"}, 5, 5);
  TGPOSPairLookupSub& later = NewSub(lookup);
  Kern(later, {"e"}, {"V"}, 33, 33);
  Kern(later, {"A"}, {"acute"}, 44, 44);
  Kern(later, {"o"}, {"o"}, 3, 3);

  lookup->PrepareForFontSave();
  lookup->PrepareForSave();
  const test::TScratch folder("gpospair_precedence");
  std::vector<std::string> args = {".notdef,A,V,W,T,o,e,acute"};
  std::string formats;
  for (int i = 0; i < lookup->SubTables().Count(); ++i) {
    const std::vector<uint8_t> bytes = Write(static_cast<TGPOSPairLookupSub&>(*lookup->SubTables()[i]));
    formats += std::to_string(test::Be16At(bytes, 0));
    args.push_back(folder.fPath + "/sub" + std::to_string(i) + ".bin");
    test::WriteFileBytes(args.back(), bytes);
  }
  // The exceptions, the classes, then the later subtable's glyph pairs.
  EXPECT_EQ(formats, "121");
  const test::TProcessResult r = test::RunPython(cLookupKerning, args);
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "A/o:-50 A/e:-10 V/o:-10 V/e:-10 V/acute:-20 W/o:-10 W/e:-10 T/o:-20 T/acute:-20 o/o:3 e/T:5 ");
}

// Classes cut down to single glyphs ({A V}/o and V/{o e} give A, V and o,
// e) stay format 2 when the format is chosen a second time, as for a copy
// being saved: A still ends the search, so the later A/e never applies.
TEST_F(GPOSPair, SpreadClassesStayClassesWhenTheFormatIsChosenAgain) {
  TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
  TGPOSPairLookupSub& sub = NewSub(lookup);
  Kern(sub, {"A", "V"}, {"o"}, -10, -10);
  Kern(sub, {"V"}, {"o", "e"}, -20, -20);
  TGPOSPairLookupSub& later = NewSub(lookup);
  Kern(later, {"A"}, {"e"}, 44, 44);
  lookup->PrepareForFontSave();
  lookup->PrepareForFontSave();
  lookup->PrepareForSave();
  const test::TScratch folder("gpospair_again");
  std::vector<std::string> args = {".notdef,A,V,W,T,o,e,acute"};
  std::string formats;
  for (int i = 0; i < lookup->SubTables().Count(); ++i) {
    const std::vector<uint8_t> bytes = Write(static_cast<TGPOSPairLookupSub&>(*lookup->SubTables()[i]));
    formats += std::to_string(test::Be16At(bytes, 0));
    args.push_back(folder.fPath + "/sub" + std::to_string(i) + ".bin");
    test::WriteFileBytes(args.back(), bytes);
  }
  EXPECT_EQ(formats, "21");
  const test::TProcessResult r = test::RunPython(cLookupKerning, args);
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "A/o:-10 V/o:-10 V/e:-20 ");
}

// Glyph pairs let A go on to the later subtables; class pairs made from
// them would end the search. So the automatic classes start from what the
// later subtables give A, up to the first one with class pairs holding it.
TEST_F(GPOSPair, AutomaticClassesTakeWhatLaterSubtablesGiveTheFirstGlyphs) {
  TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
  TGPOSPairLookupSub& sub = NewSub(lookup);
  Kern(sub, {"A"}, {"V"}, -10, -10);
  TGPOSPairLookupSub& classes = NewSub(lookup);
  Kern(classes, {"A", "W"}, {"o", "V"}, -20, -20);
  TGPOSPairLookupSub& last = NewSub(lookup);
  Kern(last, {"A"}, {"e"}, -30, -30);
  sub.AutoClass();
  EXPECT_EQ(Describe(sub), "A/V:-10/-10 A/o:-20/-20");
}

TEST_F(GPOSPair, Format1SharesIdenticalPairSetsAndReadsBack) {
  TGPOSPairLookupSub& sub = NewSub();
  for (const char* first : {"A", "V", "W"}) {
    Kern(sub, {first}, {"o"}, -10, -30);
    Kern(sub, {first}, {"e"}, -12, -12);
  }
  Kern(sub, {"T"}, {"o"}, -40, -40);
  const std::vector<uint8_t> bytes = Write(sub);
  ASSERT_EQ(test::Be16At(bytes, 0), 1);
  EXPECT_EQ(test::Be16At(bytes, 4), 0x0044);  // X advance, varying
  ASSERT_EQ(test::Be16At(bytes, 8), 4);
  EXPECT_EQ(test::Be16At(bytes, 10), test::Be16At(bytes, 12));
  EXPECT_EQ(test::Be16At(bytes, 12), test::Be16At(bytes, 14));
  EXPECT_NE(test::Be16At(bytes, 14), test::Be16At(bytes, 16));

  TGPOSPairLookupSub& again = NewSub();
  Read(again, bytes);
  EXPECT_EQ(DescribeValues(again), DescribeValues(sub));
}

// Variable class kerning whose cells repeat the same variation: the
// measured size is the written one, shared child tables counted once.
TEST_F(GPOSPair, MeasuringCountsSharedChildTablesOnce) {
  TGPOSPairLookupSub& sub = NewSub();
  for (const Names& first : {Names{"A", "V"}, Names{"W", "T"}})
    for (const Names& second : {Names{"o", "e"}, Names{"acute"}}) Kern(sub, first, second, -10, -30);
  sub.DetermineFormat();
  ASSERT_EQ(sub.fSaveFormat, TPairLookupSaveFormat::plsfClasses);
  const int64_t measured = sub.MeasureFontSize();
  EXPECT_EQ(measured, static_cast<int64_t>(Write(sub).size()));
}

TEST_F(GPOSPair, Format2WritesClassesAndReadsClass0OfTheCoverage) {
  TGPOSPairLookupSub& sub = NewSub();
  Kern(sub, {"A", "V", "W"}, {"o", "e"}, -10, -20);
  Kern(sub, {"T"}, {"o", "e"}, -30, -30);
  Kern(sub, {"T"}, {"acute"}, 5, 5);
  sub.CheckSaveFormat();
  const std::vector<uint8_t> bytes = Write(sub);
  ASSERT_EQ(test::Be16At(bytes, 0), 2);
  EXPECT_EQ(test::Be16At(bytes, 12), 2);  // class1Count: A V W (class 0) and T
  EXPECT_EQ(test::Be16At(bytes, 14), 3);  // class2Count: the placeholder, o e, acute
  TGPOSPairLookupSub& again = NewSub();
  Read(again, bytes);
  EXPECT_EQ(DescribeValues(again), "AVW/oe:-10/-20 T/oe:-30/-30 T/acute:5/5");

  // ClassDef1 lists A (1) and V (2); the coverage A V W T o also holds W, T
  // and o, which make class 0. A record whose values are zero gives no pair.
  const std::vector<uint8_t> table = {
      0, 2, 0, 28, 0, 4, 0, 0, 0, 42, 0, 58, 0, 3, 0, 2,
      0, 0, 0, 7,   // class 0: nothing for the second class 0, 7 for class 1
      0, 0, 0, 9,   // A
      0, 11, 0, 0,  // V: a value for the second class 0 gives no pair
      0, 1, 0, 5, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5,  // coverage
      0, 2, 0, 2, 0, 1, 0, 1, 0, 1, 0, 2, 0, 2, 0, 2,  // ClassDef1 ranges
      0, 1, 0, 6, 0, 1, 0, 1};                         // ClassDef2: e is class 1
  TGPOSPairLookupSub& read = NewSub();
  Read(read, table);
  EXPECT_EQ(Describe(read), "WTo/e:7/- A/e:9/-");
}

TEST_F(GPOSPair, EmptyValueFormatsOfAnEarlierSubtableBecomeXAdvance) {
  TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
  TGPOSPairLookupSub& first = NewSub(lookup);
  TGPOSPairLookupSub& last = NewSub(lookup);
  for (TGPOSPairLookupSub* sub : {&first, &last}) Kern(*sub, {"A"}, {"V"}, 0, 0);
  EXPECT_EQ(ValueFormatsToWord(first.GetValueFormatsLeft()), 0x0004);
  EXPECT_EQ(ValueFormatsToWord(last.GetValueFormatsLeft()), 0);
  const std::vector<uint8_t> bytes = Write(first);
  EXPECT_EQ(test::Be16At(bytes, 4), 0x0004);
}

TEST_F(GPOSPair, BadFontStreams) {
  const std::vector<uint8_t> format3 = {0, 3, 0, 0, 0, 0, 0, 0};
  TGPOSPairLookupSub& ignored = NewSub();
  Read(ignored, format3);
  EXPECT_TRUE(ignored.GetEmpty());

  // Format 1 whose coverage lists two glyphs for one PairSet.
  const std::vector<uint8_t> mismatch = {0, 1, 0, 12, 0, 4, 0, 0, 0, 1, 0, 18, 0, 1, 0, 2, 0, 1, 0, 2,
                                         0, 1, 0, 2, 0, 5};
  TGPOSPairLookupSub& counted = NewSub();
  EXPECT_EQ(test::ExceptionMessage([&] { Read(counted, mismatch); }),
            "Expecting coverage table to be the same size as number of kerning pairs");
  EXPECT_TRUE(counted.GetEmpty());

  // A PairSet that claims more pairs than there are bytes.
  const std::vector<uint8_t> truncated = {0, 1, 0, 12, 0, 4, 0, 0, 0, 1, 0, 18, 0, 1, 0, 1, 0, 1, 0x7F, 0xFF, 0, 2};
  TGPOSPairLookupSub& shortSet = NewSub();
  EXPECT_EQ(test::ExceptionMessage([&] { Read(shortSet, truncated); }),
            "PairSet table truncated: 32767 pairs stored, 2 bytes remain");
  EXPECT_TRUE(shortSet.GetEmpty());

  // A variation device offset beyond the table (value format X advance and
  // its device).
  const std::vector<uint8_t> device = {0, 1, 0, 12, 0, 0x44, 0, 0, 0, 1, 0, 18, 0, 1, 0, 1, 0, 1,
                                       0, 1, 0, 2, 0xFF, 0xF0, 0x7F, 0x00};
  TGPOSPairLookupSub& far = NewSub();
  EXPECT_EQ(test::ExceptionMessage([&] { Read(far, device); }),
            "GPOS value record: device table at offset 32512 lies outside the table");

  // Format 2 whose 1 x 32767 records do not fit.
  const std::vector<uint8_t> records = {0, 2, 0, 16, 0, 4, 0, 0, 0, 0, 0, 22, 0, 1, 0x7F, 0xFF,
                                        0, 1, 0, 1, 0, 1, 0, 2, 0, 0};
  TGPOSPairLookupSub& big = NewSub();
  EXPECT_THROW(Read(big, records), Exception);

  // A feature set without a font has no masters for the values.
  TGPOSPairLookupSub& kerned = NewSub();
  Kern(kerned, {"A"}, {"V"}, -80, -120);
  const std::vector<uint8_t> valid = Write(kerned);
  IGPOSValueFont* font = std::exchange(fs.Set.fValueFont, nullptr);
  TGPOSPairLookupSub& orphan = NewSub();
  EXPECT_NE(test::ExceptionMessage([&] { Read(orphan, valid); }).find("without a font"), std::string::npos);
  fs.Set.fValueFont = font;
  EXPECT_TRUE(orphan.GetEmpty());
}

TEST_F(GPOSPair, OversizedSubtablesSplitIntoPartsThatFit) {
  std::vector<std::string> names;
  for (int i = 0; i < 400; ++i) names.push_back("g" + std::to_string(i));
  test::TGPOSTestFeatureSet big(names);
  TAbstractFeatureSetLookup* lookup = big.Set.AddLookup(TLookupKind::lkPairAdjustment);
  auto& sub = static_cast<TGPOSPairLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  std::map<std::pair<int, int>, int> expected;
  for (int a = 0; a < 200; ++a)
    for (int b = 200; b < 300; ++b) {
      TGPOSPair* p = sub.AddPair(big.Set.fGlyphClasses.ForceByGlyphId(a), big.Set.fGlyphClasses.ForceByGlyphId(b));
      p->fLayersFirst->AddMaster(big.Font.M(0)).fValue.fXAdvance = static_cast<int16_t>(a - b);
      p->fLayersSecond->AddMaster(big.Font.M(0));
      expected[{a, b}] = a - b;
    }
  lookup->PrepareForFontSave();
  ASSERT_GT(sub.MeasureFontSize(), 65535);
  lookup->PrepareForSave();
  EXPECT_GT(lookup->SubTables().Count(), 1);
  std::map<std::pair<int, int>, int> found;
  for (const auto& s : lookup->SubTables().Items()) {
    auto& part = static_cast<TGPOSPairLookupSub&>(*s);
    EXPECT_LE(part.MeasureFontSize(), 65535) << part.fName;
    for (const auto& p : part.Items().Items())
      found[{p->fClassFirst->PrimaryGlyphIndex(), p->fClassSecond->PrimaryGlyphIndex()}] =
          (*p->fLayersFirst)[0].fValue.fXAdvance;
  }
  EXPECT_EQ(found, expected);
}

// One first class of 32,768 scattered glyphs and two second classes: every
// pair falls into the same quarter, and splitting used to go on for ever.
TEST_F(GPOSPair, ASplitThatCannotShrinkTheSubtableStopsWithAnError) {
  std::vector<std::string> names;
  for (int i = 0; i < 65536; ++i) names.push_back("g" + std::to_string(i));
  test::TGPOSTestFeatureSet big(names);
  TGlyphClassList& classes = big.Set.fGlyphClasses;
  TGlyphIdList even, one{65533}, two{65535};
  for (int i = 0; i < 65536; i += 2) even.Add(static_cast<GlyphID>(i));
  TGlyphClass *first = nullptr, *second = nullptr, *third = nullptr;
  classes.ForceByGlyphIds(even, first);
  classes.ForceByGlyphIds(one, second);
  classes.ForceByGlyphIds(two, third);
  TAbstractFeatureSetLookup* lookup = big.Set.AddLookup(TLookupKind::lkPairAdjustment);
  auto& sub = static_cast<TGPOSPairLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  for (TGlyphClass* s : {second, third})
    sub.AddPair(first, s)->fLayersFirst->AddMaster(big.Font.M(0)).fValue.fXAdvance = -5;
  lookup->PrepareForFontSave();
  ASSERT_EQ(sub.fSaveFormat, TPairLookupSaveFormat::plsfClasses);
  const std::string message = test::ExceptionMessage([&] { lookup->PrepareForSave(); });
  EXPECT_NE(message.find("cannot be split to fit 65535 bytes"), std::string::npos) << message;
  EXPECT_EQ(lookup->SubTables().Count(), 1);
  EXPECT_EQ(sub.GetItemCount(), 2);
}

TEST_F(GPOSPair, RunAdjustsPairsPastSkippedMarks) {
  TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
  TGPOSPairLookupSub& classes = NewSub(lookup);
  Kern(classes, {"T", "W"}, {"o", "e"}, -50, -70);
  TGPOSPairLookupSub& glyphs = NewSub(lookup);
  Kern(glyphs, {"A"}, {"V"}, -80, -90);
  Kern(glyphs, {"T"}, {"A"}, -15, -15);
  lookup->fFlags = cLookupFlagIgnoreMarks;

  const auto run = [&](const Names& aGlyphs) {
    TScriptSegment segment;
    for (const std::string& g : aGlyphs) {
      TGlyphPositioning* p = segment.Add(nullptr, fs.Font[g]);
      if (g == "acute") p->fOTType = TGlyphOpenTypeType::gotMark;
    }
    lookup->ApplyToRunFull(segment, 0);
    std::string advances;
    for (int i = 0; i < segment.Count(); ++i) advances += (i ? " " : "") + std::to_string(segment.Items(i)->fXAdvance);
    return advances;
  };
  EXPECT_EQ(run({"T", "acute", "o", "A", "V"}), "-50 0 0 -80 0");
  // T is covered by the class subtable, which ends the search: T A is not
  // kerned by the later subtable...
  EXPECT_EQ(run({"T", "A"}), "0 0");
  // ...unless the class subtable is forced to glyph pairs.
  classes.fPairPosFormat1 = true;
  EXPECT_EQ(run({"T", "A"}), "-15 0");
}

// Both values of a pair at the segment's layer: a master's own value, the
// default master's for no layer, interpolated at a location and for a master
// without a layer of its own.
TEST_F(GPOSPair, RunTakesBothValuesAtTheSegmentsLayer) {
  TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
  TGPOSPairLookupSub& sub = NewSub(lookup);
  TGPOSPair* av = Kern(sub, {"A"}, {"V"}, -10, -30);
  av->fLayersSecond->FindByLayer(fs.Font.M(0))->fValue.fXPlacement = 4;
  av->fLayersSecond->AddMaster(fs.Font.M(1)).fValue.fXPlacement = 8;
  TGPOSPair* to = sub.AddPair(Class({"T"}), Class({"o"}));
  to->fLayersFirst->AddMaster(fs.Font.M(0)).fValue.fXAdvance = -6;
  to->fLayersSecond->AddMaster(fs.Font.M(0));
  const test::TTupleLayer half{0.5};
  const auto run = [&](const TBaseLayer* aLayer) {
    TScriptSegment segment;
    for (const char* g : {"A", "V", "T", "o"}) segment.Add(nullptr, fs.Font[g]);
    segment.fLayerInstance = aLayer;
    lookup->ApplyToRunFull(segment, 0);
    std::string text;
    for (int i = 0; i < segment.Count(); ++i)
      text += SafeFormat("%s%d/%d", {i ? " " : "", segment.Items(i)->fXAdvance, segment.Items(i)->fXPlacementVal});
    return text;
  };
  EXPECT_EQ(run(nullptr), "-10/0 0/4 -6/0 0/0");
  EXPECT_EQ(run(fs.Font.M(0)), "-10/0 0/4 -6/0 0/0");
  EXPECT_EQ(run(fs.Font.M(1)), "-30/0 0/8 -6/0 0/0");
  EXPECT_EQ(run(&half), "-20/0 0/6 -6/0 0/0");
}

TEST_F(GPOSPair, ProjectAndUndoStreamsRestoreThePairs) {
  TGPOSPairLookupSub& sub = NewSub();
  sub.fPairPosFormat1 = true;
  Kern(sub, {"A"}, {"V"}, -1, -2);
  Kern(sub, {"T", "W"}, {"o"}, -3, -4);
  Kern(sub, {"V"}, {"A"}, -5, -6);
  fs.Set.RebuildIds();
  TMemoryStream project;
  sub.SaveToProjectStreamVX14(project);
  project.SetPosition(0);
  TGPOSPairLookupSub& copy = NewSub();
  copy.LoadFromProjectStreamVX13(project, cFeatureSetStreamVersion);
  EXPECT_TRUE(copy.fPairPosFormat1);
  EXPECT_TRUE(copy.Matches(sub));

  Class({"o"})->fFlags.Include(TGlyphClassFlag::kgfMarkedForDeletion);
  TMemoryStream undo;
  sub.SaveToUndoStream(undo);
  sub.DeleteMarkedGlyphs();
  EXPECT_EQ(Describe(sub), "A/V:-1/-2 V/A:-5/-6");
  undo.SetPosition(0);
  sub.LoadFromUndoStream(undo);
  EXPECT_EQ(Describe(sub), "A/V:-1/-2 TW/o:-3/-4 V/A:-5/-6");

  // A pair whose first set holds only the deleted master goes, and comes back
  // at its place.
  TGPOSPair* boldOnly = sub.fItems->Insert(1, std::make_unique<TGPOSPair>(&fs.Set, Class({"W"}), Class({"A"})));
  boldOnly->fLayersFirst->AddMaster(fs.Font.M(1)).fValue.fXAdvance = -7;
  boldOnly->fLayersSecond->AddMaster(fs.Font.M(0));
  fs.Set.RebuildIds();
  fs.Font.M(1)->MarkForDeletion();
  TMemoryStream masters;
  sub.SaveToUndoStreamMasters(masters);
  sub.DeleteMaster(fs.Font.M(1));
  EXPECT_EQ(Describe(sub), "A/V:-1/- TW/o:-3/- V/A:-5/-");
  masters.SetPosition(0);
  sub.LoadFromUndoStreamMasters(masters);
  EXPECT_EQ(Describe(sub), "A/V:-1/-2 W/A:-/-7 TW/o:-3/-4 V/A:-5/-6");

  TMemoryStream bad;
  for (int32_t v : {1, 7, -1, -1, 0, 0}) WriteInteger(bad, v);
  bad.SetPosition(0);
  EXPECT_EQ(test::ExceptionMessage([&] { sub.LoadFromUndoStream(bad); }),
            "Undo/Redo stream error: Pair index out of bounds (7)");
}

TEST_F(GPOSPair, PairPredicates) {
  TGPOSPairLookupSub& sub = NewSub();
  TGPOSPair* p = Kern(sub, {"A"}, {"V"}, -10, -20);
  EXPECT_TRUE(p->IsBasic(false));
  (*p->fLayersFirst)[1].fValue.fXPlacement = -20;
  EXPECT_FALSE(p->IsBasic(false));
  (*p->fLayersFirst)[0].fValue.fXPlacement = -10;
  EXPECT_TRUE(p->IsBasic(true));  // right to left: placement equal to advance
  p->fLayersSecond->AddMaster(fs.Font.M(1)).fValue.fXAdvance = 3;
  EXPECT_FALSE(p->IsBasic(true));

  // Which part of the pair a master deletion takes: the first set decides
  // unless it loses nothing.
  struct TCase {
    bool FirstBold, SecondBold, SecondDefault;
    TDeleteRange Range;
  };
  fs.Font.M(1)->MarkForDeletion();
  for (const TCase& c : {TCase{true, false, true, TDeleteRange::drSome}, TCase{false, true, false, TDeleteRange::drAll},
                         TCase{false, false, true, TDeleteRange::drNone}, TCase{true, true, false, TDeleteRange::drAll}}) {
    TGPOSPair pair(&fs.Set, Class({"A"}), Class({"V"}));
    pair.fLayersFirst->AddMaster(fs.Font.M(0));
    if (c.FirstBold) pair.fLayersFirst->AddMaster(fs.Font.M(1));
    if (c.SecondDefault) pair.fLayersSecond->AddMaster(fs.Font.M(0));
    if (c.SecondBold) pair.fLayersSecond->AddMaster(fs.Font.M(1));
    EXPECT_EQ(pair.ContainsMasterMarkedForDeletion(), c.Range);
  }

  TGPOSPairLookupSub& overlapping = NewSub();
  Kern(overlapping, {"A"}, {"o", "e"}, -1, -1);
  Kern(overlapping, {"V"}, {"e", "acute"}, -1, -1);
  TOverlappingClasses result;
  overlapping.OverlappingClasses(result);
  EXPECT_TRUE(result.IsOverlapping);
  EXPECT_EQ(result.Info.rfind("Second Classes @", 0), 0u) << result.Info;
  overlapping.DetermineFormat();
  EXPECT_EQ(overlapping.fSaveFormat, TPairLookupSaveFormat::plsfClasses);
}

TEST_F(GPOSPair, ImportMasterTakesTheOtherFontsKerningByNames) {
  test::TGPOSTestFeatureSet source({".notdef", "A", "V", "Q"});
  auto* from = static_cast<TGPOSPairLookup*>(source.Set.AddLookup(TLookupKind::lkPairAdjustment));
  auto& fromSub = static_cast<TGPOSPairLookupSub&>(*from->AddSubTable());
  for (const auto& [first, value] : std::vector<std::pair<std::string, int>>{{"A", -40}, {"Q", -60}}) {
    TGPOSPair* p = fromSub.AddPair(test::TestClass(source.Set, source.Font, {first}),
                                   test::TestClass(source.Set, source.Font, {"V"}));
    p->fLayersFirst->AddMaster(source.Font.M(0)).fValue.fXAdvance = static_cast<int16_t>(value);
    p->fLayersSecond->AddMaster(source.Font.M(0));
  }
  auto* into = static_cast<TGPOSPairLookup*>(fs.Set.AddLookup(TLookupKind::lkPairAdjustment));
  TGPOSPairLookupSub& sub = NewSub(into);
  into->ImportMaster(fs.Font.M(1), from, source.Font.M(0));
  // Q is not a glyph of this font: its pair stays behind.
  EXPECT_EQ(Describe(sub), "A/V:0/-40");
  into->ImportMaster(fs.Font.M(0), from, source.Font.M(0));
  EXPECT_EQ(Describe(sub), "A/V:-40/-40");
}

// Pairs are matched by names across the subtables, the first pair of a
// name pair taking the kerning, also a pair the same import added.
TEST_F(GPOSPair, ImportMasterGivesEachNamePairsKerningToItsFirstPair) {
  test::TGPOSTestFeatureSet source({".notdef", "A", "V"});
  auto* from = static_cast<TGPOSPairLookup*>(source.Set.AddLookup(TLookupKind::lkPairAdjustment));
  for (const std::vector<std::pair<Names, int>>& kerning :
       {std::vector<std::pair<Names, int>>{{{"A", "V"}, -40}, {{"V", "A"}, -30}},
        std::vector<std::pair<Names, int>>{{{"A", "V"}, -50}, {{"V", "A"}, -20}}}) {
    auto& fromSub = static_cast<TGPOSPairLookupSub&>(*from->AddSubTable());
    for (const auto& [names, value] : kerning) {
      TGPOSPair* p = fromSub.AddPair(test::TestClass(source.Set, source.Font, {names[0]}),
                                     test::TestClass(source.Set, source.Font, {names[1]}));
      p->fLayersFirst->AddMaster(source.Font.M(0)).fValue.fXAdvance = static_cast<int16_t>(value);
      p->fLayersSecond->AddMaster(source.Font.M(0));
    }
  }
  auto* into = static_cast<TGPOSPairLookup*>(fs.Set.AddLookup(TLookupKind::lkPairAdjustment));
  TGPOSPairLookupSub& first = NewSub(into);
  TGPOSPairLookupSub& second = NewSub(into);
  Kern(first, {"A"}, {"V"}, 0, 0);
  Kern(second, {"A"}, {"V"}, 7, 7);
  into->ImportMaster(fs.Font.M(1), from, source.Font.M(0));
  EXPECT_EQ(Describe(first), "A/V:0/-50 V/A:0/-20");
  EXPECT_EQ(Describe(second), "A/V:7/7");
}

}  // namespace
}  // namespace vf
