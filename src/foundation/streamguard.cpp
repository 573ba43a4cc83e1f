/*
 * Puts a range check in front of another stream and keeps no position of its own: position and
 * size are asked of the wrapped stream each time. Because fDirect stays null, ReadBuffer also
 * arrives at Read here, and an oversized request raises EStreamGuardException before the position
 * moves.
 */
#include "foundation/streamguard.h"

#include <string>

namespace vf {

namespace {
constexpr const char* cOutOfBounds = "Stream index out of bounds";
}

void TStreamGuard::CheckRange(int64_t aCount) {
  // With 10 bytes and position 8, a count of 2 passes and 3 raises.
  if (aCount > fStream.Size() - fStream.Position()) throw EStreamGuardException(cOutOfBounds);
}

int64_t TStreamGuard::Read(void* aBuffer, int64_t aCount) {
  CheckRange(aCount);
  return fStream.Read(aBuffer, aCount);
}

int64_t TStreamGuard::Write(const void* aBuffer, int64_t aCount) {
  CheckRange(aCount);
  return fStream.Write(aBuffer, aCount);
}

int64_t TStreamGuard::Seek(int64_t aOffset, TSeekOrigin aOrigin) {
  const int64_t size = fStream.Size();
  if (aOrigin == TSeekOrigin::soCurrent) {
    if (aOffset != 0 && fStream.Position() + aOffset >= size)
      throw EStreamGuardException(std::string(cOutOfBounds) + " \"" + std::to_string(aOffset) + "\"");
  } else if (aOffset > size) {
    throw EStreamGuardException(cOutOfBounds);
  }
  return fStream.Seek(aOffset, aOrigin);
}

void TStreamGuard::SetSize(int64_t aSize) {
  if (aSize > fStream.Size()) throw EStreamGuardException(cOutOfBounds);
  fStream.SetSize(aSize);
}

}  // namespace vf
