/*
 * Checks single GPOS anchors, the lists that keep them by slot, and anchor classes. An anchor can
 * be null and still hold coordinates, so the tests separate three states: an existing anchor, a
 * null anchor in a slot, and no slot at all. Anchor tables are big-endian, and the list forms wrap
 * them or plain singles behind a count. Tests write or view bytes, rewind the stream where needed,
 * load, and then compare coordinates, flags and the final stream position.
 */
#include "fontdata/anchors.h"

#include <gtest/gtest.h>

#include <set>

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "layoutsubtables.h"

namespace vf {
namespace {

// Passes on the vector's pointer and size. Callers keep the vector alive for as long as they read
// from the stream.
TReadOnlyMemoryStream View(const std::vector<uint8_t>& b) { return {b.data(), static_cast<int64_t>(b.size())}; }

TEST(Anchor, CoordinatesFlagsAndComparison) {
  TOTGPOSAnchor a;
  EXPECT_TRUE(a.Exists());
  // Move adds an offset and rounds halves to the even neighbour, so 0.5 gives 0 and 1.5 gives 2.
  a.Move(0.5, 1.5);
  EXPECT_EQ(a.fXCoord, 0);
  EXPECT_EQ(a.fYCoord, 2);
  a.Move(TIntPoint{40000, -3});
  EXPECT_EQ(a.fXCoord, 32767);  // kept within 16 bits
  EXPECT_EQ(a.fYCoord, -1);
  // While locked, an anchor ignores both Move and TransMatrix.
  a.Lock(true);
  a.Move(10, 10);
  a.TransMatrix({2, 0, 0, 0, 2, 0, 0, 0, 1});
  EXPECT_EQ(a.fYCoord, -1);
  a.Lock(false);
  a.fXCoord = 10;
  // The matrix is given row by row with the translation in the third column: x = 2 * 10 + 5 = 25
  // and y = 3 * -1 = -3.
  a.TransMatrix({2, 0, 5, 0, 3, 0, 0, 0, 1});
  EXPECT_EQ(a.fXCoord, 25);
  EXPECT_EQ(a.fYCoord, -3);

  TOTGPOSAnchor b, nullA, nullB;
  nullA.fIsNULL = nullB.fIsNULL = true;
  // Two null anchors match whatever coordinates they hold, and a null one never has the "same"
  // coordinates, even when the numbers agree.
  nullB.fXCoord = 99;
  EXPECT_FALSE(nullA.Matches(&b));
  EXPECT_TRUE(nullA.Matches(&nullB));
  EXPECT_FALSE(b.Matches(nullptr));
  b.fXCoord = 25;
  b.fYCoord = -3;
  EXPECT_TRUE(a.Matches(&b));
  EXPECT_TRUE(b.SameCoord(25, -3));
  EXPECT_FALSE(nullB.SameCoord(99, 0));
  // Diff subtracts the stored numbers without regard to the null flag: 25 - 99 = -74.
  EXPECT_EQ(a.Diff(nullB), (TIntPoint{-74, -3}));

  // The first clearing turns auto-attached into inherited (0x08) and drops the lock; the second
  // clears inherited too. The mark therefore lasts through exactly one call.
  a.fFlags = TOTGPOSAnchor::cFlagLocked | TOTGPOSAnchor::cFlagAutoAttached;
  a.ClearInternalFlags();
  EXPECT_EQ(a.fFlags, 0x08);
  EXPECT_TRUE(a.WasInherited());
  a.ClearInternalFlags();
  EXPECT_EQ(a.fFlags, 0);
  a.UsedByOther();
  a.AutoAttached();
  EXPECT_TRUE(a.GetUsedBy() && a.GetAutoAttach() && !a.GetLocked());
  a.Ref();
  a.Ref();
  EXPECT_EQ(a.fRefCount, 2);
  b.Assign(a);
  EXPECT_EQ(b.fFlags, 0);  // flags and references are not copied
  EXPECT_EQ(b.fRefCount, 0);
}

TEST(Anchor, TableFormats) {
  struct Case {
    std::vector<uint8_t> Bytes;
    int16_t X, Y;
    int64_t End;
  };
  // End is the stream position after reading, so the trailing 0xAA bytes show that nothing beyond
  // the table is consumed. An unknown format such as 7 is read as plain coordinates instead of
  // failing.
  const Case cases[] = {
      {{0, 1, 0, 10, 0xFF, 0xF6, 0xAA, 0xAA}, 10, -10, 6},
      {{0, 2, 0, 10, 0, 20, 0, 3, 0xAA}, 10, 20, 8},  // format 2 consumes its anchor point
      {{0, 3, 0, 10, 0, 20, 0, 8, 0, 0}, 10, 20, 6},  // format 3 stops after the coordinates
      {{0, 7, 0, 1, 0, 2}, 1, 2, 6},
  };
  for (const Case& c : cases) {
    TReadOnlyMemoryStream s = View(c.Bytes);
    TOTGPOSAnchor a;
    a.fIsNULL = true;
    a.LoadFromStreamInternal(s);
    EXPECT_TRUE(a.fIsNULL);  // reading the table leaves the null flag
    EXPECT_EQ(a.fXCoord, c.X);
    EXPECT_EQ(a.fYCoord, c.Y);
    EXPECT_EQ(s.Position(), c.End);
  }
  // The first table is cut inside the y coordinate, the second inside the anchor point of format
  // 2.
  for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{0, 1, 0, 10, 0}, std::vector<uint8_t>{0, 2, 0, 1, 0, 2, 0}}) {
    TReadOnlyMemoryStream s = View(bad);
    TOTGPOSAnchor a;
    EXPECT_THROW(a.LoadFromStreamInternal(s), FontException);
  }
  TOTGPOSAnchor a;
  a.fXCoord = -2;
  a.fYCoord = 300;
  TMemoryStream out;
  a.SaveToStream(out);
  // Coordinates are written as big-endian 16-bit values: -2 is FF FE and 300 is 01 2C.
  EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0, 1, 0xFF, 0xFE, 1, 0x2C}));
}

TEST(Anchor, RealTablesDecodeAsFontTools) {
  int count = 0;
  std::set<int> formats;
  for (const TFixtureTable& t : ReadLayoutSubtables()) {
    if (t.Kind != "anchor") continue;
    ++count;
    std::istringstream expected(t.Expected);
    int format, x, y;
    expected >> format >> x >> y;
    formats.insert(format);
    TReadOnlyMemoryStream s = View(t.Bytes);
    TOTGPOSAnchor a;
    a.LoadFromStreamInternal(s);
    EXPECT_EQ(a.fXCoord, x) << t.Font;
    EXPECT_EQ(a.fYCoord, y) << t.Font;
    EXPECT_EQ(s.Position(), format == 2 ? 8 : 6);
    // Written back as format 1 with the same point.
    TMemoryStream out;
    a.SaveToStream(out);
    // Only the low byte of the format changes; whatever followed the coordinates, such as the
    // anchor point of format 2, is not written back.
    std::vector<uint8_t> expect(t.Bytes.begin(), t.Bytes.begin() + 6);
    expect[1] = 1;
    EXPECT_EQ(out.Bytes(), expect);
  }
  // Keeps the loop from passing on a fixture that holds few or no anchors, or only one format.
  EXPECT_GE(count, 10);
  EXPECT_TRUE(formats.count(1) && formats.count(2));
}

TEST(AnchorList, ComponentSlots) {
  TOTGPOSAnchorList list;
  // Forcing slot 2 creates the slots below it as null anchors, and only the requested one exists.
  TOTGPOSAnchor& third = list.ForceAnchor(2);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.FindAnchor(0)->fIsNULL);
  EXPECT_TRUE(list.FindAnchor(1)->fIsNULL);
  EXPECT_TRUE(third.Exists());
  EXPECT_EQ(list.FindAnchor(3), nullptr);
  TOTGPOSAnchor* found = nullptr;
  EXPECT_FALSE(list.ValidAnchor(1, found));
  EXPECT_EQ(found, list.FindAnchor(1));  // the object is handed out even when null
  EXPECT_TRUE(list.ValidAnchor(2));
  EXPECT_FALSE(list.ValidAnchor(-1, found));
  EXPECT_EQ(found, nullptr);
  // A reference counts only on an existing anchor; the one to the null slot 1 is ignored.
  list.ReferenceAnchor(2);
  list.ReferenceAnchor(1);
  EXPECT_EQ(third.fRefCount, 1);
  EXPECT_EQ(list.FindAnchor(1)->fRefCount, 0);
  list.ClearReferences();
  EXPECT_EQ(third.fRefCount, 0);
  EXPECT_THROW(list.ForceAnchor(-1), FontException);

  // null, (10, 20), null, null compacts to the first two.
  TOTGPOSAnchorList c;
  c.ForceAnchor(1).Move(10, 20);
  c.ForceAnchor(3);
  c.DeleteAnchor(3);
  // A slot past the end is ignored, whereas forcing a negative one throws.
  c.DeleteAnchor(9);
  c.Compact();
  ASSERT_EQ(c.Count(), 2);
  // Compacting trims null slots from the end only. Dropping slot 0 as well would move this anchor
  // to another index.
  EXPECT_TRUE(c.FindAnchor(1)->SameCoord(10, 20));
  EXPECT_TRUE(c.ContainsExistingAnchors());
  c.FindAnchor(1)->fFlags = TOTGPOSAnchor::cFlagInherited;
  c.RemoveInheritedAnchors();
  EXPECT_FALSE(c.ContainsExistingAnchors());

  TOTGPOSAnchorList copy;
  copy.Assign(list);
  EXPECT_TRUE(copy.Matches(&list));
  // Changing the copy must not change the source, so the two stop matching.
  copy.FindAnchor(2)->fXCoord = 1;
  EXPECT_FALSE(copy.Matches(&list));
  copy.LockAnchors(true);
  // The locked anchor keeps x = 1 although the matrix would move it by 50.
  copy.TransMatrix({1, 0, 50, 0, 1, 0, 0, 0, 1});
  EXPECT_EQ(copy.FindAnchor(2)->fXCoord, 1);
  copy.ClearInternalFlags();
  EXPECT_FALSE(copy.FindAnchor(2)->GetLocked());
}

TEST(AnchorList, ProjectForms) {
  TOTGPOSAnchorList list;
  list.ForceAnchor(1).Move(-7, 8);
  TMemoryStream vx14;
  list.SaveToStreamVX14(vx14);
  // A 4-byte count, then 9 bytes per anchor: a null flag and two 4-byte singles.
  EXPECT_EQ(vx14.Size(), 4 + 2 * 9);
  TOTGPOSAnchorList back;
  back.ForceAnchor(0);
  vx14.SetPosition(0);
  back.LoadFromStreamVX14(vx14);  // appends after what is there
  ASSERT_EQ(back.Count(), 3);
  EXPECT_TRUE(back.FindAnchor(1)->fIsNULL);
  EXPECT_TRUE(back.FindAnchor(2)->SameCoord(-7, 8));

  // Singles are rounded, halves to even.
  TMemoryStream singles;
  WriteInteger(singles, 1);
  WriteByte(singles, 0);
  WriteSingle(singles, 2.5f);
  WriteSingle(singles, -3.5f);
  singles.SetPosition(0);
  TOTGPOSAnchorList rounded;
  rounded.LoadFromStreamVX14(singles);
  EXPECT_TRUE(rounded.FindAnchor(0)->SameCoord(2, -4));

  // The project form and the two legacy forms hold Anchor tables.
  TMemoryStream project;
  WriteInteger(project, 2);
  // Null entries carry a table too, so the reader has to consume its six bytes to reach the next
  // flag.
  for (uint8_t isNull : {1, 0}) {
    WriteByte(project, isNull);
    TOTGPOSAnchor a;
    a.fXCoord = isNull ? 1 : 5;
    a.SaveToStream(project);
  }
  project.SetPosition(0);
  back.LoadFromStream(project);  // clears first
  ASSERT_EQ(back.Count(), 2);
  EXPECT_TRUE(back.FindAnchor(0)->fIsNULL);
  EXPECT_TRUE(back.FindAnchor(1)->SameCoord(5, 0));

  TMemoryStream legacy;
  WriteInteger(legacy, 1);
  // After the count comes a format 2 anchor with point 0 and no null flag. The V2 form reads the
  // count and replaces the list.
  WriteBigEndianWord(legacy, 2);
  for (uint16_t v : {3, 4, 0}) WriteBigEndianWord(legacy, v);
  legacy.SetPosition(0);
  back.LoadFromStreamLegacyV2(legacy);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_TRUE(back.FindAnchor(0)->SameCoord(3, 4));
  // Position 4 skips the count: the V1 form is one bare anchor table, appended to the list.
  legacy.SetPosition(4);
  back.LoadFromStreamLegacyV1(legacy);
  EXPECT_EQ(back.Count(), 2);
}

TEST(AnchorList, BadCountsFailBeforeAllocating) {
  // Counts are little-endian here. In the last case 9 bytes follow a count of two, enough for one
  // 9-byte entry of the VX14 form or one 7-byte entry of the project form.
  const std::vector<std::vector<uint8_t>> bad{
      {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // two billion anchors in 9 bytes
      {0xFF, 0xFF, 0xFF, 0xFF},                             // a negative count
      {1, 0},                                               // a cut count
      {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},              // room for one of two
  };
  for (const auto& b : bad) {
    TReadOnlyMemoryStream s = View(b);
    TOTGPOSAnchorList list;
    EXPECT_THROW(list.LoadFromStreamVX14(s), FontException);
    s.SetPosition(0);
    EXPECT_THROW(list.LoadFromStream(s), FontException);
    EXPECT_EQ(list.Count(), 0);
  }
}

TEST(AnchorClass, NamesAndKinds) {
  TAnchorClass a, b;
  EXPECT_NE(a.fName, b.fName);
  EXPECT_EQ(a.fName.rfind("Anchor_", 0), 0u);
  // The 7 characters of "Anchor_" are followed by 8 more, and the names of two new classes differ.
  EXPECT_EQ(a.fName.size(), 15u);
  EXPECT_EQ(a.TypeName(true), "Mark");
  EXPECT_EQ(a.TypeName(false), "Base");
  a.SetName("top accent");
  a.ForceValidName();
  EXPECT_EQ(a.fName.find(' '), std::string::npos);
  a.Reference();
  EXPECT_EQ(a.fRefCount, 1);
  a.ClearReferences();
  EXPECT_EQ(a.fRefCount, 0);
  TAnchorClassCursive c;
  EXPECT_TRUE(c.fIsCursive);
  // A cursive class starts with a fixed name and the id -1 instead of a generated name.
  EXPECT_EQ(c.fId, -1);
  EXPECT_EQ(c.fName, "Cursive");
  EXPECT_EQ(c.TypeName(true), "Entry");
  EXPECT_EQ(c.TypeName(false), "Exit");
}

}  // namespace
}  // namespace vf
