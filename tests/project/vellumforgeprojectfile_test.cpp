// The project container: round trips of plain and compressed blocks judged by
// an independent Python reader, the chunk layout at its size thresholds, the
// newer-version questions, and damaged containers that are refused with the
// container's own messages.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "platform/mainthreadqueue.h"
#include "project/vellumforgeprojectfile.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/mutation.h"
#include "support/peers.h"

// The one source file of the project tests with the guarded allocation functions.
#include "support/allocationguard.inc"

namespace vf::test {
namespace {

using TBytes = std::vector<uint8_t>;

TBlockTagRec BlockTag(const char* aName) { return TBlockTagRec::FromName(aName); }

// Rewinds first, so the result is the whole stream wherever its position was left, and leaves the
// position at the end. An empty stream gives an empty vector without a read, because data() of an
// empty vector may be null.
TBytes StreamBytes(TStream& aStream) {
  TBytes bytes(static_cast<size_t>(aStream.Size()));
  aStream.SetPosition(0);
  if (!bytes.empty()) aStream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// Both setters copy the value's bytes as the machine holds them, so the result is little-endian on
// a little-endian machine. They check no bounds: the whole field must already lie within aBytes.
void SetLe32At(TBytes& aBytes, size_t aAt, uint32_t aValue) { std::memcpy(aBytes.data() + aAt, &aValue, 4); }
void SetLe16At(TBytes& aBytes, size_t aAt, uint16_t aValue) { std::memcpy(aBytes.data() + aAt, &aValue, 2); }

struct TBlockData {
  const char* fTag;
  TBytes fData;
};

// A container written by the container itself from the blocks, in order.
TBytes WriteContainer(const std::vector<TBlockData>& aBlocks, uint32_t aSeed = 1) {
  // Declared before the container, so the streams outlive it. Each stream has its own allocation,
  // which keeps the references given to AddFileFromStream good when the vector grows.
  std::vector<std::unique_ptr<TMemoryStream>> sources;
  TVellumforgeProjectFile file;
  // A fixed seed gives the same chunk order on each run, so a failing layout can be reproduced.
  file.SetRandomSeed(aSeed);
  for (const TBlockData& b : aBlocks) {
    sources.push_back(std::make_unique<TMemoryStream>(b.fData));
    file.AddFileFromStream(BlockTag(b.fTag), *sources.back());
  }
  TMemoryStream out;
  file.SaveToStream(out);
  file.Close();
  return out.Bytes();
}

// Text-like bytes that compress, from a seed.
TBytes TextBytes(size_t aSize, uint32_t aSeed) {
  // The same size and seed give the same bytes on each call, since the output of std::mt19937 is
  // fixed by the standard. Tests rely on this when they build the expected data again instead of
  // keeping it.
  static const char* words[] = {"glyph ", "anchor ", "kern ", "master ", "contour ", "point ", "lookup "};
  std::mt19937 random(aSeed);
  TBytes out;
  while (out.size() < aSize) {
    const char* w = words[random() % std::size(words)];
    out.insert(out.end(), w, w + std::strlen(w));
    out.push_back(static_cast<uint8_t>('0' + random() % 10));
  }
  // The loop adds whole words and runs past the size; the cut makes the length exact, often in the
  // middle of a word.
  out.resize(aSize);
  return out;
}

size_t DeflatedSize(const TBytes& aData) {
  // For compress2 this variable is the room in the buffer on entry and the length of the stream on
  // return, so the value returned below is the real compressed size.
  uLongf size = compressBound(static_cast<uLong>(aData.size()));
  TBytes packed(size);
  compress2(packed.data(), &size, aData.data(), static_cast<uLong>(aData.size()), Z_DEFAULT_COMPRESSION);
  return size;
}

// Random bytes whose zlib stream at the default level is exactly aTarget
// bytes long: random data is stored, so the size follows the input's length
// but for the few bytes of each stored block's header.
TBytes BytesDeflatingTo(size_t aTarget) {
  // Some lengths cannot be hit with a given input: where one more byte also opens a new stored
  // block, the compressed size jumps past the target. Another seed then gets its turn.
  for (uint32_t seed = 7; seed < 12; ++seed) {
    std::mt19937 random(seed);
    TBytes pool(aTarget + 1024);
    for (uint8_t& b : pool) b = static_cast<uint8_t>(random());
    // A zlib stream with a single stored block is 11 bytes longer than its data: 2 of header, 5
    // for the block and 4 of checksum. For a target of 600 the search starts at 589 bytes and, if
    // they are stored as one block, ends at once. Targets below 11 never enter the loop.
    int64_t length = static_cast<int64_t>(aTarget) - 11;
    // The step limit ends a search that swings between two lengths, and the range check keeps the
    // copy below within the pool.
    for (int step = 0; step < 40 && length >= 0 && length <= static_cast<int64_t>(pool.size()); ++step) {
      const TBytes data(pool.begin(), pool.begin() + length);
      // Signed on purpose: more stored blocks make the stream longer than the target, and the
      // negative difference then shortens the input for the next step.
      const int64_t diff = static_cast<int64_t>(aTarget) - static_cast<int64_t>(DeflatedSize(data));
      if (diff == 0) return data;
      length += diff;
    }
  }
  // ADD_FAILURE records the failure but does not return, so callers still get the empty vector and
  // have to cope with it; CheckChunkLayout stops on it.
  ADD_FAILURE() << "no input deflates to " << aTarget << " bytes";
  return {};
}

// One directory entry, in the order of its fields in the file but not with their packing: there it
// takes 17 bytes, here the compiler may pad it. fSize counts the stored bytes, which for a
// compressed block include the chunk fields, and fOffset counts from the start of the container.
struct TEntry {
  uint32_t fTag, fCrc;
  uint8_t fFlags;
  uint32_t fSize, fOffset;
};
TEntry EntryAt(const TBytes& aFile, int aIndex) {
  // The entries follow the 20-byte header without gaps, so entry 2 starts at 20 + 34 = 54, its
  // flags at 62 and its offset field at 67.
  const size_t at = 20 + 17 * static_cast<size_t>(aIndex);
  return {Le32At(aFile, at), Le32At(aFile, at + 4), aFile[at + 8], Le32At(aFile, at + 9), Le32At(aFile, at + 13)};
}

// What one read gave. When the load itself raises, fRaised has the message while fOk stays false
// and fLastError empty; a plain refusal leaves fRaised empty.
struct TReadResult {
  bool fOk = false;
  std::string fLastError;
  std::string fRaised;
};
TReadResult ReadContainerBytes(const TBytes& aBytes, std::vector<TBytes>* aBlocks = nullptr,
                               const std::vector<const char*>& aTags = {}) {
  TReadResult r;
  // The stream is declared before the container so that it is still there when the container is
  // closed and destroyed.
  TMemoryStream s(aBytes);
  TVellumforgeProjectFile file;
  try {
    r.fOk = file.LoadFromStream(s);
    r.fLastError = file.LastError();
    // The blocks are fetched even after a false result, because the damage tests check which
    // blocks survive. After a load that raised, nothing is added, so callers must not index
    // aBlocks before they know that the load came through.
    if (aBlocks)
      for (const char* tag : aTags) {
        TStream* data = file.GetStream(BlockTag(tag));
        // A null stream, for an unknown tag or a dropped block, becomes an empty entry, which
        // keeps aBlocks in step with aTags. A block that is really empty looks the same here.
        aBlocks->push_back(data ? StreamBytes(*data) : TBytes{});
      }
  } catch (const Exception& e) {
    r.fRaised = e.what();
  }
  // Placed after the handler, so the container is closed on the normal path and after a caught
  // exception alike.
  file.Close();
  return r;
}

// The order matters: tests use the index here as the index in the directory as well. The first two
// blocks are stored compressed and the last two plain, so one container covers both ways. The data
// is built on the first call and shared from then on.
const std::vector<TBlockData>& FourBlocks() {
  static const std::vector<TBlockData> blocks = {
      {"META", TextBytes(3000, 1)},
      {"FONT", TextBytes(60000, 2)},
      {"XPRT", TextBytes(500, 3)},
      {"PSET", TextBytes(120, 4)},
  };
  return blocks;
}

TEST(ProjectFile, FourBlocksReadBackByteIdentical) {
  const TBytes file = WriteContainer(FourBlocks());
  std::vector<TBytes> read;
  const TReadResult r = ReadContainerBytes(file, &read, {"META", "FONT", "XPRT", "PSET"});
  // Has to be an ASSERT: a load that raised leaves read empty, and the loop below would index past
  // its end.
  ASSERT_TRUE(r.fOk) << r.fLastError << r.fRaised;
  for (size_t i = 0; i < FourBlocks().size(); ++i) EXPECT_EQ(read[i], FourBlocks()[i].fData) << FourBlocks()[i].fTag;
  // The header: signature, format 20.0, four blocks; compressed META and
  // FONT, plain XPRT and PSET stored as they are, without gaps.
  EXPECT_EQ(0, std::memcmp(file.data(), "\x89VFP\r\n\x1a\n", 8));
  // The shifts bind before the bitwise or, so each line joins two bytes into a little-endian
  // number: major version at 12, minor at 14.
  EXPECT_EQ(file[12] | file[13] << 8, 20);
  EXPECT_EQ(file[14] | file[15] << 8, 0);
  EXPECT_EQ(Le32At(file, 16), 4u);
  // The first block starts right behind the directory, at 20 + 68 = 88. Adding up the stored sizes
  // then predicts each later offset, and a gap or an overlap would show at the next entry.
  uint32_t offset = 20 + 4 * 17;
  for (int i = 0; i < 4; ++i) {
    const TEntry e = EntryAt(file, i);
    EXPECT_EQ(e.fTag, BlockTag(FourBlocks()[static_cast<size_t>(i)].fTag).Tag);
    EXPECT_EQ(e.fFlags, i < 2 ? 1 : 0);
    EXPECT_EQ(e.fOffset, offset);
    offset += e.fSize;
  }
  // Nothing may follow the last block, so the sum has to end at the file's size.
  EXPECT_EQ(offset, file.size());
  EXPECT_EQ(EntryAt(file, 2).fSize, 500u);
}

TEST(ProjectFile, PythonReaderAgrees) {
  TScratch scratch("projectfile_peer");
  const std::string path = scratch.fPath + "/four.vfp";
  {
    std::vector<std::unique_ptr<TMemoryStream>> sources;
    TVellumforgeProjectFile file;
    for (const TBlockData& b : FourBlocks()) {
      sources.push_back(std::make_unique<TMemoryStream>(b.fData));
      file.AddFileFromStream(BlockTag(b.fTag), *sources.back());
    }
    // The container is saved and closed within this scope, so the Python process opens a finished
    // file.
    file.SaveToFile(path);
    file.Close();
  }
  const TProcessResult r = RunPython(FixtureText("projectfile_peer.py"), {path, scratch.fPath});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_NE(r.Output.find("format 20.0 blocks 4"), std::string::npos) << r.Output;
  EXPECT_EQ(r.Output.find("crc-bad"), std::string::npos) << r.Output;
  for (size_t i = 0; i < FourBlocks().size(); ++i) {
    // The peer script writes each block to the scratch folder under its index and tag, for example
    // 0_META.bin, so the data itself is compared as well as the report.
    const std::string name = scratch.fPath + "/" + std::to_string(i) + "_" + FourBlocks()[i].fTag + ".bin";
    EXPECT_EQ(ReadFileBytes(name), FourBlocks()[i].fData) << name;
  }
}

// A block of many megabytes is deflated in pieces side by side; the pieces
// make one zlib stream that our reader and the Python reader both inflate.
TEST(ProjectFile, ABigBlockDeflatedInPiecesReadsBackHereAndInPython) {
  const TBytes big = TextBytes(9'500'000, 7);
  TScratch scratch("projectfile_pieces");
  const std::string path = scratch.fPath + "/big.vfp";
  {
    TMemoryStream source(big);
    TVellumforgeProjectFile file;
    file.AddFileFromStream(BlockTag("FONT"), source);
    file.SaveToFile(path);
    file.Close();
  }
  TVellumforgeProjectFile reader;
  ASSERT_TRUE(reader.LoadFromFile(path)) << reader.LastError();
  TStream* data = reader.GetStream(BlockTag("FONT"));
  ASSERT_NE(data, nullptr);
  // The stream belongs to the open reader, so it is copied and compared before Close.
  EXPECT_TRUE(StreamBytes(*data) == big);
  reader.Close();
  // As small as one pass at the same level would make it, within a per cent.
  uLongf oneBound = compressBound(static_cast<uLong>(big.size()));
  TBytes one(oneBound);
  ASSERT_EQ(compress2(one.data(), &oneBound, big.data(), static_cast<uLong>(big.size()), Z_DEFAULT_COMPRESSION), Z_OK);
  const TBytes file = ReadFileBytes(path);
  // The allowance of one per cent has to cover the cost of the separate pieces and also the
  // header, the directory entry and the list of chunk indices, which the single-pass stream does
  // not have.
  EXPECT_LT(static_cast<double>(file.size()), 1.01 * static_cast<double>(oneBound));

  const TProcessResult r = RunPython(FixtureText("projectfile_peer.py"), {path, scratch.fPath});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output.find("crc-bad"), std::string::npos) << r.Output;
  EXPECT_TRUE(ReadFileBytes(scratch.fPath + "/0_FONT.bin") == big);
}

// Two fonts are compared through their saved form: the font read back from the container is saved
// again, and its bytes must match those of the first save. Data lost in saving the first font,
// however, would be missing from both sides and go unnoticed.
TEST(ProjectFile, RealFontBlockRoundTrip) {
  const std::string path = SystemFont("truetype/dejavu/DejaVuSansMono.ttf");
  ASSERT_FALSE(path.empty()) << "fonts-dejavu-core is not installed";
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.ImportFromFile(path);
  TMemoryStream block;
  font.SaveToProjectStreamEx(block);
  const TBytes fontBlock = block.Bytes();

  TScratch scratch("projectfile_font");
  const std::string file = scratch.fPath + "/font.vfp";
  {
    TVellumforgeProjectFile writer;
    // The callback writes the block straight into the stream it is given, and returns true for
    // success. It holds font by reference, so the font has to outlive the writer.
    writer.AddFileFromCallback(BlockTag("FONT"), [&](const TBlockTagRec&, TStream& aStream) {
      font.SaveToProjectStreamEx(aStream);
      return true;
    });
    writer.SaveToFile(file);
    writer.Close();
  }
  TVellumforgeProjectFile reader;
  ASSERT_TRUE(reader.LoadFromFile(file)) << reader.LastError();
  TStream* data = reader.GetStream(BlockTag("FONT"));
  ASSERT_NE(data, nullptr);
  TFontContainer loaded;
  loaded.LoadFromProjectStreamEx(*data);
  reader.Close();
  TMemoryStream again;
  loaded.SaveToProjectStreamEx(again);
  EXPECT_EQ(again.Bytes(), fontBlock);

  const TProcessResult r = RunPython(FixtureText("projectfile_peer.py"), {file, scratch.fPath});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_NE(r.Output.find("0 FONT 1 "), std::string::npos) << r.Output;
  EXPECT_EQ(r.Output.find("crc-bad"), std::string::npos) << r.Output;
  EXPECT_EQ(ReadFileBytes(scratch.fPath + "/0_FONT.bin"), fontBlock);
}

// The sizes come in pairs around each step, the last one below it and the first one on it: 10239
// still gives 1024 and 10240 already 2048. A comparison that is off by one fails on one side of a
// pair.
TEST(ProjectFile, ChunkSizeThresholds) {
  const struct {
    int64_t fSize;
    uint32_t fChunk;
  } cases[] = {{0, 1024},        {10239, 1024},   {10240, 2048},     {51199, 2048},   {51200, 8192},
               {102399, 8192},   {102400, 32768}, {1023999, 32768},  {1024000, 524288}};
  for (const auto& c : cases) EXPECT_EQ(ChunkSizeFor(c.fSize), c.fChunk) << c.fSize;
}

// A compressed block of exactly aCompressed bytes of zlib data: its stored
// layout, and that it reads back.
void CheckChunkLayout(size_t aCompressed, uint32_t aChunk, uint32_t aCount, uint32_t aLast) {
  const TBytes data = BytesDeflatingTo(aCompressed);
  ASSERT_FALSE(data.empty());
  const TBytes file = WriteContainer({{"FONT", data}}, 3);
  const TEntry e = EntryAt(file, 0);
  // The chunk data is preceded by the count and the chunk size, 4 bytes each, and by one 4-byte
  // index per chunk. For 10239 compressed bytes in 10 chunks that makes 10239 + 8 + 40 = 10287.
  EXPECT_EQ(e.fSize, aCompressed + 8 + 4 * aCount);
  EXPECT_EQ(Le32At(file, e.fOffset), aCount);
  EXPECT_EQ(Le32At(file, e.fOffset + 4), aChunk);
  EXPECT_EQ(Le32At(file, e.fOffset + 8 + 4 * (aCount - 1)), aCount - 1) << "the short chunk is stored last";
  // What is left after the fields and the full chunks is the length of the last chunk: 10287 - 8 -
  // 40 - 9216 = 1023 for the first case.
  EXPECT_EQ(e.fSize - 8 - 4 * aCount - (aCount - 1) * aChunk, aLast);
  std::vector<TBytes> read;
  ASSERT_TRUE(ReadContainerBytes(file, &read, {"FONT"}).fOk);
  // Comparing the data as well shows that the reader undoes the shuffled order, which the layout
  // checks alone would not tell.
  EXPECT_EQ(read[0], data);
}

TEST(ProjectFile, ChunkLayoutAtTheThresholds) {
  // The sizes are those of the zlib stream, not of the input, since the chunk size is chosen after
  // compression.
  CheckChunkLayout(10239, 1024, 10, 10239 - 9 * 1024);
  CheckChunkLayout(10240, 2048, 5, 2048);  // an exact multiple: a full last chunk
  CheckChunkLayout(600, 1024, 1, 600);     // one chunk: n = 1, order [0]
  CheckChunkLayout(12288, 2048, 6, 2048);
}

// One byte more changes the layout from 32 chunks, the last with 8191 bytes, to 2 chunks, the last
// with 499712.
TEST(ProjectFile, ChunkLayoutAtTheMegabyteThreshold) {
  CheckChunkLayout(1023999, 32768, 32, 1023999 - 31 * 32768);
  CheckChunkLayout(1024000, 524288, 2, 1024000 - 524288);
}

// No chunk has a stored length of its own. A reader can find the chunks only if they are all full
// up to the last stored one, so a short chunk must never be moved forward.
TEST(ProjectFile, ShuffleKeepsTheLastChunkLast) {
  TVellumforgeProjectFile file;
  file.SetRandomSeed(11);
  for (uint32_t n : {1u, 2u, 3u, 40u}) {
    std::vector<uint32_t> order = file.ShuffleChunkIndices(n);
    ASSERT_EQ(order.size(), n);
    EXPECT_EQ(order.back(), n - 1);
    // Sorted, the list must read 0 to n - 1, which proves that no index is missing or repeated,
    // whatever the shuffle did.
    std::sort(order.begin(), order.end());
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(order[i], i);
  }
}

// Adding by callback takes a second block with the same tag, while adding from a stream refuses
// it. Looking up the tag then finds the block that was added first.
TEST(ProjectFile, FirstOfTwoEqualTagsAndDuplicateChecks) {
  TVellumforgeProjectFile writer;
  writer.AddFileFromCallback(BlockTag("XPRT"), [](const TBlockTagRec&, TStream& s) {
    s.WriteBuffer("first", 5);
    return true;
  });
  writer.AddFileFromCallback(BlockTag("XPRT"), [](const TBlockTagRec&, TStream& s) {
    s.WriteBuffer("second", 6);
    return true;
  });
  TMemoryStream other;
  EXPECT_EQ(ExceptionMessage([&] { writer.AddFileFromStream(BlockTag("XPRT"), other); }),
            "A file with tag \"XPRT\" already exists!");
  TMemoryStream out;
  writer.SaveToStream(out);
  writer.Close();
  std::vector<TBytes> read;
  // NONE is not in the container. Asking for it is no error: the load stays good and the entry
  // comes back empty.
  ASSERT_TRUE(ReadContainerBytes(out.Bytes(), &read, {"XPRT", "NONE"}).fOk);
  EXPECT_EQ(read[0], (TBytes{'f', 'i', 'r', 's', 't'}));
  EXPECT_TRUE(read[1].empty());
}

// The container is written behind six bytes of other data. Read from the very start it is refused,
// as the signature is not there; with the six bytes cut off it reads, which shows that its offsets
// count from its own start and not from that of the stream.
TEST(ProjectFile, NonZeroStartReadsThroughAStreamOfItsOwn) {
  TMemoryStream s;
  s.WriteBuffer("prefix", 6);
  TVellumforgeProjectFile writer;
  TMemoryStream data(TBytes{1, 2, 3});
  writer.AddFileFromStream(BlockTag("PSET"), data);
  writer.SaveToStream(s);
  writer.Close();
  const TBytes all = s.Bytes();
  EXPECT_FALSE(ReadContainerBytes(all).fOk);
  std::vector<TBytes> read;
  ASSERT_TRUE(ReadContainerBytes(TBytes(all.begin() + 6, all.end()), &read, {"PSET"}).fOk);
  EXPECT_EQ(read[0], (TBytes{1, 2, 3}));
}

// --- the newer-version questions

struct NewerVersion : ::testing::Test {
  // The handler is shared by the whole process, and the one set by Answer points to this fixture.
  // Left in place, it would be called after the fixture is gone.
  void TearDown() override { SetNewerProjectVersionHandler(nullptr); }
  // Answers with aAnswer and records the questions.
  void Answer(TMsgDlgBtn aAnswer) {
    SetNewerProjectVersionHandler([this, aAnswer](const TNewerProjectVersionQuestion& q) {
      Questions.push_back(q);
      return aAnswer;
    });
  }
  // Only the two version fields of a good container are changed, so the outcome of a load depends
  // on the version alone.
  static TBytes WithFormat(uint16_t aMajor, uint16_t aMinor) {
    TBytes file = WriteContainer({{"XPRT", TBytes{'x'}}});
    SetLe16At(file, 12, aMajor);
    SetLe16At(file, 14, aMinor);
    return file;
  }
  bool Load(const TBytes& aFile, std::vector<std::string>* aWarnings = nullptr) {
    TMemoryStream s(aFile);
    TVellumforgeProjectFile file;
    const bool ok = file.LoadFromStream(s);
    // The warnings are copied while the container is still open.
    if (aWarnings) *aWarnings = file.Warnings();
    file.Close();
    return ok;
  }
  // Grows over all loads of one test, so a count covers the loads before it too.
  std::vector<TNewerProjectVersionQuestion> Questions;
};

// With a newer minor version the answer decides: No declines the visit to the website and opens
// the project with a warning, Cancel gives up the load.
TEST_F(NewerVersion, NewerMinorAsksWhetherToGoOn) {
  Answer(TMsgDlgBtn::mbNo);
  std::vector<std::string> warnings;
  EXPECT_TRUE(Load(WithFormat(20, 1), &warnings));
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_TRUE(Questions[0].fMayContinue);
  EXPECT_EQ(Questions[0].fText,
            "This project was created with a newer version of Vellumforge and contains features not supported by "
            "this version. Do you want to visit our website to check for a newer version of Vellumforge?");
  EXPECT_EQ(warnings,
            std::vector<std::string>{"Project file is stored in a newer format and might contain unsupported features"});
  Answer(TMsgDlgBtn::mbCancel);
  EXPECT_FALSE(Load(WithFormat(20, 1)));
}

TEST_F(NewerVersion, NewerMajorCannotBeOpened) {
  // The same answer that opens a newer minor version has no such effect here, since a newer major
  // version leaves nothing to go on with.
  Answer(TMsgDlgBtn::mbNo);
  EXPECT_FALSE(Load(WithFormat(21, 0)));
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_FALSE(Questions[0].fMayContinue);
  EXPECT_EQ(Questions[0].fText,
            "This project was created with a newer version of Vellumforge and cannot be opened. Do you want to visit "
            "our website to check for a newer version of Vellumforge?");
}

TEST_F(NewerVersion, OlderFormatOpensSilently) {
  // Cancel would make a load fail if the question were asked, so the good results below show in a
  // second way that it was not. In 19.7 the minor number is higher than the 0 of 20.0, but the
  // lower major number decides.
  Answer(TMsgDlgBtn::mbCancel);
  std::vector<std::string> warnings;
  EXPECT_TRUE(Load(WithFormat(19, 7), &warnings));
  EXPECT_TRUE(Load(WithFormat(20, 0)));
  EXPECT_TRUE(Questions.empty());
  EXPECT_TRUE(warnings.empty());
}

TEST_F(NewerVersion, WithoutAHandlerANewerFileIsNotOpened) {
  // With nobody to ask, a newer minor version is treated as if the answer were Cancel.
  SetNewerProjectVersionHandler(nullptr);
  EXPECT_FALSE(Load(WithFormat(20, 1)));
}

TEST_F(NewerVersion, AskedOnTheMainThreadWhileAWorkerWaits) {
  TMainThreadQueue::ResetForTesting();
  std::thread::id asked;
  SetNewerProjectVersionHandler([&](const TNewerProjectVersionQuestion&) {
    asked = std::this_thread::get_id();
    return TMsgDlgBtn::mbNo;
  });
  const TBytes file = WithFormat(20, 1);
  // Atomic because the main thread polls it while the worker runs. The plain ok needs no such
  // care, as it is read only after join.
  std::atomic<bool> done{false};
  bool ok = false;
  std::thread worker([&] {
    ok = Load(file);
    done = true;
    // The wake comes after done is set, so the waiting main thread finds its condition true when
    // it looks again.
    TMainThreadQueue::Wake();
  });
  // The main thread has to serve its queue here. Going straight to join would block both threads:
  // the worker waits for an answer that only this thread can give.
  TMainThreadQueue::WaitUntil([&] { return done.load(); }, std::chrono::seconds(20));
  worker.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(asked, std::this_thread::get_id());
}

// --- damaged containers

// A container of one compressed block with the given chunk fields and bytes.
TBytes ChunkedContainer(uint32_t aCount, uint32_t aChunk, const std::vector<uint32_t>& aOrder, const TBytes& aChunks) {
  // The count and the list are written as given and need not agree, which is how the damage cases
  // ask for more chunks than there are indices.
  TBytes block(8);
  SetLe32At(block, 0, aCount);
  SetLe32At(block, 4, aChunk);
  for (uint32_t v : aOrder) {
    block.resize(block.size() + 4);
    SetLe32At(block, block.size() - 4, v);
  }
  block.insert(block.end(), aChunks.begin(), aChunks.end());
  // XPRT is stored plain, so the handmade bytes enter the file untouched. Setting the flag
  // afterwards makes the reader take them for a chunked zlib stream.
  TBytes file = WriteContainer({{"XPRT", block}});
  file[20 + 8] = 1;  // the block's flags: compressed
  SetLe32At(file, 20 + 4, 0);  // and no CRC recorded: the chunks' data is what is read
  return file;
}

// The zlib data of a small text in chunks of 1024 bytes, as stored.
TBytes ZlibOf(size_t aSize) {
  // The seed is fixed, so a test can get the expected text back with TextBytes(aSize, 5).
  const TBytes data = TextBytes(aSize, 5);
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  TBytes packed(size);
  compress2(packed.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
  packed.resize(size);
  return packed;
}

TEST(ProjectFileDamage, RefusedWithTheContainersMessages) {
  const TBytes good = WriteContainer(FourBlocks());
  const TBytes z = ZlibOf(2000);  // one chunk
  // Holds the input first and its zlib stream after the block below. That stream has 2500 bytes,
  // which makes chunks of 1024, 1024 and 452.
  TBytes z3 = BytesDeflatingTo(2500);
  {
    uLongf size = compressBound(static_cast<uLong>(z3.size()));
    TBytes packed(size);
    compress2(packed.data(), &size, z3.data(), static_cast<uLong>(z3.size()), Z_DEFAULT_COMPRESSION);
    packed.resize(size);
    z3 = packed;  // three chunks of 1024
  }
  // The cases below need exactly three chunks, and the swap at the end slices the stream at 2048,
  // so a different length must stop the test here.
  ASSERT_GT(z3.size(), 2048u);
  ASSERT_LE(z3.size(), 3072u);
  TBytes badZlib = z;
  // Spoils the first byte of the zlib header, so the chunk fields are right and the failure comes
  // from inflating.
  badZlib[0] ^= 0xFF;
  TBytes thirteen = good;
  // One more than the twelve blocks that TwelveBlocksAreAccepted lets through.
  SetLe32At(thirteen, 16, 13);
  TBytes noBlocks = good;
  SetLe32At(noBlocks, 16, 0);
  TBytes signature = good;
  signature[1] = 'W';
  TBytes pastEnd = good;
  // The offset field of the fourth entry, PSET. Its 120 bytes would start 10 before the end of the
  // file and run 110 past it.
  SetLe32At(pastEnd, 20 + 17 * 3 + 13, static_cast<uint32_t>(good.size()) - 10);

  const char* corrupt = "The project file is corrupt.";
  // The two truncations leave 19 of the 20 header bytes and three of the four directory entries.
  // In the chunk cases the count must fit the 2500 bytes of data: a fourth chunk would start at
  // 3072, past the end, and two chunks hold only 2048. A container without blocks is refused with
  // an empty message.
  const struct {
    const char* fWhat;
    TBytes fBytes;
    const char* fLastError;  // after a false result
    const char* fRaised;     // when the load raises instead
  } cases[] = {
      {"truncated header", TBytes(good.begin(), good.begin() + 19), "Unexpected end of file", nullptr},
      {"truncated directory", TBytes(good.begin(), good.begin() + 20 + 17 * 3), "Unexpected end of file", nullptr},
      {"wrong signature", signature, "File is not a Vellumforge Project File", nullptr},
      {"13 blocks", thirteen, "File is not a Vellumforge Project File", nullptr},
      {"no blocks", noBlocks, "", nullptr},
      {"a block past the end", pastEnd, nullptr, "Substream offset is out of range"},
      {"chunk size 0", ChunkedContainer(1, 0, {0}, z), corrupt, nullptr},
      {"chunk size 1000", ChunkedContainer(1, 1000, {0}, z), corrupt, nullptr},
      {"n = 0", ChunkedContainer(0, 1024, {}, z), corrupt, nullptr},
      {"order list past the block", ChunkedContainer(0x40000000, 1024, {0}, z), corrupt, nullptr},
      {"too many chunks", ChunkedContainer(4, 1024, {0, 1, 2, 3}, z3), corrupt, nullptr},
      {"too few chunks", ChunkedContainer(2, 1024, {0, 1}, z3), corrupt, nullptr},
      {"first order index = n", ChunkedContainer(3, 1024, {3, 1, 2}, z3), corrupt, nullptr},
      {"last order index = n", ChunkedContainer(3, 1024, {0, 1, 3}, z3), corrupt, nullptr},
      {"repeated order index", ChunkedContainer(3, 1024, {0, 0, 2}, z3), corrupt, nullptr},
      {"bad zlib data", ChunkedContainer(1, 1024, {0}, badZlib), corrupt, nullptr},
      {"truncated zlib data", ChunkedContainer(1, 1024, {0}, TBytes(z.begin(), z.end() - 30)), corrupt, nullptr},
  };
  for (const auto& c : cases) {
    const TReadResult r = ReadContainerBytes(c.fBytes);
    // A case with fRaised expects an exception, and then there is no last error to compare.
    if (c.fRaised) {
      EXPECT_EQ(r.fRaised, c.fRaised) << c.fWhat;
      continue;
    }
    EXPECT_TRUE(r.fRaised.empty()) << c.fWhat << ": " << r.fRaised;
    EXPECT_FALSE(r.fOk) << c.fWhat;
    EXPECT_EQ(r.fLastError, c.fLastError) << c.fWhat;
  }
  // The well-formed versions of the chunk cases read.
  std::vector<TBytes> read;
  // The same helper with right values must load; otherwise the refusals above could come from the
  // helper and not from the damage.
  EXPECT_TRUE(ReadContainerBytes(ChunkedContainer(1, 1024, {0}, z), &read, {"XPRT"}).fOk);
  EXPECT_EQ(read[0], TextBytes(2000, 5));
  // Readers accept any order of the full chunks.
  TBytes swapped(z3.begin() + 1024, z3.begin() + 2048);
  // The second chunk is now stored first. The list {1, 0, 2} names, for each stored place, the
  // chunk that lies there.
  swapped.insert(swapped.end(), z3.begin(), z3.begin() + 1024);
  swapped.insert(swapped.end(), z3.begin() + 2048, z3.end());
  // ReadContainerBytes appends, so without this read[0] would still be the text of the load
  // before.
  read.clear();
  EXPECT_TRUE(ReadContainerBytes(ChunkedContainer(3, 1024, {1, 0, 2}, swapped), &read, {"XPRT"}).fOk);
  EXPECT_EQ(read[0], BytesDeflatingTo(2500));
}

TEST(ProjectFileDamage, TwelveBlocksAreAccepted) {
  static const char* tags[] = {"XP00", "XP01", "XP02", "XP03", "XP04", "XP05",
                               "XP06", "XP07", "XP08", "XP09", "XP10", "XP11"};
  std::vector<TBlockData> blocks;
  // The tags all differ and each block holds one byte, so nothing but the number of blocks is put
  // to the test.
  for (int i = 0; i < 12; ++i) blocks.push_back({tags[i], TBytes{static_cast<uint8_t>(i)}});
  EXPECT_TRUE(ReadContainerBytes(WriteContainer(blocks)).fOk);
}

TEST(ProjectFileDamage, ADamagedBlockHandsOutNoDataAndTheRestIsRead) {
  TBytes file = WriteContainer(FourBlocks());
  const TEntry meta = EntryAt(file, 0);
  SetLe32At(file, meta.fOffset + 4, 1000);  // chunk size of META: no power of two
  std::vector<TBytes> read;
  const TReadResult r = ReadContainerBytes(file, &read, {"META", "FONT", "PSET"});
  EXPECT_FALSE(r.fOk);
  EXPECT_EQ(r.fLastError, "The project file is corrupt.");
  EXPECT_TRUE(read[0].empty());
  EXPECT_EQ(read[1], FourBlocks()[1].fData);
  // The third tag asked for is PSET, which is the fourth block written.
  EXPECT_EQ(read[2], FourBlocks()[3].fData);
}

// A block's data must have the CRC-32 of its directory entry: one changed
// byte in a plain block, in the field itself, or a compressed block's flag
// cleared (its stored bytes taken as its data) drops the block, and the
// rest is read. A zero field records no CRC.
TEST(ProjectFileDamage, ABlockWhoseDataMissesItsCrcIsDropped) {
  const TBytes good = WriteContainer(FourBlocks());
  const struct {
    const char* fWhat;
    int fEntry;
    size_t fAt;  // from the block's stored bytes on, or within the directory entry
    bool fInEntry;
  } cases[] = {
      {"XPRT's first byte", 2, 0, false},
      {"PSET's last byte", 3, FourBlocks()[3].fData.size() - 1, false},
      {"XPRT's CRC field", 2, 4, true},
      {"META's flag", 0, 8, true},
  };
  for (const auto& c : cases) {
    TBytes file = good;
    const TEntry entry = EntryAt(file, c.fEntry);
    // Flipping the lowest bit is enough for each case: it changes a data byte or a CRC byte, and
    // turns META's flag from 1 to 0. For the CRC field of XPRT the position is 20 + 34 + 4 = 58.
    file[c.fInEntry ? 20 + 17 * static_cast<size_t>(c.fEntry) + c.fAt : entry.fOffset + c.fAt] ^= 1;
    std::vector<TBytes> read;
    const TReadResult r = ReadContainerBytes(file, &read, {"META", "FONT", "XPRT", "PSET"});
    EXPECT_FALSE(r.fOk) << c.fWhat;
    EXPECT_EQ(r.fLastError, "The project file is corrupt.") << c.fWhat;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(read[i], i == c.fEntry ? TBytes{} : FourBlocks()[i].fData) << c.fWhat << ", block " << i;
  }
  TBytes unrecorded = good;
  for (int i = 0; i < 4; ++i) SetLe32At(unrecorded, 20 + 17 * static_cast<size_t>(i) + 4, 0);
  // The same kind of change to XPRT as in the first case, but with the CRC fields at zero there is
  // nothing to compare it with, and the block is handed out.
  unrecorded[EntryAt(unrecorded, 2).fOffset] ^= 1;
  std::vector<TBytes> read;
  EXPECT_TRUE(ReadContainerBytes(unrecorded, &read, {"XPRT"}).fOk);
  // Only the length is compared, since one byte of the data was changed on purpose.
  EXPECT_EQ(read[0].size(), FourBlocks()[2].fData.size());
}

TEST(ProjectFileDamage, MutatedContainersAreReadOrRefused) {
  const TBytes file = WriteContainer({{"META", TextBytes(3000, 1)}, {"XPRT", TextBytes(200, 3)}, {"PSET", TBytes(40, 1)}});
  // No result is checked, as a changed container may still be readable. The blocks of a successful
  // load are read to their end, so that a wrong size or offset would come to light in the reading.
  ReadMutations(file, 39, [](const TBytes& aBytes) {
    TMemoryStream s(aBytes);
    TVellumforgeProjectFile f;
    if (f.LoadFromStream(s))
      for (const char* tag : {"META", "XPRT", "PSET"})
        if (TStream* data = f.GetStream(BlockTag(tag))) StreamBytes(*data);
    f.Close();
  });
}

}  // namespace
}  // namespace vf::test
