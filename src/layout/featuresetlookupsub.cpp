/*
 * Supplies the shared behaviour of lookup subtables and of the list that owns them, plus the hash
 * map from glyphs to name data used when many glyphs are named at once. The list totals, compares,
 * saves and restores its subtables, and in shaping tries them in order until one applies. Naming
 * hands a map of asked glyphs down the subtables and shrinks it as answers come in. New subtables
 * come from the parent lookup's CreateSubTable, so the list needs its parent to be assigned or
 * loaded.
 */
#include "layout/featuresetlookupsub.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "foundation/stream.h"
#include "layout/glyphnamedata.h"
#include "layout/glyphpositioning.h"
#include "layout/opentypefeatureset.h"

namespace vf {

// Without a parent both this and IsGSUB answer false, so neither is the negation of the other.
bool TAbstractFeatureSetLookupSub::IsGPOS() const { return fParent && fParent->IsGPOS(); }
bool TAbstractFeatureSetLookupSub::IsGSUB() const { return fParent && fParent->IsGSUB(); }

// --- TGlyphNameDataMap

void TGlyphNameDataMap::Reserve(size_t aCount) {
  // The table always has at least two slots per entry, so a small request never shrinks or
  // rehashes it.
  if (aCount * 2 > fSlots.size()) Grow(aCount);
  fGlyphs.reserve(aCount);
  fDatas.reserve(aCount);
}

size_t TGlyphNameDataMap::Slot(const TGlyphContainer* aGlyph) const {
  const size_t mask = fSlots.size() - 1;
  // Linear probing, wrapped by the mask, which needs a power-of-two size. The loop ends because at
  // least half the slots are empty; callers grow the table or check fCount first, as an empty
  // vector has no slot to read.
  for (size_t i = Home(aGlyph);; i = (i + 1) & mask) {
    const uint32_t taken = fSlots[i];
    if (taken == 0 || fGlyphs[taken - 1] == aGlyph) return i;
  }
}

void TGlyphNameDataMap::Grow(size_t aCount) {
  size_t size = 16;
  while (size < aCount * 2) size *= 2;
  fSlots.assign(size, 0);
  // Home keeps the top bits of the hash: a count of 9 gives size 32 and shift 59, hence slots 0 to
  // 31. The shift must be set before the loop below, which probes through Home.
  fShift = 64 - static_cast<unsigned>(std::countr_zero(size));
  for (size_t place = 0; place < fGlyphs.size(); ++place) fSlots[Slot(fGlyphs[place])] = static_cast<uint32_t>(place + 1);
}

bool TGlyphNameDataMap::emplace(const TGlyphContainer* aGlyph, TGlyphNameData* aData) {
  // Erased entries count too, since they still hold slots. With 8 entries in 16 slots the ninth
  // gives 18 > 16, and Grow(16) makes 32 slots.
  if ((fGlyphs.size() + 1) * 2 > fSlots.size()) Grow(std::max<size_t>(fGlyphs.size() + 1, fGlyphs.size() * 2));
  const size_t slot = Slot(aGlyph);
  if (const uint32_t taken = fSlots[slot]; taken != 0) {
    // An erased entry takes its glyph's new data at its old place.
    if (fDatas[taken - 1]) return false;
    fDatas[taken - 1] = aData;
    ++fCount;
    return true;
  }
  fSlots[slot] = static_cast<uint32_t>(fGlyphs.size() + 1);
  fGlyphs.push_back(aGlyph);
  fDatas.push_back(aData);
  ++fCount;
  return true;
}

void TGlyphNameDataMap::erase(const TGlyphContainer* aGlyph) {
  const int place = Place(aGlyph);
  if (place < 0 || !fDatas[static_cast<size_t>(place)]) return;
  // Only the data goes. Emptying the slot would cut off glyphs whose probing ran past it, and
  // removing the entry would shift later places.
  fDatas[static_cast<size_t>(place)] = nullptr;
  --fCount;
}

int TGlyphNameDataMap::Place(const TGlyphContainer* aGlyph) const {
  // Also covers a map that has no table yet.
  if (fCount == 0) return -1;
  const uint32_t taken = fSlots[Slot(aGlyph)];
  return taken == 0 || !fDatas[taken - 1] ? -1 : static_cast<int>(taken - 1);
}

// --- TAbstractFeatureSetLookupSub

void TAbstractFeatureSetLookupSub::GetSuggestedGlyphNameInfos(const TGlyphNameDataMap& aAsked,
                                                              std::vector<TGlyphNameData*>& aAnswered) const {
  aAsked.ForEach([&](const TGlyphContainer*, TGlyphNameData* aData) {
    if (GetSuggestedGlyphNameInfo(*aData)) aAnswered.push_back(aData);
  });
}

void TAbstractFeatureSetLookupSub::BreakReferencedClasses() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  // Counting afresh from this subtable alone makes a positive fRefCount mean "used here"; the
  // previous counts of the whole class list are lost.
  classes.ClearReferences();
  ReferenceClasses(false);
  // The list may change while classes are broken: collect them first.
  std::vector<TGlyphClass*> used;
  for (const auto& c : classes.Items())
    if (c->fRefCount > 0 && !c->IsSingleClass()) used.push_back(c.get());
  for (TGlyphClass* c : used) BreakClass(c);
  SortItems();
}

std::string TAbstractFeatureSetLookupSub::GetDisplayName() const {
  const int items = GetItemCount();
  // A negative count shows the bare name. Otherwise 12 items read "name (12)", or "name (12/40)"
  // with a full count of 40.
  if (items < 0) return fName;
  const int full = GetFullItemCount();
  if (full < 0) return SafeFormat("%s (%d)", {fName, items});
  return SafeFormat("%s (%d/%d)", {fName, items, full});
}

void TAbstractFeatureSetLookupSub::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractFeatureSetObject::LoadFromProjectStreamVX13(aStream, aVersion);
  // Older streams have no flag word, so reading one would consume the data that follows.
  if (aVersion < 10) return;
  fInternalFlags = ReadWord(aStream);
  if (fInternalFlags & cSubTablePrivateData) {
    const int32_t size = ReadInteger(aStream);
    if (size < 0 || size > aStream.Remaining())
      throw EReadError(SafeFormat("Subtable data of %d bytes does not fit the %d bytes that remain",
                                  {size, aStream.Remaining()}));
    // The block is skipped, not interpreted; a kind that needs its contents has to read them in
    // its own override.
    aStream.Seek(size, TSeekOrigin::soCurrent);
  }
}

void TAbstractFeatureSetLookupSub::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractFeatureSetObject::SaveToProjectStreamVX14(aStream);
  TMemoryStream block;
  // Saved to memory first, because this call resets or sets fInternalFlags, and both the flags and
  // the size precede the block in the stream.
  SaveInternalData(block);
  if (block.Size() > 0) fInternalFlags |= cSubTablePrivateData;
  WriteWord(aStream, fInternalFlags);
  if (block.Size() > 0) {
    WriteInteger(aStream, static_cast<int32_t>(block.Size()));
    aStream.WriteBuffer(block.Memory(), static_cast<size_t>(block.Size()));
  }
}

// --- the list

TAbstractFeatureSetLookupSub* TFeatureSetLookupSubList::FindByName(const std::string& aName) const {
  for (const auto& sub : fItems)
    if (sub->fName == aName) return sub.get();
  return nullptr;
}

void TFeatureSetLookupSubList::Assign(const TFeatureSetLookupSubList& aSource) {
  // Clear would otherwise empty the source before it is copied.
  if (&aSource == this) return;
  Clear();
  for (const auto& source : aSource.fItems) {
    TAbstractFeatureSetLookupSub* sub = Add(fParent->CreateSubTable());
    sub->AssignVX14(*source);
  }
}

int TFeatureSetLookupSubList::GetItemCount() const {
  int total = 0;
  for (const auto& sub : fItems) total += sub->GetItemCount();
  return total;
}

int TFeatureSetLookupSubList::GetFullItemCount() const {
  if (fItems.empty()) return -1;
  int total = 0;
  for (const auto& sub : fItems) {
    const int full = sub->GetFullItemCount();
    // A first subtable without a full count makes the whole answer -1; a later one ends the sum,
    // so 5, -1, 7 gives 5.
    if (full == -1) return sub == fItems.front() ? -1 : total;
    total += full;
  }
  return total;
}

int TFeatureSetLookupSubList::GetMaxContext() const {
  int result = 0;
  for (const auto& sub : fItems) result = std::max(result, sub->GetMaxContext());
  return result;
}

bool TFeatureSetLookupSubList::GetSuggestedGlyphNameInfo(TGlyphNameData& aNameData) const {
  for (const auto& sub : fItems)
    if (sub->GetSuggestedGlyphNameInfo(aNameData)) return true;
  return false;
}

void TFeatureSetLookupSubList::AddSuggestedNameGlyphs(std::vector<const TGlyphContainer*>& aGlyphs) const {
  for (const auto& sub : fItems) sub->AddSuggestedNameGlyphs(aGlyphs);
}

void TFeatureSetLookupSubList::GetSuggestedGlyphNameInfos(const TGlyphNameDataMap& aAsked,
                                                          std::vector<TGlyphNameData*>& aAnswered) const {
  // A glyph one subtable answers is not asked of the later ones; the asked
  // glyphs are copied only once a subtable answered and more follow.
  std::optional<TGlyphNameDataMap> left;
  for (size_t s = 0; s < fItems.size(); ++s) {
    const TGlyphNameDataMap& asked = left ? *left : aAsked;
    if (asked.empty()) return;
    const size_t from = aAnswered.size();
    fItems[s]->GetSuggestedGlyphNameInfos(asked, aAnswered);
    // Nothing to remove when this subtable answered nothing, and no need to when it is the last.
    if (from == aAnswered.size() || s + 1 == fItems.size()) continue;
    if (!left) left.emplace(aAsked);
    // If A, B and C are asked and the first subtable answers A, the second sees only B and C. The
    // caller's map stays unchanged.
    for (size_t i = from; i < aAnswered.size(); ++i) left->erase(aAnswered[i]->Glyph);
  }
}

bool TFeatureSetLookupSubList::GetInputClass(int aIndex, TGlyphClass& aClass) {
  // On false, aClass keeps the glyphs that earlier subtables added.
  for (auto& sub : fItems)
    if (!sub->GetInputClass(aIndex, aClass)) return false;
  return true;
}

bool TFeatureSetLookupSubList::Matches(const TFeatureSetLookupSubList& aOther) const {
  if (Count() != aOther.Count()) return false;
  // Compared pairwise, so order matters. A kind that does not override Matches equals nothing, not
  // even itself.
  for (size_t i = 0; i < fItems.size(); ++i)
    if (!fItems[i]->Matches(*aOther.fItems[i])) return false;
  return true;
}

int TFeatureSetLookupSubList::MarkGlyphFlags() {
  int total = 0;
  for (auto& sub : fItems) total += sub->MarkGlyphFlags();
  return total;
}

void TFeatureSetLookupSubList::RemoveEmptySubTables() {
  // Backwards, so that a deletion does not shift entries still to be visited. A kind that keeps
  // the default GetEmpty is dropped too.
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->GetEmpty()) Delete(i);
}

void TFeatureSetLookupSubList::PrepareForFontSave() {
  for (int i = Count() - 1; i >= 0; --i) fItems[static_cast<size_t>(i)]->PrepareForFontSave();
}

void TFeatureSetLookupSubList::PrepareForSave() {
  // Index and a fresh Count() rather than iterators, which an insertion during the pass could
  // invalidate.
  for (int i = 0; i < Count(); ++i) fItems[static_cast<size_t>(i)]->PrepareForSave();
}

bool TFeatureSetLookupSubList::ApplyToRun(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) {
  for (auto& sub : fItems) {
    // Stored before the attempt, so the segment already knows the subtable while it applies; after
    // a success it is the one that acted.
    aSegment.StoreLookupSub(*sub);
    if (sub->ApplyToRunAt(aSegment, aIndex, aAlternateIndex)) return true;
  }
  return false;
}

void TFeatureSetLookupSubList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  Clear();
  const int32_t count = ReadItemCount(aStream, 8);
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<TAbstractFeatureSetLookupSub> sub = fParent->CreateSubTable();
    // Loaded before it joins the list, so a read error frees it and leaves only complete subtables
    // behind.
    sub->LoadFromProjectStreamVX13(aStream, aVersion);
    Add(std::move(sub));
  }
}

void TFeatureSetLookupSubList::SaveToUndoStream(TStream& aStream) {
  WriteInteger(aStream, Count());
  for (auto& sub : fItems) sub->SaveToUndoStream(aStream);
}

void TFeatureSetLookupSubList::LoadFromUndoStream(TStream& aStream) {
  const int32_t count = ReadInteger(aStream);
  // Restores into the existing subtables by position; none is created or removed.
  for (int32_t i = 0; i < count && i < Count(); ++i) fItems[static_cast<size_t>(i)]->LoadFromUndoStream(aStream);
  for (auto& sub : fItems) sub->ResolveReferences(nullptr);
}

// Provides the instantiation that the header's extern template declaration leaves to this place.
template class TFeatureSetObjectList<TAbstractFeatureSetLookupSub>;

}  // namespace vf
