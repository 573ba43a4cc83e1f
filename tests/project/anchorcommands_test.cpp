// The controller's anchor, glyph name, character and glyph order commands on
// DejaVu Sans: each undone and redone exactly, and an order file that cannot
// be read leaving no step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "foundation/appsettings.h"
#include "foundation/integerlist.h"
#include "foundation/unicodeblocks.h"
#include "foundation/unicodereferencedata.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "project/anchorsettings.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "variation/fontmasters.h"
#include "fontactionrunner.h"
#include "support/fixtures.h"
#include "support/undostep.h"
#include "vfpaths.h"

namespace vf {
namespace {

const char* const kOrderCommandsFont = "truetype/dejavu/DejaVuSans.ttf";

// Lists the names by glyph index, so comparing two lists notices a changed order as well as a
// changed name.
std::vector<std::string> GlyphNamesInOrder(TFontContainer& aFont) {
  std::vector<std::string> names;
  for (int32_t g = 0; g < aFont.Count(); ++g) names.push_back(aFont.Items(g)->Name());
  return names;
}

// The glyph each code point maps to, by name; empty when unmapped.
std::string GlyphOfCodepoint(TFontContainer& aFont, int32_t aCodepoint) {
  // A code point without a character and a character without a glyph both give the empty name, so
  // the tests can compare with "" in either case.
  const TCharacterContainer* c = aFont.CharacterByCodepoint(aCodepoint);
  return c && c->Glyph() ? c->Glyph()->Name() : std::string();
}

TEST(AnchorCommands, MarkAnchorMakesAnAutoGlyphAMarkAndUndoRestoresItsType) {
  test::TFontActionRunner runner(kOrderCommandsFont);
  TFontContainer& font = runner.Font();
  TTrueTypeFontManager& manager = runner.Manager();
  // An unmapped glyph of automatic type without mark anchors: nothing but
  // the anchor makes it a mark.
  TGlyphContainer* found = nullptr;
  // Starts at 1 to pass over glyph 0, the missing glyph, and stops at the first match.
  for (int32_t g = 1; g < font.Count() && !found; ++g) {
    TGlyphContainer* candidate = font.Items(g);
    if (!candidate->IsMapped() && !font.GlyphAnchors().GlyphHasMarkAnchors(candidate) &&
        candidate->OTTypeCalc() != TGlyphOpenTypeType::gotMark)
      found = candidate;
  }
  ASSERT_NE(found, nullptr);
  TGlyphContainer& glyph = *found;
  // With the automatic type the calculated type depends on the glyph's data, so it can follow the
  // anchor. This is set directly and not through the manager, so it does not count as an undo
  // step.
  glyph.SetOTType(TGlyphOpenTypeType::gotAuto);
  const TGlyphOpenTypeType typeBefore = glyph.OTTypeCalc();
  TAnchorClass& top = font.GetFeatureSet().AnchorClasses().CreateClass("top");
  TFontMaster& master = *font.DefaultMaster();
  TGlyphAnchors& anchors = font.GlyphAnchors();

  // The true asks for a mark anchor, and this is what turns the calculated type into a mark.
  manager.AddAnchor(glyph, master, top, true, 0, 120, 700);
  EXPECT_EQ(glyph.OTTypeCalc(), TGlyphOpenTypeType::gotMark);
  const TOTGPOSAnchor* anchor = anchors.FindAnchor(&glyph, &top, true, 0, &master);
  ASSERT_TRUE(AnchorExists(anchor));
  EXPECT_EQ(anchor->fXCoord, 120);
  EXPECT_EQ(anchor->fYCoord, 700);
  EXPECT_EQ(glyph.GetAnchorSelection().Count(), 1);
  EXPECT_NE(test::NewestUndoStep(manager).Caption.find("Add Anchor"), std::string::npos);

  manager.ModifyAnchor(glyph, master, top.fId, true, 0, 150, 720);
  manager.ModifyAnchor(glyph, master, top.fId, false, 0, 1, 1);  // no base anchor: nothing
  // One step for the addition and one for the first change; the change of an anchor that does not
  // exist adds none.
  EXPECT_EQ(runner.UndoCount(), 2);
  runner.Undo();
  // Looked up again after each undo and redo, because an anchor that was taken out and put back
  // need not be the same object.
  anchor = anchors.FindAnchor(&glyph, &top, true, 0, &master);
  ASSERT_TRUE(AnchorExists(anchor));
  EXPECT_EQ(anchor->fXCoord, 120);
  runner.Undo();
  EXPECT_EQ(glyph.OTTypeCalc(), typeBefore);
  EXPECT_FALSE(AnchorExists(anchors.FindAnchor(&glyph, &top, true, 0, &master)));
  // The first redo brings the anchor back at (120, 700) with the mark type, the second moves it to
  // (150, 720).
  runner.Redo();
  runner.Redo();
  EXPECT_EQ(glyph.OTTypeCalc(), TGlyphOpenTypeType::gotMark);
  anchor = anchors.FindAnchor(&glyph, &top, true, 0, &master);
  ASSERT_TRUE(AnchorExists(anchor));
  EXPECT_EQ(anchor->fXCoord, 150);
  EXPECT_EQ(anchor->fYCoord, 720);
}

TEST(AnchorCommands, UndoOfRemoveCodepointsRestoresEveryMapping) {
  test::TFontActionRunner runner(kOrderCommandsFont);
  TFontContainer& font = runner.Font();
  // Two code points of one glyph (A's own and a private-use one mapped to
  // A for the test), another glyph's, and an unmapped one.
  font.AddCharacter(0xF0000, runner.Glyph("A"));
  const std::vector<int32_t> codepoints = {0x41, 0xF0000, 0x42, 0xE0FFF};
  std::vector<std::string> before;
  // Taken before the removal, so that the undo is compared with what the font really held,
  // including the code point without a glyph.
  for (int32_t c : codepoints) before.push_back(GlyphOfCodepoint(font, c));
  EXPECT_EQ(before, (std::vector<std::string>{"A", "A", "B", ""}));

  runner.Manager().DeleteCodepoints(TIntegerList{});
  // An empty list must not leave a step that undoes nothing.
  EXPECT_EQ(runner.UndoCount(), 0);
  runner.Manager().DeleteCodepoints(TIntegerList{0x41, 0xF0000, 0x42, 0xE0FFF});
  EXPECT_EQ(test::NewestUndoStep(runner.Manager()).Caption, "Remove Codepoints");
  for (int32_t c : codepoints) EXPECT_EQ(GlyphOfCodepoint(font, c), "") << c;
  runner.Undo();
  // The glyph with two code points has to get both back, and the code point that had no glyph must
  // not gain one.
  for (size_t i = 0; i < codepoints.size(); ++i) EXPECT_EQ(GlyphOfCodepoint(font, codepoints[i]), before[i]) << i;
  runner.Redo();
  for (int32_t c : codepoints) EXPECT_EQ(GlyphOfCodepoint(font, c), "") << c;
}

TEST(AnchorCommands, TextOrderFileGivesItsOrderAndUndoAndRedoAlternate) {
  test::TFontActionRunner runner(kOrderCommandsFont);
  TFontContainer& font = runner.Font();
  const std::vector<std::string> original = GlyphNamesInOrder(font);
  ASSERT_GT(original.size(), 100u);
  // Every glyph once, in reverse, padded and with a line naming no glyph.
  std::string text = "  no-such-glyph  \n";
  // The reversed order moves nearly every glyph, glyph 0 to the very end, so a sort that did
  // nothing could not succeed.
  std::vector<std::string> wanted(original.rbegin(), original.rend());
  for (const std::string& name : wanted) text += " " + name + "\t\n";
  test::TScratch scratch("glyphorder");
  const std::string file = scratch.fPath + "/order.txt";
  test::WriteFileText(file, text);

  runner.Manager().PerformSortGlyphsFromFile(file);
  EXPECT_EQ(test::NewestUndoStep(runner.Manager()).Caption, "Sort Glyphs");
  EXPECT_EQ(GlyphNamesInOrder(font), wanted);
  // The second pass shows that undo and redo can be repeated, each leaving behind what the other
  // needs.
  for (int pass = 0; pass < 2; ++pass) {
    runner.Undo();
    EXPECT_EQ(GlyphNamesInOrder(font), original);
    runner.Redo();
    EXPECT_EQ(GlyphNamesInOrder(font), wanted);
  }

  // A missing file raises and records nothing; so does a lib.plist without
  // a UFO reader.
  const int steps = runner.UndoCount();
  EXPECT_THROW(runner.Manager().PerformSortGlyphsFromFile(scratch.fPath + "/missing.txt"), Exception);
  test::WriteFileText(scratch.fPath + "/lib.plist", "<plist/>");
  EXPECT_ANY_THROW(runner.Manager().PerformSortGlyphsFromFile(scratch.fPath + "/lib.plist"));
  // Neither failed file may add a step, and the check below confirms that the order was not partly
  // changed before the exception.
  EXPECT_EQ(runner.UndoCount(), steps);
  EXPECT_EQ(GlyphNamesInOrder(font), wanted);
}

TEST(AnchorCommands, SortAndNameCommandsUndoToTheOldOrderAndNames) {
  test::TFontActionRunner runner(kOrderCommandsFont);
  TFontContainer& font = runner.Font();
  const std::vector<std::string> original = GlyphNamesInOrder(font);
  // Sorting and clearing are two separate steps, undone below in reverse: first the names come
  // back in the sorted order, then the old order.
  runner.Manager().SortGlyphs(TGlyphSortBy::gsbName);
  const std::vector<std::string> sorted = GlyphNamesInOrder(font);
  EXPECT_NE(sorted, original);
  runner.Manager().ClearGlyphNames();
  EXPECT_EQ(test::NewestUndoStep(runner.Manager()).Caption, "Clear Glyph Names");
  // The list differs because the names themselves have changed, even where the glyphs keep their
  // places.
  EXPECT_NE(GlyphNamesInOrder(font), sorted);
  runner.Undo();
  EXPECT_EQ(GlyphNamesInOrder(font), sorted);
  runner.Undo();
  EXPECT_EQ(GlyphNamesInOrder(font), original);
  runner.Redo();
  // One redo repeats the sort alone, so the names are still there.
  EXPECT_EQ(GlyphNamesInOrder(font), sorted);
}

TEST(AnchorCommands, DeletingAnchorsAsksOnlyForAnchorsInUseAndUndoRestoresThem) {
  test::TFontActionRunner runner(kOrderCommandsFont);
  TFontContainer& font = runner.Font();
  TTrueTypeFontManager& manager = runner.Manager();
  TGlyphContainer& glyph = *font.Items(runner.Glyph("o"));
  TFontMaster& master = *font.DefaultMaster();
  TGlyphAnchors& anchors = font.GlyphAnchors();
  TAnchorClassList& classes = font.GetFeatureSet().AnchorClasses();
  TAnchorClass& top = classes.CreateClass("testtop");
  TAnchorClass& bottom = classes.CreateClass("testbottom");
  manager.AddAnchor(glyph, master, top, false, 0, 300, 800);
  manager.AddAnchor(glyph, master, bottom, false, 0, 310, -20);
  // DeleteAnchors is given no anchors and works from the glyph's selection. It is built anew
  // before each call, since adding an anchor and deleting one both touch it.
  auto selectBoth = [&] {
    glyph.GetAnchorSelection().ClearItems();
    glyph.GetAnchorSelection().AddSelection(top.fId, false, 0);
    glyph.GetAnchorSelection().AddSelection(bottom.fId, false, 0);
  };
  auto exists = [&](TAnchorClass& aClass) { return AnchorExists(anchors.FindAnchor(&glyph, &aClass, false, 0, &master)); };

  // The setting is shared by the whole program, so its old value is kept here and put back at the
  // end.
  const bool oldWarn = AppSettings().WarnBeforeAnchorDelete;
  AppSettings().WarnBeforeAnchorDelete = true;
  int questions = 0;
  bool answer = false, showAgain = true;
  // The handler reads answer and showAgain by reference, so setting these variables later in the
  // test changes its next reply.
  TTrueTypeFontManager::SetAnchorDeleteWarning([&](const std::string& aCaption, const std::string&, bool& aShowAgain) {
    ++questions;
    EXPECT_EQ(aCaption, "Confirm delete anchor");
    aShowAgain = showAgain;
    return answer;
  });

  // Unused anchors go without a question.
  selectBoth();
  EXPECT_TRUE(manager.DeleteAnchors(glyph, master));
  EXPECT_EQ(questions, 0);
  EXPECT_FALSE(exists(top) || exists(bottom));
  EXPECT_EQ(test::NewestUndoStep(manager).Caption, "Delete Anchors");
  runner.Undo();
  ASSERT_TRUE(exists(top) && exists(bottom));
  // The anchors have to return with their coordinates, a negative one included, and not merely
  // exist again.
  EXPECT_EQ(anchors.FindAnchor(&glyph, &bottom, false, 0, &master)->fYCoord, -20);
  runner.Redo();
  EXPECT_FALSE(exists(top) || exists(bottom));
  runner.Undo();

  // One in use: No deletes nothing and leaves the setting on.
  anchors.FindAnchor(&glyph, &top, false, 0, &master)->fRefCount = 1;
  const int steps = runner.UndoCount();
  selectBoth();
  // Only one of the two selected anchors is in use, yet there is a single question for the whole
  // selection, and No also keeps the unused one.
  EXPECT_FALSE(manager.DeleteAnchors(glyph, master));
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(exists(top) && exists(bottom));
  EXPECT_EQ(runner.UndoCount(), steps);
  EXPECT_TRUE(AppSettings().WarnBeforeAnchorDelete);
  // Yes with "Don't show this warning again" ticked switches it off.
  answer = true;
  showAgain = false;
  EXPECT_TRUE(manager.DeleteAnchors(glyph, master));
  EXPECT_FALSE(exists(top) || exists(bottom));
  EXPECT_FALSE(AppSettings().WarnBeforeAnchorDelete);

  // The handler refers to local variables of this test, so it must be removed before they go out
  // of scope.
  TTrueTypeFontManager::SetAnchorDeleteWarning({});
  AppSettings().WarnBeforeAnchorDelete = oldWarn;
}

// The program's Unicode data, which tells the usable code points of a
// block, for one test; the other tests run without it.
struct OrderCommandsUnicodeData {
  // The constructor loads the data, and the destructor loads again with a reader that finds no
  // file, which leaves the tables empty for the tests that follow. Being a destructor, it also
  // runs when an assertion ends the test early.
  OrderCommandsUnicodeData() { LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode"); }
  ~OrderCommandsUnicodeData() { LoadUnicodeReferenceData([](const std::string&, std::string&) { return false; }); }
};

TEST(AnchorCommands, CompletingABlockAddsOnlyMissingUsableCodePoints) {
  OrderCommandsUnicodeData unicode;
  test::TFontActionRunner runner(kOrderCommandsFont);
  TFontContainer& font = runner.Font();
  const TUnicodeBlock basicLatin(0x0000, 0x007F, "Basic Latin", 128);
  // The font already covers what is usable in this block, so the command reports false and records
  // no step.
  EXPECT_FALSE(runner.Manager().CompleteUnicodeBlock(basicLatin));
  EXPECT_EQ(runner.UndoCount(), 0);
  runner.Manager().DeleteCodepoints(TIntegerList{0x41});
  const int glyphs = font.Count();
  EXPECT_TRUE(runner.Manager().CompleteUnicodeBlock(basicLatin));
  EXPECT_EQ(test::NewestUndoStep(runner.Manager()).Caption, "Complete Category");
  // The removal took the mapping but left the glyph A in the font. Completing the block does not
  // map that glyph again: it adds exactly one new glyph, with another index, for 0x41.
  EXPECT_EQ(font.Count(), glyphs + 1);
  const TCharacterContainer* added = font.CharacterByCodepoint(0x41);
  ASSERT_TRUE(added && added->Glyph());
  EXPECT_NE(added->Glyph()->GlyphIndex(), runner.Glyph("A"));
  runner.Undo();
  EXPECT_EQ(font.Count(), glyphs);
  // Undo takes back the completion only. The removal before it is a step of its own, so 0x41 stays
  // unmapped.
  EXPECT_EQ(GlyphOfCodepoint(font, 0x41), "");
}

TEST(AnchorCommands, GlyphNameDialogRenamesAndUndoRestoresEachName) {
  test::TFontActionRunner runner(kOrderCommandsFont);
  TFontContainer& font = runner.Font();
  const int a = runner.Glyph("A"), b = runner.Glyph("B");
  bool ok = false, freeEditSeen = false;
  // Stands in for the dialog: it fills two parallel lists, the glyph and its new name at the same
  // position, and returns whether OK was chosen. Since ok is captured by reference, one handler
  // serves both the cancelled and the accepted call.
  TTrueTypeFontManager::SetGlyphNameDialog(
      [&](TTrueTypeFontManager&, bool aFreeEdit, std::vector<int32_t>& aGlyphs, std::vector<std::string>& aNames) {
        freeEditSeen = aFreeEdit;
        aGlyphs = {b, a};  // not in glyph order: each name follows its glyph
        aNames = {"Bee", "Ay"};
        return ok;
      });
  // On Cancel the lists are filled in all the same, so this also shows that they are ignored. The
  // argument must reach the dialog as its free edit flag.
  EXPECT_FALSE(runner.Manager().ChangeGlyphNames(true));
  EXPECT_TRUE(freeEditSeen);
  EXPECT_EQ(runner.UndoCount(), 0);
  ok = true;
  EXPECT_TRUE(runner.Manager().ChangeGlyphNames(false));
  EXPECT_EQ(test::NewestUndoStep(runner.Manager()).Caption, "Change Glyph Names");
  EXPECT_EQ(font.Items(a)->Name(), "Ay");
  EXPECT_EQ(font.Items(b)->Name(), "Bee");
  runner.Undo();
  EXPECT_EQ(font.Items(a)->Name(), "A");
  EXPECT_EQ(font.Items(b)->Name(), "B");
  runner.Redo();
  EXPECT_EQ(font.Items(b)->Name(), "Bee");
  // Removed because it captures local variables of this test.
  TTrueTypeFontManager::SetGlyphNameDialog({});
}

TEST(AnchorCommands, AnchorDialogsAddAndMoveOnOkOnly) {
  test::TFontActionRunner runner(kOrderCommandsFont);
  TFontContainer& font = runner.Font();
  TTrueTypeFontManager& manager = runner.Manager();
  TGlyphContainer& glyph = *font.Items(runner.Glyph("a"));
  TFontMaster& master = *font.DefaultMaster();
  TAnchorClass& cls = font.GetFeatureSet().AnchorClasses().CreateClass("dialogtop");
  bool ok = false;
  // The first handler takes the offered position unchanged and picks the class; the second moves
  // the given coordinates by 5 and -5. Both end with the shared ok, so one variable switches
  // between Cancel and OK.
  TTrueTypeFontManager::SetAnchorDialogs(
      [&](TTrueTypeFontManager&, TGlyphContainer&, TFontMaster&, TIntPoint aPos,
          TTrueTypeFontManager::TAddAnchorChoice& aChoice) {
        aChoice.Class = &cls;
        aChoice.X = aPos.X;
        aChoice.Y = aPos.Y;
        return ok;
      },
      [&](int32_t& aX, int32_t& aY) {
        aX += 5;
        aY -= 5;
        return ok;
      });
  // Hidden first, so that the check after the accepted dialog shows that adding an anchor makes
  // anchors visible.
  manager.Project().Anchors().SetVisible(false);
  manager.ShowAddAnchor(glyph, master, TIntPoint{40, 50});
  EXPECT_EQ(runner.UndoCount(), 0);
  ok = true;
  manager.ShowAddAnchor(glyph, master, TIntPoint{40, 50});
  EXPECT_TRUE(manager.Project().Anchors().Visible());
  manager.EditAnchor(glyph, master, cls.fId, false, 0, 40, 50);
  const TOTGPOSAnchor* anchor = font.GlyphAnchors().FindAnchor(&glyph, &cls, false, 0, &master);
  ASSERT_TRUE(AnchorExists(anchor));
  // Added at (40, 50) and then edited, which gives 40 + 5 = 45 and 50 - 5 = 45.
  EXPECT_EQ(anchor->fXCoord, 45);
  EXPECT_EQ(anchor->fYCoord, 45);
  // One step each for adding and editing; neither the cancelled dialog nor the change of
  // visibility counts.
  EXPECT_EQ(runner.UndoCount(), 2);
  TTrueTypeFontManager::SetAnchorDialogs({}, {});
}

}  // namespace
}  // namespace vf
