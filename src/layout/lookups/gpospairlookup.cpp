/*
 * Positions glyph pairs: a pair joins a first and a second glyph class with value layers for each
 * side, and the first fitting pair in list order wins. A subtable holds such a list and shapes
 * through an index built from it, which leads from two glyphs to their pair without a walk of the
 * list. The index stays in use while the list's change count and the stamps of the classes are
 * unchanged, so code that writes values straight into pairs has to call Changed on the list
 * afterwards. Sorting, removing duplicates and breaking classes prepare the list for saving, and
 * the lookup runs the format check over its subtables before that.
 */
#include "layout/lookups/gpospairlookup.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "font/glyphcontainer.h"
#include "foundation/flathashindex.h"
#include "foundation/stream.h"
#include "layout/flattoclass.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutfont.h"
#include "layout/opentypecoveragetable.h"
#include "layout/opentypefeatureset.h"
#include "layout/tableoptimizer.h"

namespace vf {

namespace {

// A null class gives -1, so a pair that lacks a class still has a sort key and sorts ahead of one
// whose glyph has index 0.
int Primary(const TGlyphClass* aClass) { return aClass ? aClass->PrimaryGlyphIndex() : -1; }

// Class objects already met, by their addresses.
class TSeenClasses {
public:
  // Answers whether aClass was not met before.
  bool Add(const TGlyphClass* aClass) {
    // The address serves as the hash key and the callback compares the pointers themselves. Two
    // class objects with equal glyphs therefore count as two; merging those is the work of
    // TClassContentIndex.
    const uint64_t key = reinterpret_cast<uintptr_t>(aClass);
    if (fSeen.Find(key, [&](const TGlyphClass* aMet) { return aMet == aClass; })) return false;
    fSeen.Add(key, aClass);
    return true;
  }

private:
  TFlatHashIndex<const TGlyphClass> fSeen;
};

}  // namespace

// --- the pair

TGPOSPair::TGPOSPair(TOpenTypeFeatureSet* aFeatureSet, TGlyphClass* aFirst, TGlyphClass* aSecond)
    : TAbstractFeatureSetObject(aFeatureSet),
      fClassFirst(aFirst),
      fClassSecond(aSecond),
      fLayersFirst(aFeatureSet ? aFeatureSet->fValueFont : nullptr),
      fLayersSecond(aFeatureSet ? aFeatureSet->fValueFont : nullptr) {}

// The classes are compared by content and the values of both sides have to agree too. A pair that
// lacks a class matches nothing, not even itself.
bool TGPOSPair::Matches(const TGPOSPair& aPair) const {
  return fClassFirst && fClassSecond && aPair.fClassFirst && aPair.fClassSecond &&
         fClassFirst->Matches(*aPair.fClassFirst) && fClassSecond->Matches(*aPair.fClassSecond) &&
         fLayersFirst->Matches(*aPair.fLayersFirst) && fLayersSecond->Matches(*aPair.fLayersSecond);
}

// Answers whether the pair is plain horizontal kerning on its first glyph, in each layer. Left to
// right only the advance may be set: placement 0 with advance -50 passes. Right to left the
// placement has to move along with it: -50 and -50 pass, 0 and -50 do not.
bool TGPOSPair::IsBasic(bool aRTL) const {
  if (!GetValueFormatsSecond().Empty()) return false;
  for (int i = 0; i < fLayersFirst->Count(); ++i) {
    const TOTGPOSValue& v = (*fLayersFirst)[i].fValue;
    if (v.fYPlacement || v.fYAdvance) return false;
    if (aRTL ? v.fXPlacement != v.fXAdvance : v.fXPlacement != 0) return false;
  }
  return true;
}

// The stronger answer of the two sides wins: drNone with drSome gives drSome, and drSome with
// drAll gives drAll. One side that loses all its masters is enough for drAll, which fits
// DeleteMaster, where a pair goes as soon as either side has no layers left.
TDeleteRange TGPOSPair::ContainsMasterMarkedForDeletion() const {
  const TDeleteRange first = fLayersFirst->ContainsMasterMarkedForDeletion();
  const TDeleteRange second = fLayersSecond->ContainsMasterMarkedForDeletion();
  switch (first) {
    case TDeleteRange::drNone: return second;
    case TDeleteRange::drSome: return second == TDeleteRange::drAll ? TDeleteRange::drAll : TDeleteRange::drSome;
    default: return TDeleteRange::drAll;
  }
}

// Code that reads the first glyph of a class checks this beforehand, since it rules out both a
// null class and one without glyphs.
bool TGPOSPair::IsInvalid() const {
  return !fClassFirst || !fClassSecond || fClassFirst->Count() == 0 || fClassSecond->Count() == 0;
}

// The source's classes may belong to another feature set, so GetClass looks up their counterparts
// in this one's list. The source has to be a TGPOSPair, as the cast does not check it, and
// fFeatureSet must be set.
void TGPOSPair::AssignVX14(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetObject::AssignVX14(aSource);
  const auto& source = static_cast<const TGPOSPair&>(aSource);
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  fClassFirst = source.fClassFirst ? classes.GetClass(source.fClassFirst) : nullptr;
  fClassSecond = source.fClassSecond ? classes.GetClass(source.fClassSecond) : nullptr;
  fLayersFirst->Assign(*source.fLayersFirst);
  fLayersSecond->Assign(*source.fLayersSecond);
}

namespace {

// The masters of a value font in list order, asked once for all the pairs
// of a list.
std::vector<TFontMaster*> MastersOf(const IGPOSValueFont* aFont) {
  std::vector<TFontMaster*> masters;
  if (!aFont) return masters;
  const int count = aFont->MasterCount();
  masters.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) masters.push_back(aFont->Master(i));
  return masters;
}

// TGPOSPair::Rehome with the masters of aFeatureSet's value font.
void RehomePair(TGPOSPair& aPair, TOpenTypeFeatureSet* aFeatureSet, const std::vector<TFontMaster*>& aMasters) {
  // Moves a pair to another feature set in place, where AssignVX14 fills a second pair. The
  // pointers to the old classes are still followed here, so the former feature set's classes have
  // to be alive until this is done.
  TGlyphClassList& classes = aFeatureSet->fGlyphClasses;
  aPair.fClassFirst = aPair.fClassFirst ? classes.GetClass(aPair.fClassFirst) : nullptr;
  aPair.fClassSecond = aPair.fClassSecond ? classes.GetClass(aPair.fClassSecond) : nullptr;
  IGPOSValueFont* font = aFeatureSet->fValueFont;
  for (TGPOSValueLayers* layers : {aPair.fLayersFirst.get(), aPair.fLayersSecond.get()}) {
    // Layers that an assignment would keep as they are, judged by whether their masters are among
    // those of the new font, need no copy: it is enough to point them at that font.
    if (font && layers->KeptByAssign([&](const TFontMaster* aMaster) {
          return std::find(aMasters.begin(), aMasters.end(), aMaster) != aMasters.end();
        })) {
      layers->fFeatureSet = font;
      continue;
    }
    // The copy's mapping of masters between the two views of the font.
    TGPOSValueLayers seen(font);
    // Assign has to read the layers while they still carry their former font, as it maps from that
    // one to the new one. After that the pointer is switched and the mapped layers are taken back.
    seen.Assign(*layers);
    layers->fFeatureSet = font;
    layers->TakeLayers(seen);
  }
  // What a fresh pair starts with; the copy keeps name and comment.
  aPair.fFeatureSet = aFeatureSet;
  // State that belonged to the former feature set is dropped. fItemIndex becomes 0 and not -1,
  // because RemoveDuplicates deletes pairs that carry -1.
  aPair.fUserData.reset();
  aPair.fId234 = 0;
  aPair.fState = TOTFeatureSetStates();
  aPair.fRefCount = 0;
  aPair.fItemIndex = 0;
}

}  // namespace

// Asks the font for its masters again at each call. TakeFrom goes to RehomePair directly, so that
// a long list asks once.
void TGPOSPair::Rehome(TOpenTypeFeatureSet* aFeatureSet) { RehomePair(*this, aFeatureSet, MastersOf(aFeatureSet->fValueFont)); }

void TGPOSPair::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  // The two integers are the ones SaveToProjectStreamVX14 writes from fId234, with -1 for a null
  // class. They are resolved against this feature set's class list, so the classes have to be
  // loaded before the pairs.
  fClassFirst = classes.GetItem(ReadInteger(aStream));
  fClassSecond = classes.GetItem(ReadInteger(aStream));
  for (TGPOSValueLayers* layers : {fLayersFirst.get(), fLayersSecond.get()}) {
    // Streams up to version 10 hold the layers in the older layout. Both sides of a pair use the
    // same one, first side before second.
    if (aVersion <= 10)
      layers->LoadFromStreamVX13(aStream);
    else
      layers->LoadFromStreamVX14(aStream);
  }
}

void TGPOSPair::SaveToProjectStreamVX14(TStream& aStream) {
  // The pair is stored by the numbers of its classes, so the class list has to be numbered before
  // pairs are saved; a stale fId234 would tie the pair to a different class on loading.
  WriteInteger(aStream, fClassFirst ? fClassFirst->fId234 : -1);
  WriteInteger(aStream, fClassSecond ? fClassSecond->fId234 : -1);
  fLayersFirst->SaveToStreamVX14(aStream);
  fLayersSecond->SaveToStreamVX14(aStream);
}

// --- the pair list

bool TGPOSPairList::FindPair(const TGlyphClass& aFirst, const TGlyphClass& aSecond, TGPOSPair*& aPair) const {
  // Classes are compared with Matches and not by address, so a class object that is not in the
  // list's own feature set can be used for the search. The outcome goes into aPair in either case,
  // as null when nothing fits.
  aPair = FindFirst([&](const TGPOSPair& p) {
    return p.fClassFirst && p.fClassSecond && p.fClassFirst->Matches(aFirst) && p.fClassSecond->Matches(aSecond);
  });
  return aPair != nullptr;
}

TValueFormats TGPOSPairList::GetValueFormatsLeft() const {
  TValueFormats formats;
  // The formats are joined over the pairs because the records of a pair subtable share one format
  // per side; a value that one pair uses takes a place in the record of each. An empty list gives
  // the empty set.
  for (const auto& p : fItems) formats = formats | p->GetValueFormatsFirst();
  return formats;
}

TValueFormats TGPOSPairList::GetValueFormatsRight() const {
  TValueFormats formats;
  for (const auto& p : fItems) formats = formats | p->GetValueFormatsSecond();
  return formats;
}

void TGPOSPairList::GetValueFormats(TValueFormats& aLeft, TValueFormats& aRight) const {
  // Both results are emptied first since the loop adds to them, and whatever the caller had in
  // them would otherwise stay. One walk gives what GetValueFormatsLeft and GetValueFormatsRight
  // find in two.
  aLeft = TValueFormats();
  aRight = TValueFormats();
  for (const auto& p : fItems) {
    aLeft = aLeft | p->GetValueFormatsFirst();
    aRight = aRight | p->GetValueFormatsSecond();
  }
}

void TGPOSPairList::AssignVX14(const TGPOSPairList& aSource) {
  // Without this test an assignment to itself would clear the very pairs it is about to copy.
  if (&aSource == this) return;
  Clear();
  for (const auto& source : aSource.Items())
    Add(std::make_unique<TGPOSPair>(fFeatureSet, nullptr, nullptr))->AssignVX14(*source);
}

void TGPOSPairList::TakeFrom(TGPOSPairList& aSource) {
  if (&aSource == this) return;
  // Moving needs two owning lists: a list that merely refers to its pairs has nothing to hand
  // over, and one that does not own would not free what it got. Such lists are copied, which
  // leaves the source as it was.
  if (!OwnsItems() || !aSource.OwnsItems()) {
    AssignVX14(aSource);
    return;
  }
  Clear();
  // The pair objects keep their addresses and change owner, so pointers to them stay good. The
  // source list is left empty and is told so, because an index made from it would otherwise go on
  // pointing at pairs that are now here.
  fItems = std::move(aSource.fItems);
  aSource.fItems.clear();
  aSource.ItemsRemoved();
  const std::vector<TFontMaster*> masters = MastersOf(fFeatureSet->fValueFont);
  // The pairs still point at the classes and the font of the source's feature set until they are
  // rehomed, so nothing may read them in between.
  for (const auto& pair : fItems) RehomePair(*pair, fFeatureSet, masters);
  Changed();
}

namespace {

// The members of a class list by their glyphs: AddUnique's answer found
// through a hash of the glyphs, so that collecting the classes of many
// pairs does not compare every new class with every member.
class TClassContentIndex {
public:
  // Members that are in the list already are entered too, so they are found as duplicates later.
  // From here on additions have to go through AddUnique, or the index would not know of them.
  explicit TClassContentIndex(TGlyphClassReferenceList& aList) : fList(aList) {
    for (int i = 0; i < aList.Count(); ++i) fAt.emplace(Hash(*aList[i]), i);
  }
  void AddUnique(TGlyphClass* aClass) {
    const size_t hash = Hash(*aClass);
    // An equal hash only names candidates; Matches decides, so two different classes that share a
    // hash are both kept.
    const auto [from, to] = fAt.equal_range(hash);
    for (auto it = from; it != to; ++it)
      if (fList[it->second]->Matches(*aClass)) return;
    fAt.emplace(hash, fList.Add(aClass));
  }

private:
  static size_t Hash(const TGlyphClass& aClass) {
    // Works from the number of glyphs and their addresses in list order. The result holds for this
    // run of the program only and must not be stored, and a class must not change its glyphs while
    // it is in the index.
    size_t hash = aClass.fGlyphs.size();
    for (const TGlyphContainer* g : aClass.fGlyphs)
      hash = (hash ^ std::hash<const void*>()(g)) * 0x100000001b3ULL + (hash >> 29);
    return hash;
  }
  TGlyphClassReferenceList& fList;
  std::unordered_multimap<size_t, int> fAt;
};

}  // namespace

void TGPOSPairList::CollectClasses(TGlyphClassReferenceList& aFirstClasses,
                                   TGlyphClassReferenceList& aSecondClasses) const {
  // Class 0 goes first into both lists, before the content indexes are built over them.
  // FindOverlap relies on that place when it starts its scans at 1.
  TGlyphClass* class0 = fFeatureSet->fGlyphClasses.Class0();
  aFirstClasses.Add(class0);
  aSecondClasses.Add(class0);
  // A class object is looked up once: the one of the pair before at no cost
  // (a run of one first class), others through a table of the objects seen.
  TSeenClasses seenFirst, seenSecond;
  TClassContentIndex firsts(aFirstClasses), seconds(aSecondClasses);
  const TGlyphClass* previousFirst = nullptr;
  for (const auto& p : fItems) {
    // The cheapest test comes first: a null class, then the class of the pair before, then the
    // objects already seen, and only then the comparison by glyphs. Second classes change from
    // pair to pair, so they do without the run test.
    if (p->fClassFirst && p->fClassFirst != previousFirst && seenFirst.Add(p->fClassFirst))
      firsts.AddUnique(p->fClassFirst);
    previousFirst = p->fClassFirst;
    if (p->fClassSecond && seenSecond.Add(p->fClassSecond)) seconds.AddUnique(p->fClassSecond);
  }
}

void TGPOSPairList::BuildCoverageTable(TOpenTypeCoverageTable& aCoverage) const {
  aCoverage.Clear();
  // Drops repeats that follow each other directly: for the indexes 5, 5, 7, 5 the table gets Add
  // for 5, 7 and 5. Nothing here sorts the glyphs or finds repeats further apart.
  int previous = -1;
  // A single glyph class right after itself adds nothing.
  const TGlyphClass* previousClass = nullptr;
  for (const auto& p : fItems) {
    if (!p->fClassFirst) continue;
    if (p->fClassFirst == previousClass && p->fClassFirst->fGlyphs.size() == 1) continue;
    previousClass = p->fClassFirst;
    const ILayoutFont& font = p->fClassFirst->Font();
    for (const TGlyphContainer* g : p->fClassFirst->fGlyphs) {
      const int index = font.GlyphIndex(g);
      if (index != previous) aCoverage.Add(static_cast<GlyphID>(index));
      previous = index;
    }
  }
}

void TGPOSPairList::DeleteMarkedGlyphs() {
  const auto marked = [](const TGlyphClass* c) { return c && c->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion); };
  // Runs from the end because Delete moves the later pairs down; going forward, the pair after a
  // deleted one would be skipped.
  for (int i = Count() - 1; i >= 0; --i)
    if (marked(fItems[static_cast<size_t>(i)]->fClassFirst) || marked(fItems[static_cast<size_t>(i)]->fClassSecond))
      Delete(i);
}

void TGPOSPairList::RebuildIds() {
  TFeatureSetObjectList<TGPOSPair>::RebuildIds();
  // Each pair's place becomes its fItemIndex. This also wipes the -1 that marks duplicates, so
  // numbering has to come before a sort and not between the sort and RemoveDuplicates.
  for (int i = 0; i < Count(); ++i) fItems[static_cast<size_t>(i)]->fItemIndex = i;
}

void TGPOSPairList::SortByGlyphIndex() {
  // Pairs are ordered by the main glyph of the first class and then of the second: (5, 9) comes
  // before (5, 12), and that before (6, 0). Larger classes are represented by that one glyph, so
  // their other members have no say in the order.
  SortMarkingDuplicates(*this, [](const TGPOSPair& p) {
    return std::pair<int, int>(Primary(p.fClassFirst), Primary(p.fClassSecond));
  });
  Changed();
}

// True when the keys rise from pair to pair, which means that a sort would move nothing and no two
// keys are equal. (3, 7), (3, 9), (4, 1) passes, while (3, 7) twice fails. An empty list passes.
// Invalid pairs are let through the glyph pair test but still take part with their key.
bool TGPOSPairList::InStrictOrder(bool aGlyphPairsOnly) const {
  std::pair<int, int> previous;
  bool first = true;
  // A run of pairs of one first class (the usual list) reads its glyph once.
  const TGlyphClass* previousFirst = nullptr;
  for (const auto& p : fItems) {
    if (aGlyphPairsOnly && !p->IsInvalid() && !p->IsGlyphPair()) return false;
    // The test of first is needed because previousFirst starts as null: a null first class at the
    // head of the list would otherwise take the 0 that previous was made with instead of -1.
    const int firstIndex = !first && p->fClassFirst == previousFirst ? previous.first : Primary(p->fClassFirst);
    const std::pair<int, int> key(firstIndex, Primary(p->fClassSecond));
    if (!first && !(previous < key)) return false;
    previous = key;
    previousFirst = p->fClassFirst;
    first = false;
  }
  return true;
}

void TGPOSPairList::RemoveDuplicates() {
  // Works on the marks that SortByGlyphIndex leaves, so it has to follow a sort with no
  // renumbering in between.
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->fItemIndex == -1) Delete(i);
}

void TGPOSPairList::RemoveInvalidItems() {
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->IsInvalid()) Delete(i);
}

void TGPOSPairList::ReferenceClasses(bool aIncludeSingle) {
  // Unless single classes are asked for, a class of one glyph counts only when it comes from the
  // font or the user. Callers test for null first, as c is followed here.
  const auto counts = [&](const TGlyphClass* c) {
    return aIncludeSingle || !c->IsSingleClass() || c->fSource == TGlyphClassSource::gcsFont ||
           c->fSource == TGlyphClassSource::gcsUser;
  };
  // A class is referenced once for each side it stands on in each pair, so a class used as first
  // and second of one pair gets two references.
  for (const auto& p : fItems)
    for (TGlyphClass* c : {p->fClassFirst, p->fClassSecond})
      if (c && counts(c)) c->Reference();
}

bool TGPOSPairList::HasSecondValues() const {
  // A value set has format bits exactly when some layer is not empty.
  for (const auto& p : fItems)
    if (!p->fLayersSecond->AllEmpty()) return true;
  return false;
}

uint64_t TGPOSPairList::NewStamp() {
  // The first stamp is 1, which leaves 0 free to mean that there is no stamp; CheckPairIndex
  // stores 0 in that sense. Relaxed order is enough, since the numbers just have to differ and
  // publish no other data.
  static std::atomic<uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TGPOSPairList::AppendFrom(TGPOSPairList& aSource) {
  // The pairs move over as they are, with their class and font pointers unchanged, so both lists
  // have to belong to one feature set. aSource must be a different list, because fItems grows
  // while aSource's pairs are walked.
  for (auto& p : aSource.fItems) fItems.push_back(std::move(p));
  aSource.fItems.clear();
  aSource.ItemsRemoved();
  Changed();
}

// --- the index by first glyph

TGPOSPairIndex::TGPOSPairIndex(const TGPOSPairList& aPairs)
    : fHasSecondValues(aPairs.HasSecondValues()),
      fList(&aPairs),
      fChangeCount(aPairs.ChangeCount()),
      fClassGeneration(TGlyphClass::Generation()) {
  {
    // Collects the glyphs of the first classes, each once and in order of first appearance, for
    // FirstClassGlyphs. Pairs without a second class count here, unlike in the tables below.
    std::unordered_set<const TGlyphClass*> firsts;
    std::unordered_set<const TGlyphContainer*> glyphs;
    for (const auto& p : aPairs.Items())
      if (p->fClassFirst && firsts.insert(p->fClassFirst).second)
        for (const TGlyphContainer* g : p->fClassFirst->fGlyphs)
          if (glyphs.insert(g).second) fFirstClassGlyphs.push_back(g);
  }
  std::unordered_set<const TGlyphClass*> listed;
  // The two sides are numbered separately, so first classes give the rows and second classes the
  // columns of the table without gaps. A class used on both sides has two numbers but one entry in
  // fClasses.
  std::unordered_map<const TGlyphClass*, uint32_t> numbers[2];  // as first, as second class
  std::unordered_map<const TGlyphContainer*, TFirstGlyph> firstGlyphs;
  std::unordered_map<const TGlyphContainer*, std::vector<TNumberedClass>> secondClasses;
  const auto remember = [&](const TGlyphClass* aClass, int aSide) {
    // The size is read before the insertion, so the classes of a side get 0, 1, 2 and so on in the
    // order they are met.
    const auto [at, added] = numbers[aSide].try_emplace(aClass, static_cast<uint32_t>(numbers[aSide].size()));
    if (!added) return at->second;
    // The stamp is noted so that ClassesCurrent can tell later whether this class has changed
    // since.
    if (listed.insert(aClass).second) fClasses.push_back({aClass, aClass->ChangeStamp()});
    // A glyph twice in the class still lists the class once.
    const TNumberedClass numbered{aClass, at->second};
    for (const TGlyphContainer* g : aClass->fGlyphs) {
      std::vector<TNumberedClass>& of = aSide == 0 ? firstGlyphs[g].Classes : secondClasses[g];
      if (of.empty() || of.back().Class != aClass) of.push_back(numbered);
    }
    return at->second;
  };
  // The classes first: their numbers size the table of class pairs.
  size_t pairCount = 0;
  for (const auto& p : aPairs.Items()) {
    if (!p->fClassFirst || !p->fClassSecond) continue;
    ++pairCount;
    remember(p->fClassFirst, 0);
    remember(p->fClassSecond, 1);
  }
  // Class kerning fills most of its table: a row per first class, a column
  // per second class, found without hashing.
  const uint64_t tableSize = uint64_t{numbers[0].size()} * numbers[1].size();
  // The table is used when it is not much larger than the pairs call for. With 1000 pairs up to
  // 8096 cells are allowed: 100 first by 80 second classes make 8000 and get a table, 100 by 81
  // make 8100 and go to the hash map. The last test is there because a cell holds the number of a
  // pair in 32 bits.
  if (tableSize > 0 && tableSize <= 4 * uint64_t{pairCount} + 4096 && pairCount < UINT32_MAX) {
    fSecondCount = static_cast<uint32_t>(numbers[1].size());
    fCellTable.assign(static_cast<size_t>(tableSize), 0);
  }
  // Pairs of one first class come in runs: its glyphs' lists and its row
  // are found once a run.
  const TGlyphClass* runClass = nullptr;
  // Pointers into the map's values stay valid when an unordered_map grows, and the first pass has
  // already made the entries for these glyphs. The lists must not be used any more once the
  // entries are moved out further down.
  std::vector<std::vector<TGPOSPair*>*> runLists;
  uint32_t* row = nullptr;
  size_t position = 0;
  for (const auto& p : aPairs.Items()) {
    ++position;
    if (!p->fClassFirst || !p->fClassSecond) continue;
    fHasClassPairs = fHasClassPairs || !p->IsGlyphPair();
    if (p->fClassFirst != runClass) {
      runClass = p->fClassFirst;
      runLists.clear();
      for (const TGlyphContainer* g : runClass->fGlyphs) runLists.push_back(&firstGlyphs[g].Pairs);
      // row stays null for the whole loop when the hash map was chosen, and that is what the
      // branch below goes by.
      if (!fCellTable.empty()) row = fCellTable.data() + size_t{numbers[0].at(runClass)} * fSecondCount;
    }
    // The first pair of two classes stands for them.
    if (row) {
      // A cell holds the pair's place in fCellPairs counted from 1, with 0 for no pair. The pairs
      // are visited in list order, so a smaller cell means an earlier pair; Match depends on that.
      uint32_t& cell = row[numbers[1].at(p->fClassSecond)];
      if (cell == 0) {
        fCellPairs.push_back(p.get());
        cell = static_cast<uint32_t>(fCellPairs.size());
      }
    } else {
      // try_emplace leaves an existing entry alone, so the earliest pair of two classes stays. The
      // position is kept with it because Match has to compare entries from different class pairs.
      fCells.try_emplace({p->fClassFirst, p->fClassSecond}, position, p.get());
    }
    // A glyph twice in the class still lists the pair once.
    for (std::vector<TGPOSPair*>* list : runLists)
      if (list->empty() || list->back() != p.get()) list->push_back(p.get());
  }
  // The glyphs' entries into their table.
  const size_t glyphCount = firstGlyphs.size() + secondClasses.size();
  // The size is a power of two and at least twice the number of entries, so free slots remain and
  // a probe comes to an end. With 100 first and 60 second glyphs, 320 is needed and 512 is taken;
  // the shift becomes 64 - 9 = 55, which leaves nine bits, 0 to 511. Glyphs found on both sides
  // are counted twice, which just makes the table roomier.
  size_t glyphTableSize = 4;
  while (glyphTableSize < 2 * glyphCount) glyphTableSize *= 2;
  fGlyphTable.resize(glyphTableSize);
  fGlyphShift = 64 - std::countr_zero(glyphTableSize);
  const auto entry = [&](const TGlyphContainer* aGlyph) -> TGlyphEntry& {
    // A null glyph cannot go into the table, where null marks a free slot, so it has an entry of
    // its own.
    if (!aGlyph) return fNullGlyph;
    const size_t mask = glyphTableSize - 1;
    // Starts at the glyph's slot and goes on to the next one while others hold it, wrapping at the
    // end. The first free slot is claimed for the glyph, so both loops below reach the same entry
    // for a glyph that stands on both sides.
    for (size_t i = Slot(aGlyph);; i = (i + 1) & mask) {
      TGlyphEntry& e = fGlyphTable[i];
      if (!e.Glyph) e.Glyph = aGlyph;
      if (e.Glyph == aGlyph) return e;
    }
  };
  fFirstGlyphs.reserve(firstGlyphs.size());
  for (auto& [glyph, first] : firstGlyphs) {
    fFirstGlyphs.push_back(std::move(first));
    // Numbers are taken after the push and so count from 1, which leaves 0 in an entry for a glyph
    // that does not occur on that side.
    entry(glyph).First = static_cast<uint32_t>(fFirstGlyphs.size());
  }
  fSecondClasses.reserve(secondClasses.size());
  for (auto& [glyph, classes] : secondClasses) {
    fSecondClasses.push_back(std::move(classes));
    entry(glyph).Second = static_cast<uint32_t>(fSecondClasses.size());
  }
}

// Gives the earliest pair in list order whose classes hold the two glyphs. It sets out from the
// classes of each glyph and looks up their combinations; all three ways below have to agree on
// that earliest pair.
const TGPOSPair* TGPOSPairIndex::Match(const TGlyphContainer* aFirst, const TGlyphContainer* aSecond) const {
  const TGlyphEntry* firstEntry = Find(aFirst);
  if (!firstEntry || !firstEntry->First) return nullptr;
  const TGlyphEntry* secondEntry = Find(aSecond);
  if (!secondEntry || !secondEntry->Second) return nullptr;
  const TFirstGlyph& first = fFirstGlyphs[firstEntry->First - 1];
  const std::vector<TNumberedClass>& seconds = fSecondClasses[secondEntry->Second - 1];
  const std::vector<TGPOSPair*>& pairs = first.Pairs;
  const std::vector<TNumberedClass>& firsts = first.Classes;
  // Glyphs in very many classes: the glyph's pairs are walked instead.
  if (firsts.size() * seconds.size() > pairs.size()) {
    for (const TGPOSPair* p : pairs)
      if (p->fClassSecond->ContainsGlyph(aSecond)) return p;
    return nullptr;
  }
  if (!fCellTable.empty()) {
    uint32_t at = 0;
    for (const TNumberedClass& f : firsts) {
      const uint32_t* row = fCellTable.data() + size_t{f.Number} * fSecondCount;
      for (const TNumberedClass& s : seconds) {
        const uint32_t cell = row[s.Number];
        // The smallest cell that is not 0 belongs to the earliest pair. Cells 0, 7 and 3 give 3,
        // which is fCellPairs[2].
        if (cell != 0 && (at == 0 || cell < at)) at = cell;
      }
    }
    return at == 0 ? nullptr : fCellPairs[at - 1];
  }
  const TGPOSPair* found = nullptr;
  size_t at = 0;
  for (const TNumberedClass& f : firsts)
    for (const TNumberedClass& s : seconds) {
      const auto cell = fCells.find({f.Class, s.Class});
      // The same choice by list position for the hash map. The test of found lets the first hit in
      // whatever its position, as at has no meaning before that.
      if (cell != fCells.end() && (!found || cell->second.first < at)) std::tie(at, found) = cell->second;
    }
  return found;
}

bool TGPOSPairIndex::ClassesCurrent() const {
  for (const TClassState& state : fClasses)
    if (state.Class->ChangeStamp() != state.Stamp) return false;
  return true;
}

void TGPOSPairList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  // A pair holds at least two classes and two layer counts.
  const int32_t count = ReadItemCount(aStream, 16);
  // Adds to what the list holds, so the caller clears it first. Each pair joins the list before it
  // is read; if reading throws, the list keeps a pair that is not filled completely.
  for (int32_t i = 0; i < count; ++i)
    Add(std::make_unique<TGPOSPair>(fFeatureSet, nullptr, nullptr))->LoadFromProjectStreamVX13(aStream, aVersion);
}

void TGPOSPairList::SaveToProjectStream(TStream& aStream) {
  WriteInteger(aStream, Count());
  for (const auto& p : fItems) p->SaveToProjectStreamVX14(aStream);
}

// --- the subtable

TGPOSPairLookupSub::TGPOSPairLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent)
    : TAbstractGPOSLookupSub(aFeatureSet, aParent), fItems(std::make_unique<TGPOSPairList>(aFeatureSet)) {}

TGPOSPair* TGPOSPairLookupSub::AddPair(TGlyphClass* aFirst, TGlyphClass* aSecond) {
  // The list owns the new pair and the returned pointer is on loan: it ends with the pair's
  // removal from the list.
  return fItems->Add(std::make_unique<TGPOSPair>(fFeatureSet, aFirst, aSecond));
}

int TGPOSPairLookupSub::GetFullItemCount() const {
  // Counts glyph pairs and not list entries: a pair of classes with 3 and 4 glyphs adds 12. Glyph
  // pairs covered by several entries are counted each time.
  int total = 0;
  for (const auto& p : fItems->Items())
    if (p->fClassFirst && p->fClassSecond) total += p->fClassFirst->Count() * p->fClassSecond->Count();
  return total;
}

bool TGPOSPairLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const {
  // A subtable does not match itself, so a search for an equal one among its neighbours does not
  // stop at the subtable it started from. The pairs are compared place by place, and the same
  // pairs in another order do not match.
  if (&aOther == this) return false;
  const auto* other = dynamic_cast<const TGPOSPairLookupSub*>(&aOther);
  if (!other || !fParent || !other->fParent || fParent->GetLookupKind() != other->fParent->GetLookupKind()) return false;
  if (fItems->Count() != other->fItems->Count()) return false;
  for (int i = 0; i < fItems->Count(); ++i)
    if (!(*fItems)[i]->Matches(*(*other->fItems)[i])) return false;
  return true;
}

bool TGPOSPairLookupSub::ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int) {
  if (aSegment.AtBreakPoint()) return false;
  const uint16_t flags = fParent ? fParent->fFlags : 0;
  const TGlyphClass* filter = fParent ? fParent->fFilterClass : nullptr;
  // A pair needs a glyph after aIndex, so the last possible start in a run of 5 is 3. An ignored
  // glyph cannot start a pair.
  if (aIndex < 0 || aIndex > aSegment.Count() - 2 || aSegment.IgnoreGlyph(aIndex, flags, filter)) return false;
  if (aSegment.GetOperateRangeActive() && aSegment.fOperateRangeLength < 2) return false;
  // The second glyph is the next one the lookup's flags do not ignore, so it need not be next to
  // the first, for instance when marks in between are skipped.
  const int next = aSegment.GetNextCompGlyph(aIndex, flags, filter);
  if (next < 0) return false;
  TGlyphContainer* first = aSegment.Items(aIndex)->fGlyph;
  TGlyphContainer* second = aSegment.Items(next)->fGlyph;
  // The first pair in list order whose first class holds the first glyph
  // and whose second class holds the second glyph applies.
  const TGPOSPairIndex& index = PairIndex();
  if (const TGPOSPair* p = index.Match(first, second)) {
    TGPOSValueReader values(aSegment.fLayerInstance);
    const TOTGPOSValue firstValue = values.Value(*p->fLayersFirst);
    // HasSecondValues speaks for the whole subtable and not for p: one pair with a second value
    // makes it true for the others too, as the second format belongs to the subtable.
    aSegment.StorePair(aIndex, next, index.HasSecondValues(), values.Value(*p->fLayersSecond), firstValue, second,
                       first, *p);
    return true;
  }
  const std::vector<TGPOSPair*>* pairs = index.PairsOf(first);
  // back() needs a list that is not empty. The index makes a glyph's entry just for pairs with
  // both classes and then puts those pairs into it, so a list that exists has at least one.
  const TGlyphClass* lastFirst = pairs ? pairs->back()->fClassFirst : nullptr;
  // Without a match: the first class of the last of the glyph's pairs.
  const bool classBased = !fPairPosFormat1 && index.HasClassPairs();
  // False lets the lookup try its next subtable. With class pairs and a first glyph A that has a
  // pair with V but none with X, the sequence A X returns true without any value stored, and later
  // subtables do not see it.
  if (!classBased || !lastFirst) return false;
  // A format 2 subtable covers the first glyph, which ends the lookup's search.
  if (aSegment.WantsTraceTexts())
    aSegment.StoreInfo(SafeFormat("Class based match for first %s - Index %d : %s",
                                  {lastFirst->DisplayName(), aIndex, Font().GlyphName(first)}));
  return true;
}

bool TGPOSPairLookupSub::AddShapingGlyphs(TGlyphBits& aGlyphs) const {
  // From the pair index, which is kept while the pairs and their classes
  // stay as they are; the glyphs' indexes are read now.
  const TGPOSPairIndex& index = const_cast<TGPOSPairLookupSub*>(this)->PairIndex();
  for (const TGlyphContainer* glyph : index.FirstClassGlyphs()) aGlyphs.Add(glyph ? glyph->fGlyphIndex : -1);
  return true;
}

const TGPOSPairIndex& TGPOSPairLookupSub::PairIndex() {
  // The keys first: matching keys were stored after the index they stand for.
  if (fCurrentChangeCount.load(std::memory_order_acquire) == fItems->ChangeCount() &&
      fCurrentGeneration.load(std::memory_order_acquire) == TGlyphClass::Generation())
    if (const TGPOSPairIndex* index = fCurrentPairIndex.load(std::memory_order_acquire)) return *index;
  return CheckPairIndex();
}

const TGPOSPairIndex& TGPOSPairLookupSub::CheckPairIndex() {
  std::lock_guard<std::mutex> guard(fPairIndexLock);
  // Read before the classes are compared: a class changed meanwhile leaves
  // the keys behind, and the next call looks again.
  const uint64_t generation = TGlyphClass::Generation();
  // The list is compared first, and the class pointers kept in the index are followed only when it
  // is still the same one. The generation moves with a change to classes anywhere, so when it
  // differs, the stamps tell whether this subtable's classes are concerned.
  const bool current = fPairIndex && fPairIndex->Indexes(*fItems) &&
                       (generation == fCurrentGeneration.load(std::memory_order_relaxed) || fPairIndex->ClassesCurrent());
  if (!current) {
    // The keys are cleared before the old index goes, so that they do not vouch for an index that
    // is being replaced.
    fCurrentChangeCount.store(0, std::memory_order_relaxed);
    fCurrentGeneration.store(0, std::memory_order_relaxed);
    fPairIndex = std::make_unique<const TGPOSPairIndex>(*fItems);
    fCurrentPairIndex.store(fPairIndex.get(), std::memory_order_release);
  }
  // A new index brings the generation it read before it walked the classes, so a class changed
  // during the build makes the next call check again.
  fCurrentGeneration.store(current ? generation : fPairIndex->ClassGeneration(), std::memory_order_release);
  // Stored last, and read first in PairIndex: a reader that sees this count also sees the index
  // and the generation stored before it.
  fCurrentChangeCount.store(fItems->ChangeCount(), std::memory_order_release);
  return *fPairIndex;
}

// Position 0 is the first glyph and 1 the second; a pair lookup has no others. The glyphs are
// added to whatever aClass already holds.
bool TGPOSPairLookupSub::GetInputClass(int aIndex, TGlyphClass& aClass) {
  if (aIndex != 0 && aIndex != 1) return false;
  for (const auto& p : fItems->Items())
    if (const TGlyphClass* c = aIndex == 0 ? p->fClassFirst : p->fClassSecond) aClass.AddByClass(*c);
  return true;
}

void TGPOSPairLookupSub::AutoClass() {
  // Glyph pairs alone let a first glyph without a pair here go on to the
  // lookup's next subtables; class pairs end the search there. So what those
  // give the glyphs of this subtable joins it first, as glyph pairs after its
  // own.
  bool classes = false;
  // Settled before BreakReferencedClasses runs, so it tells how the subtable shaped before that
  // call changed anything.
  for (const auto& p : fItems->Items()) classes = classes || !p->IsGlyphPair();
  BreakReferencedClasses();
  if (!classes && !fPairPosFormat1) TakeOverLaterPairs();
  // The numbering follows TakeOverLaterPairs so that the taken pairs get numbers after the
  // subtable's own. The sort then marks duplicates and RemoveDuplicates needs those marks, so
  // these three steps have to stay in this order.
  fItems->RebuildIds();
  fItems->SortByGlyphIndex();
  fItems->RemoveDuplicates();
  fItems->SortByGlyphIndex();
  TAdvancedPairToClassKernConverter(fFeatureSet).ConvertPairLookupSub(*this);
  SortItems();
}

void TGPOSPairLookupSub::TakeOverLaterPairs() {
  if (!fParent) return;
  TFeatureSetLookupSubList& subs = fParent->SubTables();
  const int at = subs.IndexOf(this);
  // Without a subtable after this one there is nothing to take over.
  if (at < 0 || at + 1 >= subs.Count()) return;
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  struct TGlyphPairHash {
    size_t operator()(const std::pair<const TGlyphContainer*, const TGlyphContainer*>& aKey) const {
      return std::hash<const void*>()(aKey.first) * 31 + std::hash<const void*>()(aKey.second);
    }
  };
  // Glyph pairs that have their values already. The first to enter one here wins, which is the
  // order in which the subtables would have been searched.
  std::unordered_set<std::pair<const TGlyphContainer*, const TGlyphContainer*>, TGlyphPairHash> known;
  // The first glyphs still searching, each once.
  std::unordered_set<const TGlyphContainer*> searching;
  for (const auto& p : fItems->Items()) {
    if (p->IsInvalid()) continue;
    // Reads one glyph per class, which is enough because AutoClass comes here only when the
    // subtable had glyph pairs alone.
    searching.insert(p->fClassFirst->fGlyphs[0]);
    known.emplace(p->fClassFirst->fGlyphs[0], p->fClassSecond->fGlyphs[0]);
  }
  std::vector<std::unique_ptr<TGPOSPair>> taken;
  for (int i = at + 1; i < subs.Count() && !searching.empty(); ++i) {
    const auto* later = dynamic_cast<const TGPOSPairLookupSub*>(subs[i]);
    if (!later) continue;
    bool ends = !later->fPairPosFormat1;
    // The same condition as classBased in ApplyToRunAt: a subtable with class pairs and no forced
    // format 1 ends the search for the first glyphs it covers. The two have to be kept in step.
    if (ends) {
      ends = false;
      for (const auto& p : later->Items().Items()) ends = ends || !p->IsGlyphPair();
    }
    // Glyphs are gathered here and leave the search after the whole subtable, because further
    // pairs of this same subtable still count for them.
    std::unordered_set<const TGlyphContainer*> ended;
    for (const auto& p : later->Items().Items()) {
      if (p->IsInvalid()) continue;
      for (TGlyphContainer* first : p->fClassFirst->fGlyphs) {
        if (!first || !searching.count(first)) continue;
        if (ends) ended.insert(first);
        for (TGlyphContainer* second : p->fClassSecond->fGlyphs) {
          // emplace tests and records in one step. If this subtable has A V, a later pair of {A,
          // B} and {V, W} gives just A W: A V is known, and B does not start a pair here.
          if (!second || !known.emplace(first, second).second) continue;
          auto created = std::make_unique<TGPOSPair>(fFeatureSet, classes.ForceByGlyph(first), classes.ForceByGlyph(second));
          created->fLayersFirst->Assign(*p->fLayersFirst);
          created->fLayersSecond->Assign(*p->fLayersSecond);
          taken.push_back(std::move(created));
        }
      }
    }
    for (const TGlyphContainer* g : ended) searching.erase(g);
  }
  for (auto& p : taken) fItems->Add(std::move(p));
}

void TGPOSPairLookupSub::BreakClass(TGlyphClass* aClass) {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (int i = fItems->Count() - 1; i >= 0; --i) {
    const TGPOSPair& p = *(*fItems)[i];
    if (p.fClassFirst != aClass && p.fClassSecond != aClass) continue;
    // Extract hands over the pair, so its classes and layers can be read while the list already
    // changes. The new pairs go to the end of the list, beyond the places this backward loop has
    // yet to visit. Classes of 2 and 3 glyphs make 6 pairs.
    std::unique_ptr<TGPOSPair> old = fItems->Extract(i);
    for (int a = old->fClassFirst->Count() - 1; a >= 0; --a)
      for (int b = old->fClassSecond->Count() - 1; b >= 0; --b) {
        TGPOSPair* created =
            AddPair(classes.ForceByGlyph(old->fClassFirst->Glyph(a)), classes.ForceByGlyph(old->fClassSecond->Glyph(b)));
        created->fLayersFirst->Assign(*old->fLayersFirst);
        created->fLayersSecond->Assign(*old->fLayersSecond);
      }
  }
}

void TGPOSPairLookupSub::BreakAllItems() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (int i = fItems->Count() - 1; i >= 0; --i) {
    if ((*fItems)[i]->IsInvalid() || (*fItems)[i]->IsGlyphPair()) continue;
    std::unique_ptr<TGPOSPair> old = fItems->Extract(i);
    // Counting down while inserting at the same place gives rising order: for 2 by 2 glyphs the
    // list ends up with 0 0, 0 1, 1 0, 1 1 where the old pair stood. Unlike in BreakClass the
    // pairs keep its rank, which matters as the first match applies.
    for (int a = old->fClassFirst->Count() - 1; a >= 0; --a)
      for (int b = old->fClassSecond->Count() - 1; b >= 0; --b) {
        auto created = std::make_unique<TGPOSPair>(fFeatureSet, classes.ForceByGlyph(old->fClassFirst->Glyph(a)),
                                                   classes.ForceByGlyph(old->fClassSecond->Glyph(b)));
        created->fLayersFirst->Assign(*old->fLayersFirst);
        created->fLayersSecond->Assign(*old->fLayersSecond);
        fItems->Insert(i, std::move(created));
      }
  }
}

void TGPOSPairLookupSub::RemoveClass(TGlyphClass* aClass) {
  // Pairs are found by the address of the class, so a different class object with the same glyphs
  // keeps its pairs.
  for (int i = fItems->Count() - 1; i >= 0; --i)
    if ((*fItems)[i]->fClassFirst == aClass || (*fItems)[i]->fClassSecond == aClass) fItems->Delete(i);
}

void TGPOSPairLookupSub::ClearValues() {
  for (const auto& p : fItems->Items()) {
    p->fLayersFirst->ClearValues();
    p->fLayersSecond->ClearValues();
  }
  // The values were written through the pairs, which the list does not notice. Its index also
  // remembers whether there are second values, so it has to be made anew; the methods below call
  // Changed for the same reason.
  fItems->Changed();
}

void TGPOSPairLookupSub::ForceDefault(TFontMaster* aMaster) {
  for (const auto& p : fItems->Items()) {
    p->fLayersFirst->ForceDefault(aMaster);
    p->fLayersSecond->ForceDefault(aMaster);
  }
  fItems->Changed();
}

void TGPOSPairLookupSub::ForceIntersections() {
  for (const auto& p : fItems->Items()) {
    p->fLayersFirst->ForceIntersections();
    p->fLayersSecond->ForceIntersections();
  }
  fItems->Changed();
}

void TGPOSPairLookupSub::DeleteVarLayers() {
  for (const auto& p : fItems->Items()) {
    p->fLayersFirst->DeleteVarLayers();
    p->fLayersSecond->DeleteVarLayers();
  }
  fItems->Changed();
}

void TGPOSPairLookupSub::Reinterpolate(TFontMaster* aMaster) {
  for (const auto& p : fItems->Items()) {
    p->fLayersFirst->Reinterpolate(aMaster);
    p->fLayersSecond->Reinterpolate(aMaster);
  }
  fItems->Changed();
}

void TGPOSPairLookupSub::DeleteMaster(TFontMaster* aMaster) {
  for (int i = fItems->Count() - 1; i >= 0; --i) {
    TGPOSPair& p = *(*fItems)[i];
    p.fLayersFirst->DeleteMaster(aMaster);
    p.fLayersSecond->DeleteMaster(aMaster);
    // A pair needs layers on both sides. One that lost its last layer on either side goes, and the
    // backward loop keeps the remaining places right.
    if (p.fLayersFirst->Count() == 0 || p.fLayersSecond->Count() == 0) fItems->Delete(i);
  }
  fItems->Changed();
}

void TGPOSPairLookupSub::SortItems() {
  // Leaves duplicates in the list, merely marked; callers that want them gone call
  // RemoveDuplicates right after this.
  fItems->RebuildIds();
  fItems->SortByGlyphIndex();
}

bool TGPOSPairLookupSub::RenumberIfInOrder(bool aGlyphPairsOnly) {
  // False means that nothing was touched and the caller has to do the full sort.
  if (!fItems->InStrictOrder(aGlyphPairsOnly)) return false;
  // What SortItems leaves: new numbers, and the list marked changed as a
  // sort marks it. No pair is a duplicate.
  fItems->RebuildIds();
  fItems->Changed();
  return true;
}

void TGPOSPairLookupSub::RemoveDuplicatePairs() {
  // Passing false accepts class pairs as well, since the order of the keys alone decides whether
  // there is anything to sort or remove.
  if (RenumberIfInOrder(false)) return;
  SortItems();
  fItems->RemoveDuplicates();
}

bool TGPOSPairLookupSub::PairExists(const TGlyphClass& aFirst, const TGlyphClass& aSecond) const {
  TGPOSPair* found = nullptr;
  return fItems->FindPair(aFirst, aSecond, found);
}

void TGPOSPairLookupSub::PrepareForFontSave() {
  if (RenumberIfInOrder(false)) return;
  SortItems();
  fItems->RemoveDuplicates();
}

void TGPOSPairLookupSub::SaveInternalData(TStream& aStream) {
  TAbstractGPOSLookupSub::SaveInternalData(aStream);
  if (fPairPosFormat1) fInternalFlags |= cSubTableForceFormat1;
}

void TGPOSPairLookupSub::Clear() {
  TAbstractGPOSLookupSub::Clear();
  fItems->Clear();
}

void TGPOSPairLookupSub::AssignVX14(const TAbstractFeatureSetObject& aSource) {
  TAbstractGPOSLookupSub::AssignVX14(aSource);
  const auto& source = static_cast<const TGPOSPairLookupSub&>(aSource);
  fPairPosFormat1 = source.fPairPosFormat1;
  fSpreadClasses = source.fSpreadClasses;
  // Taking empties the source, so it is done only when this feature set declares that it takes the
  // pairs of exactly that one. Otherwise the source must stay whole and its pairs are copied.
  if (fFeatureSet && source.fFeatureSet && fFeatureSet->TakesPairsOf() == source.fFeatureSet)
    fItems->TakeFrom(*source.fItems);
  else
    fItems->AssignVX14(*source.fItems);
}

TValueFormats TGPOSPairLookupSub::GetValueFormatsLeft() const {
  TValueFormats formats = fItems->GetValueFormatsLeft();
  // A subtable without any values reports an x advance unless it is the last of its lookup, so its
  // left format is not empty when others follow. Without a parent it counts as last.
  // GetValueFormats applies the same rule and has to change along with this one.
  const bool last = !fParent || fParent->SubTables().Count() == 0 || fParent->SubTables().Last() == this;
  if (!last && formats.Empty() && GetValueFormatsRight().Empty()) formats.Include(TValueFormat::vfXAdvance);
  return formats;
}

void TGPOSPairLookupSub::GetValueFormats(TValueFormats& aLeft, TValueFormats& aRight) const {
  fItems->GetValueFormats(aLeft, aRight);
  const bool last = !fParent || fParent->SubTables().Count() == 0 || fParent->SubTables().Last() == this;
  if (!last && aLeft.Empty() && aRight.Empty()) aLeft.Include(TValueFormat::vfXAdvance);
}

void TGPOSPairLookupSub::DetermineFormat() {
  fSaveFormat = TPairLookupSaveFormat::plsfSingle;
  // A forced format 1 stays plsfSingle whatever the classes are. Otherwise one class that is not
  // single, on either side, settles it for plsfClasses. Unlike CheckSaveFormat this looks at no
  // overlaps and leaves the pairs alone.
  if (fPairPosFormat1) return;
  for (const auto& p : fItems->Items())
    if ((p->fClassFirst && !p->fClassFirst->IsSingleClass()) || (p->fClassSecond && !p->fClassSecond->IsSingleClass())) {
      fSaveFormat = TPairLookupSaveFormat::plsfClasses;
      return;
    }
}

namespace {

// The first two members (class 0 left out) that share a glyph, in the order
// of a pairwise scan; false when none do. A glyph-to-member map finds out
// first whether any do.
bool FindOverlap(const TGlyphClassReferenceList& aClasses, const TGlyphClass*& aOne, const TGlyphClass*& aOther) {
  std::unordered_map<const TGlyphContainer*, int> owner;
  bool any = false;
  for (int i = 1; i < aClasses.Count() && !any; ++i)
    for (const TGlyphContainer* g : aClasses[i]->fGlyphs) {
      const auto [it, added] = owner.emplace(g, i);
      // The owner is compared so that a glyph listed twice in one class does not pass for an
      // overlap.
      if (!added && it->second != i) any = true;
    }
  if (!any) return false;
  // The slow comparison of each class with the later ones runs only once an overlap is certain, to
  // name the first two in list order. aOne and aOther are left alone when the answer is false.
  for (int i = 1; i < aClasses.Count(); ++i)
    for (int j = i + 1; j < aClasses.Count(); ++j)
      if (aClasses[i]->OverlapsWith(*aClasses[j])) {
        aOne = aClasses[i];
        aOther = aClasses[j];
        return true;
      }
  return false;
}

}  // namespace

void TGPOSPairLookupSub::OverlappingClasses(TOverlappingClasses& aResult) const {
  aResult = TOverlappingClasses();
  TGlyphClassReferenceList first(fFeatureSet), second(fFeatureSet);
  fItems->CollectClasses(first, second);
  const TGlyphClass *a = nullptr, *b = nullptr;
  // Second classes are looked at only if the first ones are free of overlaps, so Info names one
  // conflict at most. Classes with equal glyphs were merged by CollectClasses and do not count as
  // overlapping.
  if (FindOverlap(first, a, b)) {
    aResult.IsOverlapping = true;
    aResult.Info = SafeFormat("First Classes %s and %s overlap", {a->DisplayName(), b->DisplayName()});
  } else if (FindOverlap(second, a, b)) {
    aResult.IsOverlapping = true;
    aResult.Info = SafeFormat("Second Classes %s and %s overlap", {a->DisplayName(), b->DisplayName()});
  }
}

// Chooses the format and returns how many subtables it put in after this one, which the lookup's
// loop skips. Unlike DetermineFormat it may change the pairs, or spread them over more subtables.
int TGPOSPairLookupSub::CheckSaveFormat() {
  fSaveFormat = TPairLookupSaveFormat::plsfSingle;
  if (fPairPosFormat1) return 0;
  // Classes marked as spread are taken for class format without another search for overlaps.
  if (fSpreadClasses) {
    fSaveFormat = TPairLookupSaveFormat::plsfClasses;
    return 0;
  }
  TGlyphClassReferenceList first(fFeatureSet), second(fFeatureSet);
  fItems->CollectClasses(first, second);
  bool classes = false;
  for (const TGlyphClassReferenceList* list : {&first, &second})
    for (const TGlyphClass* c : *list) classes = classes || c->Count() > 1;
  if (!classes) return 0;
  const TGlyphClass *a = nullptr, *b = nullptr;
  // In class format a glyph can have just one class on each side, so overlapping classes cannot be
  // written as one subtable.
  if (FindOverlap(first, a, b) || FindOverlap(second, a, b)) {
    // Without a lookup there is nowhere to put more subtables.
    if (fParent) return SpreadOverlappingClasses();
    // plsfSingle from the start of the method stays in force here, as the return comes before the
    // class format is set.
    BreakReferencedClasses();
    return 0;
  }
  fSaveFormat = TPairLookupSaveFormat::plsfClasses;
  return 0;
}

// --- undo and project streams

namespace {
// A pair holds at least two classes and two layer counts.
constexpr int cPairPosMinSize = 16;
}  // namespace

void TGPOSPairLookupSub::SaveToUndoStream(TStream& aStream) {
  const auto marked = [](const TGlyphClass* c) { return c && c->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion); };
  // The test is the one DeleteMarkedGlyphs uses, so the pairs selected for the stream are those a
  // deletion of the marked glyph classes takes away.
  SaveItemsToUndoStream(aStream, *fItems,
                        [&](const TGPOSPair& p) { return marked(p.fClassFirst) || marked(p.fClassSecond); });
}

void TGPOSPairLookupSub::LoadFromUndoStream(TStream& aStream) {
  // New pairs are made without classes and get them from the stream. A place in the stream that
  // does not fit the list raises an error.
  LoadItemsFromUndoStream(
      aStream, *fItems, cPairPosMinSize, [&] { return std::make_unique<TGPOSPair>(fFeatureSet, nullptr, nullptr); },
      [&](int aIndex) { RaiseError("Undo/Redo stream error: Pair index out of bounds (%d)", {aIndex}); });
}

void TGPOSPairLookupSub::SaveToUndoStreamMasters(TStream& aStream) {
  // The three-way answer is passed on rather than a yes or no, so a pair that loses some masters
  // can be told from one that loses them all.
  SaveItemsToUndoStreamMasters(aStream, *fItems, [](const TGPOSPair& p) { return p.ContainsMasterMarkedForDeletion(); });
}

void TGPOSPairLookupSub::LoadFromUndoStreamMasters(TStream& aStream) {
  // Existing pairs are read over, their classes with them (also when the
  // stream ends early).
  fItems->Changed();
  LoadItemsFromUndoStreamMasters(
      aStream, *fItems, cPairPosMinSize, [&] { return std::make_unique<TGPOSPair>(fFeatureSet, nullptr, nullptr); },
      [&](int aIndex) { RaiseError("Undo/Redo stream error: Pair index out of bounds (%d)", {aIndex}); });
}

void TGPOSPairLookupSub::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractGPOSLookupSub::LoadFromProjectStreamVX13(aStream, aVersion);
  // The flag is kept as a bit of fInternalFlags, the one SaveInternalData sets, so the base class
  // has to load its part before this line.
  fPairPosFormat1 = (fInternalFlags & cSubTableForceFormat1) != 0;
  fItems->Clear();
  fItems->LoadFromProjectStream(aStream, aVersion);
}

void TGPOSPairLookupSub::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractGPOSLookupSub::SaveToProjectStreamVX14(aStream);
  fItems->SaveToProjectStream(aStream);
}

// --- the lookup

void TGPOSPairLookup::PrepareForFontSave() {
  // The subtables a check inserts after its own are checked already.
  for (int i = 0; i < fSubTables->Count(); ++i) i += static_cast<TGPOSPairLookupSub&>(*(*fSubTables)[i]).CheckSaveFormat();
  // Runs after the checks, so it also reaches the subtables they have inserted.
  TAbstractGPOSLookup::PrepareForFontSave();
}

TGPOSPair* TGPOSPairLookup::FindPairByNames(const std::string& aFirst, const std::string& aSecond) const {
  // Compares names exactly and ignores the glyphs; pairs without both classes are passed over.
  // Each call walks the pairs until it finds one, which is why ImportMaster uses an index instead.
  for (const auto& sub : fSubTables->Items())
    if (TGPOSPair* found = static_cast<const TGPOSPairLookupSub&>(*sub).Items().FindFirst([&](const TGPOSPair& p) {
          return p.fClassFirst && p.fClassSecond && p.fClassFirst->fName == aFirst && p.fClassSecond->fName == aSecond;
        }))
      return found;
  return nullptr;
}

namespace {

// The pairs of a lookup by the names of their two classes: for each name
// pair the first pair in subtable and list order, the one FindPairByNames
// answers. The classes the indexed pairs use are kept so that renaming one
// of them can mark the index stale.
struct TPairImportKey {
  std::string First;
  std::string Second;
  bool operator==(const TPairImportKey&) const = default;
};

struct TPairImportKeyHash {
  size_t operator()(const TPairImportKey& aKey) const noexcept {
    const size_t h = std::hash<std::string>{}(aKey.First);
    // The first name's hash is mixed in unevenly, so that swapping the two names generally gives
    // another value.
    return h ^ (std::hash<std::string>{}(aKey.Second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};

// Holds plain pointers to pairs and classes that the subtables and the class list own, so it must
// not outlive a removal of either. It is meant for one import, during which pairs are only added.
class TPairImportIndex {
public:
  void Rebuild(const TFeatureSetLookupSubList& aSubTables) {
    fPairs.clear();
    fClasses.clear();
    for (const auto& sub : aSubTables.Items())
      for (const auto& pair : static_cast<const TGPOSPairLookupSub&>(*sub).Items().Items()) Add(pair.get());
    fStale = false;
  }
  bool Stale() const { return fStale; }
  TGPOSPair* Find(const std::string& aFirst, const std::string& aSecond) const {
    const auto found = fPairs.find(TPairImportKey{aFirst, aSecond});
    return found == fPairs.end() ? nullptr : found->second;
  }
  void Add(TGPOSPair* aPair) {
    if (!aPair->fClassFirst || !aPair->fClassSecond) return;
    // An existing entry stays, so the pair added first answers for its names. Adding a pair that a
    // rebuild has already entered therefore changes nothing.
    fPairs.try_emplace(TPairImportKey{aPair->fClassFirst->fName, aPair->fClassSecond->fName}, aPair);
    fClasses.insert(aPair->fClassFirst);
    fClasses.insert(aPair->fClassSecond);
  }
  void Rename(TGlyphClass& aClass, const std::string& aName) {
    if (aClass.fName == aName) return;
    // Keys are copies of the names, so renaming a class of an indexed pair leaves its entry under
    // the old name. The flag makes the caller rebuild before the next search; other classes can be
    // renamed without that.
    if (fClasses.count(&aClass)) fStale = true;
    aClass.fName = aName;
  }

private:
  std::unordered_map<TPairImportKey, TGPOSPair*, TPairImportKeyHash> fPairs;
  std::unordered_set<const TGlyphClass*> fClasses;
  // Starts as stale, so the first source pair triggers the build and an import without usable
  // pairs does not pay for it.
  bool fStale = true;
};

}  // namespace

void TGPOSPairLookup::ImportMaster(TFontMaster* aMaster, const TAbstractFeatureSetLookup* aSource, TBaseLayer* aLayer) {
  const auto* source = dynamic_cast<const TGPOSPairLookup*>(aSource);
  if (!source || fSubTables->Count() == 0) return;
  IGPOSValueFont* font = fFeatureSet->fValueFont;
  // One index for the whole import instead of a search of every pair for
  // each source pair.
  TPairImportIndex index;
  for (int i = 0; i < source->fSubTables->Count(); ++i) {
    // Subtables correspond by place, and surplus ones go to the last: with 2 here and 4 in the
    // source, 0 to 3 lead to 0, 1, 1, 1. This decides where new pairs are put, while the search
    // for existing ones covers all subtables.
    auto& target = static_cast<TGPOSPairLookupSub&>(*(*fSubTables)[std::min(i, fSubTables->Count() - 1)]);
    for (const auto& sourcePair : static_cast<const TGPOSPairLookupSub&>(*(*source->fSubTables)[i]).Items().Items()) {
      if (!sourcePair->fClassFirst || !sourcePair->fClassSecond) continue;
      const TGlyphClass& sourceFirst = *sourcePair->fClassFirst;
      const TGlyphClass& sourceSecond = *sourcePair->fClassSecond;
      if (index.Stale()) index.Rebuild(*fSubTables);
      TGPOSPair* pair = index.Find(sourceFirst.fName, sourceSecond.fName);
      if (!pair) {
        TGlyphClass *first = nullptr, *second = nullptr;
        const bool usable = TAbstractGPOSLookupSub::ImportClass(*fFeatureSet, sourceFirst, first);
        // Stands first in the condition so that the second class is imported even when the first
        // turned out unusable. The pair is left out if either one is.
        if (!TAbstractGPOSLookupSub::ImportClass(*fFeatureSet, sourceSecond, second) || !usable) continue;
        // The imported classes take the source's names, so later source pairs with these names
        // find the pair. Going through the index lets it notice when entries lose their key.
        index.Rename(*first, sourceFirst.fName);
        first->Changed();
        index.Rename(*second, sourceSecond.fName);
        second->Changed();
        pair = target.AddPair(first, second);
        // A rename may have given an indexed pair this pair's names.
        if (index.Stale()) index.Rebuild(*fSubTables);
        // After a rebuild the pair is in the index already and this does nothing; without one it
        // is what makes the pair known.
        index.Add(pair);
        // A new pair gets a layer for each master of the font on both sides, not just for the
        // imported one.
        for (int m = 0; font && m < font->MasterCount(); ++m) {
          pair->fLayersFirst->ForceMaster(font->Master(m), false);
          pair->fLayersSecond->ForceMaster(font->Master(m), false);
        }
      }
      // Only the layer of aMaster is written, so a pair that was there before keeps the values of
      // its other masters. When several source pairs have the same names, the last one stays.
      pair->fLayersFirst->ForceMaster(aMaster, false).fValue.Assign(
          TAbstractGPOSLookupSub::ValueAtLayer(*sourcePair->fLayersFirst, aLayer));
      pair->fLayersSecond->ForceMaster(aMaster, false).fValue.Assign(
          TAbstractGPOSLookupSub::ValueAtLayer(*sourcePair->fLayersSecond, aLayer));
    }
    // Called once after all pairs of a source subtable, because the values were written past the
    // list.
    target.Items().Changed();
  }
}

// Explicit instantiation compiles the whole list template for TGPOSPair here, so each of its
// members has to be valid for this type even if nothing calls it.
template class TFeatureSetObjectList<TGPOSPair>;
template class TFeatureSetReferenceList<TGPOSPair>;

}  // namespace vf
