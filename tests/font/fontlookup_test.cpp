/*
 * Checks how a font container finds glyphs by name, code point and textual definition, and how its
 * character map stays sorted and in step with the glyphs. Each test builds a TNamedFont, which
 * opens an update bracket, then changes the font and queries it. Code points are held both in the
 * map and on the glyphs, so tests that remove or remap characters look at both sides. One test
 * takes the names and character map of an installed font from a Python process and compares every
 * lookup with them.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/integerlist.h"
#include "realfontsample.h"
#include "support/peers.h"

namespace vf {
namespace {

// A font of named glyphs (index i named aNames[i]) inside an open bracket.
struct TNamedFont {
  // Leaves the update bracket open until the destructor closes it, so a test that calls EndUpdate
  // itself must call BeginUpdate again before it returns.
  explicit TNamedFont(const std::vector<std::string>& aNames) {
    Font.BeginUpdate();
    for (const std::string& n : aNames) Font.AddGlyph()->SetName(n);
  }
  ~TNamedFont() { Font.EndUpdate(false); }
  TGlyphContainer* Find(const std::string& aName, const TGlyphContainer* aCurrent = nullptr) {
    TGlyphContainer* g = nullptr;
    Font.GlyphByNameEx(aName, aCurrent, g);
    return g;
  }
  TFontContainer Font;
};

TEST(FontLookup, NamesAreTrimmedQueriesAndExactStoredNames) {
  TNamedFont f({"A", " B", "a", "A"});
  TFontContainer& font = f.Font;
  EXPECT_EQ(f.Find(" \tA\n"), font.Items(0));
  EXPECT_EQ(f.Find("a"), font.Items(2));  // case-sensitive
  EXPECT_EQ(f.Find("B"), nullptr);        // a stored leading blank stays
  EXPECT_EQ(f.Find("   "), nullptr);
  // Glyphs 0 and 3 are both named "A"; handing in glyph 0 as the current one moves the answer on
  // to glyph 3.
  EXPECT_EQ(f.Find("A", font.Items(0)), font.Items(3));
  EXPECT_EQ(font.GlyphIndexByName("missing"), -1);
}

TEST(FontLookup, FastBracketAnswersFromItsSnapshot) {
  TNamedFont f({"A", "B", "A"});
  TFontContainer& font = f.Font;
  font.BeginFastGlyphNameSearch();
  font.BeginFastGlyphNameSearch();
  // The rename comes before the first lookup in the bracket, so finding the old name below proves
  // that the snapshot dates from the Begin call and not from the first query.
  font.Items(1)->SetName("C");
  EXPECT_EQ(f.Find("B"), font.Items(1));  // still under its old name
  EXPECT_EQ(f.Find("C"), nullptr);
  EXPECT_EQ(f.Find("A"), font.Items(0));  // the first of a duplicated name
  EXPECT_EQ(f.Find("A", font.Items(0)), font.Items(0));  // the current glyph is not consulted
  font.EndFastGlyphNameSearch();
  EXPECT_EQ(f.Find("C"), nullptr);  // the outer bracket is still open
  font.EndFastGlyphNameSearch();
  font.EndFastGlyphNameSearch();  // an extra end does nothing
  EXPECT_EQ(f.Find("C"), font.Items(1));
  EXPECT_EQ(f.Find("B"), nullptr);
  EXPECT_EQ(f.Find("A", font.Items(0)), font.Items(2));
}

TEST(FontLookup, NamesStopAtNulAndLineBreaks) {
  TNamedFont f({"x"});
  TGlyphContainer& g = *f.Font.Items(0);
  // The NUL case passes its length of 5, because a std::string built from the bare literal would
  // end at the NUL and SetName would not see the rest. A break at the front leaves an empty name.
  const struct {
    std::string Input, Stored;
  } cases[] = {{"ab\ncd", "ab"}, {"ab\rcd", "ab"}, {std::string("ab\0cd", 5), "ab"}, {"\nab", ""}, {"a b", "a b"}};
  for (const auto& c : cases) {
    g.SetName(c.Input);
    EXPECT_EQ(g.Name(), c.Stored);
  }
  // Closes and reopens the bracket so that the changes made in the loop are settled before the
  // states are read. The last case already stored "a b", so setting it again must not report a
  // property change, though fNameChanged is still expected to be true.
  f.Font.EndUpdate(false);
  f.Font.BeginUpdate();
  g.SetName("a b");
  EXPECT_FALSE(g.States().Contains(TGlyphContainerState::gsPropertyChanged));
  EXPECT_TRUE(g.fNameChanged);
}

TEST(FontLookup, CodePointsMapThroughTheSortedList) {
  TNamedFont f({"g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9"});
  TFontContainer& font = f.Font;
  TCharacterList& map = font.Characters();
  // The glyph index is 2 + (cp & 3): U+0043 goes to glyph 5, U+0041 to 3, U+1F600 to 2 and U+0042
  // to 4. The unsorted insertion order gives the list something to sort.
  for (int32_t cp : {0x43, 0x41, 0x1F600, 0x42}) font.AddCharacter(cp, 2 + (cp & 3));
  font.AddCharacter(0x41, 9);
  font.AddCharacter(0x41, 5);
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x42), 4);
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x1F600), 2);
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x44), -1);
  for (int i = 1; i < map.Count(); ++i) EXPECT_LE(map[i - 1]->Codepoint(), map[i]->Codepoint());

  // A code point mapped three times: the first entry answers; removing
  // duplicates keeps it and takes the code point off the other glyphs.
  TGlyphContainer* first = font.CharacterByCodepoint(0x41)->Glyph();
  EXPECT_TRUE(map.RemoveDuplicates());
  EXPECT_EQ(map.Count(), 4);
  for (int index : {3, 5, 9}) {
    TGlyphContainer* g = font.Items(index);
    EXPECT_EQ(g->fCodepoints.Contains(0x41), g == first) << index;
  }
  EXPECT_FALSE(map.RemoveDuplicates());

  // Removing characters parks them; the glyphs lose their code points.
  font.DeleteCharactersByCodepoint(TIntegerList{0x42, 0x99});
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x42), -1);
  // Glyph 4 held only U+0042, so it ends up unmapped. U+0099 was not in the map, and asking to
  // delete it changes nothing.
  EXPECT_FALSE(font.Items(4)->IsMapped());
  EXPECT_EQ(map.Count(), 3);
}

TEST(FontLookup, BadIndexesRaiseAndLeaveTheMap) {
  TNamedFont f({"g0"});
  // With one glyph the valid index is 0, so 1 is the first index past the end. The counts checked
  // below show that a rejected call adds neither a character nor a glyph.
  EXPECT_THROW(f.Font.AddCharacter(0x41, 1), EArgumentOutOfRangeException);
  EXPECT_THROW(f.Font.AddCharacter(0x41, -1), EArgumentOutOfRangeException);
  EXPECT_THROW(f.Font.InsertGlyph(3), EArgumentOutOfRangeException);
  EXPECT_EQ(f.Font.Characters().Count(), 0);
  EXPECT_THROW(f.Font.Characters().First(), EArgumentOutOfRangeException);
  EXPECT_EQ(f.Font.Count(), 1);
}

TEST(FontLookup, CharacterValidity) {
  TNamedFont f({"g0"});
  TFontContainer& font = f.Font;
  const struct {
    bool Symbol;
    int32_t CodePoint;
    bool Invalid;
  } cases[] = {
      {false, 0x41, false},   {false, 0xD800, true},  {false, 0xDFFF, true},  {false, 0xFFFE, true},
      {false, 0x110000, true}, {true, 0xF000, false}, {true, 0xF100, false}, {true, 0xEFFF, true},
      {true, 0xF101, true},
  };
  for (const auto& c : cases) {
    font.SetIsSymbol(c.Symbol);
    // Clearing comes after the switch because SetIsSymbol remaps characters already present; with
    // an empty map, entry 0 is the character added next.
    font.Characters().Clear();
    font.AddCharacter(c.CodePoint, 0);
    EXPECT_EQ(font.Characters()[0]->IsInvalid(), c.Invalid) << std::hex << c.CodePoint;
  }
}

TEST(FontLookup, DefinitionsFindGlyphsByNameOrCodePoint) {
  TNamedFont f({"A", "smile", "u1F600", "zero"});
  TFontContainer& font = f.Font;
  font.AddCharacter(0x41, 0);
  font.AddCharacter(0x1F600, 1);
  font.AddCharacter(0x30, 3);
  // Names win over code points: "u1F600" is the name of glyph 2, although U+1F600 is mapped to
  // glyph 1. "u01F600" names no glyph, so it is read as a code point and gives glyph 1. "65",
  // "$41" and "0x41" all mean U+0041, which is on glyph 0.
  const struct {
    const char* Text;
    int Glyph;
  } cases[] = {{"uni0041", 0}, {"u1F600", 2}, {"u01F600", 1}, {"65", 0}, {"$41", 0}, {"0x41", 0},
               {" A ", 0},     {"zero", 3},   {"uniD800", -1}, {"", -1}, {"nothing", -1}};
  for (const auto& c : cases) {
    TGlyphContainer* g = nullptr;
    EXPECT_EQ(font.GlyphFromDefinition(c.Text, g), c.Glyph >= 0) << c.Text;
    EXPECT_EQ(g ? g->GetGlyphIndex() : -1, c.Glyph) << c.Text;
  }
}

TEST(FontLookup, SymbolRemapMovesCharactersAndDropsTheUnmappable) {
  TNamedFont f({"g0", "g1", "g2"});
  TFontContainer& font = f.Font;
  font.AddCharacter(0x20, 1);
  font.AddCharacter(0x41, 2);
  font.AddCharacter(0x4E00, 0);
  font.SetIsSymbol(true);
  // The switch adds 0xF000 to what fits, 0x20 becoming 0xF020 and 0x41 becoming 0xF041; U+4E00 is
  // dropped, so glyph 0 loses its mapping. Switching back subtracts the same offset.
  EXPECT_EQ(font.GlyphIndexByCodepoint(0xF020), 1);
  EXPECT_EQ(font.GlyphIndexByCodepoint(0xF041), 2);
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x4E00), -1);
  EXPECT_FALSE(font.Items(0)->IsMapped());
  font.SetIsSymbol(false);
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x41), 2);
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

TEST(FontLookup, ARealFontsGlyphsAndCharactersAgreeWithFontTools) {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const test::TProcessResult peer = test::RunPython(test::kGlyphOrderAndCmap, {path});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::istringstream lines(peer.Output);
  int count = 0;
  lines >> count;
  ASSERT_GT(count, 5000);
  std::vector<std::string> names(static_cast<size_t>(count));
  for (std::string& n : names) lines >> n;
  std::vector<std::pair<int32_t, int32_t>> cmap;
  for (int32_t cp, g; lines >> cp >> g;) cmap.emplace_back(cp, g);
  ASSERT_GT(cmap.size(), 5000u);

  // The map is filled from the highest code point down, so that the first
  // lookup has a whole font to sort.
  TNamedFont f(names);
  for (auto it = cmap.rbegin(); it != cmap.rend(); ++it) f.Font.AddCharacter(it->first, it->second);
  for (const auto& [cp, g] : cmap) ASSERT_EQ(f.Font.GlyphIndexByCodepoint(cp), g) << cp;
  f.Font.BeginFastGlyphNameSearch();
  // Looks up every name inside the fast bracket; after it closes, each 97th name goes through the
  // ordinary search. Expecting index i relies on distinct names, since a repeated one would answer
  // with its first glyph.
  for (int i = 0; i < count; ++i) ASSERT_EQ(f.Font.GlyphIndexByName(names[static_cast<size_t>(i)]), i);
  f.Font.EndFastGlyphNameSearch();
  for (int i = 0; i < count; i += 97) EXPECT_EQ(f.Font.GlyphIndexByName(names[static_cast<size_t>(i)]), i);
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

TEST(FontLookup, CharacterRangesStartAtTheSpace) {
  TNamedFont f({".notdef", "g1", "g2", "g3", "g4"});
  TFontContainer& font = f.Font;
  for (int32_t cp : {0x0D, 0x20, 0x41, 0x41, 0x7F, 0x80, 0x378}) font.AddCharacter(cp, 1 + (cp & 3));
  font.AddCharacter(0x30, 0);
  std::vector<TCharacterContainer*> range;
  const TFontContainer::TCharRangeInfo info = font.GetCharacterRangeEx(0, 0x7F, &range);
  EXPECT_EQ(range.size(), 5u);  // U+000D lies below the space; U+0041 counts twice
  EXPECT_EQ(range.front()->Codepoint(), 0x20);
  EXPECT_EQ(range.back()->Codepoint(), 0x7F);
  EXPECT_EQ(info.CountDefined + info.CountUndefined, 5);
  EXPECT_EQ(font.CharacterRangeCount(0x42, 0x7E), 0);
  EXPECT_EQ(font.GetCharacterRangeEx(0x42, 0x7E, nullptr).CountUndefined, 0);

  int32_t first, last, firstGlyph, lastGlyph;
  // Unlike the ranges, this search has no lower bound at the space: U+000D counts, on glyph 1 +
  // (0x0D & 3) = 2.
  font.GetMinMaxIndexValues(first, last, firstGlyph, lastGlyph);
  EXPECT_EQ(first, 0x0D);  // U+0030 is on glyph 0
  EXPECT_EQ(firstGlyph, 2);
  EXPECT_EQ(last, 0x378);
  EXPECT_EQ(lastGlyph, 1);

  TNamedFont empty({".notdef"});
  empty.Font.GetMinMaxIndexValues(first, last, firstGlyph, lastGlyph);
  EXPECT_EQ(std::vector<int32_t>({first, last, firstGlyph, lastGlyph}), std::vector<int32_t>({0, 0, -1, -1}));
  font.SetIsSymbol(true);
  EXPECT_EQ(font.GetCharacterRangeEx(0, 0xFFFF, &range).CountDefined, 0);
}

}  // namespace
}  // namespace vf
