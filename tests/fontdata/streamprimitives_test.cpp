/*
 * Checks the readers and writers for numbers, tags, strings, blocks and dates in font streams,
 * together with helpers for checksums, search headers and padding. Cases compare a writer's output
 * with literal bytes or write several values, rewind and read them back in the same order, which
 * works only if each reader consumes exactly what its writer produced. Malformed and truncated
 * input must end in an exception.
 */
#include "fontdata/streamprimitives.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vf {
namespace {

using Bytes = std::vector<uint8_t>;

// The bytes are returned by value because the stream ends with the call.
template <class F>
Bytes Written(F aWrite) {
  TMemoryStream s;
  aWrite(s);
  return s.Bytes();
}

TEST(StreamPrimitives, Write255UInt16EdgeValues) {
  // Values below 253 take one byte. Lead byte 255 adds 253 to the next byte, 254 adds 506, and 253
  // announces a full word. So 508 is 253 + 255, 509 is 506 + 3, and 762 (0x02FA) is the first to
  // need three bytes.
  const std::pair<uint16_t, Bytes> cases[] = {
      {252, {252}},         {253, {255, 0}},    {508, {255, 255}}, {509, {254, 3}},
      {761, {254, 255}},    {762, {253, 2, 250}}, {0, {0}},        {65535, {253, 255, 255}},
  };
  for (const auto& [value, bytes] : cases) {
    EXPECT_EQ(Written([&](TStream& s) { Write255UInt16(s, value); }), bytes) << value;
    TMemoryStream s(bytes);
    EXPECT_EQ(Read255UInt16(s), value);
    EXPECT_EQ(s.Remaining(), 0);
  }
}

TEST(StreamPrimitives, UIntBase128) {
  // Each byte carries seven bits, highest group first, and its top bit says that another follows:
  // 0x81 0x00 is 1 * 128 + 0.
  const std::pair<Bytes, uint32_t> good[] = {
      {{0x3F}, 63}, {{0x81, 0x00}, 128}, {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 4294967295u}, {{0x00}, 0}};
  for (const auto& [bytes, value] : good) {
    TMemoryStream s(bytes);
    EXPECT_EQ(ReadUIntBase128(s), value);
    EXPECT_EQ(Written([&](TStream& w) { WriteUIntBase128(w, value); }), bytes);
  }
  // In the last case the first group is 16, and 16 * 2^28 is already 2^32.
  const Bytes bad[] = {
      {0x80, 0x01},                         // leading zero group
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},       // more than five bytes
      {0x90, 0x80, 0x80, 0x80, 0x00},       // overflows 32 bits
  };
  for (const auto& bytes : bad) {
    TMemoryStream s(bytes);
    try {
      ReadUIntBase128(s);
      // Reached only if the reader accepted the bad bytes.
      FAIL();
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid UintBase128-encoded");
    }
  }
  // The byte promises a successor that is not there, so this is a read error and not an encoding
  // error.
  TMemoryStream cut(Bytes{0x81});
  EXPECT_THROW(ReadUIntBase128(cut), EReadError);
}

TEST(StreamPrimitives, F2Dot14AndFixed) {
  // Values are scaled by 16384, so 1.75 gives 0x7000. Those out of range are clamped: 2.0 to
  // 0x7FFF and -3.0 to 0x8000, which is -2.
  const std::pair<double, Bytes> f2[] = {{2.0, {0x7F, 0xFF}}, {-3.0, {0x80, 0x00}}, {-1.0, {0xC0, 0x00}},
                                         {1.75, {0x70, 0x00}}, {0.5, {0x20, 0x00}}};
  for (const auto& [value, bytes] : f2)
    EXPECT_EQ(Written([&](TStream& s) { WriteBigEndianF2Dot14(s, value); }), bytes) << value;
  for (const auto& [bytes, value] : {std::pair<Bytes, double>{{0xC0, 0x00}, -1.0}, {{0x70, 0x00}, 1.75}}) {
    TMemoryStream s(bytes);
    EXPECT_EQ(ReadBigEndianF2Dot14(s), value);
  }
  const TFixedRec f = DoubleToFixed(-1.5);
  // The major part is rounded down and the minor part is added to it: -2 + 0x8000/65536 is -1.5.
  EXPECT_EQ(f.Major, -2);
  EXPECT_EQ(f.Minor, 0x8000);
  EXPECT_EQ(FixedToDouble(f.Raw()), -1.5);
  EXPECT_EQ(Written([](TStream& s) { WriteBigEndianFixedDouble(s, 1.5); }), (Bytes{0, 1, 0x80, 0}));
  // The last value scales to about 2147483646.7 and rounds to 2147483647, the largest a signed
  // 32-bit number holds.
  for (double x : {0.0, 1.0, -0.25, 123.456, -32768.0, 32767.99998}) {
    EXPECT_EQ(DoubleToFixed(x).Raw(), static_cast<uint32_t>(static_cast<int32_t>(std::nearbyint(x * 65536)))) << x;
  }
}

TEST(StreamPrimitives, BigEndianIntegersRoundTrip) {
  TMemoryStream s;
  WriteBigEndianWord(s, 0xABCD);
  WriteBigEndianSmallInt(s, -2);
  WriteBigEndianUInt24(s, 0x123456);
  WriteBigEndianCardinal(s, 0xDEADBEEF);
  WriteBigEndianInteger(s, -5);
  WriteBigEndianInt64(s, 3506716800LL);  // a LONGDATETIME
  WriteBigEndianUIntOfSize(s, 0x0102, 2);
  WriteTag(s, StringToTag("ss1"));
  EXPECT_EQ(s.Size(), 2 + 2 + 3 + 4 + 4 + 8 + 2 + 4);
  EXPECT_EQ(s.Bytes()[0], 0xAB);
  s.SetPosition(0);
  EXPECT_EQ(ReadBigEndianWord(s), 0xABCD);
  EXPECT_EQ(ReadBigEndianSmallInt(s), -2);
  EXPECT_EQ(ReadBigEndianUInt24(s), 0x123456u);
  EXPECT_EQ(ReadBigEndianCardinal(s), 0xDEADBEEFu);
  EXPECT_EQ(ReadBigEndianInteger(s), -5);
  EXPECT_EQ(ReadBigEndianInt64(s), 3506716800LL);
  EXPECT_EQ(ReadBigEndianUIntOfSize(s, 2), 0x0102u);
  const TTag t = ReadTag(s);
  EXPECT_EQ(t.ToString(), "ss1 ");
  EXPECT_EQ(TagTailToString(StringToTag("ss01")), "01");
  EXPECT_THROW(ReadBigEndianWord(s), EReadError);  // at the end
}

TEST(StreamPrimitives, DatesAndConversions) {
  // Day 1462 is 1 January 1904, where the font's count of seconds starts; 86400 seconds are one
  // day more.
  EXPECT_EQ(LongDateTimeToDateTime(86400), 1463.0);
  EXPECT_EQ(LongDateTimeToDateTime(0), 1462.0);
  // These seconds are 2957004 days, which would reach the first day of the year 10000; the result
  // falls back to day 1462.
  EXPECT_EQ(LongDateTimeToDateTime(255485145600LL), 1462.0);
  EXPECT_EQ(DateTimeToLongDateTime(1463.0), 86400);
  const double someDay = 45000.25;
  EXPECT_NEAR(UtcDateTimeToLocal(LocalDateTimeToUtc(someDay)), someDay, 1e-9);
  // Halves round away from zero, 7.5 to 8 and -7.5 to -8, and a zero divisor gives -1.
  EXPECT_EQ(MulDivRound(3, 5, 2), 8);
  EXPECT_EQ(MulDivRound(-3, 5, 2), -8);
  EXPECT_EQ(MulDivRound(1, 1, 0), -1);
  EXPECT_EQ(MakeVersionFixed(1, 5), 0x00010005u);
  // The difference is a quarter of the F2Dot14 step of 1/16384, so both round to the same stored
  // value.
  EXPECT_EQ(CompareF2Dot14(0.5, 0.5 + 1.0 / 65536), 0);
  EXPECT_TRUE(FitsF2Dot14(1.99993));
  EXPECT_FALSE(FitsF2Dot14(2.0));
}

TEST(StreamPrimitives, StringsAndBlocks) {
  // A text longer than one length byte can say is cut at 255, not wrapped.
  const std::string longText(300, 'n');
  const Bytes b = Written([&](TStream& s) { WriteLengthPrefixedString(s, longText); });
  ASSERT_EQ(b.size(), 256u);
  EXPECT_EQ(b[0], 255);
  TMemoryStream r(b);
  EXPECT_EQ(ReadLengthPrefixedString(r), std::string(255, 'n'));

  TMemoryStream u;
  WriteUnicodeString(u, "A\xF0\x9F\x98\x80");  // A and U+1F600: three UTF-16 units
  EXPECT_EQ(u.Size(), 4 + 6);
  WriteBigEndianUnicodeString(u, "Ab");
  u.SetPosition(0);
  EXPECT_EQ(ReadUnicodeString(u), "A\xF0\x9F\x98\x80");
  EXPECT_EQ(ReadBigEndianUnicodeString(u), "Ab");

  // Counts larger than what remains fail before allocating.
  TMemoryStream liar(Bytes{0xFF, 0xFF, 0xFF, 0x7F, 'a', 0});
  EXPECT_THROW(ReadUnicodeString(liar), EReadError);
  TMemoryStream block(Bytes{0x7F, 0xFF, 0xFF, 0xFF, 1, 2});
  TMemoryStream target;
  EXPECT_THROW(ReadSizedMemoryStream(block, target), EReadError);

  TMemoryStream src(Bytes{1, 2, 3}), out;
  WriteSizedMemoryStream(out, src);
  out.SetPosition(0);
  ReadSizedMemoryStream(out, target);
  EXPECT_TRUE(SameMemoryStreams(src, target));

  TMemoryStream ansi;
  WriteAnsiString(ansi, "\xE2\x82\xAC" "5");  // the euro sign is 0x80 in Windows-1252
  EXPECT_EQ(ansi.Bytes(), (Bytes{0x80, '5'}));
  ansi.SetPosition(0);
  // The writer stored no length, so the caller has to supply the byte count.
  EXPECT_EQ(ReadAnsiString(ansi, 2), "\xE2\x82\xAC" "5");
}

TEST(StreamPrimitives, TableHelpers) {
  TMemoryStream s(Bytes{0, 1, 0, 2, 0, 0, 0, 3});
  // The sum runs over big-endian 32-bit words, 0x00010002 + 0x00000003, and wraps modulo 2^32 as
  // the next case shows.
  EXPECT_EQ(CalcTableChecksum(s, 0, 8), 0x00010005u);
  TMemoryStream wrap(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2});
  EXPECT_EQ(CalcTableChecksum(wrap, 0, 8), 1u);

  uint16_t range, selector, shift;
  CalcBinarySearchHeader(1, 16, range, selector, shift);
  EXPECT_EQ(std::tuple(range, selector, shift), std::tuple(16, 0, 0));
  // The largest power of two within 39 is 32 = 2^5, so the range is 32 * 6 = 192 and the shift 39
  // * 6 - 192 = 42.
  CalcBinarySearchHeader(39, 6, range, selector, shift);
  EXPECT_EQ(std::tuple(range, selector, shift), std::tuple(192, 5, 42));
  CalcBinarySearchHeader(0, 6, range, selector, shift);
  EXPECT_EQ(std::tuple(range, selector, shift), std::tuple(0, 0, 0));

  TMemoryStream p;
  WriteByte(p, 1);
  PadStreamToAlignment(p, 4);
  EXPECT_EQ(p.Size(), 4);
  // A stream already aligned must not grow by another four bytes.
  PadStreamToAlignment(p, 4);
  EXPECT_EQ(p.Size(), 4);
}

TEST(StreamPrimitives, NativeValuesRoundTrip) {
  TMemoryStream s;
  // The sample numbers are exact in binary, so the values read back can be compared without a
  // tolerance.
  WriteCoordinatePoint(s, {1.5, -2});
  WriteCM(s, {1, 2, 3, 4, 5, 6, 0, 0, 1});
  WritePanose(s, {2, 11, 6, 4, 2, 2, 2, 2, 2, 4});
  WriteBoolean(s, true);
  WriteSingle(s, 0.5f);
  s.SetPosition(0);
  EXPECT_EQ(ReadCoordinatePoint(s), (TCoordinatePoint{1.5, -2}));
  EXPECT_EQ(ReadCM(s), (TCM{1, 2, 3, 4, 5, 6, 0, 0, 1}));
  EXPECT_EQ(ReadPanose(s), (TPanose{2, 11, 6, 4, 2, 2, 2, 2, 2, 4}));
  EXPECT_TRUE(ReadBoolean(s));
  EXPECT_EQ(ReadSingle(s), 0.5f);
}

}  // namespace
}  // namespace vf
