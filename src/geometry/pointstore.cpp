#include "geometry/pointstore.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "foundation/exceptions.h"

namespace vf {

namespace {

constexpr size_t kFirstBlockSize = 16;

}  // namespace

size_t TPointStore::Capacity() const {
  size_t n = 0;
  for (const TBlock& b : fBlocks) n += b.Size;
  return n;
}

void TPointStore::AddBlock(size_t aSize) {
  if (aSize > std::numeric_limits<uint32_t>::max()) throw EListError("Too many points in one contour");
  TBlock block;
  block.Points = std::make_unique_for_overwrite<TTrueTypePoint[]>(aSize);
  block.Size = static_cast<uint32_t>(aSize);
  fBlocks.push_back(std::move(block));
}

TTrueTypePoint* TPointStore::New(const TTrueTypePoint& aValue) {
  TTrueTypePoint* p;
  if (!fFree.empty()) {
    p = fFree.back();
    fFree.pop_back();
  } else {
    if (fBlocks.empty() || fBlocks.back().Used == fBlocks.back().Size)
      AddBlock(std::max(kFirstBlockSize, Capacity()));
    TBlock& b = fBlocks.back();
    p = &b.Points[b.Used++];
  }
  *p = aValue;
  return p;
}

bool TPointStore::Holds(const TTrueTypePoint* aPoint) const {
  const std::less<const TTrueTypePoint*> before;
  for (const TBlock& b : fBlocks)
    if (!before(aPoint, b.Points.get()) && before(aPoint, b.Points.get() + b.Size)) return true;
  return false;
}

void TPointStore::Reserve(size_t aCount) {
  if (aCount <= fFree.size()) return;
  if (!fBlocks.empty() && fBlocks.back().Size - fBlocks.back().Used >= aCount - fFree.size()) return;
  // The free places are left for later points; the new ones go side by side.
  fFree.clear();
  if (!fBlocks.empty()) fBlocks.back().Used = fBlocks.back().Size;
  AddBlock(aCount);
}

void TPointStore::TakeOver(TPointStore& aOther) {
  if (&aOther == this) return;
  // The open block stays the last one, so that new points keep filling it.
  auto at = fBlocks.empty() ? fBlocks.end() : fBlocks.end() - 1;
  fBlocks.insert(at, std::make_move_iterator(aOther.fBlocks.begin()), std::make_move_iterator(aOther.fBlocks.end()));
  fFree.insert(fFree.end(), aOther.fFree.begin(), aOther.fFree.end());
  aOther.fBlocks.clear();
  aOther.fFree.clear();
}

void TPointStore::Pack(std::vector<TTrueTypePoint*>& aPoints) {
  if (fBlocks.size() == 1 && fFree.empty() && fBlocks[0].Size == aPoints.size()) return;
  TBlock block;
  if (!aPoints.empty()) {
    block.Points = std::make_unique_for_overwrite<TTrueTypePoint[]>(aPoints.size());
    block.Size = block.Used = static_cast<uint32_t>(aPoints.size());
    for (size_t i = 0; i < aPoints.size(); ++i) {
      block.Points[i] = *aPoints[i];
      aPoints[i] = &block.Points[i];
    }
  }
  Clear();
  if (block.Size > 0) fBlocks.push_back(std::move(block));
}

void TPointStore::Clear() {
  fBlocks.clear();
  fFree.clear();
}

}  // namespace vf
