// WOFF and WOFF2 edge cases, refusals and malformed input: the known-tag
// table, the web-font file test, the light sfnt holder, stored and empty
// WOFF 1.0 tables, the glyf transform that does not pay, hand-made WOFF2
// files the reader must refuse, and truncation and corruption sweeps of a
// small real WOFF and WOFF2 (a subset of DejaVu Sans with composites and
// instructions).
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "sfnt/simpletruetypefont.h"
#include "sfnt/woffdatatypes.h"
#include "sfnt/woffexport.h"
#include "sfnt/woffimport.h"
#include "support/fixtures.h"
#include "support/mutation.h"
#include "support/peers.h"
#include "woffpeer.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;

uint32_t Cardinal(const TBytes& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

void PutCardinal(TBytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

TBytes StreamBytes(TMemoryStream& s) { return s.Bytes(); }

// A subset of DejaVu Sans: simple glyphs, the composites Aacute and eacute,
// TrueType instructions.
class SmallWebFont : public testing::Test {
protected:
  void SetUp() override {
    const std::string source = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(source.empty());
    fFont = fScratch.fPath + "/small.ttf";
    const test::TProcessResult r = test::RunWoffPeer({"subset", source, fFont, "A\u00C1\u00E9fi1"});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  }
  TBytes Web(int aVersion) {
    TWOFFExporter exporter;
    exporter.LoadTTFFromFile(fFont);
    TMemoryStream out;
    if (aVersion == 1)
      exporter.SaveWOFFToStreamWoff(out);
    else
      exporter.SaveWOFFToStreamWoff2(out);
    return out.Bytes();
  }
  std::string Path(const std::string& aName) const { return fScratch.fPath + "/" + aName; }
  test::TScratch fScratch{"woff"};
  std::string fFont;
};

TSimpleTrueTypeFont ReadBack(const TBytes& aWeb) {
  TWOFFImporter importer;
  TReadOnlyMemoryStream in(aWeb.data(), static_cast<int64_t>(aWeb.size()));
  importer.LoadWOFFFromStream(in);
  TMemoryStream sfnt;
  importer.SaveTTFToStream(sfnt);
  TSimpleTrueTypeFont font;
  font.LoadFromStream(sfnt);
  return font;
}

std::string ReadError(const TBytes& aWeb) {
  return test::ExceptionMessage([&] { ReadBack(aWeb); });
}

// --- known tags and the file test

TEST(WOFF2KnownTags, IndexesAndTags) {
  const struct {
    const char* Tag;
    int Index;
  } cases[] = {{"cmap", 0}, {"head", 1}, {"hhea", 2}, {"glyf", 10}, {"loca", 11}, {"CFF ", 13}, {"GSUB", 28},
               {"Sill", 62}, {"DSIG", 63}, {"GLYF", 63}, {"zzzz", 63}};
  for (const auto& c : cases) {
    EXPECT_EQ(FindWOFF2KnownTag(TTag(c.Tag)), c.Index) << c.Tag;
    if (c.Index < 63) {
      EXPECT_EQ(GetWOFF2KnownTag(c.Index).ToString(), c.Tag);
    }
  }
  EXPECT_THROW(GetWOFF2KnownTag(63), EArgumentOutOfRangeException);
  EXPECT_THROW(GetWOFF2KnownTag(-1), EArgumentOutOfRangeException);
}

// fontTools' table as the judge: the same 63 tags in the same order, each
// found at its own index (so no tag is listed twice).
TEST(WOFF2KnownTags, SameTableAsThePeer) {
  const std::vector<std::string> peer = test::PeerWOFF2KnownTags();
  ASSERT_EQ(peer.size(), 63u);
  for (int i = 0; i < 63; ++i) {
    const std::string& tag = peer[static_cast<size_t>(i)];
    ASSERT_EQ(tag.size(), 4u) << i;
    EXPECT_EQ(GetWOFF2KnownTag(i).ToString(), tag) << i;
    EXPECT_EQ(FindWOFF2KnownTag(TTag(tag.c_str())), i) << tag;
  }
}

TEST(WOFFFileTest, SignatureAndLength) {
  test::TScratch scratch("wofffile");
  const struct {
    const char* Start;
    size_t Length;
    bool IsWOFF;
  } cases[] = {{"wOFF", 100, true}, {"wOF2", 100, true}, {"wOFF", 99, false}, {"OTTO", 100, false}, {"wof2", 200, false}};
  int n = 0;
  for (const auto& c : cases) {
    TBytes bytes(c.Length, 0);
    std::memcpy(bytes.data(), c.Start, 4);
    const std::string path = scratch.fPath + "/f" + std::to_string(n++);
    test::WriteFileBytes(path, bytes);
    EXPECT_EQ(IsWOFFFile(path), c.IsWOFF) << c.Start << " " << c.Length;
  }
  EXPECT_FALSE(IsWOFFFile(scratch.fPath + "/missing"));
  EXPECT_FALSE(IsWOFFFile(scratch.fPath));
}

// --- the light sfnt holder

TEST_F(SmallWebFont, LightFontSavesItsTablesAligned) {
  TSimpleTrueTypeFont font;
  ASSERT_TRUE(font.LoadFromFile(fFont));
  const int count = font.Tables().Count();
  ASSERT_GT(count, 10);
  TMemoryStream saved;
  font.SaveToStream(saved);
  TSimpleTrueTypeFont again;
  again.LoadFromStream(saved);
  ASSERT_EQ(again.Tables().Count(), count);
  EXPECT_EQ(again.Header().SFNTVersion, 0x00010000u);
  EXPECT_EQ(again.Header().searchRange, 16 * 16);  // 16 tables or more, fewer than 32
  for (int i = 0; i < count; ++i) {
    TTrueTypeTableInfo& a = font.Tables()[i];
    TTrueTypeTableInfo& b = again.Tables()[i];
    EXPECT_EQ(a.Entry.Tag, b.Entry.Tag);
    EXPECT_EQ(a.Entry.CheckSum, b.Entry.CheckSum);
    EXPECT_EQ(b.Entry.Offset % 4, 0u);
    EXPECT_EQ(a.fId, i + 1);
    EXPECT_TRUE(SameMemoryStreams(a.fStream, b.fStream)) << b.TableTag().ToString();
  }
  const TBytes bytes = StreamBytes(saved);
  TBytes cut(bytes.begin(), bytes.begin() + 11);
  TReadOnlyMemoryStream shortStream(cut.data(), 11);
  EXPECT_EQ(test::ExceptionMessage([&] { TSimpleTrueTypeFont().LoadFromStream(shortStream); }),
            "Not a valid TrueTypeFont");
  TBytes outside = bytes;
  PutCardinal(outside, 12 + 12, static_cast<uint32_t>(bytes.size()));  // the first table's length
  TReadOnlyMemoryStream bad(outside.data(), static_cast<int64_t>(outside.size()));
  EXPECT_THROW(TSimpleTrueTypeFont().LoadFromStream(bad), ESimpleTrueTypeFontException);
}

// --- WOFF 1.0

TEST_F(SmallWebFont, Woff1StoresIncompressibleAndEmptyTables) {
  // The subset with a table of random bytes and an empty table added.
  TSimpleTrueTypeFont font;
  font.LoadFromFile(fFont);
  TTrueTypeTableInfo& noise = font.Tables().Add();
  noise.Entry.Tag = TTag("zzzz").ToCardinal();
  uint32_t seed = 12345;
  for (int i = 0; i < 200; ++i) {
    seed = seed * 1103515245 + 12345;
    WriteByte(noise.fStream, static_cast<uint8_t>(seed >> 16));
  }
  font.Tables().Add().Entry.Tag = TTag("zero").ToCardinal();
  font.SetHeaderFields(0x00010000, static_cast<uint16_t>(font.Tables().Count()));
  font.SaveToFile(Path("extra.ttf"));

  TWOFFExporter exporter;
  exporter.LoadTTFFromFile(Path("extra.ttf"));
  TMemoryStream out;
  exporter.SaveWOFFToStreamWoff(out);
  const TBytes woff = out.Bytes();
  const uint16_t count = static_cast<uint16_t>((woff[12] << 8) | woff[13]);
  ASSERT_EQ(count, font.Tables().Count());
  EXPECT_EQ(Cardinal(woff, 8), woff.size());
  EXPECT_EQ(woff.size() % 4, 0u);
  uint32_t lastTag = 0;
  for (int i = 0; i < count; ++i) {
    const size_t at = 44 + 20 * static_cast<size_t>(i);
    const uint32_t tag = Cardinal(woff, at), offset = Cardinal(woff, at + 4);
    const uint32_t compLength = Cardinal(woff, at + 8), origLength = Cardinal(woff, at + 12);
    const std::string name = TTag::FromCardinal(tag).ToString();
    EXPECT_EQ(tag, font.Tables()[i].Entry.Tag) << "the directory keeps the record order";
    EXPECT_EQ(offset % 4, 0u) << name;
    if (name == "zzzz") {
      EXPECT_EQ(compLength, 200u);
      EXPECT_EQ(origLength, 200u);
    } else if (name == "zero") {
      EXPECT_EQ(compLength, 0u);
      EXPECT_EQ(origLength, 0u);
    } else if (origLength > 100) {
      EXPECT_LT(compLength, origLength) << name;
    }
    if (i < count - 2) {
      EXPECT_GT(tag, lastTag);
    }
    lastTag = tag;
  }
  TSimpleTrueTypeFont back = ReadBack(woff);
  ASSERT_EQ(back.Tables().Count(), count);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(back.Tables()[i].Entry.CheckSum, font.Tables()[i].Entry.CheckSum);
    EXPECT_TRUE(SameMemoryStreams(back.Tables()[i].fStream, font.Tables()[i].fStream));
  }
}

TEST_F(SmallWebFont, Woff1OfAnyFlavorReads) {
  TBytes woff = Web(1);
  std::memcpy(woff.data() + 4, "abcd", 4);
  TWOFFImporter importer;
  TReadOnlyMemoryStream in(woff.data(), static_cast<int64_t>(woff.size()));
  importer.LoadWOFFFromStream(in);
  EXPECT_EQ(importer.WoffVersion(), 1);
  TMemoryStream sfnt;
  importer.SaveTTFToStream(sfnt);
  EXPECT_EQ(std::memcmp(sfnt.Memory(), "abcd", 4), 0);
}

TEST_F(SmallWebFont, Woff1SizeMismatchIsRefused) {
  const TBytes woff = Web(1);
  for (size_t at = 44; at < 44 + 20 * size_t{woff[13]}; at += 20)
    if (Cardinal(woff, at + 8) < Cardinal(woff, at + 12)) {  // a compressed table
      TBytes bad = woff;
      PutCardinal(bad, at + 12, Cardinal(woff, at + 12) - 1);
      EXPECT_EQ(ReadError(bad), "Compressed size does not match decompressed size");
      return;
    }
  FAIL() << "no compressed table";
}

// Table data that another table's data or the directory overlaps is refused
// by name, before anything is inflated: two entries sharing one block, a
// compressed block whose length runs on into the next block (zlib ends at
// its stream's end and would not notice), a block inside the directory; a
// block running past the end of the file is told as such.
TEST_F(SmallWebFont, Woff1OverlappingTableDataIsRefused) {
  const TBytes woff = Web(1);
  const size_t count = size_t{woff[13]};
  // The directory entries in the order of their data.
  std::vector<size_t> entries;
  for (size_t i = 0; i < count; ++i)
    if (Cardinal(woff, 44 + 20 * i + 8) > 0) entries.push_back(44 + 20 * i);
  std::sort(entries.begin(), entries.end(),
            [&](size_t a, size_t b) { return Cardinal(woff, a + 4) < Cardinal(woff, b + 4); });
  ASSERT_GE(entries.size(), 3u);
  const auto tag = [&](size_t aEntry) { return TTag::FromCardinal(Cardinal(woff, aEntry)).ToString(); };
  // A compressed block followed by another.
  size_t packed = entries.size();
  for (size_t k = 0; k + 1 < entries.size() && packed == entries.size(); ++k)
    if (Cardinal(woff, entries[k] + 8) + 64 < Cardinal(woff, entries[k] + 12)) packed = k;
  ASSERT_LT(packed, entries.size()) << "no compressed table before another";
  const size_t first = entries[0], second = entries[1], runs = entries[packed], next = entries[packed + 1],
               last = entries.back();
  struct TCase {
    const char* Name;
    std::function<void(TBytes&)> Damage;
    std::string Message;
  };
  const TCase cases[] = {
      {"a shared block",
       [&](TBytes& b) {
         for (size_t field : {4, 8, 12}) PutCardinal(b, second + field, Cardinal(woff, first + field));
       },
       // Blocks at one offset are named in directory order.
       "The data of tables " + tag(std::min(first, second)) + " and " + tag(std::max(first, second)) + " overlap."},
      {"a block running on into the next",
       [&](TBytes& b) { PutCardinal(b, runs + 8, Cardinal(woff, next + 4) - Cardinal(woff, runs + 4) + 4); },
       "The data of tables " + tag(runs) + " and " + tag(next) + " overlap."},
      {"the last block running past the end",
       [&](TBytes& b) { PutCardinal(b, last + 8, static_cast<uint32_t>(woff.size()) - Cardinal(woff, last + 4) + 4); },
       "The data of table " + tag(last) + " lies outside the file."},
      {"a block inside the directory", [&](TBytes& b) { PutCardinal(b, first + 4, 44); },
       "The data of table " + tag(first) + " lies inside the WOFF header or table directory."},
  };
  for (const TCase& c : cases) {
    TBytes bad = woff;
    c.Damage(bad);
    EXPECT_EQ(ReadError(bad), c.Message) << c.Name;
  }
}

// --- WOFF2

TEST_F(SmallWebFont, Woff2ReadBackHasNoChecksumsAndTheSourceGlyphs) {
  const TBytes woff2 = Web(2);
  TSimpleTrueTypeFont back = ReadBack(woff2);
  ASSERT_GT(back.Tables().Count(), 10);
  for (int i = 0; i < back.Tables().Count(); ++i) EXPECT_EQ(back.Tables()[i].Entry.CheckSum, 0u);
  test::WriteFileBytes(Path("back.woff2"), woff2);
  test::ImportWoff(Path("back.woff2"), Path("back.ttf"));
  test::ExpectSameFont(fFont, Path("back.ttf"));
}

// A signed font: WOFF2 leaves the signature out and marks head as
// transformed (flags bit 11), every other table as it was; WOFF 1.0 keeps
// both byte for byte.
TEST_F(SmallWebFont, Woff2DropsTheSignatureAndMarksHead) {
  TSimpleTrueTypeFont font;
  font.LoadFromFile(fFont);
  TTrueTypeTableInfo& signature = font.Tables().Add();
  signature.Entry.Tag = TTag("DSIG").ToCardinal();
  for (const uint8_t b : {0, 0, 0, 1, 0, 0, 0, 0}) WriteByte(signature.fStream, b);  // version 1, no signatures
  font.SetHeaderFields(0x00010000, static_cast<uint16_t>(font.Tables().Count()));
  font.SaveToFile(Path("signed.ttf"));
  const TBytes head = StreamBytes(font.Tables().GetTableByTag(TTag("head"))->fStream);
  ASSERT_EQ(head[16] & 0x08, 0) << "the source is not marked";

  TWOFFExporter exporter;
  exporter.LoadTTFFromFile(Path("signed.ttf"));
  TMemoryStream woff2;
  exporter.SaveWOFFToStreamWoff2(woff2);
  const TBytes web2 = woff2.Bytes();
  EXPECT_EQ((web2[12] << 8) | web2[13], font.Tables().Count() - 1) << "numTables";
  TSimpleTrueTypeFont back = ReadBack(web2);
  EXPECT_EQ(back.Tables().Count(), font.Tables().Count() - 1);
  EXPECT_EQ(back.Tables().GetTableByTag(TTag("DSIG")), nullptr);
  TBytes marked = head;
  marked[16] |= 0x08;
  EXPECT_EQ(StreamBytes(back.Tables().GetTableByTag(TTag("head"))->fStream), marked);
  test::WriteFileBytes(Path("signed.woff2"), web2);
  test::ExpectSameFont(Path("signed.ttf"), Path("signed.woff2"));
  test::ExpectSanitized(Path("signed.woff2"));

  TMemoryStream woff;
  exporter.SaveWOFFToStreamWoff(woff);
  TSimpleTrueTypeFont back1 = ReadBack(woff.Bytes());
  ASSERT_NE(back1.Tables().GetTableByTag(TTag("DSIG")), nullptr);
  EXPECT_TRUE(SameMemoryStreams(back1.Tables().GetTableByTag(TTag("DSIG"))->fStream, signature.fStream));
  EXPECT_EQ(StreamBytes(back1.Tables().GetTableByTag(TTag("head"))->fStream), head);
}

// A table directory that names a tag twice (a second, shorter head; a
// second glyf) is refused by name: WOFF2 holds each tag once, and the
// writer read the first head's 54 bytes from the second.
TEST_F(SmallWebFont, Woff2RefusesATagNamedTwice) {
  for (const char* tag : {"head", "glyf"}) {
    TSimpleTrueTypeFont font;
    font.LoadFromFile(fFont);
    TTrueTypeTableInfo& second = font.Tables().Add();
    second.Entry.Tag = TTag(tag).ToCardinal();
    for (int k = 0; k < 30; ++k) WriteByte(second.fStream, 0);
    font.SetHeaderFields(0x00010000, static_cast<uint16_t>(font.Tables().Count()));
    font.SaveToFile(Path("twice.ttf"));
    TWOFFExporter exporter;
    exporter.LoadTTFFromFile(Path("twice.ttf"));
    TMemoryStream woff2;
    EXPECT_EQ(test::ExceptionMessage([&] { exporter.SaveWOFFToStreamWoff2(woff2); }),
              std::string("The font has more than one \"") + tag + "\" table.");
  }
}

// The first bytes of a font file, to feed brotli.
TBytes DejaVuSansBytes(size_t aCount) {
  const std::string source = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (source.empty()) return {};
  TBytes bytes = test::ReadFileBytes(source);
  bytes.resize(aCount);
  return bytes;
}

// The bytes a brotli stream decodes to, or nothing when it does not decode.
std::optional<TBytes> BrotliDecoded(const TBytes& aPacked, size_t aMaxSize) {
  TBytes back(aMaxSize + 16);
  size_t size = back.size();
  if (BrotliDecoderDecompress(aPacked.size(), aPacked.data(), &size, back.data()) != BROTLI_DECODER_RESULT_SUCCESS)
    return std::nullopt;
  back.resize(size);
  return back;
}

// The data block fed to brotli in pieces where they lie (cut across
// brotli's input blocks of 2^16 and 2^17 bytes, one piece empty) is the
// stream of the same bytes in one buffer, and decodes to them.
TEST(WOFF2DataBlock, PiecesCompressAsTheirBytesInOneBuffer) {
  const TBytes bytes = DejaVuSansBytes(160000);
  ASSERT_FALSE(bytes.empty());
  const std::vector<TWOFF2Piece> pieces{{bytes.data(), 54},
                                        {bytes.data() + 54, 0},
                                        {bytes.data() + 54, 131000},
                                        {bytes.data() + 131054, bytes.size() - 131054}};
  const TBytes packed = CompressWOFF2Data(pieces);
  ASSERT_FALSE(packed.empty());
  EXPECT_EQ(packed, CompressWOFF2Data(bytes.data(), bytes.size()));
  EXPECT_EQ(BrotliDecoded(packed, bytes.size()), bytes);
}

// Parts compressed apart and stitched are one stream that decodes to the
// pieces' bytes, however they are cut: a first part of one piece, a middle
// of several across brotli's blocks, an empty piece at a cut, a last part
// of one small piece. Cuts out of order give no stream.
TEST(WOFF2DataBlock, PartsCompressedApartAreOneStream) {
  const TBytes bytes = DejaVuSansBytes(200000);
  ASSERT_FALSE(bytes.empty());
  const std::vector<TWOFF2Piece> pieces{{bytes.data(), 20000},
                                        {bytes.data() + 20000, 0},
                                        {bytes.data() + 20000, 90000},
                                        {bytes.data() + 110000, 89000},
                                        {bytes.data() + 199000, 1000}};
  const std::vector<std::vector<size_t>> cases = {{0, 5}, {0, 1, 5}, {0, 2, 4, 5}, {0, 1, 2, 3, 4, 5}};
  for (const std::vector<size_t>& cuts : cases) {
    const TBytes packed = CompressWOFF2Parts(pieces, cuts);
    ASSERT_FALSE(packed.empty()) << cuts.size() - 1 << " parts";
    EXPECT_EQ(BrotliDecoded(packed, bytes.size()), bytes) << cuts.size() - 1 << " parts";
  }
  EXPECT_TRUE(CompressWOFF2Parts(pieces, std::vector<size_t>{0, 3, 2, 5}).empty());
  EXPECT_TRUE(CompressWOFF2Parts(pieces, std::vector<size_t>{0, 4}).empty());
}

TEST_F(SmallWebFont, Woff2KeepsGlyfWhenTheTransformIsLarger) {
  const std::string source = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const test::TProcessResult r = test::RunWoffPeer({"longglyph", source, Path("long.ttf")});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  TWOFFExporter exporter;
  exporter.LoadTTFFromFile(Path("long.ttf"));
  exporter.SaveWOFFToFileWoff2(Path("long.woff2"));
  EXPECT_FALSE(exporter.GlyfTransformed());
  const test::TProcessResult dir = test::RunWoffPeer({"directory", Path("long.woff2")});
  ASSERT_EQ(dir.ExitCode, 0) << dir.Errors;
  EXPECT_NE(dir.Output.find("glyf 202 "), std::string::npos) << dir.Output;
  EXPECT_NE(dir.Output.find("loca 203 "), std::string::npos) << dir.Output;
  EXPECT_EQ(dir.Output.find("glyf 202 " + std::to_string(0)), std::string::npos);
  test::ImportWoff(Path("long.woff2"), Path("back.ttf"));
  test::ExpectSameFont(Path("long.ttf"), Path("back.ttf"));
}

// A glyph record the transform cannot read whole (its last contour ends at
// a point far past the data it holds): glyf and loca go as they are, byte
// for byte, and the rest of the font with them.
TEST_F(SmallWebFont, Woff2KeepsGlyfWithAGlyphItCannotRead) {
  TSimpleTrueTypeFont font;
  font.LoadFromFile(fFont);
  TMemoryStream& glyf = font.Tables().GetTableByTag(TTag("glyf"))->fStream;
  TMemoryStream& loca = font.Tables().GetTableByTag(TTag("loca"))->fStream;
  TMemoryStream& head = font.Tables().GetTableByTag(TTag("head"))->fStream;
  const TBytes headBytes = StreamBytes(head);
  const bool longOffsets = headBytes[50] != 0 || headBytes[51] != 0;
  TBytes glyfBytes = StreamBytes(glyf);
  const TBytes locaBytes = StreamBytes(loca);
  const auto offset = [&](size_t i) {
    return longOffsets ? Cardinal(locaBytes, 4 * i) : 2u * ((locaBytes[2 * i] << 8) | locaBytes[2 * i + 1]);
  };
  size_t broken = 0;
  for (size_t i = 0; offset(i + 1) <= glyfBytes.size() && broken == 0; ++i)
    if (offset(i + 1) > offset(i) && glyfBytes[offset(i)] < 0x80 && (glyfBytes[offset(i)] | glyfBytes[offset(i) + 1]))
      broken = i + 1;
  ASSERT_NE(broken, 0u) << "no simple glyph";
  const size_t at = offset(broken - 1);
  const size_t contours = (glyfBytes[at] << 8) | glyfBytes[at + 1];
  glyfBytes[at + 10 + 2 * contours - 2] = 0xFF;  // the last end point
  glyfBytes[at + 10 + 2 * contours - 1] = 0xF0;
  glyf.Clear();
  glyf.WriteBuffer(glyfBytes.data(), glyfBytes.size());
  font.SetHeaderFields(0x00010000, static_cast<uint16_t>(font.Tables().Count()));
  font.SaveToFile(Path("broken.ttf"));

  TWOFFExporter exporter;
  exporter.LoadTTFFromFile(Path("broken.ttf"));
  TMemoryStream out;
  exporter.SaveWOFFToStreamWoff2(out);
  EXPECT_FALSE(exporter.GlyfTransformed());
  TSimpleTrueTypeFont back = ReadBack(out.Bytes());
  EXPECT_EQ(StreamBytes(back.Tables().GetTableByTag(TTag("glyf"))->fStream), glyfBytes);
  EXPECT_EQ(StreamBytes(back.Tables().GetTableByTag(TTag("loca"))->fStream), locaBytes);
  EXPECT_EQ(back.Tables().Count(), font.Tables().Count());
}

TEST_F(SmallWebFont, AbortEndsTheConversion) {
  TWOFFExporter exporter;
  exporter.LoadTTFFromFile(fFont);
  exporter.Abort();
  TMemoryStream out;
  EXPECT_THROW(exporter.SaveWOFFToStreamWoff2(out), EWOFFExportAborted);
  EXPECT_THROW(exporter.SaveWOFFToStreamWoff(out), EWOFFExportAborted);
}

// A hand-made WOFF2 file: its directory entries and the bytes the brotli
// stream holds.
struct TEntry {
  const char* Tag;
  int Version;
  uint32_t OrigLength;
  int64_t TransformLength;  // -1: none
};

TBytes MakeWoff2(uint32_t aFlavor, const std::vector<TEntry>& aEntries, const TBytes& aData) {
  TMemoryStream s;
  s.SetSize(48);
  s.SetPosition(48);
  for (const TEntry& e : aEntries) {
    const int index = FindWOFF2KnownTag(TTag(e.Tag));
    WriteByte(s, static_cast<uint8_t>(index | (e.Version << 6)));
    if (index == 63) WriteTag(s, TTag(e.Tag));
    WriteUIntBase128(s, e.OrigLength);
    if (e.TransformLength >= 0) WriteUIntBase128(s, static_cast<uint32_t>(e.TransformLength));
  }
  size_t packedSize = BrotliEncoderMaxCompressedSize(aData.size()) + 16;
  TBytes packed(packedSize);
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, aData.size(), aData.data(), &packedSize, packed.data()));
  s.WriteBuffer(packed.data(), packedSize);
  PadStreamToAlignment(s, 4);
  TBytes bytes = s.Bytes();
  PutCardinal(bytes, 0, 0x774F4632);
  PutCardinal(bytes, 4, aFlavor);
  PutCardinal(bytes, 8, static_cast<uint32_t>(bytes.size()));
  bytes[13] = static_cast<uint8_t>(aEntries.size());
  PutCardinal(bytes, 16, 100000);
  PutCardinal(bytes, 20, static_cast<uint32_t>(packedSize));
  return bytes;
}

// A transformed glyf of one glyph: the header, then the streams given.
TBytes TransformedGlyf(const TBytes& aContours, const TBytes& aComposite, const TBytes& aBitmapAndBoxes) {
  TMemoryStream s;
  WriteBigEndianWord(s, 0);
  WriteBigEndianWord(s, 0);
  WriteBigEndianWord(s, 1);  // numGlyphs
  WriteBigEndianWord(s, 0);  // short loca
  for (size_t size : {aContours.size(), size_t{0}, size_t{0}, size_t{0}, aComposite.size(), aBitmapAndBoxes.size(),
                      size_t{0}})
    WriteBigEndianCardinal(s, static_cast<uint32_t>(size));
  for (const TBytes* b : {&aContours, &aComposite, &aBitmapAndBoxes})
    if (!b->empty()) s.WriteBuffer(b->data(), b->size());
  return s.Bytes();
}

TEST(WOFF2Refusals, EachRefusalHasItsMessage) {
  const TBytes component = {0x00, 0x02, 0x00, 0x00, 0x05, 0x05};  // xy offsets, glyph 0
  const TBytes noBox = {0, 0, 0, 0};
  const TBytes compositeGlyf = TransformedGlyf({0xFF, 0xFF}, component, noBox);
  const TBytes badCount = TransformedGlyf({0xFF, 0xFE}, {}, noBox);
  const uint32_t ttf = 0x00010000;
  const TBytes six(6, 0);
  const struct {
    const char* What;
    TBytes Web;
    const char* Message;
  } cases[] = {
      {"collection", MakeWoff2(0x74746366, {{"head", 0, 6, -1}}, six), "WOFF2 collections not supported"},
      {"hmtx transformed", MakeWoff2(ttf, {{"hmtx", 1, 6, 6}}, six), "Transformed hmtx table not yet supported"},
      {"loca untransformed",
       MakeWoff2(ttf, {{"glyf", 0, 12, static_cast<int64_t>(compositeGlyf.size())}, {"loca", 3, 4, -1}},
                 [&] {
                   TBytes d = compositeGlyf;
                   d.insert(d.end(), 4, 0);
                   return d;
                 }()),
       "Invalid transformed table combination"},
      {"glyf untransformed", MakeWoff2(ttf, {{"glyf", 3, 6, -1}, {"loca", 0, 4, 0}}, six),
       "Invalid transformed table combination"},
      {"composite without box",
       MakeWoff2(ttf, {{"glyf", 0, 20, static_cast<int64_t>(compositeGlyf.size())}, {"loca", 0, 4, 0}}, compositeGlyf),
       "Bounding Box required for composite glyphs"},
      {"contour count -2",
       MakeWoff2(ttf, {{"glyf", 0, 20, static_cast<int64_t>(badCount.size())}, {"loca", 0, 4, 0}}, badCount),
       "Invalid nContour value"},
      {"short data", MakeWoff2(ttf, {{"head", 0, 60, -1}}, six), "Compressed size does not match decompressed size"},
      {"sfnt", TBytes{0, 1, 0, 0, 0, 0, 0, 0}, "Not a valid WOFF file"},
      {"empty", TBytes{}, "Not a valid WOFF file"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadError(c.Web), c.Message) << c.What;
}

TEST(WOFF2Refusals, AFailedReadKeepsTheFontRead) {
  const TBytes six(6, 0);
  TWOFFImporter importer;
  const TBytes good = MakeWoff2(0x00010000, {{"zzzz", 0, 6, -1}}, six);
  TReadOnlyMemoryStream in(good.data(), static_cast<int64_t>(good.size()));
  importer.LoadWOFFFromStream(in);
  const TBytes bad = MakeWoff2(0x74746366, {{"head", 0, 6, -1}}, six);
  TReadOnlyMemoryStream badIn(bad.data(), static_cast<int64_t>(bad.size()));
  EXPECT_THROW(importer.LoadWOFFFromStream(badIn), EWOFFException);
  EXPECT_EQ(importer.WoffVersion(), 2);
  ASSERT_EQ(importer.FontLight().Tables().Count(), 1);
  EXPECT_EQ(importer.FontLight().Tables()[0].TableTag().ToString(), "zzzz");
}

// --- malformed input

TEST_F(SmallWebFont, TruncatedAndCorruptedWebFontsAreRefusedCleanly) {
  for (int version : {1, 2}) {
    const TBytes web = Web(version);
    const int read = test::ReadMutations(web, 40 + static_cast<uint32_t>(version), [](const TBytes& aBytes) {
      TWOFFImporter importer;
      TReadOnlyMemoryStream in(aBytes.data(), static_cast<int64_t>(aBytes.size()));
      importer.LoadWOFFFromStream(in);
      TMemoryStream sfnt;
      importer.SaveTTFToStream(sfnt);
    });
    EXPECT_GT(read, 0) << "WOFF " << version;
  }
}

}  // namespace
}  // namespace vf
