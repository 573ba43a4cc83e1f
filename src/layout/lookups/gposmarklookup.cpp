/*
 * Keeps the class lists and pairs of mark attachment subtables, edits and stores them, and applies
 * them to a shaped run. In shaping, the mark picks a pair, the pair gives the anchor class, and
 * the anchors of base and mark for that class and layer go to the segment. The mark list and the
 * pair list describe the same mark classes, so the methods that merge, break or remove mark
 * classes change both together. For the project and undo streams a loader has to read the parts in
 * the order in which its saver writes them.
 */
#include "layout/lookups/gposmarklookup.h"

#include <map>
#include <unordered_map>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Follows feature set, layout font and anchors in turn and throws when one of them is null, so
// callers get a reference they can use without a check.
TGlyphAnchors& AnchorsOf(const TOpenTypeFeatureSet* aFeatureSet) {
  TGlyphAnchors* anchors =
      aFeatureSet && aFeatureSet->fLayoutFont ? aFeatureSet->fLayoutFont->GlyphAnchors() : nullptr;
  if (!anchors) throw EFeatureSetException("The font has no glyph anchors");
  return *anchors;
}

// The base classes and the pairs' mark classes of a mark subtable, and the
// anchors of the glyphs attached so far: a glyph's anchors in a layer are
// worked out once for the pass, not for every mark that meets it.
struct TMarkAttachmentIndex : public TShapingIndex {
  TFirstClassIndex Bases;
  TFirstClassIndex Pairs;
  struct TAnchorKey {
    const TGlyphAccess* Glyph;
    const TAnchorClass* Class;
    const TBaseLayer* Layer;
    bool Mark;
    bool operator==(const TAnchorKey&) const = default;
  };
  struct TAnchorKeyHash {
    // The last step flips the lowest bit for a mark, so the base side and the mark side of one
    // glyph, class and layer get different hashes. The defaulted operator== picks up a new key
    // field by itself; this function has to be extended by hand.
    size_t operator()(const TAnchorKey& aKey) const {
      auto h = reinterpret_cast<uintptr_t>(aKey.Glyph) * 0x9E3779B97F4A7C15ull;
      h ^= reinterpret_cast<uintptr_t>(aKey.Class) + (h << 6) + (h >> 2);
      h ^= reinterpret_cast<uintptr_t>(aKey.Layer) + (h << 6) + (h >> 2);
      return static_cast<size_t>(h ^ static_cast<uintptr_t>(aKey.Mark));
    }
  };
  mutable std::unordered_map<TAnchorKey, std::unique_ptr<TVarAnchorLayerInstance>, TAnchorKeyHash> Instances;
  // The instance stays while the index does (no entry is ever removed).
  const TVarAnchorLayerInstance* Instance(const TGlyphAnchors& aAnchors, const TGlyphAccess* aGlyph,
                                          const TAnchorClass* aClass, bool aMark, const TBaseLayer* aLayer) const {
    // try_emplace puts in an empty pointer when the key is new, and just then the anchors are
    // worked out. An empty result stays in the map too, so the same question is not asked again.
    auto [at, added] = Instances.try_emplace(TAnchorKey{aGlyph, aClass, aLayer, aMark});
    if (added) at->second = aAnchors.InstanceNeededEx(aGlyph, aClass, aMark, aLayer);
    return at->second.get();
  }
};

// A pair holds its two identifiers.
constexpr int cPairMinSize = 8;

}  // namespace

// Compares pointers position by position: two class objects with equal glyphs count as different,
// and so do the same classes in another order.
bool SameClasses(const TGlyphClassReferenceList& aList, const TGlyphClassReferenceList& aOther) {
  if (aList.Count() != aOther.Count()) return false;
  for (int i = 0; i < aList.Count(); ++i)
    if (aList[i] != aOther[i]) return false;
  return true;
}

// --- pairs

void TMarkBaseSetAnchorPair::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  // Version 2 has one more integer in front of the pair; it is read and dropped so that the next
  // two reads meet the identifiers.
  if (aVersion == 2) ReadInteger(aStream);
  fMarkClass = fFeatureSet->fGlyphClasses.GetItem(ReadInteger(aStream));
  // For a version up to 10 a stored 3 becomes 2, and a stored 0 becomes -1, the identifier of the
  // entry/exit class. Later versions are taken as stored.
  int32_t anchor = ReadInteger(aStream);
  // Old lists numbered their classes from 1, the entry/exit class being 0.
  if (aVersion <= 10) --anchor;
  fAnchorClass = &AnchorsOf(fFeatureSet).AnchorClassById(anchor);
}

void TMarkBaseSetAnchorPair::SaveToProjectStreamVX14(TStream& aStream) {
  WriteInteger(aStream, fMarkClass ? fMarkClass->fId234 : -1);
  WriteInteger(aStream, fAnchorClass ? AnchorClassId(*fAnchorClass) : -1);
}

// Null has two meanings here: no pair names the mark class, or the pair found has no anchor class.
// When several pairs name the class, the first in the list decides.
TAnchorClass* TMarkBaseSetAnchorPairList::FindAnchor(const TGlyphClass* aMarkClass) const {
  const TMarkBaseSetAnchorPair* pair = FindFirst([&](const auto& p) { return p.fMarkClass == aMarkClass; });
  return pair ? pair->fAnchorClass : nullptr;
}

// Mark classes may share a glyph, so the order of the pairs matters: the first pair whose class
// holds the glyph wins, the same choice that ApplyToRunAt makes.
TAnchorClass* TMarkBaseSetAnchorPairList::AnchorClassByGlyph(const TGlyphContainer* aGlyph) const {
  const TMarkBaseSetAnchorPair* pair =
      FindFirst([&](const auto& p) { return p.fMarkClass && p.fMarkClass->ContainsGlyph(aGlyph); });
  return pair ? pair->fAnchorClass : nullptr;
}

TMarkBaseSetAnchorPair* TMarkBaseSetAnchorPairList::ForceAnchor(TGlyphClass* aMarkClass, TAnchorClass* aAnchorClass) {
  return Add(std::make_unique<TMarkBaseSetAnchorPair>(fFeatureSet, aMarkClass, aAnchorClass));
}

// Changes the first pair of the mark class and adds none: on false the caller still has to make
// the pair.
bool TMarkBaseSetAnchorPairList::UpdateAnchor(const TGlyphClass* aMarkClass, TAnchorClass* aAnchorClass) {
  TMarkBaseSetAnchorPair* pair = FindFirst([&](const auto& p) { return p.fMarkClass == aMarkClass; });
  if (pair) pair->fAnchorClass = aAnchorClass;
  return pair != nullptr;
}

// Takes out one pair per call, the first of the mark class. The return value tells a pair without
// an anchor class from no pair at all, since aClass is null in both cases.
bool TMarkBaseSetAnchorPairList::RemoveByMark(const TGlyphClass* aMarkClass, TAnchorClass*& aClass) {
  for (int i = 0; i < Count(); ++i)
    if ((*this)[i]->fMarkClass == aMarkClass) {
      aClass = (*this)[i]->fAnchorClass;
      Delete(i);
      return true;
    }
  aClass = nullptr;
  return false;
}

void TMarkBaseSetAnchorPairList::AssignVX14(const TMarkBaseSetAnchorPairList& aSource) {
  // Clear would empty the source before it could be copied.
  if (&aSource == this) return;
  Clear();
  const TAnchorClassList& anchorClasses = AnchorsOf(fFeatureSet).AnchorClasses();
  for (const auto& p : aSource.Items()) {
    TAnchorClass* anchor = nullptr;
    if (p->fAnchorClass)
      anchor = p->fAnchorClass->fIsCursive ? &anchorClasses.EntryExitClass() : anchorClasses.FindClass(p->fAnchorClass->fName);
    // A pair is appended for each source pair, also where a class is null, so the copy keeps the
    // number and order of the pairs.
    ForceAnchor(p->fMarkClass ? fFeatureSet->fGlyphClasses.GetClass(p->fMarkClass) : nullptr, anchor);
  }
}

void TMarkBaseSetAnchorPairList::DeleteMarkedClasses() {
  for (int i = Count() - 1; i >= 0; --i) {
    const TGlyphClass* c = (*this)[i]->fMarkClass;
    if (c && c->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion)) Delete(i);
  }
}

void TMarkBaseSetAnchorPairList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  const int32_t count = ReadItemCount(aStream, cPairMinSize);
  for (int32_t i = 0; i < count; ++i)
    Add(std::make_unique<TMarkBaseSetAnchorPair>(fFeatureSet, nullptr, nullptr))->LoadFromProjectStreamVX13(aStream, aVersion);
}

// --- the class lists shared with cursive attachment

TGPOSXXXLookupSub::TGPOSXXXLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent)
    : TAbstractGPOSLookupSub(aFeatureSet, aParent),
      fBases(std::make_unique<TGlyphClassReferenceList>(aFeatureSet)),
      fMarks(std::make_unique<TGlyphClassReferenceList>(aFeatureSet)) {}

void TGPOSXXXLookupSub::Clear() {
  TAbstractGPOSLookupSub::Clear();
  fBases->Clear();
  fMarks->Clear();
}

void TGPOSXXXLookupSub::AssignLists(const TGPOSXXXLookupSub& aSource) {
  fBases->AssignVX14(*aSource.fBases);
  fMarks->AssignVX14(*aSource.fMarks);
}

void TGPOSXXXLookupSub::AssignVX14(const TAbstractFeatureSetObject& aSource) {
  TAbstractGPOSLookupSub::AssignVX14(aSource);
  AssignLists(static_cast<const TGPOSXXXLookupSub&>(aSource));
}

void TGPOSXXXLookupSub::ReferenceClasses(bool aIncludeSingle) {
  fBases->ReferenceClasses(aIncludeSingle);
  fMarks->ReferenceClasses(aIncludeSingle);
}

void TGPOSXXXLookupSub::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractGPOSLookupSub::LoadFromProjectStreamVX13(aStream, aVersion);
  fBases->LoadFromProjectStream(aStream, aVersion);
  fMarks->LoadFromProjectStream(aStream, aVersion);
}

void TGPOSXXXLookupSub::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractGPOSLookupSub::SaveToProjectStreamVX14(aStream);
  fBases->SaveToProjectStream(aStream);
  fMarks->SaveToProjectStream(aStream);
}

TGlyphAnchors& TGPOSXXXLookupSub::Anchors() const { return AnchorsOf(fFeatureSet); }

// The glyph's index in the layout font is used as an id in the font that owns the anchors, so both
// have to number their glyphs alike. Null comes back for a null glyph or an index that font does
// not have.
TGlyphAccess* TGPOSXXXLookupSub::AccessOf(const TGlyphContainer* aGlyph) const {
  if (!aGlyph) return nullptr;
  TFontAccess& glyphs = Anchors().Font().Glyphs();
  const int index = Font().GlyphIndex(aGlyph);
  return glyphs.ValidGlyphId(index) ? glyphs.GlyphAt(index) : nullptr;
}

// An id outside the font yields glyph 0, the .notdef glyph, instead of null.
TGlyphContainer* TGPOSXXXLookupSub::GlyphOfId(int aGlyphId) const {
  const ILayoutFont& font = Font();
  return font.Glyph(font.ValidGlyphId(aGlyphId) ? aGlyphId : 0);
}

void TGPOSXXXLookupSub::BreakClassIn(TGlyphClassReferenceList& aList, TGlyphClass* aClass) {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (int i = aList.Count() - 1; i >= 0; --i) {
    if (aList[i] != aClass) continue;
    aList.Delete(i);
    // Inserting at the same place from the last glyph to the first keeps the glyph order: with X
    // holding a and b, the list A, X, B becomes A, b, B and then A, a, b, B. An empty class just
    // disappears. The outer loop moves down from i, so it does not visit the new entries.
    for (int k = aClass->Count() - 1; k >= 0; --k) aList.Insert(i, classes.ForceByGlyph(aClass->Glyph(k)));
  }
}

// --- mark attachment subtables

TGPOSMarkToXXXLookupSub::TGPOSMarkToXXXLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent)
    : TGPOSXXXLookupSub(aFeatureSet, aParent), fPairs(std::make_unique<TMarkBaseSetAnchorPairList>(aFeatureSet)) {}

TMarkType TGPOSMarkToXXXLookupSub::MarkType() const {
  const auto* lookup = dynamic_cast<const TGPOSMarkToXXXLookup*>(fParent);
  return lookup ? lookup->MarkType() : TMarkType::mtMarkToBase;
}

bool TGPOSMarkToXXXLookupSub::IsMarkToBase() const {
  return fParent && fParent->GetLookupKind() == TLookupKind::lkMarkToBase;
}

void TGPOSMarkToXXXLookupSub::Clear() {
  TGPOSXXXLookupSub::Clear();
  fPairs->Clear();
}

void TGPOSMarkToXXXLookupSub::AssignVX14(const TAbstractFeatureSetObject& aSource) {
  TGPOSXXXLookupSub::AssignVX14(aSource);
  fPairs->AssignVX14(*static_cast<const TGPOSMarkToXXXLookupSub&>(aSource).fPairs);
}

// Attaches the glyph at aIndex, as a mark, to a glyph before it; index 0 has nothing before it and
// is refused. False means that this subtable does not take the glyph. Once a base class and a pair
// are found the answer is true, even if an anchor turns out to be absent.
bool TGPOSMarkToXXXLookupSub::ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int) {
  if (aSegment.AtBreakPoint() || aIndex <= 0 || aIndex >= aSegment.Count() || !fParent) return false;
  const TSegmentPass pass(aSegment);  // keeps the index (and its anchors) while they are used
  const uint16_t flags = fParent->fFlags;
  if (aSegment.IgnoreGlyph(aIndex, flags, fParent->fFilterClass)) return false;
  const TLookupKind kind = fParent->GetLookupKind();
  const int b = aSegment.GetPrecedingBaseGlyph(aIndex, flags, kind, fParent->fFilterClass);
  if (b < 0) return false;
  const TGlyphPositioning& base = *aSegment.Items(b);
  const TGlyphPositioning& mark = *aSegment.Items(aIndex);
  if (kind == TLookupKind::lkMarkToMark) {
    // Marks of different ligature components never attach to each other.
    if (base.fComponentIndex != mark.fComponentIndex) return false;
    // Both components are equal at this point. Different ligatures are let through for component 0
    // when at least one side has a ligature: indices 2 and 0 with component 0 go on, indices 2 and
    // 3 with component 1 stop here.
    if (base.fLigatureIndex != mark.fLigatureIndex &&
        !(mark.fComponentIndex == 0 && (base.fLigatureIndex > 0 || mark.fLigatureIndex > 0)))
      return false;
  }
  const TBaseLayer* layer = aSegment.fLayerInstance;
  TGlyphAnchors& anchors = Anchors();
  // The first base class that holds the base and the first pair whose mark
  // class holds the mark: the pairs do not depend on the base class, so
  // when none holds the mark for the first base class, none does for the
  // others either.
  const TMarkAttachmentIndex& index = aSegment.SubtableIndex<TMarkAttachmentIndex>(this, [&] {
    auto built = std::make_unique<TMarkAttachmentIndex>();
    // Each entry is added in list order, so the number that Of returns is a position in fBases or
    // fPairs. Leaving out an entry here would shift the later accesses to the wrong class or pair.
    for (TGlyphClass* baseClass : *fBases) built->Bases.AddClass(baseClass);
    for (const auto& pair : fPairs->Items()) built->Pairs.AddClass(pair->fMarkClass);
    return built;
  });
  const int baseAt = index.Bases.Of(base.fGlyph);
  if (baseAt < 0) return false;
  const int pairAt = index.Pairs.Of(mark.fGlyph);
  if (pairAt < 0) return false;
  TGlyphClass* baseClass = (*fBases)[baseAt];
  const TMarkBaseSetAnchorPair* pair = (*fPairs)[pairAt];
  int k = 0;
  const TVarAnchorLayerInstance* baseInstance =
      index.Instance(anchors, AccessOf(base.fGlyph), pair->fAnchorClass, false, layer);
  if (kind == TLookupKind::lkMarkToLigature) {
    // Components count from 1 in the run (0: none); a mark that does
    // not belong to this ligature goes with its last component.
    const int last = baseInstance ? baseInstance->Anchors().Count() - 1 : 0;
    k = mark.fLigatureIndex == base.fLigatureIndex && base.fLigatureIndex > 0 && mark.fComponentIndex > 0
            ? std::min(mark.fComponentIndex - 1, std::max(last, 0))
            : std::max(last, 0);
  }
  const TVarAnchorLayerInstance* markInstance =
      index.Instance(anchors, AccessOf(mark.fGlyph), pair->fAnchorClass, true, layer);
  const TOTGPOSAnchor* first = baseInstance ? baseInstance->Anchors().FindAnchor(k) : nullptr;
  const TOTGPOSAnchor* second = markInstance ? markInstance->Anchors().FindAnchor(0) : nullptr;
  // An anchor that is missing or does not exist is passed as null, so the segment is told of the
  // pairing even when there is nothing to position it with.
  aSegment.StoreMark(b, aIndex, baseClass, pair->fMarkClass, base.fGlyph, mark.fGlyph, k,
                     AnchorExists(first) ? first : nullptr, AnchorExists(second) ? second : nullptr, false, false);
  return true;
}

bool TGPOSMarkToXXXLookupSub::AddShapingGlyphs(TGlyphBits& aGlyphs) const {
  for (const auto& pair : fPairs->Items())
    if (pair->fMarkClass) aGlyphs.AddClass(*pair->fMarkClass);
  return true;
}

bool TGPOSMarkToXXXLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const {
  if (&aOther == this) return false;
  const auto* other = dynamic_cast<const TGPOSMarkToXXXLookupSub*>(&aOther);
  if (!other || !fParent || !other->fParent || fParent->GetLookupKind() != other->fParent->GetLookupKind()) return false;
  if (!SameClasses(*fBases, *other->fBases) || !SameClasses(*fMarks, *other->fMarks)) return false;
  if (fPairs->Count() != other->fPairs->Count()) return false;
  for (int i = 0; i < fPairs->Count(); ++i)
    if (!(*fPairs)[i]->Matches(*(*other->fPairs)[i])) return false;
  return true;
}

void TGPOSMarkToXXXLookupSub::AutoClass() {
  MergeSingleBases();
  MergeSingleMarks();
}

// Gathers the glyphs of the single base classes into one class at the end of fBases. The walk
// starts at the end because entries are deleted on the way, and the reversal restores the glyph
// order: single a, class X, single b become X and a class of a and b.
void TGPOSMarkToXXXLookupSub::MergeSingleBases() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  auto merged = classes.AddGlyphClass(TGlyphClassSource::gcsAuto, "");
  for (int i = fBases->Count() - 1; i >= 0; --i) {
    TGlyphClass* c = (*fBases)[i];
    if (!c->IsSingleClass()) continue;
    if (c->Count()) merged->AddGlyph(c->Glyph(0));
    fBases->Delete(i);
  }
  if (merged->Count() == 0) return;
  std::reverse(merged->fGlyphs.begin(), merged->fGlyphs.end());
  TGlyphClass* result = nullptr;
  if (classes.ForceByClass(std::move(merged), result)) classes.CreateUniqueM2XClassName(*result, IsMarkToBase(), true);
  fBases->Add(result);
}

// Singles are merged per anchor class, as a pair gives its mark class one anchor class. With acute
// and grave on T and cedilla on B, in that order, the walk makes the group of B first and then
// that of T, which ends up holding acute before grave. Singles that yield no anchor class share
// the group of null.
void TGPOSMarkToXXXLookupSub::MergeSingleMarks() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  // In order of first appearance (from the end), so that the result is
  // deterministic.
  std::vector<std::pair<TAnchorClass*, std::unique_ptr<TGlyphClass>>> byAnchor;
  for (int i = fMarks->Count() - 1; i >= 0; --i) {
    TGlyphClass* c = (*fMarks)[i];
    if (!c->IsSingleClass()) continue;
    fMarks->Delete(i);
    TAnchorClass* anchor = nullptr;
    fPairs->RemoveByMark(c, anchor);
    auto it = std::find_if(byAnchor.begin(), byAnchor.end(), [&](const auto& e) { return e.first == anchor; });
    if (it == byAnchor.end()) {
      byAnchor.emplace_back(anchor, classes.AddGlyphClass(TGlyphClassSource::gcsAuto, ""));
      it = byAnchor.end() - 1;
    }
    if (c->Count()) it->second->AddGlyph(c->Glyph(0));
  }
  for (auto& [anchor, merged] : byAnchor) {
    std::reverse(merged->fGlyphs.begin(), merged->fGlyphs.end());
    TGlyphClass* result = nullptr;
    if (classes.ForceByClass(std::move(merged), result)) classes.CreateUniqueM2XClassName(*result, IsMarkToBase(), false);
    fPairs->ForceAnchor(result, anchor);
    fMarks->Add(result);
  }
}

// In fBases and fMarks the single classes take the old place; their pairs go to the end of fPairs
// in glyph order. The old pair is removed first because its anchor class is needed for each new
// one. A mark class without a pair ends the method before its entry is touched.
void TGPOSMarkToXXXLookupSub::BreakClass(TGlyphClass* aClass) {
  BreakClassIn(*fBases, aClass);
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (int i = fMarks->Count() - 1; i >= 0; --i) {
    if ((*fMarks)[i] != aClass) continue;
    TAnchorClass* anchor = nullptr;
    if (!fPairs->RemoveByMark(aClass, anchor)) return;
    fMarks->Delete(i);
    for (int k = aClass->Count() - 1; k >= 0; --k) {
      TGlyphClass* single = classes.ForceByGlyph(aClass->Glyph(k));
      fMarks->Insert(i, single);
    }
    for (int k = 0; k < aClass->Count(); ++k) fPairs->ForceAnchor(classes.ForceByGlyph(aClass->Glyph(k)), anchor);
  }
}

void TGPOSMarkToXXXLookupSub::RemoveClass(TGlyphClass* aClass) {
  fBases->RemoveAll(aClass);
  // RemoveByMark deals with one pair, so it is called once for each mark entry taken out.
  while (fMarks->Remove(aClass) >= 0) {
    TAnchorClass* anchor = nullptr;
    fPairs->RemoveByMark(aClass, anchor);
  }
}

void TGPOSMarkToXXXLookupSub::DeleteMarkedGlyphs() {
  fBases->DeleteMarkedGlyphs();
  fMarks->DeleteMarkedGlyphs();
  fPairs->DeleteMarkedClasses();
}

bool TGPOSMarkToXXXLookupSub::GetInputClass(int aIndex, TGlyphClass& aClass) {
  TGPOSXXXLookupSub::GetInputClass(aIndex, aClass);
  for (const auto& pair : fPairs->Items())
    if (pair->fMarkClass) aClass.AddByClass(*pair->fMarkClass);
  return true;
}

void TGPOSMarkToXXXLookupSub::RemoveInvalidItems() {
  TGPOSXXXLookupSub::RemoveInvalidItems();
  fBases->RemoveAll(nullptr);
  fMarks->RemoveAll(nullptr);
  for (int i = fPairs->Count() - 1; i >= 0; --i)
    if (!(*fPairs)[i]->fMarkClass) fPairs->Delete(i);
}

void TGPOSMarkToXXXLookupSub::ReferenceAnchors() {
  TGlyphAnchors& anchors = Anchors();
  // A reference counts up: each base glyph's anchor sets are looked up once
  // for all pairs.
  for (const TGlyphClass* c : *fBases)
    for (const TGlyphContainer* g : c->fGlyphs) {
      TVarAnchorSetList* sets = nullptr;
      // A glyph without anchor sets is skipped. The entries of fBases are used unchecked and must
      // not be null by now, while a pair may lack its mark class.
      if (!anchors.FindByGlyph(AccessOf(g), sets)) continue;
      for (const auto& pair : fPairs->Items())
        if (TVarAnchorSet* set = sets->Find(pair->fAnchorClass, false)) set->Layers().ReferenceAnchor(0);
    }
  for (const auto& pair : fPairs->Items())
    if (pair->fMarkClass)
      for (const TGlyphContainer* g : pair->fMarkClass->fGlyphs)
        anchors.ReferenceAnchor(AccessOf(g), pair->fAnchorClass, true, 0);
}

int TGPOSMarkToXXXLookupSub::MarkGlyphFlags() {
  for (TGlyphClass* c : *fBases)
    if (c) c->MarkGlyphFlagsAll(TGlyphContainerFlag::gfOTLFGPOS);
  for (TGlyphClass* c : *fMarks) {
    if (!c) continue;
    c->SetOTTypeCalc(TGlyphOpenTypeType::gotMark, 0);
    c->MarkGlyphFlagsAll(TGlyphContainerFlag::gfOTLFGPOS);
  }
  return 0;
}

// The mark entry leaves together with its pair, so that it does not stay listed without an anchor
// class. Walking down keeps the positions still to be visited valid.
void TGPOSMarkToXXXLookupSub::RemoveAnchorClass(TAnchorClass* aAnchorClass) {
  for (int i = fPairs->Count() - 1; i >= 0; --i) {
    if ((*fPairs)[i]->fAnchorClass != aAnchorClass) continue;
    fMarks->Remove((*fPairs)[i]->fMarkClass);
    fPairs->Delete(i);
  }
}

void TGPOSMarkToXXXLookupSub::ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew) {
  for (const auto& pair : fPairs->Items())
    if (pair->fAnchorClass == aOld) pair->fAnchorClass = aNew;
}

void TGPOSMarkToXXXLookupSub::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TGPOSXXXLookupSub::LoadFromProjectStreamVX13(aStream, aVersion);
  if (aVersion < 6) {
    // A block that older versions kept: a count and that many integers.
    const int32_t n = ReadItemCount(aStream, 4);
    // A count of 3 skips 12 bytes. The product is formed in 64 bits because four times a large
    // 32-bit count would overflow.
    aStream.Seek(4 * static_cast<int64_t>(n), TSeekOrigin::soCurrent);
  }
  // The list's loader appends, so the old pairs have to go first.
  fPairs->Clear();
  fPairs->LoadFromProjectStream(aStream, aVersion);
}

void TGPOSMarkToXXXLookupSub::SaveToProjectStreamVX14(TStream& aStream) {
  TGPOSXXXLookupSub::SaveToProjectStreamVX14(aStream);
  fPairs->SaveToProjectStream(aStream);
}

void TGPOSMarkToXXXLookupSub::SaveToUndoStream(TStream& aStream) {
  fBases->SaveToUndoStream(aStream);
  fMarks->SaveToUndoStream(aStream);
  SaveItemsToUndoStream(aStream, *fPairs, [](const TMarkBaseSetAnchorPair& p) {
    return p.fMarkClass && p.fMarkClass->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion);
  });
}

void TGPOSMarkToXXXLookupSub::LoadFromUndoStream(TStream& aStream) {
  fBases->LoadFromUndoStream(aStream);
  fMarks->LoadFromUndoStream(aStream);
  LoadItemsFromUndoStream(
      aStream, *fPairs, cPairMinSize,
      [&] { return std::make_unique<TMarkBaseSetAnchorPair>(fFeatureSet, nullptr, nullptr); },
      [&](int aIndex) { RaiseError("Undo/Redo stream error: Anchor Pair index out of bounds (%d)", {aIndex}); });
}

// Counts a reference for each used component of a base, where the inherited method counts
// component 0 alone: three components and two pairs make six references on the base side.
void TGPOSMarkToLigatureLookupSub::ReferenceAnchors() {
  TGlyphAnchors& anchors = Anchors();
  for (const auto& pair : fPairs->Items()) {
    for (const TGlyphClass* c : *fBases)
      for (const TGlyphContainer* g : c->fGlyphs)
        for (int k = 0; k < UsedComponentCount(g); ++k) anchors.ReferenceAnchor(AccessOf(g), pair->fAnchorClass, false, k);
    if (pair->fMarkClass)
      for (const TGlyphContainer* g : pair->fMarkClass->fGlyphs)
        anchors.ReferenceAnchor(AccessOf(g), pair->fAnchorClass, true, 0);
  }
}

int TGPOSMarkToLigatureLookupSub::UsedComponentCount(const TGlyphContainer* aGlyph) const {
  TGlyphAccess* access = AccessOf(aGlyph);
  // At least 1, also for a glyph without an access object, so component 0 is counted for it as for
  // a plain base.
  return access ? std::max(Anchors().Font().LigatureComponentCountUsed(*access), 1) : 1;
}

// --- the lookups

TLookupKind TGPOSMarkToXXXLookup::GetLookupKind() const {
  switch (fMarkType) {
    case TMarkType::mtMarkToBase:
      return TLookupKind::lkMarkToBase;
    case TMarkType::mtMarkToMark:
      return TLookupKind::lkMarkToMark;
    case TMarkType::mtMarkToLigature:
      return TLookupKind::lkMarkToLigature;
  }
  // Reached with a value outside the enumeration. A new mark type needs its own case above, or its
  // lookups end here.
  RaiseError("Unknown lookup type");
}

// Belongs to the extern template declaration in the header: the list's members are compiled here,
// and other users of the header link against them.
template class TFeatureSetObjectList<TMarkBaseSetAnchorPair>;

}  // namespace vf
