// Window placement in the per-user key store under the offscreen platform:
// the number reader, dialogs and the main window stored and restored, and
// bad values (malformed, off every screen, a corrupt store) giving the
// window's defaults.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <fstream>

#include "foundation/systemutils.h"
#include "overviewharness.h"
#include "platform/keystore.h"
#include "support/fixtures.h"
#include "ui/overview/formposition.h"

namespace vf {
namespace {

const std::string kPlacementDialogKey = std::string(kPositionKeyBase) + "Test Window";

class FormPosition : public ::testing::Test {
protected:
  FormPosition() {
    test::OverviewHarnessApplication();
    setenv("XDG_CONFIG_HOME", (fHome.fPath + "/config").c_str(), 1);
  }
  static void Put(const std::string& aKey, const std::string& aText) {
    ASSERT_TRUE(WriteUserRegistryString(aKey, "Position", aText));
  }
  static std::string Get(const std::string& aKey) {
    std::string text;
    EXPECT_TRUE(ReadUserRegistryString(aKey, "Position", text));
    return text;
  }
  static QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
  // Nothing stored is used: the dialog is centred, the main window gets its
  // default bounds, normal.
  static void ExpectDefaults() {
    QWidget dialog;
    dialog.resize(300, 200);
    EXPECT_FALSE(RestoreFormPosition(dialog, kPlacementDialogKey));
    EXPECT_EQ(dialog.geometry(), Centred(QSize(300, 200)));
    QWidget window;
    EXPECT_FALSE(RestoreMainFormPosition(window, kMainWindowPositionKey, true, true));
    EXPECT_EQ(window.geometry(), DefaultMainFormBounds(window));
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);
  }
  // Where a dialog of aSize lands when nothing stored is used.
  static QRect Centred(QSize aSize) {
    const QRect area = WorkArea();
    return QRect(QPoint(std::max(area.left(), area.left() + (area.width() - aSize.width()) / 2),
                        std::max(area.top(), area.top() + (area.height() - aSize.height()) / 2)),
                 aSize);
  }

  test::TScratch fHome{"formposition-home"};
};

TEST_F(FormPosition, NumbersAreTakenOneByOneAndNothingIsReadTwice) {
  struct TCase {
    const char* fText;
    std::vector<int32_t> fNumbers;  // what is taken before the first refusal
  };
  const TCase cases[] = {
      {"1,0,10", {1, 0, 10}},
      {"1,1,100,50,800,600", {1, 1, 100, 50, 800, 600}},
      {" 7 ,-3", {7, -3}},
      {"", {}},
      {",5", {}},
      {"x,1", {}},
      {"2147483647,2147483648", {2147483647}},
      {"4294967296", {}},
      {"12abc", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fText);
    std::string text = c.fText;
    std::vector<int32_t> taken;
    int32_t value = 0;
    while (taken.size() < 10 && ExtractCommaInteger(text, value)) taken.push_back(value);
    EXPECT_EQ(taken, c.fNumbers);
  }
}

TEST_F(FormPosition, ADialogComesBackWhereItWasAndMaximizedOnlyWhenAllowed) {
  Put(kPlacementDialogKey, "1,1,100,50,600,400");
  QWidget dialog;
  ASSERT_TRUE(RestoreFormPosition(dialog, kPlacementDialogKey, true));
  EXPECT_EQ(dialog.geometry(), QRect(100, 50, 600, 400));
  EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
  QWidget other;
  ASSERT_TRUE(RestoreFormPosition(other, kPlacementDialogKey, false));
  EXPECT_EQ(other.geometry(), QRect(100, 50, 600, 400));
  EXPECT_FALSE(other.windowState() & Qt::WindowMaximized);

  // A dialog above the work area is brought down to its top.
  Put(kPlacementDialogKey, "1,0,100," + std::to_string(WorkArea().top() - 30) + ",300,200");
  ASSERT_TRUE(RestoreFormPosition(other, kPlacementDialogKey));
  EXPECT_EQ(other.geometry().top(), WorkArea().top());
}

TEST_F(FormPosition, AStoredDialogKeepsItsSizeOverManyCycles) {
  QWidget dialog;
  dialog.setGeometry(120, 90, 500, 300);
  dialog.show();
  StoreFormPosition(dialog, kPlacementDialogKey);
  EXPECT_EQ(Get(kPlacementDialogKey), "1,0,120,90,500,300");
  // Maximized: the normal bounds with the flag, not a pixel more per cycle.
  for (int cycle = 0; cycle < 3; ++cycle) {
    QWidget form;
    ASSERT_TRUE(RestoreFormPosition(form, kPlacementDialogKey));
    form.show();
    form.setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    StoreFormPosition(form, kPlacementDialogKey, true);
    EXPECT_EQ(Get(kPlacementDialogKey), "1,1,120,90,500,300") << "cycle " << cycle;
  }
  // Without storing the maximized state the current bounds are stored.
  QWidget form;
  form.setGeometry(10, 20, 300, 200);
  StoreFormPosition(form, kPlacementDialogKey, false);
  EXPECT_EQ(Get(kPlacementDialogKey), "0,0,10,20,300,200");
}

TEST_F(FormPosition, BadValuesGiveTheWindowsDefaults) {
  const std::string far = std::to_string(WorkArea().right() + 5000);
  const std::string bad[] = {
      "",
      "1",
      "1,0,10",  // too few numbers: never the last one read again
      "1,0,x,90,640,480",
      "1,0,120,90,640",
      "1,0,120,90,640,4294967296",
      "1,0,120,90,0,480",
      "1,0,120,90,640,-5",
      "1,0,2147483000,90,6400,480",
      "1,0," + far + "," + far + ",640,480",  // a centre on no screen
      std::string("1,0,120,\0,640,480", 17),
  };
  QMainWindow main;
  main.setGeometry(WorkArea().adjusted(10, 10, -10, -10));
  main.show();
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    Put(kPlacementDialogKey, text);
    Put(kMainWindowPositionKey, text);
    ExpectDefaults();
  }
  // A corrupt store file reads as an empty store.
  const std::string store = UserKeyStore().FileName();
  for (const std::string& garbage : {std::string("{\"Software\": [1, 2"), std::string(5000, '\xff')}) {
    std::ofstream(store, std::ios::binary | std::ios::trunc) << garbage;
    std::string text;
    EXPECT_FALSE(ReadUserRegistryString(kPlacementDialogKey, "Position", text));
    ExpectDefaults();
  }
}

TEST_F(FormPosition, TheMainWindowKeepsItsNormalBoundsAndMaximizedState) {
  const QRect area = WorkArea();
  // 5 % margins and 90 % of the work area, halves to even.
  QWidget fresh;
  SetDefaultMainFormBounds(fresh);
  EXPECT_EQ(fresh.geometry(), QRect(area.left() + static_cast<int>(std::nearbyint(area.width() * 0.05)),
                                    area.top() + static_cast<int>(std::nearbyint(area.height() * 0.05)),
                                    static_cast<int>(std::nearbyint(area.width() * 0.9)),
                                    static_cast<int>(std::nearbyint(area.height() * 0.9))));

  QWidget window;
  window.setGeometry(60, 40, 500, 400);
  window.show();
  StoreMainFormPosition(window, kMainWindowPositionKey, true);
  EXPECT_EQ(Get(kMainWindowPositionKey), "1,0,60,40,500,400");
  window.setWindowState(Qt::WindowMaximized);
  QApplication::processEvents();
  StoreMainFormPosition(window, kMainWindowPositionKey, true);
  EXPECT_EQ(Get(kMainWindowPositionKey), "1,1,60,40,500,400");
  StoreMainFormPosition(window, kMainWindowPositionKey, false);
  EXPECT_EQ(Get(kMainWindowPositionKey), "1,0,60,40,500,400");

  Put(kMainWindowPositionKey, "1,1,60,40,500,400");
  QWidget restored;
  ASSERT_TRUE(RestoreMainFormPosition(restored, kMainWindowPositionKey, true, true));
  EXPECT_EQ(restored.geometry(), QRect(60, 40, 500, 400));
  EXPECT_TRUE(restored.windowState() & Qt::WindowMaximized);
  QWidget notMaximized;
  ASSERT_TRUE(RestoreMainFormPosition(notMaximized, kMainWindowPositionKey, false, true));
  EXPECT_FALSE(notMaximized.windowState() & Qt::WindowMaximized);
  // The routines the main window calls are these, under the main window's key.
  QWidget routed;
  ASSERT_TRUE(MainFormPositionRoutines().RestoreMainFormPosition(routed));
  EXPECT_EQ(routed.geometry(), QRect(60, 40, 500, 400));
}

}  // namespace
}  // namespace vf
