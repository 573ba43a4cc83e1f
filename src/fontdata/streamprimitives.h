// The fixed-width value primitives of every binary reader and writer.
// Functions named BigEndian, and the tag, Fixed, F2Dot14, 255UInt16 and
// UIntBase128 functions, use the byte order of the OpenType files; the others
// keep the machine's little-endian order of the project and undo streams.
//
// Every read takes exactly its width or raises EReadError without consuming
// anything: a truncated stream never yields made-up values.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "fontdata/fontdatatypes.h"
#include "foundation/format.h"
#include "foundation/stream.h"

namespace vf {

// ReadNative and WriteNative copy a value's bytes straight between memory and the stream, so a
// big-endian build has to stop here; otherwise it would read and write project streams with
// reversed bytes.
static_assert(std::endian::native == std::endian::little, "the native stream forms assume a little-endian machine");

// --- native order

inline uint8_t ReadByte(TStream& s) {
  // Left uninitialised on purpose: ReadBuffer either fills it or raises, so the return is reached
  // only with a real value.
  uint8_t v;
  s.ReadBuffer(&v, 1);
  return v;
}
inline int8_t ReadShortInt(TStream& s) { return static_cast<int8_t>(ReadByte(s)); }
// Keeps the byte as stored, so a value such as 2 can be written back unchanged by WriteByteBool,
// while ReadBoolean folds every nonzero byte to true.
inline uint8_t ReadByteBool(TStream& s) { return ReadByte(s); }
inline bool ReadBoolean(TStream& s) { return ReadByte(s) != 0; }
// Takes sizeof(T) raw bytes, so T must be a plain value of fixed width. A struct would bring its
// padding into the stream format.
template <class T>
inline T ReadNative(TStream& s) {
  T v;
  s.ReadBuffer(&v, sizeof v);
  return v;
}
inline uint16_t ReadWord(TStream& s) { return ReadNative<uint16_t>(s); }
inline int16_t ReadSmallInt(TStream& s) { return ReadNative<int16_t>(s); }
inline int32_t ReadInteger(TStream& s) { return ReadNative<int32_t>(s); }
inline uint32_t ReadCardinal(TStream& s) { return ReadNative<uint32_t>(s); }
inline TAlphaColor ReadAlphaColor(TStream& s) { return ReadNative<uint32_t>(s); }
inline int64_t ReadInt64(TStream& s) { return ReadNative<int64_t>(s); }
inline float ReadSingle(TStream& s) { return ReadNative<float>(s); }
inline double ReadDouble(TStream& s) { return ReadNative<double>(s); }
TCoordinatePoint ReadCoordinatePoint(TStream& s);
TDoubleRect ReadDoubleRect(TStream& s);
TCM ReadCM(TStream& s);
TPanose ReadPanose(TStream& s);

inline void WriteByte(TStream& s, uint8_t v) { s.WriteBuffer(&v, 1); }
inline void WriteShortInt(TStream& s, int8_t v) { s.WriteBuffer(&v, 1); }
inline void WriteByteBool(TStream& s, uint8_t v) { s.WriteBuffer(&v, 1); }
inline void WriteBoolean(TStream& s, bool v) { WriteByte(s, v ? 1 : 0); }
// Keeps only the low eight bits: -1 is written as 0xFF, and 300 as 44. Where the range matters,
// test the value with FitsShortInt first.
inline void WriteInt8(TStream& s, int32_t v) { WriteByte(s, static_cast<uint8_t>(v)); }
// The number of bytes follows the deduced type of the argument, so a bare literal 1 would write
// four bytes. The named wrappers below fix the width through their parameter type.
template <class T>
inline void WriteNative(TStream& s, T v) {
  s.WriteBuffer(&v, sizeof v);
}
inline void WriteWord(TStream& s, uint16_t v) { WriteNative(s, v); }
inline void WriteSmallInt(TStream& s, int16_t v) { WriteNative(s, v); }
inline void WriteInteger(TStream& s, int32_t v) { WriteNative(s, v); }
inline void WriteCardinal(TStream& s, uint32_t v) { WriteNative(s, v); }
// ReadAlphaColor takes exactly four bytes, so TAlphaColor must stay 32 bits wide or the two get
// out of step.
inline void WriteAlphaColor(TStream& s, TAlphaColor v) { WriteNative(s, v); }
inline void WriteInt64(TStream& s, int64_t v) { WriteNative(s, v); }
inline void WriteSingle(TStream& s, float v) { WriteNative(s, v); }
inline void WriteDouble(TStream& s, double v) { WriteNative(s, v); }
void WriteCoordinatePoint(TStream& s, const TCoordinatePoint& p);
void WriteCM(TStream& s, const TCM& m);
void WritePanose(TStream& s, const TPanose& p);

// --- big-endian

inline uint16_t ReadBigEndianWord(TStream& s) {
  uint8_t b[2];
  s.ReadBuffer(b, 2);
  // Builds the value by arithmetic instead of copying memory, so the machine's byte order plays no
  // part: bytes 0x12 0x34 give 0x1234.
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
inline uint16_t ReadBigEndianUFWord(TStream& s) { return ReadBigEndianWord(s); }
// The tolerant form of the readers that take what is there: the bytes that
// are missing at the end of the stream count as 0 (no bytes give 0).
inline uint16_t ReadBigEndianWordOrZero(TStream& s) {
  // The zeros stand in for bytes that Read does not deliver: a single remaining byte 0x12 gives
  // 0x1200, not 0x0012.
  uint8_t b[2] = {0, 0};
  (void)s.Read(b, 2);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
// Reinterprets the sixteen bits as two's complement, so 0xFFFE becomes -2.
inline int16_t ReadBigEndianSmallInt(TStream& s) { return static_cast<int16_t>(ReadBigEndianWord(s)); }
inline int16_t ReadBigEndianFWord(TStream& s) { return ReadBigEndianSmallInt(s); }
inline uint32_t ReadBigEndianUInt24(TStream& s) {
  uint8_t b[3];
  s.ReadBuffer(b, 3);
  // The result lies in 0 to 0xFFFFFF; the top bit of the three bytes is not treated as a sign.
  return (static_cast<uint32_t>(b[0]) << 16) | (b[1] << 8) | b[2];
}
inline uint32_t ReadBigEndianCardinal(TStream& s) {
  uint8_t b[4];
  s.ReadBuffer(b, 4);
  // The upper bytes are widened to unsigned first, because a uint8_t promotes to int and a shift
  // by 24 could reach the sign bit.
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) | (b[2] << 8) | b[3];
}
inline int32_t ReadBigEndianInteger(TStream& s) { return static_cast<int32_t>(ReadBigEndianCardinal(s)); }
inline TFixedRec ReadBigEndianFixed(TStream& s) { return TFixedRec::FromRaw(ReadBigEndianCardinal(s)); }
// Takes the raw bits as an unsigned word although the OpenType format is signed: 0x4000 stands for
// 1.0 and 0xC000 for -1.0.
double F2Dot14ToDouble(uint16_t aRaw);
inline double ReadBigEndianF2Dot14(TStream& s) { return F2Dot14ToDouble(ReadBigEndianWord(s)); }
inline int64_t ReadBigEndianInt64(TStream& s) {
  // The high half is read in a statement of its own because C++ leaves the evaluation order of the
  // operands of | open; with both reads in one expression the halves could change places.
  const uint64_t hi = ReadBigEndianCardinal(s);
  return static_cast<int64_t>((hi << 32) | ReadBigEndianCardinal(s));
}
uint64_t ReadBigEndianUIntOfSize(TStream& s, int aSize);
TTag ReadTag(TStream& s);
// Takes one to three bytes depending on the value, so the position of a later item cannot be
// calculated from the number of items before it.
uint16_t Read255UInt16(TStream& s);
// A variable-length form of at most five bytes, seven value bits in each, with the high bit set on
// every byte but the last.
uint32_t ReadUIntBase128(TStream& s);

inline void WriteBigEndianWord(TStream& s, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  s.WriteBuffer(b, 2);
}
inline void WriteBigEndianUFWord(TStream& s, uint16_t v) { WriteBigEndianWord(s, v); }
inline void WriteBigEndianSmallInt(TStream& s, int16_t v) { WriteBigEndianWord(s, static_cast<uint16_t>(v)); }
inline void WriteBigEndianFWord(TStream& s, int16_t v) { WriteBigEndianSmallInt(s, v); }
// Drops the top byte of v without notice: 0x01020304 is written as 02 03 04.
inline void WriteBigEndianUInt24(TStream& s, uint32_t v) {
  const uint8_t b[3] = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  s.WriteBuffer(b, 3);
}
inline void WriteBigEndianCardinal(TStream& s, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v)};
  s.WriteBuffer(b, 4);
}
inline void WriteBigEndianInteger(TStream& s, int32_t v) { WriteBigEndianCardinal(s, static_cast<uint32_t>(v)); }
inline void WriteBigEndianFixed(TStream& s, const TFixedRec& v) { WriteBigEndianCardinal(s, v.Raw()); }
void WriteBigEndianFixedDouble(TStream& s, double v);
uint16_t DoubleToF2Dot14(double x);
inline void WriteBigEndianF2Dot14(TStream& s, double v) { WriteBigEndianWord(s, DoubleToF2Dot14(v)); }
inline void WriteBigEndianInt64(TStream& s, int64_t v) {
  // The high half goes first to match ReadBigEndianInt64. Shifting the unsigned form keeps the bit
  // pattern of negative values: -2 is written as FFFFFFFF, then FFFFFFFE.
  WriteBigEndianCardinal(s, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
  WriteBigEndianCardinal(s, static_cast<uint32_t>(v));
}
void WriteBigEndianUIntOfSize(TStream& s, uint64_t aValue, int aSize);
void WriteTag(TStream& s, const TTag& aTag);
void Write255UInt16(TStream& s, uint16_t aValue);
void WriteUIntBase128(TStream& s, uint32_t aValue);

// --- strings

// One length byte and that many single-byte characters (post table names).
// Texts longer than 255 bytes are cut to 255.
std::string ReadLengthPrefixedString(TStream& s);
void WriteLengthPrefixedString(TStream& s, std::string_view aBytes);
// Native int32 count of UTF-16 units, then the units (project streams).
std::string ReadUnicodeString(TStream& s);
void WriteUnicodeString(TStream& s, std::string_view aText);
// Big-endian uint16 byte length, then big-endian UTF-16 units.
std::string ReadBigEndianUnicodeString(TStream& s);
void WriteBigEndianUnicodeString(TStream& s, std::string_view aText);
std::string ReadBigEndianUnicodeChars(TStream& s, int aByteLength);
void WriteBigEndianUnicodeChars(TStream& s, std::string_view aText);
// Bytes in the system ANSI code page, converted to and from UTF-8.
std::string ReadAnsiString(TStream& s, int aByteCount);
void WriteAnsiString(TStream& s, std::string_view aText);

// --- memory blocks

void ReadSizedMemoryStream(TStream& s, TMemoryStream& aTarget);
void WriteSizedMemoryStream(TStream& s, TMemoryStream& aSource);
bool SameMemoryStreams(TMemoryStream& a, TMemoryStream& b);

// --- conversions

double FixedToDouble(uint32_t aRaw);
TFixedRec DoubleToFixed(double x);
// The minor part fills the low sixteen bits as it is: 1 and 0 give 0x00010000, while the OpenType
// version 0.5, stored as 0x00005000, needs a minor of 0x5000, not 5.
inline uint32_t MakeVersionFixed(uint16_t aMajor, uint16_t aMinor) {
  return (static_cast<uint32_t>(aMajor) << 16) | aMinor;
}
inline bool SameFixedRec(const TFixedRec& a, const TFixedRec& b) { return a == b; }
// Day-based date-time values: days since 1899-12-30.
double LongDateTimeToDateTime(int64_t aSeconds);
// The OpenType format counts seconds from 1904-01-01, which is day 1462 in the day-based form, so
// 0 seconds corresponds to 1462.0.
int64_t DateTimeToLongDateTime(double aDateTime);
double LocalDateTimeToUtc(double aDateTime);
double UtcDateTimeToLocal(double aDateTime);
double NowUtcDateTime();
int64_t MulDivRound(int64_t a, int64_t b, int64_t c);
double ScaleByRatio(double aFactor, double aDivisor, double aValue);

// --- bytes and bits

inline uint16_t SwapWord(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
inline int16_t SwapSmallInt(int16_t v) { return static_cast<int16_t>(SwapWord(static_cast<uint16_t>(v))); }
inline uint32_t SwapCardinal(uint32_t v) { return __builtin_bswap32(v); }
inline int32_t SwapInteger(int32_t v) { return static_cast<int32_t>(SwapCardinal(static_cast<uint32_t>(v))); }
inline uint32_t SwapFixed(uint32_t v) { return SwapCardinal(v); }
inline int64_t SwapInt64(int64_t v) { return static_cast<int64_t>(__builtin_bswap64(static_cast<uint64_t>(v))); }
// The mask keeps the shift within 0 to 31, since shifting a 32-bit value further is undefined. Bit
// numbers therefore wrap: 32 means bit 0 and -1 means bit 31. SetBit and ClearBit follow the same
// rule.
inline bool IsBitSet(uint32_t v, int n) { return (v >> (n & 31)) & 1u; }
inline uint32_t SetBit(uint32_t v, int n) { return v | (1u << (n & 31)); }
inline uint32_t ClearBit(uint32_t v, int n) { return v & ~(1u << (n & 31)); }
// Like SetBit and ClearBit it returns the new value and leaves the argument alone, so the caller
// must store the result.
inline uint32_t SetBitState(uint32_t v, int n, bool aOn) { return aOn ? SetBit(v, n) : ClearBit(v, n); }
// The result has a wider type than the range it is limited to: -5 gives 0 and 70000 gives 65535.
inline int32_t ClampToWord(int64_t v) { return v < 0 ? 0 : v > 65535 ? 65535 : static_cast<int32_t>(v); }
inline int32_t ClampToSmallInt(int64_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : static_cast<int32_t>(v); }
// The Fits tests take an int64_t so that they can see the full value; call them before narrowing,
// because a value already cut to the target width passes regardless.
inline bool FitsShortInt(int64_t v) { return v >= -128 && v <= 127; }
inline bool FitsSmallInt(int64_t v) { return v >= -32768 && v <= 32767; }
inline bool FitsWord(int64_t v) { return v >= 0 && v <= 65535; }
inline bool FitsCardinal(int64_t v) { return v >= 0 && v <= 4294967295LL; }
bool FitsF2Dot14(double x);

// --- comparers (-1, 0, 1)

inline int CompareInt64(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }
// A NaN operand fails both comparisons and yields 0 against every number, so values sorted with
// this must not contain NaN.
inline int CompareDouble(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }
// The operands convert to 0 and 1, which places false before true.
inline int CompareBoolean(bool a, bool b) { return CompareInt64(a, b); }
int CompareF2Dot14(double a, double b);
// This and F2Dot14LessOrEqual leave equality to CompareF2Dot14, so both hold whenever it returns
// 0.
inline bool F2Dot14GreaterOrEqual(double a, double b) { return CompareF2Dot14(a, b) >= 0; }
inline bool F2Dot14LessOrEqual(double a, double b) { return CompareF2Dot14(a, b) <= 0; }

std::string IntegerToRawString(int32_t aValue);

// --- table data

void PadStreamToAlignment(TStream& s, int aAlignment);
// The wrapping sum of Length div 4 big-endian words from Offset.
uint32_t CalcTableChecksum(TStream& s, int64_t aOffset, int64_t aLength);
// In the OpenType definition the search range is the largest power of two not above the count,
// times the unit size. Ten units of 16 bytes give a range of 128, a selector of 3 and a shift of
// 160 - 128 = 32.
void CalcBinarySearchHeader(int aCount, int aUnitSize, uint16_t& aSearchRange, uint16_t& aEntrySelector,
                            uint16_t& aRangeShift);

// --- exceptions and warnings

[[noreturn]] void RaiseFontException(const std::string& aMessage);
// Callers may end a non-void function with this call because of the noreturn attribute; the
// definition must therefore throw on every path.
[[noreturn]] void RaiseFontExceptionFmt(std::string_view aFormat, const TFormatArgs& aArgs);
// The sink for non-fatal remarks of table readers; it keeps nothing.
void ReportFontWarningFmt(std::string_view aFormat, const TFormatArgs& aArgs);

}  // namespace vf
