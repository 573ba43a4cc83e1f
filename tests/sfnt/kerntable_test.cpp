// The kern table model on hand-made tables: which subtables are read, the
// remarks on damaged search fields and repeated pairs, the written form, the
// pair-list form of a glyph selection, and counts past the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontdata/streamprimitives.h"
#include "sfnt/kerntable.h"
#include "support/fixtures.h"
#include "tablebytes.h"

namespace vf {
namespace {

using namespace test;  // the table byte helpers

// Builds kern tables byte by byte from lists of such pairs, loads them into the table object and
// compares the pairs it then holds, in list order, as text. Format0 and OtherFormat make single
// subtables and Kern joins them behind the table header, so the same builders supply both the
// input of the read tests and the expected bytes of the write test.
struct TPair {
  int Left, Right, Value;
};

// A format 0 subtable of the pairs; aSearchRange < 0 writes the right value.
TBytes Format0(const std::vector<TPair>& aPairs, int aVersion = 0, int aSearchRange = -1) {
  TBytes b;
  uint16_t sr = 0, es = 0, rs = 0;
  CalcBinarySearchHeader(static_cast<int>(aPairs.size()), 6, sr, es, rs);
  Put16(b, aVersion);
  // The length counts the 14 header bytes and 6 for each pair, so one pair gives 20.
  Put16(b, static_cast<int>(14 + 6 * aPairs.size()));
  Put16(b, 0x0001);
  Put16(b, static_cast<int>(aPairs.size()));
  Put16(b, aSearchRange < 0 ? sr : aSearchRange);
  Put16(b, es);
  Put16(b, rs);
  for (const TPair& p : aPairs) {
    Put16(b, p.Left);
    Put16(b, p.Right);
    // The mask keeps the two's complement bits of a negative value: -30 is written as 0xFFE2.
    Put16(b, p.Value & 0xFFFF);
  }
  return b;
}

// A subtable header of that format with two bytes of body.
TBytes OtherFormat(int aFormat, int aVersion) {
  TBytes b;
  Put16(b, aVersion);
  Put16(b, 8);
  // The format sits in the high byte of the coverage field and bit 0 marks horizontal kerning, so
  // format 2 gives 0x0201.
  Put16(b, (aFormat << 8) | 1);
  Put16(b, 0);
  return b;
}

TBytes Kern(const std::vector<TBytes>& aSubtables, int aVersion = 0) {
  TBytes b;
  Put16(b, aVersion);
  // The header is 4 bytes long, so the first subtable starts at offset 4; the offsets patched or
  // read in the tests below count from there.
  Put16(b, static_cast<int>(aSubtables.size()));
  for (const TBytes& s : aSubtables) b.insert(b.end(), s.begin(), s.end());
  return b;
}

std::string Pairs(const TTableKern& aKern) {
  std::string s;
  // Goes by index without sorting, so a comparison of two results also checks the order of the
  // pairs.
  for (int i = 0; i < aKern.Count(); ++i)
    s += "(" + std::to_string(aKern[i].Left) + "," + std::to_string(aKern[i].Right) + ":" +
         std::to_string(aKern[i].Value) + ")";
  return s;
}

class TRecordingKern : public TTableKern {
public:
  mutable std::vector<std::string> fWarnings;
  // The override is const, as the method it replaces, which is why the list it appends to is
  // mutable.
  void LogWarning(const std::string& aMessage) const override { fWarnings.push_back(aMessage); }
};

struct TReadCase {
  const char* Name;
  TBytes Table;
  const char* Pairs;
  std::vector<std::string> Warnings;
};

TEST(KernTable, ReadsTheFirstFormat0SubtableAndRemarksOnTheRest) {
  const TReadCase cases[] = {
      {"format 2 then format 0", Kern({OtherFormat(2, 0), Format0({{1, 2, -30}})}), "(1,2:-30)",
       {"Unsupported Kern FormatType 2 Version 0."}},
      {"two format 0", Kern({Format0({{4, 5, 10}}), Format0({{1, 2, -30}})}), "(4,5:10)", {}},
      {"repeated pair", Kern({Format0({{5, 7, 1}, {3, 9, 2}, {5, 7, 3}})}), "(3,9:2)(5,7:1)",
       {"kern table has same kerning pair twice (5, 7) (or more)."}},
      {"wrong search range", Kern({Format0({{1, 2, 3}, {2, 3, 4}}, 0, 6)}), "(1,2:3)(2,3:4)",
       {"Integrity: Kern SubtableFormat0 SearchRange not correct (6 should be 12)."}},
      {"format 0 version 1", Kern({Format0({{1, 2, 3}}, 1)}), "",
       {"Unsupported Kern SubtableVersion: FormatType 0 SubtableVersion 1."}},
      {"format 1 and 3", Kern({OtherFormat(1, 0), OtherFormat(3, 2)}), "",
       {"Unknown Kern FormatType 1 Version 0.", "Unknown Kern FormatType 3 Version 2."}},
      {"no subtables", Kern({}), "", {}},
      {"negative values", Kern({Format0({{2, 1, -32768}, {1, 2, 32767}})}), "(1,2:32767)(2,1:-32768)", {}},
  };
  for (const TReadCase& c : cases) {
    TRecordingKern kern;
    // A fresh object for each case keeps pairs and warnings of one case out of the next.
    Load(kern, c.Table);
    EXPECT_EQ(Pairs(kern), c.Pairs) << c.Name;
    EXPECT_EQ(kern.fWarnings, c.Warnings) << c.Name;
  }
}

TEST(KernTable, WritesOneSortedFormat0Subtable) {
  TTableKern kern;
  EXPECT_TRUE(kern.IsEmpty());
  EXPECT_EQ(kern.KerningPairIndex(1, 2), -1);
  // With no pairs only the header is written, with a subtable count of 0 and no empty subtable.
  EXPECT_EQ(Saved(kern), (TBytes{0, 0, 0, 0}));
  kern.AddKerningPairNew(9, 1, -5);
  kern.AddKerningPairNew(2, 300, 7);
  EXPECT_FALSE(kern.PairsAreSorted());
  EXPECT_EQ(Saved(kern), Kern({Format0({{2, 300, 7}, {9, 1, -5}})}));
  EXPECT_EQ(kern.KerningPairIndex(9, 1), 0);  // writing leaves the list as it is
  // The written form is sorted, so the list must be sorted too before its text can match that of
  // the table read back.
  kern.SortPairs();
  EXPECT_EQ(kern.KerningPairIndex(9, 1), 1);
  TTableKern back;
  Load(back, Saved(kern));
  EXPECT_EQ(Pairs(back), Pairs(kern));
  EXPECT_TRUE(test::ExceptionMessage([] { TTableKern wrong(TTag("KERN")); }).find("with tag KERN") !=
              std::string::npos);
}

TEST(KernTable, LengthFieldWrapsAndPairsStopAt65535) {
  TTableKern kern;
  // 10921 is the smallest count whose length no longer fits 16 bits: 10920 pairs still give 65534.
  for (int i = 0; i < 10921; ++i) kern.AddKerningPairNew(static_cast<uint16_t>(i), 1, 1);
  const TBytes bytes = Saved(kern);
  EXPECT_EQ(At16(bytes, 6), 4);  // (6 * 10921 + 14) mod 65536
  TTableKern back;
  Load(back, bytes);
  // The stored length is only 4 here, so getting every pair back shows that the read goes by the
  // pair count.
  EXPECT_EQ(back.Count(), 10921);
  // The left glyph wraps to 0 from 65536 on, but with 2 on the right no pair repeats an earlier
  // one, so it is the limit and not a duplicate that stops the count.
  for (int i = back.Count(); i < 70000; ++i) back.AddKerningPairNew(static_cast<uint16_t>(i), 2, 1);
  EXPECT_EQ(back.Count(), TTableKern::kMaxPairs);
}

TEST(KernTable, CountsPastTheDataAreRefusedAndTheTableKept) {
  TTableKern kern;
  Load(kern, Kern({Format0({{1, 2, 3}})}));
  TBytes pairsPast = Kern({Format0({{1, 2, 3}, {4, 5, 6}})});
  // Drops the 6 bytes of the second pair while the header still counts two.
  pairsPast.resize(pairsPast.size() - 6);
  TBytes subtablesPast = Kern({Format0({{7, 8, 9}})});
  // Byte 3 is the low byte of the subtable count: two are announced and one follows.
  subtablesPast[3] = 2;
  TBytes huge = Kern({Format0({})});
  // Bytes 10 and 11 are the pair count of the first subtable, now 65535 with no pair behind it.
  huge[10] = huge[11] = 0xFF;
  for (const TBytes& bad : {pairsPast, subtablesPast, huge, TBytes{0, 0, 0}}) {
    EXPECT_EQ(test::ExceptionMessage([&] { Load(kern, bad); }), "The kern table is cut short.");
    // The pairs of the first load must outlast each failure, even for subtablesPast, whose first
    // subtable is complete.
    EXPECT_EQ(Pairs(kern), "(1,2:3)");
  }
}

TEST(KernTable, PairListOfAGlyphSelection) {
  TTableKern kern;
  kern.AddKerningPairNew(1, 2, 10);
  kern.AddKerningPairNew(3, 4, 20);
  kern.AddKerningPairNew(2, 5, 30);
  TMemoryStream out;
  // A pair is written if the selected glyph is on either side: (1,2) and (2,5) go out, (3,4) does
  // not.
  kern.SaveKerningPairsToStream(out, {2});
  const TBytes bytes = out.Bytes();
  TBytes expected;
  for (int v : {2, 2, 5, 30, 1, 2, 10}) Put16(expected, v);  // last pair first
  EXPECT_EQ(bytes, expected);
  TTableKern back;
  back.AddKerningPairNew(2, 5, 1);
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  back.LoadKerningPairsFromStream(in);
  EXPECT_EQ(Pairs(back), "(2,5:1)(2,5:30)(1,2:10)");  // repeated pairs stay
  // Without its last byte the stream ends inside the value of the second pair. The first pair is
  // whole, yet the count must stay at 3, so a failed load adds nothing.
  const TBytes cut(bytes.begin(), bytes.end() - 1);
  TReadOnlyMemoryStream cutIn(cut.data(), static_cast<int64_t>(cut.size()));
  EXPECT_THROW(back.LoadKerningPairsFromStream(cutIn), EReadError);
  EXPECT_EQ(back.Count(), 3);
  // The entry is named by its address, so of the two (2,5) pairs the one with value 30 goes and
  // the earlier one stays.
  back.Remove(&back[1]);
  EXPECT_EQ(Pairs(back), "(2,5:1)(1,2:10)");
}

}  // namespace
}  // namespace vf
