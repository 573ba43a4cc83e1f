/*
 * Exercises a font's list of variation sequences, each a base code point, a selector and a glyph,
 * through its text form, its binary stream form and its list operations. Most tests build a
 * TSequenceFont, act on its list and compare Listing() with an expected string or with the listing
 * taken beforehand. Text is written in the current code-point notation, which is shared state, so
 * tests that depend on it hold a TNotationGuard. Refused input must leave the list as it was,
 * while bad lines in a text are skipped one by one.
 */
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
    // Init already leaves glyphs in the font, so the loop fills up to five in total instead of
    // adding five.
    Font.BeginUpdate();
    while (Font.Count() < 5) Font.AddGlyph();
    for (int i = 0; i < Font.Count(); ++i) Font.Items(i)->SetName("g" + std::to_string(i));
    Font.EndUpdate();
    // The base 0x845B comes first and last with 0x41 between, so sorting has something to move and
    // g2 carries two entries.
    Seq().AddSequence(0x845B, 0xE0100, Font.Items(2));
    Seq().AddSequence(0x41, 0xFE00, Font.Items(4));
    Seq().AddSequence(0x845B, 0xE0101, Font.Items(2));
  }
  TUniVarSequences& Seq() { return Font.UniVarSequences(); }
  // Prints decimal numbers whatever the notation, so listings taken under different notations can
  // be compared. A blank follows each entry, the last one too: "65/65024:g4 ".
  std::string Listing() {
    std::string out;
    for (int i = 0; i < Seq().Count(); ++i)
      out += std::to_string(Seq().Items(i).Base) + "/" + std::to_string(Seq().Items(i).Selector) + ":" +
             Seq().Items(i).Glyph->Name() + " ";
    return out;
  }
  TFontContainer Font;
};

// Restores the previous notation in the destructor, so a test that returns early from a failed
// assertion does not leak its notation into the next one.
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
    // The guard spans both the save and the load, so the text is read under the notation it was
    // written in.
    TNotationGuard guard(notation);
    TSequenceFont f;
    const std::string before = f.Listing();
    const std::string path = scratch.fPath + "/seq.txt";
    f.Seq().SaveToFile(path);
    // Without this a load that did nothing would still pass.
    f.Seq().Clear();
    f.Seq().LoadFromFile(path);
    EXPECT_EQ(f.Listing(), before);
  }
}

TEST(UniVarSequences, TextFileWrittenAsSpecifiedAndBadLinesSkipped) {
  TNotationGuard guard(cpnZeroXHex);
  TSequenceFont f;
  // Hex digits are padded to an even count: 0xE0100 has five and becomes 0x0E0100, while 0x41
  // stays as it is.
  EXPECT_EQ(f.Seq().SaveToText(),
            "# Unicode Variation Sequences\n# Base Selector GlyphName\n"
            "0x845B 0x0E0100 g2\n0x41 0xFE00 g4\n0x845B 0x0E0101 g2\n");
  // The three entries from the constructor are replaced, not added to. Prefixed numbers are read
  // as hex and plain ones as decimal within one text, words after the glyph name are ignored, and
  // the last line needs no line end.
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

// UTF-16 bytes of an ASCII-and-Latin-1 text, with its byte-order mark.
std::string Utf16WithMark(const std::string& aLatin1, bool aBigEndian) {
  std::string out = aBigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : aLatin1) {
    // Latin-1 values equal the first 256 code points, so a zero byte beside the character makes
    // the unit: 'A' gives 00 41 big-endian and 41 00 little-endian. The length is passed to append
    // because a zero byte would end a C string.
    const char units[2] = {aBigEndian ? '\0' : c, aBigEndian ? c : '\0'};
    out.append(units, 2);
  }
  return out;
}

TEST(UniVarSequences, TextFilesWithByteOrderMarksAreRead) {
  TSequenceFont f;
  f.Font.Items(3)->SetName("g\xC3\xA9");  // "gé"
  const std::string lines = "65 65024 g1\r\n66 65025 g\xE9\r\n";  // Latin-1 "é" for the UTF-16 cases
  const struct {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"UTF-8", "\xEF\xBB\xBF" "65 65024 g1\r\n66 65025 g\xC3\xA9\r\n"},
      {"UTF-16 LE", Utf16WithMark(lines, false)},
      {"UTF-16 BE", Utf16WithMark(lines, true)},
      {"no mark", "65 65024 g1\n66 65025 g\xC3\xA9\n"},
  };
  test::TScratch scratch("uvsbom");
  // One list serves all cases, so the exact listing also shows that each load replaces the one
  // before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = scratch.fPath + "/bom.uvs";
    test::WriteFileText(path, c.Bytes);
    f.Seq().LoadFromFile(path);
    EXPECT_EQ(f.Listing(), "65/65024:g1 66/65025:g\xC3\xA9 ");
  }
  // The non-ASCII name goes out as UTF-8 and comes back.
  const std::string saved = scratch.fPath + "/saved.uvs";
  f.Seq().SaveToFile(saved);
  f.Seq().Clear();
  f.Seq().LoadFromFile(saved);
  EXPECT_EQ(f.Listing(), "65/65024:g1 66/65025:g\xC3\xA9 ");
}

TEST(UniVarSequences, BadLinesAreSkippedAndTheRestKept) {
  TSequenceFont f;
  // Two lines survive: 0x10FFFF with 0xE01EF, which is 1114111 and 917999 in decimal, and the
  // plain 66 65025. The final line has only two pieces and so names no glyph.
  f.Seq().LoadFromText(
      "0x110000 0xFE00 g1\n"     // base above U+10FFFF
      "65 0x110000 g1\n"         // selector above U+10FFFF
      "4294967295 65024 g1\n"    // past 32 bits
      "0x10FFFF 0xE01EF g2\n"    // the largest code point is taken
      "\x01\xFF\xFE\x02 zz\n"     // binary
      "66 65025 g3\n"
      "67 650");                  // cut mid-line
  EXPECT_EQ(f.Listing(), "1114111/917999:g2 66/65025:g3 ");
}

TEST(UniVarSequences, FilePastTheSizeCapIsRefusedAndTheListKept) {
  TSequenceFont f;
  const std::string before = f.Listing();
  test::TScratch scratch("uvsbig");
  const std::string path = scratch.fPath + "/huge.uvs";
  // One byte over the cap is the smallest size that must be refused.
  test::WriteFileText(path, std::string(static_cast<size_t>(TUniVarSequences::cMaxFileSize) + 1, '\x01'));
  try {
    f.Seq().LoadFromFile(path);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    // The message has to name the file.
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_EQ(f.Listing(), before);
}

TEST(UniVarSequences, StreamRoundTripsByteForByteAndDropsUnknownGlyphs) {
  TSequenceFont f;
  TMemoryStream saved;
  f.Seq().SaveToStream(saved);
  // A 32-bit count is followed by 12 bytes per sequence: three entries make 40 bytes. The count is
  // big-endian, so its low byte is the fourth.
  ASSERT_EQ(saved.Size(), 4 + 3 * 12);
  EXPECT_EQ(saved.Memory()[3], 3);
  TSequenceFont g;
  g.Seq().Clear();
  saved.SetPosition(0);
  g.Seq().LoadFromStream(saved, false);
  // The two fonts own separate glyph objects, so this equality cannot rest on comparing glyph
  // pointers.
  EXPECT_TRUE(g.Seq().EqualsBinary(f.Seq()));
  TMemoryStream again;
  g.Seq().SaveToStream(again);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.Memory()), again.Size()),
            std::string(reinterpret_cast<const char*>(saved.Memory()), saved.Size()));

  // Appending, with a glyph index the font lacks dropped.
  TMemoryStream odd;
  // The count of 2 is followed by a record for glyph 99, which is dropped, and one for glyph 1,
  // which is kept: 3 + 1 = 4.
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
  // The count claims 0x10000000 records where 12 bytes follow. Times 12 that is 0xC0000000, more
  // than a signed 32-bit integer holds.
  for (uint32_t v : {0x10000000u, 0x30u, 0xFE00u, 1u}) WriteBigEndianCardinal(bad, v);
  bad.SetPosition(0);
  EXPECT_THROW(f.Seq().LoadFromStream(bad, false), EReadError);
  EXPECT_EQ(f.Listing(), before);
  // The failed load also puts the stream back where it started.
  EXPECT_EQ(bad.Position(), 0);
}

TEST(UniVarSequences, ListOperations) {
  TSequenceFont f;
  EXPECT_TRUE(f.Seq().Exists(0x41, 0xFE00));
  EXPECT_FALSE(f.Seq().Exists(0xFE00, 0x41));
  f.Seq().SortByBase();
  // Entries with equal base come out in selector order here, 917760 before 917761.
  EXPECT_EQ(f.Listing(), "65/65024:g4 33883/917760:g2 33883/917761:g2 ");

  TSequenceFont other;
  other.Seq().Assign(f.Seq());
  EXPECT_EQ(other.Listing(), f.Listing());
  // Copied entries point at the glyphs of the target's own font. Pointers into the source font
  // would dangle once that font is gone.
  EXPECT_EQ(other.Seq().Items(0).Glyph, other.Font.Items(4));

  TFontContainer small;
  small.Init(false, 8);  // two glyphs: g4 is beyond them
  TUniVarSequences copy(&small);
  EXPECT_ANY_THROW(copy.Assign(f.Seq()));
}

TEST(UniVarSequences, DeletingAGlyphDropsItsSequences) {
  TSequenceFont f;
  f.Font.BeginUpdate();
  // One deletion has to remove both sequences on g2, while the entry on g4 stays.
  f.Font.Items(2)->MarkForDeletion();
  f.Font.EndUpdate();
  EXPECT_EQ(f.Listing(), "65/65024:g4 ");
}

}  // namespace
}  // namespace vf
