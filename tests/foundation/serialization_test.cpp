/*
 * Fixes the byte layout and the error behaviour of two related formats and of some stream helpers.
 * TBinarySerializer puts a type tag before each value and a terminator after it, so
 * TBinaryDeSerializer can detect a wrong read or convert a stored kind to a wider one.
 * TBinaryWriter and TBinaryReader handle the bare values, where only the order of calls gives the
 * bytes a meaning. In both formats values must be read in the order they were written.
 */
#include "foundation/serialization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "support/fixtures.h"

namespace vf {
namespace {

using Bytes = std::vector<uint8_t>;

TBinaryDeSerializer ReaderOf(const Bytes& aBytes) { return TBinaryDeSerializer(aBytes.data(), true, aBytes.size()); }

TEST(Serialization, TaggedValuesMatchTheDocumentedBytes) {
  TBinarySerializer w;
  w.WriteInteger(1);
  // The tag 'i', four bytes with the lowest first, then the terminator '|'.
  EXPECT_EQ(w.GetBytes(), (Bytes{0x69, 1, 0, 0, 0, 0x7C}));
  TBinarySerializer s;
  s.WriteString("ab");
  // The length after the tag 'U' counts bytes, not characters: "ab" is two UTF-16 units and so 4
  // bytes.
  EXPECT_EQ(s.GetBytes(), (Bytes{0x55, 4, 0, 0, 0, 0x61, 0, 0x62, 0, 0x7C}));
  TBinarySerializer e;
  e.WriteString("");
  e.WriteNull();
  // An empty string still carries its length of zero, while a null is just the tag '0' and the
  // terminator.
  EXPECT_EQ(e.GetBytes(), (Bytes{0x55, 0, 0, 0, 0, 0x7C, 0x30, 0x7C}));
  auto r = ReaderOf(e.GetBytes());
  EXPECT_EQ(r.ReadString(), "");
  r.ReadNull();
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(Serialization, EveryKindRoundTrips) {
  TBinarySerializer w;
  w.WriteAnsiChar('q');
  w.WriteAnsiString("caf\xE9");
  w.WriteBoolean(true);
  w.WriteByte(200);
  w.WriteCardinal(4000000000u);
  const uint8_t block[3] = {1, 2, 3};
  w.WriteBlock(block, 3);
  w.WriteExtended(-1234.5678);
  w.WriteInteger(-7);
  w.WriteInt64(-(int64_t{1} << 40));
  // The explicit length of 2 is needed because the data begins with a zero byte, at which a plain
  // C string would end.
  w.WriteRawByteString(std::string("\0\xFF", 2));
  w.WriteShortInt(-100);
  w.WriteSingle(0.25f);
  w.WriteSmallInt(-30000);
  w.WriteWideChar(u'\u20AC');
  // The last character lies beyond 16 bits, so it takes a surrogate pair in UTF-16 and tests that
  // the pair is joined again on reading.
  w.WriteString("Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
  w.WriteWord(65000);
  w.WriteUInt64(~uint64_t{0});
  auto r = ReaderOf(w.GetBytes());
  EXPECT_EQ(r.ReadAnsiChar(), 'q');
  EXPECT_EQ(r.ReadAnsiString(), "caf\xE9");
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_EQ(r.ReadByte(), 200);
  EXPECT_EQ(r.ReadCardinal(), 4000000000u);
  uint8_t got[3] = {};
  r.ReadBlock(got, 3);
  EXPECT_EQ(std::memcmp(got, block, 3), 0);
  EXPECT_DOUBLE_EQ(r.ReadExtended(), -1234.5678);
  EXPECT_EQ(r.ReadInteger(), -7);
  EXPECT_EQ(r.ReadInt64(), -(int64_t{1} << 40));
  EXPECT_EQ(r.ReadRawByteString(), std::string("\0\xFF", 2));
  EXPECT_EQ(r.ReadShortInt(), -100);
  EXPECT_EQ(r.ReadSingle(), 0.25f);
  EXPECT_EQ(r.ReadSmallInt(), -30000);
  EXPECT_EQ(r.ReadWideChar(), u'\u20AC');
  EXPECT_EQ(r.ReadString(), "Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
  EXPECT_EQ(r.ReadWord(), 65000);
  EXPECT_EQ(r.ReadUInt64(), ~uint64_t{0});
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(Serialization, StoredKindsWidenAsTheTableSays) {
  // The same stored byte is written twice where signed and unsigned reads give different answers.
  // A stored -1 reads as -1 through ReadInteger but as 255 through ReadCardinal, and -2 reads as
  // 254 through ReadUInt64: unsigned reads fill the upper bits with zeros instead of copying the
  // sign.
  TBinarySerializer w;
  w.WriteShortInt(-1);
  w.WriteShortInt(-1);
  w.WriteByte(255);
  w.WriteByte(255);
  w.WriteShortInt(-2);
  w.WriteShortInt(-2);
  w.WriteSmallInt(-5);
  w.WriteInteger(-1);
  w.WriteAnsiChar('\xE9');
  w.WriteAnsiString("\x80");
  w.WriteCardinal(3000000000u);
  auto r = ReaderOf(w.GetBytes());
  EXPECT_EQ(r.ReadInteger(), -1);
  EXPECT_EQ(r.ReadCardinal(), 255u);
  EXPECT_EQ(r.ReadInteger(), 255);
  EXPECT_EQ(r.ReadCardinal(), 255u);
  EXPECT_EQ(r.ReadInt64(), -2);
  EXPECT_EQ(r.ReadUInt64(), 254u);
  EXPECT_EQ(r.ReadExtended(), -5.0);
  EXPECT_EQ(r.ReadUInt64(), 0xFFFFFFFFu);  // zero-extended
  EXPECT_EQ(r.ReadString(), "\xC3\xA9");   // an ANSI character becomes text
  // Byte 0x80 is the euro sign in Windows-1252, so the stored ANSI text is converted through that
  // code page and comes out as UTF-8.
  EXPECT_EQ(r.ReadString(), "\xE2\x82\xAC");
  EXPECT_EQ(r.ReadSingle(), 3000000000.0f);
}

TEST(Serialization, MismatchesTerminatorsAndShortDataAreClearErrors) {
  TBinarySerializer w;
  w.WriteInteger(5);
  w.WriteExtended(1.5);
  w.WriteAnsiString("abcdef");
  auto r = ReaderOf(w.GetBytes());
  EXPECT_EQ(test::ExceptionMessage([&] { r.ReadBoolean(); }), "Unable to convert \"i\" to \"b\"");
  auto r2 = ReaderOf(w.GetBytes());
  r2.ReadInteger();
  // Floating point values are not narrowed: a stored extended cannot be read as a single.
  EXPECT_EQ(test::ExceptionMessage([&] { r2.ReadSingle(); }), "Unable to convert \"E\" to \"f\"");
  auto r3 = ReaderOf(w.GetBytes());
  r3.ReadInteger();
  r3.ReadExtended();
  EXPECT_EQ(r3.NextTokenType(), 'A');
  // Reading three of the six characters leaves 'd' where the terminator is expected.
  EXPECT_EQ(test::ExceptionMessage([&] { r3.ReadAnsiString(3); }), "Expecting \"|\"");
  // The failed read did not go back to the tag, otherwise this complete read would succeed.
  EXPECT_THROW(r3.ReadAnsiString(), EReadException);

  const Bytes shortData{0x69, 1, 0};
  auto r4 = ReaderOf(shortData);
  // Peeking needs the tag alone, so it works even though only two of the integer's four bytes
  // follow. The read then fails, and on empty data the peek itself fails with its own message.
  EXPECT_EQ(r4.NextTokenType(), 'i');
  EXPECT_EQ(test::ExceptionMessage([&] { r4.ReadInteger(); }), "InternalRead: Insufficient data available");
  const Bytes empty;
  auto r5 = ReaderOf(empty);
  EXPECT_EQ(test::ExceptionMessage([&] { r5.NextTokenType(); }), "InternalPeek: Insufficient data available");
}

TEST(Serialization, LengthsBeyondTheDataFailBeforeAllocating) {
  for (char kind : {'U', 'A', 'r', 'W'}) {
    // The length field claims 0xFFFFFFFF bytes while only two follow. It has to be compared with
    // the remaining data before a buffer of that size is requested.
    const Bytes huge{static_cast<uint8_t>(kind), 0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00};
    auto r = ReaderOf(huge);
    EXPECT_EQ(test::ExceptionMessage([&] { kind == 'A' ? (void)r.ReadAnsiString() : kind == 'r' ? (void)r.ReadRawByteString()
                                                                                  : (void)r.ReadString(); }),
              "InternalRead: Insufficient data available")
        << kind;
  }
  TBinarySerializer w;
  const uint8_t four[4] = {1, 2, 3, 4};
  w.WriteBlock(four, 4);
  auto r = ReaderOf(w.GetBytes());
  uint8_t two[2];
  // The stored size is 4, so a request for 2 is an error and not a partial read.
  EXPECT_THROW(r.ReadBlock(two, 2), EReadException);
}

TEST(BinaryReaderWriter, TheRawFormIsBareLittleEndianValues) {
  TBinaryWriter w;
  w.WriteInteger(0x01020304);
  w.WriteSmallInt(-2);
  // A null takes no bytes in this form, so the six bytes below belong to the two numbers alone.
  w.WriteNull();
  EXPECT_EQ(w.GetBytes(), (Bytes{4, 3, 2, 1, 0xFE, 0xFF}));
  TBinaryReader r(w.GetBytes().data(), true, w.Size());
  EXPECT_EQ(r.ReadInteger(), 0x01020304);
  EXPECT_EQ(r.ReadSmallInt(), -2);
  r.ReadNull();
  EXPECT_EQ(r.ReadString(), "");  // no length in this form
  const Bytes three{1, 2, 3};
  TBinaryReader shortReader(three.data(), false, 3);
  EXPECT_EQ(test::ExceptionMessage([&] { shortReader.ReadCardinal(); }), "InternalRead: Insufficient data available");
  // A read that fails for lack of data leaves the position where it was.
  EXPECT_EQ(shortReader.Position(), 0u);
}

TEST(BinaryReaderWriter, TheBufferGrowsInSteps) {
  TBinaryWriter big;
  std::vector<uint8_t> data(70000, 7);
  big.WriteData(data.data(), data.size());
  // Both grown capacities equal 65536 plus the larger of 65536 and the size of the write: 65536 +
  // 70000 = 135536 here, and 65536 + 65536 = 131072 for the single byte below. A write that
  // exactly fills 65536 does not grow the buffer.
  EXPECT_EQ(big.Capacity(), 135536u);
  TBinaryWriter small;
  std::vector<uint8_t> full(65536, 1);
  small.WriteData(full.data(), full.size());
  EXPECT_EQ(small.Capacity(), 65536u);
  small.WriteByte(2);
  EXPECT_EQ(small.Capacity(), 131072u);
  EXPECT_EQ(small.Size(), 65537u);
}

TEST(BinaryReaderWriter, ExtendedFloatsMatchTheX87Format) {
  // The small values cover both edges of the subnormal range: 5e-324 is the smallest positive
  // double and 2.2250738585072014e-308 the smallest normal one.
  const double values[] = {0.0,  -0.0, 1.0, -2.5, 1e300, 5e-324, 2.2250738585072014e-308, 3.141592653589793,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (double v : values) {
    const auto ours = DoubleToExtended(v);
    static_assert(std::numeric_limits<long double>::digits == 64, "x87 long double needed as the judge");
    long double native = v;
    uint8_t judge[16] = {};
    std::memcpy(judge, &native, sizeof native);
    // Only ten bytes carry the value; the rest of the long double is padding. This comparison also
    // checks the sign of zero, which the == below cannot see because -0.0 equals 0.0.
    EXPECT_EQ(std::memcmp(ours.data(), judge, 10), 0) << v;
    EXPECT_EQ(ExtendedToDouble(ours), v);
  }
  // The significand keeps its leading 1 as an explicit bit, hence 0x80 in the eighth byte. The
  // exponent 0 is stored with a bias of 16383, which is 0x3FFF.
  EXPECT_EQ(DoubleToExtended(1.0), (std::array<uint8_t, 10>{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
  EXPECT_TRUE(std::isnan(ExtendedToDouble(DoubleToExtended(std::nan("")))));
  // An extended value with more precision than a double rounds to the nearest double.
  long double third = 1.0L / 3.0L;
  std::array<uint8_t, 10> b;
  std::memcpy(b.data(), &third, 10);
  EXPECT_EQ(ExtendedToDouble(b), static_cast<double>(third));
  long double tiny = 1e-4940L;  // an extended denormal: far below a double
  std::memcpy(b.data(), &tiny, 10);
  EXPECT_EQ(ExtendedToDouble(b), 0.0);
}

TEST(Serialization, StreamAndStringListRoutines) {
  TMemoryStream s;
  StreamWriteInteger(s, 1);
  StreamWriteInteger(s, 2);
  const int32_t patched = 9;
  StreamWriteAt(s, &patched, 4, 0);
  // Patching offset 0 must put the position back at the end, or the strings written next would
  // overwrite the second integer.
  EXPECT_EQ(s.Position(), 8);
  SaveStringsToStream({"one", "", "dr\xC3\xAA"}, s);
  s.SetPosition(0);
  EXPECT_EQ(StreamReadInteger(s), 9);
  EXPECT_EQ(StreamReadInteger(s), 2);
  TStringList lines{"old"};
  LoadStringListFromStream(lines, s);
  // Loading replaces the list's earlier content: "old" is gone.
  EXPECT_EQ(lines, (TStringList{"one", "", "dr\xC3\xAA"}));

  TMemoryStream bad;
  // Read as a string length or as a line count, this number promises far more than the stream
  // holds, and both readers must report that as EReadError.
  StreamWriteInteger(bad, 0x7FFFFFFF);
  bad.SetPosition(0);
  EXPECT_THROW(StreamReadString(bad), EReadError);
  bad.SetPosition(0);
  EXPECT_THROW(LoadStringListFromStream(lines, bad), EReadError);

  const std::string file = test::MakeScratchFolder("stringlist") + "/lines.txt";
  SaveStringListUTF8({"first", "zw\xC3\xB6lf"}, file);
  // Lines are joined by a single line feed, with no byte order mark and no line end after the last
  // line.
  EXPECT_EQ(test::ReadFileBytes(file), (Bytes{'f', 'i', 'r', 's', 't', '\n', 'z', 'w', 0xC3, 0xB6, 'l', 'f'}));
  // The literal is split because a hex escape takes in every hex digit that follows, so an 'a'
  // directly after \xBF would become part of it.
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF" "a\r\nb\n";
  TStringList loaded;
  LoadStringListUTF8(loaded, file);
  EXPECT_EQ(loaded, (TStringList{"a", "b"}));
  StringListAddFmt(loaded, "%d items", {2});
  EXPECT_EQ(loaded.back(), "2 items");
}

}  // namespace
}  // namespace vf
