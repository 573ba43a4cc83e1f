// TqscUndoRedoRepeatStreamer: the undo history of one open font, kept as
// streams of bytes. A command opens a named group, asks for one empty memory
// stream per piece of old state, writes that state into it and names the
// restore procedure that reads it back. Undo replays the newest group newest
// item first; while it runs, each restore procedure records the state it is
// about to overwrite (through Add) into a new group of the redo list, so
// redo is the same mechanism in the other direction.
//
// Stored form of an item after it is finalized: below 256 bytes the bytes as
// written; from 256 bytes a 32-bit little-endian count of the plain bytes and
// one zlib stream of them at the fastest level. Every item carries a CRC-32
// of its stored bytes (reflected polynomial 0xEDB88320, register from
// 0xFFFFFFFF, no final inversion), checked before a replay.
//
// Replays leave the stored form untouched (a compressed item is inflated
// into a copy), so a group can be replayed again. Before any restore
// procedure of a group runs, every item's CRC is checked, so corrupted data
// changes nothing. When a replay fails, the group being replayed stays in
// its list, the half-filled group of the other list is dropped, and the
// error passes to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/objectex.h"
#include "foundation/stream.h"

namespace vf {

class EqscUndoRedoRepeatStreamerError : public Exception { using Exception::Exception; };

enum class TUndoRedoRepeatState : uint8_t { urrsNone, urrsUpdating, urrsUndo, urrsRedo, urrsRepeat };

class TUndoRedoRepeatItem;
// A restore procedure: Sender is the item being replayed, the stream its
// plain bytes at position 0.
using TOnUndoRedoRepeat = std::function<void(TUndoRedoRepeatItem& Sender, TMemoryStream& UndoRedoRepeatMemoryStream)>;

// The CRC register over aSize bytes, from aCrc; the stored CRC is
// UpdateCrc32(0xFFFFFFFF, bytes) without a final inversion.
uint32_t UpdateCrc32(uint32_t aCrc, const uint8_t* aData, size_t aSize);

// Items of this many bytes and more are stored compressed.
inline constexpr int64_t cUndoCompressionThreshold = 256;

class TUndoRedoRepeatItem {
public:
  TUndoRedoRepeatItem(std::unique_ptr<TMemoryStream> aStream, TOnUndoRedoRepeat aProcedure);
  TUndoRedoRepeatItem(const TUndoRedoRepeatItem&) = delete;
  TUndoRedoRepeatItem& operator=(const TUndoRedoRepeatItem&) = delete;

  bool IsCompressed() const { return fIsCompressed; }
  bool IsFinalized() const { return fFinalized; }
  uint32_t Crc() const { return fCrc; }
  const TOnUndoRedoRepeat& UndoRedoRepeatProcedure() const { return fProcedure; }
  TMemoryStream& UndoRedoRepeatMemoryStream() const { return *fStream; }

  // Compresses the stream when it holds 256 bytes or more, then computes
  // the stored CRC; only the first call does anything.
  void Finalize();
  // Raises "CRC32 check: corrupted data encountered!" when the stored bytes
  // no longer match their CRC.
  void CheckCrc() const;
  // Checks the CRC, restores the plain bytes into a copy and calls the
  // restore procedure with it.
  void Process();
  // Process in two steps: the plain bytes (a copy; the CRC is not checked),
  // and the restore procedure called with them.
  std::unique_ptr<TMemoryStream> PlainCopy() const;
  void Run(TMemoryStream& aPlain);

private:
  std::unique_ptr<TMemoryStream> fStream;
  TOnUndoRedoRepeat fProcedure;
  uint32_t fCrc = 0;
  bool fIsCompressed = false;
  bool fFinalized = false;
};

// One group: the items of one command under its caption.
class TUndoRedoRepeatItemList {
public:
  explicit TUndoRedoRepeatItemList(std::string aName = {}) : fUndoRedoRepeatName(std::move(aName)) {}

  TMemoryStream& AddItem(TOnUndoRedoRepeat aProcedure);
  // Finalizes the items (side by side on the machine's cores).
  void Finalize();
  // Checks every item's CRC, then processes the items last to first: the
  // plain bytes of a batch of items are restored side by side ahead of their
  // restore procedures, which run one after the other; a failure to restore
  // one raises after the procedures of the items before it ran.
  void Process();
  void Clear() { fItems.clear(); }
  // Drops the item that owns aStream; false when none does.
  bool RemoveItem(const TMemoryStream* aStream);

  int Count() const { return static_cast<int>(fItems.size()); }
  TUndoRedoRepeatItem& GetUndoRedoRepeatItem(int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  const std::string& UndoRedoRepeatName() const { return fUndoRedoRepeatName; }
  const std::string& UndoRedoRepeatNameUI() const { return fUndoRedoRepeatName; }
  void SetUndoRedoRepeatName(std::string aName) { fUndoRedoRepeatName = std::move(aName); }
  // Stored bytes of all items.
  int64_t Size() const;

private:
  std::string fUndoRedoRepeatName;
  std::vector<std::unique_ptr<TUndoRedoRepeatItem>> fItems;
};

// The groups of one direction; index 0 is the oldest.
class TUndoRedoList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }
  TUndoRedoRepeatItemList& GetUndoRedoRepeatItemListItems(int aIndex) const {
    return *fItems.at(static_cast<size_t>(aIndex));
  }
  TUndoRedoRepeatItemList& Newest() const { return *fItems.back(); }
  TUndoRedoRepeatItemList& Add(std::string aName);
  void Delete(int aIndex) { fItems.erase(fItems.begin() + aIndex); }
  void DeleteNewest() { fItems.pop_back(); }
  void Clear() { fItems.clear(); }
  int64_t Size() const;

private:
  std::vector<std::unique_ptr<TUndoRedoRepeatItemList>> fItems;
};

class TqscUndoRedoRepeatStreamer : public TObjectEx {
public:
  TqscUndoRedoRepeatStreamer() = default;
  std::string ClassName() const override { return "TqscUndoRedoRepeatStreamer"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EqscUndoRedoRepeatStreamerError>(); }

  // --- recording
  void UndoBeginUpdate(const std::string& TheName);
  // A new empty stream bound to the procedure, in the group that the state
  // calls for; the streamer keeps it.
  TMemoryStream* Add(TOnUndoRedoRepeat aProcedure);
  // The same for the repeat group: while recording; nothing while redoing or
  // repeating.
  TMemoryStream* AddRepeat(TOnUndoRedoRepeat aProcedure);
  void UndoEndUpdate();
  // A record that could not be written whole: drops the item of aStream
  // from the group being filled (recording or replaying); false when that
  // group has no such item.
  bool DiscardItem(const TMemoryStream* aStream);
  // After UndoEndUpdate: drops the newest undo group when it holds no
  // item, so a command that recorded nothing leaves no step; true when it did.
  bool DiscardEmptyUndoGroup();

  // --- replaying
  bool CanUndo() const;
  bool CanRedo() const;
  bool CanRepeat() const;
  void PerformUndo();
  void PerformRedo();
  void PerformRepeat();

  // --- queries
  int UndoCount() const { return fUndoList.Count(); }
  int RedoCount() const { return fRedoList.Count(); }
  // The i-th newest caption (0 = newest); empty outside the range.
  std::string GetUndoName(int aIndex) const;
  std::string GetRedoName(int aIndex) const;
  std::string UndoNames(int aIndex) const { return GetUndoName(aIndex); }
  std::string RedoNames(int aIndex) const { return GetRedoName(aIndex); }
  std::string GetCurrentUndoName() const;
  std::string GetCurrentRedoName() const;
  std::string GetCurrentRepeatName() const;
  bool GetModified() const;
  bool Modified() const { return GetModified(); }
  void ClearModifiedProperty();
  void Clear();
  // Stored bytes of the undo list, the redo list and the repeat group.
  int64_t GetSize() const;

  int MaxCount() const { return fMaxCount; }
  void SetMaxCount(int aValue);
  int MaxSize() const { return fMaxSize; }
  void SetMaxSize(int aValue);
  bool AllowGroupUndo() const { return fAllowGroupUndo; }
  void SetAllowGroupUndo(bool aValue) { fAllowGroupUndo = aValue; }
  bool Active() const { return fActive; }
  void SetActive(bool aValue) { fActive = aValue; }
  bool IsUpdating() const { return fIsUpdating; }
  TUndoRedoRepeatState UndoRedoRepeatState() const { return fUndoRedoRepeatState; }

  const TUndoRedoList& UndoList() const { return fUndoList; }
  const TUndoRedoList& RedoList() const { return fRedoList; }
  const TUndoRedoRepeatItemList& RepeatItem() const { return fRepeatItem; }

private:
  [[noreturn]] void Refuse() const;
  // Replays aSource (aSource's newest group, or the repeat group when
  // aSourceList is none) into a new group captioned aName of aTarget.
  void Replay(TUndoRedoList* aSourceList, TUndoRedoList& aTarget, TUndoRedoRepeatState aState,
              const std::string& aName);
  void Trim();

  TUndoRedoList fUndoList;
  TUndoRedoList fRedoList;
  TUndoRedoRepeatItemList fRepeatItem;
  std::vector<std::string> fNameStringList;
  int fModifiedIndex = -1;
  bool fActive = false;
  int fMaxCount = 0;
  int fMaxSize = 0;
  bool fIsUpdating = false;
  TUndoRedoRepeatState fUndoRedoRepeatState = TUndoRedoRepeatState::urrsNone;
  bool fAllowGroupUndo = false;
  bool fModifiedFlag = false;
};

}  // namespace vf
