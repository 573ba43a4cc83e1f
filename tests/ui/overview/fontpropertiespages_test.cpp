// The Axes, Masters and Instances pages of the font properties frame on
// Inter's variable font (and DejaVu Sans where a static font matters): the
// lists follow the model, several selected items show "Multiple" and an
// untouched empty field sends nothing, each edit is one undo step, a
// toolbar action first applies the pending edit, unreadable numbers send
// nothing. Exported, the edited font is judged by fontTools and the
// sanitizer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/gaspranges.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/namingrules.h"
#include "fontpropertiespeer.h"
#include "overviewharness.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "ui/glyphedit/panelgrab.h"
#include "foundation/codepointnotation.h"
#include "ui/overview/axislocationbox.h"
#include "ui/overview/axisvaluemultiform.h"
#include "ui/overview/fontpropertiesframe.h"
#include "ui/overview/panoseeditor.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/varinstances.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

using P = TUniversalFontProperty;

// The tests look only at differences of this count, so steps from earlier edits in the same test
// do not disturb them.
int PagesUndoCount(TTrueTypeFontManager& aManager) {
  return static_cast<int>(aManager.UndoRedoRepeat().UndoList().Count());
}

// Drives the frame as the shell would: a field is filled, Commit asks the frame for the change,
// hands it to the manager and refreshes. The frame is declared after the manager whose address it
// holds, so it is destroyed first.
struct TPropertiesPagesFixture : ::testing::Test {
  void Load(const std::string& aRelativePath) {
    test::OverviewHarnessApplication();
    const std::string path = test::SystemFont(aRelativePath);
    ASSERT_FALSE(path.empty()) << aRelativePath << " is not installed";
    TOpenTypeImporter(fManager.FontContainer()).ImportFromFile(path);
    fFrame = std::make_unique<TFontPropertiesFrame>(nullptr);
    fFrame->resize(460, 900);
    fFrame->Initialize();
    fFrame->SetFontManager(&fManager);
    // The shell processes the control that had focus; here the test names it.
    fFrame->OnForceProcessControl = [this] {
      // The frame calls this before a toolbar action runs. The pending control is cleared
      // afterwards, so a later action does not send the same field again.
      if (fPending) Commit(fPending);
      fPending = nullptr;
    };
  }
  void SetUp() override { Load("truetype/inter-vf/Inter.var.ttf"); }
  // When the frame finds nothing to send, neither the manager nor the refresh is reached, so the
  // typed text and its error hint remain. After a change the refresh fills the fields from the
  // model.
  bool Commit(QWidget* aControl) {
    TChangedFontData data;
    if (!fFrame->DetermineChangedFontData(aControl, data)) return false;
    fManager.ActionFontPropertyChange(data);
    fFrame->RefreshAll(2);
    return true;
  }
  // Types aText into aEdit as a user would and leaves it.
  bool Leave(QLineEdit* aEdit, const QString& aText) {
    aEdit->setText(aText);
    // Must follow setText, which clears the mark; an unmarked field counts as untouched.
    aEdit->setModified(true);
    return Commit(aEdit);
  }
  // A combo box needs no modified mark here: the edited text alone is enough for the frame to find
  // the change.
  bool LeaveCombo(QComboBox* aCombo, const QString& aText) {
    aCombo->setEditText(aText);
    return Commit(aCombo);
  }
  // Selects rows of a frame list as a click would.
  static void SelectRows(QTreeWidget* aList, const std::vector<int>& aRows) {
    // setSelected adds to the selection, so the old one is dropped first. The rows must exist, as
    // topLevelItem gives null for any other.
    aList->clearSelection();
    for (int row : aRows) aList->topLevelItem(row)->setSelected(true);
  }
  // Looks in column 1, the style name, and gives -1 if it is missing. Renaming and sorting move
  // rows, so tests ask again instead of keeping the number.
  int RowOfInstance(const std::string& aStyleName) const {
    for (int i = 0; i < fFrame->vstInstances->topLevelItemCount(); ++i)
      if (fFrame->vstInstances->topLevelItem(i)->text(1).toStdString() == aStyleName) return i;
    return -1;
  }
  TFontContainer& Font() { return fManager.FontContainer(); }

  TTrueTypeFontManager fManager;
  std::unique_ptr<TFontPropertiesFrame> fFrame;
  // The control that would have the focus when a toolbar action is triggered; null when nothing is
  // waiting. The frame owns it.
  QWidget* fPending = nullptr;
};

TEST_F(TPropertiesPagesFixture, AxesPageListsTheAxesAndEditsThem) {
  ASSERT_EQ(fFrame->vstAxes->topLevelItemCount(), 2);
  EXPECT_EQ(fFrame->pcFontProperties->tabText(1), QStringLiteral("2 Axes"));
  EXPECT_EQ(fFrame->vstAxes->topLevelItem(0)->text(1), QStringLiteral("wght"));
  EXPECT_EQ(fFrame->vstAxes->topLevelItem(0)->text(3), QStringLiteral("Yes"));
  EXPECT_EQ(fFrame->vstAxes->topLevelItem(0)->text(6), QStringLiteral("900"));
  EXPECT_TRUE(fFrame->vstAxes->topLevelItem(0)->font(0).bold());
  // The registered axes present are greyed in the add menu; unofficial ones never.
  emit fFrame->miAxesAdd->aboutToShow();
  // The menu is never opened, so its signal was sent by hand; the entries get their state at that
  // moment.
  EXPECT_FALSE(fFrame->acAxisAdd_wght->isEnabled());
  EXPECT_FALSE(fFrame->acAxisAdd_slnt->isEnabled());
  EXPECT_TRUE(fFrame->acAxisAdd_wdth->isEnabled());
  ASSERT_GT(fFrame->miAxisAddUnofficial->actions().size(), 0);

  // Both axes: differing orderings show "Multiple"; leaving the empty box sends nothing.
  SelectRows(fFrame->vstAxes, {0, 1});
  EXPECT_TRUE(fFrame->edAxisOrdering->text().isEmpty());
  EXPECT_EQ(fFrame->edAxisOrdering->placeholderText(), QStringLiteral("Multiple"));
  // Moving needs a single axis: with both selected it is off, even though the second one has room
  // above it.
  EXPECT_FALSE(fFrame->acAxisMoveUp->isEnabled());
  const int before = PagesUndoCount(fManager);
  EXPECT_FALSE(Commit(fFrame->edAxisOrdering));
  EXPECT_FALSE(Commit(fFrame->edAxisName));
  EXPECT_EQ(PagesUndoCount(fManager), before);
  // A number typed into the multi-selection sets both axes in one step.
  ASSERT_TRUE(Leave(fFrame->edAxisOrdering, QStringLiteral("7")));
  EXPECT_EQ(PagesUndoCount(fManager), before + 1);
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Set " + UniversalFontPropertyCaption(P::ufpAxisOrdering));
  // Both axes are read, since one undo step alone does not show that the edit reached the whole
  // selection.
  EXPECT_EQ(Font().VariationAxes()[0].axisOrdering, 7);
  EXPECT_EQ(Font().VariationAxes()[1].axisOrdering, 7);
  // Unreadable: no step, an error hint, the value kept.
  EXPECT_FALSE(Leave(fFrame->edAxisOrdering, QStringLiteral("seven")));
  EXPECT_FALSE(fFrame->ErrorHint(fFrame->edAxisOrdering).isEmpty());
  EXPECT_EQ(PagesUndoCount(fManager), before + 1);

  // One axis: the first cannot move up; a name typed while the move runs is applied first.
  SelectRows(fFrame->vstAxes, {0});
  EXPECT_FALSE(fFrame->acAxisMoveUp->isEnabled());
  EXPECT_TRUE(fFrame->acAxisMoveDown->isEnabled());
  // The name is typed but not committed; it waits in fPending until the move asks for it.
  fFrame->edAxisName->setText(QStringLiteral("Heft"));
  fFrame->edAxisName->setModified(true);
  fPending = fFrame->edAxisName;
  fFrame->acAxisMoveDown->trigger();
  // The name has to be applied while the axis is still at index 0. It then travels with the axis
  // to index 1; applied after the move, it could land on the other axis.
  ASSERT_EQ(Font().VariationAxes()[1].Names.GetDefaultName(), "Heft");
  EXPECT_EQ(TagToString(Font().VariationAxes()[1].AxisTag), "wght");
  // Three steps since the start: the ordering of both axes, the pending name, and the move.
  EXPECT_EQ(PagesUndoCount(fManager), before + 3);

  // A registered axis added to the font read from the file gets its columns.
  fFrame->acAxisAdd_wdth->trigger();
  fFrame->RefreshAll(2);
  ASSERT_EQ(fFrame->vstAxes->topLevelItemCount(), 3);
  // Two fixed columns and one for each of the three axes.
  EXPECT_EQ(fFrame->vstMasters->columnCount(), 5);
  // Axis columns start at 2 in this list, so the third axis is in column 4.
  EXPECT_EQ(fFrame->vstInstances->headerItem()->text(4), QStringLiteral("wdth"));
  EXPECT_EQ(fFrame->fMastersAxisLocationBox->Panel(2).Label()->text(), QStringLiteral("Width"));

  // A global axis has no interpolation flags; with a used axis they come back combined.
  fFrame->acAxisAddGlobal->trigger();
  fFrame->RefreshAll(2);
  ASSERT_EQ(fFrame->vstAxes->topLevelItemCount(), 4);
  EXPECT_TRUE(fFrame->vstAxes->topLevelItem(3)->text(3).isEmpty());
  // Four axes now, but still five columns: the global axis gets none, as masters have no place on
  // it.
  EXPECT_EQ(fFrame->vstMasters->columnCount(), 5);
  SelectRows(fFrame->vstAxes, {3});
  EXPECT_FALSE(fFrame->cbAxisHidden->isEnabled());
  EXPECT_FALSE(fFrame->edAxisMappings->isEnabled());
  SelectRows(fFrame->vstAxes, {0, 3});
  // The fields are off for the global axis alone, but one axis in the selection that can use them
  // is enough to turn them on.
  EXPECT_TRUE(fFrame->cbAxisHidden->isEnabled());
  EXPECT_TRUE(fFrame->cbAxisDiscrete->isEnabled());
}

TEST_F(TPropertiesPagesFixture, AxisValuesShowTheirFieldsAndReadFixedValues) {
  // The count before adding is also the index of the first value added, as new ones go to the end.
  const int count = Font().StyleAttributes().StatAxisValues.Count();
  ASSERT_EQ(fFrame->vstAxisValues->topLevelItemCount(), count);
  EXPECT_TRUE(fFrame->miAxisValuesAdd->isEnabled());
  fFrame->acAxisValuesAddRange->trigger();
  fFrame->RefreshAll(2);
  ASSERT_EQ(fFrame->vstAxisValues->topLevelItemCount(), count + 1);
  SelectRows(fFrame->vstAxisValues, {count});
  // Place 1 is the range format, which has a minimum and a maximum but no linked value.
  EXPECT_EQ(fFrame->cbAxisValueFormat->currentIndex(), 1);
  EXPECT_TRUE(fFrame->edAxisValueMax->isEnabled());
  EXPECT_FALSE(fFrame->edAxisValueLinked->isEnabled());
  // "inf" in any case gives the fixed maximum; an unreadable text nothing.
  ASSERT_TRUE(Leave(fFrame->edAxisValueMax, QStringLiteral("inf")));
  const TStatAxisValue& added = Font().StyleAttributes().StatAxisValues[count];
  // The word must give the greatest fixed number itself and not some large value near it.
  EXPECT_TRUE(added.rangeMaxValue.IsMax());
  SelectRows(fFrame->vstAxisValues, {count});
  const int steps = PagesUndoCount(fManager);
  EXPECT_FALSE(Leave(fFrame->edAxisValueMin, QStringLiteral("abc")));
  EXPECT_EQ(PagesUndoCount(fManager), steps);
  EXPECT_FALSE(fFrame->ErrorHint(fFrame->edAxisValueMin).isEmpty());
  // Two values: every value field is cleared and disabled, the fallback name stays.
  SelectRows(fFrame->vstAxisValues, {0, count});
  // The format decides which fields apply, so two values of different formats leave none of them
  // usable. The fallback name belongs to the font and not to a value, so it stays.
  EXPECT_FALSE(fFrame->cbAxisValueFormat->isEnabled());
  EXPECT_FALSE(fFrame->edAxisValueDefault->isEnabled());
  EXPECT_FALSE(fFrame->cbAxisValueElided->isEnabled());
  EXPECT_TRUE(fFrame->edElidedFallbackName->isEnabled());

  // A multi-axis value takes a combination through its dialog.
  fFrame->acAxisValuesAddMulti->trigger();
  fFrame->RefreshAll(2);
  SelectRows(fFrame->vstAxisValues, {count + 1});
  // isHidden is asked because the frame is never shown in this test: isVisible would be false for
  // both panels.
  ASSERT_FALSE(fFrame->cpAxisValuesMulti->isHidden());
  EXPECT_TRUE(fFrame->cpAxisValuesCommon->isHidden());
  ASSERT_TRUE(fFrame->btnAxisValuesMultiAdd->isEnabled());
  const int combinations = Font().StyleAttributes().StatAxisValues[count + 1].axisCombinations.Count();
  // Stands in for running the dialog: it picks the second axis, slnt, sets -10 and answers as OK
  // would.
  fFrame->OnExecuteAxisValueDialog = [](QDialog& aDialog) {
    auto& form = dynamic_cast<TAxisValueMultiForm&>(aDialog);
    EXPECT_EQ(form.cbAxisValueAxis->count(), 2);
    form.cbAxisValueAxis->setCurrentIndex(1);
    form.edAxisValueDefault->setValue(-10);
    return true;
  };
  fFrame->btnAxisValuesMultiAdd->click();
  fFrame->RefreshAll(2);
  // Read again after the click, so the check sees the list as the dialog's result left it.
  const TAxisCombinations& made = Font().StyleAttributes().StatAxisValues[count + 1].axisCombinations;
  ASSERT_EQ(made.Count(), combinations + 1);
  EXPECT_EQ(TagToString(made[made.Count() - 1].axis->AxisTag), "slnt");
  EXPECT_DOUBLE_EQ(made[made.Count() - 1].value, -10);
}

TEST_F(TPropertiesPagesFixture, MastersPageShowsMetricsOfTheSelectedMasters) {
  TFontMasters& masters = Font().FontMasters();
  ASSERT_EQ(fFrame->vstMasters->topLevelItemCount(), masters.Count());
  // The rows are looked up by their role, so the test does not depend on the order in which the
  // importer makes the masters.
  int defaultRow = -1, intermediate = -1, otherPrimary = -1;
  // Finds the default master, the first intermediate one and the first primary one that is not the
  // default. A later master of a kind already found falls through all branches.
  for (int i = 0; i < masters.Count(); ++i) {
    if (masters[i].IsDefault()) defaultRow = i;
    else if (!masters[i].IsPrimary() && intermediate < 0) intermediate = i;
    else if (masters[i].IsPrimary() && otherPrimary < 0) otherPrimary = i;
  }
  // Without these, a missing kind would pass -1 on to SelectRows, where no row exists.
  ASSERT_GE(defaultRow, 0);
  ASSERT_GE(intermediate, 0);
  ASSERT_GE(otherPrimary, 0);
  EXPECT_EQ(fFrame->vstMasters->topLevelItem(defaultRow)->text(0), QStringLiteral("D"));
  EXPECT_EQ(fFrame->vstMasters->headerItem()->text(2), QStringLiteral("wght"));
  // The default primary master: metrics always included; neither deleted nor set as default.
  SelectRows(fFrame->vstMasters, {defaultRow});
  EXPECT_TRUE(fFrame->cbMasterIncludeMetrics->isChecked());
  EXPECT_FALSE(fFrame->cbMasterIncludeMetrics->isEnabled());
  EXPECT_FALSE(fFrame->acMastersDelete->isEnabled());
  EXPECT_FALSE(fFrame->acMastersSetAsDefault->isEnabled());
  EXPECT_EQ(fFrame->edMasterTypoAscender->text().toInt(), masters[defaultRow].Metrics().TypoAscender());
  // Only the default master is selected, so its gap now differs from the other primary's; the next
  // selection needs this to show "Multiple".
  ASSERT_TRUE(Leave(fFrame->edMasterTypoLineGap, QStringLiteral("10")));
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Set Master Typo Line Gap");

  // A primary master with the default: the differing gap shows "Multiple";
  // left empty it sends nothing, a number sets both in one step.
  SelectRows(fFrame->vstMasters, {defaultRow, otherPrimary});
  // Delete was off for the default master alone; a second master that can go turns it on.
  EXPECT_TRUE(fFrame->acMastersDelete->isEnabled());
  EXPECT_TRUE(fFrame->edMasterTypoLineGap->isEnabled());
  EXPECT_TRUE(fFrame->edMasterTypoLineGap->text().isEmpty());
  EXPECT_EQ(fFrame->edMasterTypoLineGap->placeholderText(), QStringLiteral("Multiple"));
  const int before = PagesUndoCount(fManager);
  EXPECT_FALSE(Commit(fFrame->edMasterTypoLineGap));
  ASSERT_TRUE(Leave(fFrame->edMasterTypoLineGap, QStringLiteral("20")));
  EXPECT_EQ(PagesUndoCount(fManager), before + 1);
  EXPECT_EQ(masters[defaultRow].Metrics().TypoLineGap(), 20);
  EXPECT_EQ(masters[otherPrimary].Metrics().TypoLineGap(), 20);
  // Out of range: no step, an error hint.
  EXPECT_FALSE(Leave(fFrame->edMasterTypoLineGap, QStringLiteral("40000")));
  // Line gaps are signed 16-bit numbers in the font, so 40000 lies above the limit of 32767.
  EXPECT_FALSE(fFrame->ErrorHint(fFrame->edMasterTypoLineGap).isEmpty());
  EXPECT_EQ(PagesUndoCount(fManager), before + 1);

  // A slope typed as run/rise is stored as an angle; the label shows the slope.
  SelectRows(fFrame->vstMasters, {defaultRow});
  fFrame->edMasterItalicAngle->setText(QStringLiteral("1/5"));
  fFrame->edMasterItalicAngle->setModified(true);
  // setText does not send textEdited, the signal for typing, so it is sent by hand to bring the
  // label up to date.
  emit fFrame->edMasterItalicAngle->textEdited(fFrame->edMasterItalicAngle->text());
  // While a slope is being typed the label shows the angle it would give, before anything is
  // stored; after the commit the label turns round and shows the slope.
  EXPECT_EQ(fFrame->lblRiseRunItalic->text(), QString::fromStdString(FormatFloatUser(true, -11.30993)));
  ASSERT_TRUE(Commit(fFrame->edMasterItalicAngle));
  EXPECT_NEAR(masters.CalcCombinedProperties().fItalicAngle.fValue, -11.3099, 1e-4);
  EXPECT_TRUE(fFrame->lblRiseRunItalic->text().contains(QLatin1Char('/')));
  ASSERT_TRUE(Leave(fFrame->edMasterItalicAngle, QStringLiteral("0")));
  // An upright font has no slope to show, so the label is emptied.
  EXPECT_TRUE(fFrame->lblRiseRunItalic->text().isEmpty());
  // A location typed as a word: nothing sent, an error hint.
  QLineEdit* weightRow = fFrame->fMastersAxisLocationBox->Panel(0).Edit();
  const int located = PagesUndoCount(fManager);
  // The location row is a field like the others: the same path refuses a word and leaves the hint
  // at the row itself.
  EXPECT_FALSE(Leave(weightRow, QStringLiteral("heavy")));
  EXPECT_FALSE(fFrame->ErrorHint(weightRow).isEmpty());
  EXPECT_EQ(PagesUndoCount(fManager), located);

  // Gasp ranges: "Default" makes three; only interpolated masters show "Interpolated" and lock the metrics.
  fFrame->btnGaspGenerate->click();
  fFrame->RefreshAll(2);
  ASSERT_EQ(fFrame->lvGaspRanges->topLevelItemCount(), 3);
  EXPECT_EQ(fFrame->lvGaspRanges->topLevelItem(2)->text(2), QStringLiteral("Gridfitting & Smoothing"));
  // Metrics of an intermediate master follow from the others, so its fields are locked.
  SelectRows(fFrame->vstMasters, {intermediate});
  EXPECT_FALSE(fFrame->edMasterTypoAscender->isEnabled());
  EXPECT_FALSE(fFrame->mmMasterNote->isEnabled());
  EXPECT_EQ(fFrame->lvGaspRanges->topLevelItem(0)->text(0), QStringLiteral("Interpolated"));
  int asked = 0;
  // Replaces the small dialog. An index of -1 asks for a new range, and each call gives another
  // limit, from 31 upwards, so no two inserted ranges share one.
  fFrame->OnEditGaspRange = [&](int aIndex, int32_t& aLimit, int32_t& aFlags) {
    ++asked;
    EXPECT_EQ(aIndex, -1);
    aLimit = 30 + asked;
    aFlags = 3;
    return true;
  };
  // The button turning itself off is what ends the loop; the bound of 12 only keeps the test from
  // running forever if it does not.
  while (fFrame->btnGaspInsert->isEnabled() && asked < 12) {
    fFrame->btnGaspInsert->click();
    fFrame->RefreshAll(2);
  }
  // Three generated ranges and seven inserted ones: at ten the button turns off.
  EXPECT_EQ(Font().GaspRanges().Count(), 10);
  EXPECT_EQ(asked, 7);
  // Modify edits the selected row (its limit for the default master); Delete removes just that row.
  SelectRows(fFrame->vstMasters, {defaultRow});
  fFrame->lvGaspRanges->clearSelection();
  fFrame->lvGaspRanges->topLevelItem(1)->setSelected(true);
  fFrame->OnEditGaspRange = [](int aIndex, int32_t& aLimit, int32_t& aFlags) {
    EXPECT_EQ(aIndex, 1);
    aLimit = 12;
    aFlags = 4;
    return true;
  };
  fFrame->btnGaspModify->click();
  fFrame->RefreshAll(2);
  // All ranges are searched for the new values, since a changed limit may give the range another
  // place.
  bool modified = false;
  for (int i = 0; i < Font().GaspRanges().Count(); ++i)
    modified = modified || (Font().GaspRanges()[i].RangeMaxPPEM == 12 && Font().GaspRanges()[i].RangeGaspBehavior == 4);
  EXPECT_TRUE(modified);
  fFrame->lvGaspRanges->clearSelection();
  fFrame->lvGaspRanges->topLevelItem(0)->setSelected(true);
  fFrame->btnGaspDelete->click();
  // Ten less the one selected; the modified range replaced its old self and added none.
  EXPECT_EQ(Font().GaspRanges().Count(), 9);

  // The vertical-metrics switch is no undo step, yet the project is modified.
  const int steps = PagesUndoCount(fManager);
  // The earlier edits have left the project modified, so the mark is cleared first; otherwise the
  // last check would pass without the click.
  fManager.Project().ClearDirtyAfterLoad();
  fFrame->cbIncludeVerticalMetrics->click();
  // Compared with the box and not with a fixed value, so the test holds whichever way the font
  // starts.
  EXPECT_EQ(Font().IncludesVertical(), fFrame->cbIncludeVerticalMetrics->isChecked());
  EXPECT_EQ(PagesUndoCount(fManager), steps);
  EXPECT_TRUE(fManager.Project().IsDirty());
}

TEST_F(TPropertiesPagesFixture, InstancesPageReadsWeightPanoseAndClassification) {
  const int regular = RowOfInstance("Regular"), bold = RowOfInstance("Bold");
  ASSERT_GE(regular, 0);
  ASSERT_GE(bold, 0);
  EXPECT_EQ(fFrame->pcFontProperties->tabText(3), QStringLiteral("18 Instances"));
  EXPECT_EQ(fFrame->vstInstances->topLevelItem(regular)->text(0), QStringLiteral("D"));
  SelectRows(fFrame->vstInstances, {regular});
  EXPECT_EQ(fFrame->cbInstanceWeightClass->currentText(), QStringLiteral("400 - Normal (Regular)"));
  EXPECT_TRUE(fFrame->acInstancesDelete->isEnabled());
  // Selecting the row must also have selected the instance in the model. The pointer is kept for
  // the rest of the test, which deletes no instance.
  TVarInstance* instance = Font().VarInstances().SingleSelected();
  ASSERT_NE(instance, nullptr);
  // The weight is the number before the first blank; a word alone is nothing.
  ASSERT_TRUE(LeaveCombo(fFrame->cbInstanceWeightClass, QStringLiteral("650 bold")));
  EXPECT_EQ(instance->WeightClass(), 650);
  // 650 is none of the named classes, so the box shows the bare number and drops the word typed
  // after it.
  EXPECT_EQ(fFrame->cbInstanceWeightClass->currentText(), QStringLiteral("650"));
  const int steps = PagesUndoCount(fManager);
  EXPECT_FALSE(LeaveCombo(fFrame->cbInstanceWeightClass, QStringLiteral("Heavy")));
  EXPECT_EQ(PagesUndoCount(fManager), steps);

  // PANOSE as text, in decimal and hexadecimal; an unreadable digit sends nothing.
  ASSERT_TRUE(Leave(fFrame->edInstancePanose, QStringLiteral("2-11-5-3-3-2-2-2-3-4")));
  EXPECT_EQ(instance->Panose(), (TPanose{2, 11, 5, 3, 3, 2, 2, 2, 3, 4}));
  EXPECT_EQ(fFrame->edInstancePanose->text(), QStringLiteral("2-11-5-3-3-2-2-2-3-4"));
  // The boxes count from 0, so the second digit is in box 1; its list is the one for family kind
  // 2.
  EXPECT_EQ(fFrame->cbPanose[1]->currentText(), QStringLiteral("11 - Normal Sans"));
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Set Instance Panose");
  const int panoseSteps = PagesUndoCount(fManager);
  // A PANOSE digit is one byte, so 300 is beyond 255 and the whole text is refused, even though
  // the 2 is readable.
  EXPECT_FALSE(Leave(fFrame->edInstancePanose, QStringLiteral("2-300")));
  EXPECT_FALSE(fFrame->ErrorHint(fFrame->edInstancePanose).isEmpty());
  EXPECT_EQ(PagesUndoCount(fManager), panoseSteps);
  fFrame->cbHex->click();
  // Only the notation changes: 11 appears as b in the text and as B in the list, while the
  // instance keeps its digits.
  EXPECT_EQ(fFrame->edInstancePanose->text(), QStringLiteral("2-b-5-3-3-2-2-2-3-4"));
  EXPECT_EQ(fFrame->cbPanose[1]->currentText(), QStringLiteral("B - Normal Sans"));
  ASSERT_TRUE(Leave(fFrame->edInstancePanose, QStringLiteral("2 - c")));
  // Hexadecimal c is 12, blanks around the dash are skipped, and the eight digits not typed become
  // 0 instead of keeping their old values.
  EXPECT_EQ(instance->Panose(), (TPanose{2, 12, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Back to decimal, as the item texts expected below are in that notation.
  fFrame->cbHex->click();
  // Family kind 3: digit 4 is the spacing, with two names.
  fFrame->cbPanose[0]->setCurrentIndex(3);
  ASSERT_TRUE(Commit(fFrame->cbPanose[0]));
  // The meaning of a digit depends on the family kind, so changing the first digit gives the
  // others new captions and new lists.
  EXPECT_EQ(fFrame->lblP[3]->text(), QStringLiteral("Spacing"));
  // "Any" and "No Fit" come before the two named spacings.
  EXPECT_EQ(fFrame->cbPanose[3]->count(), 4);
  EXPECT_EQ(fFrame->cbPanose[3]->itemText(3), QStringLiteral("3 - Monospaced"));
  // Two instances of different kinds: nine undefined digits.
  SelectRows(fFrame->vstInstances, {regular, bold});
  // The regular instance now has kind 3 and the bold one does not, so only the first digit still
  // has a common meaning.
  EXPECT_EQ(fFrame->lblP[0]->text(), QStringLiteral("Family Kind"));
  EXPECT_EQ(fFrame->lblP[5]->text(), QStringLiteral("Undefined"));
  EXPECT_EQ(fFrame->edInstancePanose->placeholderText(), QStringLiteral("Multiple"));
  EXPECT_EQ(fFrame->cbInstanceWeightClass->placeholderText(), QStringLiteral("Multiple"));

  // Classification: class and subclass; class 6 offers only "No Classification".
  SelectRows(fFrame->vstInstances, {regular});
  fFrame->cbFontFamilyClass->setCurrentIndex(8);
  ASSERT_TRUE(Commit(fFrame->cbFontFamilyClass));
  // Committing the class is what refills the subclass list; the subclass can be chosen only after
  // that.
  ASSERT_EQ(fFrame->cbFontFamilySubclass->count(), 12);
  fFrame->cbFontFamilySubclass->setCurrentIndex(5);
  ASSERT_TRUE(Commit(fFrame->cbFontFamilySubclass));
  // The class is the high byte and the subclass the low one: 8 x 256 + 5 is 2053.
  EXPECT_EQ(instance->FamilyClass(), 8 * 256 + 5);
  fFrame->cbFontFamilyClass->setCurrentIndex(6);
  ASSERT_TRUE(Commit(fFrame->cbFontFamilyClass));
  EXPECT_EQ(fFrame->cbFontFamilySubclass->count(), 1);
}

TEST_F(TPropertiesPagesFixture, InstancesSortByNameNumbersAndKeepAnAxisSort) {
  SelectRows(fFrame->vstInstances, {RowOfInstance("Bold")});
  ASSERT_TRUE(Leave(fFrame->edInstanceName, QStringLiteral("Bold 10")));
  // Looked up after the first rename, whose refresh may have changed the order.
  SelectRows(fFrame->vstInstances, {RowOfInstance("Black")});
  ASSERT_TRUE(Leave(fFrame->edInstanceName, QStringLiteral("Bold 2")));
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Set Instance Style Name");
  // The header is not really clicked; its signal is sent by hand. Column 1 holds the style name.
  fFrame->vstInstances->header()->sectionClicked(1);
  // The numbers inside the names are compared as numbers: 2 comes before 10, where comparing
  // character by character would put "Bold 10" first.
  EXPECT_LT(RowOfInstance("Bold 2"), RowOfInstance("Bold 10"));
  // By an axis column, descending; the sort survives a refresh.
  fFrame->vstInstances->header()->sectionClicked(2);
  // The first click on a column sorts upwards, the second turns the order round.
  fFrame->vstInstances->header()->sectionClicked(2);
  fFrame->RefreshAll(2);
  EXPECT_EQ(fFrame->vstInstances->topLevelItem(0)->text(2), QStringLiteral("900"));
  EXPECT_EQ(fFrame->vstInstances->sortColumn(), 2);
}

TEST(FontPropertiesPagesStatic, AStaticFontWithOneInstanceKeepsIt) {
  test::OverviewHarnessApplication();
  // Declared before the frame, which holds its address until the manager is set to null below.
  TTrueTypeFontManager manager;
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(path.empty());
  TOpenTypeImporter(manager.FontContainer()).ImportFromFile(path);
  TFontPropertiesFrame frame(nullptr);
  frame.Initialize();
  frame.SetFontManager(&manager);
  EXPECT_EQ(frame.vstAxes->topLevelItemCount(), 0);
  EXPECT_FALSE(frame.miAxisValuesAdd->isEnabled());
  // The two fixed columns alone, as there is no axis to add one.
  EXPECT_EQ(frame.vstMasters->columnCount(), 2);
  ASSERT_EQ(frame.vstInstances->topLevelItemCount(), 1);
  frame.vstInstances->topLevelItem(0)->setSelected(true);
  // A static font must keep one instance, and without axes there is no place for another, so
  // neither deleting nor adding is offered.
  EXPECT_FALSE(frame.acInstancesDelete->isEnabled());
  EXPECT_FALSE(frame.acInstancesAdd->isEnabled());
  EXPECT_FALSE(frame.acInstancesGenerate->isEnabled());
  EXPECT_FALSE(frame.miMastersAdd->isEnabled());
  // Without a font every field is empty and disabled and the tabs count 0.
  frame.SetFontManager(nullptr);
  // Setting null is a valid call: the lists are emptied and the tab captions counted anew.
  EXPECT_EQ(frame.pcFontProperties->tabText(2), QStringLiteral("0 Masters"));
  EXPECT_FALSE(frame.edMasterTypoAscender->isEnabled());
  EXPECT_FALSE(frame.edInstancePanose->isEnabled());
  EXPECT_FALSE(frame.cbAxisTag->isEnabled());
}

TEST(FontPropertiesPanose, TextAndItems) {
  // Digits missing at the end are 0.
  EXPECT_EQ(ParsePanoseText(QStringLiteral("2-11"), false), (TPanose{2, 11, 0, 0, 0, 0, 0, 0, 0, 0}));
  int bad = 0;
  EXPECT_EQ(ParsePanoseText(QStringLiteral("2-x-300"), false, &bad), (TPanose{2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // One bit for each unreadable digit, counted from 0: x is digit 1 and 300 is digit 2, giving
  // binary 110. Both digits become 0, and the readable 2 before them is kept.
  EXPECT_EQ(bad, 0b110);
  EXPECT_EQ(ParsePanoseText(QStringLiteral("2- b -ff"), true, &bad), (TPanose{2, 11, 255, 0, 0, 0, 0, 0, 0, 0}));
  // The variable still held 6 from the call before, so a readable text must reset it.
  EXPECT_EQ(bad, 0);
  // The item counts per digit and kind, "Any" and "No Fit" included.
  const int counts[4][10] = {{6, 16, 12, 10, 10, 11, 12, 16, 14, 8},
                             {6, 10, 12, 4, 7, 10, 11, 14, 14, 7},
                             {6, 13, 12, 10, 14, 17, 8, 9, 16, 6},
                             {6, 13, 2, 4, 2, 10, 10, 10, 10, 10}};
  // The rows of the table start at kind 2 and its columns at digit 1, hence the offsets in the
  // index.
  for (int kind = 2; kind <= 5; ++kind)
    for (int digit = 1; digit <= 10; ++digit)
      EXPECT_EQ(PanoseDigitItems(kind, digit, false).size(), counts[kind - 2][digit - 1]) << kind << " " << digit;
  // "Any" is 0 and "No Fit" is 1, so the first real name has both index and value 2.
  EXPECT_EQ(PanoseDigitItems(2, 2, false)[2], QStringLiteral("2 - Cove"));
  // A kind without a list of its own still offers "Any" and "No Fit".
  EXPECT_EQ(PanoseDigitItems(7, 3, false).size(), 2);
  EXPECT_EQ(PanoseDigitCaption(4, 10), QStringLiteral("Range of Characters"));
  // -1 stands for instances whose kinds differ, so every digit after the first loses its caption.
  EXPECT_EQ(PanoseDigitCaption(-1, 2), QStringLiteral("Undefined"));
}

TEST_F(TPropertiesPagesFixture, EditsExportAsFontToolsReadsThem) {
  // The instance at the default location carries the font's OS/2 values.
  SelectRows(fFrame->vstInstances, {RowOfInstance("Regular")});
  // Every edit is committed before the next control is set, since the refresh in Commit writes the
  // stored values back over the fields.
  ASSERT_TRUE(Leave(fFrame->edInstancePanose, QStringLiteral("2-11-5-3-3-2-2-2-3-4")));
  fFrame->cbFontFamilyClass->setCurrentIndex(8);
  ASSERT_TRUE(Commit(fFrame->cbFontFamilyClass));
  fFrame->cbFontFamilySubclass->setCurrentIndex(5);
  ASSERT_TRUE(Commit(fFrame->cbFontFamilySubclass));
  // The list starts with width class 1, so place 5 is class 6, the number expected from the
  // export.
  fFrame->cbInstanceWidthClass->setCurrentIndex(5);
  ASSERT_TRUE(Commit(fFrame->cbInstanceWidthClass));
  ASSERT_TRUE(LeaveCombo(fFrame->cbInstanceWeightClass, QStringLiteral("450 book")));
  fFrame->btnGaspGenerate->click();
  // A range value reaching to the maximum, and a multi-axis value.
  const int count = Font().StyleAttributes().StatAxisValues.Count();
  fFrame->acAxisValuesAddRange->trigger();
  fFrame->RefreshAll(2);
  // Selects the new range value, so the minimum and maximum go into it and not into a value from
  // the file.
  SelectRows(fFrame->vstAxisValues, {count});
  ASSERT_TRUE(Leave(fFrame->edAxisValueMin, QStringLiteral("650")));
  ASSERT_TRUE(Leave(fFrame->edAxisValueMax, QStringLiteral("INF")));
  fFrame->acAxisValuesAddMulti->trigger();
  fFrame->RefreshAll(2);
  SelectRows(fFrame->vstAxisValues, {count + 1});
  fFrame->OnExecuteAxisValueDialog = [](QDialog& aDialog) {
    auto& form = dynamic_cast<TAxisValueMultiForm&>(aDialog);
    // Place 1 is the slnt axis, the same choice as in the axis value test, here followed through
    // to the exported table.
    form.cbAxisValueAxis->setCurrentIndex(1);
    form.edAxisValueDefault->setValue(-10);
    return true;
  };
  fFrame->btnAxisValuesMultiAdd->click();

  const test::TScratch scratch("fontpropertiespages_export");
  const test::TFontPropertiesPeerLines peer =
      test::ExportAndReadFontProperties(Font(), TExportVar::evVariable, "variable", scratch);
  EXPECT_TRUE(peer.Has("panose 2 11 5 3 3 2 2 2 3 4")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("familyclass 8 5")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("width 6")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("weight 450")) << peer.fOutput;
  // The first generated range reaches 8 pixels per em with flags 2 and 8, smoothing without
  // gridfitting; the last one, up to 65535, has all four flags, 15.
  EXPECT_TRUE(peer.Has("gasp 8 10")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("gasp 65535 15")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("fvar axis wght 100 400 900")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("fvar axis slnt -10 0 0")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("fvar instances 18")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("stat 1 0 0 100")) << peer.fOutput;
  // The greatest 16.16 number is 0x7FFFFFFF / 65536, printed as 32767.99998: the typed INF has to
  // reach the file as exactly this.
  EXPECT_TRUE(peer.Has("stat 2 0 0 400 650 32767.99998")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("stat 3 2 0 400 700")) << peer.fOutput;
  // Pairs of axis index and value: 1=-10 is the combination the dialog added, and 0=400 the one
  // the value already had.
  EXPECT_TRUE(peer.Has("stat 4 0 0=400 1=-10")) << peer.fOutput;
  // ttx reads the same tables.
  for (const char* tag : {"gasp", "STAT", "fvar"}) {
    // A second reader goes over the same file; only its exit code counts, since the values were
    // checked above.
    const test::TProcessResult ttx = test::TtxTableDump(peer.fFile, tag);
    EXPECT_EQ(ttx.ExitCode, 0) << tag << ttx.Errors;
  }
}

TEST_F(TPropertiesPagesFixture, PagesAsImages) {
  const char* folder = std::getenv("VF_GRAB_DIR");
  // These pictures are for looking at and check nothing, so without a folder for them the test is
  // skipped and not failed.
  if (!folder || !*folder) GTEST_SKIP() << "VF_GRAB_DIR not set";
  // One item is selected in each list so that the fields beside it are filled in the pictures.
  SelectRows(fFrame->vstAxes, {0});
  SelectRows(fFrame->vstAxisValues, {3});
  SelectRows(fFrame->vstMasters, {0});
  SelectRows(fFrame->vstInstances, {RowOfInstance("Regular")});
  for (bool dark : {false, true}) {
    test::ApplyPanelGrabPalette(dark);
    fFrame->resize(460, 1000);
    fFrame->show();
    // Page 0 is the font page, which has its pictures elsewhere; 1 to 3 are axes, masters and
    // instances.
    for (int page = 1; page <= 3; ++page) {
      fFrame->pcFontProperties->setCurrentIndex(page);
      QScrollArea* scroll = page == 1 ? fFrame->sbAxes : page == 2 ? fFrame->sbMasters : fFrame->sbInstances;
      for (int part = 0; part < 3; ++part) {
        QScrollBar* bar = scroll->verticalScrollBar();
        // Top, middle and bottom of the page: with a maximum of 900 the three parts stand at 0,
        // 450 and 900. Multiplying before halving keeps the middle from becoming 0.
        bar->setValue(bar->maximum() * part / 2);
        QApplication::processEvents();
        const std::string name = "fontpages_" + std::to_string(page) + "_" + std::to_string(part) +
                                 (dark ? "-dark" : "-light") + (fFrame->devicePixelRatioF() > 1.5 ? "-x2" : "");
        test::GrabOverviewImage(fFrame->grab().toImage(), name);
      }
    }
  }
  // The palette belongs to the application, so the light one is put back for the form below and
  // for the tests that follow.
  test::ApplyPanelGrabPalette(false);
  TAxisValueMultiForm form;
  // The form is given the font's own axes by pointer, and before Initialize, so they are there
  // when it sets itself up.
  form.VariationAxes = &Font().VariationAxes();
  form.Initialize();
  form.show();
  QApplication::processEvents();
  test::GrabOverviewImage(form.grab().toImage(), "fontpages_axisvalueform");
}

}  // namespace
}  // namespace vf
