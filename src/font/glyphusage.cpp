// Usage flags and automatic attachment: which glyphs the layout, composites,
// colour layers and variation sequences use, and the placing of
// auto-attached components once per update bracket.
#include <cstdint>
#include <vector>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/univarsequences.h"
#include "foundation/parallel.h"
#include "layout/opentypefeatureset.h"
#include "outline/compositemember.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"

namespace vf {

namespace {

using GS = TGlyphContainerState;
using GF = TGlyphContainerFlag;

bool HasComponents(const TOutlineBase& aOutline) { return aOutline.HasComposites(); }

}  // namespace

// --- glyph

bool TGlyphContainer::ContainsMarkedComponent() {
  // Asks only for layers already made, so the query does not create any. Glyphs named by pending
  // components are checked after them and colour layers last; the first marked one ends the
  // search.
  const TGlyphLayers* layers = LayersIfMade();
  for (int32_t l = 0; layers && l < layers->Count(); ++l) {
    const TOutlineBase& outline = (*layers)[l].Outline();
    if (!outline.HasComposites()) continue;
    for (int32_t i = 0; i < outline.Elements().Count(); ++i)
      if (const TOutlineComponent* component = outline.Elements()[i]->AsComponent())
        if (const TGlyphAccess* g = component->Component().GetGlyph(); g && g->UsedByMarked()) return true;
  }
  for (const TGlyphAccess* g : PendingComponentGlyphs())
    if (g && g->UsedByMarked()) return true;
  const TColorGlyphs* colors = fColorGlyphs.Get();
  return colors && colors->ContainsMarkedComponent();
}

bool TGlyphContainer::CanAutoAttach() {
  if (!fAutoAttach) return false;
  // Pending components are enough for a yes. Otherwise only the main outline counts, not those of
  // the other layers.
  if (!PendingComponentGlyphs().empty()) return true;
  TOutlineBase* outline = MainOutlineIfMade();
  return outline && HasComponents(*outline);
}

void TGlyphContainer::DoPositionGlyphMembers() {
  // Runs once per glyph until ProcessAutoAttach clears the state. The state is set before the
  // placing starts, so a call that leads back to this glyph returns at once instead of recursing.
  if (fStates.Contains(GS::gsAutoAttachProcessed)) return;
  SetStates({GS::gsPropertyChanged, GS::gsAutoAttachProcessed}, {});
  if (!fFontContainer) {
    Layers().DoPositionGlyphMembers();
    return;
  }
  TGlyphAnchors& anchors = fFontContainer->GlyphAnchors();
  // The glyph's anchors stay locked while its layers place their components, and both ways out
  // must unlock them again.
  anchors.LockAnchors(this, true);
  try {
    Layers().DoPositionGlyphMembers();
  } catch (...) {
    anchors.LockAnchors(this, false);
    throw;
  }
  anchors.LockAnchors(this, false);
}

// --- font

void TFontContainer::UpdateGlyphMemberFlags() {
  // Each glyph's own flags are cleared, and whether it has members at all
  // is found, on all cores; the glyphs with members then flag them in glyph
  // order (a member's flags are another glyph's).
  std::vector<uint8_t> hasMembers(fItems.size(), 0);
  // Each task changes only its own glyph and its own byte of hasMembers. Bytes are used because
  // neighbouring elements of a vector of bool share storage and could not be written from several
  // threads.
  ParallelFor(fItems.size(), [&](size_t i) {
    TGlyphContainer& g = *fItems[i];
    g.DoFlagChange({}, {GF::gfIsCompositeGlyphMember, GF::gfIsColorGlyphMember, GF::gfUVS});
    hasMembers[i] = g.HasGlyphMembers();
  }, kGlyphsPerThread);
  for (size_t i = 0; i < fItems.size(); ++i)
    if (hasMembers[i]) fItems[i]->UpdateGlyphMemberFlags();
  // Follows the pass that clears gfUVS, which would otherwise wipe these flags. A sequence without
  // a glyph is skipped.
  for (int i = 0; i < fUniVarSequences->Count(); ++i)
    if (TGlyphContainer* g = fUniVarSequences->Items(i).Glyph) g->DoFlagChange({GF::gfUVS}, {});
}

void TFontContainer::UpdateUsageFlags(bool aRecalcOTType) {
  fFeatureSet->MarkGlyphFlags(aRecalcOTType);
  UpdateGlyphMemberFlags();
}

void TFontContainer::ProcessAutoAttach() {
  if (fIsReadOnly) return;
  GlyphAnchors().ClearInternalFlags();
  // All glyphs are reset before the first is placed; resetting them one by one in the loop below
  // could clear the mark of a glyph already processed.
  for (const auto& g : fItems) g->SetStates({GS::gsChanging}, {GS::gsAutoAttachProcessed, GS::gsProcessedLinkedMetrics});
  BeginFastGlyphNameSearch();
  try {
    for (const auto& g : fItems)
      if (g->GetAutoAttach()) g->DoPositionGlyphMembers();
    // Linked metrics come after the placing, and still within the name search bracket that both
    // exits close.
    if (fAutoUpdateLinkedMetrics) ProcessLinkedMetrics();
  } catch (...) {
    EndFastGlyphNameSearch();
    throw;
  }
  EndFastGlyphNameSearch();
}

}  // namespace vf
