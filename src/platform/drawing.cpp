/*
 * Holds the pixel buffer, the path builder and the registration of the drawing engine. Path
 * methods append a verb and its points together, which keeps the two lists in step for whoever
 * replays them. SetCanvasFactory stores a factory under a mutex and CreateCanvas calls a copy of
 * it, so a factory must be installed first.
 */
#include "platform/drawing.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace vf {

void TBitmap::SetSize(int32_t aWidth, int32_t aHeight) {
  // The product is taken in 64 bits: 65536 by 65536 would overflow 32 bits and slip past the
  // limit.
  if (aWidth < 0 || aHeight < 0 || int64_t(aWidth) * aHeight > kMaxPixels)
    throw std::invalid_argument("Invalid bitmap size");
  fBits.assign(static_cast<size_t>(aWidth) * static_cast<size_t>(aHeight), 0);
  // Stored after the buffer is allocated, so an allocation that throws leaves no new dimensions
  // without pixels behind them.
  fWidth = aWidth;
  fHeight = aHeight;
}

void TBitmap::Fill(uint32_t aPremultiplied) { std::fill(fBits.begin(), fBits.end(), aPremultiplied); }

void TPathData::MoveTo(float aX, float aY) {
  fVerbs.push_back(TPathVerb::pvMoveTo);
  fPoints.push_back({aX, aY});
}

void TPathData::LineTo(float aX, float aY) {
  fVerbs.push_back(TPathVerb::pvLineTo);
  fPoints.push_back({aX, aY});
}

void TPathData::QuadCurveTo(float aControlX, float aControlY, float aX, float aY) {
  fVerbs.push_back(TPathVerb::pvQuadTo);
  fPoints.push_back({aControlX, aControlY});
  fPoints.push_back({aX, aY});
}

void TPathData::CurveTo(float aControl1X, float aControl1Y, float aControl2X, float aControl2Y, float aX, float aY) {
  fVerbs.push_back(TPathVerb::pvCubicTo);
  fPoints.push_back({aControl1X, aControl1Y});
  fPoints.push_back({aControl2X, aControl2Y});
  fPoints.push_back({aX, aY});
}

void TPathData::ClosePath() { fVerbs.push_back(TPathVerb::pvClose); }

void TPathData::AddRectangle(float aLeft, float aTop, float aRight, float aBottom) {
  MoveTo(aLeft, aTop);
  LineTo(aRight, aTop);
  LineTo(aRight, aBottom);
  LineTo(aLeft, aBottom);
  ClosePath();
}

void TPathData::AddEllipse(float aLeft, float aTop, float aRight, float aBottom) {
  // Four cubic quarter arcs; kappa places their control points.
  constexpr float kKappa = 0.5522847498f;
  const float cx = (aLeft + aRight) / 2, cy = (aTop + aBottom) / 2;
  const float rx = (aRight - aLeft) / 2, ry = (aBottom - aTop) / 2;
  const float kx = rx * kKappa, ky = ry * kKappa;
  // Starts at the rightmost point and passes the bottom first, the same direction as AddRectangle.
  // For the rectangle 0, 0, 200, 100 the first arc runs from (200, 50) to (100, 100) with controls
  // near (200, 77.6) and (155.2, 100).
  MoveTo(cx + rx, cy);
  CurveTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  CurveTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  CurveTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  CurveTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  ClosePath();
}

void TPathData::Clear() {
  fVerbs.clear();
  fPoints.clear();
}

namespace {

struct TFactoryHolder {
  std::mutex Lock;
  TCanvasFactory Factory;
};

TFactoryHolder& Holder() {
  // Built on first use, so it is ready even for a call made during static initialisation.
  static TFactoryHolder holder;
  return holder;
}

}  // namespace

void SetCanvasFactory(TCanvasFactory aFactory) {
  std::lock_guard<std::mutex> guard(Holder().Lock);
  Holder().Factory = std::move(aFactory);
}

std::unique_ptr<TCanvas> CreateCanvas(TBitmap& aBitmap) {
  // Copied under the lock but called outside it: a factory that itself calls SetCanvasFactory or
  // CreateCanvas would deadlock on the non-recursive mutex.
  TCanvasFactory factory;
  {
    std::lock_guard<std::mutex> guard(Holder().Lock);
    factory = Holder().Factory;
  }
  if (!factory) throw std::logic_error("No drawing engine installed");
  return factory(aBitmap);
}

}  // namespace vf
