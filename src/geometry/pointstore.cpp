/*
 * Hands out places for points from a first block in the store itself and, once that runs out, from
 * further blocks in a spill made on first need. New takes a freed place before an unused one;
 * NewRun, whose places must be neighbours, looks only at the tail of the open block. Addresses
 * handed out earlier can end with Recycle, Pack, Clear or Empty.
 */
#include "geometry/pointstore.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

#include "foundation/exceptions.h"

namespace vf {

namespace {

constexpr size_t kFirstBlockSize = 16;

static_assert(std::is_trivially_destructible_v<TTrueTypePoint>);

std::unique_ptr<TTrueTypePoint[], TBulkDeleter> NewPoints(size_t aCount) {
  auto* points = static_cast<TTrueTypePoint*>(BulkAllocate(aCount * sizeof(TTrueTypePoint)));
  std::uninitialized_default_construct_n(points, aCount);
  return std::unique_ptr<TTrueTypePoint[], TBulkDeleter>(points);
}

}  // namespace

size_t TPointStore::Capacity() const {
  size_t n = 0;
  ForEachBlock([&](const TBlock& b) { n += b.Size; });
  return n;
}

TPointStore::TSpill& TPointStore::Spill() {
  if (!fSpill) fSpill = std::make_unique<TSpill>();
  return *fSpill;
}

void TPointStore::Release(TTrueTypePoint* aPoint) { Spill().Free.push_back(aPoint); }

void TPointStore::AddBlock(size_t aSize) {
  if (aSize > std::numeric_limits<uint32_t>::max()) throw EListError("Too many points in one contour");
  TBlock block;
  block.Points = NewPoints(aSize);
  block.Size = static_cast<uint32_t>(aSize);
  if (fFirst.Size == 0)
    fFirst = std::move(block);
  else
    Spill().More.push_back(std::move(block));
}

TTrueTypePoint* TPointStore::New(const TTrueTypePoint& aValue) {
  TTrueTypePoint* p;
  if (FreeCount() > 0) {
    p = fSpill->Free.back();
    fSpill->Free.pop_back();
  } else {
    // An empty store has Size and Used both 0 and lands here too. The new block is as big as all
    // earlier ones together, but at least 16: sizes run 16, 16, 32, 64.
    if (OpenBlock().Used == OpenBlock().Size) AddBlock(std::max(kFirstBlockSize, Capacity()));
    TBlock& b = OpenBlock();
    p = &b.Points[b.Used++];
  }
  *p = aValue;
  return p;
}

TTrueTypePoint* TPointStore::NewRun(size_t aCount) {
  if (aCount == 0) return nullptr;
  if (OpenBlock().Size - OpenBlock().Used < aCount) AddBlock(aCount);
  TBlock& b = OpenBlock();
  TTrueTypePoint* first = &b.Points[b.Used];
  b.Used += static_cast<uint32_t>(aCount);
  return first;
}

TTrueTypePoint* TPointStore::Recycle(size_t aCount) {
  if (aCount == 0 || fFirst.Size < aCount) return nullptr;
  // The list of freed places must go too: it may name places in the first block, and New would
  // hand out one that the run now uses.
  fSpill.reset();
  fFirst.Used = static_cast<uint32_t>(aCount);
  return fFirst.Points.get();
}

bool TPointStore::Holds(const TTrueTypePoint* aPoint) const {
  // std::less orders pointers into unrelated arrays, which the built-in < does not promise.
  const std::less<const TTrueTypePoint*> before;
  bool held = false;
  ForEachBlock([&](const TBlock& b) {
    held = held || (!before(aPoint, b.Points.get()) && before(aPoint, b.Points.get() + b.Size));
  });
  return held;
}

void TPointStore::Reserve(size_t aCount) {
  const size_t free = FreeCount();
  if (aCount <= free) return;
  const TBlock& open = OpenBlock();
  if (open.Size - open.Used >= aCount - free) return;
  // The free places are left unused; the new points go side by side.
  if (fSpill) fSpill->Free.clear();
  OpenBlock().Used = OpenBlock().Size;
  AddBlock(aCount);
}

void TPointStore::TakeOver(TPointStore& aOther) {
  // Taking over itself would end in Clear and lose the points.
  if (&aOther == this) return;
  auto take = [this](TBlock& aBlock) {
    if (aBlock.Size == 0) return;
    if (fFirst.Size == 0)
      fFirst = std::move(aBlock);
    else
      Spill().More.push_back(std::move(aBlock));
  };
  take(aOther.fFirst);
  if (aOther.fSpill) {
    for (TBlock& b : aOther.fSpill->More) take(b);
    if (!aOther.fSpill->Free.empty())
      Spill().Free.insert(Spill().Free.end(), aOther.fSpill->Free.begin(), aOther.fSpill->Free.end());
  }
  // Moving a block empties only its pointer and leaves Size and Used standing, so without this
  // aOther would offer places it no longer owns.
  aOther.Clear();
}

void TPointStore::Pack(TTrueTypePoint** aPoints, size_t aCount) {
  if ((!fSpill || (fSpill->More.empty() && fSpill->Free.empty())) && fFirst.Size == aCount) return;
  TBlock block;
  if (aCount > 0) {
    block.Points = NewPoints(aCount);
    block.Size = block.Used = static_cast<uint32_t>(aCount);
    // Copied before Clear, because aPoints still lead into the old blocks.
    for (size_t i = 0; i < aCount; ++i) {
      block.Points[i] = *aPoints[i];
      aPoints[i] = &block.Points[i];
    }
  }
  Clear();
  fFirst = std::move(block);
}

void TPointStore::Clear() {
  fFirst = {};
  fSpill.reset();
}

void TPointStore::Empty() {
  // The swaps leave the largest block in fFirst: of 16, 16 and 32 places, the 32 stay.
  if (fSpill)
    for (TBlock& b : fSpill->More)
      if (b.Size > fFirst.Size) std::swap(fFirst, b);
  fSpill.reset();
  fFirst.Used = 0;
}

}  // namespace vf
