// Font-wide glyph operations: one glyph or layer operation applied to every
// glyph in glyph order, the component choices of export preparation, the
// missing-glyph outline, the drawing options and the SVG documents drawn
// from colour layers, and the palettes shared by all colour glyphs with the
// renumbering of the colour layers' entry indexes.
//
// The loops are meant to run inside an update bracket, so that their
// changes reach the listeners once.
#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "font/colorglyphs.h"
#include "font/componentorder.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "foundation/parallel.h"
#include "foundation/rounding.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "geometry/curveconversion.h"
#include "layout/featuresetobject.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

constexpr TAlphaColor kDefaultPalette[] = {
    0xFF000000, 0xFF808080, 0xFFC0C0C0, 0xFFFFFFFF, 0xFFFF0000, 0xFFFF7B00, 0xFFFFD438, 0xFFFFF000, 0xFF08FF00, 0xFF99FF00,
    0xFFB2F23D, 0xFF00FFF0, 0xFF00DDFF, 0xFFA7F5F0, 0xFF0040FF, 0xFF0088FF, 0xFFBB00FF, 0xFFFF0088, 0xFFFF67B2};

// The colour new colour layers are offered first.
constexpr TAlphaColor kInitialLayerColor = 0xFF0000FF;

// Re-adds the colour layers of aGlyph with their entry indexes mapped.
template <class F>
void RenumberColorLayers(TGlyphContainer& aGlyph, F aMap) {
  TColorGlyphs& layers = aGlyph.ColorGlyphs();
  for (int32_t i = 0; i < layers.Count(); ++i) {
    const int32_t entry = layers.Items(i).fPaletteEntryIndex;
    const int32_t mapped = aMap(entry);
    if (mapped != entry) layers.SetPaletteEntryIndex(i, mapped);
  }
}

// Whether the glyphs' outline work can run on all cores: no layer holds a
// component (a glyph decomposed or changed reads or tells the glyphs it
// uses), and every master is primary (no glyph's work interpolates the
// font's metrics), so each glyph's work reads and changes its own layers.
template <class TItems>
bool GlyphsWorkAlone(const TFontMasters& aMasters, const TItems& aItems) {
  for (int m = 0; m < aMasters.Count(); ++m)
    if (!aMasters[m].IsPrimary()) return false;
  // Whether any glyph has components, looked for on all cores.
  std::atomic<bool> composites{false};
  ParallelFor(aItems.size(), [&](size_t i) {
    if (composites.load(std::memory_order_relaxed)) return;
    TGlyphLayers& layers = aItems[i]->Layers();
    for (int32_t l = 0; l < layers.Count(); ++l)
      if (layers[l].Outline().HasComposites()) {
        composites.store(true, std::memory_order_relaxed);
        return;
      }
  }, kGlyphsPerThread);
  return !composites.load();
}

// Runs aWork, which starts by decomposing the glyph's layers, on every
// glyph in list order. A glyph decomposed reads its components as the
// glyphs before it left them: those before it decomposed, those after it as
// they are, through their own components. The decomposed contours of the
// glyphs after it are kept in a TComponentWalkMemo, for each layer of the
// glyph (a stored layer's outline is kept under its own address), made
// components first before a glyph reads them, so that a chain stored top
// first is walked once, one link deep, rather than from each glyph to its
// end; a glyph's work drops what was kept for it, every layer, and for the
// glyphs that reach it through kept glyphs (each kept glyph's components
// are kept). The component graph holds the components of every layer.
void DecomposeInListOrder(TFontContainer& aFont, const std::function<void(size_t)>& aWork) {
  const int32_t count = aFont.Count();
  const TComponentGraph graph(aFont);
  const TComponentUsers users(graph, {});
  const TComponentWalkMemo memo;
  std::vector<uint8_t> kept(static_cast<size_t>(count), 0);
  std::vector<int32_t> seen(static_cast<size_t>(count), -1);  // the glyph whose warming saw it
  std::vector<std::pair<int32_t, size_t>> stack;              // glyph, next edge
  std::vector<int32_t> dropped;
  // Keeps the decomposed contours of glyph aGlyph's stored layer at aLayer.
  const auto keep = [&](int32_t aGlyph, const TBaseLayer* aLayer) {
    TGlyphContainer& glyph = *aFont.Items(aGlyph);
    const TGlyphLayerMaster* stored = glyph.Layers().FindByLayer(aLayer);
    if (!stored || !stored->Outline().HasComposites()) return;
    const std::shared_ptr<TOutlineBase> outline = glyph.OutlineAtLayer(aLayer);
    if (outline.get() != &stored->Outline()) return;
    TOutlineContours contours;
    TOutlineBase::ConvertComponentToSimple(outline, contours, kIdentityCM, false);
  };
  const auto forget = [&](int32_t aGlyph) {
    kept[static_cast<size_t>(aGlyph)] = 0;
    const TGlyphLayers& layers = aFont.Items(aGlyph)->Layers();
    for (int32_t l = 0; l < layers.Count(); ++l) TComponentWalkMemo::Forget(&layers[l].Outline());
  };
  for (int32_t i = 0; i < count; ++i) {
    TGlyphLayers& layers = aFont.Items(i)->Layers();
    // The glyphs after this one that its components reach through glyphs
    // after it, not kept yet, components first.
    seen[static_cast<size_t>(i)] = i;
    stack.emplace_back(i, 0);
    while (!stack.empty()) {
      const int32_t glyph = stack.back().first;
      const std::span<const int32_t> edges = graph.Edges(glyph);
      if (const size_t edge = stack.back().second; edge < edges.size()) {
        ++stack.back().second;
        const int32_t target = edges[edge];
        if (target > i && !kept[static_cast<size_t>(target)] && seen[static_cast<size_t>(target)] != i) {
          seen[static_cast<size_t>(target)] = i;
          stack.emplace_back(target, 0);
        }
        continue;
      }
      stack.pop_back();
      if (glyph == i) continue;
      for (int32_t l = 0; l < layers.Count(); ++l) keep(glyph, layers[l].GetBaseLayer());
      kept[static_cast<size_t>(glyph)] = 1;
    }
    aWork(static_cast<size_t>(i));
    forget(i);
    dropped.assign(1, i);
    while (!dropped.empty()) {
      const int32_t glyph = dropped.back();
      dropped.pop_back();
      for (const int32_t user : users.Of(glyph))
        if (kept[static_cast<size_t>(user)]) {
          forget(user);
          dropped.push_back(user);
        }
    }
  }
}

}  // namespace

// --- per-glyph loops

void TFontContainer::ForceCubicBezierCurves() {
  const auto force = [&](size_t aIndex) {
    TGlyphLayers& layers = fItems[aIndex]->Layers();
    layers.Decompose();
    layers.ForceCompatibleCurves(TBezierCurve::bcCubicCFF, 0.5);
    layers.ForceFirstOnCurve();
    layers.DeleteSinglePointContours();
  };
  // A glyph decomposed reads the outlines of its components as the glyphs
  // before it left them; in a font without components, whose masters are
  // all primary (no glyph's work interpolates the font's metrics), each
  // glyph's work is its own alone, and the glyphs are done on all cores.
  if (fItems.size() < 2 * kGlyphsPerThread || !GlyphsWorkAlone(*fFontMasters, fItems)) {
    DecomposeInListOrder(*this, force);
    return;
  }
  ParallelFor(fItems.size(), force, kGlyphsPerThread);
}

void TFontContainer::ForceQuadraticBezierCurves() {
  constexpr double kTolerance = 0.5;
  constexpr size_t kBatch = 2048;
  if (fItems.empty()) return;
  const auto force = [&](size_t i) { fItems[i]->Layers().ForceCompatibleCurves(TBezierCurve::bcQuadraticTTF, kTolerance); };
  const auto addCubicContours = [&](size_t i, std::vector<const TContour*>& aCubic) {
    TGlyphLayers& layers = fItems[i]->Layers();
    for (int32_t l = 0; l < layers.Count(); ++l)
      for (const TContour* c : layers[l].Outline().Elements().OutlineContours())
        if (c->BezierCurve() == TBezierCurve::bcCubicCFF) aCubic.push_back(c);
  };
  // A big font whose glyphs work alone converts them on all cores, each
  // glyph with a memo that keeps the pieces of each segment from the search
  // for its count to the pieces asked for next. A thread hands its memo's
  // entries on to the next glyph it converts (the glyphs of a thread's run
  // lie side by side, and neighbours often share a component drawn at the
  // same place, segment for segment), up to a bound.
  if (fItems.size() >= 2 * kGlyphsPerThread && GlyphsWorkAlone(*fFontMasters, fItems)) {
    constexpr size_t kKeptEntries = 16384;
    std::mutex lock;
    std::unordered_map<std::thread::id, TQuadraticPieceMemo::TMap> kept;
    ParallelFor(fItems.size(), [&](size_t i) {
      TQuadraticPieceMemo memo(true);
      const std::thread::id thread = std::this_thread::get_id();
      {
        const std::lock_guard<std::mutex> hold(lock);
        if (const auto it = kept.find(thread); it != kept.end()) memo.SetEntries(std::move(it->second));
      }
      force(i);
      TQuadraticPieceMemo::TMap entries = memo.TakeEntries();
      if (entries.size() > kKeptEntries) entries.clear();
      const std::lock_guard<std::mutex> hold(lock);
      kept[thread] = std::move(entries);
    }, kGlyphsPerThread);
    // The threads' memos are let go on all cores: one thread freeing them
    // all holds up the export for a noticeable while.
    std::vector<TQuadraticPieceMemo::TMap*> memos;
    for (auto& [thread, entries] : kept) memos.push_back(&entries);
    ParallelFor(memos.size(), [&](size_t i) { *memos[i] = TQuadraticPieceMemo::TMap(); });
    return;
  }
  // Else a glyph with no cubic path (every glyph of a TrueType source)
  // converts nothing: its interpolation issues alone are brought up to
  // date, from its own layers (a component of a glyph of several layers may
  // be compared with another glyph's: such glyphs stay in the loop below).
  // Those are done first, on all cores.
  std::vector<uint8_t> done(fItems.size(), 0);
  ParallelFor(fItems.size(), [&](size_t i) {
    TGlyphLayers& layers = fItems[i]->Layers();
    if (layers.HasCurvesOtherThan(TBezierCurve::bcQuadraticTTF)) return;
    if (layers.Count() > 1)
      for (int32_t l = 0; l < layers.Count(); ++l)
        if (layers[l].Outline().HasComposites()) return;
    force(i);
    done[i] = 1;
  }, kGlyphsPerThread);
  // The other glyphs convert one by one. The costly part, the quadratic
  // pieces of each cubic segment, is worked out ahead for a batch of glyphs
  // on all cores, for the segments as the conversion sees them (split at
  // their inflections); the glyphs then take the pieces from the memo, while
  // the pieces of the next batch are worked out beside them. The two batches
  // share no glyph, and the pieces of a batch only read its contours.
  const auto cubicContours = [&](size_t aFirst) {
    std::vector<const TContour*> cubic;
    const size_t last = std::min(fItems.size(), aFirst + kBatch);
    for (size_t i = aFirst; i < last; ++i)
      if (!done[i]) addCubicContours(i, cubic);
    return cubic;
  };
  const auto compute = [](std::vector<const TContour*> aContours) {
    return TQuadraticPieceMemo::Compute(aContours, kTolerance, true);
  };
  TQuadraticPieceMemo::TEntries current = compute(cubicContours(0));
  for (size_t first = 0; first < fItems.size(); first += kBatch) {
    const size_t last = std::min(fItems.size(), first + kBatch);
    std::future<TQuadraticPieceMemo::TEntries> next;
    if (last < fItems.size())
      if (std::vector<const TContour*> contours = cubicContours(last); !contours.empty())
        next = std::async(std::launch::async, compute, std::move(contours));
    try {
      TQuadraticPieceMemo memo;
      memo.Add(std::move(current));
      for (size_t i = first; i < last; ++i)
        if (!done[i]) force(i);
    } catch (...) {
      if (next.valid()) next.wait();
      throw;
    }
    current = next.valid() ? next.get() : TQuadraticPieceMemo::TEntries();
  }
}

void TFontContainer::DecomposeHybrids() {
  // A glyph without hybrid layers only clears its own layers' element
  // selections and instance: on all cores. Decomposing a hybrid reads its
  // components' outlines, which the glyphs before it may have decomposed:
  // those go in glyph order after.
  std::vector<uint8_t> hybrid(fItems.size(), 0);
  ParallelFor(fItems.size(), [&](size_t i) {
    TGlyphLayers& layers = fItems[i]->Layers();
    for (int32_t l = 0; l < layers.Count(); ++l)
      if (layers[l].Outline().GlyphType() == TGlyphType::gtHybrid) {
        hybrid[i] = 1;
        return;
      }
    layers.DecomposeHybrids();
  }, kGlyphsPerThread);
  for (size_t i = 0; i < fItems.size(); ++i)
    if (hybrid[i]) fItems[i]->Layers().DecomposeHybrids();
}

void TFontContainer::ConvertVariableComposites() {
  for (const auto& g : fItems)
    if (g->Layers().InterpolationIssues().Contains(TLayerCompatibilityIssue::lciOutlineGlyphMatrix))
      g->Layers().Decompose();
}

void TFontContainer::DeleteOpenContours() {
  for (const auto& g : fItems) g->Layers().DeleteOpenContours();
}

void TFontContainer::ClearColorGlyphs() {
  for (const auto& g : fItems) g->ClearColorGlyphs();
}

void TFontContainer::ClearAnchorSelections() {
  for (const auto& g : fItems) g->GetAnchorSelection().ClearItems();
}

void TFontContainer::ForceSupportedComponents() {
  for (const auto& g : fItems) g->Layers().ForceSupportedComponents();
}

void TFontContainer::FlattenComponents() {
  for (const auto& g : fItems) g->Layers().FlattenComponents();
}

void TFontContainer::InvalidateValidationIssues() {
  for (const auto& g : fItems) g->Layers().InvalidateValidationIssues();
}

void TFontContainer::CalcCombinedStates() {
  for (const auto& g : fItems) g->Layers().CalcCombinedStates();
}

void TFontContainer::RemoveAllGlyphOutlines() {
  for (const auto& g : fItems)
    for (int32_t i = 0; i < g->Layers().Count(); ++i) g->Layers()[i].Outline().Clear();
}

void TFontContainer::RemoveDeletedGlyphsFromColor() {
  for (const auto& g : fItems) g->RemoveDeletedGlyphsFromColor();
}

void TFontContainer::ProcessElementsOutOfBounds() {
  // Each glyph judges and removes its own elements only: on all cores.
  ParallelFor(fItems.size(), [&](size_t i) { fItems[i]->Layers().ProcessElementsOutOfBounds(); }, kGlyphsPerThread);
}

void TFontContainer::PerformSingleStroke() {
  for (const auto& g : fItems)
    if (TOutlineBase* outline = g->MainOutline()) {
      outline->Elements().PerformSingleStroke();
      outline->Changed();
    }
}

void TFontContainer::PerformDoubleStroke() {
  for (const auto& g : fItems)
    for (int32_t i = 0; i < g->Layers().Count(); ++i) {
      TOutlineBase& outline = g->Layers()[i].Outline();
      outline.Elements().PerformDoubleStroke();
      outline.Changed();
    }
}

void TFontContainer::ClearFlags(TGlyphContainerFlags aFlags) {
  for (const auto& g : fItems)
    if (aFlags.Empty())
      g->ClearFlags();
    else
      g->DoFlagChange({}, aFlags);
}

// --- components

void TFontContainer::ProcessComponentAction(TComponentAction aComponentAction) {
  using CA = TComponentAction;
  if (aComponentAction == CA::comNoChange) return;
  const bool scaled = aComponentAction == CA::comDecomposeScaled || aComponentAction == CA::comDecomposeOverScal;
  const bool overlapping =
      aComponentAction == CA::comDecomposeOverlapping || aComponentAction == CA::comDecomposeOverScal;
  for (const auto& g : fItems) {
    TGlyphLayers& layers = g->Layers();
    if (aComponentAction == CA::comDecomposeAll || (scaled && layers.ContainsScaledComponent()) ||
        (overlapping && layers.ContainsOverlappingComponents()))
      layers.Decompose();
  }
}

namespace {

// Which glyphs DecomposeCompositesThatUseGlyph decomposes, in a font whose
// glyphs hold at most their default master's layer and whose components
// reach no cycle and no glyph outside the list: taken in list order, a
// glyph is decomposed when its components reach the glyph through glyphs
// not taken yet, as a glyph taken already has either lost its components
// or reached the glyph through none. So a glyph is decomposed when a path
// leads from it to the glyph through glyphs after it alone. The glyphs are
// taken the other way, last first, each joining the glyphs that reach the
// glyph through the ones after the next one taken, together with the users
// it lets reach it: each glyph joins once, each edge is looked at twice.
std::vector<uint8_t> GlyphsReachingThroughLater(const TComponentGraph& aGraph, int32_t aGlyph) {
  const int32_t count = aGraph.Count();
  const TComponentUsers users(aGraph, {});
  std::vector<uint8_t> reaching(static_cast<size_t>(count), 0), decomposed(static_cast<size_t>(count), 0);
  std::vector<int32_t> stack;
  for (int32_t k = count - 1; k >= 0; --k) {
    if (k == aGlyph || reaching[static_cast<size_t>(k)]) continue;
    bool reaches = false;
    for (const int32_t e : aGraph.Edges(k))
      if (e == aGlyph || (e > k && reaching[static_cast<size_t>(e)])) reaches = true;
    if (!reaches) continue;
    decomposed[static_cast<size_t>(k)] = 1;
    reaching[static_cast<size_t>(k)] = 1;
    stack.assign(1, k);
    while (!stack.empty()) {
      const int32_t glyph = stack.back();
      stack.pop_back();
      for (const int32_t user : users.Of(glyph))
        if (user > k && user != aGlyph && !reaching[static_cast<size_t>(user)]) {
          reaching[static_cast<size_t>(user)] = 1;
          stack.push_back(user);
        }
    }
  }
  return decomposed;
}

}  // namespace

void TFontContainer::DecomposeCompositesThatUseGlyph(int32_t aGlyphIndex) {
  // Every glyph's layers are made, as the walks below would make them.
  bool direct = !fDirtyGlyphIndexes && fFontMasters->Count() == 1 && aGlyphIndex >= 0 && aGlyphIndex < Count();
  for (const auto& g : fItems) {
    const TGlyphLayers& layers = g->Layers();
    direct = direct && (layers.Count() == 0 || (layers.Count() == 1 && layers.DefaultMaster()));
  }
  const TComponentGraph graph(*this);
  // The decompositions read through the memo take no component placements
  // from the budget for what they copy from it.
  if (!direct || !PlacementsWithin(*this, graph, TDecompositionBudget::kLimit)) {
    for (const auto& g : fItems) {
      TGlyphLayerMaster* layer = g->Layers().DefaultMaster();
      if (layer && g->GlyphIndex() != aGlyphIndex && layer->Outline().UsesGlyph(aGlyphIndex)) layer->Decompose();
    }
    return;
  }
  // The glyphs decomposed are found over the graph once, and decomposed in
  // list order reading what the ones after them decompose to from a memo.
  const std::vector<uint8_t> decomposed = GlyphsReachingThroughLater(graph, aGlyphIndex);
  if (std::find(decomposed.begin(), decomposed.end(), 1) == decomposed.end()) return;
  DecomposeInListOrder(*this, [&](size_t aIndex) {
    if (decomposed[aIndex]) fItems[aIndex]->Layers().DefaultMaster()->Decompose();
  });
}

void TFontContainer::InitCompositeConnections() {
  UpdateIndexes();
  for (const auto& g : fItems)
    for (int32_t i = 0; i < g->Layers().Count(); ++i) g->Layers()[i].InitCompositeConnections();
  // Clearing only takes components away: what one query finds free of cycles
  // stays so for the rest of the pass.
  TCycleFreeOutlines cycleFree;
  for (const auto& g : fItems) {
    for (int32_t i = 0; i < g->Layers().Count(); ++i) g->Layers()[i].FixCompositeRecursion(cycleFree);
    g->SetStates({}, {TGlyphContainerState::gsLoading});
  }
}

void TFontContainer::ForceNotdefOutline(TGlyphContainer* aGlyph) {
  if (!aGlyph) return;
  const TOutlineBase* outline = aGlyph->MainOutline();
  if (outline && !outline->IsEmpty()) return;
  TGlyphLayers& layers = aGlyph->Layers();
  while (layers.Count() > 0) layers.DeleteMaster(layers[layers.Count() - 1].Master());
  const int32_t unitsPerEm = fGlobalMetrics->fUnitsPerEm;
  for (int32_t m = 0; m < fFontMasters->Count(); ++m) {
    TFontMaster& master = (*fFontMasters)[m];
    int32_t h = fFontMasters->MetricsNeeded(master)->Metrics().CapHeight();
    if (h < unitsPerEm / 4.0) h = Round32(unitsPerEm * 0.7);
    const int32_t t = Round32(h * 0.0125) * 10;
    layers.AddMaster(&master).AddMissingGlyphOutlines(h * 3 / 4, h, t, t);
  }
  layers.Changed();
}

// --- drawing

void TFontContainer::InitOutlineDrawOptions(TOutlineDrawOptions& aOutlineDrawOptions, int32_t aCurrentPPI,
                                            bool aInEditor, bool aFilledOutline, TGlyphOutlineMode aGlyphOutlineMode,
                                            TGlyphDrawMode aGlyphDrawMode) {
  aOutlineDrawOptions.InitEx(aCurrentPPI);
  aOutlineDrawOptions.GlyphDrawMode = aGlyphDrawMode;
  aOutlineDrawOptions.GlyphOutlineMode = aGlyphOutlineMode;
  aOutlineDrawOptions.FillOutline = aFilledOutline;
  aOutlineDrawOptions.PaletteIndex = ColorPaletteIndex();
  if (aGlyphOutlineMode == TGlyphOutlineMode::gomFMX_OpenContours) {
    const int32_t units = fGlobalMetrics->fUnitsPerEm / (aInEditor ? 128 : 256);
    aOutlineDrawOptions.StrokeWidth = static_cast<float>(std::max<int64_t>(1, MulDivRound(units, aCurrentPPI, 96)));
  }
}

void TFontContainer::ConvertCOLRtoSVG(bool aIncludeCPAL, bool aSingleLine) {
  const int32_t strokeWidth = fGlobalMetrics->fUnitsPerEm / 32;
  const int32_t palette = ColorPaletteIndex();
  for (const auto& g : fItems)
    if (g->ColorSVGDocument().Size() == 0) g->ConvertCOLRtoSVG(aIncludeCPAL, aSingleLine, strokeWidth, palette);
}

// --- palettes

int32_t TFontContainer::ColorPaletteIndex() {
  if (!fPalettes->ValidIndex(fColorPaletteIndex)) fColorPaletteIndex = 0;
  return fColorPaletteIndex;
}

void TFontContainer::SetColorPaletteIndex(int32_t aValue) {
  if (aValue == fColorPaletteIndex) return;
  InUpdate([&] {
    fColorPaletteIndex = aValue;
    FontSettingsChanged();
  });
}

int32_t TFontContainer::ColorPaletteEntryIndex() {
  if (!fPalettes->ValidEntryIndex(fColorPaletteEntryIndex)) fColorPaletteEntryIndex = 0;
  return fColorPaletteEntryIndex;
}

void TFontContainer::SetColorPaletteEntryIndex(int32_t aValue) {
  if (aValue != ColorPaletteEntryIndex()) fColorPaletteEntryIndex = aValue;
}

void TFontContainer::AddDefaultPalette() {
  TFontPalette& palette = fPalettes->Add();
  for (TAlphaColor c : kDefaultPalette) palette.Add(c);
}

void TFontContainer::InitPalette() {
  if (fPalettes->Count() == 0) AddDefaultPalette();
  fColorPaletteIndex = 0;
  fColorPaletteEntryIndex = (*fPalettes)[0].FindClosestColor(kInitialLayerColor);
}

TFontPalette& TFontContainer::InsertPalette(int32_t aIndex) { return fPalettes->Insert(aIndex); }

void TFontContainer::DeletePalette(int32_t aIndex) { fPalettes->Delete(aIndex); }

void TFontContainer::InsertPaletteColor(int32_t aIndex, TAlphaColor aColor) {
  for (int32_t p = 0; p < fPalettes->Count(); ++p) (*fPalettes)[p].Insert(aIndex, aColor);
  for (const auto& g : fItems)
    RenumberColorLayers(*g, [&](int32_t aEntry) {
      return aEntry >= aIndex && aEntry != cForegroundPaletteEntry ? aEntry + 1 : aEntry;
    });
}

void TFontContainer::DeletePaletteColor(int32_t aIndex) {
  // Checked before the layers change: every palette has the entry.
  for (int32_t p = 0; p < fPalettes->Count(); ++p) (*fPalettes)[p].Items(aIndex);
  for (const auto& g : fItems)
    RenumberColorLayers(*g, [&](int32_t aEntry) {
      return aEntry > aIndex && aEntry != cForegroundPaletteEntry ? aEntry - 1 : aEntry;
    });
  for (int32_t p = 0; p < fPalettes->Count(); ++p) (*fPalettes)[p].Delete(aIndex);
}

void TFontContainer::AddColorLayer(int32_t aBaseGlyphIndex, int32_t aGlyphIndex, int32_t aPaletteIndex) {
  if (!ValidGlyphId(aBaseGlyphIndex)) RaiseListIndexError(aBaseGlyphIndex, Count());
  if (!ValidGlyphId(aGlyphIndex)) RaiseListIndexError(aGlyphIndex, Count());
  Items(aBaseGlyphIndex)->ColorGlyphs().Add(Items(aGlyphIndex), aPaletteIndex);
}

int32_t TFontContainer::GetBestColorIndex(int32_t aGlyphIndex) {
  for (const auto& g : fItems) {
    const TColorGlyphs& layers = g->ColorGlyphs();
    for (int32_t i = 0; i < layers.Count(); ++i)
      if (layers.Items(i).fGlyph && layers.Items(i).fGlyph->GlyphIndex() == aGlyphIndex)
        return layers.Items(i).fPaletteEntryIndex;
  }
  return fPalettes->Items(0).FindClosestColor(kInitialLayerColor);
}

bool TFontContainer::ColorInUse(int32_t aColorIndex, TGlyphContainerList& aGlyphList) {
  bool used = false;
  for (const auto& g : fItems)
    if (g->UsesColor(aColorIndex)) {
      aGlyphList.push_back(g.get());
      used = true;
    }
  return used;
}

}  // namespace vf
