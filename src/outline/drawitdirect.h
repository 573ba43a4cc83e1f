// Direct drawing of outlines and glyph layers into bitmaps through the
// platform canvas, and the pool of reusable bitmaps the drawing brackets use.
//
// Font units map to canvas pixels by the position and scale transform:
// canvas x = Origin.X + Scale * x, canvas y = Origin.Y - Scale * y.
//
// Drawing may run on worker threads as well as on the main thread. Only the
// pool is shared: its list is touched under its lock, and a bitmap handed out
// by it belongs to one caller until given back.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"
#include "foundation/objectex.h"
#include "platform/drawing.h"

namespace vf {

class TBaseLayer;
class TBaseGlyphLayer;
class TOutlineElements;
class TElementIndexSelection;
class TGlyphPositioning;

class EDirectDrawingError : public Exception {
  using Exception::Exception;
};

struct TOutlinePositionScaleTransformData {
  const TBaseLayer* Layer = nullptr;  // the design-space layer the glyphs are drawn at
  TPointF Origin;                     // canvas position of the glyph origin
  double Scale = 1;                   // pixels per font unit
  TCM Matrix() const;
};

struct TGlyphRunColors {
  bool DistinguishMarks = false;
  TAlphaColor TextColor = 0xFF000000, HighlightColor = 0xFFFF0000, BaseColor = 0xFF000000, MarkColor = 0xFF0000FF;
  bool UseOptionsColor = false;
};

// One glyph of a shaped run as the drawing reads it.
struct TDrawRunGlyph {
  const TGlyphPositioning* Positioning = nullptr;  // identifies the glyph for the highlight list
  int32_t AdvanceWidth = 0;                        // the glyph's advance plus its positioned x advance
  bool ActsAsMark = false;
  TPointF DrawPos;                           // canvas position of the glyph origin
  TBaseGlyphLayer* Layer = nullptr;          // the layer to draw; nullptr draws nothing
  bool IsNewLine = false;
};

struct TDrawRunSegmentMetrics {
  int32_t UnderlineThickness = 0, UnderlinePosition = 0;
  int32_t StrikeoutSize = 0, StrikeoutPosition = 0;
};

// A shaped glyph run as the drawing reads it: its script segments in order,
// each with its design-space layer, font metrics and glyphs. The shaping
// engine's run implements it.
class TDrawGlyphRun {
public:
  virtual ~TDrawGlyphRun() = default;
  virtual bool Underline() const = 0;
  virtual bool StrikeThrough() const = 0;
  virtual int32_t SegmentCount() const = 0;
  virtual const TBaseLayer* SegmentLayer(int32_t aSegment) const = 0;
  virtual TDrawRunSegmentMetrics SegmentMetrics(int32_t aSegment) const = 0;
  virtual int32_t GlyphCount(int32_t aSegment) const = 0;
  virtual TDrawRunGlyph Glyph(int32_t aSegment, int32_t aIndex) const = 0;
};

// Glyph records referred to, not owned (highlights, selections).
class TGlyphPositioningList : public std::vector<const TGlyphPositioning*> {
public:
  using std::vector<const TGlyphPositioning*>::vector;
  // Each record of the other list removed when present, else appended (a
  // toggle, as selections use it).
  void Merge(const TGlyphPositioningList& aOtherList) {
    for (const TGlyphPositioning* p : aOtherList) {
      auto it = std::find(begin(), end(), p);
      if (it != end())
        erase(it);
      else
        push_back(p);
    }
  }
};

// A run stops once more than kGlyphRunMinGlyphs glyphs were drawn and the
// time budget has passed, so short runs always complete.
constexpr int32_t kGlyphRunMinGlyphs = 200;
constexpr std::chrono::milliseconds kGlyphRunTimeBudget{1000};

// Draws the run on the canvas: background and tags once, then every glyph at
// its own position, coloured by aColors (highlighted ones, marks and bases).
// Answers the number of glyphs handled (0 on a canvas without pixels).
int32_t RenderGlyphRun(TCanvas& aCanvas, const TDrawGlyphRun& aRun, const TGlyphPositioningList* aHighlight,
                       const TGlyphRunColors& aColors, const TOutlineDrawOptions& aOptions, double aScale,
                       std::chrono::milliseconds aTimeBudget = kGlyphRunTimeBudget);
// The same onto a bitmap through a pooled bitmap, over the bitmap's pixels
// unless the options fill the background.
int32_t DrawGlyphRunOnBitmap(TBitmap& aBitmap, const TDrawGlyphRun& aRun, const TGlyphPositioningList* aHighlight,
                             const TGlyphRunColors& aColors, const TOutlineDrawOptions& aOptions, double aScale);

// A pen or stroke width at a scale: shrunk with small scales, never below one pixel.
double ScaledStrokeWidth(double aScale, double aWidth);

// Draws the outline of all elements (DrawOutline).
void DrawOutlineElements(TCanvas& aCanvas, const TOutlineElements& aElements,
                         const TOutlinePositionScaleTransformData& aTransform, const TOutlineDrawOptions& aOptions);
// The same for the listed elements only; indexes outside the list are skipped.
void DrawSelectedElements(TCanvas& aCanvas, const TOutlineElements& aElements,
                          const TElementIndexSelection& aSelection, const TOutlinePositionScaleTransformData& aTransform,
                          const TOutlineDrawOptions& aOptions);
// Paints one outline: background and tags, metrics shading, the filled and
// stroked paths, underline and strikethrough bars, nodes. Raises
// EDirectDrawingError "Invalid GlyphOutlineMode" for a mode that is not one
// of the three drawing modes; draws nothing on a canvas without pixels.
void DrawOutline(TCanvas& aCanvas, const TOutlineElements& aElements, const TPathData& aPathDataClosed,
                 const TOutlinePositionScaleTransformData& aTransform, const TOutlineDrawOptions& aOptions,
                 const TPathData& aPathDataOpen);
// Only background, tags and metrics shading (a colour glyph without layers).
void DrawBackgroundAndMetrics(TCanvas& aCanvas, const TOutlinePositionScaleTransformData& aTransform,
                              const TOutlineDrawOptions& aOptions);
void DrawBackgroundAndTags(TCanvas& aCanvas, const TOutlineDrawOptions& aOptions);
void DrawMetricsShading(TCanvas& aCanvas, const TOutlinePositionScaleTransformData& aTransform,
                        const TOutlineDrawOptions& aOptions);

// Background, tags, metrics shading and an SVG colour glyph document in a
// square viewport of aViewportSize font units (the units per em), scaled and
// placed by the transform. False when the document was not drawn: the canvas
// draws no SVG, or it refused the document (see TCanvas::DrawSvgDocument).
bool DrawSvgColorGlyph(TCanvas& aCanvas, const std::string& aDocument, double aViewportSize,
                       const TOutlinePositionScaleTransformData& aTransform, const TOutlineDrawOptions& aOptions);

// Draws a layer onto a bitmap through a pooled bitmap of the same size; over
// the bitmap's pixels unless the options fill the background.
void DrawLayerOnVclBitmap(TBitmap& aBitmap, TBaseGlyphLayer& aLayer, const TOutlineDrawOptions& aOptions,
                          const TOutlinePositionScaleTransformData& aTransform);

// Copies the pixels row by row between a window's bitmap and a drawing
// bitmap, the target taking the source's size; aToDrawingBitmap copies the
// window's pixels into the drawing bitmap. False (nothing copied) for a
// source without pixels.
bool CopyBitmapPixels(TBitmap& aWindowBitmap, TBitmap& aDrawingBitmap, bool aToDrawingBitmap);
// The whole bitmap scaled into the rectangle (canvas pixels); nothing for an empty rectangle.
void StretchDrawBitmap(TCanvas& aCanvas, const TDoubleRect& aRect, const TBitmap& aBitmap);
// Draws once into small bitmaps, so that the first real drawing does not pay the set-up cost.
void WarmUpDirectDrawing();

// Moved left and up by half the thickness, so thin strokes fall on pixel centres.
TDoubleRect OffsetRectByHalfThickness(const TDoubleRect& aRect, double aThickness);
TPointF OffsetPointByHalfThickness(const TPointF& aPoint, double aThickness);

class TBitmapPoolObject : public TObjectEx {
public:
  TBitmapPoolObject(int32_t aWidth, int32_t aHeight) : fBitmap(std::make_unique<TBitmap>(aWidth, aHeight)) {}
  std::string ClassName() const override { return "TBitmapPoolObject"; }
  bool Available() const { return !fLocked; }
  bool HasSize(int32_t aWidth, int32_t aHeight) const {
    return fBitmap->Width() == aWidth && fBitmap->Height() == aHeight;
  }
  TBitmap* LockBitmap() {
    fLocked = true;
    return fBitmap.get();
  }
  // True when aBitmap is this object's bitmap (it is then available again).
  bool UnlockBitmap(const TBitmap* aBitmap);
  void SetSize(int32_t aWidth, int32_t aHeight) { fBitmap->SetSize(aWidth, aHeight); }

private:
  bool fLocked = false;
  std::unique_ptr<TBitmap> fBitmap;
};

// Bitmaps reused by exact size, most recently used first; at most
// fMaxPoolSize idle ones are kept.
class TBitmapPool : public TObjectEx {
public:
  std::string ClassName() const override { return "TBitmapPool"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EDirectDrawingError>(); }
  // A bitmap of exactly that size for the caller's exclusive use, cleared
  // only when it is new. Raises std::invalid_argument for an invalid size.
  TBitmap* LockBitmapBySize(int32_t aWidth, int32_t aHeight);
  // Gives a bitmap back; bitmaps not from the pool are ignored.
  void UnlockBitmap(const TBitmap* aBitmap);
  int32_t Count() const;
  int32_t AvailableCount() const;

  static constexpr int32_t fMaxPoolSize = 4;

private:
  TBitmap* FindAvailableBitmap(int32_t aWidth, int32_t aHeight);
  mutable std::mutex fLock;
  std::vector<std::unique_ptr<TBitmapPoolObject>> fList;
};

// The process-wide pool.
TBitmapPool& BitmapPool();

// A pooled bitmap held for one drawing bracket.
class TPooledBitmap {
public:
  TPooledBitmap(int32_t aWidth, int32_t aHeight) : fBitmap(BitmapPool().LockBitmapBySize(aWidth, aHeight)) {}
  ~TPooledBitmap() { BitmapPool().UnlockBitmap(fBitmap); }
  TPooledBitmap(const TPooledBitmap&) = delete;
  TPooledBitmap& operator=(const TPooledBitmap&) = delete;
  TBitmap& Bitmap() const { return *fBitmap; }

private:
  TBitmap* fBitmap;
};

}  // namespace vf
