// The glyph actions on DejaVu Sans: tags with toggling, names made unique,
// colour data, inserting glyphs by number and deleting glyphs with their
// users decomposed, each undone and redone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/colorglyphs.h"
#include "fontdata/tagsettings.h"
#include "foundation/stream.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/fontactionrunner.h"
#include "project/glyphactions.h"

namespace vf {
namespace {

using test::TFontActionRunner;

const char* const kDejaVuSansGlyphs = "truetype/dejavu/DejaVuSans.ttf";

// Lets the tests check that undo and redo also bring back which glyphs are selected, and in what
// order.
std::vector<int32_t> SelectedGlyphs(TFontActionRunner& aRunner) {
  return aRunner.Manager().SelectedGlyphList().Indexes();
}

// Fills the action's own tag object with an index tag. With aToggle the tag is removed if the
// whole target carries it already and set otherwise; without it the tag is just set.
bool SetTag(TFontActionRunner& aRunner, int32_t aIndex, bool aToggle, TSelectionTarget aTarget) {
  return aRunner.Run<TActionTagChange>(
      TActionType::atTagChange,
      [&](TActionTagChange& a) {
        a.fTagObject->SetTagType(TTagType::ttIndex);
        a.fTagObject->SetTagIndex(aIndex);
        a.fToggle = aToggle;
      },
      aTarget);
}

// Follows the tags of A, B and B's layer through four steps. Tag indexes up to 2 are used, so the
// font is first filled up to three tags.
TEST(GlyphActions, TagsToggleOffWhenAllCarryThemAndLayerTagsDefer) {
  TFontActionRunner r(kDejaVuSansGlyphs);
  TFontContainer& font = r.Font();
  while (font.Tags().Count() < 3) font.Tags().AddTag();
  const int a = r.Glyph("A"), b = r.Glyph("B");
  TGlyphLayerMaster& layerB = *font.Items(b)->Layers().DefaultMaster();
  r.Select({a, b});
  // One glyph carries another tag: toggling sets it on both.
  font.Items(a)->TagObject().SetTagIndex(2);
  // A carries 2, so not both carry 1, and the toggle sets 1 on both instead of removing it.
  ASSERT_TRUE(SetTag(r, 1, true, TSelectionTarget::stGlyphs));
  EXPECT_EQ(font.Items(a)->TagObject().GetTagIndex(), 1);
  EXPECT_EQ(font.Items(b)->TagObject().GetTagIndex(), 1);
  // Layer tag equal to its glyph's: the layer is left without one.
  r.Select({b});
  // The glyph B has tag 1 by now. The same tag on its layer would say nothing new, so the layer
  // ends with no tag.
  ASSERT_TRUE(SetTag(r, 1, false, TSelectionTarget::stActiveLayer));
  EXPECT_EQ(layerB.TagObject().GetTagType(), TTagType::ttNone);
  // Tag 2 differs from the glyph's tag 1 and is therefore kept on the layer.
  ASSERT_TRUE(SetTag(r, 2, false, TSelectionTarget::stActiveLayer));
  EXPECT_EQ(layerB.TagObject().GetTagIndex(), 2);
  // All carry tag 1: toggling removes it, the layer tags with it.
  r.Select({a, b});
  // This time both glyphs carry 1, so the toggle removes it. The layer's tag 2 goes too, although
  // it is a different tag.
  ASSERT_TRUE(SetTag(r, 1, true, TSelectionTarget::stGlyphs));
  EXPECT_EQ(font.Items(a)->TagObject().GetTagType(), TTagType::ttNone);
  EXPECT_EQ(font.Items(b)->TagObject().GetTagType(), TTagType::ttNone);
  EXPECT_EQ(layerB.TagObject().GetTagType(), TTagType::ttNone);
  // One undo gives back the glyph tags and the layer tag, so both were recorded in the same step.
  r.Undo();
  EXPECT_EQ(font.Items(b)->TagObject().GetTagIndex(), 1);
  EXPECT_EQ(layerB.TagObject().GetTagIndex(), 2);
}

TEST(GlyphActions, ATakenNameIsNumberedAndCutAtALineFeed) {
  TFontActionRunner r(kDejaVuSansGlyphs);
  TFontContainer& font = r.Font();
  const int b = r.Glyph("B");
  r.Select({b});
  // Renames whatever glyph is selected, here B throughout.
  auto rename = [&](const std::string& aName) {
    return r.Run<TActionGlyphPropertyChange>(
        TActionType::atGlyphPropertyChange,
        [&](TActionGlyphPropertyChange& a) {
          a.fGlyphProperty = TGlyphProperty::gpName;
          a.fValueStr = aName;
        },
        TSelectionTarget::stGlyphs);
  };
  ASSERT_TRUE(rename("A"));
  // "A" belongs to another glyph, so the new name gets a number as suffix in place of a refusal.
  EXPECT_EQ(font.Items(b)->Name(), "A.001");
  r.Undo();
  EXPECT_EQ(font.Items(b)->Name(), "B");
  ASSERT_TRUE(rename("Bogus\nrest"));
  EXPECT_EQ(font.Items(b)->Name(), "Bogus");
  r.Undo();
  // Redo has to give the name as it was stored, cut at the line feed, and not the text that was
  // typed.
  r.Redo();
  EXPECT_EQ(font.Items(b)->Name(), "Bogus");
}

TEST(GlyphActions, ColorizingKeepsTheSvgDocumentForUndoAndSvgFromAStreamIsExact) {
  TFontActionRunner r(kDejaVuSansGlyphs);
  TFontContainer& font = r.Font();
  const int o = r.Glyph("o");
  TGlyphContainer& glyph = *font.Items(o);
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  // The action is handed the address of this stream. The stream is also the reference for the byte
  // comparisons, so it must stay unchanged to the end of the test.
  TMemoryStream document;
  document.WriteBuffer(svg.data(), svg.size());
  r.Select({o});
  ASSERT_TRUE(r.Run<TActionGlyphColorSVGFromStream>(
      TActionType::atGlyphColorSVGFromStream, [&](TActionGlyphColorSVGFromStream& a) { a.fStream = &document; },
      TSelectionTarget::stGlyphs));
  EXPECT_EQ(glyph.ColorSVGDocument().Bytes(), document.Bytes());
  ASSERT_TRUE(r.Run<TActionGlyphColorize>(TActionType::atGlyphColorize, {}, TSelectionTarget::stGlyphs));
  // Colorizing leaves the glyph with one colour entry and empties its SVG document, so the undo
  // below has to restore two things.
  EXPECT_EQ(glyph.ColorGlyphs().Count(), 1);
  EXPECT_EQ(glyph.ColorSVGDocument().Size(), 0);
  r.Undo();
  EXPECT_EQ(glyph.ColorGlyphs().Count(), 0);
  EXPECT_EQ(glyph.ColorSVGDocument().Bytes(), document.Bytes());
  // The second undo takes back the import itself and ends at the empty document the glyph began
  // with.
  r.Undo();
  EXPECT_EQ(glyph.ColorSVGDocument().Size(), 0);
}

// Two glyphs go before each selected one. Those before 5 take 5 and 6 and push the old 5 to 7 and
// the old 9 to 11. The pair before that one takes 11 and 12 and leaves the old 9 at 13.
TEST(GlyphInsertionActions, TwoBeforeFiveAndNineGiveFiveSixElevenTwelve) {
  TFontActionRunner r(kDejaVuSansGlyphs);
  TFontContainer& font = r.Font();
  const int count = font.Count();
  const std::string five = font.Items(5)->Name(), nine = font.Items(9)->Name();
  r.Select({5, 9});
  ASSERT_TRUE(r.Run<TActionFontGlyphNew>(TActionType::atFontGlyphNew, [](TActionFontGlyphNew& a) {
    a.fInsertGlyphTarget = TInsertGlyphTarget::igtBefore;
    a.fCount = 2;
  }));
  EXPECT_EQ(font.Count(), count + 4);
  EXPECT_EQ(SelectedGlyphs(r), (std::vector<int32_t>{5, 6, 11, 12}));
  EXPECT_EQ(font.Items(7)->Name(), five);
  EXPECT_EQ(font.Items(13)->Name(), nine);
  // A new glyph is named after its final index, 11, and not after the index it was asked for, 9.
  EXPECT_EQ(font.Items(11)->Name(), "_11");
  r.Undo();
  EXPECT_EQ(font.Count(), count);
  EXPECT_EQ(font.Items(5)->Name(), five);
  EXPECT_EQ(font.Items(9)->Name(), nine);
  r.Redo();
  EXPECT_EQ(font.Count(), count + 4);
  EXPECT_EQ(font.Items(12)->Name(), "_12");
  EXPECT_EQ(SelectedGlyphs(r), (std::vector<int32_t>{5, 6, 11, 12}));

  // An empty selection inserts nothing before it, and records a count of 0.
  r.Select({});
  ASSERT_TRUE(r.Run<TActionFontGlyphNew>(TActionType::atFontGlyphNew, [](TActionFontGlyphNew& a) {
    a.fInsertGlyphTarget = TInsertGlyphTarget::igtBefore;
    a.fCount = 3;
  }));
  EXPECT_EQ(font.Count(), count + 4);
}

// "Aacute" uses "A": deleting "A" decomposes it there; undo brings back
// both "A" and the component, and the mapping of U+0041.
TEST(GlyphDeletionActions, DeletingAComponentGlyphDecomposesItsUsersAndUndoRestoresBoth) {
  TFontActionRunner r(kDejaVuSansGlyphs);
  TFontContainer& font = r.Font();
  const int count = font.Count();
  const int a = r.Glyph("A");
  const int aacute = r.Glyph("Aacute");
  // Looks the glyph up by name on each call, because deleting a glyph shifts the indexes of those
  // behind it.
  auto components = [&] {
    TOutlineElements& elements = font.Items(r.Glyph("Aacute"))->Layers().DefaultMaster()->Outline().Elements();
    int n = 0;
    for (int i = 0; i < elements.Count(); ++i) n += elements[i]->AsComponent() ? 1 : 0;
    return n;
  };
  const int before = components();
  ASSERT_GT(before, 0);
  r.Select({a});
  ASSERT_TRUE(r.Run<TActionFontDeleteGlyphs>(TActionType::atFontDeleteGlyphs));
  EXPECT_EQ(font.Count(), count - 1);
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x41), -1);
  // Asks for fewer components, not for none: components that use glyphs other than A may stay.
  EXPECT_LT(components(), before);
  EXPECT_TRUE(SelectedGlyphs(r).empty());
  r.Undo();
  EXPECT_EQ(font.Count(), count);
  EXPECT_EQ(font.Items(a)->Name(), "A");
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x41), a);
  // The restored glyph has to go back to its old place, or the glyphs behind it would keep shifted
  // indexes.
  EXPECT_EQ(r.Glyph("Aacute"), aacute);
  EXPECT_EQ(components(), before);
  EXPECT_EQ(SelectedGlyphs(r), (std::vector<int32_t>{a}));
  r.Redo();
  EXPECT_EQ(font.Count(), count - 1);
  r.Undo();
  EXPECT_EQ(components(), before);

  // Nothing selected: refused before anything is recorded.
  const int steps = r.UndoCount();
  r.Select({});
  // The call returns true although no step is added, so its result alone does not tell whether
  // something was recorded.
  EXPECT_TRUE(r.Run<TActionFontDeleteGlyphs>(TActionType::atFontDeleteGlyphs));
  EXPECT_EQ(r.UndoCount(), steps);
}

}  // namespace
}  // namespace vf
