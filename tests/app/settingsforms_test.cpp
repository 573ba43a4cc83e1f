// The grid, metrics and guideline settings dialogs under the offscreen
// platform: Cancel leaves the project's settings as they were, OK writes them
// with one change notification, and the guideline list follows its edits.
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/settingsforms.h"
#include "app/shelltest.h"
#include "app/themes.h"
#include "foundation/stream.h"
#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/metricssettings.h"

namespace vf {
namespace {

// Drives the dialogs through their widgets and judges them by the settings object each was built
// on. A test fills a settings object, hooks a change counter where notifications matter, builds
// the form over it, calls Initialize to fill the widgets and then clicks buttons, so no modal loop
// runs. The guideline dialog opens its editor through the replaceable fEditGuideline, which must
// hold a lambda from GuidelineEditorSetting before New or Modify is clicked. Until OK, guideline
// edits live in the form's own settings, which GuiSettings() gives. The last test only takes
// pictures.
class SettingsForms : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureShellApplication(); }
};

// Turns the whole state into bytes, so that one comparison covers everything SaveToStream writes.
// A value it does not write would change unnoticed.
std::vector<uint8_t> GuidelineSettingsBytes(const TGuideLineSettings& aSettings) {
  TMemoryStream stream;
  aSettings.SaveToStream(stream);
  return stream.Bytes();
}

// Horizontal 100 and 500 (unsorted), vertical 300 and 40, one diagonal.
void FillGuidelineSettings(TGuideLineSettings& aSettings) {
  // Both lists are entered in the reverse of the dialog's order, which runs from high to low for
  // horizontals (500, 100) and from low to high for verticals (40, 300). Values already in order
  // could not show that the dialog sorts.
  aSettings.GuidelinesHorizontal().Add(100);
  aSettings.GuidelinesHorizontal().Add(500);
  aSettings.GuidelinesVertical().Add(300);
  aSettings.GuidelinesVertical().Add(40);
  aSettings.GuidelinesDiagonal().Add({0, 0}, {100, 100}, TGuideType::gtDiagonalPoints, 0);
}

// The guideline editor driven without its modal loop: the type (0 to 3) and
// the first point.
auto GuidelineEditorSetting(int aType, double aX, double aY) {
  // The values are captured by copy because the lambda runs later, inside a button click, when
  // this function has long returned.
  return [aType, aX, aY](TGuideLineSettings& aSettings, TGuideline* aGuideline) {
    TGuideLineModifyForm editor(nullptr);
    editor.Initialize(aGuideline);
    // click() sends the clicked signal as a user's press does, which setChecked() would not. aType
    // indexes rbType directly, so it must stay within 0 to 3.
    editor.rbType[aType]->click();
    editor.edX1->setValue(aX);
    editor.edY1->setValue(aY);
    // The result is the guideline that now stands in the settings. After a change of type it is a
    // different object in another list, so the caller must go on with this pointer and not with
    // aGuideline.
    return editor.Apply(aSettings, aGuideline);
  };
}

QStringList GuidelineLines(const TGuideLinesForm& aForm) {
  QStringList lines;
  for (int i = 0; i < aForm.lbGuidelines->count(); ++i) lines << aForm.lbGuidelines->item(i)->text();
  return lines;
}

TEST_F(SettingsForms, GuidelinesCancelAfterAddModifyAndDeleteLeavesThemAsTheyWere) {
  TGuideLineSettings settings;
  FillGuidelineSettings(settings);
  const std::vector<uint8_t> before = GuidelineSettingsBytes(settings);
  int changes = 0;
  // Hooked after the fill, so that the count covers only what the dialog does.
  settings.SetOnChange([&](TGuideLineSettings&) { ++changes; });
  TGuideLinesForm form(nullptr, settings);
  form.Initialize();
  form.fEditGuideline = GuidelineEditorSetting(0, 0, 250);
  form.btnNew->click();
  form.lbGuidelines->setCurrentRow(0);
  form.fEditGuideline = GuidelineEditorSetting(1, 77, 0);
  form.btnModify->click();
  form.lbGuidelines->setCurrentRow(2);
  form.btnDelete->click();
  // The fill gives 5 lines, New makes 6, Modify keeps 6 and Delete brings them back to 5. The
  // count alone would also fit a dialog that did nothing, so the bytes below matter only together
  // with the edits above.
  EXPECT_EQ(form.lbGuidelines->count(), 5);
  form.btnCancel->click();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(GuidelineSettingsBytes(settings), before);
  EXPECT_EQ(changes, 0);
}

TEST_F(SettingsForms, GuidelinesOkWithoutEditsSortsTheListsWithOneChange) {
  TGuideLineSettings settings;
  FillGuidelineSettings(settings);
  int changes = 0;
  settings.SetOnChange([&](TGuideLineSettings&) { ++changes; });
  TGuideLinesForm form(nullptr, settings);
  form.Initialize();
  // The diagonal's text is taken from the list itself, so this pins the first four lines and the
  // total of five but leaves the wording of the last one open.
  EXPECT_EQ(GuidelineLines(form), (QStringList{"Horizontal: Y = 500", "Horizontal: Y = 100", "Vertical: X = 40",
                                              "Vertical: X = 300", GuidelineLines(form).last()}));
  form.btnOK->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // Both lists were reordered and written back, yet the owner hears of it once.
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(settings.GuidelinesHorizontal().Count(), 2);
  EXPECT_EQ(settings.GuidelinesHorizontal().Get(0)->YValue(), 500);
  EXPECT_EQ(settings.GuidelinesHorizontal().Get(1)->YValue(), 100);
  EXPECT_EQ(settings.GuidelinesVertical().Get(0)->XValue(), 40);
  EXPECT_EQ(settings.GuidelinesDiagonal().Count(), 1);
}

TEST_F(SettingsForms, AVerticalGuidelineMadeHorizontalMovesToTheEndOfTheHorizontalList) {
  TGuideLineSettings settings;
  FillGuidelineSettings(settings);
  TGuideLinesForm form(nullptr, settings);
  form.Initialize();
  form.lbGuidelines->setCurrentRow(2);  // Vertical: X = 40
  form.fEditGuideline = GuidelineEditorSetting(0, 0, 720);
  form.btnModify->click();
  // The rows were 500, 100, 40, 300 and the diagonal. The changed line leaves the verticals and
  // joins the horizontals as 500, 100, 720, which puts it at row 2 again.
  EXPECT_EQ(form.lbGuidelines->currentRow(), 2);
  EXPECT_EQ(form.lbGuidelines->item(2)->text(), "Horizontal: Y = 720");
  form.btnOK->click();
  ASSERT_EQ(settings.GuidelinesHorizontal().Count(), 3);
  // In high to low order 720 would come first. It stays last even after OK, so sorting belongs to
  // filling the dialog and not to writing the result.
  EXPECT_EQ(settings.GuidelinesHorizontal().Get(2)->YValue(), 720);
  ASSERT_EQ(settings.GuidelinesVertical().Count(), 1);
  EXPECT_EQ(settings.GuidelinesVertical().Get(0)->XValue(), 300);
}

TEST_F(SettingsForms, DeletingSelectsTheLineThatTakesThePlaceOrNone) {
  TGuideLineSettings settings;
  settings.GuidelinesHorizontal().Add(10);
  settings.GuidelinesHorizontal().Add(20);
  TGuideLinesForm form(nullptr, settings);
  form.Initialize();
  form.lbGuidelines->setCurrentRow(1);
  form.btnDelete->click();
  // Row 1 was the last line and nothing follows to take its place, so the selection falls back to
  // the line before it.
  EXPECT_EQ(form.lbGuidelines->currentRow(), 0);
  EXPECT_TRUE(form.btnModify->isEnabled());
  form.btnDelete->click();
  EXPECT_EQ(form.lbGuidelines->count(), 0);
  EXPECT_EQ(form.lbGuidelines->currentRow(), -1);
  EXPECT_FALSE(form.btnModify->isEnabled());
  EXPECT_FALSE(form.btnDelete->isEnabled());
  EXPECT_FALSE(form.btnClear->isEnabled());
  // Read from the form's own settings, because OK has not been clicked and the caller's object is
  // not yet written.
  EXPECT_EQ(form.GuiSettings().GuidelinesHorizontal().Count(), 0);
}

TEST_F(SettingsForms, TheGuidelineEditorShowsADiagonalAndEnablesTheFieldsOfItsType) {
  TGuideLineSettings settings;
  TGuidelineDiagonal* diagonal =
      settings.GuidelinesDiagonal().Add({10, 20}, {110, 120}, TGuideType::gtDiagonalPoints, 0);
  TGuideLineModifyForm editor(nullptr);
  editor.Initialize(diagonal);
  EXPECT_TRUE(editor.rbType[3]->isChecked());
  EXPECT_EQ(editor.edX2->value(), 110);
  // The field is expected to hold three decimals, so the exact angle is rounded to thousandths
  // before the comparison.
  EXPECT_DOUBLE_EQ(editor.edAngle->value(), std::round(diagonal->Angle() * 1000) / 1000);
  EXPECT_TRUE(editor.edY2->isEnabled());
  // Two points already fix a diagonal of this type, so its angle is shown but cannot be entered.
  EXPECT_FALSE(editor.edAngle->isEnabled());
  editor.rbType[0]->click();
  EXPECT_TRUE(editor.edY1->isEnabled());
  EXPECT_FALSE(editor.edX1->isEnabled());
  editor.edY1->setValue(-35);
  TGuideline* made = editor.Apply(settings, diagonal);
  // The old list no longer holds the diagonal, so the pointer must not be used from here on.
  EXPECT_EQ(settings.GuidelinesDiagonal().Count(), 0);
  ASSERT_EQ(settings.GuidelinesHorizontal().Count(), 1);
  EXPECT_EQ(made, settings.GuidelinesHorizontal().Get(0));
  EXPECT_EQ(settings.GuidelinesHorizontal().Get(0)->YValue(), -35);
}

TEST_F(SettingsForms, UncheckedShowGridKeepsTheValuesAndStoresThemHidden) {
  TGridSettings grid;
  grid.SetVisible(true);
  grid.SetMinGridUnits(50);
  grid.SetMinGridPixel(12);
  grid.SetLineStyle(1);
  grid.SetSlanted(true);
  grid.SetSnapToGrid(true);
  int changes = 0;
  grid.SetOnChange([&](TGridSettings&) { ++changes; });
  TGridForm form(nullptr, grid);
  form.Initialize();
  EXPECT_TRUE(form.rbLineStyleDots->isChecked());
  form.cbShowGrid->click();
  EXPECT_FALSE(form.pnlGridOptions->isEnabled());
  // Hiding the grid only disables the options. Had the fields been cleared, OK would overwrite the
  // stored 50 and 12.
  EXPECT_EQ(form.edDistanceInUnits->value(), 50);
  form.btnOK->click();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(grid.Visible());
  EXPECT_EQ(grid.MinGridUnits(), 50);
  EXPECT_EQ(grid.MinGridPixel(), 12);
  EXPECT_EQ(grid.LineStyle(), 1);
  EXPECT_TRUE(grid.Slanted());
  EXPECT_TRUE(grid.SnapToGrid());
}

TEST_F(SettingsForms, MetricsLineStyleThreeShowsNoStyleAndStaysThree) {
  TMetricsSettings metrics;
  metrics.SetLineStyle(3);
  metrics.SetLines(TMetricReferenceLines{TMetricReferenceLine::mrlBaseLine, TMetricReferenceLine::mrlYAxis});
  int changes = 0;
  metrics.SetOnChange([&](TMetricsSettings&) { ++changes; });
  TMetricsForm form(nullptr, metrics);
  form.Initialize();
  // Style 3 has no button of its own. With none checked, OK must leave the stored number alone
  // instead of writing a default.
  EXPECT_FALSE(form.rbLineStyleSolid->isChecked());
  EXPECT_FALSE(form.rbLineStyleDot->isChecked());
  EXPECT_FALSE(form.rbLineStyleDashDotDot->isChecked());
  EXPECT_EQ(form.clbInclude->item(4)->checkState(), Qt::Checked);   // Y-Axis
  EXPECT_EQ(form.clbInclude->item(9)->checkState(), Qt::Checked);   // Baseline
  EXPECT_EQ(form.clbInclude->item(7)->checkState(), Qt::Unchecked);  // CapHeight
  form.clbInclude->item(7)->setCheckState(Qt::Checked);
  form.btnOK->click();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(metrics.LineStyle(), 3);
  EXPECT_TRUE(metrics.Lines().Contains(TMetricReferenceLine::mrlCapHeight));
  EXPECT_TRUE(metrics.Lines().Contains(TMetricReferenceLine::mrlBaseLine));
  // A line that was never checked stays out, which shows that OK stores the checked items and not
  // the full list.
  EXPECT_FALSE(metrics.Lines().Contains(TMetricReferenceLine::mrlWinAscent));
}

// Every settings dialog, filled, for a look.
TEST_F(SettingsForms, GrabsOfTheSettingsDialogs) {
  bool skip = false;
  const std::string look = test::GrabLookOrRunChildren(skip);
  if (skip) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the dialogs";
  // An empty look means this process has no dialogs to draw. Otherwise the look picks the theme
  // and ends each picture's name.
  if (look.empty()) return;
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  auto grab = [&](QWidget& aForm, const char* aName) {
    aForm.show();
    // Gives the event loop time to lay out and paint the form before it is grabbed.
    QTest::qWait(50);
    test::GrabForLook(aForm, QString::fromStdString(std::string(aName) + "-" + look));
    aForm.hide();
  };
  TGridSettings grid;
  grid.SetVisible(true);
  TGridForm gridForm(nullptr, grid);
  gridForm.Initialize();
  grab(gridForm, "gridoptions");
  TMetricsSettings metrics;
  TMetricsForm metricsForm(nullptr, metrics);
  metricsForm.Initialize();
  grab(metricsForm, "metricsoptions");
  TGuideLineSettings guidelines;
  FillGuidelineSettings(guidelines);
  TGuideLinesForm guidelinesForm(nullptr, guidelines);
  guidelinesForm.Initialize();
  guidelinesForm.lbGuidelines->setCurrentRow(1);
  grab(guidelinesForm, "guidelinesoptions");
  TGuideLineModifyForm editor(nullptr);
  editor.Initialize(guidelines.GuidelinesDiagonal().Get(0));
  grab(editor, "guideline");
}

}  // namespace
}  // namespace vf
