// The glyph edit painter: draws one frame of a glyph window off screen into a
// pooled bitmap, in five phases (reference drawing, text run, the edited
// glyph, other masters, overlays), and shows it in the paint box.
//
// The base holds the inputs the controller sets before each repaint and the
// pixel metrics derived at the start of every frame; it draws on any
// platform canvas, so that frames can be drawn without a window.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"
#include "layout/opentypefeature.h"
#include "outline/drawitdirect.h"

class QPainter;

namespace vf {

class TBaseGlyphLayer;
class TBaseLayer;
class TCanvas;
class TContour;
class TDragData;
class TFreeDrawLayer;
class TGlyphLayerSelection;
class TPointSelection;
class TFontContainer;
class TGlyphRun;
class TQscPaintBox;
class TSmartText;
class TVariationMetrics;
class TVellumforgeProject;
class TPathData;

// The captions of metric lines; captions of one line merge.
struct TLineCaption {
  int32_t vYOrg = 0;     // the line's Y in font units
  int32_t vYCanvas = 0;  // the line's Y in pixels
  std::string vCaption;
};

class TLineCaptions {
public:
  // Appends to the caption at the same Y after " & ", else adds one.
  void AddCaption(int32_t aYOrg, int32_t aYCanvas, const std::string& aCaption);
  TLineCaption* ByY(int32_t aYOrg);
  // Top line first (largest Y in units); captions at one Y keep their order.
  void SortM();
  // Empties the list; the captions' storage is kept for the next frame.
  void Clear() { fCount = 0; }
  std::span<const TLineCaption> Items() const { return {fItems.data(), fCount}; }

private:
  std::vector<TLineCaption> fItems;
  size_t fCount = 0;
};

// A label of the anchor overlay: where it was placed, where it is drawn once
// overlaps are resolved, its text and its width (text width plus a margin).
struct TAnchorLabel {
  TIntPoint vPointOrg;
  TIntPoint vPointUse;
  std::string vAnchorName;
  int32_t vTextWidth = 0;
};
// The label of anchor aIndex of a set: the class name, the index after a
// blank from the second anchor on, then " [Entry]", " [Exit]" or " [M]"
// (aKind 0 entry, 1 exit, 2 base, 3 mark).
std::string AnchorLabelText(const std::string& aClassName, int32_t aIndex, int aKind);
// Sorts the labels by position (Y, then X) and moves each label that
// overlaps its predecessor on nearly the same row (closer than aLineHeight)
// down by 1.25 line heights.
void RepositionAnchorLabels(std::vector<TAnchorLabel>& aLabels, int32_t aLineHeight);

// The grid step in font units: aMinGridUnits (at least 1) doubled until the
// lines lie at least aMinGridPixel pixels apart at aScale.
double GlyphGridStep(int32_t aMinGridUnits, double aScale, int32_t aMinGridPixel);
// At most this many grid lines are drawn per direction and side in a frame.
inline constexpr int32_t kMaxGridLinesPerSide = 4096;

// Nearest integer, ties to even.
inline int32_t PainterRoundHalfEven(double aValue) { return static_cast<int32_t>(std::nearbyint(aValue)); }
// Whether the pixel lies inside the rectangle (right and bottom edges included).
inline bool PainterInside(const TIntRect& aRect, const TIntPoint& aPoint) {
  return aPoint.X >= aRect.Left && aPoint.X <= aRect.Right && aPoint.Y >= aRect.Top && aPoint.Y <= aRect.Bottom;
}

// The part of the infinite line through aLine's two points inside aRect
// (units or pixels alike); false when the line misses the rectangle or its
// points coincide.
bool ClipInfiniteLine(const TLineDouble& aLine, const TDoubleRect& aRect, TLineDouble& aClipped);

// The indicator images of the glyph painter, by index.
enum TPainterIndicator : int {
  piAnchor = 0,
  piAnchorSelected = 1,
  piIntersection = 2,
  piValidation = 3,
  piFirstPoint = 4,
  piLastPoint = 5,
  piCorner = 6,
  piCornerSelected = 7,
  piOffCurve = 8,
  piOffCurveSelected = 9,
  piSmooth = 10,
  piSmoothSelected = 11,
  piMetricLocked = 17,
  piMetricExpression = 18,
  piIndicatorCount = 19
};

// The selection frame of a point or element selection: which resize handles
// it shows (bit n for TWorkingPoint n, wpLeftTop to wpLeft), the frame in
// pixels, and the handle rectangle (the frame widened or heightened
// symmetrically to at least aWorkDist pixels).
struct TGlyphSelectionFrame {
  uint32_t fHandles = 0;
  TIntRect fFrame;
  TIntRect fHandleRect;
  bool Has(TWorkingPoint aPoint) const { return (fHandles >> static_cast<int>(aPoint)) & 1u; }
};
// aPixels: the selection box in pixels (any corner order); aWidthUnits and
// aHeightUnits: its size in font units.
TGlyphSelectionFrame GlyphSelectionFrame(const TDoubleRect& aPixels, double aWidthUnits, double aHeightUnits,
                                         int32_t aWorkDist);

class TGlyphEditPainterBase : public TObjectEx {
public:
  TGlyphEditPainterBase();
  ~TGlyphEditPainterBase() override;
  std::string ClassName() const override { return "TGlyphEditPainterBase"; }

  // Inputs, set by the controller before every frame.
  TFontContainer* fFontContainer = nullptr;
  TVellumforgeProject* fVellumforgeProject = nullptr;
  const TBaseLayer* fLayer = nullptr;
  TVariationMetrics* fActiveMetrics = nullptr;
  TBaseGlyphLayer* fActiveLayer = nullptr;
  TBaseGlyphLayer* fMovingLayer = nullptr;
  TGlyphMode fGlyphMode = TGlyphMode::GM_None;
  double fScaleFactor = 1;
  TCoordinatePoint fScrollPos;
  bool fShowAll = true;
  int32_t fCurrentPPI = 96;
  // The line of sample text around the edited glyph, and the edited glyph's
  // offset within it in font units.
  TSmartText* fSmartText = nullptr;
  TCoordinatePoint fCurrentOffsetUnits;
  bool LayoutMode = true;
  int32_t fAlternateIndex = 0;
  // Script and language the run is shaped with; without a valid pair each
  // segment takes the first script of its tag.
  TScriptLanguageInfo fScriptLanguageInfo;
  // Drag and snap state of the running drag, or null.
  const TDragData* fDragData = nullptr;
  // The selection shown in place of the edit layer's own, or null.
  TGlyphLayerSelection* fSelection = nullptr;
  // The pen tool's contour, its rubber-band point and whether it is drawn open.
  const TContour* fUserDefinedContour = nullptr;
  TCoordinatePoint fUserDefinedContourPoint;
  bool fUserDefinedContourOpen = false;
  // The rectangle or ellipse being dragged out, the lasso being drawn and the
  // freehand drawing layer, or null.
  const TContour* fContourNewObject = nullptr;
  const TContour* fFreehandContour = nullptr;
  const TFreeDrawLayer* fFreeDrawLayer = nullptr;
  // The background image (tracing template), its lower-left corner in units
  // and its units per image pixel.
  TBitmap fBitmapBackgroundFMX;
  TCoordinatePoint fBackgroundPos;
  double fBackgroundScale = 1;
  bool fBackgroundVisible = false;
  // The text caret is in its hidden blink phase.
  bool fCaretHide = false;

  // Theme colours of the frame; Paint of the window painter fills them from
  // the style unless the light glyph background is forced.
  TAlphaColor ColorSelectFill = 0xFF4C63B1, ColorHighlightText = 0xFFFFFFFF, ColorGrayText = 0xFF808080,
              ColorOutlineFill = 0xFF000000;
  // The style's grid colour, the background without a forced light one.
  TAlphaColor ColorStyleBackground = 0xFFFFFFFF;

  // Draws one frame of aWidth by aHeight pixels on the canvas (inside a scene).
  void PaintOnCanvas(TCanvas& aCanvas);
  // Draws one frame into the bitmap through a canvas kept between frames for
  // as long as the same bitmap comes back.
  void PaintOnBitmap(TBitmap& aBitmap);
  // Rebuilds, shapes and lays out the text run; with aCompensate the run is
  // scrolled so that the edited glyph sits at the units origin. A shaping
  // failure empties the run.
  void UpdateSmartText(bool aCompensate);
  void InvalidateGlyphRun() { fOutdatedGlyphRun = true; }
  bool OutdatedGlyphRun() const { return fOutdatedGlyphRun; }
  TGlyphRun* GlyphRun() const { return fGlyphRun.get(); }
  // The pixels per font unit the run was laid out at: a frame on a
  // high-density screen lays it out in device pixels.
  double GlyphRunScale() const { return fGlyphRunScale; }
  // Divides the run offset; 1 here.
  virtual double GetScale() const { return 1.0; }

  // The text run laid out for a canvas of aWidth by aHeight pixels outside a
  // frame, as a frame would lay it out without shifting it to the edited
  // glyph: the controller looks up run positions in it.
  void LayOutSmartText(int32_t aWidth, int32_t aHeight);

  // Coordinate routines.
  TIntPoint UnitsToPixel(const TCoordinatePoint& aPoint) const;
  int32_t UnitsToPixelX(double aX) const;
  int32_t UnitsToPixelY(double aY) const;
  TCoordinatePoint PixelToUnits(const TIntPoint& aPoint) const;

  // Derived per frame.
  float DPIValueS1 = 1, DPIValueS1D5 = 1.5f;
  int32_t DPIValue2 = 2, DPIValue3 = 3, DPIValue4 = 4, DPIValue6 = 6, DPIValue8 = 8, DPIValue10 = 10,
          DPIValue12 = 12;
  int32_t MinGridPixel = 16;
  int32_t fWorkingPointHalfSize = 4;
  int32_t fIndicatorSizeDiv2 = 8;
  int32_t fWorkDist = 20;
  int32_t fWorkingPointSkewHalfSizeSmall = 2, fWorkingPointSkewHalfSizeLarge = 3;
  // Drag start and end in pixels; the caret position in pixels.
  TIntPoint fStartPoint, fEndPoint;
  TPointF fCursorPos;
  TAlphaColor fBackgroundColor = 0xFFFFFFFF, fForegroundColor = 0xFF000000;
  TAlphaColor fColorText = 0xFF000000, fColorTextSelected = 0xFFFFFFFF;
  TPointF fOrigin;
  double fItalicAngle = 0;
  TIntRect fRect;
  TDoubleRect fRectUnits;
  // Grid lines drawn in the last frame (vertical, horizontal).
  int32_t fGridLinesVertical = 0, fGridLinesHorizontal = 0;
  // The metric captions of the last frame, in drawing order.
  TLineCaptions fLastCaptions;
  // Where those captions and the information texts were drawn (pixels).
  std::vector<TIntRect> fLastCaptionRects, fLastInformationRects;
  // The anchor labels of the last frame, as drawn.
  std::vector<TAnchorLabel> fLastAnchorLabels;
  // The information texts of the last frame, top first.
  std::vector<std::string> fLastInformationTexts;
  // Indicators drawn in the last frame, per image index.
  std::array<int32_t, piIndicatorCount> fLastIndicatorCounts{};

protected:
  void PreparePaint(int32_t aWidth, int32_t aHeight);
  void PrepareDrawOptions();
  void DoPaint();
  void DrawGrid();
  void DrawWorkArea();
  void DrawGuidelines();
  void DrawMetricLines();
  // aIndicator: piMetricLocked, piMetricExpression or -1 for none.
  void DrawMetricLine(bool aVertical, int32_t aMarker, double aAngle, int32_t aPos, int aIndicator = -1);
  void DrawLayer(TBaseGlyphLayer& aLayer);
  void DrawGlyphRun();
  // Shapes each segment; a hook for tests, which raise from it.
  virtual void ShapeRun(TGlyphRun& aRun);
  void DrawPoints(TBaseGlyphLayer& aLayer);
  void DrawInformationTexts();
  void DrawSelectionFrame(TBaseGlyphLayer& aLayer);
  void DrawAnchors(TBaseGlyphLayer& aLayer);
  void DrawSquareHandle(double aX, double aY);
  void DrawRoundHandle(double aX, double aY);
  void DrawSkewHandle(double aX, double aY, int32_t aHalfWidth, int32_t aHalfHeight);
  void DrawRotationCentre(double aX, double aY);
  void DrawSnapPoint(double aX, double aY);
  void DrawMismatchPoint(double aX, double aY);
  // A circle of radius fWorkingPointHalfSize filled with aFill, outlined
  // with the current pen when aOutlined.
  void DrawCircleMarker(double aX, double aY, TAlphaColor aFill, bool aOutlined, float aOpacity = 0.8f);
  // Reference drawing.
  void DrawBackgroundImage();
  // Phase D.
  void DrawOtherMasters();
  void DrawMask();
  void DrawCompatibilityView();
  void PrepareMasterDrawOptions(const TBaseGlyphLayer& aMaster);
  // Phase E.
  void DrawColorLayerSelection();
  void DrawSelectedElements(TBaseGlyphLayer& aLayer);
  void DrawIntersections();
  void DrawValidationMarkers();
  void DrawMovingGuideline();
  void DrawMovingSideBearing();
  void DrawSnapSources();
  void DrawZoomRectangle();
  void DrawLasso();
  void DrawMeasureLine();
  void DrawConstructionPreviews();
  void DrawContourPoints(const TContour& aContour, const TPointSelection* aSelection, int32_t aElement);
  void DrawCaret();
  void DrawPlaceholder(TBaseGlyphLayer& aLayer, const TPointF& aOrigin);
  // Queues indicator aIndex centred on the pixel point; FlushIndicators
  // draws the queued images, each kind in one call.
  void DrawIndicator(int aIndex, double aX, double aY);
  void FlushIndicators();
  // The edit layer's selection in use: fSelection when set.
  TGlyphLayerSelection& EditSelection(TBaseGlyphLayer& aLayer);
  bool ColorLayerEdited() const;
  // Line through aLine clipped to the canvas rectangle in units.
  void InfiniteLineUnits(const TLineDouble& aLine, float aOpacity = 1);

  void SetLineStyleColor(TGuideLineStyle aStyle, TAlphaColor aColor);
  void Line(double aX1, double aY1, double aX2, double aY2, float aOpacity = 1);

  TCanvas* fCanvas = nullptr;
  TOutlineDrawOptions fOutlineDrawOptions;
  TOutlinePositionScaleTransformData fOutlinePositionScaleTransformData;
  TStrokeStyle fStroke;
  TAlphaColor fStrokeColor = 0xFF000000;
  std::unique_ptr<TPathData> fScratchPath;
  // Point markers, one path per kind, kept between frames for their capacity.
  std::unique_ptr<TPathData> fOnCurveMarkers, fOffCurveMarkers;
  // Queued indicator positions (top-left pixels), per image index.
  std::array<std::vector<TPathPoint>, piIndicatorCount> fIndicatorQueue;
  // The indicator images at the frame's size, made from the drawing module's.
  std::vector<TBitmap> fIndicatorImages;
  int32_t fIndicatorImageSize = 0;
  // Reused between frames for their capacity.
  std::string fTextScratch;
  std::vector<const TBaseGlyphLayer*> fLayerScratch;
  std::unique_ptr<TGlyphRun> fGlyphRun;
  bool fOutdatedGlyphRun = true;
  double fGlyphRunScale = 0;
  std::unique_ptr<TCanvas> fFrameCanvas;
  const TBitmap* fFrameCanvasBitmap = nullptr;
};

// The painter of a glyph window: frames go through a pooled bitmap into the
// window's own bitmap, which is drawn onto the paint box.
class TGlyphEditPainter : public TGlyphEditPainterBase {
public:
  explicit TGlyphEditPainter(TQscPaintBox* aPaintBox);
  ~TGlyphEditPainter() override;
  std::string ClassName() const override { return "TGlyphEditPainter"; }

  // Draws one frame and shows it with aPainter (the paint box's painter).
  // Nothing for a zoom of 0 or an empty paint box.
  void Paint(QPainter& aPainter);
  // The frame of the last Paint.
  const TBitmap& BitmapVCL() const { return fBitmapVCL; }

private:
  TQscPaintBox* fPaintBox;
  TBitmap fBitmapVCL;
};

}  // namespace vf
