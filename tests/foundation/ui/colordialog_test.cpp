// The custom colours of the colour dialog: a cancelled dialog changes
// nothing, a colour added in one dialog is offered by the next one and, through
// the settings file's text, after a restart; malformed settings are ignored.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "foundation/appsettings.h"
#include "foundation/ui/colordialog.h"
#include "uitest.h"

namespace vf {
namespace {

// Runs the colour dialog; while it is open, aUser acts on it and closes it.
bool RunDialog(const QColor& aColor, const std::function<void(QColorDialog&)>& aUser) {
  QColorDialog dialog;
  QTimer::singleShot(0, &dialog, [&] { aUser(dialog); });
  return ExecuteColorDialog(dialog, aColor);
}

// What the user does with "Add to Custom Colors": the current colour goes
// into the dialog's next custom cell (the first one in a new dialog).
void AddCustomColor(QColorDialog& aDialog, const QColor& aColor) {
  aDialog.setCurrentColor(aColor);
  for (QPushButton* button : aDialog.findChildren<QPushButton*>())
    if (button->text().contains("Custom")) return button->click();
  ADD_FAILURE() << "no Add to Custom Colors button";
}

// A new process: no list and a dialog that never had custom colours.
void ForgetEverything() {
  CustomColors().clear();
  for (int i = 0; i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, Qt::white);
}

class ColorDialogTest : public testing::Test {
protected:
  void SetUp() override {
    test::EnsureApplication();
    ForgetEverything();
  }
  void TearDown() override { ForgetEverything(); }
};

TEST_F(ColorDialogTest, CancelKeepsTheCustomColours) {
  ASSERT_TRUE(SetCustomColorsText("ColorA=#112233\nColorB=#445566"));
  const std::string before = CustomColorsText();
  QColor offered;
  EXPECT_FALSE(RunDialog(Qt::blue, [&](QColorDialog& d) {
    offered = QColorDialog::customColor(1);
    AddCustomColor(d, Qt::red);
    EXPECT_EQ(QColorDialog::customColor(0), QColor(Qt::red));
    d.reject();
  }));
  EXPECT_EQ(offered, QColor(0x44, 0x55, 0x66));
  EXPECT_EQ(CustomColorsText(), before);
  // The next dialog offers the list again, not what the cancelled one added.
  EXPECT_TRUE(RunDialog(Qt::blue, [&](QColorDialog& d) {
    offered = QColorDialog::customColor(0);
    d.accept();
  }));
  EXPECT_EQ(offered, QColor(0x11, 0x22, 0x33));
}

TEST_F(ColorDialogTest, ADefinedColourIsOfferedAgainAfterARestart) {
  QColor chosen;
  EXPECT_TRUE(RunDialog(Qt::blue, [&](QColorDialog& d) {
    AddCustomColor(d, QColor(0xC0, 0x40, 0x10));
    d.accept();
  }));
  EXPECT_EQ(CustomColors().size(), 16);
  EXPECT_EQ(CustomColors().front(), "ColorA=#C04010");

  // The main window stores the list when it goes and fills it when it comes;
  // the settings file lies in the tests' own settings folder.
  TAppSettings settings;
  StoreCustomColors(settings);
  settings.SaveToFile();
  ForgetEverything();

  TAppSettings restarted;
  restarted.LoadFromFile();
  EXPECT_EQ(restarted.CustomColors.rfind("ColorA=#C04010\nColorB=#FFFFFF", 0), 0u) << restarted.CustomColors;
  LoadCustomColors(restarted);
  QColor offered;
  EXPECT_TRUE(RunDialog(Qt::blue, [&](QColorDialog& d) {
    offered = QColorDialog::customColor(0);
    d.accept();
  }));
  EXPECT_EQ(offered, QColor(0xC0, 0x40, 0x10));
  EXPECT_EQ(QColorDialog::customColor(1), QColor(Qt::white));
}

TEST_F(ColorDialogTest, MalformedSettingsAreIgnored) {
  ASSERT_TRUE(SetCustomColorsText("ColorC=#ABCDEF\r\n"));
  for (const char* text : {"ColorQ=#FFFFFF", "ColorA=#12345", "ColorA=123456", "colorA=#123456", "nonsense",
                           "ColorA=#123456\nColorB"}) {
    EXPECT_FALSE(SetCustomColorsText(text)) << text;
    TAppSettings settings;
    settings.CustomColors = text;
    LoadCustomColors(settings);
    EXPECT_EQ(CustomColorsText(), "ColorC=#ABCDEF") << text;
  }
  QColor offered;
  RunDialog(Qt::blue, [&](QColorDialog& d) {
    offered = QColorDialog::customColor(2);
    d.reject();
  });
  EXPECT_EQ(offered, QColor(0xAB, 0xCD, 0xEF));
  EXPECT_TRUE(SetCustomColorsText(""));
  EXPECT_TRUE(CustomColors().isEmpty());
}

}  // namespace
}  // namespace vf
