// The glyph edit window: one glyph of an open font, drawn and edited on a
// canvas with rulers and scroll bars, in a document page beside its font's
// overview. The window is a thin shell around its controller (the editing
// state), its painter and its selection helper: it keeps the view geometry
// (zoom, scroll bars, canvas <-> font units), hands every mouse, wheel and
// key event to the controller and answers the controller's host calls.
#pragma once

#include <QFrame>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glyphrulers.h"
#include "ui/glyphedit/glyphwindowmenus.h"

class QCursor;
class QLabel;
class QMenu;
class QPainter;
class QScrollBar;
class QSpinBox;
class QTimer;
class QToolBar;
class QAction;
class QPushButton;
class QWheelEvent;
class QDropEvent;

namespace vf {

class TBaseLayer;
class TBaseLayerInstance;
class TControllerGlyph;
class TDockPanelGlyph;
class TFrameFont;
class TGlyphContainer;
class TGlyphEditPainter;
class TGlyphListView;
class TGlyphSelectionHelper;
class TQscPaintBox;
class TTrueTypeFontManager;
class TVarTuple;


// A glyph edit window: shows one glyph of its font window's font.
class TFrameGlyph : public QWidget, public IControllerGlyphActions, public IGlyphWindowMenuHost {
  Q_OBJECT
public:
  // The window of a glyph of aFrameFont's font; it joins the overview's
  // window list now and leaves it when it goes.
  TFrameGlyph(TFrameFont& aFrameFont, QWidget* aParent);
  ~TFrameGlyph() override;
  TFrameFont& FrameFont() const { return fFrameFont; }
  TTrueTypeFontManager* FontManager() const;
  TDockPanelGlyph* DockPanel() const;

  // --- opening: the zoom starts at 0.2, the tab goes at aTabIndex of the
  // main window's tab bar (the shell places it), the selection mode follows
  // the glyph's draw mode, then the glyph is fitted and the caption set.
  void Initialize();
  // The glyph shown: the controller's.
  int32_t GlyphIndex() const;
  // Shows glyph aIndex (the controller jumps to it).
  void SelectGlyph(int32_t aIndex);
  void SetGlyphContainer(TGlyphContainer* aGlyph);
  void SelectGlyphLayer(TGlyphContainer* aGlyph, TBaseLayer* aLayer);
  TGlyphContainer* GlyphContainer() const;
  bool ValidGlyph() const;
  bool ValidLayer() const;
  // The window's controller; the window owns it.
  TControllerGlyph* Controller() const { return fController.get(); }
  TControllerGlyph* ControllerGlyph() const { return fController.get(); }
  // Puts another controller in place of the window's own (the shell tests'
  // recording controllers); the window then keeps the glyph index itself.
  void SetController(std::unique_ptr<TControllerGlyph> aController);
  TGlyphEditPainter& GlyphEditPainter() const { return *fGlyphEditPainter; }
  TGlyphSelectionHelper* Selection() const { return fSelection.get(); }
  TQscPaintBox& PaintBox() const { return *fPaintBox; }
  TGlyphRuler& RulerTop() const { return *fRulerTop; }
  TGlyphRuler& RulerLeft() const { return *fRulerLeft; }
  QScrollBar& ScrollBarWidth() const { return *fScrollBarWidth; }
  QScrollBar& ScrollBarHeight() const { return *fScrollBarHeight; }
  QFrame& MeasurePanel() const { return *pnlMeasure; }
  QFrame& FreeDrawPanel() const { return *pnlFreeDraw; }
  QToolBar& NewContourBar() const { return *tbNewContour; }
  QSpinBox& BrushWidthBox() const { return *seBrushWidth; }
  QLabel& HintingIndicator() const { return *pnlHinting; }

  // Tags the shown glyph with tag aTagIndex of the font's tag list (the
  // Ctrl+1 to Ctrl+5 items) through the editor's tag command.
  void miGlyphTagClick(int aTagIndex);
  std::function<void(TFrameGlyph& aSender, int aTagIndex)> fTagGlyph;

  // --- the main window's Undo and Redo: aCount steps of the font's history.
  void PerformUndo(int aCount);
  void PerformRedo(int aCount);
  // --- what the transform, background and find panels use of the window
  // (the editor binds the hooks; unbound, the commands do nothing)
  TElementSelectionMode SelectionMode() const;
  void SetSelectionMode(TElementSelectionMode aMode);
  bool InColorEditMode() const;
  TGlyphMode GlyphMode() const;
  void SetGlyphMode(TGlyphMode aMode);
  // The search of the find panel (text, fields, action, flags, each as its
  // set's bits or ordinal).
  std::function<void(TFrameGlyph& aSender, const std::string& aText, uint8_t aFields, uint8_t aAction, uint8_t aFlags)>
      fFind;

  // The layer instance the window shows (the controller's).
  TBaseLayerInstance* BaseLayerInstance() const;
  // Shows aLayer's layer from now on (a refresh when it changed).
  void UpdateLayer(const TBaseLayerInstance& aLayer);
  // The window shows the design-space location aTuple from now on, unless it
  // shows that location already.
  void UpdateTupleEx(const TVarTuple& aTuple);
  // Hands the window's glyph and layer instance to the font controller.
  void SyncNeeded();
  // Rebuilds and repaints (the overview's font-wide refresh).
  void PublicInvalidateGlyph() { RefreshGlyph(); }
  // Asks the page to go; it and the window are freed after this event.
  void CloseDockPanel();
  bool CurrentGlyphIsColor() const;
  void LayerPrevious();
  void LayerNext();
  // Shows both rulers and scroll bars as the settings ask.
  void UpdateUI();
  // The captions: "<project> - <font> - <type> - Glyph Index: <n> - Name:
  // <name>" and "<name> - <project>".
  std::string LongCaption() const { return fLongCaption; }
  std::string ShortCaption() const { return fShortCaption; }

  // --- view geometry
  double ActualZoomFactor() const { return fActualZoomFactor; }
  void ZoomByFactor(double aFactor);
  // Font-unit x at the left edge and negated y at the top edge.
  double ScrollBarWidthPosition() const;
  double ScrollBarHeightPosition() const;
  void SetScrollBarWidthPosition(double aValue);
  void SetScrollBarHeightPosition(double aValue);
  // The bars' ranges for the zoom and the canvas size (a valid glyph only).
  void UpdateScrollRanges();
  // Scale-dependent pixel sizes, after a change of the screen's resolution.
  void ReinitDPIAwareness();
  int32_t DragDist() const { return fDragDist; }
  int32_t SnapDist() const { return fSnapDist; }
  int CurrentPPI() const;

  // --- IControllerGlyphActions
  void RefreshGlyph() override;
  void InvalidateCanvas() override;
  void InvalidateCaret() override;
  void UpdateStatus() override;
  void ShowStatus(const std::string& aHint1, const std::string& aHintGlyphInfo, const std::string& aHint2) override;
  void UpdateRulerMarkers(int32_t aX, int32_t aY) override;
  void AutoScroll() override;
  int32_t GetCanvasWidth() override;
  int32_t GetCanvasHeight() override;
  void GlyphModeChanged(TGlyphMode aOld, TGlyphMode aNew) override;
  void ShowMeasurement(const std::string& aXY, const std::string& aWH, const std::string& aDistance,
                       const std::string& aAngle) override;
  void UpdateRulers() override;
  void UpdateHintingIndicator() override;
  void FreeDrawGlobalInc() override;
  void FreeDrawGlobalDec() override;
  void TextToolChanged() override;
  void NotifyResetToolBar() override;
  void UpdateCaption() override;
  int32_t ScaleForDPI(int32_t aValue) override;
  void EditGuideline(TGuideLineSettings& aSettings, TGuideline& aGuideline) override;
  TCoordinatePoint CanvasToUnitsPoint(const TPointF& aPoint) override;
  double CanvasToUnitsX(double aX) override;
  double CanvasToUnitsY(double aY) override;
  double UnitsToCanvasX(double aX) override;
  double UnitsToCanvasY(double aY) override;
  void ZoomAtPoint(const TPointF& aPoint, double aZoom) override;
  void SetActualZoomFactor(double aValue, bool aStopAutoCenterAndZoomGlyph) override;
  void CenterCoordinate(const TCoordinatePoint& aPointUnits) override;
  double GetActualZoomFactor() override { return fActualZoomFactor; }
  void ScrollByUnits(double aDX, double aDY) override;
  void ScrollByPixels(int32_t aDX, int32_t aDY) override;
  TCoordinatePoint GetScrollPosition() override;
  void SetCanvasCursor(int aCursor, bool aScreenOnly) override;
  void RefreshMousePosition() override;
  int32_t GetPaletteIndex() override;
  // The caret's blink timer (the text tool).
  void StartCaretTimer() override;
  void StopCaretTimer() override;
  bool CaretTimerActive() const;

  // --- IGlyphWindowMenuHost: the canvas menus' commands that reach beyond
  // the controller (the shell binds the hooks below).
  void EditGlyph(int32_t aGlyphIndex) override;
  bool GlyphPropertiesVisible() override;
  void ToggleGlyphProperties() override;
  void PasteIntoActiveWindow() override;
  void TextToolAddGlyphs() override;
  bool AskText(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) override;
  bool ChooseColor(TAlphaColor& aColor) override;
  // The shell's text editor (OnEditText); unbound, Cancel.
  bool EditText(const std::string& aTitle, const std::string& aFilter, std::string& aText) override;
  void RefreshWindow() override { RefreshGlyph(); }
  std::function<bool()> OnGlyphPropertiesVisible;
  std::function<void()> OnToggleGlyphProperties;
  // The main window's paste; unbound, the controller pastes itself.
  std::function<void()> OnPasteIntoActiveWindow;
  // A modal multi-line editor titled aTitle with aFilter for its file
  // dialogs; true on OK with aText changed.
  std::function<bool(const std::string& aTitle, const std::string& aFilter, std::string& aText)> OnEditText;
  // The canvas menu for a popup at aCanvasPoint, filled by the controller's
  // state (null: no menu opens). Kept by the window until the next popup.
  QMenu* CanvasContextMenu(const QPoint& aCanvasPoint);
  // Files dropped on the canvas: imported into the glyph; fonts and projects
  // among them go to DragFontFiles when nothing else was imported.
  void DropFilesOnCanvas(const std::vector<std::string>& aFiles);
  // The selected glyphs of a samples list dropped on the canvas: each adds
  // its outline (refused in colour editing).
  void DropSampleGlyphs(const TGlyphListView& aSamples);

  // --- where the window asks for what other parts of the editor supply:
  // the canvas's context menu at a canvas point (null: none; unset, the
  // window's own CanvasContextMenu) and the palette panel's state.
  std::function<QMenu*(TFrameGlyph& aSender, const QPoint& aCanvasPoint)> OnContextMenu;
  int CanvasCursorNumber() const { return fCanvasCursor; }
  std::function<int32_t()> OnGetPaletteIndex;
  // The focus went to the palette panel (the tool state is kept then).
  std::function<bool(QWidget* aFocus)> OnIsPalettePanel;
  std::function<void(TGuideLineSettings& aSettings, TGuideline& aGuideline)> OnEditGuideline;
  // Deactivation: the focus left the window for aFocus (null: elsewhere).
  void Deactivated(QWidget* aFocus);
  // The pen tool's contour is given up: back to GM_None, default cursor.
  void CancelUserDefinedContour();
  // Ctrl+Z between freehand strokes and "Delete last stroke": the
  // controller takes the last stroke back.
  virtual void FreeDrawUndo();

  // --- events, bound by whoever opened the window
  std::function<void(TFrameGlyph& aSender)> OnFrameGlyphDestroy;
  std::function<void(TFrameGlyph& aSender, const std::string& aHint1, const std::string& aHintGlyphInfo,
                     const std::string& aHint2)>
      UpdateStatusBar;
  std::function<void(TFrameGlyph& aSender, double aZoom)> UpdateZoomFacor;
  std::function<void(TFrameGlyph& aSender)> ResetToolBar;
  std::function<void(TFrameGlyph& aSender)> UpdateAllGlyphs;
  // Opens aGlyph in a window of its own ("Open in New Window").
  std::function<void(TFrameGlyph& aSender, TGlyphContainer* aGlyph)> OnEditGlyph;
  std::function<void(TFrameGlyph& aSender, const std::vector<std::string>& aFiles)> DragFontFiles;
  std::function<void(TFrameGlyph& aSender)> OnTextToolChange;
  std::function<void(TFrameGlyph& aSender, TLayerChange aChange)> OnLayerChange;
  // The captions changed (the shell renames the tab).
  std::function<void(TFrameGlyph& aSender)> OnCaptionChanged;
  // The window was entered: the shell makes it the active window (a queued
  // call, after the focus change is done).
  std::function<void(TFrameGlyph& aSender)> OnActivate;
  // A frame raised: the error-report handler by default. The same message on
  // the following frames is not reported again.
  std::function<void(const std::string& aMessage)> OnPaintError;
  // Runs at the start of every frame inside the error guard (a check the
  // owner may add; the tests raise from it).
  std::function<void()> OnBeforePaint;
  int PaintErrorCount() const { return fPaintErrors; }

protected:
  void resizeEvent(QResizeEvent* aEvent) override;
  void changeEvent(QEvent* aEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
  bool CanvasDragEvent(QDropEvent& aEvent, bool aDrop);

private:
  friend class TGlyphWindowRulerCanvas;
  void BuildLayout();
  void PaintCanvas(QPainter& aPainter);
  void WheelOverCanvas(QWheelEvent& aEvent);
  void UpdateToolBarButtons();
  void SetRange(QScrollBar& aBar, double aZoom, int aSize);
  bool FreeDrawing() const;
  bool OwnController() const { return fOwnController; }

  TFrameFont& fFrameFont;
  std::unique_ptr<IGlyphRulerCanvas> fRulerCanvas;
  std::unique_ptr<TGlyphEditPainter> fGlyphEditPainter;
  std::unique_ptr<TGlyphSelectionHelper> fSelection;
  std::unique_ptr<TControllerGlyph> fController;
  bool fOwnController = true;
  // With a controller put in place of the own one, the window keeps these.
  int32_t fGlyphIndex = -1;
  TElementSelectionMode fSelectionMode = TElementSelectionMode::smElement;
  TQscPaintBox* fPaintBox = nullptr;
  TGlyphRuler* fRulerTop = nullptr;
  TGlyphRuler* fRulerLeft = nullptr;
  QLabel* pnlHinting = nullptr;
  QScrollBar* fScrollBarWidth = nullptr;
  QScrollBar* fScrollBarHeight = nullptr;
  QWidget* pnlCorner = nullptr;
  QFrame* pnlMeasure = nullptr;
  QLabel* lblMeasureXY = nullptr;
  QLabel* lblMeasureWH = nullptr;
  QLabel* lblMeasureD = nullptr;
  QLabel* lblMeasureA = nullptr;
  QFrame* pnlFreeDraw = nullptr;
  QSpinBox* seBrushWidth = nullptr;
  QPushButton* btnDeleteLastStroke = nullptr;
  QPushButton* btnConvertToContours = nullptr;
  QToolBar* tbNewContour = nullptr;
  QAction* tbApply = nullptr;
  QAction* tbBack = nullptr;
  QAction* tbCancel = nullptr;
  QTimer* tmrAutoScroll = nullptr;
  QTimer* tmrCaret = nullptr;
  QMenu* fContextMenu = nullptr;
  double fActualZoomFactor = 0.2;
  int32_t fDragDist = 3;
  int32_t fSnapDist = 6;
  int fCanvasCursor = 0;
  int fPaintErrors = 0;
  std::string fLastPaintError;
  std::string fLongCaption, fShortCaption;
  bool fDestroying = false;
  bool fInitialized = false;
};

// The dock page of a glyph edit window: holds the window, posts the
// activation when it is entered and tells its end through OnDestroy.
class TDockPanelGlyph : public QWidget {
  Q_OBJECT
public:
  TDockPanelGlyph(TFrameFont& aFrameFont, QWidget* aOwner = nullptr);
  ~TDockPanelGlyph() override;
  TFrameGlyph& FrameGlyph() const { return *fFrameGlyph; }
  // The long caption (the tab's tool tip).
  QString ExtendedCaption() const { return fExtendedCaption; }
  void SetExtendedCaption(const QString& aCaption) { fExtendedCaption = aCaption; }
  std::function<void(TDockPanelGlyph& aSender)> OnDestroy;

private:
  TFrameGlyph* fFrameGlyph;
  QString fExtendedCaption;
};

}  // namespace vf
