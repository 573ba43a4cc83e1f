// The byte-scanning primitives that the PDF and EPS readers share: white
// space, text searches, regular tokens, numbers as PDF and PostScript write
// them, and the bounded inflate of a range of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vf {

class TMemoryStream;

// The bytes being scanned (a document's, or a stream's decoded data); the
// owner keeps them alive. Positions are byte offsets from Data.
struct TPSBytes {
  const uint8_t* Data = nullptr;
  int64_t Size = 0;

  TPSBytes() = default;
  TPSBytes(const uint8_t* aData, int64_t aSize) : Data(aData), Size(aSize) {}
  explicit TPSBytes(const std::vector<uint8_t>& aBytes)
      : Data(aBytes.data()), Size(static_cast<int64_t>(aBytes.size())) {}
  static TPSBytes Of(TMemoryStream& aStream);
  // The byte at aPos, 0 outside the bytes.
  uint8_t At(int64_t aPos) const { return aPos >= 0 && aPos < Size ? Data[aPos] : 0; }
};

// A number as read: an integer (within 32 bits) or a real.
struct TNumberObject {
  bool IsInteger = false;
  int32_t ValueAsInteger = 0;
  double ValueAsReal = 0;
};

// 0, 9, 10, 12, 13 and 32.
bool IsPSWhiteSpace(uint8_t aByte);
// "%", "(", ")", "/", "<", ">", "[", "]", "{" and "}".
bool IsPSDelimiter(uint8_t aByte);
// Neither white space nor a delimiter (bytes from 128 up included).
inline bool IsPSRegular(uint8_t aByte) { return !IsPSWhiteSpace(aByte) && !IsPSDelimiter(aByte); }

// Advances over white space; whether it moved.
bool SkipWhiteSpace(const TPSBytes& aBytes, int64_t& aPos);
// The first occurrence of aText at or after aStart (forward), or the last one
// starting at or before aStart (backward; at most Size - length), -1 when
// there is none.
int64_t FindInStream(const TPSBytes& aBytes, int64_t aStart, std::string_view aText, bool aForward);
// Collects the bytes 33..126 from aPos into aToken, at most aMaxCount of them
// (-1: no limit); whether anything was read.
bool ReadRegularToken(const TPSBytes& aBytes, int64_t& aPos, std::string& aToken, int64_t aMaxCount = -1);
// Whether the keyword stands at aPos, ended by white space, a delimiter or the
// end of the bytes; when it does, aPos moves past it.
bool ReadKeyword(const TPSBytes& aBytes, int64_t& aPos, std::string_view aKeyword);
// A number at aPos: an optional sign, digits, and a point with digits after
// it; at least one digit (".5", "4." and "+1" are numbers). Without a point it
// is an integer, which must fit 32 bits (else EConvertError). False, with
// aPos unchanged, when no number stands there.
bool ReadNumberObject(const TPSBytes& aBytes, int64_t& aPos, TNumberObject& aNumber);
double NumberObjectValue(const TNumberObject& aNumber);
// Inflates aCount bytes of aSource from aStart (aStart or aCount -1: all of
// it) and appends the result to aDestination, never more than aLimit bytes
// (EZDecompressionError on damaged data and beyond the limit).
void InflateRange(const TPSBytes& aSource, std::vector<uint8_t>& aDestination, int64_t aStart, int64_t aCount,
                  size_t aLimit);

// Runs aRead, the reading of the file aFileName: a number, inflate or
// object-stream error it raises is raised again, of its own class, with the
// file's name before its message.
void ReadNamingTheFile(const std::string& aFileName, const std::function<void()>& aRead);

// How many decoded bytes one document may make in all: a small multiple of
// its own size, at least enough for any ordinary drawing, at most an
// absolute ceiling.
size_t PSDecodeBudget(int64_t aInputSize);

}  // namespace vf
