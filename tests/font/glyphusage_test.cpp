// What the outermost EndUpdate works out before it tells the listeners:
// usage flags, automatic attachment and linked metrics; and the steps that
// move glyphs in the list and take deleted glyphs out of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/fonteventmanager.h"
#include "font/glyphcontainer.h"
#include "font/univarsequences.h"
#include "layout/opentypefeatureset.h"
#include "outline/compositemember.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/metricsexpression.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"

namespace vf {
namespace {

using GF = TGlyphContainerFlag;
using GS = TGlyphContainerState;

// Lists the glyph names of the glyph-list events.
class TListRecorder : public IFontContainerEventListener {
public:
  void BeginDispatch(TFontContainerEventManager&) override {}
  void EndDispatch(TFontContainerEventManager&) override {}
  void FontChanged(TFontContainerEventManager&, TFontChangeStates) override {}
  void GlyphsInserted(TFontContainerEventManager&, const TGlyphContainerList& g) override { Note("Inserted", g); }
  void GlyphsChanged(TFontContainerEventManager&, const TGlyphContainerList& g) override { Note("Changed", g); }
  void GlyphsDeleted(TFontContainerEventManager&, const TGlyphContainerList& g) override { Note("Deleted", g); }
  void GlyphPropertiesChanged(TFontContainerEventManager&, const TGlyphContainerList& g) override {
    Note("Properties", g);
  }
  void GlyphOutlineSelectionChanged(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphSyncSelection(TFontContainerEventManager&) override {}
  std::vector<std::string> Log;

private:
  void Note(const std::string& aEvent, const TGlyphContainerList& aGlyphs) {
    std::string line = aEvent;
    for (const TGlyphContainer* g : aGlyphs) line += " " + g->fName;
    Log.push_back(line);
  }
};

// A new font with the named glyphs after .notdef and space; the bracket
// that made them is over.
struct TUsageFont {
  explicit TUsageFont(const std::vector<std::string>& aNames) {
    Font.Init(false, 8);
    Font.BeginUpdate();
    for (const std::string& n : aNames) Font.AddGlyph()->SetName(n);
    Font.EndUpdate();
  }
  ~TUsageFont() {
    if (fListening) Font.RemoveListener(&Recorder);
  }
  TGlyphContainer* operator[](const std::string& aName) {
    TGlyphContainer* g = nullptr;
    EXPECT_TRUE(Font.GlyphByName(aName, g)) << aName;
    return g;
  }
  void Listen() {
    Font.AddListener(&Recorder);
    fListening = true;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < Font.Count(); ++i) names.push_back(Font.Items(i)->fName);
    return names;
  }
  TFontContainer Font;
  TListRecorder Recorder;
  bool fListening = false;
};

TGlyphLayerMaster& DefaultLayer(TGlyphContainer* aGlyph) { return *aGlyph->Layers().DefaultMaster(); }

TOutlineComponent* FirstComponent(TGlyphContainer* aGlyph, int aSkip = 0) {
  TOutlineBase& outline = DefaultLayer(aGlyph).Outline();
  for (int32_t i = 0; i < outline.Elements().Count(); ++i)
    if (TOutlineComponent* c = outline.Elements()[i]->AsComponent(); c && aSkip-- == 0) return c;
  return nullptr;
}

TEST(GlyphUsage, MembershipFlagsFollowComponentsColourLayersAndSequences) {
  TUsageFont f({"a", "b", "c", "composite", "colour"});
  f.Font.BeginUpdate();
  ASSERT_TRUE(DefaultLayer(f["composite"]).Outline().AddGlyphMember(f["a"]));
  f["colour"]->ColorGlyphs().Add(f["b"], 0);
  f.Font.UniVarSequences().AddSequence(0x61, 0xFE00, f["c"]);
  // A layout flag without any lookup behind it does not survive the pass.
  f["c"]->DoFlagChange({GF::gfOTLFGSUB, GF::gfUsedBy}, {});
  f.Font.EndUpdate();
  EXPECT_TRUE(f["a"]->Flags().Contains(GF::gfIsCompositeGlyphMember));
  EXPECT_TRUE(f["b"]->Flags().Contains(GF::gfIsColorGlyphMember));
  EXPECT_TRUE(f["c"]->Flags().Contains(GF::gfUVS));
  EXPECT_FALSE(f["c"]->Flags().Contains(GF::gfOTLFGSUB));
  EXPECT_TRUE(f["c"]->Flags().Contains(GF::gfUsedBy));  // set and cleared by its users only
  for (const char* unmapped : {"a", "b", "c"}) EXPECT_TRUE(f[unmapped]->IsUsed()) << unmapped;
  EXPECT_FALSE(f["composite"]->IsUsed());

  // Marked components are what gfUsedBy is for.
  f.Font.BeginUpdate();
  f["a"]->DoFlagChange({GF::gfUsedBy}, {});
  EXPECT_TRUE(f["composite"]->ContainsMarkedComponent());
  EXPECT_FALSE(f["colour"]->ContainsMarkedComponent());
  f["b"]->DoFlagChange({GF::gfUsedBy}, {});
  EXPECT_TRUE(f["colour"]->ContainsMarkedComponent());

  // Once the members are gone, so are the flags.
  DefaultLayer(f["composite"]).Outline().Elements().Clear();
  DefaultLayer(f["composite"]).Outline().Changed();
  f["colour"]->ColorGlyphs().Clear();
  f.Font.UniVarSequences().Clear();
  f.Font.EndUpdate();
  for (const char* g : {"a", "b", "c"})
    EXPECT_FALSE(f[g]->Flags().Contains(GF::gfIsCompositeGlyphMember) ||
                 f[g]->Flags().Contains(GF::gfIsColorGlyphMember) || f[g]->Flags().Contains(GF::gfUVS))
        << g;
}

// An auto-attached composite: its mark sits on the base's anchor after the
// bracket in which the base's anchor moved, and the listeners hear of it.
TEST(GlyphUsage, AutoAttachedComponentsFollowTheAnchorsAtTheEndOfTheBracket) {
  TUsageFont f({"a", "acutecomb", "aacute"});
  TGlyphAnchors& anchors = f.Font.GlyphAnchors();
  f.Font.BeginUpdate();
  DefaultLayer(f["a"]).Metrics().InitAW(500);
  TAnchorClass& top = f.Font.GetFeatureSet().fAnchorClasses.CreateClass("top");
  TOTGPOSAnchor& base = anchors.ForceAnchor(f["a"], &top, false, 0, f.Font.DefaultMaster());
  base.fXCoord = 250;
  base.fYCoord = 700;
  TOTGPOSAnchor& mark = anchors.ForceAnchor(f["acutecomb"], &top, true, 0, f.Font.DefaultMaster());
  mark.fXCoord = 50;
  mark.fYCoord = 0;
  TOutlineBase& outline = DefaultLayer(f["aacute"]).Outline();
  ASSERT_TRUE(outline.AddGlyphMember(f["a"]));
  ASSERT_TRUE(outline.AddGlyphMember(f["acutecomb"]));
  f["aacute"]->SetAutoAttach(true);
  EXPECT_TRUE(f["aacute"]->CanAutoAttach());
  f.Font.EndUpdate();
  ASSERT_NE(FirstComponent(f["aacute"], 1), nullptr);
  EXPECT_EQ(FirstComponent(f["aacute"], 1)->Component().offsetX, 200);
  EXPECT_EQ(FirstComponent(f["aacute"], 1)->Component().offsetY, 700);
  EXPECT_TRUE(f["acutecomb"]->Flags().Contains(GF::gfIsCompositeGlyphMember));

  f.Listen();
  f.Font.BeginUpdate();
  anchors.FindAnchor(f["a"], &top, false, 0)->fXCoord = 300;
  f["a"]->AnchorsChanged();
  f.Font.EndUpdate();
  EXPECT_EQ(FirstComponent(f["aacute"], 1)->Component().offsetX, 250);
  EXPECT_EQ(f.Recorder.Log, std::vector<std::string>({"Changed a aacute", "Properties aacute"}));

  // A read-only font leaves its composites where they are.
  f.Font.SetReadOnly(true);
  f.Font.BeginUpdate();
  anchors.FindAnchor(f["a"], &top, false, 0)->fXCoord = 400;
  f["a"]->AnchorsChanged();
  f.Font.EndUpdate();
  EXPECT_EQ(FirstComponent(f["aacute"], 1)->Component().offsetX, 250);
}

TEST(GlyphUsage, LinkedMetricsFollowAnOutlineChangeInTheSameBracket) {
  TUsageFont f({"A", "B"});
  f.Font.BeginUpdate();
  TOutlineMetrics& b = DefaultLayer(f["B"]).Metrics();
  b.SetTarget(TExpressionDestination::edAW, TExpressionTarget::etLayer);
  b.SetExpression(TExpressionDestination::edAW, "=A");
  f.Font.EndUpdate();
  f.Font.BeginUpdate();
  DefaultLayer(f["A"]).Metrics().InitAW(640);
  DefaultLayer(f["A"]).Outline().Changed();
  f.Font.EndUpdate();
  EXPECT_EQ(b.IntValueAW(), 640);

  // Switched off, the metrics stay behind.
  f.Font.SetAutoUpdateLinkedMetrics(false);
  f.Font.BeginUpdate();
  DefaultLayer(f["A"]).Metrics().InitAW(700);
  DefaultLayer(f["A"]).Outline().Changed();
  f.Font.EndUpdate();
  EXPECT_EQ(b.IntValueAW(), 640);
}

// --- glyph order and deletion steps

TEST(GlyphOrderSteps, MoveGlyphShiftsTheGlyphsBetween) {
  struct TCase {
    int From, To;
    const char* Order;
  };
  for (const TCase& c : {TCase{2, 4, "ABDECF"}, TCase{4, 2, "ABECDF"}, TCase{3, 3, "ABCDEF"}, TCase{0, 5, "BCDEFA"}}) {
    TUsageFont f({"A", "B", "C", "D", "E", "F"});
    f.Font.BeginUpdate();
    f.Font.MoveGlyph(c.From + 2, c.To + 2);
    f.Font.EndUpdate();
    std::string order;
    for (int i = 2; i < f.Font.Count(); ++i) {
      order += f.Font.Items(i)->fName;
      EXPECT_EQ(f.Font.Items(i)->GlyphIndex(), i);
    }
    EXPECT_EQ(order, c.Order) << c.From << " to " << c.To;
  }
  TUsageFont f({"A"});
  EXPECT_THROW(f.Font.MoveGlyph(0, 3), EArgumentOutOfRangeException);
  EXPECT_THROW(f.Font.MoveGlyph(-1, 0), EArgumentOutOfRangeException);
  EXPECT_EQ(f.Names(), std::vector<std::string>({".notdef", "space", "A"}));
}

TEST(GlyphOrderSteps, MarkedGlyphsMoveToTheEndInReverse) {
  TUsageFont f({"A", "B", "C"});
  f.Font.BeginUpdate();
  f["A"]->MarkForDeletion();
  f["C"]->MarkForDeletion();
  f.Font.MoveGlyphsMarkedForDeletion();
  EXPECT_EQ(f.Names(), std::vector<std::string>({".notdef", "space", "B", "C", "A"}));
  f.Font.EndUpdate(false);
  EXPECT_EQ(f.Names(), std::vector<std::string>({".notdef", "space", "B"}));
}

// The deleting action's sequence: mark, store the undo data, let the font
// drop what refers to the glyphs, and the bracket's end takes them out.
TEST(GlyphOrderSteps, DeletionAfterTheUndoDataIsStored) {
  TUsageFont f({"A", "B", "C"});
  f.Font.BeginUpdate();
  f.Font.AddCharacter(0x41, 2);
  f.Font.AddCharacter(0x42, 3);
  f["B"]->ColorGlyphs().Add(f["A"], 0);
  f.Font.EndUpdate();
  f.Listen();

  f.Font.BeginUpdate();
  TGlyphContainer* a = f["A"];
  a->MarkForDeletion();
  f.Font.DataForUndoStored();
  EXPECT_FALSE(a->States().Contains(GS::gsStoreDataForUndo));
  EXPECT_TRUE(a->States().Contains(GS::gsDeletePending));
  EXPECT_EQ(a->GlyphIndex(), 4);  // renumbered at its new place
  EXPECT_EQ(f["B"]->GlyphIndex(), 2);
  EXPECT_EQ(f.Font.CharacterByCodepoint(0x41), nullptr);
  EXPECT_EQ(f["B"]->ColorGlyphs().Count(), 0);

  TGlyphListEx taken;
  f.Font.ExtractDeletedGlyphs(taken);
  ASSERT_EQ(taken.Count(), 1);
  EXPECT_EQ(taken[0], a);
  f.Font.ExtractDeletedGlyphs(taken);  // nothing pending any more
  EXPECT_EQ(taken.Count(), 1);
  f.Font.EndUpdate();
  EXPECT_EQ(f.Names(), std::vector<std::string>({".notdef", "space", "B", "C"}));
  EXPECT_EQ(f.Font.GlyphIndexByCodepoint(0x42), 2);
  // Taken out by hand, the glyph was not the bracket's to report.
  EXPECT_EQ(f.Recorder.Log, std::vector<std::string>({"Properties B"}));
}

TEST(GlyphOrderSteps, SetGlyphCountMakesTheGlyphsOfAnEmptyFont) {
  TFontContainer font;
  font.BeginUpdate();
  font.SetGlyphCount(5);
  ASSERT_EQ(font.Count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(font.Items(i)->GlyphIndex(), i);
    EXPECT_TRUE(font.Items(i)->States().Contains(GS::gsNew));
  }
  font.ResetGlyphStates();
  EXPECT_TRUE(font.Items(0)->States().Empty());
  // The glyphs of a font that has some may be referred to: never cut.
  EXPECT_THROW(font.SetGlyphCount(2), FontException);
  EXPECT_EQ(font.Count(), 5);
  font.EndUpdate();

  TFontContainer none;
  none.SetGlyphCount(0);
  EXPECT_EQ(none.Count(), 0);
}

}  // namespace
}  // namespace vf
