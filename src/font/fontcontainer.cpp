#include "font/fontcontainer.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <queue>
#include <span>
#include <unordered_map>

#include "font/charactercontainer.h"
#include "font/colorglyphs.h"
#include "font/componentorder.h"
#include "font/fonteventmanager.h"
#include "font/fontlinks.h"
#include "font/gaspranges.h"
#include "font/rawtablelists.h"
#include "font/univarsequences.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/fontreferencetables.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/glyphnames.h"
#include "fontdata/tagsettings.h"
#include "foundation/exceptions.h"
#include "foundation/flathashindex.h"
#include "foundation/garbagecollector.h"
#include "foundation/integerlist.h"
#include "foundation/parallel.h"
#include "foundation/rounding.h"
#include "foundation/textconv.h"
#include "foundation/unicodedata.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayer.h"
#include "outline/compositemember.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "variation/dslocation.h"
#include "variation/fontmasters.h"
#include "variation/interpolator.h"
#include "variation/itemvariationstore.h"
#include "variation/layerinstance.h"
#include "variation/styleattributes.h"
#include "variation/variablefonts.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"
#include "layout/featuresetobject.h"

namespace vf {

namespace {

using GS = TGlyphContainerState;

// Seconds since 1904-01-01 00:00 UTC, as the font's date fields count.
int64_t NowSince1904() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count() + 2082844800;
}

uint32_t TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The text as a hexadecimal number, -1 unless every character is a digit.
int64_t HexValue(std::string_view aText) {
  if (aText.empty() || aText.size() > 8) return -1;
  int64_t v = 0;
  for (char c : aText) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return -1;
    v = v * 16 + d;
  }
  return v;
}

// Decimal, or hexadecimal after "$" or "0x"; -1 when the text is no number.
int64_t IntegerValue(std::string_view aText) {
  if (aText.starts_with("$")) return HexValue(aText.substr(1));
  if (aText.starts_with("0x") || aText.starts_with("0X")) return HexValue(aText.substr(2));
  if (aText.empty() || aText.size() > 10) return -1;
  int64_t v = 0;
  for (char c : aText) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// The glyphs by the names they had when the dictionary was filled; the
// first glyph of a name wins.
class TGlyphNameDictionary {
public:
  struct TEntry {
    std::string fName;
    TGlyphContainer* fGlyph;
  };

  void Clear() {
    fIndex.Clear();
    fEntries.clear();
  }
  void Reserve(size_t aGlyphs) { fIndex.Reserve(aGlyphs); }
  void Add(const std::string& aName, TGlyphContainer* aGlyph) {
    if (Find(aName)) return;
    fEntries.push_back(TEntry{aName, aGlyph});
    fIndex.Add(Key(aName), &fEntries.back());
  }
  TGlyphContainer* Find(const std::string& aName) const {
    const TEntry* entry = fIndex.Find(Key(aName), [&](const TEntry* e) { return e->fName == aName; });
    return entry ? entry->fGlyph : nullptr;
  }

private:
  static uint64_t Key(std::string_view aName) { return std::hash<std::string_view>()(aName); }

  std::deque<TEntry> fEntries;  // never moved: the index points at them
  TFlatHashIndex<const TEntry> fIndex;
};

TFontContainer::TFontContainer()
    : fFontId(TickCount()),
      fPalettes(std::make_unique<TPalettesList>()),
      fCharacters(std::make_unique<TCharacterList>(this)),
      fGlobalMetrics(std::make_unique<TGlobalMetrics>()),
      fGaspRanges(std::make_unique<TGaspRanges>()),
      fUniVarSequences(std::make_unique<TUniVarSequences>(this)),
      fUnknownTables(std::make_unique<TUnknownTables>()),
      fHintingTables(std::make_unique<THintingTables>()),
      fTags(std::make_unique<TTagSettings>()),
      fLayerInstance(std::make_unique<TBaseLayerInstance>()),
      fVariationAxes(std::make_unique<TVariationAxes>()),
      fFontMasters(std::make_unique<TFontMasters>(*fVariationAxes)),
      fVarInstances(std::make_unique<TVarInstances>(*fVariationAxes)),
      fStyleAttributes(std::make_unique<TStyleAttributes>(*fVariationAxes)),
      fItemVariationStore(std::make_unique<TItemVariationStore>()),
      fEvents(std::make_unique<TFontContainerEventManager>(*this)),
      fGlyphNameSearcher2(std::make_unique<TGlyphNameDictionary>()),
      fVariableFonts(std::make_unique<TVFVariableFonts>()),
      fLayoutLink(std::make_unique<TFontLayoutLink>(*this)),
      fFeatureSet(std::make_unique<TOpenTypeFeatureSet>()) {
  fFeatureSet->fFontContainer = this;
  fFeatureSet->fLayoutFont = fLayoutLink.get();
  fFeatureSet->fValueFont = fLayoutLink.get();
  auto anchors = std::make_unique<TFontAnchors>(*this);
  fAnchors = anchors.get();
  fFeatureSet->fAnchors = std::move(anchors);
}

TFontContainer::~TFontContainer() {
  // What refers to glyphs goes before the glyphs, the glyphs before the
  // masters their layers refer to.
  fGlyphNameSearcher2.reset();
  fFeatureSet.reset();
  fAnchors = nullptr;
  // The glyphs go next, so their code-point lists need not lose the
  // characters' code points one by one.
  if (fDeletedCharacters) fDeletedCharacters->ClearLeavingGlyphs();
  if (fCharacters) fCharacters->ClearLeavingGlyphs();
  fDeletedCharacters.reset();
  fCharacters.reset();
  fDeletedGlyphList.reset();
  fItems.clear();
}

// --- construction

void TFontContainer::InUpdate(const std::function<void()>& aWork, bool aDispatch) {
  BeginUpdate();
  try {
    aWork();
  } catch (...) {
    EndUpdate(aDispatch);
    throw;
  }
  EndUpdate(aDispatch);
}

void TFontContainer::Init(bool aIsSymbol, int32_t aFontEmbedding) {
  InUpdate([&] {
    ClearAll();
    fIsSymbol = aIsSymbol;

    TFontMaster& master = fFontMasters->AddDefault();
    TVarInstance& instance = fVarInstances->ForceInstance(master.Coordinates());

    TGlobalMetrics& m = *fGlobalMetrics;
    m.fUnitsPerEm = 2048;
    m.fFontRevision = TFixedRec{0, 1};
    m.fCreated = m.fModified = NowSince1904();
    m.fFontEmbedding = aFontEmbedding;
    m.fVendID = TTag("QS  ");

    TPanose panose;
    if (aIsSymbol) {
      panose.FamilyType = 5;
      panose.Weight = 1;
      panose.Contrast = 1;
      m.fCodePageRange1 = 0x80000000u;
    } else {
      panose.FamilyType = 2;
    }
    instance.SetPanose(panose);

    TGlyphContainer* notdef = AddGlyph();
    notdef->SetName(".notdef");
    if (TGlyphLayerMaster* layer = notdef->Layers().DefaultMaster())
      layer->AddMissingGlyphOutlines(1024, 1280, 32, 180);

    TGlyphContainer* space = AddGlyph();
    space->SetName("space");
    if (TOutlineMetrics* metrics = space->DefaultMetrics()) metrics->InitMetrics(0, 550, false);
    if (aIsSymbol) {
      AddCharacter(0xF020, 1);
    } else {
      AddCharacter(0x20, 1);
      AddCharacter(0xA0, 1);
    }

    m.fFontName.SetDefaultName("New Font");
    instance.NameTypographicSubfamily().SetDefaultName("Regular");

    fGaspRanges->Clear();
    fGaspRanges->AddGaspRange(0xFFFF, 10);
    master.Metrics().f_gsp0 = 65535;
    FontSettingsChanged();
  });
}

void TFontContainer::ClearAll() {
  fFeatureSet->Clear(true);
  fPalettes->Clear();
  fCharacters->Clear();
  fGaspRanges->Clear();
  fUniVarSequences->Clear();
  fUnknownTables->Clear();
  fHintingTables->Clear();
  fGlyphNameSearcher2->Clear();
  fItems.clear();
  fLayerInstance->SetLayer(nullptr);
  fVarInstances->Clear();
  fStyleAttributes->Clear();
  fVariableFonts->Clear();
  fFontMasters->ClearFull();
  fVariationAxes->Clear();
  fTags->Reset();
  fItemVariationStore->Clear();
}

void TFontContainer::AssignVX14(TFontContainer& aSource) {
  if (&aSource == this) return;
  InUpdate([&] {
    ClearAll();
    fPalettes->Assign(*aSource.fPalettes);
    fFontId = aSource.fFontId;
    fIncludesVertical = aSource.fIncludesVertical;
    fIsSymbol = aSource.fIsSymbol;
    fColorPaletteIndex = aSource.fColorPaletteIndex;
    fColorPaletteEntryIndex = aSource.fColorPaletteEntryIndex;
    fVariationAxes->Assign(*aSource.fVariationAxes);
    fFontMasters->Assign(*aSource.fFontMasters);
    fVarInstances->Assign(*aSource.fVarInstances);
    fStyleAttributes->Assign(*aSource.fStyleAttributes);
    fVariableFonts->Assign(*aSource.fVariableFonts);
    TFontMaster* shown = nullptr;
    if (const TBaseLayer* layer = aSource.fLayerInstance->Layer()) {
      if (fFontMasters->FindByName(layer->GetName(), shown))
        fLayerInstance->SetLayer(shown);
      else
        fLayerInstance->SetInstance(layer->GetTuple());
    }
    fTags->Assign(*aSource.fTags);
    fGlobalMetrics->Assign(*aSource.fGlobalMetrics);
    // Every glyph exists before any is copied: colour layers and components
    // refer to glyphs by index.
    for (int i = 0; i < aSource.Count(); ++i) Add(std::make_unique<TGlyphContainer>(this, false));
    UpdateIndexes();
    for (int i = 0; i < aSource.Count(); ++i) {
      fItems[static_cast<size_t>(i)]->fGlyphIndex = i;
      fItems[static_cast<size_t>(i)]->AssignPropertiesVX14(*aSource.Items(i));
    }
    // The layers, the bulk of a big font, on all cores (a small font is
    // copied faster than threads are started).
    ParallelFor(static_cast<size_t>(aSource.Count()), [&](size_t i) {
      fItems[i]->AssignLayersVX14(*aSource.Items(static_cast<int>(i)));
    }, kGlyphsPerThread);
    for (int i = 0; i < aSource.Count(); ++i) fItems[static_cast<size_t>(i)]->AssignColorsVX14(*aSource.Items(i));
    fCharacters->Assign(*aSource.fCharacters);
    fGaspRanges->Assign(*aSource.fGaspRanges);
    fUniVarSequences->Assign(*aSource.fUniVarSequences);
    fUnknownTables->Assign(*aSource.fUnknownTables);
    fHintingTables->Assign(*aSource.fHintingTables);
    fFeatureSet->AssignVX14(*aSource.fFeatureSet);
  }, false);
}

void TFontContainer::Empty() {
  fFeatureSet->Clear(true);
  fPalettes->Clear();
  fCharacters->Clear();
}

std::unique_ptr<TGlyphContainer> TFontContainer::CreateTempGlyph() {
  return std::make_unique<TGlyphContainer>(this, true);
}

void TFontContainer::ClearReferences() {
  for (const auto& g : fItems) g->ClearReferences();
}

void TFontContainer::DoProgress(const std::string& aActivity, int32_t aPercentage) {
  if (fOnProgress) fOnProgress(this, aActivity, aPercentage, false);
}

ILayoutFont& TFontContainer::LayoutFont() const { return *fLayoutLink; }
IGPOSValueFont& TFontContainer::ValueFont() const { return *fLayoutLink; }
TAnchorFont& TFontContainer::AnchorFont() const { return *fAnchors; }
TCompositeLayoutFont& TFontContainer::CompositeLayoutFont() const { return *fAnchors; }
TGlyphAnchors& TFontContainer::GlyphAnchors() const { return fAnchors->Anchors(); }

bool TFontContainer::IsVariable() const { return fVariationAxes->Used() > 0; }

const TFontPalette* TFontContainer::DrawingPalette(int32_t aPaletteIndex) const {
  if (fPalettes->ValidIndex(aPaletteIndex)) return &(*fPalettes)[aPaletteIndex];
  return fPalettes->Count() > 0 ? &(*fPalettes)[0] : nullptr;
}

bool TFontContainer::ValidPaletteId(int32_t aIndex) const {
  // The foreground colour needs no palette.
  return aIndex == cForegroundPaletteEntry || fPalettes->ValidEntryIndex(aIndex);
}

// --- update bracket

void TFontContainer::BeginUpdate() {
  if (fUpdateCount == 0) {
    fDeletedGlyphList = std::make_unique<TGlyphListEx>();
    fDeletedCharacters = std::make_unique<TCharacterList>(this);
  }
  ++fUpdateCount;
  fIsUpdating = true;
}

void TFontContainer::EndUpdate(bool aDispatch) {
  if (!LogAssert(fUpdateCount > 0, "EndUpdate without BeginUpdate")) return;
  if (--fUpdateCount > 0) return;
  std::exception_ptr failure;
  try {
    bool pending = false;
    for (const auto& g : fItems) pending = pending || g->States().Contains(GS::gsDeletePending);
    // What still refers to the pending glyphs lets go of them before they
    // leave, also when no one stored their undo data first.
    if (pending) DeleteMarkedGlyphs();
    ExtractDeletedGlyphs(*fDeletedGlyphList);
    UpdateIndexes();
    if (aDispatch) {
      fEvents->BeginDispatch();
      try {
        DispatchCollected(fDeletedGlyphList->References());
      } catch (...) {
        failure = std::current_exception();
      }
      fEvents->EndDispatch();
    }
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  FinishUpdate();
  if (failure) std::rethrow_exception(failure);
}

void TFontContainer::FinishUpdate() {
  ResetGlyphStates();
  if (fDeletedGlyphList) TGarbageCollector::Collect(std::move(fDeletedGlyphList));
  if (fDeletedCharacters) TGarbageCollector::Collect(std::move(fDeletedCharacters));
  fIsUpdating = false;
}

void TFontContainer::DispatchCollected(const TGlyphContainerList& aDeleted) {
  if (!aDeleted.empty()) fEvents->DispatchGlyphsDeleted(aDeleted);
  TGlyphContainerList inserted, changed, properties, selection;

  bool usage = !aDeleted.empty() || fHaveEncodingChanged || fHaveValidationChanged || fHaveOpenTypeFeaturesChanged;
  bool autoAttach = !aDeleted.empty() || fHaveOpenTypeFeaturesChanged;
  bool recalcTypes = false;
  for (const auto& g : fItems) {
    const TGlyphContainerStates s = g->States();
    if (s.Contains(GS::gsNew)) usage = recalcTypes = true;
    if (s.Contains(GS::gsPropertyChanged) || s.Contains(GS::gsAnchorChanged)) usage = autoAttach = recalcTypes = true;
    // A master left pending by the open's read counts as the new outline
    // it stands for.
    if (TGlyphLayers* layers = g->LayersIfMade();
        layers ? layers->CalcCombinedStates().Contains(TLayerState::lsOutlineChanged)
               : g->MasterPending() && s.Contains(GS::gsNew))
      usage = autoAttach = true;
  }
  if (usage) {
    // One name dictionary for the type calculation and the attachment,
    // which both look names up over every glyph; changes made while
    // attaching must not end the bracket.
    BeginFastGlyphNameSearch();
    ++fUpdateCount;
    try {
      UpdateUsageFlags(recalcTypes);
      AskChangedDependancies();
      if (autoAttach) ProcessAutoAttach();
    } catch (...) {
      --fUpdateCount;
      EndFastGlyphNameSearch();
      throw;
    }
    --fUpdateCount;
    EndFastGlyphNameSearch();
  }

  for (const auto& g : fItems) {
    TGlyphContainer* glyph = g.get();
    const TGlyphContainerStates s = glyph->States();
    // A glyph whose layer list was never made has no layer states to report.
    // A pending master with components reports the change of one of its
    // glyphs, and is left pending.
    TGlyphLayers* layers = glyph->LayersIfMade();
    bool members = glyph->HasColorMemberChanges();
    if (!layers && !members && glyph->MasterPending() && !s.Contains(GS::gsNew)) members = glyph->HasMemberChanges();
    const TLayerStates l = layers ? layers->CalcCombinedStates() : TLayerStates{};
    for (int32_t i = 0; layers && !members && i < layers->Count(); ++i)
      members = (*layers)[i].Outline().HasMemberChanges();
    if (s.Contains(GS::gsNew)) {
      inserted.push_back(glyph);
    } else {
      if (members || l.Contains(TLayerState::lsOutlineChanged)) {
        if (layers) layers->InvalidateInstance();
        changed.push_back(glyph);
      } else if (s.Contains(GS::gsAnchorChanged)) {
        changed.push_back(glyph);
      }
      if (s.Contains(GS::gsPropertyChanged) || s.Contains(GS::gsTagChanged)) properties.push_back(glyph);
    }
    if (l.Contains(TLayerState::lsSelectionChanged) || s.Contains(GS::gsAnchorSelectionChanged))
      selection.push_back(glyph);
  }

  using FS = TFontChangeState;
  TFontChangeStates states;
  if (fHaveOptionsChanged) states.Include(FS::fsOptions);
  if (fHaveSettingsChanged) states.Include(FS::fsSettings);
  if (fHaveGlyphIndexesChanged) states.Include(FS::fsIndexes);
  if (fHaveEncodingChanged) states.Include(FS::fsEncoding);
  if (fHaveOpenTypeFeaturesChanged) states.Include(FS::fsOpenTypeFeatures);
  if (fHaveValidationChanged) states.Include(FS::fsValidation);
  if (fHaveMastersChanged) states.Include(FS::fsMasters).Include(FS::fsSettings);
  if (fHaveAxesChanged) states.Include(FS::fsAxes).Include(FS::fsSettings);
  // Cleared before the listeners hear of them, so that a listener that
  // raises cannot leave them behind for the next bracket.
  fHaveOptionsChanged = fHaveSettingsChanged = fHaveGlyphIndexesChanged = fHaveEncodingChanged = false;
  fHaveOpenTypeFeaturesChanged = fHaveMastersChanged = fHaveAxesChanged = fHaveValidationChanged = false;
  const bool sync = fHaveGlyphSelectionChanged;
  fHaveGlyphSelectionChanged = false;

  if (!states.Empty()) fEvents->DispatchFontChanged(states);
  if (!inserted.empty()) fEvents->DispatchGlyphsInserted(inserted);
  if (!changed.empty()) fEvents->DispatchGlyphsChanged(changed);
  if (!properties.empty()) fEvents->DispatchGlyphPropertiesChanged(properties);
  if (!selection.empty()) fEvents->DispatchGlyphOutlineSelectionChanged(selection);
  if (sync) fEvents->DispatchGlyphSyncSelection();
}

void TFontContainer::ClearValidationIssues() {
  for (const auto& g : fItems) g->fHasValidationIssues = false;
  fHaveValidationChanged = true;
}

void TFontContainer::GlyphIndexesChanged() {
  fDirtyGlyphIndexes = true;
  fHaveGlyphIndexesChanged = true;
  if (fUpdateCount > 0) return;
  UpdateIndexes();
  fEvents->BeginDispatch();
  try {
    DispatchCollected({});
  } catch (...) {
    fEvents->EndDispatch();
    throw;
  }
  fEvents->EndDispatch();
}

void TFontContainer::UpdateIndexes() {
  if (!fDirtyGlyphIndexes) return;
  fDirtyGlyphIndexes = false;
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->fGlyphIndex = static_cast<int32_t>(i);
}

void TFontContainer::AddListener(IFontContainerEventListener* aListener) { fEvents->AddListener(aListener); }
void TFontContainer::RemoveListener(IFontContainerEventListener* aListener) { fEvents->RemoveListener(aListener); }

void TFontContainer::SetAutoUpdateLinkedMetrics(bool aValue) {
  if (aValue == fAutoUpdateLinkedMetrics) return;
  fAutoUpdateLinkedMetrics = aValue;
  if (!aValue) return;
  InUpdate([&] {
    for (const auto& g : fItems) g->SetStates({GS::gsChanging}, {GS::gsAutoAttachProcessed, GS::gsProcessedLinkedMetrics});
    BeginFastGlyphNameSearch();
    try {
      ProcessLinkedMetrics();
    } catch (...) {
      EndFastGlyphNameSearch();
      throw;
    }
    EndFastGlyphNameSearch();
  });
}

namespace {

// Sets one of the font's pass-wide slots (the gsChanging log, the kept
// decompositions) for a scope.
template <class T>
class TSlotScope {
public:
  TSlotScope(T*& aSlot, T* aValue) : fSlot(aSlot) { fSlot = aValue; }
  ~TSlotScope() { fSlot = nullptr; }
  TSlotScope(const TSlotScope&) = delete;
  TSlotScope& operator=(const TSlotScope&) = delete;

private:
  T*& fSlot;
};

}  // namespace

// The decomposed contours ProcessLinkedMetrics keeps while it lives: in a
// font of one master every glyph's outline at that master is its stored
// layer's, under whose address the walks keep it. A walk that copies what
// was kept takes its points from the decomposition budget but not its
// component placements: they are kept only while no glyph places enough
// to matter. A walk keeps each
// composite it passes through, so a glyph that nothing was kept for has no
// user that was kept through it either: the users are followed only as far
// as something was dropped.
class TFontContainer::TKeptDecompositions {
public:
  TKeptDecompositions(TFontContainer& aFont, const TComponentGraph& aGraph, const TComponentUsers& aUsers)
      : fFont(aFont), fUsers(aUsers) {
    if (aGraph.ComponentCounts().empty() || aFont.FontMasters().Count() != 1) return;
    if (!aFont.fPlacementsGraph || !(*aFont.fPlacementsGraph == aGraph)) {
      aFont.fPlacementsWithin = PlacementsWithin(aFont, aGraph, TDecompositionBudget::kLimit);
      aFont.fPlacementsGraph = std::make_unique<TComponentGraph>(aGraph);
    }
    if (!aFont.fPlacementsWithin) return;
    fMemo.emplace();
  }

  void Moved(const TGlyphContainer& aGlyph) {
    if (!fMemo) return;
    const int32_t index = aGlyph.GetGlyphIndex();
    if (index < 0 || index >= fFont.Count() || fFont.fItems[static_cast<size_t>(index)].get() != &aGlyph) {
      fMemo.reset();  // a glyph outside the list: nothing is kept from here on
      return;
    }
    ++fStamp;
    Forget(index);
    fStack.assign(1, index);
    while (!fStack.empty()) {
      const int32_t glyph = fStack.back();
      fStack.pop_back();
      for (const int32_t user : fUsers.Of(glyph)) {
        if (fSeen.empty()) fSeen.assign(static_cast<size_t>(fFont.Count()), 0);
        if (fSeen[static_cast<size_t>(user)] == fStamp) continue;
        fSeen[static_cast<size_t>(user)] = fStamp;
        if (Forget(user)) fStack.push_back(user);
      }
    }
  }

private:
  bool Forget(int32_t aGlyph) {
    const TGlyphLayers* layers = fFont.fItems[static_cast<size_t>(aGlyph)]->LayersIfMade();
    bool dropped = false;
    for (int32_t l = 0; layers && l < layers->Count(); ++l)
      dropped = TComponentWalkMemo::Forget(&(*layers)[l].Outline()) || dropped;
    return dropped;
  }

  TFontContainer& fFont;
  const TComponentUsers& fUsers;
  std::optional<TComponentWalkMemo> fMemo;
  std::vector<uint32_t> fSeen;
  uint32_t fStamp = 0;
  std::vector<int32_t> fStack;
};

void TFontContainer::DecompositionsMoved(const TGlyphContainer& aGlyph) {
  if (fKeptDecompositions) fKeptDecompositions->Moved(aGlyph);
}

// HasChangedDependancy walks a glyph's components recursively, marking each
// glyph it meets as asked before looking at its components. A glyph whose
// components reach no cycle (and no glyph outside the list) answers whether
// it or a glyph it reaches has changed, in whatever order it is asked; asked
// after its components, its walk ends at them. Those glyphs are asked first,
// in the post-order of an explicit walk over the graph, so that no walk goes
// deeper than one link however long a chain is and in whichever order it is
// stored (componentorder.h). The glyphs that reach a cycle are then asked in list order as
// before: their answers depend on where a walk enters the cycle, and a glyph
// asked already answers them as it would have when asked then.
void TFontContainer::AskChangedDependancies() {
  for (const int32_t glyph : TComponentGraph(*this).SettledComponentsFirst())
    fItems[static_cast<size_t>(glyph)]->HasChangedDependancy();
  for (const auto& g : fItems) g->HasChangedDependancy();
}

bool TFontContainer::ProcessLinkedMetricsOf(TGlyphContainer& aGlyph) {
  if (!aGlyph.States().Contains(GS::gsChanging)) return false;
  if (aGlyph.ComponentStates().Contains(GS::gsChanging)) return false;
  // A pending master whose glyphs changed is made later with their outlines.
  if (TGlyphLayers* layers = aGlyph.LayersIfMade(); aGlyph.HasMemberChanges() && layers)
    for (int32_t i = 0; i < layers->Count(); ++i) (*layers)[i].Outline().Changed();
  aGlyph.UpdateLinkedMetrics();
  aGlyph.MarkChanged();
  return true;
}

void TFontContainer::LinkedMetricsPasses(int32_t aFirst, bool aProcessed) {
  bool processed = aProcessed;
  for (int32_t i = aFirst; i < Count(); ++i)
    if (ProcessLinkedMetricsOf(*fItems[static_cast<size_t>(i)])) processed = true;
  while (processed) {
    processed = false;
    for (const auto& g : fItems)
      if (ProcessLinkedMetricsOf(*g)) processed = true;
  }
}

// The glyphs are processed as passes over the list, until one processes
// none, would process them: a changing glyph is processed when none of its
// components is changing. With the users of a chain stored before their
// components each pass would settle one link, so the passes are followed
// without being made: a glyph is processed in the first pass, at its place
// in the list, at which its last changing component has stopped changing -
// in the same pass when that happened earlier in the list, else in the
// next - and the glyphs are taken in that (pass, place) order from a queue.
// Processing a glyph can stop other glyphs changing too (an expression that
// names a glyph brings that glyph's metrics up to date first): each glyph
// that leaves gsChanging is logged and lets its users on. Should a glyph
// enter gsChanging instead, or a glyph not be ready where the passes would
// process it, the passes are made as they are from there on; a component
// outside the list has them made from the start, as does a call made while
// another one logs (whose log then hears of every glyph). A last pass over
// the list confirms that no glyph is left to process.
void TFontContainer::ProcessLinkedMetrics() {
  if (fChangingLog) {
    LinkedMetricsPasses(0, false);
    return;
  }
  const int32_t count = Count();
  const TComponentGraph graph(*this);
  if (count == 0 || graph.Outside()) {
    LinkedMetricsPasses(0, false);
    return;
  }
  std::vector<uint8_t> changing(static_cast<size_t>(count), 0);
  for (int32_t i = 0; i < count; ++i)
    changing[static_cast<size_t>(i)] = fItems[static_cast<size_t>(i)]->States().Contains(GS::gsChanging);
  // The users of each glyph, and for each glyph the number of its
  // components that are changing still.
  const TComponentUsers users(graph, {});
  std::vector<int32_t> waiting(static_cast<size_t>(count), 0);
  for (int32_t user = 0; user < count; ++user)
    for (const int32_t component : graph.Edges(user))
      if (changing[static_cast<size_t>(component)]) ++waiting[static_cast<size_t>(user)];

  // A slot is pass * count + place; the earliest slot each glyph's
  // components allow so far.
  const auto slot = [count](uint64_t aPass, int32_t aPlace) {
    return aPass * static_cast<uint64_t>(count) + static_cast<uint64_t>(aPlace);
  };
  std::vector<uint64_t> earliest(static_cast<size_t>(count));
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> queue;
  for (int32_t i = 0; i < count; ++i) {
    earliest[static_cast<size_t>(i)] = slot(0, i);
    if (changing[static_cast<size_t>(i)] && waiting[static_cast<size_t>(i)] == 0) queue.push(slot(0, i));
  }

  std::vector<TGlyphContainer*> log;
  std::vector<uint8_t> stopped(static_cast<size_t>(count), 0);
  bool exact = true;
  uint64_t pass = 0;
  int32_t place = 0;
  {
    const TSlotScope<std::vector<TGlyphContainer*>> logScope(fChangingLog, &log);
    // The formulas of many composites measure the same deep components: the
    // decomposed contours of the component outlines are kept across the
    // glyphs processed, so that a chain is walked once, not once for each
    // composite above it. A glyph whose formulas are applied may have moved:
    // what was kept for it and for the glyphs that reach it is dropped.
    TKeptDecompositions kept(*this, graph, users);
    const TSlotScope<TKeptDecompositions> keptScope(fKeptDecompositions, &kept);
    while (exact && !queue.empty()) {
      const uint64_t at = queue.top();
      queue.pop();
      pass = at / static_cast<uint64_t>(count);
      place = static_cast<int32_t>(at % static_cast<uint64_t>(count));
      TGlyphContainer& glyph = *fItems[static_cast<size_t>(place)];
      if (!glyph.States().Contains(GS::gsChanging)) continue;
      log.clear();
      if (!ProcessLinkedMetricsOf(glyph)) {
        exact = false;
        break;
      }
      for (TGlyphContainer* g : log) {
        const int32_t index = g->GetGlyphIndex();
        const bool listed = index >= 0 && index < count && fItems[static_cast<size_t>(index)].get() == g;
        if (!listed) continue;  // no glyph of the list uses it
        if (!changing[static_cast<size_t>(index)] || stopped[static_cast<size_t>(index)] ||
            g->States().Contains(GS::gsChanging)) {
          exact = false;
          break;
        }
        stopped[static_cast<size_t>(index)] = 1;
        for (const int32_t user : users.Of(index)) {
          uint64_t& first = earliest[static_cast<size_t>(user)];
          first = std::max(first, user > place ? slot(pass, user) : slot(pass + 1, user));
          if (--waiting[static_cast<size_t>(user)] == 0 && changing[static_cast<size_t>(user)]) queue.push(first);
        }
      }
    }
  }
  if (!exact) {
    LinkedMetricsPasses(place + 1, true);
    return;
  }
  LinkedMetricsPasses(0, false);
}

// --- glyphs

TGlyphContainer* TFontContainer::InsertGlyph(int32_t aGlyphIndex) {
  if (aGlyphIndex < 0 || aGlyphIndex > Count())
    RaiseListIndexError(aGlyphIndex, Count());
  TGlyphContainer* glyph = Insert(aGlyphIndex, std::make_unique<TGlyphContainer>(this, false));
  if (TFontMaster* master = fFontMasters->DefaultMaster()) glyph->Layers().AddMaster(master);
  if (aGlyphIndex == Count() - 1 && !fDirtyGlyphIndexes)
    glyph->fGlyphIndex = aGlyphIndex;
  else
    GlyphIndexesChanged();
  return glyph;
}

TGlyphContainer* TFontContainer::InsertGlyphEx(int32_t aGlyphIndex) {
  TGlyphContainer* glyph = InsertGlyph(aGlyphIndex);
  glyph->SetName("_" + std::to_string(aGlyphIndex));
  if (TOutlineMetrics* metrics = glyph->DefaultMetrics()) metrics->InitAW(Round32(fGlobalMetrics->fUnitsPerEm * 0.6));
  return glyph;
}

TGlyphContainer* TFontContainer::AddCharacterEx(int32_t aCodepoint) {
  TGlyphContainer* glyph = AddGlyph();
  if (fIsSymbol) {
    glyph->SetName(SafeFormat("u%.4X", {aCodepoint}));
  } else {
    glyph->SetName(GetGlyphNameForCodePoint(aCodepoint, ""));
    if (const TUnicodeMapping* info = UnicodeNames().UnicodeCodePointInfo(aCodepoint)) {
      if (info->GeneralCategory == TGeneralCategory::gcNonspacingMark) {
        glyph->SetOTType(TGlyphOpenTypeType::gotMark);
      } else {
        glyph->SetOTType(TGlyphOpenTypeType::gotBase);
        if (TOutlineMetrics* metrics = glyph->DefaultMetrics())
          metrics->InitAW(Round32(fGlobalMetrics->fUnitsPerEm * 0.6));
      }
    }
  }
  AddCharacter(aCodepoint, Count() - 1);
  return glyph;
}

bool TFontContainer::HasDependancy(int32_t aGlyphIndex) {
  for (const auto& g : fItems)
    if (g->ComponentsUseGlyph(aGlyphIndex)) return true;
  return false;
}

// --- characters

void TFontContainer::AddCharacter(int32_t aCodepoint, int32_t aGlyphIndex) { fCharacters->Add(aCodepoint, aGlyphIndex); }

void TFontContainer::AddCharacters(const TIntegerList& aCodepoints, int32_t aGlyphIndex) {
  for (int32_t cp : aCodepoints) AddCharacter(cp, aGlyphIndex);
}

void TFontContainer::DeleteCharactersByCodepoint(const TIntegerList& aCodepoints) {
  for (int32_t cp : aCodepoints) {
    int index = 0;
    if (fCharacters->Find(cp, index)) RemoveCharacter(index);
  }
}

void TFontContainer::RemoveCharacter(int aIndex) {
  if (!fDeletedCharacters) RaiseError("Characters are removed only inside an update bracket");
  TCharacterContainer* entry = fCharacters->Items(aIndex);
  entry->SetCodepoint(-1);
  fDeletedCharacters->Add(fCharacters->Extract(aIndex));
  fHaveEncodingChanged = true;
}

void TFontContainer::DeleteByGlyph(TGlyphContainer* aGlyph) {
  for (int i = 0; i < fCharacters->Count(); ++i)
    if ((*fCharacters)[i]->Glyph() == aGlyph) (*fCharacters)[i]->MarkForDeletion();
  aGlyph->fCodepoints.Clear();
  fCharacters->DeleteMarkedForDeletion();
}

void TFontContainer::DeleteMarkedGlyphs() {
  fCharacters->DeleteMarkedGlyphs();
  fUniVarSequences->DeleteMarkedGlyphs();
  for (const auto& g : fItems) g->RemoveDeletedGlyphsFromColor();
  fFeatureSet->DeleteMarkedGlyphs();
}

// --- code-point ranges

TFontContainer::TCharRangeInfo TFontContainer::GetCharacterRangeEx(int32_t aCodepointStart, int32_t aCodepointEnd,
                                                                    std::vector<TCharacterContainer*>* aCharacterRange) {
  TCharRangeInfo info;
  if (fIsSymbol) return info;
  int first = 0, last = 0;
  fCharacters->Find(std::max(aCodepointStart, 32), first);
  if (!fCharacters->Find(aCodepointEnd, last)) last = last > 0 ? last - 1 : -1;
  // The found end is the first entry of its code point; its duplicates count too.
  else
    while (last + 1 < fCharacters->Count() && (*fCharacters)[last + 1]->Codepoint() == aCodepointEnd) ++last;
  for (int i = first; i <= last; ++i) {
    TCharacterContainer* entry = (*fCharacters)[i];
    if (entry->IsUndefined())
      ++info.CountUndefined;
    else
      ++info.CountDefined;
    if (aCharacterRange) aCharacterRange->push_back(entry);
  }
  return info;
}

void TFontContainer::GetMinMaxIndexValues(int32_t& aFirstIndex, int32_t& aLastIndex, int32_t& aFirstCharIndexIndex,
                                          int32_t& aLastCharIndexIndex) {
  aFirstIndex = aLastIndex = 0;
  aFirstCharIndexIndex = aLastCharIndexIndex = -1;
  UpdateIndexes();
  fCharacters->QuickSort();
  bool first = true;
  for (int i = 0; i < fCharacters->Count(); ++i) {
    TCharacterContainer* entry = (*fCharacters)[i];
    const int64_t cp = entry->Codepoint();
    if (cp < 0 || entry->Glyph()->GetGlyphIndex() <= 0 || IsExcludedCodePoint(cp)) continue;
    if (first) {
      aFirstIndex = static_cast<int32_t>(cp);
      aFirstCharIndexIndex = entry->Glyph()->GetGlyphIndex();
      first = false;
    }
    aLastIndex = static_cast<int32_t>(cp);
    aLastCharIndexIndex = entry->Glyph()->GetGlyphIndex();
  }
}

// --- lookup

bool TFontContainer::GlyphByCodepoint(int32_t aCodePoint, TGlyphContainer*& aGlyph) {
  UpdateIndexes();
  TCharacterContainer* entry = CharacterByCodepoint(aCodePoint);
  aGlyph = entry ? entry->Glyph() : nullptr;
  return aGlyph != nullptr;
}

int32_t TFontContainer::GlyphIndexByCodepoint(int32_t aCodepoint) {
  TGlyphContainer* glyph = nullptr;
  return GlyphByCodepoint(aCodepoint, glyph) ? glyph->GetGlyphIndex() : -1;
}

TCharacterContainer* TFontContainer::CharacterByCodepoint(int32_t aCodepoint) {
  int index = 0;
  return fCharacters->Find(aCodepoint, index) ? (*fCharacters)[index] : nullptr;
}

bool TFontContainer::GlyphByName(const std::string& aName, TGlyphContainer*& aGlyph) {
  return GlyphByNameEx(aName, nullptr, aGlyph);
}

bool TFontContainer::GlyphByNameEx(const std::string& aName, const TGlyphContainer* aCurrentGlyph,
                                   TGlyphContainer*& aGlyph) {
  aGlyph = nullptr;
  // Names arrive trimmed nearly always: no copy then.
  const bool trimmed = !aName.empty() && static_cast<uint8_t>(aName.front()) > 0x20 &&
                       static_cast<uint8_t>(aName.back()) > 0x20;
  std::string trimmedCopy;
  if (!trimmed) trimmedCopy = Trim(aName);
  const std::string& name = trimmed ? aName : trimmedCopy;
  if (name.empty()) return false;
  UpdateIndexes();
  if (fFastGlyphNameSearchCount > 0) {
    aGlyph = fGlyphNameSearcher2->Find(name);
    return aGlyph != nullptr;
  }
  for (const auto& g : fItems)
    if (g.get() != aCurrentGlyph && g->fName == name) {
      aGlyph = g.get();
      return true;
    }
  return false;
}

int32_t TFontContainer::GlyphIndexByName(const std::string& aName) {
  TGlyphContainer* glyph = nullptr;
  return GlyphByName(aName, glyph) ? glyph->GetGlyphIndex() : -1;
}

void TFontContainer::BeginFastGlyphNameSearch() {
  if (fFastGlyphNameSearchCount++ > 0) return;
  fGlyphNameSearcher2->Clear();
  FillGlyphNameDictionary();
}

void TFontContainer::FillGlyphNameDictionary() {
  TGlyphNameDictionary& names = *fGlyphNameSearcher2;
  names.Reserve(fItems.size());
  for (const auto& g : fItems) names.Add(g->fName, g.get());
}

void TFontContainer::EndFastGlyphNameSearch() {
  if (fFastGlyphNameSearchCount > 0) --fFastGlyphNameSearchCount;
  if (fFastGlyphNameSearchCount == 0) fGlyphNameSearcher2->Clear();
}

bool TFontContainer::GlyphFromDefinition(const std::string& aText, TGlyphContainer*& aGlyph) {
  aGlyph = nullptr;
  if (GlyphByName(aText, aGlyph)) return true;
  const std::string text = Trim(aText);
  if (text.empty()) return false;
  int64_t cp = GlyphNameToCodePoint(text);
  if (cp < 0) cp = GetStandardGlyphNameUnicode(text);
  if (cp < 0) cp = IntegerValue(text);
  if (cp < 0 && text.starts_with("uni") && text.size() == 7) cp = HexValue(std::string_view(text).substr(3));
  if (cp < 0 && text.starts_with("u") && text.size() >= 5 && text.size() <= 7)
    cp = HexValue(std::string_view(text).substr(1));
  if (!IsValidCodePoint(cp)) return false;
  return GlyphByCodepoint(static_cast<int32_t>(cp), aGlyph);
}

bool TFontContainer::GlyphIsMark(TGlyphContainer& aGlyph) {
  if (aGlyph.OTTypeUsed() == TGlyphOpenTypeType::gotMark) return true;
  if (GlyphAnchors().GlyphHasMarkAnchors(&aGlyph)) return true;
  const TUnicodeMapping* info = UnicodeNames().UnicodeCodePointInfo(aGlyph.PreferredCodePoint());
  return info && (info->GeneralCategory == TGeneralCategory::gcNonspacingMark ||
                  info->GeneralCategory == TGeneralCategory::gcModifierSymbol);
}

// --- encoding

void TFontContainer::SetIsSymbol(bool aValue) {
  if (aValue == fIsSymbol) return;
  fIsSymbol = aValue;
  fHaveGlyphIndexesChanged = true;
  RemapEncoding(aValue);
}

void TFontContainer::RemapEncoding(bool aToSymbol) {
  for (int i = fCharacters->Count() - 1; i >= 0; --i) {
    TCharacterContainer* entry = (*fCharacters)[i];
    const int32_t cp = static_cast<int32_t>(entry->Codepoint());
    const int32_t mapped = aToSymbol ? UnicodeToSymbolCodePoint(cp) : SymbolCodePointToUnicode(cp);
    if (mapped <= 0)
      RemoveCharacter(i);
    else
      entry->SetCodepoint(mapped);
  }
  fHaveEncodingChanged = true;
  fCharacters->MarkUnsorted();
  fCharacters->RemoveDuplicates();
}

// --- TFontAccess

TGlyphAccess* TFontContainer::GlyphAt(int32_t aGlyphIndex) const { return Items(aGlyphIndex); }

bool TFontContainer::GlyphByName(const std::string& aName, TGlyphAccess*& aGlyph) const {
  TGlyphContainer* glyph = nullptr;
  const bool found = const_cast<TFontContainer*>(this)->GlyphByName(aName, glyph);
  aGlyph = glyph;
  return found;
}

double TFontContainer::ItalicAngle(const TBaseLayer* aBaseLayer) const { return SlantData(aBaseLayer).SlantAngle; }

// --- TLayerDesignSpace

int32_t TFontContainer::MasterCount() const { return fFontMasters->Count(); }
TFontMaster* TFontContainer::MasterAt(int32_t aIndex) const { return &(*fFontMasters)[aIndex]; }

int32_t TFontContainer::MasterIndex(const TFontMaster* aMaster) const {
  for (int i = 0; i < fFontMasters->Count(); ++i)
    if (&(*fFontMasters)[i] == aMaster) return i;
  return -1;
}

TFontMaster* TFontContainer::DefaultMaster() const { return fFontMasters->DefaultMaster(); }
bool TFontContainer::MarkedForDeletion(const TFontMaster* aMaster) const { return aMaster->MarkedForDeletion(); }
const TBaseLayer* TFontContainer::MasterLayer(const TFontMaster* aMaster) const { return aMaster; }

TFontMaster* TFontContainer::AsMaster(const TBaseLayer* aLayer) const {
  return aLayer && aLayer->IsMaster() ? &aLayer->AsMaster() : nullptr;
}

bool TFontContainer::LayerEnabled(const TBaseLayer* aLayer) const { return aLayer->Enabled(); }

bool TFontContainer::SameTuple(const TBaseLayer* aLayer1, const TBaseLayer* aLayer2) const {
  return aLayer1->GetTuple().Equals(aLayer2->GetTuple());
}

int TFontContainer::CompareLayers(const TBaseLayer* aLayer1, const TBaseLayer* aLayer2) const {
  return aLayer1->Compare(*aLayer2);
}

std::string TFontContainer::LayerName(const TBaseLayer* aLayer) const { return aLayer->GetName(); }

std::shared_ptr<TBaseLayer> TFontContainer::MakeLayerAt(const TBaseLayer* aLayer) {
  TVarTuple tuple;
  if (aLayer) tuple.Assign(aLayer->GetTuple());
  return std::make_shared<TLayerInterpolated>(tuple);
}

void TFontContainer::SaveLocation(TStream& aStream, const TBaseLayer* aLayer) const {
  TDSLocation location;
  fVariationAxes->SetLocation(location, *aLayer);
  location.SaveToStream(aStream);
}

TFontMaster* TFontContainer::ForceMasterByLocation(TStream& aStream) {
  TDSLocation location;
  location.LoadFromStream(aStream);
  return &fFontMasters->ForceByLocation(location, false);
}

std::unique_ptr<TGlyphOutlineInterpolator> TFontContainer::CreateInterpolator(TGlyphLayers& aLayers) {
  return CreateGlyphLayerInterpolator(*fVariationAxes, aLayers);
}

std::shared_ptr<TFontMasterReferenceList> TFontContainer::NewMasterList() const {
  return std::make_shared<TFontMasterReferenceList>();
}

void TFontContainer::ClearMasterList(TFontMasterReferenceList& aList) const { aList.clear(); }

std::vector<TFontMaster*> TFontContainer::ListedMasters(const TFontMasterReferenceList& aList) const { return aList; }

std::unique_ptr<TGlyphAnchorInterpolator> TFontContainer::CreateAnchorInterpolator(const TVarAnchorLayers& aLayers) {
  return CreateAnchorLayerInterpolator(*fVariationAxes, aLayers);
}

// --- TLinkedMetricsFont

TLinkedMetricsGlyph* TFontContainer::LinkedGlyphByName(const std::string& aName) const {
  TGlyphContainer* glyph = nullptr;
  const_cast<TFontContainer*>(this)->GlyphByName(aName, glyph);
  return glyph;
}

TLinkedMetricsGlyph* TFontContainer::LinkedGlyphAt(int32_t aGlyphIndex) const {
  return ValidGlyphId(aGlyphIndex) ? Items(aGlyphIndex) : nullptr;
}

const TBaseLayer* TFontContainer::FindMasterByName(const std::string& aName) const {
  TFontMaster* master = nullptr;
  return fFontMasters->FindByName(aName, master) ? master : nullptr;
}

double TFontContainer::MetricValue(const TBaseLayer* aBaseLayer, const TTag& aTag) const {
  const TBaseLayer* layer = aBaseLayer ? aBaseLayer : fFontMasters->DefaultMaster();
  if (!layer) return 0;
  const TMetricsInstance metrics(*fFontMasters, *layer);
  return metrics.Metrics().Value(aTag);
}

void TFontContainer::MoveCompositeMembers(const TLinkedMetricsGlyph* aGlyph, double aOffset) {
  const TGlyphAccess* source = static_cast<const TGlyphContainer*>(aGlyph);
  for (const auto& g : fItems)
    for (int32_t i = 0; i < g->Layers().Count(); ++i) {
      TOutlineBase& outline = g->Layers()[i].Outline();
      if (!outline.HasComposites()) continue;
      bool moved = false;
      for (int32_t e = 0; e < outline.Elements().Count(); ++e)
        if (TOutlineComponent* component = outline.Elements()[e]->AsComponent();
            component && component->Component().GetGlyph() == source) {
          component->Component().Move(aOffset, 0);
          moved = true;
        }
      if (moved) outline.Changed();
    }
}

}  // namespace vf
