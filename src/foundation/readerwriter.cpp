/*
 * Turns typed values into bytes and back along one path in each direction. Apart from WriteNull,
 * the write methods reduce their value to bytes and pass them to Typed, which runs the header
 * hook, appends to the buffer and runs the trailer hook. The read methods call Begin, check or
 * convert the kind it returns, pull any payload with InternalRead and finish with ReadTrailer. The
 * reader keeps a single position, so values must be read back in the order they were written.
 */
#include "foundation/readerwriter.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/format.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

constexpr uint64_t kGrowStep = 65536;

// Going through the unsigned type keeps the right shift free of sign bits, so a negative value is
// stored as its two's complement bytes: int16_t -2 becomes FE FF on a host of either byte order.
template <class T>
void PutLE(uint8_t* aOut, T aValue) {
  using U = std::make_unsigned_t<T>;
  U u = static_cast<U>(aValue);
  for (size_t i = 0; i < sizeof(T); ++i) aOut[i] = static_cast<uint8_t>(u >> (8 * i));
}

// The inverse of PutLE for widths of up to 8 bytes. The result is zero-extended, so callers that
// need a sign must extend it themselves, as ReadStoredInteger does.
uint64_t GetLE(const uint8_t* aIn, size_t aWidth) {
  uint64_t v = 0;
  for (size_t i = 0; i < aWidth; ++i) v |= static_cast<uint64_t>(aIn[i]) << (8 * i);
  return v;
}

// Width and signedness of the integer kinds.
bool IntegerKind(char aKind, size_t& aWidth, bool& aSigned) {
  // Other kinds leave both outputs unset, so they may be used only after a true result.
  switch (aKind) {
    case 'B': aWidth = 1, aSigned = false; return true;
    case 'S': aWidth = 1, aSigned = true; return true;
    case 'm': aWidth = 2, aSigned = false; return true;
    case 's': aWidth = 2, aSigned = true; return true;
    case 'c': aWidth = 4, aSigned = false; return true;
    case 'i': aWidth = 4, aSigned = true; return true;
    case 'C': aWidth = 8, aSigned = false; return true;
    case 'I': aWidth = 8, aSigned = true; return true;
    default: return false;
  }
}

}  // namespace

// ---- 80-bit extended floats ----

std::array<uint8_t, 10> DoubleToExtended(double aValue) {
  uint64_t bits;
  std::memcpy(&bits, &aValue, 8);
  const uint16_t sign = static_cast<uint16_t>((bits >> 63) << 15);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mantissa = 0;
  uint16_t biased = 0;
  // The full exponent maps to the full exponent, and the fraction is kept, so a NaN stays a NaN
  // and an infinity gets a mantissa of just the integer bit.
  if (exponent == 0x7FF) {  // infinity or NaN
    biased = 0x7FFF;
    mantissa = (uint64_t{1} << 63) | (fraction << 11);
  } else if (exponent == 0) {
    // A zero fraction skips this block and leaves mantissa and exponent 0, which is the extended
    // zero; its sign is still added below.
    if (fraction != 0) {  // a subnormal double is a normal extended value
      int shift = 0;
      // Shifts the leading one up to bit 52, where a normal double has its implied bit. The loop
      // ends because fraction is not 0.
      while (!(fraction & (uint64_t{1} << 52))) {
        fraction <<= 1;
        ++shift;
      }
      mantissa = fraction << 11;
      // Each shift step lowers the exponent by one. The smallest subnormal, 2^-1074, has fraction
      // 1 and needs 52 steps: 1 - 1023 - 52 + 16383 = 15309, which is 16383 - 1074.
      biased = static_cast<uint16_t>(1 - 1023 - shift + 16383);
    }
  } else {
    // The integer bit is implied in a double but explicit here, and the 52 fraction bits move up
    // by 11 to fill the rest. For 1.0 the mantissa is 2^63 and the exponent 1023 - 1023 + 16383 =
    // 16383.
    mantissa = (uint64_t{1} << 63) | (fraction << 11);
    biased = static_cast<uint16_t>(exponent - 1023 + 16383);
  }
  std::array<uint8_t, 10> out{};
  PutLE(out.data(), mantissa);
  PutLE(out.data() + 8, static_cast<uint16_t>(sign | biased));
  return out;
}

double ExtendedToDouble(const std::array<uint8_t, 10>& aBytes) {
  const uint64_t mantissa = GetLE(aBytes.data(), 8);
  const uint16_t top = static_cast<uint16_t>(GetLE(aBytes.data() + 8, 2));
  const bool negative = top & 0x8000;
  const int biased = top & 0x7FFF;
  double value;
  if (biased == 0x7FFF) {
    // The shift drops the explicit integer bit, so just the fraction decides between infinity and
    // NaN. A NaN comes back as the standard quiet one, without its payload.
    value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  } else if (mantissa == 0) {
    value = 0.0;
  } else {
    // mantissa * 2^(exponent - 63); denormal extended values have exponent 1 - bias.
    const int exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
    // Round the 64-bit mantissa to the 53 bits of a double first, halves to even.
    int lead = 63;
    while (!(mantissa >> lead)) --lead;
    uint64_t m = mantissa;
    int e = exponent;
    if (lead > 52) {
      // With bit 63 leading, 11 bits are dropped: rest holds their value and half is 1024. A rest
      // of 1024 is a tie and rounds up only if m is odd, so m ends up even.
      const int drop = lead - 52;
      const uint64_t rest = m & ((uint64_t{1} << drop) - 1);
      const uint64_t half = uint64_t{1} << (drop - 1);
      m >>= drop;
      e += drop;
      if (rest > half || (rest == half && (m & 1))) ++m;
    }
    // m is at most 2^53 even after rounding up, so the conversion to double is exact and ldexp
    // just applies the exponent.
    value = std::ldexp(static_cast<double>(m), e);
  }
  return negative ? -value : value;
}

// ---- Writer ----

TCustomWriter::TCustomWriter() : fDataOrg(kGrowStep, 0), fMaxSize(kGrowStep) {}

// Keeps fSize <= fMaxSize, with fMaxSize equal to the vector's length. Growing by the larger of
// the count and the step is always enough, as the free space before was at least 0: 65000 bytes
// used of 65536 plus 1000 more grows to 131072, while adding 70000 grows to 135536. Growth can
// move the buffer, so pointers into it do not last.
void TCustomWriter::WriteData(const void* aSource, uint64_t aCount) {
  if (aCount == 0) return;
  if (fSize + aCount > fMaxSize) {
    fMaxSize += aCount >= kGrowStep ? aCount : kGrowStep;
    fDataOrg.resize(fMaxSize);
  }
  std::memcpy(fDataOrg.data() + fSize, aSource, aCount);
  fSize += aCount;
}

// Copies the fSize bytes written, not the zero-filled spare capacity. The explicit length keeps
// embedded zero bytes.
std::string TCustomWriter::AsRawByteString() const {
  return std::string(reinterpret_cast<const char*>(fDataOrg.data()), fSize);
}

std::vector<uint8_t> TCustomWriter::GetBytes() const {
  return std::vector<uint8_t>(fDataOrg.begin(), fDataOrg.begin() + static_cast<std::ptrdiff_t>(fSize));
}

// The header gets the payload size before any payload is written, so callers must have the
// complete bytes ready. The kind goes to both hooks, which lets an override treat kinds
// differently at either end.
void TBinaryWriter::Typed(char aKind, const void* aData, uint64_t aSize) {
  WriteHeader(aKind, aSize);
  WriteData(aData, aSize);
  WriteTrailer(aKind);
}

// A null has no payload, so with the empty hooks this writes nothing at all.
void TBinaryWriter::WriteNull() {
  WriteHeader('0', 0);
  WriteTrailer('0');
}

void TBinaryWriter::WriteAnsiChar(char aValue) { Typed('a', &aValue, 1); }
void TBinaryWriter::WriteAnsiString(std::string_view aBytes) { Typed('A', aBytes.data(), aBytes.size()); }
void TBinaryWriter::WriteBoolean(bool aValue) {
  const uint8_t b = aValue ? 1 : 0;
  Typed('b', &b, 1);
}
void TBinaryWriter::WriteByte(uint8_t aValue) { Typed('B', &aValue, 1); }
void TBinaryWriter::WriteBlock(const void* aData, uint64_t aSize) { Typed('x', aData, aSize); }
void TBinaryWriter::WriteExtended(double aValue) {
  const auto bytes = DoubleToExtended(aValue);
  Typed('E', bytes.data(), 10);
}
void TBinaryWriter::WriteRawByteString(std::string_view aBytes) { Typed('r', aBytes.data(), aBytes.size()); }
void TBinaryWriter::WriteShortInt(int8_t aValue) { Typed('S', &aValue, 1); }
void TBinaryWriter::WriteSingle(float aValue) {
  uint8_t b[4];
  uint32_t bits;
  // Copies the bit pattern rather than converting the number, so NaN payloads and signed zeros
  // survive.
  std::memcpy(&bits, &aValue, 4);
  PutLE(b, bits);
  Typed('f', b, 4);
}
void TBinaryWriter::WriteWideChar(char16_t aValue) {
  uint8_t b[2];
  PutLE(b, static_cast<uint16_t>(aValue));
  Typed('w', b, 2);
}
void TBinaryWriter::WriteString(std::string_view aUtf8) {
  const std::u16string units = Utf8ToUtf16(aUtf8);
  // The stored size counts bytes, not characters: a character outside the 16-bit range takes two
  // units and therefore 4 bytes.
  std::vector<uint8_t> b(units.size() * 2);
  for (size_t i = 0; i < units.size(); ++i) PutLE(b.data() + 2 * i, static_cast<uint16_t>(units[i]));
  Typed('U', b.data(), b.size());
}

#define VF_WRITE_LE(Name, Type, Kind)  \
  void TBinaryWriter::Name(Type aValue) { \
    uint8_t b[sizeof(Type)];           \
    PutLE(b, aValue);                  \
    Typed(Kind, b, sizeof(Type));      \
  }
VF_WRITE_LE(WriteCardinal, uint32_t, 'c')
VF_WRITE_LE(WriteInteger, int32_t, 'i')
VF_WRITE_LE(WriteInt64, int64_t, 'I')
VF_WRITE_LE(WriteSmallInt, int16_t, 's')
VF_WRITE_LE(WriteWord, uint16_t, 'm')
VF_WRITE_LE(WriteUInt64, uint64_t, 'C')
#undef VF_WRITE_LE

// ---- Reader ----

TCustomReader::TCustomReader(const void* aData, bool aOwns, uint64_t aSize) : fSize(aSize) {
  // Without ownership the reader keeps just the pointer, so the caller's memory must outlive it
  // and stay unchanged.
  if (aOwns && aData) {
    fOwned.assign(static_cast<const uint8_t*>(aData), static_cast<const uint8_t*>(aData) + aSize);
    fData = fOwned.data();
  } else {
    fData = static_cast<const uint8_t*>(aData);
    // A null pointer counts as an empty block whatever size was given, so any later read of one
    // byte or more raises instead of touching it.
    if (!fData) fSize = 0;
  }
}

void TCustomReader::InternalRead(void* aDestination, uint64_t aCount) {
  // fPos never exceeds fSize, so the subtraction cannot wrap, whereas fPos + aCount could for a
  // huge count.
  if (aCount > fSize - fPos) RaiseError("InternalRead: Insufficient data available");
  if (aCount) std::memcpy(aDestination, fData + fPos, aCount);
  fPos += aCount;
}

// Same bounds rule as InternalRead, but the position stays, so the same bytes can be read again.
void TCustomReader::InternalPeek(void* aDestination, uint64_t aCount) {
  if (aCount > fSize - fPos) RaiseError("InternalPeek: Insufficient data available");
  if (aCount) std::memcpy(aDestination, fData + fPos, aCount);
}

// The wanted kind is preset, so with the empty header hook the found kind always equals the wanted
// one and no conversion takes place. The caller's preset size survives in the same way: string
// reads preset 0 and take their length from a header override.
char TBinaryReader::Begin(char aWanted, uint64_t& aSize) {
  char kind = aWanted;
  ReadHeader(kind, aSize);
  return kind;
}

void TBinaryReader::Unconvertible(char aFound, char aWanted) const {
  RaiseError(SafeFormat("Unable to convert \"%s\" to \"%s\"", {std::string(1, aFound), std::string(1, aWanted)}));
}

// The kind is checked before any payload is read, so on false the position is unchanged and
// ReadFloat can go on to try its other kinds.
bool TBinaryReader::ReadStoredInteger(char aKind, std::string_view aAccepted, TStoredNumber& aValue) {
  size_t width;
  bool isSigned;
  if (aAccepted.find(aKind) == std::string_view::npos || !IntegerKind(aKind, width, isSigned)) return false;
  uint8_t b[8];
  InternalRead(b, width);
  aValue.fUnsigned = GetLE(b, width);
  aValue.fIsSigned = isSigned;
  const unsigned bits = static_cast<unsigned>(width * 8);
  // Fills the upper bits with ones if the stored top bit is set: an 'S' byte FE is 254 unsigned,
  // bit 7 is set, and OR with ~0 << 8 gives -2. The 64-bit case is left out because it needs no
  // extension and a shift by 64 is undefined.
  if (isSigned && bits < 64 && (aValue.fUnsigned >> (bits - 1)) & 1)
    aValue.fSigned = static_cast<int64_t>(aValue.fUnsigned | (~uint64_t{0} << bits));
  else
    aValue.fSigned = static_cast<int64_t>(aValue.fUnsigned);
  return true;
}

template <class T>
T TBinaryReader::ReadIntegral(char aWanted, std::string_view aAccepted, bool aSignedDestination) {
  uint64_t size = 0;
  const char kind = Begin(aWanted, size);
  TStoredNumber n;
  if (!ReadStoredInteger(kind, aAccepted, n)) Unconvertible(kind, aWanted);
  // A signed destination extends the stored sign; an unsigned one takes the stored bits.
  const uint64_t bits = aSignedDestination && n.fIsSigned ? static_cast<uint64_t>(n.fSigned) : n.fUnsigned;
  ReadTrailer(kind);
  // The accepted lists hold no kind wider than T, so the cast drops no stored bits. A stored 'S'
  // of -1 gives -1 through ReadInteger but 255 through ReadWord.
  return static_cast<T>(bits);
}

double TBinaryReader::ReadFloat(char aWanted, bool aAllowExtended) {
  uint64_t size = 0;
  const char kind = Begin(aWanted, size);
  double value;
  TStoredNumber n;
  if (ReadStoredInteger(kind, "BSmsicIC", n)) {
    // Integers of up to 32 bits convert exactly; 64-bit ones beyond 2^53 are rounded to a double.
    value = n.fIsSigned ? static_cast<double>(n.fSigned) : static_cast<double>(n.fUnsigned);
  } else if (kind == 'f') {
    uint8_t b[4];
    InternalRead(b, 4);
    const uint32_t bits = static_cast<uint32_t>(GetLE(b, 4));
    float f;
    std::memcpy(&f, &bits, 4);
    value = f;
  } else if (kind == 'E' && aAllowExtended) {
    std::array<uint8_t, 10> b;
    InternalRead(b.data(), 10);
    value = ExtendedToDouble(b);
  } else {
    Unconvertible(kind, aWanted);
  }
  ReadTrailer(kind);
  return value;
}

std::string TBinaryReader::ReadBytes(char aWanted, uint32_t aMaxSize) {
  uint64_t size = 0;
  const char kind = Begin(aWanted, size);
  std::string out;
  if (kind == aWanted) {
    uint64_t take = size;
    if (aMaxSize > 0 && take > aMaxSize) take = aMaxSize;
    // Checked before resize, so a wrong stored length raises the read error instead of first
    // allocating that much memory.
    if (take > Remaining()) RaiseError("InternalRead: Insufficient data available");
    out.resize(take);
    InternalRead(out.data(), take);
  } else if (aWanted == 'A' && kind == 'a') {
    out.resize(1);
    InternalRead(out.data(), 1);
  } else {
    Unconvertible(kind, aWanted);
  }
  ReadTrailer(kind);
  return out;
}

void TBinaryReader::ReadNull() {
  uint64_t size = 0;
  const char kind = Begin('0', size);
  if (kind != '0') Unconvertible(kind, '0');
  ReadTrailer(kind);
}

char TBinaryReader::ReadAnsiChar() {
  uint64_t size = 0;
  const char kind = Begin('a', size);
  if (kind != 'a') Unconvertible(kind, 'a');
  char c;
  InternalRead(&c, 1);
  ReadTrailer(kind);
  return c;
}

bool TBinaryReader::ReadBoolean() {
  uint64_t size = 0;
  const char kind = Begin('b', size);
  if (kind != 'b') Unconvertible(kind, 'b');
  uint8_t b;
  InternalRead(&b, 1);
  ReadTrailer(kind);
  return b != 0;
}

std::string TBinaryReader::ReadAnsiString(uint32_t aMaxSize) { return ReadBytes('A', aMaxSize); }
std::string TBinaryReader::ReadRawByteString(uint32_t aMaxSize) { return ReadBytes('r', aMaxSize); }

void TBinaryReader::ReadBlock(void* aDestination, uint64_t aSize) {
  // Presetting aSize makes the bare form read exactly aSize bytes. A header override replaces it
  // with the stored size; if that is smaller, the rest of the destination is left untouched.
  uint64_t size = aSize;
  const char kind = Begin('x', size);
  if (kind != 'x') Unconvertible(kind, 'x');
  if (size > aSize) RaiseError(SafeFormat("ReadBlock: the stored block of %d bytes does not fit into %d bytes",
                                          {size, aSize}));
  InternalRead(aDestination, size);
  ReadTrailer(kind);
}

// Each list names the kinds no wider than the destination. The stored kind decides, not the value,
// so a 'c' holding 5 still cannot be read by ReadWord.
uint8_t TBinaryReader::ReadByte() { return ReadIntegral<uint8_t>('B', "BS", false); }
int8_t TBinaryReader::ReadShortInt() { return ReadIntegral<int8_t>('S', "BS", true); }
int16_t TBinaryReader::ReadSmallInt() { return ReadIntegral<int16_t>('s', "BSms", true); }
uint16_t TBinaryReader::ReadWord() { return ReadIntegral<uint16_t>('m', "BSms", false); }
uint32_t TBinaryReader::ReadCardinal() { return ReadIntegral<uint32_t>('c', "BSmsci", false); }
int32_t TBinaryReader::ReadInteger() { return ReadIntegral<int32_t>('i', "BSmsci", true); }
int64_t TBinaryReader::ReadInt64() { return ReadIntegral<int64_t>('I', "BSmsciCI", true); }
uint64_t TBinaryReader::ReadUInt64() { return ReadIntegral<uint64_t>('C', "BSmsciCI", false); }
double TBinaryReader::ReadExtended() { return ReadFloat('E', true); }
float TBinaryReader::ReadSingle() { return static_cast<float>(ReadFloat('f', false)); }

char16_t TBinaryReader::ReadWideChar() {
  uint64_t size = 0;
  const char kind = Begin('w', size);
  // An 'a' fills just the low byte, so the high one must start at 0: byte 41 reads as 0041.
  uint8_t b[2] = {0, 0};
  if (kind == 'a')
    InternalRead(b, 1);
  else if (kind == 'w')
    InternalRead(b, 2);
  else
    Unconvertible(kind, 'w');
  ReadTrailer(kind);
  return static_cast<char16_t>(GetLE(b, 2));
}

std::u16string TBinaryReader::ReadWideString() { return Utf8ToUtf16(ReadString()); }

std::string TBinaryReader::ReadString() {
  uint64_t size = 0;
  const char kind = Begin('U', size);
  std::string out;
  switch (kind) {
    case 'U':
    case 'W': {
      if (size > Remaining()) RaiseError("InternalRead: Insufficient data available");
      std::vector<uint8_t> b(size);
      InternalRead(b.data(), size);
      // Halving rounds down, so an odd size of 5 consumes all 5 bytes and yields two units.
      std::u16string units(size / 2, u'\0');
      for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(GetLE(b.data() + 2 * i, 2));
      out = Utf16ToUtf8(units);
      break;
    }
    case 'A': {
      if (size > Remaining()) RaiseError("InternalRead: Insufficient data available");
      std::string bytes(size, '\0');
      InternalRead(bytes.data(), size);
      out = AnsiToUtf8(bytes);
      break;
    }
    case 'a': {
      char c;
      InternalRead(&c, 1);
      out = AnsiToUtf8(std::string(1, c));
      break;
    }
    case 'w': {
      uint8_t b[2];
      InternalRead(b, 2);
      out = Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(GetLE(b, 2))));
      break;
    }
    default:
      Unconvertible(kind, 'U');
  }
  ReadTrailer(kind);
  return out;
}

}  // namespace vf
