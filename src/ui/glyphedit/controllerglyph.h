// The controller of one glyph edit window: which glyph and layer instance the
// window shows, the tool state and drag, the selection-frame transforms, the
// zoom, the background image, the status texts and the edit commands of the
// window's menus. It never changes the font itself: every edit goes through
// the window's selection helper or a font-controller command, and it draws
// nothing: before each repaint it fills the painter's inputs. It reaches its
// windows only through IControllerGlyphActions and IControllerFontActions, so
// it runs headless. The main window reaches it through the active glyph
// window (TFrameGlyph::Controller); those calls are virtual.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "font/fonteventmanager.h"
#include "fontdata/fontdatatypes.h"
#include "foundation/systemutils.h"
#include "geometry/pointactions.h"

namespace vf {

enum class TInitialZoomMode : uint8_t;
enum class TSearchPerformAction : uint8_t;

enum class TCursorAction : uint8_t;

// What the main window's enabling pass reads of a glyph window's selection:
// the selected and total elements (paths and components) of the active
// layer's outline and the position of the one selected element, the selected
// points and whether they all lie on one contour, and the same for the
// glyph's colour layers in colour edit mode.
struct TGlyphWindowSelection {
  int fElementCount = 0;
  int fSelectedElements = 0;
  int fSelectedElementIndex = -1;  // with exactly one selected element
  int fSelectedPoints = 0;
  bool fPointsOnOneContour = false;
  int fColorLayerCount = 0;
  int fSelectedColorLayers = 0;
  int fSelectedColorLayerIndex = -1;  // with exactly one selected colour layer
};

class IControllerFontActions;
class IControllerGlyphActions;
class TBaseGlyphLayer;
class TBaseLayer;
class TBaseLayerInstance;
class TBitmap;
class TContour;
struct TAnchorSelectionItem;
class TDragData;
class TFontContainer;
class TFreeDrawLayer;
class TGlyphContainer;
class TGlyphEditPainterBase;
class TGlyphLayerMaster;
class TGlyphLayerNew;
class TGlyphLayerSelection;
class TGlyphSelectionHelper;
class TLayerInstance;
class TMetricsInstance;
class TOutlineComponent;
class TSmartText;
class TTrueTypeFontManager;
class TTrueTypePoint;
class TVariationMetrics;

enum class TGlyphInvalidateEvent : uint8_t { gieCaption, gieGlyph, gieGlyphDeleted };
using TGlyphInvalidateEvents = TSet<TGlyphInvalidateEvent>;
enum class TObjectType : uint8_t { Rectangle, Ellipse };
enum class TCanvasHideMode : uint8_t { hmNone, hmTemporary, hmPermanent };
enum class TGlyphMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// The first and last mouse position of a press and the last shift state.
struct TMouseMoveData {
  TIntPoint fPointFirst;
  TIntPoint fPointLast;
  TShiftState fShiftLast;
  void SetFirst(TShiftState, int32_t aX, int32_t aY) { fPointFirst = {aX, aY}; }
  void SetLast(TShiftState aShift, int32_t aX, int32_t aY) { fPointLast = {aX, aY}, fShiftLast = aShift; }
  bool SameLast(TShiftState aShift, int32_t aX, int32_t aY) const {
    return fPointLast.X == aX && fPointLast.Y == aY && fShiftLast == aShift;
  }
};

class TControllerGlyph : public IFontContainerEventListener {
public:
  // Every pointer may be null: without a font controller the controller is
  // never available and does nothing. None is owned.
  explicit TControllerGlyph(IControllerFontActions* aControllerFontActions = nullptr,
                            IControllerGlyphActions* aControllerGlyphActions = nullptr,
                            TTrueTypeFontManager* aFontManager = nullptr, TGlyphSelectionHelper* aSelection = nullptr,
                            TGlyphEditPainterBase* aGlyphEditPainter = nullptr);
  ~TControllerGlyph() override;
  TControllerGlyph(const TControllerGlyph&) = delete;
  TControllerGlyph& operator=(const TControllerGlyph&) = delete;

  // --- enabling (main window)
  virtual bool AllowCutToClipboard() const;
  virtual bool AllowCopyToClipboard() const;
  virtual bool AllowPasteOutlineFromClipboard() const;
  virtual bool AllowPasteImageFromClipboard() const;
  virtual bool CanDelete() const;
  // The status texts: aHint the cursor position, aHintInfo the tool's or
  // the selection's description. False without a valid glyph.
  bool GetStatus(std::string& aHint, std::string& aHintInfo);
  // The status-bar text of the window's current state (the info text).
  virtual std::string GetStatus() const;
  std::string StatusGlyphInfo() const;

  // --- selection and glyph (main window)
  virtual void SelectAll();
  virtual void DeselectSelection();
  virtual void DeleteSelection();
  virtual void InvertSelection();
  virtual void CutSelection();
  virtual void CopySelection();
  virtual void PasteSelection();
  virtual void GlyphPrevious();
  virtual void GlyphNext();
  std::function<int32_t(int32_t aGlyphIndex)> GetPrevGlyph, GetNextGlyph;

  // --- view and tools (main window)
  virtual void CenterAndZoomGlyph();
  // The selection fills aFraction of the view (the main window passes 0.75).
  virtual void ZoomToSelection(double aFraction);
  void ZoomBy(double aFactor);
  void SelectAndCenterContour(int32_t aElementIndex);
  void SelectAndCenterPoint(int32_t aContourIndex, int32_t aPointIndex);
  void StartHand();
  void EndHand();
  virtual void StartNewRectangle();
  virtual void StartNewEllipse();

  // --- the transform panel (main window): measured and applied around the
  // handle aWorkingPoint of the selection box.
  virtual void CalcSelectionMetrics(TWorkingPoint aWorkingPoint, TSelectionMetrics& aMetrics);
  virtual void ApplyPosition(TWorkingPoint aWorkingPoint, double aX, double aY);
  virtual void ApplyScale(TWorkingPoint aWorkingPoint, double aScaleX, double aScaleY);
  // Degrees, counter-clockwise.
  virtual void ApplyRotation(TWorkingPoint aWorkingPoint, double aDegrees);
  // Degrees.
  virtual void ApplySkew2(TWorkingPoint aWorkingPoint, double aSkewX, double aSkewY);
  // The same about a units point; angles in radians.
  void ApplyTransform(double aPosX, double aPosY, double aScaleX, double aScaleY, double aRotate, double aSkewX,
                      double aSkewY, const TCoordinatePoint& aPerformPoint, TTransformAction aTransformAction);
  void ApplyPosition(double aValueX, double aValueY, const TCoordinatePoint& aPerformPoint);
  void ApplyRotation(double aAngle, const TCoordinatePoint& aPerformPoint);
  void ApplyScale(double aScaleX, double aScaleY, const TCoordinatePoint& aPerformPoint);
  void ApplySkew2(double aAngleX, double aAngleY, const TCoordinatePoint& aPerformPoint);
  TSelectionMetrics CalcSelectionMetrics(TWorkingPoint aWorkingPoint);

  // --- the background image (main window)
  virtual void BackgroundFromGlyph();
  virtual std::string BackgroundFilename() const { return fBackgroundFilename; }
  // Loads the file; on failure raises with a clear message and keeps the
  // image shown before.
  virtual void SetBackgroundFilename(const std::string& aValue);
  virtual bool BackgroundVisible() const { return fBackgroundVisible; }
  virtual void SetBackgroundVisible(bool aValue);
  virtual double BackgroundXPos() const { return fBackgroundXPos; }
  virtual void SetBackgroundXPos(double aValue);
  virtual double BackgroundYPos() const { return fBackgroundYPos; }
  virtual void SetBackgroundYPos(double aValue);
  virtual double BackgroundScale() const { return fBackgroundScale; }
  virtual void SetBackgroundScale(double aValue);
  virtual bool BackgroundMono() const { return fBackgroundMono; }
  virtual void SetBackgroundMono(bool aValue);
  virtual TAlphaColor BackgroundMonoColor() const { return fBackgroundMonoColor; }
  virtual void SetBackgroundMonoColor(TAlphaColor aValue);
  // The clipboard's image becomes the background; without one, or with an
  // unreadable one, raises and keeps the image shown before.
  virtual void BackgroundPaste();
  // Traces the background (its black-and-transparent copy when monochrome)
  // into outlines through the selection helper.
  virtual void ConvertBackgroundImage();
  // The image as loaded and the copy the painter shows.
  const TBitmap& BackgroundBitmap() const { return *fBackgroundBitmapOrg; }
  const TBitmap& BackgroundDisplayBitmap() const { return *fBackgroundDisplay; }

  // --- glyph and layer
  void SetGlyphContainer(TGlyphContainer* aGlyph);
  void SelectGlyph(TGlyphContainer* aGlyph);
  void SelectGlyphLayer(TGlyphContainer* aGlyph, TBaseLayer* aLayer);
  void UpdateActiveLayer();
  bool JumpToGlyph(int32_t aGlyphIndex);
  bool SyncNeeded();

  // --- mouse (the hand tool and the frame drags; the other tools keep to
  // their own states)
  void MouseDown(TGlyphMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY);
  void MouseMove(TShiftState aShift, int32_t aX, int32_t aY);
  void MouseUp(TGlyphMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY);
  // After the second press of a double click (which stops early in
  // MouseDown): outside the tools that own the press and the colour edit
  // mode it toggles between element and point selection and sets
  // CompositeDoubleClick.
  void DblClick();
  // The cursor a move with the button up shows in GM_None: anchors, colour
  // glyphs, frame handles, points, elements (Ctrl: the copy cursor), outline
  // segments, bearing lines and guidelines, else 0.
  int HoverCursor(TShiftState aShift, int32_t aX, int32_t aY);
  bool CompositeDoubleClick = false;
  // Starts a drag of handle aHandle of the selection frame at the canvas
  // position: a resize, rotate or skew by the layer's frame mode.
  void StartFrameDrag(TWorkingPoint aHandle, TShiftState aShift, int32_t aX, int32_t aY);

  // --- painting: builds the previews, fills the painter, runs aPaint (the
  // window's paint of the painter), then frees the previews.
  void PaintTheGlyph(const std::function<void(TGlyphEditPainterBase&)>& aPaint = {});
  // The preview layer of the last PreparePaint, or null.
  TBaseGlyphLayer* MovingLayer() const;
  void PreparePaint();
  void FinishPaint();

  // --- commands
  virtual void ActionAlign(TAlignAction aAlignAction);
  virtual void ActionDistribute(TDistributeAction aDistributeAction);
  void ActionOrder(TOrderAction aOrderAction);
  virtual void AddCompositeGlyphMember();
  virtual void AddSelectedPoints();
  virtual void ChangeSelectedContoursDirection();
  virtual void ChangeSelectedPointsCurveKind(bool aCurveKind);
  void ClearElements();
  void Colorize();
  void ColrToSvg();
  void Decolorize();
  virtual void CustomFormula();
  virtual void OptimizeContours();
  void SetFirstPoint();
  void CompleteComposites(TCompleteCompositesAction aAction);
  virtual void ContoursOperation(TMSIOperation aOperation);
  void Union();
  virtual void ConvertGlyphOutlines(TBezierCurve aConvertTo);
  void Decompose();
  virtual void ImportImage();
  void PasteSelectedGlyphsToGlyph();

  // --- state
  virtual TGlyphMode GlyphMode() const { return fGlyphMode; }
  virtual void SetGlyphMode(TGlyphMode aValue);
  bool InNormalMode() const;
  virtual TElementSelectionMode SelectionMode() const;
  virtual void SetSelectionMode(TElementSelectionMode aValue);
  TContourSelectionMode ContourSelectionMode() const;
  TPointSelectionMode PointSelectionMode() const;
  virtual bool InColorEditMode() const;
  bool Available() const { return fAvailable; }
  bool ValidGlyph() const;
  virtual bool ValidLayer() const;
  TGlyphContainer* GlyphContainer() const { return fGlyphContainer; }
  int32_t GlyphIndex() const;
  TBaseGlyphLayer* ActiveLayer() const;
  TVariationMetrics* ActiveMetrics() const;
  TBaseLayerInstance& BaseLayerInstance() const { return *fBaseLayerInstance; }
  virtual bool ActiveLayerIsMaster() const { return fActiveLayerIsMaster; }
  bool CurrentGlyphIsColor() const;
  int32_t NumberOfSelectedColorGlyphs() const;
  int32_t NumberOfSelectedPoints() const;
  int32_t NumberOfSelectedElements() const;
  int32_t NumberOfPoints() const;
  int32_t NumberOfContours() const;
  TDoubleRect PointSelectionBoundingBoxUnits() const;
  TDoubleRect SelectionBoundingBoxUnitsElements() const;
  TDoubleRect ColorGlyphSelectionBoundingBoxUnits() const;
  TCoordinatePoint ContourSelectionControlPointUnits() const;
  double MetricsLeft() const;
  double MetricsRight() const;
  TGlyphInvalidateEvents InvalidateEvents() const { return fInvalidateEvents; }
  virtual double ActualZoomFactor() const;
  virtual bool AutoCenterAndZoomGlyph() const { return fAutoCenterAndZoomGlyph; }
  const TDragData& DragData() const { return *fDragData; }
  const TResizeRecord& ResizeRecord() const { return fResizeRecord; }
  const TRotateRecord& RotateRecord() const { return fRotateRecord; }
  const TSkewRecord& SkewRecord() const { return fSkewRecord; }
  TWorkingPoint ActiveWorkingPoint() const { return fActiveWorkingPoint; }
  const TCoordinatePoint& CursorPositionInUnits() const { return CursorPositionInUnits_; }
  bool KeyAlreadyDownSpacebar() const { return fKeyAlreadyDownSpacebar; }

  // --- coordinates and distances
  void InitDistanceValues(double aFactor);
  TCoordinatePoint CanvasToUnits(double aX, double aY) const;
  TIntPoint UnitsToCanvas(const TCoordinatePoint& aPoint) const;
  int32_t SnapDist() const { return fSnapDist; }
  int32_t DragDist() const { return fDragDist; }
  // With IZM_ZoomOut a plain press of the zoom tool zooms out and Alt zooms
  // in; the default (zero) is IZM_ZoomIn (ui/glyphedit/glypheditservices.h).
  // (fInitialZoomMode, read and set through InitialZoomMode and SetInitialZoomMode.)

  // --- the Tools menu on the window's selection: the glyph transformer, the
  // image import and the mask of the active layer (nothing until the editor
  // gives them a body)
  virtual void Transform();
  virtual void SetAsMask();
  virtual void AddToMask();
  virtual void ClearMask();
  virtual void SwapWithMask();

  // --- the window's state and commands as the main window's menus, toolbars
  // and enabling pass reach them. The glyph editor overrides them; the
  // defaults describe a window with nothing to offer and do nothing.
  virtual TInitialZoomMode InitialZoomMode() const { return fInitialZoomMode; }
  virtual void SetInitialZoomMode(TInitialZoomMode aMode) { fInitialZoomMode = aMode; }
  virtual TGlyphType ActiveLayerOutlineType() const;
  virtual TGlyphWindowSelection SelectionState() const;
  virtual bool HasSelection() const;
  // The detail beside GetStatus's hint.
  virtual std::string GetStatusDetail() const;
  virtual void SetAutoCenterAndZoomGlyph(bool aValue) { fAutoCenterAndZoomGlyph = aValue; }
  virtual void SetActualZoomFactor(double aValue);
  virtual void ZoomByFactor(double aFactor) { ZoomBy(aFactor); }
  virtual bool AllowPasteBackgroundFromClipboard() const;
  virtual bool AllowAddCompositeGlyphMember() const;

  virtual void MakeEmpty();
  virtual void GlyphsDecompose() { Decompose(); }
  // 1 on-curve, 0 off-curve.
  virtual void JoinPoints();
  virtual void SplitPoints();
  virtual void SelectedPointsForceG1();
  virtual void SelectedPointsForceAlign();
  virtual void SelectedPointsHarmonize();
  virtual void SelectedPointsRound();
  virtual void FlipSelection(double aScaleX, double aScaleY);
  virtual void RotateSelection(double aDegrees);
  virtual void ObjectBringtoFront() { ActionOrder(TOrderAction::oaBringToFront); }
  virtual void ObjectSendtoBack() { ActionOrder(TOrderAction::oaSendToBack); }
  virtual void ObjectBringForward() { ActionOrder(TOrderAction::oaBringForward); }
  virtual void ObjectSendBackward() { ActionOrder(TOrderAction::oaSendBackward); }
  virtual void NewUserDefinedContour();
  virtual void NewFreeDraw();

  // IFontContainerEventListener
  void BeginDispatch(TFontContainerEventManager& aSender) override;
  void EndDispatch(TFontContainerEventManager& aSender) override;
  void FontChanged(TFontContainerEventManager& aSender, TFontChangeStates aFontChangeStates) override;
  void GlyphsInserted(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) override;
  void GlyphsChanged(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) override;
  void GlyphsDeleted(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) override;
  void GlyphPropertiesChanged(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) override;
  void GlyphOutlineSelectionChanged(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) override;
  void GlyphSyncSelection(TFontContainerEventManager& aSender) override;

  std::function<void()> GlyphChanged;

  // --- keyboard (glyphkeys.cpp): the window hands over every key event.
  // aKey is a Qt key code (Qt::Key); aKeypad tells a numeric-pad key; a
  // handled key is set to 0. FormKeyPress gets the event's text, also when
  // FormKeyDown consumed the key (the text tool types through it).
  void FormKeyDown(int& aKey, TShiftState aShift, bool aKeypad = false);
  void FormKeyUp(int& aKey, TShiftState aShift, bool aKeypad = false);
  void FormKeyPress(char32_t aChar);

  // --- construction tools (glyphconstructtools.cpp): what the keys and the
  // window call of the pen, shape, freehand, knife, measure and paint-bucket
  // tools.
  // Back to GM_None with the default cursor; in GM_None the selection is
  // cleared (the first time); a freehand drawing is turned into outlines.
  void CancelTool();
  // The pen tool: commit the contour drawn so far, or take its last point
  // back.
  void ApplyNewUserDefinedContour();
  void ApplyBackNewUserDefinedContour();
  // Freehand drawing between strokes: take the last stroke back.
  void FreeDrawUndo();
  // The pen tool: back to GM_None with the default cursor (the contour is
  // kept until the next NewUserDefinedContour); the preview shows how the
  // contour would be committed (open with the project's stroke options, or
  // when aAllowOpenContour).
  void CancelUserDefinedContour();
  void ApplyPreviewNewUserDefinedContour(bool aAllowOpenContour);
  // Freehand drawing: the drawing is dropped and the tool left.
  void FreeDrawCancelled();
  bool FreeDrawIsEmpty() const;
  TObjectType ObjectType() const { return fObjectType; }
  const TContour& NewTrueTypeContour() const { return *fNewTrueTypeContour; }
  const TCoordinatePoint& UserDefinedContourPoint() const { return fUserDefinedContourPoint; }
  // Fired after every step the user takes in the pen or freehand tools (a
  // point added or taken back, a stroke drawn or removed).
  std::function<void()> OnAppliedUserAction;
  // The mouse in the construction tools' states; false in every other state
  // (the selection tool's code then handles the event).
  bool ConstructionToolMouseDown(TGlyphMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY);
  bool ConstructionToolMouseMove(TShiftState aShift, int32_t aX, int32_t aY);
  bool ConstructionToolMouseUp(TGlyphMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY);

  // --- the glyph edit window: what the window reads and drives of the
  // editing state besides the calls above.
  TFreeDrawLayer& FreeDrawLayer() const { return *fFreeDrawLayer; }
  // Points of the pen tool's contour under construction (0 without one).
  int32_t NewContourPointCount() const;
  // The running drag's end moves to a units point (auto-scroll past the
  // canvas edge).
  void DragMoveTo(const TCoordinatePoint& aPointUnits);

  // --- the selection tool's anchors, colour glyphs, side bearings,
  // guidelines and lasso (glyphhits.cpp)
  // Set by a double click on a guideline: the release opens the guideline's
  // dialog.
  bool GuidelineDoubleClick = false;
  // The lasso or rectangle selection outline being dragged (the painter's
  // preview), or null.
  const TContour* FreehandContour() const { return fFreehandContour.get(); }

  // --- the glyph window's own commands and the state its menus read
  // (glyphwindowcommands.cpp)
  // A valid glyph whose active master layer holds at least one element.
  bool ContainsElements() const;
  bool CanMakeSimple() const { return !InColorEditMode(); }
  // Element mode on a master layer with at least one selected element.
  bool CanEditContours() const;
  // The component of the one selected element, else null.
  TOutlineComponent* GetSelectedGlyphMember() const;
  bool LeftMouseButtonDown() const { return fLeftMouseButtonDown; }
  // A quarter turn of the selected elements about their box centre.
  void ElementSelectionRotate90DegLeft();
  void ElementSelectionRotate90DegRight();
  void GlyphSimpleMoveSelectedPoints(double aDiffX, double aDiffY, TPointActions aActions);
  // Only in normal mode.
  void PerformUndo(int aCount = 1);
  void PerformRedo(int aCount = 1);
  void PerformRepeat();
  // Guidelines along the selection: one point gives a vertical and a
  // horizontal line, two points the line they share (or a diagonal through
  // both), elements the four sides of their box. Whole units.
  void AddBoundingGuidelines();
  // The used-by dialog for the glyphs of the selected components (this
  // glyph when none is selected); jumps to the glyph chosen there.
  void ShowUsedBy();
  // The tag of index aTag (-1: none), or a custom colour, on every layer.
  void GlyphTagIndex(int32_t aTag);
  void GlyphTagCustom(TAlphaColor aColor);
  // Where the context menu opened, in font units.
  const TCoordinatePoint& PopupPositionInUnits() const { return fPopupPositionInUnits; }
  void SetPopupPositionInUnits(const TCoordinatePoint& aPoint) { fPopupPositionInUnits = aPoint; }
  // The add-anchor dialog at the popup position; possible on a master.
  bool CanAddAnchor() const;
  void AddAnchorAtPopupPosition();
  void TurnIntoComponent(const std::string& aGlyphName);
  void DecomposeComponents();
  void SetLayerState(bool aEnable);
  void PrintGlyph();
  void AddColorGlyphMembers();
  // The glyph of the one selected colour layer, else -1.
  int32_t SelectedColorLayerGlyph() const;
  // The glyph of the one selected component, else -1.
  int32_t SelectedComponentGlyph() const;
  void ColorSVGLoadFromFile(const std::string& aFileName);
  void ColorSVGSaveToFile(const std::string& aFileName);
  // The glyph's SVG document as text, and a new one from text (false, the
  // glyph unchanged, when it does not load).
  std::string ColorSVGText() const;
  bool SetColorSVGText(const std::string& aText);
  // The glyph window's search: aFields and aFlags as the overview's search
  // (ui/overview/searchquery.h); the first match becomes this window's
  // glyph. Questions and the not-found message go through the document
  // hooks.
  void Find(const std::string& aSearchText, uint8_t aFields, uint8_t aFlags, TSearchPerformAction aAction);
  // The text tool's placeholder, and the glyphs of the active outline's
  // components added to the preview text after its current position.
  void TextToolAddPlaceholder();
  void AddComponentsToText();
  // The selection helper's commands of the same names.
  void SplitSelfIntersectingContours();
  void ToggleOpenContours();
  void ExtendCorner();
  void AddOverlap();
  void ShowReplaceCompositeGlyphMember();
  void CompositesAutoAttach(bool aActivate);
  // Files from the clipboard or a drop: in SVG colour editing the first one
  // becomes the glyph's SVG document, else the list is imported into the
  // outline. True when something was imported.
  bool ImportFiles(const std::vector<std::string>& aFiles);
  // A drop on the canvas: fonts and projects go to aFontFiles (for the
  // overview to open when nothing else was imported), the rest is imported.
  bool DropFiles(const std::vector<std::string>& aFiles, std::vector<std::string>& aFontFiles);
  // A glyph of the sample list dropped on the canvas: its default master's
  // contours are added ("Drag Sample"); refused in colour editing.
  bool CanDropSampleGlyph() const { return ValidLayer() && !InColorEditMode(); }
  void DropSampleGlyph(TGlyphContainer* aGlyph);

  // --- keys and text tool (glyphkeys.cpp, glyphtexttool.cpp): the line of
  // text around the edited glyph, the text tool's caret and the run
  // navigation.
  TSmartText& SmartText() const { return *fSmartText; }
  // The edited glyph's pen position within the run, in font units from the
  // run's origin, Y pointing down (as the run is laid out).
  const TCoordinatePoint& CurrentOffsetUnits() const { return fCurrentOffsetUnits; }
  TCanvasHideMode HideMode() const { return CanvasHideMode; }
  bool CaretVisible() const { return fCaretVisible; }
  // Whether the caret timer runs; the window's timer (kCaretBlinkInterval)
  // follows StartCaretTimer and StopCaretTimer of the host and calls
  // BlinkCaret on each tick.
  bool CaretTimerRunning() const { return fCaretTimerRunning; }
  static constexpr int kCaretBlinkInterval = 650;
  void BlinkCaret();
  // The window scrolled: the caret restarts.
  void Scrolled();
  // The glyph of the run at the canvas position, when it is another
  // character or glyph than the edited one; with aAct it becomes the edited
  // glyph without the run moving on screen.
  bool ClickRunGlyph(int32_t aX, int32_t aY, bool aAct);
  // After a double click on a component: the component's glyph follows the
  // composite in the run (the text after the composite goes) and becomes the
  // edited glyph. False unless exactly one component is selected.
  bool EditSelectedComponent();
  // The glyph picker; the chosen glyphs are appended to the text.
  void TextToolAddGlyphs();
  // Shift+P: the whole text for the preview panel, appended (aAdd).
  std::function<void(const std::string& aText, bool aAdd)> OnSetPreviewText;

private:
  // An update bracket of the font container (nothing without a font).
  class TUpdateBracket {
  public:
    explicit TUpdateBracket(const TControllerGlyph& aController);
    ~TUpdateBracket();
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

  private:
    TFontContainer* fContainer;
  };
  TFontContainer* Container() const;
  bool AltHeld() const;
  bool ShiftHeld() const;
  TGlyphLayerSelection* LayerSelection() const;
  TDoubleRect SelectionBox() const;
  // The box the transform panel's handles refer to.
  TDoubleRect TransformPanelBox() const;
  void DoTransformCommit(const std::string& aTitlePoints, const std::string& aTitleElements, const TCM& aMatrix);

  // Snapping (glyphdragging.cpp).
  void SnapToLine(const TLineDouble& aLine, const TTrueTypePoint* aSource, bool aConstrained);
  void SnapToGuidelines();
  void SnapToGridLines();
  void SnapToPoints();
  void SnapToContourPoints(TBaseGlyphLayer& aLayer, bool aExcludeSelection);
  void SnapElementBox();
  // A horizontal (aHorizontal) or vertical guideline being dragged.
  void SnapGuidelineMove(bool aHorizontal);
  void CalculateBestEnd();
  TDoubleRect VisibleUnits() const;
  void StartResize(TWorkingPoint aHandle);
  void UpdateResize(int32_t aX, int32_t aY);
  void UpdateRotate(int32_t aX, int32_t aY);
  void StartSkew(TWorkingPoint aHandle);
  void UpdateSkew(int32_t aX, int32_t aY);
  void UpdateFrameDrag(int32_t aX, int32_t aY);
  void CommitFrameDrag();
  void BuildPreviewLayer();

  // The selection tool (glyphmouse.cpp).
  // Past the drag distance; aKind 1 rectangles, 2 guidelines, 3 and 4 edits
  // of the layer (only on a master), 5 anchors.
  bool DragStarted(int aKind) const;
  TDoubleRect HitRectangle(int32_t aX, int32_t aY) const;
  TWorkingPoint HitSelectionFrame(int32_t aX, int32_t aY) const;
  void HitTestPress(TGlyphMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY);
  void RectangleSelection();
  TPointActions PointActions() const;
  // The zoom tool: zoom by aFactor centred at the midpoint of two pixels.
  void ZoomToolAt(int32_t aX0, int32_t aY0, int32_t aX1, int32_t aY1, double aFactor);

  void BackgroundToGlyphEditPainter();

  IControllerFontActions* fControllerFontActions;
  IControllerGlyphActions* fControllerGlyphActions;
  TTrueTypeFontManager* fFontManager;
  TGlyphSelectionHelper* fSelection;
  TGlyphEditPainterBase* fGlyphEditPainter;
  TCoordinatePoint CursorPositionInUnits_;
  TResizeRecord fResizeRecord;
  TRotateRecord fRotateRecord;
  TSkewRecord fSkewRecord;
  double RotateAngleStart = 0, RotateAngleEnd = 0;
  TWorkingPoint fActiveWorkingPoint = TWorkingPoint::wpNone;
  TIntPoint StartPointObsolete;
  TIntPoint EndPointObsolete;
  TCoordinatePoint EndPointUnitsObsolete;
  TMouseMoveData MouseMoveData;
  std::unique_ptr<TDragData> fDragData;
  std::unique_ptr<TBitmap> fBackgroundBitmapOrg;
  std::unique_ptr<TBitmap> fBackgroundDisplay;
  TGlyphMode fGlyphMode = TGlyphMode::GM_None;
  int32_t fNoneCount = 0;
  int32_t fSelectionMargin = 4, fDragDist = 3, fSnapDist = 6, fWorkDist = 20, fWorkingPointHalfSize = 4;
  int32_t fWorkingPointSkewHalfSizeSmall = 2, fWorkingPointSkewHalfSizeLarge = 3;
  bool fAvailable = false;
  bool fKeyAlreadyDownSpacebar = false;
  bool fMiddleButtonDown = false;
  bool fLeftMouseButtonDown = false;
  bool fFrameDragStarted = false;
  bool fResizeSnapped = false;
  TCanvasHideMode CanvasHideMode = TCanvasHideMode::hmNone;
  std::unique_ptr<TBaseLayerInstance> fBaseLayerInstance;
  bool fActiveLayerIsMaster = false;
  TGlyphLayerMaster* fActiveLayerMaster = nullptr;
  std::unique_ptr<TMetricsInstance> fMetricsInstance;
  std::unique_ptr<TLayerInstance> fLayerInstance;
  TGlyphInvalidateEvents fInvalidateEvents;
  TAlphaColor fBackgroundMonoColor = 0xFF000000;
  double fBackgroundScale = 1;
  std::string fBackgroundFilename;
  int32_t fBackgroundXPos = 0, fBackgroundYPos = 0;
  TGlyphContainer* fGlyphContainer = nullptr;
  bool fBackgroundMono = true;
  bool fBackgroundVisible = false;
  std::unique_ptr<TFreeDrawLayer> fFreeDrawLayer;
  std::unique_ptr<TSmartText> fSmartText;
  bool fAutoCenterAndZoomGlyph = false;
  std::unique_ptr<TGlyphLayerNew> fPreviewLayer;
  bool fRegistered = false;
  TInitialZoomMode fInitialZoomMode{};

  // --- the glyph edit window: the painter's inputs of every frame.
  void FillPainterInputs();
  uint32_t fBackgroundGeneration = 0;
  uint32_t fBackgroundGenerationPainted = ~0u;

  // The selection tool's anchors, colour glyphs, side bearings, guidelines
  // and lasso (glyphhits.cpp).
  bool AnchorsEditable() const;
  bool GuidelinesEditable() const;
  // Drag kind 3 and 4 on the active layer, kind 5 on the window's layer.
  bool ActiveMasterUnlocked() const;
  bool InstanceMasterUnlocked() const;
  bool InsideCanvas(int32_t aX, int32_t aY) const;
  // The anchors of the active layer in the hit rectangle; the first selected
  // one, else the first, with its position.
  bool AnchorAt(int32_t aX, int32_t aY, TAnchorSelectionItem& aHit, TCoordinatePoint& aPosition) const;
  bool HitAnchorPress(TShiftState aShift, int32_t aX, int32_t aY);
  bool HitColorGlyphPress(TShiftState aShift);
  // The bearing line at the canvas point: its Start state and cursor.
  bool HitBearing(int32_t aX, int32_t aY, TGlyphMode& aMode, int& aCursor) const;
  // Stores the guideline indexes; false without a hit.
  bool HitGuideline(int32_t aX, int32_t aY);
  void StartGuidelineDrag(TShiftState aShift);
  // The hover cursor of the bearing lines and guidelines, else 0.
  int HoverCursorLines(TShiftState aShift, int32_t aX, int32_t aY);
  void CommitBearingMove();
  void CommitGuidelineMove(TShiftState aShift, int32_t aX, int32_t aY);
  // Toggles aLayer's items inside the outline in aTarget; the colour glyphs
  // (a selection of the glyph, not of the layer) only with aColorGlyphs.
  void SelectInsideOutline(TBaseGlyphLayer& aLayer, TGlyphLayerSelection& aTarget, const TContour& aOutline,
                           bool aColorGlyphs);
  // The rectangle selection's outline from the drag (a parallelogram when
  // slanted) into fFreehandContour.
  void BuildRectangleOutline();
  void LassoPress(TShiftState aShift);
  bool AnchorDoubleClick();
  void GuidelineDoubleClickRelease(int32_t aX, int32_t aY);
  std::unique_ptr<TContour> fFreehandContour;
  int fGuidelineIndexHorizontal = -1, fGuidelineIndexVertical = -1, fGuidelineIndexDiagonal = -1;
  TCoordinatePoint fDiagonalCrossPoint;

  // --- construction tools (glyphconstructtools.cpp)
  static bool IsConstructionToolState(TGlyphMode aMode);
  // The pen point for canvas (aX, aY): the drag runs from the contour's last
  // point, snapped to guidelines, points and grid, rounded to whole units.
  void SnapUserContourPoint(int32_t aX, int32_t aY);
  // The drag start follows the snapped canvas position.
  void StartAtSnapped(bool aWithGrid);
  void SnapConstructionEnd();
  void PenMouseDown(TGlyphMouseButton aButton);
  void PenDragMove();
  void PenMouseUp(bool aInside);
  void CommitNewObject();
  void KnifeMouseUp(bool aInside);
  // False when the drawing could not be traced: it stays for another try.
  bool ConvertFreeDraw();
  void FillConstructionToolInputs();
  void ShowConstructionError(const std::exception& aError);
  void UserActionApplied();
  int ConstructionToolCursor() const;
  bool PaintBucketGlyphAt(const TCoordinatePoint& aPos, int32_t& aMemberIndex) const;
  // The rectangle or ellipse a drag from aStart to aEnd makes (Shift: equal
  // sides; Ctrl: centred on aStart), in the project's preferred curve kind.
  std::unique_ptr<TContour> NewObjectContour(const TCoordinatePoint& aStart, const TCoordinatePoint& aEnd,
                                             TShiftState aShift) const;
  std::unique_ptr<TContour> fNewTrueTypeContour;
  std::unique_ptr<TContour> fContourNewObject;
  TCoordinatePoint fUserDefinedContourPoint;
  bool fUserDefinedContourOpen = false;
  TObjectType fObjectType = TObjectType::Rectangle;
  // A press of this tool state is being followed (double-click presses and
  // presses of other states are not).
  bool fToolPressArmed = false;

  // The glyph window's own commands (glyphwindowcommands.cpp).
  bool FindFrom(const std::string& aSearchText, uint8_t aFields, uint8_t aFlags, TSearchPerformAction aAction);
  // Selects every element (point) when none is, for the commands that then
  // work on the whole outline.
  void SelectAllElementsWhenNone();
  TCoordinatePoint fPopupPositionInUnits;

  // --- keys and text tool (glyphkeys.cpp, glyphtexttool.cpp)
  void KeyDown(int& aKey, TShiftState aShift, bool aKeypad);
  void KeyUp(int& aKey, bool aKeypad);
  void CharInput(char32_t aChar);
  void TextToolKeyDown(int aKey, TShiftState aShift);
  bool ViewKeyDown(int aKey, TShiftState aShift, bool aKeypad);
  void EditKeyDown(int& aKey, TShiftState aShift, bool aKeypad);
  void ArrowKeyDown(int aKey, TShiftState aShift);
  bool NormalModeKeyDown(int aKey, TShiftState aShift);
  void SelectNeighbour(bool aNext, bool aAdd);
  void GuidelinesFromSelection();
  bool MasterLocked() const;
  // The painter's inputs for the run and the run rebuilt (not shifted to
  // the edited glyph).
  void PreparePainter();
  void UpdateCurrentOffset();
  void SwitchToCurrentChar(const TCoordinatePoint& aOldOffset);
  void StepThroughRun(bool aNext);
  void RestartCaret();
  void EnterTextTool();
  void LeaveTextTool();
  void SmartTextChanged();
  void TextRunToPainter();
  // Cut, copy or paste of the text through the system clipboard.
  void TextToolClipboard(TCursorAction aAction);
  TShiftState fKeyDownShiftState;
  int fPreviousKey = 0;
  int fLastKey = 0;
  bool KeyAlreadyDown_A = false, KeyAlreadyDown_D = false, KeyAlreadyDown_F = false, KeyAlreadyDown_G = false,
       KeyAlreadyDown_N = false, KeyAlreadyDown_Q = false, KeyAlreadyDown_S = false, KeyAlreadyDown_W = false;
  TCoordinatePoint fCurrentOffsetUnits;
  bool fCaretVisible = false;
  bool fCaretTimerRunning = false;
};

}  // namespace vf
