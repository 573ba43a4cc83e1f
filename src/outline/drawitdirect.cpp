/*
 * Paints outlines, metrics, SVG glyphs and whole glyph runs on a canvas, and lends out reusable
 * bitmaps to paint on. Outline elements first become closed and open paths in canvas coordinates,
 * which DrawOutline paints over background and metrics; it needs the transform the paths were
 * built with, since bars and nodes are placed by it. A glyph run hands each glyph's layer a
 * changed copy of the options and its own origin. The functions that take a target bitmap draw on
 * a pooled one and copy the pixels back. The pool's list is shared between threads under its
 * mutex.
 */
#include "outline/drawitdirect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "fontdata/geometryhelpers.h"
#include "foundation/colorhelpers.h"
#include "foundation/singleton.h"
#include "outline/glyphlayer.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"

namespace vf {

// The negative y scale turns the font's upward y into the canvas's downward y: at Scale 0.5 a
// point 700 units above the baseline lands 350 canvas units above it.
TCM TOutlinePositionScaleTransformData::Matrix() const {
  TCM m = kIdentityCM;
  TranslateCM(m, Origin.X, Origin.Y);
  ScaleCM(m, Scale, -Scale);
  return m;
}

// Below a scale of 0.25 strokes thin out with the glyph; the factor 4 makes both branches meet at
// 0.25 without a jump. Scale 0.1 turns a width of 5 into 2, and a width of 2 into 0.8, which the
// lower bound lifts to 1.
double ScaledStrokeWidth(double aScale, double aWidth) {
  const double width = aScale < 0.25 ? aScale * 4 * aWidth : aWidth;
  return std::max(width, 1.0);
}

namespace {

TPointF CanvasPoint(const TOutlinePositionScaleTransformData& aTransform, double aX, double aY) {
  return TransMatrixToPointF({aX, aY}, aTransform.Matrix());
}

void FillRect(TCanvas& aCanvas, double aLeft, double aTop, double aRight, double aBottom, TAlphaColor aColor,
              float aOpacity = 1) {
  TPathData path;
  path.AddRectangle(static_cast<float>(aLeft), static_cast<float>(aTop), static_cast<float>(aRight),
                    static_cast<float>(aBottom));
  aCanvas.FillPath(path, TFillRule::frNonZero, aColor, aOpacity);
}

void DrawLine(TCanvas& aCanvas, const TPointF& a, const TPointF& b, TAlphaColor aColor, float aThickness) {
  TPathData path;
  path.MoveTo(a.X, a.Y);
  path.LineTo(b.X, b.Y);
  aCanvas.StrokePath(path, {aThickness, TStrokeCap::scRound, TStrokeJoin::sjRound}, aColor);
}

// A rectangle as a closed path, each corner moved by the shear about aPivot.
void AddSkewedRectangle(TPathData& aPath, double aLeft, double aTop, double aRight, double aBottom,
                        const TPointF& aPivot, double aShear) {
  auto corner = [&](double x, double y, bool first) {
    // Points at the pivot's height stay put and others slide in proportion to their distance from
    // it: with a shear of -0.2, a corner 100 above the pivot has y - aPivot.Y = -100 and moves 20
    // to the right.
    const float sx = static_cast<float>(x + aShear * (y - aPivot.Y));
    if (first)
      aPath.MoveTo(sx, static_cast<float>(y));
    else
      aPath.LineTo(sx, static_cast<float>(y));
  };
  corner(aLeft, aTop, true);
  corner(aRight, aTop, false);
  corner(aRight, aBottom, false);
  corner(aLeft, aBottom, false);
  aPath.ClosePath();
}

void DrawPaths(TCanvas& aCanvas, const TPathData& aClosed, const TPathData& aOpen,
               const TOutlinePositionScaleTransformData& aTransform, const TOutlineDrawOptions& o) {
  // In this mode the fill colour is stroked along both kinds of contour instead of filling them,
  // whether or not EditMode is set.
  if (o.GlyphOutlineMode == TGlyphOutlineMode::gomFMX_OpenContours) {
    if (o.FillOutline) {
      const TStrokeStyle style{static_cast<float>(ScaledStrokeWidth(aTransform.Scale, o.StrokeWidth))};
      aCanvas.StrokePath(aClosed, style, o.FillColor);
      aCanvas.StrokePath(aOpen, style, o.FillColor);
    }
  } else {
    const TFillRule rule =
        o.GlyphOutlineMode == TGlyphOutlineMode::gomFMX_Alternate ? TFillRule::frEvenOdd : TFillRule::frNonZero;
    if (o.FillOutline) {
      aCanvas.FillPath(aClosed, rule, o.FillColor);
      // Open contours are filled only while editing with ocmClose; otherwise they appear at most
      // as the line drawn below, which also needs EditMode.
      if (o.EditMode && o.OpenContourMode == TOpenContourMode::ocmClose) aCanvas.FillPath(aOpen, rule, o.FillColor);
    }
  }
  if (o.DrawLine) {
    const TStrokeStyle style{static_cast<float>(ScaledStrokeWidth(aTransform.Scale, o.PenWidth))};
    aCanvas.StrokePath(aClosed, style, o.LineColor);
    if (o.EditMode) aCanvas.StrokePath(aOpen, style, o.LineColor);
  }
}

// aPosition is the upper edge in font units and the thickness extends downwards: position -100 and
// thickness 50 cover -100 to -150. The corners are sorted because the flipped y axis, or a
// negative advance, would otherwise swap the edges.
void DrawBar(TCanvas& aCanvas, const TOutlinePositionScaleTransformData& aTransform, const TOutlineDrawOptions& o,
             int32_t aPosition, int32_t aThickness) {
  const TPointF a = CanvasPoint(aTransform, 0, aPosition);
  const TPointF b = CanvasPoint(aTransform, o.AdvanceWidth, aPosition - aThickness);
  FillRect(aCanvas, std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y), o.LineColor);
}

void DrawNodes(TCanvas& aCanvas, const TOutlineElements& aElements,
               const TOutlinePositionScaleTransformData& aTransform, const TOutlineDrawOptions& o) {
  const TCM m = aTransform.Matrix();
  TPathData nodes;
  for (int32_t i = 0; i < aElements.Count(); ++i) {
    const TOutlinePath* path = aElements[i]->AsPath();
    if (!path) continue;
    const TContour& c = path->Contour();
    for (int32_t k = 0; k < c.Count(); ++k) {
      const TPointF p = TransMatrixToPointF(c[k]->Coordinate, m);
      // The radius is added after the transform, so nodes keep their size on the canvas at any
      // zoom.
      const float r = c[k]->OnCurve ? o.NodeRadiusOn : o.NodeRadiusOff;
      nodes.AddEllipse(p.X - r, p.Y - r, p.X + r, p.Y + r);
    }
  }
  aCanvas.FillPath(nodes, TFillRule::frNonZero, o.NodeColor);
}

}  // namespace

// A tag colour of 0 means no tag. With IncludeLayerTag the glyph tag takes the left half and the
// layer tag the right; without it the glyph tag takes the full width and the layer tag is ignored.
// Tags come after Clear, which would wipe them out.
void DrawBackgroundAndTags(TCanvas& aCanvas, const TOutlineDrawOptions& o) {
  const double w = aCanvas.Width(), h = aCanvas.Height();
  if (o.FillBackground) aCanvas.Clear(o.BackgroundColor);
  if (o.IncludeLayerTag) {
    if (o.GlyphTagColor != 0) FillRect(aCanvas, 0, 0, w / 2, h, o.GlyphTagColor);
    if (o.LayerTagColor != 0) FillRect(aCanvas, w / 2, 0, w, h, o.LayerTagColor);
  } else if (o.GlyphTagColor != 0) {
    FillRect(aCanvas, 0, 0, w, h, o.GlyphTagColor);
  }
}

void DrawMetricsShading(TCanvas& aCanvas, const TOutlinePositionScaleTransformData& aTransform,
                        const TOutlineDrawOptions& o) {
  if (!o.ShowMetrics) return;
  const TPointF p = CanvasPoint(aTransform, o.SlantOffset, 0);
  const TPointF p2 = CanvasPoint(aTransform, double(o.SlantOffset) + o.AdvanceWidth, 0);
  const double left = 0, top = 0, right = aCanvas.Width(), bottom = aCanvas.Height();
  // Canvas y grows downwards, so a negative (right-leaning) italic angle moves
  // the shading to the right above the baseline.
  const double shear = std::tan(o.SlantAngle * std::numbers::pi / 180);
  TPathData shading;
  // The 50000 beyond the canvas keeps the far edge out of sight when the shear slides it inwards.
  // Both shaded areas use the same pivot, so their inner edges run parallel and cross the baseline
  // exactly at the origin and at the advance width.
  AddSkewedRectangle(shading, left - 50000, top, p.X, bottom, p, shear);
  if (o.AdvanceWidth != 0) {
    AddSkewedRectangle(shading, p2.X, top, right + 50000, bottom, p, shear);
    aCanvas.FillPath(shading, TFillRule::frNonZero, AddToColorChannels(o.BackgroundColor, -30), 0.4f);
  } else {
    // With no advance there is no glyph area to leave clear, so the whole canvas gets a faint tint
    // and a thin slanted line marks the origin.
    FillRect(aCanvas, left, top, right, bottom, o.LineColor, 0.04f);
    aCanvas.StrokePath(shading, {0.1f, TStrokeCap::scRound, TStrokeJoin::sjRound}, o.LineColor);
  }
  DrawLine(aCanvas, {static_cast<float>(left), p.Y}, {static_cast<float>(right), p.Y}, o.LineColor, 0.1f);
}

void DrawOutline(TCanvas& aCanvas, const TOutlineElements& aElements, const TPathData& aPathDataClosed,
                 const TOutlinePositionScaleTransformData& aTransform, const TOutlineDrawOptions& aOptions,
                 const TPathData& aPathDataOpen) {
  const TOutlineDrawOptions& o = aOptions;
  // The mode is checked before anything is painted, so a bad value throws without leaving a
  // half-drawn canvas, even when the canvas has no size.
  if (o.GlyphOutlineMode != TGlyphOutlineMode::gomFMX_Winding &&
      o.GlyphOutlineMode != TGlyphOutlineMode::gomFMX_Alternate &&
      o.GlyphOutlineMode != TGlyphOutlineMode::gomFMX_OpenContours)
    throw EDirectDrawingError("Invalid GlyphOutlineMode");
  if (aCanvas.Width() == 0 || aCanvas.Height() == 0) return;
  TCanvasScene scene(aCanvas);
  if (!scene.Begun()) return;
  DrawBackgroundAndTags(aCanvas, o);
  DrawMetricsShading(aCanvas, aTransform, o);
  // The order of these calls is the stacking order: bars cover the glyph, and nodes cover both.
  DrawPaths(aCanvas, aPathDataClosed, aPathDataOpen, aTransform, o);
  if (o.ShowUnderline) DrawBar(aCanvas, aTransform, o, o.UnderlinePosition, o.UnderlineThickness);
  if (o.ShowStrikethrough) DrawBar(aCanvas, aTransform, o, o.StrikethroughPosition, o.StrikethroughSize);
  if (o.ShowNodes) DrawNodes(aCanvas, aElements, aTransform, o);
}

void DrawOutlineElements(TCanvas& aCanvas, const TOutlineElements& aElements,
                         const TOutlinePositionScaleTransformData& aTransform, const TOutlineDrawOptions& aOptions) {
  // The paths are kept per thread for their capacity (a nested call, should
  // drawing ever draw an outline, takes fresh ones).
  thread_local TPathData keptClosed, keptOpen;
  thread_local bool inUse = false;
  TPathData freshClosed, freshOpen;
  const bool reuse = !inUse;
  TPathData& closed = reuse ? keptClosed : freshClosed;
  TPathData& open = reuse ? keptOpen : freshOpen;
  // Releasing in a destructor matters because DrawOutline can throw; a flag left set would keep
  // this thread from ever using its kept paths again. A nested call has fReuse false and leaves
  // the outer call's flag alone.
  struct TRelease {
    bool fReuse;
    ~TRelease() {
      if (fReuse) inUse = false;
    }
  } release{reuse};
  if (reuse) {
    inUse = true;
    // The kept paths still hold the outline of the previous call.
    closed.Clear();
    open.Clear();
  }
  aElements.AddToPath(closed, open, aTransform.Matrix(), aOptions);
  DrawOutline(aCanvas, aElements, closed, aTransform, aOptions, open);
}

void DrawSelectedElements(TCanvas& aCanvas, const TOutlineElements& aElements,
                          const TElementIndexSelection& aSelection, const TOutlinePositionScaleTransformData& aTransform,
                          const TOutlineDrawOptions& aOptions) {
  TPathData closed, open;
  const TCM m = aTransform.Matrix();
  for (int32_t i = 0; i < aSelection.Count(); ++i) {
    const int32_t index = aSelection.ElementIndex(i);
    // Indices that no longer fit the element list are skipped, so a selection may outlast a change
    // to the outline.
    if (aElements.ValidIndex(index)) aElements[index]->AddToPath(closed, open, m, aOptions);
  }
  DrawOutline(aCanvas, aElements, closed, aTransform, aOptions, open);
}

void DrawBackgroundAndMetrics(TCanvas& aCanvas, const TOutlinePositionScaleTransformData& aTransform,
                              const TOutlineDrawOptions& aOptions) {
  TCanvasScene scene(aCanvas);
  if (!scene.Begun()) return;
  DrawBackgroundAndTags(aCanvas, aOptions);
  DrawMetricsShading(aCanvas, aTransform, aOptions);
}

// False means that the scene did not begin or that the canvas did not draw the document; in the
// second case background and metrics are already painted.
bool DrawSvgColorGlyph(TCanvas& aCanvas, const std::string& aDocument, double aViewportSize,
                       const TOutlinePositionScaleTransformData& aTransform, const TOutlineDrawOptions& aOptions) {
  TCanvasScene scene(aCanvas);
  if (!scene.Begun()) return false;
  DrawBackgroundAndTags(aCanvas, aOptions);
  DrawMetricsShading(aCanvas, aTransform, aOptions);
  return aCanvas.DrawSvgDocument(aDocument, static_cast<float>(aViewportSize), static_cast<float>(aTransform.Scale),
                                 aTransform.Origin.X, aTransform.Origin.Y);
}

void DrawLayerOnVclBitmap(TBitmap& aBitmap, TBaseGlyphLayer& aLayer, const TOutlineDrawOptions& aOptions,
                          const TOutlinePositionScaleTransformData& aTransform) {
  if (aBitmap.IsEmpty()) return;
  TPooledBitmap pooled(aBitmap.Width(), aBitmap.Height());
  // Without a background fill the old pixels have to be brought over first, because the whole
  // pooled bitmap is copied back at the end and would replace them with whatever it held.
  if (!aOptions.FillBackground) CopyBitmapPixels(aBitmap, pooled.Bitmap(), true);
  {
    // The inner block destroys the canvas before the pixels are read back.
    std::unique_ptr<TCanvas> canvas = CreateCanvas(pooled.Bitmap());
    aLayer.DrawOnBitmap(*canvas, aOptions, aTransform);
  }
  CopyBitmapPixels(aBitmap, pooled.Bitmap(), false);
}

// Returns how many glyphs were handled, which is fewer than the run holds when the time budget
// ends it early. Line breaks and glyphs without a layer are counted too, though nothing is drawn
// for them.
int32_t RenderGlyphRun(TCanvas& aCanvas, const TDrawGlyphRun& aRun, const TGlyphPositioningList* aHighlight,
                       const TGlyphRunColors& aColors, const TOutlineDrawOptions& aOptions, double aScale,
                       std::chrono::milliseconds aTimeBudget) {
  if (aCanvas.Width() == 0 || aCanvas.Height() == 0) return 0;
  const auto start = std::chrono::steady_clock::now();
  TCanvasScene scene(aCanvas);
  if (!scene.Begun()) return 0;
  DrawBackgroundAndTags(aCanvas, aOptions);
  // The background and tags cover the whole canvas once; a glyph drawing them
  // again would wipe out the glyphs before it.
  TOutlineDrawOptions options = aOptions;
  options.FillBackground = false;
  options.GlyphTagColor = 0;
  options.LayerTagColor = 0;
  TOutlinePositionScaleTransformData transform;
  transform.Scale = aScale;
  int32_t count = 0;
  for (int32_t s = 0; s < aRun.SegmentCount(); ++s) {
    const TDrawRunSegmentMetrics metrics = aRun.SegmentMetrics(s);
    if (aRun.Underline()) {
      // Each glyph draws the bar over its own advance width, so the pieces add up to a line along
      // the segment. Thickness and position are set anew for each segment because its metrics may
      // differ.
      options.ShowUnderline = true;
      options.UnderlineThickness = metrics.UnderlineThickness;
      options.UnderlinePosition = metrics.UnderlinePosition;
    }
    if (aRun.StrikeThrough()) {
      options.ShowStrikethrough = true;
      options.StrikethroughSize = metrics.StrikeoutSize;
      options.StrikethroughPosition = metrics.StrikeoutPosition;
    }
    transform.Layer = aRun.SegmentLayer(s);
    for (int32_t i = 0; i < aRun.GlyphCount(s); ++i) {
      const TDrawRunGlyph glyph = aRun.Glyph(s, i);
      options.AdvanceWidth = glyph.AdvanceWidth;
      if (!aColors.UseOptionsColor) {
        const bool highlighted =
            aHighlight && std::find(aHighlight->begin(), aHighlight->end(), glyph.Positioning) != aHighlight->end();
        // Highlighting wins over the other colours, and marks and bases are told apart only when
        // DistinguishMarks is set: a highlighted mark gets HighlightColor, a plain one MarkColor
        // or, without the distinction, TextColor.
        options.FillColor = highlighted                ? aColors.HighlightColor
                            : !aColors.DistinguishMarks ? aColors.TextColor
                            : glyph.ActsAsMark          ? aColors.MarkColor
                                                        : aColors.BaseColor;
      }
      transform.Origin = glyph.DrawPos;
      if (!glyph.IsNewLine && glyph.Layer) glyph.Layer->DrawOnBitmap(aCanvas, options, transform);
      ++count;
      // The clock counts only once more than kGlyphRunMinGlyphs glyphs are done, so even a very
      // slow run shows its beginning.
      if (count > kGlyphRunMinGlyphs && std::chrono::steady_clock::now() - start > aTimeBudget) return count;
    }
  }
  return count;
}

int32_t DrawGlyphRunOnBitmap(TBitmap& aBitmap, const TDrawGlyphRun& aRun, const TGlyphPositioningList* aHighlight,
                             const TGlyphRunColors& aColors, const TOutlineDrawOptions& aOptions, double aScale) {
  if (aBitmap.IsEmpty()) return 0;
  TPooledBitmap pooled(aBitmap.Width(), aBitmap.Height());
  if (!aOptions.FillBackground) CopyBitmapPixels(aBitmap, pooled.Bitmap(), true);
  int32_t count = 0;
  {
    std::unique_ptr<TCanvas> canvas = CreateCanvas(pooled.Bitmap());
    count = RenderGlyphRun(*canvas, aRun, aHighlight, aColors, aOptions, aScale);
  }
  // A run cut short by its time budget is copied back as well, with the glyphs drawn up to then.
  CopyBitmapPixels(aBitmap, pooled.Bitmap(), false);
  return count;
}

// An empty source gives false and leaves the target untouched. Otherwise the target takes the
// source's size; since whole source rows are copied byte by byte, both bitmaps need the same pixel
// layout.
bool CopyBitmapPixels(TBitmap& aWindowBitmap, TBitmap& aDrawingBitmap, bool aToDrawingBitmap) {
  const TBitmap& source = aToDrawingBitmap ? aWindowBitmap : aDrawingBitmap;
  TBitmap& target = aToDrawingBitmap ? aDrawingBitmap : aWindowBitmap;
  if (source.IsEmpty()) return false;
  if (&source == &target) return true;
  if (target.Width() != source.Width() || target.Height() != source.Height())
    target.SetSize(source.Width(), source.Height());
  // Rows are looked up one at a time, so the two bitmaps need not store them in the same order or
  // without gaps.
  for (int32_t row = 0; row < source.Height(); ++row)
    std::memcpy(target.ScanLine(row), source.ScanLine(row), static_cast<size_t>(source.BytesPerLine()));
  return true;
}

// A rectangle without positive width and height, or an empty bitmap, draws nothing.
void StretchDrawBitmap(TCanvas& aCanvas, const TDoubleRect& aRect, const TBitmap& aBitmap) {
  if (aRect.Width() <= 0 || aRect.Height() <= 0 || aBitmap.IsEmpty()) return;
  TCanvasScene scene(aCanvas);
  if (!scene.Begun()) return;
  aCanvas.DrawBitmap(aBitmap, static_cast<float>(aRect.Left), static_cast<float>(aRect.Top),
                     static_cast<float>(aRect.Right), static_cast<float>(aRect.Bottom), true);
}

// Runs canvas creation, clearing, filling, stroking and pixel copying in both directions once on
// throwaway bitmaps, so that any set-up these do on first use is done before real drawing. The
// result is discarded.
void WarmUpDirectDrawing() {
  TBitmap vcl(10, 10);
  TBitmap fmx(10, 10);
  {
    std::unique_ptr<TCanvas> canvas = CreateCanvas(fmx);
    TCanvasScene scene(*canvas);
    if (scene.Begun()) {
      canvas->Clear(0xFF0000FF);
      TPathData ellipse;
      ellipse.AddEllipse(2, 2, 8, 8);
      canvas->FillPath(ellipse, TFillRule::frNonZero, 0xFFFFFFFF);
      canvas->StrokePath(ellipse, {2.5f}, 0xFFFF0000);
    }
  }
  CopyBitmapPixels(vcl, fmx, false);
  CopyBitmapPixels(vcl, fmx, true);
}

// Moves the rectangle up and left without resizing it: thickness 3 turns 10, 10, 20, 20 into 8.5,
// 8.5, 18.5, 18.5.
TDoubleRect OffsetRectByHalfThickness(const TDoubleRect& aRect, double aThickness) {
  const double d = aThickness / 2;
  return {aRect.Left - d, aRect.Top - d, aRect.Right - d, aRect.Bottom - d};
}

TPointF OffsetPointByHalfThickness(const TPointF& aPoint, double aThickness) {
  const float d = static_cast<float>(aThickness / 2);
  return {aPoint.X - d, aPoint.Y - d};
}

// --- bitmap pool

bool TBitmapPoolObject::UnlockBitmap(const TBitmap* aBitmap) {
  if (aBitmap != fBitmap.get()) return false;
  fLocked = false;
  return true;
}

// The caller must hold fLock. The list runs from most to least recently lent, and nullptr tells
// the caller to create a bitmap: either the pool still has room or every entry is locked.
TBitmap* TBitmapPool::FindAvailableBitmap(int32_t aWidth, int32_t aHeight) {
  const auto toFront = [this](size_t aIndex) {
    // Brings one entry to the front and keeps the others in order: index 2 of A, B, C, D gives C,
    // A, B, D.
    std::rotate(fList.begin(), fList.begin() + static_cast<std::ptrdiff_t>(aIndex),
                fList.begin() + static_cast<std::ptrdiff_t>(aIndex) + 1);
    return fList.front()->LockBitmap();
  };
  // Trims an overfull pool from the least recently lent end, sparing locked entries. It stops one
  // below the limit: with a limit of 4 and 6 free entries, 3 remain. Going backwards keeps the
  // indices still to be visited valid after an erase.
  if (static_cast<int32_t>(fList.size()) > fMaxPoolSize)
    for (size_t i = fList.size(); i-- > 0;)
      if (fList[i]->Available() && static_cast<int32_t>(fList.size()) >= fMaxPoolSize)
        fList.erase(fList.begin() + static_cast<std::ptrdiff_t>(i));
  for (size_t i = 0; i < fList.size(); ++i)
    if (fList[i]->Available() && fList[i]->HasSize(aWidth, aHeight)) return toFront(i);
  if (static_cast<int32_t>(fList.size()) < fMaxPoolSize) return nullptr;
  // A full pool resizes its least recently lent free bitmap instead of growing.
  for (size_t i = fList.size(); i-- > 0;)
    if (fList[i]->Available()) {
      fList[i]->SetSize(aWidth, aHeight);
      return toFront(i);
    }
  return nullptr;
}

TBitmap* TBitmapPool::LockBitmapBySize(int32_t aWidth, int32_t aHeight) {
  {
    std::lock_guard<std::mutex> guard(fLock);
    if (TBitmap* bitmap = FindAvailableBitmap(aWidth, aHeight)) return bitmap;
  }
  // Created outside the mutex, so that allocating a large bitmap does not hold up other threads.
  // Threads that miss at the same time may push the pool over its limit; a later request trims it.
  auto created = std::make_unique<TBitmapPoolObject>(aWidth, aHeight);
  std::lock_guard<std::mutex> guard(fLock);
  // Locked before it enters the list, so no other thread can find it free. The returned pointer
  // survives reordering, because the list moves the owning pointers and not the bitmaps.
  TBitmap* bitmap = created->LockBitmap();
  fList.insert(fList.begin(), std::move(created));
  return bitmap;
}

// A bitmap the pool does not own is ignored. Nothing is freed here; surplus entries go at a later
// request.
void TBitmapPool::UnlockBitmap(const TBitmap* aBitmap) {
  std::lock_guard<std::mutex> guard(fLock);
  for (const auto& object : fList)
    if (object->UnlockBitmap(aBitmap)) return;
}

int32_t TBitmapPool::Count() const {
  std::lock_guard<std::mutex> guard(fLock);
  return static_cast<int32_t>(fList.size());
}

// Only a snapshot: another thread may lock or release a bitmap as soon as the mutex is let go.
int32_t TBitmapPool::AvailableCount() const {
  std::lock_guard<std::mutex> guard(fLock);
  return static_cast<int32_t>(std::count_if(fList.begin(), fList.end(), [](const auto& o) { return o->Available(); }));
}

TBitmapPool& BitmapPool() { return TSingleton<TBitmapPool>::Instance(); }

// --- outline drawing

void TOutlineBase::DrawOnBitmap(TCanvas& aCanvas, const TOutlineDrawOptions& aOutlineDrawOptions,
                                const TOutlinePositionScaleTransformData& aTransform) {
  DrawOutlineElements(aCanvas, *Built(), aTransform, aOutlineDrawOptions);
}

}  // namespace vf
