/*
 * Shows one glyph on a canvas that can be zoomed and scrolled, and connects that canvas to the
 * controller that does the editing. Qt events on the paint box become controller calls, and the
 * controller calls back into the window for coordinates, cursors, bars and repaints. The zoom
 * factor and the two scroll bar values together define the view, so the coordinate conversions,
 * rulers and wheel handling all start from them. Callbacks to the surrounding shell are optional
 * and are tested before use. During teardown a flag is raised first, because queued calls and
 * focus signals may still arrive.
 */
#include "ui/glyphedit/glypheditwindow.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/colorhelpers.h"
#include "foundation/exceptionhandler.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/ui/qscpaintbox.h"
#include "geometry/contour.h"
#include "geometry/truetypepoint.h"
#include "outline/glyphlayer.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/guidelinesettings.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/freedraw.h"
#include "ui/glyphedit/glyphcursors.h"
#include "ui/glyphedit/glypheditcommon.h"
#include "ui/glyphedit/glypheditpainter.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/resultset.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Both steps are in scroll bar units, which are screen pixels, so the same step covers fewer glyph
// units at a higher zoom: 10 pixels are 50 units at zoom 0.2 but 5 units at zoom 2.
constexpr int kGlyphWindowSmallChange = 10;
constexpr int kGlyphWindowLargeChange = 200;
// The lower limit also keeps the zoom away from zero, which matters because the scroll positions
// and the canvas-to-units conversions divide by it.
constexpr double kGlyphWindowMinZoom = 0.001;
// At this limit the scroll range reaches about 16384 * 500 = 8192000, which still fits the integer
// values of a QScrollBar.
constexpr double kGlyphWindowMaxZoom = 500;

int32_t GlyphWindowRound(double aValue) { return static_cast<int32_t>(std::nearbyint(aValue)); }

// All three freehand states count as one, so a change between them neither hides the brush bar nor
// moves the focus in GlyphModeChanged.
bool GlyphWindowFreeDrawState(TGlyphMode aMode) {
  return aMode == TGlyphMode::GM_FreeDrawStart || aMode == TGlyphMode::GM_FreeDrawStarted ||
         aMode == TGlyphMode::GM_FreeDrawRestart;
}

// Folds Qt's separate modifier and button flags into the one set the controller takes. Qt leaves
// the released button out of buttons() on a release event, so a mouse-up reports just the buttons
// that are still held.
TShiftState GlyphWindowShift(Qt::KeyboardModifiers aModifiers, Qt::MouseButtons aButtons) {
  TShiftState shift;
  if (aModifiers & Qt::ShiftModifier) shift.Include(TShiftStateItem::ssShift);
  if (aModifiers & Qt::AltModifier) shift.Include(TShiftStateItem::ssAlt);
  if (aModifiers & Qt::ControlModifier) shift.Include(TShiftStateItem::ssCtrl);
  if (aButtons & Qt::LeftButton) shift.Include(TShiftStateItem::ssLeft);
  if (aButtons & Qt::RightButton) shift.Include(TShiftStateItem::ssRight);
  if (aButtons & Qt::MiddleButton) shift.Include(TShiftStateItem::ssMiddle);
  return shift;
}

// Returns false for buttons the controller has no value for, such as back and forward. aResult is
// then left unset, so callers must test the result before they use it.
bool GlyphWindowMouseButton(Qt::MouseButton aButton, TGlyphMouseButton& aResult) {
  switch (aButton) {
    case Qt::LeftButton: aResult = TGlyphMouseButton::mbLeft; return true;
    case Qt::RightButton: aResult = TGlyphMouseButton::mbRight; return true;
    case Qt::MiddleButton: aResult = TGlyphMouseButton::mbMiddle; return true;
    default: return false;
  }
}

// Walks up the parent chain, so aOuter counts as containing itself and a null aInner gives false.
// parentWidget() also crosses window borders, which means a dialog opened with this window as its
// parent counts as inside.
bool GlyphWindowContains(const QWidget* aOuter, const QWidget* aInner) {
  for (const QWidget* w = aInner; w; w = w->parentWidget())
    if (w == aOuter) return true;
  return false;
}

}  // namespace

// What the rulers read of the window's view.
class TGlyphWindowRulerCanvas final : public IGlyphRulerCanvas {
public:
  // Holds a reference to the window and reads through it on each call. Nothing is cached, so the
  // rulers follow zoom, scrolling and glyph changes without being told.
  explicit TGlyphWindowRulerCanvas(TFrameGlyph& aWindow) : fWindow(aWindow) {}
  double Zoom() const override { return fWindow.fActualZoomFactor; }
  double UnitsToCanvasX(double aUnits) const override { return fWindow.UnitsToCanvasX(aUnits); }
  double UnitsToCanvasY(double aUnits) const override { return fWindow.UnitsToCanvasY(aUnits); }
  double CanvasToUnitsX(double aPixels) const override { return fWindow.CanvasToUnitsX(aPixels); }
  double CanvasToUnitsY(double aPixels) const override { return fWindow.CanvasToUnitsY(aPixels); }
  QSize CanvasSize() const override { return fWindow.fPaintBox->size(); }
  // Goes through global coordinates because ruler and paint box are siblings with different
  // origins; a ruler position would otherwise be off by the distance between the two widgets.
  QPoint RulerToCanvas(const QWidget& aRuler, const QPoint& aPoint) const override {
    return fWindow.fPaintBox->mapFromGlobal(aRuler.mapToGlobal(aPoint));
  }
  // Returns false without touching the two outputs when there is no valid layer, so the caller
  // must not read them in that case.
  bool AdvanceBand(double& aLeft, double& aRight) const override {
    TControllerGlyph* controller = fWindow.Controller();
    if (!controller || !controller->ValidLayer()) return false;
    aLeft = controller->MetricsLeft();
    aRight = controller->MetricsRight();
    return true;
  }
  // Collects the on-curve points of each path in the active layer, in outline order. Elements that
  // are not paths are skipped, as are control points, and without a layer the list is empty.
  std::vector<TCoordinatePoint> OnCurvePoints() const override {
    std::vector<TCoordinatePoint> points;
    TControllerGlyph* controller = fWindow.Controller();
    TBaseGlyphLayer* layer = controller ? controller->ActiveLayer() : nullptr;
    if (!layer) return points;
    TOutlineElements& elements = layer->Outline().Elements();
    for (int32_t e = 0; e < elements.Count(); ++e) {
      TOutlinePath* path = nullptr;
      if (!elements.ElementAsPath(e, path)) continue;
      const TContour& contour = path->Contour();
      for (int32_t p = 0; p < contour.Count(); ++p)
        if (contour.Items(p)->OnCurve) points.push_back(contour.Items(p)->Coordinate);
    }
    return points;
  }
  double SnapDistance() const override { return fWindow.fSnapDist; }
  bool GuidelinesShown() const override {
    TTrueTypeFontManager* manager = fWindow.FontManager();
    return manager && manager->Project().GuideLines().ShowGuideLines();
  }
  void AddGuideline(bool aHorizontal, double aPosition) override {
    TTrueTypeFontManager* manager = fWindow.FontManager();
    if (!manager) return;
    TGuideLineSettings& settings = manager->Project().GuideLines();
    if (aHorizontal)
      settings.GuidelinesHorizontal().Add(aPosition);
    else
      settings.GuidelinesVertical().Add(aPosition);
    // The guideline belongs to the project rather than to this window, so the shell is asked to
    // update the other glyph windows too; the own canvas is repainted below even when no callback
    // is set.
    if (fWindow.UpdateAllGlyphs) fWindow.UpdateAllGlyphs(fWindow);
    fWindow.InvalidateCanvas();
  }
  void RepaintCanvas() override { fWindow.InvalidateCanvas(); }

private:
  TFrameGlyph& fWindow;
};

// ---- TFrameGlyph ----

TFrameGlyph::TFrameGlyph(TFrameFont& aFrameFont, QWidget* aParent)
    : QWidget(aParent), fFrameFont(aFrameFont), fRulerCanvas(std::make_unique<TGlyphWindowRulerCanvas>(*this)) {
  // The order of the steps below matters: the painter needs the paint box that BuildLayout
  // creates, and the controller needs both the painter and the selection. The DPI step comes after
  // the controller because it passes scaled distances on to it.
  setObjectName(QStringLiteral("FrameGlyph"));
  setMinimumSize(200, 200);
  setFocusPolicy(Qt::StrongFocus);
  BuildLayout();
  fGlyphEditPainter = std::make_unique<TGlyphEditPainter>(fPaintBox);
  TTrueTypeFontManager* manager = FontManager();
  // Without a font manager there is no selection helper, and the controller is then created with
  // null pointers for both.
  if (manager) fSelection = std::make_unique<TGlyphSelectionHelper>(*manager);
  fController = std::make_unique<TControllerGlyph>(&fFrameFont, this, manager, fSelection.get(),
                                                   fGlyphEditPainter.get());
  fController->FreeDrawLayer().SetBrushWidth(seBrushWidth->value());
  // With a font controller the editor is available from the start.
  fController->UpdateActiveLayer();
  fFrameFont.GlyphWindowOpened(this);
  UpdateUI();
  ReinitDPIAwareness();
  // Tracks focus for the whole dock panel when there is one, otherwise for this window. Moves
  // between widgets inside that area change nothing; entering it activates the window and leaving
  // it runs Deactivated.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* aOld, QWidget* aNow) {
    if (fDestroying) return;
    const bool wasIn = GlyphWindowContains(parentWidget() ? parentWidget() : this, aOld);
    const bool isIn = GlyphWindowContains(parentWidget() ? parentWidget() : this, aNow);
    if (isIn && !wasIn) {
      // Entered: the shell activates the window once the focus change is done.
      QMetaObject::invokeMethod(
          this, [this] { if (!fDestroying && OnActivate) OnActivate(*this); }, Qt::QueuedConnection);
      // Focus that lands on the frame or the panel itself is passed on to the canvas, since the
      // key handlers are attached there.
      if (aNow == this || aNow == parentWidget()) fPaintBox->setFocus(Qt::OtherFocusReason);
    } else if (wasIn && !isIn) {
      Deactivated(aNow);
    }
  });
}

// The flag goes up before anything else because handlers test it before they touch members. The
// controller was given raw pointers to the selection and the painter, so it is destroyed before
// them. The child widgets outlive these members until the QWidget destructor runs, hence the
// cleared OnPaint.
TFrameGlyph::~TFrameGlyph() {
  fDestroying = true;
  tmrAutoScroll->stop();
  tmrCaret->stop();
  if (OnFrameGlyphDestroy) OnFrameGlyphDestroy(*this);
  fFrameFont.GlyphWindowClosed(this);
  fPaintBox->OnPaint = nullptr;
  fController.reset();
  fSelection.reset();
  fGlyphEditPainter.reset();
}

// Builds a 3 by 3 grid with the hinting label, rulers, canvas and scroll bars; row 1 and column 1
// stretch, so the canvas takes the spare space. The tool bars are children of the paint box and
// stay outside the grid. fController is still null here, so the handlers test for it.
void TFrameGlyph::BuildLayout() {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  pnlHinting = new QLabel(this);
  pnlHinting->setObjectName(QStringLiteral("pnlHinting"));
  pnlHinting->setAlignment(Qt::AlignCenter);
  pnlHinting->setFixedSize(TGlyphRuler::kThickness, TGlyphRuler::kThickness);
  pnlHinting->setAutoFillBackground(true);
  pnlHinting->setBackgroundRole(QPalette::Button);
  fRulerTop = new TGlyphRuler(true, *fRulerCanvas, this);
  fRulerTop->setObjectName(QStringLiteral("ImageGridWidth"));
  fRulerLeft = new TGlyphRuler(false, *fRulerCanvas, this);
  fRulerLeft->setObjectName(QStringLiteral("ImageGridHeight"));
  fPaintBox = new TQscPaintBox(this);
  fPaintBox->setObjectName(QStringLiteral("PaintBox1"));
  fPaintBox->setMouseTracking(true);
  fPaintBox->setContextMenuPolicy(Qt::CustomContextMenu);
  fScrollBarHeight = new QScrollBar(Qt::Vertical, this);
  fScrollBarHeight->setObjectName(QStringLiteral("ScrollBarHeight"));
  fScrollBarWidth = new QScrollBar(Qt::Horizontal, this);
  fScrollBarWidth->setObjectName(QStringLiteral("ScrollBarWidth"));
  for (QScrollBar* bar : {fScrollBarWidth, fScrollBarHeight}) {
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(kGlyphWindowSmallChange);
    bar->setPageStep(kGlyphWindowLargeChange);
    // Runs for user scrolling and for programmatic moves alike, except where a QSignalBlocker is
    // active, as in SetRange and SetActualZoomFactor; those callers must see to the repaint
    // themselves.
    connect(bar, &QScrollBar::valueChanged, this, [this](int) {
      if (fController && !fDestroying) fController->Scrolled();
      InvalidateCanvas();
    });
  }
  pnlCorner = new QWidget(this);
  pnlCorner->setObjectName(QStringLiteral("Panel3"));
  grid->addWidget(pnlHinting, 0, 0);
  grid->addWidget(fRulerTop, 0, 1, 1, 2);
  grid->addWidget(fRulerLeft, 1, 0);
  grid->addWidget(fPaintBox, 1, 1);
  grid->addWidget(fScrollBarHeight, 1, 2);
  grid->addWidget(fScrollBarWidth, 2, 1);
  grid->addWidget(pnlCorner, 2, 2);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);

  // The bars over the canvas.
  pnlMeasure = new QFrame(fPaintBox);
  pnlMeasure->setObjectName(QStringLiteral("pnlMeasure"));
  pnlMeasure->setFrameShape(QFrame::StyledPanel);
  pnlMeasure->setAutoFillBackground(true);
  auto* measure = new QHBoxLayout(pnlMeasure);
  measure->setContentsMargins(6, 2, 6, 2);
  lblMeasureXY = new QLabel(QStringLiteral("(-, -)"), pnlMeasure);
  lblMeasureWH = new QLabel(QStringLiteral("(-, -)"), pnlMeasure);
  lblMeasureD = new QLabel(QStringLiteral("0"), pnlMeasure);
  lblMeasureA = new QLabel(QStringLiteral("0"), pnlMeasure);
  for (QLabel* label : {lblMeasureXY, lblMeasureWH, lblMeasureD, lblMeasureA}) measure->addWidget(label);
  pnlMeasure->hide();

  pnlFreeDraw = new QFrame(fPaintBox);
  pnlFreeDraw->setObjectName(QStringLiteral("pnlFreeDraw"));
  pnlFreeDraw->setFrameShape(QFrame::StyledPanel);
  pnlFreeDraw->setAutoFillBackground(true);
  auto* freeDraw = new QHBoxLayout(pnlFreeDraw);
  freeDraw->setContentsMargins(6, 2, 6, 2);
  freeDraw->addWidget(new QLabel(QStringLiteral("Brush width"), pnlFreeDraw));
  seBrushWidth = new QSpinBox(pnlFreeDraw);
  seBrushWidth->setObjectName(QStringLiteral("seBrushWidth"));
  seBrushWidth->setRange(1, 512);
  // A stored width outside 1 to 512 is brought into the range of the spin box. The value is set
  // before the signal is connected, so building the bar does not write to the settings; the
  // constructor hands the width to the controller.
  seBrushWidth->setValue(std::clamp(AppSettings().FreeDrawBrushWidth, 1, 512));
  freeDraw->addWidget(seBrushWidth);
  btnDeleteLastStroke = new QPushButton(QStringLiteral("Delete last stroke"), pnlFreeDraw);
  btnConvertToContours = new QPushButton(QStringLiteral("Convert to contours"), pnlFreeDraw);
  for (QPushButton* button : {btnDeleteLastStroke, btnConvertToContours}) {
    // Without a focus policy a click on these buttons leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    freeDraw->addWidget(button);
  }
  pnlFreeDraw->hide();
  connect(seBrushWidth, &QSpinBox::valueChanged, this, [this](int aValue) {
    if (!fController || !fController->Available()) return;
    AppSettings().FreeDrawBrushWidth = aValue;
    fController->FreeDrawLayer().SetBrushWidth(aValue);
  });
  connect(btnDeleteLastStroke, &QPushButton::clicked, this, [this] { FreeDrawUndo(); });
  // The button just leaves the freehand mode; this handler makes no conversion call of its own, so
  // what becomes of the strokes is decided by the controller's mode change.
  connect(btnConvertToContours, &QPushButton::clicked, this, [this] { SetGlyphMode(TGlyphMode::GM_None); });

  tbNewContour = new QToolBar(fPaintBox);
  tbNewContour->setObjectName(QStringLiteral("tbNewContour"));
  tbNewContour->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tbNewContour->setAutoFillBackground(true);
  tbApply = tbNewContour->addAction(QStringLiteral("Apply"), this, [this] {
    if (fController) fController->ApplyNewUserDefinedContour();
  });
  tbBack = tbNewContour->addAction(QStringLiteral("Back"), this, [this] {
    if (fController) fController->ApplyBackNewUserDefinedContour();
  });
  tbCancel = tbNewContour->addAction(QStringLiteral("Cancel"), this, [this] { CancelUserDefinedContour(); });
  tbNewContour->hide();

  tmrAutoScroll = new QTimer(this);
  // With the 10 pixel step in AutoScroll, 50 ms per tick gives up to 200 pixels per second while
  // the mouse is held outside the canvas.
  tmrAutoScroll->setInterval(50);
  connect(tmrAutoScroll, &QTimer::timeout, this, [this] { AutoScroll(); });
  tmrCaret = new QTimer(this);
  tmrCaret->setInterval(TControllerGlyph::kCaretBlinkInterval);
  connect(tmrCaret, &QTimer::timeout, this, [this] {
    if (fController && !fDestroying) fController->BlinkCaret();
  });

  // The canvas hands everything to the controller.
  fPaintBox->OnPaint = [this](TQscPaintBox&, QPainter& aPainter) { PaintCanvas(aPainter); };
  fPaintBox->OnMouseDown = [this](TQscPaintBox&, QMouseEvent& aEvent) {
    TGlyphMouseButton button;
    if (!fController || !GlyphWindowMouseButton(aEvent.button(), button)) return;
    // Runs from press to release, because a pointer held still outside the canvas sends no move
    // events and the view would otherwise stop scrolling.
    tmrAutoScroll->start();
    const QPoint at = aEvent.position().toPoint();
    fController->MouseDown(button, GlyphWindowShift(aEvent.modifiers(), aEvent.buttons()), at.x(), at.y());
  };
  fPaintBox->OnMouseMove = [this](TQscPaintBox&, QMouseEvent& aEvent) {
    if (!fController) return;
    const QPoint at = aEvent.position().toPoint();
    fController->MouseMove(GlyphWindowShift(aEvent.modifiers(), aEvent.buttons()), at.x(), at.y());
  };
  fPaintBox->OnMouseUp = [this](TQscPaintBox&, QMouseEvent& aEvent) {
    TGlyphMouseButton button;
    // Stopped before the checks below, so a release ends the scrolling even when there is no
    // controller or the button is not one the controller knows.
    tmrAutoScroll->stop();
    if (!fController || !GlyphWindowMouseButton(aEvent.button(), button)) return;
    const QPoint at = aEvent.position().toPoint();
    fController->MouseUp(button, GlyphWindowShift(aEvent.modifiers(), aEvent.buttons()), at.x(), at.y());
  };
  fPaintBox->OnDblClick = [this](TQscPaintBox&, QMouseEvent& aEvent) {
    TGlyphMouseButton button;
    if (!fController || !GlyphWindowMouseButton(aEvent.button(), button)) return;
    // The second press of a double click, then the double click itself.
    tmrAutoScroll->start();
    const QPoint at = aEvent.position().toPoint();
    fController->MouseDown(button, GlyphWindowShift(aEvent.modifiers(), aEvent.buttons()), at.x(), at.y());
    fController->DblClick();
  };
  fPaintBox->OnMouseWheel = [this](TQscPaintBox&, QWheelEvent& aEvent) { WheelOverCanvas(aEvent); };
  fPaintBox->OnKeyDown = [this](TQscPaintBox&, QKeyEvent& aEvent) {
    if (!fController) return;
    // Ctrl+Z between freehand strokes takes the last stroke back, unless
    // AltGr is held (Ctrl+Alt on some layouts types a character).
    if (aEvent.key() == Qt::Key_Z && (aEvent.modifiers() & Qt::ControlModifier) &&
        !(aEvent.modifiers() & (Qt::GroupSwitchModifier | Qt::ShiftModifier | Qt::AltModifier)) &&
        !fController->FreeDrawIsEmpty()) {
      FreeDrawUndo();
      return;
    }
    int key = aEvent.key();
    fController->FormKeyDown(key, GlyphWindowShift(aEvent.modifiers(), Qt::NoButton),
                             (aEvent.modifiers() & Qt::KeypadModifier) != 0);
  };
  fPaintBox->OnKeyUp = [this](TQscPaintBox&, QKeyEvent& aEvent) {
    if (!fController) return;
    int key = aEvent.key();
    fController->FormKeyUp(key, GlyphWindowShift(aEvent.modifiers(), Qt::NoButton),
                           (aEvent.modifiers() & Qt::KeypadModifier) != 0);
  };
  fPaintBox->OnKeyPress = [this](TQscPaintBox&, const QString& aText) {
    if (!fController) return;
    // Converting to UCS-4 first means a character outside the basic plane, which takes two UTF-16
    // units, reaches the controller as one code point instead of two halves.
    for (char32_t c : aText.toUcs4()) fController->FormKeyPress(c);
  };
  fPaintBox->installEventFilter(this);
  fPaintBox->setAcceptDrops(true);
  connect(fPaintBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& aPos) {
    QMenu* menu = OnContextMenu ? OnContextMenu(*this, aPos) : CanvasContextMenu(aPos);
    // A null menu means there is nothing to offer at this point, and no popup appears.
    if (menu) menu->popup(fPaintBox->mapToGlobal(aPos));
  });
}

bool TFrameGlyph::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == fPaintBox && aEvent->type() == QEvent::ShortcutOverride) {
    // Ctrl+Z between freehand strokes stays with the canvas; every other
    // shortcut goes on to the main window.
    auto* key = static_cast<QKeyEvent*>(aEvent);
    // This condition must stay in step with the one in the OnKeyDown handler. Accepting
    // ShortcutOverride makes Qt deliver the key to the canvas as a normal key press instead of
    // triggering a shortcut, and that handler then performs the undo.
    if (key->key() == Qt::Key_Z && (key->modifiers() & Qt::ControlModifier) &&
        !(key->modifiers() & (Qt::GroupSwitchModifier | Qt::ShiftModifier | Qt::AltModifier)) && fController &&
        !fController->FreeDrawIsEmpty()) {
      aEvent->accept();
      return true;
    }
  }
  // Drag enter, drag move and drop events all derive from QDropEvent, which makes the one cast
  // valid for the three types.
  if (aWatched == fPaintBox && (aEvent->type() == QEvent::DragEnter || aEvent->type() == QEvent::DragMove ||
                                aEvent->type() == QEvent::Drop))
    return CanvasDragEvent(*static_cast<QDropEvent*>(aEvent), aEvent->type() == QEvent::Drop);
  if (aWatched == fPaintBox && aEvent->type() == QEvent::Resize) {
    // The bars over the canvas sit at its top left.
    for (QWidget* bar : {static_cast<QWidget*>(pnlMeasure), static_cast<QWidget*>(pnlFreeDraw),
                         static_cast<QWidget*>(tbNewContour)}) {
      // Sized here because the bars are in no layout of the paint box. They share one position,
      // which works because GlyphModeChanged shows each of them for different modes.
      bar->adjustSize();
      bar->move(ScaleForDPI(4), ScaleForDPI(4));
    }
  }
  return QWidget::eventFilter(aWatched, aEvent);
}

TTrueTypeFontManager* TFrameGlyph::FontManager() const { return fFrameFont.fFontManager; }

// Null when the window is used without a dock panel around it, so callers have to check.
TDockPanelGlyph* TFrameGlyph::DockPanel() const { return qobject_cast<TDockPanelGlyph*>(parentWidget()); }

// Falls back to 96, the base value of all the pixel sizes here, when Qt reports no usable DPI.
int TFrameGlyph::CurrentPPI() const { return logicalDpiX() > 0 ? logicalDpiX() : 96; }

// Sets the starting zoom directly, so the scroll ranges must be updated right after it. The
// selection mode is then chosen from the stored draw mode as the glyph normalizes it, before the
// glyph is centred and fitted.
void TFrameGlyph::Initialize() {
  fInitialized = true;
  fActualZoomFactor = 0.2;
  UpdateScrollRanges();
  if (!fController) return;
  fController->UpdateActiveLayer();
  if (TGlyphContainer* glyph = GlyphContainer()) {
    switch (glyph->ModeNormalized(static_cast<TGlyphDrawMode>(AppSettings().GlyphDrawMode))) {
      case TGlyphDrawMode::gdmMonochrome: SetSelectionMode(TElementSelectionMode::smElement); break;
      case TGlyphDrawMode::gdmColorCOLR: SetSelectionMode(TElementSelectionMode::smColorCOLR); break;
      case TGlyphDrawMode::gdmColorSVG: SetSelectionMode(TElementSelectionMode::smColorSVG); break;
      default: break;
    }
  }
  fController->CenterAndZoomGlyph();
  UpdateCaption();
}

// --- glyph and controller

int32_t TFrameGlyph::GlyphIndex() const {
  // fOwnController decides where the state lives. With an own controller, the glyph, selection
  // mode and layer are asked of it; after SetController the window answers from its own fields or
  // from the font manager.
  if (!fOwnController) return fGlyphIndex;
  return fController ? fController->GlyphIndex() : -1;
}

// The index is stored in both cases, but the controller jumps only if the window owns it; a
// controller handed in through SetController is left alone.
void TFrameGlyph::SelectGlyph(int32_t aIndex) {
  fGlyphIndex = aIndex;
  if (fController && fOwnController) fController->JumpToGlyph(aIndex);
}

void TFrameGlyph::SetGlyphContainer(TGlyphContainer* aGlyph) {
  if (!fController) return;
  fController->SetGlyphContainer(aGlyph);
  fGlyphIndex = fController->GlyphIndex();
}

void TFrameGlyph::SelectGlyphLayer(TGlyphContainer* aGlyph, TBaseLayer* aLayer) {
  if (fController) fController->SelectGlyphLayer(aGlyph, aLayer);
}

// With an external controller the stored index is checked against the current glyph count, as
// glyphs may have been removed since it was set. The result is then null rather than a read past
// the end.
TGlyphContainer* TFrameGlyph::GlyphContainer() const {
  if (fOwnController) return fController && fController->ValidGlyph() ? fController->GlyphContainer() : nullptr;
  TTrueTypeFontManager* manager = FontManager();
  if (!manager || fGlyphIndex < 0 || fGlyphIndex >= manager->FontContainer().Count()) return nullptr;
  return manager->FontContainer().Items(fGlyphIndex);
}

bool TFrameGlyph::ValidGlyph() const { return GlyphContainer() != nullptr; }

bool TFrameGlyph::ValidLayer() const { return fController && fController->ValidLayer(); }

void TFrameGlyph::SetController(std::unique_ptr<TControllerGlyph> aController) {
  // Saves the index of the glyph shown so far, because GlyphIndex and GlyphContainer read
  // fGlyphIndex once the flag below is cleared.
  if (fOwnController && fController && fController->GlyphContainer()) fGlyphIndex = fController->GlyphIndex();
  fController = std::move(aController);
  fOwnController = false;
}

void TFrameGlyph::miGlyphTagClick(int aTagIndex) {
  if (!ValidGlyph()) return;
  // A callback set by the owner replaces the default handling; the controller gets the tag only
  // when there is none.
  if (fTagGlyph)
    fTagGlyph(*this, aTagIndex);
  else if (fController)
    fController->GlyphTagIndex(aTagIndex);
}

void TFrameGlyph::PerformUndo(int aCount) {
  if (TTrueTypeFontManager* manager = FontManager()) manager->PerformUndo(aCount);
  InvalidateCanvas();
}

void TFrameGlyph::PerformRedo(int aCount) {
  if (TTrueTypeFontManager* manager = FontManager()) manager->PerformRedo(aCount);
  InvalidateCanvas();
}

TElementSelectionMode TFrameGlyph::SelectionMode() const {
  if (!fOwnController || !fController) return fSelectionMode;
  return fController->SelectionMode();
}

void TFrameGlyph::SetSelectionMode(TElementSelectionMode aMode) {
  fSelectionMode = aMode;
  if (fController && fOwnController) fController->SetSelectionMode(aMode);
}

bool TFrameGlyph::InColorEditMode() const {
  const TElementSelectionMode mode = SelectionMode();
  return mode == TElementSelectionMode::smColorCOLR || mode == TElementSelectionMode::smColorSVG;
}

TGlyphMode TFrameGlyph::GlyphMode() const { return fController ? fController->GlyphMode() : TGlyphMode::GM_None; }

void TFrameGlyph::SetGlyphMode(TGlyphMode aMode) {
  if (fController) fController->SetGlyphMode(aMode);
}

TBaseLayerInstance* TFrameGlyph::BaseLayerInstance() const {
  if (fController && fOwnController) return &fController->BaseLayerInstance();
  TTrueTypeFontManager* manager = FontManager();
  return manager ? &manager->FontContainer().LayerInstance() : nullptr;
}

// Takes over another layer instance. If it is the window's own object, or the controller is
// external, there is nothing to copy and a repaint is enough. If both already point at the same
// layer, the call ends without a refresh.
void TFrameGlyph::UpdateLayer(const TBaseLayerInstance& aLayer) {
  TBaseLayerInstance* own = BaseLayerInstance();
  if (!own || own == &aLayer || !fOwnController) {
    InvalidateCanvas();
    return;
  }
  if (own->Layer() == aLayer.Layer()) return;
  own->Assign(aLayer);
  RefreshGlyph();
}

void TFrameGlyph::UpdateTupleEx(const TVarTuple& aTuple) {
  TBaseLayerInstance* own = BaseLayerInstance();
  if (!own || !fOwnController) {
    InvalidateCanvas();
    return;
  }
  // An equal tuple ends the call here, which spares a full refresh when the same variation
  // position is announced again.
  if (own->Layer() && own->Layer()->GetTuple().Equals(aTuple)) return;
  own->SetInstance(aTuple);
  RefreshGlyph();
}

// Pushes this window's layer and glyph into the manager's shared selection. Without a valid glyph
// the list is cleared, so no glyph from another window stays selected there.
void TFrameGlyph::SyncNeeded() {
  TTrueTypeFontManager* manager = FontManager();
  if (!manager) return;
  if (const TBaseLayerInstance* layer = BaseLayerInstance()) manager->SelectedLayerInstance().Assign(*layer);
  if (ValidGlyph())
    manager->SelectedGlyphList().SelectSingleGlyph(GlyphIndex());
  else
    manager->SelectedGlyphList().Clear();
}

void TFrameGlyph::CloseDockPanel() {
  // deleteLater waits for the event loop, so this may be called from a handler of the very widget
  // that is being closed. Deleting the panel takes this window with it.
  if (QWidget* page = parentWidget())
    page->deleteLater();
  else
    deleteLater();
}

bool TFrameGlyph::CurrentGlyphIsColor() const { return fController && fController->CurrentGlyphIsColor(); }

void TFrameGlyph::LayerPrevious() {
  if (ValidGlyph() && OnLayerChange) OnLayerChange(*this, TLayerChange::lcPrevious);
}

void TFrameGlyph::LayerNext() {
  if (ValidGlyph() && OnLayerChange) OnLayerChange(*this, TLayerChange::lcNext);
}

void TFrameGlyph::UpdateUI() {
  const TAppSettings& settings = AppSettings();
  fRulerTop->setVisible(settings.ShowRulers);
  fRulerLeft->setVisible(settings.ShowRulers);
  // The hinting label fills the corner where the two rulers meet, so it is shown and hidden
  // together with them.
  pnlHinting->setVisible(settings.ShowRulers);
  fScrollBarWidth->setVisible(settings.ShowScrollbars);
  fScrollBarHeight->setVisible(settings.ShowScrollbars);
  pnlCorner->setVisible(settings.ShowScrollbars);
}

// Recomputes each pixel size from its value at 96 PPI. At 144 PPI, for example, the controller
// gets the factor 1.5. Constructor order matters here, since rulers and label must already exist.
void TFrameGlyph::ReinitDPIAwareness() {
  const int ppi = CurrentPPI();
  fDragDist = ScaleValueForPPI(3, ppi);
  fSnapDist = ScaleValueForPPI(6, ppi);
  if (fController) fController->InitDistanceValues(ppi / 96.0);
  fRulerTop->SetPPI(ppi);
  fRulerLeft->SetPPI(ppi);
  fRulerTop->setFixedHeight(ScaleValueForPPI(TGlyphRuler::kThickness, ppi));
  fRulerLeft->setFixedWidth(ScaleValueForPPI(TGlyphRuler::kThickness, ppi));
  pnlHinting->setFixedSize(ScaleValueForPPI(TGlyphRuler::kThickness, ppi),
                           ScaleValueForPPI(TGlyphRuler::kThickness, ppi));
}

void TFrameGlyph::changeEvent(QEvent* aEvent) {
  QWidget::changeEvent(aEvent);
  if (aEvent->type() == QEvent::ScreenChangeInternal) ReinitDPIAwareness();
}

void TFrameGlyph::resizeEvent(QResizeEvent* aEvent) {
  QWidget::resizeEvent(aEvent);
  if (!ValidGlyph() || !fController) return;
  // The canvas has its new size only once the layout ran.
  QTimer::singleShot(0, this, [this] {
    // Checked again because the glyph or the controller may have gone between the resize and this
    // deferred call.
    if (fDestroying || !ValidGlyph() || !fController) return;
    UpdateScrollRanges();
    if (fController->AutoCenterAndZoomGlyph()) {
      fController->CenterAndZoomGlyph();
      // Set again after the fit so that the next resize fits the glyph as well; zooming through
      // SetActualZoomFactor can clear this flag.
      fController->SetAutoCenterAndZoomGlyph(true);
    }
  });
}

// --- view geometry

double TFrameGlyph::ScrollBarWidthPosition() const {
  // Gives the unit coordinate at the left edge of the canvas. The bar value itself is the zoomed
  // coordinate at the centre: with zoom 0.2, width 800 and bar value 100 the edge is at (100 -
  // 400) / 0.2 = -1500 and the centre at 100 / 0.2 = 500.
  return (fScrollBarWidth->value() - fPaintBox->width() / 2.0) / fActualZoomFactor;
}

// Same idea for the vertical bar, which runs against the unit axis: the unit at the centre is
// minus the bar value divided by the zoom.
double TFrameGlyph::ScrollBarHeightPosition() const {
  return (fScrollBarHeight->value() - fPaintBox->height() / 2.0) / fActualZoomFactor;
}

void TFrameGlyph::SetScrollBarWidthPosition(double aValue) {
  // Inverse of ScrollBarWidthPosition, rounded to whole pixels; a shift of under half a pixel can
  // therefore leave the bar where it was.
  const int32_t position = GlyphWindowRound(fActualZoomFactor * aValue + fPaintBox->width() / 2.0);
  fScrollBarWidth->setValue(std::clamp(position, fScrollBarWidth->minimum(), fScrollBarWidth->maximum()));
}

void TFrameGlyph::SetScrollBarHeightPosition(double aValue) {
  const int32_t position = GlyphWindowRound(fActualZoomFactor * aValue + fPaintBox->height() / 2.0);
  fScrollBarHeight->setValue(std::clamp(position, fScrollBarHeight->minimum(), fScrollBarHeight->maximum()));
}

// Each end stops the centre 3/8 of the canvas inside the -16384 to 16383 unit area, so at most 1/8
// of the canvas shows beyond it. Zoom 0.2 and size 800 give -2977 to 2977. At zoom 0.01 the ends
// would cross (136 and -136), and the bar is disabled at 0.
void TFrameGlyph::SetRange(QScrollBar& aBar, double aZoom, int aSize) {
  const int32_t minimum = GlyphWindowRound(-16384 * aZoom + (3 * aSize) / 8);
  const int32_t maximum = GlyphWindowRound(16383 * aZoom - (3 * aSize) / 8);
  const QSignalBlocker blocker(aBar);
  if (minimum < maximum) {
    aBar.setRange(minimum, maximum);
    aBar.setEnabled(true);
  } else {
    aBar.setRange(0, 1);
    aBar.setValue(0);
    aBar.setEnabled(false);
  }
}

void TFrameGlyph::UpdateScrollRanges() {
  SetRange(*fScrollBarHeight, fActualZoomFactor, fPaintBox->height());
  SetRange(*fScrollBarWidth, fActualZoomFactor, fPaintBox->width());
}

// Keeps the unit at the canvas centre in place by scaling both bar values with the zoom: 100 at
// zoom 0.2 becomes 200 at 0.4, and both mean unit 500. Automatic fitting is switched off even if
// the zoom turns out unchanged.
void TFrameGlyph::SetActualZoomFactor(double aValue, bool aStopAutoCenterAndZoomGlyph) {
  if (aStopAutoCenterAndZoomGlyph && fController) fController->SetAutoCenterAndZoomGlyph(false);
  if (aValue == fActualZoomFactor) return;
  double value = static_cast<float>(aValue);
  if (!(value >= kGlyphWindowMinZoom)) value = kGlyphWindowMinZoom;  // also NaN
  if (value > kGlyphWindowMaxZoom) value = kGlyphWindowMaxZoom;
  const double ratio = value / fActualZoomFactor;
  fActualZoomFactor = value;
  // Read before the ranges change, since a smaller range would clamp the old values and shift the
  // centre.
  const int32_t width = fScrollBarWidth->value(), height = fScrollBarHeight->value();
  UpdateScrollRanges();
  {
    const QSignalBlocker blockWidth(fScrollBarWidth), blockHeight(fScrollBarHeight);
    fScrollBarWidth->setValue(GlyphWindowRound(width * ratio));
    fScrollBarHeight->setValue(GlyphWindowRound(height * ratio));
  }
  if (UpdateZoomFacor) UpdateZoomFacor(*this, fActualZoomFactor);
  RefreshGlyph();
}

void TFrameGlyph::ZoomByFactor(double aFactor) { SetActualZoomFactor(fActualZoomFactor * aFactor, true); }

// Moves aPoint to the canvas centre and then zooms about that centre. All four unit values are
// taken first, because each scroll bar change alters the conversion. The y terms have the opposite
// sign because the vertical bar runs against the unit axis.
void TFrameGlyph::ZoomAtPoint(const TPointF& aPoint, double aZoom) {
  const double cx = CanvasToUnitsX(fPaintBox->width() / 2.0), cy = CanvasToUnitsY(fPaintBox->height() / 2.0);
  const double px = CanvasToUnitsX(aPoint.X), py = CanvasToUnitsY(aPoint.Y);
  SetScrollBarWidthPosition(ScrollBarWidthPosition() - cx + px);
  SetScrollBarHeightPosition(ScrollBarHeightPosition() + cy - py);
  SetActualZoomFactor(aZoom, true);
}

void TFrameGlyph::CenterCoordinate(const TCoordinatePoint& aPointUnits) {
  const double cx = CanvasToUnitsX(fPaintBox->width() / 2.0), cy = CanvasToUnitsY(fPaintBox->height() / 2.0);
  SetScrollBarWidthPosition(ScrollBarWidthPosition() - cx + aPointUnits.X);
  SetScrollBarHeightPosition(ScrollBarHeightPosition() + cy - aPointUnits.Y);
}

// Equals (aX + bar value - half the width) / zoom. UnitsToCanvasX reverses it, apart from the
// rounding to float.
double TFrameGlyph::CanvasToUnitsX(double aX) {
  return static_cast<float>(static_cast<float>(aX) / fActualZoomFactor + ScrollBarWidthPosition());
}

double TFrameGlyph::CanvasToUnitsY(double aY) {
  return static_cast<float>(-static_cast<float>(aY) / fActualZoomFactor - ScrollBarHeightPosition());
}

double TFrameGlyph::UnitsToCanvasX(double aX) {
  return static_cast<float>((static_cast<float>(aX) - ScrollBarWidthPosition()) * fActualZoomFactor);
}

double TFrameGlyph::UnitsToCanvasY(double aY) {
  return static_cast<float>(-(ScrollBarHeightPosition() + static_cast<float>(aY)) * fActualZoomFactor);
}

TCoordinatePoint TFrameGlyph::CanvasToUnitsPoint(const TPointF& aPoint) {
  return {CanvasToUnitsX(aPoint.X), CanvasToUnitsY(aPoint.Y)};
}

void TFrameGlyph::ScrollByUnits(double aDX, double aDY) {
  constexpr double kTolerance = 1e-12;
  if (std::fabs(aDX) > kTolerance) SetScrollBarWidthPosition(ScrollBarWidthPosition() + aDX);
  if (std::fabs(aDY) > kTolerance) SetScrollBarHeightPosition(ScrollBarHeightPosition() + aDY);
}

void TFrameGlyph::ScrollByPixels(int32_t aDX, int32_t aDY) {
  if (aDX != 0) fScrollBarWidth->setValue(fScrollBarWidth->value() + aDX);
  if (aDY != 0) fScrollBarHeight->setValue(fScrollBarHeight->value() + aDY);
}

TCoordinatePoint TFrameGlyph::GetScrollPosition() { return {ScrollBarWidthPosition(), ScrollBarHeightPosition()}; }

int32_t TFrameGlyph::GetCanvasWidth() { return fPaintBox->width(); }

int32_t TFrameGlyph::GetCanvasHeight() { return fPaintBox->height(); }

void TFrameGlyph::WheelOverCanvas(QWheelEvent& aEvent) {
  aEvent.accept();
  const int delta = aEvent.angleDelta().y() != 0 ? aEvent.angleDelta().y() : aEvent.angleDelta().x();
  if (delta == 0) return;
  const bool down = delta < 0;
  const Qt::KeyboardModifiers modifiers = aEvent.modifiers() & ~Qt::KeypadModifier;
  // Integer division gives 66 pixels. Just the sign of the wheel delta counts, so each event moves
  // one step, however large its delta is.
  const int step = kGlyphWindowLargeChange / 3;
  if (modifiers & Qt::ControlModifier) {
    // The point that goes to the centre keeps the unit under the mouse in
    // place: a quarter (zooming out) or a fifth (zooming in) of the way
    // from the centre to the mouse, beyond it or towards it. It is taken
    // unrounded about the exact centre, so that only the scroll bars'
    // whole pixels remain as error.
    const QPointF m = aEvent.position();
    const double cx = fPaintBox->width() / 2.0, cy = fPaintBox->height() / 2.0;
    // Example at zoom 1 with the mouse 100 pixels right of centre c: zooming out moves the centre
    // to c - 25, and 100 pixels are then 125 units, so the mouse is still over c + 100.
    if (down)
      ZoomAtPoint({static_cast<float>(cx - (m.x() - cx) * 0.25), static_cast<float>(cy - (m.y() - cy) * 0.25)},
                  fActualZoomFactor * 0.8);
    else
      ZoomAtPoint({static_cast<float>(cx + (m.x() - cx) * 0.2), static_cast<float>(cy + (m.y() - cy) * 0.2)},
                  fActualZoomFactor / 0.8);
  } else if (modifiers == Qt::ShiftModifier) {
    fScrollBarWidth->setValue(fScrollBarWidth->value() + (down ? -step : step));
  } else {
    fScrollBarHeight->setValue(fScrollBarHeight->value() + (down ? step : -step));
  }
}

void TFrameGlyph::AutoScroll() {
  if (!fController) return;
  const TGlyphMode mode = fController->GlyphMode();
  // The range test relies on the guideline modes being consecutive in the enumeration.
  if (mode == TGlyphMode::GM_None || mode == TGlyphMode::GM_TextToolStarted ||
      (mode >= TGlyphMode::GM_Guideline_First && mode <= TGlyphMode::GM_Guideline_Last))
    return;
  const QPoint at = fPaintBox->mapFromGlobal(QCursor::pos());
  const int width = fPaintBox->width(), height = fPaintBox->height();
  if (at.x() >= 0 && at.y() >= 0 && at.x() < width && at.y() < height) return;
  // The drag is updated with the old scroll position, before the bars move.
  fController->DragMoveTo({CanvasToUnitsX(at.x()), CanvasToUnitsY(at.y())});
  if (at.x() < 0) fScrollBarWidth->setValue(fScrollBarWidth->value() - kGlyphWindowSmallChange);
  if (at.x() >= width) fScrollBarWidth->setValue(fScrollBarWidth->value() + kGlyphWindowSmallChange);
  if (at.y() < 0) fScrollBarHeight->setValue(fScrollBarHeight->value() - kGlyphWindowSmallChange);
  if (at.y() >= height) fScrollBarHeight->setValue(fScrollBarHeight->value() + kGlyphWindowSmallChange);
}

// --- painting

void TFrameGlyph::PaintCanvas(QPainter& aPainter) {
  if (fDestroying) return;
  // Stays false if painting throws, so the background fill below also covers a half-drawn frame.
  bool painted = false;
  try {
    if (OnBeforePaint) OnBeforePaint();
    if (fController && fController->Available() && fController->ValidGlyph()) {
      fController->PaintTheGlyph([&](TGlyphEditPainterBase&) { fGlyphEditPainter->Paint(aPainter); });
      painted = true;
    }
    // A good frame forgets the last fault, so the same fault is reported again if it returns
    // later. Frames failing A, A, B give two reports.
    fLastPaintError.clear();
  } catch (const Exception& error) {
    // Reported once while the same fault repeats frame after frame.
    if (error.what() != fLastPaintError) {
      fLastPaintError = error.what();
      ++fPaintErrors;
      if (OnPaintError)
        OnPaintError(fLastPaintError);
      else
        TExceptionHandler::HandleApplicationException(std::current_exception());
    }
  }
  // Without a glyph (deleted while the window is open) only the background.
  if (!painted) aPainter.fillRect(fPaintBox->rect(), fPaintBox->palette().color(QPalette::Base));
}

void TFrameGlyph::InvalidateCanvas() {
  // update() merges requests until the next paint event, so repeated calls are cheap.
  if (!fDestroying) fPaintBox->update();
}

void TFrameGlyph::InvalidateCaret() {
  if (!window()) return;
  InvalidateCanvas();
}

void TFrameGlyph::RefreshGlyph() {
  if (fDestroying) return;
  // The cached run is dropped before the layer is updated, so the next paint does not use the old
  // glyph.
  fGlyphEditPainter->InvalidateGlyphRun();
  if (ValidGlyph() && fController) {
    UpdateUI();
    fController->UpdateActiveLayer();
  }
  UpdateCaption();
  InvalidateCanvas();
}

void TFrameGlyph::UpdateStatus() {
  if (!fController) return;
  std::string hint, info;
  if (fController->GetStatus(hint, info)) ShowStatus(hint, info, std::string());
}

void TFrameGlyph::ShowStatus(const std::string& aHint1, const std::string& aHintGlyphInfo,
                             const std::string& aHint2) {
  if (UpdateStatusBar) UpdateStatusBar(*this, aHint1, aHintGlyphInfo, aHint2);
}

void TFrameGlyph::UpdateRulerMarkers(int32_t aX, int32_t aY) {
  fRulerTop->UpdateRulerMarker({aX, aY});
  fRulerLeft->UpdateRulerMarker({aX, aY});
}

void TFrameGlyph::UpdateRulers() {
  if (!AppSettings().ShowRulers) return;
  fRulerTop->update();
  fRulerLeft->update();
}

void TFrameGlyph::UpdateHintingIndicator() {
  if (!ValidLayer()) return;
  TBaseGlyphLayer* layer = fController->ActiveLayer();
  pnlHinting->setText(layer && layer->Outline().HasHintingData() ? QStringLiteral("H") : QString());
}

bool TFrameGlyph::FreeDrawing() const { return fController && GlyphWindowFreeDrawState(fController->GlyphMode()); }

void TFrameGlyph::GlyphModeChanged(TGlyphMode aOld, TGlyphMode aNew) {
  if (fDestroying) return;
  // The brush width box may hold the focus, and its bar is hidden below, so the focus goes back to
  // the canvas first.
  if (GlyphWindowFreeDrawState(aOld) && !GlyphWindowFreeDrawState(aNew)) fPaintBox->setFocus(Qt::OtherFocusReason);
  if (aNew == TGlyphMode::GM_TextToolStarted) fPaintBox->setFocus(Qt::OtherFocusReason);
  NotifyResetToolBar();
  pnlMeasure->setVisible(aNew == TGlyphMode::GM_MeasureStart || aNew == TGlyphMode::GM_MeasureStarted);
  tbNewContour->setVisible(aNew == TGlyphMode::GM_UserDefinedContour);
  pnlFreeDraw->setVisible(GlyphWindowFreeDrawState(aNew));
  UpdateToolBarButtons();
}

void TFrameGlyph::UpdateToolBarButtons() {
  if (!fController) return;
  const bool strokes = !fController->FreeDrawIsEmpty();
  btnDeleteLastStroke->setEnabled(strokes);
  btnConvertToContours->setEnabled(strokes);
  const int32_t points = fController->NewContourPointCount();
  tbBack->setEnabled(points >= 1);
  // A closed contour needs at least three points to enclose an area; taking a point back needs
  // one.
  tbApply->setEnabled(points >= 3);
}

void TFrameGlyph::ShowMeasurement(const std::string& aXY, const std::string& aWH, const std::string& aDistance,
                                  const std::string& aAngle) {
  lblMeasureXY->setText(QString::fromStdString(aXY));
  lblMeasureWH->setText(QString::fromStdString(aWH));
  lblMeasureD->setText(QString::fromStdString(aDistance));
  lblMeasureA->setText(QString::fromStdString(aAngle));
  pnlMeasure->adjustSize();
}

void TFrameGlyph::FreeDrawGlobalInc() {
  // Changing the box also stores the width and passes it to the controller, through the
  // valueChanged handler.
  seBrushWidth->setValue(seBrushWidth->value() + 1);
  if (fController) fController->FreeDrawLayer().GlobalInc();
  RefreshGlyph();
}

void TFrameGlyph::FreeDrawGlobalDec() {
  seBrushWidth->setValue(seBrushWidth->value() - 1);
  if (fController) fController->FreeDrawLayer().GlobalDec();
  RefreshGlyph();
}

void TFrameGlyph::TextToolChanged() {
  if (OnTextToolChange) OnTextToolChange(*this);
}

void TFrameGlyph::NotifyResetToolBar() {
  if (ResetToolBar) ResetToolBar(*this);
}

void TFrameGlyph::UpdateCaption() {
  if (!fController || !fController->Available()) return;
  TTrueTypeFontManager* manager = FontManager();
  const std::string project = manager ? manager->Project().Name() : std::string();
  const std::string font = fFrameFont.FontDisplayName();
  if (TGlyphContainer* glyph = GlyphContainer()) {
    std::string type;
    if (ValidLayer())
      if (auto* layer = dynamic_cast<TGlyphLayerNew*>(fController->ActiveLayer())) type = layer->OutlineTypeString();
    if (glyph->HasColor()) type += "/Color";
    const int32_t index = GlyphIndex();
    const std::string indexText = index >= 0 ? std::to_string(index) : std::string();
    const std::string name = glyph->GetGlyphName();
    // For a colour glyph whose layer gives no type, project Demo and font Sans lead to "Demo -
    // Sans - /Color - Glyph Index: 36 - Name: A" and the short form "A - Demo".
    fLongCaption = Format("%s - %s - %s - Glyph Index: %s - Name: %s", {project, font, type, indexText, name});
    fShortCaption = Format("%s - %s", {name, project});
  } else {
    fLongCaption = Format("%s - %s", {project, font});
    fShortCaption = project;
  }
  if (TDockPanelGlyph* panel = DockPanel()) {
    panel->SetExtendedCaption(QString::fromStdString(fLongCaption));
    panel->setWindowTitle(QString::fromStdString(fShortCaption));
  }
  if (OnCaptionChanged) OnCaptionChanged(*this);
}

int32_t TFrameGlyph::ScaleForDPI(int32_t aValue) { return ScaleValueForPPI(aValue, CurrentPPI()); }

void TFrameGlyph::EditGuideline(TGuideLineSettings& aSettings, TGuideline& aGuideline) {
  if (OnEditGuideline) OnEditGuideline(aSettings, aGuideline);
}

void TFrameGlyph::SetCanvasCursor(int aCursor, bool aScreenOnly) {
  // Qt keeps override cursors on a stack. Emptying it first leaves at most one entry, but also
  // drops overrides set elsewhere in the application.
  auto setScreen = [](const QCursor* aScreenCursor) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    if (aScreenCursor) QApplication::setOverrideCursor(*aScreenCursor);
  };
  if (aScreenOnly) {
    const QCursor cursor = GlyphCursor(aCursor, devicePixelRatio());
    setScreen(aCursor == 0 ? nullptr : &cursor);
    return;
  }
  if (aCursor == 0) {
    fCanvasCursor = 0;
    fPaintBox->unsetCursor();
    setScreen(nullptr);
    return;
  }
  const QCursor cursor = GlyphCursor(aCursor, devicePixelRatio());
  // While a widget grabs the mouse, the cursor is set for the whole application and the canvas
  // keeps its own.
  if (QWidget::mouseGrabber() == nullptr) {
    fCanvasCursor = aCursor;
    fPaintBox->setCursor(cursor);
    setScreen(nullptr);
  } else {
    setScreen(&cursor);
  }
}

void TFrameGlyph::StartCaretTimer() { tmrCaret->start(); }

void TFrameGlyph::StopCaretTimer() { tmrCaret->stop(); }

bool TFrameGlyph::CaretTimerActive() const { return tmrCaret->isActive(); }

// --- the canvas menus

QMenu* TFrameGlyph::CanvasContextMenu(const QPoint& aCanvasPoint) {
  if (!fController || !fController->Available()) return nullptr;
  if (!fContextMenu) {
    fContextMenu = new QMenu(this);
    fContextMenu->setObjectName(QStringLiteral("pmGlyph"));
  }
  const TCoordinatePoint units = CanvasToUnitsPoint(
      {static_cast<float>(aCanvasPoint.x()), static_cast<float>(aCanvasPoint.y())});
  return FillGlyphContextMenu(*fContextMenu, *fController, *this, units) ? fContextMenu : nullptr;
}

void TFrameGlyph::EditGlyph(int32_t aGlyphIndex) {
  TTrueTypeFontManager* manager = FontManager();
  if (!manager || aGlyphIndex < 0 || aGlyphIndex >= manager->FontContainer().Count()) return;
  if (OnEditGlyph) OnEditGlyph(*this, manager->FontContainer().Items(aGlyphIndex));
}

bool TFrameGlyph::GlyphPropertiesVisible() { return OnGlyphPropertiesVisible && OnGlyphPropertiesVisible(); }

void TFrameGlyph::ToggleGlyphProperties() {
  if (OnToggleGlyphProperties) OnToggleGlyphProperties();
}

void TFrameGlyph::PasteIntoActiveWindow() {
  if (OnPasteIntoActiveWindow)
    OnPasteIntoActiveWindow();
  else if (fController)
    fController->PasteSelection();
}

void TFrameGlyph::TextToolAddGlyphs() {
  if (fController) fController->TextToolAddGlyphs();
}

bool TFrameGlyph::AskText(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) {
  bool ok = false;
  const QString text = QInputDialog::getText(this, QString::fromStdString(aCaption), QString::fromStdString(aPrompt),
                                             QLineEdit::Normal, QString::fromStdString(aValue), &ok);
  // On cancel aValue keeps the text it came in with.
  if (ok) aValue = text.toStdString();
  return ok;
}

bool TFrameGlyph::EditText(const std::string& aTitle, const std::string& aFilter, std::string& aText) {
  return OnEditText && OnEditText(aTitle, aFilter, aText);
}

bool TFrameGlyph::ChooseColor(TAlphaColor& aColor) {
  // fromRgba keeps the alpha part, which the plain QColor constructor for an RGB value ignores.
  // Cancelling gives an invalid colour, and aColor is then unchanged.
  const QColor chosen = QColorDialog::getColor(QColor::fromRgba(aColor), this, QString(),
                                               QColorDialog::ShowAlphaChannel);
  if (!chosen.isValid()) return false;
  aColor = chosen.rgba();
  return true;
}

// --- drops on the canvas

void TFrameGlyph::DropFilesOnCanvas(const std::vector<std::string>& aFiles) {
  if (!fController || aFiles.empty()) return;
  std::vector<std::string> fonts;
  const bool imported = fController->DropFiles(aFiles, fonts);
  // Font files go to the shell only when the controller imported nothing.
  if (!imported && !fonts.empty() && DragFontFiles) DragFontFiles(*this, fonts);
  RefreshGlyph();
}

void TFrameGlyph::DropSampleGlyphs(const TGlyphListView& aSamples) {
  if (!fController || !fController->CanDropSampleGlyph()) return;
  for (int item : aSamples.SelectedItems())
    if (TAbstractRowData* data = aSamples.GetRowData(item))
      if (data->GlyphContainer()) fController->DropSampleGlyph(data->GlyphContainer());
  RefreshGlyph();
}

bool TFrameGlyph::CanvasDragEvent(QDropEvent& aEvent, bool aDrop) {
  // Glyphs from the samples panel add their outlines; files are imported.
  auto* samples = qobject_cast<TSampleGlyphListView*>(aEvent.source());
  // The source is null for drags from other applications, and may be a child of the list, hence
  // the look at its parent.
  if (!samples && aEvent.source()) samples = qobject_cast<TSampleGlyphListView*>(aEvent.source()->parent());
  const bool files = aEvent.mimeData() && aEvent.mimeData()->hasUrls();
  const bool accept = fController && ((samples && fController->CanDropSampleGlyph()) || (!samples && files));
  if (!accept) {
    aEvent.ignore();
    // True is returned on refusal too, so the paint box does not handle the event again.
    return true;
  }
  aEvent.acceptProposedAction();
  if (!aDrop) return true;
  try {
    if (samples) {
      DropSampleGlyphs(*samples);
    } else {
      std::vector<std::string> names;
      for (const QUrl& url : aEvent.mimeData()->urls())
        if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
      DropFilesOnCanvas(names);
    }
  } catch (const Exception&) {
    TExceptionHandler::HandleApplicationException(std::current_exception());
  }
  return true;
}

void TFrameGlyph::RefreshMousePosition() { QCursor::setPos(QCursor::pos()); }

int32_t TFrameGlyph::GetPaletteIndex() { return OnGetPaletteIndex ? OnGetPaletteIndex() : 0; }

void TFrameGlyph::FreeDrawUndo() {
  if (fController) fController->FreeDrawUndo();
  UpdateToolBarButtons();
  InvalidateCanvas();
}

void TFrameGlyph::CancelUserDefinedContour() {
  SetGlyphMode(TGlyphMode::GM_None);
  SetCanvasCursor(0, false);
}

void TFrameGlyph::Deactivated(QWidget* aFocus) {
  // Freehand drawing is left running when the focus goes elsewhere, so its strokes are kept.
  if (!fController || fDestroying || FreeDrawing()) return;
  // Done before the palette test, so an unfinished contour is cancelled even when the focus moves
  // to a palette.
  if (fController->GlyphMode() == TGlyphMode::GM_UserDefinedContour) CancelUserDefinedContour();
  bool palette = false;
  if (OnIsPalettePanel) {
    palette = OnIsPalettePanel(aFocus);
  } else {
    // The class is matched by name, so renaming it means changing this string as well.
    for (QWidget* w = aFocus; w && !palette; w = w->parentWidget()) palette = w->inherits("vf::TFramePalette");
  }
  if (palette) return;
  // Only a running tool is reset: GM_None set again would clear the
  // selection, which the panels the focus went to act on.
  if (fController->GlyphMode() != TGlyphMode::GM_None) SetGlyphMode(TGlyphMode::GM_None);
  SetCanvasCursor(0, false);
  NotifyResetToolBar();
}

// ---- TDockPanelGlyph ----

TDockPanelGlyph::TDockPanelGlyph(TFrameFont& aFrameFont, QWidget* aOwner)
    : QWidget(aOwner), fFrameGlyph(new TFrameGlyph(aFrameFont, this)) {
  setObjectName(QStringLiteral("DockPanelGlyph"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fFrameGlyph);
  // The proxies form a chain from panel to frame to paint box, so focusing the panel ends up on
  // the canvas.
  setFocusProxy(fFrameGlyph);
  fFrameGlyph->setFocusProxy(&fFrameGlyph->PaintBox());
}

TDockPanelGlyph::~TDockPanelGlyph() {
  if (OnDestroy) OnDestroy(*this);
  // Deleted here rather than by the QWidget destructor, so the frame's teardown still finds a
  // complete panel as its parent. Qt removes it from the child list, which rules out a second
  // delete.
  delete fFrameGlyph;
}

}  // namespace vf
