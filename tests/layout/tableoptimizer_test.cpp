// The subtable optimizer: placement (normal and compact, the compact rule
// checked against a plain implementation of its cycles), offsets and their
// errors, measuring, and structural sharing of recursive child tables.
#include <gtest/gtest.h>

#include <random>

#include "anchortestfont.h"
#include "layouttestfont.h"
#include "testlookup.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "fontdata/opentypetags.h"
#include "layout/featurevariations.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "layout/opentypecoveragetable.h"
#include "layout/tableoptimizer.h"
#include "support/fixtures.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

using TOptimizerBytes = std::vector<uint8_t>;

// Writes one offset field per child (each counted from the field's own
// "subtable" when aOwnSubtables), then the children through the optimizer.
TOptimizerBytes Place(const std::vector<TOptimizerBytes>& aChildren, bool aCompact, bool aOwnSubtables = false) {
  // The fields all come first and no child is written until ProcessAll, so the children start at
  // twice their number. With a start of 0, offsets count from the beginning of the stream unless
  // fSubOffset is moved.
  TMemoryStream stream;
  TTableOptimizer optimizer(stream, 0);
  optimizer.fCompressOTLF = aCompact;
  for (const TOptimizerBytes& child : aChildren) {
    // Makes each field the origin of its own offset, as if every field began a new subtable.
    if (aOwnSubtables) optimizer.fSubOffset = stream.Position();
    // The value written now is a placeholder; the position passed along tells ProcessAll which
    // field to fill in.
    WriteBigEndianWord(stream, static_cast<uint16_t>(optimizer.OptStoreBytes(stream, stream.Position(), child)));
  }
  optimizer.ProcessAll(stream);
  return stream.Bytes();
}

// The offsets of Place's fields made absolute.
std::vector<int> Positions(const TOptimizerBytes& aBytes, size_t aCount, bool aOwnSubtables = false) {
  std::vector<int> at;
  // With own subtables the second field, at 2, holds 10 for a child at 12, so the field's position
  // is added back.
  for (size_t i = 0; i < aCount; ++i) at.push_back(test::Be16At(aBytes, 2 * i) + (aOwnSubtables ? static_cast<int>(2 * i) : 0));
  return at;
}

// The compact rule as stated, cycle by cycle, without any index.
std::vector<int> ReferencePlacement(const std::vector<TOptimizerBytes>& aChildren, int64_t aStart, TOptimizerBytes& aOut) {
  // aOut arrives holding the bytes before the children and is extended in place. A child's
  // position is aStart plus its index in aOut.
  std::vector<int> at(aChildren.size(), -1);
  std::vector<bool> open(aChildren.size(), true);
  size_t left = aChildren.size();
  // How many bytes at the end of aOut belong to the child placed last; only these may be shared.
  // It is 0 at first, so the bytes before the children are never matched and the first cycle
  // simply takes the largest child.
  size_t window = 0;
  while (left > 0) {
    const size_t end = aOut.size();
    int best = -1;
    size_t bestOverlap = 0;
    for (size_t c = 0; c < aChildren.size(); ++c) {
      if (!open[c]) continue;
      const TOptimizerBytes& cand = aChildren[c];
      size_t score = 0;
      // Tries the longest tail of the window first, so the first match is the largest overlap and
      // the search can stop there.
      for (size_t i = window; i >= 1; --i) {
        // A child shorter than the tail is compared over its own length only, which is how one
        // lying in the middle of the window is found.
        const size_t m = std::min(i, cand.size());
        if (std::equal(cand.begin(), cand.begin() + static_cast<long>(m), aOut.begin() + static_cast<long>(end - i))) {
          // The child lies wholly within the window and is placed at once without adding bytes,
          // whichever child wins this cycle. After 1 2 3 4 5 6, the child 3 4 5 6 matches at i = 4
          // and lands at 6 - 4 = 2.
          if (i >= cand.size()) {
            at[c] = static_cast<int>(aStart + static_cast<int64_t>(end - i));
            open[c] = false;
            --left;
          } else {
            score = i;
          }
          break;
        }
      }
      if (!open[c]) continue;
      // Both comparisons are strict, so among children of equal overlap and equal size the
      // earliest one stays the choice.
      const bool better = best < 0 || score > bestOverlap ||
                          (score == bestOverlap && cand.size() > aChildren[static_cast<size_t>(best)].size());
      if (better) best = static_cast<int>(c), bestOverlap = score;
    }
    // No candidate is left when the last open children were all found inside the window during
    // this cycle.
    if (best < 0) break;
    const TOptimizerBytes& w = aChildren[static_cast<size_t>(best)];
    // The child starts inside the bytes already there and only its remainder is appended. With 5 6
    // 9 after 1 2 3 4 5 6 the overlap is 2, so it starts at 4 and adds one byte.
    at[static_cast<size_t>(best)] = static_cast<int>(aStart + static_cast<int64_t>(end - bestOverlap));
    aOut.insert(aOut.end(), w.begin() + static_cast<long>(bestOverlap), w.end());
    open[static_cast<size_t>(best)] = false;
    --left;
    // The full size counts, shared bytes included, because the end of aOut now spells out the
    // whole child.
    window = w.size();
  }
  return at;
}

TEST(TableOptimizer, IdenticalChildrenSharedOnlyUnderCompactPlacement) {
  const TOptimizerBytes coverage = {0, 1, 0, 2, 0, 5, 0, 9};
  // Two offset fields take 4 bytes and each coverage 8, hence 4 + 8 = 12 bytes when shared and 4 +
  // 16 = 20 when not. The two fields have different origins, so a shared table still needs two
  // different offset values.
  for (const bool compact : {false, true}) {
    const TOptimizerBytes out = Place({coverage, coverage}, compact, true);
    const std::vector<int> at = Positions(out, 2, true);
    EXPECT_EQ(at[0], 4);
    EXPECT_EQ(at[1], compact ? 4 : 12) << compact;
    EXPECT_EQ(out.size(), compact ? 12u : 20u);
    // Reads the table through the second offset, so a wrong shared position can't pass on the
    // sizes alone.
    EXPECT_EQ(TOptimizerBytes(out.begin() + at[1], out.begin() + at[1] + 8), coverage);
  }
}

TEST(TableOptimizer, CompactPlacementCases) {
  struct TCase {
    const char* Name;
    std::vector<TOptimizerBytes> Children;
    std::vector<int> At;  // positions behind the offset fields
    size_t Size;          // bytes of child tables
  } cases[] = {
      // The largest first; one that equals the last bytes written adds nothing.
      {"inside", {{3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}, {2, 0}, 6},
      // The end of the last one is the start of the next.
      {"overlap", {{1, 2, 3, 4, 5, 6}, {5, 6, 9}}, {0, 4}, 7},
      // Equal overlap: the larger wins, on equal size the earlier; then the
      // others overlap nothing with it.
      {"ties", {{7, 7, 7, 7, 7, 7}, {7, 1, 1}, {7, 2, 2, 2}, {7, 3, 3, 3}}, {0, 13, 5, 9}, 16},
      {"disjoint", {{1, 1}, {2, 2, 2}}, {3, 0}, 5},
  };
  // In "ties" the six sevens go first. The other three each overlap them by one byte; the two of
  // four bytes beat the one of three, and the earlier of them goes to 5. The tail is then 7 2 2 2,
  // which no child's start matches, so the larger one follows at 9 and the last at 13, ending at
  // 16.
  for (const TCase& c : cases) {
    const TOptimizerBytes out = Place(c.Children, true);
    const size_t head = 2 * c.Children.size();
    std::vector<int> expected;
    for (int a : c.At) expected.push_back(a + static_cast<int>(head));
    EXPECT_EQ(Positions(out, c.Children.size()), expected) << c.Name;
    EXPECT_EQ(out.size() - head, c.Size) << c.Name;
  }
}

TEST(TableOptimizer, CompactPlacementFollowsTheCycleRule) {
  // A fixed seed makes the rounds the same on every run, so a reported round number can be
  // reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    std::vector<TOptimizerBytes> children(static_cast<size_t>(1 + random() % 30));
    for (TOptimizerBytes& child : children) {
      // Short children over just three byte values overlap and contain each other often. Even
      // rounds use 1 to 6 bytes, odd ones 1 to 20.
      child.resize(1 + random() % (round % 2 ? 20 : 6));
      for (uint8_t& b : child) b = static_cast<uint8_t>(random() % 3);
    }
    const TOptimizerBytes out = Place(children, true);
    const size_t head = 2 * children.size();
    // The filled-in offset fields are copied from the output, so the comparison of bytes below
    // tests the children, while the offsets are tested by Positions. As these bytes are part of
    // the reference, the start passed on is 0.
    TOptimizerBytes reference(out.begin(), out.begin() + static_cast<long>(head));
    const std::vector<int> expected = ReferencePlacement(children, 0, reference);
    ASSERT_EQ(Positions(out, children.size()), expected) << "round " << round;
    ASSERT_EQ(out, reference) << "round " << round;
  }
}

TEST(TableOptimizer, OffsetBeyondItsWidthRaises) {
  const std::string hint =
      " Do consider enabling Optimize storage of OpenType layout features from the Options dialog, and then try again.";
  // The long child is placed first in both modes, at 4 behind the two fields, so the short one
  // would land at 70004, which does not fit 16 bits. The hint to turn compact storage on is
  // expected only while it is off.
  for (const bool compact : {false, true}) {
    TMemoryStream stream;
    TTableOptimizer optimizer(stream, 0);
    optimizer.fCompressOTLF = compact;
    WriteBigEndianWord(stream, static_cast<uint16_t>(optimizer.OptStoreBytes(stream, 0, TOptimizerBytes(70000, 1))));
    WriteBigEndianWord(stream, static_cast<uint16_t>(optimizer.OptStoreBytes(stream, 2, TOptimizerBytes(10, 2))));
    try {
      optimizer.ProcessAll(stream);
      ADD_FAILURE() << "no error";
    } catch (const TableOptimizerOffsetException& e) {
      EXPECT_EQ(e.what(), "TTableOptimizerBase Offset out of ofuint16 bounds (70004)!" + (compact ? "" : hint));
    }
  }
  // A 32-bit offset takes it; dummy mode measures without complaint.
  TMemoryStream wide;
  TTableOptimizer optimizer(wide, 0);
  WriteBigEndianCardinal(wide, optimizer.OptStoreBytes(wide, 0, TOptimizerBytes(70000, 1), TOffsetFormat::ofuint32));
  // The returned placeholder is checked here, so the field for this entry is written by hand on
  // the next line.
  EXPECT_EQ(optimizer.OptStoreBytes(wide, 4, TOptimizerBytes(3, 2), TOffsetFormat::ofuint32), cOffsetPlaceholder32);
  WriteBigEndianCardinal(wide, cOffsetPlaceholder32);
  optimizer.ProcessAll(wide);
  const TOptimizerBytes out = wide.Bytes();
  // Two 4-byte fields and 70000 bytes precede the second child: 8 + 70000 = 70008, read as a high
  // word of 1 and a low word of 4472.
  EXPECT_EQ(test::Be16At(out, 4) << 16 | test::Be16At(out, 6), 70008);

  TMemoryStream scratch;
  TTableOptimizer measuring(scratch, 0);
  measuring.fDummyMode = true;
  WriteBigEndianWord(scratch, static_cast<uint16_t>(measuring.OptStoreBytes(scratch, 0, TOptimizerBytes(70000, 1))));
  WriteBigEndianWord(scratch, static_cast<uint16_t>(measuring.OptStoreBytes(scratch, 2, TOptimizerBytes(10, 2))));
  // In dummy mode the same two children raise nothing, and the second field still holds its
  // placeholder afterwards. Such a stream is good for measuring, not for use as a table.
  EXPECT_NO_THROW(measuring.ProcessAll(scratch));
  EXPECT_EQ(test::Be16At(scratch.Bytes(), 2), cOffsetPlaceholder16);
}

TEST(TableOptimizer, StreamSizeAndForeignStreams) {
  TTableOptimizer empty;
  EXPECT_EQ(empty.StreamSize(), 0);
  TMemoryStream any, other;
  // An optimizer built without a stream accepts entries for different streams and adds up their
  // sizes, 5 + 7 = 12.
  TTableOptimizer measuring;
  measuring.OptStoreBytes(any, 0, TOptimizerBytes(5, 1));
  measuring.OptStoreBytes(other, 0, TOptimizerBytes(7, 2));
  EXPECT_EQ(measuring.StreamSize(), 12);

  // Once bound to a stream, an optimizer rejects an entry for any other one with an exception.
  TTableOptimizer bound(any, 0);
  try {
    bound.OptStoreBytes(other, 0, TOptimizerBytes(1, 1));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TTableOptimizer.CheckStream Mismatch!");
  }
  bound.OptStoreBytes(any, 0, TOptimizerBytes(1, 1));
  // Drops the waiting entry, which was never processed.
  bound.ClearFull();
  EXPECT_EQ(bound.EntryCount(), 0);
}

// The anchors are chosen so that "a" has a top anchor but no bottom one, which gives the null
// case, while "b" has both. The acute is the only mark and attaches at the top, so a subtable
// built here has a single anchor class.
class TableOptimizerAnchors : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterGPOSLookups(); }
  TableOptimizerAnchors() : fs({".notdef", "a", "b", "acute", "f_i"}) {
    fTop = &fs.Font.fClasses.CreateClass("top");
    fBottom = &fs.Font.fClasses.CreateClass("bottom");
    Force("a", fTop, false, 250, 600);
    Force("b", fTop, false, 300, 700);
    Force("b", fBottom, false, 300, -10);
    Force("acute", fTop, true, 100, 500);
  }
  void Force(const char* aGlyph, TAnchorClass* aClass, bool aMark, int16_t x, int16_t y, int aComponent = 0) {
    TOTGPOSAnchor& an = fs.Font.fAnchors.ForceAnchor(fs.Font.Access(aGlyph), aClass, aMark, aComponent, fs.Font.M(0));
    an.fXCoord = x;
    an.fYCoord = y;
  }
  // Each call adds a new lookup with one subtable, so two calls give separate subtables of equal
  // content, as the sharing tests need. The set owns them, and the reference is good as long as
  // the fixture lives.
  TAbstractFeatureSetLookupSub& MarkToBase() {
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(TLookupKind::lkMarkToBase);
    auto& sub = static_cast<TGPOSMarkToXXXLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
    TGlyphClass* bases = fs.Set.fGlyphClasses.ForceByGlyph(fs.Font["a"]);
    sub.fBases->Add(bases);
    sub.fBases->Add(fs.Set.fGlyphClasses.ForceByGlyph(fs.Font["b"]));
    TGlyphClass* acute = fs.Set.fGlyphClasses.ForceByGlyph(fs.Font["acute"]);
    sub.fMarks->Add(acute);
    sub.fPairs->ForceAnchor(acute, fTop);
    return sub;
  }
  test::TAnchorTestFeatureSet fs;
  TAnchorClass* fTop;
  TAnchorClass* fBottom;
};

TEST_F(TableOptimizerAnchors, NullAnchorGivesOffsetZeroAndNoTable) {
  TMemoryStream stream;
  TTableOptimizer optimizer(stream, 0);
  // "a" has no bottom anchor. With null allowed the call returns 0 and leaves no entry behind, so
  // nothing will be placed for it.
  EXPECT_EQ(optimizer.OptStoreAnchorEx(stream, 0, fs.Set, true, 0, false, fBottom, fs.Font["a"]), 0u);
  EXPECT_EQ(optimizer.EntryCount(), 0);
  // Not allowed null: a table at (0, 0).
  WriteBigEndianWord(stream, static_cast<uint16_t>(optimizer.OptStoreAnchorEx(stream, 0, fs.Set, false, 0, false, fBottom,
                                                                              fs.Font["a"])));
  optimizer.ProcessAll(stream);
  // The field points to 2, right behind itself, where a format 1 anchor with both coordinates 0
  // follows. The first call has added nothing.
  EXPECT_EQ(stream.Bytes(), (TOptimizerBytes{0, 2, 0, 1, 0, 0, 0, 0}));
}

TEST_F(TableOptimizerAnchors, EqualMarkToBaseSubtablesShareTheirArrays) {
  TAbstractFeatureSetLookupSub& first = MarkToBase();
  TAbstractFeatureSetLookupSub& second = MarkToBase();
  TMemoryStream stream;
  TTableOptimizer optimizer(stream, 0);
  optimizer.fSubOffset = 0;
  first.SaveToFontStream(stream, &optimizer);
  const int64_t start = stream.Position();
  // Offsets count from the start of the subtable being written, so the origin has to move before
  // each SaveToFontStream.
  optimizer.fSubOffset = start;
  second.SaveToFontStream(stream, &optimizer);
  optimizer.ProcessAll(stream);
  const TOptimizerBytes out = stream.Bytes();
  // The fixed part of the subtable is six words. The second one starts at 12, its array offsets
  // stand at 20 and 22, and 12 is added to compare them with those of the first.
  ASSERT_EQ(start, 12);
  // MarkArray (8) and BaseArray (10) of both point at the same tables.
  EXPECT_EQ(test::Be16At(out, 8), 12 + test::Be16At(out, 20));
  EXPECT_EQ(test::Be16At(out, 10), 12 + test::Be16At(out, 22));
  const int baseArray = test::Be16At(out, 10);
  EXPECT_EQ(test::Be16At(out, baseArray), 2);
  // Behind the count there is one offset for each base, as there is one anchor class: "a" at 2 and
  // "b" at 4, both counted from the start of the array.
  const int anchorB = baseArray + test::Be16At(out, baseArray + 4);
  // 1 * 256 + 44 = 300 and 2 * 256 + 188 = 700, the top anchor of "b".
  EXPECT_EQ((TOptimizerBytes(out.begin() + anchorB, out.begin() + anchorB + 6)), (TOptimizerBytes{0, 1, 1, 44, 2, 188}));
  // One MarkArray and one BaseArray (one anchor class), each with its
  // anchors, follow the two subtables and their coverages, which compact
  // placement off leaves there twice.
  EXPECT_EQ(out.size(), 2 * 12 + 2 * (6 + 8) + (6 + 6) + (6 + 2 * 6));
}

// The child tables a measuring write made, moved to the real write in place
// of a second write, give the bytes of writing the subtable there: where the
// moved arrays are the first of their kind, and where they share an earlier
// subtable's (their anchors are then left out).
TEST_F(TableOptimizerAnchors, MovedMarkToBaseChildrenGiveTheBytesOfAWrite) {
  TAbstractFeatureSetLookupSub& first = MarkToBase();
  TAbstractFeatureSetLookupSub& second = MarkToBase();
  // Keeps the subtables from starting at 0, so an offset counted from the stream instead of the
  // subtable would show up in the bytes.
  const TOptimizerBytes prefix = {0xAA, 0xBB, 0xCC};
  // The bytes to be matched: both subtables written directly behind the prefix, each with its own
  // origin.
  const auto direct = [&] {
    TMemoryStream stream;
    TTableOptimizer optimizer(stream, 0);
    stream.WriteBuffer(prefix.data(), prefix.size());
    for (TAbstractFeatureSetLookupSub* sub : {&first, &second}) {
      optimizer.fSubOffset = stream.Position();
      sub->SaveToFontStream(stream, &optimizer);
    }
    optimizer.ProcessAll(stream);
    return stream.Bytes();
  }();
  // Measured in one optimizer, the second subtable shares the first's
  // arrays: only the first one's tables may move.
  TMemoryStream measuredFirst, measuredSecond;
  TMovedChildTables movedFirst, notMoved;
  {
    TTableOptimizer measuring;
    first.SaveToFontStream(measuredFirst, &measuring);
    // Has to be noted before the second subtable is written into the same optimizer; the entries
    // themselves are taken at the end of the block.
    ASSERT_TRUE(measuring.NoteMovableEntriesSince(0, movedFirst));
    const int before = measuring.EntryCount();
    EXPECT_EQ(before, 7);  // two coverages, two arrays, the anchors of acute, a and b
    second.SaveToFontStream(measuredSecond, &measuring);
    // From this entry on there are only the second subtable's children, which lean on arrays
    // entered earlier and so can't be moved alone.
    EXPECT_FALSE(measuring.NoteMovableEntriesSince(before, notMoved));
    measuring.StreamSize();
    measuring.TakeEntries(0, movedFirst);
  }
  TMovedChildTables movedSecond;
  {
    // A fresh optimizer knows nothing of the first subtable, so here the second one's arrays are
    // its own and may move.
    TTableOptimizer measuring;
    TMemoryStream scratch;
    second.SaveToFontStream(scratch, &measuring);
    ASSERT_TRUE(measuring.NoteMovableEntriesSince(0, movedSecond));
    measuring.StreamSize();
    measuring.TakeEntries(0, movedSecond);
  }
  // One of the two subtables is moved and the other written normally. Moving the first brings
  // arrays that the later write shares; moving the second brings arrays that are already there.
  const auto moved = [&](bool aMoveFirst) {
    TMemoryStream stream;
    TTableOptimizer optimizer(stream, 0);
    stream.WriteBuffer(prefix.data(), prefix.size());
    const auto add = [&](TAbstractFeatureSetLookupSub& aSub, TMovedChildTables* aMoved, TMemoryStream& aBytes) {
      const int64_t start = stream.Position();
      optimizer.fSubOffset = start;
      if (!aMoved) {
        aSub.SaveToFontStream(stream, &optimizer);
        return;
      }
      // The copied bytes still hold placeholders. The entries were measured with the subtable at
      // 0, so the start passed with them shifts their fields to the new place.
      stream.WriteBuffer(aBytes.Memory(), static_cast<size_t>(aBytes.Size()));
      optimizer.AddMovedEntries(*aMoved, start);
    };
    add(first, aMoveFirst ? &movedFirst : nullptr, measuredFirst);
    add(second, aMoveFirst ? nullptr : &movedSecond, measuredSecond);
    optimizer.ProcessAll(stream);
    return stream.Bytes();
  };
  // This call uses up movedFirst, as the last check confirms, so it can be made only once.
  EXPECT_EQ(moved(true), direct);
  EXPECT_EQ(moved(false), direct);
  EXPECT_TRUE(movedFirst.Entries.empty());
}

// The one ligature f i -> f_i as a list of items.
struct TLigatureItems {
  TLigatureItems() {
    item.fInput->Add(fs.Set.fGlyphClasses.ForceByGlyph(fs.Font["f"]));
    item.fInput->Add(fs.Set.fGlyphClasses.ForceByGlyph(fs.Font["i"]));
    item.fOutput->Add(fs.Set.fGlyphClasses.ForceByGlyph(fs.Font["f_i"]));
    items.Add(&item);
  }
  // Declared before the other two members, which are constructed with the address of its set.
  test::TAnchorTestFeatureSet fs{std::vector<std::string>{".notdef", "f", "i", "f_i"}};
  TGSUBSimpleItem item{&fs.Set};
  TFeatureSetReferenceList<TGSUBSimpleItem> items{&fs.Set};
};

TEST(TableOptimizerSets, EqualLigatureSetsAreWrittenOnce) {
  TLigatureItems ligature;
  const TFeatureSetReferenceList<TGSUBSimpleItem>& items = ligature.items;
  TMemoryStream stream;
  TTableOptimizer optimizer(stream, 0);
  // The list is the same object both times, but each request names its own field, at 0 and then at
  // 2.
  for (int i = 0; i < 2; ++i)
    WriteBigEndianWord(stream, static_cast<uint16_t>(optimizer.OptStoreLigatureSet(stream, stream.Position(), items)));
  EXPECT_EQ(optimizer.EntryCount(), 3);  // two sets, one ligature
  optimizer.ProcessAll(stream);
  const TOptimizerBytes out = stream.Bytes();
  EXPECT_EQ(test::Be16At(out, 0), 4);
  EXPECT_EQ(test::Be16At(out, 2), 4);
  // Both fields point to the set at 4, which holds a count of 1 and the offset 4, leading to the
  // ligature at 8. There stand glyph 3, two components and glyph 2 for i; the first component f is
  // not part of the ligature table.
  EXPECT_EQ(out, (TOptimizerBytes{0, 4, 0, 4, 0, 1, 0, 4, 0, 3, 0, 2, 0, 2}));
}

// A subtable measured at the start of its own stream and replayed behind
// other tables (its bytes copied, its plain children handed over) ends as
// the same bytes as writing it there; a recursive child is not plain.
TEST(TableOptimizerSets, PlainChildrenReplayedElsewhereGiveTheSameBytes) {
  // A header offset counting from the subtable, and a nested table at 4
  // whose offset counts from that table.
  const auto write = [](TStream& aStream, TTableOptimizer& aOptimizer) {
    const int64_t start = aStream.Position();
    WriteBigEndianWord(aStream, 1);
    WriteBigEndianWord(aStream, static_cast<uint16_t>(aOptimizer.OptStoreBytes(aStream, aStream.Position(), {0, 1, 0, 7})));
    // The changed origin holds for the nested table's child alone. It is put back so that the
    // caller goes on with the origin it had set.
    const int64_t saved = aOptimizer.fSubOffset;
    aOptimizer.fSubOffset = aStream.Position();
    WriteBigEndianWord(aStream, 9);
    WriteBigEndianWord(aStream, static_cast<uint16_t>(aOptimizer.OptStoreBytes(aStream, aStream.Position(), {0, 2, 0, 3, 0, 4})));
    aOptimizer.fSubOffset = saved;
    return aStream.Position() - start;
  };
  TMemoryStream measured;
  TTableOptimizer measuring;
  // Only recorded, with no bytes written, so the subtable still starts at 0 in its stream. It
  // makes the number of entries before it 1 and thereby tests that PlainEntriesSince leaves older
  // entries out.
  measuring.OptStoreBytes(measured, 0, {5, 5});  // an earlier subtable's child
  const int before = measuring.EntryCount();
  write(measured, measuring);
  std::vector<TPlainChildTable> children;
  ASSERT_TRUE(measuring.PlainEntriesSince(before, children));
  ASSERT_EQ(children.size(), 2u);
  // The nested table's offset field is its second word, 4 + 2 = 6. Both numbers count from the
  // start of the measured stream.
  EXPECT_EQ(children[1].Position, 6);
  EXPECT_EQ(children[1].SubOffset, 4);

  const TOptimizerBytes prefix = {0xAA, 0xBB, 0xCC};
  TMemoryStream direct, replayed;
  TTableOptimizer directOptimizer(direct, 0), replayOptimizer(replayed, 0);
  for (TMemoryStream* s : {&direct, &replayed}) s->WriteBuffer(prefix.data(), prefix.size());
  directOptimizer.fSubOffset = direct.Position();
  write(direct, directOptimizer);
  directOptimizer.ProcessAll(direct);
  const int64_t start = replayed.Position();
  replayOptimizer.fSubOffset = start;
  replayed.WriteBuffer(measured.Memory(), static_cast<size_t>(measured.Size()));
  // The start is added because the children's positions and origins were recorded for a subtable
  // at 0.
  for (const TPlainChildTable& child : children) replayOptimizer.AddPlainEntry(child, start);
  replayOptimizer.ProcessAll(replayed);
  EXPECT_EQ(replayed.Bytes(), direct.Bytes());
  // The subtable starts at 3 and is 8 bytes long, so its child is at 11, and 11 - 3 = 8. The
  // nested table starts at 7 and its child is at 15, and 15 - 7 = 8 as well.
  EXPECT_EQ(direct.Bytes(), (TOptimizerBytes{0xAA, 0xBB, 0xCC, 0, 1, 0, 8, 0, 9, 0, 8, 0, 1, 0, 7, 0, 2, 0, 3, 0, 4}));

  TLigatureItems ligature;
  measuring.OptStoreLigatureSet(measured, measured.Position(), ligature.items);
  // One recursive entry in the range is enough to make the answer false, even though the two plain
  // children are still there.
  EXPECT_FALSE(measuring.PlainEntriesSince(before, children));
}

// A FeatureVariations table built from the store operations: two
// variations with equal conditions and substitutions share their tables.
TEST(TableOptimizerSets, FeatureVariationTablesShareEqualParts) {
  test::RegisterTestLookups();
  test::TAxesFont font({"a", "b"});
  TVariationAxis& axis = font.fAxes.AddVariationAxis();
  axis.AxisTag = TTag("wght");
  axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
  font.fAxes.RebuildIds();
  TOpenTypeFeatureSet set;
  set.fLayoutFont = &font;
  // Takes index 0, so that the lookup that matters gets index 1 and a wrongly written zero can't
  // pass for it. The calt feature below does the same for the feature index.
  set.AddLookup(TLookupKind::lkSingleSubstitution);
  TAbstractFeatureSetLookup* heavy = set.AddLookup(TLookupKind::lkSingleSubstitution);
  set.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&set, OTTag("calt")));
  TOpenTypeFeature* liga = set.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&set, OTTag("liga")));
  TOpenTypeFeature* alt = set.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&set, OTTag("liga")));
  alt->fLookups.Add(heavy);
  for (int i = 0; i < 2; ++i) {
    TOpenTypeFeatureVariation* v = set.fVariations.AddVariation();
    // With a default of 400 and a maximum of 900, 650 is halfway: (650 - 400) / 500 = 0.5. The
    // condition is therefore stored as 0.5 to 1.0, which in 2.14 fixed point is 0x2000 to 0x4000.
    v->fConditions.AddConditionUser(&axis, 650, 900);
    v->fSubstitutions.AddSubstitution(liga, alt);
  }
  // The tables store features and lookups by index, so the ids have to be up to date before
  // anything is written.
  set.RebuildIds();
  TMemoryStream stream;
  TTableOptimizer optimizer(stream, 0);
  // The version and the number of variations take 8 bytes. Two records of two 32-bit offsets
  // follow, so the child tables begin at 24.
  WriteBigEndianCardinal(stream, 0x00010000);
  WriteBigEndianCardinal(stream, 2);
  for (const auto& v : set.fVariations.Items()) {
    WriteBigEndianCardinal(stream, optimizer.OptStoreFeatVarConditionSet(stream, stream.Position(), *v));
    WriteBigEndianCardinal(stream, optimizer.OptStoreFeatVarFeatureSubst(stream, stream.Position(), *v));
  }
  optimizer.ProcessAll(stream);
  const TOptimizerBytes out = stream.Bytes();
  const auto cardinal = [&](size_t at) { return test::Be16At(out, at) << 16 | test::Be16At(out, at + 2); };
  // The records start at 8 and 16. Their offsets all count from the start of the table, so equal
  // values mean one shared child.
  EXPECT_EQ(cardinal(8), cardinal(16));
  EXPECT_EQ(cardinal(12), cardinal(20));
  // The offset behind the set's count leads to the condition and is counted from the start of the
  // condition set, not of the whole table.
  const int conditionSet = cardinal(8), condition = conditionSet + cardinal(static_cast<size_t>(conditionSet) + 2);
  EXPECT_EQ(test::Be16At(out, static_cast<size_t>(conditionSet)), 1);
  EXPECT_EQ((TOptimizerBytes(out.begin() + condition, out.begin() + condition + 8)), (TOptimizerBytes{0, 1, 0, 0, 0x20, 0, 0x40, 0}));
  const int substs = cardinal(12);
  EXPECT_EQ((TOptimizerBytes(out.begin() + substs, out.begin() + substs + 8)), (TOptimizerBytes{0, 1, 0, 0, 0, 1, 0, 1}));  // liga is feature 1
  // The 32-bit offset stands behind the feature index, at 8, and counts from the start of the
  // substitution table. It leads to a replacement feature table.
  const int feature = substs + cardinal(static_cast<size_t>(substs) + 8);
  EXPECT_EQ((TOptimizerBytes(out.begin() + feature, out.begin() + feature + 6)), (TOptimizerBytes{0, 0, 0, 1, 0, 1}));  // lookup 1
  // 24 bytes of header and records, 14 for the condition set with its condition and 18 for the
  // substitution table with its feature make 56; every part is there once.
  EXPECT_EQ(out.size(), static_cast<size_t>(24 + (6 + 8) + (12 + 6)));
}

}  // namespace
}  // namespace vf
