#include "font/univarsequences.h"

#include <gtest/gtest.h>

#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/codepointnotation.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// A font of glyphs g0..g4 with three sequences on g2, g4 and g2.
struct TSequenceFont {
  TSequenceFont() {
    Font.Init(false, 8);
    Font.BeginUpdate();
    while (Font.Count() < 5) Font.AddGlyph();
    for (int i = 0; i < Font.Count(); ++i) Font.Items(i)->SetName("g" + std::to_string(i));
    Font.EndUpdate();
    Seq().AddSequence(0x845B, 0xE0100, Font.Items(2));
    Seq().AddSequence(0x41, 0xFE00, Font.Items(4));
    Seq().AddSequence(0x845B, 0xE0101, Font.Items(2));
  }
  TUniVarSequences& Seq() { return Font.UniVarSequences(); }
  std::string Listing() {
    std::string out;
    for (int i = 0; i < Seq().Count(); ++i)
      out += std::to_string(Seq().Items(i).Base) + "/" + std::to_string(Seq().Items(i).Selector) + ":" +
             Seq().Items(i).Glyph->Name() + " ";
    return out;
  }
  TFontContainer Font;
};

struct TNotationGuard {
  explicit TNotationGuard(uint8_t aNotation) : fOld(CurrentCodePointNotation()) {
    SetCurrentCodePointNotation(aNotation);
  }
  ~TNotationGuard() { SetCurrentCodePointNotation(fOld); }
  uint8_t fOld;
};

TEST(UniVarSequences, TextFileRoundTripsInEveryNotation) {
  test::TScratch scratch("uvs");
  for (uint8_t notation : {cpnDecimal, cpnDollarHex, cpnZeroXHex, cpnBareHex}) {
    SCOPED_TRACE(int(notation));
    TNotationGuard guard(notation);
    TSequenceFont f;
    const std::string before = f.Listing();
    const std::string path = scratch.fPath + "/seq.txt";
    f.Seq().SaveToFile(path);
    f.Seq().Clear();
    f.Seq().LoadFromFile(path);
    EXPECT_EQ(f.Listing(), before);
  }
}

TEST(UniVarSequences, TextFileWrittenAsSpecifiedAndBadLinesSkipped) {
  TNotationGuard guard(cpnZeroXHex);
  TSequenceFont f;
  EXPECT_EQ(f.Seq().SaveToText(),
            "# Unicode Variation Sequences\n# Base Selector GlyphName\n"
            "0x845B 0x0E0100 g2\n0x41 0xFE00 g4\n0x845B 0x0E0101 g2\n");
  f.Seq().LoadFromText(
      "# comment 1 g1\r\n"
      "65  65024 g1\n"       // two blanks: empty selector piece
      "-5 65024 g1\n"        // negative
      "0x4Z 65024 g1\n"      // not a number
      "65 65024 nosuch\n"    // no such glyph
      "65 65024\n"           // no glyph name
      "66\n"                 // one piece only
      "$42 0xFE01 g3 tail\r\n"
      "67 65025 g1");
  EXPECT_EQ(f.Listing(), "66/65025:g3 67/65025:g1 ");
}

TEST(UniVarSequences, StreamRoundTripsByteForByteAndDropsUnknownGlyphs) {
  TSequenceFont f;
  TMemoryStream saved;
  f.Seq().SaveToStream(saved);
  ASSERT_EQ(saved.Size(), 4 + 3 * 12);
  EXPECT_EQ(saved.Memory()[3], 3);
  TSequenceFont g;
  g.Seq().Clear();
  saved.SetPosition(0);
  g.Seq().LoadFromStream(saved, false);
  EXPECT_TRUE(g.Seq().EqualsBinary(f.Seq()));
  TMemoryStream again;
  g.Seq().SaveToStream(again);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.Memory()), again.Size()),
            std::string(reinterpret_cast<const char*>(saved.Memory()), saved.Size()));

  // Appending, with a glyph index the font lacks dropped.
  TMemoryStream odd;
  for (uint32_t v : {2u, 0x30u, 0xFE00u, 99u, 0x31u, 0xFE00u, 1u}) WriteBigEndianCardinal(odd, v);
  odd.SetPosition(0);
  g.Seq().LoadFromStream(odd, true);
  EXPECT_EQ(g.Seq().Count(), 4);
  EXPECT_EQ(g.Seq().Items(3).Glyph, g.Font.Items(1));
  EXPECT_FALSE(g.Seq().EqualsBinary(f.Seq()));
}

TEST(UniVarSequences, CountPastTheDataRaisesAndKeepsTheList) {
  TSequenceFont f;
  const std::string before = f.Listing();
  TMemoryStream bad;
  for (uint32_t v : {0x10000000u, 0x30u, 0xFE00u, 1u}) WriteBigEndianCardinal(bad, v);
  bad.SetPosition(0);
  EXPECT_THROW(f.Seq().LoadFromStream(bad, false), EReadError);
  EXPECT_EQ(f.Listing(), before);
  EXPECT_EQ(bad.Position(), 0);
}

TEST(UniVarSequences, ListOperations) {
  TSequenceFont f;
  EXPECT_TRUE(f.Seq().Exists(0x41, 0xFE00));
  EXPECT_FALSE(f.Seq().Exists(0xFE00, 0x41));
  f.Seq().SortByBase();
  EXPECT_EQ(f.Listing(), "65/65024:g4 33883/917760:g2 33883/917761:g2 ");

  TSequenceFont other;
  other.Seq().Assign(f.Seq());
  EXPECT_EQ(other.Listing(), f.Listing());
  EXPECT_EQ(other.Seq().Items(0).Glyph, other.Font.Items(4));

  TFontContainer small;
  small.Init(false, 8);  // two glyphs: g4 is beyond them
  TUniVarSequences copy(&small);
  EXPECT_ANY_THROW(copy.Assign(f.Seq()));
}

TEST(UniVarSequences, DeletingAGlyphDropsItsSequences) {
  TSequenceFont f;
  f.Font.BeginUpdate();
  f.Font.Items(2)->MarkForDeletion();
  f.Font.EndUpdate();
  EXPECT_EQ(f.Listing(), "65/65024:g4 ");
}

}  // namespace
}  // namespace vf
