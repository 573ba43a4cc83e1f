// Glyph tuple variations on small hand-made GlyphVariationData records.
#include "variation/tuplevariations.h"

#include <gtest/gtest.h>

#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/testlayers.h"
#include "support/fixtures.h"
#include "variation/layerinstance.h"
#include "variation/variationregion.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;

// Big-endian. Negative values come out in two's complement, so -16384 becomes C0 00.
void W16(TBytes& b, int v) {
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  b.push_back(static_cast<uint8_t>(v & 0xFF));
}
// Signed fixed point with 14 fraction bits: 0.5 becomes 8192 and -1 becomes -16384. The cast
// truncates, so use values that are exact in this format, as 0.5, 1 and -1 are.
void F2(TBytes& b, double v) { W16(b, static_cast<int>(v * 16384)); }

// One tuple: its header (embedded peak on one axis) and its data.
struct TTuple {
  double fPeak;
  TBytes fData;
  // Passing 0 makes the tuple rely on the record's shared points.
  int fFlags = 0x2000;  // private point numbers
  // Added to the declared size. A positive value also appends that many zero bytes, so the record
  // stays consistent; a negative one declares less than is really there.
  int fDeclaredExtra = 0;
};

// A GlyphVariationData record of embedded-peak tuples.
TBytes Record(const std::vector<TTuple>& aTuples, const TBytes& aSharedPoints = {}) {
  // Shared points stand at the start of the data area, ahead of the first tuple's own bytes.
  TBytes headers, data = aSharedPoints;
  for (const TTuple& t : aTuples) {
    W16(headers, static_cast<int>(t.fData.size()) + t.fDeclaredExtra);
    // 0x8000 marks an embedded peak, which is why the peak follows in the header and these records
    // need no shared tuple list.
    W16(headers, 0x8000 | t.fFlags);
    F2(headers, t.fPeak);
    data.insert(data.end(), t.fData.begin(), t.fData.end());
    if (t.fDeclaredExtra > 0) data.insert(data.end(), static_cast<size_t>(t.fDeclaredExtra), 0);
  }
  TBytes r;
  // In the count field, 0x8000 announces shared points.
  W16(r, static_cast<int>(aTuples.size()) | (aSharedPoints.empty() ? 0 : 0x8000));
  // The data starts after the 4-byte record header and 6 bytes for each tuple header, so at byte
  // 16 for two tuples.
  W16(r, 4 + static_cast<int>(headers.size()));
  r.insert(r.end(), headers.begin(), headers.end());
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

void AddContour(TOutlineBase& aOutline, std::initializer_list<TCoordinatePoint> aPoints) {
  TContour& c = aOutline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  for (const TCoordinatePoint& p : aPoints) c.AddNewPointDouble(p.X, p.Y, true);
}

// A glyph of three contours (3, 4 and 4 points): 15 delta positions.
class TupleVariations : public ::testing::Test {
protected:
  void SetUp() override {
    fGlyph = fFont.Add("t");
    fMain = &fGlyph->fLayers.AddMaster(fFont.fDesign.DefaultMaster());
    AddContour(fMain->Outline(), {{0, 0}, {150, 100}, {100, 0}});
    AddContour(fMain->Outline(), {{200, 0}, {200, 50}, {250, 50}, {250, 0}});
    AddContour(fMain->Outline(), {{300, 0}, {300, 50}, {350, 50}, {350, 0}});
    fMain->Metrics().InitAW(400);
  }
  // Replaces fHeaders, so a reference returned by an earlier Read is dangling after the next call.
  // The axis count is fixed at 1.
  TTupleVariationHeaders& Read(const TBytes& aRecord, const TVarTuples& aShared = {}) {
    fHeaders = std::make_unique<TTupleVariationHeaders>(&fGlyph->fLayers);
    TReadOnlyMemoryStream s(aRecord.data(), static_cast<int64_t>(aRecord.size()));
    fHeaders->LoadFromStream(s, aShared, 1);
    return *fHeaders;
  }
  std::string ReadError(const TBytes& aRecord, const TVarTuples& aShared = {}) {
    return test::ExceptionMessage([&] { Read(aRecord, aShared); });
  }
  // New peaks are appended to aShared, so one list can be carried through several writes, as in a
  // font where glyphs share it.
  TBytes Write(TTupleVariationHeaders& aHeaders, TVarTuples& aShared) {
    TMemoryStream s;
    aHeaders.SaveToStream(s, aShared);
    return s.Bytes();
  }
  TTupleVariationHeader& AddHeader(TTupleVariationHeaders& aList, double aStart, double aPeak, double aEnd) {
    auto& h = aList.Add(std::make_unique<TTupleVariationHeader>(&fGlyph->fLayers, TVarTuple{aStart},
                                                                TVarTuple{aPeak}, TVarTuple{aEnd}, nullptr));
    // Makes room for 11 outline points and 4 phantoms. Until a test calls ProcessDelta the tuple
    // moves nothing and counts as empty when saved.
    h.fDeltas.Init(15);
    return h;
  }

  test::TLayerFont fFont;
  // This pointer and fMain refer to objects reached through fFont, while fHeaders is built on the
  // glyph's layers. Declared last, fHeaders is destroyed first.
  test::TLayerTestGlyph* fGlyph = nullptr;
  TGlyphLayerMaster* fMain = nullptr;
  std::unique_ptr<TTupleVariationHeaders> fHeaders;
};

// Points 0, 2 and 3 listed; X 10, 30, 7 and Y 5, 5, -4.
const TBytes kThreePoints = {3, 0x02, 0, 2, 1, 0x02, 10, 30, 7, 0x02, 5, 5, 0xFC};
// All points: (1, 2) for the 11 outline points, an advance-width delta of 1.
const TBytes kAllPoints = {0,    0x0A, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x80, 0x00, 1, 0x81,
                           0x0A, 2,    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0x83};
// Positions 11 to 14. The second is the advance width, so a full application turns 400 into 401.
const TCoordinatePoint kAllPointsPhantoms[] = {{0, 0}, {1, 0}, {0, 0}, {0, 0}};

TEST_F(TupleVariations, ReadsRegionsAndInfersUntouchedPoints) {
  TTupleVariationHeaders& list = Read(Record({{0.5, kThreePoints}, {-1, kAllPoints}}));
  ASSERT_EQ(list.Count(), 2);
  const TTupleVariationHeader &a = list[0], &b = list[1];
  // Without explicit start and end, the region runs from the default to the peak: peak 0.5 gives
  // (0, 0.5, 0.5) and peak -1 gives (-1, -1, 0).
  EXPECT_EQ(a.StartTuple().ToLogString() + a.PeakTuple().ToLogString() + a.EndTuple().ToLogString(),
            TVarTuple{0}.ToLogString() + TVarTuple{0.5}.ToLogString() + TVarTuple{0.5}.ToLogString());
  EXPECT_EQ(b.StartTuple()[0], -1);
  EXPECT_EQ(b.EndTuple()[0], 0);
  ASSERT_EQ(a.fDeltas.Count(), 15);
  // Point 1 lies beyond both references: the nearer one's delta; equal
  // reference coordinates with equal deltas give that delta.
  EXPECT_TRUE(a.fDeltas[1].available);
  EXPECT_EQ(a.fDeltas[1].delta.X, 30);
  EXPECT_EQ(a.fDeltas[1].delta.Y, 5);
  // One touched point moves its whole contour; an untouched contour stays.
  for (int i = 3; i < 7; ++i) EXPECT_EQ(a.fDeltas[i].delta, (TCoordinatePoint{7, -4})) << i;
  // The third contour has no listed point and the phantoms are not listed either, so nothing is
  // inferred for them.
  for (int i = 7; i < 15; ++i) EXPECT_FALSE(a.fDeltas[i].available) << i;
  for (int i = 0; i < 11; ++i) EXPECT_EQ(b.fDeltas[i].delta, (TCoordinatePoint{1, 2})) << i;
  for (int i = 11; i < 15; ++i) EXPECT_EQ(b.fDeltas[i].delta, kAllPointsPhantoms[i - 11]) << i;
}

TEST_F(TupleVariations, InterpolatedPointsRoundHalvesToEven) {
  // Points 0 and 2 of (0,0) (10,0) (20,0) ... and the one between at a
  // quarter: deltas 0 and 2 give 0.5 there, which rounds to 0.
  fMain->Outline().Clear();
  AddContour(fMain->Outline(), {{0, 0}, {5, 0}, {20, 0}});
  TTupleVariationHeaders& list = Read(Record({{1, {2, 0x01, 0, 2, 0x01, 0, 2, 0x81}}}));
  // Rounding halves away from zero would give 1 here.
  EXPECT_EQ(list[0].fDeltas[1].delta.X, 0);
}

TEST_F(TupleVariations, EachTupleIsReadAtItsDeclaredBoundary) {
  // The first tuple declares two bytes more than its points and deltas use.
  TTuple first{0.5, kThreePoints};
  // The 13 bytes of the tuple are declared as 15. If the reader went on from where the deltas
  // ended, it would take the two filler bytes for the start of the second tuple.
  first.fDeclaredExtra = 2;
  TTupleVariationHeaders& list = Read(Record({first, {-1, kAllPoints}}));
  ASSERT_EQ(list.Count(), 2);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(list[1].fDeltas[i].delta, (TCoordinatePoint{1, 2})) << i;
}

TEST_F(TupleVariations, SharedPointsServeTuplesWithoutTheirOwn) {
  // The bytes of kThreePoints split in two, with the deltas in the tuple and the point numbers in
  // the shared set. Point 4 is not listed and takes the delta of point 3, the one touched point of
  // its contour.
  TTupleVariationHeaders& list = Read(Record({{1, {0x02, 10, 30, 7, 0x02, 5, 5, 0xFC}, 0}}, {3, 0x02, 0, 2, 1}));
  EXPECT_EQ(list[0].fDeltas[4].delta, (TCoordinatePoint{7, -4}));
}

TEST_F(TupleVariations, BadRecordsGiveClearErrors) {
  TVarTuples shared;
  const uint8_t one[] = {0x40, 0x00};
  TReadOnlyMemoryStream oneStream(one, 2);
  // A list with a single one-axis tuple, so index 5 in the next record is out of range.
  shared.LoadFromStream(oneStream, 1, 1);
  TBytes sharedIndexBeyond = {0, 1, 0, 8, 0, 0, 0x20, 0x05};
  TBytes truncatedHeaders = Record({{1, kAllPoints}});
  truncatedHeaders[0] = 0x0F;  // 4095 tuples, one header present
  truncatedHeaders[1] = 0xFF;
  TBytes cutShort = Record({{1, kAllPoints}});
  cutShort.pop_back();
  TTuple overrun{1, kAllPoints};
  // Declares 29 bytes for 30 bytes of data. The last byte is present in the record, so it is the
  // declared size that stops the read and not the end of the stream.
  overrun.fDeclaredExtra = -1;
  // Every case gives a part of the expected message, which is searched for and not compared whole.
  const struct {
    const char* fName;
    TBytes fRecord;
    std::string fMessage;
  } cases[] = {
      {"no points at all", Record({{1, {0x02, 10, 30, 7, 0x02, 5, 5, 0xFC}, 0}}), "No Point Numbers"},
      {"an empty shared set", Record({{1, {0x02, 10, 30, 7, 0x02, 5, 5, 0xFC}, 0}}, {0x80, 0x00}), "No Point Numbers"},
      {"data beyond the record", cutShort,
       "Variation data of 30 bytes runs past the 29 bytes that remain"},
      {"point beyond the glyph", Record({{1, {2, 0x01, 0, 15, 0x01, 1, 1, 0x01, 1, 1}}}),
       "Point number 15 out of range (15 delta positions)"},
      {"shared tuple beyond the list", sharedIndexBeyond, "Shared tuple index 5 out of range (1 shared tuples)"},
      {"headers beyond the record", truncatedHeaders, "4095 tuple headers cannot fit"},
      {"deltas beyond the declared size", Record({overrun}), "overruns its declared size of 29 bytes"},
      {"data offset inside the headers", {0, 1, 0, 2, 0, 0, 0xA0, 0x00, 0x40, 0x00}, "points into the tuple headers"},
  };
  for (const auto& c : cases) {
    const std::string message = ReadError(c.fRecord, shared);
    EXPECT_NE(message.find(c.fMessage), std::string::npos) << c.fName << ": " << message;
  }
}

TEST_F(TupleVariations, WrittenRecordsReadBackAlike) {
  TTupleVariationHeaders& read = Read(Record({{0.5, kThreePoints}, {-1, kAllPoints}}));
  TVarTuples shared;
  const TBytes written = Write(read, shared);
  // Peaks 0.5 and -1, one entry for each tuple. The list has to be handed to the second read
  // because the written headers refer to it by index.
  ASSERT_EQ(shared.Count(), 2);
  // Written headers carry no embedded peak.
  TTupleVariationHeaders again(&fGlyph->fLayers);
  TReadOnlyMemoryStream s(written.data(), static_cast<int64_t>(written.size()));
  again.LoadFromStream(s, shared, 1);
  ASSERT_EQ(again.Count(), 2);
  // Reads the source record afresh, since saving may alter the list it writes. From here on the
  // reference named read is no longer valid.
  TTupleVariationHeaders& first = Read(Record({{0.5, kThreePoints}, {-1, kAllPoints}}));
  for (int t = 0; t < 2; ++t) {
    EXPECT_TRUE(again[t].EqualsEx(first[t])) << t;
    EXPECT_TRUE(again[t].fDeltas.Points() == first[t].fDeltas.Points()) << t;
  }
}

TEST_F(TupleVariations, PeaksAreSharedAndOnlyOddRegionsAreWritten) {
  TTupleVariationHeaders list(&fGlyph->fLayers);
  // The delta must not be zero, or the tuple would be dropped as empty and its header would be
  // missing from the output.
  AddHeader(list, 0, 0.5, 0.5).fDeltas[0].ProcessDelta(3, 0);
  AddHeader(list, 0, 0.5, 1).fDeltas[0].ProcessDelta(4, 0);
  TVarTuples shared;
  const TBytes written = Write(list, shared);
  ASSERT_EQ(shared.Count(), 1);  // both peaks are one shared tuple
  // Two 4-byte tuple headers follow the 4-byte record header. Their flag bytes are therefore at 6
  // and 10, and the mask 0xC0 covers the bits for an embedded peak and an intermediate region.
  ASSERT_GE(written.size(), 12u);
  EXPECT_EQ(written[6] & 0xC0, 0x00);  // implied region (0, 0.5, 0.5)
  EXPECT_EQ(written[10] & 0xC0, 0x40);  // intermediate region follows
  // A peak within one F2Dot14 step of a stored one shares its index.
  TTupleVariationHeaders other(&fGlyph->fLayers);
  // One step is 1 / 16384, about 0.00006, and this peak is 0.00003 away from the stored 0.5.
  AddHeader(other, 0, 0.50003, 0.50003).fDeltas[0].ProcessDelta(3, 0);
  Write(other, shared);
  EXPECT_EQ(shared.Count(), 1);
}

TEST_F(TupleVariations, EmptyTuplesWriteNothing) {
  TTupleVariationHeaders list(&fGlyph->fLayers);
  AddHeader(list, 0, 1, 1);
  AddHeader(list, -1, -1, 0);
  TVarTuples shared;
  EXPECT_TRUE(Write(list, shared).empty());
  // Saving also removes the empty headers from the list itself, so a caller must not expect its
  // indices to survive a write.
  EXPECT_EQ(list.Count(), 0);
  // An incompatible header blocks the whole glyph.
  AddHeader(list, 0, 1, 1).fDeltas[0].ProcessDelta(5, 5);
  // The first header alone would have been written; it is held back because of the second.
  AddHeader(list, -1, -1, 0).SetIncompatible(true);
  EXPECT_TRUE(Write(list, shared).empty());
}

TEST_F(TupleVariations, WritingRefusesWhatTheFieldsCannotCarry) {
  TTupleVariationHeaders many(&fGlyph->fLayers);
  // None of these headers has a delta, yet an error is expected, so the count has to be checked
  // before empty headers are removed. The limit is 4095.
  for (int i = 0; i < 4096; ++i) AddHeader(many, 0, 1, 1);
  TVarTuples shared;
  EXPECT_EQ(test::ExceptionMessage([&] { Write(many, shared); }),
            "Too many tuple variation headers (4096) for glyph 0");

  TVarTuples full;
  // Peaks from -1 upwards in steps of 1 / 4096, or four units of the stored format, so no two of
  // them merge. None reaches 1, so the header below needs a new entry in a list that is already
  // full.
  for (int i = 0; i < 4095; ++i) full.Force(TVarTuple{-1 + i / 4096.0});
  TTupleVariationHeaders one(&fGlyph->fLayers);
  AddHeader(one, 0, 1, 1).fDeltas[0].ProcessDelta(1, 0);
  EXPECT_EQ(test::ExceptionMessage([&] { Write(one, full); }), "Too many shared tuples.");

  // Intermediate regions on eight axes: 4095 headers of 36 bytes overflow
  // the 16-bit data offset.
  TTupleVariationHeaders wide(&fGlyph->fLayers);
  // A start of 0.5 differs from the implied 0, so start and end are written out: 4 + 2 * 8 * 2 =
  // 36 bytes per header, and 4095 * 36 = 147420.
  const TVarTuple start{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, peak{1, 1, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < 4095; ++i) {
    auto& h = wide.Add(std::make_unique<TTupleVariationHeader>(&fGlyph->fLayers, start, peak, peak, nullptr));
    h.fDeltas.Init(15);
    h.fDeltas[0].ProcessDelta(1, 0);
  }
  TVarTuples wideShared;
  EXPECT_EQ(test::ExceptionMessage([&] { Write(wide, wideShared); }),
            "Tuple variation headers of 147420 bytes for glyph 0 exceed the 16-bit data offset");

  // 20,000 points of word-sized deltas need more than 65,535 bytes.
  fMain->Outline().Clear();
  TContour& c = fMain->Outline().Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  for (int i = 0; i < 20000; ++i) c.AddNewPointDouble(i % 2 ? i : -i, i % 3 ? 7 * i : -i, true);
  TTupleVariationHeaders big(&fGlyph->fLayers);
  TTupleVariationHeader& h = big.Add(std::make_unique<TTupleVariationHeader>(&fGlyph->fLayers, TVarTuple{0},
                                                                            TVarTuple{1}, TVarTuple{1}, nullptr));
  // One delta for each of the 20,000 points and the 4 phantoms. The values do not fit in a signed
  // byte, so with all points written X and Y take 40,008 bytes each, before run headers.
  for (int i = 0; i < 20004; ++i) h.fDeltas.AddDelta(i % 2 ? 300 + i % 7 : -400 - i % 5, i % 3 ? 1000 : -1000);
  TVarTuples bigShared;
  EXPECT_NE(test::ExceptionMessage([&] { Write(big, bigShared); }).find("exceeds the 65535 bytes of a tuple"),
            std::string::npos);
}

TEST_F(TupleVariations, HeadersOnALineCombine) {
  // Masters at 0.5 and 1 whose deltas lie on one line: one header remains,
  // widened to reach the default.
  TTupleVariationHeaders list(&fGlyph->fLayers);
  AddHeader(list, 0, 0.5, 1).fDeltas[0].ProcessDelta(10, -4);
  AddHeader(list, 0.5, 1, 1).fDeltas[0].ProcessDelta(20, -8);
  // The delta (20, -8) is exactly twice (10, -4), just as peak 1 is twice peak 0.5, so nothing
  // deviates.
  EXPECT_DOUBLE_EQ(list.DeltaDeviation(1, 0, 2), 0);
  list.DoCombineEx();
  ASSERT_EQ(list.Count(), 1);
  // The remaining header now starts at 0 and keeps the delta of peak 1. Halfway it yields (10,
  // -4), which is what the removed header gave at its peak.
  EXPECT_EQ(list[0].StartTuple()[0], 0);
  EXPECT_EQ(list[0].fDeltas[0].delta, (TCoordinatePoint{20, -8}));
}

TEST_F(TupleVariations, InterpolationAppliesWeightedDeltas) {
  TTupleVariationHeaders& list = Read(Record({{1, kThreePoints}}));
  // The region runs from 0 to its peak at 1, so the weight at 0.5 is one half.
  const TLayerInterpolated half(TVarTuple{0.5}), tiny(TVarTuple{0.00005});
  TGlyphLayerTemp at(&fGlyph->fLayers, &half), still(&fGlyph->fLayers, &tiny);
  ASSERT_TRUE(list.InterpolateFromDeltas(at, false));
  const TContour& c = *at.Outline().Elements().OutlineContours()[0];
  // Half of (10, 5) is added to (0, 0). The result keeps its fraction; interpolated coordinates
  // are not rounded here.
  EXPECT_EQ(c[0]->Coordinate, (TCoordinatePoint{5, 2.5}));
  // The point at (250, 50) has the inferred delta (7, -4), and half of it gives (253.5, 48).
  EXPECT_EQ((*at.Outline().Elements().OutlineContours()[1])[2]->Coordinate, (TCoordinatePoint{253.5, 48}));
  EXPECT_EQ(at.Metrics().ValueAW(), 400);
  ASSERT_TRUE(list.InterpolateFromDeltas(still, false));
  // Full weighting would move X by 10 * 0.00005 = 0.0005. Exactly 0 is expected, so a weight this
  // small counts as none.
  EXPECT_EQ((*still.Outline().Elements().OutlineContours()[0])[0]->Coordinate, (TCoordinatePoint{0, 0}));

  list[0].SetIncompatible(true);
  // The layer still holds the outline from the first call. A refused interpolation has to clear it
  // and leave the default master's advance, so callers must look at the result before using the
  // outline.
  EXPECT_FALSE(list.InterpolateFromDeltas(at, false));
  EXPECT_TRUE(at.Outline().IsEmpty());
  EXPECT_EQ(at.Metrics().ValueAW(), 400);
}

TEST_F(TupleVariations, GeneratedMasterLayerTakesTheFullDeltas) {
  TFontMaster& bold = fFont.fDesign.AddBold();
  TTupleVariationHeaders& list = Read(Record({{1, kAllPoints}}));
  list.GenerateLayer(&bold);
  TGlyphLayerMaster* layer = fGlyph->fLayers.FindByMaster(&bold);
  ASSERT_NE(layer, nullptr);
  // The last outline point, (350, 0), plus the delta (1, 2). The deltas arrive unscaled because
  // the bold master lies at the tuple's peak.
  EXPECT_EQ((*layer->Outline().Elements().OutlineContours()[2])[3]->Coordinate, (TCoordinatePoint{351, 2}));
  EXPECT_EQ(layer->Metrics().ValueAW(), 401);
  list.GenerateLayer(&bold);  // a layer that exists stays
  // The default layer and the one generated by the first call; the second call adds none.
  EXPECT_EQ(fGlyph->fLayers.Count(), 2);
}

}  // namespace
}  // namespace vf
