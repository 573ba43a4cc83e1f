/*
 * Keeps lists of plain pointers to lookups and features that the feature set owns, so nothing here
 * creates or frees a member. A list is filled by reference when the pointers can be shared as they
 * are, by identifier when each source member has to be found again in this list's own feature set,
 * or from a project stream that stores positions. The last two index the feature set's fLookups or
 * fFeatures, which must therefore be filled first. The remaining operations search, reorder or
 * replace the pointers, or pass a call on to each member.
 */
#include "layout/featurereferencelists.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "foundation/stream.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// A count, then per member its position in the owning list; a position
// outside the list stops the reading with aOutOfBounds.
template <class TRefs, class TOwning>
void LoadReferences(TRefs& aList, const TOwning& aOwning, TStream& aStream, const char* aOutOfBounds) {
  aList.Clear();
  const int32_t count = ReadItemCount(aStream, 4);
  aList.Reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = ReadInteger(aStream);
    // RaiseError has to leave the function here, because the next line uses the position without
    // another test. With 3 members in the owning list, positions 0 to 2 are accepted and 3 is
    // reported.
    if (!aOwning.ValidIndex(index)) aList.fFeatureSet->RaiseError(aOutOfBounds, {index});
    aList.Add(aOwning[index]);
  }
}

}  // namespace

// --- lookups

TFeatureSetLookupReferenceList::TFeatureSetLookupReferenceList(TOpenTypeFeatureSet* aFeatureSet)
    : TFeatureSetReferenceList<TAbstractFeatureSetLookup>(aFeatureSet) {}

TFeatureSetLookupReferenceList::~TFeatureSetLookupReferenceList() = default;

void TFeatureSetLookupReferenceList::AssignByRef(const TFeatureSetLookupList& aLookups) {
  Clear();
  AppendByRef(aLookups);
}

void TFeatureSetLookupReferenceList::AssignByRef(const TFeatureSetLookupReferenceList& aLookups) {
  // Without this test Clear would empty the source before it is read.
  if (&aLookups == this) return;
  Clear();
  AppendByRef(aLookups);
}

void TFeatureSetLookupReferenceList::AppendByRef(const TFeatureSetLookupList& aLookups) {
  for (const auto& lookup : aLookups.Items()) Add(lookup.get());
}

void TFeatureSetLookupReferenceList::AppendByRef(const TFeatureSetLookupReferenceList& aLookups) {
  // Works on a copy of the pointers, so a list can be appended to itself: Add may move the storage
  // that a direct walk would still be reading.
  const std::vector<TAbstractFeatureSetLookup*> items = aLookups.Items();
  for (TAbstractFeatureSetLookup* lookup : items) Add(lookup);
}

void TFeatureSetLookupReferenceList::Assign(const TFeatureSetLookupReferenceList& aSource) {
  if (&aSource == this) return;
  Clear();
  // The source's fId234 serves as a position in this set's lookup list, so both sets must number
  // their lookups alike.
  for (const TAbstractFeatureSetLookup* lookup : aSource) Add(fFeatureSet->fLookups[lookup->fId234]);
}

// Any value other than ltGSUB is answered as a question about GPOS.
bool TFeatureSetLookupReferenceList::ContainsLookupType(TLookupTable aLookupType) const {
  for (const TAbstractFeatureSetLookup* lookup : fItems)
    if (aLookupType == TLookupTable::ltGSUB ? lookup->IsGSUB() : lookup->IsGPOS()) return true;
  return false;
}

void TFeatureSetLookupReferenceList::ForceFeatureLookupOrder(const TFeatureSetLookupList& aLookups) {
  // Every comparison searches aLookups twice; the feature set's own ForceFeatureLookupOrder builds
  // a table of positions instead.
  Sort([&](const TAbstractFeatureSetLookup* a, const TAbstractFeatureSetLookup* b) {
    return aLookups.IndexOf(a) < aLookups.IndexOf(b);
  });
}

void TFeatureSetLookupReferenceList::ReplaceLookups(const TLookupReplacements& aMap) {
  const auto old = [&](const TAbstractFeatureSetLookup* aLookup) { return aMap.find(aLookup) != aMap.end(); };
  if (std::none_of(fItems.begin(), fItems.end(), old)) return;
  // The new lookups are fresh ones that no other old one turns into, so
  // each is in the list only where its old one was first, or already was.
  std::unordered_set<const TAbstractFeatureSetLookup*> present, replaced;
  // Collects the members that stay before anything is replaced, so a new lookup standing later in
  // the list is known too. With A to X, [A, B, A] becomes [X, B], while [A, B, X] becomes [B, X].
  for (const TAbstractFeatureSetLookup* lookup : fItems)
    if (!old(lookup)) present.insert(lookup);
  std::vector<TAbstractFeatureSetLookup*> items;
  items.reserve(fItems.size());
  for (TAbstractFeatureSetLookup* lookup : fItems) {
    const auto found = aMap.find(lookup);
    if (found == aMap.end()) {
      items.push_back(lookup);
    } else if (replaced.insert(lookup).second && present.insert(found->second).second) {
      items.push_back(found->second);
    }
  }
  fItems = std::move(items);
}

void TFeatureSetLookupReferenceList::SortByType() {
  Sort([](const TAbstractFeatureSetLookup* a, const TAbstractFeatureSetLookup* b) {
    if (a->GetLookupKind() != b->GetLookupKind()) return a->GetLookupKind() < b->GetLookupKind();
    return a->fId234 < b->fId234;
  });
}

void TFeatureSetLookupReferenceList::ReferenceLookups(bool aIncludeRev) {
  for (TAbstractFeatureSetLookup* lookup : fItems) lookup->ReferenceLookups(aIncludeRev);
}

void TFeatureSetLookupReferenceList::LoadFromProjectStream(TStream& aStream, int) {
  LoadReferences(*this, fFeatureSet->fLookups, aStream, "Lookup index out of bounds (%d)");
}

// --- features

TOpenTypeFeatureReferenceList::TOpenTypeFeatureReferenceList(TOpenTypeFeatureSet* aFeatureSet)
    : TFeatureSetReferenceList<TOpenTypeFeature>(aFeatureSet) {}

TOpenTypeFeatureReferenceList::~TOpenTypeFeatureReferenceList() = default;

TOpenTypeFeature* TOpenTypeFeatureReferenceList::FindByTag(uint32_t aTag) const {
  return FindFirst([&](const TOpenTypeFeature& aFeature) { return aFeature.fTag == aTag; });
}

void TOpenTypeFeatureReferenceList::AssignByRef(const TOpenTypeFeatureList& aFeatures) {
  Clear();
  for (const auto& feature : aFeatures.Items()) Add(feature.get());
}

void TOpenTypeFeatureReferenceList::AssignByRef(const TOpenTypeFeatureReferenceList& aFeatures) {
  if (&aFeatures == this) return;
  fItems = aFeatures.Items();
}

void TOpenTypeFeatureReferenceList::AddFeaturesByTagByRef(const TOpenTypeFeatureList& aFeatures, uint32_t aTag) {
  // Adds to what the list already holds; there is no Clear as in AssignByRef.
  for (const auto& feature : aFeatures.Items())
    if (feature->fTag == aTag) Add(feature.get());
}

void TOpenTypeFeatureReferenceList::Assign(const TOpenTypeFeatureReferenceList& aSource) {
  if (&aSource == this) return;
  Clear();
  for (const TOpenTypeFeature* feature : aSource) Add(fFeatureSet->fFeatures[feature->fId234]);
}

void TOpenTypeFeatureReferenceList::ReferenceLookups(bool aIncludeRev) {
  for (TOpenTypeFeature* feature : fItems) feature->ReferenceLookups(aIncludeRev);
}

void TOpenTypeFeatureReferenceList::RemoveLookup(TAbstractFeatureSetLookup* aLookup) {
  // The lookup leaves the features' own lists; the features stay in this one, even when left
  // without lookups.
  for (TOpenTypeFeature* feature : fItems) feature->RemoveLookup(aLookup);
}

void TOpenTypeFeatureReferenceList::LoadFromProjectStream(TStream& aStream, int) {
  LoadReferences(*this, fFeatureSet->fFeatures, aStream, "Kerning feature index out of bounds (%d)");
}

// These match the extern template declarations in the header: the members of both bases are
// instantiated here, where the full lookup and feature types are included.
template class TFeatureSetReferenceList<TAbstractFeatureSetLookup>;
template class TFeatureSetReferenceList<TOpenTypeFeature>;

}  // namespace vf
