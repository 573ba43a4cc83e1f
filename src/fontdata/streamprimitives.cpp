/*
 * Reads and writes the small values that font files and the program's own streams are made of, and
 * converts between their stored and computed forms. Functions with BigEndian in their name, the
 * tags and the variable-length integers follow font file byte order, while the plain double and
 * Unicode string forms copy memory as it lies and so depend on the machine's byte order. Most
 * readers have a writer that must keep the same layout, so change both together. Readers given a
 * long length compare it with the bytes left before allocating.
 */
#include "fontdata/streamprimitives.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "fontdata/fontinfo.h"
#include "foundation/rounding.h"
#include "foundation/textconv.h"

namespace vf {

TCoordinatePoint ReadCoordinatePoint(TStream& s) {
  TCoordinatePoint p;
  p.X = ReadDouble(s);
  p.Y = ReadDouble(s);
  return p;
}

TDoubleRect ReadDoubleRect(TStream& s) {
  double v[4];
  s.ReadBuffer(v, sizeof v);
  return {v[0], v[1], v[2], v[3]};
}

// Nine doubles are copied straight into the matrix storage, so its element order is the stream's
// order; WriteCM mirrors this.
TCM ReadCM(TStream& s) {
  TCM m;
  s.ReadBuffer(m.data(), sizeof(double) * 9);
  return m;
}

// The bytes fill TPanose by position, so the order in which its fields are declared must match the
// order WritePanose lists by name.
TPanose ReadPanose(TStream& s) {
  uint8_t b[10];
  s.ReadBuffer(b, 10);
  return {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9]};
}

void WriteCoordinatePoint(TStream& s, const TCoordinatePoint& p) {
  WriteDouble(s, p.X);
  WriteDouble(s, p.Y);
}

void WriteCM(TStream& s, const TCM& m) { s.WriteBuffer(m.data(), sizeof(double) * 9); }

void WritePanose(TStream& s, const TPanose& p) {
  const uint8_t b[10] = {p.FamilyType, p.SerifStyle, p.Weight,     p.Proportion, p.Contrast,
                         p.StrokeVariation, p.ArmStyle, p.Letterform, p.Midline, p.XHeight};
  s.WriteBuffer(b, 10);
}

double F2Dot14ToDouble(uint16_t raw) {
  const int16_t sraw = static_cast<int16_t>(raw);
  // The low 14 bits are a fraction that is never negative, and the arithmetic shift gives the
  // signed whole part. For 0xE000 that is 0.5 + (-1) = -0.5.
  return (raw & 0x3FFF) / 16384.0 + (sraw >> 14);
}

uint16_t DoubleToF2Dot14(double x) {
  int64_t v = Round(x * 16384.0);
  // Clamps instead of wrapping: 2.0 scales to 32768, which would turn into -2.0 as a signed 16-bit
  // value, and is stored as 32767, just below 2.
  if (v < -32768) v = -32768;
  if (v > 32767) v = 32767;
  return static_cast<uint16_t>(static_cast<int16_t>(v));
}

void WriteBigEndianFixedDouble(TStream& s, double v) { WriteBigEndianFixed(s, DoubleToFixed(v)); }

// Sizes above 4 still take four bytes and sizes below 2 take one; WriteBigEndianUIntOfSize picks
// widths by the same tests, so the pair stays in step.
uint64_t ReadBigEndianUIntOfSize(TStream& s, int aSize) {
  if (aSize >= 4) return ReadBigEndianCardinal(s);
  if (aSize == 3) return ReadBigEndianUInt24(s);
  if (aSize == 2) return ReadBigEndianWord(s);
  return ReadByte(s);
}

void WriteBigEndianUIntOfSize(TStream& s, uint64_t v, int aSize) {
  if (aSize >= 4) WriteBigEndianCardinal(s, static_cast<uint32_t>(v));
  else if (aSize == 3) WriteBigEndianUInt24(s, static_cast<uint32_t>(v));
  else if (aSize == 2) WriteBigEndianWord(s, static_cast<uint16_t>(v));
  else WriteByte(s, static_cast<uint8_t>(v));
}

TTag ReadTag(TStream& s) {
  TTag t;
  s.ReadBuffer(t.c.data(), 4);
  return t;
}

void WriteTag(TStream& s, const TTag& t) { s.WriteBuffer(t.c.data(), 4); }

// Values below 253 are the byte itself; the three top byte values are prefixes. 255 covers 253 to
// 508, 254 covers 506 to 761, and 253 announces a full 16-bit word.
uint16_t Read255UInt16(TStream& s) {
  const uint8_t b = ReadByte(s);
  switch (b) {
    case 253: return ReadBigEndianWord(s);
    case 254: return static_cast<uint16_t>(ReadByte(s) + 506);
    case 255: return static_cast<uint16_t>(ReadByte(s) + 253);
    default: return b;
  }
}

// Picks the shortest form. 506 to 508 could use either two-byte prefix, and 255 is chosen. For
// example, 600 is written as 254, 94 and read back as 94 + 506.
void Write255UInt16(TStream& s, uint16_t v) {
  if (v < 253) {
    WriteByte(s, static_cast<uint8_t>(v));
  } else if (v < 509) {
    WriteByte(s, 255);
    WriteByte(s, static_cast<uint8_t>(v - 253));
  } else if (v < 762) {
    WriteByte(s, 254);
    WriteByte(s, static_cast<uint8_t>(v - 506));
  } else {
    WriteByte(s, 253);
    WriteBigEndianWord(s, v);
  }
}

uint32_t ReadUIntBase128(TStream& s) {
  uint32_t value = 0;
  for (int i = 0; i < 5; ++i) {
    const uint8_t b = ReadByte(s);
    // A first byte of 0x80 would be a leading zero group, which the encoding forbids so that a
    // number has a single form.
    if (i == 0 && b == 0x80) throw Exception("Invalid UintBase128-encoded");
    // Tested before the shift: if one of the top seven bits is set, moving left by 7 would lose it
    // and overflow 32 bits.
    if (value & 0xFE000000u) throw Exception("Invalid UintBase128-encoded");
    value = (value << 7) | (b & 0x7Fu);
    if (!(b & 0x80)) return value;
  }
  throw Exception("Invalid UintBase128-encoded");
}

void WriteUIntBase128(TStream& s, uint32_t v) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  // The groups were collected lowest first, so they go out backwards, with the high bit on all but
  // the last. 300 splits into 44 and 2 and is written as 0x82, 0x2C.
  for (int i = n - 1; i >= 0; --i) WriteByte(s, static_cast<uint8_t>(groups[i] | (i > 0 ? 0x80 : 0)));
}

// --- strings

std::string ReadLengthPrefixedString(TStream& s) {
  const uint8_t n = ReadByte(s);
  std::string out(n, '\0');
  if (n) s.ReadBuffer(out.data(), n);
  return out;
}

void WriteLengthPrefixedString(TStream& s, std::string_view aBytes) {
  // One length byte holds at most 255: a longer text is cut there rather than
  // written with a wrapped length that would leave garbage behind.
  const size_t n = aBytes.size() > 255 ? 255 : aBytes.size();
  WriteByte(s, static_cast<uint8_t>(n));
  if (n) s.WriteBuffer(aBytes.data(), n);
}

std::string ReadUnicodeString(TStream& s) {
  const int32_t count = ReadInteger(s);
  if (count <= 0) return {};
  // The count is in UTF-16 units, not bytes. Widening to 64 bits keeps the doubling from
  // overflowing, and the test stops a damaged count from causing a huge allocation.
  if (static_cast<int64_t>(count) * 2 > s.Remaining()) TStream::RaiseReadError();
  std::u16string units(static_cast<size_t>(count), u'\0');
  s.ReadBuffer(units.data(), units.size() * 2);
  return Utf16ToUtf8(units);
}

void WriteUnicodeString(TStream& s, std::string_view aText) {
  const std::u16string units = Utf8ToUtf16(aText);
  WriteInteger(s, static_cast<int32_t>(units.size()));
  if (!units.empty()) s.WriteBuffer(units.data(), units.size() * 2);
}

std::string ReadBigEndianUnicodeChars(TStream& s, int aByteLength) {
  if (aByteLength <= 0) return {};
  if (aByteLength > s.Remaining()) TStream::RaiseReadError();
  std::u16string units(static_cast<size_t>(aByteLength / 2), u'\0');
  for (auto& u : units) u = ReadBigEndianWord(s);
  // An odd length has one byte left over; reading it leaves the stream exactly aByteLength further
  // on.
  if (aByteLength & 1) ReadByte(s);
  return Utf16ToUtf8(units);
}

void WriteBigEndianUnicodeChars(TStream& s, std::string_view aText) {
  for (char16_t u : Utf8ToUtf16(aText)) WriteBigEndianWord(s, u);
}

std::string ReadBigEndianUnicodeString(TStream& s) {
  const uint16_t bytes = ReadBigEndianWord(s);
  return ReadBigEndianUnicodeChars(s, bytes);
}

void WriteBigEndianUnicodeString(TStream& s, std::string_view aText) {
  std::u16string units = Utf8ToUtf16(aText);
  if (units.size() > 0x7FFF) units.resize(0x7FFF);  // the byte length must fit its 16 bits
  WriteBigEndianWord(s, static_cast<uint16_t>(units.size() * 2));
  for (char16_t u : units) WriteBigEndianWord(s, u);
}

std::string ReadAnsiString(TStream& s, int aByteCount) {
  if (aByteCount <= 0) return {};
  if (aByteCount > s.Remaining()) TStream::RaiseReadError();
  std::string bytes(static_cast<size_t>(aByteCount), '\0');
  s.ReadBuffer(bytes.data(), bytes.size());
  return AnsiToUtf8(bytes);
}

void WriteAnsiString(TStream& s, std::string_view aText) {
  const std::string bytes = Utf8ToAnsi(aText);
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), bytes.size());
}

// --- memory blocks

void ReadSizedMemoryStream(TStream& s, TMemoryStream& aTarget) {
  // Cleared before the length is checked, so a zero count or a refused length leaves the target
  // empty and not holding its old contents.
  aTarget.Clear();
  const uint32_t count = ReadBigEndianCardinal(s);
  if (count == 0) return;
  if (static_cast<int64_t>(count) > s.Remaining()) TStream::RaiseReadError();
  std::vector<uint8_t> piece;
  uint32_t left = count;
  while (left > 0) {
    // Copies in pieces of at most 1 MiB, so the buffer stays small however large the block is.
    const uint32_t n = left > 0x100000 ? 0x100000 : left;
    piece.resize(n);
    s.ReadBuffer(piece.data(), n);
    aTarget.WriteBuffer(piece.data(), n);
    left -= n;
  }
  aTarget.SetPosition(0);
}

void WriteSizedMemoryStream(TStream& s, TMemoryStream& aSource) {
  WriteBigEndianCardinal(s, static_cast<uint32_t>(aSource.Size()));
  if (aSource.Size() > 0) s.WriteBuffer(aSource.Memory(), static_cast<size_t>(aSource.Size()));
}

bool SameMemoryStreams(TMemoryStream& a, TMemoryStream& b) {
  // Two empty streams are equal without calling memcmp, which must not be given a null pointer
  // even for zero bytes.
  return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Memory(), b.Memory(), static_cast<size_t>(a.Size())) == 0);
}

// --- conversions

double FixedToDouble(uint32_t raw) {
  const int16_t major = static_cast<int16_t>(static_cast<uint16_t>(raw >> 16));
  return (raw & 0xFFFF) / 65536.0 + major;
}

TFixedRec DoubleToFixed(double x) {
  TFixedRec r;
  // The fraction is taken first and is never negative; the whole part is what remains. -0.25 gives
  // Minor 49152 (0.75) and Major -1. A fraction that rounds up to 65536 masks to 0, and the whole
  // part then rounds up to carry it.
  r.Minor = static_cast<uint16_t>(Round(x * 65536.0) & 0xFFFF);
  r.Major = static_cast<int16_t>(static_cast<uint16_t>(Round(x - r.Minor / 65536.0) & 0xFFFF));
  return r;
}

double LongDateTimeToDateTime(int64_t aSeconds) {
  // Zero, negative and far too large counts all become day 1462, the day that zero seconds stands
  // for. 86400 seconds give 1463.0.
  if (aSeconds <= 0 || aSeconds >= 255485145600LL) return 1462.0;
  return aSeconds / 86400.0 + 1462.0;
}

int64_t DateTimeToLongDateTime(double aDateTime) { return Round((aDateTime - 1462.0) * 86400.0); }

namespace {
// Day-based date-time <-> seconds since 1970 (day 25569).
constexpr double kUnixEpochDay = 25569.0;
int64_t ToUnixMs(double dt) { return Round((dt - kUnixEpochDay) * 86400000.0); }
double FromUnixMs(int64_t ms) { return ms / 86400000.0 + kUnixEpochDay; }
int64_t OffsetSecondsAt(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}
}  // namespace

double LocalDateTimeToUtc(double aDateTime) {
  const int64_t ms = ToUnixMs(aDateTime);
  // The offset of the local moment: first guess with the value as UTC, then refine.
  std::time_t guess = static_cast<std::time_t>(ms / 1000);
  int64_t off = OffsetSecondsAt(guess);
  // Looks the offset up again at the estimated UTC moment, which matters when a clock change lies
  // between the first guess and the real moment.
  off = OffsetSecondsAt(guess - off);
  return FromUnixMs(ms - off * 1000);
}

double UtcDateTimeToLocal(double aDateTime) {
  const int64_t ms = ToUnixMs(aDateTime);
  // Needs no second lookup, since the input is already the UTC moment that the offset is asked
  // for.
  return FromUnixMs(ms + OffsetSecondsAt(static_cast<std::time_t>(ms / 1000)) * 1000);
}

double NowUtcDateTime() {
  using namespace std::chrono;
  const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return FromUnixMs(ms);
}

// Rounds halves away from zero: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives -4. A zero divisor returns
// -1, and a * b must fit in 64 bits.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return -1;
  const double q = static_cast<double>(a * b) / static_cast<double>(c);
  return q >= 0 ? static_cast<int64_t>(q + 0.5) : static_cast<int64_t>(q - 0.5);
}

double ScaleByRatio(double aFactor, double aDivisor, double aValue) {
  // A divisor this close to zero leaves the value unscaled instead of producing an infinite or
  // huge result.
  if (std::fabs(aDivisor) <= 1e-7) return aValue;
  return aValue * aFactor / aDivisor;
}

bool FitsF2Dot14(double x) {
  const int64_t v = Round(x * 16384.0);
  return v >= -32768 && v <= 32767;
}

// Compares the rounded 2.14 units, so two doubles that would be stored as the same value count as
// equal.
int CompareF2Dot14(double a, double b) { return CompareInt64(Round(a * 16384.0), Round(b * 16384.0)); }

std::string IntegerToRawString(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// --- table data

void PadStreamToAlignment(TStream& s, int aAlignment) {
  if (aAlignment <= 1) return;
  while (s.Position() % aAlignment != 0) WriteByte(s, 0);
}

uint32_t CalcTableChecksum(TStream& s, int64_t aOffset, int64_t aLength) {
  s.SetPosition(aOffset);
  // The sum wraps modulo 2^32 by unsigned arithmetic. The stream is left after the last word read,
  // so callers that need their old position must restore it.
  uint32_t sum = 0;
  for (int64_t n = aLength / 4; n > 0; --n) sum += ReadBigEndianCardinal(s);
  return sum;
}

void CalcBinarySearchHeader(int aCount, int aUnitSize, uint16_t& aSearchRange, uint16_t& aEntrySelector,
                            uint16_t& aRangeShift) {
  if (aCount <= 0) {
    aSearchRange = aEntrySelector = aRangeShift = 0;
    return;
  }
  // Finds the largest power of two not above aCount. For 10 entries of 16 bytes the selector is 3,
  // the search range 16 * 8 = 128 and the range shift 16 * (10 - 8) = 32.
  int selector = 0;
  while ((2 << selector) <= aCount) ++selector;
  aEntrySelector = static_cast<uint16_t>(selector);
  aSearchRange = static_cast<uint16_t>(aUnitSize * (1 << selector));
  aRangeShift = static_cast<uint16_t>(aUnitSize * (aCount - (1 << selector)));
}

// --- exceptions and warnings

void RaiseFontException(const std::string& aMessage) { throw FontException(aMessage); }

void RaiseFontExceptionFmt(std::string_view aFormat, const TFormatArgs& aArgs) {
  throw FontException(SafeFormat(aFormat, aArgs));
}

// Unlike the raising functions above, this hands the message to the warning collector and returns,
// so the caller carries on.
void ReportFontWarningFmt(std::string_view aFormat, const TFormatArgs& aArgs) {
  TWarningCollector::AddFmt(aFormat, aArgs);
}

}  // namespace vf
