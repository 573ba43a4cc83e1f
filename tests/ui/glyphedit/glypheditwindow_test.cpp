// The glyph edit window over DejaVu Sans: captions, the canvas against the
// painter's frame, zoom clamping and the view centre, wheel zoom and scroll,
// scroll ranges, deactivation, the freehand Ctrl+Z, entering, device pixel
// ratio, a deleted glyph and a painting fault; the canvas menu, cursors,
// caret timer, drops and text-run clicks the window wires together.
#include "foundation/ui/qscpaintbox.h"
#include "ui/glyphedit/glypheditwindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMimeData>
#include <QUrl>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "outline/glyphlayer.h"
#include "platform/drawing.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "support/peers.h"
#include "panelgrab.h"
#include "panelharness.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/freedraw.h"
#include "ui/glyphedit/glyphcursors.h"
#include "ui/glyphedit/glypheditpainter.h"
#include "ui/glyphedit/palettepanel.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/resultset.h"
#include "foundation/smarttext.h"
#include "layout/glyphrun.h"
#include "layout/glyphpositioning.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/layerselection.h"

namespace vf {
namespace {

// A window that records the freehand undo instead of running it.
class TUndoRecordingFrameGlyph : public TFrameGlyph {
public:
  using TFrameGlyph::TFrameGlyph;
  // Counting instead of undoing leaves the strokes in the layer, so the test can press the key
  // again under the same conditions.
  void FreeDrawUndo() override { ++fUndos; }
  int fUndos = 0;
};

// Gives each test a font manager with DejaVu Sans loaded, an overview panel on it and a host
// window. Open() then puts a glyph page into the host, and the static helpers read or drive its
// canvas.
class GlyphEditWindow : public ::testing::Test {
protected:
  // Without the font file the test is skipped before anything is created. TearDown still runs
  // then, and resetting empty pointers does nothing.
  void SetUp() override {
    test::PanelTestApp();
    InstallQtDrawing();
    TMainThreadQueue::SetMainThread();
    const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(sans, status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    fFontPanel = std::make_unique<TDockPanelFont>();
    test::ShowPanelOverview(*fFontPanel, *fManager);
    fHost = std::make_unique<QWidget>();
    fHost->resize(640, 480);
    auto* layout = new QVBoxLayout(fHost.get());
    layout->setContentsMargins(0, 0, 0, 0);
    fOther = new QLineEdit(fHost.get());
    layout->addWidget(fOther);
  }
  // The host goes first because it owns the glyph page, which was built on the overview inside
  // fFontPanel. The manager that both draw on is left to the fixture's destructor.
  void TearDown() override {
    fHost.reset();
    fFontPanel.reset();
  }
  TFrameFont& Overview() { return *fFontPanel->FrameFont(); }
  int32_t Index(const std::string& aName) { return fManager->FontContainer().GlyphIndexByName(aName); }
  // The window on glyph aName, shown in the host window.
  TFrameGlyph& Open(const std::string& aName) {
    // The host is the parent and deletes the page, so fPage is a plain pointer that doesn't own
    // it.
    fPage = new TDockPanelGlyph(Overview(), fHost.get());
    fHost->layout()->addWidget(fPage);
    TFrameGlyph& window = fPage->FrameGlyph();
    window.SelectGlyph(Index(aName));
    fHost->show();
    // Showing the host and running the events lets the layout give the canvas its real size before
    // Initialize() is called. The second round handles whatever Initialize() posted.
    QApplication::processEvents();
    window.Initialize();
    QApplication::processEvents();
    return window;
  }
  // Maps the middle of the canvas back to font units. Comparing this value before and after a
  // change shows whether the view has moved.
  static TCoordinatePoint CentreUnits(TFrameGlyph& aWindow) {
    return {aWindow.CanvasToUnitsX(aWindow.GetCanvasWidth() / 2.0),
            aWindow.CanvasToUnitsY(aWindow.GetCanvasHeight() / 2.0)};
  }
  // Sends the event straight to the canvas with the delta in the vertical angle, also for Shift
  // and Ctrl. Qt counts 120 for one notch of a usual wheel, positive away from the user.
  static void Wheel(TFrameGlyph& aWindow, QPointF aAt, int aDelta, Qt::KeyboardModifiers aModifiers) {
    QWidget& canvas = aWindow.PaintBox();
    QWheelEvent event(aAt, canvas.mapToGlobal(aAt), QPoint(), QPoint(0, aDelta), Qt::NoButton, aModifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &event);
  }

  // Members are destroyed in reverse order, so the manager, declared first, outlives the panel and
  // the host.
  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::unique_ptr<TDockPanelFont> fFontPanel;
  std::unique_ptr<QWidget> fHost;
  QLineEdit* fOther = nullptr;
  TDockPanelGlyph* fPage = nullptr;
};

TEST_F(GlyphEditWindow, CaptionsNameProjectFontTypeIndexAndGlyphAndTheCanvasIsThePaintersFrame) {
  TFrameGlyph& window = Open("a");
  const std::string project = fManager->Project().Name();
  const std::string font = Overview().FontDisplayName();
  // The type part reads "Simple" because "a" is made of contours here, not of components.
  EXPECT_EQ(window.LongCaption(), project + " - " + font + " - Simple - Glyph Index: " +
                                      std::to_string(Index("a")) + " - Name: a");
  EXPECT_EQ(window.ShortCaption(), "a - " + project);
  EXPECT_EQ(fPage->ExtendedCaption().toStdString(), window.LongCaption());
  EXPECT_EQ(fPage->windowTitle().toStdString(), window.ShortCaption());
  // A glyph without an index keeps the place of the index empty.
  TGlyphContainer& glyph = *window.GlyphContainer();
  // The index is only borrowed for this check and put back below, as the glyph belongs to the
  // loaded font.
  const int32_t index = glyph.fGlyphIndex;
  glyph.fGlyphIndex = -1;
  window.UpdateCaption();
  // The two spaces after the colon are the empty place of the index.
  EXPECT_NE(window.LongCaption().find(" - Glyph Index:  - Name: a"), std::string::npos) << window.LongCaption();
  glyph.fGlyphIndex = index;

  // The canvas shows the painter's frame pixel for pixel.
  const QImage shown = window.PaintBox().grab().toImage().convertToFormat(QImage::Format_ARGB32);
  // The frame is read after the grab, because grabbing paints the canvas and so may draw a new
  // frame.
  const TBitmap& frame = window.GlyphEditPainter().BitmapVCL();
  ASSERT_EQ(shown.width(), frame.Width());
  ASSERT_EQ(shown.height(), frame.Height());
  // This QImage constructor wraps the bitmap's memory without copying it, and the stride is passed
  // because rows may be padded. Converting both pictures to plain ARGB32 lets their pixels be
  // compared directly.
  const QImage painted = QImage(reinterpret_cast<const uchar*>(frame.ScanLine(0)), frame.Width(), frame.Height(),
                                frame.BytesPerLine(), QImage::Format_ARGB32_Premultiplied)
                             .convertToFormat(QImage::Format_ARGB32);
  int differing = 0, ink = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      // The comparison counts as 0 or 1, so the sum is the number of pixels that differ.
      differing += shown.pixel(x, y) != painted.pixel(x, y);
      ink += qGray(painted.pixel(x, y)) < 64;
    }
  EXPECT_EQ(differing, 0);
  // Two blank pictures would also be equal, so enough dark pixels must be there for the comparison
  // to mean something.
  EXPECT_GT(ink, 200) << "the glyph is drawn";
  test::GrabPanel(*fHost, "glypheditwindow-a");
}

TEST_F(GlyphEditWindow, ZoomIsClampedAndKeepsTheCentreAndTheWheelZoomsAboutTheMouse) {
  TFrameGlyph& window = Open("a");
  struct TCase {
    double fRequest, fZoom;
  };
  // Zero and a negative request end at the lower limit 0.001, and 1000 ends at the upper limit
  // 500. The request 0.5 lies between them and is taken as it is.
  for (TCase c : {TCase{0, 0.001}, TCase{-3, 0.001}, TCase{1000, 500}, TCase{0.5, 0.5}}) {
    window.SetActualZoomFactor(c.fRequest, true);
    // The tolerance is relative, since the limits are far apart: 1e-9 at 0.001 but 5e-4 at 500.
    EXPECT_NEAR(window.ActualZoomFactor(), c.fZoom, c.fZoom * 1e-6) << c.fRequest;
  }
  // The unit at the centre stays there.
  window.CenterCoordinate({300, 500});
  const TCoordinatePoint before = CentreUnits(window);
  window.SetActualZoomFactor(1.7, true);
  const TCoordinatePoint after = CentreUnits(window);
  // The scroll bars hold whole pixels, so the centre may shift by up to one. At zoom 1.7 a pixel
  // is 1 / 1.7, about 0.59 units.
  EXPECT_NEAR(after.X, before.X, 1 / 1.7);
  EXPECT_NEAR(after.Y, before.Y, 1 / 1.7);
  // A request of the current zoom still stops the automatic fitting.
  window.Controller()->SetAutoCenterAndZoomGlyph(true);
  // The zoom value doesn't change here, so an early return for an equal value would have to come
  // after automatic fitting is switched off.
  window.SetActualZoomFactor(window.ActualZoomFactor(), true);
  EXPECT_FALSE(window.Controller()->AutoCenterAndZoomGlyph());

  // Ctrl+wheel keeps the unit under the mouse within a pixel, both ways.
  for (int delta : {-120, 120, 120, -120}) {
    // The mouse is well away from the centre, at four fifths of the width and a quarter of the
    // height. A zoom about the centre would fail the checks below.
    const QPointF mouse(std::floor(window.GetCanvasWidth() * 0.8), std::floor(window.GetCanvasHeight() * 0.25) + 1);
    // The unit under the mouse is taken before the wheel turns, then mapped back with the new zoom
    // and compared with the mouse position.
    const double ux = window.CanvasToUnitsX(mouse.x()), uy = window.CanvasToUnitsY(mouse.y());
    const double zoom = window.ActualZoomFactor();
    Wheel(window, mouse, delta, Qt::ControlModifier);
    // A notch back multiplies by 0.8 and a notch forward divides by it, so the steps cancel out:
    // 1.7 goes to 1.36, 1.7, 2.125 and back to 1.7.
    EXPECT_NEAR(window.ActualZoomFactor(), delta < 0 ? zoom * 0.8 : zoom / 0.8, 1e-5 * zoom);
    EXPECT_NEAR(window.UnitsToCanvasX(ux), mouse.x(), 1.0) << delta;
    EXPECT_NEAR(window.UnitsToCanvasY(uy), mouse.y(), 1.0) << delta;
  }
  // Shift+wheel scrolls sideways by a third of the large change.
  const int h = window.ScrollBarWidth().value(), v = window.ScrollBarHeight().value();
  Wheel(window, {10, 10}, -120, Qt::ShiftModifier);
  // The directions are opposite: the same delta of -120 lowers the horizontal bar by 66 with
  // Shift, but raises the vertical bar by 66 without a modifier.
  EXPECT_EQ(window.ScrollBarWidth().value(), h - 66);
  EXPECT_EQ(window.ScrollBarHeight().value(), v);
  Wheel(window, {10, 10}, -120, Qt::NoModifier);
  EXPECT_EQ(window.ScrollBarHeight().value(), v + 66);
}

TEST_F(GlyphEditWindow, ScrollRangesFollowTheCoordinateSpaceAndCollapseOnATinyView) {
  TFrameGlyph& window = Open("a");
  window.SetActualZoomFactor(0.5, true);
  const int w = window.GetCanvasWidth(), h = window.GetCanvasHeight();
  // The division by 8 is done in integers, as 3 * w is an int. For a canvas 600 wide the margin is
  // 225, which gives -8192 + 225 = -7967 for the minimum.
  EXPECT_EQ(window.ScrollBarWidth().minimum(), std::lround(-16384 * 0.5 + (3 * w) / 8));
  EXPECT_EQ(window.ScrollBarWidth().maximum(), std::lround(16383 * 0.5 - (3 * w) / 8));
  EXPECT_EQ(window.ScrollBarHeight().minimum(), std::lround(-16384 * 0.5 + (3 * h) / 8));
  EXPECT_TRUE(window.ScrollBarHeight().isEnabled());
  // The view reaches an eighth of the canvas beyond the coordinate space.
  window.CenterCoordinate({-20000, 20000});
  // The centre stops 3/8 of the canvas inside the edge while the view extends 4/8 from it, which
  // leaves 1/8 beyond. With a width of 600 the centre is -16384 + 450 = -15934, and two pixels of
  // tolerance are 4 units.
  EXPECT_NEAR(CentreUnits(window).X, -16384 + 3.0 * w / 8 / 0.5, 2 / 0.5);

  // At this zoom the whole coordinate space is about 33 pixels wide, so the margins would push the
  // minimum above the maximum. The bars then take the fixed range 0 to 1 and are disabled.
  window.SetActualZoomFactor(0.001, true);
  for (QScrollBar* bar : {&window.ScrollBarWidth(), &window.ScrollBarHeight()}) {
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 1);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(bar->isEnabled());
  }
}

TEST_F(GlyphEditWindow, DeactivationKeepsFreehandAndThePaletteElseResetsTheTool) {
  TFrameGlyph& window = Open("a");
  // The palette lives on the stack but has the host as parent. It is destroyed at the end of the
  // test, before TearDown deletes the host, so the host never tries to delete it.
  TFramePalette palette(fHost.get());
  fHost->layout()->addWidget(&palette);
  QWidget* paletteChild = palette.findChild<QWidget*>();
  ASSERT_NE(paletteChild, nullptr);
  paletteChild->setFocusPolicy(Qt::StrongFocus);
  struct TCase {
    TGlyphMode fMode;
    QWidget* fFocus;
    TGlyphMode fAfter;
  };
  // The freehand tool survives any of these focus changes, while zoom survives only a move into
  // the palette. With the focus in the plain line edit, zoom and measure both fall back to
  // GM_None.
  const TCase cases[] = {{TGlyphMode::GM_FreeDrawStart, fOther, TGlyphMode::GM_FreeDrawStart},
                         {TGlyphMode::GM_ZoomInStart, paletteChild, TGlyphMode::GM_ZoomInStart},
                         {TGlyphMode::GM_ZoomInStart, fOther, TGlyphMode::GM_None},
                         {TGlyphMode::GM_MeasureStart, fOther, TGlyphMode::GM_None}};
  for (const TCase& c : cases) {
    // The canvas must hold the focus first, otherwise moving it to the other widget would not be a
    // departure from this window. The mode is set only after those events are done, so they can't
    // reset it.
    window.PaintBox().setFocus();
    QApplication::processEvents();
    window.SetGlyphMode(c.fMode);
    c.fFocus->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(window.GlyphMode(), c.fAfter) << int(c.fMode);
  }
  // Leaving the window in GM_None keeps the selection for the panel that
  // takes the focus.
  window.SetSelectionMode(TElementSelectionMode::smPoint);
  window.Controller()->SelectAll();
  const int32_t selected = window.Controller()->NumberOfSelectedPoints();
  // An empty selection would make the comparison below pass without proving anything.
  EXPECT_GT(selected, 0);
  window.PaintBox().setFocus();
  QApplication::processEvents();
  fOther->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(window.Controller()->NumberOfSelectedPoints(), selected);
  // Takes the palette out of the layout while both still exist.
  fHost->layout()->removeWidget(&palette);
}

TEST_F(GlyphEditWindow, CtrlZBetweenFreehandStrokesUndoesTheStrokeUnlessAltGrIsHeld) {
  auto* page = new QWidget(fHost.get());
  fHost->layout()->addWidget(page);
  // The recording window is built directly on a page of its own instead of through Open(), because
  // Open() creates the page's regular window.
  auto* window = new TUndoRecordingFrameGlyph(Overview(), page);
  window->SelectGlyph(Index("a"));
  // The main window's Undo must not see the key while strokes are there.
  int shellUndos = 0;
  // A shortcut works only for an action that belongs to a widget, so the action is added to the
  // host and stands in for the main window's Undo.
  auto* undo = new QAction(fHost.get());
  undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  undo->setShortcutContext(Qt::WindowShortcut);
  fHost->addAction(undo);
  QObject::connect(undo, &QAction::triggered, [&shellUndos] { ++shellUndos; });
  fHost->show();
  window->show();
  window->PaintBox().setFocus();
  QApplication::processEvents();

  // Qt first offers a shortcut key to the focused widget as a ShortcutOverride event. Here the
  // canvas lets it pass and the action fires.
  QTest::keyClick(&window->PaintBox(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(window->fUndos, 0) << "no strokes yet";
  EXPECT_EQ(shellUndos, 1);
  window->SetGlyphMode(TGlyphMode::GM_FreeDrawStart);
  // Start and Move put a stroke into the layer directly, without mouse events, so that there is
  // something to undo.
  window->Controller()->FreeDrawLayer().Start(10, 10, 4, true);
  window->Controller()->FreeDrawLayer().Move(50, 60, {});
  QTest::keyClick(&window->PaintBox(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(window->fUndos, 1);
  // The count stays at 1 from the first key press, which shows that the window kept the key from
  // the action.
  EXPECT_EQ(shellUndos, 1);
  // AltGr is reported as Ctrl plus Alt on some systems, so Ctrl+Z with AltGr may be meant as typed
  // text.
  QTest::keyClick(&window->PaintBox(), Qt::Key_Z, Qt::ControlModifier | Qt::GroupSwitchModifier);
  EXPECT_EQ(window->fUndos, 1) << "AltGr held";
  window->SetGlyphMode(TGlyphMode::GM_None);
  // Deleting the page also deletes its child window, while the overview it was built on is still
  // there.
  delete page;
}

TEST_F(GlyphEditWindow, EnteringPostsTheActivationAndFocusesTheCanvas) {
  TFrameGlyph& window = Open("a");
  int activations = 0;
  window.OnActivate = [&activations](TFrameGlyph&) { ++activations; };
  fOther->setFocus();
  QApplication::processEvents();
  // Showing the window and moving the focus may already have posted activations, so counting
  // starts again from here.
  activations = 0;
  fPage->setFocus();
  EXPECT_EQ(activations, 0) << "queued, not called inside the focus change";
  // The page hands the focus on to its canvas at once; only the notification waits for the event
  // loop.
  EXPECT_EQ(QApplication::focusWidget(), &window.PaintBox());
  QApplication::processEvents();
  EXPECT_EQ(activations, 1);
}

TEST_F(GlyphEditWindow, FramesAreDrawnAtTheDevicePixelRatioWithTheDragThresholdKeptOnScreen) {
  TFrameGlyph& window = Open("o");
  window.PaintBox().repaint();
  const double ratio = window.PaintBox().devicePixelRatioF();
  const TGlyphEditPainter& painter = window.GlyphEditPainter();
  EXPECT_EQ(painter.BitmapVCL().Width(), std::lround(window.GetCanvasWidth() * ratio));
  // Sizes fixed in screen pixels are scaled up for the frame: at ratio 2 the half size is 8 and
  // DPIValue10 is 20, and at 1.25 they are 5 and 13.
  EXPECT_EQ(painter.fWorkingPointHalfSize, std::lround(4 * ratio));
  EXPECT_EQ(painter.DPIValue10, std::lround(10 * ratio));
  // The controller works in the canvas's own pixels: 3 of them on screen.
  EXPECT_EQ(window.DragDist(), 3);
  // Mouse positions are not scaled by the ratio, so the drag threshold must stay at 3 on both
  // sides whatever the screen.
  EXPECT_EQ(window.Controller()->DragDist(), 3);
  // The painter's scale must equal the window's zoom between frames, without the ratio in it,
  // since both describe the same mapping outside painting.
  EXPECT_DOUBLE_EQ(painter.fScaleFactor, window.ActualZoomFactor()) << "restored after the frame";
  // A separate name at high ratios lets runs at both scales be told apart.
  test::GrabPanel(*fHost, ratio > 1.5 ? "glypheditwindow-o-x2" : "glypheditwindow-o");
}

TEST_F(GlyphEditWindow, ADeletedGlyphLeavesTheWindowUnavailableUntilItsOverviewClosesIt) {
  TFrameGlyph& window = Open("b");
  // QPointer turns null when the page is deleted, whereas fPage would be left pointing to freed
  // memory.
  QPointer<TDockPanelGlyph> page(fPage);
  TSelectedGlyphList& selection = fManager->SelectedGlyphList();
  // Clearing first makes sure that "b" is the only glyph deleted.
  selection.Clear();
  selection.SetSelected(Index("b"), true);
  ASSERT_TRUE(fManager->DeleteSelectedGlyphs());
  EXPECT_FALSE(window.ValidGlyph());
  EXPECT_FALSE(window.Controller()->Available());
  // It paints the background alone.
  const QImage shown = window.PaintBox().grab().toImage();
  const QRgb base = window.PaintBox().palette().color(QPalette::Base).rgb();
  int other = 0;
  // Every third pixel of every third row is enough to find a glyph or guideline area, and the mask
  // leaves the alpha byte out of the comparison.
  for (int y = 0; y < shown.height(); y += 3)
    for (int x = 0; x < shown.width(); x += 3) other += (shown.pixel(x, y) & 0xFFFFFF) != (base & 0xFFFFFF);
  EXPECT_EQ(other, 0);
  // The page is still there at this point because its deletion is only posted. That lets the code
  // that caused the deletion finish first.
  ASSERT_FALSE(page.isNull());
  // Deferred deletions are requested by type, since processEvents() doesn't deliver them when
  // called from a test without a running event loop. After this line neither fPage nor the window
  // may be used.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(page.isNull());
  EXPECT_TRUE(Overview().GlyphWindows().empty());
}

TEST_F(GlyphEditWindow, APaintingFaultIsReportedOnceWhileItRepeatsAndTheLoopGoesOn) {
  TFrameGlyph& window = Open("a");
  std::vector<std::string> reports;
  // Collecting the messages in a list shows both how often a fault was reported and with which
  // text.
  window.OnPaintError = [&reports](const std::string& aMessage) { reports.push_back(aMessage); };
  bool raise = true;
  window.OnBeforePaint = [&raise] {
    if (raise) throw Exception("The frame cannot be drawn.");
  };
  // repaint() paints at once instead of posting an update, so these are three separate failing
  // frames and not one merged frame.
  for (int i = 0; i < 3; ++i) window.PaintBox().repaint();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "The frame cannot be drawn.");
  // One frame without a fault ends the series, so the same message counts as new when it comes
  // back.
  raise = false;
  window.PaintBox().repaint();
  raise = true;
  window.PaintBox().repaint();
  EXPECT_EQ(reports.size(), 2u) << "a new fault after a good frame is reported again";
  // The hook refers to the local variable raise, so it is removed before that variable goes out of
  // scope and a later paint could call it.
  window.OnBeforePaint = nullptr;
}

TEST_F(GlyphEditWindow, AutoScrollMovesTheBarsTowardsTheMouseOutsideTheCanvasDuringADrag) {
  TFrameGlyph& window = Open("a");
  window.SetActualZoomFactor(1, true);
  const int h = window.ScrollBarWidth().value(), v = window.ScrollBarHeight().value();
  QWidget& canvas = window.PaintBox();
  // The mouse is put 20 pixels left of the canvas and 5 pixels from its bottom edge on the
  // outside, so both bars have a reason to move.
  QCursor::setPos(canvas.mapToGlobal(QPoint(-20, canvas.height() + 5)));
  // Some platforms ignore setPos(), and the test could then only fail for a reason outside the
  // window.
  if (canvas.mapFromGlobal(QCursor::pos()) != QPoint(-20, canvas.height() + 5))
    GTEST_SKIP() << "the platform does not move the cursor";
  window.AutoScroll();
  EXPECT_EQ(window.ScrollBarWidth().value(), h) << "nothing without a drag";
  window.SetGlyphMode(TGlyphMode::GM_RectangleSelectionStarted);
  window.AutoScroll();
  // Both bars move by 10 although the distances are 20 and 5, so the step here doesn't grow with
  // the distance.
  EXPECT_EQ(window.ScrollBarWidth().value(), h - 10);
  EXPECT_EQ(window.ScrollBarHeight().value(), v + 10);
  window.SetGlyphMode(TGlyphMode::GM_GuidelineHorizontalStarted);
  window.AutoScroll();
  EXPECT_EQ(window.ScrollBarWidth().value(), h - 10) << "guideline drags do not scroll";
  // Ends the simulated drag, which never had a mouse release of its own.
  window.SetGlyphMode(TGlyphMode::GM_None);
}

TEST_F(GlyphEditWindow, TheBarsOverTheCanvasFollowTheToolState) {
  TFrameGlyph& window = Open("a");
  int resets = 0;
  window.ResetToolBar = [&resets](TFrameGlyph&) { ++resets; };
  struct TCase {
    TGlyphMode fMode;
    bool fMeasure, fFreeDraw, fNewContour;
  };
  // The cases run one after another on the same window, so each also checks that the bar of the
  // previous tool is hidden again. GM_None comes last and must leave none visible.
  for (TCase c : {TCase{TGlyphMode::GM_MeasureStart, true, false, false},
                  TCase{TGlyphMode::GM_FreeDrawRestart, false, true, false},
                  TCase{TGlyphMode::GM_UserDefinedContour, false, false, true},
                  TCase{TGlyphMode::GM_None, false, false, false}}) {
    const int before = resets;
    window.SetGlyphMode(c.fMode);
    EXPECT_EQ(window.MeasurePanel().isVisible(), c.fMeasure) << int(c.fMode);
    EXPECT_EQ(window.FreeDrawPanel().isVisible(), c.fFreeDraw) << int(c.fMode);
    EXPECT_EQ(window.NewContourBar().isVisible(), c.fNewContour) << int(c.fMode);
    // Only an increase is required, because one change of mode may reset the tool bar more than
    // once.
    EXPECT_GT(resets, before) << int(c.fMode);
  }
  // The measure read-out shows the controller's four texts.
  window.ShowMeasurement("(10, 20)", "(30, 40)", "50", "53.13");
  // The texts are shown as passed in: 50 and 53.13 don't follow from the two points. The angle is
  // expected in the fourth label.
  EXPECT_EQ(window.MeasurePanel().findChildren<QLabel*>().at(3)->text(), QStringLiteral("53.13"));
}

TEST_F(GlyphEditWindow, ARectangleDraggedOverTheCanvasSelectsEveryPointOfTheGlyph) {
  TFrameGlyph& window = Open("o");
  window.SetSelectionMode(TElementSelectionMode::smPoint);
  QWidget& canvas = window.PaintBox();
  // The drag starts 3 pixels inside one corner and ends 3 pixels inside the opposite one, so the
  // rectangle encloses the glyph. The move to the middle comes first, as a drag begins only past
  // the threshold.
  QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  QTest::mouseMove(&canvas, QPoint(canvas.width() / 2, canvas.height() / 2));
  QTest::mouseMove(&canvas, QPoint(canvas.width() - 3, canvas.height() - 3));
  QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(canvas.width() - 3, canvas.height() - 3));
  // With no points at all the equality below would hold as 0 == 0.
  EXPECT_GT(window.Controller()->NumberOfPoints(), 0);
  EXPECT_EQ(window.Controller()->NumberOfSelectedPoints(), window.Controller()->NumberOfPoints());
}

TEST_F(GlyphEditWindow, TheCanvasMenuIsFilledAtThePopupAndOpensTheSelectedComponentInANewWindow) {
  TFrameGlyph& window = Open("Aacute");
  TControllerGlyph& c = *window.Controller();
  TBaseGlyphLayer& layer = *c.ActiveLayer();
  // The menu works on the selected element, so the layer is put into element mode and exactly one
  // element is selected. Element 1 of "Aacute" is the accent, as the name "Acute" expected below
  // shows.
  layer.SetSelectionMode(TElementSelectionMode::smElement);
  layer.Selection().Clear();
  layer.Selection().AddElementSelection(1);
  std::vector<std::string> opened;
  window.OnEditGlyph = [&opened](TFrameGlyph&, TGlyphContainer* aGlyph) {
    // A null glyph is recorded as "?", so the comparison fails with a readable value instead of a
    // crash.
    opened.push_back(aGlyph ? aGlyph->GetGlyphName() : "?");
  };
  bool propertiesShown = true;
  int toggles = 0;
  window.OnGlyphPropertiesVisible = [&propertiesShown] { return propertiesShown; };
  window.OnToggleGlyphProperties = [&toggles] { ++toggles; };
  // The signal is emitted by hand, because how a right click becomes a menu request differs
  // between platforms.
  emit window.PaintBox().customContextMenuRequested(QPoint(20, 20));
  auto* menu = window.findChild<QMenu*>(QStringLiteral("pmGlyph"));
  ASSERT_NE(menu, nullptr) << "the controller's menu pops up";
  EXPECT_TRUE(menu->isVisible());
  auto* open = menu->findChild<QAction*>(QStringLiteral("miOpenInNewWindow"));
  auto* properties = menu->findChild<QAction*>(QStringLiteral("miGlyphProperties"));
  ASSERT_NE(open, nullptr);
  ASSERT_NE(properties, nullptr);
  // The check mark comes from OnGlyphPropertiesVisible, which returns true here.
  EXPECT_TRUE(properties->isChecked());
  ASSERT_TRUE(open->isEnabled());
  open->trigger();
  EXPECT_EQ(opened, (std::vector<std::string>{"Acute"}));
  properties->trigger();
  EXPECT_EQ(toggles, 1);
  // The open popup would otherwise take the mouse and keyboard input.
  menu->hide();
  // No menu while a construction tool is under way.
  window.SetGlyphMode(TGlyphMode::GM_FreeDrawStart);
  // Asks for the menu directly, since a null result is easier to check than a popup that doesn't
  // appear.
  EXPECT_EQ(window.CanvasContextMenu(QPoint(20, 20)), nullptr);
}

TEST_F(GlyphEditWindow, CursorNumbersShowTheEditorsOwnCursors) {
  TFrameGlyph& window = Open("a");
  QWidget& canvas = window.PaintBox();
  for (int number : {7, 15, 24, -21, -6}) {
    window.SetCanvasCursor(number, false);
    EXPECT_EQ(window.CanvasCursorNumber(), number);
    // The expected cursor is built for the same pixel ratio as the canvas, as a drawn cursor's
    // picture may depend on it.
    const QCursor expected = GlyphCursor(number, canvas.devicePixelRatio());
    EXPECT_EQ(canvas.cursor().shape(), expected.shape()) << number;
    // Cursors drawn by the editor all have the shape BitmapCursor, so their pictures must be
    // compared too. For the others the shape says enough.
    if (IsDrawnGlyphCursor(number)) {
      EXPECT_EQ(canvas.cursor().shape(), Qt::BitmapCursor) << number;
      EXPECT_EQ(canvas.cursor().pixmap().toImage(), expected.pixmap().toImage()) << number;
    }
  }
  window.SetCanvasCursor(0, false);
  EXPECT_EQ(canvas.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(GlyphEditWindow, TheCaretTimerBlinksTheTextToolsCaretAndScrollingAndTypingReachTheController) {
  TFrameGlyph& window = Open("B");
  TControllerGlyph& c = *window.Controller();
  QWidget& canvas = window.PaintBox();
  canvas.setFocus();
  // The tool is started by its key, which needs the focus set above.
  QTest::keyClick(&canvas, Qt::Key_T);
  ASSERT_EQ(c.GlyphMode(), TGlyphMode::GM_TextToolStarted);
  EXPECT_TRUE(window.CaretTimerActive());
  EXPECT_TRUE(c.CaretVisible());
  // The window's timer blinks it.
  for (int waited = 0; c.CaretVisible() && waited < 5000; waited += 50) QTest::qWait(50);
  // The wait above ends as soon as the caret is hidden. Only a timer that doesn't blink it uses up
  // the full 5 seconds.
  EXPECT_FALSE(c.CaretVisible());
  // A scroll restarts the caret, shown.
  window.ScrollByPixels(0, 25);
  EXPECT_TRUE(c.CaretVisible());
  // The text typed goes into the run (the key itself is the controller's).
  const std::string before = c.SmartText().Text();
  QTest::keyClick(&canvas, Qt::Key_X, Qt::NoModifier);
  EXPECT_NE(c.SmartText().Text().find('x'), std::string::npos) << c.SmartText().Text() << " was " << before;
  // Escape leaves the tool, and the timer must stop with it or it would go on blinking a caret
  // that isn't in use.
  QTest::keyClick(&canvas, Qt::Key_Escape);
  EXPECT_EQ(c.GlyphMode(), TGlyphMode::GM_None);
  EXPECT_FALSE(window.CaretTimerActive());
}

TEST_F(GlyphEditWindow, DroppedFontFilesGoToTheShellAndDroppedSamplesAddTheirOutlines) {
  TFrameGlyph& window = Open("a");
  const std::string serif = test::SystemFont("truetype/dejavu/DejaVuSerif.ttf");
  if (serif.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  std::vector<std::string> fonts;
  window.DragFontFiles = [&fonts](TFrameGlyph&, const std::vector<std::string>& aFiles) { fonts = aFiles; };
  // The drag and drop events keep only a pointer to the data, so it is declared before them and
  // outlives them.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(serif))});
  const QPointF at(window.GetCanvasWidth() / 2.0, window.GetCanvasHeight() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window.PaintBox(), &enter);
  // In a real drag Qt sends no drop to a widget that refused the enter event.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window.PaintBox(), &drop);
  EXPECT_EQ(fonts, (std::vector<std::string>{serif}));

  // A glyph of the samples list adds its contours to the edited glyph.
  TSampleGlyphListView samples;
  samples.LoadTrueTypeFontFromFile(serif);
  int item = -1;
  for (int i = 0; i < samples.ItemCount() && item < 0; ++i)
    if (TAbstractRowData* row = samples.GetRowData(i); row && row->GlyphContainer() &&
                                                       row->GlyphContainer()->GetGlyphName() == "o")
      item = i;
  // The item is still -1 if no row is called "o". Rows without data or without a glyph are passed
  // over in the search.
  ASSERT_GE(item, 0);
  // Only the "o" may be selected, as a further glyph would add its own contours to the count.
  samples.ClearSelection();
  samples.SetSelected(item, true);
  TOutlineElements& elements = window.Controller()->ActiveLayer()->Outline().Elements();
  const int32_t before = elements.Count();
  window.DropSampleGlyphs(samples);
  // The serif "o" consists of an outer and an inner contour, and both are added to the outline
  // that was already there.
  EXPECT_EQ(elements.Count(), before + 2) << "the two contours of the serif o";
}

TEST_F(GlyphEditWindow, HoverAndClickOnAnotherGlyphOfTheRunEditIt) {
  TFrameGlyph& window = Open("A");
  TControllerGlyph& c = *window.Controller();
  TSmartText& text = c.SmartText();
  // Moves the insertion place behind the "A", so the "I" becomes item 1. Going back to 0
  // afterwards keeps the "A" as the glyph being edited.
  text.SetCurrent(text.Current() + 1);
  text.AddText("I");
  text.SetCurrent(0);
  // Zooming out makes room for the second glyph on the canvas, and the repaint then builds a frame
  // whose run includes it.
  window.ZoomByFactor(0.5);
  window.RefreshGlyph();
  window.PaintBox().repaint();
  TGlyphRun* run = window.GlyphEditPainter().GlyphRun();
  ASSERT_NE(run, nullptr);
  // The run of the frame is in device pixels; the mouse is in the canvas's.
  QWidget& canvas = window.PaintBox();
  const double ratio = canvas.devicePixelRatioF();
  // This start value lies outside the canvas, so the assertion after the loop also catches a run
  // without the "I".
  QPoint at(-1, -1);
  for (TGlyphPositioning* r : run->Records())
    if (r->fSmartChar == text.Items(1)) {
      // The middle of the outline box is divided by the ratio to get a mouse position. A box from
      // 400 to 480 at ratio 2 gives 440 / 2 = 220.
      const TDoubleRect box = r->OutlineBoundingBox();
      at = QPoint(static_cast<int>((box.Left + box.Right) / 2 / ratio),
                  static_cast<int>((box.Top + box.Bottom) / 2 / ratio));
    }
  ASSERT_TRUE(canvas.rect().contains(at)) << at.x() << "," << at.y();
  // The move is sent without buttons, so it counts as hovering and not as a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&canvas, &move);
  EXPECT_EQ(window.CanvasCursorNumber(), -21) << "the hand over another glyph of the run";
  QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_NE(c.GlyphContainer(), nullptr);
  // The click changes the glyph held by the same controller, so no second window is involved.
  EXPECT_EQ(c.GlyphContainer()->GetGlyphName(), "I");
}

}  // namespace
}  // namespace vf
