// In-memory value codecs. TBinaryWriter appends typed values to a growing
// buffer, TBinaryReader reads them back from a memory block. Every typed value
// passes a kind letter to a header and a trailer hook around its raw bytes:
// with the empty hooks the form is bare little-endian values; the tagged form
// (serialization.h) fills the hooks with a kind byte, a length and a
// terminator, and the reader converts a stored kind to a wider destination.
//
// Kind letters: '0' null, 'a' ANSI character, 'A' ANSI string, 'b' Boolean,
// 'B' unsigned 8, 'c' unsigned 32, 'x' data block, 'E' 80-bit extended float,
// 'i' signed 32, 'I' signed 64, 'r' raw byte string, 'S' signed 8, 'f' single
// float, 's' signed 16, 'w' 16-bit character, 'U' UTF-16 string, 'm' unsigned
// 16, 'C' unsigned 64; 'W' (wide string) is only read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/objectex.h"

namespace vf {

class EWriteException : public Exception { using Exception::Exception; };
class EReadException : public Exception { using Exception::Exception; };

// The 10 bytes of the x87 80-bit extended format (little-endian: 64-bit
// mantissa with its explicit integer bit, then sign and 15-bit exponent).
std::array<uint8_t, 10> DoubleToExtended(double aValue);
double ExtendedToDouble(const std::array<uint8_t, 10>& aBytes);

class TCustomWriter : public TObjectEx {
public:
  TCustomWriter();

  // Appends raw bytes; the buffer grows by the count when it is at least
  // 64 KiB, else by 64 KiB.
  virtual void WriteData(const void* aSource, uint64_t aCount);
  virtual void WriteHeader(char /*aKind*/, uint64_t /*aSize*/) {}
  virtual void WriteTrailer(char /*aKind*/) {}

  std::string AsRawByteString() const;
  std::vector<uint8_t> GetBytes() const;
  uint64_t Size() const { return fSize; }
  uint64_t Capacity() const { return fMaxSize; }

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EWriteException>(); }

private:
  std::vector<uint8_t> fDataOrg;
  uint64_t fSize = 0;
  uint64_t fMaxSize = 0;
};

class TBinaryWriter : public TCustomWriter {
public:
  void WriteNull();
  void WriteAnsiChar(char aValue);
  void WriteAnsiString(std::string_view aBytes);  // bytes in the ANSI code page
  void WriteBoolean(bool aValue);
  void WriteByte(uint8_t aValue);
  void WriteCardinal(uint32_t aValue);
  void WriteBlock(const void* aData, uint64_t aSize);
  void WriteExtended(double aValue);
  void WriteInteger(int32_t aValue);
  void WriteInt64(int64_t aValue);
  void WriteRawByteString(std::string_view aBytes);
  void WriteShortInt(int8_t aValue);
  void WriteSingle(float aValue);
  void WriteSmallInt(int16_t aValue);
  void WriteWideChar(char16_t aValue);
  void WriteString(std::string_view aUtf8);  // stored as UTF-16
  void WriteWord(uint16_t aValue);
  void WriteUInt64(uint64_t aValue);

private:
  void Typed(char aKind, const void* aData, uint64_t aSize);
};

class TCustomReader : public TObjectEx {
public:
  // Reads aSize bytes at aData; with aOwns the reader keeps its own copy.
  TCustomReader(const void* aData, bool aOwns, uint64_t aSize);

  virtual void ReadTrailer(char /*aKind*/) {}
  // The empty hook keeps the kind and size the caller preset.
  virtual void ReadHeader(char& /*aKind*/, uint64_t& /*aSize*/) {}

  // Copies aCount bytes and advances; raises when fewer remain, consuming nothing.
  void InternalRead(void* aDestination, uint64_t aCount);
  void InternalPeek(void* aDestination, uint64_t aCount);
  uint64_t Position() const { return fPos; }
  uint64_t Remaining() const { return fSize - fPos; }

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EReadException>(); }

private:
  std::vector<uint8_t> fOwned;
  const uint8_t* fData;
  uint64_t fSize;
  uint64_t fPos = 0;
};

class TBinaryReader : public TCustomReader {
public:
  using TCustomReader::TCustomReader;

  void ReadNull();
  char ReadAnsiChar();
  // At most aMaxSize bytes (0: no limit) of a stored ANSI string, as stored.
  std::string ReadAnsiString(uint32_t aMaxSize = 0);
  bool ReadBoolean();
  uint8_t ReadByte();
  uint32_t ReadCardinal();
  // Reads a stored block into aDestination; it must not be longer than aSize.
  void ReadBlock(void* aDestination, uint64_t aSize);
  double ReadExtended();
  int32_t ReadInteger();
  int64_t ReadInt64();
  std::string ReadRawByteString(uint32_t aMaxSize = 0);
  int8_t ReadShortInt();
  float ReadSingle();
  int16_t ReadSmallInt();
  char16_t ReadWideChar();
  std::string ReadString();  // UTF-8
  std::u16string ReadWideString();
  uint16_t ReadWord();
  uint64_t ReadUInt64();

private:
  struct TStoredNumber {
    int64_t fSigned = 0;    // sign-extended
    uint64_t fUnsigned = 0; // zero-extended
    bool fIsSigned = false;
  };
  // Reads the header for aWanted; returns the stored kind and size.
  char Begin(char aWanted, uint64_t& aSize);
  [[noreturn]] void Unconvertible(char aFound, char aWanted) const;
  // Reads an integer of kind aKind when aAccepted lists it.
  bool ReadStoredInteger(char aKind, std::string_view aAccepted, TStoredNumber& aValue);
  template <class T>
  T ReadIntegral(char aWanted, std::string_view aAccepted, bool aSignedDestination);
  double ReadFloat(char aWanted, bool aAllowExtended);
  std::string ReadBytes(char aWanted, uint32_t aMaxSize);
};

}  // namespace vf
