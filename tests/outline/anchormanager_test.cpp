// The anchor block of old projects: both entry formats, the cursive class,
// first-entry-wins, and bad blocks that raise and leave the font unchanged.
#include <gtest/gtest.h>

#include "fontdata/streamprimitives.h"
#include "outline/anchormanager.h"
#include "anchorblock.h"
#include "anchortestfont.h"

namespace vf::test {
namespace {

// A loaded font for the block tests. Glyph 0 is A and glyph 1 is acute, the indices the blocks
// use, and "existing" is the class that a good block replaces and a bad one must leave.
struct Font {
  TAnchorTestFont font;
  TAnchorTestGlyph* a = font.Add("A");
  TAnchorTestGlyph* acute = font.Add("acute");
  Font() { font.fClasses.CreateClass("existing"); }
  void Load(Block& aBlock) {
    // Writing left the position at the end of the stream, so it has to go back before the read.
    aBlock.m.SetPosition(0);
    TAnchorManager manager(font.fAnchors);
    manager.LoadFromStream(aBlock.m);
    // After a good load the manager must have handed over its entries. When the load raises, this
    // check is not reached.
    EXPECT_EQ(manager.Entries().Count(), 0);
  }
  TAnchorClass* Top() { return font.fClasses.FindClass("top"); }
};

TEST(AnchorManager, FormatOneEntriesBecomeAnchorsAtTheDefaultMaster) {
  Font f;
  SetAnchor(f.font.fAnchors.ForceEntry(f.a, f.font.Default()), 1, 1);  // there before the block
  // Of a class the block replaces: it goes with its class.
  SetAnchor(f.font.fAnchors.ForceAnchor(f.a, &f.font.fClasses[0], false, 0, f.font.Default()), 2, 2);
  Block b(1);
  // The number of entries, which has to match the six calls below.
  b.Int(6);
  // Class 1 of the block is "top", as 0 is the cursive one. Flag 0 makes a base anchor and flag 1
  // a mark anchor.
  b.Entry1(0, 100, 700, 1, 0);
  b.Entry1Counted(1, 50, 500, 1, 1);
  b.Entry1(0, 10, 20, 0, 1);     // cursive entry: the existing one stays
  b.Entry1(0, 30, 40, 0, 0);     // cursive exit
  b.Entry1(0, 999, 999, 1, 0);   // the same as the first: ignored
  b.Entry1(1, 60, 0, 1, 0);      // a base anchor on the mark glyph
  f.Load(b);

  // "existing" is gone, and "old cursive" went to the entry/exit class, which is not counted.
  ASSERT_EQ(f.font.fClasses.Count(), 1);
  ASSERT_NE(f.Top(), nullptr);
  auto& anchors = f.font.fAnchors;
  EXPECT_EQ(AnchorText(anchors.FindAnchor(f.a, f.Top(), false, 0)), "100,700");
  EXPECT_EQ(AnchorText(anchors.FindAnchor(f.acute, f.Top(), true, 0)), "50,500");
  // One glyph can hold a mark anchor and a base anchor of the same class; neither replaces the
  // other.
  EXPECT_EQ(AnchorText(anchors.FindAnchor(f.acute, f.Top(), false, 0)), "60,0");
  EXPECT_EQ(AnchorText(anchors.FindEntry(f.a)), "1,1");
  EXPECT_EQ(AnchorText(anchors.FindExit(f.a)), "30,40");
  // The set of the replaced class must be gone from A too, or it would refer to a class that no
  // longer exists.
  const TVarAnchorSetList& sets = anchors.ByGlyph(f.a)->Sets();
  ASSERT_EQ(sets.Count(), 3);  // entry, top, exit
  for (int32_t i = 0; i < sets.Count(); ++i)
    EXPECT_TRUE(sets[i].AnchorClass() == &f.font.fClasses.EntryExitClass() || sets[i].AnchorClass() == f.Top());
}

TEST(AnchorManager, FormatTwoEntriesReadTheProjectAnchorList) {
  Font f;
  Block b(2);
  // Negative coordinates check that the words are read as signed.
  b.Int(1).Entry2(1, -20, 480, 1, 1);
  f.Load(b);
  EXPECT_EQ(AnchorText(f.font.fAnchors.FindAnchor(f.acute, f.Top(), true, 0)), "-20,480");
}

TEST(AnchorManager, ABadBlockRaisesAndLeavesClassesAndAnchorsAsTheyWere) {
  struct Case {
    const char* what;
    // Writes what follows the header; the format and the two class names come from the Block
    // constructor.
    std::function<void(Block&)> body;
    int32_t format;
  };
  // In the class case the first entry is good and the second names class 3 of two, so the error
  // comes in the middle of the block. The truncated entry stops before its flags.
  const Case cases[] = {
      {"format 3", [](Block&) {}, 3},
      {"glyph beyond the glyphs", [](Block& b) { b.Int(1).Entry1(5, 0, 0, 1, 0); }, 1},
      {"counted glyph beyond the glyphs", [](Block& b) { b.Int(1).Entry1Counted(-1, 0, 0, 1, 0); }, 1},
      {"class beyond the classes", [](Block& b) { b.Int(2).Entry1(0, 0, 0, 1, 0).Entry1(0, 0, 0, 3, 0); }, 1},
      {"more entries than bytes", [](Block& b) { b.Int(1000000).Entry2(0, 0, 0, 1, 0); }, 2},
      {"truncated entry", [](Block& b) { b.Int(1).Int(0).Table(1, 2).Int(1); }, 1},
  };
  for (const Case& c : cases) {
    // A fresh font for each case, so that damage from one bad block cannot hide in the next.
    Font f;
    SetAnchor(f.font.fAnchors.ForceAnchor(f.a, &f.font.fClasses[0], false, 0, f.font.Default()), 7, 8);
    Block b(c.format);
    c.body(b);
    EXPECT_ANY_THROW(f.Load(b)) << c.what;
    // The header with its class names is read before the bad entry, yet the font must still hold
    // its own class.
    ASSERT_EQ(f.font.fClasses.Count(), 1) << c.what;
    EXPECT_EQ(f.font.fClasses[0].fName, "existing") << c.what;
    EXPECT_EQ(AnchorText(f.font.fAnchors.FindAnchor(f.a, &f.font.fClasses[0], false, 0)), "7,8") << c.what;
  }
}

TEST(AnchorManager, AnUnsupportedFormatNamesItself) {
  Font f;
  Block b(3);
  try {
    f.Load(b);
    FAIL();
  } catch (const FontException& e) {
    // The message gives the format as eight hexadecimal digits.
    EXPECT_STREQ(e.what(), "Unsupported anchor format 00000003");
  }
}

}  // namespace
}  // namespace vf::test
