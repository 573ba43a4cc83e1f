/*
 * Runs operations that reach across the glyphs of a font: decomposing and flattening components,
 * clearing component cycles, converting curves, renumbering palette entries and setting up
 * drawing. AddBox and AddComponent build outlines from boxes with round coordinates, so the
 * expected bounds and counts can be worked out by hand. Glyphs refer to one another through
 * components and colour layers, so a glyph must exist before another can use it. The fixtures
 * close their own update before a test opens the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "font/colorglyphs.h"
#include "font/fonteventmanager.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/globalmetrics.h"
#include "foundation/exceptions.h"
#include "foundation/parallel.h"
#include "geometry/contour.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "support/fixtures.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

// Four on-curve corners, clockwise from the lower left, in a quadratic contour; the conversion
// tests count on that type. Changed comes last because the points go straight into the contour,
// past the outline.
void AddBox(TOutlineBase& aOutline, double aLeft, double aBottom, double aRight, double aTop) {
  TContour& c = aOutline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  c.AddNewPointDouble(aLeft, aBottom, true);
  c.AddNewPointDouble(aLeft, aTop, true);
  c.AddNewPointDouble(aRight, aTop, true);
  c.AddNewPointDouble(aRight, aBottom, true);
  aOutline.Changed();
}

// The matrix is given row by row, with the horizontal shift third: {1, 0, 300, 0, 1, 0, 0, 0, 1}
// moves a component 300 to the right. Glyph and matrix are set before the outline is told of the
// change.
void AddComponent(TOutlineBase& aOutline, TGlyphContainer& aGlyph, const TCM& aMatrix) {
  TCompositeMember& m = aOutline.Elements().AddComponent()->Component();
  m.SetGlyph(&aGlyph);
  m.SetMatrix(aMatrix);
  aOutline.Changed();
}

const TCM kPlain{1, 0, 0, 0, 1, 0, 0, 0, 1};

// A font with a drawn glyph "box" and glyphs made of it: scaled, two
// overlapping copies, one plain copy, and a glyph of that copy.
struct TComponentFont {
  TComponentFont() {
    Font.Init(false, 8);
    Font.BeginUpdate();
    Box = Glyph("box");
    AddBox(Outline(Box), 0, 0, 100, 100);
    Scaled = Glyph("scaled");
    AddComponent(Outline(Scaled), *Box, {2, 0, 0, 0, 2, 0, 0, 0, 1});
    Overlapping = Glyph("overlapping");
    AddComponent(Outline(Overlapping), *Box, kPlain);
    // Shifted by 50 while the box is 100 wide, so the copies share the strip from 50 to 100.
    AddComponent(Outline(Overlapping), *Box, {1, 0, 50, 0, 1, 0, 0, 0, 1});
    Plain = Glyph("plain");
    AddComponent(Outline(Plain), *Box, kPlain);
    Nested = Glyph("nested");
    // Uses "plain" and not the box, which gives the flattening test two levels and the test of
    // direct users a glyph that must stay as it is.
    AddComponent(Outline(Nested), *Plain, {1, 0, 300, 0, 1, 0, 0, 0, 1});
    Font.EndUpdate(false);
  }
  TGlyphContainer* Glyph(const std::string& aName) {
    TGlyphContainer* g = Font.AddGlyph();
    g->SetName(aName);
    return g;
  }
  static TOutlineBase& Outline(TGlyphContainer* aGlyph) { return aGlyph->Layers().DefaultMaster()->Outline(); }
  static bool HasComponents(TGlyphContainer* aGlyph) { return Outline(aGlyph).HasComposites(); }
  TFontContainer Font;
  TGlyphContainer *Box, *Scaled, *Overlapping, *Plain, *Nested;
};

TEST(FontGlyphOps, ComponentActionsDecomposeTheGlyphsTheyName) {
  using CA = TComponentAction;
  struct TCase {
    CA Action;
    bool Scaled, Overlapping, Plain;  // still has components afterwards
  };
  // The plain copy is neither scaled nor overlapping, so only comDecomposeAll reaches it;
  // comDecomposeOverScal joins the two conditions before it.
  const TCase cases[] = {
      {CA::comNoChange, true, true, true},
      {CA::comDecomposeScaled, false, true, true},
      {CA::comDecomposeOverlapping, true, false, true},
      {CA::comDecomposeOverScal, false, false, true},
      {CA::comDecomposeAll, false, false, false},
  };
  for (const TCase& c : cases) {
    TComponentFont f;
    f.Font.BeginUpdate();
    f.Font.ProcessComponentAction(c.Action);
    f.Font.EndUpdate();
    const int action = static_cast<int>(c.Action);
    EXPECT_EQ(f.HasComponents(f.Scaled), c.Scaled) << action;
    EXPECT_EQ(f.HasComponents(f.Overlapping), c.Overlapping) << action;
    EXPECT_EQ(f.HasComponents(f.Plain), c.Plain) << action;
  }
  // Decomposed outlines keep the shape: the scaled box spans 200 units.
  TComponentFont f;
  f.Font.ProcessComponentAction(CA::comDecomposeAll);
  EXPECT_DOUBLE_EQ(TComponentFont::Outline(f.Scaled).BoundingBoxInk().Right, 200);
}

TEST(FontGlyphOps, FlatteningLeavesOneLevelOfComponents) {
  // "nested" uses "plain", which uses the box. Flattening joins the two shifts, 300 and 0, and
  // points "nested" straight at the box; the part stays a component instead of becoming contours.
  TComponentFont f;
  f.Font.FlattenComponents();
  TOutlineBase& nested = TComponentFont::Outline(f.Nested);
  ASSERT_EQ(nested.Elements().Count(), 1);
  const TOutlineComponent* member = nested.Elements()[0]->AsComponent();
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->Component().GetGlyph(), f.Box);
  EXPECT_DOUBLE_EQ(nested.BoundingBoxInk().Left, 300);
}

TEST(FontGlyphOps, OnlyTheDefaultLayersOfGlyphsThatUseTheGlyphAreDecomposed) {
  TComponentFont f;
  TVariationAxis& axis = f.Font.AddVariationAxis(-1, false);
  axis.InitByTag(TTag("wght"));
  TFontMaster& bold = f.Font.FontMasters().AddMaster(TVarTuple{1});
  // The bold layer uses the box just as the default layer does, so only its master keeps it from
  // being decomposed.
  TGlyphLayerMaster& boldLayer = f.Plain->Layers().ForceMaster(&bold, false);
  AddComponent(boldLayer.Outline(), *f.Box, kPlain);
  f.Font.DecomposeCompositesThatUseGlyph(f.Box->GlyphIndex());
  EXPECT_FALSE(f.HasComponents(f.Plain));
  EXPECT_FALSE(f.HasComponents(f.Scaled));
  EXPECT_TRUE(boldLayer.Outline().HasComposites());
  EXPECT_TRUE(f.HasComponents(f.Nested));  // it uses "plain", not the box itself
}

TEST(FontGlyphOps, ATwoMasterChainStoredTopFirstBecomesCubicInEachMasterOnASmallStack) {
  // Glyph 2 tops a chain of 20,000 composites, each using the glyph after
  // it, the last the box; each link moves its component by 1 in the
  // default master and by 2 in the bold one, where the box is twice as
  // wide. One link halfway down has no bold layer: read there, it is its
  // default layer, moved by 1 (made as its default layer is, which asks
  // whether its component reaches it, through the half of the chain below).
  // Made cubic, every layer of every link is the box of its master moved
  // by what the links from it down add up to.
  constexpr int kDepth = 20000, kSparse = kDepth / 2;
  TFontContainer font;
  font.Init(false, 8);
  font.BeginUpdate();
  font.AddVariationAxis(-1, false).InitByTag(TTag("wght"));
  TFontMaster& bold = font.FontMasters().AddMaster(TVarTuple{1});
  const int first = font.Count();
  std::vector<TGlyphContainer*> links;
  // The glyphs are made in a first pass since each link refers to the one after it. The top of the
  // chain thereby gets the lowest index of the chain, and a conversion in glyph order meets it
  // while the whole chain below is still made of components.
  for (int i = 0; i < kDepth; ++i) {
    links.push_back(font.AddGlyph());
    links.back()->SetName("c" + std::to_string(i));
  }
  TGlyphContainer* box = font.AddGlyph();
  box->SetName("box");
  AddBox(box->Layers().DefaultMaster()->Outline(), 0, 0, 100, 100);
  AddBox(box->Layers().ForceMaster(&bold, false).Outline(), 0, 0, 200, 100);
  for (int i = 0; i < kDepth; ++i) {
    TGlyphContainer& below = i + 1 < kDepth ? *links[static_cast<size_t>(i) + 1] : *box;
    AddComponent(links[static_cast<size_t>(i)]->Layers().DefaultMaster()->Outline(), below,
                 {1, 0, 1, 0, 1, 0, 0, 0, 1});
    if (i != kSparse)
      AddComponent(links[static_cast<size_t>(i)]->Layers().ForceMaster(&bold, false).Outline(), below,
                   {1, 0, 2, 0, 1, 0, 0, 0, 1});
  }
  font.EndUpdate(false);
  ASSERT_EQ(links[0]->GlyphIndex(), first);

  // A walk that called itself once per link would need 20,000 nested calls, far more than a small
  // stack is meant to hold.
  test::OnSmallStack([&] {
    font.BeginUpdate();
    font.ForceCubicBezierCurves();
    font.EndUpdate(false);
  });
  // Sums from the bottom up: the last link is moved by 1 and 2, the top by 20,000 and 39,999, one
  // short of double because the sparse link adds only 1 in bold. The links above it carry this,
  // though it has no bold layer itself.
  int shift = 0, boldShift = 0;
  for (int i = kDepth - 1; i >= 0; --i) {
    TGlyphContainer& link = *links[static_cast<size_t>(i)];
    shift += 1;
    boldShift += i == kSparse ? 1 : 2;
    TGlyphLayerMaster* boldLayer = link.Layers().FindByMaster(&bold);
    ASSERT_EQ(boldLayer != nullptr, i != kSparse) << i;
    for (const auto& [layer, width, moved] :
         {std::tuple{link.Layers().DefaultMaster(), 100, shift}, {boldLayer, 200, boldShift}}) {
      if (!layer) continue;
      TOutlineBase& outline = layer->Outline();
      ASSERT_FALSE(outline.HasComposites()) << i;
      ASSERT_EQ(outline.NumberOfContours(), 1) << i;
      ASSERT_EQ(outline.Elements().OutlineContours()[0]->BezierCurve(), TBezierCurve::bcCubicCFF) << i;
      const TDoubleRect b = outline.BoundingBox();
      // Top is the smaller y here, 0, and Bottom is 100. The shifts are whole numbers, which
      // doubles hold exactly, so the bounds compare without a tolerance.
      ASSERT_EQ(std::tuple(b.Left, b.Right, b.Top, b.Bottom), std::tuple(moved + 0.0, moved + width + 0.0, 0.0, 100.0))
          << i << " " << width;
    }
  }
}

// Connecting a font's components clears, glyph by glyph in glyph order,
// every layer whose outline reaches a cycle of components (any cycle, not
// only one through its own glyph) or a component of its own glyph; a
// cleared main outline no longer closes the cycles of the glyphs after it.
TEST(FontGlyphOps, ConnectingComponentsClearsTheLayersOnCyclesInGlyphOrder) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Glyphs;  // "name", "name=part+part", "name/bold=part"
    const char* Kept;                 // the layers left with components
  };
  // In "x=y", "y=x", glyph x lies on the cycle and is cleared; y then uses an empty x and stays.
  // Paths continue through main outlines: in the last row j/bold uses n, n uses k and k uses j,
  // its own glyph, so it goes, whereas k/bold ends at the empty main outline of j and stays.
  const TCase cases[] = {
      {"two glyphs of each other: the first goes, which frees the second", {"x=y", "y=x"}, "y"},
      {"a glyph of itself", {"s=s", "t=s"}, "t"},
      {"a chain over a cycle goes with the cycle; a user after it stays",
       {"z=x", "x=y", "y=x", "w=z"},
       "y w"},
      {"a cycle below a shared part, reached twice", {"a=b+c", "b=d", "c=d", "d=e", "e=d"}, "e"},
      {"a part found free of cycles stays so for its later users",
       {"p=q+q", "q=r", "r", "s=q+s", "u=q+p"},
       "p q u"},
      {"a master layer of a glyph its part uses", {"v=w", "w", "w/bold=v"}, "v"},
      {"a master layer over a cycle", {"m", "m/bold=x", "x=y", "y=x"}, "y"},
      {"a master layer over parts free of cycles", {"n=k", "k=j", "j", "j/bold=n", "k/bold=j"}, "n k k/bold"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFontContainer font;
    font.Init(false, 8);
    font.BeginUpdate();
    TVariationAxis& axis = font.AddVariationAxis(-1, false);
    axis.InitByTag(TTag("wght"));
    TFontMaster& bold = font.FontMasters().AddMaster(TVarTuple{1});
    std::map<std::string, TGlyphContainer*> byName;
    for (const std::string& g : c.Glyphs) {
      // The slot is null until a name is first met, so "k" and "k/bold" share a glyph, and glyph
      // order follows the first entry for a name. A glyph may use one listed after it, which is
      // why linking waits for the second loop.
      TGlyphContainer*& made = byName[g.substr(0, g.find_first_of("/="))];
      if (!made) {
        made = font.AddGlyph();
        made->SetName(g.substr(0, g.find_first_of("/=")));
      }
    }
    auto glyph = [&](const std::string& aName) { return byName.at(aName); };
    for (const std::string& g : c.Glyphs) {
      const size_t eq = g.find('=');
      if (eq == std::string::npos) continue;
      const std::string head = g.substr(0, eq);
      const size_t slash = head.find('/');
      TGlyphContainer* owner = glyph(head.substr(0, slash));
      TOutlineBase& outline = slash == std::string::npos ? owner->Layers().DefaultMaster()->Outline()
                                                         : owner->Layers().ForceMaster(&bold, false).Outline();
      // Splits the parts at '+'. For "p=q+q", at is 2 and plus 3, giving "q"; then at is 4 and
      // plus, with no further sign, the size 5, giving "q" again; at becomes 6 and the loop ends.
      for (size_t at = eq + 1; at <= g.size();) {
        const size_t plus = std::min(g.find('+', at), g.size());
        AddComponent(outline, *glyph(g.substr(at, plus - at)), kPlain);
        at = plus + 1;
      }
    }
    font.EndUpdate(false);
    font.InitCompositeConnections();
    std::string kept;
    for (int32_t i = 0; i < font.Count(); ++i) {
      TGlyphLayers& layers = font.Items(i)->Layers();
      for (int32_t l = 0; l < layers.Count(); ++l) {
        if (!layers[l].Outline().HasComposites()) continue;
        if (!kept.empty()) kept += ' ';
        kept += font.Items(i)->Name() + (&layers[l].Outline() == layers.MainOutline() ? "" : "/bold");
      }
    }
    EXPECT_EQ(kept, c.Kept);
  }
}

// A composite of two copies of the glyph below it, 32 times over a box,
// decomposes into 2^32 boxes: its counts stop at the largest int rather
// than wrap, and the levels below count exactly.
TEST(FontGlyphOps, DecomposedCountsOfSharedComponentsStopAtTheLargestInt) {
  constexpr int kDepth = 32;
  TFontContainer font;
  font.Init(false, 8);
  font.BeginUpdate();
  std::vector<TGlyphContainer*> levels;
  for (int i = 0; i <= kDepth; ++i) levels.push_back(font.AddGlyph());
  AddBox(levels[kDepth]->Layers().DefaultMaster()->Outline(), 0, 0, 100, 100);
  for (int i = kDepth - 1; i >= 0; --i)
    for (int copy = 0; copy < 2; ++copy)
      AddComponent(levels[static_cast<size_t>(i)]->Layers().DefaultMaster()->Outline(), *levels[static_cast<size_t>(i) + 1],
                   kPlain);
  font.EndUpdate(false);
  const auto counts = [&](int aLevel) {
    TOutlineBase& outline = levels[static_cast<size_t>(aLevel)]->Layers().DefaultMaster()->Outline();
    return std::pair(outline.NumberOfCompositePoints(), outline.NumberOfCompositeContours());
  };
  // Counted as the export counts them, each glyph's counts kept for its users.
  const TComponentWalkMemo memo;
  // Level n stands for 2^(32 - n) boxes of four points each. Level 4 has 2^28 contours and 2^30
  // points, both within range; level 2 has 2^30 contours, but its 2^32 points stop at INT32_MAX;
  // at level 0 both counts do.
  EXPECT_EQ(counts(4), std::pair(int32_t{1} << 30, int32_t{1} << 28));
  EXPECT_EQ(counts(2), std::pair(INT32_MAX, int32_t{1} << 30));
  EXPECT_EQ(counts(0), std::pair(INT32_MAX, INT32_MAX));
}

TEST(FontGlyphOps, MissingGlyphBoxFollowsEachMastersCapHeight) {
  TFontContainer font;
  font.Init(false, 8);
  font.GlobalMetrics().fUnitsPerEm = 1000;
  TVariationAxis& axis = font.AddVariationAxis(-1, false);
  axis.InitByTag(TTag("wght"));
  TFontMaster& bold = font.FontMasters().AddMaster(TVarTuple{1});
  // 700 is above a quarter of the em, 250, and is used as it is; 100 is not, so 0.7 times 1000
  // takes its place. Both masters thus come to the same box, 525 wide and 700 high.
  font.DefaultMaster()->Metrics().f_cpht = 700;
  bold.Metrics().f_cpht = 100;  // below a quarter of the em: 0.7 em instead
  font.BeginUpdate();
  TGlyphContainer* notdef = font.AddGlyph();
  font.ForceNotdefOutline(notdef);
  font.EndUpdate();
  ASSERT_EQ(notdef->Layers().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    TGlyphLayerMaster& layer = notdef->Layers()[i];
    const TDoubleRect box = layer.Outline().BoundingBoxInk();
    EXPECT_DOUBLE_EQ(box.Right - box.Left, 525) << i;
    EXPECT_DOUBLE_EQ(std::fabs(box.Top - box.Bottom), 700) << i;
    EXPECT_EQ(layer.Metrics().IntValueLSB(), 90) << i;
    EXPECT_EQ(layer.Metrics().IntValueRSB(), 90) << i;
    EXPECT_EQ(layer.Outline().Elements().Count(), 2) << i;  // the frame: outer and inner contour
  }
  // A glyph with an outline keeps it.
  const TDoubleRect before = font.Items(0)->MainOutline()->BoundingBoxInk();
  // Glyph 0 is already drawn, so it does not even gain a layer for the bold master.
  font.ForceNotdefOutline(font.Items(0));
  EXPECT_EQ(font.Items(0)->Layers().Count(), 1);
  EXPECT_DOUBLE_EQ(font.Items(0)->MainOutline()->BoundingBoxInk().Right, before.Right);
}

// --- palettes

// Glyphs 2..4 are colour layers of glyph 1, on entries 1, 2 and 5, and the
// foreground.
struct TGlyphOpsColorFont {
  TGlyphOpsColorFont() {
    Font.Init(false, 8);
    // InitPalette supplies the 19 colours that the layers' entries refer to. Init leaves glyphs 0
    // and 1, so the ones added below are 2 to 4.
    Font.InitPalette();
    Font.BeginUpdate();
    for (int i = 0; i < 3; ++i) Font.AddGlyph()->SetName("layer" + std::to_string(i));
    Font.AddColorLayer(1, 2, 1);
    Font.AddColorLayer(1, 3, 2);
    Font.AddColorLayer(1, 4, 5);
    Font.AddColorLayer(1, 4, cForegroundPaletteEntry);
    Font.EndUpdate(false);
  }
  std::vector<int32_t> Entries() {
    std::vector<int32_t> out;
    const TColorGlyphs& layers = Font.Items(1)->ColorGlyphs();
    for (int i = 0; i < layers.Count(); ++i) out.push_back(layers.Items(i).fPaletteEntryIndex);
    return out;
  }
  TFontContainer Font;
};

TEST(FontGlyphOps, PaletteEntriesRenumberTheColourLayers) {
  TGlyphOpsColorFont f;
  f.Font.Palettes().Add().Add(0xFF123456);  // a second palette of one colour
  // Brings the second palette to 19 colours, as many as the first, so that both have 20 after the
  // insertion.
  for (int i = 1; i < 19; ++i) f.Font.Palettes()[1].Add(0xFF000000);
  // Entries from 2 on move up by one: 1, 2, 5 become 1, 3, 6. The foreground marker is no position
  // in the palette and stays. No layer uses the new entry 2, and deleting it brings the old
  // numbers back.
  f.Font.InsertPaletteColor(2, 0xFFABCDEF);
  EXPECT_EQ(f.Entries(), (std::vector<int32_t>{1, 3, 6, cForegroundPaletteEntry}));
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(f.Font.Palettes()[p].Count(), 20);
    EXPECT_EQ(f.Font.Palettes()[p].Items(2).Color, 0xFFABCDEFu);
  }
  f.Font.DeletePaletteColor(2);
  EXPECT_EQ(f.Entries(), (std::vector<int32_t>{1, 2, 5, cForegroundPaletteEntry}));
  EXPECT_EQ(f.Font.Palettes()[0].Items(2).Color, 0xFFC0C0C0u);
  EXPECT_EQ(f.Font.Palettes()[1].Count(), 19);
  // With 19 colours, 18 is the last position. The failed call must leave the layers' numbers alone
  // too.
  EXPECT_THROW(f.Font.DeletePaletteColor(19), EArgumentOutOfRangeException);
  EXPECT_EQ(f.Entries(), (std::vector<int32_t>{1, 2, 5, cForegroundPaletteEntry}));
}

TEST(FontGlyphOps, DefaultPaletteAndBestColour) {
  TGlyphOpsColorFont f;
  ASSERT_EQ(f.Font.Palettes().Count(), 1);
  EXPECT_EQ(f.Font.Palettes()[0].Count(), 19);
  EXPECT_EQ(f.Font.Palettes()[0].Items(18).Color, 0xFFFF67B2u);
  EXPECT_EQ(f.Font.ColorPaletteEntryIndex(), 14);  // FF0040FF is nearest to FF0000FF
  EXPECT_EQ(f.Font.GetBestColorIndex(2), 1);
  // The first layer showing the glyph decides, in glyph order.
  f.Font.BeginUpdate();
  // Glyph 4 already appears in glyph 1 on entry 5. The new layer belongs to glyph 0, which comes
  // earlier, so entry 4 wins. Glyph 0 itself is nobody's layer and gets the current entry, 14.
  f.Font.AddColorLayer(0, 4, 4);
  f.Font.EndUpdate(false);
  EXPECT_EQ(f.Font.GetBestColorIndex(4), 4);
  EXPECT_EQ(f.Font.GetBestColorIndex(0), 14);
  TGlyphContainerList users;
  EXPECT_TRUE(f.Font.ColorInUse(5, users));
  EXPECT_EQ(users, (TGlyphContainerList{f.Font.Items(1)}));
  EXPECT_FALSE(f.Font.ColorInUse(7, users));
  EXPECT_THROW(f.Font.AddColorLayer(1, 99, 0), EArgumentOutOfRangeException);

  // Init is not called, so there is no palette for entry 0 to lie in; the foreground counts as
  // valid all the same.
  TFontContainer plain;
  EXPECT_TRUE(plain.ValidPaletteId(cForegroundPaletteEntry));
  EXPECT_FALSE(plain.ValidPaletteId(0));
  EXPECT_THROW(plain.GetBestColorIndex(0), EArgumentOutOfRangeException);
}

// Counts the notifications whose states include fsSettings and lets the other events pass.
class TSettingsListener : public IFontContainerEventListener {
public:
  void BeginDispatch(TFontContainerEventManager&) override {}
  void EndDispatch(TFontContainerEventManager&) override {}
  void FontChanged(TFontContainerEventManager&, TFontChangeStates aStates) override {
    if (aStates.Contains(TFontChangeState::fsSettings)) ++fSettings;
  }
  void GlyphsInserted(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphsChanged(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphsDeleted(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphPropertiesChanged(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphOutlineSelectionChanged(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphSyncSelection(TFontContainerEventManager&) override {}
  int fSettings = 0;
};

TEST(FontGlyphOps, CurrentPaletteIsValidWhenReadAndItsChangeIsASettingsChange) {
  TGlyphOpsColorFont f;
  TSettingsListener listener;
  f.Font.AddListener(&listener);
  f.Font.Palettes().Add();
  f.Font.SetColorPaletteIndex(1);
  // Setting the same value again is no change and sends no event, so the count stays at 1.
  f.Font.SetColorPaletteIndex(1);
  EXPECT_EQ(listener.fSettings, 1);
  EXPECT_EQ(f.Font.ColorPaletteIndex(), 1);
  // The current palette is gone, so the index reads as 0; entry 40, beyond the 19 colours, reads
  // as 0 as well.
  f.Font.DeletePalette(1);
  EXPECT_EQ(f.Font.ColorPaletteIndex(), 0);
  f.Font.SetColorPaletteEntryIndex(40);
  EXPECT_EQ(f.Font.ColorPaletteEntryIndex(), 0);
  // Has to happen before the test ends: listener is declared after f and so is destroyed before
  // the font.
  f.Font.RemoveListener(&listener);
}


// --- drawing

TEST(FontGlyphOps, DrawOptionsStrokeOpenContoursByUnitsPerEmAndResolution) {
  // The stroke width is the em divided by 128 in the editor or 256 elsewhere, in whole numbers,
  // then scaled by PPI / 96, rounded and held at 1 or more. Dividing first matters: an em of 1000
  // at 192 PPI gives 7 * 2 = 14, whereas 15.6 would round to 16. At 120 PPI, 7 * 1.25 = 8.75 gives
  // 9.
  const struct {
    int UnitsPerEm, PPI;
    bool InEditor;
    TGlyphOutlineMode Mode;
    float StrokeWidth;
  } cases[] = {
      {1000, 96, true, TGlyphOutlineMode::gomFMX_OpenContours, 7},    // 1000 div 128
      {1000, 192, true, TGlyphOutlineMode::gomFMX_OpenContours, 14},
      {1000, 96, false, TGlyphOutlineMode::gomFMX_OpenContours, 3},   // 1000 div 256
      {1000, 192, false, TGlyphOutlineMode::gomFMX_OpenContours, 6},
      {2048, 96, true, TGlyphOutlineMode::gomFMX_OpenContours, 16},
      {2048, 192, false, TGlyphOutlineMode::gomFMX_OpenContours, 16},
      {1000, 144, false, TGlyphOutlineMode::gomFMX_OpenContours, 5},  // 4.5 rounds away from zero
      {1000, 120, true, TGlyphOutlineMode::gomFMX_OpenContours, 9},   // 8.75
      {200, 96, false, TGlyphOutlineMode::gomFMX_OpenContours, 1},    // never below 1
      {1000, 192, true, TGlyphOutlineMode::gomFMX_Winding, 10},       // filled: the default stays
      {1000, 192, false, TGlyphOutlineMode::gomFMX_Alternate, 10},
  };
  for (const auto& c : cases) {
    TFontContainer font;
    font.Init(false, 8);
    font.GlobalMetrics().fUnitsPerEm = c.UnitsPerEm;
    TOutlineDrawOptions o;
    // Starting values unlike the defaults tell what is reset and what is kept: a filled outline
    // must come back with width 10, not 99.
    o.StrokeWidth = 99;
    o.ShowNodes = true;
    o.SlantOffset = 12;
    font.InitOutlineDrawOptions(o, c.PPI, c.InEditor, false, c.Mode, TGlyphDrawMode::gdmColorSVG);
    EXPECT_EQ(o.StrokeWidth, c.StrokeWidth) << c.UnitsPerEm << " " << c.PPI << " " << c.InEditor;
    EXPECT_EQ(o.GlyphOutlineMode, c.Mode);
    EXPECT_EQ(o.GlyphDrawMode, TGlyphDrawMode::gdmColorSVG);
    EXPECT_FALSE(o.FillOutline);
    EXPECT_FALSE(o.ShowNodes);  // reset for the resolution, the slant kept
    EXPECT_EQ(o.SlantOffset, 12);
    // At 96 PPI the width would be 0.7 and is raised to 1; at 192 PPI it is 1.4.
    EXPECT_FLOAT_EQ(o.PenWidth, std::max(1.0f, c.PPI * 0.7f / 96));
  }
}

TEST(FontGlyphOps, DrawOptionsTakeTheCurrentPalette) {
  TGlyphOpsColorFont f;
  f.Font.Palettes().Add();
  f.Font.SetColorPaletteIndex(1);
  TOutlineDrawOptions o;
  f.Font.InitOutlineDrawOptions(o, 96, true, true, TGlyphOutlineMode::gomFMX_Winding, TGlyphDrawMode::gdmColorCOLR);
  EXPECT_EQ(o.PaletteIndex, 1);
  EXPECT_TRUE(o.FillOutline);
  f.Font.DeletePalette(1);  // no longer valid: the first palette
  f.Font.InitOutlineDrawOptions(o, 96, true, true, TGlyphOutlineMode::gomFMX_Winding, TGlyphDrawMode::gdmColorCOLR);
  EXPECT_EQ(o.PaletteIndex, 0);
}


TEST(FontGlyphOps, OutlineModeStrokesOpenContoursOrFollowsTheFillMode) {
  using OC = TOpenContours;
  using GOM = TGlyphOutlineMode;
  // The two stroking choices win over the fill mode. Otherwise 0 gives winding, and the other
  // values tried, 1, 2 and -1, give alternate.
  const struct {
    OC OpenContours;
    int32_t FillMode;
    GOM Mode;
  } cases[] = {
      {OC::ocClose, 0, GOM::gomFMX_Winding},
      {OC::ocClose, 1, GOM::gomFMX_Alternate},
      {OC::ocClose, -1, GOM::gomFMX_Alternate},
      {OC::ocExclude, 0, GOM::gomFMX_Winding},
      {OC::ocExclude, 2, GOM::gomFMX_Alternate},
      {OC::ocSingleStroke, 0, GOM::gomFMX_OpenContours},
      {OC::ocSingleStroke, 1, GOM::gomFMX_OpenContours},
      {OC::ocDoubleStroke, 1, GOM::gomFMX_OpenContours},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TFontContainer::OutlineMode(c.OpenContours, c.FillMode), c.Mode)
        << static_cast<int>(c.OpenContours) << " " << c.FillMode;
}


// A font big enough for its glyphs to be made quadratic on all cores (no
// components, one master) gets, in every glyph, the very points the same
// glyph gets made quadratic in a small font, the one-by-one conversion from
// the font-wide memo; glyphs already quadratic, wholly or in part, are kept.
TEST(FontGlyphOps, QuadraticOnAllCoresGivesTheOutlinesOfTheGlyphAlone) {
  // Remainder 0 gives the cubic S alone, 1 the S and a box, 2 the box alone, so the font holds
  // glyphs to convert in full, in part and not at all. The index also changes the sizes, so
  // results swapped between neighbouring glyphs would show.
  const auto draw = [](TGlyphContainer& aGlyph, int aIndex) {
    TOutlineBase& outline = aGlyph.Layers().DefaultMaster()->Outline();
    if (aIndex % 3 != 2) {
      // An S with an inflection and an arc, a little different in each glyph.
      const double d = aIndex % 97;
      TContour& c = outline.Elements().AddPath(TBezierCurve::bcCubicCFF)->Contour();
      c.AddNewCoordinatePoint({0, 0}, true);
      c.AddCubic({{0, 0}, {100 + d, 300}, {200, -300 - d}, {300, 0}});
      c.AddNewCoordinatePoint({300, -100 - d}, true);
      c.AddCubic({{300, -100 - d}, {200, -400}, {100 + d, 200}, {0, -100}});
      c.SetClosed(true);
    }
    if (aIndex % 3 != 0) AddBox(outline, 0, 0, 50 + aIndex % 13, 60);
    outline.Changed();
  };
  // Turns each point into x, y and 1 or 0 for on-curve, so that two outlines compare as one list
  // of numbers, exactly.
  const auto points = [](TGlyphContainer& aGlyph) {
    std::vector<double> values;
    for (const TContour* c : aGlyph.Layers().DefaultMaster()->Outline().Elements().OutlineContours()) {
      EXPECT_EQ(c->BezierCurve(), TBezierCurve::bcQuadraticTTF);
      for (int32_t i = 0; i < c->Count(); ++i)
        values.insert(values.end(), {(*c)[i]->Coordinate.X, (*c)[i]->Coordinate.Y, (*c)[i]->OnCurve ? 1.0 : 0.0});
    }
    return values;
  };
  // Twice the share of one thread and a few over. count must stay above 5000, which the samples
  // below use as an index into glyphs.
  const int count = static_cast<int>(2 * kGlyphsPerThread) + 5;
  TFontContainer big;
  big.Init(false, 8);
  big.BeginUpdate();
  std::vector<TGlyphContainer*> glyphs;
  for (int i = 0; i < count; ++i) draw(*glyphs.emplace_back(big.AddGlyph()), i);
  big.ForceQuadraticBezierCurves();
  big.EndUpdate(false);
  // Each sample is drawn anew with the same index in a font of its own; both outlines start out
  // equal, so a difference can only come from the conversion.
  for (const int i : {0, 1, 2, 3, 97, 4096, 5000, count - 1}) {
    TFontContainer alone;
    alone.Init(false, 8);
    alone.BeginUpdate();
    TGlyphContainer& glyph = *alone.AddGlyph();
    draw(glyph, i);
    alone.ForceQuadraticBezierCurves();
    alone.EndUpdate(false);
    const std::vector<double> expected = points(glyph);
    // Guards against comparing empty lists: a box alone gives 4 points of three numbers, 12, and a
    // glyph with the S has to give more than 40.
    EXPECT_GT(expected.size(), i % 3 == 2 ? 11u : 40u) << i;
    EXPECT_EQ(points(*glyphs[static_cast<size_t>(i)]), expected) << i;
  }
}

}  // namespace
}  // namespace vf
