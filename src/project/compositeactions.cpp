/*
 * Rebuilds the selected glyphs from components, by anchors, by catalogue recipes or by both in
 * turn. PerformFont first records the glyphs and anchors, then PerformCompleteCompositesNew hands
 * glyphs to the composer or to ResolveAndBuild, which runs once to test a glyph and again to build
 * it. ResolveAndBuild refreshes the line heights kept in the action's fields for each layer it
 * visits, and its placing steps read them from there. UndoFont reads the record in the order it
 * was written and writes the reverse record as it goes. The last part registers the component and
 * composite actions by action type.
 */
#include "project/compositeactions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "foundation/rounding.h"
#include "foundation/stream.h"
#include "foundation/streamversions.h"
#include "foundation/unicodedata.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "project/compositecatalogues.h"
#include "project/componentactions.h"
#include "project/glyphcomposer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationmetrics.h"

namespace vf {

// The members of the recipe being built, resolved to glyphs of this font.
struct TActionFontCompleteComposites::TResolution {
  // A GlyphIndex of -1 means the font has no such glyph. CodePoint stays -1 when the glyph was
  // found by name, and the mark placing then falls back to the glyph's own first code point.
  struct TMember {
    int32_t GlyphIndex = -1;
    int32_t CodePoint = -1;
    bool InheritLSB = false, InheritRSB = false;
    int32_t Component = -1;  // its index among the layer's components, -1 when not placed
  };
  std::vector<TMember> Members;
};

namespace {

constexpr int kMaxRecipeMembers = 500;

// A box with y growing upward.
struct TRecipeBox {
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
};

TRecipeBox RecipeBoxOf(const TDoubleRect& aRect) { return {aRect.Left, aRect.Top, aRect.Right, aRect.Bottom}; }

// Asks for one character more than the suffix, so that cutting the last four leaves a name to look
// up: acutecomb becomes acute, while comb alone does not match.
bool RecipeNameEndsWithComb(const std::string& aName) {
  return aName.size() >= 5 && aName.compare(aName.size() - 4, 4, "comb") == 0;
}

// Spacing accents and modifier letters that stand for a combining mark
// above, and those that stand for one below.
bool SpacingFormAbove(int32_t c) {
  static const int32_t kAbove[] = {96,   168,  180,  699,  700,  702,  710,  711,  713,  728,  729,  730,  732,  733,
                                   777,  783,  785,  786,  789,  795,  850,  861,  862,  864,  865,  900,  901,  8125,
                                   8127, 8128, 8129, 8141, 8142, 8143, 8157, 8158, 8159, 8173, 8174, 8175, 8189, 8190};
  return std::find(std::begin(kAbove), std::end(kAbove), c) != std::end(kAbove) || (c >= 0xE000 && c <= 0xE0FF);
}

bool SpacingFormBelow(int32_t c) {
  return c == 184 || c == 717 || c == 755 || c == 759 || (c >= 803 && c <= 806) || (c >= 813 && c <= 818) ||
         c == 863 || c == 890;
}

// aComponent counts components and skips other elements: in a contour, a component and another
// component, index 1 is the third element. Returns null for -1 and for an index past the last
// component.
TOutlineComponent* RecipeComponentAt(TOutlineBase& aOutline, int32_t aComponent) {
  if (aComponent < 0) return nullptr;
  TOutlineElements& elements = aOutline.Elements();
  int32_t seen = 0;
  for (int32_t i = 0; i < elements.Count(); ++i)
    if (TOutlineComponent* c = elements[i]->AsComponent()) {
      if (seen == aComponent) return c;
      ++seen;
    }
  return nullptr;
}

void MoveRecipeComponent(TOutlineComponent& aComponent, double aDX, double aDY) {
  if (aDX == 0 && aDY == 0) return;
  TCM m;
  SetTranslationCM(m, aDX, aDY);
  aComponent.TransMatrix(m);
}

}  // namespace

std::string TActionFontCompleteComposites::GetName() const {
  if (!fName.empty()) return fName;
  switch (fAction) {
    case TCompleteCompositesAction::ccAuto: return "Complete Composites - Auto";
    case TCompleteCompositesAction::ccAnchorBased: return "Complete Composites - Anchor Based";
    case TCompleteCompositesAction::ccAnchorBasedReposition: return "Complete Composites - Anchor Based Reposition";
    case TCompleteCompositesAction::ccCompositeData: return "Complete Composites - Composite Data";
  }
  return "Complete Composites";
}

void TActionFontCompleteComposites::LoadHeaderFromStream(TStream& aStream) {
  const uint8_t value = ReadByte(aStream);
  // The value is checked before the cast so that fAction holds a real mode. The test works only
  // while ccCompositeData is the last enumerator.
  if (value > static_cast<uint8_t>(TCompleteCompositesAction::ccCompositeData))
    RaiseError("The undo record holds the completion mode %d", {static_cast<int>(value)});
  fAction = static_cast<TCompleteCompositesAction>(value);
}

void TActionFontCompleteComposites::SaveHeaderToStream(TStream& aStream) {
  WriteByte(aStream, static_cast<uint8_t>(fAction));
}

// Record order: the glyph count, the index and content of each glyph, the number of anchor classes
// before and after, then the anchors. Everything but the second class count has to be written
// before the glyphs change.
void TActionFontCompleteComposites::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  const std::vector<int32_t> indexes = fSelectedGlyphList->Indexes();
  WriteInteger(aStream, static_cast<int32_t>(indexes.size()));
  for (const int32_t index : indexes) {
    WriteInteger(aStream, index);
    font.Items(index)->SaveGlyphToStreamVX14(aStream);
  }
  TAnchorClassList& classes = font.GetFeatureSet().AnchorClasses();
  WriteInteger(aStream, classes.Count());
  const int64_t placeholder = aStream.Position();
  WriteInteger(aStream, 0);
  font.GlyphAnchors().SaveToProjectStream(aStream);
  PerformCompleteCompositesNew();
  const int64_t end = aStream.Position();
  // The class count after the work was not known earlier, so it overwrites the placeholder: 3
  // classes before and 2 new ones give 3 and 5. Going back to end keeps later writes from landing
  // inside the record.
  aStream.SetPosition(placeholder);
  WriteInteger(aStream, classes.Count());
  aStream.SetPosition(end);
  font.FontSettingsChanged();
}

void TActionFontCompleteComposites::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  fSelectedGlyphList->Clear();
  const int32_t count = ReadInteger(aIn);
  // A count that could not fit in the rest of the stream, at eight bytes a glyph, is refused
  // before the loop. The product is taken in 64 bits so that a huge count cannot overflow it.
  if (count < 0 || int64_t{count} * 8 > aIn.Remaining()) TStream::RaiseReadError();
  WriteInteger(aOut, count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = ReadInteger(aIn);
    if (!font.ValidGlyphId(index)) RaiseError("The undo record names the glyph %d of %d", {index, font.Count()});
    WriteInteger(aOut, index);
    TGlyphContainer& glyph = *font.Items(index);
    glyph.SaveGlyphToStreamVX14(aOut);
    glyph.LoadGlyphFromStreamVX14(aIn, cGlyphRecordVersion);
    fSelectedGlyphList->SetSelected(index, true);
  }
  const int32_t a = ReadInteger(aIn);
  const int32_t b = ReadInteger(aIn);
  TAnchorClassList& classes = font.GetFeatureSet().AnchorClasses();
  // When classes are to be removed, b may not pass the end of the list, because the loop below
  // reads classes[i] up to b - 1.
  if (a < 0 || b < 0 || (a < b && b > classes.Count()))
    RaiseError("The undo record holds %d and %d anchor classes for a list of %d", {a, b, classes.Count()});
  // The counts are written in reverse order, so the new record describes the opposite step: 3 and
  // 5 become 5 and 3.
  WriteInteger(aOut, b);
  WriteInteger(aOut, a);
  if (a > b) {
    // Classes are made again before the anchors are loaded, since the stored anchors may belong to
    // them. Their names are in the stream just when the first count is the larger, because the
    // opposite step wrote them in the branch below.
    for (int32_t i = b; i < a; ++i) classes.CreateClass(ReadBigEndianUnicodeString(aIn));
    classes.RebuildIds();
  } else if (a < b) {
    for (int32_t i = a; i < b; ++i) WriteBigEndianUnicodeString(aOut, classes[i].fName);
  }
  TGlyphAnchors& anchors = font.GlyphAnchors();
  anchors.SaveToProjectStream(aOut);
  anchors.LoadFromStreamVX14(aIn);
  if (a < b) {
    // The stored anchors know nothing of the classes the perform made.
    while (classes.Count() > a) {
      // Removal goes from the end, so classes below a keep their places. References go first, or
      // anchors would be left pointing at a removed class.
      TAnchorClass* doomed = &classes[classes.Count() - 1];
      anchors.DeleteClassReferences(doomed);
      classes.Remove(doomed);
    }
    classes.RebuildIds();
  }
  font.FontSettingsChanged();
}

void TActionFontCompleteComposites::PerformCompleteCompositesNew() {
  TFontContainer& font = *fFontContainer;
  TSelectedGlyphList work;
  work.Assign(*fSelectedGlyphList);
  fSelectedGlyphList->Clear();
  if (fAction != TCompleteCompositesAction::ccCompositeData) {
    TGlyphComposerManager composer(fFontContainer);
    composer.ProcessGlyphs(work, fAction != TCompleteCompositesAction::ccAnchorBased);
    fSelectedGlyphList->Assign(composer.ProcessedGlyphs());
    work.Exclude(composer.ProcessedGlyphs());
    // Of the modes that use the composer, only the automatic one goes on to the recipes, and it
    // takes along just the glyphs the composer did not process.
    if (fAction != TCompleteCompositesAction::ccAuto) return;
  }
  const TCommonCompositesInstance& catalogue = TCommonComposites::Instance();
  const std::vector<int32_t> indexes = work.Indexes();
  for (const int32_t index : indexes) {
    if (!font.ValidGlyphId(index)) continue;
    TGlyphContainer& glyph = *font.Items(index);
    if (fAction == TCompleteCompositesAction::ccAuto) {
      TGlyphLayerMaster* main = glyph.Layers().DefaultMaster();
      if (main && !main->Outline().IsEmpty()) continue;
    }
    const TCommonComposite* recipe = catalogue.GetByGlyphCodePoint(glyph.FirstCodePoint());
    if (!recipe) recipe = catalogue.GetByGlyphName(glyph.Name());
    // The first call only tests, so a glyph that needs nothing keeps its anchors and outline. The
    // second builds, after the anchors placed on the old outline are gone.
    if (!recipe || !ResolveAndBuild(index, *recipe, false)) continue;
    fSelectedGlyphList->SetSelected(index, true);
    font.GlyphAnchors().DeleteByGlyph(&glyph);
    ResolveAndBuild(index, *recipe, true);
  }
}

// Works through the recipe for the layers of one glyph. Without aBuild it leaves the outlines
// alone and tells whether a layer calls for building; with aBuild it replaces them and tells
// whether a layer got its full set of members.
bool TActionFontCompleteComposites::ResolveAndBuild(int32_t aGlyphIndex, const TCommonComposite& aRecipe, bool aBuild) {
  TFontContainer& font = *fFontContainer;
  TGlyphContainer& glyph = *font.Items(aGlyphIndex);
  // Recipe distances are in units of a 2048-unit em: in a font of 1000 units, 205 becomes 100.1
  // and is rounded to 100.
  const double s = font.GlobalMetrics().fUnitsPerEm / 2048.0;
  const int32_t unitsPerEm = font.GlobalMetrics().fUnitsPerEm;

  TResolution resolution;
  resolution.Members.resize(static_cast<size_t>(aRecipe.Count()));
  for (int i = 0; i < aRecipe.Count(); ++i) {
    const TCommonCompositeMember& m = aRecipe.Get(i);
    TResolution::TMember& r = resolution.Members[static_cast<size_t>(i)];
    // The first listed code point the font has wins, and names are tried only if there is none.
    // The glyph being built is skipped, as it cannot be its own component.
    for (const int32_t cp : m.fCodePoints) {
      const int32_t found = font.GlyphIndexByCodepoint(cp);
      if (found >= 0 && found != aGlyphIndex) {
        r.GlyphIndex = found;
        r.CodePoint = cp;
        break;
      }
    }
    for (size_t n = 0; r.GlyphIndex < 0 && n < m.fGlyphNames.size(); ++n) {
      const std::string& name = m.fGlyphNames[n];
      int32_t found = font.GlyphIndexByName(name);
      if (found < 0 && RecipeNameEndsWithComb(name)) found = font.GlyphIndexByName(name.substr(0, name.size() - 4));
      if (found >= 0 && found != aGlyphIndex) r.GlyphIndex = found;
    }
  }
  auto memberGlyph = [&font](const TResolution::TMember& r) { return font.Items(r.GlyphIndex); };
  // Catches a longer loop: if the member's outline already uses this glyph, adding the member
  // would make the two contain each other.
  auto usesGlyph = [&](const TResolution::TMember& r) {
    TOutlineBase* outline = memberGlyph(r)->MainOutline();
    return outline && outline->UsesGlyph(aGlyphIndex);
  };

  bool anyLayer = false;
  TGlyphLayers& layers = glyph.Layers();
  for (int32_t l = 0; l < layers.Count(); ++l) {
    TGlyphLayerMaster& layer = layers[l];
    const TBaseLayer* location = layer.GetBaseLayer();
    {
      // The metrics at this layer's location are copied into fields, because the instance ends
      // with this block while the placing steps below still need the numbers.
      std::unique_ptr<TMetricsInstance> metrics = font.FontMasters().MetricsNeeded(*location);
      const TVariationMetrics& v = metrics->Metrics();
      fTypoAscender = v.TypoAscender();
      fTypoDescender = v.TypoDescender();
      fWinAscent = v.f_hcla;
      fWinDescent = v.f_hcld;
      fxHeight = v.xHeight();
      fCapHeight = v.CapHeight();
    }
    TOutlineBase& outline = layer.Outline();
    bool result = true;
    if (!aBuild && outline.HasComposites()) {
      // Does the layer differ from the recipe?
      result = aRecipe.Count() > kMaxRecipeMembers;
      TOutlineElements& elements = outline.Elements();
      const int32_t claimable = std::min<int32_t>(elements.Count(), kMaxRecipeMembers + 1);
      std::vector<bool> claimed(static_cast<size_t>(claimable), false);
      for (const TResolution::TMember& r : resolution.Members) {
        if (result) break;
        if (r.GlyphIndex < 0 || usesGlyph(r)) {
          result = true;
          break;
        }
        int32_t claim = -1;
        // A claimed component is not offered twice, so a recipe that uses the same dot glyph twice
        // needs two of them in the layer. The search runs from the last element to the first.
        for (int32_t e = claimable - 1; e >= 0 && claim < 0; --e) {
          const TOutlineComponent* c = elements[e]->AsComponent();
          if (c && !claimed[static_cast<size_t>(e)] && c->Component().GetGlyph() == memberGlyph(r)) claim = e;
        }
        if (claim < 0)
          result = true;
        else
          claimed[static_cast<size_t>(claim)] = true;
      }
      // The leading elements, as many as the recipe has members, must all be claimed. With two
      // members and a contour followed by two matching components, element 0 stays unclaimed and
      // the layer counts as different.
      for (int i = 0; i < aRecipe.Count() && !result; ++i)
        if (i >= claimable || !claimed[static_cast<size_t>(i)]) result = true;
    } else {
      if (aBuild) outline.Clear();
      int32_t rememberedLSB = 0, rememberedRSB = 0;
      bool haveLSB = false, haveRSB = false;
      int32_t placed = 0;
      for (int i = 0; i < aRecipe.Count(); ++i) {
        const TCommonCompositeMember& m = aRecipe.Get(i);
        TResolution::TMember& r = resolution.Members[static_cast<size_t>(i)];
        r.Component = -1;
        if (r.GlyphIndex < 0 || usesGlyph(r)) {
          result = false;
          continue;
        }
        if (!aBuild) continue;
        TOutlineComponent* added = outline.Elements().AddComponent();
        TCompositeMember& member = added->Component();
        member.SetGlyph(memberGlyph(r));
        member.offsetX = RoundHalfEven(m.FXPos * s);
        member.offsetY = RoundHalfEven(m.FYPos * s);
        member.xScale = m.FXScale;
        member.yScale = m.FYScale;
        r.Component = placed++;
        r.InheritLSB = m.FInheritLSB || m.FUseMetrics;
        r.InheritRSB = m.FInheritRSB || m.FUseMetrics;
        if (r.InheritLSB || r.InheritRSB) {
          std::shared_ptr<TOutlineMetrics> metrics = memberGlyph(r)->MetricsAtLayer(location);
          // The last lending member wins. The bearings are kept aside until the components have
          // been moved.
          if (metrics && r.InheritLSB) rememberedLSB = metrics->IntValueLSB(), haveLSB = true;
          if (metrics && r.InheritRSB) rememberedRSB = metrics->IntValueRSB(), haveRSB = true;
        }
      }
      if (aBuild) outline.Changed();
      if (aBuild && result) {
        auto componentOf = [&](int aMember) -> TOutlineComponent* {
          if (aMember < 0 || aMember >= aRecipe.Count()) return nullptr;
          return RecipeComponentAt(outline, resolution.Members[static_cast<size_t>(aMember)].Component);
        };
        auto boxOf = [&](int aMember) -> TRecipeBox {
          const int32_t c = aMember >= 0 && aMember < aRecipe.Count()
                                ? resolution.Members[static_cast<size_t>(aMember)].Component
                                : -1;
          // An unplaced or unknown member gives an empty box at the origin, so an alignment to it
          // works from 0.
          if (c < 0) return {};
          return RecipeBoxOf(outline.GlyphVisualBoundingBox(c));
        };
        // Has no range check of its own; the caller first makes sure through componentOf that the
        // member was placed.
        auto advanceOf = [&](int aMember) -> double {
          std::shared_ptr<TOutlineMetrics> metrics =
              memberGlyph(resolution.Members[static_cast<size_t>(aMember)])->MetricsAtLayer(location);
          return metrics ? metrics->IntValueAW() : 0;
        };
        // a. Members that follow the one before them.
        for (int i = 0; i < aRecipe.Count(); ++i) {
          const TCommonCompositeMember& m = aRecipe.Get(i);
          if (!m.NextPos()) continue;
          int base = aRecipe.GetMemberCompositeGlyphMemberIndex(m.Base());
          // Without a named base the member follows the one before it; max keeps the index at 0
          // for the first member.
          if (base < 0) base = std::max(i - 1, 0);
          TOutlineComponent* own = componentOf(i);
          if (own && componentOf(base)) {
            MoveRecipeComponent(*own, advanceOf(base) * m.FXScale, 0);
            outline.Changed();
          }
        }
        // b. Marks placed on their bases.
        for (int i = 0; i < aRecipe.Count(); ++i) {
          const TCommonCompositeMember& m = aRecipe.Get(i);
          TOutlineComponent* own = componentOf(i);
          if (!m.AutoPos() || !own) continue;
          int base = aRecipe.GetMemberCompositeGlyphMemberIndex(m.Base());
          if (base < 0) base = 0;
          if (!componentOf(base)) continue;
          const TRecipeBox bb = boxOf(base);
          const TRecipeBox mb = boxOf(i);
          const double w = mb.Right - mb.Left;
          const TResolution::TMember& baseMember = resolution.Members[static_cast<size_t>(base)];
          const int32_t baseCode = baseMember.CodePoint >= 0 ? baseMember.CodePoint : memberGlyph(baseMember)->FirstCodePoint();
          const TUnicodeMapping* baseInfo = baseCode >= 0 ? UnicodeNames().GetUnicodeCodePointInfo(baseCode) : nullptr;
          bool lowercase = baseInfo && baseInfo->GeneralCategory == TGeneralCategory::gcLowercaseLetter;
          const TCommonCompositeMember& bm = aRecipe.Get(base);
          if (bm.FTreatAsLowercase) lowercase = true;
          else if (bm.FTreatAsUppercase) lowercase = false;
          const bool caseVariant = TGlyphNameBaseSuffix::FromGlyphName(memberGlyph(resolution.Members[static_cast<size_t>(i)])->Name()).HasSuffix("case");
          int32_t mc = m.MasterCodePoint() >= 0 ? m.MasterCodePoint() : 770;
          const TUnicodeMapping* info = UnicodeNames().GetUnicodeCodePointInfo(mc);
          if (!info) continue;
          // A spacing accent is placed like a plain mark of its side, with U+0302 standing in
          // above and U+0323 below. Thus a spacing grave is centred, while the combining grave,
          // U+0300, uses its own factor further down. Characters on neither list stay where the
          // earlier steps put them.
          if (info->GeneralCategory != TGeneralCategory::gcNonspacingMark) {
            if (SpacingFormAbove(mc)) mc = 770;
            if (SpacingFormBelow(mc)) mc = 803;
            info = UnicodeNames().GetUnicodeCodePointInfo(mc);
            if (!info || info->GeneralCategory != TGeneralCategory::gcNonspacingMark) continue;
          }
          // The point (sx, sy) on the mark should meet the point (tx, ty) on the base, and the
          // move is their difference. A combining class without a rule leaves zeros and so no
          // move.
          double tx = 0, ty = 0, sx = 0, sy = 0;
          bool vertical = true;
          const int32_t cls = info->CanonicalCombiningClass;
          if (cls == 230) {
            tx = (bb.Left + bb.Right) / 2;
            if (lowercase || caseVariant) {
              vertical = false;
            } else {
              sy = mb.Bottom;
              // A mark drawn for the x-height is lifted to the cap height. With 1000 and 1400, a
              // bottom of 1100 is nearer the x-height and goes to 1500; a bottom of 1450 is nearer
              // the cap height and stays.
              ty = std::abs(mb.Bottom - fxHeight) <= std::abs(mb.Bottom - fCapHeight) ? mb.Bottom + fCapHeight - fxHeight
                                                                                       : mb.Bottom;
            }
            double factor = 0.5;
            if (mc == 768 || mc == 783) factor = 0.66666;
            if (mc == 769 || mc == 779 || mc == 900) factor = 0.33333;
            sx = mb.Left + w * factor;
          } else if (cls == 202 || cls == 220) {
            vertical = false;
            tx = (bb.Left + bb.Right) / 2;
            sx = mb.Left + 0.5 * w;
          } else if (mc == 795 || mc == 731) {
            tx = bb.Right;
            ty = mc == 731 ? 0 : lowercase ? fxHeight : fCapHeight;
            sx = (mb.Left + mb.Right) / 2;
            sy = (mb.Bottom + mb.Top) / 2;
          }
          MoveRecipeComponent(*own, tx - sx, vertical ? ty - sy : 0);
          outline.Changed();
        }
        // c. Alignments.
        for (int i = 0; i < aRecipe.AlignmentCount(); ++i) {
          const TCommonCompositeAlign& align = aRecipe.GetAlignmentItem(i);
          const bool horizontal = align.Horizontal();
          auto position = [&](bool aSource) {
            const TAlignmentMemberType type = aSource ? align.FSourceMemberType : align.FDestMemberType;
            const std::string& id = aSource ? align.FSourceMember : align.FDestMember;
            const int index = type == TAlignmentMemberType::amtCompositeGlyphMember
                                  ? aRecipe.GetMemberCompositeGlyphMemberIndex(id)
                                  : -1;
            const TRecipeBox box = boxOf(index);
            const TAlignmentPosition where = aSource ? align.FSourcePosition : align.FDestPosition;
            double value = 0;
            bool line = false;
            switch (where) {
              case TAlignmentPosition::apLeft: value = box.Left; break;
              case TAlignmentPosition::apRight: value = box.Right; break;
              case TAlignmentPosition::apCenter: value = (box.Left + box.Right) / 2; break;
              case TAlignmentPosition::apTop: value = box.Top; break;
              case TAlignmentPosition::apBottom: value = box.Bottom; break;
              case TAlignmentPosition::apMiddle: value = (box.Bottom + box.Top) / 2; break;
              default:
                // Font lines such as the x-height count on the source side alone; as a destination
                // they leave value at 0. The flag records that value is the height of a line and
                // not a position on a box.
                if (aSource) {
                  line = true;
                  if (where == TAlignmentPosition::apxHeight) value = fxHeight;
                  else if (where == TAlignmentPosition::apCapHeight) value = fCapHeight;
                  else if (where == TAlignmentPosition::apWinAscent) value = fWinAscent;
                  else if (where == TAlignmentPosition::apWinDescent) value = fWinDescent;
                  else if (where == TAlignmentPosition::apTypoAscender) value = fTypoAscender;
                  else if (where == TAlignmentPosition::apTypoDescender) value = fTypoDescender;
                  else line = where == TAlignmentPosition::apBaseLine;
                }
                break;
            }
            const double offset = aSource ? align.FSourceOffset : align.FDestOffset;
            switch (aSource ? align.FSourceOffsetType : align.FDestOffsetType) {
              case TAlignmentOffsetType::aotValue: value += RoundHalfEven(offset * s); break;
              // The offset is a fraction. For a line it is taken of the line's own height, so 0.1
              // on an x-height of 1000 gives 1100; otherwise it is taken of the box, so 0.1 of a
              // width of 600 adds 60.
              case TAlignmentOffsetType::aotPercentage:
                value += line ? offset * value
                              : offset * (horizontal ? box.Right - box.Left : box.Top - box.Bottom);
                break;
              case TAlignmentOffsetType::aotEm: value += offset * unitsPerEm; break;
              default: break;
            }
            return value;
          };
          const int destIndex = align.FDestMemberType == TAlignmentMemberType::amtCompositeGlyphMember
                                    ? aRecipe.GetMemberCompositeGlyphMemberIndex(align.FDestMember)
                                    : -1;
          TOutlineComponent* dest = componentOf(destIndex);
          if (!dest) continue;
          const double move = position(true) - position(false);
          MoveRecipeComponent(*dest, horizontal ? move : 0, horizontal ? 0 : move);
          outline.Changed();
        }
        // Bearings come after the moves, because they depend on where the ink ended up. Later
        // steps overrule earlier ones: fixed values beat those of other glyphs, which beat those
        // of members.
        TOutlineMetrics& metrics = layer.Metrics();
        // d. The bearings of the members that lend them.
        if (haveLSB) metrics.SetLSBValueVX14(rememberedLSB);
        if (haveRSB) metrics.SetRSBValueVX14(rememberedRSB);
        // e. The bearings and width of other glyphs.
        auto lender = [&](int32_t aCodePoint, const std::string& aName) -> std::shared_ptr<TOutlineMetrics> {
          const int32_t index = aCodePoint >= 0 ? font.GlyphIndexByCodepoint(aCodePoint) : font.GlyphIndexByName(aName);
          if (index < 0) return nullptr;
          return font.Items(index)->MetricsAtLayer(location);
        };
        const bool keepsRight = aRecipe.FInheritRSB >= 0 || aRecipe.FSetRSB;
        if (aRecipe.FInheritLSB >= 0 || !aRecipe.FInheritFromGlyphLSB.empty())
          if (auto m = lender(aRecipe.FInheritLSB, aRecipe.FInheritFromGlyphLSB)) metrics.SetLSBValueVX14(m->IntValueLSB());
        if (aRecipe.FInheritRSB >= 0 || !aRecipe.FInheritFromGlyphRSB.empty())
          if (auto m = lender(aRecipe.FInheritRSB, aRecipe.FInheritFromGlyphRSB)) metrics.SetRSBValueVX14(m->IntValueRSB());
        if (aRecipe.FInheritSB >= 0 || !aRecipe.FInheritFromGlyphSB.empty())
          if (auto m = lender(aRecipe.FInheritSB, aRecipe.FInheritFromGlyphSB)) metrics.InitSB(m->IntValueLSB(), m->IntValueRSB());
        if (aRecipe.FInheritAW >= 0 || !aRecipe.FInheritFromGlyphAW.empty())
          if (auto m = lender(aRecipe.FInheritAW, aRecipe.FInheritFromGlyphAW)) {
            const int32_t w = m->IntValueAW();
            // When the recipe sets the right bearing, a change of width is taken up on the left.
            // Going from a width of 600 with a left bearing of 50 to a width of 700, the left
            // bearing becomes 150 and the right one stays.
            const int32_t lsb = keepsRight ? metrics.IntValueLSB() + w - metrics.IntValueAW() : metrics.IntValueLSB();
            metrics.InitMetrics(lsb, w, false);
          }
        // f. Fixed values.
        if (aRecipe.FSetLSB) metrics.InitMetrics(Round32(aRecipe.FLSB * s), metrics.IntValueAW(), false);
        if (aRecipe.FSetRSB) metrics.InitSB(metrics.IntValueLSB(), Round32(aRecipe.FRSB * s));
        if (aRecipe.FSetSB) metrics.InitSB(Round32(aRecipe.FSB * s), Round32(aRecipe.FSB * s));
        if (aRecipe.FSetAdvanceWidth) {
          const int32_t w = Round32(aRecipe.FAdvanceWidth * s);
          const int32_t lsb = keepsRight ? metrics.IntValueLSB() + w - metrics.IntValueAW() : metrics.IntValueLSB();
          metrics.InitMetrics(lsb, w, false);
        }
        // The swap comes last so that it acts on the final bearings, 40 and 80 becoming 80 and 40.
        if (aRecipe.FSwapSB) metrics.InitSB(metrics.IntValueRSB(), metrics.IntValueLSB());
      }
    }
    anyLayer = anyLayer || result;
    // One layer that needs building settles the test; a build goes through the remaining layers as
    // well.
    if (!aBuild && anyLayer) break;
  }
  return anyLayer;
}

}  // namespace vf

namespace vf {

namespace {

// T needs a constructor taking the font, the target and the action type; the lambda captures
// nothing and gets them when an action is created.
template <class T>
void RegisterCompositeAction(TActionType aType) {
  TTrueTypeFontManager::RegisterActionClass(
      aType, [](TFontContainer* aFont, TSelectionTarget aTarget, TActionType aActionType) -> std::unique_ptr<TActionBase> {
        return std::make_unique<T>(aFont, aTarget, aActionType);
      });
}

}  // namespace

void RegisterCompositeActionClasses() {
  RegisterCompositeAction<TActionFontCompleteComposites>(TActionType::atFontCompleteComposites);
  RegisterCompositeAction<TActionGlyphAutoAttach>(TActionType::atGlyphAutoAttach);
  RegisterCompositeAction<TActionOutlineAddComponents>(TActionType::atOutlineAddGlyphMembers);
  RegisterCompositeAction<TActionGlyphCOLRtoMono>(TActionType::atGlyphCOLRtoMono);
  RegisterCompositeAction<TActionFontTurnElementsIntoComponent>(TActionType::atFontTurnElementsIntoComponent);
}

}  // namespace vf
