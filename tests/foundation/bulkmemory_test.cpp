/*
 * Checks that pieces taken with BulkAllocate keep their alignment and bytes until BulkFree, and
 * that a chunk they share is unmapped once its thread and last piece are gone. Inside a
 * TBulkMemoryScope small pieces are cut from chunks; outside one, or when large, they come from
 * the heap. BulkFree takes either kind, also on another thread and after the scope has ended.
 */
#include "foundation/bulkmemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace vf {
namespace {

// Whether the page holding aAddress is mapped into the process.
bool Mapped(const void* aAddress) {
  const uintptr_t page = reinterpret_cast<uintptr_t>(aAddress) & ~uintptr_t(sysconf(_SC_PAGESIZE) - 1);
  unsigned char resident = 0;
  // mincore wants a page-aligned address and fails for an unmapped page; the residency byte is
  // ignored, as a swapped-out page is mapped too.
  return mincore(reinterpret_cast<void*>(page), 1, &resident) == 0;
}

struct TPiece {
  uint8_t* Bytes;
  size_t Size;
  uint8_t Fill;
};

TEST(BulkMemory, PiecesInAScopeStayApartAndKeepTheirBytesWhileOthersAreFreed) {
  std::vector<TPiece> pieces;
  {
    const TBulkMemoryScope scope;
    // Enough pieces of mixed sizes to fill several chunks.
    for (size_t i = 0; i < 40000; ++i) {
      // Sizes run through all values from 1 to 300, about 6 MB in total.
      const size_t size = 1 + (i * 37) % 300;
      auto* bytes = static_cast<uint8_t*>(BulkAllocate(size));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(bytes) % 8, 0u);
      const auto fill = static_cast<uint8_t>(i);
      std::memset(bytes, fill, size);
      pieces.push_back({bytes, size, fill});
    }
  }
  // Freeing every second piece leaves each survivor beside freed ones; its bytes must not change.
  for (size_t i = 0; i < pieces.size(); i += 2) BulkFree(pieces[i].Bytes);
  for (size_t i = 1; i < pieces.size(); i += 2) {
    const TPiece& p = pieces[i];
    for (size_t k = 0; k < p.Size; ++k) ASSERT_EQ(p.Bytes[k], p.Fill) << "piece " << i;
    BulkFree(p.Bytes);
  }
}

TEST(BulkMemory, AChunkGoesBackWhenItsThreadEndedAndItsLastPieceIsFreed) {
  void* first = nullptr;
  void* second = nullptr;
  std::thread reader([&] {
    const TBulkMemoryScope scope;
    first = BulkAllocate(64);
    second = BulkAllocate(64);
    std::memset(first, 1, 64);
    std::memset(second, 2, 64);
  });
  reader.join();
  // The thread has let go of its chunk; the pieces in it are still good.
  BulkFree(first);
  // ASSERT, since the next line would crash on an unmapped page.
  ASSERT_TRUE(Mapped(second));
  EXPECT_EQ(static_cast<uint8_t*>(second)[63], 2);
  BulkFree(second);
  // Only the address is used here; the bytes are gone.
  EXPECT_FALSE(Mapped(second));
}

TEST(BulkMemory, PiecesOutsideAScopeAndLargePiecesComeFromTheHeap) {
  // Neither kind is in a chunk: freeing them on another thread is as good.
  void* outside = BulkAllocate(100);
  void* large = nullptr;
  {
    const TBulkMemoryScope scope;
    large = BulkAllocate(size_t(1) << 20);
    std::memset(large, 3, size_t(1) << 20);
  }
  std::memset(outside, 4, 100);
  std::thread other([&] {
    BulkFree(outside);
    BulkFree(large);
    BulkFree(nullptr);
  });
  other.join();
}

struct TBulkObject {
  VF_BULK_ALLOCATED
  explicit TBulkObject(int aValue) : Value(aValue) {}
  // Needed because derived objects are deleted through pointers to this type.
  virtual ~TBulkObject() = default;
  int Value;
};

struct TDerivedBulkObject : TBulkObject {
  TDerivedBulkObject() : TBulkObject(7) {}
  double More[4] = {1, 2, 3, 4};
};

TEST(BulkMemory, ClassesThatAskForItAreMadeAndDeletedInAndOutOfAScope) {
  std::vector<std::unique_ptr<TBulkObject>> objects;
  objects.push_back(std::make_unique<TBulkObject>(1));
  {
    const TBulkMemoryScope scope;
    const TBulkMemoryScope nested;
    for (int i = 0; i < 1000; ++i) objects.push_back(std::make_unique<TDerivedBulkObject>());
  }
  objects.push_back(std::make_unique<TDerivedBulkObject>());
  EXPECT_EQ(objects.front()->Value, 1);
  for (size_t i = 1; i < objects.size(); ++i) {
    ASSERT_EQ(objects[i]->Value, 7);
    ASSERT_EQ(static_cast<TDerivedBulkObject&>(*objects[i]).More[3], 4);
  }
  // Deletes objects made outside and inside the scopes together, after both scopes have ended.
  objects.clear();
}

}  // namespace
}  // namespace vf
