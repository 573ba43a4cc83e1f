/*
 * Checks the icon and indicator lists reached through dm(): their order, their drawings and the
 * list size chosen for a scale percentage. It then applies the lists to a real main window and
 * compares the icon sizes in device pixels, running that test again in a child process for each
 * scale factor. The remaining tests give splitter sizes and spin edit texts to small helper
 * functions and compare the results with worked cases.
 */
#include "app/imagelists.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include "app/dpiscaling.h"
#include "app/themes.h"
#include "foundation/exceptions.h"
#include "shelltest.h"

namespace vf {
namespace {

class ImageListsTest : public ::testing::Test {
protected:
  // Pixmaps and widgets need an application object, so it is made sure of before each test body.
  void SetUp() override { test::EnsureShellApplication(); }
};

TEST_F(ImageListsTest, ListsHoldTheIconsInTheirFixedOrder) {
  const Tdm& m = dm();
  // The sizes share one order, so an index means the same picture in each list and code can change
  // lists without changing indexes.
  for (const TImageList* l : {&m.ilIcons16, &m.ilIcons24, &m.ilIcons32, &m.ilIcons48}) {
    ASSERT_EQ(l->Count(), 240);
    EXPECT_EQ(l->Name(0), "Font-New");
    EXPECT_EQ(l->Name(31), "Logo-QS-2");
    EXPECT_EQ(l->Name(129), "Logo-Faceyard");
    // An empty name marks a slot without a drawing. The slot still counts, so the indexes after it
    // do not shift.
    EXPECT_EQ(l->Name(199), "");
    EXPECT_EQ(l->Name(208), "Font-Modified");
    EXPECT_EQ(l->Name(220), "Field");
    EXPECT_EQ(l->Name(239), "Column-Height");
  }
  for (const TImageList* l : {&m.ilIndicators16, &m.ilIndicators24, &m.ilIndicators32}) {
    ASSERT_EQ(l->Count(), 19);
    EXPECT_EQ(l->Name(10), "Indicator-Point-Smotth");
    EXPECT_EQ(l->Name(13), "");
    EXPECT_EQ(l->Name(18), "Indicator-Metrics-Linked");
  }
  // Valid indexes run from 0 to Count() - 1: 240 is the first one past the end and -1 the first
  // one before the start.
  EXPECT_THROW(m.ilIcons16.Name(240), EListError);
  EXPECT_THROW(m.ilIndicators16.Icon(-1), EListError);
}

TEST_F(ImageListsTest, ImagesHaveTheListsSizeAndDisabledOnesAreGrey) {
  const Tdm& m = dm();
  struct Case {
    const TImageList* fList;
    int fSize;
  };
  for (const Case& c : {Case{&m.ilIcons16, 16}, Case{&m.ilIcons24, 24}, Case{&m.ilIcons32, 32},
                        Case{&m.ilIcons48, 48}, Case{&m.ilIndicators16, 16}, Case{&m.ilIndicators32, 32}}) {
    for (int k = 0; k < c.fList->Count(); ++k) {
      const QPixmap pm = c.fList->Image(k);
      // A slot without a name must give a null pixmap; it has no size or pixels to check.
      if (c.fList->Name(k).empty()) {
        EXPECT_TRUE(pm.isNull()) << k;
        continue;
      }
      ASSERT_EQ(pm.size(), QSize(c.fSize, c.fSize)) << c.fList->Name(k);
      const QImage image = pm.toImage();
      // Counts the pixels that are not fully transparent. A 16 by 16 icon needs at least 17 of its
      // 256, which rules out an empty image of the right size.
      int painted = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0;
      EXPECT_GT(painted, c.fSize) << c.fList->Name(k);
    }
  }
  // A coloured drawing (the "Cut" fallback) turns grey and fainter when disabled.
  const QImage normal = m.ilIcons32.Image(10).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage disabled = m.ilIcons32.Image(10, false).toImage().convertToFormat(QImage::Format_ARGB32);
  int coloured = 0, colouredDisabled = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The disabled image is held to lower limits for opacity and saturation than the normal one,
      // so even a faint rest of colour would be counted.
      coloured += qAlpha(normal.pixel(x, y)) > 128 && QColor(normal.pixel(x, y)).hsvSaturation() > 80;
      colouredDisabled += qAlpha(disabled.pixel(x, y)) > 32 && QColor(disabled.pixel(x, y)).hsvSaturation() > 40;
    }
  // Makes sure the drawing has colour to lose; with a grey one the zero below would prove nothing.
  EXPECT_GT(coloured, 10);
  EXPECT_EQ(colouredDisabled, 0);
}

// The cases sit on both sides of each step: menu and toolbar icons grow at 125 and 175, indicators
// at 150 and 200. Toolbars get one size above menus, and 300 still gets the largest lists.
TEST_F(ImageListsTest, ScalePercentagePicksTheListSizes) {
  struct Case {
    int fScale, fMenu, fToolbar, fIndicators;
  };
  for (const Case& c : {Case{100, 16, 24, 16}, Case{124, 16, 24, 16}, Case{125, 24, 32, 16}, Case{149, 24, 32, 16},
                        Case{150, 24, 32, 24}, Case{174, 24, 32, 24}, Case{175, 32, 48, 24}, Case{199, 32, 48, 24},
                        Case{200, 32, 48, 32}, Case{300, 32, 48, 32}}) {
    EXPECT_EQ(dm().GetScaledIcons(c.fScale, true).Size(), c.fMenu) << c.fScale;
    EXPECT_EQ(dm().GetScaledIcons(c.fScale, false).Size(), c.fToolbar) << c.fScale;
    EXPECT_EQ(dm().GetScaledIndicators(c.fScale).Size(), c.fIndicators) << c.fScale;
  }
  // 96 pixels per inch is 100 percent, so 144 gives 144 * 100 / 96 = 150 and 120 gives 125.
  EXPECT_EQ(ScalePercent(96), 100);
  EXPECT_EQ(ScalePercent(144), 150);
  EXPECT_EQ(ScalePercent(120), 125);
}

// A main window with a menu, two toolbars (one menu-sized by its tag) and a
// button, and the icons and indicators laid out for a look.
class TIconWindow : public QMainWindow {
public:
  TIconWindow() {
    QMenu* file = menuBar()->addMenu("&File");
    for (int k : {0, 2, 3, 7, 10, 11, 12, 13, 14}) fMenuActions.push_back(file->addAction(dm().ilIcons16.Icon(k), "Item"));
    fTools = addToolBar("Tools");
    for (int k : {0, 2, 3, 5, 10, 11, 12, 13, 14, 16, 42, 43, 90, 91, 92, 94, 95, 96, 183, 235})
      fTools->addAction(dm().ilIcons16.Icon(k), QString::fromStdString(dm().ilIcons16.Name(k)))->setEnabled(k != 5);
    addToolBarBreak();
    fMarks = addToolBar("Marks");
    fMarks->setProperty("tag", 1);
    for (int k = 0; k < kIndicatorCount; ++k)
      if (!dm().ilIndicators16.Name(k).empty()) fMarks->addAction(dm().ilIndicators16.Icon(k), "Mark");
    fButton = new QPushButton(dm().ilIcons16.Icon(21), "Help");
    setCentralWidget(fButton);
    resize(760, 150);
  }
  std::vector<QAction*> fMenuActions;
  QToolBar* fTools;
  QToolBar* fMarks;
  QPushButton* fButton;
};

TEST_F(ImageListsTest, FormsGetTheListsOfTheirResolution) {
  // Qt reads QT_SCALE_FACTOR when the application starts, so each factor needs its own process.
  // The parent only starts the children and reports their output on failure; the checks below run
  // in the children.
  if (!test::InChildRun()) {
    for (const char* factor : {"1", "1.5", "2"}) {
      std::string output;
      const int code = test::RunTestInChild({QStringLiteral("QT_SCALE_FACTOR=%1").arg(factor)}, output);
      EXPECT_EQ(code, 0) << "scale " << factor << ":\n" << output;
    }
    return;
  }
  TIconWindow window;
  window.show();
  const double dpr = window.devicePixelRatioF();
  const int scale = ScalePercentOf(&window);
  EXPECT_EQ(scale, static_cast<int>(std::lround(100 * dpr)));
  const TImageList& menus = dm().GetScaledIcons(scale, true);
  const TImageList& bars = dm().GetScaledIcons(scale, false);
  // Only the button is passed, yet the toolbars are checked as well: the lists go to the whole
  // form the control sits on.
  ApplyImageListsToForm(window.fButton, menus, bars);
  // Qt gives icon sizes in logical pixels; times the device pixel ratio they can be compared with
  // the lists, whose sizes are in device pixels.
  const int deviceMenu = static_cast<int>(std::lround(window.style()->pixelMetric(QStyle::PM_SmallIconSize) * dpr));
  const int deviceBar = static_cast<int>(std::lround(window.fTools->iconSize().width() * dpr));
  const int deviceMarks = static_cast<int>(std::lround(window.fMarks->iconSize().width() * dpr));
  const int deviceButton = static_cast<int>(std::lround(window.fButton->iconSize().width() * dpr));
  if (dpr == 1.5) {
    EXPECT_EQ(deviceMenu, 24);
    EXPECT_EQ(deviceBar, 32);
    EXPECT_EQ(dm().GetScaledIndicators(scale).Size(), 24);
  }
  // One pixel of tolerance is needed because logical sizes are whole numbers: 32 at a ratio of 1.5
  // would be 21.33, and 21 comes back as 31.5.
  EXPECT_NEAR(deviceMenu, menus.Size(), 1);
  EXPECT_NEAR(deviceBar, bars.Size(), 1);
  EXPECT_NEAR(deviceMarks, menus.Size(), 1);  // tag 1: menu-sized
  EXPECT_NEAR(deviceButton, menus.Size(), 1);
  test::GrabForLook(window, QStringLiteral("icons-%1").arg(scale));
  {
    TdmMedia media{QDBusConnection("none")};
    media.HandleThemes(2);  // an open window changes its colours
    QCoreApplication::processEvents();
    const QImage dark = window.grab().toImage();
    // Samples one pixel close to the right edge at half height; lightness runs from 0 to 255, so
    // below 80 is clearly dark.
    EXPECT_LT(dark.pixelColor(dark.width() - 4, dark.height() / 2).lightness(), 80);
    test::GrabForLook(window, QStringLiteral("icons-%1-dark").arg(scale));
    media.HandleThemes(1);
  }
  // The menu, opened, for a look at its icons.
  QMenu* file = window.menuBar()->actions().first()->menu();
  // popup() returns at once, while exec() would block until the menu closed, so the grab can
  // follow.
  file->popup(QPoint(0, 0));
  test::GrabForLook(*file, QStringLiteral("menu-%1").arg(scale));
  file->hide();
  // The same through the resolution hook, after the sizes went astray.
  window.fTools->setIconSize(QSize(5, 5));
  window.fButton->setIconSize(QSize(5, 5));
  QFont font;
  ReinitDPIAwareness(window.fButton, font);
  EXPECT_NEAR(window.fTools->iconSize().width() * dpr, bars.Size(), 1);
  EXPECT_NEAR(window.fButton->iconSize().width() * dpr, menus.Size(), 1);
  EnableAllToolbarItems(&window);
  for (QAction* a : window.fTools->actions()) EXPECT_TRUE(a->isEnabled());
}

TEST_F(ImageListsTest, SplitterSizesSnapToZeroOrTheMinimum) {
  struct Case {
    int fPpi, fWanted, fMin, fMax, fResult;
  };
  // The limits grow with the resolution, the wanted size does not. At 144 the minimum 100 becomes
  // 150 and the maximum 400 becomes 600: 60 is below half the minimum and gives 0, 90 is raised to
  // 150, and 900 is cut to 600. Exactly half, 50 at 96, still goes up to the minimum.
  for (const Case& c : {Case{96, 40, 100, 400, 0}, Case{96, 60, 100, 400, 100}, Case{96, 50, 100, 400, 100},
                        Case{96, 49, 100, 400, 0}, Case{96, 250, 100, 400, 250}, Case{96, 900, 100, 400, 400},
                        Case{144, 60, 100, 400, 0}, Case{144, 90, 100, 400, 150}, Case{144, 900, 100, 400, 600}})
    EXPECT_EQ(ClampSplitterSize(c.fPpi, c.fWanted, c.fMin, c.fMax), c.fResult)
        << c.fPpi << " " << c.fWanted << " " << c.fMin << " " << c.fMax;
}

TEST_F(ImageListsTest, SpinEditsReadTheirTextAndAssignWithinNonZeroBounds) {
  QDoubleSpinBox edit;
  // German writes a decimal comma, so "12,5" must be read as 12.5.
  edit.setLocale(QLocale(QLocale::German));
  edit.setDecimals(2);
  edit.setRange(-50, 100);
  edit.setValue(10);
  struct Case {
    const char* fText;
    double fRead, fValueAfter;
  };
  // The cases share one edit, so order matters. "150" and "-60" are returned as read but lie
  // outside -50 to 100, so the value stays at 12.5; "kein" is no number and gives that current
  // value; "-50" lies on the bound and is taken.
  for (const Case& c : {Case{"12,5", 12.5, 12.5}, Case{"150", 150, 12.5}, Case{"-60", -60, 12.5},
                        Case{"kein", 12.5, 12.5}, Case{"-50", -50, -50}}) {
    edit.findChild<QLineEdit*>()->setText(c.fText);
    EXPECT_DOUBLE_EQ(GetSpinEditFloatValue(&edit), c.fRead) << c.fText;
    EXPECT_DOUBLE_EQ(edit.value(), c.fValueAfter) << c.fText;
  }
  // Zero bounds do not limit what is read.
  QDoubleSpinBox open;
  open.setLocale(QLocale::c());
  open.setRange(0, 0);
  open.findChild<QLineEdit*>()->setText("1234.5");
  EXPECT_DOUBLE_EQ(GetSpinEditFloatValue(&open), 1234.5);
  // The same through a toolbar item.
  QToolBar bar;
  auto* item = new QWidgetAction(&bar);
  auto* spin = new QDoubleSpinBox;
  spin->setLocale(QLocale::c());
  spin->setRange(0, 10);
  // The action takes ownership of the spin box and itself belongs to the toolbar, so neither is
  // deleted by hand.
  item->setDefaultWidget(spin);
  bar.addAction(item);
  spin->findChild<QLineEdit*>()->setText("7.25");
  EXPECT_DOUBLE_EQ(GetSpinEditItemFloatValue(item), 7.25);
  EXPECT_DOUBLE_EQ(spin->value(), 7.25);
  // A null item is allowed and reads as 0.
  EXPECT_DOUBLE_EQ(GetSpinEditItemFloatValue(nullptr), 0);
}

}  // namespace
}  // namespace vf
