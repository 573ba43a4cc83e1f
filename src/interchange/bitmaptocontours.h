// The raster tracer: a picture into quadratic glyph contours. The source is
// scaled by the resize factor, reduced to ink and paper by a grey threshold,
// optionally smoothed, its ink grown or shrunk, and the edges of the ink
// pixels are followed into closed polygons (ink on the right: outer edges
// clockwise on the image, holes the other way). Pixel mode keeps those
// polygons; trace mode fits quadratic curves through them. The contours are
// then scaled by the multiplier into font units and placed by the chosen
// reference point.
//
// Budget. The working grid holds one integer per pixel of the scaled image,
// which may hold at most kMaxTracePixels pixels; the polygons may hold at
// most kMaxTracedPoints points in kMaxTracedContours contours. A larger image
// or one with more edges is refused with an error, as is any failure inside
// the run ("Image is too complex. The operation is cancelled."); the job then
// ends in the error state and its contours are not to be used. The curve
// search steps at most 1000 times per polygon point and moves forward along
// the curve, so fitting costs a bounded multiple of the polygon points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/integerlist.h"
#include "interchange/interchangeformats.h"

namespace vf {

class ETraceError : public Exception { using Exception::Exception; };

inline constexpr const char* kImageTooComplexText = "Image is too complex. The operation is cancelled.";

class TBitmapTracer final : public TBitmapToContours {
public:
  // The tracing dialog's cap (about 220 MiB of 32-bit pixels) with room for
  // its rounding of the resize factor.
  static constexpr int64_t kMaxTracePixels = int64_t{72} << 20;
  static constexpr int64_t kMaxTracedPoints = int64_t{1} << 25;
  static constexpr int64_t kMaxTracedContours = int64_t{1} << 20;
  // Traced polygons with fewer points are dropped (trace mode).
  static constexpr int32_t kMinimumPointsInContour = 6;

  TBitmapTracer(TBitmap aBitmap, const TBitmapTraceOptions& aOptions);
  ~TBitmapTracer() override { TerminateAndWait(); }

  void Init() override;
  void Perform() override;
  const TBitmap& PreviewContours() override;
  void ExecuteWithoutMultiThreadingEx() override;

  // The scaled size; 0 by 0 until Init, and when the image scales to nothing.
  int32_t WorkingWidth() const { return fWidth; }
  int32_t WorkingHeight() const { return fHeight; }

private:
  using TPolygon = std::vector<TIntPoint>;

  // The source scaled into a grid of grey levels (nothing when it scales to
  // nothing); aError takes what stops it.
  std::unique_ptr<TDynamicIntegerArray> ReadGrid(int32_t& aWidth, int32_t& aHeight, std::string& aError) const;
  void Threshold(TDynamicIntegerArray& aGrid) const;
  void Smooth(TDynamicIntegerArray& aGrid) const;
  void InkFilter(TDynamicIntegerArray& aGrid) const;
  void SetVertexFlags();
  void FollowBoundaries();
  void FilterPolygons();
  void MarkSegmentEnds(const TPolygon& aPolygon, std::vector<char>& aMarks) const;
  void FitCurves();
  void MakePixelContours();
  void PlaceContours();
  // True when the run is to stop.
  bool StopRequested();
  void Run();

  std::unique_ptr<TDynamicIntegerArray> fGrid;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  std::string fInitError;
  bool fInitialized = false;
  std::vector<TPolygon> fPolygons;
  // For each polygon, the indexes of its points at corners where ink and
  // paper meet diagonally.
  std::vector<std::vector<int64_t>> fPinches;
  TBitmap fPreview;
};

}  // namespace vf
