// The font property, name and code-point actions on DejaVu Sans: the
// property table's clamping and record forms, whole-list name replacement,
// and a code point taken from another glyph and given back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fontdata/characterselection.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/tag.h"
#include "foundation/stream.h"
#include "project/fontactionrunner.h"
#include "project/fontactions.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

using test::TFontActionRunner;

const char* const kDejaVuSansPath = "truetype/dejavu/DejaVuSans.ttf";

// The lambda copies aData into the action after it is created and before it is performed, so one
// TChangedFontData can be reused for several runs. The result is what PerformSelectionAction
// returned.
bool SetFontProperty(TFontActionRunner& aRunner, const TChangedFontData& aData) {
  return aRunner.Run<TActionFontPropertyChange>(TActionType::atFontPropertyChange,
                                                [&](TActionFontPropertyChange& a) { a.fChangedFontData = aData; });
}

TEST(FontPropertyActions, UnitsPerEmIsClampedAndUndoneExactly) {
  TFontActionRunner r(kDejaVuSansPath);
  TGlobalMetrics& m = r.Font().GlobalMetrics();
  // Read before the first action, because each case below must come back to exactly this number
  // and not to a clamped neighbour.
  const int32_t original = m.fUnitsPerEm;
  const struct {
    int64_t Typed;
    // Too small a value is raised to 16, too large a one is lowered to 16384, and 1000 lies
    // between them and is stored as typed.
    int32_t Stored;
  } cases[] = {{8, 16}, {20000, 16384}, {1000, 1000}};
  for (const auto& c : cases) {
    TChangedFontData d;
    d.FontProperty = TUniversalFontProperty::ufpFontUnitsPerEm;
    d.ValueInteger = c.Typed;
    ASSERT_TRUE(SetFontProperty(r, d));
    EXPECT_EQ(m.fUnitsPerEm, c.Stored) << c.Typed;
    r.Undo();
    EXPECT_EQ(m.fUnitsPerEm, original);
    // Redo must give the clamped number again: for the typed 8 the font holds 16, not 8.
    r.Redo();
    EXPECT_EQ(m.fUnitsPerEm, c.Stored);
    // Leaves the original value in place, so that the next case starts from the same font as this
    // one.
    r.Undo();
  }
}

// The revision's old value stands in the record as big-endian 16.16,
// after the 32-bit property number.
TEST(FontPropertyActions, RevisionRecordAndVendorIdPadding) {
  TFontActionRunner r(kDejaVuSansPath);
  TGlobalMetrics& m = r.Font().GlobalMetrics();
  m.fFontRevision.FromDouble(1.5);
  TChangedFontData d;
  d.FontProperty = TUniversalFontProperty::ufpFontRevision;
  d.ValueFixed.FromDouble(2.25);
  {
    // Performed directly on the font rather than through the runner, so that the bytes it writes
    // can be read from the stream. The update bracket that surrounds the call is therefore opened
    // and closed here.
    TActionFontPropertyChange action(&r.Font(), TSelectionTarget::stFont, TActionType::atFontPropertyChange);
    action.fChangedFontData = d;
    TMemoryStream record;
    r.Font().BeginUpdate();
    action.PerformFont(record);
    r.Font().EndUpdate(false);
    // The property number 4 comes first with its low byte leading. The old revision follows: 1.5
    // times 65536 is 98304, or 0x00018000, giving 00 01 80 00.
    EXPECT_EQ(record.Bytes(), (std::vector<uint8_t>{4, 0, 0, 0, 0x00, 0x01, 0x80, 0x00}));
    EXPECT_DOUBLE_EQ(m.fFontRevision.ToDouble(), 2.25);
    // The direct run above did not go through the manager, so the old revision is put back by
    // hand. The undo check below relies on 1.5 being the value before the change.
    m.fFontRevision.FromDouble(1.5);
  }
  ASSERT_TRUE(SetFontProperty(r, d));
  EXPECT_DOUBLE_EQ(m.fFontRevision.ToDouble(), 2.25);
  r.Undo();
  EXPECT_DOUBLE_EQ(m.fFontRevision.ToDouble(), 1.5);

  // A tag has four characters: "ab" is filled up with two spaces, and the typed "QWERTY" is cut to
  // "QWER". Undo must bring the spaces back too.
  m.fVendID = StringToTag("ab");
  d.FontProperty = TUniversalFontProperty::ufpFontVendorID;
  d.ValueText = "QWERTY";
  ASSERT_TRUE(SetFontProperty(r, d));
  EXPECT_EQ(m.fVendID.ToString(), "QWER");
  r.Undo();
  EXPECT_EQ(m.fVendID.ToString(), "ab  ");
}

TEST(FontPropertyActions, FontNameTouchesOnlyTheDefaultLanguageAndSetSingleNameReplacesAll) {
  TFontActionRunner r(kDejaVuSansPath);
  TSingleNameList& names = r.Font().GlobalMetrics().fNameDesigner;
  // The font's own designer names are dropped, so the counts and texts below depend on these two
  // entries alone.
  names.Clear();
  names.ForceName(1033, "Old");
  names.ForceName(1031, "Alt");
  TChangedFontData d;
  d.FontProperty = TUniversalFontProperty::ufpFontDesigner;
  d.ValueText = "New";
  ASSERT_TRUE(SetFontProperty(r, d));
  EXPECT_EQ(names.NameByLanguage(1033), "New");
  EXPECT_EQ(names.NameByLanguage(1031), "Alt");
  // Brings "Old" back under 1033, which the last lines of the test expect to find after the second
  // undo.
  r.Undo();

  TSingleNameList replacement;
  replacement.ForceName(1036, "Nouveau");
  ASSERT_TRUE(r.Run<TActionFontSetSingleName>(TActionType::atFontSetSingleName, [&](TActionFontSetSingleName& a) {
    a.fFontProperty = TUniversalFontProperty::ufpFontDesigner;
    // The action takes a pointer, so the list is declared outside the lambda and outlives the
    // whole run.
    a.fSingleNameList = &replacement;
  }));
  EXPECT_EQ(names.Count(), 1);
  EXPECT_EQ(names.NameByLanguage(1036), "Nouveau");
  r.Undo();
  EXPECT_EQ(names.Count(), 2);
  EXPECT_EQ(names.NameByLanguage(1033), "Old");
  EXPECT_EQ(names.NameByLanguage(1031), "Alt");
}

// Two selected instances: both lists recorded, both selected again on undo.
TEST(FontPropertyActions, InstanceNamesAreRecordedPerSelectedInstance) {
  TFontActionRunner r("truetype/inter-vf/Inter.var.ttf");
  TVarInstances& instances = r.Font().VarInstances();
  ASSERT_GE(instances.Count(), 3);
  // Instance 1 stays unselected; its name is kept to show that the action passes over it.
  const std::string second = instances[1].NameVersion().GetDefaultName();
  instances.ClearSelection();
  instances[0].SetSelected(true);
  instances[2].SetSelected(true);
  TSingleNameList replacement;
  replacement.ForceName(1033, "Version 9");
  ASSERT_TRUE(r.Run<TActionFontItemsSetSingleName>(TActionType::atFontInstancesSetSingleName,
                                                   [&](TActionFontItemsSetSingleName& a) {
                                                     a.fFontProperty = TUniversalFontProperty::ufpInstanceVersion;
                                                     a.fSingleNameList = &replacement;
                                                   }));
  EXPECT_EQ(instances[0].NameVersion().GetDefaultName(), "Version 9");
  EXPECT_EQ(instances[1].NameVersion().GetDefaultName(), second);
  // Without this the selection would still stand from before the action, and the checks after the
  // undo would prove nothing about its being restored.
  instances.ClearSelection();
  r.Undo();
  EXPECT_NE(instances[2].NameVersion().GetDefaultName(), "Version 9");
  EXPECT_TRUE(instances[0].Selected());
  EXPECT_FALSE(instances[1].Selected());
  EXPECT_TRUE(instances[2].Selected());
}

TEST(GlyphCodePointActions, ACodePointTakenFromAnotherGlyphReturnsOnUndo) {
  TFontActionRunner r(kDejaVuSansPath);
  TFontContainer& font = r.Font();
  const int a = r.Glyph("A"), b = r.Glyph("B");
  // B is to receive 0x41, which A holds, and 0xE000, which is free in this font. The second set
  // names the code point that has to be taken from its present owner.
  TCharacterSelection add{0x41, 0xE000};
  TCharacterSelection taken{0x41};
  r.Select({b});
  ASSERT_TRUE(r.Run<TActionGlyphCodePointsChange>(
      TActionType::atGlyphCodePointsChange,
      [&](TActionGlyphCodePointsChange& x) {
        x.fCodePointsAdd = &add;
        x.fCodePointsDelete = &taken;
      },
      TSelectionTarget::stGlyphs));
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x41), b);
  EXPECT_EQ(font.GlyphIndexByCodepoint(0xE000), b);
  // B's own 0x42 is not in the added set, so B loses it and no glyph holds it afterwards.
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x42), -1);
  r.Undo();
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x41), a);
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x42), b);
  EXPECT_EQ(font.GlyphIndexByCodepoint(0xE000), -1);
  r.Redo();
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x41), b);
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x42), -1);
  r.Undo();
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x41), a);
}

}  // namespace
}  // namespace vf
