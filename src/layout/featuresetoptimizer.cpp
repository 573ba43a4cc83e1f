/*
 * Tidies an OpenType feature set at set moments: after a font is loaded or compiled, before a
 * split and before saving. The functions taking a set build an optimizer on it and run a sequence
 * of small passes, whose order matters because one removal can leave other objects empty or
 * unused. Deleting loops run from the end, so a removal does not shift the positions still to
 * visit. After a load, anchor classes whose anchors agree are also merged, using an index of
 * anchor values by glyph, and then named after their marks.
 */
#include "layout/featuresetoptimizer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <initializer_list>

#include "fontdata/opentypetags.h"
#include "layout/layoutfont.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"

namespace vf {

namespace {

bool IsPlaceholder(uint32_t aTag) { return IsPlaceholderTag(OTTagToTag(aTag)); }

bool SameParams(TOpenTypeFeature& a, TOpenTypeFeature& b) { return a.fFeatureParams.Bytes() == b.fFeatureParams.Bytes(); }

// One anchor list as numbers, appended to aValues: a null anchor, or its
// two coordinates.
void AppendAnchorValues(const TOTGPOSAnchorList& aList, std::vector<int64_t>& aValues) {
  for (int i = 0; i < aList.Count(); ++i) {
    const TOTGPOSAnchor* a = aList.FindAnchor(i);
    // INT64_MIN stands for a null anchor, which thus differs from an anchor at 0, 0. The cast to
    // uint16_t keeps the sign bits of a negative y out of x: x = 1, y = -1 gives 65536 | 65535 =
    // 131071.
    aValues.push_back(AnchorExists(a) ? (int64_t{a->fXCoord} << 16 | uint16_t(a->fYCoord)) : INT64_MIN);
  }
}

// The names that the mark anchors of these code points give a class not
// named "top" or "bottom"; a later match replaces an earlier one.
struct TAnchorName {
  std::initializer_list<int32_t> CodePoints;
  const char* Name;
};
const TAnchorName cAnchorNames[] = {
    {{0x0326}, "bottom"},
    {{0x031B}, "horn"},
    {{0x0327}, "cedilla"},
    {{0x0328}, "ogonek"},
    // The Slovak caron; tested for "topright" too, but the later name wins.
    {{0x0315}, "caronslovak"},
    {{0x0309}, "hook"},
    {{0x0338}, "center"},
    {{0x0335}, "stroke"},
    {{0x0653, 0x0654}, "top-arab"},
    {{0x064D, 0x0650, 0x0655, 0x0656}, "bottom-arab"},
    {{0x05BF}, "top-hebr"},
    {{0x05B9, 0x05BA, 0x05C2}, "topleft-hebr"},
    {{0x05C1}, "topright-hebr"},
    {{0x05BC}, "center-hebr"},
    {{0x05B0, 0x05C7}, "bottom-hebr"},
    {{0x0591, 0x05AD}, "bottomleft-hebr"},
    {{0x10EAB, 0x0BCD}, "top-tml2"},
    {{0x0B82, 0x10EAC}, "top-yezi"},
};

}  // namespace

// --- the registered form

void TOpenTypeFeatureSetOptimizer::OptimizeAfterFontLoad(TOpenTypeFeatureSet& aFeatureSet) {
  TOpenTypeFeatureSetOptimizer(aFeatureSet).OptimizeAfterFontLoad();
}

void TOpenTypeFeatureSetOptimizer::OptimizeAfterFontCompile(TOpenTypeFeatureSet& aFeatureSet) {
  TOpenTypeFeatureSetOptimizer(aFeatureSet).OptimizeAfterFontCompile();
}

void TOpenTypeFeatureSetOptimizer::OptimizeBeforeSplit(TOpenTypeFeatureSet& aFeatureSet) {
  TOpenTypeFeatureSetOptimizer(aFeatureSet).OptimizeBeforeSplit();
}

void TOpenTypeFeatureSetOptimizer::OptimizeForSave(TOpenTypeFeatureSet& aFeatureSet) {
  TOpenTypeFeatureSetOptimizer(aFeatureSet).OptimizeForSave();
}

void TOpenTypeFeatureSetOptimizer::OptimizeGeneric(TOpenTypeFeatureSet& aFeatureSet) {
  TOpenTypeFeatureSetOptimizer(aFeatureSet).OptimizeGeneric();
}

// --- sequences

template <class Pass>
void TOpenTypeFeatureSetOptimizer::InUpdate(Pass aPass) {
  // This check also serves the passes run inside, several of which dereference fFeatureSet
  // untested. EndUpdate is called on the exception path too, so a failing pass cannot leave the
  // set in update. Calls nest, as when DeleteEmptyFeatures runs within OptimizeAfterFontLoad, so
  // each BeginUpdate needs its own EndUpdate.
  if (!fFeatureSet) RaiseError("No feature set to optimize");
  fFeatureSet->BeginUpdate();
  try {
    aPass();
  } catch (...) {
    fFeatureSet->EndUpdate();
    throw;
  }
  fFeatureSet->EndUpdate();
}

void TOpenTypeFeatureSetOptimizer::OptimizeAfterFontLoad() {
  InUpdate([this] {
    // The order runs from the inside out: dropped lookups can leave features empty, dropped
    // features can empty languages, and dropped languages can empty scripts.
    DeletePlaceholderTags();
    DeleteEmptyLookups();
    DeleteEmptyFeatures();
    DeleteEmptyLanguages();
    DeleteEmptyScripts();
    DeleteDuplicateFeatures();
    PrepareVariations();
    MergeAndNameAnchorClasses();
    PrettyNames();
    CleanClasses();
  });
}

void TOpenTypeFeatureSetOptimizer::OptimizeAfterFontCompile() {
  InUpdate([this] {
    DeletePlaceholderTags();
    DeleteEmptyLookups();
    DeleteEmptyFeatures();
    DeleteDuplicateFeatures();
    PrepareVariations();
    CompactAnchors();
    PrettyNames();
    CleanClasses();
  });
}

void TOpenTypeFeatureSetOptimizer::OptimizeBeforeSplit() {
  InUpdate([this] {
    ReverseChainingStreams();
    DeleteDuplicateFeatures();
    DeleteUnreferencedObjects();
  });
}

void TOpenTypeFeatureSetOptimizer::OptimizeForSave() {
  InUpdate([this] {
    DeleteEmptyFeatures();
    DeleteUnreferencedFeatures();
    DeleteDuplicateFeatures();
  });
}

void TOpenTypeFeatureSetOptimizer::OptimizeGeneric() {
  // InUpdate is not used here, so its null check is repeated before DeleteUnreferencedObjects
  // dereferences the set.
  if (!fFeatureSet) RaiseError("No feature set to optimize");
  DeleteUnreferencedObjects();
}

// --- passes

void TOpenTypeFeatureSetOptimizer::DeletePlaceholderTags() {
  InUpdate([this] {
    TOpenTypeFeatureSet& set = *fFeatureSet;
    for (int s = set.fScripts.Count() - 1; s >= 0; --s) {
      TOpenTypeFeatureScript& script = *set.fScripts[s];
      for (int l = script.fLanguages.Count() - 1; l >= 0; --l)
        if (IsPlaceholder(script.fLanguages[l]->fTag)) set.DeleteLanguage(script.fLanguages[l]);
    }
    for (int f = set.fFeatures.Count() - 1; f >= 0; --f)
      if (IsPlaceholder(set.fFeatures[f]->fTag)) set.DeleteFeature(set.fFeatures[f]);
  });
}

void TOpenTypeFeatureSetOptimizer::DeleteEmptyLookups() { fFeatureSet->fLookups.DeleteEmptyLookups(); }

void TOpenTypeFeatureSetOptimizer::DeleteEmptyFeatures() {
  InUpdate([this] {
    TOpenTypeFeatureSet& set = *fFeatureSet;
    const bool opticalSize = set.fFeatureParams.fOTLFFeatureParamOpticalSize.IncludesContent();
    for (int f = set.fFeatures.Count() - 1; f >= 0; --f) {
      TOpenTypeFeature* feature = set.fFeatures[f];
      if (!feature->GetEmpty()) continue;
      // A size feature lives by its parameters: the set's own, or (in the
      // table sets a split makes, which hold no parameters of their own)
      // the bytes the feature already carries.
      if (feature->fTag == OTTag("size") && (opticalSize || feature->fFeatureParams.Size() > 0)) continue;
      // A feature that is empty by itself may still be needed by a variation.
      if (set.fVariations.FeatureInUse(feature)) continue;
      set.DeleteFeature(feature);
    }
  });
}

void TOpenTypeFeatureSetOptimizer::DeleteEmptyLanguages() { fFeatureSet->fScripts.DeleteEmptyLanguages(); }

void TOpenTypeFeatureSetOptimizer::DeleteEmptyScripts() { fFeatureSet->fScripts.DeleteEmptyScripts(); }

void TOpenTypeFeatureSetOptimizer::DeleteEmptySubTables() { fFeatureSet->fLookups.DeleteEmptySubTables(); }

// A later feature gives way to the nearest earlier one that matches it.
void TOpenTypeFeatureSetOptimizer::DeleteDuplicateFeatures() {
  InUpdate([this] {
    TOpenTypeFeatureSet& set = *fFeatureSet;
    // Working backwards lets chains collapse: with features 0, 1 and 2 alike, 2 gives way to 1 and
    // then 1 to 0, which alone remains.
    for (int f = set.fFeatures.Count() - 1; f >= 1; --f) {
      TOpenTypeFeature* feature = set.fFeatures[f];
      for (int e = f - 1; e >= 0; --e) {
        TOpenTypeFeature* earlier = set.fFeatures[e];
        if (!earlier->Matches(*feature) || !SameParams(*earlier, *feature) ||
            !set.fVariations.CanReplaceFeature(feature, earlier))
          continue;
        // The uses move to the earlier feature before the later one is deleted. The break is
        // needed because feature must not be touched after that.
        set.ReplaceFeature(feature, earlier);
        set.DeleteFeature(feature);
        break;
      }
    }
  });
}

void TOpenTypeFeatureSetOptimizer::DeleteUnreferencedFeatures() {
  TOpenTypeFeatureSet& set = *fFeatureSet;
  // Counts are derived data; stale ones could make a feature in use look unused.
  set.UpdateReferenceCounters();
  for (int f = set.fFeatures.Count() - 1; f >= 0; --f)
    if (set.fFeatures[f]->fRefCount == 0) set.DeleteFeature(set.fFeatures[f]);
}

void TOpenTypeFeatureSetOptimizer::DeleteUselessVariations() {
  TOpenTypeFeatureSet& set = *fFeatureSet;
  for (int v = set.fVariations.Count() - 1; v >= 0; --v)
    if (set.fVariations[v]->fSubstitutions.Useless()) set.DeleteVariation(set.fVariations[v]);
}

template <class Drop>
void TOpenTypeFeatureSetOptimizer::DeleteUnreferencedClasses(Drop aDrop) {
  TOpenTypeFeatureSet& set = *fFeatureSet;
  TGlyphClassList& classes = set.fGlyphClasses;
  // Counts restart from zero and are rebuilt from the holders. A holder left out here would make
  // its classes look unused, and they would be deleted while it still refers to them.
  classes.ClearReferences();
  set.fLookups.ReferenceClasses(true);
  set.fTempRevLookups.ReferenceClasses(true);
  // Classes that the GDEF lists or other classes hold must outlive them.
  set.fAttachClasses.ReferenceClasses(true);
  set.fFilterClasses.ReferenceClasses(true);
  // Subclasses are counted for classes that this call goes on to delete as well, and the counts
  // are not retaken in the loop below. A class held only by such a class therefore survives until
  // another call.
  for (const auto& c : classes.Items())
    if (c->fSubClasses) c->fSubClasses->ReferenceClasses(true);
  bool deleted = false;
  for (int i = classes.Count() - 1; i >= 0; --i) {
    const TGlyphClass& c = *classes[i];
    if (c.fRefCount != 0 || !aDrop(c)) continue;
    classes.Delete(i);
    deleted = true;
  }
  if (deleted && classes.IsInFastGlyphId()) classes.RebuildSingles();
}

void TOpenTypeFeatureSetOptimizer::DeleteUnreferencedObjects() {
  TOpenTypeFeatureSet& set = *fFeatureSet;
  set.UpdateReferenceCounters();
  for (int f = set.fFeatures.Count() - 1; f >= 0; --f) {
    TOpenTypeFeature* feature = set.fFeatures[f];
    if (feature->fRefCount != 0) continue;
    // The variations give up the feature while the pointer is still valid; only then does the list
    // remove it.
    set.fVariations.DeleteFeature(feature);
    set.fFeatures.Remove(feature);
  }
  for (int l = set.fLookups.Count() - 1; l >= 0; --l)
    if (set.fLookups[l]->fRefCount == 0) set.DeleteLookup(set.fLookups[l]);
  // Subtables go before lookups, since losing them can leave a lookup empty. Useless variations go
  // before empty features, because DeleteEmptyFeatures keeps whatever a variation uses. Classes
  // come last, when the lookups that referred to them are gone.
  DeleteEmptySubTables();
  set.Optimize();
  DeleteEmptyLookups();
  DeleteUselessVariations();
  DeleteEmptyFeatures();
  DeleteEmptyLanguages();
  DeleteEmptyScripts();
  DeleteUnreferencedClasses([](const TGlyphClass&) { return true; });
}

void TOpenTypeFeatureSetOptimizer::PrepareVariations() { fFeatureSet->fVariations.PrepareForFontSave(); }

TGlyphAnchors* TOpenTypeFeatureSetOptimizer::Anchors() const {
  return fFeatureSet->fLayoutFont ? fFeatureSet->fLayoutFont->GlyphAnchors() : nullptr;
}

void TOpenTypeFeatureSetOptimizer::CompactAnchors() {
  if (TGlyphAnchors* anchors = Anchors()) anchors->CompactAll();
}

void TOpenTypeFeatureSetOptimizer::ReverseChainingStreams() {
  fFeatureSet->fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) {
    if (auto* reverse = dynamic_cast<TGSUBRevChainingContextLookup*>(&aLookup)) reverse->SaveToInternalStream();
  });
}

void TOpenTypeFeatureSetOptimizer::PrettyNames() { fFeatureSet->CreatePrettyNamesEx(false, false); }

void TOpenTypeFeatureSetOptimizer::CleanClasses() {
  // Here an unreferenced class goes only if it is a single class; DeleteUnreferencedObjects drops
  // the unreferenced ones of either sort.
  DeleteUnreferencedClasses([](const TGlyphClass& aClass) { return aClass.IsSingleClass(); });
  fFeatureSet->DeleteEmptyGlyphClasses();
}

// --- anchor classes

namespace {

// std::less gives a total order even for pointers to unrelated objects, which a plain < does not
// promise. The order follows addresses, so it serves to match glyphs, not to produce a repeatable
// sequence.
const auto ByGlyph = [](const auto& a, const auto& b) { return std::less<const void*>()(a.Glyph, b.Glyph); };

}  // namespace

// Records for each non-cursive class which glyphs have anchors, with marks in Sides[1] and the
// rest in Sides[0]. The values come from the default master's layer alone; a set without an entry
// there is still listed, with a count of 0.
TOpenTypeFeatureSetOptimizer::TAnchorIndex TOpenTypeFeatureSetOptimizer::BuildAnchorIndex(TGlyphAnchors& aAnchors) const {
  TAnchorIndex index;
  TLayerDesignSpace& design = aAnchors.DesignSpace();
  const TBaseLayer* layer = design.DefaultMaster() ? design.MasterLayer(design.DefaultMaster()) : nullptr;
  for (int32_t i = 0; i < aAnchors.Count(); ++i) {
    const TAnchorContainer& container = aAnchors[i];
    const TVarAnchorSetList& sets = container.Sets();
    for (int32_t k = 0; k < sets.Count(); ++k) {
      const TVarAnchorSet& set = sets[k];
      if (!set.AnchorClass() || set.AnchorClass()->fIsCursive) continue;
      const TVarAnchorLayerPrimary* entry = layer ? set.Layers().FindByLayer(layer) : nullptr;
      // Entries keep a start and a count instead of a pointer, because Values may move its storage
      // as it grows. If 6 values are stored and 2 are appended, the entry holds 6 and 2.
      const auto first = static_cast<uint32_t>(index.Values.size());
      if (entry) AppendAnchorValues(entry->Anchors(), index.Values);
      index.Classes[set.AnchorClass()].Sides[set.Mark() ? 1 : 0].push_back(
          {container.Glyph(), first, static_cast<uint32_t>(index.Values.size() - first)});
    }
  }
  // By glyph; of a glyph listed twice for a class and side the later
  // entry holds.
  for (auto& [anchorClass, anchors] : index.Classes)
    for (auto& side : anchors.Sides) {
      std::stable_sort(side.begin(), side.end(),
                       ByGlyph);
      // The stable sort left entries of one glyph in their original order, so keeping the last of
      // each run keeps the later one. The walks in MayMerge rely on each glyph occurring once per
      // side.
      auto out = side.begin();
      for (auto it = side.begin(); it != side.end(); ++it) {
        if (std::next(it) != side.end() && std::next(it)->Glyph == it->Glyph) continue;
        *out++ = *it;
      }
      side.erase(out, side.end());
    }
  return index;
}

// No glyph holds anchors of both classes that differ on either side, some
// glyph holds equal ones, and on one side the glyphs with equal anchors are
// at least a tenth of the glyphs with anchors of aNew.
bool TOpenTypeFeatureSetOptimizer::MayMerge(const TAnchorClass& aOld, const TAnchorClass& aNew,
                                            const TAnchorIndex& aIndex) {
  if (aOld.fIsCursive || aNew.fIsCursive) return false;
  const auto oldIt = aIndex.Classes.find(&aOld), newIt = aIndex.Classes.find(&aNew);
  if (oldIt == aIndex.Classes.end() || newIt == aIndex.Classes.end()) return false;
  const auto sameValues = [&](const TGlyphAnchorValues& a, const TGlyphAnchorValues& b) {
    // The counts are compared first because this form of std::equal reads as many values from the
    // second range as from the first.
    return a.Count == b.Count && std::equal(aIndex.Values.begin() + a.First, aIndex.Values.begin() + a.First + a.Count,
                                            aIndex.Values.begin() + b.First);
  };
  size_t equal[2] = {0, 0};
  for (int side = 0; side < 2; ++side) {
    const auto& o = oldIt->second.Sides[side];
    const auto& n = newIt->second.Sides[side];
    // Both by glyph: one walk finds the glyphs in both.
    auto a = o.begin(), b = n.begin();
    while (a != o.end() && b != n.end()) {
      if (std::less<const void*>()(a->Glyph, b->Glyph)) {
        ++a;
      } else if (std::less<const void*>()(b->Glyph, a->Glyph)) {
        ++b;
      } else {
        // One conflict rules the merge out, as the merged class would need two different anchors
        // on this glyph.
        if (!sameValues(*a, *b)) return false;
        ++equal[side];
        ++a;
        ++b;
      }
    }
  }
  if (equal[0] + equal[1] == 0) return false;
  // The share is measured against aNew only: with 30 glyphs on its side, 3 equal ones pass (30 >=
  // 30) and 2 do not (20 < 30). The test for more than 0 keeps an empty side from passing as 0 >=
  // 0.
  for (int side = 0; side < 2; ++side)
    if (equal[side] > 0 && equal[side] * 10 >= newIt->second.Sides[side].size()) return true;
  return false;
}

bool TOpenTypeFeatureSetOptimizer::HasMarkAnchor(TGlyphAnchors& aAnchors, const TAnchorClass& aClass,
                                                 int32_t aCodePoint) const {
  // The font is dereferenced untested: aAnchors comes from Anchors(), which gives null when there
  // is no layout font.
  const ILayoutFont& font = *fFeatureSet->fLayoutFont;
  const TGlyphContainer* glyph = font.GlyphByCodePoint(aCodePoint);
  if (!glyph) return false;
  TFontAccess& glyphs = aAnchors.Font().Glyphs();
  const int index = font.GlyphIndex(glyph);
  if (!glyphs.ValidGlyphId(index)) return false;
  return AnchorExists(aAnchors.FindAnchor(glyphs.GlyphAt(index), &aClass, true, 0));
}

bool TOpenTypeFeatureSetOptimizer::AnyHasMarkAnchor(TGlyphAnchors& aAnchors, const TAnchorClass& aClass,
                                                    std::initializer_list<int32_t> aCodePoints) const {
  return std::any_of(aCodePoints.begin(), aCodePoints.end(),
                     [&](int32_t aCodePoint) { return HasMarkAnchor(aAnchors, aClass, aCodePoint); });
}

void TOpenTypeFeatureSetOptimizer::NameIfFree(TGlyphAnchors& aAnchors, TAnchorClass& aClass, const std::string& aName) {
  // A taken name is left with its holder, so the first class in the list to claim a name gets it.
  if (!aName.empty() && !aAnchors.AnchorClasses().FindClass(aName)) aClass.SetName(aName);
}

void TOpenTypeFeatureSetOptimizer::NameAnchorClasses(TGlyphAnchors& aAnchors) {
  TAnchorClassList& classes = aAnchors.AnchorClasses();
  for (int i = 0; i < classes.Count(); ++i) {
    TAnchorClass& c = classes[i];
    std::string name;
    // A class with marks of both groups ends up as "bottom". If that name is taken, "top" is not
    // tried instead.
    if (AnyHasMarkAnchor(aAnchors, c, {0x0301, 0x030C, 0x030F, 0x0312})) name = "top";
    if (AnyHasMarkAnchor(aAnchors, c, {0x0323, 0x0347, 0x035F})) name = "bottom";
    NameIfFree(aAnchors, c, name);
  }
  for (int i = 0; i < classes.Count(); ++i) {
    TAnchorClass& c = classes[i];
    if (c.fName == "top" || c.fName == "bottom") continue;
    // The loop runs through the whole table: a class with anchors for both 0x0326 and 0x0327 gets
    // "cedilla", the later entry.
    std::string name;
    for (const TAnchorName& entry : cAnchorNames)
      if (AnyHasMarkAnchor(aAnchors, c, entry.CodePoints)) name = entry.Name;
    NameIfFree(aAnchors, c, name);
  }
}

void TOpenTypeFeatureSetOptimizer::MergeAndNameAnchorClasses() {
  CompactAnchors();
  TGlyphAnchors* anchors = Anchors();
  if (!anchors) return;
  TOpenTypeFeatureSet& set = *fFeatureSet;
  TAnchorClassList& classes = anchors->AnchorClasses();
  TAnchorIndex index = BuildAnchorIndex(*anchors);
  // After a merge the list is one shorter: the next position holds the same
  // class again, which may absorb further classes.
  for (int at = classes.Count() - 1; at >= 1; --at) {
    // With four classes, if the one at 3 absorbs the one at 1, it moves to 2, which is the next
    // value of at.
    TAnchorClass& target = classes[at];
    for (int o = at - 1; o >= 0; --o) {
      TAnchorClass* old = &classes[o];
      if (!MayMerge(*old, target, index)) continue;
      // References in the set and the glyphs move to target first; old must stay valid until
      // classes.Remove, since the index and the cleanup calls still use its address.
      set.ReplaceAnchorClass(old, &target);
      anchors->ReplaceAnchorClass(old, &target);
      std::string name;
      if (HasMarkAnchor(*anchors, target, 0x0301)) name = "top";
      if (HasMarkAnchor(*anchors, target, 0x0323)) name = "bottom";
      NameIfFree(*anchors, target, name);
      // The glyphs with anchors of both have equal ones: the union is the
      // merged class.
      TClassAnchors& merged = index.Classes[&target];
      TClassAnchors& absorbed = index.Classes[old];
      for (int side = 0; side < 2; ++side) {
        // std::set_union needs both inputs sorted by ByGlyph and yields the same order, so the
        // next MayMerge can walk the result. Glyphs 1, 3 and 1, 2 become 1, 2, 3. The value ranges
        // stay valid because Values is shared and unchanged.
        std::vector<TGlyphAnchorValues>& kept = merged.Sides[side];
        std::vector<TGlyphAnchorValues> both;
        both.reserve(kept.size() + absorbed.Sides[side].size());
        // By glyph, the merged class's own entry where both have one.
        std::set_union(kept.begin(), kept.end(), absorbed.Sides[side].begin(), absorbed.Sides[side].end(),
                       std::back_inserter(both),
                       ByGlyph);
        kept = std::move(both);
      }
      index.Classes.erase(old);
      set.RemoveAnchorClass(old);
      // Every glyph's anchors were compacted above and stay so.
      anchors->DeleteClassSets(old);
      classes.Remove(old);
      // The removal shifted the list, so target is looked up afresh and compared again with every
      // class before it.
      break;
    }
  }
  NameAnchorClasses(*anchors);
  // Merging removed classes from the list, so the identifiers are renumbered once at the end.
  classes.RebuildIds();
}

}  // namespace vf
