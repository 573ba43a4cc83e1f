/*
 * Keeps ordered lists of named anchor classes, finds and creates them by name, streams them in two
 * forms and ranks class names for mark attachment. New entries go through Append, which puts a raw
 * pointer in fItems for order and lookup and, for classes made by the list itself, the owning
 * pointer in fOwned. Loading and copying clear the list first and then append again. Ids are
 * stored inside the classes, so removing or sorting leaves them as they were until RebuildIds
 * runs.
 */
#include "outline/anchorclasses.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

#include "fontdata/streamprimitives.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "foundation/unicodedata.h"

namespace vf {

TAnchorClassList::TAnchorClassList(bool aOwnsObjects)
    : fOwnsObjects(aOwnsObjects), fEntryExitClass(std::make_unique<TAnchorClassCursive>()) {}

TAnchorClassList::~TAnchorClassList() = default;

TAnchorClass& TAnchorClassList::operator[](int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EArgumentOutOfRangeException(
        SafeFormat("Anchor class index %d is outside the %d classes of the list", {aIndex, Count()}));
  return *fItems[static_cast<size_t>(aIndex)];
}

// Takes either a new class in aOwned, with aClass ignored, or a borrowed one in aClass. Ownership
// follows the argument and not fOwnsObjects, so a non-owning list still frees the classes it
// created itself.
TAnchorClass& TAnchorClassList::Append(std::unique_ptr<TAnchorClass> aOwned, TAnchorClass* aClass) {
  if (aOwned) {
    aClass = aOwned.get();
    fOwned.push_back(std::move(aOwned));
  }
  fItems.push_back(aClass);
  return *aClass;
}

void TAnchorClassList::Add(TAnchorClass& aClass) {
  if (fOwnsObjects) RaiseError("An owning anchor class list takes no classes of other lists");
  Append(nullptr, &aClass);
}

// Compares addresses only. For a class held in fOwned, aClass dangles once this returns true. A
// class added twice to a non-owning list loses just its first entry.
bool TAnchorClassList::Remove(const TAnchorClass* aClass) {
  const auto it = std::find(fItems.begin(), fItems.end(), aClass);
  if (it == fItems.end()) return false;
  fItems.erase(it);
  std::erase_if(fOwned, [&](const std::unique_ptr<TAnchorClass>& c) { return c.get() == aClass; });
  return true;
}

// The entry/exit class and the name counter survive, so generated names go on from the last number
// instead of starting again at Anchor_1.
void TAnchorClassList::Clear() {
  fItems.clear();
  fOwned.clear();
}

TAnchorClass& TAnchorClassList::CreateClass(const std::string& aName) {
  TAnchorClass& c = Append(std::make_unique<TAnchorClass>(), nullptr);
  c.fName = aName;
  // The count already includes the new class: the third class gets id 2.
  c.fId = Count() - 1;
  return c;
}

std::string TAnchorClassList::NextCounterName() { return "Anchor_" + std::to_string(++fAnchorCounter); }

TAnchorClass& TAnchorClassList::CreateUniqueClass() {
  std::string name;
  // The counter moves on for each name tried. In a new list that holds "Anchor_1", the first try
  // is taken and the class becomes "Anchor_2".
  do name = NextCounterName();
  while (FindClass(name));
  return CreateClass(name);
}

std::vector<TAnchorClass*> TAnchorClassList::CreateUniqueClasses(int aCount) {
  std::unordered_set<std::string> taken;
  for (const TAnchorClass* c : fItems) taken.insert(c->fName);
  std::vector<TAnchorClass*> created;
  for (int i = 0; i < aCount; ++i) {
    std::string name;
    // New names need not be added to the taken set, because the rising counter cannot produce the
    // same name twice within this call.
    do name = NextCounterName();
    while (taken.count(name));
    created.push_back(&CreateClass(name));
  }
  return created;
}

TAnchorClass* TAnchorClassList::FindClass(const std::string& aName) const {
  for (TAnchorClass* c : fItems)
    if (c->fName == aName) return c;
  return nullptr;
}

TAnchorClass& TAnchorClassList::ForceClass(const std::string& aName) {
  TAnchorClass* c = FindClass(aName);
  return c ? *c : CreateClass(aName);
}

TAnchorClass* TAnchorClassList::FindClassByIndex(int aIndex) const {
  if (aIndex == -1) return fEntryExitClass.get();
  return aIndex >= 0 && aIndex < Count() ? fItems[static_cast<size_t>(aIndex)] : nullptr;
}

void TAnchorClassList::Assign(const TAnchorClassList& aSource) {
  // Without this test, Clear would empty the source before it is copied.
  if (&aSource == this) return;
  Clear();
  for (TAnchorClass* source : aSource.fItems) {
    if (!fOwnsObjects) {
      // Only the pointer is shared, so the source's classes must outlive their use here.
      Append(nullptr, source);
      continue;
    }
    TAnchorClass& c = Append(std::make_unique<TAnchorClass>(), nullptr);
    c.fName = source->fName;
    c.fId = source->fId;
  }
}

void TAnchorClassList::Merge(const TAnchorClassList& aSource) {
  // The source may be this list: names are taken first.
  std::vector<std::string> names;
  for (const TAnchorClass* c : aSource.fItems) names.push_back(c->fName);
  // Names already present keep their class, and a name repeated in the source is created once at
  // most.
  for (const std::string& name : names) ForceClass(name);
}

bool TAnchorClassList::Matches(const TAnchorClassList& aOther) const { return fItems == aOther.fItems; }

void TAnchorClassList::RebuildIds() {
  // Writes into the class objects themselves. On a non-owning list this also changes the ids seen
  // by the list the classes came from.
  for (int i = 0; i < Count(); ++i) fItems[static_cast<size_t>(i)]->fId = i;
}

void TAnchorClassList::ClearReferences() {
  for (TAnchorClass* c : fItems) c->ClearReferences();
}

void TAnchorClassList::ForceValidNames() {
  for (TAnchorClass* c : fItems) c->ForceValidName();
}

TMarkAnchorClasses TAnchorClassList::GetMarkAnchorClasses(int32_t aMasterCodePoint) const {
  return GetMarkAnchorClasses(aMasterCodePoint, UnicodeNames());
}

// Anything but a known nonspacing mark gets the default result. Otherwise the canonical combining
// class picks the names: U+0301 has class 230 and yields "top" for both sides, while U+031B has
// class 216 and yields only the mark class "horn". A name with no class in the list gives nullptr.
TMarkAnchorClasses TAnchorClassList::GetMarkAnchorClasses(int32_t aMasterCodePoint,
                                                          const TUnicodeNames& aNames) const {
  TMarkAnchorClasses result;
  const TUnicodeMapping* info = aNames.UnicodeCodePointInfo(aMasterCodePoint);
  if (!info || info->GeneralCategory != TGeneralCategory::gcNonspacingMark) return result;
  const auto set = [&](const char* aBase, const char* aMark) {
    result.AnchorClassBase = aBase ? FindClass(aBase) : nullptr;
    result.AnchorClassMark = FindClass(aMark);
  };
  switch (info->CanonicalCombiningClass) {
    case 1: set(nullptr, "center"); break;
    case 202:
      // Cedilla and ogonek share combining class 202, so the code point has to tell them apart.
      if (aMasterCodePoint == 0x0327)
        set("cedilla", "cedilla");
      else if (aMasterCodePoint == 0x0328)
        set(nullptr, "ogonek");
      else
        set(nullptr, "bottom");
      break;
    case 216: set(nullptr, "horn"); break;
    case 220: set("bottom", "bottom"); break;
    case 230: set("top", "top"); break;
    case 232: set(nullptr, "topright"); break;
    default: break;
  }
  return result;
}

void TAnchorClassList::SaveToStreamVX14(TStream& aStream) const {
  // Every name is checked before the first write, so a name that is too long leaves the stream
  // untouched. The limit of 0x7FFF units makes 65534 bytes, which still fits the 16-bit byte
  // length.
  for (const TAnchorClass* c : fItems)
    if (Utf8ToUtf16(c->fName).size() > 0x7FFF)
      RaiseError("Anchor class name of %d characters is too long to store", {Utf8ToUtf16(c->fName).size()});
  WriteInteger(aStream, Count());
  for (const TAnchorClass* c : fItems) WriteBigEndianUnicodeString(aStream, c->fName);
}

int32_t TAnchorClassList::ReadCount(TStream& aStream, int aMinItemSize, const char* aWhat) const {
  const int32_t count = ReadInteger(aStream);
  // The product is taken in 64 bits because a damaged count could overflow 32. With items of 2
  // bytes, a count of 100 needs 200 bytes and is refused when 150 remain.
  if (count < 0 || int64_t{count} * aMinItemSize > aStream.Remaining())
    RaiseError("Anchor classes: %d %s cannot fit in the %d bytes that remain", {count, aWhat, aStream.Remaining()});
  return count;
}

void TAnchorClassList::LoadFromStreamVX14(TStream& aStream) {
  Clear();
  const int32_t count = ReadCount(aStream, 2, "classes");
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t bytes = ReadBigEndianWord(aStream);
    // UTF-16 units take two bytes each, so an odd length cannot be a name.
    if (bytes % 2 || bytes > aStream.Remaining())
      RaiseError("Anchor classes: a name of %d bytes cannot be read from the %d bytes that remain",
                 {bytes, aStream.Remaining()});
    CreateClass(ReadBigEndianUnicodeChars(aStream, bytes));
  }
  RebuildIds();
}

void TAnchorClassList::LoadFromStreamVX13(TStream& aStream) {
  Clear();
  const int32_t count = ReadCount(aStream, 4, "entries");
  for (int32_t i = 0; i < count; ++i) {
    const int32_t length = ReadInteger(aStream);
    if (length < 0 || int64_t{length} * 2 > aStream.Remaining())
      RaiseError("Anchor classes: a name of %d characters cannot be read from the %d bytes that remain",
                 {length, aStream.Remaining()});
    std::u16string units(static_cast<size_t>(length), u'\0');
    // The units of entry 0 are read as well, although the entry is dropped, to bring the stream to
    // the next one.
    for (char16_t& u : units) u = ReadWord(aStream);
    if (i == 0) continue;  // the old cursive class
    TAnchorClass& c = Append(std::make_unique<TAnchorClass>(), nullptr);
    // An empty stored name leaves the name the class was constructed with.
    if (length > 0) c.fName = Utf16ToUtf8(units);
    // Entry 0 is skipped, so ids stay equal to positions: a count of 3 gives two classes with ids
    // 0 and 1.
    c.fId = i - 1;
  }
}

// --- importance

int AnchorClassImportance(const std::string& aName) {
  static constexpr std::array<std::pair<std::string_view, int>, 12> cParts{{{"stacked", 20},
                                                                            {"top", 15},
                                                                            {"bottom", 14},
                                                                            {"left", 13},
                                                                            {"right", 12},
                                                                            {"cedilla", 11},
                                                                            {"ogonek", 10},
                                                                            {"horn", 9},
                                                                            {"hook", 8},
                                                                            {"ring", 7},
                                                                            {"caron", 6},
                                                                            {"overlay", 5}}};
  int score = 0;
  // Parts match anywhere in the name, case-sensitively. A higher bit outweighs all lower ones
  // together: "bottomright" scores 16384 + 4096 = 20480, below "top" with 32768, and "topright"
  // reaches 36864.
  for (const auto& [part, bit] : cParts)
    if (aName.find(part) != std::string::npos) score |= 1 << bit;
  return score;
}

void TAnchorClassRefs::SortByImportance() {
  std::vector<std::pair<int, TAnchorClass*>> scored;
  // Each name is scored once here instead of at every comparison of the sort. Entries must not be
  // null.
  for (TAnchorClass* c : fItems) scored.emplace_back(AnchorClassImportance(c->fName), c);
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < scored.size(); ++i) fItems[i] = scored[i].second;
}

}  // namespace vf
