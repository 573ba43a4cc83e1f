// The "OpenType Designer Settings" dialog: each opener sees its own page,
// a colour picked after a scheme makes the scheme custom, OK stores both
// pages' settings and Cancel nothing; the editor font falls back to the
// system's fixed-pitch font when its family is missing. Images of both pages
// go to VF_GRAB_DIR when it is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTabBar>

#include <cstdlib>

#include "codeeditorapp.h"
#include "foundation/appsettings.h"
#include "ui/codeeditor/opentypedesignersettingsform.h"
#include "ui/glyphedit/colorbutton.h"

namespace vf {
namespace {

void GrabSettingsForm(QWidget& aWidget, const std::string& aName) {
  const char* folder = std::getenv("VF_GRAB_DIR");
  if (folder && *folder) aWidget.grab().save(QString::fromStdString(std::string(folder) + "/" + aName + ".png"));
}

class DesignerSettingsForm : public ::testing::Test {
protected:
  DesignerSettingsForm() {
    test::CodeEditorApplication();
    fSaved = AppSettings().SaveToJsonText();
    AppSettings().OTLFEditorSettings.clear();
  }
  ~DesignerSettingsForm() override { AppSettings().LoadFromJsonText(fSaved); }
  std::string fSaved;
};

TEST_F(DesignerSettingsForm, EachOpenerSeesItsPageAndOKStoresBoth) {
  AppSettings().KerningShowGridLines = false;
  AppSettings().KerningColorBaseLine = 0xFF00FF00;
  TFormOpenTypeDesignerSettings form;
  form.Initialize(0);
  form.show();
  EXPECT_FALSE(form.pcTabs->tabBar()->isVisible());
  EXPECT_EQ(form.pcTabs->currentIndex(), 0);
  EXPECT_EQ(form.btnBaseLine->ColorActive(), QColor(0, 255, 0));
  form.PrepareScreenshot();
  GrabSettingsForm(form, "designer_settings_visual");
  // Initialize reads the stored settings again.
  form.cbShowGrid->setChecked(true);
  form.Initialize(1);
  EXPECT_FALSE(form.cbShowGrid->isChecked());
  EXPECT_EQ(form.pcTabs->currentIndex(), 1);
  form.cbShowGrid->setChecked(true);
  form.btnBaseLine->SetColorActive(QColor(0x12, 0x34, 0x56));
  GrabSettingsForm(form, "designer_settings_code");
  form.cbQuickPick->setCurrentIndex(2);
  form.QuickPickChanged(2);
  EXPECT_EQ(form.CodeSettings().QuickPick(), TQuickPickSetting::qpsDark);
  EXPECT_EQ(form.btnForeGroundColor->ColorActive(), QColor(0xC0, 0xC0, 0xC0));
  // A colour picked after the dark scheme makes the scheme custom.
  form.btnBackgroundColor->SetColorActive(QColor(0x20, 0x20, 0x40));
  EXPECT_EQ(form.cbQuickPick->currentIndex(), 0);
  EXPECT_EQ(form.CodeSettings().QuickPick(), TQuickPickSetting::qpsCustom);
  EXPECT_EQ(form.CodeSettings().fEditorBackColor, 0x402020u);  // $BBGGRR
  EXPECT_EQ(form.CodeSettings().fEditorForeColor, 0xC0C0C0u);
  // The element switch shows the line numbers' colours and changes nothing.
  form.cbElement->setCurrentIndex(1);
  EXPECT_EQ(form.btnForeGroundColor->ColorActive(), QColor(0, 0, 0));
  EXPECT_EQ(form.CodeSettings().fEditorBackColor, 0x402020u);
  form.cbShowLineNumbers->setChecked(false);
  form.Finalize();
  EXPECT_TRUE(AppSettings().KerningShowGridLines);
  EXPECT_EQ(AppSettings().KerningColorBaseLine, 0xFF123456u);
  TOpenTypeFeatureEditorSettings stored;
  stored.LoadFromSettings();
  EXPECT_EQ(stored.QuickPick(), TQuickPickSetting::qpsCustom);
  EXPECT_EQ(stored.fEditorBackColor, 0x402020u);
  EXPECT_FALSE(stored.fShowLineNumbers);
}

TEST_F(DesignerSettingsForm, NothingIsStoredBeforeFinalize) {
  const std::string before = AppSettings().SaveToJsonText();
  {
    TFormOpenTypeDesignerSettings form;
    form.Initialize(1);
    form.QuickPickChanged(2);
    form.cbShowGrid->setChecked(!AppSettings().KerningShowGridLines);
  }
  EXPECT_EQ(AppSettings().SaveToJsonText(), before);
}

TEST_F(DesignerSettingsForm, AMissingFamilyFallsBackToAFixedPitchFont) {
  const QFont missing = EditorQFont({"No Such Family Anywhere", 13});
  EXPECT_TRUE(QFontInfo(missing).fixedPitch());
  EXPECT_EQ(missing.pointSize(), 13);
  const QString installed = QFontDatabase::families().value(0);
  ASSERT_FALSE(installed.isEmpty());
  EXPECT_EQ(EditorQFont({installed.toStdString(), 10}).family(), installed);
}

}  // namespace
}  // namespace vf
