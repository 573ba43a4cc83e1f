// The undo streamer: stored forms judged by zlib and the CRC check value,
// undo and redo through one restore procedure, the modified flag across
// saves, refused calls, corrupted items and failed replays.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "fontdata/streamprimitives.h"
#include "project/qscundoredorepeatstreamer.h"
#include "support/fixtures.h"

namespace vf::test {
namespace {

using TBytes = std::vector<uint8_t>;

// A document of one text whose every edit is one undo group; the restore
// procedure records the text it overwrites, so undo and redo share it.
struct TTextDocument {
  TqscUndoRedoRepeatStreamer fStreamer;
  std::string fText;
  // Makes the restore throw after it has recorded, so the opposite group already has an item when
  // the replay fails.
  bool fFailRestore = false;
  // Recording comes before reading: the text about to be overwritten goes into the opposite group,
  // and that is what the next redo or undo brings back. The procedure captures this, so a document
  // must not be copied or moved.
  TOnUndoRedoRepeat fRestore = [this](TUndoRedoRepeatItem&, TMemoryStream& aStream) {
    Record();
    if (fFailRestore) throw Exception("restore failed");
    fText = ReadUnicodeString(aStream);
  };

  void Record() { WriteUnicodeString(*fStreamer.Add(fRestore), fText); }
  // The old text is recorded before the new one is set, so a group holds what to return to and not
  // what was typed.
  void Edit(const std::string& aCaption, const std::string& aText) {
    fStreamer.UndoBeginUpdate(aCaption);
    Record();
    fText = aText;
    fStreamer.UndoEndUpdate();
  }
};

TEST(UndoStreamer, CrcCheckValueWithoutFinalInversion) {
  const char* check = "123456789";
  // The published check value for this input is 0xCBF43926, and its bitwise complement is
  // 0x340BC6D9. The function leaves the last inversion out, which also lets a result serve as the
  // start value for more data; no data returns the start value.
  EXPECT_EQ(UpdateCrc32(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(check), 9), 0x340BC6D9u);
  EXPECT_EQ(UpdateCrc32(0xFFFFFFFFu, nullptr, 0), 0xFFFFFFFFu);
}

TEST(UndoStreamer, ItemsFrom256BytesAreStoredAsCountAndZlib) {
  // 255 and 256 stand on either side of the compression limit, and 0 covers an item that was never
  // written to.
  for (const size_t size : {size_t{0}, size_t{255}, size_t{256}, size_t{5000}}) {
    TBytes written(size);
    for (size_t i = 0; i < size; ++i) written[i] = static_cast<uint8_t>(i * 7 / 3);
    TqscUndoRedoRepeatStreamer streamer;
    streamer.UndoBeginUpdate("Edit");
    if (size) streamer.Add(nullptr)->WriteBuffer(written.data(), size);
    else streamer.Add(nullptr);
    streamer.UndoEndUpdate();
    const TUndoRedoRepeatItem& item = streamer.UndoList().Newest().GetUndoRedoRepeatItem(0);
    TMemoryStream& stored = item.UndoRedoRepeatMemoryStream();
    const TBytes bytes = stored.Bytes();
    // The checksum covers the bytes as stored, after compression, so damage can be found without
    // unpacking anything.
    EXPECT_EQ(item.Crc(), UpdateCrc32(0xFFFFFFFFu, bytes.data(), bytes.size())) << size;
    if (size < 256) {
      EXPECT_FALSE(item.IsCompressed()) << size;
      EXPECT_EQ(bytes, written) << size;
      continue;
    }
    EXPECT_TRUE(item.IsCompressed()) << size;
    // The first four bytes hold the plain size and the zlib data starts at offset 4. Unpacking
    // with zlib itself keeps the check independent of the streamer's own reader.
    uint32_t count;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, size);
    EXPECT_EQ(bytes[4], 0x78) << "a zlib header";
    EXPECT_EQ(bytes[5], 0x01) << "the fastest level";
    uLongf plainSize = static_cast<uLongf>(size);
    TBytes plain(size);
    ASSERT_EQ(uncompress(plain.data(), &plainSize, bytes.data() + 4, static_cast<uLong>(bytes.size() - 4)), Z_OK);
    EXPECT_EQ(plain, written);
    // The one item makes up the whole size, so the total counts stored bytes, the four of the size
    // included, and not the plain length.
    EXPECT_EQ(streamer.GetSize(), static_cast<int64_t>(bytes.size()));
  }
}

TEST(UndoStreamer, UndoAndRedoReplayThroughOneProcedure) {
  TTextDocument doc;
  doc.Edit("Type a", "a");
  doc.Edit("Type b", "ab");
  doc.Edit("Type c", std::string(600, 'c'));  // a compressed record on redo
  EXPECT_EQ(doc.fStreamer.UndoCount(), 3);
  EXPECT_EQ(doc.fStreamer.GetCurrentUndoName(), "Type c");
  // Index 0 is the newest group, the one undone next; an index outside the list gives an empty
  // name.
  EXPECT_EQ(doc.fStreamer.UndoNames(0), "Type c");
  EXPECT_EQ(doc.fStreamer.UndoNames(2), "Type a");
  EXPECT_EQ(doc.fStreamer.UndoNames(-1), "");
  EXPECT_EQ(doc.fStreamer.UndoNames(3), "");
  doc.fStreamer.PerformUndo();
  doc.fStreamer.PerformUndo();
  EXPECT_EQ(doc.fText, "a");
  EXPECT_EQ(doc.fStreamer.RedoCount(), 2);
  // After two undos the redo list starts with the group undone last, so Type b comes before Type c
  // and redoing follows the original order.
  EXPECT_EQ(doc.fStreamer.GetCurrentRedoName(), "Type b");
  EXPECT_EQ(doc.fStreamer.RedoNames(1), "Type c");
  doc.fStreamer.PerformRedo();
  doc.fStreamer.PerformRedo();
  EXPECT_EQ(doc.fText, std::string(600, 'c'));
  EXPECT_FALSE(doc.fStreamer.CanRedo());
  for (int i = 0; i < 3; ++i) doc.fStreamer.PerformUndo();
  EXPECT_EQ(doc.fText, "");
  EXPECT_FALSE(doc.fStreamer.CanUndo());
  doc.fStreamer.PerformUndo();  // nothing to undo: nothing happens
  EXPECT_EQ(doc.fStreamer.RedoCount(), 3);
  // A new command empties the redo list.
  doc.Edit("Type z", "z");
  EXPECT_EQ(doc.fStreamer.RedoCount(), 0);
  EXPECT_EQ(doc.fStreamer.UndoCount(), 1);
}

TEST(UndoStreamer, AnEmptyGroupUndoesAndRedoes) {
  TqscUndoRedoRepeatStreamer streamer;
  streamer.UndoBeginUpdate("Nothing");
  streamer.UndoEndUpdate();
  // A group without records still moves between the lists and keeps its caption, so undo and redo
  // stay in step with the commands given.
  streamer.PerformUndo();
  ASSERT_EQ(streamer.RedoCount(), 1);
  EXPECT_EQ(streamer.RedoList().Newest().Count(), 0);
  streamer.PerformRedo();
  ASSERT_EQ(streamer.UndoCount(), 1);
  EXPECT_EQ(streamer.UndoList().Newest().Count(), 0);
  EXPECT_EQ(streamer.GetCurrentUndoName(), "Nothing");
}

TEST(UndoStreamer, ModifiedAcrossSaves) {
  TTextDocument doc;
  EXPECT_FALSE(doc.fStreamer.Modified());
  for (int i = 0; i < 5; ++i) doc.Edit("Edit", std::to_string(i));
  EXPECT_TRUE(doc.fStreamer.Modified());
  doc.fStreamer.ClearModifiedProperty();  // saved at 5 groups
  EXPECT_FALSE(doc.fStreamer.Modified());
  doc.fStreamer.PerformUndo();
  EXPECT_TRUE(doc.fStreamer.Modified());
  doc.fStreamer.PerformUndo();
  doc.fStreamer.PerformRedo();
  doc.fStreamer.PerformRedo();
  EXPECT_FALSE(doc.fStreamer.Modified()) << "two undos and two redos come back to the saved state";
  // Undoing leaves four groups and the new edit makes five, the same number as at the save. The
  // count alone would look unmodified, so the streamer has to know that the saved group was
  // dropped.
  doc.fStreamer.PerformUndo();
  doc.Edit("Other", "x");  // back at 5 groups, but not the saved ones
  EXPECT_EQ(doc.fStreamer.UndoCount(), 5);
  EXPECT_TRUE(doc.fStreamer.Modified());
  // Emptying the lists does not make the document count as saved.
  doc.fStreamer.Clear();
  EXPECT_TRUE(doc.fStreamer.Modified());
  EXPECT_EQ(doc.fStreamer.UndoCount(), 0);
}

TEST(UndoStreamer, RefusedCalls) {
  const std::string refused = "Can't perform this operation.";
  TqscUndoRedoRepeatStreamer streamer;
  EXPECT_EQ(ExceptionMessage([&] { streamer.Add(nullptr); }), refused);
  EXPECT_EQ(ExceptionMessage([&] { streamer.AddRepeat(nullptr); }), refused);
  EXPECT_EQ(ExceptionMessage([&] { streamer.UndoEndUpdate(); }), refused);
  streamer.UndoBeginUpdate("One");
  EXPECT_EQ(ExceptionMessage([&] { streamer.UndoBeginUpdate("Two"); }), refused);
  EXPECT_EQ(ExceptionMessage([&] { streamer.Clear(); }), refused);
  EXPECT_FALSE(streamer.CanUndo()) << "nothing replays while a group is open";
  streamer.UndoEndUpdate();
  EXPECT_TRUE(streamer.CanUndo());
  // The other checks compare only the text, so this one pins the exception type that callers can
  // catch.
  try {
    streamer.Add(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const EqscUndoRedoRepeatStreamerError&) {
  }
}

TEST(UndoStreamer, AFlippedStoredByteIsCaughtBeforeAnyRestore) {
  // The second record is stored plain at 20 bytes and compressed at 700, so the check is tried
  // beside both forms.
  for (const size_t length : {size_t{20}, size_t{700}}) {
    TTextDocument doc;
    doc.fStreamer.UndoBeginUpdate("Two records");
    doc.Record();
    doc.fText = std::string(length, 'q');
    doc.Record();
    doc.fText = "new";
    doc.fStreamer.UndoEndUpdate();
    TMemoryStream& stored = doc.fStreamer.UndoList().Newest().GetUndoRedoRepeatItem(0).UndoRedoRepeatMemoryStream();
    const TBytes bytes = stored.Bytes();
    TBytes flipped = bytes;
    // Changes one bit and writes it back through the stored stream, leaving the checksum in the
    // item as it was. Undo has to verify the whole group first: had the intact record been
    // replayed, the text would no longer be "new".
    flipped[flipped.size() / 2] ^= 0x10;
    stored.Clear();
    stored.WriteBuffer(flipped.data(), flipped.size());
    EXPECT_EQ(ExceptionMessage([&] { doc.fStreamer.PerformUndo(); }), "CRC32 check: corrupted data encountered!");
    EXPECT_EQ(doc.fText, "new") << "the undamaged item was not restored either";
    EXPECT_EQ(doc.fStreamer.UndoCount(), 1) << "the group stays";
    EXPECT_EQ(doc.fStreamer.RedoCount(), 0);
    EXPECT_EQ(doc.fStreamer.UndoRedoRepeatState(), TUndoRedoRepeatState::urrsNone);
    // Mended, the same group replays.
    stored.Clear();
    stored.WriteBuffer(bytes.data(), bytes.size());
    doc.fStreamer.PerformUndo();
    EXPECT_EQ(doc.fText, "");
  }
}

TEST(UndoStreamer, AFailedReplayDropsTheHalfFilledGroup) {
  TTextDocument doc;
  doc.Edit("Type a", "a");
  doc.Edit("Type b", "b");
  doc.fFailRestore = true;
  // The restore records and then throws, so the redo group holds one item by then. It has to go,
  // while the undo group stays, so that the same undo works once the cause is gone.
  EXPECT_EQ(ExceptionMessage([&] { doc.fStreamer.PerformUndo(); }), "restore failed");
  EXPECT_EQ(doc.fStreamer.RedoCount(), 0) << "no unfinalized redo group is left behind";
  EXPECT_EQ(doc.fStreamer.UndoCount(), 2);
  EXPECT_EQ(doc.fStreamer.UndoRedoRepeatState(), TUndoRedoRepeatState::urrsNone);
  doc.fFailRestore = false;
  doc.fStreamer.PerformUndo();
  EXPECT_EQ(doc.fText, "a");
  doc.fStreamer.PerformRedo();
  EXPECT_EQ(doc.fText, "b");
  // The same on the redo side.
  doc.fStreamer.PerformUndo();
  doc.fFailRestore = true;
  // One undo left a group on each side. The failed redo keeps both counts at 1, so the half-made
  // undo group was dropped and the redo group kept.
  EXPECT_EQ(ExceptionMessage([&] { doc.fStreamer.PerformRedo(); }), "restore failed");
  EXPECT_EQ(doc.fStreamer.UndoCount(), 1);
  EXPECT_EQ(doc.fStreamer.RedoCount(), 1);
  doc.fFailRestore = false;
  doc.fStreamer.PerformRedo();
  EXPECT_EQ(doc.fText, "b");
}

TEST(UndoStreamer, LimitsTrimTheOldestGroups) {
  TTextDocument doc;
  for (int i = 0; i < 6; ++i) doc.Edit("Edit " + std::to_string(i), std::string(10, char('a' + i)));
  doc.fStreamer.ClearModifiedProperty();
  // Six groups cut to four lose Edit 0 and Edit 1, so the oldest name left is Edit 2. The save was
  // made at six groups and has to count as made at four now.
  doc.fStreamer.SetMaxCount(4);
  EXPECT_EQ(doc.fStreamer.UndoCount(), 4);
  EXPECT_EQ(doc.fStreamer.UndoNames(3), "Edit 2");
  EXPECT_FALSE(doc.fStreamer.Modified()) << "the saved index moves with the trimmed groups";
  // A count limit of 0 does not mean zero groups, as the two remaining show. The four groups left
  // each store a ten-letter text, so half the total size has room for exactly two.
  doc.fStreamer.SetMaxCount(0);
  doc.fStreamer.SetMaxSize(static_cast<int>(doc.fStreamer.GetSize() / 2));
  EXPECT_LE(doc.fStreamer.GetSize(), doc.fStreamer.MaxSize());
  EXPECT_EQ(doc.fStreamer.UndoCount(), 2);
}

TEST(UndoStreamer, GroupUndoMergesEqualCaptions) {
  TTextDocument doc;
  doc.fStreamer.SetAllowGroupUndo(true);
  doc.Edit("Nudge", "1");
  doc.Edit("Nudge", "2");
  doc.Edit("Type", "3");
  EXPECT_EQ(doc.fStreamer.UndoCount(), 2);
  // The first undo returns to "2". The merged group holds "" and then "1"; replayed newest first
  // it ends at the empty text, while the other order would end at "1".
  doc.fStreamer.PerformUndo();
  doc.fStreamer.PerformUndo();
  EXPECT_EQ(doc.fText, "") << "both nudges undone in one step, newest first";
}

TEST(UndoStreamer, RepeatGroupFollowsTheCommandAndReplaysAgain) {
  TqscUndoRedoRepeatStreamer streamer;
  int applied = 0;
  TOnUndoRedoRepeat repeat = [&](TUndoRedoRepeatItem&, TMemoryStream& aStream) {
    EXPECT_EQ(aStream.Size(), 300);
    // A repeated command runs the same code that normally records its repeat data, so while a
    // repeat is running the call returns null and the group being replayed is not disturbed.
    EXPECT_EQ(streamer.AddRepeat(nullptr), nullptr);
    ++applied;
  };
  streamer.UndoBeginUpdate("Bold");
  streamer.Add(nullptr);
  TMemoryStream* r = streamer.AddRepeat(repeat);
  const TBytes data(300, 1);
  r->WriteBuffer(data.data(), data.size());
  streamer.UndoEndUpdate();
  EXPECT_EQ(streamer.GetCurrentRepeatName(), "Bold");
  streamer.PerformRepeat();
  streamer.PerformRepeat();
  EXPECT_EQ(applied, 2);
  // One group comes from the command and one from each of the two repeats, although the procedure
  // records no undo item itself.
  EXPECT_EQ(streamer.UndoCount(), 3);
  streamer.PerformUndo();
  EXPECT_FALSE(streamer.CanRepeat()) << "undo empties the repeat group";
}

// A whole-font action: one group of thousands of records, small and
// compressed ones mixed, which are finalized and restored on all cores. Undo
// and redo give back every record exactly, the procedures running newest
// first; a record whose restore fails stops the replay there.
TEST(UndoStreamer, AGroupOfThousandsOfRecordsReplaysNewestFirst) {
  constexpr int kCount = 6000;
  std::vector<std::string> glyphs(kCount);
  // Lengths run from 0 to 699, so plain and compressed records alternate within the group, and the
  // letter changes with the index so that mixed-up records would be noticed.
  for (int i = 0; i < kCount; ++i) glyphs[static_cast<size_t>(i)] = std::string(static_cast<size_t>(i % 700), char('a' + i % 26));
  const std::vector<std::string> before = glyphs;
  TqscUndoRedoRepeatStreamer streamer;
  std::vector<int> order;
  int failAt = -1;
  // Declared ahead of its body because the two procedures need each other: record passes restore
  // to Add, and restore calls record. The body is assigned before the first record is made.
  TOnUndoRedoRepeat restore;
  const auto record = [&](int aIndex) {
    TMemoryStream& s = *streamer.Add(restore);
    WriteInteger(s, aIndex);
    WriteUnicodeString(s, glyphs[static_cast<size_t>(aIndex)]);
  };
  restore = [&](TUndoRedoRepeatItem&, TMemoryStream& aStream) {
    const int index = ReadInteger(aStream);
    // Throws before anything is recorded or changed for this index, so the failing glyph does not
    // enter the order list.
    if (index == failAt) throw Exception("restore failed");
    order.push_back(index);
    // As in a single edit, the current text is recorded for the opposite direction before it is
    // overwritten.
    record(index);
    glyphs[static_cast<size_t>(index)] = ReadUnicodeString(aStream);
  };
  streamer.UndoBeginUpdate("Whole font");
  for (int i = 0; i < kCount; ++i) {
    record(i);
    glyphs[static_cast<size_t>(i)] += "!";
  }
  streamer.UndoEndUpdate();
  const std::vector<std::string> after = glyphs;
  streamer.PerformUndo();
  EXPECT_TRUE(glyphs == before);
  ASSERT_EQ(order.size(), static_cast<size_t>(kCount));
  // The first index restored is 5999 and the last 0. Undo fills the redo group in that order, so a
  // redo, also newest first, runs from 0 upwards.
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(order[static_cast<size_t>(i)], kCount - 1 - i);
  streamer.PerformRedo();
  EXPECT_TRUE(glyphs == after);
  // The redo added its own indices to the list, so it is emptied before the failing undo is
  // measured.
  order.clear();
  failAt = 2000;
  EXPECT_EQ(ExceptionMessage([&] { streamer.PerformUndo(); }), "restore failed");
  // The replay goes from 5999 down to 2001 and stops at 2000, which makes 3999 records. The
  // parallel preparation must not change this: glyph 5999 is back to its old text and glyph 1999
  // still has the new one.
  ASSERT_EQ(order.size(), static_cast<size_t>(kCount - 1 - failAt)) << "the records after it were restored, none before";
  EXPECT_EQ(glyphs[kCount - 1], before[kCount - 1]);
  EXPECT_EQ(glyphs[static_cast<size_t>(failAt) - 1], after[static_cast<size_t>(failAt) - 1]);
}

}  // namespace
}  // namespace vf::test
