/*
 * Holds glyph classes as ordered lists of glyph pointers, together with the list that keeps a
 * feature set's classes and finds them by name, glyph or content. Changed stamps an edited class
 * and empties the list's index, and the next look-up that needs the index fills it again from
 * fItems. The Force methods look for a class first and add one when nothing fits. When glyphs are
 * deleted, CalculateClassDeletionFlags must come first, then SaveToUndoStream, then CleanClasses,
 * because the undo data records glyphs and positions that cleaning removes.
 */
#include "layout/glyphclass.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "foundation/flathashindex.h"
#include "foundation/performancemanager.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/layoutfont.h"
#include "layout/opentypecoveragetable.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// Occurrences of each glyph of the lists: the scratch count of the class
// tests, kept here rather than on the glyphs.
using TGlyphCounts = std::unordered_map<const TGlyphContainer*, int>;

void CountGlyphs(TGlyphCounts& aCounts, const std::vector<TGlyphContainer*>& aGlyphs) {
  // The counts are added to, not reset; a glyph met for the first time starts at 0, so the list A
  // B A leaves A at 2 and B at 1.
  for (const TGlyphContainer* g : aGlyphs) ++aCounts[g];
}

// The sequence of glyphs as one number: classes of equal glyphs share it.
size_t ContentKey(const std::vector<TGlyphContainer*>& aGlyphs) {
  // The multiplication before each exclusive or makes the order count, just as Matches asks for
  // the same order. Different lists can still end with one key, which is why FindByClass compares
  // the glyphs of every candidate.
  size_t key = aGlyphs.size();
  for (const TGlyphContainer* g : aGlyphs) key = key * 1000003u ^ std::hash<const void*>()(g);
  return key;
}

// Two names may share a hash, so look-ups compare fName itself before they accept a class.
uint64_t NameKey(std::string_view aName) { return std::hash<std::string_view>()(aName); }
uint64_t GlyphKey(const TGlyphContainer* aGlyph) { return reinterpret_cast<uintptr_t>(aGlyph); }

}  // namespace

// The look-ups of a glyph class list: non-single classes by name and by
// content, single classes by their glyph, each key a few candidates that
// are checked before use; every class's position in the list, kept in the
// class, picks the first of several that match. One slot per class and
// look-up in a flat table, nothing more: readers make a class per glyph,
// and a large font's layout makes hundreds of thousands. The content
// look-up is filled only once a class is sought by its glyphs: readers of
// named classes never do.
struct TGlyphClassIndex {
  // Guards the tables and the positions kept in the classes. It is not recursive: code that holds
  // it must not call InvalidateIndex, NameTaken, Rename or a class's Changed, which may take it
  // again and would then block.
  std::mutex fLock;
  bool fValid = false;
  bool fContentValid = false;
  // Names the classes that hold their positions for this filling of the
  // index; unique in the process.
  uint64_t fEpoch = NewEpoch();
  // fEpoch while the index is valid, else 0: read without the lock.
  std::atomic<uint64_t> fValidEpoch{0};
  TFlatHashIndex<TGlyphClass> fByName;
  TFlatHashIndex<TGlyphClass> fByContent;
  TFlatHashIndex<TGlyphClass> fSingles;
  // Per prefix of numbered names, a number below which every number is taken.
  std::unordered_map<std::string, int32_t> fTakenBelow;

  // Numbers start at 1, so 0 never names a filling and can stand for "not valid" in fValidEpoch.
  static uint64_t NewEpoch() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  void Clear() {
    fValid = false;
    fValidEpoch.store(0, std::memory_order_release);
    fContentValid = false;
    // A new epoch disowns all indexed classes at once: their fIndexEpoch no longer equals fEpoch,
    // and Holds turns false without a walk over the list.
    fEpoch = NewEpoch();
    fTakenBelow.clear();
    fByName.Clear();
    fByContent.Clear();
    fSingles.Clear();
  }
  // The class is in this filling of the index.
  bool Holds(const TGlyphClass& aClass) const { return aClass.fIndexed && aClass.fIndexEpoch == fEpoch; }
  void Add(TGlyphClass& aClass, size_t aPosition) {
    aClass.fIndexed = true;
    aClass.fIndexEpoch = fEpoch;
    aClass.fIndexPosition = static_cast<uint32_t>(aPosition);
    // A single class is filed under its glyph and not under its name. Its name therefore neither
    // blocks a name for another class nor answers GetClassByName.
    if (aClass.IsSingleClass()) {
      if (!aClass.fGlyphs.empty()) fSingles.Add(GlyphKey(aClass.fGlyphs.front()), &aClass);
      return;
    }
    fByName.Add(NameKey(aClass.fName), &aClass);
    // Before FillContent has run the class is left out here, because FillContent will take it from
    // the list; filing it now as well would enter it twice.
    if (fContentValid) fByContent.Add(ContentKey(aClass.fGlyphs), &aClass);
  }
  // The content look-up over the classes the index holds.
  void FillContent(const std::vector<std::unique_ptr<TGlyphClass>>& aItems) {
    if (fContentValid) return;
    for (const auto& c : aItems)
      if (!c->IsSingleClass()) fByContent.Add(ContentKey(c->fGlyphs), c.get());
    fContentValid = true;
  }
  // The first class of the key, in list order, that passes aTest.
  template <class Test>
  TGlyphClass* First(const TFlatHashIndex<TGlyphClass>& aTable, uint64_t aKey, Test aTest) const {
    // With passing candidates at positions 9 and 4 the one at 4 is returned, whatever order the
    // table yields them in. The result is the same as that of a walk from the front of the list.
    TGlyphClass* found = nullptr;
    aTable.Find(aKey, [&](TGlyphClass* c) {
      if (aTest(*c) && (!found || c->fIndexPosition < found->fIndexPosition)) found = c;
      return false;  // every candidate, for the first in list order
    });
    return found;
  }
};

// --- TGlyphClass

TGlyphClass::TGlyphClass(TOpenTypeFeatureSet* aFeatureSet, TGlyphClassSource aSource)
    : TAbstractFeatureSetObject(aFeatureSet),
      fSubClasses(std::make_unique<TGlyphClassReferenceList>(aFeatureSet)),
      fSource(aSource) {}

TGlyphClass::~TGlyphClass() = default;

namespace {
std::atomic<uint64_t> gClassGeneration{0};
}  // namespace

// fetch_add returns the value before the addition, so + 1 gives the value the counter now has. The
// first stamp is 1, and no two calls in the process get the same one.
uint64_t TGlyphClass::NewStamp() { return gClassGeneration.fetch_add(1, std::memory_order_acq_rel) + 1; }

// Two calls that return the same number prove that no class went through Changed in between, so
// something computed from many classes can be checked with this one value.
uint64_t TGlyphClass::Generation() { return gClassGeneration.load(std::memory_order_acquire); }

// Has to follow a direct edit of fGlyphs or fSource, because the index files classes by both. A
// class that was never indexed skips the invalidation, so filling a new class before it joins the
// list costs no refill.
void TGlyphClass::Changed() {
  fUniqueState = TClassUniqueState::cusUnknown;
  fChangeStamp = NewStamp();
  if (fIndexed && fFeatureSet) fFeatureSet->fGlyphClasses.InvalidateIndex();
}

const ILayoutFont& TGlyphClass::Font() const {
  if (!fFeatureSet || !fFeatureSet->fLayoutFont) RaiseError("Glyph class without a font");
  return *fFeatureSet->fLayoutFont;
}

ILayoutFont& TGlyphClass::MutableFont() const {
  // Called for its check alone: it raises when there is no font, so the dereference below cannot
  // meet a null pointer.
  Font();
  return *fFeatureSet->fLayoutFont;
}

TGlyphContainer* TGlyphClass::Glyph(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) RaiseListIndexError(aIndex, Count());
  return fGlyphs[static_cast<size_t>(aIndex)];
}

int TGlyphClass::PrimaryGlyphIndex() const {
  if (fGlyphs.empty()) return -1;
  // Asked for every pair of a kerning list on each pass of a save: the font
  // is read here, and Font() only raises its error.
  const ILayoutFont* font = fFeatureSet ? fFeatureSet->fLayoutFont : nullptr;
  return (font ? *font : Font()).GlyphIndex(fGlyphs.front());
}

// A single class shows its glyph's name, such as A, and any other class its own name with a
// leading @, the form GetClassByFullName takes apart. An empty single class also gets the @ form.
std::string TGlyphClass::GetDisplayName() const {
  if (IsSingleClass() && !fGlyphs.empty()) return Font().GlyphName(fGlyphs.front());
  return "@" + fName;
}

// Copies the glyph pointers, so both classes then refer to the same glyph objects. For a class of
// another font use AssignByValue, which goes through glyph ids. The cast is unchecked: aSource
// must be a TGlyphClass.
void TGlyphClass::DoAssign(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetObject::DoAssign(aSource);
  const auto& source = static_cast<const TGlyphClass&>(aSource);
  fSource = source.fSource;
  fGlyphs = source.fGlyphs;
  Changed();
}

void TGlyphClass::DoAssignByRef(const TAbstractFeatureSetObject& aSource) { DoAssign(aSource); }

// Glyphs are stored as font indices, so the font must have its glyphs before its classes are read.
// An index outside the font raises here, where AddGlyphByID would put glyph 0 in its place.
void TGlyphClass::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractFeatureSetObject::LoadFromProjectStreamVX13(aStream, aVersion);
  fSource = static_cast<TGlyphClassSource>(ReadByte(aStream));
  const int32_t count = ReadItemCount(aStream, 4);
  const ILayoutFont& font = Font();
  fGlyphs.clear();
  fGlyphs.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = ReadInteger(aStream);
    if (!font.ValidGlyphId(index)) RaiseListIndexError(index, font.GlyphCount());
    fGlyphs.push_back(font.Glyph(index));
  }
  Changed();
}

void TGlyphClass::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractFeatureSetObject::SaveToProjectStreamVX14(aStream);
  WriteByte(aStream, static_cast<uint8_t>(fSource));
  WriteInteger(aStream, Count());
  // The font is asked for only when there are glyphs to look up, so an empty class can be saved
  // without one.
  const ILayoutFont* font = fGlyphs.empty() ? nullptr : &Font();
  for (const TGlyphContainer* g : fGlyphs) WriteInteger(aStream, font->GlyphIndex(g));
}

// Writes a pair for each glyph that is being deleted: its position in the class and its font
// index. From A B C D with B and D going, it writes 1 with B and 3 with D. The positions are those
// before removal, so this must run while the glyphs are still in the class.
void TGlyphClass::SaveToUndoStream(TStream& aStream) {
  const int64_t countPos = WriteCountPlaceholder(aStream);
  int32_t count = 0;
  const ILayoutFont* font = fGlyphs.empty() ? nullptr : &Font();
  for (int i = 0; i < Count(); ++i)
    if (font->GlyphDeleting(fGlyphs[static_cast<size_t>(i)])) {
      WriteInteger(aStream, i);
      WriteInteger(aStream, font->GlyphIndex(fGlyphs[static_cast<size_t>(i)]));
      ++count;
    }
  PatchCount(aStream, countPos, count);
}

// Inserting in the stored ascending order puts every glyph back in its place: A C becomes A B C
// with the entry for 1, then A B C D with the entry for 3. A position equal to Count() appends.
// The font needs its glyphs back first, or the indices name others.
void TGlyphClass::LoadFromUndoStream(TStream& aStream) {
  const int32_t count = ReadItemCount(aStream, 8);
  const ILayoutFont& font = Font();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t position = ReadInteger(aStream);
    const int32_t index = ReadInteger(aStream);
    if (position < 0 || position > Count()) RaiseError("Undo/Redo data corrupted: Invalid glyphlist index");
    if (!font.ValidGlyphId(index)) RaiseError("Undo/Redo data corrupted: Invalid glyph index");
    fGlyphs.insert(fGlyphs.begin() + position, font.Glyph(index));
  }
  Changed();
}

bool TGlyphClass::Matches(const TGlyphContainer* aGlyph) const {
  return aGlyph && IsSingleClass() && fGlyphs.size() == 1 && fGlyphs.front() == aGlyph;
}

// Order and repeats count: A B does not match B A, nor A A B.
bool TGlyphClass::Matches(const TGlyphClass& aClass) const { return fGlyphs == aClass.fGlyphs; }

bool TGlyphClass::ContainsGlyph(const TGlyphContainer* aGlyph) const {
  return std::find(fGlyphs.begin(), fGlyphs.end(), aGlyph) != fGlyphs.end();
}

// The limit applies to the product of the sizes: 32 by 32 glyphs make 1024 and are compared
// directly, 33 by 32 make 1056 and go through the count table. If either class is empty the answer
// is false.
bool TGlyphClass::OverlapsWith(const TGlyphClass& aClass) const {
  // Small classes compare directly: cheaper than building the count table.
  if (fGlyphs.size() * aClass.fGlyphs.size() <= 1024)
    return std::any_of(fGlyphs.begin(), fGlyphs.end(), [&](const TGlyphContainer* g) {
      return std::find(aClass.fGlyphs.begin(), aClass.fGlyphs.end(), g) != aClass.fGlyphs.end();
    });
  TGlyphCounts counts;
  CountGlyphs(counts, aClass.fGlyphs);
  return std::any_of(fGlyphs.begin(), fGlyphs.end(), [&](const TGlyphContainer* g) { return counts.count(g) > 0; });
}

// Order and repeats play no part, and an empty aClass counts as contained, since all_of over
// nothing is true.
bool TGlyphClass::Contains(const TGlyphClass& aClass) const {
  TGlyphCounts counts;
  CountGlyphs(counts, fGlyphs);
  return std::all_of(aClass.fGlyphs.begin(), aClass.fGlyphs.end(),
                     [&](const TGlyphContainer* g) { return counts.count(g) > 0; });
}

// An id the font does not have adds glyph 0 instead of failing, so the class keeps one entry per
// id: in a font of 200 glyphs, id 500 becomes glyph 0.
void TGlyphClass::AddGlyphByID(int aGlyphId) {
  const ILayoutFont& font = Font();
  AddGlyph(font.Glyph(font.ValidGlyphId(aGlyphId) ? aGlyphId : 0));
}

void TGlyphClass::AddGlyphByIDs(const TGlyphIdList& aGlyphs) {
  fGlyphs.reserve(fGlyphs.size() + aGlyphs.Items().size());
  for (GlyphID g : aGlyphs) AddGlyphByID(g);
}

void TGlyphClass::AddUniqueGlyphByID(int aGlyphId) {
  const ILayoutFont& font = Font();
  AddUniqueByGlyph(font.Glyph(font.ValidGlyphId(aGlyphId) ? aGlyphId : 0));
}

void TGlyphClass::AddGlyph(TGlyphContainer* aGlyph) {
  fGlyphs.push_back(aGlyph);
  Changed();
}

void TGlyphClass::AddByClass(const TGlyphClass& aClass) {
  const std::vector<TGlyphContainer*> glyphs = aClass.fGlyphs;  // aClass may be this class
  fGlyphs.insert(fGlyphs.end(), glyphs.begin(), glyphs.end());
  Changed();
}

void TGlyphClass::AddUniqueByClass(const TGlyphClass& aClass) {
  // The copy keeps the loop valid when aClass is this class, as AddUniqueByGlyph may append to the
  // list being walked.
  const std::vector<TGlyphContainer*> glyphs = aClass.fGlyphs;
  for (TGlyphContainer* g : glyphs) AddUniqueByGlyph(g);
}

// A glyph already present leaves stamp and index untouched. The search is linear, so building a
// class of n different glyphs this way takes about n * n / 2 comparisons.
void TGlyphClass::AddUniqueByGlyph(TGlyphContainer* aGlyph) {
  if (ContainsGlyph(aGlyph)) return;
  fGlyphs.push_back(aGlyph);
  Changed();
}

// Carries glyphs over by id, which lets the source belong to another font: its glyph 5 becomes
// glyph 5 here, and an id this font lacks becomes glyph 0. The ids are collected before the clear,
// so that assigning a class to itself keeps its glyphs.
void TGlyphClass::AssignByValue(const TGlyphClass& aSource) {
  fName = aSource.fName;
  TGlyphIdList ids;
  aSource.GetGlyphIdList(ids);
  fGlyphs.clear();
  AddGlyphByIDs(ids);
  Changed();
}

void TGlyphClass::BuildCoverageTable(TOpenTypeCoverageTable& aCoverage) const {
  // GetGlyphIdList appends, so whatever the table held has to go first. The class's own order is
  // lost in the sort: glyphs 7 3 5 come out as 3 5 7.
  aCoverage.Clear();
  GetGlyphIdList(aCoverage);
  aCoverage.SortByGlyphIndex();
}

void TGlyphClass::BuildFromCoverageTable(const TGlyphIdList& aCoverage) {
  fGlyphs.clear();
  AddGlyphByIDs(aCoverage);
}

void TGlyphClass::GetGlyphIdList(TGlyphIdList& aList) const {
  if (fGlyphs.empty()) return;
  const ILayoutFont& font = Font();
  aList.Reserve(aList.Items().size() + fGlyphs.size());
  for (const TGlyphContainer* g : fGlyphs) aList.Add(static_cast<GlyphID>(font.GlyphIndex(g)));
}

bool TGlyphClass::TryGetPrimaryGlyph(TGlyphContainer*& aGlyph) const {
  aGlyph = fGlyphs.empty() ? nullptr : fGlyphs.front();
  return aGlyph != nullptr;
}

// The answer is kept in fUniqueState until Changed resets it, and aInfo is written only by the
// call that works it out. For A B C B the repeated glyph is B and aInfo receives its name; for a
// class without repeats aInfo is emptied.
bool TGlyphClass::GetIsUnique(std::string& aInfo) {
  if (fUniqueState == TClassUniqueState::cusUnknown) {
    aInfo.clear();
    // The first glyph, in the class's order, that occurs more than once:
    // pair by pair in a small class, through a sorted copy in a large one.
    const TGlyphContainer* repeated = nullptr;
    const size_t n = fGlyphs.size();
    if (n <= 32) {
      for (size_t i = 0; i < n && !repeated; ++i)
        for (size_t j = 0; j < n; ++j)
          if (j != i && fGlyphs[j] == fGlyphs[i]) {
            repeated = fGlyphs[i];
            break;
          }
    } else {
      // Sorting a copy leaves the class's order alone. The walk goes over fGlyphs and not over the
      // copy, so the glyph reported is the first repeated one of the class and not the one with
      // the lowest address.
      std::vector<const TGlyphContainer*> sorted(fGlyphs.begin(), fGlyphs.end());
      std::sort(sorted.begin(), sorted.end());
      for (const TGlyphContainer* g : fGlyphs)
        if (const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), g); last - first != 1) {
          repeated = g;
          break;
        }
    }
    fUniqueState = repeated ? TClassUniqueState::cusNo : TClassUniqueState::cusYes;
    if (repeated) aInfo = Font().GlyphName(repeated);
  }
  return fUniqueState == TClassUniqueState::cusYes;
}

// Keeps the first occurrence of each glyph, in order: A B A C B becomes A B C.
void TGlyphClass::RemoveDupes() {
  TGlyphCounts seen;
  std::vector<TGlyphContainer*> kept;
  kept.reserve(fGlyphs.size());
  for (TGlyphContainer* g : fGlyphs)
    if (seen[g]++ == 0) kept.push_back(g);
  fGlyphs = std::move(kept);
  Changed();
  // Must come after Changed, which sets the state to unknown and would wipe out this answer.
  fUniqueState = TClassUniqueState::cusYes;
}

void TGlyphClass::SortByGlyphId() {
  if (fGlyphs.empty()) return;
  const ILayoutFont& font = Font();
  std::stable_sort(fGlyphs.begin(), fGlyphs.end(), [&](const TGlyphContainer* a, const TGlyphContainer* b) {
    return font.GlyphIndex(a) < font.GlyphIndex(b);
  });
  Changed();
}

void TGlyphClass::SortByCodePoint() {
  const ILayoutFont& font = Font();
  const auto key = [&](const TGlyphContainer* g) {
    const int32_t cp = font.GlyphFirstCodePoint(g);
    // A negative code point means the glyph has none. 2 to the power of 40 exceeds every int32_t,
    // so these glyphs go behind the encoded ones, and the stable sort keeps them in their earlier
    // order.
    return cp < 0 ? int64_t{1} << 40 : int64_t{cp};
  };
  std::stable_sort(fGlyphs.begin(), fGlyphs.end(),
                   [&](const TGlyphContainer* a, const TGlyphContainer* b) { return key(a) < key(b); });
  Changed();
}

// Looks at the first aCount glyphs, with aCount clamped to the class's size, and returns how many
// were newly flagged. A glyph that already has the flag is passed over and not counted.
int TGlyphClass::MarkGlyphFlags(TGlyphContainerFlag aFlag, int aCount) {
  if (fGlyphs.empty()) return 0;
  ILayoutFont& font = MutableFont();
  int flagged = 0;
  const size_t count = static_cast<size_t>(std::clamp(aCount, 0, Count()));
  for (size_t i = 0; i < count; ++i) {
    if (font.GlyphHasFlag(fGlyphs[i], aFlag)) continue;
    font.GlyphFlagChange(fGlyphs[i], TGlyphContainerFlags{aFlag}, {});
    ++flagged;
  }
  return flagged;
}

void TGlyphClass::SetOTTypeCalc(TGlyphOpenTypeType aOTTypeCalc, int aLigaCompCountCalc) {
  if (fGlyphs.empty()) return;
  ILayoutFont& font = MutableFont();
  for (TGlyphContainer* g : fGlyphs) {
    font.GlyphSetOTTypeCalc(g, aOTTypeCalc);
    // The type is overwritten but the component count can only rise: with 3 passed in, a glyph at
    // 2 goes to 3 and one at 4 stays at 4. The result is the largest count given, whatever the
    // order of the calls.
    if (font.GlyphLigaCompCountCalc(g) < aLigaCompCountCalc) font.GlyphSetLigaCompCountCalc(g, aLigaCompCountCalc);
  }
}

bool TGlyphClass::Deleting() const {
  if (fGlyphs.empty()) return false;
  const ILayoutFont& font = Font();
  return std::any_of(fGlyphs.begin(), fGlyphs.end(), [&](const TGlyphContainer* g) { return font.GlyphDeleting(g); });
}

// With one of three glyphs being deleted the class gets the first flag, with all three it gets
// both. An empty class gets neither, and flags set earlier are not taken back here.
void TGlyphClass::CalculateClassDeletionFlags() {
  if (fGlyphs.empty()) return;
  const ILayoutFont& font = Font();
  int deleting = 0;
  for (const TGlyphContainer* g : fGlyphs)
    if (font.GlyphDeleting(g)) ++deleting;
  if (deleting > 0) fFlags.Include(TGlyphClassFlag::kgfHasGlyphsDeleting);
  if (deleting == Count()) fFlags.Include(TGlyphClassFlag::kgfMarkedForDeletion);
}

// --- TGlyphClassList

TGlyphClassList::TGlyphClassList(TOpenTypeFeatureSet* aFeatureSet)
    : TFeatureSetObjectList<TGlyphClass>(aFeatureSet),
      fClass0(std::make_unique<TGlyphClass>(aFeatureSet, TGlyphClassSource::gcsSystem)),
      fIndex(std::make_unique<TGlyphClassIndex>()) {
  // Class 0 is not an item of fItems, so neither the index nor the walks over the list find it.
  // GetClassByName and GetClassByFullName answer for its name before they turn to the index.
  fClass0->fName = "class0";
  fClass0->fId234 = -1;
}

TGlyphClassList::~TGlyphClassList() = default;

// Only empties the index; the next look-up refills it, so a run of edits costs one refill. Being a
// const method, it can change the index because that sits behind a pointer.
void TGlyphClassList::InvalidateIndex() const {
  std::lock_guard<std::mutex> guard(fIndex->fLock);
  fIndex->Clear();
}

// The caller must hold fLock. The epoch is published last, with release order, so a thread that
// reads it through GlyphLookupEpoch also sees the positions written before it.
TGlyphClassIndex& TGlyphClassList::Index() const {
  TGlyphClassIndex& index = *fIndex;
  if (!index.fValid) {
    index.Clear();
    for (size_t i = 0; i < fItems.size(); ++i) index.Add(*fItems[i], i);
    index.fValid = true;
    index.fValidEpoch.store(index.fEpoch, std::memory_order_release);
  }
  return index;
}

TGlyphClass* TGlyphClassList::GetClass(const TGlyphClass* aClass) const {
  if (!aClass) return nullptr;
  return GetItem(aClass->fId234);
}

int TGlyphClassList::NonAutoCount() const {
  return static_cast<int>(std::count_if(fItems.begin(), fItems.end(), [](const auto& c) { return !c->IsSingleClass(); }));
}

int TGlyphClassList::GetCount() const {
  int total = 0;
  for (const auto& c : fItems) total += c->Count();
  return total;
}

TGlyphClass* TGlyphClassList::GetClassByName(const std::string& aName) const {
  if (aName == "class0") return fClass0.get();
  std::lock_guard<std::mutex> guard(fIndex->fLock);
  return Index().First(Index().fByName, NameKey(aName),
                       [&](const TGlyphClass& c) { return !c.IsSingleClass() && c.fName == aName; });
}

// "@KERN" looks for the class KERN. A name without the @ gives null, which lets ForceFullByName go
// on to treat it as a glyph name.
TGlyphClass* TGlyphClassList::GetClassByFullName(const std::string& aName) const {
  if (aName == "@class0") return fClass0.get();
  if (aName.empty() || aName[0] != '@') return nullptr;
  const std::string name = aName.substr(1);
  std::lock_guard<std::mutex> guard(fIndex->fLock);
  return Index().First(Index().fByName, NameKey(name),
                       [&](const TGlyphClass& c) { return !c.IsSingleClass() && c.fName == name; });
}

// Walks the list because the index files names by their exact spelling. Of several names that
// differ in case only, the first in the list is returned.
TGlyphClass* TGlyphClassList::GetClassByNameCI(const std::string& aName) const {
  const std::string upper = UpperCaseText(aName);
  for (const auto& c : fItems)
    if (!c->IsSingleClass() && UpperCaseText(c->fName) == upper) return c.get();
  return nullptr;
}

bool TGlyphClassList::FindByGlyph(const TGlyphContainer* aGlyph, TGlyphClass*& aClass) const {
  std::lock_guard<std::mutex> guard(fIndex->fLock);
  aClass = Index().First(Index().fSingles, GlyphKey(aGlyph), [&](const TGlyphClass& c) { return c.Matches(aGlyph); });
  return aClass != nullptr;
}

// While this returns the same number other than 0, a class found by its glyph is still the right
// one. A failed search may not be remembered that way: appending a class extends the index without
// a new epoch.
uint64_t TGlyphClassList::GlyphLookupEpoch() const { return fIndex->fValidEpoch.load(std::memory_order_acquire); }

// The table is searched by the glyph's pointer, and the test then asks the font whether the
// class's first glyph really has this id. An id the font lacks gives false and a null class.
bool TGlyphClassList::FindByGlyphId(int aGlyphId, TGlyphClass*& aClass) const {
  aClass = nullptr;
  const ILayoutFont& font = fClass0->Font();
  if (!font.ValidGlyphId(aGlyphId)) return false;
  std::lock_guard<std::mutex> guard(fIndex->fLock);
  aClass = Index().First(Index().fSingles, GlyphKey(static_cast<const TGlyphContainer*>(font.Glyph(aGlyphId))),
                         [&](const TGlyphClass& c) {
                           return c.IsSingleClass() && c.Count() > 0 && c.PrimaryGlyphIndex() == aGlyphId;
                         });
  return aClass != nullptr;
}

// Compares the names the font gives at the time of the call, through a walk over the list, so the
// cost grows with the number of classes.
bool TGlyphClassList::FindByGlyphName(const std::string& aGlyphName, TGlyphClass*& aClass) const {
  aClass = nullptr;
  if (!fFeatureSet || !fFeatureSet->fLayoutFont) return false;
  const ILayoutFont& font = *fFeatureSet->fLayoutFont;
  for (const auto& c : fItems)
    if (c->IsSingleClass() && c->Count() > 0 && font.GlyphName(c->fGlyphs.front()) == aGlyphName) {
      aClass = c.get();
      return true;
    }
  return false;
}

// Single classes are passed over: a search for the one glyph A does not return A's single class.
// aSearchClass need not be in the list, as only its glyphs are used.
bool TGlyphClassList::FindByClass(const TGlyphClass& aSearchClass, TGlyphClass*& aFoundClass) const {
  std::lock_guard<std::mutex> guard(fIndex->fLock);
  TGlyphClassIndex& index = Index();
  index.FillContent(fItems);
  aFoundClass = index.First(index.fByContent, ContentKey(aSearchClass.fGlyphs), [&](const TGlyphClass& c) {
    return !c.IsSingleClass() && c.Matches(aSearchClass);
  });
  return aFoundClass != nullptr;
}

// Unlike FindByGlyph, accepts classes of every kind and the glyph at any position, and returns the
// first in list order.
TGlyphClass* TGlyphClassList::FindClassByGlyph(const TGlyphContainer* aGlyph) const {
  for (const auto& c : fItems)
    if (c->ContainsGlyph(aGlyph)) return c.get();
  return nullptr;
}

// The glyph and the name are set while the class is not yet indexed, so neither empties the index.
// That matters when layouts ask for one class per glyph: a refill each time would make the work
// grow with the square of the number of classes.
TGlyphClass* TGlyphClassList::NewSingle(TGlyphContainer* aGlyph) {
  auto single = std::make_unique<TGlyphClass>(fFeatureSet, TGlyphClassSource::gcsSingle);
  single->fGlyphs.push_back(aGlyph);
  CreateUniqueName(*single, std::string(), nullptr);
  return Add(std::move(single));
}

TGlyphClass* TGlyphClassList::ForceByGlyph(TGlyphContainer* aGlyph) {
  TGlyphClass* found = nullptr;
  if (FindByGlyph(aGlyph, found)) return found;
  return NewSingle(aGlyph);
}

TGlyphClass* TGlyphClassList::ForceByGlyphId(int aGlyphId) {
  static const std::string timer = "TGlyphClassList.ForceByGlyphId";
  const ILayoutFont& font = fClass0->Font();
  // An index past the font's glyphs stands for glyph 0; a font without
  // glyphs has none to stand in, and its layout names a glyph it lacks.
  if (!font.ValidGlyphId(aGlyphId)) {
    if (!font.ValidGlyphId(0)) RaiseListIndexError(aGlyphId, font.GlyphCount());
    aGlyphId = 0;
  }
  TPerformanceManager::StartTimer(timer);
  TGlyphClass* found = nullptr;
  // In fast mode the slot for the glyph id answers without lock or hashing. An empty slot means no
  // single class was known when the table was built, so one is made and stored for the next call.
  if (IsInFastGlyphId() && static_cast<size_t>(aGlyphId) < fSingles.size()) {
    found = fSingles[static_cast<size_t>(aGlyphId)];
    if (!found) found = fSingles[static_cast<size_t>(aGlyphId)] = NewSingle(font.Glyph(aGlyphId));
  } else if (!FindByGlyphId(aGlyphId, found)) {
    found = NewSingle(font.Glyph(aGlyphId));
  }
  TPerformanceManager::PauseTimer(timer);
  return found;
}

bool TGlyphClassList::ForceByGlyphIds(const TGlyphIdList& aGlyphIds, TGlyphClass*& aClass) {
  auto created = std::make_unique<TGlyphClass>(fFeatureSet, TGlyphClassSource::gcsFont);
  created->AddGlyphByIDs(aGlyphIds);
  return ForceByClass(std::move(created), aClass);
}

// Returns true when aClass was added and false when an equal one was there. In the second case
// aClass is destroyed on return and aResult is the older class, so callers must go on with aResult
// and not with a pointer to what they passed in.
bool TGlyphClassList::ForceByClass(std::unique_ptr<TGlyphClass> aClass, TGlyphClass*& aResult) {
  if (FindByClass(*aClass, aResult)) return false;
  aResult = Add(std::move(aClass));
  return true;
}

// Here true means that aGlyphClass is usable, found or newly made, and false that the font has no
// glyph of that name. The new class takes the glyph's name as it is, without passing through
// CreateUniqueName.
bool TGlyphClassList::ForceByGlyphName(const std::string& aGlyphName, TGlyphClass*& aGlyphClass) {
  if (FindByGlyphName(aGlyphName, aGlyphClass)) return true;
  TGlyphContainer* glyph = nullptr;
  if (!fClass0->Font().GlyphByName(aGlyphName, glyph)) return false;
  auto single = std::make_unique<TGlyphClass>(fFeatureSet, TGlyphClassSource::gcsSingle);
  single->fGlyphs.push_back(glyph);
  single->fName = aGlyphName;
  aGlyphClass = Add(std::move(single));
  return true;
}

TGlyphClass* TGlyphClassList::ForceByName(const std::string& aName) {
  if (TGlyphClass* found = GetClassByName(aName)) return found;
  return Add(AddGlyphClass(TGlyphClassSource::gcsFont, aName));
}

// A name with @ that no class bears is tried as a glyph name too, with the @ still in place.
bool TGlyphClassList::ForceFullByName(const std::string& aName, TGlyphClass*& aGlyphClass) {
  aGlyphClass = GetClassByFullName(aName);
  return aGlyphClass || ForceByGlyphName(aName, aGlyphClass);
}

std::unique_ptr<TGlyphClass> TGlyphClassList::AddGlyphClass(TGlyphClassSource aSource, const std::string& aName) const {
  auto created = std::make_unique<TGlyphClass>(fFeatureSet, aSource);
  created->fName = aName;
  return created;
}

// Expects the class to be in fItems already. Only an append leaves the stored positions of the
// others right; after an insertion further forward they would be off by one, so the index is
// emptied.
void TGlyphClassList::ItemAdded(TGlyphClass& aClass) {
  std::lock_guard<std::mutex> guard(fIndex->fLock);
  TGlyphClassIndex& index = *fIndex;
  if (index.fValid && !fItems.empty() && fItems.back().get() == &aClass)
    index.Add(aClass, fItems.size() - 1);
  else
    index.Clear();
}

bool TGlyphClassList::NameTaken(const std::string& aName) const {
  std::lock_guard<std::mutex> guard(fIndex->fLock);
  return Index().First(Index().fByName, NameKey(aName),
                       [&](const TGlyphClass& c) { return !c.IsSingleClass() && c.fName == aName; }) != nullptr;
}

// Refiles an indexed class under its new name instead of emptying the index, which keeps naming
// many classes cheap. The old key must be removed while fName still holds the old name. This is no
// Changed: the stamp stays as it was.
void TGlyphClassList::Rename(TGlyphClass& aClass, const std::string& aName) {
  std::lock_guard<std::mutex> guard(fIndex->fLock);
  TGlyphClassIndex& index = *fIndex;
  if (index.fValid && index.Holds(aClass) && !aClass.IsSingleClass()) {
    index.fByName.Remove(NameKey(aClass.fName), &aClass);
    if (!aClass.fName.empty()) index.fTakenBelow.clear();  // a numbered name may have come free
    index.fByName.Add(NameKey(aName), &aClass);
  } else if (aClass.fIndexed) {
    index.Clear();
  }
  aClass.fName = aName;
}

// The suffix is the glyph's name for one glyph, or the first glyph's letter for several when its
// code point is A to Z or a to z. With prefix CG_ and a first glyph A, the names tried are CG__A,
// CG__A1, CG__A2 and so on. Without a suffix the search starts at the numbers: CG_1, CG_2. In a
// read-only font every class is simply named RO.
void TGlyphClassList::CreateUniqueName(TGlyphClass& aClass, const std::string& aPrefix, int32_t* aCounter) {
  const ILayoutFont& font = fClass0->Font();
  if (font.IsReadOnly()) {
    Rename(aClass, "RO");
    return;
  }
  // A counter holds the last number used, and 0 means none yet. The search resumes at that number,
  // finds it taken as a rule, and moves on by one.
  int32_t number = aCounter && *aCounter != 0 ? *aCounter : 1;
  std::string suffix;
  if (aClass.Count() == 1) {
    suffix = "_" + Trim(font.GlyphName(aClass.fGlyphs.front()));
  } else if (aClass.Count() > 1) {
    const int32_t cp = font.GlyphFirstCodePoint(aClass.fGlyphs.front());
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) suffix = std::string("_") + static_cast<char>(cp);
  }
  const std::string base = aPrefix + suffix;
  if (!suffix.empty() && !NameTaken(base)) {
    Rename(aClass, base);
    return;
  }
  // Without a counter the lowest free number is sought, from where the last
  // search for this prefix ended while no name has come free since.
  if (!aCounter) {
    // The lock is confined to this block because NameTaken below takes it again.
    std::lock_guard<std::mutex> guard(fIndex->fLock);
    const auto below = Index().fTakenBelow.find(base);
    if (below != fIndex->fTakenBelow.end()) number = std::max(number, below->second);
  }
  while (NameTaken(base + std::to_string(number))) ++number;
  if (aCounter) {
    *aCounter = number;
  } else {
    std::lock_guard<std::mutex> guard(fIndex->fLock);
    // Once number is used, everything below number + 1 is taken: after CG_1 the entry is 2, and
    // the next search starts there. Rename drops these entries when a class gives up a name, so a
    // gap is found again.
    Index().fTakenBelow[base] = number + 1;
  }
  Rename(aClass, base + std::to_string(number));
}

// Ten glyphs that carry the digits 0 to 9 in that order get the prefix FIGS. A digit adds no
// letter suffix, so the first such class is usually FIGS1.
void TGlyphClassList::CreateUniqueAutoClassName(TGlyphClass& aClass, const std::string& aPrefix) {
  bool figures = aClass.Count() == 10;
  if (figures) {
    const ILayoutFont& font = fClass0->Font();
    for (int i = 0; i < 10 && figures; ++i) figures = font.GlyphHasCodePoint(aClass.fGlyphs[static_cast<size_t>(i)], '0' + i);
  }
  CreateUniqueName(aClass, figures ? std::string("FIGS") : aPrefix, nullptr);
}

void TGlyphClassList::CreateUniqueContextClassName(TGlyphClass& aClass) { CreateUniqueName(aClass, "CG_", nullptr); }

// Each of the four prefixes has its own counter, so numbering in one does not use up numbers in
// another.
void TGlyphClassList::CreateUniqueM2XClassName(TGlyphClass& aClass, bool aM2B, bool aBase) {
  if (aM2B)
    CreateUniqueName(aClass, aBase ? "M2B_B_" : "M2B_M_", aBase ? &fM2BBCounter : &fM2BMCounter);
  else
    CreateUniqueName(aClass, aBase ? "M2M_B_" : "M2M_M_", aBase ? &fM2MBCounter : &fM2MMCounter);
}

// The earlier class keeps its name and the later one gets the first free number: Kern, KERN, kern
// become Kern, KERN_1, kern_2. Names are tested against the list and not the index, which falls
// behind as fName is written directly and is emptied at the end.
void TGlyphClassList::ForceUniqueCI() {
  auto takenCI = [&](const std::string& aName) {
    const std::string upper = UpperCaseText(aName);
    return std::any_of(fItems.begin(), fItems.end(),
                       [&](const auto& c) { return !c->IsSingleClass() && UpperCaseText(c->fName) == upper; });
  };
  for (size_t i = 0; i < fItems.size(); ++i)
    for (size_t j = i + 1; j < fItems.size(); ++j) {
      TGlyphClass& later = *fItems[j];
      if (later.IsSingleClass() || UpperCaseText(later.fName) != UpperCaseText(fItems[i]->fName)) continue;
      int k = 1;
      while (takenCI(later.fName + "_" + std::to_string(k))) ++k;
      later.fName += "_" + std::to_string(k);
    }
  InvalidateIndex();
}

void TGlyphClassList::ForceValidNames() {
  for (auto& c : fItems) c->ForceValidName();
  InvalidateIndex();
}

// Calls may nest: the table is built by the outermost one and dropped when the matching
// EndFastGlyphId brings the count back to 0.
void TGlyphClassList::BeginFastGlyphId() {
  if (fSinglesInSync == 0) RebuildSingles();
  ++fSinglesInSync;
}

void TGlyphClassList::EndFastGlyphId() {
  if (fSinglesInSync > 0) --fSinglesInSync;
  if (fSinglesInSync == 0) fSingles.clear();
}

void TGlyphClassList::RebuildSingles() {
  const ILayoutFont& font = fClass0->Font();
  fSingles.assign(static_cast<size_t>(std::max(font.GlyphCount(), 0)), nullptr);
  for (const auto& c : fItems)
    if (c->IsSingleClass() && c->Count() > 0) {
      const int index = font.GlyphIndex(c->fGlyphs.front());
      // The first single class of a glyph keeps the slot, the same choice First makes, so both
      // modes of ForceByGlyphId return the same class.
      if (index >= 0 && static_cast<size_t>(index) < fSingles.size() && !fSingles[static_cast<size_t>(index)])
        fSingles[static_cast<size_t>(index)] = c.get();
    }
}

// Classes are copied by glyph id, so the source may belong to another font. Clear has removed the
// classes fSingles pointed to, which is why the table is rebuilt in fast mode.
void TGlyphClassList::Assign(const TGlyphClassList& aSource) {
  if (&aSource == this) return;
  Clear();
  for (const auto& source : aSource.fItems) {
    auto copy = std::make_unique<TGlyphClass>(fFeatureSet, source->fSource);
    copy->AssignByValue(*source);
    Add(std::move(copy));
  }
  RebuildIds();
  if (IsInFastGlyphId()) RebuildSingles();
}

// A class whose name is already present is overwritten in place and keeps its position, and
// pointers to it stay good. Other classes are appended in source order.
void TGlyphClassList::Merge(const TGlyphClassList& aSource) {
  if (&aSource == this) return;
  for (const auto& source : aSource.fItems) {
    TGlyphClass* target = ForceByName(source->fName);
    target->fSource = source->fSource;
    target->AssignByValue(*source);
  }
  InvalidateIndex();
  RebuildIds();
  if (IsInFastGlyphId()) RebuildSingles();
}

// Does nothing while the class is referenced, for null, or for a class not in this list. After the
// deletion the fast table would still hold a pointer to the class, so it is rebuilt.
void TGlyphClassList::RemoveUnreferenced(TGlyphClass* aGlyphClass) {
  if (aGlyphClass && aGlyphClass->fRefCount == 0) {
    const int i = IndexOf(aGlyphClass);
    if (i >= 0) {
      Delete(i);
      if (IsInFastGlyphId()) RebuildSingles();
    }
  }
}

void TGlyphClassList::ReferenceClasses(bool) { ReferenceItems(); }

void TGlyphClassList::AssignReferenced(const TGlyphClassList& aSource) {
  if (&aSource == this) return;
  Clear();
  for (const auto& c : aSource.Items())
    if (c->fRefCount > 0) AddReference(c.get());
}

void TGlyphClassList::CalculateClassDeletionFlags() {
  for (auto& c : fItems) c->CalculateClassDeletionFlags();
}

// Works in one of two ways. With gcfDeleteMarked it acts on the flags CalculateClassDeletionFlags
// has set, dropping whole classes or just the glyphs being deleted. Otherwise it counts the
// references from the lookups afresh and drops classes that have none.
void TGlyphClassList::CleanClasses(TGlyphClassCleanFlags aCleanFlags) {
  if (aCleanFlags.Contains(TGlyphClassCleanFlag::gcfDeleteMarked)) {
    // Runs backwards, so that a deletion shifts only classes already dealt with.
    for (int i = Count() - 1; i >= 0; --i) {
      TGlyphClass& c = *fItems[static_cast<size_t>(i)];
      if (c.fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion)) {
        Delete(i);
      } else if (c.fFlags.Contains(TGlyphClassFlag::kgfHasGlyphsDeleting)) {
        const ILayoutFont& font = c.Font();
        std::erase_if(c.fGlyphs, [&](const TGlyphContainer* g) { return font.GlyphDeleting(g); });
        c.Changed();
        c.LogAssert(!c.fGlyphs.empty(), "Cleanup caused a class to become empty!!!");
      }
    }
  } else {
    // Counts left from earlier would keep unused classes alive, so they go back to zero before the
    // lookups add theirs.
    ClearReferences();
    fFeatureSet->fLookups.ReferenceClasses(true);
    const bool singleOnly = aCleanFlags.Contains(TGlyphClassCleanFlag::gcfSingleOnly);
    for (int i = Count() - 1; i >= 0; --i) {
      const TGlyphClass& c = *fItems[static_cast<size_t>(i)];
      if (c.fRefCount == 0 && (!singleOnly || c.IsSingleClass())) Delete(i);
    }
  }
  if (IsInFastGlyphId()) RebuildSingles();
}

void TGlyphClassList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  Clear();
  const int32_t count = ReadItemCount(aStream, 13);
  for (int32_t i = 0; i < count; ++i) Add(std::make_unique<TGlyphClass>(fFeatureSet, TGlyphClassSource::gcsUndefined));
  for (auto& c : fItems) {
    c->LoadFromProjectStreamVX13(aStream, aVersion);
    // In streams before version 5 a class of one glyph counts as single unless its source is the
    // font or the user. Changed follows because the new source moves the class from the name table
    // to the glyph table.
    if (aVersion < 5 && c->Count() == 1 && c->fSource != TGlyphClassSource::gcsFont &&
        c->fSource != TGlyphClassSource::gcsUser) {
      c->fSource = TGlyphClassSource::gcsSingle;
      c->Changed();
    }
  }
  // The subclass lists follow after all classes, in the order SaveToProjectStream writes them, so
  // they need a loop of their own.
  for (auto& c : fItems) c->fSubClasses->LoadFromProjectStream(aStream, aVersion);
  InvalidateIndex();
  RebuildIds();
  if (IsInFastGlyphId()) RebuildSingles();
}

void TGlyphClassList::SaveToProjectStream(TStream& aStream) {
  TFeatureSetObjectList<TGlyphClass>::SaveToProjectStream(aStream);
  for (auto& c : fItems) c->fSubClasses->SaveToProjectStream(aStream);
}

// Writes kind 1 with the whole class when it will be deleted, or kind 2 with just its deleted
// glyphs, each with the class's index before cleaning. Relies on the flags from
// CalculateClassDeletionFlags; classes without them are skipped.
void TGlyphClassList::SaveToUndoStream(TStream& aStream) {
  const int64_t countPos = WriteCountPlaceholder(aStream);
  int32_t count = 0;
  for (int i = 0; i < Count(); ++i) {
    TGlyphClass& c = *fItems[static_cast<size_t>(i)];
    if (!c.fFlags.Contains(TGlyphClassFlag::kgfHasGlyphsDeleting)) continue;
    const bool whole = c.fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion);
    WriteByte(aStream, whole ? 1 : 2);
    WriteInteger(aStream, i);
    if (whole)
      c.SaveToProjectStreamVX14(aStream);
    else
      c.SaveToUndoStream(aStream);
    ++count;
  }
  PatchCount(aStream, countPos, count);
}

// Replays the entries in ascending class order. If classes 1 and 3 of four were dropped, the first
// insertion at 1 makes three classes, and 3 is then the end of the list. Kind 1 may therefore use
// an index equal to Count(), while kind 2 needs a class that is already there.
void TGlyphClassList::LoadFromUndoStream(TStream& aStream) {
  const int32_t count = ReadItemCount(aStream, 5);
  for (int32_t r = 0; r < count; ++r) {
    const uint8_t kind = ReadByte(aStream);
    const int32_t index = ReadInteger(aStream);
    if (index < 0 || index > Count())
      throw Exception(SafeFormat("Undo/Redo data corrupted: Invalid class index %d", {index}));
    if (kind == 1) {
      auto restored = std::make_unique<TGlyphClass>(fFeatureSet, TGlyphClassSource::gcsUndefined);
      restored->LoadFromProjectStreamVX13(aStream, cFeatureSetStreamVersion);
      Insert(index, std::move(restored));
    } else if (index < Count()) {
      fItems[static_cast<size_t>(index)]->LoadFromUndoStream(aStream);
    } else {
      throw Exception(SafeFormat("Undo/Redo data corrupted: Invalid class index %d", {index}));
    }
  }
  // Insertions bring back single classes the fast table does not know; without the rebuild
  // ForceByGlyphId would make second ones.
  if (IsInFastGlyphId()) RebuildSingles();
}

template class TFeatureSetObjectList<TGlyphClass>;

}  // namespace vf
