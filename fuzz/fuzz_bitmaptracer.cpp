// A picture through the raster tracer, as the image import runs it: the
// leading bytes are the width, the height, the threshold, a byte of modes
// (bit 0 pixel mode, bit 1 inversion, bits 2-3 the smoothing, bits 4-6 the
// resize factor from kResizes, bit 7 the contours' box as the reference), the
// amount to grow (positive) or shrink (negative) the ink as a signed byte cut
// to -3..3, and the reference point; then one grey byte a pixel, row by row
// (white where the input ends). The preview is made first, then the run on
// the calling thread. Resizing draws through a stand-in canvas that samples
// the nearest pixel, since the fuzz build has no drawing engine.
//
// Input that starts like an image file (PNG, JPEG, GIF, BMP or TIFF) is an
// image file instead: it goes through the image loader (Qt's image plugins,
// onto white) and is then traced with the default settings.
#include <algorithm>
#include <array>

#include <string>
#include <string_view>

#include "fuzzinput.h"
#include "interchange/bitmaptocontours.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/imagefiles.h"

namespace {

constexpr std::array<double, 8> kResizes = {1, 0.5, 2, 1.5, 0.25, 3, 0.75, 1};

class TNearestCanvas : public vf::TCanvas {
public:
  explicit TNearestCanvas(vf::TBitmap& aBitmap) : fBitmap(aBitmap) {}
  int32_t Width() const override { return fBitmap.Width(); }
  int32_t Height() const override { return fBitmap.Height(); }
  bool BeginScene() override { return !fBitmap.IsEmpty(); }
  void EndScene() override {}
  void Clear(uint32_t aColor) override { fBitmap.Fill(aColor); }
  void FillPath(const vf::TPathData&, vf::TFillRule, uint32_t, float) override {}
  void StrokePath(const vf::TPathData&, const vf::TStrokeStyle&, uint32_t, float) override {}
  void DrawBitmap(const vf::TBitmap& aSource, float, float, float, float, bool) override {
    if (aSource.IsEmpty()) return;
    for (int32_t y = 0; y < fBitmap.Height(); ++y)
      for (int32_t x = 0; x < fBitmap.Width(); ++x)
        fBitmap.ScanLine(y)[x] = aSource.Pixel(static_cast<int32_t>(int64_t{x} * aSource.Width() / fBitmap.Width()),
                                               static_cast<int32_t>(int64_t{y} * aSource.Height() / fBitmap.Height()));
  }

private:
  vf::TBitmap& fBitmap;
};

bool LooksLikeAnImageFile(const uint8_t* aData, size_t aSize) {
  using namespace std::string_view_literals;
  static constexpr std::string_view kSignatures[] = {"\x89PNG"sv, "\xFF\xD8\xFF"sv, "GIF8"sv,
                                                     "BM"sv,      "II*\0"sv,       "MM\0*"sv};
  const std::string_view input(reinterpret_cast<const char*>(aData), aSize);
  for (const std::string_view signature : kSignatures)
    if (input.substr(0, signature.size()) == signature) return true;
  return false;
}

// Images larger than this are loaded but not traced, to keep runs short.
constexpr int64_t kMaxTracedImagePixels = 1 << 20;

}  // namespace

VF_FUZZ_TARGET(bitmaptracer)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  static const bool ready = [] {
    TMainThreadQueue::SetMainThread();
    SetCanvasFactory([](TBitmap& aBitmap) { return std::make_unique<TNearestCanvas>(aBitmap); });
    return true;
  }();
  (void)ready;
  if (LooksLikeAnImageFile(aData, aSize)) {
    TBitmap image;
    try {
      LoadImageBytesToBitmap(image, std::string(reinterpret_cast<const char*>(aData), aSize), "fuzz input");
    } catch (const EImageFileError&) {
      return 0;  // refused with its message
    }
    if (int64_t{image.Width()} * image.Height() > kMaxTracedImagePixels) return 0;
    const auto tracer = TThreadEx::New<TBitmapTracer>(std::move(image), TBitmapTraceOptions{});
    return fuzz::Read([&] {
      tracer->PreviewContours();
      tracer->ExecuteWithoutMultiThreadingEx();
    });
  }
  fuzz::TFuzzInput in(aData, aSize);
  const int32_t width = in.Byte(), height = in.Byte();
  TBitmapTraceOptions options;
  options.fThreshold = in.Byte();
  const uint8_t modes = in.Byte();
  options.fPixelTrace = modes & 1;
  options.fInvertBitmap = modes & 2;
  options.fSmoothFilter = std::min(modes >> 2 & 3, 2);
  options.fResize = kResizes[modes >> 4 & 7];
  options.fBitmapPositionType = modes >> 7;
  options.fErode = std::clamp(static_cast<int32_t>(static_cast<int8_t>(in.Byte())), -3, 3);
  options.fBitmapPositionOrigin = in.Byte() % 9;
  options.fMultiplier = 4;
  constexpr size_t kHeader = 6;
  TBitmap bitmap(width, height);
  size_t at = kHeader;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x, ++at) {
      const uint32_t grey = at < aSize ? aData[at] : 255;
      bitmap.ScanLine(y)[x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
    }
  const auto tracer = TThreadEx::New<TBitmapTracer>(std::move(bitmap), options);
  return fuzz::Read([&] {
    tracer->PreviewContours();
    tracer->ExecuteWithoutMultiThreadingEx();
  });
}
