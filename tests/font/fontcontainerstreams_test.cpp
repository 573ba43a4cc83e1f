/*
 * Saves parts of a font to a memory stream, loads them back and often saves again, asking for the
 * same bytes. TStreamFont supplies a small font with known names, characters and variation
 * sequences; its DeleteGlyph and UndoDeletion call the container's undo forms in the order they
 * depend on. A stream stands at its end after a save, so the tests rewind it before a load. Where
 * data is too short, the load has to raise EReadError and leave the font's contents as they were.
 */
#include <gtest/gtest.h>

#include <string>

#include "font/charactercontainer.h"
#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "font/univarsequences.h"
#include "fontdata/streamprimitives.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "outline/glyphlayerlist.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

std::string Bytes(TMemoryStream& aStream) {
  return std::string(reinterpret_cast<const char*>(aStream.Memory()), static_cast<size_t>(aStream.Size()));
}

// Glyphs g0..g5; g2 carries U+0041..U+0043 and one variation sequence, g3
// carries U+0044 and another.
struct TStreamFont {
  TStreamFont() {
    Font.Init(false, 8);
    // Init already makes glyphs, so the loop only tops the font up to six, and the renaming below
    // covers the ones from Init as well.
    Font.BeginUpdate();
    while (Font.Count() < 6) Font.AddGlyph();
    for (int i = 0; i < Font.Count(); ++i) Font.Items(i)->SetName("g" + std::to_string(i));
    for (int32_t cp : {0x41, 0x42, 0x43}) Font.AddCharacter(cp, 2);
    Font.AddCharacter(0x44, 3);
    Font.EndUpdate();
    Font.UniVarSequences().AddSequence(0x41, 0xFE00, Font.Items(2));
    Font.UniVarSequences().AddSequence(0x44, 0xFE00, Font.Items(3));
  }
  // The three deletion forms for the glyph at aIndex, then the deletion.
  std::string DeleteGlyph(int aIndex, TMemoryStream& aUndo) {
    // The mark decides what the three saves write, and EndUpdate carries the deletion out, so the
    // saves must stand between the two.
    Font.BeginUpdate();
    Font.Items(aIndex)->SetStates({TGlyphContainerState::gsStoreDataForUndo}, {});
    Font.Items(aIndex)->MarkForDeletion();
    Font.SaveCharactersMarkedForDeletion(aUndo);
    Font.SaveOTLFMarkedForDeletion(aUndo);
    Font.SaveUVSMarkedForDeletion(aUndo);
    Font.EndUpdate();
    return Bytes(aUndo);
  }
  // Puts a new glyph back at the old index first, because the loaded characters and sequences
  // attach to the glyph standing there. The three loads run in the order DeleteGlyph saved,
  // sharing one stream position; with nothing remaining, together they have read just what was
  // written.
  void UndoDeletion(int aIndex, const std::string& aName, TMemoryStream& aUndo) {
    Font.BeginUpdate();
    Font.InsertGlyph(aIndex)->SetName(aName);
    Font.EndUpdate();
    aUndo.SetPosition(0);
    Font.LoadChararactersUndo(aUndo);
    Font.LoadKerningPairsUndo(aUndo);
    Font.LoadUVSUndo(aUndo);
    EXPECT_EQ(aUndo.Remaining(), 0);
  }
  // A weight axis for masters and instances, and a bold master at its end.
  TFontMaster& AddWeightAxisAndBold() {
    // The axis is entered in the axis list and then at index 0 for masters and for instances, so
    // that their tuples gain a coordinate for it. Master tuples use a normalized scale, on which 1
    // is the maximum of 900.
    TVariationAxis& axis = Font.VariationAxes().AddVariationAxis();
    axis.InitByTag(TTag("wght"));
    axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
    Font.FontMasters().AddVariationAxis(0);
    Font.VarInstances().AddVariationAxis(0);
    return Font.FontMasters().AddMaster(TVarTuple{1});
  }
  std::string Codepoints(int aGlyphIndex) {
    std::string out;
    for (int i = 0; i < Font.Characters().Count(); ++i)
      if (Font.Characters().Items(i)->Glyph() == Font.Items(aGlyphIndex))
        out += std::to_string(Font.Characters().Items(i)->Codepoint()) + " ";
    return out;
  }
  TFontContainer Font;
};

TEST(FontContainerStreams, GlyphDeletionIsUndoneAndStoredAgainByteForByte) {
  TStreamFont f;
  TMemoryStream undo;
  const std::string stored = f.DeleteGlyph(2, undo);
  ASSERT_EQ(f.Font.Count(), 5);
  // A count of four bytes, then eight for each of the three characters, code point and glyph
  // index: at least 28 bytes. The other two forms follow, hence no exact size.
  ASSERT_GE(stored.size(), 4u + 3 * 8);
  EXPECT_EQ(stored.substr(0, 4), std::string("\0\0\0\3", 4));
  EXPECT_EQ(f.Font.UniVarSequences().Count(), 1);

  f.UndoDeletion(2, "g2", undo);
  EXPECT_EQ(f.Codepoints(2), "65 66 67 ");
  EXPECT_EQ(f.Codepoints(3), "68 ");
  ASSERT_EQ(f.Font.UniVarSequences().Count(), 2);
  EXPECT_EQ(f.Font.UniVarSequences().Items(1).Glyph, f.Font.Items(2));

  TMemoryStream again;
  EXPECT_EQ(f.DeleteGlyph(2, again), stored);
}

TEST(FontContainerStreams, DeletionWithoutCodepointsStoresEmptyForms) {
  TStreamFont f;
  TMemoryStream undo;
  const std::string stored = f.DeleteGlyph(4, undo);
  // g4 has neither characters nor sequences, so the first form and the last come down to a zero
  // count of four bytes.
  EXPECT_EQ(stored.substr(0, 4), std::string(4, '\0'));
  EXPECT_EQ(stored.substr(stored.size() - 4), std::string(4, '\0'));
  f.UndoDeletion(4, "g4", undo);
  EXPECT_EQ(f.Codepoints(4), "");
  EXPECT_EQ(f.Font.Characters().Count(), 6);  // two spaces and four letters
}

TEST(FontContainerStreams, CharacterCountPastTheDataRaisesAndAddsNothing) {
  TStreamFont f;
  TMemoryStream bad;
  // The count promises two characters, 20 bytes with itself, but only 12 are there. U+0045 is not
  // in the font, so a load that added the first pair before failing would show as a seventh
  // character.
  WriteBigEndianInteger(bad, 2);
  WriteBigEndianInteger(bad, 0x45);
  WriteBigEndianInteger(bad, 1);
  bad.SetPosition(0);
  EXPECT_THROW(f.Font.LoadChararactersUndo(bad), EReadError);
  EXPECT_EQ(f.Font.Characters().Count(), 6);
  EXPECT_EQ(bad.Position(), 0);
}

TEST(FontContainerStreams, GlyphOrderIsStoredAndRestoredIntoReorderIndexes) {
  TStreamFont f;
  TMemoryStream order;
  f.Font.SaveGlyphOrderToStream(order);
  ASSERT_EQ(order.Size(), 6 * 4);
  // After InitGlyphReordering an index is the glyph's own plus a large constant, so the plain 0 to
  // 5 found after the restore must have come from the stream.
  f.Font.InitGlyphReordering();
  EXPECT_EQ(f.Font.Items(5)->fGlyphReorderIndex, 5 + 0x3C17DEB4);
  order.SetPosition(0);
  f.Font.RestoreGlyphOrderFromStream(order);
  for (int i = 0; i < f.Font.Count(); ++i) EXPECT_EQ(f.Font.Items(i)->fGlyphReorderIndex, i);

  TMemoryStream shortOrder;
  // Five entries for six glyphs. Glyph 0 has its entry in the data and still must keep the value
  // from InitGlyphReordering.
  shortOrder.WriteBuffer(order.Memory(), 5 * 4);
  shortOrder.SetPosition(0);
  f.Font.InitGlyphReordering();
  EXPECT_THROW(f.Font.RestoreGlyphOrderFromStream(shortOrder), EReadError);
  EXPECT_EQ(f.Font.Items(0)->fGlyphReorderIndex, 0x3C17DEB4);
}

TEST(FontContainerStreams, GlyphNamesRoundTripByteForByte) {
  TStreamFont f;
  f.Font.BeginUpdate();
  f.Font.Items(1)->SetName("uni00E9.sc");
  f.Font.Items(2)->SetName("\xC3\xA9t\xC3\xA9");           // non-ASCII
  f.Font.Items(3)->SetName("\xF0\x9D\x90\x80.alt");      // beyond the BMP
  f.Font.EndUpdate();
  TMemoryStream names;
  f.Font.SaveGlyphNamesToStream(names);
  const std::string stored = Bytes(names);
  // A name is stored as a two-byte length, counted in bytes, and then UTF-16 in big-endian order:
  // "g0" gives 0, 4, 0, 'g', 0, '0'. The literal is split because \00 would be read as a single
  // escape.
  EXPECT_EQ(stored.substr(0, 6), std::string("\0\x04\0g\0" "0", 6));

  TStreamFont other;
  names.SetPosition(0);
  other.Font.LoadGlyphNamesFromStream(names);
  EXPECT_EQ(other.Font.Items(3)->Name(), "\xF0\x9D\x90\x80.alt");
  TMemoryStream again;
  other.Font.SaveGlyphNamesToStream(again);
  EXPECT_EQ(Bytes(again), stored);

  // One name short: nothing renamed.
  TStreamFont third;
  TMemoryStream shortNames;
  // "g4" and "g5" take six bytes apiece, so with 12 bytes less the data ends after g3. The record
  // for g2 is complete, and g2 still must not take the new name.
  shortNames.WriteBuffer(stored.data(), stored.size() - 12);
  shortNames.SetPosition(0);
  EXPECT_THROW(third.Font.LoadGlyphNamesFromStream(shortNames), EReadError);
  EXPECT_EQ(third.Font.Items(2)->Name(), "g2");
  EXPECT_EQ(shortNames.Position(), 0);
}

TEST(FontContainerStreams, PaletteFilesInBothVersions) {
  TStreamFont f;
  TFontPalette& p = f.Font.Palettes().Add();
  p.Add(0xFF00FF00);
  p.Add(0xFFEE0011);  // nearest to red
  f.Font.Palettes().Add().Add(0xFF0000FF);
  TMemoryStream file;
  f.Font.SavePalettesToStream(file);

  TStreamFont g;
  // Index 1 is set beforehand to show that loading resets the choice: palette 0 becomes current,
  // and its second colour the current entry.
  g.Font.SetColorPaletteIndex(1);
  file.SetPosition(0);
  g.Font.LoadPalettesFromStream(file, 2);
  EXPECT_EQ(g.Font.ColorPaletteIndex(), 0);
  EXPECT_EQ(g.Font.ColorPaletteEntryIndex(), 1);
  TMemoryStream again;
  g.Font.SavePalettesToStream(again);
  EXPECT_EQ(Bytes(again), Bytes(file));

  TMemoryStream legacy;
  // The version 1 layout: two counts as words, two integers, then the colours. The load replaces
  // the two palettes from before, so one is left.
  WriteBigEndianWord(legacy, 1);  // palettes
  WriteBigEndianWord(legacy, 2);  // colours
  WriteBigEndianInteger(legacy, 0);
  WriteBigEndianInteger(legacy, 0xFFFFFF);
  WriteBigEndianCardinal(legacy, 0xFF0000FF);
  WriteBigEndianCardinal(legacy, 0xFF00FF00);
  legacy.SetPosition(0);
  g.Font.LoadPalettesFromStream(legacy, 1);
  ASSERT_EQ(g.Font.Palettes().Count(), 1);
  EXPECT_EQ(g.Font.Palettes()[0].Items(1).Color, 0xFF00FF00u);

  TMemoryStream empty;
  WriteBigEndianWord(empty, 0);
  empty.SetPosition(0);
  EXPECT_THROW(g.Font.LoadPalettesFromStream(empty, 2), EReadError);
  EXPECT_EQ(g.Font.Palettes().Count(), 1);
}

TEST(FontContainerStreams, AxisDeletionIsUndone) {
  TStreamFont f;
  TFontMaster& bold = f.AddWeightAxisAndBold();
  TMemoryStream undo;
  f.Font.SaveToUndoStreamAxis(undo);
  const std::string stored = Bytes(undo);
  // Moves the master so that the load has something to put back. bold is read again afterwards, so
  // the load must update the master in place.
  bold.SetTuple(TVarTuple{0.5});
  undo.SetPosition(0);
  f.Font.LoadFromUndoStreamAxis(undo);
  EXPECT_EQ(undo.Remaining(), 0);
  EXPECT_TRUE(bold.GetTuple().Equals(TVarTuple{1}));
  TMemoryStream again;
  f.Font.SaveToUndoStreamAxis(again);
  EXPECT_EQ(Bytes(again), stored);
}

TEST(FontContainerStreams, MasterDeletionIsUndone) {
  TStreamFont f;
  TFontMaster& bold = f.AddWeightAxisAndBold();
  for (int i = 0; i < f.Font.Count(); ++i) f.Font.Items(i)->Layers().AddMaster(&bold);
  // Marked before the save, as glyphs are. Only the layers are deleted afterwards, so bold still
  // names a living master to which the load can tie the restored layers.
  bold.MarkForDeletion();
  TMemoryStream undo;
  f.Font.SaveToUndoStreamMasters(undo);
  const std::string stored = Bytes(undo);
  for (int i = 0; i < f.Font.Count(); ++i) f.Font.Items(i)->Layers().DeleteMaster(&bold);
  ASSERT_EQ(f.Font.Items(3)->Layers().FindByMaster(&bold), nullptr);
  undo.SetPosition(0);
  f.Font.LoadFromUndoStreamMasters(undo);
  EXPECT_EQ(undo.Remaining(), 0);
  for (int i = 0; i < f.Font.Count(); ++i) EXPECT_NE(f.Font.Items(i)->Layers().FindByMaster(&bold), nullptr);
  TMemoryStream again;
  f.Font.SaveToUndoStreamMasters(again);
  EXPECT_EQ(Bytes(again), stored);
}

TEST(FontContainerStreams, GlyphColourLayersRoundTripByteForByte) {
  TStreamFont f;
  f.Font.Items(2)->ColorGlyphs().Add(f.Font.Items(3), 0);
  f.Font.Items(2)->ColorGlyphs().Add(f.Font.Items(4), 1);
  TMemoryStream saved;
  f.Font.SaveGlyphColorToStream(saved);
  TStreamFont g;
  // Both fonts get two colours, so that entries 0 and 1 of the saved layers exist when g loads
  // them.
  for (TStreamFont* font : {&f, &g}) {
    TFontPalette& p = font->Font.Palettes().Add();
    p.Add(0xFFFF0000);
    p.Add(0xFF00FF00);
  }
  saved.SetPosition(0);
  g.Font.LoadGlyphColorFromStream(saved, g.Font.Count());
  EXPECT_EQ(saved.Remaining(), 0);
  ASSERT_EQ(g.Font.Items(2)->ColorGlyphs().Count(), 2);
  EXPECT_EQ(g.Font.Items(2)->ColorGlyphs().Items(1).fGlyph, g.Font.Items(4));
  TMemoryStream again;
  g.Font.SaveGlyphColorToStream(again);
  EXPECT_EQ(Bytes(again), Bytes(saved));
}

TEST(FontContainerStreams, GlyphSvgDocumentsRoundTripAndRefuseShortData) {
  TStreamFont f;
  f.Font.BeginUpdate();
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  f.Font.Items(3)->ColorSVGDocument().Write(svg.data(), static_cast<int64_t>(svg.size()));
  f.Font.EndUpdate();
  TMemoryStream saved;
  f.Font.SaveGlyphColorSVGToStream(saved);
  // A glyph without a document still costs its four-byte length: 6 times 4 plus the 41 bytes of
  // the document, 65.
  EXPECT_EQ(saved.Size(), 4 * f.Font.Count() + static_cast<int64_t>(svg.size()));

  TStreamFont g;
  g.Font.BeginUpdate();
  // Glyph 0 has no document in the saved data, so its length of zero must empty this one instead
  // of leaving it.
  g.Font.Items(0)->ColorSVGDocument().Write("old", 3);
  saved.SetPosition(0);
  g.Font.LoadGlyphColorSVGFromStream(saved, g.Font.Count());
  EXPECT_EQ(saved.Remaining(), 0);
  EXPECT_EQ(g.Font.Items(0)->ColorSVGDocument().Size(), 0);
  EXPECT_EQ(g.Font.Items(3)->ColorSVGDocument().Bytes(), f.Font.Items(3)->ColorSVGDocument().Bytes());
  EXPECT_TRUE(g.Font.Items(3)->States().Contains(TGlyphContainerState::gsPropertyChanged));
  TMemoryStream again;
  g.Font.SaveGlyphColorSVGToStream(again);
  EXPECT_EQ(Bytes(again), Bytes(saved));

  // A document longer than the data raises and keeps what the glyph had.
  const std::string bytes = Bytes(saved);
  // Three zero lengths, the length of glyph 3's document, and five of its 41 bytes.
  TMemoryStream shortened(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3 * 4 + 4 + 5));
  EXPECT_THROW(g.Font.LoadGlyphColorSVGFromStream(shortened, g.Font.Count()), EReadError);
  EXPECT_EQ(g.Font.Items(3)->ColorSVGDocument().Size(), static_cast<int64_t>(svg.size()));
  g.Font.EndUpdate();
}

}  // namespace
}  // namespace vf
