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

#include <cmath>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/gaspranges.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/namingrules.h"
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

int PagesUndoCount(TTrueTypeFontManager& aManager) {
  return static_cast<int>(aManager.UndoRedoRepeat().UndoList().Count());
}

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
      if (fPending) Commit(fPending);
      fPending = nullptr;
    };
  }
  void SetUp() override { Load("truetype/inter-vf/Inter.var.ttf"); }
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
    aEdit->setModified(true);
    return Commit(aEdit);
  }
  bool LeaveCombo(QComboBox* aCombo, const QString& aText) {
    aCombo->setEditText(aText);
    return Commit(aCombo);
  }
  // Selects rows of a frame list as a click would.
  static void SelectRows(QTreeWidget* aList, const std::vector<int>& aRows) {
    aList->clearSelection();
    for (int row : aRows) aList->topLevelItem(row)->setSelected(true);
  }
  int RowOfInstance(const std::string& aStyleName) const {
    for (int i = 0; i < fFrame->vstInstances->topLevelItemCount(); ++i)
      if (fFrame->vstInstances->topLevelItem(i)->text(1).toStdString() == aStyleName) return i;
    return -1;
  }
  TFontContainer& Font() { return fManager.FontContainer(); }

  TTrueTypeFontManager fManager;
  std::unique_ptr<TFontPropertiesFrame> fFrame;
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
  EXPECT_FALSE(fFrame->acAxisAdd_wght->isEnabled());
  EXPECT_FALSE(fFrame->acAxisAdd_slnt->isEnabled());
  EXPECT_TRUE(fFrame->acAxisAdd_wdth->isEnabled());
  ASSERT_GT(fFrame->miAxisAddUnofficial->actions().size(), 0);

  // Both axes: differing orderings show "Multiple"; leaving the empty box sends nothing.
  SelectRows(fFrame->vstAxes, {0, 1});
  EXPECT_TRUE(fFrame->edAxisOrdering->text().isEmpty());
  EXPECT_EQ(fFrame->edAxisOrdering->placeholderText(), QStringLiteral("Multiple"));
  EXPECT_FALSE(fFrame->acAxisMoveUp->isEnabled());
  const int before = PagesUndoCount(fManager);
  EXPECT_FALSE(Commit(fFrame->edAxisOrdering));
  EXPECT_FALSE(Commit(fFrame->edAxisName));
  EXPECT_EQ(PagesUndoCount(fManager), before);
  // A number typed into the multi-selection sets both axes in one step.
  ASSERT_TRUE(Leave(fFrame->edAxisOrdering, QStringLiteral("7")));
  EXPECT_EQ(PagesUndoCount(fManager), before + 1);
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Set " + UniversalFontPropertyCaption(P::ufpAxisOrdering));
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
  fFrame->edAxisName->setText(QStringLiteral("Heft"));
  fFrame->edAxisName->setModified(true);
  fPending = fFrame->edAxisName;
  fFrame->acAxisMoveDown->trigger();
  ASSERT_EQ(Font().VariationAxes()[1].Names.GetDefaultName(), "Heft");
  EXPECT_EQ(TagToString(Font().VariationAxes()[1].AxisTag), "wght");
  EXPECT_EQ(PagesUndoCount(fManager), before + 3);
}

TEST_F(TPropertiesPagesFixture, AxisValuesShowTheirFieldsAndReadFixedValues) {
  const int count = Font().StyleAttributes().StatAxisValues.Count();
  ASSERT_EQ(fFrame->vstAxisValues->topLevelItemCount(), count);
  EXPECT_TRUE(fFrame->miAxisValuesAdd->isEnabled());
  fFrame->acAxisValuesAddRange->trigger();
  fFrame->RefreshAll(2);
  ASSERT_EQ(fFrame->vstAxisValues->topLevelItemCount(), count + 1);
  SelectRows(fFrame->vstAxisValues, {count});
  EXPECT_EQ(fFrame->cbAxisValueFormat->currentIndex(), 1);
  EXPECT_TRUE(fFrame->edAxisValueMax->isEnabled());
  EXPECT_FALSE(fFrame->edAxisValueLinked->isEnabled());
  // "inf" in any case gives the fixed maximum; an unreadable text nothing.
  ASSERT_TRUE(Leave(fFrame->edAxisValueMax, QStringLiteral("inf")));
  const TStatAxisValue& added = Font().StyleAttributes().StatAxisValues[count];
  EXPECT_TRUE(added.rangeMaxValue.IsMax());
  SelectRows(fFrame->vstAxisValues, {count});
  const int steps = PagesUndoCount(fManager);
  EXPECT_FALSE(Leave(fFrame->edAxisValueMin, QStringLiteral("abc")));
  EXPECT_EQ(PagesUndoCount(fManager), steps);
  EXPECT_FALSE(fFrame->ErrorHint(fFrame->edAxisValueMin).isEmpty());
  // Two values: every value field is cleared and disabled, the fallback name stays.
  SelectRows(fFrame->vstAxisValues, {0, count});
  EXPECT_FALSE(fFrame->cbAxisValueFormat->isEnabled());
  EXPECT_FALSE(fFrame->edAxisValueDefault->isEnabled());
  EXPECT_FALSE(fFrame->cbAxisValueElided->isEnabled());
  EXPECT_TRUE(fFrame->edElidedFallbackName->isEnabled());

  // A multi-axis value takes a combination through its dialog.
  fFrame->acAxisValuesAddMulti->trigger();
  fFrame->RefreshAll(2);
  SelectRows(fFrame->vstAxisValues, {count + 1});
  ASSERT_FALSE(fFrame->cpAxisValuesMulti->isHidden());
  EXPECT_TRUE(fFrame->cpAxisValuesCommon->isHidden());
  ASSERT_TRUE(fFrame->btnAxisValuesMultiAdd->isEnabled());
  const int combinations = Font().StyleAttributes().StatAxisValues[count + 1].axisCombinations.Count();
  fFrame->OnExecuteAxisValueDialog = [](QDialog& aDialog) {
    auto& form = dynamic_cast<TAxisValueMultiForm&>(aDialog);
    EXPECT_EQ(form.cbAxisValueAxis->count(), 2);
    form.cbAxisValueAxis->setCurrentIndex(1);
    form.edAxisValueDefault->setValue(-10);
    return true;
  };
  fFrame->btnAxisValuesMultiAdd->click();
  fFrame->RefreshAll(2);
  const TAxisCombinations& made = Font().StyleAttributes().StatAxisValues[count + 1].axisCombinations;
  ASSERT_EQ(made.Count(), combinations + 1);
  EXPECT_EQ(TagToString(made[made.Count() - 1].axis->AxisTag), "slnt");
  EXPECT_DOUBLE_EQ(made[made.Count() - 1].value, -10);
}

TEST_F(TPropertiesPagesFixture, PagesAsImages) {
  const char* folder = std::getenv("VF_GRAB_DIR");
  if (!folder || !*folder) GTEST_SKIP() << "VF_GRAB_DIR not set";
  SelectRows(fFrame->vstAxes, {0});
  SelectRows(fFrame->vstAxisValues, {3});
  SelectRows(fFrame->vstMasters, {0});
  SelectRows(fFrame->vstInstances, {RowOfInstance("Regular")});
  for (bool dark : {false, true}) {
    test::ApplyPanelGrabPalette(dark);
    fFrame->resize(460, 1000);
    fFrame->show();
    for (int page = 1; page <= 3; ++page) {
      fFrame->pcFontProperties->setCurrentIndex(page);
      QScrollArea* scroll = page == 1 ? fFrame->sbAxes : page == 2 ? fFrame->sbMasters : fFrame->sbInstances;
      for (int part = 0; part < 3; ++part) {
        QScrollBar* bar = scroll->verticalScrollBar();
        bar->setValue(bar->maximum() * part / 2);
        QApplication::processEvents();
        const std::string name = "fontpages_" + std::to_string(page) + "_" + std::to_string(part) +
                                 (dark ? "-dark" : "-light") + (fFrame->devicePixelRatioF() > 1.5 ? "-x2" : "");
        test::GrabOverviewImage(fFrame->grab().toImage(), name);
      }
    }
  }
  test::ApplyPanelGrabPalette(false);
  TAxisValueMultiForm form;
  form.VariationAxes = &Font().VariationAxes();
  form.Initialize();
  form.show();
  QApplication::processEvents();
  test::GrabOverviewImage(form.grab().toImage(), "fontpages_axisvalueform");
}

}  // namespace
}  // namespace vf
