// Bulk memory: the many small, long-lived pieces a reader makes at once (the
// contours of a font of 65,535 glyphs and their points) come from large
// chunks, one open chunk per thread, instead of one call to the allocator a
// piece. Readers on every core then ask the system for memory a chunk at a
// time, not a page at a time, and freeing a whole font gives the chunks back
// at once.
//
// A piece is given back on its own (BulkFree, from any thread); a chunk goes
// back to the system when every piece in it was given back and its thread
// has moved on to another chunk (or ended). Outside a TBulkMemoryScope, and
// for pieces too large for a chunk, BulkAllocate takes the piece from the
// ordinary heap; BulkFree tells the two apart, so callers need not.
#pragma once

#include <cstddef>

namespace vf {

// While one lives on a thread, BulkAllocate on that thread carves pieces from
// the thread's open chunk. Scopes nest.
class TBulkMemoryScope {
public:
  TBulkMemoryScope();
  ~TBulkMemoryScope();
  TBulkMemoryScope(const TBulkMemoryScope&) = delete;
  TBulkMemoryScope& operator=(const TBulkMemoryScope&) = delete;
};

// aBytes of memory aligned for any object up to 8 bytes' alignment; raises
// std::bad_alloc when there is none.
void* BulkAllocate(size_t aBytes);
// Gives back a piece BulkAllocate returned (nullptr is ignored).
void BulkFree(void* aPiece) noexcept;

// Puts the objects of a class (and of the classes derived from it) in bulk
// memory while a scope is open; written in the class's public part.
#define VF_BULK_ALLOCATED                                                          \
  static void* operator new(size_t aBytes) { return ::vf::BulkAllocate(aBytes); } \
  static void operator delete(void* aPiece) noexcept { ::vf::BulkFree(aPiece); }

// An allocator for the containers of long-lived objects made in bulk (the
// layer list of each glyph of a font): their storage comes from bulk memory
// too, so a font of tens of thousands of glyphs makes no heap call a glyph.
template <class T>
struct TBulkAllocator {
  using value_type = T;
  TBulkAllocator() = default;
  template <class U>
  TBulkAllocator(const TBulkAllocator<U>&) noexcept {}
  T* allocate(size_t aCount) {
    static_assert(alignof(T) <= 8, "bulk memory aligns for 8 bytes at most");
    return static_cast<T*>(BulkAllocate(aCount * sizeof(T)));
  }
  void deallocate(T* aPiece, size_t) noexcept { BulkFree(aPiece); }
  template <class U>
  bool operator==(const TBulkAllocator<U>&) const noexcept {
    return true;
  }
};

// The deleter of an array of trivially destructible values in bulk memory.
struct TBulkDeleter {
  void operator()(void* aPiece) const noexcept { BulkFree(aPiece); }
};

}  // namespace vf
