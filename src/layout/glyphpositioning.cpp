/*
 * Builds the glyph records that text shaping works on and applies the outcome of substitutions and
 * positioning rules to them. A record takes its metrics and character properties from the font and
 * the Unicode tables, through the run's memo when there is one; its memory comes from blocks kept
 * per thread. A segment holds its records in one list and their glyph indexes in a parallel one,
 * so edits go through the insert, erase, replace and SetGlyph routines that keep both in step.
 * Substitutions come first, because a new glyph resets metrics and placement. Positioning then
 * adds to the records, and AlignCursive runs once at the end to turn parent-relative heights into
 * final ones.
 */
#include "layout/glyphpositioning.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <stdexcept>
#include <unordered_set>

// Only the glyph's declaration is used: the pointer conversion to the
// interface it implements, no code of the font library.
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "fontdata/gposvalues.h"
#include "fontdata/lookuptypes.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "foundation/textconv.h"
#include "fontdata/glyphnames.h"
#include "foundation/unicodereferencedata.h"
#include "layout/featuresetlookup.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/glyphrun.h"
#include "layout/layoutfont.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "layout/opentypefeature.h"
#include "layout/unicodescripts.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

// --- what records take from glyphs and code points

TLayerInstanceRef::TLayerInstanceRef(std::unique_ptr<TLayerInstance> aInstance) {
  if (!aInstance) return;
  // The count starts at 1 for this reference. The instance is released from aInstance only after
  // this allocation has succeeded; if it throws, aInstance still owns the instance and deletes it.
  fShared = new TShared{nullptr, 1};
  fShared->Instance = aInstance.release();
}

// Deletes the instance together with its counter block. It neither checks the count nor tests for
// null, so it is meant for the holder of the last reference, with fShared set.
void TLayerInstanceRef::Free() {
  delete fShared->Instance;
  delete fShared;
  fShared = nullptr;
}

// Asks the font directly, without any memo. A null glyph gives the default facts; a glyph without
// an instance for the layer still gets its type, but its placement, bearing and advance stay at
// their defaults. aPreferredCodePoint lets a caller that has no use for the code point save that
// question.
TGlyphFacts GlyphFactsOf(ILayoutFont& aFont, TGlyphContainer* aGlyph, const TBaseLayer* aLayer,
                         bool aPreferredCodePoint) {
  TGlyphFacts facts;
  if (!aGlyph) return facts;
  if (TGlyphLayers* layers = aFont.GlyphLayers(aGlyph))
    facts.Instance = TLayerInstanceRef(layers->InstanceNeededEx(aLayer));
  facts.OTType = aFont.GlyphOTTypeUsed(aGlyph);
  if (aPreferredCodePoint) facts.PreferredCodePoint = aFont.GlyphPreferredCodePoint(aGlyph);
  if (facts.Instance) {
    const TOutlineMetrics& m = facts.Instance->Layer().Metrics();
    // Rounded first, then negated: a horizontal offset of 12 in the layer becomes a placement of
    // -12.
    facts.XPlacement = -static_cast<int32_t>(Round(m.HorizontalOffset()));
    facts.LeftSideBearing = m.IntValueLSB();
    facts.Advance = m.IntValueAW();
  }
  return facts;
}

// A negative code point means that there is none: the mapping stays null, the script is 0 and no
// mirror is looked up. The remaining facts are still derived from those values.
TCodePointFacts CodePointFactsOf(int32_t aCodePoint) {
  TCodePointFacts facts;
  facts.Mapping = aCodePoint >= 0 ? UnicodeNames().UnicodeCodePointInfo(aCodePoint) : nullptr;
  facts.Script = aCodePoint >= 0 ? UnicodeScripts().GetScript(aCodePoint) : 0;
  facts.CommonScript = IsCommonScript(facts.Script);
  facts.RightToLeftScript = IsRightToLeftScript(facts.Script);
  int64_t mirror = 0;
  if (aCodePoint >= 0 && UnicodeOMPL().Exists(aCodePoint, mirror)) facts.Mirror = static_cast<int32_t>(mirror);
  const TUnicodeArabicShapingEntries& joining = ArabicShapingEntries();
  // With an empty joining table HasJoining is not set, and Init then leaves the record's own
  // joining type alone.
  if (joining.Count() > 0) {
    facts.HasJoining = true;
    facts.Joining = joining.GetArabicShapingEntry(aCodePoint);
    // The table leaves many code points out, so the category decides for them: a nonspacing mark
    // such as U+0301 becomes transparent, while a letter such as U+0041, or a code point without a
    // mapping, becomes non-joining.
    if (facts.Joining == TOpenTypeJoiningTypes::OTJTUndefined) {
      const TGeneralCategory c = facts.Mapping ? facts.Mapping->GeneralCategory : TGeneralCategory::gcUnassigned;
      facts.Joining = c == TGeneralCategory::gcNonspacingMark || c == TGeneralCategory::gcEnclosingMark ||
                              c == TGeneralCategory::gcFormat
                          ? TOpenTypeJoiningTypes::OTJTTransparent
                          : TOpenTypeJoiningTypes::OTJTNonJoining;
    }
  }
  return facts;
}

// Each slot holds one glyph and layer pair, so a pair that falls on a used slot drops what was
// there. The returned reference holds only until that slot is filled again or cleared. The facts
// are worked out before the slot changes; if the font throws, the old entry is still whole.
const TGlyphFacts& TShapingMemo::FillGlyph(TGlyphContainer* aGlyph, const TBaseLayer* aLayer) {
  if (fGlyphSlots.empty()) fGlyphSlots.resize(cGlyphSlots);
  TGlyphSlot& slot = fGlyphSlots[GlyphSlotOf(aGlyph, aLayer)];
  slot.Facts = GlyphFactsOf(fFont, aGlyph, aLayer, true);
  slot.Glyph = aGlyph;
  slot.Layer = aLayer;
  slot.Used = true;
  return slot.Facts;
}

TShapingMemo::TCodePointSlot& TShapingMemo::FillCodePoint(int32_t aCodePoint) {
  if (fCodePointSlots.empty()) fCodePointSlots.resize(cCodePointSlots);
  TCodePointSlot& slot = fCodePointSlots[CodePointSlotOf(aCodePoint)];
  slot.Facts = CodePointFactsOf(aCodePoint);
  slot.CodePoint = aCodePoint;
  // The slot may have served another code point, whose glyph must not be taken for this one's. The
  // glyph is not fetched here but on the first call of GlyphByCodePoint.
  slot.GlyphKnown = false;
  slot.Glyph = nullptr;
  slot.Used = true;
  return slot;
}

TGlyphContainer* TShapingMemo::GlyphByCodePoint(int32_t aCodePoint) {
  TCodePointSlot& slot = CodePointSlot(aCodePoint);
  // GlyphKnown is separate from the pointer so that a null answer is remembered too: a code point
  // that the font lacks is asked for once as long as it keeps its slot.
  if (!slot.GlyphKnown) {
    slot.Glyph = fFont.GlyphByCodePoint(aCodePoint);
    slot.GlyphKnown = true;
  }
  return slot.Glyph;
}

// Open addressing with linear probing. The key must not be null, since null marks a free slot, and
// must not be in the map yet, since no equal key is looked for.
TShapingIndex* TShapingIndexMap::Insert(const void* aKey, std::unique_ptr<TShapingIndex> aIndex) {
  // Keeps at least half of the slots free, which also guarantees that the probing loops end. The
  // first insertion makes 64 slots; with 32 entries in them the 33rd gives 66 > 64 and doubles the
  // table to 128. Sizes stay powers of two, as the wrap-around mask requires.
  if ((fCount + 1) * 2 > fSlots.size()) {
    std::vector<TSlot> old = std::move(fSlots);
    fSlots = std::vector<TSlot>(std::max<size_t>(64, old.size() * 2));
    for (TSlot& slot : old)
      if (slot.Key) {
        // A key's place depends on the table size, so the old entries are placed anew after the
        // larger table has been installed.
        size_t i = SlotOf(slot.Key);
        while (fSlots[i].Key) i = (i + 1) & (fSlots.size() - 1);
        fSlots[i] = std::move(slot);
      }
  }
  // Probing wraps at the end: in a table of 64, slot 63 is followed by (63 + 1) & 63 = 0.
  size_t i = SlotOf(aKey);
  while (fSlots[i].Key) i = (i + 1) & (fSlots.size() - 1);
  fSlots[i].Key = aKey;
  fSlots[i].Index = std::move(aIndex);
  ++fCount;
  // The map owns the index through a pointer, so this address stays valid when the table grows
  // later; it ends with clear().
  return fSlots[i].Index.get();
}

void TShapingIndexMap::clear() {
  // An empty map skips the walk over its slots, which keep their capacity between uses.
  if (fCount == 0) return;
  for (TSlot& slot : fSlots) {
    slot.Key = nullptr;
    slot.Index.reset();
  }
  fCount = 0;
}

void TShapingMemo::Clear() {
  // The slots stay allocated for the next batch; the layers they hold go.
  for (TGlyphSlot& slot : fGlyphSlots) slot = TGlyphSlot();
  // Marking the slot unused is enough: FillCodePoint writes new facts and resets the glyph before
  // the slot serves again.
  for (TCodePointSlot& slot : fCodePointSlots) slot.Used = false;
  fIndexes.clear();
}

// --- TGlyphPositioning

namespace {

// Records live in blocks that each thread fills in order: a run's records
// lie one after the other in the order they were made, which is the order
// the shaping passes and the layout walk them. A block counts its records;
// once they are all freed (by any thread) its owner fills it again from the
// start. Freed records are not reused one by one, so a block that still
// holds a live record keeps its space until that one goes too.
constexpr size_t cBlockSize = size_t{1} << 16;  // a power of two: a record's block is its address rounded down
// Records start at a cache line, so that the fields the shaping passes read
// share one line.
constexpr size_t cRecordAlignment = 64;
// Rounds the record size up to whole cache lines: 150 bytes would give (150 + 63) / 64 * 64 = 192.
constexpr size_t cRecordStride = (sizeof(TGlyphPositioning) + cRecordAlignment - 1) / cRecordAlignment * cRecordAlignment;
// Counted in records: Allocate prefetches the fourth record after the one it hands out.
constexpr size_t cFetchAhead = 4;
// Empty blocks a thread keeps for the records to come; the others go back
// to the allocator.
constexpr size_t cKeptBlocks = 64;
// Added to a block's count of other threads' frees when its thread ends:
// the free that brings the count to this value is the block's last record.
constexpr uint64_t cOrphaned = uint64_t{1} << 62;

class TRecordArena;

// Header at the start of a block, with the records behind it. Made and FreedByOwner are plain
// numbers because the owner's thread alone touches them; frees by other threads go to the atomic
// counter.
struct alignas(cRecordAlignment) TRecordBlock {
  std::atomic<TRecordArena*> Owner;
  // Counted by the owner's thread alone.
  uint64_t Made = 0;
  uint64_t FreedByOwner = 0;
  std::atomic<uint64_t> FreedByOthers{0};
  explicit TRecordBlock(TRecordArena* aOwner) : Owner(aOwner) {}
  // Only for the owner's thread.
  uint64_t Live() const { return Made - FreedByOwner - FreedByOthers.load(std::memory_order_acquire); }
};
// The alignment of TRecordBlock makes its size a multiple of a cache line, so the first record
// behind it is aligned without padding.
constexpr size_t cFirstRecord = sizeof(TRecordBlock);
static_assert(cFirstRecord % cRecordAlignment == 0);
// The passes read the first line of every record. In blocks that all start
// their records at one offset, those lines fall on the same third of the
// cache sets of every block (a record is three lines, and a block spans the
// sets of a cache way exactly): a long run's first lines then evict each
// other while two thirds of the cache stay unused. So the blocks start their
// records one line further on, in turn, which spreads the first lines over
// all sets.
constexpr size_t cRecordLines = cRecordStride / cRecordAlignment;
// Leaves room for the header and for the largest shift of the start. With a 64-byte header and
// records of 192 bytes that is (65536 - 64 - 128) / 192 = 340 records, so a block has the same
// capacity whatever its shift.
constexpr size_t cRecordsPerBlock =
    (cBlockSize - cFirstRecord - (cRecordLines - 1) * cRecordAlignment) / cRecordStride;

TRecordBlock* BlockOf(void* aRecord) {
  // Clears the low 16 bits: a record at 0x51234C0 lies in the block at 0x5120000. This holds only
  // for records handed out by an arena, whose blocks are aligned to their own size.
  return reinterpret_cast<TRecordBlock*>(reinterpret_cast<uintptr_t>(aRecord) & ~(cBlockSize - 1));
}

void FreeBlock(TRecordBlock* aBlock) {
  // The header was built by placement new, so it is destroyed by hand. The delete must name the
  // same alignment as the allocation in NewBlock.
  aBlock->~TRecordBlock();
  ::operator delete(static_cast<void*>(aBlock), std::align_val_t{cBlockSize});
}

// The owner is gone: the block goes with its last record, whichever thread
// frees it.
void Orphan(TRecordBlock* aBlock) {
  // Cleared before the count is changed, so that later frees, from whichever thread, see no owner
  // and go to the shared counter.
  aBlock->Owner.store(nullptr, std::memory_order_release);
  // With 10 records made and 6 freed by the owner, 4 are pending. If other threads have freed 1 of
  // them, the counter becomes cOrphaned - 3, and the third free still to come reaches cOrphaned
  // and releases the block. If they have freed all 4, the sum is cOrphaned at once and the block
  // goes here.
  const uint64_t pending = aBlock->Made - aBlock->FreedByOwner;
  if (aBlock->FreedByOthers.fetch_add(cOrphaned - pending, std::memory_order_acq_rel) + (cOrphaned - pending) ==
      cOrphaned)
    FreeBlock(aBlock);
}

// One thread's supply of records. Allocate moves a pointer through the current block, Free only
// counts, and a block is filled again from its start when its count of live records is back to
// zero.
class TRecordArena {
public:
  ~TRecordArena() {
    for (TRecordBlock* block : fBlocks) Orphan(block);
    fBlocks.clear();
    fCurrent = nullptr;
    fNext = fEnd = nullptr;
    fClosed = true;
  }
  void* Allocate() {
    // Also true on the thread's first call, when both pointers are null. NextBlock sets fCurrent,
    // so it has to run before Made is counted up.
    if (fNext == fEnd) [[unlikely]] NextBlock();
    ++fCurrent->Made;
    char* record = fNext;
    fNext += cRecordStride;
    // The records to come are fetched ahead while this one is filled.
    if (fEnd - fNext >= static_cast<std::ptrdiff_t>(cFetchAhead * cRecordStride))
      for (size_t line = 0; line < cRecordStride; line += cRecordAlignment)
        __builtin_prefetch(fNext + (cFetchAhead - 1) * cRecordStride + line, 1);
    return record;
  }
  void Free(void* aRecord) {
    TRecordBlock* block = BlockOf(aRecord);
    // Relaxed order is enough: the owner's thread sees its own store, and another thread only has
    // to learn that the owner is not its own arena.
    if (block->Owner.load(std::memory_order_relaxed) == this) {
      ++block->FreedByOwner;
      // The whole run gone: the next records start again at the first block.
      if (block == fCurrent && block->Live() == 0) Rewind();
      return;
    }
    // fetch_add returns the old value, hence the + 1. While the owner lives the sum stays far
    // below cOrphaned, so nothing is released here. The acquire and release order makes the other
    // threads' last writes to the block visible before its memory goes.
    if (block->FreedByOthers.fetch_add(1, std::memory_order_acq_rel) + 1 == cOrphaned) FreeBlock(block);
  }

private:
  TRecordBlock* NewBlock() {
    // The alignment equals the block size, because BlockOf finds the header by rounding a record's
    // address down.
    void* memory = ::operator new(cBlockSize, std::align_val_t{cBlockSize});
    return new (memory) TRecordBlock(this);
  }
  // Starts filling a block from its beginning, so the block must hold no live record. With records
  // of three lines, block 0 starts them at byte 64, block 1 at 128, block 2 at 192 and block 3 at
  // 64 again.
  void Use(size_t aIndex) {
    fCurrentIndex = aIndex;
    fCurrent = fBlocks[aIndex];
    fNext = reinterpret_cast<char*>(fCurrent) + cFirstRecord + aIndex % cRecordLines * cRecordAlignment;
    fEnd = fNext + cRecordsPerBlock * cRecordStride;
  }
  // The current block is empty: the next records go to the first empty
  // block. When every block is empty (the runs are gone) those beyond the
  // kept ones go back.
  void Rewind() {
    // The size stands for "none found yet". The current block is empty when this runs, so the
    // search does find one; when all are empty it is block 0, which the trimming below leaves in
    // place.
    size_t first = fBlocks.size();
    bool allEmpty = true;
    for (size_t i = 0; i < fBlocks.size(); ++i)
      if (fBlocks[i]->Live() != 0)
        allEmpty = false;
      else if (first == fBlocks.size())
        first = i;
    // Requires all blocks to be empty, not just the surplus ones, so blocks are not given back
    // while a run is still alive. Another thread can only lower a live count, so a block found
    // empty here stays empty.
    if (allEmpty && fBlocks.size() > cKeptBlocks) {
      for (size_t i = cKeptBlocks; i < fBlocks.size(); ++i) FreeBlock(fBlocks[i]);
      fBlocks.resize(cKeptBlocks);
    }
    Use(first);
  }
  void NextBlock() {
    if (fClosed) [[unlikely]] {
      // A record made while the thread ends: a block of its own that goes
      // with it.
      TRecordBlock* block = NewBlock();
      fCurrent = block;
      fNext = reinterpret_cast<char*>(block) + cFirstRecord;
      fEnd = fNext + cRecordStride;
      // Made is 1 while Orphan runs, so that it counts the coming record as pending and leaves the
      // block alive. Back at 0, the increment in Allocate counts that same record once.
      block->Made = 1;
      Orphan(block);
      block->Made = 0;
      return;
    }
    // The next empty block after this one, from the first again after the
    // last, so that a run made anew takes the same blocks in the same order.
    const size_t n = fBlocks.size();
    // Starts at 1 so that the block just filled is not considered. With 4 blocks and block 2
    // current, the order is 3, 0, 1.
    for (size_t k = 1; k < n; ++k) {
      const size_t i = (fCurrentIndex + k) % n;
      if (fBlocks[i]->Live() == 0) {
        Use(i);
        return;
      }
    }
    fBlocks.push_back(NewBlock());
    Use(fBlocks.size() - 1);
  }
  std::vector<TRecordBlock*> fBlocks;
  size_t fCurrentIndex = 0;
  TRecordBlock* fCurrent = nullptr;
  char* fNext = nullptr;
  char* fEnd = nullptr;
  bool fClosed = false;
};

thread_local TRecordArena tRecordArena;

}  // namespace

void* TGlyphPositioning::operator new(std::size_t aSize) {
  // Only requests of exactly the record's size fit the arena's fixed stride; others go to the
  // general allocator.
  if (aSize == sizeof(TGlyphPositioning)) return tRecordArena.Allocate();
  return ::operator new(aSize);
}

void TGlyphPositioning::operator delete(void* aRecord, std::size_t aSize) noexcept {
  if (!aRecord) return;
  // Must mirror the size test of operator new: memory from the general allocator has no block
  // header at its rounded-down address, and counting it as freed there would write into foreign
  // memory.
  if (aSize == sizeof(TGlyphPositioning))
    tRecordArena.Free(aRecord);
  else
    ::operator delete(aRecord);
}

TGlyphPositioning::TGlyphPositioning(TScriptSegment* aScriptSegment, int32_t aOriginalCodepoint,
                                     TSmartChar* aSmartChar, const TBaseLayer* aLayer, TGlyphContainer* aGlyph)
    : fGlyph(aGlyph), fScriptSegment(aScriptSegment) {
  Init(aOriginalCodepoint, aSmartChar, aLayer);
}

// The caller supplies the facts of the code point, so Init asks neither the memo nor the tables
// for them. They must belong to aOriginalCodepoint, which is not checked.
TGlyphPositioning::TGlyphPositioning(TScriptSegment* aScriptSegment, int32_t aOriginalCodepoint,
                                     const TCodePointFacts& aText, TSmartChar* aSmartChar, const TBaseLayer* aLayer,
                                     TGlyphContainer* aGlyph)
    : fGlyph(aGlyph), fScriptSegment(aScriptSegment) {
  Init(aOriginalCodepoint, aSmartChar, aLayer, &aText);
}

namespace {

// Null when the segment has no run or the run has no memo; the callers then gather the facts
// directly.
TShapingMemo* MemoOf(const TScriptSegment* aSegment) {
  return aSegment && aSegment->fRoot ? aSegment->fRoot->Memo() : nullptr;
}

}  // namespace

// Makes a record for a glyph that joins the text of aOrg. The code point is the new glyph's
// preferred one, or -1 without a font or glyph, while what shaping knows about the text comes from
// aOrg.
TGlyphPositioning::TGlyphPositioning(TScriptSegment* aScriptSegment, const TGlyphPositioning& aOrg,
                                     const TBaseLayer* aLayer, TGlyphContainer* aGlyph)
    : fGlyph(aGlyph), fScriptSegment(aScriptSegment) {
  ILayoutFont* font = aScriptSegment ? aScriptSegment->Font() : nullptr;
  int32_t cp = -1;
  if (font && aGlyph) {
    TShapingMemo* memo = MemoOf(aScriptSegment);
    cp = memo ? memo->Glyph(aGlyph, aLayer).PreferredCodePoint : font->GlyphPreferredCodePoint(aGlyph);
  }
  // Must come before the assignments below: Init derives category, joining type and direction from
  // the code point and would overwrite the values taken from aOrg. It also makes the smart
  // character of aOrg point to the new record.
  Init(cp, aOrg.fSmartChar, aLayer);
  fOriginalGeneralCategory = aOrg.fOriginalGeneralCategory;
  fJoiningType = aOrg.fJoiningType;
  fBidiClass = aOrg.fBidiClass;
  fTextIndex = aOrg.fTextIndex;
}

TGlyphPositioning::TGlyphPositioning() = default;
TGlyphPositioning::~TGlyphPositioning() = default;

void TGlyphPositioning::Init(int32_t aOriginalCodepoint, TSmartChar* aSmartChar, const TBaseLayer* aLayer,
                             const TCodePointFacts* aText) {
  // A new record counts as part of the matched sequence.
  if (fScriptSegment) fSequenceMark = fScriptSegment->SequenceGeneration();
  fSmartChar = aSmartChar;
  // The link back follows the record built last: several records made from one smart character
  // leave it pointing at the newest.
  if (aSmartChar) aSmartChar->fDestination = this;
  fOriginalCodepoint = aOriginalCodepoint;
  ILayoutFont* font = fScriptSegment ? fScriptSegment->Font() : nullptr;
  TShapingMemo* memo = MemoOf(fScriptSegment);
  if (font && fGlyph) {
    // Holds the facts when there is no memo, so that the reference below binds to something that
    // lives long enough. With a memo it stays unused and nothing is copied out of the slot.
    TGlyphFacts own;
    const TGlyphFacts& glyph = memo ? memo->Glyph(fGlyph, aLayer) : (own = GlyphFactsOf(*font, fGlyph, aLayer, false));
    fInstanceObject = glyph.Instance;
    fOrgOTTypeUsed = glyph.OTType;
    fXPlacementVal = glyph.XPlacement;
    fLeftSideBearing = glyph.LeftSideBearing;
    fFontAdvance = glyph.Advance;
  }
  TCodePointFacts own;
  // Facts from the caller win over the memo, and the memo over the tables.
  const TCodePointFacts& text = aText  ? *aText
                                : memo ? memo->CodePoint(aOriginalCodepoint)
                                       : (own = CodePointFactsOf(aOriginalCodepoint));
  fUnicodeMapping = text.Mapping;
  fBidiClass = fUnicodeMapping ? fUnicodeMapping->BidiClass : TBidiClass::bcUnknown;
  fOriginalGeneralCategory = fUnicodeMapping ? fUnicodeMapping->GeneralCategory : TGeneralCategory::gcUnassigned;
  fOTType = fOrgOTTypeUsed;
  if (text.HasJoining) fJoiningType = text.Joining;
  // Marks and line breaks take no room in the line: a mark drawn with an advance of 300 counts as
  // 0 here.
  if (IsLineBreak() || fOrgOTTypeUsed == TGlyphOpenTypeType::gotMark) fFontAdvance = 0;
  fIncludeGSUB = true;
}

// Puts another glyph into a record that keeps its place in the text. Without a font or with a null
// glyph only the pointer changes, and the metrics of the previous glyph stay.
void TGlyphPositioning::ReplaceGlyph(TGlyphContainer* aGlyph, const TBaseLayer* aLayer) {
  fGlyph = aGlyph;
  ILayoutFont* font = fScriptSegment ? fScriptSegment->Font() : nullptr;
  if (!font || !aGlyph) return;
  // Category, joining type and direction stay those of the text.
  TShapingMemo* memo = MemoOf(fScriptSegment);
  TGlyphFacts own;
  const TGlyphFacts& glyph = memo ? memo->Glyph(aGlyph, aLayer) : (own = GlyphFactsOf(*font, aGlyph, aLayer, true));
  fInstanceObject = glyph.Instance;
  fOriginalCodepoint = glyph.PreferredCodePoint;
  // The glyph facts referred to above remain valid during this call, since the memo keeps code
  // points in slots of their own.
  fUnicodeMapping = memo ? memo->CodePoint(fOriginalCodepoint).Mapping
                         : fOriginalCodepoint >= 0 ? UnicodeNames().UnicodeCodePointInfo(fOriginalCodepoint)
                                                   : nullptr;
  fOrgOTTypeUsed = glyph.OTType;
  fOTType = fOrgOTTypeUsed;
  fLeftSideBearing = glyph.LeftSideBearing;
  fFontAdvance = glyph.Advance;
  // A glyph with an instance discards whatever placement had been collected, so positioning has to
  // follow substitution. Without an instance the old placement stays, while bearing and advance
  // take the defaults of the facts.
  if (glyph.Instance) fXPlacementVal = glyph.XPlacement;
  if (IsLineBreak() || fOrgOTTypeUsed == TGlyphOpenTypeType::gotMark) fFontAdvance = 0;
  // The box measured for the previous glyph no longer applies.
  fBoundingBoxRetrieved = false;
}

TBaseGlyphLayer* TGlyphPositioning::Layer() const { return fInstanceObject ? &fInstanceObject->Layer() : nullptr; }

// Judges by the category of the glyph's preferred code point and not by the record's text.
// Nonspacing and enclosing marks and format characters count as marks; a glyph without a known
// code point falls back to ActsAsMark.
bool TGlyphPositioning::ActsAsMark2() const {
  ILayoutFont* font = fScriptSegment ? fScriptSegment->Font() : nullptr;
  const int32_t cp = font && fGlyph ? font->GlyphPreferredCodePoint(fGlyph) : -1;
  if (const TUnicodeMapping* m = cp >= 0 ? UnicodeNames().UnicodeCodePointInfo(cp) : nullptr) {
    const TGeneralCategory c = m->GeneralCategory;
    return c == TGeneralCategory::gcNonspacingMark || c == TGeneralCategory::gcEnclosingMark ||
           c == TGeneralCategory::gcFormat;
  }
  return ActsAsMark();
}

std::string TGlyphPositioning::GlyphName() const {
  // Tested before the glyph pointer, so a line break has a name even when it has no glyph.
  if (IsLineBreak()) return "newline";
  if (!fGlyph) return "";
  ILayoutFont* font = fScriptSegment ? fScriptSegment->Font() : nullptr;
  return font ? font->GlyphName(fGlyph) : fGlyph->fName;
}

std::string TGlyphPositioning::GlyphType() const {
  switch (fOTType) {
    case TGlyphOpenTypeType::gotBase: return "Base";
    case TGlyphOpenTypeType::gotLigature: return "Ligature";
    case TGlyphOpenTypeType::gotMark: return "Mark";
    case TGlyphOpenTypeType::gotComponent: return "Component";
    case TGlyphOpenTypeType::gotAuto: return "Automatic";
    default: return "Unassigned";
  }
}

std::string TGlyphPositioning::ToText() const {
  // Records without a code point, and code point 0, are written as a slash and the glyph name,
  // such as "/f_i"; code point 0x41 is written as "A".
  if (fOriginalCodepoint < 1) return "/" + GlyphName();
  return CodePointToUtf8(static_cast<char32_t>(fOriginalCodepoint));
}

std::string TGlyphPositioning::PositioningToText() const {
  return SafeFormat("%s (%s) :xy (%d, %d) wh (%d, %d)",
                    {GlyphName(), GlyphType(), fXPlacementVal, fYPlacementVal, fXAdvance, fYAdvance});
}

std::string TGlyphPositioning::ExtendedGlyphInfo() const {
  return SafeFormat("%s glyphtype: %s pos(%.2f, %.2f) lsb: %d aw: %d xy(%d, %d) wh(%d, %d)",
                    {GlyphName(), GlyphType(), fLeft, fBase, LeftSideBearing(), AdvanceWidth(), fXPlacementVal,
                     fYPlacementVal, fXAdvance, fYAdvance});
}

// Clears positions and adjustments only. The attachment fields and fPairedWith keep their values.
void TGlyphPositioning::ResetPosition() {
  fLeft = fBase = 0;
  fXAdvance = fYAdvance = 0;
  fXPlacementVal = fYPlacementVal = 0;
  fBoundingBoxRetrieved = false;
}

std::vector<IGlyphPositioning*> TGlyphPositioning::GetSegmentGlyphs() const {
  // A record outside any segment is reported as a segment of one. The cast is needed because the
  // interface hands out non-const pointers.
  if (!fScriptSegment) return {const_cast<TGlyphPositioning*>(this)};
  std::vector<IGlyphPositioning*> glyphs;
  for (int i = 0; i < fScriptSegment->Count(); ++i) glyphs.push_back(fScriptSegment->Items(i));
  return glyphs;
}

ISmartTextGlyph* TGlyphPositioning::GetGlyph() const { return fGlyph; }

// --- TScriptSegment: the container

TScriptSegment::TScriptSegment(TGlyphRun* aRoot, const TBaseLayer* aLayer, TBidiClass aBidiClass, uint32_t aScript)
    : fRoot(aRoot), fScript(aScript) {
  SetBidiClass(aBidiClass);
  fLayerInstanceObject = std::make_unique<TBaseLayerInstance>();
  fLayerInstanceObject->SetLayer(const_cast<TBaseLayer*>(aLayer));
  fLayerInstance = fLayerInstanceObject->Layer();
  ILayoutFont* font = Font();
  // Metrics need the font, its masters and a layer; if one of them is missing fMetricsInstance is
  // left unset.
  if (font && font->FontMasters() && fLayerInstance) fMetricsInstance = font->FontMasters()->MetricsNeeded(*fLayerInstance);
  // The trace node is created only when the run records one. The recorders below test fDebugData,
  // so without a trace they do next to nothing.
  if (aRoot && aRoot->RecordTrace()) fDebugData = aRoot->DebugRoot().Add<TOTLFDebugData>();
}

TScriptSegment::TScriptSegment() = default;
TScriptSegment::~TScriptSegment() {
  // The records go in order, the ones after fetched ahead: freeing a record
  // (a final class: no table look-up) reads and writes only its second
  // cache line.
  const size_t n = fGlyphs.size();
  // Far enough ahead to cover a trip to memory: freeing one record takes
  // only a few instructions.
  constexpr size_t cAhead = 16;
  for (size_t i = 0; i < n; ++i) {
    if (i + cAhead < n)
      if (const TGlyphPositioning* next = fGlyphs[i + cAhead].get())
        __builtin_prefetch(reinterpret_cast<const char*>(next) + 64, 1);
    fGlyphs[i].reset();
  }
}

ILayoutFont* TScriptSegment::Font() const { return fRoot ? fRoot->Font() : nullptr; }

void TScriptSegment::SetBidiClass(TBidiClass aBidiClass) {
  // Relies on the order of the enumeration: classes behind bcArabicLetter do not give a segment a
  // direction and become bcUnknown, which counts as left to right just like the remaining ones
  // except the two right-to-left classes.
  fBidiClass = aBidiClass <= TBidiClass::bcArabicLetter ? aBidiClass : TBidiClass::bcUnknown;
  fLTR = fBidiClass != TBidiClass::bcRightToLeft && fBidiClass != TBidiClass::bcArabicLetter;
}

void TScriptSegment::UpdateScriptAndDirection(uint32_t aScript, TBidiClass aBidiClass) {
  fScript = aScript;
  SetBidiClass(aBidiClass);
}

// Adds a bare record without going through Init: it has no code point or metrics yet, and the
// smart character is not made to point back to it.
TGlyphPositioning* TScriptSegment::Add(TSmartChar* aSmartChar, TGlyphContainer* aGlyph) {
  auto glyph = std::make_unique<TGlyphPositioning>();
  glyph->fSmartChar = aSmartChar;
  glyph->fScriptSegment = this;
  glyph->fGlyph = aGlyph;
  InsertRecord(Count(), std::move(glyph));
  return fGlyphs.back().get();
}

// Reserves in both parallel lists, since an insertion grows them together. It does nothing when
// the segment is already that long.
void TScriptSegment::Reserve(int aCount) {
  if (aCount <= Count()) return;
  fGlyphs.reserve(static_cast<size_t>(aCount));
  fGlyphIndexes.reserve(static_cast<size_t>(aCount));
}

TGlyphPositioning* TScriptSegment::AddGlyphPositioning(std::unique_ptr<TGlyphPositioning> aRecord) {
  InsertRecord(Count(), std::move(aRecord));
  return fGlyphs.back().get();
}

// Hands the record to the caller. Its smart character keeps pointing to it because the record
// lives on, in contrast to Delete. Its segment pointer still names this segment until another one
// inserts it.
std::unique_ptr<TGlyphPositioning> TScriptSegment::Extract(int aIndex) {
  std::unique_ptr<TGlyphPositioning> record = std::move(fGlyphs.at(static_cast<size_t>(aIndex)));
  EraseRecords(aIndex, aIndex + 1);
  return record;
}

void TScriptSegment::Insert(int aIndex, std::unique_ptr<TGlyphPositioning> aRecord) {
  // Positions outside the list are moved to its ends: -1 inserts in front, a value past the end
  // appends.
  InsertRecord(std::clamp(aIndex, 0, Count()), std::move(aRecord));
}

void TScriptSegment::Delete(int aIndex) {
  TGlyphPositioning* record = Items(aIndex);
  // The record is about to be destroyed, so a smart character that points to it must let go. One
  // that already points to another record is left alone.
  if (record->fSmartChar && record->fSmartChar->fDestination == record) record->fSmartChar->fDestination = nullptr;
  EraseRecords(aIndex, aIndex + 1);
}

TGlyphPositioning* TScriptSegment::GetCurrent() const {
  for (const auto& g : fGlyphs)
    if (g->fIsCurrent) return g.get();
  return nullptr;
}

std::string TScriptSegment::ToText() const {
  std::string text;
  for (const auto& g : fGlyphs) text += g->ToText();
  return text;
}

bool TScriptSegment::GetOutOfTime() const {
  // The run's time limit covers its segments together; fDeadline counts only for a segment without
  // a run.
  if (fRoot) return fRoot->OutOfTime();
  return std::chrono::steady_clock::now() >= fDeadline;
}

bool TScriptSegment::AtBreakPoint() const { return fRoot && fRoot->AtBreakPoint(); }

void TScriptSegment::UpdateRunIndex(int aIndex) {
  // The index may stay or advance but not go back, as glyphs could otherwise be processed again
  // without end. A step back is refused with a warning; code that needs one, such as a glyph
  // deletion, calls SetRunIndex.
  if (aIndex < fRunIndex) {
    StoreWarning("Illegal run index update!");
    return;
  }
  fRunIndex = aIndex;
}

// The order matters: the exclusions run last, so they also apply to tags that were just included.
void TScriptSegment::OverrideFeatureSettings(TOpenTypeFeatureTagRecList& aFeatureTags) {
  if (fClearCurrentFeatureTags) aFeatureTags.Clear();
  aFeatureTags.DoInclude(fFeatureTagsInclude);
  aFeatureTags.DoExclude(fFeatureTagsExclude);
}

// Returns a number from 0 to aCount - 1. A count of zero or less gives 0 without a draw; a count
// of 1 also gives 0 but is counted in fRandomDraws. Segments of a run share the run's generator,
// so the sequence of draws runs through all of them.
int TScriptSegment::RandomBelow(int aCount) {
  if (aCount <= 0) return 0;
  ++fRandomDraws;
  std::uniform_int_distribution<int> pick(0, aCount - 1);
  return fRoot ? pick(fRoot->Random()) : pick(fRandom);
}

namespace {

template <class T>
void AppendKey(std::string& aKey, const T& aValue) {
  // Appends the raw bytes. Fields have a fixed size and order, so the key needs no separators; the
  // type must be plain data without padding, or equal values could give different bytes.
  aKey.append(reinterpret_cast<const char*>(&aValue), sizeof aValue);
}

}  // namespace

// The first record that has a text index, which is not necessarily the lowest index after
// reordering; -1 when none has one.
int32_t TScriptSegment::FirstTextIndex() const {
  for (const auto& r : fGlyphs)
    if (r->fTextIndex >= 0) return r->fTextIndex;
  return -1;
}

// Describes all that the loop and the lines above it read from the segment, so that equal input
// can be recognised. There is no key for segments that are traced, limited to feature tags or
// linked to smart characters. Pointers enter as addresses, so a key means something only while the
// glyphs and the layer exist.
std::string TScriptSegment::ShapingInputKey() const {
  if (fFeatureTagsOnly || fDebugData) return {};
  std::string key;
  key.reserve(24 + fGlyphs.size() * 24);
  AppendKey(key, fScript);
  AppendKey(key, fBidiClass);
  AppendKey(key, fLayerInstance);
  const int32_t base = FirstTextIndex();
  for (const auto& r : fGlyphs) {
    if (r->fSmartChar) return {};
    AppendKey(key, r->fGlyph);
    AppendKey(key, r->fOriginalCodepoint);
    // Relative to the first index, so the same word elsewhere in the text gives the same key:
    // indexes 40, 41 and none become 0, 1 and -1.
    AppendKey(key, r->fTextIndex >= 0 ? r->fTextIndex - base : -1);
    AppendKey(key, r->fBidiClass);
    AppendKey(key, r->fIncludeGSUB);
    AppendKey(key, r->fIsCurrent);
  }
  return key;
}

// Moves the records to another place in the text. Records without a text index stay at their
// negative value.
void TScriptSegment::ShiftTextIndexes(int32_t aDelta) {
  for (auto& r : fGlyphs)
    if (r->fTextIndex >= 0) r->fTextIndex += aDelta;
}

// --- the debug recorders

void TScriptSegment::Start() {
  if (fDebugData) fDebugData->Start();
}

void TScriptSegment::StoreScriptLanguage(const TOpenTypeFeatureScript* aScript,
                                         const TOpenTypeFeatureLanguage* aLanguage, uint32_t aClusterScript) {
  if (fDebugData) fDebugData->StoreScriptLanguage(aScript, aLanguage, aClusterScript);
}

void TScriptSegment::StoreInstance() {
  if (!fDebugData) return;
  std::string name;
  if (fLayerInstance) name = fLayerInstance->GetName();
  fDebugData->StorePlain("Instance: " + name);
}

void TScriptSegment::StoreGlyphNames(const std::string& aTitle, bool aShowOriginal) {
  if (!fDebugData) return;
  ILayoutFont* font = Font();
  // Glyph 0 is the .notdef glyph, which stands in for characters the font lacks.
  TGlyphContainer* notdef = font ? font->Glyph(0) : nullptr;
  std::string text = aTitle + ": ";
  for (const auto& g : fGlyphs) {
    // Shows such a record under a name for its code point, so the trace tells which character had
    // no glyph.
    if (aShowOriginal && notdef && g->fGlyph == notdef && g->fOriginalCodepoint >= 0)
      text += "/" + GetGlyphNameForCodePoint(g->fOriginalCodepoint, g->GlyphName());
    else
      text += "/" + g->GlyphName();
  }
  fDebugData->StorePlain(text);
}

void TScriptSegment::StoreExtendedGlyphInfo() {
  if (!fDebugData) return;
  for (int i = 0; i < Count(); ++i) {
    fDebugData->StorePlain(SafeFormat("%d %s", {i, Items(i)->ExtendedGlyphInfo()}));
    fDebugData->StorePlain(
        SafeFormat("LigatureIndex: %d ComponentIndex: %d", {Items(i)->fLigatureIndex, Items(i)->fComponentIndex}));
  }
}

void TScriptSegment::StoreFeature(const TOpenTypeFeature& aSource, const TOpenTypeFeature* aTarget) {
  if (fDebugData) fDebugData->StoreFeature(&aSource, aTarget);
}

void TScriptSegment::StoreVariation(const TOpenTypeFeatureVariation& aVariation) {
  if (fDebugData) fDebugData->StoreVariation(&aVariation);
}

void TScriptSegment::StoreVariationSubstitution(const TVarFeatureSubstitution& aSubstitution) {
  if (fDebugData) fDebugData->StoreVariationSubstitution(aSubstitution.fFeatureFrom, aSubstitution.fFeatureTo);
}

void TScriptSegment::StoreLookupSub(const TAbstractFeatureSetLookupSub& aLookupSub) {
  if (fDebugData) fDebugData->StoreLookupSub(&aLookupSub);
}

void TScriptSegment::StoreWarning(const std::string& aText) {
  // Warnings, like errors, are also kept in a list of their own and so are available without a
  // trace; infos go to the trace alone.
  fWarnings.push_back(aText);
  if (fDebugData) fDebugData->StoreWarning(aText);
}

void TScriptSegment::StoreInfo(const std::string& aText) {
  if (fDebugData) fDebugData->StoreInfo(aText);
}

void TScriptSegment::StoreError(const std::string& aText) {
  fErrors.push_back(aText);
  if (fDebugData) fDebugData->StoreError(aText);
}

void TScriptSegment::StoreBeginContextRule(const TContextRule& aRule) {
  if (fDebugData) fDebugData->StoreBeginContextRule(&aRule, false);
}

void TScriptSegment::StoreBeginContextRuleRev(const TContextRule& aRule) {
  if (fDebugData) fDebugData->StoreBeginContextRule(&aRule, true);
}

void TScriptSegment::StoreEndContextRule() {
  if (fDebugData) fDebugData->StoreEndContextRule();
}

void TScriptSegment::StoreRuleMatch(const std::string& aInfo) {
  if (fDebugData) fDebugData->StoreRuleMatch(aInfo);
}

void TScriptSegment::StoreLookup(const TAbstractFeatureSetLookup& aLookup, int aSequence) {
  if (fDebugData) fDebugData->StoreLookup(&aLookup, aSequence);
}

void TScriptSegment::StoreLookupDone(const TAbstractFeatureSetLookup&) {
  if (fDebugData) fDebugData->StoreLookupDone();
}

}  // namespace vf

// --- run operations

namespace vf {

// Tells whether a lookup with these flags passes over the record. The record's type decides;
// components and unassigned glyphs are never passed over.
bool TScriptSegment::IgnoreGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const {
  const TGlyphPositioning& p = *Items(aIndex);
  switch (p.fOTType) {
    case TGlyphOpenTypeType::gotBase:
      return (aLookupFlags & cLookupFlagIgnoreBaseGlyphs) != 0;
    case TGlyphOpenTypeType::gotLigature:
      return (aLookupFlags & cLookupFlagIgnoreLigatures) != 0;
    case TGlyphOpenTypeType::gotMark:
      // Ignoring all marks takes precedence over the filter: with both flags set, a mark that
      // belongs to the filter class is skipped as well.
      if (aLookupFlags & cLookupFlagIgnoreMarks) return true;
      if ((aLookupFlags & cLookupFlagUseMarkFilteringSet) && aFilterClass) return !ClassContains(*aFilterClass, p.fGlyph);
      return false;
    default:
      return false;
  }
}

// Looks strictly behind aIndex, so -1 searches from the first record. The result is -1 when
// nothing follows that the lookup sees.
int TScriptSegment::GetNextCompGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const {
  for (int i = aIndex + 1; i < Count(); ++i)
    if (!IgnoreGlyph(i, aLookupFlags, aFilterClass)) return i;
  return -1;
}

int TScriptSegment::GetPrevCompGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const {
  // A position past the end is allowed and starts at the last record: with 5 records and aIndex 9
  // the search begins at 4.
  for (int i = std::min(aIndex, Count()) - 1; i >= 0; --i)
    if (!IgnoreGlyph(i, aLookupFlags, aFilterClass)) return i;
  return -1;
}

void TScriptSegment::ResetSequence() {
  // A new generation number unmarks all records at once without visiting them. Init gives records
  // made from now on the new number.
  ++fSequenceGeneration;
  // fSequenceStart is a lower bound for the positions of marked records. Nothing is marked yet, so
  // it begins at the end, and insertions of marked records pull it down.
  fSequenceStart = Count();
}

// Finds the marked record with the given number, counted from 0. With marked records at 4, 6 and
// 7, number 1 gives 6 and number 3 gives -1. The countdown happens only at marked records, since
// the mark is tested first.
int TScriptSegment::SequenceIndex(int aNumber) const {
  if (aNumber < 0) return -1;
  for (int i = std::max(fSequenceStart, 0); i < Count(); ++i)
    if (fGlyphs[static_cast<size_t>(i)]->fSequenceMark == fSequenceGeneration && aNumber-- == 0) return i;
  return -1;
}

void TScriptSegment::RaiseIndexError(int aIndex) const {
  throw std::out_of_range(SafeFormat("Script segment: glyph index %d out of range", {aIndex}));
}

// With a memo the indexes are shared by the segments of the run until the memo is cleared. Without
// one they are the segment's own and are reused within a pass; outside a pass each call empties
// the map, so a reference obtained there holds only until the next call.
TShapingIndexMap& TScriptSegment::ShapingIndexes() const {
  if (TShapingMemo* memo = fRoot ? fRoot->Memo() : nullptr) return memo->Indexes();
  if (fPassDepth == 0) fSubtableIndexes.clear();
  return fSubtableIndexes;
}

namespace {

int32_t GlyphIndexOf(const TGlyphPositioning* aRecord) {
  return aRecord && aRecord->fGlyph ? aRecord->fGlyph->fGlyphIndex : -1;
}

}  // namespace

// Glyphs are only added here, and erasing a record takes none out. The set may therefore name
// glyphs that have left the segment: it can rule a glyph out but does not prove that it is there.
void TScriptSegment::NotePresent(const TGlyphPositioning* aRecord) {
  if (aRecord) fPresentGlyphs.Add(GlyphIndexOf(aRecord));
}

// Skips ahead to the first record from aFrom on, or back from it when reversed, whose glyph index
// is in the set. It scans the compact index list and does not touch the records. A start outside
// the list is returned as it is.
int TScriptSegment::NextIn(const TGlyphBits& aGlyphs, int aFrom, bool aReverse) const {
  const int n = Count();
  if (aFrom < 0 || aFrom >= n) return aFrom;
  if (aGlyphs.All()) return aFrom;
  const TGlyphBits::TTest in(aGlyphs);
  if (aReverse) return static_cast<int>(fGlyphIndexes.FindBackFrom(static_cast<size_t>(aFrom), in));
  return static_cast<int>(fGlyphIndexes.FindFrom(static_cast<size_t>(aFrom), in));
}

int TScriptSegment::NextIn(const TGlyphBits& aGlyphs, int aFrom, bool aReverse, int aForm) const {
  // Without a required form, or with a set of all glyphs, the form is not tested. The result is a
  // candidate, and its form is still open.
  if (aForm == 0 || aGlyphs.All()) return NextIn(aGlyphs, aFrom, aReverse);
  const int n = Count();
  if (aFrom < 0 || aFrom >= n) return aFrom;
  // The forms are computed on demand and dropped when records change in a way that affects
  // joining. The pointer below has to be fetched after this call, which fills the array.
  if (!fJoiningFormsValid) ComputeJoiningForms();
  const int8_t* forms = fJoiningForms.data();
  const auto form = static_cast<int8_t>(aForm);
  const auto in = [has = TGlyphBits::TTest(aGlyphs), forms, form](int32_t aGlyphIndex, size_t aAt) {
    return forms[aAt] == form && has(aGlyphIndex);
  };
  if (aReverse) return static_cast<int>(fGlyphIndexes.FindIndexedBackFrom(static_cast<size_t>(aFrom), in));
  return static_cast<int>(fGlyphIndexes.FindIndexedFrom(static_cast<size_t>(aFrom), in));
}

void TScriptSegment::InsertRecord(int aIndex, std::unique_ptr<TGlyphPositioning> aRecord) {
  // A record taken from another segment belongs to this one now: the other
  // may go while this one is kept (a run's reused segments).
  if (aRecord) aRecord->fScriptSegment = this;
  // Records behind the position move on, which a lower bound allows.
  if (aRecord && aRecord->fSequenceMark == fSequenceGeneration) fSequenceStart = std::min(fSequenceStart, aIndex);
  NotePresent(aRecord.get());
  JoiningInputChanged();
  // The glyph index has to be read before the record is moved into the list below. Both lists take
  // the entry at the same position; the searches would otherwise report wrong records.
  fGlyphIndexes.insert(static_cast<size_t>(aIndex), GlyphIndexOf(aRecord.get()));
  fGlyphs.insert(static_cast<size_t>(aIndex), std::move(aRecord));
}

// Removes the half-open range from aFirst up to but not including aLast.
void TScriptSegment::EraseRecords(int aFirst, int aLast) {
  if (aLast <= aFirst) return;
  // The lower bound follows the records that move up. With a bound of 6, erasing 2 and 3 gives 6 -
  // 2 = 4; erasing 4 to 8 gives max(4, 1) = 4, the place where the gap closed.
  if (aFirst < fSequenceStart) fSequenceStart = std::max(aFirst, fSequenceStart - (aLast - aFirst));
  JoiningInputChanged();
  fGlyphs.erase(static_cast<size_t>(aFirst), static_cast<size_t>(aLast));
  fGlyphIndexes.erase(static_cast<size_t>(aFirst), static_cast<size_t>(aLast));
}

void TScriptSegment::ReplaceRecord(int aIndex, std::unique_ptr<TGlyphPositioning> aRecord) {
  if (aRecord) aRecord->fScriptSegment = this;
  if (aRecord && aRecord->fSequenceMark == fSequenceGeneration) fSequenceStart = std::min(fSequenceStart, aIndex);
  NotePresent(aRecord.get());
  JoiningInputChanged();
  // The checked access throws for a bad position before either list has been changed.
  fGlyphIndexes.at(static_cast<size_t>(aIndex)) = GlyphIndexOf(aRecord.get());
  fGlyphs.at(static_cast<size_t>(aIndex)) = std::move(aRecord);
}

namespace {

// Classes up to this size are searched; larger ones get a set for the pass.
constexpr size_t cClassSetThreshold = 8;

// A class's glyphs in a table by glyph index, each slot holding the class's
// glyph of that index: a glyph is in the class when it is in its slot. A
// glyph without an index, or one whose slot another took, is in a set by
// address.
class TGlyphClassSet : public TShapingIndex {
public:
  // The table is as long as the highest glyph index in the class. If two different glyphs share
  // index 12, the first takes the slot and the second goes into the set by address; a repeated
  // glyph adds nothing. The set copies pointers, so it does not follow later changes of the class.
  explicit TGlyphClassSet(const TGlyphClass& aClass) {
    for (const TGlyphContainer* g : aClass.fGlyphs) {
      const int32_t index = g ? g->fGlyphIndex : -1;
      if (index < 0) {
        fOthers.insert(g);
        continue;
      }
      if (static_cast<size_t>(index) >= fByIndex.size()) fByIndex.resize(static_cast<size_t>(index) + 1, nullptr);
      const TGlyphContainer*& slot = fByIndex[static_cast<size_t>(index)];
      if (!slot)
        slot = g;
      else if (slot != g)
        fOthers.insert(g);
    }
  }
  // A slot holding a different glyph does not settle the question, because the one asked for may
  // have lost its slot to it. The set by address is then consulted, which also answers for null.
  bool Has(const TGlyphContainer* aGlyph) const {
    const int32_t index = aGlyph ? aGlyph->fGlyphIndex : -1;
    if (index >= 0 && static_cast<size_t>(index) < fByIndex.size() && fByIndex[static_cast<size_t>(index)] == aGlyph)
      return true;
    return !fOthers.empty() && fOthers.count(aGlyph) > 0;
  }

private:
  std::vector<const TGlyphContainer*> fByIndex;
  std::unordered_set<const TGlyphContainer*> fOthers;
};

}  // namespace

int32_t TFirstClassIndex::GlyphIndexOf(const TGlyphContainer* aGlyph) { return aGlyph->fGlyphIndex; }

// Notes for each glyph the position of the first class that holds it. With the classes {A, B},
// null and {B, C}, glyphs A and B give 0 and C gives 2.
void TFirstClassIndex::AddClass(const TGlyphClass* aClass) {
  // A null class is counted too, so that the positions agree with those in the caller's list.
  const int position = fCount++;
  if (!aClass) return;
  for (const TGlyphContainer* glyph : aClass->fGlyphs) {
    if (!glyph) {
      if (fNullAt < 0) fNullAt = position;
      continue;
    }
    const int32_t index = glyph->fGlyphIndex;
    if (index >= 0) {
      if (static_cast<size_t>(index) >= fByIndex.size()) fByIndex.resize(static_cast<size_t>(index) + 1);
      TEntry& entry = fByIndex[static_cast<size_t>(index)];
      if (!entry.Glyph) {
        entry = {glyph, position};
        continue;
      }
      if (entry.Glyph == glyph) continue;  // an earlier class holds it
    }
    // Reached by glyphs without an index and by those whose slot belongs to a different glyph with
    // the same index.
    fOthers.emplace(glyph, position);  // keeps the first
  }
}

void TGlyphBits::AddClass(const TGlyphClass& aClass) {
  // A null entry counts as -1, the same value that GlyphIndexOf gives a record without a glyph.
  for (const TGlyphContainer* glyph : aClass.fGlyphs) Add(glyph ? glyph->fGlyphIndex : -1);
}

// A class of up to 8 glyphs is searched directly; from 9 on a set is built once and found again by
// the address of the class, which must therefore stay unchanged as long as the indexes are kept.
bool TScriptSegment::ClassContains(const TGlyphClass& aClass, const TGlyphContainer* aGlyph) const {
  if (aClass.fGlyphs.size() <= cClassSetThreshold) return aClass.ContainsGlyph(aGlyph);
  return SubtableIndex<TGlyphClassSet>(&aClass, [&] { return std::make_unique<TGlyphClassSet>(aClass); }).Has(aGlyph);
}

void TScriptSegment::SetGlyph(int aIndex, TGlyphContainer* aGlyph) {
  TGlyphPositioning& record = *Items(aIndex);
  // Remembered before the replacement: cached joining forms are dropped only if the mark status or
  // the joining type differs afterwards, so most plain substitutions can keep them.
  const bool wasMark = record.ActsAsMark();
  const TOpenTypeJoiningTypes joining = record.fJoiningType;
  record.ReplaceGlyph(aGlyph, fLayerInstance);
  if (record.ActsAsMark() != wasMark || record.fJoiningType != joining) JoiningInputChanged();
  NotePresent(&record);
  fGlyphIndexes[static_cast<size_t>(aIndex)] = GlyphIndexOf(&record);
}

// Saves what a record about to leave still holds. An action recorded on both is kept once.
void TScriptSegment::TakeOver(TGlyphPositioning& aTo, TGlyphPositioning& aFrom) {
  for (TOTLFDebugBase* action : aFrom.fActions)
    if (std::find(aTo.fActions.begin(), aTo.fActions.end(), action) == aTo.fActions.end()) aTo.fActions.push_back(action);
  if (aFrom.fSmartChar) {
    if (!aTo.fSmartChar) aTo.fSmartChar = aFrom.fSmartChar;
    // Redirected even when aTo already has a smart character of its own; otherwise this one would
    // point to a record that is gone.
    if (aFrom.fSmartChar->fDestination == &aFrom) aFrom.fSmartChar->fDestination = &aTo;
  }
  // The lower text index wins: 7 taking over 5 becomes 5. A record without an index takes the
  // other's, and a missing index changes nothing.
  if (aFrom.fTextIndex >= 0 && (aTo.fTextIndex < 0 || aFrom.fTextIndex < aTo.fTextIndex))
    aTo.fTextIndex = aFrom.fTextIndex;
}

void TScriptSegment::RecordSubstitution(int aIndex, const TGSUBSimpleItem* aItem, TGlyphContainer* aInput,
                                        TGlyphContainer* aOutput, const std::string& aInputText,
                                        const std::string& aOutputText) {
  if (!fDebugData) return;
  if (TOTLFDebugActionSubstitution* action =
          fDebugData->StoreSubstitution(aItem, aInput, aOutput, aInputText, aOutputText, aIndex))
    if (ValidIndex(aIndex)) Items(aIndex)->fActions.push_back(action);
}

// Inserts a glyph that a rule produced. With aOrg it shares the text properties and the smart
// character of that record; without, it belongs to no code point. The segment owns the record, and
// the returned pointer is for looking at it.
TGlyphPositioning* TScriptSegment::InsertSubGlyph(int aIndex, TGlyphContainer* aGlyph, const TGlyphPositioning* aOrg) {
  std::unique_ptr<TGlyphPositioning> record =
      aOrg ? std::make_unique<TGlyphPositioning>(this, *aOrg, fLayerInstance, aGlyph)
           : std::make_unique<TGlyphPositioning>(this, -1, nullptr, fLayerInstance, aGlyph);
  TGlyphPositioning* result = record.get();
  Insert(aIndex, std::move(record));
  return result;
}

void TScriptSegment::StoreSubstitutionSingle(int aIndex, const TGSUBSimpleItem& aItem, TGlyphContainer* aOutput,
                                             TGlyphContainer* aInput) {
  TGlyphPositioning& record = *Items(aIndex);
  // Read before SetGlyph, which replaces the glyph and with it the name. The names are built only
  // for a trace.
  const std::string input = fDebugData ? record.GlyphName() : std::string();
  SetGlyph(aIndex, aOutput);
  if (fDebugData) RecordSubstitution(aIndex, &aItem, aInput, aOutput, input, record.GlyphName());
  UpdateRunIndex(aIndex);
}

// Replaces one record by one for each non-empty output class. The new records are complete before
// the source is erased, since they copy from it.
void TScriptSegment::StoreSubstitutionMultiple(int aIndex, const TGSUBSimpleItem& aItem, int aInputIndex) {
  const TGlyphClassReferenceList& output = *aItem.fOutput;
  TGlyphPositioning& source = *Items(aIndex);
  const std::string input = source.GlyphName();
  if (output.Count() == 0) {
    StoreWarning(SafeFormat("Substitution (index %d - %s) is used as delete which is strongly discouraged",
                            {aIndex, input}));
    // Destroys the record behind source, so nothing may read it from here on.
    Delete(aIndex);
    // The following glyph has moved into this position. The index goes one back, past what
    // UpdateRunIndex permits, so that this glyph is not skipped.
    SetRunIndex(aIndex - 1);
    return;
  }
  TGlyphContainer* inputGlyph = source.fGlyph;
  std::vector<std::unique_ptr<TGlyphPositioning>> created;
  std::string outputText;
  for (const TGlyphClass* c : output) {
    if (c->Count() == 0) continue;
    // Output classes run parallel to the input class: input number 2 takes the third glyph of a
    // class of five. A class too short for that number gives its first glyph to all.
    TGlyphContainer* g = c->Count() > aInputIndex ? c->fGlyphs[static_cast<size_t>(aInputIndex)] : c->fGlyphs.front();
    // Filled by hand and not through Init, which would redirect the smart character and derive the
    // text properties anew. A field added to the record that should survive a multiple
    // substitution has to be copied here too.
    auto p = std::make_unique<TGlyphPositioning>();
    TGlyphPositioning& r = *p;
    r.fScriptSegment = this;
    r.fSmartChar = source.fSmartChar;
    r.fOriginalCodepoint = source.fOriginalCodepoint;
    r.fTextIndex = source.fTextIndex;
    r.fLigatureIndex = source.fLigatureIndex;
    r.fComponentIndex = source.fComponentIndex;
    r.fIncludeGSUB = source.fIncludeGSUB;
    r.fOTType = source.fOTType;
    r.fOrgOTTypeUsed = source.fOrgOTTypeUsed;
    r.fUnicodeMapping = source.fUnicodeMapping;
    r.fBidiClass = source.fBidiClass;
    r.fJoiningType = source.fJoiningType;
    r.fOriginalGeneralCategory = source.fOriginalGeneralCategory;
    r.fSequenceMark = source.fSequenceMark;
    r.fXAdvance = source.fXAdvance;
    r.fYAdvance = source.fYAdvance;
    r.fXPlacementVal = source.fXPlacementVal;
    r.fYPlacementVal = source.fYPlacementVal;
    r.fFontAdvance = source.fFontAdvance;
    r.fLeftSideBearing = source.fLeftSideBearing;
    r.fActions = source.fActions;
    // Runs after the copies, because it replaces the code point, the type and the metrics by those
    // of the new glyph. The joining type, direction and category remain the source's.
    r.ReplaceGlyph(g, fLayerInstance);
    if (fDebugData) outputText += (outputText.empty() ? "" : " ") + r.GlyphName();
    created.push_back(std::move(p));
  }
  TSmartChar* smartChar = source.fSmartChar;
  // Worked out before the source is erased along with its fields.
  const bool pointedBack = smartChar && smartChar->fDestination == &source;
  EraseRecords(aIndex, aIndex + 1);
  const int n = static_cast<int>(created.size());
  // The last of the new glyphs becomes the destination; if all output classes were empty the link
  // is cleared.
  if (pointedBack) smartChar->fDestination = n > 0 ? created.back().get() : nullptr;
  for (int k = 0; k < n; ++k) InsertRecord(aIndex + k, std::move(created[static_cast<size_t>(k)]));
  if (n > 0) RecordSubstitution(aIndex, &aItem, inputGlyph, Items(aIndex)->fGlyph, input, outputText);
  // The run goes on behind the new glyphs.
  SetRunIndex(aIndex + n - 1);
}

// Turns the first component into the ligature and removes the others. aRecords holds the positions
// of the components in ascending order, beginning with aIndex itself.
void TScriptSegment::StoreSubstitutionLigature(int aIndex, const TGSUBSimpleItem& aItem, TGlyphContainer* aOutput,
                                               bool aAllMarks, const std::vector<int>& aRecords) {
  TGlyphPositioning& lig = *Items(aIndex);
  std::string input;
  if (fDebugData)
    for (int r : aRecords)
      if (ValidIndex(r)) input += Items(r)->GlyphName() + " ";
  TGlyphContainer* inputGlyph = lig.fGlyph;
  SetGlyph(aIndex, aOutput);
  // SetGlyph reports changes that it sees itself, but the type may still be set to ligature below.
  JoiningInputChanged();
  // A ligature made of marks alone keeps its ligature and component numbers, so it stays tied to
  // the ligature that its marks belonged to.
  if (!aAllMarks) {
    lig.fLigatureIndex = ++fLastLigatureIndex;
    lig.fComponentIndex = 0;
    // A type assigned by the font is respected; the ligature type is only filled in when there is
    // none.
    if (!Font() || lig.fOTType == TGlyphOpenTypeType::gotUnassigned) lig.fOTType = TGlyphOpenTypeType::gotLigature;
  }
  // Marks between the components now belong to the component before them.
  const int last = aRecords.empty() ? aIndex : aRecords.back();
  int component = 0;
  size_t next = 1;
  // With components at 2, 4 and 6, a mark at 3 gets component 1 and a mark at 5 gets component 2.
  // The numbers count from 1, and 0 is the ligature itself.
  for (int i = aIndex + 1; i <= last; ++i) {
    if (next < aRecords.size() && aRecords[next] == i) {
      ++component;
      ++next;
      continue;
    }
    if (!aAllMarks && Items(i)->ActsAsMark()) {
      Items(i)->fLigatureIndex = lig.fLigatureIndex;
      Items(i)->fComponentIndex = component + 1;
    }
  }
  // Must finish before the components are erased. Entry 0 is the ligature and is left out. The
  // reference lig survives the erasing because the list holds records by pointer.
  for (size_t k = aRecords.size(); k-- > 1;) TakeOver(lig, *Items(aRecords[k]));
  // The components after the first leave, last first; the list's gap
  // follows, so the cost stays with the ligature's own span.
  for (size_t k = aRecords.size(); k-- > 1;) EraseRecords(aRecords[k], aRecords[k] + 1);
  if (fDebugData) RecordSubstitution(aIndex, &aItem, inputGlyph, aOutput, input, lig.GlyphName());
  UpdateRunIndex(aIndex);
}

}  // namespace vf

// --- run operations of the positioning kinds

namespace vf {

namespace {

// Values are added up, so adjustments of several lookups accumulate: advances of -20 and then -10
// leave -30.
void AddValue(TGlyphPositioning& aGlyph, const TOTGPOSValue& aValue) {
  aGlyph.fXPlacementVal += aValue.fXPlacement;
  aGlyph.fYPlacementVal += aValue.fYPlacement;
  aGlyph.fXAdvance += aValue.fXAdvance;
  aGlyph.fYAdvance += aValue.fYAdvance;
}

}  // namespace

namespace {

std::string ValueText(const TOTGPOSValue& aValue, bool aLTR) {
  // Recognises plain kerning. Left to right it is an advance alone, such as -40; right to left the
  // same kern shows as a placement and an advance of -40 each.
  const bool kernOnly = aLTR ? (aValue.fXAdvance != 0 && !aValue.fXPlacement && !aValue.fYPlacement && !aValue.fYAdvance)
                             : (!aValue.fYAdvance && !aValue.fYPlacement && aValue.fXAdvance == aValue.fXPlacement &&
                                aValue.fXAdvance != 0);
  if (kernOnly) return SafeFormat("kern value (%d)", {static_cast<int32_t>(aValue.fXAdvance)});
  return aValue.ToInfoString();
}

}  // namespace

void TScriptSegment::StoreSingle(int aIndex, const TAbstractFeatureSetObject& aItem, TGlyphContainer* aGlyph,
                                 const TOTGPOSValue& aValue) {
  AddValue(*Items(aIndex), aValue);
  if (fDebugData)
    if (TOTLFDebugActionSingle* action =
            fDebugData->StoreSingle(&aItem, aGlyph, aValue.Empty() ? "no change" : ValueText(aValue, GetLTR()), aIndex))
      Items(aIndex)->fActions.push_back(action);
  UpdateRunIndex(aIndex);
}

void TScriptSegment::StorePair(int aIndex, int aNextIndex, bool aSecondValuePresent, const TOTGPOSValue& aSecondValue,
                               const TOTGPOSValue& aFirstValue, TGlyphContainer* aSecondGlyph,
                               TGlyphContainer* aFirstGlyph, const TAbstractFeatureSetObject& aPairItem) {
  AddValue(*Items(aIndex), aFirstValue);
  AddValue(*Items(aNextIndex), aSecondValue);
  // Links the second glyph to the first. StoreMark clears the link when it attaches the glyph as a
  // mark.
  Items(aNextIndex)->fPairedWith = Items(aIndex);
  if (fDebugData) {
    std::string text;
    if (aFirstValue.Empty() && aSecondValue.Empty())
      text = "no change";
    else if (aSecondValue.Empty())
      text = ValueText(aFirstValue, GetLTR());
    else
      text = ValueText(aFirstValue, GetLTR()) + " " + ValueText(aSecondValue, GetLTR());
    if (TOTLFDebugActionPair* action =
            fDebugData->StorePair(&aPairItem, aFirstGlyph, aSecondGlyph, text, aIndex, aNextIndex)) {
      Items(aIndex)->fActions.push_back(action);
      Items(aNextIndex)->fActions.push_back(action);
    }
  } else if (aFirstValue.Empty() && aSecondValue.Empty()) {
    StoreInfo("no change");
  }
  // When the rule has a second value, the second glyph is used up and the run continues behind it.
  // Otherwise it may become the first glyph of the next pair: for the pair at 4 and 5 the index is
  // 5 or 4.
  UpdateRunIndex(aSecondValuePresent ? aNextIndex : aIndex);
}

// Finds what a mark at aIndex attaches to, searching strictly before it. With a base at 0 and
// marks at 1 and 2, the mark at 2 finds 1 for mark-to-mark and 0 for mark-to-base.
int TScriptSegment::GetPrecedingBaseGlyph(int aIndex, uint16_t aLookupFlags, TLookupKind aKind,
                                          const TGlyphClass* aFilterClass) const {
  for (int i = std::min(aIndex, Count()) - 1; i >= 0; --i) {
    if (IgnoreGlyph(i, aLookupFlags, aFilterClass)) continue;
    const TGlyphOpenTypeType type = Items(i)->fOTType;
    switch (aKind) {
      case TLookupKind::lkMarkToMark:
        // The nearest glyph that is not ignored decides: if it is no mark the search ends, so a
        // mark beyond a base is not reached.
        return type == TGlyphOpenTypeType::gotMark ? i : -1;
      case TLookupKind::lkMarkToLigature:
        // Unassigned glyphs are accepted as well as ligatures; bases, components and marks are
        // passed over.
        if (type == TGlyphOpenTypeType::gotLigature || type == TGlyphOpenTypeType::gotUnassigned) return i;
        break;
      default:
        if (type != TGlyphOpenTypeType::gotMark) return i;
        break;
    }
  }
  return -1;
}

// The search includes aIndex itself. The flags play no part; marks and unassigned glyphs are
// passed over.
int TScriptSegment::GetBaseGlyph(int aIndex, uint16_t, const TGlyphClass*) const {
  for (int i = std::min(aIndex, Count() - 1); i >= 0; --i) {
    const TGlyphOpenTypeType t = Items(i)->fOTType;
    if (t == TGlyphOpenTypeType::gotBase || t == TGlyphOpenTypeType::gotLigature ||
        t == TGlyphOpenTypeType::gotComponent)
      return i;
  }
  return -1;
}

int TScriptSegment::GetLigatureGlyph(int aIndex, uint16_t, const TGlyphClass*) const {
  for (int i = std::min(aIndex, Count() - 1); i >= 0; --i) {
    const TGlyphOpenTypeType t = Items(i)->fOTType;
    if (t == TGlyphOpenTypeType::gotLigature) return i;
    // A base or component in between cuts the connection, so a ligature further back is not
    // returned.
    if (t == TGlyphOpenTypeType::gotBase || t == TGlyphOpenTypeType::gotComponent) return -1;
  }
  return -1;
}

// Returns the nearest record at or before aIndex that the flags do not exclude, which can be a
// base or a ligature as well as a mark. A filter class applies whenever it is given, whether or
// not its flag is set.
int TScriptSegment::GetMarkGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const {
  for (int i = std::min(aIndex, Count() - 1); i >= 0; --i) {
    const TGlyphPositioning& p = *Items(i);
    switch (p.fOTType) {
      case TGlyphOpenTypeType::gotBase:
        if (!(aLookupFlags & cLookupFlagIgnoreBaseGlyphs)) return i;
        break;
      case TGlyphOpenTypeType::gotLigature:
        if (!(aLookupFlags & cLookupFlagIgnoreLigatures)) return i;
        break;
      case TGlyphOpenTypeType::gotMark:
        if (!(aLookupFlags & cLookupFlagIgnoreMarks) && (!aFilterClass || ClassContains(*aFilterClass, p.fGlyph)))
          return i;
        break;
      default:
        return i;
    }
  }
  return -1;
}

namespace {

int16_t Coord(const TOTGPOSAnchor* aAnchor, bool aX) {
  // A missing anchor counts as the origin, which is what puts a mark without an anchor of its own
  // there.
  if (!aAnchor || !aAnchor->Exists()) return 0;
  return aX ? aAnchor->fXCoord : aAnchor->fYCoord;
}

}  // namespace

// Joins two glyphs by their anchors. For marks the second is placed on the first; for cursive
// joining both advances change and one glyph hangs on the other.
void TScriptSegment::StoreMark(int aIndex, int aNextIndex, const TGlyphClass* aBase, const TGlyphClass* aMark,
                               TGlyphContainer* aGlyphFirst, TGlyphContainer* aGlyphSecond, int aComponentIndex,
                               const TOTGPOSAnchor* aAnchorFirst, const TOTGPOSAnchor* aAnchorSecond, bool aIsCursive,
                               bool aVerticalAdjustFirst) {
  TGlyphPositioning& first = *Items(aIndex);
  TGlyphPositioning& second = *Items(aNextIndex);
  if (fDebugData) {
    const bool both = AnchorExists(aAnchorFirst) && AnchorExists(aAnchorSecond);
    const std::string text = both ? SafeFormat("(%d, %d)", {Coord(aAnchorFirst, true) - Coord(aAnchorSecond, true),
                                                            Coord(aAnchorFirst, false) - Coord(aAnchorSecond, false)})
                                  : std::string("(NULL)");
    if (TOTLFDebugActionMark* action = fDebugData->StoreMark(aBase, aMark, aGlyphFirst, aGlyphSecond, aComponentIndex,
                                                             text, aIndex, aNextIndex)) {
      first.fActions.push_back(action);
      second.fActions.push_back(action);
    }
  }
  if (!aIsCursive) {
    // Without a base anchor the mark stays where it is; a mark without its
    // own anchor attaches at its origin.
    if (!AnchorExists(aAnchorFirst)) return;
    // The mark's placement counts from its own pen position: back over the
    // advances between the base and the mark (in the direction of the run).
    int32_t between = 0;
    if (GetLTR())
      for (int k = aIndex; k < aNextIndex; ++k) between -= Items(k)->GetAdvanceWidth();
    else
      for (int k = aIndex + 1; k <= aNextIndex; ++k) between += Items(k)->GetAdvanceWidth();
    // Assigned and not added, so a later attachment replaces an earlier one. Left to right, with
    // base anchor x 250, mark anchor x 100, an unshifted base and 500 units of advance in between,
    // the result is 250 - 100 - 500 = -350.
    second.fXPlacementVal = first.fXPlacementVal + Coord(aAnchorFirst, true) - Coord(aAnchorSecond, true) + between;
    second.fYPlacementVal = first.fYPlacementVal + Coord(aAnchorFirst, false) - Coord(aAnchorSecond, false);
    second.fAttachTo = aIndex;
    second.fAttachCursive = false;
    second.fPairedWith = nullptr;
    return;
  }
  // Cursive joining needs both the exit and the entry; with one missing nothing is moved.
  if (!AnchorExists(aAnchorFirst) || !AnchorExists(aAnchorSecond)) return;
  const int32_t exitX = aAnchorFirst->fXCoord, exitY = aAnchorFirst->fYCoord;
  const int32_t entryX = aAnchorSecond->fXCoord, entryY = aAnchorSecond->fYCoord;
  // Along the line: the first glyph ends at its exit, the second starts at
  // its entry.
  if (GetLTR()) {
    // With an exit at 580, no placement and a font advance of 600 the adjustment is -20, so the
    // glyph ends at its exit. An entry at 30 below then takes 30 off the advance and the placement
    // of the second glyph.
    first.fXAdvance = exitX + first.fXPlacementVal - first.fFontAdvance;
    const int32_t d = entryX + second.fXPlacementVal;
    second.fXAdvance -= d;
    second.fXPlacementVal -= d;
  } else {
    // Mirrored for right to left: the first glyph gives up the part before its exit, and the
    // second has its advance set so that it ends at its entry. An entry at 560 with an advance of
    // 600 gives -40.
    const int32_t d = exitX + first.fXPlacementVal;
    first.fXAdvance -= d;
    first.fXPlacementVal -= d;
    second.fXAdvance = entryX + second.fXPlacementVal - second.fFontAdvance;
  }
  // Across the line: the child hangs on its parent.
  TGlyphPositioning& child = aVerticalAdjustFirst ? first : second;
  const int parent = aVerticalAdjustFirst ? aNextIndex : aIndex;
  // The height is relative to the parent until AlignCursive adds the parent's own. With an exit at
  // 200 and an entry at 50, the second glyph as child gets 150, the first as child gets -150.
  child.fYPlacementVal = aVerticalAdjustFirst ? entryY - exitY : exitY - entryY;
  child.fAttachTo = parent;
  child.fAttachCursive = true;
  // A parent that hung on this child lets go, so that chains stay trees.
  TGlyphPositioning& other = *Items(parent);
  // Two glyphs hanging on each other would have no root to count from. Longer cycles are not
  // looked for here; the guard in AlignCursive stops them.
  if (other.fAttachCursive && other.fAttachTo == (aVerticalAdjustFirst ? aIndex : aNextIndex)) {
    other.fAttachTo = -1;
    other.fAttachCursive = false;
    other.fYPlacementVal = 0;
  }
}

// Turns the relative heights left by StoreMark into heights above the line. It adds to the values
// in place and keeps the attachments, so a second call would add the parents' heights again.
void TScriptSegment::AlignCursive() {
  // Resolved in order of the chains: a glyph's offset is final once its
  // parent's is. Depth-first with a guard against cycles.
  std::vector<int> state(fGlyphs.size(), 0);  // 0 open, 1 in progress, 2 done
  std::vector<int32_t> before(fGlyphs.size());
  // The heights before the chains are resolved; the marks below need to know how far their glyph
  // has moved from there.
  for (size_t i = 0; i < fGlyphs.size(); ++i) before[i] = fGlyphs[i]->fYPlacementVal;
  const auto resolve = [&](auto&& aSelf, int aIndex) -> int32_t {
    TGlyphPositioning& g = *Items(aIndex);
    // A glyph that hangs on nothing, or on a position outside the segment, is the root of its
    // chain and already final.
    if (state[static_cast<size_t>(aIndex)] == 2 || !g.fAttachCursive || g.fAttachTo < 0 || g.fAttachTo >= Count()) {
      state[static_cast<size_t>(aIndex)] = 2;
      return g.fYPlacementVal;
    }
    // The glyph was reached again through its own chain. Giving 0 ends the recursion, and the
    // cycle is cut at this point.
    if (state[static_cast<size_t>(aIndex)] == 1) return 0;
    state[static_cast<size_t>(aIndex)] = 1;
    // For a chain 0, 1, 2 with heights 0, 150 and 30 above their parents, the results are 0, 150
    // and 180.
    g.fYPlacementVal += aSelf(aSelf, g.fAttachTo);
    state[static_cast<size_t>(aIndex)] = 2;
    return g.fYPlacementVal;
  };
  for (int i = 0; i < Count(); ++i) resolve(resolve, i);
  // Marks move with the glyph they are attached to (bases come first).
  std::vector<int32_t> moved(fGlyphs.size());
  for (int i = 0; i < Count(); ++i) {
    TGlyphPositioning& g = *Items(i);
    const auto at = static_cast<size_t>(i);
    // Only attachments to an earlier record are followed, since its entry in moved is then already
    // known.
    if (!g.fAttachCursive && g.fAttachTo >= 0 && g.fAttachTo < i) {
      // StoreMark placed the mark by the height its glyph had then. If that glyph went from 30 to
      // 180, the mark rises by the same 150. Storing the distance passes it on to a mark attached
      // to this one.
      moved[at] = moved[static_cast<size_t>(g.fAttachTo)];
      g.fYPlacementVal += moved[at];
    } else {
      moved[at] = g.fYPlacementVal - before[at];
    }
  }
}

}  // namespace vf
