// Byte streams: the seekable stream base, memory streams and file streams.
// Memory-backed streams expose their bytes to the inline fast path of
// ReadBuffer, so the fixed-width primitives cost one bounds check and a copy.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/exceptions.h"

namespace vf {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Reads up to aCount bytes; returns how many were read.
  virtual int64_t Read(void* aBuffer, int64_t aCount) = 0;
  // Writes aCount bytes; returns how many were written.
  virtual int64_t Write(const void* aBuffer, int64_t aCount) = 0;
  virtual int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) = 0;
  virtual int64_t Size() = 0;
  virtual void SetSize(int64_t aSize) = 0;

  int64_t Position() { return fDirect ? fDirectPos : Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t aPosition) { Seek(aPosition, TSeekOrigin::soBeginning); }
  // Bytes between the position and the end (0 when the position is past it).
  int64_t Remaining() {
    int64_t r = Size() - Position();
    return r > 0 ? r : 0;
  }

  // Reads exactly aCount bytes or raises EReadError, consuming nothing.
  void ReadBuffer(void* aBuffer, size_t aCount) {
    if (fDirect) {
      if (fDirectPos < 0 || static_cast<int64_t>(aCount) > fDirectSize - fDirectPos) RaiseReadError();
      std::memcpy(aBuffer, fDirect + fDirectPos, aCount);
      fDirectPos += static_cast<int64_t>(aCount);
      return;
    }
    SlowReadBuffer(aBuffer, aCount);
  }
  // Writes exactly aCount bytes or raises EWriteError.
  void WriteBuffer(const void* aBuffer, size_t aCount) {
    if (Write(aBuffer, static_cast<int64_t>(aCount)) != static_cast<int64_t>(aCount)) RaiseWriteError();
  }
  // Copies aCount bytes (all from the start when aCount is 0) from aSource.
  int64_t CopyFrom(TStream& aSource, int64_t aCount);

  [[noreturn]] static void RaiseReadError();
  [[noreturn]] static void RaiseWriteError();

  // The bytes of a memory-backed stream (valid until it is next written or
  // resized), nullptr for other streams; windows onto such a stream read them
  // directly.
  const uint8_t* DirectBytes() const { return fDirect; }

protected:
  // Set by memory-backed streams: their bytes [0, fDirectSize), read position.
  const uint8_t* fDirect = nullptr;
  int64_t fDirectSize = 0;
  int64_t fDirectPos = 0;

private:
  void SlowReadBuffer(void* aBuffer, size_t aCount);
};

// A growable stream in memory that owns its bytes.
class TMemoryStream : public TStream {
public:
  TMemoryStream();
  explicit TMemoryStream(std::vector<uint8_t> aBytes);

  int64_t Read(void* aBuffer, int64_t aCount) override;
  int64_t Write(const void* aBuffer, int64_t aCount) override;
  int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override;
  int64_t Size() override { return fDirectSize; }
  void SetSize(int64_t aSize) override;

  void Clear();
  // The stream holds aBytes from now on, positioned at its start.
  void Assign(std::vector<uint8_t> aBytes);
  const uint8_t* Memory() const { return fData.data(); }
  // The size, for a const stream.
  int64_t ByteCount() const { return fDirectSize; }
  // Room for aSize bytes, so that writing up to there moves nothing.
  void Reserve(int64_t aSize);
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(fData.begin(), fData.begin() + fDirectSize); }
  void LoadFromFile(const std::string& aFileName);
  void SaveToFile(const std::string& aFileName) const;

private:
  void Sync();
  std::vector<uint8_t> fData;  // capacity may exceed the logical size
};

// A read-only stream over bytes that someone else owns and keeps alive.
class TReadOnlyMemoryStream : public TStream {
public:
  TReadOnlyMemoryStream(const void* aData, int64_t aSize);

  int64_t Read(void* aBuffer, int64_t aCount) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override;
  int64_t Size() override { return fDirectSize; }
  void SetSize(int64_t) override { RaiseWriteError(); }
};

enum class TFileMode { fmOpenRead, fmCreate, fmOpenReadWrite };

class TFileStream : public TStream {
public:
  TFileStream(const std::string& aFileName, TFileMode aMode);
  ~TFileStream() override;

  int64_t Read(void* aBuffer, int64_t aCount) override;
  int64_t Write(const void* aBuffer, int64_t aCount) override;
  int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override;
  int64_t Size() override;
  void SetSize(int64_t aSize) override;
  void Flush();

private:
  std::FILE* fFile = nullptr;
};

// Failure to open or create a file.
class EFOpenError : public Exception { using Exception::Exception; };

}  // namespace vf
