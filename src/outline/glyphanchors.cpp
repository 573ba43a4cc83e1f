/*
 * Keeps the attachment anchors of a font's glyphs: a container per glyph, in it a set per anchor
 * class and side, and in the set the anchors by design-space layer. Containers are owned by a list
 * and also indexed by glyph in a map, and the two must change together. Find methods answer
 * nullptr for what is not stored, Force methods create it, and compaction drops sets and
 * containers that became empty, which ends pointers to them. Streams name classes either by id,
 * which needs RebuildIds before saving, or by class name.
 */
#include "outline/glyphanchors.h"

#include <algorithm>

#include "fontdata/streamprimitives.h"
#include "foundation/serialization.h"
#include "foundation/stream.h"
#include "outline/glyphlayerlist.h"

namespace vf {

namespace {

// The smallest stream items, in bytes: a set (class id, mark flag, empty
// layers), a container (glyph index, no sets), a universal set (cursive and
// mark flags, no layers), a universal layer (an empty slot list).
constexpr int cMinProjectSet = 9;
constexpr int cMinProjectContainer = 8;
// A glyph index of 4 bytes followed by the 9 bytes of the smallest project set.
constexpr int cMinUndoMasterSet = 13;
// Two flags of one byte and a layer count of 4. The cursive form is the smallest because it
// carries no class name.
constexpr int cMinUniversalSet = 6;
constexpr int cMinUniversalLayer = 4;

}  // namespace

// The mark flag has two meanings: for the cursive class it tells entry from exit, for other
// classes mark from base.
TAnchorType AnchorTypeOf(const TAnchorClass& aAnchorClass, bool aMark) {
  if (aAnchorClass.fIsCursive) return aMark ? TAnchorType::atEntry : TAnchorType::atExit;
  return aMark ? TAnchorType::atMark : TAnchorType::atBase;
}

// The cursive class stands outside the numbered classes and goes by -1, which AnchorClassById
// turns back. Other ids are current only after RebuildIds, so the saving and sorting methods call
// that first.
int32_t AnchorClassId(const TAnchorClass& aAnchorClass) { return aAnchorClass.fIsCursive ? -1 : aAnchorClass.fId; }

// --- anchor sets

TVarAnchorSet::TVarAnchorSet(TVarAnchorSetList* aParent, TAnchorClass* aAnchorClass, bool aMark)
    : fParent(aParent),
      fMark(aMark),
      fAnchorsLayers(aParent->Parent()->Anchors().DesignSpace()),
      fAnchorClass(aAnchorClass) {}

// Answers nullptr when the layer is not stored, but raises for an index outside that layer's
// slots. The result may still be nullptr for a slot inside the range, so callers have to check it.
TOTGPOSAnchor* TVarAnchorSet::FindAnchor(int32_t aIndex, const TBaseLayer* aLayer) const {
  const TVarAnchorLayerPrimary* layer = fAnchorsLayers.FindByLayer(aLayer);
  if (!layer) return nullptr;
  if (aIndex < 0 || aIndex >= layer->Anchors().Count())
    RaiseClassError(Format("Anchor index out of bounds (%d of %d)", {aIndex, layer->Anchors().Count()}),
                    ExceptionClassOf<EArgumentOutOfRangeException>());
  return layer->Anchors().FindAnchor(aIndex);
}

// Only base sets can need more than one anchor: on a ligature there is one per component, so a
// ligature of three components uses 3. Mark, entry and exit sets use one.
int32_t TVarAnchorSet::UsedAnchorCount() const {
  if (AnchorType() != TAnchorType::atBase) return 1;
  TAnchorContainer& container = *fParent->Parent();
  TAnchorFont& font = container.Anchors().Font();
  if (font.UsedOpenTypeType(*container.Glyph()) != TGlyphOpenTypeType::gotLigature) return 1;
  return font.LigatureComponentCountUsed(*container.Glyph());
}

// --- set lists

TGlyphAnchors& TVarAnchorSetList::Anchors() const { return fParent->Anchors(); }

// Raises for an index outside the list. The reference stays valid while sets are added, because
// each set is allocated on its own, but not after that set is deleted or compacted away.
TVarAnchorSet& TVarAnchorSetList::operator[](int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    RaiseClassError(Format("Anchor set index out of bounds (%d of %d)", {aIndex, Count()}),
                    ExceptionClassOf<EArgumentOutOfRangeException>());
  return *fItems[static_cast<size_t>(aIndex)];
}

// Classes are compared by address, so a class of another font never matches, even with the same
// name. Merge looks the class up by name first for that reason.
TVarAnchorSet* TVarAnchorSetList::Find(const TAnchorClass* aAnchorClass, bool aMark) const {
  for (const auto& s : fItems)
    if (s->AnchorClass() == aAnchorClass && s->Mark() == aMark) return s.get();
  return nullptr;
}

// Keeps at most one set per class and side, since a new one is added only after Find fails.
TVarAnchorSet& TVarAnchorSetList::Force(TAnchorClass* aAnchorClass, bool aMark) {
  if (TVarAnchorSet* s = Find(aAnchorClass, aMark)) return *s;
  fItems.push_back(std::make_unique<TVarAnchorSet>(this, aAnchorClass, aMark));
  return *fItems.back();
}

// The indexing call is there for its range check alone; without it a bad index would reach erase
// unchecked.
void TVarAnchorSetList::Delete(int32_t aIndex) {
  (void)operator[](aIndex);
  fItems.erase(fItems.begin() + aIndex);
}

bool TVarAnchorSetList::HasMarkAnchors() const {
  return std::any_of(fItems.begin(), fItems.end(),
                     [](const auto& s) { return s->AnchorType() == TAnchorType::atMark; });
}

// Layers are compacted first, as a set may become null only through that. The walk runs backwards
// so that an erase does not shift the sets still to be visited.
void TVarAnchorSetList::Compact() {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    fItems[static_cast<size_t>(i)]->Layers().Compact();
    if (fItems[static_cast<size_t>(i)]->Layers().IsNull()) fItems.erase(fItems.begin() + i);
  }
}

void TVarAnchorSetList::DeleteLayer(const TFontMaster* aMaster) {
  for (auto& s : fItems) s->Layers().DeleteMaster(aMaster);
  Compact();
}

// Assigning a list to itself must stop before Clear, which would otherwise empty the source as
// well.
void TVarAnchorSetList::Assign(const TVarAnchorSetList& aSource) {
  if (&aSource == this) return;
  Clear();
  Merge(aSource);
}

// Sets found only in this list stay. Where both lists have a set of the same class and side, the
// source's layers replace the present ones as a whole.
void TVarAnchorSetList::Merge(const TVarAnchorSetList& aSource) {
  if (&aSource == this) return;
  for (const auto& s : aSource.fItems) {
    TAnchorClass& cls = Anchors().ClassByName(s->AnchorClass()->fIsCursive, s->AnchorClass()->fName);
    Force(&cls, s->Mark()).Layers().Assign(s->Layers());
  }
}

// The cursive sets come first because their id is -1: ids 2, -1, 0 are ordered -1, 0, 2. Within
// one class the base set precedes the mark set, and exit precedes entry.
void TVarAnchorSetList::SortByAnchorClass() {
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
    const int32_t idA = AnchorClassId(*a->AnchorClass()), idB = AnchorClassId(*b->AnchorClass());
    if (idA != idB) return idA < idB;
    return !a->Mark() && b->Mark();
  });
}

// Writes the count, then class id, side and layers for each set. The ids must have been rebuilt by
// the caller, as this method does not do it.
void TVarAnchorSetList::SaveToProjectStream(TStream& aStream) const {
  WriteInteger(aStream, Count());
  for (const auto& s : fItems) {
    WriteInteger(aStream, AnchorClassId(*s->AnchorClass()));
    WriteBoolean(aStream, s->Mark());
    s->Layers().SaveToProjectStream(aStream);
  }
}

// Does not clear the list, and loads a set that already exists for the class and side in place. An
// unknown class id raises, leaving the sets read before it in the list.
void TVarAnchorSetList::LoadFromProjectStream(TStream& aStream) {
  TGlyphAnchors& anchors = Anchors();
  const int32_t count = anchors.ReadCount(aStream, cMinProjectSet, "anchor sets");
  for (int32_t i = 0; i < count; ++i) {
    TAnchorClass& cls = anchors.AnchorClassById(ReadInteger(aStream));
    const bool mark = ReadBoolean(aStream);
    Force(&cls, mark).Layers().LoadFromStreamVX14(aStream);
  }
}

TAnchorContainer::TAnchorContainer(TGlyphAnchors* aAnchors, TGlyphAccess* aGlyph)
    : fAnchors(aAnchors), fGlyph(aGlyph), fVarAnchorSetList(this) {}

// Compares position by position, so the same sets in another order differ. Two empty places are
// equal, one empty place is not, and classes and sides are not compared.
bool TVarAnchorSetRefList::SameEx(const TVarAnchorSetRefList& aOther) const {
  if (size() != aOther.size()) return false;
  for (size_t i = 0; i < size(); ++i) {
    const TVarAnchorSet* a = (*this)[i];
    const TVarAnchorSet* b = aOther[i];
    if (!a && !b) continue;
    if (!a || !b || !a->Layers().SameEx(b->Layers())) return false;
  }
  return true;
}

// --- glyph anchors: containers

TGlyphAnchors::~TGlyphAnchors() = default;

// Accepts -1 for the cursive class and 0 up to the class count less one; other ids raise instead
// of picking a wrong class.
TAnchorClass& TGlyphAnchors::AnchorClassById(int32_t aId) const {
  if (aId == -1) return AnchorClasses().EntryExitClass();
  if (aId < 0 || aId >= AnchorClasses().Count())
    RaiseClassError(Format("Anchor class index out of bounds (%d of %d)", {aId, AnchorClasses().Count()}),
                    ExceptionClassOf<EArgumentOutOfRangeException>());
  return AnchorClasses()[aId];
}

// Checks the index before GlyphAt, which leaves that check to its caller. Indexes read from
// streams pass through here.
TGlyphAccess* TGlyphAnchors::GlyphByIndex(int32_t aIndex) const {
  TFontAccess& glyphs = fFont.Glyphs();
  if (!glyphs.ValidGlyphId(aIndex))
    RaiseClassError(Format("Glyph index out of bounds (%d of %d)", {aIndex, glyphs.GlyphCount()}),
                    ExceptionClassOf<EArgumentOutOfRangeException>());
  return glyphs.GlyphAt(aIndex);
}

// Reads a count and refuses one that the rest of the stream cannot hold, before a loop starts to
// build items for it. With 8 bytes as the least item size, 100 items need 800 bytes, so 799
// remaining bytes raise. Passing the check does not prove the items complete, since they may be
// longer than the minimum.
int32_t TGlyphAnchors::ReadCount(TStream& aStream, int aMinItemSize, const char* aWhat) const {
  if (aStream.Remaining() < 4) RaiseError("Anchors truncated: count of %s missing", {aWhat});
  const int32_t count = ReadInteger(aStream);
  // The product is formed in 64 bits, because a large count times the item size could overflow 32
  // bits and slip under the limit.
  if (count < 0 || static_cast<int64_t>(count) * aMinItemSize > aStream.Remaining())
    RaiseError("Anchors: %d %s cannot fit in the %d bytes that remain", {count, aWhat, aStream.Remaining()});
  return count;
}

TAnchorContainer& TGlyphAnchors::operator[](int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    RaiseClassError(Format("Anchor container index out of bounds (%d of %d)", {aIndex, Count()}),
                    ExceptionClassOf<EArgumentOutOfRangeException>());
  return *fItems[static_cast<size_t>(aIndex)];
}

// The map holds plain pointers to containers that the list owns, so neither may be emptied without
// the other.
void TGlyphAnchors::Clear() {
  fByGlyph.clear();
  fItems.clear();
}

TAnchorContainer* TGlyphAnchors::ByGlyph(const TGlyphAccess* aGlyph) const {
  const auto it = fByGlyph.find(aGlyph);
  return it == fByGlyph.end() ? nullptr : it->second;
}

// Uses the map to settle quickly whether the glyph has a container, and scans the list only to
// find its position.
int32_t TGlyphAnchors::IndexOfGlyph(const TGlyphAccess* aGlyph) const {
  const TAnchorContainer* c = ByGlyph(aGlyph);
  if (!c) return -1;
  for (int32_t i = 0; i < Count(); ++i)
    if (fItems[static_cast<size_t>(i)].get() == c) return i;
  return -1;
}

bool TGlyphAnchors::FindByGlyph(const TGlyphAccess* aGlyph, TVarAnchorSetList*& aVarAnchorSetList) const {
  TAnchorContainer* c = ByGlyph(aGlyph);
  aVarAnchorSetList = c ? &c->Sets() : nullptr;
  return c != nullptr;
}

// A new container is entered in both the list and the map. The returned reference survives later
// growth of the list, since the containers themselves do not move.
TVarAnchorSetList& TGlyphAnchors::ForceByGlyph(TGlyphAccess* aGlyph) {
  if (TAnchorContainer* c = ByGlyph(aGlyph)) return c->Sets();
  fItems.push_back(std::make_unique<TAnchorContainer>(this, aGlyph));
  fByGlyph[aGlyph] = fItems.back().get();
  return fItems.back()->Sets();
}

// Does nothing for a glyph without anchors. Otherwise the glyph's sets are destroyed, and pointers
// to them or to their anchors must no longer be used.
void TGlyphAnchors::DeleteByGlyph(const TGlyphAccess* aGlyph) {
  const int32_t index = IndexOfGlyph(aGlyph);
  if (index < 0) return;
  fByGlyph.erase(aGlyph);
  fItems.erase(fItems.begin() + index);
}

// The index is not checked. The container itself may be gone on return, which is why callers that
// loop over the list go backwards.
void TGlyphAnchors::CompactAt(int32_t aIndex) {
  TAnchorContainer& c = *fItems[static_cast<size_t>(aIndex)];
  c.Sets().Compact();
  if (c.Sets().Count() > 0) return;
  // The map entry goes first, because its key is read from the container that the next line
  // destroys.
  fByGlyph.erase(c.Glyph());
  fItems.erase(fItems.begin() + aIndex);
}

// Call this after removing anchors from one glyph. Sets, and the container too, may be destroyed,
// so pointers fetched earlier have to be fetched again.
void TGlyphAnchors::CompactGlyph(const TGlyphAccess* aGlyph) {
  TAnchorContainer* c = ByGlyph(aGlyph);
  if (!c) return;
  c->Sets().Compact();
  if (c->Sets().Count() == 0) DeleteByGlyph(aGlyph);
}

void TGlyphAnchors::CompactAll() {
  for (int32_t i = Count() - 1; i >= 0; --i) CompactAt(i);
}

// --- anchor sets

TVarAnchorSet* TGlyphAnchors::FindAnchorSet(const TGlyphAccess* aGlyph, const TAnchorClass* aAnchorClass,
                                            bool aMark) const {
  TAnchorContainer* c = ByGlyph(aGlyph);
  return c ? c->Sets().Find(aAnchorClass, aMark) : nullptr;
}

// Looks the class up by its id first; an id without a class gives nullptr, like a glyph without
// that set.
TVarAnchorSet* TGlyphAnchors::FindAnchorSet(TBaseGlyphLayer& aGlyphLayer, int32_t aAnchorClassId, bool aMark) const {
  const TAnchorClass* cls = AnchorClasses().FindClassByIndex(aAnchorClassId);
  return cls ? FindAnchorSet(aGlyphLayer.GetGlyph()->LayerGlyphAccess(), cls, aMark) : nullptr;
}

TVarAnchorSet& TGlyphAnchors::ForceAnchorSet(TGlyphAccess* aGlyph, TAnchorClass* aAnchorClass, bool aMark) {
  return ForceByGlyph(aGlyph).Force(aAnchorClass, aMark);
}

bool TGlyphAnchors::GlyphHasMarkAnchors(const TGlyphAccess* aGlyph) const {
  const TAnchorContainer* c = ByGlyph(aGlyph);
  return c && c->Sets().HasMarkAnchors();
}

// --- anchors

const TBaseLayer* TGlyphAnchors::LayerOrDefault(const TBaseLayer* aLayer) const {
  // A null layer stands for the default master throughout the lookups that pass through here.
  return aLayer ? aLayer : DesignSpace().MasterLayer(DesignSpace().DefaultMaster());
}

// Reaches only layers that are stored in the set, and the list returned is the live one, so
// changes to it change the font. To read anchors at a location that may not be stored, use
// InstanceNeededEx.
TOTGPOSAnchorList* TGlyphAnchors::FindAnchors(const TGlyphAccess* aGlyph, const TAnchorClass* aAnchorClass,
                                              bool aMark, const TBaseLayer* aLayer) const {
  TVarAnchorSet* s = FindAnchorSet(aGlyph, aAnchorClass, aMark);
  if (!s) return nullptr;
  TVarAnchorLayerPrimary* l = s->Layers().FindByLayer(LayerOrDefault(aLayer));
  return l ? &l->Anchors() : nullptr;
}

// The answer is nullptr if the set, the layer or the anchor is missing, and the caller cannot tell
// which.
TOTGPOSAnchor* TGlyphAnchors::FindAnchor(const TGlyphAccess* aGlyph, const TAnchorClass* aAnchorClass, bool aMark,
                                         int32_t aComponentIndex, const TBaseLayer* aLayer) const {
  const TOTGPOSAnchorList* anchors = FindAnchors(aGlyph, aAnchorClass, aMark, aLayer);
  return anchors ? anchors->FindAnchor(aComponentIndex) : nullptr;
}

TOTGPOSAnchor* TGlyphAnchors::FindAnchor(const TGlyphAccess* aGlyph, int32_t aAnchorClassId, bool aMark,
                                         int32_t aComponentIndex, const TBaseLayer* aLayer) const {
  const TAnchorClass* cls = AnchorClasses().FindClassByIndex(aAnchorClassId);
  return cls ? FindAnchor(aGlyph, cls, aMark, aComponentIndex, aLayer) : nullptr;
}

// The entry anchor is the mark side of the cursive class and the exit anchor its other side. Both
// use slot 0, as a cursive set has a single anchor.
TOTGPOSAnchor* TGlyphAnchors::FindEntry(const TGlyphAccess* aGlyph, const TBaseLayer* aLayer) const {
  return FindAnchor(aGlyph, &AnchorClasses().EntryExitClass(), true, 0, aLayer);
}

TOTGPOSAnchor* TGlyphAnchors::FindExit(const TGlyphAccess* aGlyph, const TBaseLayer* aLayer) const {
  return FindAnchor(aGlyph, &AnchorClasses().EntryExitClass(), false, 0, aLayer);
}

// Creates whatever is missing on the way: container, set and master layer. A mere lookup should
// not go through here, as it would leave empty sets behind until the next compaction.
TOTGPOSAnchorList& TGlyphAnchors::ForceAnchors(TGlyphAccess* aGlyph, TAnchorClass* aAnchorClass, bool aMark,
                                               TFontMaster* aMaster) {
  return ForceAnchorSet(aGlyph, aAnchorClass, aMark).Layers().ForceMaster(aMaster, false).Anchors();
}

TOTGPOSAnchor& TGlyphAnchors::ForceAnchor(TGlyphAccess* aGlyph, TAnchorClass* aAnchorClass, bool aMark,
                                          int32_t aComponentIndex, TFontMaster* aMaster) {
  return ForceAnchors(aGlyph, aAnchorClass, aMark, aMaster).ForceAnchor(aComponentIndex);
}

TOTGPOSAnchor& TGlyphAnchors::ForceAnchor(TGlyphLayerMaster& aGlyphLayer, TAnchorClass* aAnchorClass, bool aMark,
                                          int32_t aComponentIndex) {
  return ForceAnchor(aGlyphLayer.GetGlyph()->LayerGlyphAccess(), aAnchorClass, aMark, aComponentIndex,
                     aGlyphLayer.Master());
}

TOTGPOSAnchor& TGlyphAnchors::ForceEntry(TGlyphAccess* aGlyph, TFontMaster* aLayer) {
  return ForceAnchor(aGlyph, &AnchorClasses().EntryExitClass(), true, 0, aLayer);
}

TOTGPOSAnchor& TGlyphAnchors::ForceExit(TGlyphAccess* aGlyph, TFontMaster* aLayer) {
  return ForceAnchor(aGlyph, &AnchorClasses().EntryExitClass(), false, 0, aLayer);
}

// Gives the anchors at a location as an object the caller owns, and an instance even when the
// glyph has no such set, so callers need no null check. Anchors taken from it must not be used
// after the instance is destroyed.
std::unique_ptr<TVarAnchorLayerInstance> TGlyphAnchors::InstanceNeededEx(const TGlyphAccess* aGlyph,
                                                                         const TAnchorClass* aAnchorClass, bool aMark,
                                                                         const TBaseLayer* aLayer) const {
  const TBaseLayer* layer = LayerOrDefault(aLayer);
  if (const TVarAnchorSet* s = FindAnchorSet(aGlyph, aAnchorClass, aMark)) return s->Layers().InstanceNeededEx(layer);
  return std::make_unique<TVarAnchorLayerInstance>(DesignSpace(), layer);
}

std::unique_ptr<TVarAnchorLayerInstance> TGlyphAnchors::InstanceNeededEntry(const TGlyphAccess* aGlyph,
                                                                            const TBaseLayer* aLayer) const {
  return InstanceNeededEx(aGlyph, &AnchorClasses().EntryExitClass(), true, aLayer);
}

std::unique_ptr<TVarAnchorLayerInstance> TGlyphAnchors::InstanceNeededExit(const TGlyphAccess* aGlyph,
                                                                           const TBaseLayer* aLayer) const {
  return InstanceNeededEx(aGlyph, &AnchorClasses().EntryExitClass(), false, aLayer);
}

void TGlyphAnchors::DeleteAnchor(TGlyphAccess* aGlyph, const TAnchorClass* aAnchorClass, bool aMark,
                                 int32_t aComponentIndex, const TBaseLayer* aActiveLayer) {
  TOTGPOSAnchorList* anchors = FindAnchors(aGlyph, aAnchorClass, aMark, aActiveLayer);
  if (!anchors) return;
  // The list pointer is good up to this call only: the compaction that follows may destroy the
  // set, or the glyph's whole container if this was its last anchor.
  anchors->DeleteAnchor(aComponentIndex);
  CompactGlyph(aGlyph);
  // The font is told last, when the list is in its final state, and only if the layer was found.
  fFont.AnchorsChanged(*aGlyph);
}

void TGlyphAnchors::ReferenceAnchor(const TGlyphAccess* aGlyph, const TAnchorClass* aAnchorClass, bool aMark,
                                    int32_t aComponentIndex) {
  if (TVarAnchorSet* s = FindAnchorSet(aGlyph, aAnchorClass, aMark)) s->Layers().ReferenceAnchor(aComponentIndex);
}

// The action may change a set's layers, but must not delete sets or add and remove containers,
// since both loops are running over them. Methods that can leave sets empty compact afterwards.
void TGlyphAnchors::ApplyToSets(const std::function<void(TVarAnchorSet&)>& aAction) {
  for (auto& c : fItems)
    for (int32_t i = 0; i < c->Sets().Count(); ++i) aAction(c->Sets()[i]);
}

void TGlyphAnchors::ClearReferences() {
  ApplyToSets([](TVarAnchorSet& s) { s.Layers().ClearReferences(); });
}

void TGlyphAnchors::ClearInternalFlags() {
  ApplyToSets([](TVarAnchorSet& s) { s.Layers().ClearInternalFlags(); });
}

void TGlyphAnchors::LockAnchors(const TGlyphAccess* aGlyph, bool aLock) {
  if (TAnchorContainer* c = ByGlyph(aGlyph))
    for (int32_t i = 0; i < c->Sets().Count(); ++i) c->Sets()[i].Layers().LockAnchors(aLock);
}

// Applies the matrix in all sets of the glyph, but for one layer only; without a layer that is the
// default master.
void TGlyphAnchors::TransMatrix(const TGlyphAccess* aGlyph, const TBaseLayer* aLayer, const TCM& aMatrix) {
  if (TAnchorContainer* c = ByGlyph(aGlyph))
    for (int32_t i = 0; i < c->Sets().Count(); ++i) c->Sets()[i].Layers().TransMatrix(LayerOrDefault(aLayer), aMatrix);
}

void TGlyphAnchors::RemoveInheritedAnchors(const TGlyphAccess* aGlyph) {
  TAnchorContainer* c = ByGlyph(aGlyph);
  if (!c) return;
  for (int32_t i = 0; i < c->Sets().Count(); ++i) c->Sets()[i].Layers().RemoveInheritedAnchors();
  // A glyph that had nothing but inherited anchors loses its container here.
  CompactGlyph(aGlyph);
}

// Serves two uses. With a selection it is cleared, even if the glyph has no anchors, and then
// receives each hit; without one the first hit ends the search.
bool TGlyphAnchors::AnchorsInRectangle(TBaseGlyphLayer& aGlyphLayer, TDoubleRect aRect,
                                       TAnchorSelection* aAnchors) const {
  if (aAnchors) aAnchors->ClearItems();
  TAnchorContainer* c = ByGlyph(aGlyphLayer.GetGlyph()->LayerGlyphAccess());
  if (!c) return false;
  // The corners may come in any order, and containment needs them sorted. The rectangle is passed
  // by value, so the caller's own is left as it was.
  aRect.NormalizeRect();
  bool result = false;
  for (int32_t i = 0; i < c->Sets().Count(); ++i) {
    const TVarAnchorSet& s = c->Sets()[i];
    // Tested against an instance at the glyph layer's location, so the positions are those of the
    // layer in question and not those of the default master.
    const auto instance = s.Layers().InstanceNeededEx(LayerOrDefault(aGlyphLayer.BaseLayer()));
    const TOTGPOSAnchorList& anchors = instance->Anchors();
    for (int32_t k = 0; k < anchors.Count(); ++k) {
      const TOTGPOSAnchor* a = anchors.FindAnchor(k);
      if (!a->Exists() || !aRect.Contains(TCoordinatePoint{double(a->fXCoord), double(a->fYCoord)})) continue;
      if (!aAnchors) return true;
      result = true;
      // The class is noted by id, -1 for the cursive one, so a selection goes stale when ids
      // change; ValidateSelection removes items that no longer resolve.
      aAnchors->AddSelection(AnchorClassId(*s.AnchorClass()), s.Mark(), k);
    }
  }
  return result;
}

// Drops selected anchors whose class is gone or that are not valid at the given layer. Nothing
// happens if the glyph has no layers object or no selection.
void TGlyphAnchors::ValidateSelection(TGlyphAccess* aGlyph, const TBaseLayer* aLayer) const {
  TGlyphLayers* layers = fFont.GlyphLayers(*aGlyph);
  TAnchorSelection* selection = layers ? layers->GlyphObject()->AnchorSelection() : nullptr;
  if (!selection) return;
  for (int32_t i = selection->Count() - 1; i >= 0; --i) {
    // Taken as a copy, because a reference into the selection would not outlast RemoveItem. Going
    // backwards keeps the indexes of the items still to be checked.
    const TAnchorSelectionItem item = selection->Item(i);
    const TAnchorClass* cls = AnchorClasses().FindClassByIndex(item.AnchorClassIndex);
    bool exists = false;
    if (cls) {
      const auto instance = InstanceNeededEx(aGlyph, cls, item.Mark, aLayer);
      exists = instance->Anchors().ValidAnchor(item.ComponentIndex);
    }
    if (!exists) selection->RemoveItem(item);
  }
}

// --- classes and masters

void TGlyphAnchors::DeleteClassReferences(const TAnchorClass* aClass) {
  // Deletes the sets directly and then compacts the whole list, so empty sets of other classes and
  // glyphs disappear as well.
  for (auto& c : fItems)
    for (int32_t i = c->Sets().Count() - 1; i >= 0; --i)
      if (c->Sets()[i].AnchorClass() == aClass) c->Sets().Delete(i);
  CompactAll();
}

// In contrast to DeleteClassReferences, compacts only the containers that lost a set and leaves
// those of other glyphs untouched.
void TGlyphAnchors::DeleteClassSets(const TAnchorClass* aClass) {
  for (int32_t k = Count() - 1; k >= 0; --k) {
    TVarAnchorSetList& sets = fItems[static_cast<size_t>(k)]->Sets();
    bool touched = false;
    for (int32_t i = sets.Count() - 1; i >= 0; --i)
      if (sets[i].AnchorClass() == aClass) {
        sets.Delete(i);
        touched = true;
      }
    if (touched) CompactAt(k);
  }
}

// Relabels sets and keeps one per side where both classes were present. The walk goes backwards,
// so the later set wins and the earlier one is dropped, without merging layers. For a base set of
// the old class followed by one of the new class, the second is kept and the first, once
// relabelled, is deleted. No container can become empty, as a set is deleted only when another was
// kept.
void TGlyphAnchors::ReplaceAnchorClass(const TAnchorClass* aAnchorClassFrom, TAnchorClass* aAnchorClassTo) {
  for (auto& c : fItems) {
    // Indexed by the mark flag: 0 for the base side, 1 for the mark side.
    bool kept[2] = {false, false};
    for (int32_t i = c->Sets().Count() - 1; i >= 0; --i) {
      TVarAnchorSet& s = c->Sets()[i];
      if (s.AnchorClass() == aAnchorClassFrom) s.SetAnchorClass(aAnchorClassTo);
      if (s.AnchorClass() != aAnchorClassTo) continue;
      if (kept[s.Mark()])
        c->Sets().Delete(i);
      else
        kept[s.Mark()] = true;
    }
  }
}

// Compaction waits until all sets are done, since ApplyToSets must not have sets removed beneath
// it.
void TGlyphAnchors::DeleteMaster(const TFontMaster* aFontMaster) {
  ApplyToSets([&](TVarAnchorSet& s) { s.Layers().DeleteMaster(aFontMaster); });
  CompactAll();
}

void TGlyphAnchors::DeleteVarLayers() {
  ApplyToSets([](TVarAnchorSet& s) { s.Layers().DeleteVarLayers(); });
}

void TGlyphAnchors::ForceDefault(TFontMaster* aMaster) {
  ApplyToSets([&](TVarAnchorSet& s) { s.Layers().ForceDefault(aMaster); });
}

void TGlyphAnchors::ForceIntersections() {
  ApplyToSets([](TVarAnchorSet& s) { s.Layers().ForceIntersections(); });
}

void TGlyphAnchors::Reinterpolate(TFontMaster* aFontMaster) {
  ApplyToSets([&](TVarAnchorSet& s) { s.Layers().Reinterpolate(aFontMaster); });
}

void TGlyphAnchors::CollectMasters(const TGlyphAccess* aGlyph, std::vector<TFontMaster*>& aFontMasters) const {
  if (TAnchorContainer* c = ByGlyph(aGlyph))
    for (int32_t i = 0; i < c->Sets().Count(); ++i) c->Sets()[i].Layers().CollectMasters(aFontMasters);
}

// Removes the containers of the glyphs that are pending deletion. SaveToUndoStream selects by the
// same state, so it has to run before this for undo to have anything to restore.
void TGlyphAnchors::DeleteMarkedGlyphs() {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TAnchorContainer& c = *fItems[static_cast<size_t>(i)];
    if (!c.Glyph()->GetStates().Contains(TGlyphContainerState::gsDeletePending)) continue;
    // The key is read from the container and has to be erased while that still exists.
    fByGlyph.erase(c.Glyph());
    fItems.erase(fItems.begin() + i);
  }
}

// The name counts only for classes that are not cursive; the cursive class is found by the flag
// alone.
TAnchorClass& TGlyphAnchors::ClassByName(bool aCursive, const std::string& aName) const {
  return aCursive ? AnchorClasses().EntryExitClass() : AnchorClasses().ForceClass(aName);
}

// Fills one master of this font with the anchors that another font has at a given layer.
void TGlyphAnchors::ImportMaster(TFontMaster* aDstMaster, const TGlyphAnchors& aSource,
                                 const TBaseLayer* aSrcMaster) {
  // Sets that the source lacks also receive the new master, so all existing sets have a layer for
  // it.
  ApplyToSets([&](TVarAnchorSet& s) { s.Layers().ForceMaster(aDstMaster, false); });
  for (const auto& sc : aSource.fItems) {
    TGlyphAccess* glyph = nullptr;
    // Glyphs are matched by name, as their indexes may differ between the two fonts. Source glyphs
    // without a namesake here are skipped.
    if (!fFont.Glyphs().GlyphByName(sc->Glyph()->GetGlyphName(), glyph)) continue;
    for (int32_t i = 0; i < sc->Sets().Count(); ++i) {
      const TVarAnchorSet& source = sc->Sets()[i];
      TAnchorClass& cls = ClassByName(source.AnchorClass()->fIsCursive, source.AnchorClass()->fName);
      TVarAnchorLayerPrimary& target = ForceAnchorSet(glyph, &cls, source.Mark()).Layers().ForceMaster(aDstMaster, false);
      const auto instance = source.Layers().InstanceNeededEx(aSrcMaster);
      // Replaces the anchors of the target layer only; the set's other masters keep theirs.
      target.Anchors().Assign(instance->Anchors());
    }
  }
}

// --- copy and order

void TGlyphAnchors::Assign(const TGlyphAnchors& aSource) {
  // Without this test Clear would empty the source before it could be merged.
  if (&aSource == this) return;
  Clear();
  Merge(aSource);
}

// Matches glyphs by index, unlike ImportMaster, so both fonts need the same glyph order. An index
// beyond this font's glyphs raises, and containers merged up to then remain.
void TGlyphAnchors::Merge(const TGlyphAnchors& aSource) {
  if (&aSource == this) return;
  for (const auto& sc : aSource.fItems)
    ForceByGlyph(GlyphByIndex(sc->Glyph()->GetGlyphIndex())).Merge(sc->Sets());
}

// Orders containers by glyph index and their sets by class. The ids are rebuilt first because the
// set order compares them. The map needs no update, since sorting moves the owning pointers and
// not the containers.
void TGlyphAnchors::SortEx() {
  AnchorClasses().RebuildIds();
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
    return a->Glyph()->GetGlyphIndex() < b->Glyph()->GetGlyphIndex();
  });
  for (auto& c : fItems) c->Sets().SortByAnchorClass();
}

// --- composite auto-attach

void TGlyphAnchors::AttachAnchor(TOTGPOSAnchor& aTarget, TOTGPOSAnchor& aSource, double aOffsetX, double aOffsetY) {
  aTarget.Lock(false);
  aTarget.Assign(aSource);
  // The shift has to follow the copy, which would overwrite it otherwise: a source at (100, 500)
  // with an offset of (30, -20) leaves the target at (130, 480).
  aTarget.Move(aOffsetX, aOffsetY);
  aTarget.AutoAttached();
  aSource.UsedByOther();
}

// Carries the base anchors of a component glyph over to the composite, shifted by the component's
// offset. Anchor k goes to slot aComponentIndex + k, so two anchors with a start index of 2 fill
// slots 2 and 3. Mark and cursive sets are left out.
void TGlyphAnchors::AssignKnownBaseMarks(const TGlyphAccess* aGlyphFrom, TGlyphAccess* aGlyphTo,
                                         int32_t aComponentIndex, double aOffsetX, double aOffsetY,
                                         TFontMaster* aMaster) {
  TAnchorContainer* c = ByGlyph(aGlyphFrom);
  if (!c) return;
  const TBaseLayer* layer = DesignSpace().MasterLayer(aMaster);
  // The target may be the glyph itself, whose set list then grows meanwhile.
  std::vector<TVarAnchorSet*> bases;
  // Collects pointers before anything is forced. They stay valid while the list grows, because the
  // sets do not move in memory.
  for (int32_t i = 0; i < c->Sets().Count(); ++i)
    if (c->Sets()[i].AnchorType() == TAnchorType::atBase) bases.push_back(&c->Sets()[i]);
  for (TVarAnchorSet* s : bases) {
    const auto instance = s->Layers().InstanceNeededEx(layer);
    for (int32_t k = 0; k < instance->Anchors().Count(); ++k) {
      TOTGPOSAnchor* a;
      if (!instance->Anchors().ValidAnchor(k, a)) continue;
      AttachAnchor(ForceAnchor(aGlyphTo, s->AnchorClass(), false, aComponentIndex + k, aMaster), *a, aOffsetX,
                   aOffsetY);
    }
  }
}

// Copies the single cursive anchor, slot 0, from one glyph to the other on one master. Without a
// set or a valid anchor the target is left alone, and no empty set is created in it.
void TGlyphAnchors::AssignKnownCursive(const TGlyphAccess* aGlyphFrom, TGlyphAccess* aGlyphTo, double aOffsetX,
                                       double aOffsetY, TFontMaster* aLayer, bool aEntry) {
  const TVarAnchorSet* s = aEntry ? FindAnchorSetEntry(aGlyphFrom) : FindAnchorSetExit(aGlyphFrom);
  if (!s) return;
  const auto instance = s->Layers().InstanceNeededEx(DesignSpace().MasterLayer(aLayer));
  // Points into the instance above, which therefore has to live until the attachment is done.
  TOTGPOSAnchor* a;
  if (!instance->Anchors().ValidAnchor(0, a)) return;
  AttachAnchor(aEntry ? ForceEntry(aGlyphTo, aLayer) : ForceExit(aGlyphTo, aLayer), *a, aOffsetX, aOffsetY);
}

void TGlyphAnchors::AssignKnownCursiveExit(const TGlyphAccess* aGlyphFrom, TGlyphAccess* aGlyphTo, double aOffsetX,
                                           double aOffsetY, TFontMaster* aLayer) {
  AssignKnownCursive(aGlyphFrom, aGlyphTo, aOffsetX, aOffsetY, aLayer, false);
}

void TGlyphAnchors::AssignKnownCursiveEntry(const TGlyphAccess* aGlyphFrom, TGlyphAccess* aGlyphTo, double aOffsetX,
                                            double aOffsetY, TFontMaster* aLayer) {
  AssignKnownCursive(aGlyphFrom, aGlyphTo, aOffsetX, aOffsetY, aLayer, true);
}

// Lets further marks stack on a mark that is itself attached to a base. On each layer of the
// target, the offset that brings the mark's anchor onto the base anchor is applied to the mark's
// own base anchors, which then go to the target. With Diff as base minus mark, a base at (300,
// 700) and a mark at (100, 500) give (200, 200), so the mark's base anchor at (100, 650) lands at
// (300, 850).
void TGlyphAnchors::AssignKnownMarkMarksCool(const TGlyphAccess* aGlyphFrom, TGlyphAccess* aGlyphTo,
                                             const TAnchorClass* aAnchorClass, int32_t aComponentIndex) {
  TAnchorContainer* c = ByGlyph(aGlyphFrom);
  TGlyphLayers* layers = fFont.GlyphLayers(*aGlyphTo);
  if (!c || !layers) return;
  for (int32_t l = 0; l < layers->Count(); ++l) {
    TFontMaster* master = layers->Items(l).Master();
    const TBaseLayer* layer = DesignSpace().MasterLayer(master);
    const auto markInstance = InstanceNeededEx(aGlyphFrom, aAnchorClass, true, layer);
    const auto baseInstance = InstanceNeededEx(aGlyphTo, aAnchorClass, false, layer);
    TOTGPOSAnchor *mark, *base;
    // The offset needs both anchors, so a layer that lacks either is passed over and the others
    // are still handled.
    if (!markInstance->Anchors().ValidAnchor(0, mark) || !baseInstance->Anchors().ValidAnchor(aComponentIndex, base))
      continue;
    const TIntPoint diff = base->Diff(*mark);
    std::vector<TVarAnchorSet*> bases;
    for (int32_t i = 0; i < c->Sets().Count(); ++i)
      if (c->Sets()[i].AnchorType() == TAnchorType::atBase) bases.push_back(&c->Sets()[i]);
    for (TVarAnchorSet* s : bases) {
      const auto instance = s->Layers().InstanceNeededEx(layer);
      TOTGPOSAnchor* a;
      if (!instance->Anchors().ValidAnchor(0, a)) continue;
      // Goes to the slot the mark was attached to. If the mark has a base anchor in aAnchorClass
      // too, it replaces the one just used, so that the next mark of the class sits higher up on
      // this mark.
      AttachAnchor(ForceAnchor(aGlyphTo, s->AnchorClass(), false, aComponentIndex, master), *a, diff.X, diff.Y);
    }
  }
}

// Chooses the class by which a mark can attach to a base: the mark glyph needs a mark set and the
// base glyph a base set of the same class. Among several the first by importance is taken; nullptr
// means that no class fits.
TAnchorClass* TGlyphAnchors::GetBestMarkAnchorClass(int32_t /*aMasterCodePoint*/, const TGlyphAccess* aGlyphBase,
                                                    const TGlyphAccess* aGlyphMark) {
  if (!aGlyphBase || !aGlyphMark) return nullptr;
  TAnchorContainer* base = ByGlyph(aGlyphBase);
  TAnchorContainer* mark = ByGlyph(aGlyphMark);
  if (!base || !mark) return nullptr;
  // Empty sets would count as matches, so they are removed first. Only the sets are compacted, not
  // the containers, which keeps both pointers valid even if no set is left.
  base->Sets().Compact();
  mark->Sets().Compact();
  TAnchorClassRefs candidates;
  for (int32_t i = 0; i < mark->Sets().Count(); ++i) {
    const TVarAnchorSet& s = mark->Sets()[i];
    if (s.AnchorType() == TAnchorType::atMark && base->Sets().Find(s.AnchorClass(), false))
      candidates.Add(s.AnchorClass());
  }
  if (candidates.Count() == 0) return nullptr;
  candidates.SortByImportance();
  return candidates[0];
}

// Prefers a class that the glyph has on both sides, and stops at the first one. Failing that, the
// last base class found remains and no mark class is set. With base sets A and B and a mark set of
// B the answer is B for both; without that mark set it is B as base only.
TMarkAnchorClasses TGlyphAnchors::GetMarkAnchorClassesFallback(const TGlyphAccess* aGlyph) const {
  TMarkAnchorClasses result;
  TAnchorContainer* c = ByGlyph(aGlyph);
  if (!c) return result;
  for (int32_t i = 0; i < c->Sets().Count(); ++i) {
    const TVarAnchorSet& s = c->Sets()[i];
    if (s.AnchorType() != TAnchorType::atBase) continue;
    result.AnchorClassBase = s.AnchorClass();
    if (c->Sets().Find(s.AnchorClass(), true)) {
      result.AnchorClassMark = s.AnchorClass();
      break;
    }
  }
  return result;
}

// --- project and undo streams

void TGlyphAnchors::SaveToProjectStream(TStream& aStream) const {
  // The sets below write class ids, which must match the present order of the classes.
  AnchorClasses().RebuildIds();
  WriteInteger(aStream, Count());
  for (const auto& c : fItems) {
    WriteInteger(aStream, c->Glyph()->GetGlyphIndex());
    c->Sets().SaveToProjectStream(aStream);
  }
}

void TGlyphAnchors::LoadFromStreamVX14(TStream& aStream) {
  // Read aside, so that a bad stream leaves the anchors as they were.
  std::vector<std::unique_ptr<TAnchorContainer>> items;
  std::unordered_map<const TGlyphAccess*, TAnchorContainer*> byGlyph;
  const int32_t count = ReadCount(aStream, cMinProjectContainer, "glyphs");
  for (int32_t i = 0; i < count; ++i) {
    TGlyphAccess* glyph = GlyphByIndex(ReadInteger(aStream));
    // A reference to the map's entry, null for a glyph seen for the first time. A glyph listed
    // twice in the stream thus fills one container instead of getting two.
    TAnchorContainer*& c = byGlyph[glyph];
    if (!c) {
      items.push_back(std::make_unique<TAnchorContainer>(this, glyph));
      c = items.back().get();
    }
    c->Sets().LoadFromProjectStream(aStream);
  }
  // Reached only when all has been read. The containers keep their addresses through the move, so
  // the pointers collected in the new map remain right.
  fItems = std::move(items);
  fByGlyph = std::move(byGlyph);
}

// Takes only the glyphs pending deletion, in the form of the project stream. Their number is not
// known beforehand, so a 0 is written and patched at the end; with two such glyphs among ten it
// becomes 2.
void TGlyphAnchors::SaveToUndoStream(TStream& aStream) const {
  AnchorClasses().RebuildIds();
  const int64_t countPosition = aStream.Position();
  WriteInteger(aStream, 0);
  int32_t count = 0;
  for (const auto& c : fItems) {
    if (!c->Glyph()->GetStates().Contains(TGlyphContainerState::gsDeletePending)) continue;
    WriteInteger(aStream, c->Glyph()->GetGlyphIndex());
    c->Sets().SaveToProjectStream(aStream);
    ++count;
  }
  StreamWriteAt(aStream, &count, sizeof(count), countPosition);
}

// Adds to the present anchors instead of replacing them, since the stream holds only the deleted
// glyphs. These must be back in the glyph list at their old indexes before this is called.
void TGlyphAnchors::LoadFromUndoStream(TStream& aStream) {
  const int32_t count = ReadCount(aStream, cMinProjectContainer, "glyphs");
  for (int32_t i = 0; i < count; ++i) ForceByGlyph(GlyphByIndex(ReadInteger(aStream))).LoadFromProjectStream(aStream);
}

// Writes one flat record per set that has a master marked for deletion, repeating the glyph index
// each time. All layers of such a set are saved, not just those of the marked masters.
void TGlyphAnchors::SaveToUndoStreamMasters(TStream& aStream) const {
  AnchorClasses().RebuildIds();
  const int64_t countPosition = aStream.Position();
  WriteInteger(aStream, 0);
  int32_t count = 0;
  for (const auto& c : fItems)
    for (int32_t i = 0; i < c->Sets().Count(); ++i) {
      const TVarAnchorSet& s = c->Sets()[i];
      if (s.Layers().ContainsMasterMarkedForDeletion() == TDeleteRange::drNone) continue;
      WriteInteger(aStream, c->Glyph()->GetGlyphIndex());
      WriteInteger(aStream, AnchorClassId(*s.AnchorClass()));
      WriteBoolean(aStream, s.Mark());
      s.Layers().SaveToProjectStream(aStream);
      ++count;
    }
  StreamWriteAt(aStream, &count, sizeof(count), countPosition);
}

// Reads the flat records back, creating the container or set again where the deletion had removed
// it. Masters have no check of their own here; glyph and class ids out of range raise.
void TGlyphAnchors::LoadFromUndoStreamMasters(TStream& aStream) {
  const int32_t count = ReadCount(aStream, cMinUndoMasterSet, "anchor sets");
  for (int32_t i = 0; i < count; ++i) {
    TGlyphAccess* glyph = GlyphByIndex(ReadInteger(aStream));
    TAnchorClass& cls = AnchorClassById(ReadInteger(aStream));
    const bool mark = ReadBoolean(aStream);
    ForceAnchorSet(glyph, &cls, mark).Layers().LoadFromStreamVX14(aStream);
  }
}

// --- universal streams

namespace {

// Writes the class by name and not by id, so the stream can be read where the classes are numbered
// differently. The cursive class needs no name.
void SaveSetHeader(TStream& aStream, const TVarAnchorSet& aSet) {
  const bool cursive = aSet.AnchorClass()->fIsCursive;
  WriteBoolean(aStream, cursive);
  if (!cursive) WriteUnicodeString(aStream, aSet.AnchorClass()->fName);
  WriteBoolean(aStream, aSet.Mark());
}

}  // namespace

// Must read the same fields in the same order as SaveSetHeader: the name is present only if the
// first flag is false.
TAnchorClass& TGlyphAnchors::ReadSetHeader(TStream& aStream, bool& aMark) const {
  const bool cursive = ReadBoolean(aStream);
  const std::string name = cursive ? std::string() : ReadUnicodeString(aStream);
  aMark = ReadBoolean(aStream);
  return ClassByName(cursive, name);
}

// A glyph without anchors is written as a count of 0, which LoadFromUniversalStream takes as an
// order to remove the glyph's anchors.
void TGlyphAnchors::SaveToUniversalStream(TStream& aStream, const TGlyphAccess* aGlyph) const {
  TAnchorContainer* c = ByGlyph(aGlyph);
  WriteInteger(aStream, c ? c->Sets().Count() : 0);
  if (!c) return;
  for (int32_t i = 0; i < c->Sets().Count(); ++i) {
    const TVarAnchorSet& s = c->Sets()[i];
    SaveSetHeader(aStream, s);
    WriteInteger(aStream, s.Layers().Count());
    for (int32_t l = 0; l < s.Layers().Count(); ++l) {
      // The design-space location precedes the anchors, so that the reader can find the master it
      // belongs to.
      DesignSpace().SaveLocation(aStream, s.Layers()[l].GetBaseLayer());
      s.Layers()[l].SaveToUniversalStream(aStream);
    }
  }
}

void TGlyphAnchors::LoadFromUniversalStream(TStream& aStream, TGlyphAccess* aGlyph, double aScale) {
  // Read into a container of its own, which replaces the glyph's once all is read.
  auto staged = std::make_unique<TAnchorContainer>(this, aGlyph);
  const int32_t count = ReadCount(aStream, cMinUniversalSet, "anchor sets");
  for (int32_t i = 0; i < count; ++i) {
    bool mark = false;
    TAnchorClass& cls = ReadSetHeader(aStream, mark);
    TVarAnchorSet& s = staged->Sets().Force(&cls, mark);
    // Checked again for each set, since the count of sets says nothing about the number of layers
    // in them.
    const int32_t layers = ReadCount(aStream, cMinUniversalLayer, "anchor layers");
    for (int32_t l = 0; l < layers; ++l)
      s.Layers().ForceMaster(DesignSpace().ForceMasterByLocation(aStream), false).LoadFromUniversalStream(aStream, aScale);
  }
  // An empty stream deletes the container instead of storing one without sets.
  if (staged->Sets().Count() == 0) {
    DeleteByGlyph(aGlyph);
    return;
  }
  // The glyph keeps its place in the list, so that restoring a glyph's
  // anchors gives back the very list it was taken from.
  const int32_t index = IndexOfGlyph(aGlyph);
  // The address has to be noted before the move below, after which staged is null. Replacing an
  // entry destroys the glyph's former container, so sets fetched earlier are no longer valid.
  fByGlyph[aGlyph] = staged.get();
  if (index >= 0) fItems[static_cast<size_t>(index)] = std::move(staged);
  else fItems.push_back(std::move(staged));
}

// Writes a single layer per set, without a layer count or location. The two universal formats
// therefore differ, and this one can be read only by LoadFromUniversalStreamInstance.
void TGlyphAnchors::SaveToUniversalStreamInstance(TStream& aStream, const TGlyphAccess* aGlyph,
                                                  const TBaseLayer* aBaseLayer) const {
  TAnchorContainer* c = ByGlyph(aGlyph);
  WriteInteger(aStream, c ? c->Sets().Count() : 0);
  if (!c) return;
  for (int32_t i = 0; i < c->Sets().Count(); ++i) {
    const TVarAnchorSet& s = c->Sets()[i];
    SaveSetHeader(aStream, s);
    s.Layers().InstanceNeededEx(LayerOrDefault(aBaseLayer))->Layer().SaveToUniversalStream(aStream);
  }
}

void TGlyphAnchors::LoadFromUniversalStreamInstance(TStream& aStream, TGlyphAccess* aGlyph, double aScale,
                                                    TFontMaster* aBaseLayer) {
  // The master's present anchors go first, so that sets missing in the stream do not keep old
  // ones. Other masters are untouched.
  if (TAnchorContainer* c = ByGlyph(aGlyph)) c->Sets().DeleteLayer(aBaseLayer);
  // The six-byte minimum holds for this form too: two flags, then the 4 bytes of an empty slot
  // list where the other form has its layer count.
  const int32_t count = ReadCount(aStream, cMinUniversalSet, "anchor sets");
  for (int32_t i = 0; i < count; ++i) {
    bool mark = false;
    TAnchorClass& cls = ReadSetHeader(aStream, mark);
    // Loads straight into the glyph's sets, not aside as LoadFromUniversalStream does, so a stream
    // that breaks off leaves the sets read so far.
    ForceAnchorSet(aGlyph, &cls, mark)
        .Layers()
        .ForceMaster(aBaseLayer, false)
        .LoadFromUniversalStream(aStream, aScale);
  }
}

}  // namespace vf
