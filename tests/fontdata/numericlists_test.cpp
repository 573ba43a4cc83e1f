/*
 * Checks offset lists and lists of floating-point values by building small ones and comparing
 * their text, bytes or order. Offsets are added raw, finalized into a short or long form and then
 * streamed; variation tuples are compared with a tolerance and pass through two stream forms.
 * Streams that announce more than they hold must end in a read error.
 */
#include "fontdata/numericlists.h"

#include <gtest/gtest.h>

#include "fontdata/streamprimitives.h"

namespace vf {
namespace {

TEST(Offsets, ShortFormPadsOddItems) {
  TOffsets o;
  for (int v : {0, 3, 6, 6}) o.Add(v);
  o.Finalize();
  EXPECT_EQ(o.Format(), TOffsetFormat::ofuint16);
  // The item lengths 3, 3 and 0 become 4, 4 and 0, so the later offsets move; an empty item gets
  // no padding.
  EXPECT_EQ(o.Offsets16().ToCommaSeparated(), "0,4,8,8");
  TMemoryStream s;
  o.SaveToFontStream(s);
  // The short form stores half of each offset, here 0, 2, 4, 4, as big-endian words, so it needs
  // even offsets.
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{0, 0, 0, 2, 0, 4, 0, 4}));
  EXPECT_EQ(o.GetSize(), 8);

  TOffsets big;
  big.Add(0);
  // Half of 131072 is 65536, one more than a word holds.
  big.Add(131072);
  big.Finalize();
  EXPECT_EQ(big.Format(), TOffsetFormat::ofuint32);

  TOffsets padsOver;  // 131071 pads to 131072, which the short form cannot hold
  padsOver.Add(0);
  padsOver.Add(131071);
  padsOver.Finalize();
  EXPECT_EQ(padsOver.Format(), TOffsetFormat::ofuint32);
  EXPECT_EQ(padsOver.Offsets16().Count(), 0);
}

TEST(Offsets, FontStreamRoundTripAndTruncation) {
  TMemoryStream s(std::vector<uint8_t>{0, 0, 0, 2, 0, 4});
  TOffsets o;
  o.LoadFromFontStream(s, 2, TOffsetFormat::ofuint16);
  EXPECT_EQ(o.ToCommaSeparated(), "0,4,8");
  TMemoryStream cut(std::vector<uint8_t>{0, 0, 0, 2});
  TOffsets c;
  // Two items need three offsets, and four bytes give only two.
  EXPECT_THROW(c.LoadFromFontStream(cut, 2, TOffsetFormat::ofuint16), EReadError);
  TMemoryStream liar(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1});
  EXPECT_THROW(ReadIntegerList(c, liar), EReadError);
}

TEST(VarTuple, EqualityAndAxes) {
  // The two differences lie on either side of 1/16384, about 0.000061.
  EXPECT_TRUE(TVarTuple({0.5}).Equals(TVarTuple({0.5 + 0.00006})));
  EXPECT_FALSE(TVarTuple({0.5}).Equals(TVarTuple({0.5 + 0.0000611})));
  EXPECT_FALSE(TVarTuple({0.5}).Equals(TVarTuple({0.5, 0})));
  EXPECT_TRUE(TVarTuple({0, 0.5, 0}).OnAxis());
  EXPECT_FALSE(TVarTuple({0.3, 0.5}).OnAxis());
  EXPECT_TRUE(TVarTuple().OnAxis());
  EXPECT_TRUE(TVarTuple().IsDefault());
  EXPECT_DOUBLE_EQ(TVarTuple({3, 4}).DistanceToDefault(), 5);
  EXPECT_THROW(TVarTuple({1, 2}).Distance(TVarTuple({1})), EListError);
  EXPECT_EQ(TVarTuple({0.5, -1}).ToLogString(), "0.5 | -1 | ");
}

TEST(VarTuple, StreamForms) {
  TVarTuple t({0.5, -1, 0.25});
  TMemoryStream s;
  t.SaveToStream(s);
  // This form carries its own count, whereas LoadFromStream has to be told the 3.
  t.SaveToStreamEx2(s);
  s.SetPosition(0);
  TVarTuple a, b;
  a.LoadFromStream(s, 3);
  b.LoadFromStreamEx2(s);
  EXPECT_TRUE(a.Equals(t));
  EXPECT_EQ(b.Values(), t.Values());
  TMemoryStream liar(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x0F});
  EXPECT_THROW(b.LoadFromStreamEx2(liar), EReadError);
}

TEST(VarTuple, Comparers) {
  EXPECT_LT(CompareVarTuples(TVarTuple({1, 2}), TVarTuple({1, 2, 3})), 0);
  EXPECT_EQ(CompareVarTuples(TVarTuple({0.300004}), TVarTuple({0.3})), 0);
  EXPECT_GT(CompareVarTuples(TVarTuple({0.30001}), TVarTuple({0.3})), 0);
  const TVarCoordinates a{1, 2}, b{1, 2, 3};
  EXPECT_TRUE(a.Less(b));
  EXPECT_TRUE(a.More(b));
  // As a float 400.00001 is exactly 400, since neighbouring floats there are about 0.00003 apart.
  EXPECT_TRUE((TVarCoordinates{100, 400.00001f}).Equals(TVarCoordinates{100, 400}));
}

TEST(SingleList, AddUniqueComparesAsStored) {
  TSingleList l;
  // The double 0.1 differs from the float stored for it, so comparing before the conversion would
  // add it twice.
  const int i = l.AddUnique(0.1);
  EXPECT_EQ(l.AddUnique(0.1), i);
  EXPECT_EQ(l.Count(), 1);
  EXPECT_FLOAT_EQ(l.Pop(), 0.1f);
  EXPECT_THROW(l.Pop(), EListError);
}

}  // namespace
}  // namespace vf
