/*
 * Carries pair kerning both ways between a flat kern table and GPOS pair lookups. One direction
 * builds a new lookup whose pairs use glyph classes from the feature set's own class list. The
 * other expands classes into single glyph pairs, appends them in the order met and leaves sorting
 * and duplicate removal to the table at the end. The converter holds no fields of its own, so it
 * works on its two arguments alone.
 */
#include "sfnt/kernconversion.h"

#include <atomic>

#include "font/glyphcontainer.h"
#include "fontdata/fontinfo.h"
#include "foundation/format.h"
#include "layout/featurearray.h"
#include "layout/glyphclass.h"
#include "layout/layoutfont.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeatureset.h"
#include "sfnt/kerntable.h"

namespace vf {

namespace {

bool HasCodePoint(const TGlyphContainer& aGlyph) {
  for (int i = 0; i < aGlyph.fCodepoints.Count(); ++i)
    if (aGlyph.fCodepoints[i] > 0) return true;
  return false;
}

}  // namespace

uint32_t TKerningConverter::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "KerningConverter");
}

TGPOSPairLookup* TKerningConverter::KernToGPOS(TOpenTypeFeatureSet& aFeatureSet, const TTableKern& aKernTable) const {
  if (!aFeatureSet.fLayoutFont || !aFeatureSet.fValueFont)
    RaiseError("kern pairs cannot be converted without a font to hold them");
  const ILayoutFont& font = *aFeatureSet.fLayoutFont;
  TFontMaster* master = aFeatureSet.fValueFont->DefaultMaster();
  // Added only after the font check, so a refused call leaves no empty lookup behind in the
  // feature set.
  auto* lookup = aFeatureSet.AddLookup<TGPOSPairLookup>();
  lookup->fName = kLookupName;
  auto* sub = static_cast<TGPOSPairLookupSub*>(lookup->AddSubTable());
  TGlyphClassList& classes = aFeatureSet.GlyphClasses();
  int outside = 0;
  // The fast glyph index mode must be ended on both ways out, hence the catch that ends it and
  // throws on.
  classes.BeginFastGlyphId();
  try {
    for (int i = 0; i < aKernTable.Count(); ++i) {
      const TKerningPairEx& p = aKernTable[i];
      if (!font.ValidGlyphId(p.Left) || !font.ValidGlyphId(p.Right)) {
        ++outside;
        continue;
      }
      TGlyphClass* left = classes.ForceByGlyphId(p.Left);
      TGPOSPair* pair = sub->AddPair(left, classes.ForceByGlyphId(p.Right));
      pair->fLayersFirst->AddMaster(master).fValue.fXAdvance = p.Value;
      // The second glyph gets a default master as well, with no value set.
      pair->fLayersSecond->AddMaster(master);
    }
  } catch (...) {
    classes.EndFastGlyphId();
    throw;
  }
  classes.EndFastGlyphId();
  if (outside > 0) {
    const std::string text =
        SafeFormat("kern table: %d pairs name glyphs the font does not have; they are left out.", {outside});
    TWarningCollector::Add(text);
    LogWarning(text);
  }
  return lookup;
}

void TKerningConverter::GPOSToKern(TOpenTypeFeatureSet& aFeatureSet, TTableKern& aKernTable) const {
  aKernTable.Clear();
  TOpenTypeFeatureArray entries(aFeatureSet);
  entries.RemoveGSUB();
  entries.RemoveAllGPOSLookupsExcept(TLookupKind::lkPairAdjustment);
  entries.RemoveDuplicateLookups();
  const TValueFormats advanceOnly{TValueFormat::vfXAdvance};
  for (int e = 0; e < entries.Count(); ++e) {
    TFeatureSetLookupSubList& subs = entries[e].fLookup->SubTables();
    for (int s = 0; s < subs.Count(); ++s) {
      auto* sub = dynamic_cast<TGPOSPairLookupSub*>(subs[s]);
      if (!sub) continue;
      const TGPOSPairList& pairs = sub->Items();
      if (!(pairs.GetValueFormatsLeft() == advanceOnly) || !pairs.GetValueFormatsRight().Empty()) continue;
      for (int k = 0; k < pairs.Count(); ++k) {
        const TGPOSPair& pair = *pairs[k];
        const TGPOSValueLayerMasterPrimary* first = pair.fLayersFirst->DefaultMaster();
        // A missing default master counts as 0 and is skipped like a real zero.
        const int16_t value = first ? first->fValue.fXAdvance : 0;
        if (value == 0 || !pair.fClassFirst || !pair.fClassSecond) continue;
        // Each left glyph meets each right glyph: classes of 3 and 4 encoded glyphs give 12 table
        // pairs.
        for (const TGlyphContainer* l : pair.fClassFirst->fGlyphs) {
          if (!l || !HasCodePoint(*l)) continue;
          for (const TGlyphContainer* r : pair.fClassSecond->fGlyphs)
            if (r && HasCodePoint(*r))
              aKernTable.AddKerningPairNew(static_cast<uint16_t>(l->GetGlyphIndex()),
                                           static_cast<uint16_t>(r->GetGlyphIndex()), value);
        }
      }
    }
  }
  // The sort inside is stable, so the pair reached first wins: (5, 9) with -40 from one subtable
  // and -20 from a later one keeps -40.
  aKernTable.RemoveDuplicates();
}

}  // namespace vf
