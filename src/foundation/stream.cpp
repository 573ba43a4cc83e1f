/*
 * Moves bytes between callers and three kinds of store: an owned vector, borrowed memory and a
 * stdio file. Memory streams publish their bytes, size and position through fDirect, fDirectSize
 * and fDirectPos, which the inline ReadBuffer uses without a virtual call; whatever may move the
 * vector's storage must therefore be followed by Sync, or fDirect points at freed memory. File
 * streams leave fDirect null, so their exact reads go through SlowReadBuffer and the virtual Read.
 * Read and Write report short counts, while ReadBuffer and WriteBuffer turn them into exceptions.
 */
#include "foundation/stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vf {

void TStream::RaiseReadError() { throw EReadError("Stream read error"); }
void TStream::RaiseWriteError() { throw EWriteError("Stream write error"); }

void TStream::SlowReadBuffer(void* aBuffer, size_t aCount) {
  // The start is kept so that a short read can be undone: the stream is back where it was when
  // EReadError is raised.
  const int64_t start = Position();
  if (Read(aBuffer, static_cast<int64_t>(aCount)) != static_cast<int64_t>(aCount)) {
    Seek(start, TSeekOrigin::soBeginning);
    RaiseReadError();
  }
}

int64_t TStream::CopyFrom(TStream& aSource, int64_t aCount) {
  // A count of 0 rewinds the source and takes its whole size; a positive count copies from the
  // source's current position. An empty source leaves 0 and the loop does not run.
  if (aCount == 0) {
    aSource.SetPosition(0);
    aCount = aSource.Size();
  }
  // At most 1 MiB is held at once: 2.5 MiB goes over in passes of 1, 1 and 0.5 MiB.
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(aCount, 1 << 20)));
  int64_t left = aCount;
  while (left > 0) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buf.size()));
    aSource.ReadBuffer(buf.data(), static_cast<size_t>(n));
    WriteBuffer(buf.data(), static_cast<size_t>(n));
    left -= n;
  }
  return aCount;
}

// --- TMemoryStream

TMemoryStream::TMemoryStream() { Sync(); }

TMemoryStream::TMemoryStream(std::vector<uint8_t> aBytes) : fData(std::move(aBytes)) {
  fDirectSize = static_cast<int64_t>(fData.size());
  Sync();
}

void TMemoryStream::Sync() { fDirect = fData.data(); }

int64_t TMemoryStream::Read(void* aBuffer, int64_t aCount) {
  if (aCount <= 0 || fDirectPos < 0 || fDirectPos >= fDirectSize) return 0;
  const int64_t n = std::min(aCount, fDirectSize - fDirectPos);
  std::memcpy(aBuffer, fData.data() + fDirectPos, static_cast<size_t>(n));
  fDirectPos += n;
  return n;
}

int64_t TMemoryStream::Write(const void* aBuffer, int64_t aCount) {
  if (aCount <= 0 || fDirectPos < 0) return 0;
  const int64_t end = fDirectPos + aCount;
  if (end > static_cast<int64_t>(fData.size())) {
    // Doubling the capacity ahead of the size: a stream written in small
    // pieces up to a hundred megabytes is moved a few times, not at every
    // growth step, and each new byte is cleared once.
    if (static_cast<size_t>(end) > fData.capacity())
      fData.reserve(std::max<size_t>(static_cast<size_t>(end), 2 * fData.capacity()));
    // fData.size() is the cleared room, not the stream's size. With size and capacity at 100, a
    // write ending at 101 reserves 200 and resizes to 150, so the next 49 bytes need no resize.
    fData.resize(std::max<size_t>(static_cast<size_t>(end), std::min(fData.capacity(), fData.size() + fData.size() / 2)));
  }
  // Reached when the position was moved past the end: the gap can hold bytes left from before a
  // shrink, so it is zeroed.
  if (fDirectPos > fDirectSize) std::memset(fData.data() + fDirectSize, 0, static_cast<size_t>(fDirectPos - fDirectSize));
  std::memcpy(fData.data() + fDirectPos, aBuffer, static_cast<size_t>(aCount));
  fDirectPos = end;
  fDirectSize = std::max(fDirectSize, end);
  Sync();
  return aCount;
}

int64_t TMemoryStream::Seek(int64_t aOffset, TSeekOrigin aOrigin) {
  switch (aOrigin) {
    case TSeekOrigin::soBeginning: fDirectPos = aOffset; break;
    case TSeekOrigin::soCurrent: fDirectPos += aOffset; break;
    case TSeekOrigin::soEnd: fDirectPos = fDirectSize + aOffset; break;
  }
  return fDirectPos;
}

void TMemoryStream::SetSize(int64_t aSize) {
  if (aSize < 0) aSize = 0;
  if (aSize > static_cast<int64_t>(fData.size())) fData.resize(static_cast<size_t>(aSize));
  // Shrinking keeps the old bytes in fData. Going from 10 bytes to 4 and then to 8 must clear
  // bytes 4 to 7, or the old content would show again.
  if (aSize > fDirectSize) std::memset(fData.data() + fDirectSize, 0, static_cast<size_t>(aSize - fDirectSize));
  fDirectSize = aSize;
  if (fDirectPos > aSize) fDirectPos = aSize;
  Sync();
}

void TMemoryStream::Reserve(int64_t aSize) {
  if (aSize > static_cast<int64_t>(fData.capacity())) {
    fData.reserve(static_cast<size_t>(aSize));
    Sync();
  }
}

void TMemoryStream::Assign(std::vector<uint8_t> aBytes) {
  fData = std::move(aBytes);
  fDirectSize = static_cast<int64_t>(fData.size());
  fDirectPos = 0;
  Sync();
}

void TMemoryStream::Clear() {
  fData.clear();
  fData.shrink_to_fit();
  fDirectSize = 0;
  fDirectPos = 0;
  Sync();
}

void TMemoryStream::LoadFromFile(const std::string& aFileName) {
  TFileStream f(aFileName, TFileMode::fmOpenRead);
  const int64_t size = f.Size();
  // Reading into a separate vector leaves the stream's content as it was if the read raises.
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) f.ReadBuffer(bytes.data(), bytes.size());
  fData = std::move(bytes);
  fDirectSize = size;
  fDirectPos = 0;
  Sync();
}

void TMemoryStream::SaveToFile(const std::string& aFileName) const {
  TFileStream f(aFileName, TFileMode::fmCreate);
  if (fDirectSize > 0) f.WriteBuffer(fData.data(), static_cast<size_t>(fDirectSize));
  // Flushed here because the destructor ignores what fclose returns; a failed write would
  // otherwise pass unnoticed.
  f.Flush();
}

// --- TReadOnlyMemoryStream

TReadOnlyMemoryStream::TReadOnlyMemoryStream(const void* aData, int64_t aSize) {
  fDirect = static_cast<const uint8_t*>(aData);
  fDirectSize = aSize;
}

int64_t TReadOnlyMemoryStream::Read(void* aBuffer, int64_t aCount) {
  if (aCount <= 0 || fDirectPos < 0 || fDirectPos >= fDirectSize) return 0;
  const int64_t n = std::min(aCount, fDirectSize - fDirectPos);
  std::memcpy(aBuffer, fDirect + fDirectPos, static_cast<size_t>(n));
  fDirectPos += n;
  return n;
}

int64_t TReadOnlyMemoryStream::Seek(int64_t aOffset, TSeekOrigin aOrigin) {
  switch (aOrigin) {
    case TSeekOrigin::soBeginning: fDirectPos = aOffset; break;
    case TSeekOrigin::soCurrent: fDirectPos += aOffset; break;
    case TSeekOrigin::soEnd: fDirectPos = fDirectSize + aOffset; break;
  }
  return fDirectPos;
}

// --- TFileStream

TFileStream::TFileStream(const std::string& aFileName, TFileMode aMode) {
  // fmCreate empties an existing file; the other two modes need the file to exist already.
  const char* mode = aMode == TFileMode::fmOpenRead ? "rb" : aMode == TFileMode::fmCreate ? "w+b" : "r+b";
  fFile = std::fopen(aFileName.c_str(), mode);
  if (!fFile) {
    const char* what = aMode == TFileMode::fmCreate ? "Cannot create file \"" : "Cannot open file \"";
    throw EFOpenError(what + aFileName + "\". " + std::strerror(errno));
  }
  // A folder opens for reading, but reads as nothing and has no size.
  struct stat info {};
  if (::fstat(fileno(fFile), &info) == 0 && S_ISDIR(info.st_mode)) {
    // The destructor does not run when its constructor throws, so the file is closed by hand.
    std::fclose(fFile);
    fFile = nullptr;
    throw EFOpenError("Cannot open file \"" + aFileName + "\". " + std::strerror(EISDIR));
  }
}

TFileStream::~TFileStream() {
  if (fFile) std::fclose(fFile);
}

int64_t TFileStream::Read(void* aBuffer, int64_t aCount) {
  if (aCount <= 0) return 0;
  return static_cast<int64_t>(std::fread(aBuffer, 1, static_cast<size_t>(aCount), fFile));
}

int64_t TFileStream::Write(const void* aBuffer, int64_t aCount) {
  if (aCount <= 0) return 0;
  return static_cast<int64_t>(std::fwrite(aBuffer, 1, static_cast<size_t>(aCount), fFile));
}

int64_t TFileStream::Seek(int64_t aOffset, TSeekOrigin aOrigin) {
  int whence = aOrigin == TSeekOrigin::soBeginning ? SEEK_SET : aOrigin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  if (!(aOffset == 0 && aOrigin == TSeekOrigin::soCurrent)) ::fseeko(fFile, aOffset, whence);
  return ::ftello(fFile);
}

int64_t TFileStream::Size() {
  // The size is found by seeking to the end, which also writes out buffered bytes so that they
  // count; the position is put back afterwards.
  const int64_t pos = ::ftello(fFile);
  ::fseeko(fFile, 0, SEEK_END);
  const int64_t size = ::ftello(fFile);
  ::fseeko(fFile, pos, SEEK_SET);
  return size;
}

void TFileStream::SetSize(int64_t aSize) {
  // ftruncate works below the stdio buffer, so pending bytes have to reach the file first.
  std::fflush(fFile);
  if (ftruncate(fileno(fFile), aSize) != 0) RaiseWriteError();
}

void TFileStream::Flush() {
  if (std::fflush(fFile) != 0 || fsync(fileno(fFile)) != 0) RaiseWriteError();
}

}  // namespace vf
