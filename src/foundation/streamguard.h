// TStreamGuard: a pass-through stream that refuses reads, writes and seeks
// outside the wrapped stream's current size, for readers that must fail
// cleanly on damaged data. Every operation checks first and only then reaches
// the wrapped stream; the guard never lets it grow. A seek by 0 from the
// current position, the way a position is read, never raises.
#pragma once

#include "foundation/exceptions.h"
#include "foundation/stream.h"

namespace vf {

class EStreamGuardException : public Exception { using Exception::Exception; };

class TStreamGuard : public TStream {
public:
  // aStream is not owned and must outlive the guard.
  explicit TStreamGuard(TStream& aStream) : fStream(aStream) {}

  int64_t Read(void* aBuffer, int64_t aCount) override;
  int64_t Write(const void* aBuffer, int64_t aCount) override;
  int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override;
  int64_t Size() override { return fStream.Size(); }
  // Shrinks or keeps the size; growing raises.
  void SetSize(int64_t aSize) override;

private:
  void CheckRange(int64_t aCount);
  TStream& fStream;
};

}  // namespace vf
