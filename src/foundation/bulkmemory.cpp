#include "foundation/bulkmemory.h"

#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace vf {

namespace {

// A chunk: its count of pieces in use (plus kOpenBias while a thread still
// carves from it), then the pieces, each after a word naming its chunk.
struct alignas(16) TBulkChunk {
  std::atomic<int64_t> Pieces;
  size_t Size;
};

constexpr size_t kChunkSize = size_t(1) << 20;
// Pieces above this come from the heap: a chunk holds many of the largest.
constexpr size_t kLargestPiece = kChunkSize / 16;
constexpr int64_t kOpenBias = int64_t(1) << 40;
constexpr size_t kHeader = sizeof(TBulkChunk*);

void FreeChunk(TBulkChunk* aChunk) noexcept { munmap(aChunk, aChunk->Size); }

void Release(TBulkChunk* aChunk, int64_t aCount) noexcept {
  if (aChunk->Pieces.fetch_sub(aCount, std::memory_order_acq_rel) == aCount) FreeChunk(aChunk);
}

// A thread's open chunk. Trivially destructible, so that a thread's first
// piece registers no destructor with the C library (which needs memory and
// aborts without it); a thread that opened a chunk lets go of it at its end
// through a thread-specific key instead (kept in the thread itself).
struct TBulkThread {
  int Depth;
  TBulkChunk* Open;
  char* Next;
  char* End;
  int64_t Carved;  // pieces carved from Open

  void Close() noexcept {
    if (!Open) return;
    TBulkChunk* chunk = Open;
    Open = nullptr;
    Next = End = nullptr;
    Release(chunk, kOpenBias - Carved);
    Carved = 0;
  }

  // A fresh chunk; false when the system has none.
  bool OpenChunk() noexcept;
};

thread_local TBulkThread tBulk{};

void CloseAtThreadEnd(void* aThread) noexcept { static_cast<TBulkThread*>(aThread)->Close(); }

pthread_key_t ThreadEndKey() {
  static const pthread_key_t key = [] {
    pthread_key_t k;
    if (pthread_key_create(&k, CloseAtThreadEnd) != 0) throw std::bad_alloc();
    return k;
  }();
  return key;
}

bool TBulkThread::OpenChunk() noexcept {
  Close();
  void* memory = mmap(nullptr, kChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (memory == MAP_FAILED) return false;
  auto* chunk = new (memory) TBulkChunk{};
  chunk->Pieces.store(kOpenBias, std::memory_order_relaxed);
  chunk->Size = kChunkSize;
  Open = chunk;
  Next = static_cast<char*>(memory) + sizeof(TBulkChunk);
  End = static_cast<char*>(memory) + kChunkSize;
  return true;
}

void* FromHeap(size_t aBytes) {
  auto* header = static_cast<TBulkChunk**>(::operator new(aBytes + kHeader));
  *header = nullptr;
  return header + 1;
}

}  // namespace

TBulkMemoryScope::TBulkMemoryScope() {
  // The key is made and set before any chunk is opened, so that the thread
  // gives its chunk back when it ends.
  if (tBulk.Depth == 0 && pthread_getspecific(ThreadEndKey()) == nullptr)
    if (pthread_setspecific(ThreadEndKey(), &tBulk) != 0) throw std::bad_alloc();
  ++tBulk.Depth;
}
TBulkMemoryScope::~TBulkMemoryScope() { --tBulk.Depth; }

void* BulkAllocate(size_t aBytes) {
  TBulkThread& t = tBulk;
  if (t.Depth == 0 || aBytes > kLargestPiece) return FromHeap(aBytes);
  const size_t need = (aBytes + kHeader + 7) & ~size_t(7);
  if (!t.Open || size_t(t.End - t.Next) < need)
    if (!t.OpenChunk()) return FromHeap(aBytes);
  auto* header = reinterpret_cast<TBulkChunk**>(t.Next);
  *header = t.Open;
  t.Next += need;
  ++t.Carved;
  return header + 1;
}

void BulkFree(void* aPiece) noexcept {
  if (!aPiece) return;
  TBulkChunk** header = static_cast<TBulkChunk**>(aPiece) - 1;
  if (TBulkChunk* chunk = *header)
    Release(chunk, 1);
  else
    ::operator delete(header);
}

}  // namespace vf
