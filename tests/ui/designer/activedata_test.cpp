// The lookup editor's data objects without widgets: the page of each lookup
// kind, the flag word the flag boxes write (the mark attachment type and the
// filtering-set bit survive), and the change flags each state change leaves
// for the one page refresh.
#include <gtest/gtest.h>

#include "layout/featuresetlookup.h"
#include "layout/glyphclass.h"
#include "layout/lookups/extensionlookup.h"
#include "tree/featuretreeharness.h"
#include "ui/designer/activedata.h"

namespace vf {
namespace {

using C = TCommonDataChange;

TEST(DesignerActiveData, EveryLookupKindHasItsPage) {
  const std::pair<TLookupKind, int> cases[] = {
      {TLookupKind::lkUnknown, 0},
      {TLookupKind::lkSingleAdjustment, 1},
      {TLookupKind::lkPairAdjustment, 2},
      {TLookupKind::lkMarkToBase, 3},
      {TLookupKind::lkMarkToMark, 3},
      {TLookupKind::lkChainedContextPositioning, 4},
      {TLookupKind::lkMarkToLigature, 3},
      {TLookupKind::lkCursiveAttachment, 3},
      {TLookupKind::lkContextPositioning, 0},
      {TLookupKind::lkSingleSubstitution, 5},
      {TLookupKind::lkMultipleSubstitution, 5},
      {TLookupKind::lkAlternate, 5},
      {TLookupKind::lkLigature, 5},
      {TLookupKind::lkChainingContext, 4},
      {TLookupKind::lkContext, 0},
      {TLookupKind::lkReverseChainingContext, 6},
      {TLookupKind::lkExtension, 0},
      {static_cast<TLookupKind>(9), 0},
  };
  for (const auto& [kind, page] : cases)
    EXPECT_EQ(EditorPageOfLookupKind(kind), page) << static_cast<int>(kind);
}

// The boxes write bits 0 to 3; bits 5 to 15 stay; 0x0010 follows the class.
TEST(DesignerActiveData, FlagBoxesKeepTheOtherBitsOfTheFlagWord) {
  struct TCase {
    uint16_t Flags, Boxes;
    bool Filter;
    uint16_t Expected;
  } const cases[] = {
      {0x0000, 0x0008, false, 0x0008},
      {0x0312, 0x0008, true, 0x0318},   // mark attachment type 3, filtering set: both stay
      {0x0312, 0x0008, false, 0x0308},  // the class went: so does 0x0010
      {0x0000, 0x0001, true, 0x0011},
      {0xFF0F, 0x0000, false, 0xFF00},
      {0x00E5, 0x0006, false, 0x00E6},  // reserved bits 5 to 7 stay
      {0x0000, 0xFFF0, false, 0x0000},  // only the four box bits are taken
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ApplyLookupFlagBoxes(c.Flags, c.Boxes, c.Filter), c.Expected)
        << std::hex << c.Flags << " " << c.Boxes << " " << c.Filter;
}

class DesignerActiveDataState : public ::testing::Test {
protected:
  test::TSmallFeatureSet s;
  TActiveGPOSPairData fData{nullptr};
};

TEST_F(DesignerActiveDataState, StateChangesEndInInitAndFlagTheCommonRefreshes) {
  EXPECT_FALSE(fData.Valid());
  const TCommonDataChanges init{C::cdcRepaintEditArea, C::cdcInvalidateTree, C::cdcFlags, C::cdcRebuildFilterClass};
  fData.SetLookup(s.fPair1);
  EXPECT_TRUE(fData.Valid());
  EXPECT_EQ(fData.LookupSub(), s.fPair1->SubTables().First());
  EXPECT_EQ(fData.RequiredUpdatesUI(), init | TCommonDataChanges{C::cdcRebuildSubTableList});
  fData.ClearChanges();
  EXPECT_FALSE(fData.HasChanges());

  // A lookup without subtables: the object holds it with no subtable.
  s.fUnused->SubTables().Clear();
  fData.SetLookup(s.fUnused);
  EXPECT_TRUE(fData.Valid());
  EXPECT_EQ(fData.LookupSub(), nullptr);
  EXPECT_EQ(fData.ItemCount(), 0);
  EXPECT_EQ(fData.fPair, nullptr);
  fData.ClearChanges();
  fData.SetSubTable(s.fPair2, s.fPair2->SubTables().First());
  EXPECT_EQ(fData.RequiredUpdatesUI(), init);
  fData.ClearChanges();
  fData.ForceRepaint();
  EXPECT_EQ(fData.RequiredUpdatesUI(), TCommonDataChanges{C::cdcRepaintEditArea});
  fData.ForceInvalidateTree();
  EXPECT_TRUE(fData.RequiredUpdatesUI().Contains(C::cdcInvalidateTree));
  fData.SetLookup(nullptr);
  EXPECT_FALSE(fData.Valid());
  EXPECT_EQ(fData.LookupSub(), nullptr);
}

TEST_F(DesignerActiveDataState, FlagsAndFilterClassChangeOnlyWhenTheyDiffer) {
  fData.SetLookup(s.fPair1);
  fData.ClearChanges();
  s.fPair1->SetFlags(0x0300);
  fData.SetFlags(0x0300);
  EXPECT_FALSE(fData.HasChanges());
  fData.SetFlags(0x0308);
  EXPECT_EQ(fData.RequiredUpdatesUI(), (TCommonDataChanges{C::cdcRepaintEditArea, C::cdcFlags}));
  EXPECT_EQ(s.fPair1->Flags(), 0x0308);

  TGlyphClass* marks = s.fSet.GlyphClasses().ForceByName("marks");
  fData.ClearChanges();
  fData.SetFilterClass(marks);
  EXPECT_EQ(fData.RequiredUpdatesUI(), TCommonDataChanges{C::cdcFilterClass});
  EXPECT_EQ(s.fPair1->Flags(), 0x0318);
  // Ticking a box after the class was set keeps the class and its bit.
  fData.SetFlags(ApplyLookupFlagBoxes(fData.Flags(), cLookupFlagIgnoreMarks | cLookupFlagRightToLeft,
                                      fData.FilterClass() != nullptr));
  EXPECT_EQ(s.fPair1->Flags(), 0x0319);
  EXPECT_EQ(s.fPair1->FilterClass(), marks);
  fData.ClearChanges();
  fData.SetFilterClass(marks);
  EXPECT_FALSE(fData.HasChanges());
  fData.SetFilterClass(nullptr);
  EXPECT_EQ(s.fPair1->Flags(), 0x0309);
}

TEST_F(DesignerActiveDataState, WithoutALookupNothingIsWritten) {
  fData.SetFlags(0x0008);
  fData.SetFilterClass(s.fSet.GlyphClasses().ForceByName("marks"));
  EXPECT_EQ(fData.Flags(), 0);
  EXPECT_FALSE(fData.HasChanges());
}

}  // namespace
}  // namespace vf
