// The FONT block of the project file and the glyph stream forms: round trips
// of a model filled from DejaVu Sans, the older block layouts, the pasted
// glyph-data record, and refused blocks that leave the font as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "fontblocktestfont.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "foundation/streamversions.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"
#include "support/fixtures.h"
#include "variation/layerinstance.h"

namespace vf::test {
namespace {

using TBytes = std::vector<uint8_t>;

// Only the presence of the variable counts, so an empty value or "0" turns the full sweep on as
// well.
bool FullSweep() { return std::getenv("VF_FULL_SWEEP") != nullptr; }

// Copies four bytes in the byte order of the host, so the position need not be aligned. Nothing
// checks the range: aAt + 4 must not pass the end of the vector.
int32_t Int32At(const TBytes& aBytes, size_t aAt) {
  int32_t v;
  std::memcpy(&v, aBytes.data() + aAt, 4);
  return v;
}
void SetInt32At(TBytes& aBytes, size_t aAt, int32_t aValue) { std::memcpy(aBytes.data() + aAt, &aValue, 4); }
// Writes the most significant byte first, with shifts of 24, 16, 8 and 0, so 0x80000000 is stored
// as 80 00 00 00. The characters section is patched with this, while the header and the glyph
// section take SetInt32At.
void SetBigEndian32At(TBytes& aBytes, size_t aAt, uint32_t aValue) {
  for (int i = 0; i < 4; ++i) aBytes[aAt + static_cast<size_t>(i)] = static_cast<uint8_t>(aValue >> (24 - 8 * i));
}

// Header offsets by section.
constexpr size_t kFontNamesAt = 32, kGlyphsAt = 44, kCharactersAt = 48, kNoteAt = 72, kSubsetsAt = 76;

// Gives one "code point:glyph index " entry for each character in stored order, trailing space
// included, for example "97:2 ". Two equal maps in different order compare as different, so a
// caller that cannot rely on the order sorts the characters first.
std::string Codepoints(TFontContainer& aFont) {
  std::string out;
  for (int i = 0; i < aFont.Characters().Count(); ++i) {
    const TCharacterContainer* c = aFont.Characters().Items(i);
    out += std::to_string(c->Codepoint()) + ":" + std::to_string(c->Glyph()->GlyphIndex()) + " ";
  }
  return out;
}

// Holds a filled font and the block saved from it. It takes the first 300 glyphs of the sample, or
// the whole sample (-1) in a full sweep. A skip in SetUp also keeps the test body from running, so
// the tests need no check of their own. They damage or extend copies of Bytes and compare against
// the original.
struct DejaVuBlock : ::testing::Test {
  void SetUp() override {
    if (DejaVuSample().Names.empty()) GTEST_SKIP() << "DejaVu Sans or fontTools is missing";
    FillDejaVuModel(Font, FullSweep() ? -1 : 300);
    Bytes = FontBlockBytes(Font);
  }
  TFontContainer Font;
  TBytes Bytes;
};

TEST_F(DejaVuBlock, SaveLoadSaveIsByteIdentical) {
  TFontContainer back;
  LoadFontBlock(back, Bytes);
  // A field that both the writer and the reader ignored would still give equal bytes, so the
  // checks after this one compare the loaded model with the source font itself.
  EXPECT_EQ(FontBlockBytes(back), Bytes);
  ASSERT_EQ(back.Count(), Font.Count());
  // ASSERT stops at the first differing name; a shifted glyph list would otherwise report hundreds
  // of them.
  for (int i = 0; i < Font.Count(); ++i) ASSERT_EQ(back.Items(i)->Name(), Font.Items(i)->Name()) << i;
  EXPECT_EQ(Codepoints(back), Codepoints(Font));
  EXPECT_EQ(back.FontId(), Font.FontId());
  EXPECT_TRUE(back.IncludesVertical());
  EXPECT_EQ(back.FontMasters().Count(), 2);
  EXPECT_EQ(back.VarInstances().Count(), 2);
  EXPECT_EQ(back.VariableFonts().Count(), 1);
  // Composites point at their glyphs again; the default master is shown.
  EXPECT_EQ(back.LayerInstance().Layer(), back.FontMasters().DefaultMaster());
  EXPECT_TRUE(back.FontMasters().DefaultMaster()->Selected());
  EXPECT_TRUE(back.VarInstances()[0].Selected());
  EXPECT_FALSE(back.VarInstances()[1].Selected());
  int composites = 0;
  for (int i = 0; i < back.Count(); ++i)
    if (back.Items(i)->MainOutline()->GlyphType() == TGlyphType::gtComposite) {
      ++composites;
      // A composite takes its shape from other glyphs, so an ink box with a width shows that its
      // components found them after loading.
      EXPECT_TRUE(back.Items(i)->MainOutline()->BoundingBoxInk().Width() > 0) << i;
    }
  // Without this the loop would also pass on a font in which no glyph was loaded as a composite.
  EXPECT_GT(composites, 0);
}

TEST_F(DejaVuBlock, HeaderAndGlyphRecordLayout) {
  // 20 is the current block version; the refusal test below uses 21 as the first one too new.
  EXPECT_EQ(Int32At(Bytes, 0), 20);
  EXPECT_EQ(Int32At(Bytes, kFontNamesAt), 0);
  EXPECT_EQ(Int32At(Bytes, kNoteAt), 0);
  EXPECT_GT(Int32At(Bytes, kSubsetsAt), 0);
  // Sections follow in header order.
  int32_t previous = 80;
  // The header is 80 bytes long and its section offsets fill bytes 12 to 79, four bytes each,
  // which makes 17 of them. The two legacy sections are left out because their offsets are zero
  // and would break the rising order. Equal neighbours are allowed, so a section may be empty.
  for (size_t at = 12; at < 80; at += 4) {
    if (at == kFontNamesAt || at == kNoteAt) continue;
    EXPECT_GE(Int32At(Bytes, at), previous) << at;
    previous = Int32At(Bytes, at);
  }
  // The section starts with the record version, the glyph count at +4 and the length of the end
  // list at +8. The ends themselves follow from +12, and each is measured from the start of the
  // section, not of the block.
  const auto section = static_cast<size_t>(Int32At(Bytes, kGlyphsAt));
  EXPECT_EQ(Int32At(Bytes, section), 10);
  const int32_t count = Int32At(Bytes, section + 4);
  ASSERT_EQ(count, Font.Count());
  ASSERT_EQ(Int32At(Bytes, section + 8), count);
  // The end of one record is where the next one starts, so the last end is left out. Alignment is
  // checked on the position in the whole block, section start included.
  for (int32_t i = 0; i + 1 < count; ++i) {
    const int32_t end = Int32At(Bytes, section + 12 + 4 * static_cast<size_t>(i));
    EXPECT_EQ((section + static_cast<size_t>(end)) % 4, 0u) << "record " << i + 1 << " is not aligned";
  }
}

// Trailing bytes after a glyph record (a newer writer's) are skipped: the end
// offsets find every record.
TEST_F(DejaVuBlock, RecordsAreFoundByTheirEndOffsets) {
  const auto section = static_cast<size_t>(Int32At(Bytes, kGlyphsAt));
  const int32_t count = Int32At(Bytes, section + 4);
  TBytes longer = Bytes;
  constexpr int32_t kExtra = 8;
  // Position of a glyph's entry in the end list, for example section + 24 for glyph 3.
  const auto endAt = [&](int32_t aGlyph) { return section + 12 + 4 * static_cast<size_t>(aGlyph); };
  // The end of record 3, so the inserted bytes become its tail and record 4 starts after them.
  const size_t insertAt = section + static_cast<size_t>(Int32At(Bytes, endAt(3)));
  longer.insert(longer.begin() + static_cast<std::ptrdiff_t>(insertAt), kExtra, 0xEE);
  // Starts at glyph 3 itself: its end has to take in the eight new bytes, or they would be read as
  // the beginning of record 4. The ends of glyphs 0 to 2 lie before the insertion and stay.
  for (int32_t i = 3; i < count; ++i) SetInt32At(longer, endAt(i), Int32At(longer, endAt(i)) + kExtra);
  // Sections behind the insertion move along with it. The glyph section starts before it and keeps
  // its offset, and so do the zero offsets of absent sections.
  for (size_t at = 12; at < 80; at += 4)
    if (Int32At(longer, at) > static_cast<int32_t>(insertAt)) SetInt32At(longer, at, Int32At(longer, at) + kExtra);
  TFontContainer back;
  LoadFontBlock(back, longer);
  // The extra bytes are not carried over: saving the loaded font gives the block without them.
  EXPECT_EQ(FontBlockBytes(back), Bytes);
}

// Older blocks made from a current one: version 18 without the subsets
// offset, a names section of older saves, a default-master note.
TEST_F(DejaVuBlock, OlderBlockLayoutsLoad) {
  // Takes the first 76 bytes and goes on at 80, which cuts the subsets offset, the last header
  // field, out of the block.
  TBytes v18(Bytes.begin(), Bytes.begin() + 76);
  v18.insert(v18.end(), Bytes.begin() + 80, Bytes.end());
  SetInt32At(v18, 0, 18);
  // With four header bytes gone, the data lies four bytes earlier, so an offset of 80 becomes 76.
  // A zero means that the section is absent and has to stay zero.
  for (size_t at = 12; at < 76; at += 4)
    if (Int32At(v18, at) > 0) SetInt32At(v18, at, Int32At(v18, at) - 4);
  TFontContainer back;
  LoadFontBlock(back, v18);
  // The subset data is still among the bytes, but no offset leads to it any more, so the font
  // loads without variable fonts.
  EXPECT_EQ(back.VariableFonts().Count(), 0);
  EXPECT_EQ(back.Count(), Font.Count());
  EXPECT_EQ(Codepoints(back), Codepoints(Font));

  TBytes named = Bytes;
  TMemoryStream names;
  WriteInteger(names, 1);
  for (const char* text : {"Old Sans Book", "Old Sans", "(c) Old"}) WriteUnicodeString(names, text);
  // The size is taken before the bytes are appended, so the offset names the first appended byte.
  // The section ends up behind the others, which shows that loading does not depend on the header
  // order of the sections. The note below is added the same way.
  SetInt32At(named, kFontNamesAt, static_cast<int32_t>(named.size()));
  const TBytes nameBytes = names.Bytes();
  named.insert(named.end(), nameBytes.begin(), nameBytes.end());
  TMemoryStream note;
  WriteUnicodeString(note, "drawn at 400");
  SetInt32At(named, kNoteAt, static_cast<int32_t>(named.size()));
  const TBytes noteBytes = note.Bytes();
  named.insert(named.end(), noteBytes.begin(), noteBytes.end());
  TFontContainer withNames;
  LoadFontBlock(withNames, named);
  // The default instance's family is the font's own family name.
  EXPECT_EQ(withNames.GlobalMetrics().fFontName.GetDefaultName(), "Old Sans");
  EXPECT_EQ(withNames.VarInstances()[0].NameFontFamily().GetDefaultName(), "");
  EXPECT_EQ(withNames.GlobalMetrics().fNameCopyright.GetDefaultName(), "(c) Old");
  EXPECT_EQ(withNames.FontMasters().DefaultMaster()->Note(), "drawn at 400");
  // Saving drops both legacy sections again.
  TBytes resaved = FontBlockBytes(withNames);
  EXPECT_EQ(Int32At(resaved, kFontNamesAt), 0);
  EXPECT_EQ(Int32At(resaved, kNoteAt), 0);
}

TEST_F(DejaVuBlock, RefusedBlocksLeaveTheFontAsItWas) {
  // Reads the offset from the intact block. It holds for the damaged copy too, because each case
  // starts from a fresh copy of the same bytes.
  const auto section = [&](size_t aHeaderAt) { return static_cast<size_t>(Int32At(Bytes, aHeaderAt)); };
  struct TCase {
    const char* What;
    std::function<void(TBytes&)> Damage;
    const char* Message;
  };
  // An empty Message accepts any text, as long as there is one. The two glyph counts are the
  // extremes of the signed range: multiplied by the four bytes of an end entry in 32 bits, 2^31
  // would wrap to 0 and 2^31 - 1 to -4, and both would seem to fit. The backwards end goes to +16,
  // the entry of glyph 1. In the characters section the big-endian count comes first, then code
  // point and glyph index of the first character at +4 and +8.
  const std::vector<TCase> cases = {
      {"newer version", [](TBytes& b) { SetInt32At(b, 0, 21); }, "Unsupported font block version 21"},
      {"offset past the end", [](TBytes& b) { SetInt32At(b, kCharactersAt, static_cast<int32_t>(b.size())); },
       "The characters section of the font block lies outside it"},
      {"offset into the header", [](TBytes& b) { SetInt32At(b, 12, 40); }, "lies outside it"},
      {"truncated header", [](TBytes& b) { b.resize(60); }, "shorter than its header"},
      {"2^31 glyphs", [&](TBytes& b) { SetInt32At(b, section(kGlyphsAt) + 4, INT32_MIN); }, "do not fit"},
      {"2^31 - 1 glyphs", [&](TBytes& b) { SetInt32At(b, section(kGlyphsAt) + 4, INT32_MAX); }, "do not fit"},
      {"end offset backwards", [&](TBytes& b) { SetInt32At(b, section(kGlyphsAt) + 16, 8); }, "ends at 8"},
      {"2^31 characters", [&](TBytes& b) { SetBigEndian32At(b, section(kCharactersAt), 0x80000000u); },
       "do not fit"},
      {"negative code point", [&](TBytes& b) { SetBigEndian32At(b, section(kCharactersAt) + 4, 0xFFFFFFFEu); },
       "code point -2 is out of range"},
      {"character on glyph count", [&](TBytes& b) {
         // The lowest index that is out of range: with 300 glyphs the valid ones are 0 to 299, and
         // this writes 300.
         SetBigEndian32At(b, section(kCharactersAt) + 8, static_cast<uint32_t>(Font.Count()));
       }, ""},
      {"no masters", [&](TBytes& b) { SetInt32At(b, section(16) + 4, 0); }, "The font block holds no masters"},
      {"truncated block", [](TBytes& b) { b.resize(b.size() / 2); }, ""},
  };
  // Holds 40 glyphs, fewer than the damaged blocks describe, so anything taken over from a refused
  // block would show in its saved bytes. The same font goes through the twelve cases in turn.
  TFontContainer open;
  FillDejaVuModel(open, 40);
  const TBytes before = FontBlockBytes(open);
  for (const TCase& c : cases) {
    TBytes damaged = Bytes;
    c.Damage(damaged);
    // An empty string counts as "nothing was thrown", which is why the next check demands a text
    // even from the cases that do not care which.
    const std::string message = ExceptionMessage([&] { LoadFontBlock(open, damaged); });
    EXPECT_NE(message, "") << c.What;
    EXPECT_NE(message.find(c.Message), std::string::npos) << c.What << ": " << message;
    EXPECT_EQ(FontBlockBytes(open), before) << c.What;
    // An empty font stays empty.
    TFontContainer empty;
    // The bytes of an empty font are compared as well, since the counts alone would not show
    // changed metrics or names.
    const TBytes emptyBefore = FontBlockBytes(empty);
    EXPECT_NE(ExceptionMessage([&] { LoadFontBlock(empty, damaged); }), "") << c.What;
    EXPECT_EQ(empty.Count(), 0) << c.What;
    EXPECT_EQ(empty.FontMasters().Count(), 0) << c.What;
    EXPECT_EQ(FontBlockBytes(empty), emptyBefore) << c.What;
  }
  // A good block replaces the content of a font that has some.
  LoadFontBlock(open, Bytes);
  // Also shows that the refusals left the font in a state that can still load.
  EXPECT_EQ(FontBlockBytes(open), Bytes);
}

TEST(FontBlock, WithoutSubsetsTheirOffsetIsZero) {
  TFontContainer font;
  font.Init(false, 8);
  const TBytes bytes = FontBlockBytes(font);
  // Zero stands for an absent section, not for one that starts at the beginning of the block.
  EXPECT_EQ(Int32At(bytes, kSubsetsAt), 0);
  TFontContainer back;
  LoadFontBlock(back, bytes);
  EXPECT_EQ(back.VariableFonts().Count(), 0);
  // The two glyphs are .notdef and space, which Init makes.
  EXPECT_EQ(back.Count(), 2);
  EXPECT_EQ(FontBlockBytes(back), bytes);
}

// --- glyph records

struct TThreeGlyphs {
  // Init makes .notdef as glyph 0 and space as glyph 1, so "a" is glyph 2, the index the tests
  // below use. Space is mapped from U+0020 and U+00A0. The palette with one colour gives colour
  // index 0 something to refer to.
  TThreeGlyphs() {
    Font.Init(false, 8);
    Font.BeginUpdate();
    Font.AddGlyph()->SetName("a");
    Font.Palettes().Add().Add(0xFF0000FF);
    Font.EndUpdate();
  }
  TFontContainer Font;
};

// Version 7 records carry their colour layers by glyph name, later ones by
// glyph index; versions up to 5 carry no expressions.
TEST(GlyphRecord, OlderVersionsReadColourByNameAndNoExpressions) {
  TThreeGlyphs f;
  TGlyphContainer* g = f.Font.Items(2);
  f.Font.BeginUpdate();
  g->ColorGlyphs().Add(f.Font.Items(1), 0);
  g->SetExpression(TExpressionDestination::edAW, "=space");
  f.Font.EndUpdate();
  TMemoryStream current;
  g->SaveGlyphToStreamVX14(current);
  // The by-name colour part in place of the by-index one.
  TBytes byName = current.Bytes();
  // The record keeps the offset of its colour part at byte 8. That part is the last one, so
  // cutting the record there and appending another form leaves the rest intact. The layers have to
  // be written before the SVG document.
  const auto colorAt = static_cast<size_t>(Int32At(byName, 8));
  byName.resize(colorAt);
  TMemoryStream colour;
  g->SaveColorDataToStreamCB(colour);
  g->ColorSVGDocumentToStreamEx(colour);
  const TBytes colourBytes = colour.Bytes();
  byName.insert(byName.end(), colourBytes.begin(), colourBytes.end());
  // The record begins with its own size, and the by-name part need not be as long as the part it
  // replaces.
  SetInt32At(byName, 0, static_cast<int32_t>(byName.size()));

  struct TCase {
    int32_t Version;
    const TBytes* Record;
    std::string Expression;
  };
  const TBytes currentBytes = current.Bytes();
  // Versions 10 and 8 read the same bytes by index, 7 and 5 the by-name ones. The version 5 case
  // still has "=space" among its bytes, yet the glyph has to end up without an expression and the
  // stream at its end.
  for (const TCase& c : {TCase{10, &currentBytes, "=space"}, TCase{8, &currentBytes, "=space"},
                         TCase{7, &byName, "=space"}, TCase{5, &byName, ""}}) {
    f.Font.BeginUpdate();
    TGlyphContainer* target = f.Font.AddGlyph();
    TReadOnlyMemoryStream s(c.Record->data(), static_cast<int64_t>(c.Record->size()));
    target->LoadGlyphFromStreamVX14(s, c.Version);
    f.Font.EndUpdate();
    EXPECT_EQ(s.Position(), s.Size()) << c.Version;
    // Glyph 2 is already called "a". Loading a record keeps the name as written and does not make
    // it unique, unlike pasting glyph data.
    EXPECT_EQ(target->Name(), "a") << c.Version;
    ASSERT_EQ(target->ColorGlyphs().Count(), 1) << c.Version;
    EXPECT_EQ(target->ColorGlyphs().Items(0).fGlyph, f.Font.Items(1)) << c.Version;
    EXPECT_EQ(target->Expression(TExpressionDestination::edAW), c.Expression) << c.Version;
  }
}

TEST(GlyphRecord, ColourLayerOfAGlyphTheFontLacksIsSkipped) {
  TThreeGlyphs f;
  f.Font.BeginUpdate();
  TGlyphContainer* extra = f.Font.AddGlyph();
  // The extra glyph has index 3, while the receiving font below has glyphs 0 to 2. Its layer comes
  // first, so the second one, on space, shows that reading goes on in the right place after the
  // skip.
  f.Font.Items(2)->ColorGlyphs().Add(extra, 0);
  f.Font.Items(2)->ColorGlyphs().Add(f.Font.Items(1), 0);
  f.Font.EndUpdate();
  TMemoryStream record;
  f.Font.Items(2)->SaveGlyphToStreamVX14(record);
  TThreeGlyphs other;
  other.Font.BeginUpdate();
  record.SetPosition(0);
  other.Font.Items(2)->LoadGlyphFromStreamVX14(record, 10);
  other.Font.EndUpdate();
  ASSERT_EQ(other.Font.Items(2)->ColorGlyphs().Count(), 1);
  EXPECT_EQ(other.Font.Items(2)->ColorGlyphs().Items(0).fGlyph, other.Font.Items(1));
}

// --- the glyph-data record pasted into another font

TEST(GlyphData, PastedGlyphGetsAUniqueNameAndItsCodePointsByTheRule) {
  TThreeGlyphs source;
  TGlyphContainer* copied = source.Font.Items(2);
  source.Font.BeginUpdate();
  // The copied glyph brings two code points: U+0061, which the receiving font already uses, and
  // U+0062, which is free there.
  source.Font.AddCharacter(0x61, 2);
  source.Font.AddCharacter(0x62, 2);
  copied->fGlyphNote = "copied";
  source.Font.EndUpdate();
  TMemoryStream data;
  copied->SaveGlyphDataToStream(data);
  // Saving leaves the position at the end, so each load below has to rewind the stream first.
  EXPECT_EQ(data.Position(), data.Size());

  struct TCase {
    TCharacterPropertyFlag Flag;
    std::string Expected;  // the target's character map afterwards
  };
  // The receiving font: "a" maps U+0061, "other" maps U+0063; the pasted
  // glyph is a new glyph that already maps U+0064.
  const std::vector<TCase> cases = {
      {TCharacterPropertyFlag::cpfNone, "32:1 97:2 99:3 100:4 160:1 "},
      {TCharacterPropertyFlag::cpfKeep, "32:1 97:2 98:4 99:3 100:4 160:1 "},
      {TCharacterPropertyFlag::cpfOverrule, "32:1 97:4 98:4 99:3 160:1 "},
      {TCharacterPropertyFlag::cpfAdd, "32:1 97:4 98:4 99:3 100:4 160:1 "},
  };
  // The pasted glyph has index 4, and the source brings 97 and 98. cpfNone changes nothing.
  // cpfKeep takes the free 98 and leaves 97 on glyph 2. cpfOverrule takes both, moves 97 away from
  // glyph 2 and drops the glyph's own 100. cpfAdd also takes both but keeps 100. The entries 32:1
  // and 160:1 come from Init.
  for (const TCase& c : cases) {
    TThreeGlyphs target;
    target.Font.BeginUpdate();
    target.Font.AddCharacter(0x61, 2);
    target.Font.AddGlyph()->SetName("other");
    target.Font.AddCharacter(0x63, 3);
    TGlyphContainer* pasted = target.Font.AddGlyph();
    target.Font.AddCharacter(0x64, 4);
    data.SetPosition(0);
    pasted->LoadGlyphDataFromStream(data, {TGlyphPropertyFlag::gpfName, TGlyphPropertyFlag::gpNoteTagExport}, {},
                                    c.Flag);
    target.Font.EndUpdate();
    EXPECT_EQ(data.Position(), data.Size());
    // "a" belongs to glyph 2 of the receiving font, so the pasted name gets the first free number.
    EXPECT_EQ(pasted->Name(), "a.001");
    EXPECT_EQ(pasted->fGlyphNote, "copied");
    // The expected strings are in code point order, while pasted characters may have been added in
    // another.
    target.Font.Characters().QuickSort();
    EXPECT_EQ(Codepoints(target.Font), c.Expected) << static_cast<int>(c.Flag);
  }
}

// An indexed tag means the receiving font's tag of that index, found by its
// colour; an index that font lacks leaves the glyph without a tag.
TEST(GlyphData, IndexedTagIsFoundByItsColour) {
  // Index 1 is meant to exist in the receiving font and 99 to lie past its list; the branch below
  // decides by the actual tag count.
  for (int32_t index : {1, 99}) {
    TThreeGlyphs source;
    source.Font.BeginUpdate();
    source.Font.Items(2)->TagObject().SetTagType(TTagType::ttIndex);
    source.Font.Items(2)->TagObject().SetTagIndex(index);
    source.Font.EndUpdate();
    TMemoryStream data;
    source.Font.Items(2)->SaveGlyphDataToStream(data);
    TThreeGlyphs target;
    const int tags = target.Font.Tags().Count();
    target.Font.BeginUpdate();
    data.SetPosition(0);
    target.Font.Items(2)->LoadGlyphDataFromStream(data, {TGlyphPropertyFlag::gpNoteTagExport}, {},
                                                  TCharacterPropertyFlag::cpfNone);
    target.Font.EndUpdate();
    // Pasting must not add a tag to the receiving font, not even for an index it lacks.
    EXPECT_EQ(target.Font.Tags().Count(), tags);
    const TTagObject& tag = target.Font.Items(2)->TagObject();
    if (index < tags) {
      EXPECT_EQ(tag.GetTagColor(), target.Font.Tags().TagColor(index));
      EXPECT_EQ(tag.GetTagType(), TTagType::ttIndex);
    } else {
      EXPECT_EQ(tag.GetTagType(), TTagType::ttNone);
    }
    // The paste did not ask for gpfName, so the glyph keeps its own name.
    EXPECT_EQ(target.Font.Items(2)->Name(), "a");
  }
}

TEST(GlyphData, UniqueGlyphNames) {
  TThreeGlyphs f;
  f.Font.BeginUpdate();
  f.Font.AddGlyph()->SetName("a.001");
  while (f.Font.Count() < 8) f.Font.AddGlyph();
  f.Font.EndUpdate();
  // "a" is glyph 2 and "a.001" glyph 3, so the count goes on to 002. The next call starts from
  // "a.001" and gets the same answer: the number is counted up, not extended to "a.001.001".
  EXPECT_EQ(f.Font.ForceUniqueGlyphName(f.Font.Items(7), "a"), "a.002");
  EXPECT_EQ(f.Font.ForceUniqueGlyphName(f.Font.Items(7), "a.001"), "a.002");
  // A glyph does not clash with its own name.
  EXPECT_EQ(f.Font.ForceUniqueGlyphName(f.Font.Items(2), "a"), "a");
  // An empty name is replaced, here by one with the number of glyph 7.
  EXPECT_EQ(f.Font.ForceUniqueGlyphName(f.Font.Items(7), ""), "Glyph.007");
  EXPECT_EQ(f.Font.ForceUniqueGlyphName(f.Font.Items(7), "b"), "b");
}

TEST(GlyphData, InstanceBlockCarriesOutlineAndAnchorsOfOneMaster) {
  if (DejaVuSample().Names.empty()) GTEST_SKIP() << "DejaVu Sans or fontTools is missing";
  TFontContainer source;
  FillDejaVuModel(source, 40);
  TGlyphContainer* g = source.Items(36);
  // FillModel adds the default master first, so index 1 is the bold one.
  TFontMaster* bold = &source.FontMasters()[1];
  TMemoryStream block;
  g->SaveInstanceToUniversalStream(block, bold);
  EXPECT_EQ(block.Position(), block.Size());

  TFontContainer target;
  FillDejaVuModel(target, 40);
  // Another glyph than the source's 36, so the outline has to come from the block; the two fonts
  // are filled alike.
  TGlyphContainer* into = target.Items(5);
  TFontMaster* targetBold = &target.FontMasters()[1];
  target.BeginUpdate();
  block.SetPosition(0);
  into->LoadInstanceFromUniversalStream(block, targetBold, false, 1.0,
                                        {TGlyphPropertyFlag::gpOutline, TGlyphPropertyFlag::gpMetrics,
                                         TGlyphPropertyFlag::gpAnchors},
                                        {TMetricsPropertyFlag::mpAW});
  target.EndUpdate();
  // The layer is looked up with the receiving font's own master, because layers are tied to master
  // objects and the source's bold master belongs to another font.
  TGlyphLayerMaster* layer = into->Layers().FindByMaster(targetBold);
  ASSERT_NE(layer, nullptr);
  TGlyphLayerMaster* from = g->Layers().FindByMaster(bold);
  EXPECT_EQ(layer->Outline().NumberOfPoints(), from->Outline().NumberOfPoints());
  // FillModel makes the bold advance 40 units wider than the regular one, so metrics taken from
  // the wrong master would show here.
  EXPECT_EQ(layer->Metrics().IntValueAW(), from->Metrics().IntValueAW());
}

// --- the glyph blocks of older project files

TEST(OlderGlyphBlocks, PropertiesOfVersionSix) {
  TThreeGlyphs f;
  TMemoryStream s;
  WriteCardinal(s, 6);
  WriteCardinal(s, 12345);
  // The fields have to follow in exactly this order, and the byte order varies between them:
  // names, metrics, export options and expressions are big-endian, the others use the plain
  // writers.
  for (int i = 0; i < 3; ++i) {
    WriteBigEndianUnicodeString(s, i == 2 ? "b" : "g" + std::to_string(i));
    // Stored as the tag index plus one, so that 0 can mean no tag.
    WriteInteger(s, i == 2 ? 2 : 0);                               // tag index 1, or none
    WriteInteger(s, static_cast<int32_t>(TGlyphOpenTypeType::gotMark));
    WriteInteger(s, 4);                                            // ligature components
    // The second value is the advance width and the fourth the advance height, as the checks below
    // expect.
    for (int32_t v : {30, 600, 50, 1000}) WriteBigEndianInteger(s, v);
    // A set of options in one word, with the option's ordinal as its bit number.
    WriteBigEndianWord(s, 1u << static_cast<int>(TGlyphExportOption::eoWeb));
    WriteBoolean(s, true);
    // The second of the three expressions is the one for the right side bearing.
    for (const char* e : {"", "=a", ""}) WriteBigEndianUnicodeString(s, e);
  }
  s.SetPosition(0);
  // The number of glyphs is not in the stream, so the caller has to pass it.
  f.Font.LoadGlyphPropsFromStreamVX13(s, 3);
  EXPECT_EQ(s.Position(), s.Size());
  TGlyphContainer* b = f.Font.Items(2);
  EXPECT_EQ(b->Name(), "b");
  EXPECT_EQ(b->TagObject().GetTagIndex(), 1);
  EXPECT_EQ(f.Font.Items(0)->TagObject().GetTagType(), TTagType::ttNone);
  EXPECT_EQ(b->OTType(), TGlyphOpenTypeType::gotMark);
  EXPECT_EQ(b->LigaCompCount(), 4);
  EXPECT_TRUE(b->ExportOptions().Contains(TGlyphExportOption::eoWeb));
  EXPECT_TRUE(b->GetAutoAttach());
  EXPECT_EQ(b->Expression(TExpressionDestination::edRSB), "=a");
  EXPECT_EQ(b->DefaultMetrics()->Target(TExpressionDestination::edRSB), TExpressionTarget::etGlyph);
  EXPECT_EQ(b->DefaultMetrics()->IntValueAW(), 600);
  EXPECT_EQ(b->DefaultMetrics()->IntValueAH(), 1000);

  TMemoryStream none;
  WriteCardinal(none, 0);
  none.SetPosition(0);
  f.Font.LoadGlyphPropsFromStreamVX13(none, 3);
  // Version 0 ends the block: just its four bytes are read, although three glyphs were asked for.
  EXPECT_EQ(none.Position(), 4);
  TMemoryStream newer;
  WriteCardinal(newer, 7);
  WriteCardinal(newer, 0);
  newer.SetPosition(0);
  EXPECT_NE(ExceptionMessage([&] { f.Font.LoadGlyphPropsFromStreamVX13(newer, 3); }).find("version 7"),
            std::string::npos);
}

TEST(OlderGlyphBlocks, OutlineListLongerThanTheFontIsRefused) {
  TThreeGlyphs f;
  TMemoryStream s;
  WriteBigEndianCardinal(s, 2);
  // The second value is the length of the list, one more than the font's three glyphs. The offsets
  // start at 24, right behind the two leading values and the four entries (8 + 16), so the length
  // is what gets the block refused.
  WriteBigEndianCardinal(s, 4);
  for (int i = 0; i < 4; ++i) WriteBigEndianInteger(s, 24 + i);
  s.SetPosition(0);
  EXPECT_NE(ExceptionMessage([&] { f.Font.LoadGlyphOutlinesFromStreamVX13(s, true); }).find("lists 4 glyphs"),
            std::string::npos);
}

}  // namespace
}  // namespace vf::test
