/*
 * Maps positions in a window to positions in a parent stream by adding fOffset. The constructor
 * settles which of two ways is used for the window's lifetime: direct access to the parent's
 * bytes, or a parent seek before each read.
 */
#include "foundation/substream.h"

#include <algorithm>

namespace vf {

TSubStream::TSubStream(TStream& aParentStream, int64_t aOffset, int64_t aSize)
    : fParent(aParentStream), fOffset(aOffset), fSize(aSize) {
  const int64_t parentSize = aParentStream.Size();
  // Subtracting instead of adding avoids overflow with huge values. In a parent of 100 bytes,
  // offset 90 allows size 10 but not 11.
  if (aOffset < 0 || aSize < 0 || aOffset > parentSize || aSize > parentSize - aOffset)
    throw Exception("Substream offset is out of range");
  if (const uint8_t* bytes = aParentStream.DirectBytes()) {
    fDirect = bytes + aOffset;
    fDirectSize = aSize;
  }
}

int64_t TSubStream::Read(void* aBuffer, int64_t aCount) {
  // The inherited ReadBuffer advances fDirectPos, so a direct window must keep its place there and
  // not in fPosition.
  int64_t& position = fDirect ? fDirectPos : fPosition;
  const int64_t n = std::min(aCount, fSize - position);
  if (n <= 0) return 0;
  int64_t got = n;
  if (fDirect) {
    std::memcpy(aBuffer, fDirect + position, static_cast<size_t>(n));
  } else {
    fParent.SetPosition(fOffset + position);
    got = std::max<int64_t>(fParent.Read(aBuffer, n), 0);
  }
  position += got;
  return got;
}

int64_t TSubStream::Write(const void*, int64_t) { throw Exception("Substream writing is not supported"); }

void TSubStream::SetSize(int64_t) { throw Exception("Substream writing is not supported"); }

int64_t TSubStream::Seek(int64_t aOffset, TSeekOrigin aOrigin) {
  int64_t& position = fDirect ? fDirectPos : fPosition;
  int64_t target = aOffset;
  if (aOrigin == TSeekOrigin::soCurrent) target = position + aOffset;
  else if (aOrigin == TSeekOrigin::soEnd) target = fSize + aOffset;
  position = std::clamp<int64_t>(target, 0, fSize);
  return position;
}

}  // namespace vf
