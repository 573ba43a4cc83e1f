// The controller's palette and colour glyph commands: palette files saved
// and loaded back, the checks a palette file meets before anything changes,
// the palette and entry records undone and redone, and SVG documents taken
// in as one undoable action.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "foundation/stream.h"
#include "outline/layerselection.h"
#include "project/selectedglyphlist.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "fontactionrunner.h"
#include "support/fixtures.h"
#include "support/undostep.h"

namespace vf {
namespace {

// Error messages the palette commands show.
class PaletteCommandErrors {
public:
  // The hooks are static on the manager class, so they are replaced for the whole process and not
  // for one runner. The lambda keeps `this`, so the object must stay where it is and outlive the
  // commands whose messages it collects.
  PaletteCommandErrors() {
    TFontDocumentHooks hooks;
    hooks.fShowError = [this](const std::string& aMessage) { Messages.push_back(aMessage); };
    TTrueTypeFontManager::SetFontDocumentHooks(hooks);
  }
  // Installs empty hooks, so the lambda holding `this` is gone before Messages is. Hooks set
  // earlier by someone else are not put back.
  ~PaletteCommandErrors() { TTrueTypeFontManager::SetFontDocumentHooks({}); }
  // In the order shown. The tests compare the whole vector, so a second or unexpected message
  // fails as well as a missing one.
  std::vector<std::string> Messages;
};

// Every palette as its foreground, background and colours.
std::vector<std::vector<TAlphaColor>> PaletteColoursOf(TFontContainer& aFont) {
  // One flat row per palette makes a plain == cover everything: index 0 is the foreground, 1 the
  // background, and entry c sits at c + 2. Expected rows written by hand must keep this order.
  std::vector<std::vector<TAlphaColor>> result;
  TPalettesList& palettes = aFont.Palettes();
  for (int32_t p = 0; p < palettes.Count(); ++p) {
    std::vector<TAlphaColor> colours{palettes[p].ForegroundColor, palettes[p].BackgroundColor};
    for (int32_t c = 0; c < palettes[p].Count(); ++c) colours.push_back(palettes[p].Items(c).Color);
    result.push_back(colours);
  }
  return result;
}

// A new font with two palettes of three entries.
void MakeTwoPalettes(test::TFontActionRunner& aRunner) {
  TPalettesList& palettes = aRunner.Font().Palettes();
  // The font's own palettes would shift the indexes and counts the tests rely on.
  palettes.Clear();
  // The top byte is alpha. One entry is half transparent (0x80), so a save or load that dropped
  // alpha would show up in the comparison.
  const std::vector<std::vector<TAlphaColor>> colours = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
                                                         {0x80112233, 0xFF445566, 0xFF778899}};
  for (const auto& list : colours) {
    TFontPalette& palette = palettes.Add();
    for (TAlphaColor c : list) palette.Add(c);
  }
  // Gives the second palette a foreground of its own, so a command that loses it or writes it to
  // the wrong palette is noticed.
  palettes[1].ForegroundColor = 0xFF101010;
  // These edits go straight to the font and leave no undo step, which is why tests can expect an
  // undo count of 0 afterwards.
  aRunner.Font().SetColorPaletteIndex(0);
}

// High byte first; bits above the low 16 are dropped by the casts. 0x0102 becomes 01 02.
void PutBe16(std::vector<uint8_t>& aBytes, uint32_t aValue) {
  aBytes.push_back(static_cast<uint8_t>(aValue >> 8));
  aBytes.push_back(static_cast<uint8_t>(aValue));
}
// High half first, so 0xFF102030 becomes FF 10 20 30.
void PutBe32(std::vector<uint8_t>& aBytes, uint32_t aValue) {
  PutBe16(aBytes, aValue >> 16);
  PutBe16(aBytes, aValue & 0xFFFF);
}

// A palette file of the old form (versions 0 and 1): big-endian counts and
// colours, foreground and background as system colours.
std::vector<uint8_t> LegacyPaletteFile(uint16_t aVersion, const std::vector<std::vector<uint32_t>>& aPalettes,
                                       uint16_t aHeaderEntries) {
  // Offsets: tag at 0, version at 4, header entry count at 6, palette count at 8, first palette at
  // 10. A palette takes 10 + 4n bytes, so one with three entries takes 22 and a file with two of
  // them is 54 bytes long.
  std::vector<uint8_t> bytes = {'c', 'p', 'a', 'l'};
  PutBe16(bytes, aVersion);
  // Passed in separately from the real palette sizes, so a test can write a header that disagrees
  // with what follows.
  PutBe16(bytes, aHeaderEntries);
  PutBe16(bytes, static_cast<uint32_t>(aPalettes.size()));
  for (const auto& colours : aPalettes) {
    PutBe16(bytes, static_cast<uint32_t>(colours.size()));
    PutBe32(bytes, 0x00000000);  // system black
    PutBe32(bytes, 0x00FFFFFF);  // system white
    for (uint32_t c : colours) PutBe32(bytes, c);
  }
  return bytes;
}

// Compares the font's palettes before saving, after loading, after undo and after redo, and also
// looks at the raw header, so a reader and writer sharing the same mistake in those fields would
// still fail.
TEST(PaletteCommands, SavedPaletteFileLoadsBackIdenticalAndUndoRestoresTheOldOnes) {
  test::TFontActionRunner runner("");
  MakeTwoPalettes(runner);
  TTrueTypeFontManager& manager = runner.Manager();
  test::TScratch scratch("palettefile");
  const std::string file = scratch.fPath + "/two.cpal";
  manager.SavePalettesToFile(file);
  const auto saved = PaletteColoursOf(runner.Font());
  const std::vector<uint8_t> bytes = test::ReadFileBytes(file);
  // The header checks below read up to byte 7.
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "cpal");
  // Saving writes version 2, with the entry count (3) at the same offset as in the old form.
  EXPECT_EQ(test::Be16At(bytes, 4), 2);
  EXPECT_EQ(test::Be16At(bytes, 6), 3);

  // Different palettes with fewer entries are replaced by the file's.
  runner.Font().Palettes().Clear();
  // One entry against the file's three: loading is refused only when the font has more entries
  // than the file, so this direction must pass.
  runner.Font().Palettes().Add().Add(0xFFABCDEF);
  const auto before = PaletteColoursOf(runner.Font());
  ASSERT_TRUE(manager.LoadPalettesFromFile(file));
  EXPECT_EQ(PaletteColoursOf(runner.Font()), saved);
  EXPECT_EQ(test::NewestUndoStep(manager).Caption, "Load Palettes");
  // The active palette stays the first one, an index valid for both the old single palette and the
  // two loaded ones.
  EXPECT_EQ(runner.Font().ColorPaletteIndex(), 0);
  runner.Undo();
  EXPECT_EQ(PaletteColoursOf(runner.Font()), before);
  runner.Redo();
  EXPECT_EQ(PaletteColoursOf(runner.Font()), saved);
}

TEST(PaletteCommands, LegacyFilesReadSystemColoursAsOpaqueBlackAndWhite) {
  // A new runner per version, so the second load does not start from palettes the first one left
  // behind.
  for (uint16_t version : {0, 1}) {
    test::TFontActionRunner runner("");
    test::TScratch scratch("legacypalette");
    const std::string file = scratch.fPath + "/old.cpal";
    test::WriteFileBytes(file, LegacyPaletteFile(version, {{0xFF102030, 0x80405060}}, 2));
    ASSERT_TRUE(runner.Manager().LoadPalettesFromFile(file)) << version;
    // Only the two system colours gain an alpha of 0xFF. Entries are taken as stored: 0x80405060
    // keeps its 0x80.
    const std::vector<std::vector<TAlphaColor>> expected = {{0xFF000000, 0xFFFFFFFF, 0xFF102030, 0x80405060}};
    EXPECT_EQ(PaletteColoursOf(runner.Font()), expected) << version;
  }
}

TEST(PaletteCommands, RefusedPaletteFilesChangeNothingAndRecordNothing) {
  std::vector<uint8_t> version3 = LegacyPaletteFile(1, {{1, 2, 3}}, 3);
  // Byte 5 is the low byte of the big-endian version, so 0x0001 turns into 0x0003 and the rest of
  // the file stays well formed.
  version3[5] = 3;
  std::vector<uint8_t> otherTag = LegacyPaletteFile(1, {{1, 2, 3}}, 3);
  otherTag[0] = 'x';
  std::vector<uint8_t> truncated = LegacyPaletteFile(1, {{1, 2, 3}, {4, 5, 6}}, 3);
  // 54 bytes become 48: the last entry is gone and the one before it is cut in half, while the
  // second palette's count still says 3.
  truncated.resize(truncated.size() - 6);
  // The 3 is fixed text because MakeTwoPalettes gives the font three entries; changing that helper
  // means changing this message.
  const char* const tooFewText =
      "Could not replace existing palettes. Please ensure the existing number of color entries (3) does not exceed "
      "the number of entries from file (%d).";
  auto tooFew = [&](int n) {
    char text[256];
    std::snprintf(text, sizeof text, tooFewText, n);
    return std::string(text);
  };
  struct TPaletteFileCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::string Message;
  };
  // Each case breaks one rule, so its message shows which check caught it. Unequal palettes (3 and
  // 4 entries) both satisfy the minimum of 3 and are still refused, and a file ending right after
  // its version counts as damaged.
  const std::vector<TPaletteFileCase> cases = {
      {"version 3", version3, "Unsupported Palette Format."},
      {"other tag", otherTag, "Unknown Palette Format."},
      {"too short for a tag", {'c', 'p'}, "Unknown Palette Format."},
      {"header with fewer entries", LegacyPaletteFile(1, {{1, 2}}, 2), tooFew(2)},
      // The header claims enough, the palettes hold fewer.
      {"palettes with fewer entries", LegacyPaletteFile(1, {{1, 2}, {3, 4}}, 3), tooFew(2)},
      {"palettes of unequal length", LegacyPaletteFile(1, {{1, 2, 3}, {4, 5, 6, 7}}, 3),
       "The palette file is damaged."},
      {"palette past the end", truncated, "The palette file is damaged."},
      {"no palettes", LegacyPaletteFile(1, {}, 3), "The palette file is damaged."},
      {"header only", {'c', 'p', 'a', 'l', 0, 2}, "The palette file is damaged."},
  };
  for (const TPaletteFileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TFontActionRunner runner("");
    MakeTwoPalettes(runner);
    const auto before = PaletteColoursOf(runner.Font());
    // Declared after the palettes are made, so it hears only the load, and destroyed before the
    // runner, so the hooks are cleared first.
    PaletteCommandErrors errors;
    test::TScratch scratch("badpalette");
    const std::string file = scratch.fPath + "/bad.cpal";
    test::WriteFileBytes(file, c.Bytes);
    EXPECT_FALSE(runner.Manager().LoadPalettesFromFile(file));
    // Exactly one message: a load that reported a problem and then went on to report another would
    // fail here.
    EXPECT_EQ(errors.Messages, std::vector<std::string>{c.Message});
    EXPECT_EQ(PaletteColoursOf(runner.Font()), before);
    EXPECT_EQ(runner.UndoCount(), 0);
  }
  // A file that cannot be opened raises an exception, unlike one with bad contents, which returns
  // false and shows a message. Either way no step is recorded.
  test::TFontActionRunner runner("");
  EXPECT_THROW(runner.Manager().LoadPalettesFromFile("/nonexistent/none.cpal"), Exception);
  EXPECT_EQ(runner.UndoCount(), 0);
}

TEST(PaletteCommands, PaletteAndEntryCommandsUndoAndRedoExactly) {
  test::TFontActionRunner runner("");
  MakeTwoPalettes(runner);
  TTrueTypeFontManager& manager = runner.Manager();
  TFontContainer& font = runner.Font();
  const auto start = PaletteColoursOf(font);

  // Deleting the active last palette makes the new last one active.
  font.SetColorPaletteIndex(1);
  manager.DeleteActivePalette();
  EXPECT_EQ(font.Palettes().Count(), 1);
  EXPECT_EQ(font.ColorPaletteIndex(), 0);
  manager.DeleteActivePalette();  // one palette left: refused
  // Still 1, so the refused deletion left no empty step behind.
  EXPECT_EQ(runner.UndoCount(), 1);
  runner.Undo();
  EXPECT_EQ(PaletteColoursOf(font), start);
  EXPECT_EQ(font.ColorPaletteIndex(), 1);
  runner.Redo();
  EXPECT_EQ(font.Palettes().Count(), 1);
  // Back to two palettes with the second one active, which is what the next part copies.
  runner.Undo();

  // A new palette copies the active one and becomes active.
  manager.AddNewPalette();
  ASSERT_EQ(font.Palettes().Count(), 3);
  EXPECT_EQ(font.ColorPaletteIndex(), 2);
  // The row includes the foreground, so the copy must carry over 0xFF101010 and not just the
  // entries.
  EXPECT_EQ(PaletteColoursOf(font)[2], start[1]);
  runner.Undo();
  EXPECT_EQ(PaletteColoursOf(font), start);

  // Entries: added white everywhere, changed, deleted; each undone.
  EXPECT_EQ(manager.AddNewPaletteColor(), 3);
  EXPECT_EQ(font.Palettes()[1].Items(3).Color, 0xFFFFFFFFu);
  // The first of three edits spread over both palettes. Together with the added entry they make
  // four steps, which the counts given to PerformUndo and PerformRedo below depend on.
  manager.SetPaletteColor(1, 3, 0xFF00AA00);
  manager.SetPaletteForegroundColor(0, 0xFF222222);
  manager.SetPaletteBackgroundColor(1, 0xFF333333);
  EXPECT_EQ(test::NewestUndoStep(manager).Caption, "Set Background Color");
  const auto edited = PaletteColoursOf(font);
  // Removes the entry from each palette, leaving three of four and moving later entries down by
  // one.
  manager.DeletePaletteColor(0);
  EXPECT_EQ(font.Palettes()[0].Count(), 3);
  runner.Undo();
  EXPECT_EQ(PaletteColoursOf(font), edited);
  // The deletion is already undone, so these are the added entry, its colour, the foreground and
  // the background.
  manager.PerformUndo(4);
  EXPECT_EQ(PaletteColoursOf(font), start);
  // The same four plus the deletion, which is still waiting to be redone.
  manager.PerformRedo(5);
  EXPECT_EQ(font.Palettes()[0].Count(), 3);
  // The colour was set on entry 3; deleting entry 0 moved it to index 2.
  EXPECT_EQ(font.Palettes()[1].Items(2).Color, 0xFF00AA00u);
  EXPECT_EQ(font.Palettes()[1].BackgroundColor, 0xFF333333u);
}

TEST(PaletteCommands, EntryInUseIsNotDeleted) {
  test::TFontActionRunner runner("");
  MakeTwoPalettes(runner);
  TFontContainer& font = runner.Font();
  ASSERT_GE(font.Count(), 2);
  // Makes glyph 0 use palette entry 2, the entry the command is then asked to delete. Both glyph
  // indexes must exist, hence the count check before it.
  font.AddColorLayer(0, 1, 2);
  PaletteCommandErrors errors;
  runner.Manager().DeletePaletteColor(2);
  EXPECT_EQ(errors.Messages, std::vector<std::string>{"This color can't be removed, as it is in use by 1 glyphs. "
                                                      "First referenced glyph has index 0."});
  EXPECT_EQ(font.Palettes()[0].Count(), 3);
  EXPECT_EQ(runner.UndoCount(), 0);
}

TEST(PaletteCommands, ClipboardSvgBecomesTheColourDocumentAsAnUndoableStep) {
  test::TFontActionRunner runner("truetype/dejavu/DejaVuSans.ttf");
  TTrueTypeFontManager& manager = runner.Manager();
  const int glyph = runner.Glyph("A");
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"10\" height=\"10\"/></svg>";
  ASSERT_TRUE(manager.ImportSVGAsColorFromClipBoard(glyph, svg));
  // Text from the clipboard is recorded as the stream action, so undo and redo need nothing from
  // the clipboard itself.
  const test::TRecordedStep step = test::NewestUndoStep(manager);
  EXPECT_EQ(step.ActionType, static_cast<int>(TActionType::atGlyphColorSVGFromStream));
  EXPECT_EQ(step.Target, static_cast<int>(TSelectionTarget::stGlyphs));
  // Copied out before the undo below empties the document.
  const std::vector<uint8_t> document = runner.Font().Items(glyph)->ColorSVGDocument().Bytes();
  EXPECT_EQ(std::string(document.begin(), document.end()), svg);
  runner.Undo();
  // Size 0 because the glyph had no SVG document before the import.
  EXPECT_EQ(runner.Font().Items(glyph)->ColorSVGDocument().Size(), 0);
  runner.Redo();
  EXPECT_EQ(runner.Font().Items(glyph)->ColorSVGDocument().Size(), static_cast<int64_t>(svg.size()));

  // A file that cannot be read raises before any step is recorded.
  const int steps = runner.UndoCount();
  EXPECT_THROW(manager.ColorSVGLoadFromFilePerform(glyph, "/nonexistent/none.svg"), Exception);
  EXPECT_EQ(runner.UndoCount(), steps);
}

// The members of a glyph as (member glyph, palette entry) pairs.
std::vector<std::pair<int32_t, int32_t>> ColourMembersOf(TFontContainer& aFont, int aGlyph) {
  // Pairs come in member order, so comparing two results also checks the order that
  // ColorGlyphOrder changes.
  std::vector<std::pair<int32_t, int32_t>> result;
  const TColorGlyphs& members = aFont.Items(aGlyph)->ColorGlyphs();
  for (int32_t i = 0; i < members.Count(); ++i)
    result.emplace_back(members.Items(i).fGlyph->GlyphIndex(), members.Items(i).fPaletteEntryIndex);
  return result;
}

TEST(PaletteCommands, ColourMembersAddMoveRecolourAndDeleteWithExactUndo) {
  test::TFontActionRunner runner("truetype/dejavu/DejaVuSans.ttf");
  MakeTwoPalettes(runner);
  TTrueTypeFontManager& manager = runner.Manager();
  TFontContainer& font = runner.Font();
  const int base = runner.Glyph("A");
  TSelectedGlyphList chosen;
  for (const char* name : {"B", "C", "D"}) chosen.SetSelected(runner.Glyph(name), true);
  std::vector<std::pair<int32_t, int32_t>> added;
  // The members are expected in the order the list returns them, which need not be that of the
  // names above. Their entries are worked out before the command runs, from GetBestColorIndex.
  for (int i = 0; i < chosen.Count(); ++i)
    added.emplace_back(chosen.Items(i), font.GetBestColorIndex(chosen.Items(i)));
  manager.AddColorMembersToGlyph(base, chosen, "Add Color Glyph Members");
  EXPECT_EQ(ColourMembersOf(font, base), added);
  // A reference to the live selection, so the checks below see what each command does to it. Right
  // after adding, the three new members are selected.
  TElementSelection& selection = font.Items(base)->ColorGlyphs().ColorGlyphSelection();
  EXPECT_EQ(selection.Count(), 3);

  // Exactly one member selected; moving the last one forward does nothing,
  // to the front records a step that changes nothing.
  selection.Clear();
  selection.AddSelection(2);
  const int steps = runner.UndoCount();
  manager.ColorGlyphOrder(base, TOrderAction::oaBringForward);
  EXPECT_EQ(runner.UndoCount(), steps);
  manager.ColorGlyphOrder(base, TOrderAction::oaBringToFront);
  EXPECT_EQ(runner.UndoCount(), steps + 1);
  EXPECT_EQ(ColourMembersOf(font, base), added);
  // The member at index 2 moves to index 0 and the other two shift up by one; the selection
  // follows it to its new place.
  manager.ColorGlyphOrder(base, TOrderAction::oaSendToBack);
  EXPECT_EQ(ColourMembersOf(font, base)[0], added[2]);
  EXPECT_EQ(selection.ElementIndex(0), 0);

  // Palette index -1 is stored as the foreground entry.
  manager.ApplyColorPaletteIndex(base, 1, -1);
  EXPECT_EQ(ColourMembersOf(font, base)[1].second, 0xFFFF);
  const auto recoloured = ColourMembersOf(font, base);

  selection.Clear();
  // Selected highest first and with a gap. Removing member 0 first would turn member 2 into member
  // 1, so the deletion must allow for the shift; only the old member 1 may remain.
  selection.AddSelection(2);
  selection.AddSelection(0);
  manager.DeleteSelectedColorGlyphs(base);
  EXPECT_EQ(ColourMembersOf(font, base), (std::vector<std::pair<int32_t, int32_t>>{recoloured[1]}));
  runner.Undo();
  EXPECT_EQ(ColourMembersOf(font, base), recoloured);
  // Adding, bringing to front, sending to back and recolouring. The forward move that did nothing
  // has no step, so it is not counted.
  manager.PerformUndo(4);
  EXPECT_TRUE(ColourMembersOf(font, base).empty());
  // Those four plus the deletion undone just before.
  manager.PerformRedo(5);
  EXPECT_EQ(ColourMembersOf(font, base), (std::vector<std::pair<int32_t, int32_t>>{recoloured[1]}));
}

}  // namespace
}  // namespace vf
