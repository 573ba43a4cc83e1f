/*
 * Gives a composite glyph the master layers its parts call for and places the components in each
 * of them. DoPositionGlyphMembers lets PrepareAutoAttach fill the layers, then runs one
 * TMemberLayout, which walks the main outline once while moving one pen per layer. PlaceBase and
 * PlaceMark share the current base, the count of placed components and the component for the next
 * mark, so elements have to be visited in outline order. Offsets stay provisional until the last
 * loop of Run shifts each layer.
 */
#include "outline/compositepositioning.h"

#include <algorithm>

#include "foundation/rounding.h"
#include "foundation/unicodedata.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayerlist.h"

namespace vf {

namespace {

TCompositeMember* ComponentAt(TGlyphLayerMaster& aLayer, int32_t aIndex) {
  TOutlineComponent* c;
  return aLayer.Outline().Elements().ElementAsComponent(aIndex, c) ? &c->Component() : nullptr;
}

void AddUnique(std::vector<TFontMaster*>& aMasters, TFontMaster* aMaster) {
  if (aMaster && std::find(aMasters.begin(), aMasters.end(), aMaster) == aMasters.end()) aMasters.push_back(aMaster);
}

// Right-to-left when the first strongly directed component glyph is.
bool RightToLeft(TOutlineBase& aMain) {
  // Glyphs without Unicode data or of other bidi classes, such as digits, are passed over; with no
  // strong glyph at all the answer is left-to-right.
  const TOutlineElements& elements = aMain.Elements();
  for (int32_t i = 0; i < elements.Count(); ++i) {
    const TOutlineComponent* c = elements.Items(i)->AsComponent();
    TGlyphAccess* g = c ? c->Component().GetGlyph() : nullptr;
    if (!g) continue;
    const TUnicodeMapping* info = UnicodeNames().GetUnicodeCodePointInfo(g->GetPreferredCodePoint());
    if (!info) continue;
    switch (info->BidiClass) {
      case TBidiClass::bcLeftToRight: return false;
      case TBidiClass::bcRightToLeft:
      case TBidiClass::bcArabicLetter: return true;
      default: break;
    }
  }
  return false;
}

// The layout of one composite over its position items.
class TMemberLayout {
public:
  TMemberLayout(TGlyphLayers& aLayers, TCompositeLayoutFont& aFont, TGlyphAccess* aGlyph)
      : fLayers(aLayers), fFont(aFont), fAnchors(aFont.Anchors()), fGlyph(aGlyph) {}

  void Run(TOutlineBase& aMain) {
    fRightToLeft = RightToLeft(aMain);
    // Each pen holds a plain pointer to its layer, so layers must be neither added nor removed
    // until Run ends.
    for (int32_t i = 0; i < fLayers.Count(); ++i) fItems.push_back(std::make_unique<TPositionItem>(&fLayers[i]));
    const TOutlineElements& elements = aMain.Elements();
    for (int32_t j = 0; j < elements.Count(); ++j) {
      const TOutlineComponent* c = elements.Items(j)->AsComponent();
      TGlyphAccess* g = c ? c->Component().GetGlyph() : nullptr;
      if (!g) continue;
      // The first element is a base even if it is a mark glyph, since nothing precedes it to
      // attach to. A mark met while there is still no base is skipped.
      if (j == 0 || fAnchors.Font().UsedOpenTypeType(*g) != TGlyphOpenTypeType::gotMark)
        PlaceBase(j, g);
      else if (fBase)
        PlaceMark(j, g);
    }
    for (auto& item : fItems) {
      TFontMaster* master = item->OutlineLayer->Master();
      // The exit is written with the unshifted offsets, so it has to come before MoveOutline,
      // which then carries it along.
      if (fBase) fAnchors.AssignKnownCursiveExit(fBase, fGlyph, item->BaseOffsetX, item->BaseOffsetY, master);
      item->OutlineLayer->Outline().MoveOutline(item->RTLCorrection, 0);
      item->OutlineLayer->Metrics().InitAW(item->BaseWidth);
    }
  }

private:
  const TBaseLayer* LayerOf(const TPositionItem& aItem) const {
    return fLayers.DesignSpace().MasterLayer(aItem.OutlineLayer->Master());
  }

  // The component's own layers are instanced at aLayer, so each master gets its own advance; a
  // glyph without layers counts as 0 wide.
  int32_t AdvanceWidth(TGlyphAccess& aGlyph, const TBaseLayer* aLayer) {
    TGlyphLayers* layers = fAnchors.Font().GlyphLayers(aGlyph);
    if (!layers || layers->Count() == 0) return 0;
    TLayerInstance instance(*layers, aLayer);
    return instance.Layer().Metrics().IntValueAW();
  }

  // The cursive join of P's exit and G's entry at the layer, if both exist.
  bool CursiveJoin(TGlyphAccess* aGlyph, const TBaseLayer* aLayer, TIntPoint& aDiff) const {
    if (!fPrevious) return false;
    const auto exit = fAnchors.InstanceNeededExit(fPrevious, aLayer);
    const auto entry = fAnchors.InstanceNeededEntry(aGlyph, aLayer);
    TOTGPOSAnchor *x, *e;
    if (!exit->Anchors().ValidAnchor(0, x) || !entry->Anchors().ValidAnchor(0, e)) return false;
    aDiff = x->Diff(*e);
    return true;
  }

  void Kerning(TGlyphAccess& aGlyph, const TBaseLayer* aLayer, int32_t& aXAdvance, int32_t& aXPlacement) {
    aXAdvance = aXPlacement = 0;
    if (!fPrevious) return;
    std::unique_ptr<TPairKerningRun> run = fFont.PreparePairRun(*fPrevious, aGlyph, aLayer);
    if (!run) return;
    try {
      // Locals take the results first, so a run that throws or answers false leaves both outputs
      // at 0 and the layout goes on unkerned.
      int32_t advance = 0, placement = 0;
      if (run->ApplyKern(advance, placement)) aXAdvance = advance, aXPlacement = placement;
    } catch (const std::exception&) {
      aXAdvance = aXPlacement = 0;  // no kerning
    }
  }

  // aAction (item, component, layer, master) for every item whose layer has
  // a component at aIndex.
  template <class F>
  void ForEachMember(int32_t aIndex, F aAction) {
    for (auto& item : fItems)
      if (TCompositeMember* member = ComponentAt(*item->OutlineLayer, aIndex))
        aAction(*item, member, LayerOf(*item), item->OutlineLayer->Master());
  }

  // The old base becomes fPrevious for joining and kerning, and fComponent is set to the last
  // component before this base, so that the next PlaceMark steps on to this base's first one.
  void PlaceBase(int32_t aIndex, TGlyphAccess* aGlyph) {
    fPrevious = fBase;
    fBase = aGlyph;
    fComponent = fPlaced - 1;
    ForEachMember(aIndex, [&](TPositionItem& item, TCompositeMember* member, const TBaseLayer* layer,
                              TFontMaster* master) {
      const int32_t width = AdvanceWidth(*aGlyph, layer);
      TIntPoint join;
      if (CursiveJoin(aGlyph, layer, join)) {
        item.BaseOffsetX += join.X;
        item.BaseOffsetY += join.Y;
        if (fRightToLeft) {
          // A join to the left has a negative X, so subtracting it widens the advance: offset
          // -500, width 500 and a join of -280 give offset -780, width 780 and correction 780.
          item.BaseWidth -= join.X;
          item.RTLCorrection -= join.X;
        } else {
          // Left to right the pen stands after the joined glyph.
          item.BaseWidth = item.BaseOffsetX + width;
        }
      } else {
        int32_t kx, kp;
        Kerning(*aGlyph, layer, kx, kp);
        if (fRightToLeft) {
          // Each glyph goes left of the one before. Widths 500 and 300 without kerning give
          // offsets -500 and -800 and a correction of 800, so the final shift leaves the glyphs at
          // 300 and 0.
          item.BaseOffsetX -= kp + width;
          item.RTLCorrection += width + kp;
        } else {
          item.BaseOffsetX = item.BaseWidth + kx;
        }
        item.BaseWidth += width + kx;
      }
      member->offsetX = item.BaseOffsetX;
      member->offsetY = item.BaseOffsetY;
      fAnchors.AssignKnownBaseMarks(aGlyph, fGlyph, fPlaced, item.BaseOffsetX, item.BaseOffsetY, master);
      // Every master takes the first base's entry, so that all of them join.
      if (fPlaced == 0)
        fAnchors.AssignKnownCursiveEntry(aGlyph, fGlyph, item.BaseOffsetX, item.BaseOffsetY, master);
    });
    TAnchorFont& font = fAnchors.Font();
    // Raised only after the layers have used it as the index of this base's first component. A
    // two-part ligature and then a plain base give 2, then 3, and the base's marks go to component
    // 2.
    fPlaced += font.UsedOpenTypeType(*aGlyph) == TGlyphOpenTypeType::gotLigature
                   ? font.LigatureComponentCountUsed(*aGlyph)
                   : 1;
  }

  void PlaceMark(int32_t aIndex, TGlyphAccess* aGlyph) {
    const int32_t hint = fFont.MarkCodePointHint(*aGlyph);
    // Successive marks step through the base's components and stay on the last: on a three-part
    // ligature placed first they go to 0, 1, 2 and 2 again.
    if (fComponent < fPlaced - 1) ++fComponent;
    fComponent = std::max(fComponent, 0);
    TAnchorClass* cls = fAnchors.GetBestMarkAnchorClass(hint, fBase, aGlyph);
    if (!cls) {
      ForEachMember(aIndex, [](TPositionItem&, TCompositeMember* member, const TBaseLayer*, TFontMaster*) {
        member->Reset();
      });
      return;
    }
    const TOTGPOSAnchorList* own = fAnchors.FindBaseAnchors(fGlyph, cls);
    // Settled before the loop, because the other branch itself adds anchors of this class to the
    // composite.
    const bool onComposite = own && own->ContainsExistingAnchors();
    ForEachMember(aIndex, [&](TPositionItem& item, TCompositeMember* member, const TBaseLayer* layer,
                              TFontMaster* master) {
      // Position for a mark without usable anchors. RTLCorrection is taken off because the final
      // shift adds it back, which leaves the mark at the advance laid out so far.
      member->offsetX = item.BaseWidth - item.RTLCorrection;
      const auto markInstance = fAnchors.InstanceNeededEx(aGlyph, cls, true, layer);
      TOTGPOSAnchor* mark;
      if (!markInstance->Anchors().ValidAnchor(0, mark)) return;
      if (onComposite) {
        const TOTGPOSAnchor* base = fAnchors.FindAnchor(fGlyph, cls, false, fComponent, layer);
        if (AnchorExists(base)) {
          // Lays the mark's anchor on the base's: x 320 on the base and 120 on the mark give an
          // offset of 200.
          member->offsetX = Round(double(base->fXCoord) - mark->fXCoord);
          member->offsetY = Round(double(base->fYCoord) - mark->fYCoord);
        }
      } else {
        // Without base anchors of this class the composite takes the mark's role: it receives the
        // mark's anchor and, if there is one, the mark's own base anchor for further marks.
        TakeOver(fAnchors.ForceAnchor(fGlyph, cls, true, 0, master), *mark);
        TOTGPOSAnchor* markBase = fAnchors.FindAnchor(aGlyph, cls, false, 0);
        if (AnchorExists(markBase)) TakeOver(fAnchors.ForceAnchor(fGlyph, cls, false, 0, master), *markBase);
      }
    });
    if (onComposite)
      fAnchors.AssignKnownMarkMarksCool(aGlyph, fGlyph, cls, fComponent);
    else
      fBase = aGlyph;  // later marks stack on this one
  }

  // The composite's anchor becomes a copy of a part's, as every copied anchor does.
  static void TakeOver(TOTGPOSAnchor& aTarget, TOTGPOSAnchor& aSource) {
    aTarget.Lock(false);
    aTarget.Assign(aSource);
    aTarget.AutoAttached();
    aSource.UsedByOther();
  }

  TGlyphLayers& fLayers;
  TCompositeLayoutFont& fFont;
  TGlyphAnchors& fAnchors;
  TGlyphAccess* fGlyph;
  TPositionList fItems;
  bool fRightToLeft = false;
  TGlyphAccess* fBase = nullptr;      // B
  TGlyphAccess* fPrevious = nullptr;  // P
  int32_t fPlaced = 0;                // N
  int32_t fComponent = -1;            // K
};

}  // namespace

// --- TGlyphLayers

void TGlyphLayers::PrepareAutoAttach() {
  TOutlineBase* main = MainOutline();
  TCompositeLayoutFont* font = fGlyph->CompositeLayoutFont();
  if (!main || !font) return;
  main->Elements().ResetComposites();

  TGlyphAnchors& anchors = font->Anchors();
  std::vector<TFontMaster*> masters;
  const TOutlineElements& elements = main->Elements();
  for (int32_t i = 0; i < elements.Count(); ++i) {
    const TOutlineComponent* c = elements.Items(i)->AsComponent();
    TGlyphAccess* g = c ? c->Component().GetGlyph() : nullptr;
    if (!g) continue;
    if (TGlyphLayers* layers = anchors.Font().GlyphLayers(*g))
      for (int32_t l = 0; l < layers->Count(); ++l) AddUnique(masters, layers->Items(l).Master());
  }
  std::vector<TFontMaster*> own;
  anchors.CollectMasters(fGlyph->LayerGlyphAccess(), own);
  for (TFontMaster* m : own) AddUnique(masters, m);

  TGlyphLayerMaster* mainLayer = DefaultMaster();
  // Runs backwards because DeleteMaster shortens the list. The default layer stays even if no
  // component uses its master.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TGlyphLayerMaster& l = Items(i);
    if (&l != mainLayer && std::find(masters.begin(), masters.end(), l.Master()) == masters.end())
      DeleteMaster(l.Master());
  }
  TFontMaster* fontDefault = DesignSpace().DefaultMaster();
  for (TFontMaster* m : masters) {
    if (m == fontDefault) continue;
    TGlyphLayerMaster& l = ForceMaster(m, false);
    if (&l.Outline() == main) continue;
    TOutlineElements& target = l.Outline().Elements();
    target.Clear();
    // The order matters, as the layout finds a component in each layer by its index in the main
    // outline.
    for (int32_t i = 0; i < elements.Count(); ++i)
      if (elements.Items(i)->AsComponent()) target.AddElement(*elements.Items(i));
  }
}

// PrepareAutoAttach has to run first, because TMemberLayout opens its pens on the layers that
// exist when Run starts.
void TGlyphLayers::DoPositionGlyphMembers() {
  TOutlineBase* main = MainOutline();
  TCompositeLayoutFont* font = fGlyph->CompositeLayoutFont();
  if (!main || !font || main->GlyphType() != TGlyphType::gtComposite) return;
  PrepareAutoAttach();
  main->Elements().ComponentsAutoAttach();
  main->Changed();
  TMemberLayout(*this, *font, fGlyph->LayerGlyphAccess()).Run(*main);
}

}  // namespace vf
