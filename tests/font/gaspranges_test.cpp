/*
 * Exercises a list of gasp ranges, each an upper pixel size paired with a behaviour number,
 * through generating, sorting, exchanging limits with a master's metrics, and saving and loading.
 * Lists are mostly compared as one text such as "8/10 17/5 65535/15 ", which covers count, order
 * and values together. The stream tests start from generated lists and rewind the stream
 * themselves before loading.
 */
#include "font/gaspranges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fontdata/streamprimitives.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"

namespace vf {
namespace {

std::string Listing(const TGaspRanges& aRanges) {
  std::string out;
  for (int i = 0; i < aRanges.Count(); ++i)
    out += std::to_string(aRanges[i].RangeMaxPPEM) + "/" + std::to_string(aRanges[i].RangeGaspBehavior) + " ";
  return out;
}

TEST(GaspRanges, GenerateBySmallLimitOfTheWeight) {
  const struct {
    int32_t Weight;
    const char* Expected;
  } cases[] = {{399, "9/10 17/5 65535/15 "}, {400, "8/10 17/5 65535/15 "}, {699, "8/10 17/5 65535/15 "},
               {700, "7/10 17/5 65535/15 "}};
  for (const auto& c : cases) {
    TGaspRanges r;
    // This range is missing from every expected text, which shows that Generate replaces the list
    // instead of adding to it.
    r.AddGaspRange(3, 3);
    r.Generate(c.Weight);
    EXPECT_EQ(Listing(r), c.Expected) << c.Weight;
  }
}

TEST(GaspRanges, SortByLimitKeepsTheOrderOfEqualLimits) {
  TGaspRanges r;
  r.AddGaspRange(20, 4);
  r.AddGaspRange(8, 2);
  r.AddGaspRange(20, 1);
  r.SortRangesByLimit();
  EXPECT_EQ(Listing(r), "8/2 20/4 20/1 ");
  // Index still tells the place of adding: 8/2 was added second, so it keeps 1 although it now
  // stands first.
  EXPECT_EQ(r[0].Index, 1);
}

TEST(GaspRanges, OnlyTheFirstTenLimitsMeetTheMetrics) {
  TGaspRanges r;
  for (int i = 0; i < 12; ++i) r.AddGaspRange(100 + i, 2);
  TVariationAxes axes;
  TFontMasters masters{axes};
  TVariationMetrics& metrics = masters.AddDefault().Metrics();
  r.UpdateMetrics(metrics);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(metrics.GetGasp(i), 100 + i);
  // The new values differ from the old limits, so range 9 turning into 209 while range 10 stays
  // 110 shows where the exchange stops.
  for (int i = 0; i < 10; ++i) metrics.SetGasp(i, 200 + i);
  r.ProcessMetrics(metrics);
  EXPECT_EQ(r[9].RangeMaxPPEM, 209);
  EXPECT_EQ(r[10].RangeMaxPPEM, 110);
  EXPECT_EQ(r[11].RangeMaxPPEM, 111);
}

TEST(GaspRanges, StreamFormRoundTripsByteForByte) {
  TGaspRanges r;
  r.Generate(500);
  r[1].Selected = true;
  TMemoryStream saved;
  r.SaveToStream(saved);
  // Two little-endian 32-bit integers, 1 and the count 3, precede big-endian 16-bit pairs of limit
  // and behaviour: 8 + 3 * 4 = 20 bytes. Selected has no place in them, so it is lost on loading.
  const uint8_t expected[] = {1, 0, 0, 0, 3, 0, 0, 0, 0, 8, 0, 10, 0, 17, 0, 5, 0xFF, 0xFF, 0, 15};
  ASSERT_EQ(saved.Size(), int64_t(sizeof expected));
  EXPECT_EQ(0, std::memcmp(saved.Memory(), expected, sizeof expected));
  TGaspRanges back;
  back.AddGaspRange(1, 1);
  saved.SetPosition(0);
  back.LoadFromStream(saved);
  EXPECT_EQ(Listing(back), Listing(r));
  EXPECT_FALSE(back[1].Selected);
  TMemoryStream again;
  back.SaveToStream(again);
  EXPECT_EQ(0, std::memcmp(again.Memory(), expected, sizeof expected));
}

TEST(GaspRanges, CountPastTheDataRaisesAndKeepsTheList) {
  // The data holds one range of 4 bytes, while a count of 3 asks for 12; -1 and 0x7FFFFFFF test
  // the sign and a size that overflows 32 bits when multiplied.
  for (int32_t count : {3, -1, 0x7FFFFFFF}) {
    TGaspRanges r;
    r.Generate(400);
    TMemoryStream bad;
    WriteInteger(bad, 1);
    WriteInteger(bad, count);
    WriteBigEndianWord(bad, 8);
    WriteBigEndianWord(bad, 10);
    bad.SetPosition(0);
    EXPECT_THROW(r.LoadFromStream(bad), EReadError) << count;
    EXPECT_EQ(Listing(r), "8/10 17/5 65535/15 ");
    // A failed load also puts the stream back where it started.
    EXPECT_EQ(bad.Position(), 0);
  }
}

}  // namespace
}  // namespace vf
