/*
 * Records a command's old state as groups of byte streams and replays them for undo, redo and
 * repeat. UndoBeginUpdate opens a group, Add and AddRepeat hand out streams to fill, and
 * UndoEndUpdate finalizes them and trims the history. A replay sets fUndoRedoRepeatState first,
 * because the restore procedures call back into Add and that state alone decides which list
 * receives the opposite record. Recording and replaying exclude each other: each starts only from
 * urrsNone. fModifiedIndex remembers which undo group was the newest at the last save, and shifts
 * as old groups are trimmed.
 */
#include "project/qscundoredorepeatstreamer.h"

#include <zlib.h>

#include <exception>

#include "foundation/parallel.h"
#include "foundation/streamcompression.h"

namespace vf {

namespace {

constexpr const char* kCantPerform = "Can't perform this operation.";
constexpr const char* kCrcMismatch = "CRC32 check: corrupted data encountered!";

uint32_t StoredCrc(const TMemoryStream& aStream) {
  return UpdateCrc32(0xFFFFFFFFu, aStream.Memory(), static_cast<size_t>(const_cast<TMemoryStream&>(aStream).Size()));
}

// Holds a replay state for the length of a step, also through an exception.
struct TStateScope {
  TUndoRedoRepeatState& fState;
  TStateScope(TUndoRedoRepeatState& aState, TUndoRedoRepeatState aValue) : fState(aState) { fState = aValue; }
  ~TStateScope() { fState = TUndoRedoRepeatState::urrsNone; }
};

}  // namespace

// Takes and returns the raw register, so a result can be passed back in to continue over more
// bytes. From 0xFFFFFFFF, zlib is given 0, its usual start; the text "123456789" yields
// 0x340BC6D9, the complement of the customary 0xCBF43926. The early return keeps aCrc for empty
// data, where zlib would answer a null pointer with its own start value.
uint32_t UpdateCrc32(uint32_t aCrc, const uint8_t* aData, size_t aSize) {
  // zlib's CRC-32 inverts the register before and after.
  if (aSize == 0) return aCrc;
  return ~static_cast<uint32_t>(crc32_z(~aCrc & 0xFFFFFFFFu, aData, aSize));
}

// --- TUndoRedoRepeatItem

TUndoRedoRepeatItem::TUndoRedoRepeatItem(std::unique_ptr<TMemoryStream> aStream, TOnUndoRedoRepeat aProcedure)
    : fStream(std::move(aStream)), fProcedure(std::move(aProcedure)) {}

// The CRC is taken after compression because CheckCrc tests the stored bytes without inflating
// them. The guard matters when a command joins an existing group: that group is finalized again,
// and its older items must not be compressed twice.
void TUndoRedoRepeatItem::Finalize() {
  if (fFinalized) return;
  if (fStream->Size() >= cUndoCompressionThreshold) {
    CompressStreamInPlace(*fStream);
    fIsCompressed = true;
  }
  fCrc = StoredCrc(*fStream);
  fFinalized = true;
}

void TUndoRedoRepeatItem::CheckCrc() const {
  // An item that was never finalized has no CRC to match.
  if (!fFinalized || StoredCrc(*fStream) != fCrc) throw EqscUndoRedoRepeatStreamerError(kCrcMismatch);
}

void TUndoRedoRepeatItem::Process() {
  CheckCrc();
  const std::unique_ptr<TMemoryStream> plain = PlainCopy();
  Run(*plain);
}

// Copies even when nothing is compressed, so a restore procedure that moves or writes the stream
// cannot disturb the stored bytes and their CRC.
std::unique_ptr<TMemoryStream> TUndoRedoRepeatItem::PlainCopy() const {
  if (fIsCompressed)
    return std::make_unique<TMemoryStream>(
        DecompressedBytes(fStream->Memory(), static_cast<size_t>(fStream->Size())));
  return std::make_unique<TMemoryStream>(fStream->Bytes());
}

void TUndoRedoRepeatItem::Run(TMemoryStream& aPlain) {
  aPlain.SetPosition(0);
  if (fProcedure) fProcedure(*this, aPlain);
}

// --- TUndoRedoRepeatItemList

TMemoryStream& TUndoRedoRepeatItemList::AddItem(TOnUndoRedoRepeat aProcedure) {
  auto stream = std::make_unique<TMemoryStream>();
  // The reference is taken before the move. The stream lives on the heap, so it stays valid while
  // fItems grows, until the item is removed.
  TMemoryStream& result = *stream;
  fItems.push_back(std::make_unique<TUndoRedoRepeatItem>(std::move(stream), std::move(aProcedure)));
  return result;
}

namespace {

// Items are small: a thread is worth it from this many on.
constexpr size_t kItemsPerThread = 64;
// A batch of restored items holds at most this many plain bytes (and at
// least one item).
constexpr int64_t kRestoreBatchBytes = 64 << 20;
constexpr size_t kRestoreBatchItems = 4096;

// Used only to size the batches. A compressed stream starts with its plain length, lowest byte
// first: 2C 01 00 00 gives 0x012C = 300. The casts to unsigned come before the shifts so that a
// high top byte does not overflow a signed int.
int64_t PlainSize(const TUndoRedoRepeatItem& aItem) {
  TMemoryStream& s = aItem.UndoRedoRepeatMemoryStream();
  if (!aItem.IsCompressed() || s.Size() < 4) return s.Size();
  const uint8_t* p = s.Memory();
  return static_cast<int64_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void TUndoRedoRepeatItemList::Finalize() {
  // Each call touches only its own item, so the threads need no lock.
  ParallelFor(fItems.size(), [&](size_t i) { fItems[i]->Finalize(); }, kItemsPerThread);
}

// Items must be undone in reverse, since a later one may have overwritten what an earlier one
// saved. With 5000 small items the first batch runs items 4999 down to 904 and the second 903 down
// to 0.
void TUndoRedoRepeatItemList::Process() {
  const size_t n = fItems.size();
  ParallelFor(n, [&](size_t i) { fItems[i]->CheckCrc(); }, kItemsPerThread);
  // Last to first: position k of the batch is item n - 1 - (done + k).
  size_t done = 0;
  while (done < n) {
    size_t count = 0;
    int64_t bytes = 0;
    // The byte total is tested before an item is added, so the item that crosses the limit still
    // belongs to the batch: of three 40 MiB items, two go in and the third waits. The count == 0
    // test guarantees progress.
    while (done + count < n && count < kRestoreBatchItems && (count == 0 || bytes < kRestoreBatchBytes))
      bytes += PlainSize(*fItems[n - 1 - (done + count++)]);
    std::vector<std::unique_ptr<TMemoryStream>> plain(count);
    std::vector<std::exception_ptr> failed(count);
    ParallelFor(count, [&](size_t k) {
      try {
        plain[k] = fItems[n - 1 - (done + k)]->PlainCopy();
      } catch (...) {
        // Kept in its slot until its turn below, so errors surface in replay order whichever
        // thread met them first.
        failed[k] = std::current_exception();
      }
    }, kItemsPerThread);
    for (size_t k = 0; k < count; ++k) {
      if (failed[k]) std::rethrow_exception(failed[k]);
      fItems[n - 1 - (done + k)]->Run(*plain[k]);
      // Frees each copy once it is used, so memory shrinks as the batch proceeds.
      plain[k].reset();
    }
    done += count;
  }
}

// Compares addresses, not contents; the stream is destroyed with its item, so aStream dangles
// after a true result.
bool TUndoRedoRepeatItemList::RemoveItem(const TMemoryStream* aStream) {
  for (auto it = fItems.begin(); it != fItems.end(); ++it)
    if (&(*it)->UndoRedoRepeatMemoryStream() == aStream) {
      fItems.erase(it);
      return true;
    }
  return false;
}

int64_t TUndoRedoRepeatItemList::Size() const {
  int64_t size = 0;
  for (const auto& item : fItems) size += item->UndoRedoRepeatMemoryStream().Size();
  return size;
}

// --- TUndoRedoList

TUndoRedoRepeatItemList& TUndoRedoList::Add(std::string aName) {
  fItems.push_back(std::make_unique<TUndoRedoRepeatItemList>(std::move(aName)));
  return *fItems.back();
}

int64_t TUndoRedoList::Size() const {
  int64_t size = 0;
  for (const auto& group : fItems) size += group->Size();
  return size;
}

// --- TqscUndoRedoRepeatStreamer

void TqscUndoRedoRepeatStreamer::Refuse() const { RaiseError(kCantPerform); }

// Refuses to nest. New work makes the redo groups unusable, since they restore states that
// followed the one now being changed, so they go before anything is recorded.
void TqscUndoRedoRepeatStreamer::UndoBeginUpdate(const std::string& TheName) {
  if (fUndoRedoRepeatState != TUndoRedoRepeatState::urrsNone) Refuse();
  fUndoRedoRepeatState = TUndoRedoRepeatState::urrsUpdating;
  fRedoList.Clear();
  fRepeatItem.Clear();
  // The saved state lay in the redo part just discarded.
  if (fModifiedIndex >= UndoCount()) fModifiedIndex = -1;
  // With group undo on, a command named like the newest group adds to that group, and a single
  // undo then reverts both.
  if (fAllowGroupUndo && !fUndoList.Empty() && fUndoList.Newest().UndoRedoRepeatName() == TheName) return;
  fUndoList.Add(TheName);
  fRepeatItem.SetUndoRedoRepeatName(TheName);
}

// While undoing, the record goes to the redo group that Replay has just added; in the other active
// states it goes to the newest undo group.
TMemoryStream* TqscUndoRedoRepeatStreamer::Add(TOnUndoRedoRepeat aProcedure) {
  switch (fUndoRedoRepeatState) {
    case TUndoRedoRepeatState::urrsNone:
      Refuse();
    case TUndoRedoRepeatState::urrsUndo:
      return &fRedoList.Newest().AddItem(std::move(aProcedure));
    case TUndoRedoRepeatState::urrsUpdating:
    case TUndoRedoRepeatState::urrsRedo:
    case TUndoRedoRepeatState::urrsRepeat:
      return &fUndoList.Newest().AddItem(std::move(aProcedure));
  }
  Refuse();
}

TMemoryStream* TqscUndoRedoRepeatStreamer::AddRepeat(TOnUndoRedoRepeat aProcedure) {
  switch (fUndoRedoRepeatState) {
    case TUndoRedoRepeatState::urrsUpdating:
      return &fRepeatItem.AddItem(std::move(aProcedure));
    case TUndoRedoRepeatState::urrsRedo:
    case TUndoRedoRepeatState::urrsRepeat:
      // The repeat group stays as recorded, and during a repeat it is the very list being walked.
      // Callers must handle the null.
      return nullptr;
    case TUndoRedoRepeatState::urrsNone:
    case TUndoRedoRepeatState::urrsUndo:
      break;
  }
  Refuse();
}

// The state is reset first, so an exception while finalizing does not leave the streamer
// recording. Trim comes last because it measures stored, possibly compressed, sizes.
void TqscUndoRedoRepeatStreamer::UndoEndUpdate() {
  if (fUndoRedoRepeatState != TUndoRedoRepeatState::urrsUpdating) Refuse();
  fUndoRedoRepeatState = TUndoRedoRepeatState::urrsNone;
  fUndoList.Newest().Finalize();
  fRepeatItem.Finalize();
  Trim();
}

// Looks in the group that Add fills in the same state; the repeat group is not searched.
bool TqscUndoRedoRepeatStreamer::DiscardItem(const TMemoryStream* aStream) {
  switch (fUndoRedoRepeatState) {
    case TUndoRedoRepeatState::urrsNone:
      return false;
    case TUndoRedoRepeatState::urrsUndo:
      return !fRedoList.Empty() && fRedoList.Newest().RemoveItem(aStream);
    case TUndoRedoRepeatState::urrsUpdating:
    case TUndoRedoRepeatState::urrsRedo:
    case TUndoRedoRepeatState::urrsRepeat:
      return !fUndoList.Empty() && fUndoList.Newest().RemoveItem(aStream);
  }
  return false;
}

bool TqscUndoRedoRepeatStreamer::DiscardEmptyUndoGroup() {
  if (fUndoRedoRepeatState != TUndoRedoRepeatState::urrsNone || fUndoList.Empty() || fUndoList.Newest().Count() > 0)
    return false;
  fUndoList.DeleteNewest();
  if (fModifiedIndex >= UndoCount()) fModifiedIndex = -1;
  return true;
}

// False during recording and replay, so a PerformUndo called from inside a restore procedure does
// nothing.
bool TqscUndoRedoRepeatStreamer::CanUndo() const {
  return fUndoRedoRepeatState == TUndoRedoRepeatState::urrsNone && !fUndoList.Empty();
}
bool TqscUndoRedoRepeatStreamer::CanRedo() const {
  return fUndoRedoRepeatState == TUndoRedoRepeatState::urrsNone && !fRedoList.Empty();
}
bool TqscUndoRedoRepeatStreamer::CanRepeat() const {
  return fUndoRedoRepeatState == TUndoRedoRepeatState::urrsNone && fRepeatItem.Count() > 0;
}

// The target group must exist before Process, because Add writes into the newest one. The source
// group is deleted only after every procedure has succeeded. An undo also drops the repeat group,
// so CanRepeat is false afterwards.
void TqscUndoRedoRepeatStreamer::Replay(TUndoRedoList* aSourceList, TUndoRedoList& aTarget,
                                        TUndoRedoRepeatState aState, const std::string& aName) {
  TStateScope scope(fUndoRedoRepeatState, aState);
  if (aState == TUndoRedoRepeatState::urrsUndo) fRepeatItem.Clear();
  aTarget.Add(aName);
  try {
    if (aSourceList)
      aSourceList->Newest().Process();
    else
      fRepeatItem.Process();
  } catch (...) {
    // The new group holds only part of the opposite record and was never
    // finalized: it is dropped, the replayed group stays.
    aTarget.DeleteNewest();
    throw;
  }
  if (aSourceList) aSourceList->DeleteNewest();
  aTarget.Newest().Finalize();
  Trim();
}

void TqscUndoRedoRepeatStreamer::PerformUndo() {
  if (!CanUndo()) return;
  const std::string name = fUndoList.Newest().UndoRedoRepeatName();
  Replay(&fUndoList, fRedoList, TUndoRedoRepeatState::urrsUndo, name);
}

void TqscUndoRedoRepeatStreamer::PerformRedo() {
  if (!CanRedo()) return;
  const std::string name = fRedoList.Newest().UndoRedoRepeatName();
  Replay(&fRedoList, fUndoList, TUndoRedoRepeatState::urrsRedo, name);
}

void TqscUndoRedoRepeatStreamer::PerformRepeat() {
  if (!CanRepeat()) return;
  // Trimming can empty the undo list while the repeat group survives; its own name then serves as
  // the caption.
  const std::string name = fUndoList.Empty() ? fRepeatItem.UndoRedoRepeatName() : fUndoList.Newest().UndoRedoRepeatName();
  Replay(nullptr, fUndoList, TUndoRedoRepeatState::urrsRepeat, name);
}

// Callers count from the newest, the list from the oldest: with five groups, index 0 reads entry 4
// and index 4 reads entry 0.
std::string TqscUndoRedoRepeatStreamer::GetUndoName(int aIndex) const {
  if (aIndex < 0 || aIndex >= UndoCount()) return {};
  return fUndoList.GetUndoRedoRepeatItemListItems(UndoCount() - 1 - aIndex).UndoRedoRepeatName();
}

std::string TqscUndoRedoRepeatStreamer::GetRedoName(int aIndex) const {
  if (aIndex < 0 || aIndex >= RedoCount()) return {};
  return fRedoList.GetUndoRedoRepeatItemListItems(RedoCount() - 1 - aIndex).UndoRedoRepeatName();
}

// Empty while recording or replaying, when GetUndoName(0) still answers.
std::string TqscUndoRedoRepeatStreamer::GetCurrentUndoName() const {
  return CanUndo() ? fUndoList.Newest().UndoRedoRepeatName() : std::string();
}
std::string TqscUndoRedoRepeatStreamer::GetCurrentRedoName() const {
  return CanRedo() ? fRedoList.Newest().UndoRedoRepeatName() : std::string();
}
std::string TqscUndoRedoRepeatStreamer::GetCurrentRepeatName() const {
  return CanRepeat() ? fRepeatItem.UndoRedoRepeatName() : std::string();
}

// After a save with three groups fModifiedIndex is 2. One undo leaves two groups, 2 != 3, so the
// font counts as modified; a redo brings back three and the flag, false since the save, is
// returned.
bool TqscUndoRedoRepeatStreamer::GetModified() const {
  if (UndoCount() == fModifiedIndex + 1) return fModifiedFlag;
  return true;
}

void TqscUndoRedoRepeatStreamer::ClearModifiedProperty() {
  fModifiedIndex = UndoCount() - 1;
  fModifiedFlag = false;
}

void TqscUndoRedoRepeatStreamer::Clear() {
  if (fUndoRedoRepeatState != TUndoRedoRepeatState::urrsNone) Refuse();
  fUndoList.Clear();
  fRedoList.Clear();
  fRepeatItem.Clear();
  fNameStringList.clear();
  fModifiedIndex = -1;
  // Makes GetModified true for the emptied history until ClearModifiedProperty is called.
  fModifiedFlag = true;
}

int64_t TqscUndoRedoRepeatStreamer::GetSize() const { return fUndoList.Size() + fRedoList.Size() + fRepeatItem.Size(); }

// Zero or less means no limit; a lower limit takes effect at once.
void TqscUndoRedoRepeatStreamer::SetMaxCount(int aValue) {
  if (aValue == fMaxCount) return;
  fMaxCount = aValue;
  Trim();
}

void TqscUndoRedoRepeatStreamer::SetMaxSize(int aValue) {
  if (aValue == fMaxSize) return;
  fMaxSize = aValue;
  Trim();
}

// Drops the oldest undo groups first, then the redo groups furthest from the present, and the
// repeat group last, so the size loop always ends. Each undo group removed moves the saved
// position down by one; below -1 it matches no count, as the saved state is out of reach.
void TqscUndoRedoRepeatStreamer::Trim() {
  if (fMaxSize > 0) {
    while (GetSize() > fMaxSize) {
      if (!fUndoList.Empty()) {
        fUndoList.Delete(0);
        --fModifiedIndex;
      } else if (!fRedoList.Empty()) {
        fRedoList.Delete(0);
      } else {
        fRepeatItem.Clear();
      }
    }
  }
  if (fMaxCount > 0) {
    // Counts undo groups only; redo groups are bounded by size alone.
    while (UndoCount() > fMaxCount) {
      fUndoList.Delete(0);
      --fModifiedIndex;
    }
  }
}

}  // namespace vf
