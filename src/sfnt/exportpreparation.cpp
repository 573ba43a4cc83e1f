// The exporter's preparation of one output file: the working copy with its
// .notdef glyph, the target master of the variation mode, the clean-up of the
// model with the options, and the base tables built from the prepared copy
// (outlines, cmap, metrics).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/gaspranges.h"
#include "font/glyphcontainer.h"
#include "font/univarsequences.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingtable.h"
#include "foundation/appsettings.h"
#include "foundation/bulkmemory.h"
#include "foundation/parallel.h"
#include "foundation/rounding.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "layout/glyphclass.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/compositemember.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "sfnt/cfftable.h"
#include "sfnt/cmapcharacters.h"
#include "sfnt/cmaptable.h"
#include "sfnt/colourexchange.h"
#include "sfnt/colourtables.h"
#include "sfnt/exportoptions.h"
#include "sfnt/fonttables.h"
#include "sfnt/gasptable.h"
#include "sfnt/infoexchange.h"
#include "sfnt/metatable.h"
#include "sfnt/metricexchange.h"
#include "sfnt/metrictables.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/os2table.h"
#include "sfnt/posttable.h"
#include "sfnt/rawtables.h"
#include "sfnt/svgtable.h"
#include "sfnt/truetypetocff.h"
#include "variation/fontmasters.h"
#include "variation/itemvariationstore.h"
#include "variation/layerinstance.h"
#include "variation/variablefonts.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kMacEpochOffset = 2082844800;

// Runs aWork inside an update bracket of aFont, closed also when it raises.
template <class F>
void InUpdate(TFontContainer& aFont, F aWork) {
  aFont.BeginUpdate();
  try {
    aWork();
  } catch (...) {
    aFont.EndUpdate(false);
    throw;
  }
  aFont.EndUpdate(false);
}

}  // namespace

template <class T>
T& TOpenTypeExporter::ForceTable(const char* aTag) {
  if (T* table = TableAs<T>(aTag)) return *table;
  auto table = std::make_unique<T>(TTag(aTag));
  T& kept = *table;
  fFontTables->Add(std::move(table));
  return kept;
}

// --- the variable-font list

void TOpenTypeExporter::BuildVariableFontList() {
  fVariableFonts->Assign(fFontContainerOrg.VariableFonts());
  if (fVariableFonts->Count() > 0) return;
  const TVariationAxes& axes = fFontContainerOrg.VariationAxes();
  bool discrete = false;
  for (int i = 0; i < axes.Count(); ++i)
    if (axes[i].axisUsed && axes[i].axisDiscrete) discrete = true;
  if (!discrete) return;
  TVFVariableFont& entry = fVariableFonts->Add();
  entry.SetFileName(fFontContainerOrg.GlobalMetrics().fFontName.GetDefaultName());
  for (int i = 0; i < axes.Count(); ++i)
    if (axes[i].axisUsed && !axes[i].axisDiscrete) entry.AddSubset().SetName(axes[i].DisplayName());
}

// --- working copy

// Outlines not yet read from the font file are read on all cores at once:
// the working copy and every pass after it read them all, one at a time.
// The masters left to first use are made before, in a row: they last as
// long as the font, so they come from bulk memory, as the read's own do.
void ReadPendingOutlines(TFontContainer& aFont) {
  std::vector<const TOutlineBase*> pending;
  {
    const TBulkMemoryScope bulk;
    for (int i = 0; i < aFont.Count(); ++i) {
      const TGlyphLayerMaster* layer = aFont[i]->Layers().DefaultMaster();
      if (layer && layer->Outline().IsPending()) pending.push_back(&layer->Outline());
    }
  }
  ParallelFor(pending.size(), [&](size_t i) { pending[i]->EnsureBuilt(); }, kOutlineGlyphsPerThread);
}

bool TOpenTypeExporter::IncludedGlyph(int aIndex) const {
  const TGlyphExportOptions options = (*fFontContainer)[aIndex]->ExportOptions();
  return options.Contains(TGlyphExportOption::eoAll) || options.Contains(fOptions.ExportOption);
}

void TOpenTypeExporter::PrepareWorkingCopy() {
  Progress("Preparing font for export...", 1);
  CheckAbort();
  if (fFontContainer == &fFontContainerOrg) RaiseError("The font was given up to an earlier export.");
  fSourceGlyphCount = fFontContainerOrg.Count();
  ReadPendingOutlines(fFontContainerOrg);
  // A font given up is the export's alone: the records its masters were
  // made from go, and with them their hold on the font file's outlines.
  if (fSource == TExportSource::esGivenUp)
    for (int i = 0; i < fFontContainerOrg.Count(); ++i) fFontContainerOrg[i]->ReleaseMasterRecord();
  if (fSource == TExportSource::esGivenUp && fNumberOfExports == 1) {
    // No later file needs the font as it was: the model is prepared in it.
    fWorkingCopy.reset();
    fFontContainer = &fFontContainerOrg;
    // A copy starts without the variation store read with the font, which
    // the layout tables' writers build anew: so does the font itself.
    fFontContainer->ItemVariationStore().Clear();
  } else {
    fWorkingCopy = std::make_unique<TFontContainer>();
    fWorkingCopy->AssignVX14(fFontContainerOrg);
    fFontContainer = fWorkingCopy.get();
  }
  // Each glyph remembers where it stood, so that renumbering can be told.
  fFontContainer->InitGlyphReordering();
  fMasterDst = nullptr;
  if (AppSettings().FontExportForceNotdef) ForceNotdef();
  if (fFontContainer->Count() == 0) RaiseError("Can't save font files with zero glyphs.");
}

void TOpenTypeExporter::ForceNotdef() {
  TFontContainer& font = *fFontContainer;
  InUpdate(font, [&] {
    font.UpdateIndexes();
    TGlyphContainer* notdef = nullptr;
    const int named = font.GlyphIndexByName(".notdef");
    if (named >= 0 && IncludedGlyph(named)) {
      if (named != 0) font.MoveGlyph(named, 0);
      notdef = font[0];
    } else if (font.Count() > 0 && font[0]->MapCount() == 0 && IncludedGlyph(0)) {
      notdef = font[0];
    } else {
      notdef = font.InsertGlyph(0);
    }
    notdef->SetName(".notdef");
    font.ForceNotdefOutline(notdef);
    font.UpdateIndexes();
  });
}

// --- the target of one file

void TOpenTypeExporter::PrepareVariableFont(int aIndex) {
  PrepareWorkingCopy();
  TFontContainer& font = *fFontContainer;
  InUpdate(font, [&] {
    font.SubSet(fVariableFonts->Get(aIndex));
    font.FontMasters().SortByTags();
    font.VarInstances().SortByTags();
  });
  fMasterDst = font.FontMasters().DefaultMaster();
  PrepareModel();
}

void TOpenTypeExporter::PrepareWholeVariableFont() {
  PrepareWorkingCopy();
  TFontContainer& font = *fFontContainer;
  InUpdate(font, [&] {
    font.TruncateVariableFont();
    font.FontMasters().SortByTags();
    font.VarInstances().SortByTags();
  });
  fMasterDst = font.FontMasters().DefaultMaster();
  PrepareModel();
}

void TOpenTypeExporter::PrepareMaster(const TFontMaster& aMaster) {
  PrepareWorkingCopy();
  TFontMaster* master = nullptr;
  if (!fFontContainer->FontMasters().FindByName(aMaster.GetName(), master)) {
    TVarTuple tuple;
    tuple.Assign(aMaster.GetTuple());
    master = &fFontContainer->FontMasters().ForceMaster(tuple, false);
  }
  fMasterDst = master;
  PrepareModel();
}

void TOpenTypeExporter::PrepareInstance(const TVarInstance& aInstance) {
  PrepareWorkingCopy();
  TFontContainer& font = *fFontContainer;
  InUpdate(font, [&] {
    TVarTuple tuple;
    font.VariationAxes().SetTuple(tuple, aInstance.Coordinates());
    fMasterDst = &font.FontMasters().ForceMaster(tuple, true);
    if (font.VarInstances().FindByCoordinates(aInstance.Coordinates()) < 0) {
      TVarInstance& created = font.VarInstances().AddInstance();
      created.Assign(aInstance);
      created.SetInclude(true);
    }
  });
  PrepareModel();
}

void TOpenTypeExporter::PrepareSourceLayer() {
  PrepareWorkingCopy();
  TFontContainer& font = *fFontContainer;
  InUpdate(font, [&] {
    TVarTuple tuple;
    if (const TBaseLayer* layer = fLayerInstanceSrc->Layer())
      tuple.Assign(layer->GetTuple());
    else
      font.VariationAxes().DefaultTuple(tuple);
    fMasterDst = &font.FontMasters().ForceMaster(tuple, true);
    if (fMasterDst->GetName().empty()) fMasterDst->SetNameFromCoordinates();
  });
  PrepareModel();
}

// --- model preparation

void TOpenTypeExporter::PrepareModel() {
  TFontContainer& font = *fFontContainer;
  const bool variable = fOptions.ExportVar == TExportVar::evVariable;
  Progress("Preparing font for export...", 3);
  CheckAbort();
  font.VariationAxes().FixOrder();
  InUpdate(font, [&] {
    font.ForceDefault(fMasterDst);
    if (!variable) {
      font.ApplyVariations(*fMasterDst);
      TOpenTypeFeatureSet& set = font.GetFeatureSet();
      while (set.Variations().Count() > 0) set.DeleteVariation(set.Variations()[0]);
      for (int i = set.Features().Count() - 1; i >= 0; --i)
        if (set.Features()[i]->fTag == OTTag("rvrn")) set.DeleteFeature(set.Features()[i]);
      font.ForceSingleInstance();
    }
  });
  CheckAbort();
  InUpdate(font, [&] {
    if (AppSettings().FontExportFlattenComponents) {
      Progress("Flatten components...", 4);
      font.FlattenComponents();
    }
    if (!fOptions.ExportAsCFF) font.ForceSupportedComponents();
    const TColorFormat colors = fOptions.ColorFormat;
    if (colors == TColorFormat::cfBoth || colors == TColorFormat::cfSVGCPAL || colors == TColorFormat::cfSVG)
      font.ConvertCOLRtoSVG(colors == TColorFormat::cfSVGCPAL, fOptions.OpenContours == TOpenContours::ocSingleStroke ||
                                                                  fOptions.OpenContours == TOpenContours::ocDoubleStroke);
    if (colors != TColorFormat::cfBoth && colors != TColorFormat::cfCOLR) font.ClearColorGlyphs();
    font.GetFeatureSet().CheckRanges();
  });
  RemoveExcludedGlyphs();
  if (font.Count() == 0)
    RaiseError("There are no glyphs included for this export. Can't save font files without glyphs.");
  if (font.Count() > 65535) RaiseError("Can't save font files with more than 65535 glyphs.");

  CheckAbort();
  InUpdate(font, [&] {
    switch (fOptions.OpenContours) {
      case TOpenContours::ocExclude: font.DeleteOpenContours(); break;
      case TOpenContours::ocSingleStroke: font.PerformSingleStroke(); break;
      case TOpenContours::ocDoubleStroke: font.PerformDoubleStroke(); break;
      case TOpenContours::ocClose: break;
    }
    Progress("Processing components...", 6);
    font.ProcessComponentAction(fOptions.ComponentAction);
    if (fOptions.ContourAction == TContourAction::conRemoveOverlap)
      for (int i = 0; i < font.Count(); ++i) {
        CheckAbort();
        TGlyphContainer& glyph = *font[i];
        Progress(SafeFormat("Removing overlap glyph %d (%s)", {i, glyph.Name()}), 8, false);
        if (TGlyphLayerMaster* layer = glyph.Layers().FindByMaster(fMasterDst)) layer->RemoveOverlap();
      }
    const TExportAutoCalcs calcs = fOptions.AutoCalcs;
    if (calcs.Contains(TExportAutoCalc::eacCharRanges)) font.AutoCalcCharRanges();
    if (calcs.Contains(TExportAutoCalc::eacMetrics)) font.AutoCalcAdditionalMetrics();
    if (calcs.Contains(TExportAutoCalc::eacModified)) {
      const int64_t now =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
      font.GlobalMetrics().fModified = now + kMacEpochOffset;
    }
    if (!fOptions.FontFamily.empty()) font.SetFontTestName(fOptions.FontFamily);
    font.ReplaceNameVariables();
    font.AutoCalcNaming(variable, calcs.Contains(TExportAutoCalc::eacFamilyNames),
                        calcs.Contains(TExportAutoCalc::eacExtendedNames));
  });
  Progress(9);
}

namespace {

// A glyph that stays used whatever else the removal takes: exported and used
// for itself, or named by a variation sequence (both hold for as long as the
// glyph is there). Needs current indexes.
bool StaysUsed(const TGlyphContainer& aGlyph, bool aIncluded) {
  return aIncluded && (aGlyph.Flags().Contains(TGlyphContainerFlag::gfUVS) || aGlyph.UsedForItself());
}

// The glyphs the components of every layer of aGlyph use (of a pending
// master's record, without making it), repeats kept; aMembers the first of
// them that make glyphs composite members (the pending record's and the
// main outline's).
void ComponentGlyphsOf(const TGlyphContainer& aGlyph, std::vector<TGlyphAccess*>& aGlyphs, size_t& aMembers) {
  aGlyphs.clear();
  const std::span<TGlyphAccess* const> pending = aGlyph.PendingComponentGlyphs();
  aGlyphs.assign(pending.begin(), pending.end());
  const TGlyphLayers* layers = aGlyph.LayersIfMade();
  const TOutlineBase* main = layers ? layers->MainOutline() : nullptr;
  std::vector<TGlyphAccess*> own;
  if (main && main->HasComposites()) {
    main->ComponentGlyphs(own);
    aGlyphs.insert(aGlyphs.end(), own.begin(), own.end());
  }
  aMembers = aGlyphs.size();
  for (int32_t l = 0; layers && l < layers->Count(); ++l) {
    const TOutlineBase& outline = (*layers)[l].Outline();
    if (&outline == main || !outline.HasComposites()) continue;
    outline.ComponentGlyphs(own);
    aGlyphs.insert(aGlyphs.end(), own.begin(), own.end());
  }
}

// The glyphs that the rounds after this one would remove for this round's
// removals alone (aMarked), in an order where every glyph comes after its
// users: a glyph used only as a component, all of whose users are removed
// now, that takes none of the rounds' other turns (no layout class holds it,
// it is no colour glyph and no colour layer, not mapped, not glyph 0), and
// whose own components are removed now too or stay used whatever is
// removed. Such a glyph is never decomposed into a glyph that stays, and
// removing it early changes nothing the later rounds see but the composite
// flags of glyphs that stay used anyway: a chain of components goes in one
// round instead of one round per link. Groups of such glyphs joined by
// components where one glyph fails the test are left to the later rounds
// whole. aMemberUses receives, per glyph, the glyphs its pending record and
// main outline use (what makes composite members). Needs current indexes.
std::vector<int> FollowingRemovals(TFontContainer& aFont, const std::vector<uint8_t>& aIncluded,
                                   const std::vector<int>& aMarked, std::vector<std::vector<int>>& aMemberUses) {
  const size_t count = static_cast<size_t>(aFont.Count());
  std::vector<uint8_t> marked(count, 0);
  bool users = false;
  for (int index : aMarked) {
    marked[static_cast<size_t>(index)] = 1;
    users = users || aFont[index]->HasGlyphMembers();
  }
  // Without a marked glyph of components no glyph loses a user; glyph 0
  // must stay for glyph indexes to mean the same in the rounds after.
  if (!users || marked[0] || !StaysUsed(*aFont[0], aIncluded[0])) return {};

  // The component edges of every glyph, gathered on all cores; an edge to a
  // glyph outside the font is -1.
  std::vector<std::vector<int>> uses(count);
  aMemberUses.assign(count, {});
  ParallelFor(count, [&](size_t i) {
    const TGlyphContainer& glyph = *aFont[static_cast<int>(i)];
    std::vector<TGlyphAccess*> glyphs;
    size_t members = 0;
    ComponentGlyphsOf(glyph, glyphs, members);
    for (size_t g = 0; g < glyphs.size(); ++g) {
      if (!glyphs[g]) continue;
      const int used = glyphs[g]->GetGlyphIndex();
      const int edge = aFont.ValidGlyphId(used) && aFont[used] == glyphs[g] ? used : -1;
      uses[i].push_back(edge);
      if (g < members && edge >= 0) aMemberUses[i].push_back(edge);
    }
  }, kGlyphsPerThread);
  std::vector<uint8_t> inClass(count, 0);
  const auto classGlyphs = [&](const TGlyphClass& aClass) {
    for (const TGlyphContainer* g : aClass.fGlyphs)
      if (g && aFont.ValidGlyphId(g->fGlyphIndex) && aFont[g->fGlyphIndex] == g)
        inClass[static_cast<size_t>(g->fGlyphIndex)] = 1;
  };
  TGlyphClassList& classes = aFont.GetFeatureSet().GlyphClasses();
  for (const auto& c : classes.Items()) classGlyphs(*c);
  if (classes.Class0()) classGlyphs(*classes.Class0());

  // Users not taken yet, per glyph; a glyph with a component outside the font
  // is no candidate.
  std::vector<int> waiting(count, 0);
  std::vector<uint8_t> candidate(count, 0);
  for (size_t i = 1; i < count; ++i) {
    const TGlyphContainer& glyph = *aFont[static_cast<int>(i)];
    const TGlyphContainerFlags flags = glyph.Flags();
    candidate[i] = !marked[i] && aIncluded[i] && !glyph.IsMapped() && !inClass[i] && !glyph.HasColor() &&
                   !flags.Contains(TGlyphContainerFlag::gfOTLFGSUB) &&
                   !flags.Contains(TGlyphContainerFlag::gfIsColorGlyphMember) &&
                   !flags.Contains(TGlyphContainerFlag::gfUVS);
  }
  for (size_t i = 0; i < count; ++i)
    for (int used : uses[i]) {
      if (used < 0)
        candidate[i] = 0;
      else
        ++waiting[static_cast<size_t>(used)];
    }
  // From the marked glyphs down their components: a candidate whose users
  // are all taken is taken (tentatively, state 2).
  std::vector<int> work(aMarked.begin(), aMarked.end());
  std::vector<int> taken;
  while (!work.empty()) {
    const int user = work.back();
    work.pop_back();
    for (int used : uses[static_cast<size_t>(user)]) {
      if (used < 0) continue;
      const size_t u = static_cast<size_t>(used);
      if (--waiting[u] == 0 && candidate[u] && !marked[u]) {
        marked[u] = 2;
        taken.push_back(used);
        work.push_back(used);
      }
    }
  }
  if (taken.empty()) return {};
  // A taken glyph with a component that is neither taken nor stays used
  // goes back, and with it every taken glyph joined to it by components
  // (its taken components would keep a user, its taken users a component
  // that stays for a while).
  std::vector<std::vector<int>> usedBy(count);
  for (int index : taken)
    for (int used : uses[static_cast<size_t>(index)])
      if (marked[static_cast<size_t>(used)] == 2) usedBy[static_cast<size_t>(used)].push_back(index);
  for (int index : taken) {
    if (marked[static_cast<size_t>(index)] != 2) continue;
    bool keeps = true;
    for (int used : uses[static_cast<size_t>(index)]) {
      const size_t u = static_cast<size_t>(used);
      if (!marked[u] && !StaysUsed(*aFont[used], aIncluded[u])) keeps = false;
    }
    if (keeps) continue;
    marked[static_cast<size_t>(index)] = 0;
    work.assign(1, index);
    while (!work.empty()) {
      const size_t at = static_cast<size_t>(work.back());
      work.pop_back();
      const auto visit = [&](int aOther) {
        if (marked[static_cast<size_t>(aOther)] != 2) return;
        marked[static_cast<size_t>(aOther)] = 0;
        work.push_back(aOther);
      };
      for (int used : uses[at]) visit(used);
      for (int user : usedBy[at]) visit(user);
    }
  }
  std::erase_if(taken, [&](int aIndex) { return marked[static_cast<size_t>(aIndex)] != 2; });
  return taken;
}

// How many rounds after this one the round-by-round removal would still
// remove some of aTaken (in FollowingRemovals' order): a glyph goes in the
// round after the last of its composite users went or was decomposed (this
// round's marked glyphs and the decomposed ones go now).
int RoundsAhead(const std::vector<int>& aMarked, const std::vector<int>& aTaken,
                const std::vector<uint8_t>& aDecomposed, const std::vector<std::vector<int>>& aMemberUses) {
  std::vector<int> round(aMemberUses.size(), 0);
  const auto raise = [&](int aGlyph, int aRound) {
    int& r = round[static_cast<size_t>(aGlyph)];
    r = std::max(r, aRound);
  };
  for (int index : aMarked)
    for (int used : aMemberUses[static_cast<size_t>(index)]) raise(used, 1);
  int ahead = 0;
  for (int index : aTaken) {
    const size_t at = static_cast<size_t>(index);
    ahead = std::max(ahead, round[at]);
    const int gone = aDecomposed[at] ? 0 : round[at];
    for (int used : aMemberUses[at]) raise(used, gone + 1);
  }
  return ahead;
}

}  // namespace

void TOpenTypeExporter::RemoveExcludedGlyphs() {
  TFontContainer& font = *fFontContainer;
  const bool unused = AppSettings().FontExportExcludeUnusedGlyphs;
  // Glyphs removed ahead of their round leave out the rounds that would have
  // removed them, and such a round also brought the flags of the others up
  // to date (the layout's flags are set from the composite flags of the
  // round before). So until the last of those rounds, a round that removes
  // nothing after one that did is followed by one more.
  int round = 0, lastAhead = 0;
  bool removedBefore = true;
  for (;;) {
    CheckAbort();
    ++round;
    bool removed = false;
    InUpdate(font, [&] {
      font.UpdateIndexes();
      font.UpdateUsageFlags(false);
      std::vector<int> marked;
      std::vector<uint8_t> included(static_cast<size_t>(font.Count()), 0);
      for (int i = 0; i < font.Count(); ++i) {
        TGlyphContainer& glyph = *font[i];
        included[static_cast<size_t>(i)] = IncludedGlyph(i);
        if (!included[static_cast<size_t>(i)] || (unused && !glyph.IsUsed())) marked.push_back(i);
      }
      if (marked.empty()) return;
      removed = true;
      std::vector<std::vector<int>> memberUses;
      const std::vector<int> taken =
          unused ? FollowingRemovals(font, included, marked, memberUses) : std::vector<int>{};
      std::vector<uint8_t> decomposed;
      DecomposeUsersOf(marked, taken, decomposed);
      if (!taken.empty())
        lastAhead = std::max(lastAhead, round + RoundsAhead(marked, taken, decomposed, memberUses));
      for (int index : marked) font[index]->MarkForDeletion();
      for (int index : taken) font[index]->MarkForDeletion();
      font.RemoveDeletedGlyphsFromColor();
      font.PrepareForGlyphDeletion();
    });
    if (!removed && (!removedBefore || round > lastAhead)) break;
    removedBefore = removed;
  }
}

void TOpenTypeExporter::DecomposeUsersOf(const std::vector<int>& aMarked, const std::vector<int>& aTaken,
                                         std::vector<uint8_t>& aDecomposed) {
  // One pass over the glyphs, each glyph's default-master components followed
  // through once (0 unknown, 1 uses a marked glyph, 2 does not, 3 being
  // followed: a cycle counts as no use). Which glyphs have components at all
  // is found first on all cores; a glyph without uses nothing. The glyphs
  // taken ahead are followed as any other (they are not marked yet), but not
  // decomposed: they go now, and no glyph that stays uses them.
  TFontContainer& font = *fFontContainer;
  const size_t count = static_cast<size_t>(font.Count());
  std::vector<uint8_t> state(count, 0);
  for (int index : aMarked) state[static_cast<size_t>(index)] = 1;
  std::vector<uint8_t> composite(count, 0);
  ParallelFor(count, [&](size_t i) {
    if (state[i] != 0) return;
    if (TGlyphLayerMaster* layer = font[static_cast<int>(i)]->Layers().DefaultMaster()) {
      const TOutlineElements& elements = layer->Outline().Elements();
      for (int32_t e = 0; e < elements.Count(); ++e)
        if (elements[e]->AsComponent()) {
          composite[i] = 1;
          return;
        }
    }
    state[i] = 2;
  }, kGlyphsPerThread);
  // The walk keeps its own stack of the glyphs being followed (a chain of
  // components would take one call frame per link): each frame resumes at
  // the element after the component it followed. The first component that
  // leads to a marked glyph ends its glyph's walk, as the later ones are not
  // asked.
  struct TFrame {
    int Index;
    const TOutlineElements* Elements;
    int32_t Next;
  };
  std::vector<TFrame> stack;
  const auto uses = [&](int aRoot) -> bool {
    if (state[static_cast<size_t>(aRoot)] != 0) return state[static_cast<size_t>(aRoot)] == 1;
    const auto enter = [&](int aIndex) {
      state[static_cast<size_t>(aIndex)] = 3;
      TGlyphLayerMaster* layer = font[aIndex]->Layers().DefaultMaster();
      stack.push_back({aIndex, layer ? &layer->Outline().Elements() : nullptr, 0});
    };
    enter(aRoot);
    bool found = false;  // the glyph left last leads to a marked glyph
    while (!stack.empty()) {
      TFrame& frame = stack.back();
      int follow = -1;
      if (!found && frame.Elements)
        for (; frame.Next < frame.Elements->Count(); ++frame.Next) {
          const TOutlineComponent* c = (*frame.Elements)[frame.Next]->AsComponent();
          const TGlyphAccess* glyph = c ? c->Component().fGlyph : nullptr;
          if (!glyph) continue;
          const int used = glyph->GetGlyphIndex();
          if (!font.ValidGlyphId(used) || used == frame.Index) continue;
          const uint8_t s = state[static_cast<size_t>(used)];
          if (s == 1) {
            found = true;
            break;
          }
          if (s == 0) {
            follow = used;
            ++frame.Next;
            break;
          }
        }
      if (follow >= 0) {
        enter(follow);
        continue;
      }
      state[static_cast<size_t>(frame.Index)] = found ? 1 : 2;
      stack.pop_back();
    }
    return found;
  };
  std::vector<bool> isMarked(count, false), isTaken(count, false);
  for (int index : aMarked) isMarked[static_cast<size_t>(index)] = true;
  for (int index : aTaken) isTaken[static_cast<size_t>(index)] = true;
  aDecomposed.assign(count, 0);
  for (size_t i = 0; i < count; ++i)
    if (composite[i] && !isMarked[i] && uses(static_cast<int>(i))) {
      aDecomposed[i] = 1;
      if (!isTaken[i]) font[static_cast<int>(i)]->Layers().Decompose();
    }
}

// --- the size of decomposed glyphs

namespace {

// The most points a decomposed glyph may have: a TrueType simple glyph holds
// no more, and a CFF charstring of more would pass the 65,535 bytes a
// charstring may take.
constexpr int64_t kMaxDecomposedPoints = 65535;

// The points an outline decomposes into, counted without decomposing it:
// each component outline (at the layer the decomposition takes it from) is
// counted once and its count kept, so glyphs whose composites share
// components cost what their graph costs, not what their decomposition
// does; the walk keeps its own stack, as chains may be thousands of links
// deep. Counts stop at one past the limit. A component met again on its
// own path adds nothing, as the decomposition adds nothing where a cycle
// closes; a count that met one is not kept.
class TDecomposedPoints {
public:
  int64_t Of(TOutlineBase& aOutline) {
    if (!aOutline.HasComposites()) return aOutline.NumberOfPoints();
    if (const auto it = fKept.find(&aOutline); it != fKept.end() && it->second >= 0) return it->second;
    auto enter = [&](TOutlineBase* aEntered) {
      fKept[aEntered] = kWalking;
      fStack.push_back({aEntered, fCycles});
    };
    enter(&aOutline);
    int64_t result = 0;
    while (!fStack.empty()) {
      TFrame& top = fStack.back();
      const TOutlineElements& elements = top.Outline->Elements();
      if (top.Next < elements.Count() && top.Total <= kMaxDecomposedPoints) {
        const TOutlineElement* e = elements[top.Next++];
        if (const TOutlinePath* path = e->AsPath()) {
          top.Total += path->Contour().Count();
          continue;
        }
        const TOutlineComponent* component = e->AsComponent();
        TGlyphAccess* glyph = component ? component->Component().fGlyph : nullptr;
        TOutlineBase* outline = glyph ? OutlineAt(*glyph, component->BaseLayer()) : nullptr;
        if (!outline) continue;
        if (!outline->HasComposites()) {
          top.Total += outline->NumberOfPoints();
        } else if (const auto it = fKept.find(outline); it == fKept.end()) {
          enter(outline);
        } else if (it->second == kWalking) {
          ++fCycles;
        } else {
          top.Total += it->second;
        }
        continue;
      }
      const int64_t total = std::min(top.Total, kMaxDecomposedPoints + 1);
      if (fCycles == top.Cycles)
        fKept[top.Outline] = total;
      else
        fKept.erase(top.Outline);
      fStack.pop_back();
      if (fStack.empty())
        result = total;
      else
        fStack.back().Total += total;
    }
    return result;
  }

private:
  static constexpr int64_t kWalking = -1;
  struct TFrame {
    TOutlineBase* Outline;
    int64_t Cycles;
    int32_t Next = 0;
    int64_t Total = 0;
  };
  struct TKeyHash {
    size_t operator()(const std::pair<TGlyphAccess*, const TBaseLayer*>& aKey) const {
      return std::hash<const void*>()(aKey.first) * 31 + std::hash<const void*>()(aKey.second);
    }
  };
  // The component outline the decomposition takes, asked once per glyph and
  // layer and kept (with a layer instance made for it) for the whole count.
  TOutlineBase* OutlineAt(TGlyphAccess& aGlyph, const TBaseLayer* aLayer) {
    std::shared_ptr<TOutlineBase>& outline = fOutlines[{&aGlyph, aLayer}];
    if (!outline) outline = aGlyph.OutlineAtLayer(aLayer);
    return outline.get();
  }
  std::unordered_map<std::pair<TGlyphAccess*, const TBaseLayer*>, std::shared_ptr<TOutlineBase>, TKeyHash> fOutlines;
  std::unordered_map<const TOutlineBase*, int64_t> fKept;  // the counts, kWalking while walked
  std::vector<TFrame> fStack;
  int64_t fCycles = 0;
};

}  // namespace

// Refuses, before anything is decomposed, a font with a layer whose
// decomposition would pass kMaxDecomposedPoints, naming the first such
// glyph in glyph order.
void TOpenTypeExporter::CheckDecomposedSizes() {
  TFontContainer& font = *fFontContainer;
  TDecomposedPoints points;
  for (int32_t i = 0; i < font.Count(); ++i) {
    TGlyphContainer* glyph = font.Items(i);
    TGlyphLayers& layers = glyph->Layers();
    for (int32_t l = 0; l < layers.Count(); ++l) {
      TOutlineBase& outline = layers[l].Outline();
      if (outline.HasComposites() && points.Of(outline) > kMaxDecomposedPoints)
        RaiseError("The glyph \"%s\" decomposes into more than %d points, more than an outline can hold.",
                   {glyph->Name(), kMaxDecomposedPoints});
    }
  }
}

// --- preparation for save

void TOpenTypeExporter::PrepareForSave() {
  TFontContainer& font = *fFontContainer;
  const bool cff = fOptions.ExportAsCFF;
  Progress("Prepare for save", 10);
  ForceTable<TTableCmap>("cmap");
  ForceTable<TTableCOLR>("COLR");
  ForceTable<TTableCPAL>("CPAL");
  ForceTable<TTableSVG>("SVG ");
  ForceTable<TTableHead>("head");
  ForceTable<TTableHhea>("hhea");
  ForceTable<TTableHmtx>("hmtx");
  ForceTable<TTableMaxp>("maxp");
  ForceTable<TTableOS_2>("OS/2");
  ForceTable<TTablePost>("post");
  if (cff) {
    ForceTable<TTableCFF>("CFF ");
  } else {
    ForceTable<TTableGlyf>("glyf");
    ForceTable<TTableLoca>("loca");
  }
  if (font.IncludesVertical()) {
    ForceTable<TTableVhea>("vhea");
    ForceTable<TTableVmtx>("vmtx");
  }
  if (!font.GlobalMetrics().fDataDlng.empty() || !font.GlobalMetrics().fDataSlng.empty())
    ForceTable<TTableMeta>("meta");
  if (font.GaspRanges().Count() > 0) ForceTable<TTableGasp>("gasp");

  CheckAbort();
  // CFF outlines are decomposed: a glyph too large for that fails the export
  // before anything is decomposed or named.
  if (cff) CheckDecomposedSizes();
  // The charstring writer names a glyph it refuses by the name the designer
  // gave it, not the one the CFF font gets below.
  std::vector<std::string> shownNames;
  if (cff) {
    shownNames.reserve(static_cast<size_t>(font.Count()));
    for (int32_t i = 0; i < font.Count(); ++i) shownNames.push_back(font[i]->Name());
  }
  if (fOptions.IncludeGlyphNames == TGlyphNameStyle::gnsRelease || cff) font.ForceValidPostScriptNames(cff);
  font.DecomposeHybrids();
  if (cff) {
    Progress("Force cubic bezier curves", 15);
    font.ForceCubicBezierCurves();
    CheckAbort();
    fCalculatedProperties = font.CalcCalculatedProperties(fMasterDst);
    TTrueTypeToCFFConverter(font, *FontTableCFF(), fCalculatedProperties, fMasterDst, std::move(shownNames)).Convert();
  } else {
    Progress("Force quadratic bezier curves", 15);
    font.ForceQuadraticBezierCurves();
  }
  CheckAbort();
  font.ProcessElementsOutOfBounds();
  if (fOptions.ExportVar == TExportVar::evVariable) font.ConvertVariableComposites();
  SetStyleBits();
  ExportPalettes(font, *FontTableCPAL());
  fCalculatedProperties = font.CalcCalculatedProperties(fMasterDst);
  CheckAbort();
  GlyphPass();
  CheckAbort();
  CmapPass();
  if (TTableGasp* gasp = FontTableGasp()) {
    gasp->Clear();
    for (int i = 0; i < font.GaspRanges().Count(); ++i)
      gasp->AddRange(font.GaspRanges()[i].RangeMaxPPEM, font.GaspRanges()[i].RangeGaspBehavior);
  }
  MetricsPass();
  Progress(20);
}

void TOpenTypeExporter::SetStyleBits() {
  TFontContainer& font = *fFontContainer;
  TVarInstance* instance = font.DefaultNamedInstance();
  if (!instance) return;
  const std::string style = " " + instance->StyleName().GetDefaultName() + " ";
  bool italic = false, bold = false, regular = false;
  if (style == " Regular ") {
    const std::string typographic = font.GlobalMetrics().fFontName.GetDefaultName();
    regular = typographic.empty() || typographic == instance->NameFontFamily().GetDefaultName();
  } else {
    italic = style.find(" Italic ") != std::string::npos;
    bold = style.find(" Bold ") != std::string::npos;
  }
  int selection = instance->Selection() & ~(1 | 32 | 64 | 256);
  if (italic) selection |= 1;
  if (bold) selection |= 32;
  if (regular) selection |= 64;
  if (!font.IsSymbol() && instance->NameWWSFamily().GetDefaultName().empty() &&
      instance->NameWWSSubfamily().GetDefaultName().empty() && !font.IsVariable())
    selection |= 256;
  instance->SetSelection(selection);
  font.GlobalMetrics().fFlags |= 3;
}

void TOpenTypeExporter::GlyphPass() {
  TFontContainer& font = *fFontContainer;
  const bool cff = fOptions.ExportAsCFF;
  const bool hinting = fOptions.IncludeHinting == TTTFEIncludeHinting::tsvDefault;
  const TColorFormat colors = fOptions.ColorFormat;
  if (!cff) font.UpdateUseMyMetrics();
  TTableCOLR& colr = *FontTableCOLR();
  TTableSVG& svg = *FontTableSVG();
  ExportColorGlyphs(font, colr, svg);
  if (colors != TColorFormat::cfBoth && colors != TColorFormat::cfCOLR) colr.Clear();
  if (colors != TColorFormat::cfBoth && colors != TColorFormat::cfSVGCPAL && colors != TColorFormat::cfSVG)
    svg.Clear();

  TTablePost& post = *FontTablePost();
  post.ClearNames();
  const bool names = !cff && (fOptions.IncludeGlyphNames == TGlyphNameStyle::gnsRelease ||
                              fOptions.IncludeGlyphNames == TGlyphNameStyle::gnsProduction);
  fGlyfRecords.clear();
  if (!cff) fGlyfRecords.reserve(static_cast<size_t>(font.Count()));
  const bool calcOverlap = AppSettings().FontExportCalcOverlap;
  // The records of glyphs of paths alone are written ahead on all cores: each
  // reads its own outline only. A composite's record reads its components,
  // and the overlap flags need the layer's issues: those stay in the loop
  // below, which also raises a record's error in glyph order.
  const size_t count = static_cast<size_t>(font.Count());
  std::vector<std::vector<uint8_t>> ahead;
  std::vector<uint8_t> written;
  std::vector<std::exception_ptr> errors;
  // (A record's box measures the slant of the master's metrics: of a primary
  // master they are its own, nothing is interpolated.)
  if (!cff && !calcOverlap && count >= 2 * kOutlineGlyphsPerThread && fMasterDst && fMasterDst->IsPrimary()) {
    ahead.resize(count);
    written.assign(count, 0);
    errors.resize(count);
    CheckAbort();
    ParallelFor(count, [&](size_t i) {
      TGlyphLayerMaster* layer = font[static_cast<int>(i)]->Layers().FindByMaster(fMasterDst);
      if (!layer || layer->Outline().HasComposites()) return;
      try {
        TMemoryStream record;
        layer->SaveToStreamTTF(record, hinting, false);
        ahead[i] = record.Bytes();
      } catch (...) {
        errors[i] = std::current_exception();
      }
      written[i] = 1;
    }, kOutlineGlyphsPerThread);
  }
  TMemoryStream scratch;
  for (int i = 0; i < font.Count(); ++i) {
    if ((i & 255) == 0) CheckAbort();
    TGlyphContainer& glyph = *font[i];
    if (!cff) {
      const size_t at = static_cast<size_t>(i);
      if (!written.empty() && written[at]) {
        if (errors[at]) std::rethrow_exception(errors[at]);
        fGlyfRecords.push_back(std::move(ahead[at]));
      } else {
        scratch.Clear();
        if (TGlyphLayerMaster* layer = glyph.Layers().FindByMaster(fMasterDst))
          layer->SaveToStreamTTF(scratch, hinting, calcOverlap);
        fGlyfRecords.push_back(scratch.Bytes());
      }
    }
    if (names) post.AddPostScriptName(glyph.Name());
  }
  FontTableHmtx()->SetAllowRepeatLastWidth(!cff);
  GlyphMetricsExport(font, *FontTableHmtx(), FontTableVmtx());

  if (cff) return;
  std::vector<uint32_t> lengths;
  lengths.reserve(fGlyfRecords.size());
  for (const auto& record : fGlyfRecords) lengths.push_back(static_cast<uint32_t>(record.size()));
  const std::vector<uint32_t> offsets = GlyfOffsets(lengths);
  TTableGlyf& glyf = *FontTableGlyf();
  TTableLoca& loca = *FontTableLoca();
  glyf.Clear();
  loca.Clear();
  // The records at their offsets, the padding bytes zero; an empty table
  // is one zero byte.
  std::vector<uint8_t> data(std::max<size_t>(offsets.back(), 1), 0);
  // The records are copied and let go on all cores: each has its own place.
  ParallelFor(fGlyfRecords.size(), [&](size_t i) {
    std::vector<uint8_t>& record = fGlyfRecords[i];
    if (!record.empty()) std::memcpy(data.data() + offsets[i], record.data(), record.size());
    std::vector<uint8_t>().swap(record);
  }, kOutlineGlyphsPerThread);
  for (size_t i = 0; i < fGlyfRecords.size(); ++i) loca.AddOffset(offsets[i]);
  loca.AddOffset(offsets.back());
  loca.NumGlyphs = static_cast<uint16_t>(font.Count());
  glyf.Stream().Assign(std::move(data));
  fGlyfRecords.clear();
}

void TOpenTypeExporter::CmapPass() {
  TFontContainer& font = *fFontContainer;
  TTableCmap& cmap = *FontTableCmap();
  BuildCmap(font, cmap, fOptions.ExcludeLegacyFontData);
  TUniVarSequences& sequences = font.UniVarSequences();
  if (sequences.Count() == 0 || font.Characters().Count() == 0) return;
  TCmapEncodingSubTable* subtable = cmap.AddNewPlatform(0, 5);
  if (!subtable) return;
  for (int i = 0; i < sequences.Count(); ++i) {
    const TUniVarSequence& sequence = sequences.Items(i);
    if (!sequence.Glyph) continue;
    TGlyphContainer* base = nullptr;
    const bool isDefault = font.GlyphByCodepoint(sequence.Base, base) && base == sequence.Glyph;
    subtable->UnicodeVariationSequences().AddSequence(sequence.Base, sequence.Selector,
                                                      isDefault ? -1 : sequence.Glyph->GlyphIndex());
  }
}

void TOpenTypeExporter::MetricsPass() {
  TFontContainer& font = *fFontContainer;
  const bool cff = fOptions.ExportAsCFF;
  fVersion = cff ? 0x4F54544F : 0x00010000;
  TTableHead& head = *FontTableHead();
  if (!cff) {
    TTableLoca& loca = *FontTableLoca();
    loca.UpdateIndexToLocFormat();
    head.IndexToLocFormat = loca.indexToLocFormat;
  }
  const std::unique_ptr<TMetricsInstance> metrics = font.FontMasters().MetricsNeeded(*fMasterDst);
  TVarInstance* instance = font.GetDefaultVarInstance();
  const TGlobalMetrics& global = font.GlobalMetrics();
  MetricsExport(head, global, *instance, fCalculatedProperties);
  TTableHmtx& hmtx = *FontTableHmtx();
  hmtx.UpdateNumberOfHMetrics();
  MetricsExport(*FontTableHhea(), global, metrics->Metrics(), hmtx.numberOfHMetrics(), fCalculatedProperties,
                metrics->MetricsEx());
  ExportData(*FontTableMaxp(), global, fCalculatedProperties, font.Count(), cff,
             fOptions.IncludeHinting == TTTFEIncludeHinting::tsvDefault);
  ExportData(*FontTableOS_2(), global, metrics->Metrics(), font.IsSymbol(), fCalculatedProperties, *instance);
  ExportData(*FontTablePost(), metrics->Metrics(), metrics->MetricsEx(), *instance);
  if (TTableGasp* gasp = FontTableGasp()) MetricsExport(*gasp, metrics->Metrics());
  if (TTableVmtx* vmtx = FontTableVmtx()) {
    vmtx->UpdateNumberOfVMetrics();
    TTableVhea& vhea = *FontTableVhea();
    vhea.NumOfLongVerMetrics = static_cast<uint16_t>(vmtx->NumOfLongVerMetrics());
    MetricsExport(vhea, metrics->Metrics(), fCalculatedProperties);
  }
  if (TTableMeta* meta = FontTableMeta()) GlobalMetricsExport(*meta, global);
}

// --- hinting parameters

std::string TOpenTypeExporter::HintingParameters() const {
  TFontContainer& font = *fFontContainer;
  bool symbol = font.IsSymbol();
  if (!symbol) {
    TGlyphContainer* o = nullptr;
    symbol = true;
    if (font.GlyphByCodepoint(0x6F, o))
      if (TGlyphLayerMaster* layer = o->Layers().FindByMaster(fMasterDst)) {
        const TDoubleRect box = layer->Outline().BoundingBoxInk();
        const double height = std::abs(box.Bottom - box.Top);
        const double em = font.GlobalMetrics().fUnitsPerEm;
        symbol = !(height > 0.3 * em && height < 0.8 * em);
      }
  }
  return symbol ? "--symbol" : "";
}

}  // namespace vf
