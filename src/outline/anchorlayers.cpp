/*
 * Stores the anchors of one anchor set per font master and computes them for places where nothing
 * usable is stored. TVarAnchorLayerInstance makes that choice: it hands out a stored layer or
 * builds one with the design space's interpolator, and InterpolateLayer copies such a result back
 * into a stored entry. An entry being computed must be empty or marked with fIgnore, or it would
 * answer for itself. Methods that add entries look for the master first, which keeps one entry per
 * master, in order of creation and not of the master list.
 */
#include "outline/anchorlayers.h"

#include <algorithm>
#include <cmath>

#include "fontdata/streamprimitives.h"
#include "foundation/rounding.h"
#include "foundation/stream.h"

namespace vf {

namespace {

// The smallest universal slot (an absent one) and project entry (master
// index and an empty anchor list), in bytes.
constexpr int cMinUniversalSlot = 1;
constexpr int cMinProjectEntry = 8;

// NaN and infinity give 0. The clamp to a billion either way keeps the product within 32-bit range
// before it is rounded and narrowed to 16 bits: 500 at scale 0.5 becomes 250.
int16_t ScaledCoordinate(int32_t aValue, double aScale) {
  const double v = aValue * aScale;
  if (!std::isfinite(v)) return 0;
  return static_cast<int16_t>(ClampToSmallInt(Round(std::clamp(v, -1e9, 1e9))));
}

// Clears the ignore mark of a layer on every way out.
class TIgnoreGuard {
public:
  explicit TIgnoreGuard(TVarAnchorLayerPrimary& aLayer) : fLayer(aLayer) { fLayer.fIgnore = true; }
  // Sets the mark to false rather than restoring its former value, so guards on the same layer
  // must not be nested.
  ~TIgnoreGuard() { fLayer.fIgnore = false; }
  TIgnoreGuard(const TIgnoreGuard&) = delete;
  TIgnoreGuard& operator=(const TIgnoreGuard&) = delete;

private:
  TVarAnchorLayerPrimary& fLayer;
};

// Keeps the order in which masters were first met.
void AddUniqueMaster(std::vector<TFontMaster*>& aList, TFontMaster* aMaster) {
  if (std::find(aList.begin(), aList.end(), aMaster) == aList.end()) aList.push_back(aMaster);
}

}  // namespace

// --- one layer

void TVarAnchorLayerMaster::SaveToUniversalStream(TStream& aStream) const {
  // The position of a slot is its component index, so absent anchors must be written too. Anchors
  // at components 0 and 2 give a count of 3 and take 4 + 9 + 1 + 9 = 23 bytes.
  WriteInteger(aStream, fAnchors.Count());
  for (int32_t i = 0; i < fAnchors.Count(); ++i) {
    const TOTGPOSAnchor* a = fAnchors.FindAnchor(i);
    WriteBoolean(aStream, a->Exists());
    if (!a->Exists()) continue;
    WriteInteger(aStream, a->fXCoord);
    WriteInteger(aStream, a->fYCoord);
  }
}

void TVarAnchorLayerMaster::LoadFromUniversalStream(TStream& aStream, double aScale) {
  if (aStream.Remaining() < 4) RaiseError("Anchor layer truncated: slot count missing");
  const int32_t count = ReadInteger(aStream);
  // A slot takes at least its one-byte flag, so a count above the bytes left cannot be genuine.
  // The product is taken in 64 bits to rule out overflow.
  if (count < 0 || static_cast<int64_t>(count) * cMinUniversalSlot > aStream.Remaining())
    RaiseError("Anchor layer: %d slots cannot fit in the %d bytes that remain", {count, aStream.Remaining()});
  for (int32_t i = 0; i < count; ++i) {
    if (!ReadBoolean(aStream)) continue;
    // Both values are read in statements of their own, which fixes the order x, then y.
    const int32_t x = ReadInteger(aStream);
    const int32_t y = ReadInteger(aStream);
    TOTGPOSAnchor& a = fAnchors.ForceAnchor(i);
    a.fXCoord = ScaledCoordinate(x, aScale);
    a.fYCoord = ScaledCoordinate(y, aScale);
  }
}

// --- instance handles

TVarAnchorLayerInstance::TVarAnchorLayerInstance(const TVarAnchorLayers& aLayers, const TBaseLayer* aLayer) {
  // Tries the stored entry first and computes only when the master is disabled, has no entry, is
  // marked with fIgnore or holds no existing anchor. In the stored case fOwned stays null and
  // edits through the handle change the list itself.
  TLayerDesignSpace& space = aLayers.DesignSpace();
  if (!aLayer) aLayer = space.MasterLayer(space.DefaultMaster());
  // A disabled master is never read from storage, and a layer being computed
  // anew does not answer for itself.
  if (space.LayerEnabled(aLayer))
    if (TVarAnchorLayerPrimary* stored = aLayers.FindByLayer(aLayer);
        stored && !stored->fIgnore && stored->Anchors().ContainsExistingAnchors()) {
      fLayer = stored;
      return;
    }
  fOwned = std::make_unique<TVarAnchorLayerInterpolated>(space, aLayer);
  fLayer = fOwned.get();
  // Without an interpolator the owned layer simply stays empty.
  if (std::unique_ptr<TGlyphAnchorInterpolator> interpolator = space.CreateAnchorInterpolator(aLayers))
    interpolator->Generate(*fOwned);
}

// Runs no interpolator. fOwned is declared before fLayer and so initialised first, which lets
// fLayer take its pointer; swapping the two members would break this.
TVarAnchorLayerInstance::TVarAnchorLayerInstance(TLayerDesignSpace& aDesignSpace, const TBaseLayer* aLayer)
    : fOwned(std::make_unique<TVarAnchorLayerInterpolated>(
          aDesignSpace, aLayer ? aLayer : aDesignSpace.MasterLayer(aDesignSpace.DefaultMaster()))),
      fLayer(fOwned.get()) {}

// --- the layer list

TVarAnchorLayerPrimary& TVarAnchorLayers::operator[](int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    RaiseClassError(Format("Anchor layer index out of bounds (%d of %d)", {aIndex, Count()}),
                    ExceptionClassOf<EArgumentOutOfRangeException>());
  return *fItems[static_cast<size_t>(aIndex)];
}

// The raising counterpart of FindByMasterIndex, for positions that come from a stream or another
// list and must exist.
TFontMaster* TVarAnchorLayers::MasterByIndex(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= fDesignSpace.MasterCount())
    RaiseClassError(Format("Master index out of bounds (%d of %d)", {aIndex, fDesignSpace.MasterCount()}),
                    ExceptionClassOf<EArgumentOutOfRangeException>());
  return fDesignSpace.MasterAt(aIndex);
}

// Does not look for an existing entry; callers do that first. The returned reference survives
// later additions, because growing the vector moves only the owning pointers.
TVarAnchorLayerPrimary& TVarAnchorLayers::Append(TFontMaster* aMaster) {
  fItems.push_back(std::make_unique<TVarAnchorLayerPrimary>(fDesignSpace, aMaster));
  return *fItems.back();
}

TVarAnchorLayerPrimary* TVarAnchorLayers::FindByMaster(const TFontMaster* aMaster) const {
  if (!aMaster) return nullptr;
  for (const auto& l : fItems)
    if (l->Master() == aMaster) return l.get();
  return nullptr;
}

TVarAnchorLayerPrimary* TVarAnchorLayers::FindByLayer(const TBaseLayer* aLayer) const {
  return FindByMaster(fDesignSpace.AsMaster(aLayer));
}

TVarAnchorLayerPrimary* TVarAnchorLayers::FindByMasterIndex(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= fDesignSpace.MasterCount()) return nullptr;
  return FindByMaster(fDesignSpace.MasterAt(aIndex));
}

TVarAnchorLayerPrimary& TVarAnchorLayers::ForceMaster(TFontMaster* aMaster, bool aInterpolate) {
  if (TVarAnchorLayerPrimary* l = FindByMaster(aMaster)) return *l;
  // Must be read before Append, after which the list is never empty. With no earlier entries there
  // is nothing to interpolate from, and the new layer stays empty.
  const bool hadEntries = !fItems.empty();
  TVarAnchorLayerPrimary& layer = Append(aMaster);
  if (aInterpolate && hadEntries) InterpolateLayer(layer);
  return layer;
}

TVarAnchorLayerPrimary& TVarAnchorLayers::ForceByMasterIndex(int32_t aIndex) {
  TFontMaster* master = MasterByIndex(aIndex);
  if (TVarAnchorLayerPrimary* l = FindByMaster(master)) return *l;
  return Append(master);
}

TVarAnchorLayerPrimary* TVarAnchorLayers::DefaultMaster() const {
  if (TVarAnchorLayerPrimary* l = FindByMaster(fDesignSpace.DefaultMaster())) return l;
  return fItems.empty() ? nullptr : fItems.front().get();
}

int32_t TVarAnchorLayers::MaxComponents() const {
  int32_t result = 0;
  for (const auto& l : fItems) result = std::max(result, l->Anchors().Count());
  return result;
}

bool TVarAnchorLayers::ContainsAnchor(int32_t aComponentIndex) const {
  return std::any_of(fItems.begin(), fItems.end(),
                     [&](const auto& l) { return l->Anchors().ValidAnchor(aComponentIndex); });
}

// The pointers belong to the list and end with their entries.
std::vector<const TVarAnchorLayerPrimary*> TVarAnchorLayers::InterpolationSources() const {
  std::vector<const TVarAnchorLayerPrimary*> result;
  for (const auto& l : fItems)
    if (!l->fIgnore && fDesignSpace.LayerEnabled(l->GetBaseLayer()) && l->Anchors().ContainsExistingAnchors())
      result.push_back(l.get());
  return result;
}

std::unique_ptr<TVarAnchorLayerInstance> TVarAnchorLayers::InstanceNeededEx(const TBaseLayer* aLayer) const {
  return std::make_unique<TVarAnchorLayerInstance>(*this, aLayer);
}

// aPrimary must be without existing anchors or marked with fIgnore. Otherwise, on an enabled
// master, the instance would resolve to aPrimary itself and its old anchors would be copied onto
// themselves.
void TVarAnchorLayers::InterpolateLayer(TVarAnchorLayerPrimary& aPrimary) {
  const TVarAnchorLayerInstance instance(*this, aPrimary.GetBaseLayer());
  aPrimary.Anchors().Assign(instance.Anchors());
}

// --- editing and maintenance

void TVarAnchorLayers::Assign(const TVarAnchorLayers& aSource) {
  // Self-assignment would clear the source.
  if (&aSource == this) return;
  fItems.clear();
  // Each design space turns the index into its own master: an entry at position 2 of the source
  // font lands on master 2 here. A position this font lacks raises after the old entries are gone.
  for (const auto& l : aSource.fItems)
    ForceByMasterIndex(aSource.fDesignSpace.MasterIndex(l->Master())).Anchors().Assign(l->Anchors());
}

void TVarAnchorLayers::AssignToComponent(const TVarAnchorLayers& aSource, int32_t aComponentIndex) {
  // Component 0 has to be assigned first when a ligature is put together, since it drops whatever
  // the other components had received.
  if (aComponentIndex == 0) fItems.clear();
  for (const auto& l : aSource.fItems) {
    const TOTGPOSAnchor* first = l->Anchors().FindAnchor(0);
    // A source entry without a first anchor is passed over and creates no entry here.
    if (!first) continue;
    TOTGPOSAnchor& target =
        ForceByMasterIndex(aSource.fDesignSpace.MasterIndex(l->Master())).Anchors().ForceAnchor(aComponentIndex);
    target.Assign(*first);
  }
}

void TVarAnchorLayers::DeleteMaster(const TFontMaster* aMaster) {
  std::erase_if(fItems, [&](const auto& l) { return l->Master() == aMaster; });
}

// When the default master has no entry, the list ends up empty.
void TVarAnchorLayers::DeleteVarLayers() {
  const TFontMaster* main = fDesignSpace.DefaultMaster();
  std::erase_if(fItems, [&](const auto& l) { return l->Master() != main; });
}

void TVarAnchorLayers::ForceDefault(TFontMaster* aMaster) {
  if (FindByMaster(aMaster)) return;
  // Created before the new entry is appended, so that it starts from the entries already there.
  std::unique_ptr<TGlyphAnchorInterpolator> interpolator = fDesignSpace.CreateAnchorInterpolator(*this);
  TVarAnchorLayerPrimary& layer = Append(aMaster);
  if (interpolator) interpolator->Generate(layer);
}

void TVarAnchorLayers::ForceIntersections() {
  // One interpolator serves all missing masters. Creating it inside the loop would let layers
  // computed a moment ago become sources for the next ones. With entries for masters 0 and 2 out
  // of four, 1 and 3 are appended and the list order becomes 0, 2, 1, 3.
  std::unique_ptr<TGlyphAnchorInterpolator> interpolator = fDesignSpace.CreateAnchorInterpolator(*this);
  for (int32_t i = 0; i < fDesignSpace.MasterCount(); ++i) {
    TFontMaster* master = fDesignSpace.MasterAt(i);
    if (FindByMaster(master)) continue;
    TVarAnchorLayerPrimary& layer = Append(master);
    if (interpolator) interpolator->Generate(layer);
  }
}

TVarAnchorLayerPrimary& TVarAnchorLayers::Reinterpolate(TFontMaster* aMaster) {
  if (TVarAnchorLayerPrimary* layer = FindByMaster(aMaster)) {
    // The stored layer may still hold anchors. The mark keeps it from being handed back as the
    // answer and out of the interpolation sources, until the guard clears it on return or on an
    // exception.
    const TIgnoreGuard guard(*layer);
    InterpolateLayer(*layer);
    return *layer;
  }
  // A new entry has no anchors and is passed over for that reason, so it needs no mark.
  TVarAnchorLayerPrimary& layer = Append(aMaster);
  InterpolateLayer(layer);
  return layer;
}

// Trimming comes first, because an entry that held only null anchors reaches a count of 0 through
// it and can then be erased.
void TVarAnchorLayers::Compact() {
  for (auto& l : fItems) l->Anchors().Compact();
  std::erase_if(fItems, [](const auto& l) { return l->Anchors().Count() == 0; });
}

// Adds to aList without clearing it, which lets MatchesComponent gather the masters of two lists
// in one.
void TVarAnchorLayers::CollectMasters(std::vector<TFontMaster*>& aList) const {
  for (const auto& l : fItems) AddUniqueMaster(aList, l->Master());
}

TDeleteRange TVarAnchorLayers::ContainsMasterMarkedForDeletion() const {
  const auto marked = std::count_if(fItems.begin(), fItems.end(),
                                    [&](const auto& l) { return fDesignSpace.MarkedForDeletion(l->Master()); });
  // An empty list answers drAll, since 0 equals 0. With three entries, one marked gives drSome and
  // three give drAll.
  if (marked == Count()) return TDeleteRange::drAll;
  return marked ? TDeleteRange::drSome : TDeleteRange::drNone;
}

void TVarAnchorLayers::LockAnchors(bool aLock) {
  for (auto& l : fItems) l->Anchors().LockAnchors(aLock);
}

void TVarAnchorLayers::ReferenceAnchor(int32_t aComponentIndex) {
  for (auto& l : fItems) l->Anchors().ReferenceAnchor(aComponentIndex);
}

void TVarAnchorLayers::RemoveInheritedAnchors() {
  for (auto& l : fItems) l->Anchors().RemoveInheritedAnchors();
}

void TVarAnchorLayers::ClearInternalFlags() {
  for (auto& l : fItems) l->Anchors().ClearInternalFlags();
}

void TVarAnchorLayers::ClearReferences() {
  for (auto& l : fItems) l->Anchors().ClearReferences();
}

void TVarAnchorLayers::TransMatrix(const TBaseLayer* aLayer, const TCM& aMatrix) {
  // Only a stored entry is transformed; a layer without one is left alone and nothing is created
  // for it.
  if (TVarAnchorLayerPrimary* l = FindByLayer(aLayer)) l->Anchors().TransMatrix(aMatrix);
}

// --- comparison

bool TVarAnchorLayers::SameEx(const TVarAnchorLayers& aOther) const {
  // Compares entries by position and does not look at their masters, so the same anchors in
  // another entry order count as different.
  if (aOther.Count() != Count()) return false;
  for (size_t i = 0; i < fItems.size(); ++i)
    if (!fItems[i]->Anchors().Matches(&aOther.fItems[i]->Anchors())) return false;
  return true;
}

bool TVarAnchorLayers::SameCoordinate(int32_t aComponentIndex, bool aX, int32_t& aValue) const {
  bool found = false;
  for (const auto& l : fItems) {
    TOTGPOSAnchor* a;
    if (!l->Anchors().ValidAnchor(aComponentIndex, a)) continue;
    const int32_t v = aX ? a->fXCoord : a->fYCoord;
    // The first value found is the reference: X values 100, 100 and 120 return false and leave
    // aValue at 100. When no entry has the anchor, aValue is not touched.
    if (found && v != aValue) return false;
    aValue = v;
    found = true;
  }
  return found;
}

bool TVarAnchorLayers::SameX(int32_t aComponentIndex, int32_t& aValue) const {
  return SameCoordinate(aComponentIndex, true, aValue);
}

bool TVarAnchorLayers::SameY(int32_t aComponentIndex, int32_t& aValue) const {
  return SameCoordinate(aComponentIndex, false, aValue);
}

// A missing entry and a missing anchor give the same nullptr, which MatchesComponent relies on.
TOTGPOSAnchor* TVarAnchorLayers::ValidAnchorOf(const TFontMaster* aMaster, int32_t aComponentIndex) const {
  TOTGPOSAnchor* a = nullptr;
  if (const TVarAnchorLayerPrimary* l = FindByMaster(aMaster); l && l->Anchors().ValidAnchor(aComponentIndex, a))
    return a;
  return nullptr;
}

bool TVarAnchorLayers::MatchesComponent(const TVarAnchorLayers& aOther, int32_t aComponentIndex) const {
  // Only a list whose entries hold at most one anchor can stand for a single component, and the
  // component must exist somewhere in aOther.
  if (MaxComponents() != 1 || !aOther.ContainsAnchor(aComponentIndex)) return false;
  // Walks the masters of both lists, so an anchor present on one side alone is noticed. If only
  // aOther has a valid anchor at a third master, the result is false; if neither has one, that
  // master is skipped.
  std::vector<TFontMaster*> masters;
  CollectMasters(masters);
  aOther.CollectMasters(masters);
  for (const TFontMaster* m : masters) {
    const TOTGPOSAnchor* a1 = ValidAnchorOf(m, 0);
    const TOTGPOSAnchor* a2 = aOther.ValidAnchorOf(m, aComponentIndex);
    if (!a1 && !a2) continue;
    if (!a1 || !a2 || !a1->Matches(a2)) return false;
  }
  return true;
}

// --- project streams

void TVarAnchorLayers::SaveToProjectStream(TStream& aStream) const {
  WriteInteger(aStream, Count());
  for (const auto& l : fItems) {
    // Entries are written in list order, each with its master's position, so loading restores that
    // order too.
    WriteInteger(aStream, fDesignSpace.MasterIndex(l->Master()));
    l->Anchors().SaveToStreamVX14(aStream);
  }
}

void TVarAnchorLayers::LoadFromStreamVX14(TStream& aStream) {
  fItems.clear();
  if (aStream.Remaining() < 4) RaiseError("Anchor layers truncated: count missing");
  const int32_t count = ReadInteger(aStream);
  // Ten entries need at least 80 bytes; a count that cannot fit is refused before any entry is
  // created.
  if (count < 0 || static_cast<int64_t>(count) * cMinProjectEntry > aStream.Remaining())
    RaiseError("Anchor layers: %d masters cannot fit in the %d bytes that remain", {count, aStream.Remaining()});
  for (int32_t i = 0; i < count; ++i) {
    // Interpolation is off because the stored anchors follow at once. A master index that appears
    // twice finds the entry made earlier, which is cleared before reading, so the later data
    // replaces the earlier.
    TVarAnchorLayerPrimary& layer = ForceMaster(MasterByIndex(ReadInteger(aStream)), false);
    layer.Anchors().Clear();
    layer.Anchors().LoadFromStreamVX14(aStream);
  }
}

}  // namespace vf
