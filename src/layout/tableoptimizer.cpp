/*
 * Collects the subtables of OpenType layout tables as separate entries and later places them in
 * the destination stream, filling in the offsets that lead to them. Each OptStore method creates
 * an entry, notes where its offset belongs and returns a placeholder for the caller to write
 * there. Plain entries hold finished bytes; recursive ones hold child entries and write their
 * offsets when placed. Equal recursive tables are found through a hash index and share one
 * placement. ProcessAll runs after the storing: it gives every table a position first and only
 * then patches the placeholders, because an offset needs both ends known.
 */
#include "layout/tableoptimizer.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "fontdata/classdefs.h"
#include "fontdata/gposvalues.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "layout/featurevariations.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/layoutfont.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gposlookup.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "layout/opentypecoveragetable.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorlayers.h"
#include "outline/glyphanchors.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// A null class or one without a primary glyph gives glyph 0.
uint16_t PrimaryGlyph(const TGlyphClass* aClass) {
  const int index = aClass ? aClass->PrimaryGlyphIndex() : -1;
  return index < 0 ? 0 : static_cast<uint16_t>(index);
}

// Counts are stored as 16-bit words: 65535 passes, 65536 raises. PutWord would cut the value
// silently, so callers check first.
void CheckCount(int64_t aCount, const char* aTable) {
  if (aCount > 0xFFFF) RaiseFontExceptionFmt("%s: %d entries do not fit", {std::string(aTable), aCount});
}

void PutWord(TStream& aStream, int64_t aValue) { WriteBigEndianWord(aStream, static_cast<uint16_t>(aValue)); }

// Passing an earlier result as aHash continues that hash, which is how several values are chained
// into one.
uint64_t HashBytes(const uint8_t* aData, size_t aSize, uint64_t aHash = 1469598103934665603ull) {
  for (size_t i = 0; i < aSize; ++i) aHash = (aHash ^ aData[i]) * 1099511628211ull;
  return aHash;
}

uint64_t HashValue(uint64_t aHash, uint64_t aValue) {
  return HashBytes(reinterpret_cast<const uint8_t*>(&aValue), sizeof(aValue), aHash);
}

// A missing child gets its own mark, so a table with a null child hashes apart from one whose
// child is empty. A recursive child holds no bytes and adds only its zero size; SameEx settles the
// resulting collisions.
uint64_t HashEntry(uint64_t aHash, const TTableOptimizerBase* aEntry) {
  if (!aEntry) return HashValue(aHash, 0x5A5A);
  TMemoryStream& stream = const_cast<TMemoryStream&>(aEntry->fStream);
  return HashBytes(stream.Memory(), static_cast<size_t>(stream.Size()), HashValue(aHash, stream.Size()));
}

// Equal children: plain ones by their bytes, recursive ones (which hold no
// bytes) structurally.
bool SameBytes(const TTableOptimizerBase* aA, const TTableOptimizerBase* aB) {
  // Two null children are equal, one null child is not, and an entry equals itself without a
  // comparison.
  if (!aA || !aB || aA == aB) return aA == aB;
  const auto* recursiveA = dynamic_cast<const TTableOptimizerRecursive*>(aA);
  const auto* recursiveB = dynamic_cast<const TTableOptimizerRecursive*>(aB);
  if (recursiveA || recursiveB) return recursiveA && recursiveB && recursiveA->SameEx(*recursiveB);
  return aA->Matches(*aB);
}

// Throws when the set has no layout font or the font has no anchors, so callers get a valid
// reference.
TGlyphAnchors& AnchorsOfSet(const TOpenTypeFeatureSet& aFeatureSet) {
  TGlyphAnchors* anchors = aFeatureSet.fLayoutFont ? aFeatureSet.fLayoutFont->GlyphAnchors() : nullptr;
  if (!anchors) throw EFeatureSetException("The font has no glyph anchors");
  return *anchors;
}

// Gives null for a null glyph and for one whose index is not valid in the anchor font.
TGlyphAccess* AnchorAccess(const TOpenTypeFeatureSet& aFeatureSet, const TGlyphContainer* aGlyph) {
  if (!aGlyph) return nullptr;
  TFontAccess& glyphs = AnchorsOfSet(aFeatureSet).Font().Glyphs();
  const int index = aFeatureSet.fLayoutFont->GlyphIndex(aGlyph);
  return glyphs.ValidGlyphId(index) ? glyphs.GlyphAt(index) : nullptr;
}

bool IsVariableFont(const TOpenTypeFeatureSet& aFeatureSet) {
  return aFeatureSet.fValueFont && aFeatureSet.fValueFont->GetIsVariable();
}

// The layers of one anchor coordinate per master, as the value writer
// takes them (x as XPlacement, y as YPlacement).
void AnchorValues(const TVarAnchorSet& aSet, int aComponentIndex, TGPOSValueLayers& aValues) {
  // Masters without a valid anchor for the component are left out, so the count of values may be
  // lower than the count of layers. CreateAnchorChild needs more than one value before it looks
  // for variation.
  for (int32_t i = 0; i < aSet.Layers().Count(); ++i) {
    const TVarAnchorLayerPrimary& entry = aSet.Layers()[i];
    TOTGPOSAnchor* at = nullptr;
    if (!entry.Master() || !entry.Anchors().ValidAnchor(aComponentIndex, at)) continue;
    TOTGPOSValue& value = aValues.AddMaster(entry.Master()).fValue;
    value.fXPlacement = at->fXCoord;
    value.fYPlacement = at->fYCoord;
  }
}

bool IsRecursive(const TTableOptimizerBase& aEntry) {
  return dynamic_cast<const TTableOptimizerRecursive*>(&aEntry) != nullptr;
}

}  // namespace

// --- entries

bool TTableOptimizerBase::Matches(const TTableOptimizerBase& aEntry) const {
  TMemoryStream& mine = const_cast<TMemoryStream&>(fStream);
  TMemoryStream& other = const_cast<TMemoryStream&>(aEntry.fStream);
  return mine.Size() == other.Size() &&
         std::memcmp(mine.Memory(), other.Memory(), static_cast<size_t>(mine.Size())) == 0;
}

// The stored offset is the distance from the containing table to the placed one: a child placed at
// 120 whose parent starts at 100 gets 20. A shared entry takes the place of fUse; one step is
// enough, as FindSame only returns entries that share nothing themselves. An fSubOffset of zero
// means none is set, and aOffset serves as the base.
int64_t TTableOptimizerBase::OffsetValue(int64_t aOffset) const {
  const int64_t placement = fUse ? fUse->fOffset : fOffset;
  return placement - (fSubOffset != 0 ? fSubOffset : aOffset);
}

// A negative value never fits: a table has to stand at or after the base its offset counts from.
bool TTableOptimizerBase::OffsetFits(int64_t aOffset) const {
  const int64_t value = OffsetValue(aOffset);
  return value >= 0 && value <= (fOffsetFormat == TOffsetFormat::ofuint32 ? int64_t{0xFFFFFFFF} : int64_t{0xFFFF});
}

// Overwrites the placeholder at fPosition, so fOffset of the entry, or of the one it shares, has
// to be final. It moves the stream position, which ProcessAll restores afterwards. Dummy mode
// returns before the range check and therefore never throws here.
void TTableOptimizerBase::StoreOffset(TStream& aStream, int64_t aOffset, bool aDummyMode, bool aCompact) const {
  if (aDummyMode) return;
  const int64_t value = OffsetValue(aOffset);
  const bool wide = fOffsetFormat == TOffsetFormat::ofuint32;
  if (!OffsetFits(aOffset)) {
    std::string message = SafeFormat(wide ? "%s Offset out of ofuint32 bounds (%d)!" : "%s Offset out of ofuint16 bounds (%d)!",
                                     {ClassName(), value});
    if (!aCompact)
      message += " Do consider enabling Optimize storage of OpenType layout features from the Options dialog, and "
                 "then try again.";
    throw TableOptimizerOffsetException(message);
  }
  aStream.SetPosition(fPosition);
  if (wide)
    WriteBigEndianCardinal(aStream, static_cast<uint32_t>(value));
  else
    WriteBigEndianWord(aStream, static_cast<uint16_t>(value));
}

// Records where the child's offset stands and that it counts from this table's start, then writes
// a placeholder of the child's width for StoreOffset to replace. A null child gets a plain zero
// word and needs no patching.
void TTableOptimizerRecursive::WriteChildOffset(TStream& aStream, TTableOptimizerBase* aChild) {
  if (!aChild) {
    PutWord(aStream, 0);
    return;
  }
  aChild->fPosition = aStream.Position();
  aChild->fSubOffset = fOffset;
  if (aChild->fOffsetFormat == TOffsetFormat::ofuint32)
    WriteBigEndianCardinal(aStream, cOffsetPlaceholder32);
  else
    WriteBigEndianWord(aStream, cOffsetPlaceholder16);
}

void TTableOptimizerRecursive::WriteTable(TStream& aStream) {
  WriteHead(aStream);
  for (TTableOptimizerBase* child : fBaseRefs) WriteChildOffset(aStream, child);
}

void TTableOptimizerRecursive::SaveToStream(TStream& aStream) {
  // Has to be set before WriteTable, because WriteChildOffset hands it to the children as their
  // base.
  fOffset = aStream.Position();
  WriteTable(aStream);
  fRegularCandidate = false;
}

// Order counts: the same children in another order are another table.
bool TTableOptimizerRecursive::ChildrenMatch(const TTableOptimizerRecursive& aEntry) const {
  if (fBaseRefs.size() != aEntry.fBaseRefs.size()) return false;
  for (size_t i = 0; i < fBaseRefs.size(); ++i)
    if (!SameBytes(fBaseRefs[i], aEntry.fBaseRefs[i])) return false;
  return true;
}

// Every SameHash has to give equal values for entries that SameEx calls equal, or FindSame would
// look in the wrong bucket. Unequal entries may share a hash, which costs only an extra
// comparison.
uint64_t TTableOptimizerRecursive::SameHash() const {
  uint64_t hash = HashValue(1469598103934665603ull, typeid(*this).hash_code());
  hash = HashValue(hash, fBaseRefs.size());
  for (const TTableOptimizerBase* child : fBaseRefs) hash = HashEntry(hash, child);
  return hash;
}

// A coordinate without variation has a null child and so gets a zero offset. The table always
// takes ten bytes: format, two coordinates and two offsets.
void TTableOptimizerAnchorFmt3::WriteTable(TStream& aStream) {
  PutWord(aStream, 3);
  WriteBigEndianSmallInt(aStream, fXCoord);
  WriteBigEndianSmallInt(aStream, fYCoord);
  WriteChildOffset(aStream, fVariationX);
  WriteChildOffset(aStream, fVariationY);
}

bool TTableOptimizerAnchorFmt3::SameEx(const TTableOptimizerRecursive& aEntry) const {
  const auto* other = dynamic_cast<const TTableOptimizerAnchorFmt3*>(&aEntry);
  // A coordinate that varies in one and not in the other is no match.
  return other && typeid(*other) == typeid(*this) && other->fXCoord == fXCoord && other->fYCoord == fYCoord &&
         SameBytes(fVariationX, other->fVariationX) && SameBytes(fVariationY, other->fVariationY);
}

// Coordinates are hashed as their 16-bit patterns, so negative values need no special care. The
// differing start values of the SameHash methods keep most kinds of table in separate buckets.
uint64_t TTableOptimizerAnchorFmt3::SameHash() const {
  uint64_t hash = HashValue(HashValue(0x3A, static_cast<uint16_t>(fXCoord)), static_cast<uint16_t>(fYCoord));
  return HashEntry(HashEntry(hash, fVariationX), fVariationY);
}

void TTableOptimizerCaretFmt3::WriteTable(TStream& aStream) {
  PutWord(aStream, 3);
  WriteBigEndianSmallInt(aStream, fCoord);
  WriteChildOffset(aStream, fVariation);
}

bool TTableOptimizerCaretFmt3::SameEx(const TTableOptimizerRecursive& aEntry) const {
  const auto* other = dynamic_cast<const TTableOptimizerCaretFmt3*>(&aEntry);
  return other && other->fCoord == fCoord && SameBytes(fVariation, other->fVariation);
}

uint64_t TTableOptimizerCaretFmt3::SameHash() const {
  return HashEntry(HashValue(0x3C, static_cast<uint16_t>(fCoord)), fVariation);
}

void TTableOptimizerRefs::WriteHead(TStream& aStream) { PutWord(aStream, static_cast<int64_t>(fBaseRefs.size())); }

// Compares the children themselves, so it is meaningful only once they are made. The sets that use
// it are shared by ShareAfterChildren for that reason.
bool TTableOptimizerRefs::SameEx(const TTableOptimizerRecursive& aEntry) const {
  return typeid(aEntry) == typeid(*this) && ChildrenMatch(aEntry);
}

// Class number and anchor offset alternate for each mark, so the inherited layout of one head
// followed by all offsets does not fit here.
void TTableOptimizerMarkArrayTable::WriteTable(TStream& aStream) {
  PutWord(aStream, static_cast<int64_t>(fMarkArrayList.size()));
  for (size_t i = 0; i < fMarkArrayList.size(); ++i) {
    PutWord(aStream, fMarkArrayList[i].AnchorClassId);
    WriteChildOffset(aStream, i < fBaseRefs.size() ? fBaseRefs[i] : nullptr);
  }
}

// Compares the mark records and not the anchors, so a match can be found before any anchor child
// exists.
bool TTableOptimizerMarkArrayTable::SameEx(const TTableOptimizerRecursive& aEntry) const {
  const auto* other = dynamic_cast<const TTableOptimizerMarkArrayTable*>(&aEntry);
  if (!other || other->fMarkArrayList.size() != fMarkArrayList.size()) return false;
  for (size_t i = 0; i < fMarkArrayList.size(); ++i)
    if (!fMarkArrayList[i].SameEx(other->fMarkArrayList[i])) return false;
  return true;
}

// The glyph's address stands for the glyph; such a hash holds only within this run of the program.
uint64_t TTableOptimizerMarkArrayTable::SameHash() const {
  uint64_t hash = HashValue(0x4D, fMarkArrayList.size());
  for (const TMarkRecord& r : fMarkArrayList)
    hash = HashValue(HashValue(hash, reinterpret_cast<uintptr_t>(r.Glyph)), static_cast<uint64_t>(r.AnchorClassId));
  return hash;
}

// The count is that of glyphs, not of offsets: 3 glyphs with 2 anchor classes give a head of 3
// followed by 6 offsets.
void TTableOptimizerBaseArrayTable::WriteHead(TStream& aStream) {
  PutWord(aStream, static_cast<int64_t>(fGlyphs.size()));
}

// The same glyphs and anchor classes, by address and in the same order, lead to the same anchors,
// so the children need not be built to compare.
bool TTableOptimizerBaseArrayTable::SameEx(const TTableOptimizerRecursive& aEntry) const {
  const auto* other = dynamic_cast<const TTableOptimizerBaseArrayTable*>(&aEntry);
  return other && other->fGlyphs == fGlyphs && other->fRefAnchors == fRefAnchors;
}

uint64_t TTableOptimizerBaseArrayTable::SameHash() const {
  uint64_t hash = HashValue(0x42, fGlyphs.size());
  for (const TGlyphContainer* g : fGlyphs) hash = HashValue(hash, reinterpret_cast<uintptr_t>(g));
  for (const TAnchorClass* c : fRefAnchors) hash = HashValue(hash, reinterpret_cast<uintptr_t>(c));
  return hash;
}

void TTableOptimizerLigatureAttach::WriteHead(TStream& aStream) { PutWord(aStream, fComponentCount); }

// Both lists are copied into TVarAnchorSetRefList, whose SameEx does the comparison; the
// const_cast only suits its element type.
bool TTableOptimizerLigatureAttach::SameEx(const TTableOptimizerRecursive& aEntry) const {
  const auto* other = dynamic_cast<const TTableOptimizerLigatureAttach*>(&aEntry);
  if (!other || other->fComponentCount != fComponentCount) return false;
  TVarAnchorSetRefList mine, theirs;
  for (const TVarAnchorSet* s : fInternalList) mine.push_back(const_cast<TVarAnchorSet*>(s));
  for (const TVarAnchorSet* s : other->fInternalList) theirs.push_back(const_cast<TVarAnchorSet*>(s));
  return mine.SameEx(theirs);
}

// Takes only the counts, so that lists which SameEx finds equal cannot hash apart. Lists of the
// same shape meet in one bucket and are compared there.
uint64_t TTableOptimizerLigatureAttach::SameHash() const {
  return HashValue(HashValue(0x4C, static_cast<uint64_t>(fComponentCount)), fInternalList.size());
}

void TTableOptimizerLigatureGlyph::WriteHead(TStream& aStream) {
  PutWord(aStream, static_cast<int64_t>(fBaseRefs.size()));
}

// An entry without an anchor set matches nothing.
bool TTableOptimizerLigatureGlyph::SameEx(const TTableOptimizerRecursive& aEntry) const {
  const auto* other = dynamic_cast<const TTableOptimizerLigatureGlyph*>(&aEntry);
  return other && fVarAnchorSet && other->fVarAnchorSet && fVarAnchorSet->Layers().SameEx(other->fVarAnchorSet->Layers());
}

uint64_t TTableOptimizerLigatureGlyph::SameHash() const {
  const TVarAnchorLayerPrimary* main = fVarAnchorSet ? fVarAnchorSet->Layers().DefaultMaster() : nullptr;
  return HashValue(0x47, main ? static_cast<uint64_t>(main->Anchors().Count()) : 0);
}

// Version 1.0 and the count come first, then a feature index and an offset for each substitution.
// The feature's fId234 is read when the table is placed, so it has to be final by then.
void TTableOptimizerFeatureSubsts::WriteTable(TStream& aStream) {
  PutWord(aStream, 1);
  PutWord(aStream, 0);
  PutWord(aStream, static_cast<int64_t>(fSubstitutions.size()));
  for (size_t i = 0; i < fSubstitutions.size(); ++i) {
    PutWord(aStream, fSubstitutions[i]->fFeatureFrom->fId234);
    WriteChildOffset(aStream, i < fBaseRefs.size() ? fBaseRefs[i] : nullptr);
  }
}

bool TTableOptimizerFeatureSubsts::SameEx(const TTableOptimizerRecursive& aEntry) const {
  const auto* other = dynamic_cast<const TTableOptimizerFeatureSubsts*>(&aEntry);
  if (!other || other->fSubstitutions.size() != fSubstitutions.size()) return false;
  for (size_t i = 0; i < fSubstitutions.size(); ++i)
    if (!fSubstitutions[i]->Matches(*other->fSubstitutions[i])) return false;
  return true;
}

uint64_t TTableOptimizerFeatureSubsts::SameHash() const { return HashValue(0x46, fSubstitutions.size()); }

// --- the recursive list

void TRecursiveRefs::Add(TTableOptimizerRecursive* aEntry) { fItems.push_back(aEntry); }

// Also enters aEntry in the index when no equal is found, so a call changes state and belongs once
// to each entry. What SameEx looks at has to be complete before the call.
bool TRecursiveRefs::FindSame(TTableOptimizerRecursive& aEntry, TTableOptimizerRecursive*& aSame) {
  aSame = nullptr;
  aEntry.fSameHash = aEntry.SameHash();
  aEntry.fHashed = true;
  // Entries that share another's table are not listed: the first of equal
  // entries is the one placed.
  std::vector<TTableOptimizerRecursive*>& bucket = fIndex[aEntry.fSameHash];
  for (TTableOptimizerRecursive* e : bucket)
    if (e != &aEntry && aEntry.SameEx(*e)) {
      aSame = e;
      return true;
    }
  bucket.push_back(&aEntry);
  return false;
}

// Takes the newest entries out of the list and out of their buckets, using the stored hash, since
// the contents may have changed since then. It reads the entries, so they have to be alive still.
void TRecursiveRefs::Truncate(size_t aCount) {
  while (fItems.size() > aCount) {
    TTableOptimizerRecursive* e = fItems.back();
    fItems.pop_back();
    if (!e->fHashed) continue;
    auto it = fIndex.find(e->fSameHash);
    if (it == fIndex.end()) continue;
    auto& bucket = it->second;
    bucket.erase(std::remove(bucket.begin(), bucket.end(), e), bucket.end());
  }
}

void TRecursiveRefs::Clear() {
  fItems.clear();
  fIndex.clear();
}

// --- the optimizer

TTableOptimizer::TTableOptimizer(TStream& aStreamDest, int64_t aOffset) : fStreamDest(&aStreamDest), fOffset(aOffset) {}

TTableOptimizer::TTableOptimizer() : fStreamDest(nullptr), fOffset(0) {}

TTableOptimizer::~TTableOptimizer() = default;

// Recorded positions only make sense in one stream. Without a destination any stream passes, since
// ProcessAll supplies it later.
void TTableOptimizer::CheckStream(TStream& aStream) const {
  if (fStreamDest && &aStream != fStreamDest) RaiseError("TTableOptimizer.CheckStream Mismatch!");
}

uint32_t TTableOptimizer::Placeholder(TOffsetFormat aFormat) {
  return aFormat == TOffsetFormat::ofuint32 ? cOffsetPlaceholder32 : cOffsetPlaceholder16;
}

template <class E>
E& TTableOptimizer::Create(int64_t aPosition, TOffsetFormat aFormat) {
  auto entry = std::make_unique<E>(aFormat, aPosition, fSubOffset);
  E& result = *entry;
  fEntries.push_back(std::move(entry));
  if constexpr (std::is_base_of_v<TTableOptimizerRecursive, E>) fRecursiveRefs.Add(&result);
  return result;
}

// The references go first: their Truncate still reads entries that the resize destroys.
void TTableOptimizer::Truncate(size_t aEntriesMark, size_t aRecursiveMark) {
  fRecursiveRefs.Truncate(aRecursiveMark);
  fEntries.resize(aEntriesMark);
}

// On a match the entry is no longer placed, and its offset leads to the equal table through fUse.
// Without a match it is now listed, and later equal entries will share it.
bool TTableOptimizer::ShareBeforeChildren(TTableOptimizerRecursive& aEntry) {
  TTableOptimizerRecursive* same = nullptr;
  if (!fRecursiveRefs.FindSame(aEntry, same)) return false;
  aEntry.fUse = same;
  aEntry.fRegularCandidate = false;
  return true;
}

// The marks are the list sizes just after aEntry was made. With 4 entries before a set, the set is
// the fifth and the mark is 5, so truncating removes its children and keeps the set. Pointers to
// the children are cleared before that, so none is left dangling.
bool TTableOptimizer::ShareAfterChildren(TTableOptimizerRecursive& aEntry, size_t aEntriesMark, size_t aRecursiveMark) {
  if (!ShareBeforeChildren(aEntry)) return false;
  // The children are the last entries made: they go again.
  aEntry.fBaseRefs.clear();
  if (auto* anchor = dynamic_cast<TTableOptimizerAnchorFmt3*>(&aEntry)) anchor->fVariationX = anchor->fVariationY = nullptr;
  if (auto* caret = dynamic_cast<TTableOptimizerCaretFmt3*>(&aEntry)) caret->fVariation = nullptr;
  Truncate(aEntriesMark, aRecursiveMark);
  return true;
}

// Copies the entries from aFrom on, but only if all of them are plain. On false, aChildren may
// hold the ones met before the first other kind and is not to be used.
bool TTableOptimizer::PlainEntriesSince(int aFrom, std::vector<TPlainChildTable>& aChildren) const {
  aChildren.clear();
  for (size_t i = static_cast<size_t>(std::max(aFrom, 0)); i < fEntries.size(); ++i) {
    const TTableOptimizerBase& entry = *fEntries[i];
    if (typeid(entry) != typeid(TTableOptimizerBase)) return false;
    aChildren.push_back(TPlainChildTable{entry.fPosition, entry.fSubOffset, entry.fOffsetFormat, entry.fStream.Bytes()});
  }
  return true;
}

// Positions in aChild count from the start of the copied table and are moved to aStart: position 6
// with a start of 300 becomes 306.
void TTableOptimizer::AddPlainEntry(const TPlainChildTable& aChild, int64_t aStart) {
  auto entry = std::make_unique<TTableOptimizerBase>(aChild.Format, aStart + aChild.Position, aStart + aChild.SubOffset);
  entry->fStream.WriteBuffer(aChild.Bytes.data(), aChild.Bytes.size());
  fEntries.push_back(std::move(entry));
}

// Accepts plain entries and unshared mark and base arrays whose children are plain. A shared entry
// is refused because its fUse would still point at an entry of this optimizer. Places keeps one
// pair for each entry, in the same order, for TakeEntries and AddMovedEntries.
bool TTableOptimizer::NoteMovableEntriesSince(int aFrom, TMovedChildTables& aTables) const {
  aTables.Entries.clear();
  aTables.Places.clear();
  for (size_t i = static_cast<size_t>(std::max(aFrom, 0)); i < fEntries.size(); ++i) {
    const TTableOptimizerBase& entry = *fEntries[i];
    const std::type_info& type = typeid(entry);
    if (type != typeid(TTableOptimizerBase)) {
      if (type != typeid(TTableOptimizerMarkArrayTable) && type != typeid(TTableOptimizerBaseArrayTable)) return false;
      const auto& recursive = static_cast<const TTableOptimizerRecursive&>(entry);
      if (recursive.fUse) return false;
      for (const TTableOptimizerBase* child : recursive.fBaseRefs)
        if (child && typeid(*child) != typeid(TTableOptimizerBase)) return false;
    }
    aTables.Places.emplace_back(entry.fPosition, entry.fSubOffset);
  }
  return true;
}

// Needs the Places noted by NoteMovableEntriesSince for the same aFrom. The moved slots stay in
// fEntries as null pointers, which placement would dereference, so the list has to be emptied
// before this optimizer places anything.
void TTableOptimizer::TakeEntries(int aFrom, TMovedChildTables& aTables) {
  const auto from = static_cast<size_t>(std::max(aFrom, 0));
  if (from + aTables.Places.size() > fEntries.size()) RaiseError("TTableOptimizer.TakeEntries: entries missing");
  aTables.Entries.clear();
  for (size_t i = 0; i < aTables.Places.size(); ++i) aTables.Entries.push_back(std::move(fEntries[from + i]));
}

// Gives the moved entries fresh positions and placement state and offers the recursive ones for
// sharing here. When an array finds an equal table, its children are dropped with it. That relies
// on a table standing before its children in Entries, as they were created.
void TTableOptimizer::AddMovedEntries(TMovedChildTables& aTables, int64_t aStart) {
  std::unordered_set<const TTableOptimizerBase*> left;
  for (size_t i = 0; i < aTables.Entries.size(); ++i) {
    std::unique_ptr<TTableOptimizerBase>& entry = aTables.Entries[i];
    if (!entry || left.count(entry.get())) continue;
    const auto [position, subOffset] = aTables.Places[i];
    // A negative position marks a child whose place is set when its parent is written; it must not
    // be shifted.
    entry->fPosition = position < 0 ? position : aStart + position;
    entry->fSubOffset = aStart + subOffset;
    entry->fOffset = 0;
    entry->fUse = nullptr;
    entry->fRegularCandidate = true;
    TTableOptimizerBase* raw = entry.get();
    fEntries.push_back(std::move(entry));
    auto* recursive = dynamic_cast<TTableOptimizerRecursive*>(raw);
    if (!recursive) continue;
    // The old hash belongs to the index of the former optimizer, so the entry starts as unhashed.
    recursive->fHashed = false;
    recursive->fSameHash = 0;
    fRecursiveRefs.Add(recursive);
    if (!ShareBeforeChildren(*recursive)) continue;
    // Sharing before its children are made, the write makes none.
    for (const TTableOptimizerBase* child : recursive->fBaseRefs)
      if (child) left.insert(child);
    // The skipped children are destroyed with Entries below, so the array must not keep pointers
    // to them.
    recursive->fBaseRefs.clear();
  }
  aTables.Entries.clear();
  aTables.Places.clear();
}

// Plain entries are not compared when stored. Equal ones are merged only by the compact placement,
// where the second stands whole inside the first.
uint32_t TTableOptimizer::OptStoreBytes(TStream& aStream, int64_t aPosition, std::vector<uint8_t> aBytes,
                                        TOffsetFormat aFormat) {
  CheckStream(aStream);
  TTableOptimizerBase& entry = Create<TTableOptimizerBase>(aPosition, aFormat);
  entry.fStream.WriteBuffer(aBytes.data(), aBytes.size());
  return Placeholder(aFormat);
}

uint32_t TTableOptimizer::OptStoreCoverage(TStream& aStream, int64_t aPosition, const TOpenTypeCoverageTable& aCoverage,
                                           TOffsetFormat aFormat) {
  CheckStream(aStream);
  aCoverage.SaveToStream(Create<TTableOptimizerBase>(aPosition, aFormat).fStream);
  return Placeholder(aFormat);
}

uint32_t TTableOptimizer::OptStoreClassDefinition(TStream& aStream, int64_t aPosition, TOTClassDef& aClassDef,
                                                  TOffsetFormat aFormat) {
  CheckStream(aStream);
  aClassDef.SaveToStream(Create<TTableOptimizerBase>(aPosition, aFormat).fStream);
  return Placeholder(aFormat);
}

// The recorded position is the one at which the placeholder is then written, so StoreOffset later
// replaces exactly this word.
void TTableOptimizer::OptStoreInstantCoverage(TStream& aStream, const TOpenTypeCoverageTable& aCoverage) {
  PutWord(aStream, OptStoreCoverage(aStream, aStream.Position(), aCoverage));
}

void TTableOptimizer::OptStoreInstantClassDefinition(TStream& aStream, TOTClassDef& aClassDef) {
  PutWord(aStream, OptStoreClassDefinition(aStream, aStream.Position(), aClassDef));
}

void TTableOptimizer::OptStoreInstantFormat2ClassSet(TStream& aStream, const TRuleList& aRules,
                                                     const TChainedContextFormat2Helper& aHelper) {
  PutWord(aStream, OptStoreFormat2ClassSet(aStream, aStream.Position(), aRules, aHelper));
}

uint32_t TTableOptimizer::OptStoreSequence(TStream& aStream, int64_t aPosition, const TGlyphClassReferenceList& aOutput,
                                           TOffsetFormat aFormat) {
  CheckStream(aStream);
  CheckCount(aOutput.Count(), "Sequence table");
  TMemoryStream& child = Create<TTableOptimizerBase>(aPosition, aFormat).fStream;
  PutWord(child, aOutput.Count());
  for (const TGlyphClass* c : aOutput) WriteBigEndianWord(child, PrimaryGlyph(c));
  return Placeholder(aFormat);
}

// The classes are flattened into one list of glyphs: a class of 2 and one of 3 glyphs give a count
// of 5. The count covers glyphs and not classes, and so does the check.
uint32_t TTableOptimizer::OptStoreAlternateSet(TStream& aStream, int64_t aPosition,
                                               const TGlyphClassReferenceList& aOutput, TOffsetFormat aFormat) {
  CheckStream(aStream);
  CheckCount(aOutput.GetTotalGlyphCount(), "AlternateSet table");
  TMemoryStream& child = Create<TTableOptimizerBase>(aPosition, aFormat).fStream;
  PutWord(child, aOutput.GetTotalGlyphCount());
  for (const TGlyphClass* c : aOutput)
    for (const TGlyphContainer* g : c->fGlyphs) PutWord(child, c->Font().GlyphIndex(g));
  return Placeholder(aFormat);
}

uint32_t TTableOptimizer::OptStoreLigatureSet(TStream& aStream, int64_t aPosition,
                                              const TFeatureSetReferenceList<TGSUBSimpleItem>& aItems,
                                              TOffsetFormat aFormat) {
  CheckStream(aStream);
  CheckCount(aItems.Count(), "LigatureSet table");
  // Taken before the set is created; the sharing call adds 1 to keep the set itself and remove
  // only its ligatures.
  const size_t entries = fEntries.size(), recursive = fRecursiveRefs.Count();
  auto& set = Create<TTableOptimizerLigatureSet>(aPosition, aFormat);
  for (const TGSUBSimpleItem* item : aItems) {
    const TGlyphClassReferenceList& input = *item->fInput;
    CheckCount(input.Count(), "Ligature table");
    TTableOptimizerBase& ligature = Create<TTableOptimizerBase>(-1, TOffsetFormat::ofuint16);
    WriteBigEndianWord(ligature.fStream, PrimaryGlyph(item->fOutput->Count() ? (*item->fOutput)[0] : nullptr));
    // The count includes the first component, but its glyph is not written, as the coverage table
    // already names it. For f f i the count is 3 and two glyphs follow.
    PutWord(ligature.fStream, input.Count());
    for (int k = 1; k < input.Count(); ++k) WriteBigEndianWord(ligature.fStream, PrimaryGlyph(input[k]));
    set.fBaseRefs.push_back(&ligature);
  }
  ShareAfterChildren(set, entries + 1, recursive + 1);
  return Placeholder(aFormat);
}

namespace {

// One rule child per rule, written by aWrite.
template <class WriteRule>
void StoreRules(TTableOptimizerRecursive& aSet, const TRuleList& aRules,
                std::vector<std::unique_ptr<TTableOptimizerBase>>& aEntries, WriteRule aWrite) {
  for (const TContextRule* rule : aRules) {
    // Position -1 and base 0 are provisional; WriteChildOffset fills in both when the set is
    // placed.
    auto child = std::make_unique<TTableOptimizerBase>(TOffsetFormat::ofuint16, -1, 0);
    aWrite(child->fStream, *rule);
    aSet.fBaseRefs.push_back(child.get());
    aEntries.push_back(std::move(child));
  }
}

void WriteRuleRecords(TStream& aStream, const TContextRule& aRule) {
  CheckCount(aRule.fSubstTables.Count(), "Contextual rule records");
  PutWord(aStream, aRule.fSubstTables.Count());
  for (const auto& record : aRule.fSubstTables.Items()) {
    PutWord(aStream, record->fSequence);
    // A resolved lookup gives its own id, which has to be assigned by now because the bytes are
    // written at once. Otherwise the index stored in the record is used.
    PutWord(aStream, record->fTable ? record->fTable->fId234 : static_cast<int>(record->fIndex));
  }
}

}  // namespace

uint32_t TTableOptimizer::OptStoreChainedSequenceRuleSet(TStream& aStream, int64_t aPosition, const TRuleList& aRules,
                                                         TOffsetFormat aFormat) {
  CheckStream(aStream);
  CheckCount(static_cast<int64_t>(aRules.size()), "Contextual rule set");
  const size_t entries = fEntries.size(), recursive = fRecursiveRefs.Count();
  auto& set = Create<TTableOptimizerRuleSet>(aPosition, aFormat);
  // Each rule is written as backtrack, input and lookahead, then its lookup records.
  StoreRules(set, aRules, fEntries, [](TStream& s, const TContextRule& r) {
    const auto glyphs = [&](const TGlyphClassReferenceList& aList, int aFrom) {
      CheckCount(aList.Count(), "Contextual rule glyphs");
      // The count is that of the full list even when writing starts at 1: an input of 3 gives a
      // count of 3 and two glyphs.
      PutWord(s, aList.Count());
      for (int k = aFrom; k < aList.Count(); ++k) {
        const TGlyphClass* c = aList[k];
        // A class stands for its first glyph here; an empty one gives glyph 0.
        PutWord(s, c->Count() ? c->Font().GlyphIndex(c->fGlyphs.at(0)) : 0);
      }
    };
    glyphs(r.fBackTrack, 0);
    glyphs(r.fInput, 1);
    glyphs(r.fLookAhead, 0);
    WriteRuleRecords(s, r);
  });
  ShareAfterChildren(set, entries + 1, recursive + 1);
  return Placeholder(aFormat);
}

uint32_t TTableOptimizer::OptStoreFormat2ClassSet(TStream& aStream, int64_t aPosition, const TRuleList& aRules,
                                                  const TChainedContextFormat2Helper& aHelper, TOffsetFormat aFormat) {
  CheckStream(aStream);
  CheckCount(static_cast<int64_t>(aRules.size()), "Contextual class set");
  const size_t entries = fEntries.size(), recursive = fRecursiveRefs.Count();
  auto& set = Create<TTableOptimizerRuleSet>(aPosition, aFormat);
  // Same layout as the glyph rules, with class numbers in place of glyphs. Each of the three lists
  // is numbered by its own definitions in the helper, so they must not be mixed up. The first
  // input class is counted but not written.
  StoreRules(set, aRules, fEntries, [&aHelper](TStream& s, const TContextRule& r) {
    const auto classes = [&](const TGlyphClassReferenceList& aRule, const TGlyphClassReferenceList& aDefs, int aFrom) {
      CheckCount(aRule.Count(), "Contextual rule classes");
      PutWord(s, aRule.Count());
      for (int k = aFrom; k < aRule.Count(); ++k) PutWord(s, TChainedContextFormat2Helper::ClassNumber(aDefs, aRule[k]));
    };
    classes(r.fBackTrack, aHelper.fBackTrack, 0);
    classes(r.fInput, aHelper.fInput, 1);
    classes(r.fLookAhead, aHelper.fLookahead, 0);
    WriteRuleRecords(s, r);
  });
  ShareAfterChildren(set, entries + 1, recursive + 1);
  return Placeholder(aFormat);
}

uint32_t TTableOptimizer::OptStoreVariationIndex(TStream& aStream, int64_t aPosition, const TVarValueRecord& aValueRecord,
                                                 TOffsetFormat aFormat) {
  CheckStream(aStream);
  TMemoryStream& child = Create<TTableOptimizerBase>(aPosition, aFormat).fStream;
  WriteBigEndianWord(child, aValueRecord.deltaSetOuterIndex);
  WriteBigEndianWord(child, aValueRecord.deltaSetInnerIndex);
  WriteBigEndianWord(child, 0x8000);
  return Placeholder(aFormat);
}

namespace {

// The VariationIndex child of one varying field; nullptr when no delta is
// left.
TTableOptimizerBase* VariationChild(std::vector<std::unique_ptr<TTableOptimizerBase>>& aEntries, TValueFormat aField,
                                    IGPOSValueFont& aFont, const IGPOSValueInterpolator& aInterpolator) {
  TVarValueRecord record;
  if (!TAbstractGPOSLookupSub::MergeValueVariation(aField, aFont, aInterpolator, record)) return nullptr;
  auto child = std::make_unique<TTableOptimizerBase>(TOffsetFormat::ofuint16, -1, 0);
  WriteBigEndianWord(child->fStream, record.deltaSetOuterIndex);
  WriteBigEndianWord(child->fStream, record.deltaSetInnerIndex);
  WriteBigEndianWord(child->fStream, 0x8000);
  TTableOptimizerBase* result = child.get();
  aEntries.push_back(std::move(child));
  return result;
}

}  // namespace

// Returns a plain format 1 anchor, or a format 3 table when a coordinate varies between masters. A
// missing anchor gives nullptr if aAllowNull is set and an anchor at 0, 0 otherwise. The entry has
// no position yet: a parent table or OptStoreAnchorEx supplies it.
TTableOptimizerBase* TTableOptimizer::CreateAnchorChild(TOpenTypeFeatureSet& aFeatureSet, bool aAllowNull,
                                                        int aComponentIndex, bool aMark,
                                                        const TAnchorClass* aAnchorClass,
                                                        const TGlyphContainer* aGlyph) {
  const TVarAnchorSet* set = AnchorsOfSet(aFeatureSet).FindAnchorSet(AnchorAccess(aFeatureSet, aGlyph), aAnchorClass, aMark);
  const TVarAnchorLayerPrimary* main = set ? set->Layers().DefaultMaster() : nullptr;
  TOTGPOSAnchor* anchor = nullptr;
  const bool valid = main && main->Anchors().ValidAnchor(aComponentIndex, anchor);
  if (!valid && aAllowNull) return nullptr;
  const int16_t x = valid ? anchor->fXCoord : 0, y = valid ? anchor->fYCoord : 0;
  IGPOSValueFont* font = aFeatureSet.fValueFont;
  TGPOSValueLayers values(font);
  if (valid && IsVariableFont(aFeatureSet)) AnchorValues(*set, aComponentIndex, values);
  // One master alone cannot vary, so the formats are asked for only from two values on.
  const TValueFormats formats = values.Count() > 1 ? values.GetValueFormats() : TValueFormats();
  const bool varies = formats.Contains(TValueFormat::vfXPlaDevice) || formats.Contains(TValueFormat::vfYPlaDevice);
  if (!varies) {
    auto plain = std::make_unique<TTableOptimizerBase>(TOffsetFormat::ofuint16, -1, fSubOffset);
    // Format 1 in one write: one allocation for the anchor's six bytes.
    const auto ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
    // Big-endian bytes of the two's complement values: 300 becomes 1, 44 and -20 becomes 255, 236.
    const uint8_t bytes[6] = {0, 1, static_cast<uint8_t>(ux >> 8), static_cast<uint8_t>(ux),
                              static_cast<uint8_t>(uy >> 8), static_cast<uint8_t>(uy)};
    plain->fStream.WriteBuffer(bytes, sizeof(bytes));
    TTableOptimizerBase* result = plain.get();
    fEntries.push_back(std::move(plain));
    return result;
  }
  const size_t entries = fEntries.size(), recursive = fRecursiveRefs.Count();
  auto& table = Create<TTableOptimizerAnchorFmt3>(-1, TOffsetFormat::ofuint16);
  table.fXCoord = x;
  table.fYCoord = y;
  // Reached only when a coordinate varies, which needs a variable value font, so font is not null
  // here. One interpolator serves both coordinates.
  const auto interpolator = font->CreateGPOSValueInterpolator(values);
  if (formats.Contains(TValueFormat::vfXPlaDevice))
    table.fVariationX = VariationChild(fEntries, TValueFormat::vfXPlaDevice, *font, *interpolator);
  if (formats.Contains(TValueFormat::vfYPlaDevice))
    table.fVariationY = VariationChild(fEntries, TValueFormat::vfYPlaDevice, *font, *interpolator);
  // A coordinate whose deltas merge to nothing has no child by now, yet the table stays in format
  // 3. If an equal anchor exists, the table returned still carries its own position, while fUse
  // leads to the other's bytes.
  ShareAfterChildren(table, entries + 1, recursive + 1);
  return &table;
}

uint32_t TTableOptimizer::OptStoreAnchorEx(TStream& aStream, int64_t aPosition, TOpenTypeFeatureSet& aFeatureSet,
                                           bool aAllowNull, int aComponentIndex, bool aMark,
                                           const TAnchorClass* aAnchorClass, const TGlyphContainer* aGlyph,
                                           TOffsetFormat aFormat) {
  CheckStream(aStream);
  TTableOptimizerBase* entry = CreateAnchorChild(aFeatureSet, aAllowNull, aComponentIndex, aMark, aAnchorClass, aGlyph);
  // Nothing is registered, so the caller writes a null offset that no later step patches.
  if (!entry) return 0;
  entry->fPosition = aPosition;
  entry->fOffsetFormat = aFormat;
  entry->fSubOffset = fSubOffset;
  return Placeholder(aFormat);
}

// The records are filled first because they alone decide about sharing; the anchors are built only
// when no equal array exists. That saves making children just to remove them again.
uint32_t TTableOptimizer::OptStoreMarkArray(TStream& aStream, int64_t aPosition, TOpenTypeFeatureSet& aFeatureSet,
                                            const TAnchorClassReferenceList& aAnchorClasses,
                                            const std::vector<const TGlyphContainer*>& aMarkGlyphs,
                                            const std::vector<const TAnchorClass*>& aMarkAnchorClasses,
                                            TOffsetFormat aFormat) {
  CheckStream(aStream);
  CheckCount(static_cast<int64_t>(aMarkGlyphs.size()), "MarkArray");
  auto& table = Create<TTableOptimizerMarkArrayTable>(aPosition, aFormat);
  table.fComplex = true;
  for (size_t i = 0; i < aMarkGlyphs.size(); ++i) {
    TMarkRecord record;
    record.Glyph = aMarkGlyphs[i];
    record.AnchorClass = i < aMarkAnchorClasses.size() ? aMarkAnchorClasses[i] : nullptr;
    for (int k = 0; k < aAnchorClasses.Count(); ++k)
      if (&aAnchorClasses[k] == record.AnchorClass) {
        record.AnchorClassId = k;
        break;
      }
    table.fMarkArrayList.push_back(record);
  }
  if (ShareBeforeChildren(table)) return Placeholder(aFormat);
  for (const TMarkRecord& r : table.fMarkArrayList)
    table.fBaseRefs.push_back(CreateAnchorChild(aFeatureSet, false, 0, true, r.AnchorClass, r.Glyph));
  return Placeholder(aFormat);
}

uint32_t TTableOptimizer::OptStoreBaseArray(TStream& aStream, int64_t aPosition, TOpenTypeFeatureSet& aFeatureSet,
                                            const TAnchorClassReferenceList& aAnchorClasses,
                                            const std::vector<const TGlyphContainer*>& aBaseGlyphs,
                                            TOffsetFormat aFormat) {
  CheckStream(aStream);
  CheckCount(static_cast<int64_t>(aBaseGlyphs.size()), "BaseArray");
  auto& table = Create<TTableOptimizerBaseArrayTable>(aPosition, aFormat);
  table.fComplex = true;
  table.fGlyphs = aBaseGlyphs;
  for (int k = 0; k < aAnchorClasses.Count(); ++k) table.fRefAnchors.push_back(&aAnchorClasses[k]);
  if (ShareBeforeChildren(table)) return Placeholder(aFormat);
  for (const TGlyphContainer* g : aBaseGlyphs)
    for (const TAnchorClass* c : table.fRefAnchors)
      table.fBaseRefs.push_back(CreateAnchorChild(aFeatureSet, true, 0, false, c, g));
  return Placeholder(aFormat);
}

uint32_t TTableOptimizer::OptStoreLigatureAttach(TStream& aStream, int64_t aPosition, TOpenTypeFeatureSet& aFeatureSet,
                                                 const TAnchorClassReferenceList& aAnchorClasses,
                                                 const TGlyphContainer* aGlyph, int aComponentCount,
                                                 TOffsetFormat aFormat) {
  CheckStream(aStream);
  CheckCount(aComponentCount, "LigatureAttach");
  auto& table = Create<TTableOptimizerLigatureAttach>(aPosition, aFormat);
  table.fComplex = true;
  table.fComponentCount = aComponentCount;
  TGlyphAnchors& anchors = AnchorsOfSet(aFeatureSet);
  TGlyphAccess* access = AnchorAccess(aFeatureSet, aGlyph);
  // One set for each anchor class, in class order; this list and the component count are what
  // SameEx compares.
  for (int k = 0; k < aAnchorClasses.Count(); ++k)
    table.fInternalList.push_back(anchors.FindAnchorSet(access, &aAnchorClasses[k], false));
  if (ShareBeforeChildren(table)) return Placeholder(aFormat);
  for (int c = 0; c < aComponentCount; ++c)
    for (int k = 0; k < aAnchorClasses.Count(); ++k)
      table.fBaseRefs.push_back(CreateAnchorChild(aFeatureSet, true, c, false, &aAnchorClasses[k], aGlyph));
  return Placeholder(aFormat);
}

uint32_t TTableOptimizer::OptStoreLigatureGlyph(TStream& aStream, int64_t aPosition, const TVarAnchorSet& aAnchorSet,
                                                TOpenTypeFeatureSet& aFeatureSet, TOffsetFormat aFormat) {
  CheckStream(aStream);
  auto& table = Create<TTableOptimizerLigatureGlyph>(aPosition, aFormat);
  table.fComplex = true;
  table.fVarAnchorSet = &aAnchorSet;
  if (ShareBeforeChildren(table)) return Placeholder(aFormat);
  const TVarAnchorLayerPrimary* main = aAnchorSet.Layers().DefaultMaster();
  // The default master decides the number of carets. Without one the count is 0, the loop does not
  // run, and main is never dereferenced.
  const int count = main ? main->Anchors().Count() : 0;
  CheckCount(count, "LigGlyph");
  IGPOSValueFont* font = aFeatureSet.fValueFont;
  for (int c = 0; c < count; ++c) {
    TOTGPOSAnchor* anchor = nullptr;
    const bool valid = main->Anchors().ValidAnchor(c, anchor);
    const int16_t x = valid ? anchor->fXCoord : 0;
    TGPOSValueLayers values(font);
    if (valid && IsVariableFont(aFeatureSet)) AnchorValues(aAnchorSet, c, values);
    const TValueFormats formats = values.Count() > 1 ? values.GetValueFormats() : TValueFormats();
    // Only the x coordinate matters for a caret, so variation in y alone still gives format 1.
    if (!formats.Contains(TValueFormat::vfXPlaDevice)) {
      TTableOptimizerBase& plain = Create<TTableOptimizerBase>(-1, TOffsetFormat::ofuint16);
      PutWord(plain.fStream, 1);
      WriteBigEndianSmallInt(plain.fStream, x);
      table.fBaseRefs.push_back(&plain);
      continue;
    }
    // Marks taken inside the loop cover this caret's variation child only; the carets made before
    // it stay.
    const size_t entries = fEntries.size(), recursive = fRecursiveRefs.Count();
    auto& caret = Create<TTableOptimizerCaretFmt3>(-1, TOffsetFormat::ofuint16);
    caret.fCoord = x;
    const auto interpolator = font->CreateGPOSValueInterpolator(values);
    caret.fVariation = VariationChild(fEntries, TValueFormat::vfXPlaDevice, *font, *interpolator);
    ShareAfterChildren(caret, entries + 1, recursive + 1);
    table.fBaseRefs.push_back(&caret);
  }
  return Placeholder(aFormat);
}

uint32_t TTableOptimizer::OptStoreFeatVarConditionSet(TStream& aStream, int64_t aPosition,
                                                      const TOpenTypeFeatureVariation& aVariation) {
  CheckStream(aStream);
  const TVarConditions& conditions = aVariation.fConditions;
  CheckCount(conditions.Count(), "ConditionSet");
  const size_t entries = fEntries.size(), recursive = fRecursiveRefs.Count();
  auto& set = Create<TTableOptimizerConditionSet>(aPosition, TOffsetFormat::ofuint32);
  for (const auto& c : conditions.Items()) {
    // An axis without a location index has no number to write into the condition, so it is an
    // error rather than a skipped condition.
    if (c->fAxis->LocationIndex() < 0)
      throw EFeatureSetException(
          SafeFormat("Feature variation condition on the unused axis %s", {c->fAxis->AxisTag.ToString()}));
    TTableOptimizerBase& child = Create<TTableOptimizerBase>(-1, TOffsetFormat::ofuint32);
    PutWord(child.fStream, 1);
    PutWord(child.fStream, c->fAxis->LocationIndex());
    // Limits are written in normalised coordinates with 14 fraction bits: 0.5 becomes 8192.
    WriteBigEndianWord(child.fStream, DoubleToF2Dot14(c->NormalizedMinValue()));
    WriteBigEndianWord(child.fStream, DoubleToF2Dot14(c->NormalizedMaxValue()));
    set.fBaseRefs.push_back(&child);
  }
  ShareAfterChildren(set, entries + 1, recursive + 1);
  return cOffsetPlaceholder32;
}

uint32_t TTableOptimizer::OptStoreFeatVarFeatureSubst(TStream& aStream, int64_t aPosition,
                                                      TOpenTypeFeatureVariation& aVariation) {
  CheckStream(aStream);
  // Changes the variation passed in. It comes first because both the count and the comparison with
  // other tables depend on the cleaned order.
  aVariation.fSubstitutions.SortAndRemoveDupes();
  CheckCount(aVariation.fSubstitutions.Count(), "FeatureTableSubstitution");
  auto& table = Create<TTableOptimizerFeatureSubsts>(aPosition, TOffsetFormat::ofuint32);
  table.fComplex = true;
  // These are borrowed pointers that WriteTable reads at placement, so the variation and its
  // substitutions have to stay unchanged until then.
  for (const auto& s : aVariation.fSubstitutions.Items()) table.fSubstitutions.push_back(s.get());
  if (ShareBeforeChildren(table)) return cOffsetPlaceholder32;
  for (const TVarFeatureSubstitution* s : table.fSubstitutions) {
    TTableOptimizerFeatSubst& child = Create<TTableOptimizerFeatSubst>(-1, TOffsetFormat::ofuint32);
    const TOpenTypeFeature& feature = *s->fFeatureTo;
    TMemoryStream& params = const_cast<TOpenTypeFeature&>(feature).fFeatureParams;
    const int lookups = feature.fLookups.Count();
    CheckCount(lookups, "Feature table");
    // The parameters follow the lookup ids in the same entry: 4 bytes of head and 2 for each
    // lookup, so 3 lookups give an offset of 10. Without parameters the offset is 0.
    PutWord(child.fStream, params.Size() > 0 ? 4 + 2 * lookups : 0);
    PutWord(child.fStream, lookups);
    for (const TAbstractFeatureSetLookup* lookup : feature.fLookups) PutWord(child.fStream, lookup->fId234);
    if (params.Size() > 0) child.fStream.WriteBuffer(params.Memory(), static_cast<size_t>(params.Size()));
    table.fBaseRefs.push_back(&child);
  }
  return cOffsetPlaceholder32;
}

// --- placement

void TTableOptimizer::PlaceEntry(TTableOptimizerBase& aEntry, TStream& aStream) {
  aEntry.fOffset = aStream.Position();
  aStream.WriteBuffer(aEntry.fStream.Memory(), static_cast<size_t>(aEntry.fStream.Size()));
  aEntry.fRegularCandidate = false;
}

// Appends the plain entries in creation order. Recursive ones are skipped because ProcessAll has
// placed them before.
void TTableOptimizer::PlaceNormal(TStream& aStream) {
  for (const auto& e : fEntries)
    if (e->fRegularCandidate && !IsRecursive(*e)) PlaceEntry(*e, aStream);
}

// Writes the table and then each child's whole subtree, which keeps children near their parent and
// their offsets small. An entry already placed, or sharing another's table, is passed over, so
// nothing is written twice.
void TTableOptimizer::PlaceWithChildren(TTableOptimizerBase& aEntry, TStream& aStream) {
  if (!aEntry.fRegularCandidate) return;
  auto* recursive = dynamic_cast<TTableOptimizerRecursive*>(&aEntry);
  if (!recursive) {
    PlaceEntry(aEntry, aStream);
    return;
  }
  // Comes before the children because it gives them their positions and base.
  recursive->SaveToStream(aStream);
  for (TTableOptimizerBase* child : recursive->Children())
    if (child) PlaceWithChildren(*child, aStream);
}

void TTableOptimizer::PlaceNested(TStream& aStream) {
  // A table's children are made after it: the walk meets each table before
  // its children, which its own placement has placed by then.
  for (const auto& e : fEntries) PlaceWithChildren(*e, aStream);
}

namespace {

// Compact placement: each cycle the candidate whose start overlaps most
// with the end of the table placed last wins (then the larger, then the
// earlier one); candidates that stand whole in that table take their
// position there at once. The window is the last table placed, so every
// position of it is looked up once per cycle in indexes of the candidates'
// first bytes instead of comparing every candidate with every position.
class TCompactPlacer {
public:
  // Tables of at least this many bytes are indexed by their first 8 bytes, shorter ones as a
  // whole. Overlaps shorter than 8 bytes are found through separate prefix indexes.
  static constexpr size_t cKey = 8;

  struct TCandidate {
    TTableOptimizerBase* Entry;
    // Points into the entry's own stream, which must not change while the placer runs.
    const uint8_t* Data;
    size_t Size;
    bool Alive = true;
  };

  explicit TCompactPlacer(std::vector<TCandidate> aCandidates) : fCandidates(std::move(aCandidates)) {
    for (size_t i = 0; i < fCandidates.size(); ++i) {
      const TCandidate& c = fCandidates[i];
      fOrder.insert(i);
      if (c.Size < cKey) fWholeSmall[Key(c.Data, c.Size)].push_back(i);
      else fKey8[Key(c.Data, cKey)].push_back(i);
      // Only true prefixes are listed: a table of 3 bytes appears under lengths 1 and 2. Its full
      // length is found through fWholeSmall.
      for (size_t l = 1; l < cKey && l < c.Size; ++l)
        fPrefix.try_emplace(Key(c.Data, l), TBySize{&fCandidates}).first->second.insert(i);
    }
  }

  void Run(TStream& aStream) {
    size_t window = 0;
    std::vector<uint8_t> last;
    while (!fOrder.empty()) {
      const int64_t end = aStream.Position();
      size_t best = SIZE_MAX, bestOverlap = 0;
      const auto consider = [&](size_t aIndex, size_t aOverlap) {
        if (best == SIZE_MAX || Better(aIndex, aOverlap, best, bestOverlap)) {
          best = aIndex;
          bestOverlap = aOverlap;
        }
      };
      const uint8_t* p = last.data();
      for (size_t s = 0; s < window; ++s) {
        const size_t i = window - s;
        // The absolute position of byte s of the last table, with i bytes left from there to the
        // end. With the end at 500, a window of 20 and s at 12, i is 8 and at is 492.
        const int64_t at = end - static_cast<int64_t>(i);
        for (size_t l = 1; l < cKey && l <= i; ++l) {
          auto it = fWholeSmall.find(Key(p + s, l));
          if (it == fWholeSmall.end()) continue;
          // Place leaves this list and fKey8 alone, so looping over them is valid; Alive filters
          // out what is already placed.
          for (size_t c : it->second)
            if (fCandidates[c].Alive) Place(c, at);
        }
        if (i >= cKey) {
          auto it = fKey8.find(Key(p + s, cKey));
          if (it != fKey8.end())
            for (size_t c : it->second) {
              const TCandidate& cand = fCandidates[c];
              if (!cand.Alive) continue;
              if (cand.Size <= i) {
                // The key covers 8 bytes only, so the rest is compared before the table counts as
                // contained.
                if (std::memcmp(p + s, cand.Data, cand.Size) == 0) Place(c, at);
              } else if (std::memcmp(p + s, cand.Data, i) == 0) {
                // A candidate considered here is longer than the i bytes left. Later steps leave
                // fewer, so it cannot be placed as contained in this cycle, and best stays alive
                // until it is used.
                consider(c, i);
              }
            }
        } else {
          auto it = fPrefix.find(Key(p + s, i));
          // The set is sorted by size and creation and holds only unplaced candidates, so its
          // first element is the best for this overlap.
          if (it != fPrefix.end() && !it->second.empty()) consider(*it->second.begin(), i);
        }
      }
      if (fOrder.empty()) break;
      // Nothing overlaps, as in the first cycle with its empty window: the largest remaining table
      // is appended whole.
      if (best == SIZE_MAX) best = *fOrder.begin();
      const TCandidate& winner = fCandidates[best];
      Place(best, end - static_cast<int64_t>(bestOverlap));
      // Only the part past the overlap is new. A table of 30 bytes with an overlap of 8 starts 8
      // bytes before the end and adds 22.
      aStream.WriteBuffer(winner.Data + bestOverlap, winner.Size - bestOverlap);
      // The window is the whole winner, including the bytes it shares with its predecessor, so its
      // first byte again lies window bytes before the new end.
      last.assign(winner.Data, winner.Data + winner.Size);
      window = winner.Size;
    }
  }

private:
  // By size, the larger first, then by creation.
  struct TBySize {
    const std::vector<TCandidate>* Candidates = nullptr;
    // Falls back to the index on equal sizes, so no two candidates compare equal; a set would drop
    // one of them otherwise.
    bool operator()(size_t a, size_t b) const {
      const size_t sa = (*Candidates)[a].Size, sb = (*Candidates)[b].Size;
      return sa != sb ? sa > sb : a < b;
    }
  };

  static uint64_t Key(const uint8_t* aData, size_t aLength) {
    uint64_t key = aLength;
    for (size_t i = 0; i < aLength; ++i) key = key * 0x100000001B3ull ^ aData[i];
    return key * 31 + aLength;
  }

  bool Better(size_t a, size_t aOverlap, size_t b, size_t bOverlap) const {
    if (aOverlap != bOverlap) return aOverlap > bOverlap;
    return TBySize{&fCandidates}(a, b);
  }

  // Removes the candidate from fOrder and all prefix sets, whose first elements are taken without
  // an Alive check.
  void Place(size_t aIndex, int64_t aOffset) {
    TCandidate& c = fCandidates[aIndex];
    c.Alive = false;
    c.Entry->fOffset = aOffset;
    c.Entry->fRegularCandidate = false;
    fOrder.erase(aIndex);
    for (size_t l = 1; l < cKey && l < c.Size; ++l) {
      auto it = fPrefix.find(Key(c.Data, l));
      if (it != fPrefix.end()) it->second.erase(aIndex);
    }
  }

  // Has to stay above fOrder, and the placer must not be copied or moved: the comparators hold the
  // address of this member.
  std::vector<TCandidate> fCandidates;
  std::set<size_t, TBySize> fOrder{TBySize{&fCandidates}};
  std::unordered_map<uint64_t, std::vector<size_t>> fWholeSmall, fKey8;
  std::unordered_map<uint64_t, std::set<size_t, TBySize>> fPrefix;
};

}  // namespace

void TTableOptimizer::PlaceCompact(TStream& aStream) {
  std::vector<TCompactPlacer::TCandidate> candidates;
  for (const auto& e : fEntries) {
    if (!e->fRegularCandidate || IsRecursive(*e)) continue;
    if (e->fStream.Size() == 0) {
      // An empty table stands wherever the end is.
      e->fOffset = aStream.Position();
      e->fRegularCandidate = false;
      continue;
    }
    candidates.push_back({e.get(), e->fStream.Memory(), static_cast<size_t>(e->fStream.Size())});
  }
  if (candidates.empty()) return;
  TCompactPlacer placer(std::move(candidates));
  placer.Run(aStream);
}

// Places all entries at the end of the stream, then patches the offsets. If a 16-bit offset comes
// out too large and nesting is enabled, the output is cut back and placed again with children next
// to their parents. Offsets that still do not fit make StoreOffset throw.
void TTableOptimizer::ProcessAll(TStream& aStreamDest, int64_t) {
  if (fEntries.empty()) return;
  fStreamDest = &aStreamDest;
  aStreamDest.Seek(0, TSeekOrigin::soEnd);
  const int64_t start = aStreamDest.Position();
  // Nesting is a second attempt for real output only. Compact placement has its own order, and
  // dummy mode writes no offsets that could fail.
  const bool nest = fNestWhenFar && !fCompressOTLF && !fDummyMode;
  std::vector<char> candidates;
  if (nest)
    for (const auto& e : fEntries) candidates.push_back(e->fRegularCandidate);
  // Parents go before their children, as offsets cannot be negative. Tables marked complex may
  // have recursive children, such as varying anchors, and so come before the other recursive
  // tables; plain entries follow last.
  for (bool complex : {true, false})
    for (TTableOptimizerRecursive* e : fRecursiveRefs)
      if (e->fRegularCandidate && e->fComplex == complex) e->SaveToStream(aStreamDest);
  if (fCompressOTLF)
    PlaceCompact(aStreamDest);
  else
    PlaceNormal(aStreamDest);
  if (nest && !std::all_of(fEntries.begin(), fEntries.end(), [&](const auto& e) { return e->OffsetFits(fOffset); })) {
    aStreamDest.SetSize(start);
    aStreamDest.Seek(0, TSeekOrigin::soEnd);
    // The second attempt sets positions and bases of the children anew through WriteChildOffset,
    // so only the flags need restoring.
    for (size_t i = 0; i < fEntries.size(); ++i) fEntries[i]->fRegularCandidate = candidates[i] != 0;
    PlaceNested(aStreamDest);
  }
  const int64_t end = aStreamDest.Position();
  // Runs after all placement, since an entry may share a table that was placed later than its own
  // offset was written.
  for (const auto& e : fEntries) e->StoreOffset(aStreamDest, fOffset, fDummyMode, fCompressOTLF);
  // Patching has moved the position back into the tables; the caller goes on writing after the
  // last one.
  aStreamDest.SetPosition(end);
}

// The references and the index point into fEntries, so both lists are always emptied together.
void TTableOptimizer::ClearFull() {
  fRecursiveRefs.Clear();
  fEntries.clear();
}

// Measures by placing everything into a scratch stream. Dummy mode keeps StoreOffset from patching
// positions that belong to the real destination, and from throwing on far offsets.
int64_t TTableOptimizer::StreamSize() {
  TMemoryStream scratch;
  TStream* dest = fStreamDest;
  const bool dummy = fDummyMode;
  fDummyMode = true;
  ProcessAll(scratch, 0);
  fDummyMode = dummy;
  // ProcessAll made the scratch stream the destination, which is about to be destroyed, so the
  // former one is put back for CheckStream.
  fStreamDest = dest;
  return scratch.Size();
}

}  // namespace vf
