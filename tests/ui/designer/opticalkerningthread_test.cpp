// The automatic kerning worker over a table engine: the classes of glyphs
// that kern alike and their pairs for a new lookup, the trim value, the two
// exclusions, digits and other scripts left out, a run stopped half-way that
// leaves the feature set as it was, and the recompute of a lookup edited by
// hand; and a whole run of the real engine over DejaVu Sans' letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "geometry/contour.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "sfnt/opentypeimporter.h"
#include "fontdata/opentypetags.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/exportoptions.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/tableopticalmetrics.h"
#include "support/unicodedata.h"
#include "ui/designer/kerning/opticalkerningthread.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

// The table engine, telling the test of every pair it is asked for.
class TAskedMetrics : public test::TTableOpticalMetrics {
public:
  using TTableOpticalMetrics::TTableOpticalMetrics;
  std::function<void()> fOnAsked;
  TKernPair* KernValueOfChars(int32_t aLeft, int32_t aRight) override {
    if (fOnAsked) fOnAsked();
    return TTableOpticalMetrics::KernValueOfChars(aLeft, aRight);
  }
};

// How far each letter kerns on its right side (as the first glyph) and on
// its left side (as the second): a pair measures 100 (the two bearings of
// 50) plus both. e and o behave alike on both sides; i kerns by 2 with
// everything.
const std::map<char, std::pair<int, int>> cKern{
    {'T', {-80, -70}}, {'V', {-40, -30}}, {'e', {10, 20}}, {'o', {10, 20}}, {'a', {50, 60}}};

class OpticalKerningThread : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test::LoadUnicodeScriptData();
    TMainThreadQueue::SetMainThread();
  }
  static void TearDownTestSuite() { test::ClearUnicodeScriptDataKeepingReferenceData(); }

  OpticalKerningThread() {
    Font.Init(false, 8);
    Font.GlobalMetrics().fUnitsPerEm = 1000;
  }
  void Add(int32_t aCodePoint, const std::string& aName) {
    TGlyphContainer* g = Font.AddGlyph();
    g->SetName(aName);
    TOutlineBase& outline = g->Layers().DefaultMaster()->Outline();
    TContour& c = outline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.0, 500.0}, {100.0, 500.0}, {100.0, 0.0}})
      c.AddNewPointDouble(x, y, true);
    outline.Changed();
    g->Layers().DefaultMaster()->Metrics().InitSB(50, 50);
    Font.AddCharacter(aCodePoint, Font.Count() - 1);
  }
  // The letters, i, two digits and a Greek alpha, every pair in the table.
  void AddFont(test::TTableOpticalMetrics& aEngine) {
    const std::string all = "TVeoai01";
    for (char c : all) Add(c, std::string(1, c));
    Add(0x3B1, "alpha");
    for (char l : all)
      for (char r : all) {
        int value = 2;
        if (cKern.count(l) && cKern.count(r)) value = cKern.at(l).first + cKern.at(r).second;
        aEngine.Set(l, r, 100 + value);
      }
    for (char c : all) {
      aEngine.Set(c, 0x3B1, 100);
      aEngine.Set(0x3B1, c, 100);
    }
  }
  std::unique_ptr<TGPOSPairLookup> NewLookup() {
    auto lookup = std::make_unique<TGPOSPairLookup>(&Set());
    lookup->fName = "latn_kern";
    lookup->AddSubTable();
    return lookup;
  }
  TGPOSPairList& Pairs(TGPOSPairLookup& aLookup) {
    return *static_cast<TGPOSPairLookupSub*>(aLookup.SubTables()[0])->fItems;
  }
  std::unique_ptr<TOpticalKerningThread> Worker(TOpticalMetrics& aEngine, TGPOSPairLookup& aLookup, bool aExisting) {
    auto worker = TThreadEx::New<TOpticalKerningThread>();
    worker->OpticalMetrics = &aEngine;
    worker->Lookup = &aLookup;
    worker->PerformOnExistingLookup = aExisting;
    return worker;
  }
  TOpenTypeFeatureSet& Set() { return Font.GetFeatureSet(); }
  // The class names of the set with a prefix.
  std::vector<std::string> Classes(const std::string& aPrefix) {
    std::vector<std::string> names;
    TGlyphClassList& list = Set().GlyphClasses();
    for (int i = 0; i < list.Count(); ++i)
      if (list[i]->fName.rfind(aPrefix, 0) == 0) names.push_back(list[i]->fName);
    return names;
  }
  static std::string Members(const TGlyphClass& aClass) {
    std::string text;
    for (int i = 0; i < aClass.Count(); ++i) text += aClass.Glyph(i)->Name();
    return text;
  }
  // "first second value" of every pair, by the classes' glyphs.
  static std::map<std::string, int> Values(TGPOSPairList& aPairs) {
    std::map<std::string, int> values;
    for (int i = 0; i < aPairs.Count(); ++i) {
      TGPOSPair& p = *aPairs[i];
      values[Members(*p.fClassFirst) + " " + Members(*p.fClassSecond)] = p.fLayersFirst->DefaultMaster()->fValue.fXAdvance;
    }
    return values;
  }

  TFontContainer Font;
};

TEST_F(OpticalKerningThread, NewLookupGetsClassesOfAlikeGlyphsAndTheirPairs) {
  TAskedMetrics engine(Font, nullptr);
  AddFont(engine);
  auto lookup = NewLookup();
  Worker(engine, *lookup, false)->Run();
  // e and o share their classes; digits and alpha take no part.
  EXPECT_EQ(Classes("Kern_First").size(), 5u);
  EXPECT_EQ(Classes("Kern_Second").size(), 5u);
  EXPECT_TRUE(Classes("FIGS").empty());
  const std::map<std::string, int> values = Values(Pairs(*lookup));
  EXPECT_EQ(values.size(), 25u);
  EXPECT_EQ(values.at("T eo"), -80 + 20);
  EXPECT_EQ(values.at("eo T"), 10 - 70);
  EXPECT_EQ(values.at("eo eo"), 30);
  EXPECT_EQ(values.at("V a"), 20);
  EXPECT_EQ(values.at("i i"), 2);
  for (const auto& [pair, value] : values) EXPECT_EQ(pair.find_first_of("01"), std::string::npos) << pair;
  // Every pair carries the default master on both sides; the second stays 0.
  TGPOSPair& first = *Pairs(*lookup)[0];
  EXPECT_EQ(first.fLayersFirst->Count(), 1);
  EXPECT_EQ(first.fLayersSecond->Count(), 1);
  EXPECT_EQ(first.fLayersSecond->DefaultMaster()->fValue.fXAdvance, 0);
  EXPECT_TRUE(Pairs(*lookup)[0]->IsBasic(false));
}

TEST_F(OpticalKerningThread, TrimValueDropsSmallPairsAndTheClassesLeftWithoutPairs) {
  TAskedMetrics engine(Font, nullptr);
  AddFont(engine);
  engine.SetTrimValue(5);
  auto lookup = NewLookup();
  Worker(engine, *lookup, false)->Run();
  const std::map<std::string, int> values = Values(Pairs(*lookup));
  EXPECT_EQ(values.size(), 16u);
  for (const auto& [pair, value] : values) EXPECT_GE(std::abs(value), 5) << pair;
  // i kerned by 2 only: its two classes went again.
  EXPECT_EQ(Classes("Kern_First").size(), 4u);
  EXPECT_EQ(Classes("Kern_Second").size(), 4u);
  for (const std::string& name : Classes("Kern_")) EXPECT_NE(Members(*Set().GlyphClasses().FindByName(name)), "i");
}

TEST_F(OpticalKerningThread, ExclusionsSkipLowerLowerAndLowerUpperPairs) {
  const struct {
    bool LowerUpper, LowerLower;
    bool HasOO, HasOT, HasTO;
  } cases[] = {
      {false, true, false, true, true},
      {true, false, true, false, true},
  };
  TAskedMetrics engine(Font, nullptr);
  AddFont(engine);
  // Each run adds its own classes; the pairs are told apart by their glyphs.
  for (const auto& c : cases) {
    engine.SetExcludeLowerUpper(c.LowerUpper);
    engine.SetExcludeLowerLower(c.LowerLower);
    auto lookup = NewLookup();
    Worker(engine, *lookup, false)->Run();
    const std::map<std::string, int> values = Values(Pairs(*lookup));
    EXPECT_EQ(values.count("eo eo") == 1, c.HasOO) << c.LowerLower;
    EXPECT_EQ(values.count("eo T") == 1, c.HasOT) << c.LowerUpper;
    EXPECT_EQ(values.count("T eo") == 1, c.HasTO);
  }
}

TEST_F(OpticalKerningThread, FontWithoutLatinGivesAnEmptyLookup) {
  TAskedMetrics engine(Font, nullptr);
  Add(0x3B1, "alpha");
  Add(0x3B2, "beta");
  Add('1', "one");
  engine.Set(0x3B1, 0x3B2, 50);
  const int before = Set().GlyphClasses().Count();
  auto lookup = NewLookup();
  Worker(engine, *lookup, false)->Run();
  EXPECT_EQ(Pairs(*lookup).Count(), 0);
  EXPECT_EQ(Set().GlyphClasses().Count(), before);
}

TEST_F(OpticalKerningThread, StoppedRunLeavesNoClassesAndNoPairs) {
  TAskedMetrics engine(Font, nullptr);
  AddFont(engine);
  const int before = Set().GlyphClasses().Count();
  auto lookup = NewLookup();
  auto worker = Worker(engine, *lookup, false);
  int asked = 0;
  // Stopped among the pairs, after the classes joined the feature set.
  engine.fOnAsked = [&] {
    if (++asked == 60) worker->Abort();
  };
  EXPECT_THROW(worker->Run(), EProgressThreadAborted);
  EXPECT_LT(asked, 73);  // a whole run asks 73 times
  EXPECT_EQ(Pairs(*lookup).Count(), 0);
  EXPECT_EQ(Set().GlyphClasses().Count(), before);
  EXPECT_TRUE(Classes("Kern_").empty());
}

// A stop request ends the search for a similar class before the next class
// is compared, so that Cancel is not held up by a long class list.
TEST_F(OpticalKerningThread, ClassSearchGivesUpOnAStopRequest) {
  TAskedMetrics engine(Font, nullptr);
  AddFont(engine);
  auto glyph = [&](char c) { return Font.CharacterByCodepoint(c)->Glyph(); };
  std::unique_ptr<TGlyphClass> alike = Set().GlyphClasses().AddGlyphClass(TGlyphClassSource::gcsAuto, std::string());
  alike->AddGlyph(glyph('e'));
  TCharList chars;
  for (char c : std::string("TVeoai")) chars.Add(c);
  const std::vector<TGlyphClass*> classes{alike.get()};
  EXPECT_EQ(engine.FindMatchingGlyphClassLeft(classes, glyph('o'), chars, true), alike.get());
  EXPECT_EQ(engine.FindMatchingGlyphClassRight(classes, glyph('o'), chars, true), alike.get());
  int asked = 0;
  engine.fOnAsked = [&] { ++asked; };
  engine.SetCheckTerminatedEvent([](void*, bool& aStop) { aStop = true; });
  EXPECT_EQ(engine.FindMatchingGlyphClassLeft(classes, glyph('o'), chars, true), nullptr);
  EXPECT_EQ(engine.FindMatchingGlyphClassRight(classes, glyph('o'), chars, true), nullptr);
  EXPECT_EQ(asked, 0);
}

TEST_F(OpticalKerningThread, RecomputeMeasuresEveryPairWithAFirstGlyphAndKeepsTheRest) {
  TAskedMetrics engine(Font, nullptr);
  AddFont(engine);
  TGlyphClassList& classes = Set().GlyphClasses();
  auto glyph = [&](char c) { return Font.CharacterByCodepoint(c)->Glyph(); };
  // A class edited by hand: V then a.
  auto edited = classes.AddGlyphClass(TGlyphClassSource::gcsUser, "Kern_First_V");
  edited->AddGlyph(glyph('V'));
  edited->AddGlyph(glyph('a'));
  TGlyphClass* va = classes.Add(std::move(edited));
  TGlyphClass* empty = classes.Add(classes.AddGlyphClass(TGlyphClassSource::gcsUser, "Kern_First_empty"));
  TFontMaster* master = Font.DefaultMaster();
  auto lookup = NewLookup();
  auto addPair = [&](TGlyphClass* aFirst, TGlyphClass* aSecond, int16_t aValue) {
    auto pair = std::make_unique<TGPOSPair>(&Set(), aFirst, aSecond);
    pair->fLayersFirst->AddMaster(master).fValue.fXAdvance = aValue;
    pair->fLayersSecond->AddMaster(master);
    Pairs(*lookup).Add(std::move(pair));
  };
  addPair(classes.ForceByGlyph(glyph('T')), classes.ForceByGlyph(glyph('o')), 7);
  addPair(va, classes.ForceByGlyph(glyph('T')), 7);
  addPair(empty, classes.ForceByGlyph(glyph('T')), 7);
  addPair(classes.ForceByGlyph(glyph('o')), classes.ForceByGlyph(glyph('1')), 7);  // not asked for before
  engine.SetTrimValue(1000);  // no trim in this mode
  Worker(engine, *lookup, true)->Run();
  TGPOSPairList& pairs = Pairs(*lookup);
  EXPECT_EQ(pairs[0]->fLayersFirst->DefaultMaster()->fValue.fXAdvance, -80 + 20);
  EXPECT_EQ(pairs[1]->fLayersFirst->DefaultMaster()->fValue.fXAdvance, -40 - 70);
  EXPECT_EQ(pairs[2]->fLayersFirst->DefaultMaster()->fValue.fXAdvance, 7);
  EXPECT_EQ(pairs[3]->fLayersFirst->DefaultMaster()->fValue.fXAdvance, 2);
}

// The engine's classes and values over DejaVu Sans cut to a few letters
// with accents, as one text: the pairs in order, each "first/second value"
// by the classes' glyph names, as the engine gave them before its pair and
// raster caches were indexed and its nearest-edge search pruned.
}  // namespace
}  // namespace vf

namespace vf {
namespace {

// The blocks of Latin letters (the worker takes their Latin code points);
// the default run takes the ASCII letters only: over all of them a run
// measures far more pairs, minutes of CPU.
const char* const cLatinBlocks = "U+0041-005A,U+0061-007A,U+00AA,U+00BA,U+00C0-024F,U+1E00-1EFF";
const char* const cAsciiLetters = "U+0041-005A,U+0061-007A";

// The real engine on the worker's own thread, as the progress dialog runs
// it, over DejaVu Sans cut to the ASCII letters (some 2,700 pairs measured,
// about 2 seconds).
TEST(OpticalKerningThreadRealEngine, DejaVuSansLettersGetClassesAndPlausibleKerning) {
  test::LoadUnicodeScriptData();
  InstallQtDrawing();
  TMainThreadQueue::SetMainThread();
  test::TScratch scratch("opticalkerningthread");
  const std::string file = scratch.fPath + "/cut.ttf";
  const test::TProcessResult cut =
      test::SubsetFont(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), file, "U+0041-005A,U+0061-007A");
  ASSERT_EQ(cut.ExitCode, 0) << cut.Errors;
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(file);
  TOpticalMetrics engine(font, nullptr);
  engine.SetUpemPerc(0.25);
  engine.SetFaultFactor1(25);
  engine.SetTrimValue(5);
  TGPOSPairLookup lookup(&font.GetFeatureSet());
  lookup.AddSubTable();
  auto worker = TThreadEx::New<TOpticalKerningThread>();
  worker->Lookup = &lookup;
  worker->OpticalMetrics = &engine;
  worker->Start();
  worker->WaitFor();
  ASSERT_EQ(worker->FinishedState(), TProgressThreadState::tfCompleted) << worker->FinishedText();
  TGPOSPairList& pairs = *static_cast<TGPOSPairLookupSub*>(lookup.SubTables()[0])->fItems;
  ASSERT_GT(pairs.Count(), 100);
  auto glyph = [&](char c) { return font.CharacterByCodepoint(c)->Glyph(); };
  auto value = [&](char aFirst, char aSecond) -> std::optional<int> {
    for (int i = 0; i < pairs.Count(); ++i)
      if (pairs[i]->fClassFirst->ContainsGlyph(glyph(aFirst)) && pairs[i]->fClassSecond->ContainsGlyph(glyph(aSecond)))
        return pairs[i]->fLayersFirst->DefaultMaster()->fValue.fXAdvance;
    return std::nullopt;
  };
  // T over a round lower case letter kerns in; every pair passes the trim.
  ASSERT_TRUE(value('T', 'o').has_value());
  EXPECT_LT(*value('T', 'o'), -50);
  EXPECT_LT(*value('T', 'o'), value('o', 'o').value_or(0));
  for (int i = 0; i < pairs.Count(); ++i)
    EXPECT_GE(std::abs(pairs[i]->fLayersFirst->DefaultMaster()->fValue.fXAdvance), 5);
  // Fewer classes than letters: alike glyphs share theirs.
  int first = 0, second = 0;
  TGlyphClassList& classes = font.GetFeatureSet().GlyphClasses();
  for (int i = 0; i < classes.Count(); ++i) {
    first += classes[i]->fName.rfind("Kern_First", 0) == 0;
    second += classes[i]->fName.rfind("Kern_Second", 0) == 0;
  }
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 52);
  EXPECT_GT(second, 0);
  EXPECT_LT(second, 52);
  test::ClearUnicodeScriptDataKeepingReferenceData();
}

// The engine's classes and values over DejaVu Sans cut to a few letters
// with accents, as one text: the pairs in order, each "first/second value"
// by the classes' glyph names, as the engine gave them before its pair and
// raster caches were indexed and its nearest-edge search pruned.
TEST(OpticalKerningThreadRealEngine, CutDejaVuSansGivesTheSameClassesAndValues) {
  test::LoadUnicodeScriptData();
  InstallQtDrawing();
  TMainThreadQueue::SetMainThread();
  test::TScratch scratch("opticalkerningthread-pin");
  const std::string file = scratch.fPath + "/cut.ttf";
  const test::TProcessResult cut = test::SubsetFont(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), file,
                                                    "U+0041,U+0054,U+0056,U+0057,U+0059,U+0061,U+0065,U+006F,"
                                                    "U+0076,U+0077,U+0079,U+00C0,U+00C5,U+00E9,U+00F6,U+0106");
  ASSERT_EQ(cut.ExitCode, 0) << cut.Errors;
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(file);
  TOpticalMetrics engine(font, nullptr);
  engine.SetUpemPerc(0.25);
  engine.SetFaultFactor1(25);
  engine.SetTrimValue(5);
  TGPOSPairLookup lookup(&font.GetFeatureSet());
  lookup.AddSubTable();
  auto worker = TThreadEx::New<TOpticalKerningThread>();
  worker->Lookup = &lookup;
  worker->OpticalMetrics = &engine;
  worker->Run();
  TGPOSPairList& pairs = *static_cast<TGPOSPairLookupSub*>(lookup.SubTables()[0])->fItems;
  auto names = [](const TGlyphClass& aClass) {
    std::string text;
    for (int i = 0; i < aClass.Count(); ++i) text += (i ? "," : "") + aClass.Glyph(i)->Name();
    return text;
  };
  std::string text;
  for (int i = 0; i < pairs.Count(); ++i)
    text += names(*pairs[i]->fClassFirst) + "/" + names(*pairs[i]->fClassSecond) + " " +
            std::to_string(pairs[i]->fLayersFirst->DefaultMaster()->fValue.fXAdvance) + "\n";
  EXPECT_EQ(text, test::FixtureText("autokern_dejavu_cut_pairs.txt"));
  test::ClearUnicodeScriptDataKeepingReferenceData();
}

// The real engine on the worker's own thread over DejaVu Sans' Latin
// glyphs (under VF_FULL_SWEEP=1 all of them, else the ASCII letters), the
// font's own layout removed: the new lookup joins kern of latn,
// the font is exported and HarfBuzz kerns "AV" and "To" closer than without
// the feature.
TEST(OpticalKerningThreadRealEngine, DejaVuSansLatinNewLookupMakesHarfBuzzKernAVAndTo) {
  test::LoadUnicodeScriptData();
  InstallQtDrawing();
  TMainThreadQueue::SetMainThread();
  test::TScratch scratch("opticalkerningthread-export");
  const std::string file = scratch.fPath + "/latin.ttf", exported = scratch.fPath + "/kerned.ttf";
  const test::TProcessResult cut = test::SubsetFont(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), file,
                                                    test::FullSweep() ? cLatinBlocks : cAsciiLetters);
  ASSERT_EQ(cut.ExitCode, 0) << cut.Errors;
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(file);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  set.Clear(true);
  TOpticalMetrics engine(font, nullptr);
  engine.SetUpemPerc(0.25);
  engine.SetFaultFactor1(25);
  engine.SetTrimValue(5);
  auto* lookup = set.AddLookup<TGPOSPairLookup>();
  lookup->fName = "latn_kern";
  lookup->AddSubTable();
  auto worker = TThreadEx::New<TOpticalKerningThread>();
  worker->Lookup = lookup;
  worker->OpticalMetrics = &engine;
  worker->Start();
  worker->WaitFor();
  ASSERT_EQ(worker->FinishedState(), TProgressThreadState::tfCompleted) << worker->FinishedText();
  ASSERT_GT(static_cast<TGPOSPairLookupSub*>(lookup->SubTables()[0])->fItems->Count(), 100);
  set.AddLookupToFeature(OTTag("latn"), OTTag("kern"), lookup, true);
  TCustomTTFExportOptions options;
  options.ExportVar = TExportVar::evSingleInstance;
  TOpenTypeExporter(font, options, nullptr).ExportToFile(exported);
  for (const char* text : {"AV", "To"}) {
    SCOPED_TRACE(text);
    const std::vector<test::THbGlyph> kerned = test::HbShapeGlyphs(exported, text);
    const std::vector<test::THbGlyph> plain = test::HbShapeGlyphs(exported, text, {"--features=-kern"});
    ASSERT_EQ(kerned.size(), 2u);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_LT(kerned[0].XAdvance, plain[0].XAdvance - 20);
  }
  test::ClearUnicodeScriptDataKeepingReferenceData();
}

}  // namespace
}  // namespace vf
