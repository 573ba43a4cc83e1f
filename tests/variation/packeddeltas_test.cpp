/*
 * Pins down the packed byte form of point number lists and delta lists, with expected bytes
 * written by hand and with random lists. Small helpers save a list into a memory stream, and the
 * bytes are compared or loaded back into a fresh object; lists that do not fit the format and
 * bytes that end too early must throw. The last test writes random lists and their bytes to a text
 * file and has fontTools decode and repack them. The random generators have fixed seeds, so a
 * failing case can be repeated.
 */
#include "variation/packeddeltas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "support/fixtures.h"
#include "fontdata/fontdatatypes.h"
#include "foundation/stream.h"
#include "support/peers.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;

TBytes PointBytes(const TPackedPointNumbers& aPoints) {
  TMemoryStream s;
  aPoints.SaveToFontStream(s);
  return s.Bytes();
}

TBytes DeltaBytes(const TPackedDeltas& aDeltas) {
  TMemoryStream s;
  aDeltas.SaveToStream(s);
  return s.Bytes();
}

// Both ends are included: PointRange(0, 126) holds 127 points. The count limits tested below
// depend on this.
TPackedPointNumbers PointRange(int aFirst, int aLast) {
  TPackedPointNumbers p;
  for (int i = aFirst; i <= aLast; ++i) p.Add(i);
  return p;
}

TBytes Repeated(TBytes aHead, size_t aCount, uint8_t aValue, TBytes aTail = {}) {
  aHead.insert(aHead.end(), aCount, aValue);
  aHead.insert(aHead.end(), aTail.begin(), aTail.end());
  return aHead;
}

// Each expected list starts with the point count, then runs of a header byte and gaps from the
// previous point. The header holds the run length less one, plus 0x80 if the gaps are words. So
// {0, 128, 257} gives 3, then 0x01 with the byte gaps 0 and 128, then 0x80 with the gap 129 as a
// word.
TEST(PackedPointNumbers, WrittenBytes) {
  TPackedPointNumbers all;
  all.SetUseAll(true);
  // The flag wins over listed points: this list holds point 4 and is still written as the single
  // byte 0.
  all.Add(4);
  const TBytes oneToOne127 = Repeated({127, 126, 0}, 126, 1);
  // 130 points need a two-byte count, 0x80 0x82, where the top bit marks the long form. A run ends
  // at 128 values, so 0x7F covers the first 0 and 127 ones, and 0x01 covers the last two ones.
  const TBytes twoRuns = Repeated(Repeated({0x80, 0x82, 0x7F, 0}, 127, 1, {0x01}), 2, 1);
  const struct {
    TPackedPointNumbers points;
    TBytes bytes;
  } cases[] = {
      {TPackedPointNumbers(), {0}},
      {all, {0}},
      {PointRange(0, 2), {3, 0x02, 0, 1, 1}},
      {TPackedPointNumbers{0, 200}, {2, 0x00, 0, 0x80, 0, 200}},
      {TPackedPointNumbers{0, 128, 257}, {3, 0x01, 0, 128, 0x80, 0, 129}},
      {PointRange(0, 126), oneToOne127},
      {PointRange(0, 129), twoRuns},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PointBytes(c.points), c.bytes) << c.points.ToCommaSeparated();
    EXPECT_EQ(c.points.CalcDataSize(), static_cast<int>(c.bytes.size()));
  }
  // 128 is the smallest count that no longer fits in seven bits, so it is the first to take two
  // bytes.
  const TBytes count128 = PointBytes(PointRange(0, 127));
  EXPECT_EQ(TBytes(count128.begin(), count128.begin() + 2), (TBytes{0x80, 0x80}));
}

TEST(PackedPointNumbers, ReadsAllPointsAndRuns) {
  const TBytes zero{0};
  TReadOnlyMemoryStream in(zero.data(), 1);
  TPackedPointNumbers p;
  p.LoadFromFontStream(in);
  // A count of zero stands for all points of the glyph, not for none, which is why the list is not
  // empty although it names no point.
  EXPECT_TRUE(p.UseAll());
  EXPECT_FALSE(p.IsEmpty());

  // Count 2 but a run of three: the run is read to its end; the sum runs on
  // across runs.
  const TBytes runs{2, 0x02, 5, 1, 1, 0x80, 0x01, 0x00};
  TReadOnlyMemoryStream in2(runs.data(), static_cast<int64_t>(runs.size()));
  TPackedPointNumbers q;
  q.LoadFromFontStream(in2);
  EXPECT_EQ(q.ToCommaSeparated(), "5,6,7");
  // Five of the eight bytes are used: the count, the run header and three gaps. The word run after
  // them stays unread because the count of 2 is already met.
  EXPECT_EQ(in2.Remaining(), 3);
  EXPECT_FALSE(q.UseAll());
}

TEST(PackedPointNumbers, BadInput) {
  // In turn: a run of three with two bytes left, a count of 32767 with two bytes left, and a word
  // run with half a word.
  const TBytes truncated{3, 0x02, 0, 1};
  const TBytes countTooLarge{0xFF, 0xFF, 0x00, 1};
  const TBytes wordTruncated{1, 0x80, 0x01};
  for (const auto& bytes : {truncated, countTooLarge, wordTruncated}) {
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    TPackedPointNumbers p;
    EXPECT_ANY_THROW(p.LoadFromFontStream(in));
  }
  // Gaps are written unsigned in at most 16 bits, so neither a step back from 5 to 3 nor a gap of
  // 70000 can be stored.
  TPackedPointNumbers unsorted{5, 3};
  EXPECT_THROW(PointBytes(unsorted), FontException);
  TPackedPointNumbers gap{0, 70000};
  EXPECT_THROW(PointBytes(gap), FontException);
  // Starting at 0 gives one point more than the limit, starting at 1 gives exactly the limit.
  EXPECT_THROW(PointBytes(PointRange(0, TPackedPointNumbers::cMaxPointCount)), FontException);
  EXPECT_NO_THROW(PointBytes(PointRange(1, TPackedPointNumbers::cMaxPointCount)));
}

TEST(PackedPointNumbers, MatchesAssignAndReset) {
  TPackedPointNumbers all, list{1, 2}, sameList{1, 2};
  all.SetUseAll(true);
  sameList.SetUseAll(true);
  // Once the left side means all points, only the other's flag counts: the lists differ here, none
  // against 1 and 2, and still match.
  EXPECT_TRUE(all.MatchesEx(sameList));
  EXPECT_FALSE(all.MatchesEx(list));
  EXPECT_TRUE(list.MatchesEx(sameList));  // the other's all-points flag is not asked
  EXPECT_FALSE(list.MatchesEx(TPackedPointNumbers{1}));
  TPackedPointNumbers copy;
  copy.AssignEx(sameList);
  EXPECT_TRUE(copy.UseAll());
  EXPECT_EQ(copy.Count(), 2);
  copy.Reset();
  // This also shows that Reset clears the flag, since a list that means all points does not count
  // as empty.
  EXPECT_TRUE(copy.IsEmpty());
}

// A header's low six bits hold the run length less one; 0x80 marks zeros without data and 0x40
// marks words. A single zero stays inside a byte run, but two break it. A single small value stays
// inside a word run, but two start a byte run, and even one zero ends a word run.
TEST(PackedDeltas, WrittenBytes) {
  const struct {
    TPackedDeltas deltas;
    TBytes bytes;
  } cases[] = {
      {TPackedDeltas{5, 0, 7}, {0x02, 5, 0, 7}},
      {TPackedDeltas{5, 0, 0, 7}, {0x00, 5, 0x81, 0x00, 7}},
      {TPackedDeltas{300, 4, 300}, {0x42, 0x01, 0x2C, 0x00, 0x04, 0x01, 0x2C}},
      {TPackedDeltas{300, 4, 5}, {0x40, 0x01, 0x2C, 0x01, 4, 5}},
      {TPackedDeltas{-1, -128, 127, -129}, {0x02, 0xFF, 0x80, 0x7F, 0x40, 0xFF, 0x7F}},
      {TPackedDeltas{300, 0, 300}, {0x40, 0x01, 0x2C, 0x80, 0x40, 0x01, 0x2C}},
      {TPackedDeltas(), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeltaBytes(c.deltas), c.bytes) << c.deltas.ToCommaSeparated();
    EXPECT_EQ(c.deltas.CalcDataSize(), static_cast<int>(c.bytes.size()));
  }
  TPackedDeltas d64, d65, zeros70;
  for (int i = 0; i < 64; ++i) d64.Add(3);
  d65.Assign(d64);
  d65.Add(3);
  for (int i = 0; i < 70; ++i) zeros70.Add(0);
  // 64 values fill a run, header 0x3F, so the 65th opens a new one. Seventy zeros split into 64
  // and 6, headers 0xBF and 0x85.
  EXPECT_EQ(DeltaBytes(d64), Repeated({0x3F}, 64, 3));
  EXPECT_EQ(DeltaBytes(d65), Repeated({0x3F}, 64, 3, {0x00, 3}));
  EXPECT_EQ(DeltaBytes(zeros70), (TBytes{0xBF, 0x85}));
}

TEST(PackedDeltas, ReadsRunsAndBadInput) {
  const TBytes bytes{0x81, 0x40, 0xFF, 0x38, 0x01, 0x05, 0xFB, 0x99};
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  TPackedDeltas d;
  // The second argument counts pairs, so 2 asks for four values. The last run brings the fourth
  // and a fifth, and is read to its end; 0x99 stays behind.
  d.LoadFromStream(in, 2);
  EXPECT_EQ(d.ToCommaSeparated(), "0,0,-200,5,-5");
  EXPECT_EQ(in.Remaining(), 1);

  TPackedDeltas tooMany;
  const TBytes oneByte{0xBF};
  TReadOnlyMemoryStream small(oneByte.data(), 1);
  // One byte can stand for at most 64 values, so 66 cannot come from it.
  EXPECT_THROW(tooMany.LoadFromStream(small, 33), FontException);  // 66 values, 1 byte
  // The cut falls in the middle of the word after the two zeros.
  TReadOnlyMemoryStream truncated(bytes.data(), 3);
  EXPECT_ANY_THROW(TPackedDeltas().LoadFromStream(truncated, 2));

  EXPECT_THROW(DeltaBytes(TPackedDeltas{1, 40000}), FontException);
  EXPECT_THROW(DeltaBytes(TPackedDeltas{-32769}), FontException);
}

TEST(PackedDeltas, RoundTripsRandomLists) {
  std::mt19937 random(15);
  for (int round = 0; round < 200; ++round) {
    TPackedDeltas d;
    // Always even, because the loader is told the number of pairs.
    const int n = std::uniform_int_distribution<int>(0, 300)(random) * 2;
    for (int i = 0; i < n; ++i) {
      // Four in ten values are zero, four fit in a byte and two range over 16 bits, so runs of all
      // three kinds meet.
      const int kind = std::uniform_int_distribution<int>(0, 9)(random);
      d.Add(kind < 4 ? 0 : kind < 8 ? std::uniform_int_distribution<int>(-128, 127)(random)
                                    : std::uniform_int_distribution<int>(-32768, 32767)(random));
    }
    const TBytes bytes = DeltaBytes(d);
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    TPackedDeltas back;
    back.LoadFromStream(in, n / 2);
    ASSERT_TRUE(back.Matches(d)) << d.ToCommaSeparated();
    EXPECT_EQ(in.Remaining(), 0);
  }
}

// fontTools decodes what we write and packs the same lists itself. Ours must
// decode to the same values. Our point lists, all together, take fewer bytes
// (fontTools never switches from word runs back to byte runs), although one
// list can come out larger by our run rules. Our deltas are never more than a
// byte per 64 values larger: a byte run absorbs no further run once it would
// pass 63 values, where fontTools fills its runs to 64. Point gaps of 129 to
// 255 are left out: we write them as words where fontTools uses bytes.
constexpr const char* kPeerScript = R"(
import sys
from fontTools.ttLib.tables.TupleVariation import TupleVariation as TV
bad = 0; total = 0; size = {'P': [0, 0], 'D': [0, 0]}
for line in open(sys.argv[1]):
    kind, values, ours = line.split('\t')
    values = [int(v) for v in values.split(',')] if values else []
    ours = bytes.fromhex(ours.strip())
    total += 1
    if kind == 'P':
        got, end = TV.decompilePoints_(65536, ours, 0, 'gvar')
        theirs = TV.compilePoints(values)
    else:
        got, end = TV.decompileDeltas_(len(values), ours, 0)
        theirs = TV.compileDeltaValues_(values)
        if len(ours) > len(theirs) + (len(values) + 63) // 64: bad += 1
    if list(got) != values or end != len(ours): bad += 1
    size[kind][0] += len(ours); size[kind][1] += len(theirs)
print('CASES %d BAD %d' % (total, bad))
print('POINTS', 'NOT LARGER' if size['P'][0] <= size['P'][1] else 'LARGER', size['P'])
print('DELTAS', size['D'])
)";

TEST(PackedDeltas, AgreeWithFontTools) {
  std::mt19937 random(1515);
  const std::string manifest = test::MakeScratchFolder("packeddeltas") + "/cases.txt";
  std::ofstream out(manifest);
  const auto hex = [](const TBytes& aBytes) {
    std::string text;
    char buf[3];
    for (uint8_t b : aBytes) {
      std::snprintf(buf, sizeof buf, "%02x", b);
      text += buf;
    }
    return text;
  };
  for (int round = 0; round < 300; ++round) {
    TPackedDeltas d;
    const int n = std::uniform_int_distribution<int>(1, 400)(random);
    // The shares are twentieths and vary by round. With 3 and 5, picks 0 to 2 give zeros, 3 to 7
    // words and 8 to 19 bytes; two shares of 10 leave no byte picks.
    const int zeroShare = std::uniform_int_distribution<int>(0, 10)(random);
    const int wordShare = std::uniform_int_distribution<int>(0, 10)(random);
    for (int i = 0; i < n; ++i) {
      const int pick = std::uniform_int_distribution<int>(0, 19)(random);
      d.Add(pick < zeroShare ? 0
            : pick < zeroShare + wordShare ? std::uniform_int_distribution<int>(-32768, 32767)(random)
                                           : std::uniform_int_distribution<int>(-128, 127)(random));
    }
    out << "D\t" << d.ToCommaSeparated() << '\t' << hex(DeltaBytes(d)) << '\n';

    TPackedPointNumbers p;
    const int count = std::uniform_int_distribution<int>(1, 700)(random);
    const int bigGaps = std::uniform_int_distribution<int>(0, 3)(random);
    // The first point is itself written as a gap from 0, so it too must keep out of 129 to 255.
    int point = std::uniform_int_distribution<int>(0, 128)(random);
    for (int i = 0; i < count && point < 65536; ++i) {
      p.Add(point);
      point += std::uniform_int_distribution<int>(0, 9)(random) < bigGaps
                   ? std::uniform_int_distribution<int>(256, 2000)(random)
                   : std::uniform_int_distribution<int>(1, 128)(random);
    }
    out << "P\t" << p.ToCommaSeparated() << '\t' << hex(PointBytes(p)) << '\n';
  }
  // Closing flushes the file; the peer would otherwise read an incomplete list of cases.
  out.close();
  const auto peer = test::RunPython(kPeerScript, {manifest});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  // 300 rounds write one delta list and one point list each.
  EXPECT_NE(peer.Output.find("CASES 600 BAD 0\n"), std::string::npos) << peer.Output;
  EXPECT_NE(peer.Output.find("POINTS NOT LARGER"), std::string::npos) << peer.Output;
}

}  // namespace
}  // namespace vf
