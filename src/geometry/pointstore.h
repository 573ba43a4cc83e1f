// TPointStore: the memory a contour keeps its points in. Points are plain
// values in a few blocks the store owns; a block never moves, so a point keeps
// its address for as long as it belongs to the contour, whatever else is
// inserted or deleted. A freed place is reused by the next new point. Blocks
// grow by doubling; Pack moves everything into one block of exactly the
// number of points (a contour read from a file ends up as one array), and
// freeing the store frees its few blocks at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bulkmemory.h"
#include "geometry/truetypepoint.h"

namespace vf {

class TPointStore {
public:
  TPointStore() = default;
  TPointStore(const TPointStore&) = delete;
  TPointStore& operator=(const TPointStore&) = delete;

  // A place for a new point holding aValue.
  TTrueTypePoint* New(const TTrueTypePoint& aValue);
  // Gives the place of a point of this store back for reuse.
  void Release(TTrueTypePoint* aPoint);
  bool Holds(const TTrueTypePoint* aPoint) const;
  // Room for aCount more points in one block, so that they lie side by side.
  void Reserve(size_t aCount);
  // aCount new places side by side, in the open block when it has room,
  // else in a new block of exactly aCount; the first of them (nullptr for
  // none). The caller fills them.
  TTrueTypePoint* NewRun(size_t aCount);
  // aCount places side by side at the start of the first block when that
  // block holds them: every point of the store is gone and its other blocks
  // are freed. nullptr (the store as it was) when the block is too small.
  // The caller fills the places.
  TTrueTypePoint* Recycle(size_t aCount);
  // Takes over aOther's blocks with the points in them; aOther is left empty.
  void TakeOver(TPointStore& aOther);
  // Copies the aCount points of aPoints into one new block of exactly their
  // number, points aPoints at the copies and frees the old blocks. Only for
  // points that all belong to this store, and when no one holds their
  // addresses.
  void Pack(TTrueTypePoint** aPoints, size_t aCount);
  // Frees every block; the points in them are gone.
  void Clear();
  // Every point is gone; the biggest block stays for the next points, the
  // others are freed.
  void Empty();

private:
  struct TBlock {
    // In bulk memory while a reader fills the font (bulkmemory.h).
    std::unique_ptr<TTrueTypePoint[], TBulkDeleter> Points;
    uint32_t Size = 0;
    uint32_t Used = 0;
  };
  // Further blocks and freed places: most contours, read once and never
  // edited, have neither.
  struct TSpill {
    std::vector<TBlock> More;
    std::vector<TTrueTypePoint*> Free;
  };
  void AddBlock(size_t aSize);
  size_t Capacity() const;
  size_t FreeCount() const { return fSpill ? fSpill->Free.size() : 0; }
  TSpill& Spill();
  // The block new points go to: the last one.
  TBlock& OpenBlock() { return fSpill && !fSpill->More.empty() ? fSpill->More.back() : fFirst; }
  template <class F>
  void ForEachBlock(F aVisit) const {
    if (fFirst.Size > 0) aVisit(fFirst);
    if (fSpill)
      for (const TBlock& b : fSpill->More) aVisit(b);
  }

  // Most contours need one block: it lives in the store itself.
  TBlock fFirst;
  std::unique_ptr<TSpill> fSpill;
};

}  // namespace vf
