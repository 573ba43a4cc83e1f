// Auto-attached composites: bases by advance width and kerning, right to
// left, marks on anchors (stacked, on ligature components, without a class),
// every master laid out from the same masters of its parts, the cursive
// entry in every master, nested auto-attached composites.
#include <gtest/gtest.h>

#include <set>

#include "foundation/unicodereferencedata.h"
#include "outline/compositepositioning.h"
#include "anchortestfont.h"

namespace vf::test {
namespace {

class TPositionFont;

// A glyph as the font container gives it: positioning once per pass with its
// anchors locked meanwhile.
class TPositionGlyph : public TAnchorTestGlyph {
public:
  // Defined below the font class, because it needs the font's members.
  TPositionGlyph(TPositionFont* aFont, int32_t aIndex, std::string aName);
  int32_t GetPreferredCodePoint() override { return fCodePoint; }
  bool AutoAttach() const override { return fAutoAttach; }
  void DoPositionGlyphMembers() override;
  TCompositeLayoutFont* CompositeLayoutFont() override;

  TPositionFont* fPositionFont;
  // -1 stands for a glyph without a code point.
  int32_t fCodePoint = -1;
  bool fAutoAttach = false;
  // Counts the layouts that really ran; calls that return early do not add to it.
  int fPositioned = 0;
};

// Stands in for a prepared kerning lookup: it gives one fixed value or raises, as the test asks.
class TPairRun : public TPairKerningRun {
public:
  TPairRun(int32_t aValue, bool aFails) : fValue(aValue), fFails(aFails) {}
  bool ApplyKern(int32_t& aXAdvance, int32_t& aXPlacement) override {
    if (fFails) throw FontException("lookup failed");
    // Both outputs get the value, and true is returned even when it is 0.
    aXAdvance = aXPlacement = fValue;
    return true;
  }
  int32_t fValue;
  bool fFails;
};

class TPositionFont : public TAnchorTestFont, public TCompositeLayoutFont {
public:
  // The first width goes to the default master and later ones to bold. With a single width no bold
  // layer is made, and the bold master itself may not exist.
  TPositionGlyph* AddGlyph(const std::string& aName, std::initializer_list<int> aWidths, int32_t aCodePoint = -1) {
    auto g = std::make_unique<TPositionGlyph>(this, fFont.GlyphCount(), aName);
    // The raw pointer stays valid after the move, because the vector owns the glyph by pointer and
    // can grow without moving the glyph.
    TPositionGlyph* result = g.get();
    fFont.fGlyphs.push_back(std::move(g));
    result->fCodePoint = aCodePoint;
    int i = 0;
    for (int w : aWidths) {
      TGlyphLayerMaster& l = result->fLayers.AddMaster(i++ == 0 ? Default() : Bold());
      l.Metrics().InitAW(w);
    }
    return result;
  }
  // Marks have zero width in both masters, so they cannot add to the advance of a composite.
  TPositionGlyph* AddMark(const std::string& aName) {
    TPositionGlyph* g = AddGlyph(aName, {0, 0});
    fMarks.insert(g);
    return g;
  }
  // Starts with a default layer of width 0 that holds the parts. The offsets, the advance and the
  // layers of other masters are left to the positioning. Auto-attach is switched on once the parts
  // are in.
  TPositionGlyph* AddComposite(const std::string& aName, std::initializer_list<TPositionGlyph*> aParts) {
    TPositionGlyph* g = AddGlyph(aName, {0});
    for (TPositionGlyph* p : aParts) EXPECT_TRUE(g->fLayers[0].Outline().AddGlyphMember(p));
    g->fAutoAttach = true;
    return g;
  }
  // Adds the bold master on first use, so a test that never asks for it works with one master.
  TFontMaster* Bold() {
    if (!fBold) fBold = &AddBold();
    return fBold;
  }
  TAnchorClass& Class(const std::string& aName) { return fClasses.ForceClass(aName); }
  void Anchor(TGlyphAccess* aGlyph, const std::string& aClass, bool aMark, int aComponent, TFontMaster* aMaster,
              int16_t x, int16_t y) {
    SetAnchor(fAnchors.ForceAnchor(aGlyph, &Class(aClass), aMark, aComponent, aMaster), x, y);
  }
  // Reads an anchor at a master's location as text. The class goes through ForceClass, so asking
  // for an unknown name creates that class and gives "none".
  std::string AnchorAt(TGlyphAccess* aGlyph, const std::string& aClass, bool aMark, int aComponent,
                       TFontMaster* aMaster) {
    return AnchorText(fAnchors.FindAnchor(aGlyph, &Class(aClass), aMark, aComponent, Design().MasterLayer(aMaster)));
  }
  // A new update pass.
  void NewPass() {
    // Clearing the states removes the processed mark, without which the next call to
    // DoPositionGlyphMembers would return at once.
    for (auto& g : fFont.fGlyphs) static_cast<TPositionGlyph*>(g.get())->fStates.Clear();
  }

  // TAnchorFont
  TGlyphOpenTypeType UsedOpenTypeType(TGlyphAccess& aGlyph) override {
    // Marks are tested first, so a glyph listed in both sets counts as a mark.
    return fMarks.contains(&aGlyph) ? TGlyphOpenTypeType::gotMark : TAnchorTestFont::UsedOpenTypeType(aGlyph);
  }
  // TCompositeLayoutFont
  TGlyphAnchors& Anchors() override { return fAnchors; }
  // The run depends on the pair alone and not on the layer, so a kerning value applies alike in
  // all masters. An unlisted pair gets 0.
  std::unique_ptr<TPairKerningRun> PreparePairRun(TGlyphAccess& aFirst, TGlyphAccess& aSecond,
                                                  const TBaseLayer*) override {
    const auto it = fKerning.find({&aFirst, &aSecond});
    return std::make_unique<TPairRun>(it == fKerning.end() ? 0 : it->second, fKerningFails);
  }
  int32_t MarkCodePointHint(TGlyphAccess&) override { return -1; }

  TFontMaster* fBold = nullptr;
  std::set<const TGlyphAccess*> fMarks;
  // The key is ordered: a value for A before V says nothing about V before A.
  std::map<std::pair<const TGlyphAccess*, const TGlyphAccess*>, int32_t> fKerning;
  bool fKerningFails = false;
};

TPositionGlyph::TPositionGlyph(TPositionFont* aFont, int32_t aIndex, std::string aName)
    : TAnchorTestGlyph(aFont, &aFont->fFont, aIndex, std::move(aName)), fPositionFont(aFont) {}

void TPositionGlyph::DoPositionGlyphMembers() {
  // A second call in the same pass ends here, so a part shared by several composites is laid out
  // once.
  if (fStates.Contains(TGlyphContainerState::gsAutoAttachProcessed)) return;
  fStates.Include(TGlyphContainerState::gsPropertyChanged);
  // Set before the work starts, so that a call that comes back to this glyph during its own layout
  // returns early.
  fStates.Include(TGlyphContainerState::gsAutoAttachProcessed);
  ++fPositioned;
  // The glyph's own anchors stay locked exactly as long as its layers are laid out.
  fPositionFont->fAnchors.LockAnchors(this, true);
  fLayers.DoPositionGlyphMembers();
  fPositionFont->fAnchors.LockAnchors(this, false);
}

TCompositeLayoutFont* TPositionGlyph::CompositeLayoutFont() { return fPositionFont; }

// The offsets of the components of a composite's layer, "x,y" each.
std::vector<std::string> Offsets(TGlyphLayerMaster& aLayer) {
  std::vector<std::string> r;
  // Other outline elements are skipped, and the offsets are cut to whole numbers before they are
  // compared.
  TOutlineElements& e = aLayer.Outline().Elements();
  for (int32_t i = 0; i < e.Count(); ++i)
    if (TOutlineComponent* c = e.Items(i)->AsComponent())
      r.push_back(std::to_string(int(c->Component().offsetX)) + "," + std::to_string(int(c->Component().offsetY)));
  return r;
}

using Texts = std::vector<std::string>;

TEST(CompositePositioning, BasesFollowByAdvanceAndKerningInEveryMaster) {
  struct Case {
    const char* what;
    int32_t kern;
    bool fails;
    Texts regular, bold;
    int aw, awBold;
  };
  // With a kern of -50, V starts at 500 - 50 = 450 and the advance is 450 + 600 = 1050; in bold it
  // is 520 - 50 = 470 and 470 + 640 = 1110. A lookup that raises must give the same layout as no
  // kerning.
  const Case cases[] = {
      {"no kerning", 0, false, {"0,0", "500,0"}, {"0,0", "520,0"}, 1100, 1160},
      {"kerned", -50, false, {"0,0", "450,0"}, {"0,0", "470,0"}, 1050, 1110},
      {"the kern feature fails", -50, true, {"0,0", "500,0"}, {"0,0", "520,0"}, 1100, 1160},
  };
  for (const Case& c : cases) {
    TPositionFont f;
    TPositionGlyph* a = f.AddGlyph("A", {500, 520});
    TPositionGlyph* v = f.AddGlyph("V", {600, 640});
    TPositionGlyph* av = f.AddComposite("A_V", {a, v});
    f.fKerning[{a, v}] = c.kern;
    f.fKerningFails = c.fails;
    av->DoPositionGlyphMembers();
    // The composite began with a default layer only; the bold one comes from its parts.
    ASSERT_EQ(av->fLayers.Count(), 2) << c.what;
    TGlyphLayerMaster& regular = *av->fLayers.FindByMaster(f.Default());
    TGlyphLayerMaster& bold = *av->fLayers.FindByMaster(f.Bold());
    EXPECT_EQ(Offsets(regular), c.regular) << c.what;
    EXPECT_EQ(Offsets(bold), c.bold) << c.what;
    EXPECT_EQ(regular.Metrics().IntValueAW(), c.aw) << c.what;
    EXPECT_EQ(bold.Metrics().IntValueAW(), c.awBold) << c.what;
  }
}

TEST(CompositePositioning, ACursiveJoinLeftToRightPutsThePenAfterTheJoinedGlyph) {
  TPositionFont f;
  TPositionGlyph* a = f.AddGlyph("a", {500});
  TPositionGlyph* b = f.AddGlyph("b", {600});
  SetAnchor(f.fAnchors.ForceExit(a, f.Default()), 480, 100);
  SetAnchor(f.fAnchors.ForceEntry(b, f.Default()), 20, 90);
  TPositionGlyph* ab = f.AddComposite("a_b", {a, b});
  f.fKerning[{a, b}] = -200;  // a join does not kern
  ab->DoPositionGlyphMembers();
  // The entry of b is laid on the exit of a: 480 - 20 = 460 and 100 - 90 = 10. With the kern of
  // -200 the x would differ.
  EXPECT_EQ(Offsets(ab->fLayers[0]), (Texts{"0,0", "460,10"}));
  // The pen goes on from where b was put: 460 + 600 = 1060, less than the 1100 of the two widths.
  EXPECT_EQ(ab->fLayers[0].Metrics().IntValueAW(), 1060);
}

// Bidirectional classes for the glyphs of the right-to-left test.
struct HebrewData {
  // Takes the shared table over before the constructor body loads its two lines, so the destructor
  // can put it back for the tests that follow.
  TUnicodeNames saved = std::move(MutableUnicodeNames());
  HebrewData() {
    // The R field makes both letters right-to-left, and this is what turns the layout direction.
    MutableUnicodeNames().LoadFromLines({"05D0;HEBREW LETTER ALEF;Lo;0;R;;;;;N;;;;;",
                                         "05D1;HEBREW LETTER BET;Lo;0;R;;;;;N;;;;;"});
  }
  ~HebrewData() { MutableUnicodeNames() = std::move(saved); }
};

TEST(CompositePositioning, RightToLeftLettersAreLaidOutLeftwardsAndTheirAnchorsGoAlong) {
  HebrewData data;
  // Without this entry the letters would have no direction, and the failures below would be hard
  // to read.
  ASSERT_NE(UnicodeNames().GetUnicodeCodePointInfo(0x05D0), nullptr);
  TPositionFont f;
  TPositionGlyph* alef = f.AddGlyph("alef", {500}, 0x05D0);
  TPositionGlyph* bet = f.AddGlyph("bet", {600}, 0x05D1);
  f.Anchor(alef, "top", false, 0, f.Default(), 250, 700);
  TPositionGlyph* word = f.AddComposite("alef_bet", {alef, bet});
  f.Anchor(word, "drawn", false, 0, f.Default(), 10, 20);  // drawn on the composite itself

  // The second pass starts from a composite that is already laid out. It must give the same result
  // and not shift the anchors again.
  for (int pass = 0; pass < 2; ++pass) {
    f.NewPass();
    word->DoPositionGlyphMembers();
    TGlyphLayerMaster& l = word->fLayers[0];
    // The last letter stands leftmost: bet at 0 with width 600, then alef at 600, which makes an
    // advance of 1100.
    EXPECT_EQ(Offsets(l), (Texts{"600,0", "0,0"}));
    EXPECT_EQ(l.Metrics().IntValueAW(), 1100);
    // The anchor came from alef and moved with it: 250 + 600 = 850. The one drawn on the composite
    // itself must not move.
    EXPECT_EQ(f.AnchorAt(word, "top", false, 0, f.Default()), "850,700");
    EXPECT_EQ(f.AnchorAt(word, "drawn", false, 0, f.Default()), "10,20");
  }
}

TEST(CompositePositioning, AMarkSitsOnTheBaseAnchorInEveryMaster) {
  TPositionFont f;
  TPositionGlyph* a = f.AddGlyph("A", {600, 640});
  TPositionGlyph* acute = f.AddMark("acutecomb");
  f.Anchor(a, "top", false, 0, f.Default(), 250, 700);
  f.Anchor(a, "top", false, 0, f.Bold(), 270, 720);
  f.Anchor(acute, "top", true, 0, f.Default(), 100, 500);
  f.Anchor(acute, "top", true, 0, f.Bold(), 110, 510);
  TPositionGlyph* aacute = f.AddComposite("Aacute", {a, acute});
  aacute->DoPositionGlyphMembers();

  ASSERT_EQ(aacute->fLayers.Count(), 2);
  // A mark is moved until its anchor meets the base's: 250 - 100 = 150 and 700 - 500 = 200. Bold
  // uses its own anchors: 270 - 110 = 160 and 720 - 510 = 210.
  EXPECT_EQ(Offsets(*aacute->fLayers.FindByMaster(f.Default())), (Texts{"0,0", "150,200"}));
  EXPECT_EQ(Offsets(*aacute->fLayers.FindByMaster(f.Bold())), (Texts{"0,0", "160,210"}));
  // The advance is that of the base in bold; the mark adds nothing.
  EXPECT_EQ(aacute->fLayers.FindByMaster(f.Bold())->Metrics().IntValueAW(), 640);
  // The composite passes on the base's anchor, so that it can carry further marks itself.
  EXPECT_EQ(f.AnchorAt(aacute, "top", false, 0, f.Bold()), "270,720");
}

TEST(CompositePositioning, MarksStackAttachToLigatureComponentsOrAreReset) {
  TPositionFont f;
  TPositionGlyph* a = f.AddGlyph("A", {600, 600});
  TPositionGlyph* acute = f.AddMark("acutecomb");
  TPositionGlyph* grave = f.AddMark("gravecomb");
  TPositionGlyph* cedilla = f.AddMark("cedillacomb");
  f.Anchor(a, "top", false, 0, f.Default(), 250, 700);
  f.Anchor(acute, "top", true, 0, f.Default(), 100, 500);
  // A base anchor on the mark, beside its mark anchor, lets the next mark stack on top of it.
  f.Anchor(acute, "top", false, 0, f.Default(), 100, 800);
  f.Anchor(grave, "top", true, 0, f.Default(), 50, 500);
  // A has no anchor of class "bottom", so this mark finds nothing to attach to.
  f.Anchor(cedilla, "bottom", true, 0, f.Default(), 0, 0);
  TPositionGlyph* stacked = f.AddComposite("Aacutegrave", {a, acute, grave, cedilla});
  stacked->DoPositionGlyphMembers();
  // The acute at 150,200 brings its upper anchor to 250,1000, and the grave lands at 250 - 50 =
  // 200 and 1000 - 500 = 500. The cedilla is reset to 0,0.
  EXPECT_EQ(Offsets(stacked->fLayers[0]), (Texts{"0,0", "150,200", "200,500", "0,0"}));
  // The free anchor is the one of the acute in its new place, not the base's 250,700.
  EXPECT_EQ(f.AnchorAt(stacked, "top", false, 0, f.Default()), "250,1000");

  TPositionGlyph* marksOnly = f.AddComposite("acutegravecomb", {acute, grave});  // the first mark is the base
  marksOnly->DoPositionGlyphMembers();
  // The acute stays at 0,0, so its own upper anchor counts: 100 - 50 = 50 and 800 - 500 = 300.
  EXPECT_EQ(Offsets(marksOnly->fLayers[0]), (Texts{"0,0", "50,300"}));

  TPositionGlyph* ffi = f.AddGlyph("f_f_i", {900, 900});
  f.fLigatures[ffi] = 3;
  // Places the anchors of the three components at x 100, 400 and 700.
  for (int k = 0; k < 3; ++k) f.Anchor(ffi, "top", false, k, f.Default(), int16_t(100 + 300 * k), 700);
  TPositionGlyph* m = f.AddMark("dotaccentcomb");
  f.Anchor(m, "top", true, 0, f.Default(), 0, 0);
  // The same mark three times: the marks go to successive components instead of all to the first.
  // Its own anchor is at 0,0, so the offsets equal the component anchors.
  TPositionGlyph* dotted = f.AddComposite("f_f_i.dots", {ffi, m, m, m});
  dotted->DoPositionGlyphMembers();
  EXPECT_EQ(Offsets(dotted->fLayers[0]), (Texts{"0,0", "100,700", "400,700", "700,700"}));
}

TEST(CompositePositioning, TheFirstBasesEntryReachesEveryMasterAndNestedCompositesComeFirst) {
  TPositionFont f;
  TPositionGlyph* a = f.AddGlyph("a.init", {500, 520});
  SetAnchor(f.fAnchors.ForceEntry(a, f.Default()), 0, 300);
  SetAnchor(f.fAnchors.ForceEntry(a, f.Bold()), 5, 310);
  TPositionGlyph* b = f.AddGlyph("b", {400, 440});
  TPositionGlyph* inner = f.AddComposite("a_b", {a, b});
  // The first part is itself auto-attached, so it has to be laid out before its width and anchors
  // can be used here.
  TPositionGlyph* outer = f.AddComposite("a_b_b", {inner, b});
  outer->DoPositionGlyphMembers();

  // Laying out the outer composite positioned the inner one, without a call from the test.
  EXPECT_EQ(inner->fPositioned, 1);
  EXPECT_EQ(AnchorText(f.fAnchors.FindEntry(inner, f.Design().MasterLayer(f.Default()))), "0,300");
  EXPECT_EQ(AnchorText(f.fAnchors.FindEntry(inner, f.Design().MasterLayer(f.Bold()))), "5,310");
  // The entry travels two levels, from a.init through the inner composite to the outer one, with
  // the bold values kept apart.
  EXPECT_EQ(AnchorText(f.fAnchors.FindEntry(outer, f.Design().MasterLayer(f.Bold()))), "5,310");
  // The bold width of the inner composite is 520 + 440 = 960, where the last b begins.
  EXPECT_EQ(Offsets(*outer->fLayers.FindByMaster(f.Bold())), (Texts{"0,0", "960,0"}));
  outer->DoPositionGlyphMembers();  // the same pass
  // The states were not cleared, so neither composite is laid out again.
  EXPECT_EQ(inner->fPositioned, 1);
}

}  // namespace
}  // namespace vf::test
