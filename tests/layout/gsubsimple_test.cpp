// The simple substitution model and its four kinds: item types, flattening,
// sorting and breaking, compacting, the font streams and their bad input,
// and the application to a glyph run.
#include <gtest/gtest.h>

#include <initializer_list>

#include "foundation/stream.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/gsubligaturelookup.h"
#include "layout/lookups/gsubmultiplelookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layouttestfont.h"

namespace vf {
namespace {

using Names = std::vector<std::string>;
using Sequence = std::vector<Names>;

// Fixture that builds subtables from glyph names and turns items, shaped runs and written bytes
// back into strings or vectors a test can compare. A test adds items with Add, runs the operation
// under test and checks the text from Describe or Run, or the bytes from Save.
class GSUBSimple : public ::testing::Test {
protected:
  // Runs once before the suite's first test, so the lookups are registered before a test calls
  // AddLookup or CreateSubTable.
  static void SetUpTestSuite() { RegisterGSUBSimpleLookups(); }

  // The order of the names sets the glyph ids that the word tables below spell out: .notdef is 0,
  // a is 1, f is 4, x is 7, f_f_i is 10, f_i is 11. A name inserted in the middle would shift
  // those numbers and break the expected bytes, so new glyphs belong at the end.
  GSUBSimple()
      : fs({".notdef", "a", "b", "c", "f", "i", "l", "x", "y", "z", "f_f_i", "f_i", "f_l", "fi", "P", "Q", "acute"}) {}

  // A class of the named glyphs: a single class for one name.
  TGlyphClass* Class(const Names& aNames) { return test::TestClass(fs.Set, fs.Font, aNames); }
  // Gives the subtable a new lookup of its own, so items of earlier subtables play no part when
  // its fParent is applied or split. The static_cast is unchecked: Sub has to be the class that
  // CreateSubTable makes for aKind, or a base of it.
  template <class Sub>
  Sub& NewSub(TLookupKind aKind) {
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(aKind);
    return static_cast<Sub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  }
  // Each inner list becomes one class at one position: {{"a", "b"}} is a single position holding
  // two glyphs, while {{"a"}, {"b"}} is a sequence of two positions.
  TGSUBSimpleItem* Add(TAbstractGSUBSimpleLookupSub& aSub, const Sequence& aIn, const Sequence& aOut) {
    TGSUBSimpleItem* item = aSub.AddItem();
    for (const Names& n : aIn) item->fInput->Add(Class(n));
    for (const Names& n : aOut) item->fOutput->Add(Class(n));
    return item;
  }
  // "a b>x" per item, items joined by "; ".
  static std::string Describe(const TGSUBSimpleList& aList) {
    std::string text;
    for (const auto& item : aList.Items()) {
      if (!text.empty()) text += "; ";
      text += Describe(*item);
    }
    return text;
  }
  // Positions are joined by spaces, and a class is bracketed unless it holds exactly one glyph, so
  // f followed by the class of i and l prints as "f [i l]". An item without output ends at the
  // arrow, as in "a>".
  static std::string Describe(const TGSUBSimpleItem& aItem) {
    const auto side = [](const TGlyphClassReferenceList& aList) {
      std::string text;
      for (const TGlyphClass* c : aList) {
        if (!text.empty()) text += ' ';
        std::string glyphs;
        for (const TGlyphContainer* g : c->fGlyphs) glyphs += (glyphs.empty() ? "" : " ") + g->fName;
        text += c->Count() == 1 ? glyphs : "[" + glyphs + "]";
      }
      return text;
    };
    return side(*aItem.fInput) + ">" + side(*aItem.fOutput);
  }
  // Applies the whole lookup to a new segment and returns the resulting glyph names. The segment
  // stays in fSegment so that a test can read its warnings and ligature indexes afterwards; the
  // next Run replaces it, and pointers into the old one become invalid.
  std::string Run(TAbstractFeatureSetLookup& aLookup, const Names& aGlyphs, int aAlternate = 0) {
    fSegment = std::make_unique<TScriptSegment>();
    for (const std::string& n : aGlyphs) {
      TGlyphPositioning* p = fSegment->Add(nullptr, fs.Font[n]);
      // The acute is tagged as a mark by hand, because the IgnoreMarks test depends on that type.
      if (n == "acute") p->fOTType = TGlyphOpenTypeType::gotMark;
    }
    aLookup.ApplyToRunFull(*fSegment, aAlternate);
    std::string text;
    for (int i = 0; i < fSegment->Count(); ++i) text += (i ? " " : "") + fSegment->Items(i)->fGlyph->fName;
    return text;
  }
  // Each call writes to a new stream, so the offsets in the result count from the first byte of
  // the subtable.
  std::vector<uint8_t> Save(TAbstractFeatureSetLookupSub& aSub) {
    TMemoryStream stream;
    aSub.SaveToFontStream(stream, nullptr);
    return stream.Bytes();
  }
  // Writes the high byte first, the byte order of OpenType tables: 999 becomes 0x03, 0xE7.
  static std::vector<uint8_t> Words(std::initializer_list<uint16_t> aWords) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : aWords) {
      bytes.push_back(static_cast<uint8_t>(w >> 8));
      bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    }
    return bytes;
  }
  // The stream gets a pointer into aBytes, which lives until the call returns, so a temporary from
  // Words can be passed directly.
  void Load(TAbstractFeatureSetLookupSub& aSub, const std::vector<uint8_t>& aBytes) {
    TReadOnlyMemoryStream stream(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    aSub.LoadFromFontStream(stream);
  }

  test::TTestFeatureSet fs;
  std::unique_ptr<TScriptSegment> fSegment;
};

TEST_F(GSUBSimple, ItemAndListTypes) {
  auto& sub = NewSub<TGSUBMultipleLookupSub>(TLookupKind::lkMultipleSubstitution);
  struct Case {
    Sequence In, Out;
    TGSUBSimpleItemType Type;
  };
  // The type follows from the number of positions on both sides, not from the kind of the
  // subtable, which is a multiple substitution for all of these. One to one is single, one to none
  // or to two is multiple, two to one is a ligature and two to two is invalid. An item with no
  // input and one output also counts as a ligature.
  const std::vector<Case> cases = {
      {{{"a"}}, {{"x"}}, TGSUBSimpleItemType::sitSingle},
      {{{"a"}}, {}, TGSUBSimpleItemType::sitMultiple},
      {{{"a"}}, {{"x"}, {"y"}}, TGSUBSimpleItemType::sitMultiple},
      {{{"a"}, {"b"}}, {{"x"}}, TGSUBSimpleItemType::sitLigature},
      {{{"a"}, {"b"}}, {{"x"}, {"y"}}, TGSUBSimpleItemType::sitInvalid},
      {{}, {{"x"}}, TGSUBSimpleItemType::sitLigature},
  };
  // Last() is the item that Add has just appended, since the message is built after the
  // comparison.
  for (const Case& c : cases) EXPECT_EQ(Add(sub, c.In, c.Out)->ItemType(), c.Type) << Describe(*sub.Items().Last());
  TGSUBSimpleItem* alternate = Add(sub, {{"a"}}, {{"x"}, {"y"}});
  // One input and two outputs would be sitMultiple, as in the table above; the flag alone makes it
  // an alternate.
  alternate->fFlags.Include(TGSUBSimpleItemFlag::sifMarkedAsAlternate);
  EXPECT_EQ(alternate->ItemType(), TGSUBSimpleItemType::sitAlternate);

  TGSUBSimpleList list(&fs.Set);
  EXPECT_EQ(list.ItemType(), TGSUBSimpleItemType::sitInvalid);
  list.NewItem()->fInput->Add(Class({"a"}));
  list.First()->fOutput->Add(Class({"x"}));
  TGSUBSimpleItem* lig = list.NewItem();
  lig->fInput->Add(Class({"a"}));
  lig->fInput->Add(Class({"b"}));
  lig->fOutput->Add(Class({"x"}));
  // The list holds the single a>x and the ligature a b>x. The mixture reports the ligature type
  // rather than an invalid one.
  EXPECT_EQ(list.ItemType(), TGSUBSimpleItemType::sitLigature);
  // Without b the second item is a>x as well, but marked as alternate. Beside the unmarked a>x
  // this leaves the list without a valid common type.
  lig->fInput->Delete(1);
  lig->fFlags.Include(TGSUBSimpleItemFlag::sifMarkedAsAlternate);
  EXPECT_EQ(list.ItemType(), TGSUBSimpleItemType::sitInvalid);
}

TEST_F(GSUBSimple, MostPopularScript) {
  TScriptCountList counts;
  EXPECT_EQ(counts.MostPopularScript(), 4u);
  // Script 7 is counted three times, 9 and 11 five times each, so the check below also settles the
  // tie: 9 wins over 11.
  for (uint32_t script : {7u, 7u, 7u, 9u, 9u, 9u, 9u, 9u, 11u, 11u, 11u, 11u, 11u}) counts.AddScript(script);
  EXPECT_EQ(counts.MostPopularScript(), 9u);
  TGSUBSimpleList list(&fs.Set);
  // A list without items gives the same 4 as an empty count list.
  EXPECT_EQ(list.GetBestInputScript(), 4u);
}

TEST_F(GSUBSimple, FlatteningSortingAndBreaking) {
  auto& sub = NewSub<TGSUBMultipleLookupSub>(TLookupKind::lkMultipleSubstitution);
  TGSUBSimpleList flat(&fs.Set);
  // Equal classes pair up by position, a lone output glyph is repeated, and surplus output is
  // dropped: [a b]>[x y z] loses z. An item that is already flat gives an empty list, and so does
  // one input class facing two output classes, where the pairing would be ambiguous.
  const std::vector<std::pair<TGSUBSimpleItem*, std::string>> cases = {
      {Add(sub, {{"a", "b", "c"}}, {{"x", "y", "z"}}), "a>x; b>y; c>z"},
      {Add(sub, {{"a", "b"}}, {{"x"}}), "a>x; b>x"},
      {Add(sub, {{"a", "b"}}, {{"x", "y", "z"}}), "a>x; b>x"},
      {Add(sub, {{"f"}, {"i", "l"}}, {{"f_i", "f_l"}}), "f i>f_i; f l>f_l"},
      {Add(sub, {{"a", "b"}}, {{"x"}, {"y", "z"}}), "a>x y; b>x z"},
      {Add(sub, {{"a"}}, {{"x"}}), ""},
      {Add(sub, {{"a", "b"}}, {{"x", "y"}, {"y", "z"}}), ""},
  };
  for (const auto& [item, expected] : cases) {
    // The same list serves all cases, so BuildFlattened has to discard the previous result;
    // otherwise the items of earlier cases would show up in the text.
    flat.BuildFlattened(*item);
    EXPECT_EQ(Describe(flat), expected) << Describe(*item);
  }

  // Longer sequences first among equal first glyphs; a later duplicate goes.
  TGSUBSimpleList list(&fs.Set);
  for (const Sequence& in : std::vector<Sequence>{{{"f"}, {"i"}}, {{"b"}}, {{"f"}, {"f"}, {"i"}}, {{"b"}}, {{"a"}}}) {
    TGSUBSimpleItem* item = list.NewItem();
    for (const Names& n : in) item->fInput->Add(Class(n));
    // The new item is already counted here, so the fourth one, the second b, gets y. That tells
    // the two b items apart after sorting.
    item->fOutput->Add(Class({list.Count() == 4 ? "y" : "x"}));
  }
  // Numbering comes before the sort, once the items are complete. In the expected order b>x, added
  // second, stays ahead of b>y, added fourth.
  list.RenumberItems();
  list.SortByGlyphIndex();
  EXPECT_EQ(Describe(list), "a>x; b>x; b>y; f f i>x; f i>x");
  // Duplicates are judged by their input: b>y goes although its output differs from that of b>x.
  list.RemoveDuplicates();
  EXPECT_EQ(Describe(list), "a>x; b>x; f f i>x; f i>x");

  // The base break: one multi-glyph class on each side pairs up; several
  // give the first glyphs. Multiple substitution breaks only the pairing.
  auto& single = NewSub<TGSUBSingleLookupSub>(TLookupKind::lkSingleSubstitution);
  Add(single, {{"a", "b", "c"}}, {{"x", "y"}});
  // The pairs come out from the last to the first, b>y before a>x, and c disappears because the
  // output class has no third glyph.
  single.BreakItem(0);
  EXPECT_EQ(Describe(single.Items()), "b>y; a>x");
  auto& multiple = NewSub<TGSUBMultipleLookupSub>(TLookupKind::lkMultipleSubstitution);
  Add(multiple, {{"a", "b"}}, {{"P"}, {"x", "y"}});
  Add(multiple, {{"a", "b"}}, {{"x", "y", "z"}});
  // In the first item P is shared by both results while x and y are paired with a and b. The
  // second item has two input glyphs against three output glyphs, so it does not pair and stays
  // whole.
  multiple.BreakAllItems();
  EXPECT_EQ(Describe(multiple.Items()), "a>P x; b>P y; [a b]>[x y z]");
  auto& ligature = NewSub<TGSUBLigatureLookupSub>(TLookupKind::lkLigature);
  Add(ligature, {{"f"}, {"i", "l"}}, {{"f_i", "f_l"}});
  Add(ligature, {{"f"}, {"i", "l"}}, {{"fi"}});
  ligature.BreakAllItems();
  EXPECT_EQ(Describe(ligature.Items()), "f l>f_l; f i>f_i; f l>fi; f i>fi");
  // The longest input in the list is two positions, f followed by i or l.
  EXPECT_EQ(ligature.GetMaxContext(), 2);
  EXPECT_EQ(ligature.GetFullItemCount(), 4);
}

TEST_F(GSUBSimple, CompactingMergesRunsOfThree) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("g" + std::to_string(i));
  // These names have no .notdef in front, so the glyph named g5 also has id 5 and the number pairs
  // below can be read as names.
  test::TTestFeatureSet numbered(names);
  TAbstractFeatureSetLookup* lookup = numbered.Set.AddLookup(TLookupKind::lkSingleSubstitution);
  auto& sub = static_cast<TGSUBSingleLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  // The pairs are added out of order on purpose, as AutoClass has to sort them first. 10, 11, 12
  // map to 20, 21, 22 and merge; 13 follows on the input side, but its output 30 breaks the run. 5
  // and 6 also run in step, but two glyphs are too few for a class.
  for (auto [from, to] : std::vector<std::pair<int, int>>{{13, 30}, {11, 21}, {10, 20}, {12, 22}, {5, 7}, {6, 8}}) {
    TGSUBSimpleItem* item = sub.AddItem();
    item->fInput->Add(numbered.Set.fGlyphClasses.ForceByGlyphId(from));
    item->fOutput->Add(numbered.Set.fGlyphClasses.ForceByGlyphId(to));
  }
  sub.AutoClass();
  // ASSERT stops the test here if the count is wrong, since item 2 is accessed below.
  ASSERT_EQ(sub.GetItemCount(), 4);
  EXPECT_EQ(Describe(sub.Items()), "g5>g7; g6>g8; [g10 g11 g12]>[g20 g21 g22]; g13>g30");
  EXPECT_EQ(sub.Items()[2]->Input()[0]->fName.rfind("SingleClass", 0), 0u);
  // The full count is per glyph and not per item: 1 + 1 + 3 + 1 = 6.
  EXPECT_EQ(sub.GetFullItemCount(), 6);

  // Several runs and items between them; the classes are named from the
  // last run to the first, and an output class equal to one made above is
  // that class.
  auto& runs = static_cast<TGSUBSingleLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  for (auto [from, to] : std::vector<std::pair<int, int>>{
           {0, 20}, {1, 21}, {2, 22}, {3, 30}, {5, 25}, {6, 26}, {7, 27}, {8, 28}, {9, 39}, {14, 34}, {15, 35}, {16, 36}}) {
    TGSUBSimpleItem* item = runs.AddItem();
    item->fInput->Add(numbered.Set.fGlyphClasses.ForceByGlyphId(from));
    item->fOutput->Add(numbered.Set.fGlyphClasses.ForceByGlyphId(to));
  }
  runs.AutoClass();
  EXPECT_EQ(Describe(runs.Items()),
            "[g0 g1 g2]>[g20 g21 g22]; g3>g30; [g5 g6 g7 g8]>[g25 g26 g27 g28]; g9>g39; [g14 g15 g16]>[g34 g35 g36]");
  // The output [g20 g21 g22] already exists as SingleClass2 from the first subtable. The last run
  // therefore takes 3 and 4, the middle one 5 and 6, and the first run needs just 7 for its input.
  // Both subtables must use the same set for these numbers to hold.
  std::string classNames;
  for (int i : {0, 2, 4}) classNames += runs.Items()[i]->Input()[0]->fName + " " + runs.Items()[i]->Output()[0]->fName + "; ";
  EXPECT_EQ(classNames, "SingleClass7 SingleClass2; SingleClass5 SingleClass6; SingleClass3 SingleClass4; ");
}

TEST_F(GSUBSimple, SingleFormatsAndReading) {
  auto& sub = NewSub<TGSUBSingleLookupSub>(TLookupKind::lkSingleSubstitution);
  Add(sub, {{"a"}}, {{"x"}});
  Add(sub, {{"b"}}, {{"y"}});
  // a to x is 1 to 7 and b to y is 2 to 8, both a delta of 6, which lets format 1 store one number
  // for the whole subtable.
  EXPECT_TRUE(sub.HasConstantDelta());
  // format 1, coverage at 6, delta 6; coverage format 1 of a, b
  EXPECT_EQ(Save(sub), Words({1, 6, 6, 1, 2, 1, 2}));
  // c to a is 3 to 1, a delta of -2 beside the two of 6, so the subtable needs format 2 with its
  // list of substitutes. The coverage of 1 to 3 takes 10 bytes as a list and also 10 as one range.
  Add(sub, {{"c"}}, {{"a"}});
  EXPECT_FALSE(sub.HasConstantDelta());
  // coverage in format 2: one range is not larger than the list
  EXPECT_EQ(Save(sub), Words({2, 12, 3, 7, 8, 1, 2, 1, 1, 3, 0}));

  auto& down = NewSub<TGSUBSingleLookupSub>(TLookupKind::lkSingleSubstitution);
  // z to a is 9 to 1. The delta is the third word, bytes 4 and 5, and -8 wraps to 0xFFF8 in 16
  // bits.
  Add(down, {{"z"}}, {{"a"}});
  EXPECT_EQ(Save(down)[4], 0xFF);
  EXPECT_EQ(Save(down)[5], 0xF8);  // -8

  auto& three = NewSub<TGSUBSingleLookupSub>(TLookupKind::lkSingleSubstitution);
  Load(three, Words({1, 6, 6, 1, 3, 1, 2, 3}));
  // Three glyphs in step are read as one class item, while the two glyphs of the next subtable
  // stay separate items, the same threshold as in compacting.
  EXPECT_EQ(Describe(three.Items()), "[a b c]>[x y z]");
  EXPECT_EQ(three.Items()[0]->Output()[0]->fName.rfind("SubstClass", 0), 0u);
  auto& two = NewSub<TGSUBSingleLookupSub>(TLookupKind::lkSingleSubstitution);
  Load(two, Words({1, 6, 6, 1, 2, 1, 2}));
  EXPECT_EQ(Describe(two.Items()), "a>x; b>y");
  // Format 2 ignores coverage glyphs beyond glyphCount; invalid glyphs drop.
  auto& f2 = NewSub<TGSUBSingleLookupSub>(TLookupKind::lkSingleSubstitution);
  Load(f2, Words({2, 12, 3, 7, 999, 9, 1, 4, 1, 2, 3, 4}));
  // b would map to 999, which is beyond the 17 glyphs of the font, so that pair is dropped. f is
  // the fourth coverage glyph, but glyphCount is 3.
  EXPECT_EQ(Describe(f2.Items()), "a>x; c>z");
}

TEST_F(GSUBSimple, BadInputGivesTheErrors) {
  struct Case {
    TLookupKind Kind;
    std::vector<uint8_t> Bytes;
    std::string Message;
  };
  // Most rows are a subtable header followed by a coverage table and the data it points to. In the
  // "Ligature truncated" row, for example, the set at byte 14 has one ligature at offset 4, so
  // byte 18 holds glyph 10 and a component count of 50 with nothing after it.
  const std::vector<Case> cases = {
      {TLookupKind::lkSingleSubstitution, Words({3, 6, 0}), "Unknown Single Substitution Table format"},
      {TLookupKind::lkMultipleSubstitution, Words({2, 6, 0}), "ReadSubTableMultiple: Only SubstFormat 1 is supported!"},
      {TLookupKind::lkMultipleSubstitution, Words({1, 10, 2, 16, 16, 1, 3, 1, 2, 3, 0}),
       "Expecting coverage table to be the same size as number of Sequences"},
      {TLookupKind::lkAlternate, Words({2, 6, 0}), "ReadSubTableAlternate: Only SubstFormat 1 is supported!"},
      {TLookupKind::lkAlternate, Words({1, 8, 1, 14, 1, 2, 1, 2, 0}),
       "Expecting coverage table to be the same size as number of Alternate Sets"},
      {TLookupKind::lkLigature, Words({2, 6, 0}), "ReadSubTableLigature: Only SubstFormat 1 is supported!"},
      {TLookupKind::lkLigature, Words({1, 8, 1, 14, 1, 2, 1, 2, 0}),
       "Expecting coverage table to be the same size as number of Ligature Sets"},
      // Counts beyond the bytes that remain are refused before allocating.
      {TLookupKind::lkMultipleSubstitution, Words({1, 6, 0xFFFF}), "Substitution subtable truncated"},
      {TLookupKind::lkSingleSubstitution, Words({2, 6, 0xFFFF, 1}), "Single substitution truncated"},
      {TLookupKind::lkMultipleSubstitution, Words({1, 8, 1, 14, 1, 1, 1, 0xFFFF}), "Sequence truncated"},
      {TLookupKind::lkLigature, Words({1, 8, 1, 14, 1, 1, 1, 9000}), "LigatureSet truncated"},
      {TLookupKind::lkLigature, Words({1, 8, 1, 14, 1, 1, 1, 1, 4, 10, 50}), "Ligature truncated"},
      {TLookupKind::lkMultipleSubstitution, Words({1, 8, 1, 900, 1, 1, 1}), "Sequence offset 900 points beyond"},
      {TLookupKind::lkSingleSubstitution, Words({1}), "Stream read error"},
  };
  for (const Case& c : cases) {
    // The kind of the lookup selects the reader, so each row gets a lookup and a subtable of its
    // own.
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(c.Kind);
    auto sub = lookup->CreateSubTable();
    try {
      Load(*sub, c.Bytes);
      // ADD_FAILURE records the failure without throwing, so the remaining rows still run.
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const std::exception& e) {
      // Compares just the start of the message, because some rows give only its beginning, such as
      // "Sequence offset 900 points beyond".
      EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << e.what();
    }
  }
}

// Captures the warnings that the shipped log discards.
class TWarnedMultiple : public TGSUBMultipleLookupSub {
public:
  using TGSUBMultipleLookupSub::TGSUBMultipleLookupSub;
  using TGSUBMultipleLookupSub::LogWarning;
  void LogWarning(const std::string& aText) const override { fWarnings.push_back(aText); }
  // Mutable because LogWarning is const and still has to store the text.
  mutable std::vector<std::string> fWarnings;
};

TEST_F(GSUBSimple, EmptySequenceWarnsAndDeletes) {
  TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(TLookupKind::lkMultipleSubstitution);
  // The subtable is constructed directly and not by CreateSubTable, so that the capturing class is
  // the one that loads. The list takes ownership, and the cast back is valid because the object
  // was made in the same statement.
  auto* sub = static_cast<TWarnedMultiple*>(lookup->SubTables().Add(std::make_unique<TWarnedMultiple>(&fs.Set, lookup)));
  // a -> (nothing), b -> x y
  Load(*sub, Words({1, 10, 2, 18, 20, 1, 2, 1, 2, 0, 2, 7, 8}));
  // The sequence offset 18 leads to a count of 0 for a, and 20 leads to 2, 7, 8 for b. The empty
  // sequence is reported, yet its item is kept and acts as a deletion in the run below.
  EXPECT_EQ(sub->fWarnings, std::vector<std::string>{"Invalid multiple substitution sequence found! GlyphCount = 0!"});
  EXPECT_EQ(Describe(sub->Items()), "a>; b>x y");
  EXPECT_EQ(Run(*lookup, {"c", "a", "b", "c"}), "c x y c");
  ASSERT_EQ(fSegment->fWarnings.size(), 1u);
  EXPECT_EQ(fSegment->fWarnings[0], "Substitution (index 1 - a) is used as delete which is strongly discouraged");
}

// A glyph in the input of two items would give its coverage entry twice (an
// invalid subtable): the first item wins when writing and when shaping.
TEST_F(GSUBSimple, GlyphInTwoItemsTheFirstWins) {
  auto& multiple = NewSub<TGSUBMultipleLookupSub>(TLookupKind::lkMultipleSubstitution);
  // b stands in this item and in the next one, which would turn it into z. Since the first item
  // wins, z appears neither in the bytes nor in the run.
  Add(multiple, {{"a", "b"}}, {{"x"}, {"y"}});
  Add(multiple, {{"b"}}, {{"z"}});
  // coverage a, b once each; b's sequence is x y (equal sequences are only
  // shared under compact placement)
  EXPECT_EQ(Save(multiple), Words({1, 10, 2, 18, 24, 1, 2, 1, 2, 2, 7, 8, 2, 7, 8}));
  EXPECT_EQ(Run(*multiple.fParent, {"b"}), "x y");

  auto& alternate = NewSub<TGSUBAlternateLookupSub>(TLookupKind::lkAlternate);
  // The flag is needed on both items: by their counts alone they would be a multiple and a single
  // substitution.
  Add(alternate, {{"a"}}, {{"x"}, {"y"}})->fFlags.Include(TGSUBSimpleItemFlag::sifMarkedAsAlternate);
  Add(alternate, {{"a"}}, {{"z"}})->fFlags.Include(TGSUBSimpleItemFlag::sifMarkedAsAlternate);
  EXPECT_EQ(Save(alternate), Words({1, 8, 1, 14, 1, 1, 1, 2, 7, 8}));
  // The alternate index counts from 0, so 1 picks y, the second glyph of the first item.
  EXPECT_EQ(Run(*alternate.fParent, {"a"}, 1), "y");
  // An alternate index the item does not have leaves the glyph alone.
  EXPECT_EQ(Run(*alternate.fParent, {"a"}, 2), "a");

  auto& single = NewSub<TGSUBSingleLookupSub>(TLookupKind::lkSingleSubstitution);
  Add(single, {{"a", "b"}}, {{"x", "y"}});
  Add(single, {{"b"}}, {{"z"}});
  // b is the second glyph of its class and takes y, the second output glyph; the later b>z is not
  // reached.
  EXPECT_EQ(Run(*single.fParent, {"a", "b"}), "x y");
}

TEST_F(GSUBSimple, LigaturesOnAGlyphRun) {
  auto& sub = NewSub<TGSUBLigatureLookupSub>(TLookupKind::lkLigature);
  Add(sub, {{"f"}, {"i"}}, {{"f_i"}});
  Add(sub, {{"f"}, {"f"}, {"i"}}, {{"f_f_i"}});
  // Sorts the items so that the longer f f i comes before f i, which was added first.
  sub.PrepareForFontSave();
  EXPECT_EQ(Describe(sub.Items()), "f f i>f_f_i; f i>f_i");
  // one LigatureSet for f (placed first, as it refers to further tables):
  // f_f_i (3 components) before f_i
  EXPECT_EQ(Save(sub), Words({1, 14, 1, 8, 2, 12, 20, 1, 1, 4, 10, 3, 4, 5, 11, 2, 5}));
  TAbstractFeatureSetLookup& lookup = *sub.fParent;
  EXPECT_EQ(Run(lookup, {"a", "f", "f", "i", "f", "i"}), "a f_f_i f_i");
  // The two ligatures get different indexes, which is what lets a mark be tied to one of them.
  EXPECT_NE(fSegment->Items(1)->fLigatureIndex, fSegment->Items(2)->fLigatureIndex);

  // Marks are skipped under IgnoreMarks and join the ligature.
  lookup.SetFlags(cLookupFlagIgnoreMarks);
  // The acute moves behind the ligature instead of being lost. It takes the ligature's index, and
  // its component index is 1 because it followed f, the first component.
  EXPECT_EQ(Run(lookup, {"f", "acute", "i"}), "f_i acute");
  EXPECT_EQ(fSegment->Items(1)->fLigatureIndex, fSegment->Items(0)->fLigatureIndex);
  EXPECT_EQ(fSegment->Items(1)->fComponentIndex, 1);
  // With the flag cleared, the acute counts as an ordinary glyph between f and i, so the sequence
  // no longer matches.
  lookup.SetFlags(0);
  EXPECT_EQ(Run(lookup, {"f", "acute", "i"}), "f acute i");

  // A component that belongs to another ligature's mark stops the match.
  fSegment = std::make_unique<TScriptSegment>();
  for (const char* n : {"f", "i"}) fSegment->Add(nullptr, fs.Font[n]);
  // The i is made to look like part of ligature 7 while f belongs to none. The plain f i would
  // match at position 0, so a false result comes from these two fields.
  fSegment->Items(1)->fLigatureIndex = 7;
  fSegment->Items(1)->fComponentIndex = 1;
  EXPECT_FALSE(sub.ApplyToRunAt(*fSegment, 0, 0));

  auto& classes = NewSub<TGSUBLigatureLookupSub>(TLookupKind::lkLigature);
  Add(classes, {{"f"}, {"i", "l"}}, {{"f_i", "f_l"}});
  // l is the second glyph of its input class and picks f_l, the second glyph of the output class.
  EXPECT_EQ(Run(*classes.fParent, {"f", "l"}), "f_l");
  // Three output glyphs now face two input glyphs, so the classes cannot pair. The run falls back
  // to x, the first one, and the segment records a warning.
  classes.Items()[0]->fOutput->Clear();
  classes.Items()[0]->fOutput->Add(Class({"x", "y", "z"}));
  EXPECT_EQ(Run(*classes.fParent, {"f", "l"}), "x");
  EXPECT_EQ(fSegment->fWarnings,
            std::vector<std::string>{"Ligature number of input and output items mismatch; using first output glyph"});

  // A Ligature with componentCount 1 reads as the first component alone.
  auto& read = NewSub<TGSUBLigatureLookupSub>(TLookupKind::lkLigature);
  // The ligature at byte 18 is glyph 11 with a count of 1. The count includes the first component,
  // which the coverage supplies, so no component ids follow.
  Load(read, Words({1, 8, 1, 14, 1, 1, 4, 1, 4, 11, 1}));
  EXPECT_EQ(Describe(read.Items()), "f>f_i");
}

// Preparing a subtable for the font breaks the classes of more than one
// glyph its own items use, in the order of the class list, as breaking the
// referenced classes does: the same items for single and multiple
// substitutions, whatever else the set holds.
TEST_F(GSUBSimple, PreparingForTheFontBreaksTheItemsOwnClasses) {
  // The rows cover a class item beside a flat one, classes that share glyphs, several glyphs to
  // one output with repeated inputs, and items with nothing to break.
  const std::vector<std::vector<std::pair<Sequence, Sequence>>> cases = {
      {{{{"a", "b", "c"}}, {{"x", "y", "z"}}}, {{{"f"}}, {{"i"}}}},
      {{{{"b", "c"}}, {{"y", "z"}}}, {{{"a"}}, {{"x", "y"}}}, {{{"a", "b", "c"}}, {{"x", "y", "z"}}}},
      {{{{"f", "i", "l"}}, {{"x"}}}, {{{"a"}}, {{"x"}}}, {{{"a"}}, {{"y"}}}},
      {{{{"a"}}, {{"x"}}}, {{{"b"}}, {{"y"}}}},
  };
  for (const TLookupKind kind : {TLookupKind::lkSingleSubstitution, TLookupKind::lkMultipleSubstitution})
    for (size_t c = 0; c < cases.size(); ++c) {
      // A class of the set that no item here uses, ahead of the others.
      Class({"P", "Q"});
      auto& prepared = NewSub<TAbstractGSUBSimpleLookupSub>(kind);
      auto& broken = NewSub<TAbstractGSUBSimpleLookupSub>(kind);
      // Both subtables receive the same items. One is prepared in a single call, the other goes
      // through breaking, sorting and removing duplicates by hand, and the two lists must print
      // the same.
      for (const auto& [in, out] : cases[c]) Add(prepared, in, out), Add(broken, in, out);
      prepared.PrepareForFontSave();
      broken.BreakReferencedClasses();
      broken.Items().SortByGlyphIndex();
      broken.Items().RemoveDuplicates();
      EXPECT_EQ(Describe(prepared.Items()), Describe(broken.Items())) << static_cast<int>(kind) << " case " << c;
    }
}

TEST_F(GSUBSimple, SplittingAndChecks) {
  auto& sub = NewSub<TGSUBSingleLookupSub>(TLookupKind::lkSingleSubstitution);
  // The items are identical on purpose. The split leaves 8125 of them in the first subtable and
  // moves the other 1875, which shrink to one when their duplicates are removed.
  for (int i = 0; i < 10000; ++i) Add(sub, {{"a"}}, {{"x"}});
  sub.PrepareForSave();
  TFeatureSetLookupSubList& subs = sub.fParent->SubTables();
  ASSERT_EQ(subs.Count(), 2);
  EXPECT_EQ(sub.GetItemCount(), 8125);
  // The moved part is prepared for the font: its duplicates are gone.
  EXPECT_EQ(subs[1]->GetItemCount(), 1);
  // The tail moves in its order, and moving from past the end moves nothing.
  TGSUBSimpleList from(&fs.Set), to(&fs.Set);
  for (const char* n : {"a", "b", "c", "f"}) {
    TGSUBSimpleItem* item = from.NewItem();
    item->fInput->Add(Class({n}));
    item->fOutput->Add(Class({"x"}));
  }
  // The list has indexes 0 to 3, so 4 is just past the end.
  from.MoveItemsTo(4, to);
  EXPECT_EQ(to.Count(), 0);
  from.MoveItemsTo(1, to);
  EXPECT_EQ(Describe(from), "a>x");
  EXPECT_EQ(Describe(to), "b>x; c>x; f>x");

  auto& empty = NewSub<TGSUBLigatureLookupSub>(TLookupKind::lkLigature);
  EXPECT_THROW(empty.GetContextInputCount(), EFeatureSetException);
  // A subtable without items does not even match itself.
  EXPECT_FALSE(empty.Matches(empty));

  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("g" + std::to_string(i));
  test::TTestFeatureSet big(names);
  TAbstractFeatureSetLookup* lookup = big.Set.AddLookup(TLookupKind::lkLigature);
  // The lookup and subtable names are set because the error message quotes them.
  lookup->fName = "liga1";
  auto& wide = static_cast<TGSUBLigatureLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  wide.fName = "sub1";
  auto all = big.Set.fGlyphClasses.AddGlyphClass(TGlyphClassSource::gcsUser, "all");
  for (int i = 0; i < 300; ++i) all->AddGlyphByID(i);
  TGlyphClass* cls = nullptr;
  // The class is handed over here, so all must not be used afterwards; cls is the pointer to work
  // with.
  big.Set.fGlyphClasses.ForceByClass(std::move(all), cls);
  TGSUBSimpleItem* item = wide.AddItem();
  // The same 300-glyph class stands at both positions, so this one item covers 300 * 300 = 90000
  // input sequences, the number in the message.
  item->fInput->Add(cls);
  item->fInput->Add(cls);
  item->fOutput->Add(big.Set.fGlyphClasses.ForceByGlyphId(1));
  try {
    wide.CheckRanges();
    ADD_FAILURE() << "no error";
  } catch (const EFeatureSetException& e) {
    EXPECT_STREQ(e.what(), "Lookup liga1 subtable sub1 (1/90000) has too many input items (90000)");
  }
}

TEST_F(GSUBSimple, ProjectFormAndGlyphDeletionUndo) {
  auto& sub = NewSub<TGSUBMultipleLookupSub>(TLookupKind::lkMultipleSubstitution);
  Add(sub, {{"P"}}, {{"x"}});
  Add(sub, {{"a", "b", "c"}}, {{"x", "y", "z"}});
  Add(sub, {{"Q"}}, {{"y"}, {"z"}});
  // Ids are rebuilt after the last class has been made and before the subtable is written.
  fs.Set.RebuildIds();
  TMemoryStream project;
  sub.SaveToProjectStreamVX14(project);
  auto copy = sub.fParent->CreateSubTable();
  // Writing leaves the position at the end of the stream, so it is set back before reading.
  project.SetPosition(0);
  copy->LoadFromProjectStreamVX13(project, cFeatureSetStreamVersion);
  EXPECT_TRUE(copy->Matches(sub));

  fs.Font.fDeleting.push_back(fs.Font["b"]);
  // The flags are calculated after b is listed for deletion and before DeleteMarkedGlyphs acts on
  // them. The undo data is written in between, while the items are still whole.
  fs.Set.fGlyphClasses.CalculateClassDeletionFlags();
  TMemoryStream undo;
  sub.SaveToUndoStream(undo);
  sub.DeleteMarkedGlyphs();
  // The class item is split into pairs before b goes. Taking b out of the input class alone would
  // move c up to y; here c keeps z.
  EXPECT_EQ(Describe(sub.Items()), "P>x; a>x; c>z; Q>y z");
  fs.Font.fDeleting.clear();
  undo.SetPosition(0);
  sub.LoadFromUndoStream(undo);
  // The class item is back as one item in its old place between P and Q, not as the two pairs left
  // by the deletion.
  EXPECT_EQ(Describe(sub.Items()), "P>x; [a b c]>[x y z]; Q>y z");
}

}  // namespace
}  // namespace vf
