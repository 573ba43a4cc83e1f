// Applying pairs to text through the index by first glyph gives what the
// plain walk over every pair in order gives: the kerning lookups of real
// fonts, with pairs added that compete with the font's own, applied to
// random runs under random lookup flags and glyph kinds, before and after
// the pairs and their classes are changed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "foundation/format.h"
#include "foundation/stream.h"
#include "gposvaluefont.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/gpospairlookup.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// The walk over all pairs in order, the reference for the indexed one.
class TLinearPairLookupSub : public TGPOSPairLookupSub {
public:
  using TGPOSPairLookupSub::TGPOSPairLookupSub;
  // Returns true when a pair was stored, and also when a class-based list merely covers the first
  // glyph. The index must report both outcomes alike, so any change to the rules of the indexed
  // lookup has to be made here too.
  bool ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int) override {
    if (aSegment.AtBreakPoint()) return false;
    const uint16_t flags = fParent->fFlags;
    const TGlyphClass* filter = fParent->fFilterClass;
    // A pair needs a glyph after aIndex, so in a run of 3 the last index accepted is 1. A glyph
    // that the lookup flags ignore cannot begin a pair.
    if (aIndex < 0 || aIndex > aSegment.Count() - 2 || aSegment.IgnoreGlyph(aIndex, flags, filter)) return false;
    // An operate range of fewer than two glyphs has no room for a pair.
    if (aSegment.GetOperateRangeActive() && aSegment.fOperateRangeLength < 2) return false;
    // Ignored glyphs are stepped over, so the second glyph need not be the direct neighbour; a
    // negative result means that none follows.
    const int next = aSegment.GetNextCompGlyph(aIndex, flags, filter);
    if (next < 0) return false;
    TGlyphContainer* first = aSegment.Items(aIndex)->fGlyph;
    TGlyphContainer* second = aSegment.Items(next)->fGlyph;
    // These two are gathered on the way to a match and matter only when there is none: whether the
    // list holds class pairs, and the last first class that contains the glyph.
    bool classBased = false;
    const TGlyphClass* lastFirst = nullptr;
    for (const auto& p : fItems->Items()) {
      if (!p->fClassFirst || !p->fClassSecond) continue;
      // Tested before the first class is looked at, so a class pair counts even when it has
      // nothing to do with this glyph.
      classBased = classBased || (!fPairPosFormat1 && !p->IsGlyphPair());
      if (!p->fClassFirst->ContainsGlyph(first)) continue;
      lastFirst = p->fClassFirst;
      if (!p->fClassSecond->ContainsGlyph(second)) continue;
      // The second glyph's value and container come before the first's in this call. The first
      // pair in list order that holds both glyphs wins, and the walk ends here.
      aSegment.StorePair(aIndex, next, fItems->HasSecondValues(), ValueAtSegment(*p->fLayersSecond, aSegment),
                         ValueAtSegment(*p->fLayersFirst, aSegment), second, first, *p);
      return true;
    }
    // In a class-based subtable a covered first glyph counts as a match even without a pair for
    // the second one. Nothing is moved then, but the match is reported and the result is true.
    if (!classBased || !lastFirst) return false;
    aSegment.StoreInfo(SafeFormat("Class based match for first %s - Index %d : %s",
                                  {lastFirst->DisplayName(), aIndex, Font().GlyphName(first)}));
    return true;
  }
};

// Keeps what the subtables report besides the positions.
class TPairRecordingSegment : public TScriptSegment {
public:
  std::vector<std::string> fInfo;
  void StoreInfo(const std::string& aText) override { fInfo.push_back(aText); }
};

// One line per glyph: its kind, advances, placements and the position of
// the glyph it was paired with; then the reports.
std::string Positions(const TPairRecordingSegment& aSegment) {
  // Two segments never share their positioning objects, so the partner is written as its index in
  // the run, or -1 for none. Printed addresses would differ between equal results.
  std::map<const TGlyphPositioning*, int> position;
  for (int i = 0; i < aSegment.Count(); ++i) position[aSegment.Items(i)] = i;
  std::string text;
  for (int i = 0; i < aSegment.Count(); ++i) {
    const TGlyphPositioning& g = *aSegment.Items(i);
    text += SafeFormat("%d: %d %d %d %d > %d\n", {i, g.fXAdvance, g.fYAdvance, g.fXPlacementVal, g.fYPlacementVal,
                                                  g.fPairedWith ? position[g.fPairedWith] : -1});
  }
  for (const std::string& info : aSegment.fInfo) text += info + "\n";
  return text;
}

class GPOSPairIndex : public ::testing::TestWithParam<const char*> {
protected:
  static void SetUpTestSuite() { RegisterGPOSLookups(); }
};

TEST_P(GPOSPairIndex, AppliesAsTheWalkOverAllPairs) {
  const std::string path = test::SystemFont(GetParam());
  if (path.empty()) GTEST_SKIP() << GetParam() << " is not installed";
  const std::string dump = test::MakeScratchFolder("gpospairindex") + "/kern.txt";
  const std::vector<uint8_t> peer = test::ReadFileBytes(test::FixturePath("gposkern_peer.py"));
  // The tests here use the glyph count and the "sub" lines of the dump; the text "AV" and its
  // kerning are not compared.
  const test::TProcessResult r = test::RunPython(std::string(peer.begin(), peer.end()), {"kern", path, dump, "AV"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::vector<std::string> lines;
  {
    std::ifstream in(dump);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  if (!lines.empty() && lines[0] == "skip") GTEST_SKIP() << "hb-shape is not installed";
  ASSERT_EQ(lines.at(0).rfind("glyphs ", 0), 0u);
  const std::vector<uint8_t> gpos = test::ReadFileBytes(dump + ".bin");
  const int glyphCount = std::stoi(lines[0].substr(7));
  std::vector<std::string> names;
  for (int i = 0; i < glyphCount; ++i) names.push_back("g" + std::to_string(i));
  test::TGPOSTestFeatureSet fs(names);
  TGlyphClassList& classes = fs.Set.fGlyphClasses;

  // The font's lookups, and the same pairs in lookups that walk them all.
  std::map<int, std::pair<TAbstractFeatureSetLookup*, TAbstractFeatureSetLookup*>> lookups;
  // The subtable under test and its reference twin, kept together so that every change to the
  // first can be carried over to the second.
  std::vector<std::pair<TGPOSPairLookupSub*, TGPOSPairLookupSub*>> subtables;
  classes.BeginFastGlyphId();
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    if (word != "sub") continue;
    int lookup = 0, flags = 0;
    int64_t offset = 0;
    fields >> lookup >> offset >> flags;
    // References into the map, both null when a lookup number is met for the first time; then the
    // two lookups are created together.
    auto& [indexed, linear] = lookups[lookup];
    if (!indexed) {
      indexed = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
      linear = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
    }
    TReadOnlyMemoryStream source(gpos.data() + offset, static_cast<int64_t>(gpos.size()) - offset);
    auto* sub = static_cast<TGPOSPairLookupSub*>(indexed->AddSubTable());
    sub->LoadFromFontStream(source);
    // Put in by hand, because AddSubTable would create the indexed kind. The twin stays empty
    // until copyPairs fills it.
    auto* walk = static_cast<TGPOSPairLookupSub*>(
        linear->SubTables().Add(std::make_unique<TLinearPairLookupSub>(&fs.Set, linear)));
    subtables.emplace_back(sub, walk);
  }
  classes.EndFastGlyphId();
  ASSERT_FALSE(subtables.empty());

  // The fixed seed makes a failing run come back when the test is repeated.
  std::mt19937 random(20261216);
  // Gives 0 to aCount - 1. The count must not be 0, since 0 - 1 wraps to the largest size_t and
  // the index would land far outside the list.
  const auto below = [&](size_t aCount) { return std::uniform_int_distribution<size_t>(0, aCount - 1)(random); };
  // A glyph is listed once for each pair it appears in, so glyphs that are kerned often are also
  // drawn more often.
  std::vector<TGlyphContainer*> kerned;
  for (auto [sub, walk] : subtables)
    for (const auto& p : sub->Items().Items())
      for (const TGlyphClass* c : {p->fClassFirst, p->fClassSecond})
        for (TGlyphContainer* g : c->fGlyphs) kerned.push_back(g);
  ASSERT_FALSE(kerned.empty());
  // The same glyph can be drawn more than once, so a class may hold fewer different glyphs than
  // asked for.
  const auto randomClass = [&](int aGlyphs) {
    if (aGlyphs == 1) return classes.ForceByGlyph(kerned[below(kerned.size())]);
    TGlyphIdList ids;
    for (int k = 0; k < aGlyphs; ++k) ids.Add(static_cast<GlyphID>(fs.Font.GlyphIndex(kerned[below(kerned.size())])));
    TGlyphClass* c = nullptr;
    classes.ForceByGlyphIds(ids, c);
    return c;
  };
  // Pairs that compete with the font's own: glyph and class pairs over the
  // kerned glyphs at random positions, some of them repeating the classes of
  // a pair already there.
  for (auto [sub, walk] : subtables)
    for (int k = 0; k < 40; ++k) {
      TGPOSPairList& items = sub->Items();
      TGlyphClass* first = randomClass(1 + static_cast<int>(below(3)));
      TGlyphClass* second = randomClass(1 + static_cast<int>(below(3)));
      // Every fourth pair takes over the first class of an existing pair, and every eighth the
      // second class too. So k = 4 competes for the first glyph only, while k = 8 repeats both
      // classes and wins or loses by its position alone.
      if (k % 4 == 0) {
        const TGPOSPair& copied = *items[static_cast<int>(below(static_cast<size_t>(items.Count())))];
        first = copied.fClassFirst;
        second = k % 8 == 0 ? copied.fClassSecond : second;
      }
      auto pair = std::make_unique<TGPOSPair>(&fs.Set, first, second);
      // Advances of 1000 to 1039 tell the added pairs of a subtable apart, so the output shows
      // which of them was applied.
      pair->fLayersFirst->AddMaster(fs.Font.M(0)).fValue.fXAdvance = static_cast<int16_t>(1000 + k);
      // Some pairs also move the second glyph, so the subtable has second values to store; k = 3
      // shifts it by 3.
      if (k % 3 == 0) pair->fLayersSecond->AddMaster(fs.Font.M(0)).fValue.fXPlacement = static_cast<int16_t>(k);
      // The position may equal the count, which appends. Since the first match wins, the position
      // decides whether the new pair hides an older one or is hidden by it.
      items.Insert(static_cast<int>(below(static_cast<size_t>(items.Count()) + 1)), std::move(pair));
    }
  // Must run after each change to the pairs or to the format flag, or the reference walks an
  // outdated list. The classes are shared by pointer while the values are copied, so a change to a
  // class reaches both twins without it.
  const auto copyPairs = [&] {
    for (auto [sub, walk] : subtables) {
      walk->Clear();
      walk->fPairPosFormat1 = sub->fPairPosFormat1;
      for (const auto& p : sub->Items().Items()) {
        TGPOSPair* copy = walk->AddPair(p->fClassFirst, p->fClassSecond);
        copy->fLayersFirst->Assign(*p->fLayersFirst);
        copy->fLayersSecond->Assign(*p->fLayersSecond);
      }
    }
  };
  copyPairs();

  // Serves as the filter class of both twins in every run, also under flags that do not use it.
  TGlyphClass* marks = randomClass(6);
  const uint16_t flagChoices[] = {0,
                                  cLookupFlagIgnoreMarks,
                                  cLookupFlagIgnoreLigatures,
                                  cLookupFlagIgnoreBaseGlyphs,
                                  cLookupFlagUseMarkFilteringSet,
                                  cLookupFlagIgnoreLigatures | cLookupFlagUseMarkFilteringSet};
  // Base is listed three times, so half of the glyphs are bases and each other kind gets a sixth.
  const TGlyphOpenTypeType kinds[] = {TGlyphOpenTypeType::gotBase, TGlyphOpenTypeType::gotBase,
                                      TGlyphOpenTypeType::gotBase, TGlyphOpenTypeType::gotUnassigned,
                                      TGlyphOpenTypeType::gotMark, TGlyphOpenTypeType::gotLigature};
  // Counted over all runs, so that the end of the test can tell whether the random text really met
  // pairs and class reports.
  int pairedGlyphs = 0, reports = 0;
  const auto compareRuns = [&](int aRuns) {
    // Collected anew in each call, since pairs deleted between calls would leave dangling pointers
    // here.
    std::vector<const TGPOSPair*> fontPairs;
    for (auto [sub, walk] : subtables)
      for (const auto& p : sub->Items().Items()) fontPairs.push_back(p.get());
    for (int run = 0; run < aRuns; ++run) {
      const uint16_t flags = flagChoices[below(std::size(flagChoices))];
      TPairRecordingSegment indexed, walked;
      // Glyph pairs that a pair of the font kerns, other kerned glyphs and
      // any glyph of the font.
      std::vector<TGlyphContainer*> glyphs;
      // The limit is drawn again on each pass, from 2 to 11. As a pass adds one or two glyphs, a
      // run ends up with 2 to 12.
      while (glyphs.size() < 2 + below(10)) {
        const size_t choice = below(8);
        // Of 8 choices, 5 add both glyphs of a pair, 2 add a kerned glyph and 1 adds any glyph of
        // the font. Purely random glyphs would seldom meet a pair.
        if (choice < 5) {
          const TGPOSPair& p = *fontPairs[below(fontPairs.size())];
          glyphs.push_back(p.fClassFirst->fGlyphs[below(p.fClassFirst->fGlyphs.size())]);
          glyphs.push_back(p.fClassSecond->fGlyphs[below(p.fClassSecond->fGlyphs.size())]);
        } else {
          glyphs.push_back(choice < 7 ? kerned[below(kerned.size())]
                                      : fs.Font.Glyph(static_cast<int>(below(static_cast<size_t>(glyphCount)))));
        }
      }
      for (TGlyphContainer* g : glyphs) {
        // Drawn once and given to both segments; a draw for each would make them differ before any
        // lookup is applied.
        const TGlyphOpenTypeType kind = kinds[below(std::size(kinds))];
        indexed.Add(nullptr, g)->fOTType = kind;
        walked.Add(nullptr, g)->fOTType = kind;
      }
      for (auto& [number, twins] : lookups) {
        for (TAbstractFeatureSetLookup* l : {twins.first, twins.second}) {
          // Both twins need the same flags and filter, since these decide which glyphs are stepped
          // over.
          l->fFlags = flags;
          l->fFilterClass = marks;
        }
        twins.first->ApplyToRunFull(indexed, 0);
        twins.second->ApplyToRunFull(walked, 0);
      }
      const std::string expected = Positions(walked);
      // A failed assertion leaves only this lambda, so the test goes on with its next changes. The
      // flags in the message help to repeat the run.
      ASSERT_EQ(Positions(indexed), expected) << "run " << run << " flags " << flags;
      for (int i = 0; i < walked.Count(); ++i) pairedGlyphs += walked.Items(i)->fPairedWith != nullptr;
      reports += static_cast<int>(walked.fInfo.size());
    }
  };
  compareRuns(1500);

  // First classes that gain a glyph, the pairs left as they are.
  for (auto [sub, walk] : subtables)
    for (int k = 0; k < 5; ++k)
      sub->Items()[static_cast<int>(below(static_cast<size_t>(sub->Items().Count())))]->fClassFirst->AddGlyph(
          kerned[below(kerned.size())]);
  // No copyPairs is needed here: the twins share the classes that gained glyphs.
  compareRuns(500);
  // Removed pairs; then pairs moved and a forced format 1.
  for (auto [sub, walk] : subtables) {
    TGPOSPairList& items = sub->Items();
    // At least one pair stays in each subtable, so there is still something to draw from here and
    // in compareRuns.
    for (int k = 0; k < 40 && items.Count() > 1; ++k)
      items.Delete(static_cast<int>(below(static_cast<size_t>(items.Count()))));
  }
  copyPairs();
  compareRuns(500);
  for (auto [sub, walk] : subtables) sub->Items().Move(0, sub->Items().Count() - 1);
  // With format 1 set, the walk no longer counts class pairs, so a covered first glyph without a
  // match gives false and no report. The following copyPairs hands the flag to the twin.
  subtables.front().first->fPairPosFormat1 = true;
  copyPairs();
  compareRuns(500);
  // Every kind of outcome was met.
  EXPECT_GT(pairedGlyphs, 2000);
  // Without these lower bounds the 3000 runs could agree merely because nothing was kerned or
  // reported.
  EXPECT_GT(reports, 100);
}

// Shaping workers that meet a stale index together, or one whose classes
// must be compared again: one rebuilds or checks it under the lock, every
// worker gets the kerning the walk over all pairs gives.
TEST(GPOSPairIndexThreads, WorkersShareTheRebuiltIndex) {
  // This test has no fixture, so it registers the lookups itself.
  RegisterGPOSLookups();
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("g" + std::to_string(i));
  test::TGPOSTestFeatureSet fs(names);
  TAbstractFeatureSetLookup* indexed = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
  TAbstractFeatureSetLookup* linear = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
  auto& sub = static_cast<TGPOSPairLookupSub&>(*indexed->AddSubTable());
  auto& walk = static_cast<TGPOSPairLookupSub&>(
      *linear->SubTables().Add(std::make_unique<TLinearPairLookupSub>(&fs.Set, linear)));
  // A class of two neighbouring glyphs; the first classes below cover glyphs 0 to 99 and the
  // second ones 100 to 199.
  const auto makeClass = [&](int aFirstGlyph) {
    TGlyphIdList ids;
    ids.Add(static_cast<GlyphID>(aFirstGlyph));
    ids.Add(static_cast<GlyphID>(aFirstGlyph + 1));
    TGlyphClass* c = nullptr;
    fs.Set.fGlyphClasses.ForceByGlyphIds(ids, c);
    return c;
  };
  // Both subtables get the same 2500 pairs. For a = 3 and b = 2 the classes are {6, 7} and {104,
  // 105}, and the advance is -23 % 90 - 1 = -24. The values lie between -90 and -1, so a pair that
  // was missed always shows.
  for (int a = 0; a < 50; ++a)
    for (int b = 0; b < 50; ++b)
      for (TGPOSPairLookupSub* s : {&sub, &walk})
        s->AddPair(makeClass(2 * a), makeClass(100 + 2 * b))->fLayersFirst->AddMaster(fs.Font.M(0)).fValue.fXAdvance =
            static_cast<int16_t>(-(a * 7 + b) % 90 - 1);
  std::vector<std::vector<int>> runs;
  std::mt19937 random(7);
  for (int r = 0; r < 200; ++r) {
    std::vector<int> run;
    for (int i = 0; i < 12; ++i) run.push_back(static_cast<int>(random() % 200));
    runs.push_back(run);
  }
  // Each call builds segments of its own, so workers that run it together share only the lookup,
  // its classes and the font, and read the same runs.
  const auto shape = [&](TAbstractFeatureSetLookup* aLookup) {
    std::vector<std::string> result;
    for (const std::vector<int>& run : runs) {
      TPairRecordingSegment segment;
      for (int g : run) segment.Add(nullptr, fs.Font.Glyph(g));
      aLookup->ApplyToRunFull(segment, 0);
      result.push_back(Positions(segment));
    }
    return result;
  };
  const std::vector<std::vector<std::string>> expected(4, shape(linear));
  // A first pass on one thread, so the workers below meet an index that was in use and then went
  // stale, not one that was never built.
  ASSERT_EQ(shape(indexed), expected[0]);
  const auto shapeTogether = [&] {
    std::vector<std::vector<std::string>> results(4);
    std::vector<std::thread> workers;
    // Each worker writes only its own slot of a vector that is not resized, so the results need no
    // lock. The number w is captured by value because the loop goes on changing it.
    for (size_t w = 0; w < results.size(); ++w) workers.emplace_back([&, w] { results[w] = shape(indexed); });
    // The workers refer to results by reference, so all of them must have ended before it is
    // returned.
    for (std::thread& t : workers) t.join();
    return results;
  };
  // The pairs changed: the index is rebuilt.
  sub.Items().Changed();
  // Only the announcement was made and the pairs are the same as before, so the earlier results
  // still hold.
  EXPECT_EQ(shapeTogether(), expected);
  // A class that no pair uses changed: the index is found current again.
  makeClass(1)->Changed();
  // The class {1, 2} begins at an odd glyph, while the pairs' classes begin at even ones, so none
  // of them is touched.
  EXPECT_EQ(shapeTogether(), expected);
}

// Classes changed between runs, the pairs left as they are: glyphs written
// directly and announced with Changed, a class's source, a class that no
// pair uses. Each run kerns as the walk over all pairs.
TEST(GPOSPairIndexClasses, FollowsChangedClasses) {
  RegisterGPOSLookups();
  test::TGPOSTestFeatureSet fs({"a", "b", "c", "d", "e", "f"});
  TAbstractFeatureSetLookup* indexed = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
  TAbstractFeatureSetLookup* linear = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
  auto& sub = static_cast<TGPOSPairLookupSub&>(*indexed->AddSubTable());
  auto& walk = static_cast<TGPOSPairLookupSub&>(
      *linear->SubTables().Add(std::make_unique<TLinearPairLookupSub>(&fs.Set, linear)));
  TGlyphClassList& classes = fs.Set.fGlyphClasses;
  const auto makeClass = [&](std::initializer_list<int> aGlyphs) {
    TGlyphIdList ids;
    for (int g : aGlyphs) ids.Add(static_cast<GlyphID>(g));
    TGlyphClass* c = nullptr;
    classes.ForceByGlyphIds(ids, c);
    return c;
  };
  // At first 0 or 1 followed by 2 or 3 gives -30, and 4 followed by 2 or 3 gives -7.
  TGlyphClass* left = makeClass({0, 1});
  TGlyphClass* right = makeClass({2, 3});
  TGlyphClass* unused = makeClass({4, 5});
  for (TGPOSPairLookupSub* s : {&sub, &walk}) {
    s->AddPair(left, right)->fLayersFirst->AddMaster(fs.Font.M(0)).fValue.fXAdvance = -30;
    s->AddPair(classes.ForceByGlyphId(4), right)->fLayersFirst->AddMaster(fs.Font.M(0)).fValue.fXAdvance = -7;
  }
  const auto shape = [&](TAbstractFeatureSetLookup* aLookup) {
    TPairRecordingSegment segment;
    // The run holds neighbours for each stage: 0 2, 1 3 and 4 3 match at the start, 5 2 once left
    // is {5}, and 4 5 and 5 5 once right has gained 5.
    for (int g : {0, 2, 1, 3, 4, 5, 5, 2, 4, 3}) segment.Add(nullptr, fs.Font.Glyph(g));
    aLookup->ApplyToRunFull(segment, 0);
    return Positions(segment);
  };
  const std::string before = shape(linear);
  ASSERT_EQ(shape(indexed), before);
  // The changes build on each other and are not undone, so their order matters for the comparisons
  // at the end.
  const std::vector<std::function<void()>> changes = {
      [&] { unused->AddGlyph(fs.Font.Glyph(0)); },
      [&] {
        // Replaces the glyphs of left, so pairs that begin with 0 or 1 stop matching and 5 takes
        // their place.
        left->fGlyphs = {fs.Font.Glyph(5)};
        left->Changed();
      },
      [&] {
        right->fGlyphs.push_back(fs.Font.Glyph(5));
        right->Changed();
      },
      [&] {
        // The glyphs stay the same here, so the kerning must survive a change to the source alone.
        left->fSource = TGlyphClassSource::gcsUser;
        left->Changed();
      },
      [&] { right->SortByGlyphId(); },
  };
  // The state before the changes is entry 0, so the result of changes[k] is seen[k + 1].
  std::vector<std::string> seen{before};
  for (size_t k = 0; k < changes.size(); ++k) {
    changes[k]();
    const std::string expected = shape(linear);
    EXPECT_EQ(shape(indexed), expected) << "change " << k;
    // Nothing changed since the line above, so this run meets the index as the previous one left
    // it.
    EXPECT_EQ(shape(indexed), expected) << "change " << k << ", second run";
    seen.push_back(expected);
  }
  // The changes to the pairs' classes changed the kerning.
  EXPECT_NE(seen[1], seen[2]);
  // Entry 1 follows the change to the unused class, 2 the new glyphs of left and 3 the glyph added
  // to right. If these were equal, an index that ignored the changes would pass unnoticed.
  EXPECT_NE(seen[2], seen[3]);
}

INSTANTIATE_TEST_SUITE_P(Debian, GPOSPairIndex,
                         ::testing::Values("truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSans-Regular.ttf"),
                         [](const auto& aInfo) {
                           // Cuts the folder and all from the first '-' or '.', characters that
                           // GoogleTest does not accept in a name:
                           // "truetype/noto/NotoSans-Regular.ttf" becomes "NotoSans".
                           std::string name = aInfo.param;
                           name = name.substr(name.rfind('/') + 1);
                           return name.substr(0, name.find_first_of("-."));
                         });

}  // namespace
}  // namespace vf
