#include "foundation/stream.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace vf {
namespace {

TEST(Stream, MemoryStreamReadsWritesAndSeeks) {
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  EXPECT_EQ(s.Size(), 6);
  s.SetPosition(8);  // past the end: the gap reads as zeros once written over
  s.WriteBuffer("z", 1);
  EXPECT_EQ(s.Size(), 9);
  EXPECT_EQ(s.Bytes()[6], 0);
  s.SetPosition(2);
  char buf[3];
  s.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "cde");
  s.SetSize(4);
  EXPECT_EQ(s.Position(), 4);
}

TEST(Stream, ShortReadsRaiseAndConsumeNothing) {
  const uint8_t data[3] = {1, 2, 3};
  TReadOnlyMemoryStream s(data, 3);
  uint8_t four[4];
  EXPECT_THROW(s.ReadBuffer(four, 4), EReadError);
  EXPECT_EQ(s.Position(), 0);
  s.SetPosition(10);
  EXPECT_THROW(s.ReadBuffer(four, 1), EReadError);
  s.SetPosition(-1);
  EXPECT_THROW(s.ReadBuffer(four, 1), EReadError);
}

TEST(Stream, FileStreamRoundTrip) {
  const std::string dir = test::MakeScratchFolder("stream");
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  m.SaveToFile(dir + "/a.bin");
  TMemoryStream back;
  back.LoadFromFile(dir + "/a.bin");
  EXPECT_EQ(back.Size(), 5);
  TFileStream f(dir + "/a.bin", TFileMode::fmOpenRead);
  char buf[8];
  EXPECT_THROW(f.ReadBuffer(buf, 8), EReadError);
  EXPECT_EQ(f.Position(), 0);
  EXPECT_THROW(TFileStream(dir + "/missing.bin", TFileMode::fmOpenRead), EFOpenError);
  // A folder given where a file is read (a UFO where a font file is asked for).
  EXPECT_THROW(TFileStream(dir, TFileMode::fmOpenRead), EFOpenError);
  EXPECT_THROW(back.LoadFromFile(dir), EFOpenError);
  EXPECT_EQ(back.Size(), 5);
}

}  // namespace
}  // namespace vf
