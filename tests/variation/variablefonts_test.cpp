/*
 * Saves design-space locations and variable font descriptions to memory streams and reads them
 * back, and checks a list of references to font masters. The stream tests also feed the readers
 * data that is cut short or starts with a different leading number, to pin down whether they throw
 * or leave the object as it was. Writing leaves a stream at its end, so it is rewound before each
 * read.
 */
#include "variation/variablefonts.h"

#include <gtest/gtest.h>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "variation/dslocation.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

TEST(DSLocation, StreamRoundTripDropsTheNudge) {
  TDSLocation location;
  location.SetName("Bold Condensed");
  location.AddAxisValue(TTag("wght"), 700, TLocationUnit::luDesign, TPositionSpecifier::psPlus);
  location.AddAxisValue(TTag("wdth"), 0.5, TLocationUnit::luNormalized, TPositionSpecifier::psNone);
  location.AddAxisValue(TTag("wght"), 100, TLocationUnit::luUser, TPositionSpecifier::psNone);
  // The tag wght was added twice; both entries are kept, and the lookup gives the first.
  EXPECT_EQ(location.FindAxis(TTag("wght"))->Value, 700);
  EXPECT_EQ(location.FindAxis(TTag("opsz")), nullptr);
  TMemoryStream s;
  location.SaveToStream(s);
  s.SetPosition(0);
  TDSLocations list;
  TDSLocation& read = list.Add();
  read.LoadFromStream(s);
  ASSERT_EQ(read.Count(), 3);
  EXPECT_EQ(read.Name(), "Bold Condensed");
  EXPECT_EQ(read.Get(1).Tag, TTag("wdth"));
  EXPECT_EQ(read.Get(1).UnitType, TLocationUnit::luNormalized);
  EXPECT_EQ(read.Get(0).PositionSpecifier, TPositionSpecifier::psNone);
  EXPECT_EQ(list.FindByName("Bold Condensed"), &read);
  EXPECT_EQ(list.FindByName("bold condensed"), nullptr);

  auto bytes = s.Bytes();
  // One byte less leaves the last field incomplete, which has to throw and not yield a partial
  // location.
  bytes.resize(bytes.size() - 1);
  TReadOnlyMemoryStream truncated(bytes.data(), static_cast<int64_t>(bytes.size()));
  TDSLocation broken;
  EXPECT_THROW(broken.LoadFromStream(truncated), EReadError);
}

TEST(VariableFonts, SubsetMasksAndStreamRoundTrip) {
  TVFVariableFonts fonts;
  TVFVariableFont& upright = fonts.Add();
  upright.SetName("Upright");
  upright.SetFileName("Upright.ttf");
  upright.AddSubset().SetName("Weight");
  TVFSubset& weight = upright.AddSubset();
  weight.SetName("Weight");
  weight.SetUserMaximum(700);
  EXPECT_EQ(upright.FindSubset("Weight"), &weight) << "the later one of two";
  TVFSubset& all = upright.AddSubset();
  all.SetName("Width");
  // Each setter also marks its limit as included, so this subset gets all four bits, 1 + 2 + 4 + 8
  // = 15, while the first, with no limits set, keeps 0.
  all.SetUserValue(1), all.SetUserMinimum(2), all.SetUserMaximum(3), all.SetUserDefault(4);

  TMemoryStream s;
  fonts.SaveToStream(s);
  auto bytes = s.Bytes();
  s.SetPosition(0);
  TVFVariableFonts read;
  read.LoadFromStream(s);
  ASSERT_EQ(read.Count(), 1);
  const TVFVariableFont& f = read.Get(0);
  EXPECT_EQ(f.FileName(), "Upright.ttf");
  ASSERT_EQ(f.Count(), 3);
  EXPECT_TRUE(f.Get(1).Includes() == TVFSubsetIncludes{TVFSubsetInclude::siUserMaximum});
  EXPECT_DOUBLE_EQ(f.Get(2).UserDefault(), 4);
  // The include masks as written: 0, 4 and 15.
  TReadOnlyMemoryStream mask(bytes.data() + bytes.size() - 4, 4);
  EXPECT_EQ(ReadInteger(mask), 15);

  TMemoryStream newer;
  // The reader stops after the leading 2, at position 4: the 5 is never taken as a count, and the
  // font loaded before stays.
  WriteInteger(newer, 2);
  WriteInteger(newer, 5);
  newer.SetPosition(0);
  read.LoadFromStream(newer);
  EXPECT_EQ(read.Count(), 1);
  EXPECT_EQ(newer.Position(), 4);
}

TEST(FontMasterReferenceList, UniqueEntriesSortedByDistance) {
  TVariationAxes axes;
  axes.AddVariationAxis().maxValue = 1;
  TFontMasters masters(axes);
  TFontMaster& def = masters.AddDefault();
  TVarTuple far{1}, near{0.25};
  // The references are compared by address later, so adding a master must not move the earlier
  // ones.
  TFontMaster& farMaster = masters.ForceMaster(far, false);
  TFontMaster& nearMaster = masters.ForceMaster(near, false);
  TFontMasterReferenceList list;
  // The default is offered twice but entered once. Sorting then puts it first, at distance 0,
  // ahead of 0.25 and 1.
  for (TFontMaster* m : {&farMaster, &def, &nearMaster, &def}) list.AddUnique(m);
  ASSERT_EQ(list.size(), 3u);
  list.SortByOrigin(def);
  EXPECT_EQ(list[0], &def);
  EXPECT_EQ(list[1], &nearMaster);
  EXPECT_EQ(list.FindByTuple(TVarTuple{1}), &farMaster);
}

}  // namespace
}  // namespace vf
