/*
 * Keeps an ordered list of pointers to glyph classes and answers questions about the list as a
 * whole: whether it equals another list, which class holds a glyph, and what the combined glyphs
 * and flags are. Class 0 gets special treatment in the membership tests, since it stands for the
 * glyphs that the other classes leave out. Project and undo streams store classes as indexes into
 * the feature set's class list, so that list must be filled before either is read. When glyphs are
 * deleted, SaveToUndoStream has to run before DeleteMarkedGlyphs, because it records entries that
 * are still in the list.
 */
#include "layout/glyphclassreferencelist.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"

namespace vf {

TGlyphClassReferenceList::TGlyphClassReferenceList(TOpenTypeFeatureSet* aFeatureSet)
    : TFeatureSetReferenceList<TGlyphClass>(aFeatureSet) {}

TGlyphClassReferenceList::~TGlyphClassReferenceList() = default;

int TGlyphClassReferenceList::AddUnique(TGlyphClass* aClass) {
  // Equality is by content and glyph order, so a different class object with the same glyphs
  // counts as present and its position is returned.
  const int found = FindEqualClass(*aClass);
  return found >= 0 ? found : Add(aClass);
}

int TGlyphClassReferenceList::FindEqualClass(const TGlyphClass& aClass) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<size_t>(i)]->Matches(aClass)) return i;
  return -1;
}

TGlyphClass* TGlyphClassReferenceList::FindClassByGlyph(const TGlyphContainer* aGlyph) const {
  for (TGlyphClass* c : fItems)
    if (c->ContainsGlyph(aGlyph)) return c;
  return nullptr;
}

bool TGlyphClassReferenceList::Matches(const TGlyphClassReferenceList& aList) const {
  if (Count() != aList.Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    const TGlyphClass* a = fItems[static_cast<size_t>(i)];
    const TGlyphClass* b = aList.fItems[static_cast<size_t>(i)];
    // A null entry makes the lists unequal, even when both lists have null at that position.
    if (!a || !b || !a->Matches(*b)) return false;
  }
  return true;
}

bool TGlyphClassReferenceList::ContainsGlyph(const TGlyphContainer* aGlyph) const {
  // Class 0 is skipped by pointer, so a glyph counts as contained only when another class lists
  // it. ClassContainsGlyph relies on this to work out what class 0 covers.
  const TGlyphClass* class0 = fFeatureSet ? fFeatureSet->fGlyphClasses.Class0() : nullptr;
  return std::any_of(fItems.begin(), fItems.end(),
                     [&](const TGlyphClass* c) { return c != class0 && c->ContainsGlyph(aGlyph); });
}

bool TGlyphClassReferenceList::ClassContainsGlyph(int aIndex, const TGlyphClassReferenceList* aIncludes,
                                                  const TGlyphContainer* aGlyph) const {
  const TGlyphClass* member = (*this)[aIndex];
  // Class 0 matches by exclusion: the glyph must be in no other class of this list and in none of
  // aIncludes, which may be null. With members class 0 and {A, B}, index 0 matches C but not A.
  if (fFeatureSet && member == fFeatureSet->fGlyphClasses.Class0())
    return !ContainsGlyph(aGlyph) && !(aIncludes && aIncludes->ContainsGlyph(aGlyph));
  return member->ContainsGlyph(aGlyph);
}

TGlyphContainer* TGlyphClassReferenceList::FirstGlyph() const {
  // Stays null when the first class has no glyph, which FirstGlyphIndex turns into -1. The list
  // itself must not be empty.
  TGlyphContainer* glyph = nullptr;
  (*this)[0]->TryGetPrimaryGlyph(glyph);
  return glyph;
}

int TGlyphClassReferenceList::FirstGlyphIndex() const {
  TGlyphContainer* glyph = FirstGlyph();
  return glyph ? (*this)[0]->Font().GlyphIndex(glyph) : -1;
}

int TGlyphClassReferenceList::GetTotalGlyphCount() const {
  int total = 0;
  // A glyph that occurs in two classes is counted twice.
  for (const TGlyphClass* c : fItems) total += c->Count();
  return total;
}

TGlyphClassFlags TGlyphClassReferenceList::GetFlags() const {
  TGlyphClassFlags flags;
  // Stays true only while each class is marked, so the Full flag means the whole list is going. An
  // empty list reports it too.
  bool all = true;
  for (const TGlyphClass* c : fItems) {
    flags |= c->fFlags;
    all = all && c->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion);
  }
  if (all) flags.Include(TGlyphClassFlag::kgfMarkedForDeletionFull);
  return flags;
}

void TGlyphClassReferenceList::GetFlatClass(TGlyphClass& aClass, bool aUniqueOnly) const {
  if (!aUniqueOnly) {
    for (const TGlyphClass* c : fItems)
      for (TGlyphContainer* g : c->fGlyphs) aClass.AddGlyph(g);
    return;
  }
  // The glyphs already taken are looked up in a set, not in the class: a
  // mark attachment's bases are a thousand glyphs and more.
  std::unordered_set<const TGlyphContainer*> taken(aClass.fGlyphs.begin(), aClass.fGlyphs.end());
  // The set starts with the glyphs aClass already holds. If aClass is {A} and the list is {A, B},
  // {B, C}, only B and C are appended; without aUniqueOnly it would be A, B, B, C.
  for (const TGlyphClass* c : fItems)
    for (TGlyphContainer* g : c->fGlyphs)
      if (taken.insert(g).second) aClass.AddGlyph(g);
}

// The parameter is ignored: single classes are referenced like the others.
void TGlyphClassReferenceList::ReferenceClasses(bool) { ReferenceItems(); }

void TGlyphClassReferenceList::AssignVX14(const TGlyphClassReferenceList& aSource) {
  // Clearing first would empty the source if it were this same list.
  if (&aSource == this) return;
  Clear();
  // Each class is translated to its counterpart in this feature set's own list, so the source may
  // belong to another feature set.
  for (const TGlyphClass* c : aSource.fItems) Add(fFeatureSet->fGlyphClasses.GetClass(c));
}

void TGlyphClassReferenceList::DeleteMarkedGlyphs() {
  // Drops only the pointers; the classes themselves are not freed here.
  std::erase_if(fItems, [](const TGlyphClass* c) { return c->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion); });
}

bool TGlyphClassReferenceList::Deleting() const {
  return std::any_of(fItems.begin(), fItems.end(), [](const TGlyphClass* c) { return c->Deleting(); });
}

std::string TGlyphClassReferenceList::Description() const {
  std::string text;
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (i) text += ' ';
    text += fItems[i]->GetDisplayName();
  }
  return text;
}

std::string TGlyphClassReferenceList::DescriptionRev() const {
  std::string text;
  for (auto it = fItems.rbegin(); it != fItems.rend(); ++it) text += (*it)->GetDisplayName() + " ";
  return Trim(text);
}

void TGlyphClassReferenceList::Sort4PairAdjustmentFormat2() {
  // A class without glyphs ties with every other, which is no strict weak
  // order: such classes keep their place after the sorted ones' run.
  std::vector<TGlyphClass*> withGlyphs, without;
  for (TGlyphClass* c : fItems) (c->Count() ? withGlyphs : without).push_back(c);
  std::stable_sort(withGlyphs.begin(), withGlyphs.end(), [](const TGlyphClass* a, const TGlyphClass* b) {
    return a->PrimaryGlyphIndex() < b->PrimaryGlyphIndex();
  });
  if (!without.empty()) {
    // Keep empty classes at their positions.
    std::vector<TGlyphClass*> merged;
    size_t w = 0;
    // Each non-empty slot takes the next sorted class: first glyphs 9, (empty), 4 become 4,
    // (empty), 9.
    for (TGlyphClass* c : fItems) merged.push_back(c->Count() ? withGlyphs[w++] : c);
    fItems = std::move(merged);
  } else {
    fItems = std::move(withGlyphs);
  }
  size_t largest = 0;
  for (size_t i = 1; i < fItems.size(); ++i)
    if (fItems[i]->Count() > fItems[largest]->Count()) largest = i;
  // Moves the class with the most glyphs to the front and shifts those before it back by one; on a
  // tie the earliest wins. Sorted first glyphs 3, 7, 12 with 2, 1 and 4 glyphs become 12, 3, 7.
  if (largest > 0) std::rotate(fItems.begin(), fItems.begin() + static_cast<std::ptrdiff_t>(largest),
                               fItems.begin() + static_cast<std::ptrdiff_t>(largest) + 1);
}

void TGlyphClassReferenceList::SortByGlyphName() {
  if (fItems.empty()) return;
  const ILayoutFont& font = fItems.front()->Font();
  std::stable_sort(fItems.begin(), fItems.end(), [&](const TGlyphClass* a, const TGlyphClass* b) {
    const std::string na = font.GlyphName(a->Glyph(0)), nb = font.GlyphName(b->Glyph(0));
    if (na != nb) return na < nb;
    // Equal names fall back to glyph index, which keeps the order deterministic.
    return a->PrimaryGlyphIndex() < b->PrimaryGlyphIndex();
  });
}

void TGlyphClassReferenceList::LoadFromProjectStream(TStream& aStream, int) {
  Clear();
  const int32_t count = ReadItemCount(aStream, 4);
  Reserve(count);
  const TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  // A stored index of -1 resolves to class 0 through GetItem.
  for (int32_t i = 0; i < count; ++i) Add(classes.GetItem(ReadInteger(aStream)));
}

void TGlyphClassReferenceList::SaveToUndoStream(TStream& aStream) {
  const int64_t countPos = WriteCountPlaceholder(aStream);
  int32_t count = 0;
  for (int i = 0; i < Count(); ++i) {
    const TGlyphClass* c = fItems[static_cast<size_t>(i)];
    if (!c->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion)) continue;
    // The position is the one in the full list, before any entry is removed, and positions are
    // written in ascending order. Loading depends on both.
    WriteInteger(aStream, i);
    WriteInteger(aStream, c->fId234);
    ++count;
  }
  PatchCount(aStream, countPos, count);
}

void TGlyphClassReferenceList::LoadFromUndoStream(TStream& aStream) {
  const int32_t count = ReadItemCount(aStream, 8);
  const TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t position = ReadInteger(aStream);
    const int32_t id = ReadInteger(aStream);
    // Position equal to Count() is valid and appends. Inserting in ascending order rebuilds the
    // old list: from A B C D with B and D marked, the records hold 1 and 3, and A C becomes A B C,
    // then A B C D.
    if (position < 0 || position > Count())
      fFeatureSet->RaiseError("Undo/Redo stream error: Group index out of bounds (%d)", {position});
    if (!classes.ValidIndex(id)) fFeatureSet->RaiseError("Undo/Redo stream error: GroupId out of bounds (%d)", {id});
    Insert(position, classes[id]);
  }
}

// Emits the base template's members for TGlyphClass here; a program may hold only one such
// explicit instantiation.
template class TFeatureSetReferenceList<TGlyphClass>;

}  // namespace vf
