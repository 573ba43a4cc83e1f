/*
 * Checks font info items, the list that holds them and a warning collector that discards its
 * messages. The duplicate test fills a list, marks one entry and then removes repeats, so that it
 * can tell which entry of a group survived.
 */
#include "fontdata/fontinfo.h"

#include <gtest/gtest.h>

#include "foundation/exceptions.h"
#include "foundation/format.h"

namespace vf {
namespace {

TEST(GeneralFontInfo, SettersTrimWhereTheySay) {
  TGeneralFontInfoItem item;
  EXPECT_FALSE(item.Selected || item.IsRegular || item.IsSymbol);
  item.SetFontStyle("  Bold ");
  item.SetFullFontName(" A B ");
  item.SetFontFamilyName(" Family ");
  EXPECT_EQ(item.FontStyle(), "Bold");
  EXPECT_EQ(item.FullFontName(), "A B");
  // Unlike the style and the full name, the family name keeps its blanks.
  EXPECT_EQ(item.FontFamilyName(), " Family ");
}

TEST(GeneralFontInfo, RemoveFNTDuplicatesKeepsTheFirstOfEachGroup) {
  TGeneralFontInfoList list;
  const struct {
    const char* family;
    uint16_t weight;
    uint8_t italic;
  } items[] = {{"Arial", 400, 0}, {"Arial", 400, 0}, {"Arial", 400, 0}, {"Arial", 400, 1}, {"arial", 400, 0},
               {"Arial", 700, 0}};
  for (const auto& i : items) {
    TGeneralFontInfoItem& item = list.Add();
    item.SetFontFamilyName(i.family);
    item.Weight = i.weight;
    item.Italic = i.italic;
  }
  // Marks the second of three equal entries; the empty style found at index 0 afterwards proves
  // that the first one was kept.
  list.GetGeneralFontInfo(1).SetFontStyle("second");
  list.RemoveFNTDuplicates();
  // Six entries lose two repeats of the first. Italic, weight and the letter case of the family
  // each keep an entry distinct, and the survivors stay in order.
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetGeneralFontInfo(0).FontStyle(), "");
  EXPECT_EQ(list.GetGeneralFontInfo(1).Italic, 1);
  EXPECT_EQ(list.GetGeneralFontInfo(2).FontFamilyName(), "arial");
  EXPECT_EQ(list.GetGeneralFontInfo(3).Weight, 700);
  EXPECT_THROW(list.GetGeneralFontInfo(4), EListError);
}

TEST(WarningCollector, KeepsNothingAndNeverRaises) {
  TWarningCollector::AddFmt("FormatSelector is supposed to be zero but is %d", {3});
  // A message that the formatter itself refuses still goes in quietly.
  EXPECT_THROW(Format("%d %s", {"wrong types"}), EConvertError);
  EXPECT_NO_THROW(TWarningCollector::AddFmt("%d %s", {"wrong types"}));
  EXPECT_TRUE(TWarningCollector::Warnings().empty());
}

}  // namespace
}  // namespace vf
