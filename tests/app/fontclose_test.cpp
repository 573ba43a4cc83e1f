// Closing fonts while glyph windows are open: the windows go with their
// overview, each font's controller goes to the garbage collector, and
// nothing of the main window reads it afterwards (an AddressSanitizer build
// of this test shows any late read).
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "foundation/appsettings.h"
#include "foundation/garbagecollector.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/formposition.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include <QTabBar>

namespace vf {
namespace {

class FontClose : public ::testing::Test {
protected:
  void SetUp() override {
    test::UseQuietShellHome(fHome.fPath);
    fSavedRoutines = MainFormPositionRoutines();
    MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
    MainFormPositionRoutines().SetDefaultMainFormBounds = [](QWidget& aForm) { aForm.setGeometry(40, 40, 1000, 700); };
  }
  void TearDown() override { MainFormPositionRoutines() = fSavedRoutines; }

  // Opens aCount glyph windows on the font of aFrame, docked beside it, the
  // last one active.
  static void OpenClosingTestGlyphWindows(TMainFormVellumforge& aWindow, TFrameFont& aFrame, int aCount) {
    for (int i = 0; i < aCount; ++i) {
      auto* panel = new TDockPanelGlyph(aFrame);
      panel->FrameGlyph().SelectGlyph(36 + i);
      aWindow.DockAsTabbedDoc(panel, &aFrame.Panel());
      aWindow.ActiveFormInfo().Activate(&panel->FrameGlyph());
    }
  }

  test::TScratch fHome{"fontclose-home"};
  TMainFormPositionRoutines fSavedRoutines;
};

TEST_F(FontClose, ClosingFontsWithGlyphWindowsOpenHandsTheirControllersToTheCollector) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const std::string serif = test::SystemFont("truetype/liberation2/LiberationSerif-Regular.ttf");
  if (sans.empty() || serif.empty()) GTEST_SKIP() << "fonts-dejavu-core and fonts-liberation2 are needed";
  TGarbageCollectorInstance& collector = TGarbageCollector::Instance();
  {
    auto window = std::make_unique<TMainFormVellumforge>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->OpenFontFile(sans, -1);
    window->OpenFontFile(serif, -1);
    ASSERT_EQ(window->FontPanels().Count(), 2);
    TDockPanelFont* first = window->FontPanels().Items(0);
    OpenClosingTestGlyphWindows(*window, *first->FrameFont(), 3);
    OpenClosingTestGlyphWindows(*window, *window->FontPanels().Items(1)->FrameFont(), 2);
    ASSERT_EQ(first->FrameFont()->GlyphWindows().size(), 3u);
    ASSERT_EQ(window->Tabs()->count(), 7);

    // The first font closes through its tab while one of its glyph windows
    // is the active window.
    const uint64_t handedOver = collector.Total();
    const TFrameFont* closedFrame = first->FrameFont();
    emit window->Tabs()->tabCloseRequested(window->Tabs()->indexOf(first));
    EXPECT_EQ(window->FontPanels().Count(), 1);
    EXPECT_EQ(window->Tabs()->count(), 3);
    EXPECT_NE(window->ActiveFormInfo().FrameFont(), closedFrame);
    EXPECT_GT(collector.Total(), handedOver);
    // The deferred refresh after the close runs without the closed font.
    QTest::qWait(50);
    EXPECT_EQ(window->ActiveFormInfo().FontManager(), window->FontPanels().Items(0)->FontManager());

    // The other font, with its glyph windows, goes with the window.
    const uint64_t beforeEnd = collector.Total();
    window->close();
    window.reset();
    EXPECT_GT(collector.Total(), beforeEnd);
  }
  // The collector frees both fonts on its own thread.
  for (int i = 0; i < 500 && collector.IsBusy(); ++i) QTest::qWait(10);
  EXPECT_FALSE(collector.IsBusy());
}

TEST_F(FontClose, AModifiedFontsTabShowsTheModifiedImage) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const std::string serif = test::SystemFont("truetype/dejavu/DejaVuSerif.ttf");
  if (sans.empty() || serif.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  // Closing the modified font answers No.
  TMainFormHooks hooks;
  hooks.fMessage = [](const std::string&, TMsgDlgType, TMsgDlgButtons) { return TMsgDlgBtn::mbNo; };
  TMainFormVellumforge::SetHooks(hooks);
  auto window = std::make_unique<TMainFormVellumforge>();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->OpenFontFile(sans, -1);
  window->OpenFontFile(serif, -1);
  TDockPanelFont* modified = window->FontPanels().Items(1);
  modified->FontManager()->Project().FontDirtyChanged(true);
  window->UpdateMenuAndToolWindows({TModelChange::mcAny});
  QTabWidget& tabs = *window->Tabs();
  EXPECT_TRUE(tabs.tabIcon(tabs.indexOf(window->FontPanels().Items(0))).isNull());
  EXPECT_FALSE(tabs.tabIcon(tabs.indexOf(modified)).isNull());
  EXPECT_FALSE(modified->windowIcon().isNull());
  test::GrabForLook(*tabs.tabBar(), QStringLiteral("fonttabs-modified"));
  window->close();
  window.reset();
  TMainFormVellumforge::SetHooks({});
}

}  // namespace
}  // namespace vf
