// The main window's Find panel on Noto Sans, used with the mouse and keys:
// "List in search category" fills the overview with what the query finds;
// with "Exact match" ticked a one-letter query finds the glyph of that name
// alone (its case as "Case sensitive" says), without it the names it begins.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/shellpanels.h"
#include "app/toolpanelforms.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/overview/formposition.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/resultset.h"

namespace vf {
namespace {

class FindPanel : public ::testing::Test {
protected:
  void SetUp() override {
    test::UseQuietShellHome(fHome.fPath);
    AppSettings().Recents().Clear();
    const std::string noto = test::SystemFont("truetype/noto/NotoSans-Regular.ttf");
    if (noto.empty()) GTEST_SKIP() << "fonts-noto-core is needed";
    fSavedRoutines = MainFormPositionRoutines();
    MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
    MainFormPositionRoutines().SetDefaultMainFormBounds = [](QWidget& aForm) { aForm.setGeometry(40, 40, 1200, 800); };
    fWindow = std::make_unique<TMainFormVellumforge>();
    fWindow->show();
    QApplication::setActiveWindow(fWindow.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
    fWindow->OpenFontFile(noto, -1);
    ASSERT_EQ(fWindow->FontPanels().Count(), 1);
    fFrame = fWindow->FontPanels().Items(0)->FrameFont();
    QApplication::processEvents();
    fWindow->Panel("dpFind")->show();
    fFind = fWindow->ShellPanels()->Find();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (fWindow) {
      fWindow->CloseAllFonts(false, true);
      fWindow->close();
    }
    fWindow.reset();
    MainFormPositionRoutines() = fSavedRoutines;
  }
  // Ticks or clears the boxes with a click (on the box, not beside its
  // text), types the query and lists.
  std::vector<std::string> List(const char* aQuery, bool aExact, bool aCaseSensitive) {
    for (auto [box, on] : {std::pair{fFind->cbFindWholeWords, aExact}, std::pair{fFind->cbFindCaseSens, aCaseSensitive}})
      if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(fFind->cbFindWholeWords->isChecked(), aExact);
    EXPECT_EQ(fFind->cbFindCaseSens->isChecked(), aCaseSensitive);
    QLineEdit* edit = fFind->cbSearchText->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromUtf8(aQuery));
    QTest::mouseClick(fFind->btnSearchList, Qt::LeftButton);
    QApplication::processEvents();
    TGlyphListView& list = fFrame->GlyphListView();
    std::vector<std::string> names;
    for (int i = 0; i < list.ItemCount(); ++i)
      if (TAbstractRowData* row = list.GetRowData(i); row && row->GlyphContainer())
        names.push_back(row->GlyphContainer()->Name());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TScratch fHome{"findpanel-home"};
  TMainFormPositionRoutines fSavedRoutines;
  std::unique_ptr<TMainFormVellumforge> fWindow;
  TFrameFont* fFrame = nullptr;
  TFindFrame* fFind = nullptr;
};

using TFoundNames = std::vector<std::string>;

TEST_F(FindPanel, ExactMatchFindsTheGlyphOfThatNameAlone) {
  EXPECT_EQ(List("a", true, true), TFoundNames{"a"});
  EXPECT_EQ(List("a", true, false), (TFoundNames{"A", "a"}));
  const TFoundNames prefix = List("a", false, false);
  for (const char* name : {"a", "aacute", "ampersand", "asterisk"})
    EXPECT_NE(std::find(prefix.begin(), prefix.end(), name), prefix.end()) << name;
  EXPECT_EQ(std::find(prefix.begin(), prefix.end(), "A"), prefix.end());
  EXPECT_EQ(List("asterisk", true, true), TFoundNames{"asterisk"});
}

}  // namespace
}  // namespace vf
