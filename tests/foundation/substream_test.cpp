/*
 * Exercises two stream wrappers over a parent whose ten byte values equal their offsets, so a
 * value read shows where it came from. The substream is a read-only window that shortens reads and
 * clamps seeks to its bounds. CheckWindow runs the same steps over a memory parent and a file
 * parent. The stream guard raises instead of shortening when a request leaves the wrapped stream.
 */
#include "foundation/substream.h"

#include <gtest/gtest.h>

#include "foundation/streamguard.h"
#include "support/fixtures.h"

namespace vf {
namespace {

const std::vector<uint8_t> cTen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(SubStream, CreationInsideTheParentOnly) {
  TMemoryStream parent(cTen);
  struct TCase {
    int64_t Offset, Size;
    bool Valid;
  } const cases[] = {
      {0, 10, true}, {10, 0, true}, {3, 7, true}, {4, 7, false}, {11, 0, false}, {-1, 2, false}, {2, -1, false},
  };
  // Offset plus size may reach 10 but not pass it: 3+7 fits, 4+7 gives 11. An empty window may
  // start at 10, the parent's end, but not at 11.
  for (const TCase& c : cases) {
    const std::string message = test::ExceptionMessage([&] { TSubStream s(parent, c.Offset, c.Size); });
    EXPECT_EQ(message, c.Valid ? "" : "Substream offset is out of range") << c.Offset << "+" << c.Size;
  }
  TSubStream empty(parent, 10, 0);
  uint8_t b;
  EXPECT_EQ(empty.Read(&b, 1), 0);
  EXPECT_THROW(empty.ReadBuffer(&b, 1), EReadError);
}

// The window behaves the same over a memory parent (direct bytes) and over a
// file parent (positioned reads).
void CheckWindow(TStream& aParent) {
  TSubStream s(aParent, 2, 6);  // bytes 2..7
  EXPECT_EQ(s.Size(), 6);
  uint8_t buf[10] = {};
  EXPECT_EQ(s.Read(buf, 2), 2);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(s.Read(buf, 10), 4);  // shortened at the window's end
  EXPECT_EQ(buf[3], 7);
  EXPECT_EQ(s.Position(), 6);
  EXPECT_EQ(s.Read(buf, 1), 0);

  // Six minus four is window position 2, which is parent byte 4.
  EXPECT_EQ(s.Seek(-4, TSeekOrigin::soEnd), 2);
  s.ReadBuffer(buf, 1);
  EXPECT_EQ(buf[0], 4);
  // Seeks outside the window stop at its edges instead of failing.
  EXPECT_EQ(s.Seek(-50, TSeekOrigin::soCurrent), 0);
  EXPECT_EQ(s.Seek(50, TSeekOrigin::soBeginning), 6);
  s.SetPosition(5);
  EXPECT_THROW(s.ReadBuffer(buf, 2), EReadError);
  EXPECT_EQ(s.Position(), 5);

  EXPECT_EQ(test::ExceptionMessage([&] { s.WriteBuffer(buf, 1); }), "Substream writing is not supported");
  EXPECT_THROW(s.SetSize(1), Exception);

  // A window onto a window.
  TSubStream inner(s, 1, 3);
  inner.ReadBuffer(buf, 3);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 3), (std::vector<uint8_t>{3, 4, 5}));
  // The limit is the window's six bytes: 4+3 is 7, although the parent itself has bytes beyond
  // that point.
  EXPECT_THROW(TSubStream(s, 4, 3), Exception);
}

TEST(SubStream, ReadsAndSeeksInsideTheWindow) {
  TMemoryStream memory(cTen);
  memory.SetPosition(9);
  CheckWindow(memory);
  EXPECT_EQ(memory.Position(), 9);  // direct reads leave the parent alone

  test::TScratch scratch("substream");
  const std::string path = scratch.fPath + "/ten.bin";
  memory.SaveToFile(path);
  TFileStream file(path, TFileMode::fmOpenRead);
  CheckWindow(file);
}

TEST(StreamGuard, RefusesAccessOutsideTheStream) {
  TMemoryStream data(cTen);
  TStreamGuard guard(data);
  uint8_t buf[8];
  guard.SetPosition(6);
  EXPECT_EQ(guard.Read(buf, 4), 4);
  guard.SetPosition(6);
  // Reading 4 bytes from 6 ends exactly at 10 and passes; 5 bytes would end at 11.
  EXPECT_EQ(test::ExceptionMessage([&] { guard.Read(buf, 5); }), "Stream index out of bounds");
  EXPECT_EQ(guard.Position(), 6);  // nothing reached the wrapped stream
  EXPECT_EQ(test::ExceptionMessage([&] { guard.Seek(4, TSeekOrigin::soCurrent); }),
            "Stream index out of bounds \"4\"");
  EXPECT_EQ(guard.Seek(3, TSeekOrigin::soCurrent), 9);
  EXPECT_EQ(guard.Seek(10, TSeekOrigin::soBeginning), 10);
  EXPECT_EQ(guard.Position(), 10);
  EXPECT_THROW(guard.Seek(11, TSeekOrigin::soBeginning), EStreamGuardException);
  EXPECT_THROW(guard.Seek(11, TSeekOrigin::soEnd), EStreamGuardException);

  // Writing stays inside the current size: the guard never grows a stream.
  guard.SetPosition(8);
  guard.WriteBuffer("ab", 2);
  EXPECT_EQ(data.Bytes()[9], 'b');
  guard.SetPosition(9);
  // One byte would fit at 9, but the request is refused whole.
  EXPECT_THROW(guard.WriteBuffer("ab", 2), EStreamGuardException);
  EXPECT_THROW(guard.SetSize(11), EStreamGuardException);
  EXPECT_EQ(data.Size(), 10);
}

}  // namespace
}  // namespace vf
