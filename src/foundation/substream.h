// TSubStream: a read-only window onto part of another stream, through which a
// reader hands one table, one structure or one block to a parser as if it
// were a stream of its own. The window must lie inside the parent when it is
// made ("Substream offset is out of range"); reads past the window's end are
// shortened, seeks are clamped to the window, and writing always raises.
//
// Over a memory-backed parent the window reads the parent's bytes directly,
// so the fixed-width primitives keep the inline fast path of TStream and the
// parent's position is never touched; the parent must then stay alive and
// unchanged while the window is read. Over any other parent each read first
// positions the parent at the window's current place.
#pragma once

#include "foundation/stream.h"

namespace vf {

class TSubStream : public TStream {
public:
  TSubStream(TStream& aParentStream, int64_t aOffset, int64_t aSize);

  int64_t Read(void* aBuffer, int64_t aCount) override;
  // Raises "Substream writing is not supported".
  int64_t Write(const void* aBuffer, int64_t aCount) override;
  int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override;
  int64_t Size() override { return fSize; }
  // Raises as writing does.
  void SetSize(int64_t aSize) override;

private:
  TStream& fParent;
  int64_t fOffset;
  int64_t fSize;
  int64_t fPosition = 0;  // used when the parent is not memory-backed
};

}  // namespace vf
